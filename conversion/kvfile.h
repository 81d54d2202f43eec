// The reader of one instrument data file: a raw file of the classic
// instruments, a plan file (.klp) or a processed file (.klb).
//
// Opening recognises the kind of file by its own extension, reads and checks
// the classic configuration blocks at its head, finds the first and last
// record times, and leaves the file positioned just after the blocks for the
// conversion or for the getters. The object holds a record buffer and a
// whole wave burst, so it is created on the heap for one operation and
// deleted after it; its large buffers are allocated once, when it is built.
//
// Failures inside an operation are file errors (CFileError); one handler per
// operation turns the cause into a message and a false result. Messages are
// shown only while the show-messages flag is set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/analoginput.h"
#include "core/config.h"
#include "core/currentdata.h"
#include "core/insdata.h"
#include "core/kvconf.h"
#include "core/scourdata.h"
#include "core/sensordata.h"
#include "core/systemtime.h"
#include "core/wavedata.h"
#include "platform/base/fileerror.h"

class CKvFile {
  public:
    // Open flags; the reader only ever reads.
    static constexpr unsigned kModeRead = 0x0000;
    static constexpr unsigned kTypeBinary = 0x8000;

    // The head of the file and each search window are read this many bytes
    // at a time; a longer record is read only up to this size.
    static constexpr size_t kChunkSize = 100000;
    static constexpr size_t kRecordBufferSize = 100004;

    CKvFile();
    virtual ~CKvFile();
    CKvFile(const CKvFile&) = delete;
    CKvFile& operator=(const CKvFile&) = delete;

    // ---- Opening and checks ----

    // Opens, recognises and checks the file. True leaves it open and
    // positioned after the configuration blocks; false leaves it closed.
    // When a repaired copy is made, path becomes the copy's path. error,
    // when given, receives the details of a failed open.
    bool OpenDataFile(std::string& path, unsigned openFlags, int verifyChecksums, int buildReport,
                      int offerRepair, CFileError* error = nullptr);
    // Writes a copy with the missing blocks filled in (temporary name, then
    // renamed into place) and reopens the reader on it; false when the file
    // is not open or the copy cannot be made.
    bool CreateRepairedCopy(std::string& newPath);
    // The two scans of the open step; always true.
    bool ReadConfiguration(int verifyChecksums);
    bool FindRecordTimes();
    // Sets up the current, sensor and wave record classes from the file's
    // blocks and model.
    void SetupRecordClasses();

    // The file type (InstrumentFamily) that the extension of the file's own
    // name gives, case-insensitively; -1 for a name without a known one.
    static int GetFileTypeFromName(const std::string& path);

    // ---- Static record helpers ----

    // Averages the second classic current-profile record into the first, in
    // place: time midpoint, pressure, header words (heading on the circle),
    // and per beam and cell the velocity and amplitude; then rewrites the
    // first record's checksum and returns it. Both records must have the same
    // id and size word, and the arrays of beams x cells must fit inside that
    // size; otherwise nothing changes and -1 is returned. Each record must
    // hold the bytes its size word gives.
    static int AverageProfileRecords(uint8_t* record1, const uint8_t* record2, int beams,
                                     int cells);

    // ---- Getters ----

    int GetFamily() const { return m_family; }
    double GetFirstRecordTime() const { return m_firstRecordTime; }
    double GetLastRecordTime() const { return m_lastRecordTime; }
    int GetMeasurementCount() const { return m_measurementCount; }
    int GetChecksumErrorCount() const { return m_checksumErrorCount; }
    int GetSyncLossCount() const { return m_syncLossCount; }
    int16_t GetNumberOfBeams() const { return static_cast<int16_t>(m_beams); }
    int GetNumberOfCells() const { return m_cells; }
    int GetConfigurationByteCount() const { return m_configBytes; }
    bool IsRawDump() const { return m_rawDump != 0; }
    bool HasHardwareConfiguration() const { return m_hardwareFound != 0; }
    bool HasHeadConfiguration() const { return m_headFound != 0; }
    bool HasUserConfiguration() const { return m_userFound != 0; }
    // The explanation of missing blocks built by the last open.
    const std::string& GetConfigurationReport() const { return m_report; }
    double GetVelocityScale() const { return m_velocityScale; }
    double GetVerticalBlanking() const { return m_verticalBlanking; }
    double GetVerticalCellSize() const { return m_verticalCellSize; }
    double GetSamplePeriod() const { return m_samplePeriod; }

