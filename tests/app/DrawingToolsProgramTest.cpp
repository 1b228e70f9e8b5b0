#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>

#include "StartedProgram.h"
#include "app/QUORVINXView.h"
#include "platform/DialogRunner.h"
#include "resources/CommandIds.h"

namespace {

using DrawingToolsProgram = StartedProgram;

// With the Select tool, Ctrl and Alt double clicks ask the main window for the page layout and
// the property window; neither changes the tool or the document.
TEST_F(DrawingToolsProgram, ModifierDoubleClicksAskTheMainWindow)
{
    CQUORVINXView* view = Frame()->GetActiveView();
    ASSERT_NE(view, nullptr);
    const QPoint at(view->ClientWidth() / 2, view->ClientHeight() / 2);
    DialogScriptScope script([](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "179");
        return int(QDialog::Rejected);
    });
    QTest::mouseDClick(view, Qt::LeftButton, Qt::ControlModifier, at);
    EXPECT_EQ(script.Runs(), 0);
    QApplication::processEvents();
    CommandRouter::Instance().RunPosted();
    EXPECT_EQ(script.Runs(), 1);

    ASSERT_EQ(Frame()->PropertyWindow(), nullptr);
    QTest::mouseDClick(view, Qt::LeftButton, Qt::AltModifier, at);
    QApplication::processEvents();
    CommandRouter::Instance().RunPosted();
    EXPECT_NE(Frame()->PropertyWindow(), nullptr);
    EXPECT_EQ(view->m_currentTool, ID_TOOL_SELECT);
    EXPECT_EQ(view->GetDocument()->GetSegArray().GetSize(), 0);
}

} // namespace
