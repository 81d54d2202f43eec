// The demonstration data set: a small synthetic deployment that a newcomer
// opens to see the program at work. Three days of a wave-measuring current
// profiler on a 12 m deep site: a current profile every ten minutes with a
// tidal current, and an hourly burst of waves that build up to a storm and
// calm down again. The raw recording is split into its plan files as the
// program splits it, the burst plan is processed as the program processes
// it, and a workspace names the burst plan's data set, raw and processed.
//
// It is written with the tests' own writers of synthetic recordings, so it
// holds nothing taken from a real instrument.
#pragma once

#include <string>
#include <vector>

struct SDemoDataSet {
    std::string rawPath;                 // the raw recording (.qv3rt)
    std::vector<std::string> planFiles;  // the plan files it was split into
    std::string dataPath;                // the plan file the workspace opens
    std::string processedPath;           // its processed file (.klb)
    std::string workspacePath;           // the workspace (.qpw)
};

// Writes the data set into folder (made when missing). False when a file
// cannot be written; error says why.
bool WriteDemoDataSet(const std::string& folder, SDemoDataSet& out, std::string& error);

// The folder of the demonstration data under the user's data folder
// ($XDG_DATA_HOME, else ~/.local/share), where the program keeps its own.
std::string DefaultDemoFolder();
