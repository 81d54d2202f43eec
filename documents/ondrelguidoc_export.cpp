// COndrelGUIDoc: the export driver, the raw export and the processed current
// export.
//
// Every text export writes its lines through CTextFileWriter (large buffers,
// every "\n" stored as CR LF) under its final name, since other tools look
// for the files there. An export that fails removes every file it created
// in that call, so that no half-written set looks complete.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "documents/appservices.h"
#include "documents/ondrelguidoc.h"
#include "documents/processedfile.h"
#include "platform/base/fileerror.h"
#include "platform/base/format.h"
#include "platform/base/userprompt.h"

namespace fs = std::filesystem;

namespace {

// The velocity, amplitude, sensor, correlation, profile, CSV and sentence bits add up to 0x1380E,
// which is kCurrentExportMask. The header bit 0x1 is outside that mask, so on its own it does not
// start the processed current writer. A new output of that writer needs its bit in the mask too.
constexpr uint32_t kFlagHeaderFile = 0x1;
constexpr uint32_t kFlagHeaderReport = 0x8000000;
constexpr uint32_t kFlagWaveParameters = 0x100000;
constexpr uint32_t kFlagVelocity = 0x2;
constexpr uint32_t kFlagAmplitude = 0x4;
constexpr uint32_t kFlagSensor = 0x8;
constexpr uint32_t kFlagCorrelation = 0x800;
constexpr uint32_t kFlagProfile = 0x1000;
constexpr uint32_t kFlagCsv = 0x2000;
constexpr uint32_t kFlagNmea = 0x10000;

// The outputs of the processed current export in the order they are
// created: the header report, the three per-beam groups, the four singles.
enum EOutputKind { kHeaderFile, kBeamGroup, kSingleFile };
// One output choice: the flag that asks for it, the kind of member that holds its file, the slot
// in that member's array and the text appended to the export base. The index has no use for
// kHeaderFile, which is a single member.
struct CurrentOutput {
    uint32_t flag;
    EOutputKind kind;
    int index;  // group or single file
    const char* suffix;
};
// These values index the first dimension of m_beamExportFiles, and the next enum's index
// m_singleExportFiles. Another value needs kExportGroups or kExportSingles raised with it, or the
// access runs past the array.
enum { kVelocityGroup, kAmplitudeGroup, kCorrelationGroup };
enum { kSensorFile, kProfileFile, kCsvFile, kSentenceFile };
// OpenCurrentExportFiles walks this table from top to bottom, so its order is also the order of
// the created-files list. A row only creates a file; its lines come from a matching branch in
// WriteCurrentExportLines.
constexpr CurrentOutput kCurrentOutputs[] = {
    {kFlagHeaderFile, kHeaderFile, 0, ".whr"},
    {kFlagVelocity, kBeamGroup, kVelocityGroup, "_p.v"},
    {kFlagAmplitude, kBeamGroup, kAmplitudeGroup, "_p.a"},
    {kFlagCorrelation, kBeamGroup, kCorrelationGroup, "_p.c"},
    {kFlagSensor, kSingleFile, kSensorFile, "_p.sen"},
    {kFlagProfile, kSingleFile, kProfileFile, "_p.dat"},
    {kFlagCsv, kSingleFile, kCsvFile, "_p.csv"},
    {kFlagNmea, kSingleFile, kSentenceFile, "_p.nmea"},
};

// Current records of the processed file, each followed by its profile 0x6A.
bool IsExportCurrentRecord(uint8_t id) {
    // The profile id is not in the list, so a profile met by the outer search is passed over. A
    // profile is looked for only after an accepted current record, so an id missing here drops
    // that record together with its profile.
    switch (id) {
        case 0x01:
        case 0x20:
        case 0x21:
        case 0x24:
        case 0x2A:
        case 0x2B:
            return true;
        default:
            return false;
    }
}

// Keeps a beam count from the profile record inside the arrays of four files: 6 becomes 4 and a
// negative count becomes 0, which makes the beam loops do nothing.
int ClampBeams(int beams) { return std::clamp(beams, 0, COndrelGUIDoc::kExportBeams); }

// The bytes of the view from p to its end.
size_t BytesFrom(const CKvDataBuffer& cursor, const uint8_t* p) {
    // p must lie inside the cursor's view. Beyond its end the difference would be negative and
    // turn into a huge size_t.
    return static_cast<size_t>(cursor.GetData() + cursor.GetDataLength() - p);
}

void EraseLineEnds(std::string& s) {
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '\n' || c == '\r'; }),
            s.end());
}

}  // namespace

