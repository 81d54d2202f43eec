/*
 * Collects one wave burst from instrument records: a header record sets the counts and scales and
 * opens the burst, then sample records fill one slot after another until the announced number is
 * reached and the gap check closes it. Two entry points test the frame to different depths and
 * meet in one decoder that branches on the record id. The set-up has to be in place before the
 * header, which takes the beam count, blanking and cell size from it. Clearing the store only
 * marks a stale range; the marked bytes are zeroed when a slot is taken again, or before a copy or
 * a reader looks at the store.
 */
#include "core/wavedata.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "core/recordframe.h"
#include "platform/base/bytes.h"

namespace {

constexpr uint8_t kIdWaveHeader = 0x31;
constexpr uint8_t kIdWaveSample = 0x39;
// The classic families' samples: one velocity of each beam (0x30, and 0x36
// with the attitude of the SUV data collection), fixed 24 bytes.
constexpr uint8_t kIdClassicSample = 0x30;
constexpr uint8_t kIdClassicSuvSample = 0x36;
// The 24 bytes include the checksum word: the last field read is the byte at offset 21, so the
// body is 22 bytes long.
constexpr size_t kClassicSampleBytes = 24;

// Header fields reach offset 56; the checksum word follows the body.
constexpr size_t kHeaderBodyBytes = 57;
// Sample records: 38 bytes before the velocities, the checksum word after.
constexpr size_t kSampleFixedBytes = 38;

// 180 / pi; dividing degrees by it gives the radians that std::cos takes.
constexpr double kDegPerRad = 57.29577951308232;
// AST window start counts to metres along the beam: 375 / 16384.
constexpr double kAstStartScale = 375.0 / 16384.0;
constexpr double kAstWindowScale = 0.02390625;
// Pressure words overflow at 65.535 dbar; a flag bit says to add it back.
constexpr double kPressureWrap = 65.535;

// The beam count the samples of a burst are decoded with.
int BurstBeams(const WaveDataSetup& setup) {
    // A count outside 1 to 4 falls back to 4: a set-up of 3 gives 3, while the default 0 gives 4.
    // Header and samples both ask here, so the stored beam count and the row layout agree.
    return setup.beams >= 1 && setup.beams <= kWaveMaxBeams ? setup.beams : kWaveMaxBeams;
}

}  // namespace

CWaveData::CWaveData() {
    void* p = std::calloc(kWaveMaxSamples, sizeof(WaveSample));
    // calloc pairs with the std::free of the deleter and delivers zeroed memory, which is why the
    // stale range can start empty. Failure throws, because the other methods index the store
    // without testing it.
    if (!p) throw std::bad_alloc();
    m_samples.reset(static_cast<WaveSample*>(p));
    m_gapFilling = false;
    m_sampleScale = 0.1;
    Reset();
}

CWaveData::~CWaveData() = default;

CWaveData& CWaveData::operator=(const CWaveData& other) {
    if (this != &other) Copy(other);
    return *this;
}

// With the header values back at 0 the announced sample count is 0 too, so samples are ignored
// until the next header is decoded.
void CWaveData::Reset() {
    m_setup = WaveDataSetup{};
    m_setup.fileType = -1;
    m_burstTime = SYSTEMTIME{};
    m_recordTime = SYSTEMTIME{};
    m_header = WaveHeaderValues{};
    m_setupFlag = 0;
    ClearSamples();
}

// Const although it writes: stale bytes already count as zero, so const readers may make that true
// in memory.
void CWaveData::ZeroSamples(int32_t from, int32_t to, int32_t cellCount) const {
    if (from >= to) return;
    WaveSample* samples = m_samples.get();
    if (cellCount >= kWaveMaxCells) {
        std::memset(samples + from, 0, static_cast<size_t>(to - from) * sizeof(WaveSample));
        return;
    }
    // The cells the samples were given, and every value after the rows.
    const size_t cells = static_cast<size_t>(std::max<int32_t>(cellCount, 0));
    // From pressure to the end of the struct is cleared as one block, here and in TakeSample. A
    // new scalar field must be declared after pressure to be covered.
    constexpr size_t kTail = offsetof(WaveSample, pressure);
    for (int32_t i = from; i < to; ++i) {
        WaveSample& s = samples[i];
        for (int b = 0; b < kWaveMaxBeams; ++b) {
            std::fill_n(s.velocity[b], cells, 0.0f);
            std::memset(s.amplitude[b], 0, cells);
            std::memset(s.correlation[b], 0, cells);
        }
        std::memset(reinterpret_cast<uint8_t*>(&s) + kTail, 0, sizeof(WaveSample) - kTail);
    }
}

