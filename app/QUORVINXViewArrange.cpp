// The design view's arrange commands: converting the selection to Glyph blocks, grouping and
// ungrouping, combining Glyph blocks into one and separating one into its contours, changing
// the drawing order, aligning the selection to its front-most block and spacing it evenly.
// Each command is one undo step.
//
// Index 0 of the block list is the front block. Blocks that leave the document go to a delete
// record while the view records and are deleted otherwise; blocks the commands make only for a
// while never belong to the document and are deleted by the command.
#include <memory>

#include "app/CoordinateDlg.h"
#include "app/MainFrame.h"
#include "app/PanelToolBar.h"
#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "app/UndoRecords.h"
#include "model/GlyphSeg.h"
#include "model/GroupSeg.h"
#include "model/Seg.h"
#include "model/SegArray.h"
#include "resources/CommandIds.h"

namespace {

// A group that only lends its child list and box to a command: the children stay the
// document's, so it lets go of them before it goes.
class BorrowingGroup : public CGroupSeg {
public:
    ~BorrowingGroup() override { m_children.RemoveAll(); }
};

int CountSelected(const CSegArray& segs, uint8_t kind)
{
    int count = 0;
    for (CSeg* seg : segs)
        if (seg && seg->m_selected && (kind == 0 || seg->m_kind == kind))
            ++count;
    return count;
}

void RefreshPanel()
{
    CMDIMainFrame* frame = GetMainFrame();
    if (frame && frame->HasBars())
        frame->PanelToolBar().UpdateFromSelection();
}

} // namespace

void CQUORVINXView::BuildArrangeCommands()
{
    OnCommand(ID_CONVERT_TO_GLYPH, [this](int) { OnConvertToGlyph(); });
    OnCommand(ID_CONVERT_TO_GLYPHS, [this](int) { OnConvertToGlyphs(); });
    OnCommand(ID_GROUP, [this](int) { OnGroup(); });
    OnCommand(ID_UNGROUP, [this](int) { OnUngroup(); });
    OnCommand(ID_COMBINE, [this](int) { OnCombine(); });
    OnCommand(ID_SEPARATE, [this](int) { OnSeparate(); });
    OnCommand(ID_ORDER_BACK, [this](int) { OnOrderBack(); });
    OnCommand(ID_ORDER_PREV, [this](int) { OnOrderPrev(); });
    for (int id : { ID_ALIGN_LEFT, ID_ALIGN_RIGHT, ID_ALIGN_TOP, ID_ALIGN_BOTTOM, ID_ALIGN_HORZ_CENTER,
             ID_ALIGN_VERT_CENTER, ID_ALIGN_CENTER })
        OnCommand(id, [this](int command) { AlignToDominant(command); });
    for (int id : { ID_PAGE_LEFT, ID_PAGE_RIGHT, ID_PAGE_TOP, ID_PAGE_BOTTOM, ID_PAGE_HORZ_CENTER,
             ID_PAGE_VERT_CENTER, ID_PAGE_CENTER })
        OnCommand(id, [this](int command) { AlignSelectionToPage(*this, command); });
    OnCommand(ID_HORZ_EVENLY_SPACE, [this](int) { EvenlySpace(false); });
    OnCommand(ID_VERT_EVENLY_SPACE, [this](int) { EvenlySpace(true); });
}

void CQUORVINXView::OnConvertToGlyph()
{
    if (!m_pDocument)
        return;
    CSegArray& segs = m_pDocument->GetSegArray();
    m_segTracker.HideHandles(nullptr);
    m_undoStack.BeginUndoStep(false);
    std::unique_ptr<CGroupSeg> glyphs;
    for (int i = 0; i < segs.GetSize();) {
        CSeg* seg = segs.GetAt(i);
        std::unique_ptr<CSeg> glyph = seg && seg->m_selected ? seg->ConvertToGlyph(-1) : nullptr;
        if (!glyph) {
            ++i;
            continue;
        }
        m_pDocument->RemoveSegAt(i);
        seg->InvalidateOnView(this, true);
        if (IsUndoRecording())
            m_undoStack.AppendUndoItem(new CUndoDeleteSeg(seg, i));
        else
            delete seg;
        if (!glyphs)
            glyphs = std::make_unique<CGroupSeg>();
        glyphs->AddChild(std::move(glyph));
    }
    if (glyphs) {
        m_segTracker.DeselectAll(nullptr, true);
        std::unique_ptr<CGlyphSeg> single = glyphs->ConvertToSingleGlyph(-1);
        glyphs.reset();
        CGlyphSeg* result = single.release();
        result->m_selected = 1;
        m_pDocument->AddSeg(result);
        if (IsUndoRecording())
            m_undoStack.AppendUndoItem(new CUndoAddSeg(result));
        m_segTracker.Recalc(nullptr);
    }
    m_undoStack.EndUndoStep();
    m_segTracker.ShowHandles(nullptr);
}

