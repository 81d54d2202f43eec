// Plan extraction of a recording of thousands of configuration records and
// no data, split into segments: each segment change completes its (empty)
// plan files, so the run is bounded by how the completed files are moved
// into place. Goal: under a second for 2,605 configurations.
//
// The recording lies in a folder of its own beside the benchmark program
// (a disk, as a user's recordings are, rather than a memory file system);
// the folder is removed at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "conversion/fileconverter.h"
#include "platform/base/userprompt.h"
#include "tests/fixtures/rawrecording.h"

namespace fs = std::filesystem;

namespace {

constexpr int kConfigurations = 2605;

// Every question is answered Yes: split the segments into files.
class CYesPrompt : public UserPrompt {
  public:
    PromptAnswer Ask(const std::string&, PromptButtons, PromptIcon) override {
        return PromptAnswer::Yes;
    }
};

fs::path g_dir;
std::string g_raw;
int g_run = 0;

// Each run extracts into a fresh folder, as a user's would be (a folder
// that once held thousands of files keeps its grown index): the recording
// is linked into it. The folder of the run before is removed and the
// removal flushed, so that no run pays for another's freed blocks.
std::string FreshCopy(int run) {
    const fs::path folder = g_dir / ("run" + std::to_string(run));
    std::error_code ec;
    fs::remove_all(g_dir / ("run" + std::to_string(run - 1)), ec);
    fs::create_directories(folder);
    const fs::path raw = folder / "Segments.qv3rt";
    fs::create_hard_link(g_raw, raw);
    ::sync();
    return raw.string();
}

void BM_ExtractManySegments(benchmark::State& state) {
    CYesPrompt yes;
    SetUserPrompt(&yes);
    size_t files = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string raw = FreshCopy(++g_run);
        state.ResumeTiming();
        std::vector<CDataFile> list;
        SExtractionStats stats;
        if (!CFileConverter::SplitRawFile(raw, &list, nullptr, &stats)) {
            state.SkipWithError("extraction failed");
            break;
        }
        files = list.size();
    }
    SetUserPrompt(nullptr);
    state.counters["configurations"] = kConfigurations;
    state.counters["files"] = static_cast<double>(files);
}

BENCHMARK(BM_ExtractManySegments)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    std::error_code ec;
    const fs::path program = fs::canonical("/proc/self/exe", ec);
    const fs::path base = ec ? fs::temp_directory_path() : program.parent_path();
    g_dir = base / ("marevisk-bench-segments-" + std::to_string(::getpid()));
    fs::create_directories(g_dir);
    g_raw = (g_dir / "Segments.qv3rt").string();
    RawConfigSpec spec;
    spec.alternate = true;
    spec.plan[0].bursts = true;
    spec.plan[0].burstBeams = 5;  // and a vertical-beam burst file
    spec.plan[0].burstChannels = 12345;
    spec.plan[1].averages = true;
    CRawRecordingWriter w;
    for (int i = 0; i < kConfigurations; ++i) w.Config(spec);
    if (!w.WriteFile(g_raw)) {
        std::fprintf(stderr, "cannot write %s\n", g_raw.c_str());
        fs::remove_all(g_dir);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(g_dir);
    return 0;
}
