#include "documents/workspacefile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "documents/ondrelguidoc.h"
#include "platform/base/atomicfile.h"
#include "platform/base/userprompt.h"
#include "tests/documents/recordingapp.h"
#include "tests/fixtures/documents/workspacefixture.h"
#include "tests/fixtures/fixtures.h"

namespace {

// The one text shown for every kind of damage; the exact reason stays in the CArchiveError. A
// wrong version number has a message of its own.
constexpr const char* kDamaged = "Unexpected file format.";

// The application with the stand-in templates and kinds and a new, empty
// workspace, as start-up leaves them.
struct Workspace {
    // The templates go in before the workspace is made. DocumentCount and Open use the result of
    // Get without a check, so they rely on this step.
    Workspace() {
        AddStandInTemplates(app.m_templates);
        ws = app.NewWorkspace();
    }
    // Sums over the kinds that the file stores in blocks, so zero means that a load left no data
    // document or page behind.
    size_t DocumentCount() const {
        size_t n = 0;
        for (EDocTemplate kind : kWorkspaceBlockOrder)
            n += app.m_templates.Get(kind)->GetDocumentCount();
        return n;
    }
    // An archive built without bytes is a storing one. The same Serialize loads when the archive
    // wraps existing bytes, as the loading tests do.
    std::vector<uint8_t> Store() {
        CArchive out;
        ws->Serialize(out);
        return out.Bytes();
    }
    CStandInDocument* Open(EDocTemplate kind) {
        return static_cast<CStandInDocument*>(
            app.m_templates.Get(kind)->OpenDocumentFile(nullptr, true));
    }

    // Members are destroyed in reverse order, so the kinds declared first outlive the application
    // and its documents. ws is a plain pointer that this struct does not delete.
    CStandInWorkspaceKinds kinds;
    CRecordingApp app;
    COndrelGUIDoc* ws = nullptr;
};

// Opening truncates an existing file, so a name can be used again for shorter contents. The
// temporary stream closes at the end of the statement, and the file can be read as soon as the
// function returns.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// The workspace document's part of a file, compared with a description.
void ExpectSettings(const COndrelGUIDoc& ws, const FixtureWorkspace& w) {
    EXPECT_EQ(ws.m_strDataFilePath, w.dataFilePath);
    EXPECT_EQ(ws.m_strRawFilePath, w.rawFilePath);
    EXPECT_EQ(ws.m_strProcessedFilePath, w.processedFilePath);
    // Pairs each file info with its description so that the raw and the processed one go through
    // the same checks.
    const std::pair<const CFileInfo*, const FixtureFileInfo*> infos[] = {
        {&ws.m_rawFileInfo, &w.rawInfo}, {&ws.m_processedFileInfo, &w.processedInfo}};
    for (auto [info, expected] : infos) {
        EXPECT_EQ(info->m_path, expected->path);
        const CDataInfo* streams[] = {&info->m_stream1, &info->m_stream2};
        for (int s = 0; s < 2; ++s) {
            // The description keeps a stream as a flat row: record id, interval, selected count,
            // then the counters from index 3, so counter 2 is e[5].
            const auto& e = expected->streams[static_cast<size_t>(s)];
            EXPECT_EQ(streams[s]->m_recordId, e[0]);
            EXPECT_EQ(streams[s]->m_interval, e[1]);
            EXPECT_EQ(streams[s]->m_selectedCount, e[2]);
            for (int c = 0; c < CDataInfo::kCounters; ++c)
                EXPECT_EQ(streams[s]->m_counters[c], e[static_cast<size_t>(3 + c)]);
        }
    }
    EXPECT_EQ(ws.m_profProcParam, w.prof);
    EXPECT_EQ(ws.m_waveProcParam, w.wave);
    EXPECT_EQ(ws.m_viewSettings, w.view);
}

// Nothing of a refused file was taken: no document, the workspace as new.
void ExpectNothingTaken(const Workspace& w, const std::string& what) {
    EXPECT_EQ(w.DocumentCount(), 0u) << what;
    EXPECT_TRUE(w.ws->GetPathName().empty()) << what;
    EXPECT_TRUE(w.ws->GetDataFilePath().empty()) << what;
    // Default-constructed parameters are the reference, so a load that copied settings before it
    // failed would show here.
    EXPECT_EQ(w.ws->m_profProcParam, CProfProcParam()) << what;
    EXPECT_EQ(w.ws->m_viewSettings, CViewSettings()) << what;
    EXPECT_FALSE(w.ws->IsRestoredFromFile()) << what;
    // The loading flag has to be cleared on the failing path too. Views created while it is set
    // make no default graph, so a flag left behind would change documents opened later.
    EXPECT_FALSE(w.app.m_bLoadingWorkspace) << what;
}

}  // namespace

