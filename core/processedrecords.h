// The processed records of a processed file (.klb): the current profile
// 0x6A and the wave records 0x60 (parameters), 0x61 (bands), 0x62 (energy
// spectrum), 0x63 (Fourier coefficients) and 0x68 (surface-tracking
// samples). One description serves the processing run that writes them and
// the record classes that decode them.
//
// Offsets are bytes from the sync byte; bytes 4-9 hold the BCD clock. A
// scaled field holds value x scale truncated toward zero; a reader takes the
// stored number times 1 / scale. The libraries' missing value -9 has a marker
// per coding (0xFFFF unsigned, 0x8000 signed, 0x80000000 or 0xFFFFFFFF in
// 32 bits) and decodes to -9 again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/recordframe.h"
#include "platform/base/bytes.h"
#include "platform/wavelib/Tessalinax.h"

// The missing value of the libraries' float fields.
inline constexpr float kProcessedMissing = -9.0f;

inline constexpr uint16_t kProcessedMissingU16 = 0xFFFF;
inline constexpr int16_t kProcessedMissingS16 = -32768;
inline constexpr uint32_t kProcessedMissingS32 = 0x80000000u;
inline constexpr uint32_t kProcessedMissingDistance = 0xFFFFFFFFu;

// How a field of a library block lies in a record.
enum class ProcessedCoding : uint8_t {
    U16,         // float: unsigned 16-bit value x scale, 0xFFFF missing
    S16,         // float: signed 16-bit value x scale, -32768 missing
    S32,         // float: signed 32-bit value x scale, 0x80000000 missing
    Distance32,  // float: 32-bit value x scale, 0xFFFFFFFF missing; read unsigned
    Int8,        // int32: its low byte, read zero-extended
    Int16,       // int32: its low 16 bits, read zero-extended
    Int32,       // int32: all 32 bits
    Word16,      // uint16: as it is
};

// One field: where it lies in the record and in the library's packed block.
struct ProcessedField {
    uint16_t recordOffset;
    ProcessedCoding coding;
    uint16_t blockOffset;
    int32_t scale;  // 1 for the integer codings
};

// Decodes each field from the record (its offset plus base) into the block,
// given as its bytes. A field the reader does not hold reads as 0 (so a
// scaled 16-bit field reads as 0, not as missing).
void DecodeProcessedFields(const CByteReader& record, std::span<const ProcessedField> fields,
                           void* block, size_t blockSize, size_t base = 0);
template <class Block>
void DecodeProcessedFields(const CByteReader& record, std::span<const ProcessedField> fields,
                           Block& block, size_t base = 0) {
    DecodeProcessedFields(record, fields, &block, sizeof(Block), base);
}

// ---------------------------------------------------------------------------
// Current profile 0x6A: B beams and C cells, n = B x C; every per-beam array
// beam-major (index beam x C + cell).

inline constexpr uint8_t kProcessedProfileId = 0x6A;
inline constexpr size_t kProcessedProfileMsOffset = 10;  // milliseconds word
inline constexpr size_t kProcessedProfileBeamsOffset = 12;
inline constexpr size_t kProcessedProfileCellsOffset = 13;
inline constexpr size_t kProcessedProfileHeaderBytes = 14;
// Velocities are mm/s whatever the velocity scaling of the source records.
inline constexpr double kProcessedProfileVelocityUnit = 0.001;   // m/s per count
inline constexpr int32_t kProcessedProfileSnrScale = 100;        // dB, U16
inline constexpr int32_t kProcessedProfileSpeedScale = 1000;     // m/s, U16
inline constexpr int32_t kProcessedProfileDirectionScale = 100;  // degrees, U16
inline constexpr int32_t kProcessedProfileDistanceScale = 1000;  // m, U16

