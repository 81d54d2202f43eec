// The family rule and the values derived from the hardware and head blocks.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "core/kvconf.h"
#include "tests/fixtures/blockwriter.h"

namespace {

// Table rows brace-initialise this pair directly, as in {"FRD 0001", "EAQ"}. The hardware serial
// settles many rows alone, and the head serial decides the rest. An empty head serial is a
// deliberate input: it gives the rule nothing to match, so "FRD 0001" with no head ends in family
// 0.
struct Serials {
    std::string hardware;
    std::string head;
};

// A configuration with both blocks, the user block first so that a cell
// count written by the family rule is seen.
CKvConf Conf(const Serials& s, uint16_t option = 0, const std::string& firmware = "3.41",
             uint16_t configBits = 0, uint16_t frequency = 1000) {
    // The loads are checked with EXPECT because gtest's ASSERT macros return without a value and
    // do not compile in a function that returns a CKvConf. A refused block is therefore reported
    // and the caller still gets the object.
    CKvConf c;
    const FixtureBlock user = MakeUserBlock(UserBlockFields{});
    EXPECT_EQ(c.SetUserBlock(user.data(), user.size()), 1);
    HardwareBlockFields hw;
    hw.serial = s.hardware;
    hw.optionWord = option;
    hw.firmware = firmware;
    hw.configBits = configBits;
    HeadBlockFields head;
    head.serial = s.head;
    head.frequencyKhz = frequency;
    const FixtureBlock hwBlock = MakeHardwareBlock(hw);
    const FixtureBlock headBlock = MakeHeadBlock(head, 0);
    EXPECT_EQ(c.SetHardwareBlock(hwBlock.data(), hwBlock.size()), 1);
    EXPECT_EQ(c.SetHeadBlock(headBlock.data(), headBlock.size()), 1);
    return c;
}

// Switches LC_NUMERIC to a comma-decimal locale for the test's lifetime.
class CommaLocale {
  public:
    // The text returned by setlocale may be overwritten by the next call, so it is copied into
    // m_saved before the switch. If the locale is not installed, the second call returns null and
    // leaves the setting as it was, so m_active is false.
    CommaLocale() {
        const char* old = std::setlocale(LC_NUMERIC, nullptr);
        m_saved = old ? old : "C";
        m_active = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    // LC_NUMERIC is process-wide, so it has to be put back on every way out of the test, or later
    // tests in the same run would parse and print with a comma.
    ~CommaLocale() { std::setlocale(LC_NUMERIC, m_saved.c_str()); }
    bool Active() const { return m_active; }

  private:
    std::string m_saved;
    bool m_active = false;
};

}  // namespace

// Neighbouring rows differ in one letter to pin the boundaries. With "FRD 0001", head "EAQ" gives
// family 4 and sets 3 cells, while "EAV" gives family 4 and leaves the count at 1. "N1AV" forces
// family 3, but the near miss "NXV" falls back to 0.
TEST(KvConfFamily, FamilyRule) {
    struct Case {
        Serials s;
        int family;
        int cells;  // expected cell count; 1 is the fixture's, untouched
    } cases[] = {
        {{"ZDC 0001", ""}, 1, 1},
        {{"PLN 0001", ""}, 6, 1},
        {{"TXN 0001", ""}, 6, 1},
        {{"JQN 0001", ""}, 2, 1},
        {{"KLP 0001", ""}, 3, 1},
        {{"HBD 0001", "WXX"}, 3, 1},
        {{"HBD 0001", "AXX"}, 5, 1},
        {{"HBP 0001", ""}, 5, 1},
        {{"QV3RTWA", ""}, 3, 1},
        {{"QV3RTX", ""}, 2, 1},
        {{"QV3RT", ""}, 2, 1},
        {{"QV3RX", "W"}, 3, 1},  // falls through to the head serial
        {{"QV3RX", "C"}, 5, 1},
        {{"XYZ 0001", ""}, 0, 1},
        {{"XYZ 0001", "Q"}, 0, 1},
        {{"FRD 0001", "TRC 1"}, 2, 1},
        {{"FRD 0001", "TRB 1"}, 2, 1},
        {{"FRD 0001", "TRE 1"}, 2, 1},
        {{"FRD 0001", "AAP"}, 2, 1},
        {{"FRD 0001", "AAZ"}, 2, 1},
        {{"FRD 0001", "AAK"}, 0, 1},
        {{"FRD 0001", "EAL"}, 0, 1},
        {{"FRD 0001", "E3X"}, 4, 3},
        {{"FRD 0001", "EAQ"}, 4, 3},
        {{"FRD 0001", "EAV"}, 4, 1},
        {{"FRD 0001", "SAV"}, 4, 3},
        {{"FRD 0001", "SXX"}, 4, 3},
        {{"FRD 0001", "AXX"}, 0, 1},
        {{"FRD 0001", ""}, 0, 1},
        // Special serials win whatever the prefix, and leave the cells alone.
        {{"ZDC 0001", "XQ-Lumen"}, 3, 1},
        {{"FRD 0001", "N1AV"}, 3, 1},
        {{"N7 00001", "E3X"}, 3, 1},
        {{"FRD 0001", "NXV"}, 0, 1},
    };
    for (const auto& k : cases) {
        // A fresh object per row keeps a cell count of 3 written for one serial pair from showing
        // up in the next.
        CKvConf c = Conf(k.s);
        EXPECT_EQ(c.GetFamily(), k.family) << k.s.hardware << " / " << k.s.head;
        EXPECT_EQ(c.GetNumberOfCells(), k.cells) << k.s.hardware << " / " << k.s.head;
        // Asked last, so the cell count checked above is the one left by loading the blocks and
        // not by this extra call. Detecting again must give the same family.
        EXPECT_EQ(c.DetectFamily(), k.family);
    }
}

// For "HBP" hardware the angle follows the digits of the head serial: "HBF 0003" gives 20 even
// with text after it, "HBF 0005" gives 25, and "HBF 000", one digit short, also gives 25. For
// "QV3RTWA" the head frequency counts instead, with 20 up to 250 and 25 at 500, and "HBF 0001"
// does not change that.
TEST(KvConfFamily, BeamAngle) {
    struct Case {
        Serials s;
        uint16_t frequency;
        double angle;
    } cases[] = {
        {{"HBP 0001", "HBF 0003"}, 1000, 20.0},
        {{"HBP 0001", "HBF 0003XYZ"}, 1000, 20.0},
        {{"HBP 0001", "HBF 0005"}, 1000, 25.0},
        {{"HBP 0001", "HBF 0001"}, 1000, 20.0},
        {{"HBP 0001", "HBF 0004"}, 1000, 20.0},
        {{"HBP 0001", "HBF 000"}, 1000, 25.0},
        {{"QV3RTWA", "HBF 0001"}, 1000, 25.0},
        {{"QV3RTWA", ""}, 55, 20.0},
        {{"QV3RTWA", ""}, 60, 20.0},
        {{"QV3RTWA", ""}, 75, 20.0},
        {{"QV3RTWA", ""}, 250, 20.0},
        {{"QV3RTWA", ""}, 500, 25.0},
    };
    for (const auto& k : cases)
        EXPECT_EQ(Conf(k.s, 0, "3.41", 0, k.frequency).GetBeamAngle(), k.angle)
            << k.s.hardware << " / " << k.s.head << " " << k.frequency;
}

// With a comma as decimal sign, a plain strtod would stop at the point and read "3.41" as 3, which
// would break the version thresholds below. The parser also has to accept another character in the
// place of the point, so "3X41" is 3.41, and an empty text is 0.
TEST(KvConfFamily, FirmwareNumbersIgnoreTheLocale) {
    CommaLocale locale;
    // EXPECT lets the remaining checks run when the locale is missing, though the test is then
    // reported as failed.
    EXPECT_TRUE(locale.Active()) << "de_DE.UTF-8 missing: the test runs in the C locale";
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"3.41", 3.41}, {"3X41", 3.41}, {"3,40", 3.40}, {"3.1 ", 3.1},
                 {"3.1", 3.1},   {"4", 4.0},     {"", 0.0}};
    for (const auto& k : cases)
        EXPECT_DOUBLE_EQ(Conf({"JQN 0001", "AAA"}, 0, k.text).GetFirmwareVersion(), k.value)
            << k.text;

    // Modem: family 2 needs 3.41 and configuration bit 3.
    EXPECT_EQ(Conf({"JQN 0001", "AAA"}, 0, "3.41", 0x8).IsImmAvailable(), 1);
    // One step below the threshold, with the bit still set, so the version alone causes the 0. The
    // next line does the reverse: the version is enough and the bit is missing.
    EXPECT_EQ(Conf({"JQN 0001", "AAA"}, 0, "3.40", 0x8).IsImmAvailable(), 0);
    EXPECT_EQ(Conf({"JQN 0001", "AAA"}, 0, "3.41", 0x0).IsImmAvailable(), 0);
    // Family 0: 3.33, or 3.34 with a depth-output head.
    EXPECT_EQ(Conf({"FRD 0001", "AAK"}, 0, "3.33", 0x8).IsImmAvailable(), 1);
    // "AAL" is a depth-output head and "AAK" is not, so 3.33 is enough for the row above but not
    // here.
    EXPECT_EQ(Conf({"FRD 0001", "AAL"}, 0, "3.33", 0x8).IsImmAvailable(), 0);
    EXPECT_EQ(Conf({"FRD 0001", "AAL"}, 0, "3.34", 0x8).IsImmAvailable(), 1);
    // "KLP" is family 3, for which even 9.99 with the bit set does not give a modem.
    EXPECT_EQ(Conf({"KLP 0001", "AAA"}, 0, "9.99", 0x8).IsImmAvailable(), 0);

    // Data logger: strictly above 3.1, families 0-3, bit 4.
    EXPECT_EQ(Conf({"JQN 0001", "AAA"}, 0, "3.1", 0x10).IsLodricPresent(), 0);
    // "3.11" is the first value tried above the limit. The row before it needs "3.1" to parse to
    // exactly the limit, since a result slightly too large would pass a strict comparison.
    EXPECT_EQ(Conf({"JQN 0001", "AAA"}, 0, "3.11", 0x10).IsLodricPresent(), 1);
    EXPECT_EQ(Conf({"JQN 0001", "AAA"}, 0, "3.11", 0x00).IsLodricPresent(), 0);
    // "HBP" is family 5, outside the range, so version and bit together do not help.
    EXPECT_EQ(Conf({"HBP 0001", "AAA"}, 0, "3.11", 0x10).IsLodricPresent(), 0);
}

