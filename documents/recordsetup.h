// The set-ups of the record objects from a data file's header information,
// as the data documents and the processing run prepare them: the current
// record, the sensor record and the wave record. Each reads the classic
// configuration, the deployment model and, for files converted from the
// newer platform, the parsed configuration text.
#pragma once

#include "core/currentdata.h"
#include "core/fileinfo.h"
#include "core/sensordata.h"
#include "core/wavedata.h"

// Family, beams and cells of the user block, the three flags, coordinate
// system, average interval, the vertical blanking in steps of 0.05 m, the
// vertical cell size, the velocity scale, the analog-input kinds, the
// family's default noise level for all four beams and the head's Q12
// matrix. The family is detected anew (CKvConf::DetectFamily).
CurrentDataSetup MakeCurrentDataSetup(CFileInfo& info);
// Family, the analog-input kinds and the salinity; the rest zero.
SensorDataSetup MakeSensorDataSetup(CFileInfo& info);
// The wave set-up: family, the wave library's sampling code, samples per
// burst, head frequency (Hz) and beam angle, the beam azimuths of the newer
// configuration, transmit length, analog-input kinds, pings, coordinate
// system, transmit counts, the surface-tracking and SUV flags, the head's
// Q12 matrix, the wave mode, and from the newer configuration's burst plan
// (its alternate plan when the plan-file flags say so) the blanking (cm),
// cell size, beam count (at most 4) and velocity range.
WaveDataSetup MakeWaveDataSetup(CFileInfo& info);
