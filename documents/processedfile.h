// The processed data file (.klb) that a processing run writes beside its
// raw plan file, and the builders of its parts.
//
// Layout: the hardware (48 bytes), head (224) and user (512) configuration
// blocks, checksums recomputed, with the processing settings in the user
// block; for a plan file of the newer instruments its configuration-text
// record, copied whole; then, in the order of the plan file's records, each
// current record of the window unchanged followed by its processed profile
// 0x6A, and for each processed wave burst the records 0x60, 0x61 (first band
// estimate), 0x61 (second), 0x62 (each spectrum present: types 0, 1, 3),
// 0x68 and 0x63. Nothing else, no trailer. The record layouts are those of
// core/processedrecords.h, which the record classes decode.
//
// Each record builder appends one whole record to a byte buffer: built in a
// zeroed area, framed (sync 0xA5, id, size in words) and checksummed last.
// They depend only on their arguments, so a burst built on any thread gives
// the same bytes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/kvconf.h"
#include "core/processedrecords.h"
#include "currentqc/Quorvel.h"
#include "platform/base/saturate.h"
#include "platform/wavelib/Tessalinax.h"

class CWaveDataEx;

using ProcessedBytes = std::vector<uint8_t>;
// A record's six-byte BCD clock (minute, second, day, hour, year, month).
using ProcessedClock = std::span<const uint8_t, 6>;

// ---------------------------------------------------------------------------
// Value encodings of the records: v the value, k the scale. The libraries'
// values are single precision, and so is the product v x k (0.02 Hz x 1000
// is 20, not 19.99...).

// Inline: the writers encode every cell and every burst sample with them.

// The libraries' missing value -9, within 0.0001.
inline bool IsProcessedMissing(double v) { return std::fabs(v - kProcessedMissing) < 0.0001; }
// 0xFFFF for the missing value; else v x k truncated toward zero, 0 for a
// negative product (the fields hold no negative values) and 65534 at most.
inline uint16_t EncodeU16(float v, float k) {
    constexpr uint16_t kLargest = 65534;  // 65535 is the missing marker
    if (IsProcessedMissing(v)) return kProcessedMissingU16;
    const double x = v * k;  // a single-precision product
    if (x >= kLargest) return kLargest;
    return SaturateCast<uint16_t>(x);  // negative and NaN give 0
}
// -32768 (0x8000) for the missing value; else v x k truncated toward zero
// and saturated into -32767 .. 32767, so that no value reads as missing.
inline int16_t EncodeS16(float v, float k) {
    constexpr double kLimit = 32767.0;  // -32768 is the missing marker
    if (IsProcessedMissing(v)) return kProcessedMissingS16;
    const double x = v * k;
    return SaturateCast<int16_t>(std::clamp(x, -kLimit, kLimit));
}
// `missing` (0x80000000 or 0xFFFFFFFF) for the missing value; else v x k
// truncated toward zero and saturated into the signed 32-bit range without
// 0x80000000.
inline int32_t EncodeS32(float v, float k, uint32_t missing) {
    constexpr double kLimit = 2147483647.0;
    if (IsProcessedMissing(v)) return static_cast<int32_t>(missing);
    const double x = v * k;
    return SaturateCast<int32_t>(std::clamp(x, -kLimit, kLimit));
}

// ---------------------------------------------------------------------------
// The processing settings in the user block (byte offsets in the block).

struct ProcessingSettingsValues {
    // Current-data quality control.
    double lowSnrThresholdDb = 0.0;         // 344, x 10
    double sidelobeFraction = 0.0;          // 346, x 100
    double sidelobeFraction2 = 0.0;         // 348, x 100
    double echoSpikeThresholdDb = 0.0;      // 350, x 10
    double velocityVariationStdDevs = 0.0;  // 352, x 10
    int sidelobeReference = 0;              // 358 bit 0: 0 surface, 1 bottom
    bool removeTiltEffects = false;         // 358 bit 1
    bool beamRejectionEnabled = false;      // 358 bits 2 and 3
    bool sidelobeTest = false;              // 358 bit 4
    bool lowSnrTest = false;                // 358 bit 5
    bool echoSpikeTest = false;             // 358 bit 6
    bool velocityVariationTest = false;     // 358 bit 7
    bool correlationTest = false;           // 358 bit 8
    int beamsUsedMask = 0;                  // 360
    int correlationThresholdPercent = 0;    // 362
    // Wave processing.
    int waveMethod = 0;              // 384: 1 PUV, 2 SUV, 3 MLM, 4 MLMST
    double startFrequency = 0.0;     // 386, Hz x 1000
    double endFrequency = 0.0;       // 388 and 424
    double astStartFrequency = 0.0;  // 390
    double astEndFrequency = 0.0;    // 392 and 422
    double frequencyStep = 0.0;      // 394
    double compassOffsetDeg = 0.0;   // 398 and 354, x 10, signed
    double pressureOffset = 0.0;     // 410 and 356, dbar x 1000, signed
    int smoothing = 0;               // 400 and 402
    int spectrumType = 0;            // 404
    int directionBeamMask = 0;       // 406
};

