/*
 * Lets the user choose files, a time span and options, exports them through the workspace document
 * and offers the created files for viewing. One shared dialog does the work; the processed and raw
 * dialogs supply their tables and captions, the boxes to disable or clear, and the source path
 * that names the output. The caller fills the members first, the first show copies them to the
 * controls and applies the rules, and each export reads the controls back. The dialog stays open
 * after an export, so several can be run in turn.
 */
#include "app/dataexportdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/analogscalingdlg.h"
#include "core/splitpath.h"
#include "documents/appservices.h"
#include "documents/ondrelguidoc.h"
#include "platform/base/userprompt.h"

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Tables

// Current files in the left column, wave files in the right.
const std::array<SExportFileBox, 15> CProcDataExportDlg::kFileBoxes = {{
    {"Configuration && &Info", 0x1 | 0x8000000, 0},
    {"&Velocity", 0x2, 0},
    {"Amplit&ude", 0x4, 0},
    {"&Correlation", 0x800, 0},
    {"S&ensors", 0x8, 0},
    {"Pr&ofile", 0x1000, 0},
    {"Profile &CSV", 0x2000, 0},
    {"NMEA", 0x10000, 0},
    {"&AST Time Series", 0x2000000, 1},
    {"&Directional Spectra", 0x400000, 1},
    {"Ener&gy Spectra", 0x200000, 1},
    {"Fou&rier Coefficients", 0x1000000, 1},
    {"Full Directional &Spectra", 0x800000, 1},
    {"Wave &Parameters", 0x100000, 1},
    {"&Wariduvi", 0x4000000, 1},
}};

// The order matters here: the raw dialog's rules reach Diagnostics, Range and Wave by their
// positions 8, 9 and 10, so a row inserted before them would make the rules act on the wrong
// boxes. The last number is the column.
const std::array<SExportFileBox, 11> CRawDataExportDlg::kFileBoxes = {{
    {"Configuration && &Info", 0x1, 0},
    {"Velocit&y", 0x2, 0},
    {"&Amplitude", 0x4, 0},
    {"&Correlation", 0x800, 0},
    {"S&ensors", 0x8, 0},
    {"Pr&ofile", 0x1000, 0},
    {"Profile &CSV", 0x2000, 1},
    {"NMEA", 0x10000, 1},
    {"&Diagnostics", 0x10, 1},
    {"&Range", 0x20, 1},
    {"&Wave", 0x40, 1},
}};

// Every file the processed writers create: the sentences file is "_p.nmea"
// like the other current files, and the directional spectra ".wdr".
const std::array<SViewFileRow, 25> CProcDataExportDlg::kViewFileTable = {{
    {"Header (.whr)", ".whr"},
    {"Velocity (.dat)", "_p.dat"},
    {"Profile (.csv)", "_p.csv"},
    {"Sensor (.sen)", "_p.sen"},
    {"Velocity (.v1)", "_p.v1"},
    {"Velocity (.v2)", "_p.v2"},
    {"Velocity (.v3)", "_p.v3"},
    {"Velocity (.v4)", "_p.v4"},
    {"Amplitude (.a1)", "_p.a1"},
    {"Amplitude (.a2)", "_p.a2"},
    {"Amplitude (.a3)", "_p.a3"},
    {"Amplitude (.a4)", "_p.a4"},
    {"Correlation (.c1)", "_p.c1"},
    {"Correlation (.c2)", "_p.c2"},
    {"Correlation (.c3)", "_p.c3"},
    {"Correlation (.c4)", "_p.c4"},
    {"Wave par (.wap)", ".wap"},
    {"Wave direction (.wdr)", ".wdr"},
    {"Wave dir spectrum (.wds)", ".wds"},
    {"Wave bands (.wbd)", ".wbd"},
    {"Wave spectrum (.was)", ".was"},
    {"Wave fourier (.wcf)", ".wcf"},
    {"Wave AST (.wst)", ".wst"},
    {"Wariduvi (.wft)", ".wft"},
    {"NMEA (.nmea)", "_p.nmea"},
}};

