// The processing run on current records: the file it writes (the head, each
// record followed by its processed profile), the window, the ensemble handed
// to the quality library, the preparation, and the runs that must fail
// without touching anything.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/recordframe.h"
#include "documents/processedfile.h"
#include "platform/base/userprompt.h"
#include "tests/documents/processedtest.h"
#include "tests/documents/processingtest.h"

namespace {

constexpr size_t kHead = 784;
constexpr size_t kUser = 272;

// A classic profiler's blocks: 3 beams of `cells` cells; modeBits is user
// word 58 (bit 4: velocities in 0.1 mm/s).
ClassicBlocks ProfilerBlocks(int cells = 5, uint16_t modeBits = 0x0020) {
    ClassicBlocks b = MakeClassicBlocks(kFamilyProfiler);
    UserBlockFields u = FixtureUserFields(kFamilyProfiler);
    u.beams = 3;
    u.cells = static_cast<uint16_t>(cells);
    u.modeBits = modeBits;
    b.user = MakeUserBlock(u);
    return b;
}

// A profile whose every cell differs, at the given time.
FixtureProfile Profile(int beams, int cells, const FixtureClock& clock, int seed = 0) {
    FixtureProfile p(beams, cells);
    p.clock = clock;
    for (int b = 0; b < beams; ++b) {
        for (int c = 0; c < cells; ++c) {
            p.Vel(b, c) =
                static_cast<int16_t>((seed + 1) * (37 * b - 11 * c + 5) * (c % 2 ? -1 : 1));
            p.Amp(b, c) = static_cast<uint8_t>(160 - 9 * c - 3 * b + seed);
            p.Corr(b, c) = static_cast<uint8_t>(90 - 7 * c + b);
        }
    }
    p.pressure = 12345 + static_cast<uint32_t>(seed);
    return p;
}

// The ensemble a record of this profile gives, built from the profile (not
// from the record's bytes): velocities in mm/s, amplitudes, correlations
// (255 where the record has none: the test passes such cells), the noise
// level for the configured beams, and the depth.
CurrentQcEnsemble EnsembleOf(const FixtureProfile& p, uint8_t noise, bool correlations,
                             bool tenthMm = false) {
    CurrentQcEnsemble e;
    std::memset(&e, 0, sizeof e);
    if (!correlations) std::memset(e.corr, 255, sizeof e.corr);
    for (int b = 0; b < p.beams; ++b) {
        e.noise[b] = noise;
        for (int c = 0; c < p.cells; ++c) {
            const size_t i = static_cast<size_t>(b * p.cells + c);
            const int v = p.velocity[i];
            // 0.1 mm/s to mm/s, halves away from zero.
            e.vel[b][c] =
                static_cast<int16_t>(tenthMm ? (v >= 0 ? (v + 5) / 10 : (v - 5) / 10) : v);
            e.amp[b][c] = p.amplitude[i];
            if (correlations) e.corr[b][c] = p.correlation[i];
        }
    }
    e.depth = static_cast<float>(p.pressure / 1000.0);
    return e;
}

// The processed profile the run must write after `source`: the quality
// library's answer to the ensemble (with the run's settings and data
// description), through the record builder.
std::vector<uint8_t> ExpectedProfile(COndrelGUIDoc& doc, const FixtureBytes& source,
                                     CurrentQcEnsemble e) {
    auto flags = std::make_unique<CurrentQcFlags>();
    auto result = std::make_unique<CurrentQcResult>();
    KVCurrentQuality(&doc.m_qcSettings, &e, flags.get(), result.get());
    ProcessedBytes out;
    EXPECT_TRUE(BuildCurrentProfileRecord(out, source.data(), source.size(),
                                          Val(doc.m_qcDataInfo.beams), Val(doc.m_qcDataInfo.cells),
                                          *flags, *result));
    return out;
}

// The user-block offsets that the run writes (word 396 keeps the plan's).
bool IsSettingsWord(size_t off) {
    return (off >= 344 && off <= 362) || (off >= 384 && off <= 410 && off != 396) || off == 422 ||
           off == 424;
}

TEST(ProcessingRun, ThreeCurrentRecordsAndNothingElse) {
    CProcessingSet set;
    const ClassicBlocks blocks = ProfilerBlocks();
    FixtureProfile p1 = Profile(3, 5, ClockAt(10, 0), 0);
    FixtureProfile p2 = Profile(3, 5, ClockAt(10, 10), 1);
    FixtureProfile p3 = Profile(3, 5, ClockAt(10, 20), 2);
    // Housekeeping of the first record: error, analog input, battery, sound
    // speed, heading, pitch, roll, temperature and the orientation bit.
    const FixtureBytes r1 = FixtureProfileRecord(0x20, p1)
                                .U16(10, 0x0010)
                                .U16(12, 4321)
                                .U16(14, 125)
                                .U16(16, 15012)
                                .I16(18, -1234)
                                .I16(20, 56)
                                .I16(22, -78)
                                .U8(25, 0x01)
                                .I16(28, 1234)
                                .Finish();
    const FixtureBytes r2 = FixtureProfileRecord(0x21, p2).Finish();
    const FixtureBytes r3 = FixtureProfileRecord(0x24, p3).Finish();
    CClassicFileWriter w(kFamilyProfiler);
    w.Hardware(blocks.hardware).Head(blocks.head).User(blocks.user);
    w.Bytes(r1)
        .Bytes(FixtureNoiseRecord(0x12, {30, 31, 32, 33}).Finish())  // no current record
        .Bytes(r2)
        .Bytes(
            FixtureProfileRecord(0x20, Profile(3, 5, ClockAt(10, 0, 0, 2))).Finish())  // next day
        .Bytes(r3);
    const FixtureBytes plan = w.Build();
    set.Load(plan);
    ASSERT_TRUE(set.Run());
    COndrelGUIDoc& doc = set.Doc();
    EXPECT_TRUE(doc.m_bProcessedFileFound);

    const std::vector<uint8_t> out = set.Output();
    ASSERT_EQ(out.size(), kHead + r1.size() + r2.size() + r3.size() + 3 * 162);
    // The hardware and head blocks and the user block up to the settings are
    // the plan file's; the rest of the user block too, but for the settings
    // and its checksum.
    EXPECT_TRUE(std::equal(plan.begin(), plan.begin() + 616, out.begin()));
    for (size_t off = 344; off + 2 < 512; off += 2) {
        if (!IsSettingsWord(off)) {
            EXPECT_EQ(GetU16(out, kUser + off), GetU16(plan, kUser + off)) << off;
        }
    }
    EXPECT_EQ(GetU16(out, kUser + 510), ExpectedChecksum(out, kUser, 512));
    EXPECT_EQ(GetU16(out, kUser + 344), 30);     // 3 dB
    EXPECT_EQ(GetU16(out, kUser + 346), 90);     // 0.9
    EXPECT_EQ(GetU16(out, kUser + 358), 0x1F0);  // the five tests
    EXPECT_EQ(GetU16(out, kUser + 362), 50);
    EXPECT_EQ(GetU16(out, kUser + 384), 4);
    EXPECT_EQ(GetU16(out, kUser + 386), 20);
    EXPECT_EQ(GetU16(out, kUser + 388), 490);
    EXPECT_EQ(GetU16(out, kUser + 424), 490);
    EXPECT_EQ(GetU16(out, kUser + 394), 10);
    EXPECT_EQ(GetU16(out, kUser + 400), 64);

    const std::vector<OutputRecord> records = RecordsAfter(out, kHead);
    EXPECT_EQ(Ids(records), (std::vector<uint8_t>{0x20, 0x6A, 0x21, 0x6A, 0x24, 0x6A}));
    ASSERT_EQ(records.size(), 6u);
    const uint8_t noise = doc.m_defaultNoiseLevel;
    EXPECT_EQ(noise,
              GetDefaultNoiseLevel(kFamilyProfiler, doc.m_rawFileInfo.m_conf.GetHeadFrequency()));
    CurrentQcEnsemble e1 = EnsembleOf(p1, noise, false);
    e1.errorCode = 0x0010;
    e1.analogInput1 = 4321.0f;
    e1.batteryVoltage = static_cast<float>(125 * 0.1);
    e1.soundSpeed = static_cast<float>(15012 * 0.1);
    e1.heading = static_cast<float>(-1234 * 0.1);
    e1.pitch = static_cast<float>(56 * 0.1);
    e1.roll = static_cast<float>(-78 * 0.1);
    e1.temperature = static_cast<float>(1234 * 0.01);
    e1.orientation = 1;
    const FixtureBytes* sources[] = {&r1, &r2, &r3};
    const CurrentQcEnsemble ensembles[] = {e1, EnsembleOf(p2, noise, false),
                                           EnsembleOf(p3, noise, false)};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(records[2 * i].bytes, *sources[i]) << i;
        EXPECT_EQ(records[2 * i + 1].bytes, ExpectedProfile(doc, *sources[i], ensembles[i])) << i;
        // No correlation in these records: no cell fails the correlation test.
        const std::vector<uint8_t>& pr = records[2 * i + 1].bytes;
        for (size_t k = 14 + 6 * 15; k < 14 + 7 * 15; ++k) EXPECT_EQ(pr[k] & 0x40, 0) << k;
        for (size_t k = 14 + 7 * 15 + 6 * 5; k < 14 + 7 * 15 + 7 * 5; ++k)
            EXPECT_EQ(pr[k] & 0x40, 0) << k;
    }
    EXPECT_EQ(doc.GetProcessingStats().currentRecords, 3);
    EXPECT_EQ(set.Names(), (std::vector<std::string>{"run_A0.klb", "run_A0.klp"}));
}

