/*
 * Converts calendar times held in separate fields to OLE dates, FILETIME ticks, seconds since 1970
 * and text, and back again. Make builds a time from plain numbers, and the results are compared
 * with known values or with the time they started from. Comparison leaves out the day of week, so
 * tests that depend on it read wDayOfWeek directly. A failed conversion shows in its own way for
 * each form: a false return, a null time, an invalid status or a CTimeException.
 */
#include "core/systemtime.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/base/clock.h"

namespace {

// Does not check its arguments, so tests can also build impossible dates such as 30 February. The
// time of day defaults to midnight, and the day of week isn't assigned.
CSystemTime Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    SYSTEMTIME st;
    st.wYear = static_cast<uint16_t>(y);
    st.wMonth = static_cast<uint16_t>(mo);
    st.wDay = static_cast<uint16_t>(d);
    st.wHour = static_cast<uint16_t>(h);
    st.wMinute = static_cast<uint16_t>(mi);
    st.wSecond = static_cast<uint16_t>(s);
    st.wMilliseconds = static_cast<uint16_t>(ms);
    return CSystemTime(&st);
}

// Compares field by field so that a failure names the field that differs. The day of week is not
// covered and needs its own check.
void ExpectFields(const SYSTEMTIME& t, int y, int mo, int d, int h, int mi, int s, int ms) {
    EXPECT_EQ(t.wYear, y);
    EXPECT_EQ(t.wMonth, mo);
    EXPECT_EQ(t.wDay, d);
    EXPECT_EQ(t.wHour, h);
    EXPECT_EQ(t.wMinute, mi);
    EXPECT_EQ(t.wSecond, s);
    EXPECT_EQ(t.wMilliseconds, ms);
}

// Turns milliseconds into the fraction of a day that a DATE holds: 250 ms is 250 / 86400000.
constexpr double kMsPerDay = 86400000.0;
constexpr DATE kNoon20090601 = 39965.5;  // 2009-06-01 12:00:00

}  // namespace

TEST(SystemTime, CompareIgnoresDayOfWeek) {
    CSystemTime a = Make(2009, 6, 1, 12);
    CSystemTime b = a;
    b.wDayOfWeek = 3;
    EXPECT_EQ(a.Compare(b), 0);
    EXPECT_TRUE(a == b);
    CSystemTime onlyDow;
    // A day of week without a date is not a time, so it must not stop the value from counting as
    // null.
    onlyDow.wDayOfWeek = 4;
    EXPECT_TRUE(onlyDow.IsNull());
    EXPECT_FALSE(a.IsNull());

    // Field by field, the first difference decides.
    struct Case {
        CSystemTime earlier, later;
    } cases[] = {
        {Make(2008, 12, 31, 23, 59, 59, 999), Make(2009, 1, 1)},
        {Make(2009, 1, 31), Make(2009, 2, 1)},
        {Make(2009, 2, 1, 23), Make(2009, 2, 2, 0)},
        {Make(2009, 2, 1, 1, 59), Make(2009, 2, 1, 2, 0)},
        {Make(2009, 2, 1, 1, 1, 58, 999), Make(2009, 2, 1, 1, 1, 59, 0)},
        {Make(2009, 2, 1, 1, 1, 1, 1), Make(2009, 2, 1, 1, 1, 1, 2)},
    };
    // Each pair is compared both ways, and Compare must return exactly -1 or 1. In the first pair
    // every field below the year is larger in the earlier time, yet the year alone decides.
    for (const auto& c : cases) {
        EXPECT_EQ(c.earlier.Compare(c.later), -1);
        EXPECT_EQ(c.later.Compare(c.earlier), 1);
        EXPECT_TRUE(c.earlier < c.later);
        EXPECT_TRUE(c.later > c.earlier);
        EXPECT_TRUE(c.earlier != c.later);
    }
}