// ---------------------------------------------------------------------------
// Storing

TEST(WorkspaceFile, EmptyWorkspaceByteForByte) {
    Workspace w;
    CArchive expected;
    // The layout is written out by hand here, so that an error shared by the workspace and the
    // fixture writer cannot hide. It opens with the version, 110.
    expected.WriteI32(110);
    for (int i = 0; i < 3; ++i) expected.WriteU8(0);  // three empty paths
    for (int info = 0; info < 2; ++info) {
        expected.WriteU8(0);                                // its path
        for (int i = 0; i < 18; ++i) expected.WriteI32(0);  // two streams of nine int32
    }
    CProfProcParam prof;
    CWaveProcParam wave;
    CViewSettings view;
    // The order of these three is part of the format: profile processing, wave processing, view
    // settings.
    prof.Serialize(expected);
    wave.Serialize(expected);
    view.Serialize(expected);
    for (int block = 0; block < 5; ++block) expected.WriteI32(0);

    const std::vector<uint8_t> bytes = w.Store();
    // 4 bytes of version, 3 of empty paths and 2 x 73 of file infos make 153. The five block
    // counts take 20, which leaves 264 for the three parameter sets.
    EXPECT_EQ(bytes.size(), 437u);
    EXPECT_EQ(bytes, expected.Bytes());
    // Ties the fixture writer to the same bytes, since the later tests use it as their reference.
    EXPECT_EQ(bytes, WriteFixtureWorkspace(FixtureWorkspace{}).bytes);
    // Without any data template the five counts are written all the same.
    CRecordingApp bare;
    COndrelGUIDoc* ws = bare.NewWorkspace();
    CArchive out;
    ws->Serialize(out);
    EXPECT_EQ(out.Bytes(), bytes);
}

