/*
 * Checks a log that appends formatted text to a file, opening it at the first write and keeping it
 * open until Close. The tests write into a scratch directory and read the bytes back, so line ends
 * and flushing are checked as well as the words. The header with the date and the machine's data
 * is made repeatable with a fixed clock, a fixed time zone and hand-filled data. Further tests
 * cover the parsing of the distribution's name, the data collected on the running machine, and
 * several threads writing to one log.
 */
#include "app/logfile.h"

#include <gtest/gtest.h>

#include <QtGlobal>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/atomicfile.h"
#include "platform/base/clock.h"
#include "tests/fixtures/fixtures.h"

namespace {

// Copies the bytes one for one, so the carriage returns can be compared too.
std::string ReadText(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// The local time zone for the lifetime of the object.
class CTimeZone {
  public:
    explicit CTimeZone(const char* zone) {
        // The old value is copied before setenv, which may make the pointer from getenv invalid.
        if (const char* tz = std::getenv("TZ")) m_previous = tz;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~CTimeZone() {
        // An empty string means TZ was not set, so the variable is removed again.
        if (m_previous.empty())
            unsetenv("TZ");
        else
            setenv("TZ", m_previous.c_str(), 1);
        // The C library has to be told of the change, or local times would go on using the zone of
        // the test.
        tzset();
    }

  private:
    std::string m_previous;
};

}  // namespace

TEST(LogFile, PrintAppendsTheTextAsItIsAndStaysOpen) {
    CScratchDir dir;
    const std::string path = dir.File("OndrelLog.log");
    // Text already in the file, which must survive: the log appends and does not truncate.
    WriteFileAtomically(path, "kept\r\n", 6);

    CLogFile log;
    // Until a path is set, both kinds of write fail without creating anything. An empty path is
    // refused in the same way.
    EXPECT_FALSE(log.Print("no path\r\n"));
    EXPECT_FALSE(log.WriteSystemInfo(SSystemInfo{}));
    EXPECT_FALSE(log.SetLogPath(""));
    EXPECT_TRUE(log.SetLogPath(path));
    EXPECT_EQ(log.GetLogPath(), path);
    EXPECT_FALSE(log.IsOpen());
    // GetLogPath gives the path that was set, GetFilePath that of the file now open, so it is
    // empty before the first write and after Close.
    EXPECT_EQ(log.GetFilePath(), "");

    EXPECT_TRUE(log.Print("line %d of %s\r\n", 1, "two"));
    EXPECT_TRUE(log.IsOpen());
    EXPECT_EQ(log.GetFilePath(), path);
    // Flushed at once, though still open.
    EXPECT_EQ(ReadText(path), "kept\r\nline 1 of two\r\n");
    // 0.125 lies exactly between two roundings and goes to the even digit, hence 0.12 in the file.
    EXPECT_TRUE(log.Print("%.2f\n", 0.125));
    log.Close();
    EXPECT_FALSE(log.IsOpen());
    EXPECT_EQ(log.GetFilePath(), "");
    // Close keeps the path, so the next Print opens the same file again and adds to its end.
    EXPECT_TRUE(log.Print("again\r\n"));
    log.Close();
    EXPECT_EQ(ReadText(path), "kept\r\nline 1 of two\r\n0.12\nagain\r\n");
}

TEST(LogFile, FileThatCannotBeOpenedGivesFalse) {
    CScratchDir dir;
    // One path lies in a directory that does not exist, which the log does not create; the other
    // is a directory itself. SetLogPath accepts both because it does not try to open them.
    for (const std::string& path : {dir.File("missing/OndrelLog.log"), dir.Path().string()}) {
        CLogFile log;
        EXPECT_TRUE(log.SetLogPath(path));
        EXPECT_FALSE(log.Print("x\r\n")) << path;
        EXPECT_FALSE(log.IsOpen()) << path;
        EXPECT_EQ(log.GetFilePath(), "") << path;
        EXPECT_FALSE(log.WriteSystemInfo(SSystemInfo{})) << path;
    }
}

TEST(LogFile, SystemInformationHeader) {
    CScratchDir dir;
    const std::string path = dir.File("OndrelLog.log");
    // The header shows local time, so the zone is fixed to make the expected text the same on
    // every machine.
    CTimeZone zone("UTC");
    // 2024-03-09 07:05:04 UTC.
    CFixedClock clock(WallClock::from_time_t(1709967904));
    SSystemInfo info;
    info.distribution = "Debian GNU/Linux 12 (bookworm)";
    info.kernel = "Linux 6.1.0-18-amd64";
    info.machine = "x86_64";
    info.processors = 8;
    info.memoryMB = 15923;
    info.qtVersion = "6.4.2";
    info.program = "Marevisk Version 1.01.28";
    CLogFile log;
    log.SetLogPath(path);
    EXPECT_TRUE(log.WriteSystemInfo(info));
    // One header more on each call.
    clock.Set(WallClock::from_time_t(1709967904 + 86400 + 3600));
    // The clock now stands a day and an hour later, so 2024-03-09 07:05:04 becomes 2024-03-10
    // 08:05:04. The date is read on each call and the first header stays.
    EXPECT_TRUE(log.WriteSystemInfo(info));
    log.Close();
    const std::string body =
        "System: Debian GNU/Linux 12 (bookworm), kernel Linux 6.1.0-18-amd64 (x86_64)\r\n"
        "8 Processor(s), 15923 MB memory\r\n"
        "Qt 6.4.2, Marevisk Version 1.01.28\r\n";
    EXPECT_EQ(ReadText(path), "Date: 2024-03-09 Time: 07:05:04\r\n" + body +
                                  "Date: 2024-03-10 Time: 08:05:04\r\n" + body);
}

TEST(LogFile, DistributionFromOsRelease) {
    struct Case {
        const char* text;
        const char* name;
    };
    // PRETTY_NAME wins over the other keys; without it NAME and VERSION are joined with a space,
    // and NAME may stand alone. With neither, the answer is "Linux". Single or double quotes are
    // taken off, a backslash escape gives the character after it, and a carriage return at the
    // line's end is not part of the value.
    const Case cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nVERSION=\"12 (bookworm)\"\nPRETTY_NAME=\"Debian GNU/Linux 12 "
         "(bookworm)\"\nID=debian\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"NAME=Fedora\nVERSION=\"39 (Workstation Edition)\"\n", "Fedora 39 (Workstation Edition)"},
        {"NAME='Alpine Linux'\r\n", "Alpine Linux"},
        {"PRETTY_NAME=\"A \\\"quoted\\\" \\\\ name\"\n", "A \"quoted\" \\ name"},
        {"# comment only\nID=void\n", "Linux"},
        {"", "Linux"},
    };
    for (const Case& c : cases) EXPECT_EQ(DistributionFromOsRelease(c.text), c.name) << c.text;
}