void CQUORVINXView::OnConvertToGlyphs()
{
    if (!m_pDocument)
        return;
    CSegArray& segs = m_pDocument->GetSegArray();
    m_segTracker.HideHandles(nullptr);
    m_undoStack.BeginUndoStep(false);
    auto group = std::make_unique<CGroupSeg>();
    for (int i = 0; i < segs.GetSize();) {
        CSeg* seg = segs.GetAt(i);
        std::unique_ptr<CSeg> glyph = seg && seg->m_selected ? seg->ConvertToGlyph(-1) : nullptr;
        if (!glyph) {
            ++i;
            continue;
        }
        m_pDocument->RemoveSeg(seg);
        seg->InvalidateOnView(this, true);
        if (IsUndoRecording())
            m_undoStack.AppendUndoItem(new CUndoDeleteSeg(seg, i));
        else
            delete seg;
        group->AddChild(std::move(glyph));
    }
    CSeg* result = nullptr;
    if (group->GetChildCount() >= 2) {
        result = group.release();
    } else if (group->GetChildCount() == 1) {
        result = group->GetChild(0);
        group->m_children.RemoveAll();
    }
    if (result) {
        result->m_selected = 1;
        m_pDocument->AddSeg(result);
        if (IsUndoRecording())
            m_undoStack.AppendUndoItem(new CUndoAddSeg(result));
        m_segTracker.Recalc(nullptr);
        m_segTracker.ShowHandles(nullptr);
        RefreshPanel();
    }
    m_undoStack.EndUndoStep();
    if (!result)
        m_segTracker.ShowHandles(nullptr);
}

void CQUORVINXView::OnGroup()
{
    if (!m_pDocument)
        return;
    CSegArray& segs = m_pDocument->GetSegArray();
    // Counted in the list itself: a group is made of two blocks or more.
    if (CountSelected(segs, 0) < 2)
        return;
    m_segTracker.HideHandles(nullptr);
    m_undoStack.BeginUndoStep(false);
    CSegArray taken;
    for (int i = segs.GetSize() - 1; i >= 0; --i) {
        CSeg* seg = segs.GetAt(i);
        if (!seg || !seg->m_selected)
            continue;
        if (IsUndoRecording())
            m_undoStack.AppendUndoItem(new CUndoGroup(seg, i));
        m_pDocument->RemoveSegAt(i);
        seg->m_selected = 0;
        // Walking backwards and inserting at the head keeps the list order.
        taken.InsertAt(0, seg);
    }
    auto* group = new CGroupSeg;
    group->AddChildren(taken);
    taken.RemoveAll();
    group->m_selected = 1;
    // Appended, the group lies behind every other block.
    m_pDocument->AddSeg(group);
    m_segTracker.Recalc(nullptr);
    if (IsUndoRecording())
        m_undoStack.AppendUndoItem(new CUndoGroup(group, -1));
    m_undoStack.EndUndoStep();
    m_segTracker.Recalc(nullptr);
    m_segTracker.ShowHandles(nullptr);
    RefreshPanel();
}

void CQUORVINXView::OnUngroup()
{
    if (!m_pDocument)
        return;
    CSegArray& segs = m_pDocument->GetSegArray();
    m_segTracker.HideHandles(nullptr);
    m_undoStack.BeginUndoStep(false);
    CSegArray children;
    for (int i = 0; i < segs.GetSize();) {
        CSeg* seg = segs.GetAt(i);
        if (!seg || !seg->m_selected || seg->m_kind != SEG_GROUP) {
            ++i;
            continue;
        }
        auto* group = static_cast<CGroupSeg*>(seg);
        m_pDocument->RemoveSegAt(i);
        const bool recording = IsUndoRecording() != 0;
        if (recording)
            m_undoStack.AppendUndoItem(new CUndoUngroup(group, i));
        const bool transformed = !group->m_matrix.IsIdentity();
        for (CSeg* child : group->m_children) {
            if (!child)
                continue;
            if (transformed) {
                if (recording)
                    m_undoStack.AppendUndoItem(new CUndoTransformSeg(child, group->m_matrix));
                child->ApplyMatrix(group->m_matrix);
            }
            child->m_selected = 1;
            children.Add(child);
        }
        // The record holds the group and frees it alone when it goes; without a record nobody
        // would, and its children belong to the document now.
        if (!recording) {
            group->m_children.RemoveAll();
            delete group;
        }
    }
    if (IsUndoRecording())
        for (int k = children.GetSize() - 1; k >= 0; --k)
            m_undoStack.AppendUndoItem(new CUndoUngroup(children.GetAt(k), -1));
    if (!children.IsEmpty())
        m_pDocument->AppendSegs(children);
    m_undoStack.EndUndoStep();
    children.RemoveAll();
    m_segTracker.Recalc(nullptr);
    m_segTracker.ShowHandles(nullptr);
    RefreshPanel();
}

