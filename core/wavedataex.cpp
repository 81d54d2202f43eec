/*
 * Turns a burst into wave parameters and spectra, either by passing it through the wave library or
 * by decoding processed records into the same members, and formats those members as text and file
 * records. For live data SetupProcessing comes first: it chooses the velocity frame, configures
 * the library and builds the frequency axes. ProcessBurst then hands over the header, the sample
 * profiles and the preprocessing step, in that order, and fetches the results. Record decoding
 * bypasses the library and marks the result valid or not by itself. The formatters size their
 * lines by the frequency counts of the set-up, so these must match the spectra held.
 */
#include "core/wavedataex.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>

#include "core/coordtrans.h"
#include "core/processedrecords.h"
#include "core/recordframe.h"
#include "platform/base/bytes.h"
#include "platform/base/format.h"
#include "platform/base/saturate.h"

namespace {

constexpr float kMissing = -9.0f;
constexpr const char* kSp = " ";
constexpr int kDirections = kWaveLibDirections;

// Arrays of the spectrum block the driver reads or fills.
constexpr int kArrayPressure = 0;
// This and the constants below are row numbers in m_spectrum.values.
constexpr int kArrayVelocity = 5;
constexpr int kArrayAst = 6;
constexpr int kArrayDirection = 8;
constexpr int kArraySpread = 9;
// The first of the consecutive coefficient rows; the text output reads the four from 10 to 13.
constexpr int kArrayA1 = 10;

// Bits of m_spectrum.present, one for each kind of energy spectrum. DecodeWaveParameters clears
// them, DecodeWaveSpectrum sets them, and FormatEnergySpectrumLine tests them before it takes a
// row.
constexpr uint8_t kPresentPressure = 0x01;
constexpr uint8_t kPresentVelocity = 0x02;
constexpr uint8_t kPresentAst = 0x04;

constexpr int kPreprocessEntries = kWaveLibPreprocessEntries;
// The AST series records announce at most this many entries.
constexpr int32_t kAstRecordCountCap = 32768;

// Missing markers of the processed records decode to -9.
float U16Scaled(const CByteReader& r, size_t off, double scale) {
    // The marker is tested on the raw word, because scaled it would pass for a value: 0xFFFF at
    // 0.01 would read 655.35.
    const uint16_t v = r.U16(off);
    return v == 0xFFFF ? kMissing : static_cast<float>(static_cast<double>(v) * scale);
}
float I16Scaled(const CByteReader& r, size_t off, double scale) {
    // The signed marker is the lowest 16-bit value, so -32767 is still an ordinary reading.
    const int16_t v = r.I16(off);
    return v == -32768 ? kMissing : static_cast<float>(static_cast<double>(v) * scale);
}

// The method can come straight from a record byte through DecodeWaveParameters, so values outside
// the table need a name too.
const char* MethodName(int32_t m) {
    static const char* const kNames[] = {"N/A", "PUV", "SUV", "MLM", "MLM-AST"};
    return m >= 0 && m <= 4 ? kNames[m] : "N/A";
}
const char* SpectrumName(int32_t s) {
    static const char* const kNames[] = {"Pressure", "Velocity", "Optimized", "AST"};
    return s >= 0 && s <= 3 ? kNames[s] : "N/A";
}
const char* CoordName(int32_t c) {
    static const char* const kNames[] = {"ENU", "XYZ", "Beam"};
    return c >= 0 && c <= 2 ? kNames[c] : "N/A";
}

// k values of one line: every value but the last with `each` and the
// separator, the last with `last`; an empty line for no values.
std::string FormatValues(const float* v, int k, const char* each, const char* last) {
    // `each` must consume two arguments, the value and the separator, while `last` takes only the
    // value and has to bring the line end itself.
    std::string out;
    if (k <= 0) return "\n";
    for (int i = 0; i + 1 < k; ++i) StrAppendFormat(out, each, v[i], kSp);
    StrAppendFormat(out, last, v[k - 1]);
    return out;
}

int ClampCount(int32_t n, int32_t cap) { return std::clamp<int32_t>(n, 0, cap); }

// The records are packed, so their float arrays may lie at any address:
// values are read and written one element at a time through the record,
// never through a float pointer.
template <class Block>
void CopyRow(const Block& b, int row, int count, float* out) {
    for (int i = 0; i < count; ++i) out[i] = b.values[row][i];
}

// The size of the record's own bytes that its fields may occupy: without the
// checksum word, which 0x35 keeps beyond its size.
size_t FieldBytes(const uint8_t* record, size_t size) {
    return record[1] == 0x35 ? size : size - 2;
}

// Bytes before the checksum that a processed wave record must hold: the
// clock at 4-9 and the fixed fields its decoder reads.
struct ProcessedWaveFields {
    uint8_t id;
    uint8_t minBytes;
};
constexpr ProcessedWaveFields kProcessedWaveFields[] = {
    {0x60, 72}, {0x61, 30}, {0x62, 42}, {0x63, 30}, {0x65, 24}, {0x66, 24}, {0x67, 24}, {0x68, 16},
};
// The minimum of 24 for 0x65 to 0x67 keeps the unsigned n - 24 in their decoders from wrapping.
// 0x35 is not in the table: its decoder copes with any length past the clock by zeroing what the
// record does not hold.
size_t MinFieldBytes(uint8_t id) {
    for (const ProcessedWaveFields& f : kProcessedWaveFields)
        if (f.id == id) return f.minBytes;
    return 10;  // the clock
}

// Compares down to the second and leaves out the weekday and the milliseconds.
bool SameClock(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute && a.wSecond == b.wSecond;
}

// FormatEnergySpectrumLine applies the same rule to its column count, so that the axis line and
// the spectrum line have equally many columns. Change both together.
bool IsAstAxis(int32_t method, int32_t selected) {
    return (method == kWaveProcSuv || method == kWaveProcMlmAst) &&
           (selected == 2 || selected == 3);
}

}  // namespace

// The large blocks are allocated once and then reused in place, so the other methods dereference
// these pointers without a test.
CWaveDataEx::CWaveDataEx()
    : m_preprocess(std::make_unique<WaveLibPreprocessBuffer>()),
      m_astSeries(std::make_unique<float[]>(kAstDistanceSeriesLength)),
      m_fullDir(std::make_unique<FullWaveDirSpectrum>()),
      m_fullDirEnergy(std::make_unique<FullDirSpectraWithEnergy>()),
      m_profile(std::make_unique<WaveLibSampleProfile>()) {
    Reset();
}

CWaveDataEx::~CWaveDataEx() = default;

CWaveDataEx& CWaveDataEx::operator=(const CWaveDataEx& other) {
    if (this != &other) Copy(other);
    return *this;
}

