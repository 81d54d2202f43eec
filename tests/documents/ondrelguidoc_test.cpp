/*
 * Tests how the workspace document finds and pairs the files of a data set, plus its saving, time
 * window, export flags, export files and configuration copy. The helpers write small plan and
 * processed files with matching or deliberately different blocks into a scratch folder, and Locate
 * runs the search and snapshots what the document then holds. An application object is created
 * before any document in the tests that construct one. Several tests reuse one document for
 * successive searches, so a result left over from an earlier search would show up as a failure.
 */
#include "documents/ondrelguidoc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "documents/mydocument.h"
#include "tests/documents/recordingapp.h"
#include "tests/fixtures/classicfile.h"
#include "tests/fixtures/fixtures.h"

namespace fs = std::filesystem;

namespace {

// The user block of a processed file: the plan file's, with processing
// settings from its offset 344 on, as a processing run stores them.
UserBlockFields ProcessedUser(UserBlockFields u) {
    // All four offsets are 344 or higher, so this block departs from the plan file's only in that
    // tail. The pairing tests rely on it: such a plan and processed file must still count as
    // belonging together.
    u.words.push_back({344, 30});     // low-SNR threshold
    u.words.push_back({358, 0x1F0});  // test switches
    u.words.push_back({384, 4});      // wave method
    u.words.push_back({394, 10});     // frequency step
    return u;
}

// A wave instrument's plan file with a few records, or the processed file
// that a run writes from it (its user block with the processing settings).
// serial changes the hardware block, as another instrument's would be.
void WriteDataFile(const std::string& path, bool processed, int headKhz, const char* serial) {
    HardwareBlockFields hw = FixtureHardwareFields(kFamilyWave);
    // A null serial keeps the fixture's own, so two files written without one carry the same
    // hardware block and can pair.
    if (serial) hw.serial = serial;
    HeadBlockFields head = FixtureHeadFields(kFamilyWave);
    head.frequencyKhz = static_cast<uint16_t>(headKhz);
    CClassicFileWriter w(kFamilyWave);
    w.Hardware(MakeHardwareBlock(hw)).Head(MakeHeadBlock(head, kFamilyWave));
    if (processed) w.User(MakeUserBlock(ProcessedUser(FixtureUserFields(kFamilyWave))));
    // The data after the blocks differs in length and content between the two kinds, so a pair can
    // match by its leading blocks but never as whole files.
    w.Bytes(FixtureBytes(processed ? 200 : 64, processed ? 0x22 : 0x11));
    // A failed ASSERT leaves only this helper, not the test that called it; the test goes on and
    // fails later on the absent file.
    ASSERT_TRUE(w.WriteTo(path));
}

// The defaults are the same as those of WriteProcessed, so a plain call to both yields a matching
// pair; a different headKhz or serial on one side breaks the match.
void WritePlan(const std::string& path, int headKhz = 600, const char* serial = nullptr) {
    WriteDataFile(path, false, headKhz, serial);
}

void WriteProcessed(const std::string& path, int headKhz = 600, const char* serial = nullptr) {
    WriteDataFile(path, true, headKhz, serial);
}

// Makes a file without any block structure, for tests where just the name, the size or the raw
// bytes count. With n = 0 the file is still created, empty.
void WriteBytes(const std::string& path, size_t n, char c = 'x') {
    std::ofstream(path, std::ios::binary) << std::string(n, c);
}

// Holds copies, so a result stays as it was when the same document searches again.
struct Located {
    bool result;
    bool raw, processed, averaged;
    std::string rawPath, processedPath;
};

// The search has to run before the members are read, hence the separate r. The opened path must be
// kept as the data file path even when nothing is found, as with a missing file.
Located Locate(COndrelGUIDoc& doc, const std::string& path) {
    const bool r = doc.LocateDataFiles(path);
    EXPECT_EQ(doc.GetDataFilePath(), path);
    return {r,
            doc.m_bRawFileFound,
            doc.m_bProcessedFileFound,
            doc.m_bAveragedData,
            doc.GetRawFilePath(),
            doc.GetProcessedFilePath()};
}

// The date and milliseconds are fixed, so two of these times differ just by hour and minute. The
// 250 ms let a test see whether the milliseconds survive being stored.
CSystemTime At(int h, int m) {
    CSystemTime t;
    t.wYear = 2024;
    t.wMonth = 5;
    t.wDay = 2;
    t.wHour = static_cast<uint16_t>(h);
    t.wMinute = static_cast<uint16_t>(m);
    t.wMilliseconds = 250;
    return t;
}

}  // namespace

