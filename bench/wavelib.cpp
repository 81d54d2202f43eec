// Processing of one 2048-sample, 4-beam burst (2 Hz, 10 cells) through the wave library's
// calls, as the driver makes them: set-up, header, samples, preprocessing, processing and
// the result fetches, the full directional spectrum (200 x 90) included; once with the
// processing parameters' default method (MLM-AST) and once with MLM on the beams alone.
// A third case times the hand-back of a stored burst: the spectrum used, the coefficients
// and both directional spectra.
#include <benchmark/benchmark.h>

#include <memory>

#include "tests/fixtures/wavesynth.h"

namespace {

SynthBurst BenchBurst(int32_t method) {
    SynthInstrument inst;
    inst.samples = 2048;
    inst.beams = 4;
    const SynthSea sea = SynthSea::Jonswap(1.5, 9.0, 0.03, 0.49, 1024.0, 1, 200.0).WithSpread(8.0);
    SynthBurst burst = SynthesiseBurst(sea, inst);
    burst.par.method = method;
    return burst;
}

void BM_ProcessBurst(benchmark::State& state) {
    const SynthBurst burst = BenchBurst(static_cast<int32_t>(state.range(0)));
    WaveLibResults results;
    for (auto _ : state) {
        FeedBurst(burst, results);
        benchmark::DoNotOptimize(results.par.hm0);
        benchmark::DoNotOptimize(results.direction->values[10][0]);
    }
    state.counters["bursts_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ProcessBurst)
    ->ArgName("method")
    ->Arg(kWaveMethodMlmAst)
    ->Arg(kWaveMethodMlm)
    ->Arg(kWaveMethodPuv)
    ->Unit(benchmark::kMillisecond);

void BM_HandBackDirectionalSpectra(benchmark::State& state) {
    const SynthBurst burst = BenchBurst(kWaveMethodMlm);
    WaveLibResults results;
    FeedBurst(burst, results);
    auto used = std::make_unique<SpectraUsed>();
    used->type = results.par.spec;
    used->frequencies = results.spectrum.frequencies;
    used->astFrequencies = results.spectrum.astFrequencies;
    const int array = used->type == 0 ? 0 : used->type == 1 ? 5 : 6;
    for (int i = 0; i < kWaveLibSpectrumValues; ++i)
        used->values[i] = results.spectrum.values[array][i];
    auto dir = std::make_unique<FullWaveDirSpectrum>();
    auto energy = std::make_unique<FullDirSpectraWithEnergy>();
    for (auto _ : state) {
        KVSetSpectraUsed(used.get());
        KVSetFourierCoefficientSpectra(&results.spectrum);
        KVGetFullWaveDirSpectrum(dir.get());
        KVGetFullDirSpectraWithEnergy(energy.get());
        benchmark::DoNotOptimize(energy->values[10][0]);
    }
}
BENCHMARK(BM_HandBackDirectionalSpectra)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
