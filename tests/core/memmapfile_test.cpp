/*
 * Checks record search over byte blocks and the file mapping that can supply such a block. The
 * cursor tests join built records into one byte vector and hand its memory to a CKvDataBuffer, so
 * the expected offsets follow from the sizes appended. Two walk helpers drive the cursor to its
 * end in either direction; other tests mix single steps with Seek to pin where the cursor stands
 * between calls. The mapping tests write small files and follow a map through MapFile, Lock,
 * Unlock and Close, one of them with a second thread. The 5 GiB test joins both halves by running
 * the cursor over a locked view.
 */
#include "core/memmapfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/fixtures/fixtures.h"
#include "tests/fixtures/recordwriter.h"

namespace {

constexpr uint8_t kProfile = 0x2B;   // current profile with milliseconds
constexpr size_t kProfileSize = 80;  // 3 beams, 2 cells

// Only the second and the milliseconds vary; the rest of the clock stays at FixtureClock's
// defaults, which At() has to match.
FixtureBytes Profile(int second, uint16_t ms = 0) {
    FixtureClock c;
    c.second = second;
    return CRecordBuilder(kProfile, kProfileSize).Clock(c).Millis(ms).Fill(12, 60, 0x11).Finish();
}

// The three configuration blocks that start every plan file.
FixtureBytes ConfigBlocks() {
    // The sizes add up to 48 + 224 + 512 = 784 bytes, so whatever is appended next starts at 784.
    // Many expected offsets below rest on this sum.
    FixtureBytes s;
    AppendRecord(s, CRecordBuilder(0x05, 48).Finish());
    AppendRecord(s, CRecordBuilder(0x04, 224).Finish());
    AppendRecord(s, CRecordBuilder(0x00, 512).Finish());
    return s;
}

// Offsets of the records the cursor returns, walking forward from the start.
std::vector<size_t> WalkForward(CKvDataBuffer& buf, uint8_t wanted) {
    // The id given to FirstRecord stays in force for NextRecord, which takes none. The returned
    // pointers lie inside the buffer's own data, so subtracting GetData() gives offsets.
    std::vector<size_t> at;
    for (const uint8_t* p = buf.FirstRecord(wanted); p; p = buf.NextRecord())
        at.push_back(static_cast<size_t>(p - buf.GetData()));
    return at;
}

std::vector<size_t> WalkBackward(CKvDataBuffer& buf, uint8_t wanted) {
    // Offsets come out in descending order, the reverse of the forward list except where the two
    // directions treat the end of the block differently.
    std::vector<size_t> at;
    for (const uint8_t* p = buf.LastRecord(wanted); p; p = buf.PreviousRecord())
        at.push_back(static_cast<size_t>(p - buf.GetData()));
    return at;
}

CSystemTime At(int second, int ms) {
    // The initializer zeroes the fields not set below, among them the minute. Date and hour repeat
    // the defaults of the fixture clock, because the tests compare these times with times decoded
    // from records.
    SYSTEMTIME st{};
    st.wYear = 2009;
    st.wMonth = 6;
    st.wDay = 1;
    st.wHour = 12;
    st.wSecond = static_cast<uint16_t>(second);
    st.wMilliseconds = static_cast<uint16_t>(ms);
    return CSystemTime(&st);
}

}  // namespace

TEST(RecordCursor, AnyIdStartsWithTheHardwareBlockThenWalksEveryRecord) {
    FixtureBytes s = ConfigBlocks();
    for (int i = 0; i < 3; ++i) AppendRecord(s, Profile(i));
    CKvDataBuffer buf(s.data(), s.size(), 1, 3, 1);
    const uint8_t* first = buf.FirstRecord(CKvDataBuffer::kAnyRecord);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first[1], 0x05);
    // Each offset is the sum of the sizes before it: 48, 48 + 224 = 272, 272 + 512 = 784, then 80
    // more for each profile, 864 and 944.
    EXPECT_EQ(WalkForward(buf, CKvDataBuffer::kAnyRecord),
              (std::vector<size_t>{0, 48, 272, 784, 864, 944}));
    // The walk above ended with a null pointer, and that last failed search leaves this status.
    EXPECT_EQ(buf.GetStatus(), CKvDataBuffer::kStatusEnd);
    EXPECT_EQ(WalkForward(buf, kProfile), (std::vector<size_t>{784, 864, 944}));
    EXPECT_EQ(WalkForward(buf, 0x04), (std::vector<size_t>{48}));
    EXPECT_EQ(WalkForward(buf, 0x31), (std::vector<size_t>{}));
    EXPECT_EQ(WalkBackward(buf, kProfile), (std::vector<size_t>{944, 864, 784}));
    EXPECT_EQ(WalkBackward(buf, CKvDataBuffer::kAnyRecord),
              (std::vector<size_t>{944, 864, 784, 272, 48, 0}));
}

