/*
 * Converts times between calendar fields (SYSTEMTIME), DATE day numbers, FILETIME ticks and
 * seconds since 1970, and formats, parses, compares and shifts them. Nearly every conversion
 * passes through a count of days from 1970-01-01, made by DaysFromCivil and undone by
 * CivilFromDays. COleDateTime holds a DATE with a valid or invalid status and resolves whole
 * seconds, while CSystemTime holds the fields themselves with milliseconds and does its arithmetic
 * in FILETIME ticks. No time zone is applied anywhere. Failure shows as a false result, an invalid
 * status or cleared fields; CTime alone throws.
 */
#include "core/systemtime.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/base/clock.h"
#include "platform/base/format.h"

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12; a day
// beyond the month's end simply counts on).
int64_t DaysFromCivil(int64_t y, int m, int64_t d) {
    // Years are counted from 1 March, so January and February belong to the year before. The leap
    // day then comes last in its year and does not disturb the month formula below.
    y -= m <= 2 ? 1 : 0;
    // An era is 400 years or 146097 days, after which the calendar repeats. Integer division
    // rounds towards zero, so negative years are shifted first: year -1 gives era -1, not 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // The 153 / 5 term yields the days before a month counted from March: 0 for March, 31 for
    // April, 61 for May.
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the distance from 0000-03-01 to 1970-01-01. For 1970-01-01 the year becomes 1969,
    // so era 4, yoe 369, doy 306 and doe 135080; 4 x 146097 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, with the same March-based years; the two have to be changed
// together.
void CivilFromDays(int64_t z, int64_t& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. The last term keeps the final day of an era,
    // doe 146096, in year 399 instead of letting it spill into year 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Turns the day of the year into a month counted from March. Day 306 gives 1532 / 153 = 10,
    // which is January, and the year is then raised by one again.
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

// 1970-01-01 was a Thursday.
int WeekdayFromDays(int64_t z) { return static_cast<int>(((z + 4) % 7 + 7) % 7); }

// Day 0 of a DATE, -25569 when counted from 1970.
const int64_t kOleEpochDays = DaysFromCivil(1899, 12, 30);
// Tick 0 of a FILETIME, -134774 when counted from 1970.
const int64_t kFileTimeEpochDays = DaysFromCivil(1601, 1, 1);
constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kTicksPerMs = 10000;
constexpr int64_t kSecondsPerDay = 86400;

// The bounds lie a whole day outside the limits because the time of day extends beyond the day
// number: upwards on the last day, downwards on the first, whose DATE is negative.
bool IsDateInRange(DATE d) { return !std::isnan(d) && d > kMinDate - 1.0 && d < kMaxDate + 1.0; }

// The DATE as a number that orders chronologically: before day 0 the
// fraction of a DATE runs backwards from its day.
double LinearDate(DATE d) {
    // -1.25 is 06:00 and -1.75 is 18:00 of the day before day 0. They map to -0.75 and -0.25, so
    // the later time is also the greater number.
    const double day = std::trunc(d);
    return day + std::fabs(d - day);
}

// Expects secOfDay from 0 to 86399; 45296, for example, gives 12:34:56. The year is cut to 16
// bits, so callers have to bound it beforehand. The weekday is always derived from the day.
void SetFields(SYSTEMTIME& st, int64_t days1970, int64_t secOfDay, int ms) {
    int64_t y;
    int m, d;
    CivilFromDays(days1970, y, m, d);
    st.wYear = static_cast<uint16_t>(y);
    st.wMonth = static_cast<uint16_t>(m);
    st.wDay = static_cast<uint16_t>(d);
    st.wDayOfWeek = static_cast<uint16_t>(WeekdayFromDays(days1970));
    st.wHour = static_cast<uint16_t>(secOfDay / 3600);
    st.wMinute = static_cast<uint16_t>(secOfDay / 60 % 60);
    st.wSecond = static_cast<uint16_t>(secOfDay % 60);
    st.wMilliseconds = static_cast<uint16_t>(ms);
}

// Milliseconds are left out because a DATE conversion drops them. The day of the week is left out
// too, so a wrong one does not make a time count as different.
bool SameToTheSecond(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute && a.wSecond == b.wSecond;
}

const char* const kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};

int DayOfYear(const SYSTEMTIME& st) {
    // A month outside 1 to 12 gives 0, which no real date has. 2024-03-01 gives 61.
    if (st.wMonth < 1 || st.wMonth > 12) return 0;
    return static_cast<int>(DaysFromCivil(st.wYear, st.wMonth, st.wDay) -
                            DaysFromCivil(st.wYear, 1, 1)) +
           1;
}

}  // namespace

