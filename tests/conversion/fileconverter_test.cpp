/*
 * Builds small raw recordings in a scratch folder, runs the extraction on them and reads the
 * resulting plan files back to check names, frames and field values. A test describes a
 * configuration and some pings, the recording writer turns them into bytes, `Extract` saves and
 * splits them, and `ReadPlanFile` walks the output record by record. The fixture shares its
 * folder, prompt, file list and statistics between the extractions of one test, so prompt answers
 * must be queued before `Extract`, and plan files of an earlier run remain unless the test or the
 * new run removes them. Later tests call the plan header builder, the clock conversion and the
 * plan index reader directly, and the last ones pass plan files to the production readers and feed
 * damaged pings to the extraction.
 */
#include "conversion/fileconverter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

#include "core/fileinfo.h"
#include "core/kvconf.h"
#include "core/memmapfile.h"
#include "core/qv3rtdata.h"
#include "core/recordframe.h"
#include "core/seawater.h"
#include "platform/base/atomicfile.h"
#include "platform/base/bytes.h"
#include "platform/base/userprompt.h"
#include "tests/fixtures/fixtures.h"
#include "tests/fixtures/rawrecording.h"
#include "tests/fixtures/recordwriter.h"

namespace fs = std::filesystem;

namespace {

// Compared character for character with the prompt text, including the two carriage returns
// between the sentences.
constexpr const char* kSplitQuestion =
    "The file contains multiple segments.\r\rDo you want to split the segments into files?";

// A plan file read back and checked frame by frame.
struct PlanFile {
    std::vector<uint8_t> bytes;
    CKvConf blocks;
    // Starts false, so a file too short to hold the blocks counts as having bad ones. `framesOk`
    // starts true and is cleared at the first framing error.
    bool blocksOk = false;
    size_t configLength = 0;
    bool framesOk = true;
    // `ids[i]` and `offsets[i]` describe the same data record. The configuration copy is not among
    // them, and the offsets count from the start of the file.
    std::vector<uint8_t> ids;
    std::vector<size_t> offsets;

