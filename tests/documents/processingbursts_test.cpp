// The processing run on wave bursts: which samples make a burst, where its
// records go, the round trip of the written records through the core's
// readers, the same bytes from one thread and from many, and the old
// processed file that a failed run leaves as it was.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/currentdata.h"
#include "core/memmapfile.h"
#include "core/wavedataex.h"
#include "tests/documents/processedtest.h"
#include "tests/documents/processingtest.h"
#include "tests/fixtures/waverecords.h"

namespace {

constexpr int kCurrentCells = 8;

// Short bursts of a 2 Hz instrument in beam coordinates.
SynthInstrument Instrument() {
    SynthInstrument in;
    in.samples = 512;
    return in;
}

// A different sea for every burst, so that a burst in the wrong place shows.
SynthBurst Burst(int i, int samples = 512) {
    SynthInstrument in = Instrument();
    in.samples = samples;
    in.seed = static_cast<unsigned>(11 + i);
    in.headingDeg = 10.0 * i;
    const double duration = samples / 2.0;
    return SynthesiseBurst(
        SynthSea::Jonswap(0.8 + 0.2 * i, 6.0 + i, 0.05, 0.45, duration, 3 + i, 40.0 * i)
            .WithSpread(6.0),
        in);
}

FixtureBytes CurrentRecord(const FixtureClock& clock, int seed) {
    FixtureProfile p(4, kCurrentCells);
    p.clock = clock;
    for (int b = 0; b < 4; ++b) {
        for (int c = 0; c < kCurrentCells; ++c) {
            p.Vel(b, c) = static_cast<int16_t>(50 * b - 20 * c + seed);
            p.Amp(b, c) = static_cast<uint8_t>(150 - 8 * c);
            p.Corr(b, c) = static_cast<uint8_t>(95 - 3 * c);
        }
    }
    p.pressure = 9500;
    return FixtureAveragedProfileRecord(p).Finish();
}

// A plan file of a newer instrument with the instrument's bursts: for
// burst i a current record at minute 10 i, then the burst at minute
// 10 i + 1 with its samples.
CFixturePlanFile BurstPlan(const CProcessingSet& set, int bursts) {
    CFixturePlanFile plan(
        CFixturePlanFile::NewerWaveHead(Instrument(), kCurrentCells, set.Dir().Path().string()));
    for (int i = 0; i < bursts; ++i) {
        plan.Add(CurrentRecord(ClockAt(10, 10 * i), i));
        plan.AddBurst(Burst(i), ClockAt(10, 10 * i + 1));
    }
    return plan;
}

// The clock of a wave record as hours and minutes.
int MinuteOf(const OutputRecord& r) {
    auto bcd = [](uint8_t b) { return (b >> 4) * 10 + (b & 15); };
    return bcd(r.bytes[7]) * 60 + bcd(r.bytes[4]);
}

// The wave records of a processed file, burst by burst (each starting with
// its parameters record).
std::vector<std::vector<OutputRecord>> WaveBursts(const std::vector<OutputRecord>& records) {
    std::vector<std::vector<OutputRecord>> bursts;
    for (const OutputRecord& r : records) {
        if (r.id == 0x60) bursts.emplace_back();
        if (r.id >= 0x60 && r.id <= 0x68 && !bursts.empty()) bursts.back().push_back(r);
    }
    return bursts;
}

TEST(ProcessingBursts, EachBurstIsWrittenWhenTheNextHeaderArrivesAndTheLastAtTheEnd) {
    CProcessingSet set;
    CFixturePlanFile plan = BurstPlan(set, 2);
    plan.Add(CurrentRecord(ClockAt(10, 30), 9));
    set.Load(plan.Bytes());
    ASSERT_TRUE(set.Run());
    const std::vector<OutputRecord> records = RecordsAfter(set.Output(), plan.HeadSize());
    std::vector<uint8_t> expected = {0x2A, 0x6A, 0x2A, 0x6A};
    // Each burst: parameters, two band records, the spectra the library
    // produced, the surface-tracking samples and the Fourier coefficients.
    const std::vector<std::vector<OutputRecord>> bursts = WaveBursts(records);
    ASSERT_EQ(bursts.size(), 2u);
    for (const std::vector<OutputRecord>& b : bursts) {
        ASSERT_GE(b.size(), 5u);
        EXPECT_EQ(b[1].id, 0x61);
        EXPECT_EQ(b[2].id, 0x61);
        EXPECT_EQ(b[b.size() - 2].id, 0x68);
        EXPECT_EQ(b.back().id, 0x63);
    }
    for (const OutputRecord& r : bursts[0]) expected.push_back(r.id);
    expected.push_back(0x2A);
    expected.push_back(0x6A);
    for (const OutputRecord& r : bursts[1]) expected.push_back(r.id);
    EXPECT_EQ(Ids(records), expected);
    EXPECT_EQ(MinuteOf(bursts[0][0]), 10 * 60 + 1);
    EXPECT_EQ(MinuteOf(bursts[1][0]), 10 * 60 + 11);
    // The 0x68 record holds the burst's samples.
    EXPECT_EQ(GetU16(bursts[0][bursts[0].size() - 2].bytes, 12), 512);
    EXPECT_EQ(set.Doc().GetProcessingStats().burstsWritten, 2);
}

// Samples before the first header belong to no burst, a header without
// samples makes none, and neither changes what the real burst gives.
TEST(ProcessingBursts, StraySamplesAndEmptyHeadersMakeNoBurst) {
    CProcessingSet clean;
    CFixturePlanFile cleanPlan(
        CFixturePlanFile::NewerWaveHead(Instrument(), kCurrentCells, clean.Dir().Path().string()));
    cleanPlan.AddBurst(Burst(1), ClockAt(10, 20));
    clean.Load(cleanPlan.Bytes());
    ASSERT_TRUE(clean.Run());
    const std::vector<uint8_t> want = clean.Output();
    ASSERT_GT(want.size(), cleanPlan.HeadSize());

    CProcessingSet set;
    CFixturePlanFile plan(
        CFixturePlanFile::NewerWaveHead(Instrument(), kCurrentCells, set.Dir().Path().string()));
    const std::vector<FixtureBytes> stray = SynthBurstSampleRecords(Burst(2), 4);
    for (size_t i = 0; i < 40; ++i) plan.Add(stray[i]);
    plan.Add(SynthBurstHeaderRecord(Burst(3), ClockAt(10, 10)));  // no samples follow
    plan.AddBurst(Burst(1), ClockAt(10, 20));
    plan.Add(SynthBurstHeaderRecord(Burst(3), ClockAt(10, 30)));  // none at the end either
    set.Load(plan.Bytes());
    ASSERT_TRUE(set.Run());
    EXPECT_EQ(set.Output(), want);
    EXPECT_EQ(set.Doc().GetProcessingStats().bursts, 1);
}

// Samples after a header outside the window belong to no burst: they do
// not complete the burst collected before it, which stays short and leaves
// nothing.
TEST(ProcessingBursts, SamplesAfterAHeaderOutsideTheWindowBelongToNoBurst) {
    CProcessingSet set;
    CFixturePlanFile plan(
        CFixturePlanFile::NewerWaveHead(Instrument(), kCurrentCells, set.Dir().Path().string()));
    const SynthBurst first = Burst(1), second = Burst(2);
    plan.Add(SynthBurstHeaderRecord(first, ClockAt(11, 0)));
    const std::vector<FixtureBytes> a = SynthBurstSampleRecords(first, 4);
    for (size_t i = 0; i < a.size() / 2; ++i) plan.Add(a[i]);
    plan.AddBurst(second, ClockAt(13, 0));
    set.Load(plan.Bytes(), DayStart(), FixtureTime(ClockAt(12, 0)));
    ASSERT_TRUE(set.Run());
    EXPECT_EQ(set.Output().size(), plan.HeadSize());
    EXPECT_EQ(set.Doc().GetProcessingStats().bursts, 1);
    EXPECT_EQ(set.Doc().GetProcessingStats().burstsWritten, 0);
}

// Every record the run writes reads back through the core's record classes
// to what the libraries gave, within the stored resolution.
TEST(ProcessingBursts, WrittenRecordsReadBackThroughTheCore) {
    CProcessingSet set;
    CFixturePlanFile plan = BurstPlan(set, 1);
    plan.Add(CurrentRecord(ClockAt(10, 20), 4));
    set.Load(plan.Bytes());
    ASSERT_TRUE(set.Run());
    COndrelGUIDoc& doc = set.Doc();
    const std::vector<uint8_t> out = set.Output();

    CFileInfo info;
    ASSERT_TRUE(info.ReadHeader(out.data(), out.size()));
    EXPECT_EQ(info.GetTextRecord(), doc.m_rawFileInfo.GetTextRecord());
    auto current = std::make_unique<CCurrentData>();
    CurrentDataSetup cs;
    cs.beams = 4;
    cs.cells = kCurrentCells;
    cs.newerPlatform = 1;
    current->Setup(cs);
    auto wave = std::make_unique<CWaveDataEx>();
    for (const OutputRecord& r : RecordsAfter(out, plan.HeadSize())) {
        ASSERT_TRUE(IsValidRecord(r.bytes.data(), r.bytes.size())) << int{r.id};
        if (r.id == 0x6A) {
            ASSERT_TRUE(current->AddRecord(nullptr, r.bytes.data(), r.bytes.size(), true));
        } else if (r.id >= 0x60) {
            ASSERT_TRUE(wave->AddRecord(nullptr, r.bytes.data(), r.bytes.size(), true))
                << int{r.id};
        }
    }
    // The last processed profile: velocities in mm/s, SNR to 0.01 dB.
    const CurrentQcResult& q = doc.m_qcResult;
    for (int b = 0; b < 4; ++b) {
        for (int c = 0; c < kCurrentCells; ++c) {
            const float v = q.vel[b][c];
            if (v == -9.0f) continue;
            EXPECT_NEAR(current->m_cells[c].velocity[b], std::trunc(v) * 0.001, 1e-9) << b << c;
            EXPECT_NEAR(current->m_cells[c].snr[b], q.snr[b][c], 0.01) << b << c;
        }
    }
    // The burst's parameters as the wave record holds them after the run.
    const WaveParameters& want = doc.m_waveData.GetWaveParameters();
    const WaveParameters& got = wave->GetWaveParameters();
    ASSERT_GT(Val(want.hm0), 0.0f);
    EXPECT_NEAR(Val(got.hm0), Val(want.hm0), 0.001);
    EXPECT_NEAR(Val(got.tp), Val(want.tp), 0.01);
    EXPECT_NEAR(Val(got.tm02), Val(want.tm02), 0.01);
    EXPECT_NEAR(Val(got.mdir), Val(want.mdir), 0.01);
    EXPECT_EQ(Val(got.err), Val(want.err));
    EXPECT_EQ(Val(wave->GetPreprocessBuffer().count), 512);
    EXPECT_EQ(wave->GetBurstTime().wMinute, 1);
}

// Bursts processed side by side on several threads give the bytes of the
// one-thread run; MAREVISK_PROCESSING_THREADS chooses one thread.
TEST(ProcessingBursts, ManyThreadsWriteTheBytesOfOne) {
    CProcessingSet set;
    CFixturePlanFile plan = BurstPlan(set, 7);
    set.Load(plan.Bytes());
    ASSERT_TRUE(set.Run(1));
    const std::vector<uint8_t> one = set.Output();
    EXPECT_EQ(set.Doc().GetProcessingStats().threads, 1);
    EXPECT_EQ(set.Doc().GetProcessingStats().burstsWritten, 7);
    for (int threads : {2, 3, 8}) {
        ASSERT_TRUE(set.Run(threads));
        EXPECT_EQ(set.Doc().GetProcessingStats().threads, threads);
        EXPECT_EQ(set.Doc().GetProcessingStats().burstsWritten, 7) << threads;
        // A bounded number of bursts waits for its turn, whatever the file's length.
        EXPECT_LE(set.Doc().GetProcessingStats().maxBurstsInFlight, 2 * threads + 2);
        EXPECT_GE(set.Doc().GetProcessingStats().maxBurstsInFlight, 1);
        EXPECT_TRUE(set.Output() == one) << threads;
    }
    ASSERT_EQ(setenv("MAREVISK_PROCESSING_THREADS", "1", 1), 0);
    ASSERT_TRUE(set.Run(0));
    EXPECT_EQ(set.Doc().GetProcessingStats().threads, 1);
    ASSERT_EQ(setenv("MAREVISK_PROCESSING_THREADS", "3", 1), 0);
    ASSERT_TRUE(set.Run(0));
    EXPECT_EQ(set.Doc().GetProcessingStats().threads, 3);
    unsetenv("MAREVISK_PROCESSING_THREADS");
    EXPECT_TRUE(set.Output() == one);
}

// A write that fails (the file-size limit stands in for a full disk) ends
// the run with false and leaves the old processed file as it was, and no
// temporary file behind; whatever the threads.
TEST(ProcessingBursts, FailedWriteLeavesTheOldFile) {
    for (int threads : {1, 4}) {
        CProcessingSet set;
        CFixturePlanFile plan = BurstPlan(set, 3);
        set.Load(plan.Bytes());
        const std::vector<uint8_t> old(3000, 0x5A);
        {
            std::FILE* f = std::fopen(set.Processed().c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(old.data(), 1, old.size(), f);
            std::fclose(f);
        }
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 4096;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool ok = set.Run(threads);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        EXPECT_FALSE(ok) << threads;
        EXPECT_FALSE(set.Doc().m_bProcessedFileFound);
        EXPECT_EQ(set.Output(), old) << threads;
        EXPECT_EQ(set.Names(), (std::vector<std::string>{"run_A0.klb", "run_A0.klp"}));
    }
}

// A view that has the old processed file mapped keeps reading the old bytes
// while a run replaces the file.
TEST(ProcessingBursts, MappingOfTheOldFileStaysValid) {
    CProcessingSet set;
    CFixturePlanFile plan = BurstPlan(set, 1);
    set.Load(plan.Bytes());
    ASSERT_TRUE(set.Run());
    const std::vector<uint8_t> first = set.Output();
    CMemMapFile map;
    ASSERT_TRUE(map.MapFile(set.Processed(), 1));
    ASSERT_EQ(map.GetViewLength(), first.size());
    set.Doc().m_profProcParam.LowSnrThresholdDb = 6.0;
    ASSERT_TRUE(set.Run());
    const std::vector<uint8_t> second = set.Output();
    ASSERT_NE(second, first);
    const uint8_t* view = map.Lock(CMemMapFile::kWaitForever);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), view));
    map.Unlock();
}

}  // namespace
