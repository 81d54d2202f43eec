// Reading the processed wave records back into the driver's result blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/coordtrans.h"
#include "core/wavedataex.h"
#include "tests/fixtures/recordwriter.h"
#include "tests/wavedriver/fakewavelib.h"
#include "tests/wavedriver/wavedriver_test.h"

namespace {

// Each test writes one or more binary records with a record builder, passes them through AddRecord
// and compares the decoded result blocks with values worked out by hand. The driver starts with
// processing method 4 and no result, so a changed method or a valid result must come from a
// record.
class ProcessedRecords : public ::testing::Test {
  protected:
    // The fake library is reset before the driver is built, so the calls it has logged when a test
    // asks for them belong to that test alone.
    void SetUp() override {
        ResetFake();
        w = std::make_unique<CWaveDataEx>();
        w->Setup(DriverSetup(kCoordBeam));
        w->SetupProcessing(DefaultProcPar());
    }
    // Returns whether the driver accepted the record. With no time given, the burst time is taken
    // from the record's own clock.
    bool Add(const FixtureBytes& r, const SYSTEMTIME* time = nullptr) {
        return w->AddRecord(time, r.data(), r.size(), true);
    }
    std::unique_ptr<CWaveDataEx> w;
};

const FixtureClock kClock{2022, 7, 8, 9, 10, 11};

// A wave parameters record with every scaled field 1000 and the counts set apart.
CRecordBuilder WaveParametersRecord() {
    // The builder keeps the last two bytes for the checksum, so the fields must end before offset
    // 78. Later writes to the same offset win, which lets a test change single fields before
    // Finish.
    CRecordBuilder b(0x60, 80);
    b.Clock(kClock).U8(10, 3).U8(11, 2);
    // The same raw 1000 in eleven neighbouring words shows the scale of each: 1.0 means
    // thousandths, 10.0 means hundredths.
    for (size_t off = 12; off <= 32; off += 2) b.U16(off, 1000);
    b.I32(34, 12345).U16(38, 4).U16(40, 5).U16(42, 250).U16(44, 18000).U32(46, 0x81);
    b.U32(50, 9500).U32(54, 0).U16(58, 100);
    for (size_t off = 60; off <= 66; off += 2) b.U16(off, 1000);
    b.U16(68, 321).U16(70, 850);
    return b;
}

TEST_F(ProcessedRecords, WaveParametersAreScaled) {
    ASSERT_TRUE(Add(WaveParametersRecord().Finish()));
    const WaveParameters& p = w->GetWaveParameters();
    EXPECT_EQ(Val(p.spec), 3);
    // The method byte of the record lands in the processing parameters and replaces the default 4.
    EXPECT_EQ(Val(w->GetProcPar().method), 2);
    EXPECT_EQ(Val(p.hm0), 1.0f);
    EXPECT_EQ(Val(p.hmax), 1.0f);
    EXPECT_EQ(Val(p.tm02), 10.0f);
    EXPECT_EQ(Val(p.mdir), 10.0f);
    // The expected value is computed in double and narrowed once, because the comparison is exact
    // and another rounding order could differ in the last bit.
    EXPECT_EQ(Val(p.ui), static_cast<float>(1000.0 * (1.0 / 65535.0)));
    EXPECT_EQ(Val(p.mpres), static_cast<float>(12345 * 0.001));
    EXPECT_EQ(Val(p.missing), 4);
    EXPECT_EQ(Val(p.bad), 5);
    EXPECT_EQ(Val(w->GetMeanBurstCurrent().speed), 0.25f);
    EXPECT_EQ(Val(w->GetMeanBurstCurrent().direction), 180.0f);
    EXPECT_EQ(Val(w->GetMeanBurstCurrent().polar), 1);
    EXPECT_EQ(Val(p.err), 0x81);
    EXPECT_EQ(Val(p.ast), 9.5f);
    EXPECT_EQ(Val(p.ice), 0.0f);
    EXPECT_EQ(Val(p.furtherDistance), 0.1f);
    EXPECT_EQ(Val(p.t3), 10.0f);
    EXPECT_EQ(Val(p.tmax), 10.0f);
    EXPECT_EQ(Val(p.hmean), 1.0f);
    EXPECT_EQ(Val(p.waves), 321);
    EXPECT_EQ(Val(p.cellPos), 8.5f);
    // A parameters record brings no spectra, so no presence bit may be set.
    EXPECT_EQ(Val(w->GetSpectrum().present), 0);
    EXPECT_NE(w->IsResultValid(), 0);
    EXPECT_EQ(Val(w->GetBurstTime().wYear), 2022);
    EXPECT_EQ(Val(w->GetRecordTime().wSecond), 11);
    EXPECT_TRUE(Fake().Of("KVProcess").empty());  // nothing is processed again
}

TEST_F(ProcessedRecords, MissingMarkersBecomeMinusNine) {
    CRecordBuilder b = WaveParametersRecord();
    // The marker depends on the field's type: the lowest value for a signed field, all bits set
    // for an unsigned one.
    b.U16(12, 0xFFFF).I32(34, INT32_MIN).U32(46, 0xFFFFFFFF).U32(50, 0xFFFFFFFF);
    b.U16(32, 0xFFFF).U16(38, 0xFFFF).U16(68, 0xFFFF).U16(70, 0xFFFF);
    ASSERT_TRUE(Add(b.Finish()));
    const WaveParameters& p = w->GetWaveParameters();
    EXPECT_EQ(Val(p.hm0), -9.0f);
    EXPECT_EQ(Val(p.mpres), -9.0f);
    // The error word is a set of bits, so all ones stays as it is and does not turn into -9.
    EXPECT_EQ(static_cast<uint32_t>(p.err), 0xFFFFFFFFu);
    EXPECT_EQ(Val(p.ast), -9.0f);
    EXPECT_EQ(Val(p.ui), -9.0f);
    EXPECT_EQ(Val(p.cellPos), -9.0f);
    // Counts have no marker.
    EXPECT_EQ(Val(p.missing), 65535);
    EXPECT_EQ(Val(p.waves), 65535);
}

TEST_F(ProcessedRecords, CallerTimeBecomesTheBurstTime) {
    SYSTEMTIME t{};
    t.wYear = 2030;
    // The record holds nothing but its clock, and the two times part here: the caller's 2030 names
    // the burst while the record time keeps 2022.
    ASSERT_TRUE(Add(CRecordBuilder(0x6A, 32).Clock(kClock).Finish(), &t));
    EXPECT_EQ(Val(w->GetBurstTime().wYear), 2030);
    EXPECT_EQ(Val(w->GetRecordTime().wYear), 2022);
    EXPECT_NE(w->IsResultValid(), 0);
}

TEST_F(ProcessedRecords, RefusedRecordsChangeNothing) {
    // The stored checksum is one off while every field is good, so only the checksum test can
    // refuse this record.
    FixtureBytes bad = WaveParametersRecord().ChecksumDelta(1).Finish();
    EXPECT_FALSE(Add(bad));
    // Shorter than its fields, or than the clock.
    EXPECT_FALSE(Add(CRecordBuilder(0x6A, 8).Finish()));
    // The clock fits into 40 bytes but the parameter fields run to offset 72.
    EXPECT_FALSE(Add(CRecordBuilder(0x60, 40).Clock(kClock).Finish()));
    FixtureBytes good = WaveParametersRecord().Finish();
    // The bytes are intact, but the length passed is one less than the record's own.
    EXPECT_FALSE(w->AddRecord(nullptr, good.data(), good.size() - 1, true));
    // The driver is fresh, so zeros here prove that none of the four refusals wrote a time or a
    // value first.
    EXPECT_EQ(w->IsResultValid(), 0);
    EXPECT_EQ(Val(w->GetBurstTime().wYear), 0);
    EXPECT_EQ(Val(w->GetWaveParameters().hm0), 0.0f);
}

TEST_F(ProcessedRecords, SecondBandsRecordOverwritesBothEstimates) {
    // The two records differ in every value (100 to 107, then 200 to 207) and in the type byte (1,
    // then 2), so anything left over from the first would show.
    for (uint16_t base : {100, 200}) {
        CRecordBuilder b(0x61, 48);
        b.Clock(kClock).U8(10, static_cast<uint8_t>(base / 100)).U16(28, 0xABCD);
        for (int k = 0; k < 8; ++k) b.U16(12 + 2 * k, static_cast<uint16_t>(base + k));
        ASSERT_TRUE(Add(b.Finish()));
    }
    // Both estimates must hold the second record's values; the records do not fill one slot each.
    for (int i = 0; i < 2; ++i) {
        const WaveBandEstimate& e = w->GetBandEstimate(i);
        float v[8];
        // Copying the leading eight floats out reads them by index without binding to packed
        // fields. The scale changes between index 2 (thousandths) and index 3 (hundredths).
        std::memcpy(v, &e, sizeof(v));
        EXPECT_EQ(v[0], static_cast<float>(200 * 0.001));
        EXPECT_EQ(v[2], static_cast<float>(202 * 0.001));
        EXPECT_EQ(v[3], static_cast<float>(203 * 0.01));
        EXPECT_EQ(v[7], static_cast<float>(207 * 0.01));
        EXPECT_EQ(Val(e.spectrumType), 2);
        EXPECT_EQ(Val(e.errorWord), 0xABCD);
    }
}

FixtureBytes SpectrumRecord(uint8_t kind, uint16_t n, size_t values, uint32_t m, uint16_t v) {
    // 42 bytes precede the values and two checksum bytes follow. The announced count n and the
    // number of values written are separate, so a test can make them disagree.
    CRecordBuilder b(0x62, 44 + 2 * values);
    b.Clock(kClock).U8(10, kind).U16(12, n).U32(38, m);
    // Value 1 is always the missing marker; the others share v.
    for (size_t i = 0; i < values; ++i) b.U16(42 + 2 * i, i == 1 ? 0xFFFF : v);
    return b.Finish();
}

TEST_F(ProcessedRecords, SpectrumRecordsFillTheirArrays) {
    // The raw value is a fraction of 65535 of the record's multiplier, which is in units of
    // 0.0001: 13107 / 65535 = 0.2, times 100000 * 0.0001 = 10, gives 2.0.
    ASSERT_TRUE(Add(SpectrumRecord(0, 48, 48, 100000, 65535 / 5)));
    ASSERT_TRUE(Add(SpectrumRecord(3, 98, 98, 20000, 1000)));
    const WaveSpectrumBlock& s = w->GetSpectrum();
    // Kind 0 sets bit 0x01 and the frequency count, kind 3 sets bit 0x04 and the AST count. Each
    // record adds its bit to those already there.
    EXPECT_EQ(Val(s.present), 0x01 | 0x04);
    EXPECT_EQ(Val(s.frequencies), 48);
    EXPECT_EQ(Val(s.astFrequencies), 98);
    EXPECT_EQ(Val(s.values[0][0]), static_cast<float>(13107.0 * 100000 * 0.0001 / 65535));
    EXPECT_EQ(Val(s.values[0][1]), -9.0f);
    EXPECT_EQ(Val(s.values[6][97]), static_cast<float>(1000.0 * 20000 * 0.0001 / 65535));
    EXPECT_EQ(Val(s.values[5][0]), 0.0f);
    // The driver's own axes stay.
    EXPECT_EQ(w->GetFrequencyCount(), 48);
    EXPECT_EQ(w->GetAstFrequencyCount(), 98);

    // Kind 1: velocity, the frequency count follows.
    ASSERT_TRUE(Add(SpectrumRecord(1, 10, 10, 1, 0)));
    EXPECT_EQ(Val(w->GetSpectrum().present), 0x07);
    EXPECT_EQ(Val(w->GetSpectrum().frequencies), 10);
}

TEST_F(ProcessedRecords, SpectrumCountsStayWithinArrayAndRecord) {
    // 250 announced and held: the array takes 200.
    ASSERT_TRUE(Add(SpectrumRecord(0, 250, 250, 65535, 7)));
    EXPECT_EQ(Val(w->GetSpectrum().frequencies), 200);
    // 150 announced, 20 held.
    ASSERT_TRUE(Add(SpectrumRecord(1, 150, 20, 65535, 7)));
    EXPECT_EQ(Val(w->GetSpectrum().frequencies), 20);
}

TEST_F(ProcessedRecords, FourierCoefficients) {
    const uint16_t n = 3;
    CRecordBuilder b(0x63, 32 + 8 * n);
    b.Clock(kClock).U16(12, n);
    // Four arrays of n signed words lie one after the other from offset 30, so value i of array a
    // is at 30 + 2 * (a * n + i). With n = 3 the marker goes to offset 52, the last word before
    // the checksum.
    for (int a = 0; a < 4; ++a)
        for (int i = 0; i < n; ++i)
            b.I16(30 + 2 * (a * n + i),
                  static_cast<int16_t>(a == 3 && i == 2 ? -32768 : 1000 * a + i));
    ASSERT_TRUE(Add(b.Finish()));
    const WaveSpectrumBlock& s = w->GetSpectrum();
    // The four arrays go to rows 10 to 13 and are scaled by 1 / 32767. For a = 2, i = 2 the raw
    // value is 2002.
    EXPECT_EQ(Val(s.values[10][1]), static_cast<float>(1.0 / 32767));
    EXPECT_EQ(Val(s.values[12][2]), static_cast<float>(2002.0 / 32767));
    EXPECT_EQ(Val(s.values[13][0]), static_cast<float>(3000.0 / 32767));
    EXPECT_EQ(Val(s.values[13][2]), -9.0f);
    EXPECT_EQ(Val(s.frequencies), 0);  // no count changes
}

TEST_F(ProcessedRecords, AstDataCountIsCapped) {
    // The largest record the frame allows, announcing 40,000 values pairs.
    const size_t size = 131070;
    CRecordBuilder b(0x65, size);
    // 40000 pairs would need 160000 bytes, more than the record holds, so the announced count
    // cannot be used as it stands.
    b.Clock(kClock).U16(10, 40000);
    // The fill stops before the checksum word. It writes 65522 values, more than enough to reach
    // sample 32767.
    for (size_t off = 24; off + 2 <= size - 2; off += 2) b.U16(off, 150);
    ASSERT_TRUE(Add(b.Finish()));
    const WaveLibPreprocessBuffer& p = w->GetPreprocessBuffer();
    EXPECT_EQ(Val(p.samples[0].value[3]), 1.5f);
    EXPECT_EQ(Val(p.samples[32767].value[3]), 1.5f);

    // A later, shorter record leaves no value of the earlier one behind.
    CRecordBuilder c(0x65, 26 + 4 * 2);
    // Two pairs make four values, which go to samples 0 to 3 in record order. The reference p
    // still refers to the driver's buffer and sees the new contents.
    c.Clock(kClock).U16(10, 2).U16(24, 100).U16(26, 0xFFFF).U16(28, 300).U16(30, 400);
    ASSERT_TRUE(Add(c.Finish()));
    EXPECT_EQ(Val(p.samples[0].value[3]), 1.0f);
    EXPECT_EQ(Val(p.samples[1].value[3]), -9.0f);
    EXPECT_EQ(Val(p.samples[3].value[3]), 4.0f);
    // Sample 4 held 1.5 from the first record, so the zero shows that the rest was cleared.
    EXPECT_EQ(Val(p.samples[4].value[3]), 0.0f);
    EXPECT_EQ(Val(p.samples[32767].value[3]), 0.0f);
}

TEST_F(ProcessedRecords, AstPressData) {
    const uint16_t n = 2;
    CRecordBuilder b(0x67, 26 + 6 * n);
    b.Clock(kClock).U16(10, n);
    // There are 2 * n distances first, then n pressures from offset 24 + 4 * n, here 32.
    for (int k = 0; k < 2 * n; ++k) b.U16(24 + 2 * k, static_cast<uint16_t>(100 * (k + 1)));
    for (int k = 0; k < n; ++k) b.U16(24 + 4 * n + 2 * k, static_cast<uint16_t>(1000 + k));
    ASSERT_TRUE(Add(b.Finish()));
    const WaveLibPreprocessBuffer& p = w->GetPreprocessBuffer();
    EXPECT_EQ(Val(p.samples[3].value[3]), 4.0f);
    EXPECT_EQ(Val(p.samples[0].value[4]), 10.0f);
    EXPECT_EQ(Val(p.samples[1].value[4]), 10.01f);
    // Sample 2 has a distance but no pressure, since the record carries half as many pressures.
    EXPECT_EQ(Val(p.samples[2].value[4]), 0.0f);
    EXPECT_EQ(Val(p.samples[4].value[3]), 0.0f);
}

TEST_F(ProcessedRecords, AstSuvSeriesAddsTheOffset) {
    const uint16_t n = 2;
    CRecordBuilder b(0x66, 10 * n + 26);
    b.Clock(kClock).U16(10, n).U16(22, 150);
    // The distances start after 6 * n bytes of other series, at offset 36 for n = 2, and there are
    // 2 * n of them.
    b.U16(24 + 6 * n, 0xFFFF).U16(26 + 6 * n, 2000).U16(28 + 6 * n, 0).U16(30 + 6 * n, 1);
    ASSERT_TRUE(Add(b.Finish()));
    const float* s = w->GetAstDistanceSeries();
    // The offset of 1.5 is added after the marker has become -9, so a missing distance reads -9 +
    // 1.5 = -7.5.
    EXPECT_EQ(s[0], -7.5f);
    EXPECT_EQ(s[1], 3.5f);
    EXPECT_EQ(s[2], 1.5f);
    EXPECT_EQ(s[3], static_cast<float>(1.5 + 0.001));
    // Past the four values held the series is plain zero, without the offset.
    EXPECT_EQ(s[4], 0.0f);
    EXPECT_EQ(s[kAstDistanceSeriesLength - 1], 0.0f);
}

FixtureBytes PreprocessedRecord(uint16_t n, size_t entries) {
    // Entries begin at offset 16 and take 26 bytes: nine words and eight bytes. As with the
    // spectra, n is only what the record announces.
    CRecordBuilder b(0x68, 20 + 26 * entries);
    b.Clock(kClock).U16(12, n).U16(14, 512);
    for (size_t j = 0; j < entries; ++j) {
        const size_t off = 16 + 26 * j;
        // These three words and the four below are signed and use -32768 as marker; the two words
        // between them are unsigned and use 0xFFFF.
        b.I16(off, -100).I16(off + 2, 200).I16(off + 4, static_cast<int16_t>(-32768));
        b.U16(off + 6, 950).U16(off + 8, 0xFFFF);
        for (int k = 0; k < 4; ++k) b.I16(off + 10 + 2 * k, static_cast<int16_t>(k - 2));
        // Each byte encodes its entry and position, so entry 2 must read 20 to 27 and a wrong
        // stride would show.
        for (int k = 0; k < 8; ++k) b.U8(off + 18 + k, static_cast<uint8_t>(j * 10 + k));
    }
    return b.Finish();
}

TEST_F(ProcessedRecords, PreprocessedBurst) {
    ASSERT_TRUE(Add(PreprocessedRecord(3, 3)));
    const WaveLibPreprocessBuffer& p = w->GetPreprocessBuffer();
    EXPECT_EQ(Val(p.count), 3);
    EXPECT_EQ(Val(p.waveCellPositionM), 5.12f);
    const PreprocessedSample& e = p.samples[2];
    EXPECT_EQ(Val(e.value[0]), -1.0f);
    EXPECT_EQ(Val(e.value[1]), 2.0f);
    EXPECT_EQ(Val(e.value[2]), -9.0f);
    EXPECT_EQ(Val(e.value[3]), 9.5f);
    EXPECT_EQ(Val(e.value[4]), -9.0f);
    EXPECT_EQ(Val(e.value[5]), -0.02f);
    EXPECT_EQ(Val(e.value[8]), 0.01f);
    EXPECT_EQ(Val(e.byte[0]), 20);
    EXPECT_EQ(Val(e.byte[7]), 27);

    // n = 0: the count and the per-burst value, and no entry of the earlier burst stays.
    ASSERT_TRUE(Add(PreprocessedRecord(0, 0)));
    EXPECT_EQ(Val(p.count), 0);
    EXPECT_EQ(Val(p.waveCellPositionM), 5.12f);
    EXPECT_EQ(Val(p.samples[2].value[3]), 0.0f);
    EXPECT_EQ(Val(p.samples[2].byte[0]), 0);

    // More announced than held: the record's entries only.
    ASSERT_TRUE(Add(PreprocessedRecord(50, 2)));
    EXPECT_EQ(Val(p.count), 2);
}

TEST_F(ProcessedRecords, ProcessedWaveDataCopiesWhatTheRecordHolds) {
    // The instrument's record: 206 bytes, the checksum word after them.
    CRecordBuilder b(0x35, 206);
    b.ChecksumAfter().Clock(kClock);
    // The parameter block starts at offset 10 and the spectrum block at 116. Both are stored as
    // floats and integers at odd or even offsets, with no scaling.
    b.F32(10 + 24, 1.75f);      // Hm0
    b.F32(10 + 96, 6.5f);       // CellPos
    b.U8(116, 0x05);            // spectra present
    b.I32(117, 48);             // frequencies
    b.I32(121, 500);            // AST frequencies, more than the arrays hold
    b.F32(125, 0.125f);         // array 0, value 0
    // From offset 125 to the end at 206 there are 81 bytes: twenty whole floats and one byte over.
    // Index 19 ends at 205, and the odd byte must not become part of a value.
    b.F32(125 + 4 * 19, 3.0f);  // array 0, value 19: the last whole value held
    ASSERT_TRUE(Add(SpectrumRecord(1, 10, 10, 65535, 100)));  // stale velocity values
    ASSERT_TRUE(Add(b.Finish()));
    EXPECT_EQ(Val(w->GetWaveParameters().hm0), 1.75f);
    EXPECT_EQ(Val(w->GetWaveParameters().cellPos), 6.5f);
    const WaveSpectrumBlock& s = w->GetSpectrum();
    // The presence byte replaces the old one: bit 0x02 of the earlier velocity record is gone,
    // unlike with single spectrum records, which add up.
    EXPECT_EQ(Val(s.present), 0x05);
    EXPECT_EQ(Val(s.frequencies), 48);
    EXPECT_EQ(Val(s.astFrequencies), 200);
    EXPECT_EQ(Val(s.values[0][0]), 0.125f);
    EXPECT_EQ(Val(s.values[0][19]), 3.0f);
    // Values the record is too short to hold read zero, and so does the velocity array filled
    // before.
    EXPECT_EQ(Val(s.values[0][20]), 0.0f);
    EXPECT_EQ(Val(s.values[5][0]), 0.0f);
}

TEST_F(ProcessedRecords, NeverProcessedParametersKeepTheResultInvalid) {
    // What the file holds decides: a burst whose parameters say the library
    // never processed it is no result, through the records of its clock.
    ASSERT_TRUE(Add(WaveParametersRecord().U32(46, 0x20).Finish()));
    EXPECT_EQ(w->IsResultValid(), 0);
    ASSERT_TRUE(Add(CRecordBuilder(0x61, 48).Clock(kClock).Finish()));
    ASSERT_TRUE(Add(CRecordBuilder(0x65, 32).Clock(kClock).Finish()));
    EXPECT_EQ(w->IsResultValid(), 0);
    // A record of another clock is another burst's.
    FixtureClock later = kClock;
    // One second is enough to make it another burst, and the earlier verdict no longer applies.
    later.second += 1;
    ASSERT_TRUE(Add(CRecordBuilder(0x65, 32).Clock(later).Finish()));
    EXPECT_NE(w->IsResultValid(), 0);
    // Other error bits leave the result valid.
    ASSERT_TRUE(Add(WaveParametersRecord().U32(46, 0x10 | 0x40).Finish()));
    EXPECT_NE(w->IsResultValid(), 0);
}

TEST_F(ProcessedRecords, BurstRecordsGoOnToTheBurst) {
    // The header announces two samples and two follow, which completes the burst. Raw samples are
    // not a result, so the result stays invalid.
    FeedRecords(*w, 2, 2);
    EXPECT_TRUE(w->IsBurstComplete());
    EXPECT_EQ(w->IsResultValid(), 0);
}

}  // namespace
