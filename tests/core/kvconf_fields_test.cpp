// Every named accessor against blocks whose every word holds a distinct
// value, and every setter against the bytes it may change: a wrong offset,
// width, sign or bit shows up as one failing row.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/kvconf.h"
#include "tests/fixtures/blockwriter.h"

namespace {

// Unscoped and short so that a table row can name a block and an offset in a few characters, as in
// W(U, 34). The helpers below and the setter rows use it to pick the block.
enum Blk { H, D, U };

// These ids have to match the ones PatternConf passes to MakePatternBlock. With a different id the
// expected words would come from another block's pattern and the getter rows would fail for no
// fault of the getter.
uint8_t IdOf(Blk b) { return b == H ? 0x05 : b == D ? 0x04 : 0x00; }
// Full block lengths in bytes, including the checksum word at the end, which Snapshot takes off
// again.
size_t SizeOf(Blk b) { return b == H ? 48 : b == D ? 224 : 512; }

// The expected values come straight from the pattern and do not pass through CKvConf, so an error
// in an accessor cannot cancel itself out. A double holds any 16-bit or 32-bit integer exactly, so
// one result type serves the whole table.
double W(Blk b, size_t off) { return PatternWord(IdOf(b), off); }
// The same word read as two's complement: 0xFFF1 is 65521 through W but -15 here. Used for
// calibration and offset fields that may be negative.
double S(Blk b, size_t off) { return static_cast<int16_t>(PatternWord(IdOf(b), off)); }
// Words are stored low byte first, so an even offset is the low half and an odd one the high half.
// Offset 35 becomes word 34 with its upper eight bits taken.
double B(Blk b, size_t off) {
    const uint16_t w = PatternWord(IdOf(b), off & ~size_t{1});
    return (off & 1) ? (w >> 8) : (w & 0xFF);
}
// The low word comes first. The high word is widened to 32 bits before the shift, because a
// uint16_t is promoted to int and shifting a set top bit by 16 would not fit there.
double L(Blk b, size_t off) {
    return static_cast<double>(PatternWord(IdOf(b), off) |
                               (static_cast<uint32_t>(PatternWord(IdOf(b), off + 2)) << 16));
}
// Moves the field down to bit 0 and masks it to its width. Bits(U, 20, 5, 2) is bits 5 and 6 of
// word 20 with mask 3, so the result is 0 to 3.
double Bits(Blk b, size_t off, int shift, int count) {
    return (PatternWord(IdOf(b), off) >> shift) & ((1u << count) - 1);
}
double Bit(Blk b, size_t off, int bit) { return Bits(b, off, bit, 1); }

// The user block goes in last, unlike in Conf. The family rule can write the cell count while the
// other two blocks are loaded, and the GetNumberOfCells row expects word 34 to hold its pattern
// value.
CKvConf PatternConf() {
    CKvConf c;
    const FixtureBlock hw = MakePatternBlock(0x05, 48);
    const FixtureBlock head = MakePatternBlock(0x04, 224);
    const FixtureBlock user = MakePatternBlock(0x00, 512);
    EXPECT_EQ(c.SetHardwareBlock(hw.data(), hw.size()), 1);
    EXPECT_EQ(c.SetHeadBlock(head.data(), head.size()), 1);
    EXPECT_EQ(c.SetUserBlock(user.data(), user.size()), 1);
    return c;
}

// The name is kept for the failure message, since the lambdas cannot be told apart in the output.
// Flags, integers and scaled values are all compared as double.
struct GetterRow {
    const char* name;
    std::function<double(const CKvConf&)> get;
    double expected;
};

// Expands to two initialisers, the name as text and a lambda calling it, so {G(GetT1), W(U, 4)}
// fills the three members of a row. Since the name is written once, the message cannot name a
// different accessor from the one called.
#define G(fn) #fn, [](const CKvConf& c) { return static_cast<double>(c.fn()); }

}  // namespace

