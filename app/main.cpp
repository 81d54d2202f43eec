// The program: the Qt application, the message boxes behind the user
// prompt, the application object's start-up, then the event loop.
#include <QApplication>

#include "app/htmlpageview.h"
#include "app/messageboxprompt.h"
#include "app/ondrelguiapp.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    CMessageBoxPrompt prompt;
    int result = 0;
    {
        COndrelGUIApp app;
        app.m_htmlPageViewFactory = &CHtmlPageView::CreateObject;
        if (!app.InitInstance(QApplication::arguments())) return 1;
        result = QApplication::exec();
        app.ExitInstance();
    }
    return result;
}
