#pragma once
// The board calls of the board-hold sequence (BoardHoldSequenceTest), shared
// with its second program (BoardHoldPeerMain): each would change the board's
// settings record or reprogram the board, with a value drawn from pick.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TQ8_64.h"

namespace board_hold {

struct ChangeCall {
    const char* name;
    // Reprograms whatever the record says, so a hold refuses it always; the
    // others pass when they give every field its current value.
    bool always;
    // other: a handle of another board (copies and loads take its settings).
    int32_t (*run)(TQ8_HANDLE h, TQ8_HANDLE other, uint32_t pick);
};

// A value of [lo, hi] other than now.
inline int32_t Other(int64_t now, int32_t lo, int32_t hi, uint32_t pick)
{
    const int32_t v = lo + static_cast<int32_t>(pick % static_cast<uint32_t>(hi - lo + 1));
    return v != now ? v : v == hi ? lo : v + 1;
}

// Whether the value the last call of a single setting drew (from pick
// alone) was the one the board had; true for the others, which may change
// nothing.
inline thread_local bool g_drawnWasCurrent = true;

inline int32_t Drawn(int64_t now, int32_t lo, int32_t hi, uint32_t pick)
{
    const int32_t v = lo + static_cast<int32_t>(pick % static_cast<uint32_t>(hi - lo + 1));
    g_drawnWasCurrent = v == now;
    return v;
}

template <int32_t (*Get)(TQ8_HANDLE, int32_t), int32_t (*Set)(TQ8_HANDLE, int32_t), int32_t Lo, int32_t Hi>
int32_t ChangeInt(TQ8_HANDLE h, TQ8_HANDLE, uint32_t pick)
{
    return Set(h, Drawn(Get(h, 1), Lo, Hi, pick));
}

template <uint32_t (*Get)(TQ8_HANDLE, int32_t), int32_t (*Set)(TQ8_HANDLE, uint32_t), int32_t Lo, int32_t Hi>
int32_t ChangeUInt(TQ8_HANDLE h, TQ8_HANDLE, uint32_t pick)
{
    return Set(h, static_cast<uint32_t>(Drawn(Get(h, 1), Lo, Hi, pick)));
}

inline int32_t ChangeRate(TQ8_HANDLE h, TQ8_HANDLE, uint32_t pick)
{
    double now = 0;
    GetInternalAdcClockRateTQ8(h, &now, 1);
    return SetInternalAdcClockRateTQ8(h, 100.0 * Drawn(std::llround(now / 100), 5, 15, pick));
}

inline int32_t ChangeRegion(TQ8_HANDLE h, TQ8_HANDLE, uint32_t pick)
{
    return SetActiveMemoryRegionTQ8(h, 128u * (1 + pick % 8192), 16u * (pick % 64));
}

inline std::string SettingsText(TQ8_HANDLE h)
{
    char* text = nullptr;
    const int32_t rc = SaveSettingsToStringXmlATQ8(h, 0, &text);
    std::string xml = rc == TQ8_OK && text != nullptr ? text : "";
    FreeMemoryTQ8(text);
    return xml;
}

// A digest of a text (settings, register images) that both programs
// compute alike, small enough to travel as a signed number.
inline int64_t Digest(const std::string& text)
{
    return static_cast<int64_t>(std::hash<std::string>()(text) >> 2);
}

inline const std::vector<ChangeCall>& ChangeCalls()
{
    static const std::vector<ChangeCall> calls = {
        {"SetTriggerSource", false, ChangeInt<GetTriggerSourceTQ8, SetTriggerSourceTQ8, 0, 4>},
        {"SetTriggerMode", false, ChangeInt<GetTriggerModeTQ8, SetTriggerModeTQ8, 0, 1>},
        {"SetTriggerLevelA", false, ChangeInt<GetTriggerLevelATQ8, SetTriggerLevelATQ8, 0, 255>},
        {"SetTriggerDirectionA", false, ChangeInt<GetTriggerDirectionATQ8, SetTriggerDirectionATQ8, 0, 1>},
        {"SetPreTriggerSamples", false, ChangeUInt<GetPreTriggerSamplesTQ8, SetPreTriggerSamplesTQ8, 0, 4096>},
        {"SetTriggerDelaySamples", false, ChangeUInt<GetTriggerDelaySamplesTQ8, SetTriggerDelaySamplesTQ8, 0, 4096>},
        {"SetActiveChannels", false, ChangeInt<GetActiveChannelsTQ8, SetActiveChannelsTQ8, 0, 11>},
        {"SetInternalAdcClockRate", false, ChangeRate},
        {"SetActiveMemoryRegion", false, ChangeRegion},
        {"SetDcOffsetCh1", false, ChangeInt<GetDcOffsetCh1TQ8, SetDcOffsetCh1TQ8, 0, 4095>},
        {"SetTimestampMode", false, ChangeInt<GetTimestampModeTQ8, SetTimestampModeTQ8, 0, 3>},
        {"SetDigitalIoEnable", false, ChangeInt<GetDigitalIoEnableTQ8, SetDigitalIoEnableTQ8, 0, 1>},
        {"_SetPllDisable", false, ChangeInt<_GetPllDisableTQ8, _SetPllDisableTQ8, 0, 1>},
        {"SetBoardProcessingParam", false,
         [](TQ8_HANDLE h, TQ8_HANDLE, uint32_t pick) {
             return SetBoardProcessingParamTQ8(h, static_cast<uint16_t>(pick % 16), static_cast<uint16_t>(1 + pick % 999));
         }},
        {"SetPowerupDefaults", false, [](TQ8_HANDLE h, TQ8_HANDLE, uint32_t) { return SetPowerupDefaultsTQ8(h); }},
        {"CopyHardwareSettings", false,
         [](TQ8_HANDLE h, TQ8_HANDLE other, uint32_t) { return CopyHardwareSettingsTQ8(h, other); }},
        {"LoadSettingsFromStringXml", false,
         [](TQ8_HANDLE h, TQ8_HANDLE other, uint32_t) {
             return LoadSettingsFromStringXmlATQ8(h, 0, SettingsText(other).c_str());
         }},
        {"RewriteHardwareSettings", true, [](TQ8_HANDLE h, TQ8_HANDLE, uint32_t) { return RewriteHardwareSettingsTQ8(h); }},
        // On a remote board, the client's copy of the settings taken anew.
        {"RefreshLocalRegisterCache", false,
         [](TQ8_HANDLE h, TQ8_HANDLE, uint32_t) { return RefreshLocalRegisterCacheTQ8(h, 1); }},
        {"SyncFirmwareToAdcClock", true, [](TQ8_HANDLE h, TQ8_HANDLE, uint32_t) { return SyncFirmwareToAdcClockTQ8(h, 1); }},
        {"_SetAdcChanOffsetAdj", true,
         [](TQ8_HANDLE h, TQ8_HANDLE, uint32_t pick) {
             return _SetAdcChanOffsetAdjTQ8(h, static_cast<int32_t>(pick % 2), static_cast<int32_t>(pick % 7) - 3);
         }},
        {"CalibrateAdc", true, [](TQ8_HANDLE h, TQ8_HANDLE, uint32_t pick) { return CalibrateAdcTQ8(h, pick % 2); }},
    };
    return calls;
}

// A call beside the settings, as the board-hold sequence makes it: a memory
// read, a standby, a software trigger, an EEPROM word written with its own
// value, time-stamps read ("stamps") or drained one at a time as the
// Time-stamps form does ("drain").
inline int32_t BoardOp(TQ8_HANDLE h, const std::string& op)
{
    uint64_t values[64];
    uint32_t count = 0;
    uint16_t word = 0;
    if (op == "read")
        return ReadSampleRamBufTQ8(h, 0, sizeof values, reinterpret_cast<uint8_t*>(values), 0);
    if (op == "standby")
        return SetOperatingModeTQ8(h, TQ8_MODE_STANDBY);
    if (op == "trigger")
        return IssueSoftwareTriggerTQ8(h);
    if (op == "eeprom") {
        const int32_t rc = InternReadConfigEepromTQ8(h, 100, &word);
        return rc != TQ8_OK ? rc : InternWriteConfigEepromTQ8(h, 100, word);
    }
    const uint32_t most = op == "drain" ? 1 : 64;
    int32_t rc = TQ8_OK;
    for (int i = 0; i < 16; ++i)
        if ((rc = ReadTimestampDataTQ8(h, values, most, &count, 1, 0, nullptr)) != TQ8_OK || count < most)
            break;
    return rc;
}

// Calls that change no settings; a remote handle's answer brings the
// board's settings all the same.
inline const std::vector<std::pair<const char*, int32_t (*)(TQ8_HANDLE)>>& QueryCalls()
{
    static const std::vector<std::pair<const char*, int32_t (*)(TQ8_HANDLE)>> calls = {
        {"IssueSoftwareTrigger", IssueSoftwareTriggerTQ8},
        {"InIdleMode", InIdleModeTQ8},
        {"GetTimestampAvailability", GetTimestampAvailabilityTQ8},
        {"ResetTimestampFifo", ResetTimestampFifoTQ8},
        {"ResetTimestampCounter", ResetTimestampCounterTQ8},
        {"ReadTimestampData",
         [](TQ8_HANDLE h) {
             uint64_t values[16];
             uint32_t count = 0;
             return ReadTimestampDataTQ8(h, values, 16, &count, 0, 0, nullptr);
         }},
        {"ReadSampleRamFileBuf",
         [](TQ8_HANDLE h) {
             TQ8_FILE_WRITE_PARAMS files{};
             files.Fwp_ss = sizeof files;
             files.Fwp_flags = TQ8_FWP_FLAG_DEFAULT;
             files.Fwp_path1 = "C:\\rec\\query.rd8";
             return ReadSampleRamFileBufTQ8(h, 0, 4096, &files);
         }},
    };
    return calls;
}

// A blocking acquisition whose trigger may never come: ended by a standby
// through watch when it has not returned within waitMs, again every waitMs
// (a standby before the acquisition has started ends nothing); standby says
// whether one went out.
inline int32_t BoundedAcquire(TQ8_HANDLE h, TQ8_HANDLE watch, uint32_t count, int waitMs, bool* standby = nullptr)
{
    auto done = std::async(std::launch::async, [h, count] { return AcquireToBoardRamTQ8(h, 0, count, 0, 0); });
    while (done.wait_for(std::chrono::milliseconds(waitMs)) != std::future_status::ready)
        if (SetOperatingModeTQ8(watch, TQ8_MODE_STANDBY) == TQ8_OK && standby != nullptr)
            *standby = true;
    return done.get();
}

// A recording of samples (0: until stopped) into path, with its context
// file (and what flags add), in files of segmentBytes (0: one file).
inline TQ8_REC_SESSION_PARAMS Recording(TQ8_FILE_WRITE_PARAMS& files, const char* path, uint64_t samples,
                                        uint64_t segmentBytes = 0, uint32_t flags = 0)
{
    files = TQ8_FILE_WRITE_PARAMS{};
    files.Fwp_ss = sizeof files;
    files.Fwp_flags = TQ8_FWP_FLAG_DEFAULT | flags;
    files.Fwp_path1 = path;
    files.Fwp_maxseg = segmentBytes;
    TQ8_REC_SESSION_PARAMS params{};
    params.Rsp_ss = sizeof params;
    params.Rsp_flags = TQ8_RSP_FLAGS_TO_HOST;
    params.Rsp_acqSamples = 65536;
    params.Rsp_samplesToRecord = samples;
    params.Rsp_fileWrite = &files;
    return params;
}

// Create and arm; the session (null when refused) in session.
inline int32_t StartRecording(TQ8_HANDLE h, const std::string& path, uint64_t samples, TQ8_REC_SESSION& session,
                              uint64_t segmentBytes = 0, uint32_t flags = 0)
{
    TQ8_FILE_WRITE_PARAMS files{};
    const TQ8_REC_SESSION_PARAMS params = Recording(files, path.c_str(), samples, segmentBytes, flags);
    session = nullptr;
    int32_t rc = CreateRecordingSessionTQ8(h, &params, &session);
    if (rc == TQ8_OK && (rc = ArmRecordingSessionTQ8(session)) != TQ8_OK) {
        DeleteRecordingSessionTQ8(session);
        session = nullptr;
    }
    return rc;
}

// A firmware upload on a handle of its own, on a thread: it holds its board
// (Holding) from its first progress report to the one that ends its
// start-up wait, and no longer once the call has returned.
struct BackgroundUpload {
    TQ8_HANDLE handle = nullptr;
    std::thread thread;
    std::atomic<bool> inside{false};
    std::atomic<bool> over{false};
    std::atomic<bool> done{false};
    std::atomic<int32_t> rc{TQ8_OK};

