// KVCurrentQuality on a four-beam, 128-cell ensemble with every test on
// (surface, SNR, spike, outlier, correlation), in ENU and in instrument
// coordinates, and with bin mapping and the declination correction on as
// well. A year of 10-minute ensembles is 52,560 calls: the "year_s" counter
// gives its time in seconds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "currentqc/Quorvel.h"
#include "tests/fixtures/currentqcrecords.h"

static void BM_CurrentQuality4Beams128Cells(benchmark::State& state) {
    const int32_t coordinateSystem = static_cast<int32_t>(state.range(0));
    const bool corrections = state.range(1) != 0;
    const int cells = 128;
    CQcInfoDesc info;
    info.cells = cells;
    info.beams = 4;
    info.frequency = 1000000.0f;
    info.amplitudeFormat = 16;
    info.coordinateSystem = coordinateSystem;
    // Four beams at 25 degrees, azimuths 0, 90, 180 and 270.
    const int16_t m4[16] = {4846, 0, -4846, 0, 0, 4846, 0, -4846,
                            2260, 0, 2260,  0, 0, 2260, 0, 2260};
    for (int i = 0; i < 16; ++i) info.beamMatrixQ12[i] = m4[i];
    info.blanking = 0.5f;
    info.cellSize = 0.5f;

    CQcSettingsDesc s;
    s.snrThreshold = 3.0f;
    s.surfaceMethod = 0;
    s.depthFactor = 0.9f;
    s.spikeThreshold = 10.0f;
    s.outlierFactor = 3.0f;
    s.corrThreshold = 50;
    s.declination = 4.5f;
    s.binMapping = corrections ? 1 : 0;
    s.beamSelection = 1;
    s.beamMask = 0xF;
    s.declinationOn = corrections ? 1 : 0;
    s.surfaceTestOn = 1;
    s.snrTestOn = 1;
    s.spikeTestOn = 1;
    s.outlierTestOn = 1;
    s.corrTestOn = 1;

    auto e = std::make_unique<CQcEnsembleDesc>();
    e->heading = 123.4f;
    e->pitch = 3.2f;
    e->roll = -2.1f;
    e->depth = 60.0f;
    for (int b = 0; b < 4; ++b) {
        for (int c = 0; c < cells; ++c) {
            e->vel[b][c] =
                static_cast<int16_t>(200.0 * std::sin(0.1 * c + b) + 30 * ((c * 7 + b) % 5));
            e->amp[b][c] = static_cast<uint8_t>(160 - c + (c * 13 + b) % 9);
            e->corr[b][c] = static_cast<uint8_t>(95 - (c * 3 + b) % 50);
        }
    }

    auto rec = std::make_unique<CQcRecords>();
    rec->Write(info);
    rec->Write(s);
    rec->Write(*e);
    KVSetCurrentDataInfo(rec->Info());
    // Bin mapping rewrites the amplitudes: every call starts from the same ensemble.
    auto pristine = std::make_unique<CurrentQcEnsemble>();
    std::memcpy(pristine.get(), rec->Ensemble(), sizeof(CurrentQcEnsemble));
    for (auto _ : state) {
        std::memcpy(rec->Ensemble(), pristine.get(), sizeof(CurrentQcEnsemble));
        KVCurrentQuality(rec->Settings(), rec->Ensemble(), rec->Flags(), rec->Result());
        benchmark::DoNotOptimize(rec->Result());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    // Seconds per call (kInvert of a rate of 1 per call) times the calls of a year.
    state.counters["year_s"] = benchmark::Counter(
        state.iterations() / 52560.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Arguments: coordinate system (0 ENU, 1 XYZ), bin mapping and declination on.
BENCHMARK(BM_CurrentQuality4Beams128Cells)
    ->ArgNames({"coord", "corrections"})
    ->ArgsProduct({{0, 1}, {0, 1}});

BENCHMARK_MAIN();
