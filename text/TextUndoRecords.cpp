/*
 * Each constructor copies the state its change is about to overwrite, and Undo writes that copy
 * back and returns 1, or returns 0 when the record lacks the block, character or layout it needs.
 * Records that change what the block shows also repaint it or lay it out again, with the old area
 * invalidated before a layout is swapped or its flags change. Character ownership moves with the
 * edits: the insert record deletes the character it takes out, while the delete record holds one
 * until it goes back into the block.
 */
#include "text/TextUndoRecords.h"

#include <algorithm>

#include "model/DesignView.h"
#include "text/Box.h"
#include "text/CharBox.h"
#include "text/StraightLayout.h"
#include "text/TextLayout.h"
#include "text/TextSeg.h"
#include "text/TextSegTimer.h"

CUndoCharFlags::CUndoCharFlags(CCharBox* item)
    : m_item(item)
    , m_attr(item ? item->m_Attr : 0)
{
}

int CUndoCharFlags::Undo(CDesignViewServices*)
{
    if (!m_item)
        return 0;
    m_item->m_Attr = m_attr;
    return 1;
}

CUndoCharSizeMode::CUndoCharSizeMode(CTextSeg* seg, CCharBox* item)
    : m_seg(seg)
    , m_item(item)
    , m_attr(item ? item->m_Attr : 0)
{
}

int CUndoCharSizeMode::Undo(CDesignViewServices*)
{
    if (!m_item)
        return 0;
    m_item->m_Attr = m_attr;
    return 1;
}

CUndoCharAttr::CUndoCharAttr(CTextSeg* seg, CCharBox* item, bool font)
    : m_seg(seg)
    , m_item(item)
    , m_font(font)
    , m_flags(item ? item->m_Flags : 0)
    , m_fontId(item ? item->m_FontId : 0)
    , m_width(item ? item->m_Width : 0)
    , m_height(item ? item->m_Height : 0)
    , m_angle(item ? item->m_Angle : 0)
    , m_skewX(item ? item->m_SkewX : 0)
    , m_skewY(item ? item->m_SkewY : 0)
{
}

int CUndoCharAttr::Undo(CDesignViewServices* view)
{
    if (!m_item)
        return 0;
    if (m_font) {
        m_item->m_Flags = m_flags;
        m_item->m_FontId = m_fontId;
        // The cached outline was built from the font in use until now, so it has to go once the
        // font id changes back.
        m_item->DeleteCachedOutline();
    }
    m_item->m_Width = m_width;
    m_item->m_Height = m_height;
    // Measured again on next use, in the sizes written back.
    m_item->m_InkWidth = 0;
    m_item->m_AdvanceFactor = 0;
    m_item->m_Angle = m_angle;
    m_item->m_SkewX = m_skewX;
    m_item->m_SkewY = m_skewY;
    if (m_seg)
        m_seg->InvalidateBox(view, m_item);
    return 1;
}

int CUndoInsertChar::Undo(CDesignViewServices* view)
{
    if (!m_seg || !m_item)
        return 0;
    // A negative index means the block no longer holds the item. The record then returns without
    // deleting it, because the item is no longer this record's to free.
    const int index = m_seg->RemoveBox(m_item);
    if (index < 0)
        return 0;
    // This must come before the delete, as the item is still passed to the block here.
    m_seg->InvalidateBox(view, m_item);
    delete m_item;
    m_item = nullptr;
    m_seg->m_tickCount = 0;
    m_seg->m_caretIndex = index - 1;
    m_seg->m_caretSide = 0;
    // The relayout starts at the earlier of the removal and a pending position: removing index 5
    // starts at 5, but with a relayout pending from 3 it starts at 3, so the pending part is not
    // lost.
    int from = index;
    if (m_seg->m_relayoutAnchor >= 0)
        from = std::min(from, m_seg->m_relayoutAnchor);
    // Any relayout the typing left pending is done here and now.
    GetViewTimers().KillTimer(view, kRelayoutTimerId);
    m_seg->Relayout(view, std::max(from, 0));
    return 1;
}

CUndoDeleteChar::~CUndoDeleteChar()
{
    // The item is still here only if Undo never ran, as Undo clears the pointer; deleting null
    // does nothing.
    delete m_item;
}

int CUndoDeleteChar::Undo(CDesignViewServices*)
{
    if (!m_seg || !m_item)
        return 0;
    m_seg->Boxes().InsertAt(m_index, m_item);
    // The block owns the item from here on. Clearing the pointer keeps the destructor from
    // deleting it and makes a second Undo return 0.
    m_item = nullptr;
    return 1;
}

int CUndoCaret::Undo(CDesignViewServices* view)
{
    if (!m_seg)
        return 0;
    // The position reaches Relayout through the block's anchor rather than as an argument, so it
    // must be set before the call.
    m_seg->m_relayoutAnchor = m_position;
    m_seg->Relayout(view, -1);
    m_seg->RecalcBounds();
    return 1;
}

CUndoTextSelection::CUndoTextSelection(CTextSeg* seg)
    : m_seg(seg)
    , m_caretIndex(seg ? seg->m_caretIndex : -1)
    , m_caretSide(seg ? seg->m_caretSide : 1)
{
}

int CUndoTextSelection::Undo(CDesignViewServices*)
{
    if (!m_seg)
        return 0;
    m_seg->m_caretIndex = m_caretIndex;
    m_seg->m_caretSide = m_caretSide;
    m_seg->SetCaret(m_seg->m_caretIndex, m_seg->m_caretSide);
    return 1;
}

