// Golden lines of wave records: burst headers, samples, wave profiles and
// the processed wave records; expected texts written out by hand.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/conversion/rawlinestest.h"
#include "tests/fixtures/recordwriter.h"

namespace {

// Runs the wave formatters of CKvFile on hand-built binary records and compares the text with
// literal lines. Small builders make one record of each kind, and a table pairs a case name with a
// function that prepares a reader, formats a record and returns the text. One parameterised test
// runs the table, giving each case a new reader. Sample lines also need the state of a burst
// header, so their cases decode one first through FeedHeader. Frequency lines depend on state that
// earlier calls leave in the reader, which the last test resets.
const SYSTEMTIME kTime = LineTime(2009, 6, 1, 12, 34, 56);
// Sample formatters receive velocities already scaled, separately from the record. Four are passed
// each time; the AST lines print just the first three.
const std::array<double, 4> kVelocities = {0.123, -0.456, 1.5, -2.0};

FixtureClock Clock() {
    FixtureClock c;
    c.year = 2009;
    c.month = 6;
    c.day = 1;
    c.hour = 12;
    c.minute = 34;
    c.second = 56;
    return c;
}

// A record built inside the call expression lives until the full expression ends, so it outlasts
// the formatter call that reads it.
CByteReader Reader(const FixtureBytes& b) { return CByteReader(b.data(), b.size()); }

// A burst header with a distinct value in every field the lines show.
FixtureBytes WaveHeader(uint16_t heading, uint16_t flags) {
    CRecordBuilder r(0x31, 60);
    r.Clock(Clock()).U16(10, 1024).U16(12, 1000).U16(14, 123).U16(16, 15005).U16(18, heading);
    // The words at 20 and 22 print as -12.3 and 4.5 on the classic line, but as -1.2 and 0.5 on
    // the newer platform, whose attitude unit is ten times finer.
    r.I16(20, -123).I16(22, 45).U16(24, 100).U16(26, 40000).I16(28, -150).U16(30, 2560);
    r.U8(32, 11).U8(33, 22).U8(34, 33).U8(35, 44).U16(44, 300).U16(46, 200).U16(54, 50);
    r.U16(56, flags);
    return r.Finish();
}

// Decodes a burst header into the reader's wave record class, as the record
// loop does before the samples: AST window offset 0.50 m and the attitude
// scale of the flags.
void FeedHeader(CKvFile& f, uint16_t flags) {
    CWaveData& w = RawLinesTestAccess::Wave(f);
    WaveDataSetup setup;
    setup.fileType = 3;
    setup.beams = 3;
    setup.samplesPerBurst = 1024;
    w.Setup(setup);
    const FixtureBytes h = WaveHeader(3456, flags);
    // gtest's ASSERT macros need a void function and leave only that function, so after a failure
    // here the calling case still goes on to format.
    ASSERT_TRUE(w.AddRecord(nullptr, h.data(), h.size(), true));
    ASSERT_DOUBLE_EQ(w.GetHeader().astWindowOffset, 0.5);
}

FixtureBytes Sample30() {
    CRecordBuilder r(0x30, 24);
    // The words at 4 and 6 print with the 0.50 m window offset added: 10000 becomes 10.500 and
    // 40000 becomes 40.500. Byte 21 is the fourth amplitude, or a column before the analog value
    // on AST lines.
    r.U16(4, 10000).U16(6, 40000).U16(8, 4321).U8(18, 1).U8(19, 2).U8(20, 3).U8(21, 4);
    return r.Finish();
}

FixtureBytes Sample36() {
    CRecordBuilder r(0x36, 24);
    // Without a size word the heading can sit at byte 2, where -1234 prints as -123.4.
    r.NoSizeWord().I16(2, -1234).U16(4, 10000).U16(6, 7000).I16(16, 8000).U8(21, 200);
    // The attitude bytes are signed: -10 prints as -1.0, or as -2.0 when the header flag doubles
    // the scale.
    r.U8(8, static_cast<uint8_t>(-10)).U8(9, 20).U8(18, 1).U8(19, 2).U8(20, 3);
    return r.Finish();
}

FixtureBytes WaveParameters() {
    CRecordBuilder r(0x60, 72);
    // 175 is a rounding tie. Multiplied by 0.001 it lands just above 0.175 and prints 0.18;
    // divided by 1000 it would land just below and print 0.17.
    r.Clock(Clock()).U8(10, 3).U16(12, 175).U16(14, 1234).U16(16, 2345).U16(18, 3456);
    r.U16(66, 0xFFFF).U16(20, 567).U16(22, 890).U16(24, 456).U16(60, 511).U16(62, 622);
    // 40000 is a fraction of the full 16-bit range, 40000 / 65535, and prints as 0.61.
    r.U16(64, 733).U16(26, 35999).U16(28, 2500).U16(30, 18000).U16(32, 40000);
    r.I32(34, -12345).U32(50, 0xFFFFFFFF).U32(54, 3000000000u).U16(38, 12).U16(40, 0xFFFF);
    // 456 prints as 0.46 here but as 4.56 from the word at 24, so a mixed-up scale shows.
    r.U16(68, 88).U16(42, 456).U16(44, 27000).I32(46, -2);
    return r.Finish();
}

FixtureBytes Spectrum(uint16_t n) {
    CRecordBuilder r(0x62, 50);
    // The multiplier 20000 stands for 2.0: an energy of 32768 gives 32768 / 65535 * 2 = 1.0000153.
    // The value 0xFFFF marks a missing energy and prints -9.0000000.
    r.Clock(Clock()).U16(12, n).U16(14, 45).U16(16, 65).U16(18, 10).U32(38, 20000);
    r.U16(42, 0xFFFF).U16(44, 32768).U16(46, 100);
    return r.Finish();
}

FixtureBytes Fourier() {
    CRecordBuilder r(0x63, 48);
    r.Clock(Clock()).U16(12, 2).U16(14, 45).U16(16, 55).U16(18, 10);
    // Four blocks of two frequencies. Values are divided by 32767, so -16384 gives -0.5000, while
    // -32768 is the missing marker and prints -9.0000.
    const int16_t v[8] = {32767, -32768, -16384, 1, 0, 100, -1, -32767};
    for (size_t k = 0; k < 8; ++k) r.I16(30 + 2 * k, v[k]);
    return r.Finish();
}

// Two beams, two cells, with its own clock and milliseconds.
FixtureBytes WaveProfile() {
    CRecordBuilder r(0x39, 56);
    r.F32(4, 3.25f).U16(8, 80).F32(12, -1.5f).U16(16, 90).I16(18, -12).F32(20, 12.5f);
    r.Clock(Clock(), 24).U16(30, 99).U16(32, 35999).I16(34, -250).I16(36, 175);
    // Stored beam by beam: 300 and -400 are the two cells of the first beam, 400 and 300 those of
    // the second.
    r.I16(38, 300).I16(40, -400).I16(42, 400).I16(44, 300);
    // Amplitudes count in halves, so 101 prints as 50.5; the correlations at 50 to 53 print
    // unscaled.
    r.U8(46, 100).U8(47, 101).U8(48, 150).U8(49, 151);
    r.U8(50, 60).U8(51, 61).U8(52, 70).U8(53, 71);
    return r.Finish();
}

// The function takes the reader by reference, so a case can set options and format more than once
// on the same state.
struct WaveCase {
    const char* name;
    std::function<std::string(CKvFile&)> run;
    const char* expected;
};

const WaveCase kCases[] = {
    {"ClassicHeaderPressureOverflowBitsAndClippedColumn",
     [](CKvFile& f) {
         f.GetConfig().family = 5;
         f.GetConfig().astOption = 1;
         return f.FormatWaveHeaderLine(kTime, Reader(WaveHeader(3456, 0x4)), 3, 0x8000);
     },
     "06 01 2009 12 34 56     3  1024  20.74  12.3 1500.5 345.6 -12.3   4.5  65.635  40.000  -1.50"
     "   0.82    11    22    33    44  22.89   4.78   0.50   7.17\n"},
    {"NewerPlatformHeader",
     [](CKvFile& f) { return f.FormatWaveHeaderLineQv3rt(kTime, Reader(WaveHeader(35999, 0)), 3); },
     "06 01 2009 12 34 56.000     3  1024  12.3 1500.5 360.0  -1.2   0.5  -1.50\n"},
    {"SampleWithCountersAndWindowOffset",
     [](CKvFile& f) {
         FeedHeader(f, 0);
         return f.FormatWaveSampleLine(Reader(Sample30()), kVelocities, 3, 17);
     },
     "    3    17  10.500  40.500  4321    0.123   -0.456    1.500   -2.000     1     2     3     "
     "4\n"},
    {"TimedAstSampleWithAttitudeMillisecondsInThreeDigits",
     [](CKvFile& f) {
         SetHardwareOption(f, 3, kOptionAst);
         FeedHeader(f, 0x1);  // attitude at 0.2 degrees per count
         // 99 milliseconds must print as .099; without zero padding it would read as .99.
         return f.FormatTimedWaveSuvSampleLine(LineTime(2009, 6, 1, 12, 34, 5, 99),
                                               Reader(Sample36()), kVelocities);
     },
     "06 01 2009 12 34 05.099  10.500   7.500   8.500   200 -123.4  -2.0   4.0    0.123   -0.456"
     "    1.500     1     2     3\n"},
    {"SuvSampleWithCountersFourBeams",
     [](CKvFile& f) {
         FeedHeader(f, 0);
         return f.FormatWaveSuvSampleLine(Reader(Sample36()), kVelocities, 3, 17);
     },
     "    3    17  10.500   7.500 -123.4  -1.0   2.0    0.123   -0.456    1.500   -2.000     1     "
     "2"
     "     3   200\n"},
    {"AstSampleWithCountersAndAnalogInput",
     [](CKvFile& f) {
         SetHardwareOption(f, 3, kOptionAst);
         FeedHeader(f, 0);
         // The third distance was never set in the record, so its 0.500 is the window offset
         // alone.
         return f.FormatWaveSampleLine(Reader(Sample30()), kVelocities, 3, 17);
     },
     "    3    17  10.500  40.500   0.500     4  4321    0.123   -0.456    1.500     1     2     "
     "3\n"},
    {"TimedSampleAtZeroMilliseconds",
     [](CKvFile& f) {
         FeedHeader(f, 0);
         return f.FormatTimedWaveSampleLine(LineTime(2009, 6, 1, 12, 34, 5, 0), Reader(Sample30()),
                                            kVelocities);
     },
     "06 01 2009 12 34 05.000  10.500  40.500  4321    0.123   -0.456    1.500   -2.000     1     2"
     "     3     4\n"},
    {"WaveProfileHeaderAndCells",
     [](CKvFile& f) {
         RawLinesTestAccess::Working(f, 2, 2);
         f.GetConfig().cellSize = 1.0;
         f.GetConfig().blankingCm = 50.0;
         return f.FormatWaveProfileDatLines(Reader(WaveProfile()), 3, 17);
     },
     "06 01 2009 12 34 56.099     3    17  12.500   3.250    80  -1.500    90 360.0  -2.5   1.8"
     "   -12 2   2\n"
     "  1   1.360   0.300   0.400  50.0  75.0  60.0  70.0   0.500   36.87\n"
     "  2   2.270  -0.400   0.300  50.5  75.5  61.0  71.0   0.500  306.87\n"},
    {"WaveProfileOneBeamHasNoSpeedOrDirection",
     [](CKvFile& f) {
         RawLinesTestAccess::Working(f, 1, 1);
         f.GetConfig().cellSize = 1.0;
         f.GetConfig().blankingCm = 50.0;
         const std::string lines = f.FormatWaveProfileDatLines(Reader(WaveProfile()), 3, 17);
         return lines.substr(lines.find('\n') + 1);
     },
     // One beam, one cell: amplitude and correlation are the two bytes of
     // the word at 40 (-400 = 0xFE70).
     "  1   1.360   0.300  56.0 254.0   0.000    0.00\n"},
    {"WaveParametersMultipliedScalesAndMissingMarkers",
     [](CKvFile& f) { return f.FormatWaveParameterLine(Reader(WaveParameters())); },
     "06 01 2009 12 34 56  3  0.18  1.23  2.35  3.46 -9.00  5.67  8.90  4.56  5.11  6.22  7.33"
     " 359.99 25.00 180.00  0.61 -12.345  -9.000   0.000   12   -9   88  0.46 270.0   -2\n"},
    {"WaveParametersWithIce",
     [](CKvFile& f) {
         // Without this setting the word at 54 prints as 0.000; with it 3000000000 prints as
         // 3000000.000.
         f.GetConfig().iceEnabled = 1;
         return f.FormatWaveParameterLine(Reader(WaveParameters()));
     },
     "06 01 2009 12 34 56  3  0.18  1.23  2.35  3.46 -9.00  5.67  8.90  4.56  5.11  6.22  7.33"
     " 359.99 25.00 180.00  0.61 -12.345  -9.000 3000000.000   12   -9   88  0.46 270.0   -2\n"},
    {"WaveParametersShort",
     [](CKvFile& f) { return f.FormatWaveParameterLineShort(Reader(WaveParameters())); },
     "06 01 2009 12 34 56  3  0.18  1.23  2.35  3.46  5.67  8.90  4.56 359.99 25.00 180.00  0.61"
     " -12.345   12   -9  0.46 270.0  -2\n"},
    {"WaveBandSpreadBeforeMeanDirection",
     [](CKvFile& f) {
         CRecordBuilder r(0x61, 34);
         r.Clock(Clock()).U8(10, 1).U16(12, 45).U16(14, 250).U16(16, 175).U16(18, 1234);
         // The word at 26 is printed before the one at 24, so 30.00 comes ahead of 270.50.
         r.U16(20, 0xFFFF).U16(22, 9000).U16(24, 27050).U16(26, 3000).I32(28, 7);
         return f.FormatWaveBandLine(Reader(r.Finish()));
     },
     "06 01 2009 12 34 56  1 0.045 0.250  0.18 12.34 -9.00  90.00 30.00 270.50   7\n"},
    {"EnergyFirstRecordBringsTheFrequencyLineThenOnlyEnergies",
     [](CKvFile& f) {
         const FixtureBytes b = Spectrum(3);
         std::string out = f.FormatEnergySpectrumLines(Reader(b));
         // The second call on the same reader returns energies only, since the frequency line has
         // already been given.
         return out + "|" + f.FormatEnergySpectrumLines(Reader(b));
     },
     "  0.045   0.055   0.065\n-9.0000000 1.0000153 0.0030518\n"
     "|-9.0000000 1.0000153 0.0030518\n"},
    {"EnergyCountBoundedByTheRecord",
     [](CKvFile& f) {
         // If this call used up the pending frequency line, the substr below would cut away the
         // energies and leave an empty string.
         f.FormatFrequencyLine(Reader(Spectrum(3)));  // no state
         // The count claims 60000 values, but only the three the record has room for are printed.
         const FixtureBytes b = Spectrum(60000);
         const std::string lines = f.FormatEnergySpectrumLines(Reader(b));
         return lines.substr(lines.find('\n') + 1);
     },
     "-9.0000000 1.0000153 0.0030518\n"},
    {"FourierFourBlocksWithMissingCoefficient",
     [](CKvFile& f) {
         std::string out = f.FormatFourierLines(Reader(Fourier()));
         // 16 characters are exactly the first coefficient line, which shows that the second call
         // starts without frequencies.
         return out + "|" + f.FormatFourierLines(Reader(Fourier())).substr(0, 16);
     },
     "  0.045   0.055\n 1.0000 -9.0000\n-0.5000  0.0000\n 0.0000  0.0031\n-0.0000 -1.0000\n"
     "| 1.0000 -9.0000\n"},
};

class WaveLineTable : public ::testing::TestWithParam<WaveCase> {};

TEST_P(WaveLineTable, GoldenLine) {
    auto f = MakeLineReader(3, 1);
    EXPECT_EQ(GetParam().run(*f), GetParam().expected);
}

// gtest test names may hold only letters, digits and underscores and must be unique, so the case
// names must keep to that.
INSTANTIATE_TEST_SUITE_P(Lines, WaveLineTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WaveLines, ConversionStartMakesTheFrequencyLinesPendingAgain) {
    auto f = MakeLineReader(3, 1);
    const FixtureBytes b = Spectrum(3);
    f->FormatEnergySpectrumLines(Reader(b));
    // Without the reset the second call would return the energies alone, as the same record was
    // already formatted once.
    f->ResetRawLineState();
    EXPECT_EQ(f->FormatEnergySpectrumLines(Reader(b)),
              "  0.045   0.055   0.065\n-9.0000000 1.0000153 0.0030518\n");
}

}  // namespace
