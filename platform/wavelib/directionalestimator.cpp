#include "platform/wavelib/directionalestimator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/wavelib/linearwavetheory.h"
#include "platform/wavelib/vector2.h"
#include "platform/wavelib/vector4.h"

namespace tessalinax {

namespace {

using cd = std::complex<double>;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kDegPerRad = 180.0 / kPi;

// Relative diagonal loading of the cross-spectral matrices: a long-crested sea without noise
// gives a matrix of rank one, which the maximum-likelihood estimate must still invert. Each
// sensor's own power is raised, so that sensors of different units are treated alike.
constexpr double kDiagonalLoading = 3.0e-2;
// Iterations of the refinement and its gain (estimate plus gain x (first estimate less the
// estimate of the sea that the current estimate describes)).
constexpr int kRefinements = 12;
constexpr double kRefinementGain = 1.0;
// Sub-directions over which each output column averages the distribution.
constexpr int kColumnSamples = 16;
// Directions of the integrals of the maximum-entropy fit (1 degree), and the largest r1 it
// takes: a spread of about 2.6 degrees, still resolved by the grid.
constexpr int kEntropyGrid = 360;
constexpr double kMaxR1 = 0.999;
// Differences between the second- and the first-order direction well below this are sampling
// error (see MaximumEntropy).
constexpr double kSecondOrderAlignRad = 3.0 * kPi / 180.0;
// Newton steps of the fit at most, the gradient (moments less coefficients) it stops at, and
// the gradient below which one more step without a check ends it.
constexpr int kEntropyIterations = 60;
constexpr double kEntropyTolerance = 1e-13;
constexpr double kEntropyFinalStep = 1e-9;
// Below this gradient a step whose successor is due below the tolerance ends the fit unchecked.
constexpr double kEntropyQuadratic = 1e-5;
// A start handed in whose gradient is below this needs no other.
constexpr double kEntropyNearStart = 0.05;
// The largest multiplier the fit goes to: e^(l cos) falls by a factor e^(l x 1e-5) within a
// quarter degree of its peak, so the distribution is one sub-direction of the columns.
constexpr double kMaxMultiplier = 1e5;
// Widenings of moments the grid cannot meet before the fit gives up.
constexpr int kEntropyWidenings = 8;

double Clamp1(double v) { return std::isfinite(v) ? std::clamp(v, -1.0, 1.0) : 0.0; }

void Load(cd* s, int m) {
    for (int i = 0; i < m; ++i) {
        const double d = s[i * m + i].real();
        s[i * m + i] = cd(d * (1.0 + kDiagonalLoading), 0.0);
    }
}

// e^x of two values x <= 0 to within an ulp or two of the library exp: x = n ln 2 + r with
// |r| <= ln 2 / 2 (ln 2 in two parts, so that n ln 2 is exact), e^r by its Taylor series to the
// 13th power (the rest below 1e-17 relative; summed in Estrin's order, so that its steps need
// not wait for one another), 2^n put into the exponent. Zero below -708 (where e^x is less than
// 3.3e-308: nothing the fit or its float columns can hold).
template <class V>
[[gnu::always_inline]] inline V ExpNonPositive(V x) {
    using M = MaskOf<V>;
    constexpr double kLog2e = 1.4426950408889634074;
    constexpr double kLn2Hi = 6.93147180369123816490e-01;  // 32 significant bits
    constexpr double kLn2Lo = 1.90821492927058770002e-10;
    constexpr double kShifter = 6755399441055744.0;  // 1.5 x 2^52: rounds to an integer
    const M below = x < SplatOf<V>(-708.0);
    x = Select<V>(below, SplatOf<V>(-708.0), x);
    const V t = x * kLog2e + kShifter;
    const V n = t - kShifter;
    const V r = (x - n * kLn2Hi) - n * kLn2Lo;
    const V r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
    // 1/k! for k = 0 to 13, two at a time.
    const V q0 = 1.0 + r;
    const V q1 = 1.0 / 2.0 + r * (1.0 / 6.0);
    const V q2 = 1.0 / 24.0 + r * (1.0 / 120.0);
    const V q3 = 1.0 / 720.0 + r * (1.0 / 5040.0);
    const V q4 = 1.0 / 40320.0 + r * (1.0 / 362880.0);
    const V q5 = 1.0 / 3628800.0 + r * (1.0 / 39916800.0);
    const V q6 = 1.0 / 479001600.0 + r * (1.0 / 6227020800.0);
    const V p = (q0 + r2 * q1 + r4 * (q2 + r2 * q3)) + r8 * (q4 + r2 * q5 + r4 * q6);
    // n sits in the low bits of t; 2^n has the biased exponent n + 1023.
    const M scale = ((M)t - (M)SplatOf<V>(kShifter) + 1023) << 52;
    return (V)((M)(p * (V)scale) & ~below);
}

// Tables of the directions of the estimates, made once on first use by any thread and never
// changed, so that every thread may read them. Each angle of the maximum-likelihood estimate
// is computed as the estimate always computed it, so a value read from a table is the value
// computed in place.
struct GridTables {
    static constexpr int kEntropyPairs = kEntropyGrid / 2;
    static constexpr int kSubDirections = CDirectionalEstimator::kColumns * kColumnSamples;
    // Steering grid t x 2 pi / kGrid: cos, sin (the second half the first turned in sign).
    double steerCos[CDirectionalEstimator::kGrid], steerSin[CDirectionalEstimator::kGrid];
    // Moment grid t x (2 pi / kGrid): cos, sin, cos 2, sin 2.
    double moment[CDirectionalEstimator::kGrid][4];
    // Grid of the maximum-entropy fit, t x 2 pi / kEntropyGrid: cos k t and sin k t for k = 1
    // to 4.
    double harmonic[8][kEntropyGrid];
    // The same for four lanes, each pair of directions (t, t + 1) in five groups of four:
    // 1, 1, cos t (both), then sin t, cos 2t, ..., sin 4t and two zeros, so that each weight
    // pair goes into two of the nine sums at once.
    double harmonicPairs[kEntropyPairs][20];
    // Sub-directions of the output columns in each convention (0 "To", 1 "From"): cos, sin,
    // cos 2, sin 2 of their mathematical angle.
    double sub[2][4][kSubDirections];
};

const GridTables& Tables() {
    static const std::unique_ptr<const GridTables> tables = [] {
        auto g = std::make_unique<GridTables>();
        constexpr int kGrid = CDirectionalEstimator::kGrid;
        const double dt = kTwoPi / kGrid;
        for (int t = 0; t < kGrid; ++t) {
            // The opposite direction's cosine and sine are exactly those turned in sign.
            const double th = t * kTwoPi / kGrid;
            g->steerCos[t] = t < kGrid / 2 ? std::cos(th) : -g->steerCos[t - kGrid / 2];
            g->steerSin[t] = t < kGrid / 2 ? std::sin(th) : -g->steerSin[t - kGrid / 2];
            const double tm = t * dt;
            g->moment[t][0] = std::cos(tm);
            g->moment[t][1] = std::sin(tm);
            g->moment[t][2] = std::cos(2.0 * tm);
            g->moment[t][3] = std::sin(2.0 * tm);
        }
        for (int t = 0; t < kEntropyGrid; ++t) {
            const double th = t * kTwoPi / kEntropyGrid;
            for (int k = 1; k <= 4; ++k) {
                g->harmonic[2 * k - 2][t] = std::cos(k * th);
                g->harmonic[2 * k - 1][t] = std::sin(k * th);
            }
        }
        for (int i = 0; i < GridTables::kEntropyPairs; ++i)
            for (int lane = 0; lane < 2; ++lane) {
                double* q = g->harmonicPairs[i];
                q[lane] = 1.0;
                for (int k = 0; k < 8; ++k) q[2 * (k + 1) + lane] = g->harmonic[k][2 * i + lane];
                q[18 + lane] = 0.0;
            }
        const double width = 360.0 / CDirectionalEstimator::kColumns;
        for (int from = 0; from < 2; ++from)
            for (int col = 0; col < CDirectionalEstimator::kColumns; ++col)
                for (int s = 0; s < kColumnSamples; ++s) {
                    const double compass = col * width + ((s + 0.5) / kColumnSamples - 0.5) * width;
                    const double towards = from ? compass - 180.0 : compass;
                    const double th = (90.0 - towards) / kDegPerRad;
                    const int i = col * kColumnSamples + s;
                    g->sub[from][0][i] = std::cos(th);
                    g->sub[from][1][i] = std::sin(th);
                    g->sub[from][2][i] = std::cos(2.0 * th);
                    g->sub[from][3][i] = std::sin(2.0 * th);
                }
        return std::unique_ptr<const GridTables>(std::move(g));
    }();
    return *tables;
}

// Moments of D (integral 1 over 2 pi) on the internal grid.
FourierCoefficients Moments(const double* d) {
    const double dt = kTwoPi / CDirectionalEstimator::kGrid;
    const GridTables& g = Tables();
    FourierCoefficients c;
    for (int t = 0; t < CDirectionalEstimator::kGrid; ++t) {
        const double w = d[t] * dt;
        c.a1 += w * g.moment[t][0];
        c.b1 += w * g.moment[t][1];
        c.a2 += w * g.moment[t][2];
        c.b2 += w * g.moment[t][3];
    }
    c.a1 = Clamp1(c.a1);
    c.b1 = Clamp1(c.b1);
    c.a2 = Clamp1(c.a2);
    c.b2 = Clamp1(c.b2);
    return c;
}

// The exponents l[0] f0 + l[1] f1 + l[2] f2 + l[3] f3 of n directions (a multiple of the
// lanes), and the largest of them.
template <class V>
[[gnu::always_inline]] inline double Exponents(const double l[4], const double* f0,
                                               const double* f1, const double* f2,
                                               const double* f3, int n, double* e) {
    constexpr int L = kLanesOf<V>;
    const V a = SplatOf<V>(l[0]), b = SplatOf<V>(l[1]), c = SplatOf<V>(l[2]),
            d = SplatOf<V>(l[3]);
    V top = SplatOf<V>(-1e300);
    for (int i = 0; i < n; i += L) {
        const V x = a * LoadOf<V>(f0 + i) + b * LoadOf<V>(f1 + i) + c * LoadOf<V>(f2 + i) +
                    d * LoadOf<V>(f3 + i);
        StoreOf(e + i, x);
        top = Select<V>(x > top, x, top);
    }
    double largest = top[0];
    for (int j = 1; j < L; ++j) largest = std::max(largest, top[j]);
    return largest;
}

// ln Z(l) (Z the mean of e^(l.f) over the grid of the maximum-entropy fit) at the multipliers
// l, with the moments of the distribution it describes (mean) and their covariance (cov,
// 4 x 4): the convex dual of the fit is ln Z(l) - l.c. The products of two harmonics are
// harmonics up to the fourth (cos^2 t = (1 + cos 2t) / 2, cos t sin 2t = (sin t + sin 3t) / 2,
// ...), so eight sums give them all. Each of the nine sums adds the even and the odd
// directions apart, in order, and then the two.
template <class V>
[[gnu::always_inline]] inline double LogPartitionOf(const double l[4], double mean[4],
                                                    double cov[16]) {
    constexpr int kPairs = GridTables::kEntropyPairs;
    const GridTables& g = Tables();
    alignas(32) double e[kEntropyGrid];
    const V shift = SplatOf<V>(Exponents<V>(l, g.harmonic[0], g.harmonic[1], g.harmonic[2],
                                            g.harmonic[3], kEntropyGrid, e));
    double sum[9][2];  // the even and odd directions' sums of Z and of the eight harmonics
    if constexpr (kLanesOf<V> == 2) {
        // Each weight once, into all nine sums (kept in registers).
        V z = SplatOf<V>(0.0), a0 = z, a1 = z, a2 = z, a3 = z, a4 = z, a5 = z, a6 = z, a7 = z;
        for (int i = 0; i < kPairs; ++i) {
            const V w = ExpNonPositive(LoadOf<V>(e + 2 * i) - shift);
            z += w;
            a0 += w * LoadOf<V>(g.harmonic[0] + 2 * i);
            a1 += w * LoadOf<V>(g.harmonic[1] + 2 * i);
            a2 += w * LoadOf<V>(g.harmonic[2] + 2 * i);
            a3 += w * LoadOf<V>(g.harmonic[3] + 2 * i);
            a4 += w * LoadOf<V>(g.harmonic[4] + 2 * i);
            a5 += w * LoadOf<V>(g.harmonic[5] + 2 * i);
            a6 += w * LoadOf<V>(g.harmonic[6] + 2 * i);
            a7 += w * LoadOf<V>(g.harmonic[7] + 2 * i);
        }
        const V sums[9] = {z, a0, a1, a2, a3, a4, a5, a6, a7};
        for (int k = 0; k < 9; ++k) {
            sum[k][0] = sums[k][0];
            sum[k][1] = sums[k][1];
        }
    } else {
        // Four weights at a time; each pair of them twice side by side, into two sums at once
        // (Z's with the factor 1, exact).
        V s0 = SplatOf<V>(0.0), s1 = s0, s2 = s0, s3 = s0, s4 = s0;
        for (int i = 0; i < kPairs; i += 2) {
            const V w = ExpNonPositive(LoadOf<V>(e + 2 * i) - shift);
            const V lo = __builtin_shufflevector(w, w, 0, 1, 0, 1);
            const V hi = __builtin_shufflevector(w, w, 2, 3, 2, 3);
            const double* p = g.harmonicPairs[i];
            s0 += lo * LoadOf<V>(p);
            s1 += lo * LoadOf<V>(p + 4);
            s2 += lo * LoadOf<V>(p + 8);
            s3 += lo * LoadOf<V>(p + 12);
            s4 += lo * LoadOf<V>(p + 16);
            p = g.harmonicPairs[i + 1];
            s0 += hi * LoadOf<V>(p);
            s1 += hi * LoadOf<V>(p + 4);
            s2 += hi * LoadOf<V>(p + 8);
            s3 += hi * LoadOf<V>(p + 12);
            s4 += hi * LoadOf<V>(p + 16);
        }
        const V sums[5] = {s0, s1, s2, s3, s4};
        for (int k = 0; k < 9; ++k) {
            sum[k][0] = sums[k / 2][2 * (k % 2)];
            sum[k][1] = sums[k / 2][2 * (k % 2) + 1];
        }
    }
    const double zs = sum[0][0] + sum[0][1];
    double h[8];  // E cos t, E sin t, E cos 2t, ..., E sin 4t
    for (int k = 0; k < 8; ++k) h[k] = (sum[k + 1][0] + sum[k + 1][1]) / zs;
    const double c1 = h[0], s1 = h[1], c2 = h[2], s2 = h[3], c3 = h[4], s3 = h[5], c4 = h[6],
                 s4 = h[7];
    const double products[16] = {
        0.5 * (1.0 + c2), 0.5 * s2,         0.5 * (c1 + c3),  0.5 * (s1 + s3),
        0.5 * s2,         0.5 * (1.0 - c2), 0.5 * (s3 - s1),  0.5 * (c1 - c3),
        0.5 * (c1 + c3),  0.5 * (s3 - s1),  0.5 * (1.0 + c4), 0.5 * s4,
        0.5 * (s1 + s3),  0.5 * (c1 - c3),  0.5 * s4,         0.5 * (1.0 - c4)};
    for (int a = 0; a < 4; ++a) mean[a] = h[a];
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b) cov[4 * a + b] = products[4 * a + b] - mean[a] * mean[b];
    return std::log(zs / kEntropyGrid) + shift[0];
}

double LogPartitionSse2(const double l[4], double mean[4], double cov[16]) {
    return LogPartitionOf<V2>(l, mean, cov);
}

TESSALINAX_AVX2 double LogPartitionAvx2(const double l[4], double mean[4], double cov[16]) {
    return LogPartitionOf<V4>(l, mean, cov);
}

double LogPartition(const double l[4], double mean[4], double cov[16]) {
    return (UseAvx2() ? LogPartitionAvx2 : LogPartitionSse2)(l, mean, cov);
}

// Each column (out) the mean of D = e^(l.f) over its sub-directions, unnormalised, from the
// sub-directions' table of the convention `from`: the even and odd ones summed apart, in
// order, and then the two.
template <class V>
[[gnu::always_inline]] inline void ColumnsOf(const double l[4], bool from, double* out) {
    constexpr int kSub = GridTables::kSubDirections;
    const auto& sub = Tables().sub[from ? 1 : 0];
    alignas(32) double e[kSub];
    const V shift = SplatOf<V>(Exponents<V>(l, sub[0], sub[1], sub[2], sub[3], kSub, e));
    for (int col = 0; col < CDirectionalEstimator::kColumns; ++col) {
        const double* x = e + col * kColumnSamples;
        V2 acc = Splat(0.0);
        for (int i = 0; i < kColumnSamples; i += kLanesOf<V>) {
            const V w = ExpNonPositive(LoadOf<V>(x + i) - shift);
            if constexpr (kLanesOf<V> == 2) {
                acc += w;
            } else {
                acc += __builtin_shufflevector(w, w, 0, 1);
                acc += __builtin_shufflevector(w, w, 2, 3);
            }
        }
        out[col] = (acc[0] + acc[1]) / kColumnSamples;
    }
}

void ColumnsSse2(const double l[4], bool from, double* out) { ColumnsOf<V2>(l, from, out); }

TESSALINAX_AVX2 void ColumnsAvx2(const double l[4], bool from, double* out) {
    ColumnsOf<V4>(l, from, out);
}

// Solves (H + ridge) s = -g for the 4 x 4 covariance H by Gaussian elimination with partial
// pivoting; false when singular. The small ridge keeps a degenerate direction finite.
bool NewtonStep(const double H[16], const double g[4], double s[4]) {
    double a[4][5];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) a[i][j] = H[4 * i + j] + (i == j ? 1e-12 : 0.0);
        a[i][4] = -g[i];
    }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        if (!(std::fabs(a[pivot][col]) > 0.0)) return false;
        if (pivot != col)
            for (int j = 0; j < 5; ++j) std::swap(a[pivot][j], a[col][j]);
        for (int r = col + 1; r < 4; ++r) {
            const double f = a[r][col] / a[col][col];
            for (int j = col; j < 5; ++j) a[r][j] -= f * a[col][j];
        }
    }
    for (int i = 3; i >= 0; --i) {
        double v = a[i][4];
        for (int j = i + 1; j < 4; ++j) v -= a[i][j] * s[j];
        s[i] = v / a[i][i];
    }
    return std::isfinite(s[0]) && std::isfinite(s[1]) && std::isfinite(s[2]) && std::isfinite(s[3]);
}

}  // namespace

