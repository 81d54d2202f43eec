// What an update handler of a command sets on the command's menu item or
// tool button: enabled and check state. A handler that leaves the item
// alone sets nothing; the GUI keeps its state as it was then.
#pragma once

#include <optional>

class CCmdUI {
  public:
    explicit CCmdUI(unsigned id) : m_nID(id) {}

    void Enable(bool on = true) { m_enabled = on; }
    // 0 unchecked, 1 checked.
    void SetCheck(int check = 1) { m_checked = check != 0; }

    unsigned m_nID;
    // Unset: the handler did not say.
    std::optional<bool> m_enabled;
    std::optional<bool> m_checked;
};
