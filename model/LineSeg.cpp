/*
 * Keeps a straight line as two end points in the block's own coordinates, plus the block matrix
 * that puts them on the page. Drawing, printing and conversion work from the outline, while the
 * hit tests, the box and the record use the mapped end points. An edit changes either the points
 * or the matrix, and the box has to follow in both cases. CreateFromRecord and WriteRecord are a
 * pair: a change to the field order in one must be made in the other.
 */
#include "model/LineSeg.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "model/FeedbackDrawing.h"
#include "model/DesignView.h"
#include "platform/SharedPens.h"
#include "model/Bezier.h"
#include "model/OutlinePath.h"
#include "model/OutlineWalk.h"
#include "platform/ByteIO.h"
#include "platform/DeviceContext.h"

namespace {

constexpr uint8_t kRecordChar = '$';
constexpr int32_t kHandleHalfSize = 3;

FloatPoint Mapped(const CMatrix& m, FloatPoint p)
{
    if (!m.IsIdentity())
        m.TransformPoint(p);
    return p;
}

DevicePoint ToDevice(const CMatrix& m, FloatPoint p)
{
    DevicePoint out {};
    m.TransformToIntPoint(p, &out);
    return out;
}

double Tolerance(const CViewServices* view)
{
    // The reach grows with the view's scale: 6 units at scale 2, and 3 when there is no view.
    return 3.0 * (view ? view->GetScale() : 1.0);
}

} // namespace

CLineSeg::CLineSeg()
{
    m_kind = SEG_LINE;
}

CLineSeg::~CLineSeg() = default;

FloatPoint CLineSeg::MappedStart() const
{
    return Mapped(m_matrix, m_start);
}

FloatPoint CLineSeg::MappedEnd() const
{
    return Mapped(m_matrix, m_end);
}

void CLineSeg::RecalcBox()
{
    const FloatPoint a = MappedStart();
    const FloatPoint b = MappedEnd();
    // The start may lie right of or below the end, so the sides are sorted: a line from (10, 5) to
    // (2, 8) gives the box 2, 5, 10, 8.
    m_box = CFloatRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
}

std::unique_ptr<CSeg> CLineSeg::CreateFromRecord(const uint8_t* record, size_t size)
{
    if (!record || size < kLineRecordLength || record[0] != kRecordChar)
        return nullptr;
    ByteReader r(record, size);
    r.Skip(1);
    // The buffer may be longer than the record, but the length written in the record must be
    // exactly 49.
    if (r.U32() != kLineRecordLength)
        return nullptr;
    r.Skip(1);
    auto seg = std::make_unique<CLineSeg>();
    seg->m_stateFlags = r.U16();
    seg->m_start.x = r.F32();
    seg->m_start.y = r.F32();
    seg->m_end.x = r.F32();
    seg->m_end.y = r.F32();
    // Read into separate variables because declarators are evaluated from left to right, while the
    // order of constructor arguments is unspecified and could swap the sides.
    const float left = r.F32(), top = r.F32(), right = r.F32(), bottom = r.F32();
    seg->m_box = CFloatRect(left, top, right, bottom);
    seg->m_color = r.U32();
    seg->m_reserved = r.U32();
    // Checked once after all the fields are read; the half-filled block is dropped on failure. The
    // box is kept as the record gives it and is not worked out again from the end points.
    if (!r.Ok()
        || !AllFinite(
            { seg->m_start.x, seg->m_start.y, seg->m_end.x, seg->m_end.y, left, top, right, bottom }))
        return nullptr;
    return seg;
}

uint32_t CLineSeg::WriteRecord(MemoryHandle& out)
{
    out = MovableMemory::Allocate(kLineRecordLength + 2, true);
    uint8_t* p = out->MutableData();
    const FloatPoint a = MappedStart();
    const FloatPoint b = MappedEnd();
    p[0] = kRecordChar;
    StoreU32(p + 1, kLineRecordLength);
    p[5] = SEG_LINE;
    StoreU16(p + 6, m_stateFlags);
    StoreF32(p + 8, a.x);
    StoreF32(p + 12, a.y);
    StoreF32(p + 16, b.x);
    StoreF32(p + 20, b.y);
    StoreF32(p + 24, m_box.left);
    StoreF32(p + 28, m_box.top);
    StoreF32(p + 32, m_box.right);
    StoreF32(p + 36, m_box.bottom);
    StoreU32(p + 40, m_color);
    StoreU32(p + 44, m_reserved);
    // Offset 49 is the first byte after the counted ones (0 to 48), which is why the allocation is
    // larger than the length returned.
    p[kLineRecordLength] = 0xF1;
    return kLineRecordLength;
}

std::unique_ptr<COutlinePath> CLineSeg::GetOutline(const CMatrix* matrix, CFloatRect*)
{
    CMatrix m = m_matrix;
    // The block matrix applies first and the caller's matrix to its result; the other order would
    // scale or turn the block's own shift differently.
    if (matrix)
        m *= *matrix;
    FloatPoint a = m_start;
    FloatPoint b = m_end;
    m.TransformPoint(a);
    m.TransformPoint(b);
    auto path = std::make_unique<COutlinePath>();
    path->AddPoint(a.x, a.y, OF_MOVE);
    path->AddPoint(b.x, b.y, OF_OPEN_POINT);
    path->AddEnd();
    return path;
}

