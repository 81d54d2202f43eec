// CKvFile: the raw text export file set, the system-state log, the writer of
// one averaged current ensemble and the small state operations of the
// conversion loop.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "conversion/kvfile.h"
#include "core/recordframe.h"
#include "platform/base/bytes.h"
#include "platform/base/format.h"
#include "platform/base/saturate.h"

namespace {

// One row of the file table: the output, the flag that allows it, the
// record ids that need it. Id -1 ends the list. The rows are walked in this
// order, so ".dat" is opened by whichever of its two flags comes first.
struct OutputRow {
    // For a numbered series this is the slot of the first beam; beam b uses slot + b.
    int slot;
    int32_t flag;
    bool numbered;  // one file per beam
    bool enuOnly;   // "_ENU.dat": only with the earth-coordinate output
    // The values behind the list live as long as kOutputRows because each row is initialised in
    // place; a list assigned from a temporary would dangle.
    std::initializer_list<int> ids;
};

// A macro rather than an array, so that the ids can be spliced into a longer list, as in the
// ".sen" row.
#define PROFILE_IDS 32, 33, 34, 35, 36, 37, 38, 40, 41, 42, 43

// One record id may match several rows: id 42 with the velocity flag opens both the ".v" series
// and ".hr2". The system-state log has no row because OpenSystemStateLog opens it.
const OutputRow kOutputRows[] = {
    {CKvFile::kOutHdr, CKvFile::kExportHeader, false, false, {0, 4, 5}},
    {CKvFile::kOutDat, CKvFile::kExportVelocity, false, false, {1, 112, 129, 8, 9, 16, 81, 64}},
    {CKvFile::kOutEnuDat, CKvFile::kExportVelocity, false, true, {8, 9, 16, 81}},
    {CKvFile::kOutPck, CKvFile::kExportVelocity, false, false, {7}},
    {CKvFile::kOutVhd, CKvFile::kExportVelocity, false, false, {18}},
    {CKvFile::kOutV1, CKvFile::kExportVelocity, true, false, {PROFILE_IDS}},
    {CKvFile::kOutHr2, CKvFile::kExportVelocity, false, false, {42}},
    {CKvFile::kOutA1, CKvFile::kExportAmplitude, true, false, {PROFILE_IDS}},
    {CKvFile::kOutC1, CKvFile::kExportCorrelation, true, false, {42, 43}},
    {CKvFile::kOutSen, CKvFile::kExportSensor, false, false, {2, 17, PROFILE_IDS}},
    {CKvFile::kOutStg, CKvFile::kExportSensor, false, false, {66}},
    {CKvFile::kOutDat, CKvFile::kExportProfileTable, false, false, {PROFILE_IDS}},
    {CKvFile::kOutCsv, CKvFile::kExportProfileCsv, false, false, {PROFILE_IDS}},
    {CKvFile::kOutNmea, CKvFile::kExportNmea, false, false, {PROFILE_IDS}},
    {CKvFile::kOutDia, CKvFile::kExportDiagnostics, false, false, {128}},
    {CKvFile::kOutRa1, CKvFile::kExportRange, true, false, {65}},
    {CKvFile::kOutWad, CKvFile::kExportWave, false, false, {48, 54, 57}},
    {CKvFile::kOutWhd, CKvFile::kExportWave, false, false, {49}},
    {CKvFile::kOutLev, CKvFile::kExportLevel, false, false, {49}},
    {CKvFile::kOutWap, CKvFile::kExportWave, false, false, {96}},
    {CKvFile::kOutWbd, CKvFile::kExportWave, false, false, {97}},
    {CKvFile::kOutWas, CKvFile::kExportWave, false, false, {98}},
    {CKvFile::kOutWcf, CKvFile::kExportWave, false, false, {99}},
    {CKvFile::kOutAdv, CKvFile::kExportBinaryVelocity, false, false, {8, 9, 16, 81, 18, 80}},
};

#undef PROFILE_IDS

// Suffixes by slot; the numbered series take the beam number after theirs.
struct SuffixRow {
    int slot;
    const char* suffix;
    int count;
};
// The slot ranges must not overlap, since OutputSuffix takes the first match. A count of 4 claims
// four consecutive slots.
const SuffixRow kSuffixes[] = {
    {CKvFile::kOutHdr, ".hdr", 1},        {CKvFile::kOutDat, ".dat", 1},
    {CKvFile::kOutEnuDat, "_ENU.dat", 1}, {CKvFile::kOutPck, ".pck", 1},
    {CKvFile::kOutVhd, ".vhd", 1},        {CKvFile::kOutV1, ".v", 4},
    {CKvFile::kOutHr2, ".hr2", 1},        {CKvFile::kOutA1, ".a", 4},
    {CKvFile::kOutC1, ".c", 4},           {CKvFile::kOutSen, ".sen", 1},
    {CKvFile::kOutStg, ".stg", 1},        {CKvFile::kOutCsv, ".csv", 1},
    {CKvFile::kOutNmea, ".nmea", 1},      {CKvFile::kOutDia, ".dia", 1},
    {CKvFile::kOutRa1, ".ra", 4},         {CKvFile::kOutWad, ".wad", 1},
    {CKvFile::kOutWhd, ".whd", 1},        {CKvFile::kOutLev, ".lev", 1},
    {CKvFile::kOutWap, ".wap", 1},        {CKvFile::kOutOrg, ".org", 1},
    {CKvFile::kOutWbd, ".wbd", 1},        {CKvFile::kOutWas, ".was", 1},
    {CKvFile::kOutWcf, ".wcf", 1},        {CKvFile::kOutAdv, ".adv", 1},
    {CKvFile::kOutSsl, ".ssl", 1},
};

// Levels of the system-state log.
constexpr const char* kLevelInfo = "    Info       ";
constexpr const char* kLevelWarning = "    Warning    ";
constexpr const char* kLevelError = "    Error      ";

// Error bits 0 to 4 of the error word, each an Error line.
constexpr const char* kErrorBitTexts[] = {
    "Compass failure\n", "Measurement failure\n", "Sensor failure\n",
    "Tag bit error\n",   "Flash failure\n",
};

}  // namespace

