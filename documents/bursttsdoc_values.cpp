// The values of the shown burst by id, its sample series and its spectra.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "documents/appservices.h"
#include "documents/bursttsdoc.h"
#include "documents/burstvalues.h"
#include "documents/graphdata.h"

namespace {

// Wave parameters by id: floats of the library's packed block, read by
// their offsets.
struct SParameterField {
    int id;
    // Byte offset of the field inside WaveParameters. ParameterAt reads a float there without
    // checking it, so each entry must name a float member.
    size_t offset;
};
constexpr SParameterField kParameterFields[] = {
    {kWaveHm0, offsetof(WaveParameters, hm0)},
    {kWaveH10, offsetof(WaveParameters, h10)},
    {kWaveHmax, offsetof(WaveParameters, hmax)},
    {kWaveH3, offsetof(WaveParameters, h3)},
    {kWaveT3, offsetof(WaveParameters, t3)},
    {kWaveT10, offsetof(WaveParameters, t10)},
    {kWaveTmax, offsetof(WaveParameters, tmax)},
    {kWaveTp, offsetof(WaveParameters, tp)},
    {kWaveTm02, offsetof(WaveParameters, tm02)},
    {kWaveAstLevel, offsetof(WaveParameters, ast)},
    {kWaveDirTp, offsetof(WaveParameters, dirTp)},
    {kWaveSprTp, offsetof(WaveParameters, sprTp)},
    {kWaveMeanDirection, offsetof(WaveParameters, mdir)},
    {kWaveUi, offsetof(WaveParameters, ui)},
    {kWaveMeanPressure, offsetof(WaveParameters, mpres)},
    {kWaveTz, offsetof(WaveParameters, tz)},
    {kWaveHmean, offsetof(WaveParameters, hmean)},
    {kWaveCellPos, offsetof(WaveParameters, cellPos)},
    {kWaveIce, offsetof(WaveParameters, ice)},
};

// Copies the bytes out instead of dereferencing a float pointer, because a field of a packed block
// may lie at an address that is not aligned for a float.
float ParameterAt(const WaveParameters& p, size_t offset) {
    float v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&p) + offset, sizeof v);
    return v;
}

// Spectra by id: the array of the spectrum block and its frequency axis.
struct SSpectrumArray {
    int id;
    int array;
    // Chooses which frequency count limits the index in GetValue: astFrequencies when true,
    // frequencies otherwise.
    bool astAxis;
};
// The four beam entries rely on the beam ids and the beam arrays both being consecutive. An id
// that is not in this table ends as kMissing in GetValue.
constexpr SSpectrumArray kSpectrumArrays[] = {
    {kWaveVelocitySpectrum, kWaveArrayVelocity, false},
    {kWavePressureSpectrum, kWaveArrayPressure, false},
    {kWaveAstSpectrum, kWaveArrayAst, true},
    {kWaveDirection, kWaveArrayDirection, false},
    {kWaveSpread, kWaveArraySpread, false},
    {kWaveBeam1Spectrum, kWaveArrayBeam1, false},
    {kWaveBeam1Spectrum + 1, kWaveArrayBeam1 + 1, false},
    {kWaveBeam1Spectrum + 2, kWaveArrayBeam1 + 2, false},
    {kWaveBeam1Spectrum + 3, kWaveArrayBeam1 + 3, false},
};

// Burst header values by id.
struct SHeaderField {
    int id;
    double WaveHeaderValues::*field;
    // Factor applied before the conversion to a plot value: a blanking of 50 cm times 0.01 gives
    // 0.5 m.
    double scale;
};
constexpr SHeaderField kHeaderFields[] = {
    {kWaveBattery, &WaveHeaderValues::battery, 1.0},
    {kWaveHeading, &WaveHeaderValues::heading, 1.0},
    {kWavePitch, &WaveHeaderValues::pitch, 1.0},
    {kWaveRoll, &WaveHeaderValues::roll, 1.0},
    {kWaveTemperature, &WaveHeaderValues::temperature, 1.0},
    {kWaveSoundSpeed, &WaveHeaderValues::soundSpeed, 1.0},
    {kWaveBlanking, &WaveHeaderValues::blanking, 0.01},  // cm to m
    {kWaveCellSize, &WaveHeaderValues::cellSize, 1.0},
    {kWaveMinPressure, &WaveHeaderValues::minPressure, 1.0},
    {kWaveMaxPressure, &WaveHeaderValues::maxPressure, 1.0},
    {kWaveAstWindowStart, &WaveHeaderValues::astWindowStart, 1.0},
    {kWaveAstWindowSize, &WaveHeaderValues::astWindowSize, 1.0},
};

