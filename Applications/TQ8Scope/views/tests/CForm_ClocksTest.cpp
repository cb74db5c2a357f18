#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "CFormView_Scope.h"
#include "CForm_Action.h"
#include "CForm_Clocks.h"
#include "CForm_Data.h"
#include "ClocksFormRules.h"
#include "ErrorBox.h"
#include "FormTestSupport.h"
#include "Hub6Sim.h"
#include "InprocServer.h"
#include "MainDocFixture.h"
#include "TestApp.h"
#include "TextConv.h"
#include "ValueFormat.h"

namespace {

using form_test::FormDoc;

TEST(ClocksFormRules, DividerTableKeepsTheLargestFirstDivider)
{
    const auto& table = clocksform::DividerTable();
    EXPECT_EQ(table.begin()->first, 1u);
    EXPECT_EQ(table.rbegin()->first, 192u);
    EXPECT_EQ(table.count(7 * 7), 0u); // 49 cannot be formed
    EXPECT_EQ(table.at(6), clocksform::PackDividers(6, 1));
    EXPECT_EQ(table.at(64), clocksform::PackDividers(32, 2));
    EXPECT_EQ(table.at(192), clocksform::PackDividers(32, 6));
    EXPECT_EQ(clocksform::PackDividers(32, 6), 0x00060020u);
    EXPECT_EQ(clocksform::DividerText(32, 2), L"÷64 (÷32÷2)");
}

TEST(ClocksFormRules, DividerSelectionFallsBackToTheProduct)
{
    const auto items = clocksform::DividerListItems(0.0);
    ASSERT_EQ(items.size(), clocksform::DividerTable().size());
    EXPECT_EQ(items[5].text, L"Ext. rate ÷ 6");
    EXPECT_EQ(clocksform::DividerSelection(items, 6, 1), 5);
    EXPECT_EQ(clocksform::DividerSelection(items, 3, 2), 5); // same product, other pair
    EXPECT_EQ(clocksform::DividerSelection(clocksform::DividerListItems(1000.0), 3, 2), -1);
}

class ClocksFormTest : public form_test::FormTest {
protected:
    CForm_Clocks& NewForm(FormDoc& doc)
    {
        auto& form = Show(new CForm_Clocks(doc));
        form.OnInitialUpdate();
        return form;
    }
    QLineEdit* Edit(CForm_Clocks& form, int id) { return form.ItemAs<QLineEdit>(id); }
    QComboBox* Combo(CForm_Clocks& form, int id) { return form.ItemAs<QComboBox>(id); }
};

TEST_F(ClocksFormTest, SourceChangeWaitsForThePllAndSetsTheEnables)
{
    FormDoc& doc = NewDoc();
    const TQ8_HANDLE device = doc.GetDeviceHandle();
    CForm_Clocks& form = NewForm(doc);
    EXPECT_EQ(Edit(form, CForm_Clocks::kInternalRateId)->text(), QStringLiteral("1500.000"));
    EXPECT_TRUE(form.Item(CForm_Clocks::kInternalRateId)->isEnabled());
    EXPECT_FALSE(form.Item(CForm_Clocks::kExternalRateId)->isEnabled());
    EXPECT_EQ(Combo(form, CForm_Clocks::kDividersId)->count(), 0);
    EXPECT_EQ(form.ItemAs<QLabel>(CForm_Clocks::kInternalRangeId)->text(), QStringLiteral("MHz [200, 1500]"));
    EXPECT_EQ(form.ItemAs<QLabel>(CForm_Clocks::kExternalRateLabelId)->text(), QStringLiteral("E&xternal clock rate:"));

    Choose(Combo(form, CForm_Clocks::kClockSourceId), 1);
    EXPECT_EQ(GetAdcClockSourceTQ8(device, 0), 1);
    EXPECT_EQ(doc.LastText(), L"ADC clock source updated");
    EXPECT_EQ(doc.CountTexts(L"Waiting for PLL to lock..."), 0u);
    EXPECT_EQ(doc.CountHints(dochint::kClock), 1u);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_FALSE(form.Item(CForm_Clocks::kInternalRateId)->isEnabled());
    EXPECT_FALSE(form.Item(CForm_Clocks::kReferenceId)->isEnabled());
    EXPECT_TRUE(form.Item(CForm_Clocks::kExternalRateId)->isEnabled());
    EXPECT_TRUE(form.Item(CForm_Clocks::kDividersId)->isEnabled());
    // An external rate of 0 lists every product.
    EXPECT_EQ(Combo(form, CForm_Clocks::kDividersId)->count(), int(clocksform::DividerTable().size()));
    EXPECT_EQ(Combo(form, CForm_Clocks::kDividersId)->currentText(), QStringLiteral("Ext. rate ÷ 1"));

    // Back to internal: the PLL text without time-out first.
    doc.texts.clear();
    doc.timeouts.clear();
    Choose(Combo(form, CForm_Clocks::kClockSourceId), 0);
    ASSERT_GE(doc.texts.size(), 2u);
    EXPECT_EQ(doc.texts[0], L"Waiting for PLL to lock...");
    EXPECT_EQ(doc.timeouts[0], 0u);
    EXPECT_EQ(doc.LastText(), L"ADC clock source updated");

    // Refused: the waiting text is cleared before the box, the source shown again.
    ASSERT_EQ(SetAdcClockSourceTQ8(device, 1), 0);
    ASSERT_EQ(TQ8Sim_InjectResult("SetAdcClockSourceTQ8", TQ8_ERR_GENERAL, 1), TQ8_OK);
    doc.texts.clear();
    Choose(Combo(form, CForm_Clocks::kClockSourceId), 0);
    EXPECT_EQ(doc.texts, (std::vector<std::wstring>{L"Waiting for PLL to lock...", L""}));
    EXPECT_EQ(boxes.LastText(), form_test::BoxText(TQ8_ERR_GENERAL, L"Failed to change ADC clock source: "));
    EXPECT_EQ(Combo(form, CForm_Clocks::kClockSourceId)->currentIndex(), 1);
}

TEST_F(ClocksFormTest, InternalRateIsCheckedAppliedAndReadBack)
{
    FormDoc& doc = NewDoc();
    const TQ8_HANDLE device = doc.GetDeviceHandle();
    CForm_Clocks& form = NewForm(doc);

    Enter(Edit(form, CForm_Clocks::kInternalRateId), "1000");
    EXPECT_EQ(doc.texts.front(), L"Editing internal clock rate. Press ENTER to apply changes");
    EXPECT_EQ(doc.CountTexts(L"Waiting for PLL to lock..."), 1u);
    EXPECT_EQ(doc.LastText(), L"Internal clock acqiusition rate updated");
    EXPECT_EQ(doc.CountHints(dochint::kClock), 1u);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(Edit(form, CForm_Clocks::kInternalRateId)->text(), QStringLiteral("1000.000"));

    // The rate the board has: rewritten, no setter.
    ASSERT_EQ(TQ8Sim_InjectResult("SetInternalAdcClockRateTQ8", TQ8_ERR_GENERAL, 1), TQ8_OK);
    doc.texts.clear();
    Enter(Edit(form, CForm_Clocks::kInternalRateId), "1000.0");
    EXPECT_EQ(doc.LastText(), L"");
    EXPECT_EQ(Edit(form, CForm_Clocks::kInternalRateId)->text(), QStringLiteral("1000.000"));
    EXPECT_EQ(boxes.Count(), 0u);

    // Not a rate, including what the C library would take for one.
    for (const char* text : {"abc", "nan", "inf", "-inf", "1e999"}) {
        boxes.Clear();
        Enter(Edit(form, CForm_Clocks::kInternalRateId), text);
        ASSERT_EQ(boxes.Count(), 1u) << text;
        EXPECT_EQ(boxes.LastText(), L"Please enter a valid acquisition rate");
        EXPECT_EQ(boxes.Boxes().back().style & MB_ICONMASK, MB_ICONERROR);
        EXPECT_TRUE(Edit(form, CForm_Clocks::kInternalRateId)->hasFocus());
    }
    double rate = 0;
    GetInternalAdcClockRateTQ8(device, &rate, 0);
    EXPECT_EQ(rate, 1000.0);

    // The injected failure is still waiting: the box, the board's rate again,
    // and the clock is still passed on.
    boxes.Clear();
    doc.hints.clear();
    Enter(Edit(form, CForm_Clocks::kInternalRateId), "1200");
    EXPECT_EQ(boxes.LastText(), form_test::BoxText(TQ8_ERR_GENERAL, L"Failed to set internal clock rate: "));
    EXPECT_NE(doc.LastText(), L"Waiting for PLL to lock...");
    EXPECT_EQ(Edit(form, CForm_Clocks::kInternalRateId)->text(), QStringLiteral("1000.000"));
    EXPECT_EQ(doc.CountHints(dochint::kClock), 1u);
}

TEST_F(ClocksFormTest, DividerListFollowsTheExternalRate)
{
    FormDoc& doc = NewDoc();
    const TQ8_HANDLE device = doc.GetDeviceHandle();
    ASSERT_EQ(SetAdcClockSourceTQ8(device, 1), 0);
    ASSERT_EQ(SetExtClockDividersTQ8(device, 2, 2), 0);
    CForm_Clocks& form = NewForm(doc);
    EXPECT_EQ(form.ItemAs<QLabel>(CForm_Clocks::kDividerTextId)->text(), QStringLiteral("÷4 (÷2÷2)"));

    Enter(Edit(form, CForm_Clocks::kExternalRateId), "1000");
    EXPECT_EQ(doc.LastText(), L"External clock rate updated");
    QComboBox* list = Combo(form, CForm_Clocks::kDividersId);
    ASSERT_EQ(list->count(), 5);
    EXPECT_EQ(list->itemText(0), QStringLiteral("1000.000 MHz"));
    EXPECT_EQ(list->itemText(4), QStringLiteral("200.000 MHz"));
    EXPECT_EQ(list->currentIndex(), 3); // 2 x 2, held as 4 x 1
    EXPECT_EQ(list->itemData(3).toUInt(), clocksform::PackDividers(4, 1));

    doc.hints.clear();
    Choose(list, 2);
    EXPECT_EQ(doc.LastText(), L"Clock dividers updated (div1:3, div2:1)");
    EXPECT_EQ(GetExtClockDivider1TQ8(device, 0), 3);
    EXPECT_EQ(form.ItemAs<QLabel>(CForm_Clocks::kDividerTextId)->text(), QStringLiteral("÷3 (÷3÷1)"));
    EXPECT_EQ(doc.CountHints(dochint::kClock), 1u); // the acquisition rate changed
    EXPECT_EQ(list->currentIndex(), 2);

    ASSERT_EQ(TQ8Sim_InjectResult("SetExtClockDividersTQ8", TQ8_ERR_GENERAL, 1), TQ8_OK);
    Choose(list, 4);
    EXPECT_EQ(boxes.LastText(), form_test::BoxText(TQ8_ERR_GENERAL, L"Failed to set clock dividers: "));
    EXPECT_EQ(list->currentIndex(), 2);

    // Not a rate: refused before the board is touched.
    boxes.Clear();
    Enter(Edit(form, CForm_Clocks::kExternalRateId), "nan");
    EXPECT_EQ(boxes.LastText(), L"Please enter a valid external clock rate in MHz");
}

// A typed external rate is held to the ADC's rates on the terms a unit's rate
// is for a bound board: after the dividers, interleaved or not.
TEST_F(ClocksFormTest, AnExternalRateTheBoardCannotRunAtIsRefused)
{
    FormDoc& doc = NewDoc();
    const TQ8_HANDLE h = doc.GetDeviceHandle();
    CForm_Clocks& form = NewForm(doc);
    QLineEdit* field = Edit(form, CForm_Clocks::kExternalRateId);
    Choose(Combo(form, CForm_Clocks::kClockSourceId), TQ8_CLOCK_EXTERNAL);
    Enter(field, "1000");
    ASSERT_EQ(boxes.Count(), 0u);
    ASSERT_EQ(SetActiveChannelsTQ8(h, 10), 0);
    for (const auto& [typed, code] : {std::pair{"3000", TQ8_ERR_RATE_TOO_HIGH}, std::pair{"400", TQ8_ERR_RATE_TOO_LOW}}) {
        SCOPED_TRACE(typed);
        boxes.Clear();
        Enter(field, typed);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.LastText(), form_test::BoxText(code, L"Failed to set external clock rate: "));
        EXPECT_EQ(field->text(), QStringLiteral("1000.000"));
    }
    // The divider first, then the rate.
    ASSERT_EQ(SetExtClockDividersTQ8(h, 2, 1), 0);
    boxes.Clear();
    Enter(field, "3000");
    EXPECT_EQ(boxes.Count(), 0u);
    double rate = 0;
    ASSERT_EQ(GetActualAdcAcqRateTQ8(h, &rate), 0);
    EXPECT_EQ(rate, 1500.0);
}

