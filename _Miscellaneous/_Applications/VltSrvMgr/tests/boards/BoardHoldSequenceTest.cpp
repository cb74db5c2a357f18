// A seeded sequence of the library's calls on three boards: handles of this
// program (local, virtual, and remote through a host in this process), and a
// second program (BoardHoldPeerMain) with a local board of the same serial
// and its own handles on the host, as another computer has. After every step
// the invariants hold: what a recording reports is in its files and their
// context says so; a board that a recording or an upload holds keeps its
// settings and takes, from every handle but its holder's own, nothing but
// what reads (its holder's trigger, current values and, unless it writes
// them, time-stamps besides); a recording's time-stamp file holds one an
// acquisition, and it ends only for a standby that came, an abort or its
// files; a remote client's view of a board (its copy of the settings) is the
// host's after the client's call that the host answered, whatever the call;
// after the host starts anew (losing the virtual board it serves), what a
// computer set since is undone by no other call; no call hangs.
// Besides, another computer uses the host's file service on the recordings'
// files (earlier files of multi-file ones included) and the folder above
// them, saves and recordings go into shared names, and files are removed
// from outside: nothing held is deleted, renamed or replaced, and a removed
// file ends its recording, saying so, within seconds.
//
// A failure names its seed and step; BOARD_HOLD_SEED=<seed> replays it alone
// (BOARD_HOLD_STEPS=<n> sets the steps): every step draws from the seed and
// its own number only, so a replay meets the same kinds of step with the
// same arguments; BOARD_HOLD_TRACE=1 prints each step as it ends. To add a
// step, add a row to Steps(); to add a check, add it to CheckAfter.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "AtomicFile.h"
#include "BoardHoldCalls.h"
#include "CFwContextTQ8.h"
#include "FirmwarePackage.h"
#include "FwTestFiles.h"
#include "RemoteTestHost.h"
#include "ServiceProtocol.h"
#include "TQ8Sim.h"
#include "TQ8_64.h"
#include "TestSupport.h"
#include "TextConv.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace board_hold;
using Rng = std::mt19937_64;

constexpr uint32_t kShared = 4101;  // local here and in the second program; served by the host
constexpr uint32_t kLocal = 4102;   // local here only; served by the host
constexpr uint32_t kVirtual = 4103; // a virtual board here
constexpr uint32_t kServed = 4104;  // a virtual board of the host only
constexpr double kTimeFactor = 0.1;
constexpr uint64_t kLimitedSamples = 4 * 65536;
constexpr int kAcquireWaitMs = 100;
constexpr auto kStepTimeout = std::chrono::seconds(60);
constexpr int kEndPolls = 1000; // of 10 ms
constexpr uint64_t kSegmentBytes = 64u << 10; // a limited recording's four files
constexpr uint32_t kSaveBytes = 1u << 20;
// A removed file must have ended its recording within this.
constexpr auto kNoticeWithin = std::chrono::seconds(5);
// Direct writes keep up to three stages of 2 MiB in hand beyond what the
// files hold (one filling, two written behind).
constexpr uint64_t kInHandBytes = 3 * (2u << 20);
#if defined(__SANITIZE_ADDRESS__)
#define BOARD_HOLD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BOARD_HOLD_SANITIZED 1
#endif
#endif
// Fewer under a sanitizer, which runs every call several times slower.
#ifdef BOARD_HOLD_SANITIZED
constexpr int kDefaultSteps = 400;
#else
constexpr int kDefaultSteps = 1500;
#endif
constexpr uint64_t kDefaultSeeds[] = {1, 2, 3};

// Which library makes a call: this program's (its own handles, and the
// host's for every remote handle) or the second program's.
enum class Where { Local, Remote, Peer, PeerRemote };

int ProgramOf(Where where)
{
    return where == Where::Peer ? 1 : 0;
}

struct Handle {
    TQ8_HANDLE h = nullptr; // this program's
    size_t peer = 0;        // the second program's index
    uint32_t serial = 0;
    Where where = Where::Local;
    bool open = true;
};

struct Session {
    TQ8_REC_SESSION s = nullptr; // null: the second program's one session
    size_t handle = 0;
    uint32_t serial = 0;
    int program = 0; // whose library holds the board
    std::string file;
    std::string channels; // what the context must say, empty when unknown
    double rate = 0;
    uint64_t recorded = 0;
    bool running = true;
    bool gone = false; // freed with its handle: no more polls
    bool infinite = false;       // ends only when a step ends it
    bool removed = false;        // a file of it removed from outside
    uint64_t segment = 0;        // spanning: its files' size
    std::map<std::string, ino_t> seen; // its data files as first seen
    bool stamps = false;              // it writes a time-stamp file
    std::optional<uint64_t> perStamp; // samples a time-stamp comes with (0: none), when known
    bool standby = false;             // a standby was taken on its board
};

// A recording's data files in order: the file itself, then "<stem>_0002..."
// while they are there.
std::vector<std::string> DataFiles(const std::string& file)
{
    std::vector<std::string> files{file};
    const std::string stem = file.substr(0, file.size() - 4);
    for (uint32_t n = 2;; ++n) {
        char number[16];
        std::snprintf(number, sizeof number, "_%04u", n);
        const std::string next = stem + number + ".rd8";
        if (!fs::exists(next))
            return files;
        files.push_back(next);
    }
}

ino_t InodeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// What a step expects of its call while the board stays held throughout.
enum class Expect {
    Any,
    Change,           // the record stays as it was (checked after every step)
    Refused,          // not taken
    RefusedElsewhere, // not taken when another program holds the board
    Own,              // taken from the holder's own handle only
    Stamps,           // the same, unless the holder writes time-stamps
};

struct Outcome {
    uint32_t serial = 0;
    int program = 0;
    int32_t rc = TQ8_OK;
    Expect expect = Expect::Any;
    std::string what;
    std::string problem;
    bool restarted = false; // the second program started anew
    size_t handle = SIZE_MAX; // the handle that made the call
    bool current = true;      // a setting given the value the board has
    // A remote handle that the host answered: its view must be the host's.
    std::optional<size_t> answered;
    bool changes = false; // a change of the board's settings was taken
};

