// Fuzzes the record cursor over a block of classic records and the record
// decoders and formatters behind it. The first bytes choose the wanted id
// and the set-up of the current, profile, sensor and wave classes; the rest
// is the block. The cursor walks it forwards, backwards and from a time on;
// each record it returns goes to every decoder, and the decoded values to
// the formatters. Consecutive records of one kind are averaged as the
// filling in of a missing profile does.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "conversion/kvfile.h"
#include "core/currentdata.h"
#include "core/insdata.h"
#include "core/memmapfile.h"
#include "core/profiledata.h"
#include "core/recordframe.h"
#include "core/sensordata.h"
#include "core/wavedataex.h"
#include "fuzz/fuzzsupport.h"

namespace {

// Records decoded per cursor walk: enough for long runs of one kind, few
// enough that one input stays quick.
constexpr int kMaxRecords = 64;
constexpr int kFormattedRecords = 8;

struct SDecoders {
    CCurrentData current;
    CProfileData profile;
    CSensorData sensors;
    CINSData inertial;
    CWaveDataEx waves;
    CAnalogInput input1, input2;
};

SDecoders& Decoders() {
    static SDecoders* d = new SDecoders;  // the wave store is large: made once
    return *d;
}

void SetUp(SDecoders& d, fuzzsupport::CInput& in, bool& processed) {
    const uint8_t a = in.Byte();
    const uint8_t b = in.Byte();
    const uint8_t c = in.Byte();
    processed = a & 0x80;

    CurrentDataSetup cs;
    cs.family = a & 0x07;
    cs.beams = 1 + ((a >> 3) & 0x03);
    cs.cells = 1 + b;
    cs.zCellHead = (a >> 5) & 1;
    cs.highResolution = (a >> 6) & 1;
    cs.newerPlatform = c & 1;
    cs.coordinateSystem = (c >> 1) % 3;
    cs.averageInterval = (c >> 3) & 0x0F;
    cs.blanking = 0.5;
    cs.cellSize = 0.25 * (1 + (c >> 6));
    cs.velocityScale = (c & 0x08) ? 0.0001 : 0.001;
    cs.analogInput1Kind = (b >> 4) & 3;
    cs.analogInput2Kind = (b >> 6) & 3;
    for (int i = 0; i < 4; ++i) cs.noiseLevels[i] = static_cast<uint16_t>(20 + 3 * i);
    for (int i = 0; i < 32; ++i) cs.headData[i] = in.Byte();
    d.current.Setup(cs);
    d.current.m_averaging = (c >> 4) & 1;
    d.profile.Setup(cs);
    d.profile.m_averaging = d.current.m_averaging;
    ProfileGeometry g;
    g.blanking = cs.blanking;
    g.cellSize = cs.cellSize;
    for (int i = 0; i < 16; ++i)
        g.headMatrix[i] = static_cast<int16_t>(cs.headData[2 * i] | (cs.headData[2 * i + 1] << 8));
    for (int i = 0; i < 9; ++i) g.zCellMatrix[i] = g.headMatrix[i];
    g.zCellEnabled = cs.zCellHead;
    d.profile.SetupTransforms(g);
    d.profile.SelectCells(-1, nullptr, nullptr);

    SensorDataSetup ss;
    ss.fileType = cs.family;
    ss.analogInput1Kind = cs.analogInput1Kind;
    ss.analogInput2Kind = cs.analogInput2Kind;
    ss.userSoundSpeedFlag = (c >> 5) & 1;
    ss.userSoundSpeed = 1500.0;
    ss.salinity = 35.0;
    d.sensors.Setup(ss);
    d.sensors.ClearSums();
    d.inertial.Clear();

    WaveDataSetup ws;
    ws.fileType = (a & 1) ? 3 : 2;
    ws.samplingRateCode = b & 3;
    ws.samplesPerBurst = 1 + (b & 0x3F);
    ws.frequency = 1000000.0;
    ws.beamAngle = 25.0;
    ws.coordinateSystem = cs.coordinateSystem;
    ws.astFlag = (c >> 6) & 1;
    ws.suvFlag = (c >> 7) & 1;
    for (int i = 0; i < 16; ++i) ws.beamMatrix[i] = g.headMatrix[i];
    ws.blanking = 50.0;
    ws.cellSize = cs.cellSize;
    ws.beams = cs.beams < 3 ? 3 : cs.beams;
    d.waves.Reset();
    d.waves.Setup(ws);
    d.waves.SetGapFilling(b & 1);
    d.input1.SetScaling(a & 1, 0.0, 5.0, 0.0, 100.0, 0.0);
    d.input2.SetScaling(0, 0.5, 4.5, -10.0, 10.0, 1.0);
}

// Keeps a formatter's text from being thrown away unread.
size_t g_sink = 0;
void Take(const std::string& s) { g_sink += s.size(); }

// The text of what the classes hold. The burst's preprocessed series is
// written only for short bursts: a line per sample of up to 16,384.
void Format(SDecoders& d, uint8_t id, bool processed) {
    Take(d.current.FormatVelocityLine(id % 4, 0, 1));
    Take(d.current.FormatAmplitudeLine(id % 4, -1, 0));
    Take(d.current.FormatCorrelationLine(0, 1, 2));
    Take(d.current.FormatSnrLine(1, 0, 1));
    Take(d.current.FormatSpeedDirectionLine(";", 0, 1));
    Take(d.current.FormatProfileTable(0, 1));
    Take(d.current.FormatCsvHeader(","));
    Take(d.current.FormatNmeaSentences());
    if (d.current.m_averaging && (id & 2)) d.current.ComputeAverages(processed);
    d.current.ComputeBeamMeans();
    d.current.ComputeCorrelationMeans();
    Take(d.profile.FormatSpeedDirectionLine(" ", -1, -1));
    Take(d.sensors.FormatSensorLine(d.input1, d.input2, id & 1, 0, 2));
    Take(d.sensors.FormatSensorCsvLine(";", d.input1, d.input2));
    Take(d.sensors.FormatNmeaSentence(d.input1, d.input2));
    if (id & 4) d.sensors.ComputeAverages();
    Take(d.waves.FormatWaveParameterLine());
    Take(d.waves.FormatEnergySpectrumLine());
    Take(d.waves.FormatDirectionLine());
    Take(d.waves.FormatDirectionAxis());
    Take(d.waves.FormatFourierCoefficientLines());
    Take(d.waves.FormatFrequencyAxis("%8.4f", id & 1));
    if (d.waves.GetSetup().samplesPerBurst <= 32) Take(d.waves.FormatAstTimeSeries(1));
}

void Decode(SDecoders& d, const uint8_t* record, size_t available, bool processed,
            const SYSTEMTIME& time) {
    const SYSTEMTIME* t = (record[1] & 1) ? &time : nullptr;
    d.current.AddRecord(t, record, available, processed);
    if (d.profile.AddRecord(t, record, available, processed))
        d.profile.ComputeProfile(record[2] * 1.5, static_cast<int8_t>(record[3]) * 0.5,
                                 -static_cast<int8_t>(record[3]) * 0.25, record[1] & 1);
    d.sensors.AddRecord(t, record, available);
    if (d.inertial.AddRecord(&time, record, available)) {
        const double in[3] = {0.1, -0.2, 0.3};
        double out[3], heading, pitch, roll;
        d.inertial.ComputeAttitude(in, out, heading, pitch, roll);
    }
    d.waves.AddRecord(t, record, available, true);
}

// The record's bytes as the cursor gives them: its size word, within the
// block.
size_t RecordBytes(const uint8_t* record, const uint8_t* end) {
    const size_t available = static_cast<size_t>(end - record);
    const int size = GetRecordSizeFromHeader(record, available);
    return size > 0 && static_cast<size_t>(size) <= available ? static_cast<size_t>(size)
                                                              : available;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Prompt();
    fuzzsupport::CInput in(data, size);
    const uint8_t wanted = in.Byte();
    const uint8_t walk = in.Byte();
    SDecoders& d = Decoders();
    bool processed = false;
    SetUp(d, in, processed);
    const uint8_t* block = in.Rest();
    const size_t length = in.RestSize();
    const uint8_t* end = block + length;

    CKvDataBuffer cursor(block, length, 1, d.current.m_setup.beams, d.current.m_setup.cells);
    SYSTEMTIME time{};
    time.wYear = 2020;
    time.wMonth = 6;
    time.wDay = 15;

    // Forwards from the first record, averaging each record into a copy of
    // the one before it of the same id and size.
    std::vector<uint8_t> previous;
    int n = 0;
    for (const uint8_t* r = cursor.FirstRecord(wanted); r && n < kMaxRecords;
         r = cursor.NextRecord(), ++n) {
        const size_t bytes = RecordBytes(r, end);
        Decode(d, r, bytes, processed, time);
        // The text after each of the first records, then once at the end.
        if (n < kFormattedRecords) Format(d, r[1], processed);
        if (previous.size() == bytes && previous.size() >= 4 && previous[1] == r[1])
            CKvFile::AverageProfileRecords(previous.data(), r, d.current.m_setup.beams,
                                           d.current.m_setup.cells);
        previous.assign(r, r + bytes);
        time.wSecond = static_cast<uint16_t>((time.wSecond + 1) % 60);
    }
    if (n >= kFormattedRecords) Format(d, wanted, processed);
    (void)cursor.GetFirstRecordTime(wanted);
    (void)cursor.GetLastRecordTime(wanted);

    // Backwards from the last record.
    n = 0;
    for (const uint8_t* r = cursor.LastRecord(wanted); r && n < kMaxRecords / 4;
         r = cursor.PreviousRecord(), ++n)
        (void)cursor.GetCurrentRecordTime();

    // From a position and a time the input chooses, then onwards.
    if (length > 0) cursor.Seek(static_cast<std::streamoff>(walk * length / 256));
    (void)cursor.PreviousRecord();
    (void)cursor.NextRecord();
    CSystemTime after;
    after.wYear = static_cast<uint16_t>(2000 + (walk & 0x1F));
    after.wMonth = 1 + (walk >> 5);
    after.wDay = 1;
    if (cursor.Seek(0) && cursor.SeekFirstRecordAfter(wanted, after)) {
        n = 0;
        for (const uint8_t* r = cursor.NextRecord(); r && n < kMaxRecords / 4;
             r = cursor.NextRecord(), ++n)
            (void)cursor.Tell();
    }
    return 0;
}