// The time column of the log: the one date format of the text files and the
// time to the second; records with milliseconds add ".mmm" after it.
std::string CKvFile::FormatLogTime(const CSystemTime& time) {
    // Built once. Title and event lines share this format, which keeps their columns aligned.
    static const std::string format = std::string(kDateTextFormat) + " %H:%M:%S";
    return time.Format(format.c_str());
}

namespace {

// Battery below this (0.1 V units) is reported.
constexpr uint16_t kBatteryLow = 80;

}  // namespace

bool CKvFile::IsHeaderOnly(int flags) {
    // The ignored bits are masked out first; any other bit besides the header bit makes the result
    // false.
    return (flags & ~kExportHeaderOnlyIgnored) == kExportHeader;
}

// A series gets a one-based number, so kOutV1 + 2 gives ".v3", while a single file gets its bare
// suffix. A slot without a row gives an empty string.
std::string CKvFile::OutputSuffix(int slot) {
    for (const SuffixRow& row : kSuffixes) {
        if (slot >= row.slot && slot < row.slot + row.count) {
            if (row.count == 1) return row.suffix;
            return StrFormat("%s%d", row.suffix, slot - row.slot + 1);
        }
    }
    return {};
}

// Returns the output state to its start before a conversion. The writers are allocated on first
// use and reused afterwards, and a failed close does not stop the remaining slots from being
// reset.
void CKvFile::ResetOutputFiles() {
    if (!m_outputs) m_outputs.reset(new CTextFileWriter[kOutCount]);
    for (int i = 0; i < kOutCount; ++i) {
        try {
            m_outputs[i].Close();
        } catch (const CFileError&) {
            // A file left from an earlier conversion: its error was reported then.
        }
        m_outputWritten[i] = false;
    }
    m_openedOutputs.clear();
    // Cleared directly instead of through EndOpenVelocityLine, because ".dat" is already closed
    // and can take no line end.
    m_velocityLineOpen = false;
    // Lets WriteBinaryHeaders put its two blocks at the head of the next ".adv" file.
    m_advHeaderWritten = false;
    SetCsvWritten(false);
}

