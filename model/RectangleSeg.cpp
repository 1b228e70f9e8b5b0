/*
 * Implements a rectangle shape with sharp or rounded corners, from its stored record through its
 * outline to editing by handles. The shape is a rectangle in its own coordinates, a matrix, and
 * one corner ratio per axis; the outline, the handle positions and the drawn feedback are derived
 * from these. Dragging a handle changes just the ratios, so the outline has to be requested again
 * afterwards, and that request also refreshes the stored box. Reading and writing use the same
 * fixed byte offsets and must be changed together.
 */
#include "model/RectangleSeg.h"

#include <algorithm>
#include <cmath>

#include "model/FeedbackDrawing.h"
#include "model/OutlineBuilders.h"
#include "model/OutlinePath.h"
#include "model/ShapeSegSupport.h"
#include "platform/DeviceContext.h"
#include "platform/SharedPens.h"

using namespace shapeseg;

namespace {

constexpr uint8_t kRecordChar = '%';

// Transforms the point before adding it, so the path receives coordinates that already include the
// matrix.
void AddMapped(COutlinePath& path, const CMatrix& m, float x, float y, uint8_t flag)
{
    FloatPoint p { x, y };
    m.TransformPoint(p);
    path.AddPoint(p.x, p.y, flag);
}

// A corner arc from the current point `from` to `to`, its controls pulled toward the corner.
void AddCorner(COutlinePath& path, FloatPoint from, FloatPoint corner, FloatPoint to)
{
    // At k = 0 a control would lie on its end of the arc, at k = 1 on the corner. The start is not
    // added here: the caller must have added it just before, because a curve is read from three
    // records back.
    const float k = kQuarterArcHandle;
    path.AddPoint(k * corner.x + (1 - k) * from.x, k * corner.y + (1 - k) * from.y, OF_CONTROL);
    path.AddPoint(k * corner.x + (1 - k) * to.x, k * corner.y + (1 - k) * to.y, OF_CONTROL);
    path.AddPoint(to.x, to.y, OF_ONCURVE);
}

} // namespace

// The sides are sorted first, so before the matrix the contour starts at the smallest x and y and
// runs the same way round even for a rectangle stored reversed.
std::unique_ptr<COutlinePath> MakeRectanglePath(const CFloatRect& rect, const CMatrix& matrix)
{
    const float l = std::min(rect.left, rect.right), r = std::max(rect.left, rect.right);
    const float t = std::min(rect.top, rect.bottom), b = std::max(rect.top, rect.bottom);
    auto path = std::make_unique<COutlinePath>();
    AddMapped(*path, matrix, l, t, OF_MOVE);
    AddMapped(*path, matrix, r, t, OF_ONCURVE);
    AddMapped(*path, matrix, r, b, OF_ONCURVE);
    AddMapped(*path, matrix, l, b, OF_ONCURVE);
    AddMapped(*path, matrix, l, t, OF_CLOSE_POINT);
    path->AddEnd();
    return path;
}

std::unique_ptr<COutlinePath> MakeRoundRectPath(
    const CFloatRect& rect, float ratioX, float ratioY, const CMatrix& matrix)
{
    const float l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    const float cx = (l + r) / 2, cy = (t + b) / 2;
    // A ratio is the share of the half side taken by the arc: with l = 0, r = 100 and ratio 0.4,
    // xl is 20 and xr is 80. Ratio 1 brings both to the middle, 50.
    const float xl = l + (cx - l) * ratioX, xr = r - (r - cx) * ratioX;
    const float yt = t + (cy - t) * ratioY, yb = b - (b - cy) * ratioY;
    auto path = std::make_unique<COutlinePath>();
    path->AddPoint(l, yt, OF_MOVE);
    AddCorner(*path, { l, yt }, { l, t }, { xl, t });
    path->AddPoint(xr, t, OF_ONCURVE);
    AddCorner(*path, { xr, t }, { r, t }, { r, yt });
    path->AddPoint(r, yb, OF_ONCURVE);
    AddCorner(*path, { r, yb }, { r, b }, { xr, b });
    path->AddPoint(xl, b, OF_ONCURVE);
    AddCorner(*path, { xl, b }, { l, b }, { l, yb });
    // The last arc already ends here; the point is repeated to carry the close flag.
    path->AddPoint(l, yt, OF_CLOSE_POINT);
    path->AddEnd();
    path->Transform(&matrix);
    path->ApplyMatrix();
    return path;
}

