/*
 * Keeps one global pointer to the installed prompt and sends each question through it. While the
 * pointer is null, a prompt on standard error prints the text and answers at once.
 */
#include "platform/base/userprompt.h"

#include <cstdio>

namespace {

class StderrPrompt : public UserPrompt {
public:
    PromptAnswer Ask(const std::string& text, PromptButtons buttons, PromptIcon) override {
        std::fprintf(stderr, "%s\n", text.c_str());
        return DefaultAnswer(buttons);
    }
};

StderrPrompt g_stderrPrompt;
UserPrompt* g_prompt = nullptr;

}  // namespace

UserPrompt& GetUserPrompt() { return g_prompt ? *g_prompt : g_stderrPrompt; }

void SetUserPrompt(UserPrompt* prompt) { g_prompt = prompt; }

PromptAnswer ShowMessage(const std::string& text, PromptButtons buttons, PromptIcon icon) {
    return GetUserPrompt().Ask(text, buttons, icon);
}

PromptAnswer DefaultAnswer(PromptButtons buttons) {
    switch (buttons) {
        case PromptButtons::YesNo:
        case PromptButtons::YesNoCancel:
            return PromptAnswer::Yes;
        case PromptButtons::RetryCancel:
            return PromptAnswer::Retry;
        default:
            return PromptAnswer::Ok;
    }
}

// Remembers the prompt it displaces, which the destructor puts back. Nested scripted prompts must
// therefore end in reverse order of creation, or a dead one is installed again.
CScriptedPrompt::CScriptedPrompt() : m_previous(g_prompt) { SetUserPrompt(this); }

CScriptedPrompt::~CScriptedPrompt() { SetUserPrompt(m_previous); }

PromptAnswer CScriptedPrompt::Ask(const std::string& text, PromptButtons buttons, PromptIcon icon) {
    // Recorded before an answer is chosen, so a question that takes its default is logged too.
    // With one queued No, two YesNo questions return No, then Yes.
    m_entries.push_back({text, buttons, icon});
    if (m_answers.empty()) return DefaultAnswer(buttons);
    PromptAnswer a = m_answers.front();
    m_answers.pop_front();
    return a;
}

std::vector<std::string> CScriptedPrompt::Texts() const {
    std::vector<std::string> t;
    for (const auto& e : m_entries) t.push_back(e.text);
    return t;
}
