/*
 * Models an ellipse or a part of it as a rectangle, two angles and a style number in its own
 * coordinates, which m_matrix places on the page. Equal angles mean the whole ellipse; otherwise
 * the style selects an open arc, a pie, an arc closed by its chord, or a ring of that width.
 * GetOutline builds the path from these fields, EditHandle derives the handle positions, and
 * MoveEditHandle turns a dragged position back into field values. The functions at the end build
 * glyph segments from the same kind of arcs and ellipses.
 */
#include "model/CircleSeg.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "model/FeedbackDrawing.h"
#include "model/GlyphSeg.h"
#include "model/Helpers.h"
#include "model/OutlineBuilders.h"
#include "model/OutlinePath.h"
#include "model/RectangleSeg.h"
#include "model/ShapeSegSupport.h"
#include "platform/DeviceContext.h"
#include "platform/SharedPens.h"

using namespace shapeseg;

namespace {

constexpr uint8_t kRecordChar = '&';
constexpr float kTurnAngle = 6.2831852f;
constexpr float kHalfTurn = 3.1415926f;

// Brings an angle into [0, 2pi] by whole turns; far-off values are reduced first so that the
// stepping stays short.
float IntoOneTurn(float a)
{
    // fmod keeps the sign, so a negative angle still needs the loops below: -1 becomes about
    // 5.283. Exactly one full turn is left as it is.
    if (std::fabs(a) > 64 * kTurnAngle)
        a = static_cast<float>(std::fmod(static_cast<double>(a), static_cast<double>(kTurnAngle)));
    while (a > kTurnAngle)
        a -= kTurnAngle;
    while (a < 0)
        a += kTurnAngle;
    return a;
}

float Dist(FloatPoint a, FloatPoint b)
{
    return GetDistance(a.x, a.y, b.x, b.y);
}

} // namespace

CCircleSeg::CCircleSeg()
{
    m_kind = SEG_CIRCLE;
}

CCircleSeg::~CCircleSeg() = default;

std::unique_ptr<CSeg> CCircleSeg::CreateFromRecord(const uint8_t* record, size_t size)
{
    // The stored length must match exactly, while size may be larger, as when more data follows
    // the record.
    if (!record || size < kCircleRecordLength || record[0] != kRecordChar
        || LoadU32(record + 1) != kCircleRecordLength || record[5] != SEG_CIRCLE)
        return nullptr;
    auto seg = std::make_unique<CCircleSeg>();
    seg->m_stateFlags = LoadU16(record + 6);
    bool ok = LoadRect(record + 8, seg->m_rect);
    // The load stands before && so that it runs even after an earlier failure; one check further
    // down then covers all three.
    ok = LoadMatrix(record + 24, seg->m_matrix) && ok;
    ok = LoadRect(record + 60, seg->m_box) && ok;
    seg->m_color = LoadU32(record + 76);
    seg->m_start = LoadF32(record + 80);
    seg->m_end = LoadF32(record + 84);
    seg->m_reserved = LoadU32(record + 88);
    seg->m_arcStyle = LoadF32(record + 92);
    if (!ok || !AllFinite({ seg->m_start, seg->m_end, seg->m_arcStyle }))
        return nullptr;
    if (!OutlinePlacedFinite(*seg))
        return nullptr;
    return seg;
}

uint32_t CCircleSeg::WriteRecord(MemoryHandle& out)
{
    out = MovableMemory::Allocate(kCircleRecordLength + 2, true);
    uint8_t* p = out->MutableData();
    p[0] = kRecordChar;
    StoreU32(p + 1, kCircleRecordLength);
    p[5] = m_kind;
    StoreU16(p + 6, m_stateFlags);
    StoreRect(p + 8, m_rect);
    StoreMatrix(p + 24, m_matrix);
    StoreRect(p + 60, m_box);
    StoreU32(p + 76, m_color);
    StoreF32(p + 80, m_start);
    StoreF32(p + 84, m_end);
    StoreU32(p + 88, m_reserved);
    StoreF32(p + 92, m_arcStyle);
    // The end byte sits just past the counted length, so the returned value does not include it.
    p[kCircleRecordLength] = 0xF1;
    return kCircleRecordLength;
}

