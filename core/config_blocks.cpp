/*
 * Converts instrument settings in both directions between the CConfig model and the binary blocks
 * held by a CKvConf, and builds both from a QV3RT plan header. Reading clears the option flags,
 * detects the family, loads the words shared by the families, hands over to one ReadFamily
 * function and finishes with Recalculate. Writing lays down the default user block first and then
 * overwrites it, family part before shared part, so a field no writer touches keeps its default
 * and the later of two writes to a word wins. The family readers use timing words, ping counts and
 * option flags already in the model, so they cannot run before the shared part. The header path
 * fills the head block, applies defaults and header values, recalculates and ends in ToUserConfig.
 */
#include "core/config_blocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/config.h"
#include "core/kvconf.h"
#include "core/qv3rtplanheader.h"
#include "core/seawater.h"
#include "core/systemtime.h"
#include "platform/base/bytes.h"
#include "platform/base/saturate.h"

namespace {

// The user-block words that no named accessor covers with the width needed.
void SetBit(CKvConf& k, uint16_t offset, uint8_t bit, int on) {
    // Any nonzero flag is reduced to 1 before it goes into the one-bit field, so callers can pass
    // an int flag or a comparison alike.
    k.WriteBits({KvBlock::User, offset, bit, 1}, on != 0 ? 1 : 0);
}
void SetUserWord(CKvConf& k, uint16_t offset, int64_t value) {
    // Offsets count bytes, so consecutive words lie 2 apart; WriteVelocityScaling steps its base
    // by 2 for this reason.
    k.WriteField({KvBlock::User, offset, KvType::U16}, value);
}
void ReadUserBytes(const CKvConf& k, uint16_t offset, uint8_t* out, size_t n) {
    // Copying single bytes keeps the stored order whatever the word layout. The callers pass the
    // size of the destination array as n, so the size of that member decides how much of the block
    // is covered.
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(
            k.ReadField({KvBlock::User, static_cast<uint16_t>(offset + i), KvType::U8}));
}
void WriteUserBytes(CKvConf& k, uint16_t offset, const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i)
        k.WriteField({KvBlock::User, static_cast<uint16_t>(offset + i), KvType::U8}, bytes[i]);
}
void SetHeadWord(CKvConf& k, uint16_t offset, int16_t value) {
    // The cast keeps the bit pattern of a negative coefficient: -1 is stored as 65535 instead of
    // reaching the unsigned field as a negative number.
    k.WriteField({KvBlock::Head, offset, KvType::U16}, static_cast<uint16_t>(value));
}

// The options that describe one instrument: a conversion sets them from its
// own source only, so that a model reused for another file carries none of
// the previous file's options.
void ResetOptions(CConfig& m) {
    m.astOption = 0;
    m.highResolution = 0;
    m.longRangeOption = 0;
    // The readers fill these only for families 0 and 2, and there only when the block reports the
    // module as available. In the other cases the zeros set here are what the family parts find.
    m.immEnabled = m.immDeviceId = m.immTransmitPowerLow = m.immAsciiFormat = 0;
    m.hydrolabInput = 0;
    m.qv3rtMode = 0;
    m.distanceMeasurement = 0;
    m.advDataFormat = 0;
}

// Sound speed and salinity, the fields every family reads the same way.
void ReadSound(CConfig& m, const CKvConf& k) {
    // The speed is read even when the user flag is off, and WriteSound stores it under the same
    // condition, so an inactive value survives a read and a write.
    m.userSoundSpeed = k.IsUserSoundSpeedEnabled();
    m.soundSpeed = k.GetUserSoundSpeed();
    m.salinity = k.GetSalinity();
}
void WriteSound(const CConfig& m, CKvConf& k) {
    k.SetUserSoundSpeedEnabled(m.userSoundSpeed);
    k.SetUserSoundSpeed(m.soundSpeed);
    k.SetSalinity(m.salinity);
}

// Measurement load of the stored pings with the stored beams; the file
// fixes the pings, so the load is not chosen automatically.
void ReadLoad(CConfig& m, const CKvConf& k) {
    // pingsPerBurst and fastSampling must already hold this file's values. The beam count comes
    // straight from the block and not from m.beams, which may have been lowered to the number of
    // beams on the head.
    m.measurementLoad = m.LoadFromPings(m.pingsPerBurst, k.GetNumberOfBeams(), m.fastSampling);
    m.measurementLoadAuto = 0;
}

// A date of this year from BCD day and month bytes; the value stays when
// they form no date.
void ReadSeasonDate(double& date, int day, int month) {
    // Only day and month are stored, so the year is taken from the clock. The same bytes therefore
    // give another date next year, and 29 February is rejected in a year that is not a leap year.
    const int year = COleDateTime::GetCurrentTime().GetYear();
    const COleDateTime d(year, month, day, 0, 0, 0);
    if (d.GetStatus() == COleDateTime::valid) date = d.m_dt;
}
void WriteSeasonDate(CKvConf& k, double date, uint16_t offset) {
    const COleDateTime d(date);
    // An invalid date is stored as day 0 and month 0. ReadSeasonDate finds no date in that pair
    // and leaves the model's value alone.
    const int day = d.GetStatus() == COleDateTime::valid ? d.GetDay() : 0;
    const int month = d.GetStatus() == COleDateTime::valid ? d.GetMonth() : 0;
    k.WriteBcd(KvBlock::User, offset, day);
    k.WriteBcd(KvBlock::User, offset + 1, month);
}

// Velocity-scaling words of the velocimeters: the phase word of lag 1
// (scale / (lag x clock), 0 without a lag), two fixed words, and the lag
// ratio in three scalings (0 when the second lag is 0).
void WriteVelocityScaling(CKvConf& k, uint16_t base, double scale, double clock, uint16_t lagA,
                          uint16_t lagB) {
    // With the family 1 figures 1.44e12 and 24e6 the quotient is 60000 / lag, so a lag of 10 gives
    // 6000. On the tenfold scale it is 600000 / lag: a lag of 10 gives 60000, while a lag of 9
    // would give 66667 and is held at 65535.
    SetUserWord(k, base, RoundSaturate<uint16_t>(SafeDivide(scale, lagA * clock)));
    SetUserWord(k, base + 2, 0x8000);
    SetUserWord(k, base + 4, 0x4000);
    // A ratio of 0.5 gives the words 32768, 16384 and 8192. At a ratio of 1 the first product is
    // 65536, one more than a word holds, and saturates to 65535 while the other two still fit; the
    // coarser scalings cover the larger ratios.
    const double r = SafeDivide(lagA, lagB);
    SetUserWord(k, base + 6, RoundSaturate<uint16_t>(r * 65536.0));
    SetUserWord(k, base + 8, RoundSaturate<uint16_t>(r * 32768.0));
    SetUserWord(k, base + 10, RoundSaturate<uint16_t>(r * 16384.0));
}

// Pairs the model's IMU type with the full word stored for it. Writing uses the whole word but
// reading compares the low byte alone, so the low bytes of the rows have to stay distinct.
struct ImuTypeWord {
    int32_t type;
    uint16_t word;
};
// The row at index 3 also serves as the fallback of ImuTypeToWord, so reordering or shortening the
// table changes what an unknown type is written as.
constexpr ImuTypeWord kImuTypeWords[] = {
    {0, 0x4ECC},
    {1, 0x2AD2},
    {2, 0x2AD3},
    {3, 0x49C3},
};

// ---- FromUserConfig: the family parts ----