TEST(WorkspaceDocument, InitialState) {
    // The application must exist first: the document is expected to hold its main frame from
    // construction on.
    CRecordingApp app;
    auto doc = std::make_unique<COndrelGUIDoc>();
    EXPECT_EQ(doc->m_pMainFrame, app.m_pMainFrame);
    EXPECT_EQ(doc->GetRuntimeClassName(), std::string("COndrelGUIDoc"));
    EXPECT_TRUE(doc->GetDataFilePath().empty() && doc->GetRawFilePath().empty() &&
                doc->GetProcessedFilePath().empty());
    EXPECT_FALSE(doc->m_bRawFileFound || doc->m_bAveragedData || doc->m_bProcessedFileFound);
    EXPECT_EQ(doc->m_profProcParam, CProfProcParam());
    EXPECT_EQ(doc->m_waveProcParam, CWaveProcParam());
    EXPECT_EQ(doc->m_viewSettings, CViewSettings());
    EXPECT_EQ(doc->m_strDelimiter, ";");
    EXPECT_EQ(doc->m_nIncludeVelocityTime, 1);
    EXPECT_EQ(doc->m_nProfileInterpolation, 0);
    EXPECT_EQ(doc->m_nAnalogInputScaling, 0);
    EXPECT_EQ(doc->m_nRawPings, 0);
    EXPECT_EQ(doc->m_rawExportFlags, 0u);
    EXPECT_EQ(doc->m_processedExportFlags, 0u);
    EXPECT_TRUE(doc->m_firstTimeInWindow.IsNull() && doc->m_lastTimeInWindow.IsNull());
    EXPECT_TRUE(doc->m_exportTime.IsNull());
    EXPECT_EQ(doc->m_nMeasurementCount + doc->m_nChecksumErrorCount + doc->m_nWaveBurstCount +
                  doc->m_nBadBurstCount,
              0);
    EXPECT_FALSE(doc->m_headerReportFile.IsOpen());
}

TEST(WorkspaceDocument, CreatedThroughTheWorkspaceTemplateAndDeletedByClosing) {
    CRecordingApp app;
    COndrelGUIDoc* doc = app.NewWorkspace();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(app.m_pWorkspaceDoc, doc);
    EXPECT_EQ(doc->GetTitle(), "Untitled1");
    EXPECT_TRUE(doc->GetFrames().empty());
    EXPECT_EQ(app.NewWorkspace()->GetTitle(), "Untitled2");
    // Its class is none of the block classes: never written into a block.
    EXPECT_EQ(app.m_templates.FindBlockTemplate(doc->GetRuntimeClassName()), nullptr);
    CMyMultiDocTemplate* t = app.m_templates.Get(EDocTemplate::Workspace);
    doc->OnCloseDocument();
    // Two documents were made, so closing the first leaves Untitled2. The doc pointer must not be
    // used after OnCloseDocument.
    EXPECT_EQ(t->GetDocumentCount(), 1u);
    app.m_templates.CloseAllDocuments(false);
    EXPECT_EQ(t->GetDocumentCount(), 0u);
}

TEST(WorkspaceDocument, SaveAsAsksForANameAndKeepsIt) {
    CRecordingApp app;
    CScratchDir dir;
    COndrelGUIDoc doc;
    doc.SetTitle("Untitled1");
    doc.SaveWorkspaceAs();  // cancelled
    EXPECT_TRUE(doc.GetPathName().empty());
    // The queued name answers the next file prompt; the call above had none queued and therefore
    // counted as cancelled.
    app.QueueFileName(dir.File("work.qpw"));
    doc.SaveWorkspaceAs();
    EXPECT_EQ(doc.GetPathName(), dir.File("work.qpw"));
    EXPECT_TRUE(fs::exists(dir.File("work.qpw")));
    // Save with a path asks nothing more.
    const size_t prompts = app.m_log.size();
    // Set first so that the cleared flag afterwards proves that the save took place.
    doc.SetModifiedFlag();
    doc.SaveWorkspace();
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(app.m_log.size(), prompts + 1);  // the recent-file entry only
}

