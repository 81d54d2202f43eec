// The text lines of the processed wave export.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/coordtrans.h"
#include "core/wavedataex.h"
#include "tests/fixtures/fixtures.h"
#include "tests/fixtures/recordwriter.h"
#include "tests/wavedriver/fakewavelib.h"
#include "tests/wavedriver/wavedriver_test.h"

namespace {

// Checks the text that CWaveDataEx formats from processed wave records, comparing exact characters
// where column widths matter and counting values elsewhere. Small builders pack raw integers at
// fixed offsets into binary records, the fixture feeds these to a fresh object through AddRecord,
// and the tests read the result back as strings or from a file. A processing setup, where a test
// gives one, goes in before the hand-built records. One test instead takes its values from a burst
// processed by the fake wave library. The hand-built records share this clock.
const FixtureClock kClock{2022, 7, 8, 9, 10, 11};

// Splitting on whitespace drops the padding, so a count of tokens proves nothing about column
// widths; the tests pin those with substr on the raw line.
std::vector<std::string> Tokens(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string t; in >> t;) out.push_back(t);
    return out;
}

// Fields hold scaled integers, and the same raw 1000 prints as 1.00 in some columns and 10.00 in
// others. mpresMilli is in thousandths: 12345 prints as 12.345.
FixtureBytes ParametersRecord(int32_t method, uint16_t hm0, int32_t mpresMilli) {
    CRecordBuilder b(0x60, 80);
    b.Clock(kClock).U8(10, 3).U8(11, static_cast<uint8_t>(method));
    for (size_t off = 12; off <= 32; off += 2) b.U16(off, 1000);
    // Must follow the loop, which has already put 1000 at offset 12; in the other order hm0 would
    // be lost.
    b.U16(12, hm0);
    // These raw values can be traced in WaveParameterLine: 250 prints as 0.25, 18000 as 180.0 and
    // 0x81 as 129.
    b.I32(34, mpresMilli).U16(38, 4).U16(40, 5).U16(42, 250).U16(44, 18000).U32(46, 0x81);
    b.U32(50, 9500).U32(54, 0).U16(58, 100);
    for (size_t off = 60; off <= 66; off += 2) b.U16(off, 1000);
    b.U16(68, 321).U16(70, 850);
    return b.Finish();
}

// A spectrum record of `count` values that each decode to `value` x 1.0.
FixtureBytes Spectrum(uint8_t kind, uint16_t count, uint16_t tenThousandths) {
    // The values start at offset 42 and take two bytes each, so this size leaves two bytes after
    // the last one.
    CRecordBuilder b(0x62, 44 + 2 * count);
    // With 65535 at offset 38 the words read back as plain ten-thousandths: 20000 gives 2.0.
    b.Clock(kClock).U8(10, kind).U16(12, count).U32(38, 65535);
    for (size_t i = 0; i < count; ++i) b.U16(42 + 2 * i, tenThousandths);
    return b.Finish();
}

class WaveText : public ::testing::Test {
  protected:
    void SetUp() override {
        // The fake library's state is reached through a free function and not through w, so it is
        // reset before each test builds its object; otherwise one test's settings could reach the
        // next.
        ResetFake();
        w = std::make_unique<CWaveDataEx>();
        w->Setup(DriverSetup(kCoordBeam));
    }
    void Add(const FixtureBytes& r) {
        // A failed ASSERT leaves only this helper, not the test that called it, so later checks
        // still run and may fail as a consequence.
        ASSERT_TRUE(w->AddRecord(nullptr, r.data(), r.size(), true));
    }
    // Parameters set up, then a burst's records read back, as the export does.
    void ReadBurst(int32_t method, int32_t selected, int32_t mpresMilli, bool pressure,
                   bool velocity, bool ast) {
        WaveProcParRecord p = DefaultProcPar();
        p.method = method;
        p.spectrumSelected = selected;
        w->SetupProcessing(p);
        // The method is given twice, in the setup and in the record, and the two must agree for
        // the case to mean what its name says.
        Add(ParametersRecord(method, 1000, mpresMilli));
        // Each spectrum gets its own constant, 1.0 for pressure, 2.0 for velocity and 3.0 for AST,
        // so a printed value tells which array it came from. AST has 98 values, the others 48.
        if (pressure) Add(Spectrum(0, 48, 10000));
        if (velocity) Add(Spectrum(1, 48, 20000));
        if (ast) Add(Spectrum(3, 98, 30000));
    }
    std::unique_ptr<CWaveDataEx> w;
};

