// Conversion of a synthetic plan file of more than 500 MB into the raw text
// export set (velocity, amplitude, sensor, profile table, csv and sentences),
// beside a plain sequential read of the same file in the same run.
//
// The plan file comes from the extraction of a small synthetic recording,
// its profile records repeated until the size is reached. Everything lives
// in a folder of its own under the temporary folder, removed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "conversion/fileconverter.h"
#include "conversion/kvfile.h"
#include "platform/base/atomicfile.h"
#include "platform/base/userprompt.h"
#include "tests/fixtures/rawrecording.h"

namespace fs = std::filesystem;

namespace {

// MAREVISK_BENCH_MB sets a smaller size for profiling runs.
const uint64_t kFileBytes =
    (std::getenv("MAREVISK_BENCH_MB") ? std::strtoull(std::getenv("MAREVISK_BENCH_MB"), nullptr, 10)
                                      : 520ull)
    << 20;
constexpr int kFlags = 0x2 | 0x4 | 0x8 | 0x1000 | 0x2000 | 0x10000;

fs::path g_dir;
std::string g_plan;
uint64_t g_length = 0;

class CSilentPrompt : public UserPrompt {
  public:
    PromptAnswer Ask(const std::string&, PromptButtons buttons, PromptIcon) override {
        return DefaultAnswer(buttons);
    }
};

bool MakePlanFile() {
    RawConfigSpec spec;
    CRawRecordingWriter w;
    w.Config(spec);
    for (int i = 0; i < 50; ++i) {
        RawPingFields f;
        f.minute = i % 60;
        f.hour = 9 + i / 60;
        f.beams = 4;
        f.cells = spec.plan[0].avgCells;
        f.ensemble = 1;
        f.seed = i;
        w.Ping(kRawAverageId, f);
    }
    const std::string raw = (g_dir / "bench.qv3rt").string();
    if (!w.WriteFile(raw)) return false;
    std::vector<CDataFile> plans;
    if (!CFileConverter::ExtractPlans(raw, 0, 1, &plans, nullptr)) return false;
    std::string small;
    for (const auto& e : fs::directory_iterator(g_dir))
        if (e.path().extension() == ".klp") small = e.path().string();
    if (small.empty()) return false;
    const std::vector<uint8_t> bytes = ReadWholeFile(small);
    // The head (blocks and configuration text) ends where the first profile
    // record starts: the last records are 0x2B of equal size.
    size_t first = bytes.size();
    for (size_t i = CFileConverter::kBlocksSize; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xA5 && bytes[i + 1] == 0x2B) {
            first = i;
            break;
        }
    if (first == bytes.size()) return false;
    g_plan = (g_dir / "Bench_A0.klp").string();
    FILE* out = std::fopen(g_plan.c_str(), "wb");
    if (!out) return false;
    std::fwrite(bytes.data(), 1, first, out);
    g_length = first;
    while (g_length < kFileBytes) {
        std::fwrite(bytes.data() + first, 1, bytes.size() - first, out);
        g_length += bytes.size() - first;
    }
    std::fclose(out);
    fs::remove(small);
    return true;
}

void BM_PlainRead(benchmark::State& state) {
    std::vector<char> buf(1u << 20);
    for (auto _ : state) {
        int fd = ::open(g_plan.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            state.SkipWithError("cannot open the plan file");
            return;
        }
        uint64_t total = 0;
        for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;) total += n;
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_length));
}

void BM_ConvertToAscii(benchmark::State& state) {
    const fs::path outDir = g_dir / "out";
    fs::create_directories(outDir);
    uint64_t written = 0;
    for (auto _ : state) {
        CKvFile file;
        file.SetShowMessages(false);
        std::string path = g_plan;
        if (!file.OpenDataFile(path, 0, 1, 0, 0)) {
            state.SkipWithError("cannot open the plan file");
            return;
        }
        COleDateTime start, end;
        start.SetStatus(COleDateTime::invalid);
        end.SetStatus(COleDateTime::invalid);
        // Time checks off: the repeated records carry the same clocks again.
        if (!file.ConvertToAscii((outDir / "Bench.txt").string(), 0, &start, &end, kFlags, 0, 1, 0,
                                 0, 0, 1, 0, 0, ";", nullptr)) {
            state.SkipWithError("conversion failed");
            return;
        }
        state.PauseTiming();
        for (const auto& e : fs::directory_iterator(outDir)) {
            written += fs::file_size(e.path());
            fs::remove(e.path());
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_length));
    state.counters["text_MB/s"] =
        benchmark::Counter(static_cast<double>(written) / 1e6, benchmark::Counter::kIsRate);
    state.counters["input_MB/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * g_length) / 1e6, benchmark::Counter::kIsRate);
    state.counters["text_MB"] =
        static_cast<double>(written) / 1e6 / static_cast<double>(state.iterations());
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_ConvertToAscii)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    CSilentPrompt prompt;
    SetUserPrompt(&prompt);
    benchmark::Initialize(&argc, argv);
    g_dir = fs::temp_directory_path() / ("marevisk-conversion-bench-" + std::to_string(::getpid()));
    fs::create_directories(g_dir);
    int rc = 0;
    if (MakePlanFile()) {
        benchmark::RunSpecifiedBenchmarks();
    } else {
        std::fprintf(stderr, "could not write the plan file\n");
        rc = 1;
    }
    std::error_code ec;
    fs::remove_all(g_dir, ec);
    benchmark::Shutdown();
    return rc;
}
