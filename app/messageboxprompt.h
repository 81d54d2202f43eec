// The user prompt of the GUI: every message and question of the program and
// its layers below is a message box over the active window, titled with the
// application's name.
#pragma once

#include <memory>
#include <string>

#include "platform/base/userprompt.h"

class QMessageBox;
class QWidget;

class CMessageBoxPrompt : public UserPrompt {
  public:
    // Installs itself while it lives.
    CMessageBoxPrompt();
    ~CMessageBoxPrompt() override;
    CMessageBoxPrompt(const CMessageBoxPrompt&) = delete;
    CMessageBoxPrompt& operator=(const CMessageBoxPrompt&) = delete;

    PromptAnswer Ask(const std::string& text, PromptButtons buttons, PromptIcon icon) override;

    // The box Ask shows: the text with its line breaks ("\r", "\r\n") as
    // lines, the buttons and the icon, the first button the default.
    static std::unique_ptr<QMessageBox> MakeMessageBox(const std::string& text,
                                                       PromptButtons buttons, PromptIcon icon,
                                                       QWidget* parent);
    // The answer of a box's button (a closed box gives Cancel, or No where
    // there is no Cancel, or Ok).
    static PromptAnswer AnswerOf(int standardButton, PromptButtons buttons);
};

// The program's texts break lines with "\r" (and "\r\n"); a message box
// breaks them with "\n".
std::string MessageLines(const std::string& text);
