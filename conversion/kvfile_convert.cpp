// CKvFile: the conversion of a raw or plan file into the raw text export
// set: set-up, the record loop with its resynchronisation, size and
// checksum rules, the time checks, and the end steps.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "conversion/kvfile.h"
#include "core/qv3rtdata.h"
#include "core/recordframe.h"
#include "core/splitpath.h"
#include "platform/base/atomicfile.h"
#include "platform/base/bytes.h"
#include "platform/base/filemapping.h"
#include "platform/base/format.h"
#include "platform/base/userprompt.h"

namespace {

// A longer record is read only up to this size.
constexpr int kMaxRecordSize = 100000;
// Half a second as a fraction of a day: the smallest step between two
// classic records that is not a time discrepancy.
constexpr double kHalfSecondDays = 0.5 / 86400.0;

// The smallest records of the kinds that the size rule would otherwise take
// at any size: what their handling reads, plus the checksum.
constexpr int kMinProbeCheckSize = 10;  // count word at 4, estimates from 8
constexpr int kMinEventMarkSize = 12;   // text from 10

constexpr const char* kConfigRequired = "\rThe configuration is required for Kelm processing.";
constexpr const char* kErrorsFound =
    "Errors or suspicious events found.\rPlease check the system state (.ssl) file.";
constexpr const char* kTruncateQuestion =
    "Time discrepancy found.\r\rPress Yes to create a truncated file.";
constexpr const char* kCopyFailed = "\r\rFailed to copy file!";

bool IsIdIn(uint8_t id, std::initializer_list<uint8_t> ids) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The message of a conversion that a file error ended, by its cause. A
// generic failure that the conversion raised carries the message composed
// for it; one from the system (an error number with no cause of its own)
// gives the system's text like the other causes.
std::string FailureText(const CFileError& e, const std::string& composed,
                        const std::string& outputBase) {
    switch (e.GetCause()) {
        case CFileError::Generic:
            if (e.GetOsError() == 0 && !composed.empty()) return composed;
            return outputBase + "\r" + e.ErrorText().substr(0, 255);
        case CFileError::FileNotFound:
            return outputBase + "\rFile not found.";
        case CFileError::InvalidFile:
            return outputBase + "\rInvalid file.";
        default:
            return outputBase + "\r" + e.ErrorText().substr(0, 255);
    }
}

}  // namespace

void CKvFile::ThrowGeneric(const std::string& message) {
    m_failureMessage = message;
    throw CFileError(CFileError::Generic, 0, m_path);
}

std::string CKvFile::AppendNmeaChecksum(const std::string& sentence) {
    return ::AppendNmeaChecksum(sentence);
}

// ---- The size rule ----

