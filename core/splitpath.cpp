#include "core/splitpath.h"

#include <string_view>

CSplitPath::CSplitPath(const char* path) { Split(path); }

CSplitPath::~CSplitPath() = default;

void CSplitPath::Split(const char* path) {
    m_drive.clear();
    m_dir.clear();
    m_fname.clear();
    m_ext.clear();
    if (path == nullptr) return;

    std::string_view p(path);
    size_t slash = p.rfind('/');
    std::string_view name = p;
    if (slash != std::string_view::npos) {
        m_dir.assign(p.substr(0, slash + 1));
        name = p.substr(slash + 1);
    }

    // A dot at the start of the name marks a hidden file, not an extension;
    // "." and ".." are folder names.
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name == "..") {
        m_fname.assign(name);
    } else {
        m_fname.assign(name.substr(0, dot));
        m_ext.assign(name.substr(dot));
    }
}
