// The user block: per-family defaults, processing settings and the fields
// with their own rules.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "core/kvconf.h"
#include "platform/base/clock.h"
#include "tests/fixtures/blockwriter.h"

namespace {

// Joins the low byte at off and the high byte after it into an unsigned word, so the block is read
// as little-endian whatever the host order. The offset counts bytes, not words, and nothing checks
// it, so off + 1 must stay inside the 512-byte block.
int U16(const CKvConf& c, size_t off) {
    const uint8_t* p = c.GetUserBlock();
    return p[off] | (p[off + 1] << 8);
}
// Reads the same two bytes as a signed word: 0xFF0A is 65290 through U16 but -246 here. Tests pick
// the reader that matches the sign of the field.
int I16(const CKvConf& c, size_t off) { return static_cast<int16_t>(U16(c, off)); }

// 2024-03-15 12:34:56 UTC.
WallClock::time_point FixedNow() { return WallClock::time_point(std::chrono::seconds(1710506096)); }
// Turns Unix seconds into OLE days. 25569 is the number of days from 1899-12-30 to 1970-01-01, so
// the fixed time becomes day 45366 plus 45296 s / 86400 s, about 45366.524.
double FixedNowOle() { return 1710506096.0 / 86400.0 + 25569.0; }

// Builds a configuration that already knows its head, because the user-block defaults tested below
// depend on the head serial and configuration bits. The load is checked with EXPECT, so a refused
// head is reported but the object is still returned and the calling test goes on.
CKvConf WithHead(const char* headSerial, uint16_t configBits) {
    HeadBlockFields f;
    f.serial = headSerial;
    f.configBits = configBits;
    const FixtureBlock head = MakeHeadBlock(f, 0);
    CKvConf c;
    EXPECT_EQ(c.SetHeadBlock(head.data(), head.size()), 1);
    return c;
}

// One expected word: a byte offset into the user block and its value as a signed number. A word
// with the top bit set has to be listed as negative, so 0x8000 appears as -32768.
struct Word {
    size_t offset;
    int value;
};

// Goes on after a mismatch, so one run reports all wrong words. The label and byte offset are
// printed because the line number would be the same for every failure.
void ExpectWords(const CKvConf& c, std::initializer_list<Word> words, const char* what) {
    for (const auto& w : words) EXPECT_EQ(I16(c, w.offset), w.value) << what << " @" << w.offset;
}

}  // namespace

