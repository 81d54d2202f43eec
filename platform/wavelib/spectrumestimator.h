// Spectral estimation of one burst: Welch's segment averaging of detrended, Hann-windowed
// segments, smoothed in frequency, and the transfer of a fine spectrum onto the output axis.
#pragma once

#include <complex>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

template <typename T>
class kissfft;

namespace tessalinax {

// FFT plans by length, kept for the life of the context (the burst lengths repeat).
class CFftPlans {
  public:
    CFftPlans();
    ~CFftPlans();
    CFftPlans(const CFftPlans&) = delete;
    CFftPlans& operator=(const CFftPlans&) = delete;
    // Unnormalised complex transform of n points (forward: e^{-i...}).
    void Transform(std::size_t n, bool inverse, const std::complex<double>* in,
                   std::complex<double>* out);
    // Forward transform of n real values x: the half spectrum X[0 .. n/2]. An even n takes one
    // complex transform of n/2 points.
    void RealForward(std::size_t n, const double* x, std::complex<double>* X);
    // Unnormalised inverse of the half spectrum X[0 .. n/2] of a real series of n values (the
    // rest is its conjugate mirror; the imaginary parts of X[0] and, for an even n, X[n/2] do
    // not count): the n real values x.
    void RealInverse(std::size_t n, const std::complex<double>* X, double* x);

  private:
    struct Plan;
    Plan& PlanOf(std::size_t n, bool inverse);
    std::vector<std::unique_ptr<Plan>> m_plans;
    std::vector<std::complex<double>> m_work, m_work2;
    std::vector<double> m_re, m_im;
};

class CSpectrumEstimator {
  public:
    // Segment length: the smallest power of two whose resolution fs/L is at most half the
    // output step (never more than the burst); 50 % overlap. The smoothing setting is the
    // number of raw estimates behind each value: segments x bins of the smoothing kernel.
    // The estimate keeps the burst's own energy above bandLowHz (see Estimate).
    void Configure(double samplingHz, std::size_t samples, double stepHz, int smoothingBins,
                   double bandLowHz);

    std::size_t SegmentLength() const { return m_segment; }
    std::size_t Segments() const { return m_segments; }
    std::size_t SmoothingWidth() const { return m_smoothWidth; }
    double Resolution() const { return m_resolution; }
    // Values of a fine spectrum: frequencies j x Resolution() for j = 0 .. L/2.
    std::size_t FineCount() const { return m_segment / 2 + 1; }

    // One-sided power spectral density (units of x squared per Hz) of the series x, which
    // holds at least the configured number of samples, averaged over the segments (not yet
    // smoothed). False when too short to estimate.
    bool Estimate(CFftPlans& fft, const double* x, std::vector<double>& psd);
    // Cross-spectral matrices of the M series x[0..M) over the same segments: for fine value j,
    // csd[(j x M + a) x M + b] = <X_a conj(X_b)> in the one-sided density scaling of Estimate
    // (without its scaling to the burst's energy, which ratios of cross-spectra do not need).
    bool EstimateCross(CFftPlans& fft, const std::vector<const double*>& x,
                       std::vector<std::complex<double>>& csd);
    // Smoothing in frequency by the configured kernel.
    void Smooth(const std::vector<double>& in, std::vector<double>& out) const;

  private:
    double m_fs = 1.0;
    std::size_t m_samples = 0;
    std::size_t m_segment = 0;
    std::size_t m_segments = 0;
    std::size_t m_smoothWidth = 1;
    double m_resolution = 0.0;
    double m_bandLow = 0.0;
    // The segment of L values from x, detrended and windowed, into m_seg.
    void WindowedSegment(const double* x);

    std::vector<double> m_window;
    std::vector<double> m_kernel;
    std::vector<double> m_seg;
    std::vector<std::complex<double>> m_out;
    std::vector<double> m_acc;
};

// Mean of a fine spectrum (resolution df, value j covering [(j - 1/2) df, (j + 1/2) df])
// over [centre - step/2, centre + step/2]: the energy of the bin divided by its width, so the
// sum of values x step keeps the energy. Negative (unknown) when the bin is not covered.
double BinAverage(const std::vector<double>& fine, double df, double centre, double step);

// Surface elevation from a series x (any unit) whose elevation response at frequency f is
// response(f) (x per metre; > 0): linear detrend, even extension to 2N (no jump at the
// wrap), transform, division by the response for fLow <= f <= fHigh and zero elsewhere,
// inverse transform on `upsample` times as many points. Output: N x upsample values, m.
void ReconstructElevation(CFftPlans& fft, const std::vector<double>& x, double samplingHz,
                          const std::function<double(double)>& response, double fLow, double fHigh,
                          std::size_t upsample, std::vector<double>& eta);

// Removes the least-squares straight line from x[0..n).
void Detrend(double* x, std::size_t n);

}  // namespace tessalinax