// Also false for a slot out of range or before the writers are allocated, so callers need no other
// check before indexing m_outputs.
bool CKvFile::IsOutputOpen(int slot) const {
    return m_outputs && slot >= 0 && slot < kOutCount && m_outputs[slot].IsOpen();
}

bool CKvFile::IsOutputWritten(int slot) const {
    return slot >= 0 && slot < kOutCount && m_outputWritten[slot];
}

void CKvFile::EndOpenVelocityLine() {
    if (!m_velocityLineOpen) return;
    // The mark is cleared even when ".dat" is closed. The line end then goes straight to the
    // writer, since WriteOutput would call back into this method.
    m_velocityLineOpen = false;
    if (IsOutputOpen(kOutDat)) m_outputs[kOutDat].Write("\n");
}

// Text for a file that is not open is dropped silently, so callers can offer every line without
// checking. With keepLineOpen set, the text continues a waiting velocity line in ".dat" instead of
// ending it.
void CKvFile::WriteOutput(int slot, std::string_view text, bool keepLineOpen) {
    if (!IsOutputOpen(slot)) return;
    // The velocity line waiting for its inertial columns is finished before
    // anything else reaches ".dat", so that no two lines run together.
    if (slot == kOutDat && !keepLineOpen) EndOpenVelocityLine();
    m_outputs[slot].Write(text);
    // Set after the write, so an exception there leaves the slot unmarked.
    m_outputWritten[slot] = true;
}

void CKvFile::OpenOutput(int slot, const std::string& path, bool append) {
    if (append)
        m_outputs[slot].OpenForAppend(path);
    else
        m_outputs[slot].Open(path);
    // Reached only when the open succeeded, so the list never names a file that failed to open.
    m_openedOutputs.push_back(path);
}

// Opens whatever files this record id and these flags call for and leaves open ones alone, so it
// can be called again as new record types turn up. On failure, the files already opened stay open.
bool CKvFile::OpenOutputFiles(int recordId, int flags, int beams, const std::string& basePath,
                              std::string& error, bool append) {
    if (!m_outputs) m_outputs.reset(new CTextFileWriter[kOutCount]);
    // For these ids a file that cannot be opened does not stop the others; the call still returns
    // false and error names the last failure. For other ids the first failure ends the call.
    const bool keepTrying = recordId == 8 || recordId == 9 || recordId == 16 || recordId == 81;
    // The upper limit keeps a numbered series from running into the slots of the next one; zero
    // beams open no numbered file.
    const int files = std::clamp(beams, 0, kMaxBeamFiles);
    bool ok = true;
    for (const OutputRow& row : kOutputRows) {
        if (!(flags & row.flag)) continue;
        if (std::find(row.ids.begin(), row.ids.end(), recordId) == row.ids.end()) continue;
        if (row.enuOnly && !m_enuFlag) continue;
        const int count = row.numbered ? files : 1;
        for (int i = 0; i < count; ++i) {
            const int slot = row.slot + i;
            // Makes repeated calls harmless and skips the second ".dat" row when the first has
            // already opened that file.
            if (m_outputs[slot].IsOpen()) continue;
            const std::string path = basePath + OutputSuffix(slot);
            try {
                OpenOutput(slot, path, append);
                if (slot == kOutCsv) {
                    // The title line comes with the opening; the line
                    // builders then add none of their own.
                    m_outputs[slot].Write(m_currentData.FormatCsvHeader(m_csvDelimiter.c_str()));
                    SetCsvWritten(true);
                }
            } catch (const CFileError&) {
                error = path + "\rUnable to open file.";
                ok = false;
                if (!keepTrying) return false;
            }
        }
    }
    return ok;
}

