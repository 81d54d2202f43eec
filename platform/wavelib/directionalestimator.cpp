#include "platform/wavelib/directionalestimator.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/wavelib/linearwavetheory.h"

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

double Clamp1(double v) { return std::isfinite(v) ? std::clamp(v, -1.0, 1.0) : 0.0; }

void Load(cd* s, int m) {
    for (int i = 0; i < m; ++i) {
        const double d = s[i * m + i].real();
        s[i * m + i] = cd(d * (1.0 + kDiagonalLoading), 0.0);
    }
}

// Tables of the directions of the estimates, made once on first use by any thread and never
// changed, so that every thread may read them. Each angle is computed as the estimates always
// computed it, so a value read from a table is the value computed in place.
struct GridTables {
    // Steering grid t x 2 pi / kGrid: cos, sin.
    double steerCos[CDirectionalEstimator::kGrid], steerSin[CDirectionalEstimator::kGrid];
    // Moment grid t x (2 pi / kGrid): cos, sin, cos 2, sin 2.
    double moment[CDirectionalEstimator::kGrid][4];
    // Grid of the maximum-entropy fit, t x 2 pi / kEntropyGrid: cos, sin, cos 2, sin 2.
    double entropy[kEntropyGrid][4];
    // Sub-directions of the output columns in each convention (0 "To", 1 "From").
    double columns[2][CDirectionalEstimator::kColumns * kColumnSamples][4];
};

const GridTables& Tables() {
    static const std::unique_ptr<const GridTables> tables = [] {
        auto g = std::make_unique<GridTables>();
        constexpr int kGrid = CDirectionalEstimator::kGrid;
        const double dt = kTwoPi / kGrid;
        for (int t = 0; t < kGrid; ++t) {
            const double th = t * kTwoPi / kGrid;
            g->steerCos[t] = std::cos(th);
            g->steerSin[t] = std::sin(th);
            const double tm = t * dt;
            g->moment[t][0] = std::cos(tm);
            g->moment[t][1] = std::sin(tm);
            g->moment[t][2] = std::cos(2.0 * tm);
            g->moment[t][3] = std::sin(2.0 * tm);
        }
        for (int t = 0; t < kEntropyGrid; ++t) {
            const double th = t * kTwoPi / kEntropyGrid;
            g->entropy[t][0] = std::cos(th);
            g->entropy[t][1] = std::sin(th);
            g->entropy[t][2] = std::cos(2.0 * th);
            g->entropy[t][3] = std::sin(2.0 * th);
        }
        const double width = 360.0 / CDirectionalEstimator::kColumns;
        for (int from = 0; from < 2; ++from)
            for (int col = 0; col < CDirectionalEstimator::kColumns; ++col)
                for (int s = 0; s < kColumnSamples; ++s) {
                    const double compass =
                        col * width + ((s + 0.5) / kColumnSamples - 0.5) * width;
                    const double towards = from ? compass - 180.0 : compass;
                    const double th = (90.0 - towards) / kDegPerRad;
                    double* f = g->columns[from][col * kColumnSamples + s];
                    f[0] = std::cos(th);
                    f[1] = std::sin(th);
                    f[2] = std::cos(2.0 * th);
                    f[3] = std::sin(2.0 * th);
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

bool Normalise(double* d) {
    double sum = 0.0;
    for (int t = 0; t < CDirectionalEstimator::kGrid; ++t) sum += d[t];
    sum *= kTwoPi / CDirectionalEstimator::kGrid;
    if (!(sum > 0.0) || !std::isfinite(sum)) return false;
    for (int t = 0; t < CDirectionalEstimator::kGrid; ++t) d[t] /= sum;
    return true;
}

// ln Z(l) - l.c of the maximum-entropy fit (its convex dual) at the multipliers l, with the
// moments of the distribution it describes (mean) and their covariance (cov, 4 x 4).
double EntropyDual(const double l[4], const double c[4], double mean[4], double cov[16]) {
    const GridTables& g = Tables();
    double e[kEntropyGrid];
    double top = -1e300;
    for (int t = 0; t < kEntropyGrid; ++t) {
        const double* f = g.entropy[t];
        e[t] = l[0] * f[0] + l[1] * f[1] + l[2] * f[2] + l[3] * f[3];
        top = std::max(top, e[t]);
    }
    double z = 0.0;
    std::fill(mean, mean + 4, 0.0);
    std::fill(cov, cov + 16, 0.0);
    for (int t = 0; t < kEntropyGrid; ++t) {
        const double* f = g.entropy[t];
        const double w = std::exp(e[t] - top);
        z += w;
        for (int a = 0; a < 4; ++a) mean[a] += w * f[a];
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 4; ++b) cov[4 * a + b] += w * f[a] * f[b];
    }
    for (int a = 0; a < 4; ++a) mean[a] /= z;
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b) cov[4 * a + b] = cov[4 * a + b] / z - mean[a] * mean[b];
    return std::log(z / kEntropyGrid) + top - (l[0] * c[0] + l[1] * c[1] + l[2] * c[2] + l[3] * c[3]);
}

}  // namespace

