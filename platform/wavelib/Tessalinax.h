// Public interface of the wave-processing library libTessalinax64.so.
//
// The library turns one wave burst of a wave-measuring current profiler into wave
// parameters, energy spectra and band estimates by linear wave theory. It keeps ONE context
// per calling thread: the instrument configuration, the processing parameters, the last burst
// and its results live between the calls of that thread, made on its first call and freed
// when it ends. Threads never see each other's set-up, burst or results, so bursts may be
// processed on several threads at once, each call sequence below on one thread; the results
// are those of a single thread, bit for bit. Every record below is packed, little-endian, and
// owned by the caller; the library never keeps a pointer to it and allocates nothing the
// caller frees.
//
// Call order of a burst (what the driver does):
//   QV3RTSetInstrumentConfig, QV3RTSetProcPar         (set-up, whenever it may have changed)
//   QV3RTSetWaveHeader                                 (starts a burst, drops the last one)
//   QV3RTSetWaveSampleProfile x samples                (appends one sample each)
//   QV3RTPreProcess                                    (quality control, fills the buffer)
//   KVProcess                                          (true when results are available)
//   KVGetWavePar, KVGetMeanBurstCurrent, KVGetWaveSpectrum, [KVGetFullWaveDirSpectrum],
//   KVGetBandEst (first band), KVGetBandEst (second band), KVGetScaledEnergySpecAllType
// Hand-back of a stored burst: KVSetSpectraUsed, KVSetFourierCoefficientSpectra,
//   KVGetFullWaveDirSpectrum, KVGetFullDirSpectraWithEnergy.
//
// Missing values are -9 (-9.0f) in every float field. Null pointers are ignored.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__GNUC__)
#define TESSALINAX_API __attribute__((visibility("default")))
#else
#define TESSALINAX_API
#endif

// The missing-value marker of every float result.
#define TESSALINAX_MISSING (-9.0f)

// Capacities of the arrays that cross the boundary.
enum : int {
    kWaveLibMaxBeams = 4,        // velocity rows of a sample profile
    kWaveLibMaxCells = 256,      // cells per row
    kWaveLibMaxSamples = 16384,  // samples of a burst the library keeps
    kWaveLibPreprocessEntries = 32768,
    kWaveLibSpectrumValues = 200,   // values per spectrum array
    kWaveLibAstScaledValues = 400,  // values of the scaled surface-tracking spectrum
    kWaveLibDirections = 90,        // directions of 4 degrees: 0, 4, ..., 356
    kWaveLibSpectrumArrays = 15,
};

// Error and status bits of WaveParameters::err (and the low 16 bits of the band word).
enum : int32_t {
    kWaveErrNoPressure = 1 << 0,          // fewer than half of the samples hold a usable pressure
    kWaveErrLowPressure = 1 << 1,         // mean pressure below 1 dbar: out of water or near it
    kWaveErrLowAmplitude = 1 << 2,        // wave-cell amplitude less than 6 counts above noise
    kWaveErrWhiteNoise = 1 << 3,          // the spectrum used is flat (no wave peak)
    kWaveErrUnreliable = 1 << 4,          // over 20 % of the samples lost, or no usable spectrum
    kWaveErrNeverProcessed = 1 << 5,      // no burst has been processed
    kWaveErrAstOutOfBounds = 1 << 6,      // over 25 % of the distances outside the window, or the
                                          //   surface (from pressure) below the window's start
    kWaveErrDirectionAmbiguity = 1 << 7,  // the direction at the peak names none (see below)
    kWaveErrLowPressurePeak = 1 << 8,     // pressure peak less than 4 times its noise floor
    kWaveErrCloseToClip = 1 << 9,         // wave-cell velocity within 10 % of the velocity range
    kWaveErrAstHighLoss = 1 << 10,        // more than 10 % of the surface-tracking samples lost
    kWaveErrHighTilt = 1 << 11,           // mean tilt above 15 degrees
};

// kWaveErrDirectionAmbiguity is set when a directional method gave Fourier coefficients at
// the spectral peak (the frequency of DirTp) whose first-order length
// r1 = sqrt(a1^2 + b1^2) is below 0.3: the waves there come from opposite sides in like
// measure, or from no direction at all (noise), and DirTp names neither. r1 = 0.3 is a
// circular spread of 68 degrees, and more than twice the length that noise alone gives with
// 64 raw estimates per value (about 1/8). DirTp, SprTp and the directional arrays are still
// given. The band words carry the bit as well.

