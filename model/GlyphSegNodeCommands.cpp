// Node commands of the Glyph block: insert, delete, break and link nodes, turn segments into
// cubics or lines, delete a contour or replace it by a circle or a rectangle, replace a run of
// nodes by one curve, and append contours point by point. Each command that changes points
// records the outline first, so that it is one undo step with the records around it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "model/Bezier.h"
#include "model/DesignView.h"
#include "model/GlyphSeg.h"
#include "model/Helpers.h"
#include "model/SegUndoRecords.h"
#include "platform/MessageBox.h"
#include "resources/CommandIds.h"

namespace {

// Does nothing for a null view, so a command called without one still changes the points and just
// skips the repaint.
void Repaint(CDesignViewServices* view)
{
    if (view)
        view->Invalidate(false);
}

OutlinePoint WithFlag(const OutlinePoint& r, uint8_t flag)
{
    return OutlinePoint { r.x, r.y, flag };
}

// Clears the selected bit alone. The start, open-end and close bits survive, so a copied node
// keeps its role in its subpath.
uint8_t Unselected(uint8_t flag)
{
    return static_cast<uint8_t>(flag & ~OF_SELECTED);
}

// Copies the records of src (up to its end record) into dst, selected bits cleared.
void AppendRecordsOf(CGlyphSeg& dst, const CGlyphSeg& src, bool skipFirst = false)
{
    // A source without points adds nothing. With skipFirst the first record is left out, for a
    // destination whose last point already stands at that place. The end record is not copied
    // either, so the caller has to add one when the list is complete.
    const OutlinePoint* p = src.Points();
    if (!p)
        return;
    for (int32_t i = skipFirst ? 1 : 0; i < src.Count() && p[i].flag != OF_END; ++i) {
        // Records that are not geometry go in raw, which leaves the box of dst untouched by their
        // values.
        if (IsGeometry(p[i].flag))
            dst.AddPoint(WithFlag(p[i], Unselected(p[i].flag)));
        else
            dst.AddRawPoint(p[i]);
    }
}

// How far a control point lies from an arc's end towards the corner of the box around that
// quarter. For a radius of 100 it lies 55.3 from the end, the usual approximation of a quarter
// circle by one cubic.
constexpr float kCircleControl = 0.553f;

} // namespace

// ---- The view's commands ----

int CGlyphSeg::RunNodeCommand(CDesignViewServices* view, int command)
{
    // The parameter is -1 while no segment is picked, and the node commands set it back to -1 once
    // they have changed the points. A command that needs a picked segment or a selected node and
    // lacks it returns its own number, which makes the view take it as a tool; 0 means that there
    // is no tool to take.
    const bool picked = NodeEdit().pickedParameter > 0;
    switch (command) {
    case ID_NODE_INSERT:
        if (!picked)
            return command;
        InsertNode(view);
        return 0;
    case ID_NODE_DELETE:
        if (m_selectedNodes < 1)
            return command;
        NodeDelete(view);
        return 0;
    case ID_NODE_BREAK:
        if (m_selectedNodes != 1)
            return command;
        BreakNode(view);
        return 0;
    case ID_NODE_LINK:
        // This is a coarse test: LinkNodes counts the selected nodes again from the flags and goes
        // on with exactly two. The result is 0 whether or not it joined anything, because linking
        // has no tool to fall back on.
        if (m_selectedNodes >= 2)
            LinkNodes(view);
        return 0;
    case ID_NODE_TO_CURVE:
    case ID_NODE_TO_LINE:
        if (!picked)
            return command;
        if (command == ID_NODE_TO_CURVE)
            ConvertToCurve(view);
        else
            ConvertToLine(view);
        return 0;
    case ID_NODE_DELETE_CONTOUR:
        if (m_selectedNodes > 0)
            DeleteContour(view);
        return 0;
    case ID_NODE_CONTOUR_TO_CIRCLE:
        if (m_selectedNodes > 0)
            ReplaceContourWithCircle(view);
        return 0;
    case ID_NODE_CONTOUR_TO_RECTANGLE:
        if (m_selectedNodes > 0)
            ReplaceContourWithRectangle(view);
        return 0;
    // This command does not finish here. When a run of selected nodes is found, the command number
    // is returned so that the view takes the tool for shaping the curve; ApplyCurveThroughNodes
    // makes the change later.
    case ID_NODE_CURVE_THROUGH_NODES: return BeginCurveThroughNodes(view) ? command : 0;
    default: return 0;
    }
}

intptr_t CGlyphSeg::DoCommand(int command, intptr_t argument)
{
    if (command != ID_NODE_APPEND_CONTOUR)
        return 0;
    // The argument carries the view as a pointer; zero selects the active design view.
    auto* view = argument ? reinterpret_cast<CDesignViewServices*>(argument) : GetActiveDesignViewServices();
    return BeginAppendContour(view);
}

bool CGlyphSeg::CanDoCommand(int command, intptr_t)
{
    return command == ID_NODE_APPEND_CONTOUR;
}

// ---- Insert ----

void CGlyphSeg::InsertNode(CDesignViewServices* view)
{
    // The current node is the end record of the picked segment, so the segment starts at e - 1 for
    // a line and at e - 3 for a cubic. That is why e must be at least 1 here and at least 3 in the
    // curve branch.
    const int32_t n = NodeLimit();
    const int32_t e = NodeEdit().currentNode;
    const float t = NodeEdit().pickedParameter;
    if (n == 0 || t < 0 || e < 1 || e >= n)
        return;
    RecordOutline(view);
    if (NodeEdit().pickedKind == PICKED_LINE && IsOnCurve(Points()[e - 1].flag)) {
        // Both ends are copied before the insertion, which shifts records and may resize the
        // buffer. With ends (0, 0) and (40, 20) and t = 0.25, the new node lies at (10, 5).
        const OutlinePoint a = Points()[e - 1];
        const OutlinePoint b = Points()[e];
        InsertPointAt(e, a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), OF_ONCURVE);
    } else if (NodeEdit().pickedKind == PICKED_CURVE && e >= 3 && IsControl(Points()[e - 1].flag)) {
        const OutlinePoint* p = Points();
        const CBezier curve({ p[e - 3].x, p[e - 3].y }, { p[e - 2].x, p[e - 2].y },
            { p[e - 1].x, p[e - 1].y }, { p[e].x, p[e].y });
        // The split gives seven points: the old start, two controls, the new node, two controls,
        // the old end. The curve keeps its shape, as both halves follow the same path.
        FloatPoint split[7];
        curve.DeCasteljau(t, split);
        // The old end moves from e to e + 3, and the five inner points then fill e - 2 to e + 2,
        // overwriting the two old controls. For a cubic in records 0 to 3, the gap is 3 to 5, the
        // writes go to 1 to 5, and the end lands at 6.
        InsertPointsBefore(e, 3);
        // Fetched after the insertion, because growing the buffer may move it and leave an earlier
        // pointer dangling.
        OutlinePoint* q = MutablePoints();
        const uint8_t flags[5] = { OF_CONTROL, OF_CONTROL, OF_ONCURVE, OF_CONTROL, OF_CONTROL };
        for (int k = 0; k < 5; ++k)
            q[e - 2 + k] = OutlinePoint { split[1 + k].x, split[1 + k].y, flags[k] };
    }
    MutableNodeEdit().pickedParameter = -1.0f;
    // The new node shows with the next painting of the node marks.
    Repaint(view);
}