void CWaveDataEx::Reset() {
    CWaveData::Reset();
    m_procPar = WaveProcParRecord{};
    m_procCoordSystem = 0;
    m_wavePar = WaveParameters{};
    m_bands[0] = m_bands[1] = WaveBandEstimate{};
    m_spectrum = WaveSpectrumBlock{};
    std::memset(m_preprocess.get(), 0, sizeof(WaveLibPreprocessBuffer));
    std::fill_n(m_astSeries.get(), kAstDistanceSeriesLength, 0.0f);
    std::memset(m_fullDir.get(), 0, sizeof(FullWaveDirSpectrum));
    std::memset(m_fullDirEnergy.get(), 0, sizeof(FullDirSpectraWithEnergy));
    m_current = MeanBurstCurrent{};
    m_scaled = ScaledEnergySpectra{};
    m_freqCount = 0;
    m_astFreqCount = 0;
    m_profilesPassed = 0;
    std::fill(std::begin(m_freqAxis), std::end(m_freqAxis), 0.0f);
    std::fill(std::begin(m_astFreqAxis), std::end(m_astFreqAxis), 0.0f);
    std::fill(std::begin(m_lineValues), std::end(m_lineValues), 0.0);
    m_processedBursts = 0;
    m_resultValid = 0;
    // With a zeroed clock and no parameters record yet, a processed record of another kind counts
    // as a result, unless its own clock is all zero too.
    m_parametersClock = SYSTEMTIME{};
}

void CWaveDataEx::Copy(const CWaveDataEx& other) {
    if (this == &other) return;
    CWaveData::Copy(other);
    CopyResults(other);
}

void CWaveDataEx::CopyResults(const CWaveDataEx& other) {
    m_procPar = other.m_procPar;
    m_wavePar = other.m_wavePar;
    m_spectrum = other.m_spectrum;
    std::memcpy(m_preprocess.get(), other.m_preprocess.get(), sizeof(WaveLibPreprocessBuffer));
    std::copy_n(other.m_astSeries.get(), kAstDistanceSeriesLength, m_astSeries.get());
    m_freqCount = other.m_freqCount;
    m_astFreqCount = other.m_astFreqCount;
    // The counts assigned above limit these copies, so they must be set first. Axis entries past
    // the count keep their old values here, and readers have to stay within the counts.
    std::copy_n(other.m_freqAxis, ClampCount(m_freqCount, kWaveAxisCapacity), m_freqAxis);
    std::copy_n(other.m_astFreqAxis, ClampCount(m_astFreqCount, kWaveAxisCapacity), m_astFreqAxis);
    std::copy(std::begin(other.m_lineValues), std::end(other.m_lineValues), m_lineValues);
    m_resultValid = other.m_resultValid;
    m_parametersClock = other.m_parametersClock;
}

// The three numbers appear in WriteRecord's line just before the error code.
void CWaveDataEx::SetLineValues(double a, double b, double c) {
    m_lineValues[0] = a;
    m_lineValues[1] = b;
    m_lineValues[2] = c;
}

// ---------------------------------------------------------------------------
// Set-up and processing

int32_t CWaveDataEx::FrequencyCount(float start, float end, float step, int32_t capacity) {
    // The negated comparison also turns away a NaN step, which `step <= 0` would let through.
    if (!(step > 0.0f)) return 0;
    const float q = (end - start) / step;
    if (std::isnan(q)) return 0;
    float r = std::trunc(q);
    // Rounds to the nearest whole step. (0.99 - 0.01) / 0.01 may come out just under 98 in float;
    // rounding makes it 98 and the count 99, where truncation alone would lose the last frequency.
    if (std::fabs(q - r) >= 0.5f) r += q < 0.0f ? -1.0f : 1.0f;
    // Widened to 64 bits because a quotient saturated at the largest int32 would overflow with the
    // 1 added. An end well below the start gives a negative count, which becomes 0.
    const int64_t count = static_cast<int64_t>(SaturateCast<int32_t>(r)) + 1;
    return static_cast<int32_t>(std::clamp<int64_t>(count, 0, capacity));
}

// Draws on two sources: the snapshot for what SetupProcessing narrowed or chose, m_setup for the
// rest. The coordinate system passed on is the one the samples have after ProcessBurst has rotated
// them, not the recorded one.
void CWaveDataEx::BuildInstrumentConfig(WaveLibInstrumentConfig& c,
                                        const WaveProcSnapshot& s) const {
    c = WaveLibInstrumentConfig{};
    c.pings = s.pings;
    c.samplingRateCode = s.samplingRateCode;
    c.samplesPerBurst = s.samplesPerBurst;
    c.acousticFrequencyHz = s.frequency;
    c.beamAngleDeg = s.beamAngle;
    for (int i = 0; i < 4; ++i) c.forwarded[i] = static_cast<float>(m_setup.forwarded[i]);
    c.constant16 = s.constant16;
    c.coordinateSystem = s.processingCoordinateSystem;
    c.beams = std::min<int32_t>(m_setup.beams, kWaveMaxBeams);
    std::memcpy(c.beamMatrixQ12, s.beamMatrix, sizeof(c.beamMatrixQ12));
    c.cellSizeM = static_cast<float>(m_setup.cellSize);
    c.velocityRangeMs = static_cast<float>(m_setup.planValue);
    c.reserved88 = 0;
}

// Has to be given m_procPar after SetupProcessing has adjusted it; the caller's own parameters may
// still carry another beam selection.
void CWaveDataEx::BuildProcPar(WaveLibProcPar& p, const WaveProcParRecord& r) const {
    p = WaveLibProcPar{};
    p.method = r.method;
    p.startFrequencyHz = r.startFrequency;
    p.endFrequencyHz = r.endFrequency;
    p.frequencyStepHz = r.frequencyStep;
    p.mountingHeightM = r.mountingHeight;
    p.directionalOffsetDeg = r.directionalOffset;
    p.smoothingBins = r.smoothingBins;
    p.smoothingBins2 = r.smoothingBins2;
    p.spectrumSelected = r.spectrumSelected;
    p.beamsIncluded = r.beamsIncluded;
    p.directionCount = r.count;
    p.pressureOffsetDbar = r.pressureOffset;
    p.directionFrom = r.directionFrom;
    p.waveCellMinDepthPercent = r.waveCellMinDepth;
    p.astDetection = r.astDetection;
}

