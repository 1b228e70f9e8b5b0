/*
 * Exercises the selection tracker of a design view: selecting by click and band, drawing and
 * erasing its marks, then moving, scaling, rotating and skewing blocks, with Undo behind the
 * edits. The fixture joins a document, a view on it and a command route, so menu commands and
 * mouse events reach the same tracker. Tests either send Qt mouse events at pixels or call the
 * tracker with page coordinates where pixel rounding would spoil the numbers. In the second case
 * the test opens and closes the undo step itself. Results are read from the blocks, the undo
 * stack, the back buffer and the serialized records, whose equality stands for an exact Undo.
 */
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <QTransform>
#include <cmath>
#include <vector>

#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "model/GlyphSeg.h"
#include "model/GroupSeg.h"
#include "model/LineSeg.h"
#include "model/SegArray.h"
#include "platform/Bitmap.h"
#include "platform/CommandRouter.h"
#include "platform/InputState.h"
#include "resources/CommandIds.h"

namespace {

// Returns a raw pointer that the test passes on to AddSeg or AddChild and never deletes. Keeping
// the pointer lets the test read the block's box, matrix and selection flag after an edit.
CGlyphSeg* NewRect(float x1, float y1, float x2, float y2)
{
    auto* glyph = new CGlyphSeg;
    glyph->AddRectangle(x1, y1, x2, y2);
    glyph->AddEnd();
    return glyph;
}

// A shown design view of a 400 by 900 document with the Select tool; mouse input goes through
// real Qt events at page points.
class SegTrackerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Key state outlives a single test, so it is reset here and again in TearDown; a Shift
        // left over from another test would change what a click does.
        ResetKeyStates();
        document.OnNewDocument();
        // Written after OnNewDocument and before OnInitialUpdate, so the view starts up on these
        // page values.
        document.GetPageInfo().m_width = 400;
        document.GetPageInfo().m_height = 900;
        document.GetPageInfo().m_gridSize = 0;
        view.show();
        // The scroll bars' hinted sizes are added on top of 315 by 565, so the bar thickness of
        // the platform style does not eat into the area meant for the page.
        view.resize(315 + view.VerticalScrollBar()->sizeHint().width(),
            565 + view.HorizontalScrollBar()->sizeHint().height());
        view.OnInitialUpdate();
        // Commands run through the router now go to this view alone. The router is a shared
        // instance, so the former provider is kept for TearDown.
        m_previousRoute = CommandRouter::Instance().SetRouteProvider(
            [this] { return std::vector<CCmdTarget*> { &view }; });
        CommandRouter::Instance().RunPosted();
        Repaint();
    }
    void TearDown() override
    {
        // The provider set in SetUp captures this fixture, so it must be replaced before the
        // fixture is destroyed, or the shared router would call into a dead object.
        CommandRouter::Instance().SetRouteProvider(m_previousRoute);
        ResetKeyStates();
    }

    // Forces a paint and returns a reference to the live back buffer. A test that compares with a
    // later state must take copy() first, or it would be looking at the same picture twice.
    const QImage& Repaint()
    {
        view.Invalidate(false);
        view.UpdateWindow();
        return view.BackBuffer().Image();
    }
    // Rounds a page point to a whole pixel. Going back through Doc may therefore give a slightly
    // different page point, which is why MoveDragIsOneUndoStep derives its expected offset from
    // Doc instead of from the page numbers it began with.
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
    // Moves in two stages, through the midpoint and then to the end, so the tracker sees a drag in
    // progress before the release. The modifier keys go with the press and the release; the moves
    // carry none.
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
    // Serializes the document's blocks to bytes. Comparing two results checks the content and
    // order of the blocks at once, without a field by field comparison.
    std::vector<uint8_t> Records()
    {
        std::vector<uint8_t> bytes;
        document.GetSegArray().AppendToBuffer(bytes);
        return bytes;
    }
    CSegTracker& Tracker() { return view.m_segTracker; }

    // Declared before the view because the view is built with its address; members are destroyed
    // in reverse order, so the view also goes before the document it points to.
    CQUORVINXDoc document;
    CQUORVINXView view { &document };
    CommandRouter::RouteProvider m_previousRoute;
};

