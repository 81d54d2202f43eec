/*
 * Turns rows of constant tables into chart settings and stacked axes, and tells from such an axis
 * which row it came from. FindPlotEntry picks a row and AddCataloguePlot builds its axis, leaving
 * out the series whose condition is not met. MatchCataloguePlot goes the other way: it works out
 * the keys that a row gives under the possible answers and compares them with the axis. Both
 * directions follow the order of the series in the row, so an axis kept from before a row was
 * reordered no longer matches it. The functions hold no state of their own.
 */
#include "documents/charts/plotcatalogue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// The answers to the conditions that a graph may give: newer four-beam,
// newer platform without four beams, and neither.
struct SAnswers {
    bool newerFourBeam;
    bool newerPlatform;
};
// Four beams count only on a newer platform (see InstrumentShows), so the pair true, false cannot
// occur and is left out. MatchCataloguePlot tries just these answers, so a new condition needs its
// combinations here too.
constexpr SAnswers kAnswers[] = {{true, true}, {false, true}, {false, false}};

bool Answer(const SAnswers& a, EPlotCondition c) {
    switch (c) {
        case EPlotCondition::Always:
            return true;
        case EPlotCondition::NewerFourBeam:
            return a.newerFourBeam;
        case EPlotCondition::NotNewerFourBeam:
            return !a.newerFourBeam;
        case EPlotCondition::NewerPlatform:
            return a.newerPlatform;
    }
    // Reached only by a value outside the enumeration; such a series is not shown.
    return false;
}

// The chart defaults: a row per property in the order they are set, a
// column per graph (EDataGraph); NaN or null: not set for that graph.
constexpr double kNo = std::numeric_limits<double>::quiet_NaN();
// Kept as a double like the other numbers of a row: 0xFFC0C0C0 is 4290822336, above the largest
// signed 32-bit integer, and a double holds it exactly.
constexpr double kGray = 0xFFC0C0C0;
// ApplyDataGraphDefaults uses the EDataGraph value as a column index without a check, so a new
// graph needs a new column. A number left out of a row becomes 0, which is set like any other
// value; kNo has to be written out.
constexpr size_t kGraphs = 6;
struct SDefaultRow {
    int id;
    std::array<double, kGraphs> numbers;
    std::array<const char*, kGraphs> texts = {};
};
using namespace chart;
// clang-format off
//                                     ContTS  Profile BurstTS Params  Burst   Spectrum
const SDefaultRow kDefaults[] = {
    {kMainTitle,               {kNo,   kNo,    kNo,    kNo,    kNo,    kNo},
        {"Current and sensor data", "** No profile **", "Wave header data", "Wave parameters",
         "Wave burst data", "Wave spectrum"}},
    {kSetting3149,             {0,     0,      0,      0,      0,      0}},
    {kSetting3111,             {1,     1,      1,      1,      1,      1}},
    {kGridLines,               {3,     3,      3,      3,      3,      3}},
    {kSetting3652,             {1,     1,      1,      1,      1,      1}},
    {kMouseCursorControl,      {1,     1,      1,      1,      1,      1}},
    {kCursorMode,              {1,     0,      1,      1,      1,      1}},
    {kCursorSubset,            {0,     kNo,    kNo,    kNo,    0,      kNo}},
    {kCursorPoint,             {0,     kNo,    0,      0,      0,      0}},
    {kAllowDataHotSpots,       {1,     1,      1,      1,      1,      1}},
    {kSetting2620,             {3,     3,      3,      3,      3,      3}},
    {kSetting3152,             {1,     1,      1,      1,      1,      1}},
    {kAllowAnnotationHotSpots, {1,     1,      1,      1,      1,      1}},
    {kUsingXDataII,            {1,     kNo,    1,      1,      1,      kNo}},
    {kSetting2943,             {1,     1,      1,      1,      1,      1}},
    {kGraphGradientStyle,      {1,     1,      1,      1,      1,      1}},
    {kGraphBackColor,          {1,     1,      1,      1,      1,      1}},
    {kGraphGradientStart,      {-1,    -1,     -1,     -1,     -1,     -1}},
    {kGraphGradientEnd,        {kGray, kGray,  kGray,  kGray,  kGray,  kGray}},
    {kGraphGradientDirection,  {1,     1,      1,      1,      1,      1}},
    {kSetting2435,             {2,     2,      2,      2,      2,      2}},
    {kShowAnnotationText,      {kNo,   kNo,    1,      kNo,    1,      kNo}},
    {kSetting2983,             {kNo,   kNo,    kNo,    200,    kNo,    kNo}},
    {kXAxisLabel,              {kNo,   kNo,    kNo,    kNo,    kNo,    kNo},
        {nullptr, "** No data **", nullptr, nullptr, nullptr, "Frequency (Hz)"}},
    {kYAxisLabel,              {kNo,   kNo,    kNo,    kNo,    kNo,    kNo},
        {nullptr, "Distance (m)", nullptr, nullptr, nullptr, nullptr}},
    {kRightYAxisLabel,         {kNo,   kNo,    kNo,    kNo,    kNo,    kNo},
        {nullptr, "** No data **", nullptr, nullptr, nullptr, nullptr}},
};
// clang-format on

}  // namespace

