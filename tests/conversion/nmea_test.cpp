// The converter's NMEA-style sentences: golden sentences of every profile
// record layout and of the processed wave records, written out by hand from
// the record values (checksums computed by an independent tool), missing
// markers, records shorter than their fields, and the frame of every
// sentence.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "conversion/kvfile.h"
#include "core/recordframe.h"
#include "core/seawater.h"
#include "platform/base/format.h"
#include "tests/conversion/kvfiletesthelpers.h"
#include "tests/fixtures/profilerecords.h"
#include "tests/fixtures/recordwriter.h"

namespace {

// Prepares a converter without opening a file: a user block that routes nothing to analog input 2,
// a head block with a serial, and a beam angle of 25 degrees. That angle turns distances along the
// beam into vertical ones by its cosine, 0.9063, so 50 cm of blanking prints as 0.45 and a 1 m
// cell as 0.91.
class NmeaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The angle is a global shared with other tests, so it is saved here and put back in
        // TearDown.
        m_savedAngle = g_beamAngleDeg;
        g_beamAngleDeg = 25.0;
        m_file = std::make_unique<CKvFile>();
        SetFixtureUser(*m_file, false);
        // Blanks, the sentence's own marks and a control byte in the serial.
        SetFixtureHead(*m_file, "VP 12,3*$4\x01");
    }
    // Runs after a failed assertion too, so one failing test does not change the angle for the
    // next.
    void TearDown() override { g_beamAngleDeg = m_savedAngle; }

    CKvFile& File() { return *m_file; }

    double m_savedAngle = 25.0;
    std::unique_ptr<CKvFile> m_file;
};

// One profile record and the converter state it is converted with.
struct ProfileCase {
    // Also names the generated test, so it may hold only letters, digits and underscores.
    const char* name;
    uint8_t id;
    int beams, cells;
    // Printed as the first field of the info sentence; it does not choose the record layout, which
    // follows from the id in the record.
    int family;
    int coordinateSystem;
    // Both are distances along the beam, the blanking in centimetres and the cell size in metres;
    // the sentences print them as vertical metres.
    double blankingCm, cellSize;
    // When set, word 16 of the classic layout is a second analog input and no longer the sound
    // speed.
    bool analogInput2;
    // Not 0 means that soundSpeed is printed in place of a value from the record or one that is
    // computed.
    int userSoundSpeed;
    double soundSpeed;
    // Velocity counts are 0.1 mm/s when set, otherwise 1 mm/s.
    bool tenthMm;
    FixtureBytes record;
    std::string expected;
};

// The tables are written cell by cell, as the sentences print them, while the accessors take the
// beam first; hence the swapped indices below.
FixtureProfile Profile(int beams, int cells, FixtureClock clock,
                       std::vector<std::vector<int16_t>> vel,
                       std::vector<std::vector<uint8_t>> amp) {
    FixtureProfile p(beams, cells);
    p.clock = clock;
    for (int c = 0; c < cells; ++c)
        for (int b = 0; b < beams; ++b) {
            p.Vel(b, c) = vel[c][b];
            p.Amp(b, c) = amp[c][b];
        }
    return p;
}

// The sensor words of the classic layout, each a distinct value.
CRecordBuilder& ClassicSensors(CRecordBuilder& r, uint16_t error, uint16_t analog1,
                               uint16_t battery, uint16_t word16, int16_t heading, int16_t pitch,
                               int16_t roll, uint8_t status, int16_t temperature) {
    // Byte 24 is left out because it is the high byte of the pressure, which the profile already
    // holds. The builder is returned so that calls can be chained.
    return r.U16(10, error)
        .U16(12, analog1)
        .U16(14, battery)
        .U16(16, word16)
        .I16(18, heading)
        .I16(20, pitch)
        .I16(22, roll)
        .U8(25, status)
        .I16(28, temperature);
}

