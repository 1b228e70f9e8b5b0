// Link-only stand-ins for the arc layout until its own source lands: the shared cell placement
// and page helpers the path layout builds on, and just enough of the arc's page handling for the
// layout bars to be driven in tests. Deleted at the merge.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/GuideLine.h"
#include "model/Seg.h"
#include "text/ArcLayout.h"
#include "text/CharBox.h"
#include "text/TextAttr.h"

CArcLayout::CArcLayout() = default;

// The four floats are ignored, so the arc's geometry is not set from them; only the type code, the
// fill flag and the two pointers are stored.
CArcLayout::CArcLayout(float, float, float, float, CMatrix* matrix, CBoxArray* boxes)
{
    m_Code = LAYOUT_ARC;
    m_Flags = LAYOUT_FILL;
    m_pMatrix = matrix;
    m_pBoxes = boxes;
}

// No record yields a layout here, so callers get none whatever bytes they pass.
std::unique_ptr<CArcLayout> CArcLayout::CreateFromRecord(const uint8_t*, size_t)
{
    return nullptr;
}

void CArcLayout::PlaceBox(CCharBox*) { }

// Reports 0 bytes written and leaves the handle as the caller passed it.
uint32_t CArcLayout::WriteRecord(MemoryHandle&) const
{
    return 0;
}

// Gives a default matrix for every character, the same neutral start that CellMatrix multiplies
// onto.
std::unique_ptr<CMatrix> CArcLayout::GetBoxMatrix(const CCharBox*) const
{
    return std::make_unique<CMatrix>();
}

std::unique_ptr<CMatrix> CArcLayout::GetBoxMatrixAt(int) const
{
    return std::make_unique<CMatrix>();
}

void CArcLayout::DrawGuides(DeviceContext&, const CMatrix*) const { }

void CArcLayout::GetCaretLine(int, int, FloatPoint& p1, FloatPoint& p2) const
{
    p1 = p2 = { 0, 0 };
}

int CArcLayout::GetCaretAt(int, float, float, FloatPoint& p1, FloatPoint& p2) const
{
    p1 = p2 = { 0, 0 };
    return 0;
}

void CArcLayout::GetLineStart(FloatPoint& p1, FloatPoint& p2, float, float) const
{
    p1 = p2 = { 0, 0 };
}

int CArcLayout::GetSideAt(int, float, float) const
{
    return 0;
}

bool CArcLayout::HitTestHandle(CViewServices*, float, float, int32_t& handle) const
{
    // Set even though the result is false, so a caller that looks at the handle finds -1 and not a
    // stale index.
    handle = -1;
    return false;
}

void CArcLayout::Reflow(int) { }

bool CArcLayout::DragHandle(uint32_t, int32_t, float, float, float, float)
{
    return false;
}

// Moves the centre alone; the radius stays, so the arc shifts without changing shape.
void CArcLayout::Offset(float dx, float dy)
{
    m_CenterX += dx;
    m_CenterY += dy;
}

bool CArcLayout::CreatePropertyPage(CPropertyHost* window)
{
    return CreateBar(window);
}

// Fills the page only when the window currently shows the arc page. The radius is shown with one
// decimal: 12.34 appears as 12.3.
void CArcLayout::ShowProperties(CPropertyHost* window)
{
    CPageControls* page = PageOf(window, kArcLayoutPageId);
    if (!page)
        return;
    ShowPageFlags(*page, m_Flags);
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", m_Radius);
    page->SetItemText(1446, text);
}

bool CArcLayout::ReadProperties(CPropertyHost* window)
{
    CPageControls* page = PageOf(window, kArcLayoutPageId);
    if (!page)
        return false;
    // Replaces the whole flag word, so only the bits that ReadPageFlags knows survive a read.
    m_Flags = ReadPageFlags(*page);
    // Text that is not a number parses as 0, which the test below turns away together with
    // negative input; the old radius then stays, while the flags are already taken over and the
    // result is still true.
    const float radius = std::strtof(page->GetItemText(1446).c_str(), nullptr);
    if (radius > 0)
        m_Radius = radius;
    return true;
}

void CArcLayout::SetPropertyTitle(CPropertyHost* window)
{
    if (window)
        window->SetTitle("arc");
}

int CArcLayout::GetPropertyPageId() const
{
    return kArcLayoutPageId;
}

