#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "CFreqDomainController.h"
#include "FreqDomainFakes.h"

using namespace fd_test;

namespace {

constexpr int kN = 8192;

// Interleaved unsigned 16-bit frames: channel c carries a tone on bin
// bins[c] of a kN-point transform.
std::vector<uint16_t> Tones(const std::vector<int>& bins, uint64_t frames)
{
    std::vector<uint16_t> out;
    out.reserve(frames * bins.size());
    for (uint64_t i = 0; i < frames; ++i)
        for (int bin : bins)
            out.push_back(static_cast<uint16_t>(
                std::lround(32768.0 + 20000.0 * std::sin(2 * std::numbers::pi * bin * double(i) / kN))));
    return out;
}

// One channel of kN frames: mid-scale plus a tone of each amplitude on its bin.
std::vector<uint16_t> Mix(const std::vector<std::pair<int, double>>& tones)
{
    std::vector<uint16_t> x(kN);
    for (int i = 0; i < kN; ++i) {
        double v = 32768.0;
        for (auto [bin, amplitude] : tones)
            v += amplitude * std::sin(2 * std::numbers::pi * bin * double(i) / kN);
        x[i] = static_cast<uint16_t>(std::lround(v));
    }
    return x;
}

class FreqDomainControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.main = &main;
        controller.AttachPlot(&own);
    }
    FakeSource& AddSource(uint32_t id, const std::wstring& name, std::vector<int> bins, double rate,
                          uint64_t frames = kN)
    {
        sources.push_back(std::make_unique<FakeSource>(name, static_cast<uint32_t>(bins.size()), VT_UI2));
        FakeSource& s = *sources.back();
        s.SetFrames(Tones(bins, frames));
        main.AddSource(id, &s, id * 4);
        host.SetRate(id, rate, 16);
        return s;
    }
    CFFTOptions WithFlags(uint32_t flags) const
    {
        CFFTOptions o = controller.Options();
        o.flags = flags;
        return o;
    }
    CFreqDomainController::Display ShowTab(int index)
    {
        controller.SelectTab(index);
        return controller.GetDisplay();
    }

    FakePlot main;
    FakePlot own;
    FakeHost host;
    std::vector<std::unique_ptr<FakeSource>> sources; // outlive the controller
    CFreqDomainController controller{host};
};

} // namespace

TEST_F(FreqDomainControllerTest, InterleavedSourceIsReadOncePerUpdate)
{
    FakeSource& source = AddSource(3, L"Board", {100, 200, 300, 400}, 250.0);
    controller.OnSourceAdded(3);
    ASSERT_EQ(controller.Tabs().size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(controller.TabText(i), L"Board - Ch. " + std::to_wstring(i + 1));
        EXPECT_EQ(controller.Channel(i).rate, 250.0);
        EXPECT_EQ(controller.Channel(i).chanId, 12u + i);
    }
    EXPECT_EQ(source.reads, 1);
    EXPECT_TRUE(controller.UpdateSpectra(-1));
    EXPECT_EQ(source.reads, 2);
    // Each channel's own tone, from its own elements.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(controller.Channel(i).current.metrics.fundamental, 250.0 * 100 * (i + 1) / kN, 0.01);
    EXPECT_EQ(own.traces.size(), 4u);
    EXPECT_TRUE(controller.WithChannels());
    EXPECT_EQ(own.texts["LabelXR"], L"125 MHz");
    EXPECT_EQ(own.ints["PageWidth"], kN / 2);
    EXPECT_EQ(own.texts["LabelYB"], L"-" + std::to_wstring(CFFT::GetFullScaleDbOffset(kN, 16)));
}

