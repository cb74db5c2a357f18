#pragma once
// Shared by the C entry points: every call checks for an injected failure,
// looks its handle up in the table and turns exceptions into result codes,
// so that no exception crosses the C interface.
#include <cstdint>
#include <new>
#include <optional>
#include <shared_mutex>
#include <string>

#include "CConnectionScope.h"
#include "CTQ8Library.h"
#include "CallKinds.h"
#include "TQ8_64.h"

namespace tq8 {

inline CTQ8Library& Lib()
{
    return CTQ8Library::Instance();
}

inline uint64_t HandleId(TQ8_HANDLE h)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(h));
}

inline TQ8_HANDLE ToHandle(uint64_t id)
{
    return reinterpret_cast<TQ8_HANDLE>(static_cast<uintptr_t>(id));
}

template <class F>
int32_t Guard(const char* function, F&& body) noexcept
{
    try {
        int32_t injected = 0;
        if (Lib().Injector().Take(function, injected))
            return injected;
        return body();
    } catch (const std::bad_alloc&) {
        return TQ8_ERR_NO_MEMORY;
    } catch (...) {
        return TQ8_ERR_GENERAL;
    }
}

// What a board that a recording or an upload holds takes (CBoardHolds):
// TQ8_ERR_BUSY when a call of the kind through the handle is refused. The
// one decision for every call: the entry points consult it through the
// WithConnection family, by the table of the calls' kinds. A remote board's
// server decides with its own holds.
inline int32_t HoldRefusal(CallKind kind, const IBoardBackend& b, uint64_t handle)
{
    if (kind == CallKind::Query || b.IsRemote())
        return TQ8_OK;
    const CBoardHolds::Holder holder = Lib().Holds().HolderOf(b);
    const bool own = holder.held && !holder.elsewhere && holder.handle == handle;
    switch (kind) {
    case CallKind::Standby:
        return holder.elsewhere ? TQ8_ERR_BUSY : TQ8_OK;
    case CallKind::Change: // the value is weighed by ApplyUnlessHeld
    case CallKind::Own:
        return !holder.held || own ? TQ8_OK : TQ8_ERR_BUSY;
    case CallKind::Timestamps:
        return !holder.held || (own && !holder.timestamps) ? TQ8_OK : TQ8_ERR_BUSY;
    default:
        return holder.held ? TQ8_ERR_BUSY : TQ8_OK;
    }
}

// body(CConnection&) -> int32_t, for calls that need the handle's own
// state besides its board (its closed flag, its link); kind: the call's,
// where an argument makes it other than the table says.
template <class F>
int32_t WithConnectionAs(CallKind kind, const char* function, TQ8_HANDLE h, F&& body) noexcept
{
    return Guard(function, [&]() -> int32_t {
        auto connection = Lib().Find(HandleId(h));
        if (!connection)
            return TQ8_ERR_INVALID_HANDLE;
        CConnectionScope scope(connection.get());
        if (const int32_t rc = HoldRefusal(kind, *connection->backend, HandleId(h)); rc != TQ8_OK)
            return rc;
        return body(*connection);
    });
}

template <class F>
int32_t WithConnection(const char* function, TQ8_HANDLE h, F&& body) noexcept
{
    return WithConnectionAs(KindOfCall(function), function, h, body);
}

// body(IBoardBackend&) -> int32_t
template <class F>
int32_t WithBoardAs(CallKind kind, const char* function, TQ8_HANDLE h, F&& body) noexcept
{
    return WithConnectionAs(kind, function, h, [&](CConnection& connection) { return body(*connection.backend); });
}

template <class F>
int32_t WithBoard(const char* function, TQ8_HANDLE h, F&& body) noexcept
{
    return WithBoardAs(KindOfCall(function), function, h, body);
}

// A check of the handle's connection that says why:
// body(const CConnection&, std::wstring& reason) -> int32_t. The reason is
// handed out for FreeMemoryTQ8 (none for a record that is taken).
template <class F>
int32_t WithReason(const char* function, TQ8_HANDLE h, wchar_t** reason, F&& body) noexcept
{
    return Guard(function, [&]() -> int32_t {
        if (reason == nullptr)
            return TQ8_ERR_INVALID_ARG;
        *reason = nullptr;
        auto connection = Lib().Find(HandleId(h));
        if (!connection)
            return TQ8_ERR_INVALID_HANDLE;
        std::wstring text;
        const int32_t rc = body(*connection, text);
        if (rc == TQ8_OK || text.empty())
            return rc;
        *reason = Lib().Memory().CopyWide(text);
        return *reason != nullptr ? rc : TQ8_ERR_NO_MEMORY;
    });
}

