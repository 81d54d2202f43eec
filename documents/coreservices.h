// Where the workspace and documents layer meets the layers below it: the
// headers of the instrument data core, the current quality library and the
// raw data conversion that this layer uses, and how the names by which the
// documents, writers and dialogs speak of their services map onto what those
// layers built. Include this header rather than the single headers below.
//
// Time, paths and helpers
//   null time, IsNull, comparisons     CSystemTime (core/systemtime.h); Compare
//                                      ignores the day of the week
//   difference in seconds / ms         CSystemTime::DiffSeconds / DiffMilliseconds
//   add seconds / milliseconds         CSystemTime::AddSeconds / AddMilliseconds
//   OLE date with milliseconds         CSystemTime::ToVariantTimeMs,
//                                      CSystemTime::SetFromVariantTimeMs
//   default date-time text             CSystemTime::Format(): one fixed date form
//                                      in every locale
//   drive, folder, name of a path      CSplitPath (core/splitpath.h): POSIX paths,
//                                      the drive is always empty
//   system message font                not in this layer: the GUI takes Qt's
//   vertical distance, noise level     ToVerticalDistance, ToVerticalDistanceDigits,
//                                      GetDefaultNoiseLevel (core/seawater.h)
//
// Classic records (core/recordframe.h). Every test takes the record's bytes
// and the bytes available, never a bare type:
//   record time, BCD clock             GetRecordTime, BcdClockToSystemTime,
//                                      SystemTimeToBcdClock
//   carries a clock / is taken by a    HasTimeStamp(record, n),
//   processing loop / one newer ping   IsMeasurementRecord(record, n),
//                                      IsRecordType43(record, n)
//   size, checksum, NMEA checksum      CalcRecordSize, CalcRecordChecksum,
//                                      AppendNmeaChecksum
//
// Configuration
//   instrument family code             InstrumentFamily (core/kvconf.h), kept by
//                                      CKvConf::GetFamily and CConfig::family
//   instrument type code (2 and 3      CConfig::family: kFamilyProfiler and
//   are the wave-capable types)        kFamilyWave
//   burst (wave) measurements on       CConfig::waveEnabled
//   surface-tracking flag              CConfig::astOption
//   high-resolution option             CConfig::highResolution
//   converted from the newer platform  CConfig::qv3rtMode
//   head frequency (Hz)                CConfig::frequencyHz
//   cell size, cells, blanking (cm)    CConfig::cellSize, cells, blankingCm
//   SUV switch, distance measurement   CConfig::suvEnabled, distanceMeasurement
//   Z-cell switch                      CConfig::zCellEnabled
//   wave sampling-rate code and rate   CConfig::waveSamplingRateCode, waveSamplingRateHz
//   wave / diagnostics interval        CConfig::waveInterval, diagnosticsInterval
//   wave-settings flag (family 3)      CConfig::onboardWaveProcessing, from
//                                      CKvConf::IsOnboardWaveProcessingEnabled
//                                      (bit 14 of user word 68)
//   head frequency in kHz              CKvConf::GetHeadFrequency: a stored 200 reads
//                                      as 190, so compare stored bytes, not it
//
// File information (core/fileinfo.h)
//   the file's streams                 CFileInfo::m_stream1 (current or profile),
//                                      m_stream2 (wave or diagnostics)
//   a stream's record type, counts     CDataInfo::m_recordId, m_interval,
//                                      m_selectedCount, m_counters[6]
//   plain copy of the configurations   CKvConf::operator=, CConfig copy assignment;
//                                      CFileInfo's own assignment copies only the
//                                      path and the streams' numbers
//
// Mapped files (core/memmapfile.h)
//   the record cursor's wanted type    CKvDataBuffer::SetWantedType, or the type
//                                      given to FirstRecord / SeekFirstRecordAfter
//
// Measurement records (core/currentdata.h, core/profiledata.h,
// core/sensordata.h, core/wavedataex.h)
//   pings still outstanding            CCurrentData::GetPingsOutstanding
//   ping count of an ensemble          CCurrentData::GetPingCount
//   burst and ensemble counters        CCurrentData::m_burstCounter, m_recordCounter
//   the records carry the counters     CCurrentData::m_setup.highResolution
//   ensemble-averaging switch          CCurrentData::m_averaging, CSensorData::m_averaging
//   compute switch of the profile      CCurrentData::m_decoded (set once a record was
//                                      decoded; ComputeProfile runs only then)
//   "flag 1 leaves a cell out"         the quality code: m_qualityCodes[cell] == 1,
//                                      tested by CCurrentData::IsCellFlagged; not
//                                      the cell-flag byte m_cellFlags
//   averages of an unfinished ensemble CCurrentData::ComputeAverages(processed): pass
//                                      the switch that AddRecord got for the
//                                      ensemble's records (the data documents their
//                                      processed-file flag, the processed current
//                                      export the newer-platform flag)
//   sensor error and status bytes      CSensorData::m_errorWord, m_statusWord
//   the sensor's attitude flag         CSensorData::m_statusBit
//
// Libraries
//   current quality records            currentqc/Quorvel.h: CurrentDataInfo,
//                                      CurrentQcSettings (41 bytes), CurrentQcEnsemble,
//                                      CurrentQcFlags, CurrentQcResult
//   wave processing parameters         WaveProcParRecord (65 bytes, core/wavedataex.h)
//
// Raw data conversion (conversion/)
//   plan extraction and listing        CFileConverter: ExtractPlans, CollectPlanFiles,
//                                      PlanFilesExist, IsQv3rtFile, IsPlanFileName
//                                      (names told by the file's own extension)
//   raw reader and text conversion     CKvFile (conversion/kvfile.h), created on the
//                                      heap for one operation
//   progress callback                  ProgressCallback (conversion/fileconverter.h)
#pragma once

#include "conversion/fileconverter.h"
#include "conversion/kvfile.h"
#include "core/analoginput.h"
#include "core/config.h"
#include "core/currentdata.h"
#include "core/fileinfo.h"
#include "core/kvconf.h"
#include "core/memmapfile.h"
#include "core/profiledata.h"
#include "core/recordframe.h"
#include "core/seawater.h"
#include "core/sensordata.h"
#include "core/splitpath.h"
#include "core/systemtime.h"
#include "core/wavedataex.h"
#include "currentqc/Quorvel.h"