// Other tests pick cases by position (0, 1, 3 and 5), so a new case belongs at the end. Speed and
// direction come from the first two velocities as east and north: 300 and 400 mm/s give 0.50 m/s
// at 36.9 degrees.
std::vector<ProfileCase> ProfileCases() {
    std::vector<ProfileCase> cases;
    {
        // Three beams: the first cell points west at 1 m/s (270 degrees).
        FixtureProfile p =
            Profile(3, 2, {2009, 6, 1, 12, 34, 56}, {{-1000, 0, 250}, {300, 400, -7}},
                    {{10, 20, 30}, {200, 255, 1}});
        // More than 16 bits, so the high byte counts: 67881 prints as 67.881.
        p.pressure = 65536 + 2345;
        CRecordBuilder r = FixtureProfileRecord(0x21, p);
        // Analog input 1 is 40000, which has to be read as unsigned, whereas the heading -1234 is
        // signed here and prints as -123.4.
        ClassicSensors(r, 0x8001, 40000, 123, 15012, -1234, 56, -78, 0x80, -150);
        cases.push_back({"ThreeBeams0x21", 0x21, 3, 2, 2, 0, 50.0, 1.0, false, 0, 0.0, false,
                         r.Finish(),
                         "$PVSKI,2,VP1234,3,2,0.45,0.91,0*73\n"
                         "$PVSKS,060109,123456,8001,80,12.3,1501.2,-123.4,5.6,-7.8,67.881,-1.50,"
                         "40000,0*65\n"
                         "$PVSKC,060109,123456,1,-1.00,0.00,0.25,1.00,270.0,C,10,20,30,,,*0B\n"
                         "$PVSKC,060109,123456,2,0.30,0.40,-0.01,0.50,36.9,C,200,255,1,,,*04\n"});
    }
    {
        // Two beams; word 16 is analog input 2, the fixed sound speed shows.
        FixtureProfile p = Profile(2, 1, {2010, 12, 31, 23, 59, 58}, {{123, -456}}, {{7, 8}});
        // The largest value of the low word, with the high byte still 0.
        p.pressure = 65535;
        CRecordBuilder r = FixtureProfileRecord(0x20, p);
        // Word 16 is 33000, which must appear as the last field, while the sound speed field shows
        // the fixed 1480.5.
        ClassicSensors(r, 0x0001, 7, 99, 33000, 3599, -1, 0, 0x01, 2345);
        cases.push_back({"TwoBeams0x20FixedSoundSpeed", 0x20, 2, 1, 0, 1, 120.0, 2.0, true, 1,
                         1480.5, false, r.Finish(),
                         "$PVSKI,0,VP1234,2,1,1.09,1.81,1*7B\n"
                         "$PVSKS,123110,235958,01,01,9.9,1480.5,359.9,-0.1,0.0,65.535,23.45,7,"
                         "33000*6A\n"
                         "$PVSKC,123110,235958,1,0.12,-0.46,,0.47,164.9,C,7,8,,,,*19\n"});
    }
    {
        // One beam gives no speed or direction, so those fields stay empty. The lowest velocity,
        // -32768, prints as a number, -32.77, and not as a missing value.
        FixtureProfile p = Profile(1, 1, {2003, 1, 2, 4, 5, 6}, {{-32768}}, {{255}});
        CRecordBuilder r = FixtureProfileRecord(0x24, p);
        // An error word with all bits set is printed as it is, FFFF, and is no missing marker.
        r.U16(10, 0xFFFF);
        cases.push_back({"OneBeam0x24", 0x24, 1, 1, 2, 0, 50.0, 1.0, false, 0, 0.0, false,
                         r.Finish(),
                         "$PVSKI,2,VP1234,1,1,0.45,0.91,0*72\n"
                         "$PVSKS,010203,040506,FFFF,00,0.0,0.0,0.0,0.0,0.0,0.000,0.00,0,0*78\n"
                         "$PVSKC,010203,040506,1,-32.77,,,,,C,255,,,,,*34\n"});
    }
    {
        // Beam coordinates: no speed or direction.
        FixtureProfile p =
            Profile(4, 1, {2009, 6, 1, 12, 0, 0}, {{100, 200, 300, 400}}, {{1, 2, 3, 4}});
        cases.push_back({"FourBeams0x28BeamCoordinates", 0x28, 4, 1, 2, 2, 50.0, 1.0, false, 0, 0.0,
                         false, FixtureProfileRecord(0x28, p).Finish(),
                         "$PVSKI,2,VP1234,4,1,0.45,0.91,2*75\n"
                         "$PVSKS,060109,120000,00,00,0.0,0.0,0.0,0.0,0.0,0.000,0.00,0,0*72\n"
                         "$PVSKC,060109,120000,1,0.10,0.20,0.30,0.40,0.00,0.0,C,1,2,3,4,,,,*12\n"});
    }
    {
        FixtureProfile p = Profile(3, 1, {2009, 6, 1, 12, 0, 0}, {{0, 0, 0}}, {{11, 22, 33}});
        // The record has no velocities, so they print as 0.00 together with speed and direction,
        // and the amplitudes must be read from where the velocities would otherwise start.
        cases.push_back({"AmplitudesOnly0x29", 0x29, 3, 1, 2, 0, 50.0, 1.0, false, 0, 0.0, false,
                         FixtureAmplitudeRecord(p).Finish(),
                         "$PVSKI,2,VP1234,3,1,0.45,0.91,0*70\n"
                         "$PVSKS,060109,120000,00,00,0.0,0.0,0.0,0.0,0.0,0.000,0.00,0,0*72\n"
                         "$PVSKC,060109,120000,1,0.00,0.00,0.00,0.00,0.0,C,11,22,33,,,*20\n"});
    }
    {
        // The averaged profile keeps its own sensor layout: error byte 12,
        // sound speed word 16, unsigned heading, analog inputs at 30 and 32;
        // its blanking (0.43 m vertical) is rounded to 0.45.
        FixtureProfile p = Profile(2, 1, {2009, 6, 1, 12, 0, 0}, {{12345, -10000}}, {{90, 91}});
        // Only the high byte is set, so dropping it would print 0.000 instead of 131.072.
        p.pressure = 2 * 65536;
        // The sentences print whole seconds, so these milliseconds must not show up in the time.
        p.millis = 250;
        CRecordBuilder r = FixtureAveragedProfileRecord(p);
        // 35000 does not fit a signed word: read as signed it would print as -3053.6 and not as
        // 3500.0.
        r.U8(12, 0xA5).U16(14, 130).U16(16, 15123).U16(18, 35000).I16(20, -300).I16(22, 45);
        r.U8(25, 0x7F).U16(30, 65535).U16(32, 32768);
        cases.push_back({"Averaged0x2A", 0x2A, 2, 1, 3, 0, 47.44, 1.0, false, 0, 0.0, true,
                         r.Finish(),
                         "$PVSKI,3,VP1234,2,1,0.45,0.91,0*70\n"
                         "$PVSKS,060109,120000,A5,7F,13.0,1512.3,3500.0,-30.0,4.5,131.072,0.00,"
                         "65535,32768*56\n"
                         "$PVSKC,060109,120000,1,1.23,-1.00,,1.59,129.0,C,90,91,,,,*14\n"});
    }
    return cases;
}

