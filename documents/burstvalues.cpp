/*
 * Stateless arithmetic for the wave getters: a readable contour step for a directional spectrum,
 * and rounding that is defined for every double.
 */
#include "documents/burstvalues.h"

#include <cmath>
#include <limits>

double DirectionSpectrumScale(double largest, int directions, bool roundUp) {
    if (!(largest > 0.0) || directions <= 0) return 0.25;
    // The smallest value is 1e-7, so a handful of decades always suffices.
    double decade = 1.0;
    for (int p = 0; p < 40; ++p, decade *= 10.0) {
        // A largest value of 0.3 over 36 directions first reaches 1 at decade 1000, with q about
        // 8.33: the step is 0.009 rounded up, 0.008 rounded to nearest.
        const double q = decade * largest / directions;
        if (q >= 1.0) return (roundUp ? std::ceil(q) : std::round(q)) / decade;
    }
    return 0.25;
}

int32_t NearestCount(double v) {
    if (!std::isfinite(v)) return 0;
    const double r = std::round(v);
    // Compared as doubles before the cast, since converting an out-of-range double to int is
    // undefined.
    if (r >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (r <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}
