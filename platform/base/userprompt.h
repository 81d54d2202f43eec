// The one way core code shows a message or asks the user a question.
//
// The GUI installs an implementation on message boxes; tests install a
// CScriptedPrompt that records every text and gives set answers. With none
// installed, messages go to standard error and questions take their default.
#pragma once

#include <deque>
#include <string>
#include <vector>

enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class PromptIcon { None, Information, Warning, Error, Question };
enum class PromptAnswer { Ok, Cancel, Yes, No, Retry };

class UserPrompt {
public:
    virtual ~UserPrompt() = default;
    virtual PromptAnswer Ask(const std::string& text, PromptButtons buttons, PromptIcon icon) = 0;
};

// The prompt in use (never null).
UserPrompt& GetUserPrompt();
// Installs a prompt (not owned); null restores the default one.
void SetUserPrompt(UserPrompt* prompt);

// Shortcuts for the common forms.
PromptAnswer ShowMessage(const std::string& text, PromptButtons buttons = PromptButtons::Ok,
                         PromptIcon icon = PromptIcon::Warning);

// The default answer of a set of buttons: the first one (Ok, Yes, Retry).
PromptAnswer DefaultAnswer(PromptButtons buttons);

// A prompt for tests: records every text and returns queued answers (the
// default answer once the queue is empty). Installs itself while alive.
class CScriptedPrompt : public UserPrompt {
public:
    struct Entry {
        std::string text;
        PromptButtons buttons;
        PromptIcon icon;
    };

    CScriptedPrompt();
    ~CScriptedPrompt() override;
    CScriptedPrompt(const CScriptedPrompt&) = delete;
    CScriptedPrompt& operator=(const CScriptedPrompt&) = delete;

    void QueueAnswer(PromptAnswer a) { m_answers.push_back(a); }
    PromptAnswer Ask(const std::string& text, PromptButtons buttons, PromptIcon icon) override;

    const std::vector<Entry>& Entries() const { return m_entries; }
    std::vector<std::string> Texts() const;
    void Clear() { m_entries.clear(); }

private:
    UserPrompt* m_previous;
    std::deque<PromptAnswer> m_answers;
    std::vector<Entry> m_entries;
};
