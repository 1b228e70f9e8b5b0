// The Text block while it is edited: typed characters, the caret, the selection and deleting.
// Typing only inserts items; the relayout timer (text/TextSegTimer.h) places them later.

#include "text/TextSeg.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "model/DesignView.h"
#include "model/FeedbackDrawing.h"
#include "model/OutlinePath.h"
#include "platform/Commands.h"
#include "platform/DeviceContext.h"
#include "resources/Resource.h"
#include "text/Box.h"
#include "text/CharBox.h"
#include "text/Language.h"
#include "text/TextLayout.h"
#include "text/TextUndoRecords.h"

namespace {

// The caret's pen: 3 pixels wide, drawn inverting.
constexpr int kCaretPenWidth = 3;
// Pixels the pointer must travel from the press before a drag selects.
constexpr float kDragSelectPixels = 3;
// The cursor mode of a drag of selected characters.
constexpr uint32_t kCursorModeTextDrag = 48000;

CCharBox* AsChar(CBox* item)
{
    return item && item->IsCharBox() ? static_cast<CCharBox*>(item) : nullptr;
}

// OnTextChar joins two typed bytes into one code for these charsets; under the others it takes
// each character whole.
bool IsDoubleByteCharset(int charset)
{
    return charset == 128 || charset == 129 || charset == 134 || charset == 136;
}

DevicePoint ToPixels(FloatPoint p, const CMatrix& block, const CMatrix* viewMatrix)
{
    if (!block.IsIdentity())
        block.TransformPoint(p);
    if (viewMatrix)
        viewMatrix->TransformPoint(p);
    return { static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)) };
}

// The record keeps a removed item: appended to the open step, or kept behind older records
// that may still name the item (a typed character's insert record), so that it is never freed
// while one could be undone.
void KeepRemovedItem(CDesignViewServices* view, CTextSeg* seg, CBox* item, int index)
{
    if (!view)
        view = GetActiveDesignViewServices();
    // The record takes over the item, and without a view it is deleted at once. Callers therefore
    // do everything that still needs the item, such as InvalidateBox, before they call this.
    auto* record = new CUndoDeleteChar(seg, item, index);
    if (view)
        view->GetUndoStack().KeepUndoItem(record);
    else
        delete record;
}

} // namespace

// ---- Typing ----

bool CTextSeg::CanTextEdit()
{
    // A lead byte left from earlier typing must not pair with the first byte typed now.
    m_pendingLead = 0;
    m_pendingTrail = 0;
    return true;
}

bool CTextSeg::IsEditing(int)
{
    return m_editMode == SEG_MODE_TEXT;
}

