/*
 * Builds synthetic instrument records, feeds them to CCurrentData and compares the decoded members
 * and the formatted text with values worked out by hand. A test calls Setup first, because the
 * set-up supplies the beams, cells and scales that most records are decoded with. Without
 * averaging, a record's values can be read straight after it is fed. With m_averaging set, pings
 * add up until a ping with a lower number closes the ensemble; that ping is not part of the
 * average and has to be fed again to open the next one. ComputeAverages closes an ensemble that no
 * further ping follows.
 */
#include "core/currentdata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/recordframe.h"
#include "tests/fixtures/profilerecords.h"

namespace {

CurrentDataSetup MakeSetup(int beams, int cells, int coord = 0) {
    CurrentDataSetup s{};
    s.family = 3;
    s.beams = beams;
    s.cells = cells;
    s.coordinateSystem = coord;
    s.averageInterval = 60;
    s.blanking = 0.5;
    s.cellSize = 1.0;
    s.velocityScale = 0.001;
    return s;
}

// The finished bytes live in a local until AddRecord returns. The averaging tests that pair each
// ping with a processed record pass processed as true for both kinds; a null t leaves the record's
// own clock as the source of the time.
bool Feed(CCurrentData& d, const CRecordBuilder& b, bool processed = false,
          const SYSTEMTIME* t = nullptr) {
    const FixtureBytes bytes = b.Finish();
    return d.AddRecord(t, bytes.data(), bytes.size(), processed);
}

// Dates and times as the tests pin them.
class CPinnedDateTime : public CDateTimeText {
  public:
    std::string FormatDate(const SYSTEMTIME& st) const override {
        return FormatCalendar(st, "%d.%m.%Y");
    }
    std::string FormatTime(const SYSTEMTIME& st) const override {
        return FormatCalendar(st, "%H:%M:%S");
    }
};

// A processed profile of 3 beams with the quality codes given per cell, and
// the velocity count v in every beam.
FixtureProcessedProfile Processed(int cells, const std::vector<uint8_t>& quality, int16_t v) {
    // The quality vector is indexed without a check, so it must hold at least as many codes as
    // there are cells. Tests that need other SNRs or masked values overwrite them in the returned
    // profile.
    FixtureProcessedProfile p(3, cells);
    for (int c = 0; c < cells; ++c) {
        p.quality[c] = quality[c];
        for (int b = 0; b < 3; ++b) {
            p.Vel(b, c) = v;
            p.Snr(b, c) = 1000;  // 10 dB
        }
    }
    return p;
}

// Both cells get quality code 1, yet with zCellHead set cell 0 is not flagged and keeps its
// values, while cell 1 reads as -9 in every formatter tried below.
TEST(CurrentDataTest, ZCellKeepsItsValuesWhereCellOneIsMasked) {
    CCurrentData d;
    CurrentDataSetup s = MakeSetup(3, 2);
    s.zCellHead = 1;
    d.Setup(s);
    FixtureProfile p(3, 2);
    for (int c = 0; c < 2; ++c)
        for (int b = 0; b < 3; ++b) {
            p.Vel(b, c) = 100;
            p.Amp(b, c) = 80;
            p.Corr(b, c) = 90;
        }
    // The order matters: amplitude and correlation come from this record, because the processed
    // record that follows sets just velocity, SNR and quality.
    ASSERT_TRUE(Feed(d, FixtureAveragedProfileRecord(p)));
    ASSERT_TRUE(Feed(d, FixtureProcessedRecord(Processed(2, {1, 1}, 100))));
    EXPECT_FALSE(d.IsCellFlagged(1, 0));
    EXPECT_TRUE(d.IsCellFlagged(1, 1));

    struct Case {
        const char* name;
        std::function<std::string()> format;
        std::string expected;
    };
    // Equal components of 0.1 m/s give a speed of sqrt(0.01 + 0.01) = 0.141 and a direction of 45
    // degrees. With the Z cell the table numbers its rows from 0 and places them at 0.00 and 1.00,
    // where a plain set-up starts with row 1 at 1.50.
    const Case cases[] = {
        {"velocity", [&] { return d.FormatVelocityLine(0, -1, -1); }, "   0.100   -9.000\n"},
        {"amplitude", [&] { return d.FormatAmplitudeLine(0, -1, -1); }, "  80.0   -9.0\n"},
        {"correlation", [&] { return d.FormatCorrelationLine(2, -1, -1); }, "  90.0   -9.0\n"},
        {"speed", [&] { return d.FormatSpeedDirectionLine(";", -1, -1); },
         "  0.141;  45.00; -9.000;  -9.00;\n"},
        {"table", [&] { return d.FormatProfileTable(-1, -1); },
         "  0   0.00   0.100   0.100   0.100  80.0  80.0  80.0   0.141   45.00\n"
         "  1   1.00  -9.000  -9.000  -9.000  -9.0  -9.0  -9.0  -9.000   -9.00\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.format(), c.expected) << c.name;
}

// The quality control masks single components (-9) of cells it leaves
// unflagged: a masked east or north component gives the missing speed and
// direction in every formatter; a masked vertical one leaves them.
TEST(CurrentDataTest, MaskedComponentGivesMissingSpeedAndDirection) {
    // The scope keeps a pointer to this object, so it has to be declared first: locals are
    // destroyed in reverse order, and the scope then ends while its target still exists.
    CPinnedDateTime pinned;
    CScopedDateTimeText scope(&pinned);
    CCurrentData d;
    d.Setup(MakeSetup(3, 4));
    FixtureProfile raw(3, 4);
    raw.clock = FixtureClock{2009, 6, 1, 12, 34, 56};
    ASSERT_TRUE(Feed(d, FixtureAveragedProfileRecord(raw)));
    FixtureProcessedProfile p = Processed(4, {3, 3, 3, 3}, 100);
    // A count of -32768 marks a masked velocity and decodes to -9. Cell 0 stays untouched as the
    // reference row for the three masked ones.
    p.Vel(0, 1) = -32768;  // east
    p.Vel(1, 2) = -32768;  // north
    p.Vel(2, 3) = -32768;  // vertical
    ASSERT_TRUE(Feed(d, FixtureProcessedRecord(p)));
    // All four codes are 3, so the -9 values below come from the single masked counts and not from
    // a flagged cell.
    for (int c = 0; c < 4; ++c) EXPECT_FALSE(d.IsCellFlagged(3, c));

    EXPECT_EQ(d.FormatSpeedDirectionLine(";", -1, -1),
              "  0.141;  45.00; -9.000;  -9.00; -9.000;  -9.00;  0.141;  45.00;\n");
    // Speed and direction use the first two components alone, which is why row 4 still shows 0.141
    // and 45.00 beside a vertical -9.000. The amplitudes are 0.0 because the raw profile sets
    // none.
    EXPECT_EQ(d.FormatProfileTable(-1, -1),
              "  1   1.50   0.100   0.100   0.100   0.0   0.0   0.0   0.141   45.00\n"
              "  2   2.50  -9.000   0.100   0.100   0.0   0.0   0.0  -9.000   -9.00\n"
              "  3   3.50   0.100  -9.000   0.100   0.0   0.0   0.0  -9.000   -9.00\n"
              "  4   4.50   0.100   0.100  -9.000   0.0   0.0   0.0   0.141   45.00\n");
    const std::vector<std::string> expected = {
        "$PVSKC,01.06.2009 12:34:56,1,0.10,0.10,0.10,0.14,45.0,C,0,0,0,,,",
        "$PVSKC,01.06.2009 12:34:56,2,-9.00,0.10,0.10,-9.00,-9.0,C,0,0,0,,,",
        "$PVSKC,01.06.2009 12:34:56,3,0.10,-9.00,0.10,-9.00,-9.0,C,0,0,0,,,",
        "$PVSKC,01.06.2009 12:34:56,4,0.10,0.10,-9.00,0.14,45.0,C,0,0,0,,,",
    };
    // One sentence per cell, joined in cell order, each with its own checksum. Velocities have two
    // decimals here, so 0.141 appears as 0.14.
    std::string sentences;
    for (const std::string& e : expected) sentences += AppendNmeaChecksum(e);
    EXPECT_EQ(d.FormatNmeaSentences(), sentences);
}

TEST(CurrentDataTest, LinePrefixAndFineVelocityScale) {
    CCurrentData d;
    CurrentDataSetup s = MakeSetup(3, 1);
    s.velocityScale = 0.0001;
    d.Setup(s);
    FixtureProfile p(3, 1);
    p.Vel(0, 0) = 1234;
    ASSERT_TRUE(Feed(d, FixtureAveragedProfileRecord(p)));
    // The line prefix prints the first number plus one and the second as given, so 4 and 7 become
    // 5 and 7. With it the velocity has four decimals: 1234 x 0.0001 = 0.1234.
    EXPECT_EQ(d.FormatVelocityLine(0, 4, 7), "    5     7   0.1234\n");
    // Passing -1, -1 drops the prefix and also brings back three decimals, even at the fine scale.
    EXPECT_EQ(d.FormatVelocityLine(0, -1, -1), "   0.123\n");
    // The speed line prints no prefix for 0 and 1 but does take the four decimals. The flow is
    // purely along the first component, which is east, hence 90 degrees.
    EXPECT_EQ(d.FormatSpeedDirectionLine(" ", 0, 1), " 0.1234   90.00 \n");
}

// Four or seven pings of one ensemble, each followed by its processed
// record; `flagged` of them carry quality code 1 in the cell.
struct QualityCase {
    int pings;
    // Counted within pings, not on top of them; the flagged records are the first ones of the
    // ensemble.
    int flagged;
    // The code expected for the averaged cell.
    uint8_t quality;
};

class AverageQualityTest : public ::testing::TestWithParam<QualityCase> {};

// One flagged record out of four (25 %) leaves the cell at code 3, while two out of seven (about
// 28.6 %) turn it to code 1. The two cases enclose the limit from both sides, so both are needed
// to hold it in place.
TEST_P(AverageQualityTest, ShareOfFlaggedRecordsDecidesTheCell) {
    const QualityCase q = GetParam();
    CCurrentData d;
    d.Setup(MakeSetup(3, 1));
    d.m_averaging = 1;
    FixtureProfile ping(3, 1);
    // The pings carry amplitude 100 but zero velocity. The 0.2 expected at the end can therefore
    // come only from the processed records, and the amplitude only from the pings.
    for (int b = 0; b < 3; ++b) ping.Amp(b, 0) = 100;
    for (int i = 0; i < q.pings; ++i) {
        ASSERT_TRUE(Feed(d, FixturePingRecord(ping, i + 1), true));
        const uint8_t code = i < q.flagged ? 1 : 3;
        ASSERT_TRUE(Feed(d, FixtureProcessedRecord(Processed(1, {code}, 200)), true));
    }
    EXPECT_EQ(d.GetPingsOutstanding(), q.pings);
    // The number drops back to 1, which triggers the average. This ping itself is left out, so the
    // ping count below stays at q.pings.
    ASSERT_TRUE(Feed(d, FixturePingRecord(ping, 1), true));  // closes the ensemble
    EXPECT_EQ(d.GetPingsOutstanding(), 0);
    EXPECT_EQ(d.m_qualityCodes[0], q.quality);
    EXPECT_EQ(d.GetPingCount(), q.pings);
    // Velocities and SNR are the means of the unflagged processed records.
    EXPECT_DOUBLE_EQ(d.m_cells[0].velocity[0], 0.2);
    EXPECT_DOUBLE_EQ(d.m_cells[0].snr[2], 10.0);
    EXPECT_EQ(d.m_cells[0].amplitude[1], 100);
}

INSTANTIATE_TEST_SUITE_P(Shares, AverageQualityTest,
                         ::testing::Values(QualityCase{4, 1, 3},  // 25 %
                                           QualityCase{7, 2, 1}   // 28 %
                                           ));

// Three pings of an ensemble of two cells with velocities 100, 200 and 300
// mm/s (SNR 10, 20, 30 dB); the quality control masked beam 1's velocity and
// beam 2's SNR of the second ping in cell 0, and beam 3's velocity of every
// ping in cell 1.
TEST(CurrentDataTest, MaskedProcessedValuesStayOutOfThePingAverage) {
    CCurrentData d;
    d.Setup(MakeSetup(3, 2));
    // Velocity and SNR need a separate count for each beam and cell. Dividing by the number of
    // pings would be wrong as soon as one value is masked.
    d.m_averaging = 1;
    FixtureProfile ping(3, 2);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Feed(d, FixturePingRecord(ping, i + 1), true));
        FixtureProcessedProfile p = Processed(2, {3, 3}, static_cast<int16_t>(100 * (i + 1)));
        // Replaces the constant 10 dB from Processed, so that the SNR mean depends on which pings
        // were counted.
        for (int b = 0; b < 3; ++b)
            for (int c = 0; c < 2; ++c) p.Snr(b, c) = static_cast<uint16_t>(1000 * (i + 1));
        // SNR has its own mask value, 0xFFFF, besides the -32768 of the velocities. One of each is
        // set on different beams, to show that masking one leaves the other's mean complete.
        if (i == 1) {
            p.Vel(0, 0) = -32768;
            p.Snr(1, 0) = 0xFFFF;
        }
        // Runs for each of the three pings, so this beam ends with nothing counted and must give
        // -9 instead of a division by zero.
        p.Vel(2, 1) = -32768;
        ASSERT_TRUE(Feed(d, FixtureProcessedRecord(p), true));
    }
    ASSERT_TRUE(Feed(d, FixturePingRecord(ping, 1), true));  // closes the ensemble
    ASSERT_EQ(d.GetPingsOutstanding(), 0);
    const CurrentCell& c0 = d.m_cells[0];
    EXPECT_DOUBLE_EQ(c0.velocity[0], 0.2);  // (0.1 + 0.3) / 2
    EXPECT_DOUBLE_EQ(c0.velocity[1], 0.2);  // (0.1 + 0.2 + 0.3) / 3
    EXPECT_DOUBLE_EQ(c0.snr[0], 20.0);
    EXPECT_DOUBLE_EQ(c0.snr[1], 20.0);  // (10 + 30) / 2
    // Beam 2 of the same cell keeps the mean of all three pings, since the mask applies to one
    // beam at a time.
    EXPECT_DOUBLE_EQ(d.m_cells[1].velocity[1], 0.2);
    EXPECT_DOUBLE_EQ(d.m_cells[1].velocity[2], -9.0);  // masked in every ping
    EXPECT_DOUBLE_EQ(d.m_cells[1].snr[2], 20.0);
    EXPECT_EQ(d.m_qualityCodes[0], 3);
    // The masked mean also reaches the text, although the cell's quality code is good.
    EXPECT_EQ(d.FormatVelocityLine(2, -1, -1), "   0.200   -9.000\n");

    // The next ensemble starts from empty sums and counts.
    ASSERT_TRUE(Feed(d, FixturePingRecord(ping, 1), true));
    ASSERT_TRUE(Feed(d, FixtureProcessedRecord(Processed(2, {3, 3}, 400)), true));
    // Closes the ensemble by hand. Sums left over from the first one would show: (0.1 + 0.3 + 0.4)
    // / 3 = 0.267 instead of 0.4 for beam 1.
    d.ComputeAverages(true);
    EXPECT_DOUBLE_EQ(d.m_cells[0].velocity[0], 0.4);
    EXPECT_DOUBLE_EQ(d.m_cells[1].velocity[2], 0.4);
}

// m_averaging stays off, so the record is decoded directly and no sums exist. Averaging over a
// count of zero has to leave the decoded values alone, whichever argument is passed.
TEST(CurrentDataTest, ComputeAveragesWithNothingCountedChangesNothing) {
    CCurrentData d;
    d.Setup(MakeSetup(3, 1));
    FixtureProfile p(3, 1);
    p.Vel(0, 0) = 300;
    p.Amp(0, 0) = 77;
    p.pressure = 12345;
    ASSERT_TRUE(Feed(d, FixtureProfileRecord(0x21, p)));
    d.ComputeAverages(true);
    d.ComputeAverages(false);
    EXPECT_DOUBLE_EQ(d.m_cells[0].velocity[0], 0.3);
    EXPECT_EQ(d.m_cells[0].amplitude[0], 77);
    EXPECT_DOUBLE_EQ(d.m_pressure, 12.345);
    EXPECT_EQ(d.m_qualityCodes[0], 0);
    EXPECT_EQ(d.GetPingCount(), 1);
}

// The sum of the beams, 604, is more than one amplitude byte can hold, so it has to be formed in a
// wider type before the division.
TEST(CurrentDataTest, MeanAmplitudeIsTruncated) {
    CCurrentData d;
    d.Setup(MakeSetup(3, 1));
    FixtureProfile p(3, 1);
    p.Amp(0, 0) = 200;
    p.Amp(1, 0) = 201;
    p.Amp(2, 0) = 203;
    ASSERT_TRUE(Feed(d, FixtureProfileRecord(0x21, p)));
    EXPECT_EQ(d.m_cells[0].meanAmplitude, 201);  // 604 / 3
}

// The SNR of amplitudes below the noise level is negative.
TEST(CurrentDataTest, SnrIsSignedAndLogarithmOfZeroAmplitudeStaysFinite) {
    CCurrentData d;
    CurrentDataSetup s = MakeSetup(3, 1);
    s.noiseLevels[0] = 30;
    d.Setup(s);
    FixtureProfile p(3, 1);
    p.Amp(0, 0) = 20;
    ASSERT_TRUE(Feed(d, FixtureProfileRecord(0x21, p)));
    // The difference to the noise level is scaled by 0.43 dB per count: (20 - 30) x 0.43 = -4.3.
    // An unsigned subtraction would wrap to a large positive value.
    EXPECT_NEAR(d.m_cells[0].snr[0], -4.3, 1e-12);

    FixtureProfile q(3, 1);  // amplitudes 0, noise 0 counts as 1
    // This record kind uses 20 x log10(amplitude / noise) instead of a linear step. Zero counts as
    // 1 on both sides, so 0 over 0 gives log10(1) = 0 rather than an infinite or undefined result.
    ASSERT_TRUE(Feed(d, FixturePollixenRecord(0, q)));
    EXPECT_DOUBLE_EQ(d.m_cells[0].snr[1], 0.0);
    q.Amp(0, 0) = 0;
    q.Amp(2, 0) = 100;
    ASSERT_TRUE(Feed(d, FixturePollixenRecord(1, q)));
    // Beam 1 still has noise level 30 from the set-up, and its amplitude 0 counts as 1. Beam 3 has
    // 100 over 1, which is 40 dB.
    EXPECT_DOUBLE_EQ(d.m_cells[0].snr[0], 20.0 * std::log10(1.0 / 30.0));
    EXPECT_DOUBLE_EQ(d.m_cells[0].snr[2], 40.0);
}

// With coordinate system 2 the values belong to single beams, so no speed or direction is worked
// out from them. Nearly the same input in FullSentenceWithChecksum, under system 0, gives 0.22 and
// 26.6.
TEST(CurrentDataTest, BeamSentencesCarryZeroSpeedAndDirection) {
    CPinnedDateTime pinned;
    CScopedDateTimeText scope(&pinned);
    struct Case {
        int beams;
        std::string expected;  // without the checksum
    };
    // One beam leaves the speed and direction fields empty, while two to four beams print zeros.
    // The fourth beam lengthens the sentence: its velocity goes in before the speed, and its
    // amplitude after the other three.
    const Case cases[] = {
        {1, "$PVSKC,01.06.2009 12:34:56,1,0.10,,,,,C,50,,,,,"},
        {2, "$PVSKC,01.06.2009 12:34:56,1,0.10,0.20,,0.00,0.0,C,50,60,,,,"},
        {3, "$PVSKC,01.06.2009 12:34:56,1,0.10,0.20,-0.05,0.00,0.0,C,50,60,70,,,"},
        {4, "$PVSKC,01.06.2009 12:34:56,1,0.10,0.20,-0.05,0.40,0.00,0.0,C,50,60,70,80,,,,"},
    };
    for (const Case& c : cases) {
        CCurrentData d;
        d.Setup(MakeSetup(c.beams, 1, 2));
        FixtureProfile p(c.beams, 1);
        // Each case uses the first c.beams entries of both arrays.
        const int16_t v[] = {100, 200, -50, 400};
        const uint8_t a[] = {50, 60, 70, 80};
        for (int b = 0; b < c.beams; ++b) {
            p.Vel(b, 0) = v[b];
            p.Amp(b, 0) = a[b];
        }
        p.clock = FixtureClock{2009, 6, 1, 12, 34, 56};
        ASSERT_TRUE(Feed(d, FixtureAveragedProfileRecord(p)));
        const std::string s = d.FormatNmeaSentences();
        // With one cell there is one sentence, so the first '*' starts its checksum.
        EXPECT_EQ(s.substr(0, s.find('*')), c.expected) << c.beams;
    }
}

TEST(CurrentDataTest, FullSentenceWithChecksum) {
    CPinnedDateTime pinned;
    CScopedDateTimeText scope(&pinned);
    CCurrentData d;
    d.Setup(MakeSetup(3, 2, 0));
    FixtureProfile p(3, 2);
    p.Vel(0, 0) = 100;
    p.Vel(1, 0) = 200;
    p.Vel(2, 0) = -50;
    p.Amp(0, 0) = 50;
    p.Amp(1, 0) = 60;
    p.Amp(2, 0) = 70;
    p.clock = FixtureClock{2009, 6, 1, 12, 34, 56};
    ASSERT_TRUE(Feed(d, FixtureProfileRecord(0x21, p)));
    const std::string s = d.FormatNmeaSentences();
    // The cut falls after the line feed. The first sentence can then be held against a literal
    // checksum, while the second relies on AppendNmeaChecksum.
    const std::string first = s.substr(0, s.find('\n') + 1);
    EXPECT_EQ(first, "$PVSKC,01.06.2009 12:34:56,1,0.10,0.20,-0.05,0.22,26.6,C,50,60,70,,,*37\n");
    EXPECT_EQ(
        s.substr(first.size()),
        AppendNmeaChecksum("$PVSKC,01.06.2009 12:34:56,2,0.00,0.00,0.00,0.00,0.0,C,0,0,0,,,"));
}

TEST(CurrentDataTest, NewerPlatformProfileSetsTheGeometryAndItsScale) {
    CCurrentData d;
    // Nine cells differ from the two in the record on purpose: with newerPlatform set, the
    // record's geometry must overwrite the set-up instead of being refused.
    CurrentDataSetup s = MakeSetup(3, 9);
    s.newerPlatform = 1;
    d.Setup(s);
    FixtureProfile p(3, 2);
    p.Vel(1, 1) = 1234;
    p.Corr(2, 0) = 77;
    p.millis = 250;
    CRecordBuilder r = FixtureAveragedProfileRecord(p, 2);
    r.U8(25, 0x02).I16(48, 2000).I16(50, 300);          // 0.1 mm/s, 2 m cells, 0.3 m blanking
    r.I16(36, 500).U8(42, 60).U8(45, 70).I16(40, 999);  // extra cell: two of three beams
    ASSERT_TRUE(Feed(d, r));
    // The record's own scale applies: 1234 x 0.0001 = 0.1234. The set-up's 0.001 would give 1.234.
    EXPECT_DOUBLE_EQ(d.m_cells[1].velocity[1], 0.1234);
    EXPECT_EQ(d.m_cells[0].correlation[2], 77);
    EXPECT_EQ(d.m_setup.cells, 2);
    EXPECT_DOUBLE_EQ(d.m_setup.cellSize, 2.0);
    EXPECT_DOUBLE_EQ(d.m_setup.blanking, 0.3);
    // The extra cell shares the record's scale: 500 x 0.0001 = 0.05.
    EXPECT_DOUBLE_EQ(d.m_extraCell.velocity[0], 0.05);
    EXPECT_EQ(d.m_extraCell.amplitude[0], 60);
    EXPECT_EQ(d.m_extraCell.correlation[0], 70);
    // The 999 written for the third beam is ignored; if it were decoded, this would read 0.0999.
    EXPECT_DOUBLE_EQ(d.m_extraCell.velocity[2], 0.0);
    EXPECT_EQ(d.m_recordTime.wMilliseconds, 250);
}

// The caller's time goes to m_dataTime, while m_recordTime still takes the clock inside the
// record. Both have to stay available side by side.
TEST(CurrentDataTest, CallerTimeReplacesTheRecordTimeAsDataTime) {
    CCurrentData d;
    d.Setup(MakeSetup(3, 1));
    FixtureProfile p(3, 1);
    p.clock = FixtureClock{2011, 2, 3, 4, 5, 6};
    CSystemTime given;
    given.wYear = 2020;
    given.wMonth = 1;
    given.wDay = 1;
    ASSERT_TRUE(Feed(d, FixtureProfileRecord(0x24, p), false, &given));
    EXPECT_EQ(d.m_dataTime, given);
    EXPECT_EQ(d.m_recordTime.wYear, 2011);
    EXPECT_EQ(d.m_recordTime.wSecond, 6);
}

// Each ping carries velocity count 100 x its position in the stream.
class PingStream {
  public:
    explicit PingStream(CCurrentData& d) : m_d(d) {}
    bool Ping(int ensemble) {
        FixtureProfile p(3, 1);
        ++m_n;
        for (int b = 0; b < 3; ++b) {
            p.Vel(b, 0) = static_cast<int16_t>(100 * m_n);
            // Fits a byte for up to 25 pings; the longest stream here has six.
            p.Amp(b, 0) = static_cast<uint8_t>(10 * m_n);
        }
        p.clock = FixtureClock{2010, 1, 1, 0, m_n, 0};
        p.pressure = 1000 * m_n;
        // Stored before feeding, so that Again() can repeat exactly the same bytes.
        m_last = FixturePingRecord(p, ensemble).Finish();
        return Again();
    }
    // The protocol: the caller feeds a closing ping a second time.
    bool Again() { return m_d.AddRecord(nullptr, m_last.data(), m_last.size(), false); }

