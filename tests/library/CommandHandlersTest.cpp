#include <gtest/gtest.h>

#include <QAction>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <map>
#include <set>
#include <sstream>

#include "WholeProgram.h"
#include "platform/CommandUi.h"
#include "resources/CommandIds.h"
#include "resources/Menus.h"
#include "resources/Resource.h"
#include "resources/Toolbars.h"

namespace {

// Commands that stand on a menu or a toolbar with no handler on purpose, with the reason.
const std::map<int, const char*> kGreyedOnPurpose = {
    { ID_VIEW_NO_HANDLER, "the view toolbar's fifth button has no handler, so it is always disabled" },
    // Each design view keeps its own undo history and edited block over the document's blocks;
    // a second window on the same blocks could undo what the first one still holds.
    { ID_WINDOW_NEW, "one window per document" },
};

class CommandHandlers : public WholeProgram {
protected:
    // Under a Chinese locale the document windows carry the Chinese copy of their menu, which
    // holds every command of the other one and the half-width switch.
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        WholeProgram::SetUp();
    }
    void TearDown() override
    {
        WholeProgram::TearDown();
        QLocale::setDefault(m_savedLocale);
    }

    QLocale m_savedLocale;

    static bool RouteRuns(int id)
    {
        for (CCmdTarget* target : CommandRouter::Instance().Route()) {
            if (target->HasHandler(id))
                return true;
        }
        return false;
    }

    // Every command the running window shows: its menu bar (with the Window menu's list of
    // document windows filled), its toolbars, and every button set its bars can load.
    static std::set<int> ShownCommands(bool document)
    {
        std::set<int> ids;
        if (auto* windows = Frame()->menuBar()->findChild<QMenu*>(QLatin1String(kWindowPopupName)))
            Frame()->FillWindowList(windows);
        for (QAction* action : Frame()->menuBar()->findChildren<QAction*>()) {
            const int id = action->data().toInt();
            if (id > 0 && id != ID_SEPARATOR)
                ids.insert(id);
        }
        if (!document)
            return ids;
        for (int toolbar : { 132, 136, 128, 192, 200, 158, 151, 221 }) {
            for (int id : ToolbarButtons(toolbar)) {
                if (id != ID_SEPARATOR)
                    ids.insert(id);
            }
        }
        return ids;
    }

    static std::string Unhandled(const std::set<int>& ids)
    {
        std::ostringstream list;
        for (int id : ids) {
            if (!RouteRuns(id) && !kGreyedOnPurpose.count(id))
                list << id << " \"" << CommandPrompt(id).toStdString() << "\"\n";
        }
        return list.str();
    }
};

// With a document window open and with none, every command on a menu or a toolbar of the
// window has a handler on the command route, except those greyed on purpose; the failure
// lists the others.
TEST_F(CommandHandlers, EveryCommandOnAMenuOrToolbarHasAHandler)
{
    ASSERT_NE(Frame()->GetActiveView(), nullptr);
    const std::set<int> withDocument = ShownCommands(true);
    EXPECT_GT(withDocument.size(), 150u);
    EXPECT_TRUE(withDocument.count(ID_FIRST_MDICHILD));
    EXPECT_TRUE(withDocument.count(ID_TOGGLE_SIZE_FLAG));
    EXPECT_EQ(Unhandled(withDocument), "");

    ASSERT_TRUE(Execute(ID_FILE_CLOSE));
    ASSERT_EQ(App()->DocumentCount(), 0);
    const std::set<int> without = ShownCommands(false);
    EXPECT_TRUE(without.count(ID_APP_EXIT));
    EXPECT_EQ(Unhandled(without), "");
}

} // namespace
