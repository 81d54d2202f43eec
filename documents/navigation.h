// The cursor moves of the data documents (a profile or a burst index) and
// the count of record intervals in a span, shared by the current and the
// wave documents.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/systemtime.h"

// Navigation codes; -3, -4 and -5 leave the position, any other value is
// an absolute index (the current documents name the same codes
// CContTSDoc::kFirstProfile and so on).
enum NavigationCode : int32_t {
    kNavigateFirst = -1,
    kNavigatePrevious = -2,  // by the playback step
    kNavigateNext = -6,      // by the playback step
    kNavigateLast = -7,
};

struct SNavigation {
    int32_t position;  // clamped to 0 .. count - 1; -1 when there is nothing
    bool atEnd;        // the requested position was at or beyond the count
};

// The move of a cursor at current over count entries. The end is judged
// before clamping, so a step past the last entry reports it and stays there.
inline SNavigation Navigate(int32_t code, int32_t current, int32_t count, int32_t step) {
    int64_t next = current;
    switch (code) {
        case kNavigateFirst:
            next = 0;
            break;
        case kNavigateLast:
            next = static_cast<int64_t>(count) - 1;
            break;
        case kNavigateNext:
            next = static_cast<int64_t>(current) + step;
            break;
        case kNavigatePrevious:
            next = static_cast<int64_t>(current) - step;
            break;
        case -3:
        case -4:
        case -5:
            break;
        default:
            next = code;
            break;
    }
    SNavigation n;
    n.atEnd = next >= count;
    n.position = count <= 0 ? -1 : static_cast<int32_t>(std::clamp<int64_t>(next, 0, count - 1));
    return n;
}

// Records of one per interval expected in [start, stop]: the whole seconds
// of the span / max(interval, 1) + 1. 0 for a null time or a span that
// runs backwards; at most the int32 range.
inline int32_t CountIntervals(const CSystemTime& start, const CSystemTime& stop, int32_t interval) {
    if (start.IsNull() || stop.IsNull()) return 0;
    const int64_t seconds = stop.DiffSeconds(start);
    if (seconds < 0) return 0;
    const int64_t n = seconds / std::max<int32_t>(interval, 1) + 1;
    return static_cast<int32_t>(std::min<int64_t>(n, std::numeric_limits<int32_t>::max()));
}
