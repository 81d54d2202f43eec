/*
 * Keeps a chart's layout as a list of axes, each holding its own subsets, and writes it to a chart
 * control through numbered properties. Axes and subsets first gather their values in memory;
 * ApplyAxes then renumbers and pushes them, so it must run once a new axis has been filled. Graph,
 * axes, subsets and annotation sets each hold the chart pointer, and AttachChart keeps these
 * copies equal. Scaling is kept both here and in the chart, and the fixing calls read the chart's
 * current limits back. The layout is stored in an archive together with the chart's own state
 * block, and a shared life record tells handles when the graph is gone.
 */
#include "documents/charts/pegraph.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/systemtime.h"
#include "platform/base/format.h"
#include "platform/base/saturate.h"
#include "platform/base/userprompt.h"

using namespace chart;

namespace {

// The largest first subset an axis read back may name: every axis full.
constexpr int kMaxChartSubsets = CPEGraph::kMaxAxes * CPEAxis::kMaxSubsets;

// Turns a failed range check on archive data into a BadFormat exception. The throw leaves the
// object being read half filled, which is why CPEGraph::Serialize reads its axes into a local list
// first.
void CheckRead(bool ok, const char* what) {
    if (!ok) throw CArchiveError(CArchiveError::BadFormat, what);
}

// The base chart set-up, in order.
using SetupStep = CPEGraph::SetupStep;
constexpr double kThemeColor = CPEGraph::kThemeGraphBackColor;
// clang-format off
constexpr SetupStep kSetupSteps[] = {
    {SetupStep::Number, kSetting2632, 0, nullptr},
    {SetupStep::Text, kHelpFileName, 0, "Graphs.hlp"},
    {SetupStep::Number, kSetting2921, 1, nullptr},
    {SetupStep::Number, kSetting2155, 1, nullptr},
    {SetupStep::Number, kSetting2165, 0, nullptr},
    {SetupStep::Number, kSetting2930, 1, nullptr},
    {SetupStep::Number, kSetting2930 + 1, 1, nullptr},
    {SetupStep::Number, kSetting2930 + 2, 1, nullptr},
    {SetupStep::Number, kSetting2930 + 3, 1, nullptr},
    {SetupStep::Number, kSetting2930 + 4, 1, nullptr},
    {SetupStep::Number, kSetting2930 + 5, 1, nullptr},
    {SetupStep::Number, kSetting2930 + 6, 1, nullptr},
    {SetupStep::Number, kSetting2930 + 7, 1, nullptr},
    {SetupStep::Number, kSetting2921, 1, nullptr},
    {SetupStep::Number, kSetting2180, 1, nullptr},
    {SetupStep::Number, kSetting2623, 1, nullptr},
    {SetupStep::Number, kSetting2922, 1, nullptr},
    {SetupStep::Number, kSetting2175, 1, nullptr},
    {SetupStep::Number, kSetting2170, 1, nullptr},
    {SetupStep::Number, kSetting2928, 1, nullptr},
    {SetupStep::Number, kSetting2185, 1, nullptr},
    {SetupStep::Number, kSetting3200, 0, nullptr},
    {SetupStep::Number, kGridLines, 3, nullptr},
    {SetupStep::Number, kSetting3408, 1, nullptr},
    {SetupStep::Number, kSetting2978, 1, nullptr},
    {SetupStep::Number, kSetting2240, 0, nullptr},
    {SetupStep::Number, kSetting3066, 1, nullptr},
    {SetupStep::Number, kSetting3269, 0, nullptr},
    {SetupStep::Number, kSetting2943, 0, nullptr},
    {SetupStep::Number, kAllowZoom, 2, nullptr},
    {SetupStep::Number, kSetting3082, 0, nullptr},
    {SetupStep::Number, kSetting2975, 2, nullptr},
    {SetupStep::Number, kSetting2973, 0, nullptr},
    {SetupStep::Number, kSetting3642, 0, nullptr},
    {SetupStep::Text, kMainTitle, 0, ""},
    {SetupStep::Text, kSubTitle, 0, ""},
    {SetupStep::Text, kXAxisLabel, 0, "Time"},
    {SetupStep::Number, kShowAxisTicks, 1, nullptr},
    {SetupStep::Number, kShowYAxis, 1, nullptr},
    {SetupStep::Number, kSetting3134, 2, nullptr},
    {SetupStep::Number, kSetting3134 + 1, 2, nullptr},
    {SetupStep::Number, kSetting3134 + 2, 2, nullptr},
    {SetupStep::Number, kSetting3134 + 3, 0, nullptr},
    {SetupStep::Number, kSetting3133, 0, nullptr},
    {SetupStep::Number, kShowAnnotationText, 1, nullptr},
    {SetupStep::Number, kAllowAnnotationHotSpots, 0, nullptr},
    {SetupStep::Number, kSetting2605, 1, nullptr},
    {SetupStep::Number, kSetting2600, 0, nullptr},
    {SetupStep::Number, kSetting3400, 1, nullptr},
    {SetupStep::Number, kDeskColor, 0xFFFFFF, nullptr},
    {SetupStep::Number, kTextColor, 0, nullptr},
    {SetupStep::Number, kGraphBackColor, kThemeColor, nullptr},
    {SetupStep::Number, kGraphForeColor, 0, nullptr},
    {SetupStep::PopupOptions, 0, 0, nullptr},
    {SetupStep::Number, kSetting3149, 0, nullptr},
    {SetupStep::Number, kAllowDataHotSpots, 0, nullptr},
    {SetupStep::Number, kNullDataValue, kMissingValue, nullptr},
    {SetupStep::Number, kNullDataValueX, kMissingValue, nullptr},
    {SetupStep::Number, kNullDataValueZ, kMissingValue, nullptr},
    {SetupStep::Number, kSetting2938, 1, nullptr},
    {SetupStep::Float, kFontSizeFactor, 0.9, nullptr},
    {SetupStep::Number, kSetting2530, 1, nullptr},
    {SetupStep::Number, kSetting2450, 1, nullptr},
    {SetupStep::Text, kMainTitleFont, 0, "Arial"},
    {SetupStep::Text, kLabelFont, 0, "Arial"},
    {SetupStep::Number, kSetting3154, 1, nullptr},
    {SetupStep::Number, kSetting2629, 0, nullptr},
};
// clang-format on

// The custom items of the popup menu; "|" is a separator.
const char* const kMenuItems[] = {"Refresh Window", "|",       "Fixed scaling",
                                  "Scaling...",     "|",       "Customization...",
                                  "Export Data...", "Print..."};
// Runs parallel to kMenuItems, one place per item, so both arrays must change together: the last
// three items, from "Customization..." on, get 3 and the five before them 0.
constexpr double kMenuPlaces[] = {0, 0, 0, 0, 0, 3, 3, 3};
// Index of "Fixed scaling" in kMenuItems; it has to move with any item inserted before that one,
// or SetPopupOptions would tick the wrong item.
constexpr int kFixedScalingItem = 2;
// The chart's own options: the same in both set-ups, and on only with them enabled.
struct MenuOption {
    int id;
    int value;
};
constexpr MenuOption kFixedMenuOptions[] = {
    {kMenuUndoZoom, 1},   {kMenuOption2660, 1}, {kMenuOption2663, 1}, {kMenuOption3168, 1},
    {kMenuOption3170, 1}, {kMenuOption2655, 1}, {kMenuOption2654, 1}, {kMenuOption3696, 2},
    {kMenuOption2657, 0}, {kMenuOption2658, 0},
};
// These are set to 1 or 0 by the enable argument of SetPopupOptions, unlike the fixed options
// above, which ignore it.
constexpr int kSwitchedMenuOptions[] = {
    kMenuCustomize,  kMenuExport,     kMenuPrint,      kMenuOption2659,
    kMenuOption2641, kMenuOption2664, kMenuOption2642, kMenuOption3165,
    kMenuOption2643, kMenuOption3164, kMenuOption3166, kMenuOption2674,
    kMenuOption2673, kMenuOption2662, kMenuOption3169, kMenuOption2656,
};

// The flag legends of the status axes: lines at 1, 2, 3, ... with the texts.
struct FlagLegend {
    // Compared with the plot type of the axis in PushFlagLegends; a type with no entry here gets
    // no legend lines.
    int plotType;
    std::vector<const char*> texts;
};
// The position of a text decides its height on the axis, so the order is part of the meaning:
// "|lBreak" is second in its list and is drawn at 2, "|lHigh Tilt" is twelfth and is drawn at 12.
// Inserting a text shifts all those after it.
const FlagLegend kFlagLegends[] = {
    {11, {"|lBad power", "|lBreak", "|lPower up", "|lRTC Alarm"}},
    {39,
     {"|lNo Pressure", "|lLow Pressure", "|lLow Amp", "|lWhite noise", "|lUnr. estimate",
      "|lNever processed", "|lAST out of bounds", "|lDirection ambiguity", "|lLow pressure peak",
      "|lClose to clip", "|lAST high loss", "|lHigh Tilt"}},
};
constexpr int kFlagLegendColor = 0xC0C0C0;

}  // namespace

