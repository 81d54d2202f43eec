// Raw text lines of the single-point current meters, the velocimeters, the
// sensor and inertial records, and the probe, range and stage checks.
#include <algorithm>
#include <cmath>

#include "conversion/kvfile.h"
#include "conversion/rawlinefields.h"
#include "core/seawater.h"
#include "platform/base/format.h"

using namespace rawlines;

namespace {

constexpr double kGravity = 9.80665;  // m/s^2 per g

// Single-point records hold at most three beams.
int PointBeams(int beams) { return std::min(LineBeams(beams), 3); }

// Joins columns with the separator.
class CColumns {
  public:
    // The separator is kept as a pointer, not copied, so the string passed in must outlive the
    // object.
    explicit CColumns(const char* sep) : m_sep(sep) {}
    CColumns& Text(std::string_view s) {
        Next();
        m_line.AppendText(s);
        return *this;
    }
    CColumns& Int(long long v, int width) {
        Next();
        m_line.AppendInt(v, width);
        return *this;
    }
    CColumns& Fixed(double v, int width, int precision) {
        Next();
        m_line.AppendFixed(v, width, precision);
        return *this;
    }
    // Gives direct access to the line without going through Next(), so a line feed or a closing
    // separator can be added without starting another column.
    CTextLine& Line() { return m_line; }
    std::string Take() { return m_line.Take(); }

  private:
    // Every column method calls this before writing its value. The separator thus goes between
    // columns, with none before the first or after the last.
    void Next() {
        if (!m_first) m_line.AppendText(m_sep);
        m_first = false;
    }
    const char* m_sep;
    bool m_first = true;
    CTextLine m_line;
};

// Six columns from month to second with no separator at the end, so that a caller can attach
// milliseconds directly to the seconds.
std::string DateTime(const SYSTEMTIME& t, const char* sep) {
    return StrFormat("%2.2d%s%2.2d%s%4.4d%s%2.2d%s%2.2d%s%2.2d", t.wMonth, sep, t.wDay, sep,
                     t.wYear, sep, t.wHour, sep, t.wMinute, sep, t.wSecond);
}

// Pressure in dbar from the high byte and the low word.
double Pressure(const CByteReader& r, size_t highByte, size_t lowWord) {
    // The two parts form one unsigned 24-bit count of 0.001 dbar: a high byte of 1 and a low word
    // of 34464 make 100000, or 100.000 dbar. If either part lies outside the record, the whole
    // value is missing.
    uint8_t high;
    uint16_t low;
    if (!r.ReadU8(highByte, high) || !r.ReadU16(lowWord, low)) return kMissingValue;
    return (static_cast<double>(high) * 65536.0 + low) * 0.001;
}

// The sample period of an IMU of model 3DM-CV5-25 by the sampling-rate code;
// a code outside the table gives 1 s.
double ImuSamplePeriod(int code) {
    static constexpr double kPeriods[] = {1.0, 0.5, 0.25, 0.125, 0.063, 0.031, 0.016};
    // The lower bound is tested first because a negative code must not reach the table. Codes 0 to
    // 6 pick an entry, so code 2 gives 0.25 s.
    return code >= 0 && code < static_cast<int>(std::size(kPeriods)) ? kPeriods[code] : 1.0;
}

}  // namespace

// ---- Single-point current meters ----

std::string CKvFile::AnalogColumn(const CAnalogInput* input, int count, double temperature) const {
    // Scaling needs the option and both configured inputs, even though only one of them is
    // converted here. A missing count is never scaled; it falls through to the raw form below,
    // which prints the marker in the same minimum width of five.
    if (m_analogInputOption && m_analogInput1 && m_analogInput2 && input && count != kMissing)
        return StrFormat("%5.1lf", input->ScaleValue(count, temperature, m_config.salinity));
    return StrFormat("%5d", count);
}

// The burst and ensemble numbers are placeholders here: with isBurst false they are never printed.
std::string CKvFile::FormatPointVelocityLine(const SYSTEMTIME& time, const CByteReader& record) {
    return FormatPointLine(time, record, false, 0, 0);
}

std::string CKvFile::FormatPointVelocityBurstLine(const SYSTEMTIME& time, const CByteReader& record,
                                                  int burst, int ensemble) {
    return FormatPointLine(time, record, true, burst, ensemble);
}