// Several accessors share a word because its meaning depends on the instrument family. Word 436,
// for example, is read whole by GetWaveMode, bit by bit by IsAstFindFirstPeak, and as a two-bit
// code by GetStagePowerLevel. Such rows repeat an offset on purpose, so changing one of them does
// not mean that the others should follow.
TEST(KvConfFields, GettersReadTheirOwnField) {
    // One const object serves every row, so an accessor that is not const does not compile here
    // and no row can disturb another.
    const CKvConf c = PatternConf();
    // Offsets count bytes from the start of the block. A factor after the word is the field's
    // unit: GetSalinity is in tenths, so a stored 350 would read as 35.0, and GetPressureOffset is
    // a signed count of thousandths. The last row is true when at least one of bits 1, 5 and 9 of
    // word 70 is set, which is mask 0x222.
    const GetterRow rows[] = {
        // Hardware block
        {G(GetAnalogInput1CalibrationA1), W(H, 20)},
        {G(GetInternalCodeVersion), W(H, 22)},
        {G(GetHardwareRevision), W(H, 24)},
        {G(GetAnalogInput1CalibrationA0), S(H, 32)},
        {G(GetSyncDataOutDelay), B(H, 34)},
        {G(GetSyncPowerDownDelay), B(H, 35)},
        {G(GetAnalogInput2CalibrationA1), W(H, 36)},
        {G(GetAnalogInput2CalibrationA0), S(H, 38)},
        {G(GetSerialOutputDelay), Bits(H, 40, 0, 12)},
        {G(GetNumberOfResends), Bits(H, 40, 12, 4)},
        {G(IsSdCardWriteProtected), Bit(H, 18, 9)},
        {G(IsSdCardInserted), Bit(H, 18, 10)},
        {G(IsSdCardReady), Bit(H, 18, 11)},
        {G(IsSdhcCard), Bit(H, 18, 12)},
        {G(IsSdCardSupported), Bit(H, 18, 13)},
        {G(IsImuModelCv5), Bit(H, 18, 14)},
        {G(IsHighVelocityRange), Bit(H, 28, 0)},
        {G(HasAnalogInputCalibration), Bit(H, 28, 3)},
        // Head block
        {G(HasPressureSensor), Bit(D, 4, 0)},
        {G(HasCompass), Bit(D, 4, 1)},
        {G(HasTiltSensor), Bit(D, 4, 2)},
        {G(HasImuSensor), Bit(D, 4, 8)},
        {G(HasPressureBridgeOutput), Bit(D, 4, 10)},
        {G(GetHeadFrequency), W(D, 6)},
        {G(GetHeadNumberOfBeams), W(D, 220)},
        // User block: plain words
        {G(GetT1), W(U, 4)},
        {G(GetT2), W(U, 6)},
        {G(GetT3), W(U, 8)},
        {G(GetT4), W(U, 10)},
        {G(GetT5), W(U, 12)},
        {G(GetNumberOfPings), W(U, 14)},
        {G(GetAverageInterval), W(U, 16)},
        {G(GetNumberOfBeams), W(U, 18)},
        {G(GetTimingControl), W(U, 20)},
        {G(GetPowerControl), W(U, 22)},
        {G(GetSystem11), W(U, 24)},
        {G(GetImuDataType), B(U, 24)},
        {G(GetSystem12), W(U, 26)},
        {G(GetSystem12Low), B(U, 26)},
        {G(GetSystem12High), B(U, 27)},
        {G(GetSystem13), W(U, 28)},
        {G(GetCompassUpdateRate), W(U, 30)},
        {G(GetCoordinateSystem), W(U, 32)},
        {G(GetNumberOfCells), W(U, 34)},
        {G(GetCellSizeCounts), W(U, 36)},
        {G(GetMeasurementInterval), W(U, 38)},
        {G(GetWrapMode), W(U, 46)},
        {G(GetDiagnosticsInterval), L(U, 54)},
        {G(GetWaveInterval), L(U, 54)},
        {G(GetDiagnosticsSamples), W(U, 62)},
        {G(GetDiagnosticsCellOrBeams), W(U, 64)},
        {G(GetDiagnosticsPings), W(U, 66)},
        {G(GetSalinity), W(U, 74) * 0.1},
        {G(GetSoftwareVersion), W(U, 72) * 0.0001},
        {G(GetLowSnrThresholdDb), W(U, 344) * 0.1},
        {G(GetSidelobeFraction), W(U, 346) * 0.01},
        {G(GetSidelobeFraction2), W(U, 348) * 0.01},
        {G(GetEchoSpikeThresholdDb), W(U, 350) * 0.1},
        {G(GetVelocityVariationStdDevs), W(U, 352) * 0.1},
        {G(GetBeamRejectionMask), W(U, 360)},
        {G(GetCorrelationThresholdPercent), W(U, 362)},
        {G(GetDeploymentDays), W(U, 374)},
        {G(GetT3Lag2), W(U, 376)},
        {G(GetT2Lag2), W(U, 378)},
        {G(GetWaveSamplesPerRecord), W(U, 380)},
        {G(GetImmDeviceId), W(U, 382)},
        {G(GetWaveProcessingMethod), W(U, 384)},
        {G(GetWaveStartFrequency), W(U, 386) * 0.001},
        {G(GetWaveEndFrequency), W(U, 388) * 0.001},
        {G(GetWaveStartFrequency2), W(U, 390) * 0.001},
        {G(GetWaveEndFrequency2), W(U, 392) * 0.001},
        {G(GetWaveFrequencyStep), W(U, 394) * 0.001},
        {G(GetWaveDistanceFromBottom), W(U, 396) * 0.1},
        {G(GetCompassOffset), S(U, 398) * 0.1},
        {G(GetWaveSmoothing), W(U, 402)},
        {G(GetWaveSpectrumType), W(U, 404)},
        {G(GetWaveBeamMask), W(U, 406)},
        {G(GetPressureOffset), S(U, 410) * 0.001},
        {G(GetBandSeparationFrequency), W(U, 414) * 0.001},
        {G(GetSeasonInterval), W(U, 428)},
        {G(GetSeasonInterval2), W(U, 432)},
        {G(GetDelayedStart), W(U, 434)},
        {G(GetStartCommand), W(U, 464)},
        {G(GetPlanFileFlags), W(U, 466)},
        // Family words 436-462
        {G(GetVelocimeterSystem32), W(U, 436)},
        {G(GetWaveMode), W(U, 436)},
        {G(GetHemroSystem32), W(U, 436)},
        {G(GetVelocimeterSystem33), W(U, 438)},
        {G(GetWaveCellPositionRaw), W(U, 438)},
        {G(GetStageOffset), S(U, 438) * 0.001},
        {G(GetVelocimeterSystem34), W(U, 440)},
        {G(GetWaveTransmitCounts), W(U, 440)},
        {G(GetStageAverageInterval), W(U, 440)},
        {G(GetLongRangeWordA), W(U, 440)},
        {G(GetVelocimeterSystem35), W(U, 442)},
        {G(GetWaveBlankingCounts), W(U, 442)},
        {G(GetStageQualityThreshold), W(U, 442)},
        {G(GetLongRangeWordB), W(U, 442)},
        {G(GetVelocimeterSystem36), W(U, 444)},
        {G(GetWaveCellSizeCounts), W(U, 444)},
        {G(GetStagePings), W(U, 444)},
        {G(GetVelocimeterSystem37), W(U, 446)},
        {G(GetWaveNumberOfSamples), W(U, 446)},
        {G(GetHemroSystem37), W(U, 446)},
        {G(GetVelocimeterLag1), W(U, 448)},
        {G(GetWaveSystem38), W(U, 448)},
        {G(GetAstThreshold), W(U, 448)},
        {G(GetHemroSystem38), W(U, 448)},
        {G(GetLongRangeWordC), W(U, 448)},
        {G(GetVelocimeterLag2), W(U, 450)},
        {G(GetWaveSystem39), W(U, 450)},
        {G(GetAstWindowStartWord), W(U, 450)},
        {G(GetLongRangeWordD), W(U, 450)},
        {G(GetSamplesPerBurst), W(U, 452)},
        {G(GetAstWindowSizeCounts), W(U, 452)},
        {G(GetVelocimeterSystem41), W(U, 454)},
        {G(GetLongRangeWordE), W(U, 454)},
        {G(GetAnalogOutputScale), W(U, 456)},
        {G(GetSystem43), W(U, 458)},
        {G(GetSystem44), W(U, 460)},
        {G(GetT1Lag2), W(U, 462)},
        // Family words 468-509
        {G(GetPhaseToVel1), W(U, 468)},
        {G(GetUa1), W(U, 470)},
        {G(GetUah1), W(U, 472)},
        {G(GetPhaseToVel2), W(U, 474)},
        {G(GetUa2), W(U, 476)},
        {G(GetUah2), W(U, 478)},
        {G(GetLag1), W(U, 480)},
        {G(GetLag2), W(U, 482)},
        {G(GetBoundaryDistance), W(U, 484) * 0.01},
        {G(GetZCellSystem46), W(U, 468)},
        {G(GetZCellSystem47), W(U, 470)},
        {G(GetZCellSystem48), W(U, 472)},
        {G(GetPollixenSystem46), W(U, 494)},
        {G(GetPollixenSystem47), W(U, 496)},
        {G(GetPollixenSystem48), W(U, 498)},
        {G(GetPollixenSystem49), W(U, 500)},
        {G(GetPollixenSystem50), W(U, 502)},
        {G(GetPollixenSystem51), W(U, 504)},
        {G(GetPollixenSystem52), W(U, 506)},
        {G(GetPollixenSystem53), W(U, 508)},
        // Bits and codes
        {G(IsSystem11Bit5), Bit(U, 24, 5)},
        {G(IsTimingControlBit1), Bit(U, 20, 1)},
        {G(IsTimingControlBit3), Bit(U, 20, 3)},
        {G(GetPowerLevel), Bits(U, 20, 5, 2)},
        {G(IsSyncMaster), Bit(U, 20, 10)},
        {G(GetPowerLevel2), Bits(U, 20, 14, 2)},
        {G(GetPowerControlBit0), Bit(U, 22, 0)},
        {G(GetPowerControlBit1), Bit(U, 22, 1)},
        {G(GetWavePowerLevel), Bits(U, 22, 5, 2)},
        {G(IsUserSoundSpeedEnabled), Bit(U, 58, 0)},
        {G(IsDiagnosticsEnabled), Bit(U, 58, 1)},
        {G(IsWaveMeasurementEnabled), Bit(U, 58, 1)},
        {G(IsAnalogOutputEnabled), Bit(U, 58, 2)},
        {G(IsAdvOutputFormat), Bit(U, 58, 3)},
        {G(IsAdvDataFormat), Bit(U, 58, 3)},
        {G(IsVelocityScalingTenthMm), Bit(U, 58, 4)},
        {G(IsSerialOutputEnabled), Bit(U, 58, 5)},
        {G(IsImuModeEnabled), Bit(U, 58, 6)},
        {G(IsStageMeasurementEnabled), Bit(U, 58, 7)},
        {G(IsMode58Bit7), Bit(U, 58, 7)},
        {G(IsPowerOutputEnabled), Bit(U, 58, 8)},
        {G(IsSerialCtInputEnabled), Bit(U, 58, 9)},
        {G(IsMode58Bit10), Bit(U, 58, 10)},
        {G(IsMode58Bit11), Bit(U, 58, 11)},
        {G(IsMode58Bit14), Bit(U, 58, 14)},
        {G(IsMode58Bit15), Bit(U, 58, 15)},
        {G(IsMode68Bit0), Bit(U, 68, 0)},
        {G(IsMode68Bit1), Bit(U, 68, 1)},
        {G(IsMode68Bit2), Bit(U, 68, 2)},
        {G(IsDelayedStartEnabled), Bit(U, 68, 3)},
        {G(IsSeasonalSamplingEnabled), Bit(U, 68, 4)},
        {G(GetHrCode45), Bits(U, 68, 4, 2)},
        {G(GetHrCode67), Bits(U, 68, 6, 2)},
        {G(IsDistanceMeasurementEnabled), Bit(U, 68, 8)},
        {G(IsImmEnabled), Bit(U, 68, 9)},
        {G(IsImmTransmitPowerLow), Bit(U, 68, 10)},
        {G(IsImmAsciiFormat), Bit(U, 68, 11)},
        {G(IsHydrolabInputEnabled), Bit(U, 68, 12)},
        {G(IsOnboardWaveProcessingEnabled), Bit(U, 68, 14)},
        {G(IsZCellEnabled), Bit(U, 68, 15)},
        {G(IsSidelobeReferenceBottom), Bit(U, 358, 0)},
        {G(IsRemoveTiltEffectsEnabled), Bit(U, 358, 1)},
        {G(IsBeamRejectionEnabled), Bit(U, 358, 2)},
        {G(IsSidelobeRejectionEnabled), Bit(U, 358, 4)},
        {G(IsLowSnrRejectionEnabled), Bit(U, 358, 5)},
        {G(IsEchoSpikeRejectionEnabled), Bit(U, 358, 6)},
        {G(IsVelocityVariationRejectionEnabled), Bit(U, 358, 7)},
        {G(IsCorrelationRejectionEnabled), Bit(U, 358, 8)},
        {G(IsWaveOutputBit0), Bit(U, 420, 0)},
        {G(IsEnergySpectraOutputEnabled), Bit(U, 420, 1)},
        {G(IsFourierOutputEnabled), Bit(U, 420, 2)},
        {G(IsWaveBandOutputEnabled), Bit(U, 420, 3)},
        {G(IsNmeaOutputFormat), Bit(U, 420, 4)},
        {G(IsLongRangeBit0), Bit(U, 436, 0)},
        {G(IsLongRangeBit1), Bit(U, 436, 1)},
        {G(IsAstFindFirstPeak), Bit(U, 436, 3)},
        {G(IsSuvDataCollectionEnabled), Bit(U, 436, 4)},
        {G(IsIceDataCollectionEnabled), Bit(U, 436, 5)},
        {G(GetStagePowerLevel), Bits(U, 436, 5, 2)},
        {G(GetLongRangePowerLevel), Bits(U, 436, 5, 2)},
        {G(IsAnalogInput2Used), (PatternWord(0, 70) & 0x222) ? 1.0 : 0.0},
    };
    // The comparison allows a few units in the last place, so a getter may multiply by 0.1 or
    // divide by 10. That slack is far smaller than the gap between two stored integers, so a wrong
    // word still fails.
    for (const auto& r : rows) EXPECT_DOUBLE_EQ(r.get(c), r.expected) << r.name;
}