void CQUORVINXView::OnCombine()
{
    if (!m_pDocument)
        return;
    CSegArray& segs = m_pDocument->GetSegArray();
    if (CountSelected(segs, SEG_GLYPH) < 2)
        return;
    m_segTracker.HideHandles(nullptr);
    m_undoStack.BeginUndoStep(false);
    // The outlines are combined from copies: the blocks themselves go to their delete records
    // as they were, so that Undo gives them back unchanged (combining commits their matrices).
    CGroupSeg copies;
    for (int i = segs.GetSize() - 1; i >= 0; --i) {
        CSeg* seg = segs.GetAt(i);
        if (!seg || !seg->m_selected)
            continue;
        seg->m_selected = 0;
        const bool recording = IsUndoRecording() != 0;
        if (recording)
            m_undoStack.AppendUndoItem(new CUndoDeselectSeg(seg));
        if (seg->m_kind != SEG_GLYPH)
            continue;
        if (recording)
            m_undoStack.AppendUndoItem(new CUndoDeleteSeg(seg, i));
        m_pDocument->RemoveSegAt(i);
        seg->InvalidateOnView(this, true);
        copies.AddChild(seg->Clone());
        if (!recording)
            delete seg;
    }
    // The children run from the back-most to the front-most glyph; the first gives the colour.
    CGlyphSeg* result = copies.ConvertToSingleGlyph(-1).release();
    result->m_selected = 1;
    m_pDocument->AddSeg(result);
    if (IsUndoRecording())
        m_undoStack.AppendUndoItem(new CUndoAddSeg(result));
    m_undoStack.EndUndoStep();
    m_segTracker.Recalc(nullptr);
    m_segTracker.ShowHandles(nullptr);
}

void CQUORVINXView::OnSeparate()
{
    if (!m_pDocument)
        return;
    CSegArray& segs = m_pDocument->GetSegArray();
    m_segTracker.HideHandles(nullptr);
    m_undoStack.BeginUndoStep(false);
    CGroupSeg pieces;
    for (int i = 0; i < segs.GetSize();) {
        CSeg* seg = segs.GetAt(i);
        if (!seg || !seg->m_selected) {
            ++i;
            continue;
        }
        seg->m_selected = 0;
        if (seg->m_kind != SEG_GLYPH) {
            ++i;
            continue;
        }
        m_pDocument->RemoveSeg(seg);
        seg->InvalidateOnView(this, true);
        // Cut from a copy: cutting commits the matrix, and Undo must give the block back as
        // it was. A copy is not filled: the pieces take the block's own flags.
        std::unique_ptr<CSeg> copy = seg->Clone();
        if (copy) {
            copy->m_stateFlags = seg->m_stateFlags;
            static_cast<CGlyphSeg&>(*copy).BreakApart(pieces);
        }
        if (IsUndoRecording())
            m_undoStack.AppendUndoItem(new CUndoDeleteSeg(seg, i));
        else
            delete seg;
    }
    for (CSeg* piece : pieces.m_children) {
        piece->m_selected = 1;
        if (IsUndoRecording())
            m_undoStack.AppendUndoItem(new CUndoAddSeg(piece));
    }
    if (!pieces.m_children.IsEmpty())
        m_pDocument->AppendSegs(pieces.m_children);
    pieces.m_children.RemoveAll();
    m_segTracker.Recalc(nullptr);
    m_segTracker.ShowHandles(nullptr);
    m_undoStack.EndUndoStep();
}

void CQUORVINXView::OnOrderBack()
{
    if (!m_pDocument)
        return;
    CSegArray& segs = m_pDocument->GetSegArray();
    const int n = segs.GetSize();
    if (n < 2)
        return;
    m_undoStack.BeginUndoStep(false);
    // The last block is examined too: a selected last block that stayed where it was would end
    // up in front of the selected blocks moved behind it, and a whole selection would come out
    // reordered.
    int k = n - 1;
    for (int i = 0; i <= k;) {
        CSeg* seg = segs.GetAt(i);
        if (!seg || !seg->m_selected) {
            ++i;
            continue;
        }
        if (IsUndoRecording())
            m_undoStack.AppendUndoItem(new CUndoSegOrder(seg, i));
        m_pDocument->RemoveSegAt(i);
        segs.Add(seg);
        --k;
    }
    Invalidate(false);
    m_undoStack.EndUndoStep();
}