void ReadVelocimeter(CConfig& m, const CKvConf& k) {
    m.lag1 = static_cast<uint16_t>(k.GetVelocimeterLag1());
    m.lag2 = static_cast<uint16_t>(k.GetVelocimeterLag2());
    m.measurementInterval = static_cast<uint16_t>(k.GetMeasurementInterval());
    m.averageInterval = static_cast<uint16_t>(k.GetAverageInterval());
    // Derived from the first lag, and needed before the analog output scale below can be turned
    // into a range, because that conversion depends on the velocity range.
    m.velocityRangeIndex = m.LagToVelocityRangeIndex(m.lag1);
    // A stored count of 0 means that burst mode is off. The model's own samplesPerBurst then stays
    // as it was, and WriteVelocimeter stores 0 again as long as burstMode is 0.
    const uint16_t burst = static_cast<uint16_t>(k.GetSamplesPerBurst());
    m.burstMode = burst != 0 ? 1 : 0;
    if (m.burstMode) m.samplesPerBurst = burst;
    m.coordinateSystem = k.GetCoordinateSystem();
    ReadSound(m, k);
    m.powerLevel = k.GetPowerLevel();
    m.analogOutputEnabled = k.IsAnalogOutputEnabled();
    m.analogOutputRangeIndex = m.ScaleWordToAnalogRange(
        static_cast<uint16_t>(k.GetAnalogOutputScale()), m.velocityRangeIndex);
    int output = 0, start = 0, sample = 0;
    // The order is output, bit 9, bit 8, the same as in the SetSyncModes call of WriteVelocimeter;
    // swapping the arguments on one side alone would exchange the two input flags on a round trip.
    k.GetSyncModes(output, start, sample);
    m.syncOutputOther = output;
    m.syncInputBit9 = start;
    m.syncInputBit8 = sample;
    m.powerOutputEnabled = k.IsPowerOutputEnabled();
    m.compassUpdateRate = static_cast<uint16_t>(k.GetCompassUpdateRate());
    m.wrapMode = static_cast<uint16_t>(k.GetWrapMode());
    m.cells = static_cast<int16_t>(k.GetNumberOfCells());
    m.cellSize = m.CountsToCellSize(static_cast<uint16_t>(k.GetCellSizeCounts()));
}

void ReadFamily1(CConfig& m, const CKvConf& k) {
    ReadVelocimeter(m, k);
    m.samplingRateCode = CConfig::AverageWordToRateCode(m.averageInterval);
    m.imuEnabled = k.IsImuModeEnabled();
    // A byte that matches no table row comes back as -1, and the model then keeps the type it had.
    const int32_t type = ImuByteToType(k.GetImuDataType());
    if (type >= 0) m.imuDataType = type;
    m.imuByte26 = k.GetSystem12Low();
    m.imuByte27 = k.GetSystem12High();
}

// Adds the second probe and the flag bits to the shared velocimeter fields. Unlike ReadFamily1, it
// gets the rate by integer division of 50 000 by the averaging word, so a word of 781 gives 64 and
// the fraction is dropped.
void ReadFamily6(CConfig& m, const CKvConf& k) {
    ReadVelocimeter(m, k);
    m.lag1Probe2 = static_cast<uint16_t>(k.GetPollixenSystem52());
    m.lag2Probe2 = static_cast<uint16_t>(k.GetPollixenSystem53());
    m.velocimeterBit58b11 = k.IsMode58Bit11();
    m.velocimeterPowerFlag = k.GetPowerControlBit0();
    m.velocimeterBit20b3 = k.IsTimingControlBit3();
    m.velocimeterBit58b10 = k.IsMode58Bit10();
    ReadUserBytes(k, 468, m.velocimeterWords468, sizeof m.velocimeterWords468);
    // The model holds the inverse of the stored bit: a set bit reads as 0. The setter in
    // WriteFamily6 inverts once more, so both sides have to keep the inversion.
    m.velocimeterBit58b12Clear = k.IsMode58Bit12() ? 0 : 1;
    m.system44 = static_cast<uint16_t>(k.GetSystem44());
    m.velocimeterLevel22 = k.GetWavePowerLevel();  // bits 5-6 of the power register
    m.velocimeterBit58b14 = k.IsMode58Bit14();
    m.velocimeterBit22b1 = k.GetPowerControlBit1();
    m.velocimeterBit58b15 = k.IsMode58Bit15();
    // The word holds 50 000 / rate; a zero word names no rate, so the
    // previous one stays.
    if (m.averageInterval != 0) m.samplingRateCode = 50000 / m.averageInterval;
    m.velocimeterFlag20b10 = k.IsSyncMaster();
    m.fieldProbe = k.IsFieldProbe();
}

void ReadFamily2(CConfig& m, const CKvConf& k) {
    // The high-resolution option decides which group of words is taken, z-cell and wave timing or
    // the second-lag set. The flag must therefore be in the model before this function runs.
    if (!m.highResolution) {
        m.zCellT1 = static_cast<uint16_t>(k.GetZCellSystem46());
        m.zCellT2 = static_cast<uint16_t>(k.GetZCellSystem47());
        m.zCellT3 = static_cast<uint16_t>(k.GetZCellSystem48());
        m.waveTransmitCounts = static_cast<uint16_t>(k.GetWaveTransmitCounts());
        m.waveBlankingCounts = static_cast<uint16_t>(k.GetWaveBlankingCounts());
        m.waveCellSizeCounts = static_cast<uint16_t>(k.GetWaveCellSizeCounts());
        m.waveWord448 = static_cast<uint16_t>(k.GetWaveSystem38());
        m.waveWord450 = static_cast<uint16_t>(k.GetWaveSystem39());
        m.astWindowSizeCounts = static_cast<uint16_t>(k.GetAstWindowSizeCounts());
        m.distanceMeasurement = k.IsDistanceMeasurementEnabled();
        if (m.distanceMeasurement) {
            // With distance measurement on, these two words serve as the distance lags. They are
            // kept in both pairs of fields, and WriteFamily2 writes the distance pair last, so an
            // edit to the lags has to be made there.
            m.distanceLag1 = m.waveWord448;
            m.distanceLag2 = m.waveWord450;
            ReadUserBytes(k, 486, m.distanceSettings, sizeof m.distanceSettings);
        }
        m.profilerBit58b7 = k.IsMode58Bit7();
    } else {
        m.t1Lag2 = static_cast<uint16_t>(k.GetT1Lag2());
        m.t2Lag2 = static_cast<uint16_t>(k.GetT2Lag2());
        m.t3Lag2 = static_cast<uint16_t>(k.GetT3Lag2());
        m.lag1 = static_cast<uint16_t>(k.GetLag1());
        m.lag2 = static_cast<uint16_t>(k.GetLag2());
        // No flag is read for the extended range; a nonzero second lag is what marks it.
        m.extendedVelocityRange = m.lag2 != 0 ? 1 : 0;
    }
    m.averageInterval = static_cast<uint16_t>(k.GetAverageInterval());
    // The high-resolution profiler skips this step, so its measurementLoad and the automatic flag
    // are not derived from the stored pings here.
    if (!m.highResolution) ReadLoad(m, k);
    m.compassUpdateRate = static_cast<uint16_t>(k.GetCompassUpdateRate());
    m.coordinateSystem = k.GetCoordinateSystem();
    m.powerLevel = k.GetPowerLevel();
    m.powerLevel2 = k.GetPowerLevel2();
    ReadSound(m, k);
    m.diagnosticsEnabled = static_cast<int16_t>(k.IsDiagnosticsEnabled());
    m.waveEnabled = k.IsWaveMeasurementEnabled();
    m.waveCellSize = m.CountsToCellSize(static_cast<uint16_t>(k.GetWaveCellSizeCounts()));
    m.waveSamplingRateCode = k.GetWaveSamplingRateCode();
    m.waveSamples = k.GetWaveNumberOfSamples();
    m.waveInterval = static_cast<int32_t>(k.GetWaveInterval());
    m.wavePowerLevel = k.GetWavePowerLevel();
    m.wrapMode = static_cast<uint16_t>(k.GetWrapMode());
    m.powerOutputEnabled = k.IsPowerOutputEnabled();
    m.measurementInterval = static_cast<uint16_t>(k.GetMeasurementInterval());
    m.cells = static_cast<int16_t>(k.GetNumberOfCells());
    m.cellSize = m.CountsToCellSize(static_cast<uint16_t>(k.GetCellSizeCounts()));
    m.zCellEnabled = k.IsZCellEnabled();
    // The standard profiler takes the sample count as it stands, zero included, and is finished.
    // What follows is for the high-resolution option, where a count of 0 switches burst mode off
    // instead.
    if (!m.highResolution) {
        m.samplesPerBurst = static_cast<uint16_t>(k.GetSamplesPerBurst());
        return;
    }
    // Needs the cell count and cell size read just above; the range is the number of cells times
    // the vertical size of one cell.
    m.profileRange = m.cells * ToVerticalDistanceDigits(m.cellSize, 3);
    // One stored distance fills both range fields. hrLagMode tells WriteFamily2 which of the two
    // goes back, so after a read the choice makes no difference until one of them is edited.
    m.hrProfileRange = m.hrProfileRange2 = k.GetBoundaryDistance();
    // A clear flag 4 reads as lag mode 1 and a set one as mode 0, the reverse of the usual sense.
    // WriteFamily2 adds the flag for mode 0 to match.
    m.hrLagMode = (k.GetPlanFileFlags() & 0x4) == 0 ? 1 : 0;
    const uint16_t burst = static_cast<uint16_t>(k.GetSamplesPerBurst());
    m.burstMode = burst != 0 ? 1 : 0;
    // The rate comes from t5, which the shared part has already read: a t5 of 64 gives 512 / 64 =
    // 8 samples. The division is on integers, so a t5 above 512 gives 0 samples.
    if (m.burstMode) {
        m.samplesPerBurst = burst;
        // Pings per sample; no pings name no rate.
        if (m.t5 != 0) m.samplingRateCode = CConfig::SamplesToRateCode(512 / m.t5);
    }
    m.hrBits68a = k.GetHrCode45();
    m.hrBits68b = k.GetHrCode67();
}