bool InvertComplex(const cd* in, int m, cd* inverse) {
    if (m <= 0 || m > kMaxMatrixOrder) return false;
    const std::size_t n = static_cast<std::size_t>(m);
    cd a[kMaxMatrixOrder * kMaxMatrixOrder];
    std::copy(in, in + n * n, a);
    std::fill(inverse, inverse + n * n, cd(0.0, 0.0));
    for (std::size_t i = 0; i < n; ++i) inverse[i * n + i] = 1.0;
    double scale = 0.0;
    for (std::size_t i = 0; i < n * n; ++i) scale = std::max(scale, std::abs(a[i]));
    if (!(scale > 0.0) || !std::isfinite(scale)) return false;
    for (std::size_t col = 0; col < n; ++col) {
        std::size_t pivot = col;
        for (std::size_t r = col + 1; r < n; ++r)
            if (std::abs(a[r * n + col]) > std::abs(a[pivot * n + col])) pivot = r;
        if (std::abs(a[pivot * n + col]) <= 1e-13 * scale) return false;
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
                                     double k, double h) {
    m_m = static_cast<int>(sensors.size());
    const std::size_t m = sensors.size();
    const GridTables& grid = Tables();
    m_steer.resize(static_cast<std::size_t>(kGrid) * m);
    const double omega = kTwoPi * f;
    for (std::size_t s = 0; s < m; ++s) {
        const DirectionalSensor& q = sensors[s];
        double gh = 0.0, gv = 0.0;
        if (q.kind == DirectionalSensor::kVelocity) {
            gh = CLinearWaveTheory::HorizontalVelocityResponse(omega, k, q.z, h);
            gv = CLinearWaveTheory::VerticalVelocityResponse(omega, k, q.z, h);
        }
        for (int t = 0; t < kGrid; ++t) {
            const double ct = grid.steerCos[t], st = grid.steerSin[t];
            // Response to e^{i(k.x - omega t)}: horizontal velocity in phase with the
            // elevation along the travel direction, vertical velocity a quarter period ahead.
            const cd H = q.kind == DirectionalSensor::kVelocity
                             ? cd(gh * (q.dE * ct + q.dN * st), -gv * q.dZ)
                             : cd(1.0, 0.0);
            // The transform of a record Re(C e^{-i omega t}) is proportional to conj(C). A
            // sensor at the origin has no phase (cos 0 = 1, sin 0 = 0, the zero's sign kept).
            const double phase = k * (q.east * ct + q.north * st);
            const cd turn = phase == 0.0 ? cd(1.0, phase) : std::polar(1.0, phase);
            m_steer[static_cast<std::size_t>(t) * m + s] = std::conj(H * turn);
        }
    }
    // Outer products g g^H of each direction, as (re, im) pairs, element by element for the
    // quadratic forms of all directions at once. They are Hermitian to the last bit (the real
    // parts of (r, c) and (c, r) are the same products, the imaginary parts the same difference
    // with its sign turned, and zero on the diagonal), so the sum over the directions needs
    // only the real parts on and above the diagonal and the imaginary parts above it, kept
    // direction by direction.
    const std::size_t mm = m * m;
    m_outerByElement.resize(static_cast<std::size_t>(kGrid) * 2 * mm);
    m_outerUpper.resize(static_cast<std::size_t>(kGrid) * mm);
    for (int t = 0; t < kGrid; ++t) {
        const cd* g = &m_steer[static_cast<std::size_t>(t) * m];
        double* upper = &m_outerUpper[static_cast<std::size_t>(t) * mm];
        std::size_t u = 0;
        for (std::size_t r = 0; r < m; ++r)
            for (std::size_t c = 0; c < m; ++c) {
                const double re = g[r].real() * g[c].real() + g[r].imag() * g[c].imag();
                const double im = g[r].imag() * g[c].real() - g[r].real() * g[c].imag();
                const std::size_t e = 2 * (r * m + c);
                m_outerByElement[e * kGrid + static_cast<std::size_t>(t)] = re;
                m_outerByElement[(e + 1) * kGrid + static_cast<std::size_t>(t)] = im;
                if (c >= r) upper[u++] = re;
                if (c > r) upper[u++] = im;
            }
    }
}

namespace {

// sum += w x p over n values (vectors that do not overlap).
void AddScaled(double* __restrict sum, const double* __restrict p, double w, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) sum[i] += w * p[i];
}

}  // namespace

