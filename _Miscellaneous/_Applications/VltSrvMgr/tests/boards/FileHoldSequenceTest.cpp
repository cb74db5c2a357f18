// Seeded sequences of what other computers and programs do to the files of
// a host's recordings and saves: recordings (one file or many) and saves
// into shared names, existing or not; the file service deleting and
// renaming their files, earlier files and the folders above them; a file
// removed from outside. After every step: nothing held was deleted,
// renamed or replaced, every running recording's files hold every sample it
// reports, and a removed file ended its recording, saying so, within
// seconds. A failure names its seed and step, to be replayed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BoardHoldCalls.h"
#include "RemoteTestHost.h"
#include "ServiceProtocol.h"
#include "TQ8Sim.h"
#include "TQ8_64.h"
#include "TestSupport.h"
#include "TextConv.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kFirstBoard = 7301;
constexpr int kRecorders = 2;
constexpr uint64_t kSegmentBytes = 256u << 10;
constexpr uint32_t kSaveBytes = 1u << 20;
// A removed file must have ended its recording within this.
constexpr auto kNoticeWithin = std::chrono::seconds(5);
const char* const kNames[] = {"a.rd8", "b.rd8"};

ino_t InodeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TQ8_REC_SESSION_PROGRESS Progress(TQ8_REC_SESSION session, std::wstring* text = nullptr)
{
    TQ8_REC_SESSION_PROGRESS p{};
    p.Rpr_ss = sizeof p;
    GetRecordingSessionProgressTQ8(session, &p, 0);
    if (text)
        *text = p.Rpr_errorText ? p.Rpr_errorText : L"";
    FreeMemoryTQ8(p.Rpr_errorText);
    p.Rpr_errorText = nullptr;
    return p;
}

// A save of board memory that stops in its first progress call-back (its
// file open on the host, not yet in place) until it is let go.
class BlockedSave {
public:
    BlockedSave(TQ8_HANDLE h, std::string clientPath) : m_path(std::move(clientPath))
    {
        m_files.Fwp_ss = sizeof m_files;
        m_files.Fwp_flags = TQ8_FWP_FLAG_DEFAULT;
        m_files.Fwp_path1 = m_path.c_str();
        m_files.Fwp_progressCb = reinterpret_cast<void*>(&BlockedSave::Callback);
        m_files.Fwp_progressCtx = this;
        m_thread = std::thread([this, h] {
            const int32_t rc = ReadSampleRamFileBufTQ8(h, 0, kSaveBytes, &m_files);
            std::lock_guard lock(m_mutex);
            m_result = rc;
            m_changed.notify_all();
        });
    }
    ~BlockedSave() { Finish(); }
    // Begun (held in its call-back) or already ended (refused).
    bool Begun()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_begun || m_result; });
        return !m_result;
    }
    int32_t Finish()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
            m_changed.notify_all();
        }
        if (m_thread.joinable())
            m_thread.join();
        return m_result.value_or(TQ8_ERR_GENERAL);
    }

private:
    static int32_t Callback(TQ8_HANDLE, void* context, uint32_t, uint32_t, uint32_t, uint64_t, uint32_t, uint64_t)
    {
        auto& save = *static_cast<BlockedSave*>(context);
        std::unique_lock lock(save.m_mutex);
        save.m_begun = true;
        save.m_changed.notify_all();
        save.m_changed.wait(lock, [&] { return save.m_released; });
        return TQ8_OK;
    }

    std::string m_path;
    TQ8_FILE_WRITE_PARAMS m_files{};
    std::mutex m_mutex; // the fields below, between the test and the save's thread
    std::condition_variable m_changed;
    bool m_begun = false;
    bool m_released = false;
    std::optional<int32_t> m_result;
    std::thread m_thread;
};

class FileHoldSequenceTest : public ::testing::TestWithParam<int> {
protected:
    struct Recording {
        TQ8_REC_SESSION session = nullptr;
        std::string name;
        TQ8_FILE_WRITE_PARAMS files{};
        std::string clientPath;
        std::map<std::string, ino_t> seen; // its data files, as first seen
        std::optional<Clock::time_point> removedAt;
    };

