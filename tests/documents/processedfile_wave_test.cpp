// The processed wave records 0x60, 0x61, 0x62, 0x63 and 0x68: their layouts
// field by field, the missing values, the caps, and the round trip through
// the wave record class.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/recordframe.h"
#include "core/wavedataex.h"
#include "documents/processedfile.h"
#include "tests/documents/processedtest.h"

namespace {

// Builds each processed wave record from fixed inputs, checks its bytes by offset and feeds it to
// CWaveDataEx to see what survives. Clock, settings and results go into a builder that appends one
// framed record; ExpectFrame checks the common header and checksum, and Reader decodes. Missing
// inputs of -9 must become the marker of their field and come back as -9. Frequency counts are
// derived from the settings and limited by the library arrays, while sample counts are limited by
// the 16-bit size word. The last test builds a whole burst at once and checks the order of its
// records.
const uint8_t kClock[6] = {0x10, 0x20, 0x15, 0x08, 0x22, 0x07};  // 2022-07-15 08:10:20

// Both ends of a range count, so 20 to 490 in steps of 10 gives (490 - 20) / 10 + 1 = 48
// frequencies. The AST range up to 990 gives 98.
ProcessedWaveSettings Settings() {
    ProcessedWaveSettings s;
    s.method = 4;
    s.startMhz = 20;
    s.endMhz = 490;
    s.astStartMhz = 20;
    s.astEndMhz = 990;
    s.stepMhz = 10;
    return s;
}

void ExpectFrame(const ProcessedBytes& r, uint8_t id, size_t size) {
    // The size is asserted before any indexing. A failed ASSERT leaves only this helper, so the
    // calling test still runs on and may index a record of the wrong length.
    ASSERT_EQ(r.size(), size);
    EXPECT_EQ(r[0], 0xA5);
    EXPECT_EQ(r[1], id);
    EXPECT_EQ(GetU16(r, 2) * 2u, size);
    // The six clock bytes are copied unchanged to offsets 4 to 9. They are packed decimal in the
    // order minute, second, day, hour, year, month.
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(r[4 + i], kClock[i]);
    EXPECT_EQ(GetU16(r, size - 2), ExpectedChecksum(r, 0, size));
    EXPECT_TRUE(IsValidRecord(r.data(), r.size()));
}

// Covers the half-open range from `from` up to but not including `to`.
void ExpectZero(const ProcessedBytes& r, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) EXPECT_EQ(r[i], 0) << "byte " << i;
}

// The decoder, as a processed wave document feeds it.
struct Reader {
    // The decoder keeps what earlier records left in it, so tests that add several records to one
    // Reader check the accumulated state.
    std::unique_ptr<CWaveDataEx> w = std::make_unique<CWaveDataEx>();
    bool Add(const ProcessedBytes& r) { return w->AddRecord(nullptr, r.data(), r.size(), true); }
};

WaveParameters Parameters() {
    // Some values are chosen for their effect at the edge: ui = 1 would scale to the missing
    // marker, mdir = 359.999 must not round up to 36000, and waves = 70000 doesn't fit 16 bits.
    WaveParameters p{};
    p.spec = 3;
    p.hm0 = 1.2345f;
    p.h3 = 0.5f;
    p.h10 = -9.0f;
    p.hmax = 2.0f;
    p.tm02 = 5.25f;
    p.tp = 8.0f;
    p.tz = -9.0f;
    p.dirTp = 270.25f;
    p.sprTp = 30.5f;
    p.mdir = 359.999f;
    p.ui = 1.0f;
    p.mpres = 12.3456f;
    p.missing = 7;
    p.bad = 3;
    p.err = 0x12345;
    p.ast = 9.875f;
    p.ice = -9.0f;
    p.furtherDistance = -9.0f;
    p.t3 = 4.5f;
    p.t10 = 6.75f;
    p.tmax = 12.125f;
    p.hmean = 0.75f;
    p.waves = 70000;
    p.cellPos = 8.5f;
    return p;
}

