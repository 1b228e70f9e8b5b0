// The mouse and character side of the Glyph block's node editing: presses by tool, drags of
// nodes, control points, segments and whole contours with their exclusive-or feedback and undo
// records, the right button, double clicks and the characters that start node commands.
#include <algorithm>
#include <cmath>
#include <memory>

#include "model/Bezier.h"
#include "model/DesignView.h"
#include "model/GlyphSeg.h"
#include "model/SegUndoRecords.h"
#include "platform/MessageBox.h"
#include "resources/CommandIds.h"

namespace {

// Both bits are tested in the flags word that the mouse handlers receive and pass down, on moves
// as well as on presses. A modifier can therefore change in the middle of a drag.
constexpr uint32_t kShift = 0x4;
constexpr uint32_t kControl = 0x8;

// These values share one field, g_SegDragState.rubberBand, which tells both what feedback is on
// screen and what a move or release has to do. The kDrag kinds run from 0x300 to 0x800 with a zero
// low byte, and NodeMouseMove and NodeButtonUp rely on that pattern to recognise them. A new drag
// kind has to fit it.
constexpr uint16_t kBandLine = 0x13;
constexpr uint16_t kBandCurveThroughNodes = 0xA1;
constexpr uint16_t kBandAppendCurve = 0xA3;
constexpr uint16_t kBandRect = 0x220;
constexpr uint16_t kDragNodes = 0x300;
constexpr uint16_t kDragOutHandle = 0x400;
constexpr uint16_t kDragInHandle = 0x500;
// NodeButtonDown stores the result of HitTestSegment in rubberBand unchanged, so this value and
// kDragCurve have to agree with what that hit test returns.
constexpr uint16_t kDragLine = 0x600;
constexpr uint16_t kDragCurve = 0x700;
constexpr uint16_t kDragContours = 0x800;

bool Recording(const CDesignViewServices* view)
{
    return view && view->IsUndoRecording() != 0;
}

int ToolOf(const CDesignViewServices* view)
{
    return view ? view->m_currentTool : 0;
}

// Steps nest: OnLButtonDown opens one and NodeButtonDown opens another inside it. Each begin needs
// its EndStep on the same path, so an early return between the two would leave the pair
// unbalanced.
void BeginStep(CDesignViewServices* view, bool repaint)
{
    if (view)
        view->GetUndoStack().BeginUndoStep(repaint);
}

void EndStep(CDesignViewServices* view)
{
    if (view)
        view->GetUndoStack().EndUndoStep();
}

// In decimal, kBandLine is 19 and kBandCurveThroughNodes is 161, so both count as Bezier bands.
// kBandRect is 544 and does not.
bool IsBezierBand(uint16_t kind)
{
    return (kind >= 16 && kind <= 19) || (kind >= 160 && kind <= 163);
}

void Move(OutlinePoint& r, float dx, float dy)
{
    r.x += dx;
    r.y += dy;
}

} // namespace

// ---- Moving ----

