/*
 * Supplies the default behaviour of auxiliary page objects and the full behaviour of the output
 * area, a rectangle with an optional fill. Draw picks the filled or framed form from the flags and
 * ShowProperties builds a page through PageId, so a kind overrides the small virtuals and inherits
 * the sequence. Records are self-describing: CreateFromRecord dispatches on the kind byte, and the
 * chosen kind checks length and end byte itself. Stored coordinates stay in page units; a matrix
 * is applied to a copy for each drawing or repaint.
 */
#include "model/AuxObject.h"

#include <algorithm>

#include "model/DesignView.h"
#include "model/GuideLine.h"
#include "model/Seg.h"
#include "platform/ByteIO.h"
#include "platform/DeviceContext.h"
#include "platform/SharedPens.h"
#include "resources/Resource.h"

namespace {

const Brush kStockWhiteBrush { BS_SOLID, 0xFFFFFF, HS_HORIZONTAL };

// Selects a pen and a brush for one drawing and puts the previous ones back.
class PenAndBrush {
public:
    // The initialisers run in member declaration order, so the pen is selected first, then the
    // brush, each member keeping what the device context held before.
    PenAndBrush(DeviceContext& dc, const Pen& pen, const Brush& brush)
        : m_dc(dc)
        , m_pen(dc.SelectPen(pen))
        , m_brush(dc.SelectBrush(brush))
    {
    }
    ~PenAndBrush()
    {
        m_dc.SelectBrush(m_brush);
        m_dc.SelectPen(m_pen);
    }
    // A copy would put the old pen and brush back a second time, at a moment unrelated to the
    // drawing.
    PenAndBrush(const PenAndBrush&) = delete;
    PenAndBrush& operator=(const PenAndBrush&) = delete;

private:
    DeviceContext& m_dc;
    Pen m_pen;
    Brush m_brush;
};

} // namespace

// Byte 0 is the kind and bytes 1 to 4 the stored length, hence the minimum of five. With a stored
// length of 25, 100 bytes at hand give 25, while 10 bytes give 10, which the output area then
// rejects as too short.
size_t AuxRecordLimit(const uint8_t* record, size_t available)
{
    if (!record || available < 5)
        return 0;
    return std::min<size_t>(available, LoadU32(record + 1));
}

// ---------------------------------------------------------------------------------------------
// CAuxObject: the "no" answers of the base.

void CAuxObject::DrawXor(DeviceContext&, const CMatrix&, const CFloatRect*) { }

bool CAuxObject::GetRect(CFloatRect*)
{
    return false;
}

bool CAuxObject::GetBounds(CFloatRect*)
{
    return false;
}

int CAuxObject::PageId() const
{
    return IDD_EMPTY_PROPERTY_PAGE;
}

bool CAuxObject::ShowProperties(CPropertyHost* window)
{
    if (!window || !window->HasWindow())
        return false;
    const int id = PageId();
    const int current = window->PageId();
    // A page id of 0 counts as no page, so there is nothing to destroy. When the wanted page is
    // already up, the window is neither rebuilt nor moved and only its fields are refilled below.
    if (current != 0 && current != id)
        window->DestroyPage();
    if (current != id) {
        CreatePage(window);
        const DeviceRect r = window->WindowRect();
        // The window keeps its bottom-left corner where it was.
        if (id == IDD_EMPTY_PROPERTY_PAGE) {
            window->HidePage();
            window->MoveWindow(r.left, r.bottom - 25, 200, 25);
        } else {
            const DevicePoint c = window->PageClientSize();
            // The new top is the old bottom less the new height. With a bottom of 400 and a page
            // 100 high, the window starts at 275 and is 125 high, ending at 400 again.
            window->MoveWindow(r.left, r.bottom - 25 - c.y, c.x + 10, c.y + 25);
        }
        window->ShowWindow();
        SetTitle(window);
    }
    FillPage(window);
    return true;
}

bool CAuxObject::CreatePage(CPropertyHost* window)
{
    return window && window->CreatePage(PageId());
}

void CAuxObject::SetTitle(CPropertyHost* window)
{
    if (window)
        window->SetTitle("Non Properties");
}

void CAuxObject::FillPage(CPropertyHost*) { }

bool CAuxObject::ApplyPage(CPropertyHost*)
{
    return false;
}

