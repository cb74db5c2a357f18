#include "CBoardHolds.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "BoardNames.h"
#include "TQ8_64.h"
#include "TextConv.h"

namespace tq8 {

namespace {
constexpr char kHoldFolder[] = "/run/lock/veltrane";

std::string HandleText(uint64_t handle)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(handle));
    return text;
}
} // namespace

std::string CBoardHolds::HoldFolder()
{
    const char* moved = std::getenv("VLT_BOARD_HOLD_DIR");
    return moved != nullptr && *moved == '/' ? moved : kHoldFolder;
}

std::string CBoardHolds::LockPath(uint32_t serial)
{
    return HoldFolder() + "/vlt-tq8-board-" + std::to_string(serial) + ".lock";
}

int32_t CBoardHolds::Take(const IBoardBackend& b, const Claim& claim, Hold& hold)
{
    std::lock_guard lock(m_mutex);
    const void* identity = b.BoardIdentity();
    if (m_held.count(identity) != 0)
        return TQ8_ERR_BUSY;
    Entry entry;
    // Named by its program, true from wherever it is read (a host hands it
    // to other computers).
    const std::string what = claim.label + " of " + vlt::WideToUtf8(BoardName(b.Desc(), {}, 0)) + " in "
                             + program_invocation_short_name + " (process " + std::to_string(::getpid()) + ")";
    entry.holder = Holder{true, false, claim.handle, claim.timestamps,
                          what + " through its handle " + HandleText(claim.handle)};
    if (b.IsSharedBetweenPrograms()) {
        // Open to every user, as /tmp is: each one's programs hold boards there.
        const std::string folder = HoldFolder();
        if (::mkdir(folder.c_str(), 0777) == 0)
            ::chmod(folder.c_str(), 01777);
        const std::string path = LockPath(b.Desc().serial);
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        // Without the folder the hold stays within this process.
        if (fd >= 0) {
            ::fchmod(fd, 0666);
            entry.file = std::make_unique<vlt::CFileHold>();
            const bool taken = entry.file->Take(fd, path, what);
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

CBoardHolds::Holder CBoardHolds::HolderOf(const IBoardBackend& b) const
{
    {
        std::lock_guard lock(m_mutex);
        if (const auto found = m_held.find(b.BoardIdentity()); found != m_held.end())
            return found->second.holder;
    }
    Holder holder;
    if (b.IsSharedBetweenPrograms() && vlt::CFileHold::IsHeld(LockPath(b.Desc().serial), &holder.label))
        holder.held = holder.elsewhere = true;
    return holder;
}

} // namespace tq8
