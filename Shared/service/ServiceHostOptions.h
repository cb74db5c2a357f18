#pragma once
// Limits of the service host's listeners and connections.
#include <cstdint>
#include <string>

struct ServiceHostOptions {
    // Boards one client connection of the board service may open in its
    // life; a connection serves one board at a time, so a client needs one.
    static constexpr uint32_t kMaxBoardsPerConnection = 16;

    // A message longer than this closes its connection unread.
    uint32_t maxMessageBytes = 16u * 1024u * 1024u;
    // Longest wait for the next message of a connected client; 0 (the
    // default) waits forever, as the protocol has it.
    int32_t idleTimeoutMs = 0;
    // A new connection's connect message must have arrived whole this long
    // after the accept, or the connection is ended; 0 none.
    int32_t connectTimeoutMs = 30 * 1000;
    // A message, once its first byte has come, must arrive whole within this
    // (however it trickles); also the longest wait for a reply to be taken.
    // 0 none.
    int32_t messageTimeoutMs = 30 * 1000;
    // Clients served at once per listening service. When they are all
    // there, a client from an address that holds fewer than another takes
    // the place of a longest-idle connection that holds no service's work
    // now, of the busiest address that has such a one, so that another
    // computer can connect; otherwise further clients are closed.
    int32_t maxConnections = 512;
    // Of those, the most one peer address may hold; further ones from it
    // are closed. A quarter: it takes four computers to fill the host, even
    // with every connection holding a board. A client uses a connection for
    // each handle on a board (the scope two per board, one for its window and
    // one for its acquisitions), so 128 serves a bench of dozens of boards.
    int32_t maxConnectionsPerPeer = 128;
    // A client's computer that is gone without closing (crashed, powered
    // off, its cable pulled) is noticed by TCP keepalive: after this many
    // seconds without traffic the host's side asks, every interval, and
    // after that many unanswered probes the connection ends as a closed one
    // does, its board and sessions with it. A client that is there answers
    // in its system, however long it stays idle. Idle 0: no keepalive.
    int32_t keepAliveIdleS = 120;
    int32_t keepAliveIntervalS = 30;
    int32_t keepAliveProbes = 4;
    // Dotted IPv4 address the listeners bind to; empty: every local address.
    std::string bindAddress;
};