TEST(WorkspaceFile, TwoCurrentDocumentsAndAPageNewestFirst) {
    Workspace w;
    CStandInDocument* a = w.Open(EDocTemplate::ContTS);
    CStandInDocument* b = w.Open(EDocTemplate::ContTS);
    CStandInDocument* page = w.Open(EDocTemplate::HtmlPage);
    // The page gets a saved title and an address of its own. The two current documents get no
    // title here, so theirs must come from the document title when they are stored.
    page->m_strSavedTitle = "Veskor Home";
    page->m_url = "https://example.org/home";
    WINDOWPLACEMENT wp;
    wp.showCmd = SW_SHOWNORMAL;
    wp.rcNormalPosition = {10, 20, 410, 320};
    page->SetFramePlacement(wp);
    a->m_framePlacement.rcNormalPosition = {1, 2, 3, 4};

    // Stored before the expectation is built, because the expected placements are read from the
    // documents afterwards. That of b was never set here, so it is whatever the document then
    // holds.
    const std::vector<uint8_t> bytes = w.Store();

    FixtureWorkspace expected;
    FixtureDocument p;
    p.documentClass = "CHtmlPageDoc";
    p.title = "Veskor Home";
    p.url = "https://example.org/home";
    p.placement = wp;
    expected.blocks[0] = {p};
    FixtureDocument da;
    da.documentClass = "CContTSDoc";
    da.title = "Untitled1";  // the document title, taken into the title copy
    da.placement = a->m_framePlacement;
    // One frame with three views, each without graphs. The copy made for db takes over this frame
    // and the class, so only title and placement need changing.
    da.frames = {FixtureFrame{{{}, {}, {}}}};
    FixtureDocument db = da;
    db.title = "Untitled2";
    db.placement = b->m_framePlacement;
    // Within a block the newest document comes first, hence b before a although a was opened
    // first.
    expected.blocks[1] = {db, da};
    EXPECT_EQ(bytes, WriteFixtureWorkspace(expected).bytes);

    // The frame's own reckoning: after the 417 bytes of the empty
    // workspace's head, the page block, then B before A.
    CArchive in(bytes.data(), bytes.size());
    // 417 is the 437 bytes of an empty workspace less its five block counts of 4 bytes. The
    // temporary buffer lives until the end of the statement, which is long enough for the skip.
    in.ReadBytes(std::vector<uint8_t>(417).data(), 417);
    EXPECT_EQ(in.ReadI32(), 1);
    EXPECT_EQ(in.ReadString(), "CHtmlPageDoc");
    EXPECT_EQ(in.ReadString(), "Veskor Home");
    EXPECT_EQ(in.ReadString(), "https://example.org/home");
    // A page record ends with its placement: it has no frame count, and the next int32 already
    // belongs to the block of current documents.
    EXPECT_EQ(ReadPlacement(in), wp);
    EXPECT_EQ(in.ReadI32(), 2);
    for (const char* title : {"Untitled2", "Untitled1"}) {
        EXPECT_EQ(in.ReadString(), "CContTSDoc");
        EXPECT_EQ(in.ReadString(), title);
        // Read only to move past it; the placement's value is covered by the byte comparison
        // above.
        ReadPlacement(in);
        EXPECT_EQ(in.ReadI32(), 1);  // frames
        EXPECT_EQ(in.ReadI32(), 3);  // views
        for (int v = 0; v < 3; ++v) EXPECT_EQ(in.ReadI32(), 0);
    }
    for (int block = 0; block < 3; ++block) EXPECT_EQ(in.ReadI32(), 0);
    EXPECT_EQ(in.Remaining(), 0u);
}

TEST(WorkspaceFile, LongPathsTakeTheLongerPrefixes) {
    // The lengths sit on both sides of each change of prefix. Up to 254 one byte is enough; from
    // 255 a 0xFF leads to a 16-bit length; from 65534 a 16-bit 0xFFFF leads to a 32-bit one. 65534
    // itself cannot stay in 16 bits, since 0xFFFE there marks a wide-character string. 70000 is
    // 0x00011170, stored low byte first.
    struct Case {
        size_t length;
        std::vector<uint8_t> prefix;
    } cases[] = {
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {65533, {0xFF, 0xFD, 0xFF}},
        {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        Workspace w;
        // The slash and the extension take 5 characters, so the whole path is exactly c.length
        // long.
        const std::string path = "/" + std::string(c.length - 5, 'p') + ".klp";
        w.ws->m_strDataFilePath = path;
        const std::vector<uint8_t> bytes = w.Store();
        // The one-byte prefix of the empty path is replaced by the new prefix and the text: for
        // 255 characters 437 - 1 + 3 + 255 = 694. It is an ASSERT because the comparisons below
        // index into the bytes.
        ASSERT_EQ(bytes.size(), 437u - 1 + c.prefix.size() + c.length) << c.length;
        // The data path is the first field after the four bytes of the version.
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 4 + c.prefix.size()),
                  c.prefix)
            << c.length;
        EXPECT_EQ(std::memcmp(bytes.data() + 4 + c.prefix.size(), path.data(), path.size()), 0);
        // And back.
        Workspace back;
        CArchive in(bytes.data(), bytes.size());
        back.ws->Serialize(in);
        EXPECT_EQ(back.ws->GetDataFilePath(), path) << c.length;
    }
}