// The second program, spoken to one line at a time.
class Peer {
public:
    // runtime: another runtime folder of its own (a program started in
    // another session, say), or none for the test's.
    bool Start(uint16_t port, const std::string& runtime = {})
    {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
            if (runtime.empty() || std::string(*e).rfind("XDG_RUNTIME_DIR=", 0) != 0)
                env.emplace_back(*e);
        if (!runtime.empty() && fs::create_directories(runtime) && ::chmod(runtime.c_str(), 0700) == 0)
            env.push_back("XDG_RUNTIME_DIR=" + runtime);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string serial = std::to_string(kShared), portText = std::to_string(port),
                    factor = std::to_string(kTimeFactor);
        char* argv[] = {const_cast<char*>(TQ8_HOLD_PEER), serial.data(), portText.data(), factor.data(), nullptr};
        const int rc = posix_spawn(&m_pid, TQ8_HOLD_PEER, &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        m_to = fdopen(in[1], "w");
        m_from = fdopen(out[0], "r");
        return rc == 0 && m_to && m_from;
    }
    ~Peer() { Stop(); }
    // Ends the program as its input ends: its sessions and uploads end too.
    void Stop()
    {
        if (m_to)
            fclose(m_to);
        if (m_from)
            fclose(m_from);
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
        m_to = m_from = nullptr;
        m_pid = -1;
    }
    // The numbers of the answer; empty when the program has gone.
    std::vector<int64_t> Ask(const std::string& line)
    {
        std::vector<int64_t> numbers;
        if (!m_to || std::fprintf(m_to, "%s\n", line.c_str()) < 0 || std::fflush(m_to) != 0)
            return numbers;
        char buffer[256];
        if (!std::fgets(buffer, sizeof buffer, m_from) || std::string(buffer).rfind("ok ", 0) != 0)
            return numbers;
        std::istringstream in(buffer + 3);
        for (int64_t n = 0; in >> n;)
            numbers.push_back(n);
        return numbers;
    }

private:
    pid_t m_pid = -1;
    FILE* m_to = nullptr;
    FILE* m_from = nullptr;
};

// The items of a recording's context file, read as its readers read them;
// an item the file lacks is empty.
std::map<std::wstring, std::string> ContextOf(const std::string& file)
{
    std::map<std::wstring, std::string> items;
    TQ8_VRDC_HANDLE vrdc = nullptr;
    if (OpenVrdcFileWTQ8(nullptr, &vrdc, vlt::Utf8ToWide(file).c_str(), 10) != TQ8_OK)
        return items;
    for (const wchar_t* name : {L"SamplesRecorded", L"ChannelCount", L"SamplingRateMHz", L"EndTime"}) {
        wchar_t* value = nullptr;
        if (GetVrdcItemWTQ8(vrdc, name, &value) == TQ8_OK && value != nullptr)
            items[name] = vlt::WideToUtf8(value);
        FreeMemoryTQ8(value);
    }
    CloseVrdcFileTQ8(vrdc);
    return items;
}

class BoardHoldSequence : public ::testing::Test {
protected:
    void SetUp() override
    {
        TQ8Sim_Reset();
        for (uint32_t serial : {kShared, kLocal}) {
            TQ8SIM_BOARD_DESC desc;
            TQ8Sim_DefaultBoardDesc(&desc, serial);
            desc.fpgaType = 1;
            ASSERT_EQ(TQ8Sim_AddLocalBoard(&desc), TQ8_OK);
        }
        m_root = srvtest::ScratchDir("BoardHoldSequence");
        fs::remove_all(m_root);
        fs::create_directories(m_root + "/rec");
        m_host = std::make_unique<RemoteTestHost>(m_root);
        ASSERT_TRUE(m_host->Started());
        ASSERT_EQ(TQ8Sim_SetTimeFactor(kTimeFactor), TQ8_OK);
        for (uint32_t serial : {kShared, kLocal})
            ASSERT_EQ(ConnectToDeviceTQ8(&m_observer[serial], serial), TQ8_OK);
        ASSERT_EQ(ConnectToVirtualDeviceTQ8(&m_observer[kVirtual], kVirtual, 1), TQ8_OK);
        ASSERT_EQ(InternWriteConfigEepromTQ8(m_observer[kVirtual], 93, 1), TQ8_OK);
        for (int version : {0, 1})
            m_packages.push_back(Package(version));
    }
    void TearDown() override
    {
        Finish();
        for (auto& [serial, h] : m_observer)
            DisconnectFromDeviceTQ8(h);
        m_host.reset();
        TQ8Sim_Reset();
        fs::remove_all(m_root);
    }

    // Two system images at a version of their own.
    std::wstring Package(int version)
    {
        const std::string dir = m_root + "/fw" + std::to_string(version);
        fs::create_directories(dir);
        CFwContextTQ8 context;
        context.m_versionPkg = 0x63000000;
        FwPackagePairs pairs{{dir + "/context.xml", "context_v2.xml"}};
        for (int32_t id : {0, 1}) {
            const std::string file = "image" + std::to_string(id) + ".bit";
            context.m_chunks[id].m_version = 0x01020000 + static_cast<uint32_t>(id + 16 * version);
            context.m_chunks[id].m_files.push_back(file);
            WriteTestFile(dir + "/" + file, std::string(2000, char('a' + id + version)));
            pairs.emplace_back(dir + "/" + file, file);
        }
        EXPECT_EQ(context.Save(pairs[0].first), kFwOk);
        EXPECT_EQ(WriteFirmwarePackage(dir + "/images.tq8fw", pairs), kFwOk);
        return vlt::Utf8ToWide(dir + "/images.tq8fw");
    }

    // ---- The world
    size_t Open(Where where, uint32_t serial, Rng& rng)
    {
        Handle handle;
        handle.serial = serial;
        handle.where = where;
        int32_t rc = TQ8_OK;
        if (where == Where::Peer || where == Where::PeerRemote) {
            const auto answer = m_peer.Ask(where == Where::Peer ? "open L 0"
                                                                : (serial == kServed ? "open V " : "open R ") + std::to_string(serial));
            rc = answer.size() == 2 ? static_cast<int32_t>(answer[0]) : TQ8_ERR_GENERAL;
            handle.peer = answer.size() == 2 ? static_cast<size_t>(answer[1]) : 0;
        } else if (where == Where::Remote) {
            TQ8_REMOTE_CONN_INFO conn{};
            conn.size = sizeof conn;
            conn.port = m_host->Port();
            conn.server = L"127.0.0.1";
            conn.clientName = L"TQ3300 Scope";
            rc = serial == kServed ? ConnectToRemoteVirtualDeviceWTQ8(&handle.h, serial, 1, &conn)
                                   : ConnectToRemoteDeviceWTQ8(&handle.h, serial, &conn);
        } else if (serial == kVirtual || rng() % 2 == 0) {
            rc = DuplicateHandleTQ8(m_observer[serial], &handle.h);
        } else {
            rc = ConnectToDeviceTQ8(&handle.h, serial);
        }
        if (rc != TQ8_OK)
            return SIZE_MAX;
        m_handles.push_back(handle);
        return m_handles.size() - 1;
    }

    // A remote handle made as a duplicate of an open one.
    size_t Duplicate(size_t index)
    {
        Handle handle = m_handles[index];
        int32_t rc = TQ8_OK;
        if (handle.h != nullptr) {
            rc = DuplicateHandleTQ8(m_handles[index].h, &handle.h);
        } else {
            const auto answer = m_peer.Ask("dup " + std::to_string(handle.peer));
            rc = answer.size() == 2 ? static_cast<int32_t>(answer[0]) : TQ8_ERR_GENERAL;
            handle.peer = answer.size() == 2 ? static_cast<size_t>(answer[1]) : 0;
        }
        if (rc != TQ8_OK)
            return SIZE_MAX;
        m_handles.push_back(handle);
        return m_handles.size() - 1;
    }

    static bool IsRemote(const Handle& h) { return h.where == Where::Remote || h.where == Where::PeerRemote; }

    // The board's settings on the host; of its served board through a handle of the moment.
    std::string HostText(uint32_t serial)
    {
        if (serial != kServed)
            return SettingsText(m_observer[serial]);
        TQ8_HANDLE h = nullptr;
        ConnectToVirtualDeviceTQ8(&h, serial, 1);
        const std::string text = SettingsText(h);
        DisconnectFromDeviceTQ8(h);
        return text;
    }

    // A remote client's copy of its board's settings against the host's.
    std::string ViewProblem(size_t index)
    {
        const Handle& h = m_handles[index];
        const std::string host = HostText(h.serial);
        bool same = false;
        if (h.h != nullptr) {
            same = SettingsText(h.h) == host;
        } else {
            const auto answer = m_peer.Ask("view " + std::to_string(h.peer));
            same = answer.size() == 1 && answer[0] == Digest(host);
        }
        return same ? "" : "the view of board #" + std::to_string(h.serial) + " of a " +
                               (h.where == Where::Remote ? "remote" : "second program's remote") +
                               " handle is not the host's; ";
    }

    std::optional<size_t> AnyHandle(Rng& rng) const
    {
        std::vector<size_t> open;
        for (size_t i = 0; i < m_handles.size(); ++i)
            if (m_handles[i].open)
                open.push_back(i);
        if (open.empty())
            return std::nullopt;
        return open[rng() % open.size()];
    }

    // Polls every session; a session that has ended is checked and dropped.
    std::string PollSessions()
    {
        std::string problem;
        for (Session& s : m_sessions) {
            if (!s.running || s.gone)
                continue;
            uint32_t status = 0;
            uint64_t recorded = 0;
            if (s.s != nullptr) {
                const TQ8_REC_SESSION_PROGRESS p = Poll(s.s);
                status = p.Rpr_status;
                recorded = p.Rpr_samplesRecorded;
            } else {
                const auto answer = m_peer.Ask("poll");
                status = answer.size() == 2 ? static_cast<uint32_t>(answer[0]) : 0;
                recorded = answer.size() == 2 ? static_cast<uint64_t>(answer[1]) : 0;
            }
            if (recorded < s.recorded)
                problem += "recorded samples went back from " + std::to_string(s.recorded) + " to " +
                           std::to_string(recorded) + "; ";
            s.recorded = recorded;
            s.running = status == TQ8_REC_STATUS_RUNNING;
            if (s.running)
                problem += CheckFiles(s);
            if (!s.running)
                problem += EndSession(s);
        }
        std::erase_if(m_sessions, [](const Session& s) { return !s.running; });
        return problem;
    }

