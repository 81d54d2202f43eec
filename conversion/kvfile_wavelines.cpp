// Raw text lines of wave records: burst headers (".whd"), samples and wave
// profiles (".wad"), and the instrument's own processed wave records
// (".wap", ".wbd", ".was", ".wcf").
#include <cmath>
#include <numbers>

#include "conversion/kvfile.h"
#include "conversion/rawlinefields.h"
#include "core/seawater.h"
#include "platform/base/format.h"

using namespace rawlines;

namespace {

// Counts of the AST window along the beam, in metres.
constexpr double kAstStartMetresPerCount = 750.0 / 32768.0;  // 0.02288818359375
constexpr double kAstSizeMetresPerCount = 0.02390625;

// Turns a distance along a beam tilted 25 degrees into its vertical part: 10 m along the beam is
// about 9.06 m.
double Cos25() { return std::cos(25.0 * std::numbers::pi / 180.0); }

// How many values of `each` bytes fit from `start` to the record's checksum
// word (its last two bytes), at most `count`.
int FitCount(const CByteReader& r, int count, size_t start, size_t each) {
    // The size test has to come before the subtraction below, which would wrap to a huge count for
    // a record that ends before start. With 100 bytes, start 42 and 2 bytes each, (98 - 42) / 2 =
    // 28 values fit.
    if (count <= 0 || r.Size() < start + 2) return 0;
    const size_t fit = (r.Size() - 2 - start) / each;
    return static_cast<int>(fit < static_cast<size_t>(count) ? fit : static_cast<size_t>(count));
}

}  // namespace

// Words 18, 20 and 22 count hundredths here but tenths in FormatWaveHeaderLine, so the two layouts
// cannot share their scales. They print with one decimal: 1234 is 12.34 and appears as 12.3.
std::string CKvFile::FormatWaveHeaderLineQv3rt(const SYSTEMTIME& time, const CByteReader& record,
                                               int burst) const {
    const char* sep = m_columnSeparator;
    // The record clock has no milliseconds.
    return StrFormat(
        "%2.2d%s%2.2d%s%4.4d%s%2.2d%s%2.2d%s%2.2d.%3.3d%s%5d%s%5d%s%5.1f%s%6.1f%s%5.1f%s%5.1f%s%5."
        "1f%"
        "s%6.2f\n",
        time.wMonth, sep, time.wDay, sep, time.wYear, sep, time.wHour, sep, time.wMinute, sep,
        time.wSecond, 0, sep, burst, sep, U16(record, 10), sep, U16x(record, 14, 0.1), sep,
        U16x(record, 16, 0.1), sep, U16x(record, 18, 0.01), sep, I16x(record, 20, 0.01), sep,
        I16x(record, 22, 0.01), sep, I16x(record, 28, 0.01));
}

