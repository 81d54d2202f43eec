// The workspace document: the one document that ties a user's work together.
//
// It holds the paths of the open data set (the file the user opened, the
// raw plan file and the processed file beside it), the processing and view
// parameters, the header information of both files, the working records of
// a processing run and the state of the export writers. It has no frame and
// no view; the data documents and the application reach it through the
// application's workspace pointer. It embeds the wave record with its large
// buffers, so it is always created on the heap (through its template).
//
// The class is one header over several sources, one per concern:
//   ondrelguidoc.cpp            construction, framework, commands, services
//   ondrelguidoc_datafiles.cpp  locating the data set's files, file-name tests
//   ondrelguidoc_workspace.cpp  the workspace file (documents/workspacefile.h)
//   ondrelguidoc_processing.cpp the processing run
//   ondrelguidoc_reports.cpp    the header reports of the exports
//   ondrelguidoc_export.cpp     the export driver, the raw export and the
//                               processed current export
//   ondrelguidoc_waveexport.cpp the processed wave export
//   ondrelguidoc_mail.cpp       the support mail
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "documents/burstpipeline.h"
#include "documents/coreservices.h"
#include "documents/document.h"
#include "documents/processedfile.h"
#include "documents/procparam.h"
#include "platform/base/textfile.h"

class CFileError;
class CMailSender;
class CProgressWindow;

class COndrelGUIDoc : public CDocument {
  public:
    static constexpr const char* kClassName = "COndrelGUIDoc";
    // Processed export flags that start the processed current writer
    // (bits 1, 2, 3, 11, 12, 13, 16) and the wave writer (bits 20-26, 28).
    static constexpr uint32_t kCurrentExportMask = 0x1380E;
    static constexpr uint32_t kWaveExportMask = 0x17F00000;
    // The room for the last current-profile record that the run and the
    // processed current export keep: the longest processed profile (4 beams
    // and 256 cells), so that every record fits.
    static constexpr size_t kLastProfileRecordSize = 9232;

    // Every member at its initial value; the progress window is the
    // application's main frame.
    COndrelGUIDoc();
    ~COndrelGUIDoc() override;
    static std::unique_ptr<CDocument> CreateObject() { return std::make_unique<COndrelGUIDoc>(); }
    const char* GetRuntimeClassName() const override { return kClassName; }

    // ---- The workspace file (ondrelguidoc_workspace.cpp) ----
    // Storing writes the whole workspace file. Loading reads the whole file
    // first and changes nothing until it has read completely; then it takes
    // the paths, the file information and the parameters and creates the
    // templates' documents with their frames and views. The application's
    // loading-workspace state is set throughout. A file of another version
    // shows "Invalid or incompatible workspace file!" and fails the open
    // (CLoadRefused) with nothing read; a short or damaged file fails it as
    // damaged (CArchiveError), with nothing created.
    void Serialize(CArchive& ar) override;
    // True once a workspace file was read into the document: its parameters
    // are the user's saved ones, which the data read that follows keeps
    // (CAppServices::AppliesReadingDefaults).
    bool IsRestoredFromFile() const { return m_bRestoredFromFile; }

    // ---- Commands (the application calls them: the workspace document has
    // no view in the command route) ----
    // Save: asks for a name when the workspace has none.
    void SaveWorkspace();
    void SaveWorkspaceAs();

    // ---- The support mail (ondrelguidoc_mail.cpp) ----
    // Hands the support message (documents/supportmail.h) to the sender,
    // under a wait cursor. The attachment is the file of the data-file path;
    // when that is empty or the workspace is modified, a copy of the
    // workspace saved into a new temporary file ("afx..."), the modified
    // flag kept, which is removed once the mail client is done with it (a
    // copy that cannot be saved ends the call silently). A sender that
    // cannot start the mail client shows string 61840, a mail that fails
    // string 61842.
    void SendSupportMail(CMailSender& sender);
    // The support message with that file attached, the workspace left
    // alone (the support request hands its log file this way).
    void SendSupportMail(CMailSender& sender, const std::string& attachment);

