#include "resources/commands.h"

#include <algorithm>
#include <iterator>

namespace {

// clang-format off
// Kept sorted by id; one row a command.
constexpr SCommandInfo kCommands[] = {
    {ID_TIP_OF_THE_DAY, "Displays a tip of the day\nTip of the Day", nullptr},
    {ID_FILE_SAVE_WORKSPACE, "Save the workspace\nSave Workspace", "save"},
    {ID_FILE_SAVE_WORKSPACE_AS, "Save the workspace under a new name\nSave Workspace As", nullptr},
    {ID_REFRESH_WINDOW, "Reload the graphs of the window\nRefresh Window", nullptr},
    {ID_HELP_CONTENTS, "Show the help contents\nHelp", nullptr},
    {ID_PROCESSING_SETTINGS, "Change the processing settings\nSettings", "settings"},
    {ID_DATA_VALIDATION, "Set the warning levels of the data validation\nData Validation", nullptr},
    {ID_STARTUP_DIALOG, "Show the start-up dialog\nStartup Dialog", nullptr},
    {ID_TECHNICAL_SUPPORT, "Send request for support\nTechnical Support", nullptr},
    {ID_VIEWMODE_HISTORY, "Show the processed data windows\nHistory mode", nullptr},
    {ID_VIEWMODE_PROCESSING, "Show all data windows\nProcessing mode", nullptr},
    {ID_VIEWMODE_IMPORT, "Show the raw data windows\nImport mode", nullptr},
    {ID_PLAY_FIRST, "Go to the first profile or burst\nFirst", "first"},
    {ID_PLAY_PREVIOUS, "Go to the previous profile or burst\nPrevious", "previous"},
    {ID_PLAY_PLAY, "Play the profiles or bursts\nPlay", "play"},
    {ID_PLAY_PAUSE, "Pause the playback\nPause", "pause"},
    {ID_PLAY_NEXT, "Go to the next profile or burst\nNext", "next"},
    {ID_PLAY_LAST, "Go to the last profile or burst\nLast", "last"},
    {ID_SELECT_PROFILE, "Select profiles with the mouse\nSelect Profile", "profile"},
    {ID_SELECT_TIMESERIES, "Select time series with the mouse\nSelect Timeseries", "timeseries"},
    {ID_CLEAR_PROFILE_GRAPHS, "Remove the profile markers\nClear Profile Graphs", "clearprofile"},
    {ID_CLEAR_TIMESERIES_GRAPHS, "Remove the time-series markers\nClear Timeseries Graphs", "cleartimeseries"},
    {ID_SHOW_RAW_PINGS, "Show the single pings of each ensemble\nShow Raw Pings", "rawpings"},
    {ID_FILE_OPEN_DATA_FILE, "Open a raw data file or a plan file\nOpen Data File", "opendata"},
    {ID_SHOW_TABS, "Show or hide the window tabs\nShow Tabs", nullptr},
    {ID_PANE_PROPERTIES, "Show the properties pane\nProperties", nullptr},
    {ID_EXPORT_PROCESSED_DATA, "Export the processed data to text files\nExport Processed Data", nullptr},
    {ID_EXPORT_RAW_DATA, "Export the raw data to text files\nExport Raw Data", nullptr},
    {ID_LOAD_MEASUREMENT_PLAN, "Choose another plan or span of the data file\nLoad Measurement Plan", nullptr},
    {ID_FILE_NEW, "Create a new workspace\nNew Workspace", "new"},
    {ID_FILE_OPEN, "Open an existing workspace\nOpen Workspace", "open"},
    {ID_WINDOW_NEW, "Open another window for the active document\nNew Window", nullptr},
    {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout", "about"},
    {ID_APP_EXIT, "Quit the application; prompts to save the workspace\nExit", nullptr},
};

// Menu 128: the menu bar while no data window is active.
constexpr SMenuRow kMainMenu[] = {
    {EMenuRow::Popup, 0, "&File"},
        {EMenuRow::Item, ID_FILE_NEW, "&New Workspace\tCtrl+N"},
        {EMenuRow::Item, ID_FILE_OPEN, "&Open Workspace...\tCtrl+O"},
        {EMenuRow::Item, ID_FILE_SAVE_WORKSPACE, "&Save Workspace\tCtrl+S"},
        {EMenuRow::Item, ID_FILE_SAVE_WORKSPACE_AS, "Save Workspace &As..."},
        {EMenuRow::Separator, 0, nullptr},
        {EMenuRow::Item, ID_FILE_OPEN_DATA_FILE, "Open &Data File..."},
        {EMenuRow::Item, ID_DATA_VALIDATION, "Data &Validation..."},
        {EMenuRow::Separator, 0, nullptr},
        {EMenuRow::Item, ID_FILE_PRINT_SETUP, "P&rint Setup..."},
        {EMenuRow::Separator, 0, nullptr},
        {EMenuRow::Item, ID_FILE_MRU_FILE1, "Recent File"},
        {EMenuRow::Separator, 0, nullptr},
        {EMenuRow::Item, ID_APP_EXIT, "E&xit"},
    {EMenuRow::End, 0, nullptr},
    {EMenuRow::Popup, 0, "&View"},
        {EMenuRow::Item, ID_VIEW_TOOLBAR, "&Toolbars"},
        {EMenuRow::Item, ID_VIEW_STATUS_BAR, "&Status Bar"},
        {EMenuRow::Item, ID_PANE_PROPERTIES, "&Properties"},
        {EMenuRow::Separator, 0, nullptr},
        {EMenuRow::Item, ID_VIEWMODE_IMPORT, "Switch to Import mode"},
        {EMenuRow::Item, ID_VIEWMODE_PROCESSING, "Switch to Processing mode"},
        {EMenuRow::Item, ID_VIEWMODE_HISTORY, "Switch to History mode"},
        {EMenuRow::Separator, 0, nullptr},
        {EMenuRow::Popup, 0, "T&heme"},
            {EMenuRow::Item, ID_THEME_OFFICE2000, "Office 2000"},
            {EMenuRow::Item, ID_THEME_OFFICE2003, "Office 2003"},
            {EMenuRow::Item, ID_THEME_NATIVE_XP, "Native XP"},
        {EMenuRow::End, 0, nullptr},
    {EMenuRow::End, 0, nullptr},
    {EMenuRow::Popup, 0, "&Help"},
        {EMenuRow::Item, ID_HELP_CONTENTS, "&Contents and Index\tF1"},
        {EMenuRow::Item, ID_TIP_OF_THE_DAY, "&Tip of the Day"},
        {EMenuRow::Item, ID_STARTUP_DIALOG, "Startup &Dialog..."},
        {EMenuRow::Item, ID_RELEASE_NOTES, "&Release Notes"},
        {EMenuRow::Separator, 0, nullptr},
        {EMenuRow::Popup, 0, "Veskor on the &Web"},
            {EMenuRow::Item, ID_WEB_SUPPORT, "Online Support"},
            {EMenuRow::Item, ID_WEB_HOME_PAGE, "Veskor &Home Page"},
            {EMenuRow::Item, ID_WEB_FAQ, "Veskor &FAQ"},
        {EMenuRow::End, 0, nullptr},
        {EMenuRow::Separator, 0, nullptr},
        {EMenuRow::Item, ID_TECHNICAL_SUPPORT, "Technical &Support..."},
        {EMenuRow::Separator, 0, nullptr},
        {EMenuRow::Item, ID_APP_ABOUT, "&About Ondrel..."},
    {EMenuRow::End, 0, nullptr},
};

// Menu 129: the menu bar while a data window is active.
constexpr SMenuRow kDocumentMenu[] = {
    {EMenuRow::Popup, 0, "&File"},
        {EMenuRow::Item, ID_FILE_NEW, "&New Workspace\tCtrl+N"},
        {EMenuRow::Item, ID_FILE_OPEN, "&Open Workspace...\tCtrl+O"},
        {EMenuRow::Item, ID_FILE_SAVE_WORKSPACE, "&Save Workspace\tCtrl+S"},
        {EMenuRow::Item, ID_FILE_SAVE_WORKSPACE_AS, "Save Workspace &As..."},
        {EMenuRow::Separator, 0, nullptr},
        {EMenuRow::Item, ID_FILE_OPEN_DATA_FILE, "Open &Data File..."},
        {EMenuRow::Item, ID_LOAD_MEASUREMENT_PLAN, "Load Measurement P&lan..."},
        {EMenuRow::Item, ID_DATA_VALIDATION, "Data Val&idation..."},
        {EMenuRow::Separator, 0, nullptr},
        {EMenuRow::Item, ID_EXPORT_PROCESSED_DATA, "Expor&t Processed Data..."},
        {EMenuRow::Item, ID_EXPORT_RAW_DATA, "Export Ra&w Data..."},
        {EMenuRow::Separator, 0, nullptr},
        {EMenuRow::Item, ID_FILE_PRINT_SETUP, "P&rint Setup..."},
        {EMenuRow::Separator, 0, nullptr},
        {EMenuRow::Item, ID_FILE_MRU_FILE1, "Recent File"},
        {EMenuRow::Separator, 0, nullptr},
        {EMenuRow::Item, ID_APP_EXIT, "E&xit"},
    {EMenuRow::End, 0, nullptr},
    {EMenuRow::Popup, 0, "&View"},
        {EMenuRow::Item, ID_VIEW_TOOLBAR, "&Toolbars"},
        {EMenuRow::Item, ID_VIEW_STATUS_BAR, "&Status Bar"},
        {EMenuRow::Item, ID_PANE_PROPERTIES, "&Properties"},
        {EMenuRow::Item, ID_REFRESH_WINDOW, "&Refresh Window\tF5"},
        {EMenuRow::Separator, 0, nullptr},
        {EMenuRow::Item, ID_VIEWMODE_IMPORT, "Switch to Import mode"},
        {EMenuRow::Item, ID_VIEWMODE_PROCESSING, "Switch to Processing mode"},
        {EMenuRow::Item, ID_VIEWMODE_HISTORY, "Switch to History mode"},
        {EMenuRow::Separator, 0, nullptr},
        {EMenuRow::Popup, 0, "T&heme"},
            {EMenuRow::Item, ID_THEME_OFFICE2000, "Office 2000"},
            {EMenuRow::Item, ID_THEME_OFFICE2003, "Office 2003"},
            {EMenuRow::Item, ID_THEME_NATIVE_XP, "Native XP"},
        {EMenuRow::End, 0, nullptr},
    {EMenuRow::End, 0, nullptr},
    {EMenuRow::Popup, 0, "&Processing"},
        {EMenuRow::Item, ID_PROCESSING_SETTINGS, "&Settings..."},
    {EMenuRow::End, 0, nullptr},
    {EMenuRow::Popup, 0, "&Data"},
        {EMenuRow::Item, ID_PLAY_FIRST, "&First"},
        {EMenuRow::Item, ID_PLAY_PREVIOUS, "P&revious"},
        {EMenuRow::Item, ID_PLAY_PLAY, "&Play"},
        {EMenuRow::Item, ID_PLAY_PAUSE, "P&ause"},
        {EMenuRow::Item, ID_PLAY_NEXT, "&Next"},
        {EMenuRow::Item, ID_PLAY_LAST, "&Last"},
        {EMenuRow::Separator, 0, nullptr},
        {EMenuRow::Item, ID_SELECT_PROFILE, "&Select Profile"},
        {EMenuRow::Item, ID_SELECT_TIMESERIES, "Select &Timeseries"},
        {EMenuRow::Separator, 0, nullptr},
        {EMenuRow::Item, ID_CLEAR_PROFILE_GRAPHS, "&Clear Profile Graphs"},
        {EMenuRow::Item, ID_CLEAR_TIMESERIES_GRAPHS, "Cl&ear Timeseries Graphs"},
        {EMenuRow::Separator, 0, nullptr},
        {EMenuRow::Item, ID_SHOW_RAW_PINGS, "S&how Raw Pings"},
    {EMenuRow::End, 0, nullptr},
    {EMenuRow::Popup, 0, "&Window"},
        {EMenuRow::Item, ID_WINDOW_NEW, "&New Window"},
        {EMenuRow::Separator, 0, nullptr},
        {EMenuRow::Item, ID_SHOW_TABS, "&Show Tabs"},
        {EMenuRow::Popup, 0, "Tab &Alignment"},
            {EMenuRow::Item, ID_TABS_ALIGN_TOP, "Align Top"},
            {EMenuRow::Item, ID_TABS_ALIGN_BOTTOM, "Align Bottom"},
            {EMenuRow::Item, ID_TABS_ALIGN_LEFT, "Align Left"},
            {EMenuRow::Item, ID_TABS_ALIGN_RIGHT, "Align Right"},
        {EMenuRow::End, 0, nullptr},
        {EMenuRow::Separator, 0, nullptr},
        {EMenuRow::Item, ID_AUTO_HIDE_ALL, "A&uto Hide All"},
    {EMenuRow::End, 0, nullptr},
    {EMenuRow::Popup, 0, "&Help"},
        {EMenuRow::Item, ID_HELP_CONTENTS, "&Contents and Index\tF1"},
        {EMenuRow::Item, ID_TIP_OF_THE_DAY, "&Tip of the Day"},
        {EMenuRow::Item, ID_STARTUP_DIALOG, "Startup &Dialog..."},
        {EMenuRow::Item, ID_RELEASE_NOTES, "&Release Notes"},
        {EMenuRow::Separator, 0, nullptr},
        {EMenuRow::Popup, 0, "Veskor on the &Web"},
            {EMenuRow::Item, ID_WEB_SUPPORT, "Online Support"},
            {EMenuRow::Item, ID_WEB_HOME_PAGE, "Veskor &Home Page"},
            {EMenuRow::Item, ID_WEB_FAQ, "Veskor &Forum"},
        {EMenuRow::End, 0, nullptr},
        {EMenuRow::Separator, 0, nullptr},
        {EMenuRow::Item, ID_TECHNICAL_SUPPORT, "Technical &Support..."},
        {EMenuRow::Separator, 0, nullptr},
        {EMenuRow::Item, ID_APP_ABOUT, "&About Ondrel..."},
    {EMenuRow::End, 0, nullptr},
};

// Menu 187: the popup of a window tab.
constexpr SMenuRow kTabPopup[] = {
    {EMenuRow::Item, ID_TABS_ALIGN_TOP, "Align Top"},
    {EMenuRow::Item, ID_TABS_ALIGN_BOTTOM, "Align Bottom"},
    {EMenuRow::Item, ID_TABS_ALIGN_LEFT, "Align Left"},
    {EMenuRow::Item, ID_TABS_ALIGN_RIGHT, "Align Right"},
    {EMenuRow::Separator, 0, nullptr},
    {EMenuRow::Item, ID_HIDE_TABS, "Hide Tabs"},
    {EMenuRow::Item, ID_WINDOW_NEW, "&New Window"},
};

// Toolbar 128, "Standard".
constexpr unsigned kStandardToolbar[] = {
    ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE_WORKSPACE, 0, ID_FILE_OPEN_DATA_FILE, 0,
    ID_PROCESSING_SETTINGS, 0, ID_APP_ABOUT,
};

// Toolbar 184, "Data": playback and the selection and marker commands.
constexpr unsigned kDataToolbar[] = {
    ID_PLAY_FIRST, ID_PLAY_PREVIOUS, ID_PLAY_PLAY, ID_PLAY_PAUSE, ID_PLAY_NEXT, ID_PLAY_LAST, 0,
    ID_SELECT_PROFILE, ID_SELECT_TIMESERIES, 0,
    ID_CLEAR_PROFILE_GRAPHS, ID_CLEAR_TIMESERIES_GRAPHS, 0,
    ID_SHOW_RAW_PINGS,
};
// clang-format on

}  // namespace

const SCommandInfo* FindCommandInfo(unsigned id) {
    const auto* it = std::lower_bound(std::begin(kCommands), std::end(kCommands), id,
                                      [](const SCommandInfo& c, unsigned v) { return c.id < v; });
    return it != std::end(kCommands) && it->id == id ? it : nullptr;
}

std::span<const SMenuRow> GetMenuRows(unsigned menuId) {
    switch (menuId) {
        case IDR_MAINFRAME:
            return kMainMenu;
        case IDR_DOCUMENT:
            return kDocumentMenu;
        case IDR_TAB_POPUP:
            return kTabPopup;
        default:
            return {};
    }
}

std::span<const unsigned> GetToolbarButtons(unsigned toolbarId) {
    switch (toolbarId) {
        case IDR_MAINFRAME:
            return kStandardToolbar;
        case IDR_DATA_TOOLBAR:
            return kDataToolbar;
        default:
            return {};
    }
}
