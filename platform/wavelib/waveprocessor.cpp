/*
 * Turns one stored burst of instrument samples into wave heights, periods, energy spectra,
 * directions and a mean current. SetWaveHeader empties the store and opens a burst, AddSample
 * appends profiles, and PreProcess makes gap-filled series from them and picks the wave cell.
 * Process then derives elevation spectra from pressure, surface tracking and velocity, selects one
 * of them and fills the records that the Get methods copy out. New settings or samples clear
 * m_prepared, which makes Process repeat the preprocessing. Directions pass through m_basis,
 * filled by ComputeDirectional or by SetFourierCoefficientSpectra, and the full directional
 * spectra are fitted from it on request and cached.
 */
#include "platform/wavelib/waveprocessor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/wavelib/linearwavetheory.h"
#include "platform/wavelib/zerocrossing.h"

namespace tessalinax {

namespace {

using T = WaveThresholds;
// DistributionRows hands the estimator rows of kWaveLibDirections floats to fill, so the two
// column counts have to agree or the rows in m_rows90 would not line up.
static_assert(CDirectionalEstimator::kColumns == kWaveLibDirections);
constexpr double kDegToRad = kPi / 180.0;
// The code below tells a missing value from a measured one by its sign (v < 0) or by equality with
// this constant, so the marker has to stay negative and be compared as a float.
constexpr float kMissing = TESSALINAX_MISSING;

// Largest values the processed records can hold: heights and distances in mm and periods in
// cs in unsigned 16-bit words (0xFFFF is their missing marker).
constexpr double kMaxHeightM = 65.534;
// Also used below as the upper bound, in metres, of the wave cell position, which is stored with
// the same resolution of a hundredth.
constexpr double kMaxPeriodS = 655.34;
constexpr double kMaxDirectionDeg = 360.0;

// A result value, or missing when it is not a finite value within [0, max].
float Fit(double v, double max) {
    // A value above the limit is reported as missing, not clamped: a height of 70 m against
    // kMaxHeightM gives the marker, while exactly 65.534 passes.
    if (!std::isfinite(v) || v < 0.0 || v > max) return kMissing;
    return static_cast<float>(v);
}

// A compass direction in [0, 360) as float (a value just below 360 would round up to it).
float Compass(double d) {
    // No wrapping happens here. An angle of exactly 360 or a negative one becomes missing, so
    // callers must bring the angle into range first.
    if (!std::isfinite(d) || d < 0.0 || d >= 360.0) return kMissing;
    const float f = static_cast<float>(d);
    return f >= 360.0f ? 0.0f : f;
}

// Nearest integer, halves away from zero (in single precision, as the driver counts).
int RoundAway(float v) {
    // A non-finite input counts as 0, which keeps the float-to-int conversion at the end defined.
    if (!std::isfinite(v)) return 0;
    const float t = std::trunc(v);
    float r = t;
    // Truncation drops the fraction and this step adds it back away from zero: -2.5 truncates to
    // -2, differs by 0.5 and becomes -3, while 2.4 stays 2.
    if (std::fabs(v - t) >= 0.5f) r += (v < 0.0f ? -1.0f : 1.0f);
    // Converting a float beyond the range of int is undefined, so huge quotients are capped first.
    // The cap also leaves room for the + 1 that AxisCounts adds.
    if (r > 1.0e6f) return 1000000;
    if (r < -1.0e6f) return -1000000;
    return static_cast<int>(r);
}

// Takes its argument by value because nth_element reorders it, and callers such as AnalyseSource
// and DespikeSurface still need their data in time or frequency order. An empty input gives 0.
double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    const std::size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(mid), v.end());
    double m = v[mid];
    if (v.size() % 2 == 0) {
        // After nth_element everything before mid is no larger than v[mid], so the lower of the
        // two middle values is the maximum of that part. For {4, 1, 3, 2} mid is 2, v[mid] is 3,
        // the lower value is 2 and the median 2.5.
        const double lower = *std::max_element(v.begin(), v.begin() + static_cast<long>(mid));
        m = 0.5 * (m + lower);
    }
    return m;
}

// fmod keeps the sign of its argument, hence the added turn: -30 becomes 330. The last test
// catches a tiny negative angle whose sum with 360 rounds to 360 itself, which would otherwise
// leave the half-open range.
double WrapDegrees(double d) {
    d = std::fmod(d, 360.0);
    if (d < 0.0) d += 360.0;
    if (d >= 360.0) d -= 360.0;
    return d;
}

// Instrument (X, Y, Z) to (east, north, up) for heading, pitch and roll in degrees, with
// the heading measured from north towards the instrument's X axis less 90 degrees. The
// rotation of the last attitude is kept: a burst's attitude seldom changes from one sample to
// the next.
class CAttitudeRotation {
  public:
    // Tilts the vector by pitch and roll first, then turns it by the heading. At heading 90 the
    // cosine is 1 and the sine 0, so X points east and Y north; at heading 0 X points north and Y
    // west. The third tilted component is the vertical one, as the heading turn leaves it alone.
    void Apply(double headingDeg, double pitchDeg, double rollDeg, const double xyz[3],
               double& east, double& north, double* up = nullptr) {
        // The angles are compared exactly: the same readings repeat bit for bit, and a changed one
        // must give a new matrix. m_valid forces the first computation, since angles of zero would
        // match the initial members while the matrix is still empty.
        if (!m_valid || headingDeg != m_heading || pitchDeg != m_pitch || rollDeg != m_roll) {
            const double a = (headingDeg - 90.0) * kDegToRad;
            // Heading 0 takes the exact cosine and sine of -90 degrees. The library cosine of the
            // rounded angle would leave a residue of about 6e-17 that leaks one axis into the
            // other.
            m_hc = headingDeg == 0.0 ? 0.0 : std::cos(a);
            m_hs = headingDeg == 0.0 ? -1.0 : std::sin(a);
            const double p = pitchDeg * kDegToRad, r = rollDeg * kDegToRad;
            const double P[3][3] = {
                {std::cos(p), -std::sin(r) * std::sin(p), -std::cos(r) * std::sin(p)},
                {0.0, std::cos(r), -std::sin(r)},
                {std::sin(p), std::sin(r) * std::cos(p), std::cos(r) * std::cos(p)}};
            std::copy(&P[0][0], &P[0][0] + 9, &m_P[0][0]);
            m_heading = headingDeg;
            m_pitch = pitchDeg;
            m_roll = rollDeg;
            m_valid = true;
        }
        // The tilted vector goes into its own array, so xyz stays unchanged and both horizontal
        // outputs are formed from the same three values.
        double t[3];
        for (int i = 0; i < 3; ++i)
            t[i] = m_P[i][0] * xyz[0] + m_P[i][1] * xyz[1] + m_P[i][2] * xyz[2];
        east = m_hc * t[0] + m_hs * t[1];
        north = -m_hs * t[0] + m_hc * t[1];
        if (up) *up = t[2];
    }

  private:
    bool m_valid = false;
    double m_heading = 0.0, m_pitch = 0.0, m_roll = 0.0;
    double m_hc = 0.0, m_hs = 0.0, m_P[3][3] = {};
};

// The compass offset turns the earth frame clockwise: (east, north) by -offset in the
// mathematical sense, for each of n pairs.
void TurnByOffset(double offsetDeg, double* east, double* north, std::size_t n = 1) {
    // An offset that is not finite counts as no offset, so a bad parameter cannot turn whole
    // velocity series into NaN. With an offset of 90 degrees the cosine is 0 and the sine 1, and a
    // vector (0, 1) to the north becomes (1, 0) to the east.
    const double off = std::isfinite(offsetDeg) ? offsetDeg * kDegToRad : 0.0;
    const double co = std::cos(off), so = std::sin(off);
    for (std::size_t i = 0; i < n; ++i) {
        // Both old components are read before either is written, because the new north still needs
        // the old east.
        const double e = east[i], no = north[i];
        east[i] = e * co + no * so;
        north[i] = -e * so + no * co;
    }
}

}  // namespace

// Fills the result records with missing markers, so that the Get methods give defined values even
// before the first burst.
CWaveProcessor::CWaveProcessor() { ResetResults(); }

// Codes 0 to 2 are table entries and 3 to 64 are taken literally. Anything else, negative codes
// included, falls back to 1 Hz, so the result is positive and can be divided by.
double CWaveProcessor::SamplingRateHz(int32_t code) {
    switch (code) {
        case 0:
            return 0.75;
        case 1:
            return 1.0;
        case 2:
            return 2.0;
        default:
            break;
    }
    // The newer instruments pass their rate in Hz.
    if (code >= 3 && code <= 64) return static_cast<double>(code);
    return 1.0;
}

// Passing null withdraws the configuration: the old values stay in m_config, and code that can run
// without one has to test m_haveConfig before reading them. Either way the prepared series are out
// of date, since sampling rate, beams and coordinate system shape them.
void CWaveProcessor::SetInstrumentConfig(const WaveLibInstrumentConfig* config) {
    m_haveConfig = config != nullptr;
    if (config) m_config = *config;
    m_prepared = false;
}

// Works like SetInstrumentConfig. Offset, mounting height, detection choice, beam mask and cell
// percentage all enter PreProcess, so a change of parameters forces it to run again.
void CWaveProcessor::SetProcPar(const WaveLibProcPar* par) {
    m_haveProcPar = par != nullptr;
    if (par) m_par = *par;
    m_prepared = false;
}

// Starts a new burst and drops the samples and results of the last one, so results must be fetched
// before the next header arrives. A null header closes the store, and AddSample then ignores
// profiles.
void CWaveProcessor::SetWaveHeader(const WaveLibBurstHeader* header) {
    m_samples.clear();
    m_velocity.clear();
    m_amplitude.clear();
    m_correlation.clear();
    ClearPrepared();
    ResetResults();
    m_haveHeader = header != nullptr;
    if (!header) {
        m_cells = 0;
        return;
    }
    m_header = *header;
    const int cells = header->cells;  // a copy: the record is packed
    // m_cells is the stride of the velocity, amplitude and correlation stores. It may change here
    // because they have just been emptied; changing it with samples stored would shift every index
    // PreProcess computes.
    m_cells = std::clamp(cells, 0, static_cast<int>(kWaveLibMaxCells));
}

// Appends one entry to m_samples and one block of beams x m_cells values to each cell store, so
// entry i of the one belongs to block i of the others. Profiles without a header, or beyond
// kWaveLibMaxSamples, are dropped silently.
void CWaveProcessor::AddSample(const WaveLibSampleProfile* profile) {
    if (!profile || !m_haveHeader) return;
    if (m_samples.size() >= static_cast<std::size_t>(kWaveLibMaxSamples)) return;
    // The rows read below lie apart in the record: their reads are started together.
    for (std::size_t b = 0; b < kWaveLibMaxBeams; ++b) {
        __builtin_prefetch(&profile->velocityMmS[b][0]);
        __builtin_prefetch(&profile->amplitude[b][0]);
        __builtin_prefetch(&profile->correlation[b][0]);
    }
    __builtin_prefetch(&profile->headingDeg);
    Sample s{};
    s.present = profile->present ? 1 : 0;
    s.pressure = profile->pressureDbar;
    s.ast = profile->astDistanceM;
    s.le = profile->leDistanceM;
    s.heading = profile->headingDeg;
    s.pitch = profile->pitchDeg;
    s.roll = profile->rollDeg;
    m_samples.push_back(s);
    // Cells the profile does not fill count as missing.
    const std::size_t cells = static_cast<std::size_t>(m_cells);
    const std::size_t filled = std::min<std::size_t>(profile->cells, cells);
    const std::size_t at = m_velocity.size();
    // The velocity filler -32768 is the value PreProcess rejects, so cells that the profile leaves
    // out count as lost samples there and not as zero velocity.
    m_velocity.resize(at + kWaveLibMaxBeams * cells, int16_t{-32768});
    m_amplitude.resize(at + kWaveLibMaxBeams * cells, uint8_t{0});
    m_correlation.resize(at + kWaveLibMaxBeams * cells, uint8_t{0});
    int16_t* velocity = m_velocity.data() + at;
    uint8_t* amplitude = m_amplitude.data() + at;
    uint8_t* correlation = m_correlation.data() + at;
    for (std::size_t b = 0; b < kWaveLibMaxBeams; ++b) {
        // The block is ordered by beam, then cell. PreProcess reads it back at (i x 4 + b) x cells
        // + c, so this layout and that index have to change together.
        for (std::size_t c = 0; c < filled; ++c)
            velocity[b * cells + c] = profile->velocityMmS[b][c];
        std::memcpy(amplitude + b * cells, profile->amplitude[b], filled);
        std::memcpy(correlation + b * cells, profile->correlation[b], filled);
    }
    m_prepared = false;
}

