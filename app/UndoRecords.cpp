#include "app/UndoRecords.h"

#include "app/QUORVINXView.h"
#include "model/Seg.h"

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