// An OLE date counts days from 1899-12-30 in its whole part and the time of day in its fraction,
// so 36526.25 is 06:00 on 2000-01-01.
TEST(SystemTime, OleDatesOfKnownDays) {
    struct Case {
        CSystemTime t;
        DATE d;
    } cases[] = {
        {Make(1899, 12, 30), 0.0},
        {Make(1899, 12, 31, 12), 1.5},
        {Make(1900, 1, 1), 2.0},
        {Make(2000, 1, 1, 6), 36526.25},
        {Make(2009, 6, 1, 12), kNoon20090601},
        {Make(1899, 12, 29, 6), -1.25},  // before day 0 the fraction counts away from it
        {Make(1800, 1, 1, 18), -36522.75},
        {Make(100, 1, 1), -657434.0},
        {Make(9999, 12, 31, 23, 59, 59), 2958465.0 + 86399.0 / 86400.0},
    };
    for (const auto& c : cases) {
        // The number may differ by a few units in the last place, but the way back must restore
        // every compared field exactly, even for 23:59:59 at the far end of the range.
        EXPECT_DOUBLE_EQ(c.t.ToVariantTime(), c.d) << c.d;
        CSystemTime back;
        back.SetFromVariantTime(c.d);
        EXPECT_EQ(back, c.t) << c.d;
        EXPECT_EQ(c.t.ToOleDateTime().GetStatus(), COleDateTime::valid);
    }
    SYSTEMTIME st;
    ASSERT_TRUE(VariantTimeToSystemTime(-0.25, &st));  // day 0 from either side
    ExpectFields(st, 1899, 12, 30, 6, 0, 0, 0);
    EXPECT_FALSE(VariantTimeToSystemTime(kMaxDate + 1.0, &st));
    EXPECT_FALSE(VariantTimeToSystemTime(kMinDate - 1.0, &st));
    // Year 99 and the null time both give 0.0, which is also the correct value of 1899-12-30. A
    // caller can't tell failure from day 0 by this number alone.
    EXPECT_EQ(Make(99, 12, 31).ToVariantTime(), 0.0);
    EXPECT_EQ(CSystemTime().ToVariantTime(), 0.0);
}

TEST(SystemTime, OleDatesOrderChronologicallyBeforeDayZero) {
    // -1.25 is 06:00 and -1.5 is 12:00 of the same day.
    EXPECT_TRUE(COleDateTime(-1.25) < COleDateTime(-1.5));
    // -1.5 is noon on 1899-12-29, while -0.5 and 0.5 are both noon on 1899-12-30. Comparing the
    // raw numbers would get the line above wrong and call these two noons different.
    EXPECT_TRUE(COleDateTime(-1.5) < COleDateTime(-0.5));
    EXPECT_TRUE(COleDateTime(-0.5) == COleDateTime(0.5));
    EXPECT_TRUE(COleDateTime(0.5) < COleDateTime(1.25));
}

