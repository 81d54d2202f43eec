// A wave burst with its processing: the driver of the wave library.
//
// CWaveDataEx hands the collected burst to the wave library, fetches the
// results, reads the processed wave records of raw and processed files back
// into the same result blocks, and formats them as the text lines of the
// processed wave export. It is the only code that calls the library. The
// library keeps one context per calling thread, shared by every CWaveDataEx
// on that thread, so every use starts with SetupProcessing right before the
// burst or the hand-back calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/wavedata.h"
#include "core/wavespectrumdata.h"
#include "platform/wavelib/Tessalinax.h"

#pragma pack(push, 1)
// The processing parameters the workspace layer packs for the driver
// (65 bytes).
struct WaveProcParRecord {
    int32_t method;            // 0 "N/A", 1 "PUV", 2 "SUV", 3 "MLM", 4 "MLM-AST"
    float startFrequency;      // Hz
    float endFrequency;        // Hz
    float astStartFrequency;   // Hz
    float astEndFrequency;     // Hz
    float frequencyStep;       // Hz
    float mountingHeight;      // m
    float directionalOffset;   // degrees
    int32_t smoothingBins;     // first copy
    int32_t smoothingBins2;    // second copy, the one printed
    int32_t spectrumSelected;  // 0 "Pressure", 1 "Velocity", 2 "Optimized", 3 "AST"
    int32_t beamsIncluded;     // bit 0 beam 1 ... bit 4 beam 5
    int32_t count;             // 90 by default
    float pressureOffset;      // dbar
    uint8_t directionFrom;     // nonzero "From", 0 "To"
    float waveCellMinDepth;    // percent
    int32_t astDetection;      // 0 maximum peak, 1 leading edge
};
#pragma pack(pop)
static_assert(sizeof(WaveProcParRecord) == 65);
static_assert(offsetof(WaveProcParRecord, frequencyStep) == 20);
static_assert(offsetof(WaveProcParRecord, smoothingBins) == 32);
static_assert(offsetof(WaveProcParRecord, beamsIncluded) == 44);
static_assert(offsetof(WaveProcParRecord, pressureOffset) == 52);
static_assert(offsetof(WaveProcParRecord, directionFrom) == 56);
static_assert(offsetof(WaveProcParRecord, waveCellMinDepth) == 57);
static_assert(offsetof(WaveProcParRecord, astDetection) == 61);

// Processing methods of WaveProcParRecord::method.
enum : int32_t {
    kWaveProcNone = 0,
    kWaveProcPuv = 1,
    kWaveProcSuv = 2,
    kWaveProcMlm = 3,
    kWaveProcMlmAst = 4
};

constexpr int kWaveAxisCapacity = 400;
constexpr int kWaveSpectrumCapacity = 200;  // values per spectrum array
constexpr int kAstDistanceSeriesLength = 49155;

// The wave set-up values SetupProcessing takes for the instrument
// configuration of the library.
struct WaveProcSnapshot {
    int32_t pings = 0;
    int32_t samplingRateCode = 0;
    int32_t samplesPerBurst = 0;
    float frequency = 0.0f;
    float beamAngle = 0.0f;
    int32_t constant16 = 16;
    int32_t setupCoordinateSystem = 0;
    int16_t beamMatrix[16] = {};
    int32_t processingCoordinateSystem = 0;
};

class CWaveDataEx : public CWaveData {
  public:
    CWaveDataEx();
    ~CWaveDataEx() override;
    CWaveDataEx(const CWaveDataEx&) = delete;
    CWaveDataEx& operator=(const CWaveDataEx& other);

    // The burst line of the record file; 0 while no burst was read.
    int32_t WriteRecord() override;

    void Reset();
    void Copy(const CWaveDataEx& other);
    void CopyResults(const CWaveDataEx& other);
    void SetLineValues(double a, double b, double c);

    // Configures the library for the wave set-up and these parameters and
    // builds the frequency axes.
    void SetupProcessing(const WaveProcParRecord& par);
    // Hands a complete, valid burst to the library and fetches the results.
    void ProcessBurst(bool withFullDirSpectrum);
    int32_t IsResultValid() const { return m_resultValid; }
    // Hands the spectrum block back to the library; the library's answer.
    // With takeDirections, a block the library took gives back the mean
    // direction and spread per frequency it derives from the coefficients
    // (a processed file stores neither).
    bool SetFourierCoefficientSpectra(bool takeDirections = false);
    // The full directional spectra of the spectrum block; a negative type
    // takes the stored parameters' selected spectrum.
    void ComputeFullDirSpectra(int32_t spectrumType);
    // The last cell below the wave cell position; 0 without cells.
    int GetSurfaceCellIndex() const;

    void BuildInstrumentConfig(WaveLibInstrumentConfig& config,
                               const WaveProcSnapshot& snapshot) const;
    void BuildProcPar(WaveLibProcPar& par, const WaveProcParRecord& record) const;

