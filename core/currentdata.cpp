/*
 * Decodes binary instrument records into one in-memory profile and prints it as text lines,
 * tables, a CSV heading or checksummed sentences. AddRecord validates a record and hands it by its
 * id byte to a decoder, which checks the size, stores scaled values in m_cells and, for most
 * measurement records, has the per-cell means worked out. Setup has to come first, since beam
 * count, velocity scale and noise levels steer the decoding. While m_averaging is set, pings and
 * processed profiles add into the same cells until ComputeAverages turns the sums into means. The
 * formatting methods read whatever the cells then hold, so they belong after a complete profile.
 */
#include "core/currentdata.h"

#include <algorithm>
#include <cmath>

#include "core/processedrecords.h"
#include "core/recordframe.h"
#include "platform/base/bytes.h"
#include "platform/base/format.h"
#include "platform/base/saturate.h"

namespace {

// Used in place of the set-up's velocityScale for layouts marked fixedScale: a raw word of -1250
// becomes -1.25 m/s whatever scale the deployment was given.
constexpr double kFixedScale = 0.001;  // m/s per count of the older profile records
constexpr double kRadToDeg = 57.29577951308232;
// Added to the needed length in the decoders' size checks, so that the trailing checksum is never
// taken for the last data bytes.
constexpr int kChecksumBytes = 2;
// The two raw words that mark a missing velocity and a missing SNR in a processed profile. They
// are compared before scaling, because afterwards they would look like ordinary numbers: -32768 at
// 0.001 would read as -32.768 m/s.
constexpr int16_t kMaskedInt16 = -32768;
constexpr uint16_t kMaskedUint16 = 0xFFFF;

// Reinterprets the word as two's complement, so 0xFFFE gives -2. Neither this nor U16At knows the
// record's length; the caller must have compared the offset with the size first.
int16_t I16At(const uint8_t* r, size_t off) { return static_cast<int16_t>(LoadU16LE(r + off)); }
uint16_t U16At(const uint8_t* r, size_t off) { return LoadU16LE(r + off); }

// Pressure of the profile records: a 24-bit count of 0.001 dbar in byte 24
// (high) and the word at 26.
double RecordPressure(const uint8_t* r) { return (r[24] * 65536.0 + U16At(r, 26)) * 0.001; }

// The layout of a profile record's cell arrays (velocity int16, amplitude
// and, where present, correlation uint8, each beam-major) and of the rest of
// the record that its decoder reads.
struct ProfileLayout {
    uint8_t id;
    int16_t arrays;      // offset of the velocity array
    bool correlations;   // a correlation array follows the amplitudes
    bool fixedScale;     // velocities in mm/s whatever the set-up's scale
    bool pressure;       // pressure at 24/26
    bool statusAt10;     // status word at 10
    bool cellsFromSize;  // cells from the record's size, else from its bytes
};

// Profile records whose cells are read by one rule (0x29, 0x2A and 0x2B have
// their own decoders).
constexpr ProfileLayout kProfileLayouts[] = {
    {0x20, 118, false, true, true, false, true}, {0x21, 30, false, true, true, false, true},
    {0x24, 118, false, true, true, false, true}, {0x27, 118, false, true, true, false, true},
    {0x28, 30, false, true, false, false, true}, {0x40, 28, false, true, false, true, true},
};

// Linear search over the few rows; nullptr tells DecodeProfile that no common rule covers the id.
const ProfileLayout* FindProfileLayout(unsigned id) {
    for (const ProfileLayout& l : kProfileLayouts)
        if (l.id == id) return &l;
    return nullptr;
}

bool Fits(size_t size, size_t need) { return need <= size; }

double SpeedOf(double x, double y) { return std::sqrt(x * x + y * y); }

// Degrees clockwise from north (y) towards east (x), 0 to 360.
double DirectionOf(double x, double y) {
    if (x == 0.0 && y == 0.0) return 0.0;
    // The arguments are swapped against the usual atan2(y, x), which makes the angle start at
    // north and grow clockwise. East (1, 0) gives 90, south (0, -1) gives 180, and west (-1, 0)
    // gives -90, which the next step lifts to 270.
    double d = std::atan2(x, y) * kRadToDeg;
    if (d < 0.0) d += 360.0;
    return d;
}

}  // namespace

CCurrentData::CCurrentData() { Reset(); }

CCurrentData::~CCurrentData() = default;

// Field-by-field copy, so a field added to the class has to be added here as well. The averaging
// switch, the ensemble count, the largest average and the per-cell counts are not copied: the
// target keeps its own, although the sums inside the cells do come across.
CCurrentData& CCurrentData::operator=(const CCurrentData& other) {
    if (this == &other) return *this;
    m_setup = other.m_setup;
    m_dataTime = other.m_dataTime;
    m_recordTime = other.m_recordTime;
    m_cellsInUse = other.m_cellsInUse;
    m_recordCounter = other.m_recordCounter;
    m_lastRecordNumber = other.m_lastRecordNumber;
    m_burstCounter = other.m_burstCounter;
    m_status = other.m_status;
    m_analogInput1 = other.m_analogInput1;
    m_analogInput2 = other.m_analogInput2;
    m_pressure = other.m_pressure;
    std::copy_n(other.m_beamValues, 4, m_beamValues);
    std::copy_n(other.m_housekeeping, 4, m_housekeeping);
    std::copy_n(other.m_housekeepingWords, 2, m_housekeepingWords);
    m_combinedDistance = other.m_combinedDistance;
    std::copy_n(other.m_noiseLevels, 4, m_noiseLevels);
    std::copy_n(other.m_cells, kMaxCells, m_cells);
    m_extraCell = other.m_extraCell;
    std::copy_n(other.m_distanceValues, 4, m_distanceValues);
    std::copy_n(other.m_scaledValues, 4, m_scaledValues);
    std::copy_n(other.m_byteValues, 4, m_byteValues);
    std::copy_n(other.m_supplementWords, 2, m_supplementWords);
    std::copy_n(other.m_cellFlags, kMaxCells, m_cellFlags);
    std::copy_n(other.m_qualityCodes, kMaxCells, m_qualityCodes);
    m_decoded = other.m_decoded;
    return *this;
}

