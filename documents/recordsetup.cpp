#include "documents/recordsetup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/seawater.h"
#include "platform/base/bytes.h"

namespace {

// The head block's Q12 beam matrix: 16 words from byte 30.
constexpr size_t kHeadMatrixOffset = 30;
constexpr size_t kHeadMatrixBytes = 32;
// Bit 4 of the plan-file flags: the file holds the alternate plan.
constexpr int kPlanFlagAlternate = 0x10;

}  // namespace

CurrentDataSetup MakeCurrentDataSetup(CFileInfo& info) {
    CKvConf& k = info.m_conf;
    const CConfig& m = info.m_config;
    CurrentDataSetup s{};
    s.family = k.DetectFamily();
    s.beams = k.GetNumberOfBeams();
    s.cells = k.GetNumberOfCells();
    s.zCellHead = static_cast<uint8_t>(k.IsZCellHead() != 0);
    s.highResolution = static_cast<uint8_t>(k.IsHighResolutionOption() != 0);
    s.newerPlatform = static_cast<uint8_t>(k.IsQv3rtInstrument() != 0);
    s.coordinateSystem = k.GetCoordinateSystem();
    s.averageInterval = k.GetAverageInterval();
    // Vertical, in steps of 0.05 m (halves away from zero).
    s.blanking = std::round(ToVerticalDistance(m.blankingCm * 0.01) * 20.0) / 20.0;
    s.cellSize = ToVerticalDistance(m.cellSize);
    s.velocityScale = k.IsVelocityScalingTenthMm() == 1 ? 0.0001 : 0.001;
    int input1 = 0, input2 = 0;
    k.GetAnalogInputTypes(input1, input2);
    s.analogInput1Kind = input1;
    s.analogInput2Kind = input2;
    const int noise = GetDefaultNoiseLevel(s.family, k.GetHeadFrequency());
    std::fill(std::begin(s.noiseLevels), std::end(s.noiseLevels), static_cast<uint16_t>(noise));
    std::memcpy(s.headData, k.GetHeadBlock() + kHeadMatrixOffset, kHeadMatrixBytes);
    return s;
}

SensorDataSetup MakeSensorDataSetup(CFileInfo& info) {
    CKvConf& k = info.m_conf;
    SensorDataSetup s{};
    s.fileType = k.DetectFamily();
    k.GetAnalogInputTypes(s.analogInput1Kind, s.analogInput2Kind);
    s.salinity = k.GetSalinity();
    return s;
}

WaveDataSetup MakeWaveDataSetup(CFileInfo& info) {
    CKvConf& k = info.m_conf;
    const CQv3rtConfig& q = info.m_qv3rtConfig;
    const bool newer = k.IsQv3rtInstrument() != 0;
    WaveDataSetup s;
    s.fileType = k.DetectFamily();
    s.samplingRateCode =
        newer ? k.GetWaveSamplingRate() : WaveLibrarySamplingCode(k.GetWaveSamplingRateCode());
    s.samplesPerBurst = k.GetWaveNumberOfSamples();
    s.frequency = k.GetHeadFrequency() * 1000.0;
    s.beamAngle = k.GetBeamAngle();
    for (int i = 0; i < 4; ++i) s.forwarded[i] = q.m_beam[i].phi;
    s.transmitCounts = static_cast<uint16_t>(k.GetWaveTransmitCounts());
    // cm: counts x 100 x 750 / (frequency x 0.0625); no frequency, no length.
    const double perCount = s.frequency > 0.0 ? 750.0 / (s.frequency * 0.0625) : 0.0;
    s.transmitLength = s.transmitCounts * 100.0 * perCount;
    k.GetAnalogInputTypes(s.analogInputKind[0], s.analogInputKind[1]);
    s.pings = k.GetDiagnosticsPings();
    s.coordinateSystem = k.GetCoordinateSystem();
    s.astFlag = static_cast<uint8_t>(k.IsAstInstrument() != 0);
    s.suvFlag = static_cast<uint8_t>(k.IsSuvDataCollectionEnabled() != 0);
    const uint8_t* head = k.GetHeadBlock() + kHeadMatrixOffset;
    for (size_t i = 0; i < kHeadMatrixBytes / 2; ++i)
        s.beamMatrix[i] = static_cast<int16_t>(LoadU16LE(head + 2 * i));
    s.waveMode = static_cast<uint16_t>(k.GetWaveMode());
    const int plan = (k.GetPlanFileFlags() & kPlanFlagAlternate) ? 1 : 0;
    const Qv3rtBurstSettings& burst = q.m_burst[plan];
    s.blanking = burst.blanking * 100.0;
    s.cellSize = burst.cellSize;
    s.beams = std::min<int32_t>(burst.beams, 4);
    s.planValue = burst.velocityRange;
    return s;
}
