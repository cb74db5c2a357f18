// Boards bound to a sync unit, their masters and slaves, and unbound boards,
// driven through the application's clock paths: a board on its unit's
// "External clock" keeps the unit's rate whatever path touches it, the pane
// shows the rate the library runs, and a clock the ADC cannot run at is said
// on the clocks page.
#include <unistd.h>

#include <deque>
#include <map>
#include <filesystem>
#include <random>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "AdcRateRule.h"
#include "CMainFrame.h"
#include "CFormView_Scope.h"
#include "CForm_Action.h"
#include "CForm_Clocks.h"
#include "CForm_Data.h"
#include "CForm_Troubleshooting.h"
#include "ClocksFormRules.h"
#include "DevMgrTestSupport.h"
#include "DocHints.h"
#include "FormTestSupport.h"
#include "Hub6Library.h"
#include "IDeviceManagerHost.h"
#include "MainDocFixture.h"
#include "ScopeTestSupport.h"
#include "TextConv.h"
#include "ValueFormat.h"

#ifdef HUB6COM_LIBRARY_PATH
namespace {

using form_test::FormDoc;

// The device manager's surroundings as the workspace is to it: a
// document's views get the hints the manager sends.
class ViewsHost : public IDeviceManagerHost {
public:
    void CloseDocumentFrame(CMainDoc*) override {}
    void RefreshControllerFlag(CMainDoc*) override {}
    void SetDocumentControlled(CMainDoc*, TQ8_HANDLE) override {}
    int32_t GiveExternalClockRate(CMainDoc* doc, TQ8_HANDLE board, double rate, std::wstring* kept) override
    {
        return CMainDoc::GiveExternalClockRate(doc, board, rate, kept);
    }
    bool IsDocumentBusy(CMainDoc* doc) override { return !doc->IsIdle(); }
    void UpdateDocumentViews(CMainDoc* doc, int hint) override { doc->UpdateAllViews(hint); }
    void NotifyAllDocuments(int) override {}
    void SetWorkspaceModified() override {}
    void RefreshRecordingWindow() override {}
    uint32_t GetAppFlags() override { return 0; }
};

// A board's document with the three forms its window has.
struct Board {
    FormDoc* doc = nullptr;
    std::unique_ptr<CForm_Clocks> clocks;
    std::unique_ptr<CForm_Data> data;
    std::unique_ptr<CForm_Action> action;
    std::unique_ptr<CFormView_Scope> panel;
    TQ8_HANDLE Handle() const { return doc->GetDeviceHandle(); }
};

enum class BoardKind { Virtual, Local };

class ClockPathsTest : public form_test::FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(hub6.Load());
        sync = std::make_unique<CVltHub6Mgr>();
        sync->SetDeviceManager(devices.get());
        devices->SetHost(&host);
        unitId = sync->AddVirtual();
        unit = sync->FindInstance(unitId);
        ASSERT_NE(unit, nullptr);
    }
    void TearDown() override
    {
        boards.clear();
        devices->SetHost(nullptr);
        sync.reset();
        hub6.Unload();
        FormTest::TearDown();
    }
    Board& Add(FormDoc& doc)
    {
        doc.syncManager = sync.get();
        Board& b = boards.emplace_back();
        b.doc = &doc;
        return b;
    }
    // The forms come up once the relations are made, as a window's do.
    void OpenForms()
    {
        for (Board& b : boards)
            OpenForms(b);
    }
    static void OpenForms(Board& b)
    {
        b.clocks = std::make_unique<CForm_Clocks>(*b.doc);
        b.data = std::make_unique<CForm_Data>(*b.doc);
        b.action = std::make_unique<CForm_Action>(*b.doc);
        b.panel = std::make_unique<CFormView_Scope>(*b.doc);
        b.clocks->OnInitialUpdate();
        b.data->OnInitialUpdate();
        b.action->OnInitialUpdate();
        b.panel->OnInitialUpdate();
        b.doc->NotifyClockChanged(); // the plot takes its rate from the first clock hint
    }
    FormDoc& Local(uint32_t serial, int32_t masterSlave)
    {
        return NewLocalDoc(serial, [masterSlave](TQ8SIM_BOARD_DESC& d) {
            d.masterSlave = masterSlave;
            d.syncConfig = 1;
        });
    }
    FormDoc& OfKind(BoardKind kind, uint32_t serial) { return kind == BoardKind::Virtual ? NewDoc() : Local(serial, 0); }
    double UnitRate() const
    {
        double rate = 0.0;
        EXPECT_TRUE(SUCCEEDED(unit->GetObject()->GetDeviceClockRate(&rate)));
        return rate;
    }
    static double Library(int32_t (*get)(TQ8_HANDLE, double*, int32_t), TQ8_HANDLE h)
    {
        double rate = 0.0;
        get(h, &rate, 1);
        return rate;
    }
    static double Actual(TQ8_HANDLE h)
    {
        double rate = 0.0;
        GetActualAdcAcqRateTQ8(h, &rate);
        return rate;
    }
    static double Effective(TQ8_HANDLE h)
    {
        double rate = 0.0;
        GetEffectiveAcqRateTQ8(h, &rate);
        return rate;
    }
    static QString PaneRate(const CForm_Action& action)
    {
        return qobject_cast<QLabel*>(action.Item(CForm_Action::kRateId))->text();
    }
    static QString PaneRate(const Board& b) { return PaneRate(*b.action); }
    // The clocks page's words for a clock the ADC cannot run at; empty when none.
    static QString SaidOutOfRange(const Board& b)
    {
        for (const QLabel* label : b.clocks->findChildren<QLabel*>())
            if (label->isVisibleTo(b.clocks.get()) && label->text().contains(QStringLiteral("refused until")))
                return label->text();
        return {};
    }
    static bool SaysOutOfRange(const Board& b) { return !SaidOutOfRange(b).isEmpty(); }
    static bool AdcOutOfRange(TQ8_HANDLE h)
    {
        const int32_t source = GetAdcClockSourceTQ8(h, 1);
        const double external = Library(GetExternalClockRateTQ8, h);
        if (source == TQ8_CLOCK_INTERNAL || external <= 0.0)
            return false;
        const double adc = tq8::AdcRateMHz(source, 0.0, external, GetExtClockDivider1TQ8(h, 1),
                                           GetExtClockDivider2TQ8(h, 1));
        return tq8::AdcRateRefusal(adc, GetAdcInterleaveEnableTQ8(h, 1) > 0) != TQ8_OK;
    }
    // The three rules, for every board.
    void ExpectInvariants()
    {
        for (const Board& b : boards) {
            const TQ8_HANDLE h = b.Handle();
            SCOPED_TRACE(vlt::WideToUtf8(b.doc->GetDeviceDisplayName()));
            if (unit->FindOutputOfDevice(h) != -1 && GetAdcClockSourceTQ8(h, 1) == TQ8_CLOCK_EXTERNAL) {
                EXPECT_EQ(Library(GetExternalClockRateTQ8, h), UnitRate()) << "a bound board lost the unit's rate";
            }
            EXPECT_EQ(PaneRate(b), ToQt(FormatFrequencyMHz(Effective(h)))) << "the pane is not the library's rate";
            EXPECT_EQ(b.panel->GetLabelInfo().samplingRateMHz, Effective(h)) << "the time axis is not the library's rate";
            if (AdcOutOfRange(h)) {
                EXPECT_TRUE(SaysOutOfRange(b)) << "an ADC clock out of range was not said";
            }
        }
    }

    // What a busy board samples on, taken when it started: its source and
    // rates, the master it samples on with that master's clock and binding,
    // and its unit's binding and rate.
    struct Sampled {
        int32_t source = 0;
        double actual = 0.0, effective = 0.0;
        TQ8_HANDLE master = nullptr;
        int32_t masterSource = 0, masterReference = 0, masterPll = 0;
        double masterActual = 0.0;
        int boundAt = -1, masterBoundAt = -1;
        double unitRate = 0.0;
    };
    // The same clock, from the same boards and the same master's clock; a
    // binding counts on "External clock" only.
    static bool SameClock(const Sampled& a, const Sampled& b)
    {
        const auto bound = [](int32_t source, int at) { return source == TQ8_CLOCK_EXTERNAL ? at : -1; };
        return a.source == b.source && a.actual == b.actual && a.effective == b.effective && a.master == b.master
               && a.masterSource == b.masterSource && a.masterReference == b.masterReference
               && a.masterPll == b.masterPll && a.masterActual == b.masterActual
               && bound(a.source, a.boundAt) == bound(b.source, b.boundAt)
               && bound(a.masterSource, a.masterBoundAt) == bound(b.masterSource, b.masterBoundAt)
               && (a.unitRate == 0.0 || b.unitRate == 0.0 || a.unitRate == b.unitRate);
    }
    Sampled SampledNow(TQ8_HANDLE h) const
    {
        Sampled s;
        s.source = GetAdcClockSourceTQ8(h, 1);
        s.actual = Actual(h);
        s.effective = Effective(h);
        s.boundAt = unit->FindOutputOfDevice(h);
        if (s.source == TQ8_CLOCK_SLAVE1 || s.source == TQ8_CLOCK_SLAVE2) {
            s.master = devices->GetMaster(h);
            if (s.master) {
                s.masterSource = GetAdcClockSourceTQ8(s.master, 1);
                s.masterReference = GetInternalAdcClockReferenceTQ8(s.master, 1);
                s.masterPll = _GetPllDisableTQ8(s.master, 1);
                s.masterActual = Actual(s.master);
                s.masterBoundAt = unit->FindOutputOfDevice(s.master);
            }
        }
        // The unit's rate matters to a board on its clock, or on a master's on it.
        if ((s.source == TQ8_CLOCK_EXTERNAL && s.boundAt != -1)
            || (s.masterSource == TQ8_CLOCK_EXTERNAL && s.masterBoundAt != -1))
            s.unitRate = UnitRate();
        return s;
    }
    // A busy board samples at the rate its pane says, and what it samples on
    // has not moved since it started.
    void ExpectBusyBoardsHeld()
    {
        for (const Board& b : boards) {
            const TQ8_HANDLE h = b.Handle();
            if (b.doc->IsIdle()) {
                held.erase(h);
                continue;
            }
            SCOPED_TRACE(vlt::WideToUtf8(b.doc->GetDeviceDisplayName()) + " busy");
            auto it = held.find(h);
            if (it == held.end()) {
                ADD_FAILURE() << "busy without a start";
                continue;
            }
            const Sampled now = SampledNow(h);
            EXPECT_TRUE(SameClock(now, it->second))
                << "what the busy board samples on moved: source " << it->second.source << "->" << now.source
                << ", rate " << it->second.actual << "->" << now.actual << ", master " << it->second.master << "->"
                << now.master << " on " << it->second.masterSource << "->" << now.masterSource << " ref "
                << it->second.masterReference << "->" << now.masterReference << " pll " << it->second.masterPll << "->"
                << now.masterPll << " at "
                << it->second.masterActual << "->" << now.masterActual << ", output " << it->second.boundAt << "->"
                << now.boundAt << ", master's " << it->second.masterBoundAt << "->" << now.masterBoundAt
                << ", unit " << it->second.unitRate << "->" << now.unitRate;
            EXPECT_EQ(PaneRate(b), ToQt(FormatFrequencyMHz(it->second.effective))) << "the pane moved";
        }
    }

    doc_test::Hub6Library hub6;
    ViewsHost host;
    // The program itself, on the same local boards, saves its workspace and
    // loads it: a loaded slave on its master's clock holds the rate the
    // master's ADC runs at, and its pane, clocks page and time axis show it.
    void ExpectWorkspaceRoundTrip(const std::filesystem::path& base)
    {
        const std::filesystem::path folder = base / ("program_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        const CChildFrame::PaneFactories panes = CChildFrame::Panes();
        const auto pages = CChildFrame::PageTable();
        RegisterBoardWindowForms();
        ASSERT_TRUE(scope_test::RegisterPlotLibrary());
        {
            vlt::MessageBoxRecorder answers;
            answers.QueueAnswer(IDNO);
            CMainApp program;
            program.SetProgramFolder(folder.wstring());
            ASSERT_TRUE(program.StartUp({}));
            const std::wstring file = (folder / "paths.tq8ws").wstring();
            // As File > Open does.
            ASSERT_TRUE(program.GetWorkspace().Save(file) && program.GetWorkspace().Load(file));
            program.AfterWorkspaceLoad();
            for (IBoardDocument* doc : program.GetMainFrame()->GetDocuments()) {
                const TQ8_HANDLE h = doc->GetDeviceHandle();
                const TQ8_HANDLE master = program.GetDeviceManager()->GetMaster(h);
                const int32_t source = GetAdcClockSourceTQ8(h, 1);
                if (!master || (source != TQ8_CLOCK_SLAVE1 && source != TQ8_CLOCK_SLAVE2))
                    continue;
                SCOPED_TRACE(vlt::WideToUtf8(doc->GetTitle()) + " loaded");
                EXPECT_EQ(Library(GetExternalClockRateTQ8, h), Actual(master)) << "not the master's ADC rate";
                const CChildFrame* frame = program.GetMainFrame()->FindChildFrame(doc);
                EXPECT_EQ(PaneRate(*frame->findChild<CForm_Action*>()), ToQt(FormatFrequencyMHz(Effective(h))));
                EXPECT_EQ(frame->findChild<CForm_Clocks*>()->ItemAs<QLineEdit>(CForm_Clocks::kExternalRateId)->text(),
                          QStringLiteral("Master: ") + ToQt(clocksform::RateText(Actual(master))));
                EXPECT_EQ(frame->findChild<CFormView_Scope*>()->GetLabelInfo().samplingRateMHz, Effective(h));
            }
            program.GetMainFrame()->close();
            program.ShutDown();
        }
        std::filesystem::remove_all(folder);
        CChildFrame::Panes() = panes;
        CChildFrame::PageTable() = pages;
        // The program knows no unit: the unit gives its boards its clock
        // again; and these documents learn of the rates it gave.
        ASSERT_TRUE(unit->SetClockRate(UnitRate()));
        for (Board& b : boards)
            b.doc->NotifyBoardSettingsChanged();
    }
    // The board, or a board on its clock, records or acquires.
    bool OnBusyClock(TQ8_HANDLE h) const
    {
        return std::any_of(boards.begin(), boards.end(), [&](const Board& o) {
            const auto it = held.find(o.Handle());
            return !o.doc->IsIdle() && it != held.end() && (o.Handle() == h || it->second.master == h);
        });
    }
    std::map<TQ8_HANDLE, Sampled> held;
    std::unique_ptr<CVltHub6Mgr> sync;
    int32_t unitId = 0;
    CVltHub6Mgr::CSyncInst* unit = nullptr;
    std::deque<Board> boards; // the forms keep their documents by reference
};

