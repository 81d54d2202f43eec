// CKvFile: set-up of the record classes for a conversion, and the averaging
// of two current-profile records.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "conversion/kvfile.h"
#include "core/recordframe.h"
#include "core/seawater.h"
#include "platform/base/bytes.h"
#include "platform/base/saturate.h"

namespace {

constexpr size_t kHeadMatrixOffset = 30;  // 32 bytes: the Q12 beam matrix words
constexpr size_t kHeadMatrixBytes = 32;
constexpr int kRecordMaxBeams = 4;
constexpr int kRecordMaxCells = 256;

// OLE dates before day 0 run their fraction away from it; made linear, two
// dates can be averaged as plain numbers.
double DateToLinear(double d) {
    if (d >= 0.0) return d;
    // The whole part is the day and the fraction its time: -1.25 is 06:00 on day -1, a quarter day
    // after -1, so it becomes -0.75.
    const double day = std::trunc(d);
    return day + (day - d);
}
double LinearToDate(double x) {
    if (x >= 0.0) return x;
    // Reverses DateToLinear. The floor finds the day that the linear time has run on from: -0.75
    // lies 0.25 after day -1 and goes back to -1.25.
    const double day = std::floor(x);
    return day - (x - day);
}

}  // namespace

// Fills one setup struct per record class from the configuration and passes it on. The current and
// sensor classes are set up for every family, the wave class for the profiler and wave families
// alone. It has to run again after a change of configuration, since the classes are given values
// read here.
void CKvFile::SetupRecordClasses() {
    const CKvConf& k = m_kvConf;
    const bool newer = k.IsQv3rtInstrument() != 0;
    const uint8_t* head = k.GetHeadBlock();
    int input1 = 0, input2 = 0;
    k.GetAnalogInputTypes(input1, input2);

    int beams = k.GetNumberOfBeams();
    // A fourth beam is accepted just for these families and the newer instruments. Elsewhere a
    // configured 4 becomes 3, and a count of 0 is raised to 1.
    const int beamLimit =
        (m_family == kFamilyLabVelocimeter || m_family == kFamilyWave || newer) ? 4 : 3;
    beams = std::clamp(beams, 1, std::min(beamLimit, kRecordMaxBeams));
    const int cells = std::clamp<int>(k.GetNumberOfCells(), 1, kRecordMaxCells);

    CurrentDataSetup cs;
    cs.family = m_family;
    cs.beams = beams;
    cs.cells = cells;
    cs.zCellHead = static_cast<uint8_t>(k.IsZCellEnabled() != 0);
    cs.highResolution = static_cast<uint8_t>(k.IsHighResolutionOption() != 0);
    cs.newerPlatform = static_cast<uint8_t>(newer);
    if (cs.highResolution) {
        cs.blanking = ToVerticalDistanceDigits(m_config.blankingCm, 3) * 0.01;
        cs.cellSize = ToVerticalDistanceDigits(m_config.cellSize, 3);
    } else {
        // Nearest 0.05 m, halves away from zero.
        cs.blanking = std::round(ToVerticalDistance(m_config.blankingCm * 0.01) / 0.05) * 0.05;
        cs.cellSize = ToVerticalDistance(m_config.cellSize);
    }
    cs.averageInterval = k.GetAverageInterval();
    cs.coordinateSystem = k.GetCoordinateSystem();
    // Metres per second for one count: a raw 1234 is 0.1234 in tenths of a millimetre and 1.234 in
    // millimetres.
    cs.velocityScale = k.IsVelocityScalingTenthMm() ? 0.0001 : 0.001;
    cs.analogInput1Kind = input1;
    cs.analogInput2Kind = input2;
    // Copies the matrix words as raw bytes, so the head block must reach at least byte 62. The
    // wave setup below decodes the same bytes into signed words.
    std::memcpy(cs.headData, head + kHeadMatrixOffset, kHeadMatrixBytes);
    m_currentData.Setup(cs);

    SensorDataSetup ss;
    ss.fileType = m_family;
    ss.analogInput1Kind = input1;
    ss.analogInput2Kind = input2;
    ss.userSoundSpeedFlag = k.IsUserSoundSpeedEnabled();
    ss.userSoundSpeed = k.GetUserSoundSpeed();
    ss.salinity = k.GetSalinity();
    m_sensorData.Setup(ss);

    if (m_family == kFamilyProfiler || m_family == kFamilyWave) {
        WaveDataSetup ws;
        ws.fileType = m_family;
        ws.samplingRateCode =
            newer ? k.GetWaveSamplingRate() : WaveLibrarySamplingCode(k.GetWaveSamplingRateCode());
        ws.samplesPerBurst = k.GetWaveNumberOfSamples();
        ws.frequency = k.GetHeadFrequency() * 1000.0;
        ws.beamAngle = k.GetBeamAngle();
        ws.analogInputKind[0] = input1;
        ws.analogInputKind[1] = input2;
        ws.pings = k.GetDiagnosticsPings();
        // Older instruments get a fixed code: 0 for the wave family with SUV collection on,
        // otherwise 2. Newer ones use the configured coordinate system.
        if (newer)
            ws.coordinateSystem = k.GetCoordinateSystem();
        else if (m_family == kFamilyWave)
            ws.coordinateSystem = k.IsSuvDataCollectionEnabled() ? 0 : 2;
        else
            ws.coordinateSystem = 2;
        // Must be set, like the frequency above, before the length is worked out from both. At a
        // frequency of 1,000,000, 100 counts give 7,500,000 / 62,500 = 120 cm.
        ws.transmitCounts = k.GetWaveTransmitCounts();
        // cm: counts x 100 x 750 / (frequency x 0.0625)
        ws.transmitLength = SafeDivide(ws.transmitCounts * 100.0 * 750.0, ws.frequency * 0.0625);
        ws.waveMode = k.GetWaveMode();
        ws.astFlag = static_cast<uint8_t>(k.IsAstInstrument() != 0);
        ws.suvFlag = static_cast<uint8_t>(k.IsSuvDataCollectionEnabled() != 0);
        // Each word is put together from little-endian bytes and then made signed, so negative
        // matrix elements survive whatever the byte order of the host.
        for (int i = 0; i < 16; ++i)
            ws.beamMatrix[i] = static_cast<int16_t>(LoadU16LE(head + kHeadMatrixOffset + 2 * i));
        ws.blanking = m_config.blankingCm;
        ws.cellSize = m_config.cellSize;
        ws.beams = beams;
        // The plan's wave cell size in cm, as the model's recalculation derives it.
        ws.planValue = 100.0 * m_config.waveCellSize;
        m_waveData->Setup(ws);
        m_waveData->ClearSamples();
    }

    if (m_family == kFamilyLabVelocimeter)
        m_samplePeriod = SafeDivide(1.0, m_config.samplingRateHz);
}