// Builds the row for both the plain and the burst record. It is not const, because at four records
// a second it carries the last second and the milliseconds from one call to the next, so records
// must be passed in recorded order. The blocks of optional columns depend on the configuration,
// not on the single record's values, except that serial CT columns also need record id 0x01.
std::string CKvFile::FormatPointLine(const SYSTEMTIME& time, const CByteReader& record,
                                     bool isBurst, int burst, int ensemble) {
    const char* sep = m_columnSeparator;
    const int beams = PointBeams(m_beams);
    const size_t velocityStart = isBurst ? 40 : 30;
    // The amplitude bytes follow the velocity words directly. With three beams they start at 36 in
    // a plain record and at 46 in a burst record.
    const size_t amplitudeStart = velocityStart + 2 * static_cast<size_t>(beams);

    std::string out = DateTime(time, sep);
    if (m_fourHertz) {
        // Four records a second: the milliseconds restart with each new second.
        const int second = ((time.wDay * 24 + time.wHour) * 60 + time.wMinute) * 60 + time.wSecond;
        // The key counts seconds from the day of the month and serves only to tell whether the
        // second has changed. After a reset the stored key is -1, which no valid time produces, so
        // the first record starts at 0 ms.
        if (second != m_pointLastSecond) {
            m_pointLastSecond = second;
            m_pointMilliseconds = 0;
        } else {
            // Records sharing one second are numbered .000, .250, .500 and .750. A fifth would
            // wrap to .000 instead of reaching 1000, which would not fit the three digits.
            m_pointMilliseconds = (m_pointMilliseconds + 250) % 1000;
        }
        StrAppendFormat(out, ".%3.3d", m_pointMilliseconds);
    }
    CColumns c(sep);
    if (isBurst) c.Int(burst, 5).Int(ensemble, 5);

    const double pressure = Pressure(record, 24, 26);
    double temperature = I16x(record, 28, 0.01);
    const int id = U8(record, 1);
    // The three flags choose the row's layout. Serial CT applies only to record 0x01, and the
    // sonde columns are used only when neither CT nor the depth output head is active.
    const bool ct = id == 0x01 && m_config.serialCtInput != 0;
    const bool depthHead = m_kvConf.IsDepthOutputHead() != 0;
    const bool ms5 = !ct && !depthHead && m_kvConf.IsHydrolabInputEnabled() != 0;

    double recordedSoundSpeed;
    int analog2 = 0;
    // Word 16 has several uses. With the second analog input active it holds that input's count,
    // so the sound speed must come from the fixed setting or be computed; otherwise it is the
    // sound speed in steps of 0.1. With serial CT data it holds the conductivity instead, which is
    // handled below.
    if (m_kvConf.IsAnalogInput2Used()) {
        recordedSoundSpeed = m_config.userSoundSpeed == 1
                                 ? m_config.soundSpeed
                                 : CalcSoundSpeed(m_config.salinity, temperature, pressure);
        analog2 = U16(record, 16);
    } else {
        recordedSoundSpeed = U16x(record, 16, 0.1);
    }
    double conductivity = 0.0;
    if (ct) {
        const int flags = U16(record, 10);
        // The sign test comes first because a negative number has its high bits set and could pass
        // the mask by itself.
        if (flags >= 0 && (flags & 0x100)) {
            // The CT temperature is an unsigned word in steps of 0.001 with an offset of 10000, so
            // 35000 means 25.000 and 10000 means 0. It replaces the value read above, which
            // assumed a signed word in steps of 0.01.
            temperature = record.Has(28, 2) ? (record.U16(28) - 10000) * 0.001 : kMissingValue;
            conductivity = U16x(record, 16, 0.0001);  // S/m
            // Word 16 was conductivity, so what was taken from it as sound speed is void. The
            // recalculation must follow the new temperature, and it also replaces a fixed sound
            // speed.
            recordedSoundSpeed = CalcSoundSpeed(m_config.salinity, temperature, pressure);
        }
    }

    double ratio = 1.0, usedSoundSpeed = 0.0;
    if (depthHead) {
        usedSoundSpeed = m_config.userSoundSpeed == 1
                             ? m_config.soundSpeed
                             : CalcSoundSpeed(m_kvConf.GetSalinity(), temperature, pressure);
        // Velocities are rescaled by the sound speed computed here over the recorded one: 1500
        // against 1480 gives 1.0135, turning 1.000 into 1.014. Both must be positive, which rules
        // out division by zero and negative markers. With a fixed sound speed the ratio stays 1.
        if (m_config.userSoundSpeed != 1 && usedSoundSpeed > 0.0 && recordedSoundSpeed > 0.0)
            ratio = usedSoundSpeed / recordedSoundSpeed;
    }

    std::string status = Code(record, 25);
    // These layouts show byte 11 in front of byte 25. For CT the joined text is cut to its last 11
    // characters, so what is lost comes off the left end.
    if (ct || ms5) {
        const std::string both = Code(record, 11) + Code(record, 25);
        status = ct && both.size() > 11 ? both.substr(both.size() - 11) : both;
    }
    c.Text(Code(record, 10)).Text(status);

    // The row always has three velocity columns, and beams the instrument lacks keep 0.0. A
    // missing value is not multiplied by the ratio, since it would then no longer equal the marker
    // that the speed calculation tests for.
    double v[3] = {};
    for (int b = 0; b < beams; ++b) {
        v[b] = I16x(record, velocityStart + 2 * b, 0.001);
        if (v[b] != kMissingValue) v[b] *= ratio;
    }
    for (double value : v) c.Fixed(value, 8, 3);
    for (int b = 0; b < 3; ++b) c.Int(b < beams ? U8(record, amplitudeStart + b) : 0, 5);
    c.Fixed(U16x(record, 14, 0.1), 5, 1).Fixed(recordedSoundSpeed, 6, 1);
    if (depthHead) c.Fixed(usedSoundSpeed, 6, 1);
    c.Fixed(I16x(record, 18, 0.1), 5, 1)
        .Fixed(I16x(record, 20, 0.1), 5, 1)
        .Fixed(I16x(record, 22, 0.1), 5, 1);
    c.Fixed(pressure, 7, 3);
    // A missing pressure is passed through as it is, because converting the marker would yield a
    // plausible-looking depth.
    if (depthHead)
        c.Fixed(pressure == kMissingValue ? pressure : PressureToDepth(pressure, 0.0), 7, 3);
    // The CT temperature has a resolution of 0.001 and so gets three decimals, unless the depth
    // output head's layout is in force.
    if (ct && !depthHead)
        c.Fixed(temperature, 7, 3);
    else
        c.Fixed(temperature, 6, 2);
    c.Text(AnalogColumn(m_analogInput1, U16(record, 12), temperature));
    // With CT, conductivity and salinity take the place of the second analog column. The factor 10
    // turns S/m into mS/cm, so 4.2 S/m goes in as 42. Without flag 0x100 the conductivity remains
    // 0.
    if (ct) {
        c.Fixed(conductivity, 8, 4);
        c.Fixed(ConductivityToSalinity(conductivity * 10.0, temperature, pressure), 8, 3);
    } else {
        c.Text(AnalogColumn(m_analogInput2, analog2, temperature));
    }
    double speed = 0.0, direction = 0.0;
    // Speed and direction need both of the first two components; if either is missing, the columns
    // show 0.
    if (v[0] != kMissingValue && v[1] != kMissingValue)
        SpeedDirection(v[0], v[1], beams, m_kvConf.GetCoordinateSystem(), speed, direction);
    c.Fixed(speed, 8, 3).Fixed(direction, 8, 2);
    // These words lie in the ten extra bytes that move a burst record's velocities from 30 to 40.
    // In a plain record the same offsets hold velocities or amplitudes.
    if (isBurst) c.Int(I16(record, 34), 5).Int(I16(record, 36), 5).Int(I16(record, 38), 5);
    if (ms5) {
        // The sonde's temperature, oxygen, turbidity and conductivity.
        c.Fixed(F32(record, 42), 6, 2).Fixed(F32(record, 48), 5, 2).Fixed(F32(record, 54), 6, 1);
        c.Fixed(F32(record, 60), 8, 4);
    }
    c.Line().AppendChar('\n');
    const std::string line = c.Take();
    // The date and time columns are followed by the separator.
    return out + m_columnSeparator + line;
}

