// Node editing of the Glyph block: the selection of nodes with its undo records, the hit tests
// for nodes, control points and segments, and the exclusive-or feedback of marks, handles, the
// picked point and drags.
#include <algorithm>
#include <cmath>

#include "model/Bezier.h"
#include "model/DesignView.h"
#include "model/FeedbackDrawing.h"
#include "model/GlyphSeg.h"
#include "model/OutlineWalk.h"
#include "model/SegUndoRecords.h"
#include "platform/DeviceContext.h"
#include "platform/SharedPens.h"

namespace {

// Size of a screen pixel in the units of the hit tests. They take three of these as tolerance, so
// a scale of 2 lets the cursor miss by 6 units; without a view the scale counts as 1.
float PixelOf(const CViewServices* view)
{
    return static_cast<float>(view ? view->GetScale() : 1.0);
}

// A missing view counts as not recording, so the selection methods still change the nodes when
// called without one and just append no undo item.
bool Recording(const CDesignViewServices* view)
{
    return view && view->IsUndoRecording() != 0;
}

// Turns a record's position into device pixels and ignores its flag. Without a matrix the stored
// coordinates are converted directly.
DevicePoint Pixels(const CMatrix* matrix, const OutlinePoint& r)
{
    FloatPoint p { r.x, r.y };
    DevicePoint out { TruncateToInt(p.x), TruncateToInt(p.y) };
    if (matrix)
        matrix->TransformToIntPoint(p, &out);
    return out;
}

// Restores what a feedback drawing selected.
struct FeedbackScope {
    // Saves pen, brush and raster mode, then switches to R2_NOTXORPEN. In that mode drawing the
    // same shape a second time gives back the pixels below it, which is how marks are erased here.
    // It also means that a shape drawn twice by mistake within one pass disappears.
    explicit FeedbackScope(DeviceContext& dc)
        : dc(dc)
        , pen(dc.CurrentPen())
        , brush(dc.CurrentBrush())
        , rop(dc.SetROP2(R2_NOTXORPEN))
    {
    }
    // Runs at the end of the drawing method, early returns included, so pens and brushes may be
    // selected freely after the scope is made.
    ~FeedbackScope()
    {
        dc.SetROP2(rop);
        dc.SelectBrush(brush);
        dc.SelectPen(pen);
    }
    DeviceContext& dc;
    Pen pen;
    Brush brush;
    int rop;
};

} // namespace

// ---- Helpers ----

int32_t CGlyphSeg::NodeLimit() const
{
    // The result is the exclusive bound for the loops over records: the index of the first OF_END
    // record, or the walk limit if there is none. With OF_END at index 7 the usable records are 0
    // to 6. No list gives 0, so such loops do not run at all.
    if (!m_points)
        return 0;
    const OutlinePoint* p = Points();
    const int32_t n = WalkLimit(m_count, RecordsHeld());
    for (int32_t i = 0; i < n; ++i)
        if (p[i].flag == OF_END)
            return i;
    return n;
}

// Walks back from index to the nearest on-curve record with OF_START. An index past the end begins
// at the last record. The result is -1 for an empty list or if no start comes before, so callers
// must test it before using it as an index.
int32_t CGlyphSeg::SubpathStartOf(int32_t index) const
{
    const OutlinePoint* p = Points();
    for (int32_t i = std::min(index, NodeLimit() - 1); i >= 0; --i)
        if (IsOnCurve(p[i].flag) && (p[i].flag & OF_START))
            return i;
    return -1;
}

// Finds the last record of the subpath that holds index. With a start at 0, control points at 1
// and 2 and a closing point at 3, index 0 gives 3. If the end mark is absent, the record before
// the next start is the end, or else the last record of the list.
int32_t CGlyphSeg::SubpathEndOf(int32_t index) const
{
    const OutlinePoint* p = Points();
    const int32_t n = NodeLimit();
    for (int32_t i = std::max(index, 0); i < n; ++i) {
        // The test i > index keeps a start at index itself from ending its own subpath.
        if (i > index && IsOnCurve(p[i].flag) && (p[i].flag & OF_START))
            return i - 1;
        if (IsOnCurve(p[i].flag) && (p[i].flag & (OF_OPEN_END | OF_CLOSE)))
            return i;
    }
    return n - 1;
}

