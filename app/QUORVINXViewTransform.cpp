// The design view's envelope transforms and outline offsets: the Transform and Expand dialogs,
// what their OK does to the document, and the view fields the transform library works with.
#include <memory>

#include "app/ExpandDlg.h"
#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "app/RulerManager.h"
#include "app/TransformDlg.h"
#include "app/TransformUndoRecords.h"
#include "app/UndoRecords.h"
#include "model/GroupSeg.h"
#include "model/KestrelDll.h"
#include "model/SegArray.h"
#include "model/SegUndoRecords.h"
#include "model/TransformDll.h"
#include "model/TransformSeg.h"
#include "resources/CommandIds.h"

void CQUORVINXView::BuildTransformCommands()
{
    OnCommand(ID_TRANSFORM, [this](int) { OnTransform(); });
    OnCommand(ID_EXPAND, [this](int) { OnExpand(); });
}

void CQUORVINXView::OnTransform()
{
    CTransformDlg dialog(this);
    dialog.DoModal();
}

void CQUORVINXView::OnExpand()
{
    CExpandDlg dialog(this);
    dialog.DoModal();
}

bool CQUORVINXView::MakeTransformOfSelection(uint16_t type)
{
    CTransformDll* library = g_TransformDll;
    if (!m_pDocument || !library || !library->IsLoaded() || !library->dllInitTransformSeg)
        return false;
    CSegArray& list = m_pDocument->GetSegArray();
    CSeg* selected = nullptr;
    int count = 0;
    for (int i = 0; i < list.GetSize(); ++i) {
        CSeg* seg = list.GetAt(i);
        if (seg && seg->m_selected) {
            selected = seg;
            ++count;
        }
    }
    if (count != 1 || selected->m_kind == SEG_IMAGE || selected->m_kind == SEG_TRANSFORM)
        return false;
    // The block stays in the document until the library has made the transform: a type it
    // does not know leaves everything as it was.
    auto* transform = new CTransformSeg(type, std::unique_ptr<CSeg>(selected));
    if (transform->TransformHandle() == 0) {
        transform->ReleaseChild();
        delete transform;
        return false;
    }

    m_undoStack.BeginUndoStep(false);
    m_segTracker.DeselectAll(nullptr, true);
    const int index = m_pDocument->RemoveSeg(selected);
    if (IsUndoRecording())
        m_undoStack.AppendUndoItem(new CUndoMakeTransform(transform, index));
    m_pDocument->AddSeg(transform);

    // The node tool first: leaving the old tool must finish what that tool was doing, not act
    // on the new block, and the change of tool is recorded once, by SetTool.
    SetTool(ID_TOOL_NODE);
    if (m_currentTool == ID_TOOL_NODE) {
        // A block the node tool was editing already gives way to the new one.
        if (m_editSeg && m_editSeg != transform) {
            if (IsUndoRecording())
                m_undoStack.AppendUndoItem(new CUndoEndEdit(m_editSeg));
            if (m_editSeg->LeaveEditMode(this))
                m_editSeg = nullptr;
        }
        if (!m_editSeg) {
            m_editSeg = transform;
            transform->EnterMode(SEG_MODE_NODE, this);
            if (IsUndoRecording())
                m_undoStack.AppendUndoItem(new CUndoBeginEdit(transform));
        }
    }
    transform->InvalidateOnView(this, false);
    m_undoStack.EndUndoStep();
    return true;
}

CSeg* CQUORVINXView::ExpandSelection(CExpandDll& dll, bool outline, double thickness, double threshold,
    double angleLimit, double accuracy, int32_t mode)
{
    if (!m_pDocument)
        return nullptr;
    // The outlines of every selected block in list order, as one group of glyphs.
    CGroupSeg work;
    CSegArray& list = m_pDocument->GetSegArray();
    for (int i = 0; i < list.GetSize(); ++i) {
        CSeg* seg = list.GetAt(i);
        if (!seg || !seg->m_selected)
            continue;
        std::unique_ptr<CSeg> glyph = seg->ConvertToGlyph(-1);
        if (!glyph)
            continue;
        if (glyph->m_kind == SEG_GROUP) {
            // A converted group places its children itself: they come as they are.
            auto* group = static_cast<CGroupSeg*>(glyph.get());
            work.AddChildren(group->m_children);
            group->m_children.RemoveAll();
        } else {
            work.AddChild(std::move(glyph));
        }
    }
    if (work.GetChildCount() == 0)
        return nullptr;
    work.DissolveSubgroups();
    std::unique_ptr<CSeg> result
        = dll.Expand(work, outline, thickness, threshold, angleLimit, accuracy, mode);
    if (!result)
        return nullptr;

    m_undoStack.BeginUndoStep(false);
    CSeg* seg = result.release();
    m_pDocument->AddSeg(seg);
    if (IsUndoRecording())
        m_undoStack.AppendUndoItem(new CUndoAddSeg(seg));
    m_undoStack.EndUndoStep();
    seg->InvalidateOnView(this, true);
    return seg;
}

void CQUORVINXView::LendTransformLibraryView()
{
    if (!g_TransformDll)
        return;
    // The program's windows have no numeric handle for the library: it gets none.
    g_TransformDll->LendViewFields(this, nullptr, GetViewMatrix(),
        m_pRulerManager ? m_pRulerManager->ScalePointer() : nullptr,
        reinterpret_cast<uint32_t*>(&m_currentTool));
}

void CQUORVINXView::WithdrawTransformLibraryView()
{
    if (g_TransformDll)
        g_TransformDll->WithdrawViewFields(this);
}
