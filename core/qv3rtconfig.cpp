#include "core/qv3rtconfig.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "platform/base/numparse.h"

namespace {

// How the value of a key is read into its field.
enum class Kind {
    Int,     // atoi
    Kilo,    // atoi of kHz, stored in Hz
    Coord,   // "ENU" 0, else "XYZ" 1, else 2
    Real,    // atof
    Single,  // atof in single precision
    Flag,    // true when the value reads exactly 1
    Broad,   // true when the value names the broad bandwidth
    Text,    // surrounding double quotes removed, at most 63 characters
};

// One key of a command echo and the field of Rec that it fills. Only the
// member pointer of the kind's type is set.
template <class Rec>
struct KeyRule {
    const char* key;
    Kind kind;
    int32_t Rec::*i = nullptr;
    double Rec::*d = nullptr;
    float Rec::*f = nullptr;
    bool Rec::*b = nullptr;
    char (Rec::*t)[kQv3rtTextSize] = nullptr;
};

template <class Rec>
constexpr KeyRule<Rec> Int(const char* key, int32_t Rec::*m, Kind kind = Kind::Int) {
    return {key, kind, m, nullptr, nullptr, nullptr, nullptr};
}
template <class Rec>
constexpr KeyRule<Rec> Real(const char* key, double Rec::*m) {
    return {key, Kind::Real, nullptr, m, nullptr, nullptr, nullptr};
}
template <class Rec>
constexpr KeyRule<Rec> Single(const char* key, float Rec::*m) {
    return {key, Kind::Single, nullptr, nullptr, m, nullptr, nullptr};
}
template <class Rec>
constexpr KeyRule<Rec> Flag(const char* key, bool Rec::*m, Kind kind = Kind::Flag) {
    return {key, kind, nullptr, nullptr, nullptr, m, nullptr};
}
template <class Rec>
constexpr KeyRule<Rec> Text(const char* key, char (Rec::*m)[kQv3rtTextSize]) {
    return {key, Kind::Text, nullptr, nullptr, nullptr, nullptr, m};
}

using C = CQv3rtConfig;
using P = Qv3rtPlanSettings;
using A = Qv3rtAverageSettings;
using B = Qv3rtBurstSettings;
using H = Qv3rtBurstHrSettings;

const KeyRule<C> kIdKeys[] = {
    Text("STR=", &C::m_instrumentName),
    Int("SN=", &C::m_serialNumber),
};

const KeyRule<C> kHardwareKeys[] = {
    Int("FW=", &C::m_firmwareVersion),
    Int("FWMINOR=", &C::m_firmwareMinorVersion),
    Int("FPGA=", &C::m_fpgaVersion),
};

// "AV=" is read apart: one number gives four sensor flags.
const KeyRule<C> kBoardSensorKeys[] = {
    Int("NB=", &C::m_headBeams),
    Int("HF=", &C::m_headFrequency, Kind::Kilo),
};

const KeyRule<C> kAlternateKeys[] = {
    Flag("EN=", &C::m_alternateEnabled), Int("PLAN=", &C::m_alternatePlan),
    Int("IDLE=", &C::m_alternateIdle),   Int("PLAN1=", &C::m_alternatePlan1),
    Int("IDLE1=", &C::m_alternateIdle1),
};

const KeyRule<C> kUserKeys[] = {
    Real("POFF=", &C::m_pressureOffset),
    Real("DECL=", &C::m_declination),
};

const KeyRule<P> kPlanKeys[] = {
    Int("MIAVG=", &P::averageInterval),
    Int("MICP=", &P::averageInterval),
    Flag("AVG=", &P::averagesEnabled),
    Flag("CP=", &P::averagesEnabled),
    Real("SA=", &P::salinity),
    Flag("BURST=", &P::burstsEnabled),
    Int("MIBURST=", &P::burstInterval),
    Real("SV=", &P::soundVelocity),
    Text("FN=", &P::fileName),
    Flag("SO=", &P::soFlag),
    Int("FREQ=", &P::frequency, Kind::Kilo),
};

const KeyRule<A> kAverageKeys[] = {
    Int("NC=", &A::cells),
    Real("CS=", &A::cellSize),
    Real("BD=", &A::blanking),
    Int("CY=", &A::coordSystem, Kind::Coord),
    Int("PL=", &A::powerLevel),
    Int("AI=", &A::averageInterval),
    Real("VP=", &A::vp),
    Real("VR=", &A::velocityRange),
    Int("NPING=", &A::pings),
    Int("NB=", &A::beams),
    Int("CH=", &A::channels),
    Flag("MUX=", &A::multiplexing),
    Flag("BW=", &A::broadBandwidth, Kind::Broad),
    Flag("ALTI=", &A::altimeter),
    Flag("BT=", &A::bottomTrack),
    Flag("ICE=", &A::ice),
};

const KeyRule<B> kBurstKeys[] = {
    Int("NC=", &B::cells),
    Real("CS=", &B::cellSize),
    Real("BD=", &B::blanking),
    Int("CY=", &B::coordSystem, Kind::Coord),
    Int("PL=", &B::powerLevel),
    Int("SR=", &B::samplingRate),
    Int("NS=", &B::samples),
    Real("VP=", &B::vp),
    Real("VR=", &B::velocityRange),
    Real("VR5=", &B::verticalVelocityRange),
    Int("NPING=", &B::pings),
    Int("NB=", &B::beams),
    Int("CH=", &B::channels),
    Flag("ALTI=", &B::altimeter),
    Flag("BT=", &B::bottomTrack),
    Flag("HR=", &B::highResolution),
    Flag("HR5=", &B::verticalHighResolution),
};

const KeyRule<H> kBurstHrKeys[] = {
    Int("NC=", &H::cells),
    Real("CS=", &H::cellSize),
    Real("BD=", &H::blanking),
    Int("PL=", &H::powerLevel),
    Int("PROC=", &H::proc),
    Single("LAG=", &H::lag),
    Single("LAG5=", &H::verticalLag),
    Int("SCORR=", &H::scorr),
};

enum class Echo {
    None,
    Id,
    Hardware,
    BoardSensors,
    Season,
    Alternate,
    Plan,
    Average,
    AverageMatrix,
    BurstHr,
    Burst,
    BurstMatrix,
    User,
    BeamList,
};

// The command echoes, tested in this order on the start of a line; the first
// that fits chooses. A per-plan echo is plan 1 when the line begins with its
// plan-1 form. "GETBURSTHR" comes before "GETBURST", which it also begins with.
// Every other line ("GETINST,", "GETCOMPASSCAL,", ...) is ignored.
struct EchoRule {
    const char* prefix;
    const char* plan1Prefix;
    Echo echo;
};
const EchoRule kEchoes[] = {
    {"ID,", nullptr, Echo::Id},
    {"GETHW,", nullptr, Echo::Hardware},
    {"BOARDSENSGET,", nullptr, Echo::BoardSensors},
    {"GETSEASON1,", nullptr, Echo::Season},
    {"GETALTERNATE,", nullptr, Echo::Alternate},
    {"GETPLAN", "GETPLAN1,", Echo::Plan},
    {"GETAVG", "GETAVG1,", Echo::Average},
    {"GETXFAVG", "GETXFAVG1,", Echo::AverageMatrix},
    {"GETBURSTHR", "GETBURSTHR1,", Echo::BurstHr},
    {"GETBURST", "GETBURST1,", Echo::Burst},
    {"GETXFBURST", "GETXFBURST1,", Echo::BurstMatrix},
    {"GETUSER,", nullptr, Echo::User},
    {"BEAMCFGLIST,", nullptr, Echo::BeamList},
};

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

bool Contains(std::string_view s, std::string_view what) {
    return s.find(what) != std::string_view::npos;
}

// kHz to Hz without overflow: the product is clamped to the int32 field.
int32_t ReadKilo(std::string_view v) {
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
    int64_t k = ParseInt64(v);
    if (k > kMax / 1000) return static_cast<int32_t>(kMax);
    if (k < kMin / 1000) return static_cast<int32_t>(kMin);
    return static_cast<int32_t>(k * 1000);
}

// A double out of float's range has no float value; it is clamped to the
// largest finite one (infinities and NaN stay as they are).
float ReadSingle(std::string_view v) {
    double d = AtoF(v);
    constexpr double kMax = std::numeric_limits<float>::max();
    if (std::isfinite(d)) d = std::clamp(d, -kMax, kMax);
    return static_cast<float>(d);
}

// The value without surrounding double quotes, cut to 63 characters (and at
// a NUL, which would end the stored text anyway), into a zeroed field.
void ReadText(std::string_view v, char (&out)[kQv3rtTextSize]) {
    while (!v.empty() && v.front() == '"') v.remove_prefix(1);
    while (!v.empty() && v.back() == '"') v.remove_suffix(1);
    v = v.substr(0, std::min(v.find('\0'), v.size()));
    size_t n = std::min(v.size(), static_cast<size_t>(kQv3rtTextSize - 1));
    std::memset(out, 0, sizeof out);
    std::memcpy(out, v.data(), n);
}

template <class Rec, size_t N>
void ApplyKeys(const KeyRule<Rec> (&rules)[N], Rec& rec, std::string_view field) {
    for (const KeyRule<Rec>& r : rules) {
        std::string_view key(r.key);
        if (!field.starts_with(key)) continue;
        std::string_view v = field.substr(key.size());
        switch (r.kind) {
            case Kind::Int:
                rec.*r.i = AtoI(Trim(v));
                break;
            case Kind::Kilo:
                rec.*r.i = ReadKilo(Trim(v));
                break;
            case Kind::Coord:
                rec.*r.i = Contains(v, "ENU")   ? kQv3rtCoordEnu
                           : Contains(v, "XYZ") ? kQv3rtCoordXyz
                                                : kQv3rtCoordBeam;
                break;
            case Kind::Real:
                rec.*r.d = AtoF(Trim(v));
                break;
            case Kind::Single:
                rec.*r.f = ReadSingle(Trim(v));
                break;
            case Kind::Flag:
                rec.*r.b = ParseInt64(Trim(v)) == 1;
                break;
            case Kind::Broad:
                rec.*r.b = Contains(v, "BROAD");
                break;
            case Kind::Text:
                ReadText(v, rec.*r.t);
                break;
        }
    }
}

// "M<row><column>=" with row and column 1 to 4 sets one matrix element.
void ApplyMatrixKey(double (&m)[4][4], std::string_view field) {
    for (int i = 1; i <= 4; ++i) {
        for (int j = 1; j <= 4; ++j) {
            const char key[] = {'M', static_cast<char>('0' + i), static_cast<char>('0' + j), '='};
            std::string_view k(key, sizeof key);
            if (field.starts_with(k)) m[i - 1][j - 1] = AtoF(Trim(field.substr(k.size())));
        }
    }
}

// A plan's beams are its own count, or the head's when the plan gives 0.
int PlanBeams(int32_t beams, int32_t headBeams) { return beams != 0 ? beams : headBeams; }

bool HasVerticalBeam(int32_t beams, int32_t channels, int32_t headBeams) {
    int n = PlanBeams(beams, headBeams);
    if (n < 4) return false;
    if (channels == 0 && n == 5) return true;
    return std::to_string(channels).find('5') != std::string::npos;
}

int NumberOfBeams(int32_t beams, int32_t channels, int32_t headBeams) {
    int n = PlanBeams(beams, headBeams);
    if (HasVerticalBeam(beams, channels, headBeams)) --n;  // n >= 4 here
    return std::clamp(n, 1, 4);
}

// Settings of a plan index the object does not hold read as zero.
template <class Rec>
const Rec& PlanRecord(const Rec (&recs)[CQv3rtConfig::kPlans], int plan) {
    static const Rec kNone{};
    return (plan >= 0 && plan < CQv3rtConfig::kPlans) ? recs[plan] : kNone;
}

}  // namespace

