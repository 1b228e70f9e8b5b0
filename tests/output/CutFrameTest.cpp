/*
 * Tests the cut window from its opening by the Cutout command to its closing, driving its controls
 * with simulated mouse, key and focus events. The fixture starts the program, puts one rectangle
 * in the design document and only then runs Cutout, since the job is built from what the document
 * holds. Edits in the window land in the shared g_CutInfo, and checks read the result there, in
 * the view's job or in the widgets. Colour changes rebuild the job through posted commands, so a
 * test must run those before it looks at the job again.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDockWidget>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <fstream>
#include <sstream>

#include "app/QUORVINXView.h"
#include "model/GlyphSeg.h"
#include "model/PolygonBuilders.h"
#include "output/CutBar.h"
#include "output/CutFrame.h"
#include "output/CutInfo.h"
#include "output/CutPages.h"
#include "output/CutTabBar.h"
#include "output/CutView.h"
#include "output/OutputProgram.h"
#include "platform/IniFile.h"
#include "resources/CommandIds.h"

namespace {

// A file that cannot be opened reads as an empty string. Binary mode keeps line ends as stored, so
// two readings compare byte for byte.
std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Controls carry their numeric id as object name, so the id in decimal finds them at any depth
// below the parent. The result is null when no child has both the type and the name.
template <typename Widget> Widget* Find(QWidget* parent, int id)
{
    return parent->findChild<Widget*>(QString::number(id));
}

// The design view's Cutout on a started program whose document holds one rectangle.
class CutFrameTest : public OutputProgram {
protected:
    void SetUp() override
    {
        OutputProgram::SetUp();
        ASSERT_FALSE(App()->Documents().empty());
        design = Frame()->GetActiveView();
        ASSERT_NE(design, nullptr);
        // release() gives up the test's ownership, as AddSeg takes a raw pointer.
        design->GetDocument()->AddSeg(MakeRectangleGlyph(10, 20, 50, 60).release());
        ASSERT_TRUE(Execute(ID_CUTOUT));
        frame = design->findChild<CCutFrame*>();
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override
    {
        // The pointer is null after CloseFrame, or when SetUp stopped at a failed assertion. A
        // test that ended early in the modal state would leave a frame that refuses to close, so
        // that state is lifted before the program shuts down.
        if (frame)
            frame->EndModalState();
        OutputProgram::TearDown();
        // The settings are global and outlive the fixture; without this reset one test's zoom or
        // filter would reach the next.
        g_CutInfo = CCutInfo();
    }
    void CloseFrame()
    {
        frame->close();
        // No event loop runs here, so the deletion that closing leaves pending has to be delivered
        // by hand; only then does the guarded pointer turn null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    CQUORVINXView* design = nullptr;
    QPointer<CCutFrame> frame;
};

TEST_F(CutFrameTest, CutoutOpensTheCutWindowInPlaceOfTheMainWindow)
{
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->isWindow());
    EXPECT_TRUE(frame->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(frame->windowTitle(), "CutOut");
    EXPECT_FALSE(Frame()->isVisible());
    // The bars in their places, the job built from the document.
    auto* barDock = qobject_cast<QDockWidget*>(frame->GetCutBar()->parentWidget());
    auto* tabDock = qobject_cast<QDockWidget*>(frame->GetTabBar()->parentWidget());
    ASSERT_TRUE(barDock && tabDock);
    EXPECT_EQ(frame->dockWidgetArea(barDock), Qt::TopDockWidgetArea);
    EXPECT_EQ(frame->dockWidgetArea(tabDock), Qt::LeftDockWidgetArea);
    ASSERT_NE(frame->GetCutView(), nullptr);
    EXPECT_EQ(frame->GetCutView()->m_job.GetSize(), 1);
    // The colours of the job fill the option page's list.
    EXPECT_EQ(Find<QListWidget>(frame, CCutOptionPage::IDC_COLOR_LIST)->count(), 1);

    CloseFrame();
    EXPECT_TRUE(Frame()->isVisible());
    EXPECT_TRUE(frame.isNull());
}

TEST_F(CutFrameTest, TheCloseBoxSavesNothing)
{
    const std::string path = g_CuttersIni.GetPath();
    const std::string before = FileText(path);
    QTest::mouseClick(Find<QCheckBox>(frame, CCutOptionPage::IDC_SORT), Qt::LeftButton);
    QTest::mouseClick(Find<QCheckBox>(frame, CCutOptionPage::IDC_AUTO_FEED), Qt::LeftButton);
    auto* lap = Find<QLineEdit>(frame, CPlotControlPage::IDC_LAP);
    lap->clear();
    QTest::keyClicks(lap, "25");
    // The field takes its value on losing the focus. Sending the event directly avoids depending
    // on the window being active.
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(lap, &out);
    // Shows that the edit did reach the settings, so an unchanged file means it was not saved
    // rather than never made.
    EXPECT_EQ(g_CutInfo.PageGaps, 25);
    CloseFrame();
    EXPECT_EQ(FileText(path), before);
}

TEST_F(CutFrameTest, ColorCheckShowsTheListAndRebuildsTheJob)
{
    auto* color = Find<QCheckBox>(frame, CCutOptionPage::IDC_COLOR);
    auto* list = Find<QListWidget>(frame, CCutOptionPage::IDC_COLOR_LIST);
    ASSERT_FALSE(list->isVisible());
    // A block added since the job was built shows that the frame built it again.
    design->GetDocument()->AddSeg(MakeRectangleGlyph(100, 100, 150, 150).release());
    // The check box shrinks from 120 to 15 pixels while the list is shown, so x = 5 hits it in
    // both states.
    QTest::mouseClick(color, Qt::LeftButton, {}, QPoint(5, color->height() / 2));
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(color->width(), 15);
    EXPECT_EQ(g_CutInfo.ColorFilterOn, 1);
    // Posted to the frame, which builds the job again.
    CommandRouter::Instance().RunPosted();
    EXPECT_EQ(frame->GetCutView()->m_job.GetSize(), 2);

    // Each entry a swatch of its colour, framed in navy once chosen; the choice is the filter.
    ASSERT_EQ(list->count(), 1);
    // The item's text is the colour as a decimal number with red in the high byte: 16711680 is
    // 0xFF0000 and gives red 255, green 0, blue 0.
    const uint32_t stored = list->item(0)->text().toUInt();
    const QColor swatch((stored >> 16) & 0xFF, (stored >> 8) & 0xFF, stored & 0xFF);
    const QRect item = list->visualItemRect(list->item(0));
    // Three pixels in from the left lies outside the swatch but on the frame of a chosen entry:
    // white before the click, navy after it.
    const QPoint edge(item.left() + 3, item.center().y());
    QImage image = list->viewport()->grab().toImage();
    EXPECT_EQ(image.pixelColor(item.center()), swatch);
    EXPECT_EQ(image.pixelColor(edge), QColor(255, 255, 255));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    EXPECT_EQ(g_CutInfo.FilterColor, static_cast<int>(stored));
    image = list->viewport()->grab().toImage();
    EXPECT_EQ(image.pixelColor(edge), QColor(0, 0, 128));
    CommandRouter::Instance().RunPosted();
    // Both rectangles share the one listed colour, so filtering by it drops neither.
    EXPECT_EQ(frame->GetCutView()->m_job.GetSize(), 2);

    QTest::mouseClick(color, Qt::LeftButton, {}, QPoint(5, color->height() / 2));
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(color->width(), 120);
    EXPECT_EQ(g_CutInfo.ColorFilterOn, 0);
    // Runs whatever the last click posted while the frame still exists.
    CommandRouter::Instance().RunPosted();
}

TEST_F(CutFrameTest, ZoomFieldScalesTheJobAndRefusesANegativeFactor)
{
    auto* zoom = Find<QLineEdit>(frame, CCutOptionPage::IDC_ZOOM);
    auto enter = [&](const char* text) {
        zoom->clear();
        QTest::keyClicks(zoom, text);
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(zoom, &out);
    };
    CFloatRect box;
    ASSERT_TRUE(frame->GetCutView()->GetJobBox(&box));
    const float width = box.Width();
    enter("2");
    EXPECT_FLOAT_EQ(g_CutInfo.ZoomCut, 2.0f);
    ASSERT_TRUE(frame->GetCutView()->GetJobBox(&box));
    EXPECT_NEAR(box.Width(), 2 * width, 1e-3);
    // A negative factor brings back the last valid text and leaves the zoom alone, whereas 0 below
    // resets it to 1.
    enter("-2");
    EXPECT_EQ(zoom->text(), "2.00");
    EXPECT_FLOAT_EQ(g_CutInfo.ZoomCut, 2.0f);
    enter("0");
    EXPECT_EQ(zoom->text(), "1");
    EXPECT_FLOAT_EQ(g_CutInfo.ZoomCut, 1.0f);
}

TEST_F(CutFrameTest, TabsSwitchThePages)
{
    QTabWidget* tabs = frame->GetTabBar()->Tabs();
    CCutOptionPage* options = frame->GetTabBar()->GetOptionPage();
    CPlotControlPage* plot = frame->GetTabBar()->GetPlotControlPage();
    EXPECT_TRUE(options->isVisible());
    EXPECT_FALSE(plot->isVisible());
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_FALSE(options->isVisible());
    EXPECT_TRUE(plot->isVisible());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    EXPECT_TRUE(options->isVisible());
    EXPECT_FALSE(plot->isVisible());
}

TEST_F(CutFrameTest, ModalStateTakesTheInputAway)
{
    frame->BeginModalState();
    EXPECT_TRUE(frame->IsInModalState());
    EXPECT_FALSE(frame->GetCutBar()->isEnabled());
    EXPECT_FALSE(frame->GetTabBar()->isEnabled());
    EXPECT_FALSE(frame->GetCutView()->isEnabled());
    // The close box waits for the job.
    EXPECT_FALSE(frame->close());
    // A completed close would have brought the main window back, so its staying hidden confirms
    // the refusal.
    EXPECT_FALSE(Frame()->isVisible());
    frame->EndModalState();
    EXPECT_FALSE(frame->IsInModalState());
    EXPECT_TRUE(frame->GetTabBar()->isEnabled());
    EXPECT_TRUE(frame->GetCutView()->isEnabled());
    CloseFrame();
    EXPECT_TRUE(Frame()->isVisible());
}

TEST_F(CutFrameTest, MenuAndCommands)
{
    QMenuBar* menu = frame->findChild<QMenuBar*>(QString::number(CCutFrame::kMenu));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    auto enabled = [&](int id) {
        // An id without an action counts as not enabled.
        auto* action = menu->findChild<QAction*>(QString::number(id));
        return action && action->isEnabled();
    };
    for (int id : { 32796, 32797, 32798, 32799, CCutFrame::kExitClose })
        EXPECT_FALSE(enabled(id)) << id;
    for (int id : { CCutFrame::kCutterTest, CCutFrame::kCutterReset, CCutFrame::kGoCut, CCutFrame::kExitCut })
        EXPECT_TRUE(enabled(id)) << id;
    CCmdUI ui(CCutFrame::kCutterTest);
    // Starts out false, so a true afterwards can only come from the frame's update handler.
    ui.m_bEnabled = false;
    EXPECT_TRUE(frame->OnUpdateCmdUI(ui));
    EXPECT_TRUE(ui.m_bEnabled);
    // 32795 and 40031 run through the frame's own map.
    design->GetDocument()->AddSeg(MakeRectangleGlyph(100, 100, 150, 150).release());
    EXPECT_TRUE(frame->OnCmdMsg(CCutFrame::kGetRedraw));
    // The job grows from 1 to 2 without running posted commands, so this command rebuilds it at
    // once.
    EXPECT_EQ(frame->GetCutView()->m_job.GetSize(), 2);
    EXPECT_TRUE(frame->OnCmdMsg(CCutFrame::kZoomAll));
}

} // namespace
