#include "CPlainServiceClass.h"

#include <new>

#include "CPlainServiceInstance.h"

void CPlainServiceClass::Release()
{
    delete this;
}

int32_t CPlainServiceClass::CreateInstance(IVltServiceInstance** instance)
{
    *instance = new (std::nothrow) CPlainServiceInstance;
    return *instance ? 0 : -5;
}
