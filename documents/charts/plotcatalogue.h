// The plot catalogues of the data graphs, and the one rule that turns a
// catalogue row into a stacked axis with its series.
//
// A plot is one stacked axis of a graph, named by its plot type: its left
// and right titles and scales, then its series (data key, name, colour,
// side, plotting method, list flags), the left ones before the right ones.
// Each graph keeps its catalogue as a table of such rows next to its code;
// a change of a plot is a change of its row.
//
// Adding a plot (AddCataloguePlot): CPEGraph::AddAxis with the plot type
// and key -1, which removes a plot that is shown already (every plot
// command toggles) and refuses a seventeenth axis; then the titles, the
// scales, and the series, each styled with its colour as both colours, its
// method and the attributes 0 and 3. Series that show only on some
// instruments carry a condition, which the graph answers.
//
// A graph read back from a workspace file keeps its axes but not their plot
// types; MatchCataloguePlot tells the type again from the axis's series.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "documents/charts/pegraph.h"
#include "platform/chart/chartmodel.h"

// Windows colour values (0x00BBGGRR) of the catalogues.
namespace plotcolor {
inline constexpr int32_t kGreen = 0x00FF00;
inline constexpr int32_t kBlue = 0xFF0000;
inline constexpr int32_t kRed = 0x0000FF;
inline constexpr int32_t kMagenta = 0xFF00FF;
inline constexpr int32_t kCyan = 0xFFFF00;
inline constexpr int32_t kYellow = 0x00FFFF;
inline constexpr int32_t kOlive = 0x008080;
inline constexpr int32_t kDarkGreen = 0x008000;
inline constexpr int32_t kNavy = 0x800000;
inline constexpr int32_t kPurple = 0x800080;
inline constexpr int32_t kTeal = 0x808000;
inline constexpr int32_t kMaroon = 0x000080;
}  // namespace plotcolor

// When a series (or a right axis) of a row is shown; the graph answers.
enum class EPlotCondition : uint8_t {
    Always,
    NewerFourBeam,     // a newer-platform instrument with four beams or more
    NotNewerFourBeam,  // any other
    NewerPlatform,
};

// How a series takes the cell of a per-cell plot.
enum class EPlotCell : uint8_t {
    None,      // not at all (the cell stays 0)
    Numbered,  // the cell, and its number appended to the name
    Plain,     // the cell, without a number
};

// The answer of an instrument: newer platform or not, and its beams.
bool InstrumentShows(EPlotCondition condition, bool newerPlatform, int beams);

struct SPlotScale {
    int32_t type = 1;  // linear
    int32_t mode = 0;  // automatic (the ends are where the scaling dialog starts)
    double min = 0.0;
    double max = 100.0;
};

struct SPlotSeries {
    int32_t key;
    const char* name;
    int32_t color;
    bool right = false;
    int32_t method = 0;
    bool firstList = true;   // listed in the legend
    bool secondList = true;  // written by the data as text
    EPlotCondition condition = EPlotCondition::Always;
    EPlotCell cell = EPlotCell::None;
};

struct SPlotEntry {
    int32_t plotType;
    const char* leftTitle;  // null: the axis keeps its default titles
    SPlotScale left;
    const char* rightTitle;  // null: the empty text
    std::optional<SPlotScale> right;
    EPlotCondition rightCondition = EPlotCondition::Always;
    bool flagLegends = false;
    std::vector<SPlotSeries> series;
};

// The row of a plot type, or null.
const SPlotEntry* FindPlotEntry(std::span<const SPlotEntry> catalogue, int plotType);

// Adds the plot of a row by the rule above. shows answers the conditions;
// cell and offset go to the series that take the cell (CPESubset::SetCell).
// The new axis, or null when a shown plot was removed or the axis refused.
CPEAxis* AddCataloguePlot(CPEGraph& graph, int plotType, const SPlotEntry* entry,
                          const std::function<bool(EPlotCondition)>& shows, int cell = -1,
                          int offset = -1);

// The plot type of the row whose series, under some answer to the
// conditions, have exactly the axis's data keys in order; -1 when none has.
int MatchCataloguePlot(std::span<const SPlotEntry> catalogue, const CPEAxis& axis);

// Whether a data key is one of the catalogue's series.
bool IsCatalogueKey(std::span<const SPlotEntry> catalogue, int key);

// Removes every series whose data key the graph does not know (a damaged or
// foreign workspace record), keeping its axes and the other series; the
// chart indices follow at the next CPEGraph::ApplyAxes. The number removed.
int DropUnknownSeries(CPEGraph& graph, const std::function<bool(int key)>& known);

// The graph's series keys and cells in chart order (CPEGraph::GetSubsetKeys
// into fresh arrays).
struct SSeriesKeys {
    std::vector<int> keys;
    std::vector<int> cells;
    int Count() const { return static_cast<int>(keys.size()); }
};
SSeriesKeys CollectSeriesKeys(const CPEGraph& graph);

// The chart defaults that the data graphs set after the base set-up, one
// column of the table in plotcatalogue.cpp for each graph.
enum class EDataGraph : uint8_t { ContTS, Profile, BurstTS, BurstTSProc, Burst, BurstProc };
void ApplyDataGraphDefaults(CChartModel* chart, EDataGraph graph);