// ---- Delete ----

void CGlyphSeg::NodeDelete(CDesignViewServices* view)
{
    // The outline is rebuilt in a second block, contour by contour, and taken over at the end. The
    // walk visits on-curve nodes; a control pair is copied together with the node it leads to, so
    // it vanishes along with that node.
    const int32_t n = NodeLimit();
    const OutlinePoint* p = Points();
    int32_t selected = 0;
    for (int32_t i = 0; i < n; ++i)
        if (IsOnCurve(p[i].flag) && (p[i].flag & OF_SELECTED))
            ++selected;
    if (selected == 0)
        return;
    RecordOutline(view);
    p = Points();
    CGlyphSeg built;
    for (int32_t s = 0; s < n; ++s) {
        if (!IsOnCurve(p[s].flag) || !(p[s].flag & OF_START))
            continue;
        const int32_t end = SubpathEndOf(s);
        // The closing point is left out of the count because it repeats the start. A contour that
        // would keep fewer than two nodes is dropped whole: a triangle with two of its three nodes
        // selected has kept = 1 and disappears.
        int32_t kept = 0;
        for (int32_t i = s; i <= end; ++i)
            if (IsOnCurve(p[i].flag) && !(p[i].flag & (OF_SELECTED | OF_CLOSE)))
                ++kept;
        if (kept >= 2) {
            bool started = false;
            bool prevKept = false;
            // Holds the first node kept, which becomes the new start. The closing point is made
            // from it when the old start is deleted, so that the contour ends exactly where it
            // begins.
            OutlinePoint start {};
            const bool startKept = !(p[s].flag & OF_SELECTED);
            // Take a closed contour A B C D with B selected. A is written as the start, B clears
            // prevKept, and C follows by a straight line even if a curve led to it, since that
            // curve began at B. D still has its predecessor, so it keeps its incoming controls.
            for (int32_t i = s; i <= end; ++i) {
                const uint8_t flag = p[i].flag;
                if (!IsOnCurve(flag))
                    continue;
                if (flag & OF_CLOSE) {
                    // A kept closing cubic stays only while it still ends at the kept start;
                    // otherwise the contour closes straight to its new start.
                    if (prevKept && startKept && i >= 3 && IsControl(p[i - 1].flag)) {
                        built.AddPoint(WithFlag(p[i - 2], OF_CONTROL));
                        built.AddPoint(WithFlag(p[i - 1], OF_CONTROL));
                        built.AddPoint(WithFlag(p[i], OF_CLOSE_POINT));
                    } else {
                        built.AddPoint(WithFlag(start, OF_CLOSE_POINT));
                    }
                    break;
                }
                if (flag & OF_SELECTED) {
                    // When the open end itself is deleted, the last node already copied takes over
                    // as the end. At least two nodes are kept, so there is one to mark.
                    if (flag & OF_OPEN_END)
                        built.MarkLastOpenEnd();
                    prevKept = false;
                    continue;
                }
                // The first kept node is written without incoming controls: nothing precedes it in
                // the new contour.
                if (!started) {
                    start = WithFlag(p[i], OF_MOVE);
                    built.AddPoint(start);
                    started = true;
                } else if (!prevKept) {
                    built.AddPoint(WithFlag(p[i], Unselected(flag)));
                } else {
                    if (i >= 3 && IsControl(p[i - 1].flag)) {
                        built.AddPoint(WithFlag(p[i - 2], OF_CONTROL));
                        built.AddPoint(WithFlag(p[i - 1], OF_CONTROL));
                    }
                    built.AddPoint(WithFlag(p[i], Unselected(flag)));
                }
                prevKept = true;
                if (flag & OF_OPEN_END)
                    break;
            }
        }
        s = end;
    }
    // If no contour survives, the list consists of this end record alone.
    built.AddEnd();
    TakeOverList(built);
    MutableNodeEdit().pickedParameter = -1.0f;
    Repaint(view);
}

// ---- Break ----