TEST(ProcessedWaveParameters, FieldByField) {
    MeanBurstCurrent current{};
    current.polar = 1;
    current.speed = 0.25f;
    current.direction = 180.0f;
    ProcessedBytes r;
    ASSERT_TRUE(BuildWaveParametersRecord(r, kClock, Settings(), Parameters(), current));
    ExpectFrame(r, 0x60, 80);
    EXPECT_EQ(r[10], 3);
    EXPECT_EQ(r[11], 4);
    struct Field {
        size_t off;
        uint16_t value;
    };
    // Offsets 34, 46, 50 and 54 are absent because 32-bit fields start there, checked separately
    // below. Offset 32 holds ui scaled by 65535, where 1.0 is lowered to 65534 to stay clear of
    // the marker. The wave count keeps its low 16 bits, 70000 - 65536 = 4464.
    const Field words[] = {
        {12, 1234},   {14, 500},   {16, 0xFFFF},         {18, 2000},   {20, 525},   {22, 800},
        {24, 0xFFFF}, {26, 27025}, {28, 3050},           {30, 35999},  {32, 65534}, {38, 7},
        {40, 3},      {42, 250},   {44, 18000},          {58, 0xFFFF}, {60, 450},   {62, 675},
        {64, 1212},   {66, 750},   {68, 70000 & 0xFFFF}, {70, 850}};
    for (const Field& f : words) EXPECT_EQ(GetU16(r, f.off), f.value) << "offset " << f.off;
    EXPECT_EQ(GetU32(r, 34), 12345u);
    EXPECT_EQ(GetU32(r, 46), 0x12345u);
    EXPECT_EQ(GetU32(r, 50), 9875u);
    EXPECT_EQ(GetU32(r, 54), 0xFFFFFFFFu);
    ExpectZero(r, 72, 78);

    WaveParameters p = Parameters();
    // The pressure field is signed, so its missing marker is 0x80000000, unlike the 0xFFFFFFFF of
    // the 32-bit field at 54.
    p.mpres = -9.0f;
    ProcessedBytes m;
    ASSERT_TRUE(BuildWaveParametersRecord(m, kClock, Settings(), p, current));
    EXPECT_EQ(GetU32(m, 34), 0x80000000u);
}

TEST(ProcessedWaveParameters, CurrentComponentsBecomeSpeedAndDirection) {
    struct Case {
        float east, north;
        uint16_t speed, direction;
    };
    // With polar at 0 the two inputs are east and north. 3 and 4 give a speed of 5 and a direction
    // of atan2(3, 4) = 36.869 degrees clockwise from north, truncated to 3686. A missing east
    // component makes both words missing, even though north is valid.
    const Case cases[] = {
        {3.0f, 4.0f, 5000, 3686}, {-1.0f, 0.0f, 1000, 27000}, {-9.0f, 0.5f, 0xFFFF, 0xFFFF}};
    for (const Case& c : cases) {
        MeanBurstCurrent current{};
        current.polar = 0;
        current.speed = c.east;
        current.direction = c.north;
        ProcessedBytes r;
        ASSERT_TRUE(BuildWaveParametersRecord(r, kClock, Settings(), Parameters(), current));
        EXPECT_EQ(GetU16(r, 42), c.speed) << c.east << " " << c.north;
        EXPECT_EQ(GetU16(r, 44), c.direction) << c.east << " " << c.north;
    }
}