// Puts the derived scalars back to values that mean unknown. Later tests rely on them: a depth of
// -1 fails h > 0, a cell index of -1 switches the velocity off, and m_n = 0 stops EnuSeries. The
// series themselves are resized by PreProcess.
void CWaveProcessor::ClearPrepared() {
    m_prepared = false;
    m_n = 0;
    m_missing = 0;
    m_qualityBits = 0;
    m_meanPressure = -9.0;
    m_meanAst = -9.0;
    m_depth = -1.0;
    m_minDistance = -1.0;
    m_sensorDistance = -1.0;
    m_cellIndex = -1;
    m_cellPos = -9.0;
    m_cellHeight = 0.0;
    for (bool& u : m_rowUsed) u = false;
}

// Works in place and leaves s.ok as it was, so measured and filled values can still be told apart
// and a second call after clearing more flags fills the new gaps too. Two gaps between 2 and 5
// have a span of 3 and become 3 and 4. s.valid is counted afresh.
void CWaveProcessor::FillSeries(Series& s) const {
    // Linear interpolation across gaps; the ends take the nearest measured value.
    const std::size_t n = s.x.size();
    s.valid = 0;
    long last = -1;
    for (std::size_t i = 0; i < n; ++i) {
        if (!s.ok[i]) continue;
        ++s.valid;
        if (last < 0) {
            for (std::size_t j = 0; j < i; ++j) s.x[j] = s.x[i];
        } else if (static_cast<std::size_t>(last) + 1 < i) {
            const double a = s.x[static_cast<std::size_t>(last)], b = s.x[i];
            const double span = static_cast<double>(i - static_cast<std::size_t>(last));
            for (std::size_t j = static_cast<std::size_t>(last) + 1; j < i; ++j)
                s.x[j] =
                    a + (b - a) * static_cast<double>(j - static_cast<std::size_t>(last)) / span;
        }
        last = static_cast<long>(i);
    }
    // Without one measured value the series becomes zeros, which keeps later arithmetic finite.
    // Whether it may be used is told by s.valid and s.usable, not by its contents.
    if (last < 0) {
        std::fill(s.x.begin(), s.x.end(), 0.0);
        return;
    }
    for (std::size_t j = static_cast<std::size_t>(last) + 1; j < n; ++j)
        s.x[j] = s.x[static_cast<std::size_t>(last)];
}

// Clears the flag of each spike, counts it as lost and fills the hole by interpolation. The flags
// and s.valid must be up to date, so FillSeries has to run before the first call.
void CWaveProcessor::DespikeSurface(Series& s) const {
    // A spike departs from the median of its five neighbours by more than a multiple of the
    // robust spread of the sample-to-sample steps (and by at least a few centimetres): a
    // smooth sea moves little from one sample to the next, a false echo jumps away and back.
    // The median ignores up to two spikes among the five; a second pass catches the rest.
    const std::size_t n = s.x.size();
    if (n < 5 || s.valid < 5) return;
    for (int pass = 0; pass < 2; ++pass) {
        // Steps are taken between neighbouring measured samples only. Interpolated stretches
        // change evenly and would pull the spread down, making ordinary waves look like spikes.
        std::vector<double> steps;
        steps.reserve(n);
        for (std::size_t i = 1; i < n; ++i)
            if (s.ok[i] && s.ok[i - 1]) steps.push_back(std::fabs(s.x[i] - s.x[i - 1]));
        if (steps.size() < 4) return;
        // 1.4826 is the usual factor that turns a median absolute deviation into the standard
        // deviation of normally distributed data. Being a median, it is hardly moved by the spikes
        // themselves.
        const double sigma = 1.4826 * Median(steps);
        // In a flat calm the spread approaches zero and plain measurement noise would exceed it,
        // so the limit does not drop below kAstSpikeMinM.
        const double limit = std::max(T::kAstSpikeSigmas * sigma, T::kAstSpikeMinM);
        std::vector<std::size_t> spikes;
        double w[5];
        for (std::size_t i = 0; i < n; ++i) {
            if (!s.ok[i]) continue;
            // The window is cut at the ends of the series: sample 0 sees three values, sample 1
            // four, and from sample 2 on it has all five. The sample itself is among them, and so
            // are filled values.
            const std::size_t lo = i >= 2 ? i - 2 : 0;
            const std::size_t hi = std::min(n - 1, i + 2);
            const std::size_t m = hi - lo + 1;
            // The (at most five) neighbours in order, by insertion.
            for (std::size_t j = 0; j < m; ++j) {
                const double v = s.x[lo + j];
                std::size_t k = j;
                for (; k > 0 && w[k - 1] > v; --k) w[k] = w[k - 1];
                w[k] = v;
            }
            const double med = (m % 2) ? w[m / 2] : 0.5 * (w[m / 2 - 1] + w[m / 2]);
            // Spikes are collected here and marked after the loop, so all medians of one pass see
            // the same series and the result does not depend on the direction of the scan.
            if (std::fabs(s.x[i] - med) > limit) spikes.push_back(i);
        }
        if (spikes.empty()) return;
        for (std::size_t i : spikes) {
            s.ok[i] = 0;
            ++s.lost;
        }
        // Replaces the rejected values and recounts s.valid, so that the second pass measures its
        // spread and medians on the repaired series.
        FillSeries(s);
    }
}