// The rectangle may be given with its sides swapped; the absolute value keeps the half axis
// positive for HalfX and HalfY alike.
float CCircleSeg::HalfX() const
{
    return std::fabs(m_rect.right - m_rect.left) / 2;
}

float CCircleSeg::HalfY() const
{
    return std::fabs(m_rect.bottom - m_rect.top) / 2;
}

FloatPoint CCircleSeg::Centre() const
{
    return { (m_rect.left + m_rect.right) / 2, (m_rect.top + m_rect.bottom) / 2 };
}

// A whole ellipse has no middle of its own, so the point opposite the start is used, which keeps
// the middle handles away from the start handle.
float CCircleSeg::MidAngle() const
{
    return m_start != m_end ? GetMidAngle(m_start, m_end) : m_start + kHalfTurn;
}

// The sine is subtracted, so angles grow from the right side toward smaller y. With centre (10,
// 5), a 10 and b 5, angle 0 gives (20, 5) and a quarter turn gives (10, 0). When a and b differ,
// the angle is the ellipse parameter, not the direction seen from the centre.
FloatPoint CCircleSeg::OnEllipse(float angle, float a, float b) const
{
    const FloatPoint c = Centre();
    return { c.x + a * static_cast<float>(std::cos(static_cast<double>(angle))),
        c.y - b * static_cast<float>(std::sin(static_cast<double>(angle))) };
}

float CCircleSeg::TurnDistance(const CMatrix& toDevice, double pixels) const
{
    return toDevice.InverseLength(static_cast<float>(pixels));
}

std::unique_ptr<COutlinePath> CCircleSeg::GetOutline(const CMatrix* matrix, CFloatRect*)
{
    const CFloatRect& r = m_rect;
    std::unique_ptr<COutlinePath> path;
    // Equality is tested exactly, so code that wants a whole ellipse must copy one angle to the
    // other. The style plays no part in this branch.
    if (m_start == m_end) {
        path = MakeEllipsePath(r.left, r.top, r.right, r.bottom);
    } else {
        path = MakeArcPath(r.left, r.top, r.right, r.bottom, m_start, m_end);
        if (!path)
            return nullptr;
        const float v = m_arcStyle;
        if (v <= 0) {
            // v truncated toward zero, without converting a style far below any int.
            const int n = v > -1.0f ? 0 : v > -2.0f ? -1 : -2;
            if (n == -1) {
                const FloatPoint c = Centre();
                path->ReopenLast();
                path->AddPoint(c.x, c.y, OF_ONCURVE);
                path->ClosePath();
                path->AddEnd();
            } else if (n != 0) {
                path->ReopenLast();
                path->ClosePath();
                path->AddEnd();
            }
        } else {
            // The width stops at the smaller half axis so that the inner arc cannot turn inside
            // out. Half axes 10 and 6 with a style of 8 give 6, an inner rectangle of no height.
            const float w = std::min(v, std::min(HalfX(), HalfY()));
            // Shrinking toward the centre whichever way the rectangle is given.
            const float sx = r.left <= r.right ? w : -w;
            const float sy = r.top <= r.bottom ? w : -w;
            std::unique_ptr<COutlinePath> inner
                = MakeArcPath(r.left + sx, r.top + sy, r.right - sx, r.bottom - sy, m_start, m_end);
            std::unique_ptr<COutlinePath> reversed = inner ? inner->RebuildSubpaths() : nullptr;
            path->ReopenLast();
            // The inner arc is appended to the open outer one, so that closing the path yields one
            // ring-shaped figure instead of two arcs.
            if (reversed)
                JoinPath(*path, *reversed);
            path->ReopenLast();
            path->ClosePath();
            path->AddEnd();
        }
    }
    if (!path)
        return nullptr;
    path->Transform(&m_matrix);
    path->ApplyMatrix();
    // The box is taken after the segment's own matrix but before the caller's, so it stays in page
    // coordinates whatever view asked for the outline. Moving this line would store view-dependent
    // values, which WriteRecord would then save.
    m_box = path->Box();
    path->Transform(matrix);
    return path;
}

