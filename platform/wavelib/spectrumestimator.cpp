#include "platform/wavelib/spectrumestimator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <kissfft.hh>

#include "platform/wavelib/linearwavetheory.h"
#include "platform/wavelib/vector2.h"
#include "platform/wavelib/vector4.h"

namespace tessalinax {

namespace {

bool PowerOfTwo(std::size_t n) { return n >= 4 && (n & (n - 1)) == 0; }

// The stage of the radix-2 transform that joins halves of h values (x real, y imaginary parts,
// n values), its twiddles from tw[h - 1 ..], as many butterflies at a time as W has lanes.
template <class W>
[[gnu::always_inline]] inline void Stage(double* x, double* y, std::size_t n, std::size_t h,
                                         const double* twRe, const double* twIm) {
    const double* wr = &twRe[h - 1];
    const double* wi = &twIm[h - 1];
    for (std::size_t k = 0; k < n; k += 2 * h)
        for (std::size_t j = 0; j < h; j += kLanesOf<W>) {
            double* x0 = x + k + j;
            double* y0 = y + k + j;
            const W ar = LoadOf<W>(x0), ai = LoadOf<W>(y0);
            const W br = LoadOf<W>(x0 + h), bi = LoadOf<W>(y0 + h);
            const W cr = LoadOf<W>(wr + j), ci = LoadOf<W>(wi + j);
            const W tr = br * cr - bi * ci, ti = br * ci + bi * cr;
            StoreOf(x0, ar + tr);
            StoreOf(y0, ai + ti);
            StoreOf(x0 + h, ar - tr);
            StoreOf(y0 + h, ai - ti);
        }
}

// The stages of the radix-2 transform of n values in bit-reversed order, in place: as many
// butterflies at a time as V has lanes (two in the stage of h = 2).
template <class V>
[[gnu::always_inline]] inline void Butterflies(double* x, double* y, std::size_t n,
                                               const double* twRe, const double* twIm) {
    for (std::size_t k = 0; k < n; k += 2) {
        const double ar = x[k], ai = y[k], br = x[k + 1], bi = y[k + 1];
        x[k] = ar + br;
        y[k] = ai + bi;
        x[k + 1] = ar - br;
        y[k + 1] = ai - bi;
    }
    for (std::size_t h = 2; h < n; h *= 2) {
        if (h < static_cast<std::size_t>(kLanesOf<V>))
            Stage<V2>(x, y, n, h, twRe, twIm);
        else
            Stage<V>(x, y, n, h, twRe, twIm);
    }
}

void ButterfliesSse2(double* x, double* y, std::size_t n, const double* twRe,
                     const double* twIm) {
    Butterflies<V2>(x, y, n, twRe, twIm);
}

TESSALINAX_AVX2 void ButterfliesAvx2(double* x, double* y, std::size_t n, const double* twRe,
                                     const double* twIm) {
    Butterflies<V4>(x, y, n, twRe, twIm);
}

// X_k of a real series of 2h values for k = 1 .. h - 1 from the transform Z (re, im) of its
// h values packed as complex ones (see RealForward).
void JoinHalf(const double* re, const double* im, const std::complex<double>* half, std::size_t k,
              std::size_t h, std::complex<double>* X) {
    const std::complex<double> a(re[k], im[k]), b(re[h - k], -im[h - k]);
    const std::complex<double> even = 0.5 * (a + b);
    const std::complex<double> odd = std::complex<double>(0.0, -0.5) * (a - b);
    X[k] = even + half[k] * odd;
}

// The lanes of v in reverse order. This and the test below are always inlined into the
// kernels: a vector of four passed by value to a function built without AVX2 (a lambda's
// call, where nothing is inlined) arrives in another place than it was put.
template <class V>
[[gnu::always_inline]] inline V Reversed(V v) {
    if constexpr (kLanesOf<V> == 2)
        return __builtin_shufflevector(v, v, 1, 0);
    else
        return __builtin_shufflevector(v, v, 3, 2, 1, 0);
}

// True when some lane is not a number in both x and y.
template <class V>
[[gnu::always_inline]] inline bool BothNanInSomeLane(V x, V y) {
    const MaskOf<V> m = (x != x) & (y != y);
    bool any = false;
    for (std::size_t j = 0; j < kLanesOf<V>; ++j) any = any || m[j] != 0;
    return any;
}

// The same for as many k at a time as V has lanes, with the complex products written out as
// std::complex forms them; where one of them is not a number in both its parts (std::complex
// then looks again at infinite factors), the k of those lanes go one at a time.
template <class V>
[[gnu::always_inline]] inline void JoinHalves(const double* re, const double* im,
                                              const std::complex<double>* half,
                                              const double* halfRe, const double* halfIm,
                                              std::size_t h, std::complex<double>* X) {
    constexpr std::size_t L = kLanesOf<V>;
    std::size_t k = 1;
    for (; k + L <= h; k += L) {
        const V aRe = LoadOf<V>(re + k), aIm = LoadOf<V>(im + k);
        const V bRe = Reversed<V>(LoadOf<V>(re + h - k - (L - 1)));
        const V bIm = -Reversed<V>(LoadOf<V>(im + h - k - (L - 1)));
        const V evenRe = (aRe + bRe) * 0.5, evenIm = (aIm + bIm) * 0.5;
        const V dRe = aRe - bRe, dIm = aIm - bIm;
        // (0 - 0.5 i) (a - b)
        const V oddRe = 0.0 * dRe - -0.5 * dIm, oddIm = 0.0 * dIm + -0.5 * dRe;
        const V hRe = LoadOf<V>(halfRe + k), hIm = LoadOf<V>(halfIm + k);
        const V pRe = hRe * oddRe - hIm * oddIm, pIm = hRe * oddIm + hIm * oddRe;
        if (BothNanInSomeLane<V>(oddRe, oddIm) || BothNanInSomeLane<V>(pRe, pIm)) {
            for (std::size_t j = 0; j < L; ++j) JoinHalf(re, im, half, k + j, h, X);
            continue;
        }
        const V xRe = evenRe + pRe, xIm = evenIm + pIm;
        double* out = reinterpret_cast<double*>(X + k);
        if constexpr (L == 2) {
            StoreOf(out, __builtin_shufflevector(xRe, xIm, 0, 2));
            StoreOf(out + 2, __builtin_shufflevector(xRe, xIm, 1, 3));
        } else {
            const V lo = __builtin_shufflevector(xRe, xIm, 0, 4, 1, 5);
            const V hi = __builtin_shufflevector(xRe, xIm, 2, 6, 3, 7);
            StoreOf(out, lo);
            StoreOf(out + 4, hi);
        }
    }
    for (; k < h; ++k) JoinHalf(re, im, half, k, h, X);
}

void JoinHalvesSse2(const double* re, const double* im, const std::complex<double>* half,
                    const double* halfRe, const double* halfIm, std::size_t h,
                    std::complex<double>* X) {
    JoinHalves<V2>(re, im, half, halfRe, halfIm, h, X);
}

TESSALINAX_AVX2 void JoinHalvesAvx2(const double* re, const double* im,
                                    const std::complex<double>* half, const double* halfRe,
                                    const double* halfIm, std::size_t h,
                                    std::complex<double>* X) {
    JoinHalves<V4>(re, im, half, halfRe, halfIm, h, X);
}

}  // namespace

// A transform of one length and direction: for powers of two our own radix-2 transform on
// split real and imaginary parts, two or four butterflies at a time; kissfft for the other
// lengths.
struct CFftPlans::Plan {
    Plan(std::size_t n, bool inv) : size(n), inverse(inv) {
        const double sign = inv ? 1.0 : -1.0;
        // e^{+-2 pi i k / 2n} for k < n: the twiddles that join the halves of a real series
        // of 2n values packed into n complex ones.
        half.resize(n);
        halfRe.resize(n);
        halfIm.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            half[k] = std::polar(1.0, sign * kPi * static_cast<double>(k) / static_cast<double>(n));
            halfRe[k] = half[k].real();
            halfIm[k] = half[k].imag();
        }
        if (!PowerOfTwo(n)) {
            fft = std::make_unique<kissfft<double>>(n, inv);
            return;
        }
        std::size_t bits = 0;
        while ((std::size_t{1} << bits) < n) ++bits;
        reversed.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t r = 0;
            for (std::size_t b = 0; b < bits; ++b) r |= ((i >> b) & 1u) << (bits - 1 - b);
            reversed[i] = static_cast<uint32_t>(r);
        }
        // The stage that joins halves of h values: e^{+-i pi j / h} for j < h, from h - 1 on.
        twRe.resize(n);
        twIm.resize(n);
        for (std::size_t h = 1; h < n; h *= 2)
            for (std::size_t j = 0; j < h; ++j) {
                const std::complex<double> w =
                    std::polar(1.0, sign * kPi * static_cast<double>(j) / static_cast<double>(h));
                twRe[h - 1 + j] = w.real();
                twIm[h - 1 + j] = w.imag();
            }
        re.resize(n);
        im.resize(n);
    }

    void Run(const std::complex<double>* in, std::complex<double>* out) {
        if (fft) {
            fft->transform(in, out);
            return;
        }
        RunSplit(in);
        for (std::size_t i = 0; i < size; ++i) out[i] = {re[i], im[i]};
    }

    // The radix-2 transform (powers of two only), its result left in re and im.
    void RunSplit(const std::complex<double>* in) {
        const std::size_t n = size;
        for (std::size_t i = 0; i < n; ++i) {
            re[i] = in[reversed[i]].real();
            im[i] = in[reversed[i]].imag();
        }
        (UseAvx2() ? ButterfliesAvx2 : ButterfliesSse2)(re.data(), im.data(), n, twRe.data(),
                                                       twIm.data());
    }

    std::size_t size;
    bool inverse;
    std::unique_ptr<kissfft<double>> fft;
    std::vector<std::complex<double>> half;
    std::vector<double> halfRe, halfIm;  // half, split
    std::vector<uint32_t> reversed;
    std::vector<double> twRe, twIm, re, im;
};