// A free function, so that it fits a ProgressCallback without a document. It asks the application
// for the frame at each call and does nothing when there is none.
void ReportExportProgress(int percent) {
    if (CProgressWindow* frame = GetApp().m_pMainFrame) frame->StepProgress(percent);
}

// ---------------------------------------------------------------------------
// Shared by the writers

std::string COndrelGUIDoc::MakeExportBase(const std::string& folder,
                                          const std::string& sourcePath) {
    // With folder "/data/out" and source "/in/dep.klb" the base is "/data/out/dep", and a folder
    // that already ends in a slash gets no second one. An empty folder would give "/", which is
    // why the writers call CheckExportFolder first.
    std::string base = folder;
    if (base.empty() || base.back() != '/') base += '/';
    return base + CSplitPath(sourcePath.c_str()).GetFname();
}

bool COndrelGUIDoc::CheckExportFolder(const std::string& folder) {
    if (folder.empty()) {
        ShowMessage("Please choose the folder to export to.", PromptButtons::Ok, PromptIcon::Error);
        return false;
    }
    // With an error code the filesystem calls report failure through it and do not throw, so a
    // folder that cannot be examined ends in a message like one that does not exist.
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        ShowMessage(folder + "\rThe folder does not exist.", PromptButtons::Ok, PromptIcon::Error);
        return false;
    }
    // Resolving links and ".." first makes a spelling such as "/tmp/.." compare equal to the root.
    // A path that cannot be resolved is refused in the same way.
    const fs::path canonical = fs::weakly_canonical(folder, ec);
    if (ec || canonical == canonical.root_path()) {
        ShowMessage(folder + "\rNo files are exported to the root folder.", PromptButtons::Ok,
                    PromptIcon::Error);
        return false;
    }
    return true;
}

void COndrelGUIDoc::CreateExportFile(CTextFileWriter& file, const std::string& path) {
    // The path is recorded only after Open has returned. When Open throws, the path stays out of
    // the list, and the cleanup does not remove a file that this export never opened.
    file.Open(path);
    m_exportCreatedFiles.push_back(path);
}

// The mark is the list's size before a writer began, so files of an earlier writer in the same
// call survive. The removed paths also leave the list, so a later RemoveExportFiles(0) from the
// driver does not try them again. A mark at the end of the list changes nothing.
void COndrelGUIDoc::RemoveExportFiles(size_t mark) {
    for (size_t i = mark; i < m_exportCreatedFiles.size(); ++i)
        std::remove(m_exportCreatedFiles[i].c_str());
    if (mark < m_exportCreatedFiles.size())
        m_exportCreatedFiles.erase(m_exportCreatedFiles.begin() + static_cast<std::ptrdiff_t>(mark),
                                   m_exportCreatedFiles.end());
}

void COndrelGUIDoc::ReportExportFileError(const CFileError& error) {
    if (error.GetOsError() == ENOMEM) {
        GetApp().ShowOutOfMemoryMessage(ENOMEM);
        return;
    }
    ShowMessage(error.GetFileName() + "\r" + error.ErrorText(), PromptButtons::Ok,
                PromptIcon::Error);
}

void COndrelGUIDoc::SExportProgress::Start() {
    last = 0;
    if (callback) callback(0);
}

void COndrelGUIDoc::SExportProgress::Step(uint64_t position) {
    // expectedBytes is at least 1, so the division is defined, and the cap covers an estimate that
    // was too small. With 2,000,000 expected bytes, position 500,000 gives 25 and position 510,000
    // still gives 25, which causes no second call. A cursor moved back for rereading never lowers
    // the value shown.
    const double percent = std::min(100.0, static_cast<double>(position) * 100.0 / expectedBytes);
    const int whole = static_cast<int>(percent);
    if (whole > last) {
        last = whole;
        if (callback) callback(whole);
    }
}

void COndrelGUIDoc::SExportProgress::Finish() {
    // The expected size is an estimate, so the loop may end below 100 percent; the last report is
    // therefore made without looking at the position.
    if (callback) callback(100);
}