// ---------------------------------------------------------------- subsets

void CPESubset::Init(CChartModel* chart, int chartIndex, int key, bool right) {
    m_chart = chart;
    m_chartIndex = chartIndex;
    m_key = key;
    m_right = right;
}

// Only stores the style; the chart sees it at the next Push. It replaces the whole name, so
// SetCell has to come afterwards or its number is lost.
void CPESubset::SetStyle(const std::string& name, int color, int color2, int method, int attrA,
                         int attrB) {
    m_name = name;
    m_color = color;
    m_color2 = color2;
    m_method = method;
    m_attrA = attrA;
    m_attrB = attrB;
}

void CPESubset::SetCell(int cell, int offset) {
    m_cell = cell;
    // The name shows the cell shifted by the offset: cell 2 with offset 1 turns "Speed" into
    // "Speed 3". A negative cell or offset leaves the name alone, though the cell is still stored.
    // Each call appends again, so a second call without a new SetStyle gives two numbers.
    if (cell >= 0 && offset >= 0) m_name += StrFormat(" %d", cell + offset);
}

void CPESubset::SetListFlags(bool first, bool second) {
    m_firstList = first;
    m_secondList = second;
}

// The index is recorded even without a chart, so the numbering of the subsets stays right for
// FindSubset users and the flag lists. The plotting method goes to the axis selected as working
// axis, which CPEAxis::Push does before it gets here.
void CPESubset::Push(int chartIndex) {
    m_chartIndex = chartIndex;
    if (!m_chart) return;
    m_chart->SetTextElement(kSubsetLabels, chartIndex, m_name);
    m_chart->SetElement(kSubsetColors, chartIndex, m_color);
    m_chart->SetElement(kSubsetColors2, chartIndex, m_color2);
    m_chart->SetElement(kSubsetLineTypes, chartIndex, m_attrA);
    m_chart->SetElement(kSubsetPointSizes, chartIndex, m_attrB);
    // One plotting method per side: the last subset pushed decides.
    m_chart->SetInt(m_right ? kPlottingMethodRight : kPlottingMethod, m_method);
}

// Reading follows the writing order field by field, as the archive holds no names or tags; a
// change on one side needs the same change on the other. The chart pointer is not stored and is
// set by the axis after reading.
void CPESubset::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteI32(m_chartIndex);
        ar.WriteI32(m_key);
        ar.WriteI32(m_cell);
        ar.WriteBool4(m_right);
        ar.WriteBool4(m_firstList);
        ar.WriteBool4(m_secondList);
        ar.WriteString(m_name);
        ar.WriteI32(m_color);
        ar.WriteI32(m_color2);
        ar.WriteI32(m_method);
        ar.WriteI32(m_attrA);
        ar.WriteI32(m_attrB);
        return;
    }
    m_chartIndex = ar.ReadI32();
    // The index must lie below the number of subsets that fit when all axes are full, because it
    // is later used as an element index in the chart's arrays.
    CheckRead(m_chartIndex >= 0 && m_chartIndex < kMaxChartSubsets, "subset index out of range");
    m_key = ar.ReadI32();
    m_cell = ar.ReadI32();
    m_right = ar.ReadBool4();
    m_firstList = ar.ReadBool4();
    m_secondList = ar.ReadBool4();
    m_name = ar.ReadString();
    m_color = ar.ReadI32();
    m_color2 = ar.ReadI32();
    m_method = ar.ReadI32();
    m_attrA = ar.ReadI32();
    m_attrB = ar.ReadI32();
}

// ---------------------------------------------------------------- axes

void CPEAxis::Init(CChartModel* chart, int plotType, int axisIndex, int firstSubset) {
    m_chart = chart;
    m_plotType = plotType;
    m_axisIndex = axisIndex;
    m_firstSubset = firstSubset;
}

// Subsets hold their own copy of the pointer, so it has to be passed down whenever it changes,
// also when it becomes null.
void CPEAxis::AttachChart(CChartModel* chart) {
    m_chart = chart;
    for (CPESubset& s : m_subsets) s.AttachChart(chart);
}

