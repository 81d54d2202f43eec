/*
 * Decodes the classic sensor records through a table: a SensorLayout row tells where the values of
 * a record id lie, and AddRecord reads what the matching row names. A record passes the frame and
 * size checks, is read into a Decoded, and then its values replace the members or, for record 0x2B
 * with averaging on, are added to them. The seven summed members are thus running sums while an
 * average is open, and become averages in ComputeAverages. Setup belongs before the first record,
 * because the file type picks the row and the input kinds decide what some words mean.
 */
#include "core/sensordata.h"

#include <optional>

#include "core/recordframe.h"
#include "core/seawater.h"
#include "platform/base/bytes.h"
#include "platform/base/format.h"

namespace {

constexpr double kResetUserSoundSpeed = 1500.0;  // m/s
constexpr double kResetSalinity = 35.0;          // ppt

// How a field lies in a record. Offsets count from the sync byte; offset 0
// never holds a value, so 0 marks an absent field in the table below.
enum class Wire : uint8_t {
    // Keep and Zero differ once an earlier record has filled the members: Keep lets the old value
    // stand, Zero overwrites it. Record 0x42, for example, keeps the battery but zeroes the
    // heading.
    Keep,  // the member stays as it is
    Zero,  // the member becomes 0
    U8,
    I8,  // a signed byte, widened to the word
    U16,
    I16,
};

// The scale is applied by ReadValue only; ReadWord ignores it, so a scale on an error or status
// field has no effect. A default Field is Keep.
struct Field {
    Wire wire = Wire::Keep;
    uint8_t offset = 0;
    double scale = 1.0;
};

// When an analog input's word is taken; otherwise the input reads 0.
enum class AnalogWhen : uint8_t {
    Keep,  // the input stays as it is
    Always,
    KindNotZero,
    KindOne,
    KindOneOrThree,
};

// Here the rule, not an offset of 0, says whether the row has the input at all.
struct Analog {
    AnalogWhen when = AnalogWhen::Keep;
    uint8_t offset = 0;
};

enum class SoundRule : uint8_t {
    // A raw 15000 gives 1500.0 m/s. The user sound speed has no say under this rule.
    Word,      // uint16 x 0.1 m/s at soundOffset
    Computed,  // the user sound speed, or from salinity, temperature and pressure
    // Computed when analog input 2 is taken; otherwise the word at soundOffset
    // (and analog input 2 reads 0).
    ComputedWithAnalog2,
};

enum class TimeRule : uint8_t {
    Clock,       // record time from the clock (with ms where the id has them)
    // Record 0x02 uses this, as its row reads no clock: without a caller's time it takes the time
    // of the last record that had one.
    Held,        // the caller's time, else the record time already held
    CallerOnly,  // only a caller's time is taken
    None,
};

enum class ForFiles : uint8_t { Any, Only6, Not6, Not3 };

// One record layout. minSize is the smallest record that holds every field
// the row reads, with the checksum word after them; a shorter record of the
// id is refused.
struct SensorLayout {
    uint8_t id;
    ForFiles files;
    // In 0x2B the int32 ping number at 30 ends with byte 33; the two checksum bytes make that 36.
    // A field placed further back has to raise this number, because AddRecord checks the size
    // against it once and then reads without further tests.
    uint8_t minSize;
    TimeRule time;
    Field error, status, battery, heading, pitch, roll, temperature;
    // A high byte of 1 and a word of 1000 give 66536 x 0.001 = 66.536 dbar. AddRecord tests only
    // pressureHigh for 0, so a row sets both offsets or neither.
    uint8_t pressureHigh, pressureLow;  // (byte x 65536 + uint16) x 0.001 dbar
    Analog analog1, analog2;
    SoundRule sound;
    uint8_t soundOffset;
    uint8_t extraA;            // three uint16 to the extra words A
    uint8_t extraB;            // three uint16 to the extra words B
    uint8_t extraValue;        // int16 x 0.01
    uint8_t velocimeterValue;  // uint16 x 0.0001
    uint8_t velocimeterWord;   // uint16
    uint8_t pingNumber;        // int32
};

constexpr Field kKeep{};
constexpr Field kZero{Wire::Zero, 0, 1.0};
constexpr Field U16(uint8_t off, double scale = 1.0) { return {Wire::U16, off, scale}; }
constexpr Field I16(uint8_t off, double scale = 1.0) { return {Wire::I16, off, scale}; }
constexpr Field I8(uint8_t off) { return {Wire::I8, off, 1.0}; }
constexpr Field U8(uint8_t off) { return {Wire::U8, off, 1.0}; }
constexpr Analog kAnalogKeep{};

// The velocity and profile records that share one sensor block (0x01, 0x70,
// 0x81, 0x20 and its kin): error 10, status 25, battery 14, heading 18,
// pitch 20, roll 22, pressure 24/26, temperature 28.
// clang-format off
constexpr SensorLayout SharedBlock(uint8_t id, uint8_t minSize, AnalogWhen when) {
    // Offset 16 is named twice, as analog input 2 and as the sound speed. ComputedWithAnalog2
    // settles from the set-up which of the two the word is, so it is never used as both.
    return {id, ForFiles::Any, minSize, TimeRule::Clock, U16(10), I8(25), U16(14, 0.1),
            I16(18, 0.1), I16(20, 0.1), I16(22, 0.1), I16(28, 0.01), 24, 26, {when, 12},
            {when, 16}, SoundRule::ComputedWithAnalog2, 16, 0, 0, 0, 0, 0, 0};
}
// clang-format on

constexpr SensorLayout With0x81Fields(SensorLayout l) {
    // This record has a separate sound speed word at 30, which leaves the word at 16 to analog
    // input 2 alone. Both inputs can therefore be taken whatever their kinds are. The extra words
    // fill bytes 34 to 39, hence the minimum of 42 with the checksum.
    l.analog1 = {AnalogWhen::Always, 12};
    l.analog2 = {AnalogWhen::Always, 16};
    l.sound = SoundRule::Word;
    l.soundOffset = 30;
    l.extraA = 34;
    return l;
}

constexpr SensorLayout With0x20Fields(SensorLayout l) {
    // The three words fill bytes 110 to 115 and the signed word bytes 116 and 117; with the
    // checksum that is the minimum of 120.
    l.extraB = 110;
    l.extraValue = 116;
    return l;
}

// clang-format off
constexpr SensorLayout kLayouts[] = {
    SharedBlock(0x01, 32, AnalogWhen::KindNotZero),
    SharedBlock(0x70, 32, AnalogWhen::KindNotZero),
    With0x81Fields(SharedBlock(0x81, 42, AnalogWhen::Always)),
    // The laboratory velocimeter's sensor record.
    {0x02, ForFiles::Only6, 14, TimeRule::Held, kZero, kZero, kKeep, kKeep, kKeep, kKeep,
     I16(4, 0.01), 0, 0, kAnalogKeep, kAnalogKeep, SoundRule::Word, 6, 0, 0, 0, 8, 10, 0},
    // Byte 12 is the status (signed) and the high part of the pressure
    // (unsigned) at once.
    {0x02, ForFiles::Not6, 26, TimeRule::Held, kZero, I8(12), U16(4, 0.1), I16(6, 0.1),
     I16(8, 0.1), I16(10, 0.1), I16(16, 0.01), 12, 14, kAnalogKeep, kAnalogKeep,
     SoundRule::Computed, 0, 18, 0, 0, 0, 0, 0},
    {0x11, ForFiles::Any, 28, TimeRule::Clock, I8(22), I8(23), U16(10, 0.1), I16(14, 0.1),
     I16(16, 0.1), I16(18, 0.1), I16(20, 0.01), 0, 0, {AnalogWhen::KindOne, 24},
     {AnalogWhen::KindOne, 24}, SoundRule::Word, 12, 0, 0, 0, 0, 0, 0},
    With0x20Fields(SharedBlock(0x20, 120, AnalogWhen::KindOneOrThree)),
    SharedBlock(0x21, 32, AnalogWhen::KindOneOrThree),
    SharedBlock(0x24, 32, AnalogWhen::KindOneOrThree),
    SharedBlock(0x28, 32, AnalogWhen::KindOneOrThree),
    SharedBlock(0x29, 32, AnalogWhen::KindOneOrThree),
    {0x2A, ForFiles::Any, 36, TimeRule::Clock, U16(12), I8(25), U16(14, 0.1), U16(18, 0.1),
     I16(20, 0.1), I16(22, 0.1), I16(28, 0.01), 24, 26, {AnalogWhen::KindOneOrThree, 30},
     {AnalogWhen::KindOneOrThree, 32}, SoundRule::Word, 16, 0, 0, 0, 0, 0, 0},
    // One ping of the newer platform: angles in 0.01 degree.
    {0x2B, ForFiles::Any, 36, TimeRule::Clock, U16(12), I8(25), U16(14, 0.1), U16(18, 0.01),
     I16(20, 0.01), I16(22, 0.01), I16(28, 0.01), 24, 26, kAnalogKeep, kAnalogKeep,
     SoundRule::Word, 16, 0, 0, 0, 0, 0, 30},
    {0x40, ForFiles::Any, 26, TimeRule::Clock, U16(10), U8(19), U16(14, 0.1), kKeep, kKeep,
     kKeep, I16(12, 0.01), 0, 0, {AnalogWhen::KindNotZero, 20}, {AnalogWhen::KindNotZero, 22},
     SoundRule::Word, 16, 0, 0, 0, 0, 0, 0},
    {0x42, ForFiles::Not3, 20, TimeRule::None, kKeep, kKeep, kKeep, kZero, I16(6, 0.1),
     I16(8, 0.1), kKeep, 0, 0, kAnalogKeep, kAnalogKeep, SoundRule::Word, 16, 0, 0, 0, 0, 0, 0},
    {0x50, ForFiles::Any, 26, TimeRule::CallerOnly, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep,
     I16(20, 0.01), 0, 0, kAnalogKeep, kAnalogKeep, SoundRule::Word, 22, 0, 0, 0, 4, 6, 0},
};
// clang-format on

bool FitsFiles(ForFiles rule, int fileType) {
    switch (rule) {
        case ForFiles::Any:
            return true;
        case ForFiles::Only6:
            return fileType == 6;
        case ForFiles::Not6:
            return fileType != 6;
        case ForFiles::Not3:
            return fileType != 3;
    }
    // Reached only with a value outside the enum; such a row fits no file.
    return false;
}

// The first fitting row wins. The two rows for 0x02 have opposite file rules, so exactly one of
// them fits and their order does not matter. Null means that the id carries nothing known for this
// file type, such as 0x42 in a file of type 3; AddRecord still accepts such a record.
const SensorLayout* FindLayout(uint8_t id, int fileType) {
    for (const SensorLayout& l : kLayouts)
        if (l.id == id && FitsFiles(l.files, fileType)) return &l;
    return nullptr;
}

// Kind 2 is taken under KindNotZero but not under KindOneOrThree. Keep answers false too, yet for
// the other rules false means "write 0", so AddRecord has to test for Keep before it asks here.
bool AnalogTaken(AnalogWhen when, int kind) {
    switch (when) {
        case AnalogWhen::Keep:
            return false;
        case AnalogWhen::Always:
            return true;
        case AnalogWhen::KindNotZero:
            return kind != 0;
        case AnalogWhen::KindOne:
            return kind == 1;
        case AnalogWhen::KindOneOrThree:
            return kind == 1 || kind == 3;
    }
    return false;
}

// The field as a word (error and status): a signed byte widens to the word.
std::optional<uint16_t> ReadWord(const CByteReader& r, const Field& f) {
    // An empty result leaves the member alone, which is not the same as a result of 0.
    switch (f.wire) {
        case Wire::Keep:
            return std::nullopt;
        case Wire::Zero:
            return uint16_t{0};
        case Wire::U8:
            return uint16_t{r.U8(f.offset)};
        case Wire::I8:
            // The step through int16_t carries the sign into the high byte: 0x81 becomes 0xFF81.
            // Bit 0, which ends up in m_statusBit, is the same either way.
            return static_cast<uint16_t>(static_cast<int16_t>(r.I8(f.offset)));
        case Wire::U16:
            return r.U16(f.offset);
        case Wire::I16:
            return static_cast<uint16_t>(r.I16(f.offset));
    }
    return std::nullopt;
}

// The field as a scaled value.
std::optional<double> ReadValue(const CByteReader& r, const Field& f) {
    // A signed raw -125 with scale 0.1 gives -12.5. The choice of U16 or I16 in the table matters:
    // a heading of 359.99 degrees in 0.01 steps is 35999, which does not fit a signed word.
    switch (f.wire) {
        case Wire::Keep:
            return std::nullopt;
        case Wire::Zero:
            return 0.0;
        case Wire::U8:
            return r.U8(f.offset) * f.scale;
        case Wire::I8:
            return r.I8(f.offset) * f.scale;
        case Wire::U16:
            return r.U16(f.offset) * f.scale;
        case Wire::I16:
            return r.I16(f.offset) * f.scale;
    }
    return std::nullopt;
}

// The values one record carries; empty ones leave their member alone.
struct Decoded {
    std::optional<uint16_t> error, status, analog1, analog2;
    std::optional<double> battery, soundSpeed, heading, pitch, roll, temperature, pressure;
    std::optional<int32_t> pingNumber;
};

void Assign(double& member, const std::optional<double>& v) {
    if (v) member = *v;
}
// An empty value adds nothing although the record is still counted. The 0x2B row fills all seven
// summed values, so one common count serves them; a value dropped from that row would average too
// low.
void Add(double& member, const std::optional<double>& v) {
    if (v) member += *v;
}

}  // namespace