// ---- Sensor records ----

std::string CKvFile::FormatSensorRecordLine(const CByteReader& record) const {
    const char* sep = m_columnSeparator;
    // The status byte is also the high byte of the pressure.
    return StrFormat("%5.1f%s%5.1f%s%5.1f%s%5.1f%s%5d%s%7.3f%s%6.2f%s%5d%s%5d%s%5d\n",
                     U16x(record, 4, 0.1), sep, I16x(record, 6, 0.1), sep, I16x(record, 8, 0.1),
                     sep, I16x(record, 10, 0.1), sep, I8(record, 12), sep, Pressure(record, 12, 14),
                     sep, I16x(record, 16, 0.01), sep, I16(record, 18), sep, I16(record, 20), sep,
                     I16(record, 22));
}

std::string CKvFile::FormatShortSensorRecordLine(const CByteReader& record) const {
    const char* sep = m_columnSeparator;
    return StrFormat("%6.2f%s%5.1f%s%9.4f%s%5d\n", I16x(record, 4, 0.01), sep, U16x(record, 6, 0.1),
                     sep, U16x(record, 8, 0.0001), sep, I16(record, 10));
}

// ---- Probe checks ----

std::string CKvFile::FormatProbeCheckLines(const CByteReader& record, int exportFlags) const {
    const bool lab = m_family == 6;
    const int beams = lab ? 4 : LineBeams(m_kvConf.GetNumberOfBeams());
    const size_t start = lab ? 14 : 8;
    const int announced = U16(record, 4);
    // Besides rejecting empty checks, this protects the sample count below: zero beams would
    // divide by zero, and a record shorter than start + 2 would make the unsigned subtraction wrap
    // to a huge number.
    if (beams == 0 || announced <= 0 || record.Size() < start + 2) return std::string();
    // No more samples than the amplitudes of every beam before the record's
    // checksum word.
    const int n = static_cast<int>(
        std::min<size_t>(static_cast<size_t>(announced), (record.Size() - 2 - start) / beams));
    const char* sep = m_columnSeparator;
    CTextLine line;
    for (int i = 0; i < n; ++i) {
        const double distance = ProbeSampleToDistance(i, m_probe.soundSpeed);  // mm
        // Samples without a positive distance are dropped unless flag 0x8000 asks for them; the
        // negated comparison also catches NaN. The printed number is still the sample's own, so
        // the first row need not be number 1.
        if (!(distance > 0.0) && !(exportFlags & 0x8000)) continue;
        line.AppendInt(i + 1, 5).AppendText(sep).AppendFixed(distance, 8, 2);
        for (int b = 0; b < beams; ++b)
            line.AppendText(sep).AppendInt(
                U8(record, start + static_cast<size_t>(i) + static_cast<size_t>(b) * n), 5);
        line.AppendChar('\n');
    }
    return line.Take();
}