// Emptying the range afterwards makes a second call cost nothing, so readers can call this each
// time.
void CWaveData::ZeroStaleSamples() const {
    ZeroSamples(m_staleFrom, m_staleTo, m_staleCells);
    m_staleFrom = m_staleTo = m_staleCells = 0;
}

// Outside the stale range the slot is handed out as it is. Inside it, the cells the caller has
// promised to write are left alone, so a caller must write them in full.
WaveSample& CWaveData::TakeSample(int32_t i, int beams, int cells) {
    WaveSample& s = SampleAt(i);
    if (i < m_staleFrom || i >= m_staleTo) return s;
    // Samples are taken in order from 0, so the stale range shrinks from its
    // front; any other order zeroes the range at once.
    if (i != m_staleFrom) {
        ZeroStaleSamples();
        return s;
    }
    const int stale = std::min<int32_t>(m_staleCells, kWaveMaxCells);
    // With 40 stale cells and 25 new ones, cells 25 to 39 of a row in use are zeroed.
    const int kept = std::clamp(cells, 0, stale);
    for (int b = 0; b < kWaveMaxBeams; ++b) {
        // Rows past the new beam count get no new data and are zeroed from cell 0.
        const int from = b < beams ? kept : 0;
        if (from >= stale) continue;
        std::fill(s.velocity[b] + from, s.velocity[b] + stale, 0.0f);
        std::memset(s.amplitude[b] + from, 0, static_cast<size_t>(stale - from));
        std::memset(s.correlation[b] + from, 0, static_cast<size_t>(stale - from));
    }
    constexpr size_t kTail = offsetof(WaveSample, pressure);
    // The values after the rows are zeroed in full because a decoder may leave some unset: a
    // classic sample writes no leading-edge distance.
    std::memset(reinterpret_cast<uint8_t*>(&s) + kTail, 0, sizeof(WaveSample) - kTail);
    if (++m_staleFrom >= m_staleTo) m_staleFrom = m_staleTo = m_staleCells = 0;
    return s;
}

void CWaveData::ClearSamples() {
    m_complete = false;
    m_valid = false;
    m_received = 0;
    m_missing = 0;
    // What the burst used joins what earlier clears left: all of it is
    // zeroed as it is taken again or read.
    if (m_used > 0) {
        // Example: 2048 samples of 30 cells were cleared and the next burst took 500 of 10 cells,
        // leaving [500, 2048) stale. Clearing again gives [0, 2048) with 30 cells, the larger
        // extent both ways.
        m_staleCells = m_staleTo > m_staleFrom ? std::max(m_staleCells, m_usedCells) : m_usedCells;
        m_staleTo = std::max(m_staleTo, m_used);
        m_staleFrom = 0;
    }
    m_used = 0;
    m_usedCells = 0;
}

// Reset comes first because it blanks m_setup; a burst in progress is dropped with it.
void CWaveData::Setup(const WaveDataSetup& setup) {
    Reset();
    m_setup = setup;
}

// 3000 becomes 2048 and 600 becomes 512. An exact power such as 2048 fits no open interval and
// stays, as do counts up to 512.
int32_t CWaveData::AdjustSampleCount(int32_t n) {
    if (n > 16384) return 16384;
    for (int32_t p = 8192; p >= 512; p /= 2) {
        if (n > p && n < 2 * p) return p;
    }
    return n;
}

bool CWaveData::AddRecord(const SYSTEMTIME* time, const uint8_t* record, size_t available,
                          bool present) {
    if (!record || !IsValidRecord(record, available)) return false;
    return DecodeRecord(time, record, available, present);
}

bool CWaveData::AddCursorRecord(const SYSTEMTIME* time, const uint8_t* record, size_t available,
                                bool present) {
    if (!record || !IsWellFramedRecord(record, available)) return false;
    return DecodeRecord(time, record, available, present);
}

