// A context of the library (one per calling thread): set-up, the collected burst, its quality
// control and the non-directional wave analysis, and the result blocks the calls hand out.
// Everything it works with is its own; it shares nothing that changes with other contexts.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/wavelib/Tessalinax.h"
#include "platform/wavelib/directionalestimator.h"
#include "platform/wavelib/spectrumestimator.h"

namespace tessalinax {

// Thresholds of the quality flags and of the spectral analysis, in one place.
struct WaveThresholds {
    static constexpr double kMaxPressureDbar = 12000.0;  // deeper than any sea
    static constexpr double kMaxVelocityMmS = 20000.0;   // beyond any instrument's range
    static constexpr double kMinValidShare = 0.5;        // of the samples, for a usable series
    static constexpr double kLowPressureDbar = 1.0;      // out of water or nearly
    static constexpr double kLowAmplitudeMargin = 6.0;   // counts above the beam's noise
    static constexpr double kCloseToClipShare = 0.9;     // of the velocity range
    static constexpr double kHighTiltDeg = 15.0;
    static constexpr double kAstSpikeSigmas = 6.0;              // robust deviations from the median
    static constexpr double kAstSpikeMinM = 0.05;               // never a spike below 5 cm
    static constexpr double kAstHighLossShare = 0.10;           // of the present samples
    static constexpr double kAstOutOfWindowShare = 0.25;        // of the reported distances
    static constexpr double kMinAttenuation = 0.1;              // transfer relative to the surface
    static constexpr double kNoiseAmplifyingAttenuation = 0.5;  // below it noise is amplified
    static constexpr double kNoiseFloorFactor = 2.0;            // spectrum this close to the floor
    static constexpr double kWhiteNoiseFlatness = 0.7;          // geometric / arithmetic mean
    static constexpr double kLowPressurePeakRatio = 4.0;        // pressure peak over its floor
    static constexpr double kUnreliableLossShare = 0.2;         // samples lost in the series used
    static constexpr int kMinUsableBins = 3;                    // output frequencies below cut-off
    static constexpr double kAmbiguousFirstOrder = 0.3;         // r1 at the peak: no direction
    static constexpr double kBandSplitHz = 0.2;
    static constexpr int kUpsample = 4;  // for the zero-crossing analysis
};

class CWaveProcessor {
  public:
    CWaveProcessor();

    void SetInstrumentConfig(const WaveLibInstrumentConfig* config);
    void SetProcPar(const WaveLibProcPar* par);
    void SetWaveHeader(const WaveLibBurstHeader* header);
    void AddSample(const WaveLibSampleProfile* profile);
    void PreProcess(int32_t profiles, WaveLibPreprocessBuffer* buffer);
    bool Process();

    void GetWavePar(WaveParameters* par) const;
    void GetWaveSpectrum(WaveSpectrumBlock* block) const;
    void GetMeanBurstCurrent(MeanBurstCurrent* current) const;
    void GetBandEst(WaveBandEstimate* band);
    void GetScaledEnergy(ScaledEnergySpectra* spectra) const;
    void GetFullWaveDirSpectrum(FullWaveDirSpectrum* spectrum) const;
    void GetFullDirSpectraWithEnergy(FullDirSpectraWithEnergy* spectra) const;
    bool SetFourierCoefficientSpectra(const WaveSpectrumBlock* block);
    void SetSpectraUsed(const SpectraUsed* used);

    // Sampling rate of a sampling-rate code, Hz.
    static double SamplingRateHz(int32_t code);

  private:
    struct Sample {
        uint8_t present;
        float pressure, ast, le, heading, pitch, roll;
    };
    // One cleaned series of the burst: values with gaps filled, and which were measured.
    struct Series {
        std::vector<double> x;
        std::vector<uint8_t> ok;
        int valid = 0;
        int lost = 0;  // present samples that were not usable
        bool usable = false;
    };
    // The analysis of one sensor's spectrum.
    struct Source {
        bool computed = false;        // a spectrum exists (array filled)
        bool usable = false;          // enough of it for parameters
        std::vector<double> fineEta;  // elevation density on the fine grid, m^2/Hz
        std::vector<double> axis;     // on the output axis, -9 missing
        double cutHz = 0.0;
        double peakHz = -1.0;
        double floor = 0.0;
        double peakToFloor = 0.0;
        double flatness = 0.0;
        int lost = 0;
    };