// Uses the first `profiles` stored samples, clamped to what the store holds; a null buffer means
// that the caller wants no copy. The order matters: pressure sets the window of the surface
// tracking, the two give the distance to the surface, that picks the wave cell, and the cell
// selects the velocities.
void CWaveProcessor::PreProcess(int32_t profiles, WaveLibPreprocessBuffer* buffer) {
    ClearPrepared();
    const int stored = static_cast<int>(m_samples.size());
    const int n = std::clamp<int>(profiles, 0, stored);
    m_n = n;
    // Without a configuration code 1 is taken, which means 1 Hz.
    m_fs = SamplingRateHz(m_haveConfig ? m_config.samplingRateCode : 1);
    const double offset =
        m_haveProcPar && std::isfinite(m_par.pressureOffsetDbar) ? m_par.pressureOffsetDbar : 0.0;
    const double mounting = m_haveProcPar && std::isfinite(m_par.mountingHeightM)
                                ? std::max(0.0, static_cast<double>(m_par.mountingHeightM))
                                : 0.0;
    const double beamAngle = m_haveConfig && std::isfinite(m_config.beamAngleDeg)
                                 ? m_config.beamAngleDeg * kDegToRad
                                 : 25.0 * kDegToRad;
    // Each series restarts as zeros with no valid sample, so nothing of an earlier burst or a
    // longer earlier call can remain in it.
    auto resize = [n](Series& s) {
        s.x.assign(static_cast<std::size_t>(n), 0.0);
        s.ok.assign(static_cast<std::size_t>(n), 0);
        s.valid = 0;
        s.lost = 0;
        s.usable = false;
    };
    resize(m_pressure);
    resize(m_surface);
    for (Series& r : m_rows) resize(r);
    m_heading.assign(static_cast<std::size_t>(n), 0.0);
    m_pitch.assign(static_cast<std::size_t>(n), 0.0);
    m_roll.assign(static_cast<std::size_t>(n), 0.0);
    for (int b = 0; b < 4; ++b) {
        m_cellAmp[b].assign(static_cast<std::size_t>(n), 0);
        m_cellCorr[b].assign(static_cast<std::size_t>(n), 0);
    }
    // The smallest number of valid samples a usable series needs, rounded up. For n = 0 this is 0,
    // which an empty series would satisfy, hence the extra n > 0 in the tests of pressure and
    // velocity.
    const int minValid = static_cast<int>(std::ceil(T::kMinValidShare * n));

    // Attitude: the last present sample's values carry over gaps; the header's before any.
    int present = 0;
    double tiltSum = 0.0;
    {
        double h = m_header.headingDeg, p = m_header.pitchDeg, r = m_header.rollDeg;
        // The tilt of the last attitude seen (it seldom changes from sample to sample).
        double tiltPitch = std::numeric_limits<double>::quiet_NaN(), tiltRoll = tiltPitch;
        double tilt = 0.0;
        for (int i = 0; i < n; ++i) {
            const Sample& s = m_samples[static_cast<std::size_t>(i)];
            if (s.present && std::isfinite(s.heading) && std::isfinite(s.pitch) &&
                std::isfinite(s.roll)) {
                h = s.heading;
                p = s.pitch;
                r = s.roll;
                // The stored pitch and roll start as NaN, which equals nothing, so the first
                // attitude is computed in any case. The tilt is the angle between the instrument
                // axis and the vertical: a pitch of 10 degrees without roll gives 10. The clamp
                // keeps rounding from pushing the argument of acos past 1.
                if (!(p == tiltPitch && r == tiltRoll)) {
                    tiltPitch = p;
                    tiltRoll = r;
                    tilt = std::acos(std::clamp(std::cos(p * kDegToRad) * std::cos(r * kDegToRad),
                                                -1.0, 1.0)) /
                           kDegToRad;
                }
                tiltSum += tilt;
                ++present;
            }
            // The header's attitude is not checked beforehand, so a non-finite value that no
            // sample has replaced becomes 0 here. BeamVectors and EnuSeries can then count on
            // finite angles.
            m_heading[static_cast<std::size_t>(i)] = std::isfinite(h) ? h : 0.0;
            m_pitch[static_cast<std::size_t>(i)] = std::isfinite(p) ? p : 0.0;
            m_roll[static_cast<std::size_t>(i)] = std::isfinite(r) ? r : 0.0;
        }
    }
    // Counts the samples flagged present, while the variable `present` above counts just those
    // that also have a finite attitude. Missing samples and the loss share of the surface tracking
    // go by this count.
    int presentCount = 0;
    for (int i = 0; i < n; ++i) presentCount += m_samples[static_cast<std::size_t>(i)].present;
    m_missing = n - presentCount;
    if (present > 0 && tiltSum / present > T::kHighTiltDeg) m_qualityBits |= kWaveErrHighTilt;

    // Pressure (with the offset, dbar).
    double pSum = 0.0, pMin = std::numeric_limits<double>::max();
    for (int i = 0; i < n; ++i) {
        const Sample& s = m_samples[static_cast<std::size_t>(i)];
        if (!s.present) continue;
        const double p = s.pressure;
        // The raw reading is tested before the offset is added: zero or less means no reading,
        // whatever the offset would make of it.
        if (std::isfinite(p) && p > 0.0 && p < T::kMaxPressureDbar) {
            m_pressure.x[static_cast<std::size_t>(i)] = p + offset;
            m_pressure.ok[static_cast<std::size_t>(i)] = 1;
            pSum += p + offset;
            pMin = std::min(pMin, p + offset);
        } else {
            // Lost means present but unusable. Absent profiles are counted in m_missing instead,
            // and Process adds the two, so a sample must not appear in both.
            ++m_pressure.lost;
        }
    }
    FillSeries(m_pressure);
    m_pressure.usable = n > 0 && m_pressure.valid >= minValid;
    if (m_pressure.valid > 0) m_meanPressure = pSum / m_pressure.valid;
    if (!m_pressure.usable) {
        m_qualityBits |= kWaveErrNoPressure;
    } else if (m_meanPressure < T::kLowPressureDbar) {
        m_qualityBits |= kWaveErrLowPressure;
    }
    // A negative offset can bring the mean to zero or below. Such a pressure cannot give a water
    // depth, so it is withdrawn after the quality bits are set.
    if (m_pressure.usable && m_meanPressure <= 0.0) m_pressure.usable = false;

    // Surface tracking: the distance of the detection chosen, within the window.
    const bool leadingEdge = m_haveProcPar && m_par.astDetection == 1;
    // Collects the plausible distances before any window is applied, because without pressure the
    // window itself is derived from their median.
    std::vector<double> reported;
    reported.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const Sample& s = m_samples[static_cast<std::size_t>(i)];
        const double d = leadingEdge ? s.le : s.ast;
        if (s.present && std::isfinite(d) && d > 0.0) reported.push_back(d);
    }
    const double windowStart =
        m_header.astWindowStartCounts * (375.0 / 16384.0) * std::cos(beamAngle);
    double reference = -1.0;
    if (m_pressure.usable)
        reference = m_meanPressure * kMetresPerDbar;
    else if (!reported.empty())
        reference = Median(reported);
    // The window reaches to twice the expected distance: with 10 m expected, echoes beyond 20 m
    // are rejected. With neither pressure nor a reported distance the reference stays at -1, the
    // end is -2 and nothing passes.
    const double windowEnd = 2.0 * reference;
    int outOfWindow = 0;
    double aSum = 0.0;
    for (int i = 0; i < n; ++i) {
        const Sample& s = m_samples[static_cast<std::size_t>(i)];
        if (!s.present) continue;
        const double d = leadingEdge ? s.le : s.ast;
        const bool reportedHere = std::isfinite(d) && d > 0.0;
        const bool inWindow = reportedHere && d >= windowStart && d <= windowEnd;
        if (inWindow) {
            m_surface.x[static_cast<std::size_t>(i)] = d;
            m_surface.ok[static_cast<std::size_t>(i)] = 1;
        } else {
            // A missing echo and one outside the window both count as lost, but the out-of-window
            // tally takes just the reported ones, as that flag speaks of echoes found in the wrong
            // place.
            ++m_surface.lost;
            if (reportedHere) ++outOfWindow;
        }
    }
    FillSeries(m_surface);
    if (!reported.empty()) {
        // Despiking lowers the valid count and raises the loss, so the mean, the high-loss flag
        // and the usable test have to come after it.
        DespikeSurface(m_surface);
        for (int i = 0; i < n; ++i)
            if (m_surface.ok[static_cast<std::size_t>(i)])
                aSum += m_surface.x[static_cast<std::size_t>(i)];
        if (m_surface.valid > 0) m_meanAst = aSum / m_surface.valid;
        // Two signs of a badly placed window: too large a share of the reported distances lies
        // outside it, or the surface that the pressure predicts is nearer than its start.
        if (static_cast<double>(outOfWindow) >
                T::kAstOutOfWindowShare * static_cast<double>(reported.size()) ||
            (m_pressure.usable && reference < windowStart))
            m_qualityBits |= kWaveErrAstOutOfBounds;
        if (static_cast<double>(m_surface.lost) > T::kAstHighLossShare * presentCount)
            m_qualityBits |= kWaveErrAstHighLoss;
        m_surface.usable = m_surface.valid >= minValid;
    }

    // Depth and the distance to the lowest surface.
    if (m_pressure.usable) {
        // Pressure has precedence over the tracked distance. The mean serves as the sensor's depth
        // and the lowest pressure as the shallowest water of the burst, which limits how high the
        // wave cell may lie.
        m_sensorDistance = m_meanPressure * kMetresPerDbar;
        m_minDistance = pMin * kMetresPerDbar;
    } else if (m_surface.usable) {
        m_sensorDistance = m_meanAst;
        double lo = std::numeric_limits<double>::max();
        for (int i = 0; i < n; ++i)
            if (m_surface.ok[static_cast<std::size_t>(i)])
                lo = std::min(lo, m_surface.x[static_cast<std::size_t>(i)]);
        m_minDistance = lo;
    }
    // The depth is counted from the sea bed, so the mounting height is added. Without any distance
    // it stays at -1 and Process skips what needs a depth.
    if (m_sensorDistance > 0.0) m_depth = m_sensorDistance + mounting;

    // The wave cell: the last cell whose centre (blanking + (c + 1) x cell size above the
    // instrument) lies at or below the chosen percentage of the shallowest distance. The
    // position handed out is kept a centimetre inside that cell's interval, so that the
    // driver's own truncation, also after the processed file's 0.01 m rounding, finds it.
    const double cs = m_header.cellSizeM, blank = m_header.blankingM;
    if (m_cells > 0 && std::isfinite(cs) && cs > 0.0 && std::isfinite(blank) &&
        m_minDistance > 0.0) {
        double pct = m_haveProcPar && std::isfinite(m_par.waveCellMinDepthPercent)
                         ? m_par.waveCellMinDepthPercent
                         : 80.0;
        pct = std::clamp(pct, 0.0, 100.0);
        double level = std::clamp(pct / 100.0 * m_minDistance, 0.0, kMaxPeriodS);
        // With a blanking of 0.5 m, 1 m cells, a shallowest distance of 10 m and 80 %, the level
        // is 8.0 and t = trunc(7.5) = 7. If there are at least 7 cells the index becomes 6 and the
        // cell centre 0.5 + 7 x 1 = 7.5 m. Levels below the first cell use the first, levels above
        // the last use the last.
        const double t = std::trunc((level - blank) / cs);
        int k = t < 1.0 ? 1 : (t > m_cells ? m_cells : static_cast<int>(t));
        // Limiting the margin to a quarter of the cell keeps the lower bound of the clamp below
        // the upper one even for cells of a few centimetres; std::clamp requires that.
        const double margin = std::min(0.01, cs / 4.0);
        if (t >= 1.0 && t <= m_cells)
            level = std::clamp(level, blank + k * cs + margin, blank + (k + 1) * cs - margin);
        else if (t > m_cells)
            level = std::max(level, blank + m_cells * cs + margin);
        // k counts cells from 1, the stores count from 0, so the centre is found again with
        // m_cellIndex + 1.
        m_cellIndex = k - 1;
        m_cellPos = std::clamp(level, 0.0, kMaxPeriodS);
        m_cellHeight = blank + (m_cellIndex + 1) * cs;
    }

    // Velocities of the wave cell (m/s), amplitudes and correlations.
    const int configBeams = m_config.beams;
    // The configured number is clamped to the four rows that m_rows has. Without a configuration
    // four beams in beam coordinates are assumed.
    const int beams = m_haveConfig ? std::clamp(configBeams, 1, 4) : 4;
    const int coord = m_haveConfig ? m_config.coordinateSystem : kWaveCoordBeam;
    const int mask = m_haveProcPar ? m_par.beamsIncluded : 0xF;
    for (int b = 0; b < 4; ++b) {
        // In beam coordinates bit b of the mask admits beam b: a mask of 0x5 keeps rows 0 and 2.
        // In component coordinates the mask does not apply.
        if (coord == kWaveCoordBeam)
            m_rowUsed[b] = b < beams && (mask & (1 << b));
        else
            m_rowUsed[b] = b < 2;  // the horizontal components
    }
    double maxSpeed = 0.0;
    double ampSum[4] = {0, 0, 0, 0};
    int ampCount[4] = {0, 0, 0, 0};
    if (m_cellIndex >= 0) {
        const std::size_t cells = static_cast<std::size_t>(m_cells);
        // Unused rows are filled as well: the buffer hands out all four, and EnuSeries needs the
        // vertical component or a masked beam for its rotation. m_rowUsed decides just what counts
        // for speeds, flags and spectra.
        for (int b = 0; b < 4; ++b) {
            Series& row = m_rows[b];
            for (int i = 0; i < n; ++i) {
                const std::size_t at =
                    (static_cast<std::size_t>(i) * 4 + static_cast<std::size_t>(b)) * cells +
                    static_cast<std::size_t>(m_cellIndex);
                // Amplitude and correlation are kept even where the velocity is rejected or the
                // sample absent, since the buffer reports them as measured. The mean amplitude
                // below takes accepted velocities alone.
                m_cellAmp[b][static_cast<std::size_t>(i)] = m_amplitude[at];
                m_cellCorr[b][static_cast<std::size_t>(i)] = m_correlation[at];
                if (!m_samples[static_cast<std::size_t>(i)].present) continue;
                const int16_t v = m_velocity[at];
                if (v != -32768 && std::fabs(static_cast<double>(v)) <= T::kMaxVelocityMmS) {
                    row.x[static_cast<std::size_t>(i)] = v * 0.001;
                    row.ok[static_cast<std::size_t>(i)] = 1;
                    if (m_rowUsed[b]) maxSpeed = std::max(maxSpeed, std::fabs(v * 0.001));
                    ampSum[b] += m_amplitude[at];
                    ++ampCount[b];
                } else {
                    ++row.lost;
                }
            }
            FillSeries(row);
            row.usable = n > 0 && row.valid >= minValid;
        }
        bool lowAmp = false;
        for (int b = 0; b < 4; ++b) {
            // Skips beams without an accepted sample, whose mean would divide by zero.
            if (!m_rowUsed[b] || ampCount[b] == 0) continue;
            if (ampSum[b] / ampCount[b] < m_header.noise[b] + T::kLowAmplitudeMargin) lowAmp = true;
        }
        if (lowAmp) m_qualityBits |= kWaveErrLowAmplitude;
        const double range = m_haveConfig ? m_config.velocityRangeMs : 0.0;
        // A configured range that is zero, negative or not finite gives no limit to compare with,
        // so the clipping test is left out.
        if (std::isfinite(range) && range > 0.0 && maxSpeed >= T::kCloseToClipShare * range)
            m_qualityBits |= kWaveErrCloseToClip;
    }
    // Set after the series are complete. ClearPrepared reset it at the start, so if memory runs
    // out on the way the next Process prepares the burst again. If the call succeeds, Process
    // keeps the number of profiles chosen here.
    m_prepared = true;

    if (!buffer) return;
    buffer->count = n;
    buffer->waveCellPositionM = static_cast<float>(m_cellPos);
    for (int i = 0; i < n && i < kWaveLibPreprocessEntries; ++i) {
        PreprocessedSample& e = buffer->samples[i];
        const std::size_t u = static_cast<std::size_t>(i);
        e.value[0] = static_cast<float>(m_heading[u]);
        e.value[1] = static_cast<float>(m_pitch[u]);
        e.value[2] = static_cast<float>(m_roll[u]);
        // The series goes out with its gaps filled, even when it was judged unusable. The missing
        // marker appears just when there was no valid sample and the zeros mean nothing.
        e.value[3] = m_surface.valid > 0 ? static_cast<float>(m_surface.x[u]) : kMissing;
        e.value[4] = m_pressure.valid > 0 ? static_cast<float>(m_pressure.x[u]) : kMissing;
        for (int b = 0; b < 4; ++b) {
            e.value[5 + b] = m_rows[b].valid > 0 ? static_cast<float>(m_rows[b].x[u]) : kMissing;
            e.byte[b] = m_cellIndex >= 0 ? m_cellAmp[b][u] : 0;
            e.byte[4 + b] = m_cellIndex >= 0 ? m_cellCorr[b][u] : 0;
        }
    }
}

// Derives the lengths of the output axes from start, end and step, and refuses settings that give
// no axis. The negated step test also rejects a NaN.
bool CWaveProcessor::AxisCounts(int& n, int& nAst) const {
    const float start = m_par.startFrequencyHz, end = m_par.endFrequencyHz;
    const float step = m_par.frequencyStepHz;
    if (!std::isfinite(start) || !std::isfinite(end) || !std::isfinite(step) || !(step > 0.0f) ||
        start < 0.0f || end < start)
        return false;
    // Rounding is needed because float quotients may fall just short of an integer. From 0.02 to
    // 0.99 Hz in steps of 0.01 the quotient is about 97, giving 98 values; the axis of the surface
    // tracking runs on to twice the end and gets 197 + 1 = 198. Both are capped at the size of
    // their records.
    n = std::min(RoundAway((end - start) / step) + 1, static_cast<int>(kWaveLibSpectrumValues));
    nAst = std::min(RoundAway((2.0f * end + step - start) / step) + 1,
                    static_cast<int>(kWaveLibAstScaledValues));
    return n >= 1;
}