TEST(RecordCursor, WantedIdChangedMidWalkSearchesOnFromTheCursor) {
    FixtureBytes s = ConfigBlocks();
    AppendRecord(s, Profile(0));
    // head is 784 + 80 = 864, where the first 0x31 record starts. The cursor stands there too once
    // FirstRecord has returned the profile at 784.
    const size_t head = s.size();
    AppendRecord(s, CRecordBuilder(0x31, 40).Finish());
    AppendRecord(s, Profile(1));
    AppendRecord(s, CRecordBuilder(0x31, 40).Finish());
    CKvDataBuffer buf(s.data(), s.size(), 1, 3, 1);
    ASSERT_NE(buf.FirstRecord(kProfile), nullptr);
    buf.SetWantedType(0x31);
    EXPECT_EQ(buf.GetWantedType(), 0x31);
    const uint8_t* p = buf.NextRecord();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(static_cast<size_t>(p - buf.GetData()), head);
    buf.SetWantedType(kProfile);
    p = buf.NextRecord();
    ASSERT_NE(p, nullptr);
    // The 0x31 record takes 40 bytes from 864, so the next profile is at 904. A search restarted
    // from the front would return 784 instead.
    EXPECT_EQ(static_cast<size_t>(p - buf.GetData()), head + 40);
}

TEST(RecordCursor, StepsOverDamagedBytesOneAtATime) {
    // A damaged record whose body holds a false sync and wanted id, then
    // garbage with another false candidate, then a valid record.
    FixtureBytes s;
    // The checksum is off by one, so the whole 80-byte record must be refused. Bytes 20 to 23 look
    // like the start of another record, and the search has to test and refuse that one too,
    // because it may not jump over a body it has refused.
    AppendRecord(s, CRecordBuilder(kProfile, kProfileSize)
                        .Raw(20, {0xA5, kProfile, 0x08, 0x00})
                        .ChecksumDelta(1)
                        .Finish());
    // The last 0xA5 stands right before the good record's own sync byte, so a search that also
    // skipped the byte after a refused sync would miss the record.
    AppendRecord(s, {0xA5, 0xA5, kProfile, 0x06, 0x00, 0x01, 0xA5});
    // 80 damaged bytes and 7 bytes of garbage put the good record at 87, an odd offset, so the
    // search cannot assume that records are aligned to words.
    const size_t good = s.size();
    AppendRecord(s, Profile(5));
    CKvDataBuffer buf(s.data(), s.size(), 1, 3, 1);
    EXPECT_EQ(WalkForward(buf, kProfile), (std::vector<size_t>{good}));
    EXPECT_EQ(WalkBackward(buf, CKvDataBuffer::kAnyRecord), (std::vector<size_t>{good}));
}

TEST(RecordCursor, CandidateRunningPastTheEndDoesNotHideLaterRecords) {
    // A false candidate near the end whose size word claims more bytes than
    // remain, followed by valid records inside the bytes it claims.
    FixtureBytes s;
    AppendRecord(s, Profile(1));
    AppendRecord(s, {0xA5, kProfile, 0xFF, 0x7F});
    // second is 80 + 4 = 84. From the false candidate at 80 only 164 bytes remain, 4 of its own
    // and two profiles of 80, far fewer than its size word asks for. That must rule out this
    // candidate alone and not end the search.
    const size_t second = s.size();
    AppendRecord(s, Profile(2));
    AppendRecord(s, Profile(3));
    CKvDataBuffer buf(s.data(), s.size(), 1, 3, 1);
    EXPECT_EQ(WalkForward(buf, kProfile), (std::vector<size_t>{0, second, second + kProfileSize}));
    EXPECT_EQ(WalkBackward(buf, kProfile), (std::vector<size_t>{second + kProfileSize, second, 0}));
}

