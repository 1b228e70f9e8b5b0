/*
 * Copies a block's state in the constructors and puts it back in Undo, which returns 1 after
 * acting and 0 when it has nothing to act on. The records hold plain pointers to their blocks, so
 * a block must outlive the records that name it. Handle drags are undone by moving the handle
 * again, while the flag, point, selection and outline records write kept values back.
 */
#include "model/SegUndoRecords.h"

#include "model/DesignView.h"
#include "model/GlyphSeg.h"
#include "model/Seg.h"

CUndoSegFlags::CUndoSegFlags(CSeg* seg)
    : m_seg(seg)
    , m_flags(seg ? seg->m_stateFlags : 0)
{
}

int CUndoSegFlags::Undo(CDesignViewServices* view)
{
    if (!m_seg)
        return 0;
    m_seg->m_stateFlags = m_flags;
    if (view)
        m_seg->InvalidateOnView(view, true);
    return 1;
}

CUndoHandleDrag::CUndoHandleDrag(CSeg* seg, uint32_t mouseFlags)
    : m_seg(seg)
    , m_mouseFlags(mouseFlags)
    , m_handle(seg ? seg->m_handleIndex : -1)
    , m_press(g_SegDragState.press)
    , m_last(g_SegDragState.last)
{
}

void CUndoHandleDrag::RestoreDragPoints() const
{
    // The two points go back exchanged, so the drag record describes the reverse move while the
    // handle is moved. With press (10, 10) and last (50, 30) kept, it reads press (50, 30) and
    // last (10, 10), and the handle goes to (10, 10).
    g_SegDragState.press = m_last;
    g_SegDragState.last = m_press;
}

int CUndoHandleDrag::Undo(CDesignViewServices* view)
{
    if (!m_seg)
        return 0;
    RestoreDragPoints();
    m_seg->MoveHandle(m_mouseFlags, m_handle, m_press.x, m_press.y);
    if (view)
        view->Invalidate(false);
    return 1;
}

CUndoShapeHandleDrag::CUndoShapeHandleDrag(CSeg* seg, uint32_t mouseFlags)
    : CUndoHandleDrag(seg, mouseFlags)
{
}

int CUndoShapeHandleDrag::Undo(CDesignViewServices* view)
{
    if (!m_seg)
        return 0;
    RestoreDragPoints();
    m_seg->MoveEditHandle(view, m_mouseFlags, m_handle, m_press.x, m_press.y);
    if (view)
        view->Invalidate(false);
    return 1;
}

int CUndoSetTool::Undo(CDesignViewServices* view)
{
    if (!view)
        return 0;
    view->SetTool(m_toolId);
    return 1;
}

namespace {

// Leaves out capacity and count, because they must agree with the point buffer: the selection
// record checks them first, the outline record brings the matching buffer along.
void WriteNodeStateBack(CGlyphSeg& glyph, const GlyphNodeState& state)
{
    glyph.m_selectedNodes = state.selectedNodes;
    GlyphNodeEdit& edit = glyph.MutableNodeEdit();
    edit.currentNode = state.currentNode;
    edit.pickedPoint = state.pickedPoint;
    edit.pickedParameter = state.pickedParameter;
    edit.pickedKind = state.pickedKind;
    glyph.m_pickedSubpath = state.pickedSubpath;
}

} // namespace

GlyphNodeState GlyphNodeState::Of(const CGlyphSeg& glyph)
{
    GlyphNodeState state;
    state.capacity = glyph.m_capacity;
    state.count = glyph.m_count;
    state.selectedNodes = glyph.m_selectedNodes;
    const GlyphNodeEdit& edit = glyph.NodeEdit();
    state.currentNode = edit.currentNode;
    state.pickedPoint = edit.pickedPoint;
    state.pickedParameter = edit.pickedParameter;
    state.pickedKind = edit.pickedKind;
    state.pickedSubpath = glyph.m_pickedSubpath;
    return state;
}

CUndoNodePoint::CUndoNodePoint(CGlyphSeg* glyph, int32_t index)
    : m_glyph(glyph)
    , m_index(index)
{
    // The bound is the number of records in the buffer, not the count in use. An index outside it
    // leaves m_kept false, and Undo then does nothing.
    if (glyph && index >= 0 && index < RecordsIn(glyph->Handle())) {
        m_point = glyph->Points()[index];
        m_kept = true;
    }
}

int CUndoNodePoint::Undo(CDesignViewServices*)
{
    // The buffer may have become shorter since the point was kept, so the index is checked again
    // before the write.
    if (!m_glyph || !m_kept || m_index >= RecordsIn(m_glyph->Handle()))
        return 0;
    m_glyph->MutablePoints()[m_index] = m_point;
    return 1;
}

CUndoNodeSelection::CUndoNodeSelection(CGlyphSeg* glyph)
    : m_glyph(glyph)
    , m_state(glyph ? GlyphNodeState::Of(*glyph) : GlyphNodeState())
{
}

int CUndoNodeSelection::Undo(CDesignViewServices*)
{
    if (!m_glyph)
        return 0;
    WriteNodeStateBack(*m_glyph, m_state);
    // The capacity must leave the buffer its spares, unless the buffer is one without spares
    // whose capacity the record took.
    const int32_t held = RecordsIn(m_glyph->Handle());
    const bool exact = held > 0 && m_glyph->m_capacity == held && m_state.capacity == held;
    // With 10 records held, a kept capacity of 8 passes, 9 is refused, and 10 passes only if the
    // block's capacity is 10 now. After a refusal the selection state is still restored and the
    // result is still 1.
    if (m_state.count >= 0 && m_state.count <= m_state.capacity && (m_state.capacity <= held - 2 || exact)) {
        m_glyph->m_capacity = m_state.capacity;
        m_glyph->m_count = m_state.count;
    }
    return 1;
}

CUndoOutline::CUndoOutline(CGlyphSeg* glyph)
    : m_glyph(glyph)
{
    if (!glyph)
        return;
    // A block without a buffer leaves m_points empty, and Undo then takes the block back to having
    // none.
    if (const MovableMemory* points = glyph->Handle())
        m_points = points->Duplicate();
    m_state = GlyphNodeState::Of(*glyph);
    m_box = glyph->m_box;
    m_hasBox = glyph->HasBox();
    m_matrix = glyph->m_matrix;
}

int CUndoOutline::Undo(CDesignViewServices*)
{
    if (!m_glyph)
        return 0;
    m_glyph->m_points = std::move(m_points);
    m_glyph->m_capacity = m_state.capacity;
    m_glyph->m_count = m_state.count;
    WriteNodeStateBack(*m_glyph, m_state);
    // The box goes back with the points it was taken from.
    m_glyph->m_box = m_box;
    m_glyph->m_hasBox = m_hasBox;
    m_glyph->m_matrix = m_matrix;
    // The copy has been moved into the block, so a second Undo must stop at the null check instead
    // of installing an empty handle.
    m_glyph = nullptr;
    return 1;
}

int CUndoSelectNode::Undo(CDesignViewServices*)
{
    if (!m_glyph)
        return 0;
    m_glyph->DeselectNode(nullptr, m_index);
    return 1;
}

int CUndoDeselectNode::Undo(CDesignViewServices*)
{
    if (!m_glyph)
        return 0;
    m_glyph->SelectNode(nullptr, m_index);
    return 1;
}
