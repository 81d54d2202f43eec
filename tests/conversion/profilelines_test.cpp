// The converter's profile text lines: golden ".dat" blocks, sensor columns
// and ".csv" lines of the classic and averaged layouts (expected lines
// written out from the record values with an independent tool), the
// optional column groups, distance measurements, the Z-cell, analog
// scaling, the one title line, missing values, and the two settings texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "conversion/kvfile.h"
#include "core/analoginput.h"
#include "core/seawater.h"
#include "tests/conversion/kvfiletesthelpers.h"
#include "tests/fixtures/blockwriter.h"
#include "tests/fixtures/profilerecords.h"
#include "tests/fixtures/recordwriter.h"

namespace {

// Checks the text CKvFile makes from binary profile records, and the two static settings texts,
// against literal expected strings. The two Use helpers load the fixture with a configuration,
// working counts, a record of known words and its time. Dat, Sensors and Csv then pass that state
// to the formatters, so a record and working counts must be in place before they are called.
// Options stay set on the reader within a test, and several tests rely on this by switching one
// and formatting again. The settings tests need no reader: they fill a CKvConf through blocks and
// setters and format it.
SYSTEMTIME Time(int y, int mo, int d, int h, int mi, int s) {
    SYSTEMTIME t{};
    t.wYear = static_cast<uint16_t>(y);
    t.wMonth = static_cast<uint16_t>(mo);
    t.wDay = static_cast<uint16_t>(d);
    t.wHour = static_cast<uint16_t>(h);
    t.wMinute = static_cast<uint16_t>(mi);
    t.wSecond = static_cast<uint16_t>(s);
    return t;
}

// gtest builds a new fixture for every TEST_F, so reader options set in one test do not reach the
// next. The beam angle is a global and outlives the fixture, hence the save and restore.
class ProfileLinesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_savedAngle = g_beamAngleDeg;
        // Cell heights depend on the cosine of this angle. At 25 degrees a 1 m cell along the beam
        // is 0.91 m vertical, so with 0.45 m of blanking the two cells lie at 1.36 and 2.27 m.
        g_beamAngleDeg = 25.0;
        m_file = std::make_unique<CKvFile>();
        SetFixtureUser(*m_file, false);
        CKvFileTestAccess::SetCsvDelimiter(*m_file, ";");
    }
    void TearDown() override { g_beamAngleDeg = m_savedAngle; }

    CKvFile& File() { return *m_file; }

    // The classic profile 0x21: three beams, two cells, a distinct value in
    // every sensor word (unsigned words above 32767, negative attitude).
    void UseClassicProfile() {
        CConfig& cfg = File().GetConfig();
        cfg.blankingCm = 50.0;
        cfg.cellSize = 1.0;
        // The formatters take beams, cells and velocity scale from the reader, so these must agree
        // with the record built below. A scale of 0.001 turns -1000 counts into -1.000.
        CKvFileTestAccess::SetWorking(File(), 3, 2, 0.001);
        FixtureProfile p(3, 2);
        // Rows are cells and columns are beams, while Vel and Amp take the beam first. Speed and
        // direction use the first two columns: (-1.000, 0.000) gives 1.000 at 270.00 and (0.300,
        // 0.400) gives 0.500 at 36.87.
        const int16_t vel[2][3] = {{-1000, 0, 250}, {300, 400, -7}};
        const uint8_t amp[2][3] = {{10, 20, 30}, {200, 255, 1}};
        for (int c = 0; c < 2; ++c)
            for (int b = 0; b < 3; ++b) {
                p.Vel(b, c) = vel[c][b];
                p.Amp(b, c) = amp[c][b];
            }
        p.clock = {2009, 6, 1, 12, 34, 56};
        // Needs more than 16 bits on purpose: the whole value prints as 67.881, while distance
        // mode splits it into 2.345 and an upper byte of 1.
        p.pressure = 65536 + 2345;
        CRecordBuilder r = FixtureProfileRecord(0x21, p);
        // Only the low byte of 0x8001 is printed, as 00000001. The word at 12 is the first analog
        // input, which must stay unsigned to print 40000; 123 and 15012 are tenths, giving 12.3
        // and 1501.2.
        r.U16(10, 0x8001).U16(12, 40000).U16(14, 123).U16(16, 15012).I16(18, -1234);
        r.I16(20, 56).I16(22, -78).U8(25, 0x80).I16(28, -150);
        m_record = r.Finish();
        m_time = Time(2009, 6, 1, 12, 34, 56);
    }

    // The averaged profile 0x2A: two beams, two cells, 0.1 mm velocity
    // scaling, correlations, and its own sensor layout.
    void UseAveragedProfile() {
        CConfig& cfg = File().GetConfig();
        cfg.blankingCm = 47.44;  // 0.43 m vertical, rounded to 0.45
        cfg.cellSize = 1.0;
        // This setting and the 0.0001 scale below belong together: 12345 counts print as 1.2345,
        // with four decimals instead of three.
        File().GetKvConf().SetVelocityScalingTenthMm(1);
        CKvFileTestAccess::SetWorking(File(), 2, 2, 0.0001);
        FixtureProfile p(2, 2);
        const int16_t vel[2][2] = {{12345, -10000}, {5, -5}};
        const uint8_t amp[2][2] = {{90, 91}, {92, 93}};
        const uint8_t corr[2][2] = {{60, 61}, {62, 63}};
        for (int c = 0; c < 2; ++c)
            for (int b = 0; b < 2; ++b) {
                p.Vel(b, c) = vel[c][b];
                p.Amp(b, c) = amp[c][b];
                p.Corr(b, c) = corr[c][b];
            }
        p.clock = {2010, 3, 4, 5, 6, 12};
        p.millis = 250;
        // The low 16 bits are zero, so 131.072 can only come from the upper part of the value.
        p.pressure = 2 * 65536;
        CRecordBuilder r = FixtureAveragedProfileRecord(p);
        // Heading is unsigned in this layout: 35000 prints as 3500.0, where a signed read would
        // give -3053.6. The byte 0xA5 prints bit by bit as 10100101.
        r.U8(12, 0xA5).U16(14, 130).U16(16, 15123).U16(18, 35000).I16(20, -300).I16(22, 45);
        r.U8(25, 0x7F).I16(28, 1234).U16(30, 65535).U16(32, 32768);
        m_record = r.Finish();
        // Time leaves the milliseconds at zero, so the .250 in the dat line comes from the
        // record's own millis.
        m_time = Time(2010, 3, 4, 5, 6, 12);
    }

    // The burst argument matters only to layouts that print counters. The averaged line shows
    // burst 4 as 5, one higher than passed, but ensemble 17 unchanged.
    std::string Dat(int burst = 4, int ensemble = 17) {
        return File().FormatProfileDatLines(m_time, m_record.data(), m_record.size(), burst,
                                            ensemble);
    }
    std::string Sensors(int burst = 4, int ensemble = 17) {
        return File().FormatProfileSensorColumns(m_time, m_record.data(), m_record.size(), burst,
                                                 ensemble);
    }
    std::string Csv() {
        return File().FormatProfileCsvLine(m_time, m_record.data(), m_record.size());
    }

    double m_savedAngle = 25.0;
    std::unique_ptr<CKvFile> m_file;
    FixtureBytes m_record;
    SYSTEMTIME m_time{};
};

