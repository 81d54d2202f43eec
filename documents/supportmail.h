// The support mail: a prepared message to the maker's support address with
// one file attached, which the user finishes and sends in the system's own
// mail client, and the sender that hands it to that client.
//
// The workspace document builds the message (COndrelGUIDoc::SendSupportMail);
// the GUI's sender starts the mail client with an argument vector, never
// through a shell.
#pragma once

#include <functional>
#include <string>

// The maker's support address and the parts of the message.
inline constexpr char kSupportMailAddress[] = "support@veskor.example";
inline constexpr char kSupportMailSubject[] = "Support request - ";  // then the application name
inline constexpr char kSupportMailNote[] =
    "If you're experiencing a problem with one of our software products, please describe the "
    "problem and how to reproduce it.\r\rPlease send to Veskor together with the attached log "
    "file.You may also attach a datafile if required.";

// String-table ids of the mail's failures: no mail client could be started,
// the client could not take the message.
inline constexpr unsigned kMailNotLoadedStringId = 61840;
inline constexpr unsigned kMailFailedStringId = 61842;

struct SMailMessage {
    std::string recipient;  // the address alone
    std::string subject;
    std::string noteText;
    std::string attachmentPath;  // one file
};

class CMailSender {
  public:
    enum class EResult { Sent, Failed };
    using Finished = std::function<void(EResult)>;

    virtual ~CMailSender() = default;
    // Hands the message to the mail client. False when no client can be
    // started (finished never runs); otherwise finished runs once, when the
    // client is done with the message and so with its attachment.
    virtual bool Send(const SMailMessage& message, Finished finished) = 0;
};
