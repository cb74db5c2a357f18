#pragma once
// One service's side of one client connection. Called only on that
// connection's thread; instances of one class may run on several at once.
#include <cstdint>
#include <libxml/tree.h>

class IVltServiceInstance {
public:
    // Called once when the connection ends; the instance frees itself.
    virtual void Release() = 0;
    // 0: not for this instance, nothing sent. Positive: handled, exactly one
    // framed reply sent on the socket. Negative: a result code, nothing sent
    // (the host answers with its error reply). The flag is always 0.
    virtual int32_t HandleRequest(int socket, xmlDocPtr request, int32_t flags) = 0;

protected:
    ~IVltServiceInstance() = default; // destroyed only through Release
};

// Whether an instance holds its client's work now: what the end of its
// connection would end (an open board or sync device, a recording session,
// an open file, an upload under way). A full host makes room for another
// computer only from connections whose instances hold none. Asked on the
// connection's thread, after each call.
//
// Asked through this base: services compiled into the host; plug-in libraries only through their export below.
class IVltServiceWork {
public:
    virtual bool HoldsWork() const = 0;

protected:
    ~IVltServiceWork() = default;
};

// A plug-in library says it through this optional export, looked up by name
// beside its entry point and used only when the library itself defines it
// (not one it depends on): 1 while the instance (one its classes made) holds
// work, 0 while it holds none. Without it, an instance is taken to hold work
// from the first call it handled.
extern "C" {
typedef int32_t (*PfnVltServiceHoldsWork)(IVltServiceInstance* instance);
}
constexpr const char* kVltHoldsWorkEntry = "VltServiceHoldsWork";
