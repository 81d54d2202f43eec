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

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/analoginput.h"
#include "core/config.h"
#include "core/coordtrans.h"
#include "core/currentdata.h"
#include "core/insdata.h"
#include "core/kvconf.h"
#include "core/scourdata.h"
#include "core/sensordata.h"
#include "core/systemtime.h"
#include "core/wavedata.h"
#include "platform/base/bytes.h"
#include "platform/base/fileerror.h"
#include "platform/base/textfile.h"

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

    // Where the velocity array of a classic current-profile record starts:
    // 30 for 0x21 and 0x28, 54 for 0x2A and 0x2B, 118 for the others; -1 for
    // 0x29, which carries amplitudes only (from 118).
    static int GetProfileVelocityOffset(unsigned id);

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
    // Size of the file from its status, read when it was opened.
    uint64_t GetFileSize() const { return m_fileSize; }
    // The user block's comment text.
    std::string GetComments() const { return m_kvConf.GetComments(); }
    // The samples of one burst as the configuration of the file's family
    // gives them; 0 when the family records no bursts.
    int GetBurstSampleCount() const;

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

    // ---- Raw text export: the file set, the conversion loop and the record handling ----

    // The files of the raw text export set, one slot each. The numbered
    // series hold four slots, one per beam: a record's beams beyond the
    // fourth get no file.
    enum EOutput {
        kOutHdr,
        kOutDat,
        kOutEnuDat,
        kOutPck,
        kOutVhd,
        kOutV1,
        kOutHr2 = kOutV1 + 4,
        kOutA1,
        kOutC1 = kOutA1 + 4,
        kOutSen = kOutC1 + 4,
        kOutStg,
        kOutCsv,
        kOutNmea,
        kOutDia,
        kOutRa1,
        kOutWad = kOutRa1 + 4,
        kOutWhd,
        kOutLev,
        kOutWap,
        kOutOrg,
        kOutWbd,
        kOutWas,
        kOutWcf,
        kOutAdv,
        kOutSsl,
        kOutCount
    };
    static constexpr int kMaxBeamFiles = 4;

    // Export flags, the raw bits of the export choice word.
    static constexpr int32_t kExportHeader = 0x1;
    static constexpr int32_t kExportVelocity = 0x2;
    static constexpr int32_t kExportAmplitude = 0x4;
    static constexpr int32_t kExportSensor = 0x8;
    static constexpr int32_t kExportDiagnostics = 0x10;
    static constexpr int32_t kExportRange = 0x20;
    static constexpr int32_t kExportWave = 0x40;
    static constexpr int32_t kExportWaveRecord = 0x80;
    static constexpr int32_t kExportLevel = 0x100;
    static constexpr int32_t kExportBinaryVelocity = 0x200;
    static constexpr int32_t kExportWaveExtra = 0x400;
    static constexpr int32_t kExportCorrelation = 0x800;
    static constexpr int32_t kExportProfileTable = 0x1000;
    static constexpr int32_t kExportProfileCsv = 0x2000;
    static constexpr int32_t kExportSystemState = 0x4000;
    static constexpr int32_t kExportHeaderOnlyIgnored = 0x8000;
    static constexpr int32_t kExportNmea = 0x10000;

    using ConvertProgress = std::function<void(int percent)>;

    // Converts the open file from startPosition to its end into the raw text
    // export set beside outputBase (its extension removed). The window is in
    // and out: on return it holds the first and last converted measurement
    // times (status invalid when none). False at once when no file is open or
    // flags is 0; false after a reported failure; true otherwise.
    bool ConvertToAscii(const std::string& outputBase, uint64_t startPosition,
                        COleDateTime* windowStart, COleDateTime* windowEnd, int flags, int split,
                        int verifyChecksums, int timedSamples, int fillMissingProfiles,
                        int sampleBySample, int timeChecksOff, int analogInputOption,
                        int extraSensorColumns, const char* csvDelimiter,
                        const ConvertProgress& progress);

    // The flags without bit 0x8000 are exactly the header choice.
    static bool IsHeaderOnly(int flags);
    // Marks every output closed and clears the written markers and the list
    // of opened outputs.
    void ResetOutputFiles();
    // The paths of every output file that the last conversion created (or
    // emptied), in the order they were opened.
    const std::vector<std::string>& GetOpenedOutputPaths() const { return m_openedOutputs; }
    // Opens the outputs that the record id needs under the flags and that are
    // not yet open. False with "<path>\rUnable to open file." in error.
    bool OpenOutputFiles(int recordId, int flags, int beams, const std::string& basePath,
                         std::string& error, bool append = false);
    void CloseOutputFiles(bool closeHeaderFile);
    bool IsOutputOpen(int slot) const;
    // Writes text to an open output ('\n' becomes CR LF) and marks it
    // written; nothing when it is not open. A velocity line left open for
    // its inertial columns is ended first, unless keepLineOpen.
    void WriteOutput(int slot, std::string_view text, bool keepLineOpen = false);
    bool IsOutputWritten(int slot) const;
    // The suffix of a slot (".v1", ".ssl", ...).
    static std::string OutputSuffix(int slot);

    // The system-state log (".ssl").
    bool OpenSystemStateLog(const std::string& basePath);
    bool LogSystemState(const uint8_t* record, size_t size, const COleDateTime& startTime);
    // The time column of the log lines.
    static std::string FormatLogTime(const CSystemTime& time);
    // One averaged current ensemble from the current and sensor data.
    void WriteEnsembleLines(int flags, int burst, int sample);
    // The byte position that the window end stands for; the file size when
    // the window is off or the file's record times span nothing.
    uint64_t EstimateEndPosition(const COleDateTime& start, const COleDateTime& end) const;

    // The binary velocity file (".adv"): its two headers with the first
    // record that reaches it, then one 20-byte sample per velocity record.
    void WriteBinaryHeaders(const uint8_t* record, size_t size);
    void WriteBinarySample(const uint8_t* record, size_t size);

    // The probe state of the velocimeters.
    void ResetProbeState();
    void SetProbeSoundSpeed(double speed) { m_probe.soundSpeed = speed; }
    void UpdateProbeDistance(const uint8_t* record, size_t size);
    void ConvertProbeDistances();

    // "*", two upper-case hexadecimal digits of the XOR of every character
    // after the first, and "\n".
    static std::string AppendNmeaChecksum(const std::string& sentence);
    // The size rule of one candidate record header (4 bytes). The size it
    // settles is returned also when the rule fails.
    bool CheckRecordSize(const uint8_t* header, int& size);
    // Verdict -1 skip, 0 convert, 1 stop (after the window).
    void CheckRecordTime(COleDateTime& recordTime, const SYSTEMTIME& clock,
                         const COleDateTime& windowStart, const COleDateTime& windowEnd,
                         int& verdict);
    void CheckRecordClockTime(CSystemTime& recordTime, const CSystemTime& clock,
                              const CSystemTime& windowStart, const CSystemTime& windowEnd,
                              int& verdict, bool ignoreMilliseconds);
    void WriteEndSummary();
    void OfferTruncatedCopy();

    // Conversion-local state of the per-record handling.
    struct SConversionState {
        int32_t flags = 0;
        int32_t split = 0;
        int32_t fillMissingProfiles = 0;
        int32_t sampleBySample = 0;
        int32_t verifyChecksums = 0;
        std::string baseName;
        std::string currentOutputBase;
        int32_t setNumber = 0;
        int32_t burst = 0;
        int32_t sample = 0;
        int32_t wrap = 0;
        int32_t waveSteps = 0;
        int32_t fileMark = 0;
        SYSTEMTIME latestClock{};
        CSystemTime waveBurstTime;
        uint8_t keptVelocity[24] = {};
        uint8_t keptSystem[28] = {};
        bool haveKeptVelocity = false;
        bool haveKeptSystem = false;
        double temperature = 0.0;
        uint64_t datLengthBeforeLine = 0;
        uint64_t enuLengthAfterLine = 0;
        uint8_t orientation = 0;
        std::vector<uint8_t> previousProfile;
        COleDateTime previousProfileTime;
        bool previousProfileValid = false;
        bool firstHighResolution = true;
        COleDateTime highResolutionBurstStart;
        uint16_t previousMilliseconds = 0;
        bool waveHeaderSeen = false;
        // The wave burst header of a profiler set up the transform of its
        // samples; when that failed, the text of the failure, for the first
        // sample line that needs the transform.
        bool waveTransformSetUp = false;
        std::string waveTransformError;
        bool vhdLinePending = false;
        std::string distanceCheckText;
        // The position of the last 0x2B record read again, so that a record
        // is read again at most once.
        int64_t rereadPosition = -1;
        COleDateTime windowStart;
        COleDateTime windowEnd;
    };
    enum EHandling { kGoOn, kStop, kReadAgain };
    // The per-record step: the record (size bytes from its sync byte) at
    // position p. Throws CFileError (generic) for an output that cannot be
    // opened or a failing transformation.
    EHandling HandleRecord(SConversionState& state, const uint8_t* record, int size, uint64_t p,
                           bool genuine);

    // ---- Raw text lines of current, sensor, wave, point-velocity and check records ----
    // Each builder reads its record through a bounded reader over the bytes
    // the record holds (sync byte at 0); a field beyond them prints as the
    // line's missing value,
    // never as a stale byte of the buffer: -9 in the field's format, "-9" in
    // place of an eight-character code. Lines end with "\n"; the text file
    // stores CR LF. record: a reader over exactly the record's bytes.

    // Where the per-beam lines of a profile record go.
    enum ProfileBeamFile {
        kBeamVelocityFile = 0,
        kBeamAmplitudeFile = 1,
        kBeamCorrelationFile = 2
    };
    using ProfileBeamLineSink =
        std::function<void(ProfileBeamFile file, int beam, std::string_view line)>;
    // Counts one measurement and hands the per-beam velocity (flag 0x2),
    // amplitude (0x4) and correlation (0x800, ids 0x2A and 0x2B) lines of one
    // profile record to the sink, beams 0 to 3. The ".sen" line of flag 0x8
    // is the caller's, written before this.
    void WriteProfileBeamLines(const CByteReader& record, int exportFlags, int burst, int sample,
                               const ProfileBeamLineSink& sink);
    std::string FormatMeterDatLine(const SYSTEMTIME& time, const CByteReader& record) const;
    std::string FormatStageSensorLine(const SYSTEMTIME& time, const CByteReader& record) const;
    std::string FormatLevelBurstHeader(const SYSTEMTIME& time, const CByteReader& record) const;
    std::string FormatHr2Line(const SYSTEMTIME& time, const CByteReader& record) const;

    // Wave records. velocities: the sample velocities in m/s, already in the
    // deployment's coordinates where the caller transforms them.
    std::string FormatWaveHeaderLine(const SYSTEMTIME& time, const CByteReader& record, int burst,
                                     int exportFlags) const;
    std::string FormatWaveHeaderLineQv3rt(const SYSTEMTIME& time, const CByteReader& record,
                                          int burst) const;
    std::string FormatWaveSampleLine(const CByteReader& record,
                                     const std::array<double, 4>& velocities, int burst,
                                     int ensemble) const;
    std::string FormatWaveSuvSampleLine(const CByteReader& record,
                                        const std::array<double, 4>& velocities, int burst,
                                        int ensemble) const;
    std::string FormatTimedWaveSampleLine(const SYSTEMTIME& sampleTime, const CByteReader& record,
                                          const std::array<double, 4>& velocities) const;
    std::string FormatTimedWaveSuvSampleLine(const SYSTEMTIME& sampleTime,
                                             const CByteReader& record,
                                             const std::array<double, 4>& velocities) const;
    std::string FormatWaveProfileDatLines(const CByteReader& record, int burst, int ensemble) const;
    std::string FormatWaveParameterLine(const CByteReader& record) const;
    std::string FormatWaveParameterLineShort(const CByteReader& record) const;
    std::string FormatWaveBandLine(const CByteReader& record) const;
    // The frequency line goes in front of the first record of the conversion.
    std::string FormatEnergySpectrumLines(const CByteReader& record);
    std::string FormatFourierLines(const CByteReader& record);
    std::string FormatFrequencyLine(const CByteReader& record) const;

    // Point-velocity, sensor and check records.
    std::string FormatPointVelocityLine(const SYSTEMTIME& time, const CByteReader& record);
    std::string FormatPointVelocityBurstLine(const SYSTEMTIME& time, const CByteReader& record,
                                             int burst, int ensemble);
    std::string FormatSensorRecordLine(const CByteReader& record) const;
    std::string FormatShortSensorRecordLine(const CByteReader& record) const;
    std::string FormatProbeCheckLines(const CByteReader& record, int exportFlags) const;
    // genuine: false when the checksum failed and the loop substituted the
    // record; temperature (degrees C) for the analog scaling.
    std::string FormatVelocimeterLine(const CByteReader& record, int burst, int ensemble,
                                      bool genuine, double temperature, bool endOfLine) const;
    std::string FormatVelocimeterSensorLine(const SYSTEMTIME& time, const CByteReader& record,
                                            bool genuine) const;
    std::string FormatVelocimeterBurstLine(const SYSTEMTIME& time, const CByteReader& record,
                                           int burst, bool endOfLine) const;
    std::string FormatProbeDistanceColumns() const;
    std::string FormatImuColumns(const CByteReader& record, bool endOfLine);
    std::string FormatImuAttitudeColumns(double heading, double pitch, double roll) const;
    std::string FormatLabVelocimeterLine(const CByteReader& record, int sampleIndex,
                                         int fileMark) const;
    std::string FormatRangeCheckLine(const SYSTEMTIME& time, const CByteReader& record, int cells,
                                     int beam) const;
    std::string FormatStageCheckLine(const CByteReader& record) const;
    std::string FormatStageCheckAstLine(const CByteReader& record, int burst, int ensemble) const;
    // Start of a conversion: title lines pending, 4 Hz milliseconds and the
    // extended IMU message counter from the start.
    void ResetRawLineState();
    // ---- NMEA-style sentences ----

    // Each builder takes a classic record (`available` bytes readable from
    // its sync byte; nothing past its size word is read) and returns the
    // finished sentences, each ending in "*HH\n". A field the record does
    // not hold prints as -9 in the field's own format.

    // "$PVSKI", "$PVSKS", then one "$PVSKC" per cell, of a current-profile
    // record 0x20, 0x21, 0x24, 0x28, 0x29 or 0x2A; "" for any other id.
    std::string FormatProfileNmeaSentences(const uint8_t* record, size_t available) const;
    // "$PVSKW" of a wave parameter record 0x60.
    std::string FormatWaveParameterNmeaSentence(const uint8_t* record, size_t available) const;
    // "$PVSKB" of a wave band record 0x61.
    std::string FormatWaveBandNmeaSentence(const uint8_t* record, size_t available) const;
    // "$PVSKE" of an energy spectrum record 0x62.
    std::string FormatEnergySpectrumNmeaSentence(const uint8_t* record, size_t available) const;
    // "$PVSKF" A1, B1, A2 and B2 of a Fourier coefficient record 0x63.
    std::string FormatFourierNmeaSentences(const uint8_t* record, size_t available) const;
    // "$PVSKI" from the converter's working state alone (ping records).
    std::string FormatInfoNmeaSentence() const;

    // ---- Profile text lines, csv lines and settings texts ----

    // time: the calendar parts of the record clock. The sensor columns of a
    // profile record, without a line feed.
    std::string FormatProfileSensorColumns(const SYSTEMTIME& time, const uint8_t* record,
                                           size_t available, int burstNumber,
                                           int ensembleCounter) const;
    // The ".dat" block: the sensor line with beams and cells, then one line
    // per cell.
    std::string FormatProfileDatLines(const SYSTEMTIME& time, const uint8_t* record,
                                      size_t available, int burstNumber, int ensembleCounter) const;
    // The ".csv" line, with the column-title line in front while the ".csv"
    // written flag is clear.
    std::string FormatProfileCsvLine(const SYSTEMTIME& time, const uint8_t* record,
                                     size_t available) const;
    // The current quality-control settings of a configuration.
    static std::string FormatCurrentQcSettings(const CKvConf& conf);
    // The seven-line text of a laboratory velocimeter burst header 0x50.
    static std::string FormatBurstHeaderText(const uint8_t* record, size_t available);
    // The ".csv" written flag: cleared at the start of each conversion and
    // set once the first ".csv" line (with its titles) is written.
    bool IsCsvWritten() const { return m_csvWritten != 0; }
    void SetCsvWritten(bool written) { m_csvWritten = written ? 1 : 0; }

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

    // ---- Raw text export state ----
    void ThrowGeneric(const std::string& message);
    void OpenOutput(int slot, const std::string& path, bool append);
    void EndOpenVelocityLine();
    void EndOfRecords(SConversionState& state);
    bool RunRecordLoop(SConversionState& state, uint64_t startPosition,
                       const ConvertProgress& progress);
    void WriteProfileLines(SConversionState& state, const uint8_t* record, int size, int beamBurst,
                           int sample);
    void HandleProfile(SConversionState& state, const uint8_t* record, int size, int& result);
    void HandleAveragedProfile(SConversionState& state, const uint8_t* record, int size, uint64_t p,
                               int& result);
    void HandleWave(SConversionState& state, const uint8_t* record, int size, bool genuine,
                    int& result);
    int WindowCheck(SConversionState& state, const SYSTEMTIME& clock);
    EHandling HandleInertial(SConversionState& state, const uint8_t* record, int size,
                             bool genuine);

    std::unique_ptr<CTextFileWriter[]> m_outputs;
    std::vector<std::string> m_openedOutputs;
    bool m_outputWritten[kOutCount] = {};
    bool m_velocityLineOpen = false;
    bool m_advHeaderWritten = false;
    std::string m_failureMessage;
    int32_t m_exportFlags = 0;
    int32_t m_enuFlag = 0;
    int32_t m_levCount = 0;
    int32_t m_insLineCount = 0;
    int32_t m_titlePending[2] = {1, 1};
    // The system-state log.
    struct SLogState {
        bool started = false;
        bool errorsFound = false;
        int wakeUp = 0;
        uint16_t previousError = 0;
        uint8_t previousStatus = 0;
        uint8_t firstStatus = 0;
        CSystemTime lastTime;
        uint16_t lastMilliseconds = 0;
        uint16_t lastError = 0;
        uint8_t lastStatus = 0;
    } m_log;
    // The time states of the two time checks.
    COleDateTime m_firstMeasurement;
    COleDateTime m_lastMeasurement;
    COleDateTime m_previousRecordTime;
    CSystemTime m_firstClock;
    CSystemTime m_lastClock;
    CSystemTime m_previousClock;
    bool m_clockTracked = false;
    uint64_t m_inputPosition = 0;  // the position after the record being handled
    uint64_t m_recordStart = 0;    // the position of the record being handled
    CCoordTrans m_coordTrans;
    // ---- Raw text lines: state of the line builders ----
    // Frequency line still to come in front of the first ".was" and ".wcf"
    // record.
    uint8_t m_energyTitlePending = 1;
    uint8_t m_fourierTitlePending = 1;
    // The 24-column wave-parameter line; nothing sets it.
    int32_t m_shortWaveParameters = 0;
    // The ".dat" lines of a velocimeter with an IMU in east, north and up.
    bool m_enuOutput = false;
    // 4 Hz sampling: the second of the last point-velocity record and the
    // milliseconds within it.
    int m_pointLastSecond = -1;
    int m_pointMilliseconds = 0;
    // IMU message counter extended to 16 bits; -1 before the first message.
    int m_imuLastCounter = -1;
    int m_imuCounterHigh = 0;
    // Probe state that the record loop keeps from the probe checks.
    struct SProbeState {
        bool valid = true;
        double soundSpeed = 1500.0;  // m/s
        float combined = 0.0f;       // sample index
        float estimates[4] = {};
        float firstDistance = 0.0f;    // mm
        float firstDifference = 0.0f;  // mm from the sampling volume
        float firstEstimates[4] = {};
        float latestDistance = 0.0f;
        float latestDifference = 0.0f;
        float latestEstimates[4] = {};
    } m_probe;
    // ---- State of the profile text lines ----
    int32_t m_csvWritten = 0;
    // Tests set the working state that opening a file would leave.
    friend struct CKvFileTestAccess;
    // An analog-input column: the count as "%5d", or scaled as "%5.1lf" when
    // the conversion asks for it and both inputs are set.
    std::string AnalogColumn(const CAnalogInput* input, int count, double temperature) const;
    // The single-point velocity line; isBurst: record 0x81 with its counters
    // and magnetometer.
    std::string FormatPointLine(const SYSTEMTIME& time, const CByteReader& record, bool isBurst,
                                int burst, int ensemble);
    // Tests set the converter state that opening and the conversion loop set.
    friend struct RawLinesTestAccess;
};