void ReadFamily3(CConfig& m, const CKvConf& k) {
    m.waveTransmitCounts = static_cast<uint16_t>(k.GetWaveTransmitCounts());
    m.waveBlankingCounts = static_cast<uint16_t>(k.GetWaveBlankingCounts());
    m.waveCellSizeCounts = static_cast<uint16_t>(k.GetWaveCellSizeCounts());
    m.waveFlag68b0 = k.IsMode68Bit0();
    m.waveFlag68b1 = k.IsMode68Bit1();
    m.waveWord448 = static_cast<uint16_t>(k.GetWaveSystem38());
    m.waveWord450 = static_cast<uint16_t>(k.GetWaveSystem39());
    m.astWindowSizeCounts = static_cast<uint16_t>(k.GetAstWindowSizeCounts());
    ReadLoad(m, k);
    m.compassUpdateRate = static_cast<uint16_t>(k.GetCompassUpdateRate());
    m.coordinateSystem = k.GetCoordinateSystem();
    m.powerLevel = k.GetPowerLevel();
    ReadSound(m, k);
    m.wrapMode = static_cast<uint16_t>(k.GetWrapMode());
    m.astFindFirstPeak = k.IsAstFindFirstPeak();
    m.suvEnabled = k.IsSuvDataCollectionEnabled();
    m.iceEnabled = k.IsIceDataCollectionEnabled();
    m.waveCellSize = m.CountsToCellSize(static_cast<uint16_t>(k.GetWaveCellSizeCounts()));
    m.waveCellPositionMode = k.GetWaveCellMode();
    // Both position fields receive the single stored number, because the block has one word for
    // the two modes. WriteFamily3 selects the percent field for mode 1 and the fixed field for
    // other modes.
    m.waveCellPositionPercent = m.waveCellPositionFixed =
        SaturateCast<uint16_t>(k.GetWaveCellPositionPercent());
    m.wavePowerLevel = k.GetWavePowerLevel();
    m.powerOutputEnabled = k.IsPowerOutputEnabled();
    m.measurementInterval = static_cast<uint16_t>(k.GetMeasurementInterval());
    m.cells = static_cast<int16_t>(k.GetNumberOfCells());
    m.cellSize = m.CountsToCellSize(static_cast<uint16_t>(k.GetCellSizeCounts()));
    m.averageInterval = static_cast<uint16_t>(k.GetAverageInterval());
    m.waveEnabled = k.IsWaveMeasurementEnabled();
    m.waveSamplingRateCode = k.GetWaveSamplingRateCode();
    m.waveSamplingRateHz = k.GetWaveSamplingRate();
    m.waveSamples = k.GetWaveNumberOfSamples();
    m.waveInterval = static_cast<int32_t>(k.GetWaveInterval());
    // Without the option these three fields keep what the model had, and WriteFamily3 leaves them
    // out under the same test, so stale values do not reach the block.
    if (m.astOption) {
        m.astFlag24b5 = k.IsSystem11Bit5();
        m.astThreshold = k.GetAstThreshold();
        m.astWord450 = k.GetAstWindowStartWord();
    }
    // A derived value: 64 counts give 1.53. ToUserConfig stores the counts and not this product.
    m.astWindowSize = m.astWindowSizeCounts * 0.02390625;
    // This count is set and not read from the block. WriteFamily3 does not store a sample count,
    // so the word keeps its family default on writing.
    if (m.qv3rtMode) m.samplesPerBurst = 1;
    m.onboardWaveProcessing = k.IsOnboardWaveProcessingEnabled();
    m.distanceFromBottom = k.GetWaveDistanceFromBottom();
    m.bandSeparationFrequency = k.GetBandSeparationFrequency();
    m.waveProcFlag0 = k.IsWaveOutputBit0();
    m.waveProcFlag4 = k.IsNmeaOutputFormat();
    m.waveBandParameters = k.IsWaveBandOutputEnabled();
    m.energySpectra = k.IsEnergySpectraOutputEnabled();
    m.fourierCoefficients = k.IsFourierOutputEnabled();
    m.waveSerialOutput = k.IsSerialOutputEnabled();
    m.waveProcessingMethod = k.GetWaveProcessingMethod();
    m.waveStartFrequency = k.GetWaveStartFrequency();
    m.waveFrequencyStep = k.GetWaveFrequencyStep();
    m.waveEndFrequency = k.GetWaveEndFrequency();
    m.pressureOffset = k.GetPressureOffset();
    m.compassOffset = k.GetCompassOffset();
    m.waveSpectrumType = k.GetWaveSpectrumType();
    m.waveSmoothing = k.GetWaveSmoothing();
    m.waveBeamMask = k.GetWaveBeamMask();
}

// The diagnostics fields of the families 0, 4 and 5.
void ReadDiagnostics(CConfig& m, const CKvConf& k) {
    m.diagnosticsEnabled = static_cast<int16_t>(k.IsDiagnosticsEnabled());
    m.diagnosticsInterval = static_cast<int32_t>(k.GetDiagnosticsInterval());
    m.diagnosticsSamples = static_cast<uint16_t>(k.GetDiagnosticsSamples());
}

// Compass rate, coordinate system, power level and sound of the families
// 3, 4, 5 and 0.
void ReadCommonSettings(CConfig& m, const CKvConf& k) {
    m.compassUpdateRate = static_cast<uint16_t>(k.GetCompassUpdateRate());
    m.coordinateSystem = k.GetCoordinateSystem();
    m.powerLevel = k.GetPowerLevel();
    ReadSound(m, k);
}

