/*
 * Feeds records to CGraphData as a load does and checks what its getters hand back: Allocate sizes
 * the arrays, AddRecord sums ensembles into an open bin, and FinishAll closes the last one. A bin
 * still open is not counted, so the series, grid and profile checks come after FinishAll. The
 * Ensemble records carry numbers that encode their type and cell, so a value kept in the wrong
 * array or slot comes out as a wrong number. Buffers for the grid getters are pre-filled with -1,
 * which makes a write past the returned count visible.
 */
#include "documents/graphdata.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "core/kvconf.h"
#include "tests/fixtures/profilerecords.h"

namespace {

// What a bin holds where it has no value. It is stored rather than computed and is exact in a
// float, so the tests compare it with EXPECT_EQ.
constexpr float kMissing = -99999.0f;

// 2024-03-01 00:00:00 plus a number of milliseconds.
CSystemTime At(int64_t ms) {
    // Negative offsets are used too: -600 s gives 2024-02-29 23:50:00, which lies before the first
    // bin of the grid tests.
    SYSTEMTIME st;
    st.wYear = 2024;
    st.wMonth = 3;
    st.wDay = 1;
    CSystemTime t(st);
    EXPECT_TRUE(t.AddMilliseconds(ms));
    return t;
}
CSystemTime AtSeconds(int64_t s) { return At(s * 1000); }

// Known values of one ensemble: per-cell type k of cell c holds
// base + 10 k + c, per-bin type k holds base + k (the analog inputs in raw
// counts). base is a whole number, so that every value and every mean of
// them is exact in a float.
struct Ensemble {
    CProfileData profile;
    CSensorData sensor;

