// The classic instruments' configuration: three checksummed blocks (hardware
// 48 bytes, head 224 bytes, user 512 bytes) in the classic record frame, plus
// the instrument family worked out from their serial numbers.
//
// Every field is described once in the tables below (block, byte offset,
// width and signedness, bit position, scale, rounding); the named accessors
// are thin wrappers generated from those rows, so a field is one row.
// Getters return the field (16-bit words zero- or sign-extended as the row
// says, 32-bit fields unsigned, scaled fields as doubles: raw times scale).
// Setters store the low bits of the value; scaled setters multiply by the
// inverse scale, truncate toward zero (or round half away from zero where the
// row says so) and saturate to the field's range. Setters never touch a
// checksum: every block output recomputes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

// Instrument family codes kept by CKvConf.
enum InstrumentFamily : int {
    // Value 0 is also the initial value of m_family and what Clear leaves behind, so GetFamily
    // cannot tell an instrument of this family from one whose family was never worked out.
    kFamilyPointCurrentMeter = 0,  // also the fallback
    kFamilyVelocimeter = 1,
    kFamilyProfiler = 2,
    kFamilyWave = 3,
    kFamilySmallCurrentMeter = 4,
    kFamilyLongRangeProfiler = 5,
    kFamilyLabVelocimeter = 6,
};

// The sizes count the whole record, frame included. The table rows stay inside it: they start at
// offset 4, after sync, id and size, and the highest fields end at byte 45 of the hardware block,
// 221 of the head block and 509 of the user block. A new row has to keep clear of the first four
// bytes and of the last two, which no row covers.
inline constexpr size_t kHardwareBlockSize = 48;
inline constexpr size_t kHeadBlockSize = 224;
inline constexpr size_t kUserBlockSize = 512;
// All three blocks begin with this same byte, so it shows that a record is present but not which
// one; the id that follows tells them apart.
inline constexpr uint8_t kBlockSync = 0xA5;
inline constexpr uint8_t kHardwareBlockId = 0x05;
inline constexpr uint8_t kHardwareBlockIdAlt = 0xFD;  // accepted on input
inline constexpr uint8_t kHeadBlockId = 0x04;
// The user id equals a zeroed byte. In a cleared buffer the id therefore already looks right, and
// the sync byte has to be tested with it before a user block counts as present.
inline constexpr uint8_t kUserBlockId = 0x00;
inline constexpr uint16_t kBlockChecksumSeed = 0xB58C;

// Option words of the hardware block (offset 30).
inline constexpr uint16_t kOptionAst = 0x4321;
// These are complete 16-bit values, not masks. Their bits overlap (0x4321 & 0x89AB is 0x0121, not
// 0), so they have to be compared for equality, and the word can hold one of them at a time.
inline constexpr uint16_t kOptionWaveProcessing = 0x89AB;
inline constexpr uint16_t kOptionIce = 0xC7A4;
inline constexpr uint16_t kOptionHighResolution = 0x6767;
inline constexpr uint16_t kOption5678 = 0x5678;
inline constexpr uint16_t kPlusOptionWord = 0xABCD;

// Names one of the three byte arrays. The generated accessors paste the bare row name behind
// KvBlock::, so renaming an enumerator means changing the table rows as well.
enum class KvBlock : uint8_t { Hardware, Head, User };
// Gives both the width (1, 2, 2 and 4 bytes) and the way the bits are widened: the word 0xFFFF is
// 65535 as U16 but -1 as I16. The distinction matters for offsets that may be negative, such as
// the compass and pressure offsets.
enum class KvType : uint8_t { U8, U16, I16, U32 };

// One field of a block. copy: a second offset that setters write as well
// (0 = none); getters read the first.
struct KvField {
    // The accessor macros fill these structs by position, so the order of the members is part of
    // the contract with them. The offset counts bytes from the start of the record, and the
    // field's full width has to fit in the block from there.
    KvBlock block;
    uint16_t offset;
    KvType type;
    // Zero can mean "no copy" because offset 0 holds the sync byte and so is no field's place.
    // With a copy, one setter keeps two places equal: SetWaveSmoothing writes 402 and 400, while
    // GetWaveSmoothing reads 402 only.
    uint16_t copy = 0;
};
// A field of count bits starting at bit shift of a 16-bit word.
struct KvBits {
    // Rows may describe overlapping bits. In user word 68, bit 4 is the seasonal-sampling flag and
    // also the low bit of the two-bit code at shift 4, so SetHrCode45(1) makes
    // IsSeasonalSamplingEnabled return 1. Check the other rows of the same offset before changing
    // a bit's use.
    KvBlock block;
    uint16_t offset;
    uint8_t shift;
    // Shift plus count must not exceed 16. Shift 5 with count 2 covers bits 5 and 6, mask 0x60;
    // shift 14 with count 2 reaches the top bit of the word.
    uint8_t count;
};
// A scaled field: value = raw * scale; raw = value * inverse.
struct KvScaled {
    // The inverse is kept beside the scale because the factors 10, 100, 1000 and 10000 are exact
    // as doubles while 0.1, 0.01, 0.001 and 0.0001 are not. Both must be changed together, or a
    // value written will not read back as the same quantity.
    KvField field;
    double scale;
    double inverse;
    // The choice shows in the last count. With an inverse of 1000, 1.2346 gives 1234.6, stored as
    // 1235 when rounded and as 1234 when truncated. Of the scaled rows only the stage offset
    // rounds.
    bool round;  // round half away from zero instead of truncating
};

// An int holds the full range of the 8-bit and 16-bit types, negative I16 values included, but not
// the upper half of a 32-bit field. Rows of type U32, the two interval names at user offset 54,
// therefore use uint32_t for both getter and setter.
template <KvType T>
using KvValue = std::conditional_t<T == KvType::U32, uint32_t, int>;

