/*
 * Opens a data file as a time series of wave bursts, and finds, loads and processes single bursts
 * in it. OpenDataFile reads the header, settles the time span and sets up the wave record.
 * GetTimeSeries then walks the file and fills m_burstIndex with a file offset per burst interval,
 * which has to happen before a burst can be loaded. GoToBurst moves the position, LoadCurrentBurst
 * feeds the records found there to m_waveData, and ProcessShownBurst processes them. File
 * information and wave parameters are the workspace document's when there is one, else this
 * document's own.
 */
#include "documents/bursttsdoc.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <span>

#include "documents/appservices.h"
#include "documents/bursttsprocdoc.h"
#include "documents/burstvalues.h"
#include "documents/conttsdoc.h"
#include "documents/mappedread.h"
#include "documents/navigation.h"
#include "documents/ondrelguidoc.h"
#include "documents/recordsetup.h"
#include "documents/workspacerecords.h"
#include "platform/base/bytes.h"
#include "platform/base/userprompt.h"

namespace {

// The burst's record types that ReadBurst tells apart.
constexpr uint8_t kIdOlderHeader = 0x06;
constexpr uint8_t kIdBurstStart = 0x12;
constexpr uint8_t kIdWaveHeader = 0x31;
constexpr uint8_t kIdDiagnostics = 0x80;

// The 0x31 header built from an older 0x06 one, and where its fields come
// from: (header offset, source offset, bytes).
constexpr size_t kHeaderSize = 60;
struct SCopy {
    uint8_t to;
    uint8_t from;
    uint8_t bytes;
};
// Here {4, 12, 4} copies the older record's bytes 12 to 15 to header bytes 4 to 7. Together with
// {8, 16, 2} it fills the six clock bytes that kClockFromDiagnostics can replace.
constexpr SCopy kFromOlderHeader[] = {{4, 12, 4}, {8, 16, 2}, {10, 4, 2}};
// From the diagnostics record that follows it: the clock when the older
// header has none (its year byte is 0), and always the attitude, pressure
// and temperature words.
constexpr SCopy kClockFromDiagnostics[] = {{4, 4, 6}};
constexpr SCopy kValuesFromDiagnostics[] = {{14, 14, 10}, {28, 28, 2}};

// The record bytes before the checksum that a copy may read; a field the
// record does not hold stays zero.
void CopyFields(uint8_t* header, const uint8_t* record, size_t recordSize,
                std::span<const SCopy> copies) {
    // The 2 in the test keeps the closing checksum out of the copy: {14, 14, 10} needs a record of
    // at least 26 bytes.
    for (const SCopy& c : copies)
        if (static_cast<size_t>(c.from) + c.bytes + 2 <= recordSize)
            std::memcpy(header + c.to, record + c.from, c.bytes);
}

// The size the record's own header gives, within the bytes there are.
size_t RecordSize(const uint8_t* record, size_t available) {
    // A header that gives no size yields 0, with which CopyFields copies nothing.
    const int size = GetRecordSizeFromHeader(record, available);
    return size > 0 ? std::min(static_cast<size_t>(size), available) : 0;
}

// The record types of the burst interval (the wave interval); 0x80 takes
// the diagnostics interval, every other type the measurement interval.
constexpr uint8_t kWaveIntervalTypes[] = {0x30, 0x31, 0x36, 0x39, 0x60, 0x61, 0x62,
                                          0x63, 0x65, 0x66, 0x67, 0x68, 0x6A};

struct STitleSuffix {
    int32_t type;
    const char* suffix;
};
// A record type that is not listed leaves the title as the file's name alone.
constexpr STitleSuffix kTitleSuffixes[] = {{0x10, ":burst(raw)"}, {0x30, ":wave(raw)"},
                                           {0x31, ":wave(raw)"},  {0x36, ":wave(raw)"},
                                           {0x39, ":wave(raw)"},  {0x80, ":diag(raw)"}};

// The most entries the work arrays of the time series may take (1 GiB of
// floats): a span that asks for more is reported as lack of memory.
constexpr uint64_t kMaxSeriesEntries = uint64_t{1} << 28;

// Handed over for this class's documents, by the registration below and by Serialize, which is
// what the unchecked cast relies on.
CFrameWnd* AddDocumentFrame(CMyDocument& doc) { return static_cast<CBurstTSDoc&>(doc).AddFrame(); }

}  // namespace

