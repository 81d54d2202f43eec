/*
 * Cuts a surface-elevation series into waves at its zero up-crossings and reduces them to height
 * and period statistics. Analyse locates the crossings, measures one wave between each
 * neighbouring pair, then ranks the waves by height for the maximum and the means of the highest.
 * Crossings are taken against zero, so the series must already be centred there.
 */
#include "platform/wavelib/zerocrossing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace tessalinax {

namespace {

// Value of the parabola through (i-1, i, i+1) at its vertex; the sample itself at the ends.
double RefineExtreme(const std::vector<double>& y, std::size_t i) {
    if (i == 0 || i + 1 >= y.size()) return y[i];
    const double a = y[i - 1], b = y[i], c = y[i + 1];
    const double den = a - 2.0 * b + c;
    if (den == 0.0) return b;
    const double d = 0.5 * (a - c) / den;
    // A vertex more than one sample away would be extrapolation, so the plain sample stands.
    if (std::fabs(d) > 1.0) return b;
    // For samples 1, 3, 2: den is -3, d is 1/6 and the result about 3.04.
    return b - 0.25 * (a - c) * d;
}

struct Wave {
    double h;
    double t;
};

void MeanOfHighest(const std::vector<Wave>& sorted, std::size_t count, double& h, double& t) {
    if (count == 0) return;
    double sh = 0.0, st = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        sh += sorted[i].h;
        st += sorted[i].t;
    }
    h = sh / static_cast<double>(count);
    t = st / static_cast<double>(count);
}

}  // namespace

ZeroCrossingStats CZeroCrossing::Analyse(const std::vector<double>& eta, double dt) {
    ZeroCrossingStats st;
    if (eta.size() < 3 || !(dt > 0.0)) return st;
    std::vector<double> crossings;   // interpolated times, in samples
    std::vector<std::size_t> after;  // first sample at or after each crossing
    for (std::size_t i = 0; i + 1 < eta.size(); ++i) {
        if (eta[i] < 0.0 && eta[i + 1] >= 0.0) {
            // The left value is strictly negative and the right one is not, so the divisor cannot
            // be zero; -1 then 3 gives 0.25.
            const double frac = eta[i] / (eta[i] - eta[i + 1]);
            crossings.push_back(static_cast<double>(i) + frac);
            after.push_back(i + 1);
        }
    }
    // One crossing bounds no complete wave; the result keeps its -9 defaults.
    if (crossings.size() < 2) return st;
    std::vector<Wave> waves;
    waves.reserve(crossings.size());
    for (std::size_t w = 0; w + 1 < crossings.size(); ++w) {
        std::size_t iMax = after[w], iMin = after[w];
        for (std::size_t i = after[w]; i < after[w + 1]; ++i) {
            if (eta[i] > eta[iMax]) iMax = i;
            if (eta[i] < eta[iMin]) iMin = i;
        }
        const double h = RefineExtreme(eta, iMax) - RefineExtreme(eta, iMin);
        waves.push_back({h, (crossings[w + 1] - crossings[w]) * dt});
    }
    st.waves = static_cast<int>(waves.size());
    double sh = 0.0, stt = 0.0;
    for (const Wave& w : waves) {
        sh += w.h;
        stt += w.t;
    }
    st.hmean = sh / static_cast<double>(waves.size());
    st.tz = stt / static_cast<double>(waves.size());
    std::vector<Wave> sorted(waves);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Wave& a, const Wave& b) { return a.h > b.h; });
    st.hmax = sorted[0].h;
    st.tmax = sorted[0].t;
    // The order is by height, so t3 is the mean period of the highest waves, not of the longest.
    // 20 waves give counts of 6 and 2; a short series still uses one.
    MeanOfHighest(sorted, std::max<std::size_t>(1, sorted.size() / 3), st.h3, st.t3);
    MeanOfHighest(sorted, std::max<std::size_t>(1, sorted.size() / 10), st.h10, st.t10);
    return st;
}

}  // namespace tessalinax