// Turns a measured spectrum into an elevation spectrum on the output axis. `response` is the gain
// from elevation to the measured quantity, `attenuation` that gain relative to its value at the
// surface, and `amplifies` says whether dividing by the gain can blow up noise. An early return
// leaves out.computed false and the axis empty, which callers must test.
void CWaveProcessor::AnalyseSource(const std::vector<double>& raw,
                                   const std::vector<double>& response,
                                   const std::vector<double>& attenuation, bool amplifies,
                                   int count, Source& out) const {
    out = Source{};
    const double df = m_estimator.Resolution();
    const std::size_t fine = raw.size();
    std::vector<double> measured;
    m_estimator.Smooth(raw, measured);
    if (fine < 3 || !(df > 0.0)) return;
    const double start = m_par.startFrequencyHz, step = m_par.frequencyStepHz;
    const double nyquist = 0.5 * m_fs;
    const double fLo = std::max(0.0, start - 0.5 * step);
    // The first fine value at or above the start frequency, and not value 0, which holds the mean.
    // The small subtraction keeps a start that is a whole multiple of df from being rounded up by
    // a stray last bit; a start of 2.5 df gives 3.
    std::size_t jStart = static_cast<std::size_t>(std::ceil(std::max(start, df) / df - 1e-9));
    if (jStart >= fine) return;
    // Transfer cut-off: the response has fallen too far below its surface value.
    std::size_t jCut = fine - 1;
    for (std::size_t j = jStart; j < fine; ++j) {
        if (attenuation[j] < T::kMinAttenuation || !(response[j] > 0.0)) {
            // If the transfer has already failed at the first value no wave band is left, so the
            // source stays uncomputed. Otherwise the band ends before the first failing value,
            // even if later ones would pass.
            if (j == jStart) return;
            jCut = j - 1;
            break;
        }
    }
    // The peak is sought in the measured spectrum, before division by the response, since the
    // division lifts the high-frequency noise and could move the maximum there.
    std::size_t jPeak = jStart;
    for (std::size_t j = jStart; j <= jCut; ++j)
        if (measured[j] > measured[jPeak]) jPeak = j;
    // Noise floor: where the transfer has cut the waves off, the spectrum is noise alone and
    // its median is the floor; otherwise the lowest value above the peak bounds it.
    double floor = measured[jPeak];
    // The median of the tail is trusted with eight or more values beyond the cut-off. When the
    // transfer did not cut at all, jCut is the last value, the tail is empty and the minimum is
    // used.
    if (fine - (jCut + 1) >= 8) {
        floor = Median(
            std::vector<double>(measured.begin() + static_cast<long>(jCut + 1), measured.end()));
    } else {
        for (std::size_t j = jPeak; j < fine; ++j) floor = std::min(floor, measured[j]);
    }
    out.floor = floor;
    // A floor of zero gives an infinite ratio, so a spectrum without noise does not raise the
    // low-peak flag in Process.
    out.peakToFloor =
        floor > 0.0 ? measured[jPeak] / floor : std::numeric_limits<double>::infinity();
    // Noise cut-off: where the spectrum meets its floor and the transfer would amplify it.
    if (amplifies) {
        // The search starts above the peak, so the peak itself stays inside the band. Both
        // conditions must hold: a value near the floor is kept while the response is still strong,
        // because dividing by it adds little.
        for (std::size_t j = jPeak + 1; j <= jCut; ++j) {
            if (measured[j] <= T::kNoiseFloorFactor * floor &&
                attenuation[j] < T::kNoiseAmplifyingAttenuation) {
                jCut = j - 1;
                break;
            }
        }
    }
    out.cutHz = std::min(static_cast<double>(jCut) * df, nyquist);
    // Elevation density: the segment-averaged spectrum over the squared response, less the
    // noise floor seen through the same response, then smoothed; the amplification stays
    // bounded just past the cut-off.
    std::vector<double> signal(fine, 0.0), noise(fine, 0.0);
    for (std::size_t j = 1; j < fine; ++j) {
        const double f = static_cast<double>(j) * df;
        // Values whose upper edge lies below the lower edge of the first output bin stay zero. Low
        // frequencies can have a tiny velocity response, and smoothing would spread their inflated
        // energy into the band.
        if (f + 0.5 * df < fLo) continue;
        double g = response[j];
        // Below kMinAttenuation the gain is raised as if the attenuation had stopped falling
        // there: at half the limit g is doubled. Values past the cut-off still reach into the band
        // through smoothing, so they must not explode.
        if (attenuation[j] < T::kMinAttenuation && attenuation[j] > 0.0)
            g *= T::kMinAttenuation / attenuation[j];
        if (!(g > 0.0)) continue;
        signal[j] = raw[j] / (g * g);
        noise[j] = floor / (g * g);
    }
    // Signal and noise go through the same division and the same kernel, so the difference below
    // removes exactly the floor's share. Where noise exceeds signal the result is held at zero, as
    // a density cannot be negative.
    std::vector<double> smoothSignal, smoothNoise;
    m_estimator.Smooth(signal, smoothSignal);
    m_estimator.Smooth(noise, smoothNoise);
    out.fineEta.assign(fine, 0.0);
    for (std::size_t j = 1; j < fine; ++j) {
        const double f = static_cast<double>(j) * df;
        if (f + 0.5 * df < fLo) continue;
        out.fineEta[j] = std::max(smoothSignal[j] - smoothNoise[j], 0.0);
    }
    // The output axis.
    out.axis.assign(static_cast<std::size_t>(count), kMissing);
    int usableBins = 0;
    for (int i = 0; i < count; ++i) {
        // Moments, MeanDirection and ComputeDirectional compute the bin frequency with this same
        // float expression, so a bin near a band limit falls on the same side in all of them.
        const float fi = static_cast<float>(i) * m_par.frequencyStepHz + m_par.startFrequencyHz;
        // Bins above the cut-off keep the missing marker instead of zero, which separates unknown
        // from no energy.
        if (fi > out.cutHz + 1e-9) continue;
        const double v = BinAverage(out.fineEta, df, fi, step);
        if (v >= 0.0) {
            out.axis[static_cast<std::size_t>(i)] = v;
            ++usableBins;
        }
    }
    // Flatness of the measured spectrum over the analysis band.
    const double fTop = std::min(static_cast<double>(m_par.endFrequencyHz), nyquist);
    // Flatness is the geometric mean over the arithmetic mean: 1 for a level spectrum and close to
    // 0 for a sharp peak. For values 1 and 4 it is 2 / 2.5 = 0.8. The floor of 1e-300 keeps the
    // logarithm finite.
    double logSum = 0.0, sum = 0.0;
    int cnt = 0;
    for (std::size_t j = jStart; j < fine && static_cast<double>(j) * df <= fTop + 1e-9; ++j) {
        const double v = std::max(measured[j], 1e-300);
        logSum += std::log(v);
        sum += v;
        ++cnt;
    }
    out.flatness = cnt > 0 && sum > 0.0 ? std::exp(logSum / cnt) / (sum / cnt) : 1.0;
    // Computed means that the axis may be reported, usable that it may supply the wave parameters.
    // Usable asks in addition for enough covered bins, some energy and a peak.
    out.computed = true;
    out.peakHz = PeakFrequency(out.fineEta, start, out.cutHz);
    double m0, m1, m2;
    Moments(out, 0.0, 1e9, m0, m1, m2);
    out.usable = usableBins >= T::kMinUsableBins && m0 > 0.0 && out.peakHz > 0.0;
}

// Searches the fine spectrum between the two frequencies and returns -1 when the range is empty or
// holds no energy, so callers test for a positive result before inverting it to a period.
double CWaveProcessor::PeakFrequency(const std::vector<double>& fine, double fLo,
                                     double fHi) const {
    const double df = m_estimator.Resolution();
    if (fine.size() < 3 || !(df > 0.0) || fHi < fLo) return -1.0;
    const std::size_t a = static_cast<std::size_t>(std::max(1.0, std::ceil(fLo / df - 1e-9)));
    const std::size_t b =
        std::min(fine.size() - 1, static_cast<std::size_t>(std::floor(fHi / df + 1e-9)));
    if (a > b) return -1.0;
    std::size_t jp = a;
    for (std::size_t j = a; j <= b; ++j)
        if (fine[j] > fine[jp]) jp = j;
    if (!(fine[jp] > 0.0)) return -1.0;
    double f = static_cast<double>(jp) * df;
    // Needs a neighbour on both sides within the range. With neighbours 2 and 3 around a peak of
    // 4, den = 2 - 8 + 3 = -3 and the shift is 0.5 x (2 - 3) / -3, about 0.17 of a step towards
    // the larger one. A den that is not negative is no peak and leaves f alone.
    if (jp > a && jp < b) {
        // Peak refinement: the vertex of the parabola through the peak and its neighbours.
        const double l = fine[jp - 1], c = fine[jp], r = fine[jp + 1];
        const double den = l - 2.0 * c + r;
        if (den < 0.0) f += 0.5 * (l - r) / den * df;
    }
    return f;
}

// Sums the density, and its products with f and f squared, over the output bins, skipping missing
// ones. The result is zero when no bin qualifies, so callers check before dividing.
void CWaveProcessor::Moments(const Source& src, double fLo, double fHi, double& m0, double& m1,
                             double& m2) const {
    m0 = m1 = m2 = 0.0;
    const double step = m_par.frequencyStepHz;
    for (std::size_t i = 0; i < src.axis.size(); ++i) {
        const double v = src.axis[i];
        if (v < 0.0) continue;
        const double f = static_cast<float>(i) * m_par.frequencyStepHz + m_par.startFrequencyHz;
        // The band is half-open, so a bin exactly at the split frequency belongs to the upper band
        // and the energies of the two bands add up to the whole.
        if (f < fLo || f >= fHi) continue;
        m0 += v * step;
        m1 += v * f * step;
        m2 += v * f * f * step;
    }
}

// Gives the east and north velocity of the wave cell for each sample, from whichever coordinate
// system was recorded. The compass offset is not applied here, so callers turn the result with
// TurnByOffset. False means that the outputs must not be used.
bool CWaveProcessor::EnuSeries(std::vector<double>& east, std::vector<double>& north) const {
    if (m_cellIndex < 0 || m_n <= 0) return false;
    const int coord = m_config.coordinateSystem;
    const int configBeams = m_config.beams;
    const int beams = std::clamp(configBeams, 1, 4);
    const std::size_t n = static_cast<std::size_t>(m_n);
    // Earth coordinates were already rotated by the instrument; applying the attitude again would
    // turn them twice.
    if (coord == kWaveCoordEnu) {
        if (!m_rows[0].usable || !m_rows[1].usable) return false;
        east.assign(m_rows[0].x.begin(), m_rows[0].x.begin() + static_cast<long>(n));
        north.assign(m_rows[1].x.begin(), m_rows[1].x.begin() + static_cast<long>(n));
        return true;
    }
    const int rows = coord == kWaveCoordBeam ? beams : std::max(3, beams);
    if (coord == kWaveCoordBeam && beams < 3) return false;
    // Every row that enters the transformation has to be usable, including beams left out by the
    // mask, because each output component mixes all of them.
    for (int b = 0; b < rows; ++b)
        if (!m_rows[b].usable) return false;
    double M[4][4] = {};
    if (coord == kWaveCoordBeam) {
        // The matrix is stored row after row without padding, with 4096 standing for 1.0: an entry
        // of 6461 is about 1.577. Its width is the number of beams, so a three-beam matrix takes
        // the first nine entries.
        for (int r = 0; r < beams; ++r)
            for (int c = 0; c < beams; ++c)
                M[r][c] = m_config.beamMatrixQ12[r * beams + c] / 4096.0;
    } else {
        for (int r = 0; r < 4; ++r) M[r][r] = 1.0;
    }
    east.assign(n, 0.0);
    north.assign(n, 0.0);
    CAttitudeRotation rotation;
    for (std::size_t u = 0; u < n; ++u) {
        double in[4] = {0, 0, 0, 0}, out[4] = {0, 0, 0, 0};
        for (int b = 0; b < rows; ++b) in[b] = m_rows[b].x[u];
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < rows; ++c) out[r] += M[r][c] * in[c];
        // Four beams give two vertical estimates; their mean is the vertical velocity.
        const double xyz[3] = {out[0], out[1], rows == 4 ? 0.5 * (out[2] + out[3]) : out[2]};
        rotation.Apply(m_heading[u], m_pitch[u], m_roll[u], xyz, east[u], north[u]);
    }
    return true;
}

