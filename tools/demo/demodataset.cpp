#include "tools/demo/demodataset.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <system_error>

#include "conversion/fileconverter.h"
#include "documents/appservices.h"
#include "documents/bursttsdoc.h"
#include "documents/conttsdoc.h"
#include "documents/ondrelguidoc.h"
#include "tests/fixtures/rawrecording.h"
#include "tests/fixtures/wavesynth.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

constexpr double kPi = 3.14159265358979323846;

// The deployment.
constexpr int kDays = 3;
constexpr int kAverageIntervalS = 600;
constexpr int kBurstIntervalS = 3600;
constexpr int kSamplingRateCode = 2;  // 2 Hz
constexpr int kSamples = 1024;        // 8.5 minutes of waves
constexpr int kAverageCells = 14;
constexpr double kAverageCellM = 0.8;
constexpr double kAverageBlankingM = 0.5;
constexpr int kBurstCells = 10;
constexpr double kBurstCellM = 0.5;
constexpr double kBurstBlankingM = 0.4;
constexpr int kBeams = 4;
constexpr double kMountingM = 0.5;  // instrument above the bed
constexpr double kHeadingDeg = 123.4;
// The recording's heading, pitch and roll are in 0.01 degree.
constexpr double kCountsPerDeg = 100.0;
// The site: 12 m of water with a semi-diurnal tide.
constexpr double kMeanDepthM = 12.0;
constexpr double kTideM = 0.8;
constexpr double kTidePeriodS = 12.42 * 3600;
// The first record: 2024-03-11 00:00:00.
constexpr sys_days kStart = sys_days{year{2024} / March / 11};

// The water temperature, 0.01 degrees C: a little warmer in the afternoon.
int16_t TemperatureAt(double t) {
    return static_cast<int16_t>(std::lround(100 * (11.5 + 0.4 * std::sin(2 * kPi * t / 86400))));
}

// Heading, pitch and roll into the record, in its 0.01 degree.
void SetAttitude(RawPingFields& f, double headingDeg, double pitchDeg, double rollDeg) {
    f.heading = static_cast<uint16_t>(std::lround(kCountsPerDeg * headingDeg));
    f.pitch = static_cast<int16_t>(std::lround(kCountsPerDeg * pitchDeg));
    f.roll = static_cast<int16_t>(std::lround(kCountsPerDeg * rollDeg));
}

double Tide(double t) { return std::cos(2 * kPi * t / kTidePeriodS); }
double DepthAt(double t) { return kMeanDepthM + kTideM * Tide(t); }

// The tidal current, east and north, m/s, at a height above the bed: the
// flood runs east-north-east, the ebb back, a seventh-power profile.
void CurrentAt(double t, double heightM, double& east, double& north) {
    const double phase = 2 * kPi * t / kTidePeriodS;
    const double shape = std::pow(std::clamp(heightM / DepthAt(t), 0.02, 1.0), 1.0 / 7.0);
    east = (0.05 + 0.55 * std::sin(phase)) * shape;
    north = (0.02 + 0.22 * std::sin(phase)) * shape;
}

// A storm that builds up over the second day and dies down.
double StormShare(double t) {
    const double hours = t / 3600 - 36.0;
    return std::exp(-(hours * hours) / (2 * 11.0 * 11.0));
}

void SetTime(RawPingFields& f, double t) {
    const auto whole = seconds{static_cast<int64_t>(std::floor(t))};
    const sys_seconds at = kStart + whole;
    const sys_days day = floor<days>(at);
    const year_month_day ymd{day};
    const hh_mm_ss<seconds> hms{at - day};
    f.year = static_cast<int>(ymd.year()) - 1900;
    f.month0 = static_cast<int>(static_cast<unsigned>(ymd.month())) - 1;
    f.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    f.hour = static_cast<int>(hms.hours().count());
    f.minute = static_cast<int>(hms.minutes().count());
    f.second = static_cast<int>(hms.seconds().count());
    f.fraction = static_cast<uint16_t>(std::lround((t - std::floor(t)) * 10000) % 10000);
}

int16_t MmS(double metresPerSecond) {
    return static_cast<int16_t>(std::clamp(std::lround(metresPerSecond * 1000), -32767L, 32767L));
}

