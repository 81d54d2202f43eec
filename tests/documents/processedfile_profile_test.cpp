// The value encodings of the processed records and the processed current
// profile 0x6A: its layout, byte by byte, and its round trip through the
// current record class.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/currentdata.h"
#include "core/recordframe.h"
#include "documents/processedfile.h"
#include "tests/documents/processedtest.h"
#include "tests/fixtures/profilerecords.h"

namespace {

// Checks how processed values are encoded, then how the 0x6A profile record is built, refused,
// decoded and averaged. PatternOutputs supplies flags and results, AveragedSource supplies the
// clock and milliseconds, and BuildCurrentProfileRecord appends one record made from both. The
// tests read that record by offset or hand it to Decode, which sets up a CCurrentData before
// adding it. The averaging tests build two finished records from AverageOperand and merge the
// second into the first in place. Throughout, -9 stands for a missing value and is stored as a
// reserved marker that valid values can't reach.
TEST(ProcessedEncoding, UnsignedSignedAndWideFields) {
    // v is multiplied by k and encoded both ways. The unsigned form keeps 65535 for missing, so
    // valid values stop at 65534; the signed form keeps -32768, so they stop at -32767. A NaN
    // gives 0 in both.
    struct Case {
        float v, k;
        uint16_t u16;
        int16_t s16;
    };
    // The 0.02f case depends on the multiplication being done in single precision. There 0.02f *
    // 1000 rounds to exactly 20, while a double product would be about 19.9999996 and truncate to
    // 19.
    const Case cases[] = {
        {-9.0, 100, 0xFFFF, -32768},      // the missing value
        {-9.00009, 100, 0xFFFF, -32768},  // within 0.0001 of it
        {-8.9998, 100, 0, -899},          // not missing: truncated toward zero
        {12.345, 100, 1234, 1234},        // truncated, not rounded
        {700.0, 100, 65534, 32767},       // the largest values that are not markers
        {655.35, 100, 65534, 32767},
        {-0.5, 100, 0, -50},          // a negative value has no unsigned form
        {359.99, 100, 35999, 32767},  // saturated, never wrapped negative
        {-400.0, 100, 0, -32767},     // never the missing marker
        {0.5, 65535, 32767, 32767},
        {0.02f, 1000, 20, 20},  // a single-precision product
        {std::nanf(""), 100, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeU16(c.v, c.k), c.u16) << c.v;
        EXPECT_EQ(EncodeS16(c.v, c.k), c.s16) << c.v;
    }
    // The third argument is the bit pattern returned for a missing value, so the caller chooses
    // the marker that suits its field.
    EXPECT_EQ(static_cast<uint32_t>(EncodeS32(-9.0, 1000, 0x80000000u)), 0x80000000u);
    EXPECT_EQ(static_cast<uint32_t>(EncodeS32(-9.0, 1000, 0xFFFFFFFFu)), 0xFFFFFFFFu);
    EXPECT_EQ(EncodeS32(12.3456, 1000, 0x80000000u), 12345);
    EXPECT_EQ(EncodeS32(-0.0019, 1000, 0x80000000u), -1);
    EXPECT_EQ(EncodeS32(3e9, 1000, 0x80000000u), 2147483647);
    // Saturation stops one above the lowest 32-bit integer, because that integer is the bit
    // pattern 0x80000000 used as a missing marker.
    EXPECT_EQ(EncodeS32(-3e9, 1000, 0x80000000u), -2147483647);
}

// The quality library's outputs for one ensemble.
struct QcOutputs {
    std::unique_ptr<CurrentQcFlags> flags = std::make_unique<CurrentQcFlags>();
    std::unique_ptr<CurrentQcResult> result = std::make_unique<CurrentQcResult>();
};

// Distinct values in every field that a profile of B beams and C cells
// uses, with masked and out-of-range entries.
QcOutputs PatternOutputs(int beams, int cells) {
    QcOutputs q;
    CurrentQcResult& r = *q.result;
    CurrentQcFlags& f = *q.flags;
    for (int b = 0; b < beams; ++b) {
        for (int c = 0; c < cells; ++c) {
            // The values are multiples of 0.25, which a float holds exactly, so expected numbers
            // can be computed without rounding doubts. Beam 0, cell 1 gives -48.75, whose fraction
            // must be cut to -48 in the record.
            r.vel[b][c] = static_cast<float>((b * 100 + c) * 1.75 - 50.5);
            r.snr[b][c] = static_cast<float>(b * 10 + c + 0.25);
            // Bit 8 is set on purpose: the record keeps one byte per flag word, so the tests
            // expect only b * 16 + c to come back. The cell flags below do the same with bit 9.
            f.beam[b][c] = 0x100u | static_cast<uint32_t>(b * 16 + c);
        }
    }
    for (int c = 0; c < cells; ++c) {
        r.speed[c] = static_cast<float>(0.125 * c);
        r.direction[c] = static_cast<float>(10.5 * c);
        r.distance[c] = static_cast<float>(1.5 + 0.25 * c);
        f.cell[c] = 0x200u | static_cast<uint32_t>(c);
        r.quality[c] = c % 2 ? 1 : 3;
    }
    // These entries are written whatever shape was asked for. With 3 beams and 2 cells, for
    // example, those at cell 2 and above lie outside the part that is used, while snr[0][1] still
    // lies inside it.
    r.vel[1][2] = -9.0f;   // masked
    r.snr[2][4] = -9.0f;   // masked
    r.snr[0][1] = 700.0f;  // beyond the field
    r.snr[0][2] = -3.5f;   // negative
    r.speed[3] = -9.0f;
    return q;
}

// A 0x2A source record with a clock and milliseconds.
FixtureBytes AveragedSource(int beams, int cells, uint16_t millis) {
    FixtureProfile p(beams, cells);
    p.clock = FixtureClock{2021, 3, 4, 5, 6, 7};
    p.millis = millis;
    return FixtureAveragedProfileRecord(p).Finish();
}

TEST(ProcessedProfile, ThreeBeamsFiveCellsFieldByField) {
    // With n beams times cells and C cells, the record takes 14 + 7n + 8C bytes, a pad byte if
    // that is odd, and 2 for the checksum. For 3 by 5 this is 14 + 105 + 40 = 159, padded to 160,
    // and 162 in total.
    const QcOutputs q = PatternOutputs(3, 5);
    const FixtureBytes source = AveragedSource(3, 5, 321);
    ProcessedBytes out = {0xEE};  // builders append
    ASSERT_TRUE(
        BuildCurrentProfileRecord(out, source.data(), source.size(), 3, 5, *q.flags, *q.result));
    ASSERT_EQ(out.size(), 1u + 162u);
    const ProcessedBytes r(out.begin() + 1, out.end());
    EXPECT_EQ(r[0], 0xA5);
    EXPECT_EQ(r[1], 0x6A);
    // The size word counts 16-bit words, so 162 bytes are stored as 81. This is why the record has
    // to be padded to an even length.
    EXPECT_EQ(GetU16(r, 2), 81);
    for (size_t i = 4; i < 10; ++i) EXPECT_EQ(r[i], source[i]) << "clock byte " << i;
    EXPECT_EQ(GetU16(r, 10), 321);
    EXPECT_EQ(r[12], 3);
    EXPECT_EQ(r[13], 5);
    // n = 15: velocity at 14, SNR at 44, reserved at 74, beam flags at 104,
    // speed at 119, direction at 129, distance at 139, cell flags at 149,
    // quality at 154, the pad byte at 159, the checksum at 160.
    for (int b = 0; b < 3; ++b) {
        for (int c = 0; c < 5; ++c) {
            // Per-beam arrays are stored beam by beam, all cells of beam 0 first. Beam 2, cell 4
            // is therefore the last of the 15 entries.
            const size_t i = static_cast<size_t>(b * 5 + c);
            const double vel = (b * 100 + c) * 1.75 - 50.5;
            const int16_t expectVel =
                b == 1 && c == 2 ? -32768 : static_cast<int16_t>(std::trunc(vel));
            EXPECT_EQ(GetI16(r, 14 + 2 * i), expectVel) << b << " " << c;
            // The snr pattern times 100 ends in 25 with nothing to truncate. The three exceptions
            // follow PatternOutputs: a masked entry becomes the marker, 700 would be 70000 and
            // saturates at 65534, and -3.5 has no unsigned form and becomes 0.
            uint16_t expectSnr = static_cast<uint16_t>((b * 10 + c) * 100 + 25);
            if (b == 2 && c == 4) expectSnr = 0xFFFF;
            if (b == 0 && c == 1) expectSnr = 65534;
            if (b == 0 && c == 2) expectSnr = 0;
            EXPECT_EQ(GetU16(r, 44 + 2 * i), expectSnr) << b << " " << c;
            EXPECT_EQ(GetU16(r, 74 + 2 * i), 0);
            EXPECT_EQ(r[104 + i], b * 16 + c);
        }
    }
    for (int c = 0; c < 5; ++c) {
        const size_t k = static_cast<size_t>(c);
        // Speed and distance are scaled by 1000 and direction by 100, so cell 2 holds 250, 2000
        // and 2100. Cell 3 has its speed masked, yet its direction and distance are still stored.
        EXPECT_EQ(GetU16(r, 119 + 2 * k), c == 3 ? 0xFFFF : 125 * c);
        EXPECT_EQ(GetU16(r, 129 + 2 * k), 1050 * c);
        EXPECT_EQ(GetU16(r, 139 + 2 * k), 1500 + 250 * c);
        EXPECT_EQ(r[149 + k], c);
        EXPECT_EQ(r[154 + k], c % 2 ? 1 : 3);
    }
    EXPECT_EQ(r[159], 0);
    EXPECT_EQ(GetU16(r, 160), ExpectedChecksum(r, 0, 162));
    EXPECT_TRUE(IsValidRecord(r.data(), r.size()));
}

TEST(ProcessedProfile, SizesFollowBeamsAndCells) {
    struct Case {
        int beams, cells;
        size_t size;
    };
    // Only odd products of beams and cells need the pad byte. 1 by 1 gives 14 + 7 + 8 = 29, padded
    // to 30, plus 2; 4 by 20 gives 14 + 560 + 160 = 734, plus 2, without a pad.
    const Case cases[] = {{3, 5, 162}, {4, 20, 736}, {1, 1, 32}, {4, 256, 9232}};
    // The source provides only the clock and the milliseconds, so one record of 1 beam and 1 cell
    // serves all the shapes. Beams and cells come from the arguments.
    const FixtureBytes source = AveragedSource(1, 1, 0);
    for (const Case& c : cases) {
        const QcOutputs q = PatternOutputs(c.beams, c.cells);
        ProcessedBytes r;
        ASSERT_TRUE(BuildCurrentProfileRecord(r, source.data(), source.size(), c.beams, c.cells,
                                              *q.flags, *q.result));
        EXPECT_EQ(r.size(), c.size) << c.beams << " x " << c.cells;
        // CalcRecordSize is the core's own idea of the length, so builder and reader must be
        // changed together if the layout changes.
        EXPECT_EQ(static_cast<int>(r.size()), CalcRecordSize(0x6A, c.beams, c.cells));
        EXPECT_EQ(GetU16(r, 2) * 2u, c.size);
        EXPECT_TRUE(IsValidRecord(r.data(), r.size()));
    }
}

TEST(ProcessedProfile, MillisecondsOnlyFromRecordsThatCarryThem) {
    FixtureProfile p(3, 2);
    p.clock = FixtureClock{2020, 1, 2, 3, 4, 5};
    // The 0x21 record has a nonzero word at offset 10, where the ping record has its milliseconds.
    // The builder must look at the record type and write 0 here instead of copying 0x1234.
    const FixtureBytes profile = FixtureProfileRecord(0x21, p).U16(10, 0x1234).Finish();
    const FixtureBytes ping = FixturePingRecord(p, 1).U16(10, 999).Finish();
    const QcOutputs q = PatternOutputs(3, 2);
    ProcessedBytes a, b;
    ASSERT_TRUE(
        BuildCurrentProfileRecord(a, profile.data(), profile.size(), 3, 2, *q.flags, *q.result));
    ASSERT_TRUE(BuildCurrentProfileRecord(b, ping.data(), ping.size(), 3, 2, *q.flags, *q.result));
    EXPECT_EQ(GetU16(a, 10), 0);
    EXPECT_EQ(GetU16(b, 10), 999);
    for (size_t i = 4; i < 10; ++i) EXPECT_EQ(a[i], profile[i]);
}

TEST(ProcessedProfile, RefusedWithoutAppending) {
    const QcOutputs q = PatternOutputs(4, 4);
    const FixtureBytes source = AveragedSource(1, 1, 0);
    struct Case {
        int beams, cells;
        size_t available;
    };
    // Valid shapes are 1 to 4 beams and 1 to 256 cells. The last two cases cut the source: 9 bytes
    // end inside the clock at 4 to 9, and 11 bytes end inside the millisecond word at 10 and 11.
    const Case cases[] = {{0, 4, source.size()},
                          {5, 4, source.size()},
                          {4, 0, source.size()},
                          {4, 257, source.size()},
                          {4, 4, 9},
                          {4, 4, 11}};
    for (const Case& c : cases) {
        // The two bytes already present make a partial append visible, since a refusal must leave
        // the output as it was.
        ProcessedBytes r = {1, 2};
        EXPECT_FALSE(BuildCurrentProfileRecord(r, source.data(), c.available, c.beams, c.cells,
                                               *q.flags, *q.result));
        EXPECT_EQ(r.size(), 2u);
    }
}

TEST(ProcessedProfile, SourceRecordCopiedByItsSizeWord) {
    FixtureProfile p(3, 2);
    FixtureBytes source = FixtureProfileRecord(0x21, p).Finish();
    const size_t size = source.size();
    source.push_back(0x77);  // the next record's first byte
    ProcessedBytes out = {1};
    // The available length is one byte more than the record, so the copy must stop where the size
    // word says and leave 0x77 behind.
    ASSERT_TRUE(AppendSourceRecord(out, source.data(), source.size()));
    EXPECT_EQ(ProcessedBytes(out.begin() + 1, out.end()),
              ProcessedBytes(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(size)));
    // A size word beyond the bytes there, or below the frame: nothing.
    EXPECT_FALSE(AppendSourceRecord(out, source.data(), size - 1));
    // A size word of 1 claims 2 bytes, too few even for the size word itself, which ends at byte
    // 4.
    source[2] = 1;
    source[3] = 0;
    EXPECT_FALSE(AppendSourceRecord(out, source.data(), source.size()));
    EXPECT_EQ(out.size(), 1 + size);
}

// Decodes a built record with the current record class as a processed
// document does.
bool Decode(CCurrentData& d, const ProcessedBytes& r, int beams, int cells, double scale) {
    // Beams and cells must equal those the record was built with. The scale is the plan's velocity
    // scaling, which the round trip varies to show that it has no effect on a processed record.
    CurrentDataSetup s;
    s.beams = beams;
    s.cells = cells;
    s.velocityScale = scale;
    d.Setup(s);
    return d.AddRecord(nullptr, r.data(), r.size(), true);
}

TEST(ProcessedProfile, RoundTripThroughTheCurrentRecordWithinItsResolution) {
    // The velocities are mm/s whatever the velocity scaling of the plan.
    for (double scale : {0.001, 0.0001}) {
        const QcOutputs q = PatternOutputs(3, 5);
        const FixtureBytes source = AveragedSource(3, 5, 0);
        ProcessedBytes r;
        ASSERT_TRUE(
            BuildCurrentProfileRecord(r, source.data(), source.size(), 3, 5, *q.flags, *q.result));
        auto d = std::make_unique<CCurrentData>();
        ASSERT_TRUE(Decode(*d, r, 3, 5, scale));
        ASSERT_EQ(d->GetNumberOfCells(), 5);
        for (int c = 0; c < 5; ++c) {
            for (int b = 0; b < 3; ++b) {
                const double vel = q.result->vel[b][c];
                // The expected value is clamped as the unsigned field clamps it, to the range from
                // 0 to 65534 / 100. The pattern's 700 thus returns as 655.34 and its -3.5 as 0.
                const double snr = std::max(0.0, std::min<double>(q.result->snr[b][c], 655.34));
                if (b == 1 && c == 2)
                    EXPECT_EQ(d->m_cells[c].velocity[b], -9.0);
                else
                    EXPECT_NEAR(d->m_cells[c].velocity[b], vel * 0.001, 0.001) << scale;
                if (b == 2 && c == 4)
                    EXPECT_EQ(d->m_cells[c].snr[b], -9.0);
                else
                    EXPECT_NEAR(d->m_cells[c].snr[b], snr, 0.01) << b << " " << c;
            }
            EXPECT_EQ(d->m_cellFlags[c], c);
            EXPECT_EQ(d->m_qualityCodes[c], c % 2 ? 1 : 3);
        }
    }
}

TEST(ProcessedProfile, TwoHundredFiftySixCellsSurviveTheirCellByte) {
    const QcOutputs q = PatternOutputs(4, 256);
    const FixtureBytes source = AveragedSource(1, 1, 0);
    ProcessedBytes r;
    ASSERT_TRUE(
        BuildCurrentProfileRecord(r, source.data(), source.size(), 4, 256, *q.flags, *q.result));
    // A stored 0 is unambiguous, because the builder refuses 0 cells and more than 256.
    EXPECT_EQ(r[13], 0);  // the count's low byte
    auto d = std::make_unique<CCurrentData>();
    ASSERT_TRUE(Decode(*d, r, 4, 256, 0.001));
    EXPECT_EQ(d->GetNumberOfCells(), 256);
    // The last entry is 555 * 1.75 - 50.5 = 920.75 mm/s, truncated to 920 and decoded as 0.920
    // m/s. Reaching it proves that the offsets were computed from 256 cells and not from the
    // stored 0.
    EXPECT_NEAR(d->m_cells[255].velocity[3], std::trunc((300 + 255) * 1.75 - 50.5) * 0.001, 1e-12);
    EXPECT_EQ(d->m_qualityCodes[255], 1);
}

}  // namespace

