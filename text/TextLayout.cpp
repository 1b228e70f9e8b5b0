/*
 * Supplies what a layout kind falls back on when it overrides nothing, plus the services the kinds
 * share: picking the reader for a stored record, walking the borrowed character list, and
 * gathering running attributes from its control items. The defaults draw nothing, hit nothing and
 * move nothing, but the caret calls still fill their output points with zeros. The list walks go
 * through GetBoxAt and GetCount, which answer none and 0 when no list is set, so a layout fresh
 * from a record can be asked before its Text block lends it one.
 */
#include "text/TextLayout.h"

#include <algorithm>

#include "model/GlyphSeg.h"
#include "model/Seg.h"
#include "platform/ByteIO.h"
#include "text/ArcLayout.h"
#include "text/Box.h"
#include "text/BoxArray.h"
#include "text/CharBox.h"
#include "text/PathLayout.h"
#include "text/StraightLayout.h"
#include "text/TextAttr.h"
#include "text/VaultLayout.h"

namespace {

// The line size of a line not measured yet: any character's size beats it.
constexpr float kNoLineSize = -999999.0f;

// The running record as the walk over the items before an index keeps it. Unlike a control
// applied while lines are filled, bit 16 adds to the style word instead of replacing it.
void ApplyRunningControl(const CCtrlBox& control, CTextAttr& attr)
{
    switch (control.m_Code) {
    case CTRL_CHAR_GAP: attr.m_CharGap = control.GetGap(); break;
    case CTRL_LINE_GAP: attr.m_LineGap = control.GetGap(); break;
    case CTRL_ALIGN_4:
    // Plain assignment replaces the whole word, so CTRL_ALIGN_16 and the style bits set by earlier
    // items are dropped: CTRL_STYLE_256 followed by CTRL_ALIGN_8 leaves only CTRL_ALIGN_8.
    case CTRL_ALIGN_8: attr.m_AlignStyle = control.m_Code; break;
    case CTRL_ALIGN_16: attr.m_AlignStyle = static_cast<uint16_t>(attr.m_AlignStyle | CTRL_ALIGN_16); break;
    case CTRL_STYLE_256:
    case CTRL_STYLE_512:
    case CTRL_STYLE_1024:
        // Each of these items turns its own bit on or off and leaves the alignment and the other
        // styles as they were.
        if (control.m_Switch)
            attr.m_AlignStyle = static_cast<uint16_t>(attr.m_AlignStyle | control.m_Code);
        else
            attr.m_AlignStyle = static_cast<uint16_t>(attr.m_AlignStyle & ~control.m_Code);
        break;
    // Indents nest, so the level is a count: two starts and one end leave it one deeper than
    // before.
    case CTRL_INDENT_START: ++attr.m_IndentLevel; break;
    case CTRL_INDENT_END: --attr.m_IndentLevel; break;
    default: break;
    }
}

} // namespace

CTextLayout::~CTextLayout() = default;

void CTextLayout::PlaceBox(CCharBox*) { }

uint32_t CTextLayout::WriteRecord(MemoryHandle& out) const
{
    // Emptied so that a handle used before does not keep an earlier record beside a length of 0.
    out.reset();
    return 0;
}

std::unique_ptr<CMatrix> CTextLayout::GetBoxMatrix(const CCharBox* item) const
{
    if (!item)
        return std::make_unique<CMatrix>();
    // The cell is scaled to the character's size and its corner (0, 0) put at the origin: halfway
    // across the cell lands half of m_Width to the right of m_OriginX.
    return std::make_unique<CMatrix>(item->m_Width / kGlyphCell, 0.0f, 0.0f, item->m_Height / kGlyphCell,
        item->m_OriginX, item->m_OriginY);
}

std::unique_ptr<CMatrix> CTextLayout::GetBoxMatrixAt(int index) const
{
    const CBox* item = GetBoxAt(index);
    // A control item has no cell, so it is passed on as no character and gets the identity.
    return GetBoxMatrix(item && item->IsCharBox() ? static_cast<const CCharBox*>(item) : nullptr);
}

void CTextLayout::DrawGuides(DeviceContext&, const CMatrix*) const { }

void CTextLayout::GetCaretLine(int, int, FloatPoint& p1, FloatPoint& p2) const
{
    p1 = { 0, 0 };
    p2 = { 0, 0 };
}

int CTextLayout::GetCaretAt(int, float, float, FloatPoint& p1, FloatPoint& p2) const
{
    p1 = { 0, 0 };
    p2 = { 0, 0 };
    return 0;
}

void CTextLayout::GetLineStart(FloatPoint& p1, FloatPoint& p2, float, float) const
{
    p1 = { 0, 0 };
    p2 = { 0, 0 };
}

int CTextLayout::GetSideAt(int, float, float) const
{
    return 0;
}

bool CTextLayout::HitTestHandle(CViewServices*, float, float, int32_t&) const
{
    return false;
}

void CTextLayout::Reflow(int) { }

bool CTextLayout::DragHandle(uint32_t, int32_t, float, float, float, float)
{
    return false;
}

void CTextLayout::Offset(float, float) { }

void CTextLayout::SetBox(float, float, float, float) { }

std::unique_ptr<CGlyphSeg> CTextLayout::MakeLineStrokes() const
{
    return nullptr;
}

