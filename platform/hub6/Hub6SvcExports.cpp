// What the service host looks up in the sync-device service's library: the
// entry point that makes its class, and what an instance holds.
#include "CSvcHub6.h"
#include "CSvcHub6Inst.h"

#include <new>

#define HUB6SVC_EXPORT extern "C" __attribute__((visibility("default")))

HUB6SVC_EXPORT int32_t CreateVltServiceClassC(int32_t, IVltServiceClass** serviceClass)
{
    if (!serviceClass)
        return -2;
    *serviceClass = new (std::nothrow) CSvcHub6;
    return *serviceClass ? 0 : -5;
}

// Every instance the host asks about is one of this library's unit
// instances.
HUB6SVC_EXPORT int32_t VltServiceHoldsWork(IVltServiceInstance* instance)
{
    return instance && static_cast<CSvcHub6Inst*>(instance)->HoldsWork() ? 1 : 0;
}
