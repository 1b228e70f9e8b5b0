/*
 * Hands out the installed timers, or a shared do-nothing object while none are installed, so that
 * callers of GetViewTimers can use the result without a null check.
 */
#include "text/TextSegTimer.h"

namespace {

class NoTimers final : public CViewTimers {
public:
    void SetTimer(CDesignViewServices*, int, int) override { }
    void KillTimer(CDesignViewServices*, int) override { }
};

NoTimers g_noTimers;
CViewTimers* g_viewTimers = nullptr;

} // namespace

CViewTimers& GetViewTimers()
{
    if (g_viewTimers)
        return *g_viewTimers;
    return g_noTimers;
}

CViewTimers* SetViewTimers(CViewTimers* timers)
{
    CViewTimers* previous = g_viewTimers;
    g_viewTimers = timers;
    return previous;
}
