#pragma once
// A port held for a test's listener, in this process or another: a socket
// bound to a port the system chose, with SO_REUSEADDR, that does not listen.
// While it is held no other socket of this machine is given the port (as a
// client's, or by a bind to port 0), while a listener that sets SO_REUSEADDR,
// as the service host does, can still bind it; a client that connects while
// nobody listens there is refused. A port merely found free could be taken
// by another test before its listener binds it.
#include <cstdint>

namespace srvtest {

class ReservedPort {
public:
    ReservedPort();
    ~ReservedPort();
    ReservedPort(const ReservedPort&) = delete;
    ReservedPort& operator=(const ReservedPort&) = delete;

    // 0 when no port could be held.
    uint16_t Port() const { return m_port; }

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

} // namespace srvtest