TEST(RecordCursor, SizeRules) {
    // Each record is put at offset 0 with a good profile behind it, so a refused record also shows
    // that the search recovers. The delta of 0x100 in the last case alters only the high byte of
    // the checksum, which a comparison of low bytes would not notice.
    struct Case {
        const char* what;
        FixtureBytes record;
        bool accepted;
    } cases[] = {
        {"0x36 is 24 bytes whatever its size word holds",
         CRecordBuilder(0x36, 24).NoSizeWord().U16(2, 0x1234).Finish(), true},
        {"0x36 with size word 0xFFFF",
         CRecordBuilder(0x36, 24).NoSizeWord().U16(2, 0xFFFF).Finish(), true},
        {"0x36 with size word 0", CRecordBuilder(0x36, 24).NoSizeWord().Finish(), true},
        // The cursor takes the size word of 0x10 and 0x51, unlike the frame.
        {"0x10 by its size word", CRecordBuilder(0x10, 30).Finish(), true},
        {"0x51 by its size word", CRecordBuilder(0x51, 40).Finish(), true},
        {"size word 0 means no record", CRecordBuilder(0x02, 32).SizeWord(0).Finish(), false},
        {"an unknown id", CRecordBuilder(0x13, 32).Finish(), false},
        {"a bad checksum", CRecordBuilder(0x02, 32).ChecksumDelta(0x100).Finish(), false},
    };
    for (const Case& c : cases) {
        FixtureBytes s = c.record;
        const size_t next = s.size();
        AppendRecord(s, Profile(0));
        CKvDataBuffer buf(s.data(), s.size(), 1, 3, 1);
        std::vector<size_t> expected{next};
        // For a 0x36 record of 24 bytes the list becomes {0, 24}; for the bad checksum it stays
        // {32}.
        if (c.accepted) expected.insert(expected.begin(), 0);
        EXPECT_EQ(WalkForward(buf, CKvDataBuffer::kAnyRecord), expected) << c.what;
    }
}

TEST(RecordCursor, ChecksumOfEveryLength) {
    // Lengths around the word groups of the fast sum and beyond its folding
    // interval, with bytes that make every carry happen.
    for (uint32_t size : {4u, 6u, 8u, 10u, 18u, 24u, 26u, 34u, 131070u, 131080u, 200002u}) {
        FixtureBytes r(size);
        // Seeding with the size gives each length its own bytes, the same in every run. Unsigned
        // overflow in the generator wraps by definition.
        uint32_t x = size;
        for (uint32_t i = 0; i < size; ++i) {
            x = x * 1103515245u + 12345u;
            r[i] = (i % 5 == 0) ? 0xFF : static_cast<uint8_t>(x >> 24);
        }
        // The last word of a record holds the sum of the words before it, low byte first, so size
        // / 2 - 1 words are summed: one for size 4, 100000 for size 200002.
        const uint16_t sum = FixtureWordSum(r.data(), size / 2 - 1);
        r[size - 2] = static_cast<uint8_t>(sum);
        r[size - 1] = static_cast<uint8_t>(sum >> 8);
        EXPECT_TRUE(CKvDataBuffer::IsChecksumValid(r.data(), size)) << size;
        // Flipping one bit changes one word by 0x40 or 0x4000, which cannot cancel in a 16-bit
        // sum. For size 4 the index is 2, the low byte of the stored checksum itself, and that
        // must fail as well.
        r[size / 2] ^= 0x40;
        EXPECT_FALSE(CKvDataBuffer::IsChecksumValid(r.data(), size)) << size;
    }
    // All ones: the largest lane sums, over several folding intervals.
    for (uint32_t size : {131070u, 400002u}) {
        FixtureBytes ones(size, 0xFF);
        // For size 400002 this adds 200000 words of 0xFFFF, about 13.1 thousand million and more
        // than 32 bits hold, while only the low 16 bits are kept.
        const uint16_t sum = FixtureWordSum(ones.data(), size / 2 - 1);
        ones[size - 2] = static_cast<uint8_t>(sum);
        ones[size - 1] = static_cast<uint8_t>(sum >> 8);
        EXPECT_TRUE(CKvDataBuffer::IsChecksumValid(ones.data(), size)) << size;
    }
}

