// The plain test plug-in: its entry point and nothing else, no export that
// tells an instance's work.
#include <new>

#include "CPlainServiceClass.h"

extern "C" __attribute__((visibility("default"))) int32_t CreateVltServiceClassC(int32_t, IVltServiceClass** out)
{
    if (!out)
        return -2;
    *out = new (std::nothrow) CPlainServiceClass;
    return *out ? 0 : -5;
}
