/*
 * Builds, stores and edits a regular polygon or star. CreateFromRecord accepts a record only if
 * its numbers give an outline that can be drawn, and WriteRecord stores the same fields at the
 * same offsets. The shape is kept as centre, radii and angles in the block's own coordinates;
 * AtAngle turns these into points, and m_matrix then places them on the page. Pointer positions go
 * the other way through ToOwn before they change a field. GetOutline also refreshes m_box, so the
 * box follows an edit only once the outline is built again.
 */
#include "model/RegularPolygonSeg.h"

#include <algorithm>
#include <cmath>

#include "model/FeedbackDrawing.h"
#include "model/Helpers.h"
#include "model/OutlineBuilders.h"
#include "model/OutlinePath.h"
#include "model/ShapeSegSupport.h"
#include "platform/DeviceContext.h"
#include "platform/InputState.h"
#include "platform/SharedPens.h"

using namespace shapeseg;

namespace {

constexpr uint8_t kRecordChar = 0x27;
constexpr float kTurnAngle = 6.2831852f;
constexpr float kHalfTurn = 3.1415926f;

} // namespace

CRightPolygonSeg::CRightPolygonSeg()
{
    m_kind = SEG_RIGHTPOLYGON;
}

CRightPolygonSeg::~CRightPolygonSeg() = default;

std::unique_ptr<CSeg> CRightPolygonSeg::CreateFromRecord(const uint8_t* record, size_t size)
{
    // The size test comes before the reads of the header bytes, so a short buffer is refused
    // unread. Longer memory is accepted, as the writer's own holds bytes after the counted ones.
    if (!record || size < kRightPolygonRecordLength || record[0] != kRecordChar
        || LoadU32(record + 1) != kRightPolygonRecordLength || record[5] != SEG_RIGHTPOLYGON)
        return nullptr;
    auto seg = std::make_unique<CRightPolygonSeg>();
    seg->m_stateFlags = LoadU16(record + 6);
    seg->m_outerRadius = LoadF32(record + 8);
    seg->m_innerRadius = LoadF32(record + 12);
    bool ok = LoadMatrix(record + 16, seg->m_matrix);
    // LoadRect stands before the && so that the box is loaded even when the matrix has already
    // failed.
    ok = LoadRect(record + 52, seg->m_box) && ok;
    seg->m_color = LoadU32(record + 68);
    seg->m_borderWidth = LoadF32(record + 72);
    seg->m_startAngle = LoadF32(record + 76);
    seg->m_sides = static_cast<int32_t>(LoadU32(record + 80));
    seg->m_innerOffset = LoadF32(record + 84);
    seg->m_centre = { LoadF32(record + 88), LoadF32(record + 92) };
    if (!ok || !seg->SidesUsable()
        || !AllFinite({ seg->m_outerRadius, seg->m_innerRadius, seg->m_borderWidth, seg->m_startAngle,
            seg->m_innerOffset, seg->m_centre.x, seg->m_centre.y }))
        return nullptr;
    // Finite fields can still overflow once multiplied by the matrix, so the placed outline is
    // tested as well, after the side count is known to be usable.
    if (!OutlinePlacedFinite(*seg))
        return nullptr;
    return seg;
}

uint32_t CRightPolygonSeg::WriteRecord(MemoryHandle& out)
{
    // Two bytes more than the counted length: index 97 takes the 0xF1, which the returned length
    // leaves out.
    out = MovableMemory::Allocate(kRightPolygonRecordLength + 2, true);
    uint8_t* p = out->MutableData();
    p[0] = kRecordChar;
    StoreU32(p + 1, kRightPolygonRecordLength);
    p[5] = m_kind;
    StoreU16(p + 6, m_stateFlags);
    StoreF32(p + 8, m_outerRadius);
    StoreF32(p + 12, m_innerRadius);
    StoreMatrix(p + 16, m_matrix);
    StoreRect(p + 52, m_box);
    StoreU32(p + 68, m_color);
    StoreF32(p + 72, m_borderWidth);
    StoreF32(p + 76, m_startAngle);
    StoreU32(p + 80, static_cast<uint32_t>(m_sides));
    StoreF32(p + 84, m_innerOffset);
    StoreF32(p + 88, m_centre.x);
    StoreF32(p + 92, m_centre.y);
    p[kRightPolygonRecordLength] = 0xF1;
    return kRightPolygonRecordLength;
}