// Must run before ProcessBurst, which rotates the velocities into the frame chosen here. The
// samples per burst are read from m_setup at this moment: a header decoded earlier has put its
// adjusted count there, one decoded later does not reach this configuration.
void CWaveDataEx::SetupProcessing(const WaveProcParRecord& par) {
    m_procPar = par;

    WaveProcSnapshot snap;
    snap.pings = m_setup.pings;
    snap.samplingRateCode = m_setup.samplingRateCode;
    snap.samplesPerBurst = m_setup.samplesPerBurst;
    snap.frequency = static_cast<float>(m_setup.frequency);
    snap.beamAngle = static_cast<float>(m_setup.beamAngle);
    snap.constant16 = 16;
    snap.setupCoordinateSystem = m_setup.coordinateSystem;
    std::memcpy(snap.beamMatrix, m_setup.beamMatrix, sizeof(snap.beamMatrix));

    const int32_t s = m_setup.coordinateSystem;
    int32_t c = s;
    // The method decides the frame of the velocities: both MLM kinds work on beam velocities, SUV
    // on ENU, and the others keep the recorded frame. ENU data processed as MLM-AST is therefore
    // turned back into beams, and BEAM data processed as SUV is turned into ENU.
    switch (m_procPar.method) {
        case kWaveProcMlmAst:
            c = (s == kCoordEnu || s == kCoordXyz) ? kCoordBeam : s;
            break;
        case kWaveProcMlm:
            // 15 = 1 + 2 + 4 + 8. It replaces the caller's selection, so FormatProcessingConfig
            // lists the four beams for this method as well.
            m_procPar.beamsIncluded = 15;  // beams 1-4
            c = (s == kCoordEnu || s == kCoordXyz) ? kCoordBeam : s;
            break;
        case kWaveProcSuv:
            c = (s == kCoordXyz || s == kCoordBeam) ? kCoordEnu : s;
            break;
        default:
            break;
    }
    m_procCoordSystem = c;
    snap.processingCoordinateSystem = c;

    WaveLibInstrumentConfig config;
    BuildInstrumentConfig(config, snap);
    QV3RTSetInstrumentConfig(&config);
    WaveLibProcPar libPar;
    BuildProcPar(libPar, m_procPar);
    QV3RTSetProcPar(&libPar);

    const float start = m_procPar.startFrequency, step = m_procPar.frequencyStep;
    const float astStart = m_procPar.astStartFrequency;
    // The main axis feeds arrays of 200 values, the surface-tracking axis
    // holds 400.
    m_freqCount = FrequencyCount(start, m_procPar.endFrequency, step, kWaveSpectrumCapacity);
    m_astFreqCount = FrequencyCount(astStart, m_procPar.astEndFrequency, step, kWaveAxisCapacity);
    // Both axes are cleared in full so that a shorter axis leaves no frequencies of a longer one
    // behind its count.
    std::fill(std::begin(m_freqAxis), std::end(m_freqAxis), 0.0f);
    std::fill(std::begin(m_astFreqAxis), std::end(m_astFreqAxis), 0.0f);
    // Each frequency is computed from its index instead of by adding the step repeatedly, so
    // rounding errors do not build up along the axis.
    for (int i = 0; i < m_freqCount; ++i) m_freqAxis[i] = static_cast<float>(i) * step + start;
    for (int i = 0; i < m_astFreqCount; ++i)
        m_astFreqAxis[i] = static_cast<float>(i) * step + astStart;
}

void CWaveDataEx::ProcessBurst(bool withFullDirSpectrum) {
    // Cleared first, so that every early return below leaves the burst marked as having no result.
    m_resultValid = 0;
    if (!IsBurstComplete() || !IsBurstValid()) return;

    m_profilesPassed = 0;
    // Samples a short burst did not reach still read as zero.
    ZeroStaleSamples();
    const WaveHeaderValues& h = m_header;
    const int cells = std::clamp<int32_t>(h.cells, 0, kWaveMaxCells);
    const int beams = std::clamp<int32_t>(h.beams, 1, kWaveMaxBeams);

    WaveLibBurstHeader hdr{};
    hdr.samples = static_cast<uint16_t>(std::clamp<int32_t>(h.sampleCount, 0, 0xFFFF));
    hdr.astWindowStartCounts = h.astWindowStartCounts;
    hdr.batteryV = static_cast<float>(h.battery);
    hdr.soundSpeedMs = static_cast<float>(h.soundSpeed);
    hdr.headingDeg = static_cast<float>(h.heading);
    hdr.pitchDeg = static_cast<float>(h.pitch);
    hdr.rollDeg = static_cast<float>(h.roll);
    hdr.temperatureC = static_cast<float>(h.temperature);
    hdr.cellSizeCounts = h.cellSizeCounts;
    for (int b = 0; b < 4; ++b) hdr.noise[b] = h.noise[b];
    hdr.setupFlag = m_setupFlag;
    hdr.reserved39 = 0.0f;
    // The set-up holds the blanking in cm and the library field is in metres: 50 becomes 0.5. The
    // cell size below is in metres already.
    hdr.blankingM = static_cast<float>(m_setup.blanking * 0.01);
    hdr.cellSizeM = static_cast<float>(h.cellSize);
    hdr.cells = cells;
    // Only the first sample's offset is passed on. The signed value goes into an unsigned field
    // with its bits unchanged, so -1 arrives as 0xFFFF.
    hdr.astTimeOffset = static_cast<uint16_t>(SampleAt(0).astTimeOffset);
    QV3RTSetWaveHeader(&hdr);

    const bool transform = m_procCoordSystem != m_setup.coordinateSystem;
    CCoordTrans trans;
    // The rotation is set up once for the burst from the header's heading, pitch and roll, not
    // from the attitude of each sample. If it cannot be set up, the burst ends without a result.
    if (transform) {
        if (!trans.SetupQ12(m_setup.coordinateSystem, m_procCoordSystem, m_setup.beamMatrix,
                            m_setupFlag, beams))
            return;
        if (!trans.SetAttitude(h.heading, h.pitch, h.roll)) return;
    }

    WaveLibSampleProfile& p = *m_profile;
    // One profile serves the whole burst. Each sample overwrites the same leading cells, so those
    // past the cell count stay zero from this single clear.
    std::memset(&p, 0, sizeof(p));
    // Missing samples are passed too, with present at 0, so the library gets one profile for each
    // expected sample and the series keeps its even spacing.
    const int n = std::min<int32_t>(h.sampleCount, kWaveMaxSamples);
    for (int i = 0; i < n; ++i) {
        const WaveSample& s = SampleAt(i);
        p.present = s.present;
        p.cells = static_cast<uint16_t>(cells);
        p.pressureDbar = s.pressure;
        p.astDistanceM = s.astDistance;
        p.leDistanceM = s.leDistance;
        p.headingDeg = s.heading;
        p.rollDeg = s.roll;
        p.pitchDeg = s.pitch;
        // Row by row, as both hold them; then each cell's beams turned.
        for (int b = 0; b < kWaveMaxBeams; ++b) {
            // The store and the library's profile are apart. The profile is
            // a packed record: its words are written through the record
            // itself, never through a pointer that assumes their alignment.
            const float* __restrict velocity = s.velocity[b];
            const uint8_t* __restrict amplitude = s.amplitude[b];
            const uint8_t* __restrict correlation = s.correlation[b];
            uint8_t* __restrict outAmplitude = p.amplitude[b];
            uint8_t* __restrict outCorrelation = p.correlation[b];
            for (int k = 0; k < cells; ++k) {
                p.velocityMmS[b][k] = SaturateCast<int16_t>(velocity[k] * 1000.0f);
                outAmplitude[k] = amplitude[k];
                outCorrelation[k] = correlation[k];
            }
        }
        // The rotation reads back the mm/s words stored just above, so it must follow that loop.
        // With three beams the fourth component enters as 0. A cell that Transform refuses keeps
        // its unrotated words.
        for (int k = 0; transform && k < cells; ++k) {
            double v[kWaveMaxBeams] = {};
            for (int b = 0; b < beams; ++b)
                v[b] = static_cast<double>(static_cast<float>(p.velocityMmS[b][k]) * 0.001f);
            if (trans.Transform(v, v)) {
                // A rotation can take a component beyond the word's range.
                for (int b = 0; b < beams; ++b)
                    p.velocityMmS[b][k] = SaturateCast<int16_t>(v[b] * 1000.0);
            }
        }
        QV3RTSetWaveSampleProfile(&p);
        ++m_profilesPassed;
    }

    // The presets are written for each burst because they share the buffer that Reset zeroes.
    m_preprocess->preset1 = 1.25f;
    m_preprocess->preset2 = 2.0f;
    m_preprocess->preset3 = 0;
    QV3RTPreProcess(m_profilesPassed, m_preprocess.get());

    // After a failure the members still hold the results of an earlier burst; only m_resultValid
    // at 0 tells them apart.
    if (!KVProcess()) return;
    KVGetWavePar(&m_wavePar);
    m_current.polar = 1;
    KVGetMeanBurstCurrent(&m_current);
    KVGetWaveSpectrum(&m_spectrum);
    // Without the request m_fullDir keeps what it held before. A caller that wants
    // FormatFullDirSpectrumLines for this burst must ask for it here or call
    // ComputeFullDirSpectra.
    if (withFullDirSpectrum) KVGetFullWaveDirSpectrum(m_fullDir.get());
    KVGetBandEst(&m_bands[0]);
    KVGetBandEst(&m_bands[1]);
    KVGetScaledEnergySpecAllType(&m_scaled);
    ++m_processedBursts;
    m_resultValid = 1;
}

