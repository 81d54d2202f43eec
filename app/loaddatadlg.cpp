/*
 * Shows each plan of a recording as a group in a tree, takes a start and stop time typed there and
 * checks them against the plan's own times. exec() runs OnInitDialog(), which builds the groups
 * from m_planList and attaches path, list index and first-shown texts as item data. accept() goes
 * from the current item to its group and by the index back to the plan, parses both times,
 * compares them as linear day numbers and stores the outputs. The list must therefore stay
 * unchanged between filling the tree and OK.
 */
#include "app/loaddatadlg.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

#include "conversion/fileconverter.h"
#include "core/splitpath.h"
#include "core/textutil.h"
#include "platform/base/userprompt.h"

namespace {

// What each item carries besides its texts: the plan's full path (the
// group's and each row's description), the plan's index in the list (the
// group's item data) and, on the two time rows, the text given on opening.
constexpr int kPathRole = Qt::UserRole;
constexpr int kIndexRole = Qt::UserRole + 1;
constexpr int kInitialTextRole = Qt::UserRole + 2;
constexpr int kNameColumn = 0;
constexpr int kValueColumn = 1;

// ParsePlanTime() must accept what this form writes for a valid time, since a row the user never
// edited goes through it on OK as well.
constexpr const char* kTimeFormat = "%Y-%m-%d %H:%M:%S";

// Only values are edited; a row's name never is.
class CValueColumnDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // The editable flag of a tree item holds for its whole row, so the name column is shut out
        // here: without an editor no edit starts.
        if (index.column() != kValueColumn) return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
};

// The OLE date on a line: before day 0 its fraction counts away from day 0,
// so the raw value does not order or subtract there.
double LinearDate(DATE d) {
    // Day -1 at 06:00 is stored as -1.25. ceil gives -1, and -1 + (-1 + 1.25) is -0.75, a quarter
    // of a day after -1, as it should be. From day 0 on the value is linear already.
    if (d >= 0) return d;
    const double whole = std::ceil(d);
    return whole + (whole - d);
}

// Reads 1 to maxDigits ASCII digits at pos.
bool ReadNumber(const std::string& s, size_t& pos, size_t maxDigits, int& value) {
    // The digit limit also keeps the number within an int. A fifth digit of a year is left unread,
    // and the ReadChar() for the dash then fails on it.
    size_t digits = 0;
    value = 0;
    while (pos < s.size() && digits < maxDigits && s[pos] >= '0' && s[pos] <= '9') {
        value = value * 10 + (s[pos] - '0');
        ++pos;
        ++digits;
    }
    return digits > 0;
}

bool ReadChar(const std::string& s, size_t& pos, char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

QTreeWidgetItem* AddRow(QTreeWidgetItem* group, const char* name, const std::string& value,
                        const QString& path, bool editable) {
    // Constructing the item with its group appends it as the last child, so the order of the
    // AddRow() calls must match ERow, by which accept() fetches the rows.
    auto* item = new QTreeWidgetItem(group);
    item->setText(kNameColumn, QString::fromUtf8(name));
    item->setText(kValueColumn, QString::fromStdString(value));
    item->setData(kNameColumn, kPathRole, path);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable) {
        flags |= Qt::ItemIsEditable;
        item->setData(kValueColumn, kInitialTextRole, item->text(kValueColumn));
    }
    item->setFlags(flags);
    return item;
}

}  // namespace

std::string PlanTypeText(const CDataFile& plan) {
    std::string text;
    if (plan.m_type == kPlanBurst) {
        // "Waves" needs both the flag and the ".klp" text, which is looked for in the whole path
        // without regard to case. If either is absent, the beam count decides.
        if (ToLowerAscii(plan.m_path).find(".klp") != std::string::npos && plan.m_waveFlag)
            text = "Waves";
        else if (plan.m_beams == 1)
            text = "Burst - vertical beam";
        else
            text = "Burst - slanted beams";
    } else if (plan.m_type == kPlanVerticalBurst) {
        text = "Interleaved Burst - vertical beam";
    } else {
        // Every type other than the two burst kinds gets this text.
        text = "Current profile - averaged";
    }
    // The variant from the last character of the plan suffix ("_A1", "_BA").
    const std::string name = CSplitPath(plan.m_path.c_str()).GetFname();
    // The test is on the exact character: a name ending in "_BA" gives " - Merged", one ending in
    // "_ba" gets no addition.
    if (!name.empty()) {
        if (name.back() == '1')
            text += " - Alternate";
        else if (name.back() == 'A')
            text += " - Merged";
    }
    return text;
}

