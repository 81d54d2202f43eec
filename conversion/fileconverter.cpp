/*
 * Splits a raw recording into classic plan files. SplitRawFile checks the path and hands over to
 * CPlanExtraction, which maps the recording and walks its records in order. A configuration record
 * opens a segment and creates its plan files, so it has to come before the data; each data record
 * is then parsed without copying, rebuilt as one or more classic records and appended to the
 * buffer of its plan's slot. Finished files wait in a batch, and their entries reach the caller's
 * list only once the files are in place. Building a header also sets the global beam angle.
 */
#include "conversion/fileconverter.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/config.h"
#include "core/coordtrans.h"
#include "core/kvconf.h"
#include "core/qv3rtdata.h"
#include "core/qv3rtplanheader.h"
#include "core/recordframe.h"
#include "core/seawater.h"
#include "platform/base/atomicfile.h"
#include "platform/base/bytes.h"
#include "platform/base/fileerror.h"
#include "platform/base/filemapping.h"
#include "platform/base/format.h"
#include "platform/base/saturate.h"
#include "platform/base/userprompt.h"

namespace {

// The user's question when a recording holds several configuration records.
constexpr const char* kSplitQuestion =
    "The file contains multiple segments.\r\rDo you want to split the segments into files?";
// The end of an extraction whose data records came before any valid
// configuration record.
constexpr const char* kNoConfiguration = "no valid configuration found";
// The format takes an unsigned long long, hence the cast where Run fills it in.
constexpr const char* kRecordsSkipped =
    "Data records skipped: %llu (no valid configuration came before them).";

// Compared without regard to case. The length below includes the dot and must change with the
// text, since MakePlanFileName cuts off that many characters.
constexpr const char* kRawExtension = ".qv3rt";
constexpr size_t kRawExtensionLength = 6;

// Offsets into a version-3 data record's data part.
constexpr size_t kPingFieldsSize = 76;
constexpr size_t kPingConfigAt = 2;
// Six single bytes: year, month from 0, day, hour, minute, second. PingTime reads eight bytes from
// here and so takes in the fraction word that follows.
constexpr size_t kPingTimeAt = 8;
// The record builders divide this word by 10 before they store it.
constexpr size_t kPingFractionAt = 14;
constexpr size_t kPingSoundSpeedAt = 16;
constexpr size_t kPingTemperatureAt = 18;
constexpr size_t kPingPressureAt = 20;
constexpr size_t kPingHeadingAt = 24;
constexpr size_t kPingPitchAt = 26;
constexpr size_t kPingRollAt = 28;
// Cells in the low 10 bits, beams in the top 4: 0x4014 is 4 beams of 20 cells.
constexpr size_t kPingBeamsCellsAt = 30;
constexpr size_t kPingCellSizeAt = 32;
constexpr size_t kPingBlankingAt = 34;
constexpr size_t kPingBatteryAt = 38;
constexpr size_t kPingExponentAt = 58;
constexpr size_t kPingErrorAt = 64;
constexpr size_t kPingStatusAt = 68;
constexpr size_t kPingEnsembleAt = 72;
constexpr size_t kAltimeterBlockSize = 8;  // float32 distance, uint16 quality, uint16 status
constexpr size_t kAstBlockSize =
    12;  // float32 distance, uint16 quality, int16 offset, float32 pressure

// Bits of the word at kPingConfigAt. Each tells whether one part follows the fixed fields, and
// ParsePing lays the parts out in the order of this list.
constexpr uint16_t kBitVelocity = 0x20;
constexpr uint16_t kBitAmplitude = 0x40;
constexpr uint16_t kBitCorrelation = 0x80;
constexpr uint16_t kBitAltimeter = 0x100;
constexpr uint16_t kBitAst = 0x400;

// The three record ids that ParsePing accepts; the conversion picks the target file by them.
constexpr uint8_t kIdBurst = 21;
constexpr uint8_t kIdAverage = 22;
constexpr uint8_t kIdVertical = 24;

// Classic records written.
constexpr uint8_t kProfileId = 0x2B;
constexpr uint8_t kWaveHeaderId = 0x31;
constexpr uint8_t kWaveDataId = 0x39;
// The fixed part of each classic record ends here and the beam arrays begin. CalcRecordSize has to
// allow for the same layout, because the records are sized by it and filled from these offsets.
constexpr size_t kProfileArraysAt = 54;
constexpr size_t kWaveDataArraysAt = 38;
constexpr size_t kWaveHeaderSize = 60;

// Plan files are written in chunks of this size.
constexpr size_t kWriteBufferSize = size_t{1} << 20;
// Completed plan files wait under their temporary names and are moved into
// place together, after one flush of their folder's file system instead of
// one per file: a recording of thousands of short segments completes
// thousands of files, and each flush costs tens of milliseconds however
// little it writes. The files wait until the end of the run, or until a
// segment ends while they hold this many bytes, whose writing outweighs
// the flush.
constexpr uint64_t kMaxWaitingBytes = uint64_t{256} << 20;

// The length test comes first, so that a path shorter than the extension never gives a pointer
// before its start.
bool EndsWithQv3rt(const std::string& path) {
    return path.size() >= kRawExtensionLength &&
           strcasecmp(path.c_str() + path.size() - kRawExtensionLength, kRawExtension) == 0;
}

// The argument is 64 bits wide so that large settings reach the limit instead of wrapping: 70000
// gives 65535 and -5 gives 0.
uint16_t ClampU16(int64_t v) { return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 65535)); }
int16_t ClampI16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }

// Moves the bits through an integer, which fixes the byte order and needs no alignment of p.
void StoreFloat(uint8_t* p, float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    StoreU32LE(p, u);
}

float LoadFloat(const uint8_t* p) {
    const uint32_t u = LoadU32LE(p);
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}

// Size word and checksum of a finished classic record.
void SealRecord(std::vector<uint8_t>& r) {
    // The size counts 16-bit words, the checksum's own included: a 60-byte wave header stores 30
    // and sums the first 29. It has to be stored before the sum is taken, because the sum covers
    // it, and no field may be changed afterwards.
    StoreU16LE(r.data() + 2, static_cast<uint16_t>(r.size() / 2));
    const uint16_t sum = CalcRecordChecksum(r.data(), static_cast<int>(r.size() / 2) - 1);
    StoreU16LE(r.data() + r.size() - 2, sum);
}

// Needs a ping that ParsePing accepted, whose data part holds at least the 76 bytes of fixed
// fields.
CSystemTime PingTime(const SQv3rtPing& p) {
    return CQv3rtData::DecodeRecordTime(LoadU64LE(p.data + kPingTimeAt));
}