bool CKvFile::CheckRecordSize(const uint8_t* header, int& size) {
    const uint8_t id = header[1];
    const bool fixedById = IsIdIn(id, {0x08, 0x09, 0x10, 0x36, 0x51});
    int s = fixedById ? CalcRecordSize(id, m_beams, 1) : LoadU16LE(header + 2) * 2;
    size = s;
    if (s <= 0) return false;
    const bool user = m_userFound != 0;
    switch (id) {
        case 0x00:
            return s == 512;
        case 0x01:
        case 0x70:
        case 0x80:
        case 0x81:
            if (!user) {
                m_beams = GetNumberOfBeamsFromRecord(id, s);
                return true;
            }
            return s == CalcRecordSize(id, m_beams, m_cells);
        case 0x02:
            return s == 16 || s == 32;
        case 0x04:
            return s == 224;
        case 0x05:
            return s == 48;
        case 0x06:
            return s == 36;
        // The probe check and the event mark carry no size of their own; a
        // record too short for what their handling reads is no record.
        case 0x07:
            return s >= kMinProbeCheckSize;
        case 0x0F:
            return s >= kMinEventMarkSize;
        case 0x08:
        case 0x09:
        case 0x10:
            if (!user) m_beams = GetNumberOfBeamsFromRecord(id, s);
            return true;
        case 0x11:
            return s == 28;
        case 0x12:
        case 0x50:
            return s == 42;
        case 0x20:
            if (!user) {
                m_beams = 3;
                m_cells = GetNumberOfCellsFromRecord(0x20, s, 3);
                return true;
            }
            return s == CalcRecordSize(0x20, m_beams, m_cells);
        case 0x21:
        case 0x22:
        case 0x23:
        case 0x24:
        case 0x25:
        case 0x26:
        case 0x28:
        case 0x29:
        case 0x2A:
        case 0x2B:
        case 0x40:
            if (!user) {
                m_beams = GetNumberOfBeamsFromRecord(id, s);
                m_cells = GetNumberOfCellsFromRecord(id, s, m_beams);
                return true;
            }
            return s == CalcRecordSize(id, m_beams, m_cells);
        case 0x30:
        case 0x36:
            return s == 24;
        case 0x31:
            return s == 60;
        case 0x35:
        case 0x60:
        case 0x61:
        case 0x62:
        case 0x63:
        case 0x65:
        case 0x66:
        case 0x67:
        case 0x68:
            return s == CalcRecordSize(id, 0, m_waveSamples);
        case 0x39:
            return s == CalcRecordSize(0x39, m_beams, m_cells);
        case 0x41:
            return s <= CalcRecordSize(0x41, m_beams, 256);
        case 0x42:
            return s <= CalcRecordSize(0x42, m_beams, 2048);
        case 0x51:
            if (!user) m_beams = GetNumberOfBeamsFromRecord(0x51, s);
            return true;
        case 0x71:
            return s == 50 || s == 72 || s == 86;
        default:
            return false;
    }
}

// ---- The time checks ----

static bool DiscrepancyCheckApplies(int family, bool fourHertz, bool highResolution, bool off) {
    if (off) return false;
    if (family == kFamilyVelocimeter) return false;
    if (family == kFamilyPointCurrentMeter && fourHertz) return false;
    if (family == kFamilyProfiler && highResolution) return false;
    return true;
}

void CKvFile::CheckRecordTime(COleDateTime& recordTime, const SYSTEMTIME& clock,
                              const COleDateTime& windowStart, const COleDateTime& windowEnd,
                              int& verdict) {
    recordTime = COleDateTime(clock);
    verdict = 0;
    if (recordTime.GetStatus() != COleDateTime::valid) return;
    if (DiscrepancyCheckApplies(m_family, m_fourHertz, m_kvConf.IsHighResolutionOption() != 0,
                                m_timeChecksOff != 0)) {
        if (m_previousRecordTime.GetStatus() == COleDateTime::valid &&
            !(recordTime.m_dt - m_previousRecordTime.m_dt >= kHalfSecondDays)) {
            verdict = -1;
            // The truncated copy ends where this record starts, so that it
            // holds no part of the first record out of time order.
            if (m_firstTimeDiscrepancy == 0)
                m_firstTimeDiscrepancy = static_cast<int64_t>(m_recordStart);
            return;
        }
        m_previousRecordTime = recordTime;
    }
    if (windowStart.GetStatus() == COleDateTime::valid &&
        windowEnd.GetStatus() == COleDateTime::valid) {
        if (recordTime < windowStart)
            verdict = -1;
        else if (recordTime > windowEnd)
            verdict = 1;
    }
    if (verdict == 0) {
        if (m_firstMeasurement.GetStatus() != COleDateTime::valid) m_firstMeasurement = recordTime;
        m_lastMeasurement = recordTime;
    }
}