TEST_F(FreqDomainControllerTest, AveragingRestartsAfterItsCount)
{
    AddSource(1, L"File", {100}, 100.0);
    CFFTOptions o = WithFlags(CFFTOptions::kFlagAveraging);
    o.avgRestartCount = 4;
    controller.ApplyOptions(o);
    controller.OnSourceAdded(1); // the first spectrum
    ASSERT_EQ(controller.Tabs().size(), 2u);
    EXPECT_EQ(controller.TabText(1), L"File - Ch. 1 (Avg.)");
    std::vector<std::wstring> shown{ShowTab(1).averaged};
    for (int i = 0; i < 4; ++i) {
        controller.UpdateSpectra(-1);
        shown.push_back(controller.GetDisplay().averaged);
    }
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"1", L"2", L"3", L"0", L"1"}));
    EXPECT_TRUE(controller.GetDisplay().averagedTab);
    EXPECT_NE(own.FindTrace(L"File - Ch. 1(Avg)"), nullptr);
    // Averaging off takes the averaged tabs and traces away.
    controller.ApplyOptions(WithFlags(0));
    EXPECT_EQ(controller.Tabs().size(), 1u);
    EXPECT_EQ(own.FindTrace(L"File - Ch. 1(Avg)"), nullptr);
    EXPECT_EQ(controller.CurrentTab(), 0);
}

TEST_F(FreqDomainControllerTest, BlockStartFollowsTheGrabMode)
{
    FakeSource& source = AddSource(1, L"File", {100}, 100.0, 3 * kN);
    controller.OnSourceAdded(1); // grab mode 1, nothing selected
    EXPECT_EQ(source.lastOffset, 0u);
    EXPECT_EQ(controller.GetDisplay().fftSize, L"8192");
    main.selStart = 700;
    controller.OnPlotSelectionChanged();
    EXPECT_EQ(source.lastOffset, 700u);
    EXPECT_EQ(controller.GetDisplay().fftSize, L"8192 (@Src+700)");
    CFFTOptions o = controller.Options();
    o.grabMode = CFFTOptions::kGrabFromOffset;
    o.explicitOffset = 5000;
    controller.ApplyOptions(o);
    controller.OnPlotSelectionChanged(); // not the selection's mode: nothing
    EXPECT_EQ(source.lastOffset, 700u);
    controller.UpdateSpectra(1);
    EXPECT_EQ(source.lastOffset, 5000u);
    o.grabMode = CFFTOptions::kGrabFromStart;
    controller.ApplyOptions(o);
    controller.UpdateSpectra(-1);
    EXPECT_EQ(source.lastOffset, 0u);
}

TEST_F(FreqDomainControllerTest, ShortBlockIsPaddedWithZeros)
{
    FakeSource& source = AddSource(1, L"File", {100}, 100.0);
    source.SetFrames(std::vector<uint16_t>(kN, 60000));
    controller.OnSourceAdded(1);
    EXPECT_EQ(controller.GetDisplay().minMax, L"60000, 60000");
    source.SetFrames(std::vector<uint16_t>(kN / 2, 100));
    controller.UpdateSpectra(-1);
    EXPECT_EQ(controller.GetDisplay().minMax, L"0, 100");
}

TEST_F(FreqDomainControllerTest, SizeChangeReplotsFromLargerTracesAndResetsAverages)
{
    FakeSource& source = AddSource(1, L"File", {100, 300}, 100.0, 65536);
    controller.ApplyOptions(WithFlags(CFFTOptions::kFlagAveraging));
    controller.OnSourceAdded(1);
    controller.UpdateSpectra(-1);
    EXPECT_EQ(controller.Channel(0).averageCount, 2);
    const int reads = source.reads;
    CFFTOptions o = controller.Options();
    o.fftSize = 65536;
    controller.ApplyOptions(o); // the fake reads every trace it holds on each call
    EXPECT_EQ(source.reads, reads); // recomputed only at the next update
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(controller.Channel(i).preparedSize, 65536);
        EXPECT_EQ(controller.Channel(i).averageCount, 0);
        EXPECT_GE(controller.Channel(i).current.trace->rgsabound[0].cElements, 32768u);
    }
    ASSERT_EQ(own.traces.size(), 4u); // the old spectra, shown from the new arrays
    for (auto& [id, t] : own.traces)
        EXPECT_EQ(t.samples, kN / 2u);
    controller.UpdateSpectra(-1);
    EXPECT_EQ(own.ints["PageWidth"], 32768);
    for (auto& [id, t] : own.traces)
        EXPECT_EQ(t.samples, 32768u);
    own.Touch();
}

