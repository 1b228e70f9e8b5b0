/*
 * Lays characters along an arch fixed by two base points and an apex, and keeps, stores, draws and
 * edits those three points. VaultGuideOf turns them into an arc or a straight run afresh for
 * placement, box turning and drawing, so no cached circle has to be updated when a point moves.
 * Reflow places the boxes on that guide and keeps the largest height it gets back, which box
 * matrices and the record then use. Dragging, Offset and the property page change only the points
 * or flags, so box positions follow at the next Reflow.
 */
#include "text/VaultLayout.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "model/DesignView.h"
#include "model/FeedbackDrawing.h"
#include "model/GuideLine.h"
#include "model/Helpers.h"
#include "model/OutlineBuilders.h"
#include "model/OutlinePath.h"
#include "model/Seg.h"
#include "platform/ByteIO.h"
#include "platform/DeviceContext.h"
#include "platform/SharedPens.h"
#include "text/ArcLayoutGuide.h"
#include "text/CharBox.h"
#include "text/TextAttr.h"

using namespace arcguide;

namespace {

// Control numbers shared by ShowProperties and ReadProperties; each must name the same edit field
// in both.
constexpr int kWidthEdit = 1144;
constexpr int kHeightEdit = 1145;

// The arch's guide: the arc of the circle through the base points and the apex, from the
// second base point to the first over an apex above the base, from the first to the second
// under an apex below it. With the apex on the base line there is no circle: the characters
// then run straight along the base, the same way round.
Guide VaultGuideOf(const CVaultLayout& layout)
{
    // y grows downward, so a larger apex y means an arch hanging below its base. Only the first
    // base point's y is compared, which relies on the base being level.
    const FloatPoint& b1 = layout.m_Base1;
    const FloatPoint& b2 = layout.m_Base2;
    const FloatPoint& apex = layout.m_Apex;
    const bool apexBelow = apex.y > b1.y;
    const FloatPoint& first = apexBelow ? b1 : b2;
    const FloatPoint& last = apexBelow ? b2 : b1;
    Guide guide;
    // Twice the signed area of the triangle of the three points, taken in double. Bases (0, 100)
    // and (200, 100) with apex (100, 0) give 100 * 0 - (-100) * 200 = 20000, a real arch. An apex
    // on the base line gives 0, as do the all-zero points of a default layout, and the circle
    // helper is then not called.
    const double cross = (static_cast<double>(apex.x) - b1.x) * (static_cast<double>(b2.y) - b1.y)
        - (static_cast<double>(apex.y) - b1.y) * (static_cast<double>(b2.x) - b1.x);
    FloatPoint centre { 0, 0 };
    const float radius = cross == 0 ? 0 : CircleFrom3Points(b1.x, b1.y, apex.x, apex.y, b2.x, b2.y, &centre);
    // The helper answers radius 100000 about (0, 0) where it finds no circle.
    if (cross == 0 || !std::isfinite(cross) || !std::isfinite(radius)
        || (radius == 100000 && centre.x == 0 && centre.y == 0)) {
        guide.straight = true;
        guide.from = first;
        guide.to = last;
        return guide;
    }
    guide.centreX = centre.x;
    guide.centreY = centre.y;
    guide.radius = radius;
    guide.start = GetAngle(centre.x, centre.y, first.x, first.y);
    guide.end = RaiseEndAngle(guide.start, GetAngle(centre.x, centre.y, last.x, last.y));
    return guide;
}

// Without a matrix the point stays as it is.
void MapPoint(const CMatrix* matrix, FloatPoint& p)
{
    if (matrix)
        matrix->TransformPoint(p);
}

} // namespace

// ---- Construction and record ----

CVaultLayout::CVaultLayout()
{
    m_Code = LAYOUT_ARCH;
}

// Both box directions give an arch with its apex at the smaller y. From (0, 100) to (200, 0) the
// base lies at y 100 and the apex at (100, 0); from (0, 0) to (200, 100) the points are the same,
// but LAYOUT_THROW_BACK is added. A box of no height puts the apex on the base, so the guide is
// straight. The default text height serves until the first Reflow replaces it.
CVaultLayout::CVaultLayout(float x0, float y0, float x1, float y1, CMatrix* matrix, CBoxArray* boxes)
{
    m_Code = LAYOUT_ARCH;
    m_Flags = LAYOUT_FILL;
    m_pMatrix = matrix;
    m_pBoxes = boxes;
    m_LargestHeight = g_DefaultTextAttr.m_Height;
    if (y1 <= y0) {
        m_Base1 = { x0, y0 };
        m_Base2 = { x1, y0 };
        m_Apex = { (x0 + x1) / 2, y1 };
    } else {
        m_Flags |= LAYOUT_THROW_BACK;
        m_Base1 = { x0, y1 };
        m_Base2 = { x1, y1 };
        m_Apex = { (x0 + x1) / 2, y0 };
    }
}