// Returns true once a character is in the text. False means that nothing was inserted: either a
// control code below 32 other than the carriage return (13), or a lead byte that now waits for its
// trail byte.
bool CTextSeg::OnTextChar(CDesignViewServices* view, uint32_t character, uint32_t)
{
    if (character < 32 && character != 13)
        return false;
    const int charset = view ? view->m_keyboardCharset : 1;
    const CTextAttr& attr = g_DefaultTextAttr;
    std::unique_ptr<CCharBox> item;
    if (IsDoubleByteCharset(charset)) {
        m_pendingTrail = static_cast<uint8_t>(character & 0xFF);
        // Under a double-byte charset a value below 129 is a character by itself, 129 to 255 is
        // one half of a pair, and anything above 255 is a code that arrived complete.
        if (character < 129) {
            // A lead byte with no trail before a single-byte character belongs to nothing; kept,
            // it would pair with whatever byte came next.
            m_pendingLead = 0;
            item = std::make_unique<CCharBox>(attr.m_Charset2, static_cast<uint16_t>(character), attr);
        } else if (character > 255) {
            item = std::make_unique<CCharBox>(charset, static_cast<uint16_t>(character & 0xFFFF), attr);
            m_pendingLead = 0;
            m_pendingTrail = 0;
        } else if (m_pendingLead == 0) {
            m_pendingLead = static_cast<uint8_t>(character);
            return false;
        } else {
            // The lead byte becomes the high half: 0xB0 followed by 0xA1 gives 0xB0A1.
            const auto code = static_cast<uint16_t>(m_pendingLead << 8 | (character & 0xFF));
            item = std::make_unique<CCharBox>(charset, code, attr);
            m_pendingLead = 0;
            m_pendingTrail = 0;
        }
    } else {
        item = std::make_unique<CCharBox>(charset, static_cast<uint16_t>(character), attr);
    }

    // Under a turned or scaled block the character still shows at the default size on the page.
    if (!m_matrix.IsIdentity() && m_matrix.IsInvertible()) {
        const std::unique_ptr<CMatrix> inverse(m_matrix.Inverse());
        FloatPoint origin { 0, 0 };
        m_matrix.TransformPoint(origin);
        // Finds the length in the block's own units that shows as size on the page: it takes the
        // axis's direction on the page, steps size along it from the mapped origin and maps that
        // point back. In a block scaled by 2, a width of 20 steps 20 on the page, which maps back
        // to 10, so the character is stored with width 10 and shows as 20.
        const auto ownLength = [&](FloatPoint axis, float size) {
            m_matrix.TransformPoint(axis);
            // The page's y axis points down; the angle is taken with it pointing up.
            const double a = std::atan2(-(axis.y - origin.y), axis.x - origin.x);
            FloatPoint p { static_cast<float>(origin.x + std::cos(a) * size),
                static_cast<float>(origin.y - std::sin(a) * size) };
            inverse->TransformPoint(p);
            return std::hypot(p.x, p.y);
        };
        item->m_Width = ownLength({ attr.m_Width, 0 }, attr.m_Width);
        item->m_Height = ownLength({ 0, attr.m_Height }, attr.m_Height);
    }

    // The text array takes the raw pointer. Were the unique_ptr still holding it, the item would
    // be deleted at the end of this method while the text refers to it.
    CCharBox* placed = item.release();
    const bool recording = view && view->IsUndoRecording();
    // Leaving text mode fits the frame and the layout box to the characters; Undo gives back
    // the ones the text had before this character.
    if (recording)
        view->GetUndoStack().AppendUndoItem(new CUndoTextPlacement(this));
    // Must be read before the insertion, which fills the text. With both default gaps nonzero, the
    // first character of an empty text lands at index 2, and items 0 and 1 get undo records of
    // their own.
    const bool wasEmpty = m_boxes.IsEmpty();
    const int index = InsertBoxAtCaret(placed);
    if (recording) {
        // The gap items an empty text gets before its first character go with it.
        for (int i = 0; wasEmpty && i < index; ++i)
            view->GetUndoStack().AppendUndoItem(new CUndoInsertChar(this, m_boxes.GetAt(i)));
        view->GetUndoStack().AppendUndoItem(new CUndoInsertChar(this, placed));
    }
    // Side 0 is behind the character, so the next one typed goes after it.
    m_caretIndex = index;
    m_caretSide = 0;
    ScheduleRelayout(view, index);
    return true;
}

// Inserts before the item at m_caretIndex when m_caretSide is 1 and behind it when it is 0, and
// returns the index used. Afterwards the caret stands before the new item, so a caller that goes
// on inserting has to set side 0 itself, as OnTextChar and InsertBoxesAtCaret do.
int CTextSeg::InsertBoxAtCaret(CBox* item)
{
    if (m_caretIndex < 0) {
        m_caretIndex = 0;
        m_caretSide = 1;
    }
    if (m_boxes.IsEmpty()) {
        const CTextAttr& attr = g_DefaultTextAttr;
        const struct {
            uint16_t code;
            float gap;
        } gaps[] = { { CTRL_LINE_GAP, attr.m_LineGap }, { CTRL_CHAR_GAP, attr.m_CharGap } };
        for (const auto& gap : gaps) {
            // A gap of zero gets no item, so an empty text may receive two, one or no gap items
            // ahead of its first character.
            if (gap.gap == 0)
                continue;
            auto ctrl = new CCtrlBox;
            ctrl->m_Code = gap.code;
            ctrl->SetGap(gap.gap);
            m_boxes.Add(ctrl);
            ++m_caretIndex;
        }
    }
    if (m_caretSide == 0) {
        ++m_caretIndex;
        m_caretSide = 1;
    }
    // A caret past the end appends: with 3 items an index of 5 is cut to 3.
    m_caretIndex = std::min(m_caretIndex, m_boxes.GetSize());
    m_boxes.InsertAt(m_caretIndex, item);
    return m_caretIndex;
}