// Averages the velocity over the burst, in which the oscillation of the waves largely cancels.
// Turning the mean by the compass offset gives the same as turning each sample, at the cost of one
// rotation.
void CWaveProcessor::ComputeMeanCurrent() {
    m_haveCurrent = false;
    std::vector<double> east, north;
    if (!EnuSeries(east, north)) return;
    double sumE = 0.0, sumN = 0.0;
    for (std::size_t i = 0; i < east.size(); ++i) {
        sumE += east[i];
        sumN += north[i];
    }
    m_currentEast = sumE / m_n;
    m_currentNorth = sumN / m_n;
    // The pointers each address one value, for which the default count of 1 stands.
    TurnByOffset(m_par.directionalOffsetDeg, &m_currentEast, &m_currentNorth);
    m_haveCurrent = true;
}

// Finds the unit vector (east, north, up) of each beam for the maximum-likelihood sensors. False
// for other than three or four beams, a matrix that cannot be inverted or a beam without a
// direction; ComputeDirectional then gives no directions.
bool CWaveProcessor::BeamVectors(int rows, double vectors[4][3]) const {
    // The beam matrix maps the beams to X, Y and Z (two Z rows for four beams): its inverse
    // holds each beam's direction in the instrument frame.
    if (rows < 3 || rows > 4) return false;
    std::complex<double> m[16], inv[16];
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < rows; ++c)
            m[r * rows + c] = m_config.beamMatrixQ12[r * rows + c] / 4096.0;
    if (!InvertComplex(m, rows, inv)) return false;
    // The burst's mean attitude (the heading as a circular mean).
    double hs = 0.0, hc = 0.0, pitch = 0.0, roll = 0.0;
    double last = std::numeric_limits<double>::quiet_NaN(), lastSin = 0.0, lastCos = 0.0;
    for (int i = 0; i < m_n; ++i) {
        const std::size_t u = static_cast<std::size_t>(i);
        if (!(m_heading[u] == last)) {  // the heading seldom changes from sample to sample
            last = m_heading[u];
            lastSin = std::sin(last * kDegToRad);
            lastCos = std::cos(last * kDegToRad);
        }
        // Sines and cosines are added because angles cannot be averaged directly: headings of 350
        // and 10 give 0 this way, where a plain mean gives 180. Pitch and roll stay small, so
        // their plain means serve.
        hs += lastSin;
        hc += lastCos;
        pitch += m_pitch[u];
        roll += m_roll[u];
    }
    const double heading = hs == 0.0 && hc == 0.0 ? 0.0 : std::atan2(hs, hc) / kDegToRad;
    pitch /= std::max(1, m_n);
    roll /= std::max(1, m_n);
    for (int b = 0; b < rows; ++b) {
        // Row b of the inverse tells how X, Y and the Z rows make up the velocity along beam b.
        // With four beams a vertical motion appears in both Z rows alike, so its share is the sum
        // of the last two columns.
        const auto at = [&](int c) { return inv[b * rows + c].real(); };
        const double xyz[3] = {at(0), at(1), rows == 4 ? at(2) + at(3) : at(2)};
        const double len = std::sqrt(xyz[0] * xyz[0] + xyz[1] * xyz[1] + xyz[2] * xyz[2]);
        if (!(len > 0.0) || !std::isfinite(len)) return false;
        const double unit[3] = {xyz[0] / len, xyz[1] / len, xyz[2] / len};
        double e, n, up;
        CAttitudeRotation().Apply(heading, pitch, roll, unit, e, n, &up);
        // The same offset is applied to the velocity series elsewhere, so both kinds of method
        // give directions in the same frame.
        TurnByOffset(m_par.directionalOffsetDeg, &e, &n);
        vectors[b][0] = e;
        vectors[b][1] = n;
        vectors[b][2] = up;
    }
    return true;
}

// Fills m_basis with the four Fourier coefficients of each output frequency. The basis is reset
// first, so an early return leaves no directions but keeps the energies of the spectrum used.
void CWaveProcessor::ComputeDirectional(const Source& pressure, const Source& velocity,
                                        const Source& ast, const Source* used, int n, double h,
                                        double hm) {
    DirectionalBasis& basis = m_basis;
    // Marks the cached distributions as stale; DistributionRows would otherwise go on handing out
    // rows fitted to the previous coefficients.
    m_rowsFrom = -1;
    basis.count = n;
    basis.coef.assign(static_cast<std::size_t>(n), FourierCoefficients{});
    basis.ok.assign(static_cast<std::size_t>(n), 0);
    basis.energy.assign(static_cast<std::size_t>(n), -1.0);
    for (int i = 0; used && i < n && i < static_cast<int>(used->axis.size()); ++i)
        basis.energy[static_cast<std::size_t>(i)] = used->axis[static_cast<std::size_t>(i)];
    const int method = m_par.method;
    if (method < kWaveMethodPuv || method > kWaveMethodMlmAst || !(h > 0.0) || n <= 0) return;
    if (m_estimator.SegmentLength() == 0 || !velocity.computed) return;

    // The sensors: for the maximum-likelihood methods the beams themselves (with surface
    // tracking for MLM-AST); otherwise, and for components, an elevation-like series with the
    // east and north velocity of the wave cell.
    std::vector<const double*> series;
    std::vector<DirectionalSensor> sensors;
    std::vector<double> east, north;
    const Source* elevation = nullptr;
    const bool wantsAst = method == kWaveMethodSuv || method == kWaveMethodMlmAst;
    // The maximum-likelihood path needs the recorded beams. With component data the same methods
    // take the path of elevation, east and north below, and wantsAst picks the elevation series
    // for them as well.
    const bool mlm = (method == kWaveMethodMlm || method == kWaveMethodMlmAst) &&
                     m_config.coordinateSystem == kWaveCoordBeam;
    if (mlm) {
        const int configBeams = m_config.beams;
        const int beams = std::clamp(configBeams, 1, 4);
        double vec[4][3];
        if (!BeamVectors(beams, vec)) return;
        for (int b = 0; b < beams; ++b) {
            // Nearly horizontal beams are skipped, because the distance along the beam divides by
            // dZ.
            if (!m_rowUsed[b] || !m_rows[b].usable || vec[b][2] < 0.1) continue;
            DirectionalSensor s;
            s.kind = DirectionalSensor::kVelocity;
            s.dE = vec[b][0];
            s.dN = vec[b][1];
            s.dZ = vec[b][2];
            // The wave cell's centre along the slanted beam.
            const double along = m_cellHeight / vec[b][2];
            // Beams look at different spots, and the phase between them depends on these offsets.
            // For a cell 7.5 m up and a beam 25 degrees off the vertical, dZ is 0.906, the
            // distance along the beam 8.28 m and the horizontal offset about 3.5 m.
            s.east = along * vec[b][0];
            s.north = along * vec[b][1];
            s.z = hm + m_cellHeight;
            sensors.push_back(s);
            series.push_back(m_rows[b].x.data());
        }
        if (method == kWaveMethodMlmAst && m_surface.usable) {
            sensors.push_back(DirectionalSensor{});  // the surface above the instrument
            series.push_back(m_surface.x.data());
        }
        // Fewer than three sensors cannot resolve a direction without ambiguity, so no
        // coefficients are given.
        if (sensors.size() < 3) return;
    } else {
        if (wantsAst) {
            if (!ast.computed || !m_surface.usable) return;
            elevation = &ast;
            series.push_back(m_surface.x.data());
        } else {
            if (!pressure.computed || !m_pressure.usable) return;
            elevation = &pressure;
            // dbar: the coefficients are ratios, whatever the gain of the elevation series.
            series.push_back(m_pressure.x.data());
        }
        if (!EnuSeries(east, north)) return;
        TurnByOffset(m_par.directionalOffsetDeg, east.data(), north.data(), east.size());
        // The list holds bare pointers into these vectors, so neither may be resized before
        // EstimateCross has run. The order elevation, east, north is the one in which the matrix
        // reaches FromTriplet.
        series.push_back(east.data());
        series.push_back(north.data());
    }
    std::vector<std::complex<double>> fine;
    if (!m_estimator.EstimateCross(m_fft, series, fine)) return;
    const std::size_t m = series.size(), mm = m * m;
    const std::size_t count = fine.size() / mm;
    // Smoothed like the energy spectra, element by element, then averaged into the bins. The
    // matrices are Hermitian to the last bit, and so are their smoothed averages: only the
    // elements on and above the diagonal are smoothed (the imaginary parts above it).
    std::vector<std::vector<double>> re(mm), im(mm);
    {
        std::vector<double> a(count), b(count);
        for (std::size_t r = 0; r < m; ++r)
            for (std::size_t c = r; c < m; ++c) {
                const std::size_t e = r * m + c;
                for (std::size_t j = 0; j < count; ++j) {
                    a[j] = fine[j * mm + e].real();
                    b[j] = fine[j * mm + e].imag();
                }
                m_estimator.Smooth(a, re[e]);
                // A diagonal element is a power and has no imaginary part. Its im entry stays
                // empty, which is why the averaging below reads im just for c > r.
                if (c > r) m_estimator.Smooth(b, im[e]);
            }
    }
    const double df = m_estimator.Resolution(), step = m_par.frequencyStepHz;
    std::vector<std::complex<double>> S(mm);
    // The maximum-likelihood frequencies are estimated together, after the loop.
    std::vector<MlmFrequency> estimates;
    std::vector<std::size_t> bins;
    for (int i = 0; i < n; ++i) {
        const std::size_t u = static_cast<std::size_t>(i);
        // Only where the sensors' own spectra hold waves.
        if (u >= velocity.axis.size() || velocity.axis[u] < 0.0) continue;
        // The elevation series must cover the bin too, so a cut-off in either spectrum ends the
        // directions. For the beams elevation is null and the velocity spectrum decides alone.
        if (elevation && (u >= elevation->axis.size() || elevation->axis[u] < 0.0)) continue;
        const float fi = static_cast<float>(i) * m_par.frequencyStepHz + m_par.startFrequencyHz;
        // The first sensor's own power is never negative: below zero the bin is not covered.
        if (BinAverage(re[0], df, fi, step) < 0.0) continue;
        for (std::size_t r = 0; r < m; ++r)
            for (std::size_t c = r; c < m; ++c) {
                const std::size_t e = r * m + c;
                const double sr = BinAverage(re[e], df, fi, step);
                const double si = c > r ? BinAverage(im[e], df, fi, step) : 0.0;
                S[e] = {sr, si};
                // The lower triangle is the conjugate of the upper one, which restores the full
                // Hermitian matrix that the estimators receive.
                S[c * m + r] = {sr, -si};
            }
        if (mlm) {
            MlmFrequency q;
            q.S = S;
            q.f = fi;
            q.k = CLinearWaveTheory::WaveNumber(fi, h);
            estimates.push_back(std::move(q));
            // Bins without waves were skipped, so position e in estimates is not bin e. This list
            // keeps the bin of each entry for writing the results back.
            bins.push_back(u);
            continue;
        }
        FourierCoefficients c;
        // When the triplet gives no valid coefficients ok stays 0 and the bin is reported as
        // missing.
        if (!CDirectionalEstimator::FromTriplet(S.data(), c)) continue;
        basis.coef[u] = c;
        basis.ok[u] = 1;
    }
    if (estimates.empty()) return;
    m_directional.Mlm(estimates, sensors, h);
    for (std::size_t e = 0; e < estimates.size(); ++e) {
        if (!estimates[e].ok) continue;
        basis.coef[bins[e]] = estimates[e].c;
        basis.ok[bins[e]] = 1;
    }
}