// ---- High-rate velocimeter ----

std::string CKvFile::FormatVelocimeterLine(const CByteReader& record, int burst, int ensemble,
                                           bool genuine, double temperature, bool endOfLine) const {
    const int beams = PointBeams(m_beams);
    // Velocity words from 10, then the amplitude and correlation bytes.
    const size_t amplitudes = 10 + 2 * static_cast<size_t>(beams);
    // With three beams the velocities occupy bytes 10 to 15, the amplitudes 16 to 18 and the
    // correlations 19 to 21. Fewer beams move both byte blocks forward.
    const size_t correlations = amplitudes + beams;
    CColumns c(m_columnSeparator);
    c.Int(burst, 5).Int(ensemble, 5);
    for (int b = 0; b < 3; ++b)
        c.Fixed(b < beams ? I16x(record, 10 + 2 * b, m_velocityScale) : 0.0, 8, 4);
    int amplitude[3] = {};
    for (int b = 0; b < beams; ++b) amplitude[b] = U8(record, amplitudes + b);
    for (int b = 0; b < 3; ++b) c.Int(amplitude[b], 5);
    // An amplitude of 150 over a noise of 50 gives 100 * 0.43 = 43.0. A missing amplitude gives
    // the missing marker and an absent beam gives 0. The noise is stored state, so the burst
    // header has to be handled before its samples.
    for (int b = 0; b < 3; ++b) {
        // SNR against the noise of the beam from the last burst header.
        const double snr = b < beams && amplitude[b] != kMissing
                               ? (amplitude[b] - m_velocityHeader[b]) * 0.43
                               : (b < beams ? kMissingValue : 0.0);
        c.Fixed(snr, 6, 1);
    }
    for (int b = 0; b < 3; ++b) c.Int(b < beams ? U8(record, correlations + b) : 0, 5);
    c.Fixed(Pressure(record, 4, 6), 7, 3);
    c.Text(AnalogColumn(m_analogInput1, U16(record, 8), temperature));
    int analog2 = kMissing;
    // The second analog count is split: its high byte is at 5 and its low byte at 2, so 1 and 44
    // make 300. The test spans bytes 2 to 5 to cover both.
    if (record.Has(2, 4)) analog2 = record.U8(5) * 256 + record.U8(2);
    c.Text(AnalogColumn(m_analogInput2, analog2, temperature));
    // The column marks rows that are not genuine: 0 for a genuine record, 1 otherwise.
    c.Int(genuine ? 0 : 1, 2);
    // Without the line feed the row also ends without a separator, so whatever is appended has to
    // bring its own.
    if (endOfLine) c.Line().AppendChar('\n');
    return c.Take();
}