// Writes the values through the configuration's setters: scaled values
// truncated toward zero (0.29 x 100 is stored as 28), integers as their low
// 16 bits; the other bits of word 358 and every other word are kept.
void StoreProcessingSettings(CKvConf& conf, const ProcessingSettingsValues& values);

// ---------------------------------------------------------------------------
// The head of the file.

// The three blocks of conf with their checksums recomputed (784 bytes), then
// the configuration-text record when one is given (a plan file of the newer
// instruments: CFileInfo::GetTextRecord).
ProcessedBytes BuildProcessedFileHead(const CKvConf& conf, std::span<const uint8_t> textRecord);

// The user-block words that the wave records repeat.
struct ProcessedWaveSettings {
    uint8_t method = 0;  // low byte of word 384
    // Millihertz: words 386, 388, 390, 392 and 394.
    uint16_t startMhz = 0;
    uint16_t endMhz = 0;
    uint16_t astStartMhz = 0;
    uint16_t astEndMhz = 0;
    uint16_t stepMhz = 0;
};
// The settings as the user block of conf holds them (the blocks written at
// the head of the file).
ProcessedWaveSettings GetProcessedWaveSettings(const CKvConf& conf);

// Frequencies of a spectrum or Fourier record: (end - start) / step + 1 in
// whole millihertz; 0 when the step is 0 or the end lies below the start; at
// most `capacity`, the values the library's arrays hold.
int GetProcessedFrequencyCount(uint16_t startMhz, uint16_t endMhz, uint16_t stepMhz, int capacity);

// ---------------------------------------------------------------------------
// Records. Each returns false, appending nothing, when it cannot build its
// record from what it is given.

// The record unchanged: its size word x 2 bytes (false when that is below
// the frame or beyond `available`).
bool AppendSourceRecord(ProcessedBytes& out, const uint8_t* record, size_t available);

// The processed profile 0x6A of a current record: its clock (bytes 4-9) and,
// for 0x2A and 0x2B, its milliseconds; beams and cells of the run's data
// description (1-4 and 1-256); velocities, SNR, speed, direction, distance,
// flags and quality codes of the last quality call.
bool BuildCurrentProfileRecord(ProcessedBytes& out, const uint8_t* source, size_t available,
                               int beams, int cells, const CurrentQcFlags& flags,
                               const CurrentQcResult& result);

// The mean of two processed profiles, into the first, in place: the profile
// that stands in for one missing ensemble between them. The time is the
// midpoint of the two (milliseconds included); velocities, SNR and speeds
// are the means of the two, and a value missing in either stays missing;
// directions are averaged along the shorter arc; the flags of both are
// or-ed; a cell flagged (quality code 1) in either is flagged; distances
// are the first's. Both must be whole 0x6A records of the same beams,
// cells and size (first holds firstSize bytes, second secondSize); false,
// with nothing changed, otherwise.
bool AverageProcessedProfileRecords(uint8_t* first, size_t firstSize, const uint8_t* second,
                                    size_t secondSize);

bool BuildWaveParametersRecord(ProcessedBytes& out, ProcessedClock clock,
                               const ProcessedWaveSettings& settings,
                               const WaveParameters& parameters, const MeanBurstCurrent& current);
bool BuildWaveBandRecord(ProcessedBytes& out, ProcessedClock clock,
                         const ProcessedWaveSettings& settings, const WaveBandEstimate& band);
// Spectrum type 0 (pressure), 1 (velocity) or 3 (AST); false when the
// spectrum block does not mark that spectrum present.
bool BuildWaveSpectrumRecord(ProcessedBytes& out, ProcessedClock clock,
                             const ProcessedWaveSettings& settings, int spectrumType,
                             const WaveSpectrumBlock& spectrum, const ScaledEnergySpectra& scaled);
// The preprocessed samples, as many as the size word can frame.
bool BuildWaveAstRecord(ProcessedBytes& out, ProcessedClock clock,
                        const WaveLibPreprocessBuffer& samples);
bool BuildFourierCoefficientsRecord(ProcessedBytes& out, ProcessedClock clock,
                                    const ProcessedWaveSettings& settings,
                                    const WaveSpectrumBlock& spectrum);

// What the wave records of one burst are built from.
struct WaveBurstResults {
    const WaveParameters& parameters;
    const WaveBandEstimate& firstBand;
    const WaveBandEstimate& secondBand;
    const MeanBurstCurrent& current;
    const WaveSpectrumBlock& spectrum;
    const ScaledEnergySpectra& scaled;
    const WaveLibPreprocessBuffer& samples;
};
// The results that the wave record holds after processing a burst.
WaveBurstResults GetWaveBurstResults(const CWaveDataEx& wave);

// Every record of a processed burst in the file's order: 0x60, 0x61, 0x61,
// 0x62 for each spectrum present, 0x68, 0x63. Returns the records appended.
int BuildWaveBurstRecords(ProcessedBytes& out, ProcessedClock clock,
                          const ProcessedWaveSettings& settings, const WaveBurstResults& results);
// The same with the clock of the burst's header.
int BuildWaveBurstRecords(ProcessedBytes& out, const ProcessedWaveSettings& settings,
                          const CWaveDataEx& wave);