// ---------------------------------------------------------------------------
// Field tables. H = hardware block, D = head block, U = user block.
// Plain words: X(getter, setter, block, offset, type)
#define KV_WORDS(X)                                                                   \
    X(GetT1, SetT1, User, 4, U16)                                                     \
    X(GetT2, SetT2, User, 6, U16)                                                     \
    X(GetT3, SetT3, User, 8, U16)                                                     \
    X(GetT4, SetT4, User, 10, U16)                                                    \
    X(GetT5, SetT5, User, 12, U16)                                                    \
    X(GetNumberOfPings, SetNumberOfPings, User, 14, U16)                              \
    X(GetAverageInterval, SetAverageInterval, User, 16, U16)                          \
    X(GetNumberOfBeams, SetNumberOfBeams, User, 18, U16)                              \
    X(GetSystem11, SetSystem11, User, 24, U16)                                        \
    X(GetImuDataType, SetImuDataType, User, 24, U8)                                   \
    X(GetSystem12, SetSystem12, User, 26, U16)                                        \
    X(GetSystem12Low, SetSystem12Low, User, 26, U8)                                   \
    X(GetSystem12High, SetSystem12High, User, 27, U8)                                 \
    X(GetSystem13, SetSystem13, User, 28, U16)                                        \
    X(GetCompassUpdateRate, SetCompassUpdateRate, User, 30, U16)                      \
    X(GetCoordinateSystem, SetCoordinateSystem, User, 32, U16)                        \
    X(GetNumberOfCells, SetNumberOfCells, User, 34, U16)                              \
    X(GetCellSizeCounts, SetCellSizeCounts, User, 36, U16)                            \
    X(GetMeasurementInterval, SetMeasurementInterval, User, 38, U16)                  \
    X(GetWrapMode, SetWrapMode, User, 46, U16)                                        \
    X(GetDiagnosticsInterval, SetDiagnosticsInterval, User, 54, U32)                  \
    X(GetWaveInterval, SetWaveInterval, User, 54, U32)                                \
    X(GetDiagnosticsSamples, SetDiagnosticsSamples, User, 62, U16)                    \
    X(GetDiagnosticsCellOrBeams, SetDiagnosticsCellOrBeams, User, 64, U16)            \
    X(GetDiagnosticsPings, SetDiagnosticsPings, User, 66, U16)                        \
    X(GetBeamRejectionMask, SetBeamRejectionMask, User, 360, U16)                     \
    X(GetCorrelationThresholdPercent, SetCorrelationThresholdPercent, User, 362, U16) \
    X(GetT3Lag2, SetT3Lag2, User, 376, U16)                                           \
    X(GetT2Lag2, SetT2Lag2, User, 378, U16)                                           \
    X(GetWaveSamplesPerRecord, SetWaveSamplesPerRecord, User, 380, U16)               \
    X(GetImmDeviceId, SetImmDeviceId, User, 382, U16)                                 \
    X(GetWaveProcessingMethod, SetWaveProcessingMethod, User, 384, U16)               \
    X(GetWaveSpectrumType, SetWaveSpectrumType, User, 404, U16)                       \
    X(GetWaveBeamMask, SetWaveBeamMask, User, 406, U16)                               \
    X(GetSeasonInterval, SetSeasonInterval, User, 428, U16)                           \
    X(GetSeasonInterval2, SetSeasonInterval2, User, 432, U16)                         \
    X(GetDelayedStart, SetDelayedStart, User, 434, U16)                               \
    X(GetStartCommand, SetStartCommand, User, 464, U16)                               \
    X(GetVelocimeterSystem32, SetSystem32, User, 436, U16)                            \
    X(GetWaveMode, SetWaveMode, User, 436, U16)                                       \
    X(GetVelocimeterSystem33, SetVelocimeterSystem33, User, 438, U16)                 \
    X(GetVelocimeterSystem34, SetVelocimeterSystem34, User, 440, U16)                 \
    X(GetWaveTransmitCounts, SetWaveTransmitCounts, User, 440, U16)                   \
    X(GetStageAverageInterval, SetStageAverageInterval, User, 440, U16)               \
    X(GetLongRangeWordA, SetLongRangeWordA, User, 440, U16)                           \
    X(GetVelocimeterSystem35, SetVelocimeterSystem35, User, 442, U16)                 \
    X(GetWaveBlankingCounts, SetWaveBlankingCounts, User, 442, U16)                   \
    X(GetStageQualityThreshold, SetStageQualityThreshold, User, 442, U16)             \
    X(GetLongRangeWordB, SetLongRangeWordB, User, 442, U16)                           \
    X(GetVelocimeterSystem36, SetVelocimeterSystem36, User, 444, U16)                 \
    X(GetWaveCellSizeCounts, SetWaveCellSizeCounts, User, 444, U16)                   \
    X(GetStagePings, SetStagePings, User, 444, U16)                                   \
    X(GetVelocimeterSystem37, SetVelocimeterSystem37, User, 446, U16)                 \
    X(GetWaveNumberOfSamples, SetWaveNumberOfSamples, User, 446, U16)                 \
    X(GetHemroSystem37, SetHemroSystem37, User, 446, U16)                             \
    X(GetVelocimeterLag1, SetVelocimeterLag1, User, 448, U16)                         \
    X(GetWaveSystem38, SetWaveSystem38, User, 448, U16)                               \
    X(GetAstThreshold, SetAstThreshold, User, 448, U16)                               \
    X(GetHemroSystem38, SetHemroSystem38, User, 448, U16)                             \
    X(GetLongRangeWordC, SetLongRangeWordC, User, 448, U16)                           \
    X(GetVelocimeterLag2, SetVelocimeterLag2, User, 450, U16)                         \
    X(GetWaveSystem39, SetWaveSystem39, User, 450, U16)                               \
    X(GetAstWindowStartWord, SetAstWindowStartWord, User, 450, U16)                   \
    X(GetLongRangeWordD, SetLongRangeWordD, User, 450, U16)                           \
    X(GetSamplesPerBurst, SetSamplesPerBurst, User, 452, U16)                         \
    X(GetAstWindowSizeCounts, SetAstWindowSizeCounts, User, 452, U16)                 \
    X(GetVelocimeterSystem41, SetVelocimeterSystem41, User, 454, U16)                 \
    X(GetLongRangeWordE, SetLongRangeWordE, User, 454, U16)                           \
    X(GetAnalogOutputScale, SetAnalogOutputScale, User, 456, U16)                     \
    X(GetSystem43, SetSystem43, User, 458, U16)                                       \
    X(GetSystem44, SetSystem44, User, 460, U16)                                       \
    X(GetT1Lag2, SetT1Lag2, User, 462, U16)                                           \
    X(GetPhaseToVel1, SetPhaseToVel1, User, 468, U16)                                 \
    X(GetUa1, SetUa1, User, 470, U16)                                                 \
    X(GetUah1, SetUah1, User, 472, U16)                                               \
    X(GetPhaseToVel2, SetPhaseToVel2, User, 474, U16)                                 \
    X(GetUa2, SetUa2, User, 476, U16)                                                 \
    X(GetUah2, SetUah2, User, 478, U16)                                               \
    X(GetLag1, SetLag1, User, 480, U16)                                               \
    X(GetLag2, SetLag2, User, 482, U16)                                               \
    X(GetZCellSystem46, SetZCellSystem46, User, 468, U16)                             \
    X(GetZCellSystem47, SetZCellSystem47, User, 470, U16)                             \
    X(GetZCellSystem48, SetZCellSystem48, User, 472, U16)                             \
    X(GetPollixenSystem46, SetPollixenSystem46, User, 494, U16)                       \
    X(GetPollixenSystem47, SetPollixenSystem47, User, 496, U16)                       \
    X(GetPollixenSystem48, SetPollixenSystem48, User, 498, U16)                       \
    X(GetPollixenSystem49, SetPollixenSystem49, User, 500, U16)                       \
    X(GetPollixenSystem50, SetPollixenSystem50, User, 502, U16)                       \
    X(GetPollixenSystem51, SetPollixenSystem51, User, 504, U16)                       \
    X(GetPollixenSystem52, SetPollixenSystem52, User, 506, U16)                       \
    X(GetPollixenSystem53, SetPollixenSystem53, User, 508, U16)                       \
    X(GetHeadNumberOfBeams, SetHeadNumberOfBeams, Head, 220, U16)                     \
    X(GetWaveSmoothing, SetWaveSmoothing, User, 402, U16, 400)