// Rebuilds the count from the selected bits. If several nodes are selected the last one becomes
// the current node; if none is, the current node stays as it was.
void CGlyphSeg::RecountSelection()
{
    // Selected bits can come back with an undone step while the count was dropped.
    const OutlinePoint* p = Points();
    const int32_t n = NodeLimit();
    m_selectedNodes = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (IsOnCurve(p[i].flag) && (p[i].flag & OF_SELECTED)) {
            ++m_selectedNodes;
            MutableNodeEdit().currentNode = i;
        }
    }
}

// Moves the point list with its capacity, count and box out of built and leaves built empty, so
// that the records have one owner. Only the selection count is dropped: selected bits in the new
// records stay, and RecountSelection finds them at the next DrawNodes.
void CGlyphSeg::TakeOverList(CGlyphSeg& built)
{
    m_points = std::move(built.m_points);
    m_capacity = built.m_capacity;
    m_count = built.m_count;
    m_box = built.m_box;
    m_hasBox = built.m_hasBox;
    built.m_capacity = 0;
    built.m_count = 0;
    m_selectedNodes = 0;
}

void CGlyphSeg::RecordOutline(CDesignViewServices* view)
{
    if (!Recording(view))
        return;
    view->GetUndoStack().AppendUndoRepaintItem();
    view->GetUndoStack().AppendUndoItem(new CUndoOutline(this));
}

// Runs a drawing function on the view's device context with the matrix that leads from stored
// points to the screen. Without a view or a context fn is not called, so it must not hold work
// that has to happen in any case. The context is released on return; fn must not keep it.
void CGlyphSeg::WithFeedback(
    CViewServices* view, const std::function<void(DeviceContext&, const CMatrix*)>& fn)
{
    if (!view)
        return;
    std::unique_ptr<DeviceContext> dc = view->GetDC();
    if (!dc)
        return;
    // Works on a copy so that m_matrix stays unchanged. The block's own matrix is multiplied by
    // the view's, in this order.
    CMatrix matrix = m_matrix;
    const CMatrix* viewMatrix = view->GetViewMatrix();
    if (viewMatrix)
        matrix *= *viewMatrix;
    fn(*dc, &matrix);
}

// ---- Entering and leaving ----

bool CGlyphSeg::EnterNodeMode(CDesignViewServices* view)
{
    // Node editing works on the points in document units.
    CommitMatrix();
    // Editing starts with no node selected: selected bits an undone step brought back belong
    // to an editing that has ended.
    if (OutlinePoint* p = MutablePoints())
        for (int32_t i = 0; i < NodeLimit(); ++i)
            if (IsGeometry(p[i].flag))
                p[i].flag &= static_cast<uint8_t>(~OF_SELECTED);
    // The loop above clears the bits directly, without DeselectNode and thus without undo items,
    // so the count has to be set by hand.
    m_selectedNodes = 0;
    // A negative parameter means that no point is picked; the drawing methods test for this before
    // they use currentNode as the end of a picked segment.
    MutableNodeEdit().pickedParameter = -1.0f;
    MutableNodeEdit().pickedKind = PICKED_NONE;
    return CSeg::EnterNodeMode(view);
}

bool CGlyphSeg::LeaveNodeMode(CDesignViewServices* view)
{
    // Must come first: it erases the marks by drawing them again, which needs the selected bits
    // and the picked point still in place.
    ShowNodeSelection(view, true);
    MutableNodeEdit().pendingDrag.reset();
    MutableNodeEdit().pressStep = nullptr;
    // The drag state is global and not part of the block. A band left here would be drawn again by
    // DrawNodeFeedback at the next repaint in node mode.
    g_SegDragState.rubberBand = 0;
    g_SegDragState.bezierHandle = 0;
    return CSeg::LeaveNodeMode(view);
}

