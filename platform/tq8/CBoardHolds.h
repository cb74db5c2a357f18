#pragma once
// The boards that a recording (from arming to its end) or a firmware upload
// holds, and by whom: what a held board takes from whom is the calls'
// kinds' (CallKind). A local board (one the driver shares between programs)
// is also held by a lock file keyed by its serial in one folder of the
// computer (HoldFolder), so that the libraries of the other programs on this
// computer see the hold as well, whatever their environment.
// Threads: every caller of the library and the recording threads; the
// mutex guards the table.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "CFileHold.h"
#include "IBoardBackend.h"

namespace tq8 {

class CBoardHolds {
public:
    // Released when the last copy goes.
    using Hold = std::shared_ptr<void>;

    // What takes a hold: its label ("a recording", "a firmware upload"),
    // the handle it runs on, and whether it takes the board's time-stamps.
    struct Claim {
        std::string label;
        uint64_t handle = 0;
        bool timestamps = false;
    };
    // Who holds a board.
    struct Holder {
        bool held = false;
        bool elsewhere = false; // another program on this computer
        uint64_t handle = 0;    // the claim's handle, in this process
        bool timestamps = false;
        std::string label; // the claim's, with whose it is
    };

    // The board held for the claim; TQ8_ERR_BUSY when something, here or in
    // another program, holds it already.
    int32_t Take(const IBoardBackend& b, const Claim& claim, Hold& hold);
    Holder HolderOf(const IBoardBackend& b) const;
    bool IsHeld(const IBoardBackend& b) const { return HolderOf(b).held; }
    // Held by another program on this computer (local boards only).
    bool IsHeldElsewhere(const IBoardBackend& b) const { return HolderOf(b).elsewhere; }

    // The folder of the lock files, the same for every program and user of
    // the computer: /run/lock/veltrane, or VLT_BOARD_HOLD_DIR (tests move it).
    static std::string HoldFolder();

private:
    struct Entry {
        std::unique_ptr<vlt::CFileHold> file; // local boards only
        Holder holder;
    };
    static std::string LockPath(uint32_t serial);
    void Release(const void* identity);

    mutable std::mutex m_mutex;
    std::map<const void*, Entry> m_held;
};

} // namespace tq8