TEST(ProcessedWaveParameters, RoundTripWithinTheStoredResolution) {
    MeanBurstCurrent current{};
    current.polar = 1;
    current.speed = 0.4567f;
    current.direction = 123.456f;
    const WaveParameters in = Parameters();
    ProcessedBytes r;
    ASSERT_TRUE(BuildWaveParametersRecord(r, kClock, Settings(), in, current));
    Reader rd;
    ASSERT_TRUE(rd.Add(r));
    const WaveParameters& out = rd.w->GetWaveParameters();
    struct Pair {
        float in, out, resolution;
    };
    // The tolerance is one stored step, since encoding truncates by less than that. Missing values
    // have a tolerance of 0 because -9 must return as itself, apart from the tiny allowance for
    // float arithmetic added in the loop.
    const Pair pairs[] = {
        {in.hm0, out.hm0, 0.001f},
        {in.h3, out.h3, 0.001f},
        {in.h10, out.h10, 0.0f},
        {in.hmax, out.hmax, 0.001f},
        {in.tm02, out.tm02, 0.01f},
        {in.tp, out.tp, 0.01f},
        {in.tz, out.tz, 0.0f},
        {in.dirTp, out.dirTp, 0.01f},
        {in.sprTp, out.sprTp, 0.01f},
        {in.mdir, out.mdir, 0.01f},
        {in.ui, out.ui, 0.0001f},
        {in.mpres, out.mpres, 0.001f},
        {in.ast, out.ast, 0.001f},
        {in.ice, out.ice, 0.0f},
        {in.t3, out.t3, 0.01f},
        {in.t10, out.t10, 0.01f},
        {in.tmax, out.tmax, 0.01f},
        {in.hmean, out.hmean, 0.001f},
        {in.cellPos, out.cellPos, 0.01f},
        {in.furtherDistance, out.furtherDistance, 0.0f},
    };
    for (const Pair& p : pairs) EXPECT_NEAR(p.out, p.in, p.resolution + 1e-6f) << p.in;
    EXPECT_EQ(Val(out.spec), 3);
    EXPECT_EQ(Val(out.missing), 7);
    EXPECT_EQ(Val(out.bad), 3);
    EXPECT_EQ(Val(out.err), 0x12345);
    EXPECT_EQ(Val(out.waves), 70000 & 0xFFFF);
    EXPECT_EQ(Val(rd.w->GetProcPar().method), 4);
    EXPECT_NEAR(Val(rd.w->GetMeanBurstCurrent().speed), 0.4567f, 0.001f);
    EXPECT_NEAR(Val(rd.w->GetMeanBurstCurrent().direction), 123.456f, 0.01f);
    const SYSTEMTIME& t = rd.w->GetBurstTime();
    EXPECT_EQ(t.wYear, 2022);
    EXPECT_EQ(t.wMonth, 7);
    EXPECT_EQ(t.wDay, 15);
    EXPECT_EQ(t.wHour, 8);
    EXPECT_EQ(t.wMinute, 10);
    EXPECT_EQ(t.wSecond, 20);
}

WaveBandEstimate Band(float hm0, uint16_t error) {
    // The error word and hm0 differ from call to call, so a decoded estimate can be traced to the
    // record it came from. mdir is missing in each of them.
    WaveBandEstimate b{};
    b.lowFrequencyHz = 0.02f;
    b.highFrequencyHz = 0.2f;
    b.hm0 = hm0;
    b.tm02 = 4.5f;
    b.tp = 6.25f;
    b.dirTp = 90.5f;
    b.sprTp = 20.25f;
    b.mdir = -9.0f;
    b.errorWord = error;
    b.spectrumType = 1;
    return b;
}

