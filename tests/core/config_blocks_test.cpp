/*
 * Feeds synthetic plan headers and instrument blocks through the configuration model and checks
 * both directions. FromQv3rtHeader turns a header into hardware, head and user blocks plus a
 * model; FromUserConfig reads a model from loaded blocks, and ToUserConfig writes it back into the
 * user block. The tests then compare model fields with the little-endian words at fixed block
 * offsets. Reading a header also sets the process-wide beam angle, so the fixture saves it before
 * a test and restores it afterwards.
 */
#include "core/config.h"
#include "core/config_blocks.h"
#include "core/kvconf.h"
#include "core/qv3rtplanheader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/seawater.h"
#include "platform/base/bytes.h"
#include "platform/base/clock.h"
#include "platform/base/userprompt.h"
#include "tests/fixtures/blockwriter.h"
#include "tests/fixtures/planheaderwriter.h"

namespace {

// Keeps the process-wide beam angle of the other tests.
class ConfigBlocksTest : public ::testing::Test {
  protected:
    void SetUp() override { m_angle = g_beamAngleDeg; }
    void TearDown() override { g_beamAngleDeg = m_angle; }
    CScriptedPrompt m_prompt;  // notices of the planning recalculation
    // Models and user blocks take "now" as their deployment time.
    CFixedClock m_clock{WallClock::time_point(std::chrono::seconds(1750000000))};