    // Writes cells 0 to cells - 1 and leaves the others as they were. With base 1, cell 2 of type
    // 3 (enu[1]) gets 1 + 30 + 2 = 33. The step of 10 per type keeps the numbers of two types
    // apart as long as there are fewer than ten cells.
    void Fill(int cells, int base) {
        for (int c = 0; c < cells; ++c) {
            auto v = [&](int k) { return base + 10 * k + c; };
            // Amplitudes and correlations are 16-bit counts in the record; the bases used here
            // stay far below that range.
            auto u = [&](int k) { return static_cast<uint16_t>(v(k)); };
            ProfileCellOutput& o = profile.m_outputs[c];
            CurrentCell& cell = profile.m_cells[c];
            o.speed = v(0);
            o.direction = v(1);
            for (int k = 0; k < 3; ++k) o.enu[k] = v(2 + k);
            for (int k = 0; k < 3; ++k) o.xyz[k] = v(5 + k);
            for (int k = 0; k < 4; ++k) o.beam[k] = v(8 + k);
            for (int k = 0; k < 4; ++k) cell.snr[k] = v(12 + k);
            cell.meanSnr = v(16);
            for (int k = 0; k < 4; ++k) cell.amplitude[k] = u(17 + k);
            cell.meanAmplitude = u(21);
            for (int k = 0; k < 4; ++k) cell.correlation[k] = u(22 + k);
            cell.meanCorrelation = u(26);
        }
        profile.m_pressure = base + 27;
        sensor.m_temperature = base + 28;
        sensor.m_soundSpeed = base + 29;
        sensor.m_heading = base + 30;
        sensor.m_pitch = base + 31;
        sensor.m_roll = base + 32;
        sensor.m_analogInput1 = static_cast<uint16_t>(base + 33);
        sensor.m_analogInput2 = static_cast<uint16_t>(base + 34);
        sensor.m_battery = base + 35;
        // This word is averaged as type 36, and two of its bits also choose among the wakeup
        // series 41 to 44. Those series follow the last ensemble and not a mean, so ExpectMeans
        // does not look at them.
        sensor.m_statusWord = static_cast<uint16_t>(base + 36);
        sensor.m_errorWord = static_cast<uint16_t>(base + 37);
        profile.m_recordCounter = base + 46;
    }
};

// The per-bin types whose bins hold the mean of their ensembles. Types 41 to 44 are absent because
// the last status word sets them.
const int kAveragedBinTypes[] = {27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 46};

// Reads one stored value through GetSeries. A bin that is not there, or a type without an array,
// gives 12345, which is neither kMissing nor a mean expected here, so the comparison fails instead
// of reading past the array.
float ValueAt(const CGraphData& g, int type, int cell, int bin) {
    const double* times = nullptr;
    const float* values = nullptr;
    if (g.GetSeries(&times, &values, type, cell) <= bin || !values) return 12345.0f;
    return values[bin];
}

// Every array at a bin: the per-cell means of a base mean m, the per-bin
// averaged ones (the analog inputs scaled by s1 and s2).
void ExpectMeans(const CGraphData& g, int cells, int bin, float m, float s1 = 1, float s2 = 1) {
    for (int k = 0; k <= 26; ++k)
        for (int c = 0; c < cells; ++c)
            EXPECT_FLOAT_EQ(ValueAt(g, k, c, bin), m + 10 * k + c) << "type " << k << " cell " << c;
    for (int k : kAveragedBinTypes) {
        // Type 33 with a base mean of 3 and s1 = 2 must read (3 + 33) * 2 = 72; type 34 with s2 =
        // 0.5 must read (3 + 34) * 0.5 = 18.5.
        float expected = m + k;
        if (k == 33) expected *= s1;
        if (k == 34) expected *= s2;
        EXPECT_FLOAT_EQ(ValueAt(g, k, -1, bin), expected) << "type " << k;
    }
}

void ExpectAllMissing(const CGraphData& g, int cells, int bin) {
    for (int k = 0; k <= 26; ++k)
        for (int c = 0; c < cells; ++c)
            EXPECT_EQ(ValueAt(g, k, c, bin), kMissing) << "type " << k << " cell " << c;
    for (int k : kAveragedBinTypes) EXPECT_EQ(ValueAt(g, k, -1, bin), kMissing) << k;
    // The wakeup series must be empty as well; they need their own loop since kAveragedBinTypes
    // does not list them.
    for (int k = 41; k <= 44; ++k) EXPECT_EQ(ValueAt(g, k, -1, bin), kMissing) << k;
}

TEST(GraphDataTest, EnsemblesAreAveragedIntoBinsOfTheInterval) {
    CGraphData g;
    // Four beams, three cells, room for ten bins of 60 s.
    ASSERT_TRUE(g.Allocate(4, 3, 10, 60));
    g.SetSensorScales(2.0, 0.5);
    Ensemble e;
    // Bin 0: bases 1, 2, 6 (mean 3); bin 1: base 10 alone; bin 2: bases 4, 8.
    const struct {
        // The ensemble at 60 s is a full interval after the one that opened bin 0, so it opens bin
        // 1. The one at 125 s comes 65 s after that and opens bin 2, which 150 s then joins.
        int64_t seconds;
        int base;
    } adds[] = {{0, 1}, {20, 2}, {40, 6}, {60, 10}, {125, 4}, {150, 8}};
    for (const auto& a : adds) {
        e.Fill(3, a.base);
        ASSERT_TRUE(
            g.AddRecord(AtSeconds(a.seconds), e.profile, e.sensor, CGraphData::kAddEnsemble));
    }
    EXPECT_EQ(g.GetBinCount(), 2);  // the last bin is still open
    // Closes the open bin and returns the total. A repeated call must not add an empty bin.
    EXPECT_EQ(g.FinishAll(), 3);
    EXPECT_EQ(g.FinishAll(), 3);  // nothing open any more
    EXPECT_EQ(g.GetNumberOfCells(), 3);
    ExpectMeans(g, 3, 0, 3.0f, 2, 0.5f);
    ExpectMeans(g, 3, 1, 10.0f, 2, 0.5f);
    ExpectMeans(g, 3, 2, 6.0f, 2, 0.5f);

    // A bin carries the time of its last ensemble.
    const double* times = nullptr;
    // GetSeries hands out pointers to the bin times and to one type's values; the tests read them
    // without freeing anything.
    const float* values = nullptr;
    ASSERT_EQ(g.GetSeries(&times, &values, 0, 0), 3);
    EXPECT_DOUBLE_EQ(times[0], AtSeconds(40).ToVariantTimeMs());
    EXPECT_DOUBLE_EQ(times[1], AtSeconds(60).ToVariantTimeMs());
    EXPECT_DOUBLE_EQ(times[2], AtSeconds(150).ToVariantTimeMs());
    EXPECT_EQ(g.GetFirstTime(), AtSeconds(0));
    EXPECT_EQ(g.GetLastTime(), AtSeconds(150));
}

TEST(GraphDataTest, EveryBinOfALongLoadKeepsItsPlace) {
    // The counts lie on both sides of 16 and go well beyond it. The capacity equals the number of
    // bins, so the last bin takes the last slot.
    for (const int bins : {15, 16, 17, 32, 70}) {
        SCOPED_TRACE(bins);
        CGraphData g;
        ASSERT_TRUE(g.Allocate(4, 5, bins, 60));
        Ensemble e;
        for (int b = 0; b < bins; ++b) {
            e.Fill(5, 3 * b);
            ASSERT_TRUE(g.AddRecord(AtSeconds(60 * b), e.profile, e.sensor, 0));
            // The pair 3b and 3b + 2 averages to 3b + 1. Neighbouring bins thus differ by 3 in
            // each averaged value, and a bin that is lost, doubled or moved shows up: bin 16 must
            // read 49 for type 0, cell 0.
            e.Fill(5, 3 * b + 2);
            ASSERT_TRUE(g.AddRecord(AtSeconds(60 * b + 30), e.profile, e.sensor, 0));
        }
        ASSERT_EQ(g.FinishAll(), bins);
        for (int b = 0; b < bins; ++b) ExpectMeans(g, 5, b, 3.0f * b + 1);
    }
}

TEST(GraphDataTest, WakeupSeriesAreSetByTheLastEnsembleOfABin) {
    // Bits 5 and 4 of the status byte: (0,0) 1.0, (1,0) 2.0, (0,1) 3.0, (1,1) 4.0,
    // each in its own series.
    const uint16_t statuses[] = {0x00, 0x20, 0x10, 0x30, 0xCF};
    const int series[] = {41, 42, 43, 44, 41};
    CGraphData g;
    ASSERT_TRUE(g.Allocate(3, 1, 8, 10));
    Ensemble e;
    e.Fill(1, 0);
    for (int i = 0; i < 5; ++i) {
        // If the first ensemble counted, each bin would end up in series 44.
        e.sensor.m_statusWord = 0x30;  // overwritten by the bin's last ensemble
        ASSERT_TRUE(g.AddRecord(AtSeconds(10 * i), e.profile, e.sensor, 0));
        e.sensor.m_statusWord = statuses[i];
        ASSERT_TRUE(g.AddRecord(AtSeconds(10 * i + 5), e.profile, e.sensor, 0));
    }
    ASSERT_EQ(g.FinishAll(), 5);
    // One of the four series gets a number, s - 40, and the other three stay missing: status 0x10
    // puts 3.0 into series 43.
    for (int i = 0; i < 5; ++i)
        for (int s = 41; s <= 44; ++s)
            EXPECT_EQ(ValueAt(g, s, 0, i), s == series[i] ? s - 40.0f : kMissing)
                << "bin " << i << " series " << s;
}

TEST(GraphDataTest, TheBinClosesNoMoreThanNineMillisecondsShortOfTheInterval) {
    const struct {
        // The interval is 60000 ms. At 59991 ms the record is 9 ms short and still opens a bin; at
        // 59990 ms it is 10 ms short and joins the first one. A record 5 s earlier than the first
        // also joins, so time running backwards opens nothing.
        int64_t apartMs;
        int bins;
    } cases[] = {{59995, 2}, {59991, 2}, {59990, 1}, {60000, 2}, {0, 1}, {-5000, 1}};
    for (const auto& c : cases) {
        CGraphData g;
        ASSERT_TRUE(g.Allocate(3, 1, 4, 60));
        Ensemble e;
        e.Fill(1, 0);
        // Starting at 100 s keeps the record of the -5000 ms case after the start of the day.
        ASSERT_TRUE(g.AddRecord(At(100000), e.profile, e.sensor, 0));
        ASSERT_TRUE(g.AddRecord(At(100000 + c.apartMs), e.profile, e.sensor, 0));
        EXPECT_EQ(g.FinishAll(), c.bins) << c.apartMs;
    }
}

TEST(GraphDataTest, GapBinsAreMissingOrFilledWithTheCurrentValues) {
    CGraphData g;
    ASSERT_TRUE(g.Allocate(4, 2, 5, 60));
    g.SetSensorScales(2.0, 0.5);
    Ensemble e;
    e.Fill(2, 5);
    ASSERT_TRUE(g.AddRecord(AtSeconds(0), e.profile, e.sensor, CGraphData::kAddEnsemble));
    // The record passed still holds base 5, yet the gap bin must come out missing. The filled gap
    // after it takes the same values as data. Each of the two calls makes a bin of its own.
    ASSERT_TRUE(g.AddRecord(AtSeconds(60), e.profile, e.sensor, CGraphData::kAddGap));
    ASSERT_TRUE(g.AddRecord(AtSeconds(120), e.profile, e.sensor, CGraphData::kAddFilledGap));
    e.Fill(2, 9);
    ASSERT_TRUE(g.AddRecord(AtSeconds(180), e.profile, e.sensor, CGraphData::kAddEnsemble));
    // Four bins: the two ensembles and the two kinds of gap between them.
    ASSERT_EQ(g.FinishAll(), 4);
    ExpectMeans(g, 2, 0, 5.0f, 2, 0.5f);
    ExpectAllMissing(g, 2, 1);
    ExpectMeans(g, 2, 2, 5.0f, 2, 0.5f);
    ExpectMeans(g, 2, 3, 9.0f, 2, 0.5f);
    const double* times = nullptr;
    const float* values = nullptr;
    // Type 27 has one value per bin, so the cell argument does not matter here.
    ASSERT_EQ(g.GetSeries(&times, &values, 27, 0), 4);
    EXPECT_DOUBLE_EQ(times[1], AtSeconds(60).ToVariantTimeMs());  // the gap's time
}

TEST(GraphDataTest, TheLibrariesMaskedValueBecomesTheMissingValue) {
    CGraphData g;
    ASSERT_TRUE(g.Allocate(3, 4, 4, 60));
    Ensemble e;
    e.Fill(4, 1);
    e.profile.m_outputs[0].speed = -9.0;
    // This is 0.00009 away from -9 and counts as masked; the next value is 0.0002 away and is
    // kept.
    e.profile.m_outputs[1].speed = -9.00009;
    e.profile.m_outputs[2].speed = -8.9998;  // outside the tolerance
    e.profile.m_outputs[3].enu[0] = -9.0;
    e.sensor.m_heading = -9.0;
    ASSERT_TRUE(g.AddRecord(AtSeconds(0), e.profile, e.sensor, 0));
    // Two ensembles whose mean is -9: the mean is masked, not the record.
    e.Fill(4, 1);
    // Neither -8 nor -10 is the masked value, but their mean is -9. The comparison is therefore
    // made on the finished mean, and the bin reads as missing.
    e.profile.m_outputs[0].direction = -8.0;
    ASSERT_TRUE(g.AddRecord(AtSeconds(60), e.profile, e.sensor, 0));
    e.profile.m_outputs[0].direction = -10.0;
    ASSERT_TRUE(g.AddRecord(AtSeconds(70), e.profile, e.sensor, 0));
    ASSERT_EQ(g.FinishAll(), 2);
    EXPECT_EQ(ValueAt(g, 0, 0, 0), kMissing);
    EXPECT_EQ(ValueAt(g, 0, 1, 0), kMissing);
    EXPECT_FLOAT_EQ(ValueAt(g, 0, 2, 0), -8.9998f);
    EXPECT_EQ(ValueAt(g, 2, 3, 0), kMissing);
    EXPECT_FLOAT_EQ(ValueAt(g, 3, 3, 0), 1 + 30 + 3);  // other arrays of the cell keep their value
    EXPECT_EQ(ValueAt(g, 30, 0, 0), kMissing);
    EXPECT_EQ(ValueAt(g, 1, 0, 1), kMissing);
    EXPECT_FLOAT_EQ(ValueAt(g, 1, 1, 1), 1 + 10 + 1);
}

// Processed profiles of three beams decoded by the record class, with the
// quality code q of each cell.
FixtureBytes ProcessedRecord(const std::vector<uint8_t>& quality, int16_t velocity) {
    // The quality list sets the number of cells. The three beams and all cells share one velocity,
    // so a mean depends just on which ensembles were counted.
    const int cells = static_cast<int>(quality.size());
    FixtureProcessedProfile p(3, cells);
    for (int c = 0; c < cells; ++c) {
        p.quality[c] = quality[c];
        for (int b = 0; b < 3; ++b) {
            p.Vel(b, c) = velocity;
            p.Snr(b, c) = 1500;  // 15 dB
        }
    }
    return FixtureProcessedRecord(p).Finish();
}

// Prepares the record class before its first AddRecord: first the layout and scales, then the
// transforms. With a velocity scale of 0.001, a stored 100 is read back as 0.1.
void SetupProfile(CProfileData& d, int cells, bool zCell) {
    CurrentDataSetup s{};
    s.family = 2;
    s.beams = 3;
    s.cells = cells;
    // The head's Z-cell flag is set apart from the one given to CGraphData::SetGeometry, so that
    // the test can make the two disagree.
    s.zCellHead = zCell ? 1 : 0;
    s.coordinateSystem = 2;
    s.averageInterval = 60;
    s.blanking = 0.5;
    s.cellSize = 1.0;
    s.velocityScale = 0.001;
    d.Setup(s);
    ProfileGeometry geometry;
    geometry.blanking = 0.5;
    geometry.cellSize = 1.0;
    // The transforms take a beam matrix, and the family's standard one is used since no instrument
    // file is read here.
    CKvConf::GetFamilyBeamMatrix(kFamilyProfiler, geometry.headMatrix);
    d.SetupTransforms(geometry);
}

TEST(GraphDataTest, CellsWithQualityCodeOneAreLeftOut) {
    constexpr int kCells = 8;
    // The Z-cell (cell 0) is kept when the graph data's geometry has one,
    // whatever the record's head says.
    const struct { bool head, geometry; } zCells[] = {{false, false}, {false, true}, {true, true}};
    for (const auto& z : zCells) {
        SCOPED_TRACE(testing::Message() << "head " << z.head << " geometry " << z.geometry);
        const bool zCell = z.geometry;
        CProfileData profile;
        CSensorData sensor;
        SetupProfile(profile, kCells, z.head);
        CGraphData g;
        ASSERT_TRUE(g.Allocate(3, kCells, 4, 60));
        // The fourth argument is the Z-cell flag that decides whether a flagged cell 0 is still
        // averaged.
        g.SetGeometry(0.5, 1.0, 0.0, zCell, false, false);
        // Bin 0: cell 5 flagged in both ensembles, cell 2 in one; cell 0 in
        // both (kept with a Z-cell). Bin 1: nothing flagged.
        std::vector<uint8_t> quality(kCells, 3);
        quality[0] = quality[5] = 1;
        const struct {
            int64_t seconds;
            int16_t velocity;
            int flagged2;
        } adds[] = {{0, 100, 1}, {30, 300, 0}, {60, 500, 0}};
        for (const auto& a : adds) {
            quality[2] = a.flagged2 ? 1 : 3;
            // The third record starts bin 1 with nothing flagged, which clears cells 0 and 5 as
            // well.
            if (a.seconds == 60) std::fill(quality.begin(), quality.end(), 3);
            const FixtureBytes bytes = ProcessedRecord(quality, a.velocity);
            // The order matters: the record is decoded, cells are selected and the profile is
            // computed before AddRecord takes the outputs. Without the computation the graph data
            // would average the results of the record before.
            ASSERT_TRUE(profile.AddRecord(nullptr, bytes.data(), bytes.size(), true));
            profile.SelectCells(-1, nullptr, nullptr);
            ASSERT_TRUE(profile.ComputeProfile(0.0, 0.0, 0.0, 0));
            ASSERT_TRUE(g.AddRecord(AtSeconds(a.seconds), profile, sensor, 0));
        }
        ASSERT_EQ(g.FinishAll(), 2);
        for (int k = 0; k <= 26; ++k) {
            // Cell 5 was flagged in both ensembles of bin 0, so nothing was summed and each
            // per-cell type is missing. In bin 1 the same cell has values again, so a flag does
            // not carry over.
            EXPECT_EQ(ValueAt(g, k, 5, 0), kMissing) << k;
            if (!zCell) {
                EXPECT_EQ(ValueAt(g, k, 0, 0), kMissing) << k;
            }
            EXPECT_NE(ValueAt(g, k, 5, 1), kMissing) << k;
        }
        EXPECT_FLOAT_EQ(ValueAt(g, 8, 1, 0), 0.2f);  // beam 1: mean of 0.1 and 0.3
        EXPECT_FLOAT_EQ(ValueAt(g, 8, 2, 0), 0.3f);  // the one unflagged ensemble
        EXPECT_FLOAT_EQ(ValueAt(g, 12, 2, 0), 15.0f);
        if (zCell) {
            // Cell 0 was flagged twice too, but as the Z-cell it keeps the mean of 0.1 and 0.3.
            EXPECT_FLOAT_EQ(ValueAt(g, 8, 0, 0), 0.2f);
        }
        EXPECT_FLOAT_EQ(ValueAt(g, 8, 5, 1), 0.5f);
    }
}

TEST(GraphDataTest, OnePingPerBinWithIntervalZero) {
    CGraphData g;
    // With interval 0 a later time is enough to open a bin, and the 9 ms allowance has no part in
    // it.
    ASSERT_TRUE(g.Allocate(4, 1, 6, 0));
    Ensemble e;
    // Pings 500 ms apart; two with equal times share a bin; 5 ms apart opens one.
    const int64_t ms[] = {0, 500, 500, 1000, 1005};
    // The two pings at 500 ms have bases 2 and 4 and share bin 1, hence the mean 3 below.
    const int bases[] = {1, 2, 4, 7, 9};
    for (int i = 0; i < 5; ++i) {
        e.Fill(1, bases[i]);
        ASSERT_TRUE(g.AddRecord(At(ms[i]), e.profile, e.sensor, 0));
    }
    ASSERT_EQ(g.FinishAll(), 4);
    ExpectMeans(g, 1, 0, 1.0f);
    ExpectMeans(g, 1, 1, 3.0f);
    ExpectMeans(g, 1, 2, 7.0f);
    ExpectMeans(g, 1, 3, 9.0f);
    // The bin index of a time is its ping's index.
    const struct {
        int64_t ms;
        int index;
    } cases[] = {{-1, -1}, {0, 0}, {499, 0}, {500, 1}, {999, 1}, {1000, 2}, {1005, 3}, {99999, 3}};
    // The result is the last bin that is not later than the time: 499 ms still belongs to bin 0.
    // Times before the first ping give -1, and times after the last one stay at bin 3.
    for (const auto& c : cases) EXPECT_EQ(g.GetBinIndex(At(c.ms)), c.index) << c.ms;
}

TEST(GraphDataTest, BinIndexCountsWholeIntervalsFromTheFirstEnsemble) {
    CGraphData g;
    ASSERT_TRUE(g.Allocate(4, 1, 6, 60));
    Ensemble e;
    e.Fill(1, 0);
    // One ensemble is enough, and its bin is still open: the index is counted from the first
    // ensemble's time.
    ASSERT_TRUE(g.AddRecord(AtSeconds(30), e.profile, e.sensor, 0));
    const struct {
        // 90 s is one interval after the first ensemble at 30 s and gives 1. A second before the
        // start still gives 0, and a whole interval before gives -1. The last case gives 3600 / 60
        // = 60 although there is room for six bins, so callers must check the index against the
        // bin count.
        int64_t ms;
        int index;
    } cases[] = {{30000, 0}, {89999, 0}, {90000, 1}, {29000, 0}, {-30000, -1}, {3630000, 60}};
    for (const auto& c : cases) EXPECT_EQ(g.GetBinIndex(At(c.ms)), c.index) << c.ms;
}

// Ten bins a minute apart (bin b at b minutes) of six cells whose speed is
// 100 x cell + bin.
class GraphGridTest : public ::testing::Test {
  protected:
    static constexpr int kCells = 6;
    static constexpr int kBins = 10;
    void SetUp() override {
        ASSERT_TRUE(g.Allocate(4, kCells, kBins, 60));
        Ensemble e;
        for (int b = 0; b < kBins; ++b) {
            // Fill resets the record, then the speed and the pressure are replaced. Only types 0
            // and 27 are given values that change from bin to bin.
            e.Fill(kCells, 0);
            for (int c = 0; c < kCells; ++c) e.profile.m_outputs[c].speed = 100 * c + b;
            e.profile.m_pressure = b;
            ASSERT_TRUE(g.AddRecord(AtSeconds(60 * b), e.profile, e.sensor, 0));
        }
        ASSERT_EQ(g.FinishAll(), kBins);
    }
    static double TimeOf(int bin) { return AtSeconds(60 * bin).ToVariantTimeMs(); }
    CGraphData g;
};

TEST_F(GraphGridTest, GridRowsPerCellOverTheBinsOfTheSpan) {
    const struct {
        const char* name;
        int firstCell, lastCell;
        int64_t fromSeconds, toSeconds;
        // Both ends of the span are included: 120 to 300 s covers bins 2, 3, 4 and 5. Spans and
        // cell ranges that reach outside the data are cut to it, so cells -3 to 99 become 0 to 5.
        int firstBin, n;
        int type;
    } cases[] = {
        {"inside the data", 1, 3, 120, 300, 2, 4, 0},
        {"from before the first bin", 0, 1, -600, 60, 0, 2, 0},
        {"to after the last bin", 4, 5, 480, 6000, 8, 2, 0},
        {"cells beyond the arrays", -3, 99, 0, 0, 0, 1, 0},
        {"a per-bin type in every row", 0, 1, 60, 120, 1, 2, 27},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> times(20, -1.0);
        std::vector<float> values(200, -1.0f);
        ASSERT_EQ(g.GetGrid(c.type, c.firstCell, c.lastCell, AtSeconds(c.fromSeconds),
                            AtSeconds(c.toSeconds), times, values),
                  c.n);
        for (int i = 0; i < c.n; ++i) EXPECT_DOUBLE_EQ(times[i], TimeOf(c.firstBin + i));
        // The slot after the last time must still hold its -1.
        EXPECT_EQ(times[c.n], -1.0);
        const int first = std::max(c.firstCell, 0);
        const int last = std::min(c.lastCell, kCells - 1);
        for (int cell = first; cell <= last; ++cell)
            for (int i = 0; i < c.n; ++i) {
                const int bin = c.firstBin + i;
                // The grid has one row per cell with n bins in each. In the first case cell 2 at
                // bin 3 is values[(2 - 1) * 4 + 1] = values[5] = 203. A per-bin type repeats its
                // row for each cell.
                EXPECT_FLOAT_EQ(values[(cell - first) * c.n + i],
                                c.type == 0 ? 100 * cell + bin : bin);
            }
        EXPECT_EQ(values[(last - first + 1) * c.n], -1.0f);
    }
}

TEST_F(GraphGridTest, GridGettersWriteNothingOutsideTheData) {
    const struct {
        const char* name;
        // Each case leaves no cell, no bin or no array to copy. The span that ends at -61 s stops
        // more than an interval before the first bin.
        int type, firstCell, lastCell;
        int64_t fromSeconds, toSeconds;
    } cases[] = {
        {"span before the data", 0, 0, 5, -600, -61}, {"span after the data", 0, 0, 5, 600, 900},
        {"span reversed", 0, 0, 5, 300, 120},         {"cells reversed", 0, 4, 2, 0, 600},
        {"cells all outside", 0, 6, 9, 0, 600},       {"type naming no array", 40, 0, 5, 0, 600},
        {"negative type", -1, 0, 5, 0, 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> times(20, -1.0);
        std::vector<float> values(200, -1.0f);
        EXPECT_EQ(g.GetGrid(c.type, c.firstCell, c.lastCell, AtSeconds(c.fromSeconds),
                            AtSeconds(c.toSeconds), times, values),
                  0);
        EXPECT_EQ(g.GetResampledGrid(c.type, c.firstCell, c.lastCell, AtSeconds(c.fromSeconds),
                                     AtSeconds(c.toSeconds), 1.0f, 1.0f, times, values),
                  0);
        EXPECT_EQ(times[0], -1.0);
        EXPECT_EQ(values[0], -1.0f);
    }
    std::vector<double> times(20, -1.0);
    std::vector<float> values(200, -1.0f);
    // A count of zero or below is an empty request and gives 0.
    EXPECT_EQ(g.GetGridFromStart(0, 0, 5, 0, times, values), 0);
    EXPECT_EQ(g.GetGridFromStart(0, 0, 5, -4, times, values), 0);
    EXPECT_EQ(times[0], -1.0);
}

TEST_F(GraphGridTest, GridsAreLimitedToTheCallersBuffers) {
    // Three rows: at most 8 times, and 3 x n values within 10.
    std::vector<double> times(8, -1.0);
    std::vector<float> values(10, -1.0f);
    // Ten bins are asked for, the times have room for eight, and 10 / 3 leaves three values per
    // row. The smallest wins, so nine values are written, ending with cell 2 at bin 2 = 202.
    EXPECT_EQ(g.GetGrid(0, 0, 2, AtSeconds(0), AtSeconds(540), times, values), 3);
    EXPECT_FLOAT_EQ(values[8], 202.0f);
    EXPECT_EQ(values[9], -1.0f);
    // With a single row the ten values would do, and the eight times are the limit.
    EXPECT_EQ(g.GetGridFromStart(0, 0, 0, 100, times, values), 8);
    // Thinned: rows of 3 values, three fit into 10.
    EXPECT_EQ(g.GetResampledGrid(0, 0, 2, AtSeconds(0), AtSeconds(540), 1.0f, 1.0f, times, values),
              3);
    EXPECT_EQ(values[9], -1.0f);
}

TEST_F(GraphGridTest, GridFromStartTakesTheFirstBins) {
    std::vector<double> times(20, -1.0);
    std::vector<float> values(200, -1.0f);
    ASSERT_EQ(g.GetGridFromStart(0, 2, 3, 3, times, values), 3);
    const float expected[] = {200, 201, 202, 300, 301, 302};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(values[i], expected[i]);
    EXPECT_DOUBLE_EQ(times[2], TimeOf(2));
    // A count beyond the data is cut to the bins there are.
    EXPECT_EQ(g.GetGridFromStart(0, 2, 3, 1000, times, values), kBins);
}

TEST_F(GraphGridTest, ResampledGridThinsBinsAndCells) {
    const struct {
        // Steps count from the first bin and cell and are rounded to the nearest, halves upwards:
        // 2.5 gives 0, 2.5, 5 and 7.5, hence bins 0, 3, 5 and 8. A cell step of 1.5 gives cells 0,
        // 2, 3 and 5 in the same way.
        float binStep, cellStep;
        int firstCell, lastCell;
        std::vector<int> bins, cells;
    } cases[] = {
        {1.0f, 1.0f, 0, 5, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 1, 2, 3, 4, 5}},
        {2.5f, 2.0f, 0, 5, {0, 3, 5, 8}, {0, 2, 4}},
        {2.5f, 1.5f, 0, 5, {0, 3, 5, 8}, {0, 2, 3, 5}},
        {3.0f, 2.0f, 1, 4, {0, 3, 6, 9}, {1, 3}},
        {0.0f, -1.0f, 2, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {2, 3}},  // steps taken as 1
        {20.0f, 13.0f, 0, 5, {0}, {}},                                // a row of 0 values
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.binStep << " " << c.cellStep);
        std::vector<double> times(20, -1.0);
        std::vector<float> values(200, -1.0f);
        ASSERT_EQ(g.GetResampledGrid(0, c.firstCell, c.lastCell, AtSeconds(0), AtSeconds(540),
                                     c.binStep, c.cellStep, times, values),
                  static_cast<int>(c.bins.size()));
        // Here a row is one bin with its chosen cells, the other way round from GetGrid. With
        // steps 2.5 and 2, bin 3 and cell 4 are at values[1 * 3 + 2] = values[5] = 403.
        const size_t row = c.cells.size();
        for (size_t i = 0; i < c.bins.size(); ++i) {
            EXPECT_DOUBLE_EQ(times[i], TimeOf(c.bins[i]));
            for (size_t r = 0; r < row; ++r)
                EXPECT_FLOAT_EQ(values[i * row + r], 100 * c.cells[r] + c.bins[i]);
        }
        EXPECT_EQ(values[c.bins.size() * row], -1.0f);
    }
    // A span inside the data starts the run at the bin of `from`.
    std::vector<double> times(20, -1.0);
    std::vector<float> values(200, -1.0f);
    ASSERT_EQ(
        g.GetResampledGrid(0, 0, 0, AtSeconds(120), AtSeconds(300), 2.0f, 1.0f, times, values), 2);
    // The span covers bins 2 to 5, and a step of 2 takes bins 2 and 4.
    EXPECT_FLOAT_EQ(values[0], 2.0f);
    EXPECT_FLOAT_EQ(values[1], 4.0f);
}