    // Ends, checks and deletes a session: its file holds every sample it
    // reported, and its context says how many.
    std::string EndSession(Session& s)
    {
        uint64_t recorded = s.recorded;
        Note(" ending " + s.file + (s.gone ? " (gone)" : ""));
        std::string how, cause;
        if (s.s != nullptr && !s.gone) {
            AbortRecordingSessionTQ8(s.s);
            TQ8_REC_SESSION_PROGRESS p{};
            p.Rpr_ss = sizeof p;
            GetRecordingSessionProgressTQ8(s.s, &p, 0);
            recorded = p.Rpr_samplesRecorded;
            how = " (status " + std::to_string(p.Rpr_status) + ", error " + std::to_string(p.Rpr_errorCode) + " " +
                  (p.Rpr_errorText ? vlt::WideToUtf8(p.Rpr_errorText) : "") + ")";
            // Nothing but a standby, an abort or its files ends a recording.
            const bool standby =
                (p.Rpr_liveFlags & TQ8_REC_LIVE_ENDED_BY_STANDBY) != 0 || how.find("standby") != std::string::npos;
            if ((standby && !s.standby) || (p.Rpr_status == TQ8_REC_STATUS_FAILED && !standby))
                cause = "recording " + s.file + how + " names no cause that came; ";
            FreeMemoryTQ8(p.Rpr_errorText);
            DeleteRecordingSessionTQ8(s.s);
        } else if (s.s == nullptr && !s.gone) {
            const auto answer = m_peer.Ask("end");
            recorded = answer.size() == 2 ? static_cast<uint64_t>(answer[1]) : 0;
        }
        s.running = false;
        // A server ends the session of a client gone on its own time.
        auto context = ContextOf(s.file);
        for (int i = 0; i < kEndPolls && context[L"EndTime"].empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            context = ContextOf(s.file);
        }
        std::error_code ec;
        uint64_t size = 0;
        const std::vector<std::string> files = DataFiles(s.file);
        const std::string stampFile = s.file.substr(0, s.file.size() - 4) + ".tq8ts";
        const uint64_t stamps = fs::exists(stampFile) ? fs::file_size(stampFile) / sizeof(uint64_t) : 0;
        fs::remove(stampFile, ec);
        for (const std::string& file : files)
            size += fs::file_size(file, ec);
        const std::string told = context[L"SamplesRecorded"];
        std::string problem = s.removed ? "" : cause;
        if (s.removed) {
            for (const std::string& file : files)
                fs::remove(file, ec);
            fs::remove(s.file + ".vrdc", ec);
            return problem;
        }
        // A session freed with its handle reported last what it had then.
        if (ec || (s.gone ? size < recorded : size != recorded) || told != std::to_string(size))
            problem = "recording " + s.file + how + " reported " + std::to_string(recorded) + " samples, its file holds " +
                      (ec ? "nothing" : std::to_string(size)) + ", its context says " + told + "; ";
        const std::string rate = context[L"SamplingRateMHz"];
        if (!s.channels.empty() && (context[L"ChannelCount"] != s.channels || rate.empty() || std::stod(rate) != s.rate))
            problem += "the context of " + s.file + " says " + context[L"ChannelCount"] + " channels at " + rate +
                       " MHz, the board recorded " + s.channels + " at " + std::to_string(s.rate) + "; ";
        // One time-stamp an acquisition; the last one's samples may not all have come.
        const uint64_t made = s.perStamp.value_or(0) != 0 ? (recorded + *s.perStamp - 1) / *s.perStamp : 0;
        if (s.stamps && s.perStamp && !s.gone && (stamps < made || stamps > made + 1))
            problem += "recording " + s.file + how + " made " + std::to_string(made) +
                       " acquisitions, its time-stamp file holds " + std::to_string(stamps) + "; ";
        Finished(s.file, files, problem.empty());
        return problem;
    }

    // A running recording's files: each where it was first seen, and all of
    // them together holding every sample it reported.
    std::string CheckFiles(Session& s)
    {
        std::string problem;
        uint64_t held = 0;
        for (const std::string& file : DataFiles(s.file)) {
            std::error_code ec;
            const uintmax_t size = fs::file_size(file, ec);
            held += ec ? 0 : size;
            if (const ino_t inode = InodeOf(file); inode != 0) // a file not opened yet is not seen
                s.seen.emplace(file, inode);
        }
        for (const auto& [file, inode] : s.seen)
            if (InodeOf(file) != inode)
                problem += "the file " + file + " of a running recording was removed or replaced; ";
        if (held + kInHandBytes < s.recorded)
            problem += "recording " + s.file + " reported " + std::to_string(s.recorded) + " samples, its files hold "
                       + std::to_string(held) + "; ";
        return problem;
    }

    // ---- Another computer's file service, and the files it is asked about
    std::string FileCall(const std::string& method, const std::string& parameters)
    {
        if (m_fs < 0) {
            m_fs = srvtest::ConnectLoopbackFrom("127.0.0.6", m_host->Port());
            srvtest::SetClientTimeout(m_fs, 30);
            srvtest::Ask(m_fs, srvtest::ConnectRequest("<SubServices>FileServerWindows</SubServices>"));
        }
        return srvtest::Ask(m_fs, srvtest::CallRequest(method, parameters));
    }
    static bool InUse(const std::string& reply) { return reply.find("in use by") != std::string::npos; }
    // What went through on the files of recordings that ran a moment ago
    // (all of them when file is empty): a fault unless they had ended by
    // then, on their server's own time (an acquisition's standby, say).
    std::string WentThrough(const std::string& what, const std::string& file)
    {
        for (Session& s : m_sessions)
            if (file.empty() || s.file == file)
                s.removed = true; // its files are not all its own any more
        std::string problem = PollSessions();
        for (const Session& s : m_sessions)
            if ((file.empty() || s.file == file) && s.running && !s.gone)
                problem += what + " went through while " + s.file + " was recording; ";
        return problem;
    }
    // A running recording that no step has ended or may have ended (a
    // standby of its board ends it on the server's own time), or none. Those
    // that have ended are checked and dropped first (problems in problem).
    Session* Infinite(Rng& rng, std::string& problem)
    {
        problem += PollSessions();
        std::vector<Session*> running;
        for (Session& s : m_sessions)
            if (s.running && !s.gone && s.infinite && !s.removed)
                running.push_back(&s);
        return running.empty() ? nullptr : running[rng() % running.size()];
    }

    // Which program holds each board (a running recording or an upload).
    // Which recording or upload holds each board, and in which program.
    struct Holder {
        int program = 0;
        std::string what;
        size_t handle = SIZE_MAX; // its session's handle
        bool stamps = false;      // its session writes time-stamps
        bool operator==(const Holder&) const = default;
    };
    using Holds = std::map<uint32_t, Holder>;

    Holds Holders()
    {
        Holds held;
        for (const Session& s : m_sessions)
            if (s.running && !s.gone)
                held[s.serial] = {s.program, s.file, s.handle, s.stamps};
        if (m_upload.Holding())
            held[m_uploadSerial] = {0, "upload " + std::to_string(m_uploads)};
        if (const auto answer = m_peer.Ask("uploading"); !answer.empty() && answer[0] == 1)
            held[kShared] = {1, "second program's upload " + std::to_string(m_peerUploads)};
        return held;
    }

    // A board's settings in this program, and for the shared board in the
    // second program (since it started).
    std::string Texts(uint32_t serial)
    {
        std::string text = HostText(serial);
        if (serial == kShared) {
            const auto answer = m_peer.Ask("settings");
            text += "|" + std::to_string(m_peerStarts) + "|" + (answer.empty() ? std::string("gone") : std::to_string(answer[0]));
        }
        return text;
    }