bool CDirectionalEstimator::Capon(const cd* inverse, double* d) const {
    // g^H A g = sum over r, c of A_rc conj(g_r conj(g_c)): a real dot product with the outer
    // product kept for each direction, summed element by element for all directions at once.
    const std::size_t mm = static_cast<std::size_t>(m_m) * static_cast<std::size_t>(m_m);
    // Directions in blocks whose sums stay in registers.
    constexpr int kBlock = 12;
    static_assert(kGrid % kBlock == 0);
    double q[kGrid];
    for (int t0 = 0; t0 < kGrid; t0 += kBlock) {
        double acc[kBlock] = {};
        for (std::size_t e = 0; e < 2 * mm; ++e) {
            const double a = (e % 2 == 0) ? inverse[e / 2].real() : inverse[e / 2].imag();
            const double* p = &m_outerByElement[e * kGrid + static_cast<std::size_t>(t0)];
            for (int i = 0; i < kBlock; ++i) acc[i] += a * p[i];
        }
        std::copy(acc, acc + kBlock, q + t0);
    }
    for (int t = 0; t < kGrid; ++t) {
        if (!(q[t] > 0.0) || !std::isfinite(q[t])) return false;
        d[t] = 1.0 / q[t];
    }
    return Normalise(d);
}

bool CDirectionalEstimator::Mlm(const std::vector<cd>& S,
                                const std::vector<DirectionalSensor>& sensors, double f, double k,
                                double h, FourierCoefficients& c) {
    const int m = static_cast<int>(sensors.size());
    const std::size_t mm = static_cast<std::size_t>(m) * static_cast<std::size_t>(m);
    if (m < 2 || m > kMaxMatrixOrder || S.size() < mm || !(f > 0.0) || !(k > 0.0) || !(h > 0.0))
        return false;
    Steering(sensors, f, k, h);
    cd loaded[kMaxMatrixOrder * kMaxMatrixOrder], inverse[kMaxMatrixOrder * kMaxMatrixOrder];
    std::copy(S.begin(), S.begin() + static_cast<long>(mm), loaded);
    Load(loaded, m);
    double first[kGrid], d[kGrid], t[kGrid], next[kGrid];
    if (!InvertComplex(loaded, m, inverse) || !Capon(inverse, first)) return false;
    // The estimate of Capon is broader than the sea; refine it until the sea it describes
    // gives back the first estimate.
    std::copy(first, first + kGrid, d);
    const double dt = kTwoPi / kGrid;
    double sum[kMaxMatrixOrder * kMaxMatrixOrder];
    cd model[kMaxMatrixOrder * kMaxMatrixOrder];
    for (int it = 0; it < kRefinements; ++it) {
        // The matrix of the sea that the estimate describes: sum of D g g^H over directions.
        std::fill(sum, sum + mm, 0.0);
        for (int th = 0; th < kGrid; ++th) {
            const double w = d[th] * dt;
            if (w <= 0.0) continue;
            AddScaled(sum, &m_outerUpper[static_cast<std::size_t>(th) * mm], w, mm);
        }
        // Unpacked: each imaginary part below the diagonal is the one above with its sign turned,
        // exactly the sum of the turned terms.
        std::size_t u = 0;
        for (int r = 0; r < m; ++r)
            for (int col = r; col < m; ++col) {
                const double re = sum[u++];
                const double im = col > r ? sum[u++] : 0.0;
                model[r * m + col] = cd(re, im);
                if (col > r) model[col * m + r] = cd(re, -im);
            }
        Load(model, m);
        if (!InvertComplex(model, m, inverse) || !Capon(inverse, t)) break;
        for (int i = 0; i < kGrid; ++i)
            next[i] = std::max(0.0, d[i] + kRefinementGain * (first[i] - t[i]));
        if (!Normalise(next)) break;
        std::copy(next, next + kGrid, d);
    }
    c = Moments(d);
    return true;
}

