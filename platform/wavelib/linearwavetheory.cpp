/*
 * Solves for the wave number k, which the response functions take with a height z to give pressure
 * or velocity per metre of elevation. A k of 0 stands for no wave: the pressure response is then 1
 * and the velocity responses are 0. No state is kept between calls.
 */
#include "platform/wavelib/linearwavetheory.h"

#include <cmath>

namespace tessalinax {

double CLinearWaveTheory::WaveNumber(double frequencyHz, double depthM) {
    // The negated comparisons turn away NaN as well as zero and negative input.
    if (!(frequencyHz > 0.0) || !(depthM > 0.0)) return 0.0;
    const double omega = 2.0 * kPi * frequencyHz;
    const double deep = omega * omega / kGravity;  // deep-water wave number
    const double kh0 = deep * depthM;
    if (kh0 > 40.0) return deep;  // tanh(kh) is 1 to double precision
    // Exact in both the shallow and deep limits; 0.1 Hz in 10 m starts at 0.065 rad/m, the root
    // being near 0.068.
    double k = deep / std::sqrt(std::tanh(kh0));
    for (int it = 0; it < 50; ++it) {
        const double t = std::tanh(k * depthM);
        const double f = kGravity * k * t - omega * omega;
        const double df = kGravity * t + kGravity * k * depthM * (1.0 - t * t);
        if (!(df > 0.0)) break;
        const double step = f / df;
        k -= step;
        if (!(k > 0.0)) k = deep;  // never leave the positive root
        if (std::fabs(step) <= 1e-14 * k) break;
    }
    return k;
}

double CLinearWaveTheory::PressureResponse(double k, double z, double h) {
    if (!(k > 0.0)) return 1.0;
    // cosh(kz)/cosh(kh) = e^{k(z-h)} (1 + e^{-2kz}) / (1 + e^{-2kh})
    return std::exp(k * (z - h)) * (1.0 + std::exp(-2.0 * k * z)) / (1.0 + std::exp(-2.0 * k * h));
}

double CLinearWaveTheory::HorizontalVelocityResponse(double omega, double k, double z, double h) {
    if (!(k > 0.0) || !(h > 0.0)) return 0.0;
    // expm1 keeps 1 - e^{-2kh} accurate when kh is small, where plain subtraction would cancel
    // digits.
    return omega * std::exp(k * (z - h)) * (1.0 + std::exp(-2.0 * k * z)) /
           (-std::expm1(-2.0 * k * h));
}

double CLinearWaveTheory::VerticalVelocityResponse(double omega, double k, double z, double h) {
    if (!(k > 0.0) || !(h > 0.0)) return 0.0;
    // Zero at the bed (z = 0), omega at z = h.
    return omega * std::exp(k * (z - h)) * (-std::expm1(-2.0 * k * z)) /
           (-std::expm1(-2.0 * k * h));
}

double CLinearWaveTheory::AlongBeamVelocityResponse(double omega, double k, double z, double h,
                                                    double thetaRad) {
    const double u = HorizontalVelocityResponse(omega, k, z, h);
    const double w = VerticalVelocityResponse(omega, k, z, h);
    const double s = std::sin(thetaRad);
    const double c = std::cos(thetaRad);
    // Over evenly spread directions cos^2 averages 1/2 and the u w cross term averages out.
    return std::sqrt(0.5 * s * s * u * u + c * c * w * w);
}

}  // namespace tessalinax