TEST_F(FreqDomainControllerTest, PeakHeaderClicksSortTheList)
{
    AddSource(1, L"File", {100}, 100.0);
    sources.back()->SetFrames(Mix({{100, 20000}, {700, 3000}, {1500, 8000}}));
    CFFTOptions o = WithFlags(CFFTOptions::kFlagPeakTracking);
    o.maxPeaks = 3;
    controller.ApplyOptions(o);
    controller.OnSourceAdded(1);
    auto bins = [&] {
        std::vector<std::wstring> out;
        for (auto& row : controller.GetDisplay().peaks)
            out.push_back(row.bin);
        return out;
    };
    using V = std::vector<std::wstring>;
    EXPECT_EQ(bins(), (V{L"100", L"1500", L"700"})); // level, descending
    controller.ClickPeakHeader(0);
    EXPECT_EQ(bins(), (V{L"700", L"1500", L"100"}));
    controller.ClickPeakHeader(0);
    EXPECT_EQ(bins(), (V{L"100", L"1500", L"700"}));
    controller.ClickPeakHeader(2);
    EXPECT_EQ(bins(), (V{L"1500", L"700", L"100"}));
    EXPECT_EQ(controller.Options().peakSort, 2);
    const auto rows = controller.GetDisplay().peaks;
    EXPECT_EQ(rows[0].frequency, L"18.311 MHz");
    EXPECT_TRUE(controller.ActivatePeak(rows[0].entry));
    EXPECT_EQ(own.selStart, 1500u);
    EXPECT_EQ(own.selEnd, 1500u);
}

TEST_F(FreqDomainControllerTest, RemovedSourcesTakeTheirTabsAndTraces)
{
    AddSource(1, L"A", {100, 200}, 100.0);
    AddSource(2, L"B", {300}, 100.0);
    controller.ApplyOptions(WithFlags(CFFTOptions::kFlagAveraging));
    controller.AddAllSources();
    ASSERT_EQ(controller.Tabs().size(), 6u);
    EXPECT_EQ(controller.TabText(2), L"B - Ch. 1");
    EXPECT_EQ(controller.TabText(5), L"B - Ch. 1 (Avg.)");
    EXPECT_EQ(own.traces.size(), 6u);
    controller.SelectTab(5);
    EXPECT_EQ(controller.RemoveSourceChannels(1), 2);
    EXPECT_EQ(controller.Tabs().size(), 2u);
    EXPECT_EQ(controller.TabText(controller.CurrentTab()), L"B - Ch. 1 (Avg.)");
    EXPECT_EQ(own.traces.size(), 2u);
    EXPECT_TRUE(controller.WithChannels());
    EXPECT_EQ(controller.RemoveSourceChannels(2), 1);
    EXPECT_TRUE(own.traces.empty());
    EXPECT_FALSE(controller.WithChannels());
    EXPECT_EQ(controller.CurrentTab(), -1);
    EXPECT_EQ(controller.GetDisplay().snr, L"0.000 dB");
}

TEST_F(FreqDomainControllerTest, RefusedOrUnreadableSourcesKeepTheirFigures)
{
    FakeSource& source = AddSource(1, L"File", {100}, 100.0);
    source.offerArbiter = true;
    controller.OnSourceAdded(1);
    const std::wstring snr = controller.GetDisplay().snr;
    source.SetFrames(Tones({900}, kN));
    source.arbiterAnswer = S_FALSE;
    EXPECT_FALSE(controller.UpdateSpectra(-1));
    EXPECT_EQ(source.reads, 1);
    EXPECT_EQ(controller.GetDisplay().snr, snr);
    source.arbiterAnswer = S_OK;
    EXPECT_TRUE(controller.UpdateSpectra(-1));
    EXPECT_NEAR(controller.Channel(0).current.metrics.fundamental, 100.0 * 900 / kN, 0.01);

    // A type the engine does not take fails the same way.
    sources.push_back(std::make_unique<FakeSource>(L"Text", 1, VT_BSTR));
    main.AddSource(2, sources.back().get(), 8);
    controller.OnSourceAdded(2);
    EXPECT_FALSE(controller.UpdateSpectra(2));
    EXPECT_EQ(controller.Channel(1).current.traceId, CFftChannel::kNoTrace);
}

