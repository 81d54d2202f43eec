// Directional analysis of one frequency band: the normalised Fourier coefficients of the
// directional spreading function from a cross-spectral matrix (by the component triplet or by
// the maximum-likelihood method over sensors at known positions), and the full distribution
// rebuilt from the coefficients by the maximum-entropy method.
//
// Directions inside this family are mathematical: radians counter-clockwise from east, the
// direction the waves travel towards. Only DirectionDegrees turns them into compass degrees.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace tessalinax {

// a1 + i b1 and a2 + i b2 are the first two circular moments of the spreading function D(theta)
// (integral 1 over 2 pi): a_n = int D cos(n theta), b_n = int D sin(n theta). Each within
// [-1, 1].
struct FourierCoefficients {
    double a1 = 0.0, b1 = 0.0, a2 = 0.0, b2 = 0.0;
};

// A sensor of the maximum-likelihood estimate: its response to a unit surface elevation of
// a wave travelling towards theta, and its horizontal position (east, north) in metres.
struct DirectionalSensor {
    enum Kind { kElevation, kVelocity };
    Kind kind = kElevation;
    double east = 0.0, north = 0.0;  // position relative to the instrument, m
    // Velocity sensors: the unit vector the velocity is measured along (east, north, up) and
    // the height of the measurement above the bed, m.
    double dE = 0.0, dN = 0.0, dZ = 0.0;
    double z = 0.0;
};

// Largest order of the complex matrices inverted here (sensors of the maximum-likelihood
// estimate, the Hessian of the maximum-entropy fit).
inline constexpr int kMaxMatrixOrder = 8;

// The fit of a maximum-entropy distribution at the last multipliers l it evaluated: ln Z(l),
// the moments of the distribution they describe and their covariance.
struct EntropyFitState {
    bool valid = false;
    double l[4] = {}, logPartition = 0.0, mean[4] = {}, cov[16] = {};
};

// One frequency of the maximum-likelihood estimate. In: its M x M cross-spectral matrix
// (row-major, S[m][n] = <X_m conj(X_n)>), its frequency (Hz) and wave number (rad/m). Out: the
// coefficients, when there are any (ok).
struct MlmFrequency {
    std::vector<std::complex<double>> S;
    double f = 0.0, k = 0.0;
    FourierCoefficients c;
    bool ok = false;
};

class CDirectionalEstimator {
  public:
    // Directions of the internal estimate of the spreading function (2 degrees).
    static constexpr int kGrid = 180;
    // Compass columns of the full distribution (4 degrees each).
    static constexpr int kColumns = 90;

    // Coefficients of the triplet (elevation-like series, east velocity, north velocity) from
    // its 3 x 3 cross-spectral matrix (row-major, S[m][n] = <X_m conj(X_n)>); only the co-spectra
    // enter, so the elevation-like series may be pressure or surface elevation at any gain.
    // False when the matrix holds no horizontal motion.
    static bool FromTriplet(const std::complex<double>* S, FourierCoefficients& c);

    // Maximum-likelihood estimate (Capon) of the spreading function at each of the frequencies
    // for M sensors at depth h, refined by the iteration that makes the estimate reproduce the
    // measured matrix. A frequency gives no coefficients (ok false) when its matrix cannot be
    // inverted or gives no estimate; none does with more than kMaxMatrixOrder sensors. The
    // frequencies are independent: several go through the same steps side by side.
    void Mlm(std::vector<MlmFrequency>& frequencies, const std::vector<DirectionalSensor>& sensors,
             double h);

    // Spreading function on the kColumns compass directions col x (360 / kColumns) degrees,
    // each the mean of D over its own column, in the convention of DirectionDegrees (`from`),
    // per degree: the values times the column width add up to 1. The maximum-entropy estimate
    // of the four coefficients; non-negative. False when the coefficients give no distribution.
    // `state` (optional), in: where the fit may start (that of a similar distribution, as of
    // the neighbouring frequency, makes it shorter); out: that of this distribution, when there
    // is one. The result is the same, to the fit's rounding, from any start.
    static bool MaximumEntropy(const FourierCoefficients& c, bool from, float* out,
                               EntropyFitState* state = nullptr);

    // Compass degrees [0, 360) of a mathematical direction (radians, towards): clockwise from
    // north, "from" adds half a turn.
    static double DirectionDegrees(double mathRad, bool from);
    // Circular spread sqrt(2 (1 - r1)) of the first-order coefficients, degrees.
    static double SpreadDegrees(double a1, double b1);

  private:
    // The steering vectors g of the sensors for frequency f (wave number k, depth h), into
    // lane `lane` of `lanes` frequencies side by side.
    void Steering(const std::vector<DirectionalSensor>& sensors, double f, double k, double h,
                  std::size_t lane, std::size_t lanes);

    // g of each direction and sensor (kGrid x M), real and imaginary parts, each holding the
    // lanes' values side by side.
    std::vector<double> m_steerRe, m_steerIm;
    // The upper half of g g^H (M x M values) x kGrid directions x the lanes.
    std::vector<double> m_upperByValue;
};

// Inverse of the M x M complex matrix a (row-major, M at most kMaxMatrixOrder) by Gauss-Jordan
// elimination with partial pivoting; false when singular or too large.
bool InvertComplex(const std::complex<double>* a, int m, std::complex<double>* inverse);
// Inverse of the M x M Hermitian positive definite matrix a (row-major, M at most
// kMaxMatrixOrder; its lower half read) by its Cholesky factor; Hermitian to the last bit.
// False when not positive definite to well beyond the rounding of its largest diagonal value.
bool InvertHermitian(const std::complex<double>* a, int m, std::complex<double>* inverse);

}  // namespace tessalinax