    // ---- The data set's files (ondrelguidoc_datafiles.cpp) ----
    // Sets the data-file path and finds the raw (.klp) and processed (.klb)
    // files of the same name beside it; true when either was found. The
    // folder is listed and each name compared with the data file's name
    // exactly and by extension, without regard to case; only regular files
    // of non-zero size count. A later file of a kind (in name order)
    // replaces an earlier one. When both are found but do not belong
    // together, the one of the other kind than the given path is dropped and
    // its path cleared. A raw file without a processed file gets the
    // processed path derived from its own (processed found stays false).
    bool LocateDataFiles(const std::string& path);
    // True when both files open and their first 616 bytes are equal (the
    // hardware and head blocks and the user block up to the processing
    // settings); a file shorter than that never belongs.
    static bool FilesBelongTogether(const std::string& rawPath, const std::string& processedPath);
    // Tests of a path by its file's own name: the extension is ".klp",
    // ".hbf" or ".klb" / the name holds "_avgd." or "_avgd_" / the
    // extension is ".klb" / ".klp"; all without regard to case.
    static bool IsKnownDataFile(const std::string& path);
    static bool IsAveragedDataFile(const std::string& path);
    static bool IsProcessedDataFile(const std::string& path);
    static bool IsRawDataFile(const std::string& path);

    std::string GetDataFilePath() const { return m_strDataFilePath; }
    std::string GetRawFilePath() const { return m_strRawFilePath; }
    std::string GetProcessedFilePath() const { return m_strProcessedFilePath; }

    // ---- The processing run (ondrelguidoc_processing.cpp) ----
    // Sets up the record objects, the current quality library and the wave
    // library (on the calling thread) from the raw file information's
    // configuration; without a raw file the processed file's configuration
    // is copied over it first. The exports call it too. Always true.
    bool PrepareProcessing();
    // The two parameter objects into the configuration's user block, and the
    // default noise level of its family and head. Always true.
    bool WriteProcessingSettings(CKvConf& conf);
    // The run: the window of the raw plan file into the processed file. The
    // new file is written under a temporary name beside the old one and
    // moved into place only when complete, so a run that fails leaves the
    // old file as it was (and a mapping of it valid). False, with the
    // out-of-memory message when the system reports lack of memory, when
    // the processed path is empty, the plan file cannot be mapped, the file
    // cannot be written, or the configuration has more than 4 beams or 256
    // cells (with a message). Progress goes to the callback (may be empty)
    // by the file position over the bytes the chosen span should take.
    bool ProcessRawFile(const ProgressCallback& progress, const ProcessingRunOptions& options = {});
    // One current record of `available` bytes: its ensemble through the
    // quality library, then the record and its processed profile appended to
    // out. False, with nothing appended, when the record is no current
    // record or does not hold the configured beams x cells of each array it
    // is read for.
    bool ProcessCurrentRecord(const uint8_t* record, size_t available, ProcessedBytes& out);
    // The burst collected in the wave record through the wave library; its
    // records appended to out. True when records were written.
    bool ProcessWaveBurst(ProcessedBytes& out);
    // What the last run measured of itself.
    const ProcessingRunStats& GetProcessingStats() const { return m_processingStats; }

    // ---- Services for the processing run and the writers ----
    // CMyDocument::IsTimeInRange; an accepted time is kept as the last time
    // in the window, and as the first when none is kept yet (with its
    // milliseconds).
    bool IsInTimeWindow(const CSystemTime& time, const CSystemTime& start, const CSystemTime& end,
                        bool ignoreMilliseconds);
    static bool HasCurrentExportChoice(uint32_t flags) { return (flags & kCurrentExportMask) != 0; }
    static bool HasWaveExportChoice(uint32_t flags) { return (flags & kWaveExportMask) != 0; }
    // Closes every export output that is open; false when closing one of
    // them failed (its text may be incomplete).
    bool CloseCurrentExportFiles();
    // Without a raw file the processed file's configurations describe the
    // data set: the processed CKvConf and CConfig copied over the raw ones.
    void CopyProcessedConfigToRaw();

