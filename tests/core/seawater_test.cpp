#include "core/seawater.h"

#include <gtest/gtest.h>

namespace {

// Restores the process-wide beam angle after a test that changes it.
class BeamAngleGuard {
  public:
    explicit BeamAngleGuard(double deg) : m_saved(g_beamAngleDeg) { g_beamAngleDeg = deg; }
    ~BeamAngleGuard() { g_beamAngleDeg = m_saved; }

  private:
    double m_saved;
};

}  // namespace

TEST(SeaWater, SoundSpeedCheckValues) {
    EXPECT_NEAR(CalcSoundSpeed(40, 40, 10000), 1731.995, 0.0005);
    EXPECT_NEAR(CalcSoundSpeed(35, 0, 0), 1449.14, 0.005);
    EXPECT_NEAR(CalcSoundSpeed(0, 0, 0), 1402.388, 0.0005);
}

TEST(SeaWater, DepthCheckValue) { EXPECT_NEAR(PressureToDepth(10000, 30), 9712.653, 0.0005); }

TEST(SeaWater, SalinityCheckValues) {
    EXPECT_NEAR(ConductivityToSalinity(42.914, 15, 0), 35.000, 0.0005);
    EXPECT_NEAR(ConductivityToSalinity(1.888091 * 42.914, 40, 10000), 40.000, 0.0005);
    // A negative ratio is taken as zero before the square root: no NaN.
    EXPECT_NEAR(ConductivityToSalinity(-5.0, 15, 0), 0.008, 1e-12);
}

TEST(SeaWater, DistancesAt25Degrees) {
    BeamAngleGuard angle(25.0);
    EXPECT_DOUBLE_EQ(ToVerticalDistance(1.0), 0.91);
    EXPECT_DOUBLE_EQ(ToAlongBeamDistance(0.91), 1.0);
    EXPECT_DOUBLE_EQ(ToVerticalDistance(-1.0), -0.91);
    EXPECT_DOUBLE_EQ(ToVerticalDistanceDigits(10.0, 3), 9.063);
    EXPECT_DOUBLE_EQ(ToAlongBeamDistanceDigits(10.0, 2), 11.03);
    // Negative decimals round to whole units, as 0 does.
    EXPECT_DOUBLE_EQ(ToVerticalDistanceDigits(10.0, -1), 9.0);
    EXPECT_DOUBLE_EQ(ToVerticalDistanceDigits(10.0, 0), 9.0);
    EXPECT_DOUBLE_EQ(ToVerticalDistanceDigits(-10.0, -1), -9.0);
}

TEST(SeaWater, DistancesFollowTheBeamAngle) {
    BeamAngleGuard angle(20.0);
    EXPECT_DOUBLE_EQ(ToVerticalDistance(1.0), 0.94);  // cos 20 = 0.9397
    EXPECT_DOUBLE_EQ(ToAlongBeamDistance(1.0), 1.06);
}

TEST(SeaWater, RoundingBeyond32BitIntegers) {
    // 1e10 m along the beam is far beyond a 32-bit count of centimetres.
    BeamAngleGuard angle(0.0);
    EXPECT_DOUBLE_EQ(ToVerticalDistance(1e10), 1e10);
    EXPECT_DOUBLE_EQ(ToVerticalDistanceDigits(-3e9, 1), -3e9);
    EXPECT_DOUBLE_EQ(ToVerticalDistance(0.005), 0.01);  // half away from zero
    EXPECT_DOUBLE_EQ(ToVerticalDistance(-0.005), -0.01);
}

TEST(SeaWater, ProbeDistance) {
    // x = 1500 / 480 * 20 = 62.5, below sqrt(5780.98): too short.
    EXPECT_EQ(ProbeSampleToDistance(20, 1500), kProbeDistanceTooShort);
    // x = 1500 / 480 * 40 = 125.
    EXPECT_DOUBLE_EQ(ProbeSampleToDistance(40, 1500),
                     (125.0 * 125.0 - 5780.98) * 0.5 / (125.0 - 25.3));
}

TEST(SeaWater, DefaultNoiseLevels) {
    struct Case {
        int family, f, expected;
    } cases[] = {
        {1, 6000, 45}, {5, 250, 45},  {6, 10000, 45}, {2, 400, 33},  {2, 600, 33},
        {2, 1000, 25}, {2, 2000, 18}, {3, 600, 33},   {3, 1000, 20}, {4, 1000, 25},
        {4, 2000, 18}, {0, 2000, 25}, {9, 600, 25},   {-1, 0, 25},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetDefaultNoiseLevel(c.family, c.f), c.expected) << c.family << " " << c.f;
}