TEST(KvConfUser, DefaultBlockCommonFields) {
    // The clock is never handed to the configuration, so it has to exist before
    // SetDefaultUserBlock runs; otherwise the deployment time would not be predictable.
    CFixedClock clock(FixedNow());
    CKvConf c = WithHead("AAA", 0x0002);  // compass fitted
    c.SetDefaultUserBlock(0);
    EXPECT_EQ(c.GetFamily(), 0);
    const uint8_t* u = c.GetUserBlock();
    EXPECT_EQ(u[0], 0xA5);
    EXPECT_EQ(u[1], 0x00);
    EXPECT_EQ(U16(c, 2), 256);
    ExpectWords(
        c, {{4, 75},     {6, 35},     {8, 75},    {10, 1000},  {12, 512},  {14, 5},    {16, 5},
            {18, 3},     {20, 0},     {22, 0},    {30, 1},     {32, 0},    {34, 1},    {36, 1},
            {38, 5},     {46, 1},     {58, 0x20}, {60, 16384}, {62, 1},    {64, 1},    {66, 20},
            {68, 0},     {70, 0},     {72, 0},    {74, 0},     {344, 30},  {346, 90},  {348, 90},
            {350, 700},  {352, 50},   {354, 0},   {356, 0},    {358, 0},   {360, 7},   {374, 30},
            {384, 2},    {386, 20},   {388, 490}, {390, 20},   {392, 490}, {394, 10},  {396, 5},
            {398, 0},    {400, 64},   {402, 64},  {404, 2},    {406, 15},  {408, 90},  {410, 0},
            {412, 1},    {414, 200},  {420, 15},  {422, 490},  {424, 490}, {464, 20},  {486, 0},
            {492, 0},    {494, -246}, {496, -51}, {498, 139},  {500, 229}, {502, 238}, {504, 11},
            {506, -124}, {508, -195}},
        "family 0");
    EXPECT_EQ(c.GetDiagnosticsInterval(), 10800u);
    EXPECT_EQ(c.GetDeploymentName(), "NONAME");
    EXPECT_EQ(c.GetComments(), "N/A");
    // These 14 words are the area that the other families fill with their own settings, so for
    // family 0 the defaults must leave them zero.
    for (size_t off = 436; off < 464; off += 2) EXPECT_EQ(U16(c, off), 0) << off;
    // Deployment time from the clock, as BCD minute, second, day, hour, year, month.
    const uint8_t clockBytes[6] = {0x34, 0x56, 0x15, 0x12, 0x24, 0x03};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(u[48 + i], clockBytes[i]) << i;
    // The stored clock has no unit smaller than a second, so the comparison allows half a second,
    // expressed in days.
    EXPECT_NEAR(c.GetDeploymentTime(), FixedNowOle(), 0.5 / 86400.0);
    // The sound-speed table for salinity 0.
    EXPECT_EQ(c.GetSoundSpeedTableEntry(0), 15087);
    EXPECT_EQ(c.GetSoundSpeedTableEntry(8), 15318);
    EXPECT_EQ(c.GetSoundSpeedTableEntry(48), 16191);
    EXPECT_EQ(c.GetSoundSpeedTableEntry(89), 16708);
    FixtureBlock out(u, u + 512);
    // The last word of the block is its checksum. Writing the defaults must leave it current, and
    // the fixture computes the expected value separately from the class under test.
    EXPECT_EQ(FixtureU16(out, 510), FixtureBlockChecksum(out));

    // Configuration bits 0x0001 leave the compass bit 0x0002 clear, and the default coordinate
    // system is then expected to be 1.
    CKvConf noCompass = WithHead("AAA", 0x0001);
    noCompass.SetDefaultUserBlock(5);
    EXPECT_EQ(noCompass.GetCoordinateSystem(), 1);
}

// Covers the words that differ between families. Offsets 436 to 462 hold different settings for
// each family, so the same offset must not be given one meaning across all of them.
TEST(KvConfUser, DefaultBlockFamilyWords) {
    CFixedClock clock(FixedNow());
    CKvConf f1 = WithHead("AAA", 0);
    f1.SetDefaultUserBlock(1);
    ExpectWords(f1,
                {{18, 3},
                 {436, 3750},
                 {438, -32768},
                 {440, 16384},
                 {442, -32768},
                 {444, 16384},
                 {446, 8192},
                 {448, 160},
                 {450, 0},
                 {452, 0},
                 {454, 0},
                 {456, 16384},
                 {458, 0},
                 {460, 0},
                 {462, 2}},
                "family 1");

    // Family 6 shares the 3750 at 436 and the 2 at 462 with family 1, but has 2 instead of 0 at
    // 460 and 4 instead of 3 at 18. Its words from 494 on equal those of family 0.
    CKvConf f6 = WithHead("AAA", 0);
    f6.SetDefaultUserBlock(6);
    ExpectWords(f6,
                {{18, 4},
                 {436, 3750},
                 {460, 2},
                 {462, 2},
                 {494, -246},
                 {496, -51},
                 {498, 139},
                 {500, 229},
                 {502, 238},
                 {504, 11},
                 {506, -124},
                 {508, -195}},
                "family 6");

    CKvConf f3 = WithHead("WAV", 0);
    f3.SetDefaultUserBlock(3);
    ExpectWords(f3, {{436, 0}, {438, 80}, {440, 83}, {442, 92}, {444, 5376}, {446, 1024}, {448, 0}},
                "family 3");

    // Family 2 replaces the eight words from 494 with its own rising series and also fills 486 to
    // 492, which holds -92 four times.
    CKvConf f2 = WithHead("APR", 0);
    f2.SetDefaultUserBlock(2);
    ExpectWords(f2,
                {{486, -92},
                 {488, -92},
                 {490, -92},
                 {492, -92},
                 {494, -61},
                 {496, -31},
                 {498, 0},
                 {500, 31},
                 {502, 62},
                 {504, 92},
                 {506, 123},
                 {508, 153},
                 {436, 0},
                 {462, 0}},
                "family 2");

    // The head serial decides the cell count for family 4: EAV gives 1 and the three others give
    // 3. The remaining words must come out the same for all four heads.
    struct Case {
        const char* head;
        int cells;
    } cases[] = {{"EAV", 1}, {"E3V", 3}, {"SAV", 3}, {"EAQ", 3}};
    for (const auto& k : cases) {
        CKvConf f4 = WithHead(k.head, 0);
        f4.SetDefaultUserBlock(4);
        EXPECT_EQ(f4.GetNumberOfCells(), k.cells) << k.head;
        ExpectWords(f4,
                    {{18, 2},
                     {436, 0},
                     {438, 0},
                     {440, 60},
                     {442, 150},
                     {444, 40},
                     {446, 5},
                     {448, 416},
                     {494, -246}},
                    "family 4");
    }
}