void CPEAxis::SetLabels(const std::string& left, const char* right) {
    m_leftLabel = left;
    // A std::string must not be built from a null pointer, so an axis without a right label passes
    // null and gets an empty text.
    m_rightLabel = right ? right : "";
}

// Stored only; the values reach the chart when ApplyAxes pushes the axis.
void CPEAxis::SetLeftRange(int type, int mode, double min, double max) {
    m_leftType = type;
    m_leftMode = mode;
    m_leftMin = min;
    m_leftMax = max;
}

void CPEAxis::SetRightRange(int type, int mode, double min, double max) {
    m_rightType = type;
    m_rightMode = mode;
    m_rightMin = min;
    m_rightMax = max;
}

// Creates the subset at the end of this axis and returns the stored element, so that the caller
// can style it there. Null means that the order rule below was broken or that the axis is full, so
// the result has to be checked.
CPESubset* CPEAxis::AddSubset(int key, bool right) {
    // Subsets on the right scale always follow those on the left.
    if (!right && m_rightSubsets > 0) return nullptr;
    if (GetSubsetCount() >= kMaxSubsets) return nullptr;
    CPESubset s;
    // The chart numbers subsets across all axes. An axis that starts at 4 and already has two
    // subsets gives the new one index 6. This is provisional, since Push numbers the subsets
    // again.
    s.Init(m_chart, m_firstSubset + GetSubsetCount(), key, right);
    m_subsets.push_back(s);
    if (right) ++m_rightSubsets;
    return &m_subsets.back();
}

// Writes the whole axis to the chart under a new position. Both numbers are stored before the
// chart check, so the layout is renumbered even without a chart.
void CPEAxis::Push(int axisIndex, int firstSubset) {
    m_axisIndex = axisIndex;
    m_firstSubset = firstSubset;
    if (!m_chart) return;
    // What setting the axis properties must leave as it was.
    const int kept[] = {kGraphGradientStyle, kGraphBackColor, kGraphGradientStart,
                        kGraphGradientEnd, kGraphGradientDirection};
    double keptValues[std::size(kept)];
    // The values are read before the first property below is set, and written back after the last
    // one.
    for (size_t i = 0; i < std::size(kept); ++i) keptValues[i] = m_chart->GetDouble(kept[i]);

    CChartModel& c = *m_chart;
    // Selects the axis that the per-axis properties below apply to. It must come first, or they
    // would land on whichever axis was selected before.
    c.SetInt(kWorkingAxis, axisIndex);
    // The chart is told only how many subsets use the right scale, not which. This works because
    // AddSubset keeps the right ones at the end of the axis: with five subsets and a count of 2,
    // the last two are on the right.
    c.SetInt(kRightSubsets, m_rightSubsets);
    c.SetInt(kRightScaleMode, m_rightMode);
    c.SetInt(kYScaleMode, m_leftMode);
    c.SetArray(kRightMax, {m_rightMax});
    c.SetArray(kYMax, {m_leftMax});
    c.SetArray(kRightMin, {m_rightMin});
    c.SetArray(kYMin, {m_leftMin});
    c.SetInt(kShowAxisTicks, 1);
    c.SetInt(kShowYAxis, 1);
    c.SetInt(kShowRightYAxis, 1);
    c.SetText(kRightYAxisLabel, m_rightLabel);
    c.SetInt(kRightScaleType, m_rightType);
    c.SetText(kYAxisLabel, m_leftLabel);
    c.SetInt(kYScaleType, m_leftType);

    for (size_t i = 0; i < std::size(kept); ++i) c.SetDouble(kept[i], keptValues[i]);
    // Subsets and legends are pushed while this axis is still selected, since the plotting method
    // belongs to the selected axis.
    PushSubsets(firstSubset);
    PushFlagLegends();
    // Back to the first axis, the selection that code reading or writing axis properties without
    // choosing an axis relies on.
    c.SetInt(kWorkingAxis, 0);
}

// Numbers the subsets in a row from the axis's first index; each one stores its new number, which
// replaces the one given by AddSubset.
void CPEAxis::PushSubsets(int first) {
    int index = first;
    for (CPESubset& s : m_subsets) s.Push(index++);
}

void CPEAxis::PushFlagLegends() {
    // Zero in m_flagLegends means that the axis wants no legend lines, and nothing in the chart is
    // touched.
    if (!m_flagLegends || !m_chart) return;
    const FlagLegend* legend = nullptr;
    for (const FlagLegend& f : kFlagLegends)
        if (f.plotType == m_plotType) legend = &f;
    if (!legend) {
        m_chart->SetInt(kAxisSetting3027, 0);
        return;
    }
    m_chart->SetInt(kShowAnnotationText, 1);
    for (size_t i = 0; i < legend->texts.size(); ++i) {
        int n = static_cast<int>(i);
        // Entry 0 is drawn at 1, entry 1 at 2 and so on, so that a flag value meets the line
        // carrying its text. The axis number beside it is the one Push stored just before.
        m_chart->SetElement(kHorzLineAnnotation, n, n + 1.0);
        m_chart->SetElement(kHorzLineAnnotationType, n, kLineThinDot);
        m_chart->SetElement(kHorzLineAnnotationColor, n, kFlagLegendColor);
        m_chart->SetElement(kHorzLineAnnotationAxis, n, m_axisIndex);
        m_chart->SetTextElement(kHorzLineAnnotationText, n, legend->texts[i]);
    }
}

// Freezes the scales as they are now shown: the limits in force are read from the chart, including
// those it worked out itself, and both modes change to fixed. The members then hold the same
// limits, so a later Push repeats them instead of older ones.
void CPEAxis::FixScale() {
    if (!m_chart) return;
    m_chart->SetInt(kWorkingAxis, m_axisIndex);
    m_rightMax = m_chart->GetDouble(kRightMax);
    m_leftMax = m_chart->GetDouble(kYMax);
    m_rightMin = m_chart->GetDouble(kRightMin);
    m_leftMin = m_chart->GetDouble(kYMin);
    m_rightMode = m_leftMode = kScaleModeMinMax;
    // Only the modes need writing, as the limits have just been read from the chart.
    m_chart->SetInt(kRightScaleMode, m_rightMode);
    m_chart->SetInt(kYScaleMode, m_leftMode);
    m_chart->SetInt(kWorkingAxis, 0);
}