// Puts the object in the state the constructor leaves: three beams, one cell, unit geometry,
// averaging off and nothing decoded. ClearData covers the cells, flags and counts, so those are
// not repeated here.
void CCurrentData::Reset() {
    m_setup = CurrentDataSetup{};
    m_setup.beams = 3;
    m_setup.cells = 1;
    m_setup.coordinateSystem = 0;
    m_setup.averageInterval = 1;
    m_setup.blanking = 1.0;
    m_setup.cellSize = 1.0;
    m_setup.velocityScale = 0.001;
    m_dataTime.Clear();
    m_recordTime.Clear();
    m_cellsInUse = 1;
    m_recordCounter = m_lastRecordNumber = m_burstCounter = 0;
    m_status = m_analogInput1 = m_analogInput2 = 0;
    m_pressure = 0.0;
    std::fill_n(m_beamValues, 4, 0.0);
    std::fill_n(m_housekeeping, 4, 0.0);
    std::fill_n(m_housekeepingWords, 2, uint16_t{0});
    m_combinedDistance = 0.0f;
    std::fill_n(m_noiseLevels, 4, uint16_t{0});
    m_extraCell = CurrentCell{};
    std::fill_n(m_distanceValues, 4, 0.0);
    std::fill_n(m_scaledValues, 4, 0.0);
    std::fill_n(m_byteValues, 4, 0.0);
    std::fill_n(m_supplementWords, 2, uint16_t{0});
    m_averaging = 0;
    m_largestAverage = 0;
    ClearData();
    m_decoded = 0;
}

// Reset runs before the new set-up is stored because it overwrites m_setup with defaults. It also
// switches averaging off, so averaging has to be turned on after this call. The noise levels are
// copied out of the set-up because later noise records replace the working copy.
void CCurrentData::Setup(const CurrentDataSetup& setup) {
    Reset();
    m_setup = setup;
    m_largestAverage = 1;
    m_cellsInUse = setup.cells;
    std::copy_n(setup.noiseLevels, 4, m_noiseLevels);
}

// Zeroes the divisors of the processed means. m_flaggedCounts is left out and is zeroed by
// ClearData, so after an average closes it still holds that average's figures until the next one
// starts.
void CCurrentData::ClearCounts() {
    std::fill_n(m_validCounts, kMaxCells, 0);
    std::fill_n(&m_velocityCounts[0][0], kMaxCells * kMaxBeams, 0);
    std::fill_n(&m_snrCounts[0][0], kMaxCells * kMaxBeams, 0);
}

// Empties the profile but keeps the set-up, the times, the noise levels, the burst counter and
// m_cellsInUse. DecodePing depends on it at the start of an average: velocities, SNR and pressure
// are added to what is there, so a leftover value would enter the mean.
void CCurrentData::ClearData() {
    std::fill_n(m_cells, kMaxCells, CurrentCell{});
    std::fill_n(m_cellFlags, kMaxCells, uint8_t{0});
    std::fill_n(m_qualityCodes, kMaxCells, uint8_t{0});
    std::fill_n(m_flaggedCounts, kMaxCells, 0);
    ClearCounts();
    m_pressure = 0.0;
    m_lastRecordNumber = 0;
    m_ensemblesInAverage = 0;
}

// Limits the set-up's beam count to the array width for the loops that compute means and print.
// The decoders that depend on this count test it themselves and refuse a record instead of
// clamping.
int CCurrentData::Beams() const { return std::clamp(m_setup.beams, 0, kMaxBeams); }

namespace {
int ClampCells(int cells) { return std::clamp(cells, 0, kMaxCells); }
}  // namespace

// (amplitude - noise level) x 0.43, in signed arithmetic: an amplitude below
// the noise level gives a negative SNR.
double CCurrentData::Snr(int amplitude, int beam) const {
    // With a noise level of 40, an amplitude of 100 gives 60 x 0.43 = 25.8 dB and an amplitude of
    // 30 gives -4.3 dB. The result depends on the noise levels in force when the record is
    // decoded; a later noise record does not change SNR values already stored.
    return (amplitude - static_cast<int>(m_noiseLevels[beam])) * kSnrPerCount;
}

// The record time comes from the record's own BCD clock with ms as its milliseconds. The data time
// follows the caller's time when one is given and falls back on that clock otherwise, so the two
// may differ.
void CCurrentData::SetTimes(const SYSTEMTIME* time, const uint8_t* record, uint16_t ms) {
    SYSTEMTIME st = m_recordTime;
    BcdClockToSystemTime(&st, record + kRecordClockOffset, ms);
    st.wDayOfWeek = 0;
    m_recordTime.SetFromSystemTime(&st);
    m_dataTime.SetFromSystemTime(time ? time : &st);
}

// Records without a clock carry an 8-bit record count; the burst counter
// counts its wraps.
void CCurrentData::UpdateCounters(uint8_t count, const SYSTEMTIME* time) {
    m_recordCounter = count;
    // A count lower than the low byte of the last number means the 8-bit count wrapped. After 255
    // a count of 3 raises the burst counter from 0 to 1 and gives record number 1 x 256 + 3 = 259;
    // the next count, 4, is compared with 259 & 0xFF = 3 and gives 260. A repeated count is no
    // wrap.
    if (count < (m_lastRecordNumber & 0xFF)) m_burstCounter = (m_burstCounter + 1) & 0xFFFF;
    m_lastRecordNumber = m_burstCounter * 256 + count;
    if (time) {
        m_recordTime.SetFromSystemTime(time);
        m_dataTime.SetFromSystemTime(time);
    }
}

