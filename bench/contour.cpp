// The contour view's cell layer on Qt's offscreen platform: a year of
// 10-minute profiles of 128 cells (52,560 x 128 values) in a cell window of
// 1920 x 1080 pixels. Each paint timed builds the grid from the document's
// graph data at the window's resolution and paints it into the layer's
// image: after a change of the window's size, and after a zoom (a month,
// then another, so that each paint reads anew).
//
// Goal: at most 30 ms a paint. With BENCH_CONTOUR_PICTURE=<file.png> the
// view is saved at the end, to look at what was timed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "bench/widgetmain.h"
#include "bench/yearofensembles.h"
#include "documents/charts/bench/guibench.h"
#include "documents/charts/pecontourgraph.h"
#include "documents/conttsdoc.h"
#include "platform/base/userprompt.h"
#include "tests/documents/recordingapp.h"

using namespace chart;
using namespace yearbench;

namespace {

constexpr int kCellWidth = 1920, kCellHeight = 1080;

// The document of the year and its contour view, made once.
struct Contour {
    CRecordingApp app;
    CScriptedPrompt prompt;
    CContTSDoc doc;
    std::unique_ptr<guibench::CContourViewBench> view;
    bool ok = false;

    Contour() {
        app.NewWorkspace();
        CSystemTime from, to;
        if (Plan().bytes == 0 ||
            !doc.OpenDataFile(Plan().path, CSystemTime(), CSystemTime(), from, to, nullptr))
            return;
        view = std::make_unique<guibench::CContourViewBench>(doc, kCellWidth, kCellHeight);
        ok = view->Ready() && doc.GetBinCount() == kEnsembles;
    }
};

std::unique_ptr<Contour> g_contour;

Contour* Get(benchmark::State& state) {
    if (!g_contour) g_contour = std::make_unique<Contour>();
    if (!g_contour->ok) {
        state.SkipWithError("the year's contour could not be set up");
        return nullptr;
    }
    return g_contour.get();
}

void Report(benchmark::State& state, const Contour& c) {
    const CContourData& d = c.view->Data();
    state.counters["grid_columns"] = d.GetGridColumns();
    state.counters["grid_rows"] = d.GetGridRows();
    state.counters["visible_columns"] = d.GetVisibleColumns();
}

// The whole year; the window one pixel narrower at every other paint.
void BM_GridAndCellsOfTheYear(benchmark::State& state) {
    Contour* c = Get(state);
    if (!c) return;
    c->view->Graph()->UndoZoom();
    int k = 0;
    for (auto _ : state) {
        c->view->ResizeCells(kCellWidth - (k++ & 1), kCellHeight);
        const void* bits = c->view->PaintCells();
        if (!bits) state.SkipWithError("nothing was painted");
        benchmark::DoNotOptimize(bits);
    }
    c->view->ResizeCells(kCellWidth, kCellHeight);
    Report(state, *c);
}
BENCHMARK(BM_GridAndCellsOfTheYear)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A month of the year shown, then another: each paint after a zoom.
void BM_RepaintAfterZoom(benchmark::State& state) {
    Contour* c = Get(state);
    if (!c) return;
    CPEContourGraph* graph = c->view->Graph();
    const CContourData& d = c->view->Data();
    const double month = 30.0, x0 = d.GetX0();
    int k = 0;
    for (auto _ : state) {
        const double from = x0 + month * (1 + (k++ & 1));
        const double box[4] = {from, from + month, d.GetY0(), d.GetY1()};
        graph->SetZoom(kZoomBoth, box);
        const void* bits = c->view->PaintCells();
        if (!bits) state.SkipWithError("nothing was painted");
        benchmark::DoNotOptimize(bits);
    }
    Report(state, *c);
    graph->UndoZoom();
}
BENCHMARK(BM_RepaintAfterZoom)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv, [] {
        const char* picture = std::getenv("BENCH_CONTOUR_PICTURE");
        if (picture && g_contour && g_contour->view) g_contour->view->SavePicture(picture);
        g_contour.reset();
    });
}
