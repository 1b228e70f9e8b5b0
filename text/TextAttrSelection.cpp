// Reading the attributes of the selected characters into a record, and writing a record back
// into them with undo records for every change.

#include "text/TextAttrSelection.h"

#include <cmath>
#include <memory>

#include "model/DesignView.h"
#include "text/Box.h"
#include "text/CharBox.h"
#include "text/Language.h"
#include "text/TextAttr.h"
#include "text/TextSeg.h"
#include "text/TextUndoRecords.h"

namespace {

// Stays null until the program installs a source, so each use tests it first. The pointer is only
// borrowed: nothing here deletes it.
CTextSelectionSource* g_source = nullptr;

// Null for a null item or one that is not a character, which lets callers pass GetAt results
// straight in.
CCharBox* AsChar(CBox* item)
{
    return item && item->IsCharBox() ? static_cast<CCharBox*>(item) : nullptr;
}

CTextSeg* AsText(CSeg* seg)
{
    return seg && seg->m_kind == SEG_TEXT ? static_cast<CTextSeg*>(seg) : nullptr;
}

// The view's edited Text block, when a block is edited at all (edited tells which).
CTextSeg* EditedText(CViewServices* view, bool& edited)
{
    // A null result has two meanings. With edited false no block is being edited and the selected
    // blocks are the target; with edited true the edited block is not text, and callers give up
    // instead of falling back to the selection.
    auto* design = dynamic_cast<CDesignViewServices*>(view);
    edited = design && design->m_editSeg;
    return edited ? AsText(design->m_editSeg) : nullptr;
}

std::vector<CTextSeg*> SelectedTexts(CViewServices* view)
{
    // Selected blocks of other kinds are dropped, and without a source the list is empty.
    std::vector<CTextSeg*> texts;
    if (g_source) {
        for (CSeg* seg : g_source->SelectedSegs(view))
            if (CTextSeg* text = AsText(seg))
                texts.push_back(text);
    }
    return texts;
}

// A page length along the block's mapped x or y axis, in the block's own units (the way typing
// sizes a character under a turned or scaled block).
float OwnLength(const CMatrix& matrix, const CMatrix& inverse, FloatPoint axis, float size)
{
    // Only the direction of the mapped axis is used, not its length. A step of size is taken from
    // the mapped origin along that direction and mapped back, and its distance from the block's
    // own origin is the result. With x scaled by 2 and size 40, the axis point (40, 0) maps to
    // (80, 0), the step ends at (40, 0), and the inverse gives (20, 0), so the result is 20.
    FloatPoint origin { 0, 0 };
    matrix.TransformPoint(origin);
    matrix.TransformPoint(axis);
    // The page's y axis points down; the angle is taken with it pointing up.
    const double a = std::atan2(-(axis.y - origin.y), axis.x - origin.x);
    // The minus before the sine undoes the one in the angle above; the two signs must change
    // together.
    FloatPoint p { static_cast<float>(origin.x + std::cos(a) * size),
        static_cast<float>(origin.y - std::sin(a) * size) };
    inverse.TransformPoint(p);
    return std::hypot(p.x, p.y);
}

CCtrlBox* NewGap(uint16_t code, float gap)
{
    auto* ctrl = new CCtrlBox;
    ctrl->m_Code = code;
    ctrl->SetGap(gap);
    return ctrl;
}

// Writes the record into the items from..to of one text; the what bits choose the attributes.
void ApplyToRange(
    CDesignViewServices* view, CTextSeg& text, int from, int to, const CTextAttr& attr, uint32_t what)
{
    // Without a design view the text is still changed, but no undo records are made. The undo
    // pointer is used only when recording is true, which implies a view.
    const bool recording = view && view->IsUndoRecording();
    CUndoStack* undo = view ? &view->GetUndoStack() : nullptr;
    float sizeX = attr.m_Width, sizeY = attr.m_Height;
    const CMatrix& matrix = text.m_matrix;
    // The record's sizes are page lengths while characters store sizes in the block's units. With
    // an identity matrix the two agree, and with one that cannot be inverted the page sizes are
    // used as they are.
    if (!matrix.IsIdentity() && matrix.IsInvertible()) {
        const std::unique_ptr<CMatrix> inverse(matrix.Inverse());
        sizeX = OwnLength(matrix, *inverse, { attr.m_Width, 0 }, attr.m_Width);
        sizeY = OwnLength(matrix, *inverse, { 0, attr.m_Height }, attr.m_Height);
    }
    if (recording)
        undo->AppendUndoItem(new CUndoCaret(&text, -1));

    CBoxArray& items = text.Boxes();
    const uint16_t fontCode = static_cast<uint16_t>(attr.m_FontCode & BOX_FONT_CODE_MASK);
    // The low byte of the font code is the character set, and it picks the slot whose font id is
    // written. A set without a valid slot gets id 0.
    const int charset = fontCode & 0xFF;
    const int slot = g_Language.GetLanguageIndex(charset);
    const uint16_t fontId = slot >= 0 && slot < kLanguageSlots ? attr.m_FontId[slot] : 0;

    // The first real character decides what changes; the others follow it.
    bool size = false, skew = false, angle = false, font = false;
    for (int i = from; i <= to; ++i) {
        const CCharBox* item = AsChar(items.GetAt(i));
        // Codes below 32 do not decide. If the range holds nothing else, all four flags stay false
        // and only the gaps can still change.
        if (!item || item->m_Code < 32)
            continue;
        // Sizes are compared with a tolerance because they may have gone through the matrix and
        // back, where rounding alone would look like a change. Angles and skews are stored
        // unconverted, so they are compared exactly.
        size = std::fabs(item->m_Width - sizeX) > 0.01f || std::fabs(item->m_Height - sizeY) > 0.01f;
        skew = item->m_SkewX != attr.m_SkewX || item->m_SkewY != attr.m_SkewY;
        angle = item->m_Angle != attr.m_Angle;
        font = (item->m_Flags & BOX_FONT_CODE_MASK) != fontCode || item->m_FontId != fontId;
        break;
    }
    // The what bits can only switch a found difference off; they never force a write of equal
    // values.
    size = size && (what & TEXT_ATTR_SIZE);
    font = font && (what & TEXT_ATTR_FONT);
    angle = angle && (what & TEXT_ATTR_ANGLE);
    skew = skew && (what & TEXT_ATTR_SKEW);

    for (int i = from; i <= to; ++i) {
        CCharBox* item = AsChar(items.GetAt(i));
        if (!item)
            continue;
        // The font goes only to characters of the record's own character set, because its id was
        // taken from that set's slot. With a record for 134, a character of set 0 in the same
        // range keeps its font but still takes size, angle and skew.
        const bool fontHere = font && item->GetCharset() == charset;
        if (!(size || angle || skew || fontHere))
            continue;
        // Must come before the writes below, while the item still holds its old values.
        if (recording)
            undo->AppendUndoItem(new CUndoCharAttr(&text, item, fontHere));
        if (fontHere) {
            // Only the font code bits are replaced; the other flags of the character stay. The
            // advance factor and the cached outline belong to the old font, so they are dropped
            // with it.
            item->m_Flags = static_cast<uint16_t>((item->m_Flags & ~BOX_FONT_CODE_MASK) | fontCode);
            item->m_FontId = fontId;
            item->m_AdvanceFactor = 0;
            item->DeleteCachedOutline();
        }
        if (size) {
            item->m_Width = sizeX;
            item->m_Height = sizeY;
            item->m_InkWidth = 0;
            item->m_InkHeight = 0;
        }
        if (angle)
            item->m_Angle = attr.m_Angle;
        if (skew) {
            item->m_SkewX = attr.m_SkewX;
            item->m_SkewY = attr.m_SkewY;
        }
    }

    // Gaps: only when one in force over the range differs from the record's.
    CTextAttr atStart;
    // The gaps are compared whatever the what bits say. Both the gaps in force at the start and
    // each gap item inside the range count: with a record gap of 2 and 2 in force at the start, an
    // inner item of 5 still makes a difference.
    text.GetGapsAt(from, atStart);
    bool gapsDiffer = atStart.m_LineGap != attr.m_LineGap || atStart.m_CharGap != attr.m_CharGap;
    for (int i = from; i <= to && !gapsDiffer; ++i) {
        const CBox* item = items.GetAt(i);
        if (item && item->IsCtrlBox()) {
            const auto* ctrl = static_cast<const CCtrlBox*>(item);
            gapsDiffer = (ctrl->m_Code == CTRL_LINE_GAP && ctrl->GetGap() != attr.m_LineGap)
                || (ctrl->m_Code == CTRL_CHAR_GAP && ctrl->GetGap() != attr.m_CharGap);
        }
    }
    if (gapsDiffer) {
        const int end = std::min(to + 1, items.GetSize());
        CTextAttr atEnd;
        // Read before anything is inserted, since the new items would change both the indexes and
        // the gaps in force.
        text.GetGapsAt(end, atEnd);
        const auto insert = [&](int index, CCtrlBox* ctrl) {
            if (recording)
                undo->AppendUndoItem(new CUndoInsertChar(&text, ctrl));
            items.InsertAt(index, ctrl);
        };
        // After the range the old gaps hold again.
        if (atEnd.m_LineGap != attr.m_LineGap)
            insert(end, NewGap(CTRL_LINE_GAP, atEnd.m_LineGap));
        if (atEnd.m_CharGap != attr.m_CharGap)
            insert(end, NewGap(CTRL_CHAR_GAP, atEnd.m_CharGap));
        // The end was served first so that from and end were still valid indexes there. For items
        // 3 to 5, end is 6: the new gaps go to 3 and 4, the old range moves to 5 to 7, and
        // whatever stood at 6, restored gaps included, starts at 8. The removal is therefore given
        // 5 and 8.
        insert(from, NewGap(CTRL_CHAR_GAP, attr.m_CharGap));
        insert(from + 1, NewGap(CTRL_LINE_GAP, attr.m_LineGap));
        text.RemoveCtrlBoxes(from + 2, end + 2, CTRL_CHAR_GAP | CTRL_LINE_GAP);
        text.RemoveRedundantGaps();
    }

    // Placement comes before the bounds, which are taken from the newly laid out characters.
    text.Relayout(view, from);
    text.RecalcBounds();
}

} // namespace

