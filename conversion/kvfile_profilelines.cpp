// The converter's text lines of current-profile records: the sensor columns
// (also the ".sen" line), the ".dat" block of one profile, the ".csv" line
// with its titles, and two fixed-layout settings texts.
//
// Columns are separated by the converter's separator (one blank); the
// ".csv" line puts the caller's delimiter after every value, as text.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "conversion/kvfile.h"
#include "conversion/kvfile_profilerecord.h"
#include "core/datarecord.h"
#include "core/recordframe.h"
#include "core/seawater.h"
#include "platform/base/format.h"

using namespace kvtext;

namespace {

// The field widths are minimum widths that keep the columns aligned. A value that needs more
// characters, such as 1234.5 under "%5.1f", prints in full and shifts the rest of its line.
const CFormatSpec kD5("%5d");
const CFormatSpec kD8("%8d");
const CFormatSpec kF51("%5.1f");
const CFormatSpec kF61("%6.1f");
const CFormatSpec kF62("%6.2f");
const CFormatSpec kF73("%7.3f");
const CFormatSpec kF74("%7.4f");
const CFormatSpec kF72("%7.2f");
const CFormatSpec kF82("%8.2f");
const CFormatSpec kD3("%3d");
const CFormatSpec kD1("%1d");

// Nearest multiple of 0.05 m, halves away from zero.
double RoundToFiveCm(double m) { return std::round(m / 0.05) * 0.05; }

// The values of a profile record's sensor columns, read once for the
// ".dat", ".sen" and ".csv" lines.
struct CKvFileProfileSensors {
    bool averaged = false;  // record 0x2A and its own layout
    // Changes what the pressure field means, so it is stored next to the values it affects.
    bool distanceOn = false;
    // distanceByte is set only for a non-averaged record with distance measurement on. Otherwise
    // it stays empty, and the column formatter then leaves its column out.
    OptInt error, status, analog1, analog2, distanceByte;
    // With distanceOn, pressure is not a pressure: it holds the distance in metres, or a plain 0
    // for the averaged record.
    OptDouble battery, soundSpeed, heading, pitch, roll, pressure, temperature;
};

struct ProfileGeometry {
    double blanking;  // m, vertical
    double cellSize;  // m, vertical
};

// Works out the two lengths that turn a cell index into a position. Averaged records scale the
// blanking to metres, make it vertical and snap it to the 0.05 m grid: 0.43 m is 8.6 steps, rounds
// to 9 and gives 0.45 m. The cell size is not snapped.
ProfileGeometry Geometry(const CConfig& config, bool averaged) {
    if (averaged)
        return {RoundToFiveCm(ToVerticalDistance(config.blankingCm * 0.01)),
                ToVerticalDistance(config.cellSize)};
    // Here the blanking is converted while still in centimetres and scaled to metres afterwards.
    // Keep that order, since the conversion with 3 digits need not give the same result on a value
    // in metres.
    return {ToVerticalDistanceDigits(config.blankingCm, 3) * 0.01,
            ToVerticalDistanceDigits(config.cellSize, 3)};
}

// Reads first the fields that sit at the same offsets in both layouts, then branches for those
// that move. Raw integers become physical units here: a battery word of 123 becomes 12.3 and a
// temperature word of -150 becomes -1.50.
CKvFileProfileSensors ReadSensors(const CByteReader& r, bool averaged, bool distanceOn,
                                  const CKvConf& conf, const CConfig& config) {
    CKvFileProfileSensors v;
    v.averaged = averaged;
    v.distanceOn = distanceOn;
    v.status = ReadU8(r, 25);
    v.battery = Scale(ReadU16(r, 14), 0.1);
    v.pitch = Scale(ReadI16(r, 20), 0.1);
    v.roll = Scale(ReadI16(r, 22), 0.1);
    v.temperature = Scale(ReadI16(r, 28), 0.01);
    if (averaged) {
        v.error = ReadU8(r, 12);
        v.soundSpeed = Scale(ReadU16(r, 16), 0.1);
        // The heading is unsigned in this layout but signed in the other one, so the two reads
        // must not be merged. The word 0xFFFF gives 6553.5 here and -0.1 there.
        v.heading = Scale(ReadU16(r, 18), 0.1);
        // Distance measurements use the pressure words: no pressure then.
        v.pressure = distanceOn ? OptDouble(0.0) : ReadPressure(r);
        v.analog1 = ReadU16(r, 30);
        v.analog2 = ReadU16(r, 32);
        return v;
    }
    v.error = ReadU8(r, 10);
    v.heading = Scale(ReadI16(r, 18), 0.1);
    if (distanceOn) {
        // Word 26 holds the distance in mm and byte 24 its quality.
        v.pressure = Scale(ReadU16(r, 26), 0.001);
        v.distanceByte = ReadU8(r, 24);
    } else {
        v.pressure = ReadPressure(r);
    }
    v.analog1 = ReadU16(r, 12);
    // Word 16 has two uses. With the second analog input in use it holds that input's count, so
    // the sound speed has to come from elsewhere; otherwise it holds the sound speed itself.
    if (conf.IsAnalogInput2Used()) {
        v.analog2 = ReadU16(r, 16);
        // The sound speed formula takes the pressure shown: 0 while the
        // pressure words carry a distance.
        const OptDouble p = distanceOn ? OptDouble(0.0) : v.pressure;
        // A sound speed fixed by the user wins over the calculated one. Without it, a missing
        // temperature or pressure leaves the sound speed empty.
        if (config.userSoundSpeed == 1)
            v.soundSpeed = config.soundSpeed;
        else if (v.temperature && p)
            v.soundSpeed = CalcSoundSpeed(config.salinity, *v.temperature, *p);
    } else {
        // A set 0 rather than an empty value, so the second analog column still goes through the
        // same formatting as a real count.
        v.analog2 = 0;
        v.soundSpeed = Scale(ReadU16(r, 16), 0.1);
    }
    return v;
}

}  // namespace