// Reads the stage settings of this family, borrowing waveEnabled for the stage measurement flag.
// ReadLoad relies on the ping count from the shared part.
void ReadFamily4(CConfig& m, const CKvConf& k) {
    m.smallMeterWord446 = static_cast<uint16_t>(k.GetHemroSystem37());
    m.smallMeterWord448 = static_cast<uint16_t>(k.GetHemroSystem38());
    m.smallMeterWord444 = static_cast<uint16_t>(k.GetStagePings());
    m.wrapMode = static_cast<uint16_t>(k.GetWrapMode());
    ReadLoad(m, k);
    ReadCommonSettings(m, k);
    ReadDiagnostics(m, k);
    m.stageQualityThreshold = static_cast<uint16_t>(k.GetStageQualityThreshold());
    m.stagePingMode = k.GetStagePowerLevel();
    m.powerOutputEnabled = k.IsPowerOutputEnabled();
    m.measurementInterval = static_cast<uint16_t>(k.GetMeasurementInterval());
    m.averageInterval = static_cast<uint16_t>(k.GetAverageInterval());
    m.cells = static_cast<int16_t>(k.GetNumberOfCells());
    const double cell = m.CountsToCellSize(static_cast<uint16_t>(k.GetCellSizeCounts()));
    // The same length is kept in two units, 0.75 becoming 75 here. WriteFamily4 builds the stored
    // size from this centimetre value, not from cellSize.
    m.receiveLengthCm = cell * 100.0;
    m.cellSize = cell;
    m.waveEnabled = k.IsStageMeasurementEnabled();
    m.stageAverageInterval = static_cast<uint16_t>(k.GetStageAverageInterval());
    m.stageCellPosition = k.GetStageOffset();
}

void ReadLongRangeOption(CConfig& m, const CKvConf& k) {
    m.longRangeBit436b0 = k.IsLongRangeBit0();
    m.longRangeBit436b1 = k.IsLongRangeBit1();
    m.longRangeLevel436 = k.GetLongRangePowerLevel();
    const uint16_t w24 = static_cast<uint16_t>(k.GetSystem11());
    // Bit i of the word goes to element i, so 0x21 sets elements 0 and 5. WriteLongRangeOption
    // puts the word together again from the same eight elements.
    for (int i = 0; i < 8; ++i) m.longRangeBits24[i] = (w24 >> i) & 1;
    m.longRangeValueA = k.GetLongRangeTermH();
    m.longRangeValueB = k.GetLongRangeTermV();
    m.longRangeWord26 = k.GetSystem12();
    m.longRangeWord28 = k.GetSystem13();
    m.longRangeWord448 = k.GetLongRangeWordC();
    m.longRangeWord450 = k.GetLongRangeWordD();
    m.longRangeWord440 = static_cast<uint16_t>(k.GetLongRangeWordA());
    m.longRangeWord442 = static_cast<uint16_t>(k.GetLongRangeWordB());
    m.longRangeWord454 = static_cast<uint16_t>(k.GetLongRangeWordE());
}

void ReadFamily5(CConfig& m, const CKvConf& k) {
    m.averageInterval = static_cast<uint16_t>(k.GetAverageInterval());
    ReadLoad(m, k);
    ReadCommonSettings(m, k);
    ReadDiagnostics(m, k);
    m.wrapMode = static_cast<uint16_t>(k.GetWrapMode());
    m.powerOutputEnabled = k.IsPowerOutputEnabled();
    m.seasonalSampling = k.IsSeasonalSamplingEnabled();
    // A pair of bytes that forms no date leaves seasonStart unchanged, so the field may hold a
    // date that did not come from this block.
    ReadSeasonDate(m.seasonStart, k.GetSeasonStartDay(), k.GetSeasonStartMonth());
    m.seasonInterval1 = static_cast<uint16_t>(k.GetSeasonInterval());
    // The block stores a second start date, and the model treats it as seasonEnd. WriteFamily5
    // puts it back at offset 430 with the same meaning.
    ReadSeasonDate(m.seasonEnd, k.GetSeasonStartDay2(), k.GetSeasonStartMonth2());
    m.seasonInterval2 = static_cast<uint16_t>(k.GetSeasonInterval2());
    m.delayedStart = k.IsDelayedStartEnabled();
    m.delayedStartSeconds = k.GetDelayedStart();
    m.longRangeBit58b15 = k.IsMode58Bit15();
    m.measurementInterval = static_cast<uint16_t>(k.GetMeasurementInterval());
    m.cells = static_cast<int16_t>(k.GetNumberOfCells());
    m.cellSize = m.CountsToCellSize(static_cast<uint16_t>(k.GetCellSizeCounts()));
    // The option flag comes from the shared part of FromUserConfig; without it the long-range
    // fields keep their earlier values and are not written back either.
    if (m.longRangeOption) ReadLongRangeOption(m, k);
}

void ReadFamily0(CConfig& m, const CKvConf& k) {
    m.measurementInterval = static_cast<uint16_t>(k.GetMeasurementInterval());
    m.averageInterval = static_cast<uint16_t>(k.GetAverageInterval());
    ReadLoad(m, k);
    ReadCommonSettings(m, k);
    ReadDiagnostics(m, k);
    m.wrapMode = static_cast<uint16_t>(k.GetWrapMode());
    m.advDataFormat = k.IsAdvDataFormat();
    // This can only switch the input on. The off state comes from the zero assigned before the
    // family part runs.
    if (k.IsHydrolabInputEnabled()) m.hydrolabInput = 1;
    m.powerOutputEnabled = k.IsPowerOutputEnabled();
    m.serialCtInput = k.IsSerialCtInputEnabled();
    m.cells = static_cast<int16_t>(k.GetNumberOfCells());
    m.cellSize = 0.75;  // the single-point meter's one cell
}

// ---- ToUserConfig: the family parts ----

