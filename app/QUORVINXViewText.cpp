// The design view's text tool: a click on the page starts a new text or edits the one under
// it, a drag over characters of the edited text selects them, and a drag of selected
// characters moves them (copies them with Ctrl) within the text, into another text or onto the
// page as a new text. Every change of the document (a new text, an emptied one taken away,
// characters moved between texts) is recorded in the undo step the mouse handler opened, so
// that Undo gives back exactly the document it took.
#include <cmath>
#include <memory>
#include <vector>

#include "app/MainFrame.h"
#include "app/PageInfo.h"
#include "app/PanelToolBar.h"
#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "app/UndoRecords.h"
#include "model/Geometry.h"
#include "model/SegArray.h"
#include "model/UndoStack.h"
#include "platform/DeviceContext.h"
#include "platform/InputState.h"
#include "resources/CommandIds.h"
#include "text/BoxArray.h"
#include "text/CharBox.h"
#include "text/TextAttr.h"
#include "text/TextSeg.h"
#include "text/TextUndoRecords.h"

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
    // The record keeps the mode the block is about to leave. A text leaving its editing fits
    // its frame and layout box to its characters: the placement record gives them back.
    auto record = std::make_unique<CUndoEndEdit>(seg);
    CTextSeg* text = AsText(seg);
    auto placement = text ? std::make_unique<CUndoTextPlacement>(text) : nullptr;
    if (!seg->LeaveEditMode(&view))
        return false;
    if (view.IsUndoRecording()) {
        if (placement)
            view.GetUndoStack().AppendUndoItem(placement.release());
        view.GetUndoStack().AppendUndoItem(record.release());
    }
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
    // A drag from this press selects, as one from a press the text took itself.
    g_SegDragState.dragStarted = 0;
    g_SegDragState.press = { x, y };
    g_SegDragState.last = { x, y };
    text->m_dragSelectStart = index;
    text->m_caretIndex = index;
    text->SetCaretAtPoint(&view, index, x, y);
}

} // namespace

namespace {

// Page sizes of the characters from their sizes in a text under the matrix, or back with its
// inverse: each size is scaled by the length the matrix gives its axis.
void ScaleSizes(CBoxArray& items, const CMatrix& matrix)
{
    if (matrix.IsIdentity())
        return;
    const float sx = std::hypot(matrix.m11, matrix.m12);
    const float sy = std::hypot(matrix.m21, matrix.m22);
    for (int i = 0; i < items.GetSize(); ++i) {
        CBox* item = items.GetAt(i);
        if (!item || !item->IsCharBox())
            continue;
        auto* character = static_cast<CCharBox*>(item);
        character->m_Width *= sx;
        character->m_Height *= sy;
    }
}

void ScaleSizesInto(CBoxArray& items, const CMatrix& matrix)
{
    if (matrix.IsIdentity() || !matrix.IsInvertible())
        return;
    const std::unique_ptr<CMatrix> inverse(matrix.Inverse());
    ScaleSizes(items, *inverse);
}

// A press on a selected character of the edited text starts dragging the selection: the
// caret gives way to the drop caret that follows the pointer.
bool BeginCharacterDrag(CQUORVINXView& view, unsigned flags, float x, float y)
{
    int index = -1;
    CTextSeg* text = AsText(view.HitTestTextSeg(x, y, nullptr, &index, 1));
    if (!text || text != view.m_editSeg)
        return false;
    {
        std::unique_ptr<DeviceContext> dc = view.GetDC();
        text->HideCaret(*dc, view.GetViewMatrix());
    }
    text->m_caretIndex = -1;
    view.m_currentTool = ID_TOOL_DRAG_CHARACTERS;
    if (text->UpdateCursor(&view, flags | MK_LBUTTON, x, y))
        view.m_dropTargetSeg = text;
    return true;
}

// The drop caret shows in the text under the pointer only.
void FollowCharacterDrag(CQUORVINXView& view, unsigned flags, float x, float y)
{
    int index = -1;
    CTextSeg* under = AsText(view.HitTestTextSeg(x, y, nullptr, &index, 2));
    for (CSeg* seg : view.GetDocument()->GetSegArray()) {
        CTextSeg* text = AsText(seg);
        if (text && text != under && text->m_caretShown && text->m_cursorMode == SEG_MODE_TEXT_DRAG)
            text->RestoreCursor(&view);
    }
    if (under && under->UpdateCursor(&view, flags | MK_LBUTTON, x, y))
        view.m_dropTargetSeg = under;
}

void EndCharacterDrag(CQUORVINXView& view, unsigned flags, float x, float y);

} // namespace

