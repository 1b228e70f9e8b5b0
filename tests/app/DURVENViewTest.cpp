/*
 * Drives the base view with calls and real Qt events, and checks how it maps pixels to page
 * points, zooms, scrolls, draws drag shapes and sets cursors. Most tests share a fixture that
 * gives the view a known client size, a ruler manager and a zoomed page, so that expected values
 * can be worked out from pixels and the scale. The scale is in page units per pixel, so moving the
 * picture right makes the origin's x smaller. Time comes from a counter the tests advance by hand,
 * because scrolling is throttled by the clock.
 */
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/DURVENView.h"
#include "app/RulerManager.h"
#include "platform/Bitmap.h"
#include "platform/CommandUi.h"
#include "platform/InputState.h"
#include "resources/CommandIds.h"
#include "resources/Resource.h"

namespace {

// Stands in for the tick count in milliseconds. It keeps its value from one test to the next and
// is only ever moved forward, as the shared throttles compare against earlier steps.
uint32_t g_now = 0;
uint32_t TestClock()
{
    return g_now;
}

// A shown base view whose client area is cw by ch pixels, with a ruler manager of width 15
// showing the page (0, 0, 400, 900).
class BaseViewTest : public ::testing::Test {
protected:
    static constexpr int kClientWidth = 315;
    static constexpr int kClientHeight = 515;

    // The order matters: the clock is replaced before any scrolling, and the view has its final
    // size and its ruler manager before the zoom, which works out the scale from both.
    void SetUp() override
    {
        SetTickCountSource(&TestClock);
        // Far from any earlier step: the throttles are shared by all views of the run.
        g_now += 100000;
        ResetKeyStates();
        view.show();
        // The scroll bars take their room from the widget, so their size hints are added to leave
        // exactly 315 by 515 pixels for the client area.
        view.resize(kClientWidth + view.VerticalScrollBar()->sizeHint().width(),
            kClientHeight + view.HorizontalScrollBar()->sizeHint().height());
        view.SetRulerManager(new CRulerManager(&view, 15));
        view.ZoomToPageSize(CFloatRect(0, 0, 400, 900));
    }
    void TearDown() override
    {
        // The tick source is global, so it is put back for tests that do not use this fixture.
        SetTickCountSource(nullptr);
        ResetKeyStates();
    }

    // The page point shown at the inner corner of the rulers, pixel (15, 15).
    FloatPoint Origin() const
    {
        FloatPoint origin { 0, 0 };
        view.GetRulerManager()->GetOrigin(&origin);
        return origin;
    }
    // The scale at which the manager shows the rectangle in this view.
    static double ScaleFor(const CFloatRect& r)
    {
        const double a = kClientWidth - 15;
        const double b = kClientHeight - 15;
        // The larger ratio wins, so that the whole rectangle fits. For the 400 by 900 page these
        // are 400 / 300 = 1.33 and 900 / 500 = 1.8, giving 1.8. The lower bound stops a tiny
        // rectangle from zooming in too far: a square of 5.4 units would give 0.018 and gets 0.02.
        return std::max<double>(std::max((r.right - r.left) / a, (r.bottom - r.top) / b), 0.02);
    }
    CFloatRect DocRect(int left, int top, int right, int bottom) const
    {
        CFloatRect r;
        view.DeviceToDocRect(left, top, right, bottom, &r);
        return r;
    }