TEST_F(GraphGridTest, GettersClampTheirArguments) {
    const double* times = nullptr;
    // A non-null address that is no array of the graph data. It is compared and never read, and
    // shows whether GetSeries set the pointer.
    const float* untouched = reinterpret_cast<const float*>(&times);
    const struct {
        // A per-cell type with a cell outside 0 to 5 gives 0, while a per-bin type ignores the
        // cell. A type without an array still gives the bin count but leaves the pointer alone, so
        // a caller must test the pointer as well as the count.
        int type, cell, result;
        bool values;
    } series[] = {
        {0, 0, kBins, true},   {26, 5, kBins, true},      {27, 99, kBins, true},
        {46, -1, kBins, true}, {0, -1, 0, false},         {0, kCells, 0, false},
        {26, 1000, 0, false},  {-1, 0, kBins, false},     {38, 0, kBins, false},
        {39, 0, kBins, false}, {40, 0, kBins, false},     {45, 0, kBins, false},
        {47, 0, kBins, false}, {100000, 0, kBins, false},
    };
    for (const auto& s : series) {
        const float* values = untouched;
        EXPECT_EQ(g.GetSeries(&times, &values, s.type, s.cell), s.result)
            << s.type << " " << s.cell;
        EXPECT_EQ(values != untouched, s.values) << s.type << " " << s.cell;
    }

    // kBins is the first index past the data; the extremes of int check that the range test itself
    // does not overflow.
    const int bins[] = {-1, kBins, kBins + 1, std::numeric_limits<int>::max(),
                        std::numeric_limits<int>::min()};
    for (int bin : bins) {
        double binTime = -1.0;
        const float* distances = nullptr;
        const float* values = nullptr;
        EXPECT_EQ(g.GetProfileAt(&binTime, &distances, &values, 0, bin), 0) << bin;
        EXPECT_EQ(binTime, -1.0);
        // The caller still gets an array to draw from, one value per cell and each of them
        // missing, while the bin time is left unchanged.
        ASSERT_NE(values, nullptr);
        for (int c = 0; c < kCells; ++c) EXPECT_EQ(values[c], kMissing);
    }
}