std::string CKvFile::FormatWaveHeaderLine(const SYSTEMTIME& time, const CByteReader& record,
                                          int burst, int exportFlags) const {
    const char* sep = m_columnSeparator;
    // A word past the end of the record comes back negative, which keeps a missing flag word apart
    // from one with no bits set.
    const int flags = U16(record, 56);
    const bool haveFlags = flags >= 0;
    // Tested before the cosine is applied, because a scaled marker would look like a real
    // distance. The same word is printed again near the end of the line as the distance along the
    // beam.
    const bool haveStart = record.Has(12, 2);
    const double cellPosition =
        haveStart ? U16x(record, 12, kAstStartMetresPerCount) * Cos25() : kMissingValue;
    // The pressure words overflow at 65.535 dbar; flag bits carry the extra.
    double minPressure = U16x(record, 24, 0.001);
    // Bit 0x4 belongs to the minimum and bit 0x2 to the maximum. A word of 5000 with its bit set
    // reads 5.000 + 65.535 = 70.535 dbar. A missing pressure is left alone, so that the marker
    // stays recognisable.
    if (minPressure != kMissingValue && haveFlags && (flags & 0x4)) minPressure += 65.535;
    double maxPressure = U16x(record, 26, 0.001);
    if (maxPressure != kMissingValue && haveFlags && (flags & 0x2)) maxPressure += 65.535;
    uint16_t cellCounts = 0;
    double cellSize = kMissingValue;
    // When the word lies past the record the size stays at the marker, and neither the conversion
    // nor the cosine touches it.
    if (record.ReadU16(30, cellCounts)) {
        cellSize = m_config.CountsToCellSize(cellCounts);
        if (m_config.astOption) cellSize *= Cos25();
    }
    std::string out = StrFormat(
        "%2.2d%s%2.2d%s%4.4d%s%2.2d%s%2.2d%s%2.2d%s%5d%s%5d%s%6.2f%s%5.1f%s%6.1f%s%5.1f%s%5.1f%s%5."
        "1f%s%7.3f%s%7.3f%s%6.2f%s%6.2f%s%5d%s%5d%s%5d%s%5d%s%6.2f%s%6.2f%s%6.2f",
        time.wMonth, sep, time.wDay, sep, time.wYear, sep, time.wHour, sep, time.wMinute, sep,
        time.wSecond, sep, burst, sep, U16(record, 10), sep, cellPosition, sep,
        U16x(record, 14, 0.1), sep, U16x(record, 16, 0.1), sep, U16x(record, 18, 0.1), sep,
        I16x(record, 20, 0.1), sep, I16x(record, 22, 0.1), sep, minPressure, sep, maxPressure, sep,
        I16x(record, 28, 0.01), sep, cellSize, sep, U8(record, 32), sep, U8(record, 33), sep,
        U8(record, 34), sep, U8(record, 35), sep, U16x(record, 12, kAstStartMetresPerCount), sep,
        U16x(record, 46, kAstSizeMetresPerCount), sep, U16x(record, 54, 0.01));
    // The optional column goes last, so the ones before it keep their places whether or not the
    // flag is set. The line feed is added in either case.
    if (exportFlags & 0x8000)
        StrAppendFormat(out, "%s%6.2f\n", sep, U16x(record, 44, kAstSizeMetresPerCount));
    else
        out += "\n";
    return out;
}

namespace {

// The columns of a ".wad" sample line after its counters or its time.
void AppendWaveSampleColumns(std::string& out, const CByteReader& r,
                             const std::array<double, 4>& velocities, bool ast, bool attitude,
                             double astOffset, double attitudeScale, const char* sep) {
    // Word in thousandths plus the window offset: 12500 with an offset of 2 gives 14.5. The marker
    // is returned without the offset, or a missing distance would pass for a measured one.
    auto offsetValue = [&](size_t off) {
        const double v = U16x(r, off, 0.001);
        return v == kMissingValue ? v : v + astOffset;
    };
    CTextLine line;
    line.AppendFixed(offsetValue(4), 7, 3).AppendText(sep);
    line.AppendFixed(offsetValue(6), 7, 3).AppendText(sep);
    if (ast) {
        line.AppendFixed(offsetValue(16), 7, 3).AppendText(sep);
        line.AppendInt(U8(r, 21), 5).AppendText(sep);
    }
    // The same two bytes at 8 are read in two ways: as two signed bytes with their own scale when
    // attitude is wanted, else as one unsigned word. The signed word at 2 is printed just in the
    // first case.
    if (attitude) {
        line.AppendFixed(I16x(r, 2, 0.1), 5, 1).AppendText(sep);
        line.AppendFixed(I8x(r, 8, attitudeScale), 5, 1).AppendText(sep);
        line.AppendFixed(I8x(r, 9, attitudeScale), 5, 1).AppendText(sep);
    } else {
        line.AppendInt(U16(r, 8), 5).AppendText(sep);
    }
    // With AST, byte 21 has already been printed above, so three velocities and bytes 18 to 20
    // remain. Without it there are four velocities and bytes 18 to 21.
    const int n = ast ? 3 : 4;
    for (int b = 0; b < n; ++b) line.AppendFixed(velocities[b], 8, 3).AppendText(sep);
    for (int b = 0; b < n; ++b) {
        // The columns before this group each end with a separator; here it goes between values
        // instead, so that the line does not end with one.
        if (b > 0) line.AppendText(sep);
        line.AppendInt(U8(r, 18 + b), 5);
    }
    line.AppendChar('\n');
    out += line.Str();
}

// Ends with a separator, as SampleTime does, so that the sample columns can be appended directly
// after either.
std::string SampleCounters(int burst, int ensemble, const char* sep) {
    return StrFormat("%5d%s%5d%s", burst, sep, ensemble, sep);
}

// Milliseconds in three digits, so that 99 ms never reads as 990 ms.
std::string SampleTime(const SYSTEMTIME& t, const char* sep) {
    return StrFormat("%2.2d%s%2.2d%s%4.4d%s%2.2d%s%2.2d%s%2.2d.%3.3d%s", t.wMonth, sep, t.wDay, sep,
                     t.wYear, sep, t.wHour, sep, t.wMinute, sep, t.wSecond, t.wMilliseconds, sep);
}

}  // namespace

