// One current profile (up to 256 cells of up to four beams) decoded from the
// instrument's binary records, its averaging, and its text lines, table,
// CSV header and "$PVSKC" sentences.
//
// Units: velocities in m/s, amplitudes in counts, SNR in dB, correlations in
// %, pressure in dbar, distances in m. Beams 0-3 are beams 1-4, or the
// components X, Y, Z, Z2 or E, N, U, U2 by the coordinate system. -9 is the
// masked value of the formatters; in records the markers are 0xFFFF (scaled
// uint16) and -32768 (int16).
//
// Ping averaging of the newer instruments' records (0x2B), with the
// averaging switch m_averaging on. Each ping carries its ensemble number;
// a ping numbered 1 starts an ensemble:
//   - a ping arriving while pings are counted (m_ensemblesInAverage > 0) and
//     numbered 1 does not belong to the ensemble being gathered: it closes it
//     (ComputeAverages), the call returns true, and the ping is NOT added.
//     The caller must feed the same record again: it then starts the next
//     ensemble. So 1 2 3 1 2 averages three pings when the second 1 arrives;
//     fed again, that 1 and the 2 make the next ensemble (without the second
//     feed the 1 belongs to no average and the next holds only the 2).
//   - a ping arriving while nothing is counted clears the cells and starts a
//     new ensemble, whatever its number; its times become the ensemble's.
//   - other pings add to the sums.
// After every record m_ensemblesInAverage tells the caller whether the cells
// hold a complete profile (0) or an ensemble is still gathering pings (the
// pings still outstanding: GetPingsOutstanding). m_largestAverage, the
// largest number of pings averaged so far (1 after set-up), is the ping count
// of an ensemble (GetPingCount). At the end of the data the caller closes the
// last ensemble with ComputeAverages. The processed records (0x6A) that
// follow each ping in a processed file add velocities and SNR to the same
// sums (with the processed flag, the pings add only amplitudes and
// correlations) but do not count pings; their masked values stay out, and a
// beam of a cell with no unmasked value averages to the masked value.
//
// The burst and ensemble counters that the callers print are m_burstCounter
// and m_recordCounter; m_lastRecordNumber holds the last record's number (a
// ping's ensemble number).
//
// m_decoded is the switch that tells the profile computation that there is
// something to compute (set once any record was decoded).
//
// Every decoder refuses (returns false, object unchanged) a record that is
// no valid frame in the bytes given, that is smaller than its layout needs
// for the counts it reads, or whose counts exceed 256 cells or 4 beams.
// Nothing here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/datarecord.h"
#include "core/systemtime.h"

constexpr int kMaxCells = 256;
constexpr int kMaxBeams = 4;
// The masked value that the formatters write.
constexpr double kMaskedValue = -9.0;

// The set-up given to CCurrentData::Setup; a value-initialised record is
// all zero, as the callers expect before they fill it.
struct CurrentDataSetup {
    int32_t family = 0;          // InstrumentFamily
    int32_t beams = 0;           // 1-4
    int32_t cells = 0;           // 1-256
    uint8_t zCellHead = 0;       // cell 0 is measured by a vertical-beam head
    uint8_t highResolution = 0;  // high-resolution profiler option
    uint8_t newerPlatform = 0;   // converted from a newer instrument's file
    uint8_t spare = 0;
    int32_t coordinateSystem = 0;  // 0 ENU, 1 XYZ, 2 BEAM
    int32_t averageInterval = 0;   // s
    double blanking = 0.0;         // m, vertical
    double cellSize = 0.0;         // m, vertical
    double velocityScale = 0.0;    // m/s per count: 0.001, or 0.0001
    int32_t analogInput1Kind = 0;
    int32_t analogInput2Kind = 0;
    uint16_t noiseLevels[4] = {};  // counts
    uint8_t headData[32] = {};     // head block bytes 30-61 (the Q12 matrix)
};

// One cell of a profile. With averaging on, velocity and snr hold sums until
// ComputeAverages.
struct CurrentCell {
    double velocity[4] = {};  // m/s
    uint16_t amplitude[4] = {};
    uint16_t meanAmplitude = 0;
    double snr[4] = {};  // dB
    double meanSnr = 0.0;
    uint16_t correlation[4] = {};  // %
    uint16_t meanCorrelation = 0;
    double amplitudeSum[4] = {};
    double correlationSum[4] = {};
};

class CCurrentData : public CDataRecord {
  public:
    // SNR in dB per amplitude count above the noise level.
    static constexpr double kSnrPerCount = 0.43;
    // Quality codes of the processed records.
    static constexpr uint8_t kQualityGood = 3;
    static constexpr uint8_t kQualityFlagged = 1;

    CCurrentData();
    ~CCurrentData() override;
    // Copies the set-up, times, counters, housekeeping values, noise levels,
    // cells, extra cell, supplementary values, flags, quality codes and the
    // decoded flag; the output file and the averaging state stay.
    CCurrentData& operator=(const CCurrentData& other);

    int32_t WriteRecord() override { return 0; }