    const uint8_t* Record(size_t i) const { return bytes.data() + offsets[i]; }
    // The size field at byte 2 counts 16-bit words, so 44 means a record of 88 bytes.
    size_t RecordSize(size_t i) const { return LoadU16LE(Record(i) + 2) * 2u; }
    // The beam matrix starts at byte 30 of the head block as signed little-endian words, row after
    // row. Word 4 of a four-beam matrix is thus the first value of its second row, at byte 38.
    int16_t HeadWord(int i) const {
        return static_cast<int16_t>(LoadU16LE(blocks.GetHeadBlock() + 30 + 2 * i));
    }
};

// Reads a plan file without the production file reader, so that the extraction can be checked on
// its own. Errors are recorded in the result, not raised; on a framing error the ids collected up
// to that point are kept.
PlanFile ReadPlanFile(const std::string& path) {
    PlanFile f;
    f.bytes = ReadWholeFile(path);
    const size_t n = f.bytes.size();
    const uint8_t* p = f.bytes.data();
    if (n < CFileConverter::kBlocksSize + 10) {
        f.framesOk = false;
        return f;
    }
    // The three blocks lie at bytes 0, 48 and 272, with lengths 48, 224 and 512. A failure here is
    // only noted, so the framing of the records is still checked.
    f.blocksOk = f.blocks.SetBlocks(p, 48, p + 48, 224, p + 272, 512) == 1;
    const uint8_t* config = p + CFileConverter::kBlocksSize;
    const size_t rest = n - CFileConverter::kBlocksSize;
    // The configuration copy keeps the framing of the raw recording, so it is checked and measured
    // with the raw-format functions, unlike the data records after it.
    if (!CQv3rtData::IsRecordValid(config, rest)) {
        f.framesOk = false;
        return f;
    }
    f.configLength = CQv3rtData::GetRecordLength(config, rest);
    size_t pos = CFileConverter::kBlocksSize + f.configLength;
    // The records must fill the file exactly: leftover bytes that form no valid record clear
    // `framesOk`. A file that ends right after its configuration is valid and has no ids, which
    // the segment test relies on.
    while (pos < n) {
        if (!IsValidRecord(p + pos, n - pos)) {
            f.framesOk = false;
            break;
        }
        f.ids.push_back(p[pos + 1]);
        f.offsets.push_back(pos);
        // The header's size is used only after the record has passed the validity check, so the
        // step cannot come from a damaged length.
        pos += static_cast<size_t>(GetRecordSizeFromHeader(p + pos, n - pos));
    }
    return f;
}

// Directory iteration has no defined order, so the names are sorted. Expected lists compared with
// this result must be sorted too.
std::vector<std::string> FolderNames(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Keeps the order of the list, so comparisons with it also check the order in which the extraction
// reports its files.
std::vector<std::string> EntryNames(const std::vector<CDataFile>& list) {
    std::vector<std::string> names;
    for (const CDataFile& e : list) names.push_back(fs::path(e.m_path).filename().string());
    return names;
}

// The ensemble number also sets the clock second and the data seed, so pings with different
// numbers can be told apart. Ensemble 61, for example, gets second 1. Expected samples can be
// computed later from the same fields.
RawPingFields Ping(int plan, uint32_t ensemble, int beams = 4, int cells = 3) {
    RawPingFields f;
    f.planIndex = plan;
    f.ensemble = ensemble;
    f.beams = beams;
    f.cells = cells;
    f.second = static_cast<int>(ensemble % 60);
    f.seed = static_cast<int>(ensemble);
    return f;
}

// Base for tests that run a whole extraction. The raw file is named Dep.qv3rt, and `Plan` adds a
// suffix to the same stem, so `Plan("1_A0.klp")` is the averaged file of plan 0 in the second
// segment.
class ExtractionTest : public ::testing::Test {
  protected:
    std::string Raw() const { return m_dir.File("Dep.qv3rt"); }
    std::string Plan(const std::string& suffix) const { return m_dir.File("Dep" + suffix); }
    // Replaces the raw file and empties the list, but leaves the prompt and the existing plan
    // files alone. A test that extracts repeatedly must clear those itself if its checks depend on
    // them.
    bool Extract(const CRawRecordingWriter& w) {
        EXPECT_TRUE(w.WriteFile(Raw()));
        m_list.clear();
        return CFileConverter::SplitRawFile(Raw(), &m_list, nullptr, &m_stats);
    }

    CScratchDir m_dir;
    CScriptedPrompt m_prompt;
    std::vector<CDataFile> m_list;
    SExtractionStats m_stats;
};

// ---------------------------------------------------------------------------
// One table over configurations: which files, and which records in each.

struct ConfigCase {
    // `configure` alters a default configuration, and `records` adds the pings after that
    // configuration has been written. The order of `files` matters, because it is also the
    // expected order of the extraction's list.
    const char* name;
    std::function<void(RawConfigSpec&)> configure;
    std::function<void(CRawRecordingWriter&)> records;
    // Plan file suffix -> its record ids in order.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
};

// Averages are already enabled for plan 0 in the default configuration, so this yields both an
// averaged and a burst file.
void PlanZeroBursts(RawConfigSpec& c) { c.plan[0].bursts = true; }

std::vector<ConfigCase> ConfigCases() {
    // Short names for the record ids: 0x2B is a profile, 0x31 a wave burst header and 0x39 one
    // wave sample.
    const uint8_t P = 0x2B, H = 0x31, W = 0x39;
    return {
        {"AveragesAndBursts",
         PlanZeroBursts,
         [](CRawRecordingWriter& w) {
             w.Ping(kRawAverageId, Ping(0, 1)).Ping(kRawBurstId, Ping(0, 1));
             w.Ping(kRawBurstId, Ping(0, 2)).Ping(kRawAverageId, Ping(0, 2));
         },
         {{"_A0.klp", {P, P}}, {"_B0.klp", {P, P}}}},
        {"AveragesOnly",
         [](RawConfigSpec&) {},
         [](CRawRecordingWriter& w) { w.Ping(kRawAverageId, Ping(0, 1)); },
         {{"_A0.klp", {P}}}},
        {"TwoPlansBurstingGiveTheCombinedFile",
         [](RawConfigSpec& c) {
             c.alternate = true;
             c.plan[0].bursts = true;
             c.plan[1].averages = true;
             c.plan[1].bursts = true;
         },
         [](CRawRecordingWriter& w) {
             // The three averaged pings, one of plan 0 and two of plan 1, make up the three
             // records of the combined file and appear again in the files of their own plans. The
             // two bursts go to _B0 and _B1.
             w.Ping(kRawAverageId, Ping(0, 1)).Ping(kRawAverageId, Ping(1, 1));
             w.Ping(kRawBurstId, Ping(0, 1)).Ping(kRawBurstId, Ping(1, 1));
             w.Ping(kRawAverageId, Ping(1, 2));
         },
         {{"_AA.klp", {P, P, P}},
          {"_A0.klp", {P}},
          {"_B0.klp", {P}},
          {"_A1.klp", {P, P}},
          {"_B1.klp", {P}}}},
        {"TwoPlansOneBurstingHasNoCombinedFile",
         [](RawConfigSpec& c) {
             c.season = true;
             // With plan 1 only averaging, the combined file is not made, although both plans
             // deliver averages.
             c.plan[0].bursts = true;
             c.plan[1].averages = true;
         },
         [](CRawRecordingWriter& w) {
             w.Ping(kRawAverageId, Ping(0, 1)).Ping(kRawAverageId, Ping(1, 1));
             w.Ping(kRawBurstId, Ping(0, 1));
         },
         {{"_A0.klp", {P}}, {"_B0.klp", {P}}, {"_A1.klp", {P}}}},
        {"WavePlanPerPing",
         [](RawConfigSpec& c) {
             c.plan[0].bursts = true;
             c.plan[0].altimeter = true;
             c.plan[0].samplingRate = 2;
             c.plan[0].samples = 1024;
         },
         [](CRawRecordingWriter& w) {
             for (uint32_t e = 1; e <= 3; ++e) {
                 RawPingFields f = Ping(0, e);
                 // Adding to the default bits keeps the arrays in the ping; assigning the two
                 // altimeter bits alone would remove them.
                 f.configBits |= kRawHasAltimeter | kRawHasAst;
                 w.Ping(kRawBurstId, f);
             }
             // The averaged ping comes last in the recording, yet _A0 is still expected first in
             // the list, so list order does not follow the arrival of records.
             w.Ping(kRawAverageId, Ping(0, 1));
         },
         {{"_A0.klp", {P}}, {"_B0.klp", {P, H, W, P, W, P, W}}}},
        {"WavePlanProfileLimitIsSixtySecondsOfPings",
         [](RawConfigSpec& c) {
             c.plan[0].averages = false;
             c.plan[0].bursts = true;
             c.plan[0].altimeter = true;
             c.plan[0].samplingRate = 1;  // 60 x 1 Hz: profiles for the first 60 pings
             c.plan[0].samples = 1024;
         },
         [](CRawRecordingWriter& w) {
             // The values lie on both sides of the limits. Pings 1 and 60 give profiles, 61 and
             // later do not, and all five give wave samples. Ping 1025 lies past the 1024
             // configured samples, yet no second burst header is expected.
             for (uint32_t e : {1u, 60u, 61u, 1024u, 1025u}) {
                 RawPingFields f = Ping(0, e);
                 f.configBits |= kRawHasAltimeter;
                 w.Ping(kRawBurstId, f);
             }
         },
         {{"_B0.klp", {P, H, W, P, W, W, W}}}},
        {"VerticalBeam",
         [](RawConfigSpec& c) {
             c.plan[0].bursts = true;
             c.plan[0].burstBeams = 5;
             c.plan[0].burstChannels = 12345;
         },
         [](CRawRecordingWriter& w) {
             w.Ping(kRawBurstId, Ping(0, 1, 5));
             w.Ping(kRawVerticalId, Ping(0, 1, 1));
             // A vertical record may hold one beam or five. Both forms end up as one-beam profiles
             // in _I0, which the beam check in the table test confirms.
             w.Ping(kRawVerticalId, Ping(0, 2, 5));
             w.Ping(kRawAverageId, Ping(0, 1));
         },
         {{"_A0.klp", {P}}, {"_B0.klp", {P}}, {"_I0.klp", {P, P}}}},
    };
}

class ConfigTable : public ExtractionTest, public ::testing::WithParamInterface<ConfigCase> {};

// Checks three things for each row: the folder holds no files beyond the expected ones, the list
// names them in table order, and every plan file has the expected record ids with matching beam
// counts and sizes.
TEST_P(ConfigTable, WritesExactlyTheExpectedPlanFiles) {
    const ConfigCase& c = GetParam();
    RawConfigSpec spec;
    c.configure(spec);
    CRawRecordingWriter w;
    w.Config(spec);
    c.records(w);
    ASSERT_TRUE(Extract(w));

    // The raw file stays in the folder after the extraction, so it belongs to the expected names
    // but not to the list.
    std::vector<std::string> expected = {"Dep.qv3rt"};
    std::vector<std::string> listed;
    for (const auto& [suffix, ids] : c.files) {
        expected.push_back("Dep" + suffix);
        listed.push_back("Dep" + suffix);
        const PlanFile f = ReadPlanFile(Plan(suffix));
        EXPECT_TRUE(f.blocksOk) << suffix;
        EXPECT_TRUE(f.framesOk) << suffix;
        EXPECT_EQ(f.ids, ids) << suffix;
        // Every record carries the plan file's beams, as the head says.
        const int beams = LoadU16LE(f.blocks.GetHeadBlock() + 220);
        EXPECT_EQ(f.blocks.GetNumberOfBeams(), beams) << suffix;
        for (size_t i = 0; i < f.ids.size(); ++i) {
            const uint8_t* r = f.Record(i);
            if (f.ids[i] == 0x2B) {
                // The cell count is split, with its low byte at 35 and its high byte at 52. A
                // count of 300 would be stored as 44 and 1.
                const int cells = r[35] | (r[52] << 8);
                EXPECT_EQ(r[34], beams) << suffix;
                EXPECT_EQ(f.RecordSize(i), static_cast<size_t>(CalcRecordSize(0x2B, beams, cells)));
            }
        }
    }
    // Only the folder comparison needs sorted names. `listed` keeps the table order, because
    // `EntryNames` does not sort.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderNames(m_dir.Path()), expected);
    EXPECT_EQ(EntryNames(m_list), listed);
}

INSTANTIATE_TEST_SUITE_P(Configurations, ConfigTable, ::testing::ValuesIn(ConfigCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

TEST_F(ExtractionTest, PlanFileStartsWithTheBlocksAndAByteIdenticalConfigurationCopy) {
    // Each of the three record ids is accepted as a configuration. Id 0x12 differs in its effect:
    // the serial number in the blocks then reads QV3RTWA instead of QV3RTWR.
    for (uint8_t stringId : {0x10, 0x11, 0x12}) {
        RawConfigSpec spec;
        spec.plan[0].bursts = true;
        const std::string text = MakeRawConfigText(spec);
        const std::vector<uint8_t> config = CQv3rtWriter::StringRecord(stringId, text);
        CRawRecordingWriter w;
        // The configuration is added as raw bytes so that the test holds the very record whose
        // copy it looks for in both plan files.
        w.Raw(config).Ping(kRawAverageId, Ping(0, 1)).Ping(kRawBurstId, Ping(0, 1));
        ASSERT_TRUE(Extract(w));
        for (const char* suffix : {"_A0.klp", "_B0.klp"}) {
            const PlanFile f = ReadPlanFile(Plan(suffix));
            ASSERT_TRUE(f.blocksOk);
            // The length is settled first, because the byte comparison below runs over the length
            // of the source record only.
            ASSERT_EQ(f.configLength, config.size());
            EXPECT_TRUE(std::equal(config.begin(), config.end(),
                                   f.bytes.begin() + CFileConverter::kBlocksSize));
            EXPECT_EQ(f.blocks.GetSerialNumber(), stringId == 0x12 ? "QV3RTWA" : "QV3RTWR");
            EXPECT_EQ(f.blocks.GetHeadSerialNumber(), "1203");
            EXPECT_EQ(f.blocks.GetHeadFrequency(), 1000);
            EXPECT_EQ(f.blocks.GetFamily(), kFamilyWave);
        }
    }
}

TEST_F(ExtractionTest, GoldenProfileRecordOfOneSourceRecord) {
    RawConfigSpec spec;
    RawPingFields f;
    f.beams = 4;
    f.cells = 2;
    f.errorBits = 0x0130;  // bits 4, 5 and 8
    f.wakeUp = 2;
    f.orientation = 5;
    f.velocityExponent = -4;
    f.ensemble = 0x01020304;
    CRawRecordingWriter w;
    w.Config(spec).Ping(kRawAverageId, f);
    ASSERT_TRUE(Extract(w));
    const PlanFile pf = ReadPlanFile(Plan("_A0.klp"));
    ASSERT_EQ(pf.ids.size(), 1u);

    // A profile has 54 bytes before its arrays, four bytes for each beam and cell (two for
    // velocity, one each for amplitude and correlation) and a two-byte checksum: 56 + 32 = 88.
    FixtureBytes expected(56 + 4 * 4 * 2, 0);
    // Starts with the sync byte, the id and the size of 44 words. The clock follows in BCD as
    // minute, second, day, hour, year and month, here 09:30:15 on the 14th of June 2026.
    const uint8_t head[] = {0xA5,        0x2B, 44,   0,    0x30, 0x15,
                            0x14,        0x09, 0x26, 0x06, 0xC8, 0x01,  // 456 ms: 4567 x 100 us
                            14,          0,                             // error: 8 | 2 | 4
                            137,         0,                             // battery
                            0xA4,        0x3A,                          // sound speed 15012
                            0x8C,        0x0A,                          // heading 2700
                            0xDD,        0xFF,                          // pitch -35
                            47,          0,                             // roll
                            0x12,                                       // pressure MSB
                            0x21 | 0x02,        // wake-up 2, orientation 5, exponent below -3
                            0x56,        0x34,  // pressure LSW
                            0xD2,        0x04,  // temperature 1234
                            0x04,        0x03, 0x02, 0x01, 4,    2};
    // The table covers bytes 0 to 35. Bytes 36 to 53 stay zero, so the comparison also requires
    // the extraction to leave them zero.
    std::copy(std::begin(head), std::end(head), expected.begin());
    // The offset runs on through the three arrays, each ordered beam by beam: velocities from 54,
    // amplitudes from 70 and correlations from 78. It ends at 86, where the checksum goes.
    size_t off = 54;
    for (int b = 0; b < 4; ++b)
        for (int c = 0; c < 2; ++c, off += 2) {
            const auto v = static_cast<uint16_t>(FixturePingVelocity(f, b, c));
            expected[off] = static_cast<uint8_t>(v);
            expected[off + 1] = static_cast<uint8_t>(v >> 8);
        }
    for (int b = 0; b < 4; ++b)
        for (int c = 0; c < 2; ++c) expected[off++] = FixturePingAmplitude(f, b, c);
    for (int b = 0; b < 4; ++b)
        for (int c = 0; c < 2; ++c) expected[off++] = FixturePingCorrelation(f, b, c);
    // The sum covers the first 43 of the 44 words; the last word holds the sum itself and must be
    // left out.
    const uint16_t sum = FixtureWordSum(expected.data(), expected.size() / 2 - 1);
    expected[expected.size() - 2] = static_cast<uint8_t>(sum);
    expected[expected.size() - 1] = static_cast<uint8_t>(sum >> 8);

    const uint8_t* r = pf.Record(0);
    EXPECT_EQ(FixtureBytes(r, r + pf.RecordSize(0)), expected);
    // The list entry's times are the record's clock, milliseconds 0.
    ASSERT_EQ(m_list.size(), 1u);
    EXPECT_EQ(m_list[0].m_firstRecordTime.wYear, 2026);
    EXPECT_EQ(m_list[0].m_firstRecordTime.wMonth, 6);
    EXPECT_EQ(m_list[0].m_firstRecordTime.wDay, 14);
    EXPECT_EQ(m_list[0].m_firstRecordTime.wSecond, 15);
    EXPECT_EQ(m_list[0].m_firstRecordTime.wMilliseconds, 0);
}

TEST_F(ExtractionTest, HeadMatrixFromTheBeamGeometryInQ12) {
    RawConfigSpec spec;  // matrices all zero, beams at 25 degrees, azimuths 0, 90, 180, 270
    spec.plan[0].bursts = true;
    CRawRecordingWriter w;
    w.Config(spec).Ping(kRawAverageId, Ping(0, 1)).Ping(kRawBurstId, Ping(0, 1));
    ASSERT_TRUE(Extract(w));
    // In Q12 a factor of 1 is stored as 4096. Opposite beams give 1 / (2 sin 25°) = 1.1831, stored
    // as 4846, and 1 / (2 cos 25°) = 0.5517, stored as 2260. The last two rows are vertical
    // estimates, one from each beam pair.
    const int16_t expected[16] = {4846, 0, -4846, 0, 0, 4846, 0, -4846,
                                  2260, 0, 2260,  0, 0, 2260, 0, 2260};
    for (const char* suffix : {"_A0.klp", "_B0.klp"}) {
        const PlanFile f = ReadPlanFile(Plan(suffix));
        for (int i = 0; i < 16; ++i) EXPECT_EQ(f.HeadWord(i), expected[i]) << suffix << " " << i;
    }
    // The extraction also sets this global beam angle from the configuration, so its value
    // outlives the call and can be seen by later code.
    EXPECT_DOUBLE_EQ(g_beamAngleDeg, 25.0);
}

TEST_F(ExtractionTest, BeamFourAtNinetyNineDegreesGivesAThreeBeamBurstFile) {
    RawConfigSpec spec;
    spec.plan[0].bursts = true;
    // An azimuth of 99 marks the fourth beam as absent for the burst file. The source ping still
    // has four beams, so the extraction must drop one of them.
    spec.phi[3] = 99.0;
    CRawRecordingWriter w;
    w.Config(spec).Ping(kRawBurstId, Ping(0, 1, 4, 2)).Ping(kRawAverageId, Ping(0, 1, 4, 2));
    ASSERT_TRUE(Extract(w));
    const PlanFile b = ReadPlanFile(Plan("_B0.klp"));
    ASSERT_TRUE(b.framesOk);
    EXPECT_EQ(b.blocks.GetNumberOfBeams(), 3);
    // Three beams at azimuths 0, 90, 180: X = (b1 - b3) / 2 sin, Z = (b1 + b3) / 2 cos,
    // Y = (b2 - Z cos) / sin, as 3 x 3 contiguous words.
    const int16_t expected[9] = {4846, 0, -4846, -4846, 9692, -4846, 2260, 0, 2260};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(b.HeadWord(i), expected[i]) << i;
    ASSERT_EQ(b.ids.size(), 1u);
    const uint8_t* r = b.Record(0);
    EXPECT_EQ(r[34], 3);
    EXPECT_EQ(b.RecordSize(0), 56u + 4 * 3 * 2);
    // The fourth source beam is dropped; beam 3 keeps its values.
    const RawPingFields src = Ping(0, 1, 4, 2);
    // With two cells, beam 3 cell 2 is value 5 of an array. Its velocity lies at 54 + 10, and its
    // amplitude at 54 + 12 + 5, since three beams take 12 bytes of velocities.
    EXPECT_EQ(static_cast<int16_t>(LoadU16LE(r + 54 + 2 * (2 * 2 + 1))),
              FixturePingVelocity(src, 2, 1));
    EXPECT_EQ(r[54 + 12 + 2 * 2 + 1], FixturePingAmplitude(src, 2, 1));
    // The averaged file keeps four beams.
    EXPECT_EQ(ReadPlanFile(Plan("_A0.klp")).blocks.GetNumberOfBeams(), 4);
}

TEST_F(ExtractionTest, ConfiguredMatrixRoundsHalvesAwayFromZero) {
    RawConfigSpec spec;
    // Once the configuration holds a matrix with values, these are used in place of the geometry.
    // Half of 1/4096 scales to exactly 0.5 and must become 1, and its negative -1; rounding halves
    // to even would give 0 for both. The last entry, -0.75, becomes -3072.
    spec.averageMatrix[0][0] = 1.0;
    spec.averageMatrix[0][1] = 0.5 / 4096;
    spec.averageMatrix[0][2] = -0.5 / 4096;
    spec.averageMatrix[0][15] = -0.75;
    CRawRecordingWriter w;
    w.Config(spec).Ping(kRawAverageId, Ping(0, 1));
    ASSERT_TRUE(Extract(w));
    const PlanFile f = ReadPlanFile(Plan("_A0.klp"));
    EXPECT_EQ(f.HeadWord(0), 4096);
    EXPECT_EQ(f.HeadWord(1), 1);
    EXPECT_EQ(f.HeadWord(2), -1);
    EXPECT_EQ(f.HeadWord(15), -3072);
}

TEST_F(ExtractionTest, SingularGeometryKeepsTheFamilyDefaultMatrix) {
    RawConfigSpec spec;
    // With a zero tilt the sine is 0 and the beams say nothing about horizontal flow, so no matrix
    // can be computed from the geometry. The extraction still succeeds and uses the default one.
    for (double& t : spec.theta) t = 0.0;  // every beam vertical
    CRawRecordingWriter w;
    w.Config(spec).Ping(kRawAverageId, Ping(0, 1));
    ASSERT_TRUE(Extract(w));
    const PlanFile f = ReadPlanFile(Plan("_A0.klp"));
    int16_t def[16] = {};
    CKvConf::GetFamilyBeamMatrixN(kFamilyWave, 4, def);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(f.HeadWord(i), def[i]) << i;
}

TEST_F(ExtractionTest, FiveBeamRecordsGiveSlantedAndVerticalBeams) {
    RawConfigSpec spec;
    spec.plan[0].averages = false;
    spec.plan[0].bursts = true;
    spec.plan[0].burstBeams = 5;
    spec.plan[0].burstChannels = 12345;
    // The same five-beam ping is written under the burst id and under the vertical id, so both
    // output files can be checked against one source.
    const RawPingFields five = Ping(0, 7, 5, 2);
    CRawRecordingWriter w;
    w.Config(spec).Ping(kRawBurstId, five).Ping(kRawVerticalId, five);
    ASSERT_TRUE(Extract(w));
    const PlanFile b = ReadPlanFile(Plan("_B0.klp"));
    const PlanFile v = ReadPlanFile(Plan("_I0.klp"));
    ASSERT_EQ(b.ids.size(), 1u);
    ASSERT_EQ(v.ids.size(), 1u);
    EXPECT_EQ(b.Record(0)[34], 4);
    EXPECT_EQ(v.Record(0)[34], 1);
    EXPECT_EQ(v.blocks.GetNumberOfBeams(), 1);
    // Burst file: beams 1-4; vertical file: beam 5.
    EXPECT_EQ(static_cast<int16_t>(LoadU16LE(b.Record(0) + 54 + 2 * (3 * 2 + 1))),
              FixturePingVelocity(five, 3, 1));
    // With one beam and two cells the arrays are short: velocities at 54, amplitudes at 58 and
    // correlations at 60. Source beam index 4, the fifth beam, must appear as the first beam here.
    EXPECT_EQ(static_cast<int16_t>(LoadU16LE(v.Record(0) + 54 + 2)),
              FixturePingVelocity(five, 4, 1));
    EXPECT_EQ(v.Record(0)[54 + 4 + 1], FixturePingAmplitude(five, 4, 1));
    EXPECT_EQ(v.Record(0)[54 + 6 + 0], FixturePingCorrelation(five, 4, 0));
    // Plan-file flags: 4, and 8 for a burst file, 32 for a vertical-beam file.
    EXPECT_EQ(b.blocks.GetPlanFileFlags() & 0x3C, 4 | 8);
    EXPECT_EQ(v.blocks.GetPlanFileFlags() & 0x3C, 4 | 32);
}

TEST_F(ExtractionTest, MissingBeamsAndArraysAreZeroFilled) {
    RawConfigSpec spec;
    RawPingFields f = Ping(0, 1, 2, 3);  // two beams into a four-beam file
    // Assigning the bits instead of adding to them leaves out the amplitude array, while the ping
    // also lacks beams 3 and 4. Both gaps have to be filled in the same output record.
    f.configBits = kRawHasVelocity | kRawHasCorrelation;
    CRawRecordingWriter w;
    w.Config(spec).Ping(kRawAverageId, f);
    ASSERT_TRUE(Extract(w));
    const PlanFile pf = ReadPlanFile(Plan("_A0.klp"));
    ASSERT_EQ(pf.ids.size(), 1u);
    const uint8_t* r = pf.Record(0);
    ASSERT_EQ(pf.RecordSize(0), 56u + 4 * 4 * 3);
    const uint8_t* vel = r + 54;
    const uint8_t* amp = vel + 2 * 12;
    const uint8_t* cor = amp + 12;
    // Index 5 is beam 2, cell 3, the last value the source supplies. Index 6 starts beam 3, which
    // has no source and must be zero.
    EXPECT_EQ(static_cast<int16_t>(LoadU16LE(vel + 2 * 5)), FixturePingVelocity(f, 1, 2));
    EXPECT_EQ(LoadU16LE(vel + 2 * 6), 0);  // beam 3
    for (int i = 0; i < 12; ++i) EXPECT_EQ(amp[i], 0);
    EXPECT_EQ(cor[4], FixturePingCorrelation(f, 1, 1));
    EXPECT_EQ(cor[7], 0);
}

TEST_F(ExtractionTest, RecordWhoseArraysOverrunItsSizeIsRefusedAndCounted) {
    RawConfigSpec spec;
    std::vector<uint8_t> data = MakeRawPingData(Ping(0, 1, 4, 20));
    // The record is framed after the cut, so its size and checksum agree with the shortened data.
    // The refusal must therefore come from comparing the arrays with that size.
    data.resize(data.size() - 1);  // one byte short of its arrays
    CRawRecordingWriter w;
    // The second, intact ping shows that a refused record does not end the extraction: one record
    // is refused and one is written.
    w.Config(spec).Raw(CQv3rtWriter::Record(kRawAverageId, data)).Ping(kRawAverageId, Ping(0, 2));
    ASSERT_TRUE(Extract(w));
    EXPECT_EQ(m_stats.recordsRefused, 1u);
    EXPECT_EQ(m_stats.recordsWritten, 1u);
    const PlanFile f = ReadPlanFile(Plan("_A0.klp"));
    EXPECT_TRUE(f.framesOk);
    EXPECT_EQ(f.ids.size(), 1u);
}

TEST_F(ExtractionTest, JunkBadChecksumsAndIgnoredIdsAreSkipped) {
    RawConfigSpec spec;
    CRawRecordingWriter w;
    w.Junk(13).Config(spec).Junk(7).Ping(kRawAverageId, Ping(0, 1));
    // The four pings test different reasons for dropping a record. Ensemble 2 has a bad checksum
    // and ensemble 3 an old version, so ensembles 1 and 4 remain.
    w.BadChecksumPing(kRawAverageId, Ping(0, 2)).Ignored(0x17).Ignored(0xA0, 8);
    RawPingFields old = Ping(0, 3);
    old.version = 2;  // only version 3 converts
    w.Ping(kRawAverageId, old).Junk(5).Ping(kRawAverageId, Ping(0, 4));
    ASSERT_TRUE(Extract(w));
    const PlanFile f = ReadPlanFile(Plan("_A0.klp"));
    EXPECT_TRUE(f.framesOk);
    ASSERT_EQ(f.ids.size(), 2u);
    // The ensemble number is stored at byte 30 of a profile, which shows which pings survived and
    // not just how many.
    EXPECT_EQ(LoadU32LE(f.Record(0) + 30), 1u);
    EXPECT_EQ(LoadU32LE(f.Record(1) + 30), 4u);
    // The junk comes to 25 bytes. The check is a lower bound, so it does not depend on whether the
    // rejected records count as skipped bytes too.
    EXPECT_GE(m_stats.bytesSkipped, 13u + 7 + 5);
}

TEST_F(ExtractionTest, PlanFilesThatReceivedNothingAreDeletedAtTheEnd) {
    RawConfigSpec spec;
    spec.plan[0].bursts = true;
    // A plan file of an earlier extraction under the same name.
    WriteFileAtomically(Plan("_B0.klp"), "old", 3);
    CRawRecordingWriter w;
    w.Config(spec).Ping(kRawAverageId, Ping(0, 1));
    ASSERT_TRUE(Extract(w));
    EXPECT_EQ(FolderNames(m_dir.Path()), (std::vector<std::string>{"Dep.qv3rt", "Dep_A0.klp"}));
    EXPECT_EQ(EntryNames(m_list), (std::vector<std::string>{"Dep_A0.klp"}));
}

TEST_F(ExtractionTest, SegmentsSplitOnYes) {
    RawConfigSpec spec;
    spec.plan[0].bursts = true;
    // The segments differ in what they receive: averages only, then both kinds, then bursts only.
    // The empty burst file of the first segment stays, because a later segment follows, while the
    // empty averaged file of the last one is removed.
    CRawRecordingWriter w;
    w.Config(spec).Ping(kRawAverageId, Ping(0, 1));
    w.Config(spec).Ping(kRawAverageId, Ping(0, 2)).Ping(kRawBurstId, Ping(0, 2));
    w.Config(spec).Ping(kRawBurstId, Ping(0, 3));
    m_prompt.QueueAnswer(PromptAnswer::Yes);
    ASSERT_TRUE(Extract(w));
    // One answer covers the whole recording, so two further configurations lead to a single
    // question.
    ASSERT_EQ(m_prompt.Texts(), std::vector<std::string>{kSplitQuestion});
    EXPECT_EQ(m_prompt.Entries()[0].buttons, PromptButtons::YesNo);
    // At a segment change a file that received nothing is kept and listed.
    EXPECT_EQ(EntryNames(m_list),
              (std::vector<std::string>{"Dep_A0.klp", "Dep_B0.klp", "Dep1_A0.klp", "Dep1_B0.klp",
                                        "Dep2_B0.klp"}));
    EXPECT_EQ(ReadPlanFile(Plan("_A0.klp")).ids.size(), 1u);
    EXPECT_EQ(ReadPlanFile(Plan("_B0.klp")).ids.size(), 0u);
    EXPECT_EQ(ReadPlanFile(Plan("1_A0.klp")).ids.size(), 1u);
    EXPECT_EQ(ReadPlanFile(Plan("1_B0.klp")).ids.size(), 1u);
    EXPECT_FALSE(fs::exists(Plan("2_A0.klp")));
    // Entry 1 is the empty burst file of the first segment, and without records it has no first
    // time.
    EXPECT_TRUE(m_list[1].m_firstRecordTime.IsNull());
}

// Each segment's plan headers come from the configuration that opened it,
// also when a configuration returns after another.
TEST_F(ExtractionTest, SplitSegmentsEachTakeTheirOwnConfiguration) {
    RawConfigSpec wide;
    RawConfigSpec narrow;
    narrow.plan[0].avgCells = 7;
    CRawRecordingWriter w;
    w.Config(wide).Ping(kRawAverageId, Ping(0, 1));
    w.Config(narrow).Ping(kRawAverageId, Ping(0, 2));
    w.Config(wide).Ping(kRawAverageId, Ping(0, 3));
    // The fourth configuration repeats the third, and it still opens a segment of its own.
    w.Config(wide).Ping(kRawAverageId, Ping(0, 4));
    m_prompt.QueueAnswer(PromptAnswer::Yes);
    ASSERT_TRUE(Extract(w));
    ASSERT_EQ(EntryNames(m_list), (std::vector<std::string>{"Dep_A0.klp", "Dep1_A0.klp",
                                                            "Dep2_A0.klp", "Dep3_A0.klp"}));
    const PlanFile first = ReadPlanFile(Plan("_A0.klp"));
    ASSERT_TRUE(first.blocksOk);
    EXPECT_EQ(first.blocks.GetNumberOfCells(), 20);
    EXPECT_EQ(ReadPlanFile(Plan("1_A0.klp")).blocks.GetNumberOfCells(), 7);
    for (const char* later : {"2_A0.klp", "3_A0.klp"}) {
        const PlanFile f = ReadPlanFile(Plan(later));
        // Compares the blocks byte for byte with those of the first segment. Anything left over
        // from the seven-cell configuration in between would show up here.
        EXPECT_TRUE(std::equal(f.bytes.begin(), f.bytes.begin() + CFileConverter::kBlocksSize,
                               first.bytes.begin()))
            << later;
    }
}

// The completed plan files are flushed with one flush of their folder, not
// one per file; when that flush fails, no file is moved into place and the
// failure is shown.
int g_fileSyncs = 0, g_folderSyncs = 0;
bool g_failSync = false;
// Stands in for the flush call and counts requests by kind. The count rises before the failure is
// simulated, so failed attempts are included. Otherwise the real call is made, and its result and
// errno are passed on.
int CountingSync(int fd, bool wholeFileSystem) {
    ++(wholeFileSystem ? g_folderSyncs : g_fileSyncs);
    if (g_failSync) {
        errno = EIO;
        return -1;
    }
    return wholeFileSystem ? ::syncfs(fd) : ::fsync(fd);
}

TEST_F(ExtractionTest, CompletedPlanFilesAreFlushedOnceBeforeTheyAreMoved) {
    RawConfigSpec spec;
    spec.plan[0].bursts = true;
    CRawRecordingWriter w;
    // Twenty configurations in a row give 19 segments without data, whose files are kept because
    // another segment follows, and a last one with a single averaged ping. That makes 19 x 2 + 1 =
    // 39 plan files.
    for (int i = 0; i < 20; ++i) w.Config(spec);
    w.Ping(kRawAverageId, Ping(0, 1));
    SetFileSyncCallForTest(&CountingSync);
    for (bool fail : {false, true}) {
        g_fileSyncs = g_folderSyncs = 0;
        g_failSync = fail;
        m_prompt.Clear();
        // Each extraction asks its split question again, so the old entries are cleared and a new
        // answer is queued for each round.
        m_prompt.QueueAnswer(PromptAnswer::Yes);
        // Clears the results of the previous round. Without this, its plan files would still be
        // there in the failing round, where only the raw file may remain.
        for (const std::string& name : FolderNames(m_dir.Path())) fs::remove(m_dir.File(name));
        EXPECT_EQ(Extract(w), !fail);
        EXPECT_EQ(g_fileSyncs, 0);
        EXPECT_EQ(g_folderSyncs, fail ? 2 : 1);  // the failure road tries once more
        if (fail) {
            EXPECT_EQ(FolderNames(m_dir.Path()), std::vector<std::string>{"Dep.qv3rt"});
            EXPECT_TRUE(m_list.empty());
            // The first text is the split question and the second the failure message, which must
            // begin with the path of the raw file.
            ASSERT_EQ(m_prompt.Texts().size(), 2u);
            EXPECT_EQ(m_prompt.Texts()[1].rfind(Raw() + "\r", 0), 0u);
        } else {
            EXPECT_EQ(m_list.size(), 39u);  // A0 and B0 of 19 segments, A0 of the last
            EXPECT_EQ(FolderNames(m_dir.Path()).size(), 40u);
        }
    }
    // The replacement applies beyond this fixture, so it has to be removed, or later tests would
    // go on flushing through the counter.
    SetFileSyncCallForTest(nullptr);
}

TEST_F(ExtractionTest, SegmentsStayTogetherOnNoAndKeepTheLiveConfiguration) {
    RawConfigSpec spec;
    spec.plan[0].bursts = true;
    // Copied from `spec` before the altimeter is switched on, so the two configurations differ in
    // that one setting, and any wave record could come only from it.
    RawConfigSpec wave = spec;  // a later configuration that would make plan 0 a wave plan
    wave.plan[0].altimeter = true;
    CRawRecordingWriter w;
    w.Config(spec).Ping(kRawBurstId, Ping(0, 1));
    w.Config(wave).Ping(kRawBurstId, Ping(0, 1));
    w.Config(wave).Ping(kRawAverageId, Ping(0, 1));
    m_prompt.QueueAnswer(PromptAnswer::No);
    ASSERT_TRUE(Extract(w));
    EXPECT_EQ(m_prompt.Texts().size(), 1u);  // the third configuration asks nothing
    EXPECT_EQ(EntryNames(m_list), (std::vector<std::string>{"Dep_A0.klp", "Dep_B0.klp"}));
    // Both burst pings became profiles: no wave records from the unused configuration.
    EXPECT_EQ(ReadPlanFile(Plan("_B0.klp")).ids, (std::vector<uint8_t>{0x2B, 0x2B}));
    EXPECT_EQ(ReadPlanFile(Plan("_A0.klp")).ids.size(), 1u);
}

// Data records before the first valid configuration record have no plan
// file: they are skipped and counted, the extraction goes on, and a later
// good configuration opens its segment as the first. Only when no valid
// configuration comes at all does the extraction fail.
TEST_F(ExtractionTest, RecordsBeforeAnyValidConfigurationAreSkippedAndCounted) {
    RawConfigSpec spec;
    CRawRecordingWriter good;
    good.Config(spec);
    std::vector<uint8_t> damaged = good.Bytes();
    // A single changed bit makes the checksum wrong, so the record no longer counts as a valid
    // configuration although its text is nearly intact.
    damaged[40] ^= 0x01;  // one byte of the configuration text
    const std::string skipped1 =
        "\rData records skipped: 1 (no valid configuration came before them).";
    const std::string skipped3 =
        "\rData records skipped: 3 (no valid configuration came before them).";
    struct Case {
        const char* what;
        std::function<void(CRawRecordingWriter&)> write;
        bool result;
        size_t planRecords;  // in Dep_A0.klp; 0: no plan file
        uint64_t skipped;
        std::string message;  // after the raw path
    };
    const Case cases[] = {
        {"record before the configuration",
         [&](CRawRecordingWriter& w) {
             w.Ping(kRawAverageId, Ping(0, 1)).Config(spec).Ping(kRawAverageId, Ping(0, 2));
         },
         true, 1, 1, skipped1},
        {"damaged configuration, then a good one",
         [&](CRawRecordingWriter& w) {
             w.Raw(damaged).Ping(kRawAverageId, Ping(0, 1)).Ping(kRawAverageId, Ping(0, 2));
             w.Ping(kRawAverageId, Ping(0, 3)).Config(spec).Ping(kRawAverageId, Ping(0, 4));
             w.Ping(kRawAverageId, Ping(0, 5));
         },
         true, 2, 3, skipped3},
        {"damaged configuration only",
         [&](CRawRecordingWriter& w) {
             w.Raw(damaged).Ping(kRawAverageId, Ping(0, 1)).Ping(kRawAverageId, Ping(0, 2));
             w.Ping(kRawAverageId, Ping(0, 3));
         },
         false, 0, 3, "\rno valid configuration found" + skipped3},
    };
    // Runs all cases in one folder. In the last case the failure message and the skip count must
    // arrive as one text, not as two prompts.
    for (const Case& c : cases) {
        // `Extract` does not empty the folder, so the plan file of the previous case is removed
        // first; it may be absent, which is no error.
        fs::remove(Plan("_A0.klp"));
        CRawRecordingWriter w;
        c.write(w);
        m_prompt.Clear();
        EXPECT_EQ(Extract(w), c.result) << c.what;
        // The expected counts are those of one run and do not add up over the cases, so the
        // statistics have to start from zero with each extraction.
        EXPECT_EQ(m_stats.recordsSkipped, c.skipped) << c.what;
        EXPECT_EQ(m_prompt.Texts(), std::vector<std::string>{Raw() + c.message}) << c.what;
        if (c.planRecords == 0) {
            EXPECT_TRUE(m_list.empty()) << c.what;
            EXPECT_EQ(FolderNames(m_dir.Path()), std::vector<std::string>{"Dep.qv3rt"}) << c.what;
        } else {
            EXPECT_EQ(EntryNames(m_list), std::vector<std::string>{"Dep_A0.klp"}) << c.what;
            const PlanFile f = ReadPlanFile(Plan("_A0.klp"));
            EXPECT_TRUE(f.framesOk) << c.what;
            EXPECT_EQ(f.ids.size(), c.planRecords) << c.what;
        }
    }
}

// The averaged ping is valid and comes before the one that fails, so its plan file has already
// received data. It must still disappear, and the list must stay empty.
TEST_F(ExtractionTest, FailureLeavesNoPartialFileOfTheOpenSegment) {
    RawConfigSpec spec;
    CRawRecordingWriter w;
    w.Config(spec).Ping(kRawAverageId, Ping(0, 1));
    w.Ping(kRawBurstId, Ping(0, 1));  // bursts not enabled: no file to take it
    EXPECT_FALSE(Extract(w));
    EXPECT_EQ(FolderNames(m_dir.Path()), std::vector<std::string>{"Dep.qv3rt"});
    EXPECT_TRUE(m_list.empty());
}

TEST_F(ExtractionTest, OnlyQv3rtPathsAreExtracted) {
    RawConfigSpec spec;
    CRawRecordingWriter w;
    w.Config(spec).Ping(kRawAverageId, Ping(0, 1));
    // The names cover other extensions, a missing dot and a shortened extension. The raw bytes are
    // compared afterwards to show that a refused file is not changed.
    for (const char* name : {"Dep.dat", "Dep.klp", "Depqv3rt", "Dep.qv3r"}) {
        const std::string path = m_dir.File(name);
        ASSERT_TRUE(w.WriteFile(path));
        EXPECT_FALSE(CFileConverter::SplitRawFile(path, &m_list, nullptr));
        EXPECT_EQ(ReadWholeFile(path), w.Bytes()) << name;
        fs::remove(path);
    }
    EXPECT_TRUE(fs::is_empty(m_dir.Path()));
    // The extension is matched without regard to case, and the upper-case spelling does not carry
    // over into the plan file name.
    ASSERT_TRUE(w.WriteFile(m_dir.File("Up.QV3RT")));
    EXPECT_TRUE(CFileConverter::SplitRawFile(m_dir.File("Up.QV3RT"), &m_list, nullptr));
    EXPECT_TRUE(fs::exists(m_dir.File("Up_A0.klp")));
    EXPECT_EQ(CFileConverter::MakePlanFileName("/d/x.dat", 0, 0, 0), "/d/x.dat");
    // Plan index -1 stands for both plans and gives the letter A. The other two arguments give
    // segment number 2 and the kind letter I.
    EXPECT_EQ(CFileConverter::MakePlanFileName("/d/x.Qv3Rt", 2, -1, 2), "/d/x2_IA.klp");
}

TEST_F(ExtractionTest, ExtractPlansRunsOnlyWithSkipZeroAndModeOne) {
    RawConfigSpec spec;
    CRawRecordingWriter w;
    w.Config(spec).Ping(kRawAverageId, Ping(0, 1));
    ASSERT_TRUE(w.WriteFile(Raw()));
    // The two refused calls each change one argument from the accepted pair 0 and 1. The missing
    // plan file shows that they stopped before writing.
    EXPECT_FALSE(CFileConverter::ExtractPlans(Raw(), 1, 1, &m_list, nullptr));
    EXPECT_FALSE(CFileConverter::ExtractPlans(Raw(), 0, 0, &m_list, nullptr));
    EXPECT_FALSE(fs::exists(Plan("_A0.klp")));
    std::vector<int> progress;
    EXPECT_TRUE(
        CFileConverter::ExtractPlans(Raw(), 0, 1, &m_list, [&](int p) { progress.push_back(p); }));
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // Sorted values without duplicates rise strictly, so no percentage is reported twice between 0
    // and 100.
    EXPECT_EQ(std::set<int>(progress.begin(), progress.end()).size(), progress.size());
}

TEST_F(ExtractionTest, MissingRawFileIsReported) {
    EXPECT_FALSE(CFileConverter::SplitRawFile(Raw(), &m_list, nullptr));
    ASSERT_EQ(m_prompt.Texts().size(), 1u);
    EXPECT_EQ(m_prompt.Texts()[0].rfind(Raw() + "\r", 0), 0u);
}

TEST_F(ExtractionTest, ListEntriesOfAWavePlan) {
    RawConfigSpec spec;
    spec.alternate = true;
    spec.plan[1].averages = true;
    spec.plan[1].bursts = true;
    spec.plan[1].altimeter = true;
    spec.plan[1].samples = 2048;
    spec.plan[1].samplingRate = 2;
    spec.plan[1].burstInterval = 1800;
    spec.plan[1].burstCells = 25;
    RawPingFields f = Ping(1, 1);
    f.configBits |= kRawHasAltimeter;
    CRawRecordingWriter w;
    // Plan 1 also has averages enabled but receives none, so no _A1 file appears. Plan 0 does not
    // burst, so there is no combined file either.
    w.Config(spec).Ping(kRawAverageId, Ping(0, 1)).Ping(kRawBurstId, f);
    ASSERT_TRUE(Extract(w));
    ASSERT_EQ(EntryNames(m_list), (std::vector<std::string>{"Dep_A0.klp", "Dep_B1.klp"}));
    const CDataFile& a = m_list[0];
    const CDataFile& b = m_list[1];
    EXPECT_EQ(a.m_type, 0);
    EXPECT_EQ(a.m_planIndex, 0);
    EXPECT_FALSE(a.m_waveFlag);
    EXPECT_EQ(a.m_samplesPerBurst, 512);
    EXPECT_EQ(a.m_interval, 3600);
    EXPECT_EQ(b.m_type, 1);
    EXPECT_EQ(b.m_planIndex, 1);
    EXPECT_TRUE(b.m_waveFlag);
    EXPECT_EQ(b.m_beams, 4);
    const PlanFile pb = ReadPlanFile(Plan("_B1.klp"));
    // For a wave plan the list entry must agree with the wave settings in the file's own blocks.
    // The averaged file above has no waves and carries 512 and 3600.
    EXPECT_EQ(b.m_samplesPerBurst, pb.blocks.GetWaveNumberOfSamples());
    EXPECT_EQ(b.m_interval, static_cast<int>(pb.blocks.GetWaveInterval()));
    // The field is the number of cells less 15, but at least 1: a header with 25 cells gives 10,
    // and one with 16 or fewer gives 1.
    EXPECT_EQ(b.m_cellField, std::max(1, pb.blocks.GetNumberOfCells() - 15));
    EXPECT_EQ(pb.blocks.GetPlanFileFlags() & 0x3C, 4 | 8 | 16);
    EXPECT_EQ(pb.ids, (std::vector<uint8_t>{0x2B, 0x31, 0x39}));
    // The wave header carries the plan file's samples per burst and bit 6 of its flags.
    const uint8_t* h = pb.Record(1);
    EXPECT_EQ(LoadU16LE(h + 10), b.m_samplesPerBurst);
    EXPECT_EQ(LoadU16LE(h + 56), 0x40);
    EXPECT_EQ(LoadU16LE(h + 52), 3);
}

TEST_F(ExtractionTest, WaveDataCarriesTheAltimeterAndAstValues) {
    RawConfigSpec spec;
    spec.plan[0].averages = false;
    spec.plan[0].bursts = true;
    spec.plan[0].altimeter = true;
    RawPingFields ast = Ping(0, 1);
    ast.configBits |= kRawHasAltimeter | kRawHasAst;
    // The three pings differ in what they carry: the first has both altimeter and AST data, the
    // second only the altimeter, and the third neither. The order matters, because later samples
    // take over values from earlier ones.
    ast.astPressure = 12345.0f;  // above 500: taken as 0.001 dbar
    RawPingFields alt = Ping(0, 2);
    alt.configBits |= kRawHasAltimeter;
    alt.altDistance = 7.5f;
    alt.pressure = 9876;
    RawPingFields none = Ping(0, 3);
    CRawRecordingWriter w;
    w.Config(spec).Ping(kRawBurstId, ast).Ping(kRawBurstId, alt).Ping(kRawBurstId, none);
    ASSERT_TRUE(Extract(w));
    const PlanFile f = ReadPlanFile(Plan("_B0.klp"));
    ASSERT_EQ(f.ids, (std::vector<uint8_t>{0x2B, 0x31, 0x39, 0x2B, 0x39, 0x2B, 0x39}));
    // Builds the float from its four little-endian bytes. Copying the bits avoids reading a float
    // from an address that may not be aligned for it.
    auto F = [](const uint8_t* p) {
        float v;
        uint32_t u = LoadU32LE(p);
        std::memcpy(&v, &u, 4);
        return v;
    };
    const uint8_t* w1 = f.Record(2);
    EXPECT_EQ(F(w1 + 4), 12.5f);
    EXPECT_EQ(LoadU16LE(w1 + 8), 77);
    EXPECT_EQ(LoadU16LE(w1 + 10), 3);
    EXPECT_EQ(F(w1 + 12), 12.25f);
    EXPECT_EQ(LoadU16LE(w1 + 16), 88);
    EXPECT_EQ(static_cast<int16_t>(LoadU16LE(w1 + 18)), -120);
    EXPECT_FLOAT_EQ(F(w1 + 20), 12.345f);
    EXPECT_EQ(f.RecordSize(2), static_cast<size_t>(CalcRecordSize(0x39, 4, 3)));
    const uint8_t* w2 = f.Record(4);
    EXPECT_EQ(F(w2 + 4), 7.5f);
    // Without AST data the altimeter's distance and quality are used in its place, and the ping's
    // own pressure of 9876 becomes 9.876. The time offset at byte 18 is kept from the previous
    // sample.
    EXPECT_EQ(F(w2 + 12), 7.5f);
    EXPECT_EQ(LoadU16LE(w2 + 16), 77);
    EXPECT_EQ(static_cast<int16_t>(LoadU16LE(w2 + 18)), -120);  // unchanged
    EXPECT_FLOAT_EQ(F(w2 + 20), 9.876f);
    // A ping without the altimeter repeats the previous values.
    EXPECT_TRUE(std::equal(w2 + 4, w2 + 24, f.Record(6) + 4));
    EXPECT_EQ(f.Record(6)[24 + 1], 0x03);  // its own clock: second 3
}

TEST_F(ExtractionTest, FiveBeamWavePlanTakesAstFromTheSavedVerticalRecord) {
    RawConfigSpec spec;
    spec.plan[0].averages = false;
    spec.plan[0].bursts = true;
    spec.plan[0].altimeter = true;
    spec.plan[0].burstBeams = 5;
    spec.plan[0].burstChannels = 12345;
    RawPingFields vertical = Ping(0, 1, 1, 3);
    vertical.configBits |= kRawHasAltimeter | kRawHasAst;
    vertical.second = 10;
    vertical.fraction = 0;
    vertical.astOffset = 500;
    vertical.astPressure = 10.5f;
    RawPingFields burst = Ping(0, 1, 5, 3);
    burst.configBits |= kRawHasAltimeter;
    burst.second = 10;
    burst.fraction = 40;  // 4 ms after the vertical ping
    CRawRecordingWriter w;
    // The vertical ping must come first, because the burst ping takes its AST values from the
    // vertical record saved before it.
    w.Config(spec).Ping(kRawVerticalId, vertical).Ping(kRawBurstId, burst);
    ASSERT_TRUE(Extract(w));
    const PlanFile f = ReadPlanFile(Plan("_B0.klp"));
    ASSERT_EQ(f.ids, (std::vector<uint8_t>{0x2B, 0x31, 0x39}));
    EXPECT_FALSE(fs::exists(Plan("_I0.klp")));  // a wave plan has no vertical-beam file
    const uint8_t* r = f.Record(2);
    EXPECT_EQ(LoadU16LE(r + 16), 88);
    // The fraction counts units of 100 microseconds, so 40 is 4 ms. The offset is lowered by 10
    // for each millisecond between the two pings: 500 - 40 = 460.
    EXPECT_EQ(static_cast<int16_t>(LoadU16LE(r + 18)), 500 - 10 * 4);
    float p;
    const uint32_t u = LoadU32LE(r + 20);
    std::memcpy(&p, &u, 4);
    EXPECT_EQ(p, 10.5f);
    // The size is 40 bytes plus four for each beam and cell: 40 + 48 = 88. The low byte of the
    // word count is enough here, since 44 fits into it.
    EXPECT_EQ(r[2] * 2u, 40u + 4 * 4 * 3);  // four slanted beams
}

TEST_F(ExtractionTest, TruncatedRecordingNeverWritesAMalformedRecord) {
    RawConfigSpec spec;
    spec.plan[0].bursts = true;
    spec.plan[0].altimeter = true;
    CRawRecordingWriter w;
    w.Config(spec).Ping(kRawAverageId, Ping(0, 1, 4, 2));
    // Marks the end of the configuration and the first averaged ping. Cuts start here, so every
    // shortened recording still has something to extract and must succeed.
    const size_t keep = w.Size();
    for (uint32_t e = 1; e <= 2; ++e) {
        RawPingFields f = Ping(0, e, 4, 2);
        f.configBits |= kRawHasAltimeter | kRawHasAst;
        w.Ping(kRawBurstId, f);
    }
    const std::vector<uint8_t> all = w.Bytes();
    // Tries each byte position, up to and including the complete recording, so a cut falls in the
    // header, the arrays and the checksum of both burst pings.
    for (size_t cut = keep; cut <= all.size(); ++cut) {
        std::vector<uint8_t> part(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(cut));
        CRawRecordingWriter t;
        t.Raw(part);
        ASSERT_TRUE(Extract(t)) << cut;
        for (const CDataFile& e : m_list) {
            const PlanFile f = ReadPlanFile(e.m_path);
            ASSERT_TRUE(f.framesOk) << cut << " " << e.m_path;
            for (size_t i = 0; i < f.ids.size(); ++i) ASSERT_EQ(f.RecordSize(i) % 2, 0u);
        }
        for (const auto& ent : fs::directory_iterator(m_dir.Path()))
            ASSERT_EQ(ent.path().string().find(".tmp"), std::string::npos) << cut;
    }
}

}  // namespace

namespace {

// The user block comes from the deployment model built from the plan's lines.
TEST(BuildPlanHeader, UserBlockFromThePlanSettings) {
    RawConfigSpec spec;
    spec.plan[0].bursts = true;
    spec.plan[0].burstInterval = 1800;
    spec.plan[0].samplingRate = 4;
    spec.plan[0].samples = 1026;  // 256.5 s: rounds to 257
    spec.plan[0].burstPings = 3;
    spec.alternate = true;
    spec.plan[1].bursts = true;
    spec.plan[1].altimeter = true;
    spec.plan[1].burstInterval = 0;
    spec.plan[1].samples = 2048;
    spec.plan[1].burstPings = 2;
    CQv3rtConfig config;
    // The configuration is parsed from text as in a real recording, but the headers are built in
    // memory without extracting a file.
    config.Parse(MakeRawConfigText(spec));

    CKvConf avg, burst, wave;
    // Each call fills its own `CKvConf` from the same parsed configuration. This shows that kind
    // and plan index choose the settings: plan 0 gives 600 s for averages and 1800 s for bursts.
    ASSERT_TRUE(CFileConverter::BuildPlanHeader(config, avg, 0, kPlanAveraged));
    EXPECT_EQ(avg.GetMeasurementInterval(), 600);
    EXPECT_EQ(avg.GetCompassUpdateRate(), 600);
    EXPECT_EQ(avg.GetAverageInterval(), 120);
    EXPECT_EQ(avg.GetNumberOfCells(), 20);
    EXPECT_EQ(avg.GetCoordinateSystem(), 0);  // ENU
    EXPECT_EQ(avg.GetNumberOfBeams(), 4);
    EXPECT_EQ(avg.IsWaveMeasurementEnabled(), 0);
    EXPECT_EQ(avg.GetPlanFileFlags() & 0x3C, 4);

    ASSERT_TRUE(CFileConverter::BuildPlanHeader(config, burst, 0, kPlanBurst));
    EXPECT_EQ(burst.GetMeasurementInterval(), 1800);
    EXPECT_EQ(burst.GetAverageInterval(), 257);
    EXPECT_EQ(burst.GetNumberOfCells(), 10);
    EXPECT_EQ(burst.GetCoordinateSystem(), 1);  // XYZ
    EXPECT_EQ(burst.GetPlanFileFlags() & 0x3C, 4 | 8);

    // A wave plan without a burst interval: 3600 s and 2048 samples.
    ASSERT_TRUE(CFileConverter::BuildPlanHeader(config, wave, 1, kPlanBurst));
    EXPECT_EQ(wave.IsWaveMeasurementEnabled(), 1);
    EXPECT_EQ(wave.GetAverageInterval(), 60);
    EXPECT_EQ(wave.GetWaveInterval(), 3600u);
    EXPECT_EQ(wave.GetWaveNumberOfSamples(), 2048);
    // The wave plan's diagnostics pings are set again after the recalculation.
    EXPECT_EQ(wave.GetDiagnosticsPings(), 2);
    EXPECT_EQ(wave.GetPlanFileFlags() & 0x3C, 4 | 8 | 16);

    // Plans or kinds that are not enabled build nothing.
    CKvConf none;
    EXPECT_FALSE(CFileConverter::BuildPlanHeader(config, none, 1, kPlanAveraged));
    EXPECT_FALSE(CFileConverter::BuildPlanHeader(config, none, 2, kPlanBurst));
}

TEST(BuildPlanHeader, NoSamplingRateGivesNoDivision) {
    RawConfigSpec spec;
    spec.plan[0].bursts = true;
    // A burst lasts samples divided by rate, which has no value at rate 0. The header must still
    // be built, with an averaging interval of 1 s.
    spec.plan[0].samplingRate = 0;
    CQv3rtConfig config;
    config.Parse(MakeRawConfigText(spec));
    CKvConf k;
    ASSERT_TRUE(CFileConverter::BuildPlanHeader(config, k, 0, kPlanBurst));
    EXPECT_EQ(k.GetAverageInterval(), 1);
}

TEST(Qv3rtTimeToBcdClock, OrderAndMonthOffset) {
    const uint8_t t[6] = {99, 11, 31, 23, 59, 58};  // 1999-12-31 23:59:58
    uint8_t clock[6];
    // The input counts years from 1900 and months from 0. Month 11 therefore becomes 0x12, and
    // only the last two digits of the year are kept, so 126 gives 0x26.
    CFileConverter::Qv3rtTimeToBcdClock(t, clock);
    EXPECT_EQ(FixtureBytes(clock, clock + 6), (FixtureBytes{0x59, 0x58, 0x31, 0x23, 0x99, 0x12}));
    const uint8_t t2[6] = {126, 0, 1, 0, 0, 0};  // 2026-01-01
    CFileConverter::Qv3rtTimeToBcdClock(t2, clock);
    EXPECT_EQ(clock[4], 0x26);
    EXPECT_EQ(clock[5], 0x01);
}

TEST(GetRecordPlanIndex, StatusBit16OfDataRecordsOnly) {
    RawPingFields f;
    f.planIndex = 1;
    const auto r = CQv3rtWriter::Record(kRawBurstId, MakeRawPingData(f));
    EXPECT_EQ(CFileConverter::GetRecordPlanIndex(r.data(), r.size()), 1);
    // The same data, with the plan bit still set, goes under an id that is not a data record. The
    // result is 0, and so it is for a record cut by one byte; callers cannot tell these cases from
    // plan 0.
    const auto other = CQv3rtWriter::Record(0x17, MakeRawPingData(f));
    EXPECT_EQ(CFileConverter::GetRecordPlanIndex(other.data(), other.size()), 0);
    EXPECT_EQ(CFileConverter::GetRecordPlanIndex(r.data(), r.size() - 1), 0);
}

}  // namespace

namespace {

// The readers of plan files take what the extraction writes: the header
// reader finds the blocks and the configuration copy, and the record cursor
// meets every record written, each with the plan file's beams.
TEST_F(ExtractionTest, HeaderReaderAndRecordCursorReadThePlanFilesBack) {
    RawConfigSpec spec;
    spec.plan[0].bursts = true;
    spec.plan[0].altimeter = true;
    spec.plan[0].burstBeams = 5;
    spec.plan[0].burstChannels = 12345;
    CRawRecordingWriter w;
    w.Config(spec, 0x12);
    for (uint32_t e = 1; e <= 4; ++e) {
        RawPingFields f = Ping(0, e, 5, 4);
        f.configBits |= kRawHasAltimeter;
        w.Ping(kRawBurstId, f).Ping(kRawAverageId, Ping(0, e, 4, 4));
    }
    ASSERT_TRUE(Extract(w));
    // The plan measures waves, so its five-beam bursts give no vertical-beam file, and just the
    // averaged and the burst file remain.
    ASSERT_EQ(m_list.size(), 2u);
    for (const CDataFile& e : m_list) {
        const std::vector<uint8_t> bytes = ReadWholeFile(e.m_path);
        // The extraction has already set this global to 25. Setting it to 0 first proves that
        // reading the header restores it from the file.
        g_beamAngleDeg = 0.0;
        CFileInfo info;
        ASSERT_TRUE(info.ReadHeader(bytes.data(), bytes.size())) << e.m_path;
        EXPECT_DOUBLE_EQ(g_beamAngleDeg, 25.0);
        EXPECT_EQ(info.m_conf.GetSerialNumber(), "QV3RTWA");
        EXPECT_EQ(info.m_qv3rtConfig.m_serialNumber, 1203);
        EXPECT_TRUE(info.m_qv3rtConfig.m_plan[0].burstsEnabled);
        EXPECT_EQ(info.m_conf.GetNumberOfBeams(), e.m_beams);
        // The data follow the blocks and the configuration copy.
        const size_t start = CFileInfo::kTextRecordOffset + info.GetTextRecord().size();
        ASSERT_LT(start, bytes.size());
        // The cursor starts at the first data record and is told the file's beam count; a start
        // inside the configuration copy would make it search through text.
        CKvDataBuffer cursor(bytes.data() + start, bytes.size() - start, 1, e.m_beams, 4);
        int found = 0;
        for (const uint8_t* r = cursor.FirstRecord(CKvDataBuffer::kAnyRecord); r;
             r = cursor.NextRecord()) {
            ++found;
            if (r[1] == 0x2B) {
                EXPECT_EQ(r[34], e.m_beams);
            }
        }
        // Two separate walks through the file must agree on the number of records, so the cursor
        // may neither pass over one nor find an extra one.
        EXPECT_EQ(found, static_cast<int>(ReadPlanFile(e.m_path).ids.size())) << e.m_path;
    }
}

}  // namespace

namespace {

// Damaged recordings: bytes changed at random inside the data records (the
// checksums made to match again, so that the damage reaches the
// conversion). Nothing may crash, read past a record or write a malformed
// record.
TEST_F(ExtractionTest, DamagedFieldsNeverGiveAMalformedRecord) {
    RawConfigSpec spec;
    spec.plan[0].bursts = true;
    spec.plan[0].altimeter = true;
    spec.plan[0].burstBeams = 5;
    spec.plan[0].burstChannels = 12345;
    std::vector<std::vector<uint8_t>> data;
    for (uint32_t e = 1; e <= 3; ++e) {
        RawPingFields f = Ping(0, e, 5, 3);
        f.configBits |= kRawHasAltimeter | kRawHasAst;
        data.push_back(MakeRawPingData(f));
    }
    // A fixed start value makes the changes repeat from run to run, so the round printed on
    // failure can be looked at again.
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        // The lowest bits of such a generator repeat after very few steps; bit 0 simply
        // alternates. Shifting them out makes the choices by remainder below less regular.
        return state >> 8;
    };
    const uint8_t ids[] = {kRawBurstId, kRawAverageId, kRawVerticalId};
    for (int round = 0; round < 120; ++round) {
        CRawRecordingWriter w;
        w.Config(spec);
        for (size_t i = 0; i < data.size(); ++i) {
            // Works on a copy, so damage does not build up over the rounds and each one starts
            // from intact pings.
            std::vector<uint8_t> d = data[i];
            // Mostly the configuration and beams-and-cells words, else anywhere.
            for (int k = 0; k < 3; ++k) {
                // About half of the changes hit bytes 2, 3, 30 or 31, the fields that decide where
                // the arrays lie and how long they are. The others may hit any byte. The data
                // still have their full length here, so the remainder is never taken of zero.
                const size_t at =
                    (next() % 2) ? 2 + next() % 2 + (next() % 2) * 28 : next() % d.size();
                d[at] = static_cast<uint8_t>(next());
            }
            // One ping in four on average is also cut to a random length, possibly to nothing,
            // which combines wrong counts with missing data.
            if (next() % 4 == 0) d.resize(next() % d.size());
            w.Raw(CQv3rtWriter::Record(ids[next() % 3], d));
        }
        // The result is ignored, but the files are still checked: a failed extraction may leave
        // fewer of them, and those that remain must be well formed.
        Extract(w);  // may fail: a record of a kind the plan has no file for
        for (const CDataFile& e : m_list) {
            const PlanFile f = ReadPlanFile(e.m_path);
            ASSERT_TRUE(f.framesOk) << round;
        }
        // Looks at the folder as well as the list, so a malformed plan file that was left behind
        // unlisted is found too. Each file is deleted once checked, which gives the next round a
        // clean start.
        for (const auto& ent : fs::directory_iterator(m_dir.Path())) {
            if (ent.path().extension() != ".klp") continue;
            ASSERT_TRUE(ReadPlanFile(ent.path().string()).framesOk) << round;
            fs::remove(ent.path());
        }
    }
}

}  // namespace
