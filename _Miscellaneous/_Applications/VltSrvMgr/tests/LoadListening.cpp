#include "LoadListening.h"

#include <vector>

#include "CVltServiceClass.h"
#include "CVltServiceMgr.h"
#include "ServiceErrors.h"

namespace srvtest {

int32_t LoadListening(CVltServiceMgr& manager, const char* library, uint16_t port)
{
    const int32_t rc = manager.LoadServiceLibrary(library, 0, port, false);
    if (rc != 0)
        return rc;
    // Ids ascend in the order of registration: the library's is the last.
    std::vector<int32_t> ids;
    manager.GetServiceIds(ids);
    CVltServiceClass* loaded = ids.empty() ? nullptr : manager.FindClass(ids.back());
    return loaded ? loaded->StartListening() : kSvcNonSpecific;
}

} // namespace srvtest
