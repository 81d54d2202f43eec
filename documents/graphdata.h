// The current profiles of a time span in the form the charts plot directly:
// time bins of a fixed width, and per bin the mean of every plotted quantity,
// per cell for the profile quantities and once per bin for the sensor ones.
//
// Array types (the `type` argument of the getters), each bin holding the
// mean over the ensembles summed into it:
//    0 speed (m/s)              1 direction (degrees)
//    2-4 velocity E, N, U       5-7 velocity X, Y, Z     8-11 beams 1-4 (m/s)
//   12-15 SNR beams 1-4 (dB)   16 mean SNR
//   17-20 amplitude beams 1-4 (counts)                   21 mean amplitude
//   22-25 correlation beams 1-4 (%)                      26 mean correlation
//   27 pressure (dbar)  28 temperature  29 sound speed  30-32 heading, pitch,
//   roll  33-34 analog inputs 1-2 (counts x scale)  35 battery  36 status
//   byte  37 error byte  41-44 wake-up state series  46 ensemble counter
// Types 0-26 are per cell, the others per bin; 38-40, 45 and above 46 name
// no array. The wake-up series hold 1, 2, 3 or 4 in the one series that
// matches bits 5 and 4 of the status byte ((0,0), (1,0), (0,1), (1,1)) and
// the missing value in the other three; they are not averaged: the last
// ensemble of a bin decides.
//
// Values are 32-bit floats summed in place; a cell or bin that got nothing
// holds the missing value -99999, and so does a mean that is the libraries'
// masked value -9 (within 0.0001). Per-cell arrays are cell-major: cell c of
// bin b at c x capacity + b.
//
// Every array is allocated once per load at the capacity the document
// computes, and filled in one pass; the getters hand out pointers into the
// arrays, the grid getters copy into the caller's buffers. Every type, cell,
// bin and count argument is clamped to what the arrays hold: an argument out
// of range gives the missing value or nothing, never a read outside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "core/profiledata.h"
#include "core/sensordata.h"
#include "core/systemtime.h"

// The value of every plotted float that has no data.
inline constexpr float kPlotMissingValue = -99999.0f;

// The plotted form of a value of the record classes and the libraries: their
// masked value -9 (within 0.0001) becomes the missing value.
inline float ToPlotValue(double v) {
    return (v >= -9.0001 && v <= -8.9999) ? kPlotMissingValue : static_cast<float>(v);
}

class CGraphData {
  public:
    static constexpr int kCellArrays = 27;
    static constexpr int kBinArrays = 16;
    static constexpr int kLastCellType = 26;
    static constexpr int kPressure = 27;
    static constexpr int kTemperature = 28;
    static constexpr int kSoundSpeed = 29;
    static constexpr int kHeading = 30;
    static constexpr int kPitch = 31;
    static constexpr int kRoll = 32;
    static constexpr int kAnalogInput1 = 33;
    static constexpr int kAnalogInput2 = 34;
    static constexpr int kBattery = 35;
    static constexpr int kStatus = 36;
    static constexpr int kError = 37;
    static constexpr int kFirstWakeupSeries = 41;  // to 44
    static constexpr int kEnsembleCounter = 46;

    // AddRecord modes.
    static constexpr int kAddEnsemble = 0;
    static constexpr int kAddGap = 1;        // the time only: a bin with nothing in it
    static constexpr int kAddFilledGap = 2;  // a gap bin with the records' current values

    CGraphData();
    virtual ~CGraphData();
    CGraphData(const CGraphData&) = delete;
    CGraphData& operator=(const CGraphData&) = delete;

    // Starts a new load: stores the counts (cells limited to 0-256, a
    // negative capacity taken as 0), clears the first time and the bin
    // start, and allocates every array anew, zeroed; the geometry and the
    // scale factors stay. The sizes are computed in 64 bits. False, with
    // every array freed, no cells and a capacity of 0, when the capacity exceeds the
    // 32-bit count or the arrays would need more memory than the machine has
    // or can give: the caller shows the out-of-memory message.
    bool Allocate(int beams, int cells, int64_t capacity, int binInterval);
    void FreeArrays();
    // Distances in m (blanking and cell size vertical, mounting depth below
    // the surface); sets the distance-axis limits.
    void SetGeometry(double blanking, double cellSize, double mountingDepth, bool zCell,
                     bool downlooking, bool depthAxis);
    void SetSensorScales(double analogInput1Scale, double analogInput2Scale);

    // Adds one ensemble at time t (mode 0), or a gap bin (modes 1 and 2).
    // Ensembles are added in time order. A bin closes on the first ensemble
    // that is no more than 9 ms short of its start plus the interval; with
    // interval 0 every new time opens a bin. False when the arrays are full
    // (the record is not added).
    bool AddRecord(const CSystemTime& t, const CProfileData& profile, const CSensorData& sensor,
                   int mode);
    // Finishes the open bin; the bin count. The getters read the bins that
    // FinishAll has closed.
    int FinishAll();

    int GetBinCount() const { return m_binCount; }
    int GetNumberOfCells() const { return m_cells; }
    int GetNumberOfBeams() const { return m_beams; }
    int GetCapacity() const { return m_capacity; }
    int GetBinInterval() const { return m_binInterval; }
    // Times of the first and the last ensemble added.
    const CSystemTime& GetFirstTime() const { return m_firstTime; }
    const CSystemTime& GetLastTime() const { return m_lastTime; }
    // The distance-axis limits (m), matching GetProfileAt's distances.
    double GetFarLimit() const { return m_farLimit; }
    double GetNearLimit() const { return m_nearLimit; }