void WriteFamily2(const CConfig& m, CKvConf& k) {
    k.SetMeasurementInterval(m.measurementInterval);
    k.SetNumberOfCells(m.cells);
    k.SetCellSizeCounts(m.CellSizeToCounts(m.cellSize));
    k.SetZCellEnabled(m.zCellEnabled);
    k.SetAverageInterval(m.averageInterval);
    k.SetCompassUpdateRate(m.compassUpdateRate);
    k.SetPowerLevel(m.powerLevel);
    k.SetPowerLevel2(m.powerLevel2);
    WriteSound(m, k);
    // One bit for both: the wave setting is written last and decides.
    k.SetDiagnosticsEnabled(m.diagnosticsEnabled);
    k.SetWaveMeasurementEnabled(m.waveEnabled);
    k.SetWaveCellSizeCounts(m.CellSizeToCounts(m.waveCellSize));
    // Only code 2 sets the bit; any other code clears it, including one the block default might
    // have set.
    SetBit(k, 436, 6, m.waveSamplingRateCode == 2);
    k.SetWaveNumberOfSamples(m.waveSamples);
    k.SetWaveInterval(static_cast<uint32_t>(m.waveInterval));
    k.SetWavePowerLevel(m.wavePowerLevel);
    k.SetWrapMode(m.wrapMode);
    // A starting value for both variants. The high-resolution part further down sets it again from
    // the velocity range.
    k.SetVelocityScalingTenthMm(0);
    k.SetAnalogInputTypes(m.analogInput1Type, m.analogInput2Type);
    k.SetPowerOutputEnabled(m.powerOutputEnabled);
    k.SetWaveTransmitCounts(m.waveTransmitCounts);
    k.SetWaveBlankingCounts(m.waveBlankingCounts);
    // This comes after the count computed from waveCellSize and replaces it. The counts field is
    // the one that decides, so it has to be up to date whenever waveCellSize changes.
    k.SetWaveCellSizeCounts(m.waveCellSizeCounts);
    k.SetWaveSystem38(m.waveWord448);
    k.SetWaveSystem39(m.waveWord450);
    k.SetAstWindowSizeCounts(m.astWindowSizeCounts);
    k.SetDiagnosticsCellOrBeams(m.diagnosticsCellOrBeams);
    k.SetDiagnosticsPings(m.diagnosticsPings);
    // These writes must follow the wave words above, because the distance lags take over the same
    // two words, and only while the option is on.
    if (m.distanceMeasurement) {
        SetUserWord(k, 448, m.distanceLag1);
        k.SetWaveSystem39(m.distanceLag2);
        WriteUserBytes(k, 486, m.distanceSettings, sizeof m.distanceSettings);
    }
    k.SetDistanceMeasurementEnabled(m.distanceMeasurement);
    k.SetMode58Bit7(m.profilerBit58b7 != 0);
    // The standard profiler ends here with its z-cell timing and plain sample count. The lag,
    // scaling and boundary words below are written for the high-resolution option alone.
    if (!m.highResolution) {
        k.SetZCellSystem46(m.zCellT1);
        k.SetZCellSystem47(m.zCellT2);
        k.SetZCellSystem48(m.zCellT3);
        k.SetSamplesPerBurst(m.samplesPerBurst);
        return;
    }
    // A range below 0.5 selects the finer velocity unit. The flag has to be in the block before
    // the scale factor is chosen, because that choice reads it back from there.
    k.SetVelocityScalingTenthMm(m.horizontalVelocityRange < 0.5);
    k.SetT1Lag2(m.t1Lag2);
    k.SetT2Lag2(m.t2Lag2);
    k.SetT3Lag2(m.t3Lag2);
    k.SetLag1(m.lag1);
    k.SetLag2(m.lag2);
    // Heads from 1.01 MHz upwards count as 2 MHz and the rest as 1 MHz. The base comes to 1500 /
    // 4e6 x 111111.1 = 41.67 for the first and 1500 / 2e6 x 55555.6 = 41.67 for the second.
    const bool high = m.frequencyHz >= 1010000.0;
    const double carrier = high ? 2000000.0 : 1000000.0;
    const double kFactor = high ? 1000000.0 / 9.0 : 500000.0 / 9.0;
    const double base = 1500.0 / (2.0 * carrier) * kFactor;
    const double s = k.IsVelocityScalingTenthMm() ? 10000.0 : 1000.0;
    // Phase-to-velocity words of the two lags; a lag of 0 has none.
    const double phase1 = SafeDivide(base, 2.0 * m.lag1) * s / 32768.0;
    const double phase2 = SafeDivide(base, 2.0 * m.lag2) * s / 32768.0;
    // Together the steps reduce to about 41667 / lag, so a lag of 10 gives 4167. In the finer unit
    // it is ten times that: a lag of 10 gives 41667, and a lag of 6 would give 69444 and saturates
    // to 65535.
    k.SetPhaseToVel1(RoundSaturate<uint16_t>(phase1 * 65536.0));
    k.SetUa1(0x8000);
    k.SetUah1(0x4000);
    k.SetPhaseToVel2(RoundSaturate<uint16_t>(phase2 * 65536.0));
    // The second lag's pair is written as the first lag's.
    k.SetUa2(0x8000);
    k.SetUah2(0x4000);
    // The flag is what ReadFamily2 tests to recover the mode. It is only added here and not
    // cleared for the other mode, which relies on the default block starting without it.
    if (m.hrLagMode == 0) {
        k.AddPlanFileFlags(4);
        k.SetBoundaryDistance(m.hrProfileRange);
    } else {
        k.SetBoundaryDistance(m.hrProfileRange2);
    }
    // Zero is the stored form of burst mode off, so the model's sample count must not be written
    // while the mode is off, or a later read would switch it on.
    k.SetSamplesPerBurst(m.burstMode ? m.samplesPerBurst : 0);
    k.SetHrCode45(m.hrBits68a);
    k.SetHrCode67(m.hrBits68b);
    // Both conditions count: the extended range alone does not set the bit when the two-bit code
    // in hrBits68b is nonzero.
    k.SetMode58Bit10(m.extendedVelocityRange && m.hrBits68b == 0);
}

void WriteFamily3(const CConfig& m, CKvConf& k) {
    k.SetMeasurementInterval(m.measurementInterval);
    k.SetNumberOfCells(m.cells);
    k.SetCellSizeCounts(m.CellSizeToCounts(m.cellSize));
    k.SetAverageInterval(m.averageInterval);
    k.SetWaveMeasurementEnabled(m.waveEnabled);
    SetBit(k, 436, 6, m.waveSamplingRateCode == 2);
    k.SetWaveSamplingRate(m.waveSamplingRateHz);
    k.SetWaveNumberOfSamples(m.waveSamples);
    k.SetWaveInterval(static_cast<uint32_t>(m.waveInterval));
    k.SetCompassUpdateRate(m.compassUpdateRate);
    k.SetPowerLevel(m.powerLevel);
    WriteSound(m, k);
    k.SetWrapMode(m.wrapMode);
    k.SetVelocityScalingTenthMm(0);
    k.SetWaveCellSizeCounts(m.CellSizeToCounts(m.waveCellSize));
    k.SetWaveCellMode(m.waveCellPositionMode);
    // Mode 1 stores the percent field and other modes store the fixed field, since both share one
    // word. The field not chosen is lost on writing, and a later read gives both the stored value.
    k.SetWaveCellPositionPercent(m.waveCellPositionMode == 1 ? m.waveCellPositionPercent
                                                             : m.waveCellPositionFixed);
    k.SetWavePowerLevel(m.wavePowerLevel);
    k.SetAnalogInputTypes(m.analogInput1Type, m.analogInput2Type);
    k.SetPowerOutputEnabled(m.powerOutputEnabled);
    k.SetAstFindFirstPeak(m.astFindFirstPeak);
    k.SetSuvDataCollectionEnabled(m.suvEnabled);
    k.SetIceDataCollectionEnabled(m.iceEnabled);
    // Bit 6 was already written from the rate code. For other instruments the head frequency now
    // decides: 400 kHz sets it and 600 kHz clears it, while a QV3RT keeps what was written above.
    if (!m.qv3rtMode) SetBit(k, 436, 6, m.frequencyHz < 410000.0);
    k.SetWaveTransmitCounts(m.waveTransmitCounts);
    k.SetWaveBlankingCounts(m.waveBlankingCounts);
    // As in WriteFamily2, this replaces the count computed from waveCellSize earlier in the
    // function.
    k.SetWaveCellSizeCounts(m.waveCellSizeCounts);
    k.SetMode68Bit0(m.waveFlag68b0);
    k.SetMode68Bit1(m.waveFlag68b1);
    k.SetWaveSystem38(m.waveWord448);
    k.SetWaveSystem39(m.waveWord450);
    k.SetAstWindowSizeCounts(m.astWindowSizeCounts);
    k.SetDiagnosticsCellOrBeams(m.diagnosticsCellOrBeams);
    k.SetDiagnosticsPings(m.diagnosticsPings);
    if (m.astOption) {
        k.SetAstThreshold(m.astThreshold);
        k.SetAstWindowStartWord(m.astWord450);
        k.SetSystem11Bit5(m.astFlag24b5);
    }
    // The bit alone: its setter would also rewrite the processing settings.
    SetBit(k, 68, 14, m.onboardWaveProcessing);
    k.SetWaveDistanceFromBottom(m.distanceFromBottom);
    k.SetBandSeparationFrequency(m.bandSeparationFrequency);
    k.SetWaveOutputBit0(m.waveProcFlag0);
    k.SetNmeaOutputFormat(m.waveProcFlag4);
    k.SetWaveBandOutputEnabled(m.waveBandParameters);
    k.SetEnergySpectraOutputEnabled(m.energySpectra);
    k.SetFourierOutputEnabled(m.fourierCoefficients);
    k.SetSerialOutputEnabled(m.waveSerialOutput);
    k.SetWaveProcessingMethod(m.waveProcessingMethod);
    k.SetWaveStartFrequency(m.waveStartFrequency);
    // The start frequency is stored through two setters, so both have to receive the same field
    // when it changes.
    k.SetWaveStartFrequency2(m.waveStartFrequency);
    k.SetWaveFrequencyStep(m.waveFrequencyStep);
    k.SetWaveEndFrequency(m.waveEndFrequency);                               // 388 and 424
    // The second end frequency is derived and not kept in the model: an end of 0.49 with a step of
    // 0.01 gives 2 x 0.49 + 0.01 = 0.99.
    k.SetWaveEndFrequency2(2.0 * m.waveEndFrequency + m.waveFrequencyStep);  // 392 and 422
    k.SetPressureOffset(m.pressureOffset);                                   // 410 and 356
    k.SetCompassOffset(m.compassOffset);                                     // 398 and 354
    k.SetWaveSpectrumType(m.waveSpectrumType);
    k.SetWaveSmoothing(m.waveSmoothing);  // 400 and 402
    k.SetWaveBeamMask(m.waveBeamMask);
}

