#pragma once
// The value types that carry every coordinate: points, float rectangles and 3x3 affine
// matrices in row-vector convention (x' = x*m11 + y*m21 + m31). Page coordinates are
// millimetres in 32-bit floats with y growing downward; device coordinates are integers, and
// every conversion to them truncates toward zero.

#include <cmath>
#include <cstdint>
#include <limits>

#include "model/OutlinePoint.h"
#include "platform/DeviceContext.h"

struct FloatPoint {
    float x;
    float y;
};

class CFloatRect {
public:
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;

    CFloatRect() = default;
    CFloatRect(float l, float t, float r, float b)
        : left(l)
        , top(t)
        , right(r)
        , bottom(b)
    {
    }

    CFloatRect& CopyFrom(const CFloatRect& other)
    {
        *this = other;
        return *this;
    }
    CFloatRect& CopyTo(CFloatRect& other) const
    {
        other = *this;
        return other;
    }
    bool operator==(const CFloatRect&) const = default;

    bool IsWithin(float x1, float y1, float x2, float y2) const;
    bool IsOutside(float x1, float y1, float x2, float y2) const;
    void Inflate(float dx, float dy);
    float Width() const;
    float Height() const;
    void SetWidth(float w);
    void SetHeight(float h);
    void GetTopLeft(FloatPoint& point) const { point = { left, top }; }
    void MoveTo(float x, float y);
    void Normalize();
    void Constrain45();
    void MakeSquare();
    // True when all four coordinates are zero, the "no box yet" value of the stored records.
    bool IsZero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
};

class CMatrix {
public:
    float m11 = 1, m12 = 0, m13 = 0;
    float m21 = 0, m22 = 1, m23 = 0;
    float m31 = 0, m32 = 0, m33 = 1;

    CMatrix() = default;
    CMatrix(float a11, float a12, float a21, float a22, float a31, float a32)
        : m11(a11)
        , m12(a12)
        , m21(a21)
        , m22(a22)
        , m31(a31)
        , m32(a32)
    {
    }
    bool operator==(const CMatrix&) const = default;

    void SetIdentity() { *this = CMatrix(); }
    // this := this x m: this transform first, then m.
    CMatrix& operator*=(const CMatrix& m);
    CMatrix& Multiply(const CMatrix& m) { return *this *= m; }
    bool IsIdentity() const;
    float Determinant() const;
    void Divide(float s);
    // A new matrix that the caller owns. A singular matrix has no inverse: the result is then
    // its adjugate, and IsInvertible() tells the caller beforehand.
    CMatrix* Inverse() const;
    bool IsInvertible() const { return Determinant() != 0.0f; }
    // A length in the target space mapped back into the source space; 0 for a singular matrix,
    // whose inverse maps no length meaningfully.
    float InverseLength(float len) const;

    void TransformPoint(FloatPoint& point) const;
    void TransformPointTo(const FloatPoint& point, FloatPoint* out) const;
    void TransformPointTo(FloatPoint& point, std::nullptr_t) const { TransformPoint(point); }
    void TransformToIntPoint(FloatPoint& point, DevicePoint* out) const;
    // Inline: whole outlines go through it point by point.
    void TransformOutlinePoint(OutlinePoint& record) const
    {
        const float x = MapX(record.x, record.y);
        const float y = MapY(record.x, record.y);
        record.x = x;
        record.y = y;
    }
    void TransformOutlinePointToInt(OutlinePoint& record, DevicePoint* out) const;
    void TransformRect(CFloatRect& rect) const;
    void TransformRectCorners(CFloatRect& rect, DeviceRect* out) const;
    void TransformRectBounds(CFloatRect& rect, DeviceRect* out) const;
    void TransformRectToQuad(const CFloatRect& rect, FloatPoint quad[4]) const;

    // The mapped coordinates of (x, y), each rounded to single precision step by step. Inline:
    // a repaint maps every point of every block.
    float MapX(float x, float y) const
    {
        float t = x * m11;
        t = t + y * m21;
        return t + m31;
    }
    float MapY(float x, float y) const
    {
        float t = x * m12;
        t = t + y * m22;
        return t + m32;
    }
};

// Builders: each returns a new matrix that the caller owns; angles in degrees.
CMatrix* MakeRotationMatrix(float x1, float y1, float x2, float y2, float angle);
CMatrix* MakeRotationAboutPoint(float cx, float cy, float angle);
CMatrix* MakeSkewMatrix(float x1, float y1, float x2, float y2, float ax, float ay);
CMatrix* MakeMirrorMatrix(float x1, float y1, float x2, float y2, int horizontal, int vertical);

// The page's coordinate range in millimetres, each way from the origin: a typed value that
// would carry a block beyond it is refused (100 m is longer than any roll a cutter takes).
constexpr float kPageCoordinateLimit = 100000.0f;
inline bool IsWithinPageRange(double left, double top, double right, double bottom)
{
    auto inside = [](double v) { return std::isfinite(v) && std::fabs(v) <= kPageCoordinateLimit; };
    return inside(left) && inside(top) && inside(right) && inside(bottom);
}

// Float to device integer, truncating toward zero and saturating at the integer range.
inline int32_t TruncateToInt(float v)
{
    // The usual case first: one range test, which NaN fails too.
    if (v > -2147483648.0f && v < 2147483520.0f)
        return static_cast<int32_t>(v);
    if (std::isnan(v))
        return 0;
    if (v >= 2147483520.0f)
        return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}