TEST_F(SegTrackerTest, ClickSelectsThenTogglesTheHandles)
{
    CGlyphSeg* a = NewRect(100, 100, 140, 120);
    CGlyphSeg* b = NewRect(200, 100, 240, 120);
    document.AddSeg(a);
    document.AddSeg(b);
    Click(Pixel(120, 110));
    EXPECT_EQ(Tracker().m_selectedCount, 1);
    EXPECT_EQ(a->m_selected, 1u);
    // The click that selected keeps the squares; the next ones toggle.
    EXPECT_EQ(Tracker().m_handleMode, kHandleModeScale);
    Click(Pixel(120, 110));
    EXPECT_EQ(Tracker().m_handleMode, kHandleModeRotate);
    Click(Pixel(120, 110));
    EXPECT_EQ(Tracker().m_handleMode, kHandleModeScale);
    // Shift adds; Shift on a selected block leaves the count.
    Click(Pixel(220, 110), Qt::ShiftModifier);
    EXPECT_EQ(Tracker().m_selectedCount, 2);
    Click(Pixel(220, 110), Qt::ShiftModifier);
    EXPECT_EQ(Tracker().m_selectedCount, 2);
    // Empty space deselects.
    Click(Pixel(300, 400));
    EXPECT_EQ(Tracker().m_selectedCount, 0);
    // The OR of both flags is zero exactly when neither block is still marked, so this checks the
    // flags on the blocks as well as the tracker's count.
    EXPECT_EQ(a->m_selected | b->m_selected, 0u);
}

TEST_F(SegTrackerTest, SelectingASelectedBlockCountsItOnce)
{
    CGlyphSeg* a = NewRect(100, 100, 140, 120);
    document.AddSeg(a);
    // No mouse handler is involved in a direct SelectSeg call, so the test brackets the undo step
    // by hand.
    view.GetUndoStack().BeginUndoStep();
    Tracker().SelectSeg(a);
    Tracker().SelectSeg(a);
    view.GetUndoStack().EndUndoStep();
    EXPECT_EQ(Tracker().m_selectedCount, 1);
    // The count of glyph blocks is kept beside the total, so a second SelectSeg must leave both at
    // 1.
    EXPECT_EQ(Tracker().m_glyphCount, 1);
}

TEST_F(SegTrackerTest, RubberBandSelectsBlocksStrictlyInside)
{
    struct Case {
        float left, top, right, bottom;
        bool selected;
    } cases[] = {
        { 90, 90, 150, 130, true }, { 100, 90, 150, 130, false }, // touches the left edge
        { 90, 90, 140, 130, false }, // touches the right edge
        { 90, 90, 130, 130, false }, // cuts the block
    };
    // The bands run from 90 to 130 vertically, clear of the block's 100 to 120 in each case, so
    // the left and right edges alone decide. A band edge equal to the block's edge does not count
    // as inside.
    CGlyphSeg* a = NewRect(100, 100, 140, 120);
    document.AddSeg(a);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        // Clears the result of the previous case; otherwise a block selected by the first band
        // would still be marked when a later band should miss it.
        Tracker().DeselectAll(nullptr, true);
        Tracker().SelectInRect(CFloatRect(c.left, c.top, c.right, c.bottom));
        EXPECT_EQ(a->m_selected != 0, c.selected);
    }
    // And by the mouse: a band around the block.
    Tracker().DeselectAll(nullptr, true);
    Drag(Pixel(80, 80), Pixel(160, 140));
    EXPECT_EQ(a->m_selected, 1u);
    EXPECT_EQ(Tracker().m_selectedCount, 1);
}