    bool Holding() const { return inside && !over && !done; }

    // TQ8_OK once under way, else the call's result.
    int32_t Start(TQ8_HANDLE board, const std::wstring& package)
    {
        End();
        if (const int32_t rc = DuplicateHandleTQ8(board, &handle); rc != TQ8_OK)
            return rc;
        inside = false;
        over = false;
        done = false;
        thread = std::thread([this, package] {
            uint32_t out = 0;
            const auto progress = [](TQ8_HANDLE, void* context, uint32_t, uint32_t, int32_t file, uint32_t wait) {
                auto& upload = *static_cast<BackgroundUpload*>(context);
                upload.inside = true;
                upload.over = upload.over || (file == 0 && wait == 0);
            };
            rc = UploadFirmwareWTQ8(handle, package.c_str(), 0, &out, progress, this);
            done = true;
        });
        while (!inside && !done)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return done ? rc.load() : TQ8_OK;
    }
    ~BackgroundUpload() { End(); }
    void End()
    {
        if (thread.joinable())
            thread.join();
        if (handle != nullptr)
            DisconnectFromDeviceTQ8(handle);
        handle = nullptr;
    }
};
// Status and samples recorded; status 0 when the poll fails.
inline TQ8_REC_SESSION_PROGRESS Poll(TQ8_REC_SESSION session)
{
    TQ8_REC_SESSION_PROGRESS progress{};
    progress.Rpr_ss = sizeof progress;
    if (GetRecordingSessionProgressTQ8(session, &progress, 0) != TQ8_OK)
        progress.Rpr_status = 0;
    FreeMemoryTQ8(progress.Rpr_errorText);
    progress.Rpr_errorText = nullptr;
    return progress;
}

} // namespace board_hold
