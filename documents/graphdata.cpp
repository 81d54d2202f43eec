/*
 * Builds the binned means behind the charts in one pass over time-ordered ensembles. A load runs
 * through Allocate, then SetGeometry and SetSensorScales, then AddRecord per ensemble, then
 * FinishAll; geometry and scales take effect while records are summed, so they come before the
 * first one. Per-cell values are summed in a small stage that is moved to the large cell-major
 * arrays every 16 bins, while per-bin values are summed directly in their final arrays. FinishBin
 * turns both kinds of sums into means or missing values. The getters then hand out pointers to
 * those arrays or copy blocks from them.
 */
#include "documents/graphdata.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "platform/base/saturate.h"

namespace {

// The per-bin arrays: types 27-37 (averaged), 41-44 (wake-up series, set),
// 46 (averaged).
constexpr int kAveragedBinArrays = 12;
constexpr int kWakeupArray = 11;  // the array of type 41; 42-44 follow
constexpr int kEnsembleArray = 15;

// The per-bin array of a type, or -1.
int BinArrayOf(int type) {
    // The type's offset from kPressure is its array index, so type 27 gives 0 and type 37 gives
    // 10; type 42 below gives 11 + 1 = 12, and type 46 gives 15.
    if (type >= CGraphData::kPressure && type <= CGraphData::kError)
        return type - CGraphData::kPressure;
    if (type >= CGraphData::kFirstWakeupSeries && type < CGraphData::kFirstWakeupSeries + 4)
        return kWakeupArray + type - CGraphData::kFirstWakeupSeries;
    if (type == CGraphData::kEnsembleCounter) return kEnsembleArray;
    return -1;
}

// The averaged per-bin arrays in order: the eleven of types 27-37, then the
// ensemble counter's.
int AveragedArray(int i) { return i < 11 ? i : kEnsembleArray; }

// The 27 per-cell values of one cell, in type order.
void CellValues(const CProfileData& p, int c, float* v) {
    const ProfileCellOutput& o = p.m_outputs[c];
    const CurrentCell& cell = p.m_cells[c];
    // The index in v is the type number and also the index in m_cellArrays, so a value moved here
    // changes what a chart type shows.
    v[0] = static_cast<float>(o.speed);
    v[1] = static_cast<float>(o.direction);
    for (int k = 0; k < 3; ++k) v[2 + k] = static_cast<float>(o.enu[k]);
    for (int k = 0; k < 3; ++k) v[5 + k] = static_cast<float>(o.xyz[k]);
    for (int k = 0; k < 4; ++k) v[8 + k] = static_cast<float>(o.beam[k]);
    for (int k = 0; k < 4; ++k) v[12 + k] = static_cast<float>(cell.snr[k]);
    v[16] = static_cast<float>(cell.meanSnr);
    for (int k = 0; k < 4; ++k) v[17 + k] = static_cast<float>(cell.amplitude[k]);
    v[21] = static_cast<float>(cell.meanAmplitude);
    for (int k = 0; k < 4; ++k) v[22 + k] = static_cast<float>(cell.correlation[k]);
    v[26] = static_cast<float>(cell.meanCorrelation);
}

// The averaged per-bin values, in the order of AveragedArray.
void BinValues(const CProfileData& p, const CSensorData& s, double scale1, double scale2,
               float* v) {
    v[0] = static_cast<float>(p.m_pressure);
    v[1] = static_cast<float>(s.m_temperature);
    v[2] = static_cast<float>(s.m_soundSpeed);
    v[3] = static_cast<float>(s.m_heading);
    v[4] = static_cast<float>(s.m_pitch);
    v[5] = static_cast<float>(s.m_roll);
    // The scale is applied before summing, so the stored means are already scaled and a later
    // SetSensorScales leaves them as they are.
    v[6] = static_cast<float>(s.m_analogInput1 * scale1);
    v[7] = static_cast<float>(s.m_analogInput2 * scale2);
    v[8] = static_cast<float>(s.m_battery);
    v[9] = static_cast<float>(s.m_statusWord);
    v[10] = static_cast<float>(s.m_errorWord);
    // Slot 11 does not land in array 11, which belongs to the wake-up series: AveragedArray sends
    // it to array 15.
    v[11] = static_cast<float>(p.m_recordCounter);
}

// The mean of a sum over n > 0 ensembles, as plotted.
float Mean(float sum, float n) { return ToPlotValue(static_cast<double>(sum / n)); }

// Bytes of physical memory; the largest size_t when the system does not say.
uint64_t PhysicalMemoryBytes() {
    // sysconf gives -1 for a value it cannot supply; the fallback then lets the request through to
    // calloc, which may still fail.
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return std::numeric_limits<size_t>::max();
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

}  // namespace

CGraphData::CGraphData() = default;
CGraphData::~CGraphData() = default;

// Pointers given out earlier by GetSeries and GetProfileAt dangle after this, and so after each
// Allocate too.
void CGraphData::FreeArrays() {
    m_binTimes.reset();
    for (Array<float>& a : m_cellArrays) a.reset();
    for (Array<float>& a : m_binArrays) a.reset();
    m_profileDistances.reset();
    m_profileValues.reset();
    m_stage.reset();
}

bool CGraphData::Allocate(int beams, int cells, int64_t capacity, int binInterval) {
    // The old arrays go first, so that a reload does not need memory for both loads at once.
    FreeArrays();
    m_beams = beams;
    m_cells = std::clamp(cells, 0, kMaxCells);
    // Stays 0 until the arrays exist; AddRecord and FinishBin test it before they touch an array.
    m_capacity = 0;
    m_binInterval = std::max(binInterval, 0);
    m_firstTime.Clear();
    m_lastTime.Clear();
    m_binStart.Clear();
    m_binCount = 0;
    m_recordsInBin = 0;
    m_binOpen = false;
    m_stageFirst = 0;
    std::fill_n(m_validCounts, kMaxCells, 0);
    capacity = std::max<int64_t>(capacity, 0);
    // The limit is checked on the 64-bit value, before the narrowing cast below could wrap it.
    if (capacity > std::numeric_limits<int32_t>::max() || !AllocateArrays(capacity)) {
        // Nothing held: every getter gives nothing, AddRecord takes nothing.
        FreeArrays();
        m_cells = 0;
        return false;
    }
    m_capacity = static_cast<int32_t>(capacity);
    return true;
}

bool CGraphData::AllocateArrays(uint64_t capacity) {
    // A year of 10-minute ensembles of 128 cells takes 27 x 128 x 52,560 x 4
    // bytes (about 727 MB); a long span of short intervals can ask for more
    // than any machine holds. Such a request is refused before the
    // allocator sees it, since an over-committing system would otherwise
    // grant it and end the process when the pages are touched.
    const uint64_t cells = static_cast<uint64_t>(m_cells);
    const uint64_t cellFloats = cells * capacity;
    // Cannot overflow: with 256 cells and the largest 32-bit capacity the biggest term is about 6
    // x 10^13 bytes. The last term is the two profile buffers plus the stage, 2 + 16 x 27 = 434
    // floats per cell.
    const uint64_t total = capacity * sizeof(double) + kCellArrays * cellFloats * sizeof(float) +
                           kBinArrays * capacity * sizeof(float) +
                           (2 + kStageBins * kCellArrays) * cells * sizeof(float);
    if (total > PhysicalMemoryBytes()) return false;

    // Zeroed allocations: the pages come zeroed from the system, so memory
    // is committed only as the bins are filled.
    auto zeroed = [](auto& array, uint64_t count) {
        using T = std::remove_reference_t<decltype(array[0])>;
        // calloc may return null for a size of zero, which would look like a failure; with no
        // cells or no capacity the array simply stays null.
        if (count == 0) return true;
        array.reset(static_cast<T*>(std::calloc(static_cast<size_t>(count), sizeof(T))));
        return array != nullptr;
    };
    bool ok = zeroed(m_binTimes, capacity) && zeroed(m_profileDistances, cells) &&
              zeroed(m_profileValues, cells) && zeroed(m_stage, kStageBins * cells * kCellArrays);
    // After one failure the remaining arrays are skipped, and Allocate frees those already
    // obtained.
    for (Array<float>& a : m_cellArrays) ok = ok && zeroed(a, cellFloats);
    for (Array<float>& a : m_binArrays) ok = ok && zeroed(a, capacity);
    return ok;
}

// Uses m_cells, so it must follow Allocate, which does not recompute the limits. For example,
// blanking 0.5, cell size 1, 10 cells and no Z-cell put the centres at 1.5 to 10.5, so h is 1 and
// the axis runs from 1 to 11. Downlooking gives near -11 and far -1; a depth axis with mounting
// depth 2 shifts that to -13 and -3.
void CGraphData::SetGeometry(double blanking, double cellSize, double mountingDepth, bool zCell,
                             bool downlooking, bool depthAxis) {
    m_blanking = blanking;
    m_cellSize = cellSize;
    m_mountingDepth = mountingDepth;
    m_zCell = zCell;
    m_downlooking = downlooking;
    m_depthAxis = depthAxis;
    // Half a cell beyond the first and the last cell centre.
    const double h = blanking + cellSize / 2 - (zCell ? cellSize : 0.0);
    const double span = m_cells * cellSize;
    if (depthAxis && downlooking) {
        m_farLimit = -(h + mountingDepth);
        m_nearLimit = m_farLimit - span;
    } else if (depthAxis) {
        m_nearLimit = h - mountingDepth;
        m_farLimit = m_nearLimit + span;
    } else if (downlooking) {
        m_farLimit = -h;
        m_nearLimit = -h - span;
    } else {
        m_nearLimit = h;
        m_farLimit = h + span;
    }
}

void CGraphData::SetSensorScales(double analogInput1Scale, double analogInput2Scale) {
    m_analogScale1 = analogInput1Scale;
    m_analogScale2 = analogInput2Scale;
}

bool CGraphData::IsCellExcluded(const CCurrentData& record, int cell) const {
    // Keeps the index inside m_qualityCodes and m_validCounts before either is read.
    if (cell < 0 || cell >= kMaxCells) return true;
    if (cell == 0 && m_zCell) return false;
    return record.IsCellFlagged(record.m_qualityCodes[cell], cell);
}

// Adds to running sums only; the values become means when the bin closes. kAddFilledGap is summed
// exactly like an ensemble, while kAddGap only stamps the time, so a bin holding nothing else ends
// up missing.
bool CGraphData::AddRecord(const CSystemTime& t, const CProfileData& profile,
                           const CSensorData& sensor, int mode) {
    if (m_binCount >= m_capacity) return false;
    if (m_firstTime.IsNull()) m_firstTime = t;
    if (m_binStart.IsNull()) m_binStart = t;
    // Integer division truncates toward zero, which gives the tolerance: with an interval of 600
    // s, d = 599,991 ms gives -9 / 10 = 0 and closes the bin, while 599,990 gives -1 and does not.
    // The test d != 0 keeps a record at the bin's own start time in that bin, which matters with
    // interval 0.
    const int64_t d = t.DiffMilliseconds(m_binStart);
    // A bin closes on the first ensemble no more than 9 ms short of its end.
    if ((d - int64_t{m_binInterval} * 1000) / 10 >= 0 && d != 0) {
        FinishBin();
        // The new bin starts at this ensemble's own time, replacing the start FinishBin has just
        // computed, so later closing times are measured from real data.
        m_binStart = t;
        // The bin just closed may have been the last that fits; it stays finished although this
        // record is refused.
        if (m_binCount >= m_capacity) return false;
    }
    const size_t bin = static_cast<size_t>(m_binCount);
    if (mode != kAddGap) {
        // The slot must hold zeros when a bin starts; calloc provides that at first and FlushStage
        // afterwards.
        float* stage = StageOf(m_binCount);
        for (int c = 0; c < m_cells; ++c) {
            if (IsCellExcluded(profile, c)) continue;
            float v[kCellArrays];
            CellValues(profile, c, v);
            float* sums = stage + static_cast<size_t>(c) * kCellArrays;
            for (int a = 0; a < kCellArrays; ++a) sums[a] += v[a];
            // Counted per cell, since each cell may be flagged in different ensembles: flagged in
            // one of three, its sum is divided by 2.
            ++m_validCounts[c];
        }
        float b[kAveragedBinArrays];
        BinValues(profile, sensor, m_analogScale1, m_analogScale2, b);
        for (int i = 0; i < kAveragedBinArrays; ++i) m_binArrays[AveragedArray(i)][bin] += b[i];
        const int status = sensor.m_statusWord;
        // Bit 5 counts 1 and bit 4 counts 2. A status of 32 gives state 1, so type 42 gets 2 and
        // types 41, 43 and 44 get the missing value.
        const int state = ((status >> 5) & 1) + 2 * ((status >> 4) & 1);
        for (int k = 0; k < 4; ++k)
            m_binArrays[kWakeupArray + k][bin] =
                k == state ? static_cast<float>(k + 1) : kPlotMissingValue;
        ++m_recordsInBin;
    }
    // Overwritten by each record, so a bin carries the time of its last ensemble, not of its
    // start.
    m_binTimes[bin] = t.ToVariantTimeMs();
    m_lastTime = t;
    m_binOpen = true;
    return true;
}

// The bin must lie within kStageBins of m_stageFirst; FinishBin keeps this true by flushing as
// soon as 16 bins are finished.
float* CGraphData::StageOf(int bin) {
    return m_stage.get() + static_cast<size_t>(bin - m_stageFirst) * m_cells * kCellArrays;
}

// Closes the current bin in place: its sums in the stage and in the per-bin arrays are overwritten
// by their means, so it must run once per bin.
void CGraphData::FinishBin() {
    if (m_binCount >= m_capacity) return;
    const size_t bin = static_cast<size_t>(m_binCount);
    float* stage = StageOf(m_binCount);
    for (int c = 0; c < m_cells; ++c) {
        float* sums = stage + static_cast<size_t>(c) * kCellArrays;
        const int n = m_validCounts[c];
        if (n == 1) {
            // The common bin of one ensemble: x / 1 is x, so only the mask is applied.
            for (int a = 0; a < kCellArrays; ++a) sums[a] = ToPlotValue(sums[a]);
        } else if (n > 1) {
            const float count = static_cast<float>(n);
            for (int a = 0; a < kCellArrays; ++a) sums[a] = Mean(sums[a], count);
        } else {
            std::fill_n(sums, kCellArrays, kPlotMissingValue);
        }
        // Reset here because the counts serve whichever bin is open, unlike the sums, which have a
        // slot per bin.
        m_validCounts[c] = 0;
    }
    if (m_recordsInBin > 0) {
        for (int i = 0; i < kAveragedBinArrays; ++i) {
            float& v = m_binArrays[AveragedArray(i)][bin];
            v = Mean(v, static_cast<float>(m_recordsInBin));
        }
    } else {
        // Covers the wake-up series as well, which would otherwise keep the zeros of the
        // allocation.
        for (Array<float>& a : m_binArrays) a[bin] = kPlotMissingValue;
    }
    ++m_binCount;
    m_recordsInBin = 0;
    m_binOpen = false;
    // Comes after the count has moved on, so the finished bin is included and no open sums are in
    // the stage when it is cleared.
    if (m_binCount - m_stageFirst == kStageBins) FlushStage();
    if (m_binInterval > 0) {
        // Computed from the first time rather than from the previous start. It survives only when
        // FinishAll closes the bin, as AddRecord sets its own start straight after.
        m_binStart = m_firstTime;
        m_binStart.AddSeconds(int64_t{m_binCount} * m_binInterval);
    }
}

// Call only with no bin open: the whole stage is zeroed at the end, which would wipe sums in
// progress.
void CGraphData::FlushStage() {
    const int bins = m_binCount - m_stageFirst;
    if (bins <= 0) return;
    const size_t cap = static_cast<size_t>(m_capacity);
    const size_t cells = static_cast<size_t>(m_cells);
    const float* stage = m_stage.get();
    for (size_t c = 0; c < cells; ++c) {
        for (int a = 0; a < kCellArrays; ++a) {
            // Going cell by cell and array by array, each row receives up to 16 neighbouring
            // floats in one visit.
            float* row = m_cellArrays[a].get() + c * cap + static_cast<size_t>(m_stageFirst);
            for (int k = 0; k < bins; ++k) row[k] = stage[(k * cells + c) * kCellArrays + a];
        }
    }
    std::fill_n(m_stage.get(), static_cast<size_t>(kStageBins) * cells * kCellArrays, 0.0f);
    m_stageFirst = m_binCount;
}

int CGraphData::FinishAll() {
    // Without this test a second call would append an empty bin.
    if (m_binOpen) FinishBin();
    FlushStage();
    return m_binCount;
}

// For a per-bin type the cell is ignored, so any cell gives the same row; the grid getters rely on
// this.
const float* CGraphData::Row(int type, int cell) const {
    if (type >= 0 && type <= kLastCellType) {
        if (cell < 0 || cell >= m_cells || !m_cellArrays[type]) return nullptr;
        return m_cellArrays[type].get() + static_cast<size_t>(cell) * m_capacity;
    }
    const int a = BinArrayOf(type);
    return a < 0 ? nullptr : m_binArrays[a].get();
}

int CGraphData::GetSeries(const double** times, const float** values, int type, int cell) const {
    if (times) *times = m_binTimes.get();
    if (type >= 0 && type <= kLastCellType && (cell < 0 || cell >= m_cells)) return 0;
    const float* row = Row(type, cell);
    if (row && values) *values = row;
    // Also returned when the type names no array, so the count alone does not show that values was
    // set.
    return m_binCount;
}

double CGraphData::GetCellDistance(int cell) const {
    // A Z-cell sits at the blanking distance itself and moves the others one cell nearer. With
    // blanking 0.5 and cell size 1, cell 0 is at 0.5 with a Z-cell and at 1.5 without.
    const double x = (m_zCell ? cell : cell + 1) * m_cellSize + m_blanking;
    if (m_depthAxis) return m_downlooking ? m_mountingDepth + x : m_mountingDepth - x;
    return m_downlooking ? -x : x;
}

// Both pointers lead to buffers owned by this object and refilled by each call, so a caller that
// needs two profiles must copy the first.
int CGraphData::GetProfileAt(double* binTime, const float** distances, const float** values,
                             int type, int bin) {
    float* dist = m_profileDistances.get();
    float* val = m_profileValues.get();
    if (distances) *distances = dist;
    if (values) *values = val;
    // The buffers are null when there are no cells; binTime is then left alone.
    if (!dist || !val) return 0;
    const bool inRange = bin >= 0 && bin < m_binCount;
    for (int c = 0; c < m_cells; ++c) {
        const double x = GetCellDistance(c);
        dist[c] = static_cast<float>(m_depthAxis ? -x : x);
        if (!inRange)
            val[c] = kPlotMissingValue;
        else if (type >= 0 && type <= kLastCellType)
            val[c] = m_cellArrays[type][static_cast<size_t>(c) * m_capacity + bin];
    }
    if (!inRange) return 0;
    if (binTime) *binTime = m_binTimes[bin];
    return m_cells;
}

int CGraphData::GetBinIndex(const CSystemTime& t) const {
    // Pure arithmetic on the first time, with no look at the stored bin times: 1,500 s after it at
    // an interval of 600 s gives 2. The result may lie past the last bin, so BinRange limits it.
    if (m_binInterval > 0)
        return SaturateInt<int>(t.DiffMilliseconds(m_firstTime) / (int64_t{m_binInterval} * 1000));
    // One bin per ping: bins carry their ping's time, in time order.
    const double d = t.ToVariantTimeMs();
    const double* begin = m_binTimes.get();
    const double* end = begin + m_binCount;
    // The search finds the first bin later than t, and the one before it is the answer.
    return static_cast<int>(std::upper_bound(begin, end, d) - begin) - 1;
}

bool CGraphData::CellRange(int& first, int& last) const {
    first = std::max(first, 0);
    last = std::min(last, m_cells - 1);
    return first <= last;
}

bool CGraphData::BinRange(const CSystemTime& from, const CSystemTime& to, int& first,
                          int& last) const {
    first = std::max(GetBinIndex(from), 0);
    last = std::min(GetBinIndex(to), m_binCount - 1);
    return first <= last;
}

int CGraphData::CopyGrid(int type, int firstCell, int lastCell, int firstBin, int n,
                         std::span<double> times, std::span<float> values) const {
    // The order matters: CellRange first brings firstCell into range, and Row then tests the type
    // with it. At least one cell is left after this, so the division by rows below is sound.
    if (n <= 0 || !CellRange(firstCell, lastCell) || !Row(type, firstCell)) return 0;
    const size_t rows = static_cast<size_t>(lastCell - firstCell + 1);
    size_t count = std::min({static_cast<size_t>(n), times.size(), values.size() / rows});
    if (count == 0) return 0;
    std::copy_n(m_binTimes.get() + firstBin, count, times.begin());
    for (size_t r = 0; r < rows; ++r) {
        const float* row = Row(type, firstCell + static_cast<int>(r)) + firstBin;
        // Rows are packed at the reduced count, not at n, so the return value is the row stride.
        // Three rows into 100 values give 33 bins each. A per-bin type repeats the same row for
        // each cell.
        std::copy_n(row, count, values.begin() + r * count);
    }
    return static_cast<int>(count);
}

int CGraphData::GetGrid(int type, int firstCell, int lastCell, const CSystemTime& from,
                        const CSystemTime& to, std::span<double> times,
                        std::span<float> values) const {
    int first = 0, last = 0;
    if (!BinRange(from, to, first, last)) return 0;
    return CopyGrid(type, firstCell, lastCell, first, last - first + 1, times, values);
}

int CGraphData::GetGridFromStart(int type, int firstCell, int lastCell, int n,
                                 std::span<double> times, std::span<float> values) const {
    return CopyGrid(type, firstCell, lastCell, 0, std::min(n, m_binCount), times, values);
}

int CGraphData::GetResampledRowLength(int firstCell, int lastCell, float cellStep) const {
    if (!CellRange(firstCell, lastCell)) return 0;
    // Written as a negated comparison so that NaN also falls back to 1.
    if (!(cellStep > 0.0f)) cellStep = 1.0f;
    const int cells = lastCell - firstCell + 1;
    // Ten cells at step 3 give 3.33, so 3 values; at step 25 they give 0.4, so an empty row.
    return std::max(RoundSaturate<int>(static_cast<float>(cells) / cellStep), 0);
}

int CGraphData::GetResampledGrid(int type, int firstCell, int lastCell, const CSystemTime& from,
                                 const CSystemTime& to, float binStep, float cellStep,
                                 std::span<double> times, std::span<float> values) const {
    int first = 0, last = 0;
    if (!BinRange(from, to, first, last) || !CellRange(firstCell, lastCell) ||
        !Row(type, firstCell))
        return 0;
    if (!(binStep > 0.0f)) binStep = 1.0f;
    if (!(cellStep > 0.0f)) cellStep = 1.0f;
    const int cells = lastCell - firstCell + 1;
    const size_t rowLength =
        static_cast<size_t>(GetResampledRowLength(firstCell, lastCell, cellStep));
    const int n = last - first + 1;
    size_t taken = 0;
    for (int pos = 0; pos < n; ++pos) {
        // The target is computed from the number taken, so rounding errors do not add up. With
        // binStep 2.3 the targets are 0, 2, 5 and 7, and those positions are taken from a span of
        // 8 bins.
        if (pos < RoundSaturate<int>(static_cast<float>(taken) * binStep)) continue;
        // A row is written whole or not at all. With a row length of 0 only the times limit this.
        if (taken >= times.size() || (taken + 1) * rowLength > values.size()) break;
        const int bin = first + pos;
        times[taken] = m_binTimes[bin];
        float* out = values.data() + taken * rowLength;
        size_t r = 0;
        // Ten cells at step 3 write cells 0, 3 and 6; cell 9 would be next, but the row length of
        // 3 ends the loop.
        for (int k = 0; k < cells && r < rowLength; ++k) {
            if (k > 0 && k < RoundSaturate<int>(static_cast<float>(r) * cellStep)) continue;
            out[r++] = Row(type, firstCell + k)[bin];
        }
        ++taken;
    }
    return static_cast<int>(taken);
}
