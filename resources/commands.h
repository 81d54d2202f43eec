// Command ids and the tables that the main window builds its menus and
// toolbars from.
//
// Ids are numbers, as the frames and documents route them; each has a row of
// prompt texts and a picture name. A menu is a flat table in the order of its
// items, with the popups opened and closed by rows of their own, so that
// adding a command is one row.
#pragma once

#include <cstddef>
#include <span>

enum CommandId : unsigned {
    // Tip of the day.
    ID_TIP_OF_THE_DAY = 32771,
    ID_HELP_SEARCH = 32789,
    ID_AUTO_HIDE_ALL = 32818,
    ID_MORE_WINDOWS = 32822,
    ID_FILE_SAVE_WORKSPACE = 32841,
    ID_FILE_SAVE_WORKSPACE_AS = 32842,
    ID_WEB_SUPPORT = 32844,
    ID_WEB_HOME_PAGE = 32845,
    ID_WEB_FAQ = 32846,
    ID_REFRESH_WINDOW = 32852,
    ID_HELP_CONTENTS = 32856,
    ID_PROCESSING_SETTINGS = 32876,
    ID_DATA_VALIDATION = 32896,
    ID_STARTUP_DIALOG = 32898,
    ID_TECHNICAL_SUPPORT = 32900,
    ID_VIEWMODE_HISTORY = 32905,
    ID_VIEWMODE_PROCESSING = 32906,
    ID_VIEWMODE_IMPORT = 32907,
    ID_VIEW_SETTINGS = 32908,
    ID_PLAY_STOP = 32914,
    ID_PLAY_FIRST = 32915,
    ID_PLAY_PREVIOUS = 32916,
    ID_PLAY_PLAY = 32917,
    ID_PLAY_PAUSE = 32918,
    ID_PLAY_NEXT = 32919,
    ID_PLAY_LAST = 32920,
    ID_SELECT_PROFILE = 32921,
    ID_SELECT_TIMESERIES = 32922,
    ID_CLEAR_PROFILE_GRAPHS = 32923,
    ID_CLEAR_TIMESERIES_GRAPHS = 32924,
    ID_SHOW_RAW_PINGS = 32925,
    ID_FILE_OPEN_DATA_FILE = 32927,
    ID_SHOW_TABS = 32932,
    ID_ACTIVATE_VIEW = 32937,
    ID_CLOSE_DOCUMENT = 32938,
    ID_HIDE_TABS = 32939,
    ID_TABS_ALIGN_TOP = 32940,
    ID_TABS_ALIGN_BOTTOM = 32941,
    ID_TABS_ALIGN_LEFT = 32942,
    ID_TABS_ALIGN_RIGHT = 32943,
    // The docking panes: 32954-32961; only the properties pane is made.
    ID_PANE_FIRST = 32954,
    ID_PANE_PROPERTIES = 32960,
    ID_PANE_HELP = 32961,
    ID_ZOOM_OUT = 32950,
    // The view commands of the data windows' toolbars, by toolbar: the
    // current plots, the contour quantities, the wave header plots, the
    // burst plots, the wave parameter plots, the wave contour quantities,
    // the spectrum plots and the directional spectra.
    ID_CURRENT_PLOT_FIRST = 32968,
    ID_CURRENT_PLOT_LAST = 33001,
    ID_PROFILE_QUANTITY_FIRST = 33002,
    ID_PROFILE_QUANTITY_LAST = 33023,
    ID_WAVE_HEADER_PLOT_FIRST = 33024,
    ID_WAVE_HEADER_PLOT_LAST = 33029,
    ID_WAVE_BURST_PLOT_FIRST = 33030,
    ID_WAVE_BURST_PLOT_LAST = 33034,
    ID_WAVE_PARAMETER_PLOT_FIRST = 33035,
    ID_WAVE_PARAMETER_PLOT_LAST = 33041,
    ID_WAVE_QUANTITY_FIRST = 33042,
    ID_WAVE_QUANTITY_LAST = 33045,
    ID_SPECTRUM_PLOT_FIRST = 33046,
    ID_SPECTRUM_PLOT_LAST = 33047,
    ID_DIR_SPECTRUM_FIRST = 33048,
    ID_DIR_SPECTRUM_LAST = 33050,
    ID_THEME_OFFICE2000 = 33082,
    ID_THEME_OFFICE2003 = 33083,
    ID_THEME_NATIVE_XP = 33084,
    ID_EXPORT_PROCESSED_DATA = 33092,
    ID_EXPORT_RAW_DATA = 33096,
    ID_RELEASE_NOTES = 33105,
    ID_LOAD_MEASUREMENT_PLAN = 33134,
    ID_HELP_DISPLAY_SEARCH = 33140,
    ID_CUSTOMIZE = 35001,
    // The framework's own commands.
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_PREVIEW = 57609,
    ID_FILE_MRU_FILE1 = 57616,  // up to ID_FILE_MRU_FILE1 + 3
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_WINDOW_NEW = 57648,
    ID_WINDOW_ARRANGE = 57649,
    ID_WINDOW_CASCADE = 57650,
    ID_WINDOW_TILE_HORZ = 57651,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_CONTEXT_HELP = 57669,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
};

// The recent workspaces on the File menu.
inline constexpr int kRecentFileCount = 4;

// Resource numbers of the menus and toolbars.
inline constexpr unsigned IDR_MAINFRAME = 128;     // menu without a data window; "Standard" toolbar
inline constexpr unsigned IDR_DOCUMENT = 129;      // menu while a data window is active
inline constexpr unsigned IDR_DATA_TOOLBAR = 184;  // "Data" toolbar
inline constexpr unsigned IDR_TAB_POPUP = 187;     // "RClickMDITab", the popup of a window tab
// The toolbars of a data window.
inline constexpr unsigned IDR_CURRENT_TOOLBAR = 208;          // "Current"
inline constexpr unsigned IDR_PROFILE_TOOLBAR = 210;          // "Profile"
inline constexpr unsigned IDR_WAVE_HEADER_TOOLBAR = 211;      // "Wave header"
inline constexpr unsigned IDR_WAVE_BURST_TOOLBAR = 212;       // "Wave burst"
inline constexpr unsigned IDR_WAVE_PARAMETERS_TOOLBAR = 213;  // "Wave parameters"
inline constexpr unsigned IDR_WAVE_SPECTRUM_TOOLBAR = 214;    // "Wave spectrum" (contour)
inline constexpr unsigned IDR_BURST_SPECTRUM_TOOLBAR = 221;   // "Wave spectrum" (spectra)
inline constexpr unsigned IDR_DIR_SPECTRUM_TOOLBAR = 228;     // "Dir spectrum"

// One command: the status-bar prompt and the tooltip (the prompt's second
// line, after '\n'), and the name of its picture in the icon table (null
// for none).
struct SCommandInfo {
    unsigned id;
    const char* prompt;
    const char* icon;
};
// The row of a command, or null.
const SCommandInfo* FindCommandInfo(unsigned id);

enum class EMenuRow { Item, Separator, Popup, End };
// A menu item: the id and the text, with '&' before the mnemonic and an
// accelerator after '\t'. A popup row opens a submenu (its text the title)
// that the next End row closes.
struct SMenuRow {
    EMenuRow kind;
    unsigned id;
    const char* text;
};
// The rows of a menu resource; empty for an unknown one.
std::span<const SMenuRow> GetMenuRows(unsigned menuId);

// The buttons of a toolbar resource, 0 for a separator; empty for an
// unknown one.
std::span<const unsigned> GetToolbarButtons(unsigned toolbarId);