std::unique_ptr<CVaultLayout> CVaultLayout::CreateFromRecord(const uint8_t* record, size_t size)
{
    if (!record || size < kVaultLayoutRecordSize || record[0] != '6')
        return nullptr;
    // A stored length above 40 is accepted and its extra bytes ignored, as long as the buffer
    // holds them: 48 passes in a buffer of 60 bytes but not in one of 44.
    const uint32_t length = LoadU32(record + 1);
    if (length < kVaultLayoutRecordSize || length > size)
        return nullptr;
    // The layout code comes from the constructor; byte 5 of the record is not looked at.
    auto layout = std::make_unique<CVaultLayout>();
    layout->m_Base1 = { LoadF32(record + 6), LoadF32(record + 10) };
    layout->m_Base2 = { LoadF32(record + 14), LoadF32(record + 18) };
    layout->m_Apex = { LoadF32(record + 22), LoadF32(record + 26) };
    layout->m_Flags = LoadU16(record + 30);
    layout->m_LargestHeight = LoadF32(record + 36);
    // One NaN or infinity refuses the whole record, since it would spread into the guide and every
    // place computed from it.
    for (float v : { layout->m_Base1.x, layout->m_Base1.y, layout->m_Base2.x, layout->m_Base2.y,
             layout->m_Apex.x, layout->m_Apex.y, layout->m_LargestHeight }) {
        if (!std::isfinite(v))
            return nullptr;
    }
    return layout;
}

uint32_t CVaultLayout::WriteRecord(MemoryHandle& out) const
{
    // The block is 10 bytes larger than the record. The length field and the return value both
    // give 40, so the caller must go by them and not by the block's size.
    out = MovableMemory::Allocate(kVaultLayoutRecordSize + 10);
    MemoryLock lock(out.get());
    uint8_t* p = lock.Data();
    p[0] = '6';
    StoreU32(p + 1, kVaultLayoutRecordSize);
    p[5] = m_Code;
    StoreF32(p + 6, m_Base1.x);
    StoreF32(p + 10, m_Base1.y);
    StoreF32(p + 14, m_Base2.x);
    StoreF32(p + 18, m_Base2.y);
    StoreF32(p + 22, m_Apex.x);
    StoreF32(p + 26, m_Apex.y);
    StoreU16(p + 30, m_Flags);
    StoreF32(p + 36, m_LargestHeight);
    return kVaultLayoutRecordSize;
}

// ---- Placement ----

void CVaultLayout::Reflow(int)
{
    // The starting index is ignored: the whole text is placed again, since the largest height is a
    // result of the full run.
    if (m_Flags & LAYOUT_THROW_BACK)
        PlaceBackward();
    else
        PlaceForward();
}

void CVaultLayout::PlaceForward()
{
    m_LargestHeight = PlaceAlongGuide(*this, VaultGuideOf(*this), false, (m_Flags & LAYOUT_FILL) != 0);
}

void CVaultLayout::PlaceBackward()
{
    m_LargestHeight = PlaceAlongGuide(*this, VaultGuideOf(*this), true, (m_Flags & LAYOUT_FILL) != 0);
}

// The turn is taken from the guide at the box's origin, so the box must have been placed first. A
// null item gets the matrix of a default character standing at the first base point.
std::unique_ptr<CMatrix> CVaultLayout::GetBoxMatrix(const CCharBox* item) const
{
    const Guide guide = VaultGuideOf(*this);
    if (!item) {
        const std::unique_ptr<CCharBox> standIn = DefaultCharAt(m_Base1.x, m_Base1.y);
        return CellMatrix(*standIn, m_Flags, m_LargestHeight, guide.TurnAt(m_Base1.x, m_Base1.y));
    }
    return CellMatrix(*item, m_Flags, m_LargestHeight, guide.TurnAt(item->m_OriginX, item->m_OriginY));
}

// This and the other plain forwards below name CArcLayout explicitly; an unqualified call would
// come back to the same override without end.
std::unique_ptr<CMatrix> CVaultLayout::GetBoxMatrixAt(int index) const
{
    return CArcLayout::GetBoxMatrixAt(index);
}

void CVaultLayout::PlaceBox(CCharBox* item)
{
    CArcLayout::PlaceBox(item);
}

void CVaultLayout::GetCaretLine(int index, int side, FloatPoint& p1, FloatPoint& p2) const
{
    CArcLayout::GetCaretLine(index, side, p1, p2);
}

int CVaultLayout::GetCaretAt(int index, float x, float y, FloatPoint& p1, FloatPoint& p2) const
{
    return CArcLayout::GetCaretAt(index, x, y, p1, p2);
}

void CVaultLayout::GetLineStart(FloatPoint& p1, FloatPoint& p2, float sizeX, float sizeY) const
{
    CArcLayout::GetLineStart(p1, p2, sizeX, sizeY);
}

int CVaultLayout::GetSideAt(int index, float x, float y) const
{
    return CArcLayout::GetSideAt(index, x, y);
}

// ---- Guide and handles ----

