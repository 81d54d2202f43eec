// CKvFile: the per-record step of the conversion. Each record opens the
// outputs its kind needs, passes the time window, is numbered, feeds the
// record classes and writes its lines. The step works over an explicit
// conversion state so that it can be driven record by record.
//
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "conversion/kvfile.h"
#include "core/recordframe.h"
#include "core/seawater.h"
#include "platform/base/bytes.h"
#include "platform/base/format.h"
#include "platform/base/numparse.h"
#include "platform/base/saturate.h"

namespace {

// A record shorter than 10 bytes gives an all-zero time, the same value IsZeroTime tests for, so a
// missing clock stays recognisable downstream instead of holding leftover data.
SYSTEMTIME RecordClock(const uint8_t* record, int size) {
    SYSTEMTIME st{};
    if (size >= 10) BcdClockToSystemTime(&st, record + 4, 0);
    return st;
}

// Tells whether state.latestClock holds a real time. Records printed with a borrowed clock ask
// this first, because an all-zero time cannot be placed inside or outside the window.
bool IsZeroTime(const SYSTEMTIME& st) {
    return st.wYear == 0 && st.wMonth == 0 && st.wDay == 0 && st.wHour == 0 && st.wMinute == 0 &&
           st.wSecond == 0 && st.wMilliseconds == 0;
}

}  // namespace

// The callers share one reading of the verdict: 1 ends the conversion with kStop, a negative value
// skips the record, and otherwise the record is written. The converted time is dropped here;
// HandleProfile needs it and therefore calls CheckRecordTime itself.
int CKvFile::WindowCheck(SConversionState& state, const SYSTEMTIME& clock) {
    COleDateTime t;
    int verdict = 0;
    CheckRecordTime(t, clock, state.windowStart, state.windowEnd, verdict);
    return verdict;
}

// Turns the collected probe samples into distances and files them in one of two slots. The first
// call after m_probe.valid was set fills the "first" fields and clears the flag; later calls
// overwrite the "latest" fields. With no positive combined sample both distances stay 0, and so
// does the difference.
void CKvFile::ConvertProbeDistances() {
    float a = 0.0f;
    float b = 0.0f;
    if (m_probe.combined > 0.0f) {
        a = static_cast<float>(ProbeSampleToDistance(
            static_cast<uint16_t>(SaturateCast<int32_t>(m_probe.combined)), m_probe.soundSpeed));
        // A zero word in the head block leaves b at 0, so the stored difference then equals the
        // distance itself.
        const uint16_t word = LoadU16LE(m_kvConf.GetHeadBlock() + 198);
        if (word != 0) b = static_cast<float>(ProbeSampleToDistance(word, m_probe.soundSpeed));
    }
    if (m_probe.valid) {
        m_probe.firstDistance = a;
        m_probe.firstDifference = a - b;
        std::copy(std::begin(m_probe.estimates), std::end(m_probe.estimates),
                  m_probe.firstEstimates);
        // Clearing the flag keeps the first result of the burst: the next call takes the other
        // branch and cannot overwrite it.
        m_probe.valid = false;
    } else {
        m_probe.latestDistance = a;
        m_probe.latestDifference = a - b;
        std::copy(std::begin(m_probe.estimates), std::end(m_probe.estimates),
                  m_probe.latestEstimates);
    }
}