// Written marks and the path list survive the close, so they can still be queried until
// ResetOutputFiles clears them.
void CKvFile::CloseOutputFiles(bool closeHeaderFile) {
    if (!m_outputs) return;
    // Must come before the loop, while ".dat" can still take the missing line end.
    EndOpenVelocityLine();
    // Every file is closed even when one fails; the first failure is
    // reported after the others are closed.
    bool failed = false;
    // Only a placeholder until a close fails; it is thrown only when failed is set.
    CFileError first(CFileError::None);
    for (int i = 0; i < kOutCount; ++i) {
        // A new numbered set keeps the header file and the system-state
        // log, which run through the whole conversion.
        if ((i == kOutHdr || i == kOutSsl) && !closeHeaderFile) continue;
        try {
            m_outputs[i].Close();
        } catch (const CFileError& e) {
            if (!failed) first = e;
            failed = true;
        }
    }
    if (failed) throw first;
}

// ---- The system-state log ----

bool CKvFile::OpenSystemStateLog(const std::string& basePath) {
    // The log state is cleared before any exit, so the next record counts as the first even if no
    // file is opened.
    m_log = SLogState{};
    // This family has no log, which counts as success; LogSystemState then finds the slot closed
    // and returns false.
    if (m_family == kFamilyLabVelocimeter) return true;
    if (!m_outputs) m_outputs.reset(new CTextFileWriter[kOutCount]);
    if (m_outputs[kOutSsl].IsOpen()) return false;
    try {
        m_outputs[kOutSsl].Open(basePath + ".ssl");
    } catch (const CFileError&) {
        return false;
    }
    m_openedOutputs.push_back(basePath + ".ssl");
    // The title is padded to the width of the time column of the event lines.
    std::string title = "Date and Time";
    // Any time will do, as only the formatted length matters. A 19-character time would add six
    // blanks to the 13-character title.
    const size_t width = FormatLogTime(CSystemTime::GetUtcNow()).size();
    if (title.size() < width) title.append(width - title.size(), ' ');
    // The high-resolution title has four more blanks, the width of the ".mmm" that those records
    // add to the time.
    title += m_kvConf.IsHighResolutionOption() ? "        Ecode Scode Level      Description\n"
                                               : "    Ecode Scode Level      Description\n";
    // Written past WriteOutput, so the slot is not marked as written by the title alone.
    m_outputs[kOutSsl].Write(title);
    return true;
}