// The spread exists both as a spectrum and as a single parameter at the peak. GetValue applies the
// same limit to both through this test.
bool IsSpread(int id) { return id == kWaveSpread || id == kWaveSprTp; }

// The spectrum arrays hold at most 200 frequencies, on either axis.
constexpr int kSpectrumValues = kWaveLibSpectrumValues;

}  // namespace

// Picks the source by id range first, then by table lookup. It reads what the wave record holds at
// the moment and neither loads nor processes a burst, so callers do that beforehand. Only samples
// and spectra use the index; an id nothing matches gives kMissing.
float CBurstTSDoc::GetValue(int index, int id) const {
    if (id >= kWaveVelocityBeam1 && id <= kWaveLeadingEdge) return SampleValue(index, id);
    if (id >= kWaveBattery && id <= kWaveAstWindowSize) return HeaderValue(id);
    const WaveParameters& p = m_waveData.GetWaveParameters();
    const int32_t err = p.err;
    if (id == kWaveBurstCounter) return static_cast<float>(GetFileInfo().m_stream2.m_counters[0]);
    if (id == kWaveMissingSamples || id == kWaveBadSamples) {
        // A share in percent of twice the samples per burst: 32 missing samples in a burst of 1024
        // give 32 x 100 / 2048 = 1.5625.
        const int32_t samples = id == kWaveMissingSamples ? p.missing : p.bad;
        // Without a burst length the division below would be by zero.
        if (m_samplesPerBurst <= 0) return 0.0f;
        return ToPlotValue(samples * 100.0 / (2.0 * m_samplesPerBurst));
    }
    // Each flag id stands for one bit of the error word and gives its own level when set: the id
    // kWaveFirstFlag + 3 tests bit 3 and returns 4, or kMissing when the bit is clear.
    if (id >= kWaveFirstFlag && id <= kWaveLastFlag)
        return ((err >> (id - kWaveFirstFlag)) & 1) ? static_cast<float>(id - kWaveFirstFlag + 1)
                                                    : kMissing;
    for (const SParameterField& f : kParameterFields) {
        if (f.id != id) continue;
        const float v = ToPlotValue(ParameterAt(p, f.offset));
        return IsSpread(id) && v >= kWaveSpreadLimit ? kMissing : v;
    }
    int array = -1;
    bool astAxis = false;
    if (id == kWaveUsedSpectrum || id == kWaveUsedSpectrum2) {
        // The spectrum the parameters were computed from.
        const int32_t spec = p.spec;
        // With any other value of spec the array stays -1, and the id gives kMissing below.
        if (spec == kWaveSpecPressure || spec == kWaveSpecVelocity || spec == kWaveSpecAst) {
            array = spec == kWaveSpecPressure   ? kWaveArrayPressure
                    : spec == kWaveSpecVelocity ? kWaveArrayVelocity
                                                : kWaveArrayAst;
            astAxis = spec == kWaveSpecAst;
        }
    } else {
        for (const SSpectrumArray& a : kSpectrumArrays)
            if (a.id == id) {
                array = a.array;
                astAxis = a.astAxis;
            }
    }
    if (array < 0) return kMissing;
    const WaveSpectrumBlock& b = m_waveData.GetSpectrum();
    const int32_t held = astAxis ? b.astFrequencies : b.frequencies;
    // The count comes from the library's block, so it is clamped to the array size before it
    // bounds the index. Were 250 frequencies reported, index 199 would still be read and index 200
    // would give kMissing.
    if (index < 0 || index >= std::clamp<int32_t>(held, 0, kSpectrumValues)) return kMissing;
    const float v = ToPlotValue(b.values[array][index]);
    return IsSpread(id) && v >= kWaveSpreadLimit ? kMissing : v;
}