CSensorData::CSensorData() { Reset(); }

CSensorData::~CSensorData() = default;

CSensorData& CSensorData::operator=(const CSensorData& other) {
    if (this != &other) Copy(other);
    return *this;
}

// The list is kept by hand: a new member has to be added here, and in Reset, or it keeps its old
// value without notice.
void CSensorData::Copy(const CSensorData& o) {
    m_setup = o.m_setup;
    m_time = o.m_time;
    m_recordTime = o.m_recordTime;
    m_errorWord = o.m_errorWord;
    m_statusWord = o.m_statusWord;
    m_analogInput1 = o.m_analogInput1;
    m_analogInput2 = o.m_analogInput2;
    m_battery = o.m_battery;
    m_soundSpeed = o.m_soundSpeed;
    m_heading = o.m_heading;
    m_pitch = o.m_pitch;
    m_roll = o.m_roll;
    m_temperature = o.m_temperature;
    m_pressure = o.m_pressure;
    m_velocimeterValue = o.m_velocimeterValue;
    m_velocimeterWord = o.m_velocimeterWord;
    for (int i = 0; i < 3; ++i) {
        m_extraWordsA[i] = o.m_extraWordsA[i];
        m_extraWordsB[i] = o.m_extraWordsB[i];
    }
    m_extraValue = o.m_extraValue;
    m_statusBit = o.m_statusBit;
    m_dataFlag = o.m_dataFlag;
}

