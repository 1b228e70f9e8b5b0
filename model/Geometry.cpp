/*
 * Does the rectangle arithmetic and the affine matrix work of the drawing model. Points are row
 * vectors: the translation sits in m31 and m32, and a *= b gives a matrix that applies a first and
 * then b. Mapping methods with an out parameter write there, or over their input when it is null.
 * Inverse and the Make functions return a matrix allocated with new, which the caller must delete.
 */
#include "model/Geometry.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "model/OutlinePoint.h"

namespace {

float Abs(float v)
{
    return std::fabs(v);
}

// Sign of a difference where 0 counts as positive.
float SignOf(float v)
{
    return v < 0 ? -1.0f : 1.0f;
}

float DegreesToRadians(float angle)
{
    return static_cast<float>(angle * 3.1415926 / 180.0);
}

bool Bitwise(float a, float b)
{
    // Compares bit patterns, so 0 and -0 differ, unlike with ==.
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

} // namespace

bool CFloatRect::IsWithin(float x1, float y1, float x2, float y2) const
{
    // Tests both edges against both limits, so a rectangle with left greater than right is judged
    // correctly too. The limits count as inside, and x1 <= x2 and y1 <= y2 are required.
    return left >= x1 && left <= x2 && right >= x1 && right <= x2 && top >= y1 && top <= y2 && bottom >= y1
        && bottom <= y2;
}

bool CFloatRect::IsOutside(float x1, float y1, float x2, float y2) const
{
    // Touching counts as outside: a rectangle from 10 to 20 lies outside a range from 0 to 10. One
    // that straddles a limit is neither within nor outside.
    return (left >= x2 && right >= x2) || (left <= x1 && right <= x1) || (top <= y1 && bottom <= y1)
        || (top >= y2 && bottom >= y2);
}

void CFloatRect::Inflate(float dx, float dy)
{
    // Grows the rectangle only if its edges are in order: left 10 and right 0 with dx 1 become 9
    // and 1, which is narrower. Normalize first where the order is unknown.
    left -= dx;
    right += dx;
    top -= dy;
    bottom += dy;
}

float CFloatRect::Width() const
{
    return Abs(right - left);
}
float CFloatRect::Height() const
{
    return Abs(bottom - top);
}
void CFloatRect::SetWidth(float w)
{
    // The left edge stays and the sign of w is dropped, so a rectangle that ran leftwards now runs
    // to the right.
    right = left + Abs(w);
}
void CFloatRect::SetHeight(float h)
{
    bottom = top + Abs(h);
}

void CFloatRect::MoveTo(float x, float y)
{
    // The signed extents are taken before left and top change, so size and direction both survive
    // the move.
    float dx = right - left;
    float dy = bottom - top;
    left = x;
    top = y;
    right = x + dx;
    bottom = y + dy;
}

void CFloatRect::Normalize()
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}

void CFloatRect::Constrain45()
{
    float dx = right - left;
    float dy = bottom - top;
    // A zero height would divide by zero; 3 stands for any ratio of at least 2 and so picks the
    // horizontal case.
    float r = dy == 0 ? 3.0f : Abs(dx) / Abs(dy);
    // The start corner stays and the end snaps to the nearer direction. Extents 10 and -4 have
    // ratio 2.5 and become 10 and 0; 10 and -8 have ratio 1.25 and become 8 and -8, a diagonal.
    if (r >= 2) {
        dy = 0;
    } else if (r <= 0.5f) {
        dx = 0;
    } else {
        float m = std::min(Abs(dx), Abs(dy));
        dx = SignOf(dx) * m;
        dy = SignOf(dy) * m;
    }
    right = left + dx;
    bottom = top + dy;
}

void CFloatRect::MakeSquare()
{
    float dx = right - left;
    float dy = bottom - top;
    // The shorter side wins and each direction is kept: extents -10 and 6 become -6 and 6. If
    // either is zero the result is a single point.
    float m = std::min(Abs(dx), Abs(dy));
    right = left + SignOf(dx) * m;
    bottom = top + SignOf(dy) * m;
}

CMatrix& CMatrix::operator*=(const CMatrix& b)
{
    // The products need the old entries after the first of them have been overwritten.
    const CMatrix a = *this;
    m11 = a.m11 * b.m11 + a.m12 * b.m21;
    m12 = a.m11 * b.m12 + a.m12 * b.m22;
    m21 = a.m21 * b.m11 + a.m22 * b.m21;
    m22 = a.m21 * b.m12 + a.m22 * b.m22;
    m31 = a.m31 * b.m11 + a.m32 * b.m21 + b.m31;
    m32 = a.m31 * b.m12 + a.m32 * b.m22 + b.m32;
    // The third column is set rather than multiplied, so the result is affine whatever the
    // operands held there.
    m13 = 0;
    m23 = 0;
    m33 = 1;
    return *this;
}

