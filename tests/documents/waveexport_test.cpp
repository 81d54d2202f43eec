// The processed wave export: the files of each flag with their first lines,
// one entry per burst in burst order, the window, bursts without a
// spectrum, the burst counters and the header report of the wave writer.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/documents/exporttest.h"

namespace {

constexpr uint32_t kAllWaveFiles =
    0x8000000 | 0x100000 | 0x200000 | 0x400000 | 0x800000 | 0x1000000 | 0x2000000 | 0x4000000;

// A burst at a number of seconds after 12:00 with Hm0 in metres; err its
// error code; spectrum false leaves out every spectrum record.
FixtureWaveBurst MakeBurst(int seconds, float hm0, int32_t err = 0, bool spectrum = true) {
    FixtureWaveBurst b;
    b.clock = ExportClock(seconds);
    WaveParameters& p = b.parameters;
    p.spec = 0;
    p.hm0 = hm0;
    p.h3 = 1.0f;
    p.h10 = 1.5f;
    p.hmax = 2.0f;
    p.hmean = 0.75f;
    p.tm02 = 5.5f;
    p.tp = 8.0f;
    p.tz = 6.0f;
    p.t3 = 7.0f;
    p.t10 = 7.5f;
    p.tmax = 9.0f;
    p.dirTp = 270.5f;
    p.sprTp = 30.25f;
    p.mdir = 265.0f;
    p.ui = 0.5f;
    p.mpres = 12.5f;
    p.ast = -9.0f;
    p.ice = -9.0f;
    p.furtherDistance = -9.0f;
    p.missing = 3;
    p.bad = 1;
    p.waves = 42;
    p.err = err;
    p.cellPos = 8.5f;
    b.current.polar = 1;
    b.current.speed = 0.25f;
    b.current.direction = 180.0f;
    b.spectrum.present = spectrum ? 1 : 0;  // the pressure spectrum
    b.spectrum.frequencies = 4;
    b.scaled.multiplier[0] = 65535;
    for (int i = 0; i < 4; ++i) {
        b.scaled.pressure[i] = static_cast<uint16_t>(10000 * (i + 1));  // 1 to 4 m^2/Hz
        b.spectrum.values[kWaveArrayA1][i] = 0.25f;
        b.spectrum.values[kWaveArrayB1][i] = -0.5f;
        b.spectrum.values[kWaveArrayA2][i] = 0.1f;
        b.spectrum.values[kWaveArrayB2][i] = 0.0f;
    }
    b.cellPosition = 8.5f;
    PreprocessedSample s{};
    const float values[9] = {123.5f, -1.5f, 2.25f, 10.5f, 11.25f, 0.5f, -0.25f, 0.75f, 0.0f};
    std::copy(std::begin(values), std::end(values), s.value);
    for (int k = 0; k < 8; ++k) s.byte[k] = static_cast<uint8_t>(k < 4 ? 50 + k : 86 + k);
    b.samples = {s, s};
    return b;
}

class WaveExport : public CExportTest {
  protected:
    void WriteBursts(const std::vector<FixtureWaveBurst>& bursts) {
        WriteDataSet({MakeExportEnsemble(setup, 0, 0)}, bursts);
        Load(klb);
    }
};

const char* const kWapLine =
    "05 02 2024 12 00 00   0  1.25  1.00  1.50  2.00  0.75  5.50  8.00  6.00  7.00  7.50  9.00"
    " 270.50 30.25 265.00  0.50  12.500  -9.000  -9.000    3    1   42  0.25 180.0    0";

TEST_F(WaveExport, GoldenLineOfEachFile) {
    WriteBursts({MakeBurst(0, 1.25f)});
    ASSERT_TRUE(ExportWaves(kAllWaveFiles));
    struct Golden {
        const char* suffix;
        std::vector<std::string> lines;  // from the first
    };
    std::string axis;
    for (int d = 0; d < 360; d += 4) axis += std::to_string(d) + " ";
    const Golden golden[] = {
        {".wap", {kWapLine}},
        {".was", {"0.020000 0.030000 0.040000 0.050000", "1.000000 2.000000 3.000000 4.000000"}},
        // The mean direction of the stored coefficients (a1 0.25, b1 -0.5:
        // 153.4 degrees towards, waves from 333.4, the library's convention
        // here); the processed file holds no direction of its own.
        {".wdr", {"   0.02    0.03    0.04    0.05", "  333.4   333.4   333.4   333.4"}},
        {".wds", {axis}},
        {".wcf",
         {" 0.0200  0.0300  0.0400  0.0500", " 0.2500  0.2500  0.2500  0.2500",
          "-0.5000 -0.5000 -0.5000 -0.5000", " 0.1000  0.1000  0.1000  0.1000",
          " 0.0000  0.0000  0.0000  0.0000"}},
        {".wst",
         {"    1     1  10.500  11.250    8.50  123.50   -1.50    2.25   0.500  -0.250   0.750"
          "   0.000  50.0  51.0  52.0  53.0  90.0  91.0  92.0  93.0",
          "    1     2  10.500  11.250    8.50  123.50   -1.50    2.25   0.500  -0.250   0.750"
          "   0.000  50.0  51.0  52.0  53.0  90.0  91.0  92.0  93.0"}},
    };
    for (const Golden& g : golden) {
        const std::string text = ReadText(Out(g.suffix));
        const std::vector<std::string> lines = CrLfLines(text);
        ASSERT_GE(lines.size(), g.lines.size()) << g.suffix;
        for (size_t i = 0; i < g.lines.size(); ++i) EXPECT_EQ(lines[i], g.lines[i]) << g.suffix;
        ExpectFiniteText(text, g.suffix);
    }
    // One row of 90 directions per frequency; each row a distribution over
    // the circle in 1/degree (90 columns of 4 degrees).
    const std::vector<std::string> wds = CrLfLines(ReadText(Out(".wds")));
    ASSERT_EQ(wds.size(), 5u);
    for (size_t i = 1; i < wds.size(); ++i) {
        std::vector<double> row;
        for (size_t at = 0; at < wds[i].size(); at += 9)
            row.push_back(std::stod(wds[i].substr(at, 8)));
        ASSERT_EQ(row.size(), 90u);
        double sum = 0.0;
        for (double v : row) sum += v * 4.0;
        EXPECT_NEAR(sum, 1.0, 0.01) << i;
    }
    EXPECT_EQ(doc->m_nWaveBurstCount, 1);
    EXPECT_EQ(doc->m_nBadBurstCount, 0);
    EXPECT_EQ(doc->m_nSkippedBurstCount, 0);
}

TEST_F(WaveExport, ThreeBurstsInOrder) {
    WriteBursts({MakeBurst(0, 1.25f), MakeBurst(3600, 2.5f), MakeBurst(7200, 0.5f)});
    ASSERT_TRUE(ExportWaves(0x100000));
    const std::vector<std::string> wap = CrLfLines(ReadText(Out(".wap")));
    ASSERT_EQ(wap.size(), 3u);
    EXPECT_EQ(wap[0], kWapLine);
    EXPECT_EQ(wap[1].substr(0, 30), "05 02 2024 13 00 00   0  2.50 ");
    EXPECT_EQ(wap[2].substr(0, 30), "05 02 2024 14 00 00   0  0.50 ");
    EXPECT_EQ(doc->m_nWaveBurstCount, 3);
    EXPECT_EQ(FolderNames(out), (std::set<std::string>{"deploy.wap"}));
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 100);
}