    // The invariants after a step: a board held throughout kept its settings
    // in every program; what it refused was refused with a reason.
    std::string CheckAfter(const Holds& before, const Outcome& outcome)
    {
        std::string problem = PollSessions();
        const Holds after = Holders();
        for (const auto& [serial, holder] : after) {
            const auto was = before.find(serial);
            if (was == before.end() || !(was->second == holder)) {
                m_heldTexts[serial] = Texts(serial);
                continue;
            }
            const std::string now = Texts(serial);
            // A new second program starts on settings of its own.
            if (serial == kShared && outcome.restarted) {
                const auto program = [](const std::string& t) { return t.substr(0, t.find('|')); };
                if (program(now) != program(m_heldTexts[serial]))
                    problem += "the settings of held board #" + std::to_string(serial) + " changed; ";
                m_heldTexts[serial] = now;
            } else if (now != m_heldTexts[serial]) {
                problem += "the settings of held board #" + std::to_string(serial) + " changed; ";
            }
        }
        const auto b = before.find(outcome.serial);
        const auto a = after.find(outcome.serial);
        const bool held = b != before.end() && a != after.end() && b->second == a->second;
        const bool own = held && outcome.handle == b->second.handle;
        const bool owned = outcome.expect == Expect::Change || outcome.expect == Expect::Own;
        const bool refusedHere =
            held && (outcome.expect == Expect::Refused ||
                     (outcome.expect == Expect::RefusedElsewhere && b->second.program != outcome.program) ||
                     (owned && !(own && outcome.current)) ||
                     (outcome.expect == Expect::Stamps && !(own && !b->second.stamps)));
        if (refusedHere && outcome.rc == TQ8_OK)
            problem += outcome.what + " was taken on held board #" + std::to_string(outcome.serial) + "; ";
        if (held && outcome.rc == TQ8_ERR_BUSY) {
            wchar_t* text = nullptr;
            if (GetErrorTextWTQ8(outcome.rc, &text, 0, nullptr) != TQ8_OK || text == nullptr || *text == L'\0')
                problem += outcome.what + " was refused without a reason; ";
            FreeMemoryTQ8(text);
        }
        if (outcome.answered)
            problem += ViewProblem(*outcome.answered);
        // Since the host's restart, its served board's settings change only
        // as a change asks, once a computer has made one.
        const bool change = outcome.changes && outcome.serial == kServed;
        const std::string served = HostText(kServed);
        if (m_made && !change && served != m_servedBefore)
            problem += "what a computer set on board #4104 since the host's restart was undone; ";
        m_made = m_made || change;
        m_servedBefore = served;
        return problem + KeptProblem() + outcome.problem;
    }

    // ---- Steps
    using StepRun = Outcome (*)(BoardHoldSequence&, Rng&);
    struct Step {
        const char* name;
        int weight;
        StepRun run;
    };

    static Outcome Base(const Handle& h, Expect expect, const std::string& what)
    {
        static const char* const kWhere[] = {"local", "remote", "second program's local", "second program's remote"};
        Outcome o;
        o.serial = h.serial;
        o.program = ProgramOf(h.where);
        o.expect = expect;
        o.what = what + " by a " + kWhere[static_cast<int>(h.where)] + " handle";
        return o;
    }

    TQ8_HANDLE OtherBoard(uint32_t serial, Rng& rng)
    {
        std::vector<uint32_t> others;
        for (uint32_t board : {kShared, kLocal, kVirtual})
            if (board != serial)
                others.push_back(board);
        return m_observer[others[rng() % others.size()]];
    }

    static Outcome Change(BoardHoldSequence& w, Rng& rng)
    {
        const auto index = w.AnyHandle(rng);
        if (!index)
            return {};
        const Handle& h = w.m_handles[*index];
        const auto& calls = ChangeCalls();
        const size_t call = rng() % calls.size();
        const auto pick = static_cast<uint32_t>(rng());
        // A remote handle's refresh takes the host's settings: it only reads.
        const bool reads = IsRemote(h) && std::string(calls[call].name) == "RefreshLocalRegisterCache";
        const Expect expect = calls[call].always ? Expect::Refused : reads ? Expect::Any : Expect::Change;
        Outcome o = Base(h, expect, calls[call].name);
        o.handle = *index;
        if (h.h != nullptr) {
            g_drawnWasCurrent = true;
            o.rc = calls[call].run(h.h, w.OtherBoard(h.serial, rng), pick);
            o.current = g_drawnWasCurrent;
        } else {
            const auto answer = w.m_peer.Ask("call " + std::to_string(h.peer) + " " + std::to_string(call) + " " +
                                             std::to_string(pick));
            o.rc = answer.empty() ? TQ8_ERR_GENERAL : static_cast<int32_t>(answer[0]);
            o.current = answer.size() < 2 || answer[1] != 0;
        }
        // Every such call of a remote handle gets the board's settings back.
        if (IsRemote(h) && o.rc != TQ8_ERR_CONNECTION_LOST)
            o.answered = *index;
        o.changes = o.rc == TQ8_OK;
        return o;
    }

    static Outcome Acquire(BoardHoldSequence& w, Rng& rng)
    {
        const auto index = w.AnyHandle(rng);
        if (!index)
            return {};
        const Handle& h = w.m_handles[*index];
        Outcome o = Base(h, Expect::Refused, "an acquisition");
        bool standby = false;
        if (h.h != nullptr) {
            TQ8_HANDLE watch = h.where == Where::Remote ? h.h : w.m_observer[h.serial];
            o.rc = BoundedAcquire(h.h, watch, 65536, kAcquireWaitMs, &standby);
        } else {
            const auto answer = w.m_peer.Ask("acquire " + std::to_string(h.peer));
            o.rc = answer.empty() ? TQ8_ERR_GENERAL : static_cast<int32_t>(answer[0]);
            standby = answer.size() == 2 && answer[1] != 0;
        }
        if (standby)
            w.StandbyOn(h.serial);
        return o;
    }

    // A call beside the settings (BoardOp) by any handle.
    static Outcome Simple(BoardHoldSequence& w, Rng& rng, const std::string& op)
    {
        static const std::map<std::string, std::pair<Expect, const char*>> kOps = {
            {"read", {Expect::Refused, "a memory read"}},       {"standby", {Expect::RefusedElsewhere, "a standby"}},
            {"stamps", {Expect::Stamps, "a time-stamp read"}},  {"drain", {Expect::Stamps, "a time-stamp drain"}},
            {"trigger", {Expect::Own, "a software trigger"}},   {"eeprom", {Expect::Refused, "an EEPROM write"}}};
        const auto index = w.AnyHandle(rng);
        if (!index)
            return {};
        const Handle& h = w.m_handles[*index];
        Outcome o = Base(h, kOps.at(op).first, kOps.at(op).second);
        o.handle = *index;
        if (h.h != nullptr) {
            o.rc = BoardOp(h.h, op);
        } else {
            const auto answer = w.m_peer.Ask("op " + std::to_string(h.peer) + " " + op);
            o.rc = answer.empty() ? TQ8_ERR_GENERAL : static_cast<int32_t>(answer[0]);
        }
        if (IsRemote(h) && o.rc != TQ8_ERR_CONNECTION_LOST)
            o.answered = *index;
        if (op == "standby" && o.rc == TQ8_OK)
            w.StandbyOn(h.serial);
        return o;
    }

    // A standby taken may end the board's recordings at any moment now.
    void StandbyOn(uint32_t serial)
    {
        for (Session& s : m_sessions)
            if (s.serial == serial)
                s.infinite = false, s.standby = true;
    }

    static Outcome Record(BoardHoldSequence& w, Rng& rng)
    {
        const auto index = w.AnyHandle(rng);
        if (!index)
            return {};
        const Handle& h = w.m_handles[*index];
        const uint64_t samples = rng() % 2 == 0 ? kLimitedSamples : 0;
        Outcome o = Base(h, Expect::Refused, samples == 0 ? "an infinite recording" : "a limited recording");
        Session s;
        s.handle = *index;
        s.serial = h.serial;
        s.program = ProgramOf(h.where);
        const std::string name = "r" + std::to_string(w.m_files++) + ".rd8";
        s.file = w.m_root + "/rec/" + name;
        const bool remote = IsRemote(h);
        const std::string path = remote ? "C:\\rec\\" + name : s.file;
        s.infinite = samples == 0;
        const uint64_t segment = rng() % 3 == 0 ? kSegmentBytes : 0;
        // A time-stamp per acquisition, to a file of their own.
        s.stamps = rng() % 2 == 0 && h.h != nullptr;
        if (s.stamps)
            o.changes = SetTimestampModeTQ8(h.h, 2) == TQ8_OK;
        if (h.h != nullptr) {
            s.segment = segment;
            o.rc = StartRecording(h.h, path, samples, s.s, segment, s.stamps ? TQ8_FWP_TS_BINARY : 0);
        } else {
            const auto answer = w.m_peer.Ask("record " + std::to_string(h.peer) + " " + std::to_string(samples) + " " + path);
            o.rc = answer.empty() ? TQ8_ERR_GENERAL : static_cast<int32_t>(answer[0]);
        }
        if (o.rc == TQ8_OK) {
            // What the board records with, as its context must say it.
            if (h.where != Where::Peer && h.serial != kServed) {
                s.channels = std::to_string(GetChannelCountFromChanSelTQ8(GetActiveChannelsTQ8(w.m_observer[h.serial], 1)));
                GetEffectiveAcqRateTQ8(w.m_observer[h.serial], &s.rate);
            }
            if (s.stamps)
                s.perStamp = w.SamplesPerStamp(s);
            w.m_sessions.push_back(s);
        }
        return o;
    }