// Properties are set in table order, and a cell with neither text nor number leaves the property
// as the base set-up made it. For the Profile column, kMainTitle becomes "** No profile **" while
// kCursorSubset, which is NaN there, is not touched.
void ApplyDataGraphDefaults(CChartModel* chart, EDataGraph graph) {
    if (!chart) return;
    const auto column = static_cast<size_t>(graph);
    for (const SDefaultRow& row : kDefaults) {
        if (const char* text = row.texts[column])
            chart->SetText(row.id, text);
        else if (!std::isnan(row.numbers[column]))
            chart->SetDouble(row.id, row.numbers[column]);
    }
}

// A newer platform with 3 beams gives fourBeam false: NewerFourBeam is refused, NotNewerFourBeam
// and NewerPlatform are met. This is the second row of kAnswers.
bool InstrumentShows(EPlotCondition condition, bool newerPlatform, int beams) {
    const bool fourBeam = newerPlatform && beams >= 4;
    return Answer({fourBeam, newerPlatform}, condition);
}

// The first row with the type wins. The pointer refers into the caller's table and is good only as
// long as that table lives.
const SPlotEntry* FindPlotEntry(std::span<const SPlotEntry> catalogue, int plotType) {
    for (const SPlotEntry& e : catalogue)
        if (e.plotType == plotType) return &e;
    return nullptr;
}

CPEAxis* AddCataloguePlot(CPEGraph& graph, int plotType, const SPlotEntry* entry,
                          const std::function<bool(EPlotCondition)>& shows, int cell, int offset) {
    CPEAxis* axis = graph.AddAxis(plotType, -1);
    if (!axis || !entry) return axis;
    // Always is settled here without asking, so shows may be an empty function when no condition
    // of the row is anything else.
    auto shown = [&](EPlotCondition c) { return c == EPlotCondition::Always || shows(c); };
    // The left title decides for the whole block: a row without one sets neither titles nor
    // scales, on either side.
    if (entry->leftTitle) {
        // One condition governs the right title and the right scale, so an instrument that fails
        // it gets neither.
        const bool right = entry->rightTitle && shown(entry->rightCondition);
        axis->SetLabels(entry->leftTitle, right ? entry->rightTitle : nullptr);
        axis->SetLeftRange(entry->left.type, entry->left.mode, entry->left.min, entry->left.max);
        if (entry->right && shown(entry->rightCondition))
            axis->SetRightRange(entry->right->type, entry->right->mode, entry->right->min,
                                entry->right->max);
    }
    if (entry->flagLegends) axis->SetFlagLegends(true);
    for (const SPlotSeries& s : entry->series) {
        if (!shown(s.condition)) continue;
        CPESubset* subset = axis->AddSubset(s.key, s.right);
        // A refused series is passed over and the rest of the row is still added.
        if (!subset) continue;
        subset->SetStyle(s.name, s.color, s.color, s.method, 0, 3);
        subset->SetListFlags(s.firstList, s.secondList);
        if (s.cell == EPlotCell::Numbered)
            subset->SetCell(cell, offset);
        else if (s.cell == EPlotCell::Plain)
            subset->SetCell(cell, -1);
    }
    return axis;
}

// The same answer holds for a whole row. A row with key 1 always, 2 for NewerFourBeam and 3 for
// NotNewerFourBeam gives the lists 1, 2 and 1, 3; an axis with 1, 2, 3 does not match it. When two
// rows give the same list, the earlier one is returned.
int MatchCataloguePlot(std::span<const SPlotEntry> catalogue, const CPEAxis& axis) {
    std::vector<int> keys;
    for (const CPESubset& s : axis.m_subsets) keys.push_back(s.m_key);
    for (const SPlotEntry& e : catalogue) {
        for (const SAnswers& a : kAnswers) {
            std::vector<int> expected;
            for (const SPlotSeries& s : e.series)
                if (Answer(a, s.condition)) expected.push_back(s.key);
            if (expected == keys) return e.plotType;
        }
    }
    return -1;
}

// Conditions are ignored: a key is known even if the present instrument would not show its series.
bool IsCatalogueKey(std::span<const SPlotEntry> catalogue, int key) {
    for (const SPlotEntry& e : catalogue)
        for (const SPlotSeries& s : e.series)
            if (s.key == key) return true;
    return false;
}

int DropUnknownSeries(CPEGraph& graph, const std::function<bool(int key)>& known) {
    int dropped = 0;
    for (CPEAxis& a : graph.m_axes) {
        // The iterator moves on only past a series that is kept; erase already returns the one
        // after a removed series, and a further step would skip it.
        for (auto it = a.m_subsets.begin(); it != a.m_subsets.end();) {
            if (known(it->m_key)) {
                ++it;
                continue;
            }
            // Read before the erase, which destroys the series.
            if (it->m_right) --a.m_rightSubsets;
            it = a.m_subsets.erase(it);
            ++dropped;
        }
        // The count may be lower than the number of right series removed: a count of 1 with two of
        // them dropped gives -1, which becomes 0.
        a.m_rightSubsets = std::max(a.m_rightSubsets, 0);
    }
    return dropped;
}

SSeriesKeys CollectSeriesKeys(const CPEGraph& graph) {
    SSeriesKeys k;
    graph.GetSubsetKeys(k.keys, k.cells);
    return k;
}
