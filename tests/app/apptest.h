// What the tests of the application shell share: an application started as
// the program starts it (with a command line of the test's choice), a
// scripted prompt that answers its questions, and a way to answer a modal
// dialog that a call opens.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <ostream>

#include "app/mainframe.h"
#include "app/ondrelguiapp.h"
#include "app/profile.h"
#include "platform/base/userprompt.h"

// Qt's strings in the tests' messages as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace apptest {

// Runs fn on the next modal dialog that opens (from inside its event loop),
// then closes it with reject when fn left it open.
inline void OnNextModal(std::function<void(QDialog*)> fn) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, fn] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        timer->stop();
        timer->deleteLater();
        fn(dialog);
        if (dialog->isVisible()) dialog->reject();
    });
    timer->start();
}

// The start-up dialog stays away unless a test wants it.
inline void SuppressStartupDialog() {
    CProfile profile;
    profile.setValue(kProfileStartUp, 1);
}

// The application after start-up with the given arguments (the program's
// name is put first).
struct CStartedApp {
    explicit CStartedApp(const QStringList& arguments = {}) {
        // The tests run no event loop of their own to end.
        QApplication::setQuitOnLastWindowClosed(false);
        started = app.InitInstance(QStringList{QStringLiteral("marevisk")} + arguments);
    }
    CMainFrame& Frame() { return *app.m_pMainWnd; }

    CScriptedPrompt prompt;
    COndrelGUIApp app;
    bool started = false;
};

}  // namespace apptest
