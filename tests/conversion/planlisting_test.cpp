/*
 * Checks how CFileConverter recognises, finds and lists plan files, using small recordings written
 * into a scratch directory. The fixture tests put matching names beside near misses and compare
 * the listing with the values stored in those files. Two plain tests pass path strings alone to
 * the name checks, with no file behind them. The last test joins the steps: it writes a raw
 * recording, extracts it, lists the result, compares the listed entries with the extracted ones
 * and opens them with CKvFile. Extraction has to come before the listing there, since
 * PlanFilesExist is false until it has run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "conversion/fileconverter.h"
#include "conversion/kvfile.h"
#include "platform/base/userprompt.h"
#include "tests/fixtures/classicfile.h"
#include "tests/fixtures/fixtures.h"
#include "tests/fixtures/profilerecords.h"
#include "tests/fixtures/rawrecording.h"

namespace fs = std::filesystem;

namespace {

// Fixes the date and lets only the hour vary, so wHour alone tells the first record of a file from
// the last.
FixtureClock At(int hour) {
    FixtureClock c;
    c.year = 2011;
    c.month = 7;
    c.day = 8;
    c.hour = hour;
    return c;
}

// A classic wave-family plan file with two profiles, at hours 1 and 2.
void WritePlan(const std::string& path) {
    const FixtureFamilyTraits& t = FixtureFamily(3);
    FixtureProfile p(t.beams, t.cells);
    p.clock = At(1);
    CClassicFileWriter w(3);
    w.Record(FixtureProfileRecord(0x24, p));
    p.clock = At(2);
    w.Record(FixtureProfileRecord(0x24, p));
    // ASSERT_TRUE needs a void function and returns from this helper only, so the caller carries
    // on after a failed write.
    ASSERT_TRUE(w.WriteTo(path));
}

// Keeps the order of the list and drops the directory, so comparing the result checks the sort
// order as well as the selection.
std::vector<std::string> Names(const std::vector<CDataFile>& list) {
    std::vector<std::string> names;
    for (const CDataFile& e : list) names.push_back(fs::path(e.m_path).filename().string());
    return names;
}

class PlanListingTest : public ::testing::Test {
  protected:
    // Beside the three names that belong to Dep stand a processed suffix, the letter C and the
    // other base Dep1. dep_a1.KLP differs in case in both base and extension and must still be
    // listed.
    void SetUp() override {
        for (const char* name :
             {"Dep_A0.klp", "Dep_B1.klp", "Dep_A0.klb", "Dep_C0.klp", "Dep1_A0.klp", "dep_a1.KLP"})
            WritePlan(m_dir.File(name));
        // An acceptable name with zero bytes: it must be left out for its content, not its
        // spelling.
        ASSERT_TRUE(WriteFixtureFile(m_dir.File("Dep_I0.klp"), {}));
    }

    CScratchDir m_dir;
    CScriptedPrompt m_prompt;
};

TEST_F(PlanListingTest, ListsThePlanFilesOfTheBaseWithTheirProbedValues) {
    std::vector<CDataFile> list;
    // The result is false although three files are found, so it does not tell whether the list has
    // entries.
    EXPECT_FALSE(CFileConverter::CollectPlanFiles(m_dir.File("Dep"), &list));
    // Capital D sorts before small d, which puts dep_a1.KLP last.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Dep_A0.klp", "Dep_B1.klp", "dep_a1.KLP"}));
    ASSERT_EQ(list.size(), 3u);
    // The type follows the letter, A giving 0 and B giving 1. The digit plays no part: dep_a1
    // still gives 0.
    EXPECT_EQ(list[0].m_type, 0);
    EXPECT_EQ(list[1].m_type, 1);
    EXPECT_EQ(list[2].m_type, 0);
    const FixtureFamilyTraits& t = FixtureFamily(3);
    for (const CDataFile& e : list) {
        EXPECT_EQ(e.m_path.substr(0, m_dir.Path().string().size()), m_dir.Path().string());
        EXPECT_EQ(e.m_firstRecordTime.wHour, 1);
        EXPECT_EQ(e.m_lastRecordTime.wHour, 2);
        EXPECT_EQ(e.m_firstRecordTime.wYear, 2011);
        EXPECT_EQ(e.m_beams, t.beams);
        // The field is 15 less than the cell count but at least 1: 20 cells would give 5, 10 cells
        // would give 1.
        EXPECT_EQ(e.m_cellField, std::max(1, t.cells - 15));
        // Stays 0 even for Dep_B1 and dep_a1, so the digit in the name does not end up here.
        EXPECT_EQ(e.m_planIndex, 0);
    }
    EXPECT_TRUE(m_prompt.Texts().empty());

    list.clear();
    CFileConverter::CollectPlanFiles(m_dir.File("Dep1"), &list);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Dep1_A0.klp"}));
}

// Read as wildcards, De?, D* and [D]ep would each match the base Dep, and De is a plain prefix of
// it. None of them may find a file.
TEST_F(PlanListingTest, BaseTextIsComparedLiterallyNeverAsAPattern) {
    std::vector<CDataFile> list;
    for (const char* base : {"De?", "D*", "[D]ep", "De"}) {
        CFileConverter::CollectPlanFiles(m_dir.File(base), &list);
        EXPECT_FALSE(CFileConverter::PlanFilesExist(m_dir.File(std::string(base) + ".qv3rt")))
            << base;
    }
    EXPECT_TRUE(list.empty());
    // A name that really holds a question mark is found, while Dep_A0.klp stays out. This needs a
    // file system that allows the character.
    WritePlan(m_dir.File("De?_A0.klp"));
    CFileConverter::CollectPlanFiles(m_dir.File("De?"), &list);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"De?_A0.klp"}));
}

TEST_F(PlanListingTest, PlanFilesExistNeedsANonEmptyPlanFileName) {
    // Dep.qv3rt itself is not on disk; the answer depends on the plan files beside it.
    EXPECT_TRUE(CFileConverter::PlanFilesExist(m_dir.File("Dep.qv3rt")));
    EXPECT_TRUE(CFileConverter::PlanFilesExist(m_dir.File("DEP.QV3RT")));
    EXPECT_FALSE(CFileConverter::PlanFilesExist(m_dir.File("Other.qv3rt")));
    // Only a processed file, an empty plan file and a wrong suffix remain.
    for (const char* name : {"Dep_A0.klp", "Dep_B1.klp", "dep_a1.KLP"})
        fs::remove(m_dir.File(name));
    // Dep1_A0.klp is still there with content too, but it belongs to another base.
    EXPECT_FALSE(CFileConverter::PlanFilesExist(m_dir.File("Dep.qv3rt")));
    std::vector<CDataFile> list;
    CFileConverter::CollectPlanFiles(m_dir.File("Dep"), &list);
    EXPECT_TRUE(list.empty());
}

struct NameCase {
    const char* path;
    bool plan;
    const char* after;  // the string after IsPlanFileName
};

// The path is passed by reference and may change: on a match .klb becomes .klp, while .KLP keeps
// its case. A refused name comes back as it was. Only the end of the path counts, so the .klb in
// the directory /d.klb survives the rewrite.
TEST(PlanFileNames, IsPlanFileNameRewritesOnlyTheExtension) {
    const NameCase cases[] = {
        {"x_B1.klb", true, "x_B1.klp"},          {"x_C0.klp", false, "x_C0.klp"},
        {"/d/x_A0.KLP", true, "/d/x_A0.KLP"},    {"/d/x_ia.klp", true, "/d/x_ia.klp"},
        {"/d/x_AA.klp", true, "/d/x_AA.klp"},    {"/d.klb/x_I1.klb", true, "/d.klb/x_I1.klp"},
        {"/d/x_A0.klpx", false, "/d/x_A0.klpx"}, {"/d/x_A0.klp.bak", false, "/d/x_A0.klp.bak"},
        {"/d_A0.klp/x", false, "/d_A0.klp/x"},   {"A0.klp", false, "A0.klp"},
    };
    for (const NameCase& c : cases) {
        std::string path = c.path;
        EXPECT_EQ(CFileConverter::IsPlanFileName(path), c.plan) << c.path;
        EXPECT_EQ(path, c.after);
    }
}

TEST(PlanFileNames, RawAndProcessedNamesByTheirOwnExtension) {
    EXPECT_TRUE(CFileConverter::IsQv3rtFile("/d/a.qv3rt"));
    EXPECT_TRUE(CFileConverter::IsQv3rtFile("/d/A.QV3RT"));
    EXPECT_FALSE(CFileConverter::IsQv3rtFile("/d/a.qv3rt.klp"));
    EXPECT_FALSE(CFileConverter::IsQv3rtFile("/d.qv3rt/a"));
    EXPECT_TRUE(CFileConverter::IsProcessedFileName("/d/a_A0.klb"));
    EXPECT_TRUE(CFileConverter::IsProcessedFileName("/d/a_A0.KLB"));
    EXPECT_FALSE(CFileConverter::IsProcessedFileName("/d/a_A0.klb.old"));
    EXPECT_FALSE(CFileConverter::IsProcessedFileName("/d.klb/a_A0.klp"));
}

// A recording goes through the extraction, the listing and the reader.
TEST(PlanFileChain, ExtractedFilesAreListedAndOpenWithTheirTimesAndBeams) {
    CScratchDir dir;
    CScriptedPrompt prompt;
    RawConfigSpec config;
    config.plan[0].bursts = true;
    config.plan[0].avgCells = 3;
    config.plan[0].burstCells = 3;
    CRawRecordingWriter w;
    w.Config(config);
    for (uint32_t e = 1; e <= 4; ++e) {
        RawPingFields f;
        f.ensemble = e;
        // Seconds run 5, 10, 15, 20, which gives the first and last times checked below.
        f.second = static_cast<int>(5 * e);
        f.seed = static_cast<int>(e);
        w.Ping(kRawAverageId, f).Ping(kRawBurstId, f);
    }
    const std::string raw = dir.File("Dep.qv3rt");
    ASSERT_TRUE(w.WriteFile(raw));
    ASSERT_TRUE(CFileConverter::IsQv3rtFile(raw));
    EXPECT_FALSE(CFileConverter::PlanFilesExist(raw));

    std::vector<CDataFile> extracted;
    ASSERT_TRUE(CFileConverter::ExtractPlans(raw, 0, 1, &extracted, nullptr));
    // One plan with bursts yields two files, one for the average pings and one for the burst
    // pings.
    ASSERT_EQ(extracted.size(), 2u);
    EXPECT_TRUE(CFileConverter::PlanFilesExist(raw));

    std::vector<CDataFile> listed;
    CFileConverter::CollectPlanFiles(dir.File("Dep"), &listed);
    ASSERT_EQ(Names(listed), (std::vector<std::string>{"Dep_A0.klp", "Dep_B0.klp"}));
    for (const CDataFile& e : listed) {
        // Entries are paired by path, so the order in which the extraction reports its files does
        // not matter.
        const auto it = std::find_if(extracted.begin(), extracted.end(),
                                     [&](const CDataFile& x) { return x.m_path == e.m_path; });
        ASSERT_NE(it, extracted.end()) << e.m_path;
        EXPECT_EQ(e.m_type, it->m_type) << e.m_path;
        EXPECT_EQ(e.m_beams, it->m_beams) << e.m_path;
        EXPECT_EQ(e.m_waveFlag, it->m_waveFlag) << e.m_path;
        EXPECT_TRUE(e.m_firstRecordTime == it->m_firstRecordTime) << e.m_path;
        EXPECT_TRUE(e.m_lastRecordTime == it->m_lastRecordTime) << e.m_path;
        EXPECT_EQ(e.m_firstRecordTime.wSecond, 5) << e.m_path;
        EXPECT_EQ(e.m_lastRecordTime.wSecond, 20) << e.m_path;

        auto reader = std::make_unique<CKvFile>();
        std::string path = e.m_path;
        ASSERT_TRUE(reader->OpenDataFile(path, CKvFile::kModeRead, 1, 1, 0)) << path;
        EXPECT_EQ(reader->GetFamily(), 3);
        EXPECT_EQ(reader->GetNumberOfBeams(), e.m_beams);
        EXPECT_TRUE(reader->HasUserConfiguration()) << path;
    }
    EXPECT_TRUE(prompt.Texts().empty());
}

}  // namespace