// Processing methods (WaveLibProcPar::method).
enum : int32_t {
    kWaveMethodNone = 0,
    kWaveMethodPuv = 1,
    kWaveMethodSuv = 2,
    kWaveMethodMlm = 3,
    kWaveMethodMlmAst = 4
};
// Spectrum selection (WaveLibProcPar::spectrumSelected) and spectrum used (WaveParameters::spec).
enum : int32_t {
    kWaveSpecPressure = 0,
    kWaveSpecVelocity = 1,
    kWaveSpecOptimized = 2,
    kWaveSpecAst = 3
};
// Coordinate systems of the velocities (WaveLibInstrumentConfig::coordinateSystem).
enum : int32_t { kWaveCoordEnu = 0, kWaveCoordXyz = 1, kWaveCoordBeam = 2 };

// Arrays of WaveSpectrumBlock::values.
enum : int {
    kWaveArrayPressure = 0,   // surface-elevation energy from pressure, m^2/Hz, main axis
    kWaveArrayBeam1 = 1,      // from the along-beam velocity of beam 1 (2, 3, 4 follow), m^2/Hz
    kWaveArrayVelocity = 5,   // from the wave-cell velocity, m^2/Hz, main axis
    kWaveArrayAst = 6,        // from surface tracking, m^2/Hz, surface-tracking axis
    kWaveArrayReserved7 = 7,  // -9
    kWaveArrayDirection = 8,  // mean direction per frequency, compass degrees ("From"/"To")
    kWaveArraySpread = 9,     // circular spread sqrt(2 (1 - r1)) per frequency, degrees
    kWaveArrayA1 = 10,        // first- and second-order Fourier coefficients, -1..1, of the
    kWaveArrayB1 = 11,        //   spreading function: angles counter-clockwise from east,
    kWaveArrayA2 = 12,        //   towards, in the earth frame turned by the compass offset
    kWaveArrayB2 = 13,        //   (-9 where the method gives none)
    kWaveArrayReserved14 = 14,  // -9
};

#pragma pack(push, 1)

// Argument of QV3RTSetInstrumentConfig (89 bytes).
struct WaveLibInstrumentConfig {
    int32_t pings;
    // Wave sampling rate: 0 = 0.75 Hz, 1 = 1 Hz, 2 = 2 Hz; 3 to 64 = that many Hz (the newer
    // instruments pass their rate in Hz); any other value is taken as 1 Hz.
    int32_t samplingRateCode;
    int32_t samplesPerBurst;
    float acousticFrequencyHz;
    float beamAngleDeg;         // slant of the beams from the vertical, degrees
    float forwarded[4];         // azimuths of beams 1-4 in degrees where known (else 0); carried
    int32_t constant16;         // 16, always; carried
    int32_t coordinateSystem;   // of the velocities in the sample profiles: kWaveCoord*
    int32_t beams;              // 1 to 4
    int16_t beamMatrixQ12[16];  // beam to XYZ, Q12 (4096 = 1.0), n x n row-major for n beams
    float cellSizeM;
    float velocityRangeMs;  // velocity range of the plan, m/s (0 = unknown)
    uint8_t reserved88;     // 0
};

// Argument of QV3RTSetProcPar (57 bytes).
struct WaveLibProcPar {
    int32_t method;              // kWaveMethod*
    float startFrequencyHz;      // main axis: start + i x step, i <= R((end - start) / step)
    float endFrequencyHz;        //   at most 200 values
    float frequencyStepHz;       // > 0; the surface-tracking axis uses start and step up to
                                 //   2 x end + step (at most 400 values)
    float mountingHeightM;       // height of the instrument (and its pressure sensor) above the bed
    float directionalOffsetDeg;  // compass offset added to every direction
    int32_t smoothingBins;       // raw spectral estimates averaged into one value (16 ... 128)
    int32_t smoothingBins2;      // second copy; used when the first is not positive
    int32_t spectrumSelected;    // kWaveSpec*
    int32_t beamsIncluded;       // bit 0 beam 1 ... bit 3 beam 4 (bit 4, beam 5, is ignored)
    int32_t directionCount;      // 90; carried for the directional analysis
    float pressureOffsetDbar;    // added to every pressure sample
    uint8_t directionFrom;       // nonzero: directions "from", 0: "to"
    float waveCellMinDepthPercent;  // wave-cell level in percent of the shallowest depth
    int32_t astDetection;           // 0: surface-tracking distance (maximum peak), 1: leading edge
};