    void SetUp() override
    {
        TQ8Sim_Reset();
        // Slow enough that a few seconds of recording stay small.
        ASSERT_EQ(TQ8Sim_SetTimeFactor(200), TQ8_OK);
        m_root = srvtest::ScratchDir("holdseq" + std::to_string(GetParam()));
        fs::remove_all(m_root);
        fs::create_directories(Folder());
        m_host = std::make_unique<RemoteTestHost>(m_root);
        ASSERT_TRUE(m_host->Started());
        for (int i = 0; i <= kRecorders; ++i) {
            ASSERT_EQ(m_host->ConnectVirtualBoard(kFirstBoard + uint32_t(i), &m_boards[size_t(i)]), TQ8_OK);
        }
        TQ8_HANDLE saver = m_boards[kRecorders];
        ASSERT_EQ(SetActiveMemoryRegionTQ8(saver, kSaveBytes, 0), TQ8_OK);
        ASSERT_EQ(AcquireToBoardRamTQ8(saver, 0, kSaveBytes, 0, 0), TQ8_OK);
        // Another computer, with the file service.
        m_other = srvtest::ConnectLoopbackFrom("127.0.0.5", m_host->Port());
        ASSERT_GE(m_other, 0);
        srvtest::SetClientTimeout(m_other, 30);
        ASSERT_EQ(srvtest::Ask(m_other, srvtest::ConnectRequest("<SubServices>FileServerWindows</SubServices>")),
                  kReplySuccess);
    }
    void TearDown() override
    {
        m_save.reset();
        for (Recording& r : m_recordings)
            if (r.session) {
                AbortRecordingSessionTQ8(r.session);
                DeleteRecordingSessionTQ8(r.session);
            }
        for (TQ8_HANDLE h : m_boards)
            if (h)
                DisconnectFromDeviceTQ8(h);
        if (m_other >= 0)
            close(m_other);
        m_host.reset();
        TQ8Sim_Reset();
        fs::remove_all(m_root);
    }

    std::string Folder() const { return m_root + "/d1/d2"; }
    static std::string ClientFolder() { return "C:\\d1\\d2"; }
    std::string Call(const std::string& method, const std::string& parameters)
    {
        return srvtest::Ask(m_other, srvtest::CallRequest(method, parameters));
    }
    static bool Refused(const std::string& reply) { return reply.find("in use by") != std::string::npos; }

    bool Running(const Recording& r) const { return r.session && !r.removedAt; }
    // Whether a running recording or the begun save holds the name (its
    // first file's; a recording also holds its later files).
    bool NameHeld(const std::string& name) const
    {
        for (const Recording& r : m_recordings)
            if (Running(r) && r.name == name)
                return true;
        return m_save && m_saveName == name;
    }
    bool AnythingHeld() const
    {
        for (const Recording& r : m_recordings)
            if (Running(r))
                return true;
        return m_save != nullptr;
    }
    // The data files of a recording into name, in order, as they are now.
    std::vector<std::string> DataFiles(const std::string& name) const
    {
        std::vector<std::string> files;
        const std::string stem = name.substr(0, name.size() - 4);
        if (fs::exists(Folder() + "/" + name))
            files.push_back(Folder() + "/" + name);
        for (uint32_t n = 2; n < 100000; ++n) {
            char part[16];
            std::snprintf(part, sizeof part, "_%04u", n);
            const std::string path = Folder() + "/" + stem + part + ".rd8";
            if (!fs::exists(path))
                break;
            files.push_back(path);
        }
        return files;
    }

