// Flushing and closing of the atomic file writer, alone and in a batch.
#include "platform/base/atomicfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/fileerror.h"
#include "tests/fixtures/fixtures.h"

namespace {

// What the sync hook saw, and whether it fails.
struct SyncLog {
    std::vector<int> fileSyncs;    // descriptors flushed one by one
    std::vector<int> folderSyncs;  // descriptors of folders flushed whole
    bool fail = false;
};
// Shared by the hook and the tests. SetUp resets it, and a test may reset it again to drop the
// flushes of its own preparation.
SyncLog g_log;

// Stands in for the flush call of the writer. It logs the descriptor before it decides to fail, so
// a failed flush is still recorded, and otherwise it does the real syncfs or fsync.
int RecordingSync(int fd, bool wholeFileSystem) {
    (wholeFileSystem ? g_log.folderSyncs : g_log.fileSyncs).push_back(fd);
    if (g_log.fail) {
        // The commit error is expected to carry this errno as its OS error.
        errno = EIO;
        return -1;
    }
    return wholeFileSystem ? ::syncfs(fd) : ::fsync(fd);
}

class AtomicFileSync : public ::testing::Test {
  protected:
    void SetUp() override {
        g_log = SyncLog();
        SetFileSyncCallForTest(&RecordingSync);
    }
    // The hook outlives the fixture unless it is taken out here.
    void TearDown() override { SetFileSyncCallForTest(nullptr); }

    // Counts temporaries as well as finished files, which is how the tests notice leftovers.
    size_t FilesInFolder() const {
        size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
            (void)e;
            ++n;
        }
        return n;
    }

    CScratchDir dir;
};

// F_GETFD changes nothing on the descriptor, and EBADF is the answer for a number that is not
// open.
bool IsOpenDescriptor(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

std::string Text(const std::string& path) {
    const std::vector<uint8_t> b = ReadWholeFile(path);
    return std::string(b.begin(), b.end());
}

}  // namespace

TEST_F(AtomicFileSync, FailedFlushClosesTheFileAndKeepsTheTarget) {
    const std::string path = dir.File("plan.klp");
    WriteFileAtomically(path, "old", 3);
    ASSERT_EQ(g_log.fileSyncs.size(), 1u);
    // Forgets the flush of the preparing write, so that fileSyncs[0] below is the descriptor of
    // the failed commit.
    g_log = SyncLog();
    g_log.fail = true;
    {
        CAtomicFile f(path);
        f.Write("new", 3);
        try {
            f.Commit();
            ADD_FAILURE() << "a failed flush must fail the commit";
        } catch (const CFileError& e) {
            EXPECT_EQ(e.GetOsError(), EIO);
        }
        // Checked while f is still alive, so it is the failed Commit that closed the descriptor
        // and not the destructor. No file may be opened in between, since the system would hand
        // out the same number again.
        ASSERT_EQ(g_log.fileSyncs.size(), 1u);
        EXPECT_FALSE(IsOpenDescriptor(g_log.fileSyncs[0]));
    }
    EXPECT_EQ(Text(path), "old");
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(AtomicFileSync, NewFileGetsTheUmaskPermissionsAndLeavesTheUmask) {
    // umask can only be read by setting it, so the old value is put back at once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    const std::string path = dir.File("a.klp");
    WriteFileAtomically(path, "x", 1);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // With a mask of 022, for example, this is 0644.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    const mode_t after = ::umask(022);
    ::umask(after);
    EXPECT_EQ(after, mask);
}

TEST_F(AtomicFileSync, BatchFlushesTheFolderOnceAndRenamesInOrder) {
    CAtomicFileBatch batch;
    std::vector<std::string> paths;
    for (int i = 0; i < 5; ++i) {
        paths.push_back(dir.File("f" + std::to_string(i) + ".klp"));
        CAtomicFile f(paths.back());
        f.Write(paths.back().data(), paths.back().size());
        batch.Add(f);
        // An empty TempPath shows that the batch has taken over the temporary. That is why f may
        // be destroyed at the end of each round without losing the file.
        EXPECT_TRUE(f.TempPath().empty());
    }
    EXPECT_EQ(batch.Pending(), 5u);
    for (const std::string& p : paths) EXPECT_FALSE(std::filesystem::exists(p)) << p;
    batch.Commit();
    EXPECT_EQ(batch.Pending(), 0u);
    // Five files cost one folder flush and no flush of their own.
    EXPECT_TRUE(g_log.fileSyncs.empty());
    EXPECT_EQ(g_log.folderSyncs.size(), 1u);
    // Each file holds its own path as content, so two swapped renames would show.
    for (const std::string& p : paths) EXPECT_EQ(Text(p), p);
    EXPECT_EQ(FilesInFolder(), 5u);
}

TEST_F(AtomicFileSync, BatchWhoseFlushFailsRenamesNothing) {
    const std::string path = dir.File("old.klp");
    WriteFileAtomically(path, "old", 3);
    // Set only now, because the write of the old content had to succeed.
    g_log.fail = true;
    {
        CAtomicFileBatch batch;
        CAtomicFile f(path);
        f.Write("new", 3);
        batch.Add(f);
        CAtomicFile g(dir.File("other.klp"));
        batch.Add(g);
        EXPECT_THROW(batch.Commit(), CFileError);
        EXPECT_EQ(batch.Pending(), 2u);
        // The old file and the two temporaries: a failed commit keeps both entries pending and
        // deletes nothing yet.
        EXPECT_EQ(FilesInFolder(), 3u);
    }  // the batch removes what still waits
    EXPECT_EQ(Text(path), "old");
    EXPECT_EQ(FilesInFolder(), 1u);
}
