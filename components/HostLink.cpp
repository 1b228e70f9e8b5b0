#include "components/HostLink.h"

#include <atomic>
#include <cstddef>
#include <cstring>

namespace {

// The program's table, copied entry by entry as far as the program's table reaches, so a
// shorter table of an older program leaves the later entries null.
QvxHostTable g_host {};
std::atomic<bool> g_connected { false };

const QvxHostTable* Host()
{
    return g_connected.load(std::memory_order_acquire) ? &g_host : nullptr;
}

} // namespace

extern "C" __attribute__((visibility("default"))) void QvxSetHost(const QvxHostTable* host)
{
    // The program's table is one for the whole run: a library loaded again by a second binding
    // keeps the table it has, never rewriting it under a call running on another thread.
    if (!host || host->size < offsetof(QvxHostTable, GlobalAlloc)
        || g_connected.load(std::memory_order_acquire))
        return;
    QvxHostTable copy {};
    std::memcpy(&copy, host, host->size < sizeof copy ? host->size : sizeof copy);
    copy.size = sizeof copy;
    g_host = copy;
    g_connected.store(true, std::memory_order_release);
}

namespace host {

uint32_t GlobalAlloc(uint32_t size)
{
    const QvxHostTable* h = Host();
    return h && h->GlobalAlloc ? h->GlobalAlloc(size) : 0;
}

void* GlobalLock(uint32_t handle)
{
    const QvxHostTable* h = Host();
    return h && h->GlobalLock ? h->GlobalLock(handle) : nullptr;
}

int GlobalUnlock(uint32_t handle)
{
    const QvxHostTable* h = Host();
    return h && h->GlobalUnlock ? h->GlobalUnlock(handle) : 0;
}

uint32_t GlobalSize(uint32_t handle)
{
    const QvxHostTable* h = Host();
    return h && h->GlobalSize ? h->GlobalSize(handle) : 0;
}

uint32_t GlobalFree(uint32_t handle)
{
    const QvxHostTable* h = Host();
    return h && h->GlobalFree ? h->GlobalFree(handle) : handle;
}

void Polyline(uint32_t deviceContext, const QvxDevicePoint* points, int32_t count)
{
    const QvxHostTable* h = Host();
    if (h && h->Polyline)
        h->Polyline(deviceContext, points, count);
}

} // namespace host
