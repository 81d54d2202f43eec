// The raw export: the raw converter's text set named by the export base and
// the header report ".hdr" after it; its failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/documents/exporttest.h"

namespace {

class RawExport : public CExportTest {
  protected:
    void WriteAt(const std::vector<int>& seconds) {
        std::vector<ExportEnsemble> e;
        for (size_t k = 0; k < seconds.size(); ++k)
            e.push_back(MakeExportEnsemble(setup, static_cast<int>(k), seconds[k]));
        WriteDataSet(e);
        Load(klp);
    }
    bool ExportRaw(uint32_t flags, int rawPings = 0) {
        return doc->WriteRawExport(From(), To(), out, 1, 0, rawPings, 0, ";", flags, nullptr);
    }
};

TEST_F(RawExport, TextSetAndHeaderReport) {
    WriteAt({0, 600, 1200});
    ASSERT_TRUE(ExportRaw(0x1 | 0x8));
    EXPECT_EQ(FolderNames(out), (std::set<std::string>{"deploy.hdr", "deploy.sen"}));
    EXPECT_EQ(CrLfLines(ReadText(Out(".sen"))).size(), 3u);
    const std::string hdr = ReadText(Out(".hdr"));
    CrLfLines(hdr, true);
    // The converter's counts.
    EXPECT_NE(hdr.find("Number of measurements                3\r\n"
                       "Number of checksum errors             0\r\n"),
              std::string::npos);
    EXPECT_EQ(doc->m_nMeasurementCount, 3);
    EXPECT_NE(hdr.find("[" + out + "/deploy.sen]\r\n 1   Month"), std::string::npos);
    EXPECT_EQ(hdr.find("Burst counter"), std::string::npos);
    EXPECT_EQ(hdr.find("wave bursts"), std::string::npos);
    EXPECT_TRUE(prompt.Texts().empty());
}

TEST_F(RawExport, RawPingsListTheCounters) {
    WriteAt({0, 600});
    ASSERT_TRUE(ExportRaw(0x1 | 0x8, 1));
    EXPECT_NE(ReadText(Out(".hdr")).find(" 7   Burst counter\r\n 8   Ensemble counter\r\n"),
              std::string::npos);
}

// A file the user already accepted: records out of time order bring no
// offer of a truncated copy during an export.
TEST_F(RawExport, NoTruncatedCopyOffered) {
    WriteAt({600, 0, 1200});
    ASSERT_TRUE(ExportRaw(0x8));
    for (const std::string& t : prompt.Texts())
        EXPECT_EQ(t.find("Time discrepancy"), std::string::npos) << t;
    EXPECT_FALSE(std::filesystem::exists(dir.File("deploy_trunc.klp")));
}

TEST_F(RawExport, UnopenablePlanFileWritesNoReport) {
    WriteAt({0});
    std::filesystem::remove(klp);
    EXPECT_FALSE(ExportRaw(0x1 | 0x8));
    EXPECT_TRUE(FolderNames(out).empty());
    ASSERT_EQ(prompt.Texts().size(), 1u);
    EXPECT_NE(prompt.Texts()[0].find("File not found."), std::string::npos);
}

// A conversion that fails part way leaves none of the files of the export.
TEST_F(RawExport, FailedConversionRemovesItsFiles) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    WriteAt({0, 600});
    std::filesystem::create_symlink("/dev/full", Out(".sen"));
    EXPECT_FALSE(ExportRaw(0x1 | 0x2 | 0x8));
    EXPECT_TRUE(FolderNames(out).empty());
}

TEST_F(RawExport, MissingDestination) {
    WriteAt({0});
    EXPECT_FALSE(
        doc->WriteRawExport(From(), To(), dir.File("nowhere"), 1, 0, 0, 0, ";", 0x9, nullptr));
    ASSERT_EQ(prompt.Texts().size(), 1u);
    EXPECT_EQ(prompt.Texts()[0], dir.File("nowhere") + "\rThe folder does not exist.");
    EXPECT_FALSE(std::filesystem::exists(dir.File("nowhere")));
}

}  // namespace