bool CDirectionalEstimator::MaximumEntropy(const FourierCoefficients& in, bool from, float* out) {
    if (!out) return false;
    cd c1(Clamp1(in.a1), Clamp1(in.b1)), c2(Clamp1(in.a2), Clamp1(in.b2));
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
    // single-peaked sea.
    const double c[4] = {c1.real(), c1.imag(), c2.real(), c2.imag()};
    // Start from the von Mises distribution of the same first moment.
    const double r1 = std::abs(c1);
    const double kappa = r1 * (2.0 - r1 * r1) / (1.0 - r1 * r1);
    double l[4] = {kappa * c1.real() / std::max(r1, 1e-12), kappa * c1.imag() / std::max(r1, 1e-12),
                   0.0, 0.0};
    double mean[4], cov[16];
    double value = EntropyDual(l, c, mean, cov);
    bool converged = false;
    for (int it = 0; it < 60 && std::isfinite(value); ++it) {
        double g[4], norm = 0.0;
        for (int a = 0; a < 4; ++a) {
            g[a] = mean[a] - c[a];
            norm += g[a] * g[a];
        }
        if (std::sqrt(norm) < 1e-9) {
            converged = true;
            break;
        }
        cd h[16], hinv[16];
        for (int e = 0; e < 16; ++e) h[e] = cov[e] + (e % 5 == 0 ? 1e-12 : 0.0);
        if (!InvertComplex(h, 4, hinv)) break;
        double step[4] = {0, 0, 0, 0};
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 4; ++b) step[a] -= hinv[4 * a + b].real() * g[b];
        // Halve the step until the dual decreases. A step too small to move the multipliers
        // at all leaves everything as it is: every further iteration would repeat this one.
        double t = 1.0, next[4], nextValue = value, nextMean[4], nextCov[16];
        bool still = false;
        for (int k = 0; k < 40; ++k, t *= 0.5) {
            for (int a = 0; a < 4; ++a) next[a] = l[a] + t * step[a];
            if (next[0] == l[0] && next[1] == l[1] && next[2] == l[2] && next[3] == l[3]) {
                still = true;
                nextValue = value;
                break;
            }
            nextValue = EntropyDual(next, c, nextMean, nextCov);
            if (std::isfinite(nextValue) && nextValue <= value) break;
        }
        if (!(nextValue <= value) || still) break;
        std::copy(next, next + 4, l);
        std::copy(nextMean, nextMean + 4, mean);
        std::copy(nextCov, nextCov + 16, cov);
        value = nextValue;
    }
    // Close enough is good enough: the moments then agree to far better than the estimate.
    if (!converged) {
        double norm = 0.0;
        for (int a = 0; a < 4; ++a) norm += (mean[a] - c[a]) * (mean[a] - c[a]);
        if (!(std::sqrt(norm) < 1e-4)) return false;
    }
    // Each column the mean of D over its sub-directions.
    const double width = 360.0 / kColumns;
    const auto& sub = Tables().columns[from ? 1 : 0];
    double e[kColumns * kColumnSamples];
    double top = -1e300;
    for (int i = 0; i < kColumns * kColumnSamples; ++i) {
        const double* f = sub[i];
        e[i] = l[0] * f[0] + l[1] * f[1] + l[2] * f[2] + l[3] * f[3];
        top = std::max(top, e[i]);
    }
    double v[kColumns];
    for (int col = 0; col < kColumns; ++col) {
        double acc = 0.0;
        for (int s = 0; s < kColumnSamples; ++s) acc += std::exp(e[col * kColumnSamples + s] - top);
        v[col] = acc / kColumnSamples;
    }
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