COndrelGUIDoc::SExportProgress COndrelGUIDoc::MakeExportProgress(const ProgressCallback& progress,
                                                                 uint64_t mappedSize,
                                                                 const CSystemTime& from,
                                                                 const CSystemTime& to) const {
    SExportProgress p;
    p.callback = progress;
    const CDataInfo& s = m_processedFileInfo.m_stream1;
    // A missing first or last record time makes the span 0, and the estimate then stays at the
    // mapped size.
    const double fileSpan =
        s.m_firstRecordTime.IsNull() || s.m_lastRecordTime.IsNull()
            ? 0.0
            : static_cast<double>(s.m_lastRecordTime.DiffMilliseconds(s.m_firstRecordTime));
    const double span = static_cast<double>(to.DiffMilliseconds(from));
    double expected = static_cast<double>(mappedSize);
    // Assumes that the bytes are spread evenly over time: a file of 10,000,000 bytes spanning 10
    // hours gives 2,000,000 for a window of 2 hours. A window of zero or negative length leaves
    // the mapped size.
    if (fileSpan > 0.0 && span > 0.0) expected = expected * span / fileSpan;
    p.expectedBytes = std::max(expected, 1.0);
    return p;
}

const uint8_t* COndrelGUIDoc::MapProcessedFile(CMemMapFile& map) const {
    if (!map.MapFile(m_strProcessedFilePath)) {
        // errno is copied at once, before building the exception can run other library calls that
        // change it.
        const int err = errno;
        throw CFileError(CFileError::CauseFromErrno(err), err, m_strProcessedFilePath);
    }
    const uint8_t* view = map.Lock(CMemMapFile::kWaitForever);
    if (!view) throw CFileError(CFileError::LockViolation, 0, m_strProcessedFilePath);
    return view;
}

// The initializers rely on the declaration order map, view, cursor, progress: mapping must come
// before GetViewLength is asked, and the cursor needs the view. Reordering the members would break
// this. The beams and cells come from the document's profile record, which must be set up before.
// The view and cursor are valid only as long as this object lives.
COndrelGUIDoc::SProcessedExportRead::SProcessedExportRead(const COndrelGUIDoc& doc,
                                                          const CDataInfo& stream,
                                                          const ProgressCallback& callback,
                                                          const CSystemTime& from,
                                                          const CSystemTime& to)
    : view(doc.MapProcessedFile(map)),
      cursor(view, map.GetViewLength(), std::max(stream.m_interval, 1),
             doc.m_profileData.GetNumberOfBeams(), doc.m_profileData.GetNumberOfCells()),
      progress(doc.MakeExportProgress(callback, map.GetViewLength(), from, to)) {}

std::string COndrelGUIDoc::BuildProcessedExportReport(const std::string& base, uint32_t flags,
                                                      int rawPings) {
    // This part must be built first: without a raw file it copies the processed configuration over
    // the raw one, and the column report at the end reads the raw deployment model.
    std::string text = BuildHeaderReport(base, flags, true);
    if (flags & kFlagWaveParameters) text += m_waveData.FormatProcessingConfig(true);
    text += CKvFile::FormatCurrentQcSettings(m_processedFileInfo.m_conf);
    text += BuildDataFileFormatReport(base, flags, rawPings != 0);
    return text;
}

// ---------------------------------------------------------------------------
// The driver

