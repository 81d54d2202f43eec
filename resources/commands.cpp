/*
 * Keeps the command texts, menus and toolbars as constant tables and answers lookups into them by
 * id. FindCommandInfo searches two tables sorted by id; GetMenuRows and GetToolbarButtons pick a
 * table by resource id and return a view of it. Menus are flat rows in which Popup and End bracket
 * the nested levels, and a 0 in a toolbar list stands between groups of buttons. The view toolbars
 * are cut as ranges from one generated run of consecutive ids. The tables have static storage, so
 * returned pointers and spans stay valid while the program runs, and callers free nothing.
 */
#include "resources/commands.h"

#include <algorithm>
#include <array>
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
    {ID_PROCESSING_SETTINGS, "Edit the processing settings\nProcessing Settings", "settings"},
    {ID_DATA_VALIDATION, "Set the warning levels of the data validation\nData Validation", nullptr},
    {ID_STARTUP_DIALOG, "Show the start-up dialog\nStartup Dialog", nullptr},
    {ID_TECHNICAL_SUPPORT, "Send request for support\nTechnical Support", nullptr},
    {ID_VIEWMODE_HISTORY, "Show the processed data windows\nHistory mode", nullptr},
    {ID_VIEWMODE_PROCESSING, "Show all data windows\nProcessing mode", nullptr},
    {ID_VIEWMODE_IMPORT, "Show the raw data windows\nImport mode", nullptr},
    {ID_VIEW_SETTINGS, "Edit the view settings\nView Settings", nullptr},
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

