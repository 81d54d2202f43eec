/*
 * Checks the reader of converted data files against small files that the fixtures write to a
 * scratch directory. The usual path is to build configuration blocks and records, write them, open
 * the file, then compare family, beams, cells, times, read position and prompt texts. The test
 * fixture shares the directory, the scripted prompt, the reader and its path, and a prompt answer
 * has to be queued before the open that asks for it. Further tests set up the record classes from
 * an opened file, average two records purely in memory, and run one reader over a series of
 * damaged files.
 */
#include "conversion/kvfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

#include "conversion/fileconverter.h"
#include "core/recordframe.h"
#include "core/seawater.h"
#include "platform/base/atomicfile.h"
#include "platform/base/bytes.h"
#include "platform/base/userprompt.h"
#include "tests/fixtures/blockwriter.h"
#include "tests/fixtures/classicfile.h"
#include "tests/fixtures/fixtures.h"
#include "tests/fixtures/planheaderwriter.h"
#include "tests/fixtures/profilerecords.h"
#include "tests/fixtures/rawrecording.h"

namespace fs = std::filesystem;

namespace {

// Pins the day to 4 March 2010 so that the tests differ only in the time of day, which is all they
// compare.
FixtureClock Clock(int hour, int minute, int second) {
    FixtureClock c;
    c.year = 2010;
    c.month = 3;
    c.day = 4;
    c.hour = hour;
    c.minute = minute;
    c.second = second;
    return c;
}

// Goes through Clock, so the expected time and the record's clock come from the same fields. That
// lets the tests compare the day numbers with EXPECT_EQ, without a tolerance.
double Date(int hour, int minute, int second) {
    const FixtureClock c = Clock(hour, minute, second);
    return COleDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second).m_dt;
}

// A 0x24 current profile of the family's beams and cells at the clock.
CRecordBuilder Profile(int beams, int cells, const FixtureClock& clock) {
    FixtureProfile p(beams, cells);
    p.clock = clock;
    return FixtureProfileRecord(0x24, p);
}

class KvFileTest : public ::testing::Test {
  protected:
    // Opens as every caller in the system does.
    bool Open(std::string path, int offerRepair = 0) {
        // A new reader for each call, so no state of an earlier open can leak into the next. A
        // test of reopening has to call OpenDataFile on m_file itself.
        m_file = std::make_unique<CKvFile>();
        // The open can replace the path it is given with that of a repaired copy, so it gets the
        // member, and tests read the outcome from m_path.
        m_path = path;
        return m_file->OpenDataFile(m_path, CKvFile::kModeRead | CKvFile::kTypeBinary, 1, 1,
                                    offerRepair);
    }

    // Members are destroyed in reverse order of declaration, so the reader goes before the prompt
    // and the directory it was used with.
    CScratchDir m_dir;
    CScriptedPrompt m_prompt;
    std::unique_ptr<CKvFile> m_file;
    std::string m_path;
};

// ---------------------------------------------------------------------------
// The file kind from the name.

struct TypeCase {
    const char* name;
    int family;  // of the blocks written
    int type;    // expected file type; -1: the open fails
};

// Runs one open per table row. The expected type stands apart from the family written, so a row
// can show which of the two decides, or that the name is refused although the blocks are good.
class FileTypeTable : public KvFileTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(FileTypeTable, TypeFromTheFilesOwnExtension) {
    const TypeCase& c = GetParam();
    const std::string path = m_dir.File(c.name);
    // Some names include a folder, such as "set.frd/data.hbf", which must exist before the file
    // can be written.
    fs::create_directories(fs::path(path).parent_path());
    CClassicFileWriter w(c.family);
    // The profile takes its beams and cells from the family, so that it agrees with the user block
    // of that family.
    w.Record(Profile(FixtureFamily(c.family).beams, FixtureFamily(c.family).cells, Clock(1, 2, 3)));
    ASSERT_TRUE(w.WriteTo(path));