std::string CKvFile::FormatVelocimeterSensorLine(const SYSTEMTIME& time, const CByteReader& record,
                                                 bool genuine) const {
    const char* sep = m_columnSeparator;
    const double temperature = I16x(record, 20, 0.01);
    const std::string analog = AnalogColumn(m_analogInput1, U16(record, 24), temperature);
    // This layout leaves out words 14, 16 and 18, making the row three columns shorter than the
    // one below.
    if (m_enuOutput) {
        // Attitude comes with the inertial columns instead.
        return StrFormat(
            "%2.2d%s%2.2d%s%4.4d%s%2.2d%s%2.2d%s%2.2d%s%s%s%s%s%5.1f%s%6.1f%s%6.2f%s%s%s%2d\n",
            time.wMonth, sep, time.wDay, sep, time.wYear, sep, time.wHour, sep, time.wMinute, sep,
            time.wSecond, sep, Code(record, 22).c_str(), sep, Code(record, 23).c_str(), sep,
            U16x(record, 10, 0.1), sep, U16x(record, 12, 0.1), sep, temperature, sep,
            analog.c_str(), sep, genuine ? 0 : 1);
    }
    // The format and the argument list must change together. Each value but the last is followed
    // by a separator argument, and a mismatch in a printf-style call is undefined behaviour.
    return StrFormat(
        "%2.2d%s%2.2d%s%4.4d%s%2.2d%s%2.2d%s%2.2d%s%s%s%s%s%5.1f%s%6.1f%s%5.1f%s%5.1f%s%5.1f%s%6."
        "2f%"
        "s%s%s%2d\n",
        time.wMonth, sep, time.wDay, sep, time.wYear, sep, time.wHour, sep, time.wMinute, sep,
        time.wSecond, sep, Code(record, 22).c_str(), sep, Code(record, 23).c_str(), sep,
        U16x(record, 10, 0.1), sep, U16x(record, 12, 0.1), sep, I16x(record, 14, 0.1), sep,
        I16x(record, 16, 0.1), sep, I16x(record, 18, 0.1), sep, temperature, sep, analog.c_str(),
        sep, genuine ? 0 : 1);
}

std::string CKvFile::FormatVelocimeterBurstLine(const SYSTEMTIME& time, const CByteReader& record,
                                                int burst, bool endOfLine) const {
    const char* sep = m_columnSeparator;
    std::string out = StrFormat(
        "%2.2d%s%2.2d%s%4.4d%s%2.2d%s%2.2d%s%2.2d%s%5d%s%5d%s%5d%s%5d%s%5d%s%5d%s%5d%s%5d",
        time.wMonth, sep, time.wDay, sep, time.wYear, sep, time.wHour, sep, time.wMinute, sep,
        time.wSecond, sep, burst, sep, U16(record, 10), sep, U8(record, 12), sep, U8(record, 13),
        sep, U8(record, 14), sep, U8(record, 16), sep, U8(record, 17), sep, U8(record, 18));
    // An open row ends with the separator, so further columns can be attached directly.
    out += endOfLine ? "\n" : sep;
    return out;
}