// With the files the raw converter also writes for the velocity and wave
// choices.
const std::array<SViewFileRow, 36> CRawDataExportDlg::kViewFileTable = {{
    {"Header (.hdr)", ".hdr"},        {"System state (.ssl)", ".ssl"},
    {"Velocity (.dat)", ".dat"},      {"Velocity ENU (_ENU.dat)", "_ENU.dat"},
    {"Profile (.csv)", ".csv"},       {"Sensor (.sen)", ".sen"},
    {"Diag header (.dhd)", ".dhd"},   {"Diagnostics (.dia)", ".dia"},
    {"HR Lag2 (.hr2)", ".hr2"},       {"Vel header (.vhd)", ".vhd"},
    {"Velocity (.v1)", ".v1"},        {"Velocity (.v2)", ".v2"},
    {"Velocity (.v3)", ".v3"},        {"Velocity (.v4)", ".v4"},
    {"Amplitude (.a1)", ".a1"},       {"Amplitude (.a2)", ".a2"},
    {"Amplitude (.a3)", ".a3"},       {"Amplitude (.a4)", ".a4"},
    {"Correlation (.c1)", ".c1"},     {"Correlation (.c2)", ".c2"},
    {"Correlation (.c3)", ".c3"},     {"Correlation (.c4)", ".c4"},
    {"Wave header (.whd)", ".whd"},   {"Wave (.wad)", ".wad"},
    {"Wave par (.wap)", ".wap"},      {"Wave bands (.wbd)", ".wbd"},
    {"Wave spectrum (.was)", ".was"}, {"Wave fourier (.wcf)", ".wcf"},
    {"Stage (.stg)", ".stg"},         {"Probe (.pck)", ".pck"},
    {"Range (.ra1)", ".ra1"},         {"Range (.ra2)", ".ra2"},
    {"Range (.ra3)", ".ra3"},         {"Range (.ra4)", ".ra4"},
    {"NDV (.ndv)", ".ndv"},           {"NMEA (.nmea)", ".nmea"},
}};

// The two values at the end become the raw and processed arguments of ExportData, so exactly one
// of them is set in each kind.
const SExportDialogKind CProcDataExportDlg::kKind = {"Export Processed Data",
                                                     "Include velocit&y time",
                                                     "Profile interpolatio&n",
                                                     CProcDataExportDlg::kFileBoxes,
                                                     CProcDataExportDlg::kViewFileTable,
                                                     false,
                                                     true};

// Y is already the mnemonic of the raw Velocity box, so the velocity time takes N here and the
// interpolation, which has N in the processed dialog, takes P.
const SExportDialogKind CRawDataExportDlg::kKind = {"Export Raw Data",
                                                    "I&nclude velocity time",
                                                    "&Profile interpolation",
                                                    CRawDataExportDlg::kFileBoxes,
                                                    CRawDataExportDlg::kViewFileTable,
                                                    true,
                                                    false};

// ---------------------------------------------------------------------------
// Helpers

namespace {

// Shared by all export dialogs. While it is empty, a chosen file opens with the desktop's own
// program.
ExportFileViewer g_fileViewer;

// Strings are held as UTF-8 outside the widgets; toStdString gives UTF-8 back, so a folder with
// accented letters survives the trip through an edit.
QString Text(const std::string& s) { return QString::fromUtf8(s); }

// The data exchange's text when a span edit does not read.
constexpr const char* kDateTimeMessage = "Please enter a valid date and time.";

// Any status other than valid counts as no time, and the span checks then leave that end out.
bool IsValid(const COleDateTime& t) { return t.GetStatus() == COleDateTime::valid; }

// A time as the calendar shows it, with its milliseconds.
CSystemTime CalendarTime(const COleDateTime& t) {
    CSystemTime st;
    st.SetFromVariantTimeMs(t.m_dt);
    return st;
}

// The time to the whole second below it: the edits show whole seconds, and
// the span the export may use is the one they show.
COleDateTime WholeSeconds(const COleDateTime& t) {
    // A time that is not valid is passed through unchanged, so that UpdateData can still recognise
    // it by its status.
    if (!IsValid(t)) return t;
    CSystemTime st = CalendarTime(t);
    st.wMilliseconds = 0;
    return st.ToOleDateTime();
}

// From at or after to, equal within half a second counting as at.
bool IsEmptySpan(const COleDateTime& from, const COleDateTime& to) {
    // The times are fractions of a day in floating point, so two equal times may differ by a tiny
    // remainder. The first test catches a reversed span, the second that remainder: ends 0.4 s
    // apart are empty, ends 1 s apart are not.
    return from >= to || std::llabs(CalendarTime(to).DiffMilliseconds(CalendarTime(from))) < 500;
}

}  // namespace