TEST(KvConfUser, ProcessingSettingsAsTheWorkspaceWritesThem) {
    CKvConf c = WithHead("AAA", 0);
    c.SetDefaultUserBlock(3);
    // This 55 is overwritten by the 70 set at the end of the sequence, so word 362 must show the
    // last value written.
    c.SetCorrelationThresholdPercent(55);
    c.SetWaveProcessingMethod(4);
    c.SetWaveStartFrequency(0.03);
    // One end frequency lands in two words: 0.5 becomes 500 at both 388 and 424. The second end
    // frequency does the same, with 450 at 392 and 422. Changing only one word of a pair would
    // leave them in disagreement.
    c.SetWaveEndFrequency(0.5);
    c.SetWaveStartFrequency2(0.05);
    c.SetWaveEndFrequency2(0.45);
    c.SetWaveFrequencyStep(0.005);
    c.SetPressureOffset(-0.123);
    c.SetCompassOffset(-1.5);
    c.SetWaveSpectrumType(1);
    c.SetWaveSmoothing(32);
    c.SetWaveBeamMask(7);
    c.SetEchoSpikeThresholdDb(70.0);
    c.SetLowSnrThresholdDb(3.0);
    c.SetVelocityVariationStdDevs(5.0);
    c.SetSidelobeFraction(0.9);
    // Slightly below 0.9 on purpose: 89.9999 is cut to 89 in word 348, while the exact 0.9 before
    // it gives 90 in word 346. Rounding would hide the difference.
    c.SetSidelobeFraction2(0.899999);
    c.SetSidelobeReferenceBottom(1);
    c.SetRemoveTiltEffects(1);
    c.SetBeamRejectionEnabled(1);
    c.SetQcFlagBit3(1);
    c.SetSidelobeRejectionEnabled(1);
    c.SetLowSnrRejectionEnabled(0);
    c.SetEchoSpikeRejectionEnabled(1);
    c.SetVelocityVariationRejectionEnabled(0);
    c.SetBeamRejectionMask(6);
    c.SetCorrelationRejectionEnabled(1);
    c.SetCorrelationThresholdPercent(70);
    // Frequencies and the pressure offset are stored in thousandths, the compass offset in tenths.
    // The flag word 358 starts at 0, and the seven switches called with 1 give the seven set bits
    // of 0x15F; the two called with 0 add none. Pressure offset, compass offset and smoothing are
    // each written to two words.
    ExpectWords(c, {{384, 4},   {386, 30}, {388, 500},  {424, 500},   {390, 50},  {392, 450},
                    {422, 450}, {394, 5},  {410, -123}, {356, -123},  {398, -15}, {354, -15},
                    {404, 1},   {402, 32}, {400, 32},   {406, 7},     {350, 700}, {344, 30},
                    {352, 50},  {346, 90}, {348, 89},   {358, 0x15F}, {360, 6},   {362, 70}},
                "processing");
    EXPECT_DOUBLE_EQ(c.GetCompassOffset(), -1.5);
    EXPECT_DOUBLE_EQ(c.GetPressureOffset(), -0.123);

    // Switching on-board wave processing, either way, writes the defaults
    // again; the correlation threshold stays.
    c.SetOnboardWaveProcessingEnabled(1);
    EXPECT_EQ(c.IsOnboardWaveProcessingEnabled(), 1);
    // Method 4 returns to 2, both compass words to 0, the flags to 0 and the beam mask from 6 to
    // 7. Only the correlation threshold in 362 keeps its 70, so a caller has to repeat the other
    // settings after this switch.
    ExpectWords(c, {{384, 2}, {398, 0}, {354, 0}, {358, 0}, {360, 7}, {346, 90}, {362, 70}},
                "defaults again");
    // Moves the method away from its default of 2 first; otherwise the check after switching off
    // could not tell a reset from no change.
    c.SetWaveProcessingMethod(5);
    c.SetOnboardWaveProcessingEnabled(0);
    EXPECT_EQ(c.IsOnboardWaveProcessingEnabled(), 0);
    EXPECT_EQ(c.GetWaveProcessingMethod(), 2);
}