// ---------------------------------------------------------------------------
// Locating the data set.

TEST(LocateDataFiles, PlanFileAndItsProcessedFile) {
    CRecordingApp app;
    CScratchDir dir;
    WritePlan(dir.File("site_A0.klp"));
    WriteProcessed(dir.File("site_A0.klb"));
    COndrelGUIDoc doc;
    // Either file of the pair may be the one opened; both ways must lead to the same two paths.
    for (const char* opened : {"site_A0.klp", "site_A0.klb"}) {
        const Located l = Locate(doc, dir.File(opened));
        EXPECT_TRUE(l.result && l.raw && l.processed && !l.averaged) << opened;
        EXPECT_EQ(l.rawPath, dir.File("site_A0.klp"));
        EXPECT_EQ(l.processedPath, dir.File("site_A0.klb"));
    }
    EXPECT_TRUE(
        COndrelGUIDoc::FilesBelongTogether(dir.File("site_A0.klp"), dir.File("site_A0.klb")));
}

TEST(LocateDataFiles, FilesThatDoNotBelongTogether) {
    CRecordingApp app;
    CScratchDir dir;
    WritePlan(dir.File("a.klp"));
    WriteProcessed(dir.File("a.klb"), 600, "KLP 0099");  // another instrument's hardware block
    COndrelGUIDoc doc;
    // Opened through the plan file: the processed file is dropped; a run
    // would write its processed file under the derived name.
    Located l = Locate(doc, dir.File("a.klp"));
    EXPECT_TRUE(l.result && l.raw && !l.processed);
    EXPECT_EQ(l.rawPath, dir.File("a.klp"));
    EXPECT_EQ(l.processedPath, dir.File("a.klb"));
    // Opened through the processed file: the plan file is dropped and its
    // path cleared.
    l = Locate(doc, dir.File("a.klb"));
    // The search still succeeds, since the opened file itself is usable. Unlike the processed path
    // above, the raw path gets no derived name: it stays empty unless a plan file was accepted.
    EXPECT_TRUE(l.result && !l.raw && l.processed);
    EXPECT_EQ(l.rawPath, "");
    EXPECT_EQ(l.processedPath, dir.File("a.klb"));
}

TEST(LocateDataFiles, OneKindOnlyAndEmptyFiles) {
    CRecordingApp app;
    COndrelGUIDoc doc;
    {
        // Every case gets its own folder, so files of one cannot be found by the next, while the
        // shared document must drop the paths of the case before.
        CScratchDir dir;
        WritePlan(dir.File("a.klp"));
        const Located l = Locate(doc, dir.File("a.klp"));
        EXPECT_TRUE(l.result && l.raw && !l.processed);
        EXPECT_EQ(l.processedPath, dir.File("a.klb"));
    }
    {
        CScratchDir dir;
        WriteProcessed(dir.File("a.klb"));
        const Located l = Locate(doc, dir.File("a.klb"));
        EXPECT_TRUE(l.result && !l.raw && l.processed);
        EXPECT_EQ(l.rawPath, "");
        EXPECT_EQ(l.processedPath, dir.File("a.klb"));
    }
    {
        CScratchDir dir;
        WriteBytes(dir.File("a.klp"), 0);
        Located l = Locate(doc, dir.File("a.klp"));
        // An empty plan file is not a raw file, and without a raw file no processed name is
        // derived either, so both paths are empty.
        EXPECT_FALSE(l.result || l.raw || l.processed);
        EXPECT_EQ(l.rawPath, "");
        EXPECT_EQ(l.processedPath, "");
        // Beside a processed file the empty plan file still does not count.
        WriteProcessed(dir.File("a.klb"));
        l = Locate(doc, dir.File("a.klp"));
        // The opened file is rejected, yet its stem still leads to a.klb, which is enough for
        // success.
        EXPECT_TRUE(l.result && !l.raw && l.processed);
    }
    {
        CScratchDir dir;
        const Located l = Locate(doc, dir.File("missing.klp"));
        EXPECT_FALSE(l.result);
    }
}