TEST(SystemTime, ValidatingConversionRejectsDatesThePlatformRunsOn) {
    const CSystemTime feb30 = Make(2009, 2, 30, 10);
    // The plain conversion carries the surplus days on: February 2009 has 28, so the 30th becomes
    // 2 March. ToOleDateTime checks the fields instead and marks the same date invalid.
    EXPECT_DOUBLE_EQ(feb30.ToVariantTime(), Make(2009, 3, 2, 10).ToVariantTime());
    EXPECT_EQ(feb30.ToOleDateTime().GetStatus(), COleDateTime::invalid);
    EXPECT_FALSE(ValidatedSystemTimeToVariantTime(feb30, nullptr));
    EXPECT_EQ(feb30.Format("%Y"), "Invalid DateTime");
    EXPECT_EQ(COleDateTime(2009, 2, 30, 0, 0, 0).GetStatus(), COleDateTime::invalid);
    // 2008 is a leap year and 2009 is not, so the same day is valid in one and invalid in the
    // other. An invalid value answers -1 for its year rather than that of a date carried forward.
    EXPECT_EQ(COleDateTime(2008, 2, 29, 23, 59, 59).GetStatus(), COleDateTime::valid);
    EXPECT_EQ(COleDateTime(2009, 2, 29, 23, 59, 59).GetYear(), -1);
    EXPECT_EQ(COleDateTime(2009, 6, 1, 24, 0, 0).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(CSystemTime().ToOleDateTime().GetStatus(), COleDateTime::invalid);
}

TEST(SystemTime, MillisecondsThroughOleDates) {
    const CSystemTime t = Make(2009, 6, 1, 12, 0, 0, 250);
    const DATE d = t.ToVariantTimeMs();
    EXPECT_DOUBLE_EQ(d, kNoon20090601 + 250.0 / kMsPerDay);
    // The same time without its milliseconds: the 250 ms leave no trace in this number.
    EXPECT_DOUBLE_EQ(t.ToVariantTime(), kNoon20090601);
    CSystemTime back;
    back.SetFromVariantTimeMs(d);
    ExpectFields(back, 2009, 6, 1, 12, 0, 0, 250);

    struct Case {
        double ms;  // sub-second part of the DATE
        int second, millis;
    } cases[] = {
        {999.6, 1, 0},  // rounds to the next whole second
        {0.3, 0, 0},    // rounds to the same second
        {1.4, 0, 1},   {600.0, 0, 600}, {499.4, 0, 499}, {999.4, 0, 999},
    };
    // The row with 600 ms must stay in second 0, while the plain conversion further down turns the
    // same DATE into second 1. Tenths of a millisecond survive in the input because a double near
    // 40000 days still resolves less than a microsecond.
    for (const auto& c : cases) {
        CSystemTime v;
        v.SetFromVariantTimeMs(kNoon20090601 + c.ms / kMsPerDay);
        ExpectFields(v, 2009, 6, 1, 12, 0, c.second, c.millis);
    }

    // Without milliseconds the DATE rounds to the nearest second.
    CSystemTime whole;
    whole.SetFromVariantTime(kNoon20090601 + 600.0 / kMsPerDay);
    ExpectFields(whole, 2009, 6, 1, 12, 0, 1, 0);
    EXPECT_EQ(whole.wDayOfWeek, 1);  // a Monday

    // Before day 0 the milliseconds are not kept.
    CSystemTime old;
    old.SetFromVariantTimeMs(-1.25);
    ExpectFields(old, 1899, 12, 29, 6, 0, 0, 0);

    // Starts at a value the conversion can't give for this time, so returning true without writing
    // the result would be noticed.
    DATE out = -1;
    EXPECT_TRUE(CSystemTime::SystemTimeToVariantTimeMs(t, &out));
    EXPECT_DOUBLE_EQ(out, d);
    SYSTEMTIME plain;
    CSystemTime::VariantTimeMsToSystemTime(d, &plain);
    ExpectFields(plain, 2009, 6, 1, 12, 0, 0, 250);
}

TEST(SystemTime, MillisecondRoundTripFrom1900On) {
    // A deterministic spread of times over two centuries.
    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so a failing time turns up again on the
    // next run. Unsigned arithmetic wraps modulo 2^32 by definition, and the low eight bits are
    // shifted out because they repeat after short periods.
    auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int i = 0; i < 20000; ++i) {
        const int y = 1900 + static_cast<int>(next(200));
        const int mo = 1 + static_cast<int>(next(12));
        // The range of the day depends on the year and month, so both must be drawn before it;
        // otherwise dates such as 31 April would appear.
        const int d = 1 + static_cast<int>(next(static_cast<uint32_t>(DaysInMonth(y, mo))));
        const CSystemTime t = Make(y, mo, d, static_cast<int>(next(24)), static_cast<int>(next(60)),
                                   static_cast<int>(next(60)), static_cast<int>(next(1000)));
        CSystemTime back;
        back.SetFromVariantTimeMs(t.ToVariantTimeMs());
        // Stops at the first mismatch and prints the time instead of reporting up to 20000
        // failures.
        ASSERT_EQ(back, t) << t.Format();
    }
    // The last second of the last year drawn above, where the DATE is largest and its steps are
    // coarsest. 499 and 500 lie on either side of the point where rounding to a second turns, and
    // 999 must not spill into the next year.
    for (int ms : {0, 1, 499, 500, 998, 999}) {
        const CSystemTime t = Make(2099, 12, 31, 23, 59, 59, ms);
        CSystemTime back;
        back.SetFromVariantTimeMs(t.ToVariantTimeMs());
        EXPECT_EQ(back, t) << ms;
    }
}