void CGlyphSeg::DrawNodeFeedback(DeviceContext& dc, const CMatrix* matrix)
{
    // DrawNodes has to run before the handles: it recounts the selection and may set the current
    // node, and DrawControlHandles depends on both.
    DrawNodes(dc, matrix);
    DrawControlHandles(dc, matrix);
    DrawPickedPoint(dc, matrix);
    // The rubber band of a point-by-point input lasts over several clicks and repaints: a
    // repaint draws it again, so that the next move's erasing finds it.
    const SegDragState& drag = g_SegDragState;
    const uint16_t band = drag.rubberBand;
    if (m_editMode != SEG_MODE_NODE || (band != 0x13 && band != 0xA1 && band != 0xA3))
        return;
    FeedbackScope scope(dc);
    SelectRubberBandPen(dc, band);
    dc.SelectBrush(g_StockNullBrush);
    // Pixels reads just x and y, so the flag value given here has no effect.
    auto px = [&](FloatPoint q) { return Pixels(matrix, OutlinePoint { q.x, q.y, 1 }); };
    // This band is a straight line from the press point to the last point; the other two are a
    // cubic with its two arms.
    if (band == 0x13) {
        const DevicePoint a = px(drag.press);
        const DevicePoint b = px(drag.last);
        dc.MoveTo(a.x, a.y);
        dc.LineTo(b.x, b.y);
        return;
    }
    // The four points are turned into pixels first and the curve is computed from these, so that
    // the arms and the curve meet at the same pixels.
    DevicePoint b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = px(drag.bezier[i]);
    dc.MoveTo(b[0].x, b[0].y);
    dc.LineTo(b[1].x, b[1].y);
    dc.MoveTo(b[2].x, b[2].y);
    dc.LineTo(b[3].x, b[3].y);
    CBezier curve;
    for (int i = 0; i < 4; ++i)
        curve.P[i] = { static_cast<float>(b[i].x), static_cast<float>(b[i].y) };
    curve.Draw(dc);
}

// ---- Selection ----

void CGlyphSeg::SelectNode(CDesignViewServices* view, int32_t index)
{
    // Selects one on-curve node and records it. A closing point is replaced by its subpath's
    // start: if record 7 closes a subpath that starts at 4, node 4 is selected. No mark is drawn
    // here.
    if (index < 0 || index >= NodeLimit())
        return;
    OutlinePoint* p = MutablePoints();
    if (!IsOnCurve(p[index].flag))
        return;
    if (p[index].flag & OF_CLOSE) {
        // The start stands for its closing point.
        index = SubpathStartOf(index);
        if (index < 0)
            return;
    }
    // Set before the test for an already selected node, so selecting such a node again still makes
    // it the current one, but neither counts nor records it twice.
    MutableNodeEdit().currentNode = index;
    if (p[index].flag & OF_SELECTED)
        return;
    p[index].flag |= OF_SELECTED;
    ++m_selectedNodes;
    if (Recording(view))
        view->GetUndoStack().AppendUndoItem(new CUndoSelectNode(this, index));
}

// Takes any geometry record, not just on-curve ones, and does nothing if the bit is not set. The
// current node is left as it is.
void CGlyphSeg::DeselectNode(CDesignViewServices* view, int32_t index)
{
    if (index < 0 || index >= NodeLimit())
        return;
    OutlinePoint* p = MutablePoints();
    if (!IsGeometry(p[index].flag) || !(p[index].flag & OF_SELECTED))
        return;
    p[index].flag &= static_cast<uint8_t>(~OF_SELECTED);
    if (Recording(view))
        view->GetUndoStack().AppendUndoItem(new CUndoDeselectNode(this, index));
    // The count can be lower than the number of set bits, as after TakeOverList, so it is kept
    // from going below zero.
    m_selectedNodes = std::max(0, m_selectedNodes - 1);
}

// Adds the nodes inside the rectangle, edges included, to the selection. It compares stored
// coordinates without m_matrix, which fits node mode because entering it commits the matrix. The
// caller must pass left <= right and top <= bottom, or nothing matches.
void CGlyphSeg::SelectNodesInRect(CDesignViewServices* view, float left, float top, float right, float bottom)
{
    const int32_t n = NodeLimit();
    OutlinePoint* p = MutablePoints();
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t flag = p[i].flag;
        // Closing points are passed over because the start stands for them; nodes already selected
        // are not counted or recorded again.
        if (!IsOnCurve(flag) || (flag & (OF_CLOSE | OF_SELECTED)))
            continue;
        if (p[i].x < left || p[i].x > right || p[i].y < top || p[i].y > bottom)
            continue;
        p[i].flag |= OF_SELECTED;
        // The current node changes only when the selection was empty, and then to the first node
        // found.
        if (m_selectedNodes == 0)
            MutableNodeEdit().currentNode = i;
        ++m_selectedNodes;
        if (Recording(view))
            view->GetUndoStack().AppendUndoItem(new CUndoSelectNode(this, i));
    }
}