bool CWaveData::DecodeRecord(const SYSTEMTIME* time, const uint8_t* record, size_t available,
                             bool present) {
    const int size = GetRecordSizeFromHeader(record, available);
    // The decoders below read up to size and do not look at available again.
    if (size <= 0 || static_cast<size_t>(size) > available) return false;
    switch (record[1]) {
        case kIdWaveHeader:
            return DecodeHeader(time, record, static_cast<size_t>(size));
        case kIdWaveSample:
            return DecodeSample(record, static_cast<size_t>(size), present);
        case kIdClassicSample:
        case kIdClassicSuvSample:
            return DecodeClassicSample(record, static_cast<size_t>(size), present);
        // Other ids are accepted without any change, so false keeps meaning a refused record.
        default:
            return true;
    }
}

bool CWaveData::DecodeHeader(const SYSTEMTIME* time, const uint8_t* record, size_t size) {
    // Tested before any member changes, so a header that is too short leaves the current burst as
    // it was. The 2 is the checksum word, which the reader below leaves out.
    if (size < kHeaderBodyBytes + 2) return false;
    const CByteReader r(record, size - 2);

    BcdClockToSystemTime(&m_recordTime, record + kRecordClockOffset, 0);
    m_burstTime = time ? *time : m_recordTime;
    m_setupFlag = 0;

    WaveHeaderValues& h = m_header;
    h = WaveHeaderValues{};
    const uint8_t flags = r.U8(56);
    h.sampleCount = r.U16(10);
    h.beams = BurstBeams(m_setup);
    // The store holds 256 cells per beam.
    h.cells = std::min<int32_t>(r.U16(52), kWaveMaxCells);
    h.astWindowStartCounts = r.U16(12);
    // 1024 counts give 1024 * 375 / 16384 = 23.4375 m along the beam.
    h.astWindowStart = h.astWindowStartCounts * kAstStartScale;
    h.battery = r.U16(14) * 0.1;
    h.soundSpeed = r.U16(16) * 0.1;
    h.heading = r.U16(18) * 0.01;
    h.pitch = r.I16(20) * 0.01;
    h.roll = r.I16(22) * 0.01;
    // A word of 2000 with its bit set reads 2.000 + 65.535 = 67.535 dbar. The minimum uses bit
    // 0x04, the maximum bit 0x02.
    h.minPressure = r.U16(24) * 0.001 + ((flags & 0x04) ? kPressureWrap : 0.0);
    h.maxPressure = r.U16(26) * 0.001 + ((flags & 0x02) ? kPressureWrap : 0.0);
    h.temperature = r.I16(28) * 0.01;
    h.cellSizeCounts = r.U16(30);
    for (int b = 0; b < 4; ++b) {
        h.noise[b] = r.U8(32 + b);
        h.beamWords[b] = r.U16(36 + 2 * b);
    }
    h.astWindowClipped = r.U16(44) * kAstWindowScale;
    h.astWindowSize = r.U16(46) * kAstWindowScale;
    h.astWindowOffset = r.U16(54) * 0.01;
    // Projects the distance along the beam onto the vertical: 23.4375 m at 20 degrees gives about
    // 22.02 m.
    h.cellPosition = std::cos(m_setup.beamAngle / kDegPerRad) * h.astWindowStart;
    h.blanking = m_setup.blanking;
    h.cellSize = m_setup.cellSize;

    // The adjusted count decides when the burst is full: after an announced 3000, samples past the
    // 2048th are ignored. The set-up gets the same number, which the later processing reads.
    h.sampleCount = AdjustSampleCount(h.sampleCount);
    m_setup.samplesPerBurst = h.sampleCount;
    m_sampleScale = (flags & 0x01) ? 0.2 : 0.1;
    // Opens the new burst. An unfinished previous one is discarded here without a gap check.
    ClearSamples();
    return true;
}

bool CWaveData::HasRoomForSample() const {
    if (m_complete || m_valid) return false;
    // A header that announced no samples never completes: there is nowhere
    // to put one.
    const int32_t n = m_header.sampleCount;
    // Before the first header the count is 0 as well, so samples that arrive ahead of one are
    // ignored.
    return n > 0 && m_received < n && m_received < kWaveMaxSamples;
}