CFftPlans::CFftPlans() = default;
CFftPlans::~CFftPlans() = default;

CFftPlans::Plan& CFftPlans::PlanOf(std::size_t n, bool inverse) {
    for (auto& p : m_plans)
        if (p->size == n && p->inverse == inverse) return *p;
    // A handful of lengths per burst configuration; keep the most recent ones.
    if (m_plans.size() >= 12) m_plans.erase(m_plans.begin());
    m_plans.push_back(std::make_unique<Plan>(n, inverse));
    return *m_plans.back();
}

void CFftPlans::Transform(std::size_t n, bool inverse, const std::complex<double>* in,
                          std::complex<double>* out) {
    PlanOf(n, inverse).Run(in, out);
}

void CFftPlans::RealForward(std::size_t n, const double* x, std::complex<double>* X) {
    if (n == 0) return;
    if (n % 2 != 0) {
        m_work.resize(n);
        m_work2.resize(n);
        for (std::size_t i = 0; i < n; ++i) m_work[i] = {x[i], 0.0};
        Transform(n, false, m_work.data(), m_work2.data());
        std::copy(m_work2.begin(), m_work2.begin() + static_cast<long>(n / 2 + 1), X);
        return;
    }
    // z_j = x_2j + i x_2j+1; with Z its transform, X_k = E_k + e^{-i pi k / h} O_k, where
    // E_k = (Z_k + conj Z_h-k) / 2 and O_k = (Z_k - conj Z_h-k) / 2i are the even and odd
    // samples' transforms.
    const std::size_t h = n / 2;
    Plan& plan = PlanOf(h, false);
    m_work.resize(h);
    m_work2.resize(h);
    for (std::size_t j = 0; j < h; ++j) m_work[j] = {x[2 * j], x[2 * j + 1]};
    const double *re = plan.re.data(), *im = plan.im.data();
    if (plan.fft) {
        plan.Run(m_work.data(), m_work2.data());
        m_re.resize(h);
        m_im.resize(h);
        for (std::size_t k = 0; k < h; ++k) {
            m_re[k] = m_work2[k].real();
            m_im[k] = m_work2[k].imag();
        }
        re = m_re.data();
        im = m_im.data();
    } else {
        plan.RunSplit(m_work.data());
    }
    X[0] = {re[0] + im[0], 0.0};
    X[h] = {re[0] - im[0], 0.0};
    (UseAvx2() ? JoinHalvesAvx2 : JoinHalvesSse2)(re, im, plan.half.data(), plan.halfRe.data(),
                                                 plan.halfIm.data(), h, X);
}

