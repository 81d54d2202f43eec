// The header reports: the statistics, the hardware and deployment
// configuration, and the column lists of the data-file format, line by line.
#include <gtest/gtest.h>

#include <string>

#include "tests/documents/exporttest.h"

namespace {

// The text opens and closes with a line break, so a section that stands before it must leave its
// last row unterminated to avoid a blank line. The velocity sections below do that; the wave file
// sections end with a blank line of their own and so show two before the dashes.
constexpr const char* kDash =
    "\n---------------------------------------------------------------------\n";

// googletest builds a new fixture object for each test, so counters, record times and model
// settings that one test changes on the document do not reach the next one. Tests can therefore
// write to the document's members directly and need not restore them at the end.
class HeaderReports : public CExportTest {
  protected:
    // The data set is written before it is loaded. The second ensemble is given an offset of 600,
    // which the reports show as a last measurement at 12:10:00, ten minutes after the first at
    // 12:00:00. Changing these ensembles changes the times expected in several tests.
    HeaderReports() {
        WriteDataSet({MakeExportEnsemble(setup, 0, 0), MakeExportEnsemble(setup, 1, 600)});
        Load(klb);
    }
    // Returns a reference into the loaded document, not a copy, so a test can set a field and the
    // next report built from the same document uses it.
    CConfig& Model() { return doc->m_rawFileInfo.m_config; }
};

TEST_F(HeaderReports, HeaderOnlyRawExport) {
    // Mask 0x1 asks for the header alone. No data section is selected, which is why the expected
    // text stops right after the title "Data file format" with no column list and no final line
    // end.
    ASSERT_TRUE(doc->WriteRawExport(From(), To(), out, 1, 0, 0, 0, ";", 0x1, nullptr));
    // The file holds CR LF line ends, while the strings returned by the report functions in the
    // other tests have a bare line feed. Expected text cannot be moved between the two kinds of
    // test without changing its line ends.
    const std::string hdr = ReadText(Out(".hdr"));
    CrLfLines(hdr, true);
    // Before any run or export the raw file's record span stands for the
    // window; a classic instrument shows the newer platform's configuration
    // empty.
    EXPECT_EQ(hdr, "[" + out +
                       "/deploy.klp]\r\n"
                       "---------------------------------------------------------------------\r\n"
                       "Number of measurements                N/A\r\n"
                       "Number of checksum errors             N/A\r\n"
                       "Time of first measurement             2024-05-02 12:00:00.000\r\n"
                       "Time of last measurement              2024-05-02 12:10:00.000\r\n"
                       "\r\n"
                       "Hardware configuration\r\n"
                       "---------------------------------------------------------------------\r\n"
                       "Instrument name                       \r\n"
                       "Serial number                         0\r\n"
                       "Head frequency                        0 kHz\r\n"
                       "Firmware version                      0.0_0\r\n"
                       "Pressure sensor                       NO\r\n"
                       "Compass                               NO\r\n"
                       "Tilt sensor                           NO\r\n"
                       "Temperature sensor                    NO\r\n"
                       "Number of head beams                  0\r\n"
                       "\r\n"
                       "Deployment configuration\r\n"
                       "---------------------------------------------------------------------\r\n"
                       "Sound speed                           MEASURED\r\n"
                       "Salinity                              0.0 ppt\r\n"
                       "Frequency                             0 kHz\r\n"
                       "Number of beams                       1  (0)\r\n"
                       "Blanking distance                     0.00 m\r\n"
                       "Number of cells                       0\r\n"
                       "Cell size                             0.00 m\r\n"
                       "Multiplexing                          OFF\r\n"
                       "Long range mode                       ON\r\n"
                       "Power level                           0 dB\r\n"
                       "Number of pings                       0\r\n"
                       "Measurement interval                  0 sec\r\n"
                       "Average interval                      0 sec\r\n"
                       "Coordinate system                     ENU\r\n"
                       "Velocity range                        0.00 m/s\r\n"
                       "\r\n"
                       "\r\n"
                       "Data file format");
}

// The counters are set by hand, so no processing run is needed. Once set, they replace the N/A
// that the header-only export shows for the same two rows.
TEST_F(HeaderReports, StatisticsOfTheCounters) {
    doc->m_nMeasurementCount = 17;
    doc->m_nChecksumErrorCount = 2;
    // The whole report is compared here, which also proves that no burst rows appear while the
    // mask lacks 0x100000. The two times still come from the raw file's record span, since no
    // window has accepted a time yet.
    EXPECT_EQ(doc->BuildStatisticsReport(0x8000001, true),
              "Number of measurements                17\n"
              "Number of checksum errors             2\n"
              "Time of first measurement             2024-05-02 12:00:00.000\n"
              "Time of last measurement              2024-05-02 12:10:00.000\n");
    // The two burst counters differ from each other, and the bad burst count equals the checksum
    // count of 2, so the rows are told apart by their labels and order. The mask below adds
    // 0x100000 to the earlier 0x8000001, which brings in the burst rows.
    doc->m_nWaveBurstCount = 12;
    doc->m_nBadBurstCount = 2;
    const std::string withBursts = doc->BuildStatisticsReport(0x8100001, true);
    // The searched text runs from the checksum row to the start of the time row, so it fixes the
    // place of the burst rows as well as their values.
    EXPECT_NE(withBursts.find("Number of checksum errors             2\n"
                              "Number of wave bursts                 12\n"
                              "Number of bad bursts                  2\n"
                              "Time of first"),
              std::string::npos);
    // The raw export's report has no wave statistics.
    EXPECT_EQ(doc->BuildStatisticsReport(0x9, false).find("wave bursts"), std::string::npos);
}

// The times that a run or an export accepted, milliseconds included.
TEST_F(HeaderReports, TimesThatTheWindowAccepted) {
    // Fields that are not assigned keep their default. The hour of the first time is one of them,
    // and it is expected as 00:00:00.000 in the report.
    CSystemTime first, last;
    first.wYear = last.wYear = 2024;
    first.wMonth = last.wMonth = 6;
    first.wDay = last.wDay = 1;
    last.wHour = 5;
    last.wMilliseconds = 250;
    // The call does more than answer: a time it accepts is remembered, and the statistics report
    // then shows the earliest and latest of them. Both calls are needed for their effect. They
    // pass the window's own start and end, so the test also fixes that both limits belong to the
    // window.
    EXPECT_TRUE(doc->IsInTimeWindow(first, first, last, true));
    EXPECT_TRUE(doc->IsInTimeWindow(last, first, last, true));
    // The accepted times lie in June, the file's records in May. Finding the June values shows
    // that accepted times take precedence over the record span. The 250 milliseconds must come
    // through as .250.
    EXPECT_NE(doc->BuildStatisticsReport(0x9, false)
                  .find("Time of first measurement             2024-06-01 00:00:00.000\n"
                        "Time of last measurement              2024-06-01 05:00:00.250\n"),
              std::string::npos);
}

TEST_F(HeaderReports, NoRecordTimesShowNotAvailable) {
    // Default-constructed times stand for a file without record times. With no accepted window to
    // use instead, the report has nothing left to show and prints N/A in both rows.
    doc->m_rawFileInfo.m_stream1.SetRecordTimes(CSystemTime(), CSystemTime());
    const std::string s = doc->BuildStatisticsReport(0x9, false);
    EXPECT_NE(s.find("Time of first measurement             N/A\n"
                     "Time of last measurement              N/A\n"),
              std::string::npos);
}

TEST_F(HeaderReports, VelocitySectionsOfThreeBeams) {
    // Mask 0x2 selects the velocity files, one section for each beam. The exact comparison covers
    // the title, the separators and the padding that keeps the units in one column whatever the
    // length of the beam label. The last section ends without a line break.
    const std::string r = doc->BuildDataFileFormatReport("B", 0x2, false);
    EXPECT_EQ(r, std::string("\nData file format") + kDash +
                     "[B.v1]\n"
                     " 1   Velocity Cell 1 (Beam1|X|East)   (m/s)\n"
                     " 2   Velocity Cell 2 (Beam1|X|East)   (m/s)\n"
                     "     .\n"
                     "     .\n"
                     " n   Velocity Cell n (Beam1|X|East)   (m/s)" +
                     kDash +
                     "[B.v2]\n"
                     " 1   Velocity Cell 1 (Beam2|Y|North)  (m/s)\n"
                     " 2   Velocity Cell 2 (Beam2|Y|North)  (m/s)\n"
                     "     .\n"
                     "     .\n"
                     " n   Velocity Cell n (Beam2|Y|North)  (m/s)" +
                     kDash +
                     "[B.v3]\n"
                     " 1   Velocity Cell 1 (Beam3|Z|Up)     (m/s)\n"
                     " 2   Velocity Cell 2 (Beam3|Z|Up)     (m/s)\n"
                     "     .\n"
                     "     .\n"
                     " n   Velocity Cell n (Beam3|Z|Up)     (m/s)");
    // With no bit set the result is an empty string, without even the title. This differs from
    // mask 0x1 in the header-only export, where the title is still printed.
    EXPECT_EQ(doc->BuildDataFileFormatReport("B", 0, false), "");
}

TEST_F(HeaderReports, CountersAndZeroCells) {
    // Raw pings put the counters first; the cells are numbered from 3.
    const std::string pings = doc->BuildDataFileFormatReport("B", 0x4, true);
    // Mask 0x4 selects the amplitude files, and the last argument adds the two counter columns. A
    // cell's column is then its number plus two: cell 1 is in column 3 and cell 2 in column 4.
    EXPECT_NE(pings.find("[B.a1]\n"
                         " 1   Burst counter\n"
                         " 2   Ensemble counter\n"
                         " 3   Amplitude Cell 1 (Beam1)         (counts)\n"
                         " 4   Amplitude Cell 2 (Beam1)         (counts)\n"
                         "     .\n"
                         "     .\n"
                         " n   Amplitude Cell n (Beam1)         (counts)"),
              std::string::npos);
    // A Z-cell head numbers its cells from 0.
    Model().zCellEnabled = 1;
    // Only the cell labels move down by one; the column numbers still start at 1. Column 1 is now
    // cell 0 and column 2 is cell 1, so label and column number must be counted separately.
    EXPECT_NE(doc->BuildDataFileFormatReport("B", 0x2, false)
                  .find(" 1   Velocity Cell 0 (Beam1|X|East)   (m/s)\n"
                        " 2   Velocity Cell 1 (Beam1|X|East)   (m/s)\n"),
              std::string::npos);
}

TEST_F(HeaderReports, CorrelationSectionsOnlyWithCorrelations) {
    // The mask asks for correlations, but the loaded classic instrument gives no such section. The
    // bit alone is not enough: the same mask yields sections once qv3rtMode is set below.
    EXPECT_EQ(doc->BuildDataFileFormatReport("B", 0x800, false).find("[B.c1]"), std::string::npos);
    Model().qv3rtMode = 1;
    Model().beams = 4;
    const std::string r = doc->BuildDataFileFormatReport("B", 0x800, false);
    EXPECT_NE(r.find("[B.c4]"), std::string::npos);
    // The fourth beam's list ends with its line end.
    EXPECT_EQ(r.substr(r.size() - 42), " n   Correlation Cell n (Beam4)       (%)\n");
}

TEST_F(HeaderReports, SensorProfileAndCsvLists) {
    // Bit 0x8 gives the sensor list; the other two bring the profile table and the [B.csv] list.
    // They are requested together, and each part is then searched for on its own, so their order
    // is not checked here.
    const std::string r = doc->BuildDataFileFormatReport("B", 0x8 | 0x1000 | 0x2000, false);
    // Column numbers are right-aligned to two characters, so " 9" and "10" leave the names
    // starting at the same position. The layout here has neither counters nor a distance sensor;
    // the variants further down are shifts of this list.
    EXPECT_NE(r.find("[B.sen]\n"
                     " 1   Month                            (1-12)\n"
                     " 2   Day                              (1-31)\n"
                     " 3   Year\n"
                     " 4   Hour                             (0-23)\n"
                     " 5   Minute                           (0-59)\n"
                     " 6   Second                           (0-59)\n"
                     " 7   Error code\n"
                     " 8   Status code\n"
                     " 9   Battery voltage                  (V)\n"
                     "10   Soundspeed                       (m/s)\n"
                     "11   Heading                          (degrees)\n"
                     "12   Pitch                            (degrees)\n"
                     "13   Roll                             (degrees)\n"
                     "14   Pressure                         (dbar)\n"
                     "15   Temperature                      (degrees C)\n"
                     "16   Analog input 1\n"
                     "17   Analog input 2\n"),
              std::string::npos);
    // The classic profile table numbers its columns from 10 as " 10  ".
    EXPECT_NE(r.find("18   Number of beams\n"
                     "19   Number of cells\n"
                     "\n"
                     "Velocity profile...\n"
                     " 1   Cell number\n"
                     " 2   Cell position                    (m)\n"
                     " 3   Velocity (Beam1|X|East)          (m/s)\n"
                     " 4   Velocity (Beam2|Y|North)         (m/s)\n"
                     " 5   Velocity (Beam3|Z|Up)            (m/s)\n"
                     " 6   Amplitude (Beam1)                (counts)\n"
                     " 7   Amplitude (Beam2)                (counts)\n"
                     " 8   Amplitude (Beam3)                (counts)\n"
                     " 9   Speed                            (m/s)\n"
                     " 10  Direction                        (degrees)\n"
                     " ...repeated for all cells in profile.\n"
                     "\n"),
              std::string::npos);
    EXPECT_NE(r.find("[B.csv]\n"
                     " 1   DateTime                         \n"
                     " 2   Battery voltage                  (V)\n"),
              std::string::npos);
    // Speed and direction form a pair of columns for each cell, with the first pair in columns 10
    // and 11. Just that pair is listed, and the closing line tells the reader that it repeats.
    EXPECT_NE(r.find("11   Direction cell 1                 (degrees)\n"
                     "10-11 repeated for all cells in profile.\n\n"),
              std::string::npos);
    // The distance measurement replaces the pressure; raw pings add the
    // counters after the second, with milliseconds.
    Model().distanceMeasurement = 1;
    // One pressure row gives way to two distance rows, so everything after it moves by one:
    // temperature goes from column 15 to 16.
    EXPECT_NE(doc->BuildDataFileFormatReport("B", 0x8, false)
                  .find("14   Distance                         (m)\n"
                        "15   Distance Quality                 (counts)\n"
                        "16   Temperature"),
              std::string::npos);
    // The distance option is switched off again so that the raw ping layout is checked against the
    // plain sensor list, one change at a time.
    Model().distanceMeasurement = 0;
    // The two counters take columns 7 and 8 and push the error code from 7 to 9. The range of the
    // second changes as well, from 0-59 to 0-59.999.
    EXPECT_NE(doc->BuildDataFileFormatReport("B", 0x8, true)
                  .find(" 6   Second                           (0-59.999)\n"
                        " 7   Burst counter\n"
                        " 8   Ensemble counter\n"
                        " 9   Error code\n"),
              std::string::npos);
}

TEST_F(HeaderReports, BurstSampleListsByTimeSurfaceTrackingAndFamily) {
    // Each row holds the settings of one layout and the two columns that identify it. Checking a
    // column near the start and the last one catches a wrong branch without repeating every list
    // in full.
    struct Case {
        int timed, ast, suv, family;
        const char* seventh;  // the column after the date or the counters
        const char* last;
    };
    // Six date and time columns put the pressure in column 7; without them two counters come first
    // and it is in column 3. In the wave rows this shifts the end by four, as from 17 to 13. With
    // surface tracking, suvEnabled adds two more columns, so 17 becomes 19 and 13 becomes 15.
    const Case cases[] = {
        {1, 1, 1, kFamilyWave, " 7   Pressure", "19   Amplitude (Beam3)"},
        {1, 1, 0, kFamilyWave, " 7   Pressure", "17   Amplitude (Beam3)"},
        {1, 0, 0, kFamilyProfiler, " 7   Pressure", "13   Velocity (N/A)"},
        {1, 0, 0, kFamilyWave, " 7   Pressure", "17   Amplitude (Beam4)"},
        {0, 1, 1, kFamilyWave, " 3   Pressure", "15   Amplitude (Beam3)"},
        {0, 1, 0, kFamilyWave, " 3   Pressure", "13   Amplitude (Beam3)"},
        {0, 0, 0, kFamilyProfiler, " 3   Pressure", "13   Amplitude (N/A)"},
        {0, 0, 0, kFamilyWave, " 3   Pressure", "13   Amplitude (Beam4)"},
    };
    for (const Case& c : cases) {
        // The same document serves all cases, so every setting is written on each pass. A setting
        // left out here would carry over from the case before.
        doc->m_nIncludeVelocityTime = c.timed;
        Model().astOption = c.ast;
        Model().suvEnabled = c.suv;
        Model().family = c.family;
        const std::string r = doc->BuildDataFileFormatReport("B", 0x40, false);
        const size_t wad = r.find("[B.wad]\n");
        // This must be an ASSERT: with the section missing, wad would be npos and the substr below
        // would throw. It also ends the test, so the remaining cases are not run.
        ASSERT_NE(wad, std::string::npos);
        const std::string list = r.substr(wad);
        EXPECT_NE(list.find(c.seventh), std::string::npos) << c.timed << c.ast << c.suv;
        // The search starts three characters before the end and so skips the line breaks that
        // close the list. The break it finds is the one before the last row, and that row begins
        // at end + 1.
        const size_t end = list.rfind('\n', list.size() - 3);
        // Just as many characters as the expected text holds are compared, so padding and units
        // after the label are left out of the check.
        EXPECT_EQ(list.substr(end + 1, std::string(c.last).size()), c.last)
            << c.timed << c.ast << c.suv;
    }
    // The newer platform's header list numbers the temperature 13 twice.
    Model().qv3rtMode = 1;
    // The document still has the settings of the last case: no time columns, no surface tracking,
    // wave family. Only qv3rtMode has changed.
    const std::string newer = doc->BuildDataFileFormatReport("B", 0x40, false);
    EXPECT_NE(newer.find("13   Roll                             (degrees)\n"
                         "13   Temperature                      (degrees C)\n\n"),
              std::string::npos);
    // This row is expected although astOption is still 0 from the last case, so the newer
    // platform's list does not depend on that option.
    EXPECT_NE(newer.find("17   AST time offset                  (100us)\n"), std::string::npos);
}

TEST_F(HeaderReports, WaveFileSections) {
    // Three sections are requested at once so that the exact comparison also fixes their order,
    // whatever the order of the bits in the mask: .was, .wft, .wcf.
    const std::string r =
        doc->BuildDataFileFormatReport("B", 0x200000 | 0x4000000 | 0x1000000, false);
    EXPECT_EQ(r, std::string("\nData file format") + kDash +
                     "[B.was]\n"
                     "     Frequency Riduvi                 (Hz)\n"
                     " 1   Power Spectrum                   (m^2/Hz)\n"
                     " 2   Power Spectrum                   (m^2/Hz)\n"
                     "     .\n"
                     "     .\n"
                     " n   Power Spectrum                   (m^2/Hz)\n\n" +
                     kDash +
                     "[B.wft\n"
                     "Format for WaveForce Tecknologies Wariduvi import\n\n" +
                     kDash +
                     "[B.wcf]\n"
                     "Fourier Coefficients:\n"
                     " Burst 1  A1 [rows = # frequencies]\n"
                     " Burst 1  B1 [rows = # frequencies]\n"
                     " Burst 1  A2 [rows = # frequencies]\n"
                     " Burst 1  B2 [rows = # frequencies]\n"
                     "       .\n"
                     "       .\n"
                     " Burst n  A1 [rows = # frequencies]\n"
                     " Burst n  B1 [rows = # frequencies]\n"
                     " Burst n  A2 [rows = # frequencies]\n"
                     " Burst n  B2 [rows = # frequencies]\n\n");
    // Bit 0x100000 selects the wave parameter list here; in the statistics report the same bit
    // adds the burst rows.
    const std::string wap = doc->BuildDataFileFormatReport("B", 0x100000, false);
    EXPECT_NE(wap.find(" 7   Spectrum type                    (0-Pressure, 1-Velocity, 3-AST)\n"),
              std::string::npos);
    // The two spaces after "Mean" belong to the expected text and are matched literally.
    EXPECT_NE(wap.find("13   Mean  period (Tm02)              (s)\n"), std::string::npos);
    // Column 31 closes the list, followed by a blank line. An added or removed column would change
    // this number.
    EXPECT_NE(wap.find("31   Error Code\n\n"), std::string::npos);
}

// The deployment of a newer instrument: the plan's sound speed, the burst
// or the average configuration of the main or the alternate plan.
TEST_F(HeaderReports, HardwareAndDeploymentOfANewerInstrument) {
    // The configuration is filled by hand and passed straight to the report function, so the
    // loaded data set plays no part in the result. Index 0 holds the main plan and index 1 the
    // alternate one. Their values differ, so that reading the wrong plan shows up in the text.
    CQv3rtConfig q;
    std::snprintf(q.m_instrumentName, sizeof q.m_instrumentName, "Signature1000");
    q.m_serialNumber = 101234;
    // Frequencies are stored in Hz and printed in kHz: 1000000 becomes "1000 kHz".
    q.m_headFrequency = 1000000;
    // The printed firmware version joins three fields: 2, 19 and 3 become "2.19_3".
    q.m_fpgaVersion = 2;
    q.m_firmwareVersion = 19;
    q.m_firmwareMinorVersion = 3;
    q.m_hasPressureSensor = q.m_hasCompass = true;
    q.m_headBeams = 5;
    q.m_plan[0].salinity = 35.0;
    q.m_plan[0].frequency = 1000000;
    // Two fields named averageInterval feed different rows. The plan's value, 600, is printed as
    // the measurement interval; the one in the average settings, 120, is printed as the average
    // interval. The burst interval of 3600 must not appear for this plan.
    q.m_plan[0].averageInterval = 600;
    q.m_plan[0].burstInterval = 3600;
    // The main plan leaves its sound velocity unset and is reported as MEASURED. A value given
    // here is printed as a number, "1500 m/s".
    q.m_plan[1].soundVelocity = 1500.0;
    Qv3rtAverageSettings& a = q.m_average[0];
    a.cells = 20;
    a.cellSize = 1.5;
    a.blanking = 0.5;
    // The code selects a name: 1 is printed as XYZ, and the 2 in the burst settings below as BEAM.
    a.coordSystem = 1;
    a.powerLevel = -4;
    a.averageInterval = 120;
    a.velocityRange = 2.5;
    a.pings = 60;
    a.beams = 4;
    a.channels = 1234;
    // The report shows this flag inverted: broad bandwidth on means long range mode OFF. The
    // second report, with the flag cleared, expects ON.
    a.broadBandwidth = true;
    Qv3rtBurstSettings& b = q.m_burst[1];
    b.cells = 10;
    b.cellSize = 0.5;
    b.coordSystem = 2;
    b.samplingRate = 4;
    b.samples = 2048;
    b.beams = 5;
    // Five beams with these channels give a beam row that ends in "+ vertical (5)", setting the
    // fifth beam apart from the others.
    b.channels = 12345;
    CKvConf conf = Conf();
    const std::string average = COndrelGUIDoc::BuildHardwareReport(conf, q);
    EXPECT_NE(average.find("Instrument name                       Signature1000\n"
                           "Serial number                         101234\n"
                           "Head frequency                        1000 kHz\n"
                           "Firmware version                      2.19_3\n"
                           "Pressure sensor                       YES\n"
                           "Compass                               YES\n"
                           "Tilt sensor                           NO\n"
                           "Temperature sensor                    NO\n"
                           "Number of head beams                  5\n"),
              std::string::npos);
    EXPECT_NE(average.find("Sound speed                           MEASURED\n"
                           "Salinity                              35.0 ppt\n"
                           "Frequency                             1000 kHz\n"),
              std::string::npos);
    EXPECT_NE(average.find("Blanking distance                     0.50 m\n"
                           "Number of cells                       20\n"
                           "Cell size                             1.50 m\n"
                           "Multiplexing                          OFF\n"
                           "Long range mode                       OFF\n"
                           "Power level                           -4 dB\n"
                           "Number of pings                       60\n"
                           "Measurement interval                  600 sec\n"
                           "Average interval                      120 sec\n"
                           "Coordinate system                     XYZ\n"
                           "Velocity range                        2.50 m/s\n"),
              std::string::npos);
    q.m_average[0].broadBandwidth = false;
    EXPECT_NE(COndrelGUIDoc::BuildHardwareReport(conf, q).find(
                  "Long range mode                       ON\n"),
              std::string::npos);
    // The alternate burst plan (plan-file flags bits 4 and 3).
    setup.planFileFlags = 0x18;
    // The configuration is taken again because the earlier one was made before the plan flags
    // changed.
    conf = Conf();
    const std::string burst = COndrelGUIDoc::BuildHardwareReport(conf, q);
    // Sound speed and salinity now come from plan 1. Its salinity was never set, so 0.0 is
    // expected instead of the main plan's 35.0.
    EXPECT_NE(burst.find("Sound speed                           1500 m/s\n"
                         "Salinity                              0.0 ppt\n"),
              std::string::npos);
    EXPECT_NE(burst.find("Number of cells                       10\n"
                         "Cell size                             0.50 m\n"),
              std::string::npos);
    // A burst plan prints the sampling rate and the number of samples directly before the
    // coordinate system, where the average plan has its pings and intervals.
    EXPECT_NE(burst.find("Sampling rate                         4 Hz\n"
                         "Number of samples                     2048\n"
                         "Coordinate system                     BEAM\n"),
              std::string::npos);
    EXPECT_NE(burst.find("+ vertical (5)\n"), std::string::npos);
}

// A processed report names the current files as the raw export does.
TEST_F(HeaderReports, ProcessedReportNamesTheRawSuffixes) {
    // Bit 0x8000000 makes this a processed export: the header gets the suffix .whr and the sensor
    // file becomes _p.sen. Bits 0x1 and 0x8 ask for the header and the sensor data.
    ASSERT_TRUE(ExportCurrent(0x1 | 0x8 | 0x8000000));
    const std::string whr = ReadText(Out(".whr"));
    // The name in the report and the name on disk differ on purpose of this check: the header
    // lists deploy.sen, while the two checks below find the _p.sen file and no plain .sen file.
    EXPECT_NE(whr.find("[" + out + "/deploy.sen]\r\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(Out("_p.sen")));
    EXPECT_FALSE(std::filesystem::exists(Out(".sen")));
    ExpectFiniteText(whr, ".whr");
}

}  // namespace