// Returns 0 for Sunday to 6 for Saturday. The month has to be 1 to 12, as nothing here checks it.
int DayOfWeek(int year, int month, int day) {
    return WeekdayFromDays(DaysFromCivil(year, month, day));
}

int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    // Full centuries are leap years only when divisible by 400: 2000 has a 29 February, 1900 has
    // none.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// The day is checked against 31 only, so 2023-02-30 passes and counts on to 2 March;
// ValidatedSystemTimeToVariantTime is the strict form. Milliseconds are ignored, and on failure
// the output is left untouched.
bool SystemTimeToVariantTime(const SYSTEMTIME& st, DATE* out) {
    if (!out) return false;
    if (st.wYear < 100 || st.wYear > 9999 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
        st.wDay > 31 || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59)
        return false;
    const int64_t days = DaysFromCivil(st.wYear, st.wMonth, st.wDay) - kOleEpochDays;
    if (days > static_cast<int64_t>(kMaxDate)) return false;  // ran on past 9999-12-31
    // The time of day always points away from day 0, so it is added from day 0 on and subtracted
    // before it. 06:00 on 1899-12-29 is day -1 less 0.25, which gives -1.25.
    const double t = (st.wHour * 3600 + st.wMinute * 60 + st.wSecond) / 86400.0;
    const double day = static_cast<double>(days);
    *out = days >= 0 ? day + t : day - t;
    return true;
}

// Rounds to the nearest second and always sets the milliseconds to 0. On failure the output is
// left untouched.
bool VariantTimeToSystemTime(DATE d, SYSTEMTIME* out) {
    if (!out || !IsDateInRange(d)) return false;
    const double dayPart = std::trunc(d);
    int64_t day = static_cast<int64_t>(dayPart);
    // The absolute value reads the fraction as a time of day on either side of day 0. The added
    // 0.5 rounds, since a DATE seldom holds a second exactly and plain truncation could land one
    // second early.
    int64_t secs = static_cast<int64_t>(std::floor(std::fabs(d - dayPart) * 86400.0 + 0.5));
    if (secs >= kSecondsPerDay) {
        // Rounded up to the next midnight, chronologically the next day
        // whichever side of day 0 this is.
        secs -= kSecondsPerDay;
        // Stepping forward is right for negative days as well: a DATE just above -2 is the end of
        // day -1, and it becomes midnight of day 0.
        ++day;
    }
    int64_t y;
    int m, dd;
    CivilFromDays(day + kOleEpochDays, y, m, dd);
    // The range check lets in the last half second of 9999, which rounds into year 10000.
    if (y < 100 || y > 9999) return false;  // rounded past 9999-12-31
    SetFields(*out, day + kOleEpochDays, secs, 0);
    return true;
}

// Converts there and back and compares. A day beyond the month's end is caught this way:
// 2023-02-30 comes back as 2023-03-02 and is refused. The output may be null when only the check
// is wanted.
bool ValidatedSystemTimeToVariantTime(const SYSTEMTIME& st, DATE* out) {
    DATE d;
    if (!SystemTimeToVariantTime(st, &d)) return false;
    SYSTEMTIME back;
    if (!VariantTimeToSystemTime(d, &back) || !SameToTheSecond(st, back)) return false;
    if (out) *out = d;
    return true;
}

