/*
 * Reads current data from a mapped file into time bins that the views draw, and answers questions
 * about the file's set-up. OpenDataFile reads the header, fixes the time selection and calls
 * LoadRecords, which walks the records once, joins pings into ensembles and fills missing
 * intervals with gap bins. The raw and the processed document share this walk; the processed one
 * steps in through DecodeAsProcessed and AfterRecordAdded. LoadRecords also notes where each
 * ensemble starts in the file, and GetPingGraphData goes back there to read single pings. Both use
 * the same profile and sensor records, so each sets their averaging mode before reading.
 */
#include "documents/conttsdoc.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ios>
#include <limits>

#include "core/processedrecords.h"
#include "documents/appservices.h"
#include "documents/mappedread.h"
#include "documents/navigation.h"
#include "documents/ondrelguidoc.h"
#include "documents/recordsetup.h"
#include "documents/workspacerecords.h"
#include "platform/base/userprompt.h"

namespace {

// The profile stream's record types that the raw document's title marks as
// raw current data.
constexpr int kRawCurrentRecordTypes[] = {0x01, 0x20, 0x21, 0x24, 0x2A, 0x2B};

// A double, so that dividing an integer number of seconds by it gives a fraction of a day and not
// 0.
constexpr double kSecondsPerDay = 86400.0;

// May be null, and callers then use the document's own file info or an offset of 0.
COndrelGUIDoc* Workspace() { return GetApp().m_pWorkspaceDoc; }

// Progress of a walk over the mapped file: the cursor's offset against the
// bytes that the selection is expected to span, the file's length scaled by
// the selected part of the recorded span. Reported only when the whole
// percentage grows; at most 100.
class CWalkProgress {
  public:
    // For a file of 100 MB and a selection of one day out of ten recorded, m_expected is 10 MB.
    // The callback is held by reference and must outlive this object.
    CWalkProgress(const ProgressCallback& callback, uint64_t fileLength, const CDataInfo& stream)
        : m_callback(callback) {
        const int64_t selected = stream.m_selectionStop.DiffMilliseconds(stream.m_selectionStart);
        const int64_t recorded = stream.m_lastRecordTime.DiffMilliseconds(stream.m_firstRecordTime);
        m_expected = static_cast<double>(fileLength);
        // A file of one instant has spans of zero; the whole file length is then used, with no
        // division by zero.
        if (selected > 0 && recorded > 0)
            m_expected *= static_cast<double>(selected) / static_cast<double>(recorded);
        // Keeps At from dividing by zero for an empty file.
        m_expected = std::max(m_expected, 1.0);
    }
    void Start() { Report(0, true); }
    void At(CKvDataBuffer& buffer) {
        const double pos = static_cast<double>(static_cast<std::streamoff>(buffer.Tell()));
        const double percent = std::min(100.0, pos * 100.0 / m_expected);
        Report(static_cast<int>(percent), false);
    }
    void Finish() {
        // Silent when 100 was already reported on the way.
        if (m_last < 100) Report(100, false);
    }

  private:
    // At runs for every record, so the callback is held back until the whole percentage grows.
    void Report(int percent, bool always) {
        if (!always && percent <= m_last) return;
        m_last = percent;
        if (m_callback) m_callback(percent);
    }
    const ProgressCallback& m_callback;
    double m_expected = 1.0;
    int m_last = -1;
};

// The most a decoder may read from the record on; the record must lie inside the buffer.
size_t BytesFrom(const CKvDataBuffer& buffer, const uint8_t* record) {
    return static_cast<size_t>(buffer.GetData() + buffer.GetDataLength() - record);
}

// The ping that closes the ensemble being gathered is not added: the
// profile record is left with nothing outstanding while averaging.
bool IsClosingPing(const CProfileData& profile, bool ping) {
    return ping && profile.m_averaging && profile.GetPingsOutstanding() == 0;
}

// The time with its milliseconds dropped.
CSystemTime WholeSeconds(const CSystemTime& t) {
    CSystemTime out(t);
    out.wMilliseconds = 0;
    return out;
}

// The processing settings have no update handler, so RouteCommandUpdate answers false for them and
// the item stays as it is.
constexpr SCommandEntry<CContTSDoc> kCommands[] = {
    {CContTSDoc::kCmdProcessingStart, &CContTSDoc::OnProcessingStart,
     &CContTSDoc::OnUpdateProcessingStart},
    {CContTSDoc::kCmdProcessingPreview, &CContTSDoc::OnProcessingPreview,
     &CContTSDoc::OnUpdateProcessingPreview},
    {CContTSDoc::kCmdProcessingSettings, &CContTSDoc::OnProcessingSettings, nullptr},
    {CContTSDoc::kCmdViewSettings, &CContTSDoc::OnViewSettings, &CContTSDoc::OnUpdateViewSettings},
    {CContTSDoc::kCmdShowDataGaps, &CContTSDoc::OnShowDataGaps, &CContTSDoc::OnUpdateShowDataGaps},
};

}  // namespace

