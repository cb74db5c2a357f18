#pragma once
// Boards that a recording or an acquisition holds, and what each of them
// samples on: what would change one from outside its own pages (a sync
// unit's rate, a settings copy, its master's clock) leaves it as it is until
// it is idle again, and says which board was left and why.
#include <cstdint>
#include <string>

#include "CDeviceManagerTQ8.h"

class CVltHub6Mgr;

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
ClockSet ClockSetOf(const CDeviceManagerTQ8& devices, const CVltHub6Mgr* units, TQ8_HANDLE board);
// The boards that record or acquire and whose clock set holds the board
// (itself included only when withSelf).
CDeviceManagerTQ8::HandleList BusyBoardsOn(const CDeviceManagerTQ8& devices, const CVltHub6Mgr* units,
                                           TQ8_HANDLE board, bool withSelf);
// The boards that record or acquire on the unit's clock.
CDeviceManagerTQ8::HandleList BusyBoardsOnUnit(const CDeviceManagerTQ8& devices, const CVltHub6Mgr& units,
                                               int32_t unitId);
// Each board's name and why it is busy (it records, or it acquires),
// separated; empty for none.
std::wstring BusyBoardsText(const CDeviceManagerTQ8& devices, const CDeviceManagerTQ8::HandleList& boards,
                            const wchar_t* separator);
