#pragma once
// A service host on loopback for the remote-board tests: the file service
// over one served root, and the board service plug-in on its own port,
// which writes recordings and saves into that root (the process's served
// folders while the host lives).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CVltServiceMgr.h"
#include "ReservedPort.h"
#include "ServiceHostOptions.h"
#include "TQ8_64.h"

class RemoteTestHost {
public:
    // port: the board service's, 0 for one the host holds; options: the
    // host's limits (it listens on 127.0.0.1 whatever they say); more:
    // built-in services besides the file service.
    explicit RemoteTestHost(const std::string& root, uint16_t port = 0, ServiceHostOptions options = {},
                            std::vector<CVltServiceMgr::BuiltInFactory> more = {});
    ~RemoteTestHost();
    RemoteTestHost(const RemoteTestHost&) = delete;
    RemoteTestHost& operator=(const RemoteTestHost&) = delete;

    // The board service listens.
    bool Started() const { return m_started; }
    // Handles open on a local board of this process besides the probe's own
    // (the server's, when client and server share the process).
    static int32_t OpenHandles(uint32_t serial);
    uint16_t Port() const { return m_port; }
    // A remote virtual board on this host, connected as the scope
    // application connects (its client name and file and power services).
    int32_t ConnectVirtualBoard(uint32_t serial, TQ8_HANDLE* handle) const;
    // The same on any host's port (the real program's, say), or through a
    // proxy listening on another loopback address (another computer).
    static int32_t ConnectVirtualBoard(uint16_t port, uint32_t serial, TQ8_HANDLE* handle,
                                       const wchar_t* server = L"127.0.0.1");

private:
    srvtest::ReservedPort m_held;
    std::string m_root;
    std::unique_ptr<CVltServiceMgr> m_manager;
    uint16_t m_port = 0;
    bool m_started = false;
};
