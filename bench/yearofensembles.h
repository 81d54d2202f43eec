// The year of current ensembles that the graph-data benchmarks bin: 52,560
// ensembles ten minutes apart, of 4 beams x 128 cells, one per bin, and the
// bytes of the graph-data arrays that hold them; and the plan file of that
// year that the document and contour benchmarks load.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/systemtime.h"
#include "documents/graphdata.h"
#include "tests/fixtures/currentplanfile.h"
#include "tests/fixtures/recordwriter.h"

namespace yearbench {

inline constexpr int kEnsembles = 52560;
inline constexpr int kBeams = 4;
inline constexpr int kCells = 128;
inline constexpr int kInterval = 600;  // s

inline constexpr double kArrayBytes =
    static_cast<double>(kEnsembles) * sizeof(double) +
    static_cast<double>(CGraphData::kCellArrays) * kCells * kEnsembles * sizeof(float) +
    static_cast<double>(CGraphData::kBinArrays) * kEnsembles * sizeof(float);

inline CSystemTime YearStart() {
    CSystemTime t;
    t.wYear = 2023;
    t.wMonth = 1;
    t.wDay = 1;
    return t;
}

// The plan file of the year, written once under the temporary folder and
// removed at the end: the header of the fixture writer (a newer
// instrument's plan, ENU), then one prepared ping record whose clock and
// checksum are set for each ensemble.
struct YearPlan {
    std::string dir;
    std::string path;
    uint64_t bytes = 0;

    YearPlan() {
        char name[] = "/tmp/bench_yearplan_XXXXXX";
        if (!mkdtemp(name)) return;
        dir = name;
        path = dir + "/year.klp";
        FixtureCurrentPlan plan;
        plan.newer = true;
        plan.beams = kBeams;
        plan.cells = kCells;
        plan.measurementInterval = kInterval;
        plan.coordinateSystem = 0;  // ENU, as averaged plans mostly are
        const CCurrentPlanWriter header(plan);

        FixtureProfile p(kBeams, kCells);
        for (int b = 0; b < kBeams; ++b)
            for (int c = 0; c < kCells; ++c) {
                p.Vel(b, c) = static_cast<int16_t>(250 - 2 * c + 40 * b);
                p.Amp(b, c) = static_cast<uint8_t>(180 - c);
                p.Corr(b, c) = static_cast<uint8_t>(90 - c / 4);
            }
        FixturePingWords words;
        words.heading = 12345;
        words.temperature = 850;
        words.battery = 132;
        words.soundSpeed = 14900;
        FixtureBytes record = CCurrentPlanWriter::PingRecord(p, 1, words);

        std::ofstream out(path, std::ios::binary);
        const FixtureBytes& head = header.Build();
        out.write(reinterpret_cast<const char*>(head.data()),
                  static_cast<std::streamsize>(head.size()));
        CSystemTime t = YearStart();
        const size_t words16 = record.size() / 2;
        for (int k = 0; k < kEnsembles; ++k) {
            const uint8_t clock[6] = {FixtureBcd(t.wMinute), FixtureBcd(t.wSecond),
                                      FixtureBcd(t.wDay),    FixtureBcd(t.wHour),
                                      FixtureBcd(t.wYear),   FixtureBcd(t.wMonth)};
            std::copy(std::begin(clock), std::end(clock), record.begin() + 4);
            record[54] = static_cast<uint8_t>(k & 0xFF);  // cell 0 of beam 1 varies
            const uint16_t sum = FixtureWordSum(record.data(), words16 - 1);
            record[record.size() - 2] = static_cast<uint8_t>(sum & 0xFF);
            record[record.size() - 1] = static_cast<uint8_t>(sum >> 8);
            out.write(reinterpret_cast<const char*>(record.data()),
                      static_cast<std::streamsize>(record.size()));
            t.AddSeconds(kInterval);
        }
        out.close();
        bytes = out ? std::filesystem::file_size(path) : 0;
    }
    ~YearPlan() {
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
};

inline const YearPlan& Plan() {
    static const YearPlan plan;
    return plan;
}

}  // namespace yearbench
