// Processing of one 2048-sample, 4-beam burst (2 Hz, 10 cells) through the wave library's
// calls, as the driver makes them: set-up, header, samples, preprocessing, processing and
// the result fetches.
#include <benchmark/benchmark.h>

#include "tests/fixtures/wavesynth.h"

namespace {

void BM_ProcessBurst(benchmark::State& state) {
    SynthInstrument inst;
    inst.samples = 2048;
    inst.beams = 4;
    const SynthSea sea = SynthSea::Jonswap(1.5, 9.0, 0.03, 0.49, 1024.0, 1, 200.0);
    const SynthBurst burst = SynthesiseBurst(sea, inst);
    WaveLibResults results;
    for (auto _ : state) {
        FeedBurst(burst, results);
        benchmark::DoNotOptimize(results.par.hm0);
    }
    state.counters["bursts_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ProcessBurst)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