// Turns one record's error and status words into log lines, comparing them with the previous
// logged record to find changes. False means that the log is closed, or the record's time is null
// or before the start; a record too short or without state fields returns true and logs nothing.
bool CKvFile::LogSystemState(const uint8_t* record, size_t size, const COleDateTime& startTime) {
    if (!IsOutputOpen(kOutSsl)) return false;
    if (size < 4) return true;
    const uint8_t id = record[1];
    // The fields lie inside the first 26 bytes; a shorter record logs nothing.
    if (size < 26) return true;
    uint16_t error = 0;
    uint8_t status = 0;
    uint16_t battery = 0;
    uint16_t ms = 0;
    const bool withMs = id == 42 || id == 43;
    switch (id) {
        case 1:
        case 32:
        case 33:
        case 36:
        case 40:
        case 41:
        case 112:
        case 128:
        case 129:
            error = LoadU16LE(record + 10);
            status = record[25];
            battery = LoadU16LE(record + 14);
            break;
        case 17:
            // The error is one signed byte here and is sign-extended, so 0x80 is logged as ff80
            // while 0x7F stays 7f.
            error = static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(record[22])));
            status = record[23];
            battery = LoadU16LE(record + 10);
            break;
        case 42:
        case 43:
            // In these two records the word at 10 holds milliseconds, so the error word sits at
            // 12.
            error = LoadU16LE(record + 12);
            status = record[25];
            battery = LoadU16LE(record + 14);
            ms = LoadU16LE(record + 10);
            break;
        default:
            return true;
    }
    CSystemTime time = GetRecordTime(record, size);
    // Stored before the time checks, so even a record skipped below updates the last time.
    m_log.lastTime = time;
    m_log.lastMilliseconds = ms;
    if (time.IsNull()) return false;
    // A record exactly at the start time is kept. Skipped ones leave the previous error and status
    // untouched, so "First measurement" marks the first record inside the window.
    if (startTime.GetStatus() == COleDateTime::valid) {
        const COleDateTime t = time.ToOleDateTime();
        if (t.GetStatus() == COleDateTime::valid && t < startTime) return false;
    }

    std::string prefix = FormatLogTime(time);
    // Error 5 with status 0x30 gives "    05    30", each code right-aligned in six characters.
    if (withMs)
        StrAppendFormat(prefix, ".%3.3d%6.2x%6.2x", ms, error, status);
    else
        StrAppendFormat(prefix, "%6.2x%6.2x", error, status);
    std::string out;
    // Each message repeats the full time and code columns. A suspicious one sets errorsFound,
    // which stays set until the log is opened again.
    auto line = [&](const char* level, const char* text, bool suspicious) {
        out += prefix;
        out += level;
        out += text;
        if (suspicious) m_log.errorsFound = true;
    };

    const bool first = !m_log.started;
    if (first) line(kLevelInfo, "First measurement\n", false);
    // These bits are logged in every record that has them set, whereas bit 0x40 below is logged
    // only when the previous record did not have it.
    for (int bit = 0; bit < 5; ++bit)
        if (error & (1u << bit)) line(kLevelError, kErrorBitTexts[bit], true);
    if ((error & 0x40) && !(m_log.previousError & 0x40))
        line(kLevelError, "CT sensor read failure\n", true);
    // The exclusive-or leaves bit 0 set only when the orientation changed: 0x31 after 0x30 reports
    // Down. The first record has nothing to compare with and is skipped.
    if (!first && ((status ^ m_log.previousStatus) & 0x01)) {
        const bool down = status & 0x01;
        // On a velocimeter the text also names the probe direction, which is the opposite of the
        // orientation.
        const bool probe = m_family == kFamilyVelocimeter;
        const char* text = down ? (probe ? "Orientation changed to Down (probe pointing Up)\n"
                                         : "Orientation changed to Down\n")
                                : (probe ? "Orientation changed to Up (probe pointing Down)\n"
                                         : "Orientation changed to Up\n");
        line(kLevelWarning, text, true);
    }
    if (status & 0x04) line(kLevelError, "Pitch out of range\n", true);
    if (status & 0x08) line(kLevelError, "Roll out of range\n", true);
    // Bits 4 and 5 of the status: 0x20 gives 2 and 0x30 gives 3.
    const int wakeUp = (status >> 4) & 0x03;
    const bool reported = !first && wakeUp != m_log.wakeUp;
    // States 0 and 1 are logged in every record, states 2 and 3 only when they differ from the
    // previous one. Two bits leave only 3 for the default case.
    switch (wakeUp) {
        case 0:
            line(kLevelError, "Wakeup state: Bad Power\n", true);
            break;
        case 1:
            line(kLevelWarning, "Wakeup state: Power On\n", false);
            break;
        case 2:
            if (reported) line(kLevelWarning, "Wakeup state: Break\n", true);
            break;
        default:
            if (reported) line(kLevelInfo, "Wakeup state: RTC Alarm\n", true);
            break;
    }
    // A reading of 79, or 7.9 V, is logged and 80 is not. The line repeats for each low record and
    // does not count as a found error.
    if (battery < kBatteryLow && m_family != kFamilyLongRangeProfiler)
        line(kLevelWarning, "Battery depleted (may cause irregular sampling)\n", false);
    WriteOutput(kOutSsl, out);

    // The state is saved only after all comparisons and the write, because the lines above need
    // the values of the previous record.
    m_log.wakeUp = wakeUp;
    if (first) m_log.firstStatus = status;
    m_log.started = true;
    m_log.previousError = error;
    m_log.previousStatus = status;
    m_log.lastError = error;
    m_log.lastStatus = status;
    return true;
}