float CBurstTSDoc::SampleValue(int index, int id) const {
    // Only the samples the burst holds, never more than the store.
    const int held = std::min<int>(m_waveData.GetReceived(), kWaveMaxSamples);
    if (index < 0 || index >= held) return kMissing;
    const WaveSample* s = m_waveData.GetSample(index);
    if (!s) return kMissing;
    // A profile has many cells but a plot shows one value per sample, so velocity, amplitude and
    // correlation all come from the surface cell. An index outside the store is moved to the
    // nearest valid cell.
    const int cell = std::clamp(m_waveData.GetSurfaceCellIndex(), 0, kWaveMaxCells - 1);
    // The signal-to-noise ids are half the amplitude, so 90 counts give 45. The two surface
    // distances count only when their quality is not zero; otherwise the sample is missing.
    double v;
    if (id >= kWaveVelocityBeam1 && id < kWaveVelocityBeam1 + 4)
        v = s->velocity[id - kWaveVelocityBeam1][cell];
    else if (id >= kWaveSnrBeam1 && id < kWaveSnrBeam1 + 4)
        v = s->amplitude[id - kWaveSnrBeam1][cell] * 0.5;
    else if (id >= kWaveAmplitudeBeam1 && id < kWaveAmplitudeBeam1 + 4)
        v = s->amplitude[id - kWaveAmplitudeBeam1][cell];
    else if (id >= kWaveCorrelationBeam1 && id < kWaveCorrelationBeam1 + 4)
        v = s->correlation[id - kWaveCorrelationBeam1][cell];
    else if (id == kWaveSamplePressure)
        v = s->pressure;
    else if (id == kWaveLeQuality)
        v = s->leQuality;
    else if (id == kWaveAstQuality)
        v = s->astQuality;
    else if (id == kWaveAstDistance)
        v = s->astQuality != 0 ? s->astDistance : kMissing;
    else if (id == kWaveLeadingEdge)
        v = s->leQuality != 0 ? s->leDistance : kMissing;
    else
        return kMissing;
    return ToPlotValue(v);
}

float CBurstTSDoc::HeaderValue(int id) const {
    const WaveHeaderValues& h = m_waveData.GetHeader();
    // Taken as it is, the library's missing value included.
    if (id == kWaveCellPosition) return m_waveData.GetWaveParameters().cellPos;
    // Derived from two header fields, so it has no table entry: a maximum of 12.5 and a minimum of
    // 11.0 give 1.5.
    if (id == kWavePressureRange) return ToPlotValue(h.maxPressure - h.minPressure);
    if (id >= kWaveNoiseBeam1 && id < kWaveNoiseBeam1 + 4) return h.noise[id - kWaveNoiseBeam1];
    for (const SHeaderField& f : kHeaderFields)
        if (f.id == id) return ToPlotValue(h.*(f.field) * f.scale);
    return kMissing;
}

float CBurstTSDoc::CutOffFrequency() const {
    // The field after the ice level holds the processing's high-frequency
    // cut-off (Hz); the library leaves it missing when it applies none.
    const float f = m_waveData.GetWaveParameters().furtherDistance;
    // Zero, negative and NaN all fail this test. Infinity then lets the comparison in
    // FillDirectionSpectrum pass every finite frequency, so that loop needs no special case.
    return f > 0.0f ? f : std::numeric_limits<float>::infinity();
}

// ---------------------------------------------------------------------------
// The sample series

int CBurstTSDoc::GetBurstSeries(int n, const int* ids, const double** times, const float** values) {
    // The load comes first because the sample count in the header and all values below are read
    // from the wave record it fills.
    if (!LoadCurrentBurst() || m_samplesPerBurst <= 0 || n <= 0 || !ids) return 0;
    int m = CWaveData::AdjustSampleCount(m_samplesPerBurst);
    double step = m_sampleInterval;
    // The classic surface-tracking instruments measure the surface at twice
    // the sampling rate.
    const bool ast = IsAstInstrument();
    // Doubling the points and halving the step keeps the time span: 2048 points at 1 s become 4096
    // at 0.5 s.
    if (ast && !IsQv3rtInstrument()) {
        m *= 2;
        step *= 0.5;
    }
    // Multiplied as size_t, since n times m could overflow an int.
    const size_t entries = static_cast<size_t>(n) * static_cast<size_t>(m);
    if (!Reserve(m_seriesTimes, entries) || !Reserve(m_values, entries)) {
        GetApp().ShowOutOfMemoryMessage(ENOMEM);
        return 0;
    }
    const double first = CSystemTime(m_waveData.GetBurstTime()).ToVariantTimeMs();
    const double stepDays = step / 86400.0;
    // The loop stops at the smaller of this count and m. A sample that was announced but not
    // received still gets its time, and SampleValue makes its value missing.
    const int announced = m_waveData.GetHeader().sampleCount;
    int written = 0;
    for (; written < announced && written < m; ++written) {
        for (int k = 0; k < n; ++k) {
            // Each id owns a run of m entries: with m = 2048, sample 10 of the second id is at
            // 2048 + 10 = 2058.
            const size_t at = static_cast<size_t>(k) * m + written;
            m_seriesTimes[at] = first + written * stepDays;
            m_values[at] = GetValue(written, ids[k]);
        }
    }
    if (written == 0) return 0;
    // The correlation is a result of processing, not a stored sample, so its rows are overwritten
    // once processing succeeds. If it fails, they keep what GetValue gave.
    if (ast && ProcessShownBurst()) {
        for (int k = 0; k < n; ++k) {
            if (ids[k] != kWaveAstCorrelation) continue;
            for (int c = 0; c < written; ++c)
                m_values[static_cast<size_t>(k) * m + c] =
                    ToPlotValue(m_waveData.GetPreprocessedAstCorrelation(c));
        }
    }
    // Completes each row to m points on the same time grid. Without it the tail would keep the
    // zeros from Reserve and be drawn as real values at date 0.
    for (int c = written; c < m; ++c) {
        for (int k = 0; k < n; ++k) {
            const size_t at = static_cast<size_t>(k) * m + c;
            m_seriesTimes[at] = first + c * stepDays;
            m_values[at] = kMissing;
        }
    }
    // Set only here, after the last possible failure. The pointers refer to the shared work arrays
    // and hold until a later call refills them.
    if (times) *times = m_seriesTimes.data();
    if (values) *values = m_values.data();
    return m;
}

