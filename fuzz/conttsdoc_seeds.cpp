// Writes the starting corpus of conttsdoc_fuzz: plan files of a classic
// profiler and of a newer instrument (pings in ensembles, and pings of an
// instrument that does not average them), and a processed file of pings
// each followed by its processed profile, built by the project's own
// fixture writers. Each file starts with the fuzz target's mode byte.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/seedsupport.h"
#include "tests/fixtures/currentplanfile.h"
#include "tests/fixtures/profilerecords.h"

namespace {

constexpr int kBeams = 3;
constexpr int kCells = 4;

FixtureProfile Profile(int i, int seconds) {
    FixtureProfile p(kBeams, kCells);
    for (int b = 0; b < kBeams; ++b)
        for (int c = 0; c < kCells; ++c) {
            p.Vel(b, c) = static_cast<int16_t>(100 * (i + 1) + 10 * c + b);
            p.Amp(b, c) = static_cast<uint8_t>(50 + i + c);
            p.Corr(b, c) = static_cast<uint8_t>(80 - c);
        }
    p.clock.minute = seconds / 60 % 60;
    p.clock.second = seconds % 60;
    p.millis = 250;
    return p;
}

FixtureCurrentPlan Plan(bool newer, bool suffixA) {
    FixtureCurrentPlan plan;
    plan.newer = newer;
    plan.serialSuffixA = suffixA;
    plan.beams = kBeams;
    plan.cells = kCells;
    plan.measurementInterval = 60;
    return plan;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    if (!seedsupport::CorpusFolder(argc, argv, dir)) return 2;
    std::vector<std::pair<std::string, FixtureBytes>> seeds;

    CCurrentPlanWriter classic(Plan(false, false));
    for (int i : {0, 1, 2, 5, 6}) classic.Profile(Profile(i, 60 * i));
    seeds.push_back({"classic", classic.Build()});

    CCurrentPlanWriter pings(Plan(true, false));
    CCurrentPlanWriter single(Plan(true, true));
    CCurrentPlanWriter processed(Plan(true, false));
    for (int k = 0; k < 3; ++k) {
        single.Ping(Profile(k, 60 * k), 1);
        for (int j = 0; j < 3; ++j) {
            const FixtureProfile p = Profile(3 * k + j, 60 * k + j);
            pings.Ping(p, j + 1);
            processed.Ping(p, j + 1);
            FixtureProcessedProfile q(kBeams, kCells);
            q.clock = p.clock;
            q.millis = p.millis;
            q.quality[1] = k == 1 ? 1 : 3;
            q.velocity[0] = -32768;
            processed.Bytes(FixtureProcessedRecord(q).Finish());
        }
    }
    seeds.push_back({"pings", pings.Build()});
    seeds.push_back({"single", single.Build()});
    seeds.push_back({"processed", processed.Build()});

    // Mode: bit 0 the processed document, bit 1 data gaps shown, bit 2 the
    // checksums made valid, bits 3-7 the span in minutes.
    for (auto& [name, bytes] : seeds) {
        for (uint8_t mode : {uint8_t{0x50}, uint8_t{0x57}, uint8_t{0x02}}) {
            FixtureBytes f{mode};
            f.insert(f.end(), bytes.begin(), bytes.end());
            if (!seedsupport::WriteSeed(dir, name + "_" + std::to_string(mode), f)) return 1;
        }
    }
    return 0;
}