namespace {

// Two beams and two cells, one value per field that the mean must keep.
FixtureProcessedProfile AverageOperand(bool second) {
    // The flag picks the row of each table below: false the earlier record, true the later one.
    // Entries are already in stored units, and the four per-beam ones run beam 0 cell 0, beam 0
    // cell 1, beam 1 cell 0, beam 1 cell 1.
    FixtureProcessedProfile p(2, 2);
    p.clock = second ? FixtureClock{2021, 3, 4, 10, 20, 1} : FixtureClock{2021, 3, 4, 10, 0, 0};
    p.millis = second ? 100 : 500;
    // The pairs cover a plain mean (100 and 300), a negative half that is truncated (-101 and 0
    // give -50), and a missing value on either side, which makes the mean missing.
    const int16_t vel[2][4] = {{100, -101, -32768, 7}, {300, 0, 50, -32768}};
    // Two entries of 65534 add up to 131068, so the mean holds only if the sum is formed in more
    // than 16 bits. 1000 and 2001 give 1500 after truncation.
    const uint16_t snr[2][4] = {{1000, 0xFFFF, 4, 65534}, {2001, 10, 4, 65534}};
    const uint8_t beamFlags[2][4] = {{0x01, 0, 0x80, 0}, {0x10, 0, 0x80, 0x02}};
    for (int i = 0; i < 4; ++i) {
        p.velocity[i] = vel[second][i];
        p.snr[i] = snr[second][i];
        p.beamFlags[i] = beamFlags[second][i];
    }
    const uint16_t speed[2][2] = {{100, 0xFFFF}, {300, 5}};
    const uint16_t direction[2][2] = {{35000, 9000}, {1000, 27000}};
    const uint8_t quality[2][2] = {{3, 1}, {1, 3}};
    for (int c = 0; c < 2; ++c) {
        p.speed[c] = speed[second][c];
        p.direction[c] = direction[second][c];
        // The second record's 9999 must not show up in the result, because distances are taken
        // from the first record and not averaged.
        p.distance[c] = static_cast<uint16_t>(second ? 9999 : 1500 + c);
        p.cellFlags[c] = static_cast<uint8_t>(second ? 0x40 : c);
        p.quality[c] = quality[second][c];
    }
    return p;
}

}  // namespace

