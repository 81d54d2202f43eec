#include "core/analoginput.h"

#include <cmath>

void CAnalogInput::SetScaling(int mode, double voltsMin, double voltsMax, double engMin,
                              double engMax, double offset) {
    m_mode = mode;
    m_voltsMin = voltsMin;
    m_voltsMax = voltsMax;
    m_engMin = engMin;
    m_engMax = engMax;
    m_offset = offset;
}

double CAnalogInput::ScaleValue(int rawCount, double temperature, double salinity) const {
    // 65535 counts full scale at 5 V.
    const double c0 = m_voltsMin * 65535.0 / 5.0;
    const double c1 = m_voltsMax * 65535.0 / 5.0;
    // An empty voltage range has no map: the count is passed on as it is.
    if (std::fabs(c1 - c0) < 1e-10) return static_cast<double>(rawCount);
    double v = (m_engMax - m_engMin) / (c1 - c0) * (rawCount - c0) + m_engMin;
    if (m_mode == 1) v = OxygenSaturationToMgl(v, temperature, salinity);
    return v + m_offset;
}

double OxygenSaturationToMgl(double saturationPercent, double temperature, double salinity) {
    const double tk = temperature + 273.16;  // kelvin as the solubility fit was made
    if (tk <= 0.0) return 0.0;
    const double t = tk / 100.0;
    const double lnC = -173.4292 + 24963.39 / tk + 143.3483 * std::log(t) - 21.8492 * t +
                       salinity * (-0.033096 + 0.014259 * t - 0.0017 * t * t);
    // ml/l to mg/l of oxygen.
    return std::exp(lnC) * 1.4276 * (saturationPercent / 100.0);
}