// A slave bound to the unit on its "External clock", and a master on its
// own 1000 MHz clock.
class BoundSlaveTest : public ClockPathsTest {
protected:
    void SetUp() override
    {
        ClockPathsTest::SetUp();
        master = &Add(Local(91, 1));
        slave = &Add(Local(92, 2));
        ASSERT_EQ(SetInternalAdcClockRateTQ8(master->Handle(), 1000.0), 0);
        ASSERT_TRUE(unit->SetOutputDevice(0, slave->Handle()));
        ASSERT_TRUE(unit->SetClockRate(300.0));
        ASSERT_EQ(SetAdcClockSourceTQ8(slave->Handle(), TQ8_CLOCK_EXTERNAL), 0);
        OpenForms();
    }
    Board* master = nullptr;
    Board* slave = nullptr;
};

// Given a master, the slave's input still carries the unit's 300 MHz: the
// library keeps that rate, the status says so, interleaving stays refused.
TEST_F(BoundSlaveTest, AMasterGivenKeepsTheUnitsRate)
{
    QComboBox* masterList = slave->data->ItemAs<QComboBox>(CForm_Data::kMasterId);
    const int index = masterList->findData(QVariant::fromValue<qulonglong>(uintptr_t(master->Handle())));
    ASSERT_GT(index, 0);
    Choose(masterList, index);
    ASSERT_EQ(devices->GetMaster(slave->Handle()), master->Handle());
    EXPECT_EQ(Library(GetExternalClockRateTQ8, slave->Handle()), 300.0);
    EXPECT_EQ(slave->doc->LastText(), L"TQ3300-4 #92 is on the \"External clock\" of HUB3300-6 #6000 and keeps its rate "
                                      L"of 300 MHz, not 1000 MHz");
    QComboBox* channels = slave->data->ItemAs<QComboBox>(CForm_Data::kActiveChannelsId);
    Choose(channels, channels->findData(QVariant::fromValue<qulonglong>(10)));
    EXPECT_EQ(GetAdcInterleaveEnableTQ8(slave->Handle(), 0), 0);
    EXPECT_EQ(PaneRate(*slave), ToQt(FormatFrequencyMHz(Effective(slave->Handle()))));
    EXPECT_EQ(Effective(slave->Handle()), 300.0);
}

