#pragma once
// What each exported call does to a board, which decides what it may do on
// a board that a recording (from arming to its end) or a firmware upload
// holds. Every call of TQ8_64.h has its row in one table, so a call added
// later is decided once, where the others are.
#include <optional>
#include <string_view>

namespace tq8 {

enum class CallKind {
    // Reads what the library or the board tells (getters, status, progress,
    // texts, files of this computer) or ends the caller's own work (close,
    // abort, delete): taken from every handle at any time.
    Query,
    // A standby: taken from every handle of this program (and through its
    // host from other computers), never on a board another program holds.
    Standby,
    // Changes the settings record: on a held board only the holder's own
    // handle, and only with the values the board has.
    Change,
    // The holder's own handle only (a recording's forced trigger).
    Own,
    // Takes entries of the time-stamp FIFO: the holder's own handle only, and
    // nobody while its recording writes time-stamps.
    Timestamps,
    // Works the board's engine, memory, FIFOs, EEPROM or registers, or
    // reprograms it: nobody while it is held.
    Board,
};

// The kind of an exported call; none for a name the table lacks.
std::optional<CallKind> FindCallKind(std::string_view function);
// The same, with a name the table lacks taken as Board (refused while held).
CallKind KindOfCall(std::string_view function);

} // namespace tq8