    CDURVENView view;
};

TEST_F(BaseViewTest, PageSizeZoomSetsTheMappingAndTheScrollRanges)
{
    // Both bars get the same range, which here equals -2 and 3 times the page height of 900.
    for (QScrollBar* bar : { view.HorizontalScrollBar(), view.VerticalScrollBar() }) {
        EXPECT_EQ(bar->minimum(), -1800);
        EXPECT_EQ(bar->maximum(), 2700);
    }
    const FloatPoint origin = Origin();
    EXPECT_EQ(view.HorizontalScrollBar()->value(), TruncateToInt(origin.x));
    EXPECT_EQ(view.VerticalScrollBar()->value(), TruncateToInt(origin.y));
    // The page fits the area right of and below the rulers, centred.
    EXPECT_NEAR(view.GetScale(), 1.8, 1e-6);
    float p[2];
    // The drawing area is 300 * 1.8 = 540 units wide, so centring the page on x = 200 puts the
    // left side at 200 - 270 = -70. The height fits exactly, hence y = 0.
    view.DeviceToDoc(15, 15, p);
    EXPECT_FLOAT_EQ(p[0], origin.x);
    EXPECT_NEAR(p[1], 0.0f, 1e-3);
    FloatPoint corner { 400, 900 };
    DevicePoint pixel;
    // Going through a whole pixel can lose up to one pixel, which is 1.8 page units at this scale;
    // the tolerances below allow for that.
    view.GetViewMatrix()->TransformToIntPoint(corner, &pixel);
    view.DeviceToDoc(pixel.x, pixel.y, p);
    EXPECT_NEAR(p[0], 400, 1.8);
    EXPECT_NEAR(p[1], 900, 1.8);
}

// Right-button zoom with real mouse events: Shift + drag, Shift + click, Alt + click.
TEST_F(BaseViewTest, RightButtonZoom)
{
    enum Target { Page, Band, OutByTwo, None };
    struct Case {
        QPoint from;
        QPoint to;
        Qt::KeyboardModifiers press;
        Qt::KeyboardModifiers release;
        int tool;
        Target target;
    };
    // A Shift drag counts as a click when one side is too small: 2 pixels across zooms to the page
    // even with 60 down, while 3 by 3 is already a band. With the node tool the click zooms out
    // instead. Alt takes precedence when both keys are held. The third case drags up and to the
    // left, so its band needs normalizing.
    const Case cases[] = {
        { { 100, 100 }, { 102, 160 }, Qt::ShiftModifier, Qt::ShiftModifier, ID_TOOL_SELECT, Page },
        { { 100, 100 }, { 103, 103 }, Qt::ShiftModifier, Qt::ShiftModifier, ID_TOOL_SELECT, Band },
        { { 200, 180 }, { 120, 100 }, Qt::ShiftModifier, Qt::ShiftModifier, ID_TOOL_SELECT, Band },
        { { 100, 100 }, { 101, 101 }, Qt::ShiftModifier, Qt::ShiftModifier, ID_TOOL_NODE, OutByTwo },
        { { 150, 150 }, { 150, 150 }, Qt::AltModifier, Qt::AltModifier, ID_TOOL_SELECT, OutByTwo },
        { { 150, 150 }, { 150, 150 }, Qt::AltModifier | Qt::ShiftModifier,
            Qt::AltModifier | Qt::ShiftModifier, ID_TOOL_SELECT, OutByTwo },
        // Shift let go before the button: no zoom, and the band ends.
        { { 100, 100 }, { 160, 160 }, Qt::ShiftModifier, Qt::NoModifier, ID_TOOL_SELECT, None },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            testing::Message() << c.from.x() << "," << c.from.y() << " to " << c.to.x() << "," << c.to.y());
        view.ZoomToPageSize(CFloatRect(0, 0, 400, 900));
        view.m_currentTool = c.tool;
        const double before = view.GetScale();
        CFloatRect expected;
        switch (c.target) {
        case Page: expected = CFloatRect(-10, -10, 400, 900); break;
        case Band:
            // Worked out before the mouse events, because the zoom changes the mapping that turns
            // these pixels into page points.
            expected = DocRect(c.from.x(), c.from.y(), c.to.x(), c.to.y());
            expected.Normalize();
            break;
        case OutByTwo:
            // Half a client area is added on each side in whole pixels: from -157 to 472 across,
            // 629 pixels. At 1.8 that is 1132.2 units over 300 pixels, a scale of 3.774. This is a
            // little more than twice the old one, because the rectangle includes the ruler strip
            // and the fit leaves it out.
            expected = DocRect(-kClientWidth / 2, -kClientHeight / 2, kClientWidth + kClientWidth / 2,
                kClientHeight + kClientHeight / 2);
            break;
        case None: break;
        }
        QTest::mousePress(&view, Qt::RightButton, c.press, c.from);
        // Only Shift without Alt starts a rubber band; an Alt click has no drag to track.
        if (c.press & Qt::ShiftModifier && !(c.press & Qt::AltModifier))
            EXPECT_EQ(view.m_dragKind, 33);
        QTest::mouseMove(&view, c.to);
        QTest::mouseRelease(&view, Qt::RightButton, c.release, c.to);
        // The drag must end on release whether or not a zoom follows, or later mouse moves would
        // still be taken as part of it.
        EXPECT_EQ(view.m_dragKind, 0);
        if (c.target == None) {
            EXPECT_DOUBLE_EQ(view.GetScale(), before);
            continue;
        }
        EXPECT_NEAR(view.GetScale(), ScaleFor(expected), 1e-6 * ScaleFor(expected));
        // The target is centred in the area right of and below the rulers.
        const CFloatRect shown = DocRect(15, 15, kClientWidth, kClientHeight);
        // Compares midpoints, as the side that does not set the scale shows more than the target.
        // The tolerance is a hundredth of a pixel at the old scale.
        EXPECT_NEAR((shown.left + shown.right) / 2, (expected.left + expected.right) / 2, 0.01 * before);
        EXPECT_NEAR((shown.top + shown.bottom) / 2, (expected.top + expected.bottom) / 2, 0.01 * before);
    }
}