void CLineSeg::DrawOutline(DeviceContext& dc, const CMatrix* matrix, const CFloatRect*)
{
    StrokeOutlineInColor(dc, matrix, m_color);
}

void CLineSeg::DrawFilled(DeviceContext& dc, const CMatrix* matrix, const CFloatRect*)
{
    FillOutlineInColor(dc, matrix, m_color);
}

void CLineSeg::Print(DeviceContext& dc, const CMatrix* matrix, const SegPrintSettings*)
{
    PrintOutlineInColor(dc, matrix, m_color);
}

void CLineSeg::DrawSelectionMarks(DeviceContext& dc, const CMatrix* matrix)
{
    CMatrix m = m_matrix;
    if (matrix)
        m *= *matrix;
    const DevicePoint a = ToDevice(m, m_start);
    const DevicePoint b = ToDevice(m, m_end);
    const Pen oldPen = dc.SelectPen(g_PenRed);
    const Brush oldBrush = dc.SelectBrush(g_BrushRed);
    // Under this mode a second identical drawing restores the pixels, so the same call both shows
    // and removes the marks.
    const int oldRop = dc.SetROP2(R2_NOTXORPEN);
    dc.MoveTo(a.x, a.y);
    DrawHandleSquare(dc, a.x, a.y, kHandleHalfSize);
    dc.LineTo(b.x, b.y);
    DrawHandleSquare(dc, b.x, b.y, kHandleHalfSize);
    dc.SetROP2(oldRop);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

void CLineSeg::DrawHandleDrag(CViewServices* view, int32_t, float, float)
{
    if (!view)
        return;
    std::unique_ptr<DeviceContext> dc = view->GetDC();
    const CMatrix* matrix = view->GetViewMatrix();
    DrawSelectionMarks(*dc, matrix);
    // DrawSelectionMarks has put the earlier drawing mode back, so it is set again for the line
    // itself.
    dc->SetROP2(R2_NOTXORPEN);
    DrawOutline(*dc, matrix, nullptr);
}

void CLineSeg::MoveHandle(uint32_t, int32_t handle, float x, float y)
{
    FloatPoint p { x, y };
    // The point arrives in page coordinates, but the members hold points before the matrix. With a
    // matrix that shifts by 10, a handle dropped at x 25 is stored as 15 and maps back to 25.
    if (!m_matrix.IsIdentity() && m_matrix.IsInvertible()) {
        std::unique_ptr<CMatrix> inverse(m_matrix.Inverse());
        inverse->TransformPoint(p);
    }
    if (handle == 0)
        m_start = p;
    else if (handle == 1)
        m_end = p;
    RecalcBox();
}

bool CLineSeg::HitTest(CViewServices* view, float x, float y)
{
    const FloatPoint a = MappedStart();
    const FloatPoint b = MappedEnd();
    FloatPoint p { x, y };
    const float t = HitLineSegment(a.x, a.y, b.x, b.y, p, Tolerance(view));
    // A line of zero length answers with no number: it is hit near its point.
    return std::isnan(t) || t != -1.0f;
}

bool CLineSeg::HitHandle(CViewServices* view, float x, float y, int32_t& handle)
{
    const double t = Tolerance(view);
    auto near = [&](FloatPoint p) {
        // The reach is a square, not a circle: with a tolerance of 3, a point 3 off in both x and
        // y still hits.
        return std::fabs(static_cast<double>(x) - p.x) <= t && std::fabs(static_cast<double>(y) - p.y) <= t;
    };
    // The start is tested first, so it wins when both ends are in reach. On a miss the handle
    // number is left unchanged.
    if (near(MappedStart())) {
        handle = 0;
        return true;
    }
    if (near(MappedEnd())) {
        handle = 1;
        return true;
    }
    return false;
}

void CLineSeg::Offset(float dx, float dy)
{
    CSeg::Offset(dx, dy);
    if (m_matrix.IsIdentity()) {
        m_start.x += dx;
        m_start.y += dy;
        m_end.x += dx;
        m_end.y += dy;
    } else {
        // The shift is added after the rest of the matrix has acted. Moving the end points instead
        // would send it through the matrix: under a scale of 2, a shift of 5 would move the line
        // by 10.
        m_matrix.m31 += dx;
        m_matrix.m32 += dy;
    }
}

void CLineSeg::ScaleToRect(float left, float top, float right, float bottom, int flag)
{
    FitMatrixToRect(left, top, right, bottom);
    CSeg::ScaleToRect(left, top, right, bottom, flag);
}

void CLineSeg::ApplyMatrix(const CMatrix& matrix)
{
    m_matrix *= matrix;
    RecalcBox();
}

std::unique_ptr<CSeg> CLineSeg::ConvertToGlyph(int32_t colorFilter)
{
    return ConvertOutlineToGlyph(colorFilter, m_color);
}

void CLineSeg::SetColor(CDesignViewServices* view, uint32_t color, bool redraw)
{
    if (color == m_color)
        return;
    m_color = color;
    if (redraw)
        InvalidateOnView(view, true);
}

void CLineSeg::RegisterColor(std::vector<std::string>& colors)
{
    RegisterColorValue(colors, m_color);
}
