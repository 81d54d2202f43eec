// COndrelGUIDoc: the support mail.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "documents/appservices.h"
#include "documents/ondrelguidoc.h"
#include "documents/supportmail.h"
#include "platform/base/atomicfile.h"
#include "platform/base/userprompt.h"
#include "resources/strings.h"

namespace {

void ShowMailMessage(unsigned id) {
    // A string id with no text gives an empty message box instead of passing a null pointer on.
    const char* text = LoadResString(id);
    ShowMessage(text ? text : "", PromptButtons::Ok, PromptIcon::Warning);
}

// A new, empty file "afx..." in the system's temporary folder; empty when
// none can be made.
std::string MakeTemporaryFile() {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec) return {};
    std::string name = (folder / "afxXXXXXX").string();
    // mkstemp overwrites the six X characters in place, so it needs a writable, null-terminated
    // copy of the name.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const int fd = mkstemp(buffer.data());
    if (fd < 0) return {};
    // Only the name is kept: the empty file stays on disk to reserve it, and the caller must
    // remove it.
    close(fd);
    return buffer.data();
}

}  // namespace

void COndrelGUIDoc::SendSupportMail(CMailSender& sender) {
    CWaitCursor wait;
    std::string attachment = m_strDataFilePath;
    std::string temporary;
    // An unmodified workspace with a file is attached directly; a modified or never saved one,
    // such as an empty path, goes through a temporary copy.
    if (attachment.empty() || IsModified()) {
        temporary = MakeTemporaryFile();
        if (temporary.empty()) return;
        // The copy is the user's workspace as it stands; saving it is no
        // save of the workspace itself.
        const bool modified = IsModified();
        try {
            CArchive ar;
            Serialize(ar);
            WriteFileAtomically(temporary, ar.Bytes().data(), ar.Bytes().size());
        } catch (const std::exception&) {
            // The file has existed since MakeTemporaryFile, so a failed write must remove it here;
            // SendMail is not reached.
            std::remove(temporary.c_str());
            SetModifiedFlag(modified);
            return;
        }
        SetModifiedFlag(modified);
        attachment = temporary;
    }
    SendMail(sender, attachment, temporary);
}

void COndrelGUIDoc::SendSupportMail(CMailSender& sender, const std::string& attachment) {
    CWaitCursor wait;
    // The empty temporary path marks the attachment as the caller's, so SendMail does not delete
    // it.
    SendMail(sender, attachment, std::string());
}

void COndrelGUIDoc::SendMail(CMailSender& sender, const std::string& attachment,
                             const std::string& temporary) {
    SMailMessage message;
    message.recipient = kSupportMailAddress;
    message.subject = kSupportMailSubject + GetApp().m_strAppName;
    message.noteText = kSupportMailNote;
    message.attachmentPath = attachment;
    // The path is captured by value, so the callback does not depend on this call's strings. The
    // temporary file must outlast the sending and is removed once a result arrives, whatever it
    // is.
    const bool started = sender.Send(message, [temporary](CMailSender::EResult result) {
        if (result == CMailSender::EResult::Failed) ShowMailMessage(kMailFailedStringId);
        if (!temporary.empty()) std::remove(temporary.c_str());
    });
    if (!started) {
        ShowMailMessage(kMailNotLoadedStringId);
        if (!temporary.empty()) std::remove(temporary.c_str());
    }
}
