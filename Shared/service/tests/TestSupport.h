#pragma once
// Helpers of the tests that speak the service protocol: loopback clients,
// frames, scratch files.
#include <cstdint>
#include <string>

namespace srvtest {

// A socket listening on 127.0.0.1 with the given queue length, on a port
// the system chose (in port), or -1.
int ListenLoopback(int backlog, uint16_t& port);
// Connected to 127.0.0.1:port, or -1.
int ConnectLoopback(uint16_t port);
// The same from another loopback address (127.0.0.2 ...), which the host
// sees as another peer; from null: the system's choice.
int ConnectLoopbackFrom(const char* from, uint16_t port);
// Closes a client as a computer that crashed or lost its cable would: no
// FIN, no reset (the socket is put in repair mode first). False, the socket
// left open, where the system allows no repair mode (it needs
// CAP_NET_ADMIN).
bool Vanish(int fd);
// The port a client socket has on its side, 0 when unknown.
uint16_t LocalPort(int fd);
// The timer the system runs on the host's side of the connection from that
// client port once what it sent is acknowledged (the "tr" column of
// /proc/net/tcp: 2 keepalive), -1 when there is no such connection.
int HostSideTimer(uint16_t hostPort, uint16_t clientPort);
inline constexpr int kKeepAliveTimer = 2;
// The 4-byte big-endian length, then the text.
std::string Frame(const std::string& text);
bool WriteAll(int fd, const std::string& bytes);
// One framed message; false when the peer closed or failed first.
bool ReadFrame(int fd, std::string& text);
// True when the peer has closed (reads to the end, discarding what comes).
bool PeerClosed(int fd);
// One request out, its reply text back ("<no reply>" on failure).
std::string Ask(int fd, const std::string& request);
// Sets a receive time-out on a test client so that a broken host fails the
// test instead of hanging it.
void SetClientTimeout(int fd, int seconds);

std::string ScratchDir(const std::string& name);
bool WriteTextFile(const std::string& path, const std::string& text);

// Request texts.
std::string ConnectRequest(const std::string& inner = "", const std::string& serviceAttr = "");
std::string CallRequest(const std::string& method, const std::string& parameters = "");
std::string EchoReply(const std::string& text, const std::string& service);
extern const char kPing[];
extern const char kDisconnect[];

int CountOpenFds();
int CountThreads();
// The process's resident memory (VmRSS) in KiB, or -1. It says little under
// AddressSanitizer, which keeps freed blocks in quarantine; its leak checker
// covers that build instead.
long ResidentKiB();
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
// The thread count to come back to: taken after one thread has been started
// and joined, since a sanitizer's runtime adds a helper thread of its own then.
int ThreadBaseline();

} // namespace srvtest
