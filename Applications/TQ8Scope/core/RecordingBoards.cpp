#include "RecordingBoards.h"

#include <algorithm>

#include <QWidget>

#include "CMainDoc.h"
#include "ErrorBox.h"

namespace {
constexpr wchar_t kRecordingText[] = L"this device is currently in a data recording";

bool Records(const CDeviceManagerTQ8& devices, TQ8_HANDLE board)
{
    const CMainDoc* doc = devices.GetDocument(board);
    return doc && doc->IsRecording();
}
} // namespace

CDeviceManagerTQ8::HandleList RecordingBoardsAmong(const CDeviceManagerTQ8& devices,
                                                   const CDeviceManagerTQ8::HandleList& boards)
{
    CDeviceManagerTQ8::HandleList recording;
    for (TQ8_HANDLE board : boards)
        if (Records(devices, board) && std::find(recording.begin(), recording.end(), board) == recording.end())
            recording.push_back(board);
    return recording;
}

CDeviceManagerTQ8::HandleList TakeOutRecordingBoards(const CDeviceManagerTQ8& devices,
                                                     CDeviceManagerTQ8::HandleList& boards)
{
    CDeviceManagerTQ8::HandleList taken = RecordingBoardsAmong(devices, boards);
    std::erase_if(boards, [&](TQ8_HANDLE board) { return Records(devices, board); });
    return taken;
}

std::wstring RecordingBoardsText(const CDeviceManagerTQ8::HandleList& boards, const wchar_t* separator)
{
    std::wstring text;
    for (TQ8_HANDLE board : boards)
        text += (text.empty() ? L"" : separator) + ErrorBoxNamePrefix(board) + kRecordingText;
    return text;
}