// Argument of QV3RTSetWaveHeader (57 bytes); starts a burst.
struct WaveLibBurstHeader {
    uint16_t samples;               // announced sample count
    uint16_t astWindowStartCounts;  // x 375 / 16384 m along the beam; x cos(beam angle) vertical
    float batteryV;
    float soundSpeedMs;
    float headingDeg;
    float pitchDeg;
    float rollDeg;
    float temperatureC;
    uint16_t cellSizeCounts;
    uint16_t noise[4];  // noise level of beams 1-4, counts
    uint8_t setupFlag;
    float reserved39;  // 0.0
    float blankingM;   // vertical distance from the instrument to the first cell's edge
    float cellSizeM;   // vertical cell size; cell c (0-based) is centred at
                       //   blanking + (c + 1) x cell size above the instrument
    int32_t cells;
    uint16_t astTimeOffset;  // of the first sample, 100 microseconds; carried
};

// Argument of QV3RTSetWaveSampleProfile (4,123 bytes); one per sample, in time order.
struct WaveLibSampleProfile {
    uint8_t present;              // 0: the sample is missing and every value below is ignored
    uint16_t cells;               // cells filled in each row (at most 256)
    float pressureDbar;           // gauge pressure at the instrument; <= 0 counts as missing
    float astDistanceM;           // vertical distance to the surface (maximum peak); <= 0 missing
    float leDistanceM;            // the same by leading-edge detection
    int16_t velocityMmS[4][256];  // beam (or axis) major, cell minor; -32768 missing
    uint8_t amplitude[4][256];    // counts
    uint8_t correlation[4][256];  // percent
    float headingDeg;
    float rollDeg;
    float pitchDeg;
};

// One entry of the preprocessed burst (44 bytes), after gap filling and despiking.
struct PreprocessedSample {
    // 0 heading, 1 pitch, 2 roll (degrees); 3 surface-tracking distance (m); 4 pressure with
    // the offset (dbar); 5-8 wave-cell velocity of rows 1-4 (m/s); -9 where the series is absent.
    float value[9];
    // 0-3 wave-cell amplitude of rows 1-4 (counts), 4-7 wave-cell correlation (percent).
    uint8_t byte[8];
};

// Argument of QV3RTPreProcess (1,441,812 bytes).
struct WaveLibPreprocessBuffer {
    int32_t count;            // preprocessed samples
    float waveCellPositionM;  // the burst's wave-cell position (as WaveParameters::cellPos)
    PreprocessedSample samples[kWaveLibPreprocessEntries];
    float preset1;    // 1.25, set by the driver; left unchanged
    float preset2;    // 2.0, set by the driver; left unchanged
    int32_t preset3;  // 0, set by the driver; left unchanged
};

// Filled by KVGetWavePar (106 bytes).
struct WaveParameters {
    float tm02;             // mean period sqrt(m0 / m2), s
    float tp;               // peak period, s
    float dirTp;            // direction at the peak, compass degrees ("From"/"To", offset added)
    float sprTp;            // spreading at the peak, degrees
    float mdir;             // mean direction (energy-weighted first-order coefficients), degrees
    float ui;               // unidirectivity index 0..1: length of that energy-weighted mean
    float hm0;              // 4 sqrt(m0), m
    float h3;               // mean of the highest third of the zero-crossing waves, m
    float t3;               // their mean period, s
    float h10;              // mean of the highest tenth, m
    float t10;              // their mean period, s
    float hmax;             // highest wave, m
    float tmax;             // its period, s
    float tz;               // mean zero-crossing period, s
    float mpres;            // mean pressure with the offset, dbar
    int32_t missing;        // samples not present
    int32_t bad;            // samples present but unusable in the series used
    int32_t err;            // kWaveErr* bits
    int32_t spec;           // spectrum used: 0 pressure, 1 velocity, 3 surface tracking
    float ast;              // mean surface-tracking distance, m
    float ice;              // -9: no ice detection
    float furtherDistance;  // -9
    int32_t waves;          // zero-crossing waves counted
    float hmean;            // mean wave height, m
    float cellPos;          // wave-cell position above the instrument, m
    uint8_t carried[6];     // 0
};

