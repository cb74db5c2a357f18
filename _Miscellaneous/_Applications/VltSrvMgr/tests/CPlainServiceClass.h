#pragma once
// The class of the plain test plug-in, written to the plug-in interface alone;
// its instances are CPlainServiceInstance.
#include "IVltServiceClass.h"

class CPlainServiceClass final : public IVltServiceClass {
public:
    void Release() override;
    const char* GetName() override { return "PlainService"; }
    const char* GetDescription() override { return "Plain test service"; }
    uint16_t GetDefaultPort() override { return kVltNoPort; }
    int32_t CreateInstance(IVltServiceInstance** instance) override;

private:
    ~CPlainServiceClass() = default;
};