void CKvFile::CheckRecordClockTime(CSystemTime& recordTime, const CSystemTime& clock,
                                   const CSystemTime& windowStart, const CSystemTime& windowEnd,
                                   int& verdict, bool ignoreMilliseconds) {
    recordTime = clock;
    verdict = 0;
    if (clock.IsNull()) return;
    if (DiscrepancyCheckApplies(m_family, m_fourHertz, m_kvConf.IsHighResolutionOption() != 0,
                                m_timeChecksOff != 0)) {
        if (!m_previousClock.IsNull() && clock < m_previousClock) {
            verdict = -1;
            // The truncated copy ends where this record starts, so that it
            // holds no part of the first record out of time order.
            if (m_firstTimeDiscrepancy == 0)
                m_firstTimeDiscrepancy = static_cast<int64_t>(m_recordStart);
            return;
        }
        m_previousClock = clock;
    }
    if (!windowStart.IsNull() && !windowEnd.IsNull()) {
        CSystemTime t = clock;
        if (ignoreMilliseconds) t.wMilliseconds = 0;
        if (t < windowStart)
            verdict = -1;
        else if (t > windowEnd)
            verdict = 1;
    }
    if (verdict == 0) {
        if (m_firstClock.IsNull()) m_firstClock = clock;
        m_lastClock = clock;
        m_clockTracked = true;
    }
}

// ---- The end steps ----

void CKvFile::WriteEndSummary() {
    if (!IsOutputOpen(kOutSsl)) return;
    std::string text;
    if (m_kvConf.IsHighResolutionOption())
        text = StrFormat(".%3.3d%6.2x%6.2x", m_log.lastMilliseconds, m_log.lastError,
                         m_log.lastStatus);
    else
        text = StrFormat("%6.2x%6.2x", m_log.lastError, m_log.lastStatus);
    text.insert(0, FormatLogTime(m_log.lastTime));
    if (!m_log.lastTime.IsNull()) WriteOutput(kOutSsl, text + "    Info       Last measurement\n");
    if (m_log.errorsFound && m_showMessages) ShowMessage(kErrorsFound, PromptButtons::Ok);
}

void CKvFile::OfferTruncatedCopy() {
    if (m_firstTimeDiscrepancy <= 0 || !m_showMessages) return;
    if (ShowMessage(kTruncateQuestion, PromptButtons::YesNo, PromptIcon::Question) !=
        PromptAnswer::Yes)
        return;
    CSplitPath split(m_path.c_str());
    if (split.GetFname().empty()) return;
    const std::string target =
        split.GetDrive() + split.GetDir() + split.GetFname() + "_trunc" + split.GetExt();
    const std::string source = m_path;
    Close();
    // The copy ends where the first discrepant record starts, so that it
    // holds only records in time order; it is written under a temporary
    // name and moved into place complete.
    try {
        CFileMapping in;
        in.Open(source);
        const uint64_t length =
            std::min<uint64_t>(static_cast<uint64_t>(m_firstTimeDiscrepancy), in.Length());
        WriteFileAtomically(target, in.Data(), static_cast<size_t>(length));
    } catch (const CFileError&) {
        ShowMessage(target + kCopyFailed, PromptButtons::Ok);
    }
}

void CKvFile::EndOfRecords(SConversionState& state) {
    if (m_family == kFamilyVelocimeter && state.vhdLinePending) {
        WriteOutput(kOutVhd, FormatProbeDistanceColumns());
        state.vhdLinePending = false;
    }
    EndOpenVelocityLine();
    // The last ".lev" value line is ended like the others.
    if (IsOutputOpen(kOutLev) && m_levCount > 0) {
        WriteOutput(kOutLev, "\n");
        m_levCount = 0;
    }
    if (m_family == kFamilyLabVelocimeter) {
        m_firstMeasurement = COleDateTime(m_firstRecordTime);
        m_lastMeasurement =
            COleDateTime(m_firstRecordTime + m_measurementCount * m_samplePeriod / 86400.0);
    }
    if (m_currentData.GetPingsOutstanding() > 0) {
        m_currentData.ComputeAverages(false);
        m_sensorData.ComputeAverages();
        ++m_measurementCount;
        WriteEnsembleLines(state.flags, state.burst, state.sample);
    }
}

// ---- The conversion ----