TEST_F(GraphGridTest, ProfileAtABin) {
    g.SetGeometry(0.5, 1.0, 0.0, false, false, false);
    double binTime = 0.0;
    const float* distances = nullptr;
    const float* values = nullptr;
    ASSERT_EQ(g.GetProfileAt(&binTime, &distances, &values, 0, 7), kCells);
    EXPECT_DOUBLE_EQ(binTime, TimeOf(7));
    for (int c = 0; c < kCells; ++c) {
        // Blanking 0.5 plus one cell size per cell: cell 0 lies at 0.5 + 1 = 1.5 m and cell 5 at
        // 6.5 m.
        EXPECT_FLOAT_EQ(distances[c], 1.5f + c);
        EXPECT_FLOAT_EQ(values[c], 100 * c + 7);
    }
    // A per-bin type leaves the values as they were.
    ASSERT_EQ(g.GetProfileAt(&binTime, &distances, &values, 27, 2), kCells);
    EXPECT_DOUBLE_EQ(binTime, TimeOf(2));
    // The values pointer leads to a buffer that outlasts the call. It still holds cell 3 of bin 7,
    // 3 * 100 + 7, although the time has moved on to bin 2.
    EXPECT_FLOAT_EQ(values[3], 307.0f);
}

TEST(GraphDataTest, CellDistancesAndDistanceLimits) {
    // Blanking 0.5 m, cells of 1 m, 4 cells, mounting depth 10 m.
    const struct {
        bool zCell, downlooking, depthAxis;
        // Without a Z-cell, cell 0 is at 0.5 + 1 = 1.5 m; with one it is at the blanking, 0.5 m.
        // Looking down negates this. On the depth axis it is taken from the mounting depth looking
        // up, 10 - 1.5 = 8.5, and added to it looking down, 11.5.
        double cell0, cell3;  // GetCellDistance
        // On the depth axis GetProfileAt gives the negated depth, -8.5 where GetCellDistance gives
        // 8.5, so the two must not be mixed.
        float profile0;       // GetProfileAt's distance of cell 0
        // The limits lie half a cell outside the outer cells: 4.5 + 0.5 = 5 and 1.5 - 0.5 = 1. The
        // far limit is the larger number in each row, not the point farthest from the instrument;
        // looking down it is -1 and the near one -5.
        double farLimit, nearLimit;
    } cases[] = {
        {false, false, false, 1.5, 4.5, 1.5f, 5.0, 1.0},
        {false, true, false, -1.5, -4.5, -1.5f, -1.0, -5.0},
        {false, false, true, 8.5, 5.5, -8.5f, -5.0, -9.0},
        {false, true, true, 11.5, 14.5, -11.5f, -11.0, -15.0},
        {true, false, false, 0.5, 3.5, 0.5f, 4.0, 0.0},
        {true, true, false, -0.5, -3.5, -0.5f, 0.0, -4.0},
        {true, false, true, 9.5, 6.5, -9.5f, -6.0, -10.0},
        {true, true, true, 10.5, 13.5, -10.5f, -10.0, -14.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "z " << c.zCell << " down " << c.downlooking << " depth " << c.depthAxis);
        CGraphData g;
        // Before any allocation or geometry the limits have defaults, so an axis has a range even
        // without data.
        EXPECT_DOUBLE_EQ(g.GetFarLimit(), 20.0);
        EXPECT_DOUBLE_EQ(g.GetNearLimit(), 0.0);
        ASSERT_TRUE(g.Allocate(4, 4, 2, 60));
        g.SetGeometry(0.5, 1.0, 10.0, c.zCell, c.downlooking, c.depthAxis);
        EXPECT_DOUBLE_EQ(g.GetCellDistance(0), c.cell0);
        EXPECT_DOUBLE_EQ(g.GetCellDistance(3), c.cell3);
        EXPECT_DOUBLE_EQ(g.GetFarLimit(), c.farLimit);
        EXPECT_DOUBLE_EQ(g.GetNearLimit(), c.nearLimit);
        Ensemble e;
        e.Fill(4, 0);
        ASSERT_TRUE(g.AddRecord(AtSeconds(0), e.profile, e.sensor, 0));
        ASSERT_EQ(g.FinishAll(), 1);
        double binTime = 0.0;
        const float* distances = nullptr;
        const float* values = nullptr;
        ASSERT_EQ(g.GetProfileAt(&binTime, &distances, &values, 0, 0), 4);
        EXPECT_FLOAT_EQ(distances[0], c.profile0);
        // Every returned distance lies between the limits.
        for (int i = 0; i < 4; ++i) {
            EXPECT_GT(distances[i], std::min(c.farLimit, c.nearLimit));
            EXPECT_LT(distances[i], std::max(c.farLimit, c.nearLimit));
        }
    }
}

