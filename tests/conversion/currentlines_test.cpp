// Golden lines of current-profile, "Hemro Velocity", "Stage Check", level
// and high-resolution profile records; expected texts written out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/conversion/rawlinestest.h"

namespace {

using Lines = std::map<int, std::vector<std::string>>;  // file * 10 + beam

// Collects the per-beam lines of one profile record.
Lines WriteBeams(CKvFile& f, const FixtureBytes& record, int flags, int burst = 0, int sample = 0,
                 size_t bytes = SIZE_MAX) {
    // Map keys combine the two callback numbers: file 0 holds velocities, 1 amplitudes and 2
    // correlations, so key 21 is the correlation text of the second beam. A beam that gets no line
    // leaves no key, which lets a test check for absence by comparing whole maps.
    Lines out;
    // The reader sees the smaller of `bytes` and the record size, so a test can cut a record short
    // while the remaining bytes still lie in the buffer behind it.
    f.WriteProfileBeamLines(CByteReader(record.data(), std::min(bytes, record.size())), flags,
                            burst, sample,
                            [&](CKvFile::ProfileBeamFile file, int beam, std::string_view line) {
                                out[file * 10 + beam].emplace_back(line);
                            });
    return out;
}

// 3 beams, 2 cells: velocities (beam-major) and amplitudes.
FixtureBytes Profile21(size_t size = 50) {
    CRecordBuilder r(0x21, size);
    const int16_t v[6] = {1234, -567, 32767, -32768, 5, 0};
    const uint8_t a[6] = {10, 20, 30, 40, 255, 0};
    for (size_t k = 0; k < 6; ++k) {
        // Velocities fill bytes 30 to 41 and amplitudes 42 to 47. The bounds checks let a shorter
        // `size` drop the trailing fields instead of writing outside the record.
        if (30 + 2 * k + 2 <= size) r.I16(30 + 2 * k, v[k]);
        if (42 + k < size) r.U8(42 + k, a[k]);
    }
    return r.Finish();
}

TEST(ProfileBeamLines, VelocityAndAmplitudeLinesPerBeamWithoutPrefix) {
    auto f = MakeLineReader(3, 2);
    const Lines lines = WriteBeams(*f, Profile21(), 0x2 | 0x4 | 0x800);
    const Lines expected = {
        {0, {"   1.234   -0.567\n"}}, {1, {"  32.767  -32.768\n"}}, {2, {"   0.005    0.000\n"}},
        {10, {"  10.0   20.0\n"}},    {11, {"  30.0   40.0\n"}},    {12, {" 255.0    0.0\n"}},
    };
    // No correlation files for this record.
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(f->GetMeasurementCount(), 1);
}

TEST(ProfileBeamLines, HighResolutionRecordCarriesBurstAndSampleAndFourDecimals) {
    auto f = MakeLineReader(2, 1, 0.0001);
    // The tenth-millimetre setting goes with the factor 0.0001 given to the reader: 12345 becomes
    // 1.2345, and the line carries four decimals instead of three.
    f->GetKvConf().SetVelocityScalingTenthMm(1);
    CRecordBuilder r(0x2A, 64);
    r.I16(54, 12345).I16(56, -2).U8(58, 200).U8(59, 201).U8(60, 91).U8(61, 92);
    // The flags leave out 0x4, so the amplitudes 200 and 201 produce no keys 10 and 11. The burst
    // argument 0 is printed as 1, while sample 7 is printed unchanged.
    const Lines lines = WriteBeams(*f, r.Finish(), 0x2 | 0x800, 0, 7);
    const Lines expected = {
        {0, {"    1     7   1.2345\n"}},
        {1, {"    1     7  -0.0002\n"}},
        {20, {"    1     7   91.0\n"}},
        {21, {"    1     7   92.0\n"}},
    };
    EXPECT_EQ(lines, expected);
}

TEST(ProfileBeamLines, AmplitudeOnlyRecordReadsFrom118AndWritesNoVelocities) {
    auto f = MakeLineReader(1, 2);
    CRecordBuilder r(0x29, 122);
    r.U8(118, 33).U8(119, 44);
    // Velocities are requested through 0x2 as well, yet the expected map has no key 0, because
    // this record type carries amplitudes alone.
    const Lines lines = WriteBeams(*f, r.Finish(), 0x2 | 0x4);
    const Lines expected = {{10, {"  33.0   44.0\n"}}};
    EXPECT_EQ(lines, expected);
}

TEST(ProfileBeamLines, FieldsBeyondAShortRecordPrintMissingAndBeamsStopAtFour) {
    // Cut after the first beam's velocities: the rest is -9, not the bytes
    // that follow in the buffer.
    auto f = MakeLineReader(6, 2);
    // With two cells, beam 0 takes bytes 30 to 33, so a length of 34 ends exactly where beam 1
    // would start. The reader is set to six beams, but keys stop at 3.
    const Lines lines = WriteBeams(*f, Profile21(), 0x2, 0, 0, 34);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines.at(0)[0], "   1.234   -0.567\n");
    EXPECT_EQ(lines.at(1)[0], "  -9.000   -9.000\n");
    EXPECT_EQ(lines.at(3)[0], "  -9.000   -9.000\n");
    // No beams: nothing written, the measurement still counted.
    auto none = MakeLineReader(0, 2);
    EXPECT_TRUE(WriteBeams(*none, Profile21(), 0x2 | 0x4).empty());
    EXPECT_EQ(none->GetMeasurementCount(), 1);
}