// Puts the burst and ensemble counters before the shared sample columns. The velocities are
// printed as passed in, so they must already be in output units. The window offset and the scale
// come from what m_waveData holds at the call, so it must already be set for the burst this sample
// belongs to.
std::string CKvFile::FormatWaveSampleLine(const CByteReader& record,
                                          const std::array<double, 4>& velocities, int burst,
                                          int ensemble) const {
    std::string out = SampleCounters(burst, ensemble, m_columnSeparator);
    AppendWaveSampleColumns(out, record, velocities, m_kvConf.IsAstInstrument() != 0, false,
                            m_waveData->GetHeader().astWindowOffset, m_waveData->GetSampleScale(),
                            m_columnSeparator);
    return out;
}

// Same line as FormatWaveSampleLine but with the attitude flag on, which replaces the single word
// at 8 by three attitude columns.
std::string CKvFile::FormatWaveSuvSampleLine(const CByteReader& record,
                                             const std::array<double, 4>& velocities, int burst,
                                             int ensemble) const {
    std::string out = SampleCounters(burst, ensemble, m_columnSeparator);
    AppendWaveSampleColumns(out, record, velocities, m_kvConf.IsAstInstrument() != 0, true,
                            m_waveData->GetHeader().astWindowOffset, m_waveData->GetSampleScale(),
                            m_columnSeparator);
    return out;
}

// Takes the time of the sample from the caller in place of the counters; the columns after it
// match FormatWaveSampleLine.
std::string CKvFile::FormatTimedWaveSampleLine(const SYSTEMTIME& sampleTime,
                                               const CByteReader& record,
                                               const std::array<double, 4>& velocities) const {
    std::string out = SampleTime(sampleTime, m_columnSeparator);
    AppendWaveSampleColumns(out, record, velocities, m_kvConf.IsAstInstrument() != 0, false,
                            m_waveData->GetHeader().astWindowOffset, m_waveData->GetSampleScale(),
                            m_columnSeparator);
    return out;
}

// Joins the two variations: the sample time in front, and the attitude columns of
// FormatWaveSuvSampleLine after it.
std::string CKvFile::FormatTimedWaveSuvSampleLine(const SYSTEMTIME& sampleTime,
                                                  const CByteReader& record,
                                                  const std::array<double, 4>& velocities) const {
    std::string out = SampleTime(sampleTime, m_columnSeparator);
    AppendWaveSampleColumns(out, record, velocities, m_kvConf.IsAstInstrument() != 0, true,
                            m_waveData->GetHeader().astWindowOffset, m_waveData->GetSampleScale(),
                            m_columnSeparator);
    return out;
}

