/*
 * Tests how CINSData decodes inertial records (id 0x71) and derives an attitude from the
 * orientation matrix. AddRecord needs a time from its caller, checks the frame, picks the layout
 * by the message id at offset 5 and fills only the members which that message carries; the others
 * keep their values from earlier records. ComputeAttitude then works on the stored orientation,
 * returns its results through its arguments and keeps them in the members as well. The tests build
 * records with InertialRecord or CRecordBuilder, whose Finish closes the frame, so a byte changed
 * before it reaches the message's own check.
 */
#include "core/insdata.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/fixtures/recordwriter.h"
#include "tests/fixtures/sensorrecords.h"

namespace {

// The fields all hold different values, so two of them swapped on the way into a CSystemTime would
// make the comparison fail.
SYSTEMTIME CallerTime() {
    SYSTEMTIME st;
    st.wYear = 2011;
    st.wMonth = 3;
    st.wDay = 14;
    st.wHour = 15;
    st.wMinute = 9;
    st.wSecond = 26;
    st.wMilliseconds = 535;
    return st;
}

// Consecutive values let a test find a wrong offset from one element. Sequence(9, 0.25f) ends at
// 8.25. The small steps are exact in a float, so EXPECT_EQ can be used on them.
std::vector<float> Sequence(int n, float first) {
    std::vector<float> v;
    for (int i = 0; i < n; ++i) v.push_back(first + static_cast<float>(i));
    return v;
}

TEST(INSData, MessageC3IsTakenWithoutCheck) {
    // triple C, accelerations in g, orientation.
    std::vector<float> f = {1.5f, 2.5f, 3.5f, 1.0f, -0.5f, 2.0f};
    for (float v : Sequence(9, 10.0f)) f.push_back(v);
    // A check word of the other messages' place, deliberately wrong.
    const FixtureBytes rec = InertialRecord(kImuMessageC3, f, 0x01020304, 7).U16(46, 1).Finish();
    // 6 leading bytes, 15 floats, a 4-byte timer and the 2-byte frame checksum make 72. Offset 46
    // therefore lies in the fifth orientation value of this message, not in a check word, which is
    // why only the first and last orientation values are compared.
    ASSERT_EQ(rec.size(), 72u);
    const SYSTEMTIME t = CallerTime();
    CINSData ins;
    ASSERT_TRUE(ins.AddRecord(&t, rec.data(), rec.size()));
    EXPECT_EQ(ins.m_tripleC[0], 1.5f);
    EXPECT_EQ(ins.m_tripleC[2], 3.5f);
    // Accelerations arrive in g and are stored multiplied by 9.80665, so -0.5 becomes about
    // -4.903. The other values are stored as they come.
    EXPECT_EQ(ins.m_accelerations[0], 9.80665f);
    EXPECT_EQ(ins.m_accelerations[1], static_cast<float>(-0.5 * 9.80665));
    EXPECT_EQ(ins.m_accelerations[2], static_cast<float>(2.0 * 9.80665));
    EXPECT_EQ(ins.m_orientation[0], 10.0f);
    EXPECT_EQ(ins.m_orientation[8], 18.0f);
    EXPECT_EQ(ins.m_unitTimer, 0x01020304u);
    EXPECT_EQ(ins.m_recordByte, 7);
    EXPECT_EQ(ins.m_time, CSystemTime(t));
    EXPECT_EQ(ins.m_recordTime, CSystemTime(t));
    EXPECT_EQ(ins.m_dataFlag, 1);
}

// Message 0xCC has 18 floats, nine for m_triples and nine for the orientation, and a check word
// that 0xC3 lacks: 6 + 72 + 4 + 2 + 2 = 86 bytes. The D3 record goes into the same object, to show
// that values it doesn't carry survive from the record before.
TEST(INSData, MessagesCCAndD3) {
    const SYSTEMTIME t = CallerTime();
    CINSData ins;
    std::vector<float> cc = Sequence(9, 1.0f);
    for (float v : Sequence(9, 21.0f)) cc.push_back(v);
    const FixtureBytes recCC = InertialRecord(kImuMessageCC, cc, 99).Finish();
    ASSERT_EQ(recCC.size(), 86u);
    ASSERT_TRUE(ins.AddRecord(&t, recCC.data(), recCC.size()));
    EXPECT_EQ(ins.m_triples[0], 1.0f);
    EXPECT_EQ(ins.m_triples[8], 9.0f);
    EXPECT_EQ(ins.m_orientation[0], 21.0f);
    EXPECT_EQ(ins.m_orientation[8], 29.0f);
    EXPECT_EQ(ins.m_unitTimer, 99u);

    std::vector<float> d3 = {1, 2, 3, 1, 1, 1, 7, 8, 9};
    const FixtureBytes recD3 = InertialRecord(kImuMessageD3, d3, 5).Finish();
    ASSERT_TRUE(ins.AddRecord(&t, recD3.data(), recD3.size()));
    EXPECT_EQ(ins.m_tripleC[1], 2.0f);
    EXPECT_EQ(ins.m_accelerations[2], 9.80665f);
    EXPECT_EQ(ins.m_tripleE[0], 7.0f);
    EXPECT_EQ(ins.m_tripleE[2], 9.0f);
    // The orientation of the 0xCC message stays.
    EXPECT_EQ(ins.m_orientation[0], 21.0f);

    // Offset 80 is inside the timer, whose four bytes start at 78. The frame checksum still fits
    // because Finish runs after the change, so the refusal comes from the message's own byte sum.
    const FixtureBytes badCC = InertialRecord(kImuMessageCC, cc, 99).U8(80, 0x55).Finish();
    EXPECT_FALSE(ins.AddRecord(&t, badCC.data(), badCC.size()));
}

// With nine floats the timer is at 42 to 45 and the stored sum at 46 and 47. Changing a single
// summed byte moves the sum by 1 to 255, so it can't go unnoticed. The loop tries each offset from
// 5 to 47 and allows success only at 45.
TEST(INSData, ByteSumOfD2CoversOffsets5To44) {
    const SYSTEMTIME t = CallerTime();
    const std::vector<float> f = Sequence(9, 0.25f);
    {
        const FixtureBytes good = InertialRecord(kImuMessageD2, f, 0x11223344).Finish();
        CINSData ins;
        ASSERT_TRUE(ins.AddRecord(&t, good.data(), good.size()));
        EXPECT_EQ(ins.m_triples[8], 8.25f);
        EXPECT_EQ(ins.m_unitTimer, 0x11223344u);
    }
    for (size_t off = 5; off <= 47; ++off) {
        CRecordBuilder b = InertialRecord(kImuMessageD2, f, 0x11223344);
        const FixtureBytes good = b.Finish();
        // At 5 a changed byte is another message id: take the one that
        // shares the check's place.
        const uint8_t changed = off == 5 ? kImuMessageD3 : static_cast<uint8_t>(good[off] ^ 0x5A);
        const FixtureBytes rec = b.U8(off, changed).Finish();
        CINSData ins;
        // Byte 45, the timer's last, is neither summed nor compared.
        EXPECT_EQ(ins.AddRecord(&t, rec.data(), rec.size()), off == 45) << "offset " << off;
    }
}

// The times and the record byte are taken before the byte sum is checked, so a false result
// doesn't mean an untouched object. Offset 10 is the lowest byte of the second float, 2.0, which
// is 0 there; writing 1 puts the sum off by one. The values and m_dataFlag must then stay at 0.
TEST(INSData, FailedCheckKeepsTheTimesAlreadyTaken) {
    const SYSTEMTIME t = CallerTime();
    const FixtureBytes bad = InertialRecord(kImuMessageD2, Sequence(9, 1), 1, 9).U8(10, 1).Finish();
    CINSData ins;
    EXPECT_FALSE(ins.AddRecord(&t, bad.data(), bad.size()));
    EXPECT_EQ(ins.m_time, CSystemTime(t));
    EXPECT_EQ(ins.m_recordByte, 9);
    EXPECT_EQ(ins.m_triples[0], 0.0f);
    EXPECT_EQ(ins.m_dataFlag, 0);
}

// An unknown message id in a good frame still returns true and sets m_dataFlag, though no value
// was decoded. A caller can't take either as a sign of fresh data; the timer and the triples keep
// their old contents.
TEST(INSData, OtherMessageIdUpdatesTimesOnly) {
    const SYSTEMTIME t = CallerTime();
    const FixtureBytes rec = InertialRecord(0x55, Sequence(9, 1), 77, 3).Finish();
    CINSData ins;
    ASSERT_TRUE(ins.AddRecord(&t, rec.data(), rec.size()));
    EXPECT_EQ(ins.m_time, CSystemTime(t));
    EXPECT_EQ(ins.m_recordByte, 3);
    EXPECT_EQ(ins.m_dataFlag, 1);
    EXPECT_EQ(ins.m_unitTimer, 0u);
    EXPECT_EQ(ins.m_triples[0], 0.0f);
}

TEST(INSData, RefusedRecords) {
    const SYSTEMTIME t = CallerTime();
    const FixtureBytes c3 = InertialRecord(kImuMessageC3, Sequence(15, 1), 1).Finish();
    // One object goes through the three refusals, so the checks at the end cover them together.
    // Unlike a failed byte sum, these refusals come before the time is stored, and m_time stays
    // null.
    CINSData ins;
    // The record has no clock: a caller's time is required.
    EXPECT_FALSE(ins.AddRecord(nullptr, c3.data(), c3.size()));
    // Another id in a valid frame.
    FixtureBytes other = CRecordBuilder(0x70, 72).Finish();
    EXPECT_FALSE(ins.AddRecord(&t, other.data(), other.size()));
    // A bad frame checksum.
    const FixtureBytes bad =
        InertialRecord(kImuMessageC3, Sequence(15, 1), 1).ChecksumDelta(1).Finish();
    EXPECT_FALSE(ins.AddRecord(&t, bad.data(), bad.size()));
    EXPECT_EQ(ins.m_dataFlag, 0);
    EXPECT_TRUE(ins.m_time.IsNull());
}

// The frame is valid for its own length and only the message needs more, so the length has to be
// checked against the message id, not just against the frame. This must happen before the times
// are taken.
TEST(INSData, MessageInARecordShorterThanItsOwnSizeIsRefused) {
    const SYSTEMTIME t = CallerTime();
    struct Case {
        uint8_t message;
        size_t size;  // one word short of the message
    };
    for (const Case& c : {Case{kImuMessageC3, 70}, Case{kImuMessageCC, 84}, Case{kImuMessageD2, 48},
                          Case{kImuMessageD3, 48}}) {
        // A valid frame that ends early, with the message id of a longer one.
        const FixtureBytes rec = CRecordBuilder(0x71, c.size).U8(5, c.message).Finish();
        CINSData ins;
        EXPECT_FALSE(ins.AddRecord(&t, rec.data(), rec.size())) << int(c.message);
        EXPECT_TRUE(ins.m_time.IsNull());
        EXPECT_EQ(ins.m_dataFlag, 0);
    }
}

TEST(INSData, EveryTruncationIsRefused) {
    const SYSTEMTIME t = CallerTime();
    struct Case {
        uint8_t message;
        int floats;
    };
    for (const Case& c : {Case{kImuMessageC3, 15}, Case{kImuMessageCC, 18}, Case{kImuMessageD2, 9},
                          Case{kImuMessageD3, 9}}) {
        const FixtureBytes rec = InertialRecord(c.message, Sequence(c.floats, 1), 1).Finish();
        for (size_t len = 0; len < rec.size(); ++len) {
            // The copy has exactly len bytes, so a read past the cut leaves the buffer and can be
            // caught by a sanitizer. Here the frame itself is incomplete, whatever its message.
            const std::vector<uint8_t> cut(rec.begin(), rec.begin() + static_cast<long>(len));
            CINSData ins;
            EXPECT_FALSE(ins.AddRecord(&t, cut.data(), cut.size())) << len;
            EXPECT_EQ(ins.m_dataFlag, 0);
        }
    }
}

TEST(INSData, EveryFrameSizeOfEveryMessageIsReadWithinItsRecord) {
    const SYSTEMTIME t = CallerTime();
    struct Case {
        uint8_t message;
        size_t ownSize;
    };
    for (const Case& c : {Case{kImuMessageC3, 72}, Case{kImuMessageCC, 86}, Case{kImuMessageD2, 50},
                          Case{kImuMessageD3, 50}}) {
        for (size_t size = 8; size <= 100; size += 2) {
            CRecordBuilder b(0x71, size);
            // Filling stops before the last two bytes, which belong to the frame checksum. The
            // filler makes no attempt at a matching byte sum, so only 0xC3, which has none, can be
            // predicted on both sides of its own size: refused up to 70, accepted from 72.
            for (size_t i = 6; i + 2 < size; ++i) b.U8(i, static_cast<uint8_t>(i * 7));
            const FixtureBytes rec = b.U8(5, c.message).Finish();
            const std::vector<uint8_t> exact(rec.begin(), rec.end());
            CINSData ins;
            const bool ok = ins.AddRecord(&t, exact.data(), exact.size());
            // Too short is refused; long enough may still fail its byte sum.
            if (size < c.ownSize) {
                EXPECT_FALSE(ok) << int(c.message) << " " << size;
            }
            if (c.message == kImuMessageC3) {
                EXPECT_EQ(ok, size >= c.ownSize) << size;
            }
        }
    }
}

// One row holds the stored orientation, a vector to rotate and the expected results. The rotation
// applies the transpose of R: in the identity row {1, 2, 3} becomes {2, 3, 1}. Angles are in
// degrees, and the heading is 90 minus the horizontal angle, brought into 0 to 360.
struct AttitudeCase {
    const char* name;
    float orientation[9];
    double in[3];
    double out[3];
    double heading, pitch, roll;
};

// Orientations B = transpose(S1) x R x S2 for chosen attitude matrices R.
const AttitudeCase kAttitudeCases[] = {
    // R = S1 x S2 = [[0,0,1],[1,0,0],[0,1,0]]: atan2(0, 0) counts as 0.
    {"identity", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 2, 3}, {2, 3, 1}, 90.0, 90.0, 0.0},
    // Nothing decoded yet.
    {"zeros", {0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 3}, {0, 0, 0}, 90.0, 0.0, 0.0},
    // R = rotation by 60 degrees about z: heading 90 - 60.
    {"heading30",
     {0, 0, -1, 0.5f, -0.8660254f, 0, -0.8660254f, -0.5f, 0},
     {1, 0, 0},
     {0.5, 0.8660254, 0},
     30.0,
     0.0,
     0.0},
    // R = rotation by 120 degrees: 90 - 120 wraps to 330.
    {"heading330",
     {0, 0, -1, -0.5f, -0.8660254f, 0, -0.8660254f, 0.5f, 0},
     {1, 0, 0},
     {-0.5, 0.8660254, 0},
     330.0,
     0.0,
     0.0},
    // A sine a little beyond 1 (R[0][2] is B[2][2]) is taken as 1.
    {"sine_beyond_one", {1, 0, 0, 0, 1, 0, 0, 0, 1.0001f}, {0, 0, 0}, {0, 0, 0}, 90.0, 90.0, 0.0},
};