// Returns false for a record that fails validation, claims more bytes than are available, or is
// refused by its decoder. An id that no decoder reads is accepted without changing a measurement.
// m_decoded is set on success and stays set through later failures until Reset.
bool CCurrentData::AddRecord(const SYSTEMTIME* time, const uint8_t* record, size_t available,
                             bool processed) {
    if (!record || !IsValidRecord(record, available)) return false;
    const int sizeFromHeader = GetRecordSizeFromHeader(record, available);
    if (sizeFromHeader <= 0 || static_cast<size_t>(sizeFromHeader) > available) return false;
    // The decoders get the size stated by the header, not the bytes available. Anything following
    // the record in the buffer is therefore left out of the size checks and of the cell counts
    // derived from the size.
    const size_t size = static_cast<size_t>(sizeFromHeader);
    bool ok = true;
    switch (record[1]) {
        case 0x01:
        case 0x70:
        case 0x80:
        case 0x81:
        case 0x10:
        case 0x51:
            ok = DecodePoint(record, size, time);
            break;
        case 0x20:
        case 0x21:
        case 0x24:
        case 0x27:
        case 0x28:
        case 0x29:
        case 0x2A:
        case 0x40:
            ok = DecodeProfile(record, size, time);
            break;
        case 0x2B:
            ok = DecodePing(record, size, time, processed);
            break;
        case 0x6A:
            ok = DecodeProcessed(record, size);
            break;
        default:
            ok = DecodeOther(record, size, time);
            break;
    }
    if (ok) m_decoded = 1;
    return ok;
}

// Single-point and velocimeter records: one cell of at most three beams.
bool CCurrentData::DecodePoint(const uint8_t* r, size_t size, const SYSTEMTIME* time) {
    const unsigned id = r[1];
    const int beams = m_setup.beams;
    if (beams < 1 || beams > kMaxBeams) return false;
    const double scale = m_setup.velocityScale;

    if (id == 0x51) {
        // Bits 2 to 4 hold the cell count less one, so the result lies between 1 and 8: a byte of
        // 0x0C gives 3 + 1 = 4 cells.
        const int cells = ((r[2] / 4) & 7) + 1;
        const size_t bc = static_cast<size_t>(beams) * cells;
        // Each beam and cell takes two velocity bytes, one amplitude byte and one correlation
        // byte. For 3 beams and 2 cells bc is 6: velocities start at 4, amplitudes at 16,
        // correlations at 22, and 30 bytes are needed with the checksum. The test comes before the
        // first store, so a short record changes nothing.
        if (!Fits(size, 4 + 4 * bc + kChecksumBytes)) return false;
        UpdateCounters(r[3], time);
        m_cellsInUse = cells;
        for (int b = 0; b < beams; ++b) {
            // The noise level is the divisor inside the logarithm, so a level of 0 is raised to 1.
            const double noise = std::max<int>(m_noiseLevels[b], 1);
            for (int c = 0; c < cells; ++c) {
                const size_t idx = static_cast<size_t>(b) * cells + c;
                CurrentCell& cell = m_cells[c];
                cell.velocity[b] = I16At(r, 4 + 2 * idx) * scale;
                cell.amplitude[b] = r[4 + 2 * bc + idx];
                cell.correlation[b] = r[4 + 3 * bc + idx];
                // An amplitude of 0 counts as 1, so that the logarithm stays finite.
                const int amp = std::max<int>(cell.amplitude[b], 1);
                // This record's SNR is a ratio in decibels, unlike the linear rule of Snr:
                // amplitude 100 over noise 10 gives 20 dB.
                cell.snr[b] = 20.0 * std::log10(amp / noise);
            }
        }
        m_status = r[2];
        ComputeBeamMeans();
        ComputeCorrelationMeans();
        return true;
    }

    // The record's arrays are packed for the beams present, at most three, so the amplitudes start
    // at base + 2 x b3 and move with the beam count. With two beams and a base of 30, velocities
    // are at 30 and 32 and amplitudes at 34 and 35.
    const int b3 = std::min(beams, 3);
    size_t base = 30;
    if (id == 0x81) base = 40;
    if (id == 0x10) base = 10;
    const size_t need = base + (id == 0x10 ? 4 : 3) * static_cast<size_t>(b3) + kChecksumBytes;
    if (!Fits(size, std::max<size_t>(need, id == 0x10 ? 10 : 30))) return false;

    // Id 0x10 carries no clock: its number is built from the 8-bit count and its time can come
    // from the caller alone. The others have a clock, and 0x81 also has a record number of its
    // own.
    if (id == 0x10) {
        UpdateCounters(r[3], time);
    } else {
        SetTimes(time, r, 0);
        if (id == 0x81) m_lastRecordNumber = U16At(r, 32);
    }
    m_cellsInUse = 1;
    CurrentCell& cell = m_cells[0];
    for (int k = 0; k < 3; ++k) {
        if (k < b3) {
            cell.velocity[k] = I16At(r, base + 2 * k) * scale;
            cell.amplitude[k] = r[base + 2 * b3 + k];
            cell.snr[k] = Snr(cell.amplitude[k], k);
            if (id == 0x10) cell.correlation[k] = r[base + 3 * b3 + k];
        } else {
            // Beams beyond the record's count are zeroed; otherwise values from an earlier record
            // would remain in the cell.
            cell.velocity[k] = 0.0;
            cell.amplitude[k] = 0;
            cell.snr[k] = 0.0;
            if (id == 0x10) cell.correlation[k] = 0;
        }
    }
    if (id == 0x10) {
        m_status = 0;
        // The same 24-bit count as in RecordPressure, at other offsets: a high byte of 1 and a
        // word of 34464 make 100000 counts, or 100 dbar.
        m_pressure = (r[4] * 65536.0 + U16At(r, 6)) * 0.001;
        // An analog input is read when its kind in the set-up is 2 and is 0 otherwise. The second
        // input's bytes are not adjacent: the high one is at 5, the low one at 2.
        m_analogInput1 = m_setup.analogInput1Kind == 2 ? U16At(r, 8) : 0;
        m_analogInput2 =
            m_setup.analogInput2Kind == 2 ? static_cast<uint16_t>(r[5] * 256 + r[2]) : 0;
        ComputeBeamMeans();
        ComputeCorrelationMeans();
    } else {
        m_status = U16At(r, 10);
        m_pressure = RecordPressure(r);
        ComputeBeamMeans();
    }
    return true;
}

