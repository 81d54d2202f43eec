// Writes the starting corpus of kvfile_fuzz: data files of every family as
// the project's own classic file writer makes them, whole and with a block
// missing, moved, damaged or put in another order, and plan files that open
// with the 66-byte plan header. Each file starts with the fuzz target's two
// choice bytes.
#include <string>
#include <vector>

#include "fuzz/seedsupport.h"
#include "tests/fixtures/blockwriter.h"
#include "tests/fixtures/classicfile.h"
#include "tests/fixtures/planheaderwriter.h"
#include "tests/fixtures/profilerecords.h"
#include "tests/fixtures/recordwriter.h"

namespace {

constexpr int kProfiler = 2;  // the family of the .hbf files

// The fuzz target's extension index of each family.
constexpr uint8_t kExtensionOfFamily[] = {0, 2, 1, 7, 4, 6, 3};

// Two profiles and a point record with clocks a minute apart, so that the
// first and last record times differ.
void AddRecords(CClassicFileWriter& w, int family) {
    const FixtureFamilyTraits& t = FixtureFamily(family);
    for (int i = 0; i < 2; ++i) {
        FixtureProfile p(t.beams, t.cells);
        p.clock.minute = i;
        for (int c = 0; c < t.cells; ++c) p.Vel(0, c) = static_cast<int16_t>(10 * c + i);
        w.Record(FixtureProfileRecord(0x21, p));
    }
    FixtureProfile point(3, 1);
    point.clock.minute = 2;
    w.Record(FixturePointRecord(0x01, point, 3));
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    if (!seedsupport::CorpusFolder(argc, argv, dir)) return 2;
    std::vector<std::pair<std::string, FixtureBytes>> seeds;
    auto add = [&](const std::string& name, uint8_t mode, uint8_t again, const FixtureBytes& file) {
        FixtureBytes s = {mode, again};
        s.insert(s.end(), file.begin(), file.end());
        seeds.push_back({name, s});
    };

    for (int family = 0; family <= 6; ++family) {
        const uint8_t ext = kExtensionOfFamily[family];
        const std::string f = "family" + std::to_string(family);
        CClassicFileWriter whole(family);
        AddRecords(whole, family);
        add(f, ext | 0x10 | 0x20, 0x0F, whole.Build());

        CClassicFileWriter noUser(family);
        noUser.DropUser();
        AddRecords(noUser, family);
        add(f + "_nouser", ext | 0x10 | 0x20 | 0x40 | 0x80, 0x80, noUser.Build());
    }
    {
        CClassicFileWriter moved(kProfiler);
        moved.Lead(37).HeadFirst();
        AddRecords(moved, kProfiler);
        add("moved", 1 | 0x20 | 0x40 | 0x80, 0x80 | 0x0B, moved.Build());
    }
    {
        CClassicFileWriter noHead(kProfiler);
        noHead.DropHead().DropHardware();
        AddRecords(noHead, kProfiler);
        add("nohead", 1 | 0x20 | 0x40 | 0x80, 0x80, noHead.Build());
    }
    {
        // A user block whose checksum no longer holds.
        CClassicFileWriter damaged(kProfiler);
        FixtureBlock user = MakeClassicBlocks(kProfiler).user;
        user[100] ^= 0x5A;
        damaged.User(user);
        AddRecords(damaged, kProfiler);
        add("damaged", 1 | 0x10 | 0x20 | 0x40 | 0x80, 0x80 | 0x09, damaged.Build());
    }
    for (uint16_t beams : {uint16_t{3}, uint16_t{4}}) {
        PlanHeaderFields h = DefaultPlanHeaderFields();
        h.beams = beams;
        h.cells = 4;
        FixtureBytes file = MakePlanHeader(h);
        for (int i = 0; i < 3; ++i) {
            FixtureProfile p(beams, 4);
            p.clock.second = i;
            AppendRecord(file, FixturePingRecord(p, i + 1).Finish());
        }
        add("planheader" + std::to_string(beams), 7 | 0x10, 0x07, file);
    }

    for (const auto& [name, bytes] : seeds)
        if (!seedsupport::WriteSeed(dir, name, bytes)) return 1;
    return 0;
}
