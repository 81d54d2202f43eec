// A processing run over a year of a wave-measuring profiler: a synthetic
// plan file of 10-minute current profiles (4 beams x 128 cells, 52,560
// ensembles) with hourly bursts of 2048 samples (8,760 bursts of 4 beams and
// 10 cells at 2 Hz), processed with MLM: with one thread and with every
// core.
//
// Reported beside the wall time of each run: the time inside the two
// libraries in the same run (the current quality library on the loop's
// thread; the wave-library driver's burst processing, summed over the
// threads), the share of a one-thread run spent outside them, and the peak
// of the process's anonymous memory over the run (the mapped plan file's
// pages are the page cache's, not the run's). A month of the same data,
// processed with every core, shows whether that memory grows with the
// file's length.
//
// The plan file's head is the one the extraction writes for a newer
// instrument; its bursts come from the wave synthesiser (a few seas, used in
// turn). Everything lives in a folder of its own under the temporary folder
// (MAREVISK_BENCH_DIR moves it), removed at the end. MAREVISK_BENCH_DAYS
// sets a shorter year for profiling runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/syntheticyear.h"
#include "documents/ondrelguidoc.h"
#include "tests/fixtures/documents/planfilewriter.h"
#include "tests/fixtures/waverecords.h"

namespace fs = std::filesystem;
using namespace synthyear;

namespace {

const int kDays = Days();
constexpr int kMonthDays = 30;
constexpr int kBurstSamples = 2048;
constexpr int kSeas = 12;  // distinct bursts, used in turn

fs::path g_dir;
std::string g_year, g_month;  // plan files

SynthInstrument Instrument() {
    SynthInstrument in;
    in.samples = kBurstSamples;
    in.beams = kBeams;
    in.cells = 10;
    return in;
}

// Writes a plan file of `days` days: every hour a current profile, then a
// burst, then five more profiles ten minutes apart.
bool WritePlan(const std::string& path, int days, const FixtureBytes& head,
               const std::vector<FixtureBytes>& samples, const std::vector<SynthBurst>& bursts) {
    std::ofstream f(path, std::ios::binary);
    Write(f, head);
    FixtureProfile p(kBeams, kCells);
    ShapeProfile(p);
    for (int64_t hour = 0; hour < int64_t{days} * 24; ++hour) {
        for (int k = 0; k < 6; ++k) {
            const int64_t minute = hour * 60 + 10 * k;
            SetProfileAt(p, minute);
            Write(f, FixtureAveragedProfileRecord(p).Finish());
            if (k == 0) {
                const size_t sea = static_cast<size_t>(hour % kSeas);
                FixtureClock at = p.clock;
                at.second = 30;
                Write(f, SynthBurstHeaderRecord(bursts[sea], at));
                Write(f, samples[sea]);
            }
        }
    }
    return static_cast<bool>(f.flush());
}

bool MakePlanFiles() {
    const SynthInstrument in = Instrument();
    const FixtureBytes head = CFixturePlanFile::NewerWaveHead(in, kCells, g_dir.string());
    if (head.empty()) return false;
    std::vector<SynthBurst> bursts;
    std::vector<FixtureBytes> samples;
    for (int i = 0; i < kSeas; ++i) {
        SynthInstrument x = in;
        x.seed = static_cast<unsigned>(100 + i);
        x.headingDeg = 30.0 * i;
        const SynthSea sea = SynthSea::Jonswap(0.5 + 0.25 * i, 5.0 + 0.7 * i, 0.04, 0.45,
                                               kBurstSamples / 2.0, 7 + i, 25.0 * i)
                                 .WithSpread(4.0 + i);
        bursts.push_back(SynthesiseBurst(sea, x));
        FixtureBytes all;
        for (const FixtureBytes& r : SynthBurstSampleRecords(bursts.back(), kBeams))
            all.insert(all.end(), r.begin(), r.end());
        samples.push_back(std::move(all));
    }
    g_year = (g_dir / "year_A0.klp").string();
    g_month = (g_dir / "month_A0.klp").string();
    if (!WritePlan(g_year, kDays, head, samples, bursts)) return false;
    if (!WritePlan(g_month, std::min(kDays, kMonthDays), head, samples, bursts)) return false;
    return true;
}

// The process's anonymous resident memory, bytes.
int64_t AnonymousBytes() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("RssAnon:", 0) == 0) return std::atoll(line.c_str() + 8) * 1024;
    return 0;
}

