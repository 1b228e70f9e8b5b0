#include <gtest/gtest.h>

#include <QKeySequence>
#include <QTest>
#include <set>
#include <vector>

#include "StartedProgram.h"
#include "app/QUORVINXView.h"
#include "resources/CommandIds.h"
#include "resources/CommandTable.h"
#include "resources/Menus.h"
#include "resources/Resource.h"
#include "resources/Toolbars.h"

namespace {

// Every command of the menus, the toolbars and the accelerator table.
std::set<int> TableCommands()
{
    std::set<int> ids;
    for (int menu : { IDR_MAINFRAME, IDR_QUORVINXTYPE }) {
        for (const MenuEntry& entry : MenuResource(menu)) {
            if (entry.kind == MenuEntryKind::Command)
                ids.insert(entry.id);
        }
    }
    for (int toolbar : { 132, 136, 128, 192, 200, 158, 151, 221 }) {
        for (int id : ToolbarButtons(toolbar)) {
            if (id != ID_SEPARATOR)
                ids.insert(id);
        }
    }
    for (const CommandAccelerator& key : DocumentAccelerators())
        ids.insert(key.id);
    return ids;
}

bool RouteRuns(int id)
{
    for (CCmdTarget* target : CommandRouter::Instance().Route()) {
        if (target->HasHandler(id))
            return true;
    }
    return false;
}

// A target first on the route that takes every command and only records it.
class Spy : public CCmdTarget {
public:
    Spy()
    {
        OnCommandRange(1, 65534, [this](int id) { ran.push_back(id); });
    }
    std::vector<int> ran;
};

using CommandRoute = StartedProgram;

// With a document window open and with none, no command of the table is enabled unless some
// target on the route runs it; a command the route runs is disabled only where its update
// handler says so for the state the program is in.
TEST_F(CommandRoute, EveryCommandIsEnabledOnlyWhereTheRouteRunsIt)
{
    const std::set<int> ids = TableCommands();
    ASSERT_GT(ids.size(), 150u);
    struct State {
        const char* name;
        bool document;
        // Commands the route runs that are disabled in this state.
        std::set<int> disabled;
    } states[] = {
        { "a new document", true,
            { ID_EDIT_UNDO, ID_EDIT_CLEAR, ID_EDIT_COPY, ID_EDIT_CUT, ID_CLEAR_OUTAREAS, ID_FILE_MRU_FILE1,
                ID_FILE_MRU_FILE1 + 1, ID_FILE_MRU_FILE1 + 2, ID_FILE_MRU_FILE4, ID_ADD_RECT_TO_SELECTION,
                // Weld and cut commands: they need a selection.
                ID_WELD, ID_WELD_CUT, ID_WELD_AND, ID_WELD_XOR, ID_GLYPH_CUT, ID_WORD_SELF_WELD,
                ID_TOOL_LINE_CUT, ID_CUT_BY_GUIDE,
                // Parallel, radiation and circle cuts: they need a selection.
                ID_TOOL_PARALLEL_CUT, ID_TOOL_RADIATION_CUT, ID_TOOL_CIRCLE_CUT,
                // Node commands: only while a Glyph block is in node editing.
                ID_NODE_INSERT, ID_NODE_DELETE, ID_NODE_BREAK, ID_NODE_LINK, ID_NODE_TO_CURVE,
                ID_NODE_TO_LINE, ID_NODE_DELETE_CONTOUR, ID_NODE_CONTOUR_TO_CIRCLE,
                ID_NODE_CONTOUR_TO_RECTANGLE, ID_NODE_CURVE_THROUGH_NODES,
                // Text layout commands: they need a selected Text block.
                ID_LEFT_TO_RIGHT, ID_RIGHT_TO_LEFT, ID_TOP_DOWN, ID_TOP_DOWN2, ID_ARC_TEXT } },
        { "no document", false,
            { ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE1 + 1, ID_FILE_MRU_FILE1 + 2, ID_FILE_MRU_FILE4 } },
    };
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        if (!state.document) {
            ASSERT_TRUE(Execute(ID_FILE_CLOSE));
            ASSERT_EQ(App()->DocumentCount(), 0);
        }
        ASSERT_EQ(Frame()->GetActiveView() != nullptr, state.document);
        int enabled = 0;
        for (int id : ids) {
            const bool runs = RouteRuns(id);
            const CCmdUI ui = CommandRouter::Instance().Update(id);
            enabled += ui.m_bEnabled;
            if (ui.m_bEnabled)
                EXPECT_TRUE(runs) << id << " is enabled but nothing runs it";
            else if (runs)
                EXPECT_TRUE(state.disabled.count(id)) << id << " is run but disabled";
        }
        EXPECT_GT(enabled, state.document ? 30 : 3);
    }
}

// Each key of the accelerator table, pressed in the main window with the design view
// focused, reaches the command route with its command.
TEST_F(CommandRoute, EveryAcceleratorReachesTheRouteFromTheDesignView)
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
    ASSERT_TRUE(view->hasFocus());
    // Twice: a key the toolkit also binds (Ctrl+W closes a document window) may run once and
    // then turn ambiguous.
    for (int round = 0; round < 2; ++round)
        for (const CommandAccelerator& key : DocumentAccelerators()) {
            spy.ran.clear();
            QTest::keyClick(view, key.key, key.modifiers);
            EXPECT_EQ(spy.ran, std::vector<int>({ key.id }))
                << QKeySequence(QKeyCombination(key.modifiers, key.key)).toString().toStdString();
        }
    CommandRouter::Instance().SetRouteProvider(std::move(real));
}

} // namespace