TEST_F(SegTrackerTest, BandFromEmptySpaceIsOneUndoStep)
{
    CGlyphSeg* a = NewRect(100, 100, 140, 120);
    CGlyphSeg* b = NewRect(200, 100, 240, 120);
    document.AddSeg(a);
    document.AddSeg(b);
    Click(Pixel(120, 110));
    ASSERT_EQ(a->m_selected, 1u);
    // A deep copy taken while block a is selected; the last check needs the picture with these
    // marks after the band has come and gone.
    const QImage selectedA = Repaint().copy();
    // The press on empty space clears the selection, the release selects what the band holds.
    const int steps = view.GetUndoStack().GetSize();
    Drag(Pixel(180, 80), Pixel(260, 140));
    // Clearing a and selecting b happen at different mouse events, press and release, yet share
    // one step, so a single Undo has to reverse both.
    EXPECT_EQ(view.GetUndoStack().GetSize(), steps + 1);
    EXPECT_EQ(a->m_selected, 0u);
    EXPECT_EQ(b->m_selected, 1u);
    ASSERT_TRUE(CommandRouter::Instance().Execute(ID_EDIT_UNDO));
    EXPECT_EQ(view.GetUndoStack().GetSize(), steps);
    EXPECT_EQ(a->m_selected, 1u);
    EXPECT_EQ(b->m_selected, 0u);
    EXPECT_EQ(Tracker().m_selectedCount, 1);
    EXPECT_EQ(Repaint(), selectedA) << "the marks of the selection before the band";
}

TEST_F(SegTrackerTest, MarksDrawnAndErasedLeaveThePicture)
{
    document.AddSeg(NewRect(100, 100, 140, 120));
    const QImage before = Repaint().copy();
    ASSERT_TRUE(CommandRouter::Instance().Execute(ID_EDIT_SELECT_ALL));
    // Read without a repaint: the command itself must have drawn the marks into the back buffer.
    EXPECT_NE(view.BackBuffer().Image(), before);
    // A band and a move preview drawn and taken back.
    Drag(Pixel(300, 400), Pixel(320, 420));
    Tracker().HideHandles(nullptr);
    // Again no repaint in between. What was drawn and erased directly on the buffer must have put
    // each pixel back, since a fresh paint would cover up leftovers.
    EXPECT_EQ(view.BackBuffer().Image(), before);
    Tracker().ShowHandles(nullptr);
    // The paint draws the same marks.
    const QImage shown = view.BackBuffer().Image().copy();
    EXPECT_EQ(Repaint(), shown);
}

TEST_F(SegTrackerTest, SelectAllDeleteAndUndoRestoreTheRecords)
{
    document.AddSeg(NewRect(100, 100, 140, 120));
    auto* line = new CLineSeg;
    line->m_start = { 10, 10 };
    line->m_end = { 60, 30 };
    // The end points are assigned directly to the fields, so the box has to be recalculated before
    // the line joins the document.
    line->RecalcBox();
    document.AddSeg(line);
    auto* group = new CGroupSeg;
    group->AddChild(NewRect(200, 200, 220, 230));
    document.AddSeg(group);
    const std::vector<uint8_t> before = Records();
    ASSERT_FALSE(CommandRouter::Instance().Update(ID_EDIT_CLEAR).m_bEnabled);
    ASSERT_TRUE(CommandRouter::Instance().Execute(ID_EDIT_SELECT_ALL));
    // The group counts as one selected block whatever it holds: glyph, line and group make 3.
    EXPECT_EQ(Tracker().m_selectedCount, 3);
    ASSERT_TRUE(CommandRouter::Instance().Update(ID_EDIT_CLEAR).m_bEnabled);
    const int steps = view.GetUndoStack().GetSize();
    ASSERT_TRUE(CommandRouter::Instance().Execute(ID_EDIT_CLEAR));
    EXPECT_EQ(document.GetSegArray().GetSize(), 0);
    EXPECT_EQ(view.GetUndoStack().GetSize(), steps + 1);
    ASSERT_TRUE(CommandRouter::Instance().Execute(ID_EDIT_UNDO));
    EXPECT_EQ(Records(), before);
    // Undo brings back the selection together with the deleted blocks, so the user can repeat the
    // command at once.
    EXPECT_EQ(Tracker().m_selectedCount, 3);
}