// The first line ends with the beam and cell counts. Each cell line then gives number, height,
// velocities, amplitudes, speed and direction.
TEST_F(ProfileLinesTest, ClassicDatBlock) {
    UseClassicProfile();
    EXPECT_EQ(Dat(),
              "06 01 2009 12 34 56 00000001 10000000  12.3 1501.2 -123.4   5.6  -7.8  67.881  "
              "-1.50 40000     0 3   2\n"
              "  1   1.36  -1.000   0.000   0.250  10.0  20.0  30.0   1.000  270.00\n"
              "  2   2.27   0.300   0.400  -0.007 200.0 255.0   1.0   0.500   36.87\n");
}

TEST_F(ProfileLinesTest, AveragedDatBlockWithMillisecondsBurstCounterAndCorrelations) {
    UseAveragedProfile();
    EXPECT_EQ(Dat(),
              "03 04 2010 05 06 12.250     5    17 10100101 01111111  13.0 1512.3 3500.0 -30.0   "
              "4.5 131.072  12.34 65535 32768 2   2\n"
              "  1   1.360  1.2345 -1.0000  90.0  91.0  60.0  61.0  1.5887  129.01 0 0 0 0 0 0\n"
              "  2   2.270  0.0005 -0.0005  92.0  93.0  62.0  63.0  0.0007  135.00 0 0 0 0 0 0\n");
}

