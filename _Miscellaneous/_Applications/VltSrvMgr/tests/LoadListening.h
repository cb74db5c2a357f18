#pragma once
// A test host's plug-in service, listening.
#include <cstdint>

class CVltServiceMgr;

namespace srvtest {

// Loads the plug-in library into the manager and starts its class listening
// on port: 0, or the failure of either (-525 when the port is taken), which
// the manager alone would not report.
int32_t LoadListening(CVltServiceMgr& manager, const char* library, uint16_t port);

} // namespace srvtest