// Takes the angle and the blocks from NmeaTest, and the record with its converter state from the
// table.
class ProfileSentences : public NmeaTest, public ::testing::WithParamInterface<ProfileCase> {};

// Puts the converter in the state that opening a file would leave. The user block goes first,
// because the settings assigned after it must be the ones that count.
void Configure(CKvFile& f, const ProfileCase& c) {
    if (c.analogInput2) SetFixtureUser(f, true);
    CConfig& cfg = f.GetConfig();
    cfg.family = c.family;
    cfg.beams = static_cast<int16_t>(c.beams);
    cfg.cells = static_cast<int16_t>(c.cells);
    cfg.coordinateSystem = c.coordinateSystem;
    cfg.blankingCm = c.blankingCm;
    cfg.cellSize = c.cellSize;
    cfg.userSoundSpeed = c.userSoundSpeed;
    cfg.soundSpeed = c.soundSpeed;
    // The working counts and the velocity scale are held apart from the configuration, so both
    // must be set for the sentences to agree with the record.
    CKvFileTestAccess::SetWorking(f, c.beams, c.cells, c.tenthMm ? 0.0001 : 0.001);
}

TEST_P(ProfileSentences, GoldenSentences) {
    const ProfileCase& c = GetParam();
    Configure(File(), c);
    const std::string out = File().FormatProfileNmeaSentences(c.record.data(), c.record.size());
    EXPECT_EQ(out, c.expected);
    // Checks the frame by a second way, so a wrong checksum typed into an expected text cannot
    // pass unnoticed.
    EXPECT_TRUE(AllSentencesChecksummed(out));
}