void CGlyphSeg::ToggleSelectionMarks(DeviceContext& dc, const CMatrix* matrix)
{
    // Draws something only if exactly one node is selected. It has its own scope, so it is called
    // before the one below is opened.
    DrawControlHandles(dc, matrix);
    FeedbackScope scope(dc);
    dc.SelectPen(g_PenRed);
    dc.SelectBrush(g_BrushRed);
    const OutlinePoint* p = Points();
    const int32_t n = NodeLimit();
    for (int32_t i = 0; i < n; ++i) {
        if (!IsOnCurve(p[i].flag) || !(p[i].flag & OF_SELECTED) || (p[i].flag & OF_CLOSE))
            continue;
        const DevicePoint d = Pixels(matrix, p[i]);
        // One less than the sizes 5 and 4 of the hollow squares in DrawNodes. This toggles just
        // the filled inside of a mark and leaves the hollow square standing.
        const int h = (p[i].flag & OF_START) ? 4 : 3;
        DrawHandleSquare(dc, d.x, d.y, h);
    }
}

// Toggles the selection marks and the picked point on the screen: one call shows them, the next
// removes them. With clear set, it also records the selection and then empties it.
void CGlyphSeg::ShowNodeSelection(CDesignViewServices* view, bool clear)
{
    if (!m_points)
        return;
    // Clearing nothing needs no record: a click on empty space makes no undo step.
    if (clear && Recording(view) && (m_selectedNodes > 0 || NodeEdit().pickedParameter >= 0))
        view->GetUndoStack().AppendUndoItem(new CUndoNodeSelection(this));
    // The drawing has to come before the clearing below, since it reads the selected bits, the
    // count and the picked parameter to find what to toggle.
    WithFeedback(view, [&](DeviceContext& dc, const CMatrix* matrix) {
        if (NodeEdit().pickedParameter >= 0)
            DrawPickedPoint(dc, matrix);
        if (m_selectedNodes > 0)
            ToggleSelectionMarks(dc, matrix);
    });
    if (!clear)
        return;
    MutableNodeEdit().pickedParameter = -1.0f;
    const int32_t n = NodeLimit();
    const OutlinePoint* p = Points();
    // While recording, DeselectNode appends an item for each node as well, after the one for the
    // whole selection above.
    for (int32_t i = 0; i < n; ++i)
        if (IsGeometry(p[i].flag) && (p[i].flag & OF_SELECTED))
            DeselectNode(view, i);
    // Covers a count that did not match the bits.
    m_selectedNodes = 0;
}

// ---- Hit tests ----

int32_t CGlyphSeg::FindNodeAt(CViewServices* view, float x, float y, int& kind)
{
    // Returns the index of the record hit, or -1, and tells through kind what was hit. The control
    // points beside a single selected node are tested first, then the records in list order.
    kind = NODE_MISS;
    const int32_t n = NodeLimit();
    if (n == 0)
        return -1;
    const float tol = 3 * PixelOf(view);
    const OutlinePoint* p = Points();
    // Maps the stored point through m_matrix before comparing, and accepts a square around it, not
    // a circle.
    auto inside = [&](int32_t i) {
        FloatPoint q { p[i].x, p[i].y };
        m_matrix.TransformPoint(q);
        return std::abs(q.x - x) <= tol && std::abs(q.y - y) <= tol;
    };
    const int32_t c = NodeEdit().currentNode;
    if (m_selectedNodes == 1 && c >= 0 && c < n && IsOnCurve(p[c].flag)) {
        // The current node's own control points come before any node.
        if (!(p[c].flag & (OF_OPEN_END | OF_CLOSE)) && c + 1 < n && IsControl(p[c + 1].flag)) {
            // The kind follows the place within the cubic, not the distance from the current node:
            // the record right after the node is the first control point and the one after that
            // the second, which belongs to the far end.
            if (inside(c + 1)) {
                kind = NODE_FIRST_CONTROL;
                return c + 1;
            }
            if (c + 2 < n && IsControl(p[c + 2].flag) && inside(c + 2)) {
                kind = NODE_SECOND_CONTROL;
                return c + 2;
            }
        }
        // The cubic before a start node is the one that closes the subpath. With a start at 0 and
        // a closing point at 6 after control points 4 and 5, e becomes 6, and records 5 and 4 are
        // tested. For other nodes the cubic ends at the node itself.
        const int32_t e = (p[c].flag & OF_START) ? SubpathEndOf(c) : c;
        if (e >= 2 && IsControl(p[e - 1].flag)) {
            if (inside(e - 1)) {
                kind = NODE_SECOND_CONTROL;
                return e - 1;
            }
            if (IsControl(p[e - 2].flag) && inside(e - 2)) {
                kind = NODE_FIRST_CONTROL;
                return e - 2;
            }
        }
    }
    // The lowest index wins where records overlap, so a start is found before the closing point
    // that lies on it.
    for (int32_t i = 0; i < n; ++i) {
        if (p[i].flag == 0 || !IsGeometry(p[i].flag) || !inside(i))
            continue;
        kind = (p[i].flag & OF_SELECTED) ? NODE_SELECTED : NODE_UNSELECTED;
        return i;
    }
    return -1;
}

