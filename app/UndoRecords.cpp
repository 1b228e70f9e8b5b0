/*
 * Takes back edits of the block list, block state and edit modes. Undo returns 0 and changes
 * nothing when its block, list or needed document is missing, and 1 once it has acted. Ownership
 * travels through the record's pointer: where a destructor could delete what Undo has just handed
 * back or deleted, Undo sets the pointer to null, so a second call does nothing and the destructor
 * finds nothing to delete.
 */
#include "app/UndoRecords.h"

#include "app/QUORVINXDoc.h"
#include "model/DesignView.h"
#include "model/GlyphSeg.h"
#include "model/GroupSeg.h"
#include "model/Seg.h"
#include "model/SegArray.h"
#include "platform/DeviceContext.h"

namespace {

// A block leaving the document must not stay the view's edited or pending block.
void ForgetOnView(CDesignViewServices* view, const CSeg* seg)
{
    if (view->m_editSeg == seg)
        view->m_editSeg = nullptr;
    if (view->m_pendingSeg == seg)
        view->m_pendingSeg = nullptr;
    if (view->m_dropTargetSeg == seg)
        view->m_dropTargetSeg = nullptr;
}

// Deletes a group that no longer holds its children: they belong to the document now.
void DeleteGroupAlone(CSeg* seg)
{
    // The child list is emptied before the delete, so the group's destructor finds no children to
    // act on.
    if (seg->m_kind == SEG_GROUP)
        static_cast<CGroupSeg*>(seg)->m_children.RemoveAll();
    delete seg;
}

} // namespace

int CUndoAddSeg::Undo(CDesignViewServices* view)
{
    CQUORVINXDoc* document = CQUORVINXDoc::FromView(view);
    if (!document || !m_seg)
        return 0;
    document->RemoveSeg(m_seg);
    // The block must still exist to tell which place to repaint, so the delete comes last.
    m_seg->InvalidateOnView(view, true);
    ForgetOnView(view, m_seg);
    delete m_seg;
    m_seg = nullptr;
    return 1;
}

CUndoDeleteSeg::~CUndoDeleteSeg()
{
    // Null after a successful Undo, which makes this delete do nothing.
    delete m_seg;
}

int CUndoDeleteSeg::Undo(CDesignViewServices* view)
{
    CQUORVINXDoc* document = CQUORVINXDoc::FromView(view);
    if (!document || !m_seg)
        return 0;
    m_seg->m_selected = 1;
    document->InsertSegAt(m_seg, m_index);
    view->Invalidate(false);
    // The document holds the block again; a pointer kept here would let the destructor delete it.
    m_seg = nullptr;
    return 1;
}

int CUndoMoveSeg::Undo(CDesignViewServices* view)
{
    if (!m_seg)
        return 0;
    // A move by (5, -2) is taken back by (-5, 2). The view is needed only for the repaint.
    m_seg->Offset(-m_dx, -m_dy);
    if (view)
        view->Invalidate(false);
    return 1;
}

CUndoTransformSeg::CUndoTransformSeg(CSeg* seg)
    : m_seg(seg)
{
    Keep(seg);
}

// Goes depth first, a group before its children: a group of two glyph blocks gives three entries,
// and nested groups add theirs in the same way.
void CUndoTransformSeg::Keep(CSeg* seg)
{
    if (!seg)
        return;
    const bool glyph = seg->m_kind == SEG_GLYPH;
    m_kept.push_back(
        KeptState { seg, seg->m_matrix, seg->m_box, glyph && static_cast<const CGlyphSeg*>(seg)->m_hasBox });
    if (seg->m_kind == SEG_GROUP)
        for (CSeg* child : static_cast<CGroupSeg*>(seg)->m_children)
            Keep(child);
}

int CUndoTransformSeg::Undo(CDesignViewServices* view)
{
    if (!m_seg)
        return 0;
    // Called once before and once after the restore, so that both the transformed place and the
    // old one are repainted.
    m_seg->InvalidateOnView(view, true);
    for (const KeptState& kept : m_kept) {
        // Written straight into each block, not applied through the group, because the children
        // have entries of their own.
        kept.seg->m_matrix = kept.matrix;
        kept.seg->m_box = kept.box;
        if (kept.seg->m_kind == SEG_GLYPH)
            static_cast<CGlyphSeg*>(kept.seg)->m_hasBox = kept.hasBox;
    }
    m_seg->InvalidateOnView(view, true);
    return 1;
}