bool CCircleSeg::EditHandle(CViewServices* view, int i, FloatPoint& out) const
{
    const float a = HalfX(), b = HalfY();
    const float v = m_arcStyle;
    // The end handles of a ring sit halfway across its width; negative styles have no width and
    // leave them on the ellipse.
    const float w2 = v >= 0 ? v / 2 : 0;
    const float m = MidAngle();
    FloatPoint p {};
    switch (i) {
    case 0: p = Centre(); break;
    case 1: p = OnEllipse(m_start, a - w2, b - w2); break;
    case 2:
        // On a whole ellipse the end would cover the start, so only the start handle exists.
        if (m_start == m_end)
            return false;
        p = OnEllipse(m_end, a - w2, b - w2);
        break;
    case 3:
        if (v <= 0)
            return false;
        p = OnEllipse(m, a, b);
        break;
    case 4: p = v > 0 ? OnEllipse(m, a - v, b - v) : OnEllipse(m, a, b); break;
    case 5: {
        // The turning handle keeps its distance outside the arc in screen pixels: the scale and
        // the inverse of the matrix convert 15 pixels to own units.
        const float d = TurnDistance(m_matrix, 15.0 * ScaleOf(view));
        p = OnEllipse(m, a + d, b + d);
        break;
    }
    default: return false;
    }
    out = Mapped(m_matrix, p);
    return true;
}

bool CCircleSeg::HitEditHandle(CViewServices* view, float x, float y, int32_t& handle)
{
    const double t = Tolerance(view);
    // The outer middle of a ring before its inner middle; index 4 is the arc's middle otherwise.
    const int order[] = { 0, 1, 2, 3, 4, 5 };
    for (int i : order) {
        FloatPoint p {};
        if (EditHandle(view, i, p) && InSquare(p, x, y, t)) {
            handle = i;
            return true;
        }
    }
    return false;
}