// Profile records with a clock and cell arrays.
bool CCurrentData::DecodeProfile(const uint8_t* r, size_t size, const SYSTEMTIME* time) {
    const unsigned id = r[1];
    const int beams = m_setup.beams;
    if (beams < 1 || beams > kMaxBeams) return false;

    if (id == 0x2A) {
        // Two checks are needed: the first makes byte 35 readable, the second uses the cell count
        // found there to test the full length.
        if (!Fits(size, 54 + kChecksumBytes)) return false;  // the header holds the cell count
        const int cells = r[35];
        const size_t bc = static_cast<size_t>(beams) * cells;
        if (!Fits(size, 54 + 4 * bc + kChecksumBytes)) return false;
        SetTimes(time, r, U16At(r, 10));
        m_cellsInUse = cells;
        double scale = m_setup.velocityScale;
        if (m_setup.newerPlatform) {
            // On the newer platform the record states its own resolution: bit 1 of byte 25 selects
            // 0.1 mm/s, otherwise 1 mm/s. A raw 1234 is then 0.1234 or 1.234 m/s.
            scale = (r[25] & 0x02) ? 0.0001 : 0.001;
            // The record's geometry, in millimetres, replaces the set-up's, so GetCellDistance and
            // the printed distances follow the latest record and not the values given to Setup.
            m_setup.cellSize = I16At(r, 48) * 0.001;
            m_setup.cells = cells;
            m_setup.blanking = I16At(r, 50) * 0.001;
        }
        // The header has room for three beams of the extra cell: velocities at 36, amplitudes at
        // 42, correlations at 45. A larger stated count is cut to three, which keeps the reads in
        // front of the main arrays at 54.
        const int extra = std::min<int>(r[34], 3);
        for (int k = 0; k < extra; ++k) {
            m_extraCell.velocity[k] = I16At(r, 36 + 2 * k) * scale;
            m_extraCell.amplitude[k] = r[42 + k];
            m_extraCell.correlation[k] = r[45 + k];
            m_extraCell.snr[k] = Snr(m_extraCell.amplitude[k], k);
        }
        for (int b = 0; b < beams; ++b) {
            for (int c = 0; c < cells; ++c) {
                const size_t idx = static_cast<size_t>(b) * cells + c;
                CurrentCell& cell = m_cells[c];
                cell.velocity[b] = I16At(r, 54 + 2 * idx) * scale;
                cell.amplitude[b] = r[54 + 2 * bc + idx];
                cell.correlation[b] = r[54 + 3 * bc + idx];
                cell.snr[b] = Snr(cell.amplitude[b], b);
            }
        }
        m_pressure = RecordPressure(r);
        ComputeBeamMeans();
        ComputeCorrelationMeans();
        return true;
    }

    // The count is derived from the record's size and beams, not read from a field. More cells
    // than m_cells can hold are refused before anything is stored.
    const int cells = GetNumberOfCellsFromRecord(id, static_cast<int>(size), beams);
    if (cells > kMaxCells) return false;
    const size_t bc = static_cast<size_t>(beams) * cells;

    if (id == 0x29) {
        if (!Fits(size, 118 + bc + kChecksumBytes)) return false;
        SetTimes(time, r, 0);
        m_cellsInUse = cells;
        for (int b = 0; b < beams; ++b) {
            for (int c = 0; c < cells; ++c) {
                CurrentCell& cell = m_cells[c];
                // This record holds amplitudes and no velocities. The velocity is set to zero so
                // that one from an earlier record is not shown beside the new amplitudes.
                cell.velocity[b] = 0.0;
                cell.amplitude[b] = r[118 + static_cast<size_t>(b) * cells + c];
                cell.snr[b] = Snr(cell.amplitude[b], b);
            }
            m_beamValues[b] = U16At(r, 30 + 2 * b) * 0.1;
        }
        m_housekeeping[0] = U16At(r, 38) * 0.001;
        m_housekeeping[1] = U16At(r, 40) * 0.001;
        m_pressure = RecordPressure(r);
        ComputeBeamMeans();
        return true;
    }

    const ProfileLayout* layout = FindProfileLayout(id);
    if (!layout) return true;
    if (id == 0x20 && cells != m_setup.cells) {
        // A record of another cell count than the deployment's is refused.
        m_cellsInUse = m_setup.cells;
        return false;
    }
    const size_t v = static_cast<size_t>(layout->arrays);
    // Two bytes of velocity and one of amplitude per beam and cell, hence 3 x bc. With 3 beams, 10
    // cells and arrays at 118 that is 118 + 90 + 2 = 210 bytes.
    if (!Fits(size, v + 3 * bc + kChecksumBytes)) return false;
    SetTimes(time, r, 0);
    m_cellsInUse = cells;
    const double scale = layout->fixedScale ? kFixedScale : m_setup.velocityScale;
    for (int b = 0; b < beams; ++b) {
        for (int c = 0; c < cells; ++c) {
            // The arrays run through the cells of one beam before the next beam begins: with 10
            // cells, beam 1, cell 2 is entry 12, so its velocity lies 24 bytes into the array.
            const size_t idx = static_cast<size_t>(b) * cells + c;
            CurrentCell& cell = m_cells[c];
            cell.velocity[b] = I16At(r, v + 2 * idx) * scale;
            cell.amplitude[b] = r[v + 2 * bc + idx];
            cell.snr[b] = Snr(cell.amplitude[b], b);
        }
    }
    if (layout->pressure) m_pressure = RecordPressure(r);
    if (layout->statusAt10) m_status = U16At(r, 10);
    if (id == 0x28) {
        // In this record byte 24 and the word at 26 hold the two housekeeping values, the places
        // where other profiles keep the pressure. The pressure is cleared so that one from an
        // earlier record does not stay.
        m_pressure = 0.0;
        m_housekeeping[0] = U16At(r, 26) * 0.001;
        m_housekeeping[1] = r[24];
    }
    // The supplement fills bytes 30 to 52, in front of the cell arrays at 118, so the length check
    // above already covers it. Its blocks are four entries wide whatever the beam count.
    if (id == 0x20 && m_setup.newerPlatform) {
        for (int b = 0; b < 4; ++b) {
            m_distanceValues[b] = I16At(r, 38 + 2 * b) * 0.001;
            m_scaledValues[b] = I16At(r, 30 + 2 * b) * 0.01;
            m_byteValues[b] = r[46 + b];
        }
        m_supplementWords[0] = r[50];
        m_supplementWords[1] = U16At(r, 51);
    }
    // The same kinds of values as in 0x20, but in blocks three entries wide, which puts them at
    // 30, 36 and 42 instead of 30, 38 and 46.
    if (id == 0x27) {
        for (int b = 0; b < beams; ++b) {
            m_distanceValues[b] = I16At(r, 36 + 2 * b) * 0.001;
            m_scaledValues[b] = I16At(r, 30 + 2 * b) * 0.01;
            m_byteValues[b] = r[42 + b];
        }
        m_supplementWords[0] = r[45];
        m_supplementWords[1] = U16At(r, 46);
    }
    ComputeBeamMeans();
    return true;
}