bool CKvFile::ConvertToAscii(const std::string& outputBase, uint64_t startPosition,
                             COleDateTime* windowStart, COleDateTime* windowEnd, int flags,
                             int split, int verifyChecksums, int timedSamples,
                             int fillMissingProfiles, int sampleBySample, int timeChecksOff,
                             int analogInputOption, int extraSensorColumns,
                             const char* csvDelimiter, const ConvertProgress& progress) {
    if (!IsOpen() || flags == 0) return false;

    bool result = true;
    SConversionState state;
    m_failureMessage.clear();
    // Every failure ends the result and shows its message; after the first
    // one, a later failure of the end steps (often the same full disk) adds
    // no second box.
    bool reported = false;
    auto fail = [&](const std::string& message) {
        result = false;
        if (m_showMessages && !reported) ShowMessage(message, PromptButtons::Ok);
        reported = true;
    };
    // Runs one stage of the conversion; no exception leaves it.
    auto guarded = [&](const auto& stage) {
        try {
            stage();
        } catch (const CFileError& e) {
            if (!e.IsSuccess()) fail(FailureText(e, m_failureMessage, state.currentOutputBase));
        } catch (const std::exception& e) {
            // Out of memory and the like.
            fail(state.currentOutputBase + "\r" + e.what());
        }
    };
    guarded([&] {
        // Set-up.
        m_exportFlags = flags;
        m_timedSamples = timedSamples;
        m_analogInputOption = analogInputOption;
        m_extraSensorColumns = extraSensorColumns;
        m_timeChecksOff = timeChecksOff;
        m_csvDelimiter = csvDelimiter ? csvDelimiter : "";
        m_titlePending[0] = m_titlePending[1] = 1;
        std::strcpy(m_columnSeparator, " ");
        std::fill(std::begin(m_velocityHeader), std::end(m_velocityHeader), int16_t{45});
        ResetProbeState();
        ResetOutputFiles();
        ResetRawLineState();
        m_firstTimeDiscrepancy = 0;

        const size_t dot = outputBase.find_last_of('.');
        const size_t slash = outputBase.find_last_of('/');
        state.baseName = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                             ? outputBase.substr(0, dot)
                             : outputBase;
        state.flags = flags;
        state.split = split;
        state.fillMissingProfiles = fillMissingProfiles;
        state.sampleBySample = sampleBySample;
        state.verifyChecksums = verifyChecksums;
        COleDateTime invalid;
        invalid.SetStatus(COleDateTime::invalid);
        state.windowStart = windowStart ? *windowStart : invalid;
        state.windowEnd = windowEnd ? *windowEnd : invalid;

        if (flags & kExportSystemState)
            if (!OpenSystemStateLog(state.baseName))
                ThrowGeneric(state.baseName + OutputSuffix(kOutSsl) + "\rUnable to open file.");
        std::string error;
        if (!OpenOutputFiles(4, flags, m_beams, state.baseName, error)) ThrowGeneric(error);
        if (m_family == kFamilyWave && !m_userFound &&
            (flags & (kExportWaveRecord | kExportWaveExtra)))
            ThrowGeneric(GetFileName() + kConfigRequired);

        m_firstMeasurement = invalid;
        m_lastMeasurement = invalid;
        m_previousRecordTime = invalid;
        m_firstClock.Clear();
        m_lastClock.Clear();
        m_previousClock.Clear();
        m_clockTracked = false;
        if (IsHeaderOnly(flags)) {
            m_firstMeasurement = COleDateTime(m_firstRecordTime);
            m_lastMeasurement = COleDateTime(m_lastRecordTime);
        } else {
            SetupRecordClasses();
            m_scourData.Init(m_config.cells, m_config.beams, false);
            m_enuFlag = (m_config.imuEnabled && m_config.imuDataType == 3) ? 1 : 0;
            m_enuOutput = m_enuFlag != 0;
            m_levCount = 0;
            m_measurementCount = 0;
            m_checksumErrorCount = 0;
            m_syncLossCount = 0;
            m_insLineCount = 0;
            m_fourHertz = m_kvConf.IsSamplingRate4Hz() != 0;
            if (m_kvConf.IsQv3rtInstrument() && !m_kvConf.IsSerialSuffixA()) {
                m_currentData.ClearData();
                m_sensorData.ClearSums();
                if (!sampleBySample) {
                    m_currentData.m_averaging = 1;
                    m_sensorData.m_averaging = true;
                }
            }
            result = RunRecordLoop(state, startPosition, progress);
        }
        if (windowStart)
            *windowStart = m_clockTracked ? m_firstClock.ToOleDateTime() : m_firstMeasurement;
        if (windowEnd)
            *windowEnd = m_clockTracked ? m_lastClock.ToOleDateTime() : m_lastMeasurement;
    });

    // The end steps run after a failure too; the files written so far stay.
    // The outputs are closed even when the summary fails, and a write error
    // that only shows when a file is closed (a full disk) is a failure.
    guarded([&] {
        WriteEndSummary();
        if (!m_timeChecksOff) OfferTruncatedCopy();
    });
    guarded([&] { CloseOutputFiles(true); });
    return result;
}

