// The converter's NMEA-style sentences: instrument information, sensor
// values and cells of a profile record, and the instrument's processed wave
// records. Every sentence is "$PVSK", a letter and comma-separated fields,
// closed by "*", the XOR checksum of the characters after the "$" and a line
// feed.
#include <algorithm>
#include <cmath>
#include <string>

#include "conversion/kvfile.h"
#include "conversion/kvfile_profilerecord.h"
#include "core/recordframe.h"
#include "core/seawater.h"
#include "platform/base/format.h"

using namespace kvtext;

namespace {

// Scaled unsigned words of the wave records: 0xFFFF means no value.
constexpr long long kNoWord = 0xFFFF;
// Signed coefficients: -32768; the mean pressure: 0x80000000.
constexpr long long kNoCoefficient = -32768;
constexpr long long kNoPressure = -2147483648LL;

OptDouble ScaledWord(const CByteReader& r, size_t off, double scale) {
    const OptInt v = ReadU16(r, off);
    if (!v || *v == kNoWord) return std::nullopt;
    return static_cast<double>(*v) * scale;
}

// The sentences' date, time pair of a wave record's clock.
std::string WaveClockPair(const CByteReader& r) {
    if (!r.Has(kRecordClockOffset, 6)) return "-9,-9";
    SYSTEMTIME st{};
    BcdClockToSystemTime(&st, r.Data() + kRecordClockOffset, 0);
    return StrFormat("%2.2d%2.2d%2.2d,%2.2d%2.2d%2.2d", st.wMonth, st.wDay, st.wYear % 100,
                     st.wHour, st.wMinute, st.wSecond);
}

// The head serial number as a sentence field: blanks, the sentence's own
// marks (",", "*", "$") and non-printable bytes would break the frame.
std::string SerialField(const std::string& serial) {
    std::string out;
    for (char ch : serial) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7F || c == ',' || c == '*' || c == '$') continue;
        out += ch;
    }
    return out;
}

// Nearest multiple of 0.05 m, halves away from zero.
double RoundToFiveCm(double m) { return std::round(m / 0.05) * 0.05; }

// Start frequency and step of the spectrum records, in Hz: words over 1000
// in single precision.
OptDouble Frequency(const CByteReader& r, size_t off) {
    const OptInt v = ReadU16(r, off);
    if (!v) return std::nullopt;
    return static_cast<double>(static_cast<float>(*v) / 1000.0f);
}

// Values of a spectrum record that fit between `start` and the end of its
// fields, at most `count`.
long long FittingCount(const CByteReader& r, size_t start, size_t perValue, long long count) {
    const size_t end = r.Size();
    const long long fit = end > start ? static_cast<long long>((end - start) / perValue) : 0;
    return std::clamp(count, 0LL, fit);
}

const CFormatSpec kD("%d");
const CFormatSpec kU("%u");
const CFormatSpec kX2("%2.2X");
const CFormatSpec kX4("%4.4X");
const CFormatSpec kF1("%.1f");
const CFormatSpec kF2("%.2f");
const CFormatSpec kF3("%.3f");
const CFormatSpec kF4("%.4f");
const CFormatSpec kF7("%.7f");

void Field(std::string& s, const CFormatSpec& spec, OptDouble v) {
    s += ',';
    Append(s, spec, v);
}
void Field(std::string& s, const CFormatSpec& spec, OptInt v) {
    s += ',';
    Append(s, spec, v);
}

}  // namespace

