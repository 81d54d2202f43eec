// What the properties pane shows about the data file last loaded, built
// without widgets: its statistics, and either the system information and
// deployment of a newer instrument or the user settings, hardware and head
// configuration of a classic one, as a tree of categories and captioned text
// items.
//
// The pane widget keeps one CPropertyTree, shows its nodes as they stand and
// writes the user's expanding and collapsing back into their expanded flags;
// Fill then rebuilds the whole tree from a CFileInfo, keeping the expansion of
// the categories that survive a fill. Nothing in the pane is read back: every
// item is read-only text.
//
// Every text is UTF-8. The fixed-width text fields of a file (serial numbers,
// names, comments, the firmware text) are bytes that the instrument wrote in
// Latin-1; they are converted here, so the widget takes every text alike.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/config.h"
#include "core/fileinfo.h"
#include "core/kvconf.h"
#include "core/qv3rtconfig.h"

// Category captions.
inline constexpr const char* kStatisticsCategory = "Data File Statistics";
inline constexpr const char* kSystemInformationCategory = "System Information";
inline constexpr const char* kDeploymentCategory = "Deployment configuration";
inline constexpr const char* kUserSettingsCategory = "User Settings";
inline constexpr const char* kHardwareCategory = "Hardware Configuration";
inline constexpr const char* kHeadCategory = "Head Configuration";

// One node of the tree: a category (top level, no value) or a text item with
// a caption and a value; the stream items of the statistics hold child items.
struct CPropertyItem {
    std::string caption;
    std::string value;
    bool isCategory = false;
    // The pane's items are all read-only; the widget honours the flag.
    bool editable = false;
    bool expanded = false;
    std::vector<CPropertyItem> children;

    // Appends a read-only child and returns it.
    CPropertyItem& Add(std::string itemCaption, std::string itemValue);
};

// Which categories were expanded when the tree was last filled, remembered
// across fills by caption.
struct CPropertyExpansion {
    bool statistics = false;
    bool userSettings = false;
    bool hardware = false;
    bool head = false;
    bool systemInformation = false;
};

// Which stream counter the statistics show as what: CDataInfo::m_counters
// indices, as the data documents' loads set them.
inline constexpr int kValidMeasurementsCounter = 0;
inline constexpr int kChecksumErrorsCounter = 1;
inline constexpr int kSyncErrorsCounter = 2;
inline constexpr int kTimeGapsCounter = 5;

class CPropertyTree {
  public:
    CPropertyTree() = default;

    // Rebuilds the whole tree: saves the expansion of the tree as it stands,
    // removes every node, stores the family of the file's deployment model,
    // adds the statistics, then for a configuration of the newer platform
    // the system information and deployment, else the user settings,
    // hardware and head configuration. Each remembered category is expanded
    // again; the deployment category and the stream items start collapsed.
    void Fill(const CFileInfo& info);

    // Clears the remembered flags, then sets each from the first node of its
    // caption (categories and their items, depth first, in order) when that
    // node is expanded.
    void SaveExpandedState();

    // The categories; one Add call appends one category at the end.
    void AddDataFileStatistics(const CFileInfo& info);
    // "System Information" and "Deployment configuration" of the plan that
    // the configuration's plan-file flags name.
    void AddSystemInformation(const CKvConf& conf, const CQv3rtConfig& config);
    // The rows of the stored family, then the rows every family shows.
    void AddUserSettings(const CConfig& model, const CKvConf& conf);
    void AddHardwareConfiguration(const CKvConf& conf);
    void AddHeadConfiguration(const CKvConf& conf);

    const std::vector<CPropertyItem>& GetCategories() const { return m_categories; }
    // For the widget, which writes the user's expansion into the nodes.
    std::vector<CPropertyItem>& GetCategories() { return m_categories; }
    // The first node of that caption, depth first; null when there is none.
    const CPropertyItem* Find(std::string_view caption) const;
    const CPropertyExpansion& GetExpansion() const { return m_expansion; }
    void SetExpansion(const CPropertyExpansion& expansion) { m_expansion = expansion; }
    // InstrumentFamily of the file last filled in.
    int GetFamily() const { return m_family; }
    void SetFamily(int family) { m_family = family; }

  private:
    CPropertyItem& AddCategory(const char* caption, bool expanded);

    std::vector<CPropertyItem> m_categories;
    CPropertyExpansion m_expansion;
    int m_family = 0;
};