namespace {

// The analog-input column: raw "%5d", or "%5.1lf" of the scaled value when
// scaling is on and both inputs are set.
void AppendAnalog(std::string& out, OptInt count, const CAnalogInput* input, bool scaled,
                  const OptDouble& temperature, double salinity) {
    // The input pointer is used only when scaled is true, so a caller may pass true only with a
    // non-null input. An empty count takes the other branch even with scaling on.
    if (scaled && count) {
        // A missing temperature does not stop the scaling; 0 degrees is used in its place.
        const double t = temperature.value_or(0.0);
        kF51.Append(out, input->ScaleValue(static_cast<int>(*count), t, salinity));
    } else {
        Append(out, kD5, count);
    }
}

}  // namespace

// Returns one line without a closing separator or line break, because FormatProfileDatLines
// appends the beam and cell counts to it. The number of columns depends on the record id, the
// distance setting and the optional groups at the end.
std::string CKvFile::FormatProfileSensorColumns(const SYSTEMTIME& time, const uint8_t* record,
                                                size_t available, int burstNumber,
                                                int ensembleCounter) const {
    const CByteReader r = RecordReader(record, available);
    const bool averaged = r.U8(1) == 0x2A;
    const bool distanceOn =
        m_kvConf.IsDistanceMeasurementEnabled() || m_config.distanceMeasurement != 0;
    const CKvFileProfileSensors v = ReadSensors(r, averaged, distanceOn, m_kvConf, m_config);
    const char* sp = m_columnSeparator;
    // Both inputs must exist before either column is scaled. This is also what lets AppendAnalog
    // use its pointer unchecked.
    const bool scaled = m_analogInputOption && m_analogInput1 && m_analogInput2;

    // The order is month, day, year, then the time, zero-padded: 3 February 2024, 14:05:09 gives
    // "02 03 2024 14 05 09" with a blank as separator.
    std::string s =
        StrFormat("%2.2d%s%2.2d%s%4.4d%s%2.2d%s%2.2d%s%2.2d", time.wMonth, sp, time.wDay, sp,
                  time.wYear, sp, time.wHour, sp, time.wMinute, sp, time.wSecond);
    // The averaged record extends the seconds by a three-digit fraction from word 10, so 7 becomes
    // ".007". The point follows the seconds directly, before any separator is added. The burst
    // number is passed in from 0 and printed from 1.
    if (averaged) {
        s += '.';
        Append(s, CFormatSpec("%3.3d"), ReadU16(r, 10));
        StrAppendFormat(s, "%s%5d%s%5d", sp, burstNumber + 1, sp, ensembleCounter);
    }
    s += sp;
    AppendBinary(s, v.error);
    s += sp;
    AppendBinary(s, v.status);
    s += sp;
    Append(s, kF51, v.battery);
    s += sp;
    Append(s, kF61, v.soundSpeed);
    s += sp;
    Append(s, kF51, v.heading);
    s += sp;
    Append(s, kF51, v.pitch);
    s += sp;
    Append(s, kF51, v.roll);
    s += sp;
    Append(s, kF73, v.pressure);
    // The pressure column just written holds the distance in this case, and its quality follows as
    // an additional column.
    if (!averaged && distanceOn) {
        s += sp;
        Append(s, kD5, v.distanceByte);
    }
    s += sp;
    Append(s, kF62, v.temperature);
    s += sp;
    AppendAnalog(s, v.analog1, m_analogInput1, scaled, v.temperature, m_config.salinity);
    s += sp;
    AppendAnalog(s, v.analog2, m_analogInput2, scaled, v.temperature, m_config.salinity);

    // The groups below use offsets of record 0x20 only; the averaged layout, for one, has its
    // analog inputs at words 30 and 32.
    if (r.U8(1) == 0x20) {
        // Word 30 acts as the switch for this group: with any value other than 1, none of its
        // eight columns is printed.
        if (r.U16(30) == 1) {
            s += ' ';
            Append(s, kD8, ReadI32(r, 32));
            s += sp;
            s += ' ';
            Append(s, kD8, ReadI32(r, 36));
            s += sp;
            Append(s, kF61, ReadI16(r, 40));
            for (size_t off = 42; off <= 48; off += 2) {
                s += sp;
                Append(s, kF61, Scale(ReadI16(r, off), 0.1));
            }
            s += sp;
            Append(s, kF62, Scale(ReadI16(r, 50), 0.01));
        }
        // Needs both the instrument's bridge output and the converter's own option. Each of the
        // three counts is followed by a separator, so the temperature after the loop adds only its
        // blank.
        if (m_kvConf.HasPressureBridgeOutput() && m_extraSensorColumns) {
            // Bridge output, bridge reference and raw pressure in counts,
            // then the pressure sensor's temperature.
            for (size_t off = 110; off <= 114; off += 2) {
                s += ' ';
                Append(s, kD8, ReadU16(r, off));
                s += sp;
            }
            s += ' ';
            Append(s, kF82, Scale(ReadI16(r, 116), 0.01));
        }
    }
    return s;
}

