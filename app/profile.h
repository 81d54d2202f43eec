// The user's profile: QSettings under the maker's and the program's names,
// with the section and value names the program has always used, so that a
// user's settings carry over from one version to the next.
#pragma once

#include <QSettings>

inline constexpr char kProfileCompany[] = "Veskor";
inline constexpr char kProfileApplication[] = "Marevisk";

// Main frame.
inline constexpr char kProfileViewMode[] = "Settings/ViewMode";
inline constexpr char kProfileWindowPosition[] = "Settings/Window Position";
inline constexpr char kProfileCommandBars[] = "CommandBars";
inline constexpr char kProfileNormalLayout[] = "NormalLayout";
// Start-up dialog.
inline constexpr char kProfileStartUp[] = "StartupDlg/StartUp";
inline constexpr char kProfileSelection[] = "StartupDlg/Selection";
// Tip of the day: show tips at start-up (1, the default) or not (0).
inline constexpr char kProfileTipStartUp[] = "TipOfTheDay/StartUp";
// The recent workspaces: "File1" (the most recent) to "File4".
inline constexpr char kProfileRecentFiles[] = "Recent File List";
// Web pages: the maker's home page (kDefaultHomePageUrl when not set).
inline constexpr char kProfileHomePage[] = "Web/Home Page";

// The profile. Tests point QSettings' user folder at a folder of their own.
class CProfile : public QSettings {
  public:
    CProfile() : QSettings(kProfileCompany, kProfileApplication) {}
};