void CQUORVINXView::OnOrderPrev()
{
    if (!m_pDocument)
        return;
    CSegArray& segs = m_pDocument->GetSegArray();
    const int n = segs.GetSize();
    if (n < 2)
        return;
    m_undoStack.BeginUndoStep(false);
    int k = n - 1;
    for (int i = 0; i <= k;) {
        CSeg* seg = segs.GetAt(i);
        if (seg && seg->m_selected) {
            ++i;
            continue;
        }
        m_pDocument->RemoveSegAt(i);
        if (IsUndoRecording())
            m_undoStack.AppendUndoItem(new CUndoSegOrder(seg, i));
        segs.Add(seg);
        --k;
    }
    Invalidate(false);
    m_undoStack.EndUndoStep();
}

void CQUORVINXView::AlignToDominant(int commandId)
{
    if (!m_pDocument)
        return;
    CSegArray& segs = m_pDocument->GetSegArray();
    m_segTracker.HideHandles(nullptr);
    m_undoStack.BeginUndoStep(false);
    // The front-most selected block stays; every other selected block meets it.
    CSeg* dominant = nullptr;
    for (CSeg* seg : segs) {
        if (!seg || !seg->m_selected)
            continue;
        if (!dominant) {
            dominant = seg;
            continue;
        }
        const CFloatRect& d = dominant->m_box;
        const CFloatRect& b = seg->m_box;
        const float cx = (d.left + d.right) / 2 - (b.left + b.right) / 2;
        const float cy = (d.top + d.bottom) / 2 - (b.top + b.bottom) / 2;
        float dx = 0;
        float dy = 0;
        switch (commandId) {
        case ID_ALIGN_LEFT: dx = d.left - b.left; break;
        case ID_ALIGN_RIGHT: dx = d.right - b.right; break;
        case ID_ALIGN_TOP: dy = d.top - b.top; break;
        case ID_ALIGN_BOTTOM: dy = d.bottom - b.bottom; break;
        case ID_ALIGN_HORZ_CENTER: dx = cx; break;
        case ID_ALIGN_VERT_CENTER: dy = cy; break;
        case ID_ALIGN_CENTER:
            dx = cx;
            dy = cy;
            break;
        default: break;
        }
        seg->InvalidateOnView(this, true);
        if (IsUndoRecording())
            m_undoStack.AppendUndoItem(new CUndoMoveSeg(seg, dx, dy));
        seg->Offset(dx, dy);
        seg->InvalidateOnView(this, true);
    }
    m_undoStack.EndUndoStep();
    m_segTracker.Recalc(nullptr);
    m_segTracker.ShowHandles(nullptr);
}

void CQUORVINXView::EvenlySpace(bool vertical)
{
    if (!m_pDocument)
        return;
    CSegArray& segs = m_pDocument->GetSegArray();
    if (CountSelected(segs, 0) < 3)
        return;
    m_segTracker.HideHandles(nullptr);
    // The group lends its box (the union of the children's) and its sort.
    BorrowingGroup group;
    m_undoStack.BeginUndoStep(false);
    float sum = 0;
    for (CSeg* seg : segs) {
        if (!seg || !seg->m_selected)
            continue;
        group.AddChild(seg);
        sum += vertical ? seg->m_box.bottom - seg->m_box.top : seg->m_box.right - seg->m_box.left;
    }
    const int m = group.GetChildCount();
    if (vertical)
        group.SortChildrenByTop();
    else
        group.SortChildrenByLeft();
    const float span = vertical ? group.m_box.bottom - group.m_box.top : group.m_box.right - group.m_box.left;
    const float gap = (span - sum) / static_cast<float>(m - 1);
    const CSeg* first = group.GetChild(0);
    float edge = vertical ? first->m_box.bottom : first->m_box.right;
    for (int i = 1; i < m; ++i) {
        CSeg* seg = group.GetChild(i);
        const float start = vertical ? seg->m_box.top : seg->m_box.left;
        const float end = vertical ? seg->m_box.bottom : seg->m_box.right;
        const float d = edge + gap - start;
        const float dx = vertical ? 0 : d;
        const float dy = vertical ? d : 0;
        seg->InvalidateOnView(this, false);
        if (IsUndoRecording())
            m_undoStack.AppendUndoItem(new CUndoMoveSeg(seg, dx, dy));
        seg->Offset(dx, dy);
        seg->InvalidateOnView(this, false);
        edge = end + d;
    }
    m_undoStack.EndUndoStep();
    m_segTracker.Recalc(nullptr);
    m_segTracker.ShowHandles(nullptr);
}
