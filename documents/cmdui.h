// What an update handler of a command sets on the command's menu item or
// tool button: enabled, check state and text. A handler that leaves the
// item alone sets nothing; the GUI keeps its state as it was then (a
// command that has a handler and no word on its state is enabled).
//
// The one command state of the program: the documents' handlers and the
// GUI's command route fill the same object.
#pragma once

#include <optional>
#include <string>

class CCmdUI {
  public:
    explicit CCmdUI(unsigned id) : m_nID(id) {}

    void Enable(bool on = true) { m_enabled = on; }
    // 0 unchecked, 1 checked.
    void SetCheck(int check = 1) { m_checked = check != 0; }
    // A check that the item shows as a dot.
    void SetRadio(bool on = true) {
        m_checked = on;
        m_bRadio = true;
    }
    void SetText(const std::string& text) { m_text = text; }
    // Enabled unless a handler said otherwise.
    bool IsEnabled() const { return m_enabled.value_or(true); }

    unsigned m_nID;
    // Unset: the handler did not say.
    std::optional<bool> m_enabled;
    std::optional<bool> m_checked;
    bool m_bRadio = false;
    std::optional<std::string> m_text;
};
