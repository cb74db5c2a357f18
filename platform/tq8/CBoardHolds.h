#pragma once
// The boards that a recording (from arming to its end) or a firmware upload
// holds: while held, a board takes no change of its settings record and no
// reprogramming, whichever handle asks. A local board (one the driver
// shares between programs) is also held by a lock file keyed by its serial
// in the user's runtime folder, so that the libraries of the other programs
// on this computer see the hold as well.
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

    // The board held for what label names ("a recording", "a firmware
    // upload"); TQ8_ERR_BUSY when something, here or in another program,
    // holds it already.
    int32_t Take(const IBoardBackend& b, const std::string& label, Hold& hold);
    bool IsHeld(const IBoardBackend& b) const;
    // Held by another program on this computer (local boards only).
    bool IsHeldElsewhere(const IBoardBackend& b) const;

private:
    struct Entry {
        std::unique_ptr<vlt::CFileHold> file; // local boards only
    };
    static std::string LockPath(uint32_t serial);
    void Release(const void* identity);

    mutable std::mutex m_mutex;
    std::map<const void*, Entry> m_held;
};

} // namespace tq8