TEST_F(SegTrackerTest, MoveDragIsOneUndoStep)
{
    CGlyphSeg* a = NewRect(100, 100, 140, 120);
    document.AddSeg(a);
    Click(Pixel(120, 110));
    const std::vector<uint8_t> before = Records();
    const QPoint from = Pixel(120, 110);
    const QPoint to = from + QPoint(30, 20);
    // Read after the click that selects, so the step counted below belongs to the drag alone.
    const int steps = view.GetUndoStack().GetSize();
    Drag(from, to);
    const FloatPoint d0 = Doc(from);
    const FloatPoint d1 = Doc(to);
    EXPECT_NEAR(a->m_box.left, 100 + (d1.x - d0.x), 1e-3);
    EXPECT_NEAR(a->m_box.top, 100 + (d1.y - d0.y), 1e-3);
    EXPECT_EQ(view.GetUndoStack().GetSize(), steps + 1);
    ASSERT_TRUE(CommandRouter::Instance().Execute(ID_EDIT_UNDO));
    EXPECT_EQ(Records(), before);
}

// Scale handles: each handle dragged by a page offset gives the box of a scaling about the
// opposite side or corner.
TEST_F(SegTrackerTest, ScaleHandlesByTable)
{
    // Handles are numbered row by row: 1 to 3 along the top, 4 and 5 at the left and right middle,
    // 6 to 8 along the bottom. Each offset equals the box's width of 40 or height of 20, so it
    // doubles that side. For handle 8, x becomes 2x - 100, which keeps 100 and takes 140 to 180.
    // In the last row the ratios are 2 and 1; the smaller wins and the box stays as it is.
    struct Case {
        int handle;
        float hx, hy; // handle position as a fraction of the box
        float dx, dy; // page offset of the drag
        QTransform expected; // over the box 100,100 - 140,120
    } cases[] = {
        { 8, 1, 1, 40, 20, QTransform(2, 0, 0, 2, -100, -100) },
        { 1, 0, 0, -40, -20, QTransform(2, 0, 0, 2, -140, -120) },
        { 3, 1, 0, 40, -20, QTransform(2, 0, 0, 2, -100, -120) },
        { 6, 0, 1, -40, 20, QTransform(2, 0, 0, 2, -140, -100) },
        { 5, 1, 0.5f, 40, 0, QTransform(2, 0, 0, 1, -100, 0) },
        { 4, 0, 0.5f, -40, 0, QTransform(2, 0, 0, 1, -140, 0) },
        { 7, 0.5f, 1, 0, 20, QTransform(1, 0, 0, 2, 0, -100) },
        { 2, 0.5f, 0, 0, -20, QTransform(1, 0, 0, 2, 0, -120) },
        // Corners keep the proportions: the smaller ratio wins.
        { 8, 1, 1, 40, 0, QTransform(1, 0, 0, 1, 0, 0) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle);
        // Each row starts with an empty undo history and one fresh block, so the scaling of an
        // earlier row cannot carry over.
        view.GetUndoStack().RemoveAll();
        document.GetSegArray().DeleteAll();
        CGlyphSeg* a = NewRect(100, 100, 140, 120);
        document.AddSeg(a);
        Tracker().DeselectAll(nullptr, true);
        view.GetUndoStack().BeginUndoStep();
        Tracker().SelectSeg(a);
        view.GetUndoStack().EndUndoStep();
        // Page units per pixel, so 8 * s is 8 pixels on the page. Handle 3, for example, lies at x
        // = 140 + 8s and y = 100 - 8s, while a fraction of 0.5 stays on the box's middle without
        // an offset.
        const float s = static_cast<float>(view.GetScale());
        // The handles lie 8 pixels outside the box.
        const float hx = 100 + 40 * c.hx + (c.hx == 0 ? -8 * s : c.hx == 1 ? 8 * s : 0);
        const float hy = 100 + 20 * c.hy + (c.hy == 0 ? -8 * s : c.hy == 1 ? 8 * s : 0);
        int mode = 0;
        // Starts at a number that is no handle, so a hit test that reports success without setting
        // it fails the check below.
        int handle = -1;
        ASSERT_TRUE(Tracker().HitBoxHandle(hx, hy, &mode, &handle));
        ASSERT_EQ(handle, c.handle);
        const int steps = view.GetUndoStack().GetSize();
        // Page points, exactly: pixels would round the offsets.
        view.GetUndoStack().BeginUndoStep();
        ASSERT_EQ(Tracker().OnLButtonDown(MK_LBUTTON, hx, hy), 1);
        ASSERT_EQ(Tracker().m_state, kTrackHandleDrag);
        // The press lies 8 pixels off the box, yet the expected box changes by the bare offset.
        // The tracker must therefore measure from the press point and not from the box's edge.
        Tracker().OnMouseMove(MK_LBUTTON, hx + c.dx, hy + c.dy);
        Tracker().OnLButtonUp(0, hx + c.dx, hy + c.dy);
        view.GetUndoStack().EndUndoStep();
        const QRectF want = c.expected.mapRect(QRectF(100, 100, 40, 20));
        EXPECT_NEAR(a->m_box.left, want.left(), 1e-3);
        EXPECT_NEAR(a->m_box.top, want.top(), 1e-3);
        EXPECT_NEAR(a->m_box.right, want.right(), 1e-3);
        EXPECT_NEAR(a->m_box.bottom, want.bottom(), 1e-3);
        // Holds for the last row too: a completed handle drag counts as a step even where the box
        // ends up unchanged.
        EXPECT_EQ(view.GetUndoStack().GetSize(), steps + 1);
    }
}