// A window without records leaves the head alone: the blocks, and for a
// newer instrument its configuration-text record.
TEST(ProcessingRun, EmptyWindowGivesTheHeadOnly) {
    for (bool newer : {false, true}) {
        CProcessingSet set;
        FixtureBytes head;
        if (newer) {
            RawConfigSpec spec;
            head = CFixturePlanFile::NewerHead(spec, set.Dir().Path().string());
            ASSERT_GT(head.size(), kHead);
        } else {
            head = CFixturePlanFile::ClassicHead(ProfilerBlocks());
        }
        CFixturePlanFile plan(head);
        plan.Add(FixtureProfileRecord(0x20, Profile(3, 5, ClockAt(10, 0))));
        plan.Add(FixtureAveragedProfileRecord(Profile(4, 20, ClockAt(10, 0))));
        set.Load(plan.Bytes(), FixtureTime(ClockAt(0, 0, 0, 5)), FixtureTime(ClockAt(23, 0, 0, 5)));
        ASSERT_TRUE(set.Run()) << newer;
        const std::vector<uint8_t> out = set.Output();
        EXPECT_EQ(out.size(), head.size()) << newer;
        EXPECT_EQ(out.size() == kHead, !newer);
        if (newer) {
            EXPECT_TRUE(std::equal(head.begin() + kHead, head.end(), out.begin() + kHead));
        }
    }
}

