// Block frame, input, output and the two builders of CKvConf.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/kvconf.h"
#include "tests/fixtures/blockwriter.h"

namespace {

// Copies a block out of the object, so that later calls on the object can't alter the bytes under
// comparison.
std::vector<uint8_t> Bytes(const uint8_t* p, size_t n) { return std::vector<uint8_t>(p, p + n); }

// Reads a little-endian word and makes it signed, since matrix entries can be negative: the bytes
// 60 F3 are 0xF360, which is -3232.
int16_t HeadWord(const CKvConf& c, size_t off) {
    const uint8_t* p = c.GetHeadBlock();
    return static_cast<int16_t>(p[off] | (p[off + 1] << 8));
}

}  // namespace

// The checksum is a seed of 0xB58C plus the words of the block. Zero words add nothing, so the
// seed itself is stored, low byte first, as 8C B5. No block counts as present, yet the export
// succeeds. It fails only when a destination is too small, as 47 bytes are here for either block.
TEST(KvConfBlocks, EmptyObjectExportsZeroBlocksWithSeedChecksum) {
    CKvConf c;
    EXPECT_EQ(c.HasHardwareBlock(), 0);
    EXPECT_EQ(c.HasHeadBlock(), 0);
    EXPECT_EQ(c.HasUserBlock(), 0);
    EXPECT_EQ(c.GetFamily(), 0);
    std::vector<uint8_t> hw(48), head(224), user(512);
    ASSERT_TRUE(c.ExportBlocks(hw, head, user));
    for (auto* b : {&hw, &head, &user}) {
        std::vector<uint8_t> expected(b->size(), 0);
        expected[b->size() - 2] = 0x8C;
        expected[b->size() - 1] = 0xB5;
        EXPECT_EQ(*b, expected) << b->size();
    }
    std::vector<uint8_t> small(47);
    EXPECT_FALSE(c.CopyHardwareBlock(small));
    EXPECT_FALSE(c.ExportBlocks(hw, head, small));
}

TEST(KvConfBlocks, ChecksumRulesWithVerifyOnAndOff) {
    struct Case {
        uint8_t id;
        size_t size;
    } cases[] = {{0x05, 48}, {0x04, 224}, {0x00, 512}};
    for (const auto& k : cases) {
        FixtureBlock good = MakePatternBlock(k.id, k.size);
        FixtureBlock bad = good;
        // Adds one to the stored checksum and changes nothing else, so the setter's answer depends
        // on the verification alone.
        PutFixtureU16(bad, k.size - 2, static_cast<uint16_t>(FixtureU16(good, k.size - 2) + 1));
        // Picks the setter that belongs to the block id, so the three block types go through the
        // same steps.
        auto set = [&](CKvConf& c, const FixtureBlock& b) {
            return k.id == 0x05   ? c.SetHardwareBlock(b.data(), b.size())
                   : k.id == 0x04 ? c.SetHeadBlock(b.data(), b.size())
                                  : c.SetUserBlock(b.data(), b.size());
        };
        CKvConf c;
        const CKvConf empty;
        EXPECT_EQ(set(c, bad), 0) << k.size;
        EXPECT_EQ(Bytes(c.GetUserBlock(), 512), Bytes(empty.GetUserBlock(), 512));
        EXPECT_EQ(Bytes(c.GetHeadBlock(), 224), Bytes(empty.GetHeadBlock(), 224));
        EXPECT_EQ(set(c, good), 1) << k.size;
        // Verification belongs to the object and starts switched on. With it off the wrong
        // checksum is accepted but not kept: the getter returns the good block, checksum included.
        c.SetVerifyChecksums(0);
        EXPECT_EQ(set(c, bad), 1) << k.size;
        // Handed out again, the block carries its recomputed checksum.
        const uint8_t* out = k.id == 0x05   ? c.GetHardwareBlock()
                             : k.id == 0x04 ? c.GetHeadBlock()
                                            : c.GetUserBlock();
        EXPECT_EQ(Bytes(out, k.size), good) << k.size;
    }
}