uint32_t CAuxObject::WriteRecord(MemoryHandle& out) const
{
    out.reset();
    return 0;
}

bool CAuxObject::CanRotate() const
{
    return true;
}

// The base only records the state and draws nothing; a kind with a visible mark has to override
// this and HideSelection.
void CAuxObject::ShowSelection(DeviceContext&, const CMatrix&, const CFloatRect*)
{
    m_selection = 2;
}

void CAuxObject::HideSelection(DeviceContext&, const CMatrix&, const CFloatRect*)
{
    m_selection = 1;
}

void CAuxObject::Offset(float, float) { }

void CAuxObject::Draw(DeviceContext& dc, const CMatrix& matrix, const CFloatRect* area)
{
    if (m_flags & AUX_FLAG_FILLED)
        DrawFilled(dc, matrix, area);
    else
        DrawFrame(dc, matrix, area);
}

bool CAuxObject::HitTest(float, float, float)
{
    return false;
}

bool CAuxObject::HitCorner(CViewServices*, float, float, int*)
{
    return false;
}

bool CAuxObject::SetRect(float, float, float, float)
{
    return false;
}

bool CAuxObject::Invalidate(CViewServices*, bool)
{
    return false;
}

void CAuxObject::DrawFrame(DeviceContext&, const CMatrix&, const CFloatRect*) { }

// Falling back on the frame lets a kind that has no filled form still appear when its filled flag
// is set.
void CAuxObject::DrawFilled(DeviceContext& dc, const CMatrix& matrix, const CFloatRect* area)
{
    DrawFrame(dc, matrix, area);
}

