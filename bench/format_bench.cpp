// The formatting layer against snprintf on the same values: single fields,
// and one profile line of 4 beams x 128 cells ("%6.3f " velocities and
// "%4d " amplitudes), the shape of the largest text exports.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/base/format.h"

namespace {

// The dimensions set both the length of the value arrays (4 * 128 = 512) and the loops of the
// profile-line benchmarks, so the index b * kCells + c ends at 3 * 128 + 127 = 511, the last
// element.
constexpr int kBeams = 4;
constexpr int kCells = 128;

// Velocities in m/s as a profile holds them, with some masked cells (-9).
const std::vector<double>& Velocities() {
    // The array is built on the first call and then shared, and the benchmarks fetch it before
    // their timed loops, so generation is not measured. The fixed seed gives every variant the
    // same values in each run of one build.
    static const std::vector<double> v = [] {
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> d(-2.5, 2.5);
        std::vector<double> out(kBeams * kCells);
        // Indices 0, 17, ... 510 are masked, 31 of the 512, without drawing from the generator.
        // Both "-9.000" and "-2.500" fill the six columns exactly, while positive values need a
        // leading space.
        for (size_t i = 0; i < out.size(); ++i) out[i] = (i % 17 == 0) ? -9.0 : d(rng);
        return out;
    }();
    return v;
}

const std::vector<int>& Amplitudes() {
    static const std::vector<int> v = [] {
        std::mt19937 rng(8);
        // Both bounds are inclusive, so a value has one to three digits and "%4d" pads each with
        // at least one space.
        std::uniform_int_distribution<int> d(0, 255);
        std::vector<int> out(kBeams * kCells);
        for (int& a : out) a = d(rng);
        return out;
    }();
    return v;
}

void BM_Fixed_Snprintf(benchmark::State& state) {
    const auto& v = Velocities();
    std::string out;
    char buf[64];
    for (auto _ : state) {
        // Clearing inside the loop keeps the text at one pass's length; the string's storage is
        // normally kept, so later passes measure formatting rather than growth.
        out.clear();
        for (double x : v) {
            // The return value is the length the full text needs, not what was stored. Using it
            // directly as the append length holds only while the buffer is larger than the longest
            // field.
            int n = std::snprintf(buf, sizeof buf, "%6.3f", x);
            out.append(buf, static_cast<size_t>(n));
        }
        benchmark::DoNotOptimize(out.data());
    }
    // An item is one formatted value, 512 per pass, so the rates of the single-field variants
    // compare directly.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(v.size()));
}
BENCHMARK(BM_Fixed_Snprintf);

void BM_Fixed_StrAppendFormat(benchmark::State& state) {
    const auto& v = Velocities();
    std::string out;
    for (auto _ : state) {
        out.clear();
        for (double x : v) StrAppendFormat(out, "%6.3f", x);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(v.size()));
}
BENCHMARK(BM_Fixed_StrAppendFormat);

void BM_Fixed_TextLine(benchmark::State& state) {
    const auto& v = Velocities();
    CTextLine line;
    for (auto _ : state) {
        line.Clear();
        // Width 6 and precision 3 are passed as numbers, the counterpart of "%6.3f" without a
        // format string to parse.
        for (double x : v) line.AppendFixed(x, 6, 3);
        benchmark::DoNotOptimize(line.Str().data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(v.size()));
}
BENCHMARK(BM_Fixed_TextLine);

void BM_Int_Snprintf(benchmark::State& state) {
    const auto& v = Amplitudes();
    std::string out;
    char buf[32];
    for (auto _ : state) {
        out.clear();
        for (int x : v) {
            int n = std::snprintf(buf, sizeof buf, "%4d", x);
            out.append(buf, static_cast<size_t>(n));
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(v.size()));
}
BENCHMARK(BM_Int_Snprintf);

void BM_Int_StrAppendFormat(benchmark::State& state) {
    const auto& v = Amplitudes();
    std::string out;
    for (auto _ : state) {
        out.clear();
        for (int x : v) StrAppendFormat(out, "%4d", x);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(v.size()));
}
BENCHMARK(BM_Int_StrAppendFormat);

void BM_Int_TextLine(benchmark::State& state) {
    const auto& v = Amplitudes();
    CTextLine line;
    for (auto _ : state) {
        line.Clear();
        for (int x : v) line.AppendInt(x, 4);
        benchmark::DoNotOptimize(line.Str().data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(v.size()));
}
BENCHMARK(BM_Int_TextLine);

// One profile line: per beam the 128 velocities, then the 128 amplitudes.
void BM_ProfileLine_Snprintf(benchmark::State& state) {
    const auto& v = Velocities();
    const auto& a = Amplitudes();
    std::string line;
    char buf[64];
    for (auto _ : state) {
        line.clear();
        for (int b = 0; b < kBeams; ++b) {
            for (int c = 0; c < kCells; ++c) {
                // The trailing space is part of the format, so a velocity takes 7 bytes and an
                // amplitude 5: a whole line is 512 * 7 + 512 * 5 = 6144 bytes.
                int n = std::snprintf(buf, sizeof buf, "%6.3f ", v[b * kCells + c]);
                line.append(buf, static_cast<size_t>(n));
            }
            for (int c = 0; c < kCells; ++c) {
                int n = std::snprintf(buf, sizeof buf, "%4d ", a[b * kCells + c]);
                line.append(buf, static_cast<size_t>(n));
            }
        }
        benchmark::DoNotOptimize(line.data());
    }
    // Each cell counts twice, as a velocity and as an amplitude: 1024 items per pass.
    state.SetItemsProcessed(state.iterations() * 2 * kBeams * kCells);
}
BENCHMARK(BM_ProfileLine_Snprintf);

void BM_ProfileLine_StrAppendFormat(benchmark::State& state) {
    const auto& v = Velocities();
    const auto& a = Amplitudes();
    std::string line;
    for (auto _ : state) {
        line.clear();
        for (int b = 0; b < kBeams; ++b) {
            for (int c = 0; c < kCells; ++c) StrAppendFormat(line, "%6.3f ", v[b * kCells + c]);
            for (int c = 0; c < kCells; ++c) StrAppendFormat(line, "%4d ", a[b * kCells + c]);
        }
        benchmark::DoNotOptimize(line.data());
    }
    state.SetItemsProcessed(state.iterations() * 2 * kBeams * kCells);
}
BENCHMARK(BM_ProfileLine_StrAppendFormat);

void BM_ProfileLine_TextLine(benchmark::State& state) {
    const auto& v = Velocities();
    const auto& a = Amplitudes();
    CTextLine line;
    for (auto _ : state) {
        line.Clear();
        for (int b = 0; b < kBeams; ++b) {
            // The separator is a call of its own here, whereas the other two variants carry it in
            // the format string.
            for (int c = 0; c < kCells; ++c)
                line.AppendFixed(v[b * kCells + c], 6, 3).AppendChar(' ');
            for (int c = 0; c < kCells; ++c) line.AppendInt(a[b * kCells + c], 4).AppendChar(' ');
        }
        benchmark::DoNotOptimize(line.Str().data());
    }
    state.SetItemsProcessed(state.iterations() * 2 * kBeams * kCells);
}
BENCHMARK(BM_ProfileLine_TextLine);

// The mixed fields of a sensor line, through one format string each.
void BM_MixedLine_Snprintf(benchmark::State& state) {
    double v = 1.234567;
    char buf[128];
    for (auto _ : state) {
        // The first pass gives "   1.235   1234  -1.2 09:05 OK": the precision in "%2.2d" supplies
        // the leading zeros.
        int n = std::snprintf(buf, sizeof buf, "%8.3f %6d %5.1f %2.2d:%2.2d %s", v, 1234, -v, 9, 5,
                              "OK");
        benchmark::DoNotOptimize(n);
        // Changing the value makes each pass format a new number. From 10000 on, the first field
        // outgrows its 8 columns, which the 128-byte buffer leaves room for.
        v += 0.001;
    }
}
BENCHMARK(BM_MixedLine_Snprintf);

void BM_MixedLine_StrFormat(benchmark::State& state) {
    double v = 1.234567;
    for (auto _ : state) {
        // A new string is returned and destroyed in every pass, so its construction is part of the
        // measured time, unlike the reused buffer of the snprintf variant.
        std::string s = StrFormat("%8.3f %6d %5.1f %2.2d:%2.2d %s", v, 1234, -v, 9, 5, "OK");
        benchmark::DoNotOptimize(s);
        v += 0.001;
    }
}
BENCHMARK(BM_MixedLine_StrFormat);

}  // namespace

BENCHMARK_MAIN();