bool CRightPolygonSeg::SidesUsable() const
{
    return m_sides >= kMinPolygonSides && m_sides <= kMaxPolygonSides;
}

bool CRightPolygonSeg::IsStar() const
{
    // Both conditions are needed: with no offset or with equal radii the block is drawn as a plain
    // polygon of m_sides vertices.
    return m_innerOffset != 0 && m_innerRadius != m_outerRadius;
}

float CRightPolygonSeg::BorderBase() const
{
    return IsStar() ? m_innerRadius : m_outerRadius;
}

FloatPoint CRightPolygonSeg::AtAngle(float angle, float distance) const
{
    // The sine is subtracted, so with y growing downwards angles run counter-clockwise: a quarter
    // turn at distance 100 from (0, 0) gives (0, -100).
    return { m_centre.x + distance * static_cast<float>(std::cos(static_cast<double>(angle))),
        m_centre.y - distance * static_cast<float>(std::sin(static_cast<double>(angle))) };
}

FloatPoint CRightPolygonSeg::OwnHandle(int i) const
{
    switch (i) {
    case 0: return m_centre;
    case 1: return AtAngle(m_startAngle, m_outerRadius);
    case 2: {
        // Only the offset is tested, not IsStar, so the handle stays at the inner vertex position
        // when the two radii happen to be equal.
        if (m_innerOffset != 0)
            return AtAngle(m_startAngle + m_innerOffset, m_innerRadius);
        const float step = SidesUsable() ? kTurnAngle / static_cast<float>(m_sides) : 0;
        const FloatPoint a = AtAngle(m_startAngle, m_outerRadius);
        const FloatPoint b = AtAngle(m_startAngle + step, m_outerRadius);
        // With 4 sides, start angle 0 and radius 100 about (0, 0), the ends are (100, 0) and (0,
        // -100) and the handle is at (50, -50).
        return { (a.x + b.x) / 2, (a.y + b.y) / 2 };
    }
    default: return m_centre;
    }
}

std::unique_ptr<COutlinePath> CRightPolygonSeg::GetOutline(const CMatrix* matrix, CFloatRect*)
{
    if (m_kind != SEG_RIGHTPOLYGON || !SidesUsable())
        return nullptr;
    const bool star = IsStar();
    const float step = kTurnAngle / static_cast<float>(m_sides);
    auto path = std::make_unique<COutlinePath>();
    auto contour = [&](float outer, float inner) {
        float a = m_startAngle;
        for (int32_t i = 0; i < m_sides; ++i) {
            const FloatPoint p = AtAngle(a, outer);
            path->AddPoint(p.x, p.y, i == 0 ? OF_MOVE : OF_ONCURVE);
            if (star) {
                const FloatPoint q = AtAngle(a + m_innerOffset, inner);
                path->AddPoint(q.x, q.y, OF_ONCURVE);
            }
            a += step;
        }
        // The closing point is computed from the start angle again, not from the summed a, so
        // rounding in the additions can't leave it beside the first point.
        const FloatPoint first = AtAngle(m_startAngle, outer);
        path->AddPoint(first.x, first.y, OF_CLOSE_POINT);
    };
    contour(m_outerRadius, m_innerRadius);
    // Both radii shrink by the same width: 100 and 40 with a border of 10 give a second contour of
    // 90 and 30.
    if (m_borderWidth != 0)
        contour(m_outerRadius - m_borderWidth, m_innerRadius - m_borderWidth);
    path->AddEnd();
    path->Transform(&m_matrix);
    path->ApplyMatrix();
    // Taken after the block matrix and before the caller's, so m_box is in page coordinates
    // whatever view matrix is passed.
    m_box = path->Box();
    path->Transform(matrix);
    return path;
}

void CRightPolygonSeg::Offset(float dx, float dy)
{
    CSeg::Offset(dx, dy);
    // The centre is moved only while own and page coordinates agree. Under a matrix that doubles
    // sizes, adding 10 to the centre would move the block by 20 on the page, so the translation
    // takes the shift instead.
    if (m_matrix.IsIdentity()) {
        m_centre.x += dx;
        m_centre.y += dy;
    } else {
        m_matrix.m31 += dx;
        m_matrix.m32 += dy;
    }
}

void CRightPolygonSeg::ApplyMatrix(const CMatrix& matrix)
{
    m_matrix *= matrix;
}