void CWaveData::CountSample(WaveSample& s, bool present) {
    if (!present) {
        // A run of missing samples repeats the last one before it, since each copy is taken from
        // its direct predecessor.
        if (m_gapFilling) {
            if (m_received > 0)
                s = SampleAt(m_received - 1);
            else
                std::memset(&s, 0, sizeof(s));
        }
        ++m_missing;
    }
    // Set after the copy above, which brings the flag of the previous sample along.
    s.present = present ? 1 : 0;
    MarkUsed(m_received + 1);
    ++m_received;
    if (m_received >= m_header.sampleCount) CheckGaps();
}

bool CWaveData::DecodeSample(const uint8_t* record, size_t size, bool present) {
    if (!HasRoomForSample()) return true;
    const int beams = BurstBeams(m_setup);
    const int cells = std::clamp<int32_t>(m_header.cells, 0, kWaveMaxCells);
    const size_t bc = static_cast<size_t>(beams) * static_cast<size_t>(cells);
    // 4 beams of 30 cells need 38 + 4 * 120 + 2 = 520 bytes. A missing sample skips the test
    // because its bytes are not read.
    if (present && kSampleFixedBytes + 4 * bc + 2 > size) return false;

    WaveSample& s = present ? TakeSample(m_received, beams, cells) : TakeSample(m_received, 0, 0);
    if (present) {
        m_usedCells = std::max(m_usedCells, cells);
        // For those 120 values the velocity words start at 38, the amplitudes at 278, the
        // correlations at 398 and the checksum at 518.
        const uint8_t* vel = record + kSampleFixedBytes;
        const uint8_t* amp = vel + 2 * bc;
        const uint8_t* cor = vel + 3 * bc;
        // Row by row: the record holds each beam's cells in a row, as the
        // store does.
        const size_t row = static_cast<size_t>(cells);
        for (int b = 0; b < beams; ++b) {
            const size_t k = static_cast<size_t>(b) * row;
            // The record and the store never overlap: said so, the loop
            // need not reload after every byte it stores.
            const uint8_t* __restrict v = vel + 2 * k;
            const uint8_t* __restrict a = amp + k;
            const uint8_t* __restrict r = cor + k;
            float* __restrict velocity = s.velocity[b];
            uint8_t* __restrict amplitude = s.amplitude[b];
            uint8_t* __restrict correlation = s.correlation[b];
            for (int c = 0; c < cells; ++c) {
                // Signed mm/s words: 0xFF38 is -200 and becomes -0.2 m/s.
                velocity[c] =
                    static_cast<float>(static_cast<int16_t>(LoadU16LE(v + 2 * c))) * 0.001f;
                amplitude[c] = a[c];
                correlation[c] = r[c];
            }
        }
        const CByteReader r(record, size - 2);
        s.leDistance = r.F32(4);
        s.leQuality = r.U16(8);
        s.astDistance = r.F32(12);
        s.astQuality = r.U16(16);
        s.astTimeOffset = r.I16(18);
        s.pressure = r.F32(20);
        s.heading = static_cast<float>(r.U16(32) * 0.01);
        s.pitch = static_cast<float>(r.I16(34) * 0.01);
        s.roll = static_cast<float>(r.I16(36) * 0.01);
    }
    CountSample(s, present);
    return true;
}

