/*
 * Turns the first bytes of a data file into a configuration, a deployment model and the record ids
 * and intervals of two streams, and carries the file entries through the workspace archive.
 * ReadHeader wraps ReadHeaderInto, which tries the three classic blocks and, when one of them is
 * refused, the plan header. With the classic blocks, the instrument family found in them picks a
 * row of kStreamRows. The process-wide g_beamAngleDeg is changed during a read, and a guard puts
 * it back unless the read succeeds. Loading from an archive works like reading a header: local
 * values are filled first and taken over at the end.
 */
#include "core/fileinfo.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "core/config.h"
#include "core/kvconf.h"
#include "core/qv3rtplanheader.h"
#include "core/qv3rtdata.h"
#include "core/seawater.h"
#include "core/splitpath.h"

// ---------------------------------------------------------------------------
// CDataInfo

void CDataInfo::SetRecordTimes(const CSystemTime& first, const CSystemTime& last) {
    m_firstRecordTime = first;
    m_lastRecordTime = last;
}

// The span is stored even when the result is false, so a caller that gets false still finds its
// start and stop in the object, next to a count of 0.
bool CDataInfo::SetSelection(const CSystemTime& start, const CSystemTime& stop) {
    m_selectionStart = start;
    m_selectionStop = stop;
    m_selectedCount = 0;
    // A null time is no instant: the difference to it would count from
    // 1601 and give a count that fits nothing.
    if (start.IsNull() || stop.IsNull()) return false;
    // Milliseconds are divided down to whole seconds, so 999 ms counts as 0 and is refused below,
    // as is a stop before the start.
    const int64_t seconds = stop.DiffMilliseconds(start) / 1000;
    if (seconds < 1) return false;
    // Both ends count, hence the + 1: one hour at an interval of 600 s gives 3600 / 600 + 1 = 7
    // records. An interval of 0, as before a header is read, is taken as 1 s instead of dividing
    // by zero.
    const int64_t count = seconds / std::max<int32_t>(m_interval, 1) + 1;
    // The count is worked out in 64 bits and capped here, since a long span at 1 s could exceed
    // what the int32 field holds.
    m_selectedCount =
        static_cast<int32_t>(std::min<int64_t>(count, std::numeric_limits<int32_t>::max()));
    return true;
}

void CDataInfo::ClearCounters() { std::fill(std::begin(m_counters), std::end(m_counters), 0); }

void CDataInfo::SetCounters(int32_t c1, int32_t c2, int32_t c3, int32_t c4, int32_t c5,
                            int32_t c6) {
    const int32_t values[kCounters] = {c1, c2, c3, c4, c5, c6};
    // An argument of 0 is skipped like a negative one, so a counter goes back to 0 through
    // ClearCounters and not through this call.
    for (int i = 0; i < kCounters; ++i)
        if (values[i] > 0) m_counters[i] = values[i];
}

void CDataInfo::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteI32(m_recordId);
        ar.WriteI32(m_interval);
        ar.WriteI32(m_selectedCount);
        for (int32_t c : m_counters) ar.WriteI32(c);
        return;
    }
    // Read whole before anything changes, so that a short archive leaves
    // the object as it was.
    int32_t v[3 + kCounters];
    for (int32_t& x : v) x = ar.ReadI32();
    m_recordId = v[0];
    m_interval = v[1];
    m_selectedCount = v[2];
    std::copy(v + 3, v + 3 + kCounters, m_counters);
    // The archive holds no times. Without clearing them, the loaded numbers would stand beside the
    // spans of whatever the object described before.
    m_firstRecordTime.Clear();
    m_lastRecordTime.Clear();
    m_selectionStart.Clear();
    m_selectionStop.Clear();
}

// The target keeps its own four times. CFileInfo's assignment relies on that, while the plain copy
// assignment of CDataInfo takes the times as well.
void CDataInfo::CopyNumbers(const CDataInfo& other) {
    m_recordId = other.m_recordId;
    m_interval = other.m_interval;
    m_selectedCount = other.m_selectedCount;
    std::copy(std::begin(other.m_counters), std::end(other.m_counters), m_counters);
}

// ---------------------------------------------------------------------------
// CFileInfo