    // A cell is left out of a bin when the record flags it (quality code 1),
    // except cell 0 when the Z-cell is present.
    bool IsCellExcluded(const CCurrentData& record, int cell) const;

    // times := the bin times (OLE dates with milliseconds); values := the
    // cell's row of a per-cell array, or the per-bin array (cell ignored).
    // Returns the bin count. A type that names no array leaves values as it
    // was; a per-cell type with a cell outside the arrays leaves it too and
    // returns 0.
    int GetSeries(const double** times, const float** values, int type, int cell) const;
    // For every cell: its distance (negated with the depth axis on) and the
    // per-cell array's value at the bin (for a per-bin type the values are
    // left as they were); binTime := the bin's OLE date. Returns the number
    // of cells; 0, with binTime unchanged and the values missing, for a bin
    // outside the finished bins.
    int GetProfileAt(double* binTime, const float** distances, const float** values, int type,
                     int bin);
    // The bins from the one of `from` to the one of `to`, limited to the
    // finished bins: their times, and for each cell from first to last (
    // limited to the cells) one row of their values. n values per row, n
    // limited further to what `times` and `values` hold. Returns n; nothing
    // is written for n of 0 or less or a type that names no array.
    int GetGrid(int type, int firstCell, int lastCell, const CSystemTime& from,
                const CSystemTime& to, std::span<double> times, std::span<float> values) const;
    // The same for the first n bins.
    int GetGridFromStart(int type, int firstCell, int lastCell, int n, std::span<double> times,
                         std::span<float> values) const;
    // The block between `from` and `to` thinned for display: every bin whose
    // position is at least nearest(bins taken x binStep), and in its row the
    // first cell and each further cell k at least nearest(cells written x
    // cellStep), at most nearest(cells / cellStep) values, rows one after
    // the other at that length. A step that is no positive number counts as
    // 1. Stops at the first row that `times` or `values` cannot hold.
    // Returns the number of bins taken.
    int GetResampledGrid(int type, int firstCell, int lastCell, const CSystemTime& from,
                         const CSystemTime& to, float binStep, float cellStep,
                         std::span<double> times, std::span<float> values) const;
    // The length of the rows GetResampledGrid writes for these cells and
    // step: 0 when no cell is left.
    int GetResampledRowLength(int firstCell, int lastCell, float cellStep) const;
    // (t - first time) in ms / (bin interval x 1000), truncated. With bin
    // interval 0 (one bin per ping) the index of the last bin at or before
    // t, -1 before the first.
    int GetBinIndex(const CSystemTime& t) const;
    // Distance (m) of cell i from 0: from the instrument, negative when
    // downlooking; with the depth axis on, depth below the surface.
    double GetCellDistance(int cell) const;

  private:
    struct FreeDeleter {
        void operator()(void* p) const { std::free(p); }
    };
    template <class T>
    using Array = std::unique_ptr<T[], FreeDeleter>;

    bool AllocateArrays(uint64_t capacity);
    void FinishBin();
    // The sums of the open bin's cells, in the stage.
    float* StageOf(int bin);
    // Moves the stage's finished bins into the per-cell arrays.
    void FlushStage();
    // The row of a type: per-cell arrays at the cell, per-bin arrays; null
    // for a type that names no array or a cell outside the arrays.
    const float* Row(int type, int cell) const;
    // The bins [first, last] of the span between two times, limited to the
    // finished bins; false when none is left.
    bool BinRange(const CSystemTime& from, const CSystemTime& to, int& first, int& last) const;
    int CopyGrid(int type, int firstCell, int lastCell, int firstBin, int n,
                 std::span<double> times, std::span<float> values) const;
    // The cells [first, last] limited to the arrays; false when none is left.
    bool CellRange(int& first, int& last) const;

    int32_t m_beams = 0;
    int32_t m_cells = 0;
    int32_t m_capacity = 0;
    int32_t m_binInterval = 0;  // s; 0 for the ping data
    CSystemTime m_firstTime;
    CSystemTime m_lastTime;
    double m_blanking = 0.0;
    double m_cellSize = 1.0;
    double m_mountingDepth = 0.0;
    bool m_downlooking = false;
    bool m_depthAxis = false;
    bool m_zCell = false;
    double m_farLimit = 20.0;
    double m_nearLimit = 0.0;
    int32_t m_binCount = 0;
    int32_t m_recordsInBin = 0;
    bool m_binOpen = false;  // something was added since the last finish
    int32_t m_validCounts[kMaxCells] = {};
    CSystemTime m_binStart;
    double m_analogScale1 = 1.0;
    double m_analogScale2 = 1.0;
    Array<double> m_binTimes;
    Array<float> m_cellArrays[kCellArrays];
    Array<float> m_binArrays[kBinArrays];
    Array<float> m_profileDistances;
    Array<float> m_profileValues;
    // The per-cell values of the last bins, bin by bin with the 27 values of
    // a cell side by side, moved into the cell-major arrays every
    // kStageBins bins: one cell row of a per-cell array lies a capacity of
    // floats from the next, so filling the arrays one bin at a time would
    // touch a page per cell and array for every ensemble.
    static constexpr int kStageBins = 16;
    Array<float> m_stage;
    int32_t m_stageFirst = 0;  // the bin of the stage's first slot
};
