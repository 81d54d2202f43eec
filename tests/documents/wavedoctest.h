// Shared helpers of the wave documents' tests: plan files of the classic
// wave instrument with bursts of known values, processed files of known
// wave results, extracted plan files of synthetic seas, and a test base with
// the recording application and its workspace.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "conversion/fileconverter.h"
#include "documents/bursttsdoc.h"
#include "documents/bursttsprocdoc.h"
#include "documents/mappedread.h"
#include "documents/ondrelguidoc.h"
#include "platform/base/userprompt.h"
#include "tests/documents/recordingapp.h"
#include "tests/fixtures/classicfile.h"
#include "tests/fixtures/documents/planfilewriter.h"
#include "tests/fixtures/documents/processedfilewriter.h"
#include "tests/fixtures/fixtures.h"
#include "tests/fixtures/synthrecording.h"
#include "tests/fixtures/waverecords.h"

namespace wavedoctest {

// A copy of a packed field for the test macros.
template <class T>
constexpr T Val(T v) {
    return v;
}

inline CSystemTime TimeOf(const FixtureClock& c) { return FixtureTime(c); }

inline double DateOf(const FixtureClock& c) { return TimeOf(c).ToVariantTimeMs(); }

// Hardware, head and user blocks of the classic wave instrument with its
// wave settings: bursts every `interval` s of `samples` samples, wave mode
// word (its bits 0 and 6 give the sampling-rate code), surface tracking by
// the option word, and further user words.
struct SWaveBlocks {
    int interval = 3600;
    int samples = 8;
    uint16_t waveMode = 0;
    bool ast = false;
    std::vector<std::pair<size_t, uint16_t>> words;
};

inline ClassicBlocks MakeWaveBlocks(const SWaveBlocks& s) {
    HardwareBlockFields hw = FixtureHardwareFields(kFamilyWave);
    if (s.ast) hw.optionWord = kOptionAst;
    UserBlockFields u = FixtureUserFields(kFamilyWave);
    u.waveInterval = static_cast<uint32_t>(s.interval);
    u.modeBits = static_cast<uint16_t>(u.modeBits | 0x2);  // wave measurement on
    u.words.push_back({446, static_cast<uint16_t>(s.samples)});
    u.words.push_back({436, s.waveMode});
    for (const auto& w : s.words) u.words.push_back(w);
    return {MakeHardwareBlock(hw), MakeHeadBlock(FixtureHeadFields(kFamilyWave), kFamilyWave),
            MakeUserBlock(u)};
}

// The processing settings that a run stores in the user block: method 4,
// 0.02-0.49 Hz, surface tracking 0.02-0.99 Hz, step 0.01 Hz.
inline std::vector<std::pair<size_t, uint16_t>> ProcessingWords(uint16_t method = 4) {
    return {{384, method}, {386, 20}, {388, 490}, {390, 20}, {392, 990},
            {394, 10},     {402, 64}, {404, 2},   {406, 31}};
}

// A plan file of the classic wave instrument: burst k (0-based, one per
// interval from start) has header values that tell it apart (battery
// 10.0 + k V, heading k degrees) and `written` samples whose pressure is
// k + 0.01 i dbar and whose velocities are (100 k + i) mm/s in beam 1.
struct SClassicBurstPlan {
    SWaveBlocks blocks;
    int bursts = 5;
    std::set<int> missing;  // bursts without records
    int announced = 8;      // samples in each header
    int written = 8;        // sample records after each header
    int cells = 2;
    uint8_t sampleId = 0x39;
    FixtureClock start{2020, 5, 1, 0, 0, 0};
};

struct SWrittenPlan {
    std::string path;
    std::vector<size_t> headerOffsets;  // per burst; 0 for a missing one
    std::vector<FixtureClock> clocks;   // per burst
};

inline FixtureBytes BurstSampleRecord(uint8_t id, int burst, int i, int cells) {
    if (id == 0x39) {
        FixtureWaveSample s;
        s.beams = 4;
        s.cells = cells;
        s.pressure = static_cast<float>(burst + 0.01 * i);
        s.astDistance = 5.0f + 0.001f * static_cast<float>(i);
        s.astQuality = static_cast<uint16_t>(i % 3);
        s.leDistance = 4.0f;
        s.leQuality = 7;
        for (int b = 0; b < 4; ++b)
            for (int c = 0; c < cells; ++c) {
                s.velocity.push_back(static_cast<int16_t>(b == 0 ? 100 * burst + i : 1));
                s.amplitude.push_back(static_cast<uint8_t>(60 + b));
                s.correlation.push_back(static_cast<uint8_t>(90 - b));
            }
        return WaveSampleRecord(s);
    }
    FixtureClassicWaveSample s;
    s.pressure = static_cast<uint16_t>(1000 * burst + 10 * i);
    s.distance = static_cast<uint16_t>(5000 + i);
    s.velocity[0] = static_cast<int16_t>(100 * burst + i);
    s.amplitude[0] = 60;
    s.amplitude[3] = static_cast<uint8_t>(i % 3);
    return ClassicWaveSampleRecord(id, s);
}

inline SWrittenPlan WriteClassicWavePlan(const std::string& path, const SClassicBurstPlan& p) {
    const ClassicBlocks blocks = MakeWaveBlocks(p.blocks);
    CClassicFileWriter w(kFamilyWave);
    w.Hardware(blocks.hardware).Head(blocks.head).User(blocks.user);
    const size_t head = blocks.hardware.size() + blocks.head.size() + blocks.user.size();
    CRecordStream records;
    SWrittenPlan out;
    out.path = path;
    for (int k = 0; k < p.bursts; ++k) {
        const FixtureClock c =
            FixtureClockAfter(p.start, static_cast<int64_t>(k) * p.blocks.interval);
        out.clocks.push_back(c);
        if (p.missing.count(k)) {
            out.headerOffsets.push_back(0);
            continue;
        }
        FixtureWaveHeader h;
        h.clock = c;
        h.samples = static_cast<uint16_t>(p.announced);
        h.cells = static_cast<uint16_t>(p.cells);
        h.battery = static_cast<uint16_t>(100 + k);
        h.heading = static_cast<uint16_t>(100 * k);
        h.minPressure = static_cast<uint16_t>(1000 * k);
        h.maxPressure = static_cast<uint16_t>(1000 * k + 500);
        out.headerOffsets.push_back(head + records.AddBytes(WaveHeaderRecord(h)));
        for (int i = 0; i < p.written; ++i)
            records.AddBytes(BurstSampleRecord(p.sampleId, k, i, p.cells));
    }
    w.Bytes(records.Bytes());
    EXPECT_TRUE(w.WriteTo(path));
    return out;
}

// A processed burst whose parameters tell it apart: Hm0 1 + 0.1 k m, Tp
// 8 + k s; its pressure spectrum 0.1 m^2/Hz at every frequency of the axes,
// the surface-tracking one 0.2 (when ast).
inline FixtureWaveBurst ProcessedBurst(const FixtureClock& c, int k, bool ast = true) {
    FixtureWaveBurst b;
    b.clock = c;
    b.parameters.hm0 = 1.0f + 0.1f * static_cast<float>(k);
    b.parameters.tp = 8.0f + static_cast<float>(k);
    b.parameters.dirTp = 90.0f;
    b.parameters.sprTp = 30.0f;
    b.parameters.spec = ast ? 3 : 0;
    b.parameters.cellPos = 8.5f;
    b.current.polar = 1;
    b.spectrum.present = static_cast<uint8_t>(ast ? 0x05 : 0x01);
    b.spectrum.frequencies = 48;
    b.spectrum.astFrequencies = ast ? 98 : 0;
    // A stored word v stands for v x multiplier x 0.0001 / 65535 m^2/Hz.
    b.scaled.multiplier[0] = 65535;
    b.scaled.multiplier[2] = 65535;
    for (int i = 0; i < kWaveLibSpectrumValues; ++i) {
        b.scaled.pressure[i] = 1000;
        b.scaled.velocity[i] = 0xFFFF;
    }
    for (int i = 0; i < kWaveLibAstScaledValues; ++i) b.scaled.ast[i] = 2000;
    // A distribution's coefficients, so that the library can spread them.
    for (int i = 0; i < 48; ++i) {
        b.spectrum.values[kWaveArrayA1][i] = 0.5f;
        b.spectrum.values[kWaveArrayB1][i] = 0.0f;
        b.spectrum.values[kWaveArrayA2][i] = 0.2f;
        b.spectrum.values[kWaveArrayB2][i] = 0.0f;
    }
    return b;
}

// A processed file of the classic wave instrument (settings of method
// `method`) with the given bursts.
inline bool WriteProcessedFile(const std::string& path, const std::vector<FixtureWaveBurst>& bursts,
                               SWaveBlocks blocks = {}, uint16_t method = 4) {
    for (const auto& w : ProcessingWords(method)) blocks.words.push_back(w);
    CFixtureProcessedFile f(CFixtureProcessedFile::ConfFromBlocks(MakeWaveBlocks(blocks)));
    for (const FixtureWaveBurst& b : bursts) f.AddWaveBurst(b);
    return f.WriteTo(path);
}

// A raw recording of the seas (one burst each interval from start) by the
// instrument, extracted: the burst plan file's path ("" when none).
inline std::string ExtractSynthPlan(const CScratchDir& dir, const SynthInstrument& inst,
                                    const std::vector<SynthSea>& seas, int interval,
                                    const FixtureClock& start) {
    CRawRecordingWriter w;
    w.Config(SynthWaveConfig(inst, interval));
    for (size_t k = 0; k < seas.size(); ++k) {
        SynthInstrument one = inst;
        one.seed = inst.seed + static_cast<unsigned>(k);
        AddSynthBurst(w, SynthesiseBurst(seas[k], one),
                      FixtureClockAfter(start, static_cast<int64_t>(k) * interval));
    }
    const std::string raw = dir.File("synth.qv3rt");
    if (!w.WriteFile(raw)) return "";
    std::vector<CDataFile> plans;
    if (!CFileConverter::ExtractPlans(raw, 0, 1, &plans, nullptr)) return "";
    for (const CDataFile& d : plans)
        if (d.m_type == kPlanBurst && d.m_waveFlag) return d.m_path;
    return "";
}

// A view that counts the updates its document sends.
class CCountingView : public CView {
  public:
    void OnUpdate(CView*, int64_t hint, void*) override { hints.push_back(hint); }
    std::vector<int64_t> hints;
};

// The recording application with a workspace, a scripted prompt and a
// scratch folder.
class WaveDocTest : public ::testing::Test {
  protected:
    void SetUp() override {
        workspace = app.NewWorkspace();
        app.m_log.clear();
    }
    // Opens a document on a file with the whole span.
    bool Open(CBurstTSDoc& doc, const std::string& path) {
        CSystemTime from, to;
        return doc.OpenDataFile(path, CSystemTime(), CSystemTime(), from, to);
    }
    int CountLog(const std::string& line) const {
        int n = 0;
        for (const std::string& l : app.m_log) n += l == line;
        return n;
    }

    CRecordingApp app;
    CScriptedPrompt prompt;
    COndrelGUIDoc* workspace = nullptr;
    CScratchDir dir;
};

}  // namespace wavedoctest