// Builds the block as one header line, made of the sensor columns and the beam and cell counts,
// followed by one line per cell.
std::string CKvFile::FormatProfileDatLines(const SYSTEMTIME& time, const uint8_t* record,
                                           size_t available, int burstNumber,
                                           int ensembleCounter) const {
    const CByteReader r = RecordReader(record, available);
    const char* sp = m_columnSeparator;
    std::string out =
        FormatProfileSensorColumns(time, record, available, burstNumber, ensembleCounter);
    const ProfileLayout* layout = FindProfileLayout(r.U8(1));
    // An id without a known layout has no cells that could be located, so the header line ends
    // with the configured counts and no cell lines follow.
    if (!layout) {
        StrAppendFormat(out, "%s%1d%s%3d\n", sp, m_beams, sp, m_cells);
        return out;
    }
    const bool averaged = layout->id == 0x2A;
    const CProfileCells cells(r, *layout, m_beams, m_cells, m_velocityScale,
                              m_config.coordinateSystem);
    // The counts of the lines that follow.
    StrAppendFormat(out, "%s%1d%s%3d\n", sp, cells.Beams(), sp, cells.Cells());
    if (cells.Beams() == 0) return out;
    const ProfileGeometry g = Geometry(m_config, averaged);
    const bool zCell = m_config.zCellEnabled != 0;
    const CFormatSpec& position = averaged ? kF73 : kF62;
    // Velocities in tenths of a millimetre need the fourth decimal; three would round the last
    // digit away.
    const CFormatSpec& velocity = averaged && m_kvConf.IsVelocityScalingTenthMm() ? kF74 : kF73;
    for (int i = 0; i < cells.Cells(); ++i) {
        // With the vertical-beam cell the positions start at the
        // transducer instead of at the blanking.
        const int number = zCell ? i : i + 1;
        // With a cell size of 0.5 m and a blanking of 0.4 m, the lines are numbered 1, 2 at 0.9 m
        // and 1.4 m. With the vertical-beam cell they are 0, 1 at 0 m and 0.5 m.
        const double at = zCell ? i * g.cellSize : (i + 1) * g.cellSize + g.blanking;
        kD3.Append(out, number);
        out += sp;
        position.Append(out, at);
        // Columns are grouped by quantity, not by beam: all velocities, then all amplitudes, then
        // any correlations. Four beams give 12 columns per line, or 22 for the averaged record
        // with its correlations and closing zeros.
        for (int b = 0; b < cells.Beams(); ++b) {
            out += sp;
            Append(out, velocity, cells.Velocity(b, i));
        }
        for (int b = 0; b < cells.Beams(); ++b) {
            out += sp;
            Append(out, kF51, cells.Amplitude(b, i));
        }
        if (averaged) {
            for (int b = 0; b < cells.Beams(); ++b) {
                out += sp;
                Append(out, kF51, cells.Correlation(b, i));
            }
        }
        OptDouble speed, direction;
        cells.SpeedDirection(i, speed, direction);
        out += sp;
        Append(out, velocity, speed);
        out += sp;
        Append(out, kF72, direction);
        if (averaged) {
            // Six constant zeros that come from no record field; they only fill the fixed columns
            // at the end of an averaged line.
            for (int k = 0; k < 6; ++k) {
                out += sp;
                kD1.Append(out, 0);
            }
        }
        out += '\n';
    }
    return out;
}