// One ping of the newer instruments (amplitudes in 0.5 dB steps); see the
// averaging protocol where the class is declared.
bool CCurrentData::DecodePing(const uint8_t* r, size_t size, const SYSTEMTIME* time,
                              bool processed) {
    const int beams = m_setup.beams;
    if (beams < 1 || beams > kMaxBeams) return false;
    if (!Fits(size, 54 + kChecksumBytes)) return false;  // the header holds the cell count
    // The cell count is split over two bytes, the high one at 52: 1 and 44 give 300 cells, which a
    // single byte could not express.
    const int cells = r[52] * 256 + r[35];
    if (cells > kMaxCells) return false;
    const size_t bc = static_cast<size_t>(beams) * cells;
    if (!Fits(size, 54 + 4 * bc + kChecksumBytes)) return false;

    const int32_t ensemble = static_cast<int32_t>(LoadU32LE(r + 30));
    const uint16_t ms = U16At(r, 10);
    const double scale = m_setup.velocityScale;

    if (m_averaging) {
        m_lastRecordNumber = ensemble;
        // Ensemble number 1 marks a new series, but it closes an average only when something has
        // been gathered. Once ComputeAverages has set the ensemble count to 0, the same ping fed
        // again passes this test and starts the next average.
        if (ensemble == 1 && m_ensemblesInAverage > 0) {
            // Closes the ensemble being gathered; the caller feeds this ping
            // again to start the next one.
            ComputeAverages(processed);
            return true;
        }
        if (m_ensemblesInAverage == 0) {
            // The cells hold the last complete profile (or nothing): a new
            // ensemble starts from empty sums, whatever the ping's number.
            ClearData();
            // Set a second time because ClearData has just zeroed it.
            m_lastRecordNumber = ensemble;
            SetTimes(time, r, ms);
        }
        m_cellsInUse = cells;
        for (int b = 0; b < beams; ++b) {
            for (int c = 0; c < cells; ++c) {
                const size_t idx = static_cast<size_t>(b) * cells + c;
                CurrentCell& cell = m_cells[c];
                const uint8_t amp = r[54 + 2 * bc + idx];
                if (!processed) {
                    // The cell's velocity and SNR serve as running sums here and are divided in
                    // place by ComputeAverages, so a profile read in the middle of an average
                    // shows sums. An amplitude of 80 adds 40 dB.
                    cell.velocity[b] += I16At(r, 54 + 2 * idx) * scale;
                    cell.snr[b] += 0.5 * amp;
                }
                cell.amplitudeSum[b] += amp;
                cell.correlationSum[b] += r[54 + 3 * bc + idx];
            }
        }
        ++m_ensemblesInAverage;
        m_pressure += RecordPressure(r);
        return true;
    }

    // An ensemble number that falls, say from 5 back to 1, marks the next series and raises the
    // counter. An equal number does not.
    if (ensemble < m_lastRecordNumber) ++m_recordCounter;
    m_lastRecordNumber = ensemble;
    SetTimes(time, r, ms);
    m_cellsInUse = cells;
    for (int b = 0; b < beams; ++b) {
        for (int c = 0; c < cells; ++c) {
            const size_t idx = static_cast<size_t>(b) * cells + c;
            CurrentCell& cell = m_cells[c];
            const uint8_t amp = r[54 + 2 * bc + idx];
            if (!processed) {
                cell.velocity[b] = I16At(r, 54 + 2 * idx) * scale;
                cell.snr[b] = 0.5 * amp;
            }
            cell.amplitude[b] = amp;
            cell.correlation[b] = r[54 + 3 * bc + idx];
        }
    }
    m_pressure = RecordPressure(r);
    ComputeBeamMeans();
    ComputeCorrelationMeans();
    return true;
}

// The processed profile of the processing run: velocities and SNR after the
// quality control, cell flags and quality codes. Its own byte 12 and 13 give
// its beams and cells (see GetProcessedProfileCells).
bool CCurrentData::DecodeProcessed(const uint8_t* r, size_t size) {
    if (!Fits(size, kProcessedProfileHeaderBytes + kChecksumBytes))
        return false;  // the header holds the counts
    const int beams = r[kProcessedProfileBeamsOffset];
    const int cells = GetProcessedProfileCells(r, size);
    if (beams < 1 || beams > kMaxBeams || cells < 0) return false;
    const ProcessedProfileLayout layout = GetProcessedProfileLayout(beams, cells);
    if (!Fits(size, layout.size)) return false;

    const size_t velOff = layout.velocity;
    const size_t snrOff = layout.snr;
    const size_t cellFlagOff = layout.cellFlags;
    const size_t qualityOff = layout.quality;
    // The velocities are mm/s whatever the set-up's velocity scale.
    const double scale = kProcessedProfileVelocityUnit;
    auto velocity = [&](size_t idx) {
        const int16_t v = I16At(r, velOff + 2 * idx);
        return v == kMaskedInt16 ? kMaskedValue : v * scale;
    };
    auto snr = [&](size_t idx) {
        const uint16_t v = U16At(r, snrOff + 2 * idx);
        return v == kMaskedUint16 ? kMaskedValue : v * (1.0 / kProcessedProfileSnrScale);
    };

    m_cellsInUse = cells;
    for (int c = 0; c < cells; ++c) {
        const uint8_t quality = r[qualityOff + c];
        const uint8_t flags = r[cellFlagOff + c];
        CurrentCell& cell = m_cells[c];
        // While averaging, this record does not raise m_ensemblesInAverage; the ping does. The
        // quality code is not stored either, since ComputeAverages derives it from the share of
        // flagged records.
        if (m_averaging) {
            if (quality != kQualityFlagged) {
                // A value the quality control masked is no measurement: it
                // stays out of the sum and of the beam's count.
                for (int b = 0; b < beams; ++b) {
                    const size_t idx = static_cast<size_t>(b) * cells + c;
                    // The raw word decides, and velocity and SNR are counted apart, because one
                    // may be masked where the other is good. If 3 of 5 records have a velocity,
                    // the sum is later divided by 3.
                    if (I16At(r, velOff + 2 * idx) != kMaskedInt16) {
                        cell.velocity[b] += velocity(idx);
                        ++m_velocityCounts[c][b];
                    }
                    if (U16At(r, snrOff + 2 * idx) != kMaskedUint16) {
                        cell.snr[b] += snr(idx);
                        ++m_snrCounts[c][b];
                    }
                }
                ++m_validCounts[c];
            } else {
                ++m_flaggedCounts[c];
            }
            // Flags are gathered with OR, also from flagged cells, so a flag raised in a single
            // record is still visible after the average.
            m_cellFlags[c] |= flags;
        } else {
            for (int b = 0; b < beams; ++b) {
                const size_t idx = static_cast<size_t>(b) * cells + c;
                cell.velocity[b] = velocity(idx);
                cell.snr[b] = snr(idx);
            }
            m_cellFlags[c] = flags;
            m_qualityCodes[c] = quality;
        }
    }
    return true;
}

