// What the fuzz targets of the data documents share: the workspace they
// read into, the file each input is written to, and the sealing that makes the record checksums of a
// mutated data file valid again, so that the mutations reach the decoders
// behind the checks (every classic frame found gets its checksum; the
// configuration text of a newer plan, after the classic blocks, is passed
// over in its own framing).
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/qv3rtdata.h"
#include "core/recordframe.h"
#include "documents/appservices.h"
#include "documents/ondrelguidoc.h"
#include "fuzz/fuzzsupport.h"

// At the first input: the prompt that answers for the user, and a workspace
// to read into in the application that does nothing.
inline void InstallWorkspace() {
    static std::unique_ptr<COndrelGUIDoc> workspace;
    if (workspace) return;
    fuzzsupport::Prompt();
    workspace = std::make_unique<COndrelGUIDoc>();
    GetApp().m_pWorkspaceDoc = workspace.get();
}

// Where the classic blocks end and the newer plans' configuration text lies.
inline constexpr size_t kBlocksEnd = 784;

// Gives every classic frame found from `from` to `to` its checksum: at a sync
// byte whose size word fits, the last word of the frame; the scan goes on
// after it.
inline void SealFrames(std::vector<uint8_t>& f, size_t from, size_t to) {
    size_t p = from;
    while (p + 6 <= to) {
        const size_t size = 2 * static_cast<size_t>(f[p + 2] | (f[p + 3] << 8));
        if (f[p] != 0xA5 || size < 6 || p + size > to) {
            ++p;
            continue;
        }
        const uint16_t sum = CalcRecordChecksum(f.data() + p, static_cast<int>(size / 2 - 1));
        f[p + size - 2] = static_cast<uint8_t>(sum & 0xFF);
        f[p + size - 1] = static_cast<uint8_t>(sum >> 8);
        p += size;
    }
}

inline void SealRecords(std::vector<uint8_t>& f) {
    const size_t end = f.size();
    if (end <= kBlocksEnd) {
        SealFrames(f, 0, end);
        return;
    }
    SealFrames(f, 0, kBlocksEnd);
    // The configuration text of a newer plan has a framing of its own.
    const size_t text = CQv3rtData::GetRecordLength(f.data() + kBlocksEnd, end - kBlocksEnd);
    SealFrames(f, kBlocksEnd + (text <= end - kBlocksEnd ? text : 0), end);
}

// The data file of one input, its record checksums made valid when `seal`
// is set, written to path; false when it could not be written.
inline bool WriteDataFile(const std::string& path, const uint8_t* data, size_t size, bool seal,
                          std::vector<uint8_t>& file) {
    file.assign(data, data + size);
    if (seal) SealRecords(file);
    return fuzzsupport::WriteFile(path, file.data(), file.size());
}

// A file of the given name and extension (which tells the documents what
// kind of file it is) under /tmp, removed when the object goes.
class CScratchFile {
  public:
    CScratchFile(const char* stem, const char* extension) {
        std::string name = std::string("/tmp/") + stem + "_XXXXXX" + extension;
        const int fd = mkstemps(name.data(), static_cast<int>(std::string(extension).size()));
        if (fd >= 0) close(fd);
        m_path = name;
    }
    ~CScratchFile() { std::remove(m_path.c_str()); }
    CScratchFile(const CScratchFile&) = delete;
    CScratchFile& operator=(const CScratchFile&) = delete;
    const std::string& Path() const { return m_path; }

  private:
    std::string m_path;
};
