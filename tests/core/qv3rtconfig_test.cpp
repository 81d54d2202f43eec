/*
 * Checks how CQv3rtConfig reads a configuration text into its fields and what it derives from
 * them. Parsed puts a text into a new object, and the tests read the public members: a whole
 * sample text first, then a table in which each row isolates one rule of lines, keys or values.
 * Another test calls Parse repeatedly on one object, since texts add up unless a fresh start is
 * asked for. The beam test sets members directly and queries both plans, and the last test feeds
 * random mixtures of tokens and checks only limits that must hold whatever was read.
 */
#include "core/qv3rtconfig.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "tests/fixtures/configtext.h"

namespace {

// The result is checked with EXPECT, so a refused text is reported and the caller still gets the
// object for its own checks.
CQv3rtConfig Parsed(std::string_view text) {
    CQv3rtConfig c;
    EXPECT_TRUE(c.Parse(text));
    return c;
}

}  // namespace

TEST(Qv3rtConfig, NewObjectIsZero) {
    CQv3rtConfig c;
    EXPECT_STREQ(c.m_instrumentName, "");
    EXPECT_EQ(c.m_headBeams, 0);
    EXPECT_EQ(c.m_headFrequency, 0);
    // The fifth beam and the last matrix element of the second plan are read here, so zeroing has
    // to reach the ends of the arrays.
    EXPECT_EQ(c.m_beam[4].phi, 0.0);
    EXPECT_EQ(c.m_burstMatrix[1][3][3], 0.0);
    EXPECT_EQ(c.m_plan[1].frequency, 0);
    EXPECT_FALSE(c.m_planLetterA);
}