void CFftPlans::RealInverse(std::size_t n, const std::complex<double>* X, double* x) {
    if (n == 0) return;
    if (n % 2 != 0) {
        m_work.resize(n);
        m_work2.resize(n);
        for (std::size_t k = 0; k <= n / 2; ++k) m_work[k] = X[k];
        for (std::size_t k = 1; k <= n / 2; ++k) m_work[n - k] = std::conj(X[k]);
        m_work[0] = {X[0].real(), 0.0};
        Transform(n, true, m_work.data(), m_work2.data());
        for (std::size_t i = 0; i < n; ++i) x[i] = m_work2[i].real();
        return;
    }
    // The even samples' transform is X_k + X_k+h, the odd ones' (X_k - X_k+h) e^{i pi k / h},
    // with X_k+h = conj X_h-k; one inverse of h points gives z_j = x_2j + i x_2j+1.
    const std::size_t h = n / 2;
    Plan& plan = PlanOf(h, true);
    m_work.resize(h);
    m_work2.resize(h);
    for (std::size_t k = 0; k < h; ++k) {
        const std::complex<double> a = k == 0 ? std::complex<double>(X[0].real(), 0.0) : X[k];
        const std::complex<double> b =
            k == 0 ? std::complex<double>(X[h].real(), 0.0) : std::conj(X[h - k]);
        const std::complex<double> even = a + b;
        const std::complex<double> odd = (a - b) * plan.half[k];
        m_work[k] = even + std::complex<double>(0.0, 1.0) * odd;
    }
    plan.Run(m_work.data(), m_work2.data());
    for (std::size_t j = 0; j < h; ++j) {
        x[2 * j] = m_work2[j].real();
        x[2 * j + 1] = m_work2[j].imag();
    }
}