void CPEAxis::AutoScale() {
    // The modes are stored before the chart check, so an axis without a chart is pushed with
    // automatic scales later. The old limits stay in the members.
    m_rightMode = m_leftMode = kScaleModeAuto;
    if (!m_chart) return;
    m_chart->SetInt(kWorkingAxis, m_axisIndex);
    m_chart->SetInt(kRightScaleMode, m_rightMode);
    m_chart->SetInt(kYScaleMode, m_leftMode);
    m_chart->SetInt(kWorkingAxis, 0);
}

// Plot type and flag legend switch are not part of the archive. Reading resets both, and
// CPEGraph::Serialize sets the plot type again once the subsets are known.
void CPEAxis::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteI32(m_axisIndex);
        ar.WriteI32(m_firstSubset);
        ar.WriteI32(m_rightSubsets);
        ar.WriteString(m_leftLabel);
        ar.WriteString(m_rightLabel);
        ar.WriteI32(m_leftType);
        ar.WriteI32(m_leftMode);
        ar.WriteF64(m_leftMin);
        ar.WriteF64(m_leftMax);
        ar.WriteI32(m_rightType);
        ar.WriteI32(m_rightMode);
        ar.WriteF64(m_rightMin);
        ar.WriteF64(m_rightMax);
        ar.WriteCount(static_cast<uint32_t>(m_subsets.size()));
        for (CPESubset& s : m_subsets) s.Serialize(ar);
        return;
    }
    m_axisIndex = ar.ReadI32();
    CheckRead(m_axisIndex >= 0 && m_axisIndex < CPEGraph::kMaxAxes, "axis index out of range");
    m_firstSubset = ar.ReadI32();
    // One past the highest subset index is still accepted here, unlike in CPESubset::Serialize,
    // because this is a start position and not the index of an existing subset.
    CheckRead(m_firstSubset >= 0 && m_firstSubset <= kMaxChartSubsets, "first subset out of range");
    m_rightSubsets = ar.ReadI32();
    m_leftLabel = ar.ReadString();
    m_rightLabel = ar.ReadString();
    m_leftType = ar.ReadI32();
    m_leftMode = ar.ReadI32();
    m_leftMin = ar.ReadF64();
    m_leftMax = ar.ReadF64();
    m_rightType = ar.ReadI32();
    m_rightMode = ar.ReadI32();
    m_rightMin = ar.ReadF64();
    m_rightMax = ar.ReadF64();
    uint32_t count = ar.ReadCount();
    // The count is checked before the loop, so a damaged value ends in an exception instead of a
    // long run of subset reads.
    CheckRead(count <= static_cast<uint32_t>(kMaxSubsets), "too many subsets on an axis");
    m_subsets.clear();
    for (uint32_t i = 0; i < count; ++i) {
        CPESubset s;
        s.Serialize(ar);
        // A subset read from the archive has no chart yet; it takes the pointer of its axis, which
        // may itself be null until the graph attaches one.
        s.AttachChart(m_chart);
        m_subsets.push_back(s);
    }
    // This check has to wait until the subset count is known, since the right count was stored
    // ahead of it. Three right subsets on an axis with two would be rejected here.
    CheckRead(m_rightSubsets >= 0 && m_rightSubsets <= static_cast<int>(count),
              "right-subset count beyond the subsets");
    // -1 marks the type as unknown until the graph works it out from the subsets.
    m_plotType = -1;
    m_flagLegends = 0;
}

// ---------------------------------------------------------------- handle

CPEGraphRef::CPEGraphRef(CPEGraph* graph, std::function<void()> onGone) {
    // A null graph gives an empty handle, on which Reset does nothing harmful.
    if (!graph) return;
    // The life record is shared and outlives the graph, so a handle can still look at it after the
    // graph is destroyed and find a null graph pointer there.
    m_life = graph->GetLife();
    // Only a handle with a callback is entered as a watcher and gets a number; Reset uses that
    // number to remove exactly this entry.
    if (onGone) {
        m_id = m_life->nextId++;
        m_life->watchers[m_id] = std::move(onGone);
    }
}

CPEGraphRef& CPEGraphRef::operator=(CPEGraphRef&& other) noexcept {
    // Without this test a move onto itself would drop the watcher in Reset before it could be
    // taken over.
    if (this != &other) {
        Reset();
        m_life = std::move(other.m_life);
        // The watcher entry stays in the map under its number and just changes hands, so the
        // callback is kept as it was registered.
        m_id = other.m_id;
        other.m_life.reset();
        // The source must forget the number, or its own Reset could later address an entry that
        // now belongs to this handle.
        other.m_id = -1;
    }
    return *this;
}

// Removes the callback, then lets go of the life record. Calling it again is harmless, because the
// record is gone and the number is -1.
void CPEGraphRef::Reset() {
    if (m_life && m_id >= 0) m_life->watchers.erase(m_id);
    m_life.reset();
    m_id = -1;
}

// ---------------------------------------------------------------- graph

CPEGraph::CPEGraph()
    : m_dataKeys(kKeySlots, 0),
      m_cells(kKeySlots, 0),
      m_life(std::make_shared<pegraph_detail::Life>()) {
    // The way from a handle to its graph; the destructor clears it.
    m_life->graph = this;
}

CPEGraph::~CPEGraph() {
    // Cleared before the callbacks run, so a handle used inside one already finds the graph gone.
    m_life->graph = nullptr;
    // Whoever watched the graph learns that it is gone; a watcher may drop
    // its own handle while being told.
    auto watchers = std::move(m_life->watchers);
    // A moved-from map is valid but its content is not specified, so it is emptied explicitly. A
    // handle dropped during the loop then erases from this empty map and not from the local one
    // being walked.
    m_life->watchers.clear();
    for (auto& [id, onGone] : watchers) onGone();
}

bool CPEGraph::CreateChart(int type, CChartParent* view, int id) {
    // Without a view the chart is created with a default rectangle.
    ChartRect rect = view ? view->GetClientRect() : ChartRect{};
    return CreateChartWindow(type, kStyleVisible, rect, view, id);
}

bool CPEGraph::CreateChartWindow(int type, uint32_t style, const ChartRect& rect,
                                 CChartParent* parent, int id) {
    CChartModel* chart = ChartCreate(type, style, rect, parent, id);
    // On failure the members stay as they were.
    if (!chart) return false;
    m_controlId = id;
    // Axes take the chart pointer from here when AddAxis creates them, so the chart should exist
    // before axes are added; otherwise AttachChart has to hand it to them.
    m_chart = chart;
    m_horzAnnotations.AttachChart(chart, CAnnotations::kHorizontal);
    m_vertAnnotations.AttachChart(chart, CAnnotations::kVertical);
    return true;
}