    void StartRecording(size_t slot, const std::string& name, bool multi)
    {
        Recording& r = m_recordings[slot];
        if (Running(r))
            return;
        if (r.session)
            DeleteRecordingSessionTQ8(r.session);
        r = Recording{};
        r.name = name;
        r.clientPath = ClientFolder() + "\\" + name;
        TQ8_REC_SESSION_PARAMS params =
            board_hold::Recording(r.files, r.clientPath.c_str(), 0, multi ? kSegmentBytes : 0);
        const bool held = NameHeld(name);
        // Later files an earlier recording left would stop this one at its
        // first roll-over: the user's fresh start.
        const std::string stem = name.substr(0, name.size() - 4) + "_";
        if (!held)
            for (const auto& entry : fs::directory_iterator(Folder()))
                if (entry.path().filename().string().rfind(stem, 0) == 0)
                    fs::remove(entry.path());
        TQ8_REC_SESSION session = nullptr;
        int32_t rc = CreateRecordingSessionTQ8(m_boards[slot], &params, &session);
        if (rc == TQ8_OK) {
            rc = ArmRecordingSessionTQ8(session);
            if (rc != TQ8_OK)
                DeleteRecordingSessionTQ8(session);
        }
        EXPECT_EQ(rc != TQ8_OK, held) << name << " " << rc;
        if (rc == TQ8_OK)
            r.session = session;
    }
    void BeginSave(const std::string& name)
    {
        if (m_save)
            return;
        const bool held = NameHeld(name);
        auto save = std::make_unique<BlockedSave>(m_boards[kRecorders], ClientFolder() + "\\" + name);
        const bool begun = save->Begun();
        EXPECT_EQ(!begun, held) << name;
        if (begun) {
            m_save = std::move(save);
            m_saveName = name;
        }
    }
    void EndSave()
    {
        if (!m_save)
            return;
        EXPECT_EQ(m_save->Finish(), TQ8_OK);
        m_save.reset();
        EXPECT_EQ(fs::file_size(Folder() + "/" + m_saveName), kSaveBytes);
    }
    void StopRecording(Recording& r)
    {
        if (!Running(r))
            return;
        ASSERT_EQ(AbortRecordingSessionTQ8(r.session), TQ8_OK);
        const TQ8_REC_SESSION_PROGRESS p = Progress(r.session);
        EXPECT_EQ(p.Rpr_status, TQ8_REC_STATUS_COMPLETED);
        uint64_t held = 0;
        for (const std::string& file : DataFiles(r.name))
            held += fs::file_size(file);
        EXPECT_EQ(held, p.Rpr_samplesRecorded) << r.name;
        DeleteRecordingSessionTQ8(r.session);
        r.session = nullptr;
    }
    // A file of a running recording, its first or (when it has one) a later.
    std::string FileOf(const Recording& r, bool later) const
    {
        const std::vector<std::string> files = DataFiles(r.name);
        if (files.empty())
            return Folder() + "/" + r.name;
        return later && files.size() > 1 ? files[1] : files[0];
    }
    // A path the file service is asked about: a running recording's file,
    // a save's name, or a free one.
    std::string Target(std::mt19937& engine)
    {
        Recording& r = m_recordings[engine() % kRecorders];
        if (Running(r) && engine() % 3 != 0)
            return FileOf(r, engine() % 2 == 0);
        return Folder() + "/" + kNames[engine() % 2];
    }
    bool PathHeld(const std::string& path) const
    {
        for (const Recording& r : m_recordings)
            if (Running(r))
                for (const std::string& file : DataFiles(r.name))
                    if (file == path)
                        return true;
        // A save's name without its file yet has nothing to delete.
        return m_save && Folder() + "/" + m_saveName == path && fs::exists(path);
    }
    static std::string ClientName(const std::string& path) { return ClientFolder() + "\\" + fs::path(path).filename().string(); }

    void ExpectInvariants()
    {
        for (Recording& r : m_recordings) {
            if (!r.session)
                continue;
            std::wstring text;
            if (r.removedAt) {
                // Said while recording, not when someone stops it.
                TQ8_REC_SESSION_PROGRESS p = Progress(r.session, &text);
                while (p.Rpr_status == TQ8_REC_STATUS_RUNNING && Clock::now() - *r.removedAt < kNoticeWithin) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    p = Progress(r.session, &text);
                }
                EXPECT_EQ(p.Rpr_status, TQ8_REC_STATUS_FAILED) << r.name;
                EXPECT_NE(text.find(L"removed or moved"), std::wstring::npos);
                EXPECT_NE(text.find(L" samples were written"), std::wstring::npos);
                DeleteRecordingSessionTQ8(r.session);
                r.session = nullptr;
                r.removedAt.reset();
                continue;
            }
            const TQ8_REC_SESSION_PROGRESS p = Progress(r.session, &text);
            EXPECT_EQ(p.Rpr_status, TQ8_REC_STATUS_RUNNING) << r.name << " " << vlt::WideToUtf8(text);
            // Every file it wrote is where it was, and holds what it reported.
            uint64_t held = 0;
            for (const std::string& file : DataFiles(r.name)) {
                const ino_t inode = InodeOf(file);
                const auto [it, fresh] = r.seen.emplace(file, inode);
                EXPECT_EQ(it->second, inode) << file << " was replaced";
                held += fs::file_size(file);
            }
            for (const auto& [file, inode] : r.seen)
                EXPECT_EQ(InodeOf(file), inode) << file << " is gone";
            // Direct writes keep up to one stage of 2 MiB in hand.
            EXPECT_GE(held + (2u << 20), p.Rpr_samplesRecorded) << r.name;
        }
    }

    std::string m_root;
    std::unique_ptr<RemoteTestHost> m_host;
    std::array<TQ8_HANDLE, kRecorders + 1> m_boards{};
    std::array<Recording, kRecorders> m_recordings;
    std::unique_ptr<BlockedSave> m_save;
    std::string m_saveName;
    int m_other = -1;
};

