/*
 * Keeps one process-wide clock source and key table that callers set and poll.
 */
#include "platform/InputState.h"

#include <chrono>

namespace {

uint32_t (*g_tickSource)() = nullptr;
bool g_keys[6] = {};
bool g_scrollLock = false;

} // namespace

uint32_t GetTickCount()
{
    if (g_tickSource)
        return g_tickSource();
    using namespace std::chrono;
    // The cut to 32 bits wraps after about 49.7 days, so elapsed times need unsigned subtraction.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SetTickCountSource(uint32_t (*source)())
{
    g_tickSource = source;
}

bool IsKeyDown(StateKey key)
{
    return g_keys[static_cast<int>(key)];
}

void SetKeyDown(StateKey key, bool down)
{
    g_keys[static_cast<int>(key)] = down;
}

bool IsScrollLockOn()
{
    return g_scrollLock;
}

void SetScrollLockOn(bool on)
{
    g_scrollLock = on;
}

void ResetKeyStates()
{
    // The toggle in g_scrollLock is separate from this table and keeps its value.
    for (bool& key : g_keys)
        key = false;
}
