// Writes the starting corpus of extract_fuzz: raw recordings of the newer
// instruments made by the project's own recording writer (profile plans,
// wave plans with the altimeter, alternate plans, vertical-beam bursts,
// several segments, junk and damaged records), each behind the fuzz
// target's choice byte.
#include <string>
#include <vector>

#include "fuzz/seedsupport.h"
#include "tests/fixtures/rawrecording.h"
#include "tests/fixtures/recordwriter.h"

namespace {

// The ensemble number also sets the clock second and the seed, so pings of one ensemble agree in
// both whatever their plan: ensemble 3 gives second 3 and seed 3. The remainder keeps the second
// within 0 to 59.
RawPingFields Ping(int plan, uint32_t ensemble, int beams = 4, int cells = 3,
                   uint16_t bits = kRawHasArrays) {
    RawPingFields f;
    f.planIndex = plan;
    f.ensemble = ensemble;
    f.beams = beams;
    f.cells = cells;
    f.configBits = bits;
    f.second = static_cast<int>(ensemble % 60);
    f.seed = static_cast<int>(ensemble);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    if (!seedsupport::CorpusFolder(argc, argv, dir)) return 2;
    std::vector<std::pair<std::string, CRawRecordingWriter>> seeds;
    // Choice byte: 0x80 answers Yes to splitting.
    std::vector<uint8_t> choices;

    {
        RawConfigSpec spec;
        spec.plan[0].bursts = true;
        CRawRecordingWriter w;
        w.Config(spec);
        // Each ensemble is written as an average and a burst record with the same fields, so the
        // two differ only in the record id.
        for (uint32_t e = 1; e <= 3; ++e)
            w.Ping(kRawAverageId, Ping(0, e)).Ping(kRawBurstId, Ping(0, e));
        seeds.push_back({"profiles", w});
        // Exactly one choice goes in for each seed, in the same order, because the final loop
        // pairs the two lists by index.
        choices.push_back(0x80);
    }
    {
        RawConfigSpec spec;
        spec.plan[0].bursts = true;
        spec.plan[0].altimeter = true;
        spec.plan[0].samples = 4;
        spec.plan[0].samplingRate = 2;
        CRawRecordingWriter w;
        w.Config(spec);
        const uint16_t wave = kRawHasArrays | kRawHasAltimeter | kRawHasAst;
        // Runs one ensemble past the plan's four samples, with a vertical and a burst ping in
        // each.
        for (uint32_t e = 1; e <= 5; ++e) {
            w.Ping(kRawVerticalId, Ping(0, e, 5, 3, wave));
            w.Ping(kRawBurstId, Ping(0, e, 4, 3, wave));
        }
        w.Ping(kRawAverageId, Ping(0, 1));
        seeds.push_back({"waveplan", w});
        choices.push_back(0x00);
    }
    {
        RawConfigSpec spec;
        spec.alternate = true;
        spec.plan[0].bursts = true;
        spec.plan[1].averages = true;
        spec.plan[1].bursts = true;
        spec.plan[0].burstBeams = 5;
        spec.plan[0].burstChannels = 12345;
        CRawRecordingWriter w;
        w.Config(spec, 0x12);
        for (uint32_t e = 1; e <= 2; ++e) {
            // Both plans are interleaved within each ensemble: averages of plan 0 and plan 1, then
            // a burst of plan 1 and a vertical ping of plan 0.
            w.Ping(kRawAverageId, Ping(0, e)).Ping(kRawAverageId, Ping(1, e));
            w.Ping(kRawBurstId, Ping(1, e)).Ping(kRawVerticalId, Ping(0, e, 5, 2));
        }
        seeds.push_back({"alternate", w});
        choices.push_back(0x00);
    }
    {
        RawConfigSpec spec;
        spec.plan[0].bursts = true;
        RawConfigSpec other = spec;
        // Only this cell count sets the second configuration apart, and the ping written under it
        // carries 5 cells to match.
        other.plan[0].avgCells = 5;
        CRawRecordingWriter w;
        w.Config(spec).Ping(kRawAverageId, Ping(0, 1));
        w.Junk(13).Config(other).Ping(kRawAverageId, Ping(0, 2, 4, 5));
        // The damaged ping takes ensemble 3, so the good ones around it are 2 and 4. The first
        // configuration then returns as a third segment.
        w.BadChecksumPing(kRawBurstId, Ping(0, 3)).Ignored(0x17, 20);
        w.Config(spec).Ping(kRawBurstId, Ping(0, 4));
        seeds.push_back({"segments", w});
        choices.push_back(0x80);
        // The same recording is stored again with the other answer, so both the split and the
        // unsplit path start from identical bytes.
        seeds.push_back({"segments_no", w});
        choices.push_back(0x00);
    }

    for (size_t i = 0; i < seeds.size(); ++i) {
        // The choice byte must come first: the target takes it off and writes only the rest as the
        // recording.
        FixtureBytes bytes = {choices[i]};
        const std::vector<uint8_t>& raw = seeds[i].second.Bytes();
        bytes.insert(bytes.end(), raw.begin(), raw.end());
        if (!seedsupport::WriteSeed(dir, seeds[i].first, bytes)) return 1;
    }
    return 0;
}