// Returns 0 both for a family without bursts and for one whose diagnostics or wave measurement is
// switched off, so 0 means that no burst samples are expected.
int CKvFile::GetBurstSampleCount() const {
    switch (m_family) {
        case kFamilyPointCurrentMeter:
            return m_kvConf.IsDiagnosticsEnabled() ? m_kvConf.GetDiagnosticsSamples() : 0;
        case kFamilyVelocimeter:
            return m_kvConf.GetSamplesPerBurst();
        case kFamilyProfiler:
        case kFamilyWave:
            return m_kvConf.IsWaveMeasurementEnabled() ? m_kvConf.GetWaveNumberOfSamples() : 0;
        default:
            return 0;
    }
}

// Unlike FindProfileLayout this does not reject unknown ids: they fall to 118. The -1 marks the
// record that has no velocities.
int CKvFile::GetProfileVelocityOffset(unsigned id) {
    switch (id) {
        case 0x21:
        case 0x28:
            return 30;
        case 0x2A:
        case 0x2B:
            return 54;
        case 0x29:
            return -1;
        default:
            return 118;
    }
}

// Averages record2 into record1 in place and returns the new checksum, or -1. The checks all come
// before the first write, so a refused pair leaves record1 as it was. Both buffers must really
// hold the bytes their size words announce, which cannot be seen from here.
int CKvFile::AverageProfileRecords(uint8_t* record1, const uint8_t* record2, int beams, int cells) {
    if (!record1 || !record2 || beams < 1 || beams > kRecordMaxBeams || cells < 1 ||
        cells > kRecordMaxCells)
        return -1;
    if (record1[0] != kRecordSync || record2[0] != kRecordSync || record1[1] != record2[1])
        return -1;
    const uint8_t id = record1[1];
    // The size word counts 16-bit words: 256 stands for 512 bytes.
    const size_t size = 2u * LoadU16LE(record1 + 2);
    if (size != 2u * LoadU16LE(record2 + 2)) return -1;
    const int velocityOffset = GetProfileVelocityOffset(id);
    const size_t velocity = velocityOffset < 0 ? 118 : static_cast<size_t>(velocityOffset);
    const size_t count = static_cast<size_t>(beams) * static_cast<size_t>(cells);
    // For 3 beams of 20 cells from 118 the amplitudes start at 238 and end at 298, so with its
    // checksum the record needs 300 bytes.
    const size_t amplitude = velocity + 2 * count;
    // The header words (up to 30) and both arrays must lie before the checksum.
    if (size < 32 || amplitude + count > size - 2) return -1;

    // Time: the midpoint of the two clocks, to the whole second.
    const double t1 = BcdClockToDate(record1 + kRecordClockOffset);
    const double t2 = BcdClockToDate(record2 + kRecordClockOffset);
    // If either clock converts to 0, record1 keeps its own time while the other fields are still
    // averaged.
    if (t1 != 0.0 && t2 != 0.0) {
        const double mid = LinearToDate((DateToLinear(t1) + DateToLinear(t2)) / 2.0);
        TimeToBcdClock(record1 + kRecordClockOffset, COleDateTime(mid));
    }

    // Pressure: 24 bits, the high byte at 24 and the low word at 26.
    const uint32_t p1 = record1[24] * 65536u + LoadU16LE(record1 + 26);
    const uint32_t p2 = record2[24] * 65536u + LoadU16LE(record2 + 26);
    // The 24 bits are averaged as one number to keep the carry between the parts. 65535 and 65537
    // give 65536; averaged apart, the parts would give 0 and 32768.
    const uint32_t p = (p1 + p2) >> 1;
    record1[24] = static_cast<uint8_t>(p >> 16);
    StoreU16LE(record1 + 26, static_cast<uint16_t>(p & 0xFFFF));

    for (size_t off : {size_t{12}, size_t{14}, size_t{16}}) {
        // Summed in 32 bits so that 40000 and 40000 do not wrap at 65536; an odd sum loses its
        // half.
        const uint32_t v = (uint32_t{LoadU16LE(record1 + off)} + LoadU16LE(record2 + off)) >> 1;
        StoreU16LE(record1 + off, static_cast<uint16_t>(v));
    }
    // Heading in 0.1 degrees, averaged along the shorter arc so that 350 and
    // 10 degrees give 0, not 180.
    {
        const int h1 = LoadU16LE(record1 + 18) % 3600;
        const int h2 = LoadU16LE(record2 + 18) % 3600;
        int d = h2 - h1;
        if (d > 1800) d -= 3600;
        if (d < -1800) d += 3600;
        int h = (h1 + d / 2) % 3600;
        // Going back across north can pass below zero: 50 and 3500 differ by -150 after the wrap,
        // so h is 50 - 75 = -25, stored as 3575.
        if (h < 0) h += 3600;
        StoreU16LE(record1 + 18, static_cast<uint16_t>(h));
    }
    for (size_t off : {size_t{20}, size_t{22}, size_t{28}}) {
        // These words are signed, so they are widened by sign before the sum. The division cuts
        // towards zero: -5 and 2 give -1.
        const int v = (int{static_cast<int16_t>(LoadU16LE(record1 + off))} +
                       int{static_cast<int16_t>(LoadU16LE(record2 + off))}) /
                      2;
        StoreU16LE(record1 + off, static_cast<uint16_t>(static_cast<int16_t>(v)));
    }

    for (size_t i = 0; i < count; ++i) {
        const size_t off = velocity + 2 * i;
        const int v = (int{static_cast<int16_t>(LoadU16LE(record1 + off))} +
                       int{static_cast<int16_t>(LoadU16LE(record2 + off))}) /
                      2;
        StoreU16LE(record1 + off, static_cast<uint16_t>(static_cast<int16_t>(v)));
        record1[amplitude + i] =
            static_cast<uint8_t>((unsigned{record1[amplitude + i]} + record2[amplitude + i]) >> 1);
    }

    // Comes last because it covers all the bytes changed above. The word count leaves out the
    // checksum itself: 255 words for a record of 512 bytes.
    const uint16_t checksum = CalcRecordChecksum(record1, static_cast<int>(size / 2 - 1));
    StoreU16LE(record1 + size - 2, checksum);
    return checksum;
}