bool CWaveDataEx::SetFourierCoefficientSpectra(bool takeDirections) {
    if (!KVSetFourierCoefficientSpectra(&m_spectrum)) return false;
    if (takeDirections) {
        // Reading back into a separate block lets only the direction and spread rows be replaced;
        // reading into m_spectrum itself would overwrite its energies and coefficients as well.
        auto back = std::make_unique<WaveSpectrumBlock>();
        KVGetWaveSpectrum(back.get());
        for (int i = 0; i < kWaveSpectrumCapacity; ++i) {
            m_spectrum.values[kArrayDirection][i] = back->values[kArrayDirection][i];
            m_spectrum.values[kArraySpread][i] = back->values[kArraySpread][i];
        }
    }
    return true;
}

// Works from m_spectrum and needs no samples, so it also serves spectra decoded from records. The
// energies and the coefficients have to reach the library before the two directional spectra are
// fetched.
void CWaveDataEx::ComputeFullDirSpectra(int32_t spectrumType) {
    // A negative type stands for the selection of the processing parameters.
    const int32_t type = spectrumType < 0 ? m_procPar.spectrumSelected : spectrumType;
    SpectraUsed used{};
    used.type = type;
    used.frequencies = ClampCount(m_spectrum.frequencies, kWaveSpectrumCapacity);
    used.astFrequencies = ClampCount(m_spectrum.astFrequencies, kWaveSpectrumCapacity);
    // Types 2 and 3 both take the surface-tracking row, and with it the separate AST frequency
    // count.
    const int array = type == 0 ? kArrayPressure : type == 1 ? kArrayVelocity : kArrayAst;
    const int count = array == kArrayAst ? used.astFrequencies : used.frequencies;
    for (int i = 0; i < count; ++i) used.values[i] = m_spectrum.values[array][i];
    KVSetSpectraUsed(&used);
    KVSetFourierCoefficientSpectra(&m_spectrum);
    KVGetFullWaveDirSpectrum(m_fullDir.get());
    KVGetFullDirSpectraWithEnergy(m_fullDirEnergy.get());
}

float CWaveDataEx::GetPreprocessedAstCorrelation(int i) const {
    const int count = ClampCount(m_preprocess->count, kPreprocessEntries);
    // The limit is the count of entries held, not the capacity, so an entry the burst does not
    // have reads as missing and not as a correlation of 0.
    if (i < 0 || i >= count) return kMissing;
    return static_cast<float>(m_preprocess->samples[i].byte[7]);
}

int CWaveDataEx::GetSurfaceCellIndex() const {
    const double cellSize = m_header.cellSize;
    const int32_t cells = m_header.cells;
    if (!(cellSize > 0.0) || cells <= 0) return 0;
    const double blanking = m_setup.blanking * 0.01;
    // Example: a position of 6.5 m, a blanking of 0.5 m and cells of 1 m give (6.5 - 0.5) / 1 = 6,
    // the sixth cell, returned as index 5. Positions inside the blanking give index 0, those past
    // the profile the last cell.
    int k = SaturateCast<int>((m_wavePar.cellPos - blanking) / cellSize);
    k = std::clamp(k, 1, static_cast<int>(cells));
    return k - 1;
}

// ---------------------------------------------------------------------------
// Processed wave records

bool CWaveDataEx::AddRecord(const SYSTEMTIME* time, const uint8_t* record, size_t available,
                            bool samplePresent) {
    // Two bytes are required here because the id at record[1] is read before the frame is
    // validated.
    if (!record || available < 2) return false;
    // Burst headers and raw samples go to the base class, which runs its own validation and leaves
    // the decoded results here untouched.
    if (!IsProcessedWaveRecord(record[1]))
        return CWaveData::AddRecord(time, record, available, samplePresent);
    if (!IsValidRecord(record, available)) return false;
    const int size = GetRecordSizeFromHeader(record, available);
    if (size <= 0 || static_cast<size_t>(size) > available) return false;
    const size_t n = FieldBytes(record, static_cast<size_t>(size));

    // A record too short for its clock and fixed fields is refused before
    // anything changes.
    if (n < MinFieldBytes(record[1])) return false;

    BcdClockToSystemTime(&m_recordTime, record + kRecordClockOffset, 0);
    m_burstTime = time ? *time : m_recordTime;

    switch (record[1]) {
        case 0x35:
            DecodeProcessedWaveData(record, n);
            break;
        case 0x60:
            DecodeWaveParameters(record, n);
            break;
        case 0x61:
            DecodeWaveBands(record, n);
            break;
        case 0x62:
            DecodeWaveSpectrum(record, n);
            break;
        case 0x63:
            DecodeFourier(record, n);
            break;
        case 0x65:
            DecodeAstData(record, n);
            break;
        case 0x66:
            DecodeAstSuvData(record, n);
            break;
        case 0x67:
            DecodeAstPressData(record, n);
            break;
        case 0x68:
            DecodePreprocessed(record, n);
            break;
        default:
            break;  // accepted, nothing decoded
    }
    // A processed burst is as valid as its parameters record says: one the
    // library never processed stays invalid through the records of its
    // clock that follow. Any other record gives a result.
    if (record[1] == kWaveParametersId) {
        m_resultValid = (m_wavePar.err & kWaveErrNeverProcessed) ? 0 : 1;
        // Example: after a never-processed burst stamped 12:00:00, a spectrum with that clock
        // leaves the result invalid, while one stamped 12:20:00 makes it valid again.
        m_parametersClock = m_recordTime;
    } else if (!(m_resultValid == 0 && SameClock(m_recordTime, m_parametersClock))) {
        m_resultValid = 1;
    }
    return true;
}