// Check and noise records, and every id that decodes nothing.
bool CCurrentData::DecodeOther(const uint8_t* r, size_t size, const SYSTEMTIME* /*time*/) {
    switch (r[1]) {
        case 0x07: {
            const int beams = m_setup.beams;
            if (beams < 1 || beams > kMaxBeams || !Fits(size, 8 + kChecksumBytes)) return false;
            m_combinedDistance =
                CombineDistanceEstimates(r + 8, size - 8, beams, U16At(r, 4), nullptr);
            return true;
        }
        case 0x12:
        case 0x50:
            // Noise levels are four consecutive bytes from 12, read whatever the beam count. For
            // 0x50 a level of 0 is stored as 1.
            if (!Fits(size, 16 + kChecksumBytes)) return false;
            for (int b = 0; b < 4; ++b) {
                uint16_t n = r[12 + b];
                if (r[1] == 0x50) n = std::max<uint16_t>(n, 1);
                m_noiseLevels[b] = n;
            }
            // Numbering starts over: with the last number at 0, the next count cannot be lower, so
            // UpdateCounters does not take it for a wrap.
            m_lastRecordNumber = 0;
            m_burstCounter = 0;
            return true;
        case 0x41:
            if (!Fits(size, 18 + kChecksumBytes)) return false;
            for (int b = 0; b < 4; ++b) m_noiseLevels[b] = r[14 + b];
            return true;
        case 0x42:
            if (!Fits(size, 22 + kChecksumBytes)) return false;
            // For family 3 the record is accepted but its fields are not read, so pressure and
            // housekeeping values keep what they had.
            if (m_setup.family != 3) {
                m_pressure = U16At(r, 10) * 0.001;
                m_housekeeping[0] = I16At(r, 12) * 0.001;
                m_housekeepingWords[0] = U16At(r, 14);
                m_housekeeping[1] = I16At(r, 18) * 0.001;
                m_housekeepingWords[1] = U16At(r, 20);
                m_housekeeping[2] = U16At(r, 4) * 0.001;
            }
            return true;
        default:
            return true;
    }
}

// Turns the sums of an average into means in place. Dividing twice would spoil them; setting the
// ensemble count to 0 at the end prevents it, as a second call returns at once. The means across
// beams come last because they read the amplitudes, SNR and correlations written here.
void CCurrentData::ComputeAverages(bool processed) {
    const int n = m_ensemblesInAverage;
    if (n == 0) return;
    const int beams = Beams();
    const int cells = ClampCells(m_cellsInUse);
    // The mean of the processed values that were summed (masked and flagged
    // ones were not), missing where none was; every ping counts otherwise.
    auto mean = [&](double sum, int32_t count) {
        if (!processed) return sum / n;
        return count > 0 ? sum / count : kMaskedValue;
    };
    for (int c = 0; c < cells; ++c) {
        CurrentCell& cell = m_cells[c];
        for (int b = 0; b < beams; ++b) {
            cell.velocity[b] = mean(cell.velocity[b], m_velocityCounts[c][b]);
            cell.snr[b] = mean(cell.snr[b], m_snrCounts[c][b]);
            cell.amplitude[b] = RoundSaturate<uint16_t>(cell.amplitudeSum[b] / n);
            cell.correlation[b] = RoundSaturate<uint16_t>(cell.correlationSum[b] / n);
        }
        // A cell stays good while under 26 % of the averaged records flagged it.
        if (processed)
            m_qualityCodes[c] =
                (int64_t{m_flaggedCounts[c]} * 100) / n <= 25 ? kQualityGood : kQualityFlagged;
    }
    m_pressure /= n;
    ClearCounts();
    m_largestAverage = std::max(m_largestAverage, n);
    m_ensemblesInAverage = 0;
    ComputeBeamMeans();
    ComputeCorrelationMeans();
}

// Uses the cells in use and the beams of the set-up, so both must be current before the call. The
// amplitude mean is an integer division that drops the remainder: 100, 101 and 101 sum to 302 and
// give 100. With no beams the means are 0 instead of a division by zero.
void CCurrentData::ComputeBeamMeans() {
    const int beams = Beams();
    const int cells = ClampCells(m_cellsInUse);
    for (int c = 0; c < cells; ++c) {
        CurrentCell& cell = m_cells[c];
        uint16_t ampSum = 0;  // a 16-bit sum, as the instrument's software keeps it
        double snrSum = 0.0;
        for (int b = 0; b < beams; ++b) {
            ampSum = static_cast<uint16_t>(ampSum + cell.amplitude[b]);
            snrSum += cell.snr[b];
        }
        cell.meanAmplitude = beams ? static_cast<uint16_t>(ampSum / beams) : 0;
        cell.meanSnr = beams ? snrSum / beams : 0.0;
    }
}

