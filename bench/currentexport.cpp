// The processed current export of a year: a synthetic processed file of
// 10-minute current profiles (4 beams x 128 cells, 52,560 ensembles, each
// record followed by its processed profile) written to the velocity,
// amplitude, sensor, profile, CSV and sentence files, beside a plain read
// of the same file in the same run.
//
// Bytes are the text written (the sum of the output files' sizes) for the
// export, and the file's size for the plain read. Everything lives in a
// folder of its own under the temporary folder (MAREVISK_BENCH_DIR moves
// it), removed at the end; MAREVISK_BENCH_DAYS sets a shorter year.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/syntheticyear.h"
#include "documents/ondrelguidoc.h"
#include "documents/processedfile.h"
#include "tests/fixtures/blockwriter.h"

namespace fs = std::filesystem;
using namespace synthyear;

namespace {

const int kDays = Days();
constexpr int kInterval = 600;  // s
// Velocity, amplitude, sensor, profile, CSV and sentence files.
constexpr uint32_t kFlags = 0x2 | 0x4 | 0x8 | 0x1000 | 0x2000 | 0x10000;

fs::path g_dir;
std::string g_klb;

CKvConf Configuration() {
    HeadBlockFields head = FixtureHeadFields(kFamilyWave);
    head.beams = kBeams;
    UserBlockFields u = FixtureUserFields(kFamilyWave);
    u.beams = kBeams;
    u.cells = kCells;
    u.measurementInterval = kInterval;
    u.coordinateSystem = 0;
    const FixtureBlock hw = MakeHardwareBlock(FixtureHardwareFields(kFamilyWave));
    const FixtureBlock hd = MakeHeadBlock(head, kFamilyWave);
    const FixtureBlock ub = MakeUserBlock(u);
    CKvConf conf;
    conf.SetBlocks(hw.data(), hw.size(), hd.data(), hd.size(), ub.data(), ub.size());
    conf.DetectFamily();
    return conf;
}

// The processed file of `days` days: each profile record followed by its
// processed profile, as a processing run writes them.
bool WriteProcessedFile(const std::string& path, int days) {
    std::ofstream f(path, std::ios::binary);
    ProcessedBytes out = BuildProcessedFileHead(Configuration(), {});
    auto flags = std::make_unique<CurrentQcFlags>();
    auto result = std::make_unique<CurrentQcResult>();
    FixtureProfile p(kBeams, kCells);
    ShapeProfile(p);
    const int64_t ensembles = int64_t{days} * 86400 / kInterval;
    for (int64_t k = 0; k < ensembles; ++k) {
        const int64_t minute = k * kInterval / 60;
        SetProfileAt(p, minute);
        for (int b = 0; b < kBeams; ++b) {
            for (int c = 0; c < kCells; ++c) {
                result->vel[b][c] = static_cast<float>(p.Vel(b, c));
                result->snr[b][c] = static_cast<float>(40 - c / 4);
                flags->beam[b][c] = 0;
            }
        }
        for (int c = 0; c < kCells; ++c) {
            result->speed[c] = 0.3f;
            result->direction[c] = static_cast<float>(c * 2);
            result->distance[c] = static_cast<float>(c + 1);
            result->quality[c] = c % 17 == 16 ? 1 : 3;
        }
        const FixtureBytes source = FixtureProfileRecord(0x20, p)
                                        .U16(14, 121)
                                        .U16(16, 15012)
                                        .U16(18, static_cast<uint16_t>(minute % 3600))
                                        .I16(28, 1525)
                                        .Finish();
        if (!AppendSourceRecord(out, source.data(), source.size()) ||
            !BuildCurrentProfileRecord(out, source.data(), source.size(), kBeams, kCells, *flags,
                                       *result))
            return false;
        if (out.size() > (8u << 20)) {
            Write(f, out);
            out.clear();
        }
    }
    Write(f, out);
    return static_cast<bool>(f.flush());
}

// The workspace of the processed file, as a data set's read leaves it.
std::unique_ptr<COndrelGUIDoc> Workspace() {
    auto doc = std::make_unique<COndrelGUIDoc>();
    if (!doc->LocateDataFiles(g_klb)) return nullptr;
    std::vector<uint8_t> head(4096);
    std::ifstream f(g_klb, std::ios::binary);
    f.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    CFileInfo& info = doc->m_processedFileInfo;
    info.m_path = g_klb;
    if (!info.ReadHeader(head.data(), head.size())) return nullptr;
    // One-metre cells from half a metre on.
    info.m_config.cellSize = 1.0;
    info.m_config.blankingCm = 50.0;
    CSystemTime first, last;
    first.wYear = last.wYear = 2010;
    first.wMonth = first.wDay = 1;
    last.wMonth = 12;
    last.wDay = 31;
    last.wHour = 23;
    last.wMinute = 50;
    info.m_stream1.SetRecordTimes(first, last);
    if (!doc->PrepareProcessing()) return nullptr;
    return doc;
}

uint64_t FolderBytes(const fs::path& folder) {
    uint64_t n = 0;
    for (const auto& e : fs::directory_iterator(folder)) n += e.file_size();
    return n;
}

void BM_PlainRead(benchmark::State& state) {
    std::vector<char> buffer(1 << 20);
    uint64_t bytes = 0;
    for (auto _ : state) {
        std::ifstream f(g_klb, std::ios::binary);
        uint64_t sum = 0;
        while (f.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || f.gcount()) {
            const auto n = static_cast<size_t>(f.gcount());
            for (size_t i = 0; i < n; i += 64) sum += static_cast<unsigned char>(buffer[i]);
            bytes += n;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["klb_MB"] = static_cast<double>(fs::file_size(g_klb)) / 1e6;
}

void BM_CurrentExportYear(benchmark::State& state) {
    std::unique_ptr<COndrelGUIDoc> doc = Workspace();
    if (!doc) {
        state.SkipWithError("the processed file's header does not read");
        return;
    }
    const fs::path out = g_dir / "out";
    fs::create_directories(out);
    const COleDateTime from(2010, 1, 1, 0, 0, 0), to(2010, 12, 31, 23, 59, 59);
    uint64_t bytes = 0, lastBytes = 0;
    for (auto _ : state) {
        int reports = 0;
        if (!doc->WriteProcessedCurrentExport(from, to, out.string(), 1, 0, 0, 0, ";", kFlags,
                                              [&reports](int) { ++reports; })) {
            state.SkipWithError("the export failed");
            return;
        }
        benchmark::DoNotOptimize(reports);
        state.PauseTiming();
        lastBytes = FolderBytes(out);
        bytes += lastBytes;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["ensembles"] = doc->m_nMeasurementCount;
    state.counters["text_MB"] = static_cast<double>(lastBytes) / 1e6;
    state.counters["klb_MB"] = static_cast<double>(fs::file_size(g_klb)) / 1e6;
    std::error_code ec;
    fs::remove_all(out, ec);
}

}  // namespace

int main(int argc, char** argv) {
    CSilentPrompt prompt;
    SetUserPrompt(&prompt);
    benchmark::Initialize(&argc, argv);
    const CBenchFolder folder("export");
    g_dir = folder.Path();
    g_klb = (g_dir / "year.klb").string();
    int rc = 0;
    if (WriteProcessedFile(g_klb, kDays)) {
        benchmark::RegisterBenchmark("BM_PlainRead", BM_PlainRead)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_CurrentExportYear", BM_CurrentExportYear)
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kSecond);
        benchmark::RunSpecifiedBenchmarks();
    } else {
        std::fprintf(stderr, "could not write the processed file\n");
        rc = 1;
    }
    benchmark::Shutdown();
    return rc;
}