// How a workspace load reads and gives the documents their records; further
// frames are opened by the document itself.
const CDocumentRecordRegistration kBurstTSRecord(CBurstTSDoc::kClassName,
                                                 FramedDocumentRecordKind(CBurstTSDoc::kClassName,
                                                                          &AddDocumentFrame));

CBurstTSDoc::CBurstTSDoc() = default;
CBurstTSDoc::~CBurstTSDoc() = default;

// Null when the document that the template opens is of another class or could not be opened.
CBurstTSDoc* CBurstTSDoc::FindOrCreate(CMultiDocTemplate& tmpl) {
    if (auto* doc = dynamic_cast<CBurstTSDoc*>(tmpl.GetFirstDocument())) return doc;
    return dynamic_cast<CBurstTSDoc*>(tmpl.OpenDocumentFile(nullptr, true));
}

// ---------------------------------------------------------------------------
// Loading

bool CBurstTSDoc::OpenDataFile(const std::string& path, const CSystemTime& planFirst,
                               const CSystemTime& planLast, CSystemTime& from, CSystemTime& to,
                               const ProgressCallback& progress) {
    if (path.empty()) return false;
    CMappedRead file;
    if (!file.Open(path, 1, 3, 1)) return false;
    // With a workspace this is the workspace's own object, not a copy, so the path, header and
    // selection set below are shared with its other readers.
    CFileInfo& info = GetFileInfo();
    info.m_path = path;
    if (!info.ReadHeader(file.View(), static_cast<size_t>(file.Length()))) {
        ShowMessage(CContTSDoc::kInvalidHeaderMessage);
        return false;
    }
    // A document loaded again (the open-data road reuses it) starts with no
    // index and the first burst.
    m_burstIndex.clear();
    m_burstCount = 0;
    m_currentBurst = 0;

    const bool processed = COndrelGUIDoc::IsProcessedDataFile(path);
    CDataInfo& wave = info.m_stream2;
    // This type also decides the title's suffix and, through GetBurstInterval, the spacing of the
    // bursts, so it is set before either is worked out.
    wave.m_recordId = processed ? kProcessedIndexType : kRawIndexType;
    const uint8_t type = static_cast<uint8_t>(wave.m_recordId);
    const CSystemTime first = file.Buffer().GetFirstRecordTime(type);
    const CSystemTime last = file.Buffer().GetLastRecordTime(type);
    wave.m_selectionStart = first;
    wave.m_selectionStop = last;
    wave.ClearCounters();
    // A null bound stands for the file's own first or last record time, so two null bounds ask for
    // the whole file.
    const CSystemTime wantedStart = from.IsNull() ? first : from;
    const CSystemTime wantedStop = to.IsNull() ? last : to;
    wave.SetRecordTimes(planFirst, planLast);
    if (!wave.SetSelection(wantedStart, wantedStop)) {
        // A refused selection is an error unless IsSingleInstantFile accepts the times; the
        // selected count is then set to 1 by hand.
        if (!IsSingleInstantFile(first, last, wantedStart, wantedStop)) {
            ShowMessage(CContTSDoc::kTimeSpanMessage);
            return false;
        }
        wave.m_selectedCount = 1;
    }
    UpdateTitle();

    // The set-ups are made from info, so they have to follow the reading of the header and the
    // choice of the span.
    m_currentData.Setup(MakeCurrentDataSetup(info));
    m_sensorData.Setup(MakeSensorDataSetup(info));
    m_waveData.Setup(MakeWaveDataSetup(info));

    // The caller's span is clipped in place: 08:00 to 20:00 against a selection of 09:00 to 18:00
    // comes back as 09:00 to 18:00.
    if (from.IsNull() || from < wave.m_selectionStart) from = wave.m_selectionStart;
    if (to.IsNull() || to > wave.m_selectionStop) to = wave.m_selectionStop;
    m_shownStart = from;
    m_shownStop = to;
    // Counts the intervals in the selection, not the bursts found. GetTimeSeries sizes its arrays
    // by it.
    m_burstCount = EstimateBurstCount();
    m_samplesPerBurst = GetSamplesPerBurst();

    const CConfig& model = info.m_config;
    // The interval is in seconds: a rate of 4 Hz gives 0.25, and a rate that is not above 0 gives
    // 1.0. Outside this mode a code stands for the rate, and code 2 gives 4/3 s.
    if (model.qv3rtMode)
        m_sampleInterval = model.waveSamplingRateHz > 0 ? 1.0 / model.waveSamplingRateHz : 1.0;
    else
        m_sampleInterval = model.waveSamplingRateCode == 1   ? 0.5
                           : model.waveSamplingRateCode == 2 ? 1.3333333333333333
                                                             : 1.0;

    if (GetApp().AppliesReadingDefaults()) {
        // A new data set: the wave parameters from the file, or the
        // sampling rate's end frequencies and the family's method.
        CWaveProcParam& p = WorkspaceWaveParam();
        const CKvConf& k = info.m_conf;
        // When this holds, or when the file is a processed one, the parameters are taken from the
        // file's configuration. Otherwise defaults are derived from the sampling rate and the
        // family.
        const bool waveSettings =
            model.family == kFamilyWave && k.IsOnboardWaveProcessingEnabled() != 0;
        if (!waveSettings && !processed) {
            if (!model.qv3rtMode) {
                const int code = model.waveSamplingRateCode;
                // The end stays just under half the sampling rate. Code 1 samples every 0.5 s,
                // which is 2 Hz, so half is 1 Hz and the end 0.99. Code 2 is 0.75 Hz and gives
                // 0.37; other codes are 1 Hz and give 0.49.
                p.EndFrequency = code == 1 ? 0.99 : code == 2 ? 0.37 : 0.49;
                // This end lies just under the full sampling rate instead: 1.99 for 2 Hz and 0.74
                // for 0.75 Hz.
                p.AstEndFrequency = code == 1 ? 1.99 : code == 2 ? 0.74 : 0.99;
            } else {
                p.EndFrequency = p.AstEndFrequency = model.waveSamplingRateHz == 1 ? 0.49 : 0.99;
            }
            // A family that is neither the wave family nor in the range tested below keeps the
            // method and spectrum type it had. The range test depends on the order of the family
            // constants.
            if (model.family == kFamilyWave) {
                if (!k.IsAstInstrument()) {
                    p.WaveMethod = kWaveProcMlm;
                    p.SpectrumType = 0;
                } else {
                    p.WaveMethod = k.IsSuvDataCollectionEnabled() ? kWaveProcSuv : kWaveProcMlmAst;
                    p.SpectrumType = 2;
                }
            } else if (model.family >= kFamilyPointCurrentMeter &&
                       model.family <= kFamilyProfiler) {
                p.WaveMethod = kWaveProcPuv;
                p.SpectrumType = 0;
            }
        } else {
            // These parameters reach m_waveData at once. Those of the other branch reach it when
            // ProcessShownBurst calls SetupWaveProcessing.
            p.SetFromConfig(k);
            SetupWaveProcessing();
        }
    }
    // Later passes over the file, such as the one in GetTimeSeries, open a mapping of their own.
    file.Close();
    LoadRecords(progress);
    UpdateAllViews(nullptr, 1, nullptr);
    return true;
}