TEST_F(ClocksFormTest, TroubleshootingSwitchesDoNotMarkTheDocument)
{
    FormDoc& doc = NewDoc();
    CForm_Clocks& form = NewForm(doc);
    form.ItemAs<QCheckBox>(CForm_Clocks::kPllDisableId)->click();
    EXPECT_EQ(doc.LastText(), L"PLL disable troubleshooting setting updated");
    form.ItemAs<QCheckBox>(CForm_Clocks::kDcmOverrideId)->click();
    EXPECT_EQ(doc.LastText(), L"Auto DCM reset override updated");
    form.ItemAs<QPushButton>(CForm_Clocks::kResetDcmsId)->click();
    EXPECT_EQ(doc.LastText(), L"DCMs reset");
    EXPECT_FALSE(doc.IsModified());
    ASSERT_EQ(TQ8Sim_InjectResult("SyncFirmwareToAdcClockTQ8", TQ8_ERR_GENERAL, 1), TQ8_OK);
    form.ItemAs<QPushButton>(CForm_Clocks::kResetDcmsId)->click();
    EXPECT_EQ(boxes.LastText(), form_test::BoxText(TQ8_ERR_GENERAL, L"Failed to reset DCMs: ", doc.GetDeviceHandle()));
    EXPECT_FALSE(form.Item(CForm_Clocks::kFpgaSlaveId)->isEnabled());
    EXPECT_FALSE(form.Item(CForm_Clocks::kPostAdcDividerId)->isVisibleTo(&form));
}

