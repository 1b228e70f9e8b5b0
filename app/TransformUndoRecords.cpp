/*
 * Undo steps that swap a Transform block and its child block in the document. Each record holds
 * the Transform block, and a successful undo clears that pointer, so a second call returns 0 and
 * changes nothing.
 */
#include "app/TransformUndoRecords.h"

#include "app/QUORVINXDoc.h"
#include "model/DesignView.h"
#include "model/TransformSeg.h"

namespace {

// A block leaving the document must not stay the view's edited or pending block.
void ForgetOnView(CDesignViewServices* view, const CSeg* seg)
{
    // Only addresses are compared; the block itself is not read.
    if (view->m_editSeg == seg)
        view->m_editSeg = nullptr;
    if (view->m_pendingSeg == seg)
        view->m_pendingSeg = nullptr;
    if (view->m_dropTargetSeg == seg)
        view->m_dropTargetSeg = nullptr;
}

} // namespace

int CUndoMakeTransform::Undo(CDesignViewServices* view)
{
    CQUORVINXDoc* document = CQUORVINXDoc::FromView(view);
    if (!document || !m_seg || !m_seg->Child())
        return 0;
    m_seg->InvalidateOnView(view, true);
    document->RemoveSeg(m_seg);
    ForgetOnView(view, m_seg);
    // The child must be detached before the wrapper is deleted, since it goes back into the
    // document at the wrapper's index.
    CSeg* child = m_seg->ReleaseChild();
    child->m_selected = 1;
    document->InsertSegAt(child, m_index);
    child->InvalidateOnView(view, true);
    delete m_seg;
    m_seg = nullptr;
    return 1;
}

// Until an undo hands it over, the record owns the removed Transform block.
CUndoUntransform::~CUndoUntransform()
{
    if (!m_seg)
        return;
    // The child belongs to the document.
    m_seg->ReleaseChild();
    delete m_seg;
}

int CUndoUntransform::Undo(CDesignViewServices* view)
{
    CQUORVINXDoc* document = CQUORVINXDoc::FromView(view);
    if (!document || !m_seg)
        return 0;
    m_seg->InvalidateOnView(view, true);
    if (CSeg* child = m_seg->Child()) {
        child->InvalidateOnView(view, true);
        document->RemoveSeg(child);
        ForgetOnView(view, child);
        child->m_selected = 0;
    }
    m_seg->m_selected = 1;
    document->InsertSegAt(m_seg, m_index);
    // The document holds the block now; clearing the pointer keeps the destructor from deleting
    // it.
    m_seg = nullptr;
    return 1;
}
