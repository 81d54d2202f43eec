/*
 * Converts sea-water measurements into sound speed, depth and salinity with fixed polynomials, and
 * beam geometry into rounded distances. The functions don't call one another and keep no results.
 * The one shared state is the beam angle in degrees, which the four conversions between along-beam
 * and vertical distance read anew on each call, so changing it affects later calls only.
 */
#include "core/seawater.h"

#include <algorithm>
#include <cmath>

double g_beamAngleDeg = 25.0;

namespace {

constexpr double kDegPerRad = 57.29577951308232;

// Rounds half away from zero to 1/scale, in doubles throughout: the whole
// part is never squeezed through a 32-bit integer.
double RoundToScale(double y, double scale) {
    // Truncation drops the fraction toward zero and k puts back a whole step from one half on: 2.5
    // becomes 3 and -2.5 becomes -3 before the division.
    double whole = std::trunc(y);
    double k = 0.0;
    if (std::fabs(y - whole) >= 0.5) k = (y >= 0.0) ? 1.0 : -1.0;
    return (whole + k) / scale;
}

// Two decimals give 100; a negative count is taken as 0, so rounding is never coarser than whole
// units.
double DecimalScale(int decimals) { return std::pow(10.0, std::max(decimals, 0)); }

}  // namespace

// Builds one polynomial in temperature and pressure for each power of salinity: c stands alone, a
// goes with S, b with S^1.5 and d with S squared. At 0 degrees and 0 dbar, salinity 0 gives
// 1402.388 and salinity 35 about 1449.14.
double CalcSoundSpeed(double s, double t, double pressureDbar) {
    const double p = pressureDbar / 10.0;  // the equation takes bar
    const double sr = std::sqrt(std::fabs(s));

    const double d = 1.727e-3 - 7.9836e-6 * p;

    const double b1 = 7.3637e-5 + 1.7945e-7 * t;
    const double b0 = -1.922e-2 - 4.42e-5 * t;
    const double b = b0 + b1 * p;

    const double a3 = (-3.389e-13 * t + 6.649e-12) * t + 1.100e-10;
    const double a2 = ((7.988e-12 * t - 1.6002e-10) * t + 9.1041e-9) * t - 3.9064e-7;
    const double a1 =
        (((-2.0122e-10 * t + 1.0507e-8) * t - 6.4885e-8) * t - 1.2580e-5) * t + 9.4742e-5;
    const double a0 = (((-3.21e-8 * t + 2.006e-6) * t + 7.164e-5) * t - 1.262e-2) * t + 1.389;
    const double a = ((a3 * p + a2) * p + a1) * p + a0;

    const double c3 = (-2.3643e-12 * t + 3.8504e-10) * t - 9.7729e-9;
    const double c2 =
        (((1.0405e-12 * t - 2.5335e-10) * t + 2.5974e-8) * t - 1.7107e-6) * t + 3.1260e-5;
    const double c1 =
        (((-6.1185e-10 * t + 1.3621e-7) * t - 8.1788e-6) * t + 6.8982e-4) * t + 0.153563;
    const double c0 =
        ((((3.1464e-9 * t - 1.47800e-6) * t + 3.3420e-4) * t - 5.80852e-2) * t + 5.03711) * t +
        1402.388;
    const double c = ((c3 * p + c2) * p + c1) * p + c0;

    // S^1.5 as S * sqrt(|S|).
    return c + (a + b * sr + d * s) * s;
}

double PressureToDepth(double p, double latitudeDeg) {
    const double x0 = std::sin(std::fabs(latitudeDeg) / kDegPerRad);
    const double x = x0 * x0;
    // Gravity grows with latitude and with pressure, so the same pressure means less depth near
    // the poles. At the equator a pressure of 1000 gives about 992.1.
    const double g = 9.780318 * (1.0 + (5.2788e-3 + 2.36e-5 * x) * x) + 1.092e-6 * p;
    return (((-1.82e-15 * p + 2.279e-10) * p - 2.2512e-5) * p + 9.72659) * p / g;
}

