// The settings a user changes before a processing run or for the display of
// a data document: the quality control of current profiles
// (CProfProcParam), the wave processing (CWaveProcParam) and one data
// document's view (CViewSettings).
//
// Plain values with public fields. Their workspace-file forms hold the
// fields in a fixed order with no version and no count: doubles 8 bytes,
// ints 4 bytes and every bool as a 4-byte 0 or 1 (read as true when not 0);
// 96, 104 and 64 bytes. Values that come from a file (a workspace, or the
// user block of a data file) are brought into their valid ranges before
// anything uses them, so that a damaged file never hands a library a value
// it cannot take (see the range tables in procparam.cpp).
//
// Units: frequencies in Hz, thresholds in dB, offsets in degrees and
// metres, fractions as fractions (0.9 is 90 %).
#pragma once

#include <cstdint>

#include "core/kvconf.h"
#include "core/wavedataex.h"
#include "currentqc/Quorvel.h"
#include "platform/base/archive.h"

class CProfProcParam {
  public:
    CProfProcParam() { SetDefaults(); }

    void SetDefaults();
    void Copy(const CProfProcParam& other) { *this = other; }
    bool operator==(const CProfProcParam&) const = default;

    // Storing writes the fields, loading reads them and clamps them.
    void Serialize(CArchive& ar);
    // Every field into its valid range; a value that is no number takes its
    // default.
    void ClampToValidRanges();
    // The 41-byte record of the current quality library; doubles become
    // floats, the correlation threshold its low byte, and the compass switch
    // is set when the offset exceeds 0.0001 degrees either way.
    void ToQualitySettings(CurrentQcSettings& out) const;

    double EchoSpikeThresholdDb;
    double LowSnrThresholdDb;
    double VelocityVariationStdDevs;
    double SidelobeFraction;
    double SidelobeFraction2;   // the settings page keeps it equal to the first
    int32_t SidelobeReference;  // 0 surface, 1 bottom
    bool RemoveTiltEffects;
    bool BeamRejectionEnabled;
    int32_t BeamsUsedMask;  // bit 0 = beam 1 ... bit 3 = beam 4
    bool SidelobeTestEnabled;
    bool LowSnrTestEnabled;
    bool EchoSpikeTestEnabled;
    bool VelocityVariationTestEnabled;
    bool CorrelationTestEnabled;
    int32_t CorrelationThresholdPercent;
    double CompassOffsetDeg;
    double PressureOffset;  // m, added to every ensemble's pressure by the run
};

class CWaveProcParam {
  public:
    CWaveProcParam() { SetDefaults(); }

    void SetDefaults();
    void Copy(const CWaveProcParam& other) { *this = other; }
    bool operator==(const CWaveProcParam&) const = default;

    void Serialize(CArchive& ar);
    void ClampToValidRanges();
    // The 65-byte record of the wave-library driver; doubles become floats.
    void ToProcParRecord(WaveProcParRecord& out) const;
    // The defaults, then the settings stored in the data file's user block,
    // brought into their ranges.
    void SetFromConfig(const CKvConf& conf);

    int32_t WaveMethod;  // 1 PUV, 2 SUV, 3 MLM, 4 MLMST
    double StartFrequency;
    double EndFrequency;
    double AstStartFrequency;
    double AstEndFrequency;
    double FrequencyStep;
    double MountingHeight;  // m above the bottom
    double CompassOffsetDeg;
    int32_t Smoothing;          // 16, 32, 64 or 128
    int32_t Smoothing2;         // the settings page keeps it equal to the first
    int32_t SpectrumType;       // 0 pressure, 1 velocity, 2 optimised, 3 surface tracking
    int32_t DirectionBeamMask;  // bit 0 = beam 1 ... bit 4 = beam 5
    int32_t WaveLibraryValue;   // carried to the wave library unchanged
    double PressureOffset;      // m
    bool WaveLibraryFlag;       // carried to the wave library unchanged
    double WaveCellMinDepthPercent;
    int32_t AstDetection;  // 0 maximum peak, 1 leading edge
};

class CViewSettings {
  public:
    CViewSettings() = default;

    void Copy(const CViewSettings& other) { *this = other; }
    bool operator==(const CViewSettings&) const = default;

    void Serialize(CArchive& ar);
    void ClampToValidRanges();
    // The averaging interval in seconds for a measurement interval of a
    // seconds: mode 0 the larger of a and a x samples, 1 of a and an hour,
    // 2 of a and a day, 3 of a and the fixed interval, any other mode a.
    // Results beyond the int range saturate.
    int GetAveragingInterval(int a) const;

    int32_t AveragingMode = 0;  // 0 samples, 1 hourly, 2 daily, 3 fixed interval
    int32_t AveragingHours = 0;
    int32_t AveragingMinutes = 1;
    int32_t AveragingSeconds = 0;
    int32_t AveragingSamples = 1;
    int32_t ShowDataGaps = 0;
    double AnalogInput1Scale = 1.0;
    double AnalogInput2Scale = 1.0;
    int32_t PlaybackRateMs = 500;
    int32_t PlaybackStep = 1;     // bursts or profiles per step
    double MountingDepth = -1.0;  // m
    int32_t DepthAxis = 0;
    int32_t Downlooking = 0;
};