// ---- One averaged ensemble ----

void CKvFile::WriteEnsembleLines(int flags, int burst, int sample) {
    // Stands in for a missing analog input, since the formatters take references.
    static const CAnalogInput kUnscaled;
    const CAnalogInput& in1 = m_analogInput1 ? *m_analogInput1 : kUnscaled;
    const CAnalogInput& in2 = m_analogInput2 ? *m_analogInput2 : kUnscaled;
    // Both inputs must be present as well as the option; with only one, the values are not treated
    // as scaled.
    const bool scaled = m_analogInputOption && m_analogInput1 && m_analogInput2;
    // Keeps slot + b inside its own series. A count of zero or less skips the beam loops.
    const int beams = std::min(m_beams, kMaxBeamFiles);
    if (flags & kExportVelocity)
        for (int b = 0; b < beams; ++b)
            WriteOutput(kOutV1 + b, m_currentData.FormatVelocityLine(b, burst, sample));
    if (flags & kExportAmplitude)
        for (int b = 0; b < beams; ++b)
            WriteOutput(kOutA1 + b, m_currentData.FormatAmplitudeLine(b, burst, sample));
    if (flags & kExportCorrelation)
        for (int b = 0; b < beams; ++b)
            WriteOutput(kOutC1 + b, m_currentData.FormatCorrelationLine(b, burst, sample));
    if ((flags & (kExportSensor | kExportProfileTable)) != 0) {
        // Built once because the ".sen" file and the profile table both start from the same line.
        const std::string sensor = m_sensorData.FormatSensorLine(in1, in2, scaled, burst, sample);
        if (flags & kExportSensor) WriteOutput(kOutSen, sensor);
        if ((flags & kExportProfileTable) && IsOutputOpen(kOutDat)) {
            std::string text = sensor;
            // The line end becomes a blank so that the beam and cell counts continue the sensor
            // line: 3 beams and 20 cells add "3  20" before the table starts on its own line.
            std::replace(text.begin(), text.end(), '\n', ' ');
            StrAppendFormat(text, "%1d%s%3d\n", m_currentData.GetNumberOfBeams(), " ",
                            m_currentData.GetNumberOfCells());
            text += m_currentData.FormatProfileTable(burst, sample);
            WriteOutput(kOutDat, text);
        }
    }
    if ((flags & kExportProfileCsv) && IsOutputOpen(kOutCsv)) {
        // The line end is removed so that speeds and directions continue the same CSV row.
        std::string text = m_sensorData.FormatSensorCsvLine(m_csvDelimiter, in1, in2);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        text += m_currentData.FormatSpeedDirectionLine(m_csvDelimiter.c_str(), -1, -1);
        WriteOutput(kOutCsv, text);
    }
    if ((flags & kExportNmea) && IsOutputOpen(kOutNmea)) {
        // One call writes the three groups together in a fixed order: information, sensors,
        // currents.
        std::string text = FormatInfoNmeaSentence();
        text += m_sensorData.FormatNmeaSentence(in1, in2);
        text += m_currentData.FormatNmeaSentences();
        WriteOutput(kOutNmea, text);
    }
}