TEST(RecordCursor, RecordsInTheLastTenBytes) {
    // NextRecord takes no record that starts within the last 10 bytes of the
    // block; PreviousRecord takes one with 10 bytes left.
    for (size_t size : {10u, 12u}) {
        FixtureBytes s = Profile(0);
        AppendRecord(s, CRecordBuilder(0x0F, size).Finish());
        CKvDataBuffer buf(s.data(), s.size(), 1, 3, 1);
        std::vector<size_t> forward{0};
        // The short record starts at 80. With 10 bytes the block is 90 long and exactly 10 remain,
        // too few for NextRecord; with 12 bytes the block is 92 long and the record is returned.
        if (size > 10) forward.push_back(kProfileSize);
        EXPECT_EQ(WalkForward(buf, CKvDataBuffer::kAnyRecord), forward) << size;
        EXPECT_EQ(WalkBackward(buf, CKvDataBuffer::kAnyRecord),
                  (std::vector<size_t>{kProfileSize, 0}))
            << size;
    }
}

TEST(RecordCursor, OneWantedIdIsFoundAtEveryPlaceAmongSyncBytes) {
    // Sync bytes everywhere, followed by other ids; the wanted record at
    // every offset of two search blocks, and as the block's last candidate.
    const FixtureBytes wanted = CRecordBuilder(0x0F, 12).Finish();
    for (size_t lead = 0; lead < 40; ++lead) {
        FixtureBytes s(lead, 0xA5);
        // Each pair is a false start for the wanted id. The two bytes behind it, read as a size
        // word, are A5 A5, or A5 0F when the real record begins right after the pair, and both
        // claim far more than a block of at most 52 bytes.
        for (size_t i = 1; i < lead; i += 3) s[i] = 0x0F;  // sync and id, no record
        AppendRecord(s, wanted);
        const size_t tail = lead % 3;  // 0-2 bytes after the record
        s.insert(s.end(), tail, 0xA5);
        CKvDataBuffer buf(s.data(), s.size(), 1, 3, 1);
        EXPECT_EQ(WalkForward(buf, 0x0F), (std::vector<size_t>{lead})) << lead;
    }
    // Only with more than ten bytes left: 12 bytes at the end are found, 10
    // are not.
    for (size_t size : {10u, 12u}) {
        FixtureBytes s(37, 0xA5);
        AppendRecord(s, CRecordBuilder(0x0F, size).Finish());
        CKvDataBuffer buf(s.data(), s.size(), 1, 3, 1);
        EXPECT_EQ(WalkForward(buf, 0x0F).size(), size > 10 ? 1u : 0u) << size;
    }
}

TEST(RecordCursor, NextAfterPreviousReturnsTheSameRecord) {
    FixtureBytes s;
    for (int i = 0; i < 3; ++i) AppendRecord(s, Profile(i));
    CKvDataBuffer buf(s.data(), s.size(), 1, 3, 1);
    const uint8_t* last = buf.LastRecord(kProfile);
    ASSERT_EQ(last, s.data() + 2 * kProfileSize);
    // Going backwards leaves the cursor one byte before the record returned, here 160 - 1 = 159,
    // while the current record position still names 160. So the next PreviousRecord looks only at
    // earlier records, and NextRecord finds this one again.
    EXPECT_EQ(buf.Tell(), std::streampos(2 * kProfileSize - 1));
    EXPECT_EQ(buf.GetCurrentRecordPosition(), std::streampos(2 * kProfileSize));
    const uint8_t* prev = buf.PreviousRecord();
    ASSERT_EQ(prev, s.data() + kProfileSize);
    // Going forward leaves the cursor behind the record instead, so the second NextRecord moves on
    // from 80 to 160.
    EXPECT_EQ(buf.NextRecord(), prev);
    EXPECT_EQ(buf.NextRecord(), last);

    // Back to the record at the very start: the cursor then stands before the
    // block, where PreviousRecord finds nothing and NextRecord that record.
    buf.Seek(std::streampos(kProfileSize));
    // A backward search starts at the cursor's own position, so from 80 it returns the record at
    // 80 and not the one before it.
    ASSERT_EQ(buf.PreviousRecord(), s.data() + kProfileSize);
    ASSERT_EQ(buf.PreviousRecord(), s.data());
    EXPECT_EQ(buf.PreviousRecord(), nullptr);
    EXPECT_EQ(buf.PreviousRecord(), nullptr);
    EXPECT_EQ(buf.GetStatus(), CKvDataBuffer::kStatusEnd);
    EXPECT_EQ(buf.NextRecord(), s.data());
}