bool InvertComplex(const cd* in, int m, cd* inverse) {
    if (m <= 0 || m > kMaxMatrixOrder) return false;
    const std::size_t n = static_cast<std::size_t>(m);
    cd a[kMaxMatrixOrder * kMaxMatrixOrder];
    std::copy(in, in + n * n, a);
    std::fill(inverse, inverse + n * n, cd(0.0, 0.0));
    for (std::size_t i = 0; i < n; ++i) inverse[i * n + i] = 1.0;
    // Magnitudes compared by their squares (no square root).
    double scale = 0.0;
    for (std::size_t i = 0; i < n * n; ++i) scale = std::max(scale, std::norm(a[i]));
    if (!(scale > 0.0) || !std::isfinite(scale)) return false;
    for (std::size_t col = 0; col < n; ++col) {
        std::size_t pivot = col;
        for (std::size_t r = col + 1; r < n; ++r)
            if (std::norm(a[r * n + col]) > std::norm(a[pivot * n + col])) pivot = r;
        if (std::norm(a[pivot * n + col]) <= 1e-26 * scale) return false;
        if (pivot != col)
            for (std::size_t c = 0; c < n; ++c) {
                std::swap(a[pivot * n + c], a[col * n + c]);
                std::swap(inverse[pivot * n + c], inverse[col * n + c]);
            }
        const cd p = 1.0 / a[col * n + col];
        for (std::size_t c = 0; c < n; ++c) {
            a[col * n + c] *= p;
            inverse[col * n + c] *= p;
        }
        for (std::size_t r = 0; r < n; ++r) {
            if (r == col) continue;
            const cd f = a[r * n + col];
            if (f == cd(0.0, 0.0)) continue;
            for (std::size_t c = 0; c < n; ++c) {
                a[r * n + c] -= f * a[col * n + c];
                inverse[r * n + c] -= f * inverse[col * n + c];
            }
        }
    }
    return true;
}