struct ProcessedProfileLayout {
    size_t velocity;   // int16 per beam and cell
    size_t snr;        // U16 per beam and cell
    size_t reserved;   // zero per beam and cell, 16 bits each
    size_t beamFlags;  // byte per beam and cell
    size_t speed;      // U16 per cell
    size_t direction;  // U16 per cell
    size_t distance;   // U16 per cell
    size_t cellFlags;  // byte per cell
    size_t quality;    // byte per cell: 3 good, 1 flagged
    size_t size;       // 7n + 8C + 16 rounded up to even; checksum in the last word
};
// The layout for 0-4 beams and 0-256 cells (larger counts are clamped).
ProcessedProfileLayout GetProcessedProfileLayout(int beams, int cells);
// The cells of a profile record of `size` bytes: its cell byte, where a 0 in
// a record of exactly the 256-cell size stands for 256 (the byte holds the
// count's low 8 bits). -1 when the header is not there.
int GetProcessedProfileCells(const uint8_t* record, size_t size);

// ---------------------------------------------------------------------------
// Wave records. Byte 10 is the spectrum type (0x60, 0x61, 0x62), byte 11 the
// processing method (0x60, 0x61, 0x63).

inline constexpr size_t kWaveRecordTypeOffset = 10;
inline constexpr size_t kWaveRecordMethodOffset = 11;

// 0x60, 80 bytes: WaveParameters and the mean burst current in polar form.
inline constexpr uint8_t kWaveParametersId = 0x60;
inline constexpr size_t kWaveParametersSize = 80;
inline constexpr ProcessedField kWaveParameterFields[] = {
    {10, ProcessedCoding::Int8, offsetof(WaveParameters, spec), 1},
    {12, ProcessedCoding::U16, offsetof(WaveParameters, hm0), 1000},
    {14, ProcessedCoding::U16, offsetof(WaveParameters, h3), 1000},
    {16, ProcessedCoding::U16, offsetof(WaveParameters, h10), 1000},
    {18, ProcessedCoding::U16, offsetof(WaveParameters, hmax), 1000},
    {20, ProcessedCoding::U16, offsetof(WaveParameters, tm02), 100},
    {22, ProcessedCoding::U16, offsetof(WaveParameters, tp), 100},
    {24, ProcessedCoding::U16, offsetof(WaveParameters, tz), 100},
    {26, ProcessedCoding::U16, offsetof(WaveParameters, dirTp), 100},
    {28, ProcessedCoding::U16, offsetof(WaveParameters, sprTp), 100},
    {30, ProcessedCoding::U16, offsetof(WaveParameters, mdir), 100},
    {32, ProcessedCoding::U16, offsetof(WaveParameters, ui), 65535},
    {34, ProcessedCoding::S32, offsetof(WaveParameters, mpres), 1000},
    {38, ProcessedCoding::Int16, offsetof(WaveParameters, missing), 1},
    {40, ProcessedCoding::Int16, offsetof(WaveParameters, bad), 1},
    {46, ProcessedCoding::Int32, offsetof(WaveParameters, err), 1},
    {50, ProcessedCoding::Distance32, offsetof(WaveParameters, ast), 1000},
    {54, ProcessedCoding::Distance32, offsetof(WaveParameters, ice), 1000},
    {58, ProcessedCoding::U16, offsetof(WaveParameters, furtherDistance), 1000},
    {60, ProcessedCoding::U16, offsetof(WaveParameters, t3), 100},
    {62, ProcessedCoding::U16, offsetof(WaveParameters, t10), 100},
    {64, ProcessedCoding::U16, offsetof(WaveParameters, tmax), 100},
    {66, ProcessedCoding::U16, offsetof(WaveParameters, hmean), 1000},
    {68, ProcessedCoding::Int16, offsetof(WaveParameters, waves), 1},
    {70, ProcessedCoding::U16, offsetof(WaveParameters, cellPos), 100},
};
inline constexpr ProcessedField kMeanCurrentFields[] = {
    {42, ProcessedCoding::U16, offsetof(MeanBurstCurrent, speed), 1000},
    {44, ProcessedCoding::U16, offsetof(MeanBurstCurrent, direction), 100},
};