TEST(ProcessedWaveBands, FieldByFieldAndEachRecordFillsBothEstimates) {
    ProcessedBytes first, second;
    ASSERT_TRUE(BuildWaveBandRecord(first, kClock, Settings(), Band(0.5f, 0x0123)));
    ASSERT_TRUE(BuildWaveBandRecord(second, kClock, Settings(), Band(0.25f, 0x0456)));
    ExpectFrame(first, 0x61, 48);
    EXPECT_EQ(first[10], 1);
    EXPECT_EQ(first[11], 4);
    // Nine consecutive words from offset 12: frequencies and heights in thousandths, periods and
    // angles in hundredths, then the error word unscaled. The missing mdir is the 0xFFFF.
    const uint16_t words[] = {20, 200, 500, 450, 625, 9050, 2025, 0xFFFF, 0x0123};
    for (size_t k = 0; k < 9; ++k) EXPECT_EQ(GetU16(first, 12 + 2 * k), words[k]) << k;
    ExpectZero(first, 30, 46);

    Reader rd;
    ASSERT_TRUE(rd.Add(first));
    // The record doesn't say which estimate it is, and decoding one fills both slots. After the
    // first record slot 1 already holds 0.5, and after the second both slots hold 0.25.
    EXPECT_EQ(Val(rd.w->GetBandEstimate(1).hm0), 0.5f);
    ASSERT_TRUE(rd.Add(second));
    for (int i = 0; i < 2; ++i) {
        const WaveBandEstimate& b = rd.w->GetBandEstimate(i);
        EXPECT_NEAR(Val(b.lowFrequencyHz), 0.02f, 0.001f);
        EXPECT_NEAR(Val(b.highFrequencyHz), 0.2f, 0.001f);
        EXPECT_EQ(Val(b.hm0), 0.25f);
        EXPECT_EQ(Val(b.tp), 6.25f);
        EXPECT_EQ(Val(b.mdir), -9.0f);
        EXPECT_EQ(Val(b.errorWord), 0x0456);
        EXPECT_EQ(Val(b.spectrumType), 1);
    }
}

struct SpectrumInputs {
    WaveSpectrumBlock spectrum{};
    ScaledEnergySpectra scaled{};
    SpectrumInputs() {
        // Bits 0, 1 and 2 announce pressure, velocity and AST. The builder's type numbers for them
        // are 0, 1 and 3, so type 3 goes with bit 2 and multiplier[2].
        spectrum.present = 0x07;
        scaled.multiplier[0] = 0;  // stored as 1
        scaled.multiplier[1] = 12345;
        scaled.multiplier[2] = 7;
        for (int i = 0; i < kWaveLibSpectrumValues; ++i) {
            // Each array has its own slope and offset, so a value from the wrong array or index is
            // noticed. The products stay within 16 bits: the AST value at index 399 is 150 * 399 +
            // 3 = 59853.
            scaled.pressure[i] = static_cast<uint16_t>(100 * i + 7);
            scaled.velocity[i] = static_cast<uint16_t>(200 * i + 9);
        }
        for (int i = 0; i < kWaveLibAstScaledValues; ++i)
            scaled.ast[i] = static_cast<uint16_t>(i == 5 ? 0xFFFF : 150 * i + 3);
        for (int i = 0; i < kWaveLibSpectrumValues; ++i) {
            // The constants cover a truncated half, full negative scale and a missing value. B2
            // varies with the index, which also shows that its elements are in order.
            spectrum.values[kWaveArrayA1][i] = 0.5f;
            spectrum.values[kWaveArrayB1][i] = -1.0f;
            spectrum.values[kWaveArrayA2][i] = -9.0f;
            spectrum.values[kWaveArrayB2][i] = static_cast<float>(i) / 200.0f;
        }
    }
};