    static Outcome End(BoardHoldSequence& w, Rng& rng)
    {
        if (w.m_sessions.empty())
            return {};
        Session& s = w.m_sessions[rng() % w.m_sessions.size()];
        Outcome o;
        o.what = "an abort";
        o.problem = w.EndSession(s);
        std::erase_if(w.m_sessions, [](const Session& x) { return !x.running; });
        return o;
    }

    // What the board of a session that writes time-stamps gives one with:
    // each acquisition (a transfer here) one, or none, or unknown (segments).
    std::optional<uint64_t> SamplesPerStamp(const Session& s)
    {
        // The session's own handle: the host's served board has no observer.
        const TQ8_HANDLE h = m_handles[s.handle].h;
        const int32_t mode = GetTimestampModeTQ8(h, 1);
        TQ8_REC_SESSION_PROGRESS_EX ex{};
        ex.base.Rpr_ss = sizeof ex;
        GetRecordingSessionProgressTQ8(s.s, &ex.base, 0);
        FreeMemoryTQ8(ex.base.Rpr_errorText);
        if (mode != 1 && mode != 2)
            return 0;
        return GetTriggerModeTQ8(h, 1) == 0 ? std::optional<uint64_t>(ex.Rpr_transferSamples) : std::nullopt;
    }

    // An upload here, or in the second program on its local board.
    static Outcome Upload(BoardHoldSequence& w, Rng& rng)
    {
        const std::wstring& package = w.m_packages[rng() % w.m_packages.size()];
        Handle h;
        h.where = rng() % 3 == 0 ? Where::Peer : Where::Local;
        h.serial = h.where == Where::Peer || rng() % 2 == 0 ? kShared : kVirtual;
        Outcome o = Base(h, Expect::Refused, "a firmware upload");
        if (h.where == Where::Peer) {
            ++w.m_peerUploads;
            const auto answer = w.m_peer.Ask("upload " + vlt::WideToUtf8(package));
            o.rc = answer.empty() ? TQ8_ERR_GENERAL : static_cast<int32_t>(answer[0]);
            return o;
        }
        if (!w.m_upload.done && w.m_upload.handle != nullptr)
            return {};
        w.m_uploadSerial = h.serial;
        ++w.m_uploads;
        o.rc = w.m_upload.Start(w.m_observer[h.serial], package);
        return o;
    }

    static Outcome OpenStep(BoardHoldSequence& w, Rng& rng)
    {
        const Where where = static_cast<Where>(rng() % 4);
        const uint32_t serial = where == Where::Peer    ? kShared
                                : where == Where::Local ? std::array{kShared, kLocal, kVirtual}[rng() % 3]
                                                        : std::array{kShared, kLocal}[rng() % 2];
        Outcome o;
        const size_t index = w.Open(where, serial, rng);
        if (index != SIZE_MAX && IsRemote(w.m_handles[index]))
            o.answered = index;
        return o;
    }

    // A duplicate of any open handle (an acquisition thread's): of a remote
    // one, it changes nothing on the host and takes the host's settings.
    static Outcome DuplicateStep(BoardHoldSequence& w, Rng& rng)
    {
        const auto index = w.AnyHandle(rng);
        if (!index)
            return {};
        Outcome o = Base(w.m_handles[*index], Expect::Any, "a duplicate");
        const size_t copy = w.Duplicate(*index);
        if (copy != SIZE_MAX && IsRemote(w.m_handles[copy]))
            o.answered = copy;
        return o;
    }

    static Outcome Close(BoardHoldSequence& w, Rng& rng)
    {
        const auto index = w.AnyHandle(rng);
        if (!index)
            return {};
        Handle& h = w.m_handles[*index];
        // This program keeps the served board: the host lets it go, with
        // its settings, when nobody holds it.
        const auto served = [](const Handle& x) { return x.open && x.serial == kServed && x.where == Where::Remote; };
        if (served(h) && std::count_if(w.m_handles.begin(), w.m_handles.end(), served) == 1)
            return {};
        // The last connection holding it may go (others wait to be made again after a host restart).
        w.m_made = w.m_made && h.serial != kServed;
        Outcome o = Base(h, Expect::Any, "a disconnect");
        if (h.h != nullptr) {
            o.rc = DisconnectFromDeviceTQ8(h.h);
        } else {
            const auto answer = w.m_peer.Ask("close " + std::to_string(h.peer));
            o.rc = answer.empty() ? TQ8_ERR_GENERAL : static_cast<int32_t>(answer[0]);
        }
        h.open = false;
        // Its sessions are ended and freed with it: their files are checked.
        for (Session& s : w.m_sessions)
            if (s.handle == *index && s.running) {
                s.gone = true;
                o.problem += w.EndSession(s);
            }
        std::erase_if(w.m_sessions, [](const Session& x) { return !x.running; });
        return o;
    }

    // Another computer deletes or renames a file: a running recording's (its
    // first or a later file, here or in the second program) or a free one.
    static Outcome FileStep(BoardHoldSequence& w, Rng& rng)
    {
        Outcome o;
        Session* s = rng() % 4 != 0 ? w.Infinite(rng, o.problem) : nullptr;
        std::string path = w.m_root + "/rec/free" + std::to_string(w.m_files++) + ".rd8";
        if (s != nullptr) {
            const std::vector<std::string> files = DataFiles(s->file);
            path = files[rng() % files.size()];
        } else {
            WriteTestFile(path, "free");
        }
        const std::string name = fs::path(path).filename().string();
        // A recording just armed may not have opened its file yet.
        const bool held = s != nullptr && fs::exists(path);
        const bool remove = rng() % 2 == 0;
        o.what = std::string(remove ? "a delete" : "a rename") + " of " + name + " by another computer";
        const std::string reply =
            remove ? w.FileCall("FSW32_REMOTE_FILE_DELETE", "<Pathname>C:\\rec\\" + name + "</Pathname>")
                   : w.FileCall("FSW32_REMOTE_FILE_RENAME", "<Directory>C:\\rec</Directory><NewName>moved"
                                                                + std::to_string(w.m_files++) + ".rd8</NewName><OldName>"
                                                                + name + "</OldName>");
        if (held && !InUse(reply))
            o.problem += w.WentThrough(o.what, s->file);
        else if (!held && s == nullptr && InUse(reply))
            o.problem += o.what + " was refused: " + reply + "; ";
        if (s == nullptr)
            fs::remove(path);
        return o;
    }

    // Another computer deletes or renames the folder above the recordings:
    // refused while one runs there, done when none does.
    static Outcome FolderStep(BoardHoldSequence& w, Rng& rng)
    {
        Outcome o;
        const bool held = w.Infinite(rng, o.problem) != nullptr;
        // A limited one may end meanwhile; one just armed may not have
        // opened its file yet.
        for (const Session& s : w.m_sessions)
            if (s.running && (!held || !fs::exists(s.file)))
                return o;
        const bool remove = rng() % 2 == 0;
        o.what = std::string(remove ? "a delete" : "a rename") + " of the recordings' folder by another computer";
        const std::string reply =
            remove ? w.FileCall("FSW32_REMOTE_FILE_DELETE", "<Pathname>C:\\rec</Pathname>")
                   : w.FileCall("FSW32_REMOTE_FILE_RENAME", "<Directory>C:\\</Directory><NewName>gone</NewName>"
                                                            "<OldName>rec</OldName>");
        if (held && !InUse(reply))
            o.problem += w.WentThrough(o.what, {});
        else if (!held && reply != kReplySuccess)
            o.problem += o.what + " was refused: " + reply + "; ";
        if (reply == kReplySuccess)
            w.m_kept.clear(); // finished recordings' files went with it
        std::error_code ec;
        fs::remove_all(w.m_root + "/gone", ec);
        fs::create_directories(w.m_root + "/rec");
        return o;
    }