void CGlyphSeg::BreakNode(CDesignViewServices* view)
{
    // Breaking opens a closed contour at the node, or cuts an open one in two there. Either way
    // the node ends up twice, as the end of one stretch and the start of another. The selected
    // node is found from the flags, and exactly one must be selected.
    const int32_t n = NodeLimit();
    const OutlinePoint* p = Points();
    int32_t node = -1;
    int32_t selected = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (IsOnCurve(p[i].flag) && (p[i].flag & OF_SELECTED)) {
            ++selected;
            node = i;
        }
    }
    if (selected != 1)
        return;
    const int32_t s = SubpathStartOf(node);
    const int32_t e = SubpathEndOf(node);
    if (s < 0 || e <= s)
        return;
    const bool closed = (p[e].flag & OF_CLOSE) != 0;
    // An end of an open subpath has nothing on its far side to separate. This is settled before
    // the outline is recorded, so a refusal leaves no undo record.
    if (!closed && (node == s || node == e))
        return;
    RecordOutline(view);
    p = Points();
    CGlyphSeg built;
    // Copies a node with the two controls before it, if it has them. The caller sets the flag,
    // which strips the old start, end, close and selected bits.
    auto copyNode = [&](int32_t i, uint8_t flag) {
        if (i >= 3 && IsControl(p[i - 1].flag)) {
            built.AddPoint(WithFlag(p[i - 2], OF_CONTROL));
            built.AddPoint(WithFlag(p[i - 1], OF_CONTROL));
        }
        built.AddPoint(WithFlag(p[i], flag));
    };
    // Each node becomes a plain on-curve one, the closing point too. It may now lie in the middle
    // of the new subpath, where a close bit would end the contour early.
    auto nodesBetween = [&](int32_t from, int32_t to) {
        for (int32_t i = from; i <= to; ++i)
            if (IsOnCurve(p[i].flag))
                copyNode(i, OF_ONCURVE);
    };
    if (node == s) {
        // The start of a closed contour: it opens at its start.
        built.AddPoint(WithFlag(p[s], OF_MOVE));
        nodesBetween(s + 1, e);
    } else if (!closed) {
        // An open A B C D broken at C gives C D and then A B C. The first piece must get its open
        // end before the second one starts, since MarkLastOpenEnd works on the last geometry
        // record.
        built.AddPoint(WithFlag(p[node], OF_MOVE));
        nodesBetween(node + 1, e);
        built.MarkLastOpenEnd();
        built.AddPoint(WithFlag(p[s], OF_MOVE));
        nodesBetween(s + 1, node);
    } else {
        // A closed A B C D A broken at C gives C D A B C. The second stretch starts at s + 1
        // because the closing point has already supplied A, along with the curve that led into it.
        built.AddPoint(WithFlag(p[node], OF_MOVE));
        nodesBetween(node + 1, e);
        nodesBetween(s + 1, node);
    }
    built.MarkLastOpenEnd();
    // The other contours follow in their old order, so the broken one moves to the front of the
    // list.
    for (int32_t i = 0; i < n; ++i) {
        if (i >= s && i <= e)
            continue;
        if (IsGeometry(p[i].flag))
            built.AddPoint(p[i]);
        else
            built.AddRawPoint(p[i]);
    }
    built.AddEnd();
    TakeOverList(built);
    MutableNodeEdit().pickedParameter = -1.0f;
    Repaint(view);
}

// ---- Link ----

int CGlyphSeg::LinkNodes(CDesignViewServices* view)
{
    // Joins two selected ends of open subpaths: the two ends of one subpath close it, and ends of
    // two subpaths merge them into one. Returns 1 when something was joined, otherwise 0.
    const int32_t n = NodeLimit();
    OutlinePoint* p = MutablePoints();
    int32_t selected = 0;
    for (int32_t i = 0; i < n; ++i)
        if (IsOnCurve(p[i].flag) && (p[i].flag & OF_SELECTED))
            ++selected;
    if (selected != 2)
        return 0;
    int32_t found[2] = { -1, -1 };
    int count = 0;
    for (int32_t i = 0; i < n && count < 2; ++i) {
        const uint8_t flag = p[i].flag;
        if (!IsOnCurve(flag))
            continue;
        if (flag & OF_CLOSE) {
            const int32_t s = SubpathStartOf(i);
            if (s >= 0 && (p[s].flag & OF_SELECTED)) {
                MutableNodeEdit().currentNode = s;
                m_selectedNodes = 1;
                return 0;
            }
            continue;
        }
        // Only ends qualify. A selected node in the middle of a subpath is not stored, so count
        // stays below 2 and the command is refused.
        if ((flag & OF_SELECTED) && (flag & (OF_START | OF_OPEN_END)))
            found[count++] = i;
    }
    if (count < 2)
        return 0;
    const int32_t a = found[0];
    const int32_t b = found[1];
    const int32_t sa = SubpathStartOf(a);
    const int32_t sb = SubpathStartOf(b);
    const int32_t ea = SubpathEndOf(sa);
    const int32_t eb = SubpathEndOf(sb);
    // Closed contours have no ends to join; refusing before anything moves keeps a refusal
    // from changing the outline.
    if ((p[ea].flag & OF_CLOSE) || (p[eb].flag & OF_CLOSE)) {
        MutableNodeEdit().currentNode = a;
        m_selectedNodes = 1;
        return 0;
    }
    RecordOutline(view);
    p = MutablePoints();
    // The tolerance is 3 times the view's scale on each axis, or 3 units without a view. Ends
    // closer than that are treated as one point.
    const float tol = 3 * static_cast<float>(view ? view->GetScale() : 1.0);
    const bool together = std::abs(p[a].x - p[b].x) < tol && std::abs(p[a].y - p[b].y) < tol;
    if (together) {
        // Both ends move to their midpoint before any subpath is extracted, so the extracted
        // copies already coincide. Ends at (10, 0) and (12, 0) both move to (11, 0).
        const float mx = (p[a].x + p[b].x) / 2;
        const float my = (p[a].y + p[b].y) / 2;
        p[a].x = p[b].x = mx;
        p[a].y = p[b].y = my;
    }
    const bool aStart = (p[a].flag & OF_START) != 0;
    const bool bStart = (p[b].flag & OF_START) != 0;
    CGlyphSeg built;
    if (sa == sb) {
        std::unique_ptr<CGlyphSeg> first = ExtractSubpath(sa);
        if (!first)
            return 0;
        // Reopening turns the last point back into an ordinary one, and closing then decides how
        // to finish. Ends that were moved together make the last point the closing point;
        // otherwise a copy of the start is added, which bridges the gap with a straight line.
        first->ReopenSubpath();
        first->CloseSubpath();
        first->AddEnd();
        AppendRecordsOf(built, *first);
        built.DropTrailingEnds();
    } else {
        std::unique_ptr<CGlyphSeg> first;
        std::unique_ptr<CGlyphSeg> second;
        // The pieces must run so that one linked end finishes the first and the other begins the
        // second. Two ends: the second piece is reversed. Two starts: the first is reversed. One
        // of each: the order alone settles it, with the piece linked at its end going first.
        if (!aStart && bStart) {
            first = ExtractSubpath(sa);
            second = ExtractSubpath(sb);
        } else if (aStart && !bStart) {
            first = ExtractSubpath(sb);
            second = ExtractSubpath(sa);
        } else if (!aStart) {
            first = ExtractSubpath(sa);
            if (std::unique_ptr<CGlyphSeg> part = ExtractSubpath(sb))
                second = part->Reversed();
        } else {
            if (std::unique_ptr<CGlyphSeg> part = ExtractSubpath(sa))
                first = part->Reversed();
            second = ExtractSubpath(sb);
        }
        if (!first || !second)
            return 0;
        // Without this the first piece would keep its open-end bit and the joined subpath would
        // stop at the link.
        first->ReopenSubpath();
        AppendRecordsOf(built, *first);
        built.DropTrailingEnds();
        const OutlinePoint* q = second->Points();
        // Ends that lie apart are bridged by a line to the second piece's first point. When they
        // coincide that point is left out, since the first piece already ends there. It is added
        // as a plain node, because its start bit would begin a new subpath.
        if (!together)
            built.AddPoint(WithFlag(q[0], OF_ONCURVE));
        AppendRecordsOf(built, *second, true);
        built.DropTrailingEnds();
    }
    // The indices still refer to the old list, which is unchanged in length while the new one is
    // built beside it.
    for (int32_t i = 0; i < n; ++i) {
        if ((i >= sa && i <= ea) || (i >= sb && i <= eb))
            continue;
        if (IsGeometry(p[i].flag))
            built.AddPoint(WithFlag(p[i], Unselected(p[i].flag)));
        else
            built.AddRawPoint(p[i]);
    }
    built.AddEnd();
    TakeOverList(built);
    MutableNodeEdit().pickedParameter = -1.0f;
    Repaint(view);
    return 1;
}