// A break ends in the final return with result, which is kGoOn unless one of the helpers changed
// it; a window verdict of 1 returns kStop at once. Where a case checks the window, the outputs are
// opened and latestClock is stored before the check, so a skipped record can still create files
// and still supplies the clock for records that borrow it.
CKvFile::EHandling CKvFile::HandleRecord(SConversionState& state, const uint8_t* record, int size,
                                         uint64_t p, bool genuine) {
    // Four bytes cover the reads made below without a size test of their own: the id at byte 1,
    // the counter at byte 3 and the word at byte 2. Reads further in are guarded by size where
    // they are made, or go through the byte reader.
    if (size < 4) return kGoOn;
    const uint8_t id = record[1];
    const int flags = state.flags;
    const size_t avail = static_cast<size_t>(size);
    const CByteReader r(record, avail);
    std::string error;
    // The base is stored in the state before the files are opened. A failure to open throws with
    // the error text, so the code after a call can rely on the open having succeeded.
    auto open = [&](int recordId, int beams, const std::string& base) {
        state.currentOutputBase = base;
        if (!OpenOutputFiles(recordId, flags, beams, base, error)) ThrowGeneric(error);
    };
    // With splitting on, the number is appended with at least three digits: base "run" and number
    // 7 give "run007", and number 1234 gives "run1234". Without splitting the number is ignored.
    auto splitBase = [&](int number) {
        return state.split ? StrFormat("%s%3.3d", state.baseName.c_str(), number) : state.baseName;
    };
    int result = kGoOn;

    switch (id) {
        case 0x06:
            if (!(flags & kExportDiagnostics)) break;
            open(id, m_beams, state.baseName);
            // The number moves on only when a diagnostics file was open to be closed. The 0x80
            // records that follow build their name from the new setNumber and so go to the next
            // file.
            if (state.split && IsOutputOpen(kOutDia)) {
                m_outputs[kOutDia].Close();
                ++state.setNumber;
            }
            break;
        case 0x01:
        case 0x70:
        case 0x81:
        case 0x80: {
            const bool diagnostics = id == 0x80;
            if (!(flags & (diagnostics ? kExportDiagnostics : kExportVelocity))) break;
            m_family = kFamilyPointCurrentMeter;
            // The word at byte 32 counts from 0 within a burst while the printed sample counts
            // from 1: words 0, 1, 2 print as 1, 2, 3, and the next 0 starts a new burst at sample
            // 1. This runs before the window check, so records outside the window still advance
            // the numbering.
            if (id == 0x81 && size >= 34) {
                const uint16_t word = LoadU16LE(record + 32);
                state.sample = word + 1;
                if (word == 0) ++state.burst;
            }
            open(id, m_beams, diagnostics ? splitBase(state.setNumber) : state.baseName);
            state.latestClock = RecordClock(record, size);
            const int verdict = WindowCheck(state, state.latestClock);
            if (verdict == 1) return kStop;
            if (verdict < 0) break;
            if (diagnostics) {
                WriteOutput(kOutDia, FormatPointVelocityLine(state.latestClock, r));
            } else {
                WriteOutput(kOutDat, id == 0x81
                                         ? FormatPointVelocityBurstLine(state.latestClock, r,
                                                                        state.burst, state.sample)
                                         : FormatPointVelocityLine(state.latestClock, r));
                // Diagnostics lines are left out of the measurement count; the other three ids of
                // this case add to it.
                ++m_measurementCount;
            }
            if (size >= 26) state.orientation = record[25] & 1;
            break;
        }
        case 0x02:
            if (size >= 32) {
                // A user value takes precedence over the calculated one. The calculation takes a
                // signed word in hundredths and a 24-bit count in thousandths, whose top byte
                // stands apart at byte 12: byte 12 = 1 and word 34464 give 65536 + 34464 = 100000,
                // that is 100.0.
                if (m_config.userSoundSpeed)
                    SetProbeSoundSpeed(m_config.soundSpeed);
                else
                    SetProbeSoundSpeed(CalcSoundSpeed(
                        m_config.salinity, static_cast<int16_t>(LoadU16LE(record + 16)) * 0.01,
                        (record[12] * 65536.0 + LoadU16LE(record + 14)) * 0.001));
            }
            if (flags & kExportSensor) {
                open(id, m_beams, state.baseName);
                // The record length chooses the line layout. A length other than 32 also switches
                // the family to the lab velocimeter, which lets later 0x07 records through their
                // family test.
                if (size == 32) {
                    WriteOutput(kOutSen, FormatSensorRecordLine(r));
                } else {
                    m_family = kFamilyLabVelocimeter;
                    WriteOutput(kOutSen, FormatShortSensorRecordLine(r));
                }
            }
            break;
        case 0x07:
            // Probe checks are taken only after an earlier record has set one of the two
            // velocimeter families, so the order of records in the file matters here.
            if (m_family != kFamilyVelocimeter && m_family != kFamilyLabVelocimeter) break;
            // The probe state is updated before the output is looked at, so the distances for the
            // burst lines are collected even when no probe check file is open.
            UpdateProbeDistance(record, avail);
            open(id, m_beams, state.baseName);
            if (IsOutputOpen(kOutPck)) WriteOutput(kOutPck, FormatProbeCheckLines(r, flags));
            break;
        case 0x0F: {
            // The text from byte 10 to its NUL, at most to the record's end.
            std::string text;
            for (int i = 10; i < size && record[i] != 0; ++i) text += static_cast<char>(record[i]);
            // The marker is 10 characters long, so with the marker at the start of the text the
            // number begins at index 10: "File mark:12" gives 12. The length test leaves the old
            // mark in place when nothing follows it. The mark is printed in the 0x51 lines.
            if (text.find("File mark:") != std::string::npos && text.size() > 10)
                state.fileMark = AtoI(text.c_str() + 10);
            break;
        }
        case 0x10:
            m_family = kFamilyVelocimeter;
            if (size >= 24) {
                // HandleInertial reads the velocities from this copy and uses it as the template
                // for its east, north and up line. It is taken before the export test, since the
                // inertial record feeds the attitude calculation even without velocity output.
                std::memcpy(state.keptVelocity, record, 24);
                state.haveKeptVelocity = true;
            }
            if (!(flags & kExportVelocity)) break;
            {
                open(id, m_beams, splitBase(state.setNumber + 1));
                const uint8_t c = record[3];
                // The record carries an 8-bit counter, and a value below the low byte of the last
                // sample means it has rolled over. After sample 255 a counter of 0 gives wrap 1
                // and sample 256. A repeated counter is not taken as a rollover. The wrap returns
                // to 0 after 255, so the number stays within 0 to 65535.
                if (c < (state.sample & 0xFF)) {
                    ++state.wrap;
                    if (state.wrap > 255) state.wrap = 0;
                }
                state.sample = state.wrap * 256 + c;
                // The line is placed in time by the clock of the latest timed record. The check is
                // made only if the window starts after the first record of the file;
                // HandleInertial repeats the same test and must agree with it, or its columns
                // would be added where no velocity line was written.
                const bool laterStart = state.windowStart.GetStatus() == COleDateTime::valid &&
                                        state.windowStart.m_dt > m_firstRecordTime;
                if (laterStart) {
                    // No timed record has been seen yet, so the sample cannot be shown to lie in
                    // the window and is left out.
                    if (IsZeroTime(state.latestClock)) break;
                    const int verdict = WindowCheck(state, state.latestClock);
                    if (verdict == 1) return kStop;
                    if (verdict < 0) break;
                }
                ++m_measurementCount;
                // The temperature comes from the last 0x11 record kept, a signed word in
                // hundredths. Until one has arrived, state.temperature keeps its earlier value.
                if (state.haveKeptSystem)
                    state.temperature =
                        static_cast<int16_t>(LoadU16LE(state.keptSystem + 20)) * 0.01;
                // A line still waiting for its inertial columns is ended first, so that the length
                // taken next is the point where the new line begins.
                EndOpenVelocityLine();
                if (IsOutputOpen(kOutDat)) state.datLengthBeforeLine = m_outputs[kOutDat].Length();
                // With an IMU the line stays open for the inertial record
                // that follows; anything else written to ".dat" ends it first.
                const bool imu = m_config.imuEnabled != 0;
                WriteOutput(kOutDat, FormatVelocimeterLine(r, state.burst, state.sample, genuine,
                                                           state.temperature, !imu));
                // Set after the write, so that the flag describes the line just written.
                // HandleInertial clears it once the line is complete.
                m_velocityLineOpen = imu;
            }
            break;
        case 0x11:
            m_family = kFamilyVelocimeter;
            // The word is in tenths, so 15000 gives 1500.0. It is set ahead of
            // ConvertProbeDistances, which works with the probe's sound speed.
            if (size >= 14) SetProbeSoundSpeed(LoadU16LE(record + 12) * 0.1);
            // A sample number of 0 stands for the time before the burst's counter has moved on,
            // which is when the probe samples taken ahead of the burst are converted.
            if (state.sample == 0) ConvertProbeDistances();
            if (size >= 28) {
                // Kept for the 0x10 records that follow, which take their temperature from it. The
                // copy is made whether or not sensor output is wanted.
                std::memcpy(state.keptSystem, record, 28);
                state.haveKeptSystem = true;
            }
            // Stored outside the export test because the velocity samples are judged by this clock
            // even when no sensor lines are written.
            state.latestClock = RecordClock(record, size);
            if (flags & kExportSensor) {
                open(id, m_beams, state.baseName);
                const int verdict = WindowCheck(state, state.latestClock);
                if (verdict == 1) return kStop;
                if (verdict < 0) break;
                WriteOutput(kOutSen, FormatVelocimeterSensorLine(state.latestClock, r, genuine));
                if (size >= 24) state.orientation = record[23] & 1;
            }
            break;
        // A burst header closes the burst before it and opens the next. The steps that look back,
        // which are the probe conversion and the sample count check, come before the counters are
        // reset.
        case 0x12:
            if (!(flags & kExportVelocity)) break;
            m_family = kFamilyVelocimeter;
            // Before the first burst there is no earlier one whose probe samples would need
            // converting.
            if (state.burst > 0) ConvertProbeDistances();
            open(id, m_beams, state.baseName);
            if (state.split && IsOutputOpen(kOutDat)) {
                // The line is ended before the file is closed, since a velocity line waiting for
                // inertial columns would otherwise be cut off without its end.
                EndOpenVelocityLine();
                m_outputs[kOutDat].Close();
                ++state.setNumber;
                if (IsOutputOpen(kOutEnuDat)) m_outputs[kOutEnuDat].Close();
            }
            if (size >= 16)
                for (int i = 0; i < 4; ++i) m_velocityHeader[i] = record[12 + i];
            // The announced count is held against the samples received, and must be read before
            // state.sample is reset below. Samples count from 0, so a last sample of 97 means 98
            // received: with 100 announced one loss is counted, with 98 none. A burst adds at most
            // one, however many samples are missing, and an announced 0 is not checked.
            if (state.burst > 0 && size >= 12) {
                const uint16_t announced = LoadU16LE(record + 10);
                if (announced != 0 && announced > state.sample + 1) ++m_syncLossCount;
            }
            state.latestClock = RecordClock(record, size);
            // The burst number advances before the window check, so bursts outside the window are
            // still counted and the printed numbers match their order in the file.
            ++state.burst;
            state.sample = 0;
            state.wrap = 0;
            m_insLineCount = 0;
            {
                const int verdict = WindowCheck(state, state.latestClock);
                if (verdict == 1) return kStop;
                if (verdict < 0) break;
            }
            // A burst line is written without its probe distances, as these are known only when
            // the next header arrives. The columns added here therefore belong to the previous
            // burst and have to go out before the new line.
            if (state.vhdLinePending) WriteOutput(kOutVhd, FormatProbeDistanceColumns());
            WriteOutput(kOutVhd,
                        FormatVelocimeterBurstLine(state.latestClock, r, state.burst, false));
            state.vhdLinePending = IsOutputOpen(kOutVhd);
            // Comes last because the columns written above still needed the values of the previous
            // burst.
            ResetProbeState();
            break;
        case 0x71:
            // The inertial record opens nothing itself; it adds to a ".dat" file that an earlier
            // record has opened.
            if (!IsOutputOpen(kOutDat)) break;
            return HandleInertial(state, record, size, genuine);
        case 0x50:
            open(id, m_beams, state.baseName);
            m_family = kFamilyLabVelocimeter;
            state.sample = 0;
            state.wrap = 0;
            if (size >= 16)
                for (int i = 0; i < 4; ++i) m_velocityHeader[i] = record[12 + i];
            if (flags & kExportVelocity)
                state.distanceCheckText = FormatBurstHeaderText(record, avail);
            if (flags & kExportBinaryVelocity) WriteBinaryHeaders(record, avail);
            break;
        case 0x51: {
            // Set before the outputs are opened; a lab velocimeter sample counts as a single cell.
            m_cells = 1;
            open(id, m_beams, state.baseName);
            ++m_measurementCount;
            const uint8_t c = record[3];
            // The same rollover rule as for 0x10, but the wrap may reach 65535, so the sample
            // number can run up to 65535 * 256 + 255 = 16777215 before it starts over.
            if (c < (state.sample & 0xFF)) {
                ++state.wrap;
                if (state.wrap > 65535) state.wrap = 0;
            }
            state.sample = state.wrap * 256 + c;
            if (flags & kExportVelocity)
                WriteOutput(kOutDat, FormatLabVelocimeterLine(r, state.sample, state.fileMark));
            if (flags & kExportBinaryVelocity) WriteBinarySample(record, avail);
            break;
        }
        case 0x20:
        case 0x21:
        case 0x24:
        case 0x28:
        case 0x29:
        case 0x2A:
            // The helpers return nothing and report through result, which the final return hands
            // on.
            HandleProfile(state, record, size, result);
            break;
        case 0x2B:
            // The file position goes along so that the helper can tell a record read a second time
            // from a new one.
            HandleAveragedProfile(state, record, size, p, result);
            break;
        case 0x31:
        case 0x30:
        case 0x36:
        case 0x39:
            HandleWave(state, record, size, genuine, result);
            break;
        case 0x60:
        case 0x61:
        case 0x62:
        case 0x63:
            open(id, m_beams, state.baseName);
            if (flags & kExportWave) {
                // The outer labels admit just four ids, so the default branch here and in the
                // sentence switch below stands for 0x63. Text lines and sentences are chosen by
                // separate flags, and one record may write both.
                switch (id) {
                    case 0x60:
                        WriteOutput(kOutWap, FormatWaveParameterLine(r));
                        break;
                    case 0x61:
                        WriteOutput(kOutWbd, FormatWaveBandLine(r));
                        break;
                    case 0x62:
                        WriteOutput(kOutWas, FormatEnergySpectrumLines(r));
                        break;
                    default:
                        WriteOutput(kOutWcf, FormatFourierLines(r));
                        break;
                }
            }
            if ((flags & kExportNmea) && IsOutputOpen(kOutNmea)) {
                switch (id) {
                    case 0x60:
                        WriteOutput(kOutNmea, FormatWaveParameterNmeaSentence(record, avail));
                        break;
                    case 0x61:
                        WriteOutput(kOutNmea, FormatWaveBandNmeaSentence(record, avail));
                        break;
                    case 0x62:
                        WriteOutput(kOutNmea, FormatEnergySpectrumNmeaSentence(record, avail));
                        break;
                    default:
                        WriteOutput(kOutNmea, FormatFourierNmeaSentences(record, avail));
                        break;
                }
            }
            break;
        case 0x40:
            if (!(flags & kExportVelocity)) break;
            m_family = kFamilySmallCurrentMeter;
            // The cell count is worked out from the record size and the number of beams, so a
            // positive number of beams is required first.
            if (m_beams <= 0) break;
            m_cells = GetNumberOfCellsFromRecord(0x40, size, m_beams);
            open(id, m_beams, state.baseName);
            state.latestClock = RecordClock(record, size);
            {
                const int verdict = WindowCheck(state, state.latestClock);
                if (verdict == 1) return kStop;
                if (verdict < 0) break;
            }
            ++m_measurementCount;
            WriteOutput(kOutDat, FormatMeterDatLine(state.latestClock, r));
            if (size >= 20) state.orientation = record[19] & 1;
            break;
        case 0x41: {
            if (!(flags & kExportRange) || size < 12) break;
            m_family = kFamilySmallCurrentMeter;
            // The beam count comes from the record itself and is capped, because each beam has its
            // own output at kOutRa1 + i and a larger count would run past the range of beam files.
            const int beams = std::min<int>(LoadU16LE(record + 10), kMaxBeamFiles);
            if (beams <= 0) break;
            m_cells = GetNumberOfCellsFromRecord(0x41, size, beams);
            open(id, beams, state.baseName);
            state.latestClock = RecordClock(record, size);
            const int verdict = WindowCheck(state, state.latestClock);
            if (verdict == 1) return kStop;
            if (verdict < 0) break;
            ++m_measurementCount;
            for (int i = 0; i < beams; ++i)
                if (IsOutputOpen(kOutRa1 + i))
                    WriteOutput(kOutRa1 + i,
                                FormatRangeCheckLine(state.latestClock, r, m_cells, i));
            break;
        }
        case 0x42:
            // The word at byte 2 picks the form: 18 or more gives a line in the stage output, 17
            // or less a line in the sensor output.
            if (LoadU16LE(record + 2) > 17) {
                open(id, m_beams, state.baseName);
                if (IsOutputOpen(kOutStg)) {
                    // The family falls back to the small current meter only if nothing has pointed
                    // to a wave instrument or profiler so far. The line format below depends on
                    // the outcome.
                    if (!state.waveHeaderSeen && m_family != kFamilyProfiler &&
                        m_family != kFamilyWave)
                        m_family = kFamilySmallCurrentMeter;
                    ++m_measurementCount;
                    WriteOutput(kOutStg, m_family == kFamilyWave
                                             ? FormatStageCheckAstLine(r, state.burst, state.sample)
                                             : FormatStageCheckLine(r));
                }
            } else {
                // Opened under id 0x02 so that the outputs of a sensor record are used. The line
                // is written only once ".dat" has content, and it borrows the clock of the latest
                // timed record.
                open(0x02, m_beams, state.baseName);
                if (IsOutputWritten(kOutDat))
                    WriteOutput(kOutSen, FormatStageSensorLine(state.latestClock, r));
            }
            break;
        default:
            break;
    }
    return static_cast<EHandling>(result);
}