TEST(ProcessedWaveSpectrum, FrequencyWordsMultiplierAndValues) {
    const auto in = std::make_unique<SpectrumInputs>();
    struct Case {
        int type;
        size_t n;
        uint16_t start, end;
        uint32_t multiplier;
    };
    // Type 3 takes the AST frequency range, types 0 and 1 the main one. The multiplier of 0 is
    // written as 1, which keeps the decoded spectrum from being scaled to nothing.
    const Case cases[] = {{0, 48, 20, 490, 1}, {1, 48, 20, 490, 12345}, {3, 98, 20, 990, 7}};
    for (const Case& c : cases) {
        ProcessedBytes r;
        ASSERT_TRUE(
            BuildWaveSpectrumRecord(r, kClock, Settings(), c.type, in->spectrum, in->scaled));
        // 42 bytes precede the values and 2 hold the checksum, which makes 2n + 44. Byte 11 is 0
        // here, whereas the other records that ExpectFrame checks at 0x60, 0x61 and 0x63 have the
        // method there.
        ExpectFrame(r, 0x62, 2 * c.n + 44);
        EXPECT_EQ(r[10], c.type);
        EXPECT_EQ(r[11], 0);
        EXPECT_EQ(GetU16(r, 12), c.n);
        EXPECT_EQ(GetU16(r, 14), c.start);
        EXPECT_EQ(GetU16(r, 16), c.end);
        EXPECT_EQ(GetU16(r, 18), 10);
        ExpectZero(r, 20, 38);
        EXPECT_EQ(GetU32(r, 38), c.multiplier);
        for (size_t i = 0; i < c.n; ++i) {
            const uint16_t expect = c.type == 0   ? in->scaled.pressure[i]
                                    : c.type == 1 ? in->scaled.velocity[i]
                                                  : in->scaled.ast[i];
            EXPECT_EQ(GetU16(r, 42 + 2 * i), expect) << c.type << " " << i;
        }
    }
    // Start 0.02, end 0.49, step 0.01 Hz: 48 frequencies, 140 bytes.
    ProcessedBytes r;
    ASSERT_TRUE(BuildWaveSpectrumRecord(r, kClock, Settings(), 0, in->spectrum, in->scaled));
    EXPECT_EQ(r.size(), 140u);
}

TEST(ProcessedWaveSpectrum, OnlySpectraThatArePresent) {
    auto in = std::make_unique<SpectrumInputs>();
    // With bit 2 clear, type 3 is valid but absent, and 2, 4 and -1 name no spectrum. All four
    // must be refused, with the byte already in the output left alone.
    in->spectrum.present = 0x03;
    for (int type : {3, 2, 4, -1}) {
        ProcessedBytes r = {9};
        EXPECT_FALSE(
            BuildWaveSpectrumRecord(r, kClock, Settings(), type, in->spectrum, in->scaled));
        EXPECT_EQ(r.size(), 1u);
    }
}

TEST(ProcessedWaveSpectrum, CountIsZeroWithoutStepAndCappedAtTheLibraryArrays) {
    const auto in = std::make_unique<SpectrumInputs>();
    struct Case {
        uint16_t start, end, astEnd, step;
        size_t main, ast;
    };
    // The third case asks for 5000 / 10 + 1 = 501 frequencies, more than either array holds, and
    // is cut to 200 and 400. A zero step must be caught before the division.
    const Case cases[] = {
        {20, 490, 990, 0, 0, 0},        // no step: no frequencies
        {490, 20, 10, 10, 0, 0},        // the end below the start
        {0, 5000, 5000, 10, 200, 400},  // beyond the arrays
        {20, 20, 20, 5, 1, 1},
    };
    for (const Case& c : cases) {
        ProcessedWaveSettings s = Settings();
        s.startMhz = s.astStartMhz = c.start;
        s.endMhz = c.end;
        s.astEndMhz = c.astEnd;
        s.stepMhz = c.step;
        ProcessedBytes p, a, f;
        // A count of 0 is not a refusal: the builder still returns true and writes a record of 44
        // bytes without values.
        ASSERT_TRUE(BuildWaveSpectrumRecord(p, kClock, s, 1, in->spectrum, in->scaled));
        ASSERT_TRUE(BuildWaveSpectrumRecord(a, kClock, s, 3, in->spectrum, in->scaled));
        ASSERT_TRUE(BuildFourierCoefficientsRecord(f, kClock, s, in->spectrum));
        EXPECT_EQ(GetU16(p, 12), c.main);
        EXPECT_EQ(p.size(), 2 * c.main + 44);
        EXPECT_EQ(GetU16(a, 12), c.ast);
        EXPECT_EQ(a.size(), 2 * c.ast + 44);
        EXPECT_EQ(GetU16(f, 12), c.main);
        // Four coefficient arrays of 2-byte values follow a 30-byte header, and with the checksum
        // that makes 8n + 32.
        EXPECT_EQ(f.size(), 8 * c.main + 32);
        EXPECT_TRUE(IsValidRecord(a.data(), a.size()));
        if (c.ast == 400) {
            EXPECT_EQ(GetU16(a, 42 + 2 * 399), Val(in->scaled.ast[399]));
        }
    }
}