int CUndoGroup::Undo(CDesignViewServices* view)
{
    CQUORVINXDoc* document = CQUORVINXDoc::FromView(view);
    if (!document || !m_seg)
        return 0;
    if (m_index != -1) {
        m_seg->m_selected = 1;
        document->InsertSegAt(m_seg, m_index);
        return 1;
    }
    document->RemoveSeg(m_seg);
    ForgetOnView(view, m_seg);
    // Only a group is taken apart; a lone block stands for itself and goes back by its own
    // record.
    if (m_seg->m_kind == SEG_GROUP)
        DeleteGroupAlone(m_seg);
    m_seg = nullptr;
    return 1;
}

CUndoUngroup::~CUndoUngroup()
{
    // With index -1 the block is a child that the document holds, so it is left alone.
    if (m_seg && m_index != -1)
        DeleteGroupAlone(m_seg);
}

int CUndoUngroup::Undo(CDesignViewServices* view)
{
    CQUORVINXDoc* document = CQUORVINXDoc::FromView(view);
    if (!document || !m_seg)
        return 0;
    if (m_index != -1) {
        m_seg->m_selected = 1;
        document->InsertSegAt(m_seg, m_index);
    } else {
        // The child is only taken out, not deleted, because the group put back by another record
        // still lists it.
        document->RemoveSeg(m_seg);
        m_seg->m_selected = 0;
    }
    m_seg = nullptr;
    return 1;
}

int CUndoSegOrder::Undo(CDesignViewServices* view)
{
    CQUORVINXDoc* document = CQUORVINXDoc::FromView(view);
    if (!document || !m_seg)
        return 0;
    // The index counts positions without the block, so removal comes first: B moved from 1 to the
    // end gives A C D B; removing it leaves A C D, and inserting at 1 restores A B C D.
    document->RemoveSeg(m_seg);
    document->InsertSegAt(m_seg, m_index);
    view->Invalidate(false);
    return 1;
}

int CUndoDeselectSeg::Undo(CDesignViewServices*)
{
    if (!m_seg)
        return 0;
    m_seg->m_selected = 1;
    return 1;
}

int CUndoSelectSeg::Undo(CDesignViewServices* view)
{
    if (!m_seg)
        return 0;
    // Without a view only the flag is cleared.
    if (view) {
        // The marks are exclusive-or pictures: drawing them again erases them.
        std::unique_ptr<DeviceContext> dc = view->GetDC();
        m_seg->DrawSelectionMarks(*dc, view->GetViewMatrix());
    }
    m_seg->m_selected = 0;
    return 1;
}

CUndoAddSegs::~CUndoAddSegs()
{
    // Emptied first so that the blocks survive the list.
    if (m_list) {
        m_list->RemoveAll();
        delete m_list;
    }
}

int CUndoAddSegs::Undo(CDesignViewServices* view)
{
    CQUORVINXDoc* document = CQUORVINXDoc::FromView(view);
    if (!document || !m_list)
        return 0;
    document->RemoveSegs(*m_list);
    for (CSeg* seg : *m_list)
        ForgetOnView(view, seg);
    view->Invalidate(true);
    // Unlike in the destructor, the list is still full here, so its blocks go with it; the view
    // had to forget them before this.
    delete m_list;
    m_list = nullptr;
    return 1;
}

int CUndoBeginEdit::Undo(CDesignViewServices* view)
{
    if (!m_seg)
        return 0;
    m_seg->LeaveEditMode(view);
    if (view)
        view->m_editSeg = nullptr;
    return 1;
}

// The mode is read here, so the record must be made while the block is still in it.
CUndoEndEdit::CUndoEndEdit(CSeg* seg)
    : m_seg(seg)
    , m_mode(seg ? seg->m_editMode : 0)
{
}

int CUndoEndEdit::Undo(CDesignViewServices* view)
{
    if (!m_seg)
        return 0;
    // A block that cannot take the mode again must not become the view's edited block.
    if (m_seg->EnterMode(m_mode, view) && view)
        view->m_editSeg = m_seg;
    // Counts as undone even when the block refused the mode.
    return 1;
}