CRectangleSeg::CRectangleSeg()
{
    m_kind = SEG_RECTANGLE;
}

CRectangleSeg::~CRectangleSeg() = default;

// Returns null unless the marker, the stored length and the kind all match. A buffer longer than
// the record is accepted.
std::unique_ptr<CSeg> CRectangleSeg::CreateFromRecord(const uint8_t* record, size_t size)
{
    if (!record || size < kRectangleRecordLength || record[0] != kRecordChar
        || LoadU32(record + 1) != kRectangleRecordLength || record[5] != SEG_RECTANGLE)
        return nullptr;
    auto seg = std::make_unique<CRectangleSeg>();
    seg->m_stateFlags = LoadU16(record + 6);
    bool ok = LoadRect(record + 8, seg->m_rect);
    ok = LoadMatrix(record + 24, seg->m_matrix) && ok;
    seg->m_ratioX = LoadF32(record + 60);
    seg->m_ratioY = LoadF32(record + 64);
    ok = LoadRect(record + 68, seg->m_box) && ok;
    seg->m_color = LoadU32(record + 84);
    seg->m_reserved = LoadU32(record + 88);
    // The ratios are loaded without a result of their own, so they are tested here together with
    // the outcome of the rectangle and matrix loads.
    if (!ok || !AllFinite({ seg->m_ratioX, seg->m_ratioY }))
        return nullptr;
    if (!OutlinePlacedFinite(*seg))
        return nullptr;
    return seg;
}

uint32_t CRectangleSeg::WriteRecord(MemoryHandle& out)
{
    // Two bytes more than the record are allocated. The first takes the 0xF1 written at the end,
    // and neither is counted in the returned length.
    out = MovableMemory::Allocate(kRectangleRecordLength + 2, true);
    uint8_t* p = out->MutableData();
    p[0] = kRecordChar;
    StoreU32(p + 1, kRectangleRecordLength);
    p[5] = m_kind;
    StoreU16(p + 6, m_stateFlags);
    StoreRect(p + 8, m_rect);
    StoreMatrix(p + 24, m_matrix);
    StoreF32(p + 60, m_ratioX);
    StoreF32(p + 64, m_ratioY);
    StoreRect(p + 68, m_box);
    StoreU32(p + 84, m_color);
    StoreU32(p + 88, m_reserved);
    p[kRectangleRecordLength] = 0xF1;
    return kRectangleRecordLength;
}

// If either ratio is 0 the corners are sharp, since an arc needs an extent on both axes.
std::unique_ptr<COutlinePath> CRectangleSeg::GetOutline(const CMatrix* matrix, CFloatRect*)
{
    if (m_kind != SEG_RECTANGLE)
        return nullptr;
    std::unique_ptr<COutlinePath> path = (m_ratioX != 0 && m_ratioY != 0)
        ? MakeRoundRectPath(m_rect, m_ratioX, m_ratioY, m_matrix)
        : MakeRectanglePath(m_rect, m_matrix);
    path->ApplyMatrix();
    // The box is taken before the caller's matrix is passed on, so m_box does not depend on who
    // asked for the outline.
    m_box = path->Box();
    path->Transform(matrix);
    return path;
}

// Handles 0 to 3 are left-top, right-top, left-bottom and right-bottom. With left = 0, right = 100
// and m_ratioX = 0.4, hx is 20 and handle 0 has x = 20, level with the end of the arc on the top
// side.
FloatPoint CRectangleSeg::OwnHandle(int i) const
{
    const float w = std::fabs(m_rect.right - m_rect.left);
    const float h = std::fabs(m_rect.bottom - m_rect.top);
    const float hx = w * m_ratioX / 2, hy = h * m_ratioY / 2;
    const float x = (i == 0 || i == 2) ? m_rect.left + hx : m_rect.right - hx;
    const float y = (i == 0 || i == 1) ? m_rect.top + hy : m_rect.bottom - hy;
    return { x, y };
}

