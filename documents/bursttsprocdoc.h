// The processed wave document (CBurstTSProcDoc): the wave results of a
// processed file (.klb) burst by burst, and a time x frequency block of one
// spectral value for the spectrogram.
//
// It keeps the raw document's members, load, burst index (built from the
// wave parameters records 0x60), navigation and value ids; the shown burst
// comes from the processed records of its clock instead of raw samples, and
// the wave library only derives the directional spectra from the stored
// coefficients. The frequency axes come from the workspace's wave
// parameters.
#pragma once

#include <span>

#include "documents/bursttsdoc.h"

class CBurstTSProcDoc : public CBurstTSDoc {
  public:
    static constexpr const char* kClassName = "CBurstTSProcDoc";

    static std::unique_ptr<CDocument> CreateObject() { return std::make_unique<CBurstTSProcDoc>(); }
    const char* GetRuntimeClassName() const override { return kClassName; }

    // The file name followed by ":wave".
    void UpdateTitle() override;
    int LoadRecords(const ProgressCallback& progress = nullptr) override;
    // The stored spectra of the shown burst by frequency; the number of
    // frequencies is that of the surface-tracking axis for method 4.
    int GetSpectrum(int n, const int* ids, const float** x, const float** y) override;
    // The directional spectrum of the stored coefficients: id 233 of the
    // pressure, 232 of the velocity, any other of the surface-tracking
    // spectrum.
    int GetDirectionSpectrum(int directions, int id, double* scale, const float** frequencies,
                             const float** directionsOut, const float** values) override;
    // The processed file's header information.
    CFileInfo& GetFileInfo() const override;

    // Reads the shown burst's processed records into the wave record, with
    // the mean direction and spread per frequency that its stored Fourier
    // coefficients give (the file holds neither); false without an index
    // entry, when the file cannot be read, or when the burst holds no
    // spectrum record.
    bool LoadShownProcessedBurst();
    // Reads the next burst from the cursor: its wave parameters record and
    // the records of the same clock that follow (the first record of
    // another clock is left for the next read). True when at least one
    // spectrum record (0x62) was among them.
    bool ReadProcessedBurst(CMappedRead& file);

    // The spectrogram of one id between two times: per burst slot (every
    // bin step-th) a row of the frequencies first .. last thinned by the
    // frequency step, with its time. Rows are row-length values apart, the
    // row length being nearest((last - first + 1) / frequency step); the
    // rows stop where times or values are full. A burst interval without a
    // burst gives -99999 with ShowDataGaps, else the following burst's
    // values where they are negative and 0. rowsWritten (when given) gets
    // the number of rows. True when the file could be read from `from` on.
    bool GetSpectrogram(int id, int firstFrequency, int lastFrequency, const CSystemTime& from,
                        const CSystemTime& to, float binStep, float frequencyStep,
                        std::span<double> times, std::span<float> values,
                        int* rowsWritten = nullptr);

    // The frequency axis of the spectrogram, from the workspace's wave
    // parameters: the surface-tracking range for methods 2 and 4.
    int32_t GetProcessingMethod() const;
    double GetStartFrequency() const;
    double GetEndFrequency() const;
    double GetFrequencyStep() const;
    // nearest((EndFrequency - StartFrequency) / FrequencyStep) + 1.
    int32_t GetFrequencyCount() const;

    // The workspace's parameters handed to the wave record, then the stored
    // coefficients handed back to the library (their mean direction and
    // spread taken back), or the full directional spectra with energy of a
    // spectrum type (-1: the parameters' own). Always true.
    bool SetFourierCoefficients();
    bool ComputeFullDirSpectra(int32_t spectrumType);

  private:
    enum class BurstRead { None, WithoutSpectra, WithSpectra };
    // ReadProcessedBurst, telling the end of the file apart from a burst
    // without spectra.
    BurstRead ReadBurstRecords(CMappedRead& file);
};