// ---------------------------------------------------------------------------
// Spectra

int CBurstTSDoc::GetSpectrum(int n, const int* ids, const float** x, const float** y) {
    // Processing must succeed before the counts and axes below are read, since they describe its
    // results. Unlike GetBurstSeries, this function does not itself call LoadCurrentBurst.
    if (n <= 0 || !ids || !ProcessShownBurst()) return 0;
    const int o = m_waveData.GetFrequencyCount();
    const int a = m_waveData.GetAstFrequencyCount();
    // The method decides the row length for all ids. With 98 main and 150 surface-tracking
    // frequencies, the combined method gives 150 points per id, and the others 98.
    const int f = WorkspaceWaveParam().WaveMethod == kWaveProcMlmAst ? a : o;
    const float* axis = m_waveData.GetFrequencyAxis();
    const float* astAxis = m_waveData.GetAstFrequencyAxis();
    return FillSpectrum(
        n, ids, f, o, [axis](int i) { return axis[i]; }, [astAxis](int i) { return astAxis[i]; }, x,
        y);
}

int CBurstTSDoc::FillSpectrum(int n, const int* ids, int f, int o,
                              const std::function<float(int)>& mainX,
                              const std::function<float(int)>& astX, const float** x,
                              const float** y) {
    // Callers must pass a positive n, because a negative one would turn into a huge size in the
    // cast below.
    if (f <= 0) return 0;
    const size_t entries = static_cast<size_t>(n) * static_cast<size_t>(f);
    if (!Reserve(m_spectrumX, entries) || !Reserve(m_spectrumY, entries)) {
        GetApp().ShowOutOfMemoryMessage(ENOMEM);
        return 0;
    }
    const bool astOut = (m_waveData.GetWaveParameters().err & kWaveFlagAstOutOfBounds) != 0;
    for (int k = 0; k < n; ++k) {
        for (int i = 0; i < f; ++i) {
            const size_t at = static_cast<size_t>(k) * f + i;
            // This id is tested before the limit o because it has its own axis and may run past
            // the main one.
            if (ids[k] == kWaveAstSpectrum) {
                m_spectrumX[at] = astX(i);
                m_spectrumY[at] = astOut ? kMissing : GetValue(i, kWaveAstSpectrum);
            } else if (i < o) {
                m_spectrumX[at] = mainX(i);
                const float v = GetValue(i, ids[k]);
                // A second spread limit for the curve only. GetValue has already replaced values
                // at or above kWaveSpreadLimit with kMissing.
                m_spectrumY[at] =
                    ids[k] == kWaveSpread && v > kWaveSpectrumSpreadLimit ? kMissing : v;
            } else {
                // Past the main axis the point borrows the surface-tracking frequency, so each id
                // still has f points, and the value is missing.
                m_spectrumX[at] = astX(i);
                m_spectrumY[at] = kMissing;
            }
        }
    }
    if (x) *x = m_spectrumX.data();
    if (y) *y = m_spectrumY.data();
    return f;
}