// Writes one profile to every text output that is switched on. A negative beamBurst marks the
// averaged profile filled in between two records; the table lines still get the state's burst and
// the sample passed in.
void CKvFile::WriteProfileLines(SConversionState& state, const uint8_t* record, int size,
                                int beamBurst, int sample) {
    const size_t avail = static_cast<size_t>(size);
    const CByteReader r(record, avail);
    // Taken from the record passed in and not from state.latestClock, which already holds the
    // newer profile's time when an averaged profile is written.
    const SYSTEMTIME clock = RecordClock(record, size);
    const int flags = state.flags;
    // The averaged profile between two records is numbered 0, 0 in its
    // per-beam lines, as the filled-in line of a missing profile.
    const int beamSample = beamBurst < 0 ? 0 : sample;
    if (beamBurst < 0) beamBurst = 0;
    if (flags & kExportSensor)
        WriteOutput(kOutSen,
                    FormatProfileSensorColumns(clock, record, avail, beamBurst, beamSample) + "\n");
    WriteProfileBeamLines(r, flags, beamBurst, beamSample,
                          [this](ProfileBeamFile file, int beam, std::string_view line) {
                              // The outputs of the beams lie next to each other, so an index
                              // outside the range would land in the file of another kind.
                              if (beam < 0 || beam >= kMaxBeamFiles) return;
                              const int base = file == kBeamVelocityFile    ? kOutV1
                                               : file == kBeamAmplitudeFile ? kOutA1
                                                                            : kOutC1;
                              WriteOutput(base + beam, line);
                          });
    if (flags & kExportProfileTable)
        WriteOutput(kOutDat, FormatProfileDatLines(clock, record, avail, state.burst, sample));
    if (flags & kExportProfileCsv) {
        WriteOutput(kOutCsv, FormatProfileCsvLine(clock, record, avail));
        SetCsvWritten(true);
    }
    if (flags & kExportNmea) WriteOutput(kOutNmea, FormatProfileNmeaSentences(record, avail));
}