// One plan file being written: its list entry, its beams and a buffer in
// front of the temporary file.
struct SPlanSlot {
    // True from CreateFile until Commit or Abandon. The write methods throw on a slot that is not
    // open.
    bool open = false;
    std::unique_ptr<CAtomicFile> file;
    std::vector<uint8_t> buffer;
    // Outlives both Commit and Abandon: FinishSlot still takes the path and the times from it
    // after the file is gone from the slot.
    CDataFile entry;
    int beams = 0;  // the plan file's beam count: head block and every record
    // The BCD clocks of the first and last record written since the file or
    // its segment began; the entry's times are made from them when it is
    // listed.
    bool written = false;
    uint8_t firstClock[6] = {};
    uint8_t lastClock[6] = {};
    // The blocks built for this slot's plan and kind from the configuration
    // in force, and the beam angle that building them set; kept while the
    // segments that follow open with the same configuration record.
    bool haveBlocks = false;
    CKvConf blocks;
    double beamAngle = 0.0;

    // An empty buffer leaves the file alone, so the pointer may be null then.
    void Flush() {
        if (!buffer.empty()) file->Write(buffer.data(), buffer.size());
        buffer.clear();
    }
    // The bytes must not lie in this slot's own buffer, which may move as it grows. The buffer can
    // pass the chunk size by one append before it is written.
    void Append(const uint8_t* p, size_t n) {
        buffer.insert(buffer.end(), p, p + n);
        if (buffer.size() >= kWriteBufferSize) Flush();
    }
    // The flush comes first, or the last part of the file would stay in the buffer. The written
    // flag is left set because FinishSlot still needs it; CloseSegment clears it.
    void Commit(CAtomicFileBatch& batch) {
        Flush();
        batch.Add(*file);
        file.reset();
        open = false;
    }
    // May be called on a slot that was never opened. The entry and the built blocks stay, so a
    // file that reopens under the same configuration can use the blocks again.
    void Abandon() {
        if (file) file->Abandon();
        file.reset();
        buffer.clear();
        open = false;
        written = false;
    }
};

// One run over one recording. It keeps references to the path, the callback and the counters, so
// these must outlive it, and its segment state is not reset for a second run.
class CPlanExtraction {
  public:
    CPlanExtraction(const std::string& rawPath, std::vector<CDataFile>* list,
                    const ProgressCallback& callback, SExtractionStats& stats)
        : m_rawPath(rawPath), m_list(list), m_callback(callback), m_stats(stats) {}

    // Drops the slots still open if an exception leaves Run by a way it does not catch.
    ~CPlanExtraction() { AbandonAll(); }

    bool Run();

  private:
    // Three slots per plan: plan 1 with type 2 is slot 5, which leaves slot 6 for the combined
    // file.
    SPlanSlot& Slot(int plan, int type) { return m_slots[plan * 3 + type]; }

    void HandleConfiguration(const uint8_t* record, size_t length);
    void OpenSegment(const uint8_t* record, size_t length);
    void CreateFile(int plan, int type, int nameSuffixPlan, const uint8_t* record, size_t length);
    void CloseSegment();
    void FinishAll();
    void AbandonAll();
    void ConvertRecord(const SQv3rtPing& ping);
    void ConvertProfilePlanRecord(const SQv3rtPing& ping, int plan);
    void ConvertWavePlanRecord(const SQv3rtPing& ping, int plan);
    void WriteProfile(const SQv3rtPing& ping, SPlanSlot& slot, int firstBeam);
    void WriteAverage(const SQv3rtPing& ping, int plan);
    void WriteRecord(SPlanSlot& slot, const std::vector<uint8_t>& record);
    void ReportProgress(uint64_t position);
    void CloseInOrder(bool atEnd);
    void FinishSlot(SPlanSlot& slot, bool atEnd);
    void CommitFinished();
    void ListCommitted(size_t count);

    const std::string& m_rawPath;
    std::vector<CDataFile>* m_list;
    const ProgressCallback& m_callback;
    SExtractionStats& m_stats;
    uint64_t m_length = 0;
    int m_lastPercent = 0;

    // The configuration of the open segment, and the record that opened it.
    CQv3rtConfig m_config;
    // Compared byte by byte with the next opening record, to tell whether the parsed settings and
    // the slots' blocks still hold.
    std::vector<uint8_t> m_openingRecord;
    // Number of configuration records taken so far, counting those kept as data. It is also the
    // number in the file names, where 0, the first segment, is left out.
    int m_segment = 0;
    // Set by the first Yes, after which every later configuration record splits without a
    // question. After a No the count goes on to 2, and since the question belongs to a count of 1
    // it is not put again.
    bool m_splitChosen = false;
    int m_plans = 1;
    // Plan 1's averages have the layout of plan 0's (beams and cells), which
    // the combined file's blocks describe.
    bool m_combinePlan1 = false;

    // Plan 0: averaged, burst, vertical; plan 1 the same; then the combined
    // file of both plans' averages.
    SPlanSlot m_slots[7];
    SPlanSlot& Combined() { return m_slots[6]; }
    // Completed files waiting to be moved into place, and their entries.
    CAtomicFileBatch m_finished;
    // Kept in the same order as the files in the batch: ListCommitted takes the entries of the
    // moved files from the front.
    std::vector<CDataFile> m_finishedEntries;

    // Wave plans: the saved vertical-beam record and the running altimeter
    // values of the 0x39 records.
    SQv3rtPing m_saved;
    // m_saved points into the mapped recording and holds no copy of the data, so it is of use only
    // while the mapping is open.
    bool m_haveSaved = false;
    // Carried from record to record: a source without an altimeter block leaves the earlier values
    // in place.
    SAltimeterBlock m_altimeter;
    std::vector<uint8_t> m_profile, m_header, m_wave;
};