    // Default set-up (family 0, 3 beams, 1 cell, ENU, average interval 1,
    // blanking and cell size 1 m, velocity scale 0.001) and everything zero.
    void Reset();
    // Reset, then the set-up's copy, its cells and noise levels.
    void Setup(const CurrentDataSetup& setup);
    // Zeroes the cells, cell flags, quality codes, flagged and valid counts,
    // pressure, the last record's number and the ensembles in the average.
    void ClearData();

    // Decodes one record of `available` bytes from its sync byte. time, when
    // not null, becomes the time of the data instead of the record's own.
    // processed: the object is fed from a processed file, whose processed
    // records (0x6A) supply velocities and SNR. False when the record is
    // refused.
    bool AddRecord(const SYSTEMTIME* time, const uint8_t* record, size_t available, bool processed);
    void ComputeAverages(bool processed);
    void ComputeBeamMeans();
    void ComputeCorrelationMeans();
    // A quality code of 1 flags a cell, except the Z-cell (cell 0 of a head
    // with one), whose code comes from another head's tests.
    bool IsCellFlagged(uint8_t qualityCode, int cell) const;

    int GetPingsOutstanding() const { return m_ensemblesInAverage; }
    int GetPingCount() const { return m_largestAverage; }
    int GetNumberOfBeams() const { return m_setup.beams; }
    int GetNumberOfCells() const { return m_cellsInUse; }

    // Text formatters. a and b are caller numbers (a printed as a + 1), used
    // only when a >= 0 and b > 0. Lines end with "\n".
    std::string FormatVelocityLine(int component, int a, int b) const;
    std::string FormatAmplitudeLine(int beam, int a, int b) const;
    std::string FormatCorrelationLine(int beam, int a, int b) const;
    std::string FormatSnrLine(int beam, int a, int b) const;
    std::string FormatSpeedDirectionLine(const char* delimiter = " ", int a = -1, int b = -1) const;
    std::string FormatProfileTable(int a, int b) const;
    std::string FormatCsvHeader(const char* delimiter = " ") const;
    std::string FormatNmeaSentences() const;

    // Speed (m/s) and direction (degrees from north) of a cell as the
    // formatters write them: -9 for a flagged cell, 0 in BEAM coordinates.
    void GetSpeedDirection(int cell, double& speed, double& direction) const;
    // The cell's distance (m) as the table and the CSV header write it.
    double GetCellDistance(int cell) const;

    // The fields, in the record's order; callers read and set them directly.
    CurrentDataSetup m_setup;
    CSystemTime m_dataTime;    // the caller's time, else the record time
    CSystemTime m_recordTime;  // from the record's clock
    int32_t m_cellsInUse = 1;
    int32_t m_recordCounter = 0;
    int32_t m_lastRecordNumber = 0;
    int32_t m_burstCounter = 0;
    uint16_t m_status = 0;
    uint16_t m_analogInput1 = 0;
    uint16_t m_analogInput2 = 0;
    double m_pressure = 0.0;  // dbar
    // Per-beam values of the amplitude records (0x29), and the housekeeping
    // values of the amplitude, profile and check records (0x28, 0x29, 0x42).
    double m_beamValues[4] = {};
    double m_housekeeping[4] = {};
    uint16_t m_housekeepingWords[2] = {};
    float m_combinedDistance = 0.0f;  // probe check, samples
    uint16_t m_noiseLevels[4] = {};
    CurrentCell m_cells[kMaxCells];
    CurrentCell m_extraCell;  // the vertical measurement of 0x2A
    // Supplementary per-beam values of the profile records 0x20 and 0x27.
    double m_distanceValues[4] = {};  // scale 0.001
    double m_scaledValues[4] = {};    // scale 0.01
    double m_byteValues[4] = {};
    uint16_t m_supplementWords[2] = {};
    uint8_t m_cellFlags[kMaxCells] = {};     // or-ed over an average
    uint8_t m_qualityCodes[kMaxCells] = {};  // 3 good, 1 flagged, 0 none
    int32_t m_flaggedCounts[kMaxCells] = {};
    uint8_t m_averaging = 0;  // set by the user of the object
    int32_t m_ensemblesInAverage = 0;
    int32_t m_validCounts[kMaxCells] = {};
    // Per cell and beam, the processed velocities and SNR in the sums (the
    // unmasked ones of the unflagged records).
    int32_t m_velocityCounts[kMaxCells][kMaxBeams] = {};
    int32_t m_snrCounts[kMaxCells][kMaxBeams] = {};
    int32_t m_largestAverage = 0;
    int32_t m_decoded = 0;

  private:
    void ClearCounts();
    void SetTimes(const SYSTEMTIME* time, const uint8_t* record, uint16_t ms);
    void UpdateCounters(uint8_t count, const SYSTEMTIME* time);
    double Snr(int amplitude, int beam) const;
    int Beams() const;
    std::string Prefix(int a, int b) const;
    std::string FormatCellLine(int which, int beam, int a, int b) const;

    bool DecodePoint(const uint8_t* r, size_t size, const SYSTEMTIME* time);
    bool DecodeProfile(const uint8_t* r, size_t size, const SYSTEMTIME* time);
    bool DecodePing(const uint8_t* r, size_t size, const SYSTEMTIME* time, bool processed);
    bool DecodeProcessed(const uint8_t* r, size_t size);
    bool DecodeOther(const uint8_t* r, size_t size, const SYSTEMTIME* time);
};