std::string CKvFile::FormatProbeDistanceColumns() const {
    const float values[10] = {m_probe.firstEstimates[0],  m_probe.firstEstimates[1],
                              m_probe.firstEstimates[2],  m_probe.firstDistance,
                              m_probe.firstDifference,    m_probe.latestEstimates[0],
                              m_probe.latestEstimates[1], m_probe.latestEstimates[2],
                              m_probe.latestDistance,     m_probe.latestDifference};
    std::string out;
    // For example, 1234.5 is padded to eight characters and already starts with blanks, while
    // 123456.7 fills all eight and gets one extra. The first column needs none.
    for (size_t i = 0; i < std::size(values); ++i) {
        const std::string value = StrFormat("%8.1f", values[i]);
        // The columns carry no separator; a value that fills its whole width
        // gets one blank so that it cannot run into the one before.
        if (i > 0 && value[0] != ' ') out += ' ';
        out += value;
    }
    out += '\n';
    return out;
}

// ---- Inertial records ----

std::string CKvFile::FormatImuColumns(const CByteReader& record, bool endOfLine) {
    struct Group {
        int count, width, precision;
        double factor;
    };
    struct Message {
        int id;
        size_t timer;  // offset of the 32-bit timer, 62 500 counts per second
        Group groups[4];
    };
    // Each message is a run of 32-bit floats from byte 6, followed by its timer, so the group
    // counts and the timer offset must agree. For 0xCC, 18 floats take 72 bytes and the timer is
    // at 78; for 0xC3, 15 floats put it at 66. A group with count 0 is unused and prints nothing.
    static constexpr Message kMessages[] = {
        {0xCC,
         78,
         {{3, 8, 4, kGravity}, {3, 8, 4, kDegreesPerRadian}, {3, 8, 4, 1.0}, {9, 8, 4, 1.0}}},
        {0xD2, 42, {{3, 8, 4, kGravity}, {3, 8, 4, 1.0}, {3, 8, 4, 1.0}, {0, 0, 0, 0.0}}},
        {0xD3,
         42,
         {{3, 8, 4, kDegreesPerRadian}, {3, 9, 5, kGravity}, {3, 8, 4, 1.0}, {0, 0, 0, 0.0}}},
        {0xC3, 66, {{3, 8, 4, 1.0}, {3, 9, 5, 1.0}, {9, 8, 4, 1.0}, {0, 0, 0, 0.0}}},
    };
    const int id = U8(record, 5);
    const Message* message = nullptr;
    for (const Message& m : kMessages)
        if (m.id == id) message = &m;
    // An unknown message contributes no columns and returns before the counter state is touched.
    if (!message) return endOfLine ? "\n" : std::string();

    // The 8-bit message counter extended to 16 bits.
    const int counter = U8(record, 4);
    // A counter lower than the previous one is taken as a wrap: 254, 255, 0 becomes 254, 255, 256.
    // The high part wraps after 255 too, so the extended number stays within 16 bits. An
    // unreadable counter leaves the state alone and counts as 0 in the low part.
    if (counter >= 0) {
        if (m_imuLastCounter >= 0 && counter < m_imuLastCounter)
            m_imuCounterHigh = (m_imuCounterHigh + 1) & 0xFF;
        m_imuLastCounter = counter;
    }
    const int extended = m_imuCounterHigh * 256 + std::max(counter, 0);
    double timer;
    // For this model the time is derived from the extended counter: message 10 at code 1 (0.5 s)
    // gives 5.000. Otherwise it is the record's own timer, where 125000 counts give 2.000 s.
    if (m_kvConf.IsImuModelCv5()) {
        timer = extended * ImuSamplePeriod(m_config.samplingRateCode);
    } else {
        uint32_t t;
        timer = record.ReadU32(message->timer, t) ? t / 62500.0 : kMissingValue;
    }
    CColumns c(m_columnSeparator);
    c.Int(extended + 1, 5).Fixed(timer, 10, 3);
    size_t off = 6;
    for (const Group& g : message->groups) {
        // The offset runs on from group to group. Whether a float lies inside the record is
        // checked before scaling, so the missing marker is never multiplied by the unit factor.
        for (int i = 0; i < g.count; ++i, off += 4) {
            const double v = F32(record, off);
            c.Fixed(record.Has(off, 4) ? v * g.factor : kMissingValue, g.width, g.precision);
        }
    }
    c.Line().AppendText(endOfLine ? "\n" : m_columnSeparator);
    return c.Take();
}

