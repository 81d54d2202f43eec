// Writes the starting corpus of chartrecord_fuzz: graph records as the
// graphs themselves store them (stacked axes with left and right subsets,
// flag legends, annotations and the chart state block), an empty one, and
// the data views' records: a list of two graphs, and a graph followed by a
// spectrum type.
#include <cstdio>
#include <string>
#include <vector>

#include "documents/charts/pegraph.h"
#include "fuzz/seedsupport.h"
#include "tests/fixtures/recordwriter.h"

namespace {

std::vector<uint8_t> Record(int axes, int annotations) {
    CPEGraph g;
    g.CreateChart(chart::kObjectGraph, nullptr, 3000);
    g.SetupChart();
    g.SetXRange(1, 3, 45000.0, 45001.0);
    for (int a = 0; a < axes; ++a) {
        CPEAxis* axis = g.AddAxis(a == 1 ? 11 : a, -1);
        axis->SetLabels("Left", a == 0 ? "Right" : nullptr);
        axis->SetLeftRange(1, a % 4, 0, 10);
        axis->AddSubset(10 * a)->SetStyle("Series", 0x008000, 0x008000, a == 1 ? 2 : 0, 0, 3);
        if (a == 0) axis->AddSubset(1, true)->SetCell(3, 1);
        axis->SetFlagLegends(a == 1);
    }
    g.ApplyAxes();
    for (int i = 0; i < annotations; ++i) {
        g.m_horzAnnotations.Add("Cell", i + 0.5, i, 0, CAnnotations::kLeastUsedColor);
        g.m_vertAnnotations.Add("|bMark", 45000.0 + i / 24.0, i, 0, 0x0000FF);
    }
    CArchive ar;
    g.Serialize(ar);
    g.DestroyChart();
    return ar.Bytes();
}

// A data view's list of graphs.
std::vector<uint8_t> GraphList() {
    CArchive ar;
    ar.WriteI32(2);
    for (int axes : {1, 2}) {
        const std::vector<uint8_t> g = Record(axes, 1);
        ar.WriteBytes(g.data(), g.size());
    }
    return ar.Bytes();
}

// A direction-spectrum view's graph and its spectrum type.
std::vector<uint8_t> SpectrumRecord() {
    CArchive ar;
    const std::vector<uint8_t> g = Record(0, 0);
    ar.WriteBytes(g.data(), g.size());
    ar.WriteI32(233);
    return ar.Bytes();
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    if (!seedsupport::CorpusFolder(argc, argv, dir)) return 2;
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds = {
        {"empty", Record(0, 0)},
        {"one_axis", Record(1, 1)},
        {"three_axes", Record(3, 4)},
        {"sixteen_annotations", Record(2, 16)},
        {"graph_list", GraphList()},
        {"spectrum_view", SpectrumRecord()},
    };
    for (const auto& [name, bytes] : seeds)
        if (!seedsupport::WriteSeed(dir, name, bytes)) return 1;
    return 0;
}