TEST(ProcessedProfileAverage, MeanOfTwoForOneMissingEnsemble) {
    FixtureBytes a = FixtureProcessedRecord(AverageOperand(false)).Finish();
    const FixtureBytes b = FixtureProcessedRecord(AverageOperand(true)).Finish();
    // The first record is both input and output, which is why it alone isn't const.
    ASSERT_TRUE(AverageProcessedProfileRecords(a.data(), a.size(), b.data(), b.size()));
    // 10:00:00.500 and 10:20:01.100: 10:10:00.800.
    const CSystemTime t = GetRecordTime(a.data(), a.size());
    EXPECT_EQ(t.wHour, 10);
    EXPECT_EQ(t.wMinute, 10);
    EXPECT_EQ(t.wSecond, 0);
    EXPECT_EQ(t.wMilliseconds, 800);
    EXPECT_EQ(t.wDay, 4);
    // n = 4: velocity at 14, SNR at 22, beam flags at 38, speed at 42,
    // direction at 46, distance at 50, cell flags at 54, quality at 56.
    const int16_t vel[] = {200, -50, -32768, -32768};  // truncated; missing stays missing
    const uint16_t snr[] = {1500, 0xFFFF, 4, 65534};
    const uint8_t beamFlags[] = {0x11, 0, 0x80, 0x02};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(GetI16(a, 14 + 2 * i), vel[i]) << i;
        EXPECT_EQ(GetU16(a, 22 + 2 * i), snr[i]) << i;
        EXPECT_EQ(a[38 + i], beamFlags[i]) << i;
    }
    EXPECT_EQ(GetU16(a, 42), 200);
    EXPECT_EQ(GetU16(a, 44), 0xFFFF);
    // An arithmetic mean of 35000 and 1000 would be 18000, the opposite direction, so the mean has
    // to go round the circle. The next pair is exactly opposite, and there 9000 and 27000 are
    // expected to give 18000.
    EXPECT_EQ(GetU16(a, 46), 0);      // 350 and 10 degrees: north
    EXPECT_EQ(GetU16(a, 48), 18000);  // 90 and 270 degrees
    EXPECT_EQ(GetU16(a, 50), 1500);   // the first's distances
    EXPECT_EQ(GetU16(a, 52), 1501);
    // Cell flags are combined by OR: 0x40 with 0 for the first cell and 0x40 with 1 for the
    // second. For quality, 1 wins over 3 whichever record holds it.
    EXPECT_EQ(a[54], 0x40);
    EXPECT_EQ(a[55], 0x41);
    EXPECT_EQ(a[56], 1);  // flagged in the second
    EXPECT_EQ(a[57], 1);  // flagged in the first
    EXPECT_EQ(GetU16(a, a.size() - 2), ExpectedChecksum(a, 0, a.size()));

    // The core decodes the mean as a profile of its own.
    CCurrentData d;
    CurrentDataSetup s;
    s.beams = 2;
    s.cells = 2;
    s.velocityScale = 0.001;
    d.Setup(s);
    ASSERT_TRUE(d.AddRecord(nullptr, a.data(), a.size(), true));
    EXPECT_DOUBLE_EQ(d.m_cells[0].velocity[0], 0.2);
    EXPECT_DOUBLE_EQ(d.m_cells[0].snr[0], 15.0);
}