// Writes one header line and then a line for each cell with its number, distance, velocities,
// amplitudes, correlations, speed and direction. Values past the end of a short record print as
// the marker, so the number of lines follows the configured cells and not the record's length.
std::string CKvFile::FormatWaveProfileDatLines(const CByteReader& record, int burst,
                                               int ensemble) const {
    const char* sep = m_columnSeparator;
    const int beams = LineBeams(m_beams);
    const int cells = LineCells(m_cells);
    const uint16_t ms = static_cast<uint16_t>(record.U16(30));
    // The six clock bytes begin at 24 here, and the milliseconds follow them in the word at 30.
    const SYSTEMTIME t = RecordClock(record, 24, ms);
    std::string out = StrFormat(
        "%2.2d%s%2.2d%s%4.4d%s%2.2d%s%2.2d%s%2.2d.%3.3d%s%5d%s%5d%s%7.3f%s%7.3f%s%5d%s%7.3f%s%5d%s%"
        "5.1f%s%5.1f%s%5.1f%s%5d%s%1d%s%3d\n",
        t.wMonth, sep, t.wDay, sep, t.wYear, sep, t.wHour, sep, t.wMinute, sep, t.wSecond,
        t.wMilliseconds, sep, burst, sep, ensemble, sep, F32(record, 20), sep, F32(record, 4), sep,
        U16(record, 8), sep, F32(record, 12), sep, U16(record, 16), sep, U16x(record, 32, 0.01),
        sep, I16x(record, 34, 0.01), sep, I16x(record, 36, 0.01), sep, I16(record, 18), sep, beams,
        sep, cells);
    // Without beams there are no arrays to list, so the header line stands alone.
    if (beams == 0) return out;

    const double cellSize = ToVerticalDistance(m_config.cellSize);
    // Nearest 0.05 m, halves away from zero.
    const double blanking =
        std::round(ToVerticalDistance(m_config.blankingCm * 0.01) / 0.05) * 0.05;
    const bool tenthMm = m_kvConf.IsVelocityScalingTenthMm() != 0;
    // A count of 0.0001 m/s needs the fourth decimal; with three, 0.1234 would lose its last
    // digit.
    const int decimals = tenthMm ? 4 : 3;
    const int coordinateSystem = m_kvConf.GetCoordinateSystem();
    constexpr size_t kVelocities = 38;
    const size_t n = static_cast<size_t>(beams) * cells;
    // The three arrays follow one another. With 3 beams of 10 cells, n is 30: velocities start at
    // 38, amplitudes at 38 + 60 = 98 and correlations at 128.
    const size_t amplitudes = kVelocities + 2 * n;
    const size_t correlations = amplitudes + n;
    CTextLine line;
    for (int i = 0; i < cells; ++i) {
        line.Clear();
        // The distance counts from 1: with cells of 1 m and a blanking of 0.4 m the first lines
        // show 1.400 and 2.400.
        line.AppendInt(i + 1, 3).AppendText(sep).AppendFixed((i + 1) * cellSize + blanking, 7, 3);
        // Starts at zero so that v[1] can be tested below even with one beam; an absent beam then
        // counts as 0 and not as missing.
        double v[kMaxBeams] = {};
        for (int b = 0; b < beams; ++b) {
            // The arrays run beam after beam, while a text line runs across the beams, hence the
            // step of a whole column of cells for each beam.
            v[b] = I16x(record, kVelocities + 2 * (static_cast<size_t>(i) + b * cells),
                        m_velocityScale);
            line.AppendText(sep).AppendFixed(v[b], 7, decimals);
        }
        for (int b = 0; b < beams; ++b)
            line.AppendText(sep).AppendFixed(
                U8x(record, amplitudes + i + static_cast<size_t>(b) * cells, 0.5), 5, 1);
        for (int b = 0; b < beams; ++b)
            line.AppendText(sep).AppendFixed(
                U8x(record, correlations + i + static_cast<size_t>(b) * cells, 1.0), 5, 1);
        double speed = 0.0, direction = 0.0;
        // A velocity missing from a short record gives no speed either.
        if (v[0] != kMissingValue && v[1] != kMissingValue)
            SpeedDirection(v[0], v[1], beams, coordinateSystem, speed, direction);
        line.AppendText(sep).AppendFixed(speed, 7, decimals);
        line.AppendText(sep).AppendFixed(direction, 7, 2);
        line.AppendChar('\n');
        out += line.Str();
    }
    return out;
}

std::string CKvFile::FormatWaveParameterLine(const CByteReader& record) const {
    const char* sep = m_columnSeparator;
    const SYSTEMTIME t = RecordClock(record, 4);
    // With ice switched off the column is still printed, as 0.000, so the number of columns does
    // not depend on the setting.
    const double ice = m_config.iceEnabled ? WaveU32x(record, 54, 0.001) : 0.0;
    // The columns do not follow the record's order: word 66 comes after word 18, and words 60 to
    // 64 before word 26. Word 32 is a fraction of 65535, so 32768 prints as 0.50; it is tested for
    // the marker first, as dividing would hide a missing value.
    return StrFormat(
        "%2.2d%s%2.2d%s%4.4d%s%2.2d%s%2.2d%s%2.2d%s%2d%s%5.2f%s%5.2f%s%5.2f%s%5.2f%s%5.2f%s%5.2f%s%"
        "5.2f%s%5.2f%s%5.2f%s%5.2f%s%5.2f%s%6.2f%s%5.2f%s%6.2f%s%5.2f%s%7.3f%s%7.3f%s%7.3f%s%4d%s%"
        "4d%s%4d%s%5.2f%s%5.1f%s%4d\n",
        t.wMonth, sep, t.wDay, sep, t.wYear, sep, t.wHour, sep, t.wMinute, sep, t.wSecond, sep,
        U8(record, 10), sep, WaveU16x(record, 12, 0.001), sep, WaveU16x(record, 14, 0.001), sep,
        WaveU16x(record, 16, 0.001), sep, WaveU16x(record, 18, 0.001), sep,
        WaveU16x(record, 66, 0.001), sep, WaveU16x(record, 20, 0.01), sep,
        WaveU16x(record, 22, 0.01), sep, WaveU16x(record, 24, 0.01), sep,
        WaveU16x(record, 60, 0.01), sep, WaveU16x(record, 62, 0.01), sep,
        WaveU16x(record, 64, 0.01), sep, WaveU16x(record, 26, 0.01), sep,
        WaveU16x(record, 28, 0.01), sep, WaveU16x(record, 30, 0.01), sep,
        WaveU16x(record, 32, 1.0) == kMissingValue ? kMissingValue : record.U16(32) / 65535.0, sep,
        WaveI32x(record, 34, 0.001), sep, WaveU32x(record, 50, 0.001), sep, ice, sep,
        WaveU16(record, 38), sep, WaveU16(record, 40), sep, WaveU16(record, 68), sep,
        WaveU16x(record, 42, 0.001), sep, WaveU16x(record, 44, 0.01), sep, WaveI32(record, 46));
}

