/*
 * Drives the output-area selection tool with simulated mouse input and routed commands, then
 * checks what the tracker, the areas and the view's back buffer hold. Tests name points in
 * document coordinates, which Pixel() turns into view pixels for Click() and Drag(). Commands
 * reach the view through the route provider set in SetUp(). That provider and the key states live
 * outside the fixture, so TearDown() has to put them back.
 */
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <vector>

#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "model/AuxObjArray.h"
#include "model/AuxObject.h"
#include "platform/Bitmap.h"
#include "platform/CommandRouter.h"
#include "platform/InputState.h"
#include "resources/CommandIds.h"

namespace {

// A shown design view with the output-area selection tool and two areas.
class OutAreaTrackerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetKeyStates();
        document.OnNewDocument();
        document.GetPageInfo().m_width = 400;
        document.GetPageInfo().m_height = 900;
        document.GetPageInfo().m_gridSize = 0;
        view.show();
        // The scroll bars' own thickness comes on top of 315 by 565, so the room beside them does
        // not depend on the widget style.
        view.resize(315 + view.VerticalScrollBar()->sizeHint().width(),
            565 + view.HorizontalScrollBar()->sizeHint().height());
        view.OnInitialUpdate();
        // The provider captures this fixture, so it must not stay in the shared router once the
        // test is over.
        m_previousRoute = CommandRouter::Instance().SetRouteProvider(
            [this] { return std::vector<CCmdTarget*> { &view }; });
        CommandRouter::Instance().RunPosted();
        ASSERT_TRUE(CommandRouter::Instance().Execute(ID_TOOL_SELECT_OUTAREA));
        // The fixture never deletes these areas. After a command that clears an area, its pointer
        // may be compared but not read through.
        first = new COutArea(100, 100, 160, 140);
        second = new COutArea(200, 100, 260, 140);
        Tracker().AddArea(first);
        Tracker().AddArea(second);
        Repaint();
    }
    void TearDown() override
    {
        CommandRouter::Instance().SetRouteProvider(m_previousRoute);
        ResetKeyStates();
    }

    // Paints at once instead of waiting for the event loop. The result refers to the view's own
    // buffer, so a caller that wants to keep a picture must copy it.
    const QImage& Repaint()
    {
        view.Invalidate(false);
        view.UpdateWindow();
        return view.BackBuffer().Image();
    }
    QPoint Pixel(float x, float y)
    {
        FloatPoint p { x, y };
        DevicePoint d;
        view.GetViewMatrix()->TransformToIntPoint(p, &d);
        return QPoint(d.x, d.y);
    }
    // The stop halfway gives the tracker two moves before the release. The modifier keys go with
    // the press and the release only.
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers keys = {})
    {
        QTest::mousePress(&view, Qt::LeftButton, keys, from);
        QTest::mouseMove(&view, (from + to) / 2);
        QTest::mouseMove(&view, to);
        QTest::mouseRelease(&view, Qt::LeftButton, keys, to);
    }
    void Click(QPoint at, Qt::KeyboardModifiers keys = {})
    {
        QTest::mousePress(&view, Qt::LeftButton, keys, at);
        QTest::mouseRelease(&view, Qt::LeftButton, keys, at);
    }
    COutAreaTracker& Tracker() { return view.m_outAreaTracker; }
    CAuxObjArray& Areas() { return document.GetOutAreaList(); }

    CQUORVINXDoc document;
    // Declared after the document it points to, so it is destroyed first.
    CQUORVINXView view { &document };
    CommandRouter::RouteProvider m_previousRoute;
    COutArea* first = nullptr;
    COutArea* second = nullptr;
};

TEST_F(OutAreaTrackerTest, ClicksSelectAndNeverShowRotateMarks)
{
    // The frame is what a click hits.
    Click(Pixel(100, 120));
    EXPECT_EQ(first->m_selection, 1);
    EXPECT_EQ(Tracker().m_selectedCount, 1);
    Click(Pixel(130, 120));
    EXPECT_EQ(Tracker().m_handleMode, kHandleModeScale);
    // The first shift-click adds the second area, and the repeated one does not take it off again:
    // the count stays 2.
    Click(Pixel(200, 120), Qt::ShiftModifier);
    Click(Pixel(200, 120), Qt::ShiftModifier);
    EXPECT_EQ(Tracker().m_selectedCount, 2);
}

