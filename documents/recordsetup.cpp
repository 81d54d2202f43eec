/*
 * Turns a data file's header into the plain set-up structures that the current, sensor, profile
 * and wave records take. Instrument facts come from m_conf, deployment distances from m_config
 * and, for the newer instruments, beam directions and burst settings from m_qv3rtConfig. The
 * makers fill and return structures by value, and SetupCurrentRecords hands three of them to the
 * records. The head block's beam matrix reaches the current set-up as raw bytes, but the profile
 * geometry and wave set-up as decoded words.
 */
#include "documents/recordsetup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/seawater.h"
#include "platform/base/bytes.h"
#include "platform/base/saturate.h"

namespace {

// Where the head block holds the beam matrix and the Z-cell head's matrix.
constexpr size_t kHeadMatrixOffset = 30;
constexpr size_t kHeadMatrixBytes = 32;
constexpr size_t kZCellMatrixOffset = 200;
constexpr size_t kZCellMatrixWords = 9;
// Bit 4 of the plan-file flags: the file holds the alternate plan.
constexpr int kPlanFlagAlternate = 0x10;

// Only the byte order is resolved here; the Q12 scale stays in the values, so the bytes 00 F0 give
// -4096, which stands for -1.0. The caller must have 2 x words bytes readable at p.
void ReadQ12Words(const uint8_t* p, size_t words, int16_t* out) {
    for (size_t i = 0; i < words; ++i) out[i] = static_cast<int16_t>(LoadU16LE(p + 2 * i));
}

}  // namespace

double GetVerticalBlanking(const CFileInfo& info) {
    return ToVerticalDistance(info.m_config.blankingCm * 0.01);
}

double GetVerticalCellSize(const CFileInfo& info) {
    return ToVerticalDistance(info.m_config.cellSize);
}

// The family is detected first because the default noise level below depends on it. Blanking is
// rounded by counting steps: 0.37 m is 7.4 steps, which rounds to 7 and is stored as 0.35 m.
CurrentDataSetup MakeCurrentDataSetup(CFileInfo& info) {
    CKvConf& conf = info.m_conf;
    CurrentDataSetup s{};
    s.family = conf.DetectFamily();
    s.beams = conf.GetNumberOfBeams();
    s.cells = conf.GetNumberOfCells();
    s.zCellHead = conf.IsZCellHead() ? 1 : 0;
    s.highResolution = conf.IsHighResolutionOption() ? 1 : 0;
    s.newerPlatform = conf.IsQv3rtInstrument() ? 1 : 0;
    s.coordinateSystem = conf.GetCoordinateSystem();
    s.averageInterval = conf.GetAverageInterval();
    // The records' blanking in steps of 0.05 m.
    s.blanking = std::round(GetVerticalBlanking(info) * 20.0) / 20.0;
    s.cellSize = GetVerticalCellSize(info);
    // Size of one velocity count: 1500 counts mean 0.15 with the tenth-millimetre scaling and 1.5
    // without it.
    s.velocityScale = conf.IsVelocityScalingTenthMm() == 1 ? 0.0001 : 0.001;
    int kind1 = 0, kind2 = 0;
    conf.GetAnalogInputTypes(kind1, kind2);
    s.analogInput1Kind = kind1;
    s.analogInput2Kind = kind2;
    // One default level serves all four beams, limited to the 16-bit range instead of wrapping
    // round.
    const uint16_t noise =
        SaturateInt<uint16_t>(GetDefaultNoiseLevel(s.family, conf.GetHeadFrequency()));
    std::fill_n(s.noiseLevels, 4, noise);
    std::memcpy(s.headData, conf.GetHeadBlock() + kHeadMatrixOffset, kHeadMatrixBytes);
    return s;
}

SensorDataSetup MakeSensorDataSetup(CFileInfo& info) {
    CKvConf& conf = info.m_conf;
    SensorDataSetup s{};
    s.fileType = conf.DetectFamily();
    int kind1 = 0, kind2 = 0;
    conf.GetAnalogInputTypes(kind1, kind2);
    s.analogInput1Kind = kind1;
    s.analogInput2Kind = kind2;
    s.userSoundSpeedFlag = 0;
    s.userSoundSpeed = 0.0;
    s.salinity = conf.GetSalinity();
    return s;
}