// ---------------------------------------------------------------------------
// Loading

TEST(WorkspaceFile, RoundTripOfEveryDocumentKind) {
    CScratchDir dir;
    const FixtureWorkspace sample = SampleFixtureWorkspace();
    const FixtureWorkspaceFile file = WriteFixtureWorkspace(sample);
    WriteFile(dir.File("site.qpw"), file.bytes);

    Workspace w;
    CScriptedPrompt prompt;
    // Opened from disk rather than by Serialize, so that the prompts and the restored flag are
    // covered as well.
    ASSERT_TRUE(w.ws->OnOpenDocument(dir.File("site.qpw")));
    EXPECT_TRUE(prompt.Texts().empty());
    EXPECT_TRUE(w.ws->IsRestoredFromFile());
    EXPECT_FALSE(w.app.m_bLoadingWorkspace);
    ExpectSettings(*w.ws, sample);
    const FixtureWorkspace loaded = DescribeStandInDocuments(w.app.m_templates);
    for (size_t b = 0; b < sample.blocks.size(); ++b)
        EXPECT_EQ(loaded.blocks[b], sample.blocks[b]) << "block " << b;
    // Three frames for the document that had three; every view was created
    // while the workspace was loading, so none made a default graph.
    CMyMultiDocTemplate* cont = w.app.m_templates.Get(EDocTemplate::ContTS);
    ASSERT_EQ(cont->GetDocumentCount(), 2u);
    EXPECT_EQ(cont->GetDocuments()[0]->GetFrames().size(), 3u);
    EXPECT_EQ(cont->GetDocuments()[1]->GetFrames().size(), 1u);
    for (EDocTemplate kind : kWorkspaceBlockOrder)
        for (CDocument* d : w.app.m_templates.Get(kind)->GetDocuments())
            for (CView* v : d->GetViews())
                EXPECT_TRUE(static_cast<CStandInView*>(v)->m_initialUpdateWhileLoading);

    // Saved again: the same bytes; and once more through a second load.
    EXPECT_EQ(w.Store(), file.bytes);
    ASSERT_TRUE(w.ws->DoSave(dir.File("again.qpw")));
    EXPECT_EQ(ReadWholeFile(dir.File("again.qpw")), file.bytes);
    Workspace second;
    ASSERT_TRUE(second.ws->OnOpenDocument(dir.File("again.qpw")));
    // Storing writes a block newest first, so equal bytes after a load also show that the load
    // creates the documents from the last record of a block back to the first.
    EXPECT_EQ(second.Store(), file.bytes);
}

TEST(WorkspaceFile, AnotherVersionIsRefusedWithItsMessageAndNothingTaken) {
    CScratchDir dir;
    // The neighbours of 110 on both sides, zero and the negated number. The rest of each file is
    // well formed, so only the version can be the reason for the refusal.
    for (int32_t version : {111, 109, 0, -110}) {
        FixtureWorkspace sample = SampleFixtureWorkspace();
        sample.version = version;
        const std::string path = dir.File("v" + std::to_string(version) + ".qpw");
        WriteFile(path, WriteFixtureWorkspace(sample).bytes);

        Workspace w;
        CScriptedPrompt prompt;
        EXPECT_FALSE(w.ws->OnOpenDocument(path)) << version;
        // Counted before the second open below, which runs under the same prompt.
        ASSERT_EQ(prompt.Entries().size(), 1u) << version;
        EXPECT_EQ(prompt.Entries()[0].text, "Invalid or incompatible workspace file!");
        EXPECT_EQ(prompt.Entries()[0].buttons, PromptButtons::Ok);
        ExpectNothingTaken(w, "version " + std::to_string(version));
        // Through the template's open the path is not taken either: no
        // document comes back and none is left.
        CMyMultiDocTemplate* t = w.app.m_templates.Get(EDocTemplate::Workspace);
        const size_t before = t->GetDocumentCount();
        EXPECT_EQ(t->OpenDocumentFile(path.c_str()), nullptr);
        EXPECT_EQ(t->GetDocumentCount(), before);
        EXPECT_EQ(std::count(w.app.m_log.begin(), w.app.m_log.end(), "Recent " + path), 0);
    }
}