bool CRightPolygonSeg::HitEditHandle(CViewServices* view, float x, float y, int32_t& handle)
{
    handle = -1;
    const double t = Tolerance(view);
    // Where handles overlap, the lowest index wins, and all three go before the border handle.
    for (int i = 0; i < 3; ++i) {
        if (InSquare(Mapped(m_matrix, OwnHandle(i)), x, y, t)) {
            handle = i;
            return true;
        }
    }
    // The border handle sits on the circle of the border wherever the pointer is around it.
    FloatPoint p { x, y };
    if (!ToOwn(m_matrix, p))
        return false;
    const float q = GetAngle(m_centre.x, m_centre.y, p.x, p.y);
    // The pointer's direction picks the point on the border circle, which is mapped back so that
    // the distance is compared on the page, in the units of the tolerance.
    const FloatPoint h = Mapped(m_matrix, AtAngle(q, BorderBase() - m_borderWidth));
    if (GetDistance(h.x, h.y, x, y) <= t) {
        handle = 3;
        return true;
    }
    return false;
}

void CRightPolygonSeg::MoveEditHandle(CViewServices* view, uint32_t flags, int32_t handle, float x, float y)
{
    if (handle < 0 || handle > 3)
        return;
    FloatPoint p { x, y };
    if (!ToOwn(m_matrix, p))
        return;
    const float d = GetDistance(m_centre.x, m_centre.y, p.x, p.y);
    const float q = GetAngle(m_centre.x, m_centre.y, p.x, p.y);
    switch (handle) {
    case 0: m_centre = p; break;
    case 1:
        m_startAngle = q;
        m_outerRadius = d;
        break;
    case 2:
        // Shift centres the inner vertices between the outer ones: for 5 sides the offset is
        // 0.628, half the step of 1.257.
        if ((flags & MK_SHIFT) && SidesUsable())
            m_innerOffset = kHalfTurn / static_cast<float>(m_sides);
        else
            m_innerOffset = q - m_startAngle;
        m_innerRadius = d;
        break;
    case 3: {
        const float base = BorderBase();
        const FloatPoint onBase = Mapped(m_matrix, AtAngle(q, base));
        const double scale = ScaleOf(view);
        // Within two pixels of the base circle, measured on the page, the border snaps to none.
        // Otherwise a base of 100 and a pointer at distance 90 give a width of 10, and a pointer
        // outside the base gives a negative one.
        if (GetDistance(onBase.x, onBase.y, x, y) <= 2 * scale)
            m_borderWidth = 0;
        else
            m_borderWidth = base - d;
        break;
    }
    default: break;
    }
}

void CRightPolygonSeg::DrawNodeFeedback(DeviceContext& dc, const CMatrix* matrix)
{
    // In this mode a second identical drawing removes the first, which is how CSeg::LeaveNodeMode
    // takes the handles off the screen.
    const int oldRop = dc.SetROP2(R2_NOTXORPEN);
    CMatrix m2 = m_matrix;
    // The block matrix applies first and the view matrix second; the copy keeps m_matrix itself
    // unchanged.
    if (matrix)
        m2 *= *matrix;
    const Pen oldPen = dc.CurrentPen();

    const float rb = BorderBase() - m_borderWidth;
    std::unique_ptr<COutlinePath> circle
        = MakeEllipsePath(m_centre.x - rb, m_centre.y - rb, m_centre.x + rb, m_centre.y + rb);
    if (circle) {
        dc.SelectPen(g_PenGreen);
        circle->Transform(&m2);
        circle->Stroke(dc, nullptr);
        dc.SelectPen(oldPen);
    }

    const DevicePoint c = ToDevice(m2, OwnHandle(0));
    const DevicePoint v = ToDevice(m2, OwnHandle(1));
    const DevicePoint h = ToDevice(m2, OwnHandle(2));
    dc.SelectPen(g_PenRed);
    DrawHandleSquare(dc, c.x, c.y, kHandleHalfSize);
    DrawHandleSquare(dc, v.x, v.y, kHandleHalfSize);
    DrawHandleSquare(dc, h.x, h.y, kHandleHalfSize);
    dc.SelectPen(oldPen);

    dc.SelectPen(g_PenBlue);
    dc.MoveTo(v.x, v.y);
    dc.LineTo(c.x, c.y);
    dc.LineTo(h.x, h.y);
    dc.SelectPen(oldPen);
    dc.SetROP2(oldRop);
}