TEST(LocateDataFiles, NamesAreComparedExactlyByStemAndExtension) {
    CRecordingApp app;
    CScratchDir dir;
    WritePlan(dir.File("a.klp"));
    WriteProcessed(dir.File("ab.klb"));       // a longer name that starts with the stem
    WriteProcessed(dir.File("a.klb.bak"));    // another extension
    WriteProcessed(dir.File("xa.klb"));       // a name that ends with the stem
    WriteBytes(dir.File("a.txt"), 10);        // same stem, another extension
    WriteBytes(dir.File("a_avgd.klp"), 10);   // averaged mark in another name
    // The name matches exactly, but a folder is not a data file. The processed path expected below
    // is the derived name, which happens to equal this folder's path.
    fs::create_directory(dir.File("a.klb"));  // a folder named like the processed file
    COndrelGUIDoc doc;
    const Located l = Locate(doc, dir.File("a.klp"));
    EXPECT_TRUE(l.result && l.raw && !l.processed && !l.averaged);
    EXPECT_EQ(l.rawPath, dir.File("a.klp"));
    EXPECT_EQ(l.processedPath, dir.File("a.klb"));

    // Case does not matter in the name or the extension.
    WriteProcessed(dir.File("A.KLB"));
    fs::remove(dir.File("a.klb"));
    const Located c = Locate(doc, dir.File("a.klp"));
    EXPECT_TRUE(c.raw && c.processed);
    // The path carries the name as it is on disk, not the derived a.klb.
    EXPECT_EQ(c.processedPath, dir.File("A.KLB"));
}

TEST(LocateDataFiles, FolderNamesTellNothing) {
    CRecordingApp app;
    CScratchDir dir;
    // The folder name holds both the averaged mark and the processed extension, so a test on the
    // whole path instead of the file name would go wrong on either.
    const std::string folder = dir.File("run_avgd_2.klb");
    fs::create_directory(folder);
    WritePlan(folder + "/a.klp");
    COndrelGUIDoc doc;
    const Located l = Locate(doc, folder + "/a.klp");
    EXPECT_TRUE(l.result && l.raw && !l.processed && !l.averaged);
    EXPECT_EQ(l.processedPath, folder + "/a.klb");
    EXPECT_TRUE(COndrelGUIDoc::IsRawDataFile(folder + "/a.klp"));
    EXPECT_FALSE(COndrelGUIDoc::IsProcessedDataFile(folder + "/a.klp"));
    EXPECT_FALSE(COndrelGUIDoc::IsAveragedDataFile(folder + "/a.klp"));
}

TEST(LocateDataFiles, AveragedDataSet) {
    CRecordingApp app;
    CScratchDir dir;
    WritePlan(dir.File("x_avgd.klp"));
    COndrelGUIDoc doc;
    Located l = Locate(doc, dir.File("x_avgd.klp"));
    EXPECT_TRUE(l.raw && l.averaged);
    // Here the mark is in upper case and followed by another underscore part, where the first name
    // ended with it. The earlier set in the same folder must not interfere.
    WritePlan(dir.File("y_AVGD_A0.klp"));
    l = Locate(doc, dir.File("y_AVGD_A0.klp"));
    EXPECT_TRUE(l.raw && l.averaged);
}