// Read-only words: X(getter, block, offset, type)
#define KV_WORDS_RO(X)                                 \
    X(GetTimingControl, User, 20, U16)                 \
    X(GetPowerControl, User, 22, U16)                  \
    X(GetHemroSystem32, User, 436, U16)                \
    X(GetWaveCellPositionRaw, User, 438, U16)          \
    X(GetPlanFileFlags, User, 466, U16)                \
    X(GetAnalogInput1CalibrationA1, Hardware, 20, U16) \
    X(GetInternalCodeVersion, Hardware, 22, U16)       \
    X(GetHardwareRevision, Hardware, 24, U16)          \
    X(GetAnalogInput1CalibrationA0, Hardware, 32, I16) \
    X(GetSyncDataOutDelay, Hardware, 34, U8)           \
    X(GetSyncPowerDownDelay, Hardware, 35, U8)         \
    X(GetAnalogInput2CalibrationA1, Hardware, 36, U16) \
    X(GetAnalogInput2CalibrationA0, Hardware, 38, I16)

// One-bit flags: X(getter, setter, block, offset, bit). The getters return
// 1 or 0; the setters clear the bit and set it for a nonzero argument.
#define KV_FLAGS(X)                                                                            \
    X(IsSystem11Bit5, SetSystem11Bit5, User, 24, 5)                                            \
    X(IsTimingControlBit3, SetTimingControlBit3, User, 20, 3)                                  \
    X(IsSyncMaster, SetSyncMaster, User, 20, 10)                                               \
    X(GetPowerControlBit0, SetPowerControlBit0, User, 22, 0)                                   \
    X(GetPowerControlBit1, SetPowerControlBit1, User, 22, 1)                                   \
    X(IsUserSoundSpeedEnabled, SetUserSoundSpeedEnabled, User, 58, 0)                          \
    X(IsDiagnosticsEnabled, SetDiagnosticsEnabled, User, 58, 1)                                \
    X(IsWaveMeasurementEnabled, SetWaveMeasurementEnabled, User, 58, 1)                        \
    X(IsAnalogOutputEnabled, SetAnalogOutputEnabled, User, 58, 2)                              \
    X(IsAdvOutputFormat, SetAdvOutputFormat, User, 58, 3)                                      \
    X(IsVelocityScalingTenthMm, SetVelocityScalingTenthMm, User, 58, 4)                        \
    X(IsSerialOutputEnabled, SetSerialOutputEnabled, User, 58, 5)                              \
    X(IsImuModeEnabled, SetImuModeEnabled, User, 58, 6)                                        \
    X(IsStageMeasurementEnabled, SetStageMeasurementEnabled, User, 58, 7)                      \
    X(IsMode58Bit7, SetMode58Bit7, User, 58, 7)                                                \
    X(IsPowerOutputEnabled, SetPowerOutputEnabled, User, 58, 8)                                \
    X(IsSerialCtInputEnabled, SetSerialCtInputEnabled, User, 58, 9)                            \
    X(IsMode58Bit10, SetMode58Bit10, User, 58, 10)                                             \
    X(IsMode58Bit11, SetMode58Bit11, User, 58, 11)                                             \
    X(IsMode58Bit14, SetMode58Bit14, User, 58, 14)                                             \
    X(IsMode58Bit15, SetMode58Bit15, User, 58, 15)                                             \
    X(IsMode68Bit0, SetMode68Bit0, User, 68, 0)                                                \
    X(IsMode68Bit1, SetMode68Bit1, User, 68, 1)                                                \
    X(IsMode68Bit2, SetMode68Bit2, User, 68, 2)                                                \
    X(IsDelayedStartEnabled, SetDelayedStartEnabled, User, 68, 3)                              \
    X(IsSeasonalSamplingEnabled, SetSeasonalSamplingEnabled, User, 68, 4)                      \
    X(IsDistanceMeasurementEnabled, SetDistanceMeasurementEnabled, User, 68, 8)                \
    X(IsImmEnabled, SetImmEnabled, User, 68, 9)                                                \
    X(IsImmTransmitPowerLow, SetImmTransmitPowerLow, User, 68, 10)                             \
    X(IsImmAsciiFormat, SetImmAsciiFormat, User, 68, 11)                                       \
    X(IsHydrolabInputEnabled, SetHydrolabInputEnabled, User, 68, 12)                           \
    X(IsZCellEnabled, SetZCellEnabled, User, 68, 15)                                           \
    X(IsSidelobeReferenceBottom, SetSidelobeReferenceBottom, User, 358, 0)                     \
    X(IsRemoveTiltEffectsEnabled, SetRemoveTiltEffects, User, 358, 1)                          \
    X(IsBeamRejectionEnabled, SetBeamRejectionEnabled, User, 358, 2)                           \
    X(IsSidelobeRejectionEnabled, SetSidelobeRejectionEnabled, User, 358, 4)                   \
    X(IsLowSnrRejectionEnabled, SetLowSnrRejectionEnabled, User, 358, 5)                       \
    X(IsEchoSpikeRejectionEnabled, SetEchoSpikeRejectionEnabled, User, 358, 6)                 \
    X(IsVelocityVariationRejectionEnabled, SetVelocityVariationRejectionEnabled, User, 358, 7) \
    X(IsCorrelationRejectionEnabled, SetCorrelationRejectionEnabled, User, 358, 8)             \
    X(IsWaveOutputBit0, SetWaveOutputBit0, User, 420, 0)                                       \
    X(IsEnergySpectraOutputEnabled, SetEnergySpectraOutputEnabled, User, 420, 1)               \
    X(IsFourierOutputEnabled, SetFourierOutputEnabled, User, 420, 2)                           \
    X(IsWaveBandOutputEnabled, SetWaveBandOutputEnabled, User, 420, 3)                         \
    X(IsNmeaOutputFormat, SetNmeaOutputFormat, User, 420, 4)                                   \
    X(IsAstFindFirstPeak, SetAstFindFirstPeak, User, 436, 3)                                   \
    X(IsSuvDataCollectionEnabled, SetSuvDataCollectionEnabled, User, 436, 4)                   \
    X(IsIceDataCollectionEnabled, SetIceDataCollectionEnabled, User, 436, 5)                   \
    X(IsLongRangeBit0, SetLongRangeBit0, User, 436, 0)                                         \
    X(IsLongRangeBit1, SetLongRangeBit1, User, 436, 1)