uint8_t Counts(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

RawConfigSpec DemoConfig() {
    RawConfigSpec spec;
    spec.serial = 2207;
    spec.headBeams = kBeams;
    RawPlanSpec& p = spec.plan[0];
    p.averages = true;
    p.averageInterval = kAverageIntervalS;
    p.bursts = true;
    p.burstInterval = kBurstIntervalS;
    p.avgCells = kAverageCells;
    p.avgCellSize = kAverageCellM;
    p.avgBlanking = kAverageBlankingM;
    p.avgCoord = "ENU";
    p.avgInterval = 120;
    p.avgPings = 60;
    p.avgBeams = kBeams;
    p.burstCells = kBurstCells;
    p.burstCellSize = kBurstCellM;
    p.burstBlanking = kBurstBlankingM;
    p.burstCoord = "BEAM";
    p.samplingRate = kSamplingRateCode;
    p.samples = kSamples;
    p.burstBeams = kBeams;
    p.altimeter = true;
    return spec;
}

// One averaged current profile in east, north and the two vertical
// components, with the surface among the upper cells at high tide.
RawPingFields AverageRecord(double t, std::mt19937& noise) {
    std::normal_distribution<double> n(0.0, 1.0);
    RawPingFields f;
    SetTime(f, t);
    // An averaged record is a whole ensemble: its ping number is always 1,
    // so that each one is a profile of its own.
    f.ensemble = 1;
    f.beams = kBeams;
    f.cells = kAverageCells;
    f.cellSize = static_cast<uint16_t>(kAverageCellM * 1000);
    f.blanking = static_cast<uint16_t>(kAverageBlankingM * 1000);
    const double depth = DepthAt(t);
    f.pressure = static_cast<uint32_t>(std::lround((depth - kMountingM) * 1000.0));
    f.temperature = TemperatureAt(t);
    const double heading = kHeadingDeg + 0.3 * n(noise);
    const double pitch = 1.2 + 0.1 * n(noise);
    const double roll = -0.8 + 0.1 * n(noise);
    SetAttitude(f, heading, pitch, roll);
    f.soundSpeed = 14930;
    const size_t count = size_t(kBeams) * kAverageCells;
    f.velocities.assign(count, 0);
    f.amplitudes.assign(count, 0);
    f.correlations.assign(count, 0);
    for (int c = 0; c < kAverageCells; ++c) {
        const double height = kMountingM + kAverageBlankingM + (c + 0.5) * kAverageCellM;
        const bool inWater = height < depth;
        double east = 0, north = 0;
        CurrentAt(t, height, east, north);
        const double noiseMs = inWater ? 0.015 : 0.4;
        const double components[kBeams] = {east, north, 0.0, 0.0};
        for (int b = 0; b < kBeams; ++b) {
            const size_t i = size_t(b) * kAverageCells + c;
            f.velocities[i] = MmS((inWater ? components[b] : 0.0) + noiseMs * n(noise));
            const double surface = std::exp(-std::pow((height - depth) / kAverageCellM, 2));
            f.amplitudes[i] = Counts((inWater ? 170 - 4.5 * c : 60) + 70 * surface + 2 * n(noise));
            f.correlations[i] = Counts((inWater ? 92 - 0.6 * c : 25) + 3 * n(noise));
        }
    }
    return f;
}

// The sea state of the burst that starts at t: wind waves that grow into a
// storm, from a direction that turns with it.
SynthSea BurstSea(double t, unsigned seed) {
    const double storm = StormShare(t);
    const double hm0 = 0.45 + 1.6 * storm;
    const double tp = 5.5 + 3.5 * storm;
    const double towards = 200.0 + 50.0 * (t / (kDays * 86400.0));
    const double duration = kSamples / 2.0;
    return SynthSea::Jonswap(hm0, tp, 0.05, 0.45, duration, seed, towards).WithSpread(8.0);
}

void AddBurst(CRawRecordingWriter& w, double t, unsigned index) {
    SynthInstrument inst;
    inst.depthM = DepthAt(t);
    inst.mountingHeightM = kMountingM;
    inst.samplingRateCode = kSamplingRateCode;
    inst.samples = kSamples;
    inst.beams = kBeams;
    inst.headingDeg = kHeadingDeg;
    inst.coordinateSystem = kWaveCoordBeam;
    inst.cells = kBurstCells;
    inst.cellSizeM = kBurstCellM;
    inst.blankingM = kBurstBlankingM;
    double east = 0, north = 0;
    CurrentAt(t, inst.depthM / 2, east, north);
    inst.currentSpeedMs = std::hypot(east, north);
    inst.currentTowardsDeg = std::fmod(std::atan2(east, north) * 180 / kPi + 360.0, 360.0);
    inst.seed = 100 + index;
    const SynthBurst burst = SynthesiseBurst(BurstSea(t, 7 + index), inst);

    RawPingFields f;
    f.configBits = kRawHasArrays | kRawHasAltimeter | kRawHasAst;
    f.beams = kBeams;
    f.cells = kBurstCells;
    f.cellSize = static_cast<uint16_t>(kBurstCellM * 1000);
    f.blanking = static_cast<uint16_t>(kBurstBlankingM * 1000);
    f.soundSpeed = 14930;
    f.temperature = TemperatureAt(t);
    const size_t count = size_t(kBeams) * kBurstCells;
    f.velocities.assign(count, 0);
    f.amplitudes.assign(count, 0);
    f.correlations.assign(count, 0);
    const double step = 1.0 / burst.samplingHz;
    for (size_t s = 0; s < burst.profiles.size(); ++s) {
        const WaveLibSampleProfile& p = burst.profiles[s];
        SetTime(f, t + s * step);
        f.ensemble = static_cast<uint32_t>(s + 1);
        // The library's records are packed: their fields are read by value.
        const float pressureDbar = p.pressureDbar;
        f.pressure = static_cast<uint32_t>(std::lround(std::max(0.0f, pressureDbar) * 1000.0));
        SetAttitude(f, p.headingDeg, p.pitchDeg, p.rollDeg);
        f.altDistance = p.astDistanceM;
        f.astDistance = p.astDistanceM;
        f.astPressure = pressureDbar;
        for (int b = 0; b < kBeams; ++b)
            for (int c = 0; c < kBurstCells; ++c) {
                const size_t i = size_t(b) * kBurstCells + c;
                f.velocities[i] = p.velocityMmS[b][c];
                f.amplitudes[i] = p.amplitude[b][c];
                f.correlations[i] = p.correlation[b][c];
            }
        w.Ping(kRawBurstId, f);
    }
}

// The application as the documents' loads and the processing run read it
// while the data set is processed here: a data set being read into the
// demonstration's workspace, over the plan's whole span. It asks nothing and
// shows nothing.
class CDemoApp : public CQuietAppServices {
  public:
    explicit CDemoApp(COndrelGUIDoc* workspace) : m_pPrevious(SetApp(this)) {
        m_pWorkspaceDoc = workspace;
    }
    ~CDemoApp() override { SetApp(m_pPrevious); }

  private:
    CAppServices* m_pPrevious;
};

// The plan file read as the program reads a new data set (its current
// profiles and its waves, which set the wave parameters from the file),
// then processed into the processed file beside it.
bool ProcessDemoPlan(COndrelGUIDoc& workspace, const std::string& path) {
    CDemoApp app(&workspace);
    CSystemTime from, to;
    auto current = std::make_unique<CContTSDoc>();
    if (!current->OpenDataFile(path, {}, {}, from, to, nullptr)) return false;
    auto waves = std::make_unique<CBurstTSDoc>();
    if (current->HasWaveData() && !waves->OpenDataFile(path, {}, {}, from, to, nullptr))
        return false;
    return workspace.ProcessRawFile(nullptr);
}

}  // namespace

