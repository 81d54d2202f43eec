/*
 * Times three small steps of reading records, each on input prepared before its loop: the frame
 * check, the decoding of a record's clock and the difference of two times.
 */
#include <benchmark/benchmark.h>

#include "core/recordframe.h"
#include "tests/fixtures/recordwriter.h"

// The record cursor validates every record it passes: the frame check of a
// typical current-profile record (3 beams, 40 cells) sets its pace.
static void BM_IsValidRecordProfile(benchmark::State& state) {
    // The size comes from CalcRecordSize, so the frame check meets a length that agrees with the
    // record's id, beams and cells.
    const FixtureBytes rec =
        CRecordBuilder(0x2B, static_cast<size_t>(CalcRecordSize(0x2B, 3, 40))).Clock({}).Finish();
    for (auto _ : state) benchmark::DoNotOptimize(IsValidRecord(rec.data(), rec.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rec.size()));
}
BENCHMARK(BM_IsValidRecordProfile);

static void BM_GetRecordTime(benchmark::State& state) {
    const FixtureBytes rec = CRecordBuilder(0x2B, 64).Clock({}).Millis(250).Finish();
    for (auto _ : state) benchmark::DoNotOptimize(GetRecordTime(rec.data(), rec.size()));
}
BENCHMARK(BM_GetRecordTime);

static void BM_DiffMilliseconds(benchmark::State& state) {
    CSystemTime a, b;
    // Variant times count days: b lies 0.75 day, or 64,800,000 ms, after a.
    a.SetFromVariantTimeMs(39965.5);
    b.SetFromVariantTimeMs(39966.25);
    for (auto _ : state) benchmark::DoNotOptimize(b.DiffMilliseconds(a));
}
BENCHMARK(BM_DiffMilliseconds);

BENCHMARK_MAIN();