// The shorter set of columns leaves out the values at 50, 54, 60, 62, 64, 66 and 68 and narrows
// the last column to three characters. The others keep the scales of FormatWaveParameterLine, so a
// change of scale belongs in both.
std::string CKvFile::FormatWaveParameterLineShort(const CByteReader& record) const {
    const char* sep = m_columnSeparator;
    const SYSTEMTIME t = RecordClock(record, 4);
    return StrFormat(
        "%2.2d%s%2.2d%s%4.4d%s%2.2d%s%2.2d%s%2.2d%s%2d%s%5.2f%s%5.2f%s%5.2f%s%5.2f%s%5.2f%s%5.2f%s%"
        "5.2f%s%6.2f%s%5.2f%s%6.2f%s%5.2f%s%7.3f%s%4d%s%4d%s%5.2f%s%5.1f%s%3d\n",
        t.wMonth, sep, t.wDay, sep, t.wYear, sep, t.wHour, sep, t.wMinute, sep, t.wSecond, sep,
        U8(record, 10), sep, WaveU16x(record, 12, 0.001), sep, WaveU16x(record, 14, 0.001), sep,
        WaveU16x(record, 16, 0.001), sep, WaveU16x(record, 18, 0.001), sep,
        WaveU16x(record, 20, 0.01), sep, WaveU16x(record, 22, 0.01), sep,
        WaveU16x(record, 24, 0.01), sep, WaveU16x(record, 26, 0.01), sep,
        WaveU16x(record, 28, 0.01), sep, WaveU16x(record, 30, 0.01), sep,
        WaveU16x(record, 32, 1.0) == kMissingValue ? kMissingValue : record.U16(32) / 65535.0, sep,
        WaveI32x(record, 34, 0.001), sep, WaveU16(record, 38), sep, WaveU16(record, 40), sep,
        WaveU16x(record, 42, 0.001), sep, WaveU16x(record, 44, 0.01), sep, WaveI32(record, 46));
}

// Words 12 to 16 all count thousandths, but the first two print three decimals and the third two:
// 1234 shows as 1.234 or as 1.23.
std::string CKvFile::FormatWaveBandLine(const CByteReader& record) const {
    const char* sep = m_columnSeparator;
    const SYSTEMTIME t = RecordClock(record, 4);
    // The spread (word 26) comes before the mean direction (word 24).
    return StrFormat(
        "%2.2d%s%2.2d%s%4.4d%s%2.2d%s%2.2d%s%2.2d%s%2d%s%5.3f%s%5.3f%s%5.2f%s%5.2f%s%5.2f%s%6.2f%s%"
        "5.2f%s%6.2f%s%3d\n",
        t.wMonth, sep, t.wDay, sep, t.wYear, sep, t.wHour, sep, t.wMinute, sep, t.wSecond, sep,
        U8(record, 10), sep, WaveU16x(record, 12, 0.001), sep, WaveU16x(record, 14, 0.001), sep,
        WaveU16x(record, 16, 0.001), sep, WaveU16x(record, 18, 0.01), sep,
        WaveU16x(record, 20, 0.01), sep, WaveU16x(record, 22, 0.01), sep,
        WaveU16x(record, 26, 0.01), sep, WaveU16x(record, 24, 0.01), sep, WaveI32(record, 28));
}