// Looks at on-curve records alone and compares the stored coordinates without m_matrix, unlike
// FindNodeAt. It relies on the matrix being committed.
int32_t CGlyphSeg::FindUnselectedNodeAt(CViewServices* view, float x, float y)
{
    const int32_t n = NodeLimit();
    const float tol = 3 * PixelOf(view);
    const OutlinePoint* p = Points();
    for (int32_t i = 0; i < n; ++i) {
        if (!IsOnCurve(p[i].flag) || (p[i].flag & OF_SELECTED))
            continue;
        if (std::abs(p[i].x - x) <= tol && std::abs(p[i].y - y) <= tol)
            return i;
    }
    return -1;
}

// Walks the outline and returns the kind of the first segment near the position, or 0. A hit is
// kept in the node edit state: the parameter along the segment, the point, the kind, and as
// current node the record that ends the segment.
uint16_t CGlyphSeg::HitTestSegment(CViewServices* view, float x, float y)
{
    const int32_t n = NodeLimit();
    if (n == 0)
        return 0;
    // The old pick is dropped before the walk, so a miss leaves nothing picked.
    MutableNodeEdit().pickedParameter = -1.0f;
    MutableNodeEdit().pickedPoint = { x, y };
    const float tol = 3 * PixelOf(view);
    const OutlinePoint* pts = Points();
    auto mapped = [&](int32_t i) {
        FloatPoint q { pts[i].x, pts[i].y };
        m_matrix.TransformPoint(q);
        return q;
    };
    // The end of the previous step, and so the start of the next segment. Each step that moves the
    // pen has to update it, hit or not.
    FloatPoint current { 0, 0 };
    for (int32_t i = 0; i < n; ++i) {
        // Starts again from the cursor for each record, so nothing a test writes into q reaches
        // the next one.
        FloatPoint q { x, y };
        float t = -1;
        uint16_t kind = PICKED_LINE;
        switch (ClassifyRecord(pts, i)) {
        case OutlineStep::PenColor:
        case OutlineStep::Skip: continue;
        case OutlineStep::Move:
            current = mapped(i);
            // Set at each Move, so at a hit it holds the start of the subpath that was hit. After
            // a miss it holds the last subpath walked.
            m_pickedSubpath = i;
            continue;
        case OutlineStep::BrokenCurve: current = mapped(i); continue;
        case OutlineStep::Line: {
            const FloatPoint e = mapped(i);
            t = HitLineSegment(current.x, current.y, e.x, e.y, q, tol);
            current = e;
            break;
        }
        case OutlineStep::Curve: {
            // The step is reported at the record that ends the cubic, so the control points are
            // the two records before it and the start is the pen position.
            CBezier curve(current, mapped(i - 2), mapped(i - 1), mapped(i));
            t = curve.NearestPoint(q, tol);
            current = curve.P[3];
            kind = PICKED_CURVE;
            break;
        }
        }
        if (t < 0)
            continue;
        // A hit at the segment's very start is no pick: it would leave a picked mark that
        // clearing the selection does not take away, and an insert there would double a node.
        if (t > 0) {
            GlyphNodeEdit& edit = MutableNodeEdit();
            edit.pickedParameter = t;
            edit.pickedPoint = q;
            // DrawPickedPoint and the drag feedback count back from this end record to find the
            // start and the control points.
            edit.currentNode = i;
            edit.pickedKind = kind;
            return kind;
        }
        return 0;
    }
    return 0;
}

// ---- Feedback ----

void CGlyphSeg::DrawNodes(DeviceContext& dc, const CMatrix* matrix)
{
    const int32_t n = NodeLimit();
    if (n == 0)
        return;
    const OutlinePoint* p = Points();
    // Brings count and current node in line with the bits before anything is drawn from them.
    RecountSelection();
    FeedbackScope scope(dc);
    dc.SelectPen(g_PenRed);
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t flag = p[i].flag;
        // A closing point gets no mark: lying on the start, its square would partly cancel the
        // start's in this raster mode.
        if (!IsOnCurve(flag) || (flag & OF_CLOSE))
            continue;
        const DevicePoint d = Pixels(matrix, p[i]);
        const int h = (flag & OF_START) ? 5 : 4;
        // A selected mark is the hollow square filled one pixel inside, as the selection
        // feedback toggles it.
        dc.SelectBrush(g_StockNullBrush);
        DrawHandleSquare(dc, d.x, d.y, h);
        if (flag & OF_SELECTED) {
            dc.SelectBrush(g_BrushRed);
            DrawHandleSquare(dc, d.x, d.y, h - 1);
        }
    }
}

