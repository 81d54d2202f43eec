// The one source of "now", injectable so that tests are reproducible.
#pragma once

#include <chrono>
#include <functional>

using WallClock = std::chrono::system_clock;

// The current time (UTC): the system clock unless a test has set its own.
WallClock::time_point ClockNow();
// Installs a clock; an empty function restores the system clock.
void SetClock(std::function<WallClock::time_point()> clock);

// Sets a fixed clock for the lifetime of the object.
class CFixedClock {
public:
    explicit CFixedClock(WallClock::time_point t);
    ~CFixedClock();
    CFixedClock(const CFixedClock&) = delete;
    CFixedClock& operator=(const CFixedClock&) = delete;
    void Set(WallClock::time_point t) { m_time = t; }

private:
    WallClock::time_point m_time;
};
