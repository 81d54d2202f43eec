// The one date-time value of the system, and the small calendar types it
// converts to and from.
//
// The calendar record, the OLE date (days since 1899-12-30 00:00 as a double),
// the FILETIME count (100 ns intervals since 1601-01-01 00:00), the date-time
// object with a status and the whole-second time value are our own stand-ins,
// written from their public definitions. There are no time zones anywhere: a
// value holds whatever clock its source had (the instrument's clock for
// record times, UTC for "now"). Values made from a time_t are read as UTC,
// since there is no zone handling; CTime values are made the same way, so
// the two round-trip.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// Days since 1899-12-30 00:00; the fraction is the time of day. Before day 0
// the fraction counts away from day 0: -1.25 is 1899-12-29 06:00.
using DATE = double;

// The calendar record; all fields unsigned 16-bit, in this order.
struct SYSTEMTIME {
    uint16_t wYear = 0;
    uint16_t wMonth = 0;      // 1-12
    uint16_t wDayOfWeek = 0;  // 0 = Sunday
    uint16_t wDay = 0;        // 1-31
    uint16_t wHour = 0;
    uint16_t wMinute = 0;
    uint16_t wSecond = 0;
    uint16_t wMilliseconds = 0;  // 0-999
};

// A 64-bit count of 100 ns intervals since 1601-01-01 00:00, in two halves.
struct FILETIME {
    uint32_t dwLowDateTime = 0;
    uint32_t dwHighDateTime = 0;
};

inline uint64_t FileTimeToU64(const FILETIME& ft) {
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
inline FILETIME U64ToFileTime(uint64_t v) {
    FILETIME ft;
    ft.dwLowDateTime = static_cast<uint32_t>(v);
    ft.dwHighDateTime = static_cast<uint32_t>(v >> 32);
    return ft;
}

// Seconds since 1970-01-01 00:00 UTC.
using Time64 = int64_t;

// The earliest and latest DATE that the conversions accept (0100-01-01 and
// 9999-12-31, the whole of that last day).
constexpr DATE kMinDate = -657434.0;
constexpr DATE kMaxDate = 2958465.0;

// Calendar fields -> DATE, milliseconds ignored. Accepts years 100-9999,
// months 1-12, days 1-31 (a day beyond the month's end runs on into the next
// month, as the platform conversion does), hours 0-23, minutes and seconds
// 0-59. Day of week is ignored. False when the fields cannot be converted.
bool SystemTimeToVariantTime(const SYSTEMTIME& st, DATE* out);
// DATE -> calendar fields, rounded to the nearest whole second, milliseconds
// 0, day of week computed. False (output untouched) outside the DATE range.
bool VariantTimeToSystemTime(DATE d, SYSTEMTIME* out);
// The validating conversion: fields -> DATE, then back; succeeds only when
// year, month, day, hour, minute and second come back unchanged, so that
// 30 February fails although the plain conversion runs it on into March.
bool ValidatedSystemTimeToVariantTime(const SYSTEMTIME& st, DATE* out);

// Calendar fields -> FILETIME; every field must be in range (years
// 1601-30827, a day that exists in its month, ms 0-999). Day of week ignored.
bool SystemTimeToFileTime(const SYSTEMTIME& st, FILETIME* out);
// FILETIME -> calendar fields with day of week; false when the count has its
// top bit set (the platform's limit).
bool FileTimeToSystemTime(const FILETIME& ft, SYSTEMTIME* out);

// 0 = Sunday, for a proleptic Gregorian date.
int DayOfWeek(int year, int month, int day);
// Days in a month of the Gregorian calendar; 0 for a month outside 1-12.
int DaysInMonth(int year, int month);

// strftime-style formatting of calendar fields without any locale: English
// day and month names, as the "C" locale gives them. Supports %a %A %b %B %c
// %d %H %I %j %m %M %p %S %w %x %X %y %Y %%; the "#" flag (%#d) drops leading
// zeros. Any other code is copied as it stands.
std::string FormatCalendar(const SYSTEMTIME& st, const char* format);

// The one fixed form of the date part of a default time text: the same in
// every locale, so that text files do not depend on the user's settings.
inline constexpr const char* kDateTextFormat = "%Y-%m-%d";
// The text of a date-time that is no valid date.
inline constexpr const char* kInvalidDateTimeText = "Invalid DateTime";

// An OLE date with a status, as the date pickers and the conversion windows
// hold it.
class COleDateTime {
  public:
    enum DateTimeStatus { error = -1, valid = 0, invalid = 1, null = 2 };

    // Day 0 (1899-12-30 00:00), valid.
    COleDateTime() = default;
    // Valid when d lies within the DATE range.
    explicit COleDateTime(DATE d);
    // Through the validating conversion; invalid when the fields are not a
    // real date and time.
    COleDateTime(int year, int month, int day, int hour, int minute, int second);
    explicit COleDateTime(const SYSTEMTIME& st);

    // The current time from the injectable clock (UTC: there are no zones).
    static COleDateTime GetCurrentTime();

    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }
    // 0 on success; 1 and status invalid when the fields are no date-time.
    int SetDateTime(int year, int month, int day, int hour, int minute, int second);
    COleDateTime& operator=(DATE d);

    // Fields of the DATE rounded to the whole second; -1 when not valid.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    // 1 = Sunday .. 7 = Saturday, as the platform counts; -1 when not valid.
    int GetDayOfWeek() const;
    // 1 = 1 January; -1 when not valid.
    int GetDayOfYear() const;
    // The rounded fields (milliseconds 0); false when not valid.
    bool GetAsSystemTime(SYSTEMTIME& st) const;

    // strftime-style codes (see FormatCalendar); "Invalid DateTime" when not
    // valid.
    std::string Format(const char* format) const;

    // Chronological comparison of the DATEs (a negative DATE's fraction runs
    // away from day 0, so the raw doubles do not order before 1899-12-30).
    bool operator==(const COleDateTime& o) const;
    bool operator!=(const COleDateTime& o) const { return !(*this == o); }
    bool operator<(const COleDateTime& o) const;
    bool operator>(const COleDateTime& o) const { return o < *this; }
    bool operator<=(const COleDateTime& o) const { return !(o < *this); }
    bool operator>=(const COleDateTime& o) const { return !(*this < o); }

    DATE m_dt = 0.0;
    DateTimeStatus m_status = valid;
};