// Lists the files of an export in two passes: first the table's rows, in table order and with
// their captions, then the created files no row matched, under their own file names. With base
// "/out/run" the row ".v1" stands for "/out/run.v1" and is listed if that path was created and is
// still on disk.
std::vector<SViewFile> BuildViewFileList(std::span<const SViewFileRow> table,
                                         const std::string& base,
                                         const std::vector<std::string>& createdFiles) {
    auto onDisk = [](const std::string& path) {
        // The error code keeps a missing or unreadable path from throwing; it then counts as not
        // on disk.
        std::error_code ec;
        return fs::is_regular_file(path, ec);
    };
    // Two spellings of one path ("a//b", "a/./b") name one file.
    auto same = [](const std::string& a, const std::string& b) {
        // The comparison works on the text of the paths alone, so links are not followed and
        // letter case counts.
        return fs::path(a).lexically_normal() == fs::path(b).lexically_normal();
    };
    std::vector<SViewFile> out;
    // Marks the created files that a table row has claimed, so that the second pass leaves them
    // out.
    std::vector<bool> listed(createdFiles.size(), false);
    for (const SViewFileRow& row : table) {
        const std::string path = base + row.suffix;
        bool created = false;
        // The loop runs on after a match, so that a path created twice has both its entries
        // marked.
        for (size_t i = 0; i < createdFiles.size(); ++i)
            if (same(createdFiles[i], path)) created = listed[i] = true;
        if (created && onDisk(path)) out.push_back({row.caption, path});
    }
    for (size_t i = 0; i < createdFiles.size(); ++i) {
        // A file that matched a row but is gone from the disk is marked too, so it does not come
        // back here under its file name.
        if (listed[i] || !onDisk(createdFiles[i])) continue;
        // A file can be created twice in one export (an emptied one); it
        // is listed once.
        const bool seen = std::any_of(out.begin(), out.end(), [&](const SViewFile& f) {
            return same(f.path, createdFiles[i]);
        });
        if (!seen) out.push_back({fs::path(createdFiles[i]).filename().string(), createdFiles[i]});
    }
    return out;
}

// An empty path or an existing folder is returned as it is. Anything else is taken for a file and
// cut to its folder, so a folder that does not exist yet loses its last part unless it ends in a
// separator.
std::string FolderOfChosenPath(const std::string& path) {
    std::error_code ec;
    if (path.empty() || fs::is_directory(path, ec)) return path;
    return CSplitPath(path.c_str()).GetDriveDir();
}

// An empty function brings back the desktop's own program.
void SetExportFileViewer(ExportFileViewer viewer) { g_fileViewer = std::move(viewer); }

// ---------------------------------------------------------------------------
// The shared dialog