TEST(ProcessedWaveSpectrum, RoundTripIntoTheSpectrumBlock) {
    const auto in = std::make_unique<SpectrumInputs>();
    // One reader takes all three spectra, so each record must add its presence bit without
    // clearing the bits of those before it.
    Reader rd;
    for (int type : {0, 1, 3}) {
        ProcessedBytes r;
        ASSERT_TRUE(BuildWaveSpectrumRecord(r, kClock, Settings(), type, in->spectrum, in->scaled));
        ASSERT_TRUE(rd.Add(r));
    }
    const WaveSpectrumBlock& s = rd.w->GetSpectrum();
    EXPECT_EQ(Val(s.present), 0x07);
    EXPECT_EQ(Val(s.frequencies), 48);
    EXPECT_EQ(Val(s.astFrequencies), 98);
    // Decoding multiplies the stored word by the record's multiplier and by 0.0001 / 65535. The
    // word for pressure at index 3 is 100 * 3 + 7 = 307, and for velocity at index 47 it is 200 *
    // 47 + 9 = 9409.
    EXPECT_EQ(Val(s.values[kWaveArrayPressure][3]),
              static_cast<float>(307.0 * 1 * 0.0001 / 65535.0));
    EXPECT_EQ(Val(s.values[kWaveArrayVelocity][47]),
              static_cast<float>(9409.0 * 12345 * 0.0001 / 65535.0));
    // Index 5 was set to 0xFFFF in the inputs. It must be recognised as missing before scaling, or
    // it would come back as a small positive energy.
    EXPECT_EQ(Val(s.values[kWaveArrayAst][5]), -9.0f);
    EXPECT_EQ(Val(s.values[kWaveArrayAst][97]), static_cast<float>(14553.0 * 7 * 0.0001 / 65535.0));
}

TEST(ProcessedFourier, ArraysInOrderAndRoundTrip) {
    const auto in = std::make_unique<SpectrumInputs>();
    ProcessedBytes r;
    ASSERT_TRUE(BuildFourierCoefficientsRecord(r, kClock, Settings(), in->spectrum));
    // Start 0.02, end 0.49, step 0.01 Hz: 48 frequencies, 416 bytes.
    ExpectFrame(r, 0x63, 416);
    EXPECT_EQ(r[10], 0);
    EXPECT_EQ(r[11], 4);
    EXPECT_EQ(GetU16(r, 12), 48);
    EXPECT_EQ(GetU16(r, 14), 20);
    EXPECT_EQ(GetU16(r, 16), 490);
    EXPECT_EQ(GetU16(r, 18), 10);
    ExpectZero(r, 20, 30);
    for (size_t i = 0; i < 48; ++i) {
        // Coefficients are scaled by 32767, so 0.5 becomes 16383.5 and is cut to 16383, and -1
        // becomes -32767, which leaves -32768 free for missing. The arrays follow one another
        // whole, each starting 48 words after the last.
        EXPECT_EQ(GetI16(r, 30 + 2 * i), 16383);                        // A1 0.5
        EXPECT_EQ(GetI16(r, 30 + 2 * (48 + i)), -32767);                // B1 -1
        EXPECT_EQ(GetI16(r, 30 + 2 * (96 + i)), -32768);                // A2 missing
        EXPECT_EQ(GetI16(r, 30 + 2 * (144 + i)), static_cast<int16_t>(  // B2
                                                     std::trunc(i / 200.0f * 32767.0f)));
    }
    Reader rd;
    ASSERT_TRUE(rd.Add(r));
    const WaveSpectrumBlock& s = rd.w->GetSpectrum();
    for (int i = 0; i < 48; ++i) {
        EXPECT_NEAR(Val(s.values[kWaveArrayA1][i]), 0.5f, 1.0f / 32767);
        EXPECT_EQ(Val(s.values[kWaveArrayB1][i]), -1.0f);
        EXPECT_EQ(Val(s.values[kWaveArrayA2][i]), -9.0f);
        EXPECT_NEAR(Val(s.values[kWaveArrayB2][i]), i / 200.0f, 1.0f / 32767);
    }
}