// A date and time in the one fixed form to the second (kDateTextFormat, then
// " %H:%M:%S"), as the program's date edits show it; "Invalid DateTime" when
// the value is not valid.
std::string FormatDateTimeEdit(const COleDateTime& t);
// That form read back: "YYYY-MM-DD HH:MM:SS", where the seconds, or the whole
// time, may be left out. False, and out untouched, for any other text or a
// date and time that does not exist.
bool ParseDateTimeEdit(const std::string& text, COleDateTime& out);

// The error of CTime's construction from fields.
class CTimeException : public std::runtime_error {
  public:
    // The codes of the platform's failure results.
    static constexpr uint32_t kFail = 0x80004005u;        // a field out of range
    static constexpr uint32_t kInvalidArg = 0x80070057u;  // not representable
    CTimeException(uint32_t code, const char* what) : std::runtime_error(what), m_code(code) {}
    uint32_t Code() const { return m_code; }

  private:
    uint32_t m_code;
};

// A whole-second time value (seconds since 1970-01-01 00:00 UTC).
class CTime {
  public:
    CTime() = default;
    explicit CTime(Time64 t) : m_time(t) {}
    // From calendar fields read as UTC. Throws CTimeException with kFail for
    // a year below 1900, month outside 1-12, day outside 1-31, hour above 23,
    // minute or second above 59; a day beyond the month's end runs on.
    CTime(int year, int month, int day, int hour, int minute, int second);
    Time64 GetTime() const { return m_time; }
    bool operator==(const CTime& o) const { return m_time == o.m_time; }
    bool operator!=(const CTime& o) const { return m_time != o.m_time; }

  private:
    Time64 m_time = 0;
};

// A calendar value: the fields of SYSTEMTIME and its conversions. The null
// time has all eight fields 0.
class CSystemTime : public SYSTEMTIME {
  public:
    CSystemTime() = default;
    CSystemTime(const CSystemTime& other) : SYSTEMTIME() { CopyFrom(&other); }
    explicit CSystemTime(const SYSTEMTIME* st) { SetFromSystemTime(st); }
    explicit CSystemTime(const SYSTEMTIME& st) { SetFromSystemTimeRef(st); }
    explicit CSystemTime(const COleDateTime& t) { SetFromOleDateTime(t); }
    explicit CSystemTime(const FILETIME& ft) { SetFromFileTimeRef(ft); }
    explicit CSystemTime(const FILETIME* ft) { SetFromFileTime(ft); }
    explicit CSystemTime(const Time64& t) { SetFromTime64(t); }