    // ---- Exports (ondrelguidoc_export.cpp, ondrelguidoc_waveexport.cpp) ----
    // The text exports of the open data set. Every output file is named by
    // the export base (MakeExportBase) and a suffix. A destination that is
    // empty, that is no existing folder, or that is the root folder ends an
    // export with a message before any file is created. Files are written
    // under their final names; an export that fails removes every file it
    // created (or emptied) in that call, and shows what failed.
    //
    // The driver behind the export dialogs' "Export": prepares the record
    // objects and both libraries as a processing run does, stores the
    // delimiter and the four options, then runs the raw export (raw) and the
    // processed writers that the flags choose (processed). Status-bar
    // progress and the wait cursor for the whole call. False when a writer
    // failed; then every file of the call is removed.
    bool ExportData(const COleDateTime& from, const COleDateTime& to, const std::string& folder,
                    int includeVelocityTime, int profileInterpolation, int rawPings,
                    int analogInputScaling, const std::string& delimiter, uint32_t flags, bool raw,
                    bool processed);
    // The raw plan file through the raw converter into the raw text set,
    // then, with flag 0x1, the header report ".hdr". The converter shows its
    // own messages.
    bool WriteRawExport(const COleDateTime& from, const COleDateTime& to, const std::string& folder,
                        int includeVelocityTime, int profileInterpolation, int rawPings,
                        int analogInputScaling, const std::string& delimiter, uint32_t flags,
                        const ProgressCallback& progress);
    // The processed file's current profiles into the "_p" text set, the
    // sentences file and the header report ".whr".
    bool WriteProcessedCurrentExport(const COleDateTime& from, const COleDateTime& to,
                                     const std::string& folder, int includeVelocityTime,
                                     int profileInterpolation, int rawPings, int analogInputScaling,
                                     const std::string& delimiter, uint32_t flags,
                                     const ProgressCallback& progress);
    // The processed file's wave bursts into the wave text files and ".whr".
    // A burst whose records mark no spectrum present is skipped and counted
    // (m_nSkippedBurstCount); the export goes on with the next one.
    bool WriteProcessedWaveExport(const COleDateTime& from, const COleDateTime& to,
                                  const std::string& folder, int includeVelocityTime,
                                  int profileInterpolation, int rawPings, int analogInputScaling,
                                  const std::string& delimiter, uint32_t flags,
                                  const ProgressCallback& progress);
    // Creates the processed current export's outputs that the flags choose
    // (the fourth per-beam file only for a profile record of more than 3
    // beams) and the CSV title line. False, with a message, when one cannot
    // be created; those already created stay open.
    bool OpenCurrentExportFiles(const std::string& base, uint32_t flags);
    // Reads on from the cursor until the profile record holds the next
    // ensemble to write: a current record of the window with its processed
    // profile, an ensemble of pings closed by the next ensemble's first ping
    // (which is read again to start that ensemble), or, with interpolation,
    // the mean of the last profile and this one standing in for a single
    // missing ensemble (this profile is then read again). False at the end.
    bool ReadNextCurrentExportRecord(const CSystemTime& from, const CSystemTime& to,
                                     CKvDataBuffer& cursor, int profileInterpolation, int rawPings);
    // The lines of the ensemble in the profile and sensor records into the
    // open outputs, with the document's delimiter and analog-input scaling
    // option. Throws CFileError.
    void WriteCurrentExportLines(uint32_t flags, int burst, int ensemble);
    // The "$PVSKI" sentence of the data set with its checksum and line end.
    std::string FormatInstrumentSentence();
    // Reads on from the cursor to the next burst of the window whose records
    // mark a spectrum present, into the wave record; bursts without one are
    // counted in m_nSkippedBurstCount. False at the end.
    bool ReadNextProcessedBurst(const CSystemTime& from, const CSystemTime& to,
                                CKvDataBuffer& cursor);
    // The wave library set up from the workspace's wave parameters, then the
    // mean direction and spread per frequency from the burst's Fourier
    // coefficients and its full directional spectra. Always true.
    bool PrepareFullDirSpectra();
    // The folder with a "/" appended when it does not end in one, then the
    // source file's name without its extension.
    static std::string MakeExportBase(const std::string& folder, const std::string& sourcePath);
    // The paths of the files the last export created, in order (none after
    // one that failed: those were removed).
    const std::vector<std::string>& GetExportCreatedFiles() const { return m_exportCreatedFiles; }