CDataExportDlg::CDataExportDlg(QWidget* parent, const SExportDialogKind& kind)
    : QDialog(parent),
      m_from(COleDateTime::GetCurrentTime()),
      m_to(COleDateTime::GetCurrentTime()),
      m_bFiles(kind.boxes.size(), false),
      m_kind(kind) {
    setWindowTitle(QString::fromUtf8(kind.title));

    // Files, in two columns.
    auto* files = new QGroupBox(QStringLiteral("Data files"), this);
    auto* filesGrid = new QGridLayout(files);
    // The next free row of each column. The processed table fills 8 rows on the left and 7 on the
    // right, so the stretch below goes to row 8, the first one without a box.
    int rows[2] = {0, 0};
    for (const SExportFileBox& box : m_kind.boxes) {
        auto* check = new QCheckBox(QString::fromUtf8(box.caption), files);
        filesGrid->addWidget(check, rows[box.column]++, box.column);
        // The boxes are kept in table order: index i means the same file here, in the kind's table
        // and in m_bFiles.
        m_fileBoxes.push_back(check);
    }
    // The boxes stay together at the top of a taller group.
    filesGrid->setRowStretch(std::max(rows[0], rows[1]), 1);

    // The span.
    auto* span = new QGroupBox(QStringLiteral("Time span"), this);
    auto* spanGrid = new QGridLayout(span);
    // Label and edit are references to the member pointers, so a call both creates the widgets and
    // stores them for the later steps.
    auto spanRow = [&](const char* caption, int row, QLabel*& label, QLineEdit*& edit) {
        edit = new QLineEdit(span);
        edit->setMinimumWidth(
            edit->fontMetrics().horizontalAdvance(QStringLiteral("8888-88-88 88:88:88")) + 16);
        label = new QLabel(QString::fromUtf8(caption), span);
        label->setBuddy(edit);
        spanGrid->addWidget(label, row, 0);
        spanGrid->addWidget(edit, row, 1);
    };
    spanRow("&From:", 0, m_pFromLabel, m_pFromEdit);
    spanRow("&To:", 1, m_pToLabel, m_pToEdit);

    // The options and the delimiter.
    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    auto* optionsLayout = new QVBoxLayout(options);
    auto option = [&](QCheckBox*& box, const char* caption) {
        box = new QCheckBox(QString::fromUtf8(caption), options);
        optionsLayout->addWidget(box);
    };
    option(m_pIncludeVelocityTime, kind.includeVelocityTimeCaption);
    option(m_pProfileInterpolation, kind.profileInterpolationCaption);
    option(m_pAnalogInputScaling, "Ana&log input scaling");
    option(m_pRawPings, "&Raw pings");
    auto* delimiterRow = new QHBoxLayout;
    m_pDelimiterEdit = new QLineEdit(options);
    m_pDelimiterEdit->setMaximumWidth(40);
    auto* delimiterLabel = new QLabel(QStringLiteral("Deli&miter:"), options);
    delimiterLabel->setBuddy(m_pDelimiterEdit);
    delimiterRow->addWidget(delimiterLabel);
    delimiterRow->addWidget(m_pDelimiterEdit);
    delimiterRow->addStretch(1);
    optionsLayout->addLayout(delimiterRow);

    // The destination.
    auto* destination = new QGroupBox(QStringLiteral("Destination"), this);
    auto* destinationRow = new QHBoxLayout(destination);
    m_pFolderEdit = new QLineEdit(destination);
    m_pBrowseButton = new QPushButton(QStringLiteral("..."), destination);
    m_pBrowseButton->setFixedWidth(32);
    m_pBrowseButton->setAutoDefault(false);
    destinationRow->addWidget(m_pFolderEdit, 1);
    destinationRow->addWidget(m_pBrowseButton);

    // The buttons and the files to view.
    m_pExportButton = new QPushButton(QStringLiteral("Export"), this);
    // Enter in an edit presses this button. The other two buttons have auto-default turned off, so
    // they do not take over that role when they get the focus.
    m_pExportButton->setDefault(true);
    m_pDoneButton = new QPushButton(QStringLiteral("Done"), this);
    m_pDoneButton->setAutoDefault(false);
    m_pViewList = new QComboBox(this);
    m_pViewList->setMinimumContentsLength(22);
    auto* viewLabel = new QLabel(QStringLiteral("&View file:"), this);
    viewLabel->setBuddy(m_pViewList);

    auto* spanAndOptions = new QVBoxLayout;
    spanAndOptions->addWidget(span);
    spanAndOptions->addWidget(options);
    spanAndOptions->addStretch(1);
    auto* upper = new QHBoxLayout;
    upper->addWidget(files, 1);
    upper->addLayout(spanAndOptions);
    auto* viewRow = new QHBoxLayout;
    viewRow->addWidget(viewLabel);
    viewRow->addWidget(m_pViewList, 1);
    auto* left = new QVBoxLayout;
    left->addLayout(upper);
    left->addWidget(destination);
    left->addLayout(viewRow);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_pExportButton);
    buttons->addWidget(m_pDoneButton);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    // Export does its work without closing the dialog; Done is the button that leaves it.
    connect(m_pExportButton, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_pDoneButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_pBrowseButton, &QPushButton::clicked, this, [this] { OnBrowseFolder(); });
    // The clicked signal comes from the user alone. With toggled, the setChecked calls of
    // UpdateData would open the scaling dialog while the controls are being filled.
    connect(m_pAnalogInputScaling, &QCheckBox::clicked, this, [this] { OnAnalogScaling(); });
    // Only the user's choice opens a file, not the list's own selection of
    // its first entry after an export.
    connect(m_pViewList, &QComboBox::activated, this,
            [this](int index) { OnSelchangeViewFile(index); });
}

