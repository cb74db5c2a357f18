#pragma once
// Boards that a recording or an acquisition holds, and what each of them
// samples on: what would change one from outside its own pages (a sync
// unit's rate, a settings copy, its master's clock) leaves it as it is until
// it is idle again, and says which board was left and why.
#include <cstdint>
#include <string>

#include "CDeviceManagerTQ8.h"

class CVltHub6Mgr;

// The board's document records or acquires, from the ask of its start on.
bool IsBoardBusy(const CDeviceManagerTQ8& devices, TQ8_HANDLE board);
// Takes the boards whose documents record or acquire out of the list; those taken.
CDeviceManagerTQ8::HandleList TakeOutBusyBoards(const CDeviceManagerTQ8& devices, CDeviceManagerTQ8::HandleList& boards);

// What a board samples on: the board, the master whose clock it takes
// ("Slave #1", "Slave #2"; null otherwise) and the unit whose clock it or
// that master takes on "External clock" while bound (0 for none).
struct ClockSet {
    TQ8_HANDLE board = nullptr;
    TQ8_HANDLE master = nullptr;
    int32_t unit = 0;
};
// The unit whose output holds the board; 0 for none.
int32_t UnitOfBoard(const CVltHub6Mgr* units, TQ8_HANDLE board);
ClockSet ClockSetOf(const CDeviceManagerTQ8& devices, const CVltHub6Mgr* units, TQ8_HANDLE board);
// The boards that record or acquire and whose clock set holds the board
// (itself included only when withSelf).
CDeviceManagerTQ8::HandleList BusyBoardsOn(const CDeviceManagerTQ8& devices, const CVltHub6Mgr* units,
                                           TQ8_HANDLE board, bool withSelf);
// The boards that record or acquire on the unit's clock.
CDeviceManagerTQ8::HandleList BusyBoardsOnUnit(const CDeviceManagerTQ8& devices, const CVltHub6Mgr& units,
                                               int32_t unitId);
// What a board's ADC clock is made of, as one record: a change of any part
// (a synchronisation counts one up) moves the clock that the board and the
// slaves on it sample on.
struct BoardClock {
    int32_t source = 0;
    int32_t reference = 0;
    int32_t pllDisabled = 0;
    int32_t divider1 = 1;
    int32_t divider2 = 1;
    double internal = 0.0;
    double external = 0.0;
    int32_t unit = 0; // the unit whose clock comes in on "External clock"; 0 for none
    uint32_t synchronisations = 0;
    bool operator==(const BoardClock&) const = default;
};
BoardClock BoardClockOf(const CVltHub6Mgr* units, TQ8_HANDLE board);
// The same after a synchronisation or a reprogramming of its clock.
BoardClock ResynchronisedClockOf(const CVltHub6Mgr* units, TQ8_HANDLE board);
// While the board, or a board on its clock, records or acquires, its clock
// stays as it is: the busy boards when after differs from the board's clock
// now; none otherwise.
CDeviceManagerTQ8::HandleList BusyBoardsAgainst(const CDeviceManagerTQ8& devices, const CVltHub6Mgr* units,
                                                TQ8_HANDLE board, const BoardClock& after);
// The same, each board with the reason, after separator.
std::wstring ClockChangeRefusal(const CDeviceManagerTQ8& devices, const CVltHub6Mgr* units, TQ8_HANDLE board,
                                const BoardClock& after, const wchar_t* separator);
// Each board's name and why it is busy (it records, or it acquires),
// separated; empty for none.
std::wstring BusyBoardsText(const CDeviceManagerTQ8& devices, const CDeviceManagerTQ8::HandleList& boards,
                            const wchar_t* separator);