// Samples the anonymous memory while alive; the peak above the level at the
// start.
class CMemorySampler {
  public:
    CMemorySampler() : m_base(AnonymousBytes()), m_peak(m_base) {
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                m_peak = std::max<int64_t>(m_peak, AnonymousBytes());
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~CMemorySampler() { Stop(); }
    int64_t Stop() {
        if (m_thread.joinable()) {
            m_stop = true;
            m_thread.join();
            m_peak = std::max<int64_t>(m_peak, AnonymousBytes());
        }
        return m_peak - m_base;
    }

  private:
    int64_t m_base;
    std::atomic<int64_t> m_peak;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The workspace of the plan file, as a data set's read leaves it, for an MLM
// run over the whole file.
std::unique_ptr<COndrelGUIDoc> Workspace(const std::string& plan, int days) {
    auto doc = std::make_unique<COndrelGUIDoc>();
    if (!doc->LocateDataFiles(plan)) return nullptr;
    std::vector<uint8_t> head(64 * 1024);
    std::ifstream f(plan, std::ios::binary);
    f.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(f.gcount()));
    CFileInfo& info = doc->m_rawFileInfo;
    info.m_path = plan;
    if (!info.ReadHeader(head.data(), head.size())) return nullptr;
    info.m_stream1.SetSelection(FixtureTime(ClockOfMinute(0)),
                                FixtureTime(ClockOfMinute(int64_t{days} * 1440 - 1)));
    doc->m_waveProcParam.WaveMethod = kWaveProcMlm;
    return doc;
}

void Run(benchmark::State& state, const std::string& plan, int days, int threads) {
    std::unique_ptr<COndrelGUIDoc> doc = Workspace(plan, days);
    if (!doc) {
        state.SkipWithError("the plan file's header does not read");
        return;
    }
    const ProcessingRunOptions options{threads};
    int64_t memory = 0;
    double wall = 0.0;
    for (auto _ : state) {
        CMemorySampler sampler;
        int reports = 0;
        const auto t0 = std::chrono::steady_clock::now();
        if (!doc->ProcessRawFile([&reports](int) { ++reports; }, options)) {
            state.SkipWithError("the run failed");
            return;
        }
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        memory = std::max(memory, sampler.Stop());
        benchmark::DoNotOptimize(reports);
    }
    const ProcessingRunStats& s = doc->GetProcessingStats();
    state.counters["threads"] = s.threads;
    state.counters["bursts_written"] = static_cast<double>(s.burstsWritten);
    state.counters["ensembles"] = static_cast<double>(s.currentRecords);
    state.counters["quality_s"] = s.qualitySeconds;
    state.counters["wave_s"] = s.waveSeconds;
    // With one thread the libraries' time is part of the wall time.
    if (s.threads == 1)
        state.counters["outside_libs"] = 1.0 - (s.qualitySeconds + s.waveSeconds) / wall;
    state.counters["peak_anon_MB"] = static_cast<double>(memory) / 1e6;
    state.counters["plan_MB"] = static_cast<double>(fs::file_size(plan)) / 1e6;
    std::error_code ec;
    fs::remove(doc->GetProcessedFilePath(), ec);
}

int AllCores() { return ResolveProcessingThreads(0); }

void BM_ProcessYear(benchmark::State& state) {
    Run(state, g_year, kDays, static_cast<int>(state.range(0)));
}
void BM_ProcessMonth(benchmark::State& state) {
    Run(state, g_month, std::min(kDays, kMonthDays), static_cast<int>(state.range(0)));
}

}  // namespace

int main(int argc, char** argv) {
    CSilentPrompt prompt;
    SetUserPrompt(&prompt);
    benchmark::Initialize(&argc, argv);
    const CBenchFolder folder("processing");
    g_dir = folder.Path();
    int rc = 0;
    if (MakePlanFiles()) {
        const int all = AllCores();
        benchmark::RegisterBenchmark("BM_ProcessYear", BM_ProcessYear)
            ->ArgName("threads")
            ->Arg(1)
            ->Arg(std::max(1, all / 4))
            ->Arg(std::max(1, all / 2))
            ->Arg(all)
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kSecond);
        benchmark::RegisterBenchmark("BM_ProcessMonth", BM_ProcessMonth)
            ->ArgName("threads")
            ->Arg(all)
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kSecond);
        benchmark::RunSpecifiedBenchmarks();
    } else {
        std::fprintf(stderr, "could not write the plan files\n");
        rc = 1;
    }
    benchmark::Shutdown();
    return rc;
}