TEST(WorkspaceFile, TruncatedAtEveryOffsetCreatesNothing) {
    const std::vector<uint8_t> bytes = WriteFixtureWorkspace(SampleFixtureWorkspace()).bytes;
    Workspace w;
    std::vector<size_t> accepted;
    // Stops one short of the full length, since the whole file would load. The same workspace
    // serves every length, so an attempt that leaves something behind also shows in the checks
    // after it.
    for (size_t n = 0; n < bytes.size(); ++n) {
        CArchive in(bytes.data(), n);
        try {
            w.ws->Serialize(in);
            accepted.push_back(n);
        } catch (const CArchiveError&) {
        }
        if (w.DocumentCount() != 0 || !w.ws->GetDataFilePath().empty() ||
            w.app.m_bLoadingWorkspace || w.ws->IsRestoredFromFile()) {
            // Ends the loop at the first trace, because later lengths would start from a changed
            // workspace and only repeat the failure.
            ADD_FAILURE() << "something taken from " << n << " bytes";
            break;
        }
    }
    // The message is evaluated only when the expectation fails, so accepted[0] is not read from an
    // empty vector.
    EXPECT_TRUE(accepted.empty()) << accepted.size() << " short files read, first " << accepted[0];
    ExpectNothingTaken(w, "truncated");
}

