// The wave burst document of a plan file: load, burst index, navigation,
// reading one burst, commands and its workspace record.
#include "documents/bursttsdoc.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "documents/burstvalues.h"
#include "documents/navigation.h"
#include "documents/workspacerecords.h"
#include "tests/documents/wavedoctest.h"

using namespace wavedoctest;

namespace {

// Fixture that writes a synthetic plan and opens the one document on it. Opening reads no bursts,
// so a test calls Load, then Index, and can then move to a burst and read it.
class BurstDoc : public WaveDocTest {
  protected:
    // Writes the plan and opens a document on it.
    SWrittenPlan Load(const SClassicBurstPlan& p, const char* name = "site_B0.klp") {
        // The default name makes a second Load in the same test write to the same path and reopen
        // the same document, which is how several tests compare settings.
        SWrittenPlan w = WriteClassicWavePlan(dir.File(name), p);
        EXPECT_TRUE(Open(doc, w.path));
        return w;
    }
    // Builds the index with one header id and gives its slots.
    int Index(std::vector<double>* times = nullptr, std::vector<float>* values = nullptr) {
        // One id is enough, because the scan that collects a series also fills the burst index.
        // The battery values name their burst: 10.0 for burst 0, then 0.1 more for each following
        // burst.
        const int ids[] = {kWaveBattery};
        const double* t = nullptr;
        const float* v = nullptr;
        const int n = doc.GetTimeSeries(CBurstTSDoc::kRawIndexType, 1, ids, &t, &v);
        // The arrays belong to the document and a later scan reuses them, so the results are
        // copied out here.
        if (times && t) times->assign(t, t + n);
        if (values && v) values->assign(v, v + n);
        return n;
    }