TEST(FreqDomainBlock, SizeIsComputedWithoutWrapping)
{
    uint64_t bytes = 0;
    EXPECT_TRUE(CFreqDomainController::BlockBytes(65536, 4, 2, bytes));
    EXPECT_EQ(bytes, 524288u);
    // 4 GiB: zero in 32 bits.
    EXPECT_FALSE(CFreqDomainController::BlockBytes(65536, 8192, 8, bytes));
    EXPECT_EQ(bytes, uint64_t(1) << 32);
    EXPECT_FALSE(CFreqDomainController::BlockBytes(65536, 70000, 1, bytes)); // more elements than 32 bits
    EXPECT_FALSE(CFreqDomainController::BlockBytes(65536, 4, 0, bytes));     // no fixed sample size
}

TEST_F(FreqDomainControllerTest, SilentBlockKeepsPeaksInDecibels)
{
    FakeSource& source = AddSource(1, L"File", {100}, 100.0);
    CFFTOptions o = WithFlags(CFFTOptions::kFlagPeakTracking);
    o.maxPeaks = 4;
    controller.ApplyOptions(o);
    controller.OnSourceAdded(1);
    const std::wstring snr = controller.GetDisplay().snr;
    source.SetFrames(std::vector<uint16_t>(kN, 0));
    controller.UpdateSpectra(-1); // no signal: the figures stay
    EXPECT_EQ(controller.GetDisplay().snr, snr);
    for (const FftPeak& peak : controller.Channel(0).current.peaks)
        EXPECT_LE(peak.level, 0.0);
}

TEST_F(FreqDomainControllerTest, HiddenResultStaysHiddenWhenReplotted)
{
    AddSource(1, L"File", {100}, 100.0);
    controller.OnSourceAdded(1);
    controller.SetResultHidden(true);
    const uint32_t trace = static_cast<uint32_t>(controller.Channel(0).current.traceId);
    EXPECT_FALSE(own.visible[trace * FakePlot::kChannelIdStep]);
    controller.UpdateSpectra(-1);
    const uint32_t again = static_cast<uint32_t>(controller.Channel(0).current.traceId);
    EXPECT_NE(again, trace);
    EXPECT_FALSE(own.visible[again * FakePlot::kChannelIdStep]);
    EXPECT_TRUE(controller.GetDisplay().hidden);
}

TEST_F(FreqDomainControllerTest, LowSnrEndsContinuousModeOnlyWhenUnsafe)
{
    AddSource(1, L"File", {100}, 100.0);
    host.minSnr = 1000.0;
    host.continuous = true;
    controller.OnSourceAdded(1);
    EXPECT_TRUE(host.continuous);
    host.unsafe = true;
    controller.UpdateSpectra(-1);
    EXPECT_FALSE(host.continuous);
}

TEST_F(FreqDomainControllerTest, LabelProviderTexts)
{
    IScopeTQ8CustomLabelProvider* labels = own.provider;
    ASSERT_NE(labels, nullptr);
    BSTR text = nullptr;
    EXPECT_EQ(labels->GetXAxisLabel(10, &text), E_NOTIMPL); // no rate, no size yet
    AddSource(1, L"File", {100}, 100.0);
    controller.OnSourceAdded(1);
    ASSERT_EQ(labels->GetXAxisLabel(4096, &text), S_OK);
    EXPECT_STREQ(text, L"50 MHz");
    SysFreeString(text);
    ASSERT_EQ(labels->GetXSelLabel(100, &text), S_OK);
    EXPECT_STREQ(text, L"1.22 MHz");
    SysFreeString(text);
    ASSERT_EQ(labels->GetXSelSpanLabel(0, 8192, &text), S_OK);
    EXPECT_STREQ(text, L"(\u0394 100.00 MHz)");
    SysFreeString(text);
    EXPECT_EQ(labels->GetYAxisLabel(1.0, &text), E_NOTIMPL);
    EXPECT_EQ(labels->GetSampleTipLabel(0, 0, VARIANT(), &text), E_NOTIMPL);
    controller.Close();
    EXPECT_EQ(own.provider, nullptr);
    EXPECT_EQ(own.refs, 1u);
    EXPECT_EQ(controller.ChannelCount(), 0u);
}

