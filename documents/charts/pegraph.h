// One chart of a view and the model of what it shows: a stack of axes
// (CPEAxis), each with its data series (CPESubset) and two scales, and two
// annotation lists.
//
// The graph talks only to the chart model (platform/chart): it pushes its
// axes and subsets there and re-initialises the chart after changes, or
// refreshes it lightly for the cursor and annotations. Every graph of the
// program derives from CPEGraph; the subclasses set the chart up, choose the
// axes and subsets and load the data.
//
// Scale codes: type 0 automatic, 1 linear, 2 logarithmic; mode 0 automatic,
// 1 fixed minimum, 2 fixed maximum, 3 fixed minimum and maximum. Colours
// are 0x00BBGGRR.
//
// Workspace records (platform/base/archive.h forms; counts in the list form):
//  CPEGraph: control id, grid row, grid column, x scale type and mode (int32),
//   x min and max (double), the axis list, the horizontal then the vertical
//   annotation list, the chart state size (uint32) and its bytes.
//  CPEAxis: axis index, first subset, right-subset count, left label, right
//   label, left scale type, mode, min, max, right scale type, mode, min, max,
//   the subset list.
//  CPESubset: chart index, data key, cell, right side, first list flag,
//   second list flag (int32 0 or 1), name, colour, second colour, plotting
//   method, attribute A, attribute B.
// Every count and index is checked when read. The Y, right and Z scales and
// the limits are not stored: the chart state carries the chart's own
// scales. An axis read back gets its plot type from its subsets' data keys
// (PlotTypeOfSubsets), since the record does not carry it.
#pragma once

#include <cfloat>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "documents/charts/annotations.h"
#include "documents/workspacerecords.h"
#include "platform/base/archive.h"
#include "platform/chart/chartmodel.h"

class CSystemTime;

class CPESubset {
  public:
    CPESubset() = default;
    virtual ~CPESubset() = default;
    CPESubset(const CPESubset&) = default;
    CPESubset& operator=(const CPESubset&) = default;

    void Init(CChartModel* chart, int chartIndex, int key, bool right);
    void AttachChart(CChartModel* chart) { m_chart = chart; }
    void SetStyle(const std::string& name, int color, int color2, int method, int attrA, int attrB);
    // Stores the cell and, when neither it nor offset is negative, appends
    // " %d" of cell + offset to the name.
    void SetCell(int cell, int offset);
    void SetListFlags(bool first, bool second);
    // Sets element chartIndex of the subset names, colours, second colours
    // and both attributes, and the plotting method of its side.
    void Push(int chartIndex);
    void Serialize(CArchive& ar);

    CChartModel* m_chart = nullptr;
    int32_t m_chartIndex = 0;  // its place among all subsets of the chart
    int32_t m_key = 0;         // the document's quantity it shows
    int32_t m_cell = 0;        // the depth cell or other item of the quantity
    bool m_right = false;
    bool m_firstList = true;   // listed in the legend
    bool m_secondList = true;  // written by the data as text
    std::string m_name = "Subset";
    int32_t m_color = 0xFFFFFF;
    int32_t m_color2 = 0xFFFFFF;
    int32_t m_method = 0;
    int32_t m_attrA = 0;
    int32_t m_attrB = 3;
};

class CPEAxis {
  public:
    static constexpr int kMaxSubsets = WorkspaceLimits::kSubsetsPerAxis;

    CPEAxis() = default;
    virtual ~CPEAxis() = default;
    CPEAxis(const CPEAxis&) = default;
    CPEAxis& operator=(const CPEAxis&) = default;

    void Init(CChartModel* chart, int plotType, int axisIndex, int firstSubset);
    void AttachChart(CChartModel* chart);
    // A missing right label (null) becomes the empty text.
    void SetLabels(const std::string& left, const char* right = nullptr);
    void SetLeftRange(int type, int mode, double min, double max);
    void SetRightRange(int type, int mode, double min, double max);
    // A left subset after a right one is refused (null); so is one beyond
    // kMaxSubsets.
    CPESubset* AddSubset(int key, bool right = false);
    int GetSubsetCount() const { return static_cast<int>(m_subsets.size()); }
    void SetFlagLegends(bool on) { m_flagLegends = on ? 1 : 0; }
    void Push(int axisIndex, int firstSubset);
    void Update() { Push(m_axisIndex, m_firstSubset); }
    void PushSubsets(int first);
    void PushFlagLegends();
    void FixScale();
    void AutoScale();
    // False only when both scale modes are non-zero.
    bool IsAutoScaling() const { return m_leftMode == 0 || m_rightMode == 0; }
    void Serialize(CArchive& ar);

    CChartModel* m_chart = nullptr;
    int32_t m_plotType = -1;  // the quantity the axis shows, -1 none
    int32_t m_axisIndex = 0;  // its place in the stack, 0 at the top
    int32_t m_firstSubset = 0;
    int32_t m_rightSubsets = 0;
    std::string m_leftLabel = "** No data **";
    std::string m_rightLabel = "** No data **";
    int32_t m_leftType = 0, m_rightType = 0;
    int32_t m_leftMode = 0, m_rightMode = 0;
    double m_leftMin = 0.0, m_leftMax = 100.0, m_rightMin = 0.0, m_rightMax = 100.0;
    int32_t m_flagLegends = 0;
    std::list<CPESubset> m_subsets;
};

// One scale of a graph and the limits its ends are clamped to.
struct CPEScale {
    int32_t type = 0;
    int32_t mode = 0;
    double min = 0.0;
    double max = 100.0;
    double lower = -DBL_MAX;
    double upper = DBL_MAX;
};

class CPEGraph;

namespace pegraph_detail {
struct Life {
    CPEGraph* graph = nullptr;
    int nextId = 0;
    std::map<int, std::function<void()>> watchers;
};
}  // namespace pegraph_detail

