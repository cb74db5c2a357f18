#include "CallKinds.h"

#include <string_view>
#include <unordered_map>

namespace tq8 {

namespace {

using K = CallKind;

struct Row {
    std::string_view function;
    CallKind kind;
};

// Every call of TQ8_64.h, in its order. Where an argument makes a call
// another kind, its entry point says so (a standby, a statistics reset, a
// dump with time-stamp files).
constexpr Row kCalls[] = {
    // Connection and handles
    {"GetDeviceCountTQ8", K::Query},
    {"ConnectToDeviceTQ8", K::Query},
    {"ConnectToVirtualDeviceTQ8", K::Query},
    {"ConnectToRemoteDeviceWTQ8", K::Query},
    {"ConnectToRemoteVirtualDeviceWTQ8", K::Query},
    {"GetRemoteDeviceCountWTQ8", K::Query},
    {"DisconnectFromDeviceTQ8", K::Query},
    {"DuplicateHandleTQ8", K::Query},
    {"IsHandleValidTQ8", K::Query},
    {"IsDeviceRemoteTQ8", K::Query},
    {"IsDeviceVirtualTQ8", K::Query},
    {"GetHostServerInfoWTQ8", K::Query},
    {"SendServiceRequestTQ8", K::Query},
    {"FreeServiceResponseTQ8", K::Query},
    {"SetSettingsCallbackTQ8", K::Query},
    // Board info, identity and names
    {"GetSerialNumberTQ8", K::Query},
    {"GetBoardNameWTQ8", K::Query},
    {"GetBoardRevisionTQ8", K::Query},
    {"GetBoardFeaturesTQ8", K::Query},
    {"IsFixedLogicPackagePresentTQ8", K::Query},
    {"GetInputChannelFlagsTQ8", K::Query},
    {"GetMasterSlaveConfigurationTQ8", K::Query},
    {"GetSyncConfigurationTQ8", K::Query},
    {"GetExtTriggerConfigurationTQ8", K::Query},
    {"GetInputChannelConfigurationTQ8", K::Query},
    {"GetZabFpgaTypeTQ8", K::Query},
    {"GetVersionTextWTQ8", K::Query},
    {"GetDriverVersionTQ8", K::Query},
    {"GetPciFirmwareVersionTQ8", K::Query},
    {"InIdleModeTQ8", K::Query},
    {"GetEepromDataTQ8", K::Query},
    // Trigger
    {"GetTriggerSourceTQ8", K::Query},
    {"SetTriggerSourceTQ8", K::Change},
    {"GetTriggerModeTQ8", K::Query},
    {"SetTriggerModeTQ8", K::Change},
    {"GetSegmentSizeTQ8", K::Query},
    {"SetSegmentSizeTQ8", K::Change},
    {"GetPreTriggerSamplesTQ8", K::Query},
    {"SetPreTriggerSamplesTQ8", K::Change},
    {"GetTriggerDelaySamplesTQ8", K::Query},
    {"SetTriggerDelaySamplesTQ8", K::Change},
    {"GetTriggerLevelATQ8", K::Query},
    {"SetTriggerLevelATQ8", K::Change},
    {"GetTriggerLevelBTQ8", K::Query},
    {"SetTriggerLevelBTQ8", K::Change},
    {"GetTriggerDirectionATQ8", K::Query},
    {"SetTriggerDirectionATQ8", K::Change},
    {"GetTriggerDirectionBTQ8", K::Query},
    {"SetTriggerDirectionBTQ8", K::Change},
    {"GetTriggerDirectionExtTQ8", K::Query},
    {"IssueSoftwareTriggerTQ8", K::Own},
    // Clocks
    {"GetAdcClockSourceTQ8", K::Query},
    {"SetAdcClockSourceTQ8", K::Change},
    {"GetInternalAdcClockRateTQ8", K::Query},
    {"SetInternalAdcClockRateTQ8", K::Change},
    {"GetInternalAdcClockReferenceTQ8", K::Query},
    {"SetInternalAdcClockReferenceTQ8", K::Change},
    {"GetExternalClockRateTQ8", K::Query},
    {"SetExternalClockRateTQ8", K::Change},
    {"GetExtClockDivider1TQ8", K::Query},
    {"GetExtClockDivider2TQ8", K::Query},
    {"SetExtClockDividersTQ8", K::Change},
    {"GetPostAdcClockDividerTQ8", K::Query},
    {"GetActualAdcAcqRateTQ8", K::Query},
    {"GetEffectiveAcqRateTQ8", K::Query},
    {"GetAdcInterleaveEnableTQ8", K::Query},
    {"GetFpgaSlaveEnableTQ8", K::Query},
    {"_GetPllDisableTQ8", K::Query},
    {"_SetPllDisableTQ8", K::Change},
    {"GetAutoDcmResetOverrideTQ8", K::Query},
    {"SetAutoDcmResetOverrideTQ8", K::Change},
    {"SyncFirmwareToAdcClockTQ8", K::Board},
    {"SynchronizeAdcsTQ8", K::Board},
    {"ResyncClockOutputsTQ8", K::Board},
    {"GetPllLockStatusTQ8", K::Query},
    // Data, channels, memory region, digital I/O
    {"GetActiveChannelsTQ8", K::Query},
    {"SetActiveChannelsTQ8", K::Change},
    {"GetChannelCountFromChanSelTQ8", K::Query},
    {"GetPhysChanNumFromChanSelIdxTQ8", K::Query},
    {"GetMaxSampleCountForActiveChanSelTQ8", K::Query},
    {"SetActiveMemoryRegionTQ8", K::Change},
    {"GetActiveMemoryRegionTQ8", K::Query},
    {"GetSampleCountTQ8", K::Query},
    {"GetStartSampleTQ8", K::Query},
    {"GetInputVoltageRangeVoltsCh1TQ8", K::Query},
    {"GetInputVoltageRangeVoltsCh2TQ8", K::Query},
    {"GetInputVoltageRangeVoltsCh3TQ8", K::Query},
    {"GetInputVoltageRangeVoltsCh4TQ8", K::Query},
    {"GetRouteToSdram2EnableTQ8", K::Query},
    {"SetRouteToSdram2EnableTQ8", K::Change},
    {"GetDigitalIoEnableTQ8", K::Query},
    {"SetDigitalIoEnableTQ8", K::Change},
    {"GetDigitalIoModeTQ8", K::Query},
    {"SetDigitalIoModeTQ8", K::Change},
    {"GetOperatingModeTQ8", K::Query},
    // DC offset
    {"GetDcOffsetCh1TQ8", K::Query},
    {"GetDcOffsetCh2TQ8", K::Query},
    {"GetDcOffsetCh3TQ8", K::Query},
    {"GetDcOffsetCh4TQ8", K::Query},
    {"SetDcOffsetCh1TQ8", K::Change},
    {"SetDcOffsetCh2TQ8", K::Change},
    {"SetDcOffsetCh3TQ8", K::Change},
    {"SetDcOffsetCh4TQ8", K::Change},
    {"CenterSignalTQ8", K::Board}, // it acquires
    // ZAB
    {"GetZabBoardNumberTQ8", K::Query},
    {"SetZabBoardNumberTQ8", K::Change},
    {"GetZabConfigurationTQ8", K::Query},
    {"SetZabConfigurationTQ8", K::Change},
    {"GetZabClockTQ8", K::Query},
    {"SetZabClockTQ8", K::Change},
    // Time-stamps
    {"GetTimestampModeTQ8", K::Query},
    {"SetTimestampModeTQ8", K::Change},
    {"GetTimestampCounterModeTQ8", K::Query},
    {"SetTimestampCounterModeTQ8", K::Change},
    {"GetTimestampFifoDepthTQ8", K::Query},
    {"GetTimestampAvailabilityTQ8", K::Query},
    {"GetTimestampOverflowFlagTQ8", K::Query},
    {"ReadTimestampDataTQ8", K::Timestamps},
    {"ResetTimestampFifoTQ8", K::Board},
    {"ResetTimestampCounterTQ8", K::Board},
    // FPGA processing
    {"GetBoardProcessingEnableTQ8", K::Query},
    {"SetBoardProcessingEnableTQ8", K::Change},
    {"SetBoardProcessingParamTQ8", K::Change},
    {"FLPC2_SetDecimationFactorTQ8", K::Change},
    {"FLPC2_SetNcoFrequencyTQ8", K::Change},
    {"FLPC4_GetFftSizeLimitsTQ8", K::Query},
    {"FLPC4_SetFftSizeTQ8", K::Change},
    {"FLPC4_SetMagnitudeSquaredEnableTQ8", K::Change},
    {"FLPC4_SetZeroPadPointsTQ8", K::Change},
    {"FLPC5_LoadCoefficientsTQ8", K::Change},
    {"FLPC6_LoadCoefficientsCh1TQ8", K::Change},
    {"FLPC6_LoadCoefficientsCh2TQ8", K::Change},
    // Acquisition, operating mode and settings as a whole
    {"AcquireToBoardRamTQ8", K::Board},
    {"AcquireToZabTQ8", K::Board},
    {"TransferSampleRamToZabTQ8", K::Board},
    {"SetOperatingModeTQ8", K::Board}, // standby: K::Standby
    {"GetSamplesCompleteFlagTQ8", K::Query},
    {"GetFifoFullFlagTQ8", K::Query},
    {"SetPowerupDefaultsTQ8", K::Change},
    {"RewriteHardwareSettingsTQ8", K::Board},
    {"CopyHardwareSettingsTQ8", K::Change},
    {"LoadSettingsFromFileXmlWTQ8", K::Change},
    {"GetSettingsFileErrorWTQ8", K::Query},
    {"GetSettingsStringErrorATQ8", K::Query},
    {"SaveSettingsToFileXmlWTQ8", K::Query},
    {"SaveSettingsToStringXmlATQ8", K::Query},
    {"LoadSettingsFromStringXmlATQ8", K::Change},
    // Sample memory, DMA buffers and saves
    {"GetSampleRamSizeTQ8", K::Query},
    {"ReadSampleRamBufTQ8", K::Board},
    {"ReadSampleRamFastTQ8", K::Board},
    {"GetPciAcquisitionDataFastTQ8", K::Board},
    {"WaitForTransferCompleteTQ8", K::Query}, // the caller's own transfer
    {"AllocateDmaBufferTQ8", K::Query},
    {"FreeDmaBufferTQ8", K::Query},
    {"InitRecordedDataInfoTQ8", K::Query},
    {"ReadSampleRamFileBufTQ8", K::Board},
    {"ReadSampleRamFileFastTQ8", K::Board},
    {"_DumpRawDataTQ8", K::Query}, // with time-stamp files: K::Timestamps
    {"GetFileWriteErrorWTQ8", K::Query},
    // Recording sessions
    {"CreateRecordingSessionTQ8", K::Board},
    {"GetRecordingSessionErrorWTQ8", K::Query},
    {"GetRecordingTransferSamplesTQ8", K::Query},
    {"ArmRecordingSessionTQ8", K::Board},
    {"GetRecordingSnapshotTQ8", K::Query},
    {"GetRecordingSessionProgressTQ8", K::Query},
    {"AbortRecordingSessionTQ8", K::Query},
    {"GetRecordingSessionOutFlagsTQ8", K::Query},
    {"DeleteRecordingSessionTQ8", K::Query},
    // Recorded data files and their context files
    {"GetRecordedDataInfoWTQ8", K::Query},
    {"OpenVrdcFileWTQ8", K::Query},
    {"GetVrdcFileErrorWTQ8", K::Query},
    {"EnumVrdcItemsWTQ8", K::Query},
    {"GetVrdcItemWTQ8", K::Query},
    {"CloseVrdcFileTQ8", K::Query},
    // Configuration EEPROM and registers
    {"ValidateConfigEepromTQ8", K::Query},
    {"InternReadConfigEepromTQ8", K::Query},
    {"InternWriteConfigEepromTQ8", K::Board},
    {"RefreshLocalRegisterCacheTQ8", K::Board},
    {"GetRegSetTQ8", K::Query},
    {"WriteAdcRegTQ8", K::Board},
    {"ReadClockGenRegTQ8", K::Query},
    {"WriteClockGenRegTQ8", K::Board},
    {"ReadDeviceRegTQ8", K::Query},
    {"WriteDeviceRegTQ8", K::Board},
    {"_RawRegReadTQ8", K::Query},
    {"_RawRegWriteTQ8", K::Board},
    {"_SetAdcChanOffsetAdjTQ8", K::Board},
    {"WriteRegExternalTriggerClockIDelay", K::Board},
    // Firmware
    {"QueryFirmwareVersionInfoWTQ8", K::Query},
    {"UploadFirmwareWTQ8", K::Board},
    {"GetJtagIdCodesATQ8", K::Board}, // the scan port an upload drives
    // Calibration, driver statistics, errors and memory
    {"CalibrateAdcTQ8", K::Board},
    {"GetDriverStatsTQ8", K::Query}, // a reset: K::Board
    {"GetErrorTextWTQ8", K::Query},
    {"FreeMemoryTQ8", K::Query},
};

const std::unordered_map<std::string_view, CallKind>& Table()
{
    static const std::unordered_map<std::string_view, CallKind> table = [] {
        std::unordered_map<std::string_view, CallKind> t;
        for (const Row& row : kCalls)
            t.emplace(row.function, row.kind);
        return t;
    }();
    return table;
}

} // namespace

std::optional<CallKind> FindCallKind(std::string_view function)
{
    const auto found = Table().find(function);
    return found != Table().end() ? std::optional<CallKind>(found->second) : std::nullopt;
}

CallKind KindOfCall(std::string_view function)
{
    return FindCallKind(function).value_or(CallKind::Board);
}

} // namespace tq8