INSTANTIATE_TEST_SUITE_P(Layouts, ProfileSentences, ::testing::ValuesIn(ProfileCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NmeaTest, AveragedBlankingOf042RoundsTo040) {
    ProfileCase c = ProfileCases()[5];
    c.blankingCm = 46.34;  // 0.42 m vertical
    Configure(File(), c);
    const std::string out = File().FormatProfileNmeaSentences(c.record.data(), c.record.size());
    // Only the first sentence is compared, since the blanking appears nowhere else.
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), "$PVSKI,3,VP1234,2,1,0.40,0.91,0*75\n");
}

// With word 16 taken by analog input 2 and no fixed sound speed, the only source left is the water
// itself: the salinity set here and the record's temperature and pressure.
TEST_F(NmeaTest, RoutedAnalogInput2ComputesTheSoundSpeedFromTheWater) {
    ProfileCase c = ProfileCases()[1];
    c.userSoundSpeed = 0;
    Configure(File(), c);
    File().GetConfig().salinity = 35.0;
    const std::string out = File().FormatProfileNmeaSentences(c.record.data(), c.record.size());
    // Temperature 23.45 degrees C, pressure 65.535 dbar from the record.
    const std::string speed = StrFormat(",%.1f,", CalcSoundSpeed(35.0, 23.45, 65.535));
    EXPECT_NE(out.find("$PVSKS,123110,235958,01,01,9.9" + speed), std::string::npos) << out;
    EXPECT_TRUE(AllSentencesChecksummed(out));
}

TEST_F(NmeaTest, RecordEndingInsideItsArraysPrintsMissingValuesNotStaleBytes) {
    const ProfileCase c = ProfileCases()[0];
    Configure(File(), c);
    // Only 36 bytes are given: beam 1 of cell 2 onwards and every amplitude
    // lie beyond them, although the buffer goes on.
    const std::string out = File().FormatProfileNmeaSentences(c.record.data(), 36);
    const size_t cellsAt = out.find("$PVSKC");
    EXPECT_EQ(out.substr(cellsAt),
              "$PVSKC,060109,123456,1,-1.00,0.00,-9.00,1.00,270.0,C,-9,-9,-9,,,*3C\n"
              "$PVSKC,060109,123456,2,0.30,-9.00,-9.00,-9.00,-9.0,C,-9,-9,-9,,,*30\n");
    EXPECT_TRUE(AllSentencesChecksummed(out));
}

// Sensor fields are checked one by one: those inside the record print normally, the others as -9
// with the decimals of their field.
TEST_F(NmeaTest, SensorFieldsBeyondAShortRecordAreMissing) {
    // A frame of 20 bytes: the heading's place holds the checksum word, and
    // pitch, roll, status, pressure and temperature lie beyond the record.
    CRecordBuilder r(0x21, 20);
    r.Clock({2009, 6, 1, 12, 34, 56}).U16(10, 0x12).U16(12, 3).U16(14, 4).U16(16, 5);
    const FixtureBytes rec = r.Finish();
    // Zero beams with one cell, so the missing cell sentences below are due to the beam count.
    CKvFileTestAccess::SetWorking(File(), 0, 1, 0.001);
    const std::string out = File().FormatProfileNmeaSentences(rec.data(), rec.size());
    // Ends at the asterisk; the checksum itself is verified by AllSentencesChecksummed below.
    EXPECT_NE(out.find("$PVSKS,060109,123456,12,-9,0.4,0.5,-9.0,-9.0,-9.0,-9.000,-9.00,3,0*"),
              std::string::npos)
        << out;
    // No beams: no cell sentences.
    EXPECT_EQ(out.find("$PVSKC"), std::string::npos);
    EXPECT_TRUE(AllSentencesChecksummed(out));
}

