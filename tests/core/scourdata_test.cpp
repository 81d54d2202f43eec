#include "core/scourdata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/currentdata.h"
#include "core/sensordata.h"

namespace {

void SetAmplitudes(CScourData& s, int beam, const std::vector<double>& a) {
    for (size_t c = 0; c < a.size(); ++c) s.m_amplitude[beam][c] = a[c];
}

struct PeakCase {
    const char* name;
    std::vector<double> amplitudes;
    int cell;
    double position;
};

const PeakCase kPeakCases[] = {
    // Largest rise at cell 2 (40), peak at cell 3 (80): rise 30, bend -50.
    {"parabola", {10, 10, 50, 80, 60, 20}, 3, 3.1},
    // Cells 2, 3 and 4 on a line (cell 4, the last, is no candidate): bend 0
    // gives the whole cell.
    {"straight_line", {0, 0, 10, 20, 30}, 3, 3.0},
    // The first of equal rises (cells 1, 2 and 4) wins, and so does the first
    // of the equal maxima after it: rise 30, bend -60.
    {"first_of_equals", {0, 30, 60, 30, 60, 50, 0, 0}, 2, 2.0},
    // Nothing positive: cell 0, unrefined.
    {"nothing_positive", {0, 0, 0, 0, 0}, 0, 0.0},
    // The peak in the first cell: no cell before it, so the cell itself.
    {"peak_in_first_cell", {90, 50, 40, 30, 20}, 0, 0.0},
};

class ScourPeak : public testing::TestWithParam<PeakCase> {};

TEST_P(ScourPeak, FindsTheCellAndRefinesIt) {
    const PeakCase& c = GetParam();
    CScourData s;
    s.Init(static_cast<int>(c.amplitudes.size()), 1, false);
    SetAmplitudes(s, 0, c.amplitudes);
    EXPECT_EQ(s.FindBottomCell(0), c.cell);
    EXPECT_NEAR(s.FindPeakPosition(0), c.position, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Profiles, ScourPeak, testing::ValuesIn(kPeakCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScourData, LastCellIsNoCandidate) {
    // A bend of 0 in cells 3, 4, 5 would not matter: the peak stays in cell 4.
    CScourData s;
    s.Init(6, 1, false);
    SetAmplitudes(s, 0, {0, 10, 20, 30, 40, 99});
    EXPECT_EQ(s.FindBottomCell(0), 4);
    // rise 10, bend 99 - 80 + 30 = 49.
    EXPECT_NEAR(s.FindPeakPosition(0), 4 - 0.5 - 10.0 / 49.0, 1e-12);
}

TEST(ScourData, RangeOfThePeak) {
    CScourData s;  // cell size 0.15 m, blanking 0.1 m
    s.Init(6, 1, false);
    SetAmplitudes(s, 0, {10, 10, 50, 80, 60, 20});
    EXPECT_NEAR(s.ComputeRange(0), 0.565, 1e-12);
    EXPECT_EQ(s.GetCellSize(), 0.15);
    EXPECT_EQ(s.GetBlankingDistance(), 0.1);
}

TEST(ScourData, DistancesAtThirtyDegrees) {
    CScourData s;
    s.m_beamAngle[0] = 30.0;
    s.m_range[0] = 2.0;
    EXPECT_NEAR(s.ComputeHorizontalDistance(0), 1.0, 1e-12);
    EXPECT_NEAR(s.ComputeVerticalDistance(0), 2.0 * 0.8660254037844386, 1e-12);
    // Pitch adds to the beam angle; roll tilts the vertical.
    s.m_pitch = 15.0;
    s.m_roll = 60.0;
    EXPECT_NEAR(s.ComputeHorizontalDistance(0), 2.0 * std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(s.ComputeVerticalDistance(0), 2.0 * std::sqrt(0.5) * 0.5, 1e-12);
}

TEST(ScourData, InitBoundsTheCounts) {
    CScourData s;
    EXPECT_EQ(s.GetNumberOfCells(), 10);
    EXPECT_EQ(s.GetNumberOfBeams(), 4);
    s.Init(1000, 9, false);
    EXPECT_EQ(s.GetNumberOfCells(), CScourData::kMaxCells);
    EXPECT_EQ(s.GetNumberOfBeams(), CScourData::kMaxBeams);
    s.m_amplitude[3][255] = 500.0;
    s.m_amplitude[3][254] = 1.0;
    EXPECT_EQ(s.FindBottomCell(3), 254);
    s.Init(-3, -1, false);
    EXPECT_EQ(s.GetNumberOfCells(), 0);
    EXPECT_EQ(s.GetNumberOfBeams(), 0);
    EXPECT_EQ(s.FindBottomCell(0), 0);
    EXPECT_EQ(s.GetAmplitude(255, 3), 0.0);  // zeroed by Init
    // Beams and cells outside the arrays read as 0.
    EXPECT_EQ(s.FindBottomCell(4), 0);
    EXPECT_EQ(s.FindPeakPosition(-1), 0.0);
    EXPECT_EQ(s.GetRange(4), 0.0);
    EXPECT_EQ(s.GetAmplitude(256, 0), 0.0);
    EXPECT_EQ(s.GetBeamAngle(-1), 0.0);
}

TEST(ScourData, UpdateTakesProfileAndSensorValues) {
    CCurrentData current;
    current.m_housekeeping[0] = 0.15;  // cell size
    current.m_housekeeping[1] = 0.1;   // blanking
    const int amplitudes[6] = {10, 10, 50, 80, 60, 20};
    for (int c = 0; c < 6; ++c)
        for (int b = 0; b < 4; ++b) current.m_cells[c].amplitude[b] = amplitudes[c];
    for (int b = 0; b < 4; ++b) current.m_beamValues[b] = 30.0;
    CSensorData sensor;
    sensor.m_pitch = 0.0;
    sensor.m_roll = 0.0;
    sensor.m_pressure = 12.5;

    CScourData s;
    s.Init(6, 3, false);
    s.Update(current, sensor);
    for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(s.GetAmplitude(3, b), 80.0);
        EXPECT_EQ(s.GetBeamAngle(b), 30.0);
        EXPECT_NEAR(s.GetRange(b), 0.565, 1e-12);
        EXPECT_NEAR(s.GetHorizontalDistance(b), 0.565 * 0.5, 1e-12);
        EXPECT_NEAR(s.GetVerticalDistance(b), 0.565 * 0.8660254037844386, 1e-12);
    }
    // Beams beyond the count stay untouched.
    EXPECT_EQ(s.GetAmplitude(3, 3), 0.0);
    EXPECT_EQ(s.GetRange(3), 0.0);
    EXPECT_EQ(s.m_pressure, 12.5);

    // Fixed angles: beam 4 at 10 degrees whatever the profile carries.
    s.Init(6, 4, true);
    s.Update(current, sensor);
    EXPECT_EQ(s.GetBeamAngle(0), 45.0);
    EXPECT_EQ(s.GetBeamAngle(1), 30.0);
    EXPECT_EQ(s.GetBeamAngle(2), 20.0);
    EXPECT_EQ(s.GetBeamAngle(3), 10.0);
    EXPECT_NEAR(s.GetHorizontalDistance(3), 0.565 * std::sin(10.0 / 57.29577951308232), 1e-12);
}

}  // namespace
