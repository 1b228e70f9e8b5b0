#pragma once
// Command routing as the program's windows expect it: a command identifier goes down a route of
// targets (active view, its document, the document's frame, the main frame, the application)
// to the first one that handles it; menus, toolbars and accelerators ask the same route for the
// item's state before they show it. A command that no target on the route handles is disabled.
// No Qt here: the main frame supplies the route, and the Qt side (menus, toolbars, shortcuts)
// only calls Execute and Update.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The state an update handler sets for one command's menu items and buttons.
class CCmdUI {
public:
    explicit CCmdUI(int id)
        : m_nID(id)
    {
    }
    void Enable(bool enable = true)
    {
        m_bEnabled = enable;
        m_bEnableChanged = true;
    }
    // 0 unchecked, 1 checked; SetRadio shows a radio mark instead of a check.
    void SetCheck(int check = 1) { m_nCheck = check; }
    void SetRadio(bool on = true)
    {
        m_nCheck = on ? 1 : 0;
        m_bRadio = true;
    }
    void SetText(const std::string& text)
    {
        m_text = text;
        m_bTextChanged = true;
    }

    int m_nID;
    bool m_bEnabled = true;
    bool m_bEnableChanged = false;
    int m_nCheck = 0;
    bool m_bRadio = false;
    std::string m_text;
    bool m_bTextChanged = false;
};

// One target of the route. Derived classes fill a command map: handlers for single identifiers
// or ranges, each with an optional update handler.
class CCmdTarget {
public:
    using Handler = std::function<void(int id)>;
    using UpdateHandler = std::function<void(CCmdUI& ui)>;

    virtual ~CCmdTarget();

    // Runs the handler of the command; false when this target has none.
    virtual bool OnCmdMsg(int id);
    // Asks the update handler; false when this target neither updates nor handles the command.
    // A handler without an update handler leaves the command enabled.
    virtual bool OnUpdateCmdUI(CCmdUI& ui);
    // Whether the target has a handler or an update handler for the command.
    bool HandlesCommand(int id) const;
    // Whether the target runs the command (an update handler alone does not).
    bool HasHandler(int id) const;

protected:
    void OnCommand(int id, Handler handler, UpdateHandler update = {});
    void OnCommandRange(int first, int last, Handler handler, UpdateHandler update = {});
    // An update handler alone (the handler may sit further along the route).
    void OnUpdateCommand(int id, UpdateHandler update);

private:
    struct Entry {
        int first;
        int last;
        Handler handler;
        UpdateHandler update;
    };
    const Entry* Find(int id, bool wantHandler) const;
    std::vector<Entry> m_entries;
};

class CommandRouter {
public:
    using RouteProvider = std::function<std::vector<CCmdTarget*>()>;

    static CommandRouter& Instance();

    // The main frame supplies the route; without one every command is refused.
    RouteProvider SetRouteProvider(RouteProvider provider);
    std::vector<CCmdTarget*> Route() const;

    // Runs the command on the first target of the route that handles it; false when none does
    // or the command is disabled by its update handler.
    bool Execute(int id);
    // The state of the command's items: enabled only when a target on the route handles it.
    CCmdUI Update(int id);

    // Queues the command for a target (or the route when null); RunPosted runs the queue in
    // order. The window side runs it from the event loop; tests run it themselves. A target
    // that goes away first withdraws its commands (Withdraw).
    void Post(CCmdTarget* target, int id);
    void RunPosted();
    void Withdraw(CCmdTarget* target);
    bool HasPosted() const { return !m_posted.empty(); }
    // The window side's wake-up: called when the first command is queued.
    void SetPostNotifier(std::function<void()> notify) { m_notify = std::move(notify); }

private:
    RouteProvider m_provider;
    struct Posted {
        CCmdTarget* target;
        int id;
    };
    std::vector<Posted> m_posted;
    // The rounds being run, innermost last: a handler may run the queue again from a nested
    // event loop (a modal dialog), and a withdrawn target must be struck from every round.
    std::vector<std::vector<Posted>*> m_rounds;
    std::function<void()> m_notify;
};