// How a workspace load reads and gives the documents their records.
const CDocumentRecordRegistration kContTSRecord(CContTSDoc::kClassName,
                                                FramedDocumentRecordKind(CContTSDoc::kClassName));
const CDocumentRecordRegistration kContTSProcRecord(
    CContTSProcDoc::kClassName, FramedDocumentRecordKind(CContTSProcDoc::kClassName));

CContTSDoc::CContTSDoc() = default;
CContTSDoc::~CContTSDoc() = default;

// ---------------------------------------------------------------------------
// Views and titles

void CContTSDoc::CreateDefaultGraphs() {
    for (CView* view : GetViews())
        if (auto* ts = dynamic_cast<CContTSGraphView*>(view)) ts->CreateDefaultGraph();
}

// Needs the stream's record id, and so comes after the header is read. An id of 0x21 adds
// ":curr(raw)" to the file name; an id outside the list leaves the name alone.
void CContTSDoc::UpdateTitle() {
    const CFileInfo& info = GetFileInfo();
    std::string title = info.GetFname();
    if (std::find(std::begin(kRawCurrentRecordTypes), std::end(kRawCurrentRecordTypes),
                  info.m_stream1.m_recordId) != std::end(kRawCurrentRecordTypes))
        title += ":curr(raw)";
    m_strSavedTitle = title;
    SetTitle(title);
}

void CContTSProcDoc::UpdateTitle() {
    m_strSavedTitle = GetFileInfo().GetFname() + ":curr(proc)";
    SetTitle(m_strSavedTitle);
}

CSystemTime CContTSDoc::GetStartTime() { return GetFileInfo().m_stream1.m_selectionStart; }
CSystemTime CContTSDoc::GetEndTime() { return GetFileInfo().m_stream1.m_selectionStop; }

// The reference is to the workspace's own info when there is one, so a path or selection set
// through it changes the workspace too.
CFileInfo& CContTSDoc::GetFileInfo() {
    COndrelGUIDoc* ws = Workspace();
    return ws ? ws->m_rawFileInfo : m_ownFileInfo;
}

CFileInfo& CContTSProcDoc::GetFileInfo() {
    COndrelGUIDoc* ws = Workspace();
    return ws ? ws->m_processedFileInfo : m_ownProcessedInfo;
}

// ---------------------------------------------------------------------------
// Load

