/*
 * Finds the target that answers a command and keeps a queue of commands to run later. Each target
 * searches its own map, while the router walks the route in order, first for the command's state
 * and then for its handler. Posted commands are run in rounds, and a target's destructor withdraws
 * whatever is still queued for it, so the queue holds no pointer to a destroyed target.
 */
#include "platform/CommandRouter.h"

#include <algorithm>

CCmdTarget::~CCmdTarget()
{
    CommandRouter::Instance().Withdraw(this);
}

const CCmdTarget::Entry* CCmdTarget::Find(int id, bool wantHandler) const
{
    // Entries are searched in the order they were added, so the first match wins. One that lacks
    // the wanted kind is passed over, which lets a handler and its update handler be registered
    // separately.
    for (const Entry& entry : m_entries) {
        if (id < entry.first || id > entry.last)
            continue;
        if (wantHandler ? static_cast<bool>(entry.handler) : static_cast<bool>(entry.update))
            return &entry;
    }
    return nullptr;
}

bool CCmdTarget::OnCmdMsg(int id)
{
    const Entry* entry = Find(id, true);
    if (!entry)
        return false;
    entry->handler(id);
    return true;
}

bool CCmdTarget::OnUpdateCmdUI(CCmdUI& ui)
{
    if (const Entry* entry = Find(ui.m_nID, false)) {
        entry->update(ui);
        return true;
    }
    return Find(ui.m_nID, true) != nullptr;
}

bool CCmdTarget::HandlesCommand(int id) const
{
    return Find(id, true) || Find(id, false);
}

bool CCmdTarget::HasHandler(int id) const
{
    return Find(id, true) != nullptr;
}

void CCmdTarget::OnCommand(int id, Handler handler, UpdateHandler update)
{
    m_entries.push_back({ id, id, std::move(handler), std::move(update) });
}

void CCmdTarget::OnCommandRange(int first, int last, Handler handler, UpdateHandler update)
{
    m_entries.push_back({ first, last, std::move(handler), std::move(update) });
}

void CCmdTarget::OnUpdateCommand(int id, UpdateHandler update)
{
    m_entries.push_back({ id, id, {}, std::move(update) });
}

CommandRouter& CommandRouter::Instance()
{
    static CommandRouter router;
    return router;
}

CommandRouter::RouteProvider CommandRouter::SetRouteProvider(RouteProvider provider)
{
    RouteProvider previous = std::move(m_provider);
    m_provider = std::move(provider);
    return previous;
}

std::vector<CCmdTarget*> CommandRouter::Route() const
{
    if (!m_provider)
        return {};
    std::vector<CCmdTarget*> route = m_provider();
    route.erase(std::remove(route.begin(), route.end(), nullptr), route.end());
    return route;
}

bool CommandRouter::Execute(int id)
{
    // One snapshot of the route serves both passes. They may stop at different targets, since the
    // state can come from one and the handler from another.
    const std::vector<CCmdTarget*> route = Route();
    // A disabled command does nothing, as a greyed menu item or an accelerator of one would.
    CCmdUI ui(id);
    bool handled = false;
    for (CCmdTarget* target : route) {
        if (target->OnUpdateCmdUI(ui)) {
            handled = true;
            break;
        }
    }
    if (!handled || !ui.m_bEnabled)
        return false;
    for (CCmdTarget* target : route) {
        if (target->OnCmdMsg(id))
            return true;
    }
    return false;
}

CCmdUI CommandRouter::Update(int id)
{
    CCmdUI ui(id);
    for (CCmdTarget* target : Route()) {
        if (target->OnUpdateCmdUI(ui)) {
            if (!ui.m_bEnableChanged) {
                // An update handler that does not decide leaves the command enabled only when
                // some target on the route runs it.
                bool runs = false;
                for (CCmdTarget* other : Route())
                    runs = runs || other->HasHandler(id);
                ui.m_bEnabled = runs;
            }
            return ui;
        }
    }
    ui.m_bEnabled = false;
    return ui;
}

void CommandRouter::Post(CCmdTarget* target, int id)
{
    // The wake-up comes only when the queue turns from empty to filled; later posts join the round
    // already announced.
    const bool first = m_posted.empty();
    m_posted.push_back({ target, id });
    if (first && m_notify)
        m_notify();
}

void CommandRouter::RunPosted()
{
    // Commands posted while these run wait for the next round, as posted messages do.
    std::vector<Posted> round;
    round.swap(m_posted);
    m_rounds.push_back(&round);
    for (size_t i = 0; i < round.size(); ++i) {
        // A copy, because the handler may destroy targets and Withdraw then overwrites entries of
        // this round.
        const Posted posted = round[i];
        if (posted.id == 0)
            continue; // its target went away
        if (posted.target)
            posted.target->OnCmdMsg(posted.id);
        else
            Execute(posted.id);
    }
    m_rounds.pop_back();
}

void CommandRouter::Withdraw(CCmdTarget* target)
{
    m_posted.erase(std::remove_if(m_posted.begin(), m_posted.end(),
                       [target](const Posted& posted) { return posted.target == target; }),
        m_posted.end());
    // Entries of a running round are blanked, not erased: RunPosted is stepping through them by
    // index, and erasing would make it skip commands.
    for (std::vector<Posted>* round : m_rounds) {
        for (Posted& posted : *round) {
            if (posted.target == target)
                posted = { nullptr, 0 };
        }
    }
}
