#include "app/UndoRecords.h"

#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "model/GlyphSeg.h"
#include "model/GroupSeg.h"
#include "model/Seg.h"
#include "model/SegArray.h"
#include "platform/DeviceContext.h"

CUndoSegFlags::CUndoSegFlags(CSeg* seg)
    : m_seg(seg)
    , m_flags(seg ? seg->m_stateFlags : 0)
{
}

int CUndoSegFlags::Undo(CQUORVINXView* view)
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
    g_SegDragState.press = m_last;
    g_SegDragState.last = m_press;
}

int CUndoHandleDrag::Undo(CQUORVINXView* view)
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

int CUndoShapeHandleDrag::Undo(CQUORVINXView* view)
{
    if (!m_seg)
        return 0;
    RestoreDragPoints();
    m_seg->MoveEditHandle(view, m_mouseFlags, m_handle, m_press.x, m_press.y);
    if (view)
        view->Invalidate(false);
    return 1;
}

int CUndoSetTool::Undo(CQUORVINXView* view)
{
    if (!view)
        return 0;
    view->SetTool(m_toolId);
    return 1;
}

namespace {

// A block leaving the document must not stay the view's edited or pending block.
void ForgetOnView(CQUORVINXView* view, const CSeg* seg)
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
    if (seg->m_kind == SEG_GROUP)
        static_cast<CGroupSeg*>(seg)->m_children.RemoveAll();
    delete seg;
}

} // namespace

int CUndoAddSeg::Undo(CQUORVINXView* view)
{
    CQUORVINXDoc* document = CQUORVINXDoc::FromView(view);
    if (!document || !m_seg)
        return 0;
    document->RemoveSeg(m_seg);
    m_seg->InvalidateOnView(view, true);
    ForgetOnView(view, m_seg);
    delete m_seg;
    m_seg = nullptr;
    return 1;
}

CUndoDeleteSeg::~CUndoDeleteSeg()
{
    delete m_seg;
}

int CUndoDeleteSeg::Undo(CQUORVINXView* view)
{
    CQUORVINXDoc* document = CQUORVINXDoc::FromView(view);
    if (!document || !m_seg)
        return 0;
    m_seg->m_selected = 1;
    document->InsertSegAt(m_seg, m_index);
    view->Invalidate(false);
    m_seg = nullptr;
    return 1;
}

int CUndoMoveSeg::Undo(CQUORVINXView* view)
{
    if (!m_seg)
        return 0;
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

int CUndoTransformSeg::Undo(CQUORVINXView* view)
{
    if (!m_seg)
        return 0;
    m_seg->InvalidateOnView(view, true);
    for (const KeptState& kept : m_kept) {
        kept.seg->m_matrix = kept.matrix;
        kept.seg->m_box = kept.box;
        if (kept.seg->m_kind == SEG_GLYPH)
            static_cast<CGlyphSeg*>(kept.seg)->m_hasBox = kept.hasBox;
    }
    m_seg->InvalidateOnView(view, true);
    return 1;
}

int CUndoGroup::Undo(CQUORVINXView* view)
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
    if (m_seg && m_index != -1)
        DeleteGroupAlone(m_seg);
}

int CUndoUngroup::Undo(CQUORVINXView* view)
{
    CQUORVINXDoc* document = CQUORVINXDoc::FromView(view);
    if (!document || !m_seg)
        return 0;
    if (m_index != -1) {
        m_seg->m_selected = 1;
        document->InsertSegAt(m_seg, m_index);
    } else {
        document->RemoveSeg(m_seg);
        m_seg->m_selected = 0;
    }
    m_seg = nullptr;
    return 1;
}

int CUndoSegOrder::Undo(CQUORVINXView* view)
{
    CQUORVINXDoc* document = CQUORVINXDoc::FromView(view);
    if (!document || !m_seg)
        return 0;
    document->RemoveSeg(m_seg);
    document->InsertSegAt(m_seg, m_index);
    view->Invalidate(false);
    return 1;
}

int CUndoDeselectSeg::Undo(CQUORVINXView*)
{
    if (!m_seg)
        return 0;
    m_seg->m_selected = 1;
    return 1;
}