bool CContTSDoc::OpenDataFile(const std::string& path, const CSystemTime& planFirst,
                              const CSystemTime& planLast, CSystemTime& from, CSystemTime& to,
                              const ProgressCallback& progress) {
    // An empty path or a file that cannot be opened fails without a message from here; a bad
    // header or time span shows one.
    if (path.empty()) return false;
    CMappedRead file;
    // Only the header is read here: the cursor's interval and counts do not matter.
    if (!file.Open(path, 1, 3, 1)) return false;
    CKvDataBuffer& buffer = file.Buffer();

    CFileInfo& info = GetFileInfo();
    // LoadRecords and GetPingGraphData open the file again by this path.
    info.m_path = path;
    if (!info.ReadHeader(file.View(), static_cast<size_t>(file.Length()))) {
        ShowMessage(kInvalidHeaderMessage);
        return false;
    }
    CDataInfo& stream = info.m_stream1;
    stream.ClearCounters();
    const uint8_t type = static_cast<uint8_t>(stream.m_recordId);
    // A null end of the span stands for the first or last record of the stream's own type.
    const CSystemTime start = from.IsNull() ? buffer.GetFirstRecordTime(type) : from;
    const CSystemTime stop = to.IsNull() ? buffer.GetLastRecordTime(type) : to;
    stream.SetRecordTimes(planFirst, planLast);
    if (!stream.SetSelection(start, stop)) {
        // A file of one profile is read as one slot when the span holds it.
        if (!IsSingleInstantFile(buffer.GetFirstRecordTime(type), buffer.GetLastRecordTime(type),
                                 start, stop)) {
            ShowMessage(kTimeSpanMessage);
            return false;
        }
        // The selection was refused, so the count is set by hand for the one profile.
        stream.m_selectedCount = 1;
    }
    UpdateTitle();
    // The records take their set-up from the header just read, before LoadRecords decodes with
    // them.
    SetupCurrentRecords(info, m_profileData, m_sensorData);

    // The caller gets the span back cut to the selection: a start of 10:00 with a selection from
    // 10:05 returns 10:05.
    if (from.IsNull() || from < stream.m_selectionStart) from = stream.m_selectionStart;
    if (to.IsNull() || to > stream.m_selectionStop) to = stream.m_selectionStop;
    m_shownStart = from;
    m_shownStop = to;
    COndrelGUIDoc* ws = Workspace();
    if (GetApp().AppliesReadingDefaults() && ws) ws->m_profProcParam.SetDefaults();
    // A negative depth counts as not set and is replaced by the reach of the profile, rounded up:
    // 20 cells of 0.5 m with 40 cm blanking give 10.4, so 11.
    if (m_viewSettings.MountingDepth < 0)
        m_viewSettings.MountingDepth = std::ceil(GetNumberOfCells() * info.m_config.cellSize +
                                                 info.m_config.blankingCm * 0.01);

    file.Close();
    // The number of bins is not tested: true means that the header and the time span were
    // accepted.
    LoadRecords(progress);
    UpdateAllViews(nullptr, 1, nullptr);
    return true;
}

// Used for the loaded bins and for the single pings alike, so that both are drawn with the same
// geometry and scales.
void CContTSDoc::ApplyGraphSettings(CGraphData& graph) {
    graph.SetGeometry(GetBlankingDistance(), GetCellSize(), m_viewSettings.MountingDepth,
                      IsZCellEnabled(), IsDownlooking(), IsDepthAxis());
    graph.SetSensorScales(m_viewSettings.AnalogInput1Scale, m_viewSettings.AnalogInput2Scale);
}

// Pointer and count go together, because the lookups use the count as their bound.
void CContTSDoc::ClearEnsembleOffsets() {
    m_ensembleOffsets.reset();
    m_ensembleOffsetCount = 0;
}

// 0 means that no first ping is known for the bin, as for a gap bin or a bin outside the array.
int64_t CContTSDoc::GetEnsembleOffset(int bin) const {
    if (!m_ensembleOffsets || bin < 0 || bin >= m_ensembleOffsetCount) return 0;
    return m_ensembleOffsets[static_cast<size_t>(bin)];
}

bool CContTSDoc::DecodeAsProcessed(bool) const { return false; }

// The base document takes records as they come; CContTSProcDoc looks here for the processed
// profile that follows.
CContTSDoc::EStep CContTSDoc::AfterRecordAdded(CKvDataBuffer&, const uint8_t*, size_t, bool) {
    return EStep::Next;
}