void SetTextSelectionSource(CTextSelectionSource* source)
{
    g_source = source;
}

int GetSelectionTextAttributes(CViewServices* view, char* buffer, CTextAttr& attr, int bufferSize)
{
    if (buffer && bufferSize > 0)
        buffer[0] = 0;
    bool edited = false;
    CTextSeg* text = EditedText(view, edited);
    int first = -1;
    if (edited) {
        // An edited block needs a real selection as well as a valid drag start and caret;
        // otherwise the record is left as the caller passed it.
        if (!text || !text->GetFirstSelectedBox(first) || text->m_dragSelectStart < 0
            || text->m_caretIndex < 0)
            return 0;
    } else {
        text = AsText(g_source ? g_source->FirstSelected(view) : nullptr);
        if (!text)
            return 0;
        text->GetFirstSelectedBox(first);
    }
    // A selected block that is not being edited may have no selected characters, and is then read
    // from its first item.
    first = std::max(first, 0);

    // These fields start at 0 because the text may hold no gap item or character to set them.
    // Sizes, font code and font slots are not cleared, so those for which nothing is found keep
    // the caller's values.
    attr.m_CharGap = attr.m_LineGap = 0;
    attr.m_Angle = attr.m_SkewX = attr.m_SkewY = 0;
    bool marked[kLanguageSlots] = {};
    bool charGapSeen = false, lineGapSeen = false, firstCharSeen = false;
    int collected = 0;

    const CBoxArray& items = text->Boxes();
    // Starts at item 0, not at first, because gap items ahead of the selection are still in force
    // in it. Characters before first are skipped further down.
    for (int i = 0; i < items.GetSize(); ++i) {
        CBox* box = items.GetAt(i);
        if (box->IsCtrlBox()) {
            const auto* ctrl = static_cast<const CCtrlBox*>(box);
            // The edited text's last gap item wins, a selected block's first one.
            if (ctrl->m_Code == CTRL_CHAR_GAP && (edited || !charGapSeen)) {
                attr.m_CharGap = ctrl->GetGap();
                charGapSeen = true;
            } else if (ctrl->m_Code == CTRL_LINE_GAP && (edited || !lineGapSeen)) {
                attr.m_LineGap = ctrl->GetGap();
                lineGapSeen = true;
            }
            continue;
        }
        if (i < first)
            continue;
        CCharBox* item = AsChar(box);
        if (!item)
            continue;
        if (buffer) {
            // A code goes in only with room for its bytes and the zero after them.
            const int length = item->m_Code >= 256 ? 2 : 1;
            // With a bufferSize of 4 and 2 bytes collected, a two-byte code would need 5 and is
            // left out whole, while a one-byte code needs exactly 4 and fits. Two-byte codes are
            // stored high byte first.
            if (collected + length + 1 <= bufferSize) {
                if (length == 2)
                    buffer[collected++] = static_cast<char>(item->m_Code >> 8);
                buffer[collected++] = static_cast<char>(item->m_Code & 0xFF);
                buffer[collected] = 0;
            }
        }
        if (!firstCharSeen) {
            firstCharSeen = true;
            attr.m_Angle = item->m_Angle;
            attr.m_SkewX = item->m_SkewX;
            attr.m_SkewY = item->m_SkewY;
            // Takes the whole flag word, not just the font code; ApplyTextAttributes masks the
            // other bits off before the record is written back.
            attr.m_FontCode = item->m_Flags;
            FloatPoint size;
            if (text->GetBoxSize(i, size)) {
                attr.m_Width = size.x;
                attr.m_Height = size.y;
            }
        }
        const int slot = g_Language.GetLanguageIndex(item->GetCharset());
        // The first character found for a slot sets its font; later ones of the same slot are
        // ignored.
        if (slot >= 0 && slot < kLanguageSlots && !marked[slot]) {
            marked[slot] = true;
            attr.m_FontType[slot] = static_cast<uint8_t>(item->GetFontType());
            attr.m_FontId[slot] = item->m_FontId;
        }
    }
    return 1;
}