// Each burst's mean directions come from its own coefficients; a frequency
// without coefficients has no direction (-9), and so has a burst that the
// processing gave none (all coefficients missing).
TEST_F(WaveExport, MeanDirectionsOfEachBurstsCoefficients) {
    FixtureWaveBurst second = MakeBurst(3600, 2.5f);
    for (int i = 0; i < 4; ++i) {
        second.spectrum.values[kWaveArrayA1][i] = 0.0f;
        second.spectrum.values[kWaveArrayB1][i] = 0.5f;  // towards north, from south
    }
    for (int a = kWaveArrayA1; a <= kWaveArrayB2; ++a) second.spectrum.values[a][1] = -9.0f;
    FixtureWaveBurst third = MakeBurst(7200, 0.5f);
    for (int a = kWaveArrayA1; a <= kWaveArrayB2; ++a)
        for (int i = 0; i < 4; ++i) third.spectrum.values[a][i] = -9.0f;
    WriteBursts({MakeBurst(0, 1.25f), second, third});
    ASSERT_TRUE(ExportWaves(0x400000));
    EXPECT_EQ(CrLfLines(ReadText(Out(".wdr"))),
              (std::vector<std::string>{"   0.02    0.03    0.04    0.05",
                                        "  333.4   333.4   333.4   333.4",
                                        "  180.0    -9.0   180.0   180.0",
                                        "   -9.0    -9.0    -9.0    -9.0"}));
}