// Completes the velocity line left open by the 0x10 record. Without m_enuFlag the inertial columns
// are simply added. With it the record also feeds the attitude calculation, its angles join the
// line, and a second file gets the velocities turned to east, north and up.
CKvFile::EHandling CKvFile::HandleInertial(SConversionState& state, const uint8_t* record, int size,
                                           bool genuine) {
    const CByteReader r(record, static_cast<size_t>(size));
    const int flags = state.flags;
    // The window check of the velocity record that the inertial record
    // completes.
    auto windowVerdict = [&]() -> int {
        // Gives 0 when no check is needed, -1 when no clock is known yet, and otherwise the
        // verdict of WindowCheck. These are the conditions under which the velocity line was
        // written or left out.
        const bool laterStart = state.windowStart.GetStatus() == COleDateTime::valid &&
                                state.windowStart.m_dt > m_firstRecordTime;
        if (!laterStart) return 0;
        if (IsZeroTime(state.latestClock)) return -1;
        return WindowCheck(state, state.latestClock);
    };
    if (!m_enuFlag) {
        if (!(flags & kExportVelocity)) return kGoOn;
        const int verdict = windowVerdict();
        if (verdict == 1) return kStop;
        if (verdict < 0) return kGoOn;
        // The final true continues the line already begun in ".dat" instead of starting a new one.
        // FormatImuColumns gets true here, where nothing follows, and false further down, where
        // the attitude columns come after.
        WriteOutput(kOutDat, FormatImuColumns(r, true), true);
        m_velocityLineOpen = false;
        return kGoOn;
    }

    // Added before the export and window tests, so that the attitude calculation gets the inertial
    // records whose lines are not written too.
    m_insData.AddRecord(&state.latestClock, record, static_cast<size_t>(size));
    double beamValues[4] = {};
    // Three signed words at bytes 10, 12 and 14 of the kept velocity record, scaled to velocities.
    // The fourth value stays 0, as the transform works with three beams.
    for (int i = 0; i < 3; ++i)
        beamValues[i] =
            static_cast<int16_t>(LoadU16LE(state.keptVelocity + 10 + 2 * i)) * m_velocityScale;
    // Beam velocities are turned to XYZ first; data in another coordinate system goes on
    // unchanged. The nine matrix words come from the head block. If the setup fails, Transform is
    // not called, and the error text is taken from the same object in either case.
    if (m_config.coordinateSystem == kCoordBeam) {
        int16_t matrix[16] = {};
        const uint8_t* head = m_kvConf.GetHeadBlock();
        for (int i = 0; i < 9; ++i) matrix[i] = static_cast<int16_t>(LoadU16LE(head + 30 + 2 * i));
        double xyz[4] = {};
        if (!m_coordTrans.SetupQ12(kCoordBeam, kCoordXyz, matrix, state.orientation, 3) ||
            !m_coordTrans.Transform(beamValues, xyz))
            ThrowGeneric(m_coordTrans.GetLastError());
        std::copy(xyz, xyz + 3, beamValues);
    }
    double enu[3] = {};
    double heading = 0.0, pitch = 0.0, roll = 0.0;
    m_insData.ComputeAttitude(beamValues, enu, heading, pitch, roll);
    if (!(flags & kExportVelocity)) return kGoOn;
    const int verdict = windowVerdict();
    if (verdict == 1) return kStop;
    if (verdict < 0) return kGoOn;
    const std::string imu = FormatImuColumns(r, false);
    const std::string attitude = FormatImuAttitudeColumns(heading, pitch, roll);
    WriteOutput(kOutDat, imu + attitude, true);
    m_velocityLineOpen = false;
    if (IsOutputOpen(kOutEnuDat)) {
        // The east, north and up values in the record's own counts, clamped
        // to the 16-bit words they replace.
        uint8_t enuRecord[24];
        std::memcpy(enuRecord, state.keptVelocity, sizeof enuRecord);
        for (int i = 0; i < 3; ++i) {
            // The velocity is turned back into counts and stored low byte first: a quotient of 250
            // is 0x00FA, written as FA and 00, while 40000 is clamped to 32767. This way the
            // normal velocity formatter can print the changed record with its other fields as they
            // were.
            const int16_t v = SaturateCast<int16_t>(SafeDivide(enu[i], m_velocityScale));
            enuRecord[10 + 2 * i] = static_cast<uint8_t>(static_cast<uint16_t>(v) & 0xFF);
            enuRecord[11 + 2 * i] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
        }
        const CByteReader er(enuRecord, sizeof enuRecord);
        WriteOutput(kOutEnuDat, FormatVelocimeterLine(er, state.burst, state.sample, genuine,
                                                      state.temperature, false) +
                                    imu + attitude);
        state.enuLengthAfterLine = m_outputs[kOutEnuDat].Length();
    }
    return kGoOn;
}

