// The export dialogs of the workspace: the processed export and the raw
// export, twins that share their layout of options, their folder chooser,
// their list of written files and their span rule, and differ in their file
// check-boxes, the bits those set, the rules that disable options and their
// tables of files to view.
//
// The caller fills the members (RunExportDialog does it from the workspace
// document) and runs the dialog. "Export" runs the export driver of the
// workspace document and keeps the dialog open; the "View file" list then
// offers each file that export wrote, and choosing one opens it with the
// user's own program. "Done" closes the dialog (it never ends accepted).
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/systemtime.h"

class COndrelGUIDoc;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// One file check-box: its caption and the export flags it sets (the
// processed "Configuration & Info" sets two bits, and either checks it).
struct SExportFileBox {
    const char* caption;
    uint32_t bits;
    // 0 the left column, 1 the right one.
    int column;
};

// One row of a list of files to view: the caption shown and the suffix
// after the export base.
struct SViewFileRow {
    const char* caption;
    const char* suffix;
};

// What tells the twins apart in their layout.
struct SExportDialogKind {
    const char* title;
    const char* includeVelocityTimeCaption;
    const char* profileInterpolationCaption;
    std::span<const SExportFileBox> boxes;
    std::span<const SViewFileRow> viewTable;
    // The export driver's switches.
    bool rawExport;
    bool processedExport;
};

// An entry of the list of files to view: its caption and the file.
struct SViewFile {
    std::string caption;
    std::string path;
    bool operator==(const SViewFile&) const = default;
};

// The files to view after an export: of the files the export created, those
// that are on the disk now; in the order of the table's rows (a row names
// base + suffix), then any created file that no row names, captioned by its
// file name.
std::vector<SViewFile> BuildViewFileList(std::span<const SViewFileRow> table,
                                         const std::string& base,
                                         const std::vector<std::string>& createdFiles);

// The destination that a path chosen in the folder chooser names: a folder
// as it is (dots in its name included), a file's folder for anything else.
std::string FolderOfChosenPath(const std::string& path);

// Opens a written file with the user's own program for it (a file URL, never
// a shell); tests put a recorder in its place. An empty one restores the
// desktop's.
using ExportFileViewer = std::function<void(const std::string& path)>;
void SetExportFileViewer(ExportFileViewer viewer);

class CDataExportDlg : public QDialog {
  public:
    // Messages of the dialog's own checks (each with the error icon; the
    // dialog stays open).
    static constexpr const char* kInvalidSpan = "Please enter a valid time span.";
    static constexpr const char* kNoFolder = "Please choose the folder to export to.";
    // A date within this of day 0 is the file's way of having no time.
    static constexpr double kZeroDateDays = 5.787037037037037e-6;

    // The members as they are before the caller sets them; "now" is the
    // clock's, in whole seconds.
    CDataExportDlg(QWidget* parent, const SExportDialogKind& kind);

    // Checks the boxes of the flags, disables the span edits of a zero date,
    // takes the span (in whole seconds) as the widest the export may use,
    // applies the family and platform rules and shows the members. Runs once,
    // when the dialog is first shown.
    void OnInitDialog();
    // "Export" (also Enter): the members from the controls, the flags from
    // the boxes, the span rule and the folder check, the export when a file
    // is chosen, then the export base and the list of files to view.
    void OnOK();
    // The folder chooser ("..."); cancelled leaves the folder as it was.
    void OnBrowseFolder();
    // A click on "Analog input scaling": when it is now checked, the scaling
    // dialog on the workspace's two analog inputs.
    void OnAnalogScaling();
    // The entry of the list of files to view that the user chose: the file
    // opened for viewing.
    void OnSelchangeViewFile(int index);

    // Takes the members from the controls (save) or shows them (load);
    // false, with the message shown, when a field does not read.
    bool UpdateData(bool save);
    // The flags of the boxes that are checked.
    uint32_t FlagsFromBoxes() const;
    // The folder, a "/" unless it ends with one, and the name without
    // extension of the file the export is named after.
    void UpdateExportBaseName();
    void FillViewFileList();