// The processed profile's size follows the configuration: 3 x 5 gives 162
// bytes (one pad byte), 4 x 20 gives 736.
TEST(ProcessingRun, ProfileRecordSizes) {
    {
        CProcessingSet set;
        CFixturePlanFile plan(CFixturePlanFile::ClassicHead(ProfilerBlocks()));
        plan.Add(FixtureProfileRecord(0x20, Profile(3, 5, ClockAt(10, 0))));
        set.Load(plan.Bytes());
        ASSERT_TRUE(set.Run());
        const std::vector<OutputRecord> r = RecordsAfter(set.Output(), kHead);
        ASSERT_EQ(Ids(r), (std::vector<uint8_t>{0x20, 0x6A}));
        EXPECT_EQ(r[1].bytes.size(), 162u);
        EXPECT_EQ(GetU16(r[1].bytes, 2), 81);
        EXPECT_EQ(r[1].bytes[12], 3);
        EXPECT_EQ(r[1].bytes[13], 5);
        EXPECT_EQ(r[1].bytes[159], 0);  // the pad byte
        EXPECT_EQ(GetU16(r[1].bytes, 160), ExpectedChecksum(r[1].bytes, 0, 162));
    }
    {
        CProcessingSet set;
        RawConfigSpec spec;
        spec.plan[0].avgCells = 20;
        spec.plan[0].avgBeams = 4;
        CFixturePlanFile plan(CFixturePlanFile::NewerHead(spec, set.Dir().Path().string()));
        FixtureProfile p = Profile(4, 20, ClockAt(10, 0));
        p.millis = 250;
        plan.Add(FixtureAveragedProfileRecord(p));
        set.Load(plan.Bytes());
        ASSERT_TRUE(set.Run());
        const std::vector<OutputRecord> r = RecordsAfter(set.Output(), plan.HeadSize());
        ASSERT_EQ(Ids(r), (std::vector<uint8_t>{0x2A, 0x6A}));
        EXPECT_EQ(r[1].bytes.size(), 736u);
        EXPECT_EQ(GetU16(r[1].bytes, 10), 250);  // the milliseconds
        EXPECT_EQ(r[1].bytes[12], 4);
        EXPECT_EQ(r[1].bytes[13], 20);
    }
}

