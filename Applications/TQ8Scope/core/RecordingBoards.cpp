#include "RecordingBoards.h"

#include <algorithm>
#include <vector>

#include <QWidget>

#include "CMainDoc.h"
#include "CVltHub6Mgr.h"
#include "ErrorBox.h"

namespace {
constexpr wchar_t kRecordingText[] = L"this device is currently in a data recording";

// The boards with a document that record or acquire and whose clock set holds.
template <typename Holds>
CDeviceManagerTQ8::HandleList BusyBoardsWhose(const CDeviceManagerTQ8& devices, const CVltHub6Mgr* units,
                                              Holds holds)
{
    CDeviceManagerTQ8::HandleList boards, busy;
    devices.GetDevicesWithDocument(boards);
    for (TQ8_HANDLE board : boards)
        if (IsBoardBusy(devices, board) && holds(ClockSetOf(devices, units, board)))
            busy.push_back(board);
    return busy;
}
} // namespace

int32_t UnitOfBoard(const CVltHub6Mgr* units, TQ8_HANDLE board)
{
    std::vector<int32_t> ids;
    if (units)
        units->GetInstanceIds(ids);
    for (int32_t id : ids)
        if (units->FindInstance(id)->FindOutputOfDevice(board) != -1)
            return id;
    return 0;
}

bool IsBoardBusy(const CDeviceManagerTQ8& devices, TQ8_HANDLE board)
{
    const CMainDoc* doc = devices.GetDocument(board);
    return doc && !doc->IsIdle();
}

CDeviceManagerTQ8::HandleList TakeOutBusyBoards(const CDeviceManagerTQ8& devices, CDeviceManagerTQ8::HandleList& boards)
{
    CDeviceManagerTQ8::HandleList taken;
    std::erase_if(boards, [&](TQ8_HANDLE board) {
        if (!IsBoardBusy(devices, board))
            return false;
        if (std::find(taken.begin(), taken.end(), board) == taken.end())
            taken.push_back(board);
        return true;
    });
    return taken;
}

ClockSet ClockSetOf(const CDeviceManagerTQ8& devices, const CVltHub6Mgr* units, TQ8_HANDLE board)
{
    ClockSet set;
    set.board = board;
    const int32_t source = GetAdcClockSourceTQ8(board, 1);
    TQ8_HANDLE onExternal = source == TQ8_CLOCK_EXTERNAL ? board : nullptr;
    if (source == TQ8_CLOCK_SLAVE1 || source == TQ8_CLOCK_SLAVE2) {
        set.master = devices.GetMaster(board);
        if (set.master && GetAdcClockSourceTQ8(set.master, 1) == TQ8_CLOCK_EXTERNAL)
            onExternal = set.master;
    }
    if (onExternal)
        set.unit = UnitOfBoard(units, onExternal);
    return set;
}

CDeviceManagerTQ8::HandleList BusyBoardsOn(const CDeviceManagerTQ8& devices, const CVltHub6Mgr* units,
                                           TQ8_HANDLE board, bool withSelf)
{
    return BusyBoardsWhose(devices, units, [&](const ClockSet& set) {
        return board && ((withSelf && set.board == board) || set.master == board);
    });
}

CDeviceManagerTQ8::HandleList BusyBoardsOnUnit(const CDeviceManagerTQ8& devices, const CVltHub6Mgr& units,
                                               int32_t unitId)
{
    return BusyBoardsWhose(devices, &units, [&](const ClockSet& set) { return unitId != 0 && set.unit == unitId; });
}

BoardClock BoardClockOf(const CVltHub6Mgr* units, TQ8_HANDLE board)
{
    BoardClock clock;
    clock.source = GetAdcClockSourceTQ8(board, 1);
    clock.reference = GetInternalAdcClockReferenceTQ8(board, 1);
    clock.pllDisabled = _GetPllDisableTQ8(board, 1);
    clock.divider1 = GetExtClockDivider1TQ8(board, 1);
    clock.divider2 = GetExtClockDivider2TQ8(board, 1);
    GetInternalAdcClockRateTQ8(board, &clock.internal, 1);
    GetExternalClockRateTQ8(board, &clock.external, 1);
    if (clock.source == TQ8_CLOCK_EXTERNAL)
        clock.unit = UnitOfBoard(units, board);
    return clock;
}

BoardClock ResynchronisedClockOf(const CVltHub6Mgr* units, TQ8_HANDLE board)
{
    BoardClock clock = BoardClockOf(units, board);
    ++clock.synchronisations;
    return clock;
}

CDeviceManagerTQ8::HandleList BusyBoardsAgainst(const CDeviceManagerTQ8& devices, const CVltHub6Mgr* units,
                                                TQ8_HANDLE board, const BoardClock& after)
{
    if (!board || after == BoardClockOf(units, board))
        return {};
    return BusyBoardsOn(devices, units, board, true);
}

std::wstring ClockChangeRefusal(const CDeviceManagerTQ8& devices, const CVltHub6Mgr* units, TQ8_HANDLE board,
                                const BoardClock& after, const wchar_t* separator)
{
    return BusyBoardsText(devices, BusyBoardsAgainst(devices, units, board, after), separator);
}

std::wstring BusyBoardsText(const CDeviceManagerTQ8& devices, const CDeviceManagerTQ8::HandleList& boards,
                            const wchar_t* separator)
{
    std::wstring text;
    for (TQ8_HANDLE board : boards) {
        const CMainDoc* doc = devices.GetDocument(board);
        std::wstring line;
        if (doc && doc->IsRecording())
            line = ErrorBoxNamePrefix(board) + kRecordingText;
        else
            FormatDeviceErrorText(line, TQ8_ERR_BUSY, nullptr, board);
        text += (text.empty() ? L"" : separator) + line;
    }
    return text;
}
