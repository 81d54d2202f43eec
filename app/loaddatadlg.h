// The load-data dialog: the user picks one measurement plan of a recording
// and the time span to read from it.
//
// The plans stand in a property tree, one expanded group per plan (named
// after the plan file without folder and extension) with four rows: the
// file's full path, its kind, and its start and stop time, of which only the
// two times can be edited. Times are shown and read in one fixed form,
// "yyyy-MM-dd HH:mm:ss", whatever the user's locale, so that a span typed on
// one machine means the same on another.
//
// The caller fills the plan list and the path (the file the user opened),
// runs the dialog, and only when it ends with OK takes the chosen plan's
// path, the plan's own first and last record times and the span entered. A
// span that is empty, reversed or outside the plan is refused with a
// message and the dialog stays open.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "core/fileinfo.h"
#include "core/systemtime.h"

class QTreeWidget;
class QTreeWidgetItem;

class CLoadDataDlg : public QDialog {
  public:
    static constexpr const char* kCaption = "Load Measurement Plan File";
    static constexpr const char* kPrompt = "Select measurement plan file to open:";
    static constexpr const char* kInvalidDateMessage = "Please enter a valid date and/or time.";
    static constexpr const char* kInvalidSpanMessage = "Please enter a valid time span.";
    // The rows of a plan's group, in their order.
    enum ERow {
        kRowFileName = 0,
        kRowType = 1,
        kRowStartTime = 2,
        kRowStopTime = 3,
        kRowCount = 4
    };
    static constexpr int kNameColumnWidth = 100;  // pixels
    // Start and stop closer than this count as equal: half a second, in days.
    static constexpr double kEqualTimesDays = 5.787037037037037e-6;

    explicit CLoadDataDlg(QWidget* parent);

    // Fills the tree from the plan list and selects the plan to offer: the
    // last one whose path equals the path opened (without regard to case),
    // else the first. exec() runs it first.
    void OnInitDialog();
    int exec() override;
    // Checks the selection and the span; on success stores the outputs and
    // ends the dialog with OK.
    void accept() override;

    QTreeWidget* GetGrid() const { return m_pGrid; }
    // The group of a plan by its index in the plan list; null when none.
    QTreeWidgetItem* GetPlanGroup(int index) const;

    // Filled by the caller before the dialog runs.
    std::vector<CDataFile> m_planList;
    // On entry the path the user opened; on OK the chosen plan's path.
    std::string m_strPath;
    // On OK: the plan's own first and last record times (with their
    // milliseconds) and the span entered (whole seconds).
    CSystemTime m_planStart;
    CSystemTime m_planStop;
    CSystemTime m_spanStart;
    CSystemTime m_spanStop;

  private:
    QTreeWidget* m_pGrid = nullptr;
    bool m_bInitialised = false;
};

// The kind of a plan as the dialog shows it: the type text, then " -
// Alternate" for a name ending in "1" or " - Merged" for one ending in "A".
std::string PlanTypeText(const CDataFile& plan);
// A time in the dialog's form, "yyyy-MM-dd HH:mm:ss"; "Invalid DateTime"
// for a time that is no valid date (the null time among them).
std::string FormatPlanTime(const CSystemTime& time);
// Reads a date in the dialog's form, with the time of day or its seconds
// left out if the user wishes; blanks around it are allowed. False for
// anything that is no real date and time.
bool ParsePlanTime(const std::string& text, COleDateTime& out);
