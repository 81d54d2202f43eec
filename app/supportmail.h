// The support mail on Linux: the desktop's mail client, reached through
// xdg-email, composes the prepared message with the file attached for the
// user to finish and send.
//
// xdg-email is started with an argument vector (the attachment, subject,
// body and address each one argument as they are), never through a shell,
// and without waiting for it: the main window stays alive while the mail
// client is open.
#pragma once

#include <QPointer>
#include <QString>

#include "documents/supportmail.h"

class CCmdUI;
class QObject;

// The program that hands a message to the mail client.
inline constexpr char kMailProgram[] = "xdg-email";

// The mail client's program found on the PATH; empty when there is none.
QString FindMailProgram();

class CXdgEmailSender : public CMailSender {
  public:
    // The mail client's processes belong to owner (the application when
    // null) until they end.
    explicit CXdgEmailSender(QObject* owner);
    // False when xdg-email is not on the PATH or does not start; otherwise
    // finished runs when it ends: Sent for exit code 0, Failed for any other
    // end.
    bool Send(const SMailMessage& message, Finished finished) override;

  private:
    QPointer<QObject> m_owner;
};

// The state of the support command: enabled with a mail system, otherwise
// disabled and taken off the menus (with a separator that its going would
// leave doubled).
void UpdateSupportMailCommandUI(CCmdUI& ui, bool mailAvailable);