bool InvertHermitian(const cd* a, int m, cd* inverse) {
    if (m <= 0 || m > kMaxMatrixOrder) return false;
    // a = L L^H with L lower triangular, its diagonal real and positive (from the lower half
    // of a); then a^-1 = W^H W with W = L^-1.
    double top = 0.0;
    for (int i = 0; i < m; ++i) top = std::max(top, a[i * m + i].real());
    if (!(top > 0.0) || !std::isfinite(top)) return false;
    cd L[kMaxMatrixOrder][kMaxMatrixOrder] = {}, W[kMaxMatrixOrder][kMaxMatrixOrder] = {};
    double diag[kMaxMatrixOrder];
    for (int j = 0; j < m; ++j) {
        double d = a[j * m + j].real();
        for (int k = 0; k < j; ++k) d -= std::norm(L[j][k]);
        // As good as singular: its last direction holds less than the rounding of the rest.
        if (!(d > 1e-13 * top)) return false;
        diag[j] = std::sqrt(d);
        L[j][j] = diag[j];
        for (int i = j + 1; i < m; ++i) {
            cd v = a[i * m + j];
            for (int k = 0; k < j; ++k) v -= L[i][k] * std::conj(L[j][k]);
            L[i][j] = v / diag[j];
        }
    }
    for (int j = 0; j < m; ++j) {
        W[j][j] = 1.0 / diag[j];
        for (int i = j + 1; i < m; ++i) {
            cd v = 0.0;
            for (int k = j; k < i; ++k) v += L[i][k] * W[k][j];
            W[i][j] = -v / diag[i];
        }
    }
    for (int r = 0; r < m; ++r)
        for (int c = r; c < m; ++c) {
            cd v = 0.0;
            for (int k = c; k < m; ++k) v += std::conj(W[k][r]) * W[k][c];
            inverse[r * m + c] = v;
            inverse[c * m + r] = std::conj(v);
        }
    inverse[0] = inverse[0].real();
    for (int r = 1; r < m; ++r) inverse[r * m + r] = inverse[r * m + r].real();
    return true;
}