std::string CKvFile::FormatProfileNmeaSentences(const uint8_t* record, size_t available) const {
    const CByteReader r = RecordReader(record, available);
    const OptInt id = ReadU8(r, 1);
    const ProfileLayout* layout = id ? FindProfileLayout(static_cast<unsigned>(*id)) : nullptr;
    if (!layout) return std::string();
    const bool averaged = layout->id == 0x2A;
    const std::string when = ProfileClockPair(r);

    // Blanking and cell size as vertical distances.
    double blanking, cellSize;
    if (averaged) {
        blanking = RoundToFiveCm(ToVerticalDistance(m_config.blankingCm * 0.01));
        cellSize = ToVerticalDistance(m_config.cellSize);
    } else {
        blanking = ToVerticalDistanceDigits(m_config.blankingCm, 3) * 0.01;
        cellSize = ToVerticalDistanceDigits(m_config.cellSize, 3);
    }
    std::string out = AppendNmeaChecksum(StrFormat(
        "$PVSKI,%d,%s,%u,%u,%.2f,%.2f,%d", m_config.family,
        SerialField(m_kvConf.GetHeadSerialNumber()).c_str(), static_cast<unsigned>(m_config.beams),
        static_cast<unsigned>(m_config.cells), blanking, cellSize, m_config.coordinateSystem));

    // Sensor values; the averaged profile 0x2A keeps its own layout.
    const OptDouble pressure = ReadPressure(r);
    const OptDouble temperature = Scale(ReadI16(r, 28), 0.01);
    OptInt error, analog1, analog2;
    OptDouble soundSpeed, heading;
    if (averaged) {
        error = ReadU8(r, 12);
        soundSpeed = Scale(ReadU16(r, 16), 0.1);
        heading = Scale(ReadU16(r, 18), 0.1);
        analog1 = ReadU16(r, 30);
        analog2 = ReadU16(r, 32);
    } else {
        error = ReadU16(r, 10);
        heading = Scale(ReadI16(r, 18), 0.1);
        analog1 = ReadU16(r, 12);
        if (m_kvConf.IsAnalogInput2Used()) {
            // Word 16 holds the second analog input, so the sound speed is
            // the fixed one or computed from the water.
            analog2 = ReadU16(r, 16);
            if (m_config.userSoundSpeed == 1)
                soundSpeed = m_config.soundSpeed;
            else if (temperature && pressure)
                soundSpeed = CalcSoundSpeed(m_config.salinity, *temperature, *pressure);
        } else {
            analog2 = 0;
            soundSpeed = Scale(ReadU16(r, 16), 0.1);
        }
    }
    std::string s = "$PVSKS,";
    s += when;
    Field(s, kX2, error);
    Field(s, kX2, ReadU8(r, 25));
    Field(s, kF1, Scale(ReadU16(r, 14), 0.1));
    Field(s, kF1, soundSpeed);
    Field(s, kF1, heading);
    Field(s, kF1, Scale(ReadI16(r, 20), 0.1));
    Field(s, kF1, Scale(ReadI16(r, 22), 0.1));
    Field(s, kF3, pressure);
    Field(s, kF2, temperature);
    Field(s, kD, analog1);
    Field(s, kD, analog2);
    out += AppendNmeaChecksum(s);

    // One sentence per cell; the fields of absent beams stay empty.
    const CProfileCells cells(r, *layout, m_beams, m_cells, m_velocityScale,
                              m_config.coordinateSystem);
    const int beams = cells.Beams();
    if (beams == 0) return out;
    static const char* const kClosing[] = {"", ",,,,,", ",,,,", ",,,", ",,,,"};
    for (int i = 0; i < cells.Cells(); ++i) {
        s = "$PVSKC,";
        s += when;
        StrAppendFormat(s, ",%d", i + 1);
        for (int b = 0; b < beams; ++b) Field(s, kF2, cells.Velocity(b, i));
        if (beams == 1) {
            s += ",,,,";
        } else {
            for (int b = beams; b < 3; ++b) s += ',';
            OptDouble speed, direction;
            cells.SpeedDirection(i, speed, direction);
            Field(s, kF2, speed);
            Field(s, kF1, direction);
        }
        s += ",C";
        for (int b = 0; b < beams; ++b) Field(s, kU, cells.Amplitude(b, i));
        s += kClosing[beams];
        out += AppendNmeaChecksum(s);
    }
    return out;
}

std::string CKvFile::FormatInfoNmeaSentence() const {
    const int family = m_config.qv3rtMode ? 4 : m_family;
    return AppendNmeaChecksum(StrFormat("$PVSKI,%d,%s,%u,%u,%.2f,%.2f,%d", family,
                                        SerialField(m_kvConf.GetHeadSerialNumber()).c_str(),
                                        static_cast<unsigned>(m_beams),
                                        static_cast<unsigned>(m_cells), m_verticalBlanking,
                                        m_verticalCellSize, m_config.coordinateSystem));
}

std::string CKvFile::FormatWaveParameterNmeaSentence(const uint8_t* record,
                                                     size_t available) const {
    const CByteReader r = RecordReader(record, available);
    std::string s = "$PVSKW,";
    s += WaveClockPair(r);
    Field(s, kD, ReadU8(r, 10));
    Field(s, kD, ReadU8(r, 11));
    // Hm0, H3, H10, Hmax in mm; Tm02, Tp, Tz in 0.01 s; DirTp, SprTp, Mdir
    // in 0.01 degrees.
    for (size_t off = 12; off <= 18; off += 2) Field(s, kF2, ScaledWord(r, off, 0.001));
    for (size_t off = 20; off <= 30; off += 2) Field(s, kF2, ScaledWord(r, off, 0.01));
    Field(s, kF2, ScaledWord(r, 32, 1.0 / 65535.0));
    OptInt meanPressure = ReadI32(r, 34);
    if (meanPressure && *meanPressure == kNoPressure) meanPressure.reset();
    Field(s, kF2, Scale(meanPressure, 0.001));
    Field(s, kD, ReadU16(r, 38));
    Field(s, kD, ReadU16(r, 40));
    Field(s, kF2, ScaledWord(r, 42, 0.001));
    Field(s, kF2, ScaledWord(r, 44, 0.01));
    Field(s, kX4, ReadU32(r, 46));
    return AppendNmeaChecksum(s);
}