TEST(KvConfUser, SalinityAndSoundSpeedWords) {
    CKvConf c;
    // Salinity is kept in tenths and rounded: 350.4 gives 350, while 35.05 below gives 351. Each
    // call also rewrites the sound-speed table, so entry 0 moves from 15618 to 15620 with that one
    // step.
    c.SetSalinity(35.04);
    EXPECT_EQ(U16(c, 74), 350);
    EXPECT_EQ(c.GetSoundSpeedTableEntry(0), 15618);
    EXPECT_EQ(c.GetSoundSpeedTableEntry(8), 15828);
    EXPECT_EQ(c.GetSoundSpeedTableEntry(48), 16618);
    EXPECT_EQ(c.GetSoundSpeedTableEntry(89), 17082);
    c.SetSalinity(35.05);
    EXPECT_EQ(U16(c, 74), 351);
    EXPECT_EQ(c.GetSoundSpeedTableEntry(0), 15620);
    EXPECT_EQ(c.GetSoundSpeedTableEntry(8), 15830);
    EXPECT_EQ(c.GetSoundSpeedTableEntry(89), 17083);
    EXPECT_DOUBLE_EQ(c.GetSalinity(), 35.1);

    c.SetUserSoundSpeed(1500);
    EXPECT_EQ(U16(c, 60), 16384);
    EXPECT_DOUBLE_EQ(c.GetUserSoundSpeed(), 1500.0);
    c.SetUserSoundSpeed(1480.04);  // 16165.8 -> 16166, which reads back as 1480
    EXPECT_EQ(U16(c, 60), 16166);
    // Word 16166 stands for 16166 * 1500 / 16384, about 1480.04, so the getter has to round to
    // return exactly 1480.
    EXPECT_DOUBLE_EQ(c.GetUserSoundSpeed(), 1480.0);
}