// ---- Segment kinds ----

void CGlyphSeg::ConvertToCurve(CDesignViewServices* view)
{
    const int32_t n = NodeLimit();
    const int32_t e = NodeEdit().currentNode;
    if (n == 0 || NodeEdit().pickedParameter < 0 || e < 1 || e >= n)
        return;
    // Both ends of the segment must be on-curve, as a control in front of the end means that it is
    // already a cubic.
    if (NodeEdit().pickedKind == PICKED_CURVE || !IsOnCurve(Points()[e - 1].flag)
        || !IsOnCurve(Points()[e].flag))
        return;
    RecordOutline(view);
    const OutlinePoint a = Points()[e - 1];
    const OutlinePoint b = Points()[e];
    InsertPointsBefore(e, 2);
    OutlinePoint* p = MutablePoints();
    // Controls at one third and two thirds of the line give a cubic that draws the same straight
    // line, so the shape does not change until a handle is moved. From (0, 0) to (30, 0) they lie
    // at (10, 0) and (20, 0).
    p[e] = OutlinePoint { a.x + (b.x - a.x) / 3, a.y + (b.y - a.y) / 3, OF_CONTROL };
    p[e + 1] = OutlinePoint { a.x + 2 * (b.x - a.x) / 3, a.y + 2 * (b.y - a.y) / 3, OF_CONTROL };
    // The moved end node becomes the one selected node, so the new control points show as
    // its handles.
    for (int32_t i = 0; i < m_count && i < NodeLimit(); ++i)
        if (IsGeometry(p[i].flag))
            p[i].flag = Unselected(p[i].flag);
    // The old end has moved up by the two inserted controls. A closing point is not selected
    // itself; its contour's start, at the same place, stands for it.
    int32_t node = e + 2;
    if (p[node].flag & OF_CLOSE)
        node = SubpathStartOf(node);
    p[node].flag |= OF_SELECTED;
    MutableNodeEdit().currentNode = node;
    m_selectedNodes = 1;
    MutableNodeEdit().pickedParameter = -1.0f;
    MutableNodeEdit().pickedKind = PICKED_NONE;
    Repaint(view);
}

void CGlyphSeg::ConvertToLine(CDesignViewServices* view)
{
    const int32_t n = NodeLimit();
    const int32_t e = NodeEdit().currentNode;
    if (n == 0 || NodeEdit().pickedParameter < 0 || e < 3 || e >= n)
        return;
    OutlinePoint* p = MutablePoints();
    if (NodeEdit().pickedKind != PICKED_CURVE || !IsControl(p[e - 1].flag) || !IsControl(p[e - 2].flag))
        return;
    RecordOutline(view);
    p = MutablePoints();
    const int32_t held = RecordsHeld();
    // The tail from e is moved down over the two controls, with one record past the count when the
    // buffer holds it. With 6 records, e = 3 and room for 8, four records go from 3 to 6 down to 1
    // to 4. A block read from a file may have no spare, and then the buffer size limits the move.
    const int32_t moved = std::min(m_count + 1, held) - e;
    std::memmove(p + e - 2, p + e, static_cast<size_t>(moved) * sizeof(OutlinePoint));
    // The two places freed behind the moved tail are zeroed, up to the buffer's end. In the
    // example above these are records 5 and 6.
    for (int32_t i = e - 2 + moved; i < e + moved && i < held; ++i)
        p[i] = OutlinePoint { 0, 0, 0 };
    m_count -= 2;
    for (int32_t i = 0; i < NodeLimit(); ++i)
        if (IsGeometry(p[i].flag))
            p[i].flag = Unselected(p[i].flag);
    int32_t node = e - 2;
    if (p[node].flag & OF_CLOSE)
        node = SubpathStartOf(node);
    p[node].flag |= OF_SELECTED;
    MutableNodeEdit().currentNode = node;
    m_selectedNodes = 1;
    MutableNodeEdit().pickedParameter = -1.0f;
    MutableNodeEdit().pickedKind = PICKED_NONE;
    RecalcBox(m_matrix);
    Repaint(view);
}

void CGlyphSeg::ToggleSegmentKind(CDesignViewServices* view)
{
    const int32_t e = NodeEdit().currentNode;
    if (NodeEdit().pickedParameter < 0 || e < 1 || e >= NodeLimit())
        return;
    // The record before the end node decides the real kind of the segment. The picked kind is set
    // to match it first, because both conversions check it and would otherwise refuse.
    if (IsOnCurve(Points()[e - 1].flag)) {
        MutableNodeEdit().pickedKind = PICKED_LINE;
        ConvertToCurve(view);
    } else {
        MutableNodeEdit().pickedKind = PICKED_CURVE;
        ConvertToLine(view);
    }
}

// ---- Contours ----