// Beams and cells are the configuration's: a record too short for them is
// left out (with no processed profile), a longer one is read for them (its
// arrays as the configuration lays them out).
TEST(ProcessingRun, RecordsAreReadForTheConfiguredBeamsAndCells) {
    CProcessingSet set;
    CFixturePlanFile plan(CFixturePlanFile::ClassicHead(ProfilerBlocks(5)));
    const FixtureProfile shorter = Profile(3, 4, ClockAt(10, 0));
    const FixtureProfile longer = Profile(3, 7, ClockAt(10, 10));
    plan.Add(FixtureProfileRecord(0x20, shorter));
    const FixtureBytes kept = FixtureProfileRecord(0x20, longer).Finish();
    plan.Add(kept);
    set.Load(plan.Bytes());
    ASSERT_TRUE(set.Run());
    const std::vector<OutputRecord> r = RecordsAfter(set.Output(), kHead);
    ASSERT_EQ(Ids(r), (std::vector<uint8_t>{0x20, 0x6A}));
    EXPECT_EQ(r[0].bytes, kept);
    EXPECT_EQ(r[1].bytes.size(), 162u);
    EXPECT_EQ(r[1].bytes[12], 3);
    EXPECT_EQ(r[1].bytes[13], 5);
}

// The quality library's thresholds are in mm/s: velocities in 0.1 mm/s are
// handed to it in mm/s. Classic records follow the configuration, the newer
// instruments' records their own status bit.
TEST(ProcessingRun, TenthMillimetreVelocitiesAreHandedOnInMillimetres) {
    {
        CProcessingSet set;
        CFixturePlanFile plan(CFixturePlanFile::ClassicHead(ProfilerBlocks(5, 0x0030)));
        FixtureProfile p = Profile(3, 5, ClockAt(10, 0));
        p.Vel(0, 0) = 1234;
        p.Vel(0, 1) = -1235;
        p.Vel(1, 2) = 32767;
        const FixtureBytes r = FixtureProfileRecord(0x20, p).Finish();
        plan.Add(r);
        set.Load(plan.Bytes());
        ASSERT_TRUE(set.Run());
        const std::vector<OutputRecord> out = RecordsAfter(set.Output(), kHead);
        ASSERT_EQ(out.size(), 2u);
        CurrentQcEnsemble e = EnsembleOf(p, set.Doc().m_defaultNoiseLevel, false, true);
        EXPECT_EQ(Val(e.vel[0][0]), 123);
        EXPECT_EQ(Val(e.vel[0][1]), -124);
        EXPECT_EQ(out[1].bytes, ExpectedProfile(set.Doc(), r, e));
    }
    {
        CProcessingSet set;
        RawConfigSpec spec;
        spec.plan[0].avgCells = 6;
        CFixturePlanFile plan(CFixturePlanFile::NewerHead(spec, set.Dir().Path().string()));
        const FixtureProfile p = Profile(4, 6, ClockAt(10, 0));
        const FixtureBytes mm = FixtureAveragedProfileRecord(p).U16(18, 35000).Finish();
        const FixtureBytes tenth = FixtureAveragedProfileRecord(p).U8(25, 0x02).Finish();
        plan.Add(mm).Add(tenth);
        set.Load(plan.Bytes());
        ASSERT_TRUE(set.Run());
        const std::vector<OutputRecord> out = RecordsAfter(set.Output(), plan.HeadSize());
        ASSERT_EQ(Ids(out), (std::vector<uint8_t>{0x2A, 0x6A, 0x2A, 0x6A}));
        const uint8_t noise = set.Doc().m_defaultNoiseLevel;
        CurrentQcEnsemble e = EnsembleOf(p, noise, true);
        e.heading = 3500.0f;  // unsigned in these records
        EXPECT_EQ(out[1].bytes, ExpectedProfile(set.Doc(), mm, e));
        EXPECT_EQ(out[3].bytes,
                  ExpectedProfile(set.Doc(), tenth, EnsembleOf(p, noise, true, true)));
    }
}

