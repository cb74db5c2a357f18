#include "CBoardHolds.h"

#include <climits>
#include <fcntl.h>
#include <unistd.h>

#include "RuntimeDir.h"
#include "TQ8_64.h"

namespace tq8 {

std::string CBoardHolds::LockPath(uint32_t serial)
{
    const std::string dir = vlt::RuntimeDir(PATH_MAX);
    return dir.empty() ? std::string() : dir + "/vlt-tq8-board-" + std::to_string(serial) + ".lock";
}

int32_t CBoardHolds::Take(const IBoardBackend& b, const std::string& label, Hold& hold)
{
    std::lock_guard lock(m_mutex);
    const void* identity = b.BoardIdentity();
    if (m_held.count(identity) != 0)
        return TQ8_ERR_BUSY;
    Entry entry;
    if (b.IsSharedBetweenPrograms()) {
        const std::string path = LockPath(b.Desc().serial);
        const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        // Without a runtime folder the hold stays within this process.
        if (fd >= 0) {
            entry.file = std::make_unique<vlt::CFileHold>();
            const bool taken = entry.file->Take(fd, path, label + " of TQ3300 #" + std::to_string(b.Desc().serial));
            ::close(fd);
            if (!taken)
                return TQ8_ERR_BUSY;
        }
    }
    m_held.emplace(identity, std::move(entry));
    hold = Hold(nullptr, [this, identity](void*) { Release(identity); });
    return TQ8_OK;
}

void CBoardHolds::Release(const void* identity)
{
    std::lock_guard lock(m_mutex);
    m_held.erase(identity);
}

bool CBoardHolds::IsHeld(const IBoardBackend& b) const
{
    {
        std::lock_guard lock(m_mutex);
        if (m_held.count(b.BoardIdentity()) != 0)
            return true;
    }
    return IsHeldElsewhere(b);
}

bool CBoardHolds::IsHeldElsewhere(const IBoardBackend& b) const
{
    if (!b.IsSharedBetweenPrograms())
        return false;
    {
        std::lock_guard lock(m_mutex);
        if (m_held.count(b.BoardIdentity()) != 0)
            return false;
    }
    const std::string path = LockPath(b.Desc().serial);
    return !path.empty() && vlt::CFileHold::IsHeld(path);
}

} // namespace tq8
