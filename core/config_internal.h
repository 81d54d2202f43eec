// Roundings shared by the deployment model's sources. Every step rounds half
// away from zero (std::round) or floors, and scales back by multiplying with
// the step, so that the planned words come out the same on every run.
#pragma once

#include <cmath>

inline double RoundHundredths(double v) { return std::round(v * 100.0) * 0.01; }
inline double FloorHundredths(double v) { return std::floor(v * 100.0) * 0.01; }
inline double RoundThousandths(double v) { return std::round(v * 1000.0) * 0.001; }
inline double RoundTenThousandths(double v) { return std::round(v * 10000.0) * 0.0001; }

// Frequency bands of the model's rules, in Hz.
inline constexpr double kBand210k = 210000.0;
inline constexpr double kBand410k = 410000.0;
inline constexpr double kBand610k = 610000.0;
inline constexpr double kBand1010k = 1010000.0;

// The blanking and ping words count 750 / 32768 m.
inline constexpr double kPingCountM = 0.02288818359375;
inline constexpr double kPingCountCm = 2.288818359375;