bool CDirectionalEstimator::FromTriplet(const cd* S, FourierCoefficients& c) {
    const double pp = S[0].real(), uu = S[4].real(), vv = S[8].real();
    const double horizontal = uu + vv;
    if (!(pp > 0.0) || !(horizontal > 0.0) || !std::isfinite(pp * horizontal)) return false;
    // Co-spectra of elevation with the velocities: a wave travelling towards +east moves the
    // water towards +east under its crest.
    const double norm = std::sqrt(pp * horizontal);
    c.a1 = Clamp1(S[1].real() / norm);
    c.b1 = Clamp1(S[2].real() / norm);
    c.a2 = Clamp1((uu - vv) / horizontal);
    c.b2 = Clamp1(2.0 * S[5].real() / horizontal);
    return true;
}

void CDirectionalEstimator::Steering(const std::vector<DirectionalSensor>& sensors, double f,
                                     double k, double h, std::size_t lane, std::size_t lanes) {
    const std::size_t m = sensors.size();
    const GridTables& grid = Tables();
    m_steerRe.resize(static_cast<std::size_t>(kGrid) * m * lanes);
    m_steerIm.resize(static_cast<std::size_t>(kGrid) * m * lanes);
    const double omega = kTwoPi * f;
    for (std::size_t s = 0; s < m; ++s) {
        const DirectionalSensor& q = sensors[s];
        double gh = 0.0, gv = 0.0;
        if (q.kind == DirectionalSensor::kVelocity) {
            gh = CLinearWaveTheory::HorizontalVelocityResponse(omega, k, q.z, h);
            gv = CLinearWaveTheory::VerticalVelocityResponse(omega, k, q.z, h);
        }
        cd turns[kGrid / 2];
        for (int t = 0; t < kGrid; ++t) {
            const double ct = grid.steerCos[t], st = grid.steerSin[t];
            // Response to e^{i(k.x - omega t)}: horizontal velocity in phase with the
            // elevation along the travel direction, vertical velocity a quarter period ahead.
            const cd H = q.kind == DirectionalSensor::kVelocity
                             ? cd(gh * (q.dE * ct + q.dN * st), -gv * q.dZ)
                             : cd(1.0, 0.0);
            // The transform of a record Re(C e^{-i omega t}) is proportional to conj(C). A
            // sensor at the origin has no phase (cos 0 = 1, sin 0 = 0, the zero's sign kept);
            // the opposite direction has the phase turned in sign, so its turn is the conjugate.
            cd turn;
            if (t >= kGrid / 2) {
                turn = std::conj(turns[t - kGrid / 2]);
            } else {
                const double phase = k * (q.east * ct + q.north * st);
                turn = phase == 0.0 ? cd(1.0, phase) : std::polar(1.0, phase);
                turns[t] = turn;
            }
            const cd g = std::conj(H * turn);
            const std::size_t at = (static_cast<std::size_t>(t) * m + s) * lanes + lane;
            m_steerRe[at] = g.real();
            m_steerIm[at] = g.imag();
        }
    }
}

