#include "RecordingBoards.h"

#include <algorithm>
#include <vector>

#include <QWidget>

#include "CMainDoc.h"
#include "CVltHub6Mgr.h"
#include "ErrorBox.h"

namespace {
constexpr wchar_t kRecordingText[] = L"this device is currently in a data recording";

bool IsBusy(const CDeviceManagerTQ8& devices, TQ8_HANDLE board)
{
    const CMainDoc* doc = devices.GetDocument(board);
    return doc && (doc->IsRecording() || doc->IsAcquiring());
}

// The unit whose output holds the board; 0 for none.
int32_t UnitOf(const CVltHub6Mgr* units, TQ8_HANDLE board)
{
    std::vector<int32_t> ids;
    if (units)
        units->GetInstanceIds(ids);
    for (int32_t id : ids)
        if (units->FindInstance(id)->FindOutputOfDevice(board) != -1)
            return id;
    return 0;
}

// The boards with a document that record or acquire and whose clock set holds.
template <typename Holds>
CDeviceManagerTQ8::HandleList BusyBoardsWhose(const CDeviceManagerTQ8& devices, const CVltHub6Mgr* units,
                                              Holds holds)
{
    CDeviceManagerTQ8::HandleList boards, busy;
    devices.GetDevicesWithDocument(boards);
    for (TQ8_HANDLE board : boards)
        if (IsBusy(devices, board) && holds(ClockSetOf(devices, units, board)))
            busy.push_back(board);
    return busy;
}
} // namespace

CDeviceManagerTQ8::HandleList TakeOutBusyBoards(const CDeviceManagerTQ8& devices, CDeviceManagerTQ8::HandleList& boards)
{
    CDeviceManagerTQ8::HandleList taken;
    std::erase_if(boards, [&](TQ8_HANDLE board) {
        if (!IsBusy(devices, board))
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
        set.unit = UnitOf(units, onExternal);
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
