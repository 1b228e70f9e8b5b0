#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/CommandRouter.h"

namespace {

class Target : public CCmdTarget {
public:
    using CCmdTarget::OnCommand;
    using CCmdTarget::OnCommandRange;
    using CCmdTarget::OnUpdateCommand;
};

// Each test gives the router its own route and takes it back afterwards.
class CommandRouterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = CommandRouter::Instance().SetRouteProvider([this] { return m_route; });
    }
    void TearDown() override
    {
        CommandRouter::Instance().RunPosted();
        CommandRouter::Instance().SetRouteProvider(std::move(m_previous));
    }

    std::vector<CCmdTarget*> m_route;
    CommandRouter::RouteProvider m_previous;
    std::vector<int> m_ran;
};

TEST_F(CommandRouterTest, FirstTargetOnTheRouteRunsAndItsUpdateDecides)
{
    Target view;
    Target frame;
    view.OnCommand(
        100, [this](int id) { m_ran.push_back(id); }, [](CCmdUI& ui) { ui.Enable(false); });
    frame.OnCommand(100, [this](int) { m_ran.push_back(-1); });
    frame.OnCommand(200, [this](int id) { m_ran.push_back(id); });
    m_route = { &view, &frame };

    EXPECT_FALSE(CommandRouter::Instance().Update(100).m_bEnabled);
    EXPECT_FALSE(CommandRouter::Instance().Execute(100));
    EXPECT_TRUE(CommandRouter::Instance().Execute(200));
    EXPECT_FALSE(CommandRouter::Instance().Update(300).m_bEnabled);
    EXPECT_FALSE(CommandRouter::Instance().Execute(300));
    EXPECT_EQ(m_ran, std::vector<int>({ 200 }));
}

// An update handler that only sets a check mark enables its command only when some target on
// the route runs it: a view without the handler shows the command greyed.
TEST_F(CommandRouterTest, ACheckMarkAloneDoesNotEnableACommandNobodyRuns)
{
    Target view;
    Target frame;
    view.OnUpdateCommand(100, [](CCmdUI& ui) { ui.SetCheck(1); });
    m_route = { &view, &frame };
    CCmdUI ui = CommandRouter::Instance().Update(100);
    EXPECT_FALSE(ui.m_bEnabled);
    EXPECT_EQ(ui.m_nCheck, 1);
    EXPECT_FALSE(CommandRouter::Instance().Execute(100));

    frame.OnCommand(100, [this](int id) { m_ran.push_back(id); });
    EXPECT_TRUE(CommandRouter::Instance().Update(100).m_bEnabled);
    EXPECT_TRUE(CommandRouter::Instance().Execute(100));
    EXPECT_EQ(m_ran, std::vector<int>({ 100 }));
}

TEST_F(CommandRouterTest, PostedCommandsRunInOrderAndAWithdrawnTargetGetsNone)
{
    auto view = std::make_unique<Target>();
    Target frame;
    view->OnCommandRange(1, 9, [this](int id) { m_ran.push_back(id); });
    frame.OnCommand(20, [this, &view](int id) {
        m_ran.push_back(id);
        view.reset(); // a command that closes the window whose commands wait behind it
    });
    frame.OnCommand(30, [this](int id) { m_ran.push_back(id); });
    m_route = { &frame };
    int wakeUps = 0;
    CommandRouter::Instance().SetPostNotifier([&wakeUps] { ++wakeUps; });

    CommandRouter::Instance().Post(view.get(), 1);
    CommandRouter::Instance().Post(nullptr, 30);
    CommandRouter::Instance().Post(&frame, 20);
    CommandRouter::Instance().Post(view.get(), 2);
    EXPECT_EQ(wakeUps, 1);
    CommandRouter::Instance().RunPosted();
    CommandRouter::Instance().SetPostNotifier({});

    EXPECT_EQ(m_ran, std::vector<int>({ 1, 30, 20 }));
    EXPECT_FALSE(CommandRouter::Instance().HasPosted());
}

TEST_F(CommandRouterTest, CommandsPostedWhileRunningWaitForTheNextRound)
{
    Target frame;
    frame.OnCommand(1, [this](int id) {
        m_ran.push_back(id);
        CommandRouter::Instance().Post(nullptr, 2);
    });
    frame.OnCommand(2, [this](int id) { m_ran.push_back(id); });
    m_route = { &frame };

    CommandRouter::Instance().Post(nullptr, 1);
    CommandRouter::Instance().RunPosted();
    EXPECT_EQ(m_ran, std::vector<int>({ 1 }));
    CommandRouter::Instance().RunPosted();
    EXPECT_EQ(m_ran, std::vector<int>({ 1, 2 }));
}

// A posted command that opens a modal dialog runs the event loop inside its handler, and the
// event loop runs the queue again: the commands posted with the first must still run, once.
TEST_F(CommandRouterTest, ANestedRunKeepsTheRestOfTheOuterRound)
{
    auto view = std::make_unique<Target>();
    Target frame;
    frame.OnCommand(1, [this](int id) {
        m_ran.push_back(id);
        CommandRouter::Instance().Post(nullptr, 3);
        CommandRouter::Instance().RunPosted(); // the dialog's event loop
    });
    frame.OnCommand(2, [this](int id) { m_ran.push_back(id); });
    frame.OnCommand(3, [this, &view](int id) {
        m_ran.push_back(id);
        view.reset();
    });
    view->OnCommand(4, [this](int id) { m_ran.push_back(id); });
    m_route = { &frame };

    CommandRouter::Instance().Post(nullptr, 1);
    CommandRouter::Instance().Post(nullptr, 2);
    CommandRouter::Instance().Post(view.get(), 4);
    CommandRouter::Instance().RunPosted();

    // 4's target went away while 1 was still running: it is dropped.
    EXPECT_EQ(m_ran, std::vector<int>({ 1, 3, 2 }));
}

} // namespace
