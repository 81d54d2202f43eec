/*
 * Checks read-only file mappings and the named lock that works between threads and processes. The
 * mapping tests cover content, moving, the empty file and the cause carried by each error. The
 * lock tests go from the lock file's name and folder to recursion in one thread, then to a second
 * thread and to forked children. Threads are paced by atomics and processes by pipes, so a lock
 * attempt starts only once the other side is known to hold or to have tried.
 */
#include "platform/base/filemapping.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/base/fileerror.h"
#include "tests/fixtures/fixtures.h"

namespace {

void WriteFile(const std::string& path, const std::string& bytes) {
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // the caller maps it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A lock name of its own per test, so that parallel test programs never meet.
class NamedLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        // The process id separates programs running at once, the counter separates tests within
        // one program.
        m_name = "test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    }
    void TearDown() override {
        std::remove((CNamedLock::RuntimeFolder() + "/" + CNamedLock::LockFileName(m_name)).c_str());
    }
    std::string m_name;
};

// Blocks until one byte arrives on fd; false at end of file.
bool WaitByte(int fd) {
    char c;
    return read(fd, &c, 1) == 1;
}

}  // namespace

TEST(FileMapping, MapsTheWholeFileReadOnly) {
    CScratchDir dir;
    // The length is given because the text holds a NUL: four bytes and the nine of " and more"
    // make 13.
    std::string bytes("\xA5\x05\x18\x00 and more", 13);
    WriteFile(dir.File("a.klp"), bytes);
    CFileMapping map;
    map.Open(dir.File("a.klp"));
    ASSERT_TRUE(map.IsOpen());
    ASSERT_EQ(map.Length(), bytes.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(map.Data()), map.Length()), bytes);

    CFileMapping moved(std::move(map));
    // Moving hands over the mapping and leaves the source closed, so only one object unmaps it.
    EXPECT_FALSE(map.IsOpen());
    EXPECT_EQ(moved.Length(), bytes.size());
    moved.Close();
    EXPECT_FALSE(moved.IsOpen());
    EXPECT_EQ(moved.Length(), 0u);
}

TEST(FileMapping, EmptyFileMapsAsLengthZero) {
    CScratchDir dir;
    WriteFile(dir.File("empty.klp"), "");
    CFileMapping map;
    map.Open(dir.File("empty.klp"));
    // mmap refuses a length of zero, so an empty file is open with no data pointer. Callers must
    // go by IsOpen and Length, not by Data.
    EXPECT_TRUE(map.IsOpen());
    EXPECT_EQ(map.Length(), 0u);
    EXPECT_EQ(map.Data(), nullptr);
}

TEST(FileMapping, FailuresAreFileErrorsWithTheirCause) {
    CScratchDir dir;
    struct Case {
        std::string path;
        CFileError::Cause cause;
    } cases[] = {
        {dir.File("missing.klp"), CFileError::FileNotFound},
        {dir.Path().string(), CFileError::InvalidFile},  // a folder is no data file
    };
    for (const Case& c : cases) {
        CFileMapping map;
        try {
            map.Open(c.path);
            ADD_FAILURE() << c.path << " mapped";
        } catch (const CFileError& e) {
            EXPECT_EQ(e.GetCause(), c.cause) << c.path;
            EXPECT_EQ(e.GetFileName(), c.path);
        }
        // A failed Open leaves the object closed.
        EXPECT_FALSE(map.IsOpen());
    }
}

TEST(NamedLockFile, NamesStayInsideTheRuntimeFolder) {
    EXPECT_EQ(CNamedLock::LockFileName("MUTEX"), "marevisk-MUTEX.lock");
    // Path separators, a bare "..", an empty name and bytes outside ASCII must all come out as one
    // plain file name.
    for (const char* name : {"../../etc/passwd", "/abs/MUTEX", "..", "", "a b\n\xff"}) {
        std::string file = CNamedLock::LockFileName(name);
        EXPECT_EQ(file.find('/'), std::string::npos) << file;
        EXPECT_EQ(file.rfind("marevisk-", 0), 0u) << file;
        EXPECT_EQ(file.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                         "0123456789._-"),
                  std::string::npos)
            << file;
    }
    // Names that sanitise alike keep files of their own.
    EXPECT_NE(CNamedLock::LockFileName("C:\\A"), CNamedLock::LockFileName("C:/A"));
    // Linux file systems commonly limit a name to 255 bytes, so long names have to be shortened.
    EXPECT_LT(CNamedLock::LockFileName(std::string(5000, 'x')).size(), 200u);
}

