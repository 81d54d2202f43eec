/*
 * Keeps one target's commands as handlers by id, and answers a request to run a command or to
 * update its state from that one map.
 */
#include "app/cmdtarget.h"

void CCommandMap::Add(unsigned id, Handler run, Updater update) {
    // Adding an id again replaces both its handlers.
    m_entries[id] = Entry{std::move(run), std::move(update)};
}

void CCommandMap::AddRange(unsigned first, unsigned last, const std::function<void(unsigned)>& run,
                           const std::function<void(unsigned, CCmdUI&)>& update) {
    for (unsigned id = first; id <= last; ++id) {
        Updater u;
        if (update) u = [update, id](CCmdUI& ui) { update(id, ui); };
        Add(
            id, [run, id] { run(id); }, std::move(u));
    }
}

bool CCommandMap::Run(unsigned id) const {
    auto it = m_entries.find(id);
    if (it == m_entries.end() || !it->second.run) return false;
    // A copy: the handler may change the map (a frame closing, a menu
    // rebuilt) while it runs.
    Handler run = it->second.run;
    run();
    return true;
}

bool CCommandMap::Update(CCmdUI& ui) const {
    auto it = m_entries.find(ui.m_nID);
    if (it == m_entries.end()) return false;
    // Without an updater, ui stays as the caller set it and the id still counts as handled.
    if (it->second.update) it->second.update(ui);
    return true;
}

bool CCommandTarget::OnCmdMsg(unsigned id, CCmdUI* ui) {
    return ui ? m_commands.Update(*ui) : m_commands.Run(id);
}