namespace {

constexpr std::size_t kGridSize = CDirectionalEstimator::kGrid;
constexpr double kGridStep = kTwoPi / CDirectionalEstimator::kGrid;

// The kernels of the maximum-likelihood estimate, over as many frequencies side by side as the
// vector type V has lanes: every array below holds for each direction (or value) the lanes'
// values next to one another, and each lane goes through exactly the operations the estimate
// of one frequency alone does, in the same order.

// The weights of the quadratic forms g^H A g of each direction: sum over r, c of
// Re(A_rc conj(P_rc)) with P = g g^H Hermitian, so the diagonal's A_rr P_rr, and for each pair
// (r, c), (c, r) above and below it (A_rc + A_cr).re P_rc.re + (A_rc - A_cr).im P_rc.im; into
// lane `lane` of `lanes`.
void FormWeights(const cd* inverse, int m, std::size_t lane, std::size_t lanes, double* weight) {
    std::size_t u = 0;
    for (int r = 0; r < m; ++r)
        for (int c = r; c < m; ++c) {
            if (c == r) {
                weight[u++ * lanes + lane] = inverse[r * m + r].real();
            } else {
                weight[u++ * lanes + lane] =
                    inverse[r * m + c].real() + inverse[c * m + r].real();
                weight[u++ * lanes + lane] =
                    inverse[r * m + c].imag() - inverse[c * m + r].imag();
            }
        }
}

// Lanes of mask whose value is finite and above zero.
template <class V>
[[gnu::always_inline]] inline MaskOf<V> PositiveFinite(V x) {
    return (x > SplatOf<V>(0.0)) & (x <= SplatOf<V>(std::numeric_limits<double>::max()));
}

// D on the grid from the weights of S^-1 (mm values) and the outer products P: the inverse of
// each quadratic form (out), still to be divided by the sum of them times the grid step (sum).
// Each block's inverses are taken as soon as its forms are summed, so that the divisions go on
// beside the next block's products. The lanes of the mask: where every form is positive and
// the sum too.
template <class V>
[[gnu::always_inline]] inline MaskOf<V> CaponLanes(const double* P, const double* weight,
                                                   std::size_t mm, double* out, V& sum) {
    constexpr std::size_t L = kLanesOf<V>;
    // Directions in blocks whose sums stay in registers.
    constexpr std::size_t kBlock = 12;
    static_assert(kGridSize % kBlock == 0);
    MaskOf<V> good = SplatOf<V>(0.0) == SplatOf<V>(0.0);
    sum = SplatOf<V>(0.0);
    for (std::size_t t0 = 0; t0 < kGridSize; t0 += kBlock) {
        V acc[kBlock];
#pragma GCC unroll 12
        for (std::size_t j = 0; j < kBlock; ++j) acc[j] = SplatOf<V>(0.0);
        for (std::size_t v = 0; v < mm; ++v) {
            const V a = LoadOf<V>(weight + v * L);
            const double* p = P + (v * kGridSize + t0) * L;
#pragma GCC unroll 12
            for (std::size_t j = 0; j < kBlock; ++j) acc[j] += a * LoadOf<V>(p + j * L);
        }
#pragma GCC unroll 12
        for (std::size_t j = 0; j < kBlock; ++j) {
            good &= PositiveFinite(acc[j]);
            const V d = SplatOf<V>(1.0) / acc[j];
            StoreOf(out + (t0 + j) * L, d);
            sum += d;
        }
    }
    sum *= kGridStep;
    return good & PositiveFinite(sum);
}

// upper[v] = sum of w[t] P[v][t] over the directions for R values from v0 on: even and odd
// directions summed apart, then added. With `commit`, the weights are made on the way: D
// becomes next / sum in the lanes of `take` (see MlmLanes), and w = D x the grid step.
template <class V, std::size_t R, bool commit>
[[gnu::always_inline]] inline void DotRowsLanes(double* w, const double* P, std::size_t v0,
                                                double* upper, double* d = nullptr,
                                                const double* next = nullptr, V sum = V{},
                                                MaskOf<V> take = MaskOf<V>{}) {
    constexpr std::size_t L = kLanesOf<V>;
    static_assert(kGridSize % 2 == 0);
    V even[R], odd[R];
#pragma GCC unroll 4
    for (std::size_t j = 0; j < R; ++j) even[j] = odd[j] = SplatOf<V>(0.0);
    const double* p = P + v0 * kGridSize * L;
    for (std::size_t t = 0; t < kGridSize; t += 2) {
        if constexpr (commit) {
            for (std::size_t i = t; i < t + 2; ++i) {
                const V x =
                    Select<V>(take, LoadOf<V>(next + i * L) / sum, LoadOf<V>(d + i * L));
                StoreOf(d + i * L, x);
                StoreOf(w + i * L, x * kGridStep);
            }
        }
        const V we = LoadOf<V>(w + t * L), wo = LoadOf<V>(w + (t + 1) * L);
#pragma GCC unroll 4
        for (std::size_t j = 0; j < R; ++j) {
            even[j] += we * LoadOf<V>(p + (j * kGridSize + t) * L);
            odd[j] += wo * LoadOf<V>(p + (j * kGridSize + t + 1) * L);
        }
    }
#pragma GCC unroll 4
    for (std::size_t j = 0; j < R; ++j) StoreOf(upper + (v0 + j) * L, even[j] + odd[j]);
}

// Outer products g g^H of each direction from the steering vectors g (kGrid x m, split into
// real and imaginary parts). They are Hermitian to the last bit (the real parts of (r, c) and
// (c, r) are the same products, the imaginary parts the same difference with its sign turned,
// and zero on the diagonal), so only the m x m values on and above the diagonal are kept (for
// each row r: the real part of (r, r), then the real and imaginary parts of (r, c) for c > r),
// value by value over the directions (P).
template <class V>
[[gnu::always_inline]] inline void OuterProductsLanes(std::size_t m, const double* gRe,
                                                      const double* gIm, double* P) {
    constexpr std::size_t L = kLanesOf<V>;
    std::size_t u = 0;
    for (std::size_t r = 0; r < m; ++r)
        for (std::size_t c = r; c < m; ++c) {
            double* re = P + u++ * kGridSize * L;
            double* im = c > r ? P + u++ * kGridSize * L : nullptr;
            for (std::size_t t = 0; t < kGridSize; ++t) {
                const V rRe = LoadOf<V>(gRe + (t * m + r) * L), rIm = LoadOf<V>(gIm + (t * m + r) * L);
                const V cRe = LoadOf<V>(gRe + (t * m + c) * L), cIm = LoadOf<V>(gIm + (t * m + c) * L);
                StoreOf(re + t * L, rRe * cRe + rIm * cIm);
                if (im) StoreOf(im + t * L, rIm * cRe - rRe * cIm);
            }
        }
}

// The weights of the quadratic forms (as FormWeights) of the inverse of each lane's model
// matrix, loaded, from the upper half of the sea's matrix (mm values as the outer products P
// hold them): the same operations as InvertHermitian and FormWeights on each lane, with the
// complex products written out as std::complex forms them from finite values. The lanes of the
// mask: where the matrix is positive definite (see InvertHermitian).
template <class V>
[[gnu::always_inline]] inline MaskOf<V> InvertModelLanes(const double* upper, int m,
                                                         double* weight) {
    constexpr std::size_t L = kLanesOf<V>;
    constexpr int kMax = kMaxMatrixOrder;
    // The loaded matrix: the diagonal raised, the lower half the conjugate of the upper.
    V aRe[kMax][kMax], aIm[kMax][kMax];
    int at[kMax][kMax];  // the upper values' places
    {
        int u = 0;
        for (int r = 0; r < m; ++r)
            for (int c = r; c < m; ++c) {
                at[r][c] = u;
                u += c > r ? 2 : 1;
            }
    }
    for (int j = 0; j < m; ++j) {
        aRe[j][j] = LoadOf<V>(upper + static_cast<std::size_t>(at[j][j]) * L) *
                    (1.0 + kDiagonalLoading);
        for (int i = j + 1; i < m; ++i) {
            const double* v = upper + static_cast<std::size_t>(at[j][i]) * L;
            aRe[i][j] = LoadOf<V>(v);
            aIm[i][j] = -LoadOf<V>(v + L);
        }
    }
    const V zero = SplatOf<V>(0.0);
    V top = zero;
    for (int i = 0; i < m; ++i) top = Select<V>(top < aRe[i][i], aRe[i][i], top);
    MaskOf<V> good = PositiveFinite(top);
    V lRe[kMax][kMax], lIm[kMax][kMax], wRe[kMax][kMax], wIm[kMax][kMax], diag[kMax];
    for (int j = 0; j < m; ++j) {
        V d = aRe[j][j];
        for (int k = 0; k < j; ++k) d -= lRe[j][k] * lRe[j][k] + lIm[j][k] * lIm[j][k];
        good &= d > 1e-13 * top;
        for (std::size_t lane = 0; lane < L; ++lane) diag[j][lane] = std::sqrt(d[lane]);
        for (int i = j + 1; i < m; ++i) {
            V vRe = aRe[i][j], vIm = aIm[i][j];
            for (int k = 0; k < j; ++k) {
                // L[i][k] conj(L[j][k])
                const V cIm = -lIm[j][k];
                vRe -= lRe[i][k] * lRe[j][k] - lIm[i][k] * cIm;
                vIm -= lRe[i][k] * cIm + lIm[i][k] * lRe[j][k];
            }
            lRe[i][j] = vRe / diag[j];
            lIm[i][j] = vIm / diag[j];
        }
    }
    for (int j = 0; j < m; ++j) {
        wRe[j][j] = 1.0 / diag[j];
        wIm[j][j] = zero;
        for (int i = j + 1; i < m; ++i) {
            V vRe = zero, vIm = zero;
            for (int k = j; k < i; ++k) {
                vRe += lRe[i][k] * wRe[k][j] - lIm[i][k] * wIm[k][j];
                vIm += lRe[i][k] * wIm[k][j] + lIm[i][k] * wRe[k][j];
            }
            wRe[i][j] = -vRe / diag[i];
            wIm[i][j] = -vIm / diag[i];
        }
    }
    for (int r = 0; r < m; ++r)
        for (int c = r; c < m; ++c) {
            V vRe = zero, vIm = zero;
            for (int k = c; k < m; ++k) {
                // conj(W[k][r]) W[k][c]
                const V aI = -wIm[k][r];
                vRe += wRe[k][r] * wRe[k][c] - aI * wIm[k][c];
                vIm += wRe[k][r] * wIm[k][c] + aI * wRe[k][c];
            }
            double* out = weight + static_cast<std::size_t>(at[r][c]) * L;
            if (c == r) {
                StoreOf(out, vRe);
            } else {
                // The element below the diagonal is the conjugate of the one above.
                StoreOf(out, vRe + vRe);
                StoreOf(out + L, vIm - -vIm);
            }
        }
    return good;
}

// The estimate of the lanes' frequencies for m sensors: their steering vectors (see
// OuterProductsLanes; P receives the outer products) and loaded cross-spectral matrices (m x m,
// one after the other); out, D of each lane (d) and whether it has one (ok).
template <class V>
[[gnu::always_inline]] inline void MlmLanes(int m, const double* gRe, const double* gIm, double* P,
                                            const cd* loaded, double* d, bool* ok) {
    constexpr std::size_t L = kLanesOf<V>;
    using M = MaskOf<V>;
    const std::size_t mm = static_cast<std::size_t>(m) * static_cast<std::size_t>(m);
    OuterProductsLanes<V>(static_cast<std::size_t>(m), gRe, gIm, P);
    alignas(32) double weight[kMaxMatrixOrder * kMaxMatrixOrder * L];
    alignas(32) double upper[kMaxMatrixOrder * kMaxMatrixOrder * L];
    alignas(32) double first[kGridSize * L], t[kGridSize * L], w[kGridSize * L];
    cd inverse[kMaxMatrixOrder * kMaxMatrixOrder];
    std::fill(weight, weight + mm * L, 0.0);
    M active = SplatOf<V>(0.0) != SplatOf<V>(0.0);
    for (std::size_t j = 0; j < L; ++j)
        if (InvertHermitian(loaded + j * mm, m, inverse)) {
            FormWeights(inverse, m, j, L, weight);
            active[j] = -1;
        }
    V sum;
    active &= CaponLanes<V>(P, weight, mm, first, sum);
    for (std::size_t i = 0; i < kGridSize; ++i)
        StoreOf(first + i * L, LoadOf<V>(first + i * L) / sum);
    for (std::size_t j = 0; j < L; ++j) ok[j] = active[j] != 0;
    // The estimate of Capon is broader than the sea; refine it until the sea it describes
    // gives back the first estimate. A lane whose step fails keeps the estimate it had. Each
    // step's estimate (next, to be divided by its sum) becomes D in the lanes where it is one
    // while the following step makes its weights, or after the last step.
    std::copy(first, first + kGridSize * L, d);
    alignas(32) double next[kGridSize * L];
    std::copy(first, first + kGridSize * L, next);
    V nextSum = SplatOf<V>(1.0);
    M take = SplatOf<V>(0.0) != SplatOf<V>(0.0);
    for (int it = 0; it < kRefinements; ++it) {
        bool any = false;
        for (std::size_t j = 0; j < L; ++j) any = any || active[j] != 0;
        if (!any) break;
        // The matrix of the sea that the estimate describes: sum of D g g^H over directions,
        // its upper half value by value.
        std::size_t v = 0;
        if (v + 4 <= mm) {
            DotRowsLanes<V, 4, true>(w, P, v, upper, d, next, nextSum, take);
            v += 4;
        } else {
            DotRowsLanes<V, 1, true>(w, P, v++, upper, d, next, nextSum, take);
        }
        for (; v + 4 <= mm; v += 4) DotRowsLanes<V, 4, false>(w, P, v, upper);
        for (; v < mm; ++v) DotRowsLanes<V, 1, false>(w, P, v, upper);
        // Each imaginary part below the diagonal is the one above with its sign turned,
        // exactly the sum of the turned terms.
        active &= InvertModelLanes<V>(upper, m, weight);
        V tSum;
        active &= CaponLanes<V>(P, weight, mm, t, tSum);
        // The next estimate, where it is one: not negative, normalised.
        nextSum = SplatOf<V>(0.0);
        for (std::size_t i = 0; i < kGridSize; ++i) {
            const V ti = LoadOf<V>(t + i * L) / tSum;
            const V x = LoadOf<V>(d + i * L) + kRefinementGain * (LoadOf<V>(first + i * L) - ti);
            const V xi = Select<V>(SplatOf<V>(0.0) < x, x, SplatOf<V>(0.0));
            StoreOf(next + i * L, xi);
            nextSum += xi;
        }
        nextSum *= kGridStep;
        active &= PositiveFinite(nextSum);
        take = active;
    }
    for (std::size_t i = 0; i < kGridSize; ++i)
        StoreOf(d + i * L,
                Select<V>(take, LoadOf<V>(next + i * L) / nextSum, LoadOf<V>(d + i * L)));
}

void MlmLanesSse2(int m, const double* gRe, const double* gIm, double* P, const cd* loaded,
                  double* d, bool* ok) {
    MlmLanes<V2>(m, gRe, gIm, P, loaded, d, ok);
}

TESSALINAX_AVX2 void MlmLanesAvx2(int m, const double* gRe, const double* gIm, double* P,
                                  const cd* loaded, double* d, bool* ok) {
    MlmLanes<V4>(m, gRe, gIm, P, loaded, d, ok);
}

}  // namespace