bool CGlyphSeg::GetContourBox(int32_t start, CFloatRect& box) const
{
    // Works on the stored points, without the block matrix. The box is left as it was when the
    // result is false.
    const int32_t n = NodeLimit();
    if (start < 0 || start >= n)
        return false;
    const OutlinePoint* p = Points();
    bool has = false;
    auto widen = [&](float x, float y) {
        if (!has) {
            box = CFloatRect(x, y, x, y);
            has = true;
            return;
        }
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
    };
    for (int32_t i = start; i < n; ++i) {
        const uint8_t flag = p[i].flag;
        if (!IsOnCurve(flag))
            continue;
        // The contour ends at its end point or before the next start, not at its own start.
        if (i > start && (flag & OF_START))
            break;
        widen(p[i].x, p[i].y);
        if (i >= 3 && !(flag & OF_START) && IsControl(p[i - 1].flag) && IsControl(p[i - 2].flag)) {
            const CBezier curve({ p[i - 3].x, p[i - 3].y }, { p[i - 2].x, p[i - 2].y },
                { p[i - 1].x, p[i - 1].y }, { p[i].x, p[i].y });
            // A cubic lies within the hull of its four points. Its ends are already in the box, so
            // with both controls inside as well it cannot reach out, and the sampling is skipped.
            const bool inside
                = PointInFloatRect(p[i - 2].x, p[i - 2].y, box.left, box.top, box.right, box.bottom)
                && PointInFloatRect(p[i - 1].x, p[i - 1].y, box.left, box.top, box.right, box.bottom);
            if (!inside)
                for (float t = 0.1f; t < 0.9f; t += 0.01f) {
                    const FloatPoint q = curve.PointAt(t);
                    widen(q.x, q.y);
                }
        }
        if (flag & (OF_OPEN_END | OF_CLOSE))
            break;
    }
    return has;
}

namespace {

// Delete has no branch of its own in RebuildContours: a selected contour that is neither a circle
// nor a rectangle is simply not written to the new list.
enum class ContourAction { Delete, Circle, Rectangle };

} // namespace

static void RebuildContours(CGlyphSeg& glyph, CGlyphSeg& built, ContourAction action)
{
    // Copies the outline into the new list and applies the action to each contour that has a
    // selected point. Both lists must be different blocks, since the source is read while the
    // other grows; the caller then takes the new one over.
    const OutlinePoint* p = glyph.Points();
    int32_t n = 0;
    while (n < glyph.Count() && p[n].flag != OF_END)
        ++n;
    int32_t i = 0;
    while (i < n) {
        // Records that do not start a contour are passed on one by one, so nothing between
        // contours is lost.
        if (!IsOnCurve(p[i].flag) || !(p[i].flag & OF_START)) {
            if (IsGeometry(p[i].flag))
                built.AddPoint(p[i]);
            else
                built.AddRawPoint(p[i]);
            ++i;
            continue;
        }
        // The contour runs to its open end or closing point, or to just before the next start if
        // it has neither. The limit keeps the last one from running past the outline.
        int32_t end = i;
        bool hasSelected = false;
        for (int32_t k = i; k < n; ++k) {
            if (k > i && IsOnCurve(p[k].flag) && (p[k].flag & OF_START))
                break;
            end = k;
            if (IsGeometry(p[k].flag) && (p[k].flag & OF_SELECTED))
                hasSelected = true;
            if (IsOnCurve(p[k].flag) && (p[k].flag & (OF_OPEN_END | OF_CLOSE)))
                break;
        }
        if (!hasSelected) {
            for (int32_t k = i; k <= end; ++k) {
                if (IsGeometry(p[k].flag))
                    built.AddPoint(p[k]);
                else
                    built.AddRawPoint(p[k]);
            }
        } else if (action == ContourAction::Circle) {
            CFloatRect b;
            glyph.GetContourBox(i, b);
            const float cx = (b.left + b.right) / 2;
            const float cy = (b.top + b.bottom) / 2;
            // The quarters run from the left middle over the top, right and bottom middles back to
            // the left, each bent towards its corner of the box. A box that is not square gives an
            // ellipse. For a box from 0 to 100 on both axes, the first quarter goes from (0, 50)
            // to (50, 0) with controls (0, 22.35) and (22.35, 0).
            const FloatPoint ends[5]
                = { { b.left, cy }, { cx, b.top }, { b.right, cy }, { cx, b.bottom }, { b.left, cy } };
            const FloatPoint corners[4]
                = { { b.left, b.top }, { b.right, b.top }, { b.right, b.bottom }, { b.left, b.bottom } };
            built.AddPoint(ends[0].x, ends[0].y, OF_MOVE);
            for (int q = 0; q < 4; ++q) {
                const FloatPoint a = ends[q];
                const FloatPoint c = corners[q];
                const FloatPoint e = ends[q + 1];
                built.AddPoint(
                    a.x + kCircleControl * (c.x - a.x), a.y + kCircleControl * (c.y - a.y), OF_CONTROL);
                built.AddPoint(
                    e.x + kCircleControl * (c.x - e.x), e.y + kCircleControl * (c.y - e.y), OF_CONTROL);
                built.AddPoint(e.x, e.y, q == 3 ? OF_CLOSE_POINT : OF_ONCURVE);
            }
        } else if (action == ContourAction::Rectangle) {
            // Unlike the circle's box, this one is taken from the points themselves, control
            // points included, so it can be larger than the drawn curve.
            CFloatRect b(p[i].x, p[i].y, p[i].x, p[i].y);
            for (int32_t k = i; k <= end; ++k) {
                if (!IsGeometry(p[k].flag))
                    continue;
                b.left = std::min(b.left, p[k].x);
                b.right = std::max(b.right, p[k].x);
                b.top = std::min(b.top, p[k].y);
                b.bottom = std::max(b.bottom, p[k].y);
            }
            built.AddRectangle(b.left, b.top, b.right, b.bottom);
        }
        i = end + 1;
    }
    built.AddEnd();
}

void CGlyphSeg::DeleteContour(CDesignViewServices* view)
{
    if (NodeLimit() == 0 || m_selectedNodes < 1)
        return;
    RecordOutline(view);
    CGlyphSeg built;
    RebuildContours(*this, built, ContourAction::Delete);
    TakeOverList(built);
    MutableNodeEdit().pickedParameter = -1.0f;
    Repaint(view);
}

void CGlyphSeg::ReplaceContourWithCircle(CDesignViewServices* view)
{
    if (NodeLimit() == 0 || m_selectedNodes < 1)
        return;
    RecordOutline(view);
    CGlyphSeg built;
    RebuildContours(*this, built, ContourAction::Circle);
    TakeOverList(built);
    MutableNodeEdit().pickedParameter = -1.0f;
    Repaint(view);
}