    CKvConf& GetKvConf() { return m_kvConf; }
    const CKvConf& GetKvConf() const { return m_kvConf; }
    CConfig& GetConfig() { return m_config; }
    const CConfig& GetConfig() const { return m_config; }
    const CCurrentData& GetCurrentData() const { return m_currentData; }
    const CSensorData& GetSensorData() const { return m_sensorData; }
    const CWaveData& GetWaveData() const { return *m_waveData; }

    void SetShowMessages(bool show) { m_showMessages = show ? 1 : 0; }
    bool GetShowMessages() const { return m_showMessages != 0; }
    // Stores the pointers, not copies: the caller keeps both alive until the
    // conversion ends.
    void SetAnalogInputs(CAnalogInput* input1, CAnalogInput* input2);

    // ---- The input file ----

    bool IsOpen() const { return m_fd >= 0; }
    virtual void Close();
    // Reads up to count bytes at the position; the bytes read. Throws
    // CFileError.
    size_t Read(void* buffer, size_t count);
    enum SeekFrom { kBegin, kCurrent, kEnd };
    // The new position. Throws CFileError.
    uint64_t Seek(int64_t offset, SeekFrom from);
    uint64_t GetPosition() const;
    uint64_t GetLength() const { return m_fileSize; }
    const std::string& GetFilePath() const { return m_path; }
    // The name without the folder.
    std::string GetFileName() const;

  private:
    void OpenFile(const std::string& path);
    void ShowMessageIfOn(const std::string& text);
    // One chunk from the position into the record buffer; the bytes read.
    size_t ReadChunk(uint64_t position);
    void FillMissingBlocks();
    void FinishOpen();

    // The input file and its status.
    int m_fd = -1;
    std::string m_path;
    uint64_t m_fileSize = 0;
    unsigned m_openFlags = 0;

    // CSV delimiter of the ".csv" writers.
    std::string m_csvDelimiter = ";";
    // Conversion options.
    int32_t m_extraSensorColumns = 0;
    int32_t m_timeChecksOff = 0;
    int32_t m_timedSamples = 0;
    int32_t m_showMessages = 1;
    int64_t m_firstTimeDiscrepancy = 0;

    int32_t m_family = 0;
    int32_t m_beams = 3;
    int32_t m_cells = 1;
    int32_t m_waveSamples = 99;
    double m_velocityScale = 0.001;   // m/s per count
    double m_verticalBlanking = 0.0;  // m
    double m_verticalCellSize = 0.0;  // m
    double m_samplePeriod = 0.0;      // s, laboratory velocimeter
    bool m_fourHertz = false;
    int16_t m_velocityHeader[4] = {45, 45, 45, 45};

    // OLE dates of the first and last record found when opening.
    double m_firstRecordTime = 0.0;
    double m_lastRecordTime = 0.0;

    int32_t m_analogInputOption = 0;
    CAnalogInput* m_analogInput1 = nullptr;
    CAnalogInput* m_analogInput2 = nullptr;

    // Counters of the last conversion.
    int32_t m_measurementCount = 0;
    int32_t m_checksumErrorCount = 0;
    int32_t m_syncLossCount = 0;
    char m_columnSeparator[10] = " ";

    // Configuration state from opening.
    int32_t m_rawDump = 0;
    int32_t m_hardwareFound = 0;
    int32_t m_headFound = 0;
    int32_t m_userFound = 0;
    int32_t m_configBytes = 0;
    size_t m_configEnd = 0;  // end of the furthest block the scan accepted
    std::string m_report;

    // The record buffer, allocated once per object.
    std::unique_ptr<uint8_t[]> m_buffer;

    CKvConf m_kvConf;
    CConfig m_config;
    CCurrentData m_currentData;
    CSensorData m_sensorData;
    CINSData m_insData;
    CScourData m_scourData;
    // A whole wave burst: allocated once per object.
    std::unique_ptr<CWaveData> m_waveData;
};