TEST_F(NmeaTest, WorkingBeamsAreCappedAtFour) {
    ProfileCase c = ProfileCases()[3];
    Configure(File(), c);
    // Seven is more than the record's four beams. The sentence must equal that of the four-beam
    // case, with no fields added for beams 5 to 7.
    CKvFileTestAccess::SetWorking(File(), 7, 1, 0.001);
    const std::string out = File().FormatProfileNmeaSentences(c.record.data(), c.record.size());
    EXPECT_NE(out.find("$PVSKC,060109,120000,1,0.10,0.20,0.30,0.40,0.00,0.0,C,1,2,3,4,,,,*12\n"),
              std::string::npos)
        << out;
}

TEST_F(NmeaTest, RecordsThatAreNoProfileGiveNoSentences) {
    // A valid frame whose id is not among the layouts these sentences cover, so the answer is an
    // empty string and not a partial sentence.
    const FixtureBytes rec = CRecordBuilder(0x2B, 40).Finish();
    EXPECT_EQ(File().FormatProfileNmeaSentences(rec.data(), rec.size()), "");
    // A null record with size 0 must be turned away before its id is read.
    EXPECT_EQ(File().FormatProfileNmeaSentences(nullptr, 0), "");
}

TEST_F(NmeaTest, InfoSentenceFromTheWorkingState) {
    CConfig& cfg = File().GetConfig();
    cfg.coordinateSystem = 1;
    cfg.beams = 2;  // the configuration's counts are not the working ones
    cfg.cells = 9;
    CKvFileTestAccess::SetWorking(File(), 4, 20, 0.001);
    // These are already vertical, so they are printed as they are, rounded to 0.45 and 0.91,
    // without another factor for the beam angle.
    CKvFileTestAccess::SetVertical(File(), 0.453, 0.906);
    CKvFileTestAccess::SetFamily(File(), 3);
    EXPECT_EQ(File().FormatInfoNmeaSentence(), "$PVSKI,3,VP1234,4,20,0.45,0.91,1*44\n");
    // The mode replaces the family by 4 in the sentence although 3 is still set. Only that digit
    // changes, so the checksum moves by '3' XOR '4' = 7, from 44 to 43.
    cfg.SetQv3rtMode(true);
    EXPECT_EQ(File().FormatInfoNmeaSentence(), "$PVSKI,4,VP1234,4,20,0.45,0.91,1*43\n");
}

// The checksum leaves out the dollar sign, so for one letter it is the letter's own code, 0x41.
// The last check makes sure the helper can fail at all.
TEST(NmeaChecksum, OfTheOneLetterSentence) {
    EXPECT_EQ(AppendNmeaChecksum("$A"), "$A*41\n");
    EXPECT_TRUE(AllSentencesChecksummed("$A*41\n"));
    EXPECT_FALSE(AllSentencesChecksummed("$A*40\n"));
}

// ---- Processed wave records ----

FixtureBytes WaveParameterRecord(bool markers) {
    // Builds either ordinary values or the markers for missing ones. With markers, 0xFFFF in the
    // eleven words from 12 to 32 and 0x80000000 in the signed value at 34 must print as -9.00.
    CRecordBuilder r(0x60, 52);
    r.Clock({2011, 2, 3, 4, 5, 6}).U8(10, 3).U8(11, 7);
    if (markers) {
        for (size_t off = 12; off <= 32; off += 2) r.U16(off, 0xFFFF);
        // Words 38 and 40 are plain counts without a marker, so 0xFFFF at 40 prints as 65535,
        // while at 42 and 44 it means missing.
        r.U32(34, 0x80000000u).U16(38, 0).U16(40, 0xFFFF).U16(42, 0xFFFF).U16(44, 0xFFFF);
        r.U32(46, 0x12345678u);
        return r.Finish();
    }
    // The first four words are thousandths and the next six hundredths, so 40000 prints as 40.00
    // and 812 as 8.12. The last is a fraction of 65535: 32768 gives 0.50.
    const uint16_t words[] = {1234, 2222, 2346, 40000, 812, 1050, 733, 27050, 3012, 35999, 32768};
    for (size_t k = 0; k < 11; ++k) r.U16(12 + 2 * k, words[k]);
    // The value at 34 is signed thousandths, -12.346 printed as -12.35, and the one at 46 prints
    // in hexadecimal.
    r.I32(34, -12346).U16(38, 65535).U16(40, 3).U16(42, 1500).U16(44, 18000).U32(46, 0xBEEF);
    return r.Finish();
}