namespace {

// x[i] less mean + slope (i - tMid), as many i at a time as V has lanes; the first i not done.
template <class V>
[[gnu::always_inline]] inline std::size_t RemoveLine(double* x, std::size_t n, double mean,
                                                     double slope, double tMid) {
    constexpr std::size_t L = kLanesOf<V>;
    V lane;
    for (std::size_t j = 0; j < L; ++j) lane[j] = static_cast<double>(j);
    std::size_t i = 0;
    for (; i + L <= n; i += L) {
        // i + j exactly, as one double (below 2^53)
        const V t = (lane + static_cast<double>(i)) - tMid;
        StoreOf(x + i, LoadOf<V>(x + i) - (mean + slope * t));
    }
    return i;
}

std::size_t RemoveLineSse2(double* x, std::size_t n, double mean, double slope, double tMid) {
    return RemoveLine<V2>(x, n, mean, slope, tMid);
}

TESSALINAX_AVX2 std::size_t RemoveLineAvx2(double* x, std::size_t n, double mean, double slope,
                                           double tMid) {
    return RemoveLine<V4>(x, n, mean, slope, tMid);
}

}  // namespace

void Detrend(double* x, std::size_t n) {
    if (n == 0) return;
    if (n == 1) {
        x[0] = 0.0;
        return;
    }
    // Least squares on t centred at zero: slope = sum(t x) / sum(t^2).
    const double tMid = 0.5 * static_cast<double>(n - 1);
    double sx = 0.0, stx = 0.0, stt = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) - tMid;
        sx += x[i];
        stx += t * x[i];
        stt += t * t;
    }
    const double mean = sx / static_cast<double>(n);
    const double slope = stt > 0.0 ? stx / stt : 0.0;
    std::size_t i = (UseAvx2() ? RemoveLineAvx2 : RemoveLineSse2)(x, n, mean, slope, tMid);
    for (; i < n; ++i) x[i] -= mean + slope * (static_cast<double>(i) - tMid);
}