void CPEGraph::DestroyChart() {
    if (!m_chart) return;
    ChartDestroy(m_chart);
    // Axes, subsets and annotations still hold the destroyed chart's address at this point;
    // attaching null clears all these copies, and later calls then stop at their null checks.
    AttachChart(nullptr);
}

void CPEGraph::MoveWindow(int x, int y, int width, int height) {
    if (m_chart) m_chart->MoveWindow(x, y, width, height, false);
}

void CPEGraph::AttachChart(CChartModel* chart) {
    m_chart = chart;
    for (CPEAxis& a : m_axes) a.AttachChart(chart);
    m_horzAnnotations.AttachChart(chart, CAnnotations::kHorizontal);
    m_vertAnnotations.AttachChart(chart, CAnnotations::kVertical);
}

void CPEGraph::SetupChart() { ApplySetup(kSetupSteps); }

// Runs the steps strictly in table order. A property may appear more than once, and the later step
// wins.
void CPEGraph::ApplySetup(std::span<const SetupStep> steps) {
    if (!m_chart) return;
    for (const SetupStep& s : steps) {
        switch (s.kind) {
            case SetupStep::Number:
                m_chart->SetDouble(s.id, s.number);
                break;
            case SetupStep::Text:
                m_chart->SetText(s.id, s.text);
                break;
            // This property is handed over as an array holding one single-precision number, so the
            // double from the table is narrowed first and 0.9 becomes the nearest float.
            case SetupStep::Float: {
                const float f = static_cast<float>(s.number);
                m_chart->SetFloatArray(s.id, &f, 1);
                break;
            }
            // The menu is set up at its place among the steps, so steps after it can still
            // override what it sets.
            case SetupStep::PopupOptions:
                EnablePopupOptions();
                break;
            case SetupStep::Element:
                m_chart->SetElement(s.id, s.first, s.number);
                break;
            case SetupStep::Element2:
                m_chart->SetElement2(s.id, s.first, s.second, s.number);
                break;
        }
    }
}

void CPEGraph::SetPopupOptions(bool enable) {
    if (!m_chart) return;
    for (int i = 0; i < static_cast<int>(std::size(kMenuItems)); ++i)
        m_chart->SetTextElement(kMenuItemText, i, kMenuItems[i]);
    // The tick on "Fixed scaling" describes the axis under the mouse; the graph's own ranges
    // decide only when no such axis is found.
    CPEAxis* axis = GetAxis(GetAxisAtCursor());
    // For an axis both scales must be fixed: left mode 3 with right mode 0 leaves the item
    // unticked.
    bool fixed = axis ? (axis->m_leftMode != 0 && axis->m_rightMode != 0) : !IsAutoScaling();
    m_chart->SetElement2(kMenuItemState, kFixedScalingItem, 0, fixed ? 1 : 0);
    m_chart->SetArray(kMenuItemLocation, kMenuPlaces, std::size(kMenuPlaces));
    for (const MenuOption& o : kFixedMenuOptions) m_chart->SetInt(o.id, o.value);
    for (int id : kSwitchedMenuOptions) m_chart->SetInt(id, enable ? 1 : 0);
    // Reinitialize takes over the changed properties, and the image is rebuilt after that.
    m_chart->Reinitialize();
    m_chart->RebuildImage();
}

void CPEGraph::FixScaling() {
    if (!m_chart) return;
    // The limits are read while the old mode is still in force, so they are the ones now shown;
    // only then is the mode switched.
    m_x.max = m_chart->GetDouble(kXMax);
    m_x.min = m_chart->GetDouble(kXMin);
    m_x.mode = kScaleModeMinMax;
    m_chart->SetInt(kXScaleMode, m_x.mode);
    m_y.max = m_chart->GetDouble(kYMax);
    m_y.min = m_chart->GetDouble(kYMin);
    m_y.mode = kScaleModeMinMax;
    m_chart->SetInt(kYScaleMode, m_y.mode);
    // A contour chart has a Z scale where the other kinds have a right Y scale, so exactly one of
    // the two is fixed along with X and Y.
    if (m_chart->GetInt(kObjectType) == kObjectContour) {
        m_z.max = m_chart->GetDouble(kZMax);
        m_z.min = m_chart->GetDouble(kZMin);
        m_z.mode = kScaleModeMinMax;
        m_chart->SetInt(kZScaleMode, m_z.mode);
    } else {
        m_right.max = m_chart->GetDouble(kRightMax);
        m_right.min = m_chart->GetDouble(kRightMin);
        m_right.mode = kScaleModeMinMax;
        m_chart->SetInt(kRightScaleMode, m_right.mode);
    }
}

// The counterpart of FixScaling, with the same split by chart kind. Without a chart only X and Y
// change, as the chart is asked for its kind.
void CPEGraph::AutoScaling() {
    m_x.mode = m_y.mode = kScaleModeAuto;
    if (!m_chart) return;
    m_chart->SetInt(kXScaleMode, m_x.mode);
    m_chart->SetInt(kYScaleMode, m_y.mode);
    if (m_chart->GetInt(kObjectType) == kObjectContour) {
        m_z.mode = kScaleModeAuto;
        m_chart->SetInt(kZScaleMode, m_z.mode);
    } else {
        m_right.mode = kScaleModeAuto;
        m_chart->SetInt(kRightScaleMode, m_right.mode);
    }
}

// True as soon as one of X, Y and Z has mode 0: modes 2, 2, 0 still count as automatic. The right
// scale is not considered.
bool CPEGraph::IsAutoScaling() const { return !(m_x.mode != 0 && m_y.mode != 0 && m_z.mode != 0); }

// Here the type stays unknown for any axis, the same -1 that CPEAxis::Serialize leaves behind.
int CPEGraph::PlotTypeOfSubsets(const CPEAxis&) const { return -1; }

// Returns the new, still empty axis, or null when the quantity was hidden or there is no room. The
// caller adds subsets to it and then calls ApplyAxes, which brings it into the chart. The list
// keeps its elements in place, so the pointer stays good until the axis itself is removed or the
// list is replaced by reading.
CPEAxis* CPEGraph::AddAxis(int plotType, int key) {
    // Asking again for a shown quantity hides it.
    int shown = FindAxisIndex(plotType, key);
    // The search uses the subset's cell, so the same plot type may be shown on several axes for
    // different cells.
    if (shown >= 0) {
        RemoveAxis(shown);
        return nullptr;
    }
    if (GetAxisCount() >= kMaxAxes) {
        ShowMessage(kMaxAxesMessage, PromptButtons::Ok, PromptIcon::Warning);
        return nullptr;
    }
    // The zoom box belongs to the layout before the change, so it is dropped first.
    UndoZoom();
    CPEAxis axis;
    // Both numbers are taken before the axis joins the list. After two axes with 3 and 1 subsets
    // the new one gets position 2 and first subset 4.
    axis.Init(m_chart, plotType, GetAxisCount(), GetSubsetCount());
    m_axes.push_back(axis);
    return &m_axes.back();
}