void CGlyphSeg::MoveSelectedNodes(float dx, float dy, uint32_t flags)
{
    // A plain drag shifts the selected nodes by the distance given. Shift with a single selected
    // node snaps it to its neighbours' coordinates instead, and then dx and dy are not used.
    const int32_t n = NodeLimit();
    if (n == 0)
        return;
    OutlinePoint* p = MutablePoints();
    int32_t selected = 0;
    int32_t only = -1;
    for (int32_t i = 0; i < n; ++i) {
        if (IsOnCurve(p[i].flag) && (p[i].flag & OF_SELECTED)) {
            ++selected;
            only = i;
        }
    }
    if (selected == 0)
        return;
    // Snapping needs a node on both sides. At the end of an open contour prev or next stays -1,
    // and the code falls through to the plain move below.
    if (selected == 1 && (flags & kShift)) {
        const int32_t c = only;
        const int32_t e = SubpathEndOf(c);
        const bool closed = e >= 0 && (p[e].flag & OF_CLOSE);
        int32_t prev = -1;
        int32_t next = -1;
        auto nodeBefore = [&](int32_t i) {
            for (int32_t k = i - 1; k >= 0; --k)
                if (IsOnCurve(p[k].flag))
                    return k;
            return -1;
        };
        auto nodeAfter = [&](int32_t i) {
            for (int32_t k = i + 1; k < n; ++k)
                if (IsOnCurve(p[k].flag))
                    return k;
            return -1;
        };
        const uint8_t flag = p[c].flag;
        if (!(flag & (OF_START | OF_OPEN_END | OF_CLOSE))) {
            prev = nodeBefore(c);
            next = nodeAfter(c);
        } else if ((flag & OF_START) && closed) {
            prev = nodeBefore(e);
            next = nodeAfter(c);
        }
        if (prev >= 0 && next >= 0) {
            // This is the current pointer position, because NodeMouseMove stores it in last before
            // it calls this method.
            const FloatPoint mouse = g_SegDragState.last;
            // Each axis is snapped by itself to the previous node, the middle or the following
            // node. With the neighbours at 0 and 90, d is 30: a pointer at 20 gives 0, one at 50
            // gives 45 and one at 70 gives 90. Equal neighbours give their common value wherever
            // the pointer is.
            auto snap = [](float previous, float following, float pointer) {
                const float d = std::abs(following - previous) / 3;
                const float dist = std::abs(pointer - previous);
                if (dist < d)
                    return previous;
                if (dist <= 2 * d)
                    return (previous + following) / 2;
                return following;
            };
            const float nx = snap(p[prev].x, p[next].x, mouse.x);
            const float ny = snap(p[prev].y, p[next].y, mouse.y);
            const float mx = nx - p[c].x;
            const float my = ny - p[c].y;
            if (c + 1 < n && IsControl(p[c + 1].flag))
                Move(p[c + 1], mx, my);
            // The incoming control point of a closed contour's start lies before the closing
            // point, so it is reached through e. The outgoing one always follows c directly.
            const int32_t at = (flag & OF_START) ? e : c;
            if (at >= 1 && IsControl(p[at - 1].flag))
                Move(p[at - 1], mx, my);
            Move(p[c], mx, my);
            if (flag & OF_START)
                Move(p[e], mx, my);
            return;
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t flag = p[i].flag;
        if (!IsOnCurve(flag) || !(flag & OF_SELECTED))
            continue;
        Move(p[i], dx, dy);
        // Each node carries its own two control points, so its handles keep their shape. A control
        // point next to a node belongs to that node alone, so neighbouring selected nodes do not
        // move the same one twice. On a straight segment the neighbour is on the curve and the
        // IsControl test skips it.
        if (!(flag & (OF_OPEN_END | OF_CLOSE)) && i + 1 < n && IsControl(p[i + 1].flag))
            Move(p[i + 1], dx, dy);
        if (!(flag & OF_START) && i >= 1 && IsControl(p[i - 1].flag))
            Move(p[i - 1], dx, dy);
        if (flag & OF_START) {
            const int32_t e = SubpathEndOf(i);
            // An unselected closing point is moved along with the start, or the contour would come
            // apart. A selected one gets its own turn later in the loop, and moving it here too
            // would shift it twice.
            if (e > i && (p[e].flag & OF_CLOSE) && !(p[e].flag & OF_SELECTED)) {
                Move(p[e], dx, dy);
                if (IsControl(p[e - 1].flag))
                    Move(p[e - 1], dx, dy);
            }
        }
    }
}

void CGlyphSeg::MoveNodeHandle(float dx, float dy, int kind, uint32_t flags)
{
    // Works only on a sole selected node, which NodeButtonDown makes sure of before it starts a
    // handle drag. It first finds the control point to move and its opposite across the node,
    // going through the closing point when the node starts a closed contour.
    const int32_t n = NodeLimit();
    const int32_t c = NodeEdit().currentNode;
    if (n == 0 || m_selectedNodes != 1 || c < 0 || c >= n)
        return;
    OutlinePoint* p = MutablePoints();
    const uint8_t flag = p[c].flag;
    int32_t moved = -1;
    int32_t other = -1;
    if (kind == kDragOutHandle) {
        if (!(flag & (OF_OPEN_END | OF_CLOSE)) && c + 1 < n && IsControl(p[c + 1].flag))
            moved = c + 1;
        if (!(flag & OF_START))
            other = c - 1;
        else if (const int32_t e = SubpathEndOf(c); p[e].flag & OF_CLOSE)
            other = e - 1;
    } else if (kind == kDragInHandle) {
        // A closed contour with points 0 to 6, where 6 closes it, has the incoming control point
        // of node 0 at index 5, so the search begins at 6 and steps back one.
        const int32_t at = (flag & OF_START) ? SubpathEndOf(c) : c;
        if (at >= 1 && IsControl(p[at - 1].flag))
            moved = at - 1;
        if (!(flag & (OF_OPEN_END | OF_CLOSE)))
            other = c + 1;
    }
    if (moved < 0)
        return;
    Move(p[moved], dx, dy);
    // Without Shift the opposite control point stays put, which leaves a corner. With Shift it
    // turns only if it exists: next to a straight segment the neighbour is a node, and IsControl
    // rejects it.
    if (!(flags & kShift) || other < 0 || other >= n || !IsControl(p[other].flag))
        return;
    // The opposite control point turns onto the line through the moved one and the node, at
    // its own distance.
    const OutlinePoint node = p[c];
    // The angle points from the moved control point to the node and so on to the far side. With
    // the node at (0,0), the moved point at (-10,0) and the other at (3,4), a is 0 and r is 5, and
    // the other lands on (5,0).
    const float a = std::atan2(node.y - p[moved].y, node.x - p[moved].x);
    const float r = std::hypot(p[other].x - node.x, p[other].y - node.y);
    p[other].x = node.x + r * std::cos(a);
    p[other].y = node.y + r * std::sin(a);
}

void CGlyphSeg::DragSegment(float dx, float dy)
{
    // The picked segment is known by its end node e and by the parameter t where it was grabbed. A
    // negative t means that nothing is picked.
    const int32_t n = NodeLimit();
    const int32_t e = NodeEdit().currentNode;
    const float t = NodeEdit().pickedParameter;
    if (n == 0 || e < 1 || e >= n || t < 0)
        return;
    OutlinePoint* p = MutablePoints();
    // A node right before e means a straight segment, and both of its ends move in parallel.
    if (IsOnCurve(p[e - 1].flag)) {
        const int32_t s = e - 1;
        Move(p[s], dx, dy);
        Move(p[e], dx, dy);
        if (p[s].flag & OF_START) {
            const int32_t end = SubpathEndOf(s);
            if (end != e && (p[end].flag & OF_CLOSE))
                Move(p[end], dx, dy);
        }
        if (p[e].flag & OF_CLOSE) {
            const int32_t start = SubpathStartOf(e);
            if (start >= 0 && start != s)
                Move(p[start], dx, dy);
        }
        return;
    }
    // A curve needs two control points and a start node before e. This test keeps the reads at e -
    // 2 and e - 3 inside the array.
    if (e < 3 || !IsControl(p[e - 2].flag))
        return;
    FloatPoint q[4] = { { p[e - 3].x, p[e - 3].y }, { p[e - 2].x, p[e - 2].y }, { p[e - 1].x, p[e - 1].y },
        { p[e].x, p[e].y } };
    FloatPoint first[4];
    FloatPoint second[4];
    SplitCubic(q, t, first, second);
    // The end nodes stay fixed and the point grabbed at t has to land on b plus the drag distance.
    // One equation cannot settle two control points, so one gets a chosen share of the movement
    // and the other is solved from the cubic's weights w0 to w3.
    const FloatPoint b = first[3];
    const float u = 1 - t;
    const float w0 = u * u * u;
    const float w1 = 3 * t * u * u;
    const float w2 = 3 * t * t * u;
    const float w3 = t * t * t;
    // Near the start, the farther control point takes the share t/u and the nearer one, which has
    // the larger weight, is solved. For t = 0.25 and dx = 12, q[2].x moves by 4, which adds 0.5625
    // at t, and q[1].x makes up the remaining 11.4375 with about 27.1.
    if (t < 0.5f) {
        q[2].x += dx * t / u;
        q[2].y += dy * t / u;
        q[1].x = (b.x + dx - w0 * q[0].x - w2 * q[2].x - w3 * q[3].x) / w1;
        q[1].y = (b.y + dy - w0 * q[0].y - w2 * q[2].y - w3 * q[3].y) / w1;
    } else {
        // The mirror case, in which the first control point takes u/t. At t = 0.5 with dx = 12 it
        // moves by 12 and the second by 20, and with weights of 0.375 each that adds up to 12.
        q[1].x += dx * u / t;
        q[1].y += dy * u / t;
        q[2].x = (b.x + dx - w0 * q[0].x - w1 * q[1].x - w3 * q[3].x) / w2;
        q[2].y = (b.y + dy - w0 * q[0].y - w1 * q[1].y - w3 * q[3].y) / w2;
    }
    p[e - 2].x = q[1].x;
    p[e - 2].y = q[1].y;
    p[e - 1].x = q[2].x;
    p[e - 1].y = q[2].y;
}

void CGlyphSeg::MoveSelectedContours(float dx, float dy)
{
    // Selected nodes decide which contours move. Only when no node is selected does the picked
    // segment decide, and then its contour moves alone.
    const int32_t n = NodeLimit();
    if (n == 0)
        return;
    OutlinePoint* p = MutablePoints();
    bool anySelected = false;
    for (int32_t i = 0; i < n; ++i)
        anySelected = anySelected || (IsOnCurve(p[i].flag) && (p[i].flag & OF_SELECTED));
    if (!anySelected && NodeEdit().pickedParameter < 0)
        return;
    for (int32_t s = 0; s < n; ++s) {
        if (!IsOnCurve(p[s].flag) || !(p[s].flag & OF_START))
            continue;
        const int32_t end = SubpathEndOf(s);
        bool carried = false;
        if (anySelected) {
            // One selected point is enough to carry the whole contour, with its control points and
            // its closing point.
            for (int32_t i = s; i <= end; ++i)
                carried = carried || (IsGeometry(p[i].flag) && (p[i].flag & OF_SELECTED));
        } else {
            carried = NodeEdit().currentNode >= s && NodeEdit().currentNode <= end;
        }
        if (carried)
            for (int32_t i = s; i <= end; ++i)
                if (IsGeometry(p[i].flag))
                    Move(p[i], dx, dy);
        // Jumping to the contour's end lets the loop go on with the next contour, so no contour is
        // visited twice.
        s = end;
    }
}

// ---- Feedback of drags ----

void CGlyphSeg::DrawDragFeedback(CViewServices* view)
{
    // The kind is read from the shared state, so callers have to draw or erase before they clear
    // rubberBand. A rectangle band falls to the default case, because DrawRubberBand handles it.
    const uint16_t kind = g_SegDragState.rubberBand;
    WithFeedback(view, [&](DeviceContext& dc, const CMatrix* matrix) {
        switch (kind) {
        case kDragNodes:
        case kDragOutHandle:
        case kDragInHandle:
            DrawSelectedSegments(dc, matrix);
            DrawControlHandles(dc, matrix);
            break;
        case kDragLine:
        case kDragCurve:
            DrawSegmentDragFeedback(dc, matrix);
            DrawPickedCurveArms(dc, matrix);
            break;
        case kDragContours: DrawContourMoveFeedback(dc, matrix); break;
        default: break;
        }
    });
}

// ---- Presses ----

bool CGlyphSeg::OnLButtonDown(CDesignViewServices* view, uint32_t flags, float x, float y)
{
    SegDragState& drag = g_SegDragState;
    drag.press = drag.last = { x, y };
    drag.dragStarted = 0;
    // A record still pending from an earlier press is dropped here, so it cannot be committed by
    // the release that ends this one.
    MutableNodeEdit().dragMoved = false;
    MutableNodeEdit().pendingDrag.reset();
    CUndoStep* before = view ? view->GetUndoStack().GetStep(-1) : nullptr;
    BeginStep(view, false);
    bool handled = false;
    switch (ToolOf(view)) {
    case SEG_MODE_NODE: handled = NodeButtonDown(view, flags, x, y); break;
    case ID_NODE_MOVE_CONTOUR: handled = MoveContourButtonDown(view, flags, x, y); break;
    case ID_NODE_INSERT:
        if (HitTestSegment(view, x, y)) {
            ShowNodeSelection(view, false);
            InsertNode(view);
            handled = true;
        }
        break;
    case ID_NODE_DELETE: handled = DeleteButtonDown(view, flags, x, y); break;
    case ID_NODE_TO_CURVE:
    case ID_NODE_TO_LINE: {
        ShowNodeSelection(view, true);
        const uint16_t kind = HitTestSegment(view, x, y);
        // Only a segment of the opposite kind is converted, but the press counts as handled
        // whatever it hits.
        if (ToolOf(view) == ID_NODE_TO_CURVE && kind == PICKED_LINE)
            ConvertToCurve(view);
        else if (ToolOf(view) == ID_NODE_TO_LINE && kind == PICKED_CURVE)
            ConvertToLine(view);
        // Clearing the pick and the band keeps later moves from dragging the segment, and keeps a
        // double click from inserting a node at the old position.
        MutableNodeEdit().pickedParameter = -1.0f;
        drag.rubberBand = 0;
        handled = true;
        break;
    }
    case ID_NODE_APPEND_CONTOUR: handled = AppendContourButtonDown(view, flags, x, y); break;
    // The press is only claimed here. The curve's points are taken on release, in
    // CurveInputRelease.
    case ID_NODE_CURVE_THROUGH_NODES: handled = true; break;
    default: break;
    }
    EndStep(view);
    // A drag's own record joins the step its press recorded (the selection it made), so that
    // the whole drag is one undo step.
    CUndoStep* after = view ? view->GetUndoStack().GetStep(-1) : nullptr;
    // If the newest step is the same before and after, the press recorded nothing. pressStep is
    // then null and NodeButtonUp appends the drag's record to the stack instead.
    MutableNodeEdit().pressStep = after != before ? after : nullptr;
    return handled;
}

bool CGlyphSeg::NodeButtonDown(CDesignViewServices* view, uint32_t flags, float x, float y)
{
    if (NodeLimit() == 0)
        return false;
    SegDragState& drag = g_SegDragState;
    BeginStep(view, true);
    int kind = NODE_MISS;
    const int32_t index = FindNodeAt(view, x, y, kind);
    const bool shift = (flags & kShift) != 0;
    auto selectOnly = [&](int32_t node) {
        ShowNodeSelection(view, true);
        SelectNode(view, node);
        ShowNodeSelection(view, false);
    };
    switch (kind) {
    case NODE_MISS: {
        if (!shift)
            ShowNodeSelection(view, true);
        const uint16_t segment = HitTestSegment(view, x, y);
        if (!segment) {
            drag.rubberBand = kBandRect;
            DrawRubberBand(view, nullptr);
        } else {
            // Control turns a grab on a segment into a move of its whole contour. Otherwise the
            // segment kind itself becomes the drag kind.
            drag.rubberBand = (flags & kControl) ? kDragContours : segment;
        }
        break;
    }
    // The selection is left as it is, so pressing one of several selected nodes drags them all.
    case NODE_SELECTED: drag.rubberBand = kDragNodes; break;
    case NODE_UNSELECTED:
        if (shift) {
            ShowNodeSelection(view, false);
            SelectNode(view, index);
            ShowNodeSelection(view, false);
        } else {
            selectOnly(index);
        }
        drag.rubberBand = kDragNodes;
        break;
    case NODE_FIRST_CONTROL:
    case NODE_SECOND_CONTROL: {
        const bool first = kind == NODE_FIRST_CONTROL;
        // A first control point follows its node and a second one precedes it. If the node after a
        // second control point is the closing point, the contour's start is used, since
        // MoveNodeHandle finds the incoming handle from there.
        int32_t node = first ? index - 1 : index + 1;
        if (!first && (Points()[node].flag & OF_CLOSE))
            node = SubpathStartOf(node);
        // MoveNodeHandle does nothing unless exactly one node is selected, so any other selection
        // is replaced. A node that is already the sole selection is left alone.
        if (!(m_selectedNodes == 1 && NodeEdit().currentNode == node))
            selectOnly(node);
        drag.rubberBand = first ? kDragOutHandle : kDragInHandle;
        if (Recording(view)) {
            // The dragged control point and, for a Shift drag, the one turned with it.
            const int32_t c = NodeEdit().currentNode;
            const OutlinePoint* p = Points();
            const int32_t end = SubpathEndOf(c);
            int32_t other = -1;
            if (first)
                other = (p[c].flag & OF_START) ? ((p[end].flag & OF_CLOSE) ? end - 1 : -1) : c - 1;
            else if (!(p[c].flag & (OF_OPEN_END | OF_CLOSE)))
                other = c + 1;
            // Both points are recorded now, before anything moves. Shift is read anew on each
            // mouse move, so the press cannot tell whether the opposite point will turn.
            view->GetUndoStack().AppendUndoItem(new CUndoNodePoint(this, index));
            if (other >= 0 && other < NodeLimit() && IsControl(p[other].flag))
                view->GetUndoStack().AppendUndoItem(new CUndoNodePoint(this, other));
        }
        break;
    }
    default: break;
    }
    // The record is created while the outline is still undragged, but it is only held in
    // pendingDrag. NodeButtonUp hands it to the undo stack if the drag really moved, and otherwise
    // discards it. A rectangle selection needs none.
    switch (drag.rubberBand) {
    case kDragNodes:
    case kDragOutHandle:
    case kDragInHandle: MutableNodeEdit().pendingDrag = std::make_unique<CUndoMoveNode>(this); break;
    case kDragLine:
    case kDragCurve: MutableNodeEdit().pendingDrag = std::make_unique<CUndoMoveCurrentNode>(this); break;
    case kDragContours: MutableNodeEdit().pendingDrag = std::make_unique<CUndoMoveNodes>(this); break;
    default: break;
    }
    // This first drawing is what the first mouse move erases. Leaving it out would make that move
    // draw where it should erase.
    DrawDragFeedback(view);
    EndStep(view);
    return true;
}

bool CGlyphSeg::MoveContourButtonDown(CDesignViewServices* view, uint32_t flags, float x, float y)
{
    if (NodeLimit() == 0)
        return false;
    SegDragState& drag = g_SegDragState;
    int kind = NODE_MISS;
    const int32_t index = FindNodeAt(view, x, y, kind);
    const bool shift = (flags & kShift) != 0;
    // This tool has no use for single handles, so a press on a control point is treated like a
    // miss and tried against the segments.
    if (kind == NODE_MISS || kind == NODE_FIRST_CONTROL || kind == NODE_SECOND_CONTROL) {
        if (!shift)
            ShowNodeSelection(view, true);
        if (HitTestSegment(view, x, y)) {
            drag.rubberBand = kDragContours;
        } else {
            drag.rubberBand = kBandRect;
            DrawRubberBand(view, nullptr);
            return true;
        }
    } else {
        // A node that is already selected keeps the selection, so all contours with selected nodes
        // move together.
        if (kind == NODE_UNSELECTED) {
            if (!shift)
                ShowNodeSelection(view, true);
            SelectNode(view, index);
        }
        drag.rubberBand = kDragContours;
    }
    MutableNodeEdit().pendingDrag = std::make_unique<CUndoMoveNodes>(this);
    DrawDragFeedback(view);
    return true;
}

// A press on a node deletes at once. Elsewhere it only starts a rectangle, and the deletion waits
// for OnLButtonUp.
bool CGlyphSeg::DeleteButtonDown(CDesignViewServices* view, uint32_t, float x, float y)
{
    int kind = NODE_MISS;
    const int32_t index = FindNodeAt(view, x, y, kind);
    if (kind == NODE_SELECTED || kind == NODE_UNSELECTED) {
        SelectNode(view, index);
        NodeDelete(view);
        return true;
    }
    g_SegDragState.press = g_SegDragState.last = { x, y };
    g_SegDragState.rubberBand = kBandRect;
    DrawRubberBand(view, nullptr);
    return true;
}

// ---- Moves ----

bool CGlyphSeg::OnMouseMove(CDesignViewServices* view, uint32_t flags, float x, float y)
{
    SegDragState& drag = g_SegDragState;
    const uint16_t band = drag.rubberBand;
    if (band == kBandRect) {
        // Drawing the band a second time in the same place removes it, so last may change only
        // between the two calls.
        DrawRubberBand(view, nullptr);
        drag.last = { x, y };
        DrawRubberBand(view, nullptr);
    } else if (IsBezierBand(band)) {
        DrawRubberBand(view, nullptr);
        if (ToolOf(view) == ID_NODE_APPEND_CONTOUR)
            AppendContourMouseMove(x, y);
        else
            drag.bezier[drag.bezierHandle & 3] = { x, y };
        drag.last = { x, y };
        DrawRubberBand(view, nullptr);
    }
    bool handled = false;
    switch (ToolOf(view)) {
    case ID_NODE_APPEND_CONTOUR:
    case ID_NODE_CURVE_THROUGH_NODES: handled = true; break;
    case ID_NODE_MOVE_CONTOUR:
    case SEG_MODE_NODE: handled = NodeMouseMove(view, flags, x, y); break;
    case SEG_MODE_SELECT: handled = SelectMouseMove(view, flags, x, y); break;
    case SEG_MODE_TEXT: handled = TextMouseMove(view, flags, x, y); break;
    default: break;
    }
    // For the kDrag kinds no band branch above has touched last, so NodeMouseMove still finds the
    // previous position there and can work out the distance moved.
    if (handled)
        drag.last = { x, y };
    return handled;
}

bool CGlyphSeg::NodeMouseMove(CDesignViewServices* view, uint32_t flags, float x, float y)
{
    if (!(flags & MK_LBUTTON_DOWN))
        return false;
    SegDragState& drag = g_SegDragState;
    const uint16_t kind = drag.rubberBand;
    // Rejects kinds outside 0x300 to 0x800 and those with a low byte. A rectangle band is still
    // reported as handled, since OnMouseMove has already redrawn it.
    if (kind < kDragNodes || kind > kDragContours || (kind & 0xFF))
        return kind == kBandRect;
    const float dx = x - drag.last.x;
    const float dy = y - drag.last.y;
    // The old feedback has to be erased before any point moves, because it is drawn from the
    // current points. After the move the second call draws it in the new place.
    DrawDragFeedback(view);
    drag.last = { x, y };
    switch (kind) {
    case kDragNodes: MoveSelectedNodes(dx, dy, flags); break;
    case kDragOutHandle:
    case kDragInHandle: MoveNodeHandle(dx, dy, kind, flags); break;
    case kDragLine:
    case kDragCurve: DragSegment(dx, dy); break;
    case kDragContours: MoveSelectedContours(dx, dy); break;
    default: break;
    }
    // A press and release without movement leaves this false, and then no drag is recorded.
    if (dx != 0 || dy != 0)
        MutableNodeEdit().dragMoved = true;
    DrawDragFeedback(view);
    return true;
}

// ---- Releases ----

bool CGlyphSeg::OnLButtonUp(CDesignViewServices* view, uint32_t flags, float x, float y)
{
    SegDragState& drag = g_SegDragState;
    const uint16_t band = drag.rubberBand;
    // The range ends at 162, so kBandAppendCurve, which is 163, is not updated on release.
    if (band >= 160 && band <= 162) {
        DrawRubberBand(view, nullptr);
        drag.bezier[drag.bezierHandle & 3] = { x, y };
        DrawRubberBand(view, nullptr);
    } else if (band == kBandRect) {
        DrawRubberBand(view, nullptr);
        drag.last = { x, y };
        DrawRubberBand(view, nullptr);
    }
    BeginStep(view, true);
    bool handled = false;
    switch (ToolOf(view)) {
    case ID_NODE_MOVE_CONTOUR:
    case SEG_MODE_NODE: handled = NodeButtonUp(view, flags, x, y); break;
    case ID_NODE_DELETE:
        if (drag.rubberBand == kBandRect) {
            DrawRubberBand(view, nullptr);
            drag.rubberBand = 0;
            CFloatRect r(drag.press.x, drag.press.y, drag.last.x, drag.last.y);
            // The drag may run in any direction. A press at (100,50) and a release at (20,80)
            // become left 20, top 50, right 100 and bottom 80.
            r.Normalize();
            SelectNodesInRect(view, r.left, r.top, r.right, r.bottom);
            if (m_selectedNodes > 0)
                NodeDelete(view);
            if (view)
                view->Invalidate(false);
            handled = true;
        }
        break;
    case ID_NODE_CURVE_THROUGH_NODES: handled = CurveInputRelease(view, x, y); break;
    default: break;
    }
    EndStep(view);
    return handled;
}

// NodeButtonDown has already dealt with the old selection according to Shift, so this method does
// no clearing before it selects the nodes in the rectangle.
void CGlyphSeg::EndRubberBandSelection(CDesignViewServices* view, uint32_t)
{
    SegDragState& drag = g_SegDragState;
    DrawRubberBand(view, nullptr);
    drag.rubberBand = 0;
    CFloatRect r(drag.press.x, drag.press.y, drag.last.x, drag.last.y);
    r.Normalize();
    ShowNodeSelection(view, false);
    SelectNodesInRect(view, r.left, r.top, r.right, r.bottom);
    ShowNodeSelection(view, false);
}

bool CGlyphSeg::NodeButtonUp(CDesignViewServices* view, uint32_t flags, float x, float y)
{
    SegDragState& drag = g_SegDragState;
    const uint16_t kind = drag.rubberBand;
    if (kind == kBandRect) {
        EndRubberBandSelection(view, flags);
        return true;
    }
    if (kind < kDragNodes || kind > kDragContours || (kind & 0xFF)) {
        drag.rubberBand = 0;
        return false;
    }
    BeginStep(view, true);
    // Erases the last feedback while rubberBand still holds the kind, and before a link can change
    // the outline.
    DrawDragFeedback(view);
    drag.rubberBand = 0;
    GlyphNodeEdit& edit = MutableNodeEdit();
    if (edit.dragMoved) {
        RecalcBox(m_matrix);
        if (edit.pendingDrag && Recording(view)) {
            CUndoStack& stack = view->GetUndoStack();
            // release() passes ownership of the record to the step or the stack. The press's step
            // takes it only while it is still the newest one.
            if (edit.pressStep && stack.GetStep(-1) == edit.pressStep)
                edit.pressStep->Append(edit.pendingDrag.release());
            else
                stack.AppendUndoItem(edit.pendingDrag.release());
        }
    }
    // The step that took the drag's record when it is the press's step, already closed.
    CUndoStep* dragStep = nullptr;
    if (edit.dragMoved && Recording(view) && edit.pressStep
        && view->GetUndoStack().GetStep(-1) == edit.pressStep)
        dragStep = edit.pressStep;
    edit.pendingDrag.reset();
    edit.pressStep = nullptr;
    if (kind == kDragNodes && m_selectedNodes == 1) {
        // Dropping an open end on another one links the two.
        const int32_t first = NodeEdit().currentNode;
        // The dragged node is itself selected and lies under the pointer, so only unselected nodes
        // are searched.
        const int32_t other = FindUnselectedNodeAt(view, x, y);
        if (other >= 0 && other != first) {
            // The link belongs to the drop: when the drag went into the press's step, the
            // outline as dropped is kept there and the link itself records nothing, so one
            // Undo takes back both.
            CUndoStack* stack = dragStep ? &view->GetUndoStack() : nullptr;
            if (stack) {
                if (CUndoItem* head = dragStep->GetItem(0); !head || head->Kind() != CUndoItem::kRepaintKind)
                    dragStep->InsertAtHead(new CUndoRepaint);
                // The outline has to be stored after the drag's record and before LinkNodes
                // changes it. Undoing in reverse order then restores the dropped outline first and
                // the dragged points after it.
                dragStep->Append(new CUndoOutline(this));
                stack->DisableRecord();
            }
            SelectNode(view, other);
            if (LinkNodes(view)) {
                MessageBeep(0);
            } else {
                // The link failed, so the target is deselected and the count and current node
                // return to the dragged node, which SelectNode had changed.
                DeselectNode(view, other);
                m_selectedNodes = 1;
                MutableNodeEdit().currentNode = first;
            }
            // Recording has to be switched on again whether the link worked or not, or later edits
            // would not be recorded.
            if (stack)
                stack->EnableRecord();
        }
    }
    MutableNodeEdit().dragMoved = false;
    if (view)
        view->Invalidate(false);
    EndStep(view);
    return true;
}

bool CGlyphSeg::CurveInputRelease(CDesignViewServices* view, float, float)
{
    SegDragState& drag = g_SegDragState;
    if (drag.rubberBand != kBandCurveThroughNodes)
        return true;
    // OnLButtonUp has already stored the release point in the current handle. Releases at handle 0
    // or 1 only move on to the next handle, and the release at handle 2 applies the curve.
    if (drag.bezierHandle < 2) {
        ++drag.bezierHandle;
        return true;
    }
    DrawRubberBand(view, nullptr);
    drag.rubberBand = 0;
    drag.bezierHandle = 0;
    ApplyCurveThroughNodes(view);
    if (view) {
        view->m_currentTool = SEG_MODE_NODE;
        view->SetToolCursor(SEG_MODE_NODE);
        view->Invalidate(false);
    }
    return true;
}

// ---- Right button ----

bool CGlyphSeg::OnRButtonDown(CDesignViewServices* view, uint32_t flags, float x, float y)
{
    // Control alone starts a rectangle whose nodes are deleted on release, and Shift alone is left
    // to the caller. With both or neither, only the curve tool claims the press.
    const bool shift = (flags & kShift) != 0;
    const bool control = (flags & kControl) != 0;
    if (shift && !control)
        return false;
    if (control && !shift) {
        g_SegDragState.press = g_SegDragState.last = { x, y };
        g_SegDragState.rubberBand = kBandRect;
        DrawRubberBand(view, nullptr);
        return true;
    }
    return ToolOf(view) == ID_NODE_CURVE_THROUGH_NODES;
}

// Takes back one stage of the contour being appended: handle 3 returns to 2, and 2 returns to the
// straight line band. Any other value gives up the band and switches to the node tool.
void CGlyphSeg::AppendStepBack(CDesignViewServices* view)
{
    SegDragState& drag = g_SegDragState;
    DrawRubberBand(view, nullptr);
    switch (drag.bezierHandle) {
    case 2:
        // The line band starts again from the curve's own start point.
        drag.press = drag.bezier[0];
        drag.rubberBand = kBandLine;
        drag.bezierHandle = 1;
        break;
    case 3: drag.bezierHandle = 2; break;
    default:
        drag.rubberBand = 0;
        drag.bezierHandle = 0;
        if (view)
            view->SetTool(SEG_MODE_NODE);
        return;
    }
    DrawRubberBand(view, nullptr);
}

bool CGlyphSeg::OnRButtonUp(CDesignViewServices* view, uint32_t flags, float x, float y)
{
    SegDragState& drag = g_SegDragState;
    const bool shift = (flags & kShift) != 0;
    const bool control = (flags & kControl) != 0;
    if (shift && !control)
        return false;
    if (control && !shift) {
        if (drag.rubberBand != kBandRect)
            return false;
        DrawRubberBand(view, nullptr);
        drag.rubberBand = 0;
        // The limit is three times the view scale on either axis. At scale 2 that is 6 units, so a
        // drag of 5 by 4 counts as a click and deletes just the node under the pointer, if there
        // is one.
        const float pixel = static_cast<float>(view ? view->GetScale() : 1.0);
        if (std::abs(x - drag.press.x) >= 3 * pixel || std::abs(y - drag.press.y) >= 3 * pixel) {
            ShowNodeSelection(view, true);
            CFloatRect r(drag.press.x, drag.press.y, x, y);
            r.Normalize();
            SelectNodesInRect(view, r.left, r.top, r.right, r.bottom);
            NodeDelete(view);
        } else {
            int kind = NODE_MISS;
            const int32_t index = FindNodeAt(view, drag.last.x, drag.last.y, kind);
            if (kind == NODE_SELECTED || kind == NODE_UNSELECTED) {
                ShowNodeSelection(view, true);
                SelectNode(view, index);
                NodeDelete(view);
            }
        }
        return true;
    }
    if (ToolOf(view) == ID_NODE_APPEND_CONTOUR) {
        AppendStepBack(view);
        return true;
    }
    if (ToolOf(view) == ID_NODE_CURVE_THROUGH_NODES) {
        // Above handle 1 the right button goes back one handle. At 0 or 1 it drops the curve and
        // returns to the node tool.
        if (drag.bezierHandle > 1) {
            DrawRubberBand(view, nullptr);
            --drag.bezierHandle;
            DrawRubberBand(view, nullptr);
        } else {
            DrawRubberBand(view, nullptr);
            drag.rubberBand = 0;
            drag.bezierHandle = 0;
            if (view)
                view->SetTool(SEG_MODE_NODE);
        }
        return true;
    }
    return false;
}

// ---- Double click ----

bool CGlyphSeg::OnLButtonDblClk(CDesignViewServices* view, uint32_t flags, float x, float y)
{
    // The first click of the pair has already gone through OnLButtonDown, so a segment may be
    // picked or a node selected. A pick wins and inserts a node there, and otherwise a sole
    // selected node is broken.
    BeginStep(view, true);
    bool handled = false;
    if (ToolOf(view) == ID_NODE_APPEND_CONTOUR) {
        handled = AppendContourDblClk(view, flags, x, y);
    } else if (ToolOf(view) == SEG_MODE_NODE) {
        if (NodeEdit().pickedParameter > 0) {
            InsertNode(view);
            handled = true;
        } else if (m_selectedNodes == 1) {
            BreakNode(view);
            handled = true;
        }
    }
    EndStep(view);
    return handled;
}

// ---- Characters ----

bool CGlyphSeg::OnNodeChar(CDesignViewServices* view, uint32_t character, uint32_t)
{
    SegDragState& drag = g_SegDragState;
    // Any character ends an append in progress, even one with no command below. The switch still
    // runs afterwards, so 'a' posts the node tool first and then the append tool again.
    if (ToolOf(view) == ID_NODE_APPEND_CONTOUR) {
        DrawRubberBand(view, nullptr);
        if (view)
            view->PostCommand(SEG_MODE_NODE);
        drag.rubberBand = 0;
        drag.bezierHandle = 0;
    }
    switch (character) {
    case ' ': ToggleSegmentKind(view); return true;
    case '+': InsertNode(view); return true;
    case '-': NodeDelete(view); return true;
    case 'A':
    case 'a':
        if (view) {
            view->PostCommand(ID_NODE_APPEND_CONTOUR);
            view->Invalidate(false);
        }
        // The new contour has to begin at the first handle, whatever stage an earlier band had
        // reached.
        drag.bezierHandle = 0;
        return true;
    case 'C':
    case 'c':
        if (view)
            view->PostCommand(ID_NODE_CONTOUR_TO_CIRCLE);
        return true;
    case 'D':
    case 'd':
        if (view)
            view->PostCommand(ID_NODE_DELETE_CONTOUR);
        return true;
    case 'F':
    case 'f':
        if (view)
            view->PostCommand(ID_NODE_CONTOUR_TO_RECTANGLE);
        return true;
    case 'H':
    case 'h':
        if (view)
            view->PostCommand(ID_NODE_CURVE_THROUGH_NODES);
        return true;
    default: return false;
    }
}