bool COndrelGUIDoc::ExportData(const COleDateTime& from, const COleDateTime& to,
                               const std::string& folder, int includeVelocityTime,
                               int profileInterpolation, int rawPings, int analogInputScaling,
                               const std::string& delimiter, uint32_t flags, bool raw,
                               bool processed) {
    CWaitCursor wait;
    // Tested before BeginProgress, because this return does not pass through the lambda that ends
    // the progress display.
    if (!CheckExportFolder(folder)) return false;
    m_pMainFrame = GetApp().m_pMainFrame;
    if (m_pMainFrame) m_pMainFrame->BeginProgress("Exporting data...  ");
    // Once the progress has begun, the returns go through here, so it is ended on success and on
    // failure. Removing from mark 0 also takes the files of a writer that had succeeded before
    // another one failed.
    auto end = [this](bool ok) {
        if (!ok) RemoveExportFiles(0);
        if (m_pMainFrame) m_pMainFrame->EndProgress();
        return ok;
    };
    // The options stay with the document for the next export and for the
    // reports' column lists.
    m_strDelimiter = delimiter;
    m_nIncludeVelocityTime = includeVelocityTime;
    m_nProfileInterpolation = profileInterpolation;
    m_nRawPings = rawPings;
    m_nAnalogInputScaling = analogInputScaling;
    m_strExportFolder = folder;
    // Must happen before a writer runs. Otherwise a failure would make RemoveExportFiles(0) delete
    // the files of the previous, successful export.
    m_exportCreatedFiles.clear();
    if (!PrepareProcessing()) return end(false);

    const ProgressCallback progress = ReportExportProgress;
    if (raw) {
        // Instruments with the serial suffix record single pings.
        const int pings = GetApp().m_bSerialSuffixA ? 1 : rawPings;
        if (!WriteRawExport(from, to, folder, includeVelocityTime, profileInterpolation, pings,
                            analogInputScaling, delimiter, flags, progress))
            return end(false);
    }
    if (processed) {
        // The two writers are chosen independently and may both run; the first failure ends the
        // call. When the flags choose neither, the processed part writes nothing and counts as a
        // success.
        if (HasCurrentExportChoice(flags) &&
            !WriteProcessedCurrentExport(from, to, folder, includeVelocityTime,
                                         profileInterpolation, rawPings, analogInputScaling,
                                         delimiter, flags, progress))
            return end(false);
        if (HasWaveExportChoice(flags) &&
            !WriteProcessedWaveExport(from, to, folder, includeVelocityTime, profileInterpolation,
                                      rawPings, analogInputScaling, delimiter, flags, progress))
            return end(false);
    }
    return end(true);
}

// ---------------------------------------------------------------------------
// The raw export

