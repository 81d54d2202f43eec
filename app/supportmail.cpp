/*
 * Hands a prepared message to the desktop's mail program as a child process and reports its end
 * through a callback. Send returns once the process has started; the callback runs later from the
 * event loop, so a true result says nothing yet of the mail itself.
 */
#include "app/supportmail.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "app/cmdtarget.h"

QString FindMailProgram() {
    return QStandardPaths::findExecutable(QString::fromUtf8(kMailProgram));
}

CXdgEmailSender::CXdgEmailSender(QObject* owner) : m_owner(owner) {}

bool CXdgEmailSender::Send(const SMailMessage& message, Finished finished) {
    const QString program = FindMailProgram();
    if (program.isEmpty()) return false;
    // The guarded pointer turns null when the owner is destroyed, so the application also takes
    // over in that case.
    QObject* owner = m_owner ? m_owner.data() : QCoreApplication::instance();
    auto* process = new QProcess(owner);
    process->setProgram(program);
    process->setArguments({QStringLiteral("--attach"),
                           QString::fromStdString(message.attachmentPath),
                           QStringLiteral("--subject"), QString::fromStdString(message.subject),
                           QStringLiteral("--body"), QString::fromStdString(message.noteText),
                           QString::fromStdString(message.recipient)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    // What it says of a failure reaches the program's own error output.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(process, &QProcess::finished, process,
                     [process, finished](int code, QProcess::ExitStatus status) {
                         // Deletion is deferred because the process is still emitting the signal
                         // that runs this lambda.
                         process->deleteLater();
                         if (finished)
                             finished(status == QProcess::NormalExit && code == 0
                                          ? EResult::Sent
                                          : EResult::Failed);
                     });
    process->start();
    // Only the start is waited for, which takes no longer than the
    // program's exec.
    if (!process->waitForStarted()) {
        // A process that fails to start emits no finished signal, so it is deleted here and the
        // callback never runs; false is the caller's only answer.
        delete process;
        return false;
    }
    return true;
}

void UpdateSupportMailCommandUI(CCmdUI& ui, bool mailAvailable) {
    ui.Enable(mailAvailable);
    if (!mailAvailable) ui.RemoveFromMenu();
}