TEST(FilesBelongTogether, ComparesTheStoredBlocks) {
    CRecordingApp app;
    CScratchDir dir;
    // 200 kHz heads: the configuration reads the frequency back as 190, the
    // stored bytes of both files are the same.
    WritePlan(dir.File("low.klp"), 200);
    WriteProcessed(dir.File("low.klb"), 200);
    EXPECT_TRUE(COndrelGUIDoc::FilesBelongTogether(dir.File("low.klp"), dir.File("low.klb")));
    // The head frequency is stored in the head block, so 400 against 200 kHz makes the stored
    // bytes differ.
    WriteProcessed(dir.File("other.klb"), 400);
    EXPECT_FALSE(COndrelGUIDoc::FilesBelongTogether(dir.File("low.klp"), dir.File("other.klb")));

    // Files shorter than 616 bytes never belong together, even when equal.
    WriteBytes(dir.File("s.klp"), 615, 'q');
    WriteBytes(dir.File("s.klb"), 615, 'q');
    EXPECT_FALSE(COndrelGUIDoc::FilesBelongTogether(dir.File("s.klp"), dir.File("s.klb")));
    // With 616 bytes the comparison takes place, and equal leading bytes suffice: the total sizes,
    // 616 and 700, may differ, and the content need not form real blocks.
    WriteBytes(dir.File("t.klp"), 616, 'q');
    WriteBytes(dir.File("t.klb"), 700, 'q');
    EXPECT_TRUE(COndrelGUIDoc::FilesBelongTogether(dir.File("t.klp"), dir.File("t.klb")));
    COndrelGUIDoc doc;
    const Located l = Locate(doc, dir.File("s.klp"));
    // The 615-byte file still counts as raw because it is not empty; just its partner is dropped,
    // as the two cannot be compared.
    EXPECT_TRUE(l.raw && !l.processed);

    // A file that cannot be read, here a missing one and then a folder, gives false rather than an
    // error.
    EXPECT_FALSE(COndrelGUIDoc::FilesBelongTogether(dir.File("none.klp"), dir.File("low.klb")));
    EXPECT_FALSE(COndrelGUIDoc::FilesBelongTogether(dir.File("low.klp"), dir.Path().string()));
}

TEST(WorkspaceDocument, FileNameTests) {
    struct Case {
        const char* path;
        bool known, averaged, processed, raw;
    } cases[] = {
        {"/d/site_A0.klp", true, false, false, true},
        {"/d/site_A0.KLB", true, false, true, false},
        {"/d/OLD.HBF", true, false, false, false},
        {"/d/rec.qv3rt", false, false, false, false},
        {"/d/x_avgd.klp", true, true, false, true},
        {"/d/x_Avgd_A0.klb", true, true, true, false},
        {"/d/x_avgdA0.klb", true, false, true, false},
        {"/d/a.klp.txt", false, false, false, false},
        {"/d.klb/a.txt", false, false, false, false},
    };
    // These paths need not exist: the name alone decides. OLD.HBF is known yet neither raw nor
    // processed, so known is wider than the two together. The averaged mark has to end the stem or
    // be followed by an underscore: x_Avgd_A0 has it, x_avgdA0 does not. In a.klp.txt the last
    // extension counts.
    for (const Case& c : cases) {
        EXPECT_EQ(COndrelGUIDoc::IsKnownDataFile(c.path), c.known) << c.path;
        EXPECT_EQ(COndrelGUIDoc::IsAveragedDataFile(c.path), c.averaged) << c.path;
        EXPECT_EQ(COndrelGUIDoc::IsProcessedDataFile(c.path), c.processed) << c.path;
        EXPECT_EQ(COndrelGUIDoc::IsRawDataFile(c.path), c.raw) << c.path;
    }
}

// ---------------------------------------------------------------------------
// Services of the run and the writers.

TEST(WorkspaceDocument, TimeWindowKeepsTheFirstAndLastAcceptedTimes) {
    CRecordingApp app;
    COndrelGUIDoc doc;
    const CSystemTime start = At(9, 0), end = At(11, 0);
    // A refused time must leave the stored first time null.
    EXPECT_FALSE(doc.IsInTimeWindow(At(8, 59), start, end, true));
    EXPECT_TRUE(doc.m_firstTimeInWindow.IsNull());
    EXPECT_TRUE(doc.IsInTimeWindow(At(10, 0), start, end, true));
    EXPECT_TRUE(doc.IsInTimeWindow(At(10, 5), start, end, true));
    EXPECT_FALSE(doc.IsInTimeWindow(At(11, 30), start, end, true));
    // 10:07 lies before the end, but a default start time refuses it. Had it been accepted, the
    // last time checked below would be 10:07 instead of 10:05.
    EXPECT_FALSE(doc.IsInTimeWindow(At(10, 7), CSystemTime(), end, true));
    EXPECT_EQ(doc.m_firstTimeInWindow, At(10, 0));
    EXPECT_EQ(doc.m_lastTimeInWindow, At(10, 5));
    // Checked on its own, so that the result does not depend on whether the comparison above looks
    // at milliseconds.
    EXPECT_EQ(doc.m_lastTimeInWindow.wMilliseconds, 250);
}

