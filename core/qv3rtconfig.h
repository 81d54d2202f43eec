// The newer instruments' configuration text, parsed into plain fields.
//
// The instrument records its set-up as the answers to its configuration
// commands: one line per command, the command echo followed by comma-separated
// KEY=value fields ("GETAVG,NC=20,CS=1.50,..."). Most settings exist twice:
// plan 0 (the main plan) and plan 1 (the alternate plan). Every field is zero
// until a line sets it.
#pragma once

#include <cstdint>
#include <string_view>

// Coordinate systems of the "CY=" fields.
enum Qv3rtCoordSystem : int32_t { kQv3rtCoordEnu = 0, kQv3rtCoordXyz = 1, kQv3rtCoordBeam = 2 };

// Text fields hold at most 63 characters and stay NUL-terminated.
constexpr int kQv3rtTextSize = 64;

// The "GETPLAN"/"GETPLAN1," line of one plan.
struct Qv3rtPlanSettings {
    int32_t averageInterval = 0;  // s, the profile interval ("MIAVG=" or "MICP=")
    bool averagesEnabled = false;
    double salinity = 0.0;  // ppt
    bool burstsEnabled = false;
    int32_t burstInterval = 0;   // s
    double soundVelocity = 0.0;  // m/s
    char fileName[kQv3rtTextSize] = {};
    bool soFlag = false;
    int32_t frequency = 0;  // Hz (the text gives kHz)
};

// The "GETAVG"/"GETAVG1," line of one plan.
struct Qv3rtAverageSettings {
    int32_t cells = 0;
    double cellSize = 0.0;  // m
    double blanking = 0.0;  // m
    int32_t coordSystem = kQv3rtCoordEnu;
    int32_t powerLevel = 0;       // dB
    int32_t averageInterval = 0;  // s
    double vp = 0.0;
    double velocityRange = 0.0;  // m/s
    int32_t pings = 0;
    int32_t beams = 0;     // 0: the head's beams
    int32_t channels = 0;  // the beam numbers used as decimal digits, such as 1234
    bool multiplexing = false;
    bool broadBandwidth = false;
    bool altimeter = false;
    bool bottomTrack = false;
    bool ice = false;
};

// The "GETBURST"/"GETBURST1," line of one plan.
struct Qv3rtBurstSettings {
    int32_t cells = 0;
    double cellSize = 0.0;  // m
    double blanking = 0.0;  // m
    int32_t coordSystem = kQv3rtCoordEnu;
    int32_t powerLevel = 0;    // dB
    int32_t samplingRate = 0;  // Hz
    int32_t samples = 0;
    double vp = 0.0;
    double velocityRange = 0.0;          // m/s
    double verticalVelocityRange = 0.0;  // m/s, beam 5
    int32_t pings = 0;
    int32_t beams = 0;  // 0: the head's beams
    int32_t channels = 0;
    bool altimeter = false;
    bool bottomTrack = false;
    bool highResolution = false;
    bool verticalHighResolution = false;
};

// The "GETBURSTHR"/"GETBURSTHR1," line of one plan.
struct Qv3rtBurstHrSettings {
    int32_t cells = 0;
    double cellSize = 0.0;  // m
    double blanking = 0.0;  // m
    int32_t powerLevel = 0;
    int32_t proc = 0;
    float lag = 0.0f;
    float verticalLag = 0.0f;
    int32_t scorr = 0;
};

// One beam of the "BEAMCFGLIST," lines, in degrees.
struct Qv3rtBeamGeometry {
    double theta = 0.0;
    double phi = 0.0;
};

// A further beam count and channel list per plan that no key fills.
struct Qv3rtBeamChannels {
    int32_t beams = 0;
    int32_t channels = 0;
};

class CQv3rtConfig {
  public:
    static constexpr int kPlans = 2;
    static constexpr int kBeamEntries = 5;  // beams 1 to 4, and every higher number in entry 5

    CQv3rtConfig() = default;
    virtual ~CQv3rtConfig() = default;
    CQv3rtConfig(const CQv3rtConfig&) = default;
    CQv3rtConfig& operator=(const CQv3rtConfig&) = default;

    // Zeroes every field, the plan-letter flag included, as a new object.
    void Clear();

    // Parses one configuration text. Parsing adds to what the object holds: a
    // field keeps its value unless a line of this text sets it, which is how
    // the extraction gathers the configuration records of a recording. With
    // fresh set, the object is cleared first, for a reader that takes one text
    // alone. Lines end at CR or LF. Always true: unknown lines and keys are
    // skipped and numbers that do not read give 0.
    bool Parse(std::string_view text, bool fresh = false);

    // The beams of a plan's averages or bursts without the vertical beam, 1..4.
    int GetAverageNumberOfBeams(int plan) const;
    int GetBurstNumberOfBeams(int plan) const;
    // True when a plan's averages or bursts use the vertical beam (beam 5).
    bool HasAverageVerticalBeam(int plan) const;
    bool HasBurstVerticalBeam(int plan) const;

    // "ID,"
    char m_instrumentName[kQv3rtTextSize] = {};
    int32_t m_serialNumber = 0;
    // "GETHW,"
    int32_t m_firmwareVersion = 0;
    int32_t m_firmwareMinorVersion = 0;
    int32_t m_fpgaVersion = 0;
    // "BOARDSENSGET,": the sensors from the bits of "AV="
    bool m_hasTiltSensor = false;
    bool m_hasCompass = false;
    bool m_hasTemperatureSensor = false;
    bool m_hasPressureSensor = false;
    int32_t m_headBeams = 0;
    int32_t m_headFrequency = 0;  // Hz (the text gives kHz)
    // "GETXFAVG"/"GETXFBURST": [plan][row][column]
    double m_averageMatrix[kPlans][4][4] = {};
    double m_burstMatrix[kPlans][4][4] = {};
    // "GETUSER,"
    double m_pressureOffset = 0.0;
    double m_declination = 0.0;  // degrees
    // "BEAMCFGLIST,": beams 1 to 5 in entries 0 to 4
    Qv3rtBeamGeometry m_beam[kBeamEntries] = {};
    // "GETSEASON1,"
    bool m_season[3] = {};
    // "GETALTERNATE,"
    bool m_alternateEnabled = false;
    int32_t m_alternatePlan = 0;
    int32_t m_alternateIdle = 0;
    int32_t m_alternatePlan1 = 0;
    int32_t m_alternateIdle1 = 0;
    // Per plan
    Qv3rtPlanSettings m_plan[kPlans] = {};
    Qv3rtAverageSettings m_average[kPlans] = {};
    Qv3rtBurstSettings m_burst[kPlans] = {};
    Qv3rtBurstHrSettings m_burstHr[kPlans] = {};
    Qv3rtBeamChannels m_further[kPlans] = {};
    // Not parsed: the extraction sets it when the configuration record it read
    // last had string id 0x12; its plan files then carry the plan letter "A",
    // otherwise "R".
    bool m_planLetterA = false;
};