// These accessors return runs of words that a single-value row cannot hold. The two arrays carry
// no length in the call, so they must be as long as the number of words the getter writes: 4 and
// 12.
TEST(KvConfFields, GroupGettersReadTheirWords) {
    const CKvConf c = PatternConf();
    uint16_t group39[4];
    c.GetPollixenSystem39Words(group39);
    // Offsets 468 to 474, the same words that GetPhaseToVel1 to GetPhaseToVel2 read one at a time
    // for another family.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(group39[i], W(U, 468 + 2 * i)) << i;
    int16_t distance[12];
    c.GetDistanceSettings(distance);
    // Twelve signed words from 486 to 508. From index 4 on they overlap the words read by
    // GetPollixenSystem46 to GetPollixenSystem53, since 486 + 2 * 4 = 494, but there they are
    // taken as unsigned.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(distance[i], S(U, 486 + 2 * i)) << i;
    // The table has 90 entries, so the last index is 89 and its word lies at 76 + 178 = 254.
    for (int i = 0; i < 90; ++i) EXPECT_EQ(c.GetSoundSpeedTableEntry(i), W(U, 76 + 2 * i)) << i;
}

namespace {

// Describes a setter's effect as raw bytes, so that the check does not lean on the matching
// getter. If both used the same wrong offset, a round trip would pass but this would not.
struct SetterRow {
    const char* name;
    std::function<void(CKvConf&)> set;
    Blk block;
    std::vector<size_t> offsets;  // the words (or bytes, width 1) it writes
    uint32_t value;               // the value every one of them holds after
    int width;                    // bytes per field
};

// The counterpart of G for setters: the name as text and a lambda that makes the call with the
// given argument. The lambda takes a reference that is not const because it changes the object.
#define SET(fn, arg) #fn, [](CKvConf & c) { c.fn(arg); }

// Returns a copy, so a snapshot taken before a setter keeps the old bytes whatever happens to the
// object's own buffer. Because a changed field also changes the checksum, leaving that word in
// would make the setter rows fail.
std::vector<uint8_t> Snapshot(const CKvConf& c, Blk b) {
    const uint8_t* p = b == H ? c.GetHardwareBlock() : b == D ? c.GetHeadBlock() : c.GetUserBlock();
    // The last word is the checksum, recomputed on the way out.
    return std::vector<uint8_t>(p, p + SizeOf(b) - 2);
}

}  // namespace

