#pragma once
// A service class's interface together with the plug-in library its code
// lives in. Shared by the class and by every connection holding one of its
// instances, so that the code stays loaded until the last of them is gone.
#include <optional>

#include "IVltServiceInstance.h"

class IVltServiceClass;

class CVltServiceModule {
public:
    // Takes ownership of both; either may be null (a built-in service has no
    // library, a library whose entry point failed has no interface).
    // holdsWork: the library's optional export that tells the work an
    // instance holds.
    CVltServiceModule(void* library, IVltServiceClass* serviceClass, PfnVltServiceHoldsWork holdsWork = nullptr);
    ~CVltServiceModule();
    CVltServiceModule(const CVltServiceModule&) = delete;
    CVltServiceModule& operator=(const CVltServiceModule&) = delete;

    IVltServiceClass* Get() const { return m_class; }
    // Whether one of this class's instances holds its client's work now;
    // nullopt when the service cannot say.
    std::optional<bool> HoldsWork(IVltServiceInstance* instance) const;

private:
    void* m_library;
    IVltServiceClass* m_class;
    PfnVltServiceHoldsWork m_holdsWork;
};
