// Binning a year of ensembles into graph data: 52,560 ensembles ten minutes
// apart, 4 beams x 128 cells, one bin per ensemble, as a document's load of
// a year-long plan file bins them (the file walk and the record decoding are
// not part of this measurement).
//
// Reported beside the time: the bytes of the arrays, and the growth of the
// process's peak resident memory over the run, which should be the arrays
// and little more. Beside it, a plain pass that adds to every float of a
// fresh zeroed block of the same size in order: the cost of touching that
// much new memory at all, the floor of any binning into these arrays.
#include "documents/graphdata.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bench/yearofensembles.h"

namespace {

using namespace yearbench;

int64_t PeakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return int64_t{usage.ru_maxrss} * 1024;  // Linux reports kB
}

void Fill(CProfileData& p, CSensorData& s) {
    for (int c = 0; c < kCells; ++c) {
        ProfileCellOutput& o = p.m_outputs[c];
        o.speed = 0.25 + 0.001 * c;
        o.direction = 180.0;
        for (int k = 0; k < 4; ++k) {
            o.enu[k] = 0.1 * k;
            o.xyz[k] = 0.2 * k;
            o.beam[k] = 0.3 * k;
            p.m_cells[c].snr[k] = 20.0 - 0.1 * c;
            p.m_cells[c].amplitude[k] = static_cast<uint16_t>(150 - c / 2);
            p.m_cells[c].correlation[k] = 90;
        }
        p.m_cells[c].meanSnr = 20.0 - 0.1 * c;
        p.m_cells[c].meanAmplitude = static_cast<uint16_t>(150 - c / 2);
        p.m_cells[c].meanCorrelation = 90;
        p.m_qualityCodes[c] = c % 17 == 16 ? 1 : 3;  // a few flagged cells
    }
    p.m_pressure = 20.0;
    s.m_temperature = 8.5;
    s.m_soundSpeed = 1480.0;
    s.m_heading = 123.0;
    s.m_battery = 13.2;
    s.m_statusWord = 0x10;
}

void BM_BinYearIntoGraphData(benchmark::State& state) {
    CProfileData profile;
    CSensorData sensor;
    Fill(profile, sensor);
    std::vector<CSystemTime> times(kEnsembles);
    SYSTEMTIME start;
    start.wYear = 2023;
    start.wMonth = 1;
    start.wDay = 1;
    times[0] = CSystemTime(start);
    for (int i = 1; i < kEnsembles; ++i) {
        times[i] = times[i - 1];
        times[i].AddSeconds(kInterval);
    }

    const int64_t peakBefore = PeakResidentBytes();
    CGraphData graph;
    int bins = 0;
    for (auto _ : state) {
        if (!graph.Allocate(kBeams, kCells, kEnsembles, kInterval)) {
            state.SkipWithError("the arrays could not be allocated");
            return;
        }
        graph.SetGeometry(0.5, 1.0, 20.0, false, false, false);
        for (int i = 0; i < kEnsembles; ++i) {
            profile.m_outputs[i % kCells].speed += 0.0001;
            profile.m_recordCounter = i;
            graph.AddRecord(times[i], profile, sensor, CGraphData::kAddEnsemble);
        }
        bins = graph.FinishAll();
        benchmark::DoNotOptimize(bins);
    }
    if (bins != kEnsembles) state.SkipWithError("ensembles were not binned one per bin");

    const double peakGrowth = static_cast<double>(PeakResidentBytes() - peakBefore);
    state.counters["ensembles/s"] = benchmark::Counter(
        static_cast<double>(kEnsembles) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
    state.counters["array_MB"] = kArrayBytes / 1e6;
    state.counters["peak_growth_MB"] = peakGrowth / 1e6;
    state.counters["peak_over_arrays"] = peakGrowth / kArrayBytes;
}
BENCHMARK(BM_BinYearIntoGraphData)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainFillOfTheSameBytes(benchmark::State& state) {
    const size_t floats = static_cast<size_t>(kArrayBytes / sizeof(float));
    for (auto _ : state) {
        float* block = static_cast<float*>(std::calloc(floats, sizeof(float)));
        if (!block) {
            state.SkipWithError("the block could not be allocated");
            return;
        }
        for (size_t i = 0; i < floats; ++i) block[i] += 1.0f;
        benchmark::DoNotOptimize(block[floats / 2]);
        std::free(block);
    }
    state.SetBytesProcessed(static_cast<int64_t>(kArrayBytes) * state.iterations());
}
BENCHMARK(BM_PlainFillOfTheSameBytes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