// ---------------------------------------------------------------------------
// The document's operations

std::vector<std::vector<CView*>> CBurstTSDoc::CollectFrameViews() const {
    // A class without a frame layout gives an empty list. The leading :: is needed because this
    // member hides the free function of the same name.
    const SFrameLayout* layout = FindFrameLayout(GetRuntimeClassName());
    return layout ? ::CollectFrameViews(*this, *layout) : std::vector<std::vector<CView*>>{};
}

void CBurstTSDoc::CreateDefaultGraphs() {
    for (CView* view : GetViews())
        if (auto* graph = dynamic_cast<CBurstGraphView*>(view)) graph->CreateDefaultGraph();
}

void CBurstTSDoc::UpdateTitle() {
    const CFileInfo& info = GetFileInfo();
    std::string title = info.GetFname();
    for (const STitleSuffix& s : kTitleSuffixes)
        if (s.type == info.m_stream2.m_recordId) title += s.suffix;
    m_strSavedTitle = title;
    SetTitle(title);
}

CSystemTime CBurstTSDoc::GetStartTime() const { return GetFileInfo().m_stream2.m_selectionStart; }

CSystemTime CBurstTSDoc::GetEndTime() const { return GetFileInfo().m_stream2.m_selectionStop; }

// Reads nothing and returns 0; the series are read when GetTimeSeries is called.
int CBurstTSDoc::LoadRecords(const ProgressCallback&) { return 0; }