    CBurstTSDoc doc;
};

TEST_F(BurstDoc, LoadReadsHeaderAndSpanButNoBursts) {
    CCountingView view;
    // Attached before the load so that the load's own update is counted. It has to be removed at
    // the end, because the document is a fixture member and outlives this local view.
    doc.AddView(&view);
    SClassicBurstPlan p;
    const SWrittenPlan w = Load(p);
    EXPECT_EQ(doc.GetTitle(), "site_B0:wave(raw)");
    EXPECT_EQ(doc.m_strSavedTitle, "site_B0:wave(raw)");
    EXPECT_EQ(workspace->m_rawFileInfo.m_path, w.path);
    EXPECT_EQ(workspace->m_rawFileInfo.m_stream2.m_recordId, 0x31);
    EXPECT_EQ(doc.GetBurstInterval(), 3600);
    EXPECT_DOUBLE_EQ(doc.GetBurstIntervalDays(), 3600 / 86400.0);
    EXPECT_EQ(doc.GetBurstCount(), 5);
    EXPECT_EQ(doc.EstimateBurstCount(), 5);
    EXPECT_EQ(doc.GetSamplesPerBurst(), 8);
    EXPECT_EQ(doc.GetStartTime(), TimeOf(w.clocks.front()));
    EXPECT_EQ(doc.GetEndTime(), TimeOf(w.clocks.back()));
    EXPECT_EQ(doc.GetShownStart(), TimeOf(w.clocks.front()));
    EXPECT_FALSE(doc.IsAstInstrument());
    EXPECT_FALSE(doc.IsQv3rtInstrument());
    // No index yet: the shown burst cannot be read.
    EXPECT_TRUE(doc.GetBurstIndex().empty());
    EXPECT_FALSE(doc.LoadCurrentBurst());
    // One update in total, from the load; the refused read of the burst sends none.
    EXPECT_EQ(view.hints, (std::vector<int64_t>{1}));
    EXPECT_TRUE(prompt.Texts().empty());
    doc.RemoveView(&view);
}

TEST_F(BurstDoc, SampleIntervalFollowsTheSamplingRateCode) {
    struct Case {
        uint16_t waveMode;
        double interval;
    };
    // The code gives the time between samples in seconds: 0x0001 means two samples a second, and
    // 0x0040 three samples in four seconds, which is 0.75 Hz.
    for (const Case c : {Case{0x0000, 1.0}, Case{0x0001, 0.5}, Case{0x0040, 1.3333333333333333}}) {
        SClassicBurstPlan p;
        p.blocks.waveMode = c.waveMode;
        Load(p);
        EXPECT_DOUBLE_EQ(doc.GetSampleInterval(), c.interval) << c.waveMode;
    }
}

TEST_F(BurstDoc, ReadingADataSetSetsTheWaveParameters) {
    // Without surface tracking the wave instrument's bursts take MLM on the
    // pressure spectrum; the end frequencies follow the sampling rate.
    SClassicBurstPlan p;
    p.blocks.waveMode = 0x0001;
    app.m_bReadingDataSet = true;
    workspace->m_waveProcParam.StartFrequency = 0.03;
    Load(p);
    // A reference, so the checks after each further Load see the parameters as that load left
    // them.
    const CWaveProcParam& w = workspace->m_waveProcParam;
    EXPECT_EQ(w.WaveMethod, 3);
    EXPECT_EQ(w.SpectrumType, 0);
    // Both limits stay just under a multiple of the sampling rate. At 2 Hz, half the rate is 1.0
    // and gives 0.99, and the full rate gives 1.99 for surface tracking. At 0.75 Hz below, 0.375
    // and 0.75 give 0.37 and 0.74.
    EXPECT_DOUBLE_EQ(w.EndFrequency, 0.99);
    EXPECT_DOUBLE_EQ(w.AstEndFrequency, 1.99);
    EXPECT_DOUBLE_EQ(w.StartFrequency, 0.03);  // left as it was

    // With surface tracking and no SUV: MLM with surface tracking, the
    // optimised spectrum.
    p.blocks.ast = true;
    p.blocks.waveMode = 0x0040;
    Load(p);
    EXPECT_EQ(w.WaveMethod, 4);
    EXPECT_EQ(w.SpectrumType, 2);
    EXPECT_DOUBLE_EQ(w.EndFrequency, 0.37);
    EXPECT_DOUBLE_EQ(w.AstEndFrequency, 0.74);

    // The wave-settings flag: the parameters come from the file.
    p.blocks.words = {{68, 0x4000}, {384, 1}, {386, 30}, {388, 400}, {394, 20}};
    // The frequencies are stored in thousandths: 30 at 386 is the start of 0.03, 400 at 388 the
    // end of 0.4 and 20 at 394 the step of 0.02. The 1 at 384 is the wave method itself. These
    // take precedence over the values derived from the sampling rate.
    Load(p);
    EXPECT_EQ(w.WaveMethod, 1);
    EXPECT_DOUBLE_EQ(w.StartFrequency, 0.03);
    EXPECT_DOUBLE_EQ(w.EndFrequency, 0.4);
    EXPECT_FLOAT_EQ(doc.GetWaveData().GetProcPar().frequencyStep, 0.02f);

    // Outside a data-set read nothing changes.
    app.m_bReadingDataSet = false;
    // A value that none of the loads above produced. With the words cleared, this plan gave method
    // 4 during a data-set read, so a 2 that survives shows that the load left the parameters
    // alone.
    workspace->m_waveProcParam.WaveMethod = 2;
    p.blocks.words.clear();
    Load(p);
    EXPECT_EQ(w.WaveMethod, 2);
}

TEST_F(BurstDoc, LoadFailures) {
    // The last two arguments of OpenDataFile go both ways: they carry the wanted span in and the
    // span really selected out. An empty time means that none is wanted.
    CSystemTime from, to;
    // No path: nothing at all.
    EXPECT_FALSE(doc.OpenDataFile("", CSystemTime(), CSystemTime(), from, to));
    // A file that is not there: quiet (no lack of memory).
    EXPECT_FALSE(doc.OpenDataFile(dir.File("none.klp"), CSystemTime(), CSystemTime(), from, to));
    EXPECT_TRUE(prompt.Texts().empty());
    // A file without a header.
    ASSERT_TRUE(WriteFixtureFile(dir.File("junk.klp"), FixtureBytes(4000, 0x11)));
    EXPECT_FALSE(doc.OpenDataFile(dir.File("junk.klp"), CSystemTime(), CSystemTime(), from, to));
    EXPECT_EQ(prompt.Texts(), (std::vector<std::string>{"Invalid data file header"}));
    // A span shorter than a second.
    prompt.Clear();
    SClassicBurstPlan p;
    const SWrittenPlan w = WriteClassicWavePlan(dir.File("a.klp"), p);
    // A single instant in a plan of five bursts is refused. The next test shows the exception, a
    // plan whose one burst lies at that instant.
    from = to = TimeOf(w.clocks[1]);
    EXPECT_FALSE(doc.OpenDataFile(w.path, CSystemTime(), CSystemTime(), from, to));
    ASSERT_EQ(prompt.Texts().size(), 1u);
    EXPECT_EQ(prompt.Texts()[0],
              "Invalid data file - Time span check failed.\r\n\r\nThis may be due to an "
              "incomplete processed data file.\r\nPlease try reprocessing.");
    // A plan without any wave burst has no span either.
    prompt.Clear();
    p.bursts = 0;
    const SWrittenPlan empty = WriteClassicWavePlan(dir.File("b.klp"), p);
    // Both still hold the instant of the case before; empty times ask for the file's own span, so
    // the refusal here comes from the lack of bursts.
    from.Clear();
    to.Clear();
    EXPECT_FALSE(doc.OpenDataFile(empty.path, CSystemTime(), CSystemTime(), from, to));
    EXPECT_EQ(prompt.Texts().size(), 1u);
}

// A plan of one burst has a record span under a second; it still opens, as
// one burst slot, whether the span is left to the file or is the burst's
// instant. A span that misses the burst is refused.
TEST_F(BurstDoc, APlanOfOneBurstShowsIt) {
    SClassicBurstPlan p;
    p.bursts = 1;
    const SWrittenPlan w = WriteClassicWavePlan(dir.File("one.klp"), p);
    const CSystemTime at = TimeOf(w.clocks[0]);
    struct Case {
        const char* name;
        CSystemTime from, to;
        bool opens;
    };
    // The instant has to match the burst: the same zero-length span an hour earlier is refused.
    const Case cases[] = {
        {"whole file", CSystemTime(), CSystemTime(), true},
        {"the burst's instant", at, at, true},
        {"an hour before it", TimeOf(FixtureClockAfter(w.clocks[0], -3600)),
         TimeOf(FixtureClockAfter(w.clocks[0], -3600)), false},
    };
    for (const Case& c : cases) {
        prompt.Clear();
        // Copies, because the open overwrites both times and the table is constant.
        CSystemTime from = c.from, to = c.to;
        ASSERT_EQ(doc.OpenDataFile(w.path, at, at, from, to), c.opens) << c.name;
        // A refusal is reported to the user exactly once, and a success says nothing.
        EXPECT_EQ(prompt.Texts().size(), c.opens ? 0u : 1u) << c.name;
        if (!c.opens) continue;
        // Also holds for the first case, which passed empty times: the open fills them with the
        // burst's own time.
        EXPECT_EQ(from, at) << c.name;
        EXPECT_EQ(to, at) << c.name;
        EXPECT_EQ(workspace->m_rawFileInfo.m_stream2.m_selectedCount, 1) << c.name;
        std::vector<double> times;
        std::vector<float> values;
        ASSERT_EQ(Index(&times, &values), 1) << c.name;
        EXPECT_DOUBLE_EQ(times[0], DateOf(w.clocks[0]));
        EXPECT_FLOAT_EQ(values[0], 10.0f);
        // A slot holds the file position of its burst's header, from which LoadCurrentBurst reads.
        EXPECT_EQ(doc.GetBurstIndex()[0], static_cast<int64_t>(w.headerOffsets[0]));
        ASSERT_TRUE(doc.LoadCurrentBurst()) << c.name;
        EXPECT_EQ(doc.GetWaveData().GetReceived(), 8);
        // The synthetic velocity is a tenth of the burst number plus a thousandth of the sample
        // number, so burst 0, sample 7 gives 0.007. A wrong burst or sample shows up in the value.
        EXPECT_FLOAT_EQ(doc.GetValue(7, kWaveVelocityBeam1), 0.007f);
    }
}

TEST_F(BurstDoc, TheWantedSpanBecomesTheSelection) {
    SClassicBurstPlan p;
    const SWrittenPlan w = WriteClassicWavePlan(dir.File("a.klp"), p);
    // The plan's times lie a minute outside the bursts, so the checks can tell whether a time came
    // from the plan or from the bursts.
    const CSystemTime planFirst = TimeOf(FixtureClockAfter(w.clocks.front(), -60));
    const CSystemTime planLast = TimeOf(FixtureClockAfter(w.clocks.back(), 60));
    // None wanted: the bursts' own span.
    CSystemTime from, to;
    ASSERT_TRUE(doc.OpenDataFile(w.path, planFirst, planLast, from, to));
    EXPECT_EQ(from, TimeOf(w.clocks.front()));
    EXPECT_EQ(to, TimeOf(w.clocks.back()));
    EXPECT_EQ(doc.GetBurstCount(), 5);
    const CDataInfo& s = workspace->m_rawFileInfo.m_stream2;
    // The plan's times are kept as the record span of the stream, apart from the selection, which
    // took the bursts' times.
    EXPECT_EQ(s.m_firstRecordTime, planFirst);
    EXPECT_EQ(s.m_lastRecordTime, planLast);
    // Two hours earlier: the selection starts there, and its first two
    // burst intervals show the first burst.
    from = TimeOf(FixtureClockAfter(w.clocks.front(), -7200));
    to.Clear();
    ASSERT_TRUE(doc.OpenDataFile(w.path, planFirst, planLast, from, to));
    EXPECT_EQ(from, TimeOf(FixtureClockAfter(w.clocks.front(), -7200)));
    EXPECT_EQ(to, TimeOf(w.clocks.back()));
    EXPECT_EQ(doc.GetStartTime(), from);
    // The span is two hours of lead plus four intervals between five bursts: 21600 s at 3600 s
    // each is six intervals, hence seven slots.
    EXPECT_EQ(doc.GetBurstCount(), 7);
    const int ids[] = {kWaveBattery};
    const float* v = nullptr;
    ASSERT_EQ(doc.GetTimeSeries(0x31, 1, ids, nullptr, &v), 7);
    // The two leading slots have no value of their own, although their index entries point at the
    // first burst.
    EXPECT_EQ(v[0], -99999.0f);
    EXPECT_EQ(v[1], -99999.0f);
    EXPECT_FLOAT_EQ(v[2], 10.0f);
    EXPECT_EQ(doc.GetBurstIndex()[0], static_cast<int64_t>(w.headerOffsets[0]));
    // Inside: the bursts of the span only.
    from = TimeOf(w.clocks[1]);
    to = TimeOf(w.clocks[3]);
    ASSERT_TRUE(doc.OpenDataFile(w.path, planFirst, planLast, from, to));
    EXPECT_EQ(from, TimeOf(w.clocks[1]));
    EXPECT_EQ(doc.GetBurstCount(), 3);
    ASSERT_EQ(doc.GetTimeSeries(0x31, 1, ids, nullptr, &v), 3);
    // Slots count from the start of the selection: slot 0 is now burst 1 of the file, with a
    // battery value of 10.1.
    EXPECT_FLOAT_EQ(v[0], 10.1f);
    EXPECT_FLOAT_EQ(v[2], 10.3f);
}

TEST_F(BurstDoc, MissingBurstsGiveSlotsThatShowTheNextBurst) {
    SClassicBurstPlan p;
    p.bursts = 6;
    // Bursts 1 to 3 are left out of the file but keep their numbers, so the writer's clocks and
    // header offsets are still indexed by burst number.
    p.missing = {1, 2, 3};
    const SWrittenPlan w = Load(p);
    // Drops what the load logged, so that the counts below belong to the index scan alone.
    app.m_log.clear();
    std::vector<double> times;
    std::vector<float> values;
    ASSERT_EQ(Index(&times, &values), 6);
    const std::vector<int64_t>& index = doc.GetBurstIndex();
    ASSERT_EQ(index.size(), 6u);
    EXPECT_EQ(index[0], static_cast<int64_t>(w.headerOffsets[0]));
    for (int k : {1, 2, 3}) {
        EXPECT_EQ(values[k], -99999.0f) << k;
        // A gap slot still has the time at which its burst was due, so the time axis stays evenly
        // spaced.
        EXPECT_DOUBLE_EQ(times[k], DateOf(w.clocks[k])) << k;
        EXPECT_EQ(index[k], static_cast<int64_t>(w.headerOffsets[4])) << k;
    }
    EXPECT_FLOAT_EQ(values[0], 10.0f);
    EXPECT_FLOAT_EQ(values[4], 10.4f);
    EXPECT_FLOAT_EQ(values[5], 10.5f);
    EXPECT_EQ(index[5], static_cast<int64_t>(w.headerOffsets[5]));
    // The slots filled go to the stream's counters and the properties pane.
    EXPECT_EQ(workspace->m_rawFileInfo.m_stream2.m_counters[0], 6);
    // The counter includes the gap slots: it is 6 although the file holds three bursts.
    EXPECT_FLOAT_EQ(doc.GetValue(0, kWaveBurstCounter), 6.0f);
    EXPECT_EQ(CountLog("UpdatePropertiesPane " + w.path), 1);
    EXPECT_EQ(app.m_log.back(), "Step 100");

    // A gap slot reads the burst after the gap.
    ASSERT_FALSE(doc.GoToBurst(2));
    ASSERT_TRUE(doc.LoadCurrentBurst());
    EXPECT_FLOAT_EQ(doc.GetValue(0, kWaveBattery), 10.4f);
    // The synthetic pressure is the burst number plus a hundredth of the sample number: 4.03 is
    // sample 3 of burst 4, the first one after the gap.
    EXPECT_FLOAT_EQ(doc.GetValue(3, kWaveSamplePressure), 4.03f);
}

TEST_F(BurstDoc, SeriesOfSeveralIdsAreIdMajor) {
    SClassicBurstPlan p;
    p.bursts = 3;
    Load(p);
    const int ids[] = {kWaveBattery, kWaveHeading, kWaveMaxPressure};
    const double* t = nullptr;
    const float* v = nullptr;
    ASSERT_EQ(doc.GetTimeSeries(0x31, 3, ids, &t, &v), 3);
    EXPECT_FLOAT_EQ(v[0], 10.0f);
    EXPECT_FLOAT_EQ(v[2], 10.2f);
    // With n slots, the value of the i-th id in slot k is at i * n + k. Here n is 3, so the
    // heading of burst 1 is at 3 + 1.
    EXPECT_FLOAT_EQ(v[3 + 1], 1.0f);  // heading of burst 1
    EXPECT_FLOAT_EQ(v[6 + 2], 2.5f);  // maximum pressure of burst 2
    // The times are repeated for each id, so one position serves both arrays.
    EXPECT_DOUBLE_EQ(t[6 + 2], t[2]);
    // The arrays are reused: a second scan hands out the same storage.
    const float* first = v;
    ASSERT_EQ(doc.GetTimeSeries(0x31, 3, ids, &t, &v), 3);
    // A caller that keeps these pointers will see them overwritten by the next scan, and must copy
    // what it needs for longer.
    EXPECT_EQ(v, first);
}

TEST_F(BurstDoc, NavigationCodes) {
    SClassicBurstPlan p;
    Load(p);
    ASSERT_EQ(Index(), 5);
    struct Case {
        int32_t code;
        int32_t from;
        int32_t step;
        bool atEnd;
        int32_t to;
    };
    // Negative numbers are commands and the others are slots. Code -6 moves forward and -2 back by
    // the playback step, both held inside the range: -6 from 1 with step 2 gives 3, and -2 from 0
    // stays at 0. Code -1 leads from 3 to the first slot, -7 from 0 to the last, and -3 and -5
    // stay where they are.
    const Case cases[] = {
        {-1, 3, 1, false, 0}, {-7, 0, 1, false, 4}, {-6, 4, 1, true, 4},  {-6, 1, 2, false, 3},
        {-2, 0, 1, false, 0}, {-2, 3, 2, false, 1}, {-4, 4, 1, false, 4}, {2, 0, 1, false, 2},
        {99, 1, 1, true, 4},  {-3, 2, 1, false, 2}, {-5, 2, 1, false, 2},
    };
    for (const Case& c : cases) {
        doc.m_viewSettings.PlaybackStep = c.step;
        doc.GoToBurst(c.from);
        // The result tells that a move ran into the end, not that the last slot is shown: -6 from
        // 4 gives true, as does slot 99, which is cut to 4, while -7 arrives at 4 and gives false.
        EXPECT_EQ(doc.GoToBurst(c.code), c.atEnd) << c.code << " from " << c.from;
        EXPECT_EQ(doc.GetCurrentBurst(), c.to) << c.code << " from " << c.from;
    }
    // Each move clears the burst that was read.
    doc.GoToBurst(1);
    ASSERT_TRUE(doc.LoadCurrentBurst());
    EXPECT_GT(doc.GetWaveData().GetReceived(), 0);
    doc.GoToBurst(-4);
    // After a move the new burst has to be read again before its values are asked for; the old
    // burst's samples do not linger under the new position.
    EXPECT_EQ(doc.GetWaveData().GetReceived(), 0);
    // Nothing to move over.
    EXPECT_EQ(Navigate(-1, 0, 0, 1).position, -1);
    // With no slots, a step forward reports the end at once, so a caller that steps until the end
    // stops.
    EXPECT_TRUE(Navigate(-6, -1, 0, 1).atEnd);
}

TEST_F(BurstDoc, TheShownBurstIsReadFromItsOffset) {
    SClassicBurstPlan p;
    p.cells = 3;
    const SWrittenPlan w = Load(p);
    ASSERT_EQ(Index(), 5);
    doc.GoToBurst(3);
    ASSERT_TRUE(doc.LoadCurrentBurst());
    const CWaveDataEx& wave = doc.GetWaveData();
    EXPECT_TRUE(wave.IsBurstComplete());
    EXPECT_EQ(wave.GetReceived(), 8);
    EXPECT_EQ(CSystemTime(wave.GetBurstTime()), TimeOf(w.clocks[3]));
    // Burst 3, sample 7: 0.3 from the burst and 0.007 from the sample.
    EXPECT_FLOAT_EQ(doc.GetValue(7, kWaveVelocityBeam1), 0.307f);
    EXPECT_FLOAT_EQ(doc.GetValue(0, kWaveAmplitudeBeam1 + 1), 61.0f);
    // Half of the amplitude of 61 at the same id offset.
    EXPECT_FLOAT_EQ(doc.GetValue(0, kWaveSnrBeam1 + 1), 30.5f);
    EXPECT_FLOAT_EQ(doc.GetValue(0, kWaveCorrelationBeam1 + 2), 88.0f);
    // The surface-tracking distance only where its quality is not 0.
    EXPECT_FLOAT_EQ(doc.GetValue(0, kWaveAstDistance), -99999.0f);
    EXPECT_FLOAT_EQ(doc.GetValue(1, kWaveAstDistance), 5.001f);
    EXPECT_FLOAT_EQ(doc.GetValue(1, kWaveLeadingEdge), 4.0f);
    EXPECT_FLOAT_EQ(doc.GetValue(1, kWaveLeQuality), 7.0f);
    // The header values.
    EXPECT_FLOAT_EQ(doc.GetValue(0, kWaveMinPressure), 3.0f);
    // Maximum less minimum pressure of the header: 3.5 - 3.0.
    EXPECT_FLOAT_EQ(doc.GetValue(0, kWavePressureRange), 0.5f);
    EXPECT_FLOAT_EQ(doc.GetValue(0, kWaveHeading), 3.0f);
    // Sample numbers beyond what the burst holds, or beyond the store.
    for (int i : {-1, 8, 16384, 1 << 30})
        EXPECT_EQ(doc.GetValue(i, kWaveSamplePressure), -99999.0f);
    // Ids without a value.
    for (int id : {16, 21, 26, 237, 46, 99, 118, 199, 300})
        EXPECT_EQ(doc.GetValue(0, id), -99999.0f) << id;
}

TEST_F(BurstDoc, AnIndexEntryBeyondTheFileIsNotRead) {
    SClassicBurstPlan p;
    const SWrittenPlan w = Load(p);
    ASSERT_EQ(Index(), 5);
    // The file is cut short after the index was built.
    std::filesystem::resize_file(w.path, w.headerOffsets[2] + 10);
    // The cut lies ten bytes into burst 2, so the stored position of burst 3 is now past the end,
    // while burst 1 is still whole. The index itself is not rebuilt.
    doc.GoToBurst(3);
    EXPECT_FALSE(doc.LoadCurrentBurst());
    doc.GoToBurst(1);
    // The failed read leaves the document usable for the bursts that remain.
    EXPECT_TRUE(doc.LoadCurrentBurst());
    EXPECT_FLOAT_EQ(doc.GetValue(0, kWaveBattery), 10.1f);
}

// The records of one burst file after the blocks; the offset of the first.
size_t WriteRecords(const std::string& path, const std::vector<FixtureBytes>& records) {
    const ClassicBlocks blocks = MakeWaveBlocks({});
    CClassicFileWriter w(kFamilyWave);
    w.Hardware(blocks.hardware).Head(blocks.head).User(blocks.user);
    for (const FixtureBytes& r : records) w.Bytes(r);
    EXPECT_TRUE(w.WriteTo(path));
    // The first record follows the three blocks directly, so its position is the sum of their
    // sizes. The tests seek there before they call ReadBurst.
    return blocks.hardware.size() + blocks.head.size() + blocks.user.size();
}

// An older burst header: samples at 4-5, its clock at 12-17 (year at 16).
FixtureBytes OlderHeader(uint16_t samples, const FixtureClock& c, bool withYear) {
    CRecordBuilder b(0x06, 36);
    b.U16(4, samples).Clock(c, 12);
    // The year byte alone marks a header without a clock: month, day and time stay filled in, and
    // the reader still has to pass them over.
    if (!withYear) b.U8(16, 0);
    return b.Finish();
}

FixtureBytes DiagnosticsRecord(const FixtureClock& c) {
    CRecordBuilder b(0x80, 32);
    // The fields are scaled integers. 125 is a battery of 12.5, 15100 a sound speed of 1510.0,
    // 4500 a heading of 45.0, -30 a pitch of -0.3, 45 a roll of 0.45 and 1234 a temperature of
    // 12.34.
    b.Clock(c).U16(14, 125).U16(16, 15100).U16(18, 4500).I16(20, -30).I16(22, 45);
    b.U16(28, 1234);
    return b.Finish();
}

TEST_F(BurstDoc, OlderHeaderTakesTheDiagnosticsClockOnlyWithoutItsOwn) {
    const FixtureClock own{2004, 3, 2, 1, 10, 20};
    const FixtureClock diag{2005, 7, 8, 9, 30, 40};
    for (const bool withYear : {false, true}) {
        const std::string path = dir.File(withYear ? "with.klp" : "without.klp");
        const size_t at =
            WriteRecords(path, {OlderHeader(16, own, withYear), DiagnosticsRecord(diag)});
        CMappedRead file;
        ASSERT_TRUE(file.Open(path, 1, 3, 1));
        // ReadBurst starts at the buffer's current position and looks for no burst by itself, so
        // the seek has to come first.
        ASSERT_TRUE(file.Buffer().Seek(std::streampos(at)));
        // Succeeds on the header alone: sixteen samples are announced and none follow.
        ASSERT_TRUE(doc.ReadBurst(file));
        const CWaveDataEx& wave = doc.GetWaveData();
        // The header was taken: its checksum is its own.
        EXPECT_EQ(wave.GetHeader().sampleCount, 16) << withYear;
        const CSystemTime t(wave.GetRecordTime());
        EXPECT_EQ(t, TimeOf(withYear ? own : diag)) << withYear;
        // Battery, sound speed, attitude and temperature always from the
        // diagnostics record.
        EXPECT_DOUBLE_EQ(wave.GetHeader().battery, 12.5);
        EXPECT_DOUBLE_EQ(wave.GetHeader().soundSpeed, 1510.0);
        EXPECT_DOUBLE_EQ(wave.GetHeader().heading, 45.0);
        EXPECT_DOUBLE_EQ(wave.GetHeader().pitch, -0.3);
        EXPECT_DOUBLE_EQ(wave.GetHeader().roll, 0.45);
        EXPECT_DOUBLE_EQ(wave.GetHeader().temperature, 12.34);
    }
}

TEST_F(BurstDoc, OlderHeaderAloneKeepsItsOwnFields) {
    const FixtureClock own{2004, 3, 2, 1, 10, 20};
    const std::string path = dir.File("a.klp");
    FixtureClassicWaveSample s;
    s.velocity[0] = 321;
    const size_t at =
        WriteRecords(path, {OlderHeader(2, own, true), ClassicWaveSampleRecord(0x30, s),
                            ClassicWaveSampleRecord(0x30, s)});
    CMappedRead file;
    ASSERT_TRUE(file.Open(path, 1, 3, 1));
    ASSERT_TRUE(file.Buffer().Seek(std::streampos(at)));
    ASSERT_TRUE(doc.ReadBurst(file));
    const CWaveDataEx& wave = doc.GetWaveData();
    EXPECT_EQ(CSystemTime(wave.GetRecordTime()), TimeOf(own));
    // This header brings no battery value, and no diagnostics record follows to supply one.
    EXPECT_DOUBLE_EQ(wave.GetHeader().battery, 0.0);
    EXPECT_EQ(wave.GetReceived(), 2);
    // Complete because the two samples announced are the two that were read.
    EXPECT_TRUE(wave.IsBurstComplete());
    EXPECT_FLOAT_EQ(wave.GetSample(1)->velocity[0][0], 0.321f);
}

TEST_F(BurstDoc, BurstStartedBy0x12DecodesItsSamplesWithoutAHeader) {
    FixtureWaveHeader h;
    h.samples = 3;
    h.cells = 1;
    h.battery = 111;
    FixtureClassicWaveSample first, second;
    // The two bursts differ in velocity, 0.01 against 0.02 once scaled, so the last check can tell
    // whose samples were decoded.
    first.velocity[0] = 10;
    second.velocity[0] = 20;
    const std::string path = dir.File("a.klp");
    std::vector<FixtureBytes> records = {WaveHeaderRecord(h)};
    for (int i = 0; i < 3; ++i) records.push_back(ClassicWaveSampleRecord(0x30, first));
    const FixtureBytes start = CRecordBuilder(0x12, 42).Clock(FixtureClock{}).Finish();
    records.push_back(start);
    // Written with the id 0x36 where the first burst used 0x30; both are decoded as samples.
    for (int i = 0; i < 3; ++i) records.push_back(ClassicWaveSampleRecord(0x36, second));
    records.push_back(WaveHeaderRecord(h));
    const size_t at = WriteRecords(path, records);
    size_t startAt = at;
    // Adds up the header and the three samples of the first burst, which gives the position of the
    // 0x12 record.
    for (int i = 0; i < 4; ++i) startAt += records[static_cast<size_t>(i)].size();

    CMappedRead file;
    ASSERT_TRUE(file.Open(path, 1, 3, 1));
    ASSERT_TRUE(file.Buffer().Seek(std::streampos(at)));
    // This read has to come first: the 0x12 record brings no sample count, so the second burst
    // relies on the 3 announced in this header.
    ASSERT_TRUE(doc.ReadBurst(file));
    EXPECT_EQ(doc.GetWaveData().GetReceived(), 3);
    // The next burst begins with 0x12: its samples go into the wave record
    // on the last header's terms.
    doc.GoToBurst(-4);
    // The move before this dropped the samples but not the header's terms, which the next read
    // needs.
    ASSERT_TRUE(file.Buffer().Seek(std::streampos(startAt)));
    ASSERT_TRUE(doc.ReadBurst(file));
    const CWaveDataEx& wave = doc.GetWaveData();
    EXPECT_EQ(wave.GetReceived(), 3);
    EXPECT_TRUE(wave.IsBurstComplete());
    EXPECT_FLOAT_EQ(wave.GetSample(2)->velocity[0][0], 0.02f);
    // 111 in the header of the first burst, still in force for the second.
    EXPECT_DOUBLE_EQ(wave.GetHeader().battery, 11.1);
}

TEST_F(BurstDoc, ReadBurstEndsAtTheNextBurstOrAForeignRecord) {
    FixtureWaveHeader h;
    // Four samples are announced, of which two come before the 0x11 record and one after it.
    h.samples = 4;
    h.cells = 1;
    FixtureClassicWaveSample s;
    const std::string path = dir.File("a.klp");
    // A current profile (0x2B) is passed over, a sensor record (0x11) ends
    // the burst.
    const size_t at =
        WriteRecords(path, {WaveHeaderRecord(h), ClassicWaveSampleRecord(0x30, s),
                            CRecordBuilder(0x2B, 56).Clock(FixtureClock{}).Finish(),
                            ClassicWaveSampleRecord(0x30, s), CRecordBuilder(0x11, 28).Finish(),
                            ClassicWaveSampleRecord(0x30, s)});
    CMappedRead file;
    ASSERT_TRUE(file.Open(path, 1, 3, 1));
    ASSERT_TRUE(file.Buffer().Seek(std::streampos(at)));
    ASSERT_TRUE(doc.ReadBurst(file));
    // The samples on both sides of the 0x2B record count; the one behind the 0x11 record is not
    // reached.
    EXPECT_EQ(doc.GetWaveData().GetReceived(), 2);
    // ReadBurst returned true all the same, so its result does not mean a full burst;
    // IsBurstComplete has to be asked as well.
    EXPECT_FALSE(doc.GetWaveData().IsBurstComplete());
    // An incomplete burst is not processed.
    EXPECT_FALSE(doc.ProcessShownBurst());
}

TEST_F(BurstDoc, SeriesPointsFollowTheSamplesPerBurst) {
    struct Case {
        int samples;
        int points;
    };
    // Long bursts are cut to a power of two, 2400 to 2048 and 20000 to 16384, while 300 is kept as
    // it is.
    for (const Case c : {Case{2400, 2048}, Case{300, 300}, Case{20000, 16384}, Case{1024, 1024}}) {
        SClassicBurstPlan p;
        p.blocks.samples = c.samples;
        p.announced = c.samples;
        // The header announces the full count but four samples are stored, so the number of points
        // must follow from the announced count.
        p.written = 4;
        p.bursts = 2;
        const SWrittenPlan w = Load(p, "series.klp");
        ASSERT_EQ(Index(), 2);
        const int ids[] = {kWaveSamplePressure, kWaveVelocityBeam1};
        const double* t = nullptr;
        const float* v = nullptr;
        ASSERT_EQ(doc.GetBurstSeries(2, ids, &t, &v), c.points) << c.samples;
        // Distance between the series of two ids: pressure fills the points from 0 and velocity
        // those from m.
        const int m = c.points;
        EXPECT_DOUBLE_EQ(t[0], DateOf(w.clocks[0]));
        // One second between samples, expressed in days like the other times.
        EXPECT_NEAR(t[3], DateOf(w.clocks[0]) + 3.0 / 86400.0, 1e-9);
        EXPECT_FLOAT_EQ(v[3], 0.03f);
        EXPECT_FLOAT_EQ(v[m + 3], 0.003f);
        // Beyond the samples the burst holds: missing, with continued times.
        EXPECT_EQ(v[4], -99999.0f);
        EXPECT_EQ(v[m - 1], -99999.0f);
        EXPECT_EQ(v[2 * m - 1], -99999.0f);
        // The times run on at the same step to the last point, so the axis is complete even where
        // values are missing.
        EXPECT_NEAR(t[m - 1], DateOf(w.clocks[0]) + (m - 1) / 86400.0, 1e-9);
    }
}

TEST_F(BurstDoc, SurfaceTrackingDoublesThePointsOfClassicFiles) {
    SClassicBurstPlan p;
    p.blocks.ast = true;
    p.blocks.samples = 1024;
    p.blocks.waveMode = 0x0001;  // 0.5 s between samples
    p.announced = 1024;
    p.written = 1024;
    p.cells = 1;
    p.sampleId = 0x36;
    p.bursts = 2;
    const SWrittenPlan w = Load(p);
    ASSERT_TRUE(doc.IsAstInstrument());
    ASSERT_EQ(Index(), 2);
    // The move clears what was read. No LoadCurrentBurst is needed afterwards, because the series
    // call reads the shown burst itself.
    doc.GoToBurst(1);
    const int ids[] = {kWaveAstDistance, kWaveAstQuality};
    const double* t = nullptr;
    const float* v = nullptr;
    // Twice the 1024 samples at half their interval: 0.25 s instead of 0.5 s, so the series covers
    // the same length of time.
    ASSERT_EQ(doc.GetBurstSeries(2, ids, &t, &v), 2048);
    EXPECT_NEAR(t[1] - t[0], 0.25 / 86400.0, 1e-10);
    EXPECT_DOUBLE_EQ(t[0], DateOf(w.clocks[1]));
    EXPECT_EQ(v[0], -99999.0f);     // quality 0
    EXPECT_FLOAT_EQ(v[1], 5.001f);  // above the window offset
    EXPECT_FLOAT_EQ(v[2048 + 2], 2.0f);
    // The synthetic distance is 5 plus a thousandth of the sample number: 5 + 1.022 for sample
    // 1022.
    EXPECT_FLOAT_EQ(v[1022], 6.022f);
    // The 1024 distances fill the first 1024 points, and the points behind them are missing.
    for (int c : {1024, 1500, 2047}) EXPECT_EQ(v[c], -99999.0f) << c;
}

TEST(DirectionSpectrumScale, SmallestDecadeThatReachesOnePerDirection) {
    struct Case {
        double largest;
        int directions;
        bool roundUp;
        double scale;
    };
    // The largest value is divided by the number of directions and brought to one significant
    // digit. 0.234 / 10 is 0.0234, which gives 0.03 rounded up and 0.02 to the nearest; 2.5 gives
    // 3 either way. 9.99 / 10 rounds up into the next decade, to 1.0. Zero and negative values
    // give the fixed 0.25.
    const Case cases[] = {
        {0.234, 10, true, 0.03}, {0.234, 10, false, 0.02}, {25.0, 10, true, 3.0},
        {25.0, 10, false, 3.0},  {9.99, 10, true, 1.0},    {0.0, 10, true, 0.25},
        {-1.0, 37, false, 0.25}, {1e-7, 37, true, 3e-9},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(DirectionSpectrumScale(c.largest, c.directions, c.roundUp), c.scale, 1e-12)
            << c.largest << " " << c.roundUp;
}

TEST_F(BurstDoc, CommandsOfTheDocument) {
    SClassicBurstPlan p;
    Load(p);
    CCountingView view;
    doc.AddView(&view);
    // Load has logged progress and pane updates; the comparison below needs the commands' calls
    // alone.
    app.m_log.clear();
    EXPECT_TRUE(doc.OnCmdMsg(CBurstTSDoc::kCmdViewSettings));
    EXPECT_TRUE(doc.OnCmdMsg(CBurstTSDoc::kCmdProcessingSettings));
    EXPECT_TRUE(doc.OnCmdMsg(CBurstTSDoc::kCmdProcessingStart));
    EXPECT_TRUE(doc.OnCmdMsg(CBurstTSDoc::kCmdProcessingPreview));
    // 50 and 12 are the page sets kPagesWaveView and kPagesProcessing. Start and preview both end
    // in the application's ProcessData.
    EXPECT_EQ(app.m_log,
              (std::vector<std::string>{"ViewSheet Init 50", "ViewSheet Show", "ProcSheet Init 12",
                                        "ProcSheet Show", "ProcessData", "ProcessData"}));
    EXPECT_EQ(app.m_viewSheet.m_doc, &doc);
    // Show data gaps: toggled, nothing read, the views updated.
    app.m_log.clear();
    EXPECT_TRUE(doc.OnCmdMsg(CBurstTSDoc::kCmdShowDataGaps));
    EXPECT_EQ(doc.m_viewSettings.ShowDataGaps, 1);
    EXPECT_EQ(app.m_log, (std::vector<std::string>{"Wait", "EndWait"}));
    // The view was attached after the load, so this single update comes from the toggle.
    EXPECT_EQ(view.hints, (std::vector<int64_t>{1}));
    EXPECT_TRUE(doc.OnCmdMsg(CBurstTSDoc::kCmdShowDataGaps));
    EXPECT_EQ(doc.m_viewSettings.ShowDataGaps, 0);
    // False for an id that the document does not handle, which lets the caller offer the command
    // elsewhere.
    EXPECT_FALSE(doc.OnCmdMsg(32927));

    CCmdUI gaps(CBurstTSDoc::kCmdShowDataGaps);
    ASSERT_TRUE(doc.OnUpdateCmdUI(gaps));
    // The menu state is separate from the command: OnCmdMsg carried out the same id above.
    EXPECT_EQ(gaps.m_enabled, std::optional<bool>(false));
    EXPECT_EQ(gaps.m_checked, std::optional<bool>(false));
    CCmdUI start(CBurstTSDoc::kCmdProcessingStart);
    ASSERT_TRUE(doc.OnUpdateCmdUI(start));
    // The result true means that the document knows the item; an empty state means that it had no
    // reason to change it. Averaged data is such a reason for the start command, but not for the
    // preview.
    EXPECT_FALSE(start.m_enabled.has_value());  // left alone
    workspace->m_bAveragedData = true;
    ASSERT_TRUE(doc.OnUpdateCmdUI(start));
    EXPECT_EQ(start.m_enabled, std::optional<bool>(false));
    CCmdUI preview(CBurstTSDoc::kCmdProcessingPreview);
    ASSERT_TRUE(doc.OnUpdateCmdUI(preview));
    EXPECT_FALSE(preview.m_enabled.has_value());
    CCmdUI settings(CBurstTSDoc::kCmdProcessingSettings);
    EXPECT_FALSE(doc.OnUpdateCmdUI(settings));
    doc.RemoveView(&view);
}

// ---------------------------------------------------------------------------
// The workspace record and the templates

// A view that stores a marker of its own: an int32.
class CMarkerView : public CView, public CBurstGraphView {
  public:
    explicit CMarkerView(const char* name) : m_name(name) {}
    // View records are found by class name, so this one class can play each of the wave views by
    // taking its name.
    const char* GetRuntimeClassName() const override { return m_name; }
    // Four bytes per view. The reader registered in WaveTemplates takes the same four, and the two
    // have to change together.
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring())
            ar.WriteI32(marker);
        else
            marker = ar.ReadI32();
    }
    void CreateDefaultGraph() override { ++defaultGraphs; }
    // Not owned; the names passed in are string literals, which outlive the view.
    const char* m_name;
    int32_t marker = 0;
    int defaultGraphs = 0;
};

