// Command routing: the menu items, toolbar buttons and accelerators carry
// command ids; a command goes to the first target on the route that has a
// handler for it (the active child frame, the main frame, the application).
// Before a menu opens and after each command the same route says whether
// each command is enabled, checked or renamed; a command no target handles
// is disabled.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

// The state of one command's menu item and button, as an update handler
// sets it.
class CCmdUI {
  public:
    explicit CCmdUI(unsigned id) : m_nID(id) {}
    unsigned m_nID;
    bool m_bEnabled = true;
    // Check state: none set leaves the item as it is; a radio mark is a
    // check that the item shows as a dot.
    std::optional<bool> m_checked;
    bool m_bRadio = false;
    std::optional<std::string> m_text;

    void Enable(bool on = true) { m_bEnabled = on; }
    void SetCheck(bool on = true) { m_checked = on; }
    void SetRadio(bool on = true) {
        m_checked = on;
        m_bRadio = true;
    }
    void SetText(const std::string& text) { m_text = text; }
};

// The handlers of one target, by id.
class CCommandMap {
  public:
    using Handler = std::function<void()>;
    using Updater = std::function<void(CCmdUI&)>;

    // A handler, with an update handler or none (always enabled).
    void Add(unsigned id, Handler run, Updater update = {});
    // Ids first..last with one handler that gets the id.
    void AddRange(unsigned first, unsigned last, const std::function<void(unsigned)>& run,
                  const std::function<void(unsigned, CCmdUI&)>& update = {});

    // Runs the handler; false when there is none.
    bool Run(unsigned id) const;
    // Lets the update handler set the state; false when there is no handler.
    bool Update(CCmdUI& ui) const;
    bool Has(unsigned id) const { return m_entries.count(id) != 0; }

  private:
    struct Entry {
        Handler run;
        Updater update;
    };
    std::map<unsigned, Entry> m_entries;
};

class CCommandTarget {
  public:
    virtual ~CCommandTarget() = default;
    // With ui null runs the command, otherwise updates ui; true when this
    // target (or one it routes to) handles the id. The base asks its own map.
    virtual bool OnCmdMsg(unsigned id, CCmdUI* ui);

  protected:
    CCommandMap m_commands;
};