void CGlyphSeg::ReplaceContourWithRectangle(CDesignViewServices* view)
{
    if (NodeLimit() == 0 || m_selectedNodes < 1)
        return;
    RecordOutline(view);
    CGlyphSeg built;
    RebuildContours(*this, built, ContourAction::Rectangle);
    TakeOverList(built);
    MutableNodeEdit().pickedParameter = -1.0f;
    Repaint(view);
}

// ---- Replace a run of nodes with a curve ----

namespace {

// The distinct nodes of the subpath from s to e in order (a closing point is its start's).
std::vector<int32_t> ContourNodes(const OutlinePoint* p, int32_t s, int32_t e)
{
    std::vector<int32_t> nodes;
    for (int32_t i = s; i <= e; ++i)
        if (IsOnCurve(p[i].flag) && !(p[i].flag & OF_CLOSE))
            nodes.push_back(i);
    return nodes;
}

} // namespace

int CGlyphSeg::FindSelectedRun()
{
    // Cleared first, so that a failed search leaves no curve input active in the shared drag
    // state.
    g_SegDragState.bezierHandle = 0;
    const int32_t n = NodeLimit();
    const OutlinePoint* p = Points();
    int32_t first = -1;
    for (int32_t i = 0; i < n && first < 0; ++i)
        if (IsOnCurve(p[i].flag) && (p[i].flag & OF_SELECTED))
            first = i;
    if (first < 0)
        return 0;
    const int32_t s = SubpathStartOf(first);
    const int32_t e = SubpathEndOf(first);
    const bool closed = (p[e].flag & OF_CLOSE) != 0;
    const std::vector<int32_t> nodes = ContourNodes(p, s, e);
    const int32_t size = static_cast<int32_t>(nodes.size());
    auto selected = [&](int32_t k) { return (p[nodes[static_cast<size_t>(k)]].flag & OF_SELECTED) != 0; };
    // Positions from here on count in the list of nodes, not in the point records, so control
    // points do not disturb the search and going round is a plain modulo.
    const int32_t r = static_cast<int32_t>(std::find(nodes.begin(), nodes.end(), first) - nodes.begin());
    int32_t p3 = -1;
    for (int32_t k = r + 1; k < size && p3 < 0; ++k)
        if (!selected(k))
            p3 = k;
    if (p3 < 0) {
        // The run reaches the end: the curve ends at the start.
        if (selected(0))
            return 0;
        p3 = 0;
    }
    int32_t p0 = -1;
    // Walks round from the node after the run until it meets a selected one; the last node passed
    // is where the curve starts. In a closed contour of nodes 0 to 5 with 2 and 3 selected, r = 2
    // and p3 = 4, the walk passes 4, 5, 0 and 1, and p0 = 1.
    for (int32_t step = 0; step < size; ++step) {
        const int32_t k = (p3 + step) % size;
        if (selected(k))
            break;
        p0 = k;
    }
    // A curve needs two different nodes to span, so a contour with a single unselected node is
    // refused.
    if (p0 < 0 || p0 == p3 || (!closed && p0 > r))
        return 0;
    const OutlinePoint a = p[nodes[static_cast<size_t>(p0)]];
    const OutlinePoint b = p[nodes[static_cast<size_t>(p3)]];
    g_SegDragState.bezier[0] = { a.x, a.y };
    g_SegDragState.bezier[3] = { b.x, b.y };
    g_SegDragState.bezierHandle = 2;
    return 2;
}

int CGlyphSeg::BeginCurveThroughNodes(CDesignViewServices* view)
{
    if (NodeLimit() == 0 || !FindSelectedRun())
        return 0;
    SegDragState& drag = g_SegDragState;
    // Both controls start at the middle between the ends, so the curve first shows as a straight
    // line. FindSelectedRun must have succeeded before this, as it supplies bezier[0] and
    // bezier[3].
    const FloatPoint mid { (drag.bezier[0].x + drag.bezier[3].x) / 2,
        (drag.bezier[0].y + drag.bezier[3].y) / 2 };
    drag.bezier[1] = mid;
    drag.bezier[2] = mid;
    drag.bezierHandle = 1;
    drag.rubberBand = 0xA1;
    DrawRubberBand(view, nullptr);
    return 1;
}

void CGlyphSeg::ApplyCurveThroughNodes(CDesignViewServices* view)
{
    // Uses the controls that were left in the shared drag state, bezier[1] and bezier[2]. The
    // contour of the first selected node is rebuilt: its selected nodes are dropped, and the curve
    // leads to the next node kept.
    const int32_t n = NodeLimit();
    const OutlinePoint* p = Points();
    int32_t first = -1;
    for (int32_t i = 0; i < n && first < 0; ++i)
        if (IsOnCurve(p[i].flag) && (p[i].flag & OF_SELECTED))
            first = i;
    if (first < 0)
        return;
    RecordOutline(view);
    p = Points();
    const int32_t s = SubpathStartOf(first);
    const int32_t e = SubpathEndOf(first);
    const bool closed = (p[e].flag & OF_CLOSE) != 0;
    std::vector<int32_t> nodes = ContourNodes(p, s, e);
    const FloatPoint* bezier = g_SegDragState.bezier;
    auto isSelected = [&](int32_t i) { return (p[i].flag & OF_SELECTED) != 0; };
    size_t u0 = 0;
    // The rebuilt contour must begin at a node that stays, so selected nodes at the front are
    // passed over.
    while (u0 < nodes.size() && isSelected(nodes[u0]))
        ++u0;
    CGlyphSeg built;
    for (int32_t i = 0; i < s; ++i)
        IsGeometry(p[i].flag) ? built.AddPoint(p[i]) : built.AddRawPoint(p[i]);
    // The incoming controls of a node: for the start of a closed contour, those of its
    // closing point.
    auto incoming = [&](int32_t node) {
        // A closed contour's start has no controls in front of it; the cubic that leads back to it
        // is stored before the closing point at e.
        const int32_t at = (node == s && closed) ? e : node;
        if (at >= 3 && IsControl(p[at - 1].flag) && !(p[at].flag & OF_START)) {
            built.AddPoint(WithFlag(p[at - 2], OF_CONTROL));
            built.AddPoint(WithFlag(p[at - 1], OF_CONTROL));
        }
    };
    auto curve = [&] {
        built.AddPoint(bezier[1].x, bezier[1].y, OF_CONTROL);
        built.AddPoint(bezier[2].x, bezier[2].y, OF_CONTROL);
    };
    OutlinePoint start;
    if (u0 < nodes.size()) {
        start = p[nodes[u0]];
    } else {
        // With all nodes selected there is none to start from, so the first point of the drag
        // curve takes that place.
        start = OutlinePoint { bezier[0].x, bezier[0].y, 0 };
        u0 = 0;
    }
    built.AddPoint(start.x, start.y, OF_MOVE);
    const size_t size = nodes.size();
    // Closed contours go round from the new start; open ones run to their end.
    const size_t steps = closed ? size : size - u0;
    bool inRun = false;
    // Take a closed contour of nodes 0 to 5 with 2 and 3 selected. Node 1 is copied with its own
    // controls, 2 and 3 only set inRun, 4 receives the new curve, and 5 is copied as it was. The
    // closing point after the loop leads back to 0.
    for (size_t step = 1; step < steps; ++step) {
        const int32_t node = nodes[(u0 + step) % size];
        if (isSelected(node)) {
            inRun = true;
            continue;
        }
        if (inRun)
            curve();
        else
            incoming(node);
        inRun = false;
        // When the new start is not the old one, the old start turns up in mid-contour. Its start
        // bit must go, or it would split the contour there.
        built.AddPoint(WithFlag(p[node], static_cast<uint8_t>(Unselected(p[node].flag) & ~OF_START)));
    }
    if (closed) {
        // The last segment is handled apart from the loop, because a run may reach up to the new
        // start. In that case the new curve closes the contour.
        if (inRun)
            curve();
        else
            incoming(nodes[u0]);
        built.AddPoint(start.x, start.y, OF_CLOSE_POINT);
    } else {
        built.MarkLastOpenEnd();
    }
    for (int32_t i = e + 1; i < n; ++i)
        IsGeometry(p[i].flag) ? built.AddPoint(p[i]) : built.AddRawPoint(p[i]);
    built.AddEnd();
    TakeOverList(built);
    g_SegDragState.bezierHandle = 0;
    MutableNodeEdit().pickedParameter = -1.0f;
    Repaint(view);
}