void CCurrentData::ComputeCorrelationMeans() {
    const int beams = Beams();
    const int cells = ClampCells(m_cellsInUse);
    for (int c = 0; c < cells; ++c) {
        CurrentCell& cell = m_cells[c];
        uint16_t sum = 0;
        for (int b = 0; b < beams; ++b) sum = static_cast<uint16_t>(sum + cell.correlation[b]);
        cell.meanCorrelation = beams ? static_cast<uint16_t>(sum / beams) : 0;
    }
}

bool CCurrentData::IsCellFlagged(uint8_t qualityCode, int cell) const {
    if (qualityCode != kQualityFlagged) return false;
    // With zCellHead set, cell 0 is exempt: its values are shown even when its quality code says
    // flagged.
    return !(cell == 0 && m_setup.zCellHead);
}

void CCurrentData::GetSpeedDirection(int cell, double& speed, double& direction) const {
    speed = direction = 0.0;
    // Beam velocities have no horizontal components, so coordinate system 2 yields 0 and 0, as
    // does a cell index outside the array. A flagged cell yields kMaskedValue for both, which
    // keeps "missing" apart from "not applicable".
    if (cell < 0 || cell >= kMaxCells || m_setup.coordinateSystem == 2) return;
    if (IsCellFlagged(m_qualityCodes[cell], cell)) {
        speed = direction = kMaskedValue;
        return;
    }
    const double x = m_cells[cell].velocity[0];
    const double y = m_cells[cell].velocity[1];
    // A component the quality control masked (-9) in a cell it left unflagged
    // gives no horizontal current either: missing, not a 9 m/s speed.
    if (x == kMaskedValue || y == kMaskedValue) {
        speed = direction = kMaskedValue;
        return;
    }
    speed = SpeedOf(x, y);
    direction = DirectionOf(x, y);
}

double CCurrentData::GetCellDistance(int cell) const {
    // With zCellHead cell 0 lies at distance 0 and the blanking is not added. Otherwise, with a
    // blanking of 0.5 and a cell size of 1.0, cell 0 lies at 1.5 and cell 1 at 2.5.
    if (m_setup.zCellHead) return cell * m_setup.cellSize;
    return (cell + 1) * m_setup.cellSize + m_setup.blanking;
}

std::string CCurrentData::Prefix(int a, int b) const {
    // a counts from zero and is printed from one: a = 0 and b = 12 give "    1    12 ". A negative
    // a or a b of 0 or less means no counters, and the result is empty.
    if (a >= 0 && b > 0) return StrFormat("%5d%s%5d%s", a + 1, " ", b, " ");
    return {};
}

// which: 0 velocity, 1 amplitude, 2 correlation, 3 SNR.
std::string CCurrentData::FormatCellLine(int which, int beam, int a, int b) const {
    // The lines of a conversion are built field by field in one reused
    // buffer: the same bytes as "%5d %5d " and "%8.3f" / "%6.1f" per cell,
    // without parsing a format per value.
    thread_local CTextLine line;
    line.Clear();
    const bool counters = a >= 0 && b > 0;
    if (counters) {
        line.AppendInt(a + 1, 5).AppendChar(' ');
        line.AppendInt(b, 5).AppendChar(' ');
    }
    int width = 6, precision = 1;
    if (which == 0) {
        width = 8;
        // The fourth decimal needs both the counters and a velocity scale finer than 1 mm/s. A
        // line without counters keeps three decimals even for fine data.
        precision = counters && m_setup.velocityScale < 0.001 ? 4 : 3;
    }
    const int cells = ClampCells(m_cellsInUse);
    const bool inRange = beam >= 0 && beam < kMaxBeams;
    for (int c = 0; c < cells; ++c) {
        // Starts as missing and is replaced when the beam exists and the cell is not flagged. A
        // bad beam index therefore still gives a full line, with one masked value per cell.
        double v = kMaskedValue;
        if (inRange && !IsCellFlagged(m_qualityCodes[c], c)) {
            const CurrentCell& cell = m_cells[c];
            switch (which) {
                case 0:
                    v = cell.velocity[beam];
                    break;
                case 1:
                    v = cell.amplitude[beam];
                    break;
                case 2:
                    v = cell.correlation[beam];
                    break;
                default:
                    v = cell.snr[beam];
                    break;
            }
        }
        if (c > 0) line.AppendChar(' ');
        line.AppendFixed(v, width, precision);
    }
    line.AppendChar('\n');
    return std::string(line.Str());
}

std::string CCurrentData::FormatVelocityLine(int component, int a, int b) const {
    return FormatCellLine(0, component, a, b);
}

std::string CCurrentData::FormatAmplitudeLine(int beam, int a, int b) const {
    return FormatCellLine(1, beam, a, b);
}

std::string CCurrentData::FormatCorrelationLine(int beam, int a, int b) const {
    return FormatCellLine(2, beam, a, b);
}

std::string CCurrentData::FormatSnrLine(int beam, int a, int b) const {
    return FormatCellLine(3, beam, a, b);
}

// A null delimiter becomes a blank. The delimiter follows every value, the last one included, so
// the line ends with a delimiter before the newline.
std::string CCurrentData::FormatSpeedDirectionLine(const char* delimiter, int a, int b) const {
    if (!delimiter) delimiter = " ";
    const std::string_view delim(delimiter);
    const int speedPrecision = a >= 0 && b > 0 && m_setup.velocityScale < 0.001 ? 4 : 3;
    thread_local CTextLine line;
    line.Clear();
    const int cells = ClampCells(m_cellsInUse);
    for (int c = 0; c < cells; ++c) {
        double speed, direction;
        GetSpeedDirection(c, speed, direction);
        line.AppendFixed(speed, 7, speedPrecision).AppendText(delim);
        line.AppendFixed(direction, 7, 2).AppendText(delim);
    }
    line.AppendChar('\n');
    return std::string(line.Str());
}