namespace {

// Names which of the model's intervals a stream takes; IntervalOf turns it into the number once
// the model is filled.
enum class StreamInterval { Measurement, Diagnostics, Wave };

// The streams of a file by its instrument family; the rows of one family are
// tried in order.
struct StreamRow {
    int family;
    enum Condition { Always, NewerInstrument, HighResolution, DistanceMeasurement } condition;
    int32_t id1;
    StreamInterval interval1;
    int32_t id2;
    StreamInterval interval2;
};

// Within a family the conditional rows must stand before its Always row, because the first match
// wins: a family 2 file of a newer instrument that also has high resolution gets 0x2B, not 0x2A.
// Families 4 and 6 have no row, so their files are refused.
constexpr StreamRow kStreamRows[] = {
    {0, StreamRow::Always, 0x01, StreamInterval::Measurement, 0x80, StreamInterval::Diagnostics},
    {1, StreamRow::Always, 0x10, StreamInterval::Measurement, 0x11, StreamInterval::Measurement},
    {2, StreamRow::NewerInstrument, 0x2B, StreamInterval::Measurement, 0x2B, StreamInterval::Wave},
    {2, StreamRow::HighResolution, 0x2A, StreamInterval::Measurement, 0x2A, StreamInterval::Wave},
    {2, StreamRow::DistanceMeasurement, 0x28, StreamInterval::Measurement, 0x28,
     StreamInterval::Wave},
    {2, StreamRow::Always, 0x21, StreamInterval::Measurement, 0x31, StreamInterval::Wave},
    {3, StreamRow::NewerInstrument, 0x2B, StreamInterval::Measurement, 0x31, StreamInterval::Wave},
    {3, StreamRow::Always, 0x20, StreamInterval::Measurement, 0x31, StreamInterval::Wave},
    {5, StreamRow::Always, 0x24, StreamInterval::Measurement, 0x80, StreamInterval::Diagnostics},
};

// The record id of the streams of a file that starts with the plan header.
constexpr int32_t kPlanHeaderStreamId = 0x2B;

int32_t IntervalOf(const CConfig& model, StreamInterval which) {
    switch (which) {
        case StreamInterval::Diagnostics:
            return model.diagnosticsInterval;
        case StreamInterval::Wave:
            return model.waveInterval;
        default:
            return model.measurementInterval;
    }
}

// Walks the table from the top and returns the first row whose family and condition both fit. The
// pointer refers to the static table, so it stays valid; null means that the family has no
// streams.
const StreamRow* FindStreamRow(const CConfig& model, const CKvConf& conf) {
    for (const StreamRow& row : kStreamRows) {
        if (row.family != model.family) continue;
        bool match = true;
        switch (row.condition) {
            case StreamRow::NewerInstrument:
                match = conf.IsQv3rtInstrument() != 0;
                break;
            case StreamRow::HighResolution:
                match = model.highResolution != 0;
                break;
            case StreamRow::DistanceMeasurement:
                match = model.distanceMeasurement != 0;
                break;
            default:
                break;
        }
        if (match) return &row;
    }
    return nullptr;
}

// The bytes from offset on, 0 when the file ends before it.
size_t After(size_t length, size_t offset) { return length > offset ? length - offset : 0; }

// Restores the process-wide beam angle unless the read is committed.
class CBeamAngleGuard {
  public:
    // Must be constructed before the first write to g_beamAngleDeg, since the value saved here is
    // the one that each early return or exception brings back.
    CBeamAngleGuard() : m_saved(g_beamAngleDeg) {}
    ~CBeamAngleGuard() {
        if (!m_committed) g_beamAngleDeg = m_saved;
    }
    void Commit() { m_committed = true; }

  private:
    double m_saved;
    bool m_committed = false;
};

}  // namespace

CFileInfo& CFileInfo::operator=(const CFileInfo& other) {
    if (this == &other) return *this;
    m_path = other.m_path;
    m_stream1.CopyNumbers(other.m_stream1);
    m_stream2.CopyNumbers(other.m_stream2);
    return *this;
}