    // ---- Header reports (ondrelguidoc_reports.cpp) ----
    // "[" base + the source's extension "]", the statistics, the hardware
    // and deployment configuration, and a line end. Without a raw plan file
    // the processed file's configuration is copied over the raw one first.
    std::string BuildHeaderReport(const std::string& base, uint32_t flags, bool waveStatistics);
    // The export's counters and the first and last time in the window (taken
    // from the raw file's streams while no run or export has set them).
    std::string BuildStatisticsReport(uint32_t flags, bool waveStatistics);
    static std::string BuildHardwareReport(const CKvConf& conf, const CQv3rtConfig& config);
    // The columns of every file that the flags choose, for the raw deployment
    // model and the include-velocity-time option.
    std::string BuildDataFileFormatReport(const std::string& base, uint32_t flags,
                                          bool rawPings) const;

    // ---- Data set ----
    std::string m_strDataFilePath;
    std::string m_strRawFilePath;
    std::string m_strProcessedFilePath;

    // ---- Parameters ----
    CProfProcParam m_profProcParam;
    CWaveProcParam m_waveProcParam;
    CViewSettings m_viewSettings;

    // The window that shows the writers' and the run's progress; not owned.
    CProgressWindow* m_pMainFrame = nullptr;

    // Written by LocateDataFiles (the processed flag also by a processing
    // run); read by the application's read and update logic and the writers.
    bool m_bRawFileFound = false;
    bool m_bAveragedData = false;
    bool m_bProcessedFileFound = false;

    // Statistics of the exports, shown by the header report.
    int32_t m_nMeasurementCount = 0;
    int32_t m_nChecksumErrorCount = 0;
    int32_t m_nWaveBurstCount = 0;
    int32_t m_nBadBurstCount = 0;

    // Header information, filled by the data documents' loads.
    CFileInfo m_rawFileInfo;
    CFileInfo m_processedFileInfo;

    // The first and last record times that IsInTimeWindow accepted.
    CSystemTime m_firstTimeInWindow;
    CSystemTime m_lastTimeInWindow;

    // The classic blocks that a processing run fills and writes at the start
    // of the processed file.
    uint8_t m_userBlock[kUserBlockSize] = {};
    uint8_t m_hardwareBlock[kHardwareBlockSize] = {};
    uint8_t m_headBlock[kHeadBlockSize] = {};

    // Working records of a processing run and of the exports.
    CProfileData m_profileData;
    CSensorData m_sensorData;
    CWaveDataEx m_waveData;
    CurrentDataInfo m_qcDataInfo{};
    CurrentQcSettings m_qcSettings{};
    CurrentQcEnsemble m_qcEnsemble{};
    CurrentQcFlags m_qcFlags{};
    CurrentQcResult m_qcResult{};
    uint8_t m_defaultNoiseLevel = 0;  // counts
    // The parameters the last preparation handed to the wave library.
    WaveProcParRecord m_waveProcRecord{};
    ProcessingRunStats m_processingStats;
    uint8_t m_lastProfileRecord[kLastProfileRecordSize] = {};
    CSystemTime m_exportTime;

    // Export state: the dialogs' last choices.
    uint32_t m_rawExportFlags = 0;
    uint32_t m_processedExportFlags = 0;
    std::string m_strExportFolder;
    std::string m_strDelimiter = ";";
    int32_t m_nIncludeVelocityTime = 1;
    int32_t m_nProfileInterpolation = 0;
    int32_t m_nAnalogInputScaling = 0;
    int32_t m_nRawPings = 0;
    CAnalogInput m_analogInput1;
    CAnalogInput m_analogInput2;

