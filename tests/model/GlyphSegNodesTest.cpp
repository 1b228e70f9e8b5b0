/*
 * Exercises node editing of a glyph outline: hit tests, selection, feedback drawing, snapping and
 * dragging of nodes, handles and curves. The fixture puts one two-contour shape into node mode on
 * a small off-screen view, and the tests then address its points by their index in the shape
 * table. Hit tests leave their pick in the glyph's node-edit state, which the drag and drawing
 * calls read afterwards, so a pick or a selection has to come first. Snapping reads the mouse
 * position from the global drag state instead of its arguments, so those tests set that state
 * themselves.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <vector>

#include "model/Bezier.h"
#include "model/DesignView.h"
#include "model/GlyphSeg.h"
#include "model/SegUndoRecords.h"
#include "platform/Bitmap.h"
#include "platform/DeviceContext.h"
#include "resources/CommandIds.h"

namespace {

// View with a real back buffer, so that the tests can compare pixels as well as point data.
class NodeView : public CDesignViewServices {
public:
    NodeView()
    {
        ResizeBackBuffer(200, 200);
        // A point lands at pixel 4 * x + 20, 4 * y + 20. The shape spans x from -5 to 40 and so
        // pixels 0 to 180, inside the 200-pixel buffer.
        SetViewMatrix(CMatrix(4, 0, 0, 4, 20, 20));
        m_currentTool = ID_TOOL_NODE;
    }
    // Outline units per pixel, the inverse of the matrix's factor 4. Keep the two in step.
    double GetScale() const override { return 0.25; }
};

struct Pt {
    float x;
    float y;
    uint8_t flag;
};

void Add(CGlyphSeg& g, const std::vector<Pt>& points)
{
    for (const Pt& p : points)
        g.AddPoint(p.x, p.y, p.flag);
    // The end record goes after the listed points, so indices in the table are also indices in the
    // glyph.
    g.AddEnd();
}

// A closed contour of a line and two cubics, and an open polyline.
const std::vector<Pt> kShape = { { 0, 0, 17 }, { 20, 0, 1 }, { 25, 5, 0 }, { 25, 15, 0 }, { 20, 20, 1 },
    { 5, 25, 0 }, { -5, 10, 0 }, { 0, 0, 65 }, { 30, 30, 17 }, { 35, 30, 1 }, { 40, 35, 33 } };

OutlinePoint At(const CGlyphSeg& g, int i)
{
    return g.Points()[i];
}

class GlyphNodes : public ::testing::Test {
protected:
    void SetUp() override
    {
        Add(glyph, kShape);
        // A fatal failure in SetUp keeps the test body from running, so no test works on a glyph
        // outside node mode.
        ASSERT_TRUE(glyph.EnterMode(SEG_MODE_NODE, &view));
    }
    // Declared before the glyph and so destroyed after it: the view given to EnterMode outlives
    // the glyph.
    NodeView view;
    CGlyphSeg glyph;
};

TEST_F(GlyphNodes, HitTestsFindNodesControlPointsAndSegments)
{
    int kind = -1;
    // A closing point is found as its start, which comes first.
    EXPECT_EQ(glyph.FindNodeAt(&view, 0.2f, 0.1f, kind), 0);
    EXPECT_EQ(kind, CGlyphSeg::NODE_UNSELECTED);
    // Selecting the closing point, index 7, marks the start instead; the closing point's own flag
    // stays 65.
    glyph.SelectNode(nullptr, 7);
    EXPECT_EQ(At(glyph, 0).flag, 17 | OF_SELECTED);
    EXPECT_EQ(At(glyph, 7).flag, 65);
    // With one node selected its control points come first: the start's incoming pair is the
    // closing cubic's.
    EXPECT_EQ(glyph.FindNodeAt(&view, -5, 10, kind), 6);
    EXPECT_EQ(kind, CGlyphSeg::NODE_SECOND_CONTROL);
    EXPECT_EQ(glyph.FindNodeAt(&view, 0, 0, kind), 0);
    EXPECT_EQ(kind, CGlyphSeg::NODE_SELECTED);
    EXPECT_EQ(glyph.FindNodeAt(&view, 10, 10, kind), -1);
    EXPECT_EQ(kind, CGlyphSeg::NODE_MISS);
    EXPECT_EQ(glyph.HitTestSegment(&view, 10, 0.2f), PICKED_LINE);
    // A segment is named by the index of its end point: 1 for the line from point 0, 4 for the
    // cubic whose controls are 2 and 3.
    EXPECT_EQ(glyph.NodeEdit().currentNode, 1);
    // The hit at x = 10 lies halfway along the line from 0 to 20.
    EXPECT_NEAR(glyph.NodeEdit().pickedParameter, 0.5, 1e-5);
    // At t = 0.5 this cubic passes (190 / 8, 80 / 8) = (23.75, 10), so the hit is a quarter unit
    // off the curve.
    EXPECT_EQ(glyph.HitTestSegment(&view, 23.5f, 10), PICKED_CURVE);
    EXPECT_EQ(glyph.NodeEdit().currentNode, 4);
}

// A hit at a segment's very start picks nothing, so it leaves no mark behind.
TEST_F(GlyphNodes, AHitAtASegmentsStartIsNoPick)
{
    EXPECT_EQ(glyph.HitTestSegment(&view, 30, 30), 0);
    // A negative parameter stands for no pick; DrawPickedPoint must then leave the pixels alone.
    EXPECT_LT(glyph.NodeEdit().pickedParameter, 0);
    const QImage before = view.BackBuffer().Image();
    auto dc = view.GetDC();
    glyph.DrawPickedPoint(*dc, view.GetViewMatrix());
    EXPECT_EQ(view.BackBuffer().Image(), before);
}

TEST_F(GlyphNodes, BandSelectionAddsOnlyUnselectedNodesAndNoClosingPoints)
{
    CUndoStack& stack = view.GetUndoStack();
    // Selected before the undo step opens, so undoing both steps later still leaves node 1
    // selected.
    glyph.SelectNode(nullptr, 1);
    stack.BeginUndoStep();
    glyph.SelectNodesInRect(&view, -1, -1, 21, 21);
    stack.EndUndoStep();
    EXPECT_EQ(glyph.m_selectedNodes, 3);
    EXPECT_EQ(At(glyph, 7).flag, 65);
    // Nodes 0 and 4 were added: two records.
    ASSERT_EQ(stack.GetSize(), 1);
    EXPECT_EQ(stack.GetStep(-1)->GetSize(), 2);

    // Clearing records the state and each deselected node.
    stack.BeginUndoStep();
    glyph.ShowNodeSelection(&view, true);
    stack.EndUndoStep();
    // One record for the state and three for the nodes 0, 1 and 4.
    EXPECT_EQ(stack.GetStep(-1)->GetSize(), 4);
    EXPECT_EQ(glyph.m_selectedNodes, 0);
    ASSERT_TRUE(stack.UndoLastStep(&view));
    EXPECT_EQ(glyph.m_selectedNodes, 3);
    ASSERT_TRUE(stack.UndoLastStep(&view));
    EXPECT_EQ(At(glyph, 0).flag, 17);
    EXPECT_EQ(At(glyph, 1).flag, 1 | OF_SELECTED);
}

// Every piece of feedback is exclusive-or: drawn twice it leaves the picture as it was.
TEST_F(GlyphNodes, FeedbackDrawnTwiceLeavesTheViewUnchanged)
{
    // The loop below demands that each function draws something, so a node is selected and a curve
    // is picked first.
    glyph.SelectNode(nullptr, 4);
    ASSERT_EQ(glyph.HitTestSegment(&view, 23.5f, 10), PICKED_CURVE);
    {
        auto dc = view.GetDC();
        dc->SetROP2(R2_COPYPEN);
        glyph.DrawOutline(*dc, view.GetViewMatrix(), nullptr);
    }
    const QImage before = view.BackBuffer().Image();
    using Draw = void (CGlyphSeg::*)(DeviceContext&, const CMatrix*);
    for (Draw draw :
        { &CGlyphSeg::DrawNodeFeedback, &CGlyphSeg::DrawSelectedSegments, &CGlyphSeg::DrawSegmentDragFeedback,
            &CGlyphSeg::DrawPickedCurveArms, &CGlyphSeg::DrawContourMoveFeedback }) {
        auto dc = view.GetDC();
        (glyph.*draw)(*dc, view.GetViewMatrix());
        EXPECT_NE(view.BackBuffer().Image(), before);
        (glyph.*draw)(*dc, view.GetViewMatrix());
        EXPECT_EQ(view.BackBuffer().Image(), before);
    }
    glyph.ShowNodeSelection(&view, false);
    EXPECT_NE(view.BackBuffer().Image(), before);
    glyph.ShowNodeSelection(&view, false);
    EXPECT_EQ(view.BackBuffer().Image(), before);
}

// Shift snaps the one selected node by thirds of its neighbours' distance.
TEST_F(GlyphNodes, ShiftSnapsANodeToItsNeighbours)
{
    glyph.SelectNode(nullptr, 9);
    struct Case {
        float mouse;
        float expected;
    } cases[] = { { 31, 30 }, { 35, 35 }, { 39.5f, 40 } };
    for (const Case& c : cases) {
        // Node 9 lies between x = 30 and x = 40. Mouse 31 is in the first third and gives 30, 35
        // is in the middle one and gives the midpoint, 39.5 is in the last and gives 40.
        g_SegDragState.last = { c.mouse, 31 };
        glyph.MoveSelectedNodes(0, 0, 0x4);
        EXPECT_EQ(At(glyph, 9).x, c.expected) << c.mouse;
    }
    // The start of a closed contour snaps between the last node and the first after it.
    CGlyphSeg square;
    Add(square, { { 0, 0, 17 }, { 30, 0, 1 }, { 30, 30, 1 }, { 0, 30, 1 }, { 0, 0, 65 } });
    square.SelectNode(nullptr, 0);
    // The neighbours are (0, 30) and (30, 0). Both 14 and 16 fall into the middle third, so both
    // coordinates become 15.
    g_SegDragState.last = { 14, 16 };
    square.MoveSelectedNodes(0, 0, 0x4);
    EXPECT_EQ(At(square, 0).x, 15);
    EXPECT_EQ(At(square, 0).y, 15);
    // The closing point has to follow its start, or the contour would come apart.
    EXPECT_EQ(At(square, 4).x, 15);
}

TEST_F(GlyphNodes, MovingAStartCarriesItsClosingPointAndControls)
{
    glyph.SelectNode(nullptr, 0);
    glyph.MoveSelectedNodes(1, 2, 0);
    // Point 6 is the control point arriving at the closing point 7. The start's other side is a
    // line, so no control follows there.
    for (int i : { 0, 6, 7 }) {
        EXPECT_EQ(At(glyph, i).x, kShape[static_cast<size_t>(i)].x + 1) << i;
        EXPECT_EQ(At(glyph, i).y, kShape[static_cast<size_t>(i)].y + 2) << i;
    }
    EXPECT_EQ(At(glyph, 1).x, 20);
}

TEST_F(GlyphNodes, ShiftTurnsTheOppositeHandleKeepingItsLength)
{
    glyph.SelectNode(nullptr, 4);
    // Incoming handle (25, 15) moved to (20, 15): the outgoing one (5, 25) turns onto the line
    // through (20, 15) and the node, opposite, at its own distance.
    glyph.MoveNodeHandle(-5, 0, 0x500, 0x4);
    EXPECT_EQ(At(glyph, 3).x, 20);
    // The outgoing handle is 15 across and 5 down from the node, about 15.81 long; pointing
    // straight away from (20, 15) it ends at (20, 35.81).
    const float r = std::hypot(15.0f, 5.0f);
    EXPECT_NEAR(At(glyph, 5).x, 20, 1e-4);
    EXPECT_NEAR(At(glyph, 5).y, 20 + r, 1e-4);
}

TEST_F(GlyphNodes, DraggingACurveMovesItsPointAtThePickedParameter)
{
    for (float t : { 0.3f, 0.5f, 0.8f }) {
        CGlyphSeg g;
        Add(g, { { 0, 0, 17 }, { 0, 30, 0 }, { 40, 30, 0 }, { 40, 0, 33 } });
        // No hit test runs here, so the pick is set by hand: the cubic is named by its end point,
        // index 3.
        g.MutableNodeEdit().currentNode = 3;
        g.MutableNodeEdit().pickedParameter = t;
        g.MutableNodeEdit().pickedKind = PICKED_CURVE;
        CBezier before({ 0, 0 }, { 0, 30 }, { 40, 30 }, { 40, 0 });
        const FloatPoint b = before.PointAt(t);
        g.DragSegment(2, -3);
        CBezier after({ 0, 0 }, { At(g, 1).x, At(g, 1).y }, { At(g, 2).x, At(g, 2).y }, { 40, 0 });
        const FloatPoint a = after.PointAt(t);
        EXPECT_NEAR(a.x, b.x + 2, 1e-3) << t;
        EXPECT_NEAR(a.y, b.y - 3, 1e-3) << t;
        if (t == 0.3f) {
            // The second control moves by 0.3 / 0.7 of the drag. With curve weights 0.441 and
            // 0.189 the first must then move by (1 - 0.081) / 0.441, about 2.08 drags, for the
            // point to keep up.
            EXPECT_NEAR(At(g, 2).x, 40 + 2 * 3.0f / 7, 1e-4);
            EXPECT_NEAR(At(g, 2).y, 30 - 3 * 3.0f / 7, 1e-4);
        }
        if (t == 0.5f) {
            // In the middle both weights are 0.375. The first control moves by exactly the drag,
            // (0, 30) to (2, 27), and the second makes up the rest.
            EXPECT_NEAR(At(g, 1).x, 2, 1e-4);
            EXPECT_NEAR(At(g, 1).y, 27, 1e-4);
        }
    }
}

} // namespace