int CBurstTSDoc::FillDirectionSpectrum(int directions, bool roundUp, double* scale,
                                       const float** frequencies, const float** directionsOut,
                                       const float** values,
                                       const std::function<float(int, int)>& valueAt) {
    // Bounds i for both the axis and the spectrum arrays that valueAt reads.
    const int f = std::clamp(m_waveData.GetFrequencyCount(), 0, kSpectrumValues);
    const int c = kWaveLibDirections;
    const size_t entries = static_cast<size_t>(directions) * static_cast<size_t>(f);
    if (!Reserve(m_spectrumX, entries) || !Reserve(m_spectrumY, entries) ||
        !Reserve(m_values, entries)) {
        GetApp().ShowOutOfMemoryMessage(ENOMEM);
        return 0;
    }
    const float* axis = m_waveData.GetFrequencyAxis();
    const float cutOff = CutOffFrequency();
    float largest = 0.0f;
    for (int j = 0; j < directions; ++j) {
        // Spreads the library's bins over the requested directions. Supposing c = 90 and 37
        // directions, j = 18 gives bin 45, and j = 36 gives 90, which is held to the last bin, 89.
        // One direction alone would divide by zero, so callers must pass at least 2.
        const int bin = std::min(j * c / (directions - 1), c - 1);
        for (int i = 0; i < f; ++i) {
            const size_t at = static_cast<size_t>(j) * f + i;
            // From the cut-off upward valueAt is not called at all.
            const float v = axis[i] < cutOff ? valueAt(i, bin) : kWaveNoEnergy;
            m_spectrumX[at] = axis[i];
            m_spectrumY[at] = static_cast<float>(j * 10);
            m_values[at] = v;
            // Starting from zero, the maximum ignores negative cells, so the contour step is never
            // derived from a negative peak.
            largest = std::max(largest, v);
        }
    }
    if (scale) *scale = DirectionSpectrumScale(f > 0 ? largest : 0.0, directions, roundUp);
    if (frequencies) *frequencies = m_spectrumX.data();
    if (directionsOut) *directionsOut = m_spectrumY.data();
    if (values) *values = m_values.data();
    return f;
}

bool CBurstTSDoc::HasDirectionSpectrum(int id) const {
    const int32_t err = m_waveData.GetWaveParameters().err;
    if (err & (kWaveFlagUnreliable | kWaveFlagNeverProcessed)) return false;
    if (id != kWaveAstSpectrum) return true;
    // Taken from the parameters held by the wave record, not from the workspace's settings.
    const int32_t method = m_waveData.GetProcPar().method;
    return (method == kWaveProcSuv || method == kWaveProcMlmAst) &&
           !(err & kWaveFlagAstOutOfBounds);
}

int CBurstTSDoc::GetDirectionSpectrum(int directions, int id, double* scale,
                                      const float** frequencies, const float** directionsOut,
                                      const float** values) {
    // The direction bin divides by d - 1.
    if (directions < 2 || directions > kWaveLibDirections * 10) return 0;
    // The order matters: HasDirectionSpectrum reads the error flags that this processing run sets.
    if (!ProcessShownBurst() || !HasDirectionSpectrum(id)) return 0;
    // An id with no array of its own here, such as the direction or the spread, falls back to the
    // pressure spectrum.
    const int array = id == kWaveVelocitySpectrum ? kWaveArrayVelocity
                      : id == kWaveAstSpectrum    ? kWaveArrayAst
                      : (id >= kWaveBeam1Spectrum && id < kWaveBeam1Spectrum + 4)
                          ? kWaveArrayBeam1 + (id - kWaveBeam1Spectrum)
                          : kWaveArrayPressure;
    const FullWaveDirSpectrum& dir = m_waveData.GetFullDirSpectrum();
    const WaveSpectrumBlock& spectrum = m_waveData.GetSpectrum();
    // The lambda captures locals by reference, which is sound because FillDirectionSpectrum calls
    // it only before returning.
    return FillDirectionSpectrum(
        directions, true, scale, frequencies, directionsOut, values, [&](int i, int bin) {
            const float shape = dir.values[i][bin];
            const float energy = spectrum.values[array][i];
            // A missing factor is no energy, whatever the other's sign.
            if (ToPlotValue(shape) == kMissing || ToPlotValue(energy) == kMissing)
                return kWaveNoEnergy;
            // The direction's share times the energy at that frequency: 0.02 x 1.5 gives 0.03. A
            // product of zero or less becomes kWaveNoEnergy.
            const float v = shape * energy;
            return v > 0.0f ? v : kWaveNoEnergy;
        });
}