TEST(KvConfBlocks, FrameAndLengthChecks) {
    const FixtureBlock good = MakePatternBlock(0x00, 512);
    CKvConf c;
    // The size passed in is what counts, even though the buffer behind it has 512 bytes. One byte
    // less is already too short.
    EXPECT_EQ(c.SetUserBlock(good.data(), 511), 0);  // only the bytes available are read
    EXPECT_EQ(c.SetUserBlock(nullptr, 512), 0);
    FixtureBlock b = good;
    b[0] = 0xA4;
    // Sealing recomputes the checksum after each change, so the refusal can only come from the
    // changed frame byte. Without it the checksum would fail first and the frame checks would go
    // untested.
    SealFixtureBlock(b);
    EXPECT_EQ(c.SetUserBlock(b.data(), b.size()), 0);
    b = good;
    b[1] = 0x05;
    SealFixtureBlock(b);
    EXPECT_EQ(c.SetUserBlock(b.data(), b.size()), 0);
    b = good;
    // The length is counted in 16-bit words, so a 512-byte block must say 256, and 255 is refused.
    PutFixtureU16(b, 2, 255);
    SealFixtureBlock(b);
    EXPECT_EQ(c.SetUserBlock(b.data(), b.size()), 0);
    EXPECT_EQ(c.HasUserBlock(), 0);
    // A longer buffer is fine: the record is the first 512 bytes.
    FixtureBlock longer = good;
    longer.resize(600, 0xEE);
    EXPECT_EQ(c.SetUserBlock(longer.data(), longer.size()), 1);
    EXPECT_EQ(c.HasUserBlock(), 1);
}

// The family depends on the hardware and the head block together, so it has to be worked out again
// whenever either arrives. Family 1 is used because 0 is both a real family and the answer while a
// block is still lacking; a 0 would prove nothing.
TEST(KvConfBlocks, HardwareIdFdCountsAsPresentInEitherOrder) {
    HardwareBlockFields hw = FixtureHardwareFields(1);
    hw.id = 0xFD;
    const FixtureBlock hwBlock = MakeHardwareBlock(hw);
    const FixtureBlock head = MakeHeadBlock(FixtureHeadFields(1), 1);

    CKvConf headFirst;
    ASSERT_EQ(headFirst.SetHeadBlock(head.data(), head.size()), 1);
    ASSERT_EQ(headFirst.SetHardwareBlock(hwBlock.data(), hwBlock.size()), 1);
    EXPECT_EQ(headFirst.GetFamily(), 1);

    CKvConf hardwareFirst;
    ASSERT_EQ(hardwareFirst.SetHardwareBlock(hwBlock.data(), hwBlock.size()), 1);
    EXPECT_EQ(hardwareFirst.GetFamily(), 0);  // no head yet
    ASSERT_EQ(hardwareFirst.SetHeadBlock(head.data(), head.size()), 1);
    EXPECT_EQ(hardwareFirst.GetFamily(), 1);
}

// Takes the blocks of families 0 to 6 through SetBlocks and out again. They must come back byte
// for byte, and the checksum recomputed on output must therefore agree with the one the fixture
// writer stored.
TEST(KvConfBlocks, FixtureBlocksOfEveryFamilyAreReadBack) {
    for (int family = 0; family <= 6; ++family) {
        const ClassicBlocks b = MakeClassicBlocks(family);
        ASSERT_EQ(b.hardware.size(), 48u);
        ASSERT_EQ(b.head.size(), 224u);
        ASSERT_EQ(b.user.size(), 512u);
        CKvConf c;
        ASSERT_EQ(c.SetBlocks(b.hardware.data(), b.hardware.size(), b.head.data(), b.head.size(),
                              b.user.data(), b.user.size()),
                  1)
            << family;
        EXPECT_EQ(c.GetFamily(), family);
        EXPECT_EQ(c.GetHeadNumberOfBeams(), FixtureFamily(family).beams);
        EXPECT_EQ(c.GetNumberOfBeams(), FixtureFamily(family).beams);
        EXPECT_EQ(c.GetNumberOfCells(), FixtureFamily(family).cells);
        EXPECT_EQ(Bytes(c.GetHardwareBlock(), 48), b.hardware);
        EXPECT_EQ(Bytes(c.GetHeadBlock(), 224), b.head);
        EXPECT_EQ(Bytes(c.GetUserBlock(), 512), b.user);
    }
}

// SetBlocks takes hardware, head and user block in turn and doesn't undo the earlier ones when a
// later one fails. After a 0 the object can hold a mixture of old and new blocks; a caller who
// needs all or nothing has to work on a separate object.
TEST(KvConfBlocks, SetBlocksKeepsWhatPassedBeforeAFailure) {
    const ClassicBlocks b = MakeClassicBlocks(2);
    FixtureBlock badUser = b.user;
    badUser[0] = 0;
    CKvConf c;
    EXPECT_EQ(c.SetBlocks(b.hardware.data(), 48, b.head.data(), 224, badUser.data(), 512), 0);
    EXPECT_EQ(c.HasHardwareBlock(), 1);
    EXPECT_EQ(c.HasHeadBlock(), 1);
    EXPECT_EQ(c.HasUserBlock(), 0);
}