int CContTSDoc::LoadRecords(const ProgressCallback& callback) {
    CFileInfo& info = GetFileInfo();
    CDataInfo& stream = info.m_stream1;
    const int beams = GetNumberOfBeams();
    const int cells = GetNumberOfCells();
    const int interval = GetMeasurementInterval();
    const int64_t capacity = EstimateBinCount();
    // The estimate falls to zero or below when the selection's stop lies far enough before its
    // start.
    if (capacity <= 0) return 0;

    // For an instrument with serial suffix A the averaging mode stays as it was set up; the others
    // are averaged, starting from empty sums.
    const bool suffixA = IsSerialSuffixA();
    if (!suffixA) {
        m_profileData.m_averaging = 1;
        m_sensorData.m_averaging = true;
        m_profileData.ClearData();
        m_sensorData.ClearSums();
    }
    m_profileData.SelectCells(-1, nullptr, nullptr);

    m_nBinInterval = m_viewSettings.GetAveragingInterval(interval);
    // Dropped before anything can fail, so that offsets of an earlier load do not stay with a new
    // one.
    ClearEnsembleOffsets();
    // A span of many short intervals can ask for more than the machine has:
    // the load ends with the out-of-memory message instead.
    if (!m_graphData.Allocate(beams, cells, capacity, m_nBinInterval)) {
        GetApp().ShowOutOfMemoryMessage(ENOMEM);
        return 0;
    }
    ApplyGraphSettings(m_graphData);
    // Zeroed memory matters: an entry that is not written later has to read as "no first ping".
    m_ensembleOffsets.reset(
        static_cast<int64_t*>(std::calloc(static_cast<size_t>(capacity), sizeof(int64_t))));
    if (!m_ensembleOffsets) {
        // The bins are given up as well, so that a load never has bins without their offsets.
        m_graphData.FreeArrays();
        GetApp().ShowOutOfMemoryMessage(ENOMEM);
        return 0;
    }
    m_ensembleOffsetCount = capacity;

    CMappedRead file;
    if (!file.Open(info.m_path, interval, beams, cells)) return 0;
    CKvDataBuffer& buffer = file.Buffer();
    CWalkProgress progress(callback, file.Length(), stream);
    progress.Start();

    const CSystemTime& selStart = stream.m_selectionStart;
    const CSystemTime& selStop = stream.m_selectionStop;
    // A record inside the selection's first second counts as inside.
    const CSystemTime windowStart = WholeSeconds(selStart);
    COndrelGUIDoc* ws = Workspace();
    const double compassOffset = ws ? ws->m_profProcParam.CompassOffsetDeg : 0.0;
    const int gapMode =
        m_viewSettings.ShowDataGaps ? CGraphData::kAddGap : CGraphData::kAddFilledGap;
    // The expected times advance as the capacity counts them: an interval
    // below 2 s as 1 s, so that an interval of 0 never stands still.
    const int step = std::max(interval, 1);

    // Every step forward goes through here, in the outer and the inner loop, so the progress
    // follows the cursor.
    auto next = [&] {
        const uint8_t* r = buffer.NextRecord();
        progress.At(buffer);
        return r;
    };

    // The time at which the next slot is due; an ensemble a second or more later leaves a gap.
    CSystemTime expected = selStart;
    // Counts gaps and ensembles together and is held below capacity, the size of the arrays
    // allocated above.
    int64_t slots = 0;
    int32_t skipped = 0;
    int32_t gaps = 0;
    int64_t firstPingOffset = 0;
    // The last record that was read a second time. Without it, a ping that closes an ensemble on
    // each reading would hold the loop for good.
    const uint8_t* fedAgain = nullptr;
    const uint8_t* rec = buffer.FirstRecord(static_cast<uint8_t>(stream.m_recordId));
    progress.At(buffer);
    bool stop = false;

    // Decodes a record into the profile record; false when refused.
    auto add = [&](const uint8_t* r, size_t available, bool ping) {
        // Refused records are counted here for both loops and end up in the stream's counters.
        if (!m_profileData.AddRecord(nullptr, r, available, DecodeAsProcessed(ping))) {
            ++skipped;
            return false;
        }
        // A ping that starts an ensemble (or stands alone) is its first.
        if (ping && (!m_profileData.m_averaging || m_profileData.GetPingsOutstanding() == 1))
            firstPingOffset = r - buffer.GetData();
        return true;
    };

    // One round gathers one ensemble, or takes one record that stands alone, and writes at most
    // one ensemble after its gaps.
    while (rec && !stop && slots < capacity) {
        BeginEnsemble();
        size_t available = BytesFrom(buffer, rec);
        bool ping = IsRecordType43(rec, available);
        if (!add(rec, available, ping)) {
            rec = next();
            continue;
        }
        bool closing = IsClosingPing(m_profileData, ping);
        // The ping that closed an ensemble is the next one's first.
        auto feedAgain = [&] {
            // For pings numbered 1, 2, 3, 1 the second 1 closes the ensemble; true leaves rec
            // where it is, and the next round starts with that same ping.
            if (!closing || rec == fedAgain) return false;
            fedAgain = rec;
            return true;
        };
        const CSystemTime t = GetRecordTime(rec, available);
        // A record outside the window is passed over and not counted as skipped.
        if (!IsTimeInRange(t, windowStart, selStop, true)) {
            if (!feedAgain()) rec = next();
            continue;
        }
        // A ping ensemble is timed by its first ping.
        const CSystemTime ensembleTime = ping ? m_profileData.m_dataTime : t;
        m_sensorData.AddRecord(nullptr, rec, available);
        // A closing ping was not added, so its follow-up waits until it is read again as the first
        // of the next ensemble.
        if (!closing && AfterRecordAdded(buffer, rec, available, ping) == EStep::Stop) break;

        // The rest of the ensemble's pings.
        while (!closing && ping && m_profileData.GetPingsOutstanding() > 0) {
            rec = next();
            if (!rec) {
                // At the end of the file no closing ping will come, so the pings gathered so far
                // are averaged here.
                m_profileData.ComputeAverages(DecodeAsProcessed(true));
                m_sensorData.ComputeAverages();
                break;
            }
            available = BytesFrom(buffer, rec);
            ping = IsRecordType43(rec, available);
            if (!add(rec, available, ping)) continue;
            m_sensorData.AddRecord(nullptr, rec, available);
            closing = IsClosingPing(m_profileData, ping);
            if (!closing && AfterRecordAdded(buffer, rec, available, ping) == EStep::Stop) {
                // The break leaves only the inner loop; the flag carries the stop to the outer
                // one, and the unfinished ensemble is not written.
                stop = true;
                break;
            }
        }
        if (stop) break;
        // Kept for GetPingGraphData, which reads as many pings; at the end of the load it is the
        // count of the last ensemble gathered.
        m_nPingsPerEnsemble = std::max(m_profileData.GetPingCount(), 1);

        // An ensemble timed before the selection starts takes no slot.
        if (!(ensembleTime < selStart)) {
            // Computed before the gap bins, which a filled gap takes from the
            // ensemble after it.
            if (m_profileData.m_decoded) {
                m_profileData.SelectCells(-1, nullptr, nullptr);
                m_profileData.ComputeProfile(m_sensorData.m_heading + compassOffset,
                                             m_sensorData.m_pitch, m_sensorData.m_roll,
                                             m_sensorData.m_statusBit);
            }
            // With a start at 10:00, an interval of 60 s and two slots filled, 10:02 is due. An
            // ensemble at 10:04 first gives gap bins at 10:02 and 10:03. A delay of 999 ms divides
            // to 0 and makes no gap.
            while (slots < capacity && ensembleTime.DiffMilliseconds(expected) / 1000 >= 1) {
                m_graphData.AddRecord(expected, m_profileData, m_sensorData, gapMode);
                ++gaps;
                ++slots;
                // Counted from the selection's start by slot number, so that the grid of gap bins
                // does not drift.
                expected = selStart;
                expected.AddSeconds(slots * step);
            }
            // The gaps may have used the last slot, leaving none for the ensemble.
            if (slots >= capacity) break;
            if (!m_graphData.AddRecord(ensembleTime, m_profileData, m_sensorData,
                                       CGraphData::kAddEnsemble))
                break;
            // When several ensembles go into one bin, each writes the same entry and the last
            // offset stays.
            const int bin = m_graphData.GetBinCount();  // the open bin took it
            if (bin < m_ensembleOffsetCount)
                m_ensembleOffsets[static_cast<size_t>(bin)] = firstPingOffset;
            // Keeps a later record that is not a ping from taking over this offset.
            firstPingOffset = 0;
            ++slots;
            // After a real ensemble the next time follows its own clock, so a small steady delay
            // does not add up to a false gap.
            expected = ensembleTime;
            expected.AddSeconds(step);
        }
        if (!feedAgain()) rec = next();
    }
    progress.Finish();

    if (slots > 0) {
        // The last bin is still open and has to be closed before the bins are counted.
        m_graphData.FinishAll();
        m_nProfileCount = m_graphData.GetBinCount();
        if (SetsCounters()) stream.SetCounters(m_nProfileCount, skipped, -1, -1, -1, gaps);
    }
    file.Close();
    return m_graphData.GetBinCount();
}

