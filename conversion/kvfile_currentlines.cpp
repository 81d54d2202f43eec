// Raw text lines of current-profile, "Hemro Velocity", "Stage Check", level
// and high-resolution profile records.
#include <algorithm>

#include "conversion/kvfile.h"
#include "conversion/rawlinefields.h"
#include "platform/base/format.h"

using namespace rawlines;

// Writes one text line per beam to the sink, with the cells across the line: velocity first, then
// amplitude, then correlation, as the export flags select. The record is counted before the early
// return, so one without beams or without a sink still advances the number that
// FormatLevelBurstHeader prints.
void CKvFile::WriteProfileBeamLines(const CByteReader& record, int exportFlags, int burst,
                                    int sample, const ProfileBeamLineSink& sink) {
    ++m_measurementCount;
    const int id = U8(record, 1);
    const int beams = LineBeams(m_beams);
    const int cells = LineCells(m_cells);
    if (beams == 0 || !sink) return;

    const bool highResolution = id == 0x2A || id == 0x2B;
    // Tenth-millimetre scaling needs a fourth decimal to show its last digit. Only records 0x2A
    // and 0x2B can get it.
    const int decimals = highResolution && m_kvConf.IsVelocityScalingTenthMm() ? 4 : 3;
    std::string prefix;
    // Record 0x2A carries the burst and sample columns in every case, 0x2B only when plan flag
    // 0x20 is set. The burst is passed zero-based and printed from 1; the sample is printed as it
    // comes.
    if (id == 0x2A || (id == 0x2B && (m_kvConf.GetPlanFileFlags() & 0x20)))
        prefix = StrFormat("%5d%s%5d%s", burst + 1, m_columnSeparator, sample, m_columnSeparator);

    const int velocityStart = GetProfileVelocityOffset(id);
    const size_t arrayBytes = static_cast<size_t>(beams) * static_cast<size_t>(cells);
    // Amplitudes take one byte each and follow the two-byte velocities; without velocities they
    // start at 118. If velocities began at 100 with 3 beams and 20 cells, amplitudes would start
    // at 220 and correlations at 280.
    const size_t amplitudeStart =
        velocityStart < 0 ? 118 : static_cast<size_t>(velocityStart) + 2 * arrayBytes;
    const size_t correlationStart = amplitudeStart + arrayBytes;

    CTextLine line;
    auto perBeam = [&](ProfileBeamFile file, auto&& value, int width, int precision) {
        for (int b = 0; b < beams; ++b) {
            line.Clear();
            line.AppendText(prefix);
            for (int c = 0; c < cells; ++c) {
                if (c > 0) line.AppendText(m_columnSeparator);
                // The arrays are stored beam by beam, so with 20 cells, cell 2 of beam 1 is item
                // 22.
                line.AppendFixed(value(static_cast<size_t>(b) * cells + c), width, precision);
            }
            line.AppendChar('\n');
            sink(file, b, line.Str());
        }
    };
    if ((exportFlags & 0x2) && velocityStart >= 0) {
        perBeam(
            kBeamVelocityFile,
            [&](size_t k) { return I16x(record, velocityStart + 2 * k, m_velocityScale); }, 8,
            decimals);
    }
    if (exportFlags & 0x4) {
        perBeam(
            kBeamAmplitudeFile, [&](size_t k) { return U8x(record, amplitudeStart + k, 1.0); }, 6,
            1);
    }
    if ((exportFlags & 0x800) && highResolution) {
        perBeam(
            kBeamCorrelationFile, [&](size_t k) { return U8x(record, correlationStart + k, 1.0); },
            6, 1);
    }
}