void CSensorData::Reset() {
    m_setup = SensorDataSetup{};
    m_setup.userSoundSpeed = kResetUserSoundSpeed;
    m_setup.salinity = kResetSalinity;
    m_time.Clear();
    m_recordTime.Clear();
    m_errorWord = m_statusWord = 0;
    m_analogInput1 = m_analogInput2 = 0;
    m_battery = m_soundSpeed = m_heading = m_pitch = m_roll = 0.0;
    m_temperature = m_pressure = 0.0;
    m_velocimeterValue = 0.0;
    m_velocimeterWord = 0;
    for (int i = 0; i < 3; ++i) m_extraWordsA[i] = m_extraWordsB[i] = 0;
    m_extraValue = 0.0;
    m_statusBit = 0;
    m_averaging = false;
    // Besides zeroing the seven values again, this clears the ping number and the count, which the
    // lines above do not touch.
    ClearSums();
    m_dataFlag = 0;
}

void CSensorData::Setup(const SensorDataSetup& setup) {
    // Reset has to come first, since it writes its defaults into m_setup and would wipe a set-up
    // copied before it. It also turns averaging off, so m_averaging is to be switched on after
    // Setup.
    Reset();
    m_setup = setup;
    m_maxCount = 1;
}

// The sums live in the same members that the Format methods print, so clearing them also blanks
// the values last shown.
void CSensorData::ClearSums() {
    m_battery = m_soundSpeed = m_heading = m_pitch = m_roll = 0.0;
    m_temperature = m_pressure = 0.0;
    m_pingNumber = 0;
    m_count = 0;
}

