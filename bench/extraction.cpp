// Plan extraction of a synthetic raw recording of more than 1 GB, beside a
// plain sequential read of the same file in the same run.
//
// The recording (one plan with averages and bursts, four beams, twenty
// cells) is written once into a folder of its own under the temporary
// folder; the folder and the plan files are removed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "conversion/fileconverter.h"
#include "platform/base/atomicfile.h"
#include "tests/fixtures/rawrecording.h"

namespace {

constexpr uint64_t kFileBytes = 1100ull << 20;

std::filesystem::path g_dir;
std::string g_raw;
uint64_t g_length = 0;

void BM_PlainRead(benchmark::State& state) {
    std::vector<char> buf(1u << 20);
    for (auto _ : state) {
        int fd = ::open(g_raw.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            state.SkipWithError("cannot open the recording");
            return;
        }
        uint64_t total = 0;
        for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;) total += n;
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_length));
}

// The floor of any conversion that writes as much as it reads: the recording
// copied through the same atomic file writer as the plan files.
void BM_CopyThroughAtomicFile(benchmark::State& state) {
    std::vector<char> buf(1u << 20);
    const std::string copy = (g_dir / "Copy.bin").string();
    for (auto _ : state) {
        int fd = ::open(g_raw.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            state.SkipWithError("cannot open the recording");
            return;
        }
        CAtomicFile out(copy);
        for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;)
            out.Write(buf.data(), static_cast<size_t>(n));
        ::close(fd);
        out.Commit();
    }
    std::filesystem::remove(copy);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_length));
}

void BM_ExtractPlans(benchmark::State& state) {
    uint64_t written = 0;
    for (auto _ : state) {
        std::vector<CDataFile> list;
        SExtractionStats stats;
        if (!CFileConverter::SplitRawFile(g_raw, &list, nullptr, &stats)) {
            state.SkipWithError("extraction failed");
            return;
        }
        written = stats.recordsWritten;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_length));
    state.counters["records"] = static_cast<double>(written);
}

BENCHMARK(BM_PlainRead)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyThroughAtomicFile)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExtractPlans)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainRead)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    g_dir = std::filesystem::temp_directory_path() /
            ("marevisk-bench-extraction-" + std::to_string(::getpid()));
    std::filesystem::create_directories(g_dir);
    g_raw = (g_dir / "Bench.qv3rt").string();
    if (!WriteLargeRawRecording(g_raw, kFileBytes)) {
        std::fprintf(stderr, "cannot write %s\n", g_raw.c_str());
        std::filesystem::remove_all(g_dir);
        return 1;
    }
    g_length = std::filesystem::file_size(g_raw);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(g_dir);
    return 0;
}