TEST(GraphDataTest, FullArraysTakeNoMoreRecords) {
    CGraphData g;
    ASSERT_TRUE(g.Allocate(4, 2, 2, 60));
    Ensemble e;
    e.Fill(2, 1);
    ASSERT_TRUE(g.AddRecord(AtSeconds(0), e.profile, e.sensor, 0));
    ASSERT_TRUE(g.AddRecord(AtSeconds(60), e.profile, e.sensor, 0));
    // Both bins are in use, but this record is within 60 s of the second and is still averaged
    // into it.
    ASSERT_TRUE(g.AddRecord(AtSeconds(90), e.profile, e.sensor, 0));
    e.Fill(2, 50);
    // A third bin would be needed. The record is refused and its base 50 must not reach the sums,
    // which the mean of 1 and the last time of 90 s confirm below.
    EXPECT_FALSE(g.AddRecord(AtSeconds(120), e.profile, e.sensor, 0));
    EXPECT_FALSE(g.AddRecord(AtSeconds(180), e.profile, e.sensor, CGraphData::kAddGap));
    EXPECT_EQ(g.FinishAll(), 2);
    ExpectMeans(g, 2, 1, 1.0f);
    EXPECT_EQ(g.GetLastTime(), AtSeconds(90));
}

TEST(GraphDataTest, AnAllocationBeyondTheMachineFailsCleanly) {
    const struct {
        int cells;
        // In the first case 27 per-cell types x 256 cells x 4 bytes make 27648 bytes per bin,
        // times about 2.1 billion bins. The size has to be worked out without overflow, or a small
        // wrapped figure could be allocated.
        int64_t capacity;
    } cases[] = {
        {256, std::numeric_limits<int32_t>::max()},               // about 59 TB
        {128, int64_t{std::numeric_limits<int32_t>::max()} + 1},  // beyond the 32-bit count
        {1, std::numeric_limits<int64_t>::max()},
    };
    for (const auto& c : cases) {
        CGraphData g;
        // A working allocation comes first, so the failed one has something to drop: afterwards
        // the old bins are gone too and the getters give 0.
        ASSERT_TRUE(g.Allocate(4, 2, 3, 60));
        EXPECT_FALSE(g.Allocate(4, c.cells, c.capacity, 600)) << c.capacity;
        EXPECT_EQ(g.GetCapacity(), 0);
        EXPECT_EQ(g.GetBinCount(), 0);
        Ensemble e;
        e.Fill(2, 1);
        EXPECT_FALSE(g.AddRecord(AtSeconds(0), e.profile, e.sensor, 0));
        EXPECT_EQ(g.FinishAll(), 0);
        const double* times = nullptr;
        const float* values = nullptr;
        EXPECT_EQ(g.GetSeries(&times, &values, 0, 0), 0);
        double binTime = 0.0;
        const float* distances = nullptr;
        EXPECT_EQ(g.GetProfileAt(&binTime, &distances, &values, 0, 0), 0);
        std::vector<double> t(4);
        std::vector<float> v(16);
        EXPECT_EQ(g.GetGridFromStart(0, 0, 1, 4, t, v), 0);
    }
}

