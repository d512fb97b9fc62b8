/*
 * Makes lookups of HangingLookup::kName block, both through the C library's getaddrinfo, which
 * this file replaces for the whole program, and through the socket layer's resolver hook that a
 * HangingLookup installs. Both paths meet in Hang, which waits under g_Mutex on g_Released until
 * the destructor bumps g_Generation or kGiveUpMs passes. g_Active decides whether Hang waits at
 * all, and g_Hanging is the count Hanging() reports.
 */
#include "tests/net/HangingLookup.h"

#include <dlfcn.h>
#include <netdb.h>
#include <strings.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/net/SocketLayer.h"

namespace vorn::net::testing {
namespace {

std::mutex g_Mutex;
std::condition_variable g_Released;
bool g_Active = false;
unsigned g_Generation = 0;  // counts the releases
int g_Hanging = 0;          // of the present generation: released ones may still be on their way out

bool IsHangingName(const char* name)
{
    return name && strcasecmp(name, HangingLookup::kName) == 0;
}

// Hangs while a HangingLookup lives, until it goes or the lookup gives up.
void Hang()
{
    std::unique_lock<std::mutex> lock(g_Mutex);
    // Outside a HangingLookup's life the name fails at once instead of waiting.
    if (!g_Active) return;
    const unsigned generation = g_Generation;
    ++g_Hanging;
    g_Released.wait_for(lock, std::chrono::milliseconds(HangingLookup::kGiveUpMs),
                        [generation] { return g_Generation != generation; });
    // A released waiter was already counted out when the destructor zeroed g_Hanging, so only a
    // waiter that timed out takes itself off; this keeps a later HangingLookup's count from
    // dropping.
    if (g_Generation == generation) --g_Hanging;
}

}  // namespace

HangingLookup::HangingLookup()
{
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        g_Active = true;
    }
    // The hook returns false for every name, after hanging for the one name.
    platform::net::SetResolverHook([](const std::string& name, uint32_t&) {
        if (IsHangingName(name.c_str())) Hang();
        return false;
    });
}

HangingLookup::~HangingLookup()
{
    platform::net::SetResolverHook(nullptr);
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        g_Active = false;
        ++g_Generation;
        g_Hanging = 0;
    }
    g_Released.notify_all();
}

int HangingLookup::Hanging() const
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_Hanging;
}

}  // namespace vorn::net::testing

extern "C" int getaddrinfo(const char* name, const char* service, const addrinfo* hints, addrinfo** result)
{
    using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    // Looked up once, on the first call, as the next getaddrinfo after this one: the C library's.
    static const Lookup next = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
    if (vorn::net::testing::IsHangingName(name)) {
        vorn::net::testing::Hang();
        // A hung lookup always ends as a name not found.
        return EAI_NONAME;
    }
    return next(name, service, hints, result);
}