TEST_F(WaveExport, BurstsOutsideTheWindowSkipped) {
    WriteBursts({MakeBurst(0, 1.25f), MakeBurst(3600, 2.5f), MakeBurst(7200, 0.5f)});
    ASSERT_TRUE(ExportWaves(0x100000 | 0x2000000, COleDateTime(2024, 5, 2, 12, 30, 0),
                            COleDateTime(2024, 5, 2, 13, 30, 0)));
    const std::vector<std::string> wap = CrLfLines(ReadText(Out(".wap")));
    ASSERT_EQ(wap.size(), 1u);
    EXPECT_EQ(wap[0].substr(0, 30), "05 02 2024 13 00 00   0  2.50 ");
    EXPECT_EQ(CrLfLines(ReadText(Out(".wst"))).size(), 2u);
    EXPECT_EQ(doc->m_nWaveBurstCount, 1);
}

TEST_F(WaveExport, EnergySpectraAloneMakeNoReport) {
    WriteBursts({MakeBurst(0, 1.25f), MakeBurst(3600, 2.5f)});
    ASSERT_TRUE(ExportWaves(0x200000));
    EXPECT_EQ(FolderNames(out), (std::set<std::string>{"deploy.was"}));
    const std::vector<std::string> was = CrLfLines(ReadText(Out(".was")));
    ASSERT_EQ(was.size(), 3u);
    EXPECT_EQ(was[0], "0.020000 0.030000 0.040000 0.050000");
    EXPECT_EQ(was[2], "1.000000 2.000000 3.000000 4.000000");
}

TEST_F(WaveExport, WaveForceBlockOfEachBurst) {
    WriteBursts({MakeBurst(0, 1.25f), MakeBurst(3600, 2.5f)});
    ASSERT_TRUE(ExportWaves(0x4000000));
    const std::vector<std::string> wft = CrLfLines(ReadText(Out(".wft")));
    // The processing configuration, then per burst: an empty line, the
    // title, the parameters, an empty line, the frequency axis, the energy,
    // an empty line, the direction axis, 4 rows of directions, an empty line.
    ASSERT_GT(wft.size(), 2u);
    EXPECT_EQ(wft[0], "Tessalinax Version                    4.15");
    size_t at = 0;
    while (at < wft.size() && !wft[at].empty()) ++at;
    ASSERT_EQ(wft.size(), at + 2 * 13);
    for (int burst = 0; burst < 2; ++burst) {
        const size_t b = at + 13 * static_cast<size_t>(burst);
        EXPECT_EQ(wft[b], "");
        EXPECT_EQ(wft[b + 1],
                  "MM DD YYYY hh mm ss Spec Hm0   H3    H10   Hmax  Tm02   Tp    Tz   DirTp SpdTp"
                  "   Mdir   UI  Mpres  No  Bad   CurS  CurD  Err");
        EXPECT_EQ(wft[b + 2].substr(0, 11), burst == 0 ? "05 02 2024 " : "05 02 2024 ");
        EXPECT_EQ(wft[b + 2].substr(24, 5), burst == 0 ? " 1.25" : " 2.50");
        EXPECT_EQ(wft[b + 3], "");
        EXPECT_EQ(wft[b + 4], "0.020000 0.030000 0.040000 0.050000");
        EXPECT_EQ(wft[b + 5], "1.000000 2.000000 3.000000 4.000000");
        EXPECT_EQ(wft[b + 6], "");
        EXPECT_EQ(wft[b + 7].substr(0, 8), "0 4 8 12");
        EXPECT_EQ(wft[b + 12], "");
    }
    EXPECT_EQ(wft[at + 2], kWapLine);
}

// A burst whose records hold no spectrum cannot be written: it is skipped
// and counted, and the bursts after it are still written.
TEST_F(WaveExport, BurstWithoutSpectrumSkippedAndCounted) {
    WriteBursts({MakeBurst(0, 1.25f), MakeBurst(3600, 2.5f, 0, false), MakeBurst(7200, 0.5f)});
    ASSERT_TRUE(ExportWaves(0x100000 | 0x8000000));
    const std::vector<std::string> wap = CrLfLines(ReadText(Out(".wap")));
    ASSERT_EQ(wap.size(), 2u);
    EXPECT_EQ(wap[1].substr(0, 30), "05 02 2024 14 00 00   0  0.50 ");
    EXPECT_EQ(doc->m_nWaveBurstCount, 2);
    EXPECT_EQ(doc->m_nSkippedBurstCount, 1);
    const std::string whr = ReadText(Out(".whr"));
    EXPECT_NE(whr.find("Number of wave bursts                 2\r\n"
                       "Number of bad bursts                  0\r\n"
                       "Number of skipped bursts              1\r\n"),
              std::string::npos);
}