// One table row: `run` receives a fresh reader of three beams and one cell and returns the text to
// compare. A row that needs another layout sets it through `Working` first. `name` becomes the
// test name, so it must be unique and hold only letters, digits or underscores.
struct LineCase {
    const char* name;
    std::function<std::string(CKvFile&)> run;
    const char* expected;
};

const SYSTEMTIME kTime = LineTime(2009, 6, 1, 12, 34, 56);

const LineCase kCases[] = {
    {"HemroVelocityErrorLowByteAndTwoSeparatorsBeforeCells",
     [](CKvFile& f) {
         RawLinesTestAccess::Working(f, 2, 1, 0.0001);  // the factor here stays 0.001
         CRecordBuilder r(0x40, 36);
         // The low byte of 0x0105 alone is printed, as 00000101. The other fields have their own
         // scales: -123 gives -1.23, 123 gives 12.3 and 15005 gives 1500.5.
         r.U16(10, 0x0105).I16(12, -123).U16(14, 123).U16(16, 15005).U8(19, 0x81);
         r.U16(20, 40000).U16(22, 7).I16(28, 100).I16(30, -200).U8(32, 50).U8(33, 60);
         const FixtureBytes b = r.Finish();
         return f.FormatMeterDatLine(kTime, CByteReader(b.data(), b.size()));
     },
     "06 01 2009 12 34 56 00000101 10000001  12.3 1500.5  -1.23 40000     7     0.100   -0.200"
     "    50    60\n"},
    {"StageSensorLine",
     [](CKvFile& f) {
         CRecordBuilder r(0x42, 34);
         r.U16(4, 1500).I16(6, -25).I16(8, 33).U16(10, 40000).I16(12, -1234).U16(14, 77);
         // Column order differs from byte order: 14876 at offset 16 appears as 1487.6 after the
         // values from offsets 18 and 20. The value 40000 at offset 10 must be read unsigned to
         // print 40.000.
         r.U16(16, 14876).I16(18, 2345).U16(20, 88).I16(28, 95).I16(30, -3);
         const FixtureBytes b = r.Finish();
         return f.FormatStageSensorLine(kTime, CByteReader(b.data(), b.size()));
     },
     "06 01 2009 12 34 56   1.500  -2.5   3.3  40.000  -1.234    77   2.345    88 1487.6    95"
     "    -3     0     0     0\n"},
    {"StageSensorLineOfATruncatedRecord",
     [](CKvFile& f) {
         CRecordBuilder r(0x42, 12);
         r.U16(4, 1500).I16(6, -25).I16(8, 33);
         const FixtureBytes b = r.Finish();
         // Ten bytes end just before the field at offset 10, so that field and the later ones
         // print -9 in their own formats. The last three columns stay 0, as in the full record.
         return f.FormatStageSensorLine(kTime, CByteReader(b.data(), 10));
     },
     "06 01 2009 12 34 56   1.500  -2.5   3.3  -9.000  -9.000    -9  -9.000    -9   -9.0    -9"
     "    -9     0     0     0\n"},
    {"LevelBurstHeaderCountsMeasurementsSoFar",
     [](CKvFile& f) {
         RawLinesTestAccess::Working(f, 1, 1);
         const FixtureBytes p = CRecordBuilder(0x21, 36).Finish();
         // Flags 0 request no beam lines, so no callback is needed, yet each call raises the
         // measurement count. The header below therefore starts with 2.
         for (int i = 0; i < 2; ++i)
             f.WriteProfileBeamLines(CByteReader(p.data(), p.size()), 0, 0, 0, nullptr);
         const FixtureBytes b = CRecordBuilder(0x31, 60).U16(10, 1024).Finish();
         return f.FormatLevelBurstHeader(kTime, CByteReader(b.data(), b.size()));
     },
     "     2    2009/06/01.12:34 Kelm pressure data     1024\n"},
    {"Hr2LineMillisecondsInThreeDigits",
     [](CKvFile& f) {
         CRecordBuilder r(0x2A, 50);
         // The 99 at offset 10 must be padded to .099; without the leading zero it would read as
         // 990 milliseconds.
         r.U16(10, 99).I16(36, 1111).I16(38, -2222).I16(40, 3333);
         r.U8(42, 11).U8(43, 22).U8(44, 33).U8(45, 44).U8(46, 55).U8(47, 66);
         const FixtureBytes b = r.Finish();
         return f.FormatHr2Line(kTime, CByteReader(b.data(), b.size()));
     },
     "06 01 2009 12 34 56.099    1.111   -2.222    3.333    11    22    33    44    55    66\n"},
    {"Hr2LineTenthMillimetre",
     [](CKvFile& f) {
         RawLinesTestAccess::Working(f, 3, 1, 0.0001);
         f.GetKvConf().SetVelocityScalingTenthMm(1);
         CRecordBuilder r(0x2A, 50);
         r.U16(10, 5).I16(36, 1111).I16(38, -2222).I16(40, 3333);
         const FixtureBytes b = r.Finish();
         return f.FormatHr2Line(kTime, CByteReader(b.data(), b.size()));
     },
     "06 01 2009 12 34 56.005   0.1111  -0.2222   0.3333     0     0     0     0     0     0\n"},
};

class CurrentLineTable : public ::testing::TestWithParam<LineCase> {};

TEST_P(CurrentLineTable, GoldenLine) {
    auto f = MakeLineReader(3, 1);
    EXPECT_EQ(GetParam().run(*f), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Lines, CurrentLineTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
