// Shared by the tests of the data graphs and views: the demonstration data
// set (written and processed once per test program), the documents of its
// data set opened as the open-data road opens them, and small fixture plans
// of known values.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "documents/burstpipeline.h"
#include "documents/bursttsdoc.h"
#include "documents/bursttsprocdoc.h"
#include "documents/burstvalues.h"
#include "documents/conttsdoc.h"
#include "documents/ondrelguidoc.h"
#include "platform/base/userprompt.h"
#include "tests/documents/recordingapp.h"
#include "tests/fixtures/currentplanfile.h"
#include "tests/fixtures/fixtures.h"
#include "tools/demo/demodataset.h"

namespace datatest {

// The demonstration data set's burst plan (current profiles and waves) and
// its processed file.
struct SDemoFiles {
    std::string plan;
    std::string processed;
};

template <class Doc>
bool OpenWhole(Doc& doc, const std::string& path) {
    CSystemTime from, to;
    return doc.OpenDataFile(path, CSystemTime(), CSystemTime(), from, to, nullptr);
}

inline const SDemoFiles& DemoFiles() {
    static CScratchDir dir;
    static const SDemoFiles files = [] {
        SDemoFiles f;
        SDemoDataSet set;
        std::string error;
        EXPECT_TRUE(WriteDemoDataSet(dir.File("demo"), set, error)) << error;
        f.plan = set.dataPath;
        CRecordingApp app;
        COndrelGUIDoc* ws = app.NewWorkspace();
        EXPECT_TRUE(ws->LocateDataFiles(f.plan));
        // The run works on what the data read of the road gave the workspace.
        CContTSDoc current;
        CBurstTSDoc raw;
        EXPECT_TRUE(OpenWhole(current, f.plan));
        EXPECT_TRUE(OpenWhole(raw, f.plan));
        EXPECT_TRUE(ws->ProcessRawFile(nullptr, ProcessingRunOptions{4}));
        f.processed = ws->GetProcessedFilePath();
        return f;
    }();
    return files;
}

// The recording application with a workspace on the demonstration data
// set, and its four data documents.
struct SDemoDocs {
    SDemoDocs() {
        ws = app.NewWorkspace();
        EXPECT_TRUE(ws->LocateDataFiles(DemoFiles().plan));
        EXPECT_TRUE(OpenWhole(current, DemoFiles().plan));
        EXPECT_TRUE(OpenWhole(raw, DemoFiles().plan));
        EXPECT_TRUE(OpenWhole(processed, DemoFiles().processed));
        // The burst indices, as the time-series views' first loads build them.
        const int ids[] = {kWaveBattery};
        EXPECT_GT(raw.GetTimeSeries(CBurstTSDoc::kRawIndexType, 1, ids, nullptr, nullptr), 0);
        EXPECT_GT(
            processed.GetTimeSeries(CBurstTSDoc::kProcessedIndexType, 1, ids, nullptr, nullptr), 0);
    }
    CRecordingApp app;
    COndrelGUIDoc* ws = nullptr;
    CScriptedPrompt prompt;
    CContTSDoc current;
    CBurstTSDoc raw;
    CBurstTSProcDoc processed;
};

// A classic current plan of known values: profile i at minute i (but for
// the minutes left out), cell c of beam 1 at 100 (i + 1) + 10 c mm/s.
struct SCurrentPlan {
    int beams = 3;
    int cells = 4;
    std::vector<int> minutes = {0, 1, 2, 3, 4, 5};
};

inline std::string WriteCurrentPlan(const CScratchDir& dir, const SCurrentPlan& p,
                                    const std::string& name = "current.klp") {
    FixtureCurrentPlan plan;
    plan.beams = p.beams;
    plan.cells = p.cells;
    plan.measurementInterval = 60;
    CCurrentPlanWriter w(plan);
    for (size_t k = 0; k < p.minutes.size(); ++k) {
        const int i = static_cast<int>(k);
        FixtureProfile profile(p.beams, p.cells);
        for (int b = 0; b < p.beams; ++b)
            for (int c = 0; c < p.cells; ++c) {
                profile.Vel(b, c) = static_cast<int16_t>(b == 0 ? 100 * (i + 1) + 10 * c : 0);
                profile.Amp(b, c) = static_cast<uint8_t>(60 + c);
            }
        profile.clock.hour = 12;
        profile.clock.minute = p.minutes[k];
        FixtureSensorWords s;
        s.temperature = static_cast<int16_t>(1000 + i);
        w.Profile(profile, s);
    }
    const std::string path = dir.File(name);
    EXPECT_TRUE(w.WriteTo(path));
    return path;
}

}  // namespace datatest