// "No" to the slave clock, "Yes" to the master's rate: refused, with the
// reason, and the acquisition does not go on.
TEST_F(BoundSlaveTest, TheSlaveChecksRateAnswerIsRefused)
{
    ASSERT_TRUE(devices->SetSlaveMaster(slave->Handle(), master->Handle()));
    ASSERT_TRUE(unit->SetClockRate(300.0));
    boxes.QueueAnswer(IDNO);
    boxes.QueueAnswer(IDYES);
    EXPECT_FALSE(slave->doc->CheckSlaveAgainstMaster(slave->Handle(), 2));
    EXPECT_EQ(Library(GetExternalClockRateTQ8, slave->Handle()), 300.0);
    EXPECT_EQ(boxes.LastText(), L"TQ3300-4 #92: Failed to set external clock rate: the board is on the \"External "
                                L"clock\" of HUB3300-6 #6000 and keeps its rate of 300 MHz, not 1000 MHz");
    EXPECT_EQ(PaneRate(*slave), ToQt(FormatFrequencyMHz(300.0)));
}

// A master bound on "External clock" ÷1 and its slave interleaved on its
// clock: a unit rate the slave cannot run at is refused and names it.
TEST_F(ClockPathsTest, AUnitRateAChainedSlaveCannotRunAtIsRefused)
{
    Board& master = Add(Local(93, 1));
    Board& slave = Add(Local(94, 2));
    devices->BuildMasterSlaveRelations();
    ASSERT_EQ(devices->GetMaster(slave.Handle()), master.Handle());
    ASSERT_TRUE(unit->SetOutputDevice(0, master.Handle()));
    ASSERT_TRUE(unit->SetClockRate(1000.0));
    ASSERT_EQ(SetAdcClockSourceTQ8(master.Handle(), TQ8_CLOCK_EXTERNAL), 0);
    ASSERT_EQ(SetAdcClockSourceTQ8(slave.Handle(), TQ8_CLOCK_SLAVE1), 0);
    ASSERT_EQ(SetExternalClockRateTQ8(slave.Handle(), 1000.0), 0);
    ASSERT_EQ(SetActiveChannelsTQ8(slave.Handle(), 10), 0);
    OpenForms();

    EXPECT_FALSE(unit->SetClockRate(300.0));
    EXPECT_EQ(UnitRate(), 1000.0);
    std::wstring named;
    FormatDeviceErrorText(named, TQ8_ERR_RATE_TOO_LOW, nullptr, slave.Handle());
    EXPECT_EQ(sync->GetLastErrorText(), named);
    // From the master's clocks page alike.
    master.clocks->ItemAs<QLineEdit>(CForm_Clocks::kExternalRateId)->setText(QStringLiteral("300"));
    master.clocks->OnExternalRateKillFocus();
    EXPECT_EQ(boxes.LastText(), L"Failed to set HUB3300 clock frequency: " + named);
    EXPECT_EQ(UnitRate(), 1000.0);
    // A rate both run at reaches the slave.
    EXPECT_TRUE(unit->SetClockRate(800.0));
    EXPECT_EQ(Library(GetExternalClockRateTQ8, slave.Handle()), 800.0);
    ExpectInvariants();
}