// Read-only flags: X(getter, block, offset, bit)
#define KV_FLAGS_RO(X)                              \
    X(IsAdvDataFormat, User, 58, 3)                 \
    X(IsOnboardWaveProcessingEnabled, User, 68, 14) \
    X(IsSdCardWriteProtected, Hardware, 18, 9)      \
    X(IsSdCardInserted, Hardware, 18, 10)           \
    X(IsSdCardReady, Hardware, 18, 11)              \
    X(IsSdhcCard, Hardware, 18, 12)                 \
    X(IsSdCardSupported, Hardware, 18, 13)          \
    X(IsImuModelCv5, Hardware, 18, 14)              \
    X(IsHighVelocityRange, Hardware, 28, 0)         \
    X(HasAnalogInputCalibration, Hardware, 28, 3)   \
    X(HasPressureSensor, Head, 4, 0)                \
    X(HasCompass, Head, 4, 1)                       \
    X(HasTiltSensor, Head, 4, 2)                    \
    X(HasImuSensor, Head, 4, 8)                     \
    X(HasPressureBridgeOutput, Head, 4, 10)

// Write-only flags: X(setter, block, offset, bit)
#define KV_FLAGS_WO(X)                        \
    X(SetExtendedVelocityRange, User, 58, 10) \
    X(SetQcFlagBit3, User, 358, 3)

// Flags set when the argument is 0: X(setter, block, offset, bit)
#define KV_FLAGS_INVERTED(X) X(SetMode58Bit12, User, 58, 12)

// Multi-bit codes: X(getter, setter, block, offset, shift, count). The
// setters clear the bits and store the code's low bits.
#define KV_CODES(X)                                            \
    X(GetPowerLevel, SetPowerLevel, User, 20, 5, 2)            \
    X(GetPowerLevel2, SetPowerLevel2, User, 20, 14, 2)         \
    X(GetWavePowerLevel, SetWavePowerLevel, User, 22, 5, 2)    \
    X(GetHrCode45, SetHrCode45, User, 68, 4, 2)                \
    X(GetHrCode67, SetHrCode67, User, 68, 6, 2)                \
    X(GetStagePowerLevel, SetStagePowerLevel, User, 436, 5, 2) \
    X(GetLongRangePowerLevel, SetLongRangePowerLevel, User, 436, 5, 2)