void CDirectionalEstimator::Mlm(std::vector<MlmFrequency>& frequencies,
                                const std::vector<DirectionalSensor>& sensors, double h) {
    for (MlmFrequency& q : frequencies) q.ok = false;
    const int m = static_cast<int>(sensors.size());
    const std::size_t mm = static_cast<std::size_t>(m) * static_cast<std::size_t>(m);
    if (m < 2 || m > kMaxMatrixOrder || !(h > 0.0)) return;
    std::vector<MlmFrequency*> todo;
    for (MlmFrequency& q : frequencies)
        if (q.S.size() >= mm && q.f > 0.0 && q.k > 0.0) todo.push_back(&q);
    // As many frequencies side by side as the kernel's vectors hold; a last batch that is not
    // full repeats its last frequency.
    const bool avx2 = UseAvx2();
    constexpr std::size_t kMaxLanes = kLanesOf<V4>;
    const std::size_t lanes = avx2 ? kMaxLanes : kLanesOf<V2>;
    cd loaded[kMaxLanes * kMaxMatrixOrder * kMaxMatrixOrder];
    alignas(32) double d[kGrid * kMaxLanes];
    double one[kGrid];
    bool ok[kMaxLanes];
    for (std::size_t b = 0; b < todo.size(); b += lanes) {
        for (std::size_t j = 0; j < lanes; ++j) {
            const MlmFrequency& q = *todo[std::min(b + j, todo.size() - 1)];
            Steering(sensors, q.f, q.k, h, j, lanes);
            std::copy(q.S.begin(), q.S.begin() + static_cast<long>(mm), loaded + j * mm);
            Load(loaded + j * mm, m);
        }
        m_upperByValue.resize(static_cast<std::size_t>(kGrid) * mm * lanes);
        (avx2 ? MlmLanesAvx2 : MlmLanesSse2)(m, m_steerRe.data(), m_steerIm.data(),
                                             m_upperByValue.data(), loaded, d, ok);
        for (std::size_t j = 0; j < lanes && b + j < todo.size(); ++j) {
            if (!ok[j]) continue;
            for (int i = 0; i < kGrid; ++i) one[i] = d[static_cast<std::size_t>(i) * lanes + j];
            todo[b + j]->c = Moments(one);
            todo[b + j]->ok = true;
        }
    }
}