// ---- Append contours point by point ----

bool CGlyphSeg::CanAppendAtSelection(CDesignViewServices* view)
{
    // Appending can continue from exactly one selected node that is an end of an open subpath. On
    // success that node becomes the current one, which BeginAppendContour then reads.
    const int32_t n = NodeLimit();
    const OutlinePoint* p = Points();
    int32_t selected = 0;
    int32_t node = -1;
    for (int32_t i = 0; i < n; ++i) {
        if (IsOnCurve(p[i].flag) && (p[i].flag & OF_SELECTED)) {
            ++selected;
            node = i;
        }
    }
    if (selected == 1) {
        const int32_t e = SubpathEndOf(node);
        const bool open = e >= 0 && (p[e].flag & OF_OPEN_END);
        if (open && (p[node].flag & (OF_START | OF_OPEN_END))) {
            MutableNodeEdit().currentNode = node;
            m_selectedNodes = 1;
            return true;
        }
    }
    // Any other selection is dropped, so that the next segment starts a new contour instead of
    // counting as a continuation.
    if (selected > 0)
        ShowNodeSelection(view, true);
    return false;
}

int CGlyphSeg::BeginAppendContour(CDesignViewServices* view)
{
    SegDragState& drag = g_SegDragState;
    // When the input continues an existing end, that node is the first point and the handle goes
    // straight to 1. Otherwise it stays at 0 and the first press sets the start.
    if (m_points && CanAppendAtSelection(view)) {
        const OutlinePoint node = Points()[NodeEdit().currentNode];
        for (FloatPoint& b : drag.bezier)
            b = { node.x, node.y };
        drag.press = drag.last = { node.x, node.y };
        drag.rubberBand = 0x13;
        drag.bezierHandle = 1;
    } else {
        drag.rubberBand = 0;
        drag.bezierHandle = 0;
    }
    return 1;
}

bool CGlyphSeg::AppendContourButtonDown(CDesignViewServices* view, uint32_t, float x, float y)
{
    SegDragState& drag = g_SegDragState;
    const FloatPoint at { x, y };
    DrawRubberBand(view, nullptr);
    // The handle tells how many points are fixed: 0 none, 1 the start, 2 also the first control, 3
    // also the second. Presses at P0, P1, P2 and P3 thus append the cubic with these four points.
    // Points not yet fixed follow the last press until the mouse moves them.
    switch (drag.bezierHandle) {
    case 0:
        for (FloatPoint& b : drag.bezier)
            b = at;
        drag.press = drag.last = at;
        drag.rubberBand = 0x13;
        drag.bezierHandle = 1;
        break;
    case 1:
        drag.bezier[1] = drag.bezier[2] = drag.bezier[3] = at;
        drag.rubberBand = 0xA3;
        drag.bezierHandle = 2;
        break;
    case 2:
        drag.bezier[2] = drag.bezier[3] = at;
        drag.bezierHandle = 3;
        break;
    case 3: {
        drag.bezier[3] = at;
        // An end dropped near an unselected node takes that node's exact coordinates. This is how
        // a contour gets closed by hand, since closing requires the ends to coincide within 0.001.
        const int32_t node = FindUnselectedNodeAt(view, x, y);
        if (node >= 0)
            drag.bezier[3] = { Points()[node].x, Points()[node].y };
        drag.rubberBand = 0;
        AppendCurveSegment(view, drag.bezier);
        // The end of this segment is the start of the next, so segments chain without a new first
        // press.
        const FloatPoint next = drag.bezier[3];
        for (FloatPoint& b : drag.bezier)
            b = next;
        drag.press = drag.last = next;
        drag.rubberBand = 0x13;
        drag.bezierHandle = 1;
        // The new end is left selected after each segment unless the segment closed the contour.
        // No selection therefore means that there is nothing to continue, and the next press
        // starts a new contour.
        if (m_selectedNodes == 0) {
            drag.rubberBand = 0;
            drag.bezierHandle = 0;
        }
        break;
    }
    default: break;
    }
    DrawRubberBand(view, nullptr);
    return true;
}

