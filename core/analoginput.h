// Scaling of the classic instruments' analog inputs: raw counts of a 0-5 V
// converter mapped linearly from a sensor voltage range to an engineering
// range, optionally converted from oxygen saturation to concentration.
#pragma once

class CAnalogInput {
  public:
    CAnalogInput() = default;
    virtual ~CAnalogInput() = default;

    // mode 1: the scaled value is an oxygen saturation in % to be given in
    // mg/l; any other mode: plain linear scaling.
    void SetScaling(int mode, double voltsMin, double voltsMax, double engMin, double engMax,
                    double offset);
    // Temperature (degrees C) and salinity (ppt) are used in mode 1 only.
    double ScaleValue(int rawCount, double temperature, double salinity) const;

    int GetMode() const { return m_mode; }
    double GetVoltsMin() const { return m_voltsMin; }
    double GetVoltsMax() const { return m_voltsMax; }
    double GetEngineeringMin() const { return m_engMin; }
    double GetEngineeringMax() const { return m_engMax; }
    double GetOffset() const { return m_offset; }

  private:
    int m_mode = 0;
    double m_voltsMin = 0.0;
    double m_voltsMax = 5.0;
    double m_engMin = 0.0;
    double m_engMax = 100.0;
    double m_offset = 0.0;
};

// Oxygen saturation (%) to concentration (mg/l) at a temperature (degrees C)
// and salinity (ppt), from the oxygen solubility of Weiss (1970).
double OxygenSaturationToMgl(double saturationPercent, double temperature, double salinity);