// Both codes share hardware word 40: the low 12 bits are the delay, the top 4 the resend count. A
// word of 0x3010 reads as delay 16 and 3 resends, so the delay is limited to 4095 and the count to
// 15.
#define KV_CODES_RO(X)                           \
    X(GetSerialOutputDelay, Hardware, 40, 0, 12) \
    X(GetNumberOfResends, Hardware, 40, 12, 4)

// Scaled fields: X(getter, setter, block, offset, type, scale, inverse,
// round, copy offset)
#define KV_SCALED(X)                                                                              \
    X(GetLowSnrThresholdDb, SetLowSnrThresholdDb, User, 344, U16, 0.1, 10.0, false, 0)            \
    X(GetSidelobeFraction, SetSidelobeFraction, User, 346, U16, 0.01, 100.0, false, 0)            \
    X(GetSidelobeFraction2, SetSidelobeFraction2, User, 348, U16, 0.01, 100.0, false, 0)          \
    X(GetEchoSpikeThresholdDb, SetEchoSpikeThresholdDb, User, 350, U16, 0.1, 10.0, false, 0)      \
    X(GetVelocityVariationStdDevs, SetVelocityVariationStdDevs, User, 352, U16, 0.1, 10.0, false, \
      0)                                                                                          \
    X(GetCompassOffset, SetCompassOffset, User, 398, I16, 0.1, 10.0, false, 354)                  \
    X(GetPressureOffset, SetPressureOffset, User, 410, I16, 0.001, 1000.0, false, 356)            \
    X(GetWaveStartFrequency, SetWaveStartFrequency, User, 386, U16, 0.001, 1000.0, false, 0)      \
    X(GetWaveEndFrequency, SetWaveEndFrequency, User, 388, U16, 0.001, 1000.0, false, 424)        \
    X(GetWaveStartFrequency2, SetWaveStartFrequency2, User, 390, U16, 0.001, 1000.0, false, 0)    \
    X(GetWaveEndFrequency2, SetWaveEndFrequency2, User, 392, U16, 0.001, 1000.0, false, 422)      \
    X(GetWaveFrequencyStep, SetWaveFrequencyStep, User, 394, U16, 0.001, 1000.0, false, 0)        \
    X(GetWaveDistanceFromBottom, SetWaveDistanceFromBottom, User, 396, U16, 0.1, 10.0, false, 0)  \
    X(GetBandSeparationFrequency, SetBandSeparationFrequency, User, 414, U16, 0.001, 1000.0,      \
      false, 0)                                                                                   \
    X(GetBoundaryDistance, SetBoundaryDistance, User, 484, U16, 0.01, 100.0, false, 0)            \
    X(GetStageOffset, SetStageOffset, User, 438, I16, 0.001, 1000.0, true, 0)                     \
    X(GetSoftwareVersion, SetSoftwareVersion, User, 72, U16, 0.0001, 10000.0, false, 0)

// Text fields: X(getter, setter, block, offset, width). Read up to the width
// or the first NUL; written zero-filled, without a terminator when full.
#define KV_TEXTS(X)                                      \
    X(GetDeploymentName, SetDeploymentName, User, 40, 6) \
    X(GetComments, SetComments, User, 256, 80)

// No setter is generated for these, which keeps identity text from being altered through a named
// accessor. The serial numbers get their contents from an accepted block or from InitHardwareBlock
// and InitHeadBlock; the width of 8 for the hardware serial matches the limit stated there.
#define KV_TEXTS_RO(X)                                 \
    X(GetSerialNumber, Hardware, 4, 8)                 \
    X(GetLodricFirmwareVersionString, Hardware, 14, 4) \
    X(GetFirmwareVersionString, Hardware, 42, 4)       \
    X(GetHeadSerialNumber, Head, 10, 12)

// BCD bytes read as integers 0..99: X(getter, setter, block, offset)
#define KV_BCD(X)                                          \
    X(GetSeasonStartDay, SetSeasonStartDay, User, 426)     \
    X(GetSeasonStartMonth, SetSeasonStartMonth, User, 427) \
    X(GetSeasonStartDay2, SetSeasonStartDay2, User, 430)   \
    X(GetSeasonStartMonth2, SetSeasonStartMonth2, User, 431)

// Holds the three records as raw bytes and decodes a field at the moment it is asked for, so there
// is no second, parsed copy to keep in step. A record comes in through the Set...Block methods or
// the builders, is changed in place by setters, and gets its checksum when it is handed out. The
// generated accessors make no presence check of their own: call the Has...Block methods first
// where a field value of zero must be told apart from an absent block.
class CKvConf {
  public:
    CKvConf();
    // Declaring the copy operations and the destructor suppresses the implicit move operations.
    // Moving an object therefore copies it, including 784 bytes of blocks (48 + 224 + 512).
    CKvConf(const CKvConf& other);
    // A virtual destructor lets a derived object be deleted through a CKvConf pointer. It also
    // gives the object a hidden table pointer, so an instance must not be filled, saved or
    // compared as one run of raw memory; use the block functions for that.
    virtual ~CKvConf() = default;
    // Copies the three blocks and the family; the verify and probe flags of
    // the target stay as they are.
    CKvConf& operator=(const CKvConf& other);
    void CopyFrom(const CKvConf& other);

    // Zeroes the three blocks and the family.
    void Clear();
    // A setting of this object rather than of the configuration: assignment leaves it alone, so a
    // target with verification turned off still has it off after receiving another object's
    // blocks. Set it before handing in records, since that is when a checksum can be judged.
    void SetVerifyChecksums(int verify) { m_verify = verify; }
    int GetVerifyChecksums() const { return m_verify; }
    // Takes any int without checking it against InstrumentFamily and touches no block byte.
    // Changing the family later therefore does not alter a beam matrix that InitHeadBlock has
    // already written; the order is SetFamily, then InitHeadBlock.
    void SetFamily(int family) { m_family = family; }
    int GetFamily() const { return m_family; }
    // Kept outside the blocks, so it does not travel with an exported record and has to be set
    // again on an object filled from one.
    void SetFieldProbeFlag(int flag) { m_probeFlag = flag; }