TEST(RecordCursor, SeekWithinTheBlockOnly) {
    FixtureBytes s;
    for (int i = 0; i < 2; ++i) AppendRecord(s, Profile(i));
    CKvDataBuffer buf(s.data(), s.size(), 1, 3, 1);
    // A position equal to the length, 160, is valid and stands behind the last byte; 161 and -1
    // are refused.
    const std::streampos length(static_cast<std::streamoff>(s.size()));
    ASSERT_TRUE(buf.Seek(std::streampos(5)));
    EXPECT_FALSE(buf.Seek(length + std::streamoff(1)));
    EXPECT_EQ(buf.Tell(), std::streampos(5));  // left where it was
    EXPECT_FALSE(buf.Seek(std::streampos(-1)));
    EXPECT_EQ(buf.Tell(), std::streampos(5));
    ASSERT_TRUE(buf.Seek(length));
    EXPECT_EQ(buf.Tell(), length);
    EXPECT_EQ(buf.GetCursor(), s.data() + s.size());
    EXPECT_EQ(buf.NextRecord(), nullptr);
    EXPECT_EQ(buf.GetStatus(), CKvDataBuffer::kStatusEnd);
    ASSERT_TRUE(buf.Seek(length));
    EXPECT_EQ(buf.PreviousRecord(), s.data() + kProfileSize);
    ASSERT_TRUE(buf.Seek(std::streampos(0)));
    EXPECT_EQ(buf.NextRecord(), s.data());
    // The stream view agrees with the cursor.
    EXPECT_EQ(buf.sgetc(), 0xA5);
    // NextRecord left the cursor at 80, on the sync byte of the second record, so 160 - 80 = 80
    // bytes remain to be read.
    EXPECT_EQ(buf.in_avail(), static_cast<std::streamsize>(s.size() - kProfileSize));
}

TEST(RecordCursor, SeekFirstRecordAfterTakesOneMillisecondLater) {
    FixtureBytes s = ConfigBlocks();
    // first is 784, so the profiles stand at 784, 864, 944 and 1024 with times of 0.000, 0.500,
    // 0.501 and 1.000 seconds.
    const size_t first = s.size();
    AppendRecord(s, Profile(0, 0));
    AppendRecord(s, Profile(0, 500));
    AppendRecord(s, Profile(0, 501));
    AppendRecord(s, Profile(1, 0));
    CKvDataBuffer buf(s.data(), s.size(), 1, 3, 1);
    ASSERT_TRUE(buf.SeekFirstRecordAfter(kProfile, At(0, 500)));
    // The record at exactly 0.500 is passed over, because the time must be strictly later, and the
    // one at 944 is taken.
    EXPECT_EQ(buf.GetCurrentRecord(), s.data() + first + 2 * kProfileSize);
    // The cursor is left on the record found, not behind it, so the first NextRecord returns this
    // same record and the second the one at 1024.
    EXPECT_EQ(buf.Tell(), std::streampos(first + 2 * kProfileSize));
    EXPECT_EQ(buf.GetSearchTime(), At(0, 500));
    EXPECT_EQ(buf.GetStatus(), 0);
    EXPECT_EQ(buf.NextRecord(), s.data() + first + 2 * kProfileSize);
    EXPECT_EQ(buf.NextRecord(), s.data() + first + 3 * kProfileSize);

    // From the cursor on: the earlier records are not looked at again.
    ASSERT_TRUE(buf.Seek(std::streampos(0)));
    ASSERT_TRUE(buf.SeekFirstRecordAfter(kProfile, At(0, 0)));
    EXPECT_EQ(buf.GetCurrentRecord(), s.data() + first + kProfileSize);
    // The last record is at exactly 1.000 seconds, which is not later, so the search fails.
    EXPECT_FALSE(buf.SeekFirstRecordAfter(kProfile, At(1, 0)));
    EXPECT_EQ(buf.GetStatus(), CKvDataBuffer::kStatusEnd);
    EXPECT_EQ(buf.GetSearchTime(), At(0, 0));  // kept from the last success
}