// Returns the data line, preceded by the title line as long as m_csvWritten is false. The flag is
// only read here, so the caller has to set it after the first line or the titles repeat.
std::string CKvFile::FormatProfileCsvLine(const SYSTEMTIME& time, const uint8_t* record,
                                          size_t available) const {
    const CByteReader r = RecordReader(record, available);
    const ProfileLayout* layout = FindProfileLayout(r.U8(1));
    // An unknown id counts as not averaged, so its sensor columns are read with the non-averaged
    // layout.
    const bool averaged = layout && layout->id == 0x2A;
    const std::string& d = m_csvDelimiter;
    const ProfileGeometry g = Geometry(m_config, averaged);
    // The clamp keeps a negative or oversized configured count from producing a wrong number of
    // title columns.
    const int cellCount = std::clamp(m_cells, 0, kvtext::kMaxCells);
    const bool zCell = m_config.zCellEnabled != 0;

    std::string out;
    if (!m_csvWritten) {
        static const char* const kTitles[] = {"DateTime",    "Battery",   "Heading",
                                              "Pitch",       "Roll",      "Pressure",
                                              "Temperature", "AnalogIn1", "AnalogIn2"};
        for (const char* t : kTitles) {
            out += t;
            out += d;
        }
        // The averaged record shows positions to the millimetre, "Speed#1(0.900m)", and the others
        // to the decimetre, "Speed#1(0.9m)".
        const char* speedTitle = averaged ? "Speed#%d(%.3fm)" : "Speed#%d(%.1fm)";
        const char* dirTitle = averaged ? "Dir#%d(%.3fm)" : "Dir#%d(%.1fm)";
        for (int i = 0; i < cellCount; ++i) {
            // The same position formula as in FormatProfileDatLines, and the two must stay in
            // step. The cell numbers differ, though: titles count from 1 even with the
            // vertical-beam cell, where the ".dat" lines start at 0.
            const double at = zCell ? i * g.cellSize : (i + 1) * g.cellSize + g.blanking;
            out += StrFormat(speedTitle, i + 1, at);
            out += d;
            out += StrFormat(dirTitle, i + 1, at);
            out += d;
        }
        out += '\n';
    }

    const bool distanceOn =
        m_kvConf.IsDistanceMeasurementEnabled() || m_config.distanceMeasurement != 0;
    // Not const, because the averaged pressure is replaced next: ReadSensors sets it to 0 when
    // distance measurement is on. For other records the pressure column then shows the distance in
    // metres.
    CKvFileProfileSensors v = ReadSensors(r, averaged, distanceOn, m_kvConf, m_config);
    // The csv pressure of the averaged profile is the pressure itself.
    if (averaged) v.pressure = ReadPressure(r);
    const bool scaled = m_analogInputOption && m_analogInput1 && m_analogInput2;
    out += FormatDateTimeText(time);
    out += d;
    for (const OptDouble* x : {&v.battery, &v.heading, &v.pitch, &v.roll}) {
        Append(out, kF51, *x);
        out += d;
    }
    Append(out, kF73, v.pressure);
    out += d;
    Append(out, kF62, v.temperature);
    out += d;
    AppendAnalog(out, v.analog1, m_analogInput1, scaled, v.temperature, m_config.salinity);
    out += d;
    AppendAnalog(out, v.analog2, m_analogInput2, scaled, v.temperature, m_config.salinity);
    out += d;
    // Without a known layout the line ends after the analog columns.
    if (layout) {
        const CProfileCells cells(r, *layout, m_beams, m_cells, m_velocityScale,
                                  m_config.coordinateSystem);
        const CFormatSpec& velocity = averaged && m_kvConf.IsVelocityScalingTenthMm() ? kF74 : kF73;
        for (int i = 0; i < cells.Cells(); ++i) {
            OptDouble speed, direction;
            cells.SpeedDirection(i, speed, direction);
            Append(out, velocity, speed);
            out += d;
            Append(out, kF72, direction);
            out += d;
        }
    }
    out += '\n';
    return out;
}