void CSensorData::ComputeAverages() {
    // Guards the division, and makes a second call in a row do nothing: the count is 0 by then, so
    // averages are not divided again.
    if (m_count <= 0) return;
    // Setup starts this at 1. An average over 20 pings raises it to 20, and a later one over 15
    // leaves it there.
    if (m_count > m_maxCount) m_maxCount = m_count;
    const double n = m_count;
    m_battery /= n;
    m_soundSpeed /= n;
    m_heading /= n;
    m_pitch /= n;
    m_roll /= n;
    m_temperature /= n;
    m_pressure /= n;
    // From here on the members are averages. The zero count also tells AddRecord that no average
    // is open.
    m_count = 0;
}

// Every refusal comes before the first write to a member, which is what keeps the object unchanged
// on false. The id in byte 1 and the size are used only after the frame check has passed. True
// means that the record was accepted, not that it held values.
bool CSensorData::AddRecord(const SYSTEMTIME* time, const uint8_t* record, size_t available) {
    if (!record || !IsValidRecord(record, available)) return false;
    const int size = GetRecordSizeFromHeader(record, available);
    // The reader spans this record only, not all available bytes, so what follows in the buffer is
    // outside it.
    const CByteReader r(record, static_cast<size_t>(size));
    const SensorLayout* l = FindLayout(record[1], m_setup.fileType);
    if (l && size < l->minSize) return false;

    if (l) {
        // The record is decoded in full before any member changes, so that the averaging path and
        // the plain path below share one decoding.
        Decoded d;
        d.error = ReadWord(r, l->error);
        d.status = ReadWord(r, l->status);
        d.battery = ReadValue(r, l->battery);
        d.heading = ReadValue(r, l->heading);
        d.pitch = ReadValue(r, l->pitch);
        d.roll = ReadValue(r, l->roll);
        d.temperature = ReadValue(r, l->temperature);
        if (l->pressureHigh)
            d.pressure = (r.U8(l->pressureHigh) * 65536 + r.U16(l->pressureLow)) * 0.001;
        // With Keep the optional stays empty and the old count survives; under any other rule it
        // is filled, with the word or with 0.
        if (l->analog1.when != AnalogWhen::Keep)
            d.analog1 = AnalogTaken(l->analog1.when, m_setup.analogInput1Kind)
                            ? r.U16(l->analog1.offset)
                            : uint16_t{0};
        bool computeSound = l->sound == SoundRule::Computed;
        if (l->analog2.when != AnalogWhen::Keep) {
            const bool taken = AnalogTaken(l->analog2.when, m_setup.analogInput2Kind);
            d.analog2 = taken ? r.U16(l->analog2.offset) : uint16_t{0};
            // The kind of analog input 2 decides the sound speed here: if the word at 16 was taken
            // as the input, the speed has to be computed; if not, the same word is the speed.
            if (l->sound == SoundRule::ComputedWithAnalog2) computeSound = taken;
        }
        if (computeSound) {
            // With the temperature and pressure of this record; a record
            // without them uses those held.
            const double t = d.temperature.value_or(m_temperature);
            // CalcSoundSpeed expects degrees Celsius and decibar, so both fields have to be
            // decoded and scaled before this point. With userSoundSpeedFlag equal to 1 neither is
            // used.
            const double p = d.pressure.value_or(m_pressure);
            d.soundSpeed = m_setup.userSoundSpeedFlag == 1 ? m_setup.userSoundSpeed
                                                           : CalcSoundSpeed(m_setup.salinity, t, p);
        } else {
            d.soundSpeed = r.U16(l->soundOffset) * 0.1;
        }
        if (l->pingNumber) d.pingNumber = r.I32(l->pingNumber);

        // The plain path calls this for each record, the averaging path only for the ping that
        // opens an average, so an average carries the time at which it began.
        auto takeTimes = [&] {
            switch (l->time) {
                case TimeRule::Clock:
                    // Refreshed even when the caller's time wins, because a later record under the
                    // Held rule falls back on it.
                    m_recordTime = GetRecordTime(record, static_cast<size_t>(size));
                    m_time = time ? CSystemTime(*time) : m_recordTime;
                    break;
                case TimeRule::Held:
                    m_time = time ? CSystemTime(*time) : m_recordTime;
                    break;
                case TimeRule::CallerOnly:
                    if (time) m_time = CSystemTime(*time);
                    break;
                case TimeRule::None:
                    break;
            }
        };

        if (record[1] == 0x2B && m_averaging) {
            // These optionals are read without a test because the 0x2B row defines error, status
            // and ping number. Changing one of them to Keep or to offset 0 would make this
            // undefined.
            m_errorWord = *d.error;
            m_statusWord = *d.status;
            m_pingNumber = *d.pingNumber;
            // A count above 0 means that an average is open. With pings 1, 2, 3 and then 1 again,
            // three records are summed and the fourth makes ComputeAverages divide by 3.
            if (m_pingNumber == 1 && m_count > 0) {
                // The first ping of the next average ends this one; its own
                // values are not used.
                ComputeAverages();
            } else {
                // Clearing has to precede the additions, as the members may still hold the
                // previous average or the plain values of another record.
                if (m_pingNumber == 1) {
                    ClearSums();
                    takeTimes();
                }
                Add(m_battery, d.battery);
                Add(m_soundSpeed, d.soundSpeed);
                Add(m_heading, d.heading);
                Add(m_pitch, d.pitch);
                Add(m_roll, d.roll);
                Add(m_temperature, d.temperature);
                Add(m_pressure, d.pressure);
                ++m_count;
            }
        } else {
            takeTimes();
            if (d.error) m_errorWord = *d.error;
            if (d.status) m_statusWord = *d.status;
            Assign(m_battery, d.battery);
            Assign(m_heading, d.heading);
            Assign(m_pitch, d.pitch);
            Assign(m_roll, d.roll);
            Assign(m_temperature, d.temperature);
            Assign(m_pressure, d.pressure);
            Assign(m_soundSpeed, d.soundSpeed);
            if (d.analog1) m_analogInput1 = *d.analog1;
            if (d.analog2) m_analogInput2 = *d.analog2;
            if (d.pingNumber) m_pingNumber = *d.pingNumber;
            // The extra fields take no part in averaging and go straight from the reader to the
            // members. Offset 34, for example, reads the words at 34, 36 and 38.
            if (l->extraA)
                for (int i = 0; i < 3; ++i) m_extraWordsA[i] = r.U16(l->extraA + 2 * i);
            if (l->extraB)
                for (int i = 0; i < 3; ++i) m_extraWordsB[i] = r.U16(l->extraB + 2 * i);
            if (l->extraValue) m_extraValue = r.I16(l->extraValue) * 0.01;
            if (l->velocimeterValue) m_velocimeterValue = r.U16(l->velocimeterValue) * 0.0001;
            if (l->velocimeterWord) m_velocimeterWord = r.U16(l->velocimeterWord);
        }
    }

    // Done for every accepted record. Without a row, or with a row that keeps the status, the bit
    // follows from the status word already held.
    m_statusBit = static_cast<uint8_t>(m_statusWord & 0x01);
    m_dataFlag = 1;
    return true;
}