TEST_F(FreqDomainControllerTest, OptionsAreLoadedCheckedAndSaved)
{
    host.options.SetItemInt(L"fft_opts_fftsize", 1000); // not a size the engine takes
    host.options.SetItemUInt(L"fft_opts_flags", CFFTOptions::kFlagPeakTracking);
    host.options.SetItemInt(L"fft_opts_maxpeaks", 5);
    controller.LoadOptions();
    EXPECT_EQ(controller.Options().fftSize, 8192);
    EXPECT_EQ(controller.Engine().GetMaxPeaks(), 5);
    EXPECT_TRUE(controller.GetDisplay().peakList);
    controller.ClickPeakHeader(1);
    controller.Close();
    int32_t sort = 0;
    host.options.GetItemInt(L"fft_opts_peaksort", sort, 0);
    EXPECT_EQ(sort, 1);
}

TEST_F(FreqDomainControllerTest, SourceAnnouncedTwiceKeepsOneSetOfChannels)
{
    AddSource(1, L"File", {100, 200}, 100.0);
    controller.OnSourceAdded(1);
    controller.OnSourceAdded(1);
    EXPECT_EQ(controller.ChannelCount(), 2u);
    EXPECT_EQ(controller.Tabs().size(), 2u);
    EXPECT_EQ(own.traces.size(), 2u);
}

namespace {

// Takes the right-hand frequency label as a real plot does: when it draws
// again after a scale change.
class LabelTakingPlot : public FakePlot {
public:
    HRESULT put_Redraw(VARIANT_BOOL v) override
    {
        BSTR text = nullptr;
        if (v && provider && ints.count("PageWidth") &&
            provider->GetXAxisLabel(uint64_t(ints["PageWidth"] - 1), &text) == S_OK) {
            rightLabel = text;
            SysFreeString(text);
        }
        return FakePlot::put_Redraw(v);
    }
    std::wstring rightLabel;
};

} // namespace

TEST_F(FreqDomainControllerTest, NewSizeGivesTheRedrawnScaleItsFrequencies)
{
    LabelTakingPlot plot;
    CFreqDomainController window{host};
    window.AttachPlot(&plot);
    AddSource(1, L"File", {100}, 100.0, 65536);
    window.OnSourceAdded(1);
    CFFTOptions o = window.Options();
    o.fftSize = 65536;
    window.ApplyOptions(o);
    window.UpdateSpectra(-1);
    EXPECT_EQ(plot.rightLabel, L"50.00 MHz");
    window.Close();
}

TEST_F(FreqDomainControllerTest, TheBoardIsReadOnlyBetweenAcquisitions)
{
    FakeSource& board = AddSource(3, L"Board", {100, 300}, 250.0, 2 * kN);
    FakeSource arbiter(L"Document", 1, VT_UI1); // the board document, as arbiter
    host.arbiters[3] = &arbiter;
    CFFTOptions o = controller.Options();
    o.grabMode = CFFTOptions::kGrabFromSelection;
    controller.ApplyOptions(o);
    controller.OnSourceAdded(3);
    ASSERT_EQ(board.reads, 1);
    const double snr = controller.Channel(1).current.metrics.snr;

    arbiter.arbiterAnswer = S_FALSE; // acquiring
    main.selStart = 1000;
    controller.OnPlotSelectionChanged();
    EXPECT_EQ(board.reads, 1);
    EXPECT_NE(own.FindTrace(L"Board - Ch. 2"), nullptr); // the last spectrum stays
    EXPECT_EQ(controller.Channel(1).current.metrics.snr, snr);
    EXPECT_TRUE(controller.GetDisplay().note.empty());

    arbiter.arbiterAnswer = S_OK; // the acquisition completed and asks for the update
    EXPECT_TRUE(controller.UpdateSpectra(3));
    EXPECT_EQ(board.reads, 2);
    EXPECT_EQ(board.lastOffset, 1000u);
}

