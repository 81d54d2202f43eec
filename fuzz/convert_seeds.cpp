// Writes the starting corpus of convert_fuzz: record sequences of the kinds
// the conversion handles, built by the project's own fixture writers and
// encoded as the fuzz target reads them (two flag bytes, a mode byte, then
// per record its id, its size in words over 10 bits and its body).
#include <string>
#include <vector>

#include "fuzz/seedsupport.h"
#include "tests/fixtures/profilerecords.h"
#include "tests/fixtures/recordwriter.h"

namespace {

// One record as the fuzz target's three header bytes and the body between
// the classic header and the checksum word.
void Encode(std::vector<uint8_t>& out, const FixtureBytes& record) {
    if (record.size() < 6) return;
    const size_t words = record.size() / 2;
    out.push_back(record[1]);
    out.push_back(static_cast<uint8_t>(words & 0xFF));
    out.push_back(static_cast<uint8_t>((words >> 8) & 0x03));
    out.insert(out.end(), record.begin() + 4, record.end() - 2);
}

std::vector<uint8_t> Seed(uint16_t flags, uint8_t mode, const std::vector<FixtureBytes>& records) {
    std::vector<uint8_t> s = {static_cast<uint8_t>(flags & 0xFF), static_cast<uint8_t>(flags >> 8),
                              mode};
    for (const FixtureBytes& r : records) Encode(s, r);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    if (!seedsupport::CorpusFolder(argc, argv, dir)) return 2;
    std::vector<std::vector<uint8_t>> seeds;
    std::vector<FixtureBytes> profiles;
    for (int i = 0; i < 4; ++i) {
        FixtureProfile p(3, 4);
        p.clock.second = i * 5;
        p.Vel(0, 1) = static_cast<int16_t>(100 * i);
        profiles.push_back(FixtureProfileRecord(0x21, p).U8(25, 0x30).Finish());
    }
    // Mode: bit 0 sentences, bits 1-3 the file kind (0 .hbf, 1 .klp, 2 .zdc).
    seeds.push_back(Seed(0x7FFF, 0x00, profiles));
    seeds.push_back(Seed(0x3FFF, 0x01, profiles));
    std::vector<FixtureBytes> pings;
    for (int e : {1, 2, 1, 2}) {
        FixtureProfile p(4, 3);
        p.clock.second = e;
        pings.push_back(FixtureAveragedProfileRecord(p).Finish());
    }
    seeds.push_back(Seed(0x7FFF, 0x03, pings));
    std::vector<FixtureBytes> velocimeter;
    FixtureClock clock;
    velocimeter.push_back(CRecordBuilder(0x12, 42).Clock(clock).U16(10, 3).Finish());
    velocimeter.push_back(CRecordBuilder(0x11, 28).Clock(clock).U16(12, 15000).Finish());
    for (uint8_t c = 0; c < 3; ++c) {
        FixtureProfile p(3, 1);
        velocimeter.push_back(FixtureVelocimeterRecord(c, p).Finish());
        velocimeter.push_back(CRecordBuilder(0x71, 50).U8(4, 0xC2).Finish());
    }
    seeds.push_back(Seed(0x7FFF, 0x04, velocimeter));
    // Dozens of records: long runs of profiles with gaps, and of pings of
    // several bursts, as a deployment has them.
    std::vector<FixtureBytes> many;
    for (int i = 0; i < 40; ++i) {
        FixtureProfile p(3, 4);
        p.clock.minute = i / 6;
        p.clock.second = (i * 10 + (i % 7 == 3 ? 5 : 0)) % 60;
        for (int c = 0; c < 4; ++c) p.Vel(c % 3, c) = static_cast<int16_t>(37 * i - 11 * c);
        many.push_back(FixtureProfileRecord(0x21, p).U8(25, i % 2 ? 0x31 : 0x30).Finish());
    }
    seeds.push_back(Seed(0x7FFF, 0x00, many));
    std::vector<FixtureBytes> bursts;
    for (int i = 0; i < 36; ++i) {
        FixtureProfile p(4, 3);
        p.clock.second = i % 60;
        p.millis = static_cast<uint16_t>(125 * (i % 8));
        bursts.push_back(FixtureAveragedProfileRecord(p).Finish());
    }
    seeds.push_back(Seed(0x7FFF, 0x03, bursts));
    for (size_t i = 0; i < seeds.size(); ++i)
        if (!seedsupport::WriteSeed(dir, std::to_string(i), seeds[i])) return 1;
    return 0;
}