TEST(WorkspaceFile, DamagedCountsLengthsAndNamesAreRefusedWithOneMessage) {
    const FixtureWorkspace sample = SampleFixtureWorkspace();
    const FixtureWorkspaceFile file = WriteFixtureWorkspace(sample);
    const std::string view = "block1.doc1.frame0.view0";  // A's first view: one graph
    const std::string graph = view + ".graph0";

    // A change of the written bytes at a named place, and the reason the
    // reader gives.
    struct Patch {
        // The place is a name that the fixture writer recorded with its offset. With replaced left
        // at 0 the patch overwrites as many bytes as it brings; a value of its own lets a short
        // field give way to a longer one and shifts the rest of the file.
        const char* what;
        std::string at;
        std::vector<uint8_t> bytes;  // replaces as many bytes from there
        const char* reason;
        size_t replaced = 0;  // when not as many
    };
    // Four bytes, low byte first: 257 gives 01 01 00 00 and -1 gives four times FF.
    auto i32 = [](int64_t v) {
        std::vector<uint8_t> b(4);
        for (int i = 0; i < 4; ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
        return b;
    };
    // Counts from the length field itself to the end of the file. Once those 4 bytes are read, the
    // block claims 4 bytes more than are left.
    const uint32_t stateBeyond =
        static_cast<uint32_t>(file.bytes.size() - file.at.at(graph + ".state"));
    // So few bytes follow the last view that a graph count of 16, which is within the limit, must
    // still fail on the bytes left.
    const std::string last = "block4.doc0.frame0.view3";  // the file's last view
    const char* kNegative = "negative count";
    const char* kAbove = "count above its limit";
    const char* kBeyond = "count beyond the bytes left";
    const char* kRange = "value out of its range";
    // The limits are approached from just above: 257 blocks, 65 frames, 17 graphs, 17 annotations.
    // A count of 256 for the last block passes the limit and fails on the bytes left instead. The
    // class patch writes the length 10 and seven letters over the old ones and keeps the "Doc"
    // that follows. The 32-bit annotation count is the escape 0xFFFF followed by 65536, put in
    // place of the 2-byte count.
    const Patch patches[] = {
        {"negative block count", "block1", i32(-1), kNegative},
        {"block count above its limit", "block1", i32(257), kAbove},
        {"block count beyond the bytes", "block4", i32(256), kBeyond},
        {"class name differing in case",
         "block1.doc0.class",
         {10, 'C', 'C', 'o', 'n', 't', 'T', 's'},
         "unknown document class CContTsDoc"},
        {"negative frame count", "block1.doc1.frames", i32(-1), kNegative},
        {"frame count above its limit", "block1.doc1.frames", i32(65), kAbove},
        {"negative graph count", view, i32(-1), kNegative},
        {"graph count above its limit", view, i32(17), kAbove},
        {"graph count beyond the bytes", last, i32(16), kBeyond},
        {"cell above 255", graph + ".cell", i32(256), kRange},
        {"negative cell", graph + ".cell", i32(-1), kRange},
        {"annotation count above 16", graph + ".marks", {17, 0}, kAbove},
        {"annotation count in 32 bits", graph + ".marks", {0xFF, 0xFF, 0, 0, 1, 0}, kAbove, 2},
        {"state block above its limit", graph + ".state", i32((1 << 20) + 1),
         "block larger than its limit"},
        {"state block beyond the bytes", graph + ".state", i32(stateBeyond),
         "block beyond the bytes left"},
        {"path longer than the file",
         "data-path",
         {0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF},
         "unexpected end of archive",
         1},
        {"wide-character string", "data-path", {0xFF, 0xFE, 0xFF, 0x01}, "wide-character", 1},
    };
    // A change of the description.
    struct Change {
        // These changes alter the length of a text or name, so the description is changed and
        // written anew instead of patching bytes at known offsets.
        const char* what;
        std::function<void(FixtureWorkspace&)> change;
        const char* reason;
    };
    // The two long texts have 1048577 characters, one more than 1 << 20.
    const Change changes[] = {
        {"unknown class",
         [](FixtureWorkspace& w) { w.blocks[1][0].documentClass = "CSomethingDoc"; },
         "unknown document class CSomethingDoc"},
        {"the workspace document in a block",
         [](FixtureWorkspace& w) { w.blocks[0][0].documentClass = "COndrelGUIDoc"; },
         "unknown document class COndrelGUIDoc"},
        {"text above its limit",
         [](FixtureWorkspace& w) { w.blocks[0][0].url = std::string((1 << 20) + 1, 'u'); },
         "text longer than its limit"},
        {"file path above its limit",
         [](FixtureWorkspace& w) { w.rawInfo.path = std::string((1 << 20) + 1, 'r'); },
         "file path too long"},
    };

    struct Damaged {
        std::string what;
        std::vector<uint8_t> bytes;
        std::string reason;
    };
    std::vector<Damaged> files;
    for (const Patch& p : patches) {
        // Each patch starts from a fresh copy, so the recorded offsets stay valid even when an
        // earlier patch changed the length.
        std::vector<uint8_t> b = file.bytes;
        const size_t at = file.at.at(p.at);
        // The old field goes out first and the new bytes go in at the same offset, which handles
        // equal and differing lengths alike.
        const size_t n = p.replaced ? p.replaced : p.bytes.size();
        b.erase(b.begin() + static_cast<std::ptrdiff_t>(at),
                b.begin() + static_cast<std::ptrdiff_t>(at + n));
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), p.bytes.begin(), p.bytes.end());
        files.push_back({p.what, b, p.reason});
    }
    for (const Change& c : changes) {
        FixtureWorkspace w = sample;
        c.change(w);
        files.push_back({c.what, WriteFixtureWorkspace(w).bytes, c.reason});
    }

    CScratchDir dir;
    for (const Damaged& d : files) {
        Workspace w;
        try {
            CArchive in(d.bytes.data(), d.bytes.size());
            // Read directly first, because only the exception tells which check refused the file;
            // OnOpenDocument shows the same text for all of them. Without this a file could be
            // refused for another reason than the one meant.
            ReadWorkspaceDescription(in, w.app.m_templates);
            ADD_FAILURE() << d.what << " read";
        } catch (const CArchiveError& e) {
            EXPECT_NE(std::string(e.what()).find(d.reason), std::string::npos)
                << d.what << ": " << e.what();
        }
        WriteFile(dir.File("damaged.qpw"), d.bytes);
        CScriptedPrompt prompt;
        // The same bytes through the normal open, on the workspace that the direct read has
        // already worked with, so that read must not have left anything either.
        EXPECT_FALSE(w.ws->OnOpenDocument(dir.File("damaged.qpw"))) << d.what;
        EXPECT_EQ(prompt.Texts(), (std::vector<std::string>{kDamaged})) << d.what;
        ExpectNothingTaken(w, d.what);
    }
}