std::unique_ptr<CAuxObject> CAuxObject::CreateFromRecord(const uint8_t* record, size_t available)
{
    if (!record || available == 0)
        return nullptr;
    switch (record[0]) {
    case AUX_GUIDE_LINE: return CGuideLine::CreateFromRecord(record, available);
    case AUX_OUT_AREA: return COutArea::CreateFromRecord(record, available);
    default: return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// COutArea

COutArea::COutArea()
{
    m_kind = AUX_OUT_AREA;
    m_flags = AUX_FLAG_FILLED;
}

COutArea::COutArea(float x1, float y1, float x2, float y2)
    : COutArea()
{
    m_rect = CFloatRect(x1, y1, x2, y2);
}

DeviceRect COutArea::DeviceBounds(const CMatrix& matrix) const
{
    CFloatRect r = m_rect;
    DeviceRect d;
    matrix.TransformRectBounds(r, &d);
    return d;
}

void COutArea::DrawXor(DeviceContext& dc, const CMatrix& matrix, const CFloatRect*)
{
    const DeviceRect d = DeviceBounds(matrix);
    PenAndBrush objects(dc, g_PenGreen, g_StockNullBrush);
    // The null brush leaves the interior alone, so only the outline is combined with the screen. A
    // second call must use the same matrix to hit the same pixels and erase it.
    const int rop = dc.SetROP2(R2_NOTXORPEN);
    dc.Rectangle(d.left, d.top, d.right, d.bottom);
    dc.SetROP2(rop);
}

bool COutArea::GetRect(CFloatRect* out)
{
    return GetBounds(out);
}

bool COutArea::GetBounds(CFloatRect* out)
{
    if (out)
        *out = m_rect;
    return true;
}

// The length counts every byte written: kind 1, length 4, flags 2, four floats 16 and two closing
// bytes, 25 together. The field order must stay in step with CreateFromRecord.
uint32_t COutArea::WriteRecord(MemoryHandle& out) const
{
    ByteWriter w;
    w.U8(AUX_OUT_AREA);
    w.U32(kOutAreaRecordLength);
    w.U16(m_flags);
    for (float v : { m_rect.left, m_rect.top, m_rect.right, m_rect.bottom })
        w.F32(v);
    w.U8(kAuxRecordEnd);
    w.U8(0xFE);
    // One spare zero byte past the record, as the block was always allocated.
    out = MovableMemory::Allocate(kOutAreaRecordLength + 1);
    std::copy(w.Bytes().begin(), w.Bytes().end(), out->MutableData());
    return kOutAreaRecordLength;
}

bool COutArea::CanRotate() const
{
    return false;
}

void COutArea::Offset(float dx, float dy)
{
    m_rect.left += dx;
    m_rect.right += dx;
    m_rect.top += dy;
    m_rect.bottom += dy;
}

// The first test drops points outside the rectangle grown by t, so the second needs only the
// distance to each edge line. For 10,10 to 50,30 and t 1, the point (10.5, 20) hits the left edge
// and (30, 20) misses. The second comparisons are strict, so a tolerance of 0 never hits.
bool COutArea::HitTest(float x, float y, float t)
{
    const CFloatRect& r = m_rect;
    if (x < r.left - t || x > r.right + t || y < r.top - t || y > r.bottom + t)
        return false;
    return (r.left - t < x && x < r.left + t) || (r.right - t < x && x < r.right + t)
        || (r.top - t < y && y < r.top + t) || (r.bottom - t < y && y < r.bottom + t);
}

bool COutArea::HitCorner(CViewServices* view, float x, float y, int* corner)
{
    // The scale turns three screen pixels into page units; without a view one pixel counts as one
    // unit. Where corners of a small rectangle overlap, the lowest index wins.
    const double t = 3.0 * (view ? view->GetScale() : 1.0);
    if (corner)
        *corner = -1;
    const FloatPoint corners[4] = { { m_rect.left, m_rect.top }, { m_rect.right, m_rect.top },
        { m_rect.left, m_rect.bottom }, { m_rect.right, m_rect.bottom } };
    for (int i = 0; i < 4; ++i) {
        const FloatPoint& c = corners[i];
        if (c.x - t <= x && x <= c.x + t && c.y - t <= y && y <= c.y + t) {
            if (corner)
                *corner = i;
            return true;
        }
    }
    return false;
}

bool COutArea::SetRect(float x1, float y1, float x2, float y2)
{
    m_rect = CFloatRect(x1, y1, x2, y2);
    return true;
}

bool COutArea::Invalidate(CViewServices* view, bool erase)
{
    if (!view)
        return false;
    CFloatRect r = m_rect;
    if (const CMatrix* m = view->GetViewMatrix())
        m->TransformRectCorners(r, nullptr);
    // The stored rectangle may be reversed and the matrix may mirror it. The margin below is
    // subtracted from left and top, so it grows the area only once the edges are in order.
    r.Normalize();
    DeviceRect d { TruncateToInt(r.left), TruncateToInt(r.top), TruncateToInt(r.right),
        TruncateToInt(r.bottom) };
    // Five pixels for the frame pen and marks, three more for the handles.
    const int grow = 5 + 3;
    d = { d.left - grow, d.top - grow, d.right + grow, d.bottom + grow };
    view->InvalidateRect(d, erase);
    return true;
}

void COutArea::DrawFrame(DeviceContext& dc, const CMatrix& matrix, const CFloatRect*)
{
    const DeviceRect d = DeviceBounds(matrix);
    PenAndBrush objects(dc, g_PenBlue, g_StockNullBrush);
    dc.Rectangle(d.left, d.top, d.right, d.bottom);
}

void COutArea::DrawFilled(DeviceContext& dc, const CMatrix& matrix, const CFloatRect*)
{
    const DeviceRect d = DeviceBounds(matrix);
    PenAndBrush objects(dc, g_PenBlue, kStockWhiteBrush);
    dc.Rectangle(d.left, d.top, d.right, d.bottom);
}

std::unique_ptr<COutArea> COutArea::CreateFromRecord(const uint8_t* record, size_t available)
{
    // A null record gives a limit of 0, so the length test fails before record[0] is read.
    const size_t limit = AuxRecordLimit(record, available);
    if (limit < kOutAreaRecordLength || record[0] != AUX_OUT_AREA)
        return nullptr;
    ByteReader r(record, limit);
    r.Seek(5);
    const uint16_t flags = r.U16();
    const float left = r.F32();
    const float top = r.F32();
    const float right = r.F32();
    const float bottom = r.F32();
    // Five bytes of kind and length, two of flags and sixteen of coordinates put the end byte at
    // offset 23.
    if (!r.Ok() || r.U8() != kAuxRecordEnd)
        return nullptr;
    auto area = std::make_unique<COutArea>(left, top, right, bottom);
    // The constructor has already set the filled flag; the stored flags replace it, so an area
    // saved as a frame loads as a frame.
    area->m_flags = flags;
    return area;
}