std::string FormatPlanTime(const CSystemTime& time) { return time.Format(kTimeFormat); }

bool ParsePlanTime(const std::string& text, COleDateTime& out) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    // Some character other than a blank exists at this point, so the search from the end finds one
    // too. For " 2024-05-01 " first is 1, the last is 10, and the length is 10.
    const std::string s = text.substr(first, text.find_last_not_of(" \t") + 1 - first);
    size_t pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!ReadNumber(s, pos, 4, year) || !ReadChar(s, pos, '-') || !ReadNumber(s, pos, 2, month) ||
        !ReadChar(s, pos, '-') || !ReadNumber(s, pos, 2, day))
        return false;
    // With nothing after the date the time stays 00:00:00, so "2024-05-01" means midnight.
    // Otherwise at least one blank must come next, then hour and minute; "2024-05-01 7:30" reads
    // as 07:30:00.
    if (pos < s.size()) {
        const size_t blank = pos;
        while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
        if (pos == blank || !ReadNumber(s, pos, 2, hour) || !ReadChar(s, pos, ':') ||
            !ReadNumber(s, pos, 2, minute))
            return false;
        if (pos < s.size() && (!ReadChar(s, pos, ':') || !ReadNumber(s, pos, 2, second)))
            return false;
        if (pos != s.size()) return false;
    }
    // So far only digits and separators were checked. Ranges are left to the date class, whose
    // status turns down a month 13 or a 31 February.
    const COleDateTime t(year, month, day, hour, minute, second);
    if (t.GetStatus() != COleDateTime::valid) return false;
    out = t;
    return true;
}

CLoadDataDlg::CLoadDataDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8(kCaption));
    setModal(true);

    auto* label = new QLabel(QString::fromUtf8(kPrompt), this);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    m_pGrid = new QTreeWidget(frame);
    m_pGrid->setObjectName(QStringLiteral("PlanGrid"));
    m_pGrid->setColumnCount(2);
    m_pGrid->setHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    m_pGrid->setHeaderHidden(true);
    // The view does not take ownership of a delegate; the grid as its parent deletes it.
    m_pGrid->setItemDelegate(new CValueColumnDelegate(m_pGrid));
    m_pGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pGrid->setAlternatingRowColors(true);
    // A narrow indent, so that the row names fit their column.
    m_pGrid->setIndentation(12);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(4, 4, 4, 4);
    frameLayout->addWidget(m_pGrid);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(frame, 1);
    layout->addWidget(buttons);
    // A fixed frame, as wide as the plan paths need to be read.
    setFixedSize(560, 340);
}

int CLoadDataDlg::exec() {
    OnInitDialog();
    return QDialog::exec();
}

void CLoadDataDlg::OnInitDialog() {
    // The tree is filled once per object: a call before exec(), or a second exec(), keeps the rows
    // and the user's edits as they are.
    if (m_bInitialised) return;
    m_bInitialised = true;
    m_pGrid->clear();
    QTreeWidgetItem* selected = nullptr;
    const QString opened = QString::fromStdString(m_strPath);
    for (size_t i = 0; i < m_planList.size(); ++i) {
        const CDataFile& plan = m_planList[i];
        const QString path = QString::fromStdString(plan.m_path);
        auto* group = new QTreeWidgetItem(m_pGrid);
        group->setText(kNameColumn,
                       QString::fromStdString(CSplitPath(plan.m_path.c_str()).GetFname()));
        group->setData(kNameColumn, kPathRole, path);
        group->setData(kNameColumn, kIndexRole, static_cast<int>(i));
        // Spanning works only on an item that is already in a tree, which the constructor call
        // above has seen to.
        group->setFirstColumnSpanned(true);
        group->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        AddRow(group, "File name", plan.m_path, path, false);
        AddRow(group, "Type", PlanTypeText(plan), path, false);
        AddRow(group, "Start time", FormatPlanTime(plan.m_firstRecordTime), path, true);
        AddRow(group, "Stop time", FormatPlanTime(plan.m_lastRecordTime), path, true);
        QFont bold = group->font(kNameColumn);
        bold.setBold(true);
        group->setFont(kNameColumn, bold);
        if (path.compare(opened, Qt::CaseInsensitive) == 0) selected = group;
    }
    m_pGrid->expandAll();
    m_pGrid->header()->resizeSection(kNameColumn, kNameColumnWidth);
    // With an empty plan list this is null as well; nothing is selected, and accept() returns
    // without doing anything.
    if (!selected) selected = m_pGrid->topLevelItem(0);
    if (selected) {
        m_pGrid->setCurrentItem(selected);
        m_pGrid->scrollToItem(selected);
    }
}