  private:
    double m_angle = 25.0;
};

// Reports a refused load with EXPECT, since the fatal ASSERT macros return without a value and so
// compile only in functions returning void. A failed load therefore does not stop the caller.
CKvConf LoadBlocks(const ClassicBlocks& b) {
    CKvConf k;
    EXPECT_EQ(1, k.SetBlocks(b.hardware.data(), b.hardware.size(), b.head.data(), b.head.size(),
                             b.user.data(), b.user.size()));
    return k;
}

// Reads a signed word, as matrix entries can be negative. The matrix starts at byte 30 of the head
// block, so entry i is at 30 + 2 * i.
int16_t HeadWord(const CKvConf& k, size_t offset) {
    return static_cast<int16_t>(LoadU16LE(k.GetHeadBlock() + offset));
}

// Compares byte for byte, since a refused header must not leave even one changed byte or a changed
// family behind.
bool SameBlocks(const CKvConf& a, const CKvConf& b) {
    return std::memcmp(a.GetHardwareBlock(), b.GetHardwareBlock(), kHardwareBlockSize) == 0 &&
           std::memcmp(a.GetHeadBlock(), b.GetHeadBlock(), kHeadBlockSize) == 0 &&
           std::memcmp(a.GetUserBlock(), b.GetUserBlock(), kUserBlockSize) == 0 &&
           a.GetFamily() == b.GetFamily();
}

TEST_F(ConfigBlocksTest, HeaderBuildsProfilerBlocksAndModel) {
    const std::vector<uint8_t> h = MakePlanHeader(DefaultPlanHeaderFields());
    CConfig m;
    CKvConf k;
    // The last argument of 1 asks for the checksum to be verified. ASSERT stops the test on
    // failure, as the values below mean nothing without a parsed header.
    ASSERT_EQ(1, m.FromQv3rtHeader(h.data(), h.size(), k, 1));
    EXPECT_EQ(2, k.GetFamily());
    EXPECT_EQ("QV3RT", k.GetSerialNumber());
    EXPECT_EQ("QVH 0001", k.GetHeadSerialNumber());
    EXPECT_EQ(1000, k.GetHeadFrequency());
    EXPECT_EQ(2, m.family);
    EXPECT_DOUBLE_EQ(1000000.0, m.frequencyHz);
    EXPECT_EQ(600, m.measurementInterval);
    EXPECT_EQ(600, m.compassUpdateRate);
    EXPECT_EQ(120, m.averageInterval);
    EXPECT_EQ(20, m.cells);
    EXPECT_EQ(1, m.coordinateSystem);
    EXPECT_EQ(1, m.measurementLoadAuto);
    EXPECT_EQ(1, m.settingsGiven);
    EXPECT_EQ(0, m.decodeMode);
    // The user block was written from the model.
    EXPECT_EQ(600, k.GetMeasurementInterval());
    EXPECT_EQ(20, k.GetNumberOfCells());
    EXPECT_EQ(1, k.GetCoordinateSystem());
    EXPECT_EQ(1, k.HasUserBlock());
}

TEST_F(ConfigBlocksTest, BlankingAndCellSizeBecomeAlongBeamDistances) {
    g_beamAngleDeg = 20.0;  // a previous file's head: the header's own head decides
    const std::vector<uint8_t> h = MakePlanHeader(DefaultPlanHeaderFields());
    CConfig m;
    CKvConf k;
    ASSERT_EQ(1, m.FromQv3rtHeader(h.data(), h.size(), k, 1));
    EXPECT_DOUBLE_EQ(25.0, g_beamAngleDeg);
    EXPECT_NEAR(55.17, m.blankingCm, 1e-9);  // 50 cm / cos 25 deg = 55.1689
    // Both distances are kept to 0.01 cm, so 110.3378 cm is expected as 1.1034 m.
    EXPECT_NEAR(1.1034, m.cellSize, 1e-9);   // 100 cm / cos 25 deg = 110.34 cm

    // A head the newer platform builds at 250 kHz has 20 degree beams.
    PlanHeaderFields f = DefaultPlanHeaderFields();
    f.frequencyKhz = 250;
    const std::vector<uint8_t> h2 = MakePlanHeader(f);
    // The same model and blocks are reused, so the 25 degrees left by the first header must give
    // way to this head's 20 before the blanking is computed.
    ASSERT_EQ(1, m.FromQv3rtHeader(h2.data(), h2.size(), k, 1));
    EXPECT_DOUBLE_EQ(20.0, g_beamAngleDeg);
    EXPECT_NEAR(53.21, m.blankingCm, 1e-9);  // 50 / cos 20 deg = 53.2089
}

TEST_F(ConfigBlocksTest, ThreeBeamHeadsPackTheTopLeftMatrix) {
    // Beams word 0 and 3 both give a three-beam head whose 3 x 3 matrix is
    // contiguous: header offsets 18, 20, 22, 26, 28, 30, 34, 36, 38.
    for (uint16_t beamsWord : {0, 3}) {
        PlanHeaderFields f = DefaultPlanHeaderFields();
        f.beams = beamsWord;
        const std::vector<uint8_t> h = MakePlanHeader(f);
        CConfig m;
        CKvConf k;
        ASSERT_EQ(1, m.FromQv3rtHeader(h.data(), h.size(), k, 1)) << beamsWord;
        EXPECT_EQ(3, k.GetHeadNumberOfBeams());
        EXPECT_EQ(3, m.beams);
        const size_t headerOffsets[9] = {18, 20, 22, 26, 28, 30, 34, 36, 38};
        // The header stores rows of four, so the fourth word of a row is skipped: entry 3 comes
        // from header offset 26, not 24, and lands at head block offset 36.
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(static_cast<int16_t>(LoadU16LE(h.data() + headerOffsets[i])),
                      HeadWord(k, 30 + 2 * i))
                << "beams word " << beamsWord << ", entry " << i;
        // The seven words after the 3 x 3 matrix, at offsets 48 to 60, must be zero and not filled
        // from the header's fourth column or row.
        for (int i = 9; i < 16; ++i) EXPECT_EQ(0, HeadWord(k, 30 + 2 * i));
    }
}

TEST_F(ConfigBlocksTest, FourBeamHeadsTakeTheWholeMatrix) {
    PlanHeaderFields f = DefaultPlanHeaderFields();
    f.beams = 4;
    const std::vector<uint8_t> h = MakePlanHeader(f);
    CConfig m;
    CKvConf k;
    ASSERT_EQ(1, m.FromQv3rtHeader(h.data(), h.size(), k, 1));
    EXPECT_EQ(4, k.GetHeadNumberOfBeams());
    // With four beams the two layouts agree, so entry i of the header matrix goes to matrix word i
    // of the head block without any packing.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(f.matrix[i], HeadWord(k, 30 + 2 * i)) << i;
}

TEST_F(ConfigBlocksTest, RefusedHeadersChangeNeitherObject) {
    // One way to spoil a header. With patch set, value replaces the word at offset; otherwise the
    // header is cut to offset bytes. With resum set, the checksum is recomputed after the patch.
    struct Case {
        const char* what;
        size_t offset;  // word to patch, or the length to keep when patch is false
        uint16_t value;
        bool patch;
        bool resum;
    };
    const Case cases[] = {
        {"65 bytes", 65, 0, false, false},  {"no bytes", 0, 0, false, false},
        {"sync", 0, 0xB0A4, true, true},    {"id", 0, 0xB1A5, true, true},
        {"size", 2, 34, true, true},        {"checksum", 64, 0x1234, true, false},
        {"five beams", 56, 5, true, true},  {"no cells", 58, 0, true, true},
        {"129 cells", 58, 129, true, true}, {"no frequency", 4, 0, true, true},
    };
    const ClassicBlocks blocks = MakeClassicBlocks(0);
    for (const Case& c : cases) {
        std::vector<uint8_t> h = MakePlanHeader(DefaultPlanHeaderFields());
        if (c.patch) {
            StoreU16LE(h.data() + c.offset, c.value);
            // A fresh checksum makes the patched word itself the reason for the refusal. Without
            // it these cases would fail on the checksum and prove nothing about their own check.
            if (c.resum) StoreU16LE(h.data() + 64, Qv3rtPlanHeader::CalcChecksum(h.data()));
        } else {
            // The checksum takes bytes 64 and 65, so a header of 65 bytes is cut in the middle of
            // it.
            h.resize(c.offset);
        }
        CKvConf k = LoadBlocks(blocks);
        CConfig m;
        // 77 differs from the default of 600, so resetting the model would be noticed as well as
        // filling it.
        m.measurementInterval = 77;
        const CKvConf kBefore = k;
        const CConfig mBefore = m;
        // 21 degrees matches neither head angle expected in the tests above, 25 or 20, so a write
        // of either to the global shows.
        const double angle = g_beamAngleDeg = 21.0;
        EXPECT_EQ(0, m.FromQv3rtHeader(h.data(), h.size(), k, 1)) << c.what;
        EXPECT_TRUE(SameBlocks(kBefore, k)) << c.what;
        EXPECT_TRUE(mBefore == m) << c.what;
        EXPECT_EQ(angle, g_beamAngleDeg) << c.what;
    }
}

TEST_F(ConfigBlocksTest, ChecksumIsCheckedOnlyWhenAsked) {
    std::vector<uint8_t> h = MakePlanHeader(DefaultPlanHeaderFields());
    // Off by one, with the cast keeping the sum in 16 bits: 0xFFFF would become 0, which is still
    // a wrong checksum.
    StoreU16LE(h.data() + 64, static_cast<uint16_t>(LoadU16LE(h.data() + 64) + 1));
    CConfig m;
    CKvConf k;
    EXPECT_EQ(0, m.FromQv3rtHeader(h.data(), h.size(), k, 1));
    EXPECT_EQ(1, m.FromQv3rtHeader(h.data(), h.size(), k, 0));
}

TEST_F(ConfigBlocksTest, HeaderThenUserBlockKeepsIntervalsCellsAndCoordinates) {
    struct Case {
        uint16_t measurement, average, cells, coordinates, beams;
    };
    for (const Case& c :
         {Case{600, 120, 20, 0, 3}, Case{1800, 300, 40, 2, 4}, Case{60, 60, 1, 1, 3}}) {
        PlanHeaderFields f = DefaultPlanHeaderFields();
        f.measurementInterval = c.measurement;
        f.averageInterval = c.average;
        f.cells = c.cells;
        f.coordinateSystem = c.coordinates;
        f.beams = c.beams;
        const std::vector<uint8_t> h = MakePlanHeader(f);
        CConfig m;
        CKvConf k;
        ASSERT_EQ(1, m.FromQv3rtHeader(h.data(), h.size(), k, 1));
        // A fresh model, so nothing carries over from m and the values have to travel through the
        // blocks.
        CConfig back;
        back.FromUserConfig(k, 0);
        EXPECT_EQ(c.measurement, back.measurementInterval);
        EXPECT_EQ(c.average, back.averageInterval);
        EXPECT_EQ(c.cells, back.cells);
        EXPECT_EQ(static_cast<int32_t>(c.coordinates), back.coordinateSystem);
        EXPECT_EQ(c.beams, back.beams);
        EXPECT_EQ(2, back.family);
        EXPECT_EQ(1, back.qv3rtMode);  // the hardware serial names the newer platform
        EXPECT_EQ(0, back.decodeMode);
    }
}

TEST_F(ConfigBlocksTest, DeploymentDaysZeroReadsAndWritesThirty) {
    UserBlockFields u = FixtureUserFields(0);
    // Puts a raw zero at byte 374, the deployment length in days. The reader takes it as 30, so
    // writing the model back replaces the zero with 30.
    u.words.push_back({374, 0});
    ClassicBlocks b = MakeClassicBlocks(0);
    b.user = MakeUserBlock(u);
    CKvConf k = LoadBlocks(b);
    CConfig m;
    m.FromUserConfig(k, 0);
    EXPECT_DOUBLE_EQ(30.0, m.deploymentDays);
    m.ToUserConfig(k);
    EXPECT_EQ(30, LoadU16LE(k.GetUserBlock() + 374));
}

TEST_F(ConfigBlocksTest, OptionsOfAPreviousFileDoNotLeak) {
    CConfig m;
    // The flags are preset to 1, so a reader that touched a flag only when its option is present
    // would leave them standing.
    m.astOption = m.highResolution = m.longRangeOption = m.qv3rtMode = 1;
    m.immEnabled = m.immDeviceId = m.immTransmitPowerLow = m.immAsciiFormat = 1;
    m.distanceMeasurement = m.advDataFormat = 1;
    CKvConf k = LoadBlocks(MakeClassicBlocks(2));
    // The second argument ends up in decodeMode: it is checked as 1 below, and as 0 after the call
    // with 0 in the header test above.
    m.FromUserConfig(k, 1);
    EXPECT_EQ(0, m.astOption);
    EXPECT_EQ(0, m.highResolution);
    EXPECT_EQ(0, m.longRangeOption);
    EXPECT_EQ(0, m.qv3rtMode);
    EXPECT_EQ(0, m.immEnabled + m.immDeviceId + m.immTransmitPowerLow + m.immAsciiFormat);
    EXPECT_EQ(0, m.distanceMeasurement);
    EXPECT_EQ(1, m.decodeMode);

    CConfig h;
    h.astOption = h.highResolution = h.qv3rtMode = 1;
    const std::vector<uint8_t> header = MakePlanHeader(DefaultPlanHeaderFields());
    ASSERT_EQ(1, h.FromQv3rtHeader(header.data(), header.size(), k, 1));
    EXPECT_EQ(0, h.astOption);
    EXPECT_EQ(0, h.highResolution);
    EXPECT_EQ(0, h.qv3rtMode);
}

// A model read from a family's blocks and written back reads again as the
// same model, and writes the same user block: the writer puts each field
// where the reader takes it. (The first read may still move values, since a
// recalculation of the fixture's words can adjust them.)
TEST_F(ConfigBlocksTest, EveryFamilyRoundTripsThroughItsUserBlock) {
    for (int family = 0; family <= 6; ++family) {
        const ClassicBlocks b = MakeClassicBlocks(family);
        CKvConf k1 = LoadBlocks(b);
        CConfig first;
        first.FromUserConfig(k1, 1);
        ASSERT_EQ(family, first.family);
        // Each write starts from a new copy of the same bytes, so words that ToUserConfig does not
        // touch are equal in k2 and k3, and a mismatch points to a written field.
        CKvConf k2 = LoadBlocks(b);
        first.ToUserConfig(k2);
        CConfig second;
        second.FromUserConfig(k2, 1);
        CKvConf k3 = LoadBlocks(b);
        second.ToUserConfig(k3);
        CConfig third;
        third.FromUserConfig(k3, 1);
        EXPECT_TRUE(second == third) << "family " << family;
        EXPECT_EQ(0, std::memcmp(k2.GetUserBlock(), k3.GetUserBlock(), kUserBlockSize))
            << "family " << family;
        // These three fields must survive even the first pass, where other values may still move.
        EXPECT_EQ(first.measurementInterval, second.measurementInterval) << family;
        EXPECT_EQ(first.coordinateSystem, second.coordinateSystem) << family;
        EXPECT_EQ(first.diagnosticsPings, second.diagnosticsPings) << family;
    }
}

TEST_F(ConfigBlocksTest, WaveFamilyWritesItsProcessingWordsTwice) {
    CConfig m;
    CKvConf k = LoadBlocks(MakeClassicBlocks(3));
    m.FromUserConfig(k, 0);
    // Edited after the read, since FromUserConfig would overwrite the fields with those of the
    // block.
    m.waveStartFrequency = 0.03;
    m.waveEndFrequency = 0.45;
    m.waveFrequencyStep = 0.01;
    m.pressureOffset = -0.25;
    m.compassOffset = 12.5;
    m.waveSmoothing = 32;
    m.ToUserConfig(k);
    const uint8_t* u = k.GetUserBlock();
    // Frequencies are stored in thousandths of a hertz, so 0.03 Hz becomes 30, and each value goes
    // to two offsets that must agree.
    EXPECT_EQ(30, LoadU16LE(u + 386));
    EXPECT_EQ(30, LoadU16LE(u + 390));
    EXPECT_EQ(450, LoadU16LE(u + 388));
    EXPECT_EQ(450, LoadU16LE(u + 424));
    EXPECT_EQ(910, LoadU16LE(u + 392));  // 2 x 0.45 + 0.01 Hz
    EXPECT_EQ(910, LoadU16LE(u + 422));
    // Thousandths again, but signed: -0.25 is stored as 65286, and the cast turns that back into
    // -250.
    EXPECT_EQ(-250, static_cast<int16_t>(LoadU16LE(u + 410)));
    EXPECT_EQ(-250, static_cast<int16_t>(LoadU16LE(u + 356)));
    // The compass offset counts tenths, 12.5 giving 125, while the smoothing value below is stored
    // unscaled.
    EXPECT_EQ(125, LoadU16LE(u + 398));
    EXPECT_EQ(125, LoadU16LE(u + 354));
    EXPECT_EQ(32, LoadU16LE(u + 400));
    EXPECT_EQ(32, LoadU16LE(u + 402));
}

TEST_F(ConfigBlocksTest, HighResolutionProfilerKeepsItsStoredCells) {
    HardwareBlockFields hw = FixtureHardwareFields(2);
    hw.optionWord = kOptionHighResolution;
    UserBlockFields u = FixtureUserFields(2);
    // 200 cells is more than the 129 for which a plan header is refused, so that limit must not be
    // applied to a high-resolution user block.
    u.cells = 200;
    ClassicBlocks b = MakeClassicBlocks(2);
    b.hardware = MakeHardwareBlock(hw);
    b.user = MakeUserBlock(u);
    CKvConf k = LoadBlocks(b);
    CConfig m;
    m.FromUserConfig(k, 0);
    EXPECT_EQ(1, m.highResolution);
    EXPECT_EQ(200, m.cells);
}

TEST_F(ConfigBlocksTest, ImuTypesMapToTheirWords) {
    const uint16_t words[4] = {0x4ECC, 0x2AD2, 0x2AD3, 0x49C3};
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(words[t], ImuTypeToWord(t));
        // The type is recovered from the low byte alone, so the four low bytes must stay distinct:
        // 0x2AD2 and 0x2AD3 differ only in their last bit.
        EXPECT_EQ(t, ImuByteToType(words[t] & 0xFF));
    }
    EXPECT_EQ(-1, ImuByteToType(0x00));
}

}  // namespace