// ---------------------------------------------------------------------------
// The processed document's records

bool CContTSProcDoc::DecodeAsProcessed(bool ping) const { return ping && m_bProcessedPings; }

// Looks one record ahead for the processed profile with the same time. When found, it is added and
// the cursor stays behind it; otherwise the cursor goes back. A ping without one clears
// m_bProcessedPings, after which DecodeAsProcessed answers false.
CContTSDoc::EStep CContTSProcDoc::AfterRecordAdded(CKvDataBuffer& buffer, const uint8_t* record,
                                                   size_t available, bool ping) {
    // The run writes each current record's processed profile right after
    // it; only the record that follows is looked at, so that a file whose
    // profiles are missing is still read in one pass.
    const std::streampos after = buffer.Tell();
    const uint8_t wanted = buffer.GetWantedType();
    // The walk asks for one record type and would pass over the processed profile. The filter is
    // opened for a single read and put back before any return.
    buffer.SetWantedType(CKvDataBuffer::kAnyRecord);
    const uint8_t* next = buffer.NextRecord();
    buffer.SetWantedType(wanted);
    if (next && next[1] == kProcessedProfileId) {
        const size_t nextAvailable = BytesFrom(buffer, next);
        const CSystemTime t = GetRecordTime(next, nextAvailable);
        // A processed profile without a valid time ends the whole load, not just this ensemble.
        if (t.IsNull()) return EStep::Stop;
        if (t == GetRecordTime(record, available)) {
            // A record that is its own profile takes the processed values in
            // place of its own; the pings of an ensemble add them to its sums.
            const uint8_t averaging = m_profileData.m_averaging;
            if (!ping) m_profileData.m_averaging = 0;
            m_profileData.AddRecord(nullptr, next, nextAvailable, true);
            // The mode is restored at once, because the walk uses it to tell whether an ensemble
            // is being gathered.
            m_profileData.m_averaging = averaging;
            return EStep::Next;
        }
    }
    // The record looked at was not used, so the walk has to meet it again in its turn.
    buffer.Seek(after);
    // A ping without its processed profile counts with its own velocities.
    if (ping) m_bProcessedPings = false;
    return EStep::Next;
}