bool COndrelGUIDoc::WriteRawExport(const COleDateTime& from, const COleDateTime& to,
                                   const std::string& folder, int includeVelocityTime,
                                   int profileInterpolation, int rawPings, int analogInputScaling,
                                   const std::string& delimiter, uint32_t flags,
                                   const ProgressCallback& progress) {
    if (!CheckExportFolder(folder)) return false;
    const std::string base = MakeExportBase(folder, m_strRawFilePath);
    const size_t mark = m_exportCreatedFiles.size();

    auto converter = std::make_unique<CKvFile>();
    std::string path = m_strRawFilePath;
    if (!converter->OpenDataFile(path, CKvFile::kModeRead | CKvFile::kTypeBinary, 1, 1, 0))
        return false;
    converter->SetAnalogInputs(&m_analogInput1, &m_analogInput2);
    COleDateTime start(from), stop(to);
    // The converter takes a file's path and drops its extension: given the
    // base with the source's extension, its files carry exactly the base,
    // also for a name that holds a dot. The time checks stay off: the file
    // was accepted when it was opened, and an export offers no truncated
    // copy.
    const bool converted = converter->ConvertToAscii(
        base + CSplitPath(m_strRawFilePath.c_str()).GetExt(), 0, &start, &stop,
        static_cast<int>(flags), 0, 1, includeVelocityTime, profileInterpolation, rawPings, 1,
        analogInputScaling, 0, delimiter.c_str(), progress);
    // Taken over before the result is tested, so that the files a failed conversion left behind
    // are known and can be removed.
    for (const std::string& created : converter->GetOpenedOutputPaths())
        m_exportCreatedFiles.push_back(created);
    if (!converted) {
        converter->Close();
        RemoveExportFiles(mark);
        return false;
    }
    if (converter->IsOpen()) {
        // The counters have to be fetched while the converter is open and before the header report
        // below is built, because its statistics part prints them.
        m_nMeasurementCount = converter->GetMeasurementCount();
        m_nChecksumErrorCount = converter->GetChecksumErrorCount();
        converter->Close();
    }
    converter.reset();

    if (flags & kFlagHeaderFile) {
        try {
            // The writer lives inside the try block: when a write throws, it is destroyed before
            // the handler removes the file. The explicit Close keeps an error from the last buffer
            // within reach of the handler.
            CTextFileWriter header;
            CreateExportFile(header, base + ".hdr");
            header.Write(BuildHeaderReport(base, flags, false));
            header.Write(BuildDataFileFormatReport(base, flags, rawPings != 0));
            header.Close();
        } catch (const CFileError& e) {
            ReportExportFileError(e);
            RemoveExportFiles(mark);
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// The processed current export

bool COndrelGUIDoc::OpenCurrentExportFiles(const std::string& base, uint32_t flags) {
    // The fourth file of a group only for a profile of four beams.
    const int beams = ClampBeams(m_profileData.GetNumberOfBeams());
    try {
        // On a failure the outputs opened so far stay open and listed; WriteProcessedCurrentExport
        // closes and removes them through its own failure path.
        for (const CurrentOutput& o : kCurrentOutputs) {
            if (!(flags & o.flag)) continue;
            const std::string path = base + o.suffix;
            switch (o.kind) {
                case kHeaderFile:
                    CreateExportFile(m_headerReportFile, path);
                    break;
                case kBeamGroup:
                    // The suffix gets the beam number counted from 1: three beams with the
                    // velocity flag create "_p.v1", "_p.v2" and "_p.v3" behind the base.
                    for (int i = 0; i < beams; ++i)
                        CreateExportFile(m_beamExportFiles[o.index][i],
                                         path + std::to_string(i + 1));
                    break;
                case kSingleFile:
                    CreateExportFile(m_singleExportFiles[o.index], path);
                    // The title line goes in right after creation, ahead of the rows. It uses
                    // m_strDelimiter, so the caller must have stored the delimiter before opening
                    // the files.
                    if (o.index == kCsvFile)
                        m_singleExportFiles[o.index].Write(
                            m_profileData.FormatCsvHeader(m_strDelimiter.c_str()));
                    break;
            }
        }
    } catch (const CFileError& e) {
        ReportExportFileError(e);
        return false;
    }
    return true;
}

void COndrelGUIDoc::ExportCounters(int rawPings, int& burst, int& ensemble) const {
    // Set again at each call, so a caller that reuses its variables does not print counters of an
    // earlier ensemble.
    burst = ensemble = -1;
    if (m_profileData.m_setup.highResolution || rawPings) {
        burst = m_profileData.m_burstCounter;
        ensemble = m_profileData.m_recordCounter;
    }
}

bool COndrelGUIDoc::WriteProcessedCurrentExport(
    const COleDateTime& from, const COleDateTime& to, const std::string& folder,
    int /*includeVelocityTime*/, int profileInterpolation, int rawPings, int analogInputScaling,
    const std::string& delimiter, uint32_t flags, const ProgressCallback& progress) {
    // When both exports run in one call, this drops the raw export's counts, whose header report
    // has been written by then. The measurement count then grows with each ensemble written here.
    m_nMeasurementCount = 0;
    m_nChecksumErrorCount = 0;
    if (m_strProcessedFilePath.empty()) return false;
    if (!CheckExportFolder(folder)) return false;
    m_strDelimiter = delimiter;
    m_nAnalogInputScaling = analogInputScaling;
    const CSystemTime start(from), stop(to);
    const std::string base = MakeExportBase(folder, m_strProcessedFilePath);
    const size_t mark = m_exportCreatedFiles.size();
    // Closes before removing, so that no open writer still holds buffered text for a deleted file.
    // The mark spares the raw export's files here; the driver removes those itself.
    auto fail = [&] {
        CloseCurrentExportFiles();
        RemoveExportFiles(mark);
        return false;
    };
    if (!OpenCurrentExportFiles(base, flags)) return fail();

    const CAppServices& app = GetApp();
    const bool newer = app.m_bQv3rtPlatform;
    // The newer instruments record pings; unless the raw pings are asked
    // for, the pings of each ensemble are averaged into one profile.
    const bool gathering = newer && !app.m_bSerialSuffixA && !rawPings;
    // The sums are cleared for raw pings as well, not just for averaging, so nothing gathered by
    // an earlier run or export enters the first ensemble.
    if (newer && !app.m_bSerialSuffixA) {
        m_profileData.ClearData();
        m_sensorData.ClearSums();
    }
    // ReadNextCurrentExportRecord reads this flag back to learn whether it is gathering, so it has
    // to be set before the loop starts.
    m_profileData.m_averaging = gathering ? 1 : 0;
    m_sensorData.m_averaging = gathering;
    // Nothing of an earlier export is interpolated with this one.
    m_exportTime.Clear();
    m_exportRereadPosition = -1;
    m_lastSourceRecord.clear();
    m_lastProfileRecordLength = 0;

    try {
        // Created inside the try block, so a mapping error reaches the handlers below, and the
        // processed file is unmapped before they run or the outputs are closed.
        SProcessedExportRead read(*this, m_processedFileInfo.m_stream1, progress, start, stop);
        CKvDataBuffer& cursor = read.cursor;
        SExportProgress& p = read.progress;
        p.Start();
        int burst = -1, ensemble = -1;
        while (ReadNextCurrentExportRecord(start, stop, cursor, profileInterpolation, rawPings)) {
            // While gathering, the reader also returns after a ping that was merely added. For
            // pings A1, A2 and B1, the first two return with pings outstanding and write nothing;
            // B1 closes ensemble A, the count is 0 and the lines are written.
            if (!gathering || m_profileData.GetPingsOutstanding() == 0) {
                ExportCounters(rawPings, burst, ensemble);
                ++m_nMeasurementCount;
                WriteCurrentExportLines(flags, burst, ensemble);
            }
            p.Step(static_cast<uint64_t>(cursor.Tell()));
        }
        // An ensemble is closed by the first ping of the next one, which the last ensemble does
        // not have. Its averages are therefore computed here and its lines written as in the loop.
        if (gathering && m_profileData.GetPingsOutstanding() > 0) {
            // The ensemble that the end of the data left open.
            m_profileData.ComputeAverages(newer);
            m_sensorData.ComputeAverages();
            ExportCounters(rawPings, burst, ensemble);
            ++m_nMeasurementCount;
            WriteCurrentExportLines(flags, burst, ensemble);
        }
        // Built after the loop, because the counters and the first and last time in the window are
        // complete only now. Flag 0x1 creates this file and flag 0x8000000 fills it, so the report
        // needs both.
        if ((flags & kFlagHeaderReport) && m_headerReportFile.IsOpen())
            m_headerReportFile.Write(BuildProcessedExportReport(base, flags, rawPings));
        // Write errors of the last buffers are the export's too.
        auto flush = [](CTextFileWriter& f) {
            if (f.IsOpen()) f.Flush();
        };
        flush(m_headerReportFile);
        for (auto& group : m_beamExportFiles)
            for (CTextFileWriter& f : group) flush(f);
        for (CTextFileWriter& f : m_singleExportFiles) flush(f);
        // Reported after the flushes, so 100 percent is not shown for text that then fails to be
        // written.
        p.Finish();
    } catch (const CFileError& e) {
        ReportExportFileError(e);
        return fail();
    } catch (const std::bad_alloc&) {
        GetApp().ShowOutOfMemoryMessage(ENOMEM);
        return fail();
    }
    // CloseCurrentExportFiles has tried every output even when one failed, so only the removal is
    // left to do here.
    if (!CloseCurrentExportFiles()) {
        ShowMessage(base + "\rThe export files could not be closed.", PromptButtons::Ok,
                    PromptIcon::Error);
        RemoveExportFiles(mark);
        return false;
    }
    return true;
}

bool COndrelGUIDoc::ReadNextCurrentExportRecord(const CSystemTime& from, const CSystemTime& to,
                                                CKvDataBuffer& cursor, int profileInterpolation,
                                                int /*rawPings*/) {
    const bool newer = GetApp().m_bQv3rtPlatform;
    const bool gathering = m_profileData.m_averaging != 0;
    for (;;) {
        // Set at the start of each turn, since the search for a profile further down narrows the
        // cursor to that one type.
        cursor.SetWantedType(CKvDataBuffer::kAnyRecord);
        const uint8_t* record = cursor.NextRecord();
        if (!record) return false;
        const size_t available = BytesFrom(cursor, record);
        if (!IsExportCurrentRecord(record[1])) continue;
        const CSystemTime time = GetRecordTime(record, available);
        // A record outside the window is skipped and does not end the search, so the scan runs on
        // to the end of the data. An accepted one also updates the first and last time that the
        // reports print.
        if (!IsInTimeWindow(time, from, to, true)) continue;
        const int64_t position = record - cursor.GetData();
        // Compared before the mark is cleared. Clearing it at once makes the mark good for a
        // single rereading, so later records are treated normally.
        const bool again = position == m_exportRereadPosition;
        m_exportRereadPosition = -1;
        const size_t size = static_cast<size_t>(GetRecordSizeFromHeader(record, available));
        // A record that the profile record refuses (counts beyond its
        // arrays) makes no ensemble.
        if (!m_profileData.AddRecord(nullptr, record, size, newer)) continue;
        // Comes after the profile record has accepted the data, so that a refused record does not
        // leave the two records describing different ensembles.
        m_sensorData.AddRecord(nullptr, record, size);
        if (gathering && m_profileData.GetPingsOutstanding() == 0) {
            // This ping closed the ensemble gathered before it without being
            // added: it is read again as the first ping of the next.
            if (!again) {
                // Done on the first reading only: a ping that still leaves nothing outstanding
                // when read again would otherwise send the cursor back without end.
                m_exportRereadPosition = position;
                cursor.Seek(position);
            }
            return true;
        }
        const std::streampos afterRecord = cursor.Tell();

        // The search may pass over further current records, which is why the times are compared
        // below. If record A has no profile and B follows with one, the search from A finds B's
        // profile, the times differ, and the cursor returns to just behind A so that B is read
        // with its own profile.
        cursor.SetWantedType(kProcessedProfileId);
        const uint8_t* profile = cursor.NextRecord();
        cursor.SetWantedType(CKvDataBuffer::kAnyRecord);
        if (!profile) return false;
        const size_t profileAvailable = BytesFrom(cursor, profile);
        const CSystemTime profileTime = GetRecordTime(profile, profileAvailable);
        if (profileTime.IsNull() || profileTime != time) {
            // Not this record's profile: the search goes on after the record,
            // so that the next record keeps its own.
            cursor.Seek(afterRecord);
            continue;
        }
        const size_t profileSize =
            static_cast<size_t>(GetRecordSizeFromHeader(profile, profileAvailable));

        // Not combined with gathering, where the records hold a running average and not one
        // profile. The interval is compared in seconds and comes from the raw configuration, which
        // PrepareProcessing fills from the processed file when there is no raw file.
        if (profileInterpolation && !gathering) {
            const int64_t interval = m_rawFileInfo.m_config.measurementInterval;
            if (!again && !m_exportTime.IsNull()) {
                const int64_t gap = profileTime.DiffMilliseconds(m_exportTime) / 1000;
                if (gap > interval && gap < 3 * interval &&
                    InterpolateMissingProfile(record, size, profile, profileSize)) {
                    // The stand-in is written first; this record follows.
                    m_exportRereadPosition = position;
                    cursor.Seek(position);
                    return true;
                }
            }
            m_lastSourceRecord.assign(record, record + size);
            m_lastProfileRecordLength = 0;
            if (profileSize <= kLastProfileRecordSize) {
                std::copy(profile, profile + profileSize, m_lastProfileRecord);
                m_lastProfileRecordLength = profileSize;
            }
            m_exportTime = profileTime;
        }
        m_profileData.AddRecord(nullptr, profile, profileSize, newer);
        return true;
    }
}

bool COndrelGUIDoc::InterpolateMissingProfile(const uint8_t* source, size_t sourceSize,
                                              const uint8_t* profile, size_t profileSize) {
    // Equal lengths are required because the records are averaged position by position. The test
    // also fails while nothing is kept, and it bounds the copy from m_lastProfileRecord below.
    if (m_lastSourceRecord.size() != sourceSize || m_lastProfileRecordLength != profileSize)
        return false;
    // The mean is formed in copies, so the kept records stay as they were read, and a failed
    // average leaves the profile and sensor records untouched.
    std::vector<uint8_t> meanSource(m_lastSourceRecord);
    std::vector<uint8_t> meanProfile(m_lastProfileRecord, m_lastProfileRecord + profileSize);
    const CConfig& model = m_rawFileInfo.m_config;
    if (CKvFile::AverageProfileRecords(meanSource.data(), source, model.beams, model.cells) < 0 ||
        !AverageProcessedProfileRecords(meanProfile.data(), profileSize, profile, profileSize))
        return false;
    const bool newer = GetApp().m_bQv3rtPlatform;
    if (!m_profileData.AddRecord(nullptr, meanSource.data(), sourceSize, newer)) return false;
    m_sensorData.AddRecord(nullptr, meanSource.data(), sourceSize);
    m_profileData.AddRecord(nullptr, meanProfile.data(), profileSize, false);
    return true;
}

void COndrelGUIDoc::WriteCurrentExportLines(uint32_t flags, int burst, int ensemble) {
    // The beam count is that of the current record, while the files were opened for the count at
    // the start. The IsOpen tests below skip a beam for which no file was created.
    const int beams = ClampBeams(m_profileData.GetNumberOfBeams());
    for (int i = 0; i < beams; ++i) {
        if ((flags & kFlagVelocity) && m_beamExportFiles[kVelocityGroup][i].IsOpen())
            m_beamExportFiles[kVelocityGroup][i].Write(
                m_profileData.FormatVelocityLine(i, burst, ensemble));
        if ((flags & kFlagAmplitude) && m_beamExportFiles[kAmplitudeGroup][i].IsOpen())
            m_beamExportFiles[kAmplitudeGroup][i].Write(
                m_profileData.FormatAmplitudeLine(i, burst, ensemble));
        if ((flags & kFlagCorrelation) && m_beamExportFiles[kCorrelationGroup][i].IsOpen())
            m_beamExportFiles[kCorrelationGroup][i].Write(
                m_profileData.FormatCorrelationLine(i, burst, ensemble));
    }
    const bool scaled = m_nAnalogInputScaling != 0;
    if ((flags & kFlagSensor) && m_singleExportFiles[kSensorFile].IsOpen())
        m_singleExportFiles[kSensorFile].Write(
            m_sensorData.FormatSensorLine(m_analogInput1, m_analogInput2, scaled, burst, ensemble));
    if ((flags & kFlagProfile) && m_singleExportFiles[kProfileFile].IsOpen()) {
        std::string header =
            m_sensorData.FormatSensorLine(m_analogInput1, m_analogInput2, scaled, burst, ensemble);
        // Drops the line end so that the beam and cell counts continue the sensor line. For 3
        // beams and 20 cells the text " 3  20" and a new line end follow, and the cell table comes
        // below.
        if (!header.empty() && header.back() == '\n') header.pop_back();
        StrAppendFormat(header, "%s%1d%s%3d\n", " ", m_profileData.GetNumberOfBeams(), " ",
                        m_profileData.GetNumberOfCells());
        CTextFileWriter& f = m_singleExportFiles[kProfileFile];
        f.Write(header);
        f.Write(m_profileData.FormatProfileTable(burst, ensemble));
    }
    if ((flags & kFlagCsv) && m_singleExportFiles[kCsvFile].IsOpen()) {
        std::string row =
            m_sensorData.FormatSensorCsvLine(m_strDelimiter, m_analogInput1, m_analogInput2);
        // Joins the sensor columns and the speed and direction columns into one row. Erasing
        // before the append leaves line ends in the second part alone.
        EraseLineEnds(row);
        row += m_profileData.FormatSpeedDirectionLine(m_strDelimiter.c_str(), -1, -1);
        m_singleExportFiles[kCsvFile].Write(row);
    }
    if ((flags & kFlagNmea) && m_singleExportFiles[kSentenceFile].IsOpen()) {
        CTextFileWriter& f = m_singleExportFiles[kSentenceFile];
        f.Write(FormatInstrumentSentence());
        f.Write(m_sensorData.FormatNmeaSentence(m_analogInput1, m_analogInput2));
        f.Write(m_profileData.FormatNmeaSentences());
    }
}

std::string COndrelGUIDoc::FormatInstrumentSentence() {
    // The fields below come from the raw file information, which describes the data set only after
    // this copy when no raw file was found.
    if (!m_bRawFileFound) CopyProcessedConfigToRaw();
    const CConfig& m = m_rawFileInfo.m_config;
    std::string serial = m_rawFileInfo.m_conf.GetHeadSerialNumber();
    // Spaces in the stored serial number are removed throughout, not just at its ends, so that the
    // sentence field holds none.
    serial.erase(std::remove(serial.begin(), serial.end(), ' '), serial.end());
    const int family = GetApp().m_bQv3rtPlatform ? 4 : m.family;
    // The blanking distance is stored in centimetres and turned into metres first, 50 becoming
    // 0.5, before the conversion for output. The cell size goes to its conversion as stored.
    return AppendNmeaChecksum(StrFormat(
        "$PVSKI,%d,%s,%u,%u,%.2f,%.2f,%d", family, serial.c_str(), static_cast<unsigned>(m.beams),
        static_cast<unsigned>(m.cells), ToVerticalDistanceDigits(m.blankingCm * 0.01, 3),
        ToVerticalDistance(m.cellSize), m.coordinateSystem));
}