TEST_F(WaveText, ProcessingConfigurationText) {
    WaveProcParRecord p = DefaultProcPar();
    p.method = kWaveProcMlm;
    p.beamsIncluded = 16;  // beam 5 alone: the method includes 1-4
    w->SetupProcessing(p);
    EXPECT_EQ(w->FormatProcessingConfig(true),
              "Processing configuration\n"
              "---------------------------------------------------------------------\n"
              "Tessalinax Version                    4.15\n"
              "Processing method                     MLM\n"
              "Wave Coordinate System                Beam\n"
              "Spectrum Selected                     Optimized\n"
              "Wave Direction                        From\n"
              "Beams Included                        1 2 3 4\n"
              "Number of Bins for Smoothing          64\n"
              "Start Frequency                       0.02 Hz\n"
              "End Frequency                         0.49 Hz\n"
              "Start Frequency AST                   0.02 Hz\n"
              "End Frequency AST                     0.99 Hz\n"
              "Frequency Step                        0.01 Hz\n"
              "Mounting Height                       0.50 m\n"
              "Directional Offset                    0.00 deg\n"
              "Pressure Offset                       0.00 dbar\n");
}

TEST_F(WaveText, ProcessingConfigurationFields) {
    // Replaces the beam setup made in SetUp, so that the coordinate line reads XYZ.
    WaveDataSetup s = DriverSetup(kCoordXyz);
    s.suvFlag = 1;
    w->Setup(s);
    WaveProcParRecord p = DefaultProcPar();
    p.method = kWaveProcSuv;
    p.spectrumSelected = 3;
    p.directionFrom = 0;
    p.beamsIncluded = 0x1A;  // beams 2, 4 and 5
    p.smoothingBins = 16;
    // The two smoothing counts differ on purpose: for SUV the text must show this one, 128, and
    // not the 16 above.
    p.smoothingBins2 = 128;
    // The nearest float lies slightly beyond -12.345, so two decimals give -12.35 and not -12.34.
    p.directionalOffset = -12.345f;
    w->SetupProcessing(p);
    const std::string t = w->FormatProcessingConfig(false);
    // rfind with position 0 matches only at the start, so this proves that passing false leaves
    // out the title and the dashed rule.
    EXPECT_EQ(t.rfind("Tessalinax Version", 0), 0u);
    EXPECT_NE(t.find("Processing method                     SUV\n"), std::string::npos);
    EXPECT_NE(t.find("Wave Coordinate System                XYZ\n"), std::string::npos);
    EXPECT_NE(t.find("Spectrum Selected                     AST\n"), std::string::npos);
    EXPECT_NE(t.find("Wave Direction                        To\n"), std::string::npos);
    // Beam 5 is set in the mask 0x1A but is not listed.
    EXPECT_NE(t.find("Beams Included                        2 4\n"), std::string::npos);
    EXPECT_NE(t.find("Number of Bins for Smoothing          128\n"), std::string::npos);
    EXPECT_NE(t.find("Directional Offset                    -12.35 deg\n"), std::string::npos);
}

// One row of the selection table. The values from copied up to printed must be zero: with printed
// 98, copied 48 and value 2.0, the line has 48 times 2.000000 and then 50 times 0.000000. A
// missing spectrum has copied 0 and still prints a full line of zeros, whereas printed 0 means no
// line at all.
struct SpectrumCase {
    const char* name;
    int32_t method, selected, mpresMilli;
    bool pressure, velocity, ast;
    int printed;  // values on the line
    int copied;   // leading values of the chosen array
    float value;  // their value
};

class EnergySpectrumSelection : public WaveText,
                                public ::testing::WithParamInterface<SpectrumCase> {};