// Milliseconds are ignored by the window: a record one millisecond after its
// end, in the same second, is processed; one a second later is not.
TEST(ProcessingRun, WindowEndIgnoresMilliseconds) {
    CProcessingSet set;
    RawConfigSpec spec;
    spec.plan[0].avgCells = 3;
    CFixturePlanFile plan(CFixturePlanFile::NewerHead(spec, set.Dir().Path().string()));
    FixtureProfile before = Profile(4, 3, ClockAt(11, 59, 59));
    FixtureProfile edge = Profile(4, 3, ClockAt(12, 0, 0));
    edge.millis = 1;
    FixtureProfile after = Profile(4, 3, ClockAt(12, 0, 1));
    plan.Add(FixtureAveragedProfileRecord(before))
        .Add(FixtureAveragedProfileRecord(edge))
        .Add(FixtureAveragedProfileRecord(after));
    set.Load(plan.Bytes(), DayStart(), FixtureTime(ClockAt(12, 0, 0)));
    ASSERT_TRUE(set.Run());
    const std::vector<OutputRecord> out = RecordsAfter(set.Output(), plan.HeadSize());
    ASSERT_EQ(Ids(out), (std::vector<uint8_t>{0x2A, 0x6A, 0x2A, 0x6A}));
    EXPECT_EQ(GetU16(out[3].bytes, 10), 1);
}

// Without surface tracking MLM-AST is processed as MLM; the processed file
// still records the method the user chose.
TEST(ProcessingRun, MethodWithoutSurfaceTrackingIsProcessedAsMlm) {
    CProcessingSet set;
    set.Load(CFixturePlanFile::ClassicHead(ProfilerBlocks()));
    COndrelGUIDoc& doc = set.Doc();
    ASSERT_EQ(doc.m_rawFileInfo.m_config.astOption, 0);
    doc.m_waveProcParam.WaveMethod = 4;
    ASSERT_TRUE(set.Run());
    EXPECT_EQ(Val(doc.m_waveProcRecord.method), 3);
    EXPECT_EQ(Val(doc.m_waveData.GetProcPar().method), 3);
    EXPECT_EQ(GetU16(set.Output(), kUser + 384), 4);
    EXPECT_EQ(doc.m_userBlock[384], 4);
}

// The preparation sets the record objects and the libraries up from the
// configuration: a profiler's current set-up and data description.
TEST(ProcessingRun, PreparationFromTheConfiguration) {
    CProcessingSet set;
    set.Load(CFixturePlanFile::ClassicHead(ProfilerBlocks()));
    COndrelGUIDoc& doc = set.Doc();
    ASSERT_TRUE(doc.PrepareProcessing());
    const CConfig& model = doc.m_rawFileInfo.m_config;
    EXPECT_EQ(Val(doc.m_qcDataInfo.beams), 3);
    EXPECT_EQ(Val(doc.m_qcDataInfo.cells), 5);
    EXPECT_EQ(Val(doc.m_qcDataInfo.amplitudeFormat), 16);
    EXPECT_EQ(Val(doc.m_qcDataInfo.frequency), static_cast<float>(model.frequencyHz));
    EXPECT_EQ(Val(doc.m_qcDataInfo.blanking), static_cast<float>(model.blankingCm * 0.01));
    EXPECT_EQ(Val(doc.m_qcDataInfo.cellSize), static_cast<float>(model.cellSize));
    const uint8_t* head = doc.m_rawFileInfo.m_conf.GetHeadBlock();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Val(doc.m_qcDataInfo.beamMatrixQ12[i]),
                  static_cast<int16_t>(head[30 + 2 * i] | (head[31 + 2 * i] << 8)));
    EXPECT_EQ(doc.m_profileData.GetNumberOfBeams(), 3);
    EXPECT_EQ(doc.m_profileData.GetNumberOfCells(), 5);
    // Vertical blanking in steps of 0.05 m.
    const double blanking = doc.m_profileData.m_setup.blanking;
    EXPECT_NEAR(blanking * 20.0, std::round(blanking * 20.0), 1e-9);
    EXPECT_EQ(doc.m_profileData.m_setup.noiseLevels[3], doc.m_defaultNoiseLevel);
    // A classic configuration has no burst plan.
    EXPECT_EQ(doc.m_waveData.GetSetup().beams, 0);
    EXPECT_EQ(doc.m_waveData.GetSetup().cellSize, 0.0);
}