// The fields both velocimeters write back the same way.
void WriteVelocimeter(const CConfig& m, CKvConf& k, bool tenthMm) {
    k.SetVelocimeterLag1(m.lag1);
    k.SetVelocimeterLag2(m.lag2);
    k.SetMeasurementInterval(m.measurementInterval);
    k.SetAverageInterval(m.averageInterval);
    k.SetSamplesPerBurst(m.burstMode ? m.samplesPerBurst : 0);
    WriteSound(m, k);
    k.SetPowerLevel(m.powerLevel);
    k.SetAnalogOutputEnabled(m.analogOutputEnabled);
    // The caller decides the unit, because the range indices that need the finer one differ
    // between the two families. Both callers read the flag back afterwards to choose their scale,
    // so it must be written here first.
    k.SetVelocityScalingTenthMm(tenthMm);
    // The word depends on both indices, so an analog range carried over to another velocity range
    // gives a different scale word.
    k.SetAnalogOutputScale(
        m.AnalogRangeToScaleWord(m.analogOutputRangeIndex, m.velocityRangeIndex));
    k.SetSyncModes(m.syncOutputOther, m.syncInputBit9, m.syncInputBit8);
    k.SetAnalogInputTypes(m.analogInput1Type, m.analogInput2Type);
    k.SetPowerOutputEnabled(m.powerOutputEnabled);
    k.SetCompassUpdateRate(m.compassUpdateRate);
    k.SetWrapMode(m.wrapMode);
    // One cell whose size word holds the receive length.
    k.SetNumberOfCells(1);
    k.SetCellSizeCounts(m.t3);
}

void WriteFamily1(const CConfig& m, CKvConf& k) {
    const int32_t v = m.velocityRangeIndex;
    // Range indices 4 to 6 use the finer velocity unit in this family; in WriteFamily6 they are 3
    // to 5.
    WriteVelocimeter(m, k, v >= 4 && v <= 6);
    k.SetImuModeEnabled(m.imuEnabled);
    k.SetSystem11(ImuTypeToWord(m.imuDataType));
    k.SetSystem12Low(m.imuByte26);
    k.SetSystem12High(m.imuByte27);
    // The finer unit multiplies the scale by ten. The flag is read from the block, which
    // WriteVelocimeter has just filled, so these two steps cannot change places.
    const double s = k.IsVelocityScalingTenthMm() ? 14400000000000.0 : 1440000000000.0;
    WriteVelocityScaling(k, 436, s, 24000000.0, m.lag1, m.lag2);
}

void WriteFamily6(const CConfig& m, CKvConf& k) {
    const int32_t v = m.velocityRangeIndex;
    // Index 3 is already on the finer unit here and index 6 no longer is, so the test cannot be
    // shared with WriteFamily1.
    WriteVelocimeter(m, k, v >= 3 && v <= 5);
    k.SetSyncMaster(m.velocimeterFlag20b10);
    k.SetFieldProbeFlag(m.fieldProbe);
    const double s = k.IsVelocityScalingTenthMm() ? 30000000000000.0 : 3000000000000.0;
    WriteVelocityScaling(k, 436, s, 40000000.0, m.lag1, m.lag2);
    k.SetPollixenSystem52(m.lag1Probe2);
    k.SetPollixenSystem53(m.lag2Probe2);
    // The second probe gets its own six words, offsets 494 to 504, on the same scale and clock as
    // the first probe's words at 436 to 446.
    WriteVelocityScaling(k, 494, s, 40000000.0, m.lag1Probe2, m.lag2Probe2);
    k.SetMode58Bit11(m.velocimeterBit58b11);
    k.SetPowerControlBit0(m.velocimeterPowerFlag);
    k.SetTimingControlBit3(m.velocimeterBit20b3);
    k.SetMode58Bit10(m.velocimeterBit58b10);
    WriteUserBytes(k, 468, m.velocimeterWords468, sizeof m.velocimeterWords468);
    k.SetMode58Bit12(m.velocimeterBit58b12Clear);  // sets the bit for 0
    k.SetSystem44(m.system44);
    k.SetWavePowerLevel(m.velocimeterLevel22);  // bits 5-6 of the power register
    k.SetMode58Bit14(m.velocimeterBit58b14);
    k.SetPowerControlBit1(m.velocimeterBit22b1);
    k.SetMode58Bit15(m.velocimeterBit58b15);
}

void WriteDiagnostics(const CConfig& m, CKvConf& k) {
    k.SetDiagnosticsEnabled(m.diagnosticsEnabled);
    k.SetDiagnosticsInterval(static_cast<uint32_t>(m.diagnosticsInterval));
    k.SetDiagnosticsSamples(m.diagnosticsSamples);
}

void WriteCommonSettings(const CConfig& m, CKvConf& k) {
    // The coordinate system is read together with these settings but not written here, because
    // ToUserConfig stores it for every family after the family part.
    k.SetCompassUpdateRate(m.compassUpdateRate);
    k.SetPowerLevel(m.powerLevel);
    WriteSound(m, k);
    k.SetWrapMode(m.wrapMode);
    k.SetAnalogInputTypes(m.analogInput1Type, m.analogInput2Type);
    k.SetPowerOutputEnabled(m.powerOutputEnabled);
    k.SetMeasurementInterval(m.measurementInterval);
    k.SetAverageInterval(m.averageInterval);
}

void WriteFamily4(const CConfig& m, CKvConf& k) {
    // The size word that follows is built from receiveLengthCm, 75 becoming 0.75 before the
    // conversion to counts. An edit to cellSize alone does not reach the block.
    WriteCommonSettings(m, k);
    // The cell count keeps the family default of the head.
    k.SetCellSizeCounts(m.CellSizeToCounts(m.receiveLengthCm * 0.01));
    k.SetStageMeasurementEnabled(m.waveEnabled);
    k.SetStageAverageInterval(m.stageAverageInterval);
    k.SetStageOffset(m.stageCellPosition);
    WriteDiagnostics(m, k);
    k.SetStageQualityThreshold(m.stageQualityThreshold);
    k.SetStagePowerLevel(m.stagePingMode);
    k.SetHemroSystem37(m.smallMeterWord446);
    k.SetHemroSystem38(m.smallMeterWord448);
    k.SetStagePings(m.smallMeterWord444);
}