bool SystemTimeToFileTime(const SYSTEMTIME& st, FILETIME* out) {
    if (!out) return false;
    // Each field is checked strictly, including the day against its month, so nothing rolls over
    // here. The year limit keeps the tick count within a signed 64-bit number.
    if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
        st.wDay > DaysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 ||
        st.wSecond > 59 || st.wMilliseconds > 999)
        return false;
    const int64_t days = DaysFromCivil(st.wYear, st.wMonth, st.wDay) - kFileTimeEpochDays;
    const int64_t secs = days * kSecondsPerDay + st.wHour * 3600 + st.wMinute * 60 + st.wSecond;
    *out = U64ToFileTime(
        static_cast<uint64_t>(secs * kTicksPerSecond + st.wMilliseconds * kTicksPerMs));
    return true;
}

bool FileTimeToSystemTime(const FILETIME& ft, SYSTEMTIME* out) {
    const uint64_t v = FileTimeToU64(ft);
    // The ticks are handled as a signed number below, so values with the top bit set are refused
    // first.
    if (!out || v > static_cast<uint64_t>(INT64_MAX)) return false;
    const int64_t ticks = static_cast<int64_t>(v);
    const int64_t secs = ticks / kTicksPerSecond;
    // Ticks below a full millisecond are dropped, not rounded: 15000 ticks give 1 ms.
    const int ms = static_cast<int>(ticks % kTicksPerSecond / kTicksPerMs);
    SetFields(*out, secs / kSecondsPerDay + kFileTimeEpochDays, secs % kSecondsPerDay, ms);
    return true;
}

// A formatter in the style of strftime with built-in English names, so the result does not depend
// on the locale. A null format gives an empty string.
std::string FormatCalendar(const SYSTEMTIME& st, const char* format) {
    std::string s;
    if (!format) return s;
    // Weekday and month are forced into range because they index the name tables; values out of
    // range show as Sunday and January.
    const int dow = st.wDayOfWeek <= 6 ? st.wDayOfWeek : 0;
    const int mon = st.wMonth >= 1 && st.wMonth <= 12 ? st.wMonth - 1 : 0;
    // Hours 0 and 12 both show as 12, and 13 as 1.
    const int hour12 = st.wHour % 12 == 0 ? 12 : st.wHour % 12;
    for (const char* p = format; *p; ++p) {
        // A '%' as the very last character has no code after it and is copied as text.
        if (*p != '%' || !p[1]) {
            s += *p;
            continue;
        }
        const char* code = p + 1;
        bool noPad = false;
        // "%#d" prints 5 where "%d" prints 05. The flag counts only if a code follows it.
        if (*code == '#' && code[1]) {
            noPad = true;
            ++code;
        }
        const char* two = noPad ? "%d" : "%02d";
        switch (*code) {
            case 'a':
                s.append(kDayNames[dow], 3);
                break;
            case 'A':
                s += kDayNames[dow];
                break;
            case 'b':
                s.append(kMonthNames[mon], 3);
                break;
            case 'B':
                s += kMonthNames[mon];
                break;
            case 'c':
                // The formats passed on here and under 'x' and 'X' contain none of these three
                // codes, so the recursion ends after one level. A '#' is not handed on.
                s += FormatCalendar(st, "%a %b %e %H:%M:%S %Y");
                break;
            case 'd':
                StrAppendFormat(s, two, st.wDay);
                break;
            case 'e':
                StrAppendFormat(s, noPad ? "%d" : "%2d", st.wDay);
                break;
            case 'H':
                StrAppendFormat(s, two, st.wHour);
                break;
            case 'I':
                StrAppendFormat(s, two, hour12);
                break;
            case 'j':
                StrAppendFormat(s, noPad ? "%d" : "%03d", DayOfYear(st));
                break;
            case 'm':
                StrAppendFormat(s, two, st.wMonth);
                break;
            case 'M':
                StrAppendFormat(s, two, st.wMinute);
                break;
            case 'p':
                s += st.wHour < 12 ? "AM" : "PM";
                break;
            case 'S':
                StrAppendFormat(s, two, st.wSecond);
                break;
            case 'w':
                StrAppendFormat(s, "%d", dow);
                break;
            case 'x':
                s += FormatCalendar(st, "%m/%d/%y");
                break;
            case 'X':
                s += FormatCalendar(st, "%H:%M:%S");
                break;
            case 'y':
                StrAppendFormat(s, two, st.wYear % 100);
                break;
            case 'Y':
                StrAppendFormat(s, "%d", st.wYear);
                break;
            case '%':
                s += '%';
                break;
            default:
                // An unknown code is copied with its '%' and any '#', so the text shows what was
                // not understood.
                s.append(p, static_cast<size_t>(code - p) + 1);
                break;
        }
        // Moves to the code character; the loop's increment then steps past it.
        p = code;
    }
    return s;
}