CFileInfo& CBurstTSDoc::GetFileInfo() const {
    // Looked up on each call, so a reference kept from earlier does not follow a change of
    // workspace document.
    COndrelGUIDoc* workspace = GetApp().m_pWorkspaceDoc;
    return workspace ? workspace->m_rawFileInfo : m_ownFileInfo;
}

CWaveProcParam& CBurstTSDoc::WorkspaceWaveParam() const {
    COndrelGUIDoc* workspace = GetApp().m_pWorkspaceDoc;
    return workspace ? workspace->m_waveProcParam : m_ownWaveParam;
}

void CBurstTSDoc::SetupWaveProcessing() {
    WaveProcParRecord r{};
    WorkspaceWaveParam().ToProcParRecord(r);
    m_waveData.SetupProcessing(r);
}

bool CBurstTSDoc::MapForRead(CMappedRead& file) const {
    // The interval comes from the header, so this is for use after OpenDataFile has read it.
    return file.Open(GetFileInfo().m_path, GetBurstInterval(), 3, 1);
}

void CBurstTSDoc::StepBurstProgress(int percent) { ReportReadProgress(percent); }

namespace {
// Fills the array with n zeros. A failed allocation becomes false and an empty array, so that the
// caller can report it instead of letting the exception through.
template <class T>
bool AssignZeroed(std::vector<T>& a, size_t n) {
    try {
        // Within the capacity the storage is reused, not freed.
        a.assign(n, T{});
        return true;
    } catch (const std::bad_alloc&) {
        a.clear();
        return false;
    }
}
}  // namespace

bool CBurstTSDoc::Reserve(std::vector<double>& a, size_t n) { return AssignZeroed(a, n); }
bool CBurstTSDoc::Reserve(std::vector<float>& a, size_t n) { return AssignZeroed(a, n); }
bool CBurstTSDoc::Reserve(std::vector<int64_t>& a, size_t n) { return AssignZeroed(a, n); }

// ---------------------------------------------------------------------------
// The burst index