// Draws the arms of the cubics on both sides of the current node, and only while that node is the
// single one selected. FindNodeAt tests control points under the same condition.
void CGlyphSeg::DrawControlHandles(DeviceContext& dc, const CMatrix* matrix)
{
    const int32_t n = NodeLimit();
    const int32_t c = NodeEdit().currentNode;
    if (n == 0 || m_selectedNodes != 1 || c < 0 || c >= n)
        return;
    const OutlinePoint* p = Points();
    if (!IsOnCurve(p[c].flag))
        return;
    FeedbackScope scope(dc);
    auto arm = [&](int32_t control, int32_t node) {
        const DevicePoint a = Pixels(matrix, p[control]);
        const DevicePoint b = Pixels(matrix, p[node]);
        dc.SelectPen(g_PenBlueDot);
        dc.MoveTo(b.x, b.y);
        dc.LineTo(a.x, a.y);
        dc.SelectPen(g_StockBlackPen);
        dc.SelectBrush(g_StockBlackBrush);
        DrawHandleSquare(dc, a.x, a.y, 2);
    };
    // The cubic after the node: its first control point belongs to the node, the second to
    // the cubic's end.
    auto cubicAfter = [&](int32_t node) {
        // All four records must lie below the limit and have the right kinds. For node 3 the arms
        // run from 3 to 4 and from 6 to 5.
        if (node + 3 < n && IsControl(p[node + 1].flag) && IsControl(p[node + 2].flag)
            && IsOnCurve(p[node + 3].flag)) {
            arm(node + 1, node);
            arm(node + 2, node + 3);
        }
    };
    auto cubicBefore = [&](int32_t node) {
        if (node >= 3 && IsControl(p[node - 1].flag) && IsControl(p[node - 2].flag)) {
            arm(node - 2, node - 3);
            arm(node - 1, node);
        }
    };
    const uint8_t flag = p[c].flag;
    // No segment of the subpath follows an open end or a closing point.
    if (!(flag & (OF_OPEN_END | OF_CLOSE)))
        cubicAfter(c);
    if (!(flag & OF_START)) {
        cubicBefore(c);
    } else {
        // The cubic before a start is the one into the closing point; an open subpath has none.
        const int32_t e = SubpathEndOf(c);
        if (e > c && (p[e].flag & OF_CLOSE))
            cubicBefore(e);
    }
}

// Computes the picked point from the current records and the stored parameter, so the mark follows
// when the nodes move.
void CGlyphSeg::DrawPickedPoint(DeviceContext& dc, const CMatrix* matrix)
{
    const int32_t n = NodeLimit();
    const int32_t e = NodeEdit().currentNode;
    const float t = NodeEdit().pickedParameter;
    // The segment ends at e and starts at an earlier record, so e must be at least 1.
    if (t < 0 || e < 1 || e >= n)
        return;
    const OutlinePoint* p = Points();
    FloatPoint q;
    if (NodeEdit().pickedKind == PICKED_CURVE && e >= 3) {
        const float u = 1 - t;
        // The Bernstein weights of a cubic, which add up to 1. For t = 0.5 they are 0.125, 0.375,
        // 0.375 and 0.125.
        const float w[4] = { u * u * u, 3 * t * u * u, 3 * t * t * u, t * t * t };
        q = { 0, 0 };
        for (int k = 0; k < 4; ++k) {
            q.x += w[k] * p[e - 3 + k].x;
            q.y += w[k] * p[e - 3 + k].y;
        }
    } else {
        // On a line the point lies the fraction t of the way: from x = 10 to x = 30 with t = 0.25
        // it is 15.
        q = { p[e - 1].x + t * (p[e].x - p[e - 1].x), p[e - 1].y + t * (p[e].y - p[e - 1].y) };
    }
    // Replaces the stored position by the computed one, in the coordinates of the records, before
    // the matrix is applied.
    MutableNodeEdit().pickedPoint = q;
    FeedbackScope scope(dc);
    dc.SelectPen(g_StockBlackPen);
    dc.SelectBrush(g_StockBlackBrush);
    const DevicePoint d = Pixels(matrix, OutlinePoint { q.x, q.y, 1 });
    DrawHandleSquare(dc, d.x, d.y, 3);
}

