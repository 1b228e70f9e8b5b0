// The design view's cuts along lines and figures through the transform library: the line-cut
// tool's line, the selected guide line, and the figure cut that keeps the parts of the selection
// inside a figure's closed contours (the cut dialogs build the figures).
//
// As with the welds, a block leaves the document only when the library gave its pieces back.
#include <cmath>
#include <memory>
#include <vector>

#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "app/RulerManager.h"
#include "app/UndoRecords.h"
#include "app/WeldSupport.h"
#include "model/DesignView.h"
#include "model/GlyphSeg.h"
#include "model/GroupSeg.h"
#include "model/GuideLine.h"
#include "model/KestrelDll.h"
#include "model/Seg.h"
#include "model/SegArray.h"
#include "platform/CommandRouter.h"

namespace {

// The converted block as one group for the line cut; null when the block gives no outline.
std::unique_ptr<CGroupSeg> LineCutOperand(CSeg* seg)
{
    std::unique_ptr<CSeg> converted = LibraryOperand(seg);
    if (!converted)
        return nullptr;
    // The kind makes the downcast valid; release and rewrap pass on the same object, so nothing is
    // copied or freed twice.
    if (converted->m_kind == SEG_GROUP)
        return std::unique_ptr<CGroupSeg>(static_cast<CGroupSeg*>(converted.release()));
    auto group = std::make_unique<CGroupSeg>();
    group->AddChild(std::move(converted));
    return group;
}

} // namespace

void CQUORVINXView::OnUpdateCutTool(CCmdUI* ui)
{
    m_segTracker.Recalc(nullptr);
    ui->Enable(m_segTracker.m_selectedCount == 1 && m_segTracker.m_imageCount == 0);
}

void CQUORVINXView::OnUpdateReferenceLineCut(CCmdUI* ui)
{
    m_segTracker.Recalc(nullptr);
    // At least one selected block must be something other than an image: three selected with two
    // images enables the command, two with two does not.
    ui->Enable(m_segTracker.m_selectedCount > m_segTracker.m_imageCount && m_pRulerManager
        && m_pRulerManager->HasSelectedGuide());
}

void CQUORVINXView::LineCut()
{
    if (!m_pDocument)
        return;
    const WaitCursor wait;
    CWeldDll weld;
    if (!weld.Load(s_weldLibraryFile))
        return;
    // The band runs from the pressed point (left, top) to the released one (right, bottom). It is
    // not normalized, because sorting its sides could swap one diagonal for the other.
    const CFloatRect line = g_DragState.band;
    m_segTracker.Recalc(nullptr);
    CSeg* seg = m_segTracker.GetFirstSelected(255);
    if (!seg || seg->m_kind == SEG_IMAGE)
        return;
    const std::unique_ptr<CGroupSeg> group = LineCutOperand(seg);
    if (!group)
        return;
    std::unique_ptr<CSeg> result = weld.LineCut(*group, line.left, line.top, line.right, line.bottom);
    if (!result)
        return;
    // The undo step opens only once there is a result, so a failed cut returns earlier with the
    // document and the undo stack untouched.
    m_undoStack.BeginUndoStep(false);
    ReplaceSegs({ seg }, result.release(), true);
    m_undoStack.EndUndoStep();
}

// Gives the two points where the guide through (gx, gy) meets the box widened by 10 on opposite
// sides, so the cut runs past the block. For a box from 0 to 100 and a guide at (50, 50), angle 0
// gives (-10, 50) to (110, 50), and angle 45 gives (110, -10) to (-10, 110).
void CQUORVINXView::ReferenceCutLine(const CFloatRect& box, float gx, float gy, double angle, float line[4])
{
    while (angle > 180)
        angle -= 180;
    while (angle < 0)
        angle += 180;
    const double l = box.left - 10.0, t = box.top - 10.0, r = box.right + 10.0, b = box.bottom + 10.0;
    const double rad = angle * 3.1415926 / 180;
    // Shallow lines are solved for y at the left and right sides, steep ones for x at the top and
    // bottom. This keeps the slope factor within about 1 and avoids the tangent near 90 degrees.
    if (angle < 45 || angle > 135) {
        const double k = std::tan(rad);
        line[0] = static_cast<float>(l);
        line[1] = static_cast<float>(gy + k * (gx - l));
        line[2] = static_cast<float>(r);
        line[3] = static_cast<float>(gy + k * (gx - r));
    } else {
        const double k = std::cos(rad) / std::sin(rad);
        line[0] = static_cast<float>(gx + k * (gy - t));
        line[1] = static_cast<float>(t);
        line[2] = static_cast<float>(gx + k * (gy - b));
        line[3] = static_cast<float>(b);
    }
}

