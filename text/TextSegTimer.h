#pragma once
// The design view's timers as a Text block uses them. Typing starts the view's timer 1 at
// 50 ms; the block counts its ticks and lays its text out again on the fourth one. The timers
// stand behind this interface so that the window code can put real ones behind it and tests
// can tick a block by hand, without waiting on the clock.

class CDesignViewServices;

// The relayout timer: its identifier on the view, its interval and the tick that relayouts.
constexpr int kRelayoutTimerId = 1;
constexpr int kRelayoutTimerInterval = 50;
constexpr int kRelayoutTicks = 4;

class CViewTimers {
public:
    CViewTimers() = default;
    virtual ~CViewTimers() = default;
    CViewTimers(const CViewTimers&) = delete;
    CViewTimers& operator=(const CViewTimers&) = delete;

    // Starts the view's timer id, or restarts it when it runs; each tick is to reach the
    // view's edited block through CSeg::OnTimer (view, id).
    virtual void SetTimer(CDesignViewServices* view, int id, int intervalMs) = 0;
    virtual void KillTimer(CDesignViewServices* view, int id) = 0;
};

// The timers in use. Until the window code installs its own, none run: a block asks for ticks
// and gets none.
CViewTimers& GetViewTimers();
// Installs timers (null: none run again); returns the ones installed before.
CViewTimers* SetViewTimers(CViewTimers* timers);