TEST_F(ProfileLinesTest, CsvLineHasOneTitleLineAndTheDelimiterAfterEveryValue) {
    UseClassicProfile();
    const std::string values =
        "2009-06-01 12:34:56; 12.3;-123.4;  5.6; -7.8; 67.881; -1.50;40000;    0;  1.000; "
        "270.00;  0.500;  36.87;\n";
    // The title rounds heights to one decimal, 1.36 to 1.4m and 2.27 to 2.3m. The last value is
    // also followed by a delimiter, so both lines end in one.
    EXPECT_EQ(Csv(),
              "DateTime;Battery;Heading;Pitch;Roll;Pressure;Temperature;AnalogIn1;AnalogIn2;"
              "Speed#1(1.4m);Dir#1(1.4m);Speed#2(2.3m);Dir#2(2.3m);\n" +
                  values);
    // With the flag set the title line is left out and the values stay the same.
    File().SetCsvWritten(true);
    EXPECT_EQ(Csv(), values);
}

// Heights in the averaged titles keep three decimals. The time has no milliseconds here, though
// the dat line of the same record shows them.
TEST_F(ProfileLinesTest, AveragedCsvLine) {
    UseAveragedProfile();
    EXPECT_EQ(Csv(),
              "DateTime;Battery;Heading;Pitch;Roll;Pressure;Temperature;AnalogIn1;AnalogIn2;"
              "Speed#1(1.360m);Dir#1(1.360m);Speed#2(2.270m);Dir#2(2.270m);\n"
              "2010-03-04 05:06:12; 13.0;3500.0;-30.0;  4.5;131.072; 12.34;65535;32768; 1.5887; "
              "129.01; 0.0007; 135.00;\n");
}

TEST_F(ProfileLinesTest, CsvDelimiterIsTextNotFormat) {
    UseClassicProfile();
    CKvFileTestAccess::SetCsvDelimiter(File(), "%s%n");
    File().SetCsvWritten(true);
    // The 30 characters are the 19 of the time, the 4 of the delimiter, 5 of the battery value and
    // the first 2 of the next delimiter. Used as a printf format, the delimiter would ask for
    // arguments nobody passes.
    EXPECT_EQ(Csv().substr(0, 30), "2009-06-01 12:34:56%s%n 12.3%s");
}

TEST_F(ProfileLinesTest, DistanceMeasurementsAddTheQualityByteAndZeroTheAveragedPressure) {
    UseClassicProfile();
    File().GetKvConf().SetDistanceMeasurementEnabled(1);
    // The pressure 67881 is 1 * 65536 + 2345: the lower 16 bits become 2.345 and the upper byte
    // becomes a column of its own, the 1 after it.
    EXPECT_EQ(Sensors(),
              "06 01 2009 12 34 56 00000001 10000000  12.3 1501.2 -123.4   5.6  -7.8   2.345     1 "
              " -1.50 40000     0");
    File().SetCsvWritten(true);
    EXPECT_NE(Csv().find(";  2.345; -1.50;"), std::string::npos);

    // The reader is reused, so distance mode and the csv-written flag are still on for the
    // averaged record.
    UseAveragedProfile();
    EXPECT_NE(Sensors().find("   4.5   0.000  12.34 "), std::string::npos) << Sensors();
    // The averaged csv line keeps the pressure.
    EXPECT_NE(Csv().find(";131.072;"), std::string::npos);
}

