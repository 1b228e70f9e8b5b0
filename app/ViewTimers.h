#pragma once
// The design views' timers. A Text block asks for the view's timer 1 while the user types;
// the ticks come back through the view's OnTimer, which hands them to the edited block. The
// program runs them on Qt timers; tests install a source of their own and tick it by hand.

#include <map>
#include <memory>
#include <utility>

#include "text/TextSegTimer.h"

// Hands a tick of the view's timer id to the design view behind the services (its OnTimer);
// nothing for a view of another kind.
void DeliverViewTimerTick(CDesignViewServices* view, int id);

// Qt timers, one per view and timer id; restarting a running one starts its interval again.
// A view that went away takes its timers with it: their next tick stops them.
class CQtViewTimers final : public CViewTimers {
public:
    CQtViewTimers();
    ~CQtViewTimers() override;

    void SetTimer(CDesignViewServices* view, int id, int intervalMs) override;
    void KillTimer(CDesignViewServices* view, int id) override;
    // Whether the view's timer id runs.
    bool IsRunning(CDesignViewServices* view, int id) const;

private:
    class Receiver;
    std::unique_ptr<Receiver> m_receiver;
};

// The program's timers: installed at start-up, removed before the application object goes
// (Qt timers must not outlive it).
void InstallProgramViewTimers();
void RemoveProgramViewTimers();