    const bool opened = Open(path);
    if (c.type < 0) {
        EXPECT_FALSE(opened);
        EXPECT_FALSE(m_file->IsOpen());
        // The size is asserted first because the next line indexes the list; a refusal must give
        // exactly one message.
        ASSERT_EQ(m_prompt.Texts().size(), 1u);
        EXPECT_EQ(m_prompt.Texts()[0], path + "\rInvalid file type.");
        return;
    }
    ASSERT_TRUE(opened);
    EXPECT_EQ(m_file->GetFamily(), c.type);
    EXPECT_TRUE(m_prompt.Texts().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileTypeTable,
    ::testing::Values(TypeCase{"a.frd", 0, 0}, TypeCase{"a.zdc", 1, 1}, TypeCase{"a.hbf", 2, 2},
                      TypeCase{"a.HBF", 2, 2}, TypeCase{"a.pln", 6, 6}, TypeCase{"a.hmq", 4, 4},
                      TypeCase{"a.sxd", 4, 4}, TypeCase{"a.bnp", 5, 5}, TypeCase{"a_A0.klp", 3, 3},
                      // A processed file takes the family of its blocks.
                      TypeCase{"a_A0.klb", 2, 2}, TypeCase{"a_A0.KLB", 5, 5},
                      // A folder named like a raw file does not decide.
                      TypeCase{"set.frd/data.hbf", 2, 2}, TypeCase{"set.hbf/data.txt", 2, -1},
                      TypeCase{"a.frd.bak", 0, -1}, TypeCase{"noextension", 0, -1}));

// An empty file has a known extension but is still refused as an invalid type, while a missing one
// gets its own message. Both messages start with the full path.
TEST_F(KvFileTest, EmptyFileAndMissingFileFailWithTheirMessages) {
    const std::string empty = m_dir.File("empty.hbf");
    ASSERT_TRUE(WriteFixtureFile(empty, {}));
    EXPECT_FALSE(Open(empty));
    EXPECT_FALSE(m_file->IsOpen());
    const std::string missing = m_dir.File("missing.hbf");
    EXPECT_FALSE(Open(missing));
    EXPECT_EQ(m_prompt.Texts(), (std::vector<std::string>{empty + "\rInvalid file type.",
                                                          missing + "\rFile not found."}));

    // With messages off, the same failures are silent.
    m_prompt.Clear();
    // A reader of its own, since Open would make one with messages on. The prompt is cleared
    // before, so that any text found afterwards must come from this reader.
    CKvFile quiet;
    quiet.SetShowMessages(false);
    std::string path = missing;
    EXPECT_FALSE(quiet.OpenDataFile(path, CKvFile::kModeRead, 1, 1, 0));
    EXPECT_TRUE(m_prompt.Texts().empty());
}

// The name says family 0 and the blocks say 2. For such a raw name the extension wins, the
// mismatch is only reported, and the open still succeeds.
TEST_F(KvFileTest, FamilyOtherThanTheNameImpliesIsReportedAndTheOpenGoesOn) {
    const std::string path = m_dir.File("dep.frd");
    ASSERT_TRUE(CClassicFileWriter(2).Record(Profile(3, 20, Clock(1, 0, 0))).WriteTo(path));
    ASSERT_TRUE(Open(path));
    EXPECT_EQ(m_file->GetFamily(), 0);
    // This message starts with the bare file name and two carriage returns, unlike the refusals,
    // which give the full path and one.
    EXPECT_EQ(m_prompt.Texts(), (std::vector<std::string>{"dep.frd\r\rInvalid file type."}));
}

// ---------------------------------------------------------------------------
// Blocks, times and position.

TEST_F(KvFileTest, PlanFileFromTheExtractionOpensAsWaveFileAfterItsBlocks) {
    RawConfigSpec config;
    // Sets the cell count of the average plan, which the opened plan file must report below as 3
    // cells.
    config.plan[0].avgCells = 3;
    CRawRecordingWriter w;
    w.Config(config);
    for (uint32_t e = 1; e <= 3; ++e) {
        RawPingFields f;
        f.ensemble = e;
        // Gives the pings the seconds 10, 20 and 30, so the first and last record times differ and
        // neither can be taken from the middle ping.
        f.second = static_cast<int>(10 * e);
        w.Ping(kRawAverageId, f);
    }
    const std::string raw = m_dir.File("x.qv3rt");
    ASSERT_TRUE(w.WriteFile(raw));
    std::vector<CDataFile> list;
    ASSERT_TRUE(CFileConverter::SplitRawFile(raw, &list, nullptr));
    const std::string plan = m_dir.File("x_A0.klp");
    ASSERT_TRUE(fs::exists(plan));

    // The beam angle is a global. Clearing it first proves that the value compared below was set
    // by this open and not left by an earlier test.
    g_beamAngleDeg = 0.0;
    ASSERT_TRUE(Open(plan));
    EXPECT_EQ(m_file->GetFamily(), 3);
    EXPECT_TRUE(m_file->HasHardwareConfiguration());
    EXPECT_TRUE(m_file->HasHeadConfiguration());
    EXPECT_TRUE(m_file->HasUserConfiguration());
    EXPECT_FALSE(m_file->IsRawDump());
    // The three blocks take 48 + 224 + 512 = 784 bytes.
    EXPECT_EQ(m_file->GetConfigurationByteCount(), 784);
    // The search for the first and last record times must not move the read position: reading
    // starts right behind the blocks.
    EXPECT_EQ(m_file->GetPosition(), 784u);
    EXPECT_EQ(m_file->GetNumberOfBeams(), 4);
    EXPECT_EQ(m_file->GetNumberOfCells(), 3);
    EXPECT_DOUBLE_EQ(g_beamAngleDeg, m_file->GetKvConf().GetBeamAngle());
    // The raw records' clock: 2026-06-14 09:30, seconds 10 and 30.
    EXPECT_EQ(m_file->GetFirstRecordTime(), COleDateTime(2026, 6, 14, 9, 30, 10).m_dt);
    EXPECT_EQ(m_file->GetLastRecordTime(), COleDateTime(2026, 6, 14, 9, 30, 30).m_dt);
    EXPECT_TRUE(m_prompt.Texts().empty());
}

// Without a user block the counts have to come from the first profile, here 3 beams and 7 cells.
// Seven differs from the family's usual 20, so a default could not pass for it.
TEST_F(KvFileTest, MissingUserBlockGetsTheReadersBeamsAndCells) {
    const std::string path = m_dir.File("nouser.hbf");
    ASSERT_TRUE(
        CClassicFileWriter(2).DropUser().Record(Profile(3, 7, Clock(1, 0, 0))).WriteTo(path));
    ASSERT_TRUE(Open(path));
    EXPECT_FALSE(m_file->HasUserConfiguration());
    EXPECT_EQ(m_file->GetKvConf().GetNumberOfBeams(), 3);
    EXPECT_EQ(m_file->GetKvConf().GetNumberOfCells(), 7);
    EXPECT_EQ(m_file->GetConfigurationReport(),
              "nouser.hbf\rInvalid or missing user configuration.");
    // The hardware and head blocks end at 272.
    EXPECT_EQ(m_file->GetPosition(), 272u);
}

// Opens two files with the same reader, the second without a user block. Values parsed from the
// first file must not survive as if they belonged to the second.
TEST_F(KvFileTest, ReaderOpenedAgainKeepsNothingOfThePreviousFilesBlocks) {
    const std::string full = m_dir.File("full.hbf");
    UserBlockFields u = FixtureUserFields(2);
    // A marker value: finding 77 after the second open would mean the old user block was kept.
    u.averageInterval = 77;
    ASSERT_TRUE(CClassicFileWriter(2)
                    .User(MakeUserBlock(u))
                    .Record(Profile(3, 20, Clock(1, 0, 0)))
                    .WriteTo(full));
    ASSERT_TRUE(Open(full));
    EXPECT_EQ(m_file->GetKvConf().GetAverageInterval(), 77);
    const std::string bare = m_dir.File("bare.hbf");
    ASSERT_TRUE(
        CClassicFileWriter(2).DropUser().Record(Profile(3, 7, Clock(1, 0, 0))).WriteTo(bare));
    std::string path = bare;
    // Called on the existing reader rather than through Open, which would replace it and so hide
    // any state left over.
    ASSERT_TRUE(m_file->OpenDataFile(path, CKvFile::kModeRead, 1, 1, 0));
    EXPECT_FALSE(m_file->HasUserConfiguration());
    EXPECT_EQ(m_file->GetKvConf().GetAverageInterval(), 0);
    EXPECT_EQ(m_file->GetKvConf().GetNumberOfCells(), 7);
}

// When the user block and the first profile disagree on cells, the profile wins and the block is
// treated as absent.
TEST_F(KvFileTest, FirstProfileWhoseCellsDifferFromTheUserBlockCountsItAsMissing) {
    const std::string path = m_dir.File("cells.hbf");
    // The user block says 20 cells; the first profile holds 12.
    ASSERT_TRUE(CClassicFileWriter(2)
                    .Record(Profile(3, 12, Clock(1, 0, 0)))
                    .Record(Profile(3, 12, Clock(1, 0, 5)))
                    .WriteTo(path));
    ASSERT_TRUE(Open(path));
    EXPECT_FALSE(m_file->HasUserConfiguration());
    EXPECT_EQ(m_file->GetKvConf().GetNumberOfCells(), 12);
    EXPECT_EQ(m_file->GetNumberOfCells(), 12);
    // The rejected user block still counts in the size, since its bytes lie in the file ahead of
    // the records: 48 + 224 + 512.
    EXPECT_EQ(m_file->GetConfigurationByteCount(), 784);
}

// Ten leading bytes and the head block ahead of the hardware block put the blocks off their usual
// places. They must still be found, but the file is flagged as a raw dump.
TEST_F(KvFileTest, BlocksOffTheirPlacesMarkARawDump) {
    const std::string path = m_dir.File("dump.hbf");
    ASSERT_TRUE(CClassicFileWriter(2)
                    .Lead(10)
                    .HeadFirst()
                    .Record(Profile(3, 20, Clock(1, 0, 0)))
                    .WriteTo(path));
    ASSERT_TRUE(Open(path));
    EXPECT_TRUE(m_file->IsRawDump());
    EXPECT_TRUE(m_file->HasHardwareConfiguration() && m_file->HasHeadConfiguration() &&
                m_file->HasUserConfiguration());
    // The count runs from the start of the file to the end of the last block, so the 10 leading
    // bytes are included: 794.
    EXPECT_EQ(m_file->GetConfigurationByteCount(), 10 + 784);
    EXPECT_EQ(m_file->GetConfigurationReport(),
              "dump.hbf\r\rNote that if the file is a raw recorder dump\rthe configuration (if) "
              "found may not belong to\rthe converted data.");
}

// The file ends at byte 572, inside the user block that starts at 272 and needs 512 bytes. The
// open still succeeds on the blocks that are whole.
TEST_F(KvFileTest, BlockCutShortByTheEndOfTheBytesIsNotAccepted) {
    FixtureBytes bytes = CClassicFileWriter(2).Build();
    bytes.resize(272 + 300);  // the user block loses its last 212 bytes
    const std::string path = m_dir.File("cut.hbf");
    ASSERT_TRUE(WriteFixtureFile(path, bytes));
    ASSERT_TRUE(Open(path));
    EXPECT_TRUE(m_file->HasHeadConfiguration());
    EXPECT_FALSE(m_file->HasUserConfiguration());
}

TEST_F(KvFileTest, RecordTimesAreFoundBeyondTheFirstAndLastChunks) {
    // Junk of more than a chunk before the first record and after the last,
    // and a record with a bad checksum at the very end.
    FixtureBytes junk(150000, uint8_t{0x11});
    const std::string path = m_dir.File("far.hbf");
    ASSERT_TRUE(CClassicFileWriter(2)
                    .Bytes(junk)
                    .Record(Profile(3, 20, Clock(2, 0, 0)))
                    .Record(Profile(3, 20, Clock(3, 0, 0)))
                    .Bytes(junk)
                    .Record(Profile(3, 20, Clock(4, 0, 0)).ChecksumDelta(1))
                    .WriteTo(path));
    ASSERT_TRUE(Open(path));
    // Only reached by searching on past the leading junk; a reader that looked at the first chunk
    // alone would find no time.
    EXPECT_EQ(m_file->GetFirstRecordTime(), Date(2, 0, 0));
    // The 4:00 record has a wrong checksum, so the backward search must pass over it and the junk
    // before it to reach the one at 3:00.
    EXPECT_EQ(m_file->GetLastRecordTime(), Date(3, 0, 0));
}

// These files hold no records, so the cell count can only come from the head's serial. Only "EQV"
// gives one cell; a lone Q or V, or another first letter, leaves three, and so does the short
// serial "EV".
TEST_F(KvFileTest, SmallCurrentMeterCellsFollowTheHeadSerial) {
    struct Case {
        const char* serial;
        int cells;
    } cases[] = {{"E3Q 0001", 3}, {"EQV 0001", 1}, {"E3V 0001", 3}, {"SQV 0001", 3}, {"EV", 3}};
    for (const Case& c : cases) {
        HeadBlockFields h = FixtureHeadFields(4);
        h.serial = c.serial;
        const std::string path = m_dir.File("m.hmq");
        ASSERT_TRUE(CClassicFileWriter(4).Head(MakeHeadBlock(h, 4)).WriteTo(path));
        ASSERT_TRUE(Open(path));
        // The serial is added to the failure text because all cases share one file name and one
        // line.
        EXPECT_EQ(m_file->GetKvConf().GetNumberOfCells(), c.cells) << c.serial;
    }
}

// Head and user block both say four beams, but with distance measurement enabled the reader must
// report three.
TEST_F(KvFileTest, ProfilerWithDistanceMeasurementCountsThreeBeams) {
    HeadBlockFields h = FixtureHeadFields(2);
    h.beams = 4;
    h.matrix.clear();
    UserBlockFields u = FixtureUserFields(2);
    u.beams = 4;
    // Added with OR so that the other mode bits of the fixture stay as they are.
    u.modeBits2 |= 1u << 8;  // distance measurement
    const std::string path = m_dir.File("d.hbf");
    ASSERT_TRUE(
        CClassicFileWriter(2).Head(MakeHeadBlock(h, 2)).User(MakeUserBlock(u)).WriteTo(path));
    ASSERT_TRUE(Open(path));
    ASSERT_TRUE(m_file->GetKvConf().IsDistanceMeasurementEnabled());
    EXPECT_EQ(m_file->GetNumberOfBeams(), 3);
}

// A single header replaces the hardware, head and user blocks, so all three must be reported as
// present, and beams and cells come from it.
TEST_F(KvFileTest, PlanHeaderOfTheNewerInstrumentsStandsForTheThreeBlocks) {
    const std::string path = m_dir.File("n_A0.klp");
    // Filler ahead of the header, so that it has to be searched for and is not simply read at
    // offset 0.
    FixtureBytes bytes(20, uint8_t{0x11});
    const std::vector<uint8_t> header = MakePlanHeader(DefaultPlanHeaderFields());
    bytes.insert(bytes.end(), header.begin(), header.end());
    ASSERT_TRUE(WriteFixtureFile(path, bytes));
    ASSERT_TRUE(Open(path));
    EXPECT_TRUE(m_file->HasHardwareConfiguration() && m_file->HasHeadConfiguration() &&
                m_file->HasUserConfiguration());
    EXPECT_EQ(m_file->GetNumberOfBeams(), 3);
    EXPECT_EQ(m_file->GetNumberOfCells(), 20);
    EXPECT_EQ(m_file->GetConfigurationByteCount(), static_cast<int>(20 + header.size()));
}

// ---------------------------------------------------------------------------
// The repaired copy.

TEST_F(KvFileTest, RepairedCopyHoldsTheBlocksThenTheWholeOriginal) {
    const std::string path = m_dir.File("b.hbf");
    CClassicFileWriter w(2);
    w.DropHardware().DropHead().Record(Profile(3, 20, Clock(1, 0, 0)));
    ASSERT_TRUE(w.WriteTo(path));
    // Built once more from the same writer, to compare with both the tail of the copy and the file
    // on disk.
    const FixtureBytes original = w.Build();

    m_prompt.QueueAnswer(PromptAnswer::Ok);
    ASSERT_TRUE(Open(path, 1));
    EXPECT_EQ(m_path, m_dir.File("b_rep.hbf"));
    EXPECT_EQ(m_file->GetFilePath(), m_path);
    // The user block lies at 0, off its place; the copy's "FRD" serials then
    // name another family than the extension.
    ASSERT_EQ(m_prompt.Entries().size(), 2u);
    EXPECT_EQ(m_prompt.Entries()[1].text, "b_rep.hbf\r\rInvalid file type.");
    EXPECT_EQ(m_prompt.Entries()[0].buttons, PromptButtons::OkCancel);
    EXPECT_EQ(
        m_prompt.Entries()[0].text,
        "b.hbf\r\rInvalid or missing hardware configuration.\rInvalid or missing head "
        "configuration.\r\rNote that if the file is a raw recorder dump\rthe configuration (if) "
        "found may not belong to\rthe converted data.\r\rPress OK to create a repaired "
        "copy.\rThe original file will not be changed.\r\rNote that default settings are used\rif "
        "the configuration data "
        "recovery fails.\r(i.e., the converted header may not agree\rwith the deployment "
        "configuration.)");

    const std::vector<uint8_t> copy = ReadWholeFile(m_path);
    // The whole original follows the 784 bytes of new blocks, including its own user block, so
    // nothing of it is lost.
    ASSERT_EQ(copy.size(), 784 + original.size());
    CKvConf blocks;
    // The blocks lie at 0, 48 and 48 + 224 = 272, and the last ends at 272 + 512 = 784.
    EXPECT_EQ(blocks.SetBlocks(copy.data(), 48, copy.data() + 48, 224, copy.data() + 272, 512), 1);
    // The head was missing from the original, so this serial comes from the default settings.
    EXPECT_EQ(blocks.GetHeadSerialNumber(), "FRD 0000");
    EXPECT_TRUE(std::equal(original.begin(), original.end(), copy.begin() + 784));
    EXPECT_EQ(ReadWholeFile(path), original);
    EXPECT_EQ(m_file->GetPosition(), 784u);

    // With messages off no offer is made.
    fs::remove(m_dir.File("b_rep.hbf"));
    m_prompt.Clear();
    auto quiet = std::make_unique<CKvFile>();
    quiet->SetShowMessages(false);
    std::string quietPath = path;
    // The last argument asks for the offer, but with messages off nobody could answer it, so the
    // original is opened and the path stays unchanged.
    ASSERT_TRUE(quiet->OpenDataFile(quietPath, CKvFile::kModeRead, 1, 1, 1));
    EXPECT_EQ(quietPath, path);
    EXPECT_TRUE(m_prompt.Texts().empty());

    // Cancel makes no copy and opens the original.
    fs::remove(m_dir.File("b_rep.hbf"));
    m_prompt.QueueAnswer(PromptAnswer::Cancel);
    ASSERT_TRUE(Open(path, 1));
    EXPECT_EQ(m_path, path);
    EXPECT_FALSE(fs::exists(m_dir.File("b_rep.hbf")));
}

// The user accepts the repair but the copy cannot be created. The open must then fail instead of
// going on with the original, and neither the path nor the folder in the way may change.
TEST_F(KvFileTest, RepairedCopyThatCannotBeWrittenFailsTheOpen) {
    const std::string path = m_dir.File("c.hbf");
    ASSERT_TRUE(
        CClassicFileWriter(2).DropHead().Record(Profile(3, 20, Clock(1, 0, 0))).WriteTo(path));
    fs::create_directory(m_dir.File("c_rep.hbf"));  // the copy's name is taken by a folder
    m_prompt.QueueAnswer(PromptAnswer::Ok);
    EXPECT_FALSE(Open(path, 1));
    EXPECT_FALSE(m_file->IsOpen());
    EXPECT_EQ(m_path, path);
    EXPECT_TRUE(fs::is_directory(m_dir.File("c_rep.hbf")));
}

// ---------------------------------------------------------------------------
// Set-up of the record classes.

TEST_F(KvFileTest, SetupRecordClassesFromTheBlocks) {
    const std::string path = m_dir.File("w_A0.klp");
    UserBlockFields u = FixtureUserFields(3);
    // Beams and cells must match the profile written below, or the user block would count as
    // missing and its other settings would be lost.
    u.beams = 3;
    u.cells = 12;
    ASSERT_TRUE(CClassicFileWriter(3)
                    .User(MakeUserBlock(u))
                    .Record(Profile(3, 12, Clock(1, 0, 0)))
                    .WriteTo(path));
    ASSERT_TRUE(Open(path));
    m_file->SetupRecordClasses();
    EXPECT_EQ(m_file->GetCurrentData().GetNumberOfBeams(), 3);
    EXPECT_EQ(m_file->GetCurrentData().GetNumberOfCells(), 12);
    const WaveDataSetup& ws = m_file->GetWaveData().GetSetup();
    const CKvConf& k = m_file->GetKvConf();
    EXPECT_EQ(ws.fileType, 3);
    EXPECT_EQ(ws.beams, 3);
    // The setup holds the head's frequency multiplied by 1000.
    EXPECT_DOUBLE_EQ(ws.frequency, k.GetHeadFrequency() * 1000.0);
    EXPECT_EQ(ws.samplesPerBurst, k.GetWaveNumberOfSamples());
    EXPECT_EQ(ws.coordinateSystem, k.IsSuvDataCollectionEnabled() ? 0 : 2);
    // The matrix is nine signed words from byte 30 of the head block, so the last one, i = 8, lies
    // at bytes 46 and 47.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(ws.beamMatrix[i], static_cast<int16_t>(LoadU16LE(k.GetHeadBlock() + 30 + 2 * i)));
}

// ---------------------------------------------------------------------------
// Averaging two profile records.

struct AveragePair {
    // The first record is also the output: averaging writes the means into it and only reads the
    // second.
    FixtureBytes r1, r2;
};

// The values are chosen where careless arithmetic goes wrong: odd sums, negative sums, headings on
// both sides of north, amplitudes whose sum exceeds a byte, and pressures that differ in their
// high byte.
AveragePair MakePair(uint8_t id = 0x24) {
    FixtureProfile a(3, 2), b(3, 2);
    a.clock = Clock(10, 0, 0);
    b.clock = Clock(10, 0, 20);
    a.pressure = 0x01FFFF;
    b.pressure = 0x020002;
    a.Vel(0, 0) = -3;
    b.Vel(0, 0) = 0;
    a.Vel(2, 1) = 7;
    b.Vel(2, 1) = -8;
    a.Amp(0, 0) = 255;
    b.Amp(0, 0) = 254;
    a.Amp(1, 1) = 3;
    b.Amp(1, 1) = 0;
    return {FixtureProfileRecord(id, a).U16(18, 3500).I16(20, -3).I16(28, 1234).Finish(),
            FixtureProfileRecord(id, b).U16(18, 100).I16(20, 0).I16(28, 1235).Finish()};
}

TEST(AverageProfileRecords, AveragesTimePressureHeaderAndArrays) {
    AveragePair p = MakePair();
    // The result is the new checksum of the first record, which is why it can be compared with the
    // record's last word; -1 means refused.
    const int checksum = CKvFile::AverageProfileRecords(p.r1.data(), p.r2.data(), 3, 2);
    const uint8_t* r = p.r1.data();
    ASSERT_TRUE(IsValidRecord(r, p.r1.size()));
    EXPECT_EQ(checksum, LoadU16LE(r + p.r1.size() - 2));
    EXPECT_EQ(BcdClockToDate(r + 4), Date(10, 0, 10));
    // Pressure is split into a high byte at 24 and a low word at 26, so the two must be joined
    // before halving: (131071 + 131074) >> 1 = 131072. Averaging the parts separately would give a
    // wrong value.
    EXPECT_EQ(r[24] * 65536 + LoadU16LE(r + 26), (0x01FFFF + 0x020002) >> 1);
    EXPECT_EQ(LoadU16LE(r + 18), 0);  // 350.0 and 10.0 degrees
    // -3 and 0 give -1.5, which is cut towards zero to -1; a right shift would give -2.
    EXPECT_EQ(static_cast<int16_t>(LoadU16LE(r + 20)), -1);
    EXPECT_EQ(static_cast<int16_t>(LoadU16LE(r + 28)), 1234);
    // Velocities are 2-byte words for 3 * 2 = 6 values, so the amplitudes start at 118 + 12 = 130.
    const size_t vel = 118, amp = 118 + 2 * 6;
    EXPECT_EQ(static_cast<int16_t>(LoadU16LE(r + vel)), -1);         // beam 0 cell 0
    // Values are stored beam by beam, so the index is beam * cells + cell: 2 * 2 + 1 = 5. The sum
    // 7 - 8 = -1 halves to 0.
    EXPECT_EQ(static_cast<int16_t>(LoadU16LE(r + vel + 2 * 5)), 0);  // beam 2 cell 1: -1/2
    // 255 + 254 = 509 does not fit a byte; the sum must be formed in a wider type to give 254.
    EXPECT_EQ(r[amp], 254);
    EXPECT_EQ(r[amp + 3], 1);  // beam 1 cell 1
}

// Headings are tenths of a degree and the mean must lie on the shorter arc. For 3590 and 0, the 0
// counts as 3600 and the mean is 3595, not 1795; for 3500 and 100 the mean of 3500 and 3700 is
// 3600, which wraps to 0.
TEST(AverageProfileRecords, HeadingsOnTheCircle) {
    struct Case {
        uint16_t h1, h2, mean;
    } cases[] = {{3500, 100, 0}, {100, 3500, 0}, {3400, 3580, 3490}, {10, 30, 20}, {3590, 0, 3595}};
    for (const Case& c : cases) {
        AveragePair p = MakePair();
        // The headings are changed without renewing the checksum, and the averaging is still
        // expected to succeed, so it does not demand valid checksums of its input.
        StoreU16LE(p.r1.data() + 18, c.h1);
        StoreU16LE(p.r2.data() + 18, c.h2);
        ASSERT_GE(CKvFile::AverageProfileRecords(p.r1.data(), p.r2.data(), 3, 2), 0);
        EXPECT_EQ(LoadU16LE(p.r1.data() + 18), c.mean) << c.h1 << " " << c.h2;
    }
}

TEST(AverageProfileRecords, RefusesRecordsThatDoNotMatchOrDoNotHoldTheArrays) {
    const AveragePair p = MakePair();
    AveragePair other = MakePair(0x20);
    FixtureBytes r1 = p.r1;
    // The same sizes but different record ids, 0x24 and 0x20.
    EXPECT_EQ(CKvFile::AverageProfileRecords(r1.data(), other.r2.data(), 3, 2), -1);
    EXPECT_EQ(CKvFile::AverageProfileRecords(r1.data(), p.r2.data(), 3, 3), -1);  // past the size
    // Five beams of one cell need 5 * 3 = 15 bytes, which would fit in the 18 of the 3 by 2
    // arrays, so it is the beam count itself that is refused.
    EXPECT_EQ(CKvFile::AverageProfileRecords(r1.data(), p.r2.data(), 5, 1), -1);
    // A refusal must leave the first record untouched, since the caller's data would otherwise be
    // half averaged.
    EXPECT_EQ(r1, p.r1);
    // The profile arrays of 0x2B records start at 54.
    FixtureProfile a(2, 2), b(2, 2);
    a.Vel(1, 1) = 100;
    b.Vel(1, 1) = 51;
    FixtureBytes x = FixturePingRecord(a, 1).Finish(), y = FixturePingRecord(b, 2).Finish();
    ASSERT_GE(CKvFile::AverageProfileRecords(x.data(), y.data(), 2, 2), 0);
    // Beam 1, cell 1 has index 1 * 2 + 1 = 3, and (100 + 51) / 2 is cut from 75.5 to 75.
    EXPECT_EQ(static_cast<int16_t>(LoadU16LE(x.data() + 54 + 2 * 3)), 75);
    EXPECT_TRUE(IsValidRecord(x.data(), x.size()));
}

}  // namespace