TEST_F(ClocksFormTest, MasterClockReachesItsSlave)
{
    FormDoc& master = NewLocalDoc(61, [](TQ8SIM_BOARD_DESC& d) { d.masterSlave = 1; });
    FormDoc& slave = NewLocalDoc(62, [](TQ8SIM_BOARD_DESC& d) { d.masterSlave = 2; });
    devices->BuildMasterSlaveRelations();
    ASSERT_EQ(devices->GetMaster(slave.GetDeviceHandle()), master.GetDeviceHandle());
    ASSERT_EQ(SetAdcClockSourceTQ8(slave.GetDeviceHandle(), 1), 0);
    auto* slaveForm = new CForm_Clocks(slave);
    slaveForm->OnInitialUpdate();
    EXPECT_EQ(slaveForm->ItemAs<QComboBox>(CForm_Clocks::kClockSourceId)->count(), 4);
    EXPECT_FALSE(slaveForm->Item(CForm_Clocks::kExternalRateId)->isEnabled());
    EXPECT_TRUE(slaveForm->ItemAs<QLineEdit>(CForm_Clocks::kExternalRateId)->text().startsWith(QStringLiteral("Master: ")));
    CForm_Clocks& form = NewForm(master);

    Enter(Edit(form, CForm_Clocks::kInternalRateId), "1000");
    EXPECT_EQ(master.LastText(), L"Slave clocks updated and synchronized");
    EXPECT_EQ(slaveForm->ItemAs<QLineEdit>(CForm_Clocks::kExternalRateId)->text(), QStringLiteral("Master: 1000.000"));
    double rate = 0;
    GetExternalClockRateTQ8(slave.GetDeviceHandle(), &rate, 0);
    EXPECT_EQ(rate, 1000.0);
    EXPECT_TRUE(slave.IsModified());

    // The slave refuses the rate: its error box, field and modified flag as they were.
    slave.SetModified(false);
    ASSERT_EQ(TQ8Sim_InjectResult("SetExternalClockRateTQ8", TQ8_ERR_GENERAL, 1), TQ8_OK);
    slave.hints.clear();
    Enter(Edit(form, CForm_Clocks::kInternalRateId), "1200");
    EXPECT_EQ(boxes.LastText(), form_test::BoxText(TQ8_ERR_GENERAL, L"Failed to set external clock rate: ",
                                                   slave.GetDeviceHandle()));
    EXPECT_EQ(slaveForm->ItemAs<QLineEdit>(CForm_Clocks::kExternalRateId)->text(), QStringLiteral("Master: 1000.000"));
    EXPECT_FALSE(slave.IsModified());
    EXPECT_EQ(slave.CountHints(dochint::kClock), 0u);
    delete slaveForm;
}

TEST_F(ClocksFormTest, RatesFollowAMastersClockWhateverChangedIt)
{
    FormDoc& master = NewLocalDoc(63, [](TQ8SIM_BOARD_DESC& d) { d.masterSlave = 1; });
    FormDoc& slave = NewLocalDoc(64, [](TQ8SIM_BOARD_DESC& d) { d.masterSlave = 2; });
    FormDoc& other = NewDoc();
    devices->BuildMasterSlaveRelations();
    ASSERT_EQ(SetAdcClockSourceTQ8(slave.GetDeviceHandle(), 2), 0); // clocked by its master
    CForm_Clocks slaveClocks(slave);
    slaveClocks.OnInitialUpdate();
    CForm_Action slaveAction(slave);
    slaveAction.OnInitialUpdate();
    CForm_Action otherAction(other);
    otherAction.OnInitialUpdate();
    const auto masterField = [&] { return slaveClocks.ItemAs<QLineEdit>(CForm_Clocks::kExternalRateId)->text(); };
    const auto rate = [](CForm_Action& form) { return qobject_cast<QLabel*>(form.Item(CForm_Action::kRateId))->text(); };
    const auto mhz = [](double r) { return ToQt(FormatFrequencyMHz(r)); };
    // From the start the slave shows the rate its master gives it.
    EXPECT_EQ(masterField(), QStringLiteral("Master: 1500.000"));
    EXPECT_EQ(rate(slaveAction), mhz(1500.0));

    CForm_Clocks& masterClocks = NewForm(master);
    Enter(Edit(masterClocks, CForm_Clocks::kInternalRateId), "500");
    EXPECT_EQ(masterField(), QStringLiteral("Master: 500.000"));
    EXPECT_EQ(rate(slaveAction), mhz(500.0));

    // A board given the master's settings runs at its rate and says so.
    ASSERT_EQ(other.CopySettingsFrom(master), 0);
    EXPECT_EQ(rate(otherAction), mhz(500.0));
    // Settings copied onto the master move its slave as well.
    ASSERT_EQ(SetInternalAdcClockRateTQ8(other.GetDeviceHandle(), 800.0), 0);
    ASSERT_EQ(master.CopySettingsFrom(other), 0);
    EXPECT_EQ(masterField(), QStringLiteral("Master: 800.000"));
    EXPECT_EQ(rate(slaveAction), mhz(800.0));
}