TEST(WorkspaceFile, ParametersFromTheFileAreClamped) {
    FixtureWorkspace sample;
    // Each value lies outside its range and is pulled to the nearest end: 300 percent becomes 100,
    // method 9 becomes 4, step -5 becomes 0. The file is still accepted, unlike one with a damaged
    // count or graph cell.
    sample.prof.CorrelationThresholdPercent = 300;
    sample.wave.WaveMethod = 9;
    sample.view.PlaybackStep = -5;
    const std::vector<uint8_t> bytes = WriteFixtureWorkspace(sample).bytes;
    Workspace w;
    CArchive in(bytes.data(), bytes.size());
    w.ws->Serialize(in);
    EXPECT_EQ(w.ws->m_profProcParam.CorrelationThresholdPercent, 100);
    EXPECT_EQ(w.ws->m_waveProcParam.WaveMethod, 4);
    EXPECT_EQ(w.ws->m_viewSettings.PlaybackStep, 0);
}

TEST(WorkspaceFile, ADocumentThatCannotTakeItsRecordUndoesTheWholeLoad) {
    // The bytes are well formed, and the kind registered below still parses its record in the
    // usual way. Only its second function, which fills the document, returns false, so the failure
    // comes after the description was read in full.
    const std::vector<uint8_t> bytes = WriteFixtureWorkspace(SampleFixtureWorkspace()).bytes;
    Workspace w;
    // The last block's document refuses its record, after the page, the
    // current and the burst documents were created.
    CDocumentRecordRegistration refusing(
        "CBurstTSProcDoc",
        MakeDocumentRecordKind<CMyDocument>(
            [](CArchive& ar) { return ReadFramedDocument(ar, kFrameLayouts[3]); },
            [](CMyDocument&, const SFramedDocumentRecord&) { return false; }));
    CScratchDir dir;
    WriteFile(dir.File("site.qpw"), bytes);
    CScriptedPrompt prompt;
    EXPECT_FALSE(w.ws->OnOpenDocument(dir.File("site.qpw")));
    EXPECT_EQ(prompt.Texts(), (std::vector<std::string>{kDamaged}));
    ExpectNothingTaken(w, "refused record");
    // Checked on its own, since ExpectNothingTaken compares only the profile and view settings.
    EXPECT_EQ(w.ws->m_waveProcParam, CWaveProcParam());
}

TEST(WorkspaceFile, RestoredParametersSurviveTheDataReadThatFollows) {
    const FixtureWorkspace sample = SampleFixtureWorkspace();
    const std::vector<uint8_t> bytes = WriteFixtureWorkspace(sample).bytes;
    Workspace w;
    // A data set opened on its own gets the reading defaults.
    w.app.m_bReadingDataSet = true;
    // The answer depends on two things: a data read must be under way, and the workspace must not
    // have been restored from a file. The test walks through the combinations and changes one of
    // them at a time.
    EXPECT_TRUE(w.app.AppliesReadingDefaults());
    CArchive in(bytes.data(), bytes.size());
    w.ws->Serialize(in);
    // The data read after a workspace open keeps the saved parameters.
    EXPECT_FALSE(w.app.AppliesReadingDefaults());
    // Stands for the step that a data read takes. The defaults would overwrite the saved
    // parameters if the condition still held.
    if (w.app.AppliesReadingDefaults()) w.ws->m_profProcParam.SetDefaults();
    EXPECT_EQ(w.ws->m_profProcParam, sample.prof);
    // Outside a data read there are no reading defaults at all; a new
    // workspace (every Open Data File makes one) gets them again.
    w.app.m_bReadingDataSet = false;
    EXPECT_FALSE(w.app.AppliesReadingDefaults());
    w.app.m_bReadingDataSet = true;
    w.app.NewWorkspace();
    EXPECT_TRUE(w.app.AppliesReadingDefaults());
}