namespace {

// The values start right after the 32-bit scale at 38.
constexpr size_t kEnergyStart = 42;
constexpr size_t kFourierStart = 30;

// The number of frequencies of a spectrum record, no more than its values
// that lie inside the record.
int SpectrumCount(const CByteReader& r) {
    const int n = U16(r, 12);
    // Covers a count of zero and the negative number that stands for a count word past the record.
    // The callers take 0 as nothing to print.
    if (n <= 0) return 0;
    const int id = U8(r, 1);
    // One frequency takes 8 bytes, a word in each block. A complete record of 98 frequencies has
    // 30 + 784 + 2 = 816 bytes, and all 98 fit.
    if (id == 0x63) return FitCount(r, n, kFourierStart, 8);  // four blocks of n words
    return FitCount(r, n, kEnergyStart, 2);
}

}  // namespace

// Builds the title row for both kinds of spectrum, since the count goes by the record's id. A
// record without usable values gives an empty string, not an empty line.
std::string CKvFile::FormatFrequencyLine(const CByteReader& record) const {
    const int n = SpectrumCount(record);
    if (n == 0) return std::string();
    const char* sep = m_columnSeparator;
    const uint16_t start = record.U16(14), end = record.U16(16), step = record.U16(18);
    CTextLine line;
    // The frequencies are single precision, as the instrument computes them.
    for (int k = 0; k + 1 < n; ++k) {
        const float mHz =
            static_cast<float>(k) * static_cast<float>(step) + static_cast<float>(start);
        line.AppendFixed(mHz * 0.001f, 7, 3).AppendText(sep);
    }
    // The last column is taken from the end word itself rather than computed. With start 20, step
    // 10, end 40 and three frequencies the row is 0.020, 0.030 and 0.040.
    line.AppendFixed(static_cast<float>(end) * 0.001f, 7, 3).AppendChar('\n');
    return std::string(line.Str());
}

std::string CKvFile::FormatEnergySpectrumLines(const CByteReader& record) {
    const int n = SpectrumCount(record);
    if (n == 0) return std::string();
    std::string out;
    // The title goes before the first record that has values: a record without any has returned
    // above and leaves the flag set for the next one.
    if (m_energyTitlePending) {
        out = FormatFrequencyLine(record);
        m_energyTitlePending = 0;
    }
    const char* sep = m_columnSeparator;
    // A count above 0 means that the record reaches past byte 42, so the scale at 38 is inside it.
    const double scale = static_cast<double>(record.U32(38)) * 0.0001;
    CTextLine line;
    for (int k = 0; k < n; ++k) {
        if (k > 0) line.AppendText(sep);
        // The words are fractions of the record's scale, with 0xFFFF kept for a missing value. A
        // scale word of 50000 is 5.0, and 13107 is a fifth of 65535, so it prints as 1.0000000.
        const uint16_t w = record.U16(kEnergyStart + 2 * k);
        line.AppendFixed(w == 0xFFFF ? kMissingValue : scale * w / 65535.0, 7, 7);
    }
    line.AppendChar('\n');
    out += line.Str();
    return out;
}

// Gives four lines for each record, one per block. Its title flag is separate from that of the
// energy spectrum, so each kind of output gets its own frequency row.
std::string CKvFile::FormatFourierLines(const CByteReader& record) {
    const int n = SpectrumCount(record);
    if (n == 0) return std::string();
    std::string out;
    if (m_fourierTitlePending) {
        out = FormatFrequencyLine(record);
        m_fourierTitlePending = 0;
    }
    const char* sep = m_columnSeparator;
    // The blocks are spaced by the stored count, even when a short record has cut n down. With 98
    // frequencies the second block starts at 30 + 196 = 226; spaced by a smaller n, it would begin
    // among the values of the first.
    const size_t rawCount = static_cast<size_t>(record.U16(12));
    CTextLine line;
    // A1, B1, A2, B2: blocks of the record's own count of words.
    for (size_t block = 0; block < 4; ++block) {
        line.Clear();
        for (int k = 0; k < n; ++k) {
            if (k > 0) line.AppendText(sep);
            // Full scale is 32767, so the coefficients run from -1 to 1: 16384 prints as 0.5000. A
            // value of a later block that lies past a short record prints as the marker.
            line.AppendFixed(
                WaveI16x(record, kFourierStart + 2 * (block * rawCount + k), 1.0 / 32767.0), 7, 4);
        }
        line.AppendChar('\n');
        out += line.Str();
    }
    return out;
}