// Handles a single profile: choose the file set, check the window, fill a gap if asked, number the
// profile and write it. The stored previous profile is replaced last, because the gap, the
// averaging and the sample step all compare against the old one.
void CKvFile::HandleProfile(SConversionState& state, const uint8_t* record, int size, int& result) {
    const uint8_t id = record[1];
    // A profile without beams has no arrays to write.
    if (m_beams <= 0) return;
    if (id == 0x2A && state.split) {
        // state.sample still belongs to the previous profile here. With 512 samples per burst, the
        // profile after sample 512 closes the files and starts the next number; the very first
        // profile does so because setNumber is 0. In between, the current base is kept.
        if (state.setNumber == 0 || state.sample == m_config.samplesPerBurst) {
            CloseOutputFiles(false);
            ++state.setNumber;
            state.currentOutputBase = StrFormat("%s%3.3d", state.baseName.c_str(), state.setNumber);
        }
    } else {
        state.currentOutputBase = state.baseName;
    }
    std::string error;
    if (!OpenOutputFiles(id, state.flags, m_beams, state.currentOutputBase, error))
        ThrowGeneric(error);
    state.latestClock = RecordClock(record, size);
    m_family = id == 0x24 ? kFamilyLongRangeProfiler : id == 0x20 ? kFamilyWave : kFamilyProfiler;
    COleDateTime time;
    int verdict = 0;
    CheckRecordTime(time, state.latestClock, state.windowStart, state.windowEnd, verdict);
    if (verdict == 1) {
        result = kStop;
        return;
    }
    if (verdict < 0) return;

    const double interval = m_config.measurementInterval;
    // Both times must be valid before they are subtracted; otherwise the gap is 0 and neither
    // filling nor step estimation takes place.
    const bool havePrevious = state.previousProfileValid &&
                              state.previousProfileTime.GetStatus() == COleDateTime::valid &&
                              time.GetStatus() == COleDateTime::valid;
    // The times are in days, so the factor 86400 gives seconds. Rounding removes the small error
    // of the day fraction, so that a spacing of exactly 600 s does not look larger than an
    // interval of 600.
    const double gap =
        havePrevious ? std::round((time.m_dt - state.previousProfileTime.m_dt) * 86400.0) : 0.0;
    // Both limits are exclusive: with an interval of 600 s a gap of 1200 is filled, while 600 is
    // normal spacing and 1800 is left open. One averaged profile is written, whatever the gap
    // within these limits.
    if (state.fillMissingProfiles && havePrevious && interval < gap && gap < 3.0 * interval) {
        // Only a previous profile of the same kind and size is averaged with
        // this one; AverageProfileRecords refuses any other.
        if (state.previousProfile.size() == static_cast<size_t>(size) &&
            state.previousProfile[1] == id &&
            AverageProfileRecords(state.previousProfile.data(), record, m_beams, m_cells) >= 0) {
            WriteProfileLines(state, state.previousProfile.data(), size, -1, state.sample);
        }
    }

    if (id == 0x2A) {
        const uint16_t ms = size >= 12 ? LoadU16LE(record + 10) : 0;
        if (m_config.burstMode) {
            // The first profile only marks the start of its burst. Later ones begin a new burst
            // when a full interval has passed since that start, when the pause exceeds 2 s, or
            // when the burst already holds its configured number of samples.
            if (state.firstHighResolution) {
                state.highResolutionBurstStart = time;
                state.firstHighResolution = false;
            } else {
                const double fromStart =
                    std::round((time.m_dt - state.highResolutionBurstStart.m_dt) * 86400.0);
                if (fromStart >= interval || (havePrevious && gap > 2.0) ||
                    state.sample + 1 > m_config.samplesPerBurst) {
                    state.highResolutionBurstStart = time;
                    ++state.burst;
                    state.sample = 0;
                }
            }
        }
        int step = 1;
        // The step is estimated only within a burst. After a reset the sample is 0 and the step
        // stays 1, so the pause between bursts is not counted as lost samples.
        if (havePrevious && state.sample > 0) {
            // Samples missed in the gap: the gap in ms times the sampling rate
            // in Hz, over 1000, rounded.
            const double gapMs = ms + 1000.0 * gap - state.previousMilliseconds;
            const double rate = CConfig::GetSamplingRateHz(m_config.samplingRateCode);
            const int q = SaturateCast<int32_t>(std::round(gapMs * rate / 1000.0));
            step = std::max(1, q);
        }
        // Counted in 64 bits: a gap of years at a high rate misses more
        // samples than an int holds; the count written stops at its largest.
        state.sample = SaturateInt<int32_t>(int64_t{state.sample} + step);
        state.previousMilliseconds = ms;
        if (IsOutputOpen(kOutHr2))
            WriteOutput(kOutHr2, FormatHr2Line(state.latestClock, CByteReader(record, size)));
    }

    // Reached only by profiles inside the window, so those outside do not enter the data series.
    // They are not kept as the previous profile either.
    m_currentData.AddRecord(&state.latestClock, record, static_cast<size_t>(size), false);
    m_sensorData.AddRecord(&state.latestClock, record, static_cast<size_t>(size));
    WriteProfileLines(state, record, size, state.burst, state.sample);

    if (size >= 26) state.orientation = record[25] & 1;
    // The record is copied because it must outlast this call; the next profile is compared and
    // averaged with it.
    state.previousProfile.assign(record, record + size);
    state.previousProfileTime = time;
    state.previousProfileValid = time.GetStatus() == COleDateTime::valid;
}