// --- COleDateTime ----------------------------------------------------------

COleDateTime::COleDateTime(DATE d) { *this = d; }

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second) {
    SetDateTime(year, month, day, hour, minute, second);
}

COleDateTime::COleDateTime(const SYSTEMTIME& st) {
    m_status = ValidatedSystemTimeToVariantTime(st, &m_dt) ? valid : invalid;
    // The check writes m_dt only on success, so an invalid time is given a defined value here.
    if (m_status != valid) m_dt = 0.0;
}

COleDateTime COleDateTime::GetCurrentTime() {
    CSystemTime now = CSystemTime::GetUtcNow();
    now.wMilliseconds = 0;
    return COleDateTime(now.AsSystemTime());
}

// Returns 0 on success and 1 on failure, not a truth value. A failure does not keep the previous
// time: the object becomes invalid with a DATE of 0.
int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
    // Has to run before the casts to 16 bits, which would otherwise turn month 65537 into month 1.
    auto fits = [](int v) { return v >= 0 && v <= 0xFFFF; };
    SYSTEMTIME st;
    if (fits(year) && fits(month) && fits(day) && fits(hour) && fits(minute) && fits(second)) {
        st.wYear = static_cast<uint16_t>(year);
        st.wMonth = static_cast<uint16_t>(month);
        st.wDay = static_cast<uint16_t>(day);
        st.wHour = static_cast<uint16_t>(hour);
        st.wMinute = static_cast<uint16_t>(minute);
        st.wSecond = static_cast<uint16_t>(second);
        if (ValidatedSystemTimeToVariantTime(st, &m_dt)) {
            m_status = valid;
            return 0;
        }
    }
    m_dt = 0.0;
    m_status = invalid;
    return 1;
}

// Keeps the number even when it is out of range; only the status says that it is unusable.
COleDateTime& COleDateTime::operator=(DATE d) {
    m_dt = d;
    m_status = IsDateInRange(d) ? valid : invalid;
    return *this;
}

// The way in for the getters and Format: the status is tested first, so an invalid time never
// shows as the date of its stored number.
bool COleDateTime::GetAsSystemTime(SYSTEMTIME& st) const {
    return m_status == valid && VariantTimeToSystemTime(m_dt, &st);
}

// Like the getters after it, returns -1 for an invalid time.
int COleDateTime::GetYear() const {
    SYSTEMTIME st;
    return GetAsSystemTime(st) ? st.wYear : -1;
}
int COleDateTime::GetMonth() const {
    SYSTEMTIME st;
    return GetAsSystemTime(st) ? st.wMonth : -1;
}
int COleDateTime::GetDay() const {
    SYSTEMTIME st;
    return GetAsSystemTime(st) ? st.wDay : -1;
}
int COleDateTime::GetHour() const {
    SYSTEMTIME st;
    return GetAsSystemTime(st) ? st.wHour : -1;
}
int COleDateTime::GetMinute() const {
    SYSTEMTIME st;
    return GetAsSystemTime(st) ? st.wMinute : -1;
}
int COleDateTime::GetSecond() const {
    SYSTEMTIME st;
    return GetAsSystemTime(st) ? st.wSecond : -1;
}
int COleDateTime::GetDayOfWeek() const {
    SYSTEMTIME st;
    // Shifts the range from 0 to 6 to 1 to 7, with Sunday as 1.
    return GetAsSystemTime(st) ? st.wDayOfWeek + 1 : -1;
}
int COleDateTime::GetDayOfYear() const {
    SYSTEMTIME st;
    return GetAsSystemTime(st) ? DayOfYear(st) : -1;
}

