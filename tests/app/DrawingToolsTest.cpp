/*
 * Drives a design view with synthetic Qt mouse, key, input-method and timer events and checks what
 * the tools leave behind: blocks, undo steps, record bytes, picture and view scale. Most tests
 * pick a tool through the command router, perform a gesture on the fixture's view, then read the
 * document, the view or the global drag state. Expected coordinates are computed from whole pixels
 * back to page units, because the mouse only delivers pixels. The drag state, key states, route
 * provider, default text attributes and drag helper are global, so a test that changes one has to
 * put it back. The last two tests use no design view: one draws feedback into a bitmap, the other
 * drags over plain widgets.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTimerEvent>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/DragHelper.h"
#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "app/RulerManager.h"
#include "model/AuxObjArray.h"
#include "model/AuxObject.h"
#include "model/CircleSeg.h"
#include "model/FeedbackDrawing.h"
#include "model/GlyphSeg.h"
#include "model/LineSeg.h"
#include "model/RectangleSeg.h"
#include "model/RegularPolygonSeg.h"
#include "model/SegArray.h"
#include "platform/Bitmap.h"
#include "platform/CommandRouter.h"
#include "platform/Commands.h"
#include "platform/DeviceContext.h"
#include "platform/DialogRunner.h"
#include "platform/InputState.h"
#include "platform/Profile.h"
#include "platform/SettingsFixture.h"
#include "resources/CommandIds.h"
#include "text/TextAttr.h"

namespace {

// Little-endian record bytes written by hand.
struct Bytes {
    std::vector<uint8_t> v;
    Bytes& u8(uint8_t x)
    {
        v.push_back(x);
        return *this;
    }
    // Low byte first, by shifting rather than copying memory, so the result is little-endian on
    // any host: 0x1234 is appended as 34 12. u32 builds on it and appends the low half first.
    Bytes& u16(uint16_t x) { return u8(static_cast<uint8_t>(x)).u8(static_cast<uint8_t>(x >> 8)); }
    Bytes& u32(uint32_t x) { return u16(static_cast<uint16_t>(x)).u16(static_cast<uint16_t>(x >> 16)); }
    Bytes& f32(float x)
    {
        // The float's bit pattern is copied with memcpy, since reading it through a cast pointer
        // would break the aliasing rules. 1.0f has the bits 0x3F800000 and is appended as 00 00 80
        // 3F.
        uint32_t bits;
        std::memcpy(&bits, &x, 4);
        return u32(bits);
    }
};

// A block standing in for the kinds that come later (an image, an edited block that refuses to
// leave its editing); it takes node editing and records the characters and ticks it gets.
class ProbeSeg : public CSeg {
public:
    ProbeSeg(uint8_t kind, const CFloatRect& box, bool leaves = true)
        : m_leaves(leaves)
    {
        // Kind and box belong to the base class, so they can only be assigned in the body, not in
        // the initializer list.
        m_kind = kind;
        m_box = box;
    }
    bool CanNodeEdit() override { return true; }
    // A refusal returns false and leaves m_editMode as it was, so the block still counts as being
    // edited. Only a block built with leaves set to true drops back to mode 0.
    bool LeaveEditMode(CDesignViewServices*) override
    {
        if (m_leaves)
            m_editMode = 0;
        return m_leaves;
    }
    bool OnNodeChar(CDesignViewServices*, uint32_t character, uint32_t) override
    {
        // Codes are kept in the order they arrive, one entry a call, so a test can tell two single
        // bytes from one double-byte code.
        chars.push_back(character);
        return true;
    }
    bool OnTimer(CDesignViewServices*, int id) override
    {
        ticks.push_back(id);
        return true;
    }
    std::vector<uint32_t> chars;
    std::vector<int> ticks;

private:
    bool m_leaves;
};

// A shown design view of a 400 by 900 page without a grid, driven by real Qt mouse events;
// settings go to a fresh folder.
class DrawingToolsTest : public ::testing::Test {
protected:
    // The order matters: global input state is cleared first, the page is sized before the view's
    // initial update uses the document, and the route provider is in place before posted commands
    // run, so that they can reach this view.
    void SetUp() override
    {
        ResetKeyStates();
        g_DragState = DragState {};
        document.OnNewDocument();
        document.GetPageInfo().m_width = 400;
        document.GetPageInfo().m_height = 900;
        document.GetPageInfo().m_gridSize = 0;
        view.show();
        // Adding the scroll bars' own size hints keeps the rest of the window at 315 by 565
        // pixels, whatever thickness the current style gives the bars.
        view.resize(315 + view.VerticalScrollBar()->sizeHint().width(),
            565 + view.HorizontalScrollBar()->sizeHint().height());
        view.OnInitialUpdate();
        m_previousRoute = CommandRouter::Instance().SetRouteProvider(
            [this] { return std::vector<CCmdTarget*> { &view }; });
        // Runs whatever opening the view has posted, so that it does not land in the middle of a
        // test's first gesture.
        CommandRouter::Instance().RunPosted();
        Repaint();
    }
    void TearDown() override
    {
        // The installed provider captures the fixture and hands out a pointer to its view. The
        // earlier one must be back before both are destroyed, or the router would call into a dead
        // object.
        CommandRouter::Instance().SetRouteProvider(m_previousRoute);
        ResetKeyStates();
        g_DragState = DragState {};
    }

    // Forces a full redraw and returns the picture by value, so a test can hold it and compare it
    // with a later one. Feedback drawn straight onto the buffer is gone afterwards.
    QImage Repaint()
    {
        view.Invalidate(false);
        view.UpdateWindow();
        return view.BackBuffer().Image();
    }
    // Unlike Repaint, this takes the back buffer as it stands, with any feedback still on it.
    QImage Image() { return view.BackBuffer().Image(); }
    // The result is rounded to whole pixels, so Doc(Pixel(x, y)) need not give x and y back
    // exactly. Tests that compare coordinates therefore take Doc of the pixel they used, not the
    // page numbers they began with.
    QPoint Pixel(float x, float y)
    {
        FloatPoint p { x, y };
        DevicePoint d;
        view.GetViewMatrix()->TransformToIntPoint(p, &d);
        return QPoint(d.x, d.y);
    }
    FloatPoint Doc(QPoint pixel)
    {
        float p[2];
        view.DeviceToDoc(pixel.x(), pixel.y(), p);
        return { p[0], p[1] };
    }
    void Tool(int id)
    {
        // A failed ASSERT in a helper returns from the helper only; the test itself goes on. The
        // posted commands are run as well, because part of a tool change may be waiting there.
        ASSERT_TRUE(CommandRouter::Instance().Execute(id));
        CommandRouter::Instance().RunPosted();
    }
    void Press(QPoint at, Qt::KeyboardModifiers keys = {})
    {
        QTest::mousePress(&view, Qt::LeftButton, keys, at);
    }
    // Buttons and modifiers come from m_held and m_keys, so a caller that presses by hand must set
    // m_held first or the view sees a move with no button down.
    void Move(QPoint to)
    {
        // QTest moves carry no buttons; the event a held button gives is sent by hand.
        QMouseEvent move(QEvent::MouseMove, to, view.mapToGlobal(to), Qt::NoButton, m_held, m_keys);
        QApplication::sendEvent(&view, &move);
    }
    // Sends a press, a move to the midpoint, a move to the end and a release. From (100, 100) to
    // (160, 200) the view sees (130, 150) on the way, so feedback is drawn, erased and drawn again
    // as in a real drag.
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers keys = {})
    {
        m_held = Qt::LeftButton;
        m_keys = keys;
        Press(from, keys);
        Move((from + to) / 2);
        Move(to);
        QTest::mouseRelease(&view, Qt::LeftButton, keys, to);
        // Cleared only after the release, so that later moves are not taken for part of this drag.
        m_held = Qt::NoButton;
        m_keys = {};
    }
    // A click is a drag of no length, so the view still gets two moves with the button held
    // between press and release.
    void Click(QPoint at, Qt::KeyboardModifiers keys = {}) { Drag(at, at, keys); }
    void RightClick(QPoint at, Qt::KeyboardModifiers keys = {})
    {
        QTest::mousePress(&view, Qt::RightButton, keys, at);
        QTest::mouseRelease(&view, Qt::RightButton, keys, at);
    }
    // Serialises the whole block array. Comparing two results catches a change in any written
    // field, which comparing block counts would miss.
    std::vector<uint8_t> Records()
    {
        std::vector<uint8_t> bytes;
        document.GetSegArray().AppendToBuffer(bytes);
        return bytes;
    }
    std::vector<uint8_t> RecordOf(CSeg* seg)
    {
        std::vector<uint8_t> bytes;
        seg->AppendRecord(bytes);
        return bytes;
    }
    int Count() { return document.GetSegArray().GetSize(); }
    CSeg* Seg(int i) { return document.GetSegAt(i); }
    void Undo() { view.OnEditUndo(); }

    // Members are built in this order and destroyed in reverse: the settings folder exists before
    // the document and view can use it, and the document outlives the view that holds a pointer to
    // it.
    SettingsFolders m_folders;
    CQUORVINXDoc document;
    CQUORVINXView view { &document };
    CommandRouter::RouteProvider m_previousRoute;
    // What Move puts into its hand-made events. Drag sets and clears both fields; tests that stop
    // halfway through a drag set m_held themselves.
    Qt::MouseButtons m_held = Qt::NoButton;
    Qt::KeyboardModifiers m_keys = {};
};

// Each shape tool's drag makes one block of its kind in one undo step; Undo gives the
// document's records back.
TEST_F(DrawingToolsTest, ADragMakesTheToolsBlockInOneUndoStep)
{
    const struct {
        int tool;
        uint8_t kind;
    } cases[] = {
        { ID_TOOL_LINE, SEG_LINE },
        { ID_TOOL_RECTANGLE, SEG_RECTANGLE },
        { ID_TOOL_CIRCLE, SEG_CIRCLE },
        { ID_TOOL_REGULAR_POLYGON, SEG_RIGHTPOLYGON },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        Tool(c.tool);
        const std::vector<uint8_t> before = Records();
        // Counted after the tool has been chosen, so that a step left by the tool change is not
        // taken for the drag's.
        const int steps = view.GetUndoStack().GetSize();
        Drag(Pixel(100, 100), Pixel(160, 200));
        ASSERT_EQ(Count(), 1);
        EXPECT_EQ(Seg(0)->m_kind, c.kind);
        EXPECT_EQ(view.GetUndoStack().GetSize(), steps + 1);
        // The release must end the drag completely: no drag kind left running and no block still
        // held by the view outside the document.
        EXPECT_EQ(g_DragState.kind, 0);
        EXPECT_EQ(view.m_pendingSeg, nullptr);
        Undo();
        EXPECT_EQ(Count(), 0);
        EXPECT_EQ(Records(), before);
    }
}

TEST_F(DrawingToolsTest, RecordsOfDraggedBlocks)
{
    // A line keeps its ends as dragged; its box is normalised.
    Tool(ID_TOOL_LINE);
    // The drag runs left and down, from x 150 to 100 and y 120 to 200. The ends as dragged and the
    // normalised box therefore differ, and the record shows which is written where.
    const QPoint a = Pixel(150, 120);
    const QPoint b = Pixel(100, 200);
    Drag(a, b);
    const FloatPoint pa = Doc(a);
    const FloatPoint pb = Doc(b);
    Bytes line;
    // The length counts the whole record, tag and length field included: 1 + 4 + 1 + 2 + 16 for
    // the ends + 16 for the box + 4 + 4 + 1 = 49.
    line.u8('$').u32(49).u8(SEG_LINE).u16(0).f32(pa.x).f32(pa.y).f32(pb.x).f32(pb.y);
    line.f32(pb.x).f32(pa.y).f32(pa.x).f32(pb.y).u32(0).u32(0).u8(0);
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(RecordOf(Seg(0)), line.v);

    // A circle dragged left and down keeps the ellipse as dragged, not normalised; its box
    // follows its outline once it is drawn.
    Tool(ID_TOOL_CIRCLE);
    Drag(a, b);
    Bytes circle;
    // Here the length is 8 bytes up to the ellipse, 16 for the ellipse, 36 for the nine matrix
    // floats, 16 for the box and 21 for the rest, 97 in all.
    circle.u8('&').u32(97).u8(SEG_CIRCLE).u16(0).f32(pa.x).f32(pa.y).f32(pb.x).f32(pb.y);
    for (float m : { 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f })
        circle.f32(m);
    // The box is the normalised one, with the smaller x of b first, although the ellipse above
    // starts at a.
    circle.f32(pb.x).f32(pa.y).f32(pa.x).f32(pb.y).u32(0).f32(1.5707964f).f32(1.5707964f).u32(0).f32(0).u8(0);
    ASSERT_EQ(Count(), 2);
    const std::vector<uint8_t> written = RecordOf(Seg(1));
    // The sizes must match before the loop indexes both arrays. Comparing byte by byte names the
    // offset that differs.
    ASSERT_EQ(written.size(), circle.v.size());
    for (size_t i = 0; i < written.size(); ++i)
        EXPECT_EQ(written[i], circle.v[i]) << "byte " << i;

    // A rectangle dragged right and up normalises the band first.
    Tool(ID_TOOL_RECTANGLE);
    // This drag runs right and up, from y 300 to 250, so the normalised rectangle takes its left
    // and bottom from c and its top and right from d.
    const QPoint c = Pixel(100, 300);
    const QPoint d = Pixel(200, 250);
    Drag(c, d);
    const FloatPoint pc = Doc(c);
    const FloatPoint pd = Doc(d);
    Bytes rectangle;
    // 8 + 16 for the band + 36 for the matrix + 8 for two zero floats + 16 for the box + 4 + 4 + 1
    // = 93 bytes.
    rectangle.u8('%').u32(93).u8(SEG_RECTANGLE).u16(0).f32(pc.x).f32(pd.y).f32(pd.x).f32(pc.y);
    for (float m : { 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f })
        rectangle.f32(m);
    rectangle.f32(0).f32(0).f32(pc.x).f32(pd.y).f32(pd.x).f32(pc.y).u32(0).u32(0).u8(0);
    ASSERT_EQ(Count(), 3);
    EXPECT_EQ(RecordOf(Seg(2)), rectangle.v);
}

TEST_F(DrawingToolsTest, ClicksAndSmallDragsOfTheShapeTools)
{
    int dialogs = 0;
    std::string lastDialog;
    // The script rejects each dialog it meets, so a click that opens one adds no block and only
    // the counter and the name change.
    DialogScriptScope script([&](QDialog& dialog) {
        ++dialogs;
        lastDialog = dialog.objectName().toStdString();
        return int(QDialog::Rejected);
    });
    // Up and to the left by 50 pixels counts as a click: the dialog, no block.
    Tool(ID_TOOL_RECTANGLE);
    // The sign of the movement counts: (-50, -50) is a click, while (+4, +4) below is a drag. One
    // forward direction is enough, as the record test's drags left and down or right and up do
    // make blocks.
    Drag(QPoint(200, 200), QPoint(150, 150));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(lastDialog, "190");
    EXPECT_EQ(Count(), 0);
    // Four pixels down and right is a drag: a rectangle with a normalised box.
    Drag(QPoint(100, 100), QPoint(104, 104));
    EXPECT_EQ(dialogs, 1);
    ASSERT_EQ(Count(), 1);
    const CFloatRect box = Seg(0)->m_box;
    EXPECT_LT(box.left, box.right);
    EXPECT_LT(box.top, box.bottom);
    // A circle click runs the circle dialog.
    Tool(ID_TOOL_CIRCLE);
    Click(QPoint(120, 120));
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(lastDialog, "191");
    // A line click makes a line of no length.
    Tool(ID_TOOL_LINE);
    Click(QPoint(130, 130));
    // The rectangle and this line; the circle click added nothing because its dialog was rejected.
    ASSERT_EQ(Count(), 2);
    auto* line = dynamic_cast<CLineSeg*>(Seg(1));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->m_start.x, line->m_end.x);
    EXPECT_EQ(line->m_start.y, line->m_end.y);
    // A regular polygon click has radius 0; a drag up and left a negative radius.
    Tool(ID_TOOL_REGULAR_POLYGON);
    Click(QPoint(140, 140));
    Drag(QPoint(200, 200), QPoint(180, 170));
    // Rectangle, line and two polygons, so the clicked polygon is at index 2 and the dragged one
    // at 3.
    ASSERT_EQ(Count(), 4);
    EXPECT_EQ(static_cast<CRightPolygonSeg*>(Seg(2))->m_outerRadius, 0.0f);
    EXPECT_LT(static_cast<CRightPolygonSeg*>(Seg(3))->m_outerRadius, 0.0f);
}

// Polyline, polygon and curve: clicks add vertices to a pending block; the right click chooses
// Select, which puts the block into the document; one Undo takes it and the tool change back.
TEST_F(DrawingToolsTest, MultiClickToolsEndWithTheRightClick)
{
    const struct {
        int tool;
        bool closed;
    } cases[] = { { ID_TOOL_POLYLINE, false }, { ID_TOOL_POLYGON, true }, { ID_TOOL_BEZIER, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        Tool(c.tool);
        // Taken after the tool change, so the single step expected below covers the finished block
        // together with the switch to Select.
        const int steps = view.GetUndoStack().GetSize();
        const QPoint clicks[] = { QPoint(100, 100), QPoint(200, 120), QPoint(150, 220) };
        for (const QPoint& at : clicks)
            Click(at);
        // The clicked vertices live in a block held by m_pendingSeg. The document stays empty
        // until the tool changes, and Undo must be disabled meanwhile.
        EXPECT_EQ(Count(), 0);
        ASSERT_NE(view.m_pendingSeg, nullptr);
        EXPECT_FALSE(CommandRouter::Instance().Update(ID_EDIT_UNDO).m_bEnabled);
        RightClick(QPoint(150, 220));
        EXPECT_EQ(view.m_currentTool, ID_TOOL_SELECT);
        EXPECT_EQ(view.m_pendingSeg, nullptr);
        ASSERT_EQ(Count(), 1);
        auto* glyph = dynamic_cast<CGlyphSeg*>(Seg(0));
        ASSERT_NE(glyph, nullptr);
        if (c.tool != ID_TOOL_BEZIER) {
            std::vector<FloatPoint> points;
            // Entries with flag 255 are left out, so that only the remaining points are matched
            // with the clicks.
            for (int i = 0; i < glyph->Count(); ++i)
                if (glyph->Points()[i].flag != 255)
                    points.push_back({ glyph->Points()[i].x, glyph->Points()[i].y });
            // The polygon has one point more than its three clicks, the polyline exactly three, so
            // the right click adds no vertex. Only the first three are compared with the clicks.
            // The curve's points are not compared at all.
            ASSERT_EQ(points.size(), c.closed ? 4u : 3u);
            for (int i = 0; i < 3; ++i) {
                EXPECT_FLOAT_EQ(points[i].x, Doc(clicks[i]).x);
                EXPECT_FLOAT_EQ(points[i].y, Doc(clicks[i]).y);
            }
        }
        EXPECT_EQ(view.GetUndoStack().GetSize(), steps + 1);
        Undo();
        EXPECT_EQ(Count(), 0);
        EXPECT_EQ(view.m_currentTool, c.tool);
    }
}

// The exclusive-or feedback on the screen is exactly one drawing of the drag's state: erasing
// it once gives the picture back.
TEST_F(DrawingToolsTest, FeedbackDrawnAndErasedLeavesThePicture)
{
    for (int tool : { ID_TOOL_LINE, ID_TOOL_RECTANGLE, ID_TOOL_CIRCLE, ID_TOOL_ZOOM_IN, ID_TOOL_SET_OUTAREA,
             ID_TOOL_MEASURE, ID_TOOL_REGULAR_POLYGON, ID_TOOL_POLYLINE }) {
        SCOPED_TRACE(tool);
        Tool(tool);
        // Taken anew in each pass, because the zoom tool's drag changes the scale and with it the
        // picture.
        const QImage before = Repaint();
        m_held = Qt::LeftButton;
        // The button stays down on purpose: the feedback only exists between press and release.
        Press(QPoint(100, 100));
        Move(QPoint(140, 130));
        Move(QPoint(180, 170));
        EXPECT_NE(Image(), before);
        // Drawing the same shape again in exclusive-or mode flips the same pixels back. A mismatch
        // here means the feedback was drawn twice, or for another state than the drag's current
        // one.
        view.DrawToolFeedback(nullptr);
        EXPECT_EQ(Image(), before);
        // Puts the feedback back on the screen, so the release finds it as the drag left it and
        // its own erasing comes out even.
        view.DrawToolFeedback(nullptr);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(180, 170));
        m_held = Qt::NoButton;
        // Choosing Select also finishes the pending polyline, which puts it into the document
        // where the loop below can undo it.
        Tool(ID_TOOL_SELECT);
        while (view.GetUndoStack().GetSize() > 0 && Count() > 0)
            Undo();
        // The output area drawn in one pass is removed directly, and the tracker is recalculated
        // for the empty list, so that neither shows up in the next tool's picture.
        document.GetOutAreaList().DeleteAll();
        view.m_outAreaTracker.Recalc(nullptr);
    }
}

// A view closed while a polyline is still being clicked takes the unfinished block with it (the
// sanitizer build sees a leak otherwise).
TEST(DrawingTools, AViewClosedMidPolylineLeavesNothing)
{
    // No fixture here, since the view has to be destroyed inside the test while the document lives
    // on. The global drag state is therefore reset by hand before and after.
    g_DragState = DragState {};
    CQUORVINXDoc document;
    document.OnNewDocument();
    {
        CQUORVINXView view { &document };
        view.show();
        view.resize(400, 600);
        view.OnInitialUpdate();
        // Set directly, because this test installs no route provider that would lead a tool
        // command to this view.
        view.m_currentTool = ID_TOOL_POLYLINE;
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(150, 120));
        EXPECT_NE(view.m_pendingSeg, nullptr);
    }
    // The pending block was never handed to the document, so destroying the view must not add it
    // either.
    EXPECT_EQ(document.GetSegArray().GetSize(), 0);
    g_DragState = DragState {};
}

TEST_F(DrawingToolsTest, ARepaintRemovesThePolylinesSegments)
{
    Tool(ID_TOOL_POLYLINE);
    const QImage before = Repaint();
    Click(QPoint(100, 100));
    Click(QPoint(180, 150));
    EXPECT_NE(Image(), before);
    // A repaint removes the segments from the picture but not the vertices: the pending block is
    // still there and goes into the document when Select is chosen.
    EXPECT_EQ(Repaint(), before);
    ASSERT_NE(view.m_pendingSeg, nullptr);
    Tool(ID_TOOL_SELECT);
    EXPECT_EQ(Count(), 1);
}

// Shift makes the shape tools' band square and the line tools' band horizontal, vertical or
// diagonal.
TEST_F(DrawingToolsTest, ShiftConstrainsTheBand)
{
    const struct {
        int tool;
        QPoint to;
        float dxPerDy; // 0: vertical; -1: horizontal
    } cases[] = {
        { ID_TOOL_RECTANGLE, QPoint(160, 130), 1 },
        { ID_TOOL_CIRCLE, QPoint(130, 190), 1 },
        { ID_TOOL_LINE, QPoint(160, 105), -1 },
        { ID_TOOL_LINE, QPoint(104, 170), 0 },
        { ID_TOOL_LINE, QPoint(150, 160), 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to.x());
        Tool(c.tool);
        Drag(QPoint(100, 100), c.to, Qt::ShiftModifier);
        // The band is still readable after the release, in the form the last move gave it, with
        // the Shift constraint applied.
        const CFloatRect& band = g_DragState.band;
        // The sizes are taken as magnitudes because the band may run in any direction. A ratio of
        // 0 then demands dx = 0, and a ratio of 1 demands dx = dy.
        const float dx = std::abs(band.right - band.left);
        const float dy = std::abs(band.bottom - band.top);
        if (c.dxPerDy < 0)
            EXPECT_EQ(dy, 0.0f);
        else
            EXPECT_FLOAT_EQ(dx, c.dxPerDy * dy);
        // Without this an empty band would pass, since 0 = 1 * 0.
        EXPECT_GT(dx + dy, 0.0f);
        ASSERT_GT(Count(), 0);
        // A copy, so that normalising it leaves the block alone. The blocks of earlier cases stay
        // in the document, and the newest is the last.
        CFloatRect box = Seg(Count() - 1)->m_box;
        box.Normalize();
        EXPECT_NEAR(box.right - box.left, dx, 1e-3);
        EXPECT_NEAR(box.bottom - box.top, dy, 1e-3);
    }
}

// The status bar's read-outs: the mouse position on every move, the drag's size and the
// measured distance while the button is held.
TEST_F(DrawingToolsTest, ReadOutsAndTheOutputAreaTool)
{
    std::vector<std::pair<int, std::vector<float>>> sent;
    // The lambda writes to a local vector, so the earlier sink has to be restored before the test
    // returns.
    const CommandSink previous = SetMainWindowCommandSink([&](int id, const void* param) {
        if (id != 32838 && id != 32839 && id != 32842)
            return;
        const auto* f = static_cast<const float*>(param);
        // The measured line carries four floats, the other two read-outs two each. They are copied
        // out at once, as the sink only gets a bare pointer.
        sent.push_back({ id, id == 32842 ? std::vector<float>(f, f + 4) : std::vector<float>(f, f + 2) });
    });
    Tool(ID_TOOL_MEASURE);
    const QPoint a(100, 100);
    const QPoint b(180, 150);
    Drag(a, b);
    SetMainWindowCommandSink(previous);
    const FloatPoint pa = Doc(a);
    const FloatPoint pb = Doc(b);
    // The last three messages come in a fixed order: mouse position, start and end of the measured
    // line, then the size. The size is signed, end minus start.
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[sent.size() - 3], (std::pair<int, std::vector<float>> { 32838, { pb.x, pb.y } }));
    EXPECT_EQ(
        sent[sent.size() - 2], (std::pair<int, std::vector<float>> { 32842, { pa.x, pa.y, pb.x, pb.y } }));
    EXPECT_EQ(sent.back(), (std::pair<int, std::vector<float>> { 32839, { pb.x - pa.x, pb.y - pa.y } }));
    EXPECT_EQ(Count(), 0);

    // An output area of the band as dragged, however small.
    Tool(ID_TOOL_SET_OUTAREA);
    // Dragged up and left, so the stored rectangle keeps left greater than right, unlike a
    // rectangle block's. The click after it adds a second area of no size.
    Drag(b, a);
    Click(b);
    ASSERT_EQ(document.GetOutAreaList().GetSize(), 2);
    CFloatRect rect;
    ASSERT_TRUE(document.GetOutAreaList().GetAt(0)->GetRect(&rect));
    EXPECT_EQ(rect, CFloatRect(pb.x, pb.y, pa.x, pa.y));
}

TEST_F(DrawingToolsTest, AltDragPansFromThreePixels)
{
    Tool(ID_TOOL_RECTANGLE);
    // 2 lies below the limit and 3 exactly on it; -7 shows that the distance counts whatever its
    // direction.
    for (int d : { 2, 3, -7 }) {
        SCOPED_TRACE(d);
        const CMatrix before = *view.GetViewMatrix();
        const int steps = view.GetUndoStack().GetSize();
        const QPoint from(150, 150);
        // The page point under the press must lie under the release point after the pan. The
        // tolerance is one pixel, as the scale is page units per pixel.
        const FloatPoint under = Doc(from);
        Drag(from, from + QPoint(d, d), Qt::AltModifier);
        const CMatrix after = *view.GetViewMatrix();
        if (std::abs(d) < 3) {
            EXPECT_EQ(after, before);
        } else {
            // The page follows the mouse.
            EXPECT_NEAR(Doc(from + QPoint(d, d)).x, under.x, view.GetScale());
            EXPECT_NEAR(Doc(from + QPoint(d, d)).y, under.y, view.GetScale());
        }
        // Alt turns the rectangle tool's drag into a pan, so it makes no block, and moving the
        // page is not an undo step.
        EXPECT_EQ(Count(), 0);
        EXPECT_EQ(view.GetUndoStack().GetSize(), steps);
        EXPECT_EQ(g_DragState.kind, 0);
    }
}

TEST_F(DrawingToolsTest, ZoomToolsByClickAndBand)
{
    const double w = view.ClientWidth();
    const double h = view.ClientHeight();
    const double ruler = view.GetRulerManager()->GetRulerWidth();
    // The shown rectangle's scale: it fills the area right of and below the rulers.
    auto fitted = [&](double halfX, double halfY) {
        // The scale is page units per pixel, so the larger ratio is the one at which both
        // directions fit. A 60 by 55 rectangle in a 300 by 550 pixel area needs max(0.2, 0.1) =
        // 0.2.
        return std::max(2 * halfX / (w - ruler), 2 * halfY / (h - ruler));
    };
    const struct {
        int tool;
        Qt::KeyboardModifiers keys;
        bool zoomIn;
    } clicks[] = {
        { ID_TOOL_ZOOM_IN, {}, true },
        { ID_TOOL_ZOOM_IN, Qt::ControlModifier, false },
        { ID_TOOL_ZOOM_OUT, {}, false },
        { ID_TOOL_ZOOM_OUT, Qt::ControlModifier, true },
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.tool);
        Tool(c.tool);
        const double s = view.GetScale();
        const QPoint at(150, 200);
        const FloatPoint p = Doc(at);
        Click(at, c.keys);
        // A click zooming in shows w / 8 on each side of the point, a quarter of the client width;
        // zooming out shows 1.5 * w on each side, three widths. For w = 400 that is 100 or 1200
        // pixels' worth at the old scale. Ctrl swaps the two.
        const double expected = c.zoomIn ? fitted(w / 8 * s, h / 8 * s) : fitted(1.5 * w * s, 1.5 * h * s);
        EXPECT_NEAR(view.GetScale(), expected, expected * 1e-4);
        // The click point is the middle of the area right of and below the rulers.
        const FloatPoint middle = Doc(
            QPoint(static_cast<int>(ruler + (w - ruler) / 2), static_cast<int>(ruler + (h - ruler) / 2)));
        EXPECT_NEAR(middle.x, p.x, 2 * view.GetScale());
        EXPECT_NEAR(middle.y, p.y, 2 * view.GetScale());
        // Back to the normal zoom, so that one case's scale does not carry over into the next.
        view.OnZoomNormal();
    }
    // A band of 10 by 10 pixels is shown.
    Tool(ID_TOOL_ZOOM_IN);
    const double s = view.GetScale();
    // Ten pixels cover 10 * s page units, so half the band is 5 * s in each direction.
    Drag(QPoint(100, 100), QPoint(110, 110));
    EXPECT_NEAR(view.GetScale(), fitted(5 * s, 5 * s), s * 1e-3);
}

TEST_F(DrawingToolsTest, RightClicksSwitchTools)
{
    const struct {
        int from;
        int to;
        uint16_t multiClick = 0;
    } cases[] = {
        { ID_TOOL_SELECT, ID_TOOL_TEXT },
        { ID_TOOL_TEXT, ID_TOOL_SELECT },
        { ID_TOOL_SET_OUTAREA, ID_TOOL_SELECT_OUTAREA },
        { ID_TOOL_LINE, ID_TOOL_SELECT },
        { ID_TOOL_ZOOM_IN, ID_TOOL_SELECT },
        { ID_NODE_INSERT, ID_TOOL_NODE },
        { ID_NODE_MOVE_CONTOUR, ID_TOOL_NODE },
        // Nodes to curve: back to the node tool only while its clicks are running.
        { ID_NODE_CURVE_THROUGH_NODES, ID_TOOL_NODE, 1 },
        { ID_NODE_CURVE_THROUGH_NODES, ID_NODE_CURVE_THROUGH_NODES, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        // Tool and click counter are written directly, which gives each starting state without
        // running the tool's own command.
        view.m_currentTool = c.from;
        g_DragState.multiClick = c.multiClick;
        RightClick(QPoint(150, 150));
        EXPECT_EQ(view.m_currentTool, c.to);
        // The counter is cleared even in the last case, where the tool itself stays.
        EXPECT_EQ(g_DragState.multiClick, 0);
    }
    // Shift makes the right button the zoom band's, not a tool switch.
    view.m_currentTool = ID_TOOL_SELECT;
    RightClick(QPoint(150, 150), Qt::ShiftModifier);
    EXPECT_EQ(view.m_currentTool, ID_TOOL_SELECT);
    EXPECT_EQ(g_DragState.kind, 0);
}

TEST_F(DrawingToolsTest, NodeToolRightClickKeepsABlockThatRefusesToLeave)
{
    for (bool leaves : { false, true }) {
        SCOPED_TRACE(leaves);
        auto* seg = new ProbeSeg(SEG_GLYPH, CFloatRect(100, 100, 150, 150), leaves);
        document.AddSeg(seg);
        view.m_currentTool = ID_TOOL_NODE;
        ASSERT_TRUE(seg->EnterMode(SEG_MODE_NODE, &view));
        view.m_editSeg = seg;
        RightClick(QPoint(10, 10) + Pixel(0, 0));
        // A block that refuses to leave its editing stays the edited one; a block that agrees is
        // let go.
        EXPECT_EQ(view.m_editSeg, leaves ? nullptr : seg);
        // Cleared by hand, because the refusing block would otherwise still be edited in the next
        // pass and when the view is destroyed.
        view.m_editSeg = nullptr;
    }
}

TEST_F(DrawingToolsTest, NodeToolClickEditsTheBlockUnderIt)
{
    auto* glyph = new CGlyphSeg;
    glyph->AddRectangle(100, 100, 160, 160);
    glyph->AddEnd();
    document.AddSeg(glyph);
    Tool(ID_TOOL_NODE);
    // (90, 90) lies outside the square from 100 to 160 and must start no editing; (130, 130) is
    // its middle. Starting to edit is an undo step of its own.
    Click(Pixel(90, 90));
    EXPECT_EQ(view.m_editSeg, nullptr);
    Click(Pixel(130, 130));
    EXPECT_EQ(view.m_editSeg, glyph);
    Undo();
    EXPECT_EQ(view.m_editSeg, nullptr);
}

TEST_F(DrawingToolsTest, DoubleClickEntersNodeEditing)
{
    auto* glyph = new CGlyphSeg;
    glyph->AddRectangle(100, 100, 160, 160);
    glyph->AddEnd();
    document.AddSeg(glyph);
    // No tool is chosen first: the double click works from the view's opening tool and changes to
    // the node tool by itself.
    QTest::mouseDClick(&view, Qt::LeftButton, {}, Pixel(130, 130));
    EXPECT_EQ(view.m_currentTool, ID_TOOL_NODE);
    EXPECT_EQ(view.m_editSeg, glyph);
}

// Contours are traced over an image in a new empty Glyph block on top of it; Undo takes that
// block away again, so that it is not left behind and saved.
TEST_F(DrawingToolsTest, DoubleClickOnAnImageAddsAGlyphThatUndoRemoves)
{
    auto* image = new ProbeSeg(SEG_IMAGE, CFloatRect(100, 100, 200, 200));
    document.AddSeg(image);
    const std::vector<uint8_t> before = Records();
    QTest::mouseDClick(&view, Qt::LeftButton, {}, Pixel(150, 150));
    ASSERT_EQ(Count(), 2);
    // The new block takes index 0, the topmost place, and moves the image to index 1.
    EXPECT_EQ(Seg(0)->m_kind, SEG_GLYPH);
    EXPECT_EQ(static_cast<CGlyphSeg*>(Seg(0))->m_color, 255u);
    EXPECT_EQ(view.m_editSeg, Seg(0));
    EXPECT_EQ(view.m_currentTool, ID_TOOL_NODE);
    // One Undo has to take back three things: the added block, the node editing and the tool
    // change.
    Undo();
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Seg(0), image);
    EXPECT_EQ(view.m_editSeg, nullptr);
    EXPECT_EQ(view.m_currentTool, ID_TOOL_SELECT);
    EXPECT_EQ(Records(), before);
}

TEST_F(DrawingToolsTest, PolygonSettingsGiveAtLeastThreeSides)
{
    const struct {
        int amount;
        int sides;
    } cases[] = { { 0, 3 }, { -4, 3 }, { 2, 3 }, { 7, 7 } };
    g_Profile.WriteInt("SystemParam", "SharpPolygon", 1);
    g_Profile.WriteFloat("SystemParam", "PolygonWidth", 0.0f);
    Tool(ID_TOOL_REGULAR_POLYGON);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        // Written after the tool was chosen and changed in each pass, so the setting has to be
        // read for each drag and not once when the tool starts.
        g_Profile.WriteInt("SystemParam", "PolygonAmount", c.amount);
        Drag(QPoint(150, 150), QPoint(200, 190));
        auto* polygon = dynamic_cast<CRightPolygonSeg*>(Seg(Count() - 1));
        ASSERT_NE(polygon, nullptr);
        EXPECT_EQ(polygon->m_sides, c.sides);
        // A side count of 0 must be raised to 3 before the geometry uses it; an infinite or
        // undefined offset would show that it was not.
        EXPECT_TRUE(std::isfinite(polygon->m_innerOffset));
        EXPECT_FLOAT_EQ(polygon->m_innerRadius, polygon->m_outerRadius / 2);
        EXPECT_NE(polygon->GetOutline(nullptr, nullptr), nullptr);
    }
}

TEST_F(DrawingToolsTest, HitTestFindsTheTopmostBlock)
{
    auto* a = new ProbeSeg(SEG_GLYPH, CFloatRect(100, 100, 200, 200));
    auto* b = new ProbeSeg(SEG_LINE, CFloatRect(150, 150, 250, 250));
    document.AddSeg(a);
    document.AddSeg(b);
    // (175, 175) lies in both boxes: kind 0 accepts any block and finds a at index 0, while
    // SEG_LINE passes over a and finds b. (250, 250) and (100, 100) show that the box edges count
    // as hits. (120, 120) lies only in a, which is no line.
    const struct {
        float x, y;
        uint16_t kind;
        CSeg* seg;
        int index;
    } cases[] = {
        { 175, 175, 0, a, 0 },
        { 175, 175, SEG_LINE, b, 1 },
        { 250, 250, 0, b, 1 },
        { 100, 100, 0, a, 0 },
        { 99, 100, 0, nullptr, -1 },
        { 120, 120, SEG_LINE, nullptr, -1 },
    };
    for (const auto& c : cases) {
        // Starts at a value no case expects, so that a miss has to write -1 itself.
        int index = 7;
        EXPECT_EQ(view.HitTestSeg(c.x, c.y, c.kind, &index), c.seg);
        EXPECT_EQ(index, c.index);
    }
    int charIndex = 0;
    EXPECT_FALSE(view.HitTestText(175, 175, &charIndex, 0));
}

// Typed text and input-method text reach the edited block as codes of a set that holds them,
// the keyboard's first (a Western keyboard's text is the Western set's): typed double-byte
// characters a byte at a time, input-method ones whole.
TEST_F(DrawingToolsTest, CharactersAndTicksGoToTheEditedBlock)
{
    const char* saved = std::getenv("LC_ALL");
    // Copied, because the later setenv calls may invalidate the pointer getenv returned.
    // Afterwards saved only tells whether the variable was set at all.
    const std::string restore = saved ? saved : "";
    auto* seg = new ProbeSeg(SEG_GLYPH, CFloatRect(100, 100, 150, 150));
    document.AddSeg(seg);
    // Edit mode and edited block are set directly, so keys go to the probe without a tool or a
    // click.
    seg->m_editMode = SEG_MODE_NODE;
    view.m_editSeg = seg;
    const struct {
        const char* locale;
        QString text;
        bool inputMethod;
        std::vector<uint32_t> codes;
        int charset;
    } cases[] = {
        { "C", "a\r", false, { 'a', '\r' }, 0 },
        { "C", QString(QChar(0x7F)), false, {}, 0 },
        { "C", QString::fromUtf8("\xc3\xa9"), false, { 0xE9 }, 0 },
        { "zh_CN", QString::fromUtf8("\xe4\xb8\xad"), false, { 0xD6, 0xD0 }, 134 },
        { "zh_CN", QString::fromUtf8("\xe4\xb8\xad"), true, { 0xD6D0 }, 134 },
        // Not in the Western set: the default attributes' double-byte set holds it.
        { "C", QString::fromUtf8("\xe4\xb8\xad"), true, { 0xD6D0 }, 134 },
    };
    const CTextAttr savedAttr = g_DefaultTextAttr;
    // With the locale "C" the keyboard's set is the Western one, which lacks the last case's
    // character. This default set, 134, is then the one that supplies 0xD6D0.
    g_DefaultTextAttr.m_Charset = 134;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        setenv("LC_ALL", c.locale, 1);
        seg->chars.clear();
        if (c.inputMethod) {
            QInputMethodEvent event;
            event.setCommitString(c.text);
            QApplication::sendEvent(&view, &event);
        } else {
            // The key code is 0, so only the event's text can produce the characters.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, c.text);
            QApplication::sendEvent(&view, &press);
        }
        EXPECT_EQ(seg->chars, c.codes);
        // The delete character 0x7F yields no codes, so there is no character set to check for it.
        if (!c.codes.empty())
            EXPECT_EQ(view.m_keyboardCharset, c.charset);
    }
    g_DefaultTextAttr = savedAttr;
    if (saved)
        setenv("LC_ALL", restore.c_str(), 1);
    else
        unsetenv("LC_ALL");
    // A hand-made timer event needs no running timer. The probe must receive exactly this id.
    QTimerEvent tick(4711);
    QApplication::sendEvent(&view, &tick);
    EXPECT_EQ(seg->ticks, std::vector<int> { 4711 });
    // The view is destroyed without an edited block.
    view.m_editSeg = nullptr;
}

// Corners come by rows; the quadrilateral runs around them, never across.
TEST(FeedbackDrawing, TransformedQuadRunsAroundTheCorners)
{
    Bitmap bitmap(40, 40);
    bitmap.Image().fill(Qt::white);
    {
        // The inner scope ends the device context, and with it the painting, before the pixels are
        // read.
        DeviceContext dc(bitmap);
        dc.SelectPen(Pen { PS_SOLID, 1, 0 });
        const CMatrix twice(2, 0, 0, 2, 0, 0);
        // The matrix doubles 5 and 15 to 10 and 30. Joining the corners in the order given would
        // draw both diagonals, which cross at (20, 20), so that pixel must stay white while the
        // middle of each side is black.
        DrawTransformedQuad(dc, { 5, 5 }, { 15, 5 }, { 5, 15 }, { 15, 15 }, &twice);
    }
    const QImage& image = bitmap.Image();
    auto black = [&](int x, int y) { return image.pixelColor(x, y) == Qt::black; };
    EXPECT_TRUE(black(10, 20));
    EXPECT_TRUE(black(30, 20));
    EXPECT_TRUE(black(20, 10));
    EXPECT_TRUE(black(20, 30));
    EXPECT_FALSE(black(20, 20));
}

// A window of ours that takes drops, counting the commands it gets.
class DropWindow : public QWidget, public CDropTarget {
public:
    explicit DropWindow(bool accepts)
        : m_accepts(accepts)
    {
    }
    // Only the query is answered, with 1 if the window accepts. Other commands are recorded and
    // return 0.
    intptr_t OnDragCommand(int id, CDragHelper* helper) override
    {
        commands.push_back(id);
        EXPECT_EQ(helper, &g_DragHelper);
        return id == kDragQueryCommand && m_accepts ? 1 : 0;
    }
    std::vector<int> commands;

private:
    bool m_accepts;
};

TEST(DragHelper, OnlyOurOwnWindowsAreAsked)
{
    DropWindow target(true);
    // Never shown, so no screen position leads to it; it can only be asked as the fallback window.
    DropWindow fallback(false);
    target.setGeometry(100, 100, 200, 150);
    target.show();
    // The window must really be on the screen before it can be looked up by a global position.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));
    g_DragHelper.BeginDrag(QCursor(Qt::DragCopyCursor), QCursor(Qt::ForbiddenCursor));
    g_DragHelper.SetFallbackWindow(&fallback);
    // Over our window: asked, and it takes the drop.
    EXPECT_TRUE(g_DragHelper.DragOver(target.mapToGlobal(QPoint(50, 50))));
    EXPECT_EQ(g_DragHelper.m_target.data(), static_cast<QWidget*>(&target));
    // Where no window of ours is: only the fallback is asked.
    EXPECT_FALSE(g_DragHelper.DragOver(QPoint(5000, 5000)));
    EXPECT_EQ(target.commands, std::vector<int> { kDragQueryCommand });
    EXPECT_EQ(fallback.commands, std::vector<int> { kDragQueryCommand });
    // The last position was refused, so the drop must not go to the window that accepted earlier:
    // it still has only its one query.
    g_DragHelper.Drop(40001);
    EXPECT_EQ(target.commands.size(), 1u);
    // Accepted again, which adds a second query, so the drop's command must come last in the
    // target's list.
    EXPECT_TRUE(g_DragHelper.DragOver(target.mapToGlobal(QPoint(10, 10))));
    g_DragHelper.Drop(40001);
    EXPECT_EQ(target.commands.back(), 40001);
    g_DragHelper.EndDrag();
    EXPECT_EQ(g_DragHelper.m_active, 0u);
    // An override cursor applies to the whole application and would stay on for later tests if
    // EndDrag left one behind.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