TEST(ProcessedProfileAverage, RefusesRecordsOfAnotherShape) {
    const FixtureBytes b = FixtureProcessedRecord(AverageOperand(true)).Finish();
    FixtureProcessedProfile wide(2, 3);
    const FixtureBytes other = FixtureProcessedRecord(wide).Finish();
    FixtureBytes notProfile = b;
    notProfile[1] = 0x2A;
    FixtureBytes badSum = b;
    // Byte 20 lies among the velocities, so the id and size stay valid and only the checksum
    // disagrees.
    badSum[20] ^= 1;
    struct Case {
        const char* what;
        const FixtureBytes& second;
        size_t size;
    };
    const Case cases[] = {{"other cells", other, other.size()},
                          {"another id", notProfile, notProfile.size()},
                          {"a bad checksum", badSum, badSum.size()},
                          {"cut short", b, b.size() - 2}};
    for (const Case& c : cases) {
        FixtureBytes a = FixtureProcessedRecord(AverageOperand(false)).Finish();
        // A full copy is compared afterwards because averaging works in place, and a refusal must
        // not leave the first record half changed.
        const FixtureBytes before = a;
        EXPECT_FALSE(AverageProcessedProfileRecords(a.data(), a.size(), c.second.data(), c.size))
            << c.what;
        EXPECT_EQ(a, before) << c.what;
    }
}