TEST(WorkspaceFile, AFailedSaveLeavesThePreviousFileWhole) {
    CScratchDir dir;
    const std::string path = dir.File("site.qpw");
    Workspace w;
    w.ws->m_strDataFilePath = "/data/first.klp";
    ASSERT_TRUE(w.ws->DoSave(path));
    // Kept as bytes, so that the comparison after the failed save covers the whole file.
    const std::vector<uint8_t> before = ReadWholeFile(path);

    // A document that cannot write itself fails the save midway.
    class CUnwritable : public CMyDocument {
      public:
        // Bears the name of the page class, so it is stored as an ordinary page record. Serialize
        // writes some text before it throws, which leaves the save partly done rather than failing
        // at the start.
        const char* GetRuntimeClassName() const override { return "CHtmlPageDoc"; }
        void Serialize(CArchive& ar) override {
            ar.WriteString("half a record");
            throw CArchiveError(CArchiveError::WriteFailed, "cannot write");
        }
    };
    w.app.m_templates.Add(EDocTemplate::HtmlPage,
                          std::make_unique<CMyMultiDocTemplate>(
                              kDocTemplateResource, [] { return std::make_unique<CUnwritable>(); },
                              nullptr, nullptr));
    // The save reaches the throwing Serialize only if such a document is open.
    ASSERT_NE(w.app.m_templates.Get(EDocTemplate::HtmlPage)->OpenDocumentFile(nullptr), nullptr);
    // Makes the second save differ from the first, so that a file written over even in part would
    // not match the bytes kept above.
    w.ws->m_strDataFilePath = "/data/second.klp";
    CScriptedPrompt prompt;
    EXPECT_FALSE(w.ws->DoSave(path));
    EXPECT_EQ(prompt.Texts(), (std::vector<std::string>{"Failed to save document."}));
    EXPECT_EQ(ReadWholeFile(path), before);
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
        (void)e;
        ++files;
    }
    // Only site.qpw may remain; a leftover of the failed save would make it two.
    EXPECT_EQ(files, 1u);
}

TEST(WorkspaceFile, FurtherFramesThroughTheDocumentsOwnFrameFunction) {
    // A page has no frames in its record, so there is no framed kind for its class.
    EXPECT_FALSE(FramedDocumentRecordKind("CHtmlPageDoc"));
    const std::vector<uint8_t> bytes = WriteFixtureWorkspace(SampleFixtureWorkspace()).bytes;
    Workspace w;
    // The wave document opens its further frames itself.
    int added = 0;
    CDocumentRecordRegistration burst(
        "CBurstTSDoc", FramedDocumentRecordKind("CBurstTSDoc", [&added](CMyDocument& doc) {
            ++added;
            CMultiDocTemplate* t = doc.GetDocTemplate();
            CFrameWnd* frame = t->CreateNewFrame(&doc);
            t->InitialUpdateFrame(frame, &doc, true);
            return frame;
        }));
    CArchive in(bytes.data(), bytes.size());
    w.ws->Serialize(in);
    // The sample's wave document has two frames. The first comes with the document itself, so the
    // function runs once, for the second.
    EXPECT_EQ(added, 1);
    CDocument* doc = w.app.m_templates.Get(EDocTemplate::BurstTS)->GetFirstDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetFrames().size(), 2u);
    // The frame made by the function must also receive its stored views, not merely exist.
    EXPECT_EQ(DescribeStandInDocuments(w.app.m_templates).blocks[2][0].frames,
              SampleFixtureWorkspace().blocks[2][0].frames);
}