struct WaveCase {
    const char* name;
    FixtureBytes record;
    // A pointer to the member function that builds the sentence, so one test body serves all four
    // record kinds.
    std::string (CKvFile::*builder)(const uint8_t*, size_t) const;
    std::string expected;
};

std::vector<WaveCase> WaveCases() {
    std::vector<WaveCase> cases;
    cases.push_back({"Parameters", WaveParameterRecord(false),
                     &CKvFile::FormatWaveParameterNmeaSentence,
                     "$PVSKW,020311,040506,3,7,1.23,2.22,2.35,40.00,8.12,10.50,7.33,270.50,30.12,"
                     "359.99,0.50,-12.35,65535,3,1.50,180.00,BEEF*45\n"});
    cases.push_back({"ParameterMarkers", WaveParameterRecord(true),
                     &CKvFile::FormatWaveParameterNmeaSentence,
                     "$PVSKW,020311,040506,3,7,-9.00,-9.00,-9.00,-9.00,-9.00,-9.00,-9.00,-9.00,"
                     "-9.00,-9.00,-9.00,-9.00,0,65535,-9.00,-9.00,12345678*6F\n"});
    {
        CRecordBuilder r(0x61, 34);
        r.Clock({2011, 2, 3, 4, 5, 6}).U8(10, 1).U8(11, 2).U16(12, 50).U16(14, 250);
        // Word 16 is the missing marker and prints as -9.00; the limits 50 and 250 before it are
        // thousandths and print as 0.05 and 0.25.
        r.U16(16, 0xFFFF).U16(18, 640).U16(20, 1200).U16(22, 9000).U16(24, 12345).U16(26, 2500);
        // All bits set is ordinary content here and prints as FFFFFFFF.
        r.U32(28, 0xFFFFFFFFu);
        // Spread (word 26) before mean direction (word 24).
        cases.push_back({"Band", r.Finish(), &CKvFile::FormatWaveBandNmeaSentence,
                         "$PVSKB,020311,040506,1,2,0.05,0.25,-9.00,6.40,12.00,90.00,25.00,123.45,"
                         "FFFFFFFF*6D\n"});
    }
    {
        CRecordBuilder r(0x62, 50);
        r.Clock({2011, 2, 3, 4, 5, 6}).U8(10, 0).U16(12, 3).U16(14, 20).U16(18, 10);
        // The energies are fractions of 65535: with 10000 at offset 38, 32768 prints as 0.5000076
        // and 1 as 0.0000153. 0xFFFF is the missing marker.
        r.U32(38, 10000).U16(42, 0xFFFF).U16(44, 32768).U16(46, 1);
        cases.push_back({"Energy", r.Finish(), &CKvFile::FormatEnergySpectrumNmeaSentence,
                         "$PVSKE,020311,040506,0,0.02,0.01,3,-9.0000000,0.5000076,0.0000153*78\n"});
    }
    {
        CRecordBuilder r(0x63, 48);
        // A step of 15 thousandths prints as 0.01 and not 0.02, since the nearest binary value to
        // 0.015 lies just below it.
        r.Clock({2011, 2, 3, 4, 5, 6}).U8(10, 5).U8(11, 6).U16(12, 2).U16(14, 30).U16(18, 15);
        // Two values for each of A1, B1, A2 and B2, in that order. They are fractions of 32767, so
        // 20000 gives 0.6104; -32768 is the missing marker, and -1 keeps its sign as -0.0000.
        const int16_t coeff[] = {32767, -32768, -16384, 0, 1, -1, 100, 20000};
        for (size_t k = 0; k < 8; ++k) r.I16(30 + 2 * k, coeff[k]);
        cases.push_back({"Fourier", r.Finish(), &CKvFile::FormatFourierNmeaSentences,
                         "$PVSKF,A1,020311,040506,6,0.03,0.01,2,1.0000,-9.0000*21\n"
                         "$PVSKF,B1,020311,040506,5,0.03,0.01,2,-0.5000,0.0000*2C\n"
                         "$PVSKF,A2,020311,040506,5,0.03,0.01,2,0.0000,-0.0000*29\n"
                         "$PVSKF,B2,020311,040506,5,0.03,0.01,2,0.0031,0.6104*06\n"});
    }
    return cases;
}