std::string COleDateTime::Format(const char* format) const {
    SYSTEMTIME st;
    if (!GetAsSystemTime(st)) return kInvalidDateTimeText;
    return FormatCalendar(st, format);
}

std::string FormatDateTimeEdit(const COleDateTime& t) {
    return t.Format((std::string(kDateTextFormat) + " %H:%M:%S").c_str());
}

bool ParseDateTimeEdit(const std::string& text, COleDateTime& out) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail = 0;
    // Integers only: sscanf reads them alike in every locale.
    const int n =
        std::sscanf(text.c_str(), " %4d-%2d-%2d %2d:%2d:%2d %c", &y, &mo, &d, &h, &mi, &s, &tail);
    // The count of fields read tells the form: 3 is a date alone, 5 adds hour and minute, 6 adds
    // seconds. 4 would be an hour without minutes, and 7 means that something other than blanks
    // follows the seconds.
    if (n != 3 && n != 5 && n != 6) return false;
    // Fields missing from the text are still 0, so a date alone means midnight. Ranges are left to
    // the constructor, and out is written only once the result is valid.
    const COleDateTime t(y, mo, d, h, mi, s);
    if (t.GetStatus() != COleDateTime::valid) return false;
    out = t;
    return true;
}

bool COleDateTime::operator==(const COleDateTime& o) const {
    // Equal times with different status are not equal. Comparing linear values makes -0.5 and 0.5
    // equal, as both mean noon of day 0.
    return m_status == o.m_status && LinearDate(m_dt) == LinearDate(o.m_dt);
}

// Orders by time alone and does not look at the status.
bool COleDateTime::operator<(const COleDateTime& o) const {
    return LinearDate(m_dt) < LinearDate(o.m_dt);
}

// --- CTime -----------------------------------------------------------------

CTime::CTime(int year, int month, int day, int hour, int minute, int second) {
    // The day is checked against 31 only; 2023-02-30 counts on to 2 March.
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59)
        throw CTimeException(CTimeException::kFail, "time field out of range");
    // Seconds since 1970 without a zone: 1970-01-02 01:00:00 gives 86400 + 3600 = 90000. Dates
    // before 1970 give negative values.
    m_time = DaysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
}

// --- CSystemTime -----------------------------------------------------------

CSystemTime CSystemTime::GetUtcNow() {
    using namespace std::chrono;
    const int64_t ms = floor<milliseconds>(ClockNow().time_since_epoch()).count();
    // Milliseconds from 1601-01-01 to 1970-01-01.
    const int64_t fromEpoch = -kFileTimeEpochDays * kSecondsPerDay * 1000;
    CSystemTime t;
    // Keeps the sum from going below 1601 and the product with kTicksPerMs from overflowing. A
    // clock outside these limits leaves t as constructed.
    if (ms >= -fromEpoch && ms <= (INT64_MAX / kTicksPerMs) - fromEpoch)
        t.SetFromFileTimeRef(U64ToFileTime(static_cast<uint64_t>((ms + fromEpoch) * kTicksPerMs)));
    return t;
}

void CSystemTime::Clear() { static_cast<SYSTEMTIME&>(*this) = SYSTEMTIME(); }