int CBurstTSDoc::GetTimeSeries(uint8_t recordType, int n, const int* ids, const double** times,
                               const float** values) {
    const int32_t count = m_burstCount;
    if (count <= 0) return 0;
    // Without ids the pass still runs and builds the burst index; the series are then empty.
    if (!ids || n < 0) n = 0;
    // Multiplied in 64 bits, so that a product too large for an int is caught by the limit instead
    // of wrapping.
    const uint64_t entries = static_cast<uint64_t>(n) * static_cast<uint64_t>(count);
    if (entries > kMaxSeriesEntries || static_cast<uint64_t>(count) > kMaxSeriesEntries ||
        !Reserve(m_seriesTimes, static_cast<size_t>(entries)) ||
        !Reserve(m_values, static_cast<size_t>(entries)) ||
        !Reserve(m_burstIndex, static_cast<size_t>(count))) {
        // With an empty index SeekShownBurst refuses every position, so no burst is loaded from a
        // partly prepared index.
        m_burstIndex.clear();
        GetApp().ShowOutOfMemoryMessage(ENOMEM);
        return 0;
    }

    CMappedRead file;
    if (!MapForRead(file)) return 0;
    StepBurstProgress(0);
    CFileInfo& info = GetFileInfo();
    CDataInfo& wave = info.m_stream2;
    const CSystemTime& start = wave.m_selectionStart;
    const CSystemTime& stop = wave.m_selectionStop;
    const int32_t interval = GetBurstInterval();
    // The time at which the next burst is due; a later burst means that slots were missed.
    CSystemTime expected = start;
    int32_t slot = 0;
    int lastPercent = 0;
    CKvDataBuffer& buffer = file.Buffer();
    auto fill = [&](int32_t i, const CSystemTime& t, bool gap, int64_t offset) {
        const double date = t.ToVariantTimeMs();
        for (int k = 0; k < n; ++k) {
            // The series lie one after the other, each count entries long. With a count of 100,
            // slot 3 of series 2 is entry 203.
            const size_t at = static_cast<size_t>(k) * static_cast<size_t>(count) + i;
            m_seriesTimes[at] = date;
            m_values[at] = gap ? kMissing : GetValue(i, ids[k]);
        }
        m_burstIndex[static_cast<size_t>(i)] = offset;
    };
    for (const uint8_t* r = buffer.FirstRecord(recordType); r && slot < count;
         r = buffer.NextRecord()) {
        // The record goes into m_waveData first, because the burst's time is read from there.
        if (!m_waveData.AddRecord(nullptr, r, file.Available(r), true)) continue;
        const CSystemTime t(m_waveData.GetBurstTime());
        // The second test makes sure that slot 0 does not take a burst from before the selection.
        if (!IsTimeInRange(t, start, stop, true) || t < start) continue;
        const int64_t offset = file.OffsetOf(r);
        // Slots due a second or more before this burst become gaps. With an hourly interval, a
        // start at 10:00 and bursts at 10:00 and 13:00, slot 0 takes the first burst, slots 1 and
        // 2 become gaps at 11:00 and 12:00, and slot 3 takes the second.
        while (slot < count && t.DiffSeconds(expected) >= 1) {
            // A burst interval without a burst shows the one that follows.
            fill(slot, expected, true, offset);
            ++slot;
            expected = start;
            expected.AddSeconds(static_cast<int64_t>(slot) * interval);
        }
        // The gaps may have used up the slots, and fill would then write past the arrays.
        if (slot >= count) break;
        fill(slot, t, false, offset);
        // After a real burst the next one is due an interval from that burst's own time, not from
        // the start, so a slow clock drift does not add up to a false gap.
        expected = t;
        expected.AddSeconds(interval);
        ++slot;
        const int percent = static_cast<int>(static_cast<int64_t>(slot) * 100 / count);
        // Sent on a rise alone, which spares the window repeated values. It also keeps 0 out of
        // the loop, which StepProgress would take as one step.
        if (percent > lastPercent) {
            lastPercent = percent;
            StepBurstProgress(percent);
        }
    }
    if (slot > 0) {
        // The slot count includes the gaps before the last burst found.
        wave.SetCounters(slot, 0, -1, -1, -1, 0);
        GetApp().UpdatePropertiesPane(info);
    }
    file.Close();
    StepBurstProgress(100);
    // The arrays belong to the document, and the next call refills them. The early returns above
    // leave the caller's pointers untouched.
    if (times) *times = m_seriesTimes.data();
    if (values) *values = m_values.data();
    // This is the length of each series, not the number of bursts found. Slots after the last
    // burst keep time, value and offset 0.
    return count;
}