// Dragging a corner across the opposite one mirrors the block, and Undo takes exactly that
// mirroring back.
TEST_F(SegTrackerTest, CrossedCornerDragMirrorsAndUndoes)
{
    CGlyphSeg* a = NewRect(100, 100, 140, 120);
    document.AddSeg(a);
    const std::vector<uint8_t> before = Records();
    view.GetUndoStack().BeginUndoStep();
    Tracker().SelectSeg(a);
    view.GetUndoStack().EndUndoStep();
    view.GetUndoStack().BeginUndoStep();
    // The marks come off before the block changes and go back after Recalc has brought the
    // tracker's box up to date; in another order they would be drawn or erased at the wrong place.
    Tracker().HideHandles(nullptr);
    // Corner 8 dragged to 40, 20 left and above corner 1: the box is mirrored in both axes.
    Tracker().ScaleSelection(CFloatRect(100, 100, 140, 120), CFloatRect(100, 100, 60, 80), false);
    Tracker().Recalc(nullptr);
    Tracker().ShowHandles(nullptr);
    view.GetUndoStack().EndUndoStep();
    // Maps x to 200 - x and y to 200 - y, so the box 100,100 - 140,120 becomes 60,80 - 100,100.
    // mapRect returns its edges in ascending order, and the block's box must be in that order as
    // well.
    const QTransform mirror(-1, 0, 0, -1, 200, 200);
    const QRectF want = mirror.mapRect(QRectF(100, 100, 40, 20));
    EXPECT_NEAR(a->m_box.left, want.left(), 1e-3);
    EXPECT_NEAR(a->m_box.top, want.top(), 1e-3);
    EXPECT_NEAR(a->m_box.right, want.right(), 1e-3);
    EXPECT_NEAR(a->m_box.bottom, want.bottom(), 1e-3);
    // The box alone cannot tell a mirrored block from one merely moved; the negative diagonal of
    // the matrix can.
    EXPECT_LT(a->m_matrix.m11, 0);
    EXPECT_LT(a->m_matrix.m22, 0);
    // Selecting and mirroring were two steps, so two Undos lead back to the start.
    ASSERT_TRUE(CommandRouter::Instance().Execute(ID_EDIT_UNDO));
    ASSERT_TRUE(CommandRouter::Instance().Execute(ID_EDIT_UNDO));
    EXPECT_EQ(Records(), before);
}