// Only a processed file in the data set: the preparation describes the data
// set by its configuration, and the run, which has no plan file to read,
// fails and leaves the processed file as it was.
TEST(ProcessingRun, OnlyAProcessedFile) {
    CProcessingSet set;
    CClassicFileWriter w(kFamilyProfiler);
    const ClassicBlocks blocks = ProfilerBlocks(7);
    w.Hardware(blocks.hardware).Head(blocks.head).User(blocks.user);
    w.Bytes(FixtureProfileRecord(0x20, Profile(3, 7, ClockAt(10, 0))).Finish());
    const FixtureBytes old = w.Build();
    ASSERT_TRUE(w.WriteTo(set.Processed()));
    COndrelGUIDoc& doc = set.Doc();
    ASSERT_TRUE(doc.LocateDataFiles(set.Processed()));
    ASSERT_FALSE(doc.m_bRawFileFound);
    ASSERT_TRUE(doc.m_processedFileInfo.ReadHeader(old.data(), old.size()));
    CScriptedPrompt prompt;
    EXPECT_FALSE(set.Run());
    EXPECT_EQ(doc.m_rawFileInfo.m_conf.GetNumberOfCells(), 7);
    EXPECT_EQ(std::memcmp(doc.m_rawFileInfo.m_conf.GetUserBlock(), old.data() + kUser, 512), 0);
    EXPECT_EQ(doc.m_rawFileInfo.m_config.cells, doc.m_processedFileInfo.m_config.cells);
    EXPECT_EQ(Val(doc.m_qcDataInfo.cells), 7);
    EXPECT_EQ(set.Output(), old);
    EXPECT_EQ(set.Names(), (std::vector<std::string>{"run_A0.klb"}));
    EXPECT_TRUE(prompt.Entries().empty());
}

// A processed path whose folder does not exist, and an empty one: false,
// nothing written, no visible message.
TEST(ProcessingRun, NoProcessedFileCanBeWritten) {
    for (bool empty : {false, true}) {
        CProcessingSet set;
        CFixturePlanFile plan(CFixturePlanFile::ClassicHead(ProfilerBlocks()));
        plan.Add(FixtureProfileRecord(0x20, Profile(3, 5, ClockAt(10, 0))));
        set.Load(plan.Bytes());
        set.Doc().m_strProcessedFilePath = empty ? "" : set.Dir().File("missing/run_A0.klb");
        CScriptedPrompt prompt;
        EXPECT_FALSE(set.Run()) << empty;
        EXPECT_FALSE(set.Doc().m_bProcessedFileFound);
        EXPECT_TRUE(prompt.Entries().empty());
        EXPECT_EQ(set.Names(), (std::vector<std::string>{"run_A0.klp"}));
    }
}