// A slave on its master's clock records at the rate its recording started
// with: the master's changes that would move that clock are refused, naming
// the slave, until the recording ends.
TEST_F(ClocksFormTest, AMasterKeepsItsClockWhileASlaveOnItRecords)
{
    FormDoc& master = NewLocalDoc(65, [](TQ8SIM_BOARD_DESC& d) { d.masterSlave = 1; });
    FormDoc& slave = NewLocalDoc(66, [](TQ8SIM_BOARD_DESC& d) { d.masterSlave = 2; });
    devices->BuildMasterSlaveRelations();
    const TQ8_HANDLE m = master.GetDeviceHandle();
    const TQ8_HANDLE s = slave.GetDeviceHandle();
    ASSERT_EQ(SetAdcClockSourceTQ8(s, TQ8_CLOCK_SLAVE1), 0);
    ASSERT_EQ(SetInternalAdcClockRateTQ8(m, 400.0), 0);
    ASSERT_EQ(SetExternalClockRateTQ8(s, 400.0), 0); // as the master's clock would tell it
    ASSERT_EQ(SetExternalClockRateTQ8(m, 1000.0), 0); // another clock on the master's external input
    CForm_Data data(master);
    data.OnInitialUpdate();
    CForm_Clocks& form = NewForm(master);
    QLineEdit* internal = Edit(form, CForm_Clocks::kInternalRateId);
    QComboBox* source = Combo(form, CForm_Clocks::kClockSourceId);
    const auto internalRate = [m] {
        double rate = 0.0;
        GetInternalAdcClockRateTQ8(m, &rate, 1);
        return rate;
    };
    ScratchDir dir;
    const std::wstring folder = vlt::Utf8ToWide(dir.Str());
    CRecParamsManager manager;
    ASSERT_TRUE(doc_test::MainDocTest::StartRecording(manager, slave, folder, L"slave.rd8"))
        << vlt::WideToUtf8(boxes.LastText());
    const std::wstring refused = ErrorBoxNamePrefix(s) + L"this device is currently in a data recording";

    boxes.Clear();
    Enter(internal, "1000");
    EXPECT_EQ(boxes.LastText(), L"Failed to set internal clock rate: " + refused);
    EXPECT_EQ(internalRate(), 400.0);
    EXPECT_EQ(internal->text(), QStringLiteral("400.000"));
    Choose(source, TQ8_CLOCK_EXTERNAL);
    EXPECT_EQ(boxes.LastText(), L"Failed to change ADC clock source: " + refused);
    EXPECT_EQ(GetAdcClockSourceTQ8(m, 1), TQ8_CLOCK_INTERNAL);
    EXPECT_EQ(source->currentIndex(), TQ8_CLOCK_INTERNAL);
    EXPECT_EQ(boxes.Count(), 2u);
    EXPECT_FALSE(master.IsModified());
    // Interleaving would raise the synthesizer to its interleaved minimum.
    QComboBox* channels = data.ItemAs<QComboBox>(CForm_Data::kActiveChannelsId);
    Choose(channels, channels->findData(qulonglong(10)));
    EXPECT_EQ(boxes.LastText(), L"Failed to change active channel setting: " + refused);
    EXPECT_EQ(GetActiveChannelsTQ8(m, 1), 0);
    EXPECT_EQ(channels->currentData().toULongLong(), 0u);
    EXPECT_EQ(boxes.Count(), 3u);
    // What leaves the clock as it is stays allowed; another source at the same rate is another clock.
    Choose(channels, channels->findData(qulonglong(1)));
    EXPECT_EQ(GetActiveChannelsTQ8(m, 1), 1);
    ASSERT_EQ(SetExternalClockRateTQ8(m, 400.0), 0);
    Choose(source, TQ8_CLOCK_EXTERNAL);
    EXPECT_EQ(GetAdcClockSourceTQ8(m, 1), TQ8_CLOCK_INTERNAL);
    EXPECT_EQ(boxes.Count(), 4u);
    ASSERT_EQ(SetExternalClockRateTQ8(m, 1000.0), 0);
    // Settings copied or loaded onto the master are held to the same, at the same rate too.
    FormDoc& other = NewDoc();
    std::wstring why;
    ASSERT_EQ(SetInternalAdcClockRateTQ8(other.GetDeviceHandle(), 400.0), 0);
    ASSERT_EQ(SetInternalAdcClockReferenceTQ8(other.GetDeviceHandle(), 1), 0);
    EXPECT_EQ(master.CopySettingsFrom(other, &why), TQ8_ERR_BUSY);
    ASSERT_EQ(SetInternalAdcClockRateTQ8(other.GetDeviceHandle(), 800.0), 0);
    EXPECT_EQ(master.CopySettingsFrom(other, &why), TQ8_ERR_BUSY);
    EXPECT_EQ(why, refused);
    other.CopySettingsToDevices(true);
    EXPECT_EQ(other.LastText(),
              L"Hardware settings not copied to " + refused + L"; " + ErrorBoxNamePrefix(m) + refused);
    const std::wstring file = folder + L"/other.tq8set";
    ASSERT_EQ(SaveSettingsToFileXmlWTQ8(other.GetDeviceHandle(), 2, file.c_str(), "UTF-8"), 0);
    EXPECT_EQ(master.LoadSettings(file), 0);
    EXPECT_EQ(boxes.LastText(), L"Failed to load and apply board settings: " + refused);
    master.OnSetPowerupDefaults();
    EXPECT_EQ(boxes.LastText(), L"Failed to set hardware defaults: " + refused);
    EXPECT_EQ(internalRate(), 400.0);
    // The reference, the PLL, the DCMs, the programming and the firmware too.
    Choose(Combo(form, CForm_Clocks::kReferenceId), 1);
    EXPECT_EQ(boxes.LastText(), L"Failed to change ADC clock reference: " + refused);
    EXPECT_EQ(GetInternalAdcClockReferenceTQ8(m, 1), 0);
    EXPECT_EQ(Combo(form, CForm_Clocks::kReferenceId)->currentIndex(), 0);
    form.ItemAs<QCheckBox>(CForm_Clocks::kPllDisableId)->click();
    EXPECT_EQ(boxes.LastText(), L"Failed to set PLL disable: " + refused);
    EXPECT_EQ(_GetPllDisableTQ8(m, 1), 0);
    EXPECT_FALSE(form.ItemAs<QCheckBox>(CForm_Clocks::kPllDisableId)->isChecked());
    form.ItemAs<QPushButton>(CForm_Clocks::kResetDcmsId)->click();
    EXPECT_EQ(boxes.LastText(), L"Failed to reset DCMs: " + refused);
    master.OnRewriteHardwareSettings();
    EXPECT_EQ(boxes.LastText(), L"Failed to rewrite hardware settings: " + refused);
    const CMainDoc::ToolWindowFactories saved = CMainDoc::Factories();
    CMainDoc::Factories().firmwareUpload = [](CMainDoc&, const std::wstring&, QWidget*) -> QWidget* { return nullptr; };
    EXPECT_FALSE(master.StartFirmwareUpload(file, false));
    CMainDoc::Factories() = saved;
    EXPECT_EQ(boxes.LastText(), L"Firmware upload failed: " + refused);
    EXPECT_EQ(boxes.Count(), 11u);

    ASSERT_TRUE(slave.EndRecordingSession(nullptr));
    doc_test::MainDocTest::ExpectRecordedAsTheBoardSamples(folder + L"/slave.rd8", s);
    // Ended, the recording holds nothing.
    Enter(internal, "1000");
    EXPECT_EQ(internalRate(), 1000.0);
    Choose(source, TQ8_CLOCK_EXTERNAL);
    EXPECT_EQ(GetAdcClockSourceTQ8(m, 1), TQ8_CLOCK_EXTERNAL);
    EXPECT_EQ(master.CopySettingsFrom(other), 0);
    EXPECT_EQ(internalRate(), 800.0);
    Choose(Combo(form, CForm_Clocks::kReferenceId), 0);
    EXPECT_EQ(GetInternalAdcClockReferenceTQ8(m, 1), 0);
    EXPECT_EQ(boxes.Count(), 11u);
}