FloatPoint CRectangleSeg::CornerHandle(int i) const
{
    return Mapped(m_matrix, OwnHandle(i));
}

// The first match wins, so the lowest index is picked where handles overlap, as at ratios of 1,
// when all four meet in the centre. A miss sets the handle to -1.
bool CRectangleSeg::HitEditHandle(CViewServices* view, float x, float y, int32_t& handle)
{
    const double t = Tolerance(view);
    for (int i = 0; i < 4; ++i) {
        if (InSquare(CornerHandle(i), x, y, t)) {
            handle = i;
            return true;
        }
    }
    handle = -1;
    return false;
}

// Reverses OwnHandle: the point is brought into the rectangle's own coordinates and its distance
// from the centre gives the ratio. Both ratios are shared, so dragging one handle moves all four.
void CRectangleSeg::MoveEditHandle(CViewServices*, uint32_t, int32_t handle, float x, float y)
{
    if (handle < 0 || handle > 3)
        return;
    FloatPoint p { x, y };
    if (!ToOwn(m_matrix, p))
        return;
    const float hw = std::fabs(m_rect.right - m_rect.left) / 2;
    const float hh = std::fabs(m_rect.bottom - m_rect.top) / 2;
    const float cx = (m_rect.left + m_rect.right) / 2, cy = (m_rect.top + m_rect.bottom) / 2;
    // A rectangle without width would divide by zero, so its ratio is kept. With left = 0 and
    // right = 100, handle 0 dragged to x = 20 gives dx = (50 - 20) / 50 = 0.6 and a ratio of 0.4.
    if (hw > 0) {
        float dx = (handle == 0 || handle == 2) ? (cx - p.x) / hw : (p.x - cx) / hw;
        // Clamping keeps the ratio within 0 to 1: dragging past the centre stops at 1, and
        // dragging beyond the side stops at 0, a sharp corner.
        dx = std::clamp(dx, 0.0f, 1.0f);
        m_ratioX = std::fabs(1 - dx);
    }
    if (hh > 0) {
        float dy = (handle == 0 || handle == 1) ? (cy - p.y) / hh : (p.y - cy) / hh;
        dy = std::clamp(dy, 0.0f, 1.0f);
        m_ratioY = std::fabs(1 - dy);
    }
}

void CRectangleSeg::DrawNodeFeedback(DeviceContext& dc, const CMatrix* matrix)
{
    CMatrix m = m_matrix;
    if (matrix)
        m *= *matrix;
    const Pen oldPen = dc.SelectPen(g_PenRed);
    const Brush oldBrush = dc.SelectBrush(g_StockNullBrush);
    // With this raster mode, drawing the same figure a second time restores the pixels, so an
    // unchanged second call erases the feedback.
    const int oldRop = dc.SetROP2(R2_NOTXORPEN);
    DevicePoint h[4];
    for (int i = 0; i < 4; ++i) {
        h[i] = ToDevice(m, OwnHandle(i));
        DrawHandleSquare(dc, h[i].x, h[i].y, kHandleHalfSize);
    }
    // Same condition as in GetOutline: the dotted guides appear only when the corners are rounded.
    // Each runs from the horizontal side to the handle and on to the vertical side.
    if (m_ratioX != 0 && m_ratioY != 0) {
        dc.SelectPen(g_PenBlueDot);
        for (int i = 0; i < 4; ++i) {
            const FloatPoint own = OwnHandle(i);
            const float sideY = (i == 0 || i == 1) ? m_rect.top : m_rect.bottom;
            const float sideX = (i == 0 || i == 2) ? m_rect.left : m_rect.right;
            const DevicePoint a = ToDevice(m, { own.x, sideY });
            const DevicePoint b = ToDevice(m, { sideX, own.y });
            dc.MoveTo(a.x, a.y);
            dc.LineTo(h[i].x, h[i].y);
            dc.LineTo(b.x, b.y);
        }
    }
    // The device context goes back with the mode, brush and pen it came with; oldPen was saved
    // before the first selection, so the blue pen needs no saving.
    dc.SetROP2(oldRop);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}
