// What the header of an open data file says, and the entries of the plan
// list.
//
// CDataInfo describes one data stream of a file (record id, interval, the
// span of its records, the selected span and statistics); CFileInfo one plan
// or processed file (path, classic configuration, deployment model,
// configuration text of the newer instruments and two streams); CDataFile
// one extracted plan file. All three are stored in the workspace file
// through CArchive: int32 and doubles little-endian, strings in the
// length-prefixed form, CDataFile's one boolean as one byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/kvconf.h"
#include "core/qv3rtconfig.h"
#include "core/systemtime.h"
#include "platform/base/archive.h"

class CDataInfo {
  public:
    static constexpr int kCounters = 6;

    CDataInfo() = default;
    virtual ~CDataInfo() = default;
    CDataInfo(const CDataInfo&) = default;
    CDataInfo& operator=(const CDataInfo&) = default;

    void SetRecordTimes(const CSystemTime& first, const CSystemTime& last);
    // Stores the span and the records expected in it: whole seconds of the
    // span / max(interval, 1) + 1. False, and a count of 0, for a span under
    // one second or when either time is null (no span to count).
    bool SetSelection(const CSystemTime& start, const CSystemTime& stop);
    // Counters 1-6 := 0; the selected count stays.
    void ClearCounters();
    // Each counter whose argument is above 0 takes it (readers pass -1 for
    // the counters they do not set).
    void SetCounters(int32_t c1, int32_t c2, int32_t c3, int32_t c4, int32_t c5, int32_t c6);
    // Nine int32: record id, interval, selected count, counters 1-6. The
    // times are not stored: a load leaves all four null.
    void Serialize(CArchive& ar);
    // Record id, interval, selected count and counters; not the times.
    void CopyNumbers(const CDataInfo& other);

    int32_t m_recordId = 0;  // classic record id; 0 until a header is read
    int32_t m_interval = 0;  // s between records
    CSystemTime m_firstRecordTime;
    CSystemTime m_lastRecordTime;
    CSystemTime m_selectionStart;
    CSystemTime m_selectionStop;
    int32_t m_selectedCount = 0;
    int32_t m_counters[kCounters] = {};
};

class CFileInfo {
  public:
    // Where the three classic blocks and the configuration-text record lie
    // at the start of a plan or processed file.
    static constexpr size_t kHardwareOffset = 0;
    static constexpr size_t kHeadOffset = kHardwareBlockSize;
    static constexpr size_t kUserOffset = kHeadOffset + kHeadBlockSize;
    static constexpr size_t kTextRecordOffset = kUserOffset + kUserBlockSize;  // 784

    CFileInfo() = default;
    virtual ~CFileInfo() = default;
    CFileInfo(const CFileInfo&) = delete;
    // The path and the numbers of both streams; not their times, not the
    // configuration.
    CFileInfo& operator=(const CFileInfo& other);

    // Reads the header of the mapped file: fileStart and the bytes mapped
    // from there. Either the three classic blocks (with, for a plan file of
    // the newer instruments, the configuration-text record after them) or
    // the 66-byte plan header. Fills the configuration, the model, the
    // configuration text and the copy of the text record anew, sets both
    // streams' record ids and intervals by the family, and sets
    // g_beamAngleDeg from the head read. False, with the object and the beam
    // angle unchanged, when the header cannot be read whole or its family has
    // no streams.
    bool ReadHeader(const uint8_t* fileStart, size_t length);

    // The earlier of the streams' selection starts, the later of their
    // stops. A null value takes no part; stream 2 counts only after 1960.
    CSystemTime GetStartTime() const;
    CSystemTime GetStopTime() const;

    std::string GetFname() const;
    std::string GetExt() const;
    std::string GetFnameExt() const;
    std::string GetDriveDir() const;

    // The path, then stream 1 and stream 2.
    void Serialize(CArchive& ar);

    // The copy of the configuration-text record; empty when the file has
    // none.
    const std::vector<uint8_t>& GetTextRecord() const { return m_textRecord; }

    std::string m_path;
    CKvConf m_conf;
    CConfig m_config;
    CQv3rtConfig m_qv3rtConfig;
    std::vector<uint8_t> m_textRecord;
    CDataInfo m_stream1;
    CDataInfo m_stream2;

  private:
    bool ReadHeaderInto(const uint8_t* fileStart, size_t length);
};

class CDataFile {
  public:
    CDataFile() = default;
    virtual ~CDataFile() = default;

    // Every field.
    void Copy(const CDataFile& other);
    // Path, type, plan index, the two times as DATEs with milliseconds,
    // beams, samples per burst, the wave flag as one byte, cell field,
    // interval.
    void Serialize(CArchive& ar);

    std::string m_path;
    int32_t m_type = 0;  // 0 averaged current profiles, 1 burst, 2 vertical-beam burst
    int32_t m_planIndex = 0;
    CSystemTime m_firstRecordTime;
    CSystemTime m_lastRecordTime;
    bool m_waveFlag = false;
    int32_t m_beams = 4;
    int32_t m_samplesPerBurst = 512;
    int32_t m_cellField = 1;    // the plan's cells less 15, at least 1
    int32_t m_interval = 3600;  // s
};
