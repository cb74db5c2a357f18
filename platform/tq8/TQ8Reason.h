#pragma once
// Taking the reason the library gives for a refusal: the library hands the
// text out for FreeMemoryTQ8, or none. C++ only.
#include <string>

#include "TQ8_64.h"

// The text that call(handle, what, &text) hands out, freed again; empty when
// it gives none. *result, when asked for, takes the call's result.
template <class What>
std::wstring TakeReasonTQ8(int32_t (*call)(TQ8_HANDLE, const What*, wchar_t**), TQ8_HANDLE handle, const What* what,
                           int32_t* result = nullptr)
{
    wchar_t* text = nullptr;
    const int32_t rc = call(handle, what, &text);
    if (result)
        *result = rc;
    std::wstring reason = text ? text : L"";
    FreeMemoryTQ8(text);
    return reason;
}