// These columns close a row: they begin without a separator and always end with the line feed.
std::string CKvFile::FormatImuAttitudeColumns(double heading, double pitch, double roll) const {
    const char* sep = m_columnSeparator;
    return StrFormat("%5.1f%s%5.1f%s%5.1f\n", heading, sep, pitch, sep, roll);
}

// ---- Laboratory velocimeter ----

std::string CKvFile::FormatLabVelocimeterLine(const CByteReader& record, int sampleIndex,
                                              int /*fileMark*/) const {
    const char* sep = m_columnSeparator;
    std::string out;
    // Time counts from the first sample, so index 0 is 0.000 while its printed sample number is 1.
    if (m_timedSamples) StrAppendFormat(out, "%9.3lf%s", sampleIndex * m_samplePeriod, sep);
    StrAppendFormat(out, "%8d%s%s", sampleIndex + 1, sep, Code(record, 2).c_str());
    const int beams = LineBeams(m_beams);
    const int cells = LineCells(m_cells);
    // The record holds one velocity word, one amplitude byte and one correlation byte per beam and
    // cell, in three blocks. With four beams and one cell they start at 4, 12 and 16.
    const size_t n = static_cast<size_t>(beams) * cells;
    const size_t amplitudes = 4 + 2 * n;
    const size_t correlations = amplitudes + n;
    CTextLine line;
    for (int i = 0; i < cells; ++i) {
        // The record stores all cells of one beam together, whereas the row goes cell by cell.
        // With two cells, the first cell of the second beam is at 4 + 2 * (0 + 1 * 2) = 8.
        for (int b = 0; b < beams; ++b)
            line.AppendText(sep).AppendFixed(
                I16x(record, 4 + 2 * (static_cast<size_t>(i) + b * cells), m_velocityScale), 8, 4);
        int amplitude[kMaxBeams] = {};
        for (int b = 0; b < beams; ++b) {
            amplitude[b] = U8(record, amplitudes + i + static_cast<size_t>(b) * cells);
            line.AppendText(sep).AppendInt(amplitude[b], 5);
        }
        for (int b = 0; b < beams; ++b) {
            // Noise and amplitude of at least one count, so the ratio stays finite.
            const double noise = std::max<int>(m_velocityHeader[b], 1);
            // An amplitude of 100 over a noise of 10 gives 20.0 dB. The missing marker is tested
            // before the lower limit of 1 is applied, which would otherwise turn a negative marker
            // into a real-looking ratio.
            const double snr = amplitude[b] == kMissing
                                   ? kMissingValue
                                   : 20.0 * std::log10(std::max(amplitude[b], 1) / noise);
            line.AppendText(sep).AppendFixed(snr, 6, 1);
        }
        for (int b = 0; b < beams; ++b)
            line.AppendText(sep).AppendInt(
                U8(record, correlations + i + static_cast<size_t>(b) * cells), 5);
    }
    line.AppendChar('\n');
    out += line.Str();
    return out;
}

// ---- Range and stage checks ----

std::string CKvFile::FormatRangeCheckLine(const SYSTEMTIME& time, const CByteReader& record,
                                          int cells, int beam) const {
    // The beam selects a block by offset, and a negative one would wrap in the unsigned arithmetic
    // below.
    if (beam < 0 || beam >= kMaxBeams) return std::string();
    const char* sep = m_columnSeparator;
    std::string out =
        StrFormat("%2.2d%s%2.2d%s%4.4d%s%2.2d%s%2.2d%s%2.2d%s%7.3f%s%5d%s%5d%s%5d%s%5d",
                  time.wMonth, sep, time.wDay, sep, time.wYear, sep, time.wHour, sep, time.wMinute,
                  sep, time.wSecond, sep, U16x(record, 12, 0.001), sep, U8(record, 14), sep,
                  U8(record, 15), sep, U8(record, 16), sep, U8(record, 17));
    const int n = LineCells(cells);
    CTextLine line;
    // Only the chosen beam's amplitudes are printed. Each beam's block is as long as the number of
    // cells, so with 20 cells beam 2 starts at 32 + 40 = 72.
    for (int k = 0; k < n; ++k)
        line.AppendText(sep).AppendInt(U8(record, 32 + static_cast<size_t>(n) * beam + k), 5);
    line.AppendChar('\n');
    out += line.Str();
    return out;
}