// Feeds the record into an average and writes a line set when one is finished. The result may be
// kReadAgain, in which case the same record is handed in once more and is added again to start the
// next average.
void CKvFile::HandleAveragedProfile(SConversionState& state, const uint8_t* record, int size,
                                    uint64_t p, int& result) {
    if (m_beams <= 0) return;
    state.currentOutputBase = state.baseName;
    std::string error;
    if (!OpenOutputFiles(0x2B, state.flags, m_beams, state.currentOutputBase, error))
        ThrowGeneric(error);
    const CSystemTime clock = GetRecordTime(record, static_cast<size_t>(size));
    m_family = kFamilyProfiler;
    CSystemTime time;
    int verdict = 0;
    // A window limit that is not set leaves its CSystemTime as constructed by default, and in this
    // form it is passed to CheckRecordClockTime.
    CSystemTime start;
    CSystemTime end;
    if (state.windowStart.GetStatus() == COleDateTime::valid)
        start = CSystemTime(state.windowStart);
    if (state.windowEnd.GetStatus() == COleDateTime::valid) end = CSystemTime(state.windowEnd);
    CheckRecordClockTime(time, clock, start, end, verdict, true);
    if (verdict == 1) {
        result = kStop;
        return;
    }
    if (verdict < 0) return;

    const bool again = state.rereadPosition == static_cast<int64_t>(p);
    m_currentData.AddRecord(&clock, record, static_cast<size_t>(size), false);
    m_sensorData.AddRecord(&clock, record, static_cast<size_t>(size));
    // In these modes the numbers are taken from the data series, so the records must be added
    // first.
    if (m_currentData.m_setup.highResolution || state.sampleBySample) {
        state.burst = m_currentData.m_recordCounter;
        state.sample = m_currentData.m_lastRecordNumber;
    }
    // Written one by one, each record gives its own lines. Otherwise a record that leaves pings
    // outstanding only adds to the average, and nothing is written for it.
    if (state.sampleBySample) {
        ++m_measurementCount;
        WriteEnsembleLines(state.flags, state.burst, state.sample);
    } else if (m_currentData.GetPingsOutstanding() == 0) {
        // The previous average was closed without this record. It is written
        // once and the record is read again to open the next one; a record
        // read again that still opens none (averaging off) is not repeated.
        if (!again) {
            ++m_measurementCount;
            WriteEnsembleLines(state.flags, state.burst, state.sample);
            result = kReadAgain;
        }
    }
    if (size >= 26) state.orientation = record[25] & 1;
    m_previousClock = time;
}