void WriteLongRangeOption(const CConfig& m, CKvConf& k) {
    k.SetLongRangeBit0(m.longRangeBit436b0);
    k.SetLongRangeBit1(m.longRangeBit436b1);
    k.SetLongRangePowerLevel(m.longRangeLevel436);
    // Starting from 0 means that only the eight model flags contribute, and the upper byte of the
    // word is written as 0.
    uint16_t w24 = 0;
    for (int i = 0; i < 8; ++i)
        if (m.longRangeBits24[i]) w24 = static_cast<uint16_t>(w24 | (1u << i));
    k.SetSystem11(w24);
    // The two terms are encoded over the ping count (word 14) and word 24
    // bit 5, so both are in place first.
    k.SetNumberOfPings(m.pingsPerBurst);
    k.SetLongRangeTermH(m.longRangeValueA);
    k.SetLongRangeTermV(m.longRangeValueB);
    k.SetSystem12(m.longRangeWord26);
    k.SetSystem13(m.longRangeWord28);
    k.SetLongRangeWordC(m.longRangeWord448);
    k.SetLongRangeWordD(m.longRangeWord450);
    k.SetLongRangeWordA(m.longRangeWord440);
    k.SetLongRangeWordB(m.longRangeWord442);
    k.SetLongRangeWordE(m.longRangeWord454);
}

void WriteFamily5(const CConfig& m, CKvConf& k) {
    WriteCommonSettings(m, k);
    k.SetNumberOfCells(m.cells);
    k.SetCellSizeCounts(m.CellSizeToCounts(m.cellSize));
    WriteDiagnostics(m, k);
    // Only an instrument with the option gets these words; for others they stay at the family
    // default.
    if (m.longRangeOption) WriteLongRangeOption(m, k);
    k.SetSeasonalSamplingEnabled(m.seasonalSampling);
    // The day goes to offset 426 and the month to 427; the second date below uses 430 and 431 in
    // the same way.
    WriteSeasonDate(k, m.seasonStart, 426);
    k.SetSeasonInterval(m.seasonInterval1);
    WriteSeasonDate(k, m.seasonEnd, 430);
    k.SetSeasonInterval2(m.seasonInterval2);
    k.SetDelayedStartEnabled(m.delayedStart);
    k.SetDelayedStart(m.delayedStartSeconds);
    k.SetMode58Bit15(m.longRangeBit58b15);
    k.SetVelocityScalingTenthMm(0);
}

void WriteFamily0(const CConfig& m, CKvConf& k) {
    WriteCommonSettings(m, k);
    WriteDiagnostics(m, k);
    k.SetAdvOutputFormat(m.advDataFormat);
    k.SetVelocityScalingTenthMm(0);
    // The comparison accepts exactly 1, so any other nonzero value in the model is stored as off.
    k.SetHydrolabInputEnabled(m.hydrolabInput == 1);
    k.SetSerialCtInputEnabled(m.serialCtInput);
    // One cell whose size word holds the receive length.
    k.SetNumberOfCells(1);
    k.SetCellSizeCounts(m.t3);
}

}  // namespace

// Looks the type up in the table and falls back to the word of type 3 when no row matches, so the
// result is a word from the table for any input.
uint16_t ImuTypeToWord(int32_t type) {
    for (const ImuTypeWord& r : kImuTypeWords)
        if (r.type == type) return r.word;
    return kImuTypeWords[3].word;
}

// Compares the low byte of each word, so 0xD2 gives type 1. The argument has to be in 0 to 255, as
// a sign-extended byte would match nothing. The -1 for no match lets ReadFamily1 keep its previous
// type.
int32_t ImuByteToType(int byte) {
    for (const ImuTypeWord& r : kImuTypeWords)
        if ((r.word & 0xFF) == byte) return r.type;
    return -1;
}

void CConfig::FromUserConfig(CKvConf& k, int32_t decode) {
    CConfig& m = *this;
    ResetOptions(m);
    m.deploymentDays = k.GetDeploymentDays();  // a stored 0 reads as 30
    // A family outside 0 to 6 is treated as family 0, the same fallback that ToUserConfig uses and
    // the one the default branches serve.
    int family = k.DetectFamily();
    if (family < 0 || family > 6) family = 0;
    m.family = family;
    // These flags come before the family part because its branches test them to decide which words
    // exist in the block.
    m.astOption = k.IsAstInstrument();
    m.highResolution = k.IsHighResolutionOption();
    m.longRangeOption = k.HasOptionWord5678();
    m.qv3rtMode = k.IsQv3rtInstrument();
    // A zero count is taken as not given, and the model keeps its own value.
    if (k.GetWaveSamplesPerRecord() != 0)
        m.waveSamplesPerRecord = static_cast<uint16_t>(k.GetWaveSamplesPerRecord());
    if ((family == 0 || family == 2) && k.IsImmAvailable()) {
        m.immEnabled = k.IsImmEnabled();
        m.immTransmitPowerLow = k.IsImmTransmitPowerLow();
        m.immAsciiFormat = k.IsImmAsciiFormat();
        m.immDeviceId = k.GetImmDeviceId();
    }
    m.hydrolabInput = 0;
    // The head stores kilohertz and the model works in hertz: 400 becomes 400000.
    m.frequencyHz = k.GetHeadFrequency() * 1000.0;
    m.t1 = static_cast<uint16_t>(k.GetT1());
    m.t1Lag2 = static_cast<uint16_t>(k.GetT1Lag2());
    m.t2 = static_cast<uint16_t>(k.GetT2());
    m.t3 = static_cast<uint16_t>(k.GetT3());
    m.t4 = static_cast<uint16_t>(k.GetT4());
    m.t5 = static_cast<uint16_t>(k.GetT5());
    m.pingsPerBurst = static_cast<uint16_t>(k.GetNumberOfPings());
    m.headBeams = static_cast<int16_t>(k.GetHeadNumberOfBeams());
    const int16_t storedBeams = static_cast<int16_t>(k.GetNumberOfBeams());
    // A stored count of 4 on a three-beam head becomes 3, but families 2 and 3 keep the 4. Their
    // stored count may differ from the head's on purpose, as ToUserConfig shows with its four-beam
    // distance measurement.
    m.beams = (family == 2 || family == 3) ? storedBeams : std::min(storedBeams, m.headBeams);
    m.syncFlag1 = k.IsTimingControlBit1();
    // Held inverted, so a clear bit reads as 1. ToUserConfig uses the inverting setter to undo
    // this.
    m.syncFlag3 = k.IsTimingControlBit3() ? 0 : 1;
    m.diagnosticsCellOrBeams = static_cast<uint16_t>(k.GetDiagnosticsCellOrBeams());
    m.diagnosticsPings = static_cast<uint16_t>(k.GetDiagnosticsPings());
    m.system43 = static_cast<uint16_t>(k.GetSystem43());
    // Has to be known before the family part, since ReadLoad passes it to the load computation.
    // Only family 0 with a t5 of exactly 128 counts as fast sampling.
    m.fastSampling = (m.t5 == 0x80 && family == 0) ? 1 : 0;
    m.timingFlag68b2 = k.IsMode68Bit2();

    // Families that do not read the sync flags have them 0.
    m.syncOutputOther = m.syncInputBit9 = m.syncInputBit8 = 0;
    switch (family) {
        case 1:
            ReadFamily1(m, k);
            break;
        case 2:
            ReadFamily2(m, k);
            break;
        case 3:
            ReadFamily3(m, k);
            break;
        case 4:
            ReadFamily4(m, k);
            break;
        case 5:
            ReadFamily5(m, k);
            break;
        case 6:
            ReadFamily6(m, k);
            break;
        default:
            ReadFamily0(m, k);
            break;
    }
    int input1 = 0, input2 = 0;
    k.GetAnalogInputTypes(input1, input2);
    m.analogInput1Type = input1;
    m.analogInput2Type = input2;

    m.settingsGiven = 1;
    // The recalculation runs with decodeMode 1 whatever the caller asked for; the requested mode
    // is stored only after it is done.
    m.decodeMode = 1;
    m.Recalculate();
    // The high-resolution profiler keeps the stored cell count even where
    // the recalculation would limit it.
    if (m.highResolution) m.cells = static_cast<int16_t>(k.GetNumberOfCells());
    m.decodeMode = decode;
}