TEST_P(FileHoldSequenceTest, NothingHeldIsDeletedRenamedOrReplaced)
{
    const int seed = GetParam();
    std::mt19937 engine{uint32_t(seed)};
    const auto pick = [&engine](size_t n) { return size_t(engine() % n); };
    for (int step = 0; step < 40; ++step) {
        const int kind = int(pick(10));
        SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step) + " kind "
                     + std::to_string(kind));
        switch (kind) {
        case 0:
        case 1: // a recording, one file or many, into a shared name
            StartRecording(pick(kRecorders), kNames[pick(2)], pick(3) != 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(100)); // a few files along
            break;
        case 2: // a save begun into a shared name, existing or not
            BeginSave(kNames[pick(2)]);
            break;
        case 3:
            EndSave();
            break;
        case 4:
            StopRecording(m_recordings[pick(kRecorders)]);
            break;
        case 5: { // another computer deletes a file
            const std::string path = Target(engine);
            const bool held = PathHeld(path);
            const std::string reply = Call("FSW32_REMOTE_FILE_DELETE", "<Pathname>" + ClientName(path) + "</Pathname>");
            EXPECT_EQ(Refused(reply), held) << path << " " << reply;
            break;
        }
        case 6: { // another computer renames a file
            const std::string path = Target(engine);
            const bool held = PathHeld(path);
            const std::string reply =
                Call("FSW32_REMOTE_FILE_RENAME", "<Directory>" + ClientFolder() + "</Directory><NewName>moved"
                                                     + std::to_string(step) + ".rd8</NewName><OldName>"
                                                     + fs::path(path).filename().string() + "</OldName>");
            EXPECT_EQ(Refused(reply), held) << path << " " << reply;
            break;
        }
        case 7: { // another computer deletes or renames a folder above them
            const bool outer = pick(2) != 0;
            const bool held = AnythingHeld();
            const std::string reply =
                pick(2) != 0 ? Call("FSW32_REMOTE_FILE_DELETE",
                                    std::string("<Pathname>") + (outer ? "C:\\d1" : "C:\\d1\\d2") + "</Pathname>")
                             : Call("FSW32_REMOTE_FILE_RENAME", std::string("<Directory>") + (outer ? "C:" : "C:\\d1")
                                                                   + "</Directory><NewName>gone</NewName><OldName>"
                                                                   + (outer ? "d1" : "d2") + "</OldName>");
            EXPECT_EQ(Refused(reply), held) << reply;
            if (!held) {
                fs::remove_all(m_root + "/gone");
                fs::remove_all(m_root + "/d1/gone");
                fs::create_directories(Folder());
            }
            break;
        }
        case 8: { // a file removed from outside
            Recording& r = m_recordings[pick(kRecorders)];
            if (!Running(r))
                break;
            const std::string path = FileOf(r, pick(2) != 0);
            if (::unlink(path.c_str()) == 0)
                r.removedAt = Clock::now();
            break;
        }
        default: // time passes
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            break;
        }
        ASSERT_NO_FATAL_FAILURE(ExpectInvariants());
        if (HasFailure())
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, FileHoldSequenceTest, ::testing::Range(1, 7),
                         [](const auto& info) { return "seed" + std::to_string(info.param); });

} // namespace