    // Processed wave records go into the result blocks; burst headers and
    // samples on to CWaveData::AddRecord. False when the record is refused.
    // A decoded processed record marks the result valid, except that a
    // parameters record (0x60) whose error word says "never processed"
    // marks it invalid until a record of another clock arrives.
    bool AddRecord(const SYSTEMTIME* time, const uint8_t* record, size_t available,
                   bool samplePresent);

    // Text of the processed wave export; lines end with "\n".
    std::string FormatWaveParameterLine() const;
    std::string FormatEnergySpectrumLine() const;
    std::string FormatDirectionLine() const;
    std::string FormatDirectionAxis() const;
    std::string FormatFullDirSpectrumLines() const;
    std::string FormatFourierCoefficientLines() const;
    std::string FormatFrequencyAxis(const char* format, bool astAllowed) const;
    std::string FormatAstTimeSeries(int burstNumber) const;
    std::string FormatProcessingConfig(bool withTitle) const;
    // The directional spectrum of the burst, by a maximum-entropy estimate
    // from its Fourier coefficients, to the spectrum record's file.
    int32_t WriteDirectionalSpectrumRecord();

    const WaveProcParRecord& GetProcPar() const { return m_procPar; }
    int32_t GetProcessingCoordinateSystem() const { return m_procCoordSystem; }
    const WaveParameters& GetWaveParameters() const { return m_wavePar; }
    const WaveBandEstimate& GetBandEstimate(int i) const { return m_bands[i == 0 ? 0 : 1]; }
    const WaveSpectrumBlock& GetSpectrum() const { return m_spectrum; }
    const FullWaveDirSpectrum& GetFullDirSpectrum() const { return *m_fullDir; }
    const FullDirSpectraWithEnergy& GetFullDirSpectraWithEnergy() const { return *m_fullDirEnergy; }
    const MeanBurstCurrent& GetMeanBurstCurrent() const { return m_current; }
    const ScaledEnergySpectra& GetScaledEnergySpectra() const { return m_scaled; }
    const WaveLibPreprocessBuffer& GetPreprocessBuffer() const { return *m_preprocess; }
    const float* GetAstDistanceSeries() const { return m_astSeries.get(); }
    // The surface-tracking correlation of preprocessed sample i (percent):
    // the wave-cell correlation of the fourth row, the vertical beam of the
    // surface-tracking instruments; -9 outside the preprocessed samples.
    float GetPreprocessedAstCorrelation(int i) const;
    int32_t GetFrequencyCount() const { return m_freqCount; }
    int32_t GetAstFrequencyCount() const { return m_astFreqCount; }
    int32_t GetProfilesPassed() const { return m_profilesPassed; }
    const float* GetFrequencyAxis() const { return m_freqAxis; }
    const float* GetAstFrequencyAxis() const { return m_astFreqAxis; }
    int32_t GetProcessedBursts() const { return m_processedBursts; }
    CWaveSpectrumData& GetSpectrumData() { return m_spectrumData; }

    // Frequency count of an axis from start to end by step: nearest integer
    // of (end - start) / step (halves away from zero) plus one, in single
    // precision; 0 for a step that is not positive, at most `capacity`.
    static int32_t FrequencyCount(float start, float end, float step, int32_t capacity);

  private:
    bool DecodeWaveParameters(const uint8_t* r, size_t n);
    bool DecodeWaveBands(const uint8_t* r, size_t n);
    bool DecodeWaveSpectrum(const uint8_t* r, size_t n);
    bool DecodeFourier(const uint8_t* r, size_t n);
    bool DecodeAstData(const uint8_t* r, size_t n);
    bool DecodeAstPressData(const uint8_t* r, size_t n);
    bool DecodeAstSuvData(const uint8_t* r, size_t n);
    bool DecodePreprocessed(const uint8_t* r, size_t n);
    void DecodeProcessedWaveData(const uint8_t* r, size_t n);

    WaveProcParRecord m_procPar{};
    int32_t m_procCoordSystem = 0;
    std::unique_ptr<WaveLibPreprocessBuffer> m_preprocess;
    std::unique_ptr<float[]> m_astSeries;
    WaveParameters m_wavePar{};
    WaveBandEstimate m_bands[2]{};
    WaveSpectrumBlock m_spectrum{};
    std::unique_ptr<FullWaveDirSpectrum> m_fullDir;
    std::unique_ptr<FullDirSpectraWithEnergy> m_fullDirEnergy;
    MeanBurstCurrent m_current{};
    ScaledEnergySpectra m_scaled{};
    int32_t m_freqCount = 0;
    int32_t m_astFreqCount = 0;
    int32_t m_profilesPassed = 0;
    float m_freqAxis[kWaveAxisCapacity] = {};
    float m_astFreqAxis[kWaveAxisCapacity] = {};
    double m_lineValues[3] = {};
    CWaveSpectrumData m_spectrumData;
    int32_t m_processedBursts = 0;
    int32_t m_resultValid = 0;
    // The clock of the last parameters record (0x60) decoded.
    SYSTEMTIME m_parametersClock{};
    // One profile buffer serves every sample of a burst.
    std::unique_ptr<WaveLibSampleProfile> m_profile;
};
