// COndrelGUIDoc: the processing run. The window of the raw plan file goes
// through the current quality library (one ensemble per current record, on
// this thread) and the wave library (one burst at a time, on worker threads
// when there are several) into the processed file.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>

#include "documents/appservices.h"
#include "documents/ondrelguidoc.h"
#include "documents/recordsetup.h"
#include "platform/base/atomicfile.h"
#include "platform/base/bytes.h"
#include "platform/base/fileerror.h"
#include "platform/base/format.h"
#include "platform/base/saturate.h"
#include "platform/base/userprompt.h"

namespace {

constexpr size_t kHeadMatrixOffset = 30;  // 16 Q12 words of the beam matrix
constexpr size_t kHeadMatrixWords = 16;
constexpr uint8_t kWaveHeaderId = 0x31;
constexpr int kAmplitudeFormat = 16;

constexpr const char* kTooManyBeamsOrCells =
    "The data set cannot be processed: its configuration has %d beams and %d cells, "
    "and processing takes at most 4 beams and 256 cells.";
constexpr const char* kNoConfiguration =
    "The data set cannot be processed: its configuration has not been read.";

// Where a current record holds what the ensemble takes. The records of the
// newer instruments (0x2A, 0x2B) have a longer header.
struct EnsembleSource {
    uint8_t id;
    size_t errorAt;   // signed 16-bit
    size_t analogAt;  // unsigned 16-bit
    bool unsignedHeading;
    double attitudeScale;  // degrees per count of heading, pitch and roll
    size_t dataAt;         // B x C velocities, then amplitudes (then correlations)
    bool correlations;
};
constexpr EnsembleSource kEnsembleSources[] = {
    {0x01, 10, 12, false, 0.1, 30, false}, {0x20, 10, 12, false, 0.1, 118, false},
    {0x21, 10, 12, false, 0.1, 30, false}, {0x24, 10, 12, false, 0.1, 118, false},
    {0x2A, 12, 30, true, 0.1, 54, true},   {0x2B, 12, 30, true, 0.01, 54, true},
};
// Fields at the same place in every current record.
constexpr size_t kBatteryAt = 14;     // 0.1 V
constexpr size_t kSoundSpeedAt = 16;  // 0.1 m/s
constexpr size_t kHeadingAt = 18;
constexpr size_t kPitchAt = 20;
constexpr size_t kRollAt = 22;
constexpr size_t kPressureHighAt = 24;  // bits 16-23 of the pressure, 0.001 dbar
constexpr size_t kStatusAt = 25;        // bit 0 orientation; bit 1 0.1 mm/s velocities (0x2A, 0x2B)
constexpr size_t kPressureLowAt = 26;
constexpr size_t kTemperatureAt = 28;  // 0.01 degrees C
constexpr size_t kChecksumBytes = 2;
// Records that carry no correlations give the correlation test no evidence
// against a cell: the largest byte passes it whatever its threshold.
constexpr uint8_t kNoCorrelationEvidence = 255;

const EnsembleSource* FindEnsembleSource(uint8_t id) {
    for (const EnsembleSource& s : kEnsembleSources)
        if (s.id == id) return &s;
    return nullptr;
}

bool IsWaveSampleId(uint8_t id) { return id == 0x30 || id == 0x36 || id == 0x39; }

uint8_t DefaultNoiseLevel(CKvConf& conf) {
    return SaturateInt<uint8_t>(GetDefaultNoiseLevel(conf.DetectFamily(), conf.GetHeadFrequency()));
}

// The bytes the chosen span should take of the mapped file: the span over
// the plan's record span, as day numbers. Without a span of either (a plan
// of no length, an empty or unset span) progress goes by the file position.
double ExpectedBytes(uint64_t mapped, const CAppServices& app) {
    const double file = static_cast<double>(mapped);
    const double plan = app.m_planStop.ToVariantTimeMs() - app.m_planStart.ToVariantTimeMs();
    const double span = app.m_spanTo.ToVariantTimeMs() - app.m_spanFrom.ToVariantTimeMs();
    if (!(plan > 0.0) || !(span > 0.0)) return file;
    const double expected = file * span / plan;
    return std::isfinite(expected) && expected >= 1.0 ? expected : file;
}

// Every read of a plan or processed file's header fills the three blocks;
// without them the run would write a head of zeros and process nothing.
bool HasConfiguration(const CKvConf& conf) {
    return conf.HasHardwareBlock() && conf.HasHeadBlock() && conf.HasUserBlock();
}

double SecondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

bool COndrelGUIDoc::PrepareProcessing() {
    if (!m_bRawFileFound) CopyProcessedConfigToRaw();
    CKvConf& k = m_rawFileInfo.m_conf;
    const CConfig& model = m_rawFileInfo.m_config;
    const uint8_t* head = k.GetHeadBlock();
    m_defaultNoiseLevel = DefaultNoiseLevel(k);
    // The current and sensor records as every reader of the data set sets
    // them up (the current set-up takes the default noise level per beam).
    SetupCurrentRecords(m_rawFileInfo, m_profileData, m_sensorData);
    m_waveData.Setup(MakeWaveDataSetup(m_rawFileInfo));

    WaveProcParRecord par{};
    m_waveProcParam.ToProcParRecord(par);
    // Without surface tracking MLM-AST is MLM; the user block keeps the
    // method the user chose.
    if (par.method == kWaveProcMlmAst && model.astOption == 0) par.method = kWaveProcMlm;
    m_waveProcRecord = par;
    m_waveData.SetupProcessing(par);

    CurrentDataInfo& d = m_qcDataInfo;
    d = CurrentDataInfo{};
    d.cells = model.cells;
    d.beams = model.beams;
    d.frequency = static_cast<float>(model.frequencyHz);
    d.amplitudeFormat = kAmplitudeFormat;
    d.coordinateSystem = model.coordinateSystem;
    for (size_t i = 0; i < kHeadMatrixWords; ++i)
        d.beamMatrixQ12[i] = static_cast<int16_t>(LoadU16LE(head + kHeadMatrixOffset + 2 * i));
    d.beamAngle = static_cast<float>(k.GetBeamAngle());
    d.blanking = static_cast<float>(model.blankingCm * 0.01);  // along the beam, not rounded
    d.cellSize = static_cast<float>(model.cellSize);
    KVSetCurrentDataInfo(&d);

    m_profProcParam.ToQualitySettings(m_qcSettings);
    return true;
}

bool COndrelGUIDoc::WriteProcessingSettings(CKvConf& conf) {
    const CProfProcParam& p = m_profProcParam;
    const CWaveProcParam& w = m_waveProcParam;
    ProcessingSettingsValues v;
    v.lowSnrThresholdDb = p.LowSnrThresholdDb;
    v.sidelobeFraction = p.SidelobeFraction;
    v.sidelobeFraction2 = p.SidelobeFraction2;
    v.echoSpikeThresholdDb = p.EchoSpikeThresholdDb;
    v.velocityVariationStdDevs = p.VelocityVariationStdDevs;
    v.sidelobeReference = p.SidelobeReference;
    v.removeTiltEffects = p.RemoveTiltEffects;
    v.beamRejectionEnabled = p.BeamRejectionEnabled;
    v.sidelobeTest = p.SidelobeTestEnabled;
    v.lowSnrTest = p.LowSnrTestEnabled;
    v.echoSpikeTest = p.EchoSpikeTestEnabled;
    v.velocityVariationTest = p.VelocityVariationTestEnabled;
    v.correlationTest = p.CorrelationTestEnabled;
    v.beamsUsedMask = p.BeamsUsedMask;
    v.correlationThresholdPercent = p.CorrelationThresholdPercent;
    v.waveMethod = w.WaveMethod;
    v.startFrequency = w.StartFrequency;
    v.endFrequency = w.EndFrequency;
    v.astStartFrequency = w.AstStartFrequency;
    v.astEndFrequency = w.AstEndFrequency;
    v.frequencyStep = w.FrequencyStep;
    // The settings sheet keeps both objects' offsets equal; the wave
    // parameters' are stored.
    v.compassOffsetDeg = w.CompassOffsetDeg;
    v.pressureOffset = w.PressureOffset;
    v.smoothing = w.Smoothing;
    v.spectrumType = w.SpectrumType;
    v.directionBeamMask = w.DirectionBeamMask;
    StoreProcessingSettings(conf, v);
    m_defaultNoiseLevel = DefaultNoiseLevel(conf);
    return true;
}

bool COndrelGUIDoc::ProcessCurrentRecord(const uint8_t* record, size_t available,
                                         ProcessedBytes& out) {
    if (!record || available < 4) return false;
    const EnsembleSource* src = FindEnsembleSource(record[1]);
    if (!src) return false;
    const int size = GetRecordSizeFromHeader(record, available);
    if (size <= 0 || static_cast<size_t>(size) > available) return false;
    // Beams and cells are the configuration's, not the record's: the record
    // must hold that many values of every array it is read for.
    const int beams = m_qcDataInfo.beams, cells = m_qcDataInfo.cells;
    if (beams < 1 || beams > QUORVEL_MAX_BEAMS || cells < 1 || cells > QUORVEL_MAX_CELLS)
        return false;
    const size_t n = static_cast<size_t>(beams) * static_cast<size_t>(cells);
    const size_t arrays = n * (src->correlations ? 4 : 3);
    if (CalcRecordSize(src->id, beams, cells) > size ||
        src->dataAt + arrays + kChecksumBytes > static_cast<size_t>(size))
        return false;

    const CByteReader r(record, static_cast<size_t>(size));
    CurrentQcEnsemble e;
    std::memset(&e, 0, sizeof e);
    e.errorCode = r.I16(src->errorAt);
    e.analogInput1 = static_cast<float>(r.U16(src->analogAt));
    e.batteryVoltage = static_cast<float>(r.U16(kBatteryAt) * 0.1);
    e.soundSpeed = static_cast<float>(r.U16(kSoundSpeedAt) * 0.1);
    const double heading = src->unsignedHeading ? r.U16(kHeadingAt) : r.I16(kHeadingAt);
    e.heading = static_cast<float>(heading * src->attitudeScale);
    e.pitch = static_cast<float>(r.I16(kPitchAt) * src->attitudeScale);
    e.roll = static_cast<float>(r.I16(kRollAt) * src->attitudeScale);
    e.temperature = static_cast<float>(r.I16(kTemperatureAt) * 0.01);
    const uint8_t status = r.U8(kStatusAt);
    e.orientation = status & 0x01;
    // Metres of water from dbar, with the user's offset.
    e.depth =
        static_cast<float>((r.U8(kPressureHighAt) * 65536.0 + r.U16(kPressureLowAt)) / 1000.0 +
                           m_profProcParam.PressureOffset);
    for (int b = 0; b < beams; ++b) e.noise[b] = m_defaultNoiseLevel;

    // The library's thresholds are in mm/s: velocities in 0.1 mm/s are
    // brought to mm/s. The newer instruments' records say their scaling in
    // their status byte, the classic ones follow the configuration.
    const CKvConf& k = m_rawFileInfo.m_conf;
    const bool tenthMm = src->correlations && k.IsQv3rtInstrument()
                             ? (status & 0x02) != 0
                             : k.IsVelocityScalingTenthMm() != 0;
    const uint8_t* vel = record + src->dataAt;
    const uint8_t* amp = vel + 2 * n;
    const uint8_t* corr = vel + 3 * n;
    if (!src->correlations) std::memset(e.corr, kNoCorrelationEvidence, sizeof e.corr);
    for (int b = 0; b < beams; ++b) {
        for (int c = 0; c < cells; ++c) {
            const size_t i = static_cast<size_t>(b) * static_cast<size_t>(cells) + c;
            const int16_t v = static_cast<int16_t>(LoadU16LE(vel + 2 * i));
            e.vel[b][c] = tenthMm ? RoundSaturate<int16_t>(v / 10.0) : v;
            e.amp[b][c] = amp[i];
            if (src->correlations) e.corr[b][c] = corr[i];
        }
    }

    const auto t0 = std::chrono::steady_clock::now();
    KVCurrentQuality(&m_qcSettings, &e, &m_qcFlags, &m_qcResult);
    m_processingStats.qualitySeconds += SecondsSince(t0);
    ++m_processingStats.currentRecords;

    const size_t bytes = static_cast<size_t>(size);
    AppendSourceRecord(out, record, bytes);
    BuildCurrentProfileRecord(out, record, bytes, beams, cells, m_qcFlags, m_qcResult);
    return true;
}

bool COndrelGUIDoc::ProcessWaveBurst(ProcessedBytes& out) {
    ++m_processingStats.bursts;
    const bool written =
        ProcessCollectedBurst(m_waveData, GetProcessedWaveSettings(m_rawFileInfo.m_conf), out,
                              &m_processingStats.waveSeconds);
    m_processingStats.burstsWritten += written;
    return written;
}

bool COndrelGUIDoc::ProcessRawFile(const ProgressCallback& progress,
                                   const ProcessingRunOptions& options) {
    m_processingStats = ProcessingRunStats{};
    if (m_strProcessedFilePath.empty()) return false;
    // The configuration that the preparation will read: the plan file's, or
    // without one the processed file's.
    if (!HasConfiguration(m_bRawFileFound ? m_rawFileInfo.m_conf : m_processedFileInfo.m_conf)) {
        ShowMessage(kNoConfiguration, PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    if (!PrepareProcessing()) return false;
    // The ensemble, flags and result records hold 4 beams of 256 cells.
    const int beams = m_qcDataInfo.beams, cells = m_qcDataInfo.cells;
    if (beams > QUORVEL_MAX_BEAMS || cells > QUORVEL_MAX_CELLS) {
        ShowMessage(StrFormat(kTooManyBeamsOrCells, beams, cells), PromptButtons::Ok,
                    PromptIcon::Warning);
        return false;
    }

    // The plan file is mapped first and the new processed file is written
    // beside the old one, which stays until the new one is complete.
    CMemMapFile map;
    if (!map.MapFile(m_strRawFilePath, 1)) {
        GetApp().ShowOutOfMemoryMessage(errno);
        return false;
    }
    const uint8_t* view = map.Lock(CMemMapFile::kWaitForever);
    if (!view) {
        GetApp().ShowOutOfMemoryMessage(errno);
        return false;
    }
    const uint64_t length = map.GetViewLength();
    const uint8_t* end = view + length;

    try {
        CAtomicFile file(m_strProcessedFilePath);
        CKvDataBuffer buffer(view, length, 1, beams, cells);
        const double expected = ExpectedBytes(length, GetApp());
        int lastPercent = 0;
        if (progress) progress(0);

        CKvConf& conf = m_rawFileInfo.m_conf;
        WriteProcessingSettings(conf);
        const ProcessedBytes head = BuildProcessedFileHead(conf, m_rawFileInfo.GetTextRecord());
        std::memcpy(m_hardwareBlock, head.data(), kHardwareBlockSize);
        std::memcpy(m_headBlock, head.data() + kHardwareBlockSize, kHeadBlockSize);
        std::memcpy(m_userBlock, head.data() + kHardwareBlockSize + kHeadBlockSize, kUserBlockSize);

        // Each worker sets its wave record up as the workspace's stands now,
        // before any burst header changed it.
        const CBurstPipeline::WaveSetup waveSetup{m_waveData.GetSetup(), m_waveProcRecord,
                                                  GetProcessedWaveSettings(conf)};
        const int threads = ResolveProcessingThreads(options.threads);
        CBurstPipeline pipeline(threads, waveSetup, [&file](const uint8_t* data, size_t size) {
            file.Write(data, size);
        });
        const bool parallel = pipeline.Workers() > 0;
        m_processingStats.threads = parallel ? pipeline.Workers() : 1;
        pipeline.Tail() = head;
        pipeline.Appended();

        const CSystemTime start = m_rawFileInfo.GetStartTime();
        const CSystemTime stop = m_rawFileInfo.GetStopTime();
        BurstRecords burst;
        burst.end = end;
        bool collecting = false;  // a header inside the window opened a burst
        auto endBurst = [&] {
            if (parallel) {
                pipeline.Submit(std::move(burst));
            } else {
                if (CollectBurst(m_waveData, burst)) ProcessWaveBurst(pipeline.Tail());
                pipeline.Appended();
            }
            burst = BurstRecords{};
            burst.end = end;
        };

        for (const uint8_t* r = buffer.FirstRecord(CKvDataBuffer::kAnyRecord); r;
             r = buffer.NextRecord()) {
            const size_t available = static_cast<size_t>(end - r);
            const uint8_t id = r[1];
            if (!IsMeasurementRecord(r, available)) {
                // not taken by the run
            } else if (HasTimeStamp(r, available) &&
                       !IsInTimeWindow(GetRecordTime(r, available), start, stop, true)) {
                // The samples after a header outside the window belong to no
                // burst; a burst collected before it stays pending.
                if (id == kWaveHeaderId) collecting = false;
            } else if (FindEnsembleSource(id)) {
                ProcessCurrentRecord(r, available, pipeline.Tail());
                pipeline.Appended();
            } else if (id == kWaveHeaderId) {
                if (!burst.samples.empty()) endBurst();
                burst.header = r;
                burst.samples.clear();
                collecting = true;
            } else if (IsWaveSampleId(id)) {
                // The wave record takes no samples beyond its burst length,
                // which is never above its store.
                if (collecting && burst.samples.size() < static_cast<size_t>(kWaveMaxSamples))
                    burst.samples.push_back(r);
            }
            if (progress) {
                const double at = static_cast<double>(std::streamoff(buffer.Tell()));
                const int percent = SaturateCast<int>(at * 100.0 / expected);
                if (percent > lastPercent) {
                    lastPercent = percent;
                    progress(percent);
                }
            }
        }
        if (!burst.samples.empty()) endBurst();
        pipeline.Finish();
        pipeline.AddStats(m_processingStats);
        if (progress) progress(100);

        map.Unlock();
        map.Close();
        file.Commit();
    } catch (const CFileError& e) {
        GetApp().ShowOutOfMemoryMessage(e.GetOsError());
        return false;
    } catch (const std::bad_alloc&) {
        GetApp().ShowOutOfMemoryMessage(ENOMEM);
        return false;
    } catch (...) {
        return false;
    }
    m_bProcessedFileFound = true;
    return true;
}