namespace {

// The beams that the quality control uses: "Use beams 1 & 3" for mask 5,
// "Use beam 2", "Use beams 1, 2 & 4"; a mask that names no beam of the four
// is printed as its number.
std::string BeamRejectionText(const CKvConf& conf) {
    if (!conf.IsBeamRejectionEnabled()) return "Use all beams";
    const unsigned mask = conf.GetBeamRejectionMask();
    // Beyond this check the mask is 1 to 15, so at least one beam is found below and the list is
    // never empty.
    if (mask == 0 || mask > 0xF) return StrFormat("Use beam mask %u", mask);
    std::vector<int> used;
    // Bit 0 stands for beam 1. Mask 11 has bits 0, 1 and 3 set and gives beams 1, 2 and 4.
    for (int b = 0; b < 4; ++b)
        if (mask & (1u << b)) used.push_back(b + 1);
    std::string text = used.size() == 1 ? "Use beam " : "Use beams ";
    for (size_t i = 0; i < used.size(); ++i) {
        // The last beam is joined with " & " and earlier ones with a comma, so a pair gets no
        // comma at all.
        if (i > 0) text += i + 1 == used.size() ? " & " : ", ";
        text += std::to_string(used[i]);
    }
    return text;
}

}  // namespace

// Builds the text from the configuration alone, without any record. Labels are padded so that the
// values start in one column; a new label must be padded to the same width.
std::string CKvFile::FormatCurrentQcSettings(const CKvConf& conf) {
    std::string out = "\nCurrent Data QC settings\n";
    out += "---------------------------------------------------------------------\n";
    const std::string snr = conf.IsLowSnrRejectionEnabled()
                                ? StrFormat("%.1f dB", conf.GetLowSnrThresholdDb())
                                : std::string("DISABLED");
    StrAppendFormat(out, "Low signal SNR threshold              %s\n", snr.c_str());
    // The fraction is shown as a percentage together with the boundary it refers to: 0.1 prints as
    // "10.0% - SURFACE" or "10.0% - BOTTOM".
    const std::string sidelobe =
        conf.IsSidelobeRejectionEnabled()
            ? StrFormat("%.1f%% - %s", conf.GetSidelobeFraction() * 100.0,
                        conf.IsSidelobeReferenceBottom() ? "BOTTOM" : "SURFACE")
            : std::string("DISABLED");
    StrAppendFormat(out, "Sidelobe rejection                    %s\n", sidelobe.c_str());
    StrAppendFormat(out, "Beam rejection                        %s\n",
                    BeamRejectionText(conf).c_str());
    StrAppendFormat(out, "Remove tilt effects                   %s\n",
                    conf.IsRemoveTiltEffectsEnabled() ? "ENABLED" : "DISABLED");
    StrAppendFormat(out, "Compass offset                        %.1f deg\n",
                    conf.GetCompassOffset());
    StrAppendFormat(out, "Pressure Offset                       %.1f dbar\n",
                    conf.GetPressureOffset());
    // The cast drops any decimals instead of rounding, so 2.7 prints as 2.
    const std::string variation =
        conf.IsVelocityVariationRejectionEnabled()
            ? StrFormat("%d #Std", static_cast<int>(conf.GetVelocityVariationStdDevs()))
            : std::string("DISABLED");
    StrAppendFormat(out, "Velocity variations rejection         %s\n", variation.c_str());
    const std::string spikes = conf.IsEchoSpikeRejectionEnabled()
                                   ? StrFormat("%.1f dB", conf.GetEchoSpikeThresholdDb())
                                   : std::string("DISABLED");
    StrAppendFormat(out, "Echo spikes rejection                 %s\n", spikes.c_str());
    // The correlation line is left out entirely for other instruments, not shown as DISABLED, so
    // the number of lines varies.
    if (conf.IsQv3rtInstrument()) {
        const std::string corr =
            conf.IsCorrelationRejectionEnabled()
                ? StrFormat("%d %%", static_cast<int>(conf.GetCorrelationThresholdPercent()))
                : std::string("DISABLED");
        StrAppendFormat(out, "Correlation threshold                 %s\n", corr.c_str());
    }
    return out;
}