// Filled by KVGetBandEst (42 bytes); the first call after KVProcess gives the band below
// 0.2 Hz, the second the band from 0.2 Hz up; a third starts over with the first.
struct WaveBandEstimate {
    float lowFrequencyHz;
    float highFrequencyHz;
    float hm0;  // of the band, m; the squares of the two bands add to Hm0^2
    float tm02;
    float tp;
    float dirTp;  // of the band, as in WaveParameters
    float sprTp;
    float mdir;
    uint8_t unused[4];
    uint16_t errorWord;    // the burst's error bits, low 16
    int32_t spectrumType;  // as WaveParameters::spec
};

// Filled by KVGetWaveSpectrum, handed back by KVSetFourierCoefficientSpectra (12,009 bytes).
struct WaveSpectrumBlock {
    uint8_t present;         // bit 0 pressure, bit 1 velocity, bit 2 surface-tracking spectrum
    int32_t frequencies;     // values of the main-axis arrays (at most 200)
    int32_t astFrequencies;  // values of array 6 (at most 200)
    float values[kWaveLibSpectrumArrays][kWaveLibSpectrumValues];  // kWaveArray*; -9 missing
};

// Filled by KVGetFullWaveDirSpectrum / KVGetFullDirSpectraWithEnergy (72,000 bytes each):
// one row per frequency, one column per direction of 4 degrees.
struct FullWaveDirSpectrum {
    float values[kWaveLibSpectrumValues][kWaveLibDirections];
};
struct FullDirSpectraWithEnergy {
    float values[kWaveLibSpectrumValues][kWaveLibDirections];
};

// Filled by KVGetMeanBurstCurrent (16 bytes): the wave cell's mean current over the burst.
struct MeanBurstCurrent {
    int32_t polar;    // in: nonzero asks for speed and direction, 0 for east and north
    float speed;      // m/s (or east component, m/s)
    float direction;  // degrees clockwise from north, towards (or north component)
    uint8_t unused[4];
};

// Filled by KVGetScaledEnergySpecAllType (1,613 bytes). A value v stands for
// v x multiplier x 0.0001 / 65535 m^2/Hz; 0xFFFF is missing.
struct ScaledEnergySpectra {
    int32_t multiplier[3];  // pressure, velocity, surface tracking; at least 1
    uint16_t pressure[kWaveLibSpectrumValues];
    uint16_t velocity[kWaveLibSpectrumValues];
    uint16_t ast[kWaveLibAstScaledValues];
    uint8_t unused;
};

// Argument of KVSetSpectraUsed (1,612 bytes).
struct SpectraUsed {
    int32_t type;  // 0 pressure (array 0), 1 velocity (array 5), else array 6
    int32_t frequencies;
    int32_t astFrequencies;
    float values[400];
};

#pragma pack(pop)

static_assert(sizeof(WaveLibInstrumentConfig) == 89);
static_assert(offsetof(WaveLibInstrumentConfig, acousticFrequencyHz) == 12);
static_assert(offsetof(WaveLibInstrumentConfig, forwarded) == 20);
static_assert(offsetof(WaveLibInstrumentConfig, constant16) == 36);
static_assert(offsetof(WaveLibInstrumentConfig, coordinateSystem) == 40);
static_assert(offsetof(WaveLibInstrumentConfig, beams) == 44);
static_assert(offsetof(WaveLibInstrumentConfig, beamMatrixQ12) == 48);
static_assert(offsetof(WaveLibInstrumentConfig, cellSizeM) == 80);
static_assert(offsetof(WaveLibInstrumentConfig, velocityRangeMs) == 84);
static_assert(offsetof(WaveLibInstrumentConfig, reserved88) == 88);

