// Processing of one 2048-sample, 4-beam burst (2 Hz, 10 cells) through the wave library's
// calls, as the driver makes them: set-up, header, samples, preprocessing, processing and
// the result fetches, the full directional spectrum (200 x 90) included; once for each
// method (MLM-AST, the processing parameters' default, MLM and PUV on the beams, SUV on
// surface tracking and the velocities turned into east and north). A further case times the
// hand-back of a stored burst: the spectrum used, the coefficients and both directional
// spectra. The "year_s" counter is the time of a year of hourly bursts (8,760), in seconds.
//
// With MAREVISK_WAVELIB_BASELINE naming another build of the library (for instance the
// libTessalinax64.so of an earlier commit), every case runs on that build too, as "baseline",
// in the same run beside this build ("current").
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/fixtures/wavesynth.h"

namespace {

constexpr double kBurstsPerYear = 8760.0;

SynthBurst BenchBurst(int32_t method) {
    SynthInstrument inst;
    inst.samples = 2048;
    inst.beams = 4;
    const SynthSea sea = SynthSea::Jonswap(1.5, 9.0, 0.03, 0.49, 1024.0, 1, 200.0).WithSpread(8.0);
    SynthBurst burst = SynthesiseBurst(sea, inst);
    burst.par.method = method;
    return burst;
}

void YearCounter(benchmark::State& state) {
    // The inverse of the rate of iterations / bursts per year: seconds per year.
    state.counters["year_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / kBurstsPerYear,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void ProcessBurst(benchmark::State& state, const WaveLibCalls* lib, int32_t method) {
    const SynthBurst burst = BenchBurst(method);
    WaveLibResults results;
    for (auto _ : state) {
        FeedBurst(burst, results, *lib);
        benchmark::DoNotOptimize(results.par.hm0);
        benchmark::DoNotOptimize(results.direction->values[10][0]);
    }
    YearCounter(state);
}

void HandBackDirectionalSpectra(benchmark::State& state, const WaveLibCalls* lib) {
    const SynthBurst burst = BenchBurst(kWaveMethodMlm);
    WaveLibResults results;
    FeedBurst(burst, results, *lib);
    const std::unique_ptr<SpectraUsed> used = SpectraUsedOf(results.spectrum, results.par.spec);
    auto dir = std::make_unique<FullWaveDirSpectrum>();
    auto energy = std::make_unique<FullDirSpectraWithEnergy>();
    for (auto _ : state) {
        lib->setSpectraUsed(used.get());
        lib->setFourierCoefficientSpectra(&results.spectrum);
        lib->getFullWaveDirSpectrum(dir.get());
        lib->getFullDirSpectraWithEnergy(energy.get());
        benchmark::DoNotOptimize(energy->values[10][0]);
    }
}

// The calls of another build of the library; false when it cannot be loaded.
bool LoadBaseline(const char* path, WaveLibCalls& lib) {
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "baseline library not loaded: %s\n", dlerror());
        return false;
    }
    bool ok = true;
    auto bind = [&](auto& fn, const char* name) {
        void* sym = dlsym(handle, name);
        ok = ok && sym != nullptr;
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(sym);
    };
    bind(lib.setInstrumentConfig, "QV3RTSetInstrumentConfig");
    bind(lib.setProcPar, "QV3RTSetProcPar");
    bind(lib.setWaveHeader, "QV3RTSetWaveHeader");
    bind(lib.setWaveSampleProfile, "QV3RTSetWaveSampleProfile");
    bind(lib.preProcess, "QV3RTPreProcess");
    bind(lib.process, "KVProcess");
    bind(lib.getWavePar, "KVGetWavePar");
    bind(lib.getWaveSpectrum, "KVGetWaveSpectrum");
    bind(lib.getMeanBurstCurrent, "KVGetMeanBurstCurrent");
    bind(lib.getBandEst, "KVGetBandEst");
    bind(lib.getScaledEnergy, "KVGetScaledEnergySpecAllType");
    bind(lib.getFullWaveDirSpectrum, "KVGetFullWaveDirSpectrum");
    bind(lib.getFullDirSpectraWithEnergy, "KVGetFullDirSpectraWithEnergy");
    bind(lib.setFourierCoefficientSpectra, "KVSetFourierCoefficientSpectra");
    bind(lib.setSpectraUsed, "KVSetSpectraUsed");
    if (!ok) std::fprintf(stderr, "baseline library lacks some of the fifteen calls\n");
    return ok;
}

struct Build {
    const char* name;
    const WaveLibCalls* lib;
};

// Each case on every build, one after the other.
void Register(const std::vector<Build>& builds) {
    const struct {
        const char* name;
        int32_t method;
    } methods[] = {{"MLM_AST", kWaveMethodMlmAst},
                   {"MLM", kWaveMethodMlm},
                   {"PUV", kWaveMethodPuv},
                   {"SUV", kWaveMethodSuv}};
    for (const auto& m : methods)
        for (const Build& b : builds) {
            const std::string name = std::string("ProcessBurst/") + m.name + "/" + b.name;
            benchmark::RegisterBenchmark(name.c_str(), ProcessBurst, b.lib, m.method)
                ->Unit(benchmark::kMillisecond);
        }
    for (const Build& b : builds) {
        const std::string name = std::string("HandBackDirectionalSpectra/") + b.name;
        benchmark::RegisterBenchmark(name.c_str(), HandBackDirectionalSpectra, b.lib)
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    static const WaveLibCalls current;
    static WaveLibCalls baseline;
    std::vector<Build> builds;
    const char* path = std::getenv("MAREVISK_WAVELIB_BASELINE");
    if (path && *path && LoadBaseline(path, baseline)) builds.push_back({"baseline", &baseline});
    builds.push_back({"current", &current});
    Register(builds);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