int CTextSeg::InsertBoxesAtCaret(CBoxArray& items)
{
    // Setting side 0 after each insertion keeps the items in their order; with side 1 each would
    // land before the one inserted just ahead of it.
    for (int i = 0; i < items.GetSize(); ++i) {
        m_caretIndex = InsertBoxAtCaret(items.GetAt(i));
        m_caretSide = 0;
    }
    return 1;
}

// ---- Caret ----

int CTextSeg::NextCharIndex(int index) const
{
    // The search excludes index itself, so -1 starts at the first item.
    for (int i = std::max(index + 1, 0); i < m_boxes.GetSize(); ++i) {
        if (m_boxes.GetAt(i)->IsCharBox())
            return i;
    }
    return -1;
}

int CTextSeg::PrevCharIndex(int index) const
{
    // Passing the item count searches from the last item; larger values are cut to it.
    for (int i = std::min(index, m_boxes.GetSize()) - 1; i >= 0; --i) {
        if (m_boxes.GetAt(i)->IsCharBox())
            return i;
    }
    return -1;
}

// Settles a wanted position on a character and writes the result back through both references.
// Before the text it becomes the front of the first character, past the end the back of the last.
// An item that is no character gives way to the next character, or else to the previous one. With
// gap, gap, A, B, index 0 becomes 2 with side 1, and index 9 becomes 3 with side 0. A text without
// characters gives -1 and side 1.
void CTextSeg::SetCaret(int& index, int& side)
{
    const int count = m_boxes.GetSize();
    if (index < 0) {
        index = NextCharIndex(-1);
        side = 1;
    } else if (index >= count) {
        index = PrevCharIndex(count);
        side = index < 0 ? 1 : 0;
    } else if (!m_boxes.GetAt(index)->IsCharBox()) {
        const int next = NextCharIndex(index);
        const int prev = PrevCharIndex(index);
        if (next >= 0) {
            index = next;
            side = 1;
        } else if (prev >= 0) {
            index = prev;
            side = 0;
        } else {
            index = -1;
            side = 1;
        }
    }
    m_caretIndex = index;
    m_caretSide = side;
}

namespace {

// The caret's two points for the block's caret position: at its character, else at the
// start of an empty text in the default size.
void CaretLineOf(const CTextLayout* layout, int index, int side, FloatPoint line[2])
{
    // Without a layout the line keeps its earlier points.
    if (!layout)
        return;
    if (index >= 0)
        layout->GetCaretLine(index, side, line[0], line[1]);
    else
        layout->GetLineStart(line[0], line[1], g_DefaultTextAttr.m_Width, g_DefaultTextAttr.m_Height);
}

} // namespace

// The pen inverts, so drawing the same line a second time restores the pixels. Showing and hiding
// both rely on this, and it works only while m_caretLine and both matrices are the same for the
// two drawings.
void CTextSeg::DrawCaret(DeviceContext& dc, const CMatrix* viewMatrix)
{
    const DevicePoint a = ToPixels(m_caretLine[0], m_matrix, viewMatrix);
    const DevicePoint b = ToPixels(m_caretLine[1], m_matrix, viewMatrix);
    const int oldRop = dc.SetROP2(R2_NOTXORPEN);
    const Pen oldPen = dc.SelectPen(Pen { PS_SOLID, kCaretPenWidth, 0x000000 });
    const Brush oldBrush = dc.SelectBrush(Brush { BS_SOLID, 0x000000, HS_HORIZONTAL });
    dc.MoveTo(a.x, a.y);
    dc.LineTo(b.x, b.y);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
    dc.SetROP2(oldRop);
}

void CTextSeg::HideCaret(DeviceContext& dc, const CMatrix* viewMatrix)
{
    // Drawing a caret that is not on the screen would paint one instead of erasing it.
    if (!m_caretShown)
        return;
    DrawCaret(dc, viewMatrix);
    m_caretShown = 0;
}

void CTextSeg::ShowCaret(DeviceContext& dc, const CMatrix* viewMatrix)
{
    // A caret already on the screen has to go first, or the drawing below would erase it while
    // m_caretShown says it is there.
    HideCaret(dc, viewMatrix);
    // Only the position without a character gets its line computed here. For the others
    // m_caretLine must already be right; UpdateCaret computes it afresh.
    if (m_caretIndex < 0) {
        m_caretSide = 1;
        CaretLineOf(m_pLayout.get(), -1, 1, m_caretLine);
    }
    DrawCaret(dc, viewMatrix);
    m_caretShown = 1;
}