#ifdef HUB6COM_LIBRARY_PATH
// Boards clocked by a simulated sync device of the component library.
class ClocksSyncTest : public ClocksFormTest {
protected:
    void SetUp() override
    {
        ClocksFormTest::SetUp();
        m_lib = dlopen(HUB6COM_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_lib, nullptr) << dlerror();
        auto reg = reinterpret_cast<PfnDllRegisterServer>(dlsym(m_lib, "DllRegisterServer"));
        m_reset = reinterpret_cast<PfnHub6SimReset>(dlsym(m_lib, "Hub6Sim_Reset"));
        ASSERT_TRUE(reg && m_reset);
        ASSERT_EQ(reg(), S_OK);
        m_reset();
        ForgetHub6SoftwareState();
        sync = std::make_unique<CVltHub6Mgr>();
        sync->SetDeviceManager(devices.get());
    }
    void TearDown() override
    {
        window.reset();
        sync.reset();
        if (m_reset)
            m_reset();
        ForgetHub6SoftwareState();
        ClocksFormTest::TearDown();
    }
    std::unique_ptr<CVltHub6Mgr> sync;

private:
    void* m_lib = nullptr;
    PfnHub6SimReset m_reset = nullptr;
};

TEST_F(ClocksSyncTest, SyncDeviceRateIsSetOnTheDevice)
{
    FormDoc& doc = NewLocalDoc(71, [](TQ8SIM_BOARD_DESC& d) { d.syncConfig = 1; });
    doc.syncManager = sync.get();
    const int32_t id = sync->AddVirtual();
    ASSERT_NE(id, 0);
    ASSERT_TRUE(sync->FindInstance(id)->SetOutputDevice(0, doc.GetDeviceHandle()));
    ASSERT_TRUE(doc.HasSyncOutput());
    ASSERT_EQ(SetAdcClockSourceTQ8(doc.GetDeviceHandle(), 1), 0);
    CForm_Clocks& form = NewForm(doc);
    CForm_Action action(doc);
    action.OnInitialUpdate();
    const auto paneRate = [&] { return qobject_cast<QLabel*>(action.Item(CForm_Action::kRateId))->text(); };
    EXPECT_EQ(form.ItemAs<QLabel>(CForm_Clocks::kExternalRateLabelId)->text(), QStringLiteral("HUB3300 clock rate:"));
    EXPECT_EQ(Edit(form, CForm_Clocks::kExternalRateId)->text(), QStringLiteral("1500.000"));

    Enter(Edit(form, CForm_Clocks::kExternalRateId), "1200");
    EXPECT_EQ(doc.LastText(), L"HUB3300 clock rate updated");
    double rate = 0;
    ASSERT_TRUE(SUCCEEDED(sync->FindInstance(id)->GetObject()->GetDeviceClockRate(&rate)));
    EXPECT_EQ(rate, 1200.0);
    EXPECT_EQ(Edit(form, CForm_Clocks::kExternalRateId)->text(), QStringLiteral("1200.000"));

    // The device refuses: its own reason, the device's rate back in the field,
    // nothing to save. (Divided by five, the board could run on 7000 MHz.)
    doc.SetModified(false);
    ASSERT_EQ(SetExtClockDividersTQ8(doc.GetDeviceHandle(), 5, 1), 0);
    Enter(Edit(form, CForm_Clocks::kExternalRateId), "7000");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.LastText().rfind(L"Failed to set HUB3300 clock frequency: ", 0), 0u);
    EXPECT_NE(boxes.LastText().find(L"out of range"), std::wstring::npos) << vlt::WideToUtf8(boxes.LastText());
    EXPECT_EQ(Edit(form, CForm_Clocks::kExternalRateId)->text(), QStringLiteral("1200.000"));
    EXPECT_FALSE(doc.IsModified());

    // The device takes a rate that the board then refuses: the device runs
    // at it, a change to save.
    boxes.Clear();
    ASSERT_EQ(TQ8Sim_InjectResult("SetExternalClockRateTQ8", TQ8_ERR_INVALID_ARG, 1), 0);
    Enter(Edit(form, CForm_Clocks::kExternalRateId), "1100");
    std::wstring refused;
    FormatDeviceErrorText(refused, TQ8_ERR_INVALID_ARG, nullptr, doc.GetDeviceHandle());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.LastText(), L"Failed to set HUB3300 clock frequency: " + refused);
    EXPECT_EQ(Edit(form, CForm_Clocks::kExternalRateId)->text(), QStringLiteral("1100.000"));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(paneRate(), ToQt(FormatFrequencyMHz(1100.0 / 5)));

    boxes.Clear();
    Enter(Edit(form, CForm_Clocks::kExternalRateId), "inf");
    EXPECT_EQ(boxes.LastText(), L"Please enter a valid HUB3300 clock rate in MHz");

    // Unbound, the pane shows the rate the board kept.
    ASSERT_TRUE(sync->FindInstance(id)->SetOutputDevice(0, nullptr));
    EXPECT_EQ(paneRate(), ToQt(FormatFrequencyMHz(1200.0 / 5)));
}

