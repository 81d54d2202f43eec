// Golden lines of the single-point current meters, the velocimeters, the
// sensor and inertial records and the probe, range and stage checks;
// expected texts written out by hand.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/conversion/rawlinestest.h"
#include "tests/fixtures/sensorrecords.h"

namespace {

// Stamped lines begin with this time as "06 01 2009 12 34 56", month first.
const SYSTEMTIME kTime = LineTime(2009, 6, 1, 12, 34, 56);

// A temporary passed here lives until the end of the full expression, so the reader may be used
// within the same call but should not be kept longer.
CByteReader Reader(const FixtureBytes& b) { return CByteReader(b.data(), b.size()); }

// The fields every single-point layout shows, at the offsets of records 0x01,
// 0x70 and 0x80; the velocities and amplitudes are placed by the caller.
CRecordBuilder PointRecord(uint8_t id, size_t size) {
    CRecordBuilder r(id, size);
    // Byte 11 shows only in layouts with a wider status column: the sonde case prints it as
    // 00000010 before 10000001, the serial CT case as 010. The value 40000 lies above 32767, so a
    // signed read would turn it negative.
    r.U8(10, 0x05).U8(11, 0x02).U16(12, 40000).U16(14, 123).U16(16, 15005).U16(18, 3456);
    // Pressure is split over byte 24 and the word at 26: 1 * 65536 + 40000 = 105536, printed as
    // 105.536.
    r.I16(20, -12).I16(22, 45).U8(24, 1).U8(25, 0x81).U16(26, 40000).I16(28, -150);
    return r;
}

// Speed and direction come from the first two velocities: the root of 0.1 squared plus 0.2 squared
// is 0.224, and the angle of (0.100, -0.200) clockwise from the second axis is 153.43. The third
// velocity, the largest positive 16-bit value, stays out of both.
FixtureBytes ThreeBeamPoint(uint8_t id = 0x01) {
    CRecordBuilder r = PointRecord(id, 42);
    r.I16(30, 100).I16(32, -200).I16(34, 32767).U8(36, 10).U8(37, 20).U8(38, 30);
    return r.Finish();
}

// The three words at 34 to 38 push the velocities from offset 30 to 40 and the amplitudes from 36
// to 46. They are printed last on the line, as -300, 301 and -302.
FixtureBytes BurstPoint() {
    CRecordBuilder r = PointRecord(0x81, 52);
    r.I16(34, -300).I16(36, 301).I16(38, -302);
    r.I16(40, 100).I16(42, -200).I16(44, 32767).U8(46, 10).U8(47, 20).U8(48, 30);
    return r.Finish();
}

FixtureBytes Velocimeter() {
    CRecordBuilder r(0x10, 24);
    // One analog value is split: byte 5 is its high part and byte 2 its low part, so 0x03 and 0x12
    // give 3 * 256 + 18 = 786. The other is the whole word 4321 at offset 8.
    r.NoSizeWord().U8(2, 0x12).U8(4, 1).U8(5, 0x03).U16(6, 40000).U16(8, 4321);
    r.I16(10, 1234).I16(12, -5678).I16(14, 32767).U8(16, 100).U8(17, 45).U8(18, 30);
    r.U8(19, 90).U8(20, 91).U8(21, 92);
    return r.Finish();
}

FixtureBytes VelocimeterSensor() {
    CRecordBuilder r(0x11, 28);
    // The record carries a clock of its own, yet the expected lines show the time passed to the
    // formatter.
    r.Clock(FixtureClock{}).U16(10, 123).U16(12, 15005).I16(14, -123).I16(16, 45);
    r.I16(18, 3599).I16(20, -150).U8(22, 0x03).U8(23, 0xC0).U16(24, 40000);
    return r.Finish();
}

FixtureBytes StageCheck() {
    CRecordBuilder r(0x42, 38);
    // The same bytes feed two formatters that read them differently. The plain stage line takes
    // offsets 6 and 8 as signed tenths, -2.5 and 3.3, and the AST line takes them as single bytes.
    r.U16(4, 1500).I16(6, -25).I16(8, 33).U16(10, 40000).I16(12, -1234).U16(14, 77);
    r.U16(16, 14876).I16(18, 2345).U16(20, 88).I16(22, -1).I16(24, 2).I16(26, -3).I16(28, 4);
    r.I16(30, -5).U8(32, 10).U8(33, 11).U8(34, 12).U8(35, 13);
    return r.Finish();
}

// A probe check of 30 samples for two beams: beam 1 holds the sample index,
// beam 2 one hundred more.
FixtureBytes ProbeCheck(uint16_t announced) {
    // Eight bytes come before the samples, then 2 * 30 samples, and two bytes are left at the end:
    // 70. The announced count is a parameter so that it can disagree with this size.
    CRecordBuilder r(0x07, 70);
    r.U16(4, announced);
    // Samples are stored beam after beam, not interleaved: beam 1 fills offsets 8 to 37, beam 2
    // offsets 38 to 67.
    for (int i = 0; i < 30; ++i) r.U8(8 + i, static_cast<uint8_t>(i)).U8(38 + i, 100 + i);
    return r.Finish();
}

// One row of the table: run may change the reader's settings before it formats, and expected is
// the complete text. The name becomes part of the test name, so it must be unique and hold only
// letters, digits and underscores.
struct PointCase {
    const char* name;
    std::function<std::string(CKvFile&)> run;
    const char* expected;
};

const PointCase kCases[] = {
    {"PointVelocityOtherLayout",
     [](CKvFile& f) { return f.FormatPointVelocityLine(kTime, Reader(ThreeBeamPoint())); },
     "06 01 2009 12 34 56 00000101 10000001    0.100   -0.200   32.767    10    20    30  12.3"
     " 1500.5 345.6  -1.2   4.5 105.536  -1.50 40000     0    0.224   153.43\n"},
    {"PointVelocityOneBeamPrintsZerosAndNoSpeed",
     [](CKvFile& f) {
         RawLinesTestAccess::Working(f, 1, 1);
         CRecordBuilder r = PointRecord(0x70, 36);
         // The amplitudes follow directly on the velocities, so with one beam the amplitude sits
         // at 30 + 2 = 32, not at 36 as with three.
         r.I16(30, 100).U8(32, 200);
         return f.FormatPointVelocityLine(kTime, Reader(r.Finish()));
     },
     "06 01 2009 12 34 56 00000101 10000001    0.100    0.000    0.000   200     0     0  12.3"
     " 1500.5 345.6  -1.2   4.5 105.536  -1.50 40000     0    0.000     0.00\n"},
    {"PointVelocitySerialCtWithoutConductivity",
     [](CKvFile& f) {
         f.GetConfig().serialCtInput = 1;
         FixtureBytes b = ThreeBeamPoint();
         // Overwrites the -1.50 that ThreeBeamPoint stored, low byte first: 1500 is 0x05DC, so
         // 0xDC goes to offset 28 and 0x05 to 29. This layout prints the temperature with three
         // decimals.
         b[28] = 1500 & 0xFF;  // 15.00 degrees C
         b[29] = 1500 >> 8;
         return f.FormatPointVelocityLine(kTime, Reader(b));
     },
     "06 01 2009 12 34 56 00000101 01010000001    0.100   -0.200   32.767    10    20    30  12.3"
     " 1500.5 345.6  -1.2   4.5 105.536  15.000 40000   0.0000    0.008    0.224   153.43\n"},
    {"PointVelocityDepthHeadWithFixedSoundSpeed",
     [](CKvFile& f) {
         HeadBlockFields h = FixtureHeadFields(0);
         h.serial = "VELL 1234";  // a depth-output head
         const FixtureBlock block = MakeHeadBlock(h, 0);
         f.GetKvConf().SetHeadBlock(block.data(), block.size());
         f.GetKvConf().SetFamily(0);
         // The fixed sound speed adds the column 1480.0 after the measured 1500.5 instead of
         // replacing it, and the velocities stay as stored.
         f.GetConfig().userSoundSpeed = 1;
         f.GetConfig().soundSpeed = 1480.0;
         return f.FormatPointVelocityLine(kTime, Reader(ThreeBeamPoint()));
     },
     "06 01 2009 12 34 56 00000101 10000001    0.100   -0.200   32.767    10    20    30  12.3"
     " 1500.5 1480.0 345.6  -1.2   4.5 105.536 104.929  -1.50 40000     0    0.224   153.43\n"},
    {"PointVelocityWithSondeValues",
     [](CKvFile& f) {
         f.GetKvConf().SetHydrolabInputEnabled(1);
         CRecordBuilder r = PointRecord(0x01, 66);
         r.I16(30, 100).I16(32, -200).I16(34, 32767).U8(36, 10).U8(37, 20).U8(38, 30);
         // The floats stand six bytes apart, two more than their size. -1.25 is an exact tie at
         // one decimal and is printed as -1.2.
         r.F32(42, 12.34f).F32(48, 8.5f).F32(54, -1.25f).F32(60, 45.678f);
         return f.FormatPointVelocityLine(kTime, Reader(r.Finish()));
     },
     "06 01 2009 12 34 56 00000101 0000001010000001    0.100   -0.200   32.767    10    20    30"
     "  12.3 1500.5 345.6  -1.2   4.5 105.536  -1.50 40000     0    0.224   153.43  12.34  8.50"
     "   -1.2  45.6780\n"},
    {"PointVelocityBurstWithCountersAndMagnetometer",
     [](CKvFile& f) { return f.FormatPointVelocityBurstLine(kTime, Reader(BurstPoint()), 4, 9); },
     "06 01 2009 12 34 56     4     9 00000101 10000001    0.100   -0.200   32.767    10    20    "
     "30"
     "  12.3 1500.5 345.6  -1.2   4.5 105.536  -1.50 40000     0    0.224   153.43  -300   301"
     "  -302\n"},
    {"SensorRecord32Bytes",
     [](CKvFile& f) {
         CRecordBuilder r(0x02, 32);
         // Byte 12 is used twice: as a signed value it prints -2, and as the unsigned high part of
         // the pressure it gives 254 * 65536 + 40000 = 16686144, printed as 16686.144.
         r.U16(4, 123).I16(6, -456).I16(8, 78).I16(10, -9).U8(12, 254).U16(14, 40000);
         r.I16(16, -150).I16(18, -1).I16(20, 2).I16(22, -32768);
         return f.FormatSensorRecordLine(Reader(r.Finish()));
     },
     " 12.3 -45.6   7.8  -0.9    -2 16686.144  -1.50    -1     2 -32768\n"},
    {"ShortSensorRecord",
     [](CKvFile& f) {
         CRecordBuilder r(0x02, 14);
         // Here 40000 is divided by 10000 and prints 4.0000, unlike the pressure and distance
         // words elsewhere.
         r.I16(4, -150).U16(6, 15005).U16(8, 40000).I16(10, -77);
         return f.FormatShortSensorRecordLine(Reader(r.Finish()));
     },
     " -1.50 1500.5    4.0000   -77\n"},
    {"ProbeCheckOnlySamplesBeyondTheProbe",
     [](CKvFile& f) {
         // Sample numbers count from 1, so the first printed line, 26, shows the stored values 25
         // and 125. Samples 1 to 25 are skipped when the flags argument is 0.
         f.GetKvConf().SetNumberOfBeams(2);
         return f.FormatProbeCheckLines(Reader(ProbeCheck(30)), 0);
     },
     "   26     3.05    25   125\n   27     7.33    26   126\n   28    11.33    27   127\n"
     "   29    15.07    28   128\n   30    18.61    29   129\n"},
    {"ProbeCheckCountBoundedByTheRecord",
     [](CKvFile& f) {
         f.GetKvConf().SetNumberOfBeams(2);
         // The record announces 60000 samples but has room for 30 per beam, so the output must
         // equal that of the case above; trusting the count would read past the end.
         return f.FormatProbeCheckLines(Reader(ProbeCheck(60000)), 0);
     },
     "   26     3.05    25   125\n   27     7.33    26   126\n   28    11.33    27   127\n"
     "   29    15.07    28   128\n   30    18.61    29   129\n"},
    {"ProbeCheckOfTheLaboratoryVelocimeterFourBeamsFrom14AllSamplesOnRequest",
     [](CKvFile& f) {
         RawLinesTestAccess::Family(f, 6);
         CRecordBuilder r(0x07, 120);
         r.U16(4, 26);
         // Sets only sample 26 of each beam, at offsets 39, 65, 91 and 117, to 1, 11, 21 and 31. A
         // wrong start or beam stride would print zeros instead.
         for (int b = 0; b < 4; ++b) r.U8(14 + 25 + 26 * b, static_cast<uint8_t>(10 * b + 1));
         const FixtureBytes bytes = r.Finish();
         // The flag 0x8000 brings in the samples from number 1 on, where -99999.00 stands in the
         // distance column. Only the first of these lines is kept, including its line break.
         const std::string all = f.FormatProbeCheckLines(Reader(bytes), 0x8000);
         const std::string shown = f.FormatProbeCheckLines(Reader(bytes), 0);
         return all.substr(0, all.find('\n') + 1) + shown;
     },
     "    1 -99999.00     0     0     0     0\n   26     3.05     1    11    21    31\n"},
    {"VelocimeterLineSnrAgainstHeaderNoise",
     [](CKvFile& f) {
         // The ratio is 0.43 times amplitude minus noise: 0.43 * (100 - 40) = 25.8, 0.43 * (45 -
         // 41) = 1.7 and 0.43 * (30 - 42) = -5.2.
         RawLinesTestAccess::VelocityHeader(f, 40, 41, 42, 43);
         return f.FormatVelocimeterLine(Reader(Velocimeter()), 4, 65536, false, 10.0, true);
     },
     "    4 65536   1.2340  -5.6780  32.7670   100    45    30   25.8    1.7   -5.2    90    91"
     "    92 105.536  4321   786  1\n"},
    {"VelocimeterLineWithScaledAnalogInputs",
     [](CKvFile& f) {
         // Default scaling: 0 to 5 V give 0 to 100.
         static CAnalogInput input1, input2;
         // The inputs are static because the reader is handed their addresses and outlives this
         // lambda.
         f.SetAnalogInputs(&input1, &input2);
         RawLinesTestAccess::AnalogOption(f, 1);
         // Both analog values are scaled over 65536 steps: 4321 gives 6.6 and 786 gives 1.2. The
         // first flag is printed inverted, true as 0 and false as 1; the last one decides whether
         // the line break is written.
         return f.FormatVelocimeterLine(Reader(Velocimeter()), 4, 5, true, 10.0, false);
     },
     "    4     5   1.2340  -5.6780  32.7670   100    45    30   23.6    0.0   -6.5    90    91"
     "    92 105.536   6.6   1.2  0"},
    {"VelocimeterSensorLine",
     [](CKvFile& f) {
         return f.FormatVelocimeterSensorLine(kTime, Reader(VelocimeterSensor()), true);
     },
     "06 01 2009 12 34 56 00000011 11000000  12.3 1500.5 -12.3   4.5 359.9  -1.50 40000  0\n"},
    {"VelocimeterSensorLineWithoutAttitudeForEnu",
     [](CKvFile& f) {
         // With this setting the three attitude columns, -12.3, 4.5 and 359.9, are dropped and the
         // temperature follows the sound speed directly.
         RawLinesTestAccess::Enu(f, true);
         return f.FormatVelocimeterSensorLine(kTime, Reader(VelocimeterSensor()), false);
     },
     "06 01 2009 12 34 56 00000011 11000000  12.3 1500.5  -1.50 40000  1\n"},
    {"VelocimeterBurstHeaderThenProbeDistancesKeptApart",
     [](CKvFile& f) {
         CRecordBuilder r(0x12, 24);
         r.U16(10, 512).U8(12, 40).U8(13, 41).U8(14, 42).U8(16, 60).U8(17, 61).U8(18, 62);
         // The last two values fill eight characters each, so the blank between columns has to
         // come from the format itself and not from padding.
         const float first[5] = {12.5f, -3.25f, 100.0f, 123456.7f, -12345.6f};
         const float latest[5] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
         RawLinesTestAccess::ProbeDistances(f, first, latest);
         // The false argument holds back the line break, so the distance columns continue the same
         // line and end it. The five first distances come before the five latest.
         return f.FormatVelocimeterBurstLine(kTime, Reader(r.Finish()), 7, false) +
                f.FormatProbeDistanceColumns();
     },
     "06 01 2009 12 34 56     7   512    40    41    42    60    61    62     12.5    -3.2   100.0"
     " 123456.7 -12345.6     1.0     2.0     3.0     4.0     5.0\n"},
    {"ImuDeltaMessageScaledAndTimerFromTheUnit",
     [](CKvFile& f) {
         // The first three values are converted from radians to degrees, 0.01 giving 0.5730, the
         // next three from g to m/s2, 0.1 giving 0.98067, and the last three stay as they are. The
         // timer runs at 62500 ticks a second, so 625000 is 10.000 s. The counter prints one
         // higher than stored.
         const FixtureBytes b =
             InertialRecord(0xD3, {0.01f, -0.02f, 0.03f, 0.1f, -0.2f, 0.3f, 0.5f, -0.6f, 0.7f},
                            625000, 254)
                 .Finish();
         return f.FormatImuColumns(Reader(b), true);
     },
     "  255     10.000   0.5730  -1.1459   1.7189   0.98067  -1.96133   2.94200   0.5000  -0.6000"
     "   0.7000\n"},
    {"ImuOrientationMessageEndsWithTheSeparator",
     [](CKvFile& f) {
         const FixtureBytes b = InertialRecord(0xC3,
                                               {0.5f, -0.25f, 0.125f, 0.01f, -0.02f, 0.03f, 1.0f,
                                                0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, -1.0f},
                                               187500, 0)
                                    .Finish();
         // Without the line break the text ends in a blank, ready for further columns. None of
         // this message's values are scaled, and 187500 ticks give 3.000 s.
         return f.FormatImuColumns(Reader(b), false);
     },
     "    1      3.000   0.5000  -0.2500   0.1250   0.01000  -0.02000   0.03000   1.0000   0.0000"
     "   0.0000   0.0000   1.0000   0.0000   0.0000   0.0000  -1.0000 "},
    {"LabVelocimeterTimedWithNoiseAndAmplitudeAtLeastOne",
     [](CKvFile& f) {
         RawLinesTestAccess::Working(f, 2, 1);
         RawLinesTestAccess::TimedSamples(f, true);
         RawLinesTestAccess::SamplePeriod(f, 0.125);
         // Unlike the field velocimeter's, this ratio is logarithmic: 20 * log10(50 / 10) = 14.0.
         // In the second beam amplitude and noise are both 0; each counts as 1, which gives 0.0
         // and avoids the logarithm of zero.
         RawLinesTestAccess::VelocityHeader(f, 10, 0, 45, 45);
         CRecordBuilder r(0x51, 18);
         r.NoSizeWord().U8(2, 0x3C).I16(4, 1234).I16(6, -32768).U8(8, 50).U8(9, 0).U8(10, 80).U8(
             11, 81);
         // Sample index 8 prints as number 9, while the time uses the index itself: 8 * 0.125 =
         // 1.000 s.
         return f.FormatLabVelocimeterLine(Reader(r.Finish()), 8, 0);
     },
     "    1.000        9 00111100   1.2340 -32.7680    50     0   14.0    0.0    80    81\n"},
    {"RangeCheckSecondBeam",
     [](CKvFile& f) {
         CRecordBuilder r(0x41, 40);
         r.U16(12, 1500).U8(14, 1).U8(15, 2).U8(16, 3).U8(17, 4);
         r.U8(32, 70).U8(33, 71).U8(34, 72).U8(35, 73);
         // With two cells per beam and beam index 1, the amplitudes start at 32 + 1 * 2 = 34 and
         // print 72 and 73; index 0 would give 70 and 71.
         return f.FormatRangeCheckLine(kTime, Reader(r.Finish()), 2, 1);
     },
     "06 01 2009 12 34 56   1.500     1     2     3     4    72    73\n"},
    {"StageCheckWithCellAmplitudes",
     [](CKvFile& f) { return f.FormatStageCheckLine(Reader(StageCheck())); },
     "  1.500  -2.5   3.3  40.000  -1.234    77   2.345    88 1487.6    -1     2    -3     4    -5"
     "    10    11    12    13\n"},
    {"StageCheckOfAWaveInstrumentKeepsCellsOnItsLine",
     [](CKvFile& f) {
         RawLinesTestAccess::Family(f, 3);
         // The amplitudes come from bytes 6 to 8: -25 is stored as 0xFFE7, which reads as 231 and
         // 255, and 33 follows.
         return f.FormatStageCheckAstLine(Reader(StageCheck()), 4, 9);
     },
     // Without a burst header the AST window offset is 0; -1234 read as the
     // unsigned distance word is 64.302 m.
     "    4     9  40.000  64.302   2.345    77     0   -0.001    0.002   -0.003   231   255    33"
     "    10    11    12    13\n"},
};

class PointLineTable : public ::testing::TestWithParam<PointCase> {};

TEST_P(PointLineTable, GoldenLine) {
    // Each case gets a new reader, so the settings one lambda changes cannot reach the next.
    auto f = MakeLineReader(3, 1);
    EXPECT_EQ(GetParam().run(*f), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Lines, PointLineTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PointLines, FourHertzMillisecondsRestartWithEachSecond) {
    auto f = MakeLineReader(3, 1);
    RawLinesTestAccess::FourHertz(*f, true);
    const FixtureBytes b = ThreeBeamPoint(0x70);
    std::vector<std::string> stamps;
    // The reader counts the calls within one second and adds 250 ms for each, so it must be the
    // same object throughout. The change to 57 sets the count back to .000.
    for (int second : {56, 56, 56, 57})
        stamps.push_back(f->FormatPointVelocityLine(LineTime(2009, 6, 1, 12, 34, second), Reader(b))
                             .substr(0, 24));
    EXPECT_EQ(stamps,
              (std::vector<std::string>{"06 01 2009 12 34 56.000 ", "06 01 2009 12 34 56.250 ",
                                        "06 01 2009 12 34 56.500 ", "06 01 2009 12 34 57.000 "}));
}

TEST(PointLines, ImuCounterExtendsPastTheByteAndTheUnitModelUsesThePeriodTable) {
    auto f = MakeLineReader(3, 1);
    std::vector<std::string> counters;
    // The stored byte wraps from 255 to 0, but the printed count goes on: 254, 255, 0 and 1 give
    // 255, 256, 257 and 258. The order matters, as the wrap is seen only against the previous
    // value.
    for (uint8_t c : {254, 255, 0, 1}) {
        const FixtureBytes b = InertialRecord(0xD2, std::vector<float>(9, 0.0f), 0, c).Finish();
        counters.push_back(f->FormatImuColumns(Reader(b), false).substr(0, 5));
    }
    EXPECT_EQ(counters, (std::vector<std::string>{"  255", "  256", "  257", "  258"}));

    // A 3DM-CV5-25: extended counter 258 times the period of its code; a
    // code outside the table counts 1 s.
    HardwareBlockFields h = FixtureHardwareFields(1);
    h.configBits |= 0x4000;
    const FixtureBlock block = MakeHardwareBlock(h);
    f->GetKvConf().SetHardwareBlock(block.data(), block.size());
    ASSERT_TRUE(f->GetKvConf().IsImuModelCv5());
    // Continues the series on the same reader: byte 2 is extended to 258 and prints as 259. The
    // timer in the record is 0, so the time has to come from the counter.
    const FixtureBytes b = InertialRecord(0xD2, std::vector<float>(9, 0.0f), 0, 2).Finish();
    f->GetConfig().samplingRateCode = 4;
    // Code 4 stands for 0.063 s here: 258 * 0.063 = 16.254.
    EXPECT_EQ(f->FormatImuColumns(Reader(b), false).substr(0, 17), "  259     16.254 ");
    f->GetConfig().samplingRateCode = 9;
    // Formatting the same counter byte again does not advance the count, so 259 stays and the time
    // becomes 258 * 1 s.
    EXPECT_EQ(f->FormatImuColumns(Reader(b), false).substr(0, 17), "  259    258.000 ");
}

TEST(PointLines, ShortRecordsPrintTheMissingValueNotTheBufferBehindThem) {
    auto f = MakeLineReader(3, 1);
    // The bytes after the record's end hold old values.
    FixtureBytes b = Velocimeter();
    // Only bytes 0 to 11 are readable, while the buffer keeps all 24. The first velocity at offset
    // 10 just fits; the second, at 12, would print -5.6780 if the reader looked past its end.
    const CByteReader cut(b.data(), 12);
    const std::string line = f->FormatVelocimeterLine(cut, 1, 1, true, 10.0, true);
    // The missing value is -9 in the format of each column. The ratios also become -9.0 instead of
    // being computed from a missing amplitude, and pressure and analog values still print because
    // they lie before the cut.
    EXPECT_EQ(line,
              "    1     1   1.2340  -9.0000  -9.0000    -9    -9    -9   -9.0   -9.0   -9.0    -9"
              "    -9    -9 105.536  4321   786  0\n");
}

}  // namespace