CUndoTextLayout::CUndoTextLayout(CTextSeg* seg, std::unique_ptr<CTextLayout> previous)
    : m_seg(seg)
    , m_previous(std::move(previous))
{
}

// Defined here, where CTextLayout is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete the layout.
CUndoTextLayout::~CUndoTextLayout() = default;

int CUndoTextLayout::Undo(CDesignViewServices* view)
{
    if (!m_seg || !m_previous)
        return 0;
    // Invalidated while the newer layout is still in place, so that the area it covers is
    // repainted too.
    m_seg->InvalidateOnView(view, false);
    // The newer layout goes with the temporary SetLayout hands back.
    m_seg->SetLayout(std::move(m_previous));
    m_seg->Relayout(view, -1);
    return 1;
}

CUndoLayoutFlags::CUndoLayoutFlags(CTextSeg* seg)
    : m_seg(seg)
    , m_flags(seg && seg->GetLayout() ? seg->GetLayout()->GetFlags() : 0)
{
}

int CUndoLayoutFlags::Undo(CDesignViewServices* view)
{
    if (!m_seg || !m_seg->GetLayout())
        return 0;
    m_seg->InvalidateOnView(view, false);
    m_seg->GetLayout()->SetFlags(m_flags);
    m_seg->Relayout(view, -1);
    return 1;
}

// ---- Dragging selected characters ----

namespace {

// Null both for no block and for a layout of another kind, so the caller needs one test only.
CStraightLayout* StraightLayoutOf(CTextSeg* seg)
{
    return seg ? dynamic_cast<CStraightLayout*>(seg->GetLayout()) : nullptr;
}

} // namespace

CUndoTextPlacement::CUndoTextPlacement(CTextSeg* seg)
    : m_seg(seg)
{
    if (!seg)
        return;
    m_box = seg->m_box;
    m_frame = seg->m_textFrame;
    // A box left by a pending relayout is not the one the placed text has; the relayout of the
    // Undo gives that one.
    m_settled = seg->m_relayoutAnchor < 0;
    if (const CStraightLayout* layout = StraightLayoutOf(seg)) {
        m_layoutBox = layout->GetBox();
        m_hasLayoutBox = true;
    }
}

int CUndoTextPlacement::Undo(CDesignViewServices* view)
{
    if (!m_seg)
        return 0;
    m_seg->m_textFrame = m_frame;
    if (m_hasLayoutBox && m_seg->GetLayout())
        m_seg->GetLayout()->SetBox(m_layoutBox.left, m_layoutBox.top, m_layoutBox.right, m_layoutBox.bottom);
    // The whole text is laid out from 0 next, which covers whatever position was still pending.
    m_seg->m_relayoutAnchor = -1;
    m_seg->Relayout(view, 0);
    // Written after Relayout, so that the kept box is the one that stays. For a text that was
    // unsettled when recorded, the box from the relayout is kept instead, unless the text is
    // empty.
    if (m_settled || m_seg->IsEmpty())
        m_seg->m_box = m_box;
    if (view)
        m_seg->InvalidateOnView(view, false);
    return 1;
}

CUndoMoveChars::CUndoMoveChars(CTextSeg* source, CTextSeg* target, std::vector<Moved> items)
    : m_source(source)
    , m_target(target)
    , m_items(std::move(items))
{
    // Ascending order lets each character go back at its own index: with 2 and 5 taken out,
    // putting 2 back first makes 5 the right place for the other.
    std::sort(
        m_items.begin(), m_items.end(), [](const Moved& a, const Moved& b) { return a.index < b.index; });
}

CUndoMoveChars::Moved CUndoMoveChars::Keep(CCharBox* item, int index)
{
    return { item, index, item->m_Width, item->m_Height, item->m_InkWidth, item->m_InkHeight, item->m_Attr };
}

int CUndoMoveChars::Undo(CDesignViewServices* view)
{
    if (!m_target)
        return 0;
    // All leave first: the source indices count the text without any of them. One the target
    // no longer holds belongs to someone else now and is left alone.
    std::vector<const Moved*> taken;
    for (const Moved& moved : m_items) {
        if (m_target->RemoveBox(moved.item) < 0)
            continue;
        if (view)
            m_target->InvalidateBox(view, moved.item);
        // These pointers lead into m_items, so that vector must not change until the second loop
        // is done.
        taken.push_back(&moved);
    }
    for (const Moved* moved : taken) {
        CCharBox* item = moved->item;
        if (!m_source) {
            delete item;
            continue;
        }
        item->m_Width = moved->width;
        item->m_Height = moved->height;
        item->m_InkWidth = moved->inkWidth;
        item->m_InkHeight = moved->inkHeight;
        item->m_Attr = moved->attr;
        // The index is held to the current size, so a source that has become shorter gets the
        // character at its end: index 9 in a text of 6 items becomes 6.
        m_source->Boxes().InsertAt(std::min(moved->index, m_source->Boxes().GetSize()), item);
    }
    // With the list empty, a second Undo moves and deletes nothing.
    m_items.clear();
    return 1;
}

// Text colours.
CUndoCharColor::CUndoCharColor(CTextSeg* seg, CCharBox* item)
    : m_seg(seg)
    , m_item(item)
    , m_color(item ? item->m_Color : 0)
{
}

int CUndoCharColor::Undo(CDesignViewServices* view)
{
    if (!m_item)
        return 0;
    m_item->m_Color = m_color;
    if (m_seg)
        m_seg->InvalidateBox(view, m_item);
    return 1;
}