void CPEGraph::RemoveAxis(int axisIndex) {
    // The last axis is never removed.
    if (GetAxisCount() == 1) return;
    UndoZoom();
    auto it = std::find_if(m_axes.begin(), m_axes.end(),
                           [&](const CPEAxis& a) { return a.m_axisIndex == axisIndex; });
    if (it == m_axes.end()) return;
    m_axes.erase(it);
    // The axes behind the removed one move up: removing axis 0 of three turns 1 and 2 into 0 and
    // 1, so axis numbers held elsewhere are out of date.
    ApplyAxes();
}

int CPEGraph::FindAxisIndex(int plotType, int key) const {
    for (const CPEAxis& a : m_axes) {
        if (a.m_plotType != plotType) continue;
        // A key of -1 accepts the first axis of this plot type, whatever its subsets.
        if (key == -1) return a.m_axisIndex;
        for (const CPESubset& s : a.m_subsets)
            if (s.m_cell == key) return a.m_axisIndex;
    }
    return -1;
}

CPEAxis* CPEGraph::GetAxis(int axisIndex) {
    for (CPEAxis& a : m_axes)
        if (a.m_axisIndex == axisIndex) return &a;
    return nullptr;
}

// Finds the axis under the mouse by walking down the chart. Returns 0 without a chart, and the
// axis count, which matches no axis, when the last one had to be skipped.
int CPEGraph::GetAxisAtCursor() {
    if (!m_chart) return 0;
    ChartPoint mouse = GetCursorPoint();
    int n = GetAxisCount();
    int i = 0;
    for (; i < n; ++i) {
        // An axis that the chart refuses to select, or whose rectangle is empty, cannot be hit and
        // is passed over.
        if (!m_chart->SetInt(kWorkingAxis, i)) continue;
        ChartRect r = m_chart->GetRect(kAxisRect);
        if (r.IsEmpty()) continue;
        // Pixel rows grow downwards, so the first axis whose bottom lies below the mouse is the
        // hit. With bottoms at 200 and 400, row 250 gives axis 1; row 450 lies below both and
        // still gives axis 1, being the last.
        if (r.bottom > mouse.y || i == n - 1) break;
    }
    return i;
}

// Rebuilds the chart's whole axis layout from the list: counts first, then each axis with its
// subsets, then the legend and readout lists, which need the new numbers.
void CPEGraph::ApplyAxes() {
    if (!m_chart) return;
    // The axes write their legend lines again from entry 0 while being pushed, so lines left from
    // the previous layout must go first.
    m_chart->EmptyArray(kHorzLineAnnotation);
    m_chart->EmptyArray(kVertLineAnnotation);
    std::vector<int32_t> perAxis;
    for (const CPEAxis& a : m_axes) perAxis.push_back(a.GetSubsetCount());
    // The total and its split are set before any axis is pushed, so the chart knows the axes and
    // subsets that the pushes address. Three axes with 3, 1 and 2 subsets give a total of 6.
    m_chart->SetInt(kSubsets, GetSubsetCount());
    m_chart->SetIntArray(kSubsetsPerAxis, perAxis.data(), perAxis.size());
    // Every axis gets the same share of the height, 0.25 each for four axes. The lower bound of 1
    // avoids a division by zero with an empty list.
    std::vector<float> proportions(m_axes.size(),
                                   1.0f / static_cast<float>(std::max<size_t>(m_axes.size(), 1)));
    m_chart->SetFloatArray(kAxisProportions, proportions.data(), proportions.size());
    int axisIndex = 0, first = 0;
    for (CPEAxis& a : m_axes) {
        // Position and first subset are counted afresh. Axes with 3, 1 and 2 subsets start at 0, 3
        // and 4, which leaves no gaps after a removal.
        a.Push(axisIndex++, first);
        first += a.GetSubsetCount();
    }
    std::vector<int> inFirst, inSecond;
    // Must follow the pushes, because it collects the chart indices that they have just stored.
    GetSubsetFlagLists(inFirst, inSecond);
    std::vector<int32_t> firstList(inFirst.begin(), inFirst.end());
    m_chart->SetIntArray(kSubsetsInLegend, firstList.data(), firstList.size());
    // An empty readout list is sent as the single entry -1, which names no subset. The legend list
    // is sent as it is.
    if (inSecond.empty()) inSecond.push_back(-1);
    std::vector<int32_t> secondList(inSecond.begin(), inSecond.end());
    m_chart->SetIntArray(kSubsetsInReadout, secondList.data(), secondList.size());
}

int CPEGraph::GetSubsetCount() const {
    int n = 0;
    for (const CPEAxis& a : m_axes) n += a.GetSubsetCount();
    return n;
}

// Appends to both vectors without clearing them, and the entries at one position belong to the
// same subset. The result counts what was added here, not the vectors' size.
int CPEGraph::GetSubsetKeys(std::vector<int>& keys, std::vector<int>& cells) const {
    int n = 0;
    for (const CPEAxis& a : m_axes)
        for (const CPESubset& s : a.m_subsets) {
            keys.push_back(s.m_key);
            cells.push_back(s.m_cell);
            ++n;
        }
    return n;
}

// Returns the first match in axis order, so with a key used on several axes the later subsets are
// not reached.
CPESubset* CPEGraph::FindSubset(int key) {
    for (CPEAxis& a : m_axes)
        for (CPESubset& s : a.m_subsets)
            if (s.m_key == key) return &s;
    return nullptr;
}

// Appends chart indices in axis order; a subset may be in both lists. The indices are current only
// after the axes have been pushed.
void CPEGraph::GetSubsetFlagLists(std::vector<int>& first, std::vector<int>& second) const {
    for (const CPEAxis& a : m_axes)
        for (const CPESubset& s : a.m_subsets) {
            if (s.m_firstList) first.push_back(s.m_chartIndex);
            if (s.m_secondList) second.push_back(s.m_chartIndex);
        }
}

