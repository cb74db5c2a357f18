// The second program of the board-hold sequence: a program of its own on the
// same computer, with a local board of the same serial as the test's and
// handles on the test's host (a second client). Arguments: the serial, the
// host's port and the time factor. Reads one command a line on standard
// input and answers each with one line, "ok" and numbers:
//   open L | open R|V <serial>  -> ok <rc> <handle index>  (V: a virtual one)
//   dup <handle>                -> ok <rc> <handle index>
//   call <handle> <call> <pick> -> ok <rc> <drawn value was current> (board_hold::ChangeCalls)
//   acquire <handle>            -> ok <rc> <a standby went out>
//   op <handle> <op>            -> ok <rc>         (board_hold::BoardOp)
//   query <handle> <call>       -> ok <rc>         (board_hold::QueryCalls)
//   record <handle> <samples> <path>                    -> ok <rc>
//   poll                        -> ok <status> <samples recorded>
//   end                         -> ok <status> <samples recorded> (deleted)
//   settings                    -> ok <digest of the local board's settings>
//   registers                   -> ok <digest of its device and clock registers>
//   view <handle>               -> ok <digest of the handle's settings>
//   upload <package>            -> ok <rc>  (0 once under way; on a thread)
//   uploading                   -> ok <1 while an upload holds the board>
//   close <handle>              -> ok <rc>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "BoardHoldCalls.h"
#include "TQ8Sim.h"
#include "TextConv.h"

namespace {
constexpr int kAcquireWaitMs = 300;

// What the card's device and clock-generator registers hold, as one number.
int64_t RegistersHash(TQ8_HANDLE h)
{
    std::string image;
    for (int32_t set : {0, 1, 2}) {
        const uint32_t* words = nullptr;
        if (GetRegSetTQ8(h, set, &words) != TQ8_OK)
            return 0;
        // The device set ends in the running time-stamp counter.
        const size_t count = set == 0 ? TQ8_REGSET_DEVICE_WORDS - 2 : TQ8_REGSET_CLOCKGEN_WORDS;
        image.append(reinterpret_cast<const char*>(words), sizeof(uint32_t) * count);
    }
    return board_hold::Digest(image);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const auto serial = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
    const auto port = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    TQ8SIM_BOARD_DESC desc;
    TQ8Sim_DefaultBoardDesc(&desc, serial);
    if (TQ8Sim_AddLocalBoard(&desc) != TQ8_OK || TQ8Sim_SetTimeFactor(std::strtod(argv[3], nullptr)) != TQ8_OK)
        return 3;
    TQ8_HANDLE local = nullptr; // the local board's own, for its settings and standbys
    if (ConnectToDeviceTQ8(&local, serial) != TQ8_OK)
        return 4;
    std::vector<TQ8_HANDLE> handles;
    std::vector<bool> remote;
    TQ8_REC_SESSION session = nullptr;
    size_t owner = 0; // the session's handle
    board_hold::BackgroundUpload upload;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command;
        size_t index = 0;
        in >> command;
        const auto handle = [&] {
            in >> index;
            return index < handles.size() ? handles[index] : nullptr;
        };
        std::ostringstream out;
        out << "ok ";
        if (command == "open") {
            std::string where;
            uint32_t remoteSerial = 0;
            in >> where >> remoteSerial;
            TQ8_HANDLE h = nullptr;
            int32_t rc = TQ8_OK;
            if (where == "L") {
                rc = ConnectToDeviceTQ8(&h, serial);
            } else {
                TQ8_REMOTE_CONN_INFO conn{};
                conn.size = sizeof conn;
                conn.port = port;
                conn.server = L"127.0.0.1";
                conn.clientName = L"TQ3300 Scope";
                rc = where == "V" ? ConnectToRemoteVirtualDeviceWTQ8(&h, remoteSerial, 1, &conn)
                                  : ConnectToRemoteDeviceWTQ8(&h, remoteSerial, &conn);
            }
            if (rc == TQ8_OK) {
                handles.push_back(h);
                remote.push_back(where != "L");
            }
            out << rc << ' ' << handles.size() - 1;
        } else if (command == "dup") {
            TQ8_HANDLE h = handle();
            TQ8_HANDLE copy = nullptr;
            const int32_t rc = DuplicateHandleTQ8(h, &copy);
            if (rc == TQ8_OK) {
                handles.push_back(copy);
                remote.push_back(remote[index]);
            }
            out << rc << ' ' << handles.size() - 1;
        } else if (command == "call") {
            TQ8_HANDLE h = handle();
            size_t call = 0;
            uint32_t pick = 0;
            in >> call >> pick;
            const auto& calls = board_hold::ChangeCalls();
            board_hold::g_drawnWasCurrent = true;
            out << (call < calls.size() ? calls[call].run(h, local, pick) : TQ8_ERR_INVALID_ARG) << ' '
                << board_hold::g_drawnWasCurrent;
        } else if (command == "acquire") {
            TQ8_HANDLE h = handle();
            // A remote handle takes a standby while blocked in a call.
            TQ8_HANDLE watch = index < remote.size() && remote[index] ? h : local;
            bool standby = false;
            out << board_hold::BoundedAcquire(h, watch, 65536, kAcquireWaitMs, &standby) << ' ' << standby;
        } else if (command == "op") {
            TQ8_HANDLE h = handle();
            std::string op;
            in >> op;
            out << board_hold::BoardOp(h, op);
        } else if (command == "query") {
            TQ8_HANDLE h = handle();
            size_t call = 0;
            in >> call;
            out << (call < board_hold::QueryCalls().size() ? board_hold::QueryCalls()[call].second(h) : TQ8_ERR_INVALID_ARG);
        } else if (command == "record") {
            TQ8_HANDLE h = handle();
            uint64_t samples = 0;
            std::string path;
            in >> samples >> path;
            if (session != nullptr) {
                out << TQ8_ERR_BUSY;
            } else {
                out << board_hold::StartRecording(h, path, samples, session);
                owner = index;
            }
        } else if (command == "poll" || command == "end") {
            if (session != nullptr && command == "end")
                AbortRecordingSessionTQ8(session);
            const TQ8_REC_SESSION_PROGRESS p =
                session != nullptr ? board_hold::Poll(session) : TQ8_REC_SESSION_PROGRESS{};
            out << p.Rpr_status << ' ' << p.Rpr_samplesRecorded;
            if (session != nullptr && command == "end") {
                DeleteRecordingSessionTQ8(session);
                session = nullptr;
            }
        } else if (command == "upload") {
            std::string path;
            in >> path;
            out << upload.Start(local, vlt::Utf8ToWide(path));
        } else if (command == "uploading") {
            out << (upload.Holding() ? 1 : 0);
        } else if (command == "registers") {
            out << RegistersHash(local);
        } else if (command == "settings") {
            out << board_hold::Digest(board_hold::SettingsText(local));
        } else if (command == "view") {
            out << board_hold::Digest(board_hold::SettingsText(handle()));
        } else if (command == "close") {
            TQ8_HANDLE h = handle();
            out << DisconnectFromDeviceTQ8(h);
            if (h != nullptr)
                handles[index] = nullptr;
            // Its sessions go with it.
            if (h != nullptr && owner == index)
                session = nullptr;
        } else {
            out << TQ8_ERR_INVALID_ARG;
        }
        std::cout << out.str() << std::endl;
    }
    if (session != nullptr)
        DeleteRecordingSessionTQ8(session);
    upload.End();
    for (TQ8_HANDLE h : handles)
        if (h != nullptr)
            DisconnectFromDeviceTQ8(h);
    DisconnectFromDeviceTQ8(local);
    return 0;
}
