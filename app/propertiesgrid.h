// The properties pane's content: a property tree of our own on QTreeWidget,
// showing the CPropertyTree of the data file last loaded.
//
// Categories are top-level rows in bold across both columns; items show a
// caption and a value, children below their item. An item the tree marks
// editable takes an edit of its value in place (written back into the node);
// every other item is read-only. The user's expanding and collapsing is
// written into the nodes, so that the next fill keeps it.
//
// There is one grid in the process: GetInstance creates it on first use and
// the main frame puts it into its "Properties" pane. The pane owns it from
// then on, and a grid that goes with its pane is created again on the next
// use.
#pragma once

#include <QTreeWidget>
#include <unordered_map>

#include "documents/propertytree.h"

class CFileInfo;

class CPropertiesGrid : public QTreeWidget {
  public:
    // Columns: the caption and the value.
    static constexpr int kCaptionColumn = 0;
    static constexpr int kValueColumn = 1;

    // The one grid; created (without parent) on first use.
    static CPropertiesGrid* GetInstance();

    // Puts the grid into the window (no parent when null), with the divider
    // between the columns at half the width. Always true: a Qt widget exists
    // from its construction.
    virtual bool CreateInPane(QWidget* parent);

    // Rebuilds the tree from the file's header information and shows it.
    void Fill(const CFileInfo& info);
    // Shows the tree as it stands, replacing every row.
    void ShowTree();

    CPropertyTree& GetTree() { return m_tree; }
    const CPropertyTree& GetTree() const { return m_tree; }
    // The row of a node of the tree; null when it is not shown.
    QTreeWidgetItem* ItemOf(const CPropertyItem* node) const;
    // The first row of that caption, depth first; null when there is none.
    QTreeWidgetItem* FindRow(const QString& caption) const;

  protected:
    explicit CPropertiesGrid(QWidget* parent = nullptr);
    void resizeEvent(QResizeEvent* event) override;

  private:
    QTreeWidgetItem* AddRow(QTreeWidgetItem* parent, CPropertyItem& node);
    CPropertyItem* NodeOf(QTreeWidgetItem* item) const;
    void OnItemChanged(QTreeWidgetItem* item, int column);
    void SetDividerAtHalf();

    CPropertyTree m_tree;
    // Rows and their nodes, valid until the next ShowTree: the tree's vectors
    // do not change between fills.
    std::unordered_map<QTreeWidgetItem*, CPropertyItem*> m_nodes;
    bool m_bShowing = false;
    bool m_bSettingDivider = false;
    bool m_bDividerMoved = false;
};