static_assert(sizeof(WaveLibProcPar) == 57);
static_assert(offsetof(WaveLibProcPar, frequencyStepHz) == 12);
static_assert(offsetof(WaveLibProcPar, mountingHeightM) == 16);
static_assert(offsetof(WaveLibProcPar, smoothingBins) == 24);
static_assert(offsetof(WaveLibProcPar, spectrumSelected) == 32);
static_assert(offsetof(WaveLibProcPar, beamsIncluded) == 36);
static_assert(offsetof(WaveLibProcPar, directionCount) == 40);
static_assert(offsetof(WaveLibProcPar, pressureOffsetDbar) == 44);
static_assert(offsetof(WaveLibProcPar, directionFrom) == 48);
static_assert(offsetof(WaveLibProcPar, waveCellMinDepthPercent) == 49);
static_assert(offsetof(WaveLibProcPar, astDetection) == 53);

static_assert(sizeof(WaveLibBurstHeader) == 57);
static_assert(offsetof(WaveLibBurstHeader, batteryV) == 4);
static_assert(offsetof(WaveLibBurstHeader, temperatureC) == 24);
static_assert(offsetof(WaveLibBurstHeader, cellSizeCounts) == 28);
static_assert(offsetof(WaveLibBurstHeader, noise) == 30);
static_assert(offsetof(WaveLibBurstHeader, setupFlag) == 38);
static_assert(offsetof(WaveLibBurstHeader, reserved39) == 39);
static_assert(offsetof(WaveLibBurstHeader, blankingM) == 43);
static_assert(offsetof(WaveLibBurstHeader, cellSizeM) == 47);
static_assert(offsetof(WaveLibBurstHeader, cells) == 51);
static_assert(offsetof(WaveLibBurstHeader, astTimeOffset) == 55);

static_assert(sizeof(WaveLibSampleProfile) == 4123);
static_assert(offsetof(WaveLibSampleProfile, cells) == 1);
static_assert(offsetof(WaveLibSampleProfile, pressureDbar) == 3);
static_assert(offsetof(WaveLibSampleProfile, astDistanceM) == 7);
static_assert(offsetof(WaveLibSampleProfile, leDistanceM) == 11);
static_assert(offsetof(WaveLibSampleProfile, velocityMmS) == 15);
static_assert(offsetof(WaveLibSampleProfile, amplitude) == 2063);
static_assert(offsetof(WaveLibSampleProfile, correlation) == 3087);
static_assert(offsetof(WaveLibSampleProfile, headingDeg) == 4111);
static_assert(offsetof(WaveLibSampleProfile, rollDeg) == 4115);
static_assert(offsetof(WaveLibSampleProfile, pitchDeg) == 4119);

static_assert(sizeof(PreprocessedSample) == 44);
static_assert(offsetof(PreprocessedSample, byte) == 36);
static_assert(sizeof(WaveLibPreprocessBuffer) == 1441812);
static_assert(offsetof(WaveLibPreprocessBuffer, samples) == 8);
static_assert(offsetof(WaveLibPreprocessBuffer, preset1) == 1441800);
static_assert(offsetof(WaveLibPreprocessBuffer, preset2) == 1441804);
static_assert(offsetof(WaveLibPreprocessBuffer, preset3) == 1441808);

static_assert(sizeof(WaveParameters) == 106);
static_assert(offsetof(WaveParameters, hm0) == 24);
static_assert(offsetof(WaveParameters, mpres) == 56);
static_assert(offsetof(WaveParameters, missing) == 60);
static_assert(offsetof(WaveParameters, bad) == 64);
static_assert(offsetof(WaveParameters, err) == 68);
static_assert(offsetof(WaveParameters, spec) == 72);
static_assert(offsetof(WaveParameters, ast) == 76);
static_assert(offsetof(WaveParameters, ice) == 80);
static_assert(offsetof(WaveParameters, furtherDistance) == 84);
static_assert(offsetof(WaveParameters, waves) == 88);
static_assert(offsetof(WaveParameters, hmean) == 92);
static_assert(offsetof(WaveParameters, cellPos) == 96);
static_assert(offsetof(WaveParameters, carried) == 100);