// Scaling is handed the temperature held at the time of the call, so the text belongs to the
// latest decoded record and not to the raw count alone.
std::string CSensorData::AnalogText(const CAnalogInput& input, uint16_t raw, bool scaled) const {
    if (scaled) return StrFormat("%5.1lf", input.ScaleValue(raw, m_temperature, m_setup.salinity));
    return StrFormat("%5d", static_cast<int>(raw));
}

// The field widths are minimums: a value that needs more room is not cut but pushes the later
// columns to the right.
std::string CSensorData::FormatSensorLine(const CAnalogInput& input1, const CAnalogInput& input2,
                                          bool scaled, int index, int count) const {
    const char* sp = " ";
    const std::string a1 = AnalogText(input1, m_analogInput1, scaled);
    const std::string a2 = AnalogText(input2, m_analogInput2, scaled);
    const std::string err = ByteToBinaryString(m_errorWord);
    const std::string st = ByteToBinaryString(m_statusWord);
    // Both numbers have to be usable: index 0 with count 5 prints 1 and 5, whereas index 0 with
    // count 0 gives the short form without milliseconds.
    if (index < 0 || count <= 0)
        return StrFormat(
            "%2.2d%s%2.2d%s%4.4d%s%2.2d%s%2.2d%s%2.2d%s%s%s%s%s%5.1f%s%6.1f%s%5.1f%s%5.1f%s%5.1f%s"
            "%8.3f%s%6.2f%s%s%s%s\n",
            m_time.wMonth, sp, m_time.wDay, sp, m_time.wYear, sp, m_time.wHour, sp, m_time.wMinute,
            sp, m_time.wSecond, sp, err.c_str(), sp, st.c_str(), sp, m_battery, sp, m_soundSpeed,
            sp, m_heading, sp, m_pitch, sp, m_roll, sp, m_pressure, sp, m_temperature, sp,
            a1.c_str(), sp, a2.c_str());
    return StrFormat(
        "%2.2d%s%2.2d%s%4.4d%s%2.2d%s%2.2d%s%2.2d.%3.3d%s%5d%s%5d%s%s%s%s%s%5.1f%s%6.1f%s%5.1f%s"
        "%5.1f%s%5.1f%s%8.3f%s%6.2f%s%s%s%s\n",
        m_time.wMonth, sp, m_time.wDay, sp, m_time.wYear, sp, m_time.wHour, sp, m_time.wMinute, sp,
        m_time.wSecond, m_time.wMilliseconds, sp, index + 1, sp, count, sp, err.c_str(), sp,
        st.c_str(), sp, m_battery, sp, m_soundSpeed, sp, m_heading, sp, m_pitch, sp, m_roll, sp,
        m_pressure, sp, m_temperature, sp, a1.c_str(), sp, a2.c_str());
}