void CDataExportDlg::showEvent(QShowEvent* event) {
    // The controls are filled at the first show, not in the constructor, because the caller sets
    // the members in between. A second run would take a span the user has narrowed as the new
    // limit, hence the flag.
    if (!event->spontaneous() && !m_bInitialised) OnInitDialog();
    QDialog::showEvent(event);
}

// Replaces the base's accept, which would close the dialog, so that any way of accepting it runs
// the export instead.
void CDataExportDlg::accept() { OnOK(); }

// A disabled box keeps its tick, and UpdateData and FlagsFromBoxes still count it. A rule that
// must rule out a choice therefore has to call Clear as well.
void CDataExportDlg::Disable(QCheckBox* box) { box->setEnabled(false); }

void CDataExportDlg::Clear(QCheckBox* box) { box->setChecked(false); }

// The order of the steps matters: the members are rounded and shown, the limits are taken, the
// rules change the boxes, and the result is read back into the members.
void CDataExportDlg::OnInitDialog() {
    m_bInitialised = true;
    // One shared bit is enough to tick a box. The processed configuration box stands for two bits,
    // and either of them ticks it.
    for (size_t i = 0; i < m_kind.boxes.size(); ++i)
        m_bFiles[i] = (m_nFlags & m_kind.boxes[i].bits) != 0;
    // The span shown is in whole seconds, and so is the widest span the
    // export may be given.
    m_from = WholeSeconds(m_from);
    m_to = WholeSeconds(m_to);
    UpdateData(false);
    // A valid time this close to the zero of the date scale is shown, but its edit is locked, so
    // the user cannot change that end.
    auto isZero = [](const COleDateTime& t) {
        return IsValid(t) && std::fabs(t.m_dt) < kZeroDateDays;
    };
    if (isZero(m_from)) {
        m_pFromLabel->setEnabled(false);
        m_pFromEdit->setEnabled(false);
    }
    if (isZero(m_to)) {
        m_pToLabel->setEnabled(false);
        m_pToEdit->setEnabled(false);
    }
    // The limits are taken after the rounding. For a file starting at 10:00:00.700 the edit shows
    // 10:00:00; against an unrounded limit, that untouched value would lie before the start and be
    // refused.
    m_initialFrom = m_from;
    m_initialTo = m_to;
    // The rules come after UpdateData(false), which would otherwise tick the cleared boxes again.
    // Both rules only disable or clear, so neither undoes what the other did.
    ApplyFamilyRules();
    const CAppServices& app = GetApp();
    ApplyPlatformRule(app.m_bQv3rtPlatform);
    // The rules act on the boxes; the members follow them.
    UpdateData(true);
}

