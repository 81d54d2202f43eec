// Writes the demonstration data set and prints the path of its workspace.
//
//   marevisk_demo [FOLDER]
//
// Without a folder it writes under the user's data folder.
#include <cstdio>
#include <string>

#include "tools/demo/demodataset.h"

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : DefaultDemoFolder();
    SDemoDataSet set;
    std::string error;
    if (!WriteDemoDataSet(folder, set, error)) {
        std::fprintf(stderr, "marevisk_demo: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", set.workspacePath.c_str());
    return 0;
}