std::string DefaultDemoFolder() {
    fs::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = fs::path(home) / ".local" / "share";
    else
        base = fs::temp_directory_path();
    return (base / "Veskor" / "Marevisk" / "Demo").string();
}

bool WriteDemoDataSet(const std::string& folder, SDemoDataSet& out, std::string& error) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        error = "cannot make the folder " + folder + ": " + ec.message();
        return false;
    }
    out = SDemoDataSet{};
    out.rawPath = (fs::path(folder) / "Demo.qv3rt").string();
    out.workspacePath = (fs::path(folder) / "Demo.qpw").string();

    CRawRecordingWriter w;
    w.Config(DemoConfig());
    std::mt19937 noise(20240311);
    unsigned burst = 0;
    for (int t = 0; t < kDays * 86400; t += kAverageIntervalS) {
        w.Ping(kRawAverageId, AverageRecord(t, noise));
        if (t % kBurstIntervalS == 0) AddBurst(w, t, burst++);
    }
    if (!w.WriteFile(out.rawPath)) {
        error = "cannot write " + out.rawPath;
        return false;
    }

    std::vector<CDataFile> plans;
    if (!CFileConverter::SplitRawFile(out.rawPath, &plans, nullptr) || plans.empty()) {
        error = "the recording " + out.rawPath + " gave no plan files";
        return false;
    }
    for (const CDataFile& plan : plans) {
        out.planFiles.push_back(plan.m_path);
        // The burst plan holds current profiles and the waves.
        if (plan.m_type == 1 && out.dataPath.empty()) out.dataPath = plan.m_path;
    }
    if (out.dataPath.empty()) out.dataPath = out.planFiles.front();

    auto workspace = std::make_unique<COndrelGUIDoc>();
    if (!workspace->LocateDataFiles(out.dataPath)) {
        error = "the plan file " + out.dataPath + " was not found";
        return false;
    }
    // Processed, so that the workspace opens the raw and the processed data.
    if (!ProcessDemoPlan(*workspace, out.dataPath)) {
        error = "the plan file " + out.dataPath + " could not be processed";
        return false;
    }
    out.processedPath = workspace->GetProcessedFilePath();
    if (!workspace->OnSaveDocument(out.workspacePath)) {
        error = "cannot write " + out.workspacePath;
        return false;
    }
    return true;
}