// The child frame of a wave document: its main view and the three panes,
// by the main view's class.
class CWaveFrame : public CMDIChildWnd {
  public:
    bool OnCreateClient(CCreateContext& context) override {
        // The processed document derives from the raw one, so the test has to ask for the derived
        // class; asking for the raw class would match both.
        const bool processed = dynamic_cast<CBurstTSProcDoc*>(context.m_pCurrentDoc) != nullptr;
        const std::vector<const char*> classes =
            processed ? std::vector<const char*>{"CPEContourView", "CBurstTSProcView",
                                                 "CBurstProcView", "CBurstContourView"}
                      : std::vector<const char*>{"CBurstTSView", "CBurstView", "CBurstProcView",
                                                 "CBurstContourView"};
        // The order of the names is the order of the views, and so the order in which their
        // records are stored and read back.
        for (const char* c : classes)
            AddView(std::make_unique<CMarkerView>(c), context.m_pCurrentDoc);
        return true;
    }
};

std::vector<CMarkerView*> Markers(const CDocument& doc) {
    std::vector<CMarkerView*> out;
    // Unchecked cast: it holds because CWaveFrame creates nothing but marker views. A document
    // with another kind of view attached must not be passed in.
    for (CView* v : doc.GetViews()) out.push_back(static_cast<CMarkerView*>(v));
    return out;
}