namespace {

// The cells of a stage check: its amplitude bytes from 32, as many as its
// size holds.
int StageCells(const CByteReader& r, int beams) {
    // The size is limited before the cast so that it fits an int.
    const int size = static_cast<int>(std::min<size_t>(r.Size(), 131070));
    const int cells = GetNumberOfCellsFromRecord(0x42, size, beams);
    const int fit = r.Size() > 32 ? static_cast<int>(r.Size() - 32) : 0;
    // The computed count is limited by the bytes after offset 32 and by kMaxCells; a record of 96
    // bytes can give at most 64 cells. A record that ends at or before 32 gives none.
    return std::clamp(cells, 0, std::min(fit, kMaxCells));
}

}  // namespace

std::string CKvFile::FormatStageCheckLine(const CByteReader& record) const {
    const char* sep = m_columnSeparator;
    // The columns do not follow the record's order: words 18 and 20 are printed before word 16, so
    // the arguments cannot simply be sorted by offset.
    std::string out = StrFormat(
        "%7.3f%s%5.1f%s%5.1f%s%7.3f%s%7.3f%s%5d%s%7.3f%s%5d%s%6.1f%s%5d%s%5d%s%5d%s%5d%s%5d",
        U16x(record, 4, 0.001), sep, I16x(record, 6, 0.1), sep, I16x(record, 8, 0.1), sep,
        U16x(record, 10, 0.001), sep, I16x(record, 12, 0.001), sep, U16(record, 14), sep,
        I16x(record, 18, 0.001), sep, U16(record, 20), sep, U16x(record, 16, 0.1), sep,
        I16(record, 22), sep, I16(record, 24), sep, I16(record, 26), sep, I16(record, 28), sep,
        I16(record, 30));
    const int cells = StageCells(record, m_beams);
    CTextLine line;
    for (int k = 0; k < cells; ++k) line.AppendText(sep).AppendInt(U8(record, 32 + k), 5);
    line.AppendChar('\n');
    out += line.Str();
    return out;
}

std::string CKvFile::FormatStageCheckAstLine(const CByteReader& record, int burst,
                                             int ensemble) const {
    const char* sep = m_columnSeparator;
    // The wave data must already exist when this is called, as its header supplies the window
    // offset.
    const double offset = m_waveData->GetHeader().astWindowOffset;
    // The offset is added only to values actually read: 5250 with an offset of 2 gives 7.250,
    // while a missing value keeps its marker. Words 10, 12 and 18 get it; words 22 to 26 are
    // printed without it.
    auto withOffset = [&](size_t off) {
        const double v = U16x(record, off, 0.001);
        return v == kMissingValue ? v : v + offset;
    };
    std::string out = StrFormat(
        "%5d%s%5d%s%7.3f%s%7.3f%s%7.3f%s%5d%s%5d%s%8.3f%s%8.3f%s%8.3f%s%5d%s%5d%s%5d", burst, sep,
        ensemble, sep, withOffset(10), sep, withOffset(12), sep, withOffset(18), sep,
        U16(record, 14), sep, 0, sep, I16x(record, 22, 0.001), sep, I16x(record, 24, 0.001), sep,
        I16x(record, 26, 0.001), sep, U8(record, 6), sep, U8(record, 7), sep, U8(record, 8));
    const int cells = StageCells(record, m_beams);
    CTextLine line;
    for (int k = 0; k < cells; ++k) line.AppendText(sep).AppendInt(U8(record, 32 + k), 5);
    line.AppendChar('\n');
    out += line.Str();
    return out;
}

// Clears what the line formatters carry from record to record, and so belongs before a new
// sequence of records. The -1 values mean that no record has been seen: the first point record
// starts at 0 ms, and the first inertial counter cannot be mistaken for a wrap.
void CKvFile::ResetRawLineState() {
    m_energyTitlePending = 1;
    m_fourierTitlePending = 1;
    m_pointLastSecond = -1;
    m_pointMilliseconds = 0;
    m_imuLastCounter = -1;
    m_imuCounterHigh = 0;
}
