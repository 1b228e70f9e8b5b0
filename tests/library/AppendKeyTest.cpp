// Ctrl+W stores the page's drawing in the graph library (Append) at every press: the toolkit's
// own Close key of a document window, also Ctrl+W, must not take every other press.

#include <gtest/gtest.h>

#include <QTest>

#include "app/MainFrame.h"
#include "app/QUORVINXView.h"
#include "app/StartedProgram.h"
#include "library/LibManagerDlg.h"
#include "platform/CommandRouter.h"
#include "resources/CommandIds.h"

namespace {

class Spy : public CCmdTarget {
public:
    Spy()
    {
        OnCommandRange(1, 65534, [this](int id) { ran.push_back(id); });
    }
    std::vector<int> ran;
};

class AppendKey : public StartedProgram {
protected:
    void SetUp() override
    {
        RegisterLibManager();
        StartedProgram::SetUp();
    }
};

TEST_F(AppendKey, CtrlWRunsAppendAtEveryPress)
{
    Spy spy;
    CommandRouter::RouteProvider real = CommandRouter::Instance().SetRouteProvider({});
    CommandRouter::Instance().SetRouteProvider([&] {
        std::vector<CCmdTarget*> route = real();
        route.insert(route.begin(), &spy);
        return route;
    });
    CQUORVINXView* view = Frame()->GetActiveView();
    ASSERT_NE(view, nullptr);
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    view->setFocus();
    for (int press = 0; press < 3; ++press) {
        spy.ran.clear();
        QTest::keyClick(view, Qt::Key_W, Qt::ControlModifier);
        EXPECT_EQ(spy.ran, std::vector<int>({ ID_GRAPHLIB_APPEND })) << "press " << press;
    }
    EXPECT_EQ(App()->DocumentCount(), 1);
    CommandRouter::Instance().SetRouteProvider(std::move(real));
}

} // namespace