// Goes from year down to millisecond, so the first difference decides. The day of the week is not
// compared, and IsNull therefore ignores it as well.
int CSystemTime::Compare(const CSystemTime& o) const {
    const uint16_t a[] = {wYear, wMonth, wDay, wHour, wMinute, wSecond, wMilliseconds};
    const uint16_t b[] = {o.wYear,   o.wMonth,  o.wDay,         o.wHour,
                          o.wMinute, o.wSecond, o.wMilliseconds};
    for (int i = 0; i < 7; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

bool CSystemTime::IsNull() const { return Compare(CSystemTime()) == 0; }

DATE CSystemTime::ToVariantTime() const {
    DATE d;
    // A failure gives 0.0, which is also the valid DATE of 1899-12-30 00:00, so the result alone
    // does not reveal it.
    return SystemTimeToVariantTime(*this, &d) ? d : 0.0;
}

bool CSystemTime::SystemTimeToVariantTimeMs(const SYSTEMTIME& st, DATE* out) {
    if (!out) return false;
    SYSTEMTIME whole = st;
    whole.wMilliseconds = 0;
    DATE d;
    const bool ok = SystemTimeToVariantTime(whole, &d);
    // The output is written even when the fields are refused; it then holds only the share of the
    // milliseconds. ToVariantTimeMs relies on this, since it ignores the result and returns the
    // value.
    if (!ok) d = 0.0;
    *out = d + st.wMilliseconds * (1.0 / 86400) / 1000;
    return ok;
}

DATE CSystemTime::ToVariantTimeMs() const {
    DATE d;
    SystemTimeToVariantTimeMs(*this, &d);
    return d;
}

void CSystemTime::VariantTimeMsToSystemTime(DATE d, SYSTEMTIME* out) {
    if (!out) return;
    if (!IsDateInRange(d)) {
        *out = SYSTEMTIME();
        return;
    }
    // The sub-second part of the DATE, in milliseconds, peeled off one unit
    // at a time as the fraction of day, hour, minute and second.
    const double f = d - std::trunc(d);
    double x = f * 24;
    x -= std::trunc(x);
    x *= 60;
    x -= std::trunc(x);
    x *= 60;
    x -= std::trunc(x);
    const double ms = x * 1000;
    const double r = ms + 0.5;
    SYSTEMTIME st;
    bool ok;
    if (r < 1 || r >= 1000) {
        // Rounds to 0 ms or to a whole second (also every negative DATE).
        ok = ::VariantTimeToSystemTime(d, &st);
        st.wMilliseconds = 0;
    } else {
        // The milliseconds come off before the conversion because it rounds to the nearest second.
        // For 12:00:00.750 it would otherwise give 12:00:01, and with the 750 put back the time
        // would be a second late.
        ok = ::VariantTimeToSystemTime(d - ms * (1.0 / 86400) / 1000, &st);
        st.wMilliseconds = static_cast<uint16_t>(r);
    }
    *out = ok ? st : SYSTEMTIME();
}

void CSystemTime::SetFromVariantTimeMs(DATE d) { VariantTimeMsToSystemTime(d, this); }

void CSystemTime::SetFromFileTime(const FILETIME* ft) {
    SYSTEMTIME st;
    if (ft && FileTimeToSystemTime(*ft, &st))
        SetFromSystemTime(&st);
    else
        Clear();
}

void CSystemTime::SetFromSystemTime(const SYSTEMTIME* st) {
    if (st)
        static_cast<SYSTEMTIME&>(*this) = *st;
    else
        Clear();
}

// An invalid time clears the fields. A valid one arrives in whole seconds, so the milliseconds
// become 0.
void CSystemTime::SetFromOleDateTime(const COleDateTime& t) {
    SYSTEMTIME st;
    if (t.GetStatus() == COleDateTime::valid && ::VariantTimeToSystemTime(t.m_dt, &st))
        SetFromSystemTime(&st);
    else
        Clear();
}

void CSystemTime::SetFromTime64(const Time64& t) {
    // Read as UTC: there is no time-zone handling anywhere in the system.
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    // The first test catches a time_t too narrow for the value; the year limits keep the year
    // within 16 bits once 1900 is added.
    if (static_cast<Time64>(tt) == t && gmtime_r(&tt, &tm) && tm.tm_year >= -1900 &&
        tm.tm_year <= 0xFFFF - 1900) {
        wYear = static_cast<uint16_t>(tm.tm_year + 1900);
        wMonth = static_cast<uint16_t>(tm.tm_mon + 1);
        wDay = static_cast<uint16_t>(tm.tm_mday);
        wDayOfWeek = static_cast<uint16_t>(tm.tm_wday);
        wHour = static_cast<uint16_t>(tm.tm_hour);
        wMinute = static_cast<uint16_t>(tm.tm_min);
        wSecond = static_cast<uint16_t>(tm.tm_sec);
    } else {
        // A failure does not clear the fields like the other setters: with these values IsNull is
        // false, while month 0 makes the conversions refuse the time.
        wYear = wMonth = wDay = 0;
        wDayOfWeek = wHour = wMinute = wSecond = 0xFFFF;
    }
    wMilliseconds = 0;
}

void CSystemTime::CopyFrom(const CSystemTime* other) {
    if (other)
        SetFromSystemTime(other);
    else
        Clear();
}

void CSystemTime::SetFromVariantTime(DATE d) { SetFromOleDateTime(COleDateTime(d)); }

// Throws CTimeException when a field is out of range, for instance for a year before 1900.
// Milliseconds are lost.
CTime CSystemTime::ToCTime() const { return CTime(wYear, wMonth, wDay, wHour, wMinute, wSecond); }

COleDateTime CSystemTime::ToOleDateTime() const {
    COleDateTime t;
    if (!ValidatedSystemTimeToVariantTime(*this, &t.m_dt)) {
        t.m_dt = 0.0;
        t.m_status = COleDateTime::invalid;
    }
    return t;
}

void CSystemTime::SetToNow() {
    const CSystemTime now = GetUtcNow();
    CopyFrom(&now);
}

namespace {
// A time that cannot be converted counts as tick 0, which is 1601-01-01, so differences and
// additions with it are reckoned from that date.
int64_t FileTimeOrZero(const SYSTEMTIME& st) {
    FILETIME ft;
    return SystemTimeToFileTime(st, &ft) ? static_cast<int64_t>(FileTimeToU64(ft)) : 0;
}
}  // namespace

int64_t CSystemTime::DiffMilliseconds(const CSystemTime& other) const {
    return (FileTimeOrZero(*this) - FileTimeOrZero(other)) / kTicksPerMs;
}

int64_t CSystemTime::DiffSeconds(const CSystemTime& other) const {
    // The difference is taken in ticks and divided only afterwards: from 10.900 s to 12.100 s is
    // 1.2 s and gives 1. Division rounds towards zero, so the opposite order gives -1.
    return (FileTimeOrZero(*this) - FileTimeOrZero(other)) / kTicksPerSecond;
}

namespace {
// Adds to the tick count and converts back, which carries through days, months and leap years. On
// false the time is unchanged.
bool AddTicks(CSystemTime& t, int64_t count, int64_t ticksPerUnit) {
    int64_t delta, sum;
    // Both steps are checked for 64-bit overflow, and a sum before 1601 is refused, as it would
    // turn into a huge value once unsigned.
    if (__builtin_mul_overflow(count, ticksPerUnit, &delta) ||
        __builtin_add_overflow(FileTimeOrZero(t), delta, &sum) || sum < 0)
        return false;
    SYSTEMTIME st;
    if (!FileTimeToSystemTime(U64ToFileTime(static_cast<uint64_t>(sum)), &st)) return false;
    t.SetFromSystemTime(&st);
    return true;
}
}  // namespace

bool CSystemTime::AddMilliseconds(int64_t ms) { return AddTicks(*this, ms, kTicksPerMs); }

bool CSystemTime::AddSeconds(int64_t seconds) { return AddTicks(*this, seconds, kTicksPerSecond); }

std::string CSystemTime::Format(const char* format) const {
    SYSTEMTIME st = *this;
    st.wMilliseconds = 0;
    const COleDateTime t(st);
    // A given format goes through COleDateTime, which knows whole seconds only. Milliseconds
    // therefore appear only in the default form below, taken from the field itself.
    if (format) return t.Format(format);
    std::string s = t.Format(kDateTextFormat);
    s += t.Format(" %H:%M:%S");
    StrAppendFormat(s, ".%3.3d", wMilliseconds);
    return s;
}
