// The main of a benchmark program that times widgets: the benchmarks run
// inside Qt's application on the offscreen platform, and atEnd (which saves
// the picture asked for and lets the widgets go) runs after them, while the
// application still exists.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>

#include "documents/charts/bench/guibench.h"

inline int RunWidgetBenchmarks(int argc, char** argv, const std::function<void()>& atEnd) {
    guibench::COffscreenApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    atEnd();
    return 0;
}
