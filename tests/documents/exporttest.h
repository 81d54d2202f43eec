// Shared set-up of the export and report tests: a wave instrument's plan file and
// the processed file that a run writes from it (current ensembles and wave
// bursts from the project's fixture writers), in a scratch folder, read into
// a new workspace as the data documents' loads read them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/kvconf.h"
#include "core/memmapfile.h"
#include "documents/ondrelguidoc.h"
#include "platform/base/userprompt.h"
#include "tests/documents/recordingapp.h"
#include "tests/fixtures/classicfile.h"
#include "tests/fixtures/documents/processedfilewriter.h"
#include "tests/fixtures/fixtures.h"
#include "tests/fixtures/profilerecords.h"

// The instrument of the data set.
struct ExportSetup {
    int beams = 3;
    int cells = 4;
    uint16_t interval = 600;  // s between ensembles
    // The deployment model's cells along the beam, as the header gives them.
    double cellSize = 1.0;       // m
    double blankingCm = 50.0;    // cm
    uint16_t planFileFlags = 0;  // user word 466
};

inline ClassicBlocks ExportBlocks(const ExportSetup& s) {
    HeadBlockFields head = FixtureHeadFields(kFamilyWave);
    head.beams = static_cast<uint16_t>(s.beams);
    UserBlockFields u = FixtureUserFields(kFamilyWave);
    u.beams = static_cast<uint16_t>(s.beams);
    u.cells = static_cast<uint16_t>(s.cells);
    u.measurementInterval = s.interval;
    u.coordinateSystem = 0;       // ENU
    u.words.push_back({446, 2});  // wave samples per burst
    u.words.push_back({466, s.planFileFlags});
    return {MakeHardwareBlock(FixtureHardwareFields(kFamilyWave)), MakeHeadBlock(head, kFamilyWave),
            MakeUserBlock(u)};
}

// 2024-05-02 12:00:00 plus a number of seconds (below a day).
inline FixtureClock ExportClock(int seconds) {
    FixtureClock c{2024, 5, 2, 12, 0, 0};
    c.hour += seconds / 3600;
    c.minute = seconds / 60 % 60;
    c.second = seconds % 60;
    return c;
}

// One ensemble k: the profile record 0x20 with its sensor values, and what
// the quality library made of it. Velocities of beam b, cell c are
// (k + 1) * 100 + 10 * b + c mm/s; cell 2 is flagged; beam 1 of cell 1 is
// masked.
struct ExportEnsemble {
    FixtureBytes source;
    FixtureQcProfile qc;
};

inline ExportEnsemble MakeExportEnsemble(const ExportSetup& s, int k, int seconds) {
    FixtureProfile p(s.beams, s.cells);
    p.clock = ExportClock(seconds);
    p.pressure = 12345 + 1000 * static_cast<uint32_t>(k);  // 0.001 dbar
    for (int b = 0; b < s.beams; ++b)
        for (int c = 0; c < s.cells; ++c) {
            p.Vel(b, c) = static_cast<int16_t>(k * 10 + b + c);
            p.Amp(b, c) = static_cast<uint8_t>(40 + 2 * k + b + c);
        }
    ExportEnsemble e{FixtureProfileRecord(0x20, p)
                         .U16(12, 100)                                   // analog input 1
                         .U16(14, 121)                                   // battery, 0.1 V
                         .U16(16, 15012)                                 // sound speed
                         .U16(18, static_cast<uint16_t>(1234 + 10 * k))  // heading
                         .I16(20, -15)                                   // pitch
                         .I16(22, 20)                                    // roll
                         .I16(28, static_cast<int16_t>(1525))            // temperature
                         .Finish(),
                     FixtureQcProfile(s.beams, s.cells)};
    FixtureQcProfile& q = e.qc;
    for (int b = 0; b < s.beams; ++b)
        for (int c = 0; c < s.cells; ++c) {
            q.Vel(b, c) = static_cast<float>((k + 1) * 100 + 10 * b + c);
            q.Snr(b, c) = static_cast<float>(20 + k + b);
        }
    if (s.cells > 2) q.quality[2] = 1;
    if (s.beams > 1 && s.cells > 1) q.Vel(1, 1) = -9.0f;
    return e;
}

// Files of a folder by name.
inline std::set<std::string> FolderNames(const std::string& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        names.insert(e.path().filename().string());
    return names;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The lines of a text file that must end each with CR LF; a fault is
// reported and the text read as it is. The header reports end with the last
// column of a list, without a line end (lastOpen).
inline std::vector<std::string> CrLfLines(const std::string& text, bool lastOpen = false) {
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < text.size()) {
        const size_t lf = text.find('\n', from);
        if (lf == std::string::npos) {
            if (!lastOpen)
                ADD_FAILURE() << "text after the last line end: " << text.substr(from, 40);
            EXPECT_EQ(text.find('\r', from), std::string::npos);
            lines.push_back(text.substr(from));
            break;
        }
        EXPECT_TRUE(lf > from && text[lf - 1] == '\r')
            << "a line without CR LF: " << text.substr(from, lf - from);
        const size_t end = lf > from && text[lf - 1] == '\r' ? lf - 1 : lf;
        const std::string line = text.substr(from, end - from);
        EXPECT_EQ(line.find('\r'), std::string::npos) << line;
        lines.push_back(line);
        from = lf + 1;
    }
    return lines;
}

// Numbers that are no numbers must never reach a file.
inline void ExpectFiniteText(const std::string& text, const std::string& what) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_EQ(lower.find("nan"), std::string::npos) << what;
    EXPECT_EQ(lower.find("inf"), std::string::npos) << what;
}

