// What the seed writers share: the corpus folder from the command line and
// the writing of one seed file into it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/fixtures/recordwriter.h"

namespace seedsupport {

// The corpus folder named on the command line; false, with the usage
// printed, when there is none.
inline bool CorpusFolder(int argc, char** argv, std::string& dir) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return false;
    }
    dir = argv[1];
    return true;
}

// Writes the seed "seed_<name>" into the folder.
inline bool WriteSeed(const std::string& dir, const std::string& name,
                      const std::vector<uint8_t>& bytes) {
    return WriteFixtureFile(dir + "/seed_" + name, bytes);
}

}  // namespace seedsupport