// 0x61, 48 bytes: one WaveBandEstimate.
inline constexpr uint8_t kWaveBandsId = 0x61;
inline constexpr size_t kWaveBandsSize = 48;
inline constexpr ProcessedField kWaveBandFields[] = {
    {10, ProcessedCoding::Int8, offsetof(WaveBandEstimate, spectrumType), 1},
    {12, ProcessedCoding::U16, offsetof(WaveBandEstimate, lowFrequencyHz), 1000},
    {14, ProcessedCoding::U16, offsetof(WaveBandEstimate, highFrequencyHz), 1000},
    {16, ProcessedCoding::U16, offsetof(WaveBandEstimate, hm0), 1000},
    {18, ProcessedCoding::U16, offsetof(WaveBandEstimate, tm02), 100},
    {20, ProcessedCoding::U16, offsetof(WaveBandEstimate, tp), 100},
    {22, ProcessedCoding::U16, offsetof(WaveBandEstimate, dirTp), 100},
    {24, ProcessedCoding::U16, offsetof(WaveBandEstimate, sprTp), 100},
    {26, ProcessedCoding::U16, offsetof(WaveBandEstimate, mdir), 100},
    {28, ProcessedCoding::Word16, offsetof(WaveBandEstimate, errorWord), 1},
};

// The frequency words of 0x62 and 0x63: count, then start, end and step in
// millihertz.
inline constexpr size_t kWaveFrequencyCountOffset = 12;
inline constexpr size_t kWaveFrequencyStartOffset = 14;
inline constexpr size_t kWaveFrequencyEndOffset = 16;
inline constexpr size_t kWaveFrequencyStepOffset = 18;

// 0x62, 2N + 44 bytes: one scaled energy spectrum. A value v is
// v x multiplier x 0.0001 / 65535 m^2/Hz; 0xFFFF missing.
inline constexpr uint8_t kWaveSpectrumId = 0x62;
inline constexpr size_t kWaveSpectrumMultiplierOffset = 38;
inline constexpr size_t kWaveSpectrumValuesOffset = 42;

// 0x63, 8N + 32 bytes: the arrays A1, B1, A2, B2 of N values each, S16.
inline constexpr uint8_t kFourierCoefficientsId = 0x63;
inline constexpr size_t kFourierArraysOffset = 30;
inline constexpr int kFourierArrays = 4;  // from kWaveArrayA1 on
inline constexpr int32_t kFourierScale = 32767;

// 0x68, 26N + 20 bytes: N preprocessed samples of 26 bytes from byte 16.
inline constexpr uint8_t kWaveAstSamplesId = 0x68;
inline constexpr size_t kWaveAstCountOffset = 12;
inline constexpr size_t kWaveAstCellPositionOffset = 14;
inline constexpr int32_t kWaveAstCellPositionScale = 100;  // m, U16
inline constexpr size_t kWaveAstSamplesOffset = 16;
inline constexpr size_t kWaveAstSampleBytes = 26;
inline constexpr size_t kWaveAstFixedBytes = 20;
// The most samples whose record size still fits the 16-bit size word.
inline constexpr int kWaveAstMaxSamples =
    static_cast<int>((kMaxValidRecordSize - kWaveAstFixedBytes) / kWaveAstSampleBytes);
// The eight bytes (amplitudes and correlations of four beams) at this offset
// of a sample copy PreprocessedSample::byte.
inline constexpr size_t kWaveAstSampleByteOffset = 18;
// Offsets within a sample and within PreprocessedSample.
inline constexpr ProcessedField kWaveAstSampleFields[] = {
    {0, ProcessedCoding::S16, offsetof(PreprocessedSample, value) + 0, 100},    // heading
    {2, ProcessedCoding::S16, offsetof(PreprocessedSample, value) + 4, 100},    // pitch
    {4, ProcessedCoding::S16, offsetof(PreprocessedSample, value) + 8, 100},    // roll
    {6, ProcessedCoding::U16, offsetof(PreprocessedSample, value) + 12, 100},   // AST distance
    {8, ProcessedCoding::U16, offsetof(PreprocessedSample, value) + 16, 100},   // pressure
    {10, ProcessedCoding::S16, offsetof(PreprocessedSample, value) + 20, 100},  // velocity 1
    {12, ProcessedCoding::S16, offsetof(PreprocessedSample, value) + 24, 100},
    {14, ProcessedCoding::S16, offsetof(PreprocessedSample, value) + 28, 100},
    {16, ProcessedCoding::S16, offsetof(PreprocessedSample, value) + 32, 100},  // velocity 4
};