// Copies the members to the controls, or with save set the controls to the members. False means a
// time did not parse; the user has then been told and the caller must stop.
bool CDataExportDlg::UpdateData(bool save) {
    struct Box {
        QCheckBox* box;
        bool& member;
    };
    // Each entry ties a box to its member by reference, so the same table serves both directions.
    const Box options[] = {{m_pIncludeVelocityTime, m_bIncludeVelocityTime},
                           {m_pProfileInterpolation, m_bProfileInterpolation},
                           {m_pAnalogInputScaling, m_bAnalogInputScaling},
                           {m_pRawPings, m_bRawPings}};
    if (!save) {
        m_pFromEdit->setText(Text(FormatDateTimeEdit(m_from)));
        m_pToEdit->setText(Text(FormatDateTimeEdit(m_to)));
        for (const Box& b : options) b.box->setChecked(b.member);
        for (size_t i = 0; i < m_fileBoxes.size(); ++i) m_fileBoxes[i]->setChecked(m_bFiles[i]);
        m_pDelimiterEdit->setText(Text(m_strDelimiter));
        m_pFolderEdit->setText(Text(m_strFolder));
        return true;
    }
    const struct {
        QLineEdit* edit;
        COleDateTime& member;
    } times[] = {{m_pFromEdit, m_from}, {m_pToEdit, m_to}};
    // The times are read first, because they are the part that can fail. After a failure the
    // options, file boxes, delimiter and folder keep their old values, while a From that parsed
    // before a bad To is already stored.
    for (const auto& t : times) {
        COleDateTime value;
        if (!ParseDateTimeEdit(t.edit->text().toStdString(), value)) {
            // A time the file did not have stays as it was while it is shown
            // as such.
            if (!IsValid(t.member) && t.edit->text().toStdString() == FormatDateTimeEdit(t.member))
                continue;
            ShowMessage(kDateTimeMessage, PromptButtons::Ok, PromptIcon::Warning);
            // The faulty edit gets the focus with its text selected, so typing replaces it.
            t.edit->setFocus();
            t.edit->selectAll();
            return false;
        }
        t.member = value;
    }
    for (const Box& b : options) b.member = b.box->isChecked();
    for (size_t i = 0; i < m_fileBoxes.size(); ++i) m_bFiles[i] = m_fileBoxes[i]->isChecked();
    m_strDelimiter = m_pDelimiterEdit->text().toStdString();
    m_strFolder = m_pFolderEdit->text().toStdString();
    return true;
}

// The reverse of the ticking at the first show: the bits of all ticked boxes are joined. The
// processed configuration box adds both its bits, so alone it gives 0x8000001.
uint32_t CDataExportDlg::FlagsFromBoxes() const {
    uint32_t flags = 0;
    for (size_t i = 0; i < m_kind.boxes.size(); ++i)
        if (m_fileBoxes[i]->isChecked()) flags |= m_kind.boxes[i].bits;
    return flags;
}

// Reads and checks the input, exports, then rebuilds the list of files to view. Each failed check
// returns before anything is written and leaves the list of the previous export in place.
void CDataExportDlg::OnOK() {
    if (!UpdateData(true)) return;
    m_nFlags = FlagsFromBoxes();
    // The span must not be empty and must stay within the limits, which themselves are allowed.
    // For a file from 10:00:00 to 12:00:00 that whole span passes, while a From of 09:59:59 or a
    // To of 12:00:01 is refused. An end that is not valid skips its comparisons.
    const bool spanValid = IsValid(m_from) && IsValid(m_to);
    if ((spanValid && IsEmptySpan(m_from, m_to)) ||
        (IsValid(m_from) && IsValid(m_initialFrom) && m_from < m_initialFrom) ||
        (IsValid(m_to) && IsValid(m_initialTo) && m_to > m_initialTo)) {
        ShowMessage(kInvalidSpan, PromptButtons::Ok, PromptIcon::Error);
        return;
    }
    // An empty folder would put the files into the root folder.
    if (m_strFolder.empty()) {
        ShowMessage(kNoFolder, PromptButtons::Ok, PromptIcon::Error);
        m_pFolderEdit->setFocus();
        return;
    }
    std::vector<std::string> created;
    // With no box ticked nothing is exported. In that case, as after a failed export, created
    // stays empty and so does the list.
    if (m_nFlags > 0) RunExport(created);
    UpdateExportBaseName();
    m_viewFiles = BuildViewFileList(m_kind.viewTable, m_strExportBase, created);
    FillViewFileList();
}

// Passes the members to the document as UpdateData last read them. The created files are filled in
// only on success; without a workspace document the result is false and the list empty.
bool CDataExportDlg::RunExport(std::vector<std::string>& createdFiles) {
    createdFiles.clear();
    COndrelGUIDoc* doc = GetApp().m_pWorkspaceDoc;
    if (!doc) return false;
    const bool exported = doc->ExportData(
        m_from, m_to, m_strFolder, m_bIncludeVelocityTime, m_bProfileInterpolation, m_bRawPings,
        m_bAnalogInputScaling, m_strDelimiter, m_nFlags, m_kind.rawExport, m_kind.processedExport);
    if (exported) createdFiles = doc->GetExportCreatedFiles();
    return exported;
}