    // ---- Members (in from the caller, out to the export) ----
    int m_nInstrumentFamily = 3;
    COleDateTime m_from;
    COleDateTime m_to;
    std::string m_strDelimiter = ";";
    std::string m_strFolder;
    uint32_t m_nFlags = 0;
    bool m_bIncludeVelocityTime = false;
    bool m_bProfileInterpolation = false;
    bool m_bAnalogInputScaling = false;
    bool m_bRawPings = false;
    std::string m_strExportBase;
    // One per file check-box, in the order of the table.
    std::vector<bool> m_bFiles;
    COleDateTime m_initialFrom;
    COleDateTime m_initialTo;
    // What the list of files to view shows.
    std::vector<SViewFile> m_viewFiles;

    // ---- Controls ----
    QLabel* m_pFromLabel = nullptr;
    QLineEdit* m_pFromEdit = nullptr;
    QLabel* m_pToLabel = nullptr;
    QLineEdit* m_pToEdit = nullptr;
    QCheckBox* m_pIncludeVelocityTime = nullptr;
    QCheckBox* m_pProfileInterpolation = nullptr;
    QCheckBox* m_pAnalogInputScaling = nullptr;
    QCheckBox* m_pRawPings = nullptr;
    QLineEdit* m_pDelimiterEdit = nullptr;
    QLineEdit* m_pFolderEdit = nullptr;
    QPushButton* m_pBrowseButton = nullptr;
    QPushButton* m_pExportButton = nullptr;
    QPushButton* m_pDoneButton = nullptr;
    QComboBox* m_pViewList = nullptr;
    std::vector<QCheckBox*> m_fileBoxes;

  protected:
    // The rules of the instrument family and of the newer platform.
    virtual void ApplyFamilyRules() = 0;
    virtual void ApplyPlatformRule(bool newerPlatform) = 0;
    // The file the export base is named after.
    virtual std::string ExportSourcePath(const COndrelGUIDoc& doc) const = 0;
    // Runs the workspace's export driver with the members and the flags; the
    // files it wrote go into createdFiles (none when it failed).
    virtual bool RunExport(std::vector<std::string>& createdFiles);

    // The file check-box of a table row.
    QCheckBox* FileBox(size_t row) const { return m_fileBoxes[row]; }
    static void Disable(QCheckBox* box);
    static void Clear(QCheckBox* box);

    void showEvent(QShowEvent* event) override;
    // Enter is "Export", Escape "Done".
    void accept() override;

  private:
    const SExportDialogKind& m_kind;
    bool m_bInitialised = false;
};

class CProcDataExportDlg : public CDataExportDlg {
  public:
    static const std::array<SExportFileBox, 15> kFileBoxes;
    static const std::array<SViewFileRow, 25> kViewFileTable;
    static const SExportDialogKind kKind;

    explicit CProcDataExportDlg(QWidget* parent);

  protected:
    void ApplyFamilyRules() override;
    void ApplyPlatformRule(bool newerPlatform) override;
    std::string ExportSourcePath(const COndrelGUIDoc& doc) const override;
};

class CRawDataExportDlg : public CDataExportDlg {
  public:
    static const std::array<SExportFileBox, 11> kFileBoxes;
    static const std::array<SViewFileRow, 36> kViewFileTable;
    static const SExportDialogKind kKind;

    explicit CRawDataExportDlg(QWidget* parent);

  protected:
    void ApplyFamilyRules() override;
    void ApplyPlatformRule(bool newerPlatform) override;
    std::string ExportSourcePath(const COndrelGUIDoc& doc) const override;
};

// The export dialog of the workspace document, set up from it and run
// modally: the folder of the source file, the starting flags (0x8100001
// processed, 0x2001 raw; stored in the document too), the family of the
// source file's configuration, the document's delimiter and options and
// the span of the source file.
void RunExportDialog(COndrelGUIDoc& doc, bool processed, QWidget* parent);
// The same setup without running the dialog.
void SetupExportDialog(CDataExportDlg& dlg, COndrelGUIDoc& doc, bool processed);