// ---------------------------------------------------------------------------
// Bursts

bool CBurstTSDoc::GoToBurst(int32_t code) {
    const SNavigation nav =
        Navigate(code, m_currentBurst, m_burstCount, m_viewSettings.PlaybackStep);
    m_currentBurst = nav.position;
    // Drops the samples of the burst left behind. The new one is not read here; that is up to
    // LoadCurrentBurst.
    m_waveData.ClearSamples();
    return nav.atEnd;
}

bool CBurstTSDoc::SeekShownBurst(CMappedRead& file) const {
    // This also covers an index not built yet, whose size is 0.
    if (m_currentBurst < 0 || static_cast<size_t>(m_currentBurst) >= m_burstIndex.size())
        return false;
    if (!MapForRead(file)) return false;
    // Slots after the last burst found hold 0, which the test below refuses.
    const int64_t offset = m_burstIndex[static_cast<size_t>(m_currentBurst)];
    // The file may have changed since the index was built.
    return offset > 0 && file.HoldsRecordAt(offset) && file.Buffer().Seek(std::streampos(offset));
}

bool CBurstTSDoc::LoadCurrentBurst() {
    CMappedRead file;
    return SeekShownBurst(file) && ReadBurst(file);
}

// Feeds records to m_waveData from the cursor's position until the next burst begins, so
// SeekShownBurst has to come first. It returns true at the end of the file as well; whether the
// burst is complete is tested in ProcessShownBurst.
bool CBurstTSDoc::ReadBurst(CMappedRead& file) {
    CKvDataBuffer& buffer = file.Buffer();
    // A burst mixes record types, so the cursor must not filter by one.
    buffer.SetWantedType(CKvDataBuffer::kAnyRecord);
    // Until a header or start record is met, other types are skipped; after it, a type without a
    // case of its own ends the burst.
    bool started = false;
    const uint8_t* r = buffer.NextRecord();
    while (r) {
        const size_t available = file.Available(r);
        const uint8_t* next = nullptr;
        // The older header's case reads one record ahead. This flag makes the loop go on with that
        // record, even a null one at the end, instead of reading past it.
        bool haveNext = false;
        switch (r[1]) {
            case kIdWaveHeader:
                // A second header belongs to the next burst.
                if (started) return true;
                m_waveData.AddRecord(nullptr, r, available, true);
                started = true;
                break;
            case kIdOlderHeader: {
                if (started) return true;
                next = buffer.NextRecord();
                haveNext = true;
                uint8_t header[kHeaderSize] = {};
                header[0] = r[0];
                header[1] = kIdWaveHeader;
                // The size is stored in 16-bit words, so 60 bytes give 30.
                StoreU16LE(header + 2, static_cast<uint16_t>(kHeaderSize / 2));
                CopyFields(header, r, RecordSize(r, available), kFromOlderHeader);
                if (next && next[1] == kIdDiagnostics) {
                    const size_t size = RecordSize(next, file.Available(next));
                    if (header[8] == 0) CopyFields(header, next, size, kClockFromDiagnostics);
                    CopyFields(header, next, size, kValuesFromDiagnostics);
                }
                // A checksum of its own, so that the header is taken as valid.
                StoreU16LE(header + kHeaderSize - 2,
                           CalcRecordChecksum(header, static_cast<int>(kHeaderSize / 2 - 1)));
                m_waveData.AddRecord(nullptr, header, kHeaderSize, true);
                started = true;
                break;
            }
            // Opens the burst without handing the record on, so that the sample records after it
            // are accepted.
            case kIdBurstStart:
                if (started) return true;
                started = true;
                break;
            // These types may lie between a burst's records without ending it.
            case 0x2B:
            case 0x42:
                break;
            case 0x30:
            case 0x36:
            case 0x39:
                // Samples met before the burst has started are dropped.
                if (started) m_waveData.AddRecord(nullptr, r, available, true);
                break;
            default:
                if (started) return true;
                break;
        }
        r = haveNext ? next : buffer.NextRecord();
    }
    return true;
}

