// The export driver behind the export dialogs: which writers run for the
// flags, the status-bar progress and wait cursor, the serial-suffix rule of
// the raw export, and a failed export that leaves none of its files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/documents/exporttest.h"

namespace {

class ExportDriver : public CExportTest {
  protected:
    ExportDriver() {
        WriteDataSet({MakeExportEnsemble(setup, 0, 0), MakeExportEnsemble(setup, 1, 600)});
        Load(klb);
        app.m_log.clear();
    }
    bool Export(uint32_t flags, bool raw, bool processed, int rawPings = 0,
                const std::string& folder = {}) {
        return doc->ExportData(From(), To(), folder.empty() ? out : folder, 1, 0, rawPings, 0, ";",
                               flags, raw, processed);
    }
};

TEST_F(ExportDriver, ConfigurationAloneWritesNothing) {
    ASSERT_TRUE(Export(0x8000001, false, true));
    EXPECT_TRUE(FolderNames(out).empty());
    EXPECT_EQ(app.m_log,
              (std::vector<std::string>{"Wait", "Begin Exporting data...  ", "End", "EndWait"}));
}

TEST_F(ExportDriver, ProcessedWritersWithProgress) {
    ASSERT_TRUE(Export(0x8100001 | 0x8 | 0x2, false, true));
    EXPECT_EQ(FolderNames(out),
              (std::set<std::string>{"deploy.whr", "deploy_p.sen", "deploy_p.v1", "deploy_p.v2",
                                     "deploy_p.v3", "deploy.wap"}));
    ASSERT_GE(app.m_log.size(), 4u);
    EXPECT_EQ(app.m_log[1], "Begin Exporting data...  ");
    EXPECT_NE(std::find(app.m_log.begin(), app.m_log.end(), "Step 100"), app.m_log.end());
    EXPECT_EQ(app.m_log[app.m_log.size() - 2], "End");
    // The options stay with the document.
    EXPECT_EQ(doc->m_strDelimiter, ";");
    EXPECT_EQ(doc->m_nIncludeVelocityTime, 1);
}

// Instruments with the serial suffix record single pings: the raw export
// writes them with their counters whatever the dialog says.
TEST_F(ExportDriver, SerialSuffixTurnsRawPingsOn) {
    ASSERT_TRUE(Export(0x1 | 0x8, true, false));
    EXPECT_EQ(ReadText(Out(".hdr")).find("Burst counter"), std::string::npos);
    app.m_bSerialSuffixA = true;
    ASSERT_TRUE(Export(0x1 | 0x8, true, false));
    EXPECT_NE(ReadText(Out(".hdr")).find(" 7   Burst counter\r\n 8   Ensemble counter\r\n"),
              std::string::npos);
}

// A writer that fails ends the export: the files of the raw export before it
// and its own are removed, and the progress is ended.
TEST_F(ExportDriver, FailedExportLeavesNoFile) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    std::filesystem::create_symlink("/dev/full", Out("_p.sen"));
    EXPECT_FALSE(Export(0x9 | 0x2, true, true));
    EXPECT_TRUE(FolderNames(out).empty());
    EXPECT_EQ(app.m_log[app.m_log.size() - 2], "End");
}

TEST_F(ExportDriver, NoDestinationNoProgress) {
    EXPECT_FALSE(Export(0x9, true, true, 0, dir.File("nowhere")));
    EXPECT_EQ(prompt.Texts().size(), 1u);
    EXPECT_EQ(std::count(app.m_log.begin(), app.m_log.end(), "End"), 0);
    EXPECT_TRUE(FolderNames(out).empty());
}

}  // namespace
