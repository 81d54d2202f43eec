// The chart window at full-screen size on Qt's offscreen platform: three
// stacked axes of 52,560 points each (a year at 10 minutes), re-initialised
// and rendered whole, and the light refresh that moves the cursor.
//
// Goals: a full render within 100 ms, a cursor refresh within one frame
// (16 ms). With BENCH_CHART_PICTURE=<file.png> the window is saved at the end,
// to look at what was timed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/widgetmain.h"
#include "documents/charts/bench/guibench.h"
#include "platform/chart/chartmodel.h"

using namespace chart;

namespace {

constexpr int kPointCount = 52560;
constexpr int kAxes = 3;
constexpr double kStart = 45000.0;

std::unique_ptr<guibench::CChartWindowBench> g_chart;

// The window with its data, made once.
guibench::CChartWindowBench& Chart() {
    std::unique_ptr<guibench::CChartWindowBench>& chart = g_chart;
    if (chart) return *chart;
    chart = std::make_unique<guibench::CChartWindowBench>(1920, 1080);
    CChartModel& m = chart->Model();
    m.SetText(kMainTitle, "Current and sensor data");
    m.SetText(kXAxisLabel, "Time");
    m.SetInt(kDateTimeMode, 1);
    m.SetInt(kUsingXDataII, 1);
    m.SetInt(kSubsets, kAxes);
    m.SetInt(kPoints, kPointCount);
    m.SetArray(kSubsetsPerAxis, {1, 1, 1});
    m.SetArray(kAxisProportions, {1.0 / 3, 1.0 / 3, 1.0 / 3});
    m.SetArray(kSubsetsInLegend, {0, 1, 2});
    const char* const labels[kAxes] = {"Speed (m/s)", "Pressure (m)", "Temperature (degC)"};
    for (int axis = 0; axis < kAxes; ++axis) {
        m.SetInt(kWorkingAxis, axis);
        m.SetText(kYAxisLabel, labels[axis]);
        m.SetTextElement(kSubsetLabels, axis, labels[axis]);
        m.SetElement(kSubsetColors, axis, axis == 0 ? 0x008000 : axis == 1 ? 0xFF0000 : 0x0000FF);
    }
    m.SetInt(kWorkingAxis, 0);
    std::vector<double> x(kAxes * kPointCount), y(kAxes * kPointCount);
    for (int s = 0; s < kAxes; ++s)
        for (int p = 0; p < kPointCount; ++p) {
            double t = p / 144.0;
            x[s * kPointCount + p] = kStart + t;
            double v = s == 0 ? 1 + 0.6 * std::sin(2 * M_PI * t / 0.5175) + 0.1 * std::sin(p * 0.37)
                       : s == 1
                           ? 20 + 1.5 * std::sin(2 * M_PI * t / 0.5175) + 0.02 * t
                           : 12 + 6 * std::sin(2 * M_PI * t / 365.0) + 0.3 * std::sin(p * 0.11);
            // A day of missing values now and then.
            if ((p / 144) % 50 == 49) v = kMissingValue;
            y[s * kPointCount + p] = v;
        }
    m.SetArray(kXDataII, x.data(), x.size());
    m.SetArray(kYData, y.data(), y.size());
    m.SetInt(kCursorMode, kCursorModeVertLine);
    m.SetInt(kCursorSubset, 0);
    m.SetElement(kVertLineAnnotation, 0, kStart + 100);
    m.SetTextElement(kVertLineAnnotationText, 0, "|b 12:00:00");
    m.Reinitialize();
    chart->Replot();
    return *chart;
}

void BM_FullRender(benchmark::State& state) {
    guibench::CChartWindowBench& chart = Chart();
    for (auto _ : state) {
        chart.Model().Reinitialize();
        chart.Replot();
    }
    state.counters["points"] = kAxes * kPointCount;
}
BENCHMARK(BM_FullRender)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_CursorRefresh(benchmark::State& state) {
    guibench::CChartWindowBench& chart = Chart();
    int point = 0;
    for (auto _ : state) {
        point = (point + 997) % kPointCount;
        chart.Model().SetInt(kCursorPoint, point);
        chart.Model().ReinitializeLight();
        chart.Model().RebuildImage();
        chart.Repaint();
    }
}
BENCHMARK(BM_CursorRefresh)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv, [] {
        if (const char* picture = std::getenv("BENCH_CHART_PICTURE")) Chart().SavePicture(picture);
        g_chart.reset();
    });
}