// The table's suffixes are appended to this base, so it has to be renewed from the current folder
// before the list is built. Without a document the source path is empty.
void CDataExportDlg::UpdateExportBaseName() {
    const COndrelGUIDoc* doc = GetApp().m_pWorkspaceDoc;
    m_strExportBase =
        COndrelGUIDoc::MakeExportBase(m_strFolder, doc ? ExportSourcePath(*doc) : std::string());
}

// The entries keep the order of m_viewFiles, since the index of a chosen entry is used directly to
// find its path.
void CDataExportDlg::FillViewFileList() {
    m_pViewList->clear();
    for (const SViewFile& f : m_viewFiles) m_pViewList->addItem(Text(f.caption));
    if (!m_viewFiles.empty()) m_pViewList->setCurrentIndex(0);
}

void CDataExportDlg::OnSelchangeViewFile(int index) {
    // Guards against -1, the combo box's index for no entry, and against an index beyond the list.
    if (index < 0 || size_t(index) >= m_viewFiles.size()) return;
    const std::string& path = m_viewFiles[size_t(index)].path;
    if (g_fileViewer) {
        g_fileViewer(path);
        return;
    }
    // A file that cannot be opened is left alone.
    QDesktopServices::openUrl(QUrl::fromLocalFile(Text(path)));
}

// Starts in the folder now in the edit, which may have been typed and not yet read into the
// member. Cancel changes nothing; a choice goes to both the member and the edit, as the next
// export reads the edit again.
void CDataExportDlg::OnBrowseFolder() {
    QFileDialog dialog(this, QStringLiteral("Save in folder"),
                       Text(m_pFolderEdit->text().toStdString()));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Folder:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Show files:"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("OK"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    m_strFolder = FolderOfChosenPath(dialog.selectedFiles().front().toStdString());
    m_pFolderEdit->setText(Text(m_strFolder));
}

// Opens the scaling values when the box is ticked, not when it is cleared. They belong to the
// document and are changed only on OK; after Cancel the box stays ticked and the document's values
// apply.
void CDataExportDlg::OnAnalogScaling() {
    if (!m_pAnalogInputScaling->isChecked()) return;
    COndrelGUIDoc* doc = GetApp().m_pWorkspaceDoc;
    if (!doc) return;
    CAnalogScalingDlg dlg(this);
    dlg.FillFrom(doc->m_analogInput1, doc->m_analogInput2);
    if (dlg.exec() != QDialog::Accepted) return;
    dlg.ApplyTo(doc->m_analogInput1, doc->m_analogInput2);
}

// ---------------------------------------------------------------------------
// The processed export

CProcDataExportDlg::CProcDataExportDlg(QWidget* parent) : CDataExportDlg(parent, kKind) {}

void CProcDataExportDlg::ApplyFamilyRules() {
    if (m_nInstrumentFamily == kFamilyLongRangeProfiler) {
        m_pIncludeVelocityTime->setEnabled(false);
        m_pProfileInterpolation->setEnabled(false);
        Clear(m_pProfileInterpolation);
    }
    // The processed files carry no velocity time.
    Clear(m_pIncludeVelocityTime);
    m_pIncludeVelocityTime->setEnabled(false);
}

void CProcDataExportDlg::ApplyPlatformRule(bool newerPlatform) {
    // One of the two groups is disabled in either case: scaling and interpolation on the newer
    // platform, raw pings on the other. The ticks themselves are not touched.
    if (newerPlatform) {
        m_pAnalogInputScaling->setEnabled(false);
        m_pProfileInterpolation->setEnabled(false);
    } else {
        m_pRawPings->setEnabled(false);
    }
}

std::string CProcDataExportDlg::ExportSourcePath(const COndrelGUIDoc& doc) const {
    // The output is named after the raw file if there is one, and otherwise after the processed
    // file, which may have been opened alone.
    const std::string raw = doc.GetRawFilePath();
    return raw.empty() ? doc.GetProcessedFilePath() : raw;
}

// ---------------------------------------------------------------------------
// The raw export