// Interpolates a1 and b1 between the two bins around fHz. With a start of 0.02 and a step of 0.01,
// 0.1234 Hz gives x = 10.34, so bin 10 weighs 0.66 and bin 11 0.34. Interpolating the coefficients
// and not the angles avoids trouble between 359 and 1 degrees.
bool CWaveProcessor::FirstOrderAt(double fHz, double& a1, double& b1) const {
    const double step = m_par.frequencyStepHz, start = m_par.startFrequencyHz;
    if (!(step > 0.0) || !std::isfinite(fHz) || m_basis.count <= 0) return false;
    const double x = (fHz - start) / step;
    const int lo = static_cast<int>(std::floor(x));
    const double w = x - lo;
    auto ok = [&](int i) {
        return i >= 0 && i < m_basis.count && m_basis.ok[static_cast<std::size_t>(i)];
    };
    const auto& c = m_basis.coef;
    if (ok(lo) && ok(lo + 1)) {
        a1 = (1.0 - w) * c[static_cast<std::size_t>(lo)].a1 +
             w * c[static_cast<std::size_t>(lo + 1)].a1;
        b1 = (1.0 - w) * c[static_cast<std::size_t>(lo)].b1 +
             w * c[static_cast<std::size_t>(lo + 1)].b1;
        return true;
    }
    // With coefficients on one side alone that bin's values are taken unchanged, the nearer bin
    // being tried first.
    const int near = w < 0.5 ? lo : lo + 1;
    for (int i : {near, near == lo ? lo + 1 : lo}) {
        if (!ok(i)) continue;
        a1 = c[static_cast<std::size_t>(i)].a1;
        b1 = c[static_cast<std::size_t>(i)].b1;
        return true;
    }
    return false;
}

bool CWaveProcessor::MeanDirection(double fLo, double fHi, double& mdir, double& ui) const {
    // The energy-weighted mean of the first-order coefficients: its angle is the mean
    // direction, its length the share of the energy that travels one way.
    double A = 0.0, B = 0.0, E = 0.0;
    for (int i = 0; i < m_basis.count; ++i) {
        const std::size_t u = static_cast<std::size_t>(i);
        const double e = m_basis.energy[u];
        // A bin needs both coefficients and a known energy. The negated comparison also drops a
        // NaN energy, which would spoil all three sums.
        if (!m_basis.ok[u] || !(e >= 0.0)) continue;
        const double f = static_cast<float>(i) * m_par.frequencyStepHz + m_par.startFrequencyHz;
        if (f < fLo || f >= fHi) continue;
        A += e * m_basis.coef[u].a1;
        B += e * m_basis.coef[u].b1;
        E += e;
    }
    if (!(E > 0.0) || (A == 0.0 && B == 0.0)) return false;
    mdir = CDirectionalEstimator::DirectionDegrees(std::atan2(B, A), DirectionFrom());
    // Two bins of equal energy with (a1, b1) of (0.8, 0) and (0, 0.8) sum to a length of 1.13 over
    // an energy of 2, so ui is 0.57 at an angle of 45 degrees. The clamp absorbs rounding just
    // above 1.
    ui = std::clamp(std::hypot(A, B) / E, 0.0, 1.0);
    return true;
}

// Writes the six directional arrays over their full length, so entries beyond the basis become
// missing instead of keeping older values. The energy arrays of the block are left alone.
void CWaveProcessor::FillDirectionalArrays(WaveSpectrumBlock& block) const {
    const bool from = DirectionFrom();
    for (int i = 0; i < kWaveLibSpectrumValues; ++i) {
        const bool ok = i < m_basis.count && m_basis.ok[static_cast<std::size_t>(i)];
        float dir = kMissing, spread = kMissing, a1 = kMissing, b1 = kMissing, a2 = kMissing,
              b2 = kMissing;
        if (ok) {
            const FourierCoefficients& c = m_basis.coef[static_cast<std::size_t>(i)];
            a1 = static_cast<float>(c.a1);
            b1 = static_cast<float>(c.b1);
            a2 = static_cast<float>(c.a2);
            b2 = static_cast<float>(c.b2);
            // Coefficients of zero length have no angle, so direction and spread stay missing
            // while the coefficients themselves are reported.
            if (c.a1 != 0.0 || c.b1 != 0.0) {
                dir =
                    Compass(CDirectionalEstimator::DirectionDegrees(std::atan2(c.b1, c.a1), from));
                spread = Fit(CDirectionalEstimator::SpreadDegrees(c.a1, c.b1), kMaxDirectionDeg);
            }
        }
        block.values[kWaveArrayDirection][i] = dir;
        block.values[kWaveArraySpread][i] = spread;
        block.values[kWaveArrayA1][i] = a1;
        block.values[kWaveArrayB1][i] = b1;
        block.values[kWaveArrayA2][i] = a2;
        block.values[kWaveArrayB2][i] = b2;
    }
}

// The energy that scales the directional rows: a spectrum given through SetSpectraUsed comes
// before the one stored in m_basis. A negative result means unknown.
double CWaveProcessor::EnergyAt(int i) const {
    if (m_haveSpectraUsed) {
        const int type = m_spectraUsed.type;
        const int count =
            type == 0 || type == 1 ? m_spectraUsed.frequencies : m_spectraUsed.astFrequencies;
        if (i >= count || i >= 400) return -1.0;
        const double v = m_spectraUsed.values[i];
        return std::isfinite(v) && v >= 0.0 ? v : -1.0;
    }
    if (i < 0 || i >= m_basis.count) return -1.0;
    return m_basis.energy[static_cast<std::size_t>(i)];
}

