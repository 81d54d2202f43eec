/*
 * Checks what a workspace gives a mail client for a support request and what remains once the
 * client has finished. Each test installs a recording application, makes a workspace through it
 * and passes SendSupportMail a fake client that keeps the message. The call returns before the
 * mail is finished; the test later ends it through Finish, which runs the callback handed to Send.
 * Attachments and prompts can so be checked on both sides of that moment.
 */
#include "documents/supportmail.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "documents/ondrelguidoc.h"
#include "platform/base/atomicfile.h"
#include "platform/base/userprompt.h"
#include "resources/strings.h"
#include "tests/documents/recordingapp.h"
#include "tests/fixtures/fixtures.h"

namespace {

// A mail client that takes every message it is given, or none; the test
// says when the client is done.
class CFakeSender : public CMailSender {
  public:
    bool Send(const SMailMessage& message, Finished finished) override {
        messages.push_back(message);
        // The attachment as the client sees it while it has the message.
        attachmentExisted = std::filesystem::exists(message.attachmentPath);
        // A refused message is still recorded, but its callback is dropped, so the false result is
        // all the sender has to clean up by.
        if (!available) return false;
        m_finished = std::move(finished);
        return true;
    }
    void Finish(EResult result) {
        ASSERT_TRUE(m_finished);
        // The member is emptied before the call, so a second Finish for the same message stops at
        // the assertion instead of running the callback twice.
        auto f = std::move(m_finished);
        m_finished = nullptr;
        f(result);
    }

    bool available = true;
    bool attachmentExisted = false;
    std::vector<SMailMessage> messages;

  private:
    Finished m_finished;
};

}  // namespace

TEST(SupportMail, AttachesTheDataFileAsItIs) {
    CRecordingApp app;
    COndrelGUIDoc* ws = app.NewWorkspace();
    CScratchDir dir;
    ws->m_strDataFilePath = dir.File("Ondrel Log.log");
    // A real file on disk lets the check after Finish show that the user's own file is not deleted
    // the way a temporary copy is.
    WriteFileAtomically(ws->m_strDataFilePath, "x", 1);
    CScriptedPrompt prompt;
    CFakeSender sender;
    ws->SendSupportMail(sender);
    ASSERT_EQ(sender.messages.size(), 1u);
    const SMailMessage& m = sender.messages[0];
    EXPECT_EQ(m.recipient, "support@veskor.example");
    EXPECT_EQ(m.subject, "Support request - Marevisk");
    EXPECT_EQ(m.noteText,
              "If you're experiencing a problem with one of our software products, please describe "
              "the problem and how to reproduce it.\r\rPlease send to Veskor together with the "
              "attached log file.You may also attach a datafile if required.");
    EXPECT_EQ(m.attachmentPath, ws->m_strDataFilePath);
    // Under a wait cursor, and nothing saved.
    EXPECT_EQ(app.m_log, (std::vector<std::string>{"Wait", "EndWait"}));
    sender.Finish(CMailSender::EResult::Sent);
    EXPECT_TRUE(prompt.Texts().empty());
    EXPECT_TRUE(std::filesystem::exists(ws->m_strDataFilePath));
    EXPECT_FALSE(ws->IsModified());
}

// A workspace without a data file, or modified, is attached as a copy in a
// temporary file, which goes once the mail client is done with it.
TEST(SupportMail, ModifiedWorkspaceAttachedAsATemporaryCopy) {
    // Each pass isolates one reason for a copy: true has a data file path but unsaved changes,
    // false has no changes but an empty path.
    for (bool modified : {true, false}) {
        CRecordingApp app;
        COndrelGUIDoc* ws = app.NewWorkspace();
        if (modified) ws->m_strDataFilePath = "/data/site/deploy.klp";
        ws->SetModifiedFlag(modified);
        CScriptedPrompt prompt;
        CFakeSender sender;
        ws->SendSupportMail(sender);
        ASSERT_EQ(sender.messages.size(), 1u);
        const std::filesystem::path copy = sender.messages[0].attachmentPath;
        EXPECT_EQ(copy.parent_path(), std::filesystem::temp_directory_path());
        EXPECT_EQ(copy.filename().string().substr(0, 3), "afx");
        CArchive expected;
        ws->Serialize(expected);
        // Compared before Finish, which removes the copy; equal bytes show that it holds the
        // workspace as it is in memory.
        EXPECT_EQ(ReadWholeFile(copy.string()), expected.Bytes());
        // Writing the copy must not count as a save, so the flag and the path stay as set above.
        EXPECT_EQ(ws->IsModified(), modified);
        EXPECT_EQ(ws->m_strDataFilePath, modified ? "/data/site/deploy.klp" : "");
        sender.Finish(CMailSender::EResult::Sent);
        EXPECT_FALSE(std::filesystem::exists(copy));
        EXPECT_TRUE(prompt.Texts().empty());
    }
}

TEST(SupportMail, FailuresSayWhy) {
    const std::string notLoaded = LoadResString(kMailNotLoadedStringId);
    const std::string failed = LoadResString(kMailFailedStringId);
    EXPECT_FALSE(notLoaded.empty());
    EXPECT_FALSE(failed.empty());

    CRecordingApp app;
    COndrelGUIDoc* ws = app.NewWorkspace();
    CScriptedPrompt prompt;
    // No mail client: the copy made for it goes at once.
    CFakeSender none;
    none.available = false;
    ws->SendSupportMail(none);
    ASSERT_EQ(none.messages.size(), 1u);
    // Recorded inside Send, this tells a copy made and then deleted from one never made.
    EXPECT_TRUE(none.attachmentExisted);
    EXPECT_FALSE(std::filesystem::exists(none.messages[0].attachmentPath));
    EXPECT_EQ(prompt.Texts(), std::vector<std::string>{notLoaded});

    prompt.Clear();
    CFakeSender sender;
    ws->SendSupportMail(sender);
    EXPECT_TRUE(prompt.Texts().empty());
    // The failure arrives after SendSupportMail has returned, so the prompt and the removal both
    // come from the callback.
    sender.Finish(CMailSender::EResult::Failed);
    EXPECT_EQ(prompt.Texts(), std::vector<std::string>{failed});
    EXPECT_FALSE(std::filesystem::exists(sender.messages[0].attachmentPath));
}