TEST_F(ProfileLinesTest, OptionalGroupsOfRecord0x20) {
    FixtureProfile p(2, 1);
    p.clock = {2010, 12, 31, 23, 59, 58};
    p.pressure = 65535;
    CRecordBuilder r = FixtureProfileRecord(0x20, p);
    r.U16(10, 0x0001).U16(12, 7).U16(14, 99).U16(16, 15000).I16(18, 3599).I16(20, -1);
    r.U8(25, 0x01).I16(28, 2345);
    // The groups start after the classic sensor words. The word at 30 appears in no column, -300
    // prints unscaled as -300.0, the next four are tenths and 567 prints as 5.67.
    r.U16(30, 1).I32(32, 123456789).I32(36, -2).I16(40, -300).I16(42, 15).I16(44, -25);
    r.I16(46, 35).I16(48, -45).I16(50, 567);
    r.U16(110, 40001).U16(112, 2).U16(114, 3).I16(116, -1234);
    m_record = r.Finish();
    m_time = Time(2010, 12, 31, 23, 59, 58);
    CKvFileTestAccess::SetWorking(File(), 2, 1, 0.001);
    const std::string base =
        "12 31 2010 23 59 58 00000001 00000001   9.9 1500.0 359.9  -0.1   0.0  65.535  23.45     "
        "7     0";
    const std::string group1 = " 123456789        -2 -300.0    1.5   -2.5    3.5   -4.5   5.67";
    const std::string bridge = "    40001         2         3    -12.34";
    EXPECT_EQ(Sensors(), base + group1);
    // The bridge group needs the head's bridge output and the option.
    SetFixtureHead(File(), "PRF 0001", 0x0400);
    // The head's output bit alone changes nothing; the columns appear only once the option is set
    // as well.
    EXPECT_EQ(Sensors(), base + group1);
    CKvFileTestAccess::SetExtraSensorColumns(File(), 1);
    EXPECT_EQ(Sensors(), base + group1 + bridge);
}

TEST_F(ProfileLinesTest, ZCellNumbersFromZeroButCsvTitlesFromOne) {
    UseClassicProfile();
    File().GetConfig().zCellEnabled = 1;
    const std::string dat = Dat();
    // Heights start at 0.00 and the next cell is one vertical cell size away, 0.91 m, without the
    // blanking distance.
    EXPECT_NE(dat.find("\n  0   0.00  -1.000"), std::string::npos) << dat;
    EXPECT_NE(dat.find("\n  1   0.91   0.300"), std::string::npos) << dat;
    EXPECT_NE(Csv().find(";Speed#1(0.0m);Dir#1(0.0m);Speed#2(0.9m);Dir#2(0.9m);\n"),
              std::string::npos);
}

TEST_F(ProfileLinesTest, ScaledAnalogInputsNeedTheOptionAndBothInputs) {
    UseClassicProfile();
    CAnalogInput in1, in2;
    // Input 1 maps its range to 0 to 100, so 40000 counts give about 61.0. Input 2 maps to -50 to
    // 50 and adds 1.0, so 0 counts give -49.0.
    in1.SetScaling(0, 0.0, 5.0, 0.0, 100.0, 0.0);
    in2.SetScaling(0, 0.0, 5.0, -50.0, 50.0, 1.0);
    const std::string raw = "  -1.50 40000     0";
    // One input is not enough: with the second null both columns keep their raw counts, even for
    // the input that is present.
    File().SetAnalogInputs(&in1, nullptr);
    CKvFileTestAccess::SetAnalogInputOption(File(), 1);
    EXPECT_NE(Sensors().find(raw), std::string::npos);
    File().SetAnalogInputs(&in1, &in2);
    EXPECT_NE(Sensors().find("  -1.50  61.0 -49.0"), std::string::npos) << Sensors();
    CKvFileTestAccess::SetAnalogInputOption(File(), 0);
    EXPECT_NE(Sensors().find(raw), std::string::npos);
}

TEST_F(ProfileLinesTest, SingleBeamGivesZeroSpeedAndDirection) {
    // Called for its configuration and time only; the record and the working counts are replaced
    // below.
    UseClassicProfile();
    FixtureProfile p(1, 1);
    p.clock = {2009, 6, 1, 12, 34, 56};
    p.Vel(0, 0) = -1000;
    p.Amp(0, 0) = 10;
    m_record = FixtureProfileRecord(0x21, p).Finish();
    CKvFileTestAccess::SetWorking(File(), 1, 1, 0.001);
    const std::string dat = Dat();
    EXPECT_NE(dat.find("\n  1   1.36  -1.000  10.0   0.000    0.00\n"), std::string::npos) << dat;
}