void CWaveDataEx::DecodeProcessedWaveData(const uint8_t* rec, size_t n) {
    // The instrument's record is shorter than the two images: what it holds
    // is copied, the rest of both blocks is zero.
    constexpr size_t kParOff = 10;
    // The spectrum image starts directly behind the full parameters image, so the size of
    // WaveParameters is part of the record layout and must not change.
    constexpr size_t kSpecOff = kParOff + sizeof(WaveParameters);
    auto copyImage = [&](void* target, size_t targetSize, size_t off) {
        std::memset(target, 0, targetSize);
        // The test also guards the unsigned n - off against wrapping. A record with 60 bytes after
        // offset 10 fills the first 60 bytes of the parameters, if the struct is longer than that,
        // and leaves the spectrum zero.
        if (n > off) std::memcpy(target, rec + off, std::min(n - off, targetSize));
    };
    copyImage(&m_wavePar, sizeof(m_wavePar), kParOff);
    copyImage(&m_spectrum, sizeof(m_spectrum), kSpecOff);
    // These counts come straight from the record's bytes, so they are brought into the range of
    // the rows before anything uses them as loop limits.
    m_spectrum.frequencies = ClampCount(m_spectrum.frequencies, kWaveSpectrumCapacity);
    m_spectrum.astFrequencies = ClampCount(m_spectrum.astFrequencies, kWaveSpectrumCapacity);
}

bool CWaveDataEx::DecodeWaveParameters(const uint8_t* rec, size_t n) {
    const CByteReader r(rec, n);
    DecodeProcessedFields(r, kWaveParameterFields, m_wavePar);
    DecodeProcessedFields(r, kMeanCurrentFields, m_current);
    // The record's method replaces the one set up before, and the formatters choose spectrum and
    // axis by it from then on.
    m_procPar.method = r.U8(kWaveRecordMethodOffset);
    m_current.polar = 1;
    // A parameters record starts a new processed burst: from here the bits name only spectra that
    // arrive after it. Spectrum records decoded earlier lose theirs.
    m_spectrum.present = 0;
    return true;
}

bool CWaveDataEx::DecodeWaveBands(const uint8_t* rec, size_t n) {
    const CByteReader r(rec, n);
    for (WaveBandEstimate& b : m_bands) DecodeProcessedFields(r, kWaveBandFields, b);
    return true;
}

bool CWaveDataEx::DecodeWaveSpectrum(const uint8_t* rec, size_t n) {
    const CByteReader r(rec, n);
    const uint8_t kind = r.U8(kWaveRecordTypeOffset);
    // The subtraction is unsigned, so the minimum length listed for 0x62 must not fall below the
    // offset of the values.
    const int held = static_cast<int>((n - kWaveSpectrumValuesOffset) / 2);
    const int count =
        std::min<int>({r.U16(kWaveFrequencyCountOffset), kWaveSpectrumCapacity, held});
    // Kept as a double so that the product with a 16-bit word cannot wrap as a 32-bit one could.
    const double m = r.U32(kWaveSpectrumMultiplierOffset);
    const int array = kind == 0 ? kArrayPressure : kind == 1 ? kArrayVelocity : kArrayAst;
    for (int i = 0; i < count; ++i) {
        // Example: a multiplier of 100000 stands for a full scale of 100000 * 0.0001 = 10, so the
        // word 13107, a fifth of 65535, decodes to 2.0.
        const uint16_t v = r.U16(kWaveSpectrumValuesOffset + 2 * static_cast<size_t>(i));
        m_spectrum.values[array][i] =
            v == kProcessedMissingU16 ? kMissing : static_cast<float>(v * m * 0.0001 / 65535.0);
    }
    // Pressure and velocity spectra share one frequency count, so the record decoded last sets it
    // for both; the AST spectrum has a count of its own.
    if (array == kArrayPressure) {
        m_spectrum.present |= kPresentPressure;
        m_spectrum.frequencies = count;
    } else if (array == kArrayVelocity) {
        m_spectrum.present |= kPresentVelocity;
        m_spectrum.frequencies = count;
    } else {
        m_spectrum.present |= kPresentAst;
        m_spectrum.astFrequencies = count;
    }
    return true;
}

bool CWaveDataEx::DecodeFourier(const uint8_t* rec, size_t n) {
    const CByteReader r(rec, n);
    const size_t announced = r.U16(kWaveFrequencyCountOffset);
    // If 250 frequencies are announced, 200 of each array are kept, yet the second array still
    // starts 2 * 250 = 500 bytes after the first.
    const int count = std::min<int>(static_cast<int>(announced), kWaveSpectrumCapacity);
    for (int a = 0; a < kFourierArrays; ++a) {
        for (int i = 0; i < count; ++i) {
            // The arrays lie at the announced count's offsets; a value the
            // record does not hold is missing.
            const size_t off = kFourierArraysOffset + 2 * (a * announced + static_cast<size_t>(i));
            m_spectrum.values[kArrayA1 + a][i] =
                r.Has(off, 2) ? I16Scaled(r, off, 1.0 / kFourierScale) : kMissing;
        }
    }
    return true;
}

bool CWaveDataEx::DecodeAstData(const uint8_t* rec, size_t n) {
    const CByteReader r(rec, n);
    const int32_t count = std::min<int32_t>(r.U16(10), kAstRecordCountCap);
    // Two values belong to each announced entry: a count of 1024 means 2048 words from offset 24,
    // which takes 4120 bytes before the checksum. A shorter record yields the words it holds.
    const int64_t values = std::min<int64_t>(
        {2 * static_cast<int64_t>(count), kPreprocessEntries, static_cast<int64_t>((n - 24) / 2)});
    PreprocessedSample* e = m_preprocess->samples;
    // Runs over the whole buffer, so entries past the series become 0 and nothing of an earlier
    // record remains in this column. The other values of an entry are not touched.
    for (int64_t k = 0; k < kPreprocessEntries; ++k)
        e[k].value[3] = k < values ? U16Scaled(r, 24 + 2 * static_cast<size_t>(k), 0.01) : 0.0f;
    return true;
}