// At most one option suffix is added. 0x89AB also counts as an AST word in the OptionWords test,
// yet the text shows WPC, so the more specific suffix wins. 0x6767 adds HR for family 2 but
// nothing for "KLP", and "QV3RTWA" gets AST with no option word at all.
TEST(KvConfFamily, FirmwareVersionText) {
    struct Case {
        Serials s;
        uint16_t option;
        const char* text;
    } cases[] = {
        {{"KLP 0001", ""}, 0x89AB, "3.41 WPC"}, {{"KLP 0001", ""}, 0xC7A4, "3.41 ICE"},
        {{"KLP 0001", ""}, 0x4321, "3.41 AST"}, {{"QV3RTWA", ""}, 0, "3.41 AST"},
        {{"JQN 0001", ""}, 0x6767, "3.41 HR"},  {{"KLP 0001", ""}, 0x6767, "3.41"},
        {{"JQN 0001", ""}, 0, "3.41"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(Conf(k.s, k.option).GetFirmwareVersionText(), k.text) << k.option;

    // Built by hand because Conf has no parameter for this calibration word. No user block is
    // loaded, so the family and the text must come from the other two blocks.
    CKvConf plus;
    HardwareBlockFields hw = FixtureHardwareFields(6);
    hw.analog2A1 = 0xABCD;
    hw.firmware = "1.0 ";  // kept as stored, not trimmed
    const FixtureBlock hwBlock = MakeHardwareBlock(hw);
    const FixtureBlock head = MakeHeadBlock(FixtureHeadFields(6), 6);
    ASSERT_EQ(plus.SetHardwareBlock(hwBlock.data(), hwBlock.size()), 1);
    ASSERT_EQ(plus.SetHeadBlock(head.data(), head.size()), 1);
    EXPECT_EQ(plus.GetFamily(), 6);
    EXPECT_EQ(plus.IsPlusOption(), 1);
    // The two spaces are intended: one is the stored trailing space of "1.0 " and the other comes
    // with the plus suffix. The numeric getter in the next line ignores the trailing space.
    EXPECT_EQ(plus.GetFirmwareVersionText(), "1.0  +");
    EXPECT_DOUBLE_EQ(plus.GetFirmwareVersion(), 1.0);
}

// The flags are not exclusive: 0x89AB and 0xC7A4 turn on AST as well as their own option, while
// 0x6767 and 0x5678 turn on a single flag. A failing row prints the word in decimal, so 0x89AB
// appears as 35243.
TEST(KvConfFamily, OptionWords) {
    struct Case {
        uint16_t option;
        int ast, wave, ice, hr, w5678;
    } cases[] = {
        {0x4321, 1, 0, 0, 0, 0}, {0x89AB, 1, 1, 0, 0, 0}, {0xC7A4, 1, 0, 1, 0, 0},
        {0x6767, 0, 0, 0, 1, 0}, {0x5678, 0, 0, 0, 0, 1}, {0x0000, 0, 0, 0, 0, 0},
    };
    for (const auto& k : cases) {
        const CKvConf c = Conf({"KLP 0001", ""}, k.option);
        EXPECT_EQ(c.IsAstInstrument(), k.ast) << k.option;
        EXPECT_EQ(c.IsWaveProcessingOption(), k.wave) << k.option;
        EXPECT_EQ(c.IsIceOption(), k.ice) << k.option;
        EXPECT_EQ(c.IsHighResolutionOption(), k.hr) << k.option;
        EXPECT_EQ(c.HasOptionWord5678(), k.w5678) << k.option;
    }
}

// The third letter matters for heads like "AAL", and the second for "QMP", "QNP" and "QKP", where
// "QLP" is the near miss. The Z-cell answer also depends on the hardware: "AAZ" counts with family
// 2 but not with family 3.
TEST(KvConfFamily, HeadTraits) {
    EXPECT_EQ(Conf({"FRD 0001", "AAL"}).IsDepthOutputHead(), 1);
    EXPECT_EQ(Conf({"FRD 0001", "AAK"}).IsDepthOutputHead(), 0);
    EXPECT_EQ(Conf({"JQN 0001", "QMP 1"}).IsDepthOutputHead(), 1);
    EXPECT_EQ(Conf({"JQN 0001", "QNP 1"}).IsDepthOutputHead(), 1);
    EXPECT_EQ(Conf({"JQN 0001", "QKP 1"}).IsDepthOutputHead(), 1);
    EXPECT_EQ(Conf({"JQN 0001", "QLP 1"}).IsDepthOutputHead(), 0);
    EXPECT_EQ(Conf({"JQN 0001", "AAZ"}).IsZCellHead(), 1);
    EXPECT_EQ(Conf({"KLP 0001", "AAZ"}).IsZCellHead(), 0);

    // The two values sit on either side of the limit: 100 is still no field probe, 101 is one.
    for (uint16_t probe : {100, 101}) {
        HeadBlockFields head = FixtureHeadFields(6);
        head.probeWord = probe;
        const FixtureBlock h = MakeHeadBlock(head, 6);
        const FixtureBlock hw = MakeHardwareBlock(FixtureHardwareFields(6));
        CKvConf c;
        // The head goes in before the hardware here, the reverse of Conf, so the result must not
        // depend on that order.
        ASSERT_EQ(c.SetHeadBlock(h.data(), h.size()), 1);
        ASSERT_EQ(c.SetHardwareBlock(hw.data(), hw.size()), 1);
        EXPECT_EQ(c.IsFieldProbe(), probe > 100 ? 1 : 0) << probe;
    }
}

TEST(KvConfFamily, RecorderSizeAndPowerOutput) {
    HardwareBlockFields hw;
    hw.serial = "JQN 0001";
    // The size is counted in units of 65536 bytes. With the high part 3 it is (16 + 3 * 65536) *
    // 65536 = 12885950464 bytes, too large for 32 bits, hence the ull constants below.
    hw.recorderSizeLow = 0x0010;
    hw.statusBits = 0x3000 | 0x6;  // recorder high part 3; 12 V wins over 5 V
    // Bit 4, together with family 2 and a version above 3.1, makes the data logger present, which
    // is the condition for using the high part.
    hw.configBits = 0x10;
    hw.firmware = "3.50";
    HeadBlockFields head;
    head.serial = "AAA";
    const FixtureBlock hwBlock = MakeHardwareBlock(hw);
    const FixtureBlock headBlock = MakeHeadBlock(head, 2);
    CKvConf c;
    ASSERT_EQ(c.SetHeadBlock(headBlock.data(), headBlock.size()), 1);
    ASSERT_EQ(c.SetHardwareBlock(hwBlock.data(), hwBlock.size()), 1);
    EXPECT_EQ(c.GetRecorderSizeBytes(), (0x10ull + 3 * 65536ull) * 65536ull);
    EXPECT_EQ(c.GetPowerOutput(), 1);

    hw.configBits = 0;  // no data logger: the high part is not used
    // The high part is still 3, so the smaller size below shows that it is ignored and not merely
    // absent. Of the two power bits only bit 2 remains, which turns the answer from 1 to 2.
    hw.statusBits = 0x3004;
    const FixtureBlock noLogger = MakeHardwareBlock(hw);
    // Loading into the same object must replace the earlier values. The size drops to 16 * 65536 =
    // 1048576 bytes, while the head block stays loaded.
    ASSERT_EQ(c.SetHardwareBlock(noLogger.data(), noLogger.size()), 1);
    EXPECT_EQ(c.GetRecorderSizeBytes(), 0x10ull * 65536ull);
    EXPECT_EQ(c.GetPowerOutput(), 2);
}