void CCircleSeg::MoveEditHandle(CViewServices* view, uint32_t, int32_t handle, float x, float y)
{
    if (handle < 0 || handle > 5)
        return;
    // The dragged point is brought into the segment's own coordinates first. If that conversion
    // fails, nothing is changed.
    FloatPoint p { x, y };
    if (!ToOwn(m_matrix, p))
        return;
    const float s = static_cast<float>(ScaleOf(view));
    const FloatPoint c = Centre();
    const float a = HalfX(), b = HalfY();
    const float m = MidAngle();
    switch (handle) {
    case 0: {
        const float dx = p.x - c.x, dy = p.y - c.y;
        m_rect = CFloatRect(m_rect.left + dx, m_rect.top + dy, m_rect.right + dx, m_rect.bottom + dy);
        // c still holds the old centre although the rectangle has moved, so the offset passed on
        // is the same move measured on the page.
        const FloatPoint pageCentre = Mapped(m_matrix, c);
        CSeg::Offset(x - pageCentre.x, y - pageCentre.y);
        break;
    }
    case 1:
    case 2: {
        const float angle = GetAngle(c.x, c.y, p.x, p.y);
        (handle == 1 ? m_start : m_end) = angle;
        const FloatPoint ps = Mapped(m_matrix, OnEllipse(m_start, a, b));
        const FloatPoint pe = Mapped(m_matrix, OnEllipse(m_end, a, b));
        // Ends dragged to within two pixels of each other snap together, and exact equality turns
        // the arc into a whole ellipse. The handle being dragged takes the value of the other one.
        if (Dist(ps, pe) <= 2 * s) {
            if (handle == 1)
                m_start = m_end;
            else
                m_end = m_start;
        }
        break;
    }
    case 3: {
        // The distance from the centre decides the result: close to the centre makes a pie, at or
        // inside the inner edge an open arc, and anything farther a ring.
        const float r = Dist(c, p);
        if (r <= 2 * s) {
            m_arcStyle = -1;
            break;
        }
        const float w = std::max(m_arcStyle, 0.0f);
        const float ri = Dist(c, OnEllipse(m, a - w, b - w));
        if (std::fabs(r - ri) <= 2 * s || r <= ri) {
            m_arcStyle = 0;
            break;
        }
        const float ro = Dist(c, OnEllipse(m, a, b));
        const float grow = r - ro;
        const float gx = m_rect.left <= m_rect.right ? grow : -grow;
        const float gy = m_rect.top <= m_rect.bottom ? grow : -grow;
        m_rect = CFloatRect(m_rect.left - gx, m_rect.top - gy, m_rect.right + gx, m_rect.bottom + gy);
        // The rectangle grows and the width takes up the difference, so the inner edge stays put.
        // With half axes 10 and width 3, a drag to 12 gives half axes 12 and width 5; the inner
        // edge remains at 7.
        m_arcStyle = std::min(std::fabs(r - ri), std::min(HalfX(), HalfY()));
        break;
    }
    case 4: {
        const float r = Dist(c, p);
        if (r <= 3 * s) {
            m_arcStyle = -1;
            break;
        }
        // With half axes 10 and a scale of 1, a drag to 6 gives a ring of width 4, one to 11 an
        // open arc, and one to 13 the arc closed by its chord.
        const float ro = Dist(c, OnEllipse(m, a, b));
        if (std::fabs(r - ro) <= 2 * s)
            m_arcStyle = 0;
        else if (r <= ro)
            m_arcStyle = std::min(ro - r, std::min(a, b));
        else
            m_arcStyle = -2;
        break;
    }
    case 5: {
        const bool whole = m_start == m_end;
        const float q = GetAngle(c.x, c.y, p.x, p.y);
        // Subtracting this from both angles brings the arc's middle to the direction of the
        // pointer and keeps its opening unchanged.
        const float delta = m - q;
        m_start = IntoOneTurn(m_start - delta);
        m_end = IntoOneTurn(m_end - delta);
        // The angles are wrapped separately, so the end may fall below the start. With a delta of
        // 1.3, start 1 and end 2 become about 5.98 and 0.7, and the end is raised to about 6.98.
        while (m_end < m_start)
            m_end += kTurnAngle;
        if (whole)
            m_start = m_end;
        break;
    }
    default: break;
    }
}

// Drawn in exclusive-or mode, so a second call with the same fields and matrix removes the marks.
// Any change to the segment must therefore come between the erasing call and the next drawing
// call.
void CCircleSeg::DrawNodeFeedback(DeviceContext& dc, const CMatrix* matrix)
{
    CMatrix m2 = m_matrix;
    if (matrix)
        m2 *= *matrix;
    const float a = HalfX(), b = HalfY();
    const float v = m_arcStyle;
    const float w2 = v >= 0 ? v / 2 : 0;
    const float mid = MidAngle();
    const Pen oldPen = dc.SelectPen(g_PenRed);
    const Brush oldBrush = dc.SelectBrush(g_StockNullBrush);
    const int oldRop = dc.SetROP2(R2_NOTXORPEN);
    auto square = [&](FloatPoint p) {
        const DevicePoint d = ToDevice(m2, p);
        DrawHandleSquare(dc, d.x, d.y, kHandleHalfSize);
    };
    square(OnEllipse(mid, a, b));
    if (v > 0)
        square(OnEllipse(mid, a - v, b - v));
    square(OnEllipse(m_start, a - w2, b - w2));
    if (m_start != m_end)
        square(OnEllipse(m_end, a - w2, b - w2));
    // m2 already leads to device pixels, so unlike EditHandle no view scale is needed here.
    const float d = TurnDistance(m2, 15.0);
    const DevicePoint turn = ToDevice(m2, OnEllipse(mid, a + d, b + d));
    DrawHandleSquare(dc, turn.x, turn.y, kHandleHalfSize);
    const DevicePoint centre = ToDevice(m2, Centre());
    dc.SelectPen(g_PenBlue);
    dc.MoveTo(turn.x, turn.y);
    dc.LineTo(centre.x, centre.y);
    dc.SelectPen(g_PenRed);
    DrawHandleSquare(dc, centre.x, centre.y, kHandleHalfSize);
    dc.SetROP2(oldRop);
    dc.SelectBrush(oldBrush);
    // oldPen comes from the first selection, so the changes between red and blue in between do not
    // affect what is put back.
    dc.SelectPen(oldPen);
}