    // Block input: a complete record as it lies in a file (sync, id, size,
    // checksum) and the bytes available there. 1 when accepted; a rejected
    // block leaves the object unchanged.
    int SetHardwareBlock(const void* record, size_t available);
    // The second argument is the number of bytes left at that position, not the size of the block.
    // Fewer than 224 cannot hold a head record. Test the result: after a rejection the getters
    // still answer from the block that was there before.
    int SetHeadBlock(const void* record, size_t available);
    int SetUserBlock(const void* record, size_t available);
    // The pointers are untyped, so the compiler cannot notice two swapped records; only the id
    // bytes 0x05, 0x04 and 0x00 tell them apart. Each record has its own byte count because the
    // three need not lie in one buffer.
    int SetBlocks(const void* hardware, size_t hardwareAvailable, const void* head,
                  size_t headAvailable, const void* user, size_t userAvailable);

    int HasHardwareBlock() const;  // sync 0xA5 and id 0x05
    int HasHeadBlock() const;
    int HasUserBlock() const;

    // Block output: the checksum is recomputed first. The pointers stay valid
    // while the object lives and is not changed.
    const uint8_t* GetHardwareBlock() const;
    const uint8_t* GetHeadBlock() const;
    // Fetch the block again after calling a setter. Setters leave the checksum word alone, so a
    // checksum computed earlier no longer matches the changed fields until the next output call.
    const uint8_t* GetUserBlock() const;
    // Copy into a caller buffer; false (nothing copied) when it is too small.
    bool CopyHardwareBlock(std::span<uint8_t> out) const;
    // The buffer needs at least 224 bytes here, 48 for the hardware block and 512 for the user
    // block. Check the result, since a refused copy leaves the old contents of the buffer in
    // place.
    bool CopyHeadBlock(std::span<uint8_t> out) const;
    bool CopyUserBlock(std::span<uint8_t> out) const;
    // The spans are all of the same type, so the order hardware, head, user is the caller's
    // responsibility. Use the result before writing the buffers anywhere.
    bool ExportBlocks(std::span<uint8_t> hardware, std::span<uint8_t> head,
                      std::span<uint8_t> user) const;

    // Builders for plan files of the newer instruments and the header
    // conversion. The serial takes at most 8 bytes, zero-filled.
    void InitHardwareBlock(std::string_view serial, int ast, int highResolution);
    // The family must be set before: its default matrix is written, as n x n
    // contiguous Q12 words for the head's n beams (3 x 3 for three beams).
    void InitHeadBlock(std::string_view headSerial, int frequencyKhz, int beams);

    // Family and head-derived values.
    int16_t DetectFamily();
    // The bound in the parameter is not enforced, as an array parameter is a pointer: the caller
    // must provide room for nine words. In Q12 form 4096 stands for 1.0 and 6144 for 1.5, and an
    // int16_t reaches from -8 to just under 8.
    static void GetFamilyBeamMatrix(int family, int16_t matrix[9]);
    // The family's default matrix as the top-left n x n of its 4 x 4 form,
    // row-major, n = 1..4; out receives n * n words.
    static void GetFamilyBeamMatrixN(int family, int n, int16_t* out);
    // The table depends on the salinity, which is why SetSalinity refills it. A table left from an
    // earlier salinity would disagree with the salinity stored beside it.
    void UpdateSoundSpeedTable();
    int GetSoundSpeedTableEntry(int index) const;  // raw word, 0..89
    double GetBeamAngle() const;
    // Reading can change the head block. If the input held 200, the block handed out afterwards
    // carries 190 and a checksum to match, so it is no longer byte for byte the record that came
    // in.
    int GetHeadFrequency() const;  // a stored 200 is rewritten as 190
    // A 200 stored here is subject to the same rewrite and reads back as 190, so a caller should
    // not expect to get that value returned.
    void SetHeadFrequency(int khz);
    double GetFirmwareVersion() const;
    std::string GetFirmwareVersionText() const;
    double GetLodricFirmwareVersion() const;
    std::string GetLodricId() const;
    int IsQv3rtInstrument() const;
    int IsAstInstrument() const;
    int IsWaveProcessingOption() const;
    int IsIceOption() const;
    int IsHighResolutionOption() const;
    int HasOptionWord5678() const;
    int IsPlusOption() const;
    int IsSerialSuffixA() const;
    int IsImmAvailable() const;
    int IsLodricPresent() const;
    // Needs 64 bits, because a byte count of 4 GiB or more does not fit in 32.
    uint64_t GetRecorderSizeBytes() const;
    int IsDepthOutputHead() const;
    int IsZCellHead() const;
    int IsFieldProbe() const;
    int GetPowerOutput() const;  // 1 = 12 V, 2 = 5 V, 0 = battery