// The clocks form puts the old source back when the board does not take the
// unit's rate after the switch onto its clock.
TEST_F(ClockPathsTest, ASwitchOntoTheUnitsClockThatFailsPutsTheOldSourceBack)
{
    Board& b = Add(NewDoc());
    ASSERT_TRUE(unit->SetOutputDevice(0, b.Handle()));
    ASSERT_TRUE(unit->SetClockRate(1000.0));
    OpenForms();
    ASSERT_EQ(GetAdcClockSourceTQ8(b.Handle(), 0), TQ8_CLOCK_INTERNAL);
    ASSERT_EQ(TQ8Sim_InjectResult("SetExternalClockRateTQ8", TQ8_ERR_GENERAL, 1), TQ8_OK);
    QComboBox* source = b.clocks->ItemAs<QComboBox>(CForm_Clocks::kClockSourceId);
    Choose(source, TQ8_CLOCK_EXTERNAL);
    EXPECT_EQ(boxes.LastText(), form_test::BoxText(TQ8_ERR_GENERAL, L"Failed to change ADC clock source: "));
    EXPECT_EQ(GetAdcClockSourceTQ8(b.Handle(), 0), TQ8_CLOCK_INTERNAL);
    EXPECT_EQ(source->currentIndex(), TQ8_CLOCK_INTERNAL);
}