class WaveTemplates : public BurstDoc {
  protected:
    void SetUp() override {
        BurstDoc::SetUp();
        RegisterWaveDocTemplates(
            app.m_templates, [] { return std::make_unique<CWaveFrame>(); }, nullptr, nullptr);
        // Six names cover both documents: four views each, two of them shared. A restored view
        // finds its reader under its name.
        for (const char* cls : {"CBurstTSView", "CBurstView", "CBurstProcView", "CBurstContourView",
                                "CPEContourView", "CBurstTSProcView"})
            records.push_back(std::make_unique<CViewRecordRegistration>(
                cls, MakeViewRecordKind<CMarkerView>([](CArchive& ar) { return ar.ReadI32(); },
                                                     [](CMarkerView& v, const int32_t& value) {
                                                         // Reading and applying are separate steps: the
                                                         // number is first taken from the archive without a
                                                         // view, and put into the view afterwards.
                                                         v.marker = value;
                                                         return true;
                                                     })));
    }
    CMyMultiDocTemplate* Template(EDocTemplate kind) { return app.m_templates.Get(kind); }

    // Holds the registrations for as long as the test runs.
    std::vector<std::unique_ptr<CViewRecordRegistration>> records;
};

TEST_F(WaveTemplates, WorkspaceRecordHoldsTitlePlacementAndFourViewsPerFrame) {
    for (const EDocTemplate kind : {EDocTemplate::BurstTS, EDocTemplate::BurstTSProc}) {
        CMyMultiDocTemplate* tmpl = Template(kind);
        ASSERT_NE(tmpl, nullptr);
        auto* stored = dynamic_cast<CBurstTSDoc*>(tmpl->OpenDocumentFile(nullptr, true));
        ASSERT_NE(stored, nullptr);
        // The template has already opened the first frame; this adds the second, so there are
        // eight views.
        ASSERT_NE(stored->AddFrame(), nullptr);
        stored->SetTitle("site:wave");
        stored->m_framePlacement.showCmd = 3;
        stored->m_framePlacement.rcNormalPosition.right = 640;
        int32_t n = 1;
        // Numbered 1 to 8 across both frames, so that a swapped view or frame shows after loading.
        for (CMarkerView* v : Markers(*stored)) v->marker = n++;
        ASSERT_EQ(stored->CollectFrameViews().size(), 2u);

        CArchive out;
        tmpl->Serialize(out);
        CArchive expected;
        // One document; after its class name, title and placement come the number of frames, 2,
        // and of views, 8, then the views' own records. The comparison is byte for byte, so a
        // change in this order would make stored workspaces unreadable.
        expected.WriteI32(1);
        expected.WriteString(stored->GetRuntimeClassName());
        expected.WriteString("site:wave");
        WritePlacement(expected, stored->m_framePlacement);
        expected.WriteI32(2);
        expected.WriteI32(8);
        for (int32_t i = 1; i <= 8; ++i) expected.WriteI32(i);
        EXPECT_EQ(out.Bytes(), expected.Bytes());

        // Read back: the second frame opened, each view its own marker.
        const WINDOWPLACEMENT placement = stored->m_framePlacement;
        // Destroys the stored document, which is why its placement was copied first and why the
        // pointer is not used after this.
        tmpl->CloseAllDocuments(false);
        app.m_bLoadingWorkspace = true;
        CArchive in(out.Bytes().data(), out.Bytes().size());
        app.m_templates.LoadBlock(in);
        app.m_bLoadingWorkspace = false;
        // The record has to be consumed to its last byte, or whatever follows it in a workspace
        // would be read from the wrong place.
        EXPECT_EQ(in.Remaining(), 0u);
        ASSERT_EQ(tmpl->GetDocumentCount(), 1u);
        auto* loaded = dynamic_cast<CBurstTSDoc*>(tmpl->GetFirstDocument());
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->m_strSavedTitle, "site:wave");
        EXPECT_EQ(loaded->m_framePlacement, placement);
        EXPECT_EQ(loaded->GetFrames().size(), 2u);
        std::vector<int32_t> markers;
        for (CMarkerView* v : Markers(*loaded)) markers.push_back(v->marker);
        EXPECT_EQ(markers, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));

        loaded->CreateDefaultGraphs();
        // Exactly one, so loading created no default graphs of its own and the call reached each
        // of the eight views.
        for (CMarkerView* v : Markers(*loaded)) EXPECT_EQ(v->defaultGraphs, 1);
        // Leaves the templates empty before the next kind is tried.
        tmpl->CloseAllDocuments(false);
    }
}