// A rate that the bound board cannot run at is refused, as the internal
// clock's field refuses one, and leaves the unit and the board as they were.
TEST_F(ClocksSyncTest, ARateTheBoardCannotRunAtIsRefused)
{
    FormDoc& doc = NewLocalDoc(73, [](TQ8SIM_BOARD_DESC& d) { d.syncConfig = 1; });
    doc.syncManager = sync.get();
    const TQ8_HANDLE h = doc.GetDeviceHandle();
    const int32_t id = sync->AddVirtual();
    ASSERT_TRUE(sync->FindInstance(id)->SetOutputDevice(0, h));
    ASSERT_EQ(SetAdcClockSourceTQ8(h, 1), 0);
    CForm_Clocks& form = NewForm(doc);
    Enter(Edit(form, CForm_Clocks::kExternalRateId), "1000");
    ASSERT_EQ(boxes.Count(), 0u);
    for (const auto& [typed, code] : {std::pair{"6000", TQ8_ERR_RATE_TOO_HIGH}, std::pair{"50", TQ8_ERR_RATE_TOO_LOW}}) {
        SCOPED_TRACE(typed);
        boxes.Clear();
        Enter(Edit(form, CForm_Clocks::kExternalRateId), typed);
        std::wstring reason;
        FormatDeviceErrorText(reason, code, nullptr, h);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.LastText(), L"Failed to set HUB3300 clock frequency: " + reason);
        EXPECT_EQ(doc.LastText(), L""); // no "Editing external clock rate" after the refusal
        EXPECT_EQ(Edit(form, CForm_Clocks::kExternalRateId)->text(), QStringLiteral("1000.000"));
        double rate = 0;
        ASSERT_EQ(GetActualAdcAcqRateTQ8(h, &rate), 0);
        EXPECT_EQ(rate, 1000.0);
        ASSERT_TRUE(SUCCEEDED(sync->FindInstance(id)->GetObject()->GetDeviceClockRate(&rate)));
        EXPECT_EQ(rate, 1000.0);
    }
    // Divided by four, 6000 MHz is a rate the board runs at.
    ASSERT_EQ(SetExtClockDividersTQ8(h, 4, 1), 0);
    boxes.Clear();
    Enter(Edit(form, CForm_Clocks::kExternalRateId), "6000");
    EXPECT_EQ(boxes.Count(), 0u);
    double rate = 0;
    ASSERT_EQ(GetActualAdcAcqRateTQ8(h, &rate), 0);
    EXPECT_EQ(rate, 1500.0);
}

// A unit's rate is taken while its board runs on its own clock; the board
// then moves onto the unit's clock only where it runs at what that gives it.
TEST_F(ClocksSyncTest, ASourceOrDividersThatTheUnitsClockWouldDriveOutOfRangeAreRefused)
{
    FormDoc& doc = NewLocalDoc(74, [](TQ8SIM_BOARD_DESC& d) { d.syncConfig = 1; });
    doc.syncManager = sync.get();
    const TQ8_HANDLE h = doc.GetDeviceHandle();
    CVltHub6Mgr::CSyncInst* unit = sync->FindInstance(sync->AddVirtual());
    ASSERT_TRUE(unit && unit->SetOutputDevice(0, h));
    CForm_Clocks& form = NewForm(doc);
    QComboBox* source = Combo(form, CForm_Clocks::kClockSourceId);
    auto adcRate = [h] {
        double rate = 0;
        EXPECT_EQ(GetActualAdcAcqRateTQ8(h, &rate), 0);
        return rate;
    };
    for (const auto& [unitRate, code] : {std::pair{100.0, TQ8_ERR_RATE_TOO_LOW}, std::pair{3000.0, TQ8_ERR_RATE_TOO_HIGH}}) {
        SCOPED_TRACE(unitRate);
        ASSERT_TRUE(unit->SetClockRate(unitRate)); // the board is on its own clock
        boxes.Clear();
        Choose(source, TQ8_CLOCK_EXTERNAL);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.LastText(), form_test::BoxText(code, L"Failed to change ADC clock source: "));
        EXPECT_EQ(GetAdcClockSourceTQ8(h, 0), TQ8_CLOCK_INTERNAL);
        EXPECT_EQ(source->currentIndex(), TQ8_CLOCK_INTERNAL);
        EXPECT_EQ(adcRate(), 1500.0);
    }
    // Halved, 3000 MHz is a rate the board runs at; without the halving it is not.
    ASSERT_EQ(SetExtClockDividersTQ8(h, 2, 1), 0);
    boxes.Clear();
    Choose(source, TQ8_CLOCK_EXTERNAL);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(adcRate(), 1500.0);
    QComboBox* dividers = Combo(form, CForm_Clocks::kDividersId);
    const int halved = dividers->currentIndex();
    ASSERT_EQ(dividers->itemText(0), QStringLiteral("3000.000 MHz"));
    Choose(dividers, 0);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.LastText(), form_test::BoxText(TQ8_ERR_RATE_TOO_HIGH, L"Failed to set clock dividers: "));
    EXPECT_EQ(GetExtClockDivider1TQ8(h, 0), 2);
    EXPECT_EQ(dividers->currentIndex(), halved);
    EXPECT_EQ(adcRate(), 1500.0);
}

TEST_F(ClocksSyncTest, BoardOnTheSyncDevicesClockReportsItsRateAndThePlotShowsTimes)
{
    FormDoc& doc = NewLocalDoc(72, [](TQ8SIM_BOARD_DESC& d) { d.syncConfig = 1; });
    doc.syncManager = sync.get();
    const int32_t id = sync->AddVirtual();
    ASSERT_NE(id, 0);
    ASSERT_EQ(sync->FindInstance(id)->GetObject()->SetDeviceClockRate(1000.0), S_OK);
    ASSERT_TRUE(sync->FindInstance(id)->SetOutputDevice(0, doc.GetDeviceHandle()));
    CFormView_Scope panel(doc);
    panel.OnInitialUpdate();
    CForm_Clocks& form = NewForm(doc);
    // The user picks the sync device's clock: the board now runs on it.
    Choose(Combo(form, CForm_Clocks::kClockSourceId), 1);
    double rate = 0;
    ASSERT_EQ(GetActualAdcAcqRateTQ8(doc.GetDeviceHandle(), &rate), 0);
    EXPECT_EQ(rate, 1000.0);
    EXPECT_EQ(panel.GetLabelInfo().samplingRateMHz, 1000.0);
    std::wstring text;
    ASSERT_TRUE(panel.XAxisLabel(1000, text));
    EXPECT_EQ(text, L"1\u00b5s");
}

