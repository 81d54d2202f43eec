// One full profile (4 beams x 128 cells) through the converter's text
// builders: the ".dat" block, the ".csv" line and the NMEA sentences.
// Items are the text lines produced, bytes the text written.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "conversion/kvfile.h"
#include "tests/conversion/kvfiletestaccess.h"
#include "tests/fixtures/profilerecords.h"

namespace {

constexpr int kBeams = 4;
constexpr int kCells = 128;

struct ProfileBench {
    ProfileBench() : file(std::make_unique<CKvFile>()) {
        // The fixture is prepared in full here, outside the timed loop, so the loops below measure
        // the text builders alone.
        CKvFileTestAccess::SetWorking(*file, kBeams, kCells, 0.001);
        file->GetConfig().blankingCm = 50.0;
        file->GetConfig().cellSize = 1.0;
        FixtureProfile p(kBeams, kCells);
        for (int b = 0; b < kBeams; ++b)
            for (int c = 0; c < kCells; ++c) {
                // The largest magnitude is 4 x 37 x 64 = 9472, at the last beam's first cell, so
                // every product fits the 16-bit velocity.
                p.Vel(b, c) = static_cast<int16_t>((b + 1) * 37 * (c - 64));
                // Runs from 40 to 167 over the 128 cells and so stays within a byte.
                p.Amp(b, c) = static_cast<uint8_t>(40 + c);
            }
        p.pressure = 123456;
        record = FixtureProfileRecord(0x21, p).U16(14, 121).U16(16, 15012).Finish();
        time.wYear = 2009;
        time.wMonth = 6;
        time.wDay = 1;
        time.wHour = 12;
    }
    std::unique_ptr<CKvFile> file;
    FixtureBytes record;
    SYSTEMTIME time{};
};

template <class F>
void Run(benchmark::State& state, F build) {
    // Built once per run: every iteration formats the same record with the same converter object.
    ProfileBench b;
    size_t bytes = 0, lines = 0;
    for (auto _ : state) {
        const std::string text = build(b);
        // Keeps the compiler from dropping a text that nothing else would read.
        benchmark::DoNotOptimize(text.data());
        bytes += text.size();
        // Counts line ends, so a last line without a newline is not counted.
        lines += static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    }
    // Both totals cover all iterations; the library divides them by the measured time to give
    // rates.
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.SetItemsProcessed(static_cast<int64_t>(lines));
}

void BM_ProfileDatLines(benchmark::State& state) {
    Run(state, [](ProfileBench& b) {
        return b.file->FormatProfileDatLines(b.time, b.record.data(), b.record.size(), 0, 0);
    });
}
BENCHMARK(BM_ProfileDatLines);

void BM_ProfileCsvLine(benchmark::State& state) {
    Run(state, [](ProfileBench& b) {
        // Set again before each call, so every iteration starts from the same flag whatever the
        // call does to it.
        b.file->SetCsvWritten(true);
        return b.file->FormatProfileCsvLine(b.time, b.record.data(), b.record.size());
    });
}
BENCHMARK(BM_ProfileCsvLine);

void BM_ProfileNmeaSentences(benchmark::State& state) {
    Run(state, [](ProfileBench& b) {
        return b.file->FormatProfileNmeaSentences(b.record.data(), b.record.size());
    });
}
BENCHMARK(BM_ProfileNmeaSentences);

}  // namespace

BENCHMARK_MAIN();