TEST(KvConfBlocks, SettersLeaveTheChecksumToTheOutput) {
    const ClassicBlocks b = MakeClassicBlocks(3);
    CKvConf c;
    ASSERT_EQ(c.SetUserBlock(b.user.data(), b.user.size()), 1);
    c.SetNumberOfCells(33);
    // The getter is called twice to form a range, which only works because both calls return the
    // same buffer. The checksum must be up to date by the time the pointer is returned.
    FixtureBlock out(c.GetUserBlock(), c.GetUserBlock() + 512);
    EXPECT_EQ(FixtureU16(out, 510), FixtureBlockChecksum(out));
    // This holds only while the fixture's cell count for family 3 differs from 33; an equal count
    // would leave both block and checksum unchanged.
    EXPECT_NE(FixtureU16(out, 510), FixtureU16(b.user, 510));
    // What went out is accepted again with verification on.
    CKvConf back;
    EXPECT_EQ(back.SetUserBlock(out.data(), out.size()), 1);
    EXPECT_EQ(back.GetNumberOfCells(), 33);
}

// The source has verification off, but neither the assigned nor the copy-constructed object takes
// that over; both report 1. Code that wants to accept unchecked blocks has to say so on each
// object. Clear drops the blocks and sets the family back to 0.
TEST(KvConfBlocks, AssignmentCopiesBlocksAndFamilyButNotVerify) {
    const ClassicBlocks b = MakeClassicBlocks(5);
    CKvConf src;
    src.SetVerifyChecksums(0);
    ASSERT_EQ(src.SetBlocks(b.hardware.data(), 48, b.head.data(), 224, b.user.data(), 512), 1);
    CKvConf dst;
    dst = src;
    EXPECT_EQ(dst.GetVerifyChecksums(), 1);
    EXPECT_EQ(dst.GetFamily(), 5);
    EXPECT_EQ(Bytes(dst.GetUserBlock(), 512), b.user);
    EXPECT_EQ(Bytes(dst.GetHeadBlock(), 224), b.head);
    CKvConf copy(src);
    EXPECT_EQ(copy.GetVerifyChecksums(), 1);
    EXPECT_EQ(copy.GetFamily(), 5);
    dst.Clear();
    EXPECT_EQ(dst.HasUserBlock(), 0);
    EXPECT_EQ(dst.GetFamily(), 0);
}

TEST(KvConfBlocks, InitHardwareBlock) {
    struct Case {
        int ast, hr;
        // The second flag wins over the first: with both set the option word is 0x6767, the same
        // as with the second alone.
        uint16_t option;
    } cases[] = {{0, 0, 0}, {1, 0, 0x4321}, {0, 1, 0x6767}, {1, 1, 0x6767}};
    for (const auto& k : cases) {
        CKvConf c;
        // The view has an explicit length of 8 and includes the zero byte, which a plain literal
        // would not. The serial read back must end before that zero, at seven characters.
        c.InitHardwareBlock(std::string_view("QV3RTWA\0", 8), k.ast, k.hr);
        const FixtureBlock out(c.GetHardwareBlock(), c.GetHardwareBlock() + 48);
        EXPECT_EQ(out[0], 0xA5);
        EXPECT_EQ(out[1], 0x05);
        EXPECT_EQ(FixtureU16(out, 2), 24);
        EXPECT_EQ(FixtureU16(out, 18), 7);
        EXPECT_EQ(FixtureU16(out, 30), k.option) << k.ast << k.hr;
        EXPECT_EQ(FixtureU16(out, 46), FixtureBlockChecksum(out));
        EXPECT_EQ(c.GetSerialNumber(), "QV3RTWA");
        EXPECT_EQ(c.IsSerialSuffixA(), 1);
        EXPECT_EQ(c.IsQv3rtInstrument(), 1);
    }
    CKvConf c;
    // Only the last letter differs from the serial above, so the suffix test has to look at that
    // letter and not at the common start "QV3RTW".
    c.InitHardwareBlock("QV3RTWR", 1, 0);
    EXPECT_EQ(c.IsSerialSuffixA(), 0);
}