void CQUORVINXView::ReferenceLineCut()
{
    if (!m_pDocument)
        return;
    const WaitCursor wait;
    const CGuideLine* guide = m_pRulerManager ? m_pRulerManager->GetSelectedGuide() : nullptr;
    if (!guide)
        return;
    CWeldDll weld;
    if (!weld.Load(s_weldLibraryFile))
        return;
    CSegArray& segs = m_pDocument->GetSegArray();
    m_undoStack.BeginUndoStep(false);
    // The walk below still chooses its blocks by m_selected, so it depends on those flags
    // outlasting this call.
    m_segTracker.DeselectAll(nullptr, false);
    auto pieces = std::make_unique<CGroupSeg>();
    for (int i = 0; i < segs.GetSize();) {
        CSeg* seg = segs.GetAt(i);
        if (!seg || !seg->m_selected || seg->m_kind == SEG_IMAGE) {
            ++i;
            continue;
        }
        float line[4];
        // The end points are worked out afresh for each block, since they depend on its box as
        // well as on the guide.
        ReferenceCutLine(seg->m_box, guide->m_x, guide->m_y, guide->m_angle, line);
        const std::unique_ptr<CGroupSeg> group = LineCutOperand(seg);
        std::unique_ptr<CSeg> result
            = group ? weld.LineCut(*group, line[0], line[1], line[2], line[3]) : nullptr;
        // A block without pieces stays where it is.
        if (!result) {
            ++i;
            continue;
        }
        // The walk stays at the index: the next block moves up into it.
        m_pDocument->RemoveSegAt(i);
        seg->InvalidateOnView(this, true);
        // The undo record holds the block with its index at removal; without recording nothing
        // else keeps it, so it is deleted. If neighbours at 2 and 3 are both cut, both are
        // recorded at 2, so putting them back needs the reverse order.
        if (IsUndoRecording())
            m_undoStack.AppendUndoItem(new CUndoDeleteSeg(seg, i));
        else
            delete seg;
        // Pieces wait in this group until the walk is over, so the loop never meets them as blocks
        // to cut.
        pieces->AddChild(std::move(result));
    }
    pieces->DissolveSubgroups();
    for (CSeg* piece : pieces->m_children) {
        piece->m_selected = 0;
        if (IsUndoRecording())
            m_undoStack.AppendUndoItem(new CUndoAddSeg(piece));
        m_pDocument->AddSeg(piece);
    }
    // The document has the children now. Emptying the list keeps the group's destructor from
    // deleting them.
    pieces->m_children.RemoveAll();
    m_undoStack.EndUndoStep();
    m_segTracker.Recalc(nullptr);
    Invalidate(false);
}

// Returns the parts of the selected blocks inside the figure, owned by the caller, or null when
// there are none. The original blocks are not removed here.
CSeg* CQUORVINXView::ApplyCutFigure(CSeg* figure)
{
    if (!m_pDocument)
        return nullptr;
    const WaitCursor wait;
    CWeldDll weld;
    if (!weld.Load(s_weldLibraryFile) || !figure || figure->m_kind != SEG_GLYPH)
        return nullptr;
    // The figure's closed contours where they stand on the page; open ones cut nothing.
    const auto* source = static_cast<const CGlyphSeg*>(figure);
    const OutlinePoint* points = source->Points();
    const int32_t count = points ? source->Count() : 0;
    const CMatrix& m = source->m_matrix;
    std::vector<OutlinePoint> closed;
    size_t contourStart = 0;
    for (int32_t i = 0; i < count && points[i].flag != OF_END; ++i) {
        const OutlinePoint& p = points[i];
        if (p.flag & 0x80)
            continue;
        if ((p.flag & 0x70) == OF_START)
            contourStart = closed.size();
        if ((p.flag & 0x70) == OF_OPEN_END) {
            // Drops the points gathered since the contour's start. After a closed contour of 4
            // points, an open one of 3 starts at 4; at its open end the list holds 6 and shrinks
            // back to 4.
            closed.resize(contourStart);
            continue;
        }
        // The points are mapped through the figure's matrix here because the cutter is built from
        // the points alone.
        closed.push_back(OutlinePoint { m.MapX(p.x, p.y), m.MapY(p.x, p.y), p.flag });
    }
    if (closed.size() < 2)
        return nullptr;
    CGlyphSeg cutter;
    for (const OutlinePoint& p : closed)
        cutter.AddPoint(p);
    cutter.AddEnd();
    m_segTracker.DeselectAll(nullptr, false);
    auto pieces = std::make_unique<CGroupSeg>();
    for (CSeg* seg : m_pDocument->GetSegArray()) {
        if (!seg || !seg->m_selected || seg->m_kind == SEG_IMAGE)
            continue;
        const std::unique_ptr<CSeg> converted = LibraryOperand(seg);
        if (!converted)
            continue;
        if (std::unique_ptr<CSeg> inside = weld.WeldAnd(*converted, cutter))
            pieces->AddChild(std::move(inside));
    }
    if (pieces->GetChildCount() == 0)
        return nullptr;
    if (pieces->GetChildCount() == 1) {
        CSeg* only = pieces->GetChild(0);
        // The list is emptied before the group goes out of scope, so the single piece outlives it
        // and is returned without a group around it.
        pieces->m_children.RemoveAll();
        return only;
    }
    return pieces.release();
}