// ---------------------------------------------------------------------------
// Profiles

bool CContTSDoc::GoToProfile(int code) {
    const SNavigation nav =
        Navigate(code, m_nCurrentProfile, m_nProfileCount, m_viewSettings.PlaybackStep);
    m_nCurrentProfile = nav.position;
    return nav.atEnd;
}

// Reads the single pings of the current profile's ensemble into m_pingData. The result belongs to
// the document and is overwritten by the next call; it is null when no first ping is known or when
// the file or memory fails.
CGraphData* CContTSDoc::GetPingGraphData() {
    int64_t offset = 0;
    if (m_ensembleOffsets) {
        // Goes back from the current profile to the nearest bin with an offset, because gap bins
        // have none. With offsets 900, 0, 0 and profile 2 the pings at 900 are read.
        for (int64_t i = std::min<int64_t>(m_nCurrentProfile, m_ensembleOffsetCount - 1); i >= 0;
             --i)
            if ((offset = m_ensembleOffsets[static_cast<size_t>(i)]) != 0) break;
    }
    if (offset <= 0) return nullptr;

    CFileInfo& info = GetFileInfo();
    CMappedRead file;
    if (!file.Open(info.m_path, GetMeasurementInterval(), 3, 1)) return nullptr;
    CKvDataBuffer& buffer = file.Buffer();
    if (!buffer.Seek(std::streampos(offset))) return nullptr;
    buffer.SetWantedType(static_cast<uint8_t>(info.m_stream1.m_recordId));

    // With averaging off each ping is decoded alone. LoadRecords switches it on again, except for
    // serial suffix A.
    m_profileData.m_averaging = 0;
    m_sensorData.m_averaging = false;
    m_profileData.ClearData();
    m_sensorData.ClearSums();
    m_profileData.SelectCells(-1, nullptr, nullptr);
    const int pings = GetPingsPerEnsemble();
    // One bin per ping, so the array is sized by the ping count.
    if (!m_pingData.Allocate(GetNumberOfBeams(), GetNumberOfCells(), pings, 0)) {
        GetApp().ShowOutOfMemoryMessage(ENOMEM);
        return nullptr;
    }
    ApplyGraphSettings(m_pingData);
    CWaitCursor wait;
    CProgressWindow* frame = GetApp().m_pMainFrame;
    if (frame) frame->BeginProgress(kUpdatingText);

    COndrelGUIDoc* ws = Workspace();
    const double compassOffset = ws ? ws->m_profProcParam.CompassOffsetDeg : 0.0;
    int read = 0;
    // Ends at the ping count, the end of the file or the next ensemble. After 3 pings a number 1
    // ends it, while a number 5 is still taken, so a missing ping does no harm.
    while (read < pings) {
        const uint8_t* rec = buffer.NextRecord();
        if (!rec) break;
        const size_t available = BytesFrom(buffer, rec);
        // A refused record does not count as a ping; the loop simply reads on.
        if (!m_profileData.AddRecord(nullptr, rec, available, false)) continue;
        // Pings are numbered from 1 in their ensemble: a number no higher
        // than the pings read is the next ensemble's.
        if (read > 0 && m_profileData.m_lastRecordNumber <= read) break;
        m_sensorData.AddRecord(nullptr, rec, available);
        if (m_profileData.m_decoded)
            m_profileData.ComputeProfile(m_sensorData.m_heading + compassOffset,
                                         m_sensorData.m_pitch, m_sensorData.m_roll,
                                         m_sensorData.m_statusBit);
        m_pingData.AddRecord(m_profileData.m_dataTime, m_profileData, m_sensorData,
                             CGraphData::kAddEnsemble);
        ++read;
        // Computed in 64 bits so that the product with 100 cannot overflow.
        const int percent = static_cast<int>(int64_t{read} * 100 / pings);
        if (frame && percent > 0) frame->StepProgress(percent);
    }
    if (read > 0) m_pingData.FinishAll();
    // The loop is left only by breaks, so the progress begun above is ended on every path.
    if (frame) {
        frame->StepProgress(100);
        frame->EndProgress();
    }
    file.Close();
    return &m_pingData;
}

