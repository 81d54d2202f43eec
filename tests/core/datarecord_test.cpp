/*
 * Writes small files through CDataRecord and reads them back to check opening, appending, log
 * lines and date texts. Open comes before Write or WriteLogLine, and the file is closed before its
 * contents are compared. The date format is shared state: CScopedDateTimeText installs one and
 * puts the earlier one back when it ends.
 */
#include "core/datarecord.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/base/clock.h"
#include "tests/fixtures/fixtures.h"

namespace {

// Binary mode keeps line ends as written, which the \r\n check depends on. A file that cannot be
// opened also reads as an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A record kind that writes a fixed text, as the derived classes do.
class CTextRecord : public CDataRecord {
  public:
    std::string text;
    // The result is the number of bytes written, with 0 for a failed write; an empty text gives 0
    // as well.
    int32_t WriteRecord() override {
        if (!WriteText(text)) return 0;
        return static_cast<int32_t>(text.size());
    }
};

// Differs from the default format in order, separators and year length, so a text shows which of
// the two produced it.
class CPinnedDateTime : public CDateTimeText {
  public:
    std::string FormatDate(const SYSTEMTIME& st) const override {
        return FormatCalendar(st, "%d/%m/%y");
    }
    std::string FormatTime(const SYSTEMTIME& st) const override {
        return FormatCalendar(st, "%H.%M.%S");
    }
};

TEST(DataRecordTest, OpenTruncatesOrAppendsAndKeepsTheFullPath) {
    CScratchDir dir;
    const std::string path = dir.File("out.dat");
    CTextRecord rec;
    EXPECT_FALSE(rec.IsOpen());
    ASSERT_TRUE(rec.Open(path, false, true));
    EXPECT_TRUE(rec.IsOpen());
    EXPECT_EQ(rec.GetPath(), path);
    rec.text = "abc";
    EXPECT_TRUE(rec.Write());
    rec.Close();
    EXPECT_FALSE(rec.IsOpen());
    EXPECT_EQ(ReadFile(path), "abc");

    ASSERT_TRUE(rec.Open(path, true, false));
    rec.text = "def";
    EXPECT_TRUE(rec.Write());
    rec.Close();
    EXPECT_EQ(ReadFile(path), "abcdef");

    // Opening without append empties the file at once, even if nothing is written.
    ASSERT_TRUE(rec.Open(path, false, false));
    rec.Close();
    EXPECT_EQ(ReadFile(path), "");
}

TEST(DataRecordTest, OpenFailsQuietlyAndLeavesTheRecordClosed) {
    CScratchDir dir;
    CDataRecord rec;
    // Missing folders are not created, so the open fails.
    EXPECT_FALSE(rec.Open(dir.File("no/such/folder/out.dat"), false, false));
    EXPECT_FALSE(rec.IsOpen());
    EXPECT_FALSE(rec.Open("", true, false));
    EXPECT_EQ(rec.WriteRecord(), 0);
}

TEST(DataRecordTest, LogLineUsesTheInstalledDateFormatAndTheClock) {
    CScratchDir dir;
    const std::string path = dir.File("log.txt");
    // 2024-03-05 07:08:09.123 UTC
    CFixedClock clock(WallClock::time_point(std::chrono::milliseconds(1709622489123LL)));
    CPinnedDateTime pinned;
    CScopedDateTimeText scope(&pinned);
    CDataRecord rec;
    ASSERT_TRUE(rec.Open(path, false, false));
    EXPECT_TRUE(rec.WriteLogLine("started"));
    rec.Close();
    // The 123 ms of the clock are cut to hundredths, .12.
    EXPECT_EQ(ReadFile(path), "05/03/24 07:08:09.12, started\r\n");
}

TEST(DataRecordTest, DefaultDateTimeTextIsLocaleFree) {
    SYSTEMTIME st;
    st.wYear = 2009;
    st.wMonth = 6;
    st.wDay = 1;
    st.wHour = 12;
    st.wMinute = 3;
    st.wSecond = 4;
    EXPECT_EQ(FormatDateTimeText(st), "2009-06-01 12:03:04");
    CPinnedDateTime pinned;
    {
        // The inner block ends the scope early, so the default format can be checked again after
        // it.
        CScopedDateTimeText scope(&pinned);
        EXPECT_EQ(FormatDateTimeText(st), "01/06/09 12.03.04");
    }
    EXPECT_EQ(FormatDateTimeText(st), "2009-06-01 12:03:04");
}

}  // namespace
