// The real program, started as its own process on the offscreen platform.
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include "AppProfile.h"
#include "AppTestEnv.h"
#include "AtomicFile.h"
#include "CFileHold.h"
#include "RegistryStore.h"
#include "ReservedPort.h"
#include "ServiceHostOptions.h"
#include "ServiceProtocol.h"
#include "BoardHoldCalls.h"
#include "CFaultProxy.h"
#include "RemoteTestHost.h"
#include "TQ8_64.h"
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

// A client from the address that the host took: connected as the scope
// application connects, then its first call answered with a reply holding
// wanted; -1 otherwise.
int Served(const std::string& from, uint16_t port, const std::string& call, const std::string& wanted)
{
    const int fd = ConnectLoopbackFrom(from.c_str(), port);
    if (fd < 0)
        return -1;
    SetClientTimeout(fd, 20);
    if (Ask(fd, ConnectRequest("<ClientApp>TQ8Scope</ClientApp><SubServices>FileServerWindows</SubServices>")) ==
            kReplySuccess &&
        Ask(fd, call).find(wanted) != std::string::npos)
        return fd;
    close(fd);
    return -1;
}

// Which of the clients the host has closed, for a failure's message.
std::string ClosedOnes(const std::vector<int>& fds)
{
    std::string closed = "closed:";
    for (size_t i = 0; i < fds.size(); ++i) {
        pollfd fd{fds[i], POLLRDHUP, 0};
        if (poll(&fd, 1, 0) == 1)
            closed += " " + std::to_string(i);
    }
    return closed;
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

// Room for a full host's connections at both ends (the program inherits
// the limit); false when the system allows fewer.
bool AllowFullHost(const ServiceHostOptions& shipped)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    const rlim_t needed = static_cast<rlim_t>(shipped.maxConnections) + 256;
    if (limit.rlim_cur >= needed)
        return true;
    limit.rlim_cur = needed;
    return limit.rlim_max >= needed && setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// The program copied into the test's folder, with a configuration that
// serves a folder of the test's and library on port, and the options that
// start its services at once; the program's path.
std::string InstallWith(const AppTestEnv& env, const std::string& library, uint16_t port)
{
    const std::string program = env.Dir() + "/VltSrvMgr";
    std::filesystem::copy_file(VLTSRVMGR_EXE, program);
    std::filesystem::create_directories(env.Dir() + "/served");
    EXPECT_TRUE(WriteTextFile(env.Dir() + "/VltSvcCfg.xml",
                              "<VltServiceCfg><FileServerWindows><Folder>" + env.Dir() +
                                  "/served</Folder></FileServerWindows><Service Port=\"" + std::to_string(port) +
                                  "\" Index=\"0\">" + library + "</Service></VltServiceCfg>"));
    vlt::AppProfile::WriteInt(L"Settings", L"ProgOptFlags", 0x2);
    return program;
}

// The program's shipped limits, a port of its own and room for as many
// clients as they admit; the clients come from 127.0.0.2, .3 ...
class VltSrvMgrFullHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!AllowFullHost(m_shipped))
            GTEST_SKIP() << "needs more descriptors";
        ASSERT_NE(m_port, 0);
    }
    static std::string Address(int n) { return "127.0.0." + std::to_string(2 + n); }
    // Every address its whole share (the first address's after the clients
    // in fds), each client after call was answered with wanted.
    void FillUp(std::vector<int>& fds, const std::string& call, const std::string& wanted, const std::string& log)
    {
        const int before = static_cast<int>(fds.size());
        for (int n = 0; n < m_addresses; ++n) {
            for (int i = n == 0 ? before : 0; i < m_share && static_cast<int>(fds.size()) < m_shipped.maxConnections;
                 ++i) {
                fds.push_back(Served(Address(n), m_port, call, wanted));
                ASSERT_GE(fds.back(), 0) << Address(n) << " " << i << " " << Printed(log);
            }
        }
    }

    const ServiceHostOptions m_shipped;
    const int m_share = m_shipped.maxConnectionsPerPeer;
    const int m_addresses = (m_shipped.maxConnections + m_share - 1) / m_share;
    AppTestEnv m_env;
    const ReservedPort m_held;
    const uint16_t m_port = m_held.Port();
};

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
    // The file service serves a folder of the test's own.
    std::filesystem::create_directories(env.Dir() + "/served");
    ASSERT_TRUE(WriteTextFile(folder + "/VltSvcCfg.xml",
                              "<VltServiceCfg><FileServerWindows><Folder>" + env.Dir() +
                                  "/served</Folder></FileServerWindows><Service Port=\"" + std::to_string(port) +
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

// The program as shipped, with its board service and file service: a full
// host makes room for another computer from the connections that hold no
// work, whatever calls they made, and never from one that holds a board.
TEST_F(VltSrvMgrFullHost, MakesRoomFromConnectionsThatHoldNoWork)
{
    const std::string program = InstallWith(m_env, TQ8SVC_LIBRARY_PATH, m_port);

    const std::string refusedOpen = CallRequest("TQ8_OPEN"); // no serial: an error reply
    const std::string list = CallRequest("TQ8_LIST");
    for (const std::string& call : {refusedOpen, list}) {
        SCOPED_TRACE(call);
        const std::string log = m_env.Dir() + "/program.log";
        QProcess host;
        StartLogged(host, program, log, {});
        ASSERT_TRUE(host.waitForStarted(10000));
        std::vector<int> fds;
        // The first address's first connection opens a board, its second is
        // refused an upload (the invalid-handle code: it has no board) and
        // asks the file service: both are idle longer than any other.
        int board = -1;
        for (int attempt = 0; attempt < 400 && board < 0; ++attempt, QThread::msleep(50))
            board = Served(Address(0), m_port, CallRequest("TQ8_OPEN", "<Serial>4711</Serial><Virtual>1</Virtual>"),
                           "<Result>0</Result>");
        ASSERT_GE(board, 0) << Printed(log);
        fds.push_back(board);
        const int upload = Served(Address(0), m_port, CallRequest("TQ8_FW_BEGIN", "<Bytes>1</Bytes><Name>fw.bin</Name>"),
                                  "<Result>-4</Result>");
        ASSERT_GE(upload, 0) << Printed(log);
        fds.push_back(upload);
        ASSERT_NE(Ask(upload, CallRequest("FSW32_REMOTE_DIR_CHECK", "<Directory>C:\\</Directory>")).find("<Valid>1"),
                  std::string::npos);
        // Every address its whole share, each connection after one call.
        ASSERT_NO_FATAL_FAILURE(FillUp(fds, call, call == list ? "<Count>" : "error=\"true\"", log));
        // The others have spoken since: the connection refused the upload
        // is the longest idle of those that may go (a connection is marked
        // idle only after its reply has gone).
        for (size_t i = 2; i < fds.size(); ++i)
            ASSERT_EQ(Ask(fds[i], kPing), kReplySuccess) << i;
        // Another computer is answered: the refused upload's connection
        // makes room.
        int newcomer = -1;
        for (int attempt = 0; attempt < 100 && newcomer < 0; ++attempt, QThread::msleep(20))
            newcomer = Served(Address(m_addresses), m_port, list, "<Count>");
        EXPECT_GE(newcomer, 0) << Printed(log);
        EXPECT_TRUE(PeerClosed(upload)) << ClosedOnes(fds) << " " << Printed(log);
        EXPECT_EQ(Ask(board, kPing), kReplySuccess);
        if (newcomer >= 0)
            close(newcomer);
        for (int fd : fds)
            close(fd);
        host.terminate();
        ASSERT_TRUE(host.waitForFinished(20000)) << Printed(log);
        // Its exit code is the first test's to check: under the leak checker
        // this busier run now and then ends with Qt's data of a thread
        // reported left over.
        EXPECT_EQ(host.exitStatus(), QProcess::NormalExit) << Printed(log);
    }
}

// A plug-in written to the plug-in interface alone, without an export that
// tells its work but linked against a library that has one: its connections
// hold work from their first handled call, so a host full of them refuses
// another computer and ends none of them.
TEST_F(VltSrvMgrFullHost, APlugInWithoutItsOwnExportHoldsWorkFromItsFirstCall)
{
    const std::string program = InstallWith(m_env, PLUGIN_PLAIN, m_port);
    const std::string log = m_env.Dir() + "/program.log";
    QProcess host;
    StartLogged(host, program, log, {});
    ASSERT_TRUE(host.waitForStarted(10000));
    const std::string hello = CallRequest("Hello");
    const std::string answered = "error=\"false\"";
    std::vector<int> fds;
    int first = -1;
    for (int attempt = 0; attempt < 400 && first < 0; ++attempt, QThread::msleep(50))
        first = Served(Address(0), m_port, hello, answered);
    ASSERT_GE(first, 0) << Printed(log);
    fds.push_back(first);
    ASSERT_NO_FATAL_FAILURE(FillUp(fds, hello, answered, log));
    const int newcomer = Served(Address(m_addresses), m_port, hello, answered);
    EXPECT_LT(newcomer, 0) << Printed(log);
    if (newcomer >= 0)
        close(newcomer);
    std::string unanswered;
    for (size_t i = 0; i < fds.size(); ++i)
        unanswered += Ask(fds[i], kPing) == kReplySuccess ? "" : " " + std::to_string(i);
    EXPECT_EQ(unanswered, "") << Printed(log);
    for (int fd : fds)
        close(fd);
    host.terminate();
    ASSERT_TRUE(host.waitForFinished(20000)) << Printed(log);
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit) << Printed(log);
    // The sanitizer build's memory checker reports no bad access.
    EXPECT_EQ(Printed(log).find("AddressSanitizer"), std::string::npos) << Printed(log);
}

namespace {

// Board memory saved on the host; on its first progress call-back, before
// the save's file exists, into calls what it likes.
struct SaveMeanwhile {
    std::function<void()> into;
    int calls = 0;
    static int32_t Callback(TQ8_HANDLE, void* context, uint32_t, uint32_t, uint32_t, uint64_t, uint32_t, uint64_t)
    {
        auto& save = *static_cast<SaveMeanwhile*>(context);
        if (save.calls++ == 0)
            save.into();
        return TQ8_OK;
    }
};

} // namespace

// The real program with the board service, seen from other computers: the
// first file of a running multi-file recording stays, and its board reads
// neither memory nor time-stamps for another, so that its files and
// time-stamps come whole; a save begun into a new name keeps a recording out
// of it; a folder of more than 100,000 files that nobody holds goes; and a
// client that vanished holding a board leaves a connection the host watches
// with keepalive.
TEST(VltSrvMgrProgram, HoldsRecordingsFilesAndNamesAndDeletesLargeFolders)
{
    AppTestEnv env;
    const ReservedPort held;
    const uint16_t port = held.Port();
    ASSERT_NE(port, 0);
    const std::string program = InstallWith(env, TQ8SVC_LIBRARY_PATH, port);
    const std::string served = env.Dir() + "/served";
    std::filesystem::create_directories(served + "/big");
    std::filesystem::create_directories(served + "/rec");
    constexpr int kLargeFolder = 100050;
    for (int i = 0; i < kLargeFolder; ++i)
        close(open((served + "/big/f" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    const std::string log = env.Dir() + "/program.log";
    QProcess host;
    StartLogged(host, program, log, {});
    ASSERT_TRUE(host.waitForStarted(10000));
    const int first = ConnectWhenListening(port);
    ASSERT_GE(first, 0) << Printed(log);
    close(first);
    const int other = Served("127.0.0.3", port, CallRequest("FSW32_REMOTE_DIR_CHECK", "<Directory>C:\\big</Directory>"),
                             "<Valid>1</Valid>");
    ASSERT_GE(other, 0) << Printed(log);
    const auto call = [&](const std::string& method, const std::string& parameters) {
        return Ask(other, CallRequest(method, parameters));
    };
    // A held file that the walk meets last: the whole folder is looked at.
    std::string last;
    for (const auto& entry : std::filesystem::directory_iterator(served + "/big"))
        last = entry.path().filename().string();
    {
        vlt::CFileHold hold;
        ASSERT_TRUE(hold.Take(served + "/big/" + last, "a test"));
        const std::string refused = call("FSW32_REMOTE_FILE_DELETE", "<Pathname>C:\\big</Pathname>");
        EXPECT_NE(refused.find("big\\" + last + "&apos; in it is in use by a test"), std::string::npos) << refused;
    }
    EXPECT_EQ(call("FSW32_REMOTE_FILE_DELETE", "<Pathname>C:\\big</Pathname>"), kReplySuccess);
    EXPECT_FALSE(std::filesystem::exists(served + "/big"));

    TQ8_HANDLE recorder = nullptr;
    TQ8_HANDLE saver = nullptr;
    TQ8_HANDLE late = nullptr;
    ASSERT_EQ(RemoteTestHost::ConnectVirtualBoard(port, 4711, &recorder), TQ8_OK) << Printed(log);
    ASSERT_EQ(RemoteTestHost::ConnectVirtualBoard(port, 4712, &saver), TQ8_OK);
    ASSERT_EQ(RemoteTestHost::ConnectVirtualBoard(port, 4713, &late), TQ8_OK);

    // Computer B reaches the recorder's board through another address; its
    // open changes nothing of what A set there (A's copy taken anew).
    CFaultProxy otherComputer(port, [](const std::string&, const std::string& reply) { return Frame(reply); }, false,
                              "127.0.0.2");
    const auto openFromB = [&](TQ8_HANDLE* h) {
        return RemoteTestHost::ConnectVirtualBoard(otherComputer.Port(), 4711, h, L"127.0.0.2");
    };
    ASSERT_EQ(SetInternalAdcClockRateTQ8(recorder, 1000), TQ8_OK);
    ASSERT_EQ(SetActiveChannelsTQ8(recorder, 0), TQ8_OK); // four channels
    ASSERT_EQ(SetTimestampModeTQ8(recorder, 2), TQ8_OK);
    TQ8_HANDLE fromB = nullptr;
    ASSERT_EQ(openFromB(&fromB), TQ8_OK);
    ASSERT_EQ(RefreshLocalRegisterCacheTQ8(recorder, 1), TQ8_OK);
    for (TQ8_HANDLE view : {recorder, fromB}) {
        double mhz = 0;
        EXPECT_EQ(GetInternalAdcClockRateTQ8(view, &mhz, 1), TQ8_OK);
        EXPECT_EQ(mhz, 1000);
        EXPECT_EQ(GetActiveChannelsTQ8(view, 1), 0);
    }
    const std::string setByA = board_hold::SettingsText(recorder);
    EXPECT_EQ(board_hold::SettingsText(fromB), setByA);

    // A multi-file recording with a time-stamp per acquisition, past its second file.
    TQ8_FILE_WRITE_PARAMS files{};
    TQ8_REC_SESSION_PARAMS params = board_hold::Recording(files, "C:\\rec\\multi.rd8", 0, 1u << 20, TQ8_FWP_TS_BINARY);
    TQ8_REC_SESSION session = nullptr;
    ASSERT_EQ(CreateRecordingSessionTQ8(recorder, &params, &session), TQ8_OK);
    ASSERT_EQ(ArmRecordingSessionTQ8(session), TQ8_OK);
    for (int i = 0; i < 2000 && !std::filesystem::exists(served + "/rec/multi_0003.rd8"); ++i)
        QThread::msleep(5);
    ASSERT_TRUE(std::filesystem::exists(served + "/rec/multi_0003.rd8"));
    const std::string deleteFirst = call("FSW32_REMOTE_FILE_DELETE", "<Pathname>C:\\rec\\multi.rd8</Pathname>");
    EXPECT_NE(deleteFirst.find("in use by a recording of"), std::string::npos) << deleteFirst;
    const std::string renameSecond = call(
        "FSW32_REMOTE_FILE_RENAME", "<Directory>C:\\rec</Directory><NewName>x.rd8</NewName><OldName>multi_0002.rd8</OldName>");
    EXPECT_NE(renameSecond.find("in use by a recording of"), std::string::npos) << renameSecond;
    // B's changes of the recording board are refused; a new open of B is
    // taken and gets the settings the recording holds.
    EXPECT_EQ(SetTriggerSourceTQ8(fromB, board_hold::Other(GetTriggerSourceTQ8(fromB, 1), 0, 4, 0)), TQ8_ERR_BUSY);
    EXPECT_EQ(SetPowerupDefaultsTQ8(fromB), TQ8_ERR_BUSY);
    // Nor B's memory and time-stamp reads: the recording is the board's one operation.
    EXPECT_EQ(board_hold::BoardOp(fromB, "read"), TQ8_ERR_BUSY);
    EXPECT_EQ(board_hold::BoardOp(fromB, "stamps"), TQ8_ERR_BUSY);
    wchar_t* why = nullptr;
    EXPECT_EQ(GetErrorTextWTQ8(TQ8_ERR_BUSY, &why, 0, fromB), TQ8_OK);
    EXPECT_TRUE(why != nullptr && *why != L'\0');
    FreeMemoryTQ8(why);
    TQ8_HANDLE duringB = nullptr;
    EXPECT_EQ(openFromB(&duringB), TQ8_OK);
    for (TQ8_HANDLE view : {fromB, duringB})
        EXPECT_EQ(board_hold::SettingsText(view), setByA);
    ASSERT_EQ(AbortRecordingSessionTQ8(session), TQ8_OK);
    TQ8_REC_SESSION_PROGRESS progress{};
    progress.Rpr_ss = sizeof progress;
    for (int i = 0; i < 2000; ++i, QThread::msleep(5)) {
        ASSERT_EQ(GetRecordingSessionProgressTQ8(session, &progress, 0), TQ8_OK);
        FreeMemoryTQ8(progress.Rpr_errorText);
        progress.Rpr_errorText = nullptr;
        if (progress.Rpr_status != TQ8_REC_STATUS_RUNNING)
            break;
    }
    EXPECT_EQ(progress.Rpr_status, TQ8_REC_STATUS_COMPLETED);
    uint64_t inFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(served + "/rec"))
        if (entry.path().extension() == ".rd8")
            inFiles += entry.file_size();
    EXPECT_EQ(inFiles, progress.Rpr_samplesRecorded);
    EXPECT_EQ(std::filesystem::file_size(served + "/rec/multi.tq8ts") / 8, inFiles / 65536);
    EXPECT_EQ(DeleteRecordingSessionTQ8(session), TQ8_OK);

    // A save begun into a new name: a recording into it is refused.
    constexpr uint32_t kSaved = 4u << 20;
    ASSERT_EQ(SetActiveMemoryRegionTQ8(saver, kSaved, 0), TQ8_OK);
    ASSERT_EQ(AcquireToBoardRamTQ8(saver, 0, kSaved, 0, 0), TQ8_OK);
    int32_t lateCreate = TQ8_OK;
    SaveMeanwhile meanwhile;
    meanwhile.into = [&] {
        TQ8_FILE_WRITE_PARAMS lateFiles{};
        TQ8_REC_SESSION_PARAMS lateParams = board_hold::Recording(lateFiles, "C:\\rec\\new.rd8", 0);
        TQ8_REC_SESSION lateSession = nullptr;
        lateCreate = CreateRecordingSessionTQ8(late, &lateParams, &lateSession);
        if (lateCreate == TQ8_OK) {
            ArmRecordingSessionTQ8(lateSession);
            QThread::msleep(200);
            AbortRecordingSessionTQ8(lateSession);
            DeleteRecordingSessionTQ8(lateSession);
        }
    };
    TQ8_FILE_WRITE_PARAMS saveFiles{};
    saveFiles.Fwp_ss = sizeof saveFiles;
    saveFiles.Fwp_flags = TQ8_FWP_FLAG_DEFAULT;
    saveFiles.Fwp_path1 = "C:\\rec\\new.rd8";
    saveFiles.Fwp_progressCb = reinterpret_cast<void*>(&SaveMeanwhile::Callback);
    saveFiles.Fwp_progressCtx = &meanwhile;
    EXPECT_EQ(ReadSampleRamFileBufTQ8(saver, 0, kSaved, &saveFiles), TQ8_OK);
    EXPECT_NE(lateCreate, TQ8_OK);
    EXPECT_EQ(std::filesystem::file_size(served + "/rec/new.rd8"), kSaved);

    // A client that vanishes holding a board: its connection carries a
    // keepalive timer on the host's side.
    const int gone = Served("127.0.0.4", port, CallRequest("TQ8_OPEN", "<Serial>4714</Serial><Virtual>1</Virtual>"),
                           "<Result>0</Result>");
    ASSERT_GE(gone, 0);
    const uint16_t gonePort = LocalPort(gone);
    EXPECT_EQ(HostSideTimer(port, gonePort), kKeepAliveTimer);
    if (Vanish(gone))
        EXPECT_EQ(HostSideTimer(port, gonePort), kKeepAliveTimer);
    else
        close(gone);

    for (TQ8_HANDLE h : {recorder, saver, late, fromB, duringB})
        DisconnectFromDeviceTQ8(h);
    close(other);
    host.terminate();
    ASSERT_TRUE(host.waitForFinished(20000)) << Printed(log);
}