std::unique_ptr<WaveLibPreprocessBuffer> Samples(int count) {
    auto buf = std::make_unique<WaveLibPreprocessBuffer>();
    // The count is stored as given, even if it is negative or larger than the array, so that the
    // cap in the builder can be tested. The loop below fills no more entries than the array has
    // and none for a negative count.
    buf->count = count;
    buf->waveCellPositionM = 8.5f;
    for (int j = 0; j < std::min<int>(count, kWaveLibPreprocessEntries); ++j) {
        PreprocessedSample& e = buf->samples[j];
        const float v[9] = {359.99f, -1.5f, 2.25f, 10.5f, 12.25f, -0.5f, 0.25f, -9.0f, 1.0f};
        for (int k = 0; k < 9; ++k) e.value[k] = v[k];
        // Replaces the constant just copied, so that neighbouring samples differ. The step of 0.25
        // is exact in a float and the value stays between -1.5 and -3.25.
        e.value[1] = -1.5f - 0.25f * static_cast<float>(j % 8);
        for (int k = 0; k < 8; ++k) e.byte[k] = static_cast<uint8_t>(10 * k + j);
    }
    return buf;
}

TEST(ProcessedAstSamples, FieldByFieldWithTheAttitudeSaturated) {
    const auto in = Samples(3);
    ProcessedBytes r;
    ASSERT_TRUE(BuildWaveAstRecord(r, kClock, *in));
    // A sample takes 26 bytes, nine words and eight single bytes. The 16 bytes before the samples,
    // the two zero bytes after them and the checksum make up the other 20.
    ExpectFrame(r, 0x68, 26 * 3 + 20);
    ExpectZero(r, 10, 12);
    EXPECT_EQ(GetU16(r, 12), 3);
    EXPECT_EQ(GetU16(r, 14), 850);
    for (size_t j = 0; j < 3; ++j) {
        const size_t off = 16 + 26 * j;
        EXPECT_EQ(GetI16(r, off), 32767);  // 359.99 degrees, not wrapped negative
        // j is unsigned, so the subtraction wraps and the cast brings it back to -150, -175 and
        // -200.
        EXPECT_EQ(GetI16(r, off + 2), static_cast<int16_t>(-150 - 25 * j));
        EXPECT_EQ(GetI16(r, off + 4), 225);
        EXPECT_EQ(GetU16(r, off + 6), 1050);
        EXPECT_EQ(GetU16(r, off + 8), 1225);
        EXPECT_EQ(GetI16(r, off + 10), -50);
        EXPECT_EQ(GetI16(r, off + 12), 25);
        EXPECT_EQ(GetI16(r, off + 14), -32768);
        EXPECT_EQ(GetI16(r, off + 16), 100);
        for (size_t k = 0; k < 8; ++k) EXPECT_EQ(r[off + 18 + k], 10 * k + j);
    }
    ExpectZero(r, 94, 96);

    Reader rd;
    ASSERT_TRUE(rd.Add(r));
    const WaveLibPreprocessBuffer& out = rd.w->GetPreprocessBuffer();
    EXPECT_EQ(Val(out.count), 3);
    EXPECT_EQ(Val(out.waveCellPositionM), 8.5f);
    for (int j = 0; j < 3; ++j) {
        const PreprocessedSample& a = in->samples[j];
        const PreprocessedSample& b = out.samples[j];
        // The first value can't survive the trip: 35999 is beyond a signed word, so 359.99 returns
        // as 327.67. It is therefore compared with the limit and not with the input.
        EXPECT_NEAR(Val(b.value[0]), 327.67f, 1e-4f);
        for (int k = 1; k < 9; ++k) {
            // Entry 7 was missing on input and must return as exactly -9; the others may lose up
            // to one stored hundredth.
            if (k == 7)
                EXPECT_EQ(Val(b.value[k]), -9.0f);
            else
                EXPECT_NEAR(Val(b.value[k]), Val(a.value[k]), 0.01f) << j << " " << k;
        }
        for (int k = 0; k < 8; ++k) EXPECT_EQ(Val(b.byte[k]), Val(a.byte[k]));
    }
}