TEST(Qv3rtConfig, ParsesAWholeConfigurationText) {
    CQv3rtConfig c = Parsed(Qv3rtConfigTextSample());
    EXPECT_STREQ(c.m_instrumentName, "WAVE PROFILER 1000");
    EXPECT_EQ(c.m_serialNumber, 1203);
    EXPECT_EQ(c.m_firmwareVersion, 2205);
    EXPECT_EQ(c.m_firmwareMinorVersion, 3);
    EXPECT_EQ(c.m_fpgaVersion, 177);
    EXPECT_TRUE(c.m_hasTiltSensor && c.m_hasCompass && c.m_hasTemperatureSensor &&
                c.m_hasPressureSensor);
    // "GETINST," also carries NB= and HF=, but is ignored.
    EXPECT_EQ(c.m_headBeams, 5);
    // HF= is in kHz and the member in Hz, so 1000 is stored as 1000000.
    EXPECT_EQ(c.m_headFrequency, 1000000);
    EXPECT_DOUBLE_EQ(c.m_pressureOffset, 0.25);
    EXPECT_DOUBLE_EQ(c.m_declination, -3.5);
    EXPECT_FALSE(c.m_season[0]);
    EXPECT_TRUE(c.m_season[1]);
    EXPECT_TRUE(c.m_alternateEnabled);
    EXPECT_EQ(c.m_alternatePlan, 3);
    EXPECT_EQ(c.m_alternateIdle, 60);
    EXPECT_EQ(c.m_alternatePlan1, 1);
    EXPECT_EQ(c.m_alternateIdle1, 120);

    EXPECT_EQ(c.m_plan[0].averageInterval, 600);
    EXPECT_TRUE(c.m_plan[0].averagesEnabled);
    EXPECT_DOUBLE_EQ(c.m_plan[0].salinity, 35.0);
    EXPECT_TRUE(c.m_plan[0].burstsEnabled);
    EXPECT_EQ(c.m_plan[0].burstInterval, 3600);
    EXPECT_STREQ(c.m_plan[0].fileName, "deploy01");
    EXPECT_EQ(c.m_plan[0].frequency, 1000000);
    EXPECT_EQ(c.m_plan[1].averageInterval, 900);
    EXPECT_TRUE(c.m_plan[1].averagesEnabled);
    EXPECT_FALSE(c.m_plan[1].burstsEnabled);
    EXPECT_DOUBLE_EQ(c.m_plan[1].soundVelocity, 1500.0);
    EXPECT_TRUE(c.m_plan[1].soFlag);

    const Qv3rtAverageSettings& a0 = c.m_average[0];
    EXPECT_EQ(a0.cells, 20);
    EXPECT_DOUBLE_EQ(a0.cellSize, 1.0);
    EXPECT_DOUBLE_EQ(a0.blanking, 0.5);
    EXPECT_EQ(a0.coordSystem, kQv3rtCoordEnu);
    EXPECT_EQ(a0.powerLevel, -20);
    EXPECT_EQ(a0.averageInterval, 120);
    EXPECT_DOUBLE_EQ(a0.velocityRange, 2.5);
    EXPECT_EQ(a0.pings, 60);
    // The decimal digits of channels name the beams one by one. 1234 has no 5, which is why this
    // plan has no vertical beam although the head has five beams.
    EXPECT_EQ(a0.channels, 1234);
    EXPECT_FALSE(a0.broadBandwidth);
    const Qv3rtAverageSettings& a1 = c.m_average[1];
    EXPECT_EQ(a1.coordSystem, kQv3rtCoordBeam);
    EXPECT_TRUE(a1.multiplexing && a1.broadBandwidth && a1.altimeter && a1.bottomTrack && a1.ice);

    const Qv3rtBurstSettings& b0 = c.m_burst[0];
    EXPECT_EQ(b0.cells, 10);
    EXPECT_EQ(b0.coordSystem, kQv3rtCoordXyz);
    EXPECT_EQ(b0.samplingRate, 4);
    EXPECT_EQ(b0.samples, 2048);
    EXPECT_DOUBLE_EQ(b0.verticalVelocityRange, 0.75);
    EXPECT_TRUE(b0.altimeter && b0.highResolution);
    EXPECT_FALSE(b0.verticalHighResolution);
    // "GETBURSTHR" is not taken for "GETBURST", which it begins with.
    const Qv3rtBurstHrSettings& h0 = c.m_burstHr[0];
    EXPECT_EQ(h0.cells, 40);
    EXPECT_EQ(h0.proc, 2);
    EXPECT_EQ(h0.lag, 0.25f);
    EXPECT_EQ(h0.verticalLag, 0.5f);
    EXPECT_EQ(h0.scorr, 1);

    EXPECT_DOUBLE_EQ(c.m_averageMatrix[0][0][0], 1.1831);
    EXPECT_DOUBLE_EQ(c.m_averageMatrix[0][0][2], -1.1831);
    EXPECT_DOUBLE_EQ(c.m_averageMatrix[0][3][1], 0.5518);
    EXPECT_DOUBLE_EQ(c.m_burstMatrix[0][0][0], 2.5);
    EXPECT_DOUBLE_EQ(c.m_burstMatrix[0][3][3], -0.75);
    EXPECT_EQ(c.m_burstMatrix[1][0][0], 0.0);

    EXPECT_DOUBLE_EQ(c.m_beam[1].phi, -90.0);
    EXPECT_DOUBLE_EQ(c.m_beam[3].phi, 90.0);
    EXPECT_DOUBLE_EQ(c.m_beam[3].theta, 25.0);
    EXPECT_EQ(c.m_beam[4].theta, 0.0);

    EXPECT_EQ(c.GetAverageNumberOfBeams(0), 4);
    EXPECT_FALSE(c.HasAverageVerticalBeam(0));
    EXPECT_EQ(c.GetBurstNumberOfBeams(0), 4);
    EXPECT_TRUE(c.HasBurstVerticalBeam(0));
}