// The view commands of the data windows' toolbars: the button text (the
// prompt), and where the tool tip says more, the tip after '\n'.
constexpr SCommandInfo kViewCommands[] = {
    {32968, "Speed", nullptr},
    {32969, "Direction", nullptr},
    {32970, "Velocity East", nullptr},
    {32971, "Velocity North", nullptr},
    {32972, "Velocity Up", nullptr},
    {32973, "Velocity Y", nullptr},
    {32974, "Velocity X", nullptr},
    {32975, "Velocity Z", nullptr},
    {32976, "Velocity beam 1", nullptr},
    {32977, "Velocity beam 2", nullptr},
    {32978, "Velocity beam 3", nullptr},
    {32979, "Velocity beam 4", nullptr},
    {32980, "SNR beam 1", nullptr},
    {32981, "SNR beam 2", nullptr},
    {32982, "SNR beam 3", nullptr},
    {32983, "SNR beam 4", nullptr},
    {32984, "Average SNR", nullptr},
    {32985, "Correlation beam 1", nullptr},
    {32986, "Correlation beam 2", nullptr},
    {32987, "Correlation beam 3", nullptr},
    {32988, "Correlation beam 4", nullptr},
    {32989, "Average correlation", nullptr},
    {32990, "Status", nullptr},
    {32991, "System", nullptr},
    {32992, "Ensemble counter", nullptr},
    {32993, "Speed/Direction", nullptr},
    {32994, "ENU velocity", nullptr},
    {32995, "XYZ velocity", nullptr},
    {32996, "Beam velocity", nullptr},
    {32997, "Amp all beams", nullptr},
    {32998, "SNR all beams", nullptr},
    {32999, "Sensors", nullptr},
    {33000, "Attitude", nullptr},
    {33001, "Analog inputs", nullptr},
    {33002, "Speed", nullptr},
    {33003, "Direction", nullptr},
    {33004, "Velocity East", nullptr},
    {33005, "Velocity North", nullptr},
    {33006, "Velocity Up", nullptr},
    {33007, "Velocity X", nullptr},
    {33008, "Velocity Z", nullptr},
    {33009, "Velocity Y", nullptr},
    {33010, "Velocity beam 1", nullptr},
    {33011, "Velocity beam 2", nullptr},
    {33012, "Velocity beam 3", nullptr},
    {33013, "Velocity beam 4", nullptr},
    {33014, "SNR beam 1", nullptr},
    {33015, "SNR beam 2", nullptr},
    {33016, "SNR beam 3", nullptr},
    {33017, "SNR beam 4", nullptr},
    {33018, "Average SNR", nullptr},
    {33019, "Correlation beam 1", nullptr},
    {33020, "Correlation beam 2", nullptr},
    {33021, "Correlation beam 3", nullptr},
    {33022, "Correlation beam 4", nullptr},
    {33023, "Average correlation", nullptr},
    {33024, "Status", nullptr},
    {33025, "Attitude", nullptr},
    {33026, "Sensors", nullptr},
    {33027, "Pressure", nullptr},
    {33028, "Position", nullptr},
    {33029, "Beam noise", nullptr},
    {33030, "Beam velocity", nullptr},
    {33031, "SNR all beams", nullptr},
    {33032, "Amplitude all beams", nullptr},
    {33033, "Correlation all beams", nullptr},
    {33034, "Position", nullptr},
    {33035, "Wave count", nullptr},
    {33036, "Wave status", nullptr},
    {33037, "Wave height", nullptr},
    {33038, "Wave period - spectra based", nullptr},
    {33039, "Wave period - timeseries based", nullptr},
    {33040, "Wave direction", nullptr},
    {33041, "Wave pressure", nullptr},
    {33042, "Energy Spectrogram", nullptr},
    {33043, "Frequency Diagram", nullptr},
    {33044, "Direction Spectrogram", nullptr},
    {33045, "Directional Spread", nullptr},
    {33046, "Energy density", nullptr},
    {33047, "Direction", nullptr},
    {33048, "ASTdirection spectrum\nAST direction spectrum", nullptr},
    {33049, "Velocity diirection spectrum\nVelocity direction spectrum", nullptr},
    {33050, "Pressure direction spectrum", nullptr},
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
        {EMenuRow::Item, ID_VIEW_SETTINGS, "&View Settings..."},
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
// The toolbars of a data window: each shows its range of view commands.
struct SToolbarRange {
    // Matched against the id passed to GetToolbarButtons; the standard and data toolbars have
    // their own cases there and need no row here.
    unsigned toolbarId;
    // Lowest command id of the toolbar. It must not lie below ID_CURRENT_PLOT_FIRST, because its
    // distance from that id is the offset into kViewToolbarButtons, and an unsigned difference
    // would wrap to a huge number.
    unsigned first;
    // Highest command id, itself included. It must not be below first nor above
    // ID_DIR_SPECTRUM_LAST, where the generated run of ids ends.
    unsigned last;
};
// The lookup scans from the top and takes the first match, so the order of rows does not matter to
// it, but a second row with the same toolbar id would never be reached. What does matter is that
// each range lies between ID_CURRENT_PLOT_FIRST and ID_DIR_SPECTRUM_LAST: a toolbar with ids
// outside those ends needs the bounds of kViewToolbarButtons widened as well. The ids in a range
// should also have rows in kViewCommands, or FindCommandInfo has no text for their buttons.
constexpr SToolbarRange kViewToolbars[] = {
    {IDR_CURRENT_TOOLBAR, ID_CURRENT_PLOT_FIRST, ID_CURRENT_PLOT_LAST},
    {IDR_PROFILE_TOOLBAR, ID_PROFILE_QUANTITY_FIRST, ID_PROFILE_QUANTITY_LAST},
    {IDR_WAVE_HEADER_TOOLBAR, ID_WAVE_HEADER_PLOT_FIRST, ID_WAVE_HEADER_PLOT_LAST},
    {IDR_WAVE_BURST_TOOLBAR, ID_WAVE_BURST_PLOT_FIRST, ID_WAVE_BURST_PLOT_LAST},
    {IDR_WAVE_PARAMETERS_TOOLBAR, ID_WAVE_PARAMETER_PLOT_FIRST, ID_WAVE_PARAMETER_PLOT_LAST},
    {IDR_WAVE_SPECTRUM_TOOLBAR, ID_WAVE_QUANTITY_FIRST, ID_WAVE_QUANTITY_LAST},
    {IDR_BURST_SPECTRUM_TOOLBAR, ID_SPECTRUM_PLOT_FIRST, ID_SPECTRUM_PLOT_LAST},
    {IDR_DIR_SPECTRUM_TOOLBAR, ID_DIR_SPECTRUM_FIRST, ID_DIR_SPECTRUM_LAST},
};
// clang-format on

// The buttons of the view toolbars, one range after the other.
constexpr auto kViewToolbarButtons = [] {
    // The size comes from the two end ids, both included, hence the + 1: ends of 32968 and 33050,
    // as in kViewCommands, would give 83 elements. Should the ids be renumbered, the array follows
    // by itself as long as these two constants remain the lowest and the highest of the view
    // commands.
    std::array<unsigned, ID_DIR_SPECTRUM_LAST - ID_CURRENT_PLOT_FIRST + 1> ids{};
    // Element i holds ID_CURRENT_PLOT_FIRST + i, with no holes. This is the rule GetToolbarButtons
    // relies on when it turns an id into an index by subtraction. An id that falls between two
    // toolbar ranges still gets an element here, which keeps the later offsets right although no
    // toolbar shows it.
    for (size_t i = 0; i < ids.size(); ++i) ids[i] = unsigned(ID_CURRENT_PLOT_FIRST + i);
    // The lambda runs at compile time and its result initialises a constant at namespace scope, so
    // spans into the array outlive the calls that return them.
    return ids;
}();

// Binary search shared by both command tables. The table must be in ascending order of id; a row
// put in the wrong place can make itself or its neighbours impossible to find, with no error to
// show for it. If an id occurred twice, the first of the two rows would be returned. The result
// points into the table itself, not to a copy, so the table passed in has to outlive it.
const SCommandInfo* FindIn(std::span<const SCommandInfo> table, unsigned id) {
    // Finds the first row whose id is not less than the one wanted, which is the match or else the
    // place where it would stand. In kViewCommands, 33000 lands on the "Attitude" row, while 33051
    // runs past the last row and gives end().
    const auto it = std::lower_bound(table.begin(), table.end(), id,
                                      [](const SCommandInfo& c, unsigned v) { return c.id < v; });
    // The test against end() has to come first, since the end iterator must not be dereferenced.
    // The comparison of ids then rejects a neighbour: an id smaller than the whole table lands on
    // the first row, which is not a match.
    return it != table.end() && it->id == id ? &*it : nullptr;
}

}  // namespace