double ConductivityToSalinity(double conductivity, double t, double p) {
    const double r = conductivity / 42.914;  // ratio to standard sea water at 15 C, 0 dbar
    const double dt = t - 15.0;

    const double rt35 =
        (((1.0031e-9 * t - 6.9698e-7) * t + 1.104259e-4) * t + 2.00564e-2) * t + 0.6766097;
    const double cp = ((3.989e-15 * p - 6.370e-10) * p + 2.070e-5) * p;
    const double bt = (4.464e-4 * t + 3.426e-2) * t + 1.0;
    const double at = -3.107e-3 * t + 0.4215;

    // Removes the pressure and temperature effects from the ratio; at p = 0 the pressure divisor
    // is 1. A conductivity of 42.914 at 15 degrees and p = 0 leaves rt at 1, and the salinity is
    // 35.
    double rt = r / (rt35 * (1.0 + cp / (bt + at * r)));
    // Keeps the square root below real for a negative conductivity ratio.
    if (rt < 0.0) rt = 0.0;
    const double xr = std::sqrt(rt);

    const double sal =
        ((((2.7081 * xr - 7.0261) * xr + 14.0941) * xr + 25.3851) * xr - 0.1692) * xr + 0.0080;
    const double dsal =
        (dt / (1.0 + 0.0162 * dt)) *
        (((((-0.0144 * xr + 0.0636) * xr - 0.0375) * xr - 0.0066) * xr - 0.0056) * xr + 0.0005);
    return sal + dsal;
}

// Rounds to hundredths: at 25 degrees, 10 along the beam gives 906.3, then 906, then 9.06.
// ToAlongBeamDistance turns 9.06 back into 10.
double ToVerticalDistance(double alongBeam) {
    const double a = g_beamAngleDeg / kDegPerRad;
    const double y = std::cos(a) * alongBeam * 100.0;
    return RoundToScale(y, 1.0) * 0.01;
}

double ToVerticalDistanceDigits(double alongBeam, int decimals) {
    const double a = g_beamAngleDeg / kDegPerRad;
    const double s = DecimalScale(decimals);
    return RoundToScale(std::cos(a) * alongBeam * s, s);
}

double ToAlongBeamDistance(double vertical) {
    const double a = g_beamAngleDeg / kDegPerRad;
    const double y = vertical / std::cos(a) * 100.0;
    return RoundToScale(y, 1.0) * 0.01;
}

double ToAlongBeamDistanceDigits(double vertical, int decimals) {
    const double a = g_beamAngleDeg / kDegPerRad;
    const double s = DecimalScale(decimals);
    return RoundToScale(vertical / std::cos(a) * s, s);
}

double ProbeSampleToDistance(int sampleIndex, double speed) {
    // 480 samples per unit of sound speed; the probe's fixed geometry gives
    // the constants 5780.98 (a squared path length) and 25.3.
    const double x = speed / 480.0 * sampleIndex;
    // The test keeps the result positive and the divisor well above zero, since the root is about
    // 76.03. At speed 1500, sample 24 gives x = 75 and is too short, while sample 40 gives x = 125
    // and a distance of about 49.37.
    if (x > std::sqrt(5780.98)) return (x * x - 5780.98) * 0.5 / (x - 25.3);
    return kProbeDistanceTooShort;
}

// Matches f exactly, so a value just beside a listed one gets its family's fallback. Families 1, 5
// and 6 ignore f, and an unknown family gets 25.
int GetDefaultNoiseLevel(int family, int f) {
    switch (family) {
        case 1:
        case 5:
        case 6:
            return 45;
        case 2:
            if (f == 400 || f == 600) return 33;
            return f == 1000 ? 25 : 18;
        case 3:
            return f == 600 ? 33 : 20;
        case 4:
            return f == 1000 ? 25 : 18;
        default:
            return 25;
    }
}
