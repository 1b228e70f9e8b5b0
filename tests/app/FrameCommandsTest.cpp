#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QWhatsThis>
#include <string>
#include <vector>

#include "StartedProgram.h"
#include "platform/CommandUi.h"
#include "platform/DialogRunner.h"
#include "resources/CommandIds.h"
#include "resources/Menus.h"

namespace {

using FrameCommands = StartedProgram;

// Chooses the command from the window's menu, as a click on the item does.
void Choose(int id)
{
    CMDIMainFrame* frame = GetMainFrame();
    QAction* action = FindCommandAction(frame->menuBar(), id);
    ASSERT_NE(action, nullptr) << id;
    UpdateCommandUi(frame);
    ASSERT_TRUE(action->isEnabled()) << id;
    action->trigger();
}

bool Checked(int id)
{
    return CommandRouter::Instance().Update(id).m_nCheck != 0;
}

// View Toolbar and View Status Bar hide and show their bars, with a check mark while shown.
TEST_F(FrameCommands, ViewMenuShowsAndHidesTheToolbarAndTheStatusBar)
{
    EXPECT_TRUE(Checked(ID_VIEW_TOOLBAR));
    Choose(ID_VIEW_TOOLBAR);
    EXPECT_TRUE(Frame()->StandardToolBar()->isHidden());
    EXPECT_FALSE(Checked(ID_VIEW_TOOLBAR));
    Choose(ID_VIEW_TOOLBAR);
    EXPECT_FALSE(Frame()->StandardToolBar()->isHidden());

    EXPECT_TRUE(Checked(ID_VIEW_STATUS_BAR));
    Choose(ID_VIEW_STATUS_BAR);
    EXPECT_TRUE(Frame()->statusBar()->isHidden());
    EXPECT_FALSE(Checked(ID_VIEW_STATUS_BAR));
    Choose(ID_VIEW_STATUS_BAR);
    EXPECT_FALSE(Frame()->statusBar()->isHidden());
}

// The Window menu lists the document windows with a mark on the active one; choosing one
// activates it. Cascade and Tile bring the maximised windows back to a size that shows them
// all; Arrange Icons lines minimised windows up along the bottom.
TEST_F(FrameCommands, WindowMenuListsArrangesAndActivatesTheDocumentWindows)
{
    ASSERT_TRUE(Execute(ID_FILE_NEW));
    ASSERT_EQ(App()->DocumentCount(), 2);
    QMdiArea* area = Frame()->MdiArea();
    const QList<QMdiSubWindow*> windows = area->subWindowList();
    ASSERT_EQ(windows.size(), 2);

    auto* menu = Frame()->menuBar()->findChild<QMenu*>(QLatin1String(kWindowPopupName));
    ASSERT_NE(menu, nullptr);
    Q_EMIT menu->aboutToShow();
    std::vector<std::string> listed;
    for (QAction* action : menu->actions()) {
        const int id = action->data().toInt();
        if (id >= ID_FIRST_MDICHILD && id <= ID_LAST_MDICHILD)
            listed.push_back(action->text().toStdString() + (action->isChecked() ? " *" : ""));
    }
    EXPECT_EQ(listed, std::vector<std::string>({ "&1 DURVEN1", "&2 DURVEN2 *" }));
    FindCommandAction(menu, ID_FIRST_MDICHILD)->trigger();
    EXPECT_EQ(area->currentSubWindow(), windows[0]);
    // Opened again, the list holds each window once.
    Q_EMIT menu->aboutToShow();
    int items = 0;
    for (QAction* action : menu->actions())
        items += action->data().toInt() >= ID_FIRST_MDICHILD;
    EXPECT_EQ(items, 2);

    Choose(ID_WINDOW_TILE_HORZ);
    for (QMdiSubWindow* window : windows)
        EXPECT_FALSE(window->isMaximized());
    EXPECT_FALSE(windows[0]->geometry().intersects(windows[1]->geometry()));
    Choose(ID_WINDOW_CASCADE);
    EXPECT_NE(windows[0]->pos(), windows[1]->pos());

    for (QMdiSubWindow* window : windows)
        window->showMinimized();
    Choose(ID_WINDOW_ARRANGE);
    const int bottom = area->viewport()->height();
    for (QMdiSubWindow* window : windows)
        EXPECT_EQ(window->geometry().bottom() + 1, bottom);
    EXPECT_NE(windows[0]->x(), windows[1]->x());
}

// Help Topics lists the commands of the window's menus with their keys and prompts; context
// help waits for the item to explain; Print Setup keeps the chosen page for printing.
TEST_F(FrameCommands, HelpAndPrintSetupOpenTheirWindows)
{
    bool undoListed = false;
    DialogScriptScope topics([&](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "HelpTopics");
        auto* tree = dialog.findChild<QTreeWidget*>("Topics");
        for (QTreeWidgetItem* item : tree->findItems("Undo", Qt::MatchExactly | Qt::MatchRecursive))
            undoListed |= item->text(1) == "Ctrl+Z" && item->text(2) == "Undo the last action";
        return int(QDialog::Rejected);
    });
    for (int id : { ID_HELP_INDEX, ID_HELP, ID_HELP_USING })
        EXPECT_TRUE(Execute(id)) << id;
    EXPECT_EQ(topics.Runs(), 3);
    EXPECT_TRUE(undoListed);

    EXPECT_TRUE(Execute(ID_CONTEXT_HELP));
    EXPECT_TRUE(QWhatsThis::inWhatsThisMode());
    QWhatsThis::leaveWhatsThisMode();
    EXPECT_EQ(FindCommandAction(Frame(), ID_FILE_SAVE)->whatsThis(), CommandPrompt(ID_FILE_SAVE));

    EXPECT_EQ(App()->PrinterSettings(), nullptr);
    DialogScriptScope setup([](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "PrintSetup");
        return int(QDialog::Accepted);
    });
    Choose(ID_FILE_PRINT_SETUP);
    EXPECT_EQ(setup.Runs(), 1);
    EXPECT_NE(App()->PrinterSettings(), nullptr);
}

// Exit closes the main window after asking about a modified document; Cancel keeps it open.
TEST_F(FrameCommands, ExitAsksForModifiedDocumentsThenCloses)
{
    App()->Documents().front()->GetDocument()->SetModifiedFlag();
    m_capture.reset();
    m_capture = std::make_unique<MessageBoxCapture>(ID_CANCEL);
    Choose(ID_APP_EXIT);
    EXPECT_EQ(m_capture->Shown().size(), 1u);
    EXPECT_TRUE(Frame()->isVisible());
    EXPECT_EQ(App()->DocumentCount(), 1);

    m_capture.reset();
    m_capture = std::make_unique<MessageBoxCapture>(ID_NO);
    Choose(ID_APP_EXIT);
    EXPECT_FALSE(Frame()->isVisible());
    EXPECT_EQ(App()->DocumentCount(), 0);
}

// On a first start the window takes most of the screen; closed somewhere else, it comes back
// there at the next start.
TEST_F(FrameCommands, TheWindowOpensWhereTheUserLeftIt)
{
    const QRect screen = Frame()->screen()->availableGeometry();
    EXPECT_GE(Frame()->width(), screen.width() * 9 / 10);
    EXPECT_GE(Frame()->height(), screen.height() * 9 / 10);

    Frame()->showNormal();
    const QRect left(30, 20, 720, 560);
    Frame()->setGeometry(left);
    ASSERT_TRUE(Frame()->close());

    CMDIMainFrame next;
    ASSERT_TRUE(next.OnCreate());
    next.ShowAtStart();
    EXPECT_EQ(next.geometry(), left);
}

} // namespace
