/*
 * Draws one curve per profile marker, with the values of one quantity on x and the cell distances
 * on y. SetQuantity comes before AddPlot, because AddPlot uses the quantity as the data key of the
 * series it makes. AddPlot stores the marker's bin as the series' cell, and LoadData later uses
 * key and cell to fetch the values from the document. The titles are set by several methods in
 * turn, and the last call wins.
 */
#include "documents/charts/profilegraph.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "documents/charts/plotcatalogue.h"
#include "documents/conttsdoc.h"
#include "documents/graphdata.h"

using namespace chart;

namespace {

// The unit carries its own leading space and brackets, so that QuantityTitle only has to join the
// two texts.
struct SProfileQuantity {
    const char* name;
    const char* unit;
};
// By quantity 0 to 26.
// clang-format off
constexpr SProfileQuantity kQuantities[] = {
    {"Speed", " (m/s)"},
    {"Direction", " (degrees)"},
    {"East velocity", " (m/s)"},
    {"North velocity", " (m/s)"},
    {"Up velocity", " (m/s)"},
    {"X velocity", " (m/s)"},
    {"Y velocity", " (m/s)"},
    {"Z velocity", " (m/s)"},
    {"Velocity along Beam 1", " (m/s)"},
    {"Velocity along Beam 2", " (m/s)"},
    {"Velocity along Beam 3", " (m/s)"},
    {"Velocity along Beam 4", " (m/s)"},
    {"Signal strength Beam 1", " (dB)"},
    {"Signal strength Beam 2", " (dB)"},
    {"Signal strength Beam 3", " (dB)"},
    {"Signal strength Beam 4", " (dB)"},
    {"Average signal strength", " (dB)"},
    {"Signal strength Beam 1", " (counts)"},
    {"Signal strength Beam 2", " (counts)"},
    {"Signal strength Beam 3", " (counts)"},
    {"Signal strength Beam 4", " (counts)"},
    {"Average signal strength", " (counts)"},
    {"Correlation Beam 1", " (%)"},
    {"Correlation Beam 2", " (%)"},
    {"Correlation Beam 3", " (%)"},
    {"Correlation Beam 4", " (%)"},
    {"Average correlation", " (%)"},
};
// Ties the table to the range check in QuantityTitle: a quantity up to kLastCellType has a row.
static_assert(std::size(kQuantities) == CGraphData::kLastCellType + 1);

// clang-format on

constexpr float kMissing = -99999.0f;

}  // namespace

CProfileGraph::CProfileGraph() {
    m_y.min = 0.0;
    m_y.max = 20.0;
}

std::string CProfileGraph::QuantityTitle(int quantity) {
    if (quantity < 0 || quantity > CGraphData::kLastCellType) return std::string(" ") + " ( )";
    const SProfileQuantity& q = kQuantities[quantity];
    return std::string(q.name) + q.unit;
}

// The defaults follow the base set-up so that they override it. They also put back the "no
// profile" and "no data" titles over those of SetQuantity.
void CProfileGraph::SetupChart() {
    CPEGraph::SetupChart();
    ApplyDataGraphDefaults(m_chart, EDataGraph::Profile);
    ClearData();
}

void CProfileGraph::AddDefaultPlots() { AddPlot(kProfilePlot, CAnnotations(), false); }

// An axis that is there already is reused and emptied, since AddAxis would remove a plot that is
// shown. Markers with a plot type other than 51 leave the axis without series.
CPEAxis* CProfileGraph::AddPlot(int plotType, const CAnnotations& markers, bool zeroBasedNumbers) {
    CPEAxis* axis = GetAxis(FindAxisIndex(plotType, -1));
    if (axis) {
        axis->m_subsets.clear();
        // The count of right series belongs to the list just cleared and has to go to zero with
        // it.
        axis->m_rightSubsets = 0;
    } else {
        axis = AddAxis(plotType, -1);
        if (!axis) return nullptr;
    }
    if (markers.GetCount() > 0 && plotType == kProfilePlot) {
        axis->SetLabels(kDepthTitle);
        for (int i = 0; i < markers.GetCount(); ++i) {
            CPESubset* s = axis->AddSubset(m_quantity);
            // A refused series ends the loop, and the remaining markers get no curve.
            if (!s) break;
            const int color = markers.GetColor(i);
            s->SetStyle("Prof", color, color, kPlotLine, 0, 3);
            // The item is the bin that LoadData reads; the offset affects only the number in the
            // name. Item 4 is numbered 4 from zero and 5 otherwise.
            s->SetCell(markers.GetItem(i), zeroBasedNumbers ? 0 : 1);
        }
    } else if (markers.GetCount() == 0) {
        ClearData();
        SetupChart();
    }
    return axis;
}