// Returns null for an id with no row in either table, so callers have to check. That is an
// ordinary case: some menu items, such as the theme and tab alignment commands, appear in the
// menus without a row in kCommands.
const SCommandInfo* FindCommandInfo(unsigned id) {
    // The general commands are searched first, so a row here would hide one with the same id in
    // kViewCommands. The two tables are searched apart and each needs to be sorted only within
    // itself.
    if (const SCommandInfo* info = FindIn(kCommands, id)) return info;
    return FindIn(kViewCommands, id);
}

// Selects a menu by its resource id and returns its rows without copying. Whoever reads the rows
// has to follow the nesting: a Popup row opens a level that lasts until its matching End, and
// popups may contain popups, as "Theme" does inside "View". A row added to a menu therefore
// belongs between the right pair, and each new Popup needs its own End.
std::span<const SMenuRow> GetMenuRows(unsigned menuId) {
    switch (menuId) {
        case IDR_MAINFRAME:
            return kMainMenu;
        case IDR_DOCUMENT:
            return kDocumentMenu;
        // Unlike the two menu bars, these rows are already the contents of a popup: they start
        // with an item and have no enclosing Popup and End pair.
        case IDR_TAB_POPUP:
            return kTabPopup;
        // An unknown id gives an empty span rather than an error, so a loop over the rows simply
        // does nothing.
        default:
            return {};
    }
}

// Returns the command ids of a toolbar in display order. The two fixed lists carry 0 between their
// groups, which is no command and must not be looked up as one; the view toolbars come as one
// unbroken run of ids.
std::span<const unsigned> GetToolbarButtons(unsigned toolbarId) {
    switch (toolbarId) {
        // The same id also names a menu in GetMenuRows; which resource is meant depends on the
        // function called.
        case IDR_MAINFRAME:
            return kStandardToolbar;
        case IDR_DATA_TOOLBAR:
            return kDataToolbar;
        default:
            // Offset and length follow from the range alone. A toolbar whose first id is 34 above
            // ID_CURRENT_PLOT_FIRST and whose last is 40 above it gets offset 34 and 40 - 34 + 1 =
            // 7 buttons. subspan does not check its arguments for the caller, so a range outside
            // the array would be undefined behaviour.
            for (const SToolbarRange& r : kViewToolbars)
                if (r.toolbarId == toolbarId)
                    return std::span<const unsigned>(kViewToolbarButtons)
                        .subspan(r.first - ID_CURRENT_PLOT_FIRST, r.last - r.first + 1);
            // Reached when no row matches; as with the menus, the caller gets an empty span and
            // cannot tell an unknown toolbar from one without buttons.
            return {};
    }
}
