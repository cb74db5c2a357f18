#include "CPlainServiceInstance.h"

#include <string>

#include "ServiceProtocol.h"
#include "XmlRoutines.h"

void CPlainServiceInstance::Release()
{
    delete this;
}

int32_t CPlainServiceInstance::HandleRequest(int socket, xmlDocPtr request, int32_t)
{
    std::string method;
    if (!XmlNodeGetAttribute(FindRequestNode(request, {"Call"}), "method", method) || method != "Hello")
        return 0;
    return SendFramedMessage(socket, kReplySuccess, sizeof kReplySuccess - 1) == 0 ? 1 : -525;
}
