#pragma once
// A connection of the plain test plug-in: "Hello" is answered with success,
// any other call is not its.
#include "IVltServiceInstance.h"

class CPlainServiceInstance final : public IVltServiceInstance {
public:
    void Release() override;
    int32_t HandleRequest(int socket, xmlDocPtr request, int32_t flags) override;

private:
    ~CPlainServiceInstance() = default;
    // Null where the sync-unit service's instance keeps its unit: that
    // library's export, handed one of these, would say "no work".
    void* m_none = nullptr;
};
