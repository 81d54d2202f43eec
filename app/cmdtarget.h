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

#include "documents/cmdui.h"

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
