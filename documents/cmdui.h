// What a command's update handler tells the menu item or toolbar button of
// the command: enabled, checked. A handler that leaves the item alone sets
// nothing, and the caller keeps the item's state.
#pragma once

class CCmdUI {
  public:
    explicit CCmdUI(unsigned id) : m_nID(id) {}

    void Enable(bool on = true) {
        m_enabled = on;
        m_enableSet = true;
    }
    // 0 unchecked, 1 checked.
    void SetCheck(int check = 1) {
        m_check = check;
        m_checkSet = true;
    }

    unsigned m_nID;
    bool m_enabled = true;
    bool m_enableSet = false;
    int m_check = 0;
    bool m_checkSet = false;
};