// Runs the whole analysis and returns false, with the results left in their reset state, when
// configuration, parameters, header, samples or a valid frequency axis are lacking. True means
// that the analysis ran, not that a spectrum was usable; the error word tells that.
bool CWaveProcessor::Process() {
    ResetResults();
    int n = 0, nAst = 0;
    if (!m_haveConfig || !m_haveProcPar || !m_haveHeader || m_samples.empty() ||
        !AxisCounts(n, nAst))
        return false;
    // Prepares all stored samples unless a PreProcess call still stands, in which case its choice
    // of profiles holds.
    if (!m_prepared) PreProcess(static_cast<int32_t>(m_samples.size()), nullptr);
    if (m_n <= 0) return false;

    const int smoothing = m_par.smoothingBins > 0 ? m_par.smoothingBins : m_par.smoothingBins2;
    // The last argument is the lower edge of the first output bin, the frequency above which the
    // estimate keeps the burst's energy.
    m_estimator.Configure(m_fs, static_cast<std::size_t>(m_n), m_par.frequencyStepHz, smoothing,
                          m_par.startFrequencyHz - 0.5 * m_par.frequencyStepHz);
    const std::size_t fine = m_estimator.FineCount();
    const double df = m_estimator.Resolution();
    const double h = m_depth;
    const double hm = std::max(0.0, static_cast<double>(m_par.mountingHeightM));
    const bool estimable = m_estimator.SegmentLength() > 0 && h > 0.0;

    std::vector<double> k(fine, 0.0), omega(fine, 0.0);
    if (estimable)
        for (std::size_t j = 0; j < fine; ++j) {
            omega[j] = 2.0 * kPi * static_cast<double>(j) * df;
            k[j] = CLinearWaveTheory::WaveNumber(static_cast<double>(j) * df, h);
        }

    Source pressure, velocity, ast, beams[4];
    std::vector<double> measured, sum, resp(fine), att(fine);
    // Pressure: dynamic head in metres over elevation.
    if (estimable && m_pressure.usable && hm < h) {
        std::vector<double> head(m_pressure.x);
        for (double& v : head) v *= kMetresPerDbar;
        if (m_estimator.Estimate(m_fft, head.data(), measured)) {
            for (std::size_t j = 0; j < fine; ++j) {
                resp[j] = CLinearWaveTheory::PressureResponse(k[j], hm, h);
                // The pressure response is 1 at the surface, so it serves directly as the
                // attenuation.
                att[j] = resp[j];
            }
            AnalyseSource(measured, resp, att, true, n, pressure);
            pressure.lost = m_pressure.lost;
        }
    }
    // Surface tracking: the distance itself.
    if (m_surface.usable && m_estimator.SegmentLength() > 0 &&
        m_estimator.Estimate(m_fft, m_surface.x.data(), measured)) {
        // The distance measures the elevation itself, so gain and attenuation are 1 throughout and
        // the transfer never cuts this spectrum. That is why its axis may run on to nAst values.
        std::fill(resp.begin(), resp.end(), 1.0);
        std::fill(att.begin(), att.end(), 1.0);
        AnalyseSource(measured, resp, att, false, nAst, ast);
        ast.lost = m_surface.lost;
    }
    // Velocity of the wave cell.
    const double z = hm + m_cellHeight;
    // The cell must lie below the mean surface and below the shallowest water of the burst;
    // otherwise it would be out of the water in the deepest troughs and its velocity would not
    // follow the wave theory.
    if (estimable && m_cellIndex >= 0 && z < h && m_cellHeight < m_minDistance) {
        const double theta = m_config.beamAngleDeg * kDegToRad;
        const bool beamMode = m_config.coordinateSystem == kWaveCoordBeam;
        std::vector<double> respSq(fine, 0.0);
        sum.assign(fine, 0.0);
        // Every row has the same response (the beams share their slant).
        for (std::size_t j = 0; j < fine; ++j) {
            if (beamMode) {
                resp[j] = CLinearWaveTheory::AlongBeamVelocityResponse(omega[j], k[j], z, h, theta);
                const double top =
                    CLinearWaveTheory::AlongBeamVelocityResponse(omega[j], k[j], h, h, theta);
                // The attenuation of a beam is its response in the cell over the response of the
                // same beam at the surface. Where the latter is zero the attenuation is 0, which
                // ends the usable band in AnalyseSource.
                att[j] = top > 0.0 ? resp[j] / top : 0.0;
            } else {
                resp[j] = CLinearWaveTheory::HorizontalVelocityResponse(omega[j], k[j], z, h);
                // In linear theory horizontal velocity decays from the surface down as cosh(kz) /
                // cosh(kh), the same ratio as the dynamic pressure, so the pressure response gives
                // the attenuation here.
                att[j] = CLinearWaveTheory::PressureResponse(k[j], z, h);
            }
        }
        int rowsUsed = 0, lost = 0;
        for (int b = 0; b < 4; ++b) {
            if (!m_rowUsed[b] || !m_rows[b].usable) continue;
            if (!m_estimator.Estimate(m_fft, m_rows[b].x.data(), measured)) continue;
            // Each row adds its spectrum and its squared gain. For u and v the gain was counted
            // twice although together they make up one horizontal motion, hence the half further
            // down: a gain of 3 gives a sum of 18, half of it 9, and the root is 3 again.
            for (std::size_t j = 0; j < fine; ++j) {
                sum[j] += measured[j];
                respSq[j] += resp[j] * resp[j];
            }
            if (beamMode) {
                // The spectra of single beams go to the output block alone; the combined one
                // decides about the wave parameters.
                AnalyseSource(measured, resp, att, true, n, beams[b]);
                beams[b].lost = m_rows[b].lost;
            }
            ++rowsUsed;
            // Rows lose samples at the same moments or at different ones, so adding their losses
            // could count a sample several times. The worst row stands for the velocity.
            lost = std::max(lost, m_rows[b].lost);
        }
        // Beams: the summed auto-spectra over the summed responses, whatever the wave direction
        // for beams spread evenly. Components: u and v together give the horizontal motion.
        if (rowsUsed > 0 && (beamMode || rowsUsed == 2)) {
            // Beams: each has its own response; u and v share the horizontal one.
            for (std::size_t j = 0; j < fine; ++j)
                resp[j] = beamMode ? std::sqrt(respSq[j]) : std::sqrt(0.5 * respSq[j]);
            AnalyseSource(sum, resp, att, true, n, velocity);
            velocity.lost = lost;
        }
    }

    // The spectrum used: the selection, else the best available.
    int used = -1;
    // The first usable candidate wins and later calls do nothing, so the order of the calls below
    // is the order of preference.
    auto take = [&](int s) {
        if (used >= 0) return;
        if (s == kWaveSpecPressure && pressure.usable) used = kWaveSpecPressure;
        if (s == kWaveSpecVelocity && velocity.usable) used = kWaveSpecVelocity;
        if (s == kWaveSpecAst && ast.usable) used = kWaveSpecAst;
    };
    // The selected spectrum is honoured if it is usable, whatever the quality bits say. A
    // selection that matches none of the three leaves the choice to the lines below.
    take(m_par.spectrumSelected);
    // Unasked, surface tracking that lost much or left its window is not the best choice.
    if (!(m_qualityBits & (kWaveErrAstHighLoss | kWaveErrAstOutOfBounds))) take(kWaveSpecAst);
    // In deeper water the wave pressure at the instrument has faded, while the wave cell sits
    // nearer the surface, so velocity is tried before pressure.
    if (m_meanPressure > 20.0) take(kWaveSpecVelocity);
    take(kWaveSpecPressure);
    take(kWaveSpecVelocity);
    const Source* src = used == kWaveSpecPressure   ? &pressure
                        : used == kWaveSpecVelocity ? &velocity
                        : used == kWaveSpecAst      ? &ast
                                                    : nullptr;

    WaveParameters& r = m_result;
    int32_t err = m_qualityBits;
    r.spec = used >= 0 ? used : 0;
    r.mpres = m_pressure.valid > 0 ? Fit(m_meanPressure, 2.0e6) : kMissing;
    r.ast = m_surface.valid > 0 ? Fit(m_meanAst, 2.0e6) : kMissing;
    r.cellPos = m_cellIndex >= 0 ? Fit(m_cellPos, kMaxPeriodS) : kMissing;
    r.missing = m_missing;
    // Without a spectrum no sample contributed, so all present samples count as bad.
    r.bad = src ? src->lost : (m_n - m_missing);
    if (src) {
        double m0, m1, m2;
        Moments(*src, 0.0, 1e9, m0, m1, m2);
        // The significant height is four times the standard deviation of the elevation: m0 = 0.25
        // square metres gives 2 m.
        r.hm0 = Fit(4.0 * std::sqrt(m0), kMaxHeightM);
        r.tm02 = m2 > 0.0 ? Fit(std::sqrt(m0 / m2), kMaxPeriodS) : kMissing;
        r.tp = src->peakHz > 0.0 ? Fit(1.0 / src->peakHz, kMaxPeriodS) : kMissing;
        if (src->flatness >= T::kWhiteNoiseFlatness) err |= kWaveErrWhiteNoise;
        if (static_cast<double>(src->lost + m_missing) > T::kUnreliableLossShare * m_n)
            err |= kWaveErrUnreliable;
        // Bands below and above the split frequency.
        const double split = T::kBandSplitHz;
        const double lo[2] = {0.0, split}, hi[2] = {split, 1e9};
        for (int b = 0; b < 2; ++b) {
            WaveBandEstimate& be = m_bands[b];
            double bm0, bm1, bm2;
            Moments(*src, lo[b], hi[b], bm0, bm1, bm2);
            be.hm0 = bm0 > 0.0 ? Fit(4.0 * std::sqrt(bm0), kMaxHeightM) : kMissing;
            be.tm02 = bm2 > 0.0 ? Fit(std::sqrt(bm0 / bm2), kMaxPeriodS) : kMissing;
            // The peak of a band is sought within its own limits and not past the source's
            // cut-off. The lower band starts at the configured start frequency, since the fine
            // spectrum below it is not part of the axis.
            const double fp =
                PeakFrequency(src->fineEta, std::max<double>(lo[b], m_par.startFrequencyHz),
                              std::min(hi[b], src->cutHz));
            be.tp = fp > 0.0 && bm0 > 0.0 ? Fit(1.0 / fp, kMaxPeriodS) : kMissing;
            be.spectrumType = r.spec;
        }
        m_bands[0].lowFrequencyHz = m_par.startFrequencyHz;
        m_bands[0].highFrequencyHz = static_cast<float>(split);
        m_bands[1].lowFrequencyHz = static_cast<float>(split);
        m_bands[1].highFrequencyHz = m_par.endFrequencyHz;
        // Zero crossings of the elevation: surface tracking, else pressure.
        const Source* zc = ast.usable ? &ast : pressure.usable ? &pressure : nullptr;
        // The series is chosen independently of the spectrum used, since single waves need an
        // elevation in time; velocity does not qualify, and with that alone the zero-crossing
        // results stay missing.
        if (zc) {
            std::vector<double> eta;
            if (zc == &ast) {
                ReconstructElevation(
                    m_fft, m_surface.x, m_fs, [](double) { return 1.0; }, m_par.startFrequencyHz,
                    ast.cutHz, T::kUpsample, eta);
            } else {
                std::vector<double> head(m_pressure.x);
                for (double& v : head) v *= kMetresPerDbar;
                ReconstructElevation(
                    m_fft, head, m_fs,
                    [h, hm](double f) {
                        const double kk = CLinearWaveTheory::WaveNumber(f, h);
                        // ReconstructElevation divides by this value, so the lower limit prevents
                        // a division by nearly zero and bounds the amplification of noise.
                        return std::max(CLinearWaveTheory::PressureResponse(kk, hm, h),
                                        T::kMinAttenuation);
                    },
                    m_par.startFrequencyHz, pressure.cutHz, T::kUpsample, eta);
            }
            // The reconstructed series has kUpsample points for each sample, so its time step is
            // shorter by that factor.
            const ZeroCrossingStats zs = CZeroCrossing::Analyse(eta, 1.0 / (m_fs * T::kUpsample));
            if (zs.waves > 0) {
                r.h3 = Fit(zs.h3, kMaxHeightM);
                r.t3 = Fit(zs.t3, kMaxPeriodS);
                r.h10 = Fit(zs.h10, kMaxHeightM);
                r.t10 = Fit(zs.t10, kMaxPeriodS);
                r.hmax = Fit(zs.hmax, kMaxHeightM);
                r.tmax = Fit(zs.tmax, kMaxPeriodS);
                r.tz = Fit(zs.tz, kMaxPeriodS);
                r.hmean = Fit(zs.hmean, kMaxHeightM);
                r.waves = std::min(zs.waves, 65535);
            }
        }
    } else {
        // Nothing usable was found. If a spectrum could at least be computed, the data were there
        // but showed no waves, which is reported as white noise.
        err |= kWaveErrUnreliable;
        if (pressure.computed || velocity.computed || ast.computed) err |= kWaveErrWhiteNoise;
    }
    if (pressure.computed && pressure.peakToFloor < T::kLowPressurePeakRatio)
        err |= kWaveErrLowPressurePeak;
    r.err = err;
    // The bands carry the low 16 bits of the error word as it stands now. The ambiguity bit found
    // later has to be set in both places.
    for (WaveBandEstimate& be : m_bands) be.errorWord = static_cast<uint16_t>(err & 0xFFFF);

    ComputeMeanCurrent();
    FillBlocks(pressure, velocity, ast, beams, used, n, nAst);

    // Directions: per frequency, at the peaks and over the whole spectrum and each band.
    ComputeDirectional(pressure, velocity, ast, src, n, h, hm);
    // Has to follow ComputeDirectional, which fills the basis read here, and FillBlocks, which has
    // already written the energy arrays of the same block.
    FillDirectionalArrays(m_spectrum);
    if (src) {
        const bool from = DirectionFrom();
        // The records are packed: results go in by value, never through references.
        struct Peak {
            float dir = kMissing, spread = kMissing;
        };
        auto atPeak = [&](double fp) {
            Peak p;
            double a1, b1;
            // FirstOrderAt sets a1 and b1 just when it returns true, so they are tested after it.
            // A missing peak or a vector of zero length gives missing values.
            if (!(fp > 0.0) || !FirstOrderAt(fp, a1, b1) || (a1 == 0.0 && b1 == 0.0)) return p;
            p.dir = Compass(CDirectionalEstimator::DirectionDegrees(std::atan2(b1, a1), from));
            p.spread = Fit(CDirectionalEstimator::SpreadDegrees(a1, b1), kMaxDirectionDeg);
            return p;
        };
        const Peak peak = atPeak(src->peakHz);
        r.dirTp = peak.dir;
        r.sprTp = peak.spread;
        // The direction at the peak is ambiguous where its first-order coefficients are too
        // short to give one (see kWaveErrDirectionAmbiguity).
        double a1, b1;
        // The direction is still reported; the flag warns that its coefficients nearly cancel.
        // FirstOrderAt is called again because atPeak keeps the coefficients to itself.
        if (src->peakHz > 0.0 && FirstOrderAt(src->peakHz, a1, b1) &&
            std::hypot(a1, b1) < T::kAmbiguousFirstOrder) {
            r.err |= kWaveErrDirectionAmbiguity;
            for (WaveBandEstimate& be : m_bands) be.errorWord |= kWaveErrDirectionAmbiguity;
        }
        double mdir, ui;
        if (MeanDirection(0.0, 1e9, mdir, ui)) {
            r.mdir = Compass(mdir);
            r.ui = Fit(ui, 1.0);
        }
        const double split = T::kBandSplitHz;
        const double lo[2] = {0.0, split}, hi[2] = {split, 1e9};
        for (int b = 0; b < 2; ++b) {
            WaveBandEstimate& be = m_bands[b];
            // The missing marker is negative, so bands without a peak are skipped before the
            // period is turned back into a frequency.
            if (be.tp > 0.0f) {
                const Peak bp = atPeak(1.0 / be.tp);
                be.dirTp = bp.dir;
                be.sprTp = bp.spread;
            }
            if (MeanDirection(lo[b], hi[b], mdir, ui)) be.mdir = Compass(mdir);
        }
    }
    m_haveResults = true;
    return true;
}