// A weak handle on a graph: empty once the graph is gone. It may call back
// when the graph goes (a modeless dialog closes then).
class CPEGraphRef {
  public:
    CPEGraphRef() = default;
    explicit CPEGraphRef(CPEGraph* graph, std::function<void()> onGone = {});
    ~CPEGraphRef() { Reset(); }
    CPEGraphRef(const CPEGraphRef&) = delete;
    CPEGraphRef& operator=(const CPEGraphRef&) = delete;
    CPEGraphRef(CPEGraphRef&& other) noexcept { *this = std::move(other); }
    CPEGraphRef& operator=(CPEGraphRef&& other) noexcept;

    CPEGraph* Get() const { return m_life ? m_life->graph : nullptr; }
    void Reset();

  private:
    std::shared_ptr<pegraph_detail::Life> m_life;
    int m_id = -1;
};

class CPEGraph {
  public:
    static constexpr int kMaxAxes = WorkspaceLimits::kAxesPerGraph;
    static constexpr int kKeySlots = 50;
    // A view's grid never has more rows or columns than this.
    static constexpr int kMaxGridCells = 16;
    static constexpr const char* kMaxAxesMessage =
        "The maximum number of stacked axes is 16.\rPlease remove one or more axis\ror open a new "
        "window.";
    // The plot-area colour that the set-up gives every chart.
    static constexpr int32_t kThemeGraphBackColor = 0xFFFFFF;

    CPEGraph();
    // Frees the model; does not destroy the chart window (the view does).
    virtual ~CPEGraph();
    CPEGraph(const CPEGraph&) = delete;
    CPEGraph& operator=(const CPEGraph&) = delete;

    // The chart window over the view's whole client area.
    bool CreateChart(int type, CChartParent* view, int id);
    bool CreateChartWindow(int type, uint32_t style, const ChartRect& rect, CChartParent* parent,
                           int id);
    void DestroyChart();
    bool IsWindow() const { return m_chart != nullptr; }
    void MoveWindow(int x, int y, int width, int height);
    void AttachChart(CChartModel* chart);
    CChartModel* GetChart() const { return m_chart; }

    virtual void SetupChart();
    virtual void EnablePopupOptions() { SetPopupOptions(true); }
    virtual void DisablePopupOptions() { SetPopupOptions(false); }
    virtual void FixScaling();
    virtual void AutoScaling();
    // The plot type of an axis read back from a file, told by its subsets'
    // data keys; -1 here, the subclasses know their catalogues.
    virtual int PlotTypeOfSubsets(const CPEAxis& axis) const;

    CPEAxis* AddAxis(int plotType, int key);
    void RemoveAxis(int axisIndex);
    int FindAxisIndex(int plotType, int key) const;
    CPEAxis* GetAxis(int axisIndex);
    int GetAxisCount() const { return static_cast<int>(m_axes.size()); }
    int GetAxisAtCursor();
    void ApplyAxes();

    int GetSubsetCount() const;
    int GetSubsetKeys(std::vector<int>& keys, std::vector<int>& cells) const;
    CPESubset* FindSubset(int key);
    void GetSubsetFlagLists(std::vector<int>& first, std::vector<int>& second) const;

    void SetXRange(int type, int mode, double min, double max);
    void SetYRange(int type, int mode, double min, double max);
    void SetRightYRange(int type, int mode, double min, double max);
    void SetZRange(int mode, double min, double max);
    void SetXLimits(double lower, double upper);
    void SetYLimits(double lower, double upper);
    void GetXRange(int& type, int& mode, double& min, double& max) const;
    bool GetVisibleRange(double& xmin, double& xmax, double& ymin, double& ymax) const;
    bool IsAutoScaling() const;

    void SetZoom(int kind, const double box[4]);
    void UndoZoom();
    void Reinitialize();
    void RefreshCursorAndAnnotations();
    void ClearData();

    ChartPoint GetCursorPoint() const;
    bool PixelToGraph(double& x, double& y, int axisIndex);
    int GetPointIndex(double x) const;
    int SetTimeCursor(int point);
    void SetTimeSubtitle(const CSystemTime& time);
    int GetObjectType() const;
    void Print();
    void ShowExportDialog();
    void SetGridPosition(int row, int column);
    int GetQuantity() const { return m_quantity; }

    virtual void Serialize(CArchive& ar);

    // For CPEGraphRef.
    const std::shared_ptr<pegraph_detail::Life>& GetLife() const { return m_life; }

    int32_t m_controlId = 0;
    CChartModel* m_chart = nullptr;
    int32_t m_gridRow = 0;
    int32_t m_gridColumn = 0;
    CPEScale m_x, m_y, m_right, m_z;
    std::list<CPEAxis> m_axes;
    std::vector<int> m_dataKeys;  // scratch for the subclasses' loads
    std::vector<int> m_cells;
    int32_t m_quantity = 0;
    // The size of the chart state block of the last record read (0: the
    // record came from a graph without a chart window).
    uint32_t m_readStateSize = 0;
    CAnnotations m_horzAnnotations;
    CAnnotations m_vertAnnotations;

    // One step of a chart set-up: a number, a text, one float, one element
    // of an array (first) or of a two-index array (first, second), or the
    // popup options at their place.
    struct SetupStep {
        enum Kind { Number, Text, Float, PopupOptions, Element, Element2 } kind;
        int id;
        double number;
        const char* text;
        int first = 0;
        int second = 0;
    };

  protected:
    void SetPopupOptions(bool enable);
    // Runs the steps in order on the chart.
    void ApplySetup(std::span<const SetupStep> steps);

  private:
    std::shared_ptr<pegraph_detail::Life> m_life;
};