  private:
    CCurrentData& m_d;
    int m_n = 0;
    FixtureBytes m_last;
};

TEST(CurrentDataTest, EnsemblesOneTwoThreeOneTwoWithTheSecondFeed) {
    CCurrentData d;
    d.Setup(MakeSetup(3, 1));
    d.m_averaging = 1;
    PingStream s(d);
    for (int e : {1, 2, 3}) ASSERT_TRUE(s.Ping(e));
    EXPECT_EQ(d.GetPingsOutstanding(), 3);
    // The fourth ping, 0.4 m/s, closes the ensemble but is missing from its mean.
    ASSERT_TRUE(s.Ping(1));  // closes 1 2 3
    EXPECT_EQ(d.GetPingsOutstanding(), 0);
    EXPECT_EQ(d.GetPingCount(), 3);
    EXPECT_DOUBLE_EQ(d.m_cells[0].velocity[0], 0.2);  // (0.1 + 0.2 + 0.3) / 3
    EXPECT_EQ(d.m_cells[0].amplitude[0], 20);
    EXPECT_DOUBLE_EQ(d.m_pressure, 2.0);
    EXPECT_EQ(d.m_recordTime.wMinute, 1);  // the first ping's time
    ASSERT_TRUE(s.Again());                // the 1 starts the next ensemble
    ASSERT_TRUE(s.Ping(2));
    EXPECT_EQ(d.GetPingsOutstanding(), 2);
    // Without the second feed of ping 1 this average would hold 0.5 alone, as the next test shows.
    d.ComputeAverages(false);                          // the end of the data closes the last one
    EXPECT_DOUBLE_EQ(d.m_cells[0].velocity[1], 0.45);  // (0.4 + 0.5) / 2
    EXPECT_EQ(d.m_recordTime.wMinute, 4);
    // The last ensemble held two pings, yet the count keeps the 3 of the one that a ping closed.
    EXPECT_EQ(d.GetPingCount(), 3);
}

TEST(CurrentDataTest, EnsemblesOneTwoThreeOneTwoWithoutTheSecondFeed) {
    CCurrentData d;
    d.Setup(MakeSetup(3, 1));
    d.m_averaging = 1;
    PingStream s(d);
    // The fourth ping closes the first ensemble and is then lost, as it is not repeated. The fifth
    // opens the next one, so every mean below is that ping's own value: 0.5, 50, 5.0 and minute 5.
    for (int e : {1, 2, 3, 1, 2}) ASSERT_TRUE(s.Ping(e));
    // The second 1 belongs to no average; the next holds only the 2.
    EXPECT_EQ(d.GetPingsOutstanding(), 1);
    d.ComputeAverages(false);
    EXPECT_DOUBLE_EQ(d.m_cells[0].velocity[2], 0.5);
    EXPECT_EQ(d.m_cells[0].amplitude[2], 50);
    EXPECT_DOUBLE_EQ(d.m_pressure, 5.0);
    EXPECT_EQ(d.m_recordTime.wMinute, 5);
}

TEST(CurrentDataTest, PingsOneTwoOneCloseAnEnsembleOfTwo) {
    CCurrentData d;
    d.Setup(MakeSetup(3, 1));
    d.m_averaging = 1;
    PingStream s(d);
    ASSERT_TRUE(s.Ping(1));
    EXPECT_EQ(d.GetPingsOutstanding(), 1);
    ASSERT_TRUE(s.Ping(2));
    EXPECT_EQ(d.GetPingsOutstanding(), 2);
    ASSERT_TRUE(s.Ping(1));
    EXPECT_EQ(d.GetPingsOutstanding(), 0);
    EXPECT_EQ(d.GetPingCount(), 2);
    // (0.1 + 0.2) / 2; the closing ping's 0.3 stays out. Fed again, it counts as the first ping of
    // the next ensemble.
    EXPECT_DOUBLE_EQ(d.m_cells[0].velocity[0], 0.15);
    ASSERT_TRUE(s.Again());
    EXPECT_EQ(d.GetPingsOutstanding(), 1);
}

// Each ping is decoded at once and replaces the one before. The counter goes up when the ensemble
// number falls: at 2 to 1 and at 3 to 1, so twice. The values left are those of the sixth ping:
// 0.6 m/s, and amplitude 60 x 0.5 dB = 30.
TEST(CurrentDataTest, PingsWithoutAveragingCountEnsembleWraps) {
    CCurrentData d;
    d.Setup(MakeSetup(3, 1));
    PingStream s(d);
    for (int e : {1, 2, 1, 2, 3, 1}) ASSERT_TRUE(s.Ping(e));
    EXPECT_EQ(d.m_recordCounter, 2);
    EXPECT_EQ(d.m_lastRecordNumber, 1);
    EXPECT_DOUBLE_EQ(d.m_cells[0].velocity[0], 0.6);
    EXPECT_DOUBLE_EQ(d.m_cells[0].snr[0], 30.0);  // 0.5 dB steps
    EXPECT_EQ(d.GetPingsOutstanding(), 0);
}

TEST(CurrentDataTest, VelocimeterCountWrapAdvancesTheBurstCounterOnce) {
    CCurrentData d;
    d.Setup(MakeSetup(3, 1));
    FixtureProfile p(3, 1);
    struct Step {
        uint8_t count;
        int burst;
        int last;
    };
    // One object runs through all steps, since each result depends on the count before it. The
    // running number is 256 x burst + count: after the wrap 256 x 1 + 0 = 256, so it goes on
    // rising where the byte starts over.
    const Step steps[] = {{254, 0, 254}, {255, 0, 255}, {0, 1, 256}, {1, 1, 257}};
    for (const Step& st : steps) {
        ASSERT_TRUE(Feed(d, FixtureVelocimeterRecord(st.count, p)));
        EXPECT_EQ(d.m_recordCounter, st.count);
        EXPECT_EQ(d.m_burstCounter, st.burst) << int(st.count);
        EXPECT_EQ(d.m_lastRecordNumber, st.last);
    }
}

TEST(CurrentDataTest, NoiseRecords) {
    struct Case {
        uint8_t id;
        uint16_t first;
    };
    // Id 0x50 raises a noise level of zero to 1, while the other two ids store the zero as it is.
    for (const Case& c : {Case{0x50, 1}, Case{0x12, 0}, Case{0x41, 0}}) {
        CCurrentData d;
        CurrentDataSetup s = MakeSetup(3, 1);
        // A start value unlike any expected result shows that the record really overwrote it.
        s.noiseLevels[0] = 9;
        d.Setup(s);
        ASSERT_TRUE(Feed(d, FixtureNoiseRecord(c.id, {0, 7, 8, 9})));
        EXPECT_EQ(d.m_noiseLevels[0], c.first) << int(c.id);
        EXPECT_EQ(d.m_noiseLevels[1], 7);
        EXPECT_EQ(d.m_noiseLevels[3], 9);
    }
}

TEST(CurrentDataTest, PollixenStatusGivesTheCells) {
    CCurrentData d;
    // The set-up has one cell and the record four. This kind takes its cell count from the status
    // byte, so the difference is no reason to refuse it.
    d.Setup(MakeSetup(1, 1));
    FixtureProfile p(1, 4);  // status 0x0C: ((0x0C / 4) & 7) + 1 = 4 cells
    ASSERT_TRUE(Feed(d, FixturePollixenRecord(3, p)));
    EXPECT_EQ(d.m_status, 0x0C);
    EXPECT_EQ(d.m_cellsInUse, 4);
}

TEST(CurrentDataTest, ProcessedRecordFlaggedCellAddsNothingAndMaskedValuesReadAsMinusNine) {
    CCurrentData d;
    d.Setup(MakeSetup(3, 2));
    d.m_averaging = 1;
    // Cell 0 is flagged and cell 1 is good, so one record shows both paths: the flagged cell
    // raises its flagged count alone, the good one its valid count.
    FixtureProcessedProfile p = Processed(2, {1, 3}, 100);
    p.cellFlags[0] = 0x04;
    ASSERT_TRUE(Feed(d, FixtureProcessedRecord(p), true));
    EXPECT_EQ(d.m_flaggedCounts[0], 1);
    EXPECT_EQ(d.m_validCounts[0], 0);
    EXPECT_DOUBLE_EQ(d.m_cells[0].velocity[0], 0.0);
    EXPECT_DOUBLE_EQ(d.m_cells[0].snr[0], 0.0);
    // The cell flags are stored even for a cell whose values are left out.
    EXPECT_EQ(d.m_cellFlags[0], 0x04);
    EXPECT_EQ(d.m_validCounts[1], 1);
    EXPECT_DOUBLE_EQ(d.m_cells[1].velocity[2], 0.1);
    EXPECT_EQ(d.GetPingsOutstanding(), 0);  // processed records count no pings

    // A second object without averaging: masked values are decoded to -9 directly, and the quality
    // code of the cell stays at 3.
    CCurrentData e;
    e.Setup(MakeSetup(3, 1));
    FixtureProcessedProfile m = Processed(1, {3}, 100);
    m.Snr(1, 0) = 0xFFFF;
    m.Vel(2, 0) = -32768;
    ASSERT_TRUE(Feed(e, FixtureProcessedRecord(m)));
    EXPECT_DOUBLE_EQ(e.m_cells[0].snr[1], -9.0);
    EXPECT_DOUBLE_EQ(e.m_cells[0].velocity[2], -9.0);
    EXPECT_DOUBLE_EQ(e.m_cells[0].velocity[0], 0.1);
    EXPECT_EQ(e.m_qualityCodes[0], 3);
}

// The refusal must leave the cell count and m_decoded as they were, so that the same object still
// accepts a matching record afterwards.
TEST(CurrentDataTest, ProfileOfAnotherCellCountIsRefused) {
    CCurrentData d;
    d.Setup(MakeSetup(3, 5));
    FixtureProfile p(3, 4);
    EXPECT_FALSE(Feed(d, FixtureProfileRecord(0x20, p)));
    EXPECT_EQ(d.m_cellsInUse, 5);
    EXPECT_EQ(d.m_decoded, 0);
    FixtureProfile q(3, 5);
    EXPECT_TRUE(Feed(d, FixtureProfileRecord(0x20, q)));
    EXPECT_EQ(d.m_decoded, 1);
}

TEST(CurrentDataTest, CsvHeaderDistances) {
    struct Case {
        uint8_t zCell;
        uint8_t highRes;
        std::string cells;
    };
    // Plain cells lie at 0.5 + 1.0 = 1.5 m and one cell size further at 2.5 m. A Z cell comes
    // first at 0.0 m with the next at 1.0 m, and high resolution adds a second decimal.
    const Case cases[] = {
        {0, 0, "Speed#1(1.5m),Dir#1(1.5m),Speed#2(2.5m),Dir#2(2.5m),\n"},
        {1, 0, "Speed#1(0.0m),Dir#1(0.0m),Speed#2(1.0m),Dir#2(1.0m),\n"},
        {0, 1, "Speed#1(1.50m),Dir#1(1.50m),Speed#2(2.50m),Dir#2(2.50m),\n"},
    };
    for (const Case& c : cases) {
        CCurrentData d;
        CurrentDataSetup s = MakeSetup(3, 2);
        s.zCellHead = c.zCell;
        s.highResolution = c.highRes;
        d.Setup(s);
        EXPECT_EQ(d.FormatCsvHeader(","),
                  "DateTime,Battery,Heading,Pitch,Roll,Pressure,Temperature,AnalogIn1,AnalogIn2," +
                      c.cells);
    }
}

// A record of every decoded kind, valid for a set-up of 3 beams and 2 cells.
std::vector<FixtureBytes> ValidRecords() {
    FixtureProfile p(3, 2);
    // Every entry gets its own value, beginning with velocities 1, 11 and 21.
    for (size_t i = 0; i < p.velocity.size(); ++i) {
        p.velocity[i] = static_cast<int16_t>(10 * i + 1);
        p.amplitude[i] = static_cast<uint8_t>(40 + i);
        p.correlation[i] = static_cast<uint8_t>(60 + i);
    }
    // The point and velocimeter records carry a single cell, whatever the set-up says.
    FixtureProfile one(3, 1);
    std::vector<FixtureBytes> out;
    for (uint8_t id : {0x01, 0x70, 0x80, 0x81}) out.push_back(FixturePointRecord(id, one).Finish());
    out.push_back(FixtureVelocimeterRecord(5, one).Finish());
    out.push_back(FixturePollixenRecord(5, p).Finish());
    // 0x27 is decoded too, but no id table row makes such a record valid.
    for (uint8_t id : {0x20, 0x21, 0x24, 0x28, 0x40})
        out.push_back(FixtureProfileRecord(id, p).Finish());
    out.push_back(FixtureAmplitudeRecord(p).Finish());
    out.push_back(FixtureAveragedProfileRecord(p, 3).Finish());
    out.push_back(FixturePingRecord(p, 1).Finish());
    out.push_back(FixtureProcessedRecord(Processed(2, {3, 1}, 5)).Finish());
    for (uint8_t id : {0x12, 0x50, 0x41})
        out.push_back(FixtureNoiseRecord(id, {1, 2, 3, 4}).Finish());
    // The length follows from the 20 stored at offset 4: 3 x 20 + 10 = 70 bytes. A shorter record
    // with the same count no longer fits.
    CRecordBuilder check(0x07, 3 * 20 + 10);
    check.U16(4, 20);
    out.push_back(check.Finish());
    out.push_back(CRecordBuilder(0x42, 2 + 34).Finish());
    return out;
}

// Every record decodes in the exact bytes it needs; every shorter length of
// the same bytes is refused, and so is every shorter record whose frame has
// been made consistent again (size word and checksum) but whose layout no
// longer fits. Each buffer is exactly as long as the bytes given, so the
// sanitizer build sees any read past them.
TEST(CurrentDataTest, EveryTruncationIsRefused) {
    for (const bool averaging : {false, true}) {
        for (const FixtureBytes& full : ValidRecords()) {
            const unsigned id = full[1];
            {
                // The full record has to decode first; otherwise the refusals below would prove
                // nothing about the length.
                CCurrentData d;
                d.Setup(MakeSetup(3, 2));
                d.m_averaging = averaging;
                EXPECT_TRUE(d.AddRecord(nullptr, full.data(), full.size(), false))
                    << std::hex << id;
            }
            for (size_t len = 0; len < full.size(); ++len) {
                // A new object for each length ties m_decoded == 0 to this one attempt.
                CCurrentData d;
                d.Setup(MakeSetup(3, 2));
                d.m_averaging = averaging;
                std::vector<uint8_t> cut(full.begin(), full.begin() + len);
                // data() of an empty vector may or may not be null, so length 0 passes a null
                // pointer explicitly.
                EXPECT_FALSE(d.AddRecord(nullptr, cut.empty() ? nullptr : cut.data(), len, false))
                    << std::hex << id << " " << std::dec << len;
                EXPECT_EQ(d.m_decoded, 0);
            }
            if (id == 0x10 || id == 0x51) continue;  // their frame gives a fixed size
            // The size field counts 16-bit words, so the length moves in steps of two.
            for (size_t len = 8; len < full.size(); len += 2) {
                std::vector<uint8_t> rec(full.begin(), full.begin() + len);
                // The size goes in low byte first; a record of 30 bytes stores 15. It has to be
                // written before the checksum, which covers every word except the last.
                rec[2] = static_cast<uint8_t>(len / 2);
                rec[3] = static_cast<uint8_t>((len / 2) >> 8);
                const uint16_t sum = FixtureWordSum(rec.data(), len / 2 - 1);
                rec[len - 2] = static_cast<uint8_t>(sum);
                rec[len - 1] = static_cast<uint8_t>(sum >> 8);
                CCurrentData d;
                d.Setup(MakeSetup(3, 2));
                d.m_averaging = averaging;
                // Some ids read their cells from the size: those still
                // decode the cells that fit. None may read past the bytes.
                (void)d.AddRecord(nullptr, rec.data(), rec.size(), false);
                // Even a count worked out from the size may not exceed the two cells of the
                // set-up.
                EXPECT_LE(d.m_cellsInUse, 2);
            }
        }
    }
}

TEST(CurrentDataTest, CountsBeyondTheLimitsAreRefused) {
    CCurrentData d;
    d.Setup(MakeSetup(3, 1));
    FixtureProfile p(3, 1);
    CRecordBuilder ping = FixturePingRecord(p, 1);
    // 257 is 256 + 1, split over two bytes. A decoder that looked at the low byte alone would see
    // one cell and accept the record.
    ping.U8(52, 1).U8(35, 1);  // 257 cells in a one-cell record
    EXPECT_FALSE(Feed(d, ping));
    FixtureProcessedProfile q(3, 1);
    CRecordBuilder processed = FixtureProcessedRecord(q);
    processed.U8(12, 5);  // five beams
    EXPECT_FALSE(Feed(d, processed));
    // Puts the beams back to three, so that this time the cell count is the reason for the
    // refusal.
    processed.U8(12, 3).U8(13, 2);  // two cells in a one-cell record
    EXPECT_FALSE(Feed(d, processed));
    // Here the record is valid and the set-up is at fault: five beams are more than can be
    // decoded.
    CurrentDataSetup five = MakeSetup(5, 1);
    d.Setup(five);
    EXPECT_FALSE(Feed(d, FixtureProfileRecord(0x21, p)));
    EXPECT_EQ(d.m_decoded, 0);
}

TEST(CurrentDataTest, BadChecksumIsRefusedAndChangesNothing) {
    CCurrentData d;
    d.Setup(MakeSetup(3, 1));
    FixtureProfile p(3, 1);
    p.Vel(0, 0) = 500;
    CRecordBuilder r = FixtureProfileRecord(0x21, p);
    // Shifts the stored sum by one while the contents stay intact, so nothing but the checksum can
    // cause the refusal.
    r.ChecksumDelta(1);
    EXPECT_FALSE(Feed(d, r));
    EXPECT_DOUBLE_EQ(d.m_cells[0].velocity[0], 0.0);
    EXPECT_EQ(d.m_decoded, 0);
    // A known id with a valid frame is accepted and counted even though no values are taken from
    // it.
    EXPECT_TRUE(Feed(d, CRecordBuilder(0x02, 32)));  // known, decodes nothing
    EXPECT_EQ(d.m_decoded, 1);
}

}  // namespace