bool CFileInfo::ReadHeader(const uint8_t* fileStart, size_t length) {
    // The object is changed only at the end of a read that went through, so
    // a failure of any kind is a refused file.
    try {
        return ReadHeaderInto(fileStart, length);
    } catch (...) {
        return false;
    }
}

bool CFileInfo::ReadHeaderInto(const uint8_t* fileStart, size_t length) {
    // With a length of 0 the block tests below stop at once, so a null pointer is never offset or
    // read on the classic path.
    if (fileStart == nullptr) length = 0;
    // Everything is read into fresh objects and taken over only when the
    // whole header was read: nothing of a previous file survives a read, and
    // a refused file leaves this object as it was.
    CKvConf conf;
    // The fresh configuration has to be told whether to verify checksums. Copying a CKvConf does
    // not carry that switch, so m_conf also keeps its own setting when it is assigned at the end.
    conf.SetVerifyChecksums(m_conf.GetVerifyChecksums());
    CConfig model;
    CQv3rtConfig text;
    std::vector<uint8_t> textRecord;
    CBeamAngleGuard angle;

    // The chain stops at the first refused block, so the address of a later block is formed only
    // when the blocks before it fitted in the file. The head comes after the hardware block, and
    // accepting it is what settles the family.
    const bool blocks =
        length > 0 &&
        conf.SetHardwareBlock(fileStart + kHardwareOffset, After(length, kHardwareOffset)) &&
        conf.SetHeadBlock(fileStart + kHeadOffset, After(length, kHeadOffset)) &&
        conf.SetUserBlock(fileStart + kUserOffset, After(length, kUserOffset));

    int32_t id1 = 0, id2 = 0, interval1 = 0, interval2 = 0;
    if (blocks) {
        // The model's distances follow from this head's beam angle.
        g_beamAngleDeg = conf.GetBeamAngle();
        model.FromUserConfig(conf, 0);
        // The row conditions read the model and the serial number, so the search has to wait for
        // FromUserConfig. A missing row ends the read, and the guard restores the beam angle.
        const StreamRow* row = FindStreamRow(model, conf);
        if (row == nullptr) return false;
        id1 = row->id1;
        id2 = row->id2;
        interval1 = IntervalOf(model, row->interval1);
        interval2 = IntervalOf(model, row->interval2);
        if (conf.IsQv3rtInstrument()) {
            // A plan file of the newer instruments carries the recording's
            // configuration text in one record of the newer framing.
            const uint8_t* record = fileStart + kTextRecordOffset;
            const size_t available = After(length, kTextRecordOffset);
            const size_t recordLength = CQv3rtData::GetRecordLength(record, available);
            // A text record that is missing or cut off refuses the whole file. One that is
            // complete but yields no text does not: its bytes are kept and the configuration text
            // stays empty.
            if (recordLength == 0 || recordLength > available) return false;
            // The record is copied because fileStart belongs to the caller's mapping, while
            // m_textRecord has to live as long as this object.
            textRecord.assign(record, record + recordLength);
            std::string configText;
            if (CQv3rtData::GetStringRecordText(textRecord.data(), textRecord.size(), configText))
                text.Parse(configText, true);
        }
    } else {
        // No classic blocks: a file that starts with the plan header.
        conf = CKvConf();
        // One or two classic blocks may already have been accepted before a later one failed, so
        // the plan header starts from an empty configuration.
        conf.SetVerifyChecksums(m_conf.GetVerifyChecksums());
        if (!model.FromQv3rtHeader(fileStart, length, conf, 1)) return false;
        model.FromUserConfig(conf, 0);
        // The family table is not consulted here: both streams share one record id and differ in
        // their interval, the first taking the measurement interval and the second the wave
        // interval.
        id1 = id2 = kPlanHeaderStreamId;
        interval1 = model.measurementInterval;
        interval2 = model.waveInterval;
    }

    // From here on the result is taken over. The angle is set again because the plan header path
    // has not set it from its own configuration yet, and Commit then stops the guard from undoing
    // it.
    g_beamAngleDeg = conf.GetBeamAngle();
    angle.Commit();
    m_conf = conf;
    m_config = model;
    m_qv3rtConfig = text;
    // On a file without a text record the local vector is empty, so the move also drops the record
    // of the file read before.
    m_textRecord = std::move(textRecord);
    m_stream1.m_recordId = id1;
    m_stream1.m_interval = interval1;
    m_stream2.m_recordId = id2;
    m_stream2.m_interval = interval2;
    return true;
}

