// The processed current export: which files it creates, the lines of each
// kind, ensembles of pings, interpolation of a missing ensemble, the
// instrument sentence, its progress and its failures.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

#include "core/seawater.h"
#include "tests/documents/exporttest.h"

namespace {

constexpr uint32_t kAllCurrentFiles = 0x1 | 0x2 | 0x4 | 0x8 | 0x800 | 0x1000 | 0x2000 | 0x10000;

class CurrentExport : public CExportTest {
  protected:
    CurrentExport() { g_beamAngleDeg = 25.0; }

    // Ensembles at the given multiples of the interval.
    void WriteAt(const std::vector<int>& slots) {
        std::vector<ExportEnsemble> e;
        for (size_t k = 0; k < slots.size(); ++k)
            e.push_back(MakeExportEnsemble(setup, static_cast<int>(k), slots[k] * setup.interval));
        WriteDataSet(e);
        Load(klb);
    }
};

TEST_F(CurrentExport, GoldenLineOfEachFile) {
    WriteAt({0});
    ASSERT_TRUE(ExportCurrent(kAllCurrentFiles));
    struct Golden {
        const char* suffix;
        const char* firstLine;
    };
    // Beam 0 of the first ensemble: 100 to 103 mm/s, cell 2 flagged; beam 1
    // masked in cell 1; amplitudes 40 + beam + cell from the source record.
    const Golden golden[] = {
        {"_p.v1", "   0.100    0.101   -9.000    0.103"},
        {"_p.v2", "   0.110   -9.000   -9.000    0.113"},
        {"_p.v3", "   0.120    0.121   -9.000    0.123"},
        {"_p.a1", "  40.0   41.0   -9.0   43.0"},
        {"_p.a3", "  42.0   43.0   -9.0   45.0"},
        {"_p.c1", "   0.0    0.0   -9.0    0.0"},
        {"_p.sen",
         "05 02 2024 12 00 00 00000000 00000000  12.1 1501.2 123.4  -1.5   2.0   12.345  15.25"
         "     0     0"},
        {"_p.dat",
         "05 02 2024 12 00 00 00000000 00000000  12.1 1501.2 123.4  -1.5   2.0   12.345  15.25"
         "     0     0 3   4"},
        {"_p.csv",
         "DateTime;Battery;Heading;Pitch;Roll;Pressure;Temperature;AnalogIn1;AnalogIn2;"
         "Speed#1(1.4m);Dir#1(1.4m);Speed#2(2.3m);Dir#2(2.3m);Speed#3(3.2m);Dir#3(3.2m);"
         "Speed#4(4.1m);Dir#4(4.1m);"},
        {"_p.nmea", "$PVSKI,3,WAV0600,3,4,0.45,0.91,0*30"},
    };
    for (const Golden& g : golden) {
        const std::string text = ReadText(Out(g.suffix));
        const std::vector<std::string> lines = CrLfLines(text);
        ASSERT_FALSE(lines.empty()) << g.suffix;
        EXPECT_EQ(lines[0], g.firstLine) << g.suffix;
        ExpectFiniteText(text, g.suffix);
    }
    const std::vector<std::string> dat = CrLfLines(ReadText(Out("_p.dat")));
    ASSERT_EQ(dat.size(), 5u);
    EXPECT_EQ(dat[1], "  1   1.36   0.100   0.110   0.120  40.0  41.0  42.0   0.149   42.27");
    // Cell 2 is not flagged but its north component is masked: its
    // velocities print as stored, its speed and direction are missing.
    EXPECT_EQ(dat[2], "  2   2.27   0.101  -9.000   0.121  41.0  42.0  43.0  -9.000   -9.00");
    EXPECT_EQ(dat[3], "  3   3.18  -9.000  -9.000  -9.000  -9.0  -9.0  -9.0  -9.000   -9.00");
    const std::vector<std::string> csv = CrLfLines(ReadText(Out("_p.csv")));
    ASSERT_EQ(csv.size(), 2u);
    EXPECT_EQ(csv[1],
              "2024-05-02 12:00:00; 12.1;123.4; -1.5;  2.0; 12.345; 15.25;  0.0;  0.0;"
              "  0.149;  42.27; -9.000;  -9.00; -9.000;  -9.00;  0.153;  42.35;");
    const std::vector<std::string> nmea = CrLfLines(ReadText(Out("_p.nmea")));
    ASSERT_EQ(nmea.size(), 6u);
    EXPECT_EQ(nmea[1].substr(0, nmea[1].size() - 3),
              "$PVSKS,2024-05-02 12:00:00,00000000,00000000,12.1,1501.2,123.4,-1.5,2.0,12.345,"
              "15.25,  0.0,  0.0");
    // Velocities unmasked, speed and direction of the first two; the
    // flagged cell and the cell with a masked component -9.
    EXPECT_EQ(nmea[2].substr(0, nmea[2].size() - 3),
              "$PVSKC,2024-05-02 12:00:00,1,0.10,0.11,0.12,0.15,42.3,C,40,41,42,,,");
    EXPECT_EQ(nmea[3].substr(0, nmea[3].size() - 3),
              "$PVSKC,2024-05-02 12:00:00,2,0.10,-9.00,0.12,-9.00,-9.0,C,41,42,43,,,");
    EXPECT_EQ(nmea[4].substr(0, nmea[4].size() - 3),
              "$PVSKC,2024-05-02 12:00:00,3,0.10,0.11,0.12,-9.00,-9.0,C,42,43,44,,,");
    EXPECT_EQ(doc->m_nMeasurementCount, 1);
}

// Ten ensembles into every file: each file holds one line (or block) per
// ensemble, all CR LF, and nothing that is no number.
TEST_F(CurrentExport, EveryFileOneEntryPerEnsemble) {
    WriteAt({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    ASSERT_TRUE(ExportCurrent(kAllCurrentFiles));
    EXPECT_EQ(doc->m_nMeasurementCount, 10);
    struct Count {
        const char* suffix;
        size_t lines;
    };
    const Count counts[] = {{"_p.v1", 10},  {"_p.v3", 10},  {"_p.a2", 10},  {"_p.c3", 10},
                            {"_p.sen", 10}, {"_p.dat", 50}, {"_p.csv", 11}, {"_p.nmea", 60}};
    for (const Count& c : counts) {
        const std::string text = ReadText(Out(c.suffix));
        EXPECT_EQ(CrLfLines(text).size(), c.lines) << c.suffix;
        ExpectFiniteText(text, c.suffix);
    }
    EXPECT_FALSE(std::filesystem::exists(Out("_p.v4")));
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

TEST_F(CurrentExport, OnlyTheChosenFilesAndTheReportAfterThem) {
    WriteAt({0, 1, 2});
    ASSERT_TRUE(ExportCurrent(0x1 | 0x8000000 | 0x2));
    EXPECT_EQ(FolderNames(out),
              (std::set<std::string>{"deploy.whr", "deploy_p.v1", "deploy_p.v2", "deploy_p.v3"}));
    const std::string whr = ReadText(Out(".whr"));
    CrLfLines(whr, true);
    // Written once the velocity files were complete: it counts all three.
    EXPECT_NE(whr.find("Number of measurements                3\r\n"), std::string::npos);
    EXPECT_EQ(whr.find("[" + out + "/deploy.klp]\r\n"), 0u);
    EXPECT_NE(whr.find("[" + out + "/deploy.v3]"), std::string::npos);
    EXPECT_EQ(whr.find("[" + out + "/deploy.v4]"), std::string::npos);
    EXPECT_NE(whr.find("Current Data QC settings"), std::string::npos);
}

TEST_F(CurrentExport, TrailingSeparatorGivesTheSameNames) {
    WriteAt({0});
    ASSERT_TRUE(ExportCurrent(0x8, 0, 0, out + "/"));
    EXPECT_EQ(FolderNames(out), (std::set<std::string>{"deploy_p.sen"}));
    EXPECT_EQ(COndrelGUIDoc::MakeExportBase(out, klb), out + "/deploy");
    EXPECT_EQ(COndrelGUIDoc::MakeExportBase(out + "/", klb), out + "/deploy");
}

// One ensemble missing (a gap of two intervals) gets a stand-in between its
// neighbours: the means of their velocities, amplitudes and sensors at the
// midpoint. A gap of one interval or of three has none.
TEST_F(CurrentExport, InterpolationOfOneMissingEnsemble) {
    struct Case {
        std::vector<int> slots;
        size_t lines;
    };
    const Case cases[] = {{{0, 2}, 3}, {{0, 1}, 2}, {{0, 3}, 2}};
    for (const Case& c : cases) {
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        WriteAt(c.slots);
        ASSERT_TRUE(ExportCurrent(0x2 | 0x8, 1));
        const std::vector<std::string> v1 = CrLfLines(ReadText(Out("_p.v1")));
        const std::vector<std::string> sen = CrLfLines(ReadText(Out("_p.sen")));
        ASSERT_EQ(v1.size(), c.lines) << c.slots[1];
        EXPECT_EQ(doc->m_nMeasurementCount, static_cast<int>(c.lines));
        if (c.lines == 3) {
            // 100..103 and 200..203 mm/s: 150..153 at 12:10.
            EXPECT_EQ(v1[0], "   0.100    0.101   -9.000    0.103");
            EXPECT_EQ(v1[1], "   0.150    0.151   -9.000    0.153");
            EXPECT_EQ(v1[2], "   0.200    0.201   -9.000    0.203");
            EXPECT_EQ(sen[1],
                      "05 02 2024 12 10 00 00000000 00000000  12.1 1501.2 123.9  -1.5   2.0"
                      "   12.845  15.25     0     0");
            EXPECT_EQ(sen[2].substr(0, 19), "05 02 2024 12 20 00");
        }
        // Without interpolation the gap stays.
        ASSERT_TRUE(ExportCurrent(0x2));
        EXPECT_EQ(CrLfLines(ReadText(Out("_p.v1"))).size(), c.slots.size());
    }
}

TEST_F(CurrentExport, InstrumentSentenceWithoutBlanksInTheSerial) {
    setup.cells = 20;
    WriteAt({0});
    const std::string s = doc->FormatInstrumentSentence();
    ASSERT_GE(s.size(), 5u);
    EXPECT_EQ(s.substr(0, s.size() - 4), "$PVSKI,3,WAV0600,3,20,0.45,0.91,0");
    // "*", the XOR of every character after the "$", the line end.
    unsigned x = 0;
    for (size_t i = 1; i + 4 < s.size(); ++i) x ^= static_cast<unsigned char>(s[i]);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", x);
    EXPECT_EQ(s.substr(s.size() - 4), std::string("*") + hex + "\n");
    app.m_bQv3rtPlatform = true;
    EXPECT_EQ(doc->FormatInstrumentSentence().substr(0, 9), "$PVSKI,4,");
}

// Pings of the newer instruments: the pings of each ensemble are averaged
// into one profile, the ping that starts the next ensemble belonging to it.
TEST_F(CurrentExport, PingsGatheredIntoEnsembles) {
    app.m_bQv3rtPlatform = true;
    const ClassicBlocks b = ExportBlocks(setup);
    CFixtureProcessedFile processed(Conf());
    // Three ensembles of 1, 2 and 3 pings ... numbered 1 2 3 | 1 2 3 | 1 2 3.
    int second = 0;
    for (int ensemble = 0; ensemble < 3; ++ensemble) {
        for (int ping = 1; ping <= 3; ++ping) {
            FixtureProfile p(setup.beams, setup.cells);
            p.clock = ExportClock(second++);
            for (int beam = 0; beam < setup.beams; ++beam)
                for (int c = 0; c < setup.cells; ++c) p.Amp(beam, c) = 40;
            FixtureQcProfile q(setup.beams, setup.cells);
            for (int beam = 0; beam < setup.beams; ++beam)
                for (int c = 0; c < setup.cells; ++c)
                    q.Vel(beam, c) = static_cast<float>(100 * (ensemble + 1) + 10 * ping);
            processed.AddCurrentRecord(FixturePingRecord(p, ping).Finish(), q);
        }
    }
    ASSERT_TRUE(processed.WriteTo(klb));
    Load(klb);
    ASSERT_TRUE(ExportCurrent(0x2));
    const std::vector<std::string> v1 = CrLfLines(ReadText(Out("_p.v1")));
    // Each ensemble the mean of its three pings: 120, 220, 320 mm/s.
    ASSERT_EQ(v1.size(), 3u);
    EXPECT_EQ(v1[0].substr(0, 8), "   0.120");
    EXPECT_EQ(v1[1].substr(0, 8), "   0.220");
    EXPECT_EQ(v1[2].substr(0, 8), "   0.320");
    EXPECT_EQ(doc->m_nMeasurementCount, 3);

    // Raw pings: one line per ping.
    ASSERT_TRUE(ExportCurrent(0x2, 0, 1));
    EXPECT_EQ(CrLfLines(ReadText(Out("_p.v1"))).size(), 9u);
}

TEST_F(CurrentExport, WindowAndCountersOfTheExport) {
    WriteAt({0, 1, 2, 3});
    // 12:10 to 12:20: two ensembles.
    ASSERT_TRUE(doc->WriteProcessedCurrentExport(COleDateTime(2024, 5, 2, 12, 10, 0),
                                                 COleDateTime(2024, 5, 2, 12, 20, 0), out, 1, 0, 0,
                                                 0, ";", 0x8, nullptr));
    EXPECT_EQ(CrLfLines(ReadText(Out("_p.sen"))).size(), 2u);
    EXPECT_EQ(doc->m_nMeasurementCount, 2);
    EXPECT_EQ(doc->m_nChecksumErrorCount, 0);
}

// The numbers of every file are written with a point whatever the locale.
TEST_F(CurrentExport, SameNumbersUnderACommaLocale) {
    WriteAt({0, 1});
    ASSERT_TRUE(ExportCurrent(kAllCurrentFiles));
    std::vector<std::string> before;
    const char* const suffixes[] = {"_p.v1", "_p.a1", "_p.sen", "_p.dat", "_p.csv", "_p.nmea"};
    for (const char* s : suffixes) before.push_back(ReadText(Out(s)));
    const std::string old = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    const bool ok = ExportCurrent(kAllCurrentFiles);
    std::vector<std::string> after;
    for (const char* s : suffixes) after.push_back(ReadText(Out(s)));
    std::setlocale(LC_ALL, old.c_str());
    ASSERT_TRUE(ok);
    EXPECT_EQ(before, after);
}

TEST_F(CurrentExport, MissingOrEmptyDestinationWritesNothing) {
    WriteAt({0});
    const std::vector<std::string> folders = {"", dir.File("nowhere"), "/"};
    for (const std::string& folder : folders) {
        prompt.Clear();
        EXPECT_FALSE(
            doc->WriteProcessedCurrentExport(From(), To(), folder, 1, 0, 0, 0, ";", 0x8, nullptr))
            << folder;
        EXPECT_EQ(prompt.Texts().size(), 1u) << folder;
    }
    EXPECT_TRUE(FolderNames(out).empty());
    EXPECT_FALSE(std::filesystem::exists(dir.File("nowhere")));
    EXPECT_FALSE(std::filesystem::exists("/deploy_p.sen"));
}

TEST_F(CurrentExport, EmptyProcessedPathFailsQuietly) {
    EXPECT_FALSE(ExportCurrent(0x8));
    EXPECT_TRUE(prompt.Texts().empty());
    EXPECT_TRUE(FolderNames(out).empty());
}

// A failed export leaves none of its files: here the sentences file cannot
// be written (a full disk), after the sensor file was written.
TEST_F(CurrentExport, FailedExportRemovesItsFiles) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    WriteAt({0, 1, 2});
    std::filesystem::create_symlink("/dev/full", Out("_p.nmea"));
    EXPECT_FALSE(ExportCurrent(0x8 | 0x10000));
    EXPECT_TRUE(FolderNames(out).empty());
    ASSERT_EQ(prompt.Texts().size(), 1u);
    EXPECT_EQ(prompt.Texts()[0].rfind(Out("_p.nmea") + "\r", 0), 0u);
}

TEST_F(CurrentExport, UnmappableProcessedFileFails) {
    WriteAt({0});
    std::filesystem::remove(klb);
    EXPECT_FALSE(ExportCurrent(0x8));
    EXPECT_TRUE(FolderNames(out).empty());
}

}  // namespace