TEST(RecordCursor, FirstAndLastRecordTimes) {
    FixtureBytes s = ConfigBlocks();
    AppendRecord(s, Profile(7, 250));
    AppendRecord(s, Profile(9, 125));
    CKvDataBuffer buf(s.data(), s.size(), 1, 3, 1);
    EXPECT_EQ(buf.GetFirstRecordTime(kProfile), At(7, 250));
    EXPECT_EQ(buf.GetLastRecordTime(kProfile), At(9, 125));
    // Asking for a record time leaves the requested id as the wanted one, so a caller in the
    // middle of a walk for another id has to set its own again.
    EXPECT_EQ(buf.GetWantedType(), kProfile);
    EXPECT_TRUE(buf.GetFirstRecordTime(0x31).IsNull());
    EXPECT_TRUE(buf.GetLastRecordTime(0x31).IsNull());
    ASSERT_TRUE(buf.Seek(std::streampos(s.size() - kProfileSize)));
    EXPECT_EQ(buf.GetCurrentRecordTime(), At(9, 125));
    ASSERT_TRUE(buf.Seek(std::streampos(s.size() - 4)));
    EXPECT_TRUE(buf.GetCurrentRecordTime().IsNull());  // too few bytes for a clock
    // The plain state buffer knows no record times.
    CMemDataBuffer plain(s.data(), s.size(), 1);
    // The same bytes and id gave At(7, 250) above; through this class the answer is a null time.
    EXPECT_TRUE(plain.GetFirstRecordTime(kProfile).IsNull());
}

TEST(RecordCursor, EmptyBlocks) {
    // The second pointer is not null and points at a sync byte, so only the length of 0 can stop
    // the search there.
    const uint8_t byte = 0xA5;
    for (const uint8_t* data : {static_cast<const uint8_t*>(nullptr), &byte}) {
        CKvDataBuffer buf(data, 0, 1, 3, 1);
        EXPECT_EQ(buf.FirstRecord(CKvDataBuffer::kAnyRecord), nullptr);
        EXPECT_EQ(buf.LastRecord(CKvDataBuffer::kAnyRecord), nullptr);
        EXPECT_EQ(buf.PreviousRecord(), nullptr);
        EXPECT_FALSE(buf.SeekFirstRecordAfter(CKvDataBuffer::kAnyRecord, At(0, 0)));
        // Position 0 equals the length of an empty block and is therefore valid, as the end
        // position is in a filled one.
        EXPECT_TRUE(buf.Seek(std::streampos(0)));
        EXPECT_FALSE(buf.Seek(std::streampos(1)));
        EXPECT_EQ(buf.Tell(), std::streampos(0));
        EXPECT_EQ(buf.GetStatus(), CKvDataBuffer::kStatusEnd);
    }
}

TEST(RecordCursor, PositionsBeyondFourGibibytes) {
    // A sparse file of 5 GiB with records at the start, past 4 GiB and at the
    // end: offsets, seeks and the stream's window work in 64 bits.
    CScratchDir dir;
    const std::string path = dir.File("big.klp");
    // Cut to 32 bits, far would become 12345, a place in the file that holds only zeros, so a
    // narrow offset shows up as a missing record or a wrong position.
    const uint64_t far = (4ull << 30) + 12345;
    const uint64_t length = 5ull << 30;
    FixtureBytes rec = Profile(3);
    int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // ftruncate only sets the length. The ranges never written read as zeros, so no false sync
    // byte stands between the records.
    bool written = ftruncate(fd, static_cast<off_t>(length)) == 0;
    for (uint64_t at : {uint64_t{0}, far, length - kProfileSize})
        written = written && pwrite(fd, rec.data(), rec.size(), static_cast<off_t>(at)) ==
                                 static_cast<ssize_t>(rec.size());
    close(fd);
    if (!written) GTEST_SKIP() << "no room for a sparse 5 GiB file";

    CMemMapFile map;
    ASSERT_TRUE(map.MapFile(path));
    const uint8_t* view = map.Lock(CMemMapFile::kWaitForever);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(map.GetViewLength(), length);
    CKvDataBuffer buf(view, map.GetViewLength(), 1, 3, 1);
    ASSERT_EQ(buf.FirstRecord(kProfile), view);
    // The search starts 300 zero bytes before the record and has to cross them.
    ASSERT_TRUE(buf.Seek(std::streampos(static_cast<std::streamoff>(far - 300))));
    ASSERT_EQ(buf.NextRecord(), view + far);
    EXPECT_EQ(buf.GetCurrentRecordPosition(), std::streampos(static_cast<std::streamoff>(far)));
    EXPECT_EQ(buf.Tell(), std::streampos(static_cast<std::streamoff>(far + kProfileSize)));
    EXPECT_EQ(buf.sgetc(), 0);  // the window has followed the cursor
    EXPECT_EQ(buf.LastRecord(kProfile), view + length - kProfileSize);
    EXPECT_EQ(buf.Tell(), std::streampos(static_cast<std::streamoff>(length - kProfileSize - 1)));
    ASSERT_TRUE(buf.Seek(std::streampos(static_cast<std::streamoff>(length))));
    EXPECT_EQ(buf.in_avail(), 0);
    EXPECT_TRUE(map.Unlock());
}