// Reads fixed offsets without looking at the record id, so the caller must pass a record of this
// layout. Each literal ends one line with its unit and opens the next with its label, so moving a
// value means splitting the literals around it.
std::string CKvFile::FormatBurstHeaderText(const uint8_t* record, size_t available) {
    const CByteReader r = RecordReader(record, available);
    std::string out = "Distance                              ";
    // The word counts tenths of a millimetre: 12345 prints as 1.2345 m.
    Append(out, CFormatSpec("%.4f"), Scale(ReadU16(r, 4), 0.0001));
    out += " m\nQuality                               ";
    Append(out, CFormatSpec("%d"), ReadU16(r, 6));
    out += " counts\nLag1 & Lag2 used                      ";
    Append(out, CFormatSpec("%d"), ReadU16(r, 8));
    out += ' ';
    Append(out, CFormatSpec("%d"), ReadU16(r, 10));
    out += " counts\nNoise amplitude (beam1-4)             ";
    // One byte per beam, from byte 12 for the amplitudes and byte 16 for the correlations, with
    // blanks only between the values.
    for (size_t k = 0; k < 4; ++k) {
        if (k) out += ' ';
        Append(out, CFormatSpec("%d"), ReadU8(r, 12 + k));
    }
    out += " counts\nNoise correlation (beam1-4)           ";
    for (size_t k = 0; k < 4; ++k) {
        if (k) out += ' ';
        Append(out, CFormatSpec("%d"), ReadU8(r, 16 + k));
    }
    out += " %\nTemperature                           ";
    // Read as signed so that temperatures below zero come out right, unlike the unsigned sound
    // speed after it.
    Append(out, CFormatSpec("%.2f"), Scale(ReadI16(r, 20), 0.01));
    out += " degrees C\nSoundspeed                            ";
    Append(out, CFormatSpec("%.1f"), Scale(ReadU16(r, 22), 0.1));
    out += " m/s\n";
    return out;
}