namespace {

// Draws the segment that ends at record e (a line or a cubic) from its start point.
void DrawSegmentTo(DeviceContext& dc, const CMatrix* matrix, const OutlinePoint* p, int32_t e)
{
    if (e < 1)
        return;
    // A control point right before e marks a cubic, whose start lies three records back; otherwise
    // the start is the record before.
    if (IsControl(p[e - 1].flag) && e >= 3) {
        DevicePoint q[4];
        for (int k = 0; k < 4; ++k)
            q[k] = Pixels(matrix, p[e - 3 + k]);
        dc.PolyBezier(q, 4);
    } else {
        const DevicePoint a = Pixels(matrix, p[e - 1]);
        const DevicePoint b = Pixels(matrix, p[e]);
        dc.MoveTo(a.x, a.y);
        dc.LineTo(b.x, b.y);
    }
}

// The index of the on-curve record that ends the segment starting at node i, or -1.
int32_t SegmentEndAfter(const OutlinePoint* p, int32_t n, int32_t i)
{
    if (i < 0 || i >= n || (p[i].flag & (OF_OPEN_END | OF_CLOSE)))
        return -1;
    // At most two control points lie between the ends of a segment, so the search stops after
    // three records. Meeting another subpath's start means that no segment follows.
    for (int32_t k = i + 1; k < n && k <= i + 3; ++k) {
        if (!IsGeometry(p[k].flag))
            return -1;
        if (IsOnCurve(p[k].flag))
            return (p[k].flag & OF_START) ? -1 : k;
    }
    return -1;
}

// The node that starts the segment ending at e, or -1.
int32_t SegmentStartBefore(const OutlinePoint* p, int32_t e)
{
    if (e < 1 || !IsOnCurve(p[e].flag) || (p[e].flag & OF_START))
        return -1;
    // For e = 6 with control points at 4 and 5 the start is 3; for a line it is 5. The result
    // counts only if that record is on the curve.
    const int32_t s = IsControl(p[e - 1].flag) ? e - 3 : e - 1;
    return s >= 0 && IsOnCurve(p[s].flag) ? s : -1;
}

} // namespace

void CGlyphSeg::DrawSelectedSegments(DeviceContext& dc, const CMatrix* matrix)
{
    const int32_t n = NodeLimit();
    if (n == 0 || m_selectedNodes <= 0)
        return;
    const OutlinePoint* p = Points();
    FeedbackScope scope(dc);
    dc.SelectPen(CreatePenFromColor(m_color, PS_SOLID, 1));
    dc.SelectBrush(CreateBrushFromColor(m_color, BS_SOLID));
    // A closing point carries no selection of its own, so the bit of its subpath's start is used.
    auto selected = [&](int32_t i) {
        if (i < 0)
            return false;
        if (p[i].flag & OF_CLOSE) {
            const int32_t s = SubpathStartOf(i);
            return s >= 0 && (p[s].flag & OF_SELECTED);
        }
        return (p[i].flag & OF_SELECTED) != 0;
    };
    // Goes by end records, so a segment with both ends selected is drawn once. A second drawing
    // would erase it.
    for (int32_t e = 0; e < n; ++e) {
        const int32_t s = SegmentStartBefore(p, e);
        if (s >= 0 && (selected(s) || selected(e)))
            DrawSegmentTo(dc, matrix, p, e);
    }
    dc.SelectPen(g_PenRed);
    dc.SelectBrush(g_BrushRed);
    for (int32_t i = 0; i < n; ++i) {
        if (!IsOnCurve(p[i].flag) || !(p[i].flag & OF_SELECTED) || (p[i].flag & OF_CLOSE))
            continue;
        const DevicePoint d = Pixels(matrix, p[i]);
        DrawHandleSquare(dc, d.x, d.y, (p[i].flag & OF_START) ? 5 : 4);
    }
}