// Walks the recording once. Bytes that start no valid record are stepped over one at a time until
// the next valid one. It returns false after a failure, and also when data was found but no
// configuration ever opened a segment.
bool CPlanExtraction::Run() {
    CFileMapping map;
    try {
        map.Open(m_rawPath);
    } catch (const CFileError& e) {
        ShowMessage(m_rawPath + "\r" + e.ErrorText().substr(0, 255));
        return false;
    }
    const uint8_t* base = map.Data();
    m_length = map.Length();
    if (m_callback) m_callback(0);
    try {
        uint64_t pos = 0;
        // The subtraction cannot wrap: pos grows by one byte or by a record length that was
        // checked against the bytes left.
        while (m_length - pos >= CQv3rtData::kHeaderSize) {
            const uint8_t* p = base + pos;
            // The header's data size is a 16-bit word, so no record needs more than the header and
            // 65535 bytes.
            const size_t available = static_cast<size_t>(
                std::min<uint64_t>(m_length - pos, CQv3rtData::kHeaderSize + 0xFFFFu));
            if (!CQv3rtData::IsHeaderValid(p, available)) {
                ++pos;
                ++m_stats.bytesSkipped;
                continue;
            }
            const size_t length = CQv3rtData::GetRecordLength(p, available);
            // A header whose record runs past the end, or whose data fails
            // its checksum, may be bytes of a damaged record that happen to
            // look like a header: search on from the next byte.
            if (length > available || !CQv3rtData::IsRecordValid(p, length)) {
                ++pos;
                ++m_stats.bytesSkipped;
                continue;
            }
            // The length is tested before byte 10, the string's id, so that it is read only from a
            // record with data behind its header.
            if (p[2] == CQv3rtData::kStringRecordId && length > CQv3rtData::kHeaderSize &&
                (p[10] == 0x10 || p[10] == 0x11 || p[10] == 0x12)) {
                HandleConfiguration(p, length);
            } else {
                SQv3rtPing ping;
                bool refused = false;
                // There are three outcomes: converted, refused and counted, or a record of another
                // kind or version, which is passed over without a count.
                if (CFileConverter::ParsePing(p, length, ping, refused)) {
                    ++m_stats.dataRecords;
                    ReportProgress(pos);
                    ConvertRecord(ping);
                } else if (refused) {
                    ++m_stats.dataRecords;
                    ++m_stats.recordsRefused;
                }
            }
            pos += length;
        }
        // The progress follows the start of each data record and so usually ends below 100; this
        // brings the caller there once.
        if (m_callback && m_lastPercent < 100) m_callback(100);
        // From here on the pings point at nothing. The closing steps use only what the slots and
        // the entries hold themselves.
        map.Close();
        // Queues the last segment's files; the commit after it moves them into place together with
        // those still waiting.
        CloseInOrder(true);
        CommitFinished();
        if (m_stats.recordsSkipped > 0) {
            const std::string skipped =
                StrFormat(kRecordsSkipped, static_cast<unsigned long long>(m_stats.recordsSkipped));
            // Without a segment there is no output and the run fails. With one, only the records
            // ahead of the first configuration are lost, so the user is told and the run succeeds.
            if (m_stats.segments == 0) {
                ShowMessage(m_rawPath + "\r" + kNoConfiguration + "\r" + skipped);
                return false;
            }
            ShowMessage(m_rawPath + "\r" + skipped);
        }
        return true;
    } catch (const CFileError& e) {
        ShowMessage(m_rawPath + "\r" + e.ErrorText().substr(0, 255));
    } catch (const std::exception& e) {
        ShowMessage(m_rawPath + "\r" + std::string(e.what()).substr(0, 255));
    }
    map.Close();
    // The files of the segments completed before the failure are kept, as
    // when each was moved into place at its segment's end.
    try {
        // A second failure here is swallowed, because the user has already been shown the first.
        CommitFinished();
    } catch (const std::exception&) {
    }
    // Comes after the commit and touches only the open slots, whose segment is incomplete.
    AbandonAll();
    return false;
}

// Calls back only when the whole percentage grows, so a long recording causes at most a hundred
// calls. At byte 3,000,000 of 4,000,000 it reports 75.
void CPlanExtraction::ReportProgress(uint64_t position) {
    if (!m_callback || m_length == 0) return;
    // 64-bit: position x 100 overflows 32 bits beyond 42 MB.
    const int percent = static_cast<int>(position * 100 / m_length);
    if (percent > m_lastPercent) {
        m_lastPercent = percent;
        m_callback(percent);
    }
}

// Decides what a configuration record does: the first opens a segment, and a later one either
// closes it and opens the next or is only counted. One whose text cannot be read changes nothing,
// and the open segment goes on.
void CPlanExtraction::HandleConfiguration(const uint8_t* record, size_t length) {
    std::string text;
    if (!CQv3rtData::GetStringRecordText(record, length, text)) return;
    ++m_stats.configRecords;
    if (m_segment == 0) {
        OpenSegment(record, length);
        return;
    }
    bool split = m_splitChosen;
    // The question is due only at the second configuration record, while the first segment is
    // open.
    if (m_segment == 1 && !m_splitChosen) {
        split = ShowMessage(kSplitQuestion, PromptButtons::YesNo, PromptIcon::Question) ==
                PromptAnswer::Yes;
        m_splitChosen = split;
    }
    if (split) {
        // The old segment must be closed first, since CreateFile abandons whatever a slot still
        // holds.
        CloseSegment();
        OpenSegment(record, length);
    } else {
        // Kept as data of the open segment: the open files go on with the
        // configuration they were made with.
        ++m_segment;
    }
}

void CPlanExtraction::OpenSegment(const uint8_t* record, size_t length) {
    // One configuration object gathers every configuration record that opens
    // a segment; a record kept as data leaves it alone. Parsing sets each
    // field from the text alone, so the same record again changes nothing,
    // and the plan headers built for it still hold.
    if (m_openingRecord.size() != length ||
        !std::equal(record, record + length, m_openingRecord.begin())) {
        std::string text;
        CQv3rtData::GetStringRecordText(record, length, text);
        m_config.Parse(text);
        m_config.m_planLetterA = CQv3rtData::IsStringId12(record, length);
        m_openingRecord.assign(record, record + length);
        // Makes CreateFile build each header anew from the settings just parsed.
        for (SPlanSlot& s : m_slots) s.haveBlocks = false;
    }
    ++m_stats.segments;

    const CQv3rtConfig& c = m_config;
    // Plan 1 gets files of its own only with alternating plans or a first season entry.
    m_plans = (c.m_alternateEnabled || c.m_season[0]) ? 2 : 1;
    const bool bothBurst = c.m_plan[0].burstsEnabled && c.m_plan[1].burstsEnabled;
    // The combined file carries plan 0's header, so plan 1's averages may join it only with equal
    // beams and cells.
    m_combinePlan1 = CFileConverter::GetPlanFileBeams(c, 0, kPlanAveraged) ==
                         CFileConverter::GetPlanFileBeams(c, 1, kPlanAveraged) &&
                     c.m_average[0].cells == c.m_average[1].cells;
    for (int i = 0; i < m_plans; ++i) {
        if (c.m_plan[i].averagesEnabled) {
            CreateFile(i, kPlanAveraged, i, record, length);
            // The combined file needs two plans with bursts in both, and it opens along with plan
            // 0's averages. The suffix -1 selects its slot and gives a name ending in _AA, while
            // the header is still plan 0's.
            if (i == 0 && m_plans == 2 && bothBurst)
                CreateFile(0, kPlanAveraged, -1, record, length);
        }
        // With the altimeter on, the burst file becomes a wave file and the vertical beam's
        // records feed its altimeter values; a separate vertical file is made only without it.
        if (c.m_plan[i].burstsEnabled) {
            CreateFile(i, kPlanBurst, i, record, length);
            if (!c.m_burst[i].altimeter && c.HasBurstVerticalBeam(i))
                CreateFile(i, kPlanVerticalBurst, i, record, length);
        }
    }
    // Raised after the files are named, so the first segment's names carry no number and the
    // second's carry 1.
    ++m_segment;
}