bool CMatrix::IsIdentity() const
{
    // Exact comparison: a product that ought to cancel out but carries rounding error does not
    // pass.
    return m11 == 1 && m22 == 1 && m12 == 0 && m13 == 0 && m21 == 0 && m23 == 0 && m31 == 0 && m32 == 0;
}

float CMatrix::Determinant() const
{
    return m11 * m22 * m33 + m12 * m23 * m31 + m13 * m21 * m32 - m13 * m22 * m31 - m12 * m21 * m33
        - m11 * m23 * m32;
}

void CMatrix::Divide(float s)
{
    if (s == 0)
        return;
    for (float* e : { &m11, &m12, &m13, &m21, &m22, &m23, &m31, &m32, &m33 })
        *e /= s;
}

CMatrix* CMatrix::Inverse() const
{
    // The transposed cofactors divided by the determinant. A scale by 2 has determinant 4 and
    // cofactors 2, 2 and 4, giving 0.5, 0.5 and 1. With a zero determinant Divide does nothing and
    // the undivided cofactors come back, so test IsInvertible first, as InverseLength does.
    const float d = Determinant();
    CMatrix* r = new CMatrix;
    r->m11 = m22 * m33 - m23 * m32;
    r->m12 = -(m12 * m33 - m13 * m32);
    r->m13 = m12 * m23 - m13 * m22;
    r->m21 = -(m21 * m33 - m23 * m31);
    r->m22 = m11 * m33 - m13 * m31;
    r->m23 = -(m11 * m23 - m13 * m21);
    r->m31 = m21 * m32 - m22 * m31;
    r->m32 = -(m11 * m32 - m12 * m31);
    r->m33 = m11 * m22 - m12 * m21;
    r->Divide(d);
    return r;
}

float CMatrix::InverseLength(float len) const
{
    if (!IsInvertible())
        return 0;
    CMatrix* inv = Inverse();
    // Mapping both ends of a vertical segment and taking their distance cancels the translation.
    // Under a uniform scale of 4, a length of 8 gives 2.
    FloatPoint a { 0, 0 }, b { 0, len };
    inv->TransformPoint(a);
    inv->TransformPoint(b);
    delete inv;
    return static_cast<float>(std::hypot(static_cast<double>(b.x - a.x), static_cast<double>(b.y - a.y)));
}

void CMatrix::TransformPoint(FloatPoint& p) const
{
    // Both results are computed before p is written, because MapY still needs the old x.
    const float x = MapX(p.x, p.y);
    const float y = MapY(p.x, p.y);
    p = { x, y };
}

void CMatrix::TransformPointTo(const FloatPoint& p, FloatPoint* out) const
{
    // With a null out, p is overwritten despite its const, so it must not be an object defined
    // const.
    FloatPoint r { MapX(p.x, p.y), MapY(p.x, p.y) };
    if (out)
        *out = r;
    else
        const_cast<FloatPoint&>(p) = r;
}

void CMatrix::TransformToIntPoint(FloatPoint& p, DevicePoint* out) const
{
    const float x = MapX(p.x, p.y);
    const float y = MapY(p.x, p.y);
    if (out)
        *out = { TruncateToInt(x), TruncateToInt(y) };
    else
        p = { static_cast<float>(TruncateToInt(x)), static_cast<float>(TruncateToInt(y)) };
}

void CMatrix::TransformOutlinePointToInt(OutlinePoint& r, DevicePoint* out) const
{
    const float x = MapX(r.x, r.y);
    const float y = MapY(r.x, r.y);
    if (out) {
        *out = { TruncateToInt(x), TruncateToInt(y) };
    } else {
        r.x = static_cast<float>(TruncateToInt(x));
        r.y = static_cast<float>(TruncateToInt(y));
    }
}

void CMatrix::TransformRect(CFloatRect& rect) const
{
    // Maps only two opposite corners, which is enough for scaling, mirroring and moving. For a
    // rotated or skewed matrix, TransformRectBounds gives the enclosing box.
    FloatPoint a { rect.left, rect.top }, b { rect.right, rect.bottom };
    TransformPoint(a);
    TransformPoint(b);
    rect = CFloatRect(a.x, a.y, b.x, b.y);
    rect.Normalize();
}