TEST(SystemTime, FileTimes) {
    // Ticks are 100 ns long and start at 1601-01-01. One second and 5 ms after 1970 therefore add
    // 10000000 + 50000 ticks to the value of the row before.
    struct Case {
        CSystemTime t;
        uint64_t ticks;
        int dayOfWeek;
    } cases[] = {
        {Make(1601, 1, 1), 0, 1},
        {Make(1970, 1, 1), 116444736000000000ull, 4},
        {Make(1970, 1, 1, 0, 0, 1, 5), 116444736010050000ull, 4},
        {Make(2010, 1, 1, 0, 30), 129067794000000000ull, 5},
    };
    for (const auto& c : cases) {
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(c.t, &ft));
        EXPECT_EQ(FileTimeToU64(ft), c.ticks);
        CSystemTime back(ft);
        EXPECT_EQ(back, c.t);
        EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek);
    }
    // Holds a good date first, so that the null result shows a failed conversion clearing the old
    // value.
    CSystemTime t = Make(2009, 6, 1);
    t.SetFromFileTimeRef(U64ToFileTime(0x8000000000000000ull));  // beyond the platform's range
    EXPECT_TRUE(t.IsNull());
    t = Make(2009, 6, 1);
    t.SetFromFileTime(nullptr);
    EXPECT_TRUE(t.IsNull());
    FILETIME ft;
    // Fields are checked here, not carried: 29 February 2009 does not become 1 March, and 1000 ms
    // do not become the next second. The last day of 1600 lies before tick 0.
    EXPECT_FALSE(SystemTimeToFileTime(Make(2009, 2, 29), &ft));
    EXPECT_FALSE(SystemTimeToFileTime(Make(1600, 12, 31), &ft));
    EXPECT_FALSE(SystemTimeToFileTime(Make(2009, 6, 1, 0, 0, 0, 1000), &ft));
}

TEST(SystemTime, DifferencesTruncateTowardsZero) {
    const CSystemTime a = Make(2009, 6, 1, 0, 0, 1, 0);
    const CSystemTime b = Make(2009, 6, 1, 0, 0, 0, 1);
    EXPECT_EQ(a.DiffMilliseconds(b), 999);
    // The second fields differ by one, but only 999 ms lie between the two times, so no whole
    // second has passed. Rounding down instead of towards zero would give -1 for the reverse
    // difference.
    EXPECT_EQ(a.DiffSeconds(b), 0);
    EXPECT_EQ(b.DiffMilliseconds(a), -999);
    EXPECT_EQ(b.DiffSeconds(a), 0);
    EXPECT_EQ(Make(2010, 1, 1).DiffSeconds(Make(2009, 1, 1)), 365 * 86400);
    // A value that cannot be converted counts as 1601-01-01 00:00.
    EXPECT_EQ(CSystemTime().DiffMilliseconds(Make(1601, 1, 1, 0, 0, 2)), -2000);
    EXPECT_EQ(Make(2009, 2, 30).DiffMilliseconds(Make(1601, 1, 1)), 0);
}

