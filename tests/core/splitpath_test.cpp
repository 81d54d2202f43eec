/*
 * Cuts paths apart with CSplitPath and compares the pieces, which part at the last slash and at
 * the last dot of the name behind it. The constructor and Split both take the path text, and the
 * getters then return the parts, so one object can serve for several paths in turn. The slash
 * belongs to the directory and the dot to the extension, which lets the pieces be joined back into
 * the input.
 */
#include "core/splitpath.h"

#include <gtest/gtest.h>

#include <string>

TEST(SplitPath, SplitsAFullPathIntoItsParts) {
    CSplitPath sp("/data/deploy/file.klp");
    EXPECT_EQ(sp.GetDrive(), "");
    EXPECT_EQ(sp.GetDir(), "/data/deploy/");
    EXPECT_EQ(sp.GetFname(), "file");
    EXPECT_EQ(sp.GetExt(), ".klp");
    EXPECT_EQ(sp.GetDriveDir(), "/data/deploy/");
    EXPECT_EQ(sp.GetFnameExt(), "file.klp");
}

TEST(SplitPath, EdgeCases) {
    struct Case {
        const char* path;
        const char* dir;
        const char* fname;
        const char* ext;
    } cases[] = {
        {"/tmp/archive.tar.gz", "/tmp/", "archive.tar", ".gz"},  // the last dot only
        {"/data/deploy/README", "/data/deploy/", "README", ""},
        {"/data.v2/deploy/file", "/data.v2/deploy/", "file", ""},  // dots of folders don't count
        {"/home/user/.bashrc", "/home/user/", ".bashrc", ""},      // a hidden file has no extension
        {"/home/user/.archive.tar", "/home/user/", ".archive", ".tar"},
        {"/data/deploy/", "/data/deploy/", "", ""},
        {"/data/..", "/data/", "..", ""},
        {"/data/.", "/data/", ".", ""},
        {"file.klp", "", "file", ".klp"},
        {"plans/run_A0.KLP", "plans/", "run_A0", ".KLP"},
        {"/file.", "/", "file", "."},
        {"/", "/", "", ""},
        {"", "", "", ""},
        {"C:\\data\\file.klp", "", "C:\\data\\file", ".klp"},  // '\' is a name character here
    };
    for (const Case& c : cases) {
        CSplitPath sp(c.path);
        EXPECT_EQ(sp.GetDrive(), "") << c.path;
        EXPECT_EQ(sp.GetDir(), c.dir) << c.path;
        EXPECT_EQ(sp.GetFname(), c.fname) << c.path;
        EXPECT_EQ(sp.GetExt(), c.ext) << c.path;
        // Nothing may be lost or added in the cut: "/tmp/" plus "archive.tar" plus ".gz" must give
        // the input again.
        EXPECT_EQ(sp.GetDriveDir() + sp.GetFnameExt(), c.path) << c.path;
    }
}

TEST(SplitPath, NullPathAndResplitLeaveNoOldParts) {
    CSplitPath sp(nullptr);
    EXPECT_EQ(sp.GetFnameExt(), "");
    EXPECT_EQ(sp.GetDriveDir(), "");
    // Split has to replace each part, or "b.c" would still be readable after the null path that
    // follows.
    sp.Split("/a/b.c");
    EXPECT_EQ(sp.GetFnameExt(), "b.c");
    sp.Split(nullptr);
    EXPECT_EQ(sp.GetDir(), "");
    EXPECT_EQ(sp.GetFname(), "");
    EXPECT_EQ(sp.GetExt(), "");
}

TEST(SplitPath, LongPartsAreKeptWhole) {
    // Longer than the 256 characters of the C library's buffers: a cut
    // directory would name another folder.
    std::string dir = "/" + std::string(300, 'd') + "/" + std::string(300, 'e') + "/";
    // The directory is 603 characters long and the whole path 1007.
    std::string name(400, 'n');
    CSplitPath sp((dir + name + ".klp").c_str());
    EXPECT_EQ(sp.GetDir(), dir);
    EXPECT_EQ(sp.GetFname(), name);
    EXPECT_EQ(sp.GetExt(), ".klp");
}