void CGlyphSeg::AppendContourMouseMove(float x, float y)
{
    SegDragState& drag = g_SegDragState;
    const FloatPoint at { x, y };
    // Moves just the points that are not fixed yet, and draws nothing. With handle 0 the values do
    // not matter, as the first press overwrites all four points.
    switch (drag.bezierHandle) {
    case 0:
    case 1: drag.bezier[1] = drag.bezier[2] = drag.bezier[3] = at; break;
    case 2: drag.bezier[2] = drag.bezier[3] = at; break;
    case 3: drag.bezier[3] = at; break;
    default: break;
    }
}

bool CGlyphSeg::AppendContourDblClk(CDesignViewServices* view, uint32_t, float x, float y)
{
    SegDragState& drag = g_SegDragState;
    // A double click ends a straight segment. Its first press has taken the handle from 1 to 2, so
    // any other value means there is no line to finish, and the event is left to others.
    if (drag.bezierHandle != 2)
        return false;
    DrawRubberBand(view, nullptr);
    drag.rubberBand = 0;
    FloatPoint end { x, y };
    const int32_t node = FindUnselectedNodeAt(view, end.x, end.y);
    if (node >= 0)
        end = { Points()[node].x, Points()[node].y };
    AppendLineSegment(view, drag.bezier[0], end);
    for (FloatPoint& b : drag.bezier)
        b = end;
    drag.press = drag.last = end;
    drag.rubberBand = 0x13;
    drag.bezierHandle = 1;
    if (m_selectedNodes == 0) {
        drag.rubberBand = 0;
        drag.bezierHandle = 0;
    }
    DrawRubberBand(view, nullptr);
    return true;
}

namespace {

bool PointsCoincide(const OutlinePoint& a, const OutlinePoint& b)
{
    return std::abs(a.x - b.x) < 0.001f && std::abs(a.y - b.y) < 0.001f;
}

} // namespace

void CGlyphSeg::AppendLineSegment(CDesignViewServices* view, FloatPoint p0, FloatPoint p1)
{
    // A line has just two points; the end fills the other places, and the false argument keeps
    // them from being stored as controls.
    const FloatPoint points[4] = { p0, p1, p1, p1 };
    AppendSegmentPoints(view, points, false);
}

void CGlyphSeg::AppendCurveSegment(CDesignViewServices* view, const FloatPoint p[4])
{
    AppendSegmentPoints(view, p, true);
}

void CGlyphSeg::AppendSegmentPoints(CDesignViewServices* view, const FloatPoint q[4], bool cubic)
{
    // The appended points are recorded with the outline: selection records alone cannot take
    // them away again.
    RecordOutline(view);
    const int32_t n = NodeLimit();
    const OutlinePoint* p = Points();
    int32_t selected = 0;
    int32_t node = -1;
    for (int32_t i = 0; i < n; ++i) {
        if (IsOnCurve(p[i].flag) && (p[i].flag & OF_SELECTED)) {
            ++selected;
            node = i;
        }
    }
    const FloatPoint last = cubic ? q[3] : q[1];
    // A segment continues a subpath only from a single selected end; anything else starts a new
    // subpath. A node with both bits counts as the start, so the two cases exclude each other.
    const bool atStart = selected == 1 && (p[node].flag & OF_START);
    const bool atEnd = selected == 1 && (p[node].flag & OF_OPEN_END) && !atStart;
    int32_t newNode = -1;
    if (atStart || atEnd) {
        // The marks are removed by drawing them a second time, so this has to run while the points
        // still stand where they were drawn.
        ShowNodeSelection(view, true);
        // The former end becomes an inner node. Its old bits would otherwise start or end the
        // subpath in the middle.
        MutablePoints()[node].flag = OF_ONCURVE;
        if (atStart) {
            if (cubic) {
                // Going on from the start means growing backwards, so the points are stored in
                // reverse: q[3] as the new start, then q[2] and q[1], and after them the old
                // start. q[0] is not stored, because it is that old start.
                InsertPointsBefore(node, 3);
                OutlinePoint* w = MutablePoints();
                w[node] = OutlinePoint { q[3].x, q[3].y, OF_MOVE };
                w[node + 1] = OutlinePoint { q[2].x, q[2].y, OF_CONTROL };
                w[node + 2] = OutlinePoint { q[1].x, q[1].y, OF_CONTROL };
            } else {
                InsertPointAt(node, last.x, last.y, OF_MOVE);
            }
            newNode = node;
        } else {
            if (cubic) {
                InsertPointsAfter(node, 3);
                OutlinePoint* w = MutablePoints();
                w[node + 1] = OutlinePoint { q[1].x, q[1].y, OF_CONTROL };
                w[node + 2] = OutlinePoint { q[2].x, q[2].y, OF_CONTROL };
                w[node + 3] = OutlinePoint { q[3].x, q[3].y, OF_OPEN_POINT };
                newNode = node + 3;
            } else {
                InsertPointAt(node + 1, last.x, last.y, OF_OPEN_POINT);
                newNode = node + 1;
            }
        }
        // The new records were written straight into the buffer, past AddPoint and its widening of
        // the box.
        RecalcBox(m_matrix);
        SelectNode(view, newNode);
        const int32_t s = SubpathStartOf(newNode);
        const int32_t e = SubpathEndOf(s);
        OutlinePoint* w = MutablePoints();
        // When the two ends of the subpath meet, the last point becomes the closing point,
        // wherever the segment was added. The selection is dropped, which tells the callers that
        // the contour is finished, and a beep tells the user.
        if (s >= 0 && e > s && PointsCoincide(w[s], w[e])) {
            ShowNodeSelection(view, true);
            w = MutablePoints();
            w[e].flag = OF_CLOSE_POINT;
            MessageBeep(0);
        }
    } else {
        if (selected > 0)
            ShowNodeSelection(view, true);
        // Noted before the points are added: an outline that had points keeps its end record
        // behind them through AddPoint, but an empty one may have none yet.
        const bool empty = NodeLimit() == 0;
        AddPoint(q[0].x, q[0].y, OF_MOVE);
        if (cubic) {
            AddPoint(q[1].x, q[1].y, OF_CONTROL);
            AddPoint(q[2].x, q[2].y, OF_CONTROL);
        }
        AddPoint(last.x, last.y, OF_OPEN_POINT);
        if (empty && (m_count == 0 || Points()[m_count - 1].flag != OF_END))
            AddEnd();
        int32_t end = NodeLimit() - 1;
        // Selecting the new open end makes the next segment continue from it.
        SelectNode(view, end);
    }
    Repaint(view);
}