uint64_t CKvFile::EstimateEndPosition(const COleDateTime& start, const COleDateTime& end) const {
    // The whole file is 100 % when the window is off, or when the file's
    // record times span nothing: the progress never divides by zero.
    const double span = m_lastRecordTime - m_firstRecordTime;
    // The negated test also catches a span that is not a number, which "span <= 0.0" would let
    // through.
    if (start.GetStatus() != COleDateTime::valid || end.GetStatus() != COleDateTime::valid ||
        !(span > 0.0))
        return m_fileSize;
    // Assumes that records are spread evenly over the file: 1,000,000 bytes over 10 days and a
    // 3-day window give 300,000.
    const double estimate = static_cast<double>(m_fileSize) * (end.m_dt - start.m_dt) / span;
    // An end before the start gives a negative estimate and falls back to the whole file.
    if (!(estimate >= 1.0)) return m_fileSize;
    // Converting a double beyond the range of uint64_t is undefined; the limit lies just below
    // 2^64, about 1.845e19.
    if (estimate >= 1.8e19) return UINT64_MAX;
    return static_cast<uint64_t>(estimate);
}

// ---- The probe state ----

void CKvFile::ResetProbeState() {
    // Valid, 1500 m/s and every value cleared.
    m_probe = SProbeState{};
}

void CKvFile::UpdateProbeDistance(const uint8_t* record, size_t size) {
    // A record without its full eight-byte head leaves the previous distance in place.
    if (size < 8) return;
    const int samples = LoadU16LE(record + 4);
    m_probe.combined =
        CombineDistanceEstimates(record + 8, size - 8, m_beams, samples, m_probe.estimates);
}

// ---- The binary velocity file ----

namespace {

void PutU16(uint8_t* p, uint16_t v) { StoreU16LE(p, v); }
void PutF32(uint8_t* p, float v) {
    uint32_t bits;
    // Copying the bytes reads the float's bits without breaking the aliasing rules; the store then
    // fixes little-endian order on any host.
    std::memcpy(&bits, &v, sizeof bits);
    StoreU32LE(p, bits);
}

}  // namespace

