/*
 * Checks the buffered text writer by writing real files and comparing their bytes. Written text
 * may wait in the buffer until Flush, Close, a new Open or the destructor, so the tests read a
 * file back after one of these. Errors arrive as CFileError with a cause, from the call that
 * reaches the device, which can be later than the write that supplied the text.
 */
#include "platform/base/textfile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/base/fileerror.h"
#include "tests/fixtures/fixtures.h"

namespace {

// Binary mode keeps the CR bytes visible. A file that cannot be opened reads as empty, so it shows
// up as a failed comparison.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(TextFileWriter, LinesEndWithCrLf) {
    CScratchDir dir;
    std::string path = dir.File("profile.txt");
    CTextFileWriter w;
    w.Open(path);
    w.WriteLine("   1  0.123 -9.000");
    w.Write("a\nb\n");
    w.Write("no end");
    w.Write("\nx\r\ny");  // text-mode rule: every '\n' gets its CR, even after a CR
    // An empty line still writes its ending, which here finishes the open "y".
    w.WriteLine("");
    w.Close();
    EXPECT_FALSE(w.IsOpen());
    EXPECT_EQ(ReadAll(path), "   1  0.123 -9.000\r\na\r\nb\r\nno end\r\nx\r\r\ny\r\n");
}

TEST(TextFileWriter, SmallBufferKeepsEveryByteInOrder) {
    CScratchDir dir;
    std::string path = dir.File("big.txt");
    std::string expected;
    CTextFileWriter w;
    // Line lengths run from 0 to 149 against a buffer of 64 bytes, so some lines fit, some cross
    // its end and some exceed it.
    w.Open(path, 64);
    for (int i = 0; i < 500; ++i) {
        std::string line(static_cast<size_t>(i % 150), static_cast<char>('a' + i % 26));
        w.WriteLine(line);
        expected += line + "\r\n";
        if (i % 7 == 0) {
            // The "q" is left without an ending, so the next line must follow it directly.
            w.Write("p\nq");
            expected += "p\r\nq";
        }
    }
    w.Flush();
    // After Flush the reader sees everything written so far.
    EXPECT_EQ(ReadAll(path), expected);
    w.WriteLine(std::string(1000, 'z'));
    expected += std::string(1000, 'z') + "\r\n";
    w.Close();
    EXPECT_EQ(ReadAll(path), expected);
}

TEST(TextFileWriter, OpenEmptiesAnExistingFileAndReopens) {
    CScratchDir dir;
    std::string first = dir.File("a.txt");
    std::string second = dir.File("b.txt");
    { std::ofstream(first) << "old contents that are longer"; }
    CTextFileWriter w;
    w.Open(first);
    w.WriteLine("new");
    w.Open(second);  // closes the first, with its buffered line
    w.WriteLine("other");
    // The destructor closes the second.
    {
        CTextFileWriter scoped;
        scoped.Open(dir.File("c.txt"));
        // Nothing flushes this text, so it reaches the file through the destructor alone.
        scoped.Write("kept\n");
    }
    w.Close();
    w.Close();  // a second Close does nothing
    EXPECT_EQ(ReadAll(first), "new\r\n");
    EXPECT_EQ(ReadAll(second), "other\r\n");
    EXPECT_EQ(ReadAll(dir.File("c.txt")), "kept\r\n");
}

TEST(TextFileWriter, ErrorsCarryTheirCause) {
    CScratchDir dir;
    CTextFileWriter w;
    std::string missing = dir.File("no/such/folder/x.txt");
    try {
        w.Open(missing);
        // FAIL returns from the test, so the handler below runs only when Open threw.
        FAIL() << "opened a file in a missing folder";
    } catch (const CFileError& e) {
        EXPECT_EQ(e.GetCause(), CFileError::FileNotFound);
        EXPECT_EQ(e.GetFileName(), missing);
    }
    EXPECT_FALSE(w.IsOpen());
    // After the failed Open there is no file: writing and flushing throw, but Close stays quiet.
    EXPECT_THROW(w.WriteLine("x"), CFileError);
    EXPECT_THROW(w.Flush(), CFileError);
    EXPECT_NO_THROW(w.Close());
    try {
        w.Open(dir.Path().string());  // a folder
        FAIL() << "opened a folder";
    } catch (const CFileError& e) {
        EXPECT_EQ(e.GetCause(), CFileError::InvalidFile);
    }
}

TEST(TextFileWriter, FullDiskIsReportedByFlushAndClose) {
    // This device can be opened, but a write to it fails with "no space left".
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is not available";
    CTextFileWriter w;
    w.Open("/dev/full", 64);
    // With its CR LF the line takes 20 of the 64 bytes, so nothing is written yet and nothing can
    // fail.
    w.WriteLine("fits in the buffer");
    try {
        w.Flush();
        FAIL() << "flush to a full device succeeded";
    } catch (const CFileError& e) {
        EXPECT_EQ(e.GetCause(), CFileError::DiskFull);
    }
    // More than the buffer holds goes out at once and fails at once.
    EXPECT_THROW(w.Write(std::string(200, 'x')), CFileError);
    // This must not throw although two writes failed before it, so the error comes from Close.
    w.WriteLine("buffered");
    try {
        w.Close();
        FAIL() << "close after a failed write succeeded";
    } catch (const CFileError& e) {
        EXPECT_EQ(e.GetCause(), CFileError::DiskFull);
    }
    // Close reports the failure and still leaves the writer closed.
    EXPECT_FALSE(w.IsOpen());
}

}  // namespace