bool CWaveDataEx::DecodeAstPressData(const uint8_t* rec, size_t n) {
    const CByteReader r(rec, n);
    const int64_t count = std::min<int32_t>(r.U16(10), kAstRecordCountCap);
    const int64_t held = static_cast<int64_t>((n - 24) / 2);
    const int64_t astValues = std::min<int64_t>({2 * count, kPreprocessEntries, held});
    // The pressures follow the 2 * count AST words. With a count of 1024 and 2500 words held, 2500
    // - 2048 = 452 pressures are read; a record that ends within the AST words has none.
    const int64_t pressValues =
        std::min<int64_t>({count, kPreprocessEntries, std::max<int64_t>(held - 2 * count, 0)});
    PreprocessedSample* e = m_preprocess->samples;
    for (int64_t k = 0; k < kPreprocessEntries; ++k) {
        e[k].value[3] = k < astValues ? U16Scaled(r, 24 + 2 * static_cast<size_t>(k), 0.01) : 0.0f;
        e[k].value[4] = k < pressValues
                            ? U16Scaled(r, 24 + 2 * static_cast<size_t>(2 * count + k), 0.01)
                            : 0.0f;
    }
    return true;
}

bool CWaveDataEx::DecodeAstSuvData(const uint8_t* rec, size_t n) {
    const CByteReader r(rec, n);
    const int64_t count = std::min<int32_t>(r.U16(10), kAstRecordCountCap);
    const uint16_t hw = r.U16(22);
    const double h = hw == 0xFFFF ? kMissing : hw * 0.01;
    // With a count of 1000 the series starts at 24 + 6000 = 6024 and may hold up to 2000 words.
    const int64_t first = 24 + 6 * count;  // after three arrays not read here
    // Computed with signed numbers, so a record that ends inside the skipped arrays gives a
    // negative length, which becomes 0 instead of a huge count.
    const int64_t held = std::max<int64_t>((static_cast<int64_t>(n) - first) / 2, 0);
    const int64_t values = std::min<int64_t>({2 * count, kAstDistanceSeriesLength, held});
    float* out = m_astSeries.get();
    for (int64_t k = 0; k < kAstDistanceSeriesLength; ++k) {
        if (k >= values) {
            out[k] = 0.0f;
            continue;
        }
        // The words are mm on top of the common height: h of 12.0 and a word of 345 give 12.345.
        const uint16_t v = r.U16(static_cast<size_t>(first + 2 * k));
        out[k] = static_cast<float>(v == 0xFFFF ? h - 9.0 : h + v * 0.001);
    }
    return true;
}

bool CWaveDataEx::DecodePreprocessed(const uint8_t* rec, size_t n) {
    const CByteReader r(rec, n);
    const int held = static_cast<int>((n - kWaveAstSamplesOffset) / kWaveAstSampleBytes);
    const int count =
        std::min<int>({static_cast<int>(r.U16(kWaveAstCountOffset)), kPreprocessEntries, held});
    WaveLibPreprocessBuffer& buf = *m_preprocess;
    // The bounded count is stored, not the announced one, because GetPreprocessedAstCorrelation
    // takes it as its index limit.
    buf.count = count;
    buf.waveCellPositionM =
        U16Scaled(r, kWaveAstCellPositionOffset, 1.0 / kWaveAstCellPositionScale);
    for (int j = 0; j < count; ++j) {
        const size_t off = kWaveAstSamplesOffset + kWaveAstSampleBytes * static_cast<size_t>(j);
        PreprocessedSample& e = buf.samples[j];
        DecodeProcessedFields(r, kWaveAstSampleFields, e, off);
        r.ReadBytes(off + kWaveAstSampleByteOffset, e.byte, sizeof e.byte);
    }
    // No stale entries of an earlier burst stay behind the count.
    std::memset(buf.samples + count, 0,
                static_cast<size_t>(kPreprocessEntries - count) * sizeof(PreprocessedSample));
    return true;
}

// ---------------------------------------------------------------------------
// Result text

std::string CWaveDataEx::FormatWaveParameterLine() const {
    const SYSTEMTIME& t = m_burstTime;
    const WaveParameters& w = m_wavePar;
    // Conversions and arguments pair up by position, with one %s for the separator between two
    // columns. A new column needs its conversion and its two arguments at the same place in both
    // lists.
    return StrFormat(
        "%2.2d%s%2.2d%s%4.4d%s%2.2d%s%2.2d%s%2.2d%s%3d%s%5.2f%s%5.2f%s%5.2f%s%5.2f%s%5.2f%s%5.2f%"
        "s%5.2f%s%5.2f%s%5.2f%s%5.2f%s%5.2f%s%6.2f%s%5.2f%s%6.2f%s%5.2f%s%7.3f%s%7.3f%s%7.3f%s%"
        "4d%s%4d%s%4d%s%5.2f%s%5.1f%s%4d\n",
        t.wMonth, kSp, t.wDay, kSp, t.wYear, kSp, t.wHour, kSp, t.wMinute, kSp, t.wSecond, kSp,
        w.spec, kSp, w.hm0, kSp, w.h3, kSp, w.h10, kSp, w.hmax, kSp, w.hmean, kSp, w.tm02, kSp,
        w.tp, kSp, w.tz, kSp, w.t3, kSp, w.t10, kSp, w.tmax, kSp, w.dirTp, kSp, w.sprTp, kSp,
        w.mdir, kSp, w.ui, kSp, w.mpres, kSp, w.ast, kSp, w.ice, kSp, w.missing, kSp, w.bad, kSp,
        w.waves, kSp, m_current.speed, kSp, m_current.direction, kSp, w.err);
}