bool CBurstTSDoc::ProcessShownBurst() {
    if (!m_waveData.IsBurstComplete() || !m_waveData.IsBurstValid()) return false;
    // Handed over again for each burst, so that parameters changed since the last one take effect.
    SetupWaveProcessing();
    m_waveData.ProcessBurst(true);
    return m_waveData.IsResultValid() != 0;
}

// ---------------------------------------------------------------------------
// Queries

int32_t CBurstTSDoc::GetBurstInterval() const {
    const CFileInfo& info = GetFileInfo();
    const int32_t type = info.m_stream2.m_recordId;
    // For example, type 0x30 takes the wave interval, 0x80 the diagnostics interval and 0x10 the
    // measurement interval.
    if (std::find(std::begin(kWaveIntervalTypes), std::end(kWaveIntervalTypes), type) !=
        std::end(kWaveIntervalTypes))
        return info.m_config.waveInterval;
    if (type == kIdDiagnostics) return info.m_config.diagnosticsInterval;
    return info.m_config.measurementInterval;
}

int32_t CBurstTSDoc::CountIntervals(const CSystemTime& start, const CSystemTime& stop) const {
    return ::CountIntervals(start, stop, GetBurstInterval());
}

int32_t CBurstTSDoc::EstimateBurstCount() const {
    const CDataInfo& wave = GetFileInfo().m_stream2;
    return CountIntervals(wave.m_selectionStart, wave.m_selectionStop);
}

int32_t CBurstTSDoc::GetSamplesPerBurst() const {
    const CFileInfo& info = GetFileInfo();
    const CKvConf& k = info.m_conf;
    // The result is 0 when the measurement concerned is switched off or the family is not listed.
    // The velocimeter's count does not depend on a switch.
    switch (info.m_config.family) {
        case kFamilyPointCurrentMeter:
            return k.IsDiagnosticsEnabled() ? k.GetDiagnosticsSamples() : 0;
        case kFamilyVelocimeter:
            return k.GetSamplesPerBurst();
        case kFamilyProfiler:
        case kFamilyWave:
            return k.IsWaveMeasurementEnabled() ? k.GetWaveNumberOfSamples() : 0;
        default:
            return 0;
    }
}

int32_t CBurstTSDoc::GetNumberOfBeams() const { return GetFileInfo().m_conf.GetNumberOfBeams(); }

bool CBurstTSDoc::IsQv3rtInstrument() const {
    return GetFileInfo().m_conf.IsQv3rtInstrument() != 0;
}

bool CBurstTSDoc::IsAstInstrument() const { return GetFileInfo().m_conf.IsAstInstrument() != 0; }

// ---------------------------------------------------------------------------
// Commands

namespace {

// Both routing functions below read this table, so a command is added with one row. A null third
// entry means that the command has no update handler.
constexpr SCommandEntry<CBurstTSDoc> kCommands[] = {
    {CBurstTSDoc::kCmdProcessingStart, &CBurstTSDoc::OnProcessingStart,
     &CBurstTSDoc::OnUpdateProcessingStart},
    {CBurstTSDoc::kCmdProcessingPreview, &CBurstTSDoc::OnProcessingPreview,
     &CBurstTSDoc::OnUpdateProcessingPreview},
    {CBurstTSDoc::kCmdProcessingSettings, &CBurstTSDoc::OnProcessingSettings, nullptr},
    {CBurstTSDoc::kCmdViewSettings, &CBurstTSDoc::OnViewSettings,
     &CBurstTSDoc::OnUpdateViewSettings},
    {CBurstTSDoc::kCmdShowDataGaps, &CBurstTSDoc::OnShowDataGaps,
     &CBurstTSDoc::OnUpdateShowDataGaps},
};

}  // namespace