void CQv3rtConfig::Clear() { *this = CQv3rtConfig(); }

bool CQv3rtConfig::Parse(std::string_view text, bool fresh) {
    if (fresh) Clear();

    // The beam that "THETA=" and "PHI=" fields fill, chosen by the last
    // "BEAM=" field of this text; none before the first, nor after a number
    // below 1, whose angles are dropped.
    int beamEntry = -1;

    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty()) continue;

        Echo echo = Echo::None;
        int plan = 0;
        for (const EchoRule& e : kEchoes) {
            if (!line.starts_with(e.prefix)) continue;
            echo = e.echo;
            plan = (e.plan1Prefix != nullptr && line.starts_with(e.plan1Prefix)) ? 1 : 0;
            break;
        }
        if (echo == Echo::None) continue;

        // Field 0 is the echo itself; fields are not trimmed, so a key
        // matches only at a field's first character.
        size_t start = line.find(',');
        while (start != std::string_view::npos) {
            size_t next = line.find(',', start + 1);
            std::string_view field = line.substr(
                start + 1, (next == std::string_view::npos ? line.size() : next) - start - 1);
            start = next;

            switch (echo) {
                case Echo::Id:
                    ApplyKeys(kIdKeys, *this, field);
                    break;
                case Echo::Hardware:
                    ApplyKeys(kHardwareKeys, *this, field);
                    break;
                case Echo::BoardSensors:
                    if (field.starts_with("AV=")) {
                        int32_t av = AtoI(Trim(field.substr(3)));
                        m_hasTiltSensor = (av & 0x10) != 0;
                        m_hasCompass = (av & 0x04) != 0;
                        m_hasTemperatureSensor = (av & 0x02) != 0;
                        m_hasPressureSensor = (av & 0x01) != 0;
                    }
                    ApplyKeys(kBoardSensorKeys, *this, field);
                    break;
                case Echo::Season:
                    // "EN=", "EN2=", "EN3=" are season flags 1 to 3.
                    if (field.starts_with("EN="))
                        m_season[0] = ParseInt64(Trim(field.substr(3))) == 1;
                    if (field.starts_with("EN2="))
                        m_season[1] = ParseInt64(Trim(field.substr(4))) == 1;
                    if (field.starts_with("EN3="))
                        m_season[2] = ParseInt64(Trim(field.substr(4))) == 1;
                    break;
                case Echo::Alternate:
                    ApplyKeys(kAlternateKeys, *this, field);
                    break;
                case Echo::Plan:
                    ApplyKeys(kPlanKeys, m_plan[plan], field);
                    break;
                case Echo::Average:
                    ApplyKeys(kAverageKeys, m_average[plan], field);
                    break;
                case Echo::AverageMatrix:
                    ApplyMatrixKey(m_averageMatrix[plan], field);
                    break;
                case Echo::BurstHr:
                    ApplyKeys(kBurstHrKeys, m_burstHr[plan], field);
                    break;
                case Echo::Burst:
                    ApplyKeys(kBurstKeys, m_burst[plan], field);
                    break;
                case Echo::BurstMatrix:
                    ApplyMatrixKey(m_burstMatrix[plan], field);
                    break;
                case Echo::User:
                    ApplyKeys(kUserKeys, *this, field);
                    break;
                case Echo::BeamList:
                    if (field.starts_with("BEAM=")) {
                        int n = AtoI(Trim(field.substr(5)));
                        beamEntry = n < 1 ? -1 : std::min(n, kBeamEntries) - 1;
                    } else if (beamEntry >= 0 && field.starts_with("THETA=")) {
                        m_beam[beamEntry].theta = AtoF(Trim(field.substr(6)));
                    } else if (beamEntry >= 0 && field.starts_with("PHI=")) {
                        m_beam[beamEntry].phi = AtoF(Trim(field.substr(4)));
                    }
                    break;
                case Echo::None:
                    break;
            }
        }
    }
    return true;
}

bool CQv3rtConfig::HasAverageVerticalBeam(int plan) const {
    const Qv3rtAverageSettings& a = PlanRecord(m_average, plan);
    return HasVerticalBeam(a.beams, a.channels, m_headBeams);
}

bool CQv3rtConfig::HasBurstVerticalBeam(int plan) const {
    const Qv3rtBurstSettings& b = PlanRecord(m_burst, plan);
    return HasVerticalBeam(b.beams, b.channels, m_headBeams);
}

int CQv3rtConfig::GetAverageNumberOfBeams(int plan) const {
    const Qv3rtAverageSettings& a = PlanRecord(m_average, plan);
    return NumberOfBeams(a.beams, a.channels, m_headBeams);
}

int CQv3rtConfig::GetBurstNumberOfBeams(int plan) const {
    const Qv3rtBurstSettings& b = PlanRecord(m_burst, plan);
    return NumberOfBeams(b.beams, b.channels, m_headBeams);
}