// Some setters convert. -0.0125 becomes -12.5 thousandths and is rounded away from zero to -13.
// Dates are stored as two decimal digits, so month 12 is 0x12, and 150 is limited to 0x99. A
// position of 50 percent is half of 32768, or 16384. SetWaveCellMode turns code 2 into the value
// 6, bits 1 and 2. SetMode58Bit12 and SetTimingControlBit3Inverted set their bit for an argument
// of 0.
TEST(KvConfFields, SettersWriteOnlyTheirOwnField) {
    // A list with two offsets marks a setter that keeps a second copy: SetCompassOffset writes
    // -15, or 0xFFF1, at both 398 and 354. In the flag rows the value is the whole word and not
    // just the bit, so they also rely on that word being 0 in a new CKvConf. The test argument
    // 0x1A2B has two different bytes, which makes a swapped byte order visible.
    const SetterRow rows[] = {
        {SET(SetT1, 0x1A2B), U, {4}, 0x1A2B, 2},
        {SET(SetT2, 0x1A2B), U, {6}, 0x1A2B, 2},
        {SET(SetT3, 0x1A2B), U, {8}, 0x1A2B, 2},
        {SET(SetT4, 0x1A2B), U, {10}, 0x1A2B, 2},
        {SET(SetT5, 0x1A2B), U, {12}, 0x1A2B, 2},
        {SET(SetNumberOfPings, 0x1A2B), U, {14}, 0x1A2B, 2},
        {SET(SetAverageInterval, 0x1A2B), U, {16}, 0x1A2B, 2},
        {SET(SetNumberOfBeams, 4), U, {18}, 4, 2},
        {SET(SetSystem11, 0x1A2B), U, {24}, 0x1A2B, 2},
        {SET(SetImuDataType, 0x3C), U, {24}, 0x3C, 1},
        {SET(SetSystem12, 0x1A2B), U, {26}, 0x1A2B, 2},
        {SET(SetSystem12Low, 0x3C), U, {26}, 0x3C, 1},
        {SET(SetSystem12High, 0x3C), U, {27}, 0x3C, 1},
        {SET(SetSystem13, 0x1A2B), U, {28}, 0x1A2B, 2},
        {SET(SetCompassUpdateRate, 0x1A2B), U, {30}, 0x1A2B, 2},
        {SET(SetCoordinateSystem, 2), U, {32}, 2, 2},
        {SET(SetNumberOfCells, 0x1A2B), U, {34}, 0x1A2B, 2},
        {SET(SetCellSizeCounts, 0x1A2B), U, {36}, 0x1A2B, 2},
        {SET(SetMeasurementInterval, 0x1A2B), U, {38}, 0x1A2B, 2},
        {SET(SetWrapMode, 0x1A2B), U, {46}, 0x1A2B, 2},
        {SET(SetDiagnosticsInterval, 0x89ABCDEFu), U, {54}, 0x89ABCDEFu, 4},
        {SET(SetWaveInterval, 0x89ABCDEFu), U, {54}, 0x89ABCDEFu, 4},
        {SET(SetDiagnosticsSamples, 0x1A2B), U, {62}, 0x1A2B, 2},
        {SET(SetDiagnosticsCellOrBeams, 0x1A2B), U, {64}, 0x1A2B, 2},
        {SET(SetDiagnosticsPings, 0x1A2B), U, {66}, 0x1A2B, 2},
        {SET(SetSoftwareVersion, 1.2345), U, {72}, 12345, 2},
        {SET(SetLowSnrThresholdDb, 3.0), U, {344}, 30, 2},
        {SET(SetSidelobeFraction, 0.9), U, {346}, 90, 2},
        {SET(SetSidelobeFraction2, 0.75), U, {348}, 75, 2},
        {SET(SetEchoSpikeThresholdDb, 70.0), U, {350}, 700, 2},
        {SET(SetVelocityVariationStdDevs, 5.0), U, {352}, 50, 2},
        {SET(SetCompassOffset, -1.5), U, {398, 354}, 0xFFF1, 2},
        {SET(SetPressureOffset, -0.25), U, {410, 356}, static_cast<uint16_t>(-250), 2},
        {SET(SetBeamRejectionMask, 5), U, {360}, 5, 2},
        {SET(SetCorrelationThresholdPercent, 0x1A2B), U, {362}, 0x1A2B, 2},
        {SET(SetDeploymentDays, 45), U, {374}, 45, 2},
        {SET(SetT3Lag2, 0x1A2B), U, {376}, 0x1A2B, 2},
        {SET(SetT2Lag2, 0x1A2B), U, {378}, 0x1A2B, 2},
        {SET(SetWaveSamplesPerRecord, 0x1A2B), U, {380}, 0x1A2B, 2},
        {SET(SetImmDeviceId, 0x1A2B), U, {382}, 0x1A2B, 2},
        {SET(SetWaveProcessingMethod, 0x1A2B), U, {384}, 0x1A2B, 2},
        {SET(SetWaveStartFrequency, 0.03), U, {386}, 30, 2},
        {SET(SetWaveEndFrequency, 0.45), U, {388, 424}, 450, 2},
        {SET(SetWaveStartFrequency2, 0.04), U, {390}, 40, 2},
        {SET(SetWaveEndFrequency2, 0.35), U, {392, 422}, 350, 2},
        {SET(SetWaveFrequencyStep, 0.02), U, {394}, 20, 2},
        {SET(SetWaveDistanceFromBottom, 1.5), U, {396}, 15, 2},
        {SET(SetWaveSmoothing, 0x1A2B), U, {402, 400}, 0x1A2B, 2},
        {SET(SetWaveSpectrumType, 0x1A2B), U, {404}, 0x1A2B, 2},
        {SET(SetWaveBeamMask, 0x1A2B), U, {406}, 0x1A2B, 2},
        {SET(SetBandSeparationFrequency, 0.25), U, {414}, 250, 2},
        {SET(SetSeasonStartDay, 31), U, {426}, 0x31, 1},
        {SET(SetSeasonStartMonth, 12), U, {427}, 0x12, 1},
        {SET(SetSeasonInterval, 0x1A2B), U, {428}, 0x1A2B, 2},
        {SET(SetSeasonStartDay2, 7), U, {430}, 0x07, 1},
        {SET(SetSeasonStartMonth2, 150), U, {431}, 0x99, 1},
        {SET(SetSeasonInterval2, 0x1A2B), U, {432}, 0x1A2B, 2},
        {SET(SetDelayedStart, 0x1A2B), U, {434}, 0x1A2B, 2},
        {SET(SetSystem32, 0x1A2B), U, {436}, 0x1A2B, 2},
        {SET(SetWaveMode, 0x1A2B), U, {436}, 0x1A2B, 2},
        {SET(SetVelocimeterSystem33, 0x1A2B), U, {438}, 0x1A2B, 2},
        {SET(SetStageOffset, -0.0125), U, {438}, static_cast<uint16_t>(-13), 2},
        {SET(SetWaveCellPositionPercent, 50.0), U, {438}, 16384, 2},
        {SET(SetVelocimeterSystem34, 0x1A2B), U, {440}, 0x1A2B, 2},
        {SET(SetWaveTransmitCounts, 0x1A2B), U, {440}, 0x1A2B, 2},
        {SET(SetStageAverageInterval, 0x1A2B), U, {440}, 0x1A2B, 2},
        {SET(SetLongRangeWordA, 0x1A2B), U, {440}, 0x1A2B, 2},
        {SET(SetVelocimeterSystem35, 0x1A2B), U, {442}, 0x1A2B, 2},
        {SET(SetWaveBlankingCounts, 0x1A2B), U, {442}, 0x1A2B, 2},
        {SET(SetStageQualityThreshold, 0x1A2B), U, {442}, 0x1A2B, 2},
        {SET(SetLongRangeWordB, 0x1A2B), U, {442}, 0x1A2B, 2},
        {SET(SetVelocimeterSystem36, 0x1A2B), U, {444}, 0x1A2B, 2},
        {SET(SetWaveCellSizeCounts, 0x1A2B), U, {444}, 0x1A2B, 2},
        {SET(SetStagePings, 0x1A2B), U, {444}, 0x1A2B, 2},
        {SET(SetVelocimeterSystem37, 0x1A2B), U, {446}, 0x1A2B, 2},
        {SET(SetWaveNumberOfSamples, 0x1A2B), U, {446}, 0x1A2B, 2},
        {SET(SetHemroSystem37, 0x1A2B), U, {446}, 0x1A2B, 2},
        {SET(SetVelocimeterLag1, 0x1A2B), U, {448}, 0x1A2B, 2},
        {SET(SetWaveSystem38, 0x1A2B), U, {448}, 0x1A2B, 2},
        {SET(SetAstThreshold, 0x1A2B), U, {448}, 0x1A2B, 2},
        {SET(SetHemroSystem38, 0x1A2B), U, {448}, 0x1A2B, 2},
        {SET(SetLongRangeWordC, 0x1A2B), U, {448}, 0x1A2B, 2},
        {SET(SetVelocimeterLag2, 0x1A2B), U, {450}, 0x1A2B, 2},
        {SET(SetWaveSystem39, 0x1A2B), U, {450}, 0x1A2B, 2},
        {SET(SetAstWindowStartWord, 0x1A2B), U, {450}, 0x1A2B, 2},
        {SET(SetLongRangeWordD, 0x1A2B), U, {450}, 0x1A2B, 2},
        {SET(SetSamplesPerBurst, 0x1A2B), U, {452}, 0x1A2B, 2},
        {SET(SetAstWindowSizeCounts, 0x1A2B), U, {452}, 0x1A2B, 2},
        {SET(SetVelocimeterSystem41, 0x1A2B), U, {454}, 0x1A2B, 2},
        {SET(SetLongRangeWordE, 0x1A2B), U, {454}, 0x1A2B, 2},
        {SET(SetAnalogOutputScale, 0x1A2B), U, {456}, 0x1A2B, 2},
        {SET(SetSystem43, 0x1A2B), U, {458}, 0x1A2B, 2},
        {SET(SetSystem44, 0x1A2B), U, {460}, 0x1A2B, 2},
        {SET(SetT1Lag2, 0x1A2B), U, {462}, 0x1A2B, 2},
        {SET(SetStartCommand, 15), U, {464}, 15, 2},
        {SET(AddPlanFileFlags, 0x24), U, {466}, 0x24, 2},
        {SET(SetPhaseToVel1, 0x1A2B), U, {468}, 0x1A2B, 2},
        {SET(SetUa1, 0x1A2B), U, {470}, 0x1A2B, 2},
        {SET(SetUah1, 0x1A2B), U, {472}, 0x1A2B, 2},
        {SET(SetPhaseToVel2, 0x1A2B), U, {474}, 0x1A2B, 2},
        {SET(SetUa2, 0x1A2B), U, {476}, 0x1A2B, 2},
        {SET(SetUah2, 0x1A2B), U, {478}, 0x1A2B, 2},
        {SET(SetLag1, 0x1A2B), U, {480}, 0x1A2B, 2},
        {SET(SetLag2, 0x1A2B), U, {482}, 0x1A2B, 2},
        {SET(SetBoundaryDistance, 12.34), U, {484}, 1234, 2},
        {SET(SetZCellSystem46, 0x1A2B), U, {468}, 0x1A2B, 2},
        {SET(SetZCellSystem47, 0x1A2B), U, {470}, 0x1A2B, 2},
        {SET(SetZCellSystem48, 0x1A2B), U, {472}, 0x1A2B, 2},
        {SET(SetPollixenSystem46, 0x1A2B), U, {494}, 0x1A2B, 2},
        {SET(SetPollixenSystem47, 0x1A2B), U, {496}, 0x1A2B, 2},
        {SET(SetPollixenSystem48, 0x1A2B), U, {498}, 0x1A2B, 2},
        {SET(SetPollixenSystem49, 0x1A2B), U, {500}, 0x1A2B, 2},
        {SET(SetPollixenSystem50, 0x1A2B), U, {502}, 0x1A2B, 2},
        {SET(SetPollixenSystem51, 0x1A2B), U, {504}, 0x1A2B, 2},
        {SET(SetPollixenSystem52, 0x1A2B), U, {506}, 0x1A2B, 2},
        {SET(SetPollixenSystem53, 0x1A2B), U, {508}, 0x1A2B, 2},
        {SET(SetUserSoundSpeed, 1500.0), U, {60}, 16384, 2},
        {SET(SetHeadNumberOfBeams, 4), D, {220}, 4, 2},
        {SET(SetHeadFrequency, 1000), D, {6}, 1000, 2},
        // Bits and codes
        {SET(SetSystem11Bit5, 1), U, {24}, 1u << 5, 2},
        {SET(SetTimingControlBit1, 1), U, {20}, 1u << 1, 2},
        {SET(SetTimingControlBit3, 1), U, {20}, 1u << 3, 2},
        {SET(SetTimingControlBit3Inverted, 0), U, {20}, 1u << 3, 2},
        {SET(SetPowerLevel, 3), U, {20}, 3u << 5, 2},
        {SET(SetSyncMaster, 1), U, {20}, 1u << 10, 2},
        {SET(SetPowerLevel2, 2), U, {20}, 2u << 14, 2},
        {SET(SetPowerControlBit0, 1), U, {22}, 1u << 0, 2},
        {SET(SetPowerControlBit1, 1), U, {22}, 1u << 1, 2},
        {SET(SetWavePowerLevel, 1), U, {22}, 1u << 5, 2},
        {SET(SetUserSoundSpeedEnabled, 1), U, {58}, 1u << 0, 2},
        {SET(SetDiagnosticsEnabled, 1), U, {58}, 1u << 1, 2},
        {SET(SetWaveMeasurementEnabled, 1), U, {58}, 1u << 1, 2},
        {SET(SetAnalogOutputEnabled, 1), U, {58}, 1u << 2, 2},
        {SET(SetAdvOutputFormat, 1), U, {58}, 1u << 3, 2},
        {SET(SetVelocityScalingTenthMm, 1), U, {58}, 1u << 4, 2},
        {SET(SetSerialOutputEnabled, 1), U, {58}, 1u << 5, 2},
        {SET(SetImuModeEnabled, 1), U, {58}, 1u << 6, 2},
        {SET(SetStageMeasurementEnabled, 1), U, {58}, 1u << 7, 2},
        {SET(SetMode58Bit7, 1), U, {58}, 1u << 7, 2},
        {SET(SetPowerOutputEnabled, 1), U, {58}, 1u << 8, 2},
        {SET(SetSerialCtInputEnabled, 1), U, {58}, 1u << 9, 2},
        {SET(SetExtendedVelocityRange, 1), U, {58}, 1u << 10, 2},
        {SET(SetMode58Bit10, 1), U, {58}, 1u << 10, 2},
        {SET(SetMode58Bit11, 1), U, {58}, 1u << 11, 2},
        {SET(SetMode58Bit12, 0), U, {58}, 1u << 12, 2},
        {SET(SetMode58Bit14, 1), U, {58}, 1u << 14, 2},
        {SET(SetMode58Bit15, 1), U, {58}, 1u << 15, 2},
        {SET(SetMode68Bit0, 1), U, {68}, 1u << 0, 2},
        {SET(SetMode68Bit1, 1), U, {68}, 1u << 1, 2},
        {SET(SetMode68Bit2, 1), U, {68}, 1u << 2, 2},
        {SET(SetDelayedStartEnabled, 1), U, {68}, 1u << 3, 2},
        {SET(SetSeasonalSamplingEnabled, 1), U, {68}, 1u << 4, 2},
        {SET(SetHrCode45, 3), U, {68}, 3u << 4, 2},
        {SET(SetHrCode67, 2), U, {68}, 2u << 6, 2},
        {SET(SetDistanceMeasurementEnabled, 1), U, {68}, 1u << 8, 2},
        {SET(SetImmEnabled, 1), U, {68}, 1u << 9, 2},
        {SET(SetImmTransmitPowerLow, 1), U, {68}, 1u << 10, 2},
        {SET(SetImmAsciiFormat, 1), U, {68}, 1u << 11, 2},
        {SET(SetHydrolabInputEnabled, 1), U, {68}, 1u << 12, 2},
        {SET(SetZCellEnabled, 1), U, {68}, 1u << 15, 2},
        {SET(SetSidelobeReferenceBottom, 1), U, {358}, 1u << 0, 2},
        {SET(SetRemoveTiltEffects, 1), U, {358}, 1u << 1, 2},
        {SET(SetBeamRejectionEnabled, 1), U, {358}, 1u << 2, 2},
        {SET(SetQcFlagBit3, 1), U, {358}, 1u << 3, 2},
        {SET(SetSidelobeRejectionEnabled, 1), U, {358}, 1u << 4, 2},
        {SET(SetLowSnrRejectionEnabled, 1), U, {358}, 1u << 5, 2},
        {SET(SetEchoSpikeRejectionEnabled, 1), U, {358}, 1u << 6, 2},
        {SET(SetVelocityVariationRejectionEnabled, 1), U, {358}, 1u << 7, 2},
        {SET(SetCorrelationRejectionEnabled, 1), U, {358}, 1u << 8, 2},
        {SET(SetWaveOutputBit0, 1), U, {420}, 1u << 0, 2},
        {SET(SetEnergySpectraOutputEnabled, 1), U, {420}, 1u << 1, 2},
        {SET(SetFourierOutputEnabled, 1), U, {420}, 1u << 2, 2},
        {SET(SetWaveBandOutputEnabled, 1), U, {420}, 1u << 3, 2},
        {SET(SetNmeaOutputFormat, 1), U, {420}, 1u << 4, 2},
        {SET(SetLongRangeBit0, 1), U, {436}, 1u << 0, 2},
        {SET(SetLongRangeBit1, 1), U, {436}, 1u << 1, 2},
        {SET(SetAstFindFirstPeak, 1), U, {436}, 1u << 3, 2},
        {SET(SetSuvDataCollectionEnabled, 1), U, {436}, 1u << 4, 2},
        {SET(SetIceDataCollectionEnabled, 1), U, {436}, 1u << 5, 2},
        {SET(SetStagePowerLevel, 3), U, {436}, 3u << 5, 2},
        {SET(SetLongRangePowerLevel, 2), U, {436}, 2u << 5, 2},
        {SET(SetWaveSamplingRateCode, 2), U, {436}, 1u << 6, 2},
        {SET(SetWaveSamplingRate075, 1), U, {436}, 1u << 6, 2},
        {SET(SetWaveCellMode, 2), U, {436}, 6, 2},
        {SET(SetWaveSamplingRate, 1), U, {454}, 1, 2},
    };
    for (const auto& r : rows) {
        // Each row starts from a new object, since many setters share a word. A bit left by an
        // earlier row would spoil the whole-word value expected by the next.
        CKvConf c;
        // Has to be taken before the setter runs, as it supplies the expected value of each byte
        // the row does not list.
        const std::vector<uint8_t> before = Snapshot(c, r.block);
        r.set(c);
        // Starts as the untouched block and is then patched at the listed offsets, so the
        // comparison covers the bytes that must stay as well as those that must change.
        std::vector<uint8_t> expected = before;
        // Writes the value low byte first at each offset. 0x1A2B at offset 4 becomes 0x2B in byte
        // 4 and 0x1A in byte 5, and 0x89ABCDEF at 54 becomes EF, CD, AB, 89. With width 1 the
        // other half of the word keeps its old content, which is how SetSystem12High is held to
        // byte 27.
        for (size_t off : r.offsets)
            for (int i = 0; i < r.width; ++i)
                expected[off + i] = static_cast<uint8_t>(r.value >> (8 * i));
        // Compares the complete block without its checksum, so a write to a wrong offset fails
        // twice over: the intended bytes lack the value and others have changed.
        EXPECT_EQ(Snapshot(c, r.block), expected) << r.name;
        // The two remaining blocks must still equal those of a new object. This catches a setter
        // that uses the right offset in the wrong block, for example SetHeadFrequency writing to
        // the user block.
        for (Blk other : {H, D, U}) {
            if (other != r.block) {
                EXPECT_EQ(Snapshot(c, other), Snapshot(CKvConf(), other)) << r.name;
            }
        }
    }
}