// An unbound board may be left at a clock its ADC cannot run at: the clocks
// page says so at once, with the rate and the limits.
TEST_F(ClockPathsTest, AnUnboundBoardOutOfRangeIsSaidAtOnce)
{
    Board& b = Add(NewDoc());
    Board& other = Add(NewDoc());
    OpenForms();
    QComboBox* source = b.clocks->ItemAs<QComboBox>(CForm_Clocks::kClockSourceId);
    Choose(source, TQ8_CLOCK_EXTERNAL);
    ASSERT_EQ(SetExtClockDividersTQ8(b.Handle(), 2, 1), 0);
    b.doc->NotifyClockChanged();
    b.clocks->ItemAs<QLineEdit>(CForm_Clocks::kExternalRateId)->setText(QStringLiteral("3000"));
    b.clocks->OnExternalRateKillFocus();
    ASSERT_EQ(Library(GetExternalClockRateTQ8, b.Handle()), 3000.0);
    EXPECT_FALSE(SaysOutOfRange(b));
    QComboBox* dividers = b.clocks->ItemAs<QComboBox>(CForm_Clocks::kDividersId);
    Choose(dividers, 0); // ÷1
    ASSERT_EQ(GetExtClockDivider1TQ8(b.Handle(), 0), 1);
    EXPECT_TRUE(SaysOutOfRange(b));
    const QString said = SaidOutOfRange(b);
    EXPECT_TRUE(said.contains(QStringLiteral("3000.000 MHz")) && said.contains(QStringLiteral("200 to 1500 MHz")))
        << said.toStdString();
    EXPECT_EQ(PaneRate(b), ToQt(FormatFrequencyMHz(3000.0)));
    // Settings copied in: external 400 MHz interleaved.
    ASSERT_EQ(SetAdcClockSourceTQ8(other.Handle(), TQ8_CLOCK_EXTERNAL), 0);
    ASSERT_EQ(SetExternalClockRateTQ8(other.Handle(), 1000.0), 0);
    ASSERT_EQ(SetActiveChannelsTQ8(other.Handle(), 10), 0);
    ASSERT_EQ(SetExternalClockRateTQ8(other.Handle(), 400.0), 0);
    other.doc->NotifyBoardSettingsChanged();
    ASSERT_EQ(b.doc->CopySettingsFrom(*other.doc), 0);
    EXPECT_TRUE(SaidOutOfRange(b).contains(QStringLiteral("500 to 1500")));
    EXPECT_EQ(PaneRate(b), ToQt(FormatFrequencyMHz(800.0)));
    ExpectInvariants();
    // Back in range, nothing is said.
    b.clocks->ItemAs<QLineEdit>(CForm_Clocks::kExternalRateId)->setText(QStringLiteral("1000"));
    b.clocks->OnExternalRateKillFocus();
    EXPECT_FALSE(SaysOutOfRange(b));
}