int CUndoSelectSeg::Undo(CQUORVINXView* view)
{
    if (!m_seg)
        return 0;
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
    if (m_list) {
        m_list->RemoveAll();
        delete m_list;
    }
}

int CUndoAddSegs::Undo(CQUORVINXView* view)
{
    CQUORVINXDoc* document = CQUORVINXDoc::FromView(view);
    if (!document || !m_list)
        return 0;
    document->RemoveSegs(*m_list);
    for (CSeg* seg : *m_list)
        ForgetOnView(view, seg);
    view->Invalidate(true);
    delete m_list;
    m_list = nullptr;
    return 1;
}

int CUndoBeginEdit::Undo(CQUORVINXView* view)
{
    if (!m_seg)
        return 0;
    m_seg->LeaveEditMode(view);
    if (view)
        view->m_editSeg = nullptr;
    return 1;
}

CUndoEndEdit::CUndoEndEdit(CSeg* seg)
    : m_seg(seg)
    , m_mode(seg ? seg->m_editMode : 0)
{
}

int CUndoEndEdit::Undo(CQUORVINXView* view)
{
    if (!m_seg)
        return 0;
    // A block that cannot take the mode again must not become the view's edited block.
    if (m_seg->EnterMode(m_mode, view) && view)
        view->m_editSeg = m_seg;
    return 1;
}

namespace {

// Records the point buffer holds, capacity and the two spares included.
int32_t RecordsInBuffer(const CGlyphSeg& glyph)
{
    const MovableMemory* buffer = glyph.Handle();
    return buffer ? static_cast<int32_t>(buffer->Size() / sizeof(OutlinePoint)) : 0;
}

void WriteNodeStateBack(CGlyphSeg& glyph, const GlyphNodeState& state)
{
    glyph.m_selectedNodes = state.selectedNodes;
    glyph.m_currentNode = state.currentNode;
    glyph.m_pickedPoint = state.pickedPoint;
    glyph.m_pickedParameter = state.pickedParameter;
    glyph.m_pickedKind = state.pickedKind;
    glyph.m_pickedSubpath = state.pickedSubpath;
}

} // namespace

GlyphNodeState GlyphNodeState::Of(const CGlyphSeg& glyph)
{
    GlyphNodeState state;
    state.capacity = glyph.m_capacity;
    state.count = glyph.m_count;
    state.selectedNodes = glyph.m_selectedNodes;
    state.currentNode = glyph.m_currentNode;
    state.pickedPoint = glyph.m_pickedPoint;
    state.pickedParameter = glyph.m_pickedParameter;
    state.pickedKind = glyph.m_pickedKind;
    state.pickedSubpath = glyph.m_pickedSubpath;
    return state;
}

CUndoNodePoint::CUndoNodePoint(CGlyphSeg* glyph, int32_t index)
    : m_glyph(glyph)
    , m_index(index)
{
    if (glyph && index >= 0 && index < RecordsInBuffer(*glyph)) {
        m_point = glyph->Points()[index];
        m_kept = true;
    }
}

int CUndoNodePoint::Undo(CQUORVINXView*)
{
    if (!m_glyph || !m_kept || m_index >= RecordsInBuffer(*m_glyph))
        return 0;
    m_glyph->MutablePoints()[m_index] = m_point;
    return 1;
}

CUndoNodeSelection::CUndoNodeSelection(CGlyphSeg* glyph)
    : m_glyph(glyph)
    , m_state(glyph ? GlyphNodeState::Of(*glyph) : GlyphNodeState())
{
}

int CUndoNodeSelection::Undo(CQUORVINXView*)
{
    if (!m_glyph)
        return 0;
    WriteNodeStateBack(*m_glyph, m_state);
    if (m_state.count >= 0 && m_state.count <= m_state.capacity
        && m_state.capacity <= RecordsInBuffer(*m_glyph) - 2) {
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
    if (const MovableMemory* points = glyph->Handle())
        m_points = points->Duplicate();
    m_state = GlyphNodeState::Of(*glyph);
    m_box = glyph->m_box;
    m_hasBox = glyph->HasBox();
    m_matrix = glyph->m_matrix;
}

int CUndoOutline::Undo(CQUORVINXView*)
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
    m_glyph = nullptr;
    return 1;
}