const std::wstring kStale = L"Trace, figures and peaks are those of the last good block; the new one gave none. ";

TEST_F(FreqDomainControllerTest, AFailedReadKeepsTheLastSpectrumAndSaysWhy)
{
    FakeSource& board = AddSource(3, L"Board", {100, 300}, 250.0);
    FakeSource& file = AddSource(5, L"File", {200}, 100.0);
    controller.ApplyOptions(WithFlags(CFFTOptions::kFlagPeakTracking));
    controller.OnSourceAdded(3);
    controller.OnSourceAdded(5);
    const CFreqDomainController::Display good = ShowTab(1);
    ASSERT_NE(good.snr, L"0.000 dB");
    ASSERT_FALSE(good.peaks.empty());

    board.failWith = E_FAIL;
    board.errorText = L"Synchronous data transfer failed: no board";
    file.failWith = E_ABORT;
    EXPECT_FALSE(controller.UpdateSpectra(-1));
    for (int tab : {0, 1})
        EXPECT_EQ(ShowTab(tab).note, kStale + board.errorText);
    const CFreqDomainController::Display kept = ShowTab(1);
    for (auto [now, was] : {std::pair{&kept.snr, &good.snr}, {&kept.fftSize, &good.fftSize},
                            {&kept.rate, &good.rate}, {&kept.fundamental, &good.fundamental}})
        EXPECT_EQ(*now, *was);
    ASSERT_EQ(kept.peaks.size(), good.peaks.size());
    EXPECT_EQ(kept.peaks[0].power, good.peaks[0].power);
    EXPECT_NE(own.FindTrace(L"Board - Ch. 1"), nullptr);
    EXPECT_NE(own.FindTrace(L"Board - Ch. 2"), nullptr);
    EXPECT_EQ(ShowTab(2).note, kStale + L"Failed to obtain data for data source 5 (HRESULT=0x80004004)");

    board.failWith = S_OK;
    EXPECT_FALSE(controller.UpdateSpectra(-1)); // the file still fails
    EXPECT_TRUE(ShowTab(1).note.empty());
    EXPECT_FALSE(ShowTab(2).note.empty());
}

const std::wstring kFiguresKept = L"Figures are those of the last good block; the new one gave none. ";

namespace {
// The bin with the highest byte of a trace in the window's plot.
int TopBin(const FakePlot& plot, const std::wstring& name)
{
    const FakePlot::Trace* trace = plot.FindTrace(name);
    if (!trace)
        return -1;
    const auto* bytes = static_cast<const uint8_t*>(trace->array->pvData);
    return static_cast<int>(std::max_element(bytes + 4, bytes + trace->samples) - bytes);
}
} // namespace

