// What an update handler of a command sets on the command's menu items and
// tool buttons: enabled, check or radio mark, text, and whether the menu
// items go. A handler that leaves a state alone sets nothing; the GUI keeps
// that state as it was. One class serves the documents' handlers and the
// shell's command route.
#pragma once

#include <cstddef>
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

// A document's commands as one table: the id, the handler and the update
// handler (null where the document leaves the item as it is).
template <class Doc>
struct SCommandEntry {
    unsigned id;
    void (Doc::*handler)();
    void (Doc::*update)(CCmdUI&);
};

template <class Doc, size_t N>
const SCommandEntry<Doc>* FindCommandEntry(const SCommandEntry<Doc> (&table)[N], unsigned id) {
    for (const SCommandEntry<Doc>& c : table)
        if (c.id == id) return &c;
    return nullptr;
}

// Runs the command's handler; false when the table has no such command.
template <class Doc, size_t N>
bool RouteCommand(Doc& doc, const SCommandEntry<Doc> (&table)[N], unsigned id) {
    const SCommandEntry<Doc>* c = FindCommandEntry(table, id);
    if (!c) return false;
    (doc.*(c->handler))();
    return true;
}

// Runs the command's update handler; false when it has none.
template <class Doc, size_t N>
bool RouteCommandUpdate(Doc& doc, const SCommandEntry<Doc> (&table)[N], CCmdUI& ui) {
    const SCommandEntry<Doc>* c = FindCommandEntry(table, ui.m_nID);
    if (!c || !c->update) return false;
    (doc.*(c->update))(ui);
    return true;
}