// The action pane says the rate the board's samples come at, after its
// external clock dividers, as the plot's time axis does.
TEST_F(ClocksSyncTest, ThePanesRateOnTheUnitsClockIsThePlotsRate)
{
    FormDoc& doc = NewLocalDoc(77, [](TQ8SIM_BOARD_DESC& d) { d.syncConfig = 1; });
    doc.syncManager = sync.get();
    const TQ8_HANDLE h = doc.GetDeviceHandle();
    CVltHub6Mgr::CSyncInst* unit = sync->FindInstance(sync->AddVirtual());
    ASSERT_TRUE(unit->SetOutputDevice(0, h));
    ASSERT_TRUE(unit->SetClockRate(3000.0));
    ASSERT_EQ(SetExtClockDividersTQ8(h, 2, 1), 0);
    CFormView_Scope panel(doc);
    panel.OnInitialUpdate();
    CForm_Action action(doc);
    action.OnInitialUpdate();
    CForm_Clocks& form = NewForm(doc);
    Choose(Combo(form, CForm_Clocks::kClockSourceId), TQ8_CLOCK_EXTERNAL);
    ASSERT_EQ(boxes.Count(), 0u);
    const auto paneRate = [&] { return qobject_cast<QLabel*>(action.Item(CForm_Action::kRateId))->text(); };
    EXPECT_EQ(panel.GetLabelInfo().samplingRateMHz, 1500.0);
    EXPECT_EQ(paneRate(), ToQt(FormatFrequencyMHz(1500.0)));
    EXPECT_EQ(doc.GetAcquisitionRate(true), 1500.0);
    // Two converters interleaved take samples at twice the ADC's rate.
    ASSERT_EQ(SetExtClockDividersTQ8(h, 3, 1), 0);
    ASSERT_EQ(SetActiveChannelsTQ8(h, 9), 0);
    doc.NotifyClockChanged();
    EXPECT_EQ(panel.GetLabelInfo().samplingRateMHz, 2000.0);
    EXPECT_EQ(paneRate(), ToQt(FormatFrequencyMHz(2000.0)));
    EXPECT_EQ(doc.GetAcquisitionRate(true), 1000.0);
}

// A slave's clock comes from its master, not from the unit it is bound to:
// its source is not checked against the unit's rate, nor given that rate.
TEST_F(ClocksSyncTest, ASlaveSourceIsNotHeldToTheUnitsRate)
{
    FormDoc& master = NewLocalDoc(78, [](TQ8SIM_BOARD_DESC& d) { d.masterSlave = 1; });
    FormDoc& doc = NewLocalDoc(79, [](TQ8SIM_BOARD_DESC& d) {
        d.masterSlave = 2;
        d.syncConfig = 1;
    });
    doc.syncManager = sync.get();
    const TQ8_HANDLE h = doc.GetDeviceHandle();
    CVltHub6Mgr::CSyncInst* unit = sync->FindInstance(sync->AddVirtual());
    ASSERT_TRUE(unit->SetOutputDevice(0, h));
    ASSERT_TRUE(unit->SetClockRate(3000.0)); // the board is on its own clock
    devices->BuildMasterSlaveRelations();
    ASSERT_EQ(devices->GetMaster(h), master.GetDeviceHandle());
    CForm_Clocks& form = NewForm(doc);
    QComboBox* source = Combo(form, CForm_Clocks::kClockSourceId);
    for (const int32_t slave : {TQ8_CLOCK_SLAVE1, TQ8_CLOCK_SLAVE2}) {
        SCOPED_TRACE(slave);
        Choose(source, slave);
        EXPECT_EQ(boxes.Count(), 0u) << vlt::WideToUtf8(boxes.LastText());
        EXPECT_EQ(GetAdcClockSourceTQ8(h, 0), slave);
    }
    ASSERT_TRUE(unit->SetClockRate(2500.0));
    double rate = 0;
    ASSERT_EQ(GetActualAdcAcqRateTQ8(h, &rate), 0);
    EXPECT_EQ(rate, 1500.0); // the master's
    // Onto the unit's clock, it runs at the unit's rate.
    ASSERT_TRUE(unit->SetClockRate(1000.0));
    Choose(source, TQ8_CLOCK_EXTERNAL);
    EXPECT_EQ(boxes.Count(), 0u) << vlt::WideToUtf8(boxes.LastText());
    ASSERT_EQ(GetActualAdcAcqRateTQ8(h, &rate), 0);
    EXPECT_EQ(rate, 1000.0);
    // The master's clock changes: the board stays on the unit's.
    ASSERT_EQ(SetInternalAdcClockRateTQ8(master.GetDeviceHandle(), 1200.0), 0);
    master.UpdateSlaveViews();
    ASSERT_EQ(GetActualAdcAcqRateTQ8(h, &rate), 0);
    EXPECT_EQ(rate, 1000.0);
    EXPECT_EQ(Edit(form, CForm_Clocks::kExternalRateId)->text(), QStringLiteral("Master: 1000.000"));
}

// The unit holds only the boards that sample on its clock while they record
// or acquire: a bound board on its own clock records on; a slave on a bound
// master's clock that acquires keeps the unit's rate, and takes it once idle.
TEST_F(ClocksSyncTest, TheUnitHoldsOnlyTheBusyBoardsOnItsClock)
{
    FormDoc& own = NewLocalDoc(82, [](TQ8SIM_BOARD_DESC& d) { d.syncConfig = 1; });
    FormDoc& master = NewLocalDoc(83, [](TQ8SIM_BOARD_DESC& d) {
        d.masterSlave = 1;
        d.syncConfig = 1;
    });
    FormDoc& slave = NewLocalDoc(84, [](TQ8SIM_BOARD_DESC& d) { d.masterSlave = 2; });
    const TQ8_HANDLE s = slave.GetDeviceHandle();
    for (FormDoc* doc : {&own, &master, &slave})
        doc->syncManager = sync.get();
    devices->BuildMasterSlaveRelations();
    CVltHub6Mgr::CSyncInst* unit = sync->FindInstance(sync->AddVirtual());
    ASSERT_TRUE(unit->SetClockRate(1000.0));
    ASSERT_TRUE(unit->SetOutputDevice(0, own.GetDeviceHandle()));
    ASSERT_TRUE(unit->SetOutputDevice(1, master.GetDeviceHandle()));
    ASSERT_EQ(SetAdcClockSourceTQ8(master.GetDeviceHandle(), TQ8_CLOCK_EXTERNAL), 0);
    ASSERT_EQ(SetAdcClockSourceTQ8(s, TQ8_CLOCK_SLAVE1), 0);
    ASSERT_EQ(SetExternalClockRateTQ8(s, 1000.0), 0);
    ASSERT_EQ(SetTriggerSourceTQ8(s, 4), 0); // its acquisitions wait until stopped
    CForm_Clocks& masterForm = NewForm(master);
    CForm_Clocks slaveClocks(slave);
    slaveClocks.OnInitialUpdate();
    CForm_Action slaveAction(slave);
    slaveAction.OnInitialUpdate();
    const auto unitRate = [&] {
        double rate = 0.0;
        unit->GetObject()->GetDeviceClockRate(&rate);
        return rate;
    };
    const auto slaveShows = [&](double rate) {
        double external = 0.0;
        GetExternalClockRateTQ8(s, &external, 1);
        EXPECT_EQ(external, rate);
        EXPECT_EQ(qobject_cast<QLabel*>(slaveAction.Item(CForm_Action::kRateId))->text(),
                  ToQt(FormatFrequencyMHz(rate)));
    };

    ScratchDir dir;
    CRecParamsManager manager;
    ASSERT_TRUE(doc_test::MainDocTest::StartRecording(manager, own, vlt::Utf8ToWide(dir.Str()), L"own.rd8"))
        << vlt::WideToUtf8(boxes.LastText());
    Enter(Edit(masterForm, CForm_Clocks::kExternalRateId), "800");
    EXPECT_EQ(boxes.Count(), 0u) << vlt::WideToUtf8(boxes.LastText());
    EXPECT_EQ(unitRate(), 800.0);
    slaveShows(800.0);
    ASSERT_TRUE(own.EndRecordingSession(nullptr));

    ASSERT_TRUE(slave.StartAcquisition(nullptr)) << vlt::WideToUtf8(boxes.LastText());
    Enter(Edit(masterForm, CForm_Clocks::kExternalRateId), "1200");
    std::wstring busy;
    FormatDeviceErrorText(busy, TQ8_ERR_BUSY, nullptr, s);
    EXPECT_EQ(boxes.LastText(), L"Failed to set HUB3300 clock frequency: " + busy);
    EXPECT_EQ(unitRate(), 800.0);
    // Nor does its master leave the unit, nor the unit the workspace.
    EXPECT_FALSE(unit->SetOutputDevice(1, nullptr));
    EXPECT_EQ(sync->GetLastErrorText(), busy);
    ASSERT_FALSE(sync->RemoveInstance(unit->GetId()));
    EXPECT_EQ(unit->FindOutputOfDevice(master.GetDeviceHandle()), 1);
    slave.StopAcquisition();
    ASSERT_TRUE(form_test::PumpUntil([&] { return slave.IsIdle(); }));
    slaveShows(800.0);
    Enter(Edit(masterForm, CForm_Clocks::kExternalRateId), "1200");
    EXPECT_EQ(unitRate(), 1200.0);
    slaveShows(1200.0);
    EXPECT_EQ(boxes.Count(), 1u);
}