TEST_P(EnergySpectrumSelection, ChoosesAndPrints) {
    const SpectrumCase& c = GetParam();
    ReadBurst(c.method, c.selected, c.mpresMilli, c.pressure, c.velocity, c.ast);
    const std::string line = w->FormatEnergySpectrumLine();
    // Returns early because back() on an empty string is undefined.
    if (c.printed == 0) {
        EXPECT_EQ(line, "");
        return;
    }
    ASSERT_EQ(line.back(), '\n');
    const auto t = Tokens(line);
    ASSERT_EQ(static_cast<int>(t.size()), c.printed);
    for (int i = 0; i < c.printed; ++i) {
        const float want = i < c.copied ? c.value : 0.0f;
        // to_string writes six decimals, so the comparison also fixes the precision of the line.
        EXPECT_EQ(t[i], want == 0.0f ? "0.000000" : std::to_string(want)) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, EnergySpectrumSelection,
    ::testing::Values(
        // Optimized without AST spectrum in deep water: the velocity spectrum on the AST axis.
        SpectrumCase{"SuvOptimizedDeep", 2, 2, 25000, true, true, false, 98, 48, 2.0f},
        SpectrumCase{"SuvOptimizedShallow", 2, 2, 15000, true, true, false, 98, 48, 1.0f},
        SpectrumCase{"MlmAstOptimizedAst", 4, 2, 25000, true, true, true, 98, 98, 3.0f},
        SpectrumCase{"MlmAstAst", 4, 3, 25000, true, true, true, 98, 98, 3.0f},
        SpectrumCase{"MlmAstAstMissing", 4, 3, 25000, true, true, false, 98, 0, 0.0f},
        SpectrumCase{"MlmAstPressure", 4, 0, 25000, true, true, true, 48, 48, 1.0f},
        SpectrumCase{"SuvVelocity", 2, 1, 25000, true, true, true, 48, 48, 2.0f},
        SpectrumCase{"SuvPressureMissing", 2, 0, 25000, false, true, true, 48, 0, 0.0f},
        SpectrumCase{"MlmVelocity", 3, 1, 25000, true, true, true, 48, 47, 2.0f},
        SpectrumCase{"MlmPressure", 3, 0, 25000, true, true, true, 48, 48, 1.0f},
        SpectrumCase{"MlmOptimized", 3, 2, 25000, true, true, true, 48, 0, 0.0f},
        SpectrumCase{"PuvVelocity", 1, 1, 25000, true, true, true, 48, 0, 0.0f},
        SpectrumCase{"PuvPressure", 1, 0, 25000, true, true, true, 48, 48, 1.0f},
        SpectrumCase{"SuvUnknownSelection", 2, 5, 25000, true, true, true, 0, 0, 0.0f}),
    [](const ::testing::TestParamInfo<SpectrumCase>& i) { return std::string(i.param.name); });

TEST_F(WaveText, FrequencyAxes) {
    WaveProcParRecord p = DefaultProcPar();
    // 0.02 plus 47 steps of 0.01 would be 0.49, so an end of 0.494 keeps the count at 48 yet shows
    // which of the two is printed last.
    p.endFrequency = 0.494f;  // the last value is the end, not start + 47 steps
    w->SetupProcessing(p);
    ASSERT_EQ(w->GetFrequencyCount(), 48);
    const std::string main = w->FormatFrequencyAxis("%8.6f", false);
    const auto t = Tokens(main);
    ASSERT_EQ(t.size(), 48u);
    // Two values of eight characters, each with its separating space, make 18.
    EXPECT_EQ(main.substr(0, 18), "0.020000 0.030000 ");
    EXPECT_EQ(t[46], "0.480000");
    EXPECT_EQ(main.substr(main.size() - 10), " 0.494000\n");
    // The width of 7 pads 0.0200 with one space, and the separator adds another before 0.0300.
    EXPECT_EQ(w->FormatFrequencyAxis("%7.4f", true).substr(0, 15), " 0.0200  0.0300");

    // Method MLM-AST with "Optimized": the AST axis where it is allowed.
    const std::string ast = w->FormatFrequencyAxis("%8.6f", true);
    const auto a = Tokens(ast);
    ASSERT_EQ(a.size(), 98u);
    EXPECT_EQ(a[1], "0.030000");
    // 0.02 plus 97 steps of 0.01 gives 0.99 as the 98th value.
    EXPECT_EQ(a[97], "0.990000");
    EXPECT_EQ(ast.substr(ast.size() - 10), " 0.990000\n");
}

// The axis has 90 columns, 4 degrees apart, from 0 to 356. The space before the newline is part of
// the expected format.
TEST_F(WaveText, DirectionAxisEndsWithASpace) {
    const std::string axis = w->FormatDirectionAxis();
    EXPECT_EQ(axis.substr(0, 8), "0 4 8 12");
    EXPECT_EQ(axis.substr(axis.size() - 9), "352 356 \n");
    EXPECT_EQ(Tokens(axis).size(), 90u);
}

// Pins the whole line, so a change to the width, order or scaling of a column shows up here.
TEST_F(WaveText, WaveParameterLine) {
    w->SetupProcessing(DefaultProcPar());
    Add(ParametersRecord(4, 1000, 12345));
    EXPECT_EQ(w->FormatWaveParameterLine(),
              "07 08 2022 09 10 11   3  1.00  1.00  1.00  1.00  1.00 10.00 10.00 10.00 10.00 "
              "10.00 10.00  10.00 10.00  10.00  0.02  12.345   9.500   0.000    4    5  321  0.25 "
              "180.0  129\n");
}

TEST_F(WaveText, DirectionAndFourierLines) {
    w->SetupProcessing(DefaultProcPar());
    const uint16_t n = 48;
    CRecordBuilder b(0x63, 32 + 8 * n);
    b.Clock(kClock).U16(12, n);
    // The four coefficient arrays lie one after another, 48 values each. Those with an odd index
    // hold -16384, about -0.5 on the 16-bit scale, and the others 0, so neighbouring output lines
    // differ and a mix-up of arrays shows.
    for (int a = 0; a < 4; ++a)
        for (int i = 0; i < n; ++i)
            b.I16(30 + 2 * (a * n + i), static_cast<int16_t>(-16384 * (a & 1)));
    Add(b.Finish());
    const std::string f = w->FormatFourierCoefficientLines();
    std::istringstream in(f);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(Tokens(lines[0]).size(), 48u);
    EXPECT_EQ(lines[0].substr(0, 15), " 0.0000  0.0000");
    EXPECT_EQ(lines[1].substr(lines[1].size() - 8), " -0.5000");
    EXPECT_EQ(f.back(), '\n');

    // The record carries coefficients only and no directions; the line still has its 48 columns,
    // filled with zeros.
    const std::string d = w->FormatDirectionLine();
    EXPECT_EQ(Tokens(d).size(), 48u);
    EXPECT_EQ(d.substr(0, 8), "    0.0 ");
    EXPECT_EQ(d.substr(d.size() - 8), "    0.0\n");
}

TEST_F(WaveText, FullDirectionalSpectrumLines) {
    FeedRecords(*w, 1, 1);
    w->SetupProcessing(DefaultProcPar());
    // Set before ProcessBurst, because the burst's directional values come from the fake library
    // during that call.
    Fake().fullDirValue = 0.25f;
    w->ProcessBurst(true);
    const std::string s = w->FormatFullDirSpectrumLines();
    std::istringstream in(s);
    int lines = 0;
    for (std::string l; std::getline(in, l); ++lines) {
        ASSERT_EQ(Tokens(l).size(), 90u);
        EXPECT_EQ(l.substr(l.size() - 9), " 0.250000");
    }
    EXPECT_EQ(lines, 48);
}

TEST_F(WaveText, AstTimeSeries) {
    FeedRecords(*w, 2, 1);
    // The setup must agree with the two samples packed into the record below.
    ASSERT_EQ(Val(w->GetSetup().samplesPerBurst), 2);
    CRecordBuilder b(0x68, 20 + 26 * 2);
    b.Clock(kClock).U16(12, 2).U16(14, 512);
    for (size_t j = 0; j < 2; ++j) {
        // A sample takes 26 bytes: three signed words, two unsigned words, four signed words and
        // eight single bytes.
        const size_t off = 16 + 26 * j;
        // -32768 in a signed word, like 0xFFFF in the unsigned one below, marks a missing value
        // and prints as -9.
        b.I16(off, -100).I16(off + 2, 200).I16(off + 4, static_cast<int16_t>(-32768));
        b.U16(off + 6, 950).U16(off + 8, 0xFFFF);
        for (int k = 0; k < 4; ++k) b.I16(off + 10 + 2 * k, static_cast<int16_t>(k - 2));
        for (int k = 0; k < 8; ++k) b.U8(off + 18 + k, static_cast<uint8_t>(k));
    }
    Add(b.Finish());
    const std::string one =
        "    7     1   9.500  -9.000    5.12   -1.00    2.00   -9.00  -0.020  -0.010   0.000 "
        "  0.010   0.0   1.0   2.0   3.0   4.0   5.0   6.0   7.0\n";
    // Only the sample number differs between the lines. It sits in characters 6 to 10, after the
    // five-wide burst number and a space.
    std::string two = one;
    two.replace(6, 5, "    2");
    EXPECT_EQ(w->FormatAstTimeSeries(7), one + two);
}

TEST_F(WaveText, RecordFileLines) {
    CScratchDir dir;
    const std::string path = dir.File("burst.txt");
    ASSERT_TRUE(w->Open(path, false, false));
    EXPECT_EQ(w->WriteRecord(), 0);  // no burst read yet

    w->SetupProcessing(DefaultProcPar());
    Add(ParametersRecord(4, 1500, 12345));
    // These three values appear just before the final 129, as 1.500, -2.250 and 3.00.
    w->SetLineValues(1.5, -2.25, 3.0);
    // Unlike the formatted lines above, a record in the file ends in a carriage return and a
    // newline, and the returned size counts both.
    const std::string want =
        "07 08 2022 09 10 11    1.50    1.00    1.00    1.00   10.00   10.00    9.50    10.00    "
        "10.00    10.00    0.02   1.500   -2.250     3.00 129\r\n";
    EXPECT_EQ(w->WriteRecord(), static_cast<int32_t>(want.size()));
    // Closing before the read makes sure that buffered text has reached the file.
    w->Close();
    // Binary mode keeps the carriage return on platforms that would translate line ends.
    std::ifstream in(path, std::ios::binary);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, want);
}