namespace {

// Damaged files: bytes changed and cut at random places. The reader opens
// or refuses each one without reading past what it read, and stays usable.
TEST_F(KvFileTest, DamagedFilesNeverReadPastTheirBytes) {
    CClassicFileWriter w(2);
    for (int i = 0; i < 4; ++i) w.Record(Profile(3, 20, Clock(1, 0, i)));
    const FixtureBytes good = w.Build();
    // A fixed seed gives the same damage in every run, so a failing round can be repeated.
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat with short periods, so they are dropped.
        return state >> 8;
    };
    // One reader serves all rounds, so state left by a damaged file would show up in a later one.
    CKvFile reader;
    reader.SetShowMessages(false);
    const std::string path = m_dir.File("damaged.hbf");
    for (int round = 0; round < 200; ++round) {
        FixtureBytes bytes = good;
        for (int k = 0; k < 6; ++k) bytes[next() % bytes.size()] = static_cast<uint8_t>(next());
        // Every third round also cuts the file to between 0 and size - 1 bytes, so an empty file
        // is possible.
        if (round % 3 == 0) bytes.resize(next() % bytes.size());
        ASSERT_TRUE(WriteFixtureFile(path, bytes));
        // A copy for each round, since an open may change the path it is given.
        std::string p = path;
        // The third argument alternates between 0 and 1, so both ways of opening meet damaged
        // data.
        if (reader.OpenDataFile(p, CKvFile::kModeRead, round % 2, 1, 0)) {
            EXPECT_LE(reader.GetPosition(), bytes.size());
            reader.SetupRecordClasses();
            EXPECT_GE(reader.GetNumberOfCells(), 0);
        }
        // Also called after a refused open, which must leave the reader in a state that can be
        // closed and used again.
        reader.Close();
    }
    EXPECT_TRUE(m_prompt.Texts().empty());
}

}  // namespace