    void ResetResults();
    void ClearPrepared();
    bool AxisCounts(int& n, int& nAst) const;
    void FillSeries(Series& s) const;
    void DespikeSurface(Series& s) const;
    void AnalyseSource(const std::vector<double>& measured, const std::vector<double>& response,
                       const std::vector<double>& attenuation, bool amplifies, int count,
                       Source& out) const;
    double PeakFrequency(const std::vector<double>& fine, double fLo, double fHi) const;
    void Moments(const Source& src, double fLo, double fHi, double& m0, double& m1,
                 double& m2) const;
    void ComputeMeanCurrent();
    // East and north velocity of the wave cell (m/s) per sample, from the rows in whatever
    // system they came; false when the rows do not give them.
    bool EnuSeries(std::vector<double>& east, std::vector<double>& north) const;
    // Unit vectors (east, north, up) of the beams used, in the earth frame turned by the
    // compass offset, from the beam matrix and the burst's mean attitude.
    bool BeamVectors(int rows, double vectors[4][3]) const;
    void ComputeDirectional(const Source& pressure, const Source& velocity, const Source& ast,
                            const Source* used, int n, double h, double hm);
    // First-order coefficients of the basis at frequency f, interpolated between bins.
    bool FirstOrderAt(double fHz, double& a1, double& b1) const;
    // Mean direction (degrees) and unidirectivity of the basis over [fLo, fHi).
    bool MeanDirection(double fLo, double fHi, double& mdir, double& ui) const;
    // Arrays 8-13 of a spectrum block from the basis.
    void FillDirectionalArrays(WaveSpectrumBlock& block) const;
    bool DirectionFrom() const { return !m_haveProcPar || m_par.directionFrom != 0; }
    // Energy (m^2/Hz) of frequency i for the spectra with energy; negative when missing.
    double EnergyAt(int i) const;
    void FillBlocks(const Source& pressure, const Source& velocity, const Source& ast,
                    const Source beams[4], int used, int n, int nAst);

    // Set-up.
    bool m_haveConfig = false, m_haveProcPar = false, m_haveHeader = false;
    WaveLibInstrumentConfig m_config{};
    WaveLibProcPar m_par{};
    WaveLibBurstHeader m_header{};

    // The burst as handed in.
    int m_cells = 0;  // cells per row kept for each sample
    std::vector<Sample> m_samples;
    std::vector<int16_t> m_velocity;  // sample, row, cell
    std::vector<uint8_t> m_amplitude;
    std::vector<uint8_t> m_correlation;

    // Preprocessed burst.
    bool m_prepared = false;
    int m_n = 0;
    double m_fs = 1.0;
    int m_missing = 0;
    int32_t m_qualityBits = 0;
    Series m_pressure, m_surface, m_rows[4];
    std::vector<double> m_heading, m_pitch, m_roll;
    std::vector<uint8_t> m_cellAmp[4], m_cellCorr[4];
    bool m_rowUsed[4] = {false, false, false, false};
    double m_meanPressure = -9.0;  // with the offset, dbar
    double m_meanAst = -9.0;
    double m_depth = -1.0;           // water depth, m
    double m_minDistance = -1.0;     // instrument to the lowest surface, m
    double m_sensorDistance = -1.0;  // instrument to the mean surface, m
    int m_cellIndex = -1;
    double m_cellPos = -9.0;
    double m_cellHeight = 0.0;  // centre of the wave cell above the instrument, m

    // Results.
    bool m_haveResults = false;
    WaveParameters m_result{};
    WaveBandEstimate m_bands[2]{};
    int m_bandCalls = 0;
    WaveSpectrumBlock m_spectrum{};
    ScaledEnergySpectra m_scaled{};
    double m_currentEast = -9.0, m_currentNorth = -9.0;
    bool m_haveCurrent = false;

    // The basis of the directional computations: the coefficients per frequency of the last
    // burst, or of the block handed back, and the energy of its spectrum used.
    struct DirectionalBasis {
        int count = 0;
        std::vector<FourierCoefficients> coef;
        std::vector<uint8_t> ok;
        std::vector<double> energy;  // m^2/Hz, negative missing
    };
    DirectionalBasis m_basis;
    // Maximum-entropy rows of the basis (200 x 90, -9 missing), built on the first request
    // for the convention asked (0 "To", 1 "From"; -1 none yet).
    const float* DistributionRows() const;
    mutable std::vector<float> m_rows90;
    mutable int m_rowsFrom = -1;
    CDirectionalEstimator m_directional;

    // Hand-back state for the directional computations.
    SpectraUsed m_spectraUsed{};
    bool m_haveSpectraUsed = false;

    CFftPlans m_fft;
    CSpectrumEstimator m_estimator;
};

}  // namespace tessalinax