    // The current UTC time with milliseconds, from the injectable clock.
    static CSystemTime GetUtcNow();

    // All eight fields 0.
    void Clear();
    // -1, 0 or 1 over year, month, day, hour, minute, second, milliseconds as
    // unsigned numbers; the day of week takes no part.
    int Compare(const CSystemTime& other) const;
    bool IsNull() const;

    // DATE without milliseconds; 0.0 when the fields cannot be converted.
    DATE ToVariantTime() const;
    // DATE plus wMilliseconds / 86 400 000.
    DATE ToVariantTimeMs() const;

    // From a FILETIME; a null pointer or a failed conversion clears.
    void SetFromFileTime(const FILETIME* ft);
    void SetFromFileTimeRef(const FILETIME& ft) { SetFromFileTime(&ft); }
    // Copies all eight fields; a null pointer clears.
    void SetFromSystemTime(const SYSTEMTIME* st);
    void SetFromSystemTimeRef(const SYSTEMTIME& st) { SetFromSystemTime(&st); }
    // To the whole second (milliseconds 0, day of week from the date); an
    // invalid date-time clears.
    void SetFromOleDateTime(const COleDateTime& t);
    // From seconds since 1970 read as UTC (see the top of this file). A time
    // that cannot be converted gives year, month, day 0 and day of week,
    // hour, minute, second 65535.
    void SetFromTime64(const Time64& t);
    // Copies another value; a null pointer clears.
    void CopyFrom(const CSystemTime* other);
    // From a DATE, keeping milliseconds (rounded half up) when the DATE's
    // sub-second part rounds to 1-999 ms; otherwise to the nearest second.
    void SetFromVariantTimeMs(DATE d);
    // As SetFromOleDateTime with a date-time of d: rounds to the second.
    void SetFromVariantTime(DATE d);

    // Fields read as UTC; throws CTimeException (see CTime).
    CTime ToCTime() const;
    // Through the validating conversion; status invalid when it fails.
    COleDateTime ToOleDateTime() const;
    // The current UTC time.
    void SetToNow();

    CSystemTime& operator=(const COleDateTime& t) {
        SetFromOleDateTime(t);
        return *this;
    }
    CSystemTime& operator=(const Time64& t) {
        SetFromTime64(t);
        return *this;
    }
    CSystemTime& operator=(const FILETIME& ft) {
        SetFromFileTimeRef(ft);
        return *this;
    }
    CSystemTime& operator=(const CSystemTime& other) {
        CopyFrom(&other);
        return *this;
    }
    bool operator==(const CSystemTime& o) const { return Compare(o) == 0; }
    bool operator!=(const CSystemTime& o) const { return Compare(o) != 0; }
    bool operator>(const CSystemTime& o) const { return Compare(o) > 0; }
    bool operator<(const CSystemTime& o) const { return Compare(o) < 0; }

    // this - other, through FILETIME (a value that cannot be converted counts
    // as 1601-01-01 00:00), truncated towards zero.
    int64_t DiffMilliseconds(const CSystemTime& other) const;
    int64_t DiffSeconds(const CSystemTime& other) const;
    // Adds a signed count through FILETIME (a value that cannot be converted
    // counts from 1601-01-01 00:00) and recomputes the day of week. False,
    // and the value unchanged, when the sum is no calendar time.
    bool AddMilliseconds(int64_t ms);
    bool AddSeconds(int64_t seconds);

    // With a format: strftime-style codes over the fields to the second, or
    // "Invalid DateTime". Without (null): the date in kDateTextFormat, then
    // " %H:%M:%S", then ".%3.3d" of the milliseconds; a value that is no
    // valid date gives "Invalid DateTime" for the date and for the time part.
    std::string Format(const char* format = nullptr) const;

    // The rules of ToVariantTimeMs and SetFromVariantTimeMs on a plain
    // SYSTEMTIME.
    static bool SystemTimeToVariantTimeMs(const SYSTEMTIME& st, DATE* out);
    static void VariantTimeMsToSystemTime(DATE d, SYSTEMTIME* out);

    // The calendar fields as a plain record.
    const SYSTEMTIME& AsSystemTime() const { return *this; }
};