std::string CWaveDataEx::FormatEnergySpectrumLine() const {
    // Zeroed so that columns no row fills print as 0.000000: those of a spectrum whose bit is not
    // set, and AST columns past the 200 stored values.
    float buf[kWaveAxisCapacity] = {};
    const int32_t method = m_procPar.method, sel = m_procPar.spectrumSelected;
    const uint8_t present = m_spectrum.present;
    const int n = ClampCount(m_freqCount, kWaveSpectrumCapacity);
    const int m = ClampCount(m_astFreqCount, kWaveAxisCapacity);
    // The spectrum arrays hold 200 values, the AST axis up to 400.
    auto take = [&](int array, int count) {
        CopyRow(m_spectrum, array, std::clamp(count, 0, kWaveSpectrumCapacity), buf);
    };
    if (method == kWaveProcSuv || method == kWaveProcMlmAst) {
        if (sel == 0 && (present & kPresentPressure))
            take(kArrayPressure, n);
        else if (sel == 1 && (present & kPresentVelocity))
            take(kArrayVelocity, n);
        else if (sel == 3 && (present & kPresentAst))
            take(kArrayAst, m);
        else if (sel == 2) {
            // Selection 2 takes the AST spectrum when one is held. Otherwise mpres decides: above
            // 20 the velocity spectrum, at 20 or below the pressure spectrum. The fallback copies
            // n values into a line that still has m columns.
            if (present & kPresentAst)
                take(kArrayAst, m);
            else if (m_wavePar.mpres > 20.0f)
                take(kArrayVelocity, n);
            else
                take(kArrayPressure, n);
        }
    } else if (method == kWaveProcMlm) {
        if (sel == 0 && (present & kPresentPressure))
            take(kArrayPressure, n);
        else if (sel == 1 && (present & kPresentVelocity))
            take(kArrayVelocity, n - 1);
    } else if (method == kWaveProcPuv) {
        if (sel == 0 && (present & kPresentPressure)) take(kArrayPressure, n);
    }
    int k = n;
    // The column count follows the axis and not the row that was copied. For these two methods a
    // selection outside 0 to 3 gives an empty string, without even a line end.
    if (method == kWaveProcSuv || method == kWaveProcMlmAst) {
        if (sel == 2 || sel == 3)
            k = m;
        else if (sel == 0 || sel == 1)
            k = n;
        else
            return std::string();
    }
    return FormatValues(buf, k, "%7.6f%s", "%7.6f\n");
}

std::string CWaveDataEx::FormatDirectionLine() const {
    const int n = ClampCount(m_freqCount, kWaveSpectrumCapacity);
    // Not initialised: CopyRow fills the first n values and FormatValues reads no further.
    float v[kWaveSpectrumCapacity];
    CopyRow(m_spectrum, kArrayDirection, n, v);
    return FormatValues(v, n, "%7.1f%s", "%7.1f\n");
}

std::string CWaveDataEx::FormatDirectionAxis() const {
    std::string out;
    // 0 to 356 in steps of 4 makes 90 columns, the same step by which
    // WriteDirectionalSpectrumRecord turns its columns into angles.
    for (int d = 0; d < 360; d += 4) StrAppendFormat(out, "%d%s", d, kSp);
    out += "\n";
    return out;
}

std::string CWaveDataEx::FormatFullDirSpectrumLines() const {
    std::string out;
    // One line for each frequency, with the directions as columns.
    const int n = ClampCount(m_freqCount, kWaveSpectrumCapacity);
    for (int i = 0; i < n; ++i) {
        float v[kDirections];
        CopyRow(*m_fullDir, i, kDirections, v);
        out += FormatValues(v, kDirections, "%8.6f%s", "%8.6f\n");
    }
    return out;
}

std::string CWaveDataEx::FormatFourierCoefficientLines() const {
    std::string out;
    const int n = ClampCount(m_freqCount, kWaveSpectrumCapacity);
    // One line for each coefficient array, with the frequencies as columns.
    for (int a = 0; a < 4; ++a) {
        float v[kWaveSpectrumCapacity];
        CopyRow(m_spectrum, kArrayA1 + a, n, v);
        out += FormatValues(v, n, "%7.4f%s", "%7.4f\n");
    }
    return out;
}

std::string CWaveDataEx::FormatFrequencyAxis(const char* format, bool astAllowed) const {
    const std::string each = std::string(format ? format : "%f") + " ";
    const std::string last = std::string(format ? format : "%f") + "\n";
    // astAllowed at false forces the main axis, which is the one the direction and coefficient
    // lines are laid out on.
    const bool ast = astAllowed && IsAstAxis(m_procPar.method, m_procPar.spectrumSelected);
    const int count = ast ? ClampCount(m_astFreqCount, kWaveAxisCapacity)
                          : ClampCount(m_freqCount, kWaveSpectrumCapacity);
    const float start = ast ? m_procPar.astStartFrequency : m_procPar.startFrequency;
    const float end = ast ? m_procPar.astEndFrequency : m_procPar.endFrequency;
    const float step = m_procPar.frequencyStep;
    if (count <= 0) return "\n";
    std::string out;
    for (int i = 0; i + 1 < count; ++i) {
        const float f = static_cast<float>(i) * step + start;
        StrAppendFormat(out, each.c_str(), f);
    }
    // The last column prints the configured end, not a computed step. From 0 to 1.0 by 0.3 the
    // count is 4 and the line reads 0, 0.3, 0.6, 1.0, although the fourth entry of m_freqAxis is
    // 0.9.
    StrAppendFormat(out, last.c_str(), end);
    return out;
}

std::string CWaveDataEx::FormatAstTimeSeries(int burstNumber) const {
    std::string out;
    // The set-up's sample count gives the number of rows, not the buffer's own count: with 2048
    // set up and 2000 decoded by DecodePreprocessed, the last 48 rows show zeros.
    const int n = std::min<int32_t>(m_setup.samplesPerBurst, kWaveMaxSamples);
    const WaveLibPreprocessBuffer& b = *m_preprocess;
    for (int i = 0; i < n; ++i) {
        // The columns do not follow the storage order: values 3 and 4 come first, then the wave
        // cell position, which is one number for the burst and repeats on every row.
        const PreprocessedSample& e = b.samples[i];
        StrAppendFormat(out,
                        "%5d%s%5d%s%7.3f%s%7.3f%s%7.2f%s%7.2f%s%7.2f%s%7.2f%s%7.3f%s%7.3f%s%7.3f%"
                        "s%7.3f%s%5.1f%s%5.1f%s%5.1f%s%5.1f%s%5.1f%s%5.1f%s%5.1f%s%5.1f\n",
                        burstNumber, kSp, i + 1, kSp, e.value[3], kSp, e.value[4], kSp,
                        b.waveCellPositionM, kSp, e.value[0], kSp, e.value[1], kSp, e.value[2], kSp,
                        e.value[5], kSp, e.value[6], kSp, e.value[7], kSp, e.value[8], kSp,
                        static_cast<double>(e.byte[0]), kSp, static_cast<double>(e.byte[1]), kSp,
                        static_cast<double>(e.byte[2]), kSp, static_cast<double>(e.byte[3]), kSp,
                        static_cast<double>(e.byte[4]), kSp, static_cast<double>(e.byte[5]), kSp,
                        static_cast<double>(e.byte[6]), kSp, static_cast<double>(e.byte[7]));
    }
    return out;
}