bool CTextLayout::CreatePropertyPage(CPropertyHost* window)
{
    // The page number comes from a virtual call, so a kind with its own page need only override
    // GetPropertyPageId to have it created here.
    return window && window->CreatePage(GetPropertyPageId());
}

void CTextLayout::ShowProperties(CPropertyHost*) { }

bool CTextLayout::ReadProperties(CPropertyHost*)
{
    return false;
}

void CTextLayout::SetPropertyTitle(CPropertyHost* window)
{
    if (window)
        window->SetTitle("Non Properties");
}

int CTextLayout::GetPropertyPageId() const
{
    return kNoLayoutPropertiesPageId;
}

std::unique_ptr<CTextLayout> CTextLayout::CreateLayoutFromRecord(const uint8_t* record, size_t size)
{
    if (!record || size < kLayoutRecordHead)
        return nullptr;
    // Everything after the head is read within the record's own length, which must lie within
    // the bytes at hand.
    const uint32_t length = LoadU32(record + 1);
    // With 40 bytes at hand a length of 22 is accepted, since other data may follow the record; 5
    // is shorter than the head and 41 runs past the end, so both are refused.
    if (length < kLayoutRecordHead || length > size)
        return nullptr;
    switch (record[0]) {
    // The four straight modes share one reader. Every reader gets the record's own length, not
    // size, which keeps it off the bytes that follow.
    case '1':
    case '2':
    case '3':
    case '4': return CStraightLayout::CreateFromRecord(record, length);
    // The arc and the arch.
    case '5': return CArcLayout::CreateFromRecord(record, length);
    case '6': return CVaultLayout::CreateFromRecord(record, length);
    // The path layout: the text along a path the layout owns.
    case '7': return CPathLayout::CreateFromRecord(record, length);
    default: return nullptr;
    }
}

CBox* CTextLayout::GetBoxAt(int index) const
{
    return m_pBoxes ? m_pBoxes->GetAt(index) : nullptr;
}

int CTextLayout::GetCount() const
{
    return m_pBoxes ? m_pBoxes->GetSize() : 0;
}

int CTextLayout::NextCharIndex(int index) const
{
    const int count = GetCount();
    // The clamp makes every negative index start at item 0, as -1 does.
    for (int i = std::max(index + 1, 0); i < count; ++i) {
        if (GetBoxAt(i)->IsCharBox())
            return i;
    }
    return -1;
}

int CTextLayout::PrevCharIndex(int index) const
{
    // An index past the end is pulled back to the count, so the search then starts at the last
    // item.
    for (int i = std::min(index, GetCount()) - 1; i >= 0; --i) {
        if (GetBoxAt(i)->IsCharBox())
            return i;
    }
    return -1;
}

std::unique_ptr<CTextAttr> CTextLayout::GetAttrAt(int index, float* lineSize, float* linePos) const
{
    auto attr = std::make_unique<CTextAttr>();
    // Lines stack along y in the horizontal modes and along x in the two column modes, so the walk
    // below compares and advances a different origin coordinate for each.
    const bool vertical = m_Code == LAYOUT_TOP_DOWN || m_Code == LAYOUT_TOP_DOWN_RIGHT_TO_LEFT;
    float pos = GetFirstLinePos();
    float size = 0;
    float lastAcross = 0;
    bool seenChar = false;
    // The item at the index itself stays out of the walk; with an index of 0 or less the fresh
    // attributes come back unchanged.
    const int end = std::min(index, GetCount());
    for (int i = 0; i < end; ++i) {
        const CBox* item = GetBoxAt(i);
        if (item->IsCtrlBox()) {
            ApplyRunningControl(*static_cast<const CCtrlBox*>(item), *attr);
            continue;
        }
        if (!lineSize)
            break;
        const auto* ch = static_cast<const CCharBox*>(item);
        const bool marked = (ch->m_Attr & CHAR_LINE_END_MARK) != 0;
        if (!vertical) {
            // Only a marked character moves the position on, so an unfinished line keeps the one
            // set by the line before: a mark at y 30 with a gap of 2 gives 32.
            if (marked)
                pos = ch->m_OriginY + attr->m_LineGap;
            // A changed origin means a new line, whose size is measured afresh. The very low start
            // matters because a negative gap can make the sum negative: height 3 with gap -5 gives
            // -2, which must still win.
            if (!seenChar || ch->m_OriginY != lastAcross)
                size = kNoLineSize;
            size = std::max(size, ch->m_Height + attr->m_LineGap);
            lastAcross = ch->m_OriginY;
        } else {
            // The gap is added where columns run rightward and subtracted where they run leftward:
            // from x 50 with a gap of 4, 54 or 46.
            if (marked)
                pos = m_Code == LAYOUT_TOP_DOWN ? ch->m_OriginX + attr->m_LineGap
                                                : ch->m_OriginX - attr->m_LineGap;
            if (!seenChar || ch->m_OriginX != lastAcross)
                size = 0;
            // Across a column a single-byte character counts with its height and any other with
            // its width; the line gap is not part of this size.
            size = std::max(size, ch->IsSingleByte() ? ch->m_Height : ch->m_Width);
            lastAcross = ch->m_OriginX;
        }
        seenChar = true;
    }
    if (lineSize)
        *lineSize = size;
    if (linePos)
        *linePos = pos;
    return attr;
}
