// Linear (Airy) wave theory: the dispersion relation and the transfer functions from
// surface elevation to pressure and to orbital velocity at a height above the bed.
#pragma once

namespace tessalinax {

// Gravity and sea-water density of the pressure-to-height conversion.
inline constexpr double kGravity = 9.80665;         // m/s^2
inline constexpr double kSeaWaterDensity = 1025.0;  // kg/m^3
// Metres of sea water per dbar (1 dbar = 10^4 Pa).
inline constexpr double kMetresPerDbar = 1.0e4 / (kSeaWaterDensity * kGravity);
inline constexpr double kPi = 3.14159265358979323846;

class CLinearWaveTheory {
  public:
    // Wave number k (rad/m) of frequency f (Hz) in water of depth h (m): the root of
    // omega^2 = g k tanh(k h), by Newton's method from Eckart's approximation.
    // 0 for f <= 0 or h <= 0.
    static double WaveNumber(double frequencyHz, double depthM);

    // cosh(k z) / cosh(k h): dynamic pressure head per metre of elevation at height z above
    // the bed (pressure in metres of water). Computed with exponentials so that large k h
    // does not overflow.
    static double PressureResponse(double k, double z, double h);
    // omega cosh(k z) / sinh(k h): horizontal orbital velocity (m/s) per metre of elevation.
    static double HorizontalVelocityResponse(double omega, double k, double z, double h);
    // omega sinh(k z) / sinh(k h): vertical orbital velocity per metre of elevation.
    static double VerticalVelocityResponse(double omega, double k, double z, double h);
    // Root-mean-square response of a velocity along a beam tilted by theta (radians) from the
    // vertical, averaged over wave directions: the horizontal part contributes sin^2(theta)/2,
    // the vertical part cos^2(theta). Exact for the sum over beams spread evenly in azimuth.
    static double AlongBeamVelocityResponse(double omega, double k, double z, double h,
                                            double thetaRad);
};

}  // namespace tessalinax