TEST_F(OutAreaTrackerTest, BandMoveAndMarksLeaveThePicture)
{
    const QImage before = Repaint().copy();
    // The band encloses the first area (100 to 160 across, 100 to 140 down) and ends 30 units
    // short of the second.
    Drag(Pixel(90, 90), Pixel(170, 150));
    EXPECT_EQ(first->m_selection, 1);
    EXPECT_EQ(second->m_selection, 0);
    Tracker().HideHandles(nullptr);
    // No Repaint() comes before this, so the band and the handles must have been taken out of the
    // buffer by the tracker itself.
    EXPECT_EQ(view.BackBuffer().Image(), before);
    Tracker().ShowHandles(nullptr);
    // A move by the box; X held does not snap areas.
    SetKeyDown(StateKey::X, true);
    const QPoint from = Pixel(130, 120);
    Drag(from, from + QPoint(20, 10));
    // The drag is 20 by 10 pixels, so both ends are converted to document units to get the
    // expected shift at the view's scale.
    float a[2];
    float b[2];
    view.DeviceToDoc(from.x(), from.y(), a);
    view.DeviceToDoc(from.x() + 20, from.y() + 10, b);
    EXPECT_NEAR(first->m_rect.left, 100 + (b[0] - a[0]), 1e-3);
    EXPECT_NEAR(first->m_rect.top, 100 + (b[1] - a[1]), 1e-3);
    EXPECT_FLOAT_EQ(second->m_rect.left, 200);
}

TEST_F(OutAreaTrackerTest, FillDeleteAndClear)
{
    // Fill mode acts on the selection only (new areas come filled).
    first->m_flags = second->m_flags = 0;
    Click(Pixel(100, 120));
    ASSERT_TRUE(CommandRouter::Instance().Execute(ID_FILL_MODE));
    EXPECT_TRUE(first->m_flags & 0x100);
    EXPECT_FALSE(second->m_flags & 0x100);
    ASSERT_TRUE(CommandRouter::Instance().Execute(ID_OUTLINE_MODE));
    EXPECT_FALSE(first->m_flags & 0x100);
    ASSERT_TRUE(CommandRouter::Instance().Update(ID_EDIT_CLEAR).m_bEnabled);
    ASSERT_TRUE(CommandRouter::Instance().Execute(ID_EDIT_CLEAR));
    // Only the selected area goes, and the second moves up to index 0.
    ASSERT_EQ(Areas().GetSize(), 1);
    EXPECT_EQ(Areas().GetAt(0), second);
    EXPECT_EQ(Tracker().m_selectedCount, 0);
}

// Clearing every area lets go of the selection with them: nothing points at a deleted area
// and no box is left to draw handles around.
TEST_F(OutAreaTrackerTest, ClearAllForgetsTheSelection)
{
    Click(Pixel(100, 120));
    ASSERT_EQ(Tracker().m_firstSelected, first);
    ASSERT_TRUE(CommandRouter::Instance().Update(ID_CLEAR_OUTAREAS).m_bEnabled);
    ASSERT_TRUE(CommandRouter::Instance().Execute(ID_CLEAR_OUTAREAS));
    EXPECT_EQ(Areas().GetSize(), 0);
    EXPECT_EQ(Tracker().m_selectedCount, 0);
    EXPECT_EQ(Tracker().m_firstSelected, nullptr);
    EXPECT_EQ(Tracker().m_box, CFloatRect());
    // Outside the area tools the command does nothing and is disabled.
    ASSERT_TRUE(CommandRouter::Instance().Execute(ID_TOOL_SELECT));
    EXPECT_FALSE(CommandRouter::Instance().Update(ID_CLEAR_OUTAREAS).m_bEnabled);
}

} // namespace
