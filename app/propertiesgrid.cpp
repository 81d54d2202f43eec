/*
 * Shows a CPropertyTree as rows and carries the user's changes back into its nodes. Fill rebuilds
 * the tree and ShowTree turns it into rows, recording in m_nodes which node each row stands for;
 * the signal handlers look the node up there. Two flags tell the grid's own changes from the
 * user's: m_bShowing while rows are built and m_bSettingDivider while the divider is placed.
 */
#include "app/propertiesgrid.h"

#include <QHeaderView>
#include <QPointer>
#include <QResizeEvent>
#include <QStyledItemDelegate>

#include "core/fileinfo.h"

namespace {

// Only the value column of an editable item opens an editor.
class CValueDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // Item flags hold for a whole row, so the caption of an editable item would open an editor
        // too without this test.
        if (index.column() != CPropertiesGrid::kValueColumn) return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
};

// A QPointer turns null when its object is destroyed, which is how GetInstance notices that a new
// grid is needed. The new one starts with an empty tree.
QPointer<CPropertiesGrid> g_grid;

}  // namespace

CPropertiesGrid* CPropertiesGrid::GetInstance() {
    if (!g_grid) g_grid = new CPropertiesGrid;
    return g_grid.data();
}

CPropertiesGrid::CPropertiesGrid(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("PropertiesGrid"));
    setColumnCount(2);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setIndentation(14);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::SelectedClicked);
    setItemDelegate(new CValueDelegate(this));
    header()->setStretchLastSection(true);
    header()->setSectionResizeMode(kCaptionColumn, QHeaderView::Interactive);
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (CPropertyItem* node = NodeOf(item)) node->expanded = true;
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (CPropertyItem* node = NodeOf(item)) node->expanded = false;
    });
    // Qt sends itemChanged for changes made by code as well, which is why OnItemChanged tests
    // m_bShowing.
    connect(this, &QTreeWidget::itemChanged, this, &CPropertiesGrid::OnItemChanged);
    // Stretching the value column also sends this signal, so only the caption column counts as a
    // move by the user.
    connect(header(), &QHeaderView::sectionResized, this, [this](int section) {
        if (section == kCaptionColumn && !m_bSettingDivider) m_bDividerMoved = true;
    });
}

// Forgets a divider the user moved earlier. Qt hides a widget when its parent changes, so the grid
// has to be shown again afterwards.
bool CPropertiesGrid::CreateInPane(QWidget* parent) {
    setParent(parent);
    m_bDividerMoved = false;
    SetDividerAtHalf();
    return true;
}

void CPropertiesGrid::Fill(const CFileInfo& info) {
    m_tree.Fill(info);
    ShowTree();
}

// Clearing deletes the rows, so pointers got from ItemOf or FindRow before are dead afterwards.
// The nodes are taken by reference because m_nodes keeps their addresses.
void CPropertiesGrid::ShowTree() {
    m_bShowing = true;
    clear();
    m_nodes.clear();
    for (CPropertyItem& category : m_tree.GetCategories()) AddRow(nullptr, category);
    m_bShowing = false;
}

QTreeWidgetItem* CPropertiesGrid::AddRow(QTreeWidgetItem* parent, CPropertyItem& node) {
    // The row is created inside the tree at once, since spanning and expanding work only on an
    // item that belongs to a view.
    auto* row = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    m_nodes[row] = &node;
    const QString caption = QString::fromUtf8(node.caption);
    row->setText(kCaptionColumn, caption);
    if (node.isCategory) {
        // Without the selectable flag a category cannot be selected.
        row->setFlags(Qt::ItemIsEnabled);
        row->setFirstColumnSpanned(true);
        QFont bold = font();
        bold.setBold(true);
        row->setFont(kCaptionColumn, bold);
        const QBrush shade = palette().brush(QPalette::AlternateBase);
        row->setBackground(kCaptionColumn, shade);
        row->setBackground(kValueColumn, shade);
    } else {
        const QString value = QString::fromUtf8(node.value);
        row->setText(kValueColumn, value);
        // A narrow pane cuts long values; the tip shows them whole.
        row->setToolTip(kCaptionColumn, caption);
        row->setToolTip(kValueColumn, value);
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (node.editable) flags |= Qt::ItemIsEditable;
        row->setFlags(flags);
    }
    for (CPropertyItem& child : node.children) AddRow(row, child);
    // Expanded after the children are in, as a row without them cannot be.
    row->setExpanded(node.expanded);
    return row;
}

CPropertyItem* CPropertiesGrid::NodeOf(QTreeWidgetItem* item) const {
    const auto it = m_nodes.find(item);
    return it == m_nodes.end() ? nullptr : it->second;
}

// Searches all rows one by one, as the map is keyed by row and not by node.
QTreeWidgetItem* CPropertiesGrid::ItemOf(const CPropertyItem* node) const {
    for (const auto& [row, n] : m_nodes)
        if (n == node) return row;
    return nullptr;
}

// Category captions are searched as well, and case counts.
QTreeWidgetItem* CPropertiesGrid::FindRow(const QString& caption) const {
    const QList<QTreeWidgetItem*> rows =
        findItems(caption, Qt::MatchExactly | Qt::MatchRecursive, kCaptionColumn);
    return rows.isEmpty() ? nullptr : rows.front();
}

void CPropertiesGrid::OnItemChanged(QTreeWidgetItem* item, int column) {
    if (m_bShowing || column != kValueColumn) return;
    CPropertyItem* node = NodeOf(item);
    if (!node || !node->editable) return;
    node->value = item->text(kValueColumn).toStdString();
    // Setting the tip sends itemChanged once more. That second call sets the same tip again, for
    // which Qt sends nothing, so it ends there.
    item->setToolTip(kValueColumn, item->text(kValueColumn));
}

void CPropertiesGrid::resizeEvent(QResizeEvent* event) {
    QTreeWidget::resizeEvent(event);
    // The divider follows the width until the user moves it.
    if (!m_bDividerMoved) SetDividerAtHalf();
}

// The column's resize signal arrives during setColumnWidth; without the flag it would count as a
// move by the user and the divider would stop following the width.
void CPropertiesGrid::SetDividerAtHalf() {
    m_bSettingDivider = true;
    setColumnWidth(kCaptionColumn, width() / 2);
    m_bSettingDivider = false;
}