TEST(WorkspaceDocument, ExportChoices) {
    struct Case {
        uint32_t flags;
        bool current, wave;
    } cases[] = {
        {0x0, false, false},
        {0x1, false, false},
        {0x8000000, false, false},
        {0x8000001, false, false},
        {0x2, true, false},
        {0x4, true, false},
        {0x8, true, false},
        {0x800, true, false},
        {0x1000, true, false},
        {0x2000, true, false},
        {0x10000, true, false},
        {0x100000, false, true},
        {0x4000000, false, true},
        {0x10000000, false, true},
        {0x8000000 | 0x2000, true, false},
        {0x8100001, false, true},
        {0x1380E | 0x17F00000, true, true},
        {0x80000, false, false},
    };
    // The single bits marked current add up to 0x1380E, and the wave bits lie within 0x17F00000.
    // Bits 0x1 and 0x8000000 choose nothing by themselves: 0x8000001 gives neither, while
    // 0x8100001 is a wave choice through 0x100000 alone. Both answers can be true at once.
    for (const Case& c : cases) {
        EXPECT_EQ(COndrelGUIDoc::HasCurrentExportChoice(c.flags), c.current) << std::hex << c.flags;
        EXPECT_EQ(COndrelGUIDoc::HasWaveExportChoice(c.flags), c.wave) << std::hex << c.flags;
    }
}

TEST(WorkspaceDocument, CloseCurrentExportFilesWritesAndClosesEveryOutput) {
    CRecordingApp app;
    CScratchDir dir;
    COndrelGUIDoc doc;
    doc.m_headerReportFile.Open(dir.File("r.whr"));
    doc.m_headerReportFile.Write("head\n");
    // Indexes count from 0, so the second index 3 goes with beam 4 and the extension c4.
    doc.m_beamExportFiles[2][3].Open(dir.File("r_p.c4"));
    doc.m_beamExportFiles[2][3].Write("beam 4\n");
    // Opened but never written to: it has to be closed like the others.
    doc.m_singleExportFiles[1].Open(dir.File("r_p.dat"));
    EXPECT_TRUE(doc.CloseCurrentExportFiles());
    EXPECT_FALSE(doc.m_headerReportFile.IsOpen() || doc.m_beamExportFiles[2][3].IsOpen() ||
                 doc.m_singleExportFiles[1].IsOpen());
    std::ifstream in(dir.File("r_p.c4"), std::ios::binary);
    // The written line feed reaches the disk as carriage return and line feed. The file is read in
    // binary mode so that no translation hides this, and after closing, so that buffered text is
    // in it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "beam 4\r\n");
    EXPECT_TRUE(doc.CloseCurrentExportFiles());  // nothing open: nothing to do
}

TEST(WorkspaceDocument, ProcessedConfigurationDescribesADataSetWithoutRawFile) {
    CRecordingApp app;
    COndrelGUIDoc doc;
    const ClassicBlocks b = MakeClassicBlocks(kFamilyWave);
    ASSERT_EQ(doc.m_processedFileInfo.m_conf.SetBlocks(b.hardware.data(), b.hardware.size(),
                                                       b.head.data(), b.head.size(), b.user.data(),
                                                       b.user.size()),
              1);
    // The family is detected from the blocks, so they have to be set first.
    doc.m_processedFileInfo.m_conf.DetectFamily();
    doc.m_processedFileInfo.m_config.family = kFamilyWave;
    doc.m_processedFileInfo.m_config.waveEnabled = 1;
    // A marker value: the copy must take over the configuration but leave the raw file's own path
    // alone.
    doc.m_rawFileInfo.m_path = "kept";
    doc.CopyProcessedConfigToRaw();
    EXPECT_EQ(doc.m_rawFileInfo.m_config, doc.m_processedFileInfo.m_config);
    EXPECT_EQ(doc.m_rawFileInfo.m_conf.GetFamily(), kFamilyWave);
    // Compares the whole user block by content, as the two configurations are separate objects.
    EXPECT_EQ(std::memcmp(doc.m_rawFileInfo.m_conf.GetUserBlock(),
                          doc.m_processedFileInfo.m_conf.GetUserBlock(), kUserBlockSize),
              0);
    EXPECT_EQ(doc.m_rawFileInfo.m_path, "kept");
}
