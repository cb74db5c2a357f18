// The real program, started as its own process on the offscreen platform.
#include <filesystem>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include "AppProfile.h"
#include "AppTestEnv.h"
#include "AtomicFile.h"
#include "RegistryStore.h"
#include "ReservedPort.h"
#include "ServiceProtocol.h"
#include "TestSupport.h"

using namespace srvtest;

namespace {

// Connected once the program listens on the port, or -1 after a while.
int ConnectWhenListening(uint16_t port)
{
    for (int attempt = 0; attempt < 400; ++attempt) {
        const int fd = ConnectLoopback(port);
        if (fd >= 0)
            return fd;
        QThread::msleep(50);
    }
    return -1;
}

// The program's output goes to a file: a pipe that nobody reads while the
// test waits on a socket could fill up and stall it.
void StartLogged(QProcess& program, const std::string& path, const std::string& log, const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.setStandardOutputFile(QString::fromStdString(log));
    program.start(QString::fromStdString(path), arguments);
}

// What a program printed, for a failure's message.
std::string Printed(const std::string& log)
{
    std::string text;
    vlt::ReadWholeFile(log, text);
    return "printed: " + text;
}

} // namespace

TEST(VltSrvMgrProgram, StartsItsServicesServesAClientAndStopsOnTermination)
{
    AppTestEnv env;
    // Installed in a folder with a blank, its configuration beside it.
    const std::string folder = env.Dir() + "/bin dir";
    std::filesystem::create_directories(folder);
    const std::string program = folder + "/VltSrvMgr";
    std::filesystem::copy_file(VLTSRVMGR_EXE, program);
    // Held until the end.
    const ReservedPort held;
    const uint16_t port = held.Port();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(WriteTextFile(folder + "/VltSvcCfg.xml", "<VltServiceCfg><Service Port=\"" + std::to_string(port) +
                                                             "\" Index=\"0\">" PLUGIN_GOOD "</Service></VltServiceCfg>"));
    vlt::AppProfile::WriteInt(L"Settings", L"ProgOptFlags", 0x2);

    const std::string firstLog = env.Dir() + "/first.log";
    const std::string secondLog = env.Dir() + "/second.log";
    QProcess first;
    StartLogged(first, program, firstLog, {});
    ASSERT_TRUE(first.waitForStarted(10000));

    const int fd = ConnectWhenListening(port);
    ASSERT_GE(fd, 0) << Printed(firstLog);
    SetClientTimeout(fd, 20);
    ASSERT_EQ(Ask(fd, ConnectRequest("", "ViaC")), kReplySuccess) << Printed(firstLog);

    // A second copy ends at once and leaves the first running.
    QProcess second;
    StartLogged(second, program, secondLog, {QStringLiteral("-BootTime")});
    ASSERT_TRUE(second.waitForFinished(20000)) << Printed(secondLog);
    EXPECT_EQ(second.exitCode(), 0) << Printed(secondLog);
    EXPECT_EQ(Ask(fd, kPing), kReplySuccess) << Printed(firstLog);

    // The end of the session: the services stop and the options are kept.
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(20000)) << Printed(firstLog);
    const std::string printed = Printed(firstLog);
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit) << printed;
    EXPECT_EQ(first.exitCode(), 0) << printed;
    EXPECT_TRUE(PeerClosed(fd));
    close(fd);
    EXPECT_LT(ConnectLoopback(port), 0);
    uint32_t flags = 0;
    ASSERT_TRUE(vlt::RegistryStore::GetDWord(vlt::RegHive::CurrentUser, L"Software\\Veltrane\\VltSrvMgr\\Settings",
                                             L"ProgOptFlags", flags));
    EXPECT_EQ(flags, 0x2u);
}