void CQUORVINXView::TextModeLButtonDown(unsigned flags, float x, float y)
{
    if (m_currentTool != ID_TOOL_TEXT || !m_pDocument)
        return;
    if (BeginCharacterDrag(*this, flags, x, y))
        return;
    if (!LeaveEditedText(*this))
        return;
    int index = -1;
    if (CTextSeg* text = AsText(HitTestTextSeg(x, y, nullptr, &index, 0)))
        EditTextAt(*this, text, index, x, y);
}

void CQUORVINXView::TextModeMouseMove(unsigned flags, float x, float y)
{
    if (!(flags & MK_LBUTTON) || !m_pDocument)
        return;
    if (m_currentTool == ID_TOOL_DRAG_CHARACTERS) {
        FollowCharacterDrag(*this, flags, x, y);
        return;
    }
    if (m_currentTool != ID_TOOL_TEXT)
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

void CQUORVINXView::TextModeLButtonUp(unsigned flags, float x, float y)
{
    if (!m_pDocument)
        return;
    if (m_currentTool == ID_TOOL_DRAG_CHARACTERS) {
        EndCharacterDrag(*this, flags, x, y);
        return;
    }
    if (m_currentTool != ID_TOOL_TEXT)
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

namespace {

// The drag is over: the tool is the text tool again.
void FinishCharacterDrag(CQUORVINXView& view)
{
    view.m_dropTargetSeg = nullptr;
    view.SetToolCursor(ID_TOOL_TEXT);
    view.m_currentTool = ID_TOOL_TEXT;
}

// The release of dragged characters. A release on the selection itself moves nothing; else the
// selected characters of the edited text S are moved (copied with Ctrl) to the drop caret of
// the text under the pointer, or into a new text on empty page space. The step records the
// texts' placements, the characters' way and the document's changes, so that one Undo gives
// both texts back as they were.
void EndCharacterDrag(CQUORVINXView& view, unsigned flags, float x, float y)
{
    CQUORVINXDoc* document = view.GetDocument();
    const bool recording = view.IsUndoRecording();
    CUndoStack& undo = view.GetUndoStack();
    int index = -1;
    if (CTextSeg* back = AsText(view.HitTestTextSeg(x, y, nullptr, &index, 1))) {
        back->RestoreCursor(&view);
        if (back != view.m_editSeg) {
            if (!LeaveEditedText(view)) {
                FinishCharacterDrag(view);
                return;
            }
            EditTextAt(view, back, index, x, y);
        } else {
            back->m_caretIndex = index;
            back->SetCaretAtPoint(&view, index, x, y);
        }
        std::unique_ptr<DeviceContext> dc = view.GetDC();
        back->InvertSelection(*dc, view.GetViewMatrix(), true);
        FinishCharacterDrag(view);
        return;
    }

    CTextSeg* source = AsText(view.m_editSeg);
    CTextSeg* target = AsText(view.m_dropTargetSeg);
    if (!source) {
        FinishCharacterDrag(view);
        return;
    }
    if (target)
        target->RestoreCursor(&view);
    const bool copy = (flags & MK_CONTROL) != 0;
    CBox* caretItem = source->Boxes().GetAt(source->m_caretIndex);
    const int caretSide = source->m_caretSide;

    // The characters' state before the drop, in source order.
    std::vector<CUndoMoveChars::Moved> moved;
    for (int i = 0; i < source->Boxes().GetSize(); ++i) {
        CBox* item = source->Boxes().GetAt(i);
        if (item->IsCharBox() && item->IsSelected())
            moved.push_back(CUndoMoveChars::Keep(static_cast<CCharBox*>(item), i));
    }
    if (moved.empty()) {
        FinishCharacterDrag(view);
        return;
    }
    if (recording) {
        // A drop into the text itself keeps it in editing; Undo, which ends any editing first,
        // gives the editing back last, with the characters home.
        if (target == source)
            undo.AppendUndoItem(new CUndoEndEdit(source));
        undo.AppendUndoItem(new CUndoTextPlacement(source));
        if (target && target != source)
            undo.AppendUndoItem(new CUndoTextPlacement(target));
    }

    OwnedBoxArray dropped;
    std::unique_ptr<DeviceContext> dc = view.GetDC();
    const CMatrix* viewMatrix = view.GetViewMatrix();
    if (copy) {
        dropped = source->CopySelection();
        // The source keeps its characters, unselected.
        if (recording) {
            for (const CUndoMoveChars::Moved& m : moved)
                undo.AppendUndoItem(new CUndoCharFlags(m.item));
        }
        source->InvertSelection(*dc, viewMatrix, true);
        source->InvalidateOnView(&view, false);
    } else {
        int first = -1;
        source->InvertSelection(*dc, viewMatrix, false);
        dropped = source->CutSelection(nullptr, first);
        source->m_selectedCount = 0;
        source->m_relayoutAnchor = first - 1;
        source->InvalidateOnView(&view, false);
    }
    if (!dropped) {
        FinishCharacterDrag(view);
        return;
    }
    ScaleSizes(*dropped, source->m_matrix);
    if (target == source) {
        // Its placement waits for the drop; the text stays in editing.
        source->m_relayoutAnchor = -1;
    } else {
        const bool emptied = !copy && source->IsEmpty();
        if (emptied)
            source->m_relayoutAnchor = -1;
        else
            source->Relayout(&view, -1);
        auto record = std::make_unique<CUndoEndEdit>(source);
        if (source->LeaveEditMode(&view) && recording)
            undo.AppendUndoItem(record.release());
        // An emptied text goes into a delete record of this step, not away: older records name
        // it, and Undo brings it back before they run.
        if (emptied && document->RemoveEmptySegs(source))
            view.Invalidate(false);
    }
    view.m_editSeg = nullptr;

    CTextSeg* receiver = target;
    if (target) {
        if (target->m_editMode != SEG_MODE_TEXT && target->EnterMode(SEG_MODE_TEXT, &view) && recording)
            undo.AppendUndoItem(new CUndoBeginEdit(target));
        if (target == source) {
            // The drop caret stays at the character it stood at.
            const int caret = source->Boxes().IndexOf(caretItem);
            source->m_caretIndex = caret;
            source->m_caretSide = caret < 0 ? 1 : caretSide;
        }
        if (flags & MK_SHIFT) {
            FloatPoint size;
            if (target->GetBoxSize(target->m_caretIndex, size)) {
                CTextAttr attr = g_DefaultTextAttr;
                attr.m_Width = size.x;
                attr.m_Height = size.y;
                dropped->ApplyAttr(&attr, BOX_ATTR_SIZE);
            }
        }
        target->HideCaret(*dc, viewMatrix);
        view.m_editSeg = target;
        ScaleSizesInto(*dropped, target->m_matrix);
        target->m_relayoutAnchor = 0;
        target->InsertBoxesAtCaret(*dropped);
        target->Relayout(&view, -1);
        target->UpdateCaret(*dc, viewMatrix);
    } else {
        // Empty page space: a new text as wide as the page and as tall as the page from the
        // release point.
        const CPageInfo& page = document->GetPageInfo();
        receiver = new CTextSeg(0, x, y, x + page.m_width, y + page.m_height);
        receiver->m_textAttr = view.m_pTextAttr ? *view.m_pTextAttr : g_DefaultTextAttr;
        view.m_editSeg = receiver;
        receiver->m_caretIndex = -1;
        if (recording)
            undo.AppendUndoItem(new CUndoAddSeg(receiver));
        document->AddSeg(receiver);
        receiver->InsertBoxesAtCaret(*dropped);
        receiver->m_relayoutAnchor = -1;
        if (receiver->EnterMode(SEG_MODE_TEXT, &view) && recording)
            undo.AppendUndoItem(new CUndoBeginEdit(receiver));
        receiver->Relayout(&view, -1);
        receiver->RecalcBounds();
        receiver->PlaceCaret(&view, receiver->m_caretIndex, 0);
    }
    if (recording) {
        std::vector<CUndoMoveChars::Moved> kept = std::move(moved);
        if (copy) {
            // The copies are the dropped list's items; Undo deletes them.
            kept.clear();
            for (int i = 0; i < dropped->GetSize(); ++i)
                kept.push_back(CUndoMoveChars::Keep(static_cast<CCharBox*>(dropped->GetAt(i)), -1));
        }
        undo.AppendUndoItem(new CUndoMoveChars(copy ? nullptr : source, receiver, std::move(kept)));
    }
    // The dropped characters stay selected in their new text.
    receiver->m_selectedCount = 0;
    for (int i = 0; i < dropped->GetSize(); ++i) {
        const auto* item = static_cast<const CCharBox*>(dropped->GetAt(i));
        if (item->IsSelected() && !item->IsLineEnd())
            ++receiver->m_selectedCount;
    }
    receiver->InvertSelection(*dc, viewMatrix, false);
    // The items are the receiving text's now; the list goes alone.
    dropped->RemoveAll();
    FinishCharacterDrag(view);
}

} // namespace
