/*
 * Feeds built binary records to the sensor decoder and compares the decoded fields, times,
 * averages and text lines with known values. The usual path is to build a frame with a valid
 * checksum, pass a setup to Setup and then call AddRecord, whose result says whether the record
 * was taken. The record id and the setup's file type together select the layout, so a test calls
 * Setup before the records that depend on it. A table of cases drives the offset and truncation
 * checks; the later tests cover what one table row cannot show, such as state held between
 * records. The formatting tests fill the fields directly and decode nothing.
 */
#include "core/sensordata.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/seawater.h"
#include "tests/fixtures/recordwriter.h"
#include "tests/fixtures/sensorrecords.h"

namespace {

// A record whose every body byte holds its own offset: the word at offset o
// reads o + 256 (o + 1), the byte at o reads o, and the clock bytes 4-9 read
// 2008-09-06 07:04:05. A decoder that takes a field from the wrong place
// gives a value that tells where it read.
FixtureBytes PatternRecord(uint8_t id, size_t size, bool millis = false) {
    // The size counts the whole frame, so the loop below leaves the first four bytes to the header
    // and the last two to the checksum. Writing the bound as i + 2 rather than size - 2 avoids
    // unsigned wraparound for tiny sizes.
    CRecordBuilder b(id, size);
    for (size_t i = 4; i + 2 < size; ++i) b.U8(i, static_cast<uint8_t>(i));
    // Must follow the loop, which would otherwise overwrite the milliseconds with pattern bytes.
    if (millis) b.Millis(250);
    return b.Finish();
}

// Expected little-endian word at offset o of a pattern record. For o = 14 the bytes are 14 and 15,
// giving 14 + 256 * 15 = 3854, so a battery scaled by 0.1 reads 385.4.
double W(int o) { return o + 256.0 * (o + 1); }
// Expected pressure, whose high byte and low word lie at separate offsets. P(24, 26) is (24 *
// 65536 + 6938) * 0.001 = 1579.802.
double P(int high, int low) { return (high * 65536 + W(low)) * 0.001; }

// The pattern puts 4 to 9 in the clock bytes, and the date they give shows their order: minute,
// second, day, hour, year since 2000, month. Changing the pattern's byte values means changing
// this too.
SYSTEMTIME PatternClock(uint16_t ms) {
    SYSTEMTIME st;
    st.wYear = 2008;
    st.wMonth = 9;
    st.wDay = 6;
    st.wHour = 7;
    st.wMinute = 4;
    st.wSecond = 5;
    st.wMilliseconds = ms;
    return st;
}

// With the user flag left at 1, a sound speed that would be computed becomes 1500 instead, which
// no pattern word gives. Tests of the computation itself pass 0.
SensorDataSetup MakeSetup(int fileType, int kind1, int kind2, int userFlag = 1) {
    SensorDataSetup s;
    s.fileType = fileType;
    s.analogInput1Kind = kind1;
    s.analogInput2Kind = kind2;
    s.userSoundSpeedFlag = userFlag;
    s.userSoundSpeed = 1500.0;
    s.salinity = 35.0;
    return s;
}

// Which time a record carries: a clock in whole seconds, a clock with milliseconds, or none, in
// which case both decoded times must stay null.
enum class Times { Clock, ClockMs, None };

// One record layout and the values expected after scaling. The id alone does not fix the layout:
// 0x02 has two rows, where the word at offset 4 is the battery for file type 2 and the temperature
// for file type 6. The two kinds decide, for some ids, whether an analog input is read or stays 0.
struct DecodeCase {
    const char* name;
    uint8_t id;
    size_t size;
    int fileType, kind1, kind2;
    Times times;
    uint16_t error, status, analog1, analog2;
    double battery, soundSpeed, heading, pitch, roll, temperature, pressure;
};

// The user sound speed is fixed at 1500 m/s, so a computed sound speed shows
// as 1500 and one read from the record as a pattern word.
const DecodeCase kDecodeCases[] = {
    {"x01_kinds_set", 0x01, 42, 0, 1, 1, Times::Clock, 10 + 11 * 256, 25, 12 + 13 * 256,
     16 + 17 * 256, W(14) * 0.1, 1500.0, W(18) * 0.1, W(20) * 0.1, W(22) * 0.1, W(28) * 0.01,
     P(24, 26)},
    {"x70_no_kinds", 0x70, 78, 0, 0, 0, Times::Clock, 10 + 11 * 256, 25, 0, 0, W(14) * 0.1,
     W(16) * 0.1, W(18) * 0.1, W(20) * 0.1, W(22) * 0.1, W(28) * 0.01, P(24, 26)},
    {"x81", 0x81, 52, 0, 0, 0, Times::Clock, 10 + 11 * 256, 25, 12 + 13 * 256, 16 + 17 * 256,
     W(14) * 0.1, W(30) * 0.1, W(18) * 0.1, W(20) * 0.1, W(22) * 0.1, W(28) * 0.01, P(24, 26)},
    {"x02_profiler", 0x02, 32, 2, 1, 1, Times::None, 0, 12, 0, 0, W(4) * 0.1, 1500.0, W(6) * 0.1,
     W(8) * 0.1, W(10) * 0.1, W(16) * 0.01, P(12, 14)},
    {"x02_lab_velocimeter", 0x02, 32, 6, 1, 1, Times::None, 0, 0, 0, 0, 0.0, W(6) * 0.1, 0.0, 0.0,
     0.0, W(4) * 0.01, 0.0},
    {"x11", 0x11, 28, 1, 1, 1, Times::Clock, 22, 23, 24 + 25 * 256, 24 + 25 * 256, W(10) * 0.1,
     W(12) * 0.1, W(14) * 0.1, W(16) * 0.1, W(18) * 0.1, W(20) * 0.01, 0.0},
    {"x11_kinds_three", 0x11, 28, 1, 3, 3, Times::Clock, 22, 23, 0, 0, W(10) * 0.1, W(12) * 0.1,
     W(14) * 0.1, W(16) * 0.1, W(18) * 0.1, W(20) * 0.01, 0.0},
    {"x20_kinds_three", 0x20, 130, 2, 3, 3, Times::Clock, 10 + 11 * 256, 25, 12 + 13 * 256,
     16 + 17 * 256, W(14) * 0.1, 1500.0, W(18) * 0.1, W(20) * 0.1, W(22) * 0.1, W(28) * 0.01,
     P(24, 26)},
    {"x21_kinds_two", 0x21, 42, 2, 2, 2, Times::Clock, 10 + 11 * 256, 25, 0, 0, W(14) * 0.1,
     W(16) * 0.1, W(18) * 0.1, W(20) * 0.1, W(22) * 0.1, W(28) * 0.01, P(24, 26)},
    {"x29_kinds_one", 0x29, 124, 2, 1, 1, Times::Clock, 10 + 11 * 256, 25, 12 + 13 * 256,
     16 + 17 * 256, W(14) * 0.1, 1500.0, W(18) * 0.1, W(20) * 0.1, W(22) * 0.1, W(28) * 0.01,
     P(24, 26)},
    {"x2A", 0x2A, 68, 2, 1, 3, Times::ClockMs, 12 + 13 * 256, 25, 30 + 31 * 256, 32 + 33 * 256,
     W(14) * 0.1, W(16) * 0.1, W(18) * 0.1, W(20) * 0.1, W(22) * 0.1, W(28) * 0.01, P(24, 26)},
    {"x2B", 0x2B, 68, 3, 1, 1, Times::ClockMs, 12 + 13 * 256, 25, 0, 0, W(14) * 0.1, W(16) * 0.1,
     W(18) * 0.01, W(20) * 0.01, W(22) * 0.01, W(28) * 0.01, P(24, 26)},
    {"x40", 0x40, 40, 4, 1, 1, Times::Clock, 10 + 11 * 256, 19, 20 + 21 * 256, 22 + 23 * 256,
     W(14) * 0.1, W(16) * 0.1, 0.0, 0.0, 0.0, W(12) * 0.01, 0.0},
    {"x42", 0x42, 36, 2, 1, 1, Times::None, 0, 0, 0, 0, 0.0, W(16) * 0.1, 0.0, W(6) * 0.1,
     W(8) * 0.1, 0.0, 0.0},
    {"x50", 0x50, 42, 6, 1, 1, Times::None, 0, 0, 0, 0, 0.0, W(22) * 0.1, 0.0, 0.0, 0.0,
     W(20) * 0.01, 0.0},
};

class SensorDecode : public testing::TestWithParam<DecodeCase> {};

// Each row starts from a new object, so an expected 0 means that the layout leaves the field
// alone. A row that fails with another pattern value can be traced: 385.4 where 411.1 was expected
// means offset 14 was read instead of 15.
TEST_P(SensorDecode, TakesEveryFieldFromItsOffset) {
    const DecodeCase& c = GetParam();
    const FixtureBytes rec = PatternRecord(c.id, c.size, c.times == Times::ClockMs);
    CSensorData s;
    s.Setup(MakeSetup(c.fileType, c.kind1, c.kind2));
    ASSERT_TRUE(s.AddRecord(nullptr, rec.data(), rec.size()));
    EXPECT_EQ(s.m_errorWord, c.error);
    EXPECT_EQ(s.m_statusWord, c.status);
    // The status bit is bit 0 of the status word: status 25 gives 1 and status 12 gives 0.
    EXPECT_EQ(s.m_statusBit, c.status & 1);
    EXPECT_EQ(s.m_analogInput1, c.analog1);
    EXPECT_EQ(s.m_analogInput2, c.analog2);
    EXPECT_DOUBLE_EQ(s.m_battery, c.battery);
    EXPECT_DOUBLE_EQ(s.m_soundSpeed, c.soundSpeed);
    EXPECT_DOUBLE_EQ(s.m_heading, c.heading);
    EXPECT_DOUBLE_EQ(s.m_pitch, c.pitch);
    EXPECT_DOUBLE_EQ(s.m_roll, c.roll);
    EXPECT_DOUBLE_EQ(s.m_temperature, c.temperature);
    EXPECT_DOUBLE_EQ(s.m_pressure, c.pressure);
    EXPECT_EQ(s.m_dataFlag, 1);
    const CSystemTime expected(PatternClock(c.times == Times::ClockMs ? 250 : 0));
    if (c.times == Times::None) {
        EXPECT_TRUE(s.m_recordTime.IsNull());
        EXPECT_TRUE(s.m_time.IsNull());
    } else {
        EXPECT_EQ(s.m_recordTime, expected);
        EXPECT_EQ(s.m_time, expected);
    }
}

// Cuts the frame at each length from 0 to one byte short of complete. Refusal must come before any
// field is written: a battery or a sound speed other than 0 would reveal a partial decode,
// including the fixed 1500 of the setup.
TEST_P(SensorDecode, RefusesEveryTruncation) {
    const DecodeCase& c = GetParam();
    const FixtureBytes rec = PatternRecord(c.id, c.size, c.times == Times::ClockMs);
    for (size_t len = 0; len < rec.size(); ++len) {
        // A copy of exactly len bytes, so that the sanitizers see a read
        // past it.
        const std::vector<uint8_t> cut(rec.begin(), rec.begin() + static_cast<long>(len));
        CSensorData s;
        s.Setup(MakeSetup(c.fileType, c.kind1, c.kind2));
        EXPECT_FALSE(s.AddRecord(nullptr, cut.data(), cut.size())) << "length " << len;
        EXPECT_EQ(s.m_dataFlag, 0);
        EXPECT_EQ(s.m_battery, 0.0);
        EXPECT_EQ(s.m_soundSpeed, 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Ids, SensorDecode, testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Covers fields that few layouts have and that the case table therefore does not list. One object
// takes all the records in turn, so each check follows directly after the record that sets its
// field.
TEST(SensorData, ExtraFieldsOfTheirRecords) {
    CSensorData s;
    s.Setup(MakeSetup(0, 0, 0));
    FixtureBytes r = PatternRecord(0x81, 52);
    ASSERT_TRUE(s.AddRecord(nullptr, r.data(), r.size()));
    EXPECT_EQ(s.m_extraWordsA[0], W(34));
    EXPECT_EQ(s.m_extraWordsA[2], W(38));

    r = PatternRecord(0x20, 130);
    ASSERT_TRUE(s.AddRecord(nullptr, r.data(), r.size()));
    EXPECT_EQ(s.m_extraWordsB[0], W(110));
    EXPECT_EQ(s.m_extraWordsB[2], W(114));
    EXPECT_DOUBLE_EQ(s.m_extraValue, W(116) * 0.01);

    r = PatternRecord(0x2B, 68, true);
    ASSERT_TRUE(s.AddRecord(nullptr, r.data(), r.size()));
    // The ping number is a 32-bit little-endian value at offsets 30 to 33. Record 0x2A keeps its
    // two analog inputs in those same bytes, which is why the 0x2B row of the table expects both
    // inputs to be 0.
    EXPECT_EQ(s.m_pingNumber, 30 | 31 << 8 | 32 << 16 | 33 << 24);

    // File type 6 switches 0x02 to its velocimeter layout; under the type 0 set above, the words
    // at 8 and 10 would not be taken as velocimeter values.
    s.Setup(MakeSetup(6, 0, 0));
    r = PatternRecord(0x02, 32);
    ASSERT_TRUE(s.AddRecord(nullptr, r.data(), r.size()));
    EXPECT_DOUBLE_EQ(s.m_velocimeterValue, W(8) * 0.0001);
    EXPECT_EQ(s.m_velocimeterWord, W(10));
    r = PatternRecord(0x50, 42);
    ASSERT_TRUE(s.AddRecord(nullptr, r.data(), r.size()));
    EXPECT_DOUBLE_EQ(s.m_velocimeterValue, W(4) * 0.0001);
    EXPECT_EQ(s.m_velocimeterWord, W(6));
}

// The word at offset 16 has two meanings. With analog input 2 of kind 0 it is the sound speed,
// 15012 * 0.1 = 1501.2. With kind 1 it is the raw analog count, so the speed must come from
// elsewhere: computed from salinity, temperature and pressure, or the user's value if the flag is
// set. The three setups below take these paths in that order.
TEST(SensorData, SoundSpeedOfRecord01FollowsAnalogInput2) {
    FixtureSensorWords w;
    w.word16 = 15012;       // 1501.2 m/s, or the count of analog input 2
    w.temperature = 1000;   // 10 degrees C
    w.pressureLow = 10000;  // 10 dbar
    const FixtureBytes rec = SharedSensorRecord(0x01, 42, w).Finish();

    CSensorData s;
    s.Setup(MakeSetup(0, 0, 0, 0));
    ASSERT_TRUE(s.AddRecord(nullptr, rec.data(), rec.size()));
    EXPECT_DOUBLE_EQ(s.m_soundSpeed, 1501.2);
    EXPECT_EQ(s.m_analogInput2, 0);

    s.Setup(MakeSetup(0, 0, 1, 0));
    ASSERT_TRUE(s.AddRecord(nullptr, rec.data(), rec.size()));
    EXPECT_DOUBLE_EQ(s.m_soundSpeed, CalcSoundSpeed(35.0, 10.0, 10.0));
    EXPECT_EQ(s.m_analogInput2, 15012);

    s.Setup(MakeSetup(0, 0, 1, 1));
    ASSERT_TRUE(s.AddRecord(nullptr, rec.data(), rec.size()));
    EXPECT_DOUBLE_EQ(s.m_soundSpeed, 1500.0);
}

// One byte serves two fields with different signedness. As status, 0xF0 is sign-extended to
// 0xFFF0; as the high byte of the pressure it counts as 240, giving (240 * 65536 + 1234) * 0.001 =
// 15729.874. Reading it once into a single signed or unsigned variable would break one of the two.
TEST(SensorData, Record02ReadsByte12AsSignedStatusAndUnsignedPressure) {
    struct Case {
        uint8_t byte12;
        uint16_t status;
        uint8_t statusBit;
    };
    for (const Case& c : {Case{0xF0, 0xFFF0, 0}, Case{0x81, 0xFF81, 1}, Case{0x03, 0x0003, 1}}) {
        const FixtureBytes rec = CRecordBuilder(0x02, 32).U8(12, c.byte12).U16(14, 1234).Finish();
        CSensorData s;
        s.Setup(MakeSetup(2, 0, 0));
        ASSERT_TRUE(s.AddRecord(nullptr, rec.data(), rec.size()));
        EXPECT_EQ(s.m_statusWord, c.status);
        EXPECT_EQ(s.m_statusBit, c.statusBit);
        EXPECT_DOUBLE_EQ(s.m_pressure, (c.byte12 * 65536 + 1234) * 0.001);
    }
}

// For file type 3 this id is accepted but leaves the fields alone, while type 2 would read a pitch
// of 179.8 from the same bytes. The status bit is still refreshed from the status word already
// held, here 3, so it becomes 1.
TEST(SensorData, Record42OfWaveInstrumentDecodesNothing) {
    const FixtureBytes rec = PatternRecord(0x42, 36);
    CSensorData s;
    s.Setup(MakeSetup(3, 0, 0));
    s.m_statusWord = 0x0003;
    ASSERT_TRUE(s.AddRecord(nullptr, rec.data(), rec.size()));
    EXPECT_EQ(s.m_dataFlag, 1);
    EXPECT_EQ(s.m_statusBit, 1);
    EXPECT_EQ(s.m_pitch, 0.0);
    EXPECT_EQ(s.m_soundSpeed, 0.0);
}

// An id without sensor values still counts as a success and sets the data flag. The time stays
// null although bytes 4 to 9 would read as a valid clock.
TEST(SensorData, IdsWithoutSensorValuesAreAcceptedAndDecodeNothing) {
    const FixtureBytes rec = PatternRecord(0x31, 60);
    CSensorData s;
    s.Setup(MakeSetup(3, 0, 0));
    ASSERT_TRUE(s.AddRecord(nullptr, rec.data(), rec.size()));
    EXPECT_EQ(s.m_dataFlag, 1);
    EXPECT_EQ(s.m_battery, 0.0);
    EXPECT_TRUE(s.m_time.IsNull());
}

// Pins the smallest size of each layout from both sides: the listed size is refused and two bytes
// more are accepted. For 0x01 the last field is the word at 28, so the fields end at 30 and the
// checksum brings the minimum to 32. Adding a field at the end of a layout moves its limit here.
TEST(SensorData, RecordsThatDoNotFitTheirIdAreRefused) {
    struct Case {
        uint8_t id;
        size_t size;
        int fileType;
    };
    // Valid frames one word short of the fields their id carries.
    const Case cases[] = {{0x01, 30, 0}, {0x81, 40, 0},  {0x02, 24, 2}, {0x02, 12, 6},
                          {0x11, 26, 1}, {0x20, 118, 2}, {0x21, 30, 2}, {0x2A, 34, 2},
                          {0x2B, 34, 3}, {0x40, 24, 4},  {0x42, 18, 2}, {0x50, 24, 6}};
    for (const Case& c : cases) {
        const FixtureBytes rec = PatternRecord(c.id, c.size);
        CSensorData s;
        s.Setup(MakeSetup(c.fileType, 1, 1));
        EXPECT_FALSE(s.AddRecord(nullptr, rec.data(), rec.size())) << int(c.id);
        EXPECT_EQ(s.m_dataFlag, 0);
        // Uses the object that has just refused a record, so this also shows that a refusal does
        // not block the next one.
        const FixtureBytes fits = PatternRecord(c.id, c.size + 2);
        EXPECT_TRUE(s.AddRecord(nullptr, fits.data(), fits.size())) << int(c.id);
    }
}

TEST(SensorData, EveryFrameSizeOfEveryIdIsReadWithinItsRecord) {
    // Valid frames of every even size: once an id's fields fit, every longer
    // record is accepted too; below that nothing is read. The sanitizer
    // build checks the reads.
    for (int fileType : {2, 3, 6}) {
        for (uint8_t id :
             {0x01, 0x02, 0x11, 0x20, 0x21, 0x2A, 0x2B, 0x40, 0x42, 0x50, 0x70, 0x81}) {
            bool accepted = false;
            for (size_t size = 8; size <= 132; size += 2) {
                const FixtureBytes rec = PatternRecord(id, size);
                const std::vector<uint8_t> exact(rec.begin(), rec.end());
                CSensorData s;
                s.Setup(MakeSetup(fileType, 1, 1));
                // Alternates averaging with the size, so that both ways of storing a record are
                // run for each id and file type.
                s.m_averaging = size % 4 == 0;
                const bool ok = s.AddRecord(nullptr, exact.data(), exact.size());
                // Acceptance may switch on once as the size grows but not off again; sizes below
                // the first accepted one are free to fail.
                if (accepted) {
                    EXPECT_TRUE(ok) << int(id) << " " << size;
                }
                accepted = accepted || ok;
            }
            // Without this, an id that is refused at all sizes would pass the test unnoticed.
            EXPECT_TRUE(accepted) << int(id);
        }
    }
}

// The frame is whole and only its checksum is off by one. If it were taken, the battery would read
// 12.0. A null pointer must be refused even with a plausible length.
TEST(SensorData, BadChecksumChangesNothing) {
    FixtureSensorWords w;
    w.battery = 120;
    const FixtureBytes rec = SharedSensorRecord(0x01, 42, w).ChecksumDelta(1).Finish();
    CSensorData s;
    EXPECT_FALSE(s.AddRecord(nullptr, rec.data(), rec.size()));
    EXPECT_EQ(s.m_battery, 0.0);
    EXPECT_EQ(s.m_dataFlag, 0);
    EXPECT_FALSE(s.AddRecord(nullptr, nullptr, 42));
}

// Two times are held: m_recordTime comes from the record's own clock, while m_time prefers the
// caller's time and otherwise falls back as the record id allows. The records share one object
// because the 0x02 step relies on the clock that the 0x01 record left behind.
TEST(SensorData, CallerTimeAndHeldRecordTime) {
    SYSTEMTIME caller;
    caller.wYear = 2020;
    caller.wMonth = 2;
    caller.wDay = 29;
    caller.wHour = 23;
    const FixtureBytes clocked = PatternRecord(0x01, 42);
    const FixtureBytes sensor02 = PatternRecord(0x02, 32);
    const FixtureBytes burst50 = PatternRecord(0x50, 42);

    CSensorData s;
    s.Setup(MakeSetup(2, 0, 0));
    ASSERT_TRUE(s.AddRecord(&caller, clocked.data(), clocked.size()));
    EXPECT_EQ(s.m_time, CSystemTime(caller));
    EXPECT_EQ(s.m_recordTime, CSystemTime(PatternClock(0)));
    // 0x02 has no clock: without a caller's time it takes the record time held.
    ASSERT_TRUE(s.AddRecord(nullptr, sensor02.data(), sensor02.size()));
    EXPECT_EQ(s.m_time, CSystemTime(PatternClock(0)));
    // 0x50 takes only a caller's time.
    s.m_time.Clear();
    ASSERT_TRUE(s.AddRecord(nullptr, burst50.data(), burst50.size()));
    EXPECT_TRUE(s.m_time.IsNull());
    ASSERT_TRUE(s.AddRecord(&caller, burst50.data(), burst50.size()));
    EXPECT_EQ(s.m_time, CSystemTime(caller));
    EXPECT_EQ(s.m_recordTime, CSystemTime(PatternClock(0)));
}

// Builds one ping from raw counts, so a battery of 100 means 10.0. The ping number doubles as the
// clock's second, which lets a test see whose time an average kept.
FixtureBytes Ping(int number, uint16_t battery, uint16_t millis) {
    FixturePingWords w;
    w.pingNumber = number;
    w.battery = battery;
    w.soundSpeed = 15000;
    w.heading = 1000;  // 10 degrees
    w.temperature = 500;
    w.millis = millis;
    w.clock.second = number;
    return PingRecord(w).Finish();
}

// While averaging, the fields hold running sums: after two pings the battery reads 10.0 + 12.0 =
// 22.0, not a voltage to be used. The next ping numbered 1 closes the group, dividing by the count
// of 2 to give 11.0. Its own 99.9 stays out of that average, the count returns to 0 and m_maxCount
// keeps the group's size.
TEST(SensorData, AveragingEndsWithTheNextFirstPing) {
    CSensorData s;
    s.Setup(MakeSetup(3, 0, 0));
    s.m_averaging = true;
    const FixtureBytes p1 = Ping(1, 100, 100);
    const FixtureBytes p2 = Ping(2, 120, 200);
    const FixtureBytes next = Ping(1, 999, 300);
    ASSERT_TRUE(s.AddRecord(nullptr, p1.data(), p1.size()));
    ASSERT_TRUE(s.AddRecord(nullptr, p2.data(), p2.size()));
    EXPECT_EQ(s.m_count, 2);
    EXPECT_DOUBLE_EQ(s.m_battery, 22.0);
    ASSERT_TRUE(s.AddRecord(nullptr, next.data(), next.size()));
    EXPECT_EQ(s.m_count, 0);
    EXPECT_EQ(s.m_maxCount, 2);
    EXPECT_EQ(s.m_pingNumber, 1);
    EXPECT_DOUBLE_EQ(s.m_battery, 11.0);
    EXPECT_DOUBLE_EQ(s.m_soundSpeed, 1500.0);
    EXPECT_DOUBLE_EQ(s.m_heading, 10.0);
    EXPECT_DOUBLE_EQ(s.m_temperature, 5.0);
    // The average keeps the first ping's time, milliseconds included.
    EXPECT_EQ(s.m_recordTime.wSecond, 1);
    EXPECT_EQ(s.m_recordTime.wMilliseconds, 100);
    EXPECT_EQ(s.m_time, s.m_recordTime);
}

// With a count of 0 there is nothing to divide by, so the battery must stay 12.5 and not turn into
// infinity.
TEST(SensorData, ComputeAveragesWithoutRecordsChangesNothing) {
    CSensorData s;
    s.Setup(MakeSetup(3, 0, 0));
    s.m_battery = 12.5;
    s.ComputeAverages();
    EXPECT_EQ(s.m_battery, 12.5);
    EXPECT_EQ(s.m_maxCount, 1);
}

// Reset and assignment each keep a different part of the state. Assignment takes the values and
// the setup but not the count, ping number or averaging flag, so a copy does not continue the
// source's running average. Reset clears those and the analog kinds, yet keeps the maximum count,
// the user sound speed and the salinity.
TEST(SensorData, ResetKeepsTheMaximumCountAndCopyLeavesTheCounts) {
    CSensorData s;
    s.Setup(MakeSetup(3, 1, 2));
    s.m_maxCount = 7;
    s.m_count = 3;
    s.m_battery = 12.0;
    s.m_pingNumber = 4;
    s.m_averaging = true;
    CSensorData copy;
    // A separate assignment on purpose: written as an initialization in the declaration, it would
    // run the copy constructor and not the assignment operator under test.
    copy = s;
    EXPECT_EQ(copy.m_battery, 12.0);
    EXPECT_EQ(copy.m_setup.analogInput2Kind, 2);
    EXPECT_EQ(copy.m_count, 0);
    EXPECT_EQ(copy.m_pingNumber, 0);
    EXPECT_FALSE(copy.m_averaging);
    s.Reset();
    EXPECT_EQ(s.m_maxCount, 7);
    EXPECT_EQ(s.m_setup.userSoundSpeed, 1500.0);
    EXPECT_EQ(s.m_setup.salinity, 35.0);
    EXPECT_EQ(s.m_setup.analogInput2Kind, 0);
    EXPECT_FALSE(s.m_averaging);
    EXPECT_EQ(s.m_count, 0);
}

// A state with every column distinct.
void SetLineState(CSensorData& s) {
    s.m_time.wYear = 2009;
    s.m_time.wMonth = 6;
    s.m_time.wDay = 1;
    s.m_time.wHour = 12;
    s.m_time.wMinute = 34;
    s.m_time.wSecond = 56;
    s.m_time.wMilliseconds = 789;
    s.m_errorWord = 0x1234;  // only the low byte is printed
    s.m_statusWord = 0x05;
    s.m_battery = 12.3;
    s.m_soundSpeed = 1500.0;
    s.m_heading = 123.4;
    s.m_pitch = -1.5;
    s.m_roll = 2.0;
    s.m_pressure = 10.123;
    s.m_temperature = 9.87;
    s.m_analogInput1 = 13107;  // 1 V: 20.0 on the default scaling
    s.m_analogInput2 = 0;
}

TEST(SensorData, SensorLines) {
    CSensorData s;
    SetLineState(s);
    const CAnalogInput in1, in2;
    // The plain line prints the month before the day, whole seconds, the status words as eight
    // binary digits and the analog inputs as raw counts. Error word 0x1234 shows as 00110100, its
    // low byte 0x34.
    EXPECT_EQ(s.FormatSensorLine(in1, in2, false, -1, 0),
              "06 01 2009 12 34 56 00110100 00000101  12.3 1500.0 123.4  -1.5   2.0   10.123   "
              "9.87 13107     0\n");
    // The third argument switches the analog inputs to scaled values, so 13107 becomes 20.0. The
    // index is passed from zero and printed from one: 4 appears as 5, followed by the count of 10.
    EXPECT_EQ(s.FormatSensorLine(in1, in2, true, 4, 10),
              "06 01 2009 12 34 56.789     5    10 00110100 00000101  12.3 1500.0 123.4  -1.5   "
              "2.0   10.123   9.87  20.0   0.0\n");
    // A count of 0 gives the line without index and milliseconds.
    EXPECT_EQ(s.FormatSensorLine(in1, in2, false, 4, 0),
              s.FormatSensorLine(in1, in2, false, -1, 5));
}

// In the CSV line a separator follows the last column too, and the error word, status word and
// sound speed are left out. The sentence includes them and ends with the NMEA checksum, the
// exclusive or of the characters between $ and * in hexadecimal. Any change to the text, even a
// space, therefore needs a new value in place of 77.
TEST(SensorData, CsvLineAndSentence) {
    CSensorData s;
    SetLineState(s);
    const CAnalogInput in1, in2;
    EXPECT_EQ(s.FormatSensorCsvLine(";", in1, in2),
              "2009-06-01 12:34:56; 12.3;123.4; -1.5;  2.0; 10.123;  9.87; 20.0;  0.0;\n");
    EXPECT_EQ(s.FormatNmeaSentence(in1, in2),
              "$PVSKS,2009-06-01 12:34:56,00110100,00000101,12.3,1500.0,123.4,-1.5,2.0,10.123,9.87,"
              " 20.0,  0.0*77\n");
}

class FixedDateTimeText : public CDateTimeText {
  public:
    std::string FormatDate(const SYSTEMTIME&) const override { return "D"; }
    std::string FormatTime(const SYSTEMTIME&) const override { return "T"; }
};

TEST(SensorData, DateTimeTextComesFromTheInstalledFormatter) {
    const FixedDateTimeText fixed;
    // Declared after the formatter it points to, so it is destroyed first and the pointer does not
    // outlive its object.
    const CScopedDateTimeText scope(&fixed);
    CSensorData s;
    SetLineState(s);
    const CAnalogInput in1, in2;
    // rfind with position 0 can match only at the start, which makes this a prefix check; the
    // remaining columns are covered above.
    EXPECT_EQ(s.FormatSensorCsvLine(",", in1, in2).rfind("D T,", 0), 0u);
    EXPECT_EQ(s.FormatNmeaSentence(in1, in2).rfind("$PVSKS,D T,", 0), 0u);
}

}  // namespace