TEST(NamedLockFile, RuntimeFolderIsTheUsersPrivateOne) {
    CScratchDir dir;
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // Copied, because the pointer from getenv may no longer hold the old value after setenv.
    std::string saved = old ? old : "";
    std::string own = dir.File("run");
    std::string open = dir.File("open");
    ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    // chmod is needed because mkdir filters its mode through the umask.
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);

    setenv("XDG_RUNTIME_DIR", own.c_str(), 1);
    EXPECT_EQ(CNamedLock::RuntimeFolder(), own);
    // A folder open to other users, a relative path and a missing folder are each passed over in
    // favour of a folder under /tmp that carries the user id.
    for (const std::string& bad : {open, std::string("relative"), dir.File("none")}) {
        setenv("XDG_RUNTIME_DIR", bad.c_str(), 1);
        std::string folder = CNamedLock::RuntimeFolder();
        EXPECT_EQ(folder, "/tmp/marevisk-" + std::to_string(geteuid())) << bad;
        struct stat st {};
        // lstat does not follow links, so a symbolic link in place of the folder would show its
        // own mode.
        ASSERT_EQ(lstat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    {
        setenv("XDG_RUNTIME_DIR", own.c_str(), 1);
        // Constructing the lock is enough to create its file, without calling Lock.
        CNamedLock lock("MUTEX");
        struct stat st {};
        ASSERT_EQ(stat((own + "/marevisk-MUTEX.lock").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    if (old)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

// Two counts matter here: the thread may hold the lock many times over, and each object may give
// back only what it acquired itself.
TEST_F(NamedLockTest, RecursiveForTheHoldingThreadAcrossObjects) {
    CNamedLock a(m_name);
    CNamedLock b(m_name);
    EXPECT_FALSE(a.Unlock());  // nothing held yet
    ASSERT_TRUE(a.Lock(CNamedLock::kWaitForever));
    ASSERT_TRUE(b.Lock(0));  // the holder gets it again at once
    ASSERT_TRUE(a.Lock(0));
    EXPECT_TRUE(b.Unlock());
    EXPECT_FALSE(b.Unlock());  // b made one acquisition only
    // a locked twice, before and after b, so it has two releases to make.
    EXPECT_TRUE(a.Unlock());
    EXPECT_TRUE(a.Unlock());
    EXPECT_FALSE(a.Unlock());
}

TEST_F(NamedLockTest, OtherThreadWaitsUntilReleased) {
    CNamedLock mine(m_name);
    ASSERT_TRUE(mine.Lock(CNamedLock::kWaitForever));
    // -1 means not tried yet, which lets the main thread wait for the first attempt to finish.
    std::atomic<int> whileHeld{-1};
    std::atomic<bool> released{false};
    std::atomic<int> afterRelease{-1};
    std::thread other([&] {
        CNamedLock theirs(m_name);
        whileHeld = theirs.Lock(20);
        EXPECT_FALSE(theirs.Unlock());  // not the holder
        while (!released) std::this_thread::yield();
        afterRelease = theirs.Lock(5000);
        if (afterRelease) theirs.Unlock();
    });
    while (whileHeld == -1) std::this_thread::yield();
    EXPECT_EQ(whileHeld, 0);
    EXPECT_TRUE(mine.Unlock());
    // Set after Unlock, so the second attempt of the other thread cannot run against a lock still
    // held.
    released = true;
    other.join();
    EXPECT_EQ(afterRelease, 1);
}

TEST_F(NamedLockTest, SecondProcessWaitsUntilTheFirstReleases) {
    CNamedLock mine(m_name);
    ASSERT_TRUE(mine.Lock(CNamedLock::kWaitForever));
    int tried[2];
    ASSERT_EQ(pipe(tried), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The parent's hold, inherited through fork, is not the child's.
        CNamedLock theirs(m_name);
        bool early = theirs.Lock(30);
        // Tells the parent that the first attempt is over. Only then does it release, so the early
        // attempt always meets a held lock.
        if (write(tried[1], "x", 1) != 1) _exit(3);
        bool late = theirs.Lock(5000);
        // _exit skips the test framework's clean-up and the exit handlers copied from the parent.
        _exit(early ? 1 : late ? 0 : 2);
    }
    // With the parent's write end closed, a child that dies early gives end of file instead of an
    // endless wait.
    close(tried[1]);
    EXPECT_TRUE(WaitByte(tried[0]));
    close(tried[0]);
    EXPECT_TRUE(mine.Unlock());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: got the lock while held, 2: never got it";
    // The child's lock died with it.
    EXPECT_TRUE(mine.Lock(1000));
    EXPECT_TRUE(mine.Unlock());
}

TEST_F(NamedLockTest, ReleasedWhenTheHoldingProcessDies) {
    // The child reports its hold through the first pipe and then blocks on the second.
    int locked[2], hold[2];
    ASSERT_EQ(pipe(locked), 0);
    ASSERT_EQ(pipe(hold), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Otherwise the child's own copy of the write end would keep its read from ever seeing end
        // of file.
        close(hold[1]);
        CNamedLock theirs(m_name);
        if (!theirs.Lock(CNamedLock::kWaitForever)) _exit(2);
        if (write(locked[1], "x", 1) != 1) _exit(3);
        WaitByte(hold[0]);  // never written: holds until killed
        _exit(0);
    }
    close(locked[1]);
    close(hold[0]);
    ASSERT_TRUE(WaitByte(locked[0]));
    CNamedLock mine(m_name);
    EXPECT_FALSE(mine.Lock(30));
    // SIGKILL runs no destructor or handler in the child, so the release has to come from the
    // system.
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    // Waiting for the child makes sure it is gone before the lock is tried again.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(mine.Lock(1000));
    EXPECT_TRUE(mine.Unlock());
    close(locked[0]);
    // Kept open until now, because closing it earlier would have ended the child's wait.
    close(hold[1]);
}