// Maps a glyph cell to its place in three steps, whose order matters: an optional half turn inside
// the cell, scaling to the item's size with a move to its origin, then a turn by phi radians. The
// advance is centred on the origin: width 40, factor 0.5 and origin x 100 put the left edge at 90.
std::unique_ptr<CMatrix> CArcLayout::CellMatrix(
    const CCharBox& item, uint16_t flags, float largestHeight, float phi)
{
    // The half turn sends (0, 0) to (advance factor * cell, cell), so the glyph stays within its
    // own advance.
    const bool rotate = (flags & LAYOUT_ROTATE_180) != 0;
    auto m = std::make_unique<CMatrix>();
    if (rotate)
        *m = CMatrix(-1, 0, 0, -1, item.m_AdvanceFactor * kGlyphCell, kGlyphCell);
    float y = item.m_OriginY - item.m_Height;
    // Picks the y where the cell starts. With origin y 100, height 40, largest height 60 and no
    // half turn, position 0 gives 60, 1 gives 90, 2 gives 100 and 3 gives 80.
    switch (flags & LAYOUT_POSITION_MASK) {
    case 1:
        y = rotate ? item.m_OriginY - largestHeight : item.m_OriginY - item.m_Height + largestHeight / 2;
        break;
    case 2: y = item.m_OriginY; break;
    case 3: y = item.m_OriginY - item.m_Height / 2; break;
    default: y = rotate ? item.m_OriginY - largestHeight : item.m_OriginY - item.m_Height; break;
    }
    *m *= CMatrix(item.m_Width / kGlyphCell, 0, 0, item.m_Height / kGlyphCell,
        item.m_OriginX - item.m_Width * item.m_AdvanceFactor / 2, y);
    const float c = std::cos(phi), s = std::sin(phi);
    // The translation in the next matrix keeps the origin point fixed, so the character turns on
    // the spot.
    const float ox = item.m_OriginX, oy = item.m_OriginY;
    *m *= CMatrix(c, s, -s, c, oy * s + (1 - c) * ox, (1 - c) * oy - ox * s);
    return m;
}

std::unique_ptr<CCharBox> CArcLayout::DefaultCharAt(float x, float y)
{
    auto item = std::make_unique<CCharBox>();
    item->m_Width = g_DefaultTextAttr.m_Width;
    item->m_Height = g_DefaultTextAttr.m_Height;
    item->m_AdvanceFactor = 1;
    item->m_OriginX = x;
    item->m_OriginY = y;
    return item;
}

void CArcLayout::ShowPageFlags(CPageControls& page, uint16_t flags)
{
    // Indexed by the position value; the order must match the numbers ReadPageFlags assigns.
    static const int kButtons[]
        = { kLayoutOutsideButton, kLayoutCenterLineButton, kLayoutInsideButton, kLayoutCenterWordButton };
    // A masked value above 3 has no button and falls back to the first one.
    const int position = flags & LAYOUT_POSITION_MASK;
    page.CheckRadioButton(
        kLayoutOutsideButton, kLayoutCenterWordButton, kButtons[position < 4 ? position : 0]);
    // Each check box is handled as a radio range of one: its own id ticks it, and 0 picks no
    // control in the range.
    page.CheckRadioButton(kLayoutThrowBackCheck, kLayoutThrowBackCheck,
        (flags & LAYOUT_THROW_BACK) ? kLayoutThrowBackCheck : 0);
    page.CheckRadioButton(kLayoutRotate180Check, kLayoutRotate180Check,
        (flags & LAYOUT_ROTATE_180) ? kLayoutRotate180Check : 0);
    page.CheckRadioButton(
        kLayoutAutoFillCheck, kLayoutAutoFillCheck, (flags & LAYOUT_FILL) ? kLayoutAutoFillCheck : 0);
}

// Position 0 needs no test, as it is the starting value. The position is assigned while the other
// bits are ORed in, so it has to come first or it would wipe them.
uint16_t CArcLayout::ReadPageFlags(const CPageControls& page)
{
    uint16_t flags = 0;
    if (page.IsButtonChecked(kLayoutCenterLineButton))
        flags = 1;
    if (page.IsButtonChecked(kLayoutInsideButton))
        flags = 2;
    if (page.IsButtonChecked(kLayoutCenterWordButton))
        flags = 3;
    if (page.IsButtonChecked(kLayoutAutoFillCheck))
        flags |= LAYOUT_FILL;
    if (page.IsButtonChecked(kLayoutRotate180Check))
        flags |= LAYOUT_ROTATE_180;
    if (page.IsButtonChecked(kLayoutThrowBackCheck))
        flags |= LAYOUT_THROW_BACK;
    return flags;
}

// Compares the page id before the cast, so the controls of another page are never read or written
// as the arc's.
CPageControls* CArcLayout::PageOf(CPropertyHost* window, int templateId)
{
    if (!window || window->PageId() != templateId)
        return nullptr;
    return dynamic_cast<CPageControls*>(window);
}

// The title is set only once the page has been created; on failure it is left alone.
bool CArcLayout::CreateBar(CPropertyHost* window)
{
    if (!window || !window->CreatePage(GetPropertyPageId()))
        return false;
    SetPropertyTitle(window);
    return true;
}