TEST(LogFile, FactsOfThisMachine) {
    const SSystemInfo info = CollectSystemInfo("Marevisk Version 1.01.28");
    EXPECT_FALSE(info.distribution.empty());
    // Searching backwards from position 0 can only match at the start, so this tests the prefix.
    EXPECT_EQ(info.kernel.rfind("Linux ", 0), 0u) << info.kernel;
    EXPECT_FALSE(info.machine.empty());
    EXPECT_GE(info.processors, 1);
    EXPECT_GT(info.memoryMB, 0u);
    EXPECT_EQ(info.qtVersion, qVersion());
    EXPECT_EQ(info.program, "Marevisk Version 1.01.28");
}

// Writers on several threads: every line whole, none lost.
TEST(LogFile, WritersAreSerialised) {
    CScratchDir dir;
    const std::string path = dir.File("OndrelLog.log");
    CLogFile log;
    log.SetLogPath(path);
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    // Each thread gets its own copy of t, as the loop changes the variable while the threads run.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < kLines; ++i)
                log.Print("thread %d line %03d %s\r\n", t, i, std::string(40, 'a' + t).c_str());
        });
    for (std::thread& t : threads) t.join();
    log.Close();
    const std::string text = ReadText(path);
    // The number expected next from each thread. Lines of different threads may mix in any order,
    // but those of one thread must come in the order written.
    std::vector<int> next(kThreads, 0);
    size_t at = 0;
    int lines = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        const std::string line = text.substr(at, end - at);
        int t = -1, i = -1;
        // Reads the number as decimal despite its leading zeros: "007" gives 7.
        ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d", &t, &i), 2) << line;
        ASSERT_TRUE(t >= 0 && t < kThreads);
        EXPECT_EQ(i, next[static_cast<size_t>(t)]++);
        // The 40 letters at the end belong to one thread, so a line cut short or mixed with
        // another's shows up here.
        EXPECT_EQ(line.substr(line.size() - 40), std::string(40, 'a' + t));
        at = end + 2;
        ++lines;
    }
    // 4 threads with 200 lines each give 800; a lost line at the end of a thread's run is seen
    // only here.
    EXPECT_EQ(lines, kThreads * kLines);
}
