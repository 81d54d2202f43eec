// The chart window as the chart layer sees it: a store of numbered
// properties, and the operations that turn them into a picture.
//
// CChartModel holds every property (see chartprops.h) and has no GUI in it:
// graphs and annotation lists set and read it, and are tested on it alone.
// A chart window on screen is a CChartHost that draws the model; the model
// hands it the operations that need a picture (re-initialise, convert
// coordinates, dialogs, printing). Without a host those operations do
// nothing, so the layer above runs the same with and without a display.
//
// The state block (SaveState / RestoreState) is the model's own: the magic
// "MVCS", a version, the length of what follows, then the properties that
// describe the chart's look (not the point data, which the views load from
// their documents, and not what the window writes while it is shown);
// an emptied property is stored as one never set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/chart/chartprops.h"

class CChartModel;

struct ChartPoint {
    int x = 0;
    int y = 0;
};

struct ChartRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(ChartPoint p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// The record of the last hot spot the user clicked.
struct ChartHotSpot {
    int type = chart::kHotSpotNone;
    int first = 0;   // subset
    int second = 0;  // point
};

// What draws a model: the chart window on screen.
class CChartHost {
  public:
    virtual ~CChartHost() = default;
    // Turns the model into the picture: everything, or only the cursor and
    // the annotations.
    virtual void Reinitialize(bool full) = 0;
    // Renders the picture into the window's image.
    virtual void RebuildImage() = 0;
    // Schedules a paint of the window (never waits for it).
    virtual void Invalidate() = 0;
    // Pixel <-> graph coordinates on a stacked axis; see CChartModel.
    virtual bool ConvertCoordinates(int axis, double& px, double& py, double& gx, double& gy,
                                    bool right, bool top, bool toPixel) const = 0;
    virtual void ShowCustomizeDialog() = 0;
    virtual void ShowExportDialog() = 0;
    virtual void ShowPrintDialog(bool fullPage) = 0;
    virtual bool CopyTextToClipboard(const std::string& text) = 0;
    virtual void MoveWindow(int x, int y, int width, int height, bool repaint) = 0;
    virtual ChartPoint CursorPosition() const = 0;
    // Ends the window; the model it holds goes with it.
    virtual void DestroyWindow() = 0;
};

// The window that holds chart windows (a view): it creates them and hears
// their notifications.
class CChartParent {
  public:
    virtual ~CChartParent() = default;
    // A new chart window of the object type over rect as a child of this
    // window, or null.
    virtual CChartModel* CreateChartWindow(int objectType, uint32_t style, const ChartRect& rect,
                                           int controlId) = 0;
    virtual ChartRect GetClientRect() const = 0;
    // A notification of one of its charts (chart::kNotify...).
    virtual void OnChartNotify(CChartModel& chart, int code) = 0;
};

class CChartModel {
  public:
    explicit CChartModel(int objectType = chart::kObjectGraph, int controlId = 0);
    CChartModel(const CChartModel&) = delete;
    CChartModel& operator=(const CChartModel&) = delete;

    int ControlId() const { return m_controlId; }
    CChartHost* Host() const { return m_host; }
    void SetHost(CChartHost* host) { m_host = host; }

    // Scalars. False when the chart does not know the id, or refuses the
    // value (a working axis outside the stacked axes).
    bool SetInt(int id, int value);
    int GetInt(int id) const;
    bool SetDouble(int id, double value);
    double GetDouble(int id) const;
    bool SetText(int id, std::string_view text);
    std::string GetText(int id) const;

    // Whole arrays; an empty one empties the property.
    bool SetArray(int id, const double* data, size_t count);
    bool SetArray(int id, std::initializer_list<double> values) {
        return SetArray(id, values.begin(), values.size());
    }
    bool SetIntArray(int id, const int32_t* data, size_t count);
    bool SetTextArray(int id, const std::vector<std::string>& texts);
    bool SetFloatArray(int id, const float* data, size_t count);
    bool EmptyArray(int id) { return SetArray(id, nullptr, 0); }
    // count elements from first on (the array grows as needed).
    bool SetSlice(int id, int first, const double* data, size_t count);
    bool SetSlice(int id, int first, const float* data, size_t count);
    // The numbers or texts of a property (the working axis's for one per axis).
    const std::vector<double>& Numbers(int id) const;
    const std::vector<std::string>& Texts(int id) const;
    // The same for a given axis, for the window that draws every axis.
    const std::vector<double>& AxisNumbers(int id, int axis) const;
    const std::vector<std::string>& AxisTexts(int id, int axis) const;
    double AxisDouble(int id, int axis) const;
    // Writes for a given axis, whatever the working axis.
    bool SetAxisArray(int id, int axis, const double* data, size_t count);
    bool SetAxisDouble(int id, int axis, double value) { return SetAxisArray(id, axis, &value, 1); }
    std::string AxisText(int id, int axis) const;

    // One element; the array grows as needed. Get is false when the element
    // does not exist.
    bool SetElement(int id, int index, double value);
    bool SetTextElement(int id, int index, std::string_view text);
    bool GetElement(int id, int index, double* value) const;
    bool GetTextElement(int id, int index, std::string* text) const;
    // One element of a two-index array.
    bool SetElement2(int id, int first, int second, double value);
    bool GetElement2(int id, int first, int second, double* value) const;

    // Records the window writes and the layer reads.
    ChartHotSpot GetHotSpot() const;
    ChartRect GetRect(int id) const;  // kPlotAreaRect, or kAxisRect of the working axis
    ChartPoint GetLastMouse() const;

    // The stacked axes the chart draws: the entries of kSubsetsPerAxis, at
    // least 1 and at most kMaxAxes.
    int AxisCount() const;
    // The points per subset and the subsets, as the window may use them:
    // bounded by what the data arrays hold.
    int PointCount() const;
    int SubsetCount() const;

    // Picture operations (no effect without a host).
    void Reinitialize();       // full
    void ReinitializeLight();  // cursor and annotations
    void RebuildImage();
    void Invalidate();
    // Shows a new text of the text table (a light refresh).
    void RepaintReadout();
    // Converts between pixels and graph values on a stacked axis (left or
    // right scale, bottom or top x axis); toPixel false: pixel -> graph.
    // False without a window or for an axis the chart does not draw.
    bool ConvertCoordinates(int axis, double& px, double& py, double& gx, double& gy, bool right,
                            bool top, bool toPixel) const;
    void ShowCustomizeDialog();
    void ShowExportDialog();
    void ShowPrintDialog(bool fullPage);
    // A command of the chart's own (chart::kCommandUndoZoom).
    void SendCommand(int command);
    void MoveWindow(int x, int y, int width, int height, bool repaint);
    ChartPoint CursorPosition() const;

    // The x values of a subset's points: kXDataII or kXData, each subset
    // its own row, or the first row for all when there is only one.
    double XValue(int subset, int point) const;
    double YValue(int subset, int point) const;
    // The data as a text table, one line a point: x (a date and time in
    // date-time mode), then the value of each subset; a missing value gives
    // an empty field. Lines end with CR LF.
    std::string DataAsText() const;
    // To a file (false when it cannot be written, and nothing is left
    // behind) or, with toFile false, to the clipboard of the window.
    bool ExportDataAsText(bool toFile, const std::string& path) const;

    // The state block.
    std::vector<uint8_t> SaveState() const;
    // False, and the model unchanged, for a block of another magic or
    // version, a damaged one, or one beyond kMaxStateBytes.
    bool RestoreState(const uint8_t* data, size_t size);
    static constexpr uint32_t kStateMagic = 0x5343564Du;  // "MVCS"
    static constexpr uint32_t kStateVersion = 1;
    static constexpr size_t kMaxStateBytes = size_t(4) << 20;

    // Counters of what the layer asked for, so that tests can tell what ran.
    uint64_t WriteCount() const { return m_writes; }
    int FullReinitCount() const { return m_fullReinits; }
    int LightReinitCount() const { return m_lightReinits; }

    // An element index beyond this is refused, whatever asks for it.
    static constexpr int kMaxElements = 1 << 25;

  private:
    struct Value {
        std::vector<double> numbers;
        std::vector<std::string> texts;
    };
    using Key = uint32_t;  // id * 32 + axis slot

    static Key MakeKey(int id, int slot) {
        return static_cast<Key>(id) * 32u + static_cast<Key>(slot);
    }
    int SlotOf(const chart::PropertyInfo& info) const;
    Value* Writable(int id, chart::PropertyInfo::Kind kind, const chart::PropertyInfo** info);
    const Value* Find(int id, int slot) const;
    int Stride(const chart::PropertyInfo& info) const;
    void Touch() { ++m_writes; }

    int m_controlId;
    CChartHost* m_host = nullptr;
    std::map<Key, Value> m_values;
    uint64_t m_writes = 0;
    int m_fullReinits = 0;
    int m_lightReinits = 0;
};

// Makes a chart window: in the parent, or a model alone without one.
CChartModel* ChartCreate(int objectType, uint32_t style, const ChartRect& rect,
                         CChartParent* parent, int controlId);
// Ends a chart window made by ChartCreate.
void ChartDestroy(CChartModel* chart);