// Builds the fixed date, code and sensor columns, then one group per cell: the velocities of all
// beams followed by their amplitudes. Without beams the line ends after the fixed columns.
std::string CKvFile::FormatMeterDatLine(const SYSTEMTIME& time, const CByteReader& record) const {
    const char* sep = m_columnSeparator;
    std::string out = StrFormat(
        "%2.2d%s%2.2d%s%4.4d%s%2.2d%s%2.2d%s%2.2d%s%s%s%s%s%5.1f%s%6.1f%s%6.2f%s%5d%s%5d%s",
        time.wMonth, sep, time.wDay, sep, time.wYear, sep, time.wHour, sep, time.wMinute, sep,
        time.wSecond, sep, Code(record, 10).c_str(), sep, Code(record, 19).c_str(), sep,
        U16x(record, 14, 0.1), sep, U16x(record, 16, 0.1), sep, I16x(record, 12, 0.01), sep,
        U16(record, 20), sep, U16(record, 22), sep);
    const int beams = LineBeams(m_beams);
    const int cells = LineCells(m_cells);
    if (beams == 0) return out + "\n";
    constexpr size_t kVelocities = 28;
    // Velocities are two bytes each, so 3 beams and 10 cells put the amplitudes at 28 + 60 = 88.
    const size_t amplitudes = kVelocities + 2 * static_cast<size_t>(beams) * cells;
    CTextLine line;
    // Storage runs beam by beam but the line runs cell by cell, so with 10 cells, cell 2 takes
    // items 2, 12 and 22.
    for (int c = 0; c < cells; ++c) {
        // The velocity factor is fixed here, whatever the file's scaling.
        for (int b = 0; b < beams; ++b)
            line.AppendText(sep).AppendFixed(
                I16x(record, kVelocities + 2 * (static_cast<size_t>(b) * cells + c), 0.001), 8, 3);
        for (int b = 0; b < beams; ++b)
            line.AppendText(sep).AppendInt(
                U8(record, amplitudes + static_cast<size_t>(b) * cells + c), 5);
    }
    line.AppendChar('\n');
    out += line.Str();
    return out;
}

// The columns do not follow the byte order of the record: the word at 16 is printed after those at
// 18 and 20. The last three columns are constant zeros.
std::string CKvFile::FormatStageSensorLine(const SYSTEMTIME& time,
                                           const CByteReader& record) const {
    const char* sep = m_columnSeparator;
    return StrFormat(
        "%2.2d%s%2.2d%s%4.4d%s%2.2d%s%2.2d%s%2.2d%s%7.3f%s%5.1f%s%5.1f%s%7.3f%s%7.3f%s%5d%s%7.3f%"
        "s%5d%s%6.1f%s%5d%s%5d%s%5d%s%5d%s%5d\n",
        time.wMonth, sep, time.wDay, sep, time.wYear, sep, time.wHour, sep, time.wMinute, sep,
        time.wSecond, sep, U16x(record, 4, 0.001), sep, I16x(record, 6, 0.1), sep,
        I16x(record, 8, 0.1), sep, U16x(record, 10, 0.001), sep, I16x(record, 12, 0.001), sep,
        U16(record, 14), sep, I16x(record, 18, 0.001), sep, U16(record, 20), sep,
        U16x(record, 16, 0.1), sep, I16(record, 28), sep, I16(record, 30), sep, 0, sep, 0, sep, 0);
}

// Prints the measurement count without advancing it, so the record must already have been counted.
std::string CKvFile::FormatLevelBurstHeader(const SYSTEMTIME& time,
                                            const CByteReader& record) const {
    return StrFormat("%6d    %4.4d/%2.2d/%2.2d.%2.2d:%2.2d Kelm pressure data     %4.4d\n",
                     m_measurementCount, time.wYear, time.wMonth, time.wDay, time.wHour,
                     time.wMinute, U16(record, 10));
}

// The milliseconds come from the record's word at 10, not from the time structure.
std::string CKvFile::FormatHr2Line(const SYSTEMTIME& time, const CByteReader& record) const {
    const char* sep = m_columnSeparator;
    // Both formats take the same arguments and differ only in the velocity decimals, so a column
    // added to one must be added to the other.
    const char* format =
        m_kvConf.IsVelocityScalingTenthMm()
            ? "%2.2d%s%2.2d%s%4.4d%s%2.2d%s%2.2d%s%2.2d.%3.3d%s%8.4f%s%8.4f%s%8.4f%s%5d%s%5d%s%5d%"
              "s%5d%s%5d%s%5d\n"
            : "%2.2d%s%2.2d%s%4.4d%s%2.2d%s%2.2d%s%2.2d.%3.3d%s%8.3f%s%8.3f%s%8.3f%s%5d%s%5d%s%5d%"
              "s%5d%s%5d%s%5d\n";
    const double scale = m_velocityScale;
    return StrFormat(format, time.wMonth, sep, time.wDay, sep, time.wYear, sep, time.wHour, sep,
                     time.wMinute, sep, time.wSecond, U16(record, 10), sep, I16x(record, 36, scale),
                     sep, I16x(record, 38, scale), sep, I16x(record, 40, scale), sep,
                     U8(record, 42), sep, U8(record, 43), sep, U8(record, 44), sep, U8(record, 45),
                     sep, U8(record, 46), sep, U8(record, 47));
}
