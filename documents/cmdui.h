// What an update handler of a command sets on the command's menu items and
// tool buttons: enabled, check or radio mark, text, and whether the menu
// items go. A handler that leaves a state alone sets nothing; the GUI keeps
// that state as it was. One class serves the documents' handlers and the
// shell's command route.
#pragma once

#include <optional>
#include <string>

class CCmdUI {
  public:
    explicit CCmdUI(unsigned id) : m_nID(id) {}

    void Enable(bool on = true) { m_enabled = on; }
    // 0 unchecked, anything else checked.
    void SetCheck(int check = 1) { m_checked = check != 0; }
    // A check that the item shows as a dot.
    void SetRadio(bool on = true) {
        m_checked = on;
        m_bRadio = true;
    }
    void SetText(const std::string& text) { m_text = text; }
    // The command's menu items are to go (its buttons stay, disabled when
    // not enabled).
    void RemoveFromMenu() { m_bRemoveFromMenu = true; }

    // Enabled unless a handler said otherwise.
    bool IsEnabled() const { return m_enabled.value_or(true); }

    unsigned m_nID;
    // Unset: the handler did not say.
    std::optional<bool> m_enabled;
    std::optional<bool> m_checked;
    bool m_bRadio = false;
    std::optional<std::string> m_text;
    bool m_bRemoveFromMenu = false;
};