// The quantity is kept even without a chart, so that a later AddPlot has its key. One outside 0 to
// 26 blanks the titles.
void CProfileGraph::SetQuantity(int quantity) {
    m_quantity = quantity;
    if (!m_chart) return;
    const std::string title = QuantityTitle(quantity);
    m_chart->SetText(kMainTitle, title);
    m_chart->SetText(kXAxisLabel, title);
    m_chart->SetText(kYAxisLabel, quantity >= 0 && quantity <= CGraphData::kLastCellType
                                      ? kDistanceTitle
                                      : " ( )");
}

void CProfileGraph::SetVerticalRange(double min, double max) {
    m_y.min = min;
    m_y.max = max;
}

// The graph has a single plot type, so the series need not be looked at.
int CProfileGraph::PlotTypeOfSubsets(const CPEAxis&) const { return kProfilePlot; }

bool CProfileGraph::LoadData(CContTSDoc& doc) {
    const SSeriesKeys series = CollectSeriesKeys(*this);
    if (series.Count() == 0 || !m_chart) return false;
    CGraphData& data = doc.GetGraphData();
    const int cells = data.GetNumberOfCells();
    m_chart->SetInt(kSetting2636, 1);
    m_chart->SetInt(kSubsets, series.Count());
    m_chart->SetInt(kPoints, cells);
    m_chart->EmptyArray(kXData);
    m_chart->EmptyArray(kYData);
    double time = 0.0;
    bool read = false;
    // The clamp keeps a negative cell count from becoming a huge size.
    std::vector<float> missing(static_cast<size_t>(std::max(cells, 0)), kMissing);
    for (int k = 0; k < series.Count() && cells > 0; ++k) {
        const int key = series.keys[static_cast<size_t>(k)];
        const int bin = series.cells[static_cast<size_t>(k)];
        const float* distances = nullptr;
        const float* values = nullptr;
        // Only the data's bins and per-cell quantities are asked for.
        const bool known =
            key >= 0 && key <= CGraphData::kLastCellType && bin >= 0 && bin < data.GetBinCount();
        double binTime = 0.0;
        // For an unknown key or bin only the distances are used: the curve keeps its place on the
        // y axis, and its values are all kMissing.
        data.GetProfileAt(known ? &binTime : nullptr, &distances, &values, known ? key : 0,
                          known ? bin : -1);
        if (!distances) break;
        // The subtitle takes its time from the last known series, not the first.
        if (known) time = binTime, read = true;
        // The arrays are flat, one block of cells per series: with 20 cells, series 2 starts at
        // element 40.
        m_chart->SetSlice(kXData, k * cells, known ? values : missing.data(),
                          static_cast<size_t>(cells));
        m_chart->SetSlice(kYData, k * cells, distances, static_cast<size_t>(cells));
    }
    // Replaces the distance title of SetQuantity, which does not know the document's axis setting.
    m_chart->SetText(kYAxisLabel, doc.IsDepthAxis() ? kDepthTitle : kDistanceTitle);
    m_chart->SetInt(kSetting3033, doc.IsDownlooking() ? 1 : 0);
    // With no bin read, the time is still its initial 0.0 and the subtitle is left alone.
    if (read) {
        CSystemTime t;
        t.SetFromVariantTimeMs(time);
        SetTimeSubtitle(t);
    }
    Reinitialize();
    return true;
}
