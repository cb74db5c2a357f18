// Every text of the firmware package generator shown whole: its form as the
// program opens it, and every window its menus and buttons open.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>

#include "CMainApp.h"
#include "CMainFrame.h"
#include "CMainView.h"
#include "FwGenControls.h"
#include "FwGenTestEnv.h"
#include "MessageBox.h"
#include "TQ8Sim.h"
#include "TextFitCheck.h"
#include "WindowWalker.h"

namespace {

TEST(EveryTextFits, FirmwareGenerator)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char arg0[] = "userfwgen_ui_tests";
    static char* argv[] = {arg0, nullptr};
    if (!qApp)
        new QApplication(argc, argv);
    FwGenTestEnv env("textfit");
    // A claim of its own: no other generator of the test run stands in the way.
    const std::string run = env.Path("run");
    ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
    const char* kept = std::getenv("XDG_RUNTIME_DIR");
    const std::string keptRun = kept ? kept : "";
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    TQ8Sim_Reset();
    vlt::MessageBoxRecorder boxes;
    {
        CMainApp app;
        app.InitInstance();
        vlt::TextFitCheck check;
        // Every box is shown for real, checked and closed with its close
        // answer, which is what the recorder would give.
        const vlt::MessageBoxHandler recorded = vlt::SetMessageBoxHandler({});
        {
            vlt::WindowWalker walker(check, app.MainFrame());
            walker.Visit(app.MainFrame());
            walker.RunMenuCommands(app.MainFrame()->menuBar(),
                                   [](QAction* action) { return action->text() == QStringLiteral("E&xit"); });
            // The form's commands, each of which tells its outcome in a box:
            // detecting the hardware, and generating from the form as it
            // opens and with its custom number cleared.
            const auto click = [&app](const QString& text) {
                for (QPushButton* button : app.MainFrame()->findChildren<QPushButton*>())
                    if (button->text() == text)
                        button->click();
                vlt::WindowWalker::Settle();
            };
            click(QStringLiteral("<- Detect From Hardware"));
            click(QStringLiteral("&Generate Firmware Package"));
            auto* number = qobject_cast<QLineEdit*>(app.MainFrame()->View()->Control(IDC_CUST_ENUM));
            EXPECT_NE(number, nullptr);
            if (number) {
                number->clear();
                click(QStringLiteral("&Generate Firmware Package"));
            }
        }
        EXPECT_EQ(check.Checked().count(QStringLiteral("TQ3300 User Firmware File Generator")), 4)
            << check.Checked().join(QLatin1Char('\n')).toStdString();
        vlt::SetMessageBoxHandler(recorded);
        EXPECT_EQ(check.Report(), QString()) << check.Report().toStdString();
        EXPECT_TRUE(check.Checked().contains(QStringLiteral("About TQ3300 User Firmware File Generator")))
            << check.Checked().join(QLatin1Char('\n')).toStdString();
    }
    if (kept)
        setenv("XDG_RUNTIME_DIR", keptRun.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

} // namespace
