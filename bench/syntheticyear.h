// The synthetic year that the processing and export benchmarks write: the
// calendar of 2010 (not a leap year) by minutes, current profiles of 4 beams
// x 128 cells whose velocities drift with the minute and the cell, and the
// folder each benchmark keeps its files in.
//
// MAREVISK_BENCH_DAYS sets a shorter year (for profiling runs);
// MAREVISK_BENCH_DIR moves the folder from the temporary folder.
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/base/userprompt.h"
#include "tests/fixtures/profilerecords.h"

namespace synthyear {

inline constexpr int kBeams = 4;
inline constexpr int kCells = 128;

// Days of the year written, 365 unless MAREVISK_BENCH_DAYS says otherwise.
inline int Days() {
    const char* days = std::getenv("MAREVISK_BENCH_DAYS");
    return days ? std::atoi(days) : 365;
}

// Answers every question with its default, so that no run waits for a user.
class CSilentPrompt : public UserPrompt {
  public:
    PromptAnswer Ask(const std::string&, PromptButtons b, PromptIcon) override {
        return DefaultAnswer(b);
    }
};

inline FixtureClock ClockOfMinute(int64_t minute) {
    static const int kMonthLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    FixtureClock c;
    c.year = 2010;
    int day = static_cast<int>(minute / 1440);
    c.hour = static_cast<int>(minute / 60 % 24);
    c.minute = static_cast<int>(minute % 60);
    c.second = 0;
    c.month = 1;
    while (c.month < 12 && day >= kMonthLength[c.month - 1]) day -= kMonthLength[c.month++ - 1];
    c.day = day + 1;
    return c;
}

// mm/s: odd beams positive, even ones negative, growing with range, with a
// few mm/s of ripple that changes from one minute to the next.
inline int Velocity(int beam, int cell, int64_t minute) {
    return (beam % 2 ? 1 : -1) * (200 + 3 * cell) +
           static_cast<int>((minute * 7 + cell * 13) % 41) - 20;
}

// Amplitudes and correlations fading with range; they stay all year.
inline void ShapeProfile(FixtureProfile& p) {
    for (int b = 0; b < p.beams; ++b) {
        for (int c = 0; c < p.cells; ++c) {
            p.Amp(b, c) = static_cast<uint8_t>(180 - c);
            p.Corr(b, c) = static_cast<uint8_t>(95 - c / 4);
        }
    }
}

// The clock, the pressure (a slow tide) and the velocities of the minute.
inline void SetProfileAt(FixtureProfile& p, int64_t minute) {
    p.clock = ClockOfMinute(minute);
    p.pressure = static_cast<uint32_t>(10000 + 300 * std::sin(minute * 0.0084));
    for (int b = 0; b < p.beams; ++b)
        for (int c = 0; c < p.cells; ++c)
            p.Vel(b, c) = static_cast<int16_t>(Velocity(b, c, minute));
}

template <class Bytes>
void Write(std::ofstream& f, const Bytes& bytes) {
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A folder of the benchmark's own, named after it and the process, removed
// with everything in it when the object goes.
class CBenchFolder {
  public:
    explicit CBenchFolder(const std::string& name) {
        const char* dir = std::getenv("MAREVISK_BENCH_DIR");
        m_path = (dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path()) /
                 ("marevisk-" + name + "-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_path);
    }
    ~CBenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    CBenchFolder(const CBenchFolder&) = delete;
    CBenchFolder& operator=(const CBenchFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};

}  // namespace synthyear