QTreeWidgetItem* CLoadDataDlg::GetPlanGroup(int index) const {
    for (int i = 0; i < m_pGrid->topLevelItemCount(); ++i) {
        QTreeWidgetItem* group = m_pGrid->topLevelItem(i);
        if (group->data(kNameColumn, kIndexRole).toInt() == index) return group;
    }
    return nullptr;
}

void CLoadDataDlg::accept() {
    QTreeWidgetItem* item = m_pGrid->currentItem();
    if (!item) return;
    // A row stands for its plan.
    QTreeWidgetItem* group = item->childCount() == 0 ? item->parent() : item;
    // A top-level item without children has no parent and gives null here. The row count is
    // checked because the rows are fetched by position below.
    if (!group || group->childCount() != kRowCount) return;
    // Set ahead of the checks, so a refused attempt changes it too; it counts only after OK.
    m_strPath = group->data(kNameColumn, kPathRole).toString().toStdString();

    QTreeWidgetItem* startRow = group->child(kRowStartTime);
    QTreeWidgetItem* stopRow = group->child(kRowStopTime);
    COleDateTime start, stop;
    if (!ParsePlanTime(startRow->text(kValueColumn).toStdString(), start) ||
        !ParsePlanTime(stopRow->text(kValueColumn).toStdString(), stop)) {
        // The texts stay as typed for the user to correct, unlike after a bad span, where both
        // rows go back to their first values.
        ShowMessage(kInvalidDateMessage, PromptButtons::Ok, PromptIcon::Error);
        return;
    }

    bool ok = true;
    const int index = group->data(kNameColumn, kIndexRole).toInt();
    const bool known = index >= 0 && static_cast<size_t>(index) < m_planList.size();
    const double from = LinearDate(start.m_dt);
    const double to = LinearDate(stop.m_dt);
    // Half a second is 0.5 / 86400, about 5.79e-6 days. Typed times are whole seconds, at least
    // 1.16e-5 days apart when they differ, so the margin catches equal times despite rounding and
    // lets a span of one second pass.
    if (from > to || std::fabs(to - from) < kEqualTimesDays) ok = false;
    if (ok && known) {
        // A bound that is no valid date takes no part.
        const COleDateTime planFirst(m_planList[size_t(index)].m_firstRecordTime.AsSystemTime());
        const COleDateTime planLast(m_planList[size_t(index)].m_lastRecordTime.AsSystemTime());
        if (planFirst.GetStatus() == COleDateTime::valid && from < LinearDate(planFirst.m_dt))
            ok = false;
        if (planLast.GetStatus() == COleDateTime::valid && to > LinearDate(planLast.m_dt))
            ok = false;
    }
    // An index outside the list is refused like a bad span, so the list access below stays in
    // range.
    if (!ok || !known) {
        ShowMessage(kInvalidSpanMessage, PromptButtons::Ok, PromptIcon::Error);
        for (QTreeWidgetItem* row : {startRow, stopRow})
            row->setText(kValueColumn, row->data(kValueColumn, kInitialTextRole).toString());
        return;
    }

    const CDataFile& plan = m_planList[size_t(index)];
    m_planStart = plan.m_firstRecordTime;
    m_planStop = plan.m_lastRecordTime;
    m_spanStart = CSystemTime(start);
    m_spanStop = CSystemTime(stop);
    QDialog::accept();
}
