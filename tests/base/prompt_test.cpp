/*
 * Checks the message prompt, the file error type and the clock. The scripted prompt and the fixed
 * clock each take over a free function, ShowMessage or ClockNow, while the object lives, and give
 * it back when it is destroyed. Block scopes in the tests therefore decide when a takeover ends.
 */
#include "platform/base/clock.h"
#include "platform/base/fileerror.h"
#include "platform/base/userprompt.h"

#include <gtest/gtest.h>

#include <cerrno>

TEST(UserPrompt, ScriptedPromptRecordsTextsAndAnswers) {
    CScriptedPrompt prompt;
    prompt.QueueAnswer(PromptAnswer::No);
    // The queued No goes to the first question. With the queue empty, a yes-or-no question gets
    // Yes and a plain message gets Ok.
    EXPECT_EQ(ShowMessage("Split?", PromptButtons::YesNo, PromptIcon::Question), PromptAnswer::No);
    EXPECT_EQ(ShowMessage("Again?", PromptButtons::YesNo, PromptIcon::Question), PromptAnswer::Yes);
    EXPECT_EQ(ShowMessage("Done."), PromptAnswer::Ok);
    EXPECT_EQ(prompt.Texts(), (std::vector<std::string>{"Split?", "Again?", "Done."}));
    EXPECT_EQ(prompt.Entries()[2].icon, PromptIcon::Warning);
}

TEST(UserPrompt, ScriptedPromptsNestAndRestore) {
    CScriptedPrompt outer;
    {
        CScriptedPrompt inner;
        ShowMessage("inner");
        EXPECT_EQ(inner.Texts().size(), 1u);
    }
    ShowMessage("outer");
    EXPECT_EQ(outer.Texts(), std::vector<std::string>{"outer"});
}

TEST(FileError, CausesAndTexts) {
    struct Case {
        int err;
        CFileError::Cause cause;
    } cases[] = {{ENOENT, CFileError::FileNotFound}, {EACCES, CFileError::AccessDenied},
                 {ENOSPC, CFileError::DiskFull},     {0, CFileError::None},
                 {EXDEV, CFileError::Generic}};
    // EXDEV has no cause of its own and falls to Generic, while 0 means no error at all.
    for (const auto& c : cases) EXPECT_EQ(CFileError::CauseFromErrno(c.err), c.cause) << c.err;
    EXPECT_STREQ(CFileError::CauseText(CFileError::None), "none");
    EXPECT_STREQ(CFileError::CauseText(CFileError::EndOfFile), "end of file");
    EXPECT_STREQ(CFileError::CauseText(CFileError::FileNotFound), "file not found");
    // Reaching the end of a file counts as success although it has a cause.
    EXPECT_TRUE(CFileError(CFileError::EndOfFile).IsSuccess());
    EXPECT_FALSE(CFileError(CFileError::InvalidFile).IsSuccess());
    EXPECT_EQ(CFileError(CFileError::FileNotFound, ENOENT, "x").ErrorText(), "No such file or directory");
    EXPECT_THROW(CFileError::ThrowErrno(EACCES, "f"), CFileError);
}

TEST(Clock, FixedClockIsInjectedAndRemoved) {
    auto t = WallClock::time_point(std::chrono::seconds(1'000'000'000));
    {
        CFixedClock fixed(t);
        EXPECT_EQ(ClockNow(), t);
        fixed.Set(t + std::chrono::seconds(1));
        EXPECT_EQ(ClockNow(), t + std::chrono::seconds(1));
    }
    // The fixed time lies in September 2001, and 7300 days later is September 2021, so a clock
    // still fixed would fail here.
    EXPECT_GT(ClockNow(), t + std::chrono::hours(24 * 365 * 20));
}