void CTextSeg::UpdateCaret(DeviceContext& dc, const CMatrix* viewMatrix)
{
    // The old caret is erased with the old line, so this must come before m_caretLine is computed
    // again.
    HideCaret(dc, viewMatrix);
    CaretLineOf(m_pLayout.get(), m_caretIndex, m_caretSide, m_caretLine);
    DrawCaret(dc, viewMatrix);
    m_caretShown = 1;
}

// Moves the caret to a position that need not be a character, as SetCaret corrects it. Without a
// device context the position and line still change, but nothing is drawn and m_caretShown stays
// as it was.
void CTextSeg::PlaceCaret(CDesignViewServices* view, int index, int side)
{
    std::unique_ptr<DeviceContext> dc = view ? view->GetDC() : nullptr;
    const CMatrix* viewMatrix = view ? view->GetViewMatrix() : nullptr;
    if (dc)
        HideCaret(*dc, viewMatrix);
    SetCaret(index, side);
    CaretLineOf(m_pLayout.get(), m_caretIndex, m_caretIndex < 0 ? 1 : m_caretSide, m_caretLine);
    if (dc)
        ShowCaret(*dc, viewMatrix);
}

// Takes a page point and the index of the character there. The index is stored without SetCaret's
// correction, so it should be one that CharAtPoint found. Without a layout, or when the point
// cannot be mapped into the block, the caret stays where it was.
void CTextSeg::SetCaretAtPoint(CDesignViewServices* view, int index, float x, float y)
{
    FloatPoint p { x, y };
    if (!m_pLayout || !ToOwnPoint(p))
        return;
    std::unique_ptr<DeviceContext> dc = view ? view->GetDC() : nullptr;
    const CMatrix* viewMatrix = view ? view->GetViewMatrix() : nullptr;
    if (dc)
        HideCaret(*dc, viewMatrix);
    // The layout gives both the side and the line, so ShowCaret has nothing left to compute for a
    // character.
    m_caretSide = m_pLayout->GetCaretAt(index, p.x, p.y, m_caretLine[0], m_caretLine[1]);
    m_caretIndex = index;
    if (dc)
        ShowCaret(*dc, viewMatrix);
}