// Writes a 300-byte and a 254-byte block once, ahead of the first sample. Temperature and sound
// speed come from the record that triggers the call, so they describe the first sample only.
void CKvFile::WriteBinaryHeaders(const uint8_t* record, size_t size) {
    if (m_advHeaderWritten || !IsOutputOpen(kOutAdv)) return;
    m_advHeaderWritten = true;
    uint8_t first[300] = {};
    // The version is cut or padded to four characters, so the tag fills exactly eight bytes: "3"
    // becomes "PLN 3" and three blanks.
    const std::string tag = StrFormat("PLN %-4.4s", m_kvConf.GetFirmwareVersionString().c_str());
    std::memcpy(first, tag.data(), std::min<size_t>(tag.size(), 8));
    SYSTEMTIME st{};
    if (VariantTimeToSystemTime(m_firstRecordTime, &st)) {
        PutU16(first + 8, st.wYear);
        first[10] = static_cast<uint8_t>(st.wMonth);
        first[11] = static_cast<uint8_t>(st.wDay);
        first[12] = static_cast<uint8_t>(st.wHour);
        first[13] = static_cast<uint8_t>(st.wMinute);
        first[15] = static_cast<uint8_t>(st.wSecond);
    } else {
        // A first record time that cannot be converted is marked by all bits set in every date
        // field written here.
        PutU16(first + 8, 0xFFFF);
        first[10] = first[11] = first[12] = first[13] = first[15] = 255;
    }
    std::fill(first + 17, first + 24, uint8_t{3});
    // The word ends at byte 21, hence the size test. It is signed: 0xFF9C is -100 and gives -1.00.
    const float temperature =
        size >= 22 ? static_cast<float>(static_cast<int16_t>(LoadU16LE(record + 20)) * 0.01) : 0.0f;
    const float soundSpeed = size >= 24 ? static_cast<float>(LoadU16LE(record + 22) * 0.1) : 0.0f;
    PutF32(first + 26, temperature);
    PutF32(first + 30, static_cast<float>(m_config.salinity));
    PutF32(first + 34, soundSpeed);
    // Rounded to a whole number before storing: an interval of 300 gives 166.67 and is stored as
    // 167.
    PutF32(first + 38, static_cast<float>(std::round(
                           SafeDivide(50000.0, static_cast<double>(m_config.averageInterval)))));
    static constexpr uint16_t kRangeCodes[] = {5, 4, 3, 2, 1, 0};
    const int range = m_config.velocityRangeIndex;
    // The table reverses the index: 0 gives 5 and 5 gives 0. An index outside it is stored as 5,
    // the same as index 0.
    PutU16(first + 42, range >= 0 && range < 6 ? kRangeCodes[range] : 5);
    uint16_t sync = 0;
    if (m_config.syncInputBit9) sync = 1;
    // Tested last, so bit 8 wins when both bits are set.
    if (m_config.syncInputBit8) sync = 2;
    PutU16(first + 44, sync);

    uint8_t second[254] = {};
    const std::string serial = m_kvConf.GetHeadSerialNumber();
    // Only the last four characters are kept, "ABC12345" giving "2345"; a shorter serial is copied
    // whole and followed by zeros.
    const std::string last4 = serial.size() > 4 ? serial.substr(serial.size() - 4) : serial;
    std::memcpy(second + 10, last4.data(), last4.size());
    const uint8_t* head = m_kvConf.GetHeadBlock();
    second[16] = head[200];
    PutU16(second + 18, LoadU16LE(head + 220));
    // Integer arithmetic drops the fraction, so 3 becomes 3 rather than 3.75. The product is
    // computed as int and cannot overflow from a 16-bit value.
    PutU16(second + 20, static_cast<uint16_t>(LoadU16LE(head + 198) * 1250 / 1000));
    for (int i = 0; i < 9; ++i)
        PutF32(second + 120 + 4 * i,
               static_cast<float>(static_cast<int16_t>(LoadU16LE(head + 30 + 2 * i)) / 4096.0));
    PutF32(second + 160, soundSpeed);
    m_outputs[kOutAdv].WriteBytes(first, sizeof first);
    m_outputs[kOutAdv].WriteBytes(second, sizeof second);
    // Marks the file for WriteBinarySample too, which writes directly and sets no mark itself.
    m_outputWritten[kOutAdv] = true;
}

// Writes a fixed 20-byte sample: three floats for velocity, three amplitude bytes from 12, three
// correlation bytes from 15 and two zeros. The headers are requested on every call but written
// only once.
void CKvFile::WriteBinarySample(const uint8_t* record, size_t size) {
    if (!IsOutputOpen(kOutAdv)) return;
    WriteBinaryHeaders(record, size);
    uint8_t sample[20] = {};
    // The sample has room for three beams, while the offsets below use the full beam count because
    // the record's arrays include every beam.
    const int beams = std::clamp(m_beams, 0, 3);
    const size_t cells = static_cast<size_t>(std::max(m_cells, 1));
    const size_t allBeams = static_cast<size_t>(std::max(m_beams, 0));
    // Every value is read only where the record holds it; the rest stay zero.
    for (int b = 0; b < beams; ++b) {
        const size_t v = 4 + 2 * static_cast<size_t>(b);
        if (v + 2 <= size)
            PutF32(sample + 4 * b, static_cast<float>(static_cast<int16_t>(LoadU16LE(record + v)) *
                                                      m_velocityScale));
        // With 3 beams and one cell, velocities lie at 4, 6 and 8, amplitudes at 10 to 12 and
        // correlations at 13 to 15.
        const size_t a = 4 + 2 * allBeams * cells + static_cast<size_t>(b);
        if (a < size) sample[12 + b] = record[a];
        const size_t c = 4 + 3 * allBeams * cells + static_cast<size_t>(b);
        if (c < size) sample[15 + b] = record[c];
    }
    m_outputs[kOutAdv].WriteBytes(sample, sizeof sample);
}