// The setter table starts from cleared words and therefore hardly shows whether a setter can take
// a bit away again. This test sets first and clears afterwards.
TEST(KvConfFields, FlagSettersClearTheirBit) {
    CKvConf c;
    // The two flags lie in different words, bit 15 of word 58 and bit 9 of word 68. Bit 15 is the
    // top bit, where a mistake with sign or width in the mask would show.
    c.SetMode58Bit15(1);
    c.SetImmEnabled(1);
    c.SetMode58Bit15(0);
    c.SetImmEnabled(0);
    EXPECT_EQ(c.IsMode58Bit15(), 0);
    EXPECT_EQ(c.IsImmEnabled(), 0);
    c.SetMode58Bit12(1);  // set for 0: a 1 clears it
    // Read from the raw bytes: bit 12 of word 58 is bit 4 of its high byte, hence offset 59 and
    // mask 0x10. A setter that stored its argument without inverting it would leave 0x10 here.
    EXPECT_EQ(c.GetUserBlock()[58 + 1] & 0x10, 0);
    c.SetPowerLevel(3);
    // Going from 3 to 1 requires the old code to be cleared before the new one is put in. Merely
    // OR-ing 1 into the stored 3 would leave 3.
    c.SetPowerLevel(1);
    EXPECT_EQ(c.GetPowerLevel(), 1);
}