std::unique_ptr<CGlyphSeg> MakeArcGlyph(float x1, float y1, float x2, float y2, float start, float end)
{
    std::unique_ptr<COutlinePath> path = MakeArcPath(x1, y1, x2, y2, start, end);
    if (!path)
        return nullptr;
    auto glyph = std::make_unique<CGlyphSeg>();
    glyph->TakeOverPoints(*path);
    return glyph;
}

std::unique_ptr<CGlyphSeg> MakeEllipseGlyph(float x1, float y1, float x2, float y2)
{
    std::unique_ptr<COutlinePath> path = MakeEllipsePath(x1, y1, x2, y2);
    if (!path)
        return nullptr;
    auto glyph = std::make_unique<CGlyphSeg>();
    glyph->TakeOverPoints(*path);
    return glyph;
}

std::unique_ptr<CGlyphSeg> MakePieGlyph(float x1, float y1, float x2, float y2, float start, float end)
{
    // Angles closer than 0.001 are refused, so equal angles give no glyph here, unlike in the
    // segment, where they mean a whole ellipse.
    if (std::fabs(start - end) < 0.001f)
        return nullptr;
    std::unique_ptr<CGlyphSeg> glyph = MakeArcGlyph(x1, y1, x2, y2, start, end);
    if (!glyph)
        return nullptr;
    // The end marks of the finished arc must go before the subpath is reopened, so that the centre
    // point continues the arc; closing then draws both straight sides.
    glyph->DropTrailingEnds();
    glyph->ReopenSubpath();
    glyph->AddPoint((x1 + x2) / 2, (y1 + y2) / 2, OF_ONCURVE);
    glyph->CloseSubpath();
    glyph->AddEnd();
    return glyph;
}

// Builds one ellipse per field of listX, pairing radii by position. For listX 10,20 and listY 5
// the first is 10 by 5 and the second a circle of 20, because a missing, empty or zero y radius
// takes the x radius. An empty x field is skipped without shifting the pairing.
std::unique_ptr<CGlyphSeg> MakeConcentricCircles(
    float cx, float cy, const std::string& listX, const std::string& listY)
{
    CCircleSeg work;
    std::unique_ptr<CGlyphSeg> result;
    const int n = CountFields(listX, ',');
    for (int i = 0; i < n; ++i) {
        std::string field;
        if (!GetField(listX, i, field, ',') || field.empty())
            continue;
        const float rx = std::strtof(field.c_str(), nullptr);
        std::string fieldY;
        float ry = 0;
        if (GetField(listY, i, fieldY, ',') && !fieldY.empty())
            ry = std::strtof(fieldY.c_str(), nullptr);
        if (ry == 0)
            ry = rx;
        work.m_rect = CFloatRect(cx - rx, cy - ry, cx + rx, cy + ry);
        // The same work segment serves each round, and only its rectangle changes.
        std::unique_ptr<CSeg> g = work.ConvertToGlyph(-1);
        if (!g)
            continue;
        auto* glyph = static_cast<CGlyphSeg*>(g.get());
        if (!result) {
            // The first glyph becomes the result, so g must give up ownership or it would delete
            // the object at the end of this round. Later glyphs are only appended from, and g
            // still frees them.
            result.reset(glyph);
            g.release();
        } else {
            result->AppendOutline(*glyph);
        }
    }
    // Null when no field produced a glyph, so callers have to test the result.
    return result;
}