// The matrix is stored as beams x beams words without gaps, so the beam count decides where each
// row begins. For family 3 with 4 beams the first row is 6461, -3232, -3232, 0, and the second
// starts at word 4 instead of word 3. A reader that assumed rows of three would mix the rows up.
TEST(KvConfBlocks, InitHeadBlockWritesTheFamilyMatrixForItsBeams) {
    struct Case {
        int family, beams;
        std::vector<int16_t> words;  // at offset 30, n x n contiguous
    } cases[] = {
        {4, 2, {4846, -4846, 2261, 2261}},
        {4, 3, {4846, -4846, 0, 2261, 2261, 0, 0, 0, 0}},
        {0, 3, {2896, 2896, 0, -2896, 2896, 0, -2896, -2896, 5792}},
        {3, 3, {6461, -3232, -3232, 0, -5596, 5596, 1506, 1506, 1506}},
        {3, 4, {6461, -3232, -3232, 0, 0, -5596, 5596, 0, 1506, 1506, 1506, 0, 0, 0, 0, 0}},
        {6, 4, {8200, 0, -8200, 0, 0, 8200, 0, -8200, 2050, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& k : cases) {
        CKvConf c;
        // The family has to be set first, because InitHeadBlock chooses the matrix by it.
        c.SetFamily(k.family);
        c.InitHeadBlock("HEAD-1", 600, k.beams);
        const FixtureBlock out(c.GetHeadBlock(), c.GetHeadBlock() + 224);
        EXPECT_EQ(out[0], 0xA5);
        EXPECT_EQ(out[1], 0x04);
        EXPECT_EQ(FixtureU16(out, 2), 112);
        EXPECT_EQ(FixtureU16(out, 6), 600);
        EXPECT_EQ(FixtureU16(out, 220), k.beams);
        EXPECT_EQ(FixtureU16(out, 222), FixtureBlockChecksum(out));
        EXPECT_EQ(c.GetHeadSerialNumber(), "HEAD-1");
        for (size_t i = 0; i < k.words.size(); ++i)
            EXPECT_EQ(HeadWord(c, 30 + 2 * i), k.words[i])
                << k.family << "/" << k.beams << " " << i;
        // Room is kept for 4 x 4 words, from offset 30 up to 62. What a smaller matrix leaves of
        // it must be zero; with 4 beams the loop has nothing to check.
        for (size_t off = 30 + 2 * k.words.size(); off < 62; off += 2)
            EXPECT_EQ(HeadWord(c, off), 0) << off;
        // The writer of test data lays the matrix out the same way.
        EXPECT_EQ(FixtureFamilyMatrix(k.family, k.beams), k.words);
    }
    // A serial of 12 characters or more keeps its terminator: 11 are taken.
    CKvConf c;
    c.InitHeadBlock("ABCDEFGHIJKLMN", 1000, 3);
    EXPECT_EQ(c.GetHeadSerialNumber(), "ABCDEFGHIJK");
}

// Nine words are returned for each family, also for family 4, whose third row and column are zero.
// The families 7 and -1 lie outside the known range and get the matrix of family 0, so a caller
// sees no error for a wrong number.
TEST(KvConfBlocks, DefaultMatricesOfEveryFamily) {
    struct Case {
        int family;
        int16_t words[9];
    } cases[] = {
        {0, {2896, 2896, 0, -2896, 2896, 0, -2896, -2896, 5792}},
        {1, {4096, 0, 0, 0, 4096, 0, 0, 0, 4096}},
        {2, {6461, -3232, -3232, 0, -5596, 5596, 1506, 1506, 1506}},
        {3, {6461, -3232, -3232, 0, -5596, 5596, 1506, 1506, 1506}},
        {4, {4846, -4846, 0, 2261, 2261, 0, 0, 0, 0}},
        {5, {6461, -3232, -3232, 0, -5596, 5596, 1506, 1506, 1506}},
        {6, {8200, 0, -8200, 0, 0, 8200, 0, -8200, 2050}},
        {7, {2896, 2896, 0, -2896, 2896, 0, -2896, -2896, 5792}},
        {-1, {2896, 2896, 0, -2896, 2896, 0, -2896, -2896, 5792}},
    };
    for (const auto& k : cases) {
        int16_t m[9] = {};
        CKvConf::GetFamilyBeamMatrix(k.family, m);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(m[i], k.words[i]) << k.family << " " << i;
    }
}

// A head block with 200 doesn't come back byte for byte: the getter and the exported block both
// give 190. Comparing an exported head with its source must allow for this word and for the
// checksum that covers it.
TEST(KvConfBlocks, HeadFrequency200ReadsAs190AndStaysSo) {
    HeadBlockFields f = FixtureHeadFields(2);
    f.frequencyKhz = 200;
    const FixtureBlock head = MakeHeadBlock(f, 2);
    CKvConf c;
    ASSERT_EQ(c.SetHeadBlock(head.data(), head.size()), 1);
    EXPECT_EQ(c.GetHeadFrequency(), 190);
    std::vector<uint8_t> hw(48), out(224), user(512);
    ASSERT_TRUE(c.ExportBlocks(hw, out, user));
    EXPECT_EQ(out[6] | (out[7] << 8), 190);
}