// A data set located but whose configuration was never read (neither the
// plan file's header nor, without a plan file, the processed file's) gives
// the run nothing to process by: it is refused with a message, and the
// processed file, new or old, is not written.
TEST(ProcessingRun, AConfigurationNeverReadRefusesTheRun) {
    CFixturePlanFile plan(CFixturePlanFile::ClassicHead(ProfilerBlocks()));
    plan.Add(FixtureProfileRecord(0x20, Profile(3, 5, ClockAt(10, 0))));
    const FixtureBytes old = {0xA5, 0x6A, 0x02, 0x00, 0x11, 0x22};
    struct Case {
        const char* what;
        bool planFile;
        bool oldProcessed;
    };
    const Case cases[] = {
        {"plan header not read", true, false},
        {"plan header not read, an old processed file", true, true},
        {"only a processed file, its header not read", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CProcessingSet set;
        if (c.planFile) {
            ASSERT_TRUE(plan.WriteTo(set.Plan()));
        }
        if (c.oldProcessed) {
            ASSERT_TRUE(CFixturePlanFile(old).WriteTo(set.Processed()));
        }
        COndrelGUIDoc& doc = set.Doc();
        ASSERT_TRUE(doc.LocateDataFiles(c.planFile ? set.Plan() : set.Processed()));
        ASSERT_EQ(doc.GetProcessedFilePath(), set.Processed());
        const bool found = doc.m_bProcessedFileFound;
        CScriptedPrompt prompt;
        EXPECT_FALSE(set.Run());
        ASSERT_EQ(prompt.Entries().size(), 1u);
        EXPECT_EQ(prompt.Entries()[0].text,
                  "The data set cannot be processed: its configuration has not been read.");
        EXPECT_EQ(prompt.Entries()[0].icon, PromptIcon::Warning);
        EXPECT_EQ(doc.m_bProcessedFileFound, found);
        std::vector<std::string> names;
        if (c.oldProcessed) names.push_back("run_A0.klb");
        if (c.planFile) names.push_back("run_A0.klp");
        EXPECT_EQ(set.Names(), names);
        if (c.oldProcessed) {
            EXPECT_EQ(set.Output(), old);
        }
    }
}

// More than 4 beams or 256 cells do not fit the records of the quality
// library: the run is refused with a message before anything is written.
TEST(ProcessingRun, TooManyBeamsOrCellsRefuseTheRun) {
    struct Case {
        int16_t beams, cells;
    };
    for (const Case c : {Case{5, 20}, Case{4, 257}}) {
        CProcessingSet set;
        set.Load(CFixturePlanFile::ClassicHead(ProfilerBlocks()));
        set.Doc().m_rawFileInfo.m_config.beams = c.beams;
        set.Doc().m_rawFileInfo.m_config.cells = c.cells;
        CScriptedPrompt prompt;
        EXPECT_FALSE(set.Run());
        ASSERT_EQ(prompt.Texts().size(), 1u);
        EXPECT_NE(prompt.Texts()[0].find(std::to_string(c.beams) + " beams and " +
                                         std::to_string(c.cells) + " cells"),
                  std::string::npos)
            << prompt.Texts()[0];
        EXPECT_EQ(set.Names(), (std::vector<std::string>{"run_A0.klp"}));
    }
}

// Progress runs from 0 to 100 by the file position over the bytes the
// chosen span should take; without a plan span (or a chosen span) it goes by
// the file position alone and never divides by zero. Without a callback the
// same file is written.
TEST(ProcessingRun, ProgressByFilePosition) {
    CProcessingSet set;
    CFixturePlanFile plan(CFixturePlanFile::ClassicHead(ProfilerBlocks()));
    for (int i = 0; i < 40; ++i)
        plan.Add(FixtureProfileRecord(0x20, Profile(3, 5, ClockAt(10, i), i)));
    set.Load(plan.Bytes());
    ASSERT_TRUE(set.Run());
    const std::vector<uint8_t> silent = set.Output();

    struct Case {
        CSystemTime planStart, planStop, from, to;
    };
    const CSystemTime a = FixtureTime(ClockAt(10, 0)), b = FixtureTime(ClockAt(10, 39));
    const Case cases[] = {
        {a, b, a, b},                                                  // the whole plan chosen
        {a, a, a, b},                                                  // a plan of no length
        {a, b, a, a},                                                  // an empty span
        {CSystemTime(), CSystemTime(), CSystemTime(), CSystemTime()},  // nothing set
    };
    for (const Case& c : cases) {
        CRecordingApp& app = set.App();
        app.m_planStart = c.planStart;
        app.m_planStop = c.planStop;
        app.m_spanFrom = c.from;
        app.m_spanTo = c.to;
        std::vector<int> steps;
        ASSERT_TRUE(set.Run(1, [&steps](int percent) { steps.push_back(percent); }));
        ASSERT_GE(steps.size(), 3u);
        EXPECT_EQ(steps.front(), 0);
        EXPECT_EQ(steps.back(), 100);
        for (size_t i = 1; i + 1 < steps.size(); ++i) {
            EXPECT_GT(steps[i], steps[i - 1]);
            EXPECT_LE(steps[i], 100);
        }
        EXPECT_EQ(set.Output(), silent);
    }
}

}  // namespace