void CPEGraph::SetXRange(int type, int mode, double min, double max) {
    m_x.type = type;
    m_x.mode = mode;
    // The range is cut to the limits of SetXLimits: with limits 0 and 100, a request for -5 to 120
    // becomes 0 to 100. The member keeps the cut values, so it agrees with what the chart
    // receives.
    m_x.min = std::max(min, m_x.lower);
    m_x.max = std::min(max, m_x.upper);
    if (!m_chart) return;
    m_chart->SetInt(kXScaleType, type);
    m_chart->SetInt(kXScaleMode, mode);
    m_chart->SetDouble(kXMax, m_x.max);
    m_chart->SetDouble(kXMin, m_x.min);
}

void CPEGraph::SetYRange(int type, int mode, double min, double max) {
    m_y.type = type;
    m_y.mode = mode;
    // Cut to the limits of SetYLimits in the same way as X.
    m_y.min = std::max(min, m_y.lower);
    m_y.max = std::min(max, m_y.upper);
    if (!m_chart) return;
    m_chart->SetInt(kYScaleType, type);
    m_chart->SetInt(kYScaleMode, mode);
    m_chart->SetDouble(kYMax, m_y.max);
    m_chart->SetDouble(kYMin, m_y.min);
}

// There are no limits for the right scale, so the range is passed on as given.
void CPEGraph::SetRightYRange(int type, int mode, double min, double max) {
    m_right.type = type;
    m_right.mode = mode;
    m_right.min = min;
    m_right.max = max;
    if (!m_chart) return;
    m_chart->SetInt(kRightScaleType, type);
    m_chart->SetInt(kRightScaleMode, mode);
    m_chart->SetDouble(kRightMax, max);
    m_chart->SetDouble(kRightMin, min);
}

void CPEGraph::SetZRange(int mode, double min, double max) {
    m_z.mode = mode;
    // Cut to the Z limits; unlike the other ranges this one sets no scale type.
    m_z.min = std::max(min, m_z.lower);
    m_z.max = std::min(max, m_z.upper);
    if (!m_chart) return;
    m_chart->SetInt(kZScaleMode, mode);
    m_chart->SetDouble(kZMax, m_z.max);
    m_chart->SetDouble(kZMin, m_z.min);
}

// Limits act on the next SetXRange; a range already set is neither cut nor sent again.
void CPEGraph::SetXLimits(double lower, double upper) {
    m_x.lower = lower;
    m_x.upper = upper;
}

void CPEGraph::SetYLimits(double lower, double upper) {
    m_y.lower = lower;
    m_y.upper = upper;
}

void CPEGraph::GetXRange(int& type, int& mode, double& min, double& max) const {
    if (!m_chart) {
        type = m_x.type, mode = m_x.mode, min = m_x.min, max = m_x.max;
        return;
    }
    // The chart is asked rather than the members, since its scale may have changed without
    // SetXRange, for example by automatic scaling.
    type = m_chart->GetInt(kXScaleType);
    mode = m_chart->GetInt(kXScaleMode);
    min = m_chart->GetDouble(kXMin);
    max = m_chart->GetDouble(kXMax);
}

bool CPEGraph::GetVisibleRange(double& xmin, double& xmax, double& ymin, double& ymax) const {
    // Without a chart the four results keep the caller's values although the return is true, so
    // the caller should set them beforehand.
    if (!m_chart) return true;
    // While zoomed, the visible part is the zoom box; the axis limits still describe the full
    // range.
    if (m_chart->GetInt(kZoomed)) {
        xmin = m_chart->GetDouble(kZoomMinX);
        xmax = m_chart->GetDouble(kZoomMaxX);
        ymin = m_chart->GetDouble(kZoomMinY);
        ymax = m_chart->GetDouble(kZoomMaxY);
    } else {
        xmin = m_chart->GetDouble(kXMin);
        xmax = m_chart->GetDouble(kXMax);
        ymin = m_chart->GetDouble(kYMin);
        ymax = m_chart->GetDouble(kYMax);
    }
    return true;
}

// The box holds the X minimum and maximum, then the Y minimum and maximum.
void CPEGraph::SetZoom(int kind, const double box[4]) {
    if (!m_chart) return;
    if (kind == kZoomHorizontal || kind == kZoomBoth) {
        m_chart->SetDouble(kZoomMinX, box[0]);
        m_chart->SetDouble(kZoomMaxX, box[1]);
    }
    // One pair of Y bounds cannot serve several axes with different scales, so with more than one
    // axis the vertical part is left out.
    if ((kind == kZoomVertical || kind == kZoomBoth) && GetAxisCount() == 1) {
        m_chart->SetDouble(kZoomMinY, box[2]);
        m_chart->SetDouble(kZoomMaxY, box[3]);
    }
    // Switched on last, when the box is already in place.
    m_chart->SetInt(kZoomed, 1);
}

void CPEGraph::UndoZoom() {
    // The command is sent only while a zoom is active, so this may be called before any layout
    // change.
    if (m_chart && m_chart->GetInt(kZoomed)) m_chart->SendCommand(kCommandUndoZoom);
}

void CPEGraph::Reinitialize() {
    if (!m_chart) return;
    m_chart->Reinitialize();
    m_chart->RebuildImage();
    m_chart->Invalidate();
}

// The lighter counterpart of Reinitialize, for changes to the cursor or annotations that leave
// data and scales alone.
void CPEGraph::RefreshCursorAndAnnotations() {
    if (!m_chart) return;
    m_chart->ReinitializeLight();
    m_chart->RebuildImage();
    m_chart->Invalidate();
}

void CPEGraph::ClearData() {
    if (!m_chart) return;
    m_chart->EmptyArray(kYData);
    // X values are in one of two arrays, and the chart's own switch tells which one is in use and
    // has to be emptied.
    m_chart->EmptyArray(m_chart->GetInt(kUsingXDataII) ? kXDataII : kXData);
    Reinitialize();
}

ChartPoint CPEGraph::GetCursorPoint() const {
    return m_chart ? m_chart->CursorPosition() : ChartPoint{};
}

// Converts the last mouse position seen by the chart, not the current one. False means no chart or
// a mouse outside the area, and x and y are then unchanged.
bool CPEGraph::PixelToGraph(double& x, double& y, int axisIndex) {
    if (!m_chart) return false;
    ChartPoint mouse = m_chart->GetLastMouse();
    ChartRect area;
    if (axisIndex == 0) {
        // For axis 0 the test covers the whole plot area, for the others just the rectangle of
        // that axis.
        area = m_chart->GetRect(kPlotAreaRect);
    } else {
        m_chart->SetInt(kWorkingAxis, axisIndex);
        area = m_chart->GetRect(kAxisRect);
    }
    // An empty rectangle says nothing about the position, so the test is skipped and the
    // conversion goes ahead.
    if (!area.IsEmpty() && !area.Contains(mouse)) return false;
    double px = mouse.x, py = mouse.y;
    m_chart->ConvertCoordinates(axisIndex, px, py, x, y, false, false, false);
    return true;
}