void CSpectrumEstimator::Configure(double samplingHz, std::size_t samples, double stepHz,
                                   int smoothingBins, double bandLowHz) {
    m_fs = samplingHz;
    m_bandLow = std::max(0.0, bandLowHz);
    m_samples = samples;
    std::size_t want = 8;
    const double target = stepHz > 0.0 ? 2.0 * samplingHz / stepHz : 256.0;
    while (static_cast<double>(want) < target && want < (1u << 20)) want *= 2;
    m_segment = std::min(want, samples & ~static_cast<std::size_t>(1));
    if (m_segment < 8) {
        m_segment = 0;
        m_segments = 0;
        return;
    }
    const std::size_t hop = m_segment / 2;
    m_segments = 1 + (samples - m_segment) / hop;
    m_resolution = samplingHz / static_cast<double>(m_segment);
    const int bins = smoothingBins > 0 ? smoothingBins : 1;
    // A Hann-shaped kernel of W values averages (W + 1) x 2/3 raw estimates; unlike a box it
    // keeps a single, centred maximum for a spectral line. A short burst has few estimates
    // per hertz: the kernel then never spans more than four output steps, so that the output
    // axis keeps its resolution.
    double rawPerValue = std::max(1.0, static_cast<double>(bins) / static_cast<double>(m_segments));
    if (stepHz > 0.0)
        rawPerValue = std::min(rawPerValue, std::max(1.0, 4.0 * stepHz / m_resolution));
    std::size_t width =
        static_cast<std::size_t>(std::max(1L, std::lround(1.5 * rawPerValue - 1.0)));
    if (width % 2 == 0) width += 1;
    m_smoothWidth = width;
    m_kernel.resize(width);
    for (std::size_t i = 0; i < width; ++i) {
        const double s =
            std::sin(kPi * static_cast<double>(i + 1) / static_cast<double>(width + 1));
        m_kernel[i] = s * s;
    }
    m_window.resize(m_segment);
    for (std::size_t i = 0; i < m_segment; ++i)
        m_window[i] = 0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) /
                                           static_cast<double>(m_segment));
}

bool CSpectrumEstimator::Estimate(CFftPlans& fft, const double* x, std::vector<double>& psd) {
    if (m_segment == 0 || m_segments == 0) return false;
    const std::size_t L = m_segment;
    const std::size_t half = L / 2;
    m_out.resize(half + 1);
    m_acc.assign(half + 1, 0.0);
    double wss = 0.0;
    for (double w : m_window) wss += w * w;
    m_seg.resize(L);
    for (std::size_t s = 0; s < m_segments; ++s) {
        WindowedSegment(x + s * (L / 2));
        fft.RealForward(L, m_seg.data(), m_out.data());
        for (std::size_t j = 0; j <= half; ++j) m_acc[j] += std::norm(m_out[j]);
    }
    // One-sided density: 2 |X|^2 / (fs sum w^2), the DC and Nyquist values once.
    const double scale = 1.0 / (m_fs * wss * static_cast<double>(m_segments));
    psd.assign(half + 1, 0.0);
    for (std::size_t j = 0; j <= half; ++j)
        psd[j] = m_acc[j] * scale * ((j == 0 || j == half) ? 1.0 : 2.0);

    // The overlapping windows weigh the first and last half segment less than the rest, so
    // the segments' energy depends on where the wave groups fell. Scale the estimate to the
    // energy of the whole burst (detrended, every sample weighed alike) above fLow.
    std::vector<double> whole(x, x + m_samples);
    Detrend(whole.data(), whole.size());
    const std::size_t n = m_samples;
    std::vector<std::complex<double>> out(n / 2 + 1);
    fft.RealForward(n, whole.data(), out.data());
    const double dfWhole = m_fs / static_cast<double>(n);
    double burstEnergy = 0.0;
    for (std::size_t j = 1; j <= n / 2; ++j) {
        if (static_cast<double>(j) * dfWhole < m_bandLow) continue;
        const double twice = (2 * j == n) ? 1.0 : 2.0;
        burstEnergy +=
            twice * std::norm(out[j]) / (static_cast<double>(n) * static_cast<double>(n));
    }
    double estimated = 0.0;
    for (std::size_t j = 0; j <= half; ++j)
        if (static_cast<double>(j) * m_resolution >= m_bandLow) estimated += psd[j] * m_resolution;
    if (estimated > 0.0 && burstEnergy > 0.0) {
        const double k = burstEnergy / estimated;
        for (double& v : psd) v *= k;
    }
    return true;
}

