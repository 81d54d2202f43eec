// What the fuzz targets share: a prompt that shows nothing and gives a set
// answer, a scratch folder of the process for the files a run writes, and
// the input cut into the choices that steer a run.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/base/atomicfile.h"
#include "platform/base/userprompt.h"

namespace fuzzsupport {

// Prints nothing; answers every question with its first button (Ok, Yes,
// Retry) when `first` is set, else with its second (Cancel, No); a message
// with one button gets that one.
class CSilentPrompt : public UserPrompt {
  public:
    bool first = true;
    PromptAnswer Ask(const std::string&, PromptButtons buttons, PromptIcon) override {
        if (first) return DefaultAnswer(buttons);
        switch (buttons) {
            case PromptButtons::YesNo:
            case PromptButtons::YesNoCancel:
                return PromptAnswer::No;
            case PromptButtons::OkCancel:
            case PromptButtons::RetryCancel:
                return PromptAnswer::Cancel;
            case PromptButtons::Ok:
                break;
        }
        return PromptAnswer::Ok;
    }
};

// The prompt of the process, installed on first use.
inline CSilentPrompt& Prompt() {
    static CSilentPrompt prompt;
    static const bool installed = (SetUserPrompt(&prompt), true);
    (void)installed;
    return prompt;
}

// Files written by a fuzz run need not reach the disk: the flush of the
// atomic writer does nothing.
inline int NoSync(int, bool) { return 0; }
inline void SkipFileSyncs() { SetFileSyncCallForTest(&NoSync); }

// The scratch folder of this process, removed when the process ends.
inline std::filesystem::path& ScratchPath() {
    static std::filesystem::path path;
    return path;
}
inline void RemoveScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(ScratchPath(), ec);
}

// A folder of this process, in the memory file system when there is one,
// since every run writes and removes files.
inline const std::filesystem::path& ScratchFolder(const char* target) {
    static const std::filesystem::path& dir = [target]() -> const std::filesystem::path& {
        std::error_code ec;
        std::filesystem::path base = "/dev/shm";
        if (!std::filesystem::is_directory(base, ec)) base = std::filesystem::temp_directory_path();
        ScratchPath() =
            base / ("marevisk-" + std::string(target) + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(ScratchPath(), ec);
        std::atexit(RemoveScratchFolder);
        return ScratchPath();
    }();
    return dir;
}

// Removes everything the run left in the folder.
inline void EmptyFolder(const std::filesystem::path& dir) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        std::filesystem::remove_all(e.path(), ec);
}

inline bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// The input taken from the front: choice bytes first, the rest as data.
class CInput {
  public:
    CInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    // The next byte, 0 once the input is used up.
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint16_t Word() {
        const uint16_t low = Byte();
        return static_cast<uint16_t>(low | (Byte() << 8));
    }
    const uint8_t* Rest() const { return m_data + m_pos; }
    size_t RestSize() const { return m_size - m_pos; }

  private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

}  // namespace fuzzsupport