// Rotation about the pivot and skewing through the rotate marks, against QTransform.
TEST_F(SegTrackerTest, RotateAboutThePivot)
{
    CGlyphSeg* a = NewRect(100, 100, 140, 120);
    document.AddSeg(a);
    view.GetUndoStack().BeginUndoStep();
    Tracker().SelectSeg(a);
    view.GetUndoStack().EndUndoStep();
    // Set directly instead of by a second click on the block, which would bring pixels and another
    // event into the test.
    Tracker().m_handleMode = kHandleModeRotate;
    const FloatPoint pivot = Tracker().m_pivot;
    ASSERT_FLOAT_EQ(pivot.x, 120);
    ASSERT_FLOAT_EQ(pivot.y, 110);
    // Corner 8 taken a quarter turn about the pivot.
    const float s = static_cast<float>(view.GetScale());
    const float hx = 140 + 8 * s;
    const float hy = 120 + 8 * s;
    int mode = 0;
    int handle = -1;
    ASSERT_TRUE(Tracker().HitBoxHandle(hx, hy, &mode, &handle));
    ASSERT_EQ(handle, 8);
    // A quarter turn takes an offset (dx, dy) from the pivot to (-dy, dx). Corner 8 is gripped at
    // (20 + 8s, 10 + 8s), so the pointer ends at (-(10 + 8s), 20 + 8s), the same distance from the
    // pivot.
    const float tx = pivot.x - (hy - pivot.y);
    const float ty = pivot.y + (hx - pivot.x);
    const int steps = view.GetUndoStack().GetSize();
    view.GetUndoStack().BeginUndoStep();
    ASSERT_EQ(Tracker().OnLButtonDown(MK_LBUTTON, hx, hy), 1);
    ASSERT_EQ(Tracker().m_state, kTrackHandleDrag);
    Tracker().OnMouseMove(MK_LBUTTON, tx, ty);
    Tracker().OnLButtonUp(0, tx, ty);
    view.GetUndoStack().EndUndoStep();
    QTransform rotation;
    // QTransform applies the call written last first: the pivot moves to the origin, the turn
    // follows, then the pivot moves back. The box comes out as 110,90 - 130,130.
    rotation.translate(pivot.x, pivot.y);
    rotation.rotate(90);
    rotation.translate(-pivot.x, -pivot.y);
    const QRectF want = rotation.mapRect(QRectF(100, 100, 40, 20));
    EXPECT_NEAR(a->m_box.left, want.left(), 1e-2);
    EXPECT_NEAR(a->m_box.top, want.top(), 1e-2);
    EXPECT_NEAR(a->m_box.right, want.right(), 1e-2);
    EXPECT_NEAR(a->m_box.bottom, want.bottom(), 1e-2);
    // The matrix takes the corner where the pointer went.
    FloatPoint corner { 140, 120 };
    // A turn the other way would give the same box, so one corner is followed as well: 140,120 has
    // to land on 110,130, where the opposite turn would put it on 130,90.
    a->m_matrix.TransformPoint(corner);
    const QPointF expected = rotation.map(QPointF(140, 120));
    EXPECT_NEAR(corner.x, expected.x(), 1e-2);
    EXPECT_NEAR(corner.y, expected.y(), 1e-2);
    EXPECT_EQ(view.GetUndoStack().GetSize(), steps + 1);
}

// UnRotate records the block before it turns it: Undo gives the rotated block back.
TEST_F(SegTrackerTest, UnRotateIsUndone)
{
    CGlyphSeg* a = NewRect(100, 100, 140, 120);
    document.AddSeg(a);
    view.GetUndoStack().BeginUndoStep();
    Tracker().SelectSeg(a);
    // MakeRotationAboutPoint returns a pointer that the caller has to free, hence the unique_ptr.
    std::unique_ptr<CMatrix> turn(MakeRotationAboutPoint(120, 110, 30));
    Tracker().TransformSelection(*turn);
    view.GetUndoStack().EndUndoStep();
    const std::vector<uint8_t> rotated = Records();
    // A copy, because UnRotate changes the block's own box.
    const CFloatRect rotatedBox = a->m_box;
    view.GetUndoStack().BeginUndoStep();
    Tracker().UnRotate();
    view.GetUndoStack().EndUndoStep();
    EXPECT_NEAR(a->m_box.right - a->m_box.left, 40, 1e-2);
    EXPECT_NEAR(a->m_box.bottom - a->m_box.top, 20, 1e-2);
    ASSERT_TRUE(CommandRouter::Instance().Execute(ID_EDIT_UNDO));
    // Compared exactly, without a tolerance, so Undo has to restore the stored values; turning
    // back by calculation could leave rounding errors. The pointer is still used here, so Undo
    // must also keep the same block object.
    EXPECT_EQ(a->m_box, rotatedBox);
    EXPECT_EQ(Records(), rotated);
}

} // namespace

