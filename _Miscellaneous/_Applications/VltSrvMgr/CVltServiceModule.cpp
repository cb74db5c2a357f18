#include "CVltServiceModule.h"

#include <dlfcn.h>

#include "IVltServiceClass.h"

CVltServiceModule::CVltServiceModule(void* library, IVltServiceClass* serviceClass, PfnVltServiceHoldsWork holdsWork)
    : m_library(library), m_class(serviceClass), m_holdsWork(holdsWork)
{
}

CVltServiceModule::~CVltServiceModule()
{
    // The interface's code lives in the library: release it first.
    if (m_class)
        m_class->Release();
    if (m_library)
        dlclose(m_library);
}

std::optional<bool> CVltServiceModule::HoldsWork(IVltServiceInstance* instance) const
{
    if (m_holdsWork)
        return m_holdsWork(instance) != 0;
    // Only a built-in's instance is asked for the second base: its type is
    // this program's own, whereas a library's may carry no type information.
    if (!m_library) {
        if (const auto* work = dynamic_cast<const IVltServiceWork*>(instance))
            return work->HoldsWork();
    }
    return std::nullopt;
}