void CConfig::ToUserConfig(CKvConf& k) const {
    const CConfig& m = *this;
    int family = m.family;
    if (family < 0 || family > 6) family = 0;
    // This must come first: it replaces the user block, so anything written before it would be
    // lost.
    k.SetDefaultUserBlock(family);
    // Cleared for all families here; WriteFamily0 then sets it from the model, which is why this
    // precedes the family part.
    k.SetAdvOutputFormat(0);
    switch (family) {
        case 1:
            WriteFamily1(m, k);
            break;
        case 2:
            WriteFamily2(m, k);
            break;
        case 3:
            WriteFamily3(m, k);
            break;
        case 4:
            WriteFamily4(m, k);
            break;
        case 5:
            WriteFamily5(m, k);
            break;
        case 6:
            WriteFamily6(m, k);
            break;
        default:
            WriteFamily0(m, k);
            break;
    }

    k.SetCoordinateSystem(m.coordinateSystem);
    // The timing words are the same for all families and are written after the family part, so
    // these model values are the ones that remain.
    k.SetT1(m.t1);
    k.SetT1Lag2(m.t1Lag2);
    k.SetT2(m.t2);
    k.SetT3(m.t3);
    k.SetT4(m.t4);
    k.SetT5(m.t5);
    k.SetNumberOfPings(m.pingsPerBurst);
    // Distance measurements run on four beams whatever the profile uses.
    const bool fourBeams = family == 2 && !m.highResolution && m.distanceMeasurement;
    k.SetNumberOfBeams(fourBeams ? 4 : m.beams);
    if (family == 1) {
        // The inputs are read back from the block, so the average interval, t4 and the beam count
        // must be stored by now. With 512, 64 and 3 beams the result is 1 / (384 / 32768) = 85.33,
        // stored as 85; a nonzero second lag halves it to 42.67, stored as 43.
        const double w16 = k.GetAverageInterval();
        const double w10 = k.GetT4();
        const double w18 = k.GetNumberOfBeams();
        double q = SafeDivide(w16 / 512.0, w18 * w10 * 2.0 / 32768.0);
        if (k.GetVelocimeterLag2() != 0) q *= 0.5;
        k.SetVelocimeterSystem41(RoundSaturate<uint16_t>(q));
    }
    k.SetTimingControlBit1(m.syncFlag1);
    // Family 6 has already written this bit from velocimeterBit20b3, and writing it again from
    // syncFlag3 would overwrite that setting.
    if (family != 6) k.SetTimingControlBit3Inverted(m.syncFlag3);
    k.SetSystem43(m.system43);
    // Read for every family, so written back for every family.
    k.SetDiagnosticsCellOrBeams(m.diagnosticsCellOrBeams);
    k.SetDiagnosticsPings(m.diagnosticsPings);
    k.SetMode68Bit2(m.timingFlag68b2);
    k.SetWaveSamplesPerRecord(m.waveSamplesPerRecord);
    if ((family == 0 || family == 2) && k.IsImmAvailable()) {
        k.SetImmEnabled(m.immEnabled);
        k.SetImmTransmitPowerLow(m.immTransmitPowerLow);
        k.SetImmAsciiFormat(m.immAsciiFormat);
        k.SetImmDeviceId(m.immDeviceId);
    }
    // The length is limited to 6, so a name that fills its field without a terminating zero is not
    // read past that point. The comments further down are limited to 80 in the same way.
    k.SetDeploymentName(std::string_view(m.deploymentName, strnlen(m.deploymentName, 6)));
    k.SetWrapMode(m.wrapMode);
    k.SetDeploymentTime(m.deploymentTime);
    k.SetComments(std::string_view(m.comments, strnlen(m.comments, 80)));
    // Values beyond 16 bits are clamped instead of wrapping: 70000 days are stored as 65535.
    k.SetDeploymentDays(SaturateCast<uint16_t>(m.deploymentDays));
}

// Returns 1 on success and 0 when the header is refused. The checks all come before the first
// change to the model or to the block, so a refused header leaves both as they were. A zero
// checkChecksum skips the checksum comparison but none of the others.
int CConfig::FromQv3rtHeader(const uint8_t* bytes, size_t available, CKvConf& k,
                             int32_t checkChecksum) {
    CConfig& m = *this;
    Qv3rtPlanHeader h;
    if (!Qv3rtPlanHeader::Read(bytes, available, h)) return 0;
    if (!h.HasFrame()) return 0;
    if (checkChecksum && Qv3rtPlanHeader::CalcChecksum(bytes) != h.checksum) return 0;
    // Counts and a frequency that no head has: nothing sound follows from
    // them (cell geometry and timing divide by the frequency).
    if (h.beams > kMaxPlanHeaderBeams || h.cells == 0 || h.cells > kMaxPlanHeaderCells ||
        h.headFrequencyKhz == 0)
        return 0;

    ResetOptions(m);
    k.SetFamily(kFamilyProfiler);
    // The explicit length of 8 keeps the trailing zero bytes in the name, which a view made from
    // the plain literal would cut off.
    k.InitHardwareBlock(std::string_view("QV3RT\0\0\0", 8), 0, 0);
    // Fewer than 3 beams are raised to 3, since the matrix copied below is at least 3 x 3.
    const int beams = h.beams <= 3 ? 3 : h.beams;
    k.InitHeadBlock(h.HeadSerial(), h.headFrequencyKhz, beams);
    // The head keeps its matrix as n x n contiguous Q12 words for its n
    // beams: a three-beam head takes the top-left 3 x 3 of the header's
    // 4 x 4 matrix, a four-beam head all of it.
    for (int r = 0; r < beams; ++r)
        for (int c = 0; c < beams; ++c)
            SetHeadWord(k, static_cast<uint16_t>(30 + 2 * (r * beams + c)), h.matrix[r * 4 + c]);
    // Clears the words after the copied matrix so that all 16 are defined. With three beams these
    // are words 9 to 15, at offsets 48 to 60.
    for (int i = beams * beams; i < 16; ++i) SetHeadWord(k, static_cast<uint16_t>(30 + 2 * i), 0);

    // The angle is program-wide state and not part of the model. It is taken from the head block
    // just built, before the defaults and the distance conversions below.
    g_beamAngleDeg = k.GetBeamAngle();
    // The defaults come before the header values, because they would otherwise overwrite them.
    m.SetDefaults(static_cast<int16_t>(beams), kFamilyProfiler, h.headFrequencyKhz * 1000.0, 0, 0);
    m.measurementInterval = h.measurementInterval;
    m.averageInterval = h.averageInterval;
    m.measurementLoadAuto = 1;
    // The header gives millimetres; 500 mm become 50 cm before the conversion along the beam. The
    // cell size takes a further factor of 0.01, as the model keeps it in metres and the blanking
    // in centimetres.
    m.blankingCm = ToAlongBeamDistance(h.blankingMm * 0.1);
    m.cellSize = ToAlongBeamDistance(h.cellSizeMm * 0.1) * 0.01;
    m.cells = static_cast<int16_t>(h.cells);
    // The header's measurement interval is used for the compass as well, so both fields start out
    // equal.
    m.compassUpdateRate = h.measurementInterval;
    m.coordinateSystem = h.coordinateSystem;
    m.settingsGiven = 1;
    // Unlike FromUserConfig, this recalculates with decodeMode 0, since the header supplies
    // settings and no stored timing words.
    m.decodeMode = 0;
    m.Recalculate();
    // Has to follow the recalculation, because the user block is filled from the model's resulting
    // timing words, pings and counts.
    ToUserConfig(k);
    return 1;
}
