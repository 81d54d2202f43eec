/*
 * Keeps one process-wide clock function, used instead of the system clock while it is not empty.
 */
#include "platform/base/clock.h"

namespace {
std::function<WallClock::time_point()> g_clock;
}

WallClock::time_point ClockNow() { return g_clock ? g_clock() : WallClock::now(); }

void SetClock(std::function<WallClock::time_point()> clock) { g_clock = std::move(clock); }

CFixedClock::CFixedClock(WallClock::time_point t) : m_time(t) {
    // Captures this, so a later Set shows at once.
    SetClock([this] { return m_time; });
}

// Restores the system clock, not a clock installed earlier.
CFixedClock::~CFixedClock() { SetClock({}); }
