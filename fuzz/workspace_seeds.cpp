// Writes the starting corpus of workspace_fuzz: workspace files saved after
// a load of the fixture writer's files (an empty workspace, one with every
// document kind, and one with long paths), so that the fuzzer starts from
// files the program itself writes.
#include <cstdio>
#include <string>
#include <vector>

#include "documents/ondrelguidoc.h"
#include "fuzz/seedsupport.h"
#include "tests/documents/recordingapp.h"
#include "tests/fixtures/documents/workspacefixture.h"
#include "tests/fixtures/recordwriter.h"

namespace {

// The file as the program saves it after reading it.
bool RoundTrip(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& out) {
    CRecordingApp app;
    AddStandInTemplates(app.m_templates);
    COndrelGUIDoc* ws = app.NewWorkspace();
    try {
        CArchive in(bytes.data(), bytes.size());
        ws->Serialize(in);
        CArchive saved;
        ws->Serialize(saved);
        out = saved.Bytes();
        return true;
    } catch (const CArchiveError&) {
        return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    if (!seedsupport::CorpusFolder(argc, argv, dir)) return 2;
    CStandInWorkspaceKinds kinds;
    FixtureWorkspace longPaths = SampleFixtureWorkspace();
    longPaths.dataFilePath = "/" + std::string(300, 'd') + ".klp";
    longPaths.blocks[0][0].url = std::string(70000, 'u');
    const std::pair<const char*, FixtureWorkspace> seeds[] = {
        {"empty", FixtureWorkspace{}},
        {"sample", SampleFixtureWorkspace()},
        {"longpaths", longPaths},
    };
    for (const auto& [name, w] : seeds) {
        std::vector<uint8_t> saved;
        if (!RoundTrip(WriteFixtureWorkspace(w).bytes, saved)) {
            std::fprintf(stderr, "seed %s does not read\n", name);
            return 1;
        }
        if (!seedsupport::WriteSeed(dir, name, saved)) return 1;
    }
    return 0;
}