std::string CKvFile::FormatWaveBandNmeaSentence(const uint8_t* record, size_t available) const {
    const CByteReader r = RecordReader(record, available);
    std::string s = "$PVSKB,";
    s += WaveClockPair(r);
    Field(s, kD, ReadU8(r, 10));
    Field(s, kD, ReadU8(r, 11));
    Field(s, kF2, ScaledWord(r, 12, 0.001));
    Field(s, kF2, ScaledWord(r, 14, 0.001));
    Field(s, kF2, ScaledWord(r, 16, 0.001));
    Field(s, kF2, ScaledWord(r, 18, 0.01));
    Field(s, kF2, ScaledWord(r, 20, 0.01));
    Field(s, kF2, ScaledWord(r, 22, 0.01));
    // The spread (word 26) comes before the mean direction (word 24), as in
    // the band text line.
    Field(s, kF2, ScaledWord(r, 26, 0.01));
    Field(s, kF2, ScaledWord(r, 24, 0.01));
    Field(s, kX4, ReadU32(r, 28));
    return AppendNmeaChecksum(s);
}

std::string CKvFile::FormatEnergySpectrumNmeaSentence(const uint8_t* record,
                                                      size_t available) const {
    const CByteReader r = RecordReader(record, available);
    constexpr size_t kEnergyStart = 42;
    const OptInt count = ReadU16(r, 12);
    const long long n = FittingCount(r, kEnergyStart, 2, count.value_or(0));
    std::string s = "$PVSKE,";
    s += WaveClockPair(r);
    Field(s, kD, ReadU8(r, 10));
    Field(s, kF2, Frequency(r, 14));
    Field(s, kF2, Frequency(r, 18));
    Field(s, kD, count ? OptInt(n) : std::nullopt);
    const OptInt scale = ReadU32(r, 38);
    for (long long k = 0; k < n; ++k) {
        const OptInt word = ReadU16(r, kEnergyStart + 2 * static_cast<size_t>(k));
        OptDouble energy;
        if (word && *word == kNoWord)
            energy = static_cast<double>(kMissing);
        else if (word && scale)
            energy = static_cast<double>(*scale) * 0.0001 * static_cast<double>(*word) / 65535.0;
        Field(s, kF7, energy);
    }
    return AppendNmeaChecksum(s);
}

std::string CKvFile::FormatFourierNmeaSentences(const uint8_t* record, size_t available) const {
    const CByteReader r = RecordReader(record, available);
    constexpr size_t kCoefficientStart = 30;
    const OptInt count = ReadU16(r, 12);
    const long long stored = count.value_or(0);
    // The four blocks are laid out by the stored count; only as many values
    // as four blocks of the record can hold are printed.
    const long long n = std::min(stored, FittingCount(r, kCoefficientStart, 8, stored));
    static const char* const kNames[] = {"A1", "B1", "A2", "B2"};
    const OptDouble start = Frequency(r, 14), step = Frequency(r, 18);
    std::string out;
    for (int block = 0; block < 4; ++block) {
        std::string s = "$PVSKF,";
        s += kNames[block];
        s += ',';
        s += WaveClockPair(r);
        Field(s, kD, ReadU8(r, block == 0 ? 11 : 10));
        Field(s, kF2, start);
        Field(s, kF2, step);
        Field(s, kD, count ? OptInt(n) : std::nullopt);
        for (long long k = 0; k < n; ++k) {
            const size_t at =
                kCoefficientStart + 2 * (static_cast<size_t>(block) * static_cast<size_t>(stored) +
                                         static_cast<size_t>(k));
            const OptInt c = ReadI16(r, at);
            OptDouble v;
            if (c) v = *c == kNoCoefficient ? kMissing : static_cast<double>(*c) * (1.0 / 32767.0);
            Field(s, kF4, v);
        }
        out += AppendNmeaChecksum(s);
    }
    return out;
}
