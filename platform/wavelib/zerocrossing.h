// Zero-upcrossing statistics of a surface-elevation series.
#pragma once

#include <vector>

namespace tessalinax {

struct ZeroCrossingStats {
    int waves = 0;                  // complete waves between the first and the last up-crossing
    double h3 = -9.0, t3 = -9.0;    // highest third: mean height (m) and mean period (s)
    double h10 = -9.0, t10 = -9.0;  // highest tenth
    double hmax = -9.0, tmax = -9.0;
    double tz = -9.0;     // mean period
    double hmean = -9.0;  // mean height
};

class CZeroCrossing {
  public:
    // eta: elevation (m) at interval dt (s). A wave runs from one up-crossing to the next
    // (crossing times interpolated linearly); its height is crest minus trough, each refined
    // by a parabola through the extreme sample and its neighbours.
    static ZeroCrossingStats Analyse(const std::vector<double>& eta, double dt);
};

}  // namespace tessalinax