    // A file of a running recording of this program removed from outside:
    // the recording ends failed, saying so, within seconds.
    static Outcome RemoveStep(BoardHoldSequence& w, Rng& rng)
    {
        Outcome o;
        Session* s = w.Infinite(rng, o.problem);
        if (s == nullptr || s->s == nullptr)
            return o;
        const std::vector<std::string> files = DataFiles(s->file);
        const std::string path = files[rng() % files.size()];
        o.what = "a removal of " + fs::path(path).filename().string() + " from outside";
        if (::unlink(path.c_str()) != 0)
            return o;
        s->removed = true;
        const auto removedAt = std::chrono::steady_clock::now();
        TQ8_REC_SESSION_PROGRESS p{};
        std::wstring text;
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            p = TQ8_REC_SESSION_PROGRESS{};
            p.Rpr_ss = sizeof p;
            GetRecordingSessionProgressTQ8(s->s, &p, 0);
            text = p.Rpr_errorText != nullptr ? p.Rpr_errorText : L"";
            FreeMemoryTQ8(p.Rpr_errorText);
        } while (p.Rpr_status == TQ8_REC_STATUS_RUNNING && std::chrono::steady_clock::now() - removedAt < kNoticeWithin);
        // Failed for the file, saying so with the samples written.
        const bool forTheFile = text.find(L"removed or moved") != std::wstring::npos &&
                                text.find(L" samples were written") != std::wstring::npos;
        if (p.Rpr_status != TQ8_REC_STATUS_FAILED || !forTheFile)
            o.problem = "the recording " + s->file + " went on (status " + std::to_string(p.Rpr_status) + ", "
                        + vlt::WideToUtf8(text) + "); ";
        o.problem += w.EndSession(*s);
        std::erase_if(w.m_sessions, [](const Session& x) { return !x.running; });
        return o;
    }

    // A save of board memory into a shared name: a running recording's file
    // is refused to it; a new name it has begun is refused to a recording
    // meanwhile, and then holds the save.
    static Outcome SaveStep(BoardHoldSequence& w, Rng& rng)
    {
        Outcome o;
        const Holds held = w.Holders();
        if (held.count(kVirtual) != 0)
            return o;
        Session* s = rng() % 3 == 0 ? w.Infinite(rng, o.problem) : nullptr;
        if (s != nullptr && !fs::exists(s->file))
            return o; // just armed: its name is taken when it opens its file
        const std::string path = s != nullptr ? s->file : w.m_root + "/rec/s" + std::to_string(w.m_files++) + ".rd8";
        o.what = "a save into " + fs::path(path).filename().string();
        struct Meanwhile {
            BoardHoldSequence* w;
            std::string path;
            bool tried = false;
            int32_t rc = TQ8_OK;
        } meanwhile{&w, path, false, TQ8_OK};
        const bool canRecord = held.count(kLocal) == 0;
        TQ8_FILE_WRITE_PARAMS files{};
        files.Fwp_ss = sizeof files;
        files.Fwp_flags = TQ8_FWP_FLAG_DEFAULT;
        files.Fwp_path1 = path.c_str();
        if (canRecord) {
            files.Fwp_progressCb = reinterpret_cast<void*>(+[](TQ8_HANDLE, void* context, uint32_t, uint32_t, uint32_t,
                                                                uint64_t, uint32_t, uint64_t) -> int32_t {
                auto& m = *static_cast<Meanwhile*>(context);
                if (!m.tried) {
                    m.tried = true;
                    TQ8_REC_SESSION late = nullptr;
                    m.rc = StartRecording(m.w->m_observer[kLocal], m.path, 0, late);
                    if (late != nullptr) {
                        AbortRecordingSessionTQ8(late);
                        DeleteRecordingSessionTQ8(late);
                    }
                }
                return TQ8_OK;
            });
            files.Fwp_progressCtx = &meanwhile;
        }
        o.rc = ReadSampleRamFileBufTQ8(w.m_observer[kVirtual], 0, kSaveBytes, &files);
        std::error_code ec;
        if (s != nullptr && o.rc == TQ8_OK)
            o.problem += w.WentThrough(o.what, path);
        if (s == nullptr && o.rc != TQ8_OK)
            o.problem += o.what + " failed with " + std::to_string(o.rc) + "; ";
        if (s == nullptr && meanwhile.tried && meanwhile.rc == TQ8_OK)
            o.problem += "a recording was taken into the name of " + o.what + "; ";
        if (s == nullptr && o.rc == TQ8_OK && fs::file_size(path, ec) != kSaveBytes)
            o.problem += o.what + " left a file of " + std::to_string(fs::file_size(path, ec)) + " bytes; ";
        if (s == nullptr) {
            fs::remove(path, ec);
            fs::remove(path + ".vrdc", ec);
        }
        return o;
    }