namespace {

// The multipliers l of the distribution of largest entropy with the moments c on the grid of
// the fit, by Newton's method on the convex dual from the state of an earlier fit (when it is
// valid and close) or the von Mises distribution of the same first moment (c1 = c[0] + i c[1]);
// `state` then holds the last multipliers evaluated. False when the moments cannot be matched
// to 1e-4 (they lie at the edge of what the grid resolves).
bool FitEntropy(const double c[4], EntropyFitState& state, double l[4]) {
    auto gradientNorm = [c](const double m[4]) {
        double norm = 0.0;
        for (int a = 0; a < 4; ++a) norm += (m[a] - c[a]) * (m[a] - c[a]);
        return std::sqrt(norm);
    };
    auto dual = [c](const double x[4], double partition) {
        return partition - (x[0] * c[0] + x[1] * c[1] + x[2] * c[2] + x[3] * c[3]);
    };
    EntropyFitState at;  // the point the fit stands on
    double value = std::numeric_limits<double>::infinity(), gradient = value;
    if (state.valid) {
        at = state;
        value = dual(at.l, at.logPartition);
        gradient = gradientNorm(at.mean);
    }
    // Where that start is not close (or there is none), the von Mises start may be better.
    if (!(gradient < kEntropyNearStart)) {
        const double r1 = std::hypot(c[0], c[1]);
        const double kappa = r1 * (2.0 - r1 * r1) / (1.0 - r1 * r1);
        EntropyFitState vm;
        vm.valid = true;
        vm.l[0] = kappa * c[0] / std::max(r1, 1e-12);
        vm.l[1] = kappa * c[1] / std::max(r1, 1e-12);
        vm.logPartition = LogPartition(vm.l, vm.mean, vm.cov);
        const double vmValue = dual(vm.l, vm.logPartition);
        if (!(vmValue >= value)) {
            value = vmValue;
            at = vm;
            gradient = gradientNorm(at.mean);
        }
    }
    std::copy(at.l, at.l + 4, l);
    // Newton's method with backtracking to sufficient decrease. Near the solution the dual
    // changes by less than its own rounding; there a step counts when it shrinks the gradient,
    // and the fit ends when it no longer does: with the moments matched to about the rounding
    // of their sums, whatever the start.
    double previous = -1.0;  // gradient before the last full step, if it was one
    for (int it = 0;
         it < kEntropyIterations && std::isfinite(value) && gradient > kEntropyTolerance; ++it) {
        const double g[4] = {at.mean[0] - c[0], at.mean[1] - c[1], at.mean[2] - c[2],
                             at.mean[3] - c[3]};
        double step[4];
        if (!NewtonStep(at.cov, g, step)) break;
        // Close to the solution Newton's method squares the gradient (by the factor its last
        // full step showed): when the next one is due below the tolerance, the step needs no
        // check, and leaves the moments matched to about the rounding of their sums.
        const double predicted =
            previous > 0.0 ? gradient / (previous * previous) * gradient * gradient : 1.0;
        if (gradient < kEntropyFinalStep ||
            (gradient < kEntropyQuadratic && predicted < 0.1 * kEntropyTolerance)) {
            for (int a = 0; a < 4; ++a) l[a] = at.l[a] + step[a];
            break;
        }
        double decrement = 0.0;
        for (int a = 0; a < 4; ++a) decrement -= g[a] * step[a];
        EntropyFitState next;
        next.valid = true;
        double t = 1.0, nextValue = value;
        bool accepted = false;
        for (int k = 0; k < 40; ++k, t *= 0.5) {
            for (int a = 0; a < 4; ++a) next.l[a] = at.l[a] + t * step[a];
            next.logPartition = LogPartition(next.l, next.mean, next.cov);
            nextValue = dual(next.l, next.logPartition);
            if (!std::isfinite(nextValue)) continue;
            if (nextValue <= value - 1e-4 * t * decrement) {
                accepted = true;
                break;
            }
            if (std::fabs(nextValue - value) <= 1e-13 * std::max(1.0, std::fabs(value))) {
                accepted = gradientNorm(next.mean) < gradient;
                break;
            }
        }
        if (!accepted) break;
        previous = t == 1.0 ? gradient : -1.0;
        at = next;
        std::copy(at.l, at.l + 4, l);
        value = nextValue;
        gradient = gradientNorm(at.mean);
        // Moments beyond what the grid resolves drive the multipliers without bound.
        if (std::max({std::fabs(l[0]), std::fabs(l[1]), std::fabs(l[2]), std::fabs(l[3])}) >
            kMaxMultiplier)
            break;
    }
    state = at;
    // Close enough is good enough: the moments then agree to far better than the estimate.
    return gradient < 1e-4;
}

}  // namespace

