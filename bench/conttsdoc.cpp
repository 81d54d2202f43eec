// Loading a year-long plan file into the current document's graph data, beside
// a plain read of the same file.
//
// The file: a newer instrument's plan of 52,560 ensembles ten minutes apart
// (one year), each one ping of 4 beams x 128 cells (2,104 bytes), about
// 110 MB. The load is the whole road of an open: map, header, span check,
// record set-up, then the walk that decodes every ping (and feeds the one
// that closes an ensemble again as the next one's first), computes its
// profile in three coordinate systems and bins it, one bin per ensemble.
// The plain read streams the same bytes from the page cache and sums them.
//
// Reported beside the times: the bytes of the graph-data arrays, and the
// peak resident memory of the load over what the process held before it
// (Linux: the high-water mark reset through /proc/self/clear_refs), with the
// part of it that is the mapped file's pages, which are the page cache's and
// not the load's own memory.
#include "documents/conttsdoc.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/yearofensembles.h"
#include "core/systemtime.h"
#include "platform/base/userprompt.h"
#include "tests/documents/recordingapp.h"
#include "tests/fixtures/currentplanfile.h"
#include "tests/fixtures/recordwriter.h"

namespace {

using namespace yearbench;

// A field of /proc/self/status in bytes (given there in kB); 0 when absent.
int64_t StatusBytes(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::strtoll(line.c_str() + key.size(), nullptr, 10) * 1024;
    return 0;
}

// Resets the peak resident memory to the current one.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_PlainReadOfTheYearFile(benchmark::State& state) {
    const YearPlan& plan = Plan();
    if (plan.bytes == 0) {
        state.SkipWithError("the plan file could not be written");
        return;
    }
    std::vector<unsigned char> buffer(1 << 20);
    for (auto _ : state) {
        std::FILE* f = std::fopen(plan.path.c_str(), "rb");
        if (!f) {
            state.SkipWithError("the plan file could not be opened");
            return;
        }
        uint64_t sum = 0;
        size_t n = 0;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0)
            for (size_t i = 0; i < n; ++i) sum += buffer[i];
        std::fclose(f);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(plan.bytes) * state.iterations());
    state.counters["file_MB"] = static_cast<double>(plan.bytes) / 1e6;
}
BENCHMARK(BM_PlainReadOfTheYearFile)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LoadYearIntoGraphData(benchmark::State& state) {
    const YearPlan& plan = Plan();
    if (plan.bytes == 0) {
        state.SkipWithError("the plan file could not be written");
        return;
    }
    CRecordingApp app;
    app.NewWorkspace();
    CScriptedPrompt prompt;
    int bins = 0;
    double peakGrowth = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each load starts from a document without arrays, as an open does.
        auto doc = std::make_unique<CContTSDoc>();
        const int64_t before = StatusBytes("VmRSS");
        ResetPeak();
        state.ResumeTiming();
        CSystemTime from, to;
        if (!doc->OpenDataFile(plan.path, CSystemTime(), CSystemTime(), from, to, nullptr)) {
            state.SkipWithError("the plan file was not loaded");
            return;
        }
        bins = doc->GetBinCount();
        state.PauseTiming();
        peakGrowth = std::max(peakGrowth, static_cast<double>(StatusBytes("VmHWM") - before));
        doc.reset();
        state.ResumeTiming();
    }
    if (bins != kEnsembles) state.SkipWithError("ensembles were not binned one per bin");
    if (!prompt.Texts().empty()) state.SkipWithError(prompt.Texts().front().c_str());

    const double fileBytes = static_cast<double>(plan.bytes);
    state.SetBytesProcessed(static_cast<int64_t>(plan.bytes) * state.iterations());
    state.counters["ensembles/s"] = benchmark::Counter(
        static_cast<double>(kEnsembles) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
    state.counters["array_MB"] = kArrayBytes / 1e6;
    state.counters["file_MB"] = fileBytes / 1e6;
    state.counters["peak_growth_MB"] = peakGrowth / 1e6;
    // The mapped file's pages count in the resident memory while it is
    // mapped; without them the load's own memory over the arrays.
    state.counters["peak_over_arrays"] = peakGrowth / kArrayBytes;
    state.counters["peak_less_file_over_arrays"] = (peakGrowth - fileBytes) / kArrayBytes;
}
BENCHMARK(BM_LoadYearIntoGraphData)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