// A block without noise (a margin that leaves none) or without any power
// (silence) is shown with its peaks and averaged; only the figures of the
// last good block stay, and the line says so. Silence has no peaks, so no
// rows.
TEST_F(FreqDomainControllerTest, ABlockWithoutFiguresKeepsOnlyTheFigures)
{
    // Bin f - span, the one noise bin a margin never takes, lies below the
    // analysed bins for so low a tone.
    FakeSource& file = AddSource(1, L"File", {10}, 100.0, 2 * kN);
    controller.ApplyOptions(WithFlags(CFFTOptions::kFlagPeakTracking | CFFTOptions::kFlagAveraging));
    controller.OnSourceAdded(1);
    const CFreqDomainController::Display good = controller.GetDisplay();
    host.unsafe = true;
    host.continuous = true;
    host.minSnr = 1000.0;

    CFFTOptions o = controller.Options();
    o.exclusionPercent = 100000.0;
    controller.ApplyOptions(o);
    file.SetFrames(Tones({12}, 2 * kN));
    main.selStart = 50;
    EXPECT_TRUE(controller.UpdateSpectra(-1));
    const CFreqDomainController::Display wide = controller.GetDisplay();
    const std::wstring margin = L"The noise margin of 100000 % of the fundamental frequency leaves no bin for the noise.";
    EXPECT_EQ(wide.note, kFiguresKept + margin);
    for (auto [now, was] : {std::pair{&wide.snr, &good.snr}, {&wide.sfdr, &good.sfdr},
                            {&wide.rmsNoise, &good.rmsNoise}, {&wide.fundamental, &good.fundamental}})
        EXPECT_EQ(*now, *was);
    ASSERT_FALSE(wide.peaks.empty());
    EXPECT_EQ(wide.peaks[0].bin, L"12");
    EXPECT_EQ(TopBin(own, L"File - Ch. 1"), 12);
    EXPECT_EQ(wide.fftSize, L"8192 (@Src+50)");
    EXPECT_FALSE(host.continuous); // its SNR, the last good one, is under the threshold
    EXPECT_EQ(controller.Channel(0).averageCount, 2);
    EXPECT_EQ(ShowTab(1).note, kFiguresKept + margin);
    EXPECT_EQ(ShowTab(1).averaged, L"2");
    controller.SelectTab(0);

    o.exclusionPercent = 10.0;
    controller.ApplyOptions(o);
    file.SetFrames(std::vector<uint16_t>(2 * kN, 32768));
    EXPECT_TRUE(controller.UpdateSpectra(-1));
    const CFreqDomainController::Display silent = controller.GetDisplay();
    EXPECT_EQ(silent.note, kFiguresKept + L"The block holds no signal power.");
    EXPECT_EQ(silent.snr, good.snr);
    EXPECT_EQ(silent.minMax, L"32768, 32768"); // what the block held
    EXPECT_EQ(silent.peaks.size(), 0u);

    file.failWith = E_ABORT; // what is shown is of two blocks now
    EXPECT_FALSE(controller.UpdateSpectra(-1));
    EXPECT_EQ(controller.GetDisplay().note,
              L"Trace and peaks are those of the last block read, figures those of the last good block; the new one "
              L"gave none. Failed to obtain data for data source 1 (HRESULT=0x80004004)");

    file.failWith = S_OK;
    file.SetFrames(Tones({300}, 2 * kN));
    EXPECT_TRUE(controller.UpdateSpectra(-1));
    const CFreqDomainController::Display back = controller.GetDisplay();
    EXPECT_TRUE(back.note.empty());
    EXPECT_NE(back.fundamental, good.fundamental);
}

// Before any good block there is nothing to keep: no figures or peaks, the
// reason alone, and the size the spectrum will have.
TEST_F(FreqDomainControllerTest, AFirstBlockThatFailsShowsNoFiguresAndSaysWhy)
{
    FakeSource& file = AddSource(1, L"File", {100}, 100.0);
    file.failWith = E_ABORT;
    controller.ApplyOptions(WithFlags(CFFTOptions::kFlagPeakTracking));
    controller.OnSourceAdded(1);
    const CFreqDomainController::Display d = controller.GetDisplay();
    EXPECT_EQ(d.note, L"Failed to obtain data for data source 1 (HRESULT=0x80004004)");
    EXPECT_EQ(d.fftSize, L"8192");
    for (const std::wstring* figure : {&d.rate, &d.fundamental, &d.snr, &d.sinad, &d.sfdr, &d.harmonic2,
                                       &d.harmonic3, &d.thd, &d.rmsNoise, &d.rmsTotal, &d.meanSample, &d.minMax})
        EXPECT_EQ(*figure, L"");
    EXPECT_TRUE(d.peaks.empty());
    EXPECT_EQ(own.FindTrace(L"File - Ch. 1"), nullptr);

    // A first block without figures: its trace and what it held, no figures.
    file.failWith = S_OK;
    file.SetFrames(std::vector<uint16_t>(kN, 32768));
    EXPECT_TRUE(controller.UpdateSpectra(-1));
    const CFreqDomainController::Display silent = controller.GetDisplay();
    EXPECT_EQ(silent.note, L"The block holds no signal power.");
    EXPECT_EQ(silent.snr, L"");
    EXPECT_EQ(silent.minMax, L"32768, 32768");
    EXPECT_EQ(silent.peaks.size(), 0u);
    EXPECT_NE(own.FindTrace(L"File - Ch. 1"), nullptr);
    file.failWith = E_ABORT;
    controller.UpdateSpectra(-1);
    EXPECT_EQ(controller.GetDisplay().note, L"The trace is that of the last block read; the new one gave none. Failed "
                                            L"to obtain data for data source 1 (HRESULT=0x80004004)");
}