// The first and last record times of a stream, as the data documents' loads
// set them.
inline void SetStreamTimes(CDataInfo& stream, const std::vector<uint8_t>& bytes, uint8_t id) {
    CKvDataBuffer cursor(bytes.data(), bytes.size(), 1, 4, 256);
    stream.SetRecordTimes(cursor.GetFirstRecordTime(id), cursor.GetLastRecordTime(id));
}

// PUV on the pressure spectrum, 0.02 to 0.05 Hz by 0.01 Hz: four
// frequencies, in the file's settings and in the workspace's parameters.
inline void UseExportWaveSettings(ProcessingSettingsValues& settings, CWaveProcParam& w) {
    settings.waveMethod = 1;
    settings.startFrequency = 0.02;
    settings.endFrequency = 0.05;
    settings.astStartFrequency = 0.02;
    settings.astEndFrequency = 0.05;
    settings.frequencyStep = 0.01;
    settings.spectrumType = 0;
    w.WaveMethod = 1;
    w.StartFrequency = w.AstStartFrequency = 0.02;
    w.EndFrequency = w.AstEndFrequency = 0.05;
    w.FrequencyStep = 0.01;
    w.SpectrumType = 0;
}

// The conf of the set's blocks with the processing settings, as the
// processed file's head holds it.
inline CKvConf ExportConf(const ExportSetup& setup, const ProcessingSettingsValues& settings) {
    CKvConf conf = CFixtureProcessedFile::ConfFromBlocks(ExportBlocks(setup));
    StoreProcessingSettings(conf, settings);
    return conf;
}

// The plan file with the ensembles' source records (unless plan is off), and
// the processed file with each followed by its profile and the bursts after
// them.
inline void WriteExportDataSet(const ExportSetup& setup, const ProcessingSettingsValues& settings,
                               const std::string& klp, const std::string& klb,
                               const std::vector<ExportEnsemble>& ensembles,
                               const std::vector<FixtureWaveBurst>& bursts = {}, bool plan = true) {
    const ClassicBlocks b = ExportBlocks(setup);
    CClassicFileWriter w(kFamilyWave);
    w.Hardware(b.hardware).Head(b.head).User(b.user);
    CFixtureProcessedFile processed(ExportConf(setup, settings));
    for (const ExportEnsemble& e : ensembles) {
        w.Bytes(e.source);
        processed.AddCurrentRecord(e.source, e.qc);
    }
    for (const FixtureWaveBurst& burst : bursts) processed.AddWaveBurst(burst);
    if (plan) {
        ASSERT_TRUE(w.WriteTo(klp));
    }
    ASSERT_TRUE(processed.WriteTo(klb));
}

// A header and the record span of its first stream, as the data documents'
// loads read them.
inline void LoadExportFileInfo(CFileInfo& info, const std::string& path, const ExportSetup& s) {
    const std::string text = ReadText(path);
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    info.m_path = path;
    ASSERT_TRUE(info.ReadHeader(bytes.data(), bytes.size())) << path;
    SetStreamTimes(info.m_stream1, bytes, 0x20);
    info.m_config.cellSize = s.cellSize;
    info.m_config.blankingCm = s.blankingCm;
}

// The data set read into a workspace: its files located, both headers and
// record spans read, the record objects set up.
inline void LoadExportDataSet(COndrelGUIDoc& doc, const std::string& path,
                              const ExportSetup& setup) {
    ASSERT_TRUE(doc.LocateDataFiles(path));
    if (doc.m_bRawFileFound) LoadExportFileInfo(doc.m_rawFileInfo, doc.GetRawFilePath(), setup);
    if (doc.m_bProcessedFileFound)
        LoadExportFileInfo(doc.m_processedFileInfo, doc.GetProcessedFilePath(), setup);
    // The record objects and both libraries, as an export prepares them.
    ASSERT_TRUE(doc.PrepareProcessing());
}

class CExportTest : public ::testing::Test {
  protected:
    CExportTest() {
        std::filesystem::create_directories(out);
        doc = app.NewWorkspace();
        UseExportWaveSettings(settings, doc->m_waveProcParam);
    }

    CKvConf Conf() const { return ExportConf(setup, settings); }
    void WriteDataSet(const std::vector<ExportEnsemble>& ensembles,
                      const std::vector<FixtureWaveBurst>& bursts = {}, bool plan = true) {
        WriteExportDataSet(setup, settings, klp, klb, ensembles, bursts, plan);
    }
    void Load(const std::string& path) { LoadExportDataSet(*doc, path, setup); }

    // The whole span of the test's records.
    static COleDateTime From() { return COleDateTime(2024, 5, 2, 0, 0, 0); }
    static COleDateTime To() { return COleDateTime(2024, 5, 2, 23, 59, 59); }

    bool ExportCurrent(uint32_t flags, int interpolation = 0, int rawPings = 0,
                       const std::string& folder = {}) {
        return doc->WriteProcessedCurrentExport(From(), To(), folder.empty() ? out : folder, 1,
                                                interpolation, rawPings, 0, ";", flags,
                                                [this](int p) { progress.push_back(p); });
    }
    bool ExportWaves(uint32_t flags, const COleDateTime& from = From(),
                     const COleDateTime& to = To()) {
        return doc->WriteProcessedWaveExport(from, to, out, 1, 0, 0, 0, ";", flags,
                                             [this](int p) { progress.push_back(p); });
    }

    std::string Out(const std::string& suffix) const { return out + "/deploy" + suffix; }

    CRecordingApp app;
    CScriptedPrompt prompt;
    CScratchDir dir;
    ExportSetup setup;
    ProcessingSettingsValues settings;
    const std::string klp = dir.File("deploy.klp");
    const std::string klb = dir.File("deploy.klb");
    const std::string out = dir.File("out");
    COndrelGUIDoc* doc = nullptr;
    std::vector<int> progress;
};
