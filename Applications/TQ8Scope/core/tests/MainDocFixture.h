#pragma once
// Board documents on simulated boards, with what they show recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CDeviceManagerTQ8.h"
#include "CMainDoc.h"
#include "DocTestSupport.h"
#include "MessageBox.h"

namespace doc_test {

// Records what the document would show in the status bar.
class TestDoc : public CMainDoc {
public:
    using CMainDoc::CMainDoc;
    std::vector<std::wstring> texts;
    std::vector<int> hints;

    size_t CountTexts(const std::wstring& prefix) const
    {
        return size_t(std::count_if(texts.begin(), texts.end(),
                                    [&](const std::wstring& t) { return t.rfind(prefix, 0) == 0; }));
    }

    void ShowStatusText(const std::wstring& text, unsigned) override { texts.push_back(text); }
    void UpdateAllViews(int hint, void* object, IDocView* sender) override
    {
        hints.push_back(hint);
        CMainDoc::UpdateAllViews(hint, object, sender);
    }
};

class MainDocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        TQ8Sim_Reset();
        TQ8Sim_SetTimeFactor(doc_test::kFastTime);
        devices = std::make_unique<CDeviceManagerTQ8>();
    }
    void TearDown() override
    {
        docs.clear();
        devices.reset();
        TQ8Sim_Reset();
    }
    TestDoc& NewDoc(CMainApp* app = nullptr)
    {
        TQ8_HANDLE h = devices->ConnectVirtualDevice();
        EXPECT_NE(h, nullptr);
        docs.push_back(std::make_unique<TestDoc>(app, devices.get(), h, docstate::kLimitPlotData));
        return *docs.back();
    }
    TestDoc& NewLocalDoc(const TQ8SIM_BOARD_DESC& desc)
    {
        EXPECT_EQ(TQ8Sim_AddLocalBoard(&desc), 0);
        TQ8_HANDLE h = devices->ConnectLocalDevice(desc.serial);
        EXPECT_NE(h, nullptr);
        docs.push_back(std::make_unique<TestDoc>(nullptr, devices.get(), h, docstate::kLimitPlotData));
        return *docs.back();
    }
    // Makes controller the controller of controlled, in the device manager
    // and in both documents.
    void Control(TestDoc& controller, TestDoc& controlled)
    {
        ASSERT_TRUE(devices->SetController(controlled.GetDeviceHandle(), controller.GetDeviceHandle()));
        controlled.SetControlled(controller.GetDeviceHandle());
        controller.RefreshControllerFlag();
    }
    bool WaitIdle(TestDoc& doc)
    {
        return doc_test::PumpUntil([&] { return !(doc.GetStateFlags() & docstate::kAcquiring); });
    }

public:
    // Also for the forms' tests, whose fixtures are their own.
    // The board's session record for a recording into folder/name, as the
    // recording window builds it; 0 samples: no limit.
    static CRecParamsManager::CDevState& RecordingParams(CRecParamsManager& manager, CMainDoc& doc, uint64_t samples,
                                                        const std::wstring& folder, const std::wstring& name)
    {
        CRecParamsManager::CDevState& state = manager.GetDeviceParams(doc.GetDeviceHandle());
        state.RecParams.RecDurType = samples ? CRecParams::kDurSamples : CRecParams::kDurNoLimit;
        state.RecParams.DurSamples = samples;
        state.RecParams.AcqSamples = 65536;
        state.RecParams.DestFileOpts.Pathname1 = name;
        EXPECT_TRUE(
            state.RecParams.BuildSessionParams(doc.GetDeviceHandle(), manager, state.SessionParams, folder.c_str()));
        return state;
    }
    // The board, ended its recording into path, samples as the file's
    // context says: the same channel count and rate.
    static void ExpectRecordedAsTheBoardSamples(const std::wstring& path, TQ8_HANDLE board)
    {
        TQ8_RECORDED_DATA_INFO info{};
        info.size = sizeof info;
        ASSERT_EQ(GetRecordedDataInfoWTQ8(path.c_str(), &info, nullptr), 0);
        double rate = 0.0;
        ASSERT_EQ(GetEffectiveAcqRateTQ8(board, &rate), 0);
        EXPECT_EQ(int32_t(info.channelCount), GetChannelCountFromChanSelTQ8(GetActiveChannelsTQ8(board, 0)));
        EXPECT_EQ(info.samplingRateMHz, rate);
    }
    // The board records into folder/name until its recording is ended.
    static bool StartRecording(CRecParamsManager& manager, CMainDoc& doc, const std::wstring& folder,
                               const std::wstring& name)
    {
        CRecParamsManager::CDevState& params = RecordingParams(manager, doc, 0, folder, name);
        return doc.CreateRecordingSession(manager, params) && doc.ArmRecordingSession();
    }

protected:

    vlt::MessageBoxRecorder boxes;
    std::unique_ptr<CDeviceManagerTQ8> devices;
    std::vector<std::unique_ptr<TestDoc>> docs;
};


} // namespace doc_test