// Maps a page point into the block's own coordinates in place. It fails for a matrix without an
// inverse and for a result that is not finite; in the second case p has already been changed.
bool CTextSeg::ToOwnPoint(FloatPoint& p) const
{
    if (m_matrix.IsIdentity())
        return true;
    if (!m_matrix.IsInvertible())
        return false;
    const std::unique_ptr<CMatrix> inverse(m_matrix.Inverse());
    inverse->TransformPoint(p);
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// ---- Selection ----

CBox* CTextSeg::GetFirstSelectedBox(int& index) const
{
    for (int i = 0; i < m_boxes.GetSize(); ++i) {
        if (m_boxes.GetAt(i)->IsSelected()) {
            index = i;
            return m_boxes.GetAt(i);
        }
    }
    // DeleteSelection tests for this -1 to learn that nothing is selected.
    index = -1;
    return nullptr;
}

CBox* CTextSeg::GetLastSelectedBox(int& index) const
{
    for (int i = m_boxes.GetSize() - 1; i >= 0; --i) {
        if (m_boxes.GetAt(i)->IsSelected()) {
            index = i;
            return m_boxes.GetAt(i);
        }
    }
    index = -1;
    return nullptr;
}

// Marks the characters from a to b, both included and in either order; in a text of 5 items, (7,
// -2) covers 0 to 4. Flags set earlier are not cleared although the count restarts, so callers
// drop the old selection first, as TextMouseMove does.
void CTextSeg::SelectRange(int a, int b)
{
    m_selectedCount = 0;
    const int from = std::max(std::min(a, b), 0);
    const int to = std::min(std::max(a, b), m_boxes.GetSize() - 1);
    for (int i = from; i <= to; ++i) {
        CCharBox* item = AsChar(m_boxes.GetAt(i));
        if (!item)
            continue;
        item->m_Attr = static_cast<uint16_t>(item->m_Attr | CHAR_SELECTED);
        // A line end is marked, so it is copied and deleted with the rest, but it does not count:
        // A, line end, B gives 2.
        if (!item->IsLineEnd())
            ++m_selectedCount;
    }
}

// Inverts the cells of the selected characters. Without clear this paints the highlight; with
// clear it paints the same cells again, which erases it, and drops the flags. Both calls need the
// same layout and matrices, or traces of the highlight remain.
void CTextSeg::InvertSelection(DeviceContext& dc, const CMatrix* viewMatrix, bool clear)
{
    if (m_boxes.IsEmpty())
        return;
    CMatrix toDevice = m_matrix;
    if (viewMatrix)
        toDevice *= *viewMatrix;
    if (clear)
        m_selectedCount = 0;
    const int oldRop = dc.SetROP2(R2_NOTXORPEN);
    const Brush oldBrush = dc.SelectBrush(Brush { BS_SOLID, 0x000000, HS_HORIZONTAL });
    for (int i = 0; i < m_boxes.GetSize(); ++i) {
        CCharBox* item = AsChar(m_boxes.GetAt(i));
        if (!item || !item->IsSelected())
            continue;
        if (clear)
            item->m_Attr = static_cast<uint16_t>(item->m_Attr & ~CHAR_SELECTED);
        // The cell is in glyph units and passes through the box's matrix, then the block's, then
        // the view's. An advance factor of 0.5 makes it half as wide as it is high.
        const CFloatRect cell(0, 0, kGlyphCell * item->m_AdvanceFactor, kGlyphCell);
        std::unique_ptr<CMatrix> m = m_pLayout ? m_pLayout->GetBoxMatrix(item) : nullptr;
        CMatrix total = m ? *m : CMatrix();
        total *= toDevice;
        DrawTransformedRect(dc, cell, &total);
    }
    dc.SelectBrush(oldBrush);
    dc.SetROP2(oldRop);
}

// Clears the mask bits of each character from from to to, both included, and then sets bits: flags
// 0x13 with mask 0x03 and bits 0x01 become 0x11. Ends outside the text are cut to it.
void CTextSeg::SetCharRangeFlag(int from, int to, uint16_t bits, uint16_t mask, CDesignViewServices* view)
{
    if (!view)
        view = GetActiveDesignViewServices();
    const bool recording = view && view->IsUndoRecording();
    const int last = std::min(to, m_boxes.GetSize() - 1);
    for (int i = std::max(from, 0); i <= last; ++i) {
        CCharBox* item = AsChar(m_boxes.GetAt(i));
        if (!item)
            continue;
        // Made before the flags change; made afterwards, the record could see only the new ones.
        if (recording)
            view->GetUndoStack().AppendUndoItem(new CUndoCharFlags(item));
        item->m_Attr = static_cast<uint16_t>((item->m_Attr & ~mask) | bits);
    }
}

// Drops the selection without drawing. While a highlight is on the screen, InvertSelection with
// clear is the call to use, since this one would leave it there.
void CTextSeg::ForgetSelection()
{
    for (int i = 0; i < m_boxes.GetSize(); ++i) {
        if (CCharBox* item = AsChar(m_boxes.GetAt(i)))
            item->m_Attr = static_cast<uint16_t>(item->m_Attr & ~CHAR_SELECTED);
    }
    m_selectedCount = 0;
}

// ---- Removing and deleting ----

CBox* CTextSeg::RemoveAt(int index)
{
    CBox* item = m_boxes.GetAt(index);
    if (!item)
        return nullptr;
    // The item leaves the array but is not freed; it is the caller's from here on.
    m_boxes.RemoveAt(index);
    // Keeps the caret on its item: with the caret at 5, removing 2 moves it to 4. When the caret's
    // own item goes, the index stays and names the item that followed.
    if (m_caretIndex > index)
        --m_caretIndex;
    return item;
}

int CTextSeg::RemoveBox(CBox* item)
{
    const int index = m_boxes.IndexOf(item);
    if (index >= 0)
        RemoveAt(index);
    return index;
}

void CTextSeg::DeleteAtCaret(CDesignViewServices* view)
{
    const int index = m_caretIndex;
    CBox* item = m_boxes.GetAt(index);
    if (index < 0 || !item)
        return;
    if (view && view->IsUndoRecording()) {
        // Undone after the character is back: the caret returns and the text is placed again.
        view->GetUndoStack().AppendUndoItem(new CUndoCaret(this, index));
        view->GetUndoStack().AppendUndoItem(new CUndoTextSelection(this));
    }
    const int side = m_caretSide;
    RemoveAt(index);
    InvalidateBox(view, item);
    KeepRemovedItem(view, this, item, index);
    // Side 0 means the caret stood behind the deleted character, so it moves behind the previous
    // one. In A B C with the caret behind B, it ends behind A. With no character before, it goes
    // in front of the first one left.
    if (side == 0) {
        const int prev = PrevCharIndex(index);
        if (prev >= 0) {
            m_caretIndex = prev;
            m_caretSide = 0;
        } else {
            m_caretIndex = NextCharIndex(index - 1);
            m_caretSide = 1;
        }
    } else {
        // The caret stood in front of the deleted character, and the item that followed now has
        // its index. If the last item was deleted, SetCaret puts the caret behind the last
        // character left.
        int caret = index, caretSide = 1;
        SetCaret(caret, caretSide);
    }
    // The caret is at -1 when no character is left, and the text is then placed from index 0.
    Relayout(view, std::max(m_caretIndex, 0));
}

void CTextSeg::DeleteSelection(CDesignViewServices* view)
{
    int first = -1, last = -1;
    GetFirstSelectedBox(first);
    GetLastSelectedBox(last);
    if (first >= 0) {
        // With nothing before the selection the text is placed again from its start.
        m_caretIndex = PrevCharIndex(first);
        m_caretSide = 0;
    }
    m_selectedCount = 0;
    if (first < 0)
        return;
    // The recorded caret lies before the selection, so removing the selected characters, or
    // putting them back, does not shift its index.
    if (view && view->IsUndoRecording()) {
        view->GetUndoStack().AppendUndoItem(new CUndoCaret(this, m_caretIndex));
        view->GetUndoStack().AppendUndoItem(new CUndoTextSelection(this));
    }
    // Going from the last to the first keeps the indices still to be visited valid. Undo runs the
    // records the other way round, so the lowest index comes back first and each later index fits
    // again. Unselected items in between stay.
    for (int i = last; i >= first; --i) {
        CBox* item = m_boxes.GetAt(i);
        if (!item->IsSelected())
            continue;
        InvalidateBox(view, item);
        RemoveAt(i);
        KeepRemovedItem(view, this, item, i);
    }
    // The first index now belongs to whatever followed the selection, and the caret goes in front
    // of it, or behind the last character if nothing followed.
    int caret = first, side = 1;
    SetCaret(caret, side);
    Relayout(view, std::max(m_caretIndex, 0));
}

void CTextSeg::TextDelete(CDesignViewServices* view)
{
    if (m_caretIndex < 0)
        return;
    int first = -1;
    // A selection takes precedence over the character at the caret.
    if (GetFirstSelectedBox(first)) {
        DeleteSelection(view);
        return;
    }
    // Behind a character, the one to delete is the next. Naming that place as the front of the
    // next character lets DeleteAtCaret remove it: in A B with the caret behind A, index 0 side 0
    // becomes index 1 side 1 and B goes. At the end of the text there is nothing to delete.
    if (m_caretSide == 0) {
        const int next = NextCharIndex(m_caretIndex);
        if (next < 0)
            return;
        m_caretIndex = next;
        m_caretSide = 1;
    }
    DeleteAtCaret(view);
}

// Takes the selected items out and hands them to the caller, with the lowest index they had. It
// makes no undo records and does not place the text again; both are left to the caller. With
// nothing selected it returns null and index is -1.
OwnedBoxArray CTextSeg::CutSelection(CDesignViewServices* view, int& index)
{
    m_selectedCount = 0;
    index = -1;
    OwnedBoxArray cut(new CBoxArray);
    for (int i = m_boxes.GetSize() - 1; i >= 0; --i) {
        CBox* item = m_boxes.GetAt(i);
        if (!item->IsSelected())
            continue;
        if (view)
            InvalidateBox(view, item);
        RemoveAt(i);
        // The loop runs backwards, so inserting at the front restores the text's order, and the
        // last index written is the lowest. With 2 and 4 selected, the array holds them in that
        // order and index ends at 2.
        cut->InsertAt(0, item);
        index = i;
    }
    if (cut->IsEmpty())
        return nullptr;
    int caret = index, side = 0;
    SetCaret(caret, side);
    return cut;
}

OwnedBoxArray CTextSeg::CopySelection() const
{
    OwnedBoxArray copy(new CBoxArray);
    for (int i = 0; i < m_boxes.GetSize(); ++i) {
        const CBox* item = m_boxes.GetAt(i);
        if (!item->IsSelected())
            continue;
        // An item whose Clone gives null is left out. The others are released into the array,
        // which hands them on to the caller.
        if (std::unique_ptr<CBox> clone = item->Clone())
            copy->Add(clone.release());
    }
    if (copy->IsEmpty())
        return nullptr;
    return copy;
}

// ---- Text mode ----

bool CTextSeg::LeaveTextMode(CDesignViewServices* view)
{
    // The pending relayout must place the characters first; the view tries again later.
    if (m_relayoutAnchor >= 0)
        return false;
    std::unique_ptr<DeviceContext> dc = view ? view->GetDC() : nullptr;
    const CMatrix* viewMatrix = view ? view->GetViewMatrix() : nullptr;
    // With a device context, highlight and caret are erased by drawing them once more, which also
    // resets their state. Without one, only the state has to go.
    if (dc) {
        InvertSelection(*dc, viewMatrix, true);
        HideCaret(*dc, viewMatrix);
    } else {
        ForgetSelection();
        m_caretShown = 0;
    }
    m_caretIndex = -1;
    m_editMode = 0;
    RecalcBounds();
    return true;
}

void CTextSeg::DrawTextFeedback(DeviceContext& dc, const CMatrix* matrix)
{
    // Draws without touching m_caretShown, which suits a surface that was just painted afresh. On
    // one that still shows the caret and the highlight, this would erase them.
    if (m_caretShown)
        DrawCaret(dc, matrix);
    InvertSelection(dc, matrix, false);
}

// ---- Mouse ----

namespace {

void ResetDragState(float x, float y)
{
    // The next move has to travel the full distance from this point again before it selects.
    g_SegDragState.dragStarted = 0;
    g_SegDragState.press = { x, y };
    g_SegDragState.last = { x, y };
}

} // namespace

// Drops the old selection and puts the caret at the pressed character. A press that meets no
// character returns false and leaves selection, caret and drag state alone.
bool CTextSeg::TextButtonDown(CDesignViewServices* view, uint32_t, float x, float y)
{
    int index = -1;
    if (!CharAtPoint(x, y, 0, index))
        return false;
    if (view) {
        std::unique_ptr<DeviceContext> dc = view->GetDC();
        InvertSelection(*dc, view->GetViewMatrix(), true);
    } else {
        ForgetSelection();
    }
    // The fixed end of a drag selection; TextMouseMove selects from here to the pointer.
    m_dragSelectStart = index;
    SetCaretAtPoint(view, index, x, y);
    ResetDragState(x, y);
    return true;
}

bool CTextSeg::TextMouseMove(CDesignViewServices* view, uint32_t flags, float x, float y)
{
    if (!(flags & 1))
        return false;
    if (!g_SegDragState.dragStarted) {
        // The distance is kept in screen pixels: at a scale of 2 the reach is 6 page units, so a
        // move of 6 is still a click and one of 6.5 along either axis starts the drag. Once
        // started, the drag goes on even if the pointer returns to the press.
        const float reach = kDragSelectPixels * static_cast<float>(view ? view->GetScale() : 1.0);
        if (std::fabs(x - g_SegDragState.press.x) <= reach && std::fabs(y - g_SegDragState.press.y) <= reach)
            return true;
        g_SegDragState.dragStarted = 1;
    }
    int index = -1;
    // The move still counts as handled, and the selection stays as the last move left it.
    if (!CharAtPoint(x, y, 2, index))
        return true;
    std::unique_ptr<DeviceContext> dc = view ? view->GetDC() : nullptr;
    const CMatrix* viewMatrix = view ? view->GetViewMatrix() : nullptr;
    // The old highlight must be erased while the flags still say which cells it covers. Only then
    // may the new range be marked and drawn.
    if (dc)
        InvertSelection(*dc, viewMatrix, true);
    else
        ForgetSelection();
    m_caretIndex = index;
    SetCaretAtPoint(view, index, x, y);
    SelectRange(m_dragSelectStart, index);
    if (dc)
        InvertSelection(*dc, viewMatrix, false);
    return true;
}

namespace {

// The status bar shows the clicked character's inked width and height on the page and its
// language.
void ReportCharacter(CCharBox& item, const CMatrix& block)
{
    // The whole cell, half as wide for a single-byte character, serves when no outline gives a
    // box, as may happen with a blank.
    CFloatRect extent(0, 0, item.IsSingleByte() ? kGlyphCell / 2 : kGlyphCell, kGlyphCell);
    const COutlinePath* cached = item.GetCachedOutline();
    if (cached && cached->HasBox()) {
        extent = cached->Box();
    } else if (std::unique_ptr<COutlinePath> placed = item.PlaceOutline(nullptr);
               placed && placed->HasBox()) {
        extent = placed->Box();
    }
    CMatrix toPage;
    if (std::unique_ptr<CMatrix> cell = item.GetCellMatrix())
        toPage = *cell;
    // Turns glyph units into the character's size: at a width of 20, ink across half the cell
    // measures 10 before the block's matrix applies. The block's matrix comes last to reach page
    // units.
    toPage *= CMatrix(item.m_Width / kGlyphCell, 0, 0, item.m_Height / kGlyphCell, 0, 0);
    toPage *= block;
    // The mapped origin is subtracted so that the block's position on the page does not enter the
    // length.
    const auto length = [&](FloatPoint v) {
        FloatPoint origin { 0, 0 };
        toPage.TransformPoint(origin);
        toPage.TransformPoint(v);
        return static_cast<float>(std::hypot(v.x - origin.x, v.y - origin.y));
    };
    const float measured[2]
        = { length({ extent.right - extent.left, 0 }), length({ 0, extent.bottom - extent.top }) };
    // The command receives a pointer to a local array, and the one below a pointer into a local
    // string, so the receiver must use both during the call.
    SendCommandToMainWindow(ID_STATUS_MEASURE, measured);
    std::string name;
    g_Language.GetName(g_Language.GetLanguageIndex(item.GetCharset()), name);
    SendCommandToMainWindow(ID_STATUS_TEXT, name.c_str());
}

} // namespace

bool CTextSeg::TextButtonUp(CDesignViewServices*, uint32_t, float x, float y)
{
    ResetDragState(x, y);
    if (m_caretIndex < 0)
        return false;
    CCharBox* item = AsChar(m_boxes.GetAt(m_caretIndex));
    if (!item)
        return true;
    // Typing goes on in the size of the character at the caret.
    FloatPoint size;
    // Only the width and height of the shared default are taken over, and only when the
    // character's size is known. OnTextChar reads that default for each new character.
    if (GetBoxSize(m_caretIndex, size)) {
        g_DefaultTextAttr.m_Width = size.x;
        g_DefaultTextAttr.m_Height = size.y;
    }
    ReportCharacter(*item, m_matrix);
    return true;
}

bool CTextSeg::UpdateCursorText(CDesignViewServices* view, uint32_t flags, float x, float y)
{
    // With this flag set the pointer is dragging, which UpdateCursorTextDrag handles.
    if (flags & 1)
        return false;
    int index = -1;
    const bool over = CharAtPoint(x, y, 1, index) != nullptr;
    m_handleIndex = index;
    if (over) {
        m_cursorMode = SEG_MODE_TEXT;
        // The selection can be dragged from here.
        if (view)
            view->SetCursor(ID_CURSOR_DRAG_ITEM);
    }
    return true;
}

bool CTextSeg::UpdateCursorTextDrag(CDesignViewServices* view, uint32_t flags, float x, float y)
{
    int index = -1;
    // Tested before any member is set, so false leaves the cursor mode and the caret alone.
    if (!(flags & 1) || !CharAtPoint(x, y, 2, index))
        return false;
    m_handleIndex = index;
    m_cursorMode = kCursorModeTextDrag;
    if (view)
        view->SetCursor(ID_CURSOR_DRAG_ITEM);
    // The caret marks where the characters would be dropped.
    SetCaretAtPoint(view, index, x, y);
    return true;
}

bool CTextSeg::RestoreCursorTextDrag(CDesignViewServices* view)
{
    m_handleIndex = -1;
    if (view) {
        view->SetCursor(ID_CURSOR_SYSTEM_IBEAM);
        std::unique_ptr<DeviceContext> dc = view->GetDC();
        // Only the drawn mark goes; m_caretIndex keeps the last drop position.
        HideCaret(*dc, view->GetViewMatrix());
    }
    return true;
}
