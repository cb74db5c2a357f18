#include "ReservedPort.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace srvtest {

ReservedPort::ReservedPort()
{
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t size = sizeof address;
    if (m_fd < 0 || setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0
        || bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return;
    m_port = ntohs(address.sin_port);
}

ReservedPort::~ReservedPort()
{
    if (m_fd >= 0)
        close(m_fd);
}

} // namespace srvtest