namespace {

// The middle marks of the rotate mode skew the block so that the dragged side follows the
// pointer and the opposite side stays; Undo gives the records back.
TEST_F(SegTrackerTest, SkewByTheMiddleMarks)
{
    struct Case {
        int handle;
        float dx, dy; // pointer offset from the mark
    } cases[] = { { 7, 10, 0 }, { 2, -10, 0 }, { 5, 0, 10 }, { 4, 0, -10 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle);
        view.GetUndoStack().RemoveAll();
        document.GetSegArray().DeleteAll();
        CGlyphSeg* a = NewRect(100, 100, 140, 120);
        document.AddSeg(a);
        const std::vector<uint8_t> before = Records();
        Tracker().DeselectAll(nullptr, true);
        view.GetUndoStack().BeginUndoStep();
        Tracker().SelectSeg(a);
        view.GetUndoStack().EndUndoStep();
        Tracker().m_handleMode = kHandleModeRotate;
        const float s = static_cast<float>(view.GetScale());
        // Left and right marks are gripped at the box's middle height, top and bottom ones at its
        // middle width. The top mark is taken 9 pixels outside the box, the others 8.
        const float hx = c.handle == 4 ? 100 - 8 * s : c.handle == 5 ? 140 + 8 * s : 120;
        const float hy = c.handle == 2 ? 100 - 8 * s - s : c.handle == 7 ? 120 + 8 * s : 110;
        int mode = 0;
        int handle = -1;
        ASSERT_TRUE(Tracker().HitBoxHandle(hx, hy, &mode, &handle));
        ASSERT_EQ(handle, c.handle);
        view.GetUndoStack().BeginUndoStep();
        ASSERT_EQ(Tracker().OnLButtonDown(MK_LBUTTON, hx, hy), 1);
        Tracker().OnMouseMove(MK_LBUTTON, hx + c.dx, hy + c.dy);
        Tracker().OnLButtonUp(0, hx + c.dx, hy + c.dy);
        view.GetUndoStack().EndUndoStep();
        // The shear that takes the mark's line along with the pointer about the centre.
        const float tx = c.dx == 0 ? 0 : c.dx / (hy - 110);
        // For handles 2 and 7, hx is exactly 120, so dividing would give 0 / 0 and a NaN matrix;
        // the test for a zero offset avoids that, as it does for tx, where hy is 110 for handles 4
        // and 5.
        const float ty = c.dy == 0 ? 0 : c.dy / (hx - 120);
        // Shears about the centre 120,110: x gains tx * (y - 110) and y gains ty * (x - 120). With
        // s = 1, handle 7 gives tx = 10 / 18, so the bottom edge shifts by about 5.56 to the
        // right, the top edge by as much to the left, and the box spans about 94.44 to 145.56.
        const QTransform shear(1, ty, tx, 1, -110 * tx, -120 * ty);
        const QRectF want = shear.mapRect(QRectF(100, 100, 40, 20));
        EXPECT_NEAR(a->m_box.left, want.left(), 1e-2);
        EXPECT_NEAR(a->m_box.top, want.top(), 1e-2);
        EXPECT_NEAR(a->m_box.right, want.right(), 1e-2);
        EXPECT_NEAR(a->m_box.bottom, want.bottom(), 1e-2);
        ASSERT_TRUE(CommandRouter::Instance().Execute(ID_EDIT_UNDO));
        // The records were taken before the block was selected, yet one Undo, which takes back
        // just the skew, must match them. The selection therefore must not show in the records.
        EXPECT_EQ(Records(), before);
    }
}

} // namespace

