// What a recording holds on its board: nothing changes its settings, or
// reprograms it, until the recording has ended.
#include "RecordingFixture.h"

namespace {
using HeldBoardTest = OnBothPaths<RecordingTest>;

std::string ItemOf(const std::string& context, const std::string& name)
{
    const std::string open = "<" + name + ">";
    const size_t at = context.find(open);
    if (at == std::string::npos)
        return {};
    const size_t from = at + open.size();
    return context.substr(from, context.find('<', from) - from);
}

std::string SettingsText(TQ8_HANDLE h)
{
    char* text = nullptr;
    EXPECT_EQ(SaveSettingsToStringXmlATQ8(h, 0, &text), TQ8_OK);
    std::string xml = text != nullptr ? text : "";
    FreeMemoryTQ8(text);
    return xml;
}
} // namespace

TQ8_ON_BOTH_PATHS(HeldBoardTest);

// Another handle of the board, the recording's own handle, a settings copy
// and a settings load are all refused as busy, a setting given its current
// value passes on the recording's handle only; the file is then what its
// context says from its start to its end.
TEST_P(HeldBoardTest, ARecordingBoardKeepsWhatItSamplesAndHowFast)
{
    TQ8_HANDLE h = Board(kSerial);
    TQ8_HANDLE other = Board(kSerial);
    TQ8_HANDLE idle = Board(1700);
    TQ8_HANDLE idleToo = Board(1700);
    ASSERT_EQ(SetInternalAdcClockRateTQ8(h, 1200), TQ8_OK);
    ASSERT_EQ(SetActiveChannelsTQ8(idle, 5), TQ8_OK); // one channel
    ASSERT_EQ(SetInternalAdcClockRateTQ8(idle, 1000), TQ8_OK);
    const std::string idleSettings = SettingsText(idle);
    const int32_t channels = GetChannelCountFromChanSelTQ8(GetActiveChannelsTQ8(h, 0));
    double rate = 0;
    ASSERT_EQ(GetEffectiveAcqRateTQ8(h, &rate), TQ8_OK);

    ASSERT_EQ(TQ8Sim_SetTimeFactor(10), TQ8_OK);
    ASSERT_EQ(TQ8Sim_SetSeed(kSerial, 9), TQ8_OK);
    TQ8_REC_SESSION s = Create(h);
    ASSERT_EQ(ArmRecordingSessionTQ8(s), TQ8_OK);
    for (TQ8_HANDLE by : {other, h}) {
        SCOPED_TRACE(by == h ? "the recording's handle" : "another handle");
        EXPECT_EQ(SetActiveChannelsTQ8(by, 5), TQ8_ERR_BUSY);
        EXPECT_EQ(SetInternalAdcClockRateTQ8(by, 1000), TQ8_ERR_BUSY);
        EXPECT_EQ(SetAdcClockSourceTQ8(by, 1), TQ8_ERR_BUSY);
        EXPECT_EQ(SetExtClockDividersTQ8(by, 2, 1), TQ8_ERR_BUSY);
        EXPECT_EQ(SetSegmentSizeTQ8(by, 4096), TQ8_ERR_BUSY);
        EXPECT_EQ(SetDcOffsetCh1TQ8(by, 100), TQ8_ERR_BUSY);
        EXPECT_EQ(CenterSignalTQ8(by, 0, 128), TQ8_ERR_BUSY);
        EXPECT_EQ(SetPowerupDefaultsTQ8(by), TQ8_ERR_BUSY);
        EXPECT_EQ(CopyHardwareSettingsTQ8(by, idle), TQ8_ERR_BUSY);
        EXPECT_EQ(LoadSettingsFromStringXmlATQ8(by, 0, idleSettings.c_str()), TQ8_ERR_BUSY);
        EXPECT_EQ(RewriteHardwareSettingsTQ8(by), TQ8_ERR_BUSY);
        EXPECT_EQ(RefreshLocalRegisterCacheTQ8(by, 1), TQ8_ERR_BUSY);
        EXPECT_EQ(SetTriggerSourceTQ8(by, 4), TQ8_ERR_BUSY);
        EXPECT_EQ(SetTriggerLevelATQ8(by, 0), TQ8_ERR_BUSY);
        EXPECT_EQ(SetPreTriggerSamplesTQ8(by, 2048), TQ8_ERR_BUSY);
        EXPECT_EQ(SetTimestampModeTQ8(by, 1), TQ8_ERR_BUSY);
        EXPECT_EQ(_SetAdcChanOffsetAdjTQ8(by, 0, 3), TQ8_ERR_BUSY);
        EXPECT_EQ(SyncFirmwareToAdcClockTQ8(by, 1), TQ8_ERR_BUSY);
        EXPECT_EQ(CalibrateAdcTQ8(by, 0), TQ8_ERR_BUSY);
        // Beside reading, only the recording's handle has its trigger, its
        // current values and (it writes none) the time-stamps.
        const int32_t own = by == h ? TQ8_OK : TQ8_ERR_BUSY;
        EXPECT_EQ(SetTriggerSourceTQ8(by, GetTriggerSourceTQ8(by, 1)), own);
        EXPECT_EQ(SetPreTriggerSamplesTQ8(by, GetPreTriggerSamplesTQ8(by, 1)), own);
        EXPECT_EQ(IssueSoftwareTriggerTQ8(by), own);
        uint64_t stamps[4];
        uint32_t count = 0;
        uint16_t word = 0;
        EXPECT_EQ(ReadTimestampDataTQ8(by, stamps, 4, &count, 1, 0, nullptr), own);
        EXPECT_EQ(ReadSampleRamBufTQ8(by, 0, sizeof stamps, reinterpret_cast<uint8_t*>(stamps), 0), TQ8_ERR_BUSY);
        EXPECT_EQ(InternReadConfigEepromTQ8(by, 100, &word), TQ8_OK);
        EXPECT_EQ(InternWriteConfigEepromTQ8(by, 100, word), TQ8_ERR_BUSY);
        wchar_t* why = nullptr;
        EXPECT_EQ(GetErrorTextWTQ8(TQ8_ERR_BUSY, &why, 0, by), TQ8_OK);
        EXPECT_NE(std::wstring(why ? why : L"").find(L": held by a recording of"), std::wstring::npos);
        FreeMemoryTQ8(why);
    }
    // Two handles still change an idle board, and copy from the recording one.
    EXPECT_EQ(SetInternalAdcClockRateTQ8(idle, 800), TQ8_OK);
    EXPECT_EQ(SetActiveChannelsTQ8(idleToo, 6), TQ8_OK);
    EXPECT_EQ(CopyHardwareSettingsTQ8(idleToo, h), TQ8_OK);
    EXPECT_EQ(SetDcOffsetCh1TQ8(idle, 100), TQ8_OK);

    ASSERT_TRUE(WaitFor(s, [](const TQ8_REC_SESSION_PROGRESS& p) { return p.Rpr_samplesRecorded >= 4 * 65536; }));
    EXPECT_EQ(Progress(s).Rpr_status, TQ8_REC_STATUS_RUNNING);
    EXPECT_EQ(AbortRecordingSessionTQ8(s), TQ8_OK);
    const TQ8_REC_SESSION_PROGRESS p = Progress(s);
    EXPECT_EQ(p.Rpr_status, TQ8_REC_STATUS_COMPLETED);
    EXPECT_EQ(DeleteRecordingSessionTQ8(s), TQ8_OK);

    const std::string context = ReadText(m_path + ".vrdc");
    EXPECT_EQ(ItemOf(context, "ChannelCount"), std::to_string(channels)) << context;
    EXPECT_EQ(std::stod(ItemOf(context, "SamplingRateMHz")), rate) << context;
    ASSERT_EQ(p.Rpr_samplesRecorded % 65536, 0u);
    ASSERT_EQ(TQ8Sim_SetTimeFactor(0.001), TQ8_OK);
    const std::vector<uint32_t> blocks(p.Rpr_samplesRecorded / 65536, 65536);
    EXPECT_EQ(ReadFile(m_path), Generated(h, 9, blocks));
    // Ended, the recording holds nothing.
    EXPECT_EQ(SetActiveChannelsTQ8(other, 5), TQ8_OK);
}