bool CWaveData::DecodeClassicSample(const uint8_t* record, size_t size, bool present) {
    if (!HasRoomForSample()) return true;
    if (present && size < kClassicSampleBytes) return false;
    WaveSample& s = TakeSample(m_received, 0, 0);
    if (present) {
        const CByteReader r(record, size - 2);
        // Pressure and distances are stored above the burst's AST window
        // offset, in mm; the surface-tracking instruments give the fourth
        // velocity's place to a second AST distance and the fourth
        // amplitude's to the AST quality.
        const double offset = m_header.astWindowOffset;
        const bool ast = m_setup.astFlag != 0;
        const int beams = ast ? 3 : 4;
        for (int b = 0; b < beams; ++b) {
            s.velocity[b][0] = static_cast<float>(r.I16(10 + 2 * b)) * 0.001f;
            s.amplitude[b][0] = r.U8(18 + b);
        }
        // A word of 2500 under an offset of 8.00 gives 2.5 + 8.0 = 10.5 dbar.
        s.pressure = static_cast<float>(r.U16(4) * 0.001 + offset);
        if (ast) {
            s.astDistance = static_cast<float>(r.U16(6) * 0.001 + offset);
            s.astQuality = r.U8(21);
        }
        if (record[1] == kIdClassicSuvSample) {
            s.heading = static_cast<float>(r.I16(2) * 0.1);
            // The byte is signed and its scale comes from bit 0x01 of the burst header: 0xF6 is
            // -10, so -1.0 or -2.0 degrees.
            s.pitch = static_cast<float>(static_cast<int8_t>(r.U8(8)) * m_sampleScale);
            s.roll = static_cast<float>(static_cast<int8_t>(r.U8(9)) * m_sampleScale);
        } else {
            // No attitude of its own: the burst header's.
            s.heading = static_cast<float>(m_header.heading);
            s.pitch = static_cast<float>(m_header.pitch);
            s.roll = static_cast<float>(m_header.roll);
        }
    }
    CountSample(s, present);
    return true;
}

// Closes the burst once. Only gap filling can make it invalid; without it, missing samples are
// counted and nothing more.
void CWaveData::CheckGaps() {
    if (m_complete) return;
    m_valid = true;
    const int32_t n = std::min<int32_t>(m_header.sampleCount, kWaveMaxSamples);
    if (m_gapFilling) {
        if (m_received < n) {
            const int32_t gap = n - m_received;
            // Integer division: of 2048 samples a gap of 102 is filled and one of 103 makes the
            // burst invalid.
            if (gap > n * 5 / 100) {
                m_valid = false;
                m_missing += gap;
            } else {
                for (int32_t i = m_received; i < n; ++i) {
                    WaveSample& s = TakeSample(i, 0, 0);
                    if (i > 0)
                        s = SampleAt(i - 1);
                    else
                        std::memset(&s, 0, sizeof(WaveSample));
                    // The copy carries its source's flag, but a filled sample must read as not
                    // present.
                    SampleAt(i).present = 0;
                    ++m_received;
                    ++m_missing;
                }
                MarkUsed(n);
            }
        }
        // Counts samples reported missing together with filled ones: of 2048, 204 pass and 205 do
        // not.
        if (m_missing > n * 10 / 100) m_valid = false;
    } else {
        m_missing += n - m_received;
    }
    m_complete = true;
}

void CWaveData::Copy(const CWaveData& other) {
    if (this == &other) return;
    // Both stale ranges go first, because the steps below handle only samples under the two m_used
    // limits.
    ZeroStaleSamples();
    other.ZeroStaleSamples();
    m_setup = other.m_setup;
    m_gapFilling = other.m_gapFilling;
    m_setupFlag = other.m_setupFlag;
    m_burstTime = other.m_burstTime;
    m_recordTime = other.m_recordTime;
    m_header = other.m_header;
    // Only the samples either store touched can differ.
    if (m_used > other.m_used)
        std::memset(m_samples.get() + other.m_used, 0,
                    static_cast<size_t>(m_used - other.m_used) * sizeof(WaveSample));
    // With 2048 samples used here and 500 in the source, slots 500 to 2047 were just zeroed and 0
    // to 499 are copied.
    if (other.m_used > 0)
        std::memcpy(m_samples.get(), other.m_samples.get(),
                    static_cast<size_t>(other.m_used) * sizeof(WaveSample));
    m_used = other.m_used;
    m_usedCells = other.m_usedCells;
    m_complete = other.m_complete;
    m_valid = other.m_valid;
    m_received = other.m_received;
    m_missing = other.m_missing;
}

// Not null even with nothing received; it then points to slot 0. The pointer looks into the store,
// so a later burst changes what it shows.
const WaveSample* CWaveData::GetLastSample() const {
    ZeroStaleSamples();
    if (m_received < 2) return &SampleAt(0);
    return &SampleAt(std::min(m_received, kWaveMaxSamples) - 1);
}

const WaveSample* CWaveData::GetSample(int i) const {
    // Reading in the middle of a burst zeroes the whole remaining stale range at once, not just
    // sample i.
    ZeroStaleSamples();
    return i >= 0 && i < kWaveMaxSamples ? &SampleAt(i) : nullptr;
}