CRawDataExportDlg::CRawDataExportDlg(QWidget* parent) : CDataExportDlg(parent, kKind) {}

void CRawDataExportDlg::ApplyFamilyRules() {
    QCheckBox* diagnostics = FileBox(8);
    QCheckBox* range = FileBox(9);
    QCheckBox* wave = FileBox(10);
    const int family = m_nInstrumentFamily;
    // These two families lose Diagnostics and Range but keep Wave; the long range profiler loses
    // Wave and the interpolation too. Any other family returns early, past the two Clear calls at
    // the end, and keeps its boxes as they were set.
    if (family == kFamilyProfiler || family == kFamilyWave) {
        Disable(diagnostics);
        Disable(range);
    } else if (family == kFamilyLongRangeProfiler) {
        Disable(range);
        Disable(wave);
        m_pIncludeVelocityTime->setEnabled(false);
        m_pProfileInterpolation->setEnabled(false);
        Clear(wave);
        Clear(m_pProfileInterpolation);
    } else {
        return;
    }
    Clear(diagnostics);
    Clear(range);
}

void CRawDataExportDlg::ApplyPlatformRule(bool newerPlatform) {
    if (newerPlatform) {
        // The velocity time is cleared as well as disabled; the other boxes here keep the tick
        // they had.
        Clear(m_pIncludeVelocityTime);
        for (QCheckBox* box : {m_pIncludeVelocityTime, m_pAnalogInputScaling, FileBox(8),
                               FileBox(9), m_pProfileInterpolation})
            Disable(box);
    } else {
        m_pRawPings->setEnabled(false);
    }
}

std::string CRawDataExportDlg::ExportSourcePath(const COndrelGUIDoc& doc) const {
    // There is no second choice as in the processed dialog: a raw export takes its name from the
    // raw file alone.
    return doc.GetRawFilePath();
}

// ---------------------------------------------------------------------------
// Setting up from the workspace

void SetupExportDialog(CDataExportDlg& dlg, COndrelGUIDoc& doc, bool processed) {
    // Has to run before the dialog is first shown, which is when the members are copied to the
    // controls and the family is used. Everything comes from the one file being exported,
    // processed or raw.
    CFileInfo& info = processed ? doc.m_processedFileInfo : doc.m_rawFileInfo;
    const std::string path = processed ? doc.GetProcessedFilePath() : doc.GetRawFilePath();
    dlg.m_strFolder = CSplitPath(path.c_str()).GetDriveDir();
    uint32_t& flags = processed ? doc.m_processedExportFlags : doc.m_rawExportFlags;
    // The configuration and information, with the wave parameters or the
    // profiles as CSV.
    flags = processed ? 0x8100001u : 0x2001u;
    // The flags are a reference into the document, so its earlier selection is overwritten each
    // time. 0x8100001 ticks the configuration and Wave Parameters (0x100000) boxes, 0x2001 the
    // configuration and Profile CSV (0x2000) boxes.
    dlg.m_nFlags = flags;
    dlg.m_nInstrumentFamily = info.m_conf.DetectFamily();
    dlg.m_strDelimiter = doc.m_strDelimiter;
    dlg.m_bIncludeVelocityTime = doc.m_nIncludeVelocityTime != 0;
    dlg.m_bProfileInterpolation = doc.m_nProfileInterpolation != 0;
    dlg.m_bAnalogInputScaling = doc.m_nAnalogInputScaling != 0;
    dlg.m_bRawPings = doc.m_nRawPings != 0;
    // The file's own start and stop become the span shown and, once rounded to seconds, the widest
    // span the user may ask for.
    dlg.m_from = info.GetStartTime().ToOleDateTime();
    dlg.m_to = info.GetStopTime().ToOleDateTime();
}

void RunExportDialog(COndrelGUIDoc& doc, bool processed, QWidget* parent) {
    // The result of exec is not needed, since the exports run inside the dialog while it is open.
    if (processed) {
        CProcDataExportDlg dlg(parent);
        SetupExportDialog(dlg, doc, true);
        dlg.exec();
    } else {
        CRawDataExportDlg dlg(parent);
        SetupExportDialog(dlg, doc, false);
        dlg.exec();
    }
}
