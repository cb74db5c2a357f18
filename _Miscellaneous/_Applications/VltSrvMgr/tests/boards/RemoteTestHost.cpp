#include "RemoteTestHost.h"

#include "CServedFolders.h"
#include "CSvcFsWin32.h"
#include "CVltServiceMgr.h"
#include "LoadListening.h"
#include "ServiceErrors.h"
#include "ServiceHostOptions.h"
#include "TQ8_64.h"
#include "TestSupport.h"

RemoteTestHost::RemoteTestHost(const std::string& root, uint16_t port, ServiceHostOptions options,
                               std::vector<CVltServiceMgr::BuiltInFactory> more)
{
    options.bindAddress = "127.0.0.1";
    // The board service writes into the process's served folders: this
    // root, never the home folder of whoever runs the tests.
    vlt::CServedFolders::Set(std::vector<std::string>{root});
    m_root = root;
    m_manager = std::make_unique<CVltServiceMgr>(options);
    more.insert(more.begin(), CSvcFsWin32::Factory({root}));
    m_manager->SetBuiltInServices(std::move(more));
    // No configuration file: the built-in services only, then the plug-in.
    if (m_manager->LoadConfig((root + "/.no-config.xml").c_str(), false) != kSvcInvalidContextFile)
        return;
    m_port = port ? port : m_held.Port();
    m_started = srvtest::LoadListening(*m_manager, TQ8SVC_LIBRARY_PATH, m_port) == 0;
}

RemoteTestHost::~RemoteTestHost()
{
    m_manager->UnloadAll();
    // Left as it is when a later host serves its own root.
    if (vlt::CServedFolders::Get() == std::vector<std::string>{m_root})
        vlt::CServedFolders::Set(std::nullopt);
}

int32_t RemoteTestHost::ConnectVirtualBoard(uint32_t serial, TQ8_HANDLE* handle) const
{
    return ConnectVirtualBoard(m_port, serial, handle);
}

int32_t RemoteTestHost::ConnectVirtualBoard(uint16_t port, uint32_t serial, TQ8_HANDLE* handle, const wchar_t* server)
{
    TQ8_REMOTE_CONN_INFO conn{};
    conn.size = sizeof conn;
    conn.port = port;
    conn.server = server;
    conn.clientName = L"TQ3300 Scope";
    conn.subServices = L"FileServerWindows;PowerDownWindows";
    return ConnectToRemoteVirtualDeviceWTQ8(handle, serial, 1, &conn);
}

int32_t RemoteTestHost::OpenHandles(uint32_t serial)
{
    TQ8_HANDLE h = nullptr;
    if (ConnectToDeviceTQ8(&h, serial) != TQ8_OK)
        return -1;
    TQ8_DRIVER_STATS stats{};
    stats.size = sizeof stats;
    const int32_t rc = GetDriverStatsTQ8(h, &stats, 0);
    DisconnectFromDeviceTQ8(h);
    return rc == TQ8_OK ? stats.activeConnections - 1 : rc;
}