int ApplyTextAttributes(CViewServices* view, const CTextAttr& record, uint32_t what)
{
    CTextAttr attr = record;
    // Works on a copy, so the caller's record keeps its unmasked font code.
    attr.m_FontCode = static_cast<uint16_t>(attr.m_FontCode & BOX_FONT_CODE_MASK);
    auto* design = dynamic_cast<CDesignViewServices*>(view);
    bool edited = false;
    CTextSeg* text = EditedText(view, edited);
    if (edited) {
        int first = -1, last = -1;
        // Leaves before the marks are hidden, so every HideMarks is followed by its ShowMarks.
        if (!text || !text->GetFirstSelectedBox(first) || !text->GetLastSelectedBox(last))
            return 0;
        if (g_source)
            g_source->HideMarks(view);
        ApplyToRange(design, *text, first, last, attr, what);
        if (g_source)
            g_source->ShowMarks(view);
        return 1;
    }
    const std::vector<CTextSeg*> texts = SelectedTexts(view);
    if (texts.empty())
        return 0;
    if (g_source)
        g_source->HideMarks(view);
    // Whole blocks are changed here. An empty block gives the range 0 to -1: both item loops are
    // skipped, and only gap items can be inserted.
    for (CTextSeg* each : texts)
        ApplyToRange(design, *each, 0, each->Boxes().GetSize() - 1, attr, what);
    if (g_source)
        g_source->ShowMarks(view);
    // The 0 here does not mean that nothing was changed; 1 is kept for an edited text.
    return 0;
}