TEST(SystemTime, AdditionsRecomputeTheDayOfWeek) {
    CSystemTime t = Make(2009, 12, 31, 23, 30, 0);
    // 23:30 plus one hour crosses into a new day, month and year, so all the fields have to be
    // rebuilt from the sum.
    ASSERT_TRUE(t.AddSeconds(3600));
    ExpectFields(t, 2010, 1, 1, 0, 30, 0, 0);
    EXPECT_EQ(t.wDayOfWeek, 5);  // a Friday

    CSystemTime null;
    // Adding zero is not without effect on a null time: it counts as 1601-01-01 in the sum and
    // comes back as that date, no longer null.
    ASSERT_TRUE(null.AddMilliseconds(0));
    ExpectFields(null, 1601, 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(null.wDayOfWeek, 1);

    CSystemTime m = Make(2009, 6, 1, 12, 0, 0, 999);
    ASSERT_TRUE(m.AddMilliseconds(2));
    ExpectFields(m, 2009, 6, 1, 12, 0, 1, 1);
    // One day and one millisecond back: 12:00:01.001 becomes 12:00:01.000 of the day before, which
    // is in May.
    ASSERT_TRUE(m.AddMilliseconds(-86400001));
    ExpectFields(m, 2009, 5, 31, 12, 0, 1, 0);

    // A sum before 1601 or beyond the range is refused and changes nothing.
    CSystemTime early = Make(1601, 1, 1);
    EXPECT_FALSE(early.AddMilliseconds(-1));
    ExpectFields(early, 1601, 1, 1, 0, 0, 0, 0);
    // Turned into 100 ns ticks, these amounts no longer fit in 64 bits. They must be refused like
    // any other sum out of range, with the fields left alone.
    EXPECT_FALSE(early.AddSeconds(INT64_MAX));
    EXPECT_FALSE(early.AddMilliseconds(INT64_MIN));
    ExpectFields(early, 1601, 1, 1, 0, 0, 0, 0);
}

TEST(SystemTime, Format) {
    const CSystemTime t = Make(2009, 6, 1, 12, 34, 56, 7);
    const std::string text = t.Format();
    EXPECT_EQ(text, "2009-06-01 12:34:56.007");
    // Guards the subtraction below, which would wrap to a huge position for a shorter text and
    // make substr throw.
    ASSERT_GE(text.size(), 13u);
    EXPECT_EQ(text.substr(text.size() - 13), " 12:34:56.007");
    // The date half and the time half each turn into the error text, hence its double appearance.
    // The milliseconds still come from the field, as .012 shows in the next case.
    EXPECT_EQ(CSystemTime().Format(), "Invalid DateTimeInvalid DateTime.000");
    EXPECT_EQ(Make(2009, 2, 30, 0, 0, 0, 12).Format(), "Invalid DateTimeInvalid DateTime.012");

    // The # flag drops leading zeros, %c pads the day with a blank, and the unknown %Q is copied
    // as it stands. %j counts from 1: 31 + 28 + 31 + 30 + 31 + 1 = 152.
    struct Case {
        const char* format;
        const char* text;
    } cases[] = {
        {"%Y/%m/%d %H:%M:%S", "2009/06/01 12:34:56"},
        {"%d.%m.%y", "01.06.09"},
        {"%#d/%#m", "1/6"},
        {"%a %A %b %B", "Mon Monday Jun June"},
        {"%j %w %I%p", "152 1 12PM"},
        {"%c", "Mon Jun  1 12:34:56 2009"},
        {"%x %X", "06/01/09 12:34:56"},
        {"100%% %Q", "100% %Q"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(t.Format(c.format), c.text) << c.format;
    // The 12-hour clock has no hour 0, so five past midnight is written with 12.
    EXPECT_EQ(Make(2009, 6, 1, 0, 5).Format("%I:%M %p"), "12:05 AM");
}

TEST(SystemTime, DateTimeEditText) {
    EXPECT_EQ(FormatDateTimeEdit(COleDateTime(2024, 3, 1, 6, 5, 9)), "2024-03-01 06:05:09");
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    EXPECT_EQ(FormatDateTimeEdit(invalid), "Invalid DateTime");

    // Seconds or the whole time may be left out and blanks around the text are accepted. An hour
    // without minutes, trailing text and a date or hour that doesn't exist are refused.
    struct Case {
        const char* text;
        bool reads;
        COleDateTime value;
    } cases[] = {
        {"2024-03-01 06:05:09", true, COleDateTime(2024, 3, 1, 6, 5, 9)},
        {" 2024-03-01 06:05 ", true, COleDateTime(2024, 3, 1, 6, 5, 0)},
        {"2024-03-01", true, COleDateTime(2024, 3, 1, 0, 0, 0)},
        {"2024-02-30 00:00:00", false, {}},
        {"2024-03-01 24:00:00", false, {}},
        {"2024-03-01 06", false, {}},
        {"2024-03-01 06:05:09 x", false, {}},
        {"Invalid DateTime", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        // A recognisable old value, so that a refused text can be seen to leave the output
        // untouched.
        COleDateTime out(123.0);
        EXPECT_EQ(ParseDateTimeEdit(c.text, out), c.reads) << c.text;
        EXPECT_EQ(out, c.reads ? c.value : COleDateTime(123.0)) << c.text;
    }
}

TEST(SystemTime, SettersAndFallbacks) {
    CSystemTime t = Make(2009, 6, 1, 12);
    // A null source clears the time rather than leaving the old one in place, and the invalid OLE
    // date below does the same.
    t.CopyFrom(nullptr);
    EXPECT_TRUE(t.IsNull());
    t = Make(2009, 6, 1, 12);
    t.SetFromSystemTime(nullptr);
    EXPECT_TRUE(t.IsNull());

    COleDateTime bad;
    bad.SetStatus(COleDateTime::invalid);
    t = Make(2009, 6, 1, 12);
    t = bad;
    EXPECT_TRUE(t.IsNull());

    COleDateTime ole(kNoon20090601 + 600.0 / kMsPerDay);
    CSystemTime fromOle(ole);
    ExpectFields(fromOle, 2009, 6, 1, 12, 0, 1, 0);
    // Monday is 1 in this field, which counts Sunday as 0, and 2 in the OLE class for the same
    // day.
    EXPECT_EQ(fromOle.wDayOfWeek, 1);
    EXPECT_EQ(ole.GetDayOfWeek(), 2);  // the platform counts Sunday as 1

    CSystemTime copy(fromOle);
    EXPECT_EQ(copy, fromOle);
    // Checked by itself because the comparison above would accept a copy that had lost it.
    EXPECT_EQ(copy.wDayOfWeek, 1);
}

TEST(SystemTime, SecondsSince1970AreUtc) {
    // One year plus 3600 + 60 + 1 seconds gives 01:01:01, which holds in any local time zone only
    // if no offset is applied.
    CSystemTime t(Time64{365 * 86400 + 3661});
    ExpectFields(t, 1971, 1, 1, 1, 1, 1, 0);
    EXPECT_EQ(t.wDayOfWeek, 5);
    EXPECT_EQ(t.ToCTime().GetTime(), 365 * 86400 + 3661);
    t = Time64{-86400};
    ExpectFields(t, 1969, 12, 31, 0, 0, 0, 0);

    // The assignment reports nothing but leaves a recognisable pattern: a zero date, and 65535,
    // which is -1 in 16 unsigned bits, in the time of day and day of week.
    t = Time64{INT64_MAX};  // no calendar year for this
    EXPECT_EQ(t.wYear, 0);
    EXPECT_EQ(t.wMonth, 0);
    EXPECT_EQ(t.wDay, 0);
    EXPECT_EQ(t.wHour, 65535);
    EXPECT_EQ(t.wMinute, 65535);
    EXPECT_EQ(t.wSecond, 65535);
    EXPECT_EQ(t.wDayOfWeek, 65535);
    EXPECT_EQ(t.wMilliseconds, 0);
}

TEST(SystemTime, CTimeRejectsFieldsOutOfRange) {
    // Written out with try because the exception's code is checked too. FAIL catches a conversion
    // that returns without throwing.
    try {
        (void)CSystemTime().ToCTime();
        FAIL() << "the null time has no CTime";
    } catch (const CTimeException& e) {
        EXPECT_EQ(e.Code(), CTimeException::kFail);
    }
    EXPECT_THROW((void)Make(1899, 12, 31).ToCTime(), CTimeException);
    EXPECT_THROW((void)Make(2009, 6, 1, 24).ToCTime(), CTimeException);
    EXPECT_THROW((void)Make(2009, 6, 32).ToCTime(), CTimeException);
    EXPECT_EQ(Make(1970, 1, 2).ToCTime().GetTime(), 86400);
    // 1900 is the first year accepted. It lies 25567 days before 1970, and 25567 * 86400 =
    // 2208988800, more than 32 bits can hold with a sign.
    EXPECT_EQ(Make(1900, 1, 1).ToCTime().GetTime(), -2208988800LL);
}

TEST(SystemTime, NowComesFromTheInjectableClock) {
    using namespace std::chrono;
    const auto at =
        sys_days{year{2009} / 6 / 1} + hours{12} + minutes{34} + seconds{56} + milliseconds{789};
    // No call below receives this clock, so constructing it is what makes them return its time. It
    // has to exist before the first of them.
    CFixedClock clock(time_point_cast<WallClock::duration>(at));
    const CSystemTime now = CSystemTime::GetUtcNow();
    ExpectFields(now, 2009, 6, 1, 12, 34, 56, 789);
    EXPECT_EQ(now.wDayOfWeek, 1);
    CSystemTime t;
    t.SetToNow();
    EXPECT_EQ(t, now);
    const COleDateTime ole = COleDateTime::GetCurrentTime();
    EXPECT_EQ(ole.GetSecond(), 56);
    // The 789 ms are cut off, not rounded up to second 57: the fraction past noon is exactly 34 *
    // 60 + 56 = 2096 seconds.
    EXPECT_DOUBLE_EQ(ole.m_dt, kNoon20090601 + (34 * 60 + 56) / 86400.0);
}