std::string CWaveDataEx::FormatProcessingConfig(bool withTitle) const {
    const WaveProcParRecord& p = m_procPar;
    std::string out;
    if (withTitle) {
        out += "Processing configuration\n";
        out += "---------------------------------------------------------------------\n";
    }
    StrAppendFormat(out, "Tessalinax Version                    %s\n", "4.15");
    StrAppendFormat(out, "Processing method                     %s\n", MethodName(p.method));
    // The recorded coordinate system is shown only with SUV data collection; without it the line
    // reads Beam whatever the set-up holds.
    StrAppendFormat(out, "Wave Coordinate System                %s\n",
                    m_setup.suvFlag ? CoordName(m_setup.coordinateSystem) : "Beam");
    StrAppendFormat(out, "Spectrum Selected                     %s\n",
                    SpectrumName(p.spectrumSelected));
    StrAppendFormat(out, "Wave Direction                        %s\n",
                    p.directionFrom ? "From" : "To");
    // Bit b stands for beam b + 1, so a mask of 5 prints beams 1 and 3. Each name brings its own
    // leading space, which is why the label below is padded one column less than the others.
    std::string beams;
    static const char* const kBeamNames[] = {" 1", " 2", " 3", " 4"};
    for (int b = 0; b < 4; ++b)
        if (p.beamsIncluded & (1 << b)) beams += kBeamNames[b];
    StrAppendFormat(out, "Beams Included                       %s\n", beams.c_str());
    StrAppendFormat(out, "Number of Bins for Smoothing          %d\n", p.smoothingBins2);
    StrAppendFormat(out, "Start Frequency                       %.2f Hz\n", p.startFrequency);
    StrAppendFormat(out, "End Frequency                         %.2f Hz\n", p.endFrequency);
    StrAppendFormat(out, "Start Frequency AST                   %.2f Hz\n", p.astStartFrequency);
    StrAppendFormat(out, "End Frequency AST                     %.2f Hz\n", p.astEndFrequency);
    StrAppendFormat(out, "Frequency Step                        %.2f Hz\n", p.frequencyStep);
    StrAppendFormat(out, "Mounting Height                       %.2f m\n", p.mountingHeight);
    StrAppendFormat(out, "Directional Offset                    %.2f deg\n", p.directionalOffset);
    StrAppendFormat(out, "Pressure Offset                       %.2f dbar\n", p.pressureOffset);
    return out;
}

// ---------------------------------------------------------------------------
// Record files

int32_t CWaveDataEx::WriteRecord() {
    const SYSTEMTIME& t = m_burstTime;
    // A year of 0 is what Reset leaves, so no line is written before a burst time is known.
    if (t.wYear == 0) return 0;
    const WaveParameters& w = m_wavePar;
    const std::string line = StrFormat(
        "%2.2d%s%2.2d%s%4.4d%s%2.2d%s%2.2d%s%2.2d%s%7.2f%s%7.2f%s%7.2f%s%7.2f%s%7.2f%s%7.2f%s%7."
        "2f%s%8.2f%s%8.2f%s%8.2f%s%7.2f%s%7.3f%s%8.3f%s%8.2f%s%3d\r\n",
        t.wMonth, kSp, t.wDay, kSp, t.wYear, kSp, t.wHour, kSp, t.wMinute, kSp, t.wSecond, kSp,
        w.hm0, kSp, w.h3, kSp, w.h10, kSp, w.hmax, kSp, w.tm02, kSp, w.tp, kSp, w.ast, kSp, w.dirTp,
        kSp, w.sprTp, kSp, w.mdir, kSp, w.ui, kSp, m_lineValues[0], kSp, m_lineValues[1], kSp,
        m_lineValues[2], kSp, w.err);
    // The line is built before the lock is taken; the write and the flush happen under one hold of
    // it.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!WriteText(line)) return 0;
    if (m_file) std::fflush(m_file);
    // The result is the length of the line including its CR LF, or 0 when nothing was written.
    return static_cast<int32_t>(line.size());
}

int32_t CWaveDataEx::WriteDirectionalSpectrumRecord() {
    std::FILE* f = m_spectrumData.File();
    const SYSTEMTIME& t = m_burstTime;
    if (!f || t.wYear == 0) return 0;
    const int n = ClampCount(m_freqCount, kWaveSpectrumCapacity);
    // The first line gives the time and the table's size, n frequencies by kDirections columns, so
    // a reader knows how many rows follow.
    std::string out = StrFormat("%2.2d%s%2.2d%s%4.4d%s%2.2d%s%2.2d%s%2.2d%s%3d%s%3d\r\n", t.wMonth,
                                kSp, t.wDay, kSp, t.wYear, kSp, t.wHour, kSp, t.wMinute, kSp,
                                t.wSecond, kSp, n, kSp, kDirections);
    const int spec = m_wavePar.spec;
    // The row follows the spectrum named in the wave parameters, not the selection in m_procPar.
    // Any other number leaves the energy at 0, and the table is then written with zeros.
    const int energyArray = spec == 3   ? kArrayAst
                            : spec == 1 ? kArrayVelocity
                            : spec == 0 ? kArrayPressure
                                        : -1;
    const double kPi = 3.14159265358979323846;
    for (int i = 0; i < n; ++i) {
        using C = std::complex<double>;
        const C c1(m_spectrum.values[10][i], m_spectrum.values[11][i]);
        const C c2(m_spectrum.values[12][i], m_spectrum.values[13][i]);
        // Maximum-entropy estimate from the first two Fourier pairs.
        const double d = 1.0 - std::norm(c1);
        const C phi1 = d != 0.0 ? (c1 - c2 * std::conj(c1)) / d : C(0.0, 0.0);
        const C phi2 = c2 - c1 * phi1;
        // Example: c1 = 0.5 and c2 = 0 give d = 0.75, phi1 = 0.667, phi2 = -0.333 and num = 0.667.
        // The density is then about 0.239 per radian at theta 0 and 0.027 on the opposite side.
        const double num = (1.0 - phi1 * std::conj(c1) - phi2 * std::conj(c2)).real();
        const double energy = energyArray >= 0 ? m_spectrum.values[energyArray][i] : 0.0;
        for (int j = 0; j < kDirections; ++j) {
            // Column j lies 4 * j degrees clockwise from north; this turns it into the
            // mathematical angle, counted the other way from east. Column 0 becomes 90 degrees and
            // column 45, south, becomes -90.
            const double theta = (90.0 - 4.0 * j) * kPi / 180.0;
            const C e1 = std::polar(1.0, -theta), e2 = std::polar(1.0, -2.0 * theta);
            const double den = 2.0 * kPi * std::norm(C(1.0, 0.0) - phi1 * e1 - phi2 * e2);
            double v = den != 0.0 ? num / den * energy : 0.0;
            // Coefficients or energies marked missing with -9 can make the result negative. The
            // negated comparison catches those and NaN alike and prints them as 0.
            if (!(v >= 0.0)) v = 0.0;
            if (j + 1 < kDirections)
                StrAppendFormat(out, "%7.7f%s", v, kSp);
            else
                StrAppendFormat(out, "%7.7f\r\n", v);
        }
    }
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The whole block goes out in one call. A short write shows only in the returned byte count.
    const size_t written = std::fwrite(out.data(), 1, out.size(), f);
    std::fflush(f);
    return static_cast<int32_t>(written);
}