    // User block: defaults and the fields with their own rules.
    void SetDefaultUserBlock(int family);
    void SetDefaultProcessingSettings();
    // Written by hand, while its getter is generated from the read-only row for user word 68, bit
    // 14. Do not turn that row into a read-write one, as it would declare a second setter of the
    // same name.
    void SetOnboardWaveProcessingEnabled(int enabled);
    void GetAnalogInputTypes(int& input1, int& input2) const;
    // Takes both types at once. To change one input, read the pair with GetAnalogInputTypes and
    // pass the other value back unchanged.
    void SetAnalogInputTypes(int input1, int input2);
    int IsAnalogInput2Used() const;
    void GetSyncModes(int& output, int& startOnSync, int& sampleOnSync) const;
    // The three modes are set together, so a caller who wants to change one should start from the
    // values GetSyncModes returns.
    void SetSyncModes(int output, int startOnSync, int sampleOnSync);
    void SetTimingControlBit1(int v);
    int IsTimingControlBit1() const;
    void SetTimingControlBit3Inverted(int v);
    // In an OLE date the whole part counts days and the fraction is the time of day, so .25 means
    // 06:00. Zero is itself a number on that scale but serves here as the mark for an invalid
    // time; test for it before converting or comparing.
    double GetDeploymentTime() const;  // OLE date; 0 when not a valid time
    void SetDeploymentTime(double oleDate);
    double GetUserSoundSpeed() const;  // m/s, rounded
    void SetUserSoundSpeed(double metresPerSecond);
    double GetSalinity() const;
    void SetSalinity(double ppt);  // rounds, then refills the sound-speed table
    int IsSamplingRate4Hz() const;
    void SetSamplingRate4Hz(int flag);
    // A stored 0 and a stored 30 cannot be told apart through this getter. A caller that needs the
    // difference has to look at the block's bytes.
    int GetDeploymentDays() const;  // 0 reads as 30
    void SetDeploymentDays(int days);
    // The flags word at user offset 466 has only a read-only row, so no generated setter exists
    // that could replace flags already stored there.
    void AddPlanFileFlags(int flags);
    int GetWaveSamplingRateCode() const;
    void SetWaveSamplingRateCode(int code);
    void SetWaveSamplingRate075(int flag);
    int GetWaveCellMode() const;
    void SetWaveCellMode(int code);
    double GetWaveCellPositionPercent() const;
    // GetWaveCellPositionRaw shows the unconverted word at user offset 438. The same two bytes are
    // also written by SetStageOffset and SetVelocimeterSystem33, so a value there has meaning only
    // for the kind of instrument it was set for.
    void SetWaveCellPositionPercent(double percent);
    int GetWaveSamplingRate() const;
    void SetWaveSamplingRate(int rate);
    double GetLongRangeTermH() const;
    void SetLongRangeTermH(double x);
    double GetLongRangeTermV() const;
    void SetLongRangeTermV(double x);
    // The bounds of the array parameters are not checked by the compiler. The caller must pass
    // four words here and in the matching setter, and twelve in the distance-settings pair.
    void GetPollixenSystem39Words(uint16_t words[4]) const;
    void SetPollixenSystem39Words(const uint16_t words[4]);
    void GetDistanceSettings(int16_t words[12]) const;
    void SetDistanceSettings(const int16_t words[12]);

    // The generated accessors.
#define KV_GEN_WORD(get, set, blk, off, type, ...)                                               \
    KvValue<KvType::type> get() const {                                                          \
        return static_cast<KvValue<KvType::type>>(ReadField({KvBlock::blk, off, KvType::type})); \
    }                                                                                            \
    void set(KvValue<KvType::type> v) {                                                          \
        WriteField({KvBlock::blk, off, KvType::type __VA_OPT__(, ) __VA_ARGS__}, v);             \
    }
    // Several names may stand for the same bytes, as the meaning of a word depends on the
    // instrument. SetStagePings(8) makes GetWaveCellSizeCounts return 8 too, since both rows point
    // at user offset 444. Likewise SetSystem12Low replaces one byte of the word SetSystem12
    // writes. The last write wins, so use only the names that fit the instrument. A sixth argument
    // in a row becomes the copy offset; the macro adds its comma only when that argument is
    // present.
    KV_WORDS(KV_GEN_WORD)
#undef KV_GEN_WORD
#define KV_GEN_WORD_RO(get, blk, off, type)                                                      \
    KvValue<KvType::type> get() const {                                                          \
        return static_cast<KvValue<KvType::type>>(ReadField({KvBlock::blk, off, KvType::type})); \
    }
    KV_WORDS_RO(KV_GEN_WORD_RO)
#undef KV_GEN_WORD_RO
#define KV_GEN_FLAG(get, set, blk, off, bit)                          \
    int get() const { return ReadBits({KvBlock::blk, off, bit, 1}); } \
    void set(int v) { WriteBits({KvBlock::blk, off, bit, 1}, v != 0); }
    KV_FLAGS(KV_GEN_FLAG)
#undef KV_GEN_FLAG
#define KV_GEN_FLAG_RO(get, blk, off, bit) \
    int get() const { return ReadBits({KvBlock::blk, off, bit, 1}); }
    KV_FLAGS_RO(KV_GEN_FLAG_RO)
#undef KV_GEN_FLAG_RO
#define KV_GEN_FLAG_WO(set, blk, off, bit) \
    void set(int v) { WriteBits({KvBlock::blk, off, bit, 1}, v != 0); }
    KV_FLAGS_WO(KV_GEN_FLAG_WO)
#undef KV_GEN_FLAG_WO
#define KV_GEN_FLAG_INV(set, blk, off, bit) \
    void set(int v) { WriteBits({KvBlock::blk, off, bit, 1}, v == 0); }
    KV_FLAGS_INVERTED(KV_GEN_FLAG_INV)
#undef KV_GEN_FLAG_INV
#define KV_GEN_CODE(get, set, blk, off, shift, count)                       \
    int get() const { return ReadBits({KvBlock::blk, off, shift, count}); } \
    void set(int v) { WriteBits({KvBlock::blk, off, shift, count}, v); }
    KV_CODES(KV_GEN_CODE)
#undef KV_GEN_CODE
#define KV_GEN_CODE_RO(get, blk, off, shift, count) \
    int get() const { return ReadBits({KvBlock::blk, off, shift, count}); }
    KV_CODES_RO(KV_GEN_CODE_RO)
#undef KV_GEN_CODE_RO
#define KV_GEN_SCALED(get, set, blk, off, type, scale, inverse, round, copy)                 \
    double get() const {                                                                     \
        return ReadScaled({{KvBlock::blk, off, KvType::type, copy}, scale, inverse, round}); \
    }                                                                                        \
    void set(double v) {                                                                     \
        WriteScaled({{KvBlock::blk, off, KvType::type, copy}, scale, inverse, round}, v);    \
    }
    KV_SCALED(KV_GEN_SCALED)
#undef KV_GEN_SCALED
#define KV_GEN_TEXT(get, set, blk, off, width)                             \
    std::string get() const { return ReadText(KvBlock::blk, off, width); } \
    void set(std::string_view text) { WriteText(KvBlock::blk, off, width, text); }
    KV_TEXTS(KV_GEN_TEXT)
#undef KV_GEN_TEXT
#define KV_GEN_TEXT_RO(get, blk, off, width) \
    std::string get() const { return ReadText(KvBlock::blk, off, width); }
    KV_TEXTS_RO(KV_GEN_TEXT_RO)
#undef KV_GEN_TEXT_RO
#define KV_GEN_BCD(get, set, blk, off)                     \
    int get() const { return ReadBcd(KvBlock::blk, off); } \
    void set(int v) { WriteBcd(KvBlock::blk, off, v); }
    KV_BCD(KV_GEN_BCD)
#undef KV_GEN_BCD

