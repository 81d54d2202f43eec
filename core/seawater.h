// Sea-water formulas and the beam geometry of the slanted beams.
//
// Units: salinity on the practical salinity scale, temperature in degrees
// Celsius, pressure in decibar, conductivity in mS/cm, latitude in degrees,
// sound speed in m/s, depth and distances in metres.
#pragma once

// Angle between the slanted beams and the vertical, in degrees. Every reader
// of a configuration sets it from that configuration's head, so the last
// file read decides the angle for every later distance conversion.
extern double g_beamAngleDeg;

// Speed of sound in sea water (UNESCO 1983, Chen and Millero).
double CalcSoundSpeed(double salinity, double temperature, double pressureDbar);
// Depth from pressure (UNESCO 1983, Saunders and Fofonoff).
double PressureToDepth(double pressureDbar, double latitudeDeg);
// Practical salinity (PSS-78) from conductivity.
double ConductivityToSalinity(double conductivity, double temperature, double pressureDbar);

// Along-beam distance to its vertical projection, rounded to 0.01 m.
double ToVerticalDistance(double alongBeam);
// The same, rounded to the given number of decimals (negative counts as 0).
double ToVerticalDistanceDigits(double alongBeam, int decimals);
// Vertical distance to the distance along the slanted beam, rounded to 0.01 m.
double ToAlongBeamDistance(double vertical);
double ToAlongBeamDistanceDigits(double vertical, int decimals);

// Distance of a probe-check echo from its sample index and the sound speed;
// -99999 when the path is too short for the probe geometry.
double ProbeSampleToDistance(int sampleIndex, double speed);
inline constexpr double kProbeDistanceTooShort = -99999.0;

// Default noise level in counts of an instrument family at a head frequency.
int GetDefaultNoiseLevel(int family, int headFrequencyKhz);