bool CKvFile::RunRecordLoop(SConversionState& state, uint64_t startPosition,
                            const ConvertProgress& progress) {
    // The input is read through one read-only mapping of the whole file: a
    // record costs no system call.
    CFileMapping mapping;
    mapping.Open(m_path);
    const uint8_t* data = mapping.Data();
    const uint64_t n = mapping.Length();
    uint8_t* buffer = m_buffer.get();

    COleDateTime firstTime(m_firstRecordTime);
    // With the window off the whole file is 100 %.
    const uint64_t denominator = state.windowStart.GetStatus() == COleDateTime::valid
                                     ? EstimateEndPosition(firstTime, state.windowEnd)
                                     : m_fileSize;
    int lastPercent = 0;

    uint64_t p = startPosition;
    bool outOfSync = false;
    bool quietScan = false;  // the scan after a substituted record counts no loss
    int sinceBadChecksum = 0;
    bool lastBadCounted = false;  // a bad system record is repeated, not counted
    // Probe checks of early firmware carry no valid checksum. Plan files are
    // written by the extraction with every checksum and hold no probe check:
    // a 0x07 candidate in one is tested like any record.
    const bool checkProbe =
        m_kvConf.GetFirmwareVersion() >= 1.06 || m_kvConf.IsQv3rtInstrument() != 0;
    // The last candidate stepped over ran past the end of the data as an
    // inertial record, and no record followed it: the recording ended inside
    // that record.
    bool endedInInertial = false;
    // A rejected candidate: a record may still start in the bytes it
    // claimed, so the scan goes on one byte after its sync byte.
    auto stepOver = [&] {
        ++m_syncLossCount;
        outOfSync = true;
        ++p;
    };

    for (;;) {
        if (progress && denominator > 0) {
            const int percent =
                static_cast<int>(static_cast<double>(p) * 100.0 / static_cast<double>(denominator));
            if (percent > lastPercent) {
                lastPercent = percent;
                progress(percent);
            }
        }
        if (p >= n || n - p < 4) break;
        const uint8_t* at = data + p;
        if (at[0] != kRecordSync) {
            if (!outOfSync && !quietScan) ++m_syncLossCount;
            outOfSync = true;
            ++p;
            continue;
        }
        // The plan file's copy of the configuration text record has its own
        // framing: it is passed over whole, not scanned as data.
        if (at[1] == CQv3rtData::kHeaderSize && CQv3rtData::IsRecordValid(at, n - p)) {
            const size_t length = CQv3rtData::GetRecordLength(at, n - p);
            if (length > 0) {
                p += length;
                outOfSync = false;
                quietScan = false;
                continue;
            }
        }
        const uint8_t id = at[1];
        if (id == 0x62 || id == 0x63) {
            // Too short for its sample count: no record of these kinds fits.
            if (n - p < 14) {
                stepOver();
                continue;
            }
            m_waveSamples = LoadU16LE(at + 12);
        } else if (id >= 0x65 && id <= 0x68) {
            m_waveSamples = m_waveData->GetSetup().samplesPerBurst;
        }
        int size = 0;
        if (!CheckRecordSize(at, size)) {
            stepOver();
            continue;
        }
        size = std::min(size, kMaxRecordSize);
        if (n - p < static_cast<uint64_t>(size)) {
            // Either the recording ends inside this record, or a damaged
            // size word made a false candidate of bytes inside a record:
            // never the end of the scan.
            endedInInertial = id == 0x71;
            stepOver();
            continue;
        }
        outOfSync = false;
        quietScan = false;
        std::memcpy(buffer, at, static_cast<size_t>(size));
        m_recordStart = p;
        m_inputPosition = p + static_cast<uint64_t>(size);
        ++sinceBadChecksum;

        bool genuine = true;
        uint64_t next = p + static_cast<uint64_t>(size);
        const bool verify = state.verifyChecksums && !(id == 0x07 && !checkProbe);
        if (verify && size >= 4 &&
            CalcRecordChecksum(buffer, size / 2 - 1) != LoadU16LE(buffer + size - 2)) {
            sinceBadChecksum = 0;
            lastBadCounted = id != 0x11;
            next = p + 1;
            genuine = false;
            if (id == 0x30 || id == 0x36 || id == 0x39) {
                ++m_checksumErrorCount;
            } else if (id == 0x10 || id == 0x08 || id == 0x09) {
                ++m_checksumErrorCount;
                if (id == 0x10 && size >= 24 && state.haveKeptVelocity) {
                    std::memcpy(buffer, state.keptVelocity, 24);
                    buffer[3] = static_cast<uint8_t>(buffer[3] + 1);
                } else if (id == 0x10) {
                    // Before any good velocity record there is nothing to
                    // repeat: the damaged record is skipped.
                    p = next;
                    outOfSync = true;
                    quietScan = true;
                    continue;
                }
                quietScan = true;
            } else if (id == 0x11) {
                if (state.haveKeptSystem) {
                    std::memcpy(buffer, state.keptSystem, 28);
                    const DATE t = BcdClockToDate(buffer + 4) + 1.0 / 86400.0;
                    TimeToBcdClock(buffer + 4, COleDateTime(t));
                } else {
                    // Before any good system record there is nothing to
                    // repeat: the damaged record is skipped.
                    p = next;
                    outOfSync = true;
                    quietScan = true;
                    continue;
                }
                quietScan = true;
            } else {
                ++m_checksumErrorCount;
                p = next;
                continue;
            }
        }
        endedInInertial = false;
        // The configuration blocks were read at opening.
        if (id == 0x00 || id == 0x04 || id == 0x05) {
            p = next;
            continue;
        }

        // A record read again is logged once.
        if (state.rereadPosition != static_cast<int64_t>(p))
            LogSystemState(buffer, static_cast<size_t>(size), state.windowStart);
        const EHandling h = HandleRecord(state, buffer, size, p, genuine);
        if (h == kStop) break;
        if (h == kReadAgain) {
            state.rereadPosition = static_cast<int64_t>(p);
            continue;
        }
        p = next;
    }

    if (endedInInertial && (state.flags & kExportVelocity)) {
        // The velocity line that waited for the cut inertial record is lost
        // with it.
        m_velocityLineOpen = false;
        if (IsOutputOpen(kOutDat)) m_outputs[kOutDat].Truncate(state.datLengthBeforeLine);
        if (IsOutputOpen(kOutEnuDat)) m_outputs[kOutEnuDat].Truncate(state.enuLengthAfterLine);
    }
    EndOfRecords(state);
    // A damaged last record, usually cut off by the end of the recording, is
    // not counted; only an error that was counted is taken back.
    if (m_checksumErrorCount > 0 && sinceBadChecksum == 0 && lastBadCounted) --m_checksumErrorCount;
    return true;
}