// Seeded sequences of the clock paths over a master and a slave bound to the
// unit, a slave on the master's clock, a bound and an unbound board of the
// kind under test; the rules are checked after every step. A failure names
// its seed and step, to be replayed.
class ClockSequenceTest : public ClockPathsTest, public ::testing::WithParamInterface<std::tuple<BoardKind, int>> {};

TEST_P(ClockSequenceTest, EveryStepKeepsTheRules)
{
    const auto [kind, seed] = GetParam();
    Board& master = Add(Local(95, 1));
    Board& boundSlave = Add(Local(96, 2));
    Board& chained = Add(Local(97, 2));
    Board& bound = Add(OfKind(kind, 98));
    Add(OfKind(kind, 99)); // unbound
    devices->BuildMasterSlaveRelations();
    ASSERT_TRUE(unit->SetClockRate(1000.0));
    ASSERT_TRUE(unit->SetOutputDevice(0, master.Handle()));
    ASSERT_TRUE(unit->SetOutputDevice(1, boundSlave.Handle()));
    ASSERT_TRUE(unit->SetOutputDevice(2, bound.Handle()));
    ASSERT_EQ(SetAdcClockSourceTQ8(chained.Handle(), TQ8_CLOCK_SLAVE1), 0);
    OpenForms();
    const char* base = std::getenv("VLT_TEST_TMP");
    const std::filesystem::path file =
        std::filesystem::path(base ? base : "/tmp") / ("paths_" + std::to_string(getpid()) + ".tq8set");
    const std::vector<const char*> rates{"150", "300", "400", "700", "1000", "1500", "2400", "3000"};
    const std::vector<TQ8_HANDLE> outputs{master.Handle(), boundSlave.Handle(), bound.Handle()};
    std::mt19937 engine{uint32_t(seed)};
    const auto pick = [&engine](size_t n) { return size_t(engine() % n); };

    CRecParamsManager recordings;
    const std::filesystem::path folder = file.parent_path();
    const auto recordingOf = [&](const Board& b) {
        return (folder / ("paths_" + std::to_string(getpid()) + "_" + std::to_string(uintptr_t(b.Handle())) + ".rd8"))
            .wstring();
    };
    // The slave check's questions, answered at random.
    const auto answerAtRandom = [&](vlt::MessageBoxRecorder& answers) {
        for (int i = 0; i < 4; ++i)
            answers.QueueAnswer(pick(2) ? IDYES : IDNO);
    };
    const auto endRecording = [&](Board& b) {
        ASSERT_TRUE(b.doc->EndRecordingSession(nullptr));
        doc_test::MainDocTest::ExpectRecordedAsTheBoardSamples(recordingOf(b), b.Handle());
        EXPECT_EQ(Effective(b.Handle()), held[b.Handle()].effective) << "the recording's rate is not the board's";
        std::filesystem::remove(recordingOf(b));
    };

    for (int step = 0; step < 300; ++step) {
        Board& b = boards[pick(boards.size())];
        const int path = int(pick(21));
        // What the user can reach.
        const auto usable = [](const QWidget* w) { return w->isEnabled(); };
        SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step) + " path " + std::to_string(path)
                     + " on " + vlt::WideToUtf8(b.doc->GetDeviceDisplayName()));
        switch (path) {
        case 0: { // clock source, the unit's clock most often
            QComboBox* source = b.clocks->ItemAs<QComboBox>(CForm_Clocks::kClockSourceId);
            if (!usable(source))
                break;
            const size_t choice = pick(size_t(source->count()) + 2);
            Choose(source, choice >= size_t(source->count()) ? TQ8_CLOCK_EXTERNAL : int(choice));
            break;
        }
        case 1: // typed external (or unit) rate
        case 2: { // typed internal rate
            QLineEdit* edit =
                b.clocks->ItemAs<QLineEdit>(path == 1 ? CForm_Clocks::kExternalRateId : CForm_Clocks::kInternalRateId);
            if (!usable(edit))
                break;
            edit->setText(QString::fromLatin1(rates[pick(rates.size())]));
            path == 1 ? b.clocks->OnExternalRateKillFocus() : b.clocks->OnInternalRateKillFocus();
            break;
        }
        case 3: { // dividers
            QComboBox* dividers = b.clocks->ItemAs<QComboBox>(CForm_Clocks::kDividersId);
            if (dividers->count() > 0 && usable(dividers))
                Choose(dividers, int(pick(size_t(dividers->count()))));
            break;
        }
        case 4: { // the Data form's selection
            QComboBox* channels = b.data->ItemAs<QComboBox>(CForm_Data::kActiveChannelsId);
            if (usable(channels))
                Choose(channels, int(pick(size_t(channels->count()))));
            break;
        }
        case 5: { // a master given or taken
            QComboBox* masters = b.data->ItemAs<QComboBox>(CForm_Data::kMasterId);
            if (b.doc->IsSlave() && masters->count() > 0 && usable(masters))
                Choose(masters, int(pick(size_t(masters->count()))));
            break;
        }
        case 6: // the slave check's answers, as an acquisition asks them
            if (b.doc->IsSlave() && b.doc->IsIdle()) {
                vlt::MessageBoxRecorder answers;
                answerAtRandom(answers);
                b.doc->CheckSlaveAgainstMaster(b.Handle(), 2);
            }
            break;
        case 12: // an acquisition started, or ended
            // (Not one that would not end: on a clock its ADC does not run at.)
            if (b.doc->IsIdle() && !AdcOutOfRange(b.Handle())) {
                vlt::MessageBoxRecorder answers;
                answerAtRandom(answers);
                if (b.doc->StartAcquisition(nullptr))
                    held[b.Handle()] = SampledNow(b.Handle());
            } else if (b.doc->IsAcquiring()) {
                // A board that waits for its trigger (a slave's comes from its master) is stopped.
                b.doc->StopAcquisition();
                ASSERT_TRUE(form_test::PumpUntil([&] { return !b.doc->IsAcquiring(); }));
            }
            break;
        case 13: // a recording started, or ended
            if (b.doc->IsIdle()) {
                vlt::MessageBoxRecorder answers;
                answerAtRandom(answers);
                CRecParamsManager::CDevState& params =
                    doc_test::MainDocTest::RecordingParams(recordings, *b.doc, 0, folder.wstring(), recordingOf(b));
                if (b.doc->CreateRecordingSession(recordings, params) && b.doc->ArmRecordingSession())
                    held[b.Handle()] = SampledNow(b.Handle());
            } else if (b.doc->IsRecording()) {
                ASSERT_NO_FATAL_FAILURE(endRecording(b));
            }
            break;
        case 14: { // the reference
            QComboBox* reference = b.clocks->ItemAs<QComboBox>(CForm_Clocks::kReferenceId);
            if (usable(reference))
                Choose(reference, int(pick(size_t(reference->count()))));
            break;
        }
        case 15: // the PLL
            if (auto* pll = b.clocks->ItemAs<QCheckBox>(CForm_Clocks::kPllDisableId); usable(pll))
                pll->click();
            break;
        case 17: { // the board's window closed, where its frame lets it, and opened again
            // Only a recording slave keeps a master's window open.
            const bool slaveRecords = std::any_of(boards.begin(), boards.end(), [&](const Board& o) {
                return o.doc->IsRecording() && held[o.Handle()].master == b.Handle();
            });
            EXPECT_EQ(b.doc->RecordingBoardsOnItsClock().empty(), !slaveRecords);
            if (b.doc->IsRecording() || slaveRecords)
                break;
            b.clocks.reset();
            b.data.reset();
            b.action.reset();
            b.panel.reset();
            const TQ8_HANDLE h = b.Handle();
            b.doc->CloseDocument();
            b.doc = &NewDoc(h);
            b.doc->syncManager = sync.get();
            OpenForms(b);
            break;
        }
        case 18: { // a synchronisation of the board's clock, refused while a board on it is busy
            const bool refused = OnBusyClock(b.Handle());
            const size_t before = boxes.Count();
            if (pick(3) == 0) {
                b.clocks->ItemAs<QPushButton>(CForm_Clocks::kResetDcmsId)->click();
            } else {
                b.doc->unsafe = true;
                CForm_Troubleshooting page(*b.doc);
                page.OnInitialUpdate();
                page.ItemAs<QPushButton>(pick(2) ? CForm_Troubleshooting::kSyncAdcsId : CForm_Troubleshooting::kResyncId)
                    ->click();
            }
            EXPECT_EQ(boxes.Count() > before, refused) << vlt::WideToUtf8(boxes.LastText());
            break;
        }
        case 19: { // right after a start: one stop, or a master or a unit change
            vlt::MessageBoxRecorder answers;
            answerAtRandom(answers);
            if (!b.doc->IsIdle() || AdcOutOfRange(b.Handle()) || !b.doc->StartAcquisition(nullptr))
                break;
            held[b.Handle()] = SampledNow(b.Handle());
            const size_t change = pick(3);
            if (change == 0) {
                b.doc->StopAcquisition();
                ASSERT_TRUE(form_test::PumpUntil([&] { return b.doc->IsIdle(); })) << "one stop was lost";
            } else if (QComboBox* masters = b.data->ItemAs<QComboBox>(CForm_Data::kMasterId); change == 1) {
                EXPECT_FALSE(usable(masters));
                EXPECT_FALSE(devices->SetSlaveMaster(b.Handle(), pick(2) ? boards[0].Handle() : nullptr));
            } else {
                unit->SetOutputDevice(int(pick(outputs.size())), pick(2) ? b.Handle() : nullptr);
            }
            break;
        }
        case 20: // a workspace saved and loaded, which ends what runs first
            for (Board& o : boards) {
                if (o.doc->IsRecording()) {
                    ASSERT_NO_FATAL_FAILURE(endRecording(o));
                }
                o.doc->StopAcquisition();
                ASSERT_TRUE(form_test::PumpUntil([&] { return o.doc->IsIdle(); })) << "one stop was lost";
            }
            ASSERT_NO_FATAL_FAILURE(ExpectWorkspaceRoundTrip(folder));
            break;
        case 16: // the board's programming written again
            if (b.doc->IsIdle())
                b.doc->OnRewriteHardwareSettings();
            break;
        case 7: // copy, to this board or from it to all
            if (pick(2))
                boards[pick(boards.size())].doc->CopySettingsToDevices(true);
            else if (b.doc->IsIdle())
                b.doc->CopySettingsFrom(*boards[pick(boards.size())].doc);
            break;
        case 8: { // settings load
            if (!b.doc->IsIdle())
                break;
            const Board& from = boards[pick(boards.size())];
            ASSERT_EQ(SaveSettingsToFileXmlWTQ8(from.Handle(), 2, file.wstring().c_str(), "UTF-8"), 0);
            b.doc->LoadSettingsFile(file.wstring());
            break;
        }
        case 9: { // the unit's rate, from a board's clock page or the unit's own
            const double rate = std::stod(rates[pick(rates.size())]);
            if (step % 2 == 0) {
                unit->SetClockRate(rate);
                break;
            }
            devmgr_test::DialogAnswer answer([rate](QDialog* dlg) {
                if (auto* spin = dlg->findChild<QDoubleSpinBox*>("clockRate"))
                    spin->setValue(rate);
                dlg->accept();
            });
            sync->ShowDeviceSettings(unitId, nullptr, 0);
            break;
        }
        default: { // binding (most often) and unbinding
            const size_t output = pick(outputs.size());
            const TQ8_HANDLE onto = pick(3) != 0 ? outputs[output] : nullptr;
            // Boards on their own Internal clock are bound and unbound whatever runs.
            const auto internal = [](TQ8_HANDLE h) { return !h || GetAdcClockSourceTQ8(h, 1) == TQ8_CLOCK_INTERNAL; };
            const int at = onto ? unit->FindOutputOfDevice(onto) : -1;
            const bool free = internal(onto) && internal(unit->GetOutputDevice(int(output))) && (at == -1 || at == int(output));
            const bool done = unit->SetOutputDevice(int(output), onto);
            if (free) {
                EXPECT_TRUE(done) << vlt::WideToUtf8(sync->GetLastErrorText());
            }
            break;
        }
        }
        ASSERT_NO_FATAL_FAILURE(ExpectInvariants());
        ASSERT_NO_FATAL_FAILURE(ExpectBusyBoardsHeld());
        if (HasFailure())
            break;
    }
    for (Board& b : boards) {
        if (b.doc->IsRecording())
            endRecording(b);
        b.doc->StopAcquisition();
        EXPECT_TRUE(form_test::PumpUntil([&] { return b.doc->IsIdle(); }));
    }
    std::filesystem::remove(file);
}

INSTANTIATE_TEST_SUITE_P(Boards, ClockSequenceTest,
                         ::testing::Combine(::testing::Values(BoardKind::Virtual, BoardKind::Local), ::testing::Range(1, 9)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == BoardKind::Virtual ? "Virtual" : "Local")
                                    + "_seed" + std::to_string(std::get<1>(info.param));
                         });

} // namespace
#endif