static_assert(sizeof(WaveBandEstimate) == 42);
static_assert(offsetof(WaveBandEstimate, tm02) == 12);
static_assert(offsetof(WaveBandEstimate, unused) == 32);
static_assert(offsetof(WaveBandEstimate, errorWord) == 36);
static_assert(offsetof(WaveBandEstimate, spectrumType) == 38);

static_assert(sizeof(WaveSpectrumBlock) == 12009);
static_assert(offsetof(WaveSpectrumBlock, frequencies) == 1);
static_assert(offsetof(WaveSpectrumBlock, astFrequencies) == 5);
static_assert(offsetof(WaveSpectrumBlock, values) == 9);
static_assert(sizeof(FullWaveDirSpectrum) == 72000);
static_assert(sizeof(FullDirSpectraWithEnergy) == 72000);

static_assert(sizeof(MeanBurstCurrent) == 16);
static_assert(offsetof(MeanBurstCurrent, speed) == 4);
static_assert(offsetof(MeanBurstCurrent, direction) == 8);

static_assert(sizeof(ScaledEnergySpectra) == 1613);
static_assert(offsetof(ScaledEnergySpectra, pressure) == 12);
static_assert(offsetof(ScaledEnergySpectra, velocity) == 412);
static_assert(offsetof(ScaledEnergySpectra, ast) == 812);
static_assert(offsetof(ScaledEnergySpectra, unused) == 1612);

static_assert(sizeof(SpectraUsed) == 1612);
static_assert(offsetof(SpectraUsed, values) == 12);

extern "C" {

// Set-up. Each takes a copy; a null pointer clears that part of the set-up.
TESSALINAX_API void QV3RTSetInstrumentConfig(const WaveLibInstrumentConfig* config);
TESSALINAX_API void QV3RTSetProcPar(const WaveLibProcPar* par);

// Starts a burst (the previous burst and its results are dropped).
TESSALINAX_API void QV3RTSetWaveHeader(const WaveLibBurstHeader* header);
// Appends one sample to the burst; samples beyond 16,384 are ignored.
TESSALINAX_API void QV3RTSetWaveSampleProfile(const WaveLibSampleProfile* profile);
// Quality control of the burst's first `profiles` samples (gap filling, despiking, depth and
// wave cell); fills `buffer` (count, wave-cell position, entries) when it is not null.
TESSALINAX_API void QV3RTPreProcess(int32_t profiles, WaveLibPreprocessBuffer* buffer);
// Processes the burst. False only when there is nothing to process: no instrument
// configuration, no processing parameters, no usable frequency axis, or no samples.
TESSALINAX_API bool KVProcess(void);

// Results of the last KVProcess (all -9 with kWaveErrNeverProcessed before any).
TESSALINAX_API void KVGetWavePar(WaveParameters* par);
TESSALINAX_API void KVGetWaveSpectrum(WaveSpectrumBlock* block);
TESSALINAX_API void KVGetMeanBurstCurrent(MeanBurstCurrent* current);
TESSALINAX_API void KVGetBandEst(WaveBandEstimate* band);
TESSALINAX_API void KVGetScaledEnergySpecAllType(ScaledEnergySpectra* spectra);

// Directional results: one row per frequency of the main axis, one column per compass
// direction ("From"/"To" as set), the maximum-entropy distribution of the frequency's
// Fourier coefficients in 1/degree (each row times 4 adds up to 1); "with energy" times the
// spectrum used (m^2/Hz/degree). Rows without coefficients (or energy) are -9.
TESSALINAX_API void KVGetFullWaveDirSpectrum(FullWaveDirSpectrum* spectrum);
TESSALINAX_API void KVGetFullDirSpectraWithEnergy(FullDirSpectraWithEnergy* spectra);
// Hand-back of a stored burst for the directional computations. The block is checked
// (counts within 0..200); its coefficients (arrays 10-13, values outside -1..1 count as
// missing) become the basis of the directional spectra, and the library's spectrum block
// becomes this block with arrays 8 and 9 filled again from them. False when unusable.
// The energy is that of KVSetSpectraUsed, else of the array the selected spectrum names.
TESSALINAX_API bool KVSetFourierCoefficientSpectra(const WaveSpectrumBlock* block);
// Selects the energy spectrum of the directional computations (counts checked, kept).
TESSALINAX_API void KVSetSpectraUsed(const SpectraUsed* used);

}  // extern "C"