// Sound speed, error word and status word are not part of this line. The delimiter is passed as a
// %s argument and never as part of a format, so a '%' in it prints as it is.
std::string CSensorData::FormatSensorCsvLine(const std::string& delimiter,
                                             const CAnalogInput& input1,
                                             const CAnalogInput& input2) const {
    const char* d = delimiter.c_str();
    std::string line = FormatDateTimeText(m_time);
    line += delimiter;
    StrAppendFormat(line, "%5.1f%s%5.1f%s%5.1f%s%5.1f%s%7.3f%s%6.2f%s", m_battery, d, m_heading, d,
                    m_pitch, d, m_roll, d, m_pressure, d, m_temperature, d);
    StrAppendFormat(line, "%s%s%s%s\n", AnalogText(input1, m_analogInput1, true).c_str(), d,
                    AnalogText(input2, m_analogInput2, true).c_str(), d);
    return line;
}

// Unlike the two lines above, the numbers are not padded. The checksum is appended to the finished
// sentence, so a new field has to go into the format before that step.
std::string CSensorData::FormatNmeaSentence(const CAnalogInput& input1,
                                            const CAnalogInput& input2) const {
    const std::string sentence = StrFormat(
        "$PVSKS,%s,%s,%s,%.1f,%.1f,%.1f,%.1f,%.1f,%.3f,%.2f,%s,%s",
        FormatDateTimeText(m_time).c_str(), ByteToBinaryString(m_errorWord).c_str(),
        ByteToBinaryString(m_statusWord).c_str(), m_battery, m_soundSpeed, m_heading, m_pitch,
        m_roll, m_pressure, m_temperature, AnalogText(input1, m_analogInput1, true).c_str(),
        AnalogText(input2, m_analogInput2, true).c_str());
    return AppendNmeaChecksum(sentence);
}

int32_t CSensorData::WriteRecord() { return 0; }