std::string CCurrentData::FormatProfileTable(int a, int b) const {
    // "%3d %6.2f", then per beam " %7.3f" (" %7.4f" at 0.1 mm), " %5.1f"
    // amplitudes and correlations, speed and " %7.2f" direction: built field
    // by field in one reused buffer.
    const int velPrecision = a >= 0 && b > 0 && m_setup.velocityScale < 0.001 ? 4 : 3;
    const bool correlations = m_setup.highResolution || m_setup.newerPlatform;
    const int beams = Beams();
    const int cells = ClampCells(m_cellsInUse);
    thread_local CTextLine line;
    line.Clear();
    for (int c = 0; c < cells; ++c) {
        const CurrentCell& cell = m_cells[c];
        const bool flagged = IsCellFlagged(m_qualityCodes[c], c);
        // Cells are numbered from 0 when zCellHead is set and from 1 otherwise, in step with
        // GetCellDistance, which places cell 0 at the head.
        line.AppendInt(m_setup.zCellHead ? c : c + 1, 3).AppendChar(' ');
        line.AppendFixed(GetCellDistance(c), 6, 2);
        // The flagged state is applied to each column group here, while speed and direction get
        // theirs inside GetSpeedDirection. Both use IsCellFlagged, so a row is masked as a whole
        // or not at all by the quality code.
        for (int k = 0; k < beams; ++k)
            line.AppendChar(' ').AppendFixed(flagged ? kMaskedValue : cell.velocity[k], 7,
                                             velPrecision);
        for (int k = 0; k < beams; ++k)
            line.AppendChar(' ').AppendFixed(
                flagged ? kMaskedValue : static_cast<double>(cell.amplitude[k]), 5, 1);
        if (correlations) {
            for (int k = 0; k < beams; ++k)
                line.AppendChar(' ').AppendFixed(
                    flagged ? kMaskedValue : static_cast<double>(cell.correlation[k]), 5, 1);
        }
        double speed, direction;
        GetSpeedDirection(c, speed, direction);
        line.AppendChar(' ').AppendFixed(speed, 7, velPrecision);
        line.AppendChar(' ').AppendFixed(direction, 7, 2);
        if (m_setup.highResolution) {
            for (int k = 0; k < 6; ++k) line.AppendText(" 0");
        }
        line.AppendChar('\n');
    }
    return std::string(line.Str());
}

std::string CCurrentData::FormatCsvHeader(const char* delimiter) const {
    if (!delimiter) delimiter = " ";
    static const char* const kTitles[] = {"DateTime",    "Battery",   "Heading",
                                          "Pitch",       "Roll",      "Pressure",
                                          "Temperature", "AnalogIn1", "AnalogIn2"};
    std::string s;
    for (const char* t : kTitles) {
        s += t;
        s += delimiter;
    }
    // Distances carry two decimals at high resolution and one otherwise. A first cell at 1.5 m is
    // headed "Speed#1(1.50m)" or "Speed#1(1.5m)", followed by its direction column.
    const char* speedFmt = m_setup.highResolution ? "Speed#%d(%.2fm)%s" : "Speed#%d(%.1fm)%s";
    const char* dirFmt = m_setup.highResolution ? "Dir#%d(%.2fm)%s" : "Dir#%d(%.1fm)%s";
    const int cells = ClampCells(m_cellsInUse);
    for (int c = 0; c < cells; ++c) {
        const double d = GetCellDistance(c);
        StrAppendFormat(s, speedFmt, c + 1, d, delimiter);
        StrAppendFormat(s, dirFmt, c + 1, d, delimiter);
    }
    s += '\n';
    return s;
}

std::string CCurrentData::FormatNmeaSentences() const {
    // One "$PVSKC" sentence per cell, built field by field ("%.2f"
    // velocities and speed, "%.1f" direction, "%u" amplitudes) with its XOR
    // checksum of every character after the "$".
    const std::string when = FormatDateTimeText(m_dataTime);
    const int cells = ClampCells(m_cellsInUse);
    thread_local CTextLine line;
    line.Clear();
    std::string out;
    for (int c = 0; c < cells; ++c) {
        const CurrentCell& cl = m_cells[c];
        const double* v = cl.velocity;
        double speed, direction;
        GetSpeedDirection(c, speed, direction);
        line.Clear();
        line.AppendText("$PVSKC,").AppendText(when).AppendChar(',').AppendInt(c + 1);
        auto vel = [&](int k) { line.AppendChar(',').AppendFixed(v[k], 0, 2); };
        auto amp = [&](int k) {
            line.AppendChar(',').AppendUnsigned(static_cast<unsigned>(cl.amplitude[k]));
        };
        // Commas stand for absent beams so that fields keep their places. With one to three beams
        // "C" is the sixth field after the cell number and six fields follow it; the four-beam
        // form has it seventh with eight following. A single beam leaves speed and direction
        // empty.
        switch (m_setup.beams) {
            case 1:
                vel(0);
                line.AppendText(",,,,,C");
                amp(0);
                line.AppendText(",,,,,");
                break;
            case 2:
                vel(0);
                vel(1);
                line.AppendChar(',');
                line.AppendChar(',').AppendFixed(speed, 0, 2);
                line.AppendChar(',').AppendFixed(direction, 0, 1);
                line.AppendText(",C");
                amp(0);
                amp(1);
                line.AppendText(",,,,");
                break;
            case 3:
                vel(0);
                vel(1);
                vel(2);
                line.AppendChar(',').AppendFixed(speed, 0, 2);
                line.AppendChar(',').AppendFixed(direction, 0, 1);
                line.AppendText(",C");
                amp(0);
                amp(1);
                amp(2);
                line.AppendText(",,,");
                break;
            default:
                vel(0);
                vel(1);
                vel(2);
                vel(3);
                line.AppendChar(',').AppendFixed(speed, 0, 2);
                line.AppendChar(',').AppendFixed(direction, 0, 1);
                line.AppendText(",C");
                amp(0);
                amp(1);
                amp(2);
                amp(3);
                line.AppendText(",,,,");
                break;
        }
        const std::string_view text = line.Str();
        uint8_t sum = 0;
        // Starts at 1 to leave out the "$". The sum must be finished before "*" is appended,
        // because text is a view of the same buffer and the checksum does not cover the star or
        // its own digits.
        for (size_t i = 1; i < text.size(); ++i) sum ^= static_cast<uint8_t>(text[i]);
        line.AppendChar('*').AppendHex(sum, 2, kFmtZero).AppendChar('\n');
        out += line.Str();
    }
    return out;
}