namespace {

TEST_F(ConfigBlocksTest, VelocimeterScalingWords) {
    CKvConf k = LoadBlocks(MakeClassicBlocks(1));
    CConfig m;
    m.FromUserConfig(k, 0);
    // Set after the read, as ToUserConfig takes the lags as they stand and does not derive them
    // again from the velocity range index. Both cases below count on a first lag of 80.
    m.lag1 = 80;
    m.lag2 = 160;
    m.averageInterval = 512;
    m.t4 = 16;
    m.beams = 4;
    struct Case {
        int32_t velocityIndex;
        uint16_t phase;  // round(S / (80 x 24e6)), S by the 0.1 mm scaling bit
        int tenthMm;
    };
    // S is ten times larger with the 0.1 mm scaling: 7500 x 80 x 24e6 = 1.44e13, against 1.44e12
    // for 750. As k is reused, the second case also shows that the scaling bit is cleared again.
    for (const Case& c : {Case{4, 7500, 1}, Case{2, 750, 0}}) {
        m.velocityRangeIndex = c.velocityIndex;
        m.ToUserConfig(k);
        const uint8_t* u = k.GetUserBlock();
        EXPECT_EQ(c.tenthMm, k.IsVelocityScalingTenthMm());
        EXPECT_EQ(c.phase, LoadU16LE(u + 436));
        EXPECT_EQ(0x8000, LoadU16LE(u + 438));
        EXPECT_EQ(0x4000, LoadU16LE(u + 440));
        // 80 / 160 = 0.5, multiplied by 65536, 32768 and 16384 in turn.
        EXPECT_EQ(32768, LoadU16LE(u + 442));  // lag ratio 0.5 in three scalings
        EXPECT_EQ(16384, LoadU16LE(u + 444));
        EXPECT_EQ(8192, LoadU16LE(u + 446));
        // (512 / 512) / (4 x 16 x 2 / 32768) = 256, halved with a second lag.
        EXPECT_EQ(128, LoadU16LE(u + 454));
    }
    m.lag2 = 0;  // no second lag: no ratio, and 454 is not halved
    m.ToUserConfig(k);
    EXPECT_EQ(0, LoadU16LE(k.GetUserBlock() + 442));
    EXPECT_EQ(256, LoadU16LE(k.GetUserBlock() + 454));
}

TEST_F(ConfigBlocksTest, HighResolutionPhaseWords) {
    HardwareBlockFields hw = FixtureHardwareFields(2);
    hw.optionWord = kOptionHighResolution;
    ClassicBlocks b = MakeClassicBlocks(2);
    b.hardware = MakeHardwareBlock(hw);
    CKvConf k = LoadBlocks(b);
    CConfig m;
    m.FromUserConfig(k, 0);
    ASSERT_EQ(1, m.highResolution);
    m.frequencyHz = 1000000.0;
    m.horizontalVelocityRange = 1.0;  // 1 mm scaling: s = 1000
    m.lag1 = 100;
    m.lag2 = 0;
    m.hrLagMode = 0;
    m.hrProfileRange = 3.5;
    m.ToUserConfig(k);
    const uint8_t* u = k.GetUserBlock();
    // 1500 / (2 x 1e6) x 500000 / 9 / (2 x 100) x 1000 / 32768 x 65536 = 416.67
    EXPECT_EQ(417, LoadU16LE(u + 468));
    EXPECT_EQ(0x8000, LoadU16LE(u + 470));
    EXPECT_EQ(0x4000, LoadU16LE(u + 472));
    EXPECT_EQ(0, LoadU16LE(u + 474));  // no second lag
    EXPECT_EQ(100, LoadU16LE(u + 480));
    // The profile range is stored in centimetres, so 3.5 m gives 350.
    EXPECT_EQ(350, LoadU16LE(u + 484));
    // The mask picks out the bit of value 4, so other flags in the same word do not affect the
    // check.
    EXPECT_EQ(4, LoadU16LE(u + 466) & 4);  // the lag mode 0 flag
    EXPECT_EQ(0, k.IsVelocityScalingTenthMm());
}

}  // namespace