void CMatrix::TransformRectCorners(CFloatRect& rect, DeviceRect* out) const
{
    FloatPoint a { rect.left, rect.top }, b { rect.right, rect.bottom };
    TransformPoint(a);
    TransformPoint(b);
    // Unlike TransformRect, the corners are not reordered, so a mirroring matrix can leave left
    // greater than right.
    if (out)
        *out = { TruncateToInt(a.x), TruncateToInt(a.y), TruncateToInt(b.x), TruncateToInt(b.y) };
    else
        rect = CFloatRect(a.x, a.y, b.x, b.y);
}

void CMatrix::TransformRectBounds(CFloatRect& rect, DeviceRect* out) const
{
    FloatPoint q[4];
    TransformRectToQuad(rect, q);
    // Starts from a real corner, not from zero, so that the box is not stretched to the origin.
    float l = q[0].x, t = q[0].y;
    float r = l, b = t;
    for (const FloatPoint& p : q) {
        l = std::min(l, p.x);
        r = std::max(r, p.x);
        t = std::min(t, p.y);
        b = std::max(b, p.y);
    }
    if (out)
        *out = { TruncateToInt(l), TruncateToInt(t), TruncateToInt(r), TruncateToInt(b) };
    else
        rect = CFloatRect(l, t, r, b);
}

void CMatrix::TransformRectToQuad(const CFloatRect& rect, FloatPoint quad[4]) const
{
    // Corners go by rows, the order DrawTransformedQuad takes them in.
    quad[0] = { rect.left, rect.top };
    quad[1] = { rect.right, rect.top };
    quad[2] = { rect.left, rect.bottom };
    quad[3] = { rect.right, rect.bottom };
    for (int i = 0; i < 4; ++i)
        TransformPoint(quad[i]);
}

CMatrix* MakeRotationAboutPoint(float cx, float cy, float angle)
{
    float s, c;
    // These angles get exact values, since a rounded pi would leave a tiny cosine at 90 degrees
    // and tilt upright shapes slightly. Other angles, 270 included, take the general branch.
    if (Bitwise(angle, 90.0f)) {
        s = 1;
        c = 0;
    } else if (Bitwise(angle, -90.0f)) {
        s = -1;
        c = 0;
    } else if (Bitwise(angle, 180.0f) || Bitwise(angle, -180.0f)) {
        s = 0;
        c = -1;
    } else {
        const float rad = DegreesToRadians(angle);
        s = static_cast<float>(std::sin(static_cast<double>(rad)));
        c = static_cast<float>(std::cos(static_cast<double>(rad)));
    }
    CMatrix* m = new CMatrix;
    m->m11 = c;
    m->m12 = s;
    m->m21 = -s;
    m->m22 = c;
    // Chosen so that (cx, cy) maps to itself; about the origin, 90 degrees takes (1, 0) to (0, 1).
    m->m31 = (1 - c) * cx + s * cy;
    m->m32 = (1 - c) * cy - s * cx;
    return m;
}

CMatrix* MakeRotationMatrix(float x1, float y1, float x2, float y2, float angle)
{
    return MakeRotationAboutPoint((x1 + x2) / 2, (y1 + y2) / 2, angle);
}

CMatrix* MakeSkewMatrix(float x1, float y1, float x2, float y2, float ax, float ay)
{
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    const float tx = static_cast<float>(std::tan(static_cast<double>(DegreesToRadians(ax))));
    const float ty = static_cast<float>(std::tan(static_cast<double>(DegreesToRadians(ay))));
    CMatrix* m = new CMatrix;
    m->m11 = 1;
    m->m21 = tx;
    // Makes x grow by (y - cy) * tx, so points level with the centre keep their x; m32 does the
    // same for y. At 45 degrees, a y of 10 above cy shifts x by about 10.
    m->m31 = -cy * tx;
    m->m12 = ty;
    m->m22 = 1;
    m->m32 = -cx * ty;
    return m;
}

CMatrix* MakeMirrorMatrix(float x1, float y1, float x2, float y2, int horizontal, int vertical)
{
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    CMatrix* m = new CMatrix;
    m->m11 = horizontal ? -1.0f : 1.0f;
    m->m22 = vertical ? -1.0f : 1.0f;
    // Twice the centre when flipped, 0 otherwise: for a box from 10 to 30 it is 40, and x = 10
    // lands on 30.
    m->m31 = (1 - m->m11) * cx;
    m->m32 = (1 - m->m22) * cy;
    return m;
}
