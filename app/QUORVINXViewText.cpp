// The design view's text tool: a click on the page starts a new text or edits the one under
// it, a drag over characters of the edited text selects them. Every change of the document
// (a new text, an emptied one taken away) is recorded in the undo step the mouse handler
// opened, so that Undo gives back exactly the document it took.
#include <memory>

#include "app/MainFrame.h"
#include "app/PanelToolBar.h"
#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "app/UndoRecords.h"
#include "model/SegArray.h"
#include "platform/DeviceContext.h"
#include "platform/InputState.h"
#include "resources/CommandIds.h"
#include "text/TextAttr.h"
#include "text/TextSeg.h"

namespace {

CTextSeg* AsText(CSeg* seg)
{
    return seg && seg->m_kind == SEG_TEXT ? static_cast<CTextSeg*>(seg) : nullptr;
}

void RefreshFontPanel()
{
    if (CMDIMainFrame* frame = GetMainFrame())
        frame->PanelToolBar().UpdateFromSelection();
}

} // namespace

CSeg* CQUORVINXView::HitTestTextSeg(float x, float y, int* segIndex, int* charIndex, uint16_t mode)
{
    if (segIndex)
        *segIndex = -1;
    if (charIndex)
        *charIndex = -1;
    if (!m_pDocument)
        return nullptr;
    CSegArray& segs = m_pDocument->GetSegArray();
    // The first block of the list is the topmost one.
    for (int i = 0; i < segs.GetSize(); ++i) {
        CTextSeg* text = AsText(segs.GetAt(i));
        int index = -1;
        if (!text || !text->CharAtPoint(x, y, mode, index))
            continue;
        if (segIndex)
            *segIndex = i;
        if (charIndex)
            *charIndex = index;
        return text;
    }
    return nullptr;
}

namespace {

// The edited text leaves its editing; false when it refuses (a relayout is pending). An
// emptied text goes from the document into a delete record, never away: older records may
// name it, and Undo brings it back.
bool LeaveEditedText(CQUORVINXView& view)
{
    CSeg* seg = view.m_editSeg;
    if (!seg)
        return true;
    // The record keeps the mode the block is about to leave.
    auto record = std::make_unique<CUndoEndEdit>(seg);
    if (!seg->LeaveEditMode(&view))
        return false;
    if (view.IsUndoRecording())
        view.GetUndoStack().AppendUndoItem(record.release());
    view.m_editSeg = nullptr;
    CQUORVINXDoc* document = view.GetDocument();
    if (document && document->RemoveEmptySegs(seg))
        view.Invalidate(false);
    return true;
}

// The text under the point becomes the edited one, with the caret at the character.
void EditTextAt(CQUORVINXView& view, CTextSeg* text, int index, float x, float y)
{
    if (!text->EnterMode(SEG_MODE_TEXT, &view))
        return;
    if (view.IsUndoRecording())
        view.GetUndoStack().AppendUndoItem(new CUndoBeginEdit(text));
    view.m_editSeg = text;
    text->m_dragSelectStart = index;
    text->m_caretIndex = index;
    text->SetCaretAtPoint(&view, index, x, y);
}

} // namespace

void CQUORVINXView::TextModeLButtonDown(unsigned, float x, float y)
{
    if (m_currentTool != ID_TOOL_TEXT)
        return;
    if (!LeaveEditedText(*this))
        return;
    int index = -1;
    if (CTextSeg* text = AsText(HitTestTextSeg(x, y, nullptr, &index, 0)))
        EditTextAt(*this, text, index, x, y);
}

void CQUORVINXView::TextModeMouseMove(unsigned flags, float x, float y)
{
    if (!(flags & MK_LBUTTON) || m_currentTool != ID_TOOL_TEXT)
        return;
    CTextSeg* edited = AsText(m_editSeg);
    if (!edited)
        return;
    int index = -1;
    CSeg* under = HitTestTextSeg(x, y, nullptr, &index, 2);
    if (!under) {
        // Off the characters the drag selection ends; a refusal keeps the editing.
        if (edited->LeaveTextMode(this))
            m_editSeg = nullptr;
        return;
    }
    if (under != edited)
        return;
    std::unique_ptr<DeviceContext> dc = GetDC();
    edited->InvertSelection(*dc, GetViewMatrix(), true);
    edited->m_caretIndex = index;
    edited->SetCaretAtPoint(this, index, x, y);
    edited->SelectRange(edited->m_dragSelectStart, index);
    edited->InvertSelection(*dc, GetViewMatrix(), false);
}

void CQUORVINXView::TextModeLButtonUp(unsigned, float x, float y)
{
    if (m_currentTool != ID_TOOL_TEXT || !m_pDocument)
        return;
    if (!LeaveEditedText(*this))
        return;
    int index = -1;
    if (CTextSeg* text = AsText(HitTestTextSeg(x, y, nullptr, &index, 2))) {
        EditTextAt(*this, text, index, x, y);
    } else {
        // A new text at the click: a straight left-to-right line as wide as the page, in the
        // text attributes in force. Its addition is recorded, so one Undo takes the click back.
        const float width = m_pDocument->GetPageInfo().m_width;
        auto* added = new CTextSeg(0, x, y, x + width, y);
        added->m_textAttr = m_pTextAttr ? *m_pTextAttr : g_DefaultTextAttr;
        if (IsUndoRecording())
            m_undoStack.AppendUndoItem(new CUndoAddSeg(added));
        m_pDocument->AddSeg(added);
        if (added->EnterMode(SEG_MODE_TEXT, this)) {
            if (IsUndoRecording())
                m_undoStack.AppendUndoItem(new CUndoBeginEdit(added));
            m_editSeg = added;
            added->m_caretIndex = -1;
            std::unique_ptr<DeviceContext> dc = GetDC();
            added->ShowCaret(*dc, GetViewMatrix());
        }
    }
    RefreshFontPanel();
}