bool CSpectrumEstimator::EstimateCross(CFftPlans& fft, const std::vector<const double*>& x,
                                       std::vector<std::complex<double>>& csd) {
    if (m_segment == 0 || m_segments == 0 || x.empty()) return false;
    const std::size_t L = m_segment, half = L / 2, m = x.size();
    m_out.resize(half + 1);
    csd.assign((half + 1) * m * m, {0.0, 0.0});
    double wss = 0.0;
    for (double w : m_window) wss += w * w;
    m_seg.resize(L);
    std::vector<std::complex<double>> spec((half + 1) * m);
    for (std::size_t s = 0; s < m_segments; ++s) {
        for (std::size_t a = 0; a < m; ++a) {
            WindowedSegment(x[a] + s * (L / 2));
            fft.RealForward(L, m_seg.data(), m_out.data());
            for (std::size_t j = 0; j <= half; ++j) spec[j * m + a] = m_out[j];
        }
        // The products of (a, b) and (b, a) are conjugates to the last bit: the upper half
        // is summed, the lower mirrored below.
        for (std::size_t j = 0; j <= half; ++j)
            for (std::size_t a = 0; a < m; ++a)
                for (std::size_t b = a; b < m; ++b)
                    csd[(j * m + a) * m + b] += spec[j * m + a] * std::conj(spec[j * m + b]);
    }
    const double scale = 1.0 / (m_fs * wss * static_cast<double>(m_segments));
    for (std::size_t j = 0; j <= half; ++j) {
        const double k = scale * ((j == 0 || j == half) ? 1.0 : 2.0);
        std::complex<double>* c = &csd[j * m * m];
        for (std::size_t a = 0; a < m; ++a)
            for (std::size_t b = a; b < m; ++b) {
                c[a * m + b] *= k;
                if (b > a) c[b * m + a] = std::conj(c[a * m + b]);
            }
    }
    return true;
}

void CSpectrumEstimator::WindowedSegment(const double* x) {
    const std::size_t L = m_segment;
    std::copy(x, x + L, m_seg.begin());
    Detrend(m_seg.data(), L);
    for (std::size_t i = 0; i < L; ++i) m_seg[i] *= m_window[i];
}

namespace {

// Values j0 to j1 (exclusive) of the smoothing of in by the whole kernel (width values, its
// sum `weight`), as many values at a time as V has lanes, each summed over the kernel in order.
template <class V>
[[gnu::always_inline]] inline std::size_t SmoothInside(const double* in, const double* kernel,
                                                       std::size_t width, double weight,
                                                       std::size_t j0, std::size_t j1,
                                                       double* out) {
    constexpr std::size_t L = kLanesOf<V>;
    const std::size_t r = width / 2;
    std::size_t j = j0;
    for (; j + L <= j1; j += L) {
        V sum = SplatOf<V>(0.0);
        for (std::size_t q = 0; q < width; ++q) sum += kernel[q] * LoadOf<V>(in + j + q - r);
        StoreOf(out + j, weight > 0.0 ? sum / weight : SplatOf<V>(0.0));
    }
    return j;
}

std::size_t SmoothInsideSse2(const double* in, const double* kernel, std::size_t width,
                             double weight, std::size_t j0, std::size_t j1, double* out) {
    return SmoothInside<V2>(in, kernel, width, weight, j0, j1, out);
}

TESSALINAX_AVX2 std::size_t SmoothInsideAvx2(const double* in, const double* kernel,
                                             std::size_t width, double weight, std::size_t j0,
                                             std::size_t j1, double* out) {
    return SmoothInside<V4>(in, kernel, width, weight, j0, j1, out);
}

}  // namespace

