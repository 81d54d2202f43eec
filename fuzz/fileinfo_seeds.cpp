// Writes the starting corpus of fileinfo_fuzz: headers that the reader
// accepts, built by the project's own fixture writers, so that the fuzzer
// starts behind the frame and checksum checks. Each file starts with the
// fuzz target's mode byte.
#include <string>
#include <vector>

#include "fuzz/seedsupport.h"
#include "tests/fixtures/blockwriter.h"
#include "tests/fixtures/configtext.h"
#include "tests/fixtures/planheaderwriter.h"
#include "tests/fixtures/qv3rtwriter.h"
#include "tests/fixtures/recordwriter.h"

namespace {
// Joins the blocks without padding, hardware first, then head, then user. The newer plan relies on
// this, as its text record is appended directly behind the user block.
std::vector<uint8_t> Concat(const ClassicBlocks& b) {
    std::vector<uint8_t> f = b.hardware;
    f.insert(f.end(), b.head.begin(), b.head.end());
    f.insert(f.end(), b.user.begin(), b.user.end());
    return f;
}
}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    if (!seedsupport::CorpusFolder(argc, argv, dir)) return 2;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
    for (int family = 0; family <= 6; ++family)
        seeds.push_back({"family" + std::to_string(family), Concat(MakeClassicBlocks(family))});

    ClassicBlocks newer = MakeClassicBlocks(3);
    // Starting from the fields of family 3 keeps the new hardware block in line with the head and
    // user blocks it joins; only the serial changes. The block has to be replaced before Concat
    // copies the bytes.
    HardwareBlockFields hw = FixtureHardwareFields(3);
    hw.serial = "QV3RTWA";
    newer.hardware = MakeHardwareBlock(hw);
    std::vector<uint8_t> plan = Concat(newer);
    const std::vector<uint8_t> text = CQv3rtWriter::StringRecord(0x10, Qv3rtConfigTextSample());
    plan.insert(plan.end(), text.begin(), text.end());
    seeds.push_back({"newerplan", plan});

    ClassicBlocks hr = MakeClassicBlocks(2);
    HardwareBlockFields hrw = FixtureHardwareFields(2);
    hrw.optionWord = 0x6767;
    hr.hardware = MakeHardwareBlock(hrw);
    seeds.push_back({"highres", Concat(hr)});

    PlanHeaderFields four = DefaultPlanHeaderFields();
    four.beams = 4;
    seeds.push_back({"planheader3", MakePlanHeader(DefaultPlanHeaderFields())});
    seeds.push_back({"planheader4", MakePlanHeader(four)});

    for (auto& [name, bytes] : seeds) {
        // Bit 0 switches checksum verification, so each seed is stored with it off and on, as in
        // newerplan_0 and newerplan_1. Neither value sets 0x80, so these seeds enter through the
        // full header read.
        for (uint8_t mode : {uint8_t{0}, uint8_t{1}}) {
            // The braces make one element holding the mode; parentheses would make that many zero
            // bytes instead, and none for mode 0.
            std::vector<uint8_t> f{mode};
            f.insert(f.end(), bytes.begin(), bytes.end());
            if (!seedsupport::WriteSeed(dir, name + "_" + std::to_string(mode), f)) return 1;
        }
    }
    return 0;
}