// ---------------------------------------------------------------------------
// Queries

int CContTSDoc::GetPingsPerEnsemble() {
    // Bit 2 of the plan-file flags: extracted from a newer instrument's file.
    if ((GetFileInfo().m_conf.GetPlanFileFlags() & 0x4) == 0) return 1;
    // The count is that of the last load; the floor of 1 covers a document that has gathered no
    // ensemble yet.
    return std::max(m_nPingsPerEnsemble, 1);
}

int CContTSDoc::GetInstrumentType() { return GetFileInfo().m_config.family; }

bool CContTSDoc::IsWaveInstrumentType() {
    const int family = GetInstrumentType();
    return family == kFamilyProfiler || family == kFamilyWave;
}

bool CContTSDoc::HasWaveData() { return GetFileInfo().m_config.waveEnabled != 0; }
bool CContTSDoc::IsQv3rtInstrument() { return GetFileInfo().m_conf.IsQv3rtInstrument() != 0; }
bool CContTSDoc::IsSerialSuffixA() { return GetFileInfo().m_conf.IsSerialSuffixA() != 0; }
bool CContTSDoc::IsZCellEnabled() { return GetFileInfo().m_config.zCellEnabled != 0; }
int CContTSDoc::GetNumberOfBeams() { return GetFileInfo().m_config.beams; }
// At least 1, because the result sizes the graph arrays.
int CContTSDoc::GetNumberOfCells() { return std::max<int>(GetFileInfo().m_config.cells, 1); }
bool CContTSDoc::HasSeveralCells() { return GetNumberOfCells() > 1; }
int CContTSDoc::GetMeasurementInterval() { return GetFileInfo().m_config.measurementInterval; }

double CContTSDoc::GetMeasurementIntervalDays() {
    return GetMeasurementInterval() / kSecondsPerDay;
}

// Both ends count: 10:00 to 10:10 at 60 s is 600 / 60 + 1 = 11. Intervals below 2 s count as 1 s,
// which avoids a division by zero and agrees with the step in LoadRecords.
int64_t CContTSDoc::CountIntervals(const CSystemTime& start, const CSystemTime& stop) {
    const int interval = GetMeasurementInterval();
    return stop.DiffSeconds(start) / (interval < 2 ? 1 : interval) + 1;
}