bool CDirectionalEstimator::MaximumEntropy(const FourierCoefficients& in, bool from, float* out,
                                           EntropyFitState* state) {
    if (!out) return false;
    cd c1(Clamp1(in.a1), Clamp1(in.b1)), c2(Clamp1(in.a2), Clamp1(in.b2));
    // The second-order direction (half the angle of c2) differs from the first-order one by
    // its sampling error, a degree or so, even for a symmetric sea, and the broad top of a
    // spread sea's distribution turns that into a shift of its peak several times as large.
    // The difference d is taken as d^3 / (d^2 + d0^2): one well below d0 vanishes, one well
    // above it (a skewed sea, two wave systems) stays.
    if (std::norm(c1) > 0.0 && std::norm(c2) > 0.0) {
        const double first = std::arg(c1);
        const double d = 0.5 * std::arg(c2 * std::polar(1.0, -2.0 * first));
        const double kept = d * d * d / (d * d + kSecondOrderAlignRad * kSecondOrderAlignRad);
        c2 = std::polar(std::abs(c2), 2.0 * (first + kept));
    }
    // The coefficients must be those of a distribution (the Toeplitz matrix of 1, c1, c2
    // positive definite: both reflection coefficients inside the unit circle), and not of a
    // single direction. Otherwise they are brought in as by a slight widening of the
    // distribution (a convolution with a narrow wrapped kernel shrinks c_n by r^(n^2)).
    bool ok = false;
    for (int i = 0; i < 400 && !ok; ++i) {
        const double r1sq = std::norm(c1);
        if (r1sq < kMaxR1 * kMaxR1) {
            const cd p1 = (c1 - c2 * std::conj(c1)) / (1.0 - r1sq);
            ok = std::abs(c2 - c1 * p1) < 0.999;
        }
        if (!ok) {
            c1 *= 0.99;
            c2 *= 0.99 * 0.99 * 0.99 * 0.99;
        }
    }
    if (!ok) return false;
    // The distribution of largest (Shannon) entropy with these four moments:
    // D = exp(l1 cos + l2 sin + l3 cos 2 + l4 sin 2) / Z, its multipliers found by Newton's
    // method on the convex dual ln Z(l) - l.c (gradient: moments of D less c; Hessian: their
    // covariance). Unlike the autoregressive (Burg) form it stays single-peaked for a
    // single-peaked sea. Moments of a distribution narrower than the grid resolves are
    // widened (by the 2.6 degrees of kMaxR1) until they can be met.
    double l[4];
    EntropyFitState fit;
    ok = false;
    for (int attempt = 0; attempt < kEntropyWidenings && !ok; ++attempt) {
        if (attempt > 0) {
            c1 *= kMaxR1;
            c2 *= kMaxR1 * kMaxR1 * kMaxR1 * kMaxR1;
        }
        const double c[4] = {c1.real(), c1.imag(), c2.real(), c2.imag()};
        fit = state && attempt == 0 ? *state : EntropyFitState{};
        ok = FitEntropy(c, fit, l);
    }
    if (!ok) return false;
    if (state) *state = fit;
    // Each column the mean of D over its sub-directions.
    double v[kColumns];
    (UseAvx2() ? ColumnsAvx2 : ColumnsSse2)(l, from, v);
    const double width = 360.0 / kColumns;
    double sum = 0.0;
    for (double x : v) sum += x * width;
    if (!(sum > 0.0) || !std::isfinite(sum)) return false;
    for (int col = 0; col < kColumns; ++col) out[col] = static_cast<float>(v[col] / sum);
    return true;
}

double CDirectionalEstimator::DirectionDegrees(double mathRad, bool from) {
    double d = 90.0 - mathRad * kDegPerRad + (from ? 180.0 : 0.0);
    d = std::fmod(d, 360.0);
    if (d < 0.0) d += 360.0;
    if (d >= 360.0) d -= 360.0;
    return d;
}

double CDirectionalEstimator::SpreadDegrees(double a1, double b1) {
    const double r1 = std::min(1.0, std::hypot(a1, b1));
    return std::sqrt(2.0 * (1.0 - r1)) * kDegPerRad;
}

}  // namespace tessalinax
