#include "platform/base/filemapping.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "platform/base/fileerror.h"
#include "platform/base/format.h"

// ---------------------------------------------------------------------------
// CFileMapping

CFileMapping::~CFileMapping() { Close(); }

CFileMapping::CFileMapping(CFileMapping&& other) noexcept
    : m_base(other.m_base), m_length(other.m_length), m_open(other.m_open) {
    other.m_base = nullptr;
    other.m_length = 0;
    other.m_open = false;
}

CFileMapping& CFileMapping::operator=(CFileMapping&& other) noexcept {
    if (this != &other) {
        Close();
        std::swap(m_base, other.m_base);
        std::swap(m_length, other.m_length);
        std::swap(m_open, other.m_open);
    }
    return *this;
}

void CFileMapping::Open(const std::string& path) {
    Close();
    // Non-blocking, so that a FIFO given as a path cannot stall the open;
    // it is refused below as no regular file.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) CFileError::ThrowErrno(errno, path);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        CFileError::ThrowErrno(err, path);
    }
    if (!S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<uint64_t>(st.st_size) > static_cast<uint64_t>(SIZE_MAX)) {
        ::close(fd);
        throw CFileError(CFileError::InvalidFile, 0, path);
    }
    const uint64_t length = static_cast<uint64_t>(st.st_size);
    void* base = nullptr;
    if (length > 0) {
        base = ::mmap(nullptr, static_cast<size_t>(length), PROT_READ, MAP_SHARED, fd, 0);
        if (base == MAP_FAILED) {
            int err = errno;
            ::close(fd);
            CFileError::ThrowErrno(err, path);
        }
    }
    // The mapping keeps the file; the descriptor is no longer needed.
    ::close(fd);
    m_base = base;
    m_length = length;
    m_open = true;
}

void CFileMapping::Close() noexcept {
    if (m_base) ::munmap(m_base, static_cast<size_t>(m_length));
    m_base = nullptr;
    m_length = 0;
    m_open = false;
}

// ---------------------------------------------------------------------------
// CNamedLock

// What every CNamedLock of one name in this process shares.
struct SNamedLockState {
    // Owner and nesting inside the process; the file lock is taken when the
    // depth leaves 0 and given back when it returns to 0.
    std::recursive_timed_mutex mutex;
    int depth = 0;  // guarded by mutex
    std::atomic<std::thread::id> owner{};
    int fd = -1;
    // Set in a child made by fork: the descriptor was shared with the parent,
    // whose lock it is, so the inherited state must not be used.
    std::atomic<bool> stale{false};

    ~SNamedLockState() {
        if (fd >= 0) ::close(fd);
    }
};

namespace {

struct SLockRegistry {
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<SNamedLockState>> states;
    SLockRegistry* previous = nullptr;  // kept reachable after a fork
};

SLockRegistry* g_registry = nullptr;
std::once_flag g_registryOnce;

void AtForkPrepare() { g_registry->mutex.lock(); }
void AtForkParent() { g_registry->mutex.unlock(); }
void AtForkChild() {
    // The child shares the parent's open lock files: closing its copies
    // leaves the parent's locks alone, and a fresh registry gives the child
    // locks of its own. The old registry's mutex stays locked, unused.
    SLockRegistry* old = g_registry;
    for (auto& entry : old->states) {
        if (auto state = entry.second.lock()) {
            state->stale = true;
            if (state->fd >= 0) ::close(state->fd);
            state->fd = -1;
        }
    }
    auto* fresh = new SLockRegistry;
    fresh->previous = old;
    g_registry = fresh;
}

SLockRegistry& Registry() {
    std::call_once(g_registryOnce, [] {
        g_registry = new SLockRegistry;
        ::pthread_atfork(AtForkPrepare, AtForkParent, AtForkChild);
    });
    return *g_registry;
}

bool IsPrivateFolder(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Takes the file lock, polling with short sleeps when a time-out is given,
// since flock itself waits without limit or not at all.
bool LockFile(int fd, bool forever, std::chrono::steady_clock::time_point deadline) {
    if (forever) {
        for (;;) {
            if (::flock(fd, LOCK_EX) == 0) return true;
            if (errno != EINTR) return false;
        }
    }
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        std::this_thread::sleep_for(std::min(pause, left + std::chrono::milliseconds(1)));
        pause = std::min(pause * 2, std::chrono::milliseconds(16));
    }
}

}  // namespace

std::string CNamedLock::RuntimeFolder() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && xdg[0] == '/' && IsPrivateFolder(xdg)) return xdg;
    std::string folder = StrFormat("/tmp/marevisk-%u", static_cast<unsigned>(::geteuid()));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        CFileError::ThrowErrno(errno, folder);
    // A folder of that name made by someone else is never used.
    if (!IsPrivateFolder(folder)) throw CFileError(CFileError::AccessDenied, 0, folder);
    return folder;
}

std::string CNamedLock::LockFileName(const std::string& name) {
    constexpr size_t kMaxKept = 100;
    std::string safe;
    bool changed = name.size() > kMaxKept;
    for (size_t i = 0; i < name.size() && i < kMaxKept; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
        safe += keep ? static_cast<char>(c) : '_';
        changed |= !keep;
    }
    if (changed) {
        // Names that differ only in replaced or cut characters keep
        // distinct files: FNV-1a of the whole name.
        uint64_t h = 0xCBF29CE484222325ull;
        for (unsigned char c : name) h = (h ^ c) * 0x100000001B3ull;
        StrAppendFormat(safe, "-%016llx", static_cast<unsigned long long>(h));
    }
    // The prefix keeps every name from being "." or ".." or hidden.
    return "marevisk-" + safe + ".lock";
}

CNamedLock::CNamedLock(const std::string& name) : m_name(name) {
    std::string path = RuntimeFolder() + "/" + LockFileName(name);
    SLockRegistry& reg = Registry();
    std::lock_guard<std::mutex> guard(reg.mutex);
    std::weak_ptr<SNamedLockState>& slot = reg.states[path];
    m_state = slot.lock();
    if (m_state) return;
    int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0) CFileError::ThrowErrno(errno, path);
    auto state = std::make_shared<SNamedLockState>();
    state->fd = fd;
    slot = state;
    m_state = std::move(state);
}

CNamedLock::~CNamedLock() {
    while (m_count > 0 && Unlock()) {
    }
}

bool CNamedLock::Lock(uint32_t timeoutMs) {
    SNamedLockState& s = *m_state;
    if (s.stale) return false;
    const bool forever = timeoutMs == kWaitForever;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    if (forever) {
        s.mutex.lock();
    } else if (!s.mutex.try_lock_until(deadline)) {
        return false;
    }
    if (s.depth == 0) {
        if (!LockFile(s.fd, forever, deadline)) {
            s.mutex.unlock();
            return false;
        }
        s.owner = std::this_thread::get_id();
    }
    ++s.depth;
    ++m_count;
    return true;
}

bool CNamedLock::Unlock() {
    SNamedLockState& s = *m_state;
    if (m_count == 0 || s.owner.load() != std::this_thread::get_id()) return false;
    --m_count;
    if (--s.depth == 0) {
        if (s.fd >= 0) ::flock(s.fd, LOCK_UN);
        s.owner = std::thread::id();
    }
    s.mutex.unlock();
    return true;
}
