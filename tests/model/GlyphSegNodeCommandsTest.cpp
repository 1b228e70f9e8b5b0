/*
 * Runs the node editing operations of a glyph outline and compares the points they leave and the
 * undo history they write. Outlines are written as Pt lists, loaded by Add and read back by
 * PointsOf. A glyph must enter node mode before anything is selected or picked, and the commands
 * then act on that selection or picked segment. In the table-driven test each edit is wrapped in
 * one undo step, and undoing it must restore the serialised record byte for byte. The
 * curve-through-nodes cases also go through the global g_SegDragState.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "model/DesignView.h"
#include "model/GlyphSeg.h"
#include "model/SegUndoRecords.h"
#include "platform/Bitmap.h"
#include "resources/CommandIds.h"

namespace {

// An outline entry with its flag in decimal: 17 starts a contour, 1 is a point on the curve, 0 a
// control point, 33 ends an open contour and 65 closes one. The flag is an int because masking a
// flag byte yields an int, which braces would refuse to narrow.
struct Pt {
    float x;
    float y;
    int flag;
};

// A view of 300 by 300 pixels, two pixels per document unit, that records undo.
class NodeView : public CDesignViewServices {
public:
    NodeView()
    {
        ResizeBackBuffer(300, 300);
        // Document point (10, 0) lands on pixel (40, 20).
        SetViewMatrix(CMatrix(2, 0, 0, 2, 20, 20));
        m_currentTool = ID_TOOL_NODE;
    }
    // Document units per pixel, the reciprocal of the matrix scale of 2; the two have to change
    // together.
    double GetScale() const override { return 0.5; }
    // Records the id without running anything, so a test can see which commands were requested
    // while the outline stays as it is.
    void PostCommand(int id) override { posted.push_back(id); }
    std::vector<int> posted;
};

// Appends the end mark too, so call it once per glyph: PointsOf stops at the first end mark and
// would not see points added after it.
void Add(CGlyphSeg& g, const std::vector<Pt>& points)
{
    for (const Pt& p : points)
        g.AddPoint(p.x, p.y, static_cast<uint8_t>(p.flag));
    g.AddEnd();
}

// The closing entry repeats the start, so four corners take five entries. Tests select nodes by
// their index in these lists.
const std::vector<Pt> kSquare = { { 0, 0, 17 }, { 10, 0, 1 }, { 10, 10, 1 }, { 0, 10, 1 }, { 0, 0, 65 } };
const std::vector<Pt> kPolyline = { { 0, 0, 17 }, { 10, 0, 1 }, { 20, 0, 1 }, { 30, 0, 33 } };
// A circle of radius 10 about (10, 10) in four cubics.
const std::vector<Pt> kCircle = { { 0, 10, 17 }, { 0, 4.47f, 0 }, { 4.47f, 0, 0 }, { 10, 0, 1 },
    { 15.53f, 0, 0 }, { 20, 4.47f, 0 }, { 20, 10, 1 }, { 20, 15.53f, 0 }, { 15.53f, 20, 0 }, { 10, 20, 1 },
    { 4.47f, 20, 0 }, { 0, 15.53f, 0 }, { 0, 10, 65 } };
// An outer square with a square hole.
const std::vector<Pt> kLetter = { { 0, 0, 17 }, { 30, 0, 1 }, { 30, 30, 1 }, { 0, 30, 1 }, { 0, 0, 65 },
    { 10, 10, 17 }, { 20, 10, 1 }, { 20, 20, 1 }, { 10, 20, 1 }, { 10, 10, 65 } };
const std::vector<Pt> kTwoLines = { { 0, 0, 17 }, { 10, 0, 33 }, { 20, 0, 17 }, { 30, 0, 33 } };

// Clears the selection bit unless asked to keep it, so expected lists can hold bare flags whatever
// a command leaves selected.
std::vector<Pt> PointsOf(const CGlyphSeg& g, bool withSelection = false)
{
    std::vector<Pt> out;
    const OutlinePoint* p = g.Points();
    for (int i = 0; p && i < g.Count() && p[i].flag != OF_END; ++i)
        out.push_back({ p[i].x, p[i].y, withSelection ? p[i].flag : (p[i].flag & ~OF_SELECTED) });
    return out;
}

std::string Describe(const std::vector<Pt>& points)
{
    std::string s;
    for (const Pt& p : points)
        s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.flag) + ") ";
    return s;
}

// The size check comes first because the loop indexes both lists by the expected size. A failed
// ASSERT returns from this helper alone; the calling test carries on.
void ExpectPoints(const std::vector<Pt>& expected, const std::vector<Pt>& actual)
{
    ASSERT_EQ(expected.size(), actual.size()) << Describe(actual);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(expected[i].x, actual[i].x, 1e-3) << i << ": " << Describe(actual);
        EXPECT_NEAR(expected[i].y, actual[i].y, 1e-3) << i << ": " << Describe(actual);
        EXPECT_EQ(expected[i].flag, actual[i].flag) << i << ": " << Describe(actual);
    }
}

// Serialises the glyph for exact comparison, with none of the tolerance that ExpectPoints allows.
std::vector<uint8_t> RecordOf(CGlyphSeg& g)
{
    std::vector<uint8_t> bytes;
    g.AppendRecord(bytes);
    return bytes;
}

// Circle control points as the replacement makes them: A + k (C - A).
std::vector<Pt> CircleIn(float l, float t, float r, float b)
{
    // In a box from 0 to 10 the first quarter runs from (0, 5) to (5, 0) around the corner (0, 0).
    // Its controls are (0, 5 - 0.553 * 5) = (0, 2.235) and (2.235, 0).
    const float k = 0.553f;
    const float cx = (l + r) / 2;
    const float cy = (t + b) / 2;
    // The first end is repeated as the fifth, so q + 1 stays in range and the last quarter closes
    // on the start.
    const Pt ends[5] = { { l, cy, 0 }, { cx, t, 0 }, { r, cy, 0 }, { cx, b, 0 }, { l, cy, 0 } };
    const Pt corners[4] = { { l, t, 0 }, { r, t, 0 }, { r, b, 0 }, { l, b, 0 } };
    std::vector<Pt> out { { l, cy, 17 } };
    for (int q = 0; q < 4; ++q) {
        const Pt a = ends[q];
        const Pt c = corners[q];
        const Pt e = ends[q + 1];
        out.push_back({ a.x + k * (c.x - a.x), a.y + k * (c.y - a.y), 0 });
        out.push_back({ e.x + k * (c.x - e.x), e.y + k * (c.y - e.y), 0 });
        out.push_back({ e.x, e.y, q == 3 ? 65 : 1 });
    }
    return out;
}

// One row of the command table. The indices in selected refer to outline, pickAt is in document
// units and is used only when pick is set, and action runs only when command is 0.
struct CommandCase {
    const char* name;
    std::vector<Pt> outline;
    std::vector<int> selected;
    bool pick;
    FloatPoint pickAt;
    // A command id, or 0 for the action below.
    int command;
    std::function<void(CGlyphSeg&, NodeView&)> action;
    std::vector<Pt> expected;
};

class GlyphNodeCommands : public ::testing::Test {
protected:
    // Enters node editing, selects and picks in a step of their own, then runs the command in
    // one step and checks that Undo gives the record bytes back.
    void Run(const CommandCase& c)
    {
        SCOPED_TRACE(c.name);
        // Hides the fixture's view on purpose of isolation: each case gets its own undo stack. The
        // glyph is declared after it and so is destroyed first.
        NodeView view;
        CGlyphSeg glyph;
        Add(glyph, c.outline);
        ASSERT_TRUE(glyph.EnterMode(SEG_MODE_NODE, &view));
        CUndoStack& stack = view.GetUndoStack();
        // Selecting and picking get a step of their own. The undo at the end then reverts the
        // command alone, back to the record taken after this step.
        stack.BeginUndoStep();
        for (int i : c.selected)
            glyph.SelectNode(&view, i);
        // A hit also stores the picked segment and the position on it, which the insert and
        // convert commands work from.
        if (c.pick)
            ASSERT_NE(glyph.HitTestSegment(&view, c.pickAt.x, c.pickAt.y), 0);
        stack.EndUndoStep();
        const std::vector<uint8_t> before = RecordOf(glyph);
        const int steps = stack.GetSize();
        stack.BeginUndoStep();
        if (c.command)
            EXPECT_EQ(glyph.RunNodeCommand(&view, c.command), 0);
        else
            c.action(glyph, view);
        stack.EndUndoStep();
        ExpectPoints(c.expected, PointsOf(glyph));
        // However many entries a command rewrites, it must add exactly one step.
        EXPECT_EQ(stack.GetSize(), steps + 1);
        ASSERT_TRUE(stack.UndoLastStep(&view));
        EXPECT_EQ(RecordOf(glyph), before);
    }

    NodeView view;
};

TEST_F(GlyphNodeCommands, EachCommandGivesItsOutlineInOneUndoStep)
{
    // Controls at one and two thirds of a line make a cubic that traces the same line.
    const float third = 10.0f / 3;
    // Some edits reorder the entries. Breaking the square at index 2 turns the contour to start at
    // (10, 10), drops the old closing entry and ends on a second (10, 10) with flag 33. Linking
    // the two ends 1 and 3 reverses the second line, so (30, 0) comes before (20, 0). Linking
    // separate nodes keeps both and joins them with a line.
    const std::vector<CommandCase> cases = {
        { "insert into a line at a quarter", kPolyline, {}, true, { 2.5f, 0 }, ID_NODE_INSERT, nullptr,
            { { 0, 0, 17 }, { 2.5f, 0, 1 }, { 10, 0, 1 }, { 20, 0, 1 }, { 30, 0, 33 } } },
        { "delete a corner of a square", kSquare, { 1 }, false, {}, ID_NODE_DELETE, nullptr,
            { { 0, 0, 17 }, { 10, 10, 1 }, { 0, 10, 1 }, { 0, 0, 65 } } },
        { "delete the start of a square", kSquare, { 0 }, false, {}, ID_NODE_DELETE, nullptr,
            { { 10, 0, 17 }, { 10, 10, 1 }, { 0, 10, 1 }, { 10, 0, 65 } } },
        // The closing cubic ended at the deleted start: the contour closes straight instead.
        { "delete the start of a circle", kCircle, { 0 }, false, {}, ID_NODE_DELETE, nullptr,
            { { 10, 0, 17 }, { 15.53f, 0, 0 }, { 20, 4.47f, 0 }, { 20, 10, 1 }, { 20, 15.53f, 0 },
                { 15.53f, 20, 0 }, { 10, 20, 1 }, { 10, 0, 65 } } },
        { "delete the inner middle of a polyline", kPolyline, { 1, 2 }, false, {}, ID_NODE_DELETE, nullptr,
            { { 0, 0, 17 }, { 30, 0, 33 } } },
        { "delete the open end", kPolyline, { 3 }, false, {}, ID_NODE_DELETE, nullptr,
            { { 0, 0, 17 }, { 10, 0, 1 }, { 20, 0, 33 } } },
        { "break a closed corner", kSquare, { 2 }, false, {}, ID_NODE_BREAK, nullptr,
            { { 10, 10, 17 }, { 0, 10, 1 }, { 0, 0, 1 }, { 10, 0, 1 }, { 10, 10, 33 } } },
        { "break an open middle", kPolyline, { 2 }, false, {}, ID_NODE_BREAK, nullptr,
            { { 20, 0, 17 }, { 30, 0, 33 }, { 0, 0, 17 }, { 10, 0, 1 }, { 20, 0, 33 } } },
        { "link an end to a start", kTwoLines, { 1, 2 }, false, {}, ID_NODE_LINK, nullptr,
            { { 0, 0, 17 }, { 10, 0, 1 }, { 20, 0, 1 }, { 30, 0, 33 } } },
        { "link two ends", kTwoLines, { 1, 3 }, false, {}, ID_NODE_LINK, nullptr,
            { { 0, 0, 17 }, { 10, 0, 1 }, { 30, 0, 1 }, { 20, 0, 33 } } },
        { "link the ends of one polyline", kPolyline, { 0, 3 }, false, {}, ID_NODE_LINK, nullptr,
            { { 0, 0, 17 }, { 10, 0, 1 }, { 20, 0, 1 }, { 30, 0, 1 }, { 0, 0, 65 } } },
        { "a line becomes a curve", kSquare, {}, true, { 5, 0 }, ID_NODE_TO_CURVE, nullptr,
            { { 0, 0, 17 }, { third, 0, 0 }, { 2 * third, 0, 0 }, { 10, 0, 1 }, { 10, 10, 1 }, { 0, 10, 1 },
                { 0, 0, 65 } } },
        { "a curve becomes a line", kCircle, {}, true, { 2.93f, 2.93f }, ID_NODE_TO_LINE, nullptr,
            { { 0, 10, 17 }, { 10, 0, 1 }, { 15.53f, 0, 0 }, { 20, 4.47f, 0 }, { 20, 10, 1 },
                { 20, 15.53f, 0 }, { 15.53f, 20, 0 }, { 10, 20, 1 }, { 4.47f, 20, 0 }, { 0, 15.53f, 0 },
                { 0, 10, 65 } } },
        { "delete the inner contour", kLetter, { 6 }, false, {}, ID_NODE_DELETE_CONTOUR, nullptr,
            { { 0, 0, 17 }, { 30, 0, 1 }, { 30, 30, 1 }, { 0, 30, 1 }, { 0, 0, 65 } } },
        { "a square becomes a circle", kSquare, { 2 }, false, {}, ID_NODE_CONTOUR_TO_CIRCLE, nullptr,
            CircleIn(0, 0, 10, 10) },
        { "a circle becomes its control box", kCircle, { 3 }, false, {}, ID_NODE_CONTOUR_TO_RECTANGLE,
            nullptr, { { 0, 0, 17 }, { 20, 0, 1 }, { 20, 20, 1 }, { 0, 20, 1 }, { 0, 0, 65 } } },
        { "a run of nodes becomes one curve", kPolyline, { 2 }, false, {}, 0,
            [](CGlyphSeg& g, NodeView& v) {
                // Node 2 at (20, 0) is selected, so the curve is anchored at its neighbours, x =
                // 10 and x = 30. Begin fills in those anchors and must run first; the test then
                // sets the two inner points, as a drag would, and Apply writes them into the
                // outline in place of the selected node.
                ASSERT_EQ(g.BeginCurveThroughNodes(&v), 1);
                EXPECT_EQ(g_SegDragState.bezier[0].x, 10);
                EXPECT_EQ(g_SegDragState.bezier[3].x, 30);
                g_SegDragState.bezier[1] = { 15, 5 };
                g_SegDragState.bezier[2] = { 25, 5 };
                g_SegDragState.rubberBand = 0;
                g.ApplyCurveThroughNodes(&v);
            },
            { { 0, 0, 17 }, { 10, 0, 1 }, { 15, 5, 0 }, { 25, 5, 0 }, { 30, 0, 33 } } },
        // A run over the start of a closed contour: the curve goes from the node before the
        // run to the node after the start.
        { "a run through the start becomes one curve", kSquare, { 3, 0 }, false, {}, 0,
            [](CGlyphSeg& g, NodeView& v) {
                // Indices 3 and 0 are (0, 10) and (0, 0), adjacent across the closing point. The
                // anchors are therefore (10, 10) and (10, 0). Since the old start disappears, the
                // contour now starts at (10, 0) and the curve closes it there.
                ASSERT_EQ(g.BeginCurveThroughNodes(&v), 1);
                EXPECT_EQ(g_SegDragState.bezier[0].y, 10);
                EXPECT_EQ(g_SegDragState.bezier[3].x, 10);
                EXPECT_EQ(g_SegDragState.bezier[3].y, 0);
                g_SegDragState.bezier[1] = { 0, 15 };
                g_SegDragState.bezier[2] = { -5, 0 };
                g_SegDragState.rubberBand = 0;
                g.ApplyCurveThroughNodes(&v);
            },
            { { 10, 0, 17 }, { 10, 10, 1 }, { 0, 15, 0 }, { -5, 0, 0 }, { 10, 0, 65 } } },
        { "a line appended at the open end", kPolyline, { 3 }, false, {}, 0,
            [](CGlyphSeg& g, NodeView& v) {
                // The segment begins at the open end (30, 0), whose flag drops from 33 to 1 while
                // the new point takes over the 33.
                g.AppendLineSegment(&v, { 30, 0 }, { 40, 5 });
            },
            { { 0, 0, 17 }, { 10, 0, 1 }, { 20, 0, 1 }, { 30, 0, 1 }, { 40, 5, 33 } } },
        { "a curve appended before the start", kPolyline, { 0 }, false, {}, 0,
            [](CGlyphSeg& g, NodeView& v) {
                // The curve leads away from the start, so it is stored backwards: (-15, 0) becomes
                // the new start, the controls swap places and the old start becomes an ordinary
                // point.
                const FloatPoint q[4] = { { 0, 0 }, { -5, 5 }, { -10, 5 }, { -15, 0 } };
                g.AppendCurveSegment(&v, q);
            },
            { { -15, 0, 17 }, { -10, 5, 0 }, { -5, 5, 0 }, { 0, 0, 1 }, { 10, 0, 1 }, { 20, 0, 1 },
                { 30, 0, 33 } } },
        { "a new contour appended", kSquare, {}, false, {}, 0,
            [](CGlyphSeg& g, NodeView& v) {
                // The square is closed and has no open end to extend, so the line becomes a
                // contour of its own.
                g.AppendLineSegment(&v, { 20, 20 }, { 30, 20 });
            },
            { { 0, 0, 17 }, { 10, 0, 1 }, { 10, 10, 1 }, { 0, 10, 1 }, { 0, 0, 65 }, { 20, 20, 17 },
                { 30, 20, 33 } } },
    };
    // A failed ASSERT in Run ends that case only; the remaining rows still run, each named by its
    // trace.
    for (const CommandCase& c : cases)
        Run(c);
}

// The Bernstein form, evaluated on its own.
FloatPoint Bernstein(const FloatPoint p[4], double t)
{
    // Works in double and converts to float at the end, to serve as a reference apart from the
    // model's own evaluation.
    const double u = 1 - t;
    const double w[4] = { u * u * u, 3 * t * u * u, 3 * t * t * u, t * t * t };
    double x = 0;
    double y = 0;
    for (int k = 0; k < 4; ++k) {
        x += w[k] * p[k].x;
        y += w[k] * p[k].y;
    }
    return { static_cast<float>(x), static_cast<float>(y) };
}

TEST_F(GlyphNodeCommands, InsertingIntoACubicSplitsItWithoutChangingItsShape)
{
    CGlyphSeg glyph;
    Add(glyph, { { 0, 0, 17 }, { 0, 30, 0 }, { 40, 30, 0 }, { 40, 0, 33 } });
    const FloatPoint curve[4] = { { 0, 0 }, { 0, 30 }, { 40, 30 }, { 40, 0 } };
    ASSERT_TRUE(glyph.EnterMode(SEG_MODE_NODE, &view));
    const FloatPoint target = Bernstein(curve, 0.3);
    ASSERT_EQ(glyph.HitTestSegment(&view, target.x, target.y), PICKED_CURVE);
    // Read before the insertion, which uses up the pick and leaves the parameter negative, as the
    // last check shows. The later comparisons use this value and not 0.3, since the hit test only
    // comes close to it.
    const float t = glyph.NodeEdit().pickedParameter;
    EXPECT_NEAR(t, 0.3, 0.01);
    glyph.InsertNode(&view);
    const std::vector<Pt> p = PointsOf(glyph);
    // One cubic of four entries becomes two that share the new node: 4 + 3 = 7, with the node at
    // index 3.
    ASSERT_EQ(p.size(), 7u);
    EXPECT_EQ(p[3].flag, 1);
    const FloatPoint m = Bernstein(curve, t);
    EXPECT_NEAR(p[3].x, m.x, 1e-4);
    EXPECT_NEAR(p[3].y, m.y, 1e-4);
    // Both halves trace the curve as it was.
    const FloatPoint first[4]
        = { { p[0].x, p[0].y }, { p[1].x, p[1].y }, { p[2].x, p[2].y }, { p[3].x, p[3].y } };
    const FloatPoint second[4]
        = { { p[3].x, p[3].y }, { p[4].x, p[4].y }, { p[5].x, p[5].y }, { p[6].x, p[6].y } };
    // Position s on the first half is s * t on the original, and on the second half t + s * (1 -
    // t). For t = 0.3 and s = 0.5 these are 0.15 and 0.65.
    for (double s : { 0.2, 0.5, 0.8 }) {
        const FloatPoint a = Bernstein(first, s);
        const FloatPoint b = Bernstein(curve, s * t);
        EXPECT_NEAR(a.x, b.x, 1e-3);
        EXPECT_NEAR(a.y, b.y, 1e-3);
        const FloatPoint c = Bernstein(second, s);
        const FloatPoint d = Bernstein(curve, t + s * (1 - t));
        EXPECT_NEAR(c.x, d.x, 1e-3);
        EXPECT_NEAR(c.y, d.y, 1e-3);
    }
    EXPECT_LT(glyph.NodeEdit().pickedParameter, 0);
}

TEST_F(GlyphNodeCommands, ALineTurnedIntoACurveAndBackIsTheSameLine)
{
    CGlyphSeg glyph;
    Add(glyph, kSquare);
    ASSERT_TRUE(glyph.EnterMode(SEG_MODE_NODE, &view));
    ASSERT_EQ(glyph.HitTestSegment(&view, 10, 5), PICKED_LINE);
    glyph.ToggleSegmentKind(&view);
    EXPECT_EQ(PointsOf(glyph).size(), 7u);
    // The new curve is still straight and passes through (10, 5), so the same spot finds it, now
    // as a curve.
    ASSERT_EQ(glyph.HitTestSegment(&view, 10, 5), PICKED_CURVE);
    glyph.ToggleSegmentKind(&view);
    ExpectPoints(kSquare, PointsOf(glyph));
}

// The circle's box is the contour's whole box, not the point where it starts.
TEST_F(GlyphNodeCommands, TheContourBoxSpansTheWholeContour)
{
    CGlyphSeg glyph;
    Add(glyph, kLetter);
    CFloatRect box;
    // Entry 5 is the start of the hole, so the outer square must not widen the box.
    ASSERT_TRUE(glyph.GetContourBox(5, box));
    EXPECT_EQ(box, CFloatRect(10, 10, 20, 20));
    CGlyphSeg bulge;
    // The controls reach y = 40, but the curve peaks at t = 0.5 with 0.75 * 40 = 30. The box
    // follows the curve itself.
    Add(bulge, { { 0, 0, 17 }, { 0, 40, 0 }, { 40, 40, 0 }, { 40, 0, 33 } });
    ASSERT_TRUE(bulge.GetContourBox(0, box));
    EXPECT_NEAR(box.bottom, 30, 0.1);
}

// Linking an open end with the start of a closed contour is refused before anything moves.
TEST_F(GlyphNodeCommands, ARefusedLinkChangesNothing)
{
    CGlyphSeg glyph;
    Add(glyph, { { 0, 0, 17 }, { 9, 0, 33 }, { 10, 0, 17 }, { 20, 0, 1 }, { 20, 10, 1 }, { 10, 0, 65 } });
    ASSERT_TRUE(glyph.EnterMode(SEG_MODE_NODE, &view));
    // Selecting without a view leaves nothing on the undo stack, so the final size of 0 also shows
    // that a step in which nothing changed is not kept.
    glyph.SelectNode(nullptr, 1);
    glyph.SelectNode(nullptr, 2);
    const std::vector<uint8_t> before = RecordOf(glyph);
    CUndoStack& stack = view.GetUndoStack();
    stack.BeginUndoStep();
    EXPECT_EQ(glyph.LinkNodes(&view), 0);
    stack.EndUndoStep();
    EXPECT_EQ(RecordOf(glyph), before);
    EXPECT_EQ(stack.GetSize(), 0);
}

// Dropping an open end on another open end links them: the press, the drag and the link are
// one undo step.
TEST_F(GlyphNodeCommands, DroppingAnEndOnAnotherLinksThemInOneStep)
{
    CGlyphSeg glyph;
    Add(glyph, { { 0, 0, 17 }, { 40, 0, 33 }, { 70, 0, 17 }, { 100, 20, 33 } });
    ASSERT_TRUE(glyph.EnterMode(SEG_MODE_NODE, &view));
    const std::vector<uint8_t> before = RecordOf(glyph);
    CUndoStack& stack = view.GetUndoStack();
    const int steps = stack.GetSize();
    // No undo step is opened by the test: the mouse handlers have to do so between press and
    // release. Dropped exactly on (70, 0), the two ends merge into a single point, so four entries
    // become three.
    glyph.OnLButtonDown(&view, 1, 40, 0);
    glyph.OnMouseMove(&view, 1, 55, 0);
    glyph.OnMouseMove(&view, 1, 70, 0);
    glyph.OnLButtonUp(&view, 0, 70, 0);
    ExpectPoints({ { 0, 0, 17 }, { 70, 0, 1 }, { 100, 20, 33 } }, PointsOf(glyph));
    EXPECT_EQ(stack.GetSize(), steps + 1);
    ASSERT_TRUE(stack.UndoLastStep(&view));
    EXPECT_EQ(RecordOf(glyph), before);
}

TEST_F(GlyphNodeCommands, CharactersStartTheirCommands)
{
    CGlyphSeg glyph;
    Add(glyph, kSquare);
    ASSERT_TRUE(glyph.EnterMode(SEG_MODE_NODE, &view));
    glyph.SelectNode(nullptr, 1);
    // The minus sign deletes the selected corner at once, taking the square from five entries to
    // four.
    EXPECT_TRUE(glyph.OnNodeChar(&view, '-', 0));
    EXPECT_EQ(PointsOf(glyph).size(), 4u);
    // These letters only post a command id to the view, in the order typed.
    for (char c : std::string("aCdFh"))
        EXPECT_TRUE(glyph.OnNodeChar(&view, static_cast<uint32_t>(c), 0));
    EXPECT_EQ(view.posted,
        (std::vector<int> { ID_NODE_APPEND_CONTOUR, ID_NODE_CONTOUR_TO_CIRCLE, ID_NODE_DELETE_CONTOUR,
            ID_NODE_CONTOUR_TO_RECTANGLE, ID_NODE_CURVE_THROUGH_NODES }));
    // An unknown character is reported as not handled.
    EXPECT_FALSE(glyph.OnNodeChar(&view, 'x', 0));
}

} // namespace
