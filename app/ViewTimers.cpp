/*
 * Runs the design views' timers on Qt. Calls to set or kill a timer go to one receiver object,
 * which files each running timer under Qt's own timer id; when Qt fires, the receiver looks that
 * id up and hands the view and its own id to OnTimer. One program-wide instance is registered as
 * the timer source.
 */
#include "app/ViewTimers.h"

#include <QBasicTimer>
#include <QObject>
#include <QPointer>
#include <QTimerEvent>

#include "app/QUORVINXView.h"

void DeliverViewTimerTick(CDesignViewServices* view, int id)
{
    if (auto* designView = dynamic_cast<CQUORVINXView*>(view))
        designView->OnTimer(id);
}

// Owns the Qt timers and turns their events back into (view, id) ticks.
class CQtViewTimers::Receiver final : public QObject {
public:
    struct Entry {
        CDesignViewServices* view;
        int id;
        // Null once the view's window is gone.
        QPointer<QObject> window;
        std::unique_ptr<QBasicTimer> timer;
    };

    // Searches linearly because the map is keyed by Qt's id; Start keeps at most one entry for a
    // view and id.
    Entry* Find(CDesignViewServices* view, int id)
    {
        for (auto& [qtId, entry] : m_entries)
            if (entry.view == view && entry.id == id)
                return &entry;
        return nullptr;
    }

    void Start(CDesignViewServices* view, int id, int intervalMs)
    {
        Stop(view, id);
        auto timer = std::make_unique<QBasicTimer>();
        timer->start(intervalMs, this);
        const int qtId = timer->timerId();
        // A view that is not a QObject gets a null window, so its first tick stops the timer.
        m_entries[qtId]
            = Entry { view, id, QPointer<QObject>(dynamic_cast<QObject*>(view)), std::move(timer) };
    }

    void Stop(CDesignViewServices* view, int id)
    {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->second.view == view && it->second.id == id) {
                it->second.timer->stop();
                m_entries.erase(it);
                return;
            }
        }
    }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        auto it = m_entries.find(event->timerId());
        if (it == m_entries.end())
            return;
        // Tested before the view is used, since the plain view pointer dangles once the window is
        // gone.
        if (!it->second.window) {
            // The view is gone; so is the reason to tick.
            it->second.timer->stop();
            m_entries.erase(it);
            return;
        }
        // The tick may kill or restart this very timer and erase its entry, so the iterator must
        // not be used after this call.
        DeliverViewTimerTick(it->second.view, it->second.id);
    }

private:
    std::map<int, Entry> m_entries;
};

CQtViewTimers::CQtViewTimers()
    : m_receiver(std::make_unique<Receiver>())
{
}

// Defaulted here because the header only declares Receiver, and unique_ptr needs the full type to
// delete it.
CQtViewTimers::~CQtViewTimers() = default;

void CQtViewTimers::SetTimer(CDesignViewServices* view, int id, int intervalMs)
{
    m_receiver->Start(view, id, intervalMs);
}

void CQtViewTimers::KillTimer(CDesignViewServices* view, int id)
{
    m_receiver->Stop(view, id);
}

bool CQtViewTimers::IsRunning(CDesignViewServices* view, int id) const
{
    return m_receiver->Find(view, id) != nullptr;
}

namespace {

std::unique_ptr<CQtViewTimers>& ProgramTimers()
{
    static std::unique_ptr<CQtViewTimers> timers;
    return timers;
}

} // namespace

void InstallProgramViewTimers()
{
    // A repeated install keeps the existing object and its running timers.
    if (!ProgramTimers())
        ProgramTimers() = std::make_unique<CQtViewTimers>();
    SetViewTimers(ProgramTimers().get());
}

void RemoveProgramViewTimers()
{
    if (!ProgramTimers())
        return;
    // Another source installed since then stays in place; our own is unregistered before it is
    // destroyed, so no dangling pointer remains.
    if (&GetViewTimers() == ProgramTimers().get())
        SetViewTimers(nullptr);
    ProgramTimers().reset();
}