// An offset past the end of a source says so, with what the source holds,
// rather than the bare code (or a text the source kept from before).
TEST_F(FreqDomainControllerTest, AnOffsetPastTheEndSaysWhatTheSourceHolds)
{
    FakeSource& board = AddSource(3, L"Board", {100, 300}, 250.0);
    FakeSource& file = AddSource(5, L"File", {200}, 100.0);
    CFFTOptions o = controller.Options();
    o.grabMode = CFFTOptions::kGrabFromOffset;
    o.explicitOffset = 99999999999;
    controller.ApplyOptions(o);
    board.failWith = E_INVALIDARG; // as a board's source refuses an offset beyond 32 bits
    board.errorText = L"Synchronous data transfer failed: no board";
    file.failWith = E_INVALIDARG;
    controller.OnSourceAdded(3);
    controller.OnSourceAdded(5);
    EXPECT_EQ(ShowTab(1).note, L"Offset 99,999,999,999 lies past the end of data source 3: it holds 8,192 samples per "
                               L"channel (16,384 in all).");
    EXPECT_EQ(ShowTab(2).note, L"Offset 99,999,999,999 lies past the end of data source 5: it holds 8,192 samples.");

    o.explicitOffset = 100; // within the source: its own reason
    controller.ApplyOptions(o);
    controller.UpdateSpectra(-1);
    EXPECT_EQ(ShowTab(0).note, board.errorText);
}

// A fundamental below bin 9, the first bin the peak search takes, is in the
// figures but in no row; the highest row's band, the signal span around
// it, reaches down to the fundamental and holds its power.
TEST_F(FreqDomainControllerTest, ALowFundamentalIsInTheFiguresButInNoPeakRow)
{
    AddSource(1, L"Board", {8}, 1500.0);
    sources.back()->SetFrames(Mix({{8, 20000}, {24, 200}}));
    controller.ApplyOptions(WithFlags(CFFTOptions::kFlagPeakTracking));
    controller.OnSourceAdded(1);
    const CFftChannel& channel = controller.Channel(0);
    EXPECT_NEAR(channel.current.metrics.fundamental / 1500.0 * kN, 8.0, 0.01);
    const CFreqDomainController::Display d = controller.GetDisplay();
    ASSERT_FALSE(d.peaks.empty());
    for (const auto& row : d.peaks)
        EXPECT_GE(std::stoi(row.bin), 9);
    EXPECT_EQ(d.peaks[0].bin, L"24");
    const double* power = controller.Engine().GetPower();
    auto dbfs = [&](int lo, int hi) {
        double sum = 0;
        for (int k = lo; k <= hi; ++k)
            sum += power[k];
        return 10 * std::log10(sum) - CFFT::GetFullScaleDbOffset(kN, 16);
    };
    const double top = channel.current.peaks[static_cast<size_t>(d.peaks[0].entry)].level;
    EXPECT_NEAR(top, dbfs(24 - 17, 24 + 17), 1e-9);
    EXPECT_NEAR(top, dbfs(0, 8 + 17), 0.5); // the fundamental's own band
}