TEST_F(BaseViewTest, LineAndPageScrollingIsThrottled)
{
    struct Step {
        uint32_t after; // milliseconds after the previous call
        bool vertical;
        int code;
        int pixels; // the picture's move, 0 when the call does nothing
    };
    const int cw = kClientWidth;
    const int ch = kClientHeight;
    // Codes 0 and 1 move the picture by a tenth of the client size, 2 and 3 by a third, in whole
    // pixels: 31 and 105 across, 51 and 171 down. The refused call at 50 ms does not restart the
    // wait, since the one at 100 ms runs. In the vertical steps 99 ms is still too early and 100
    // ms is enough.
    const Step steps[] = {
        { 0, false, 0, cw / 10 },
        { 50, false, 1, 0 }, // within 100 ms of the last step
        { 50, false, 3, -(cw / 3) },
        { 100, false, 7, 0 }, // a thumb code does nothing
        { 100, false, 2, cw / 3 },
        { 0, true, 1, -(ch / 10) }, // each direction has its own throttle
        { 99, true, 2, 0 },
        { 1, true, 2, ch / 3 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(
            testing::Message() << "code " << step.code << (step.vertical ? " vertical" : " horizontal"));
        g_now += step.after;
        const FloatPoint before = Origin();
        if (step.vertical)
            view.OnVScroll(step.code);
        else
            view.OnHScroll(step.code);
        const FloatPoint after = Origin();
        const double s = view.GetScale();
        // The first step moves the picture 31 pixels right, so the origin's x drops by 31 * 1.8 =
        // 55.8 units.
        EXPECT_NEAR(step.vertical ? before.y - after.y : before.x - after.x, step.pixels * s, 1e-3);
        EXPECT_FLOAT_EQ(step.vertical ? after.x : after.y, step.vertical ? before.x : before.y);
    }
}

TEST_F(BaseViewTest, HoldingTheLeftButtonNearTheRulerScrolls)
{
    const double s = view.GetScale();
    FloatPoint before = Origin();
    // Five pixels right of the vertical ruler: the picture moves right by a tenth of the width.
    view.OnMouseMove(MK_LBUTTON, DevicePoint { 20, 200 });
    EXPECT_NEAR(before.x - Origin().x, (kClientWidth / 10) * s, 1e-3);
    before = Origin();
    g_now += 60;
    // Only 60 ms have passed, so the same position is refused by the throttle.
    view.OnMouseMove(MK_LBUTTON, DevicePoint { 20, 200 });
    EXPECT_FLOAT_EQ(Origin().x, before.x);
    // Without the button nothing scrolls.
    g_now += 200;
    // The clock has moved well past the throttle, so the missing button is the only reason left
    // for standing still.
    view.OnMouseMove(0, DevicePoint { 20, 200 });
    EXPECT_FLOAT_EQ(Origin().x, before.x);
    // Near the bottom edge the picture moves up.
    view.OnMouseMove(MK_LBUTTON, DevicePoint { 200, kClientHeight - 5 });
    // The value kept in before is still good for y, since the earlier moves were horizontal. The
    // picture goes up 51 pixels, so y grows by 51 * 1.8 = 91.8.
    EXPECT_NEAR(Origin().y - before.y, (kClientHeight / 10) * s, 1e-3);
}

TEST_F(BaseViewTest, ScrollBarsStepButTheirThumbsStay)
{
    QScrollBar* bar = view.HorizontalScrollBar();
    const int position = bar->value();
    const double s = view.GetScale();
    FloatPoint before = Origin();
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // A page step to the right shows what lies further right, so the origin grows by 105 * 1.8 =
    // 189 units while the bar's value stays where the zoom put it.
    EXPECT_NEAR(Origin().x - before.x, (kClientWidth / 3) * s, 1e-3);
    EXPECT_EQ(bar->value(), position);
    // Moves past the throttle, so that the thumb being ignored cannot be put down to it.
    g_now += 200;
    before = Origin();
    bar->setSliderPosition(position + 300);
    bar->triggerAction(QAbstractSlider::SliderMove);
    EXPECT_FLOAT_EQ(Origin().x, before.x);
    EXPECT_EQ(bar->value(), position);
}

TEST_F(BaseViewTest, ScrollingMovesThePictureAndKeepsTheRulerArea)
{
    {
        // The marks are painted straight into the picture and belong to no document, so finding
        // one again after the scroll means its pixels were moved. The inner scope ends the device
        // context before the view scrolls.
        std::unique_ptr<DeviceContext> dc = view.GetDC();
        dc->FillRect(DeviceRect { 0, 0, kClientWidth, kClientHeight }, Brush { BS_SOLID, 0xFFFFFF });
        dc->FillRect(DeviceRect { 100, 100, 110, 110 }, Brush { BS_SOLID, 0x0000FF });
        dc->FillRect(DeviceRect { 0, 100, 15, 110 }, Brush { BS_SOLID, 0x00FF00 });
    }
    view.OnHScroll(0);
    const int step = kClientWidth / 10;
    const Bitmap& picture = view.BackBuffer();
    // The square's left edge moves from 100 to 131, while the mark in the 15 pixel ruler strip
    // stays in place.
    EXPECT_EQ(picture.Pixel(100 + step, 105), 0x0000FFu);
    EXPECT_EQ(picture.Pixel(5, 105), 0x00FF00u);
}

TEST_F(BaseViewTest, DragShapesDrawnTwiceRestoreThePicture)
{
    {
        std::unique_ptr<DeviceContext> dc = view.GetDC();
        dc->FillRect(DeviceRect { 0, 0, kClientWidth, kClientHeight }, Brush { BS_SOLID, 0x336699 });
    }
    // A copy, not a reference, since the back buffer changes below.
    const Bitmap before = view.BackBuffer();
    view.m_dragRect = CFloatRect(10, 20, 200, 300);
    for (uint16_t kind : { uint16_t(17), uint16_t(33), uint16_t(50), uint16_t(35) }) {
        // Drawing must undo itself, because a drag erases its old shape by drawing it again. The
        // check between the two calls makes sure something was drawn at all.
        view.DrawDragShape(kind);
        EXPECT_FALSE(view.BackBuffer().SamePixels(before)) << kind;
        view.DrawDragShape(kind);
        EXPECT_TRUE(view.BackBuffer().SamePixels(before)) << kind;
    }
    // A kind without a shape leaves the picture untouched after a single call.
    view.DrawDragShape(64);
    EXPECT_TRUE(view.BackBuffer().SamePixels(before));
}

TEST(BaseView, WithoutARulerManagerPixelsArePagePoints)
{
    CDURVENView view;
    float p[2];
    view.DeviceToDoc(7, 9, p);
    EXPECT_EQ(p[0], 7.0f);
    EXPECT_EQ(p[1], 9.0f);
    EXPECT_EQ(view.GetScale(), 1.0);
    EXPECT_EQ(view.GetViewMatrix(), nullptr);
    // Nothing is compared here: the calls only have to return when there is no ruler manager to
    // scroll or zoom.
    view.OnHScroll(0);
    view.OnRButtonUp(MK_SHIFT, DevicePoint { 1, 1 });
}

// A tool's cursor shows on the window: the program's own pictures by resource id (the node
// tool's 195, the measure tool's cross), the system's by their shapes.
TEST_F(BaseViewTest, ToolCursorsShowOnTheWindow)
{
    struct Case {
        int tool;
        int cursor;
    } cases[] = {
        { ID_TOOL_NODE, 195 },
        { 40119, 196 },
        { 32792, 202 },
        { ID_TOOL_TEXT, ID_CURSOR_SYSTEM_IBEAM },
        { 32841, ID_CURSOR_SYSTEM_CROSS },
        { ID_TOOL_SELECT, ID_CURSOR_SYSTEM_ARROW },
    };
    for (const Case& c : cases) {
        view.SetToolCursor(c.tool);
        const QCursor expected = LoadProgramCursor(c.cursor);
        // Cursors made from pictures all have the same shape value, so the hot spot and the image
        // are needed to tell them apart.
        EXPECT_EQ(view.cursor().shape(), expected.shape()) << c.tool;
        EXPECT_EQ(view.cursor().hotSpot(), expected.hotSpot()) << c.tool;
        EXPECT_EQ(view.cursor().pixmap().toImage(), expected.pixmap().toImage()) << c.tool;
    }
}

} // namespace