// Works out the index from the first two X values and so assumes even spacing. With values 10 and
// 12 the step is 2, and x = 16.8 gives 3.4, which is point 3.
int CPEGraph::GetPointIndex(double x) const {
    if (!m_chart) return 0;
    double x0 = 0.0, x1 = 0.0;
    m_chart->GetElement(kXDataII, 0, &x0);
    m_chart->GetElement(kXDataII, 1, &x1);
    int index = 0;
    // With a step of zero or less no index can be worked out, and point 0 is returned.
    if (x1 - x0 > 0.0) index = RoundSaturate<int>((x - x0) / (x1 - x0));
    int points = m_chart->GetInt(kPoints);
    // The upper bound is applied before the lower one: with no points the index first becomes -1
    // and then 0, so the result is never negative.
    if (index > points - 1) index = points - 1;
    if (index < 0) index = 0;
    return index;
}

int CPEGraph::SetTimeCursor(int point) {
    if (!m_chart) return point;
    // Emptying the vertical lines first leaves the cursor as the only one, at entry 0.
    m_chart->EmptyArray(kVertLineAnnotation);
    // A negative argument stands for the chart's own cursor point; the point really used is
    // returned, so the caller can keep it.
    if (point < 0) point = m_chart->GetInt(kCursorPoint);
    double x = m_chart->XValue(0, point);
    m_chart->SetElement(kVertLineAnnotation, 0, x);
    m_chart->SetElement(kVertLineAnnotationType, 0, kLineThinSolid);
    m_chart->SetElement(kVertLineAnnotationColor, 0, 0);
    // The X value is a date counted in days, with the time of day as the fraction: a value ending
    // in .5 is labelled 12:00:00.
    m_chart->SetTextElement(kVertLineAnnotationText, 0, "|b" + COleDateTime(x).Format(" %H:%M:%S"));
    m_chart->SetInt(kAnnotationTextSize, 100);
    m_chart->SetInt(kShowAnnotations, 1);
    return point;
}

void CPEGraph::SetTimeSubtitle(const CSystemTime& time) {
    if (!m_chart) return;
    m_chart->SetInt(kSetting2490, 1);
    m_chart->SetText(kSubTitle, time.Format());
}

int CPEGraph::GetObjectType() const { return m_chart ? m_chart->GetInt(kObjectType) : 0; }

void CPEGraph::Print() {
    if (m_chart) m_chart->ShowPrintDialog(true);
}

void CPEGraph::ShowExportDialog() {
    if (m_chart) m_chart->ShowExportDialog();
}

void CPEGraph::SetGridPosition(int row, int column) {
    m_gridRow = row;
    m_gridColumn = column;
}

// Writes and reads layout, annotations and the chart's own state, in that order. Of the graph's
// ranges just X is written, without its limits; the other scales travel with the axes or in the
// state block.
void CPEGraph::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteI32(m_controlId);
        ar.WriteI32(m_gridRow);
        ar.WriteI32(m_gridColumn);
        ar.WriteI32(m_x.type);
        ar.WriteI32(m_x.mode);
        ar.WriteF64(m_x.min);
        ar.WriteF64(m_x.max);
        ar.WriteCount(static_cast<uint32_t>(m_axes.size()));
        for (CPEAxis& a : m_axes) a.Serialize(ar);
        m_horzAnnotations.Serialize(ar);
        m_vertAnnotations.Serialize(ar);
        std::vector<uint8_t> state;
        if (m_chart) {
            // The cursor is switched off before the state is taken, so the stored block carries
            // none; it also stays off in the live chart.
            m_chart->SetInt(kCursorMode, kCursorModeNone);
            state = m_chart->SaveState();
        }
        // Without a chart the block has size 0, and the reading side then finds no bytes to take.
        ar.WriteU32(static_cast<uint32_t>(state.size()));
        ar.WriteBytes(state.data(), state.size());
        return;
    }
    m_controlId = ar.ReadI32();
    m_gridRow = ar.ReadI32();
    m_gridColumn = ar.ReadI32();
    CheckRead(m_gridRow >= 0 && m_gridRow < kMaxGridCells && m_gridColumn >= 0 &&
                  m_gridColumn < kMaxGridCells,
              "grid position out of range");
    m_x.type = ar.ReadI32();
    m_x.mode = ar.ReadI32();
    m_x.min = ar.ReadF64();
    m_x.max = ar.ReadF64();
    uint32_t count = ar.ReadCount();
    CheckRead(count <= static_cast<uint32_t>(kMaxAxes), "too many axes");
    // Axes are collected aside and replace the current ones only when all have been read, so an
    // exception among them leaves the old list standing.
    std::list<CPEAxis> axes;
    for (uint32_t i = 0; i < count; ++i) {
        CPEAxis a;
        a.Serialize(ar);
        axes.push_back(a);
    }
    m_axes = std::move(axes);
    m_horzAnnotations.Serialize(ar);
    m_vertAnnotations.Serialize(ar);
    uint32_t size = ar.ReadU32();
    // Both size checks come before the buffer is allocated, and they differ in meaning: a size
    // over the limit is a bad format, one beyond the remaining bytes a cut-off file.
    if (size > WorkspaceLimits::kChartStateBytes)
        throw CArchiveError(CArchiveError::BadFormat, "chart state too large");
    if (size > ar.Remaining())
        throw CArchiveError(CArchiveError::EndOfFile, "chart state beyond the end of the file");
    std::vector<uint8_t> state(size);
    ar.ReadBytes(state.data(), size);
    m_readStateSize = size;
    // The type is not in the archive and is derived from the subsets, which are complete by now.
    for (CPEAxis& a : m_axes) a.m_plotType = PlotTypeOfSubsets(a);
    // The axes just read have no chart yet; attaching the current pointer again reaches them and
    // their subsets.
    AttachChart(m_chart);
    // The state bytes have been taken from the archive by now, so it stands behind this graph
    // whether or not there is a chart to use them.
    if (!m_chart) return;
    // A block of another kind, or a damaged one, leaves the chart as it is.
    m_chart->RestoreState(state.data(), state.size());
    // Applied after the state, because restoring it could otherwise overwrite the annotations in
    // the chart.
    m_horzAnnotations.Apply();
    m_vertAnnotations.Apply();
}