int64_t CContTSDoc::EstimateBinCount() {
    const CDataInfo& stream = GetFileInfo().m_stream1;
    return CountIntervals(stream.m_selectionStart, stream.m_selectionStop);
}

// A bin is never shorter than the measurement interval, whatever averaging was chosen.
int CContTSDoc::GetBinInterval() { return std::max<int>(m_nBinInterval, GetMeasurementInterval()); }

double CContTSDoc::GetBinIntervalDays() {
    // Stores the raised value as well, so this query can change m_nBinInterval.
    m_nBinInterval = GetBinInterval();
    return m_nBinInterval / kSecondsPerDay;
}

double CContTSDoc::GetBlankingDistance() { return GetVerticalBlanking(GetFileInfo()); }
double CContTSDoc::GetCellSize() { return GetVerticalCellSize(GetFileInfo()); }

// Codes 0 to 5 and 13 to 34 are per cell; 6 to 12 are not.
bool CContTSDoc::IsPerCellQuantity(int code) {
    return (code >= 0 && code <= 5) || IsSingleCellQuantity(code);
}

bool CContTSDoc::IsSingleCellQuantity(int code) { return code >= 13 && code <= 34; }

// ---------------------------------------------------------------------------
// Commands

bool CContTSDoc::OnCmdMsg(unsigned id) { return RouteCommand(*this, kCommands, id); }

bool CContTSDoc::OnUpdateCmdUI(CCmdUI& ui) { return RouteCommandUpdate(*this, kCommands, ui); }

void CContTSDoc::OnProcessingStart() { GetApp().ProcessData(); }

// Only the averaged case is settled; otherwise the state is left unset, which CCmdUI::IsEnabled
// reads as enabled.
void CContTSDoc::OnUpdateProcessingStart(CCmdUI& ui) {
    // An averaged data file is not processed again.
    COndrelGUIDoc* ws = Workspace();
    if (ws && ws->m_bAveragedData) ui.Enable(false);
}

void CContTSDoc::OnProcessingPreview() { GetApp().ProcessData(); }
void CContTSDoc::OnUpdateProcessingPreview(CCmdUI&) {}

void CContTSDoc::OnProcessingSettings() {
    if (CSettingsSheet* sheet = GetApp().m_pProcSettingsSheet) sheet->ShowSheet();
}

void CContTSDoc::OnViewSettings() {
    CSettingsSheet* sheet = GetApp().m_pViewSettingsSheet;
    if (!sheet) return;
    // The sheet belongs to the application, so it is pointed at this document before it is shown.
    sheet->Init(this, kPagesCurrentView);
    sheet->ShowSheet();
}

void CContTSDoc::OnUpdateViewSettings(CCmdUI&) {}

// Gap bins are made while the file is read, so the switch is turned first and the whole selection
// is then loaded again, with the same update of the views as after opening.
void CContTSDoc::OnShowDataGaps() {
    m_viewSettings.ShowDataGaps = m_viewSettings.ShowDataGaps ? 0 : 1;
    CWaitCursor wait;
    CProgressWindow* frame = GetApp().m_pMainFrame;
    if (frame) frame->BeginProgress(kUpdatingText);
    LoadRecords(&ReportReadProgress);
    UpdateAllViews(nullptr, 1, nullptr);
    if (frame) frame->EndProgress();
}

void CContTSDoc::OnUpdateShowDataGaps(CCmdUI& ui) {
    ui.SetCheck(m_viewSettings.ShowDataGaps ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Workspace record

void CContTSDoc::Serialize(CArchive& ar) { SerializeFramedDocument(ar, *this); }

// ---------------------------------------------------------------------------

void RegisterCurrentDocTemplates(CTemplateRegistry& registry, const FrameFactory& frame,
                                 const ViewFactory& view) {
    // The two templates share resource, frame and view; only the document class they create
    // differs.
    registry.Add(EDocTemplate::ContTS,
                 std::make_unique<CMyMultiDocTemplate>(kDocTemplateResource,
                                                       &CContTSDoc::CreateObject, frame, view));
    registry.Add(EDocTemplate::ContTSProc,
                 std::make_unique<CMyMultiDocTemplate>(kDocTemplateResource,
                                                       &CContTSProcDoc::CreateObject, frame, view));
}
