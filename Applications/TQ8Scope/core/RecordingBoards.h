#pragma once
// Boards that a recording holds: what would change one from outside its own
// pages (a sync unit's rate, a settings copy) leaves it as it is until its
// recording ends, and says which board was left and why.
#include <string>

#include "CDeviceManagerTQ8.h"

// The boards of the list whose documents record.
CDeviceManagerTQ8::HandleList RecordingBoardsAmong(const CDeviceManagerTQ8& devices,
                                                   const CDeviceManagerTQ8::HandleList& boards);
// Takes the boards whose documents record out of the list; those taken.
CDeviceManagerTQ8::HandleList TakeOutRecordingBoards(const CDeviceManagerTQ8& devices,
                                                     CDeviceManagerTQ8::HandleList& boards);
// Each board's name and that it records, separated; empty for none.
std::wstring RecordingBoardsText(const CDeviceManagerTQ8::HandleList& boards, const wchar_t* separator);