// With both starts null the result is null. With stream 1 null, a start of stream 2 after 1960 is
// returned alone. The year test applies to stream 2 only; a start of stream 1 is taken whatever
// its year.
CSystemTime CFileInfo::GetStartTime() const {
    CSystemTime t;
    if (!m_stream1.m_selectionStart.IsNull()) t = m_stream1.m_selectionStart;
    const CSystemTime& s2 = m_stream2.m_selectionStart;
    if (!s2.IsNull() && s2.wYear > 1960 && (t.IsNull() || s2 < t)) t = s2;
    return t;
}

CSystemTime CFileInfo::GetStopTime() const {
    CSystemTime t;
    if (!m_stream1.m_selectionStop.IsNull()) t = m_stream1.m_selectionStop;
    const CSystemTime& s2 = m_stream2.m_selectionStop;
    if (!s2.IsNull() && s2.wYear > 1960 && (t.IsNull() || s2 > t)) t = s2;
    return t;
}

std::string CFileInfo::GetFname() const { return CSplitPath(m_path.c_str()).GetFname(); }
std::string CFileInfo::GetExt() const { return CSplitPath(m_path.c_str()).GetExt(); }
std::string CFileInfo::GetFnameExt() const { return CSplitPath(m_path.c_str()).GetFnameExt(); }
std::string CFileInfo::GetDriveDir() const { return CSplitPath(m_path.c_str()).GetDriveDir(); }

void CFileInfo::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteString(m_path);
        m_stream1.Serialize(ar);
        m_stream2.Serialize(ar);
        return;
    }
    std::string path = ar.ReadString();
    CDataInfo s1, s2;
    s1.Serialize(ar);
    s2.Serialize(ar);
    m_path = std::move(path);
    // Whole assignment, unlike operator= above: the loaded streams bring null times, so the
    // selections and record spans held before the load are gone.
    m_stream1 = s1;
    m_stream2 = s2;
}

// ---------------------------------------------------------------------------
// CDataFile

void CDataFile::Copy(const CDataFile& other) {
    m_path = other.m_path;
    m_type = other.m_type;
    m_planIndex = other.m_planIndex;
    m_firstRecordTime = other.m_firstRecordTime;
    m_lastRecordTime = other.m_lastRecordTime;
    m_waveFlag = other.m_waveFlag;
    m_beams = other.m_beams;
    m_samplesPerBurst = other.m_samplesPerBurst;
    m_cellField = other.m_cellField;
    m_interval = other.m_interval;
}

void CDataFile::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteString(m_path);
        ar.WriteI32(m_type);
        ar.WriteI32(m_planIndex);
        ar.WriteF64(m_firstRecordTime.ToVariantTimeMs());
        ar.WriteF64(m_lastRecordTime.ToVariantTimeMs());
        ar.WriteI32(m_beams);
        ar.WriteI32(m_samplesPerBurst);
        // The flag's byte follows the samples per burst, as workspace files
        // have it.
        ar.WriteBool1(m_waveFlag);
        ar.WriteI32(m_cellField);
        ar.WriteI32(m_interval);
        return;
    }
    // The reads below must keep the order of the writes above, since the archive has no field
    // names. They fill a local entry, and Copy takes it over only after the last read.
    CDataFile f;
    f.m_path = ar.ReadString();
    f.m_type = ar.ReadI32();
    f.m_planIndex = ar.ReadI32();
    // Each read is a statement of its own, which fixes the order in which the two times leave the
    // archive.
    const DATE first = ar.ReadF64();
    const DATE last = ar.ReadF64();
    f.m_firstRecordTime.SetFromVariantTimeMs(first);
    f.m_lastRecordTime.SetFromVariantTimeMs(last);
    f.m_beams = ar.ReadI32();
    f.m_samplesPerBurst = ar.ReadI32();
    f.m_waveFlag = ar.ReadBool1();
    f.m_cellField = ar.ReadI32();
    f.m_interval = ar.ReadI32();
    Copy(f);
}