ProfileGeometry MakeProfileGeometry(const CFileInfo& info) {
    ProfileGeometry g{};
    g.distanceOffset = 0.0;
    g.blanking = GetVerticalBlanking(info);
    g.cellSize = GetVerticalCellSize(info);
    const uint8_t* head = info.m_conf.GetHeadBlock();
    ReadQ12Words(head + kHeadMatrixOffset, kHeadMatrixBytes / 2, g.headMatrix);
    g.zCellEnabled = info.m_config.zCellEnabled ? 1 : 0;
    // With the Z-cell off, the second matrix keeps the zeros from the initialisation above.
    if (g.zCellEnabled) ReadQ12Words(head + kZCellMatrixOffset, kZCellMatrixWords, g.zCellMatrix);
    return g;
}

void SetupCurrentRecords(CFileInfo& info, CProfileData& profile, CSensorData& sensor) {
    profile.Setup(MakeCurrentDataSetup(info));
    sensor.Setup(MakeSensorDataSetup(info));
    profile.SetupTransforms(MakeProfileGeometry(info));
}

WaveDataSetup MakeWaveDataSetup(CFileInfo& info) {
    CKvConf& k = info.m_conf;
    const CQv3rtConfig& q = info.m_qv3rtConfig;
    const bool newer = k.IsQv3rtInstrument() != 0;
    WaveDataSetup s;
    s.fileType = k.DetectFamily();
    // The two instrument generations report the rate differently: the newer value is passed on as
    // it is, the classic code is first translated to the wave library's.
    s.samplingRateCode =
        newer ? k.GetWaveSamplingRate() : WaveLibrarySamplingCode(k.GetWaveSamplingRateCode());
    s.samplesPerBurst = k.GetWaveNumberOfSamples();
    // Must be set before the transmit length, which divides by it. At 1000 kHz, 50 counts give
    // 3,750,000 / 62,500 = 60 cm.
    s.frequency = k.GetHeadFrequency() * 1000.0;  // Hz
    s.beamAngle = k.GetBeamAngle();
    // cm: counts x 100 x 750 / (frequency x 0.0625); no frequency, no length.
    s.transmitLength = SafeDivide(k.GetWaveTransmitCounts() * 100.0 * 750.0, s.frequency * 0.0625);
    k.GetAnalogInputTypes(s.analogInputKind[0], s.analogInputKind[1]);
    s.pings = k.GetDiagnosticsPings();
    s.coordinateSystem = k.GetCoordinateSystem();
    s.transmitCounts = static_cast<uint16_t>(k.GetWaveTransmitCounts());
    s.astFlag = static_cast<uint8_t>(k.IsAstInstrument() != 0);
    s.suvFlag = static_cast<uint8_t>(k.IsSuvDataCollectionEnabled() != 0);
    ReadQ12Words(k.GetHeadBlock() + kHeadMatrixOffset, kHeadMatrixBytes / 2, s.beamMatrix);
    s.waveMode = static_cast<uint16_t>(k.GetWaveMode());
    // The beam directions and the burst plan exist only in the configuration
    // of the newer instruments; the classic ones leave them zero.
    if (newer) {
        for (int b = 0; b < 4; ++b) s.forwarded[b] = q.m_beam[b].phi;
        // Only bit 4 matters: flags 0x13 choose plan 1, flags 0x03 choose plan 0. The same index
        // serves the beam count below, so both describe one plan.
        const int plan = (k.GetPlanFileFlags() & kPlanFlagAlternate) ? 1 : 0;
        const Qv3rtBurstSettings& burst = q.m_burst[plan];
        // Unlike the current set-up's distances, these two are not passed through
        // ToVerticalDistance.
        s.blanking = burst.blanking * 100.0;  // cm
        s.cellSize = burst.cellSize;
        // The slanted beams the plan's samples hold, at most 4.
        s.beams = q.GetBurstNumberOfBeams(plan);
        s.planValue = burst.velocityRange;
    }
    return s;
}