    // Outputs of the processed current export: the header report, three
    // groups of one file per beam, and four single files.
    static constexpr int kExportGroups = 3;
    static constexpr int kExportBeams = 4;
    static constexpr int kExportSingles = 4;
    CTextFileWriter m_headerReportFile;
    CTextFileWriter m_beamExportFiles[kExportGroups][kExportBeams];
    CTextFileWriter m_singleExportFiles[kExportSingles];
    // Bursts of the last processed wave export that held no spectrum.
    int32_t m_nSkippedBurstCount = 0;

  private:
    // The support message with the attachment; a temporary attachment is
    // removed once the mail client is done with it.
    void SendMail(CMailSender& sender, const std::string& attachment,
                  const std::string& temporary);
    // Progress of an export loop: the cursor position over the bytes that
    // the window should take, reported when the whole percentage grows.
    struct SExportProgress {
        ProgressCallback callback;
        double expectedBytes = 1.0;
        int last = 0;
        void Start();
        void Step(uint64_t position);
        void Finish();
    };
    // expected bytes = mapped size x (to - from) / the span of the processed
    // file's first stream (the mapped size when that span is unknown).
    SExportProgress MakeExportProgress(const ProgressCallback& progress, uint64_t mappedSize,
                                       const CSystemTime& from, const CSystemTime& to) const;
    // Maps and locks the processed file; the view. Throws CFileError.
    const uint8_t* MapProcessedFile(CMemMapFile& map) const;
    // The processed file mapped and locked for one export loop, a cursor
    // over it (the stream's interval, at least 1, and the profile record's
    // beams and cells) and the loop's progress. Throws CFileError; the
    // mapping goes with the object.
    struct SProcessedExportRead {
        SProcessedExportRead(const COndrelGUIDoc& doc, const CDataInfo& stream,
                             const ProgressCallback& callback, const CSystemTime& from,
                             const CSystemTime& to);
        CMemMapFile map;
        const uint8_t* view;
        CKvDataBuffer cursor;
        SExportProgress progress;
    };
    // The header report of a processed export: the report with the wave
    // statistics, the wave processing configuration (with the wave
    // parameters' flag), the current quality settings of the processed
    // file and the data-file-format report.
    std::string BuildProcessedExportReport(const std::string& base, uint32_t flags, int rawPings);
    // The file errors of a writer: the out-of-memory message, or the file
    // and its cause.
    static void ReportExportFileError(const CFileError& error);
    // The profile that stands in for one missing ensemble, from the kept
    // last profile and this one, into the profile and sensor records; false
    // when the two cannot be averaged.
    bool InterpolateMissingProfile(const uint8_t* source, size_t sourceSize, const uint8_t* profile,
                                   size_t profileSize);
    // Creates (empties) an output file and records it as created by this
    // export. Throws CFileError.
    void CreateExportFile(CTextFileWriter& file, const std::string& path);
    // Removes the files created by the export since the mark.
    void RemoveExportFiles(size_t mark);
    // False, with a message, for an empty destination, one that is no
    // existing folder, or the root folder.
    static bool CheckExportFolder(const std::string& folder);
    // The ensemble counters that the line writers print: -1 unless the
    // records carry them or raw pings are written.
    void ExportCounters(int rawPings, int& burst, int& ensemble) const;

    // Paths of the files the export created, in order.
    std::vector<std::string> m_exportCreatedFiles;
    // The processed current export: the position of a record to be read
    // again (an ensemble's closing ping, or a profile after its
    // interpolated forerunner), -1 for none; and the kept source record of
    // the last profile for interpolation, with the length of the kept
    // processed profile.
    int64_t m_exportRereadPosition = -1;
    std::vector<uint8_t> m_lastSourceRecord;
    size_t m_lastProfileRecordLength = 0;

    bool m_bRestoredFromFile = false;
};

// The export writers' progress callback: the percentage to the main frame's
// status-bar progress.
void ReportExportProgress(int percent);