TEST(MemMapFile, MapsLocksAndUnlocks) {
    CScratchDir dir;
    FixtureBytes s = ConfigBlocks();
    ASSERT_TRUE(WriteFixtureFile(dir.File("a.klp"), s));
    CMemMapFile map;
    EXPECT_EQ(map.Lock(0), nullptr);  // nothing mapped
    ASSERT_TRUE(map.MapFile(dir.File("a.klp")));
    EXPECT_TRUE(map.IsReadOnly());
    // A map made with the default arguments has an empty mapping name, and its mutex name is then
    // the bare suffix.
    EXPECT_EQ(map.GetMappingName(), "");
    EXPECT_EQ(map.GetMutexName(), "MUTEX");
    // Unlock tells whether this map held the lock: false before the first Lock, true once after
    // it, and false again on the second call.
    EXPECT_FALSE(map.Unlock());
    const uint8_t* view = map.Lock(CMemMapFile::kWaitForever);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(map.GetViewLength(), s.size());
    EXPECT_EQ(FixtureBytes(view, view + s.size()), s);
    EXPECT_TRUE(map.IsHeld());
    EXPECT_TRUE(map.Unlock());
    EXPECT_FALSE(map.Unlock());
    map.Close();
    EXPECT_EQ(map.GetView(), nullptr);
    EXPECT_EQ(map.GetViewLength(), 0u);
    EXPECT_EQ(map.Lock(0), nullptr);
}

TEST(MemMapFile, RefusesMissingEmptyAndOutOfRange) {
    CScratchDir dir;
    ASSERT_TRUE(WriteFixtureFile(dir.File("empty.klp"), {}));
    ASSERT_TRUE(WriteFixtureFile(dir.File("a.klp"), ConfigBlocks()));
    // The file is 784 bytes long, so 785 is one too many both as a length and as an offset.
    const uint64_t zero = 0, inside = 48, tooLong = 785, pastEnd = 785;
    struct Case {
        std::string path;
        int readOnly;
        // A null pointer gives no value. A length of 0 maps the whole file, while an offset of 48
        // without a length asks for 784 bytes from there, which would end at 832, and is refused.
        const uint64_t* offset;
        const uint64_t* length;
        bool ok;
        uint64_t viewLength;
    } cases[] = {
        {dir.File("missing.klp"), 1, nullptr, nullptr, false, 0},
        {dir.File("empty.klp"), 1, nullptr, nullptr, false, 0},
        {dir.File("a.klp"), 0, nullptr, nullptr, false, 0},  // never writable
        {dir.File("a.klp"), 1, &zero, &zero, true, 784},
        {dir.File("a.klp"), 1, &zero, &inside, true, 48},
        {dir.File("a.klp"), 1, &inside, &inside, true, 48},
        {dir.File("a.klp"), 1, &inside, nullptr, false, 0},  // the file's size from 48
        {dir.File("a.klp"), 1, &zero, &tooLong, false, 0},
        {dir.File("a.klp"), 1, &pastEnd, nullptr, false, 0},
    };
    for (const Case& c : cases) {
        CMemMapFile map;
        EXPECT_EQ(map.MapFile(c.path, c.readOnly, 0, 0, 0, c.offset, c.length), c.ok) << c.path;
        EXPECT_EQ(map.GetViewLength(), c.viewLength) << c.path;
        const uint8_t* view = map.Lock(CMemMapFile::kWaitForever);
        EXPECT_EQ(view != nullptr, c.ok) << c.path;
        if (view && c.offset && *c.offset == inside) {
            // Offset 48 is the start of the second configuration block, whose id is 0x04, so the
            // view begins at the exact byte asked for although that is no page boundary.
            EXPECT_EQ(view[1], 0x04);
        }
        map.Unlock();
    }
}