TEST(ProcessedAstSamples, CountCappedSoTheSizeWordHoldsTheRecord) {
    for (int count : {6000, 40000, -5}) {
        const auto in = Samples(count);
        ProcessedBytes r;
        ASSERT_TRUE(BuildWaveAstRecord(r, kClock, *in));
        // 5040 samples need 26 * 5040 + 20 = 131060 bytes, or 65530 words, which still fits the
        // 16-bit size word. One more sample would need 65543 words and overflow it. A negative
        // count is treated as 0.
        const size_t n = count < 0 ? 0 : 5040;
        EXPECT_EQ(GetU16(r, 12), n);
        EXPECT_EQ(r.size(), 26 * n + 20);
        EXPECT_EQ(GetU16(r, 2), (26 * n + 20) / 2);
        EXPECT_TRUE(IsValidRecord(r.data(), r.size()));
    }
}

TEST(ProcessedWaveBurst, RecordsInTheFileOrder) {
    auto in = std::make_unique<SpectrumInputs>();
    const auto samples = Samples(2);
    const WaveParameters par = Parameters();
    const WaveBandEstimate b1 = Band(0.5f, 1), b2 = Band(0.25f, 2);
    MeanBurstCurrent current{};
    current.polar = 1;
    struct Case {
        uint8_t present;
        std::vector<uint8_t> ids;
    };
    // Only the number of 0x62 records depends on the presence bits. The other five records are
    // written even when no spectrum is present, so the return value is 5 plus the number of
    // spectra.
    const Case cases[] = {
        {0x07, {0x60, 0x61, 0x61, 0x62, 0x62, 0x62, 0x68, 0x63}},
        {0x03, {0x60, 0x61, 0x61, 0x62, 0x62, 0x68, 0x63}},  // no AST spectrum
        {0x00, {0x60, 0x61, 0x61, 0x68, 0x63}},
    };
    for (const Case& c : cases) {
        in->spectrum.present = c.present;
        const WaveBurstResults results{par, b1, b2, current, in->spectrum, in->scaled, *samples};
        ProcessedBytes out;
        EXPECT_EQ(BuildWaveBurstRecords(out, kClock, Settings(), results),
                  static_cast<int>(c.ids.size()));
        std::vector<uint8_t> ids;
        std::vector<uint8_t> types;
        // Each case gets a new reader, so the presence bits checked at the end come from this
        // burst alone.
        Reader rd;
        for (size_t off = 0; off < out.size(); off += 2 * size_t{GetU16(out, off + 2)}) {
            ASSERT_TRUE(IsValidRecord(out.data() + off, out.size() - off));
            ids.push_back(out[off + 1]);
            if (out[off + 1] == 0x62) types.push_back(out[off + 10]);
            // Cuts exactly one record out of the stream, using its own size word, so the decoder
            // sees no bytes of the next one.
            const ProcessedBytes one(
                out.begin() + static_cast<std::ptrdiff_t>(off),
                out.begin() + static_cast<std::ptrdiff_t>(off) + 2 * GetU16(out, off + 2));
            EXPECT_TRUE(rd.Add(one));
        }
        EXPECT_EQ(ids, c.ids);
        if (c.present == 0x07) {
            EXPECT_EQ(types, (std::vector<uint8_t>{0, 1, 3}));
        }
        // The two band records are the first estimate, then the second.
        EXPECT_EQ(Val(rd.w->GetBandEstimate(0).errorWord), 2);
        EXPECT_EQ(Val(rd.w->GetSpectrum().present), c.present);
    }
}

}  // namespace