class INSAttitude : public testing::TestWithParam<AttitudeCase> {};

// Writes the orientation straight into the member, so no record is needed. The outputs start at
// -1, which no row expects, so a result that was never written shows up. The call returns true
// even for an orientation of zeros, so true doesn't tell that a message was decoded. For the row
// with 1.0001, an arcsine without the limit would give NaN and fail the comparison.
TEST_P(INSAttitude, RotatesAndDerivesAngles) {
    const AttitudeCase& c = GetParam();
    CINSData ins;
    for (int i = 0; i < 9; ++i) ins.m_orientation[i] = c.orientation[i];
    double out[3] = {-1, -1, -1};
    double heading = -1, pitch = -1, roll = -1;
    EXPECT_TRUE(ins.ComputeAttitude(c.in, out, heading, pitch, roll));
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(out[i], c.out[i], 1e-6) << i;
        EXPECT_EQ(ins.m_rotatedTriple[i], out[i]);
    }
    EXPECT_NEAR(heading, c.heading, 1e-5);
    EXPECT_NEAR(pitch, c.pitch, 1e-5);
    EXPECT_NEAR(roll, c.roll, 1e-5);
    EXPECT_EQ(ins.m_heading, heading);
    EXPECT_EQ(ins.m_pitch, pitch);
    EXPECT_EQ(ins.m_roll, roll);
}

// The row names become part of the test names, and GoogleTest accepts only letters, digits and
// underscores there, with no duplicates. A new row has to follow that.
INSTANTIATE_TEST_SUITE_P(Orientations, INSAttitude, testing::ValuesIn(kAttitudeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Assignment takes the derived angles and the data flag along with the decoded values, so a copy
// can be used without computing the attitude again. Clear resets the flag as well as the
// orientation.
TEST(INSData, ClearAndCopy) {
    CINSData a;
    a.m_orientation[4] = 2.0f;
    a.m_heading = 12.0;
    a.m_dataFlag = 1;
    CINSData b;
    b = a;
    EXPECT_EQ(b.m_orientation[4], 2.0f);
    EXPECT_EQ(b.m_heading, 12.0);
    EXPECT_EQ(b.m_dataFlag, 1);
    b.Clear();
    EXPECT_EQ(b.m_orientation[4], 0.0f);
    EXPECT_EQ(b.m_dataFlag, 0);
}

}  // namespace