TEST(MemMapFile, MappingNames) {
    // The path becomes upper case, and the backslash, but not the slash, becomes an underscore.
    // With 0 as the second argument the name stays empty.
    EXPECT_EQ(CMemMapFile::MakeMappingName("C:\\Data\\run1.klp", 1), "C:_DATA_RUN1.KLP");
    EXPECT_EQ(CMemMapFile::MakeMappingName("/data/run1.klp", 1), "/DATA/RUN1.KLP");
    EXPECT_EQ(CMemMapFile::MakeMappingName("C:\\Data\\run1.klp", 0), "");
    CScratchDir dir;
    ASSERT_TRUE(WriteFixtureFile(dir.File("a.klp"), ConfigBlocks()));
    CMemMapFile map;
    ASSERT_TRUE(map.MapFile(dir.File("a.klp"), 1, 0, 1));
    // The mutex name is built from the mapping name, so maps with different names have different
    // mutexes, whereas unnamed maps have plain "MUTEX" in common.
    EXPECT_EQ(map.GetMutexName(), map.GetMappingName() + "MUTEX");
    EXPECT_NE(map.Lock(CMemMapFile::kWaitForever), nullptr);
}

TEST(MemMapFile, TwoMapsOfOneThreadLockTogetherAndExcludeOthers) {
    CScratchDir dir;
    ASSERT_TRUE(WriteFixtureFile(dir.File("a.klp"), ConfigBlocks()));
    ASSERT_TRUE(WriteFixtureFile(dir.File("b.klb"), ConfigBlocks()));
    // These maps are made without a mapping name, so they have one mutex name in common even over
    // different files.
    CMemMapFile a, b, idle;
    ASSERT_TRUE(a.MapFile(dir.File("a.klp")));
    ASSERT_TRUE(b.MapFile(dir.File("b.klb")));
    ASSERT_TRUE(idle.MapFile(dir.File("b.klb")));
    ASSERT_NE(a.Lock(CMemMapFile::kWaitForever), nullptr);
    ASSERT_NE(b.Lock(0), nullptr);  // the holder takes it again at once
    EXPECT_TRUE(b.Unlock());
    EXPECT_FALSE(idle.Unlock());  // holds nothing, so releases nothing of a's

    // Another thread waits while a holds the lock, and gets it once a and b
    // have let go.
    std::atomic<int> whileHeld{-1};
    std::atomic<bool> released{false};
    std::atomic<int> afterRelease{-1};
    std::thread other([&] {
        CMemMapFile c;
        if (!c.MapFile(dir.File("a.klp"))) {
            whileHeld = 2;
            return;
        }
        // The wait is bounded, so the thread comes back with a null pointer while a keeps the
        // lock, and then spins until the main thread lets it try again.
        whileHeld = c.Lock(20) != nullptr;
        while (!released) std::this_thread::yield();
        afterRelease = c.Lock(5000) != nullptr;
    });  // c's destructor releases its lock
    while (whileHeld == -1) std::this_thread::yield();
    EXPECT_EQ(whileHeld, 0);
    // The holder can still lock and unlock through b, and doing so does not give away the lock
    // that a has.
    ASSERT_NE(b.Lock(0), nullptr);
    EXPECT_TRUE(b.Unlock());
    a.Close();  // closing a held map releases the lock first
    // Set only after Close, so the second attempt of the other thread starts when the lock is
    // free. Without it the thread would spin for good and join would not return.
    released = true;
    other.join();
    EXPECT_EQ(afterRelease, 1);
    EXPECT_FALSE(b.Unlock());
}
