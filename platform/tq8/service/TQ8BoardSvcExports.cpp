// What the service host looks up in the board service's library: the entry
// point that makes its class, and what an instance holds.
#include <new>

#include "CSvcTQ8Board.h"
#include "CSvcTQ8BoardInst.h"

extern "C" __attribute__((visibility("default"))) int32_t CreateVltServiceClassC(int32_t, IVltServiceClass** serviceClass)
{
    if (!serviceClass)
        return -2;
    *serviceClass = new (std::nothrow) CSvcTQ8Board;
    return *serviceClass ? 0 : -5;
}

// Every instance the host asks about is one of this library's board
// instances.
extern "C" __attribute__((visibility("default"))) int32_t VltServiceHoldsWork(IVltServiceInstance* instance)
{
    return instance && static_cast<CSvcTQ8BoardInst*>(instance)->HoldsWork() ? 1 : 0;
}