// Interleaved, the ADC needs 500 MHz from the unit: the Data form says the
// library's reason and shows the selection the board has.
TEST_F(ClocksSyncTest, TheDataFormRefusesInterleavingOnASlowUnitClock)
{
    FormDoc& doc = NewLocalDoc(80, [](TQ8SIM_BOARD_DESC& d) { d.syncConfig = 1; });
    doc.syncManager = sync.get();
    const TQ8_HANDLE h = doc.GetDeviceHandle();
    CVltHub6Mgr::CSyncInst* unit = sync->FindInstance(sync->AddVirtual());
    ASSERT_TRUE(unit->SetOutputDevice(0, h));
    ASSERT_TRUE(unit->SetClockRate(300.0));
    ASSERT_EQ(SetAdcClockSourceTQ8(h, TQ8_CLOCK_EXTERNAL), 0);
    auto& form = form_test::FormTest::NewForm<CForm_Data>(doc);
    QComboBox* channels = form.ItemAs<QComboBox>(CForm_Data::kActiveChannelsId);
    const int before = channels->currentIndex();
    Choose(channels, channels->findData(QVariant::fromValue<qulonglong>(10)));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.LastText(), form_test::BoxText(TQ8_ERR_RATE_TOO_LOW, L"Failed to change active channel setting: "));
    EXPECT_EQ(channels->currentIndex(), before);
    EXPECT_EQ(GetAdcInterleaveEnableTQ8(h, 0), 0);
    EXPECT_TRUE(unit->SetClockRate(250.0));
}

// A bound board's clock is its unit's: copied or loaded settings keep the
// unit's rate for it, or are refused where they cannot run at it, and the
// board keeps what it had.
TEST_F(ClocksSyncTest, SettingsCopiedOrLoadedIntoABoundBoardKeepTheUnitsRate)
{
    FormDoc& a = NewLocalDoc(81, [](TQ8SIM_BOARD_DESC& d) { d.syncConfig = 1; });
    FormDoc& b = NewDoc();
    a.syncManager = sync.get();
    const TQ8_HANDLE h = a.GetDeviceHandle();
    const TQ8_HANDLE other = b.GetDeviceHandle();
    CVltHub6Mgr::CSyncInst* unit = sync->FindInstance(sync->AddVirtual());
    ASSERT_TRUE(unit->SetOutputDevice(0, h));
    ASSERT_TRUE(unit->SetClockRate(1000.0));
    ASSERT_EQ(SetAdcClockSourceTQ8(h, TQ8_CLOCK_EXTERNAL), 0);
    // The other board: interleaved on its own external clock of 400 MHz.
    ASSERT_EQ(SetAdcClockSourceTQ8(other, TQ8_CLOCK_EXTERNAL), 0);
    ASSERT_EQ(SetExternalClockRateTQ8(other, 1000.0), 0);
    ASSERT_EQ(SetActiveChannelsTQ8(other, 10), 0);
    ASSERT_EQ(SetExternalClockRateTQ8(other, 400.0), 0);
    const char* base = std::getenv("VLT_TEST_TMP");
    const std::wstring file =
        (std::filesystem::path(base ? base : "/tmp") / ("bound_" + std::to_string(getpid()) + ".tq8set")).wstring();
    ASSERT_EQ(SaveSettingsToFileXmlWTQ8(other, 2, file.c_str(), "UTF-8"), 0);
    auto adcRate = [h] {
        double rate = 0;
        EXPECT_EQ(GetActualAdcAcqRateTQ8(h, &rate), 0);
        return rate;
    };
    auto copy = [&] { return a.CopySettingsFrom(b); };
    auto load = [&] { return a.LoadSettingsFile(file) ? 0 : -1; };
    for (const auto& apply : {std::function<int32_t()>(copy), std::function<int32_t()>(load)}) {
        ASSERT_EQ(SetActiveChannelsTQ8(h, 0), 0);
        ASSERT_EQ(apply(), 0);
        EXPECT_EQ(a.GetSyncDeviceId(), unit->GetId());
        EXPECT_EQ(GetAdcInterleaveEnableTQ8(h, 0), 1);
        EXPECT_EQ(adcRate(), 1000.0);
    }
    ASSERT_EQ(SetActiveChannelsTQ8(h, 0), 0);
    ASSERT_TRUE(unit->SetClockRate(300.0));
    EXPECT_EQ(copy(), TQ8_ERR_RATE_TOO_LOW);
    EXPECT_EQ(GetAdcInterleaveEnableTQ8(h, 0), 0);
    EXPECT_EQ(adcRate(), 300.0);
    boxes.Clear();
    EXPECT_NE(load(), 0);
    EXPECT_EQ(boxes.LastText(), form_test::BoxText(TQ8_ERR_RATE_TOO_LOW, L"Failed to load and apply board settings: ", h));
    EXPECT_EQ(GetAdcInterleaveEnableTQ8(h, 0), 0);
    EXPECT_EQ(adcRate(), 300.0);
    std::filesystem::remove(file);
}
#endif

} // namespace