// The rules of lines and fields, one case each.
TEST(Qv3rtConfig, LineAndFieldRules) {
    using Check = std::function<void(const CQv3rtConfig&)>;
    // Each row is parsed into an object of its own, so a member that the row's text does not fill
    // is zero, and a check for 0 shows that a field was ignored or went elsewhere.
    struct Case {
        const char* what;
        std::string text;
        Check check;
    } cases[] = {
        {"GETAVG1 is plan 1", "GETAVG1,NC=20,CS=1.5",
         [](const CQv3rtConfig& c) {
             EXPECT_EQ(c.m_average[1].cells, 20);
             EXPECT_DOUBLE_EQ(c.m_average[1].cellSize, 1.5);
             EXPECT_EQ(c.m_average[0].cells, 0);
         }},
        {"GETAVG other than GETAVG1 is plan 0", "GETAVG,NC=20,CS=1.5\rGETAVG2,NC=7",
         [](const CQv3rtConfig& c) {
             // The second line goes to plan 0 as well and replaces only what it names: cells
             // changes from 20 to 7, while the cell size of 1.5 stays from the first line.
             EXPECT_EQ(c.m_average[0].cells, 7);
             EXPECT_DOUBLE_EQ(c.m_average[0].cellSize, 1.5);
             EXPECT_EQ(c.m_average[1].cells, 0);
         }},
        {"GETBURST1 and GETBURSTHR1 are plan 1", "GETBURST1,NC=3\nGETBURSTHR1,NC=9,LAG=0.125",
         [](const CQv3rtConfig& c) {
             EXPECT_EQ(c.m_burst[1].cells, 3);
             EXPECT_EQ(c.m_burstHr[1].cells, 9);
             EXPECT_EQ(c.m_burstHr[1].lag, 0.125f);
             EXPECT_EQ(c.m_burst[0].cells, 0);
         }},
        {"CY names the coordinate system",
         "GETAVG,CY=\"BEAM\"\rGETAVG1,CY=XYZ\rGETBURST,CY=\"ENU\"\rGETBURST1,CY=\"XYZ\"",
         [](const CQv3rtConfig& c) {
             // The codes are 0 for ENU, 1 for XYZ and 2 for BEAM. The second line shows that the
             // quotes may be missing.
             EXPECT_EQ(c.m_average[0].coordSystem, 2);
             EXPECT_EQ(c.m_average[1].coordSystem, 1);
             EXPECT_EQ(c.m_burst[0].coordSystem, 0);
             EXPECT_EQ(c.m_burst[1].coordSystem, 1);
         }},
        {"CP and AVG both enable averages", "GETPLAN,CP=1\rGETPLAN1,AVG=1",
         [](const CQv3rtConfig& c) {
             EXPECT_TRUE(c.m_plan[0].averagesEnabled);
             EXPECT_TRUE(c.m_plan[1].averagesEnabled);
         }},
        {"a flag of 2 is false", "GETPLAN,AVG=1\rGETPLAN,CP=2",
         [](const CQv3rtConfig& c) { EXPECT_FALSE(c.m_plan[0].averagesEnabled); }},
        {"MIAVG and MICP fill the same interval", "GETPLAN,MIAVG=600\rGETPLAN,MICP=900",
         [](const CQv3rtConfig& c) { EXPECT_EQ(c.m_plan[0].averageInterval, 900); }},
        {"AV=21 is tilt, compass and pressure", "BOARDSENSGET,AV=21,HF=1000",
         [](const CQv3rtConfig& c) {
             // AV is a set of bits: 21 = 16 + 4 + 1 sets three flags, and the bit worth 2, which
             // it lacks, is the temperature sensor.
             EXPECT_TRUE(c.m_hasTiltSensor);
             EXPECT_TRUE(c.m_hasCompass);
             EXPECT_FALSE(c.m_hasTemperatureSensor);
             EXPECT_TRUE(c.m_hasPressureSensor);
             EXPECT_EQ(c.m_headFrequency, 1000000);
         }},
        {"AV=2 is the temperature sensor", "BOARDSENSGET,AV=2",
         [](const CQv3rtConfig& c) {
             EXPECT_TRUE(c.m_hasTemperatureSensor);
             EXPECT_FALSE(c.m_hasTiltSensor || c.m_hasCompass || c.m_hasPressureSensor);
         }},
        {"kHz that overflow Hz clamp",
         "BOARDSENSGET,HF=99999999999999999999\rGETPLAN,FREQ=-3000000",
         [](const CQv3rtConfig& c) {
             // The factor 1000 is applied with a limit: -3000000 kHz would be -3000000000 Hz,
             // below the 32-bit minimum of -2147483648, so the minimum is stored.
             EXPECT_EQ(c.m_headFrequency, INT32_MAX);
             EXPECT_EQ(c.m_plan[0].frequency, INT32_MIN);
         }},
        {"season flags 1 and 2", "GETSEASON1,EN=1,EN2=1",
         [](const CQv3rtConfig& c) {
             EXPECT_TRUE(c.m_season[0]);
             EXPECT_TRUE(c.m_season[1]);
             EXPECT_FALSE(c.m_season[2]);
             EXPECT_FALSE(c.m_alternateEnabled);  // EN= of another echo
         }},
        {"BEAM=7 selects entry 5", "BEAMCFGLIST,BEAM=7,THETA=25",
         [](const CQv3rtConfig& c) { EXPECT_DOUBLE_EQ(c.m_beam[4].theta, 25.0); }},
        {"the beam selection holds for later lines", "BEAMCFGLIST,BEAM=3\rBEAMCFGLIST,PHI=180",
         [](const CQv3rtConfig& c) { EXPECT_DOUBLE_EQ(c.m_beam[2].phi, 180.0); }},
        {"angles before any BEAM= or after BEAM=0 are dropped",
         "BEAMCFGLIST,THETA=11,PHI=12\rBEAMCFGLIST,BEAM=x,THETA=13",
         [](const CQv3rtConfig& c) {
             // In the first line no beam is selected yet. In the second, BEAM=x reads as 0, which
             // selects none, so its THETA= has no entry to go to.
             for (const Qv3rtBeamGeometry& b : c.m_beam) {
                 EXPECT_EQ(b.theta, 0.0);
                 EXPECT_EQ(b.phi, 0.0);
             }
         }},
        {"a blank before a key matches nothing", "GETAVG, NC=20,NB=4",
         [](const CQv3rtConfig& c) {
             // The key is compared with its leading blank, so " NC" is unknown and its value is
             // dropped; the next field of the same line is still read.
             EXPECT_EQ(c.m_average[0].cells, 0);
             EXPECT_EQ(c.m_average[0].beams, 4);
         }},
        {"the echo field matches no key", "GETAVG",
         [](const CQv3rtConfig& c) { EXPECT_EQ(c.m_average[0].cells, 0); }},
        {"values are trimmed, read like atoi and atof",
         "GETAVG,NC= 12abc,CS=\t2.5e1x,PL=-7,NPING=many,VR=1,5",
         [](const CQv3rtConfig& c) {
             // Reading stops at the first character that does not belong to the number: "12abc"
             // gives 12, "2.5e1x" gives 25, and "many" gives 0. In VR=1,5 the 5 becomes a field
             // without a key.
             EXPECT_EQ(c.m_average[0].cells, 12);
             EXPECT_DOUBLE_EQ(c.m_average[0].cellSize, 25.0);
             EXPECT_EQ(c.m_average[0].powerLevel, -7);
             EXPECT_EQ(c.m_average[0].pings, 0);
             EXPECT_DOUBLE_EQ(c.m_average[0].velocityRange, 1.0);  // ',' ends the field
         }},
        {"surrounding white space of a line goes", "  \tGETHW,FW=12  \r\n",
         [](const CQv3rtConfig& c) { EXPECT_EQ(c.m_firmwareVersion, 12); }},
        {"lines end at LF alone", "GETHW,FW=1\nGETHW,FPGA=2\nID,SN=3",
         [](const CQv3rtConfig& c) {
             EXPECT_EQ(c.m_firmwareVersion, 1);
             EXPECT_EQ(c.m_fpgaVersion, 2);
             EXPECT_EQ(c.m_serialNumber, 3);
         }},
        {"a 70-character name keeps its first 63",
         "ID,STR=\"" + std::string(70, 'N') + "\"\rGETPLAN1,FN=" + std::string(70, 'f'),
         [](const CQv3rtConfig& c) {
             // Keeping 63 of the 70 characters leaves room for the terminating NUL.
             EXPECT_EQ(std::string(c.m_instrumentName), std::string(63, 'N'));
             EXPECT_EQ(std::string(c.m_plan[1].fileName), std::string(63, 'f'));
         }},
        {"texts lose their quotes only, not blanks", "ID,STR=\" My unit \"\rGETPLAN,FN=\"a b\"",
         [](const CQv3rtConfig& c) {
             EXPECT_STREQ(c.m_instrumentName, " My unit ");
             EXPECT_STREQ(c.m_plan[0].fileName, "a b");
         }},
        {"matrix elements by row and column",
         "GETXFAVG1,M14=4.5,M41=-2,M55=9,M0=3\rGETXFBURST1,M23=7",
         [](const CQv3rtConfig& c) {
             // The digits count from 1, row first, so M14 is element [0][3] and M41 is [3][0]. M55
             // lies outside the 4 by 4 matrix.
             EXPECT_DOUBLE_EQ(c.m_averageMatrix[1][0][3], 4.5);
             EXPECT_DOUBLE_EQ(c.m_averageMatrix[1][3][0], -2.0);
             EXPECT_DOUBLE_EQ(c.m_burstMatrix[1][1][2], 7.0);
             EXPECT_EQ(c.m_averageMatrix[0][0][3], 0.0);
         }},
        {"ignored echoes", "GETINST,NB=4\rGETCOMPASSCAL,M11=5\rXID,SN=5\rgetavg,NC=3",
         [](const CQv3rtConfig& c) {
             // An echo counts only from the start of the line and in upper case: XID contains ID
             // but is another word, and getavg is not GETAVG.
             EXPECT_EQ(c.m_headBeams, 0);
             EXPECT_EQ(c.m_serialNumber, 0);
             EXPECT_EQ(c.m_averageMatrix[0][0][0], 0.0);
             EXPECT_EQ(c.m_average[0].cells, 0);
         }},
        {"NB= is head beams or a plan's beams by echo",
         "BOARDSENSGET,NB=5\rGETAVG,NB=4\rGETBURST1,NB=1",
         [](const CQv3rtConfig& c) {
             EXPECT_EQ(c.m_headBeams, 5);
             EXPECT_EQ(c.m_average[0].beams, 4);
             EXPECT_EQ(c.m_burst[1].beams, 1);
         }},
        {"a lag out of single range is clamped", "GETBURSTHR,LAG=1e300,LAG5=-1e300",
         [](const CQv3rtConfig& c) {
             // 1e300 fits in a double but not in a float, where converting a value out of range is
             // undefined, so it has to be limited before the conversion. LAG5= fills the vertical
             // lag.
             EXPECT_EQ(c.m_burstHr[0].lag, FLT_MAX);
             EXPECT_EQ(c.m_burstHr[0].verticalLag, -FLT_MAX);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        k.check(Parsed(k.text));
    }
}

TEST(Qv3rtConfig, TextsAccumulateUnlessReadFresh) {
    CQv3rtConfig c;
    EXPECT_TRUE(c.Parse("GETAVG,NC=20,CS=1.5\rID,SN=77"));
    // Set by hand, because none of these texts fills this member: a plain Parse keeps it and a
    // fresh one clears it.
    c.m_planLetterA = true;
    EXPECT_TRUE(c.Parse("GETAVG,NC=25"));
    EXPECT_EQ(c.m_average[0].cells, 25);
    EXPECT_DOUBLE_EQ(c.m_average[0].cellSize, 1.5);
    EXPECT_EQ(c.m_serialNumber, 77);
    EXPECT_TRUE(c.m_planLetterA);

    // With true the object is emptied before reading, so cells is 30 from this text, while the
    // cell size of 1.5 and the serial number 77 are gone.
    EXPECT_TRUE(c.Parse("GETAVG,NC=30", true));
    EXPECT_EQ(c.m_average[0].cells, 30);
    EXPECT_EQ(c.m_average[0].cellSize, 0.0);
    EXPECT_EQ(c.m_serialNumber, 0);
    EXPECT_FALSE(c.m_planLetterA);

    c.Clear();
    EXPECT_EQ(c.m_average[0].cells, 0);
}

TEST(Qv3rtConfig, BeamsAndVerticalBeam) {
    struct Case {
        // The expected count leaves out the vertical beam and is held between 1 and 4. Five plan
        // beams with channels 12345 give 4, four with 1235 give 3, nine are cut to 4, and no beams
        // at all give 1.
        int planBeams;
        int headBeams;
        int channels;
        // With neither plan beams nor channels the head decides, so {0, 5, 0} has a vertical beam.
        // A 5 in channels is not enough when the plan has few beams: {3, 5, 125} has none, while
        // {4, 4, 1235} has one. The row with -5 shows that a minus sign does not hide the digit.
        bool vertical;
        int beams;
    } cases[] = {
        {5, 4, 12345, true, 4}, {4, 5, 1234, false, 4}, {0, 5, 0, true, 4},
        {2, 5, 0, false, 2},    {4, 4, 1235, true, 3},  {4, 4, 0, false, 4},
        {5, 5, 1234, false, 4}, {3, 5, 125, false, 3},  {0, 0, 0, false, 1},
        {9, 0, 0, false, 4},    {-3, 5, 5, false, 1},   {5, 5, -5, true, 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.planBeams << " beams, head " << k.headBeams
                                        << ", channels " << k.channels);
        // The average and burst settings of either plan get the same numbers, because both pairs
        // of methods must answer alike for them.
        for (int plan = 0; plan < 2; ++plan) {
            CQv3rtConfig c;
            c.m_headBeams = k.headBeams;
            c.m_average[plan] = {};
            c.m_average[plan].beams = k.planBeams;
            c.m_average[plan].channels = k.channels;
            c.m_burst[plan].beams = k.planBeams;
            c.m_burst[plan].channels = k.channels;
            EXPECT_EQ(c.HasAverageVerticalBeam(plan), k.vertical);
            EXPECT_EQ(c.GetAverageNumberOfBeams(plan), k.beams);
            EXPECT_EQ(c.HasBurstVerticalBeam(plan), k.vertical);
            EXPECT_EQ(c.GetBurstNumberOfBeams(plan), k.beams);
        }
    }
    // A plan the object does not hold reads as zero settings.
    CQv3rtConfig c;
    c.m_headBeams = 5;
    // Plans 2 and -1 lie outside the two held and give the same answers as the row {0, 5, 0}: a
    // vertical beam, and four others.
    EXPECT_TRUE(c.HasAverageVerticalBeam(2));
    EXPECT_EQ(c.GetBurstNumberOfBeams(-1), 4);
}

TEST(Qv3rtConfig, GarbageNeverBreaksParsing) {
    // Longer than the 63 characters a name keeps, so that truncation can happen. It is declared
    // before kTokens, which stores a pointer into it.
    static const std::string kLong(80, 'Q');
    // Some echoes lack their comma, so the next token can run into the name: "GETAVG", "1" and ","
    // together make the echo of plan 1. The comma is listed twice to come up more often.
    static const char* const kTokens[] = {"ID,",
                                          "GETHW,",
                                          "BOARDSENSGET,",
                                          "GETSEASON1,",
                                          "GETALTERNATE,",
                                          "GETPLAN",
                                          "GETPLAN1,",
                                          "GETAVG",
                                          "GETAVG1,",
                                          "GETXFAVG1,",
                                          "GETBURSTHR",
                                          "GETBURST1,",
                                          "GETXFBURST",
                                          "GETUSER,",
                                          "BEAMCFGLIST,",
                                          "STR=",
                                          "FN=",
                                          "NB=",
                                          "HF=",
                                          "AV=",
                                          "CY=",
                                          "BW=",
                                          "BEAM=",
                                          "THETA=",
                                          "PHI=",
                                          "M44=",
                                          "M11=",
                                          "LAG=",
                                          "EN=",
                                          ",",
                                          ",",
                                          "\"",
                                          "\r",
                                          "\n",
                                          "\r\n",
                                          " ",
                                          "=",
                                          "-",
                                          "1",
                                          "5",
                                          "99999999999999999999999",
                                          "1e999",
                                          "-1e-999",
                                          "nan",
                                          "inf",
                                          "0x1F",
                                          "BROAD",
                                          "ENU",
                                          "XYZ",
                                          kLong.c_str()};
    // A fixed seed gives the same token choices in every run, since the standard defines the
    // output of mt19937, so a failing round can be repeated.
    std::mt19937 rng(20261221);
    for (int round = 0; round < 10000; ++round) {
        std::string text;
        int n = static_cast<int>(rng() % 60);
        for (int i = 0; i < n; ++i) {
            if (rng() % 8 == 0) {
                text += static_cast<char>(rng() % 256);  // any byte, NUL included
            } else {
                text += kTokens[rng() % std::size(kTokens)];
            }
        }
        CQv3rtConfig c;
        ASSERT_TRUE(c.Parse(text));
        // The second text goes into the same object on top of the first, and its cut may fall
        // inside a key, a number or a quoted text.
        ASSERT_TRUE(c.Parse(text.substr(0, text.size() / 2)));
        // strnlen returns the full size when it meets no terminator, so a result below it proves
        // that the name ends inside its array.
        ASSERT_LT(strnlen(c.m_instrumentName, sizeof c.m_instrumentName),
                  sizeof c.m_instrumentName);
        for (int p = 0; p < 2; ++p) {
            ASSERT_LT(strnlen(c.m_plan[p].fileName, kQv3rtTextSize),
                      static_cast<size_t>(kQv3rtTextSize));
            // Beams, channels and head beams may hold any number here, negative or very large, yet
            // the derived count has to stay from 1 to 4.
            ASSERT_GE(c.GetAverageNumberOfBeams(p), 1);
            ASSERT_LE(c.GetAverageNumberOfBeams(p), 4);
            ASSERT_GE(c.GetBurstNumberOfBeams(p), 1);
            ASSERT_LE(c.GetBurstNumberOfBeams(p), 4);
            ASSERT_LE(c.m_average[p].coordSystem, 2);
        }
    }
}
