// Line annotations of a chart: vertical lines at an x value (a time or a
// profile the user picked) and horizontal lines at a y value.
//
// A graph keeps two lists, one per kind, so that they can be pushed to the
// chart again after it was rebuilt and stored in the workspace file. The
// list also hands out colours from its table of 16, the least-used first;
// the views colour the series of a marked item with them. Each list holds
// at most 16 annotations.
//
// Workspace record of a list: the archive count, then per annotation its
// index, kind, text, colour, type, flag (int32 each but the text), value
// (double) and item. The kind, colour table and use counters of the list
// are not stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "documents/workspacerecords.h"
#include "platform/base/archive.h"
#include "platform/chart/chartmodel.h"

class CPEAnnotation {
  public:
    CPEAnnotation() = default;
    virtual ~CPEAnnotation() = default;
    CPEAnnotation(const CPEAnnotation&) = default;
    CPEAnnotation& operator=(const CPEAnnotation&) = default;

    void Init(CChartModel* chart, int index, int kind);
    void AttachChart(CChartModel* chart) { m_chart = chart; }
    void Set(const std::string& text, int color, int type, int flag, double value, int item);
    // Sets element index of the text, colour, type, flag and position
    // arrays of its kind.
    void Push(int index);
    void Serialize(CArchive& ar);

    CChartModel* m_chart = nullptr;
    int32_t m_index = 0;
    int32_t m_kind = 0;  // 1 horizontal, else vertical
    std::string m_text = "Annotation";
    int32_t m_color = 0xFFFFFF;
    int32_t m_item = 0;  // the point or profile it marks; never sent to the chart
    int32_t m_type = 0;  // line type
    int32_t m_flag = 1;
    double m_value = 0.0;  // x of a vertical line, y of a horizontal one
};

class CAnnotations {
  public:
    static constexpr int kMaxAnnotations = WorkspaceLimits::kAnnotationsPerList;
    static constexpr int kColors = 16;
    // The colour argument that asks for the least-used colour of the table.
    static constexpr int kLeastUsedColor = 16;
    static constexpr int kHorizontal = 1;
    static constexpr int kVertical = 0;
    static const int32_t kColorTable[kColors];

    CAnnotations() = default;
    virtual ~CAnnotations() = default;

    // Stores both and gives the chart to every annotation (their own kinds stay).
    void AttachChart(CChartModel* chart, int kind);
    // The new number of annotations, or -1 when the list is full.
    int Add(const std::string& text, double value, int item, int type, int color);
    // The new number of annotations, or -1 when there is none at position.
    int Remove(int position);
    void RemoveAll();
    // Pushes the whole list to the chart.
    void Apply();

    int GetCount() const { return static_cast<int>(m_list.size()); }
    CPEAnnotation* GetAt(int position);
    // -1 when there is no annotation at position.
    int GetColor(int position) const;
    int GetItem(int position) const;
    int GetKind() const { return m_kind; }
    int GetUseCount(int entry) const { return m_useCounts[entry]; }

    void Serialize(CArchive& ar);

  private:
    CChartModel* m_chart = nullptr;
    int32_t m_kind = 0;
    int32_t m_useCounts[kColors] = {};
    std::vector<CPEAnnotation> m_list;
};