// A 0x31 header starts a burst and prepares the clock, the counters and the transform; the sample
// records that follow depend on that state. The window is checked at the header only, and samples
// before the first accepted header are dropped.
void CKvFile::HandleWave(SConversionState& state, const uint8_t* record, int size, bool genuine,
                         int& result) {
    const uint8_t id = record[1];
    const int flags = state.flags;
    std::string error;
    if (id == 0x31) {
        if (!(flags & (kExportWave | kExportWaveRecord | kExportWaveExtra))) return;
        state.currentOutputBase = state.baseName;
        if (!OpenOutputFiles(id, flags, m_beams, state.baseName, error)) ThrowGeneric(error);
        // Closing the sample file and moving the number on makes the following samples open a new
        // file, as they take their base from setNumber.
        if (state.split && IsOutputOpen(kOutWad)) {
            m_outputs[kOutWad].Close();
            ++state.setNumber;
        }
        state.latestClock = RecordClock(record, size);
        const int verdict = WindowCheck(state, state.latestClock);
        if (verdict == 1) {
            result = kStop;
            return;
        }
        if (verdict < 0) return;
        m_waveData->AddRecord(&state.latestClock, record, static_cast<size_t>(size), true);
        ++state.burst;
        state.sample = 0;
        state.waveSteps = 0;
        state.waveBurstTime = CSystemTime(state.latestClock);
        // A profiler with wave bursts: a classic profiler, or a plan file
        // of the newer instruments, whose header may come before any
        // profile has named the family. Its samples are turned from beam
        // coordinates into the configuration's. A failure here fails only
        // a sample line that uses the transform.
        state.waveTransformSetUp = false;
        state.waveTransformError.clear();
        if ((m_family == kFamilyProfiler || m_config.qv3rtMode) && size >= 24) {
            int16_t matrix[16] = {};
            const uint8_t* head = m_kvConf.GetHeadBlock();
            for (int i = 0; i < 9; ++i)
                matrix[i] = static_cast<int16_t>(LoadU16LE(head + 30 + 2 * i));
            // The attitude is set only after the matrix was accepted. All three angles are in
            // tenths, the first unsigned and the other two signed, so a word of 0xFFF6 in the
            // second is -10, or -1.0.
            state.waveTransformSetUp =
                m_coordTrans.SetupQ12(kCoordBeam, m_config.coordinateSystem, matrix,
                                      state.orientation, 3) &&
                m_coordTrans.SetAttitude(LoadU16LE(record + 18) * 0.1,
                                         static_cast<int16_t>(LoadU16LE(record + 20)) * 0.1,
                                         static_cast<int16_t>(LoadU16LE(record + 22)) * 0.1);
            if (!state.waveTransformSetUp) {
                state.waveTransformError = m_coordTrans.GetLastError();
                // The error text must not be empty, because the sample branch recognises a failed
                // setup by it. Without a text the samples would be printed untransformed as if no
                // transform had been wanted.
                if (state.waveTransformError.empty())
                    state.waveTransformError =
                        GetFileName() + "\rThe coordinate transformation could not be set up.";
            }
        }
        const CByteReader r(record, static_cast<size_t>(size));
        if (flags & kExportWave)
            WriteOutput(kOutWhd,
                        m_config.qv3rtMode
                            ? FormatWaveHeaderLineQv3rt(state.latestClock, r, state.burst)
                            : FormatWaveHeaderLine(state.latestClock, r, state.burst, flags));
        if (IsOutputOpen(kOutLev)) {
            // The last row of levels may hold fewer than ten values and then has no line end yet;
            // it is ended before the new header is written.
            if (m_levCount > 0) WriteOutput(kOutLev, "\n");
            WriteOutput(kOutLev, FormatLevelBurstHeader(state.latestClock, r));
            m_levCount = 0;
        }
        state.waveHeaderSeen = true;
        return;
    }

    // Wave samples 0x30, 0x36, 0x39.
    if (!(flags & (kExportWave | kExportWaveRecord)) || !state.waveHeaderSeen) return;
    state.currentOutputBase = state.split
                                  ? StrFormat("%s%3.3d", state.baseName.c_str(), state.setNumber)
                                  : state.baseName;
    if (!OpenOutputFiles(id, flags, m_beams, state.currentOutputBase, error)) ThrowGeneric(error);
    // The four words at bytes 10 to 17 are read next, which takes 18 bytes.
    if (size < 18) return;
    double values[4];
    for (int i = 0; i < 4; ++i)
        values[i] = static_cast<int16_t>(LoadU16LE(record + 10 + 2 * i)) * 0.001;
    // Only the velocity sample lines print these values; a wave profile
    // line (0x39) prints its own arrays.
    const bool attempted = state.waveTransformSetUp || !state.waveTransformError.empty();
    if (attempted && id != 0x39 && m_config.coordinateSystem != kCoordBeam) {
        double out[4] = {};
        if (!state.waveTransformSetUp) ThrowGeneric(state.waveTransformError);
        if (!m_coordTrans.Transform(values, out)) ThrowGeneric(m_coordTrans.GetLastError());
        // Three values are replaced; the fourth keeps what the record held.
        std::copy(out, out + 3, values);
    }
    const CByteReader r(record, static_cast<size_t>(size));
    const std::array<double, 4> v = {values[0], values[1], values[2], values[3]};
    // Numbers run from 1 to 65536 and then start again at 1.
    auto nextSample = [&] { state.sample = state.sample >= 65536 ? 1 : state.sample + 1; };
    if (m_timedSamples && !IsZeroTime(state.latestClock)) {
        const int code = m_kvConf.GetWaveSamplingRateCode();
        // Code 1 gives 500 ms, code 2 gives 1333 ms and the rest 1000 ms between samples.
        const int stepMs = code == 1 ? 500 : code == 2 ? 1333 : 1000;
        // The first sample keeps the time of the burst itself and later ones move on by one step:
        // at 500 ms the second velocity sample after the header is printed half a second after the
        // burst time. Wave profiles do not move the clock, since their lines go by number.
        if (state.waveSteps > 0 && id != 0x39) state.waveBurstTime.AddMilliseconds(stepMs);
        ++state.waveSteps;
        if (flags & kExportWave) {
            if (id == 0x39) {
                nextSample();
                WriteOutput(kOutWad, FormatWaveProfileDatLines(r, state.burst, state.sample));
            } else if (id == 0x36) {
                WriteOutput(kOutWad, FormatTimedWaveSuvSampleLine(state.waveBurstTime, r, v));
            } else {
                WriteOutput(kOutWad, FormatTimedWaveSampleLine(state.waveBurstTime, r, v));
            }
        } else if (id == 0x39) {
            // The number advances even without a line, so that the count kept in the state, which
            // stage lines also print, stays right.
            nextSample();
        }
    } else {
        nextSample();
        if (flags & kExportWave) {
            if (id == 0x36)
                WriteOutput(kOutWad, FormatWaveSuvSampleLine(r, v, state.burst, state.sample));
            else if (id == 0x39)
                WriteOutput(kOutWad, FormatWaveProfileDatLines(r, state.burst, state.sample));
            else
                WriteOutput(kOutWad, FormatWaveSampleLine(r, v, state.burst, state.sample));
        }
    }
    // Set directly, so that it holds even when only the wave record export is on and no sample
    // line was written.
    m_outputWritten[kOutWad] = true;
    m_waveData->AddRecord(&state.waveBurstTime, record, static_cast<size_t>(size), genuine);
    if (IsOutputOpen(kOutLev)) {
        // The level: the pressure word in 0.001 dbar of the classic samples,
        // the altimeter distance (float, m) of the wave profile samples.
        const double level =
            id == 0x39 ? static_cast<double>(r.F32(4)) : LoadU16LE(record + 4) * 0.001;
        WriteOutput(kOutLev, StrFormat("%7.2f", level));
        // Ten values make a row. After twelve samples there is one full row and two values of the
        // next, with m_levCount at 2; the next burst header ends that row.
        if (++m_levCount >= 10) {
            WriteOutput(kOutLev, "\n");
            m_levCount = 0;
        }
    }
}
