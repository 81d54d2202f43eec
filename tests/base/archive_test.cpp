/*
 * Pins the byte format that CArchive writes and reads, then the replace-by-rename behaviour of
 * CAtomicFile and WriteFileAtomically. Each format case writes into one archive, compares the raw
 * bytes, and feeds them to a second archive built over that buffer, so writer and reader are
 * checked against fixed bytes and against each other. Truncated input must end in CArchiveError,
 * while trouble with the file itself is reported as CFileError. The tests that touch the disk work
 * in a CScratchDir of their own.
 */
#include "platform/base/archive.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base/atomicfile.h"
#include "platform/base/fileerror.h"
#include "tests/fixtures/fixtures.h"

TEST(Archive, PrimitiveFormsAreLittleEndian) {
    CArchive ar;
    ar.WriteI32(110);
    ar.WriteBool1(true);
    ar.WriteBool4(true);
    ar.WriteF64(1.0);
    ar.WriteI16(-2);
    // The two bool forms differ in size: one byte for WriteBool1, four for WriteBool4. The tail is
    // 1.0 as an IEEE double, ending in F0 3F, and -2 as FE FF.
    EXPECT_EQ(ar.Bytes(), (std::vector<uint8_t>{0x6E, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                0xF0, 0x3F, 0xFE, 0xFF}));
}

TEST(Archive, StringPrefixForms) {
    // Lengths up to 254 take one byte. From 255 on, FF is followed by a 16-bit length, and from
    // 0xFFFE on, FF FF FF is followed by a 32-bit one. 70000 is 0x11170, hence 70 11 01 00.
    struct Case {
        size_t length;
        std::vector<uint8_t> prefix;
    } cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const auto& c : cases) {
        std::string s(c.length, 'q');
        CArchive ar;
        ar.WriteString(s);
        // Must be an ASSERT: std::equal below walks the whole prefix and would run past a shorter
        // buffer.
        ASSERT_EQ(ar.Bytes().size(), c.prefix.size() + c.length) << c.length;
        EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), ar.Bytes().begin())) << c.length;
        CArchive in(ar.Bytes().data(), ar.Bytes().size());
        EXPECT_EQ(in.ReadString(), s) << c.length;
        EXPECT_EQ(in.Remaining(), 0u);
    }
}

TEST(Archive, ListCountForms) {
    // Counts have no one-byte form. 0xFFFF is the escape to 32 bits, so the count 0xFFFF itself
    // already needs six bytes.
    struct Case {
        uint32_t count;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {0, {0x00, 0x00}},
        {16, {0x10, 0x00}},
        {0xFFFE, {0xFE, 0xFF}},
        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const auto& c : cases) {
        CArchive ar;
        ar.WriteCount(c.count);
        EXPECT_EQ(ar.Bytes(), c.bytes) << c.count;
        CArchive in(ar.Bytes().data(), ar.Bytes().size());
        EXPECT_EQ(in.ReadCount(), c.count);
    }
    // The escape word promises four more bytes, but only one follows.
    const uint8_t cut[] = {0xFF, 0xFF, 0x01};
    CArchive in(cut, sizeof cut);
    EXPECT_THROW(in.ReadCount(), CArchiveError);
}

TEST(Archive, LoadRunningShortThrowsAndNeverReadsPast) {
    const uint8_t longString[] = {0xFF, 0x00, 0x01, 'a', 'b'};  // claims 256 bytes
    CArchive a(longString, sizeof longString);
    EXPECT_THROW(a.ReadString(), CArchiveError);
    const uint8_t three[] = {1, 2, 3};
    CArchive b(three, 3);
    EXPECT_THROW(b.ReadI32(), CArchiveError);
    // The length word here is 0xFFFE, a value the writer avoids by switching to the 32-bit form at
    // that length.
    const uint8_t wide[] = {0xFF, 0xFE, 0xFF, 0x01, 'a', 0};
    CArchive c(wide, sizeof wide);
    EXPECT_THROW(c.ReadString(), CArchiveError);
}

TEST(Archive, RoundTripsThroughAFile) {
    CScratchDir dir;
    CArchive ar;
    ar.WriteString("/data/Dep_A0.klp");
    ar.WriteF64(-45.25);
    ar.WriteU32(0xDEADBEEF);
    std::string path = dir.File("w.qpw");
    ar.SaveToFile(path);
    CArchive in = CArchive::LoadFromFile(path);
    EXPECT_EQ(in.ReadString(), "/data/Dep_A0.klp");
    EXPECT_EQ(in.ReadF64(), -45.25);
    EXPECT_EQ(in.ReadU32(), 0xDEADBEEFu);
    EXPECT_THROW(CArchive::LoadFromFile(dir.File("missing.qpw")), CFileError);
}

TEST(AtomicFile, AbandonedWriteLeavesTargetAndNoTemporary) {
    CScratchDir dir;
    std::string path = dir.File("plan.klp");
    WriteFileAtomically(path, "old", 3);
    {
        // The inner scope makes the destructor run before the target is read again.
        CAtomicFile f(path);
        f.Write("new-but-unfinished", 18);
        EXPECT_TRUE(std::filesystem::exists(f.TempPath()));
    }  // destroyed without Commit
    EXPECT_EQ(ReadWholeFile(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
    // Counting directory entries finds a leftover temporary whatever its name is.
    size_t files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.Path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1u);
    CAtomicFile g(path);
    g.Write("new", 3);
    g.Commit();
    EXPECT_EQ(ReadWholeFile(path), (std::vector<uint8_t>{'n', 'e', 'w'}));
    // The constructor already throws when the folder does not exist, so no Write or Commit is
    // needed to see the failure.
    EXPECT_THROW(CAtomicFile(dir.File("no/such/dir/x")), CFileError);
}