TEST_F(WaveText, DirectionalSpectrumRecordOfAUniformSea) {
    EXPECT_EQ(w->WriteDirectionalSpectrumRecord(), 0);  // no file
    CScratchDir dir;
    const std::string path = dir.File("dir.txt");
    // The directional text goes to the spectrum object's own file, which is opened and closed
    // apart from the one w->Open uses.
    ASSERT_TRUE(w->GetSpectrumData().Open(path, false, false));
    WaveProcParRecord p = DefaultProcPar();
    p.endFrequency = 0.03f;  // two frequencies
    w->SetupProcessing(p);
    Add(ParametersRecord(4, 1000, 12345));  // Spec 3: the AST spectrum gives the energy
    Add(Spectrum(3, 2, 31416));             // 3.1416
    // With zero coefficients the energy spreads evenly over the circle at 1 / (2 pi) per radian,
    // so 3.1416 becomes about 0.5 in each column.
    CRecordBuilder f(0x63, 32 + 8 * 2);     // all Fourier coefficients 0: no direction
    f.Clock(kClock).U16(12, 2);
    Add(f.Finish());
    const int32_t bytes = w->WriteDirectionalSpectrumRecord();
    w->GetSpectrumData().Close();
    std::ifstream in(path, std::ios::binary);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, static_cast<int32_t>(got.size()));
    // The header line gives the time, then the number of frequencies, 2, and of directions, 90.
    EXPECT_EQ(got.substr(0, 27), "07 08 2022 09 10 11   2  90");
    std::istringstream lines(got);
    std::string l;
    std::getline(lines, l);
    // The second getline overwrites the header, leaving the row of the first frequency in l.
    std::getline(lines, l);
    const auto t = Tokens(l);
    ASSERT_EQ(t.size(), 90u);
    // Energy / (2 pi) in every direction.
    for (const std::string& v : t) EXPECT_NEAR(std::stod(v), 0.5, 1e-5) << v;
}

}  // namespace