// Draws the picked segment, its two neighbours and marks at its ends. Called again with unchanged
// points it erases them, so the points may move only between an erasing and a new drawing.
void CGlyphSeg::DrawSegmentDragFeedback(DeviceContext& dc, const CMatrix* matrix)
{
    const int32_t n = NodeLimit();
    const int32_t e = NodeEdit().currentNode;
    if (n == 0 || e < 1 || e >= n || NodeEdit().pickedParameter < 0)
        return;
    const OutlinePoint* p = Points();
    const int32_t s = SegmentStartBefore(p, e);
    if (s < 0)
        return;
    FeedbackScope scope(dc);
    dc.SelectPen(CreatePenFromColor(m_color, PS_SOLID, 1));
    dc.SelectBrush(g_StockNullBrush);
    DrawSegmentTo(dc, matrix, p, e);
    // The segment before: into the start, or, at a subpath start, the closing segment.
    int32_t before = (p[s].flag & OF_START) ? -1 : s;
    if (before < 0) {
        // The closing segment counts as the one before only if it ends after e; otherwise the
        // picked segment is itself the last.
        const int32_t end = SubpathEndOf(s);
        if (end > e && (p[end].flag & OF_CLOSE))
            before = end;
    }
    if (before >= 0 && before != e && SegmentStartBefore(p, before) >= 0)
        DrawSegmentTo(dc, matrix, p, before);
    // The segment after: from the end, or through the closing point after the start.
    int32_t after = SegmentEndAfter(p, n, e);
    if (after < 0 && (p[e].flag & OF_CLOSE)) {
        const int32_t start = SubpathStartOf(e);
        after = SegmentEndAfter(p, n, start);
    }
    // With a start at 0, a node at 1 and a closing point at 2, picking the segment that ends at 1
    // gives 2 both as before and as after. Drawing it twice would erase it.
    if (after >= 0 && after != e && after != before)
        DrawSegmentTo(dc, matrix, p, after);
    dc.SelectPen(g_PenRed);
    for (int32_t i : { s, e }) {
        const DevicePoint d = Pixels(matrix, p[i]);
        DrawHandleSquare(dc, d.x, d.y, (p[i].flag & (OF_START | OF_CLOSE)) ? 5 : 4);
    }
}

// Draws the lines from the ends of a picked cubic to their control points. The pick's end record
// is e, so the arms run from e - 3 to e - 2 and from e to e - 1.
void CGlyphSeg::DrawPickedCurveArms(DeviceContext& dc, const CMatrix* matrix)
{
    const int32_t n = NodeLimit();
    const int32_t e = NodeEdit().currentNode;
    if (NodeEdit().pickedKind != PICKED_CURVE || NodeEdit().pickedParameter < 0 || e < 3 || e >= n)
        return;
    const OutlinePoint* p = Points();
    if (!IsControl(p[e - 1].flag) || !IsControl(p[e - 2].flag))
        return;
    FeedbackScope scope(dc);
    dc.SelectPen(g_PenBlue);
    const DevicePoint a = Pixels(matrix, p[e - 3]);
    const DevicePoint b = Pixels(matrix, p[e - 2]);
    const DevicePoint c = Pixels(matrix, p[e - 1]);
    const DevicePoint d = Pixels(matrix, p[e]);
    dc.MoveTo(a.x, a.y);
    dc.LineTo(b.x, b.y);
    dc.MoveTo(d.x, d.y);
    dc.LineTo(c.x, c.y);
}

// Draws whole subpaths that are being moved: those with a selected record or, if nothing is
// selected, the one that holds the current node.
void CGlyphSeg::DrawContourMoveFeedback(DeviceContext& dc, const CMatrix* matrix)
{
    const int32_t n = NodeLimit();
    if (n == 0)
        return;
    const OutlinePoint* p = Points();
    FeedbackScope scope(dc);
    dc.SelectBrush(g_StockNullBrush);
    for (int32_t s = 0; s < n; ++s) {
        if (!IsOnCurve(p[s].flag) || !(p[s].flag & OF_START))
            continue;
        const int32_t end = SubpathEndOf(s);
        bool carried = false;
        for (int32_t i = s; i <= end; ++i)
            carried = carried || (IsGeometry(p[i].flag) && (p[i].flag & OF_SELECTED));
        if (m_selectedNodes == 0)
            carried = NodeEdit().currentNode >= s && NodeEdit().currentNode <= end;
        if (!carried)
            continue;
        dc.SelectPen(CreatePenFromColor(m_color, PS_SOLID, 1));
        for (int32_t e = s + 1; e <= end; ++e)
            if (SegmentStartBefore(p, e) >= 0)
                DrawSegmentTo(dc, matrix, p, e);
        dc.SelectPen(g_PenRed);
        for (int32_t i = s; i <= end; ++i) {
            if (!IsOnCurve(p[i].flag) || (p[i].flag & OF_CLOSE))
                continue;
            const DevicePoint d = Pixels(matrix, p[i]);
            DrawHandleSquare(dc, d.x, d.y, i == s ? 5 : 4);
        }
        // Goes on after this subpath; SubpathEndOf never returns less than s here, so the loop
        // moves forward.
        s = end;
    }
}