TEST_F(ProfileLinesTest, CellsBeyondTheRecordPrintMissingValues) {
    UseClassicProfile();
    // 38 bytes: beam 1 of cell 2 (byte 36) is the last velocity inside; the
    // buffer goes on, but nothing past the bytes given is read.
    const std::string dat = File().FormatProfileDatLines(m_time, m_record.data(), 38, 4, 17);
    // Velocities are stored beam by beam from byte 30: the first beam at 30 and 32, the second at
    // 34 and 36. The third would start at 38, so it prints -9.000, and so do the amplitudes as
    // -9.0. Speed and direction survive because they need just the first two beams.
    EXPECT_NE(dat.find("\n  1   1.36  -1.000   0.000  -9.000  -9.0  -9.0  -9.0   1.000  270.00\n"
                       "  2   2.27   0.300   0.400  -9.000  -9.0  -9.0  -9.0   0.500   36.87\n"),
              std::string::npos)
        << dat;
    // No beams: the sensor line alone.
    CKvFileTestAccess::SetWorking(File(), 0, 2, 0.001);
    const std::string sensorOnly = Dat();
    EXPECT_EQ(std::count(sensorOnly.begin(), sensorOnly.end(), '\n'), 1);
}

TEST_F(ProfileLinesTest, WorkingCountsAreCappedAtFourBeamsAnd256Cells) {
    UseClassicProfile();
    CKvFileTestAccess::SetWorking(File(), 7, 300, 0.001);
    const std::string dat = Dat();
    const std::string first = dat.substr(0, dat.find('\n'));
    // The sensor line must report the capped counts, not the 7 and 300 that were set.
    EXPECT_EQ(first.substr(first.size() - 6), " 4 256");
    // One sensor line plus 256 cell lines; cells the short record does not hold still get a line.
    EXPECT_EQ(std::count(dat.begin(), dat.end(), '\n'), 257);
}

TEST(CurrentQcSettings, EveryRuleEnabled) {
    CKvConf conf;
    HardwareBlockFields hw = FixtureHardwareFields(3);
    hw.serial = "QV3RTWA";
    const FixtureBlock hb = MakeHardwareBlock(hw);
    ASSERT_EQ(conf.SetHardwareBlock(hb.data(), hb.size()), 1);
    const FixtureBlock ub = MakeUserBlock(FixtureUserFields(3));
    ASSERT_EQ(conf.SetUserBlock(ub.data(), ub.size()), 1);
    conf.SetLowSnrRejectionEnabled(1);
    conf.SetLowSnrThresholdDb(3.5);
    conf.SetSidelobeRejectionEnabled(1);
    conf.SetSidelobeFraction(0.25);
    conf.SetSidelobeReferenceBottom(1);
    conf.SetBeamRejectionEnabled(1);
    // Bit 0 stands for beam 1, so 5, binary 101, selects beams 1 and 3.
    conf.SetBeamRejectionMask(5);
    conf.SetRemoveTiltEffects(1);
    conf.SetCompassOffset(-12.3);
    conf.SetPressureOffset(0.456);
    conf.SetVelocityVariationRejectionEnabled(1);
    // The fraction is cut off, not rounded: 2.9 prints as 2. The pressure offset, in contrast, is
    // rounded from 0.456 to 0.5.
    conf.SetVelocityVariationStdDevs(2.9);
    conf.SetCorrelationRejectionEnabled(1);
    conf.SetCorrelationThresholdPercent(55);
    EXPECT_EQ(CKvFile::FormatCurrentQcSettings(conf),
              "\nCurrent Data QC settings\n"
              "---------------------------------------------------------------------\n"
              "Low signal SNR threshold              3.5 dB\n"
              "Sidelobe rejection                    25.0% - BOTTOM\n"
              "Beam rejection                        Use beams 1 & 3\n"
              "Remove tilt effects                   ENABLED\n"
              "Compass offset                        -12.3 deg\n"
              "Pressure Offset                       0.5 dbar\n"
              "Velocity variations rejection         2 #Std\n"
              "Echo spikes rejection                 DISABLED\n"
              "Correlation threshold                 55 %\n");
}

