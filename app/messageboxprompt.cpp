/*
 * Shows the program's questions and messages as modal Qt message boxes and turns the button
 * pressed into a prompt answer. While the object is the installed user prompt, Ask picks a parent
 * window, has MakeMessageBox build the box, runs it and passes the result to AnswerOf. The button
 * set goes to both helpers, because it decides the buttons shown and also what a box closed
 * without one means.
 */
#include "app/messageboxprompt.h"

#include <QApplication>
#include <QMessageBox>

CMessageBoxPrompt::CMessageBoxPrompt() { SetUserPrompt(this); }

CMessageBoxPrompt::~CMessageBoxPrompt() {
    // A prompt installed after this one stays in place; only the current one is taken out.
    if (&GetUserPrompt() == this) SetUserPrompt(nullptr);
}

// Copies the text byte by byte, so "a\r\rb" becomes "a\n\nb" and "a\r\nb" becomes "a\nb"; a lone
// "\n" passes unchanged.
std::string MessageLines(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            // Skips the "\n" of a pair, which would otherwise give a second line break.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::unique_ptr<QMessageBox> CMessageBoxPrompt::MakeMessageBox(const std::string& text,
                                                               PromptButtons buttons,
                                                               PromptIcon icon, QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(QApplication::applicationName());
    box->setText(QString::fromStdString(MessageLines(text)));
    switch (icon) {
        case PromptIcon::Information:
            box->setIcon(QMessageBox::Information);
            break;
        case PromptIcon::Warning:
            box->setIcon(QMessageBox::Warning);
            break;
        case PromptIcon::Error:
            box->setIcon(QMessageBox::Critical);
            break;
        case PromptIcon::Question:
            box->setIcon(QMessageBox::Question);
            break;
        case PromptIcon::None:
            break;
    }
    // Ok serves both sets that contain it; every other set must replace it with a button it really
    // shows.
    QMessageBox::StandardButton first = QMessageBox::Ok;
    switch (buttons) {
        case PromptButtons::Ok:
            box->setStandardButtons(QMessageBox::Ok);
            break;
        case PromptButtons::OkCancel:
            box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case PromptButtons::YesNo:
            box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            first = QMessageBox::Yes;
            break;
        case PromptButtons::YesNoCancel:
            box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            first = QMessageBox::Yes;
            break;
        case PromptButtons::RetryCancel:
            box->setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
            first = QMessageBox::Retry;
            break;
    }
    box->setDefaultButton(first);
    return box;
}

// The button set matters only when the value matches none of the five buttons.
PromptAnswer CMessageBoxPrompt::AnswerOf(int standardButton, PromptButtons buttons) {
    switch (standardButton) {
        case QMessageBox::Ok:
            return PromptAnswer::Ok;
        case QMessageBox::Yes:
            return PromptAnswer::Yes;
        case QMessageBox::No:
            return PromptAnswer::No;
        case QMessageBox::Retry:
            return PromptAnswer::Retry;
        case QMessageBox::Cancel:
            return PromptAnswer::Cancel;
        default:
            // Closed without a button.
            switch (buttons) {
                case PromptButtons::Ok:
                    return PromptAnswer::Ok;
                case PromptButtons::YesNo:
                    return PromptAnswer::No;
                default:
                    return PromptAnswer::Cancel;
            }
    }
}

PromptAnswer CMessageBoxPrompt::Ask(const std::string& text, PromptButtons buttons,
                                    PromptIcon icon) {
    // An open modal dialog comes first, so the box stands over it; with no active window either,
    // the box has no parent.
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent) parent = QApplication::activeWindow();
    std::unique_ptr<QMessageBox> box = MakeMessageBox(text, buttons, icon, parent);
    // A wait cursor of the operation that asks must not stand over the box.
    const bool waiting = QApplication::overrideCursor() != nullptr;
    if (waiting) QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int result = box->exec();
    // Takes off only the arrow pushed above, so the operation's own cursor shows again.
    if (waiting) QApplication::restoreOverrideCursor();
    return AnswerOf(result, buttons);
}
