// The set-ups of the current, sensor, profile and wave records from a data
// file's header, one form for every reader that decodes the file's records
// (the data documents, the processing run, the exports).
//
// Distances are vertical metres: the blanking of the current set-up is taken
// to the nearest 0.05 m (halves away from zero), the profile geometry's
// blanking is not. The head block gives the beam matrix (bytes 30-61, Q12
// words) and, with the Z-cell enabled, the second head's matrix (bytes
// 200-217).
#pragma once

#include "core/currentdata.h"
#include "core/fileinfo.h"
#include "core/profiledata.h"
#include "core/sensordata.h"
#include "core/wavedata.h"

// Vertical blanking (m) and cell size (m) of the deployment model.
double GetVerticalBlanking(const CFileInfo& info);
double GetVerticalCellSize(const CFileInfo& info);

// The set-ups; the family is detected (and stored) in the configuration.
CurrentDataSetup MakeCurrentDataSetup(CFileInfo& info);
SensorDataSetup MakeSensorDataSetup(CFileInfo& info);
ProfileGeometry MakeProfileGeometry(const CFileInfo& info);

// All three applied: Setup of the profile and sensor records, then the
// profile's transforms.
void SetupCurrentRecords(CFileInfo& info, CProfileData& profile, CSensorData& sensor);

// The wave set-up: family, the wave library's sampling code, samples per
// burst, head frequency (Hz) and beam angle, the beam azimuths of the newer
// configuration, transmit length, analog-input kinds, pings, coordinate
// system, transmit counts, the surface-tracking and SUV flags, the head's
// Q12 matrix, the wave mode, and from the newer configuration's burst plan
// (its alternate plan when the plan-file flags say so) the blanking (cm),
// cell size, beam count (at most 4) and velocity range.
WaveDataSetup MakeWaveDataSetup(CFileInfo& info);