// Text fields have a fixed width with other data right behind them, so the setters must fill the
// rest of the field for short text and cut long text. The second half checks that serials and
// versions come back complete from loaded blocks.
TEST(KvConfFields, TextFields) {
    CKvConf c;
    c.SetDeploymentName("AB");
    EXPECT_EQ(c.GetDeploymentName(), "AB");
    // Taken after the name was set, so the bytes examined below are those of the new name.
    const uint8_t* u = c.GetUserBlock();
    // The name field covers bytes 40 to 45, so "AB" leaves four bytes to be zeroed. Without that,
    // the end of a longer earlier name would remain behind a shorter one.
    for (int i = 42; i < 46; ++i) EXPECT_EQ(u[i], 0) << i;
    // A name of the full width fills the field without a terminator.
    c.SetDeploymentName("LONGNAME");
    // Eight characters are cut to the six that fit. As no zero byte ends the text, the getter must
    // stop at the field width, or it would read on into the wrap mode.
    EXPECT_EQ(c.GetDeploymentName(), "LONGNA");
    EXPECT_EQ(c.GetUserBlock()[46], 0);  // wrap mode untouched
    // A hundred characters are cut to 80. Byte 336 must still be 0 afterwards, which shows that
    // the remaining 20 were dropped and not written past the field.
    c.SetComments(std::string(100, 'x'));
    EXPECT_EQ(c.GetComments(), std::string(80, 'x'));
    EXPECT_EQ(c.GetUserBlock()[336], 0);

    HardwareBlockFields hwFields;
    // Eight letters with no space or zero at the end, so a getter that loses the last character or
    // reads too far gives a different text.
    hwFields.serial = "ABCDEFGH";
    // Set as a number but returned by GetLodricId as decimal text, so 4711 is expected as "4711".
    hwFields.lodricId = 4711;
    hwFields.lodricFirmware = "1.23";
    const FixtureBlock hw = MakeHardwareBlock(hwFields);
    HeadBlockFields headFields;
    // Twelve characters, longer than the hardware serial, so a getter that borrowed the width of
    // the other field would return a shortened text.
    headFields.serial = "HEADSERIAL12";
    const FixtureBlock head = MakeHeadBlock(headFields, 0);
    // Both loads are asserted because the checks below read from these blocks and would say
    // nothing useful if one had been refused.
    ASSERT_EQ(c.SetHardwareBlock(hw.data(), hw.size()), 1);
    ASSERT_EQ(c.SetHeadBlock(head.data(), head.size()), 1);
    EXPECT_EQ(c.GetSerialNumber(), "ABCDEFGH");
    EXPECT_EQ(c.GetLodricId(), "4711");
    EXPECT_EQ(c.GetLodricFirmwareVersionString(), "1.23");
    // The test sets no firmware in hwFields, so this is the default text of HardwareBlockFields.
    // Changing that default means changing this line as well.
    EXPECT_EQ(c.GetFirmwareVersionString(), "3.41");
    EXPECT_EQ(c.GetHeadSerialNumber(), "HEADSERIAL12");
}