// Simulator control of the board model with this serial:
// body(CSimBoard&) -> int32_t.
template <class F>
int32_t WithModel(uint32_t serial, F&& body)
{
    return Guard("TQ8Sim", [&]() -> int32_t {
        auto model = Lib().Boards().Model(serial);
        return model ? body(*model) : TQ8_ERR_DEVICE_NOT_FOUND;
    });
}

// Getters that return the value itself: the value, or `fallback` for an
// invalid handle.
template <class T, class F>
T ValueOf(TQ8_HANDLE h, T fallback, F&& body) noexcept
{
    try {
        auto connection = Lib().Find(HandleId(h));
        if (!connection)
            return fallback;
        CConnectionScope scope(connection.get());
        return static_cast<T>(body(*connection->backend));
    } catch (...) {
        return fallback;
    }
}

// What the library reports for a board: the value the simulator's control
// set in place of the board's own, else `own`.
template <class T>
T Reported(const IBoardBackend& b, CReportedValues::Item item, T own)
{
    std::optional<int64_t> value = Lib().Reported().Get(b.Desc().serial, item);
    return value ? static_cast<T>(*value) : own;
}

// A board that a recording session streams from takes no other acquisition.
inline bool IsRecording(const IBoardBackend& b)
{
    return Lib().Recordings().IsRecording(&b);
}

// A recording (from arming to its end) or a firmware upload holds its board,
// here or in another program on this computer (CBoardHolds). A remote
// board's server decides with its own holds.
inline bool IsHeld(const IBoardBackend& b)
{
    return !b.IsRemote() && Lib().Holds().IsHeld(b);
}

// A check that lets a change pass under a shared hold while holds are taken
// under the sole one: no change slips in between the check and a hold.
inline std::shared_lock<std::shared_mutex> HoldForChange(const IBoardBackend& b)
{
    return b.IsRemote() ? std::shared_lock<std::shared_mutex>() : Lib().Recordings().HoldForChange();
}

// What a held board's own handle may change (HoldRefusal lets no other
// through): apply() -> int32_t changes the board's settings as
// change(CBoardSettings&) changes a copy of them; refused when the copy then
// differs from the record in any part, so that what a later field adds to
// the record is held as well.
template <class C, class A>
int32_t ApplyUnlessHeld(const IBoardBackend& b, C&& change, A&& apply)
{
    const auto hold = HoldForChange(b);
    if (IsHeld(b)) {
        const CBoardSettings now = b.Settings();
        CBoardSettings next = now;
        if (change(next) == TQ8_OK && next != now)
            return TQ8_ERR_BUSY;
    }
    return apply();
}

// body(IBoardBackend&) -> int32_t: the change of the settings that
// change(CBoardSettings&) describes.
template <class C, class F>
int32_t ChangeSettings(const char* function, TQ8_HANDLE h, C&& change, F&& body) noexcept
{
    return WithBoard(function, h, [&](IBoardBackend& b) { return ApplyUnlessHeld(b, change, [&] { return body(b); }); });
}

// body(IBoardBackend&) -> int32_t: a call that reprograms the board beside
// its settings record or writes it anew as a whole (a refresh, a rewrite,
// register writes, synchronisations, trims, calibration), which a hold
// keeps off whatever it would write.
template <class F>
int32_t ReprogramBoard(IBoardBackend& b, F&& body)
{
    const auto hold = HoldForChange(b);
    return HoldRefusal(CallKind::Board, b, 0) != TQ8_OK ? TQ8_ERR_BUSY : body(b);
}

template <class F>
int32_t RewriteBoard(const char* function, TQ8_HANDLE h, F&& body) noexcept
{
    return WithBoard(function, h, [&](IBoardBackend& b) -> int32_t { return ReprogramBoard(b, body); });
}

inline int32_t GetInt(TQ8_HANDLE h, SettingId id)
{
    return ValueOf<int32_t>(h, TQ8_ERR_INVALID_HANDLE, [id](IBoardBackend& b) { return b.Get(id); });
}

inline uint32_t GetUInt(TQ8_HANDLE h, SettingId id)
{
    return ValueOf<uint32_t>(h, 0u, [id](IBoardBackend& b) { return b.Get(id); });
}

inline int32_t SetValue(const char* function, TQ8_HANDLE h, SettingId id, double value)
{
    return ChangeSettings(
        function, h, [&](CBoardSettings& s) { return s.Set(id, value); },
        [&](IBoardBackend& b) { return b.Set(id, value); });
}

inline int32_t GetDouble(const char* function, TQ8_HANDLE h, SettingId id, double* out)
{
    return WithBoard(function, h, [&](IBoardBackend& b) {
        if (out == nullptr)
            return TQ8_ERR_INVALID_ARG;
        *out = b.Get(id);
        return TQ8_OK;
    });
}

} // namespace tq8