class WaveSentences : public NmeaTest, public ::testing::WithParamInterface<WaveCase> {};

TEST_P(WaveSentences, GoldenSentences) {
    const WaveCase& c = GetParam();
    // The parentheses are needed because a call binds tighter than the member pointer operator.
    const std::string out = (File().*c.builder)(c.record.data(), c.record.size());
    EXPECT_EQ(out, c.expected);
    EXPECT_TRUE(AllSentencesChecksummed(out));
}

INSTANTIATE_TEST_SUITE_P(Records, WaveSentences, ::testing::ValuesIn(WaveCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A count read from the record must never lead the builder past its end. For energies the arrays
// start at 42 and the checksum at 48, which leaves 6 bytes or 3 words, whatever the count says.
TEST_F(NmeaTest, SpectrumCountsAreBoundedByTheRecord) {
    // 100 energies claimed, room for 3 before the checksum word.
    CRecordBuilder e(0x62, 50);
    e.Clock({2011, 2, 3, 4, 5, 6}).U16(12, 100).U16(14, 20).U16(18, 10).U32(38, 10000);
    e.U16(42, 0xFFFF).U16(44, 32768).U16(46, 1);
    const FixtureBytes er = e.Finish();
    EXPECT_EQ(File().FormatEnergySpectrumNmeaSentence(er.data(), er.size()),
              "$PVSKE,020311,040506,0,0.02,0.01,3,-9.0000000,0.5000076,0.0000153*78\n");

    // Fourier blocks laid out for 10 frequencies in a record with room for
    // 2 per block: two values each, those beyond the record missing.
    CRecordBuilder f(0x63, 48);
    // With 10 frequencies each block takes 20 bytes: A1 starts at 30 and B1 at 50, already beyond
    // the 48 bytes of the record. So A1 prints its two values and the other three blocks print
    // missing ones.
    f.Clock({2011, 2, 3, 4, 5, 6}).U8(10, 5).U8(11, 6).U16(12, 10).U16(14, 30).U16(18, 15);
    f.I16(30, 32767).I16(32, 16384);
    const FixtureBytes fr = f.Finish();
    const std::string out = File().FormatFourierNmeaSentences(fr.data(), fr.size());
    EXPECT_EQ(out,
              "$PVSKF,A1,020311,040506,6,0.03,0.01,2,1.0000,0.5000*00\n"
              "$PVSKF,B1,020311,040506,5,0.03,0.01,2,-9.0000,-9.0000*04\n"
              "$PVSKF,A2,020311,040506,5,0.03,0.01,2,-9.0000,-9.0000*04\n"
              "$PVSKF,B2,020311,040506,5,0.03,0.01,2,-9.0000,-9.0000*07\n");
    EXPECT_TRUE(AllSentencesChecksummed(out));
}

TEST_F(NmeaTest, WaveRecordShorterThanItsFieldsPrintsMissingValues) {
    const FixtureBytes full = WaveParameterRecord(false);
    // Only up to the mean direction (bytes 0-31).
    const std::string out = File().FormatWaveParameterNmeaSentence(full.data(), 32);
    EXPECT_EQ(out,
              "$PVSKW,020311,040506,3,7,1.23,2.22,2.35,40.00,8.12,10.50,7.33,270.50,30.12,"
              "359.99,-9.00,-9.00,-9,-9,-9.00,-9.00,-9*46\n");
    EXPECT_TRUE(AllSentencesChecksummed(out));
}

}  // namespace