TEST(CurrentQcSettings, ClassicConfigurationWithEveryRuleOff) {
    CKvConf conf;
    const FixtureBlock hb = MakeHardwareBlock(FixtureHardwareFields(2));
    ASSERT_EQ(conf.SetHardwareBlock(hb.data(), hb.size()), 1);
    const FixtureBlock ub = MakeUserBlock(FixtureUserFields(2));
    ASSERT_EQ(conf.SetUserBlock(ub.data(), ub.size()), 1);
    conf.SetBeamRejectionEnabled(1);
    conf.SetBeamRejectionMask(14);  // a four-beam mask
    // A fraction without the enable flag leaves the sidelobe line at DISABLED.
    conf.SetSidelobeFraction(0.5);
    // Enabled, yet the expected text has no correlation line at all: this configuration omits it
    // rather than printing DISABLED.
    conf.SetCorrelationRejectionEnabled(1);
    EXPECT_EQ(CKvFile::FormatCurrentQcSettings(conf),
              "\nCurrent Data QC settings\n"
              "---------------------------------------------------------------------\n"
              "Low signal SNR threshold              DISABLED\n"
              "Sidelobe rejection                    DISABLED\n"
              "Beam rejection                        Use beams 2, 3 & 4\n"
              "Remove tilt effects                   DISABLED\n"
              "Compass offset                        0.0 deg\n"
              "Pressure Offset                       0.0 dbar\n"
              "Velocity variations rejection         DISABLED\n"
              "Echo spikes rejection                 DISABLED\n");
}

// Every mask the settings can hold names its beams; any other word its number.
TEST(CurrentQcSettings, BeamRejectionTextOfEveryMask) {
    CKvConf conf;
    const FixtureBlock ub = MakeUserBlock(FixtureUserFields(2));
    ASSERT_EQ(conf.SetUserBlock(ub.data(), ub.size()), 1);
    // Labels are padded to 38 characters, so the value runs from there to the end of the line.
    auto text = [&conf]() {
        const std::string all = CKvFile::FormatCurrentQcSettings(conf);
        const size_t at = all.find("Beam rejection");
        return all.substr(at + 38, all.find('\n', at) - at - 38);
    };
    // While rejection is off the stored mask has no effect on the text.
    conf.SetBeamRejectionMask(5);
    EXPECT_EQ(text(), "Use all beams");  // rejection off
    conf.SetBeamRejectionEnabled(1);
    // Indexed by mask: entry 11, binary 1011, names beams 1, 2 and 4. Mask 0 selects no beam and
    // falls back to the number.
    const char* const expected[] = {
        "Use beam mask 0", "Use beam 1",         "Use beam 2",         "Use beams 1 & 2",
        "Use beam 3",      "Use beams 1 & 3",    "Use beams 2 & 3",    "Use beams 1, 2 & 3",
        "Use beam 4",      "Use beams 1 & 4",    "Use beams 2 & 4",    "Use beams 1, 2 & 4",
        "Use beams 3 & 4", "Use beams 1, 3 & 4", "Use beams 2, 3 & 4", "Use beams 1, 2, 3 & 4"};
    for (unsigned mask = 0; mask < 16; ++mask) {
        conf.SetBeamRejectionMask(mask);
        EXPECT_EQ(text(), expected[mask]) << mask;
    }
    // A bit above the four beams also gives the number, in decimal.
    conf.SetBeamRejectionMask(0x20);
    EXPECT_EQ(text(), "Use beam mask 32");
}

TEST(BurstHeaderText, SevenLines) {
    CRecordBuilder r(0x50, 26);
    // The distance is in 0.1 mm steps, so 12345 is 1.2345 m. Quality 40000 must be read unsigned.
    r.U16(4, 12345).U16(6, 40000).U16(8, 3).U16(10, 4);
    r.U8(12, 1).U8(13, 2).U8(14, 3).U8(15, 4).U8(16, 50).U8(17, 60).U8(18, 70).U8(19, 80);
    r.I16(20, -123).U16(22, 14987);
    const FixtureBytes rec = r.Finish();
    EXPECT_EQ(CKvFile::FormatBurstHeaderText(rec.data(), rec.size()),
              "Distance                              1.2345 m\n"
              "Quality                               40000 counts\n"
              "Lag1 & Lag2 used                      3 4 counts\n"
              "Noise amplitude (beam1-4)             1 2 3 4 counts\n"
              "Noise correlation (beam1-4)           50 60 70 80 %\n"
              "Temperature                           -1.23 degrees C\n"
              "Soundspeed                            1498.7 m/s\n");
    // A record that ends after the noise bytes.
    const std::string shortText = CKvFile::FormatBurstHeaderText(rec.data(), 20);
    // Temperature starts at byte 20, exactly where the shortened record ends, so both remaining
    // values print the missing marker, each with its own decimals.
    EXPECT_NE(shortText.find("Temperature                           -9.00 degrees C\n"
                             "Soundspeed                            -9.0 m/s\n"),
              std::string::npos)
        << shortText;
}

}  // namespace