void CSpectrumEstimator::Smooth(const std::vector<double>& in, std::vector<double>& out) const {
    const std::size_t n = in.size();
    out.assign(n, 0.0);
    const std::size_t width = m_kernel.size(), r = width / 2;
    // The kernel is cut at the ends of the spectrum and renormalised: value j takes the
    // values j - r + q for q from first to last.
    auto one = [&](std::size_t j) {
        const std::size_t first = j < r ? r - j : 0;
        const std::size_t last = std::min(width, n + r - j);
        double sum = 0.0, weight = 0.0;
        for (std::size_t q = first; q < last; ++q) {
            sum += m_kernel[q] * in[j + q - r];
            weight += m_kernel[q];
        }
        out[j] = weight > 0.0 ? sum / weight : 0.0;
    };
    // Between the ends the whole kernel, with one sum of its weights.
    const std::size_t inside0 = std::min(r, n), inside1 = n + r >= width ? n + r - width + 1 : 0;
    std::size_t j = 0;
    for (; j < inside0; ++j) one(j);
    if (inside1 > j) {
        double weight = 0.0;
        for (std::size_t q = 0; q < width; ++q) weight += m_kernel[q];
        j = (UseAvx2() ? SmoothInsideAvx2 : SmoothInsideSse2)(in.data(), m_kernel.data(), width,
                                                             weight, j, inside1, out.data());
    }
    for (; j < n; ++j) one(j);
}

double BinAverage(const std::vector<double>& fine, double df, double centre, double step) {
    if (fine.empty() || !(df > 0.0) || !(step > 0.0)) return -1.0;
    const double lo = centre - 0.5 * step;
    const double hi = centre + 0.5 * step;
    const double top = (static_cast<double>(fine.size()) - 0.5) * df;
    if (lo < -0.5 * df || hi > top + 1e-9 * df) return -1.0;
    double energy = 0.0;
    const long first = std::max(0L, static_cast<long>(std::floor(lo / df + 0.5)));
    const long last =
        std::min(static_cast<long>(fine.size()) - 1, static_cast<long>(std::floor(hi / df + 0.5)));
    for (long j = first; j <= last; ++j) {
        const double a = std::max(lo, (static_cast<double>(j) - 0.5) * df);
        const double b = std::min(hi, (static_cast<double>(j) + 0.5) * df);
        if (b > a) energy += fine[static_cast<std::size_t>(j)] * (b - a);
    }
    return energy / step;
}

void ReconstructElevation(CFftPlans& fft, const std::vector<double>& x, double samplingHz,
                          const std::function<double(double)>& response, double fLow, double fHigh,
                          std::size_t upsample, std::vector<double>& eta) {
    const std::size_t n = x.size();
    eta.clear();
    if (n < 4 || upsample < 1) return;
    std::vector<double> d(x);
    Detrend(d.data(), n);
    const std::size_t m = 2 * n;
    std::vector<double> even(m);
    for (std::size_t i = 0; i < n; ++i) even[i] = even[m - 1 - i] = d[i];
    std::vector<std::complex<double>> out(m / 2 + 1);
    fft.RealForward(m, even.data(), out.data());
    const std::size_t big = m * upsample;
    std::vector<std::complex<double>> spec(big / 2 + 1, {0.0, 0.0});
    const double df = samplingHz / static_cast<double>(m);
    for (std::size_t j = 1; j < m / 2; ++j) {
        const double f = static_cast<double>(j) * df;
        if (f < fLow || f > fHigh) continue;
        const double g = response(f);
        if (!(g > 0.0)) continue;
        spec[j] = out[j] / g;
    }
    std::vector<double> res(big);
    fft.RealInverse(big, spec.data(), res.data());
    // The even extension holds the burst in its first half.
    eta.resize(n * upsample);
    const double norm = 1.0 / static_cast<double>(m);
    for (std::size_t i = 0; i < eta.size(); ++i) eta[i] = res[i] * norm;
}

}  // namespace tessalinax