    // The table-driven primitives behind the named accessors.
    int64_t ReadField(const KvField& f) const;
    // Takes an int64_t so that one function serves signed words and full 32-bit fields. Values out
    // of range are cut, not limited: SetNumberOfPings(70000) stores 4464 (70000 - 65536), and
    // SetImuDataType(300) stores 44. Callers that want a limit must apply it first.
    void WriteField(const KvField& f, int64_t value);
    // Shifts the word down and masks it to the count. With 0xC020 in user word 20, GetPowerLevel
    // (shift 5) gives 1 and GetPowerLevel2 (shift 14) gives 3.
    int ReadBits(const KvBits& b) const;
    // The other bits of the word have to survive, because flags and codes share it: user word 20
    // holds bits 3 and 10 beside two power codes. Codes keep only their low bits, so
    // SetPowerLevel(6) stores 2. That is also why the flag setters pass v != 0 rather than v: an
    // argument of 2 has a low bit of 0 and would clear the flag it was meant to set.
    void WriteBits(const KvBits& b, int value);
    // The raw value is widened by the field's type before it is multiplied, so signed fields come
    // out negative: a raw compass offset of -125 reads as -12.5. The copy offset plays no part in
    // reading.
    double ReadScaled(const KvScaled& s) const;
    // The order is multiply, drop the fraction, limit, store. SetCompassOffset(-12.57) gives
    // -125.7, then -125, written at 398 and again at 354. Limiting comes before storing because a
    // plain store would wrap: SetWaveStartFrequency(70.0) gives 70000, is held at 65535 and reads
    // back as 65.535, whereas wrapping would leave 4.464. Negative values in unsigned fields end
    // at 0.
    void WriteScaled(const KvScaled& s, double value);
    // The width is what ends a full field. A six-character deployment name has no NUL after it, so
    // treating the bytes as a C string would run on into the word at offset 46.
    std::string ReadText(KvBlock block, size_t offset, size_t width) const;
    // The zero fill is needed when a shorter text follows a longer one: writing XY over ABCDEF
    // without it would read back as XYCDEF. A NUL inside the text ends it on the next read.
    void WriteText(KvBlock block, size_t offset, size_t width, std::string_view text);
    // The high half of the byte is the tens digit and the low half the units, so 0x25 reads as 25,
    // not 37.
    int ReadBcd(KvBlock block, size_t offset) const;
    // Splits the value into two decimal digits: 12 is stored as 0x12. Stored as a plain number it
    // would be 0x0C, whose low half is no decimal digit. One byte has room for two digits, which
    // sets the limit of 99.
    void WriteBcd(KvBlock block, size_t offset, int value);

  private:
    // Hands out a writable pointer from a const method, which works because the arrays are
    // mutable. Const will not stop an accidental write here, so a reader using the pointer must
    // itself take care to change nothing.
    uint8_t* BlockData(KvBlock block) const;
    // Must agree with BlockData for each block: a size taken from one block with the pointer of
    // another would run past a member array or cover only part of it.
    static size_t BlockSize(KvBlock block);
    uint16_t OptionWord() const;
    // Const because the output methods that need it are const, yet it writes the checksum word.
    // Two threads asking the same object for a block therefore both write to it and need a lock,
    // even though neither calls a setter.
    void SealBlock(KvBlock block) const;

    // Lives beside the blocks, not in them, so exporting the three records does not carry it
    // along; the receiving object has to detect or set the family anew.
    int m_family = 0;
    // Starts at 1, so checksums are verified unless a caller turns that off. Clear is described as
    // resetting the blocks and the family only, so this choice outlasts it.
    int m_verify = 1;
    int m_probeFlag = 0;
    // The checksum word and the 200 -> 190 kHz head-frequency rewrite are
    // normalisations made while a block is read or handed out, so const
    // readers may make them.
    mutable uint8_t m_hardware[kHardwareBlockSize] = {};
    // Stored exactly as the record is laid out, frame included, so a row's offset indexes the
    // array directly with nothing to add or subtract.
    mutable uint8_t m_head[kHeadBlockSize] = {};
    // Fields need not be aligned: the 32-bit interval starts at offset 54, which is not a multiple
    // of 4. Wider values have to be put together from bytes or copied with memcpy, not read
    // through a cast pointer.
    mutable uint8_t m_user[kUserBlockSize] = {};
};
