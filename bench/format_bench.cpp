#include "platform/base/format.h"

#include <benchmark/benchmark.h>

#include <cstdio>

static void BM_StrFormatFloat(benchmark::State& state) {
    double v = 1.234567;
    for (auto _ : state) {
        std::string s = StrFormat("%8.3f %6d", v, 1234);
        benchmark::DoNotOptimize(s);
        v += 0.001;
    }
}
BENCHMARK(BM_StrFormatFloat);

static void BM_SnprintfFloat(benchmark::State& state) {
    double v = 1.234567;
    char buf[64];
    for (auto _ : state) {
        int n = std::snprintf(buf, sizeof buf, "%8.3f %6d", v, 1234);
        benchmark::DoNotOptimize(n);
        v += 0.001;
    }
}
BENCHMARK(BM_SnprintfFloat);

BENCHMARK_MAIN();
