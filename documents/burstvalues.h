// The value ids of the wave documents and the wave graphs, one numbering for
// both, and the small rules of the wave getters that do not need a
// document.
//
//   8-45     per sample of the shown burst (index: the sample number), read
//            at the last cell below the surface
//   100-117  burst header values (index ignored)
//   200      bursts found by the last index scan
//   201-214  burst quality: missing and bad samples (%), the error flags
//   215-241  wave parameters of the processed burst, with the spectra by
//            frequency (index: the frequency index) at 230-236 and 242-245
//   237      surface-tracking correlation, per sample through the series
//
// Every value is a 32-bit float; -99999 (kPlotMissingValue) is missing.
#pragma once

#include <cstdint>

enum WaveValueId : int {
    kWaveVelocityBeam1 = 8,      // 8-11, m/s
    kWaveSnrBeam1 = 12,          // 12-15, amplitude counts x 0.5
    kWaveAmplitudeBeam1 = 17,    // 17-20, counts
    kWaveCorrelationBeam1 = 22,  // 22-25, %
    kWaveSamplePressure = 27,
    kWaveLeQuality = 33,  // the sample's second quality word
    kWaveAstQuality = 38,
    kWaveAstDistance = 39,  // missing while the AST quality is 0
    kWaveLeadingEdge = 45,  // missing while the LE quality is 0

    kWaveBattery = 100,
    kWaveHeading = 101,
    kWavePitch = 102,
    kWaveRoll = 103,
    kWaveTemperature = 104,
    kWaveSoundSpeed = 105,
    kWaveBlanking = 106,      // m
    kWaveCellSize = 107,      // m
    kWaveCellPosition = 108,  // of the wave parameters, taken as it is
    kWaveMinPressure = 109,
    kWaveMaxPressure = 110,
    kWavePressureRange = 111,
    kWaveNoiseBeam1 = 112,  // 112-115, counts
    kWaveAstWindowStart = 116,
    kWaveAstWindowSize = 117,

    kWaveBurstCounter = 200,
    kWaveMissingSamples = 201,  // % of 2 x samples per burst
    kWaveBadSamples = 202,
    kWaveFirstFlag = 203,  // 203-214: error bit (id - 203) set gives id - 202
    kWaveLastFlag = 214,

    kWaveHm0 = 215,
    kWaveH10 = 216,
    kWaveHmax = 217,
    kWaveH3 = 218,
    kWaveT3 = 219,
    kWaveT10 = 220,
    kWaveTmax = 221,
    kWaveTp = 222,
    kWaveTm02 = 223,
    kWaveAstLevel = 224,
    kWaveDirTp = 225,
    kWaveSprTp = 226,
    kWaveMeanDirection = 227,
    kWaveUi = 228,  // the block's value after the mean direction
    kWaveMeanPressure = 229,
    kWaveUsedSpectrum = 230,   // 230 and 231: the spectrum the parameters come from
    kWaveUsedSpectrum2 = 231,  // (the spectrogram scales it to its largest value)
    kWaveVelocitySpectrum = 232,
    kWavePressureSpectrum = 233,
    kWaveAstSpectrum = 234,  // on the surface-tracking frequency axis
    kWaveDirection = 235,
    kWaveSpread = 236,
    kWaveAstCorrelation = 237,
    kWaveTz = 238,
    kWaveHmean = 239,
    kWaveCellPos = 240,
    kWaveIce = 241,
    kWaveBeam1Spectrum = 242,  // 242-245
};

// Error bits of the wave parameters that the getters test.
inline constexpr int32_t kWaveFlagUnreliable = 1 << 4;
inline constexpr int32_t kWaveFlagNeverProcessed = 1 << 5;
inline constexpr int32_t kWaveFlagAstOutOfBounds = 1 << 6;

// A directional spread at or above this (degrees) is no spread: missing.
inline constexpr float kWaveSpreadLimit = 150.0f;
// The spectrum getters' limit of the spread, which they show as missing
// above it.
inline constexpr float kWaveSpectrumSpreadLimit = 100.0f;
// The value of a directional spectrum cell without energy.
inline constexpr float kWaveNoEnergy = 1e-7f;

// The contour step of a directional spectrum whose largest value is
// largest, over d directions: 0.25 without a positive value (or without
// directions); else, for the smallest p = 0, 1, 2, ... with
// 10^p x largest / d >= 1, that quotient taken up to the next integer
// (roundUp) or to the nearest one (halves away from zero), over 10^p.
double DirectionSpectrumScale(double largest, int directions, bool roundUp);

// The nearest integer, halves away from zero, of a count computed from
// file values: within the int range.
int32_t NearestCount(double v);