    // ---- Series: finished recordings' files are kept (a few multi-file
    // ones) and must stay as they were; names a running recording may still
    // reach are its own; a new file is held from before it exists; a
    // cancelled save leaves its target as it was.
    static std::string Stamp(const std::string& path)
    {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            return "gone";
        return std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_nsec);
    }

    void Finished(const std::string& file, const std::vector<std::string>& files, bool whole)
    {
        std::error_code ec;
        if (whole && files.size() > 1 && m_kept.size() < kKeptSeries) {
            for (const std::string& f : files)
                m_kept[file][f] = Stamp(f);
            m_kept[file][file + ".vrdc"] = Stamp(file + ".vrdc");
            return;
        }
        for (const std::string& f : files)
            fs::remove(f, ec);
        fs::remove(file + ".vrdc", ec);
    }

    std::string KeptProblem()
    {
        std::string problem;
        for (const auto& [file, files] : m_kept)
            for (const auto& [f, stamp] : files)
                if (Stamp(f) != stamp)
                    problem += "the file " + f + " of a finished recording changed; ";
        return problem;
    }

    // A board no recording or upload holds, other than serial's.
    std::optional<uint32_t> FreeBoard(uint32_t serial, Rng& rng)
    {
        const Holds held = Holders();
        std::vector<uint32_t> free;
        for (uint32_t board : {kShared, kLocal, kVirtual})
            if (board != serial && held.count(board) == 0)
                free.push_back(board);
        return free.empty() ? std::nullopt : std::optional(free[rng() % free.size()]);
    }

    // A save of a board's memory into path; cancel: at its first call-back.
    int32_t SaveInto(uint32_t board, const std::string& path, bool cancel)
    {
        TQ8_FILE_WRITE_PARAMS files{};
        files.Fwp_ss = sizeof files;
        files.Fwp_flags = TQ8_FWP_FLAG_DEFAULT;
        files.Fwp_path1 = path.c_str();
        if (cancel)
            files.Fwp_progressCb = reinterpret_cast<void*>(+[](TQ8_HANDLE, void*, uint32_t, uint32_t, uint32_t, uint64_t,
                                                                uint32_t, uint64_t) { return TQ8_ERR_CANCELLED; });
        return ReadSampleRamFileBufTQ8(m_observer[board], 0, kSaveBytes, &files);
    }

    // A recording or save into a finished recording's series: refused, as
    // the write check says.
    static Outcome AgainStep(BoardHoldSequence& w, Rng& rng)
    {
        const auto index = w.AnyHandle(rng);
        const auto board = w.FreeBoard(0, rng);
        if (w.m_kept.empty() || !index || !board)
            return {};
        const std::string file = std::next(w.m_kept.begin(), static_cast<long>(rng() % w.m_kept.size()))->first;
        const std::string name = fs::path(file).filename().string();
        Handle h = w.m_handles[*index];
        if (w.Holders().count(h.serial) != 0)
            h = Handle{w.m_observer[*board], 0, *board, Where::Local, true};
        const bool save = rng() % 3 == 0;
        Outcome o = Base(h, Expect::Any, save ? "a save into " + name : "a second recording into " + name);
        const std::string path = IsRemote(h) ? "C:\\rec\\" + name : file;
        if (save) {
            o.rc = w.SaveInto(*board, file, false);
        } else if (h.h != nullptr) {
            TQ8_FILE_WRITE_PARAMS files{};
            const uint64_t segment = rng() % 2 == 0 ? kSegmentBytes : 0;
            const TQ8_REC_SESSION_PARAMS params = Recording(files, path.c_str(), kLimitedSamples, segment);
            wchar_t* why = nullptr;
            const int32_t check = GetRecordingSessionErrorWTQ8(h.h, &params, &why);
            FreeMemoryTQ8(why);
            TQ8_REC_SESSION s = nullptr;
            o.rc = StartRecording(h.h, path, kLimitedSamples, s, segment);
            AbortRecordingSessionTQ8(s);
            DeleteRecordingSessionTQ8(s);
            if (check == TQ8_ERR_FILE_WRITE && o.rc != check)
                o.problem += "the write check refused " + o.what + ", the recording answered " + std::to_string(o.rc) + "; ";
        } else {
            const auto answer = w.m_peer.Ask("record " + std::to_string(h.peer) + " 0 " + path);
            o.rc = answer.empty() ? TQ8_ERR_GENERAL : static_cast<int32_t>(answer[0]);
            if (o.rc == TQ8_OK)
                w.m_peer.Ask("end");
        }
        if (o.rc == TQ8_OK)
            o.problem += o.what + ", a finished recording's series, was taken; ";
        return o;
    }

    // Another board's save or recording into a name a running recording
    // may still reach: refused.
    static Outcome LaterStep(BoardHoldSequence& w, Rng& rng)
    {
        Outcome o;
        Session* s = w.Infinite(rng, o.problem);
        const auto board = w.FreeBoard(s ? s->serial : 0, rng);
        if (!board || (s != nullptr && s->segment == 0))
            return o;
        if (s == nullptr) { // one for the next time, spanning, on a handle of its own
            Session spanning;
            spanning.serial = *board;
            spanning.file = w.m_root + "/rec/r" + std::to_string(w.m_files++) + ".rd8";
            spanning.infinite = true;
            spanning.segment = kSegmentBytes;
            spanning.handle = w.Open(Where::Local, *board, rng);
            if (spanning.handle != SIZE_MAX
                && StartRecording(w.m_handles[spanning.handle].h, spanning.file, 0, spanning.s, kSegmentBytes) == TQ8_OK)
                w.m_sessions.push_back(spanning);
            return o;
        }
        char number[16];
        std::snprintf(number, sizeof number, "_%04zu.rd8", DataFiles(s->file).size() + 1 + rng() % 20);
        const std::string later = s->file.substr(0, s->file.size() - 4) + number;
        const bool save = rng() % 2 == 0;
        o.what = std::string(save ? "a save" : "a recording") + " of #" + std::to_string(*board) + " into "
                 + fs::path(later).filename().string();
        TQ8_REC_SESSION late = nullptr;
        o.rc = save ? w.SaveInto(*board, later, false) : StartRecording(w.m_observer[*board], later, 0, late);
        AbortRecordingSessionTQ8(late);
        DeleteRecordingSessionTQ8(late);
        if (o.rc == TQ8_OK) {
            o.problem += o.what + ", a name recording " + s->file + " may reach, was taken; ";
            s->removed = true; // not all its own any more
        }
        return o;
    }

    // Another computer deletes or renames a recording's file right after
    // its arming: never its new file.
    static Outcome ArmDeleteStep(BoardHoldSequence& w, Rng& rng)
    {
        const size_t sessions = w.m_sessions.size();
        Outcome o = Record(w, rng);
        if (w.m_sessions.size() == sessions)
            return o;
        const std::string name = fs::path(w.m_sessions.back().file).filename().string();
        const bool remove = rng() % 2 == 0;
        const std::string reply =
            remove ? w.FileCall("FSW32_REMOTE_FILE_DELETE", "<Pathname>C:\\rec\\" + name + "</Pathname>")
                   : w.FileCall("FSW32_REMOTE_FILE_RENAME", "<Directory>C:\\rec</Directory><NewName>moved"
                                    + std::to_string(w.m_files++) + ".rd8</NewName><OldName>" + name + "</OldName>");
        o.what += std::string(", then ") + (remove ? "a delete" : "a rename") + " of its file";
        if (reply == kReplySuccess)
            o.problem += o.what + " went through; ", w.m_sessions.back().removed = true;
        return o;
    }

    // A save cancelled at its first call-back: its target as it was.
    static Outcome CancelStep(BoardHoldSequence& w, Rng& rng)
    {
        Outcome o;
        const auto board = w.FreeBoard(0, rng);
        if (!board)
            return o;
        const std::string path = w.m_root + "/rec/c" + std::to_string(w.m_files++) + ".rd8";
        const bool existing = rng() % 2 == 0;
        if (existing)
            WriteTestFile(path, "before");
        o.what = "a cancelled save into " + std::string(existing ? "an existing" : "a new") + " file";
        o.rc = w.SaveInto(*board, path, true);
        std::string now;
        const bool there = fs::exists(path) && vlt::ReadWholeFile(path, now);
        if (o.rc != TQ8_ERR_CANCELLED || there != existing || (existing && now != "before"))
            o.problem = o.what + " (" + std::to_string(o.rc) + ") left " + (there ? std::to_string(now.size()) + " bytes" : "no file") + "; ";
        std::error_code ec;
        fs::remove(path, ec);
        fs::remove(path + ".vrdc", ec);
        return o;
    }

    // The second program anew: its first connect must leave a board that this
    // program holds as the driver has it (not at the library's defaults, as
    // an unheld board is after it).
    static Outcome Restart(BoardHoldSequence& w, Rng& rng)
    {
        Outcome o;
        o.what = "a start of the second program";
        o.restarted = true;
        w.m_made = false; // its connections may be the last that hold the served board
        w.m_peer.Stop();
        for (Handle& h : w.m_handles)
            if (h.where == Where::Peer || h.where == Where::PeerRemote)
                h.open = false;
        for (Session& s : w.m_sessions)
            if (s.running && w.m_handles[s.handle].where != Where::Local && w.m_handles[s.handle].where != Where::Remote) {
                s.gone = true;
                o.problem += w.EndSession(s);
            }
        std::erase_if(w.m_sessions, [](const Session& x) { return !x.running; });
        o.problem += w.PollSessions();
        const Holds before = w.Holders();
        // Sometimes in a runtime folder of its own: holds are the computer's.
        const std::string runtime = rng() % 2 == 0 ? w.m_root + "/run" + std::to_string(w.m_peerStarts) : "";
        if (!w.StartPeer(rng, runtime))
            return o.problem += "the second program did not start; ", o;
        const auto answer = w.m_peer.Ask("registers");
        o.problem += w.PollSessions();
        const Holds after = w.Holders();
        const auto held = before.find(kShared);
        const bool heldHere = held != before.end() && held->second.program == 0 && after.count(kShared) != 0 &&
                              after.at(kShared) == held->second;
        const bool defaults = !answer.empty() && answer[0] == w.m_writtenRegisters;
        if (heldHere && defaults)
            o.problem += "the second program's first connect reprogrammed held board #4101 (held by " + held->second.what + "); ";
        return o;
    }

    bool StartPeer(Rng& rng, const std::string& runtime = {})
    {
        ++m_peerStarts;
        if (!m_peer.Start(m_host->Port(), runtime))
            return false;
        Open(Where::Peer, kShared, rng);
        for (uint32_t serial : {kShared, kLocal, kServed})
            Open(Where::PeerRemote, serial, rng);
        return true;
    }

    // ---- Calls that change no settings, and restarts of the host
    // A remote handle's call that changes no settings: its answer brings them all the same.
    static Outcome Query(BoardHoldSequence& w, Rng& rng)
    {
        const auto index = w.AnyHandle(rng);
        if (!index || !IsRemote(w.m_handles[*index]))
            return {};
        const Handle& h = w.m_handles[*index];
        const size_t call = rng() % QueryCalls().size();
        Outcome o = Base(h, Expect::Any, QueryCalls()[call].first);
        const auto answer = h.h ? std::vector<int64_t>{QueryCalls()[call].second(h.h)}
                                : w.m_peer.Ask("query " + std::to_string(h.peer) + " " + std::to_string(call));
        o.rc = answer.empty() ? TQ8_ERR_GENERAL : static_cast<int32_t>(answer[0]);
        if (o.rc != TQ8_ERR_CONNECTION_LOST)
            o.answered = *index;
        return o;
    }

    // The host starts anew on its port: it loses its served virtual board,
    // and the recordings of remote handles end with their connections.
    static Outcome HostRestart(BoardHoldSequence& w, Rng&)
    {
        Outcome o;
        o.what = "a restart of the host";
        for (Session& s : w.m_sessions)
            if (s.running && IsRemote(w.m_handles[s.handle]))
                o.problem += w.EndSession(s);
        std::erase_if(w.m_sessions, [](const Session& x) { return !x.running; });
        if (w.m_fs >= 0)
            close(w.m_fs);
        w.m_fs = -1;
        const uint16_t port = w.m_host->Port();
        w.m_host.reset();
        w.m_host = std::make_unique<RemoteTestHost>(w.m_root, port);
        w.m_made = false;
        if (!w.m_host->Started())
            o.problem += "the host did not start again; ";
        return o;
    }

    static const std::vector<Step>& Steps()
    {
        static const std::vector<Step> steps = {
            {"change", 40, Change},
            {"acquire", 5, Acquire},
            {"read", 5, [](BoardHoldSequence& w, Rng& rng) { return Simple(w, rng, "read"); }},
            {"standby", 3, [](BoardHoldSequence& w, Rng& rng) { return Simple(w, rng, "standby"); }},
            {"record", 8, Record},
            {"end", 4, End},
            {"poll", 6, [](BoardHoldSequence&, Rng&) { return Outcome{}; }},
            {"upload", 2, Upload},
            {"open", 3, OpenStep},
            {"duplicate", 3, DuplicateStep},
            {"close", 2, Close},
            {"restart", 1, Restart},
            {"file", 4, FileStep},
            {"folder", 1, FolderStep},
            {"remove", 1, RemoveStep},
            {"save", 2, SaveStep},
            {"stamps", 3, [](BoardHoldSequence& w, Rng& rng) { return Simple(w, rng, "stamps"); }},
            {"drain", 2, [](BoardHoldSequence& w, Rng& rng) { return Simple(w, rng, "drain"); }},
            {"trigger", 3, [](BoardHoldSequence& w, Rng& rng) { return Simple(w, rng, "trigger"); }},
            {"eeprom", 2, [](BoardHoldSequence& w, Rng& rng) { return Simple(w, rng, "eeprom"); }},
            {"query", 6, Query},
            {"host restart", 2, HostRestart},
            {"again", 2, AgainStep},
            {"later", 2, LaterStep},
            {"armdelete", 2, ArmDeleteStep},
            {"cancel", 1, CancelStep},
        };
        return steps;
    }

    // Runs one seed; the first problem, naming seed and step.
    std::string Run(uint64_t seed, int steps)
    {
        Rng rng(seed);
        if (!StartPeer(rng))
            return "the second program did not start";
        // What its board's registers hold once the library has written it.
        const auto registers = m_peer.Ask("registers");
        m_writtenRegisters = registers.empty() ? -1 : registers[0];
        for (Where where : {Where::Local, Where::Remote})
            for (uint32_t serial : {kShared, kLocal})
                Open(where, serial, rng);
        Open(Where::Local, kVirtual, rng);
        Open(Where::Remote, kServed, rng);
        int total = 0;
        for (const Step& step : Steps())
            total += step.weight;
        const bool trace = std::getenv("BOARD_HOLD_TRACE") != nullptr;
        for (int i = 0; i < steps; ++i) {
            // Each step draws its kind and arguments from a generator of its
            // own, made from the seed and its number alone: what earlier
            // steps met (a recording that had ended, a closed handle) draws
            // nothing from it, so a failure comes back at its step.
            std::seed_seq stepSeed{static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32),
                                   static_cast<uint32_t>(i)};
            Rng stepRng(stepSeed);
            int draw = static_cast<int>(stepRng() % static_cast<uint64_t>(total));
            const Step* step = &Steps().front();
            for (const Step& s : Steps())
                if ((draw -= s.weight) < 0) {
                    step = &s;
                    break;
                }
            Watch(seed, i, step->name);
            const Holds before = Holders();
            const Outcome outcome = step->run(*this, stepRng);
            if (trace)
                std::fprintf(stderr, "step %d %s: %s #%u rc %d\n", i, step->name, outcome.what.c_str(), outcome.serial,
                             outcome.rc);
            const std::string problem = CheckAfter(before, outcome);
            if (!problem.empty())
                return "seed " + std::to_string(seed) + " step " + std::to_string(i) + " (" + step->name + ", " +
                       outcome.what + ", rc " + std::to_string(outcome.rc) + "): " + problem +
                       " Replay: BOARD_HOLD_SEED=" + std::to_string(seed);
        }
        return {};
    }

    // A watchdog: a step that does not end within kStepTimeout has hung.
    void Watch(uint64_t seed, int step, const char* name)
    {
        std::lock_guard lock(m_watchMutex);
        m_watched = "seed " + std::to_string(seed) + " step " + std::to_string(step) + " (" + name + ")";
        ++m_watchCount;
        if (!m_watchdog.joinable())
            m_watchdog = std::thread([this] {
                std::unique_lock lock(m_watchMutex);
                while (!m_watchStop) {
                    const uint64_t seen = m_watchCount;
                    if (!m_watchWake.wait_for(lock, kStepTimeout, [&] { return m_watchStop || m_watchCount != seen; })) {
                        std::fprintf(stderr, "%s hangs\n", m_watched.c_str());
                        std::abort();
                    }
                }
            });
        m_watchWake.notify_all();
    }

    // Adds to what the watchdog says of a step that hangs.
    void Note(const std::string& more)
    {
        std::lock_guard lock(m_watchMutex);
        m_watched += more;
    }

    void Finish()
    {
        if (m_fs >= 0)
            close(m_fs);
        m_fs = -1;
        while (!m_sessions.empty()) {
            EndSession(m_sessions.back());
            m_sessions.pop_back();
        }
        m_upload.End();
        for (const Handle& h : m_handles)
            if (h.open && h.h != nullptr)
                DisconnectFromDeviceTQ8(h.h);
        m_handles.clear();
        {
            std::lock_guard lock(m_watchMutex);
            m_watchStop = true;
        }
        m_watchWake.notify_all();
        if (m_watchdog.joinable())
            m_watchdog.join();
    }

    std::string m_root;
    std::unique_ptr<RemoteTestHost> m_host;
    std::map<uint32_t, TQ8_HANDLE> m_observer;
    std::vector<std::wstring> m_packages;
    Peer m_peer;
    std::vector<Handle> m_handles;
    std::vector<Session> m_sessions;
    std::map<uint32_t, std::string> m_heldTexts;
    BackgroundUpload m_upload;
    uint32_t m_uploadSerial = 0;
    int m_uploads = 0;
    int64_t m_writtenRegisters = -1;
    int m_peerStarts = 0;
    int m_peerUploads = 0;
    int m_files = 0;
    int m_fs = -1; // another computer's connection with the file service
    bool m_made = false; // a computer set the served board since the host's restart
    std::string m_servedBefore;
    static constexpr size_t kKeptSeries = 3;
    std::map<std::string, std::map<std::string, std::string>> m_kept; // finished series: file -> its files' stamps
    std::mutex m_watchMutex;
    std::condition_variable m_watchWake;
    std::thread m_watchdog;
    std::string m_watched;
    uint64_t m_watchCount = 0;
    bool m_watchStop = false;
};

std::vector<uint64_t> Seeds()
{
    if (const char* seed = std::getenv("BOARD_HOLD_SEED"))
        return {std::strtoull(seed, nullptr, 10)};
    return {std::begin(kDefaultSeeds), std::end(kDefaultSeeds)};
}

int StepCount()
{
    const char* steps = std::getenv("BOARD_HOLD_STEPS");
    return steps ? std::atoi(steps) : kDefaultSteps;
}

class BoardHoldSeeded : public BoardHoldSequence, public ::testing::WithParamInterface<uint64_t> {};

} // namespace

TEST_P(BoardHoldSeeded, HeldBoardsKeepTheirSettingsAndRecordingsTheirSamples)
{
    const std::string problem = Run(GetParam(), StepCount());
    EXPECT_TRUE(problem.empty()) << problem;
}

INSTANTIATE_TEST_SUITE_P(Seeds, BoardHoldSeeded, ::testing::ValuesIn(Seeds()));