namespace {

// The mouse wheel scrolls the view a line per turn, as the scroll bars' arrows do: down moves
// the picture up, up moves it down; with Shift the wheel scrolls across.
TEST_F(BaseViewTest, TheWheelScrollsALinePerTurn)
{
    struct Turn {
        int delta;
        Qt::KeyboardModifiers keys;
        bool vertical;
        int pixels;
    };
    // One turn is a delta of 120, and it moves as far as a line step: 51 pixels down or 31 across.
    const Turn turns[] = {
        { -120, Qt::NoModifier, true, -(kClientHeight / 10) },
        { 120, Qt::NoModifier, true, kClientHeight / 10 },
        { -120, Qt::ShiftModifier, false, -(kClientWidth / 10) },
        { 120, Qt::ShiftModifier, false, kClientWidth / 10 },
    };
    for (const Turn& turn : turns) {
        SCOPED_TRACE(testing::Message() << turn.delta << (turn.vertical ? " vertical" : " across"));
        // More than the 100 ms throttle, so a turn is not refused because of the one before.
        g_now += 200;
        const FloatPoint before = Origin();
        const QPointF at(100, 100);
        // The turn is given as a vertical delta even with Shift, so the view itself has to send it
        // across.
        QWheelEvent wheel(at, view.mapToGlobal(at), QPoint(), QPoint(0, turn.delta), Qt::NoButton, turn.keys,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &wheel);
        // An unaccepted wheel event would be passed on to the parent widget.
        EXPECT_TRUE(wheel.isAccepted());
        const FloatPoint after = Origin();
        const double s = view.GetScale();
        EXPECT_NEAR(turn.vertical ? before.y - after.y : before.x - after.x, turn.pixels * s, 1e-3);
        EXPECT_FLOAT_EQ(turn.vertical ? after.x : after.y, turn.vertical ? before.x : before.y);
    }
}

} // namespace