TEST_F(WaveTemplates, DamagedWorkspaceRecordsCreateNothing) {
    for (const int32_t frames : {-1, 1000000, 65}) {
        CArchive out;
        out.WriteI32(1);
        out.WriteString("CBurstTSDoc");
        out.WriteString("t");
        WritePlacement(out, WINDOWPLACEMENT{});
        out.WriteI32(frames);
        // Kept at four views per frame, so the two counts agree with each other and the number of
        // frames has to be refused on its own account or for the eight markers that follow.
        out.WriteI32(frames * 4);
        for (int i = 0; i < 8; ++i) out.WriteI32(i);
        CArchive in(out.Bytes().data(), out.Bytes().size());
        EXPECT_THROW(app.m_templates.LoadBlock(in), CArchiveError) << frames;
        // The exception must not leave a half-built document in the template.
        EXPECT_EQ(Template(EDocTemplate::BurstTS)->GetDocumentCount(), 0u) << frames;
    }
}

TEST_F(WaveTemplates, TheOpenDataRoadReusesTheDocument) {
    CMyMultiDocTemplate* tmpl = Template(EDocTemplate::BurstTS);
    CBurstTSDoc* first = CBurstTSDoc::FindOrCreate(*tmpl);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CBurstTSDoc::FindOrCreate(*tmpl), first);
    EXPECT_EQ(tmpl->GetDocumentCount(), 1u);
    // Loaded again, the document starts anew: no index, the first burst.
    SClassicBurstPlan p;
    const SWrittenPlan a = WriteClassicWavePlan(dir.File("a.klp"), p);
    ASSERT_TRUE(Open(*first, a.path));
    const int ids[] = {kWaveBattery};
    ASSERT_EQ(first->GetTimeSeries(0x31, 1, ids, nullptr, nullptr), 5);
    first->GoToBurst(3);
    // Fewer bursts than the slot shown: a position of 3 kept from the first plan would lie outside
    // the new one.
    p.bursts = 2;
    const SWrittenPlan b = WriteClassicWavePlan(dir.File("b.klp"), p);
    ASSERT_TRUE(Open(*first, b.path));
    EXPECT_EQ(first->GetCurrentBurst(), 0);
    EXPECT_TRUE(first->GetBurstIndex().empty());
    EXPECT_EQ(first->GetBurstCount(), 2);
}

}  // namespace
