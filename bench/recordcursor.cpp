// The record cursor's forward walk over a mapped file of valid records,
// beside a plain sequential pass over the same mapped bytes.
//
// The file (1.25 GiB, more than the stream buffer's 1 GiB window) is written
// once into the temporary folder and removed at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/memmapfile.h"
#include "tests/fixtures/recordwriter.h"

namespace {

constexpr uint64_t kFileBytes = 1280ull << 20;

std::string g_path;
CMemMapFile g_map;
const uint8_t* g_view = nullptr;
uint64_t g_length = 0;
uint64_t g_records = 0;

// A repeating mix of the records of plan files: current profiles, wave
// headers and wave data, sensor records; every one with its clock.
std::vector<FixtureBytes> RecordMix() {
    std::vector<FixtureBytes> mix;
    FixtureClock c;
    for (int i = 0; i < 8; ++i) {
        c.second = i;
        mix.push_back(CRecordBuilder(0x2B, 4 * 3 * 20 + 56)
                          .Clock(c)
                          .Millis(125)
                          .Fill(12, 200, 0x3C)
                          .Finish());
        mix.push_back(CRecordBuilder(0x31, 60).Clock(c).Fill(10, 40, 0x21).Finish());
        mix.push_back(
            CRecordBuilder(0x39, 4 * 3 * 32 + 40).Fill(4, 400, static_cast<uint8_t>(i)).Finish());
        mix.push_back(CRecordBuilder(0x02, 32).Fill(4, 24, 0x07).Finish());
    }
    return mix;
}

bool WriteDataFile() {
    std::filesystem::path dir = std::filesystem::temp_directory_path();
    g_path = (dir / ("marevisk-bench-" + std::to_string(getpid()) + ".klp")).string();
    std::FILE* f = std::fopen(g_path.c_str(), "wb");
    if (!f) return false;
    const std::vector<FixtureBytes> mix = RecordMix();
    FixtureBytes chunk;
    uint64_t chunkRecords = 0;
    while (chunk.size() < (1u << 20)) {
        for (const FixtureBytes& r : mix) AppendRecord(chunk, r);
        chunkRecords += mix.size();
    }
    uint64_t written = 0;
    bool ok = true;
    while (ok && written < kFileBytes) {
        ok = std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size();
        written += chunk.size();
        g_records += chunkRecords;
    }
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

void BM_RecordCursorNext(benchmark::State& state) {
    uint64_t found = 0;
    for (auto _ : state) {
        CKvDataBuffer buf(g_view, g_length, 1, 3, 1);
        found = 0;
        for (const uint8_t* p = buf.FirstRecord(CKvDataBuffer::kAnyRecord); p; p = buf.NextRecord())
            ++found;
        benchmark::DoNotOptimize(found);
    }
    if (found != g_records) state.SkipWithError("the cursor missed records");
    state.counters["records"] = static_cast<double>(found);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_length));
}
BENCHMARK(BM_RecordCursorNext)->Unit(benchmark::kMillisecond);

void BM_PlainScanSum(benchmark::State& state) {
    // Locals: a byte load could alias the globals and force reloads.
    const uint8_t* view = g_view;
    const uint64_t length = g_length;
    for (auto _ : state) {
        uint64_t sum = 0;
        for (uint64_t i = 0; i < length; ++i) sum += view[i];
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_length));
}
BENCHMARK(BM_PlainScanSum)->Unit(benchmark::kMillisecond);

// The same pass eight bytes at a time: the faster plain reader.
void BM_PlainScanSumWords(benchmark::State& state) {
    const uint8_t* view = g_view;
    const uint64_t words = g_length / 8;
    for (auto _ : state) {
        uint64_t sum = 0;
        for (uint64_t i = 0; i < words; ++i) {
            uint64_t w;
            std::memcpy(&w, view + 8 * i, 8);
            sum += w;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * words * 8));
}
BENCHMARK(BM_PlainScanSumWords)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    int rc = 0;
    if (WriteDataFile() && g_map.MapFile(g_path) &&
        (g_view = g_map.Lock(CMemMapFile::kWaitForever)) != nullptr) {
        // The mapping keeps the bytes; the file goes at once, so that even an
        // interrupted run leaves nothing behind.
        std::remove(g_path.c_str());
        g_length = g_map.GetViewLength();
        benchmark::RunSpecifiedBenchmarks();
    } else {
        std::fprintf(stderr, "cannot write or map %s\n", g_path.c_str());
        rc = 1;
    }
    g_map.Close();
    if (!g_path.empty()) std::remove(g_path.c_str());
    benchmark::Shutdown();
    return rc;
}
