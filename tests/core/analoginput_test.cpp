/*
 * Checks how a raw 16-bit count becomes a physical value. The count stands for 0 to 5 V, is mapped
 * linearly between two voltages and is then shifted by an offset. With 1 as the first scaling
 * argument the mapped value is an oxygen saturation, converted to a concentration before the
 * offset is added.
 */
#include "core/analoginput.h"

#include <gtest/gtest.h>

TEST(AnalogInput, DefaultScaling) {
    const CAnalogInput a;
    EXPECT_DOUBLE_EQ(a.ScaleValue(0, 0, 0), 0.0);
    EXPECT_DOUBLE_EQ(a.ScaleValue(65535, 0, 0), 100.0);
    EXPECT_DOUBLE_EQ(a.ScaleValue(13107, 0, 0), 20.0);
}

TEST(AnalogInput, LinearMapWithOffset) {
    CAnalogInput a;
    a.SetScaling(0, 1.0, 4.0, -10.0, 50.0, 2.5);
    // 1 V is 13107 counts, 4 V 52428.
    EXPECT_DOUBLE_EQ(a.ScaleValue(13107, 0, 0), -10.0 + 2.5);
    EXPECT_DOUBLE_EQ(a.ScaleValue(52428, 0, 0), 50.0 + 2.5);
    // Volts min above volts max inverts the map.
    a.SetScaling(0, 5.0, 0.0, 0.0, 100.0, 0.0);
    EXPECT_DOUBLE_EQ(a.ScaleValue(0, 0, 0), 100.0);
    EXPECT_DOUBLE_EQ(a.ScaleValue(65535, 0, 0), 0.0);
}

TEST(AnalogInput, EmptyVoltageRangePassesTheCountWithoutOffset) {
    CAnalogInput a;
    a.SetScaling(1, 2.0, 2.0, 0.0, 100.0, 7.0);
    // Equal voltages leave no span to divide by, so the count comes back as it is: 1234, with
    // neither the offset of 7 nor the oxygen conversion applied.
    EXPECT_DOUBLE_EQ(a.ScaleValue(1234, 10, 35), 1234.0);
}

TEST(AnalogInput, OxygenSaturationToConcentration) {
    EXPECT_NEAR(OxygenSaturationToMgl(100, 10, 0), 11.3, 0.05);
    EXPECT_NEAR(OxygenSaturationToMgl(50, 10, 0), OxygenSaturationToMgl(100, 10, 0) / 2, 1e-12);
    // Salt water holds less oxygen.
    EXPECT_LT(OxygenSaturationToMgl(100, 10, 35), OxygenSaturationToMgl(100, 10, 0));
    EXPECT_EQ(OxygenSaturationToMgl(100, -273.16, 0), 0.0);
    EXPECT_EQ(OxygenSaturationToMgl(100, -300, 0), 0.0);

    CAnalogInput a;
    a.SetScaling(1, 0.0, 5.0, 0.0, 100.0, 0.5);
    EXPECT_NEAR(a.ScaleValue(65535, 10, 0), OxygenSaturationToMgl(100, 10, 0) + 0.5, 1e-12);
    // At or below absolute zero the conversion gives 0; the offset still follows.
    EXPECT_DOUBLE_EQ(a.ScaleValue(65535, -273.16, 0), 0.5);
}
