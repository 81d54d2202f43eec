// The raw wave document on a year of hourly bursts: a plan file of 8,760
// bursts of 512 samples (1 Hz, 4 beams, 2 cells, with the current profiles
// that the extraction writes between them).
//
// - The burst index of the whole file (GetTimeSeries with one header id)
//   beside a plain sequential read of the same file: the goal is at most
//   twice the read.
// - Stepping through every burst with the processing on the fly, as the
//   burst views do it: the burst read from its offset and its spectra
//   processed (PUV and MLM). In the same run, burst by burst, the wave
//   library is given the same burst directly (the driver's call sequence on
//   the samples as recorded), and the time of those calls is the library's
//   own. The goal: at most 10 % more for the document's step.
//
// The plan file comes from the extraction of one synthetic burst, its
// records repeated an hour apart. Everything lives in a folder of its own
// under the temporary folder, removed at the end, and the run takes the
// mapping lock in that folder. MAREVISK_BENCH_BURSTS sets fewer bursts for
// quick runs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "conversion/fileconverter.h"
#include "documents/bursttsdoc.h"
#include "documents/burstvalues.h"
#include "platform/base/bytes.h"
#include "platform/base/userprompt.h"
#include "tests/documents/recordingapp.h"
#include "tests/fixtures/synthrecording.h"

namespace fs = std::filesystem;

namespace {

const int kBursts =
    std::getenv("MAREVISK_BENCH_BURSTS") ? std::atoi(std::getenv("MAREVISK_BENCH_BURSTS")) : 8760;
constexpr int kInterval = 3600;

class CSilentPrompt : public UserPrompt {
  public:
    PromptAnswer Ask(const std::string&, PromptButtons b, PromptIcon) override {
        return DefaultAnswer(b);
    }
};

fs::path g_dir;
std::string g_plan;
uint64_t g_length = 0;
SynthBurst g_burst;

SynthInstrument Instrument() {
    SynthInstrument inst;
    inst.samples = 512;
    inst.samplingRateCode = 1;  // 1 Hz
    inst.cells = 2;
    inst.velocityRangeMs = 1.25;
    return inst;
}

// One extracted burst, its records repeated an hour apart: every record's
// clock moved on and its checksum made anew.
bool MakePlanFile() {
    const SynthInstrument inst = Instrument();
    const SynthSea sea = SynthSea::Jonswap(1.5, 9.0, 0.03, 0.45, 512.0, 3, 200.0).WithSpread(8.0);
    g_burst = SynthesiseBurst(sea, inst);
    CRawRecordingWriter w;
    w.Config(SynthWaveConfig(inst, kInterval));
    AddSynthBurst(w, g_burst, FixtureClock{2023, 1, 1, 0, 0, 0});
    const std::string raw = (g_dir / "year.qv3rt").string();
    if (!w.WriteFile(raw)) return false;
    std::vector<CDataFile> plans;
    if (!CFileConverter::ExtractPlans(raw, 0, 1, &plans, nullptr)) return false;
    std::string one;
    for (const CDataFile& d : plans)
        if (d.m_type == kPlanBurst && d.m_waveFlag) one = d.m_path;
    if (one.empty()) return false;

    std::vector<uint8_t> bytes(fs::file_size(one));
    {
        std::FILE* f = std::fopen(one.c_str(), "rb");
        if (!f) return false;
        const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        if (got != bytes.size()) return false;
    }
    // The head ends where the first current profile begins.
    CKvDataBuffer cursor(bytes.data(), bytes.size(), 1, 3, 1);
    const uint8_t* first = cursor.FirstRecord(0x2B);
    if (!first) return false;
    const size_t headEnd = static_cast<size_t>(first - bytes.data());
    struct SRecord {
        size_t offset, size, clockAt;
        CSystemTime time;
    };
    std::vector<SRecord> records;
    cursor.SetWantedType(CKvDataBuffer::kAnyRecord);
    for (const uint8_t* r = first; r; r = cursor.NextRecord()) {
        const size_t offset = static_cast<size_t>(r - bytes.data());
        const size_t size = 2u * LoadU16LE(r + 2);
        const size_t clockAt = r[1] == 0x39 ? 24 : 4;
        SYSTEMTIME st{};
        BcdClockToSystemTime(&st, r + clockAt, 0);
        records.push_back({offset, size, clockAt, CSystemTime(st)});
    }
    const std::vector<uint8_t> body(bytes.begin() + static_cast<std::ptrdiff_t>(headEnd),
                                    bytes.end());

    g_plan = (g_dir / "year_B0.klp").string();
    std::FILE* out = std::fopen(g_plan.c_str(), "wb");
    if (!out) return false;
    std::fwrite(bytes.data(), 1, headEnd, out);
    std::vector<uint8_t> copy = body;
    for (int k = 0; k < kBursts; ++k) {
        for (const SRecord& r : records) {
            uint8_t* p = copy.data() + (r.offset - headEnd);
            CSystemTime t = r.time;
            t.AddSeconds(static_cast<int64_t>(k) * kInterval);
            SystemTimeToBcdClock(p + r.clockAt, &t);
            StoreU16LE(p + r.size - 2, CalcRecordChecksum(p, static_cast<int>(r.size / 2 - 1)));
        }
        std::fwrite(copy.data(), 1, copy.size(), out);
    }
    const bool ok = std::fclose(out) == 0;
    g_length = fs::file_size(g_plan);
    return ok;
}

// The application with its workspace, and the document loaded.
struct SLoaded {
    CRecordingApp app;
    std::unique_ptr<CBurstTSDoc> doc = std::make_unique<CBurstTSDoc>();
    bool ok = false;
    SLoaded() {
        app.NewWorkspace();
        CSystemTime from, to;
        ok = doc->OpenDataFile(g_plan, CSystemTime(), CSystemTime(), from, to);
    }
};

void BM_PlainRead(benchmark::State& state) {
    std::vector<char> buf(1u << 20);
    for (auto _ : state) {
        const int fd = ::open(g_plan.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            state.SkipWithError("cannot open the plan file");
            return;
        }
        uint64_t total = 0;
        for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;)
            total += static_cast<uint64_t>(n);
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_length));
}