// Readies one slot: a fresh list entry, the header blocks, and a new file that starts with them. A
// negative nameSuffixPlan selects the combined slot, while plan still says whose settings the
// header takes.
void CPlanExtraction::CreateFile(int plan, int type, int nameSuffixPlan, const uint8_t* record,
                                 size_t length) {
    SPlanSlot& slot = nameSuffixPlan < 0 ? Combined() : Slot(plan, type);
    // Also clears the written flag and any buffered bytes, so nothing of an earlier segment enters
    // the new file.
    slot.Abandon();
    CDataFile& e = slot.entry;
    e = CDataFile();
    e.m_type = type;
    e.m_planIndex = plan;
    e.m_path = CFileConverter::MakePlanFileName(m_rawPath, m_segment, nameSuffixPlan, type);

    if (!slot.haveBlocks) {
        CKvConf built;
        CFileConverter::BuildPlanHeader(m_config, built, plan, type);
        slot.blocks = built;
        slot.beamAngle = g_beamAngleDeg;
        slot.haveBlocks = true;
    }
    // BuildPlanHeader sets this global, but it does not run when the blocks are reused, so the
    // angle kept with them is put back.
    g_beamAngleDeg = slot.beamAngle;
    const CKvConf& blocks = slot.blocks;
    slot.beams = CFileConverter::GetPlanFileBeams(m_config, plan, type);
    e.m_beams = blocks.GetNumberOfBeams();
    // A burst file with the altimeter on holds waves, so its entry takes the wave sample count and
    // interval. The cell field is the cell count less 15 and at least 1: 20 cells give 5, 10 cells
    // give 1.
    if (type == kPlanBurst && m_config.m_burst[plan].altimeter) {
        e.m_waveFlag = true;
        e.m_samplesPerBurst = blocks.GetWaveNumberOfSamples();
        e.m_cellField = std::max(1, static_cast<int>(blocks.GetNumberOfCells()) - 15);
        e.m_interval = static_cast<int32_t>(blocks.GetWaveInterval());
    } else if (type != kPlanAveraged) {
        e.m_samplesPerBurst = blocks.GetSamplesPerBurst();
        e.m_interval = blocks.GetMeasurementInterval();
    }

    slot.file = std::make_unique<CAtomicFile>(e.m_path);
    slot.open = true;
    // The order is fixed: hardware, head and user block, then the raw configuration record, and
    // after these the data records.
    slot.Append(blocks.GetHardwareBlock(), kHardwareBlockSize);
    slot.Append(blocks.GetHeadBlock(), kHeadBlockSize);
    slot.Append(blocks.GetUserBlock(), kUserBlockSize);
    slot.Append(record, length);
}

// Queues a slot's file and its entry. A file without records is dropped only at the end of the
// run; one closed at a split keeps its header and is listed with cleared times.
void CPlanExtraction::FinishSlot(SPlanSlot& slot, bool atEnd) {
    if (!slot.open) return;
    if (atEnd && !slot.written) {
        // Nothing was written: no file, and none of an earlier extraction
        // under the same name that could pass for this one's.
        slot.Abandon();
        std::remove(slot.entry.m_path.c_str());
        return;
    }
    slot.Commit(m_finished);
    slot.entry.m_firstRecordTime.Clear();
    slot.entry.m_lastRecordTime.Clear();
    // The clocks are decoded here, once per file, and not for each record written.
    if (slot.written) {
        SYSTEMTIME st;
        slot.entry.m_firstRecordTime = CSystemTime(*BcdClockToSystemTime(&st, slot.firstClock, 0));
        slot.entry.m_lastRecordTime = CSystemTime(*BcdClockToSystemTime(&st, slot.lastClock, 0));
    }
    // Must follow each Commit of a slot, so that entries and waiting files stay in step.
    m_finishedEntries.push_back(slot.entry);
}

// Moves the waiting files into place and lists them. When the batch fails part way, what is still
// pending shows how many made it: with 5 waiting and 2 left, the first 3 are listed before the
// error goes on.
void CPlanExtraction::CommitFinished() {
    const size_t waiting = m_finished.Pending();
    try {
        m_finished.Commit();
    } catch (...) {
        ListCommitted(waiting - m_finished.Pending());
        throw;
    }
    ListCommitted(waiting);
}

// The entries of the first count waiting files, which are now in place.
void CPlanExtraction::ListCommitted(size_t count) {
    const auto end = m_finishedEntries.begin() + static_cast<ptrdiff_t>(count);
    if (m_list) m_list->insert(m_list->end(), m_finishedEntries.begin(), end);
    m_finishedEntries.erase(m_finishedEntries.begin(), end);
}

// Sets the order of the caller's list: the combined file first, then plan 0's files and plan 1's,
// each by type.
void CPlanExtraction::CloseInOrder(bool atEnd) {
    FinishSlot(Combined(), atEnd);
    for (int plan = 0; plan < 2; ++plan)
        for (int type = 0; type < 3; ++type) FinishSlot(Slot(plan, type), atEnd);
}

void CPlanExtraction::CloseSegment() {
    CloseInOrder(false);
    // Cleared only now, because FinishSlot has just read the flags. A slot that the next segment
    // does not open must not look written.
    for (SPlanSlot& s : m_slots) s.written = false;
    if (m_finished.PendingBytes() >= kMaxWaitingBytes) CommitFinished();
}

// Leaves the waiting batch alone; those files are complete.
void CPlanExtraction::AbandonAll() {
    for (SPlanSlot& s : m_slots) s.Abandon();
}

// A record for a file that the configuration did not enable ends the run with an error instead of
// vanishing. The record must be sealed already, since its bytes go out as they are.
void CPlanExtraction::WriteRecord(SPlanSlot& slot, const std::vector<uint8_t>& record) {
    if (!slot.open) throw CFileError(CFileError::None, 0, slot.entry.m_path);
    slot.Append(record.data(), record.size());
    ++m_stats.recordsWritten;
    // Every classic record written carries the BCD clock at offset 4 (0x2B,
    // 0x31) or 24 (0x39).
    const size_t clockAt = record[1] == kWaveDataId ? 24 : 4;
    std::memcpy(slot.lastClock, record.data() + clockAt, 6);
    // The first clock is taken before the flag below is set, and then stays for the life of the
    // file.
    if (!slot.written) std::memcpy(slot.firstClock, record.data() + clockAt, 6);
    slot.written = true;
}

// The slot is tested before the record is built, because its beam count means something only while
// it is open.
void CPlanExtraction::WriteProfile(const SQv3rtPing& ping, SPlanSlot& slot, int firstBeam) {
    if (!slot.open) throw CFileError(CFileError::None, 0, slot.entry.m_path);
    CFileConverter::BuildProfileRecord(ping, slot.beams, firstBeam, m_profile);
    WriteRecord(slot, m_profile);
}

// An average that goes to both files counts twice in recordsWritten.
void CPlanExtraction::WriteAverage(const SQv3rtPing& ping, int plan) {
    WriteProfile(ping, Slot(plan, kPlanAveraged), 0);
    // A reader takes the combined file's records by plan 0's blocks: plan
    // 1's averages of another layout stay in their own file alone.
    if (Combined().open && (plan == 0 || m_combinePlan1)) WriteProfile(ping, Combined(), 0);
}

void CPlanExtraction::ConvertRecord(const SQv3rtPing& ping) {
    // No configuration has opened a segment: no plan file can take it.
    if (m_stats.segments == 0) {
        ++m_stats.recordsSkipped;
        return;
    }
    // The status word of the record names its plan, 0 or 1, and that plan's altimeter setting
    // decides between the wave and the profile conversion.
    const int plan = ping.PlanIndex();
    if (m_config.m_burst[plan].altimeter)
        ConvertWavePlanRecord(ping, plan);
    else
        ConvertProfilePlanRecord(ping, plan);
}