void CVaultLayout::DrawGuides(DeviceContext& dc, const CMatrix* matrix) const
{
    const Guide guide = VaultGuideOf(*this);
    const CMatrix identity;
    const CMatrix& m = matrix ? *matrix : identity;
    const Pen oldPen = dc.SelectPen(g_PenRed);
    const Brush oldBrush = dc.SelectBrush(g_StockNullBrush);
    // With this raster mode a second identical drawing restores the pixels, so the guide can be
    // erased by drawing it again with unchanged points and matrix.
    const int oldRop = dc.SetROP2(R2_NOTXORPEN);
    if (guide.straight) {
        FloatPoint a = guide.from, b = guide.to;
        DevicePoint da, db;
        m.TransformToIntPoint(a, &da);
        m.TransformToIntPoint(b, &db);
        dc.MoveTo(da.x, da.y);
        dc.LineTo(db.x, db.y);
    } else {
        const float r = guide.radius;
        std::unique_ptr<COutlinePath> arc = MakeArcPath(guide.centreX - r, guide.centreY - r,
            guide.centreX + r, guide.centreY + r, guide.start, guide.end);
        if (arc) {
            arc->Transform(matrix);
            arc->Stroke(dc, nullptr);
        }
    }
    for (FloatPoint p : { m_Base1, m_Base2, m_Apex }) {
        DevicePoint d;
        m.TransformToIntPoint(p, &d);
        DrawHandleSquare(dc, d.x, d.y, 3);
    }
    dc.SetROP2(oldRop);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

// Handles are compared after mapping through m_pMatrix, so x and y must be in that mapped space.
// The tolerance grows with the view's scale: 10 gives 30 units each way, edges included. Where
// handles overlap, the first base point wins over the second, and both over the apex. The number
// found, 1 to 3, is what DragHandle expects; a miss leaves -1.
bool CVaultLayout::HitTestHandle(CViewServices* view, float x, float y, int32_t& handle) const
{
    handle = -1;
    if (!view)
        return false;
    const float tolerance = static_cast<float>(3 * view->GetScale());
    const FloatPoint handles[3] = { m_Base1, m_Base2, m_Apex };
    for (int i = 0; i < 3; ++i) {
        FloatPoint p = handles[i];
        MapPoint(m_pMatrix, p);
        if (std::fabs(x - p.x) <= tolerance && std::fabs(y - p.y) <= tolerance) {
            handle = i + 1;
            return true;
        }
    }
    return false;
}

bool CVaultLayout::DragHandle(uint32_t, int32_t handle, float x, float y, float, float)
{
    // The base stays level and symmetric about the apex.
    switch (handle) {
    // The other base point is mirrored about the apex: with apex x 100, dragging this one to (20,
    // 110) puts the other at (180, 110).
    case 1:
        m_Base1 = { x, y };
        m_Base2 = { 2 * m_Apex.x - x, y };
        return true;
    case 2:
        m_Base2 = { x, y };
        m_Base1 = { 2 * m_Apex.x - x, y };
        return true;
    // The x is dropped, which keeps the apex midway between the base points.
    case 3: m_Apex.y = y; return true;
    default: return false;
    }
}

void CVaultLayout::Offset(float dx, float dy)
{
    for (FloatPoint* p : { &m_Base1, &m_Base2, &m_Apex }) {
        p->x += dx;
        p->y += dy;
    }
}

// ---- Property page ----

bool CVaultLayout::CreatePropertyPage(CPropertyHost* window)
{
    return CreateBar(window);
}

void CVaultLayout::ShowProperties(CPropertyHost* window)
{
    CPageControls* page = PageOf(window, GetPropertyPageId());
    if (!page)
        return;
    ShowPageFlags(*page, m_Flags);
    // A base point may have been dragged across the apex, leaving the first one on the right, so
    // the width is shown without its sign. The height keeps its sign: negative means an apex below
    // the base.
    page->SetItemText(kWidthEdit, FormatPageValue(std::fabs(m_Base2.x - m_Base1.x)));
    page->SetItemText(kHeightEdit, FormatPageValue(m_Base1.y - m_Apex.y));
}

bool CVaultLayout::ReadProperties(CPropertyHost* window)
{
    CPageControls* page = PageOf(window, GetPropertyPageId());
    if (!page)
        return false;
    m_Flags = ReadPageFlags(*page);
    // A width of 0 or less would put both base points on the apex line: no arch is left, so
    // it is not taken, as the arc does not take such a radius.
    float width = 0;
    if (ReadPageValue(*page, kWidthEdit, width) && width > 0) {
        // The base is spread evenly about the apex: width 200 with apex x 100 gives 0 and 200. The
        // first base point always lands on the left.
        m_Base1.x = m_Apex.x - width / 2;
        m_Base2.x = m_Apex.x + width / 2;
    }
    float height = 0;
    // A height of 0 would flatten the arch to a straight run and is not taken; a negative one puts
    // the apex below the base. The result is true even when a value was refused, as the flags have
    // been taken by then.
    if (ReadPageValue(*page, kHeightEdit, height) && height != 0)
        m_Apex.y = m_Base1.y - height;
    return true;
}

void CVaultLayout::SetPropertyTitle(CPropertyHost* window)
{
    if (window)
        window->SetTitle("拱形排列");
}

int CVaultLayout::GetPropertyPageId() const
{
    return kVaultLayoutPageId;
}