// Bad bursts are those whose parameters carry an error code.
TEST_F(WaveExport, BadBurstsCountedFromTheFile) {
    std::vector<FixtureWaveBurst> bursts;
    for (int k = 0; k < 12; ++k)
        bursts.push_back(MakeBurst(600 * k, 1.0f, k == 3 || k == 7 ? 0x10 : 0));
    WriteBursts(bursts);
    ASSERT_TRUE(ExportWaves(0x100000 | 0x8000000));
    EXPECT_EQ(doc->m_nWaveBurstCount, 12);
    EXPECT_EQ(doc->m_nBadBurstCount, 2);
    const std::string whr = ReadText(Out(".whr"));
    EXPECT_NE(whr.find("Number of wave bursts                 12\r\n"
                       "Number of bad bursts                  2\r\n"),
              std::string::npos);
    EXPECT_EQ(whr.find("skipped"), std::string::npos);
    // The processing configuration with its title, the QC settings and the
    // wave-parameter columns follow the statistics.
    EXPECT_NE(whr.find("Processing configuration\r\n"), std::string::npos);
    EXPECT_NE(whr.find("Current Data QC settings"), std::string::npos);
    EXPECT_NE(whr.find("[" + out + "/deploy.wap]\r\n"), std::string::npos);
}

// With both processed writers, ".whr" ends up holding the wave writer's
// report, which also shows the current writer's measurement count.
TEST_F(WaveExport, BothWritersLeaveTheWaveWritersReport) {
    WriteDataSet({MakeExportEnsemble(setup, 0, 0), MakeExportEnsemble(setup, 1, 600)},
                 {MakeBurst(0, 1.25f)});
    Load(klb);
    const uint32_t flags = 0x8100001 | 0x8;
    ASSERT_TRUE(ExportCurrent(flags));
    ASSERT_TRUE(ExportWaves(flags));
    const std::string whr = ReadText(Out(".whr"));
    EXPECT_NE(whr.find("Number of measurements                2\r\n"
                       "Number of checksum errors             0\r\n"
                       "Number of wave bursts                 1\r\n"),
              std::string::npos);
    // Written once: the wave writer created the file anew.
    EXPECT_EQ(whr.find("Number of measurements"), whr.rfind("Number of measurements"));
    EXPECT_EQ(FolderNames(out),
              (std::set<std::string>{"deploy.whr", "deploy_p.sen", "deploy.wap"}));
}

TEST_F(WaveExport, SameNumbersUnderACommaLocale) {
    WriteBursts({MakeBurst(0, 1.25f), MakeBurst(3600, 2.5f)});
    ASSERT_TRUE(ExportWaves(kAllWaveFiles));
    const char* const suffixes[] = {".wap", ".was", ".wdr", ".wds", ".wcf", ".wst", ".wft", ".whr"};
    std::vector<std::string> before, after;
    for (const char* s : suffixes) before.push_back(ReadText(Out(s)));
    const std::string old = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    const bool ok = ExportWaves(kAllWaveFiles);
    for (const char* s : suffixes) after.push_back(ReadText(Out(s)));
    std::setlocale(LC_ALL, old.c_str());
    ASSERT_TRUE(ok);
    EXPECT_EQ(before, after);
}

TEST_F(WaveExport, FailureRemovesTheFilesOfTheExport) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    WriteBursts({MakeBurst(0, 1.25f)});
    std::filesystem::create_symlink("/dev/full", Out(".wst"));
    EXPECT_FALSE(ExportWaves(0x100000 | 0x2000000 | 0x8000000));
    EXPECT_TRUE(FolderNames(out).empty());
    EXPECT_EQ(prompt.Texts().size(), 1u);
}

TEST_F(WaveExport, NoFolderNoFile) {
    WriteBursts({MakeBurst(0, 1.25f)});
    EXPECT_FALSE(
        doc->WriteProcessedWaveExport(From(), To(), "", 1, 0, 0, 0, ";", 0x100000, nullptr));
    EXPECT_EQ(prompt.Texts().size(), 1u);
    EXPECT_TRUE(FolderNames(out).empty());
}

}  // namespace