void CPlanExtraction::ConvertProfilePlanRecord(const SQv3rtPing& ping, int plan) {
    // ParsePing lets only these three ids through. A record with a fifth beam gives its last beam
    // to the one-beam vertical file.
    switch (ping.id) {
        case kIdAverage:
            WriteAverage(ping, plan);
            break;
        case kIdBurst:
            WriteProfile(ping, Slot(plan, kPlanBurst), 0);
            break;
        case kIdVertical:
            // A five-beam record holds the vertical beam last.
            WriteProfile(ping, Slot(plan, kPlanVerticalBurst), ping.beams >= 5 ? 4 : 0);
            break;
        default:
            break;
    }
}

// Converts one record of a plan with the altimeter on. Averages go straight through, and
// vertical-beam records are only remembered for the bursts after them. A burst record can give
// three records, always in this order: a profile, the wave header at ensemble 1, and the wave
// data.
void CPlanExtraction::ConvertWavePlanRecord(const SQv3rtPing& ping, int plan) {
    const Qv3rtBurstSettings& burst = m_config.m_burst[plan];
    if (ping.id == kIdAverage) {
        WriteAverage(ping, plan);
        return;
    }
    if (ping.id == kIdVertical) {
        // Kept until a later one replaces it, so several burst records can draw on the same
        // vertical record.
        if (ping.hasAst || burst.beams > 4) {
            m_saved = ping;
            m_haveSaved = true;
        }
        return;
    }
    if (ping.id != kIdBurst) return;
    SPlanSlot& slot = Slot(plan, kPlanBurst);
    const int64_t ensemble = ping.Ensemble();
    // Profiles are written for the first 60 seconds of a burst, or for all of it if shorter: at 2
    // Hz with 2048 samples, ensembles 1 to 120.
    const int64_t profileLimit =
        std::min<int64_t>(60 * static_cast<int64_t>(burst.samplingRate), burst.samples);
    bool haveProfile = false;
    if (ensemble <= profileLimit) {
        if (!slot.open) throw CFileError(CFileError::None, 0, slot.entry.m_path);
        CFileConverter::BuildProfileRecord(ping, slot.beams, 0, m_profile);
        haveProfile = true;
        // Drops a header that still waits from an earlier burst; for ensemble 1 the new one is
        // built further down.
        m_header.clear();
    }
    // Ensembles past the burst's sample count give no wave data. The buffer is emptied after each
    // write, so nothing old is written in its place.
    if (ensemble <= slot.entry.m_samplesPerBurst) {
        // With a fifth beam the altimeter values come from the vertical record saved before.
        // Passing the burst record as well shifts the surface track's time offset to this sample.
        if (!ping.hasAst && burst.beams > 4 && m_haveSaved)
            CFileConverter::FillAltimeterBlock(m_saved, m_altimeter, &ping);
        else
            CFileConverter::FillAltimeterBlock(ping, m_altimeter);
        CFileConverter::BuildWaveDataRecord(ping, slot.beams, m_altimeter, m_wave);
    }
    if (ensemble == 1)
        CFileConverter::BuildWaveHeaderRecord(ping, slot.entry.m_samplesPerBurst, m_header);
    if (haveProfile) WriteRecord(slot, m_profile);
    // Only a profile can begin the file. When a recording starts in mid-burst, say at ensemble 500
    // with a limit of 120, headers and wave data are held back until a profile has been written.
    if (slot.written) {
        if (!m_header.empty()) {
            WriteRecord(slot, m_header);
            m_header.clear();
        }
        if (!m_wave.empty()) {
            WriteRecord(slot, m_wave);
            m_wave.clear();
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------

uint32_t SQv3rtPing::Ensemble() const { return LoadU32LE(data + kPingEnsembleAt); }

// Bit 16 of the status word: 0x00010000 is plan 1. The result can index the two-plan settings
// without a range check.
int SQv3rtPing::PlanIndex() const { return (LoadU32LE(data + kPingStatusAt) >> 16) & 1; }

CFileConverter::CFileConverter() = default;
CFileConverter::~CFileConverter() = default;

// Only skip 0 with mode 1 is supported; other values return false without a message and without
// touching the files.
bool CFileConverter::ExtractPlans(const std::string& rawPath, int skip, int mode,
                                  std::vector<CDataFile>* list, const ProgressCallback& callback) {
    if (skip != 0 || mode != 1) return false;
    return SplitRawFile(rawPath, list, callback);
}

bool CFileConverter::SplitRawFile(const std::string& rawPath, std::vector<CDataFile>* list,
                                  const ProgressCallback& callback, SExtractionStats* stats) {
    SExtractionStats local;
    SExtractionStats& s = stats ? *stats : local;
    // Counters from an earlier call are cleared even if the path is then turned down.
    s = SExtractionStats();
    // A plan file's name is the raw path with its extension replaced: any
    // other path would name the raw file itself as a plan file.
    if (!EndsWithQv3rt(rawPath)) {
        ShowMessage(rawPath + "\r" + CFileError::CauseText(CFileError::BadPath));
        return false;
    }
    try {
        CPlanExtraction extraction(rawPath, list, callback, s);
        return extraction.Run();
    } catch (const std::exception& e) {
        ShowMessage(rawPath + "\r" + std::string(e.what()).substr(0, 255));
        return false;
    }
}

// For site.qv3rt, segment 2, type 1 and plan 1 the name is site2_B1.klp; segment 0 adds no number
// and a negative plan ends in A. A path with another extension comes back unchanged, which is why
// SplitRawFile tests the extension first.
std::string CFileConverter::MakePlanFileName(const std::string& rawPath, int segment, int plan,
                                             int type) {
    if (!EndsWithQv3rt(rawPath)) return rawPath;
    std::string name = rawPath.substr(0, rawPath.size() - kRawExtensionLength);
    if (segment > 0) name += std::to_string(segment);
    static const char* const kKinds[] = {"_A", "_B", "_I"};
    name += kKinds[std::clamp(type, 0, 2)];
    name += plan < 0 ? "A" : (plan == 0 ? "0" : "1");
    return name + ".klp";
}

// The beam count of every record in a plan file, whatever the source records hold. Averaged files
// have 3 or 4 beams, and burst files 1 to 4, so a fifth beam never counts here.
int CFileConverter::GetPlanFileBeams(const CQv3rtConfig& config, int plan, int type) {
    plan = std::clamp(plan, 0, 1);
    if (type == kPlanVerticalBurst) return 1;
    if (type == kPlanAveraged) return config.GetAverageNumberOfBeams(plan) >= 4 ? 4 : 3;
    int n = std::clamp(config.GetBurstNumberOfBeams(plan), 1, 4);
    // A fourth beam whose phi lies between 98 and 100 degrees, the limits excluded, makes it a
    // three-beam file.
    const double phi4 = config.m_beam[3].phi;
    if (phi4 > 98.0 && phi4 < 100.0) n = 3;
    return n;
}

// Fills the hardware, head and user blocks of one plan file from the parsed settings. It returns
// false with the blocks untouched if the plan or type is out of range or not enabled.
bool CFileConverter::BuildPlanHeader(const CQv3rtConfig& config, CKvConf& blocks, int plan,
                                     int type) {
    if (plan < 0 || plan > 1 || type < 0 || type > 2) return false;
    const Qv3rtPlanSettings& p = config.m_plan[plan];
    if (type == kPlanAveraged ? !p.averagesEnabled : !p.burstsEnabled) return false;
    const Qv3rtAverageSettings& avg = config.m_average[plan];
    const Qv3rtBurstSettings& burst = config.m_burst[plan];
    const Qv3rtBurstHrSettings& hr = config.m_burstHr[plan];

    blocks.SetFamily(kFamilyWave);
    // The view is given its length of 8, so the closing zero is passed as part of the serial
    // number.
    const char serial[8] = {'Q', 'V', '3', 'R', 'T', 'W', config.m_planLetterA ? 'A' : 'R', 0};
    blocks.InitHardwareBlock(std::string_view(serial, 8), 0, 0);

    const int n = GetPlanFileBeams(config, plan, type);
    blocks.InitHeadBlock(std::to_string(config.m_serialNumber), config.m_headFrequency / 1000, n);

    // The head matrix: n x n contiguous Q12 words for the plan file's n
    // beams. Vertical-beam files keep the family default.
    if (type != kPlanVerticalBurst) {
        const double(&m)[4][4] =
            type == kPlanAveraged ? config.m_averageMatrix[plan] : config.m_burstMatrix[plan];
        int16_t q[16] = {};
        bool have = false;
        // A first element other than zero marks a matrix given in the configuration. Otherwise one
        // is worked out from the beam angles, which is tried only for 3 or 4 beams.
        if (m[0][0] != 0.0) {
            // Q12 means 4096 for 1.0. The rows are packed by n and not by 4, so with three beams
            // the second row starts at q[3]. A value of 8.0 would be 32768 and is held at 32767.
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) q[i * n + j] = RoundSaturate<int16_t>(m[i][j] * 4096.0);
            have = true;
        } else if (n == 3 || n == 4) {
            double geometry[8];
            // Pairs of theta and phi, one per beam; eight numbers suffice for the four beams at
            // most.
            for (int b = 0; b < n; ++b) {
                geometry[2 * b] = config.m_beam[b].theta;
                geometry[2 * b + 1] = config.m_beam[b].phi;
            }
            // A singular or unusable geometry keeps the family default.
            try {
                CCoordTrans trans;
                have = trans.GetBeamMatrixQ12(geometry, q, n);
            } catch (...) {
                have = false;
            }
        }
        if (have) {
            // Two bytes per element from byte 30 of the head block: 9 words for three beams, 16
            // for four.
            for (int i = 0; i < n * n; ++i)
                blocks.WriteField({KvBlock::Head, static_cast<uint16_t>(30 + 2 * i), KvType::I16},
                                  q[i]);
        }
    }
    // A side effect on a global, which is why CreateFile keeps the angle beside the blocks.
    g_beamAngleDeg = blocks.GetBeamAngle();

    CConfig model;
    model.SetQv3rtMode(true);
    // The defaults come first, or they would overwrite the plan's settings assigned below.
    model.SetDefaults(static_cast<int16_t>(n), kFamilyWave, config.m_headFrequency, 0, 0);
    const bool altimeter = burst.altimeter;
    if (type == kPlanAveraged) {
        // The model's intervals are 16 bits wide, so one beyond 65535 seconds is held there.
        model.measurementInterval = ClampU16(p.averageInterval);
        model.compassUpdateRate = ClampU16(p.averageInterval);
        model.compassRateChoice = 1;
        model.averageInterval = ClampU16(avg.averageInterval);
        model.blankingCm = ToAlongBeamDistance(avg.blanking) * 100.0;
        model.cellSize = ToAlongBeamDistance(avg.cellSize);
        model.cells = ClampI16(avg.cells);
        model.coordinateSystem = avg.coordSystem;
        model.pingsPerBurst = ClampU16(avg.pings);
        model.waveEnabled = 0;
    } else {
        const int64_t mi = p.burstInterval;
        const bool noInterval = mi == 0;
        // A burst interval of 0 is written as 1, except in a wave file, which keeps the 0 here and
        // has its own wave interval below.
        model.measurementInterval =
            ClampU16(noInterval && (type == kPlanVerticalBurst || !altimeter) ? 1 : mi);
        model.compassUpdateRate = ClampU16(mi);
        model.compassRateChoice = 1;
        model.samplingRateHz = burst.samplingRate;
        // Without an interval the burst is given one second of samples, that is, as many as the
        // sampling rate.
        model.samplesPerBurst = ClampU16(noInterval ? burst.samplingRate : burst.samples);
        int64_t average = 1;
        // No sampling rate gives no ratio: the average interval stays 1.
        if (!noInterval && burst.samplingRate > 0) {
            // The length of the burst in whole seconds: 1024 samples at 4 Hz give 256. A burst
            // that rounds to less than 1 still counts as 1.
            const int64_t r = RoundSaturate<int64_t>(static_cast<double>(burst.samples) /
                                                     static_cast<double>(burst.samplingRate));
            average = r > 1 ? r : 1;
        }
        model.averageInterval = ClampU16(average);
        // Only the vertical-beam file takes the high-resolution cells, and only if either
        // high-resolution switch is on. The burst file keeps the ordinary ones.
        const bool useHr =
            type == kPlanVerticalBurst && (burst.highResolution || burst.verticalHighResolution);
        const double blanking = useHr ? hr.blanking : burst.blanking;
        const double cellSize = useHr ? hr.cellSize : burst.cellSize;
        const int cells = useHr ? hr.cells : burst.cells;
        model.blankingCm = ToAlongBeamDistance(blanking) * 100.0;
        model.cellSize = ToAlongBeamDistance(cellSize);
        model.cells = ClampI16(cells);
        model.coordinateSystem = burst.coordSystem;
        model.diagnosticsPings = ClampU16(burst.pings);
        model.waveEnabled = 0;
        // A wave file overrides some of the values above: the real sample count even without an
        // interval, and 60-second averages, matching the minute of profiles that
        // ConvertWavePlanRecord writes. Without an interval the waves get 3600 s and 2048 samples.
        if (type == kPlanBurst && altimeter) {
            model.samplesPerBurst = ClampU16(burst.samples);
            model.averageInterval = 60;
            model.waveEnabled = 1;
            model.suvEnabled = 0;
            model.waveSamplingRateCode = 0;
            model.waveInterval = noInterval ? 3600 : p.burstInterval;
            model.waveSamples = noInterval ? 2048 : burst.samples;
            model.waveSamplingRateHz = burst.samplingRate;
        }
    }
    model.settingsGiven = 1;
    model.decodeMode = 0;
    // Needs the settings complete, so it follows the last of them and comes before they are
    // written to the blocks.
    model.Recalculate();
    // Set again so that the burst's own ping count is the one written out, whatever the
    // recalculation made of it.
    if (type == kPlanBurst && altimeter) model.diagnosticsPings = ClampU16(burst.pings);
    model.ToUserConfig(blocks);

    // The flags add up: a burst file of plan 1 has 4 + 8 + 16 = 28, a vertical file of plan 0 has
    // 4 + 32 = 36.
    int flags = 4;
    if (type == kPlanBurst && p.burstsEnabled) flags |= 8;
    if (type == kPlanVerticalBurst && p.burstsEnabled) flags |= 32;
    if (plan == 1) flags |= 16;
    blocks.AddPlanFileFlags(flags);
    return true;
}

// Reorders the six time bytes and turns them into BCD. A year byte of 110 becomes 10, and the
// month, counted from 0 in the source, goes up by one, so 5 becomes 6.
void CFileConverter::Qv3rtTimeToBcdClock(const uint8_t* t, uint8_t clock[6]) {
    clock[0] = IntToBcd(t[4]);        // minute
    clock[1] = IntToBcd(t[5]);        // second
    clock[2] = IntToBcd(t[2]);        // day
    clock[3] = IntToBcd(t[3]);        // hour
    clock[4] = IntToBcd(t[0] % 100);  // year
    clock[5] = IntToBcd(t[1] + 1);    // month 1-12
}

// Gives 0 also for a record that cannot be parsed, so 0 alone does not show that the record
// belongs to plan 0.
int CFileConverter::GetRecordPlanIndex(const uint8_t* record, size_t available) {
    SQv3rtPing ping;
    bool refused = false;
    if (!ParsePing(record, available, ping, refused)) return 0;
    return ping.PlanIndex();
}

// Checks a data record and finds where its parts begin, without copying: the ping points into the
// record and is valid only as long as that memory. On false, refused tells a damaged version-3
// record from one of another kind.
bool CFileConverter::ParsePing(const uint8_t* record, size_t available, SQv3rtPing& ping,
                               bool& refused) {
    refused = false;
    if (!record || available < CQv3rtData::kHeaderSize) return false;
    const size_t size = LoadU16LE(record + 4);
    // Written as a subtraction, which the test above keeps from wrapping.
    if (available - CQv3rtData::kHeaderSize < size) return false;
    const uint8_t id = record[2];
    if (id != kIdBurst && id != kIdAverage && id != kIdVertical) return false;
    const uint8_t* d = record + CQv3rtData::kHeaderSize;
    if (size < 1 || d[0] != 3) return false;
    // From here on the record is of a known kind and version, so any failure counts as refused
    // until the layout proves complete.
    refused = true;
    if (size < kPingFieldsSize) return false;
    // Clears the flags and offsets that a reused ping may hold from the record before.
    ping = SQv3rtPing();
    ping.id = id;
    ping.data = d;
    ping.size = size;
    ping.configBits = LoadU16LE(d + kPingConfigAt);
    const uint16_t bc = LoadU16LE(d + kPingBeamsCellsAt);
    ping.cells = bc & 0x3FF;
    ping.beams = bc >> 12;
    ping.hasVelocity = (ping.configBits & kBitVelocity) != 0;
    ping.hasAmplitude = (ping.configBits & kBitAmplitude) != 0;
    ping.hasCorrelation = (ping.configBits & kBitCorrelation) != 0;
    ping.hasAltimeter = (ping.configBits & kBitAltimeter) != 0;
    ping.hasAst = (ping.configBits & kBitAst) != 0;
    const size_t bcCount = static_cast<size_t>(ping.beams) * static_cast<size_t>(ping.cells);
    // Each part that is present moves the offset on. With 4 x 20 cells and all parts, velocity
    // starts at 76, amplitude at 236, correlation at 316, altimeter at 396 and AST at 404, and the
    // end is 416.
    size_t off = kPingFieldsSize;
    if (ping.hasVelocity) {
        ping.velocityOffset = off;
        off += 2 * bcCount;
    }
    if (ping.hasAmplitude) {
        ping.amplitudeOffset = off;
        off += bcCount;
    }
    if (ping.hasCorrelation) {
        ping.correlationOffset = off;
        off += bcCount;
    }
    if (ping.hasAltimeter) {
        ping.altimeterOffset = off;
        off += kAltimeterBlockSize;
    }
    if (ping.hasAst) {
        ping.astOffset = off;
        off += kAstBlockSize;
    }
    // The parts promised by the bits must fit the data. Extra bytes behind them are accepted.
    if (off > size) return false;
    refused = false;
    return true;
}

// Copies the beams from firstBeam on into the plan file's layout. The target needs 4 x planBeams x
// cells bytes, already zeroed, because absent arrays and beams are skipped and not cleared.
void CFileConverter::CopyBeamArrays(const SQv3rtPing& ping, int planBeams, int firstBeam,
                                    uint8_t* out) {
    const size_t cells = static_cast<size_t>(ping.cells);
    const size_t n = static_cast<size_t>(std::max(planBeams, 0));
    uint8_t* vel = out;
    // The three arrays follow one another, spaced by the plan file's beam count and not by the
    // record's, which can differ.
    uint8_t* amp = out + 2 * n * cells;
    uint8_t* cor = amp + n * cells;
    for (size_t b = 0; b < n; ++b) {
        const size_t sb = static_cast<size_t>(firstBeam) + b;
        if (sb >= static_cast<size_t>(ping.beams)) break;  // missing beams stay zero
        if (ping.hasVelocity)
            std::memcpy(vel + 2 * b * cells, ping.data + ping.velocityOffset + 2 * sb * cells,
                        2 * cells);
        if (ping.hasAmplitude)
            std::memcpy(amp + b * cells, ping.data + ping.amplitudeOffset + sb * cells, cells);
        if (ping.hasCorrelation)
            std::memcpy(cor + b * cells, ping.data + ping.correlationOffset + sb * cells, cells);
    }
}

// Builds a complete, sealed 0x2B record. The output vector is sized and overwritten here, so the
// caller can use one vector for all records.
void CFileConverter::BuildProfileRecord(const SQv3rtPing& ping, int planBeams, int firstBeam,
                                        std::vector<uint8_t>& out) {
    const uint8_t* d = ping.data;
    const int cells = ping.HasArrays() ? ping.cells : 0;
    // Zero-filled, so the bytes that no line below sets, and the beams the source lacks, read as
    // 0.
    out.assign(static_cast<size_t>(CalcRecordSize(kProfileId, planBeams, cells)), 0);
    uint8_t* r = out.data();
    r[0] = kRecordSync;
    r[1] = kProfileId;
    Qv3rtTimeToBcdClock(d + kPingTimeAt, r + 4);
    StoreU16LE(r + 10, static_cast<uint16_t>(LoadU16LE(d + kPingFractionAt) / 10));
    const uint16_t errorBits = LoadU16LE(d + kPingErrorAt);
    // Any bit of the high byte sets 8, while 0x10 sets 2 and 0x20 sets 4: 0x0130 becomes 14.
    uint16_t error = (errorBits & 0xFF00) ? 8 : 0;
    if (errorBits & 0x10) error |= 2;
    if (errorBits & 0x20) error |= 4;
    StoreU16LE(r + 12, error);
    StoreU16LE(r + 14, LoadU16LE(d + kPingBatteryAt));
    StoreU16LE(r + 16, LoadU16LE(d + kPingSoundSpeedAt));
    StoreU16LE(r + 18, LoadU16LE(d + kPingHeadingAt));
    StoreU16LE(r + 20, LoadU16LE(d + kPingPitchAt));
    StoreU16LE(r + 22, LoadU16LE(d + kPingRollAt));
    // The classic record has 24 bits for the pressure, split in two: 123456 is 0x01E240, so byte
    // 24 gets 0x01 and the word at 26 gets 0xE240.
    const uint32_t pressure = LoadU32LE(d + kPingPressureAt);
    r[24] = static_cast<uint8_t>(pressure >> 16);
    const uint32_t status = LoadU32LE(d + kPingStatusAt);
    // Bits 28 and 29 of the status word move to bits 4 and 5. Bit 0 is set if the three bits from
    // 25 on hold 5.
    uint8_t statusByte = static_cast<uint8_t>(((status >> 28) & 3) << 4);
    if (((status >> 25) & 7) == 5) statusByte |= 1;
    // Ten to the exponent below 0.001: an exponent below -3.
    if (static_cast<int8_t>(d[kPingExponentAt]) < -3) statusByte |= 2;
    r[25] = statusByte;
    StoreU16LE(r + 26, static_cast<uint16_t>(pressure));
    StoreU16LE(r + 28, LoadU16LE(d + kPingTemperatureAt));
    StoreU32LE(r + 30, ping.Ensemble());
    r[34] = static_cast<uint8_t>(planBeams);
    // The cell count can exceed a byte, so its high part goes to byte 52: 300 cells are stored as
    // 44 and 1.
    r[35] = static_cast<uint8_t>(cells);
    r[52] = static_cast<uint8_t>(cells >> 8);
    if (cells > 0) CopyBeamArrays(ping, planBeams, firstBeam, r + kProfileArraysAt);
    // Last, because the checksum covers everything above.
    SealRecord(out);
}

// Builds the fixed 60-byte header of a burst from its first sample. It holds no arrays, only the
// cell count.
void CFileConverter::BuildWaveHeaderRecord(const SQv3rtPing& ping, int samplesPerBurst,
                                           std::vector<uint8_t>& out) {
    const uint8_t* d = ping.data;
    out.assign(kWaveHeaderSize, 0);
    uint8_t* r = out.data();
    r[0] = kRecordSync;
    r[1] = kWaveHeaderId;
    Qv3rtTimeToBcdClock(d + kPingTimeAt, r + 4);
    // Held at 65535 if the count is larger than the word can store.
    StoreU16LE(r + 10, ClampU16(samplesPerBurst));
    StoreU16LE(r + 12, LoadU16LE(d + kPingBlankingAt));
    StoreU16LE(r + 14, LoadU16LE(d + kPingBatteryAt));
    StoreU16LE(r + 16, LoadU16LE(d + kPingSoundSpeedAt));
    StoreU16LE(r + 18, LoadU16LE(d + kPingHeadingAt));
    StoreU16LE(r + 20, LoadU16LE(d + kPingPitchAt));
    StoreU16LE(r + 22, LoadU16LE(d + kPingRollAt));
    StoreU16LE(r + 28, LoadU16LE(d + kPingTemperatureAt));
    StoreU16LE(r + 30, LoadU16LE(d + kPingCellSizeAt));
    StoreU16LE(r + 52, static_cast<uint16_t>(ping.HasArrays() ? ping.cells : 0));
    StoreU16LE(r + 56, 0x40);
    SealRecord(out);
}

// Builds one wave sample. The altimeter values come from the caller's block and not from the ping,
// since they may stem from the vertical-beam record.
void CFileConverter::BuildWaveDataRecord(const SQv3rtPing& ping, int planBeams,
                                         const SAltimeterBlock& block, std::vector<uint8_t>& out) {
    const uint8_t* d = ping.data;
    const int cells = ping.HasArrays() ? ping.cells : 0;
    out.assign(static_cast<size_t>(CalcRecordSize(kWaveDataId, planBeams, cells)), 0);
    uint8_t* r = out.data();
    r[0] = kRecordSync;
    r[1] = kWaveDataId;
    // The block has to end before byte 24, where the clock begins.
    std::memcpy(r + 4, block.bytes, sizeof block.bytes);
    Qv3rtTimeToBcdClock(d + kPingTimeAt, r + 24);
    StoreU16LE(r + 30, static_cast<uint16_t>(LoadU16LE(d + kPingFractionAt) / 10));
    StoreU16LE(r + 32, LoadU16LE(d + kPingHeadingAt));
    StoreU16LE(r + 34, LoadU16LE(d + kPingPitchAt));
    StoreU16LE(r + 36, LoadU16LE(d + kPingRollAt));
    if (cells > 0) CopyBeamArrays(ping, planBeams, 0, r + kWaveDataArraysAt);
    SealRecord(out);
}

// Sets the altimeter values for the next 0x39 record. A source without an altimeter block leaves
// them as they were. With a ping given, the time offset is made relative to that ping and not to
// the source.
void CFileConverter::FillAltimeterBlock(const SQv3rtPing& source, SAltimeterBlock& block,
                                        const SQv3rtPing* ping) {
    if (!source.hasAltimeter) return;
    const uint8_t* alt = source.data + source.altimeterOffset;
    uint8_t* b = block.bytes;  // offsets 4-23 of the 0x39 record
    if (source.hasAst) {
        // Altimeter block and AST block lie one after the other: distance,
        // quality, status, AST distance, quality, offset.
        std::memcpy(b, alt, 16);
        float pressure = LoadFloat(source.data + source.astOffset + 8);
        // Values above 500 are taken as thousandths: 10132 becomes 10.132, while 500 itself stays.
        if (pressure > 500.0f) pressure = static_cast<float>(pressure * 0.001);
        StoreFloat(b + 16, pressure);
        if (ping) {
            // The offset counts ten units per millisecond. If the source was measured 100 ms
            // before the ping, an offset of 200 becomes 200 - 1000 = -800; the result is held
            // within 16 bits.
            const int64_t ms = PingTime(*ping).DiffMilliseconds(PingTime(source));
            const int64_t offset = static_cast<int16_t>(LoadU16LE(b + 14));
            StoreU16LE(b + 14, static_cast<uint16_t>(ClampI16(offset - 10 * ms)));
        }
    } else {
        std::memcpy(b, alt, 8);
        std::memcpy(b + 8, alt, 4);       // AST distance: the altimeter distance
        std::memcpy(b + 12, alt + 4, 2);  // AST quality: the altimeter quality
        // Without an AST block there is no float pressure, so the record's integer field is scaled
        // by 0.001 instead.
        const uint32_t pressure = LoadU32LE(source.data + kPingPressureAt);
        StoreFloat(b + 16, static_cast<float>(pressure * 0.001));
    }
}