namespace {

// A group scaled by the handles takes its children along: their records change with it, and
// Undo gives them back.
TEST_F(SegTrackerTest, ScalingAGroupScalesItsChildren)
{
    auto* group = new CGroupSeg;
    CGlyphSeg* child = NewRect(100, 100, 140, 120);
    group->AddChild(child);
    auto* line = new CLineSeg;
    line->m_start = { 100, 130 };
    line->m_end = { 140, 130 };
    line->RecalcBox();
    group->AddChild(line);
    document.AddSeg(group);
    const std::vector<uint8_t> before = Records();
    view.GetUndoStack().BeginUndoStep();
    Tracker().SelectSeg(group);
    Tracker().HideHandles(nullptr);
    // Copied before the scaling, since Recalc updates the tracker's own box. The target rectangle
    // and the expected matrix are both built from this copy, so they agree whatever the group's
    // exact box is.
    const CFloatRect box = Tracker().m_box;
    Tracker().ScaleSelection(box,
        CFloatRect(
            box.left, box.top, box.left + 2 * (box.right - box.left), box.top + 2 * (box.bottom - box.top)),
        false);
    Tracker().Recalc(nullptr);
    Tracker().ShowHandles(nullptr);
    view.GetUndoStack().EndUndoStep();
    // Doubles about the top left corner of the group's box. With that corner at 100,100, the
    // child's corner 140,120 goes to 180,140 and the line's end 140,130 to 180,160.
    const QTransform doubled(2, 0, 0, 2, -box.left, -box.top);
    const QRectF want = doubled.mapRect(QRectF(100, 100, 40, 20));
    EXPECT_NEAR(child->m_box.right, want.right(), 1e-2);
    EXPECT_NEAR(child->m_box.bottom, want.bottom(), 1e-2);
    const QPointF end = doubled.map(QPointF(140, 130));
    EXPECT_NEAR(line->MappedEnd().x, end.x(), 1e-2);
    EXPECT_NEAR(line->MappedEnd().y, end.y(), 1e-2);
    // Without this, the comparison after Undo would also pass if the records had never reflected
    // the scaled children.
    EXPECT_NE(Records(), before);
    ASSERT_TRUE(CommandRouter::Instance().Execute(ID_EDIT_UNDO));
    EXPECT_EQ(Records(), before);
}

} // namespace

namespace {

// In the rotate mode every pixel of a drawn mark answers to a handle (the hit boxes cover the
// corner arcs, the skew bars and the pivot), and a click beside the marks answers to none.
TEST_F(SegTrackerTest, RotateMarksAnswerWhereverTheyAreDrawn)
{
    CGlyphSeg* a = NewRect(100, 100, 300, 250);
    document.AddSeg(a);
    view.GetUndoStack().BeginUndoStep();
    Tracker().SelectSeg(a);
    view.GetUndoStack().EndUndoStep();
    Tracker().HideHandles(nullptr);
    // Switched while the marks are hidden, so the first picture holds none of them and ShowHandles
    // then draws those of the rotate mode.
    Tracker().m_handleMode = kHandleModeRotate;
    const QImage without = Repaint().copy();
    Tracker().ShowHandles(nullptr);
    const QImage with = view.BackBuffer().Image().copy();
    const QRect block = QRect(Pixel(100, 100), Pixel(300, 250)).adjusted(-2, -2, 2, 2);
    const QPoint pivot = Pixel(Tracker().m_pivot.x, Tracker().m_pivot.y);
    int marks = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x) {
            // A pixel that differs between the two pictures belongs to a mark; no drawing code or
            // mark shape has to be known here.
            if (with.pixel(x, y) == without.pixel(x, y))
                continue;
            // The block's own marks lie on it; the pivot's mark stands in its middle.
            const bool onPivot = std::abs(x - pivot.x()) <= 8 && std::abs(y - pivot.y()) <= 8;
            if (block.contains(x, y) && !onPivot)
                continue;
            ++marks;
            const FloatPoint p = Doc(QPoint(x, y));
            int mode = 0;
            int handle = -1;
            EXPECT_TRUE(Tracker().HitBoxHandle(p.x, p.y, &mode, &handle))
                << "pixel " << x << "," << y;
        }
    // Guards the loop above, which would pass without checking anything if no marks had been
    // drawn.
    EXPECT_GT(marks, 150);
    const float s = static_cast<float>(view.GetScale());
    int mode = 0;
    int handle = -1;
    // This point lies 30 pixels left of the box, well beyond the line of marks, and at a height of
    // 130, away from the corners at 100 and 250 and the middle at 175.
    EXPECT_FALSE(Tracker().HitBoxHandle(100 - 30 * s, 130, &mode, &handle));
}

} // namespace