TEST(KvConfUser, ScaledSettersTruncateRoundAndSaturate) {
    CKvConf c;
    c.SetSidelobeFraction(0.899999);
    EXPECT_EQ(U16(c, 346), 89);
    c.SetSidelobeFraction(1000.0);
    EXPECT_EQ(U16(c, 346), 65535);
    c.SetSidelobeFraction(-0.5);
    EXPECT_EQ(U16(c, 346), 0);
    // NaN must be caught before the conversion, because casting it to an integer is undefined in
    // C++. It ends as 0, like a negative value.
    c.SetSidelobeFraction(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(U16(c, 346), 0);
    c.SetCompassOffset(-1e9);
    // The offset is a signed word, so it stops at -32768 and 32767 instead of wrapping to the
    // opposite sign. Both copies, 398 and 354, must be limited alike.
    EXPECT_EQ(I16(c, 398), -32768);
    EXPECT_EQ(I16(c, 354), -32768);
    c.SetCompassOffset(1e9);
    EXPECT_EQ(I16(c, 398), 32767);
    c.SetCompassOffset(-1.5);
    EXPECT_EQ(I16(c, 398), -15);
    EXPECT_EQ(I16(c, 354), -15);
    EXPECT_DOUBLE_EQ(c.GetCompassOffset(), -1.5);
    c.SetSalinity(1e12);
    EXPECT_EQ(U16(c, 74), 65535);
    c.SetUserSoundSpeed(-3);
    EXPECT_EQ(U16(c, 60), 0);
    c.SetStageOffset(-0.0125);  // rounds half away from zero
    // -0.0125 in thousandths is -12.5. Truncation, as used for the sidelobe fraction, would give
    // -12.
    EXPECT_EQ(I16(c, 438), -13);
    c.SetStageOffset(1e6);
    EXPECT_EQ(I16(c, 438), 32767);
    // Word 438 holds this percentage as well as the stage offset, so setting one replaces the
    // other. Here it is unsigned with 32767 for 100 percent, which is why the upper limit below is
    // 65535 and not 32767. The stored 16384 is about 50.0015 percent, so the getter rounds.
    c.SetWaveCellPositionPercent(50);
    EXPECT_EQ(U16(c, 438), 16384);  // 16383.5 rounds up
    EXPECT_DOUBLE_EQ(c.GetWaveCellPositionPercent(), 50.0);
    c.SetWaveCellPositionPercent(1e9);
    EXPECT_EQ(U16(c, 438), 65535);
}

TEST(KvConfUser, LongRangeTerms) {
    const double sin25 = std::sin(0.4363323129985824);
    const double cos25 = std::cos(0.4363323129985824);
    CKvConf c;
    c.SetNumberOfPings(8);
    c.SetLongRangeTermH(100.0);
    // With 8 pings, 1000 / 8 / 0.4226 is about 295.8 and is cut to 295.
    EXPECT_EQ(U16(c, 444), static_cast<int>(100.0 * 10.0 / 8 / sin25));
    // The expectation starts from the stored word, not from 100, because truncation has already
    // lost part of the value: 295 reads back as about 99.7. The loss is larger for the V term,
    // where 50 is stored as 1 and returns about 34.7.
    EXPECT_DOUBLE_EQ(c.GetLongRangeTermH(), sin25 * U16(c, 444) * 8 * 0.1);
    c.SetLongRangeTermV(50.0);
    EXPECT_EQ(U16(c, 452), static_cast<int>(50.0 * 0.01 / 8 / (cos25 * 0.0478)));
    EXPECT_DOUBLE_EQ(c.GetLongRangeTermV(), cos25 * U16(c, 452) * 0.0478 * 8 * 100.0);
    // Bit 5 of System11 halves the pings.
    c.SetSystem11Bit5(1);
    // The stored word is still 295; only the ping count used in reading drops from 8 to 4, so the
    // result halves to about 49.9. Changing pings or this bit therefore changes the meaning of a
    // term already stored, and the term has to be set again afterwards.
    EXPECT_DOUBLE_EQ(c.GetLongRangeTermH(), sin25 * U16(c, 444) * 4 * 0.1);
    // No pings (one ping halved to none): the divisor is 0 and the word 0.
    c.SetNumberOfPings(1);
    c.SetLongRangeTermH(100.0);
    c.SetLongRangeTermV(50.0);
    // A plain floating-point division by zero would give infinity, which would saturate to 65535,
    // so the zero divisor needs its own case.
    EXPECT_EQ(U16(c, 444), 0);
    EXPECT_EQ(U16(c, 452), 0);
    EXPECT_DOUBLE_EQ(c.GetLongRangeTermH(), 0.0);
    // Out of range: saturates.
    c.SetSystem11Bit5(0);
    c.SetLongRangeTermH(1e12);
    EXPECT_EQ(U16(c, 444), 65535);
}

TEST(KvConfUser, AnalogInputRouting) {
    CKvConf other;
    other.SetFamily(2);
    other.SetAnalogInputTypes(1, 3);
    EXPECT_EQ(U16(other, 70), 0x2021);
    // Starting at -1, which is no expected result, shows up a getter that leaves an output
    // unwritten.
    int in1 = -1, in2 = -1;
    other.GetAnalogInputTypes(in1, in2);
    EXPECT_EQ(in1, 1);
    EXPECT_EQ(in2, 3);
    EXPECT_EQ(other.IsAnalogInput2Used(), 1);

    // The same pair gives different words by family: (0, 3) is 0x0000 for family 1 but 0x2020 for
    // family 0. The family must therefore be set before the input types.
    struct Case {
        int family, in1, in2;
        uint16_t word;
    } cases[] = {
        {1, 0, 0, 0x0000}, {1, 0, 1, 0x0200}, {1, 0, 2, 0x0020}, {1, 0, 3, 0x0000},
        {6, 1, 0, 0x0100}, {6, 1, 3, 0x0120}, {1, 2, 1, 0x0201}, {1, 2, 2, 0x0021},
        {1, 3, 1, 0x0200}, {0, 0, 3, 0x2020}, {0, 1, 2, 0x2001}, {0, 2, 1, 0x0120},
        {0, 2, 2, 0x0100}, {0, 3, 0, 0x0101}, {0, 3, 1, 0x0121}, {0, 4, 2, 0x2000},
    };
    for (const auto& k : cases) {
        // A new object for each case keeps routing bits from the previous case out of the word.
        CKvConf c;
        c.SetFamily(k.family);
        c.SetAnalogInputTypes(k.in1, k.in2);
        EXPECT_EQ(U16(c, 70), k.word) << k.family << " " << k.in1 << " " << k.in2;
    }
    // Reading a velocimeter word: source 2 gives kind 1, sources 0 and 1 kind 2.
    CKvConf vel;
    vel.SetFamily(6);
    vel.SetAnalogInputTypes(1, 2);  // 0x0120
    // Reading is not a full inverse of writing. Family 6 also writes 0x0120 for the pair (1, 3) in
    // the table above, yet that word reads back as (1, 2).
    vel.GetAnalogInputTypes(in1, in2);
    EXPECT_EQ(in1, 1);
    EXPECT_EQ(in2, 2);
    CKvConf none;
    none.GetAnalogInputTypes(in1, in2);
    EXPECT_EQ(in1, 0);
    EXPECT_EQ(in2, 0);
    EXPECT_EQ(none.IsAnalogInput2Used(), 0);
}

TEST(KvConfUser, SyncModes) {
    // The three modes use three bits of word 20. Start on sync sets 0x200 and sample on sync sets
    // 0x100, but bit 0x080 is inverted: it is set when out is 0. That is why all zeros give 0x080
    // and not 0.
    struct Case {
        int out, start, sample;
        uint16_t bits;
        int rOut, rStart, rSample;
    } cases[] = {
        {1, 1, 1, 0x300, 1, 1, 1},
        {0, 0, 0, 0x080, 0, 0, 0},
        {1, 0, 1, 0x000, 1, 0, 0},  // sample on sync needs start on sync
        {0, 1, 0, 0x280, 0, 1, 0},
    };
    for (const auto& k : cases) {
        CKvConf c;
        c.SetPowerLevel(3);  // neighbouring bits stay
        c.SetSyncModes(k.out, k.start, k.sample);
        // Power level 3 occupies bits 0x60 of the same word, so the sync setter has to change only
        // its own bits.
        EXPECT_EQ(U16(c, 20), k.bits | 0x60);
        int o, s, p;
        c.GetSyncModes(o, s, p);
        EXPECT_EQ(o, k.rOut);
        EXPECT_EQ(s, k.rStart);
        EXPECT_EQ(p, k.rSample);
    }
}

TEST(KvConfUser, DeploymentTime) {
    CKvConf c;
    c.SetDeploymentTime(FixedNowOle());
    const uint8_t expected[6] = {0x34, 0x56, 0x15, 0x12, 0x24, 0x03};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(c.GetUserBlock()[48 + i], expected[i]) << i;
    // 1999 (year byte 99) and the days before the OLE epoch.
    const double ole1999 = 36525.0 + 0.75;  // 1999-12-31 18:00
    c.SetDeploymentTime(ole1999);
    EXPECT_EQ(c.GetUserBlock()[52], 0x99);
    // Year byte 99 is read as 1999, while 24 in the earlier time means 2024.
    EXPECT_DOUBLE_EQ(c.GetDeploymentTime(), ole1999);
    // In OLE dates the fraction counts forward from midnight even when the day is negative, so
    // -1.25 is day -1 at 06:00. Plain arithmetic would give 28 December 18:00. Only the bytes are
    // checked, since the year byte 99 for 1899 reads as 1999.
    c.SetDeploymentTime(-1.25);  // 1899-12-29 06:00
    const uint8_t before[6] = {0x00, 0x00, 0x29, 0x06, 0x99, 0x12};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(c.GetUserBlock()[48 + i], before[i]) << i;
    // An unconvertible date gives 0x99 everywhere, which is no valid time.
    c.SetDeploymentTime(1e12);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(c.GetUserBlock()[48 + i], 0x99) << i;
    EXPECT_EQ(c.GetDeploymentTime(), 0.0);
    c.SetDeploymentTime(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(c.GetUserBlock()[48], 0x99);
    // 30 February is refused, not normalised.
    CKvConf feb;
    UserBlockFields f;
    // Bytes are minute, second, day, hour, year and month, so this is 30 February 2024 10:00. It
    // goes in through a raw block because a date number cannot express such a day.
    const uint8_t clock[6] = {0x00, 0x00, 0x30, 0x10, 0x24, 0x02};
    std::copy(std::begin(clock), std::end(clock), f.deploymentClock);
    const FixtureBlock user = MakeUserBlock(f);
    // The block itself is accepted; the impossible date is refused only when the time is read,
    // which gives 0.0.
    ASSERT_EQ(feb.SetUserBlock(user.data(), user.size()), 1);
    EXPECT_EQ(feb.GetDeploymentTime(), 0.0);
    // 29 February 2024 is a date.
    CKvConf leap;
    f.deploymentClock[2] = 0x29;
    const FixtureBlock leapUser = MakeUserBlock(f);
    ASSERT_EQ(leap.SetUserBlock(leapUser.data(), leapUser.size()), 1);
    // Day 45351 is 29 February 2024, 15 days before the fixed test date, and 10 hours is the
    // fraction.
    EXPECT_DOUBLE_EQ(leap.GetDeploymentTime(), 45351.0 + 10.0 / 24.0);
}

TEST(KvConfUser, SmallRules) {
    CKvConf c;
    EXPECT_EQ(c.GetDeploymentDays(), 30);  // 0 reads as 30
    c.SetDeploymentDays(12);
    EXPECT_EQ(c.GetDeploymentDays(), 12);

    c.AddPlanFileFlags(0x01);
    c.AddPlanFileFlags(0x24);
    // Adding is a bitwise OR, 0x01 | 0x24 = 0x25, so earlier flags survive and this call cannot
    // clear one.
    EXPECT_EQ(c.GetPlanFileFlags(), 0x25);

    c.SetSeasonStartDay(150);
    // The day is one BCD byte, which holds at most 99, so 150 is limited to 99 instead of spilling
    // into the neighbouring byte.
    EXPECT_EQ(c.GetUserBlock()[426], 0x99);
    EXPECT_EQ(c.GetSeasonStartDay(), 99);
    c.SetSeasonStartMonth(7);
    EXPECT_EQ(c.GetSeasonStartMonth(), 7);

    c.SetFamily(2);
    c.SetSamplingRate4Hz(1);  // family 0 only
    EXPECT_EQ(c.GetT5(), 0);
    c.SetFamily(0);
    c.SetSamplingRate4Hz(1);
    EXPECT_EQ(c.GetT5(), 0x80);
    EXPECT_EQ(c.IsSamplingRate4Hz(), 1);
    c.SetSamplingRate4Hz(0);
    // Switching off is not a return to 0: bit 0x80 is replaced by 0x200. A word of 0 means the
    // rate was never set, as family 2 shows above.
    EXPECT_EQ(c.GetT5(), 0x200);
    EXPECT_EQ(c.IsSamplingRate4Hz(), 0);

    // Timing control: bit 1 setter clears bits 0 and 1; inverted bit 3
    // setter clears bits 2 and 3.
    c.SetPowerLevel(0);
    c.SetTimingControlBit1(0);
    c.SetTimingControlBit3Inverted(1);
    EXPECT_EQ(U16(c, 20), 0);
    c.SetTimingControlBit1(1);
    EXPECT_EQ(c.IsTimingControlBit1(), 1);
    EXPECT_EQ(U16(c, 20), 0x2);
}

TEST(KvConfUser, WaveModeCodes) {
    CKvConf c;
    c.SetWaveSamplingRateCode(2);
    EXPECT_EQ(c.GetWaveSamplingRateCode(), 2);
    c.SetWaveSamplingRateCode(1);
    // Going from code 2 to 1 must leave exactly 0x01, so the setter has to clear what the earlier
    // code stored.
    EXPECT_EQ(U16(c, 436), 0x01);
    EXPECT_EQ(c.GetWaveSamplingRateCode(), 1);
    c.SetWaveSamplingRate075(1);
    EXPECT_EQ(c.GetWaveSamplingRateCode(), 2);
    c.SetWaveSamplingRateCode(0);
    EXPECT_EQ(U16(c, 436), 0);
    c.SetWaveCellMode(1);
    // The cell mode sits in the same word 436 as the rate code, at bit 0x2. The rate is set to 0
    // first so that the whole word can be compared.
    EXPECT_EQ(U16(c, 436), 0x2);
    EXPECT_EQ(c.GetWaveCellMode(), 1);
    c.SetWaveCellMode(2);
    EXPECT_EQ(c.GetWaveCellMode(), 2);
    c.SetWaveCellMode(0);
    EXPECT_EQ(c.GetWaveCellMode(), 0);

    // The wave sampling rate is the whole word only for the newer instruments.
    c.SetWaveSamplingRate(2);
    // No hardware block was set up on this object, so the setter leaves word 454 unchanged.
    EXPECT_EQ(U16(c, 454), 0);
    c.SetVelocimeterSystem41(0x0103);
    EXPECT_EQ(c.GetWaveSamplingRate(), 1);
    CKvConf qv;
    // The hardware block has to identify the instrument before the rate is set, since both setter
    // and getter depend on it. Here the 4 is stored and returned whole.
    qv.InitHardwareBlock("QV3RTWA", 1, 0);
    qv.SetWaveSamplingRate(4);
    EXPECT_EQ(U16(qv, 454), 4);
    EXPECT_EQ(qv.GetWaveSamplingRate(), 4);
}