void BM_BuildBurstIndex(benchmark::State& state) {
    SLoaded l;
    if (!l.ok) {
        state.SkipWithError("cannot load the plan file");
        return;
    }
    const int ids[] = {kWaveBattery};
    int n = 0;
    for (auto _ : state) {
        l.app.m_log.clear();
        n = l.doc->GetTimeSeries(CBurstTSDoc::kRawIndexType, 1, ids, nullptr, nullptr);
        benchmark::DoNotOptimize(n);
    }
    state.counters["bursts"] = n;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_length));
}

void BM_StepThroughBursts(benchmark::State& state) {
    SLoaded l;
    if (!l.ok) {
        state.SkipWithError("cannot load the plan file");
        return;
    }
    CWaveProcParam& par = l.app.m_pWorkspaceDoc->m_waveProcParam;
    par.WaveMethod = static_cast<int32_t>(state.range(0));
    par.SpectrumType = 0;
    const int ids[] = {kWaveBattery};
    const int count = l.doc->GetTimeSeries(CBurstTSDoc::kRawIndexType, 1, ids, nullptr, nullptr);
    const int spectra[] = {kWavePressureSpectrum, kWaveVelocitySpectrum, kWaveDirection};

    // The library's own run of the burst: the driver's set-up of this
    // document and the samples as recorded.
    SynthBurst direct = g_burst;
    l.doc->GoToBurst(0);
    l.doc->LoadCurrentBurst();
    l.doc->ProcessShownBurst();
    const CWaveDataEx& wave = l.doc->GetWaveData();
    wave.BuildProcPar(direct.par, wave.GetProcPar());
    direct.config.coordinateSystem = wave.GetProcessingCoordinateSystem();
    WaveLibResults results;

    using Clock = std::chrono::steady_clock;
    double docSeconds = 0.0, librarySeconds = 0.0;
    int steps = 0;
    for (auto _ : state) {
        for (int k = 0; k < count; ++k) {
            const auto t0 = Clock::now();
            l.doc->GoToBurst(k);
            l.doc->LoadCurrentBurst();
            const int f = l.doc->GetSpectrum(3, spectra, nullptr, nullptr);
            const auto t1 = Clock::now();
            FeedBurst(direct, results);  // with the full directional spectrum, as the document
            const auto t2 = Clock::now();
            benchmark::DoNotOptimize(f);
            benchmark::DoNotOptimize(results.par.hm0);
            docSeconds += std::chrono::duration<double>(t1 - t0).count();
            librarySeconds += std::chrono::duration<double>(t2 - t1).count();
            ++steps;
        }
    }
    const double perDoc = steps ? docSeconds / steps : 0.0;
    const double perLibrary = steps ? librarySeconds / steps : 0.0;
    state.counters["bursts"] = count;
    state.counters["doc_ms_per_burst"] = perDoc * 1e3;
    state.counters["library_ms_per_burst"] = perLibrary * 1e3;
    state.counters["overhead_pct"] =
        perLibrary > 0.0 ? (perDoc - perLibrary) / perLibrary * 100 : 0;
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_BuildBurstIndex)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_StepThroughBursts)
    ->ArgName("method")
    ->Arg(kWaveMethodPuv)
    ->Arg(kWaveMethodMlm)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    CSilentPrompt prompt;
    SetUserPrompt(&prompt);
    benchmark::Initialize(&argc, argv);
    g_dir = fs::temp_directory_path() / ("marevisk-burstdoc-bench-" + std::to_string(::getpid()));
    fs::create_directories(g_dir);
    // The shared lock of every mapped read lives in the user's runtime
    // folder, where the other programs of this user on the machine take it
    // too: the run keeps a folder of its own, so that it measures the
    // document and not their reads.
    fs::permissions(g_dir, fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", g_dir.c_str(), 1);
    int rc = 0;
    if (MakePlanFile()) {
        benchmark::RunSpecifiedBenchmarks();
    } else {
        std::fprintf(stderr, "cannot build the plan file\n");
        rc = 1;
    }
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(g_dir, ec);
    SetUserPrompt(nullptr);
    return rc;
}