bool CBurstTSDoc::OnCmdMsg(unsigned id) { return RouteCommand(*this, kCommands, id); }

bool CBurstTSDoc::OnUpdateCmdUI(CCmdUI& ui) { return RouteCommandUpdate(*this, kCommands, ui); }

void CBurstTSDoc::OnProcessingStart() { GetApp().ProcessData(); }

// Starts the same run as OnProcessingStart.
void CBurstTSDoc::OnProcessingPreview() { GetApp().ProcessData(); }

void CBurstTSDoc::OnProcessingSettings() {
    if (CSettingsSheet* sheet = GetApp().m_pProcSettingsSheet) {
        // The sheet is shared through the application and may still be bound to another document,
        // so it is bound to this one before it is shown.
        sheet->Init(this, kPagesProcessing);
        sheet->ShowSheet();
    }
}

void CBurstTSDoc::OnViewSettings() {
    if (CSettingsSheet* sheet = GetApp().m_pViewSettingsSheet) {
        sheet->Init(this, kPagesWaveView);
        sheet->ShowSheet();
    }
}

void CBurstTSDoc::OnShowDataGaps() {
    m_viewSettings.ShowDataGaps = m_viewSettings.ShowDataGaps ? 0 : 1;
    // Lives to the end of the method, so the cursor also covers the update of the views.
    CWaitCursor wait;
    LoadRecords();
    UpdateAllViews(nullptr, 1, nullptr);
}

void CBurstTSDoc::OnUpdateProcessingStart(CCmdUI& ui) {
    const COndrelGUIDoc* workspace = GetApp().m_pWorkspaceDoc;
    // With averaged data in the workspace there is no run to start from here; otherwise the item
    // keeps the state it came with.
    if (workspace && workspace->m_bAveragedData) ui.Enable(false);
}

void CBurstTSDoc::OnUpdateProcessingPreview(CCmdUI&) {}

void CBurstTSDoc::OnUpdateViewSettings(CCmdUI&) {}

void CBurstTSDoc::OnUpdateShowDataGaps(CCmdUI& ui) {
    // The item stays unchecked and disabled whatever ShowDataGaps holds.
    ui.SetCheck(0);
    ui.Enable(false);
}

// ---------------------------------------------------------------------------
// Frames and the workspace file

CFrameWnd* CBurstTSDoc::AddFrame() {
    // Null comes back when the document has no template or the template makes no frame, so callers
    // have to test the result.
    CMultiDocTemplate* tmpl = GetDocTemplate();
    if (!tmpl) return nullptr;
    CFrameWnd* frame = tmpl->CreateNewFrame(this);
    if (!frame) return nullptr;
    tmpl->InitialUpdateFrame(frame, this, true);
    return frame;
}

// Uses the same callback as the record registration, so both ways open further frames through
// AddFrame.
void CBurstTSDoc::Serialize(CArchive& ar) { SerializeFramedDocument(ar, *this, &AddDocumentFrame); }

// ---------------------------------------------------------------------------

void RegisterWaveDocTemplates(CTemplateRegistry& registry, const FrameFactory& frame,
                              const ViewFactory& rawView, const ViewFactory& processedView) {
    // The two templates share the resource and the frame factory and differ in document class and
    // view. The registry takes over their ownership.
    registry.Add(EDocTemplate::BurstTS,
                 std::make_unique<CMyMultiDocTemplate>(kDocTemplateResource,
                                                       &CBurstTSDoc::CreateObject, frame, rawView));
    registry.Add(EDocTemplate::BurstTSProc,
                 std::make_unique<CMyMultiDocTemplate>(
                     kDocTemplateResource, &CBurstTSProcDoc::CreateObject, frame, processedView));
}