TEST(GraphDataTest, ANewLoadStartsEmpty) {
    CGraphData g;
    ASSERT_TRUE(g.Allocate(4, 2, 4, 60));
    g.SetGeometry(0.5, 2.0, 0.0, false, false, false);
    g.SetSensorScales(2.0, 0.5);
    Ensemble e;
    e.Fill(2, 7);
    ASSERT_TRUE(g.AddRecord(AtSeconds(0), e.profile, e.sensor, 0));
    ASSERT_TRUE(g.AddRecord(AtSeconds(30), e.profile, e.sensor, 0));  // open, never finished
    // Allocate throws away the closed bins and the sums of the open one, but not the geometry or
    // the sensor scales. Had the two sevens stayed in the sums, the next mean would not be 3.
    ASSERT_TRUE(g.Allocate(3, 2, 4, 60));
    EXPECT_EQ(g.GetBinCount(), 0);
    EXPECT_TRUE(g.GetFirstTime().IsNull());
    e.Fill(2, 3);
    ASSERT_TRUE(g.AddRecord(AtSeconds(600), e.profile, e.sensor, 0));
    ASSERT_EQ(g.FinishAll(), 1);
    ExpectMeans(g, 2, 0, 3.0f, 2, 0.5f);          // no sums left over, scales kept
    // Blanking 0.5 plus the cell size of 2 set before the second Allocate.
    EXPECT_DOUBLE_EQ(g.GetCellDistance(0), 2.5);  // geometry kept
    EXPECT_EQ(g.GetFirstTime(), AtSeconds(600));
    // Cells beyond 256 are limited to the record's 256.
    ASSERT_TRUE(g.Allocate(4, 300, 1, 60));
    EXPECT_EQ(g.GetNumberOfCells(), 256);
}

}  // namespace