void CWaveProcessor::FillBlocks(const Source& pressure, const Source& velocity, const Source& ast,
                                const Source beams[4], int /*used*/, int n, int nAst) {
    WaveSpectrumBlock& s = m_spectrum;
    s.frequencies = n;
    // The block has room for kWaveLibSpectrumValues values per array, so the longer axis of the
    // surface tracking is cut here. The scaled record below takes its full length.
    s.astFrequencies = std::min(nAst, static_cast<int>(kWaveLibSpectrumValues));
    s.present = 0;
    // Copies bins with their missing markers. Entries beyond the source's axis keep the marker
    // that ResetResults put there, so Process must reset before it fills.
    auto put = [&](int array, const Source& src, int count) {
        for (int i = 0;
             i < count && i < kWaveLibSpectrumValues && i < static_cast<int>(src.axis.size()); ++i)
            s.values[array][i] = static_cast<float>(src.axis[static_cast<std::size_t>(i)]);
    };
    if (pressure.computed) {
        s.present |= 1;
        put(kWaveArrayPressure, pressure, n);
    }
    if (velocity.computed) {
        s.present |= 2;
        put(kWaveArrayVelocity, velocity, n);
    }
    if (ast.computed) {
        s.present |= 4;
        put(kWaveArrayAst, ast, s.astFrequencies);
    }
    for (int b = 0; b < 4; ++b)
        if (beams[b].computed) put(kWaveArrayBeam1 + b, beams[b], n);

    // Scaled spectra: the multiplier makes the largest value fit below the missing marker.
    // Each array is built aligned and copied into the packed record.
    auto scale = [](const Source& src, int count, int32_t& mult, uint16_t* out, int cap) {
        mult = 1;
        // The same work array serves three spectra of different length, so it is cleared to the
        // missing marker each time or the values of the previous source would show through.
        for (int i = 0; i < cap; ++i) out[i] = 0xFFFF;
        if (!src.computed) return;
        double top = 0.0;
        for (int i = 0; i < count && i < static_cast<int>(src.axis.size()); ++i)
            top = std::max(top, src.axis[static_cast<std::size_t>(i)]);
        const double m = std::ceil(top * 1.0e4);
        // For a largest density of 2.5 the multiplier is 25000 and one count is 2.5 / 65535, so a
        // density of 1.0 is stored as 26214. The upper limit keeps the conversion to 32 bits in
        // range, and the minimum of 1 avoids a unit of zero for an empty spectrum.
        mult = m >= 2.0e9 ? 2000000000 : std::max<int32_t>(1, static_cast<int32_t>(m));
        const double unit = mult * 1.0e-4 / 65535.0;
        for (int i = 0; i < count && i < cap && i < static_cast<int>(src.axis.size()); ++i) {
            const double v = src.axis[static_cast<std::size_t>(i)];
            if (v < 0.0) continue;
            // The largest value may round to 65535, which means missing, so it is held at 65534.
            out[i] = static_cast<uint16_t>(std::min(65534.0, std::floor(v / unit + 0.5)));
        }
    };
    int32_t mult[3];
    uint16_t words[kWaveLibAstScaledValues];
    scale(pressure, n, mult[0], words, kWaveLibSpectrumValues);
    std::memcpy(m_scaled.pressure, words, sizeof m_scaled.pressure);
    scale(velocity, n, mult[1], words, kWaveLibSpectrumValues);
    std::memcpy(m_scaled.velocity, words, sizeof m_scaled.velocity);
    scale(ast, nAst, mult[2], words, kWaveLibAstScaledValues);
    std::memcpy(m_scaled.ast, words, sizeof m_scaled.ast);
    for (int i = 0; i < 3; ++i) m_scaled.multiplier[i] = mult[i];
}

// Sets all results to missing and the error word to never processed. SetWaveHeader and Process
// both call it, so results of an earlier burst cannot survive a failed one.
void CWaveProcessor::ResetResults() {
    m_haveResults = false;
    m_bandCalls = 0;
    WaveParameters& r = m_result;
    // Clears the whole record, including its integer fields, before the float fields get their
    // markers, so the order of these steps matters.
    std::memset(&r, 0, sizeof r);
    r.tm02 = r.tp = r.dirTp = r.sprTp = r.mdir = r.ui = kMissing;
    r.hm0 = r.h3 = r.t3 = r.h10 = r.t10 = r.hmax = r.tmax = r.tz = r.mpres = kMissing;
    r.ast = r.ice = r.furtherDistance = r.hmean = r.cellPos = kMissing;
    r.err = kWaveErrNeverProcessed;
    for (WaveBandEstimate& b : m_bands) {
        std::memset(&b, 0, sizeof b);
        b.lowFrequencyHz = b.highFrequencyHz = b.hm0 = b.tm02 = b.tp = kMissing;
        b.dirTp = b.sprTp = b.mdir = kMissing;
        b.errorWord = static_cast<uint16_t>(kWaveErrNeverProcessed);
    }
    std::memset(&m_spectrum, 0, sizeof m_spectrum);
    // Packed records: element by element, never through references to their members.
    for (int k = 0; k < kWaveLibSpectrumArrays; ++k)
        for (int i = 0; i < kWaveLibSpectrumValues; ++i) m_spectrum.values[k][i] = kMissing;
    std::memset(&m_scaled, 0, sizeof m_scaled);
    for (int i = 0; i < 3; ++i) m_scaled.multiplier[i] = 1;
    for (int i = 0; i < kWaveLibSpectrumValues; ++i)
        m_scaled.pressure[i] = m_scaled.velocity[i] = 0xFFFF;
    for (int i = 0; i < kWaveLibAstScaledValues; ++i) m_scaled.ast[i] = 0xFFFF;
    m_haveCurrent = false;
    m_currentEast = m_currentNorth = -9.0;
    m_basis = DirectionalBasis{};
    m_rowsFrom = -1;
    // A spectrum given through SetSpectraUsed is dropped too, so it has to be given after Process,
    // not before.
    m_haveSpectraUsed = false;
}

void CWaveProcessor::GetWavePar(WaveParameters* par) const {
    if (par) *par = m_result;
}

void CWaveProcessor::GetWaveSpectrum(WaveSpectrumBlock* block) const {
    if (block) *block = m_spectrum;
}

void CWaveProcessor::GetMeanBurstCurrent(MeanBurstCurrent* current) const {
    if (!current) return;
    // The caller chooses the form through this input field of the record, which must therefore be
    // set before the call.
    const bool polar = current->polar != 0;
    std::memset(current->unused, 0, sizeof current->unused);
    if (!m_haveCurrent) {
        current->speed = current->direction = kMissing;
        return;
    }
    if (polar) {
        current->speed = Fit(std::hypot(m_currentEast, m_currentNorth), kMaxHeightM);
        // atan2(east, north) gives a compass angle towards which the water flows: east -0.3 and
        // north 0.4 give a speed of 0.5 and -36.9 degrees, wrapped to 323.1.
        double dir = WrapDegrees(std::atan2(m_currentEast, m_currentNorth) / kDegToRad);
        current->direction = Fit(dir, kMaxDirectionDeg);
    } else {
        // In the other form the two fields hold the east and north components, which may be
        // negative, so Fit with its lower limit of zero cannot be used.
        current->speed = static_cast<float>(m_currentEast);
        current->direction = static_cast<float>(m_currentNorth);
    }
}

void CWaveProcessor::GetBandEst(WaveBandEstimate* band) {
    if (!band) return;
    *band = m_bands[m_bandCalls % 2];
    // Successive calls return the lower and the upper band in turn. ResetResults sets the turn
    // back to the lower one, and a null pointer does not use up a turn.
    m_bandCalls = (m_bandCalls + 1) % 2;
}

void CWaveProcessor::GetScaledEnergy(ScaledEnergySpectra* spectra) const {
    if (spectra) *spectra = m_scaled;
}

// Rows of the full directional spectrum: the maximum-entropy distribution of each
// frequency's coefficients (per degree, adding up to 1 over the columns), -9 where the
// frequency has none.
const float* CWaveProcessor::DistributionRows() const {
    // The direction convention is part of the cache key, because the parameters can change between
    // two calls while the coefficients stay the same.
    const int from = DirectionFrom() ? 1 : 0;
    if (m_rowsFrom == from && !m_rows90.empty()) return m_rows90.data();
    m_rows90.assign(static_cast<std::size_t>(kWaveLibSpectrumValues) * kWaveLibDirections,
                    kMissing);
    // Each fit starts from the last one found: neighbouring frequencies have similar
    // distributions.
    EntropyFitState fit;
    for (int f = 0; f < kWaveLibSpectrumValues && f < m_basis.count; ++f) {
        float* row = &m_rows90[static_cast<std::size_t>(f) * kWaveLibDirections];
        if (!m_basis.ok[static_cast<std::size_t>(f)] ||
            !CDirectionalEstimator::MaximumEntropy(m_basis.coef[static_cast<std::size_t>(f)],
                                                   from != 0, row, &fit))
            std::fill(row, row + kWaveLibDirections, kMissing);
    }
    // Recorded after the last row, so an exception while the rows are built leaves the cache
    // marked as stale or under its old key.
    m_rowsFrom = from;
    return m_rows90.data();
}

void CWaveProcessor::GetFullWaveDirSpectrum(FullWaveDirSpectrum* spectrum) const {
    if (!spectrum) return;
    const float* rows = DistributionRows();
    for (int f = 0; f < kWaveLibSpectrumValues; ++f)
        for (int d = 0; d < kWaveLibDirections; ++d)
            spectrum->values[f][d] = rows[f * kWaveLibDirections + d];
}

// The same rows times the energy of the spectrum used (m^2/Hz per degree).
void CWaveProcessor::GetFullDirSpectraWithEnergy(FullDirSpectraWithEnergy* spectra) const {
    if (!spectra) return;
    const float* rows = DistributionRows();
    for (int f = 0; f < kWaveLibSpectrumValues; ++f) {
        // One energy applies to the whole row. As the row adds up to 1 over its columns, the
        // products add up to the density of that frequency.
        const double e = EnergyAt(f);
        for (int d = 0; d < kWaveLibDirections; ++d) {
            const float v = rows[f * kWaveLibDirections + d];
            spectra->values[f][d] =
                e >= 0.0 && v != kMissing ? static_cast<float>(v * e) : kMissing;
        }
    }
}

// Replaces the basis with coefficients from the caller, so directional spectra can be made without
// processing a burst. Counts out of range are refused before anything is changed. The wave
// parameters and scaled spectra stay as they were.
bool CWaveProcessor::SetFourierCoefficientSpectra(const WaveSpectrumBlock* block) {
    if (!block) return false;
    const int32_t n = block->frequencies, nAst = block->astFrequencies;
    if (n < 0 || n > kWaveLibSpectrumValues || nAst < 0 || nAst > kWaveLibSpectrumValues)
        return false;
    // The coefficients become the basis; a frequency counts when its four coefficients are
    // those of a distribution (missing ones are -9).
    DirectionalBasis& basis = m_basis;
    m_rowsFrom = -1;
    basis.count = n;
    basis.coef.assign(static_cast<std::size_t>(n), FourierCoefficients{});
    basis.ok.assign(static_cast<std::size_t>(n), 0);
    basis.energy.assign(static_cast<std::size_t>(n), -1.0);
    const int selected = m_haveProcPar ? m_par.spectrumSelected : kWaveSpecOptimized;
    // The energy comes from the array of the selected spectrum. Any other selection, or no
    // parameters at all, takes surface tracking, whose length is given by its own count.
    const int array = selected == kWaveSpecPressure   ? kWaveArrayPressure
                      : selected == kWaveSpecVelocity ? kWaveArrayVelocity
                                                      : kWaveArrayAst;
    const int energyCount = array == kWaveArrayAst ? nAst : n;
    for (int i = 0; i < n; ++i) {
        const std::size_t u = static_cast<std::size_t>(i);
        const double v[4] = {block->values[kWaveArrayA1][i], block->values[kWaveArrayB1][i],
                             block->values[kWaveArrayA2][i], block->values[kWaveArrayB2][i]};
        bool ok = true;
        // One bad coefficient rejects the whole frequency, since the four describe a single
        // distribution. The range test also catches the missing marker of -9.
        for (double x : v) ok = ok && std::isfinite(x) && x >= -1.0 && x <= 1.0;
        if (ok) {
            basis.coef[u] = FourierCoefficients{v[0], v[1], v[2], v[3]};
            basis.ok[u] = 1;
        }
        const double e = i < energyCount ? block->values[array][i] : -1.0;
        basis.energy[u] = std::isfinite(e) && e >= 0.0 ? e : -1.0;
    }
    // The block as handed back, with its direction and spread arrays from the coefficients.
    m_spectrum = *block;
    FillDirectionalArrays(m_spectrum);
    return true;
}

// Replaces the energies used by GetFullDirSpectraWithEnergy. The flag is cleared first, so a null
// or rejected record returns EnergyAt to the energies in m_basis.
void CWaveProcessor::SetSpectraUsed(const SpectraUsed* used) {
    m_haveSpectraUsed = false;
    if (!used) return;
    const int32_t count =
        used->type == 0 || used->type == 1 ? used->frequencies : used->astFrequencies;
    // The count that goes with the type limits the reads in EnergyAt, so it is checked against the
    // 400 values before the record is accepted.
    if (count < 0 || count > 400 || used->frequencies < 0 || used->astFrequencies < 0) return;
    m_spectraUsed = *used;
    m_haveSpectraUsed = true;
}

}  // namespace tessalinax
