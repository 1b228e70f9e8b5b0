#pragma once
// Small pieces the shape blocks (rectangle, circle, regular polygon) share: the block matrix in
// a record, points through a matrix, and the handle tolerance of a view.

#include <cmath>
#include <cstdint>
#include <memory>

#include "model/DesignView.h"
#include "model/Geometry.h"
#include "model/OutlinePath.h"
#include "model/OutlineWalk.h"
#include "platform/ByteIO.h"

namespace shapeseg {

// Half-size of a handle square in pixels, and the handle tolerance in pixels.
constexpr int32_t kHandleHalfSize = 3;
constexpr double kHandlePixels = 3.0;

inline void StoreMatrix(uint8_t* p, const CMatrix& m)
{
    const float v[9] = { m.m11, m.m12, m.m13, m.m21, m.m22, m.m23, m.m31, m.m32, m.m33 };
    for (int i = 0; i < 9; ++i)
        StoreF32(p + 4 * i, v[i]);
}

// False when a field is not a finite number.
inline bool LoadMatrix(const uint8_t* p, CMatrix& m)
{
    float* v[9] = { &m.m11, &m.m12, &m.m13, &m.m21, &m.m22, &m.m23, &m.m31, &m.m32, &m.m33 };
    for (int i = 0; i < 9; ++i)
        *v[i] = LoadF32(p + 4 * i);
    return AllFinite({ m.m11, m.m12, m.m13, m.m21, m.m22, m.m23, m.m31, m.m32, m.m33 });
}

inline bool LoadRect(const uint8_t* p, CFloatRect& r)
{
    r = CFloatRect(LoadF32(p), LoadF32(p + 4), LoadF32(p + 8), LoadF32(p + 12));
    return AllFinite({ r.left, r.top, r.right, r.bottom });
}

inline void StoreRect(uint8_t* p, const CFloatRect& r)
{
    StoreF32(p, r.left);
    StoreF32(p + 4, r.top);
    StoreF32(p + 8, r.right);
    StoreF32(p + 12, r.bottom);
}

inline FloatPoint Mapped(const CMatrix& m, FloatPoint p)
{
    if (!m.IsIdentity())
        m.TransformPoint(p);
    return p;
}

inline DevicePoint ToDevice(const CMatrix& m, FloatPoint p)
{
    DevicePoint out {};
    m.TransformToIntPoint(p, &out);
    return out;
}

// Page units per pixel of the view (1 without one).
inline double ScaleOf(const CViewServices* view)
{
    return view ? view->GetScale() : 1.0;
}

inline double Tolerance(const CViewServices* view)
{
    return kHandlePixels * ScaleOf(view);
}

// True when (x, y) lies in the square of half-size t about p, edges included.
inline bool InSquare(FloatPoint p, float x, float y, double t)
{
    return std::fabs(static_cast<double>(x) - p.x) <= t && std::fabs(static_cast<double>(y) - p.y) <= t;
}

// The pointer in the block's own coordinates; false when the matrix cannot be undone (a block
// flattened to a line has no own position for the pointer).
inline bool ToOwn(const CMatrix& m, FloatPoint& p)
{
    if (m.IsIdentity())
        return true;
    if (!m.IsInvertible())
        return false;
    std::unique_ptr<CMatrix> inverse(m.Inverse());
    inverse->TransformPoint(p);
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// True when every point of the outline is a finite number. Finite record fields can still
// overflow once the block matrix places them, and a block whose outline is infinite would
// store an infinite box that no reader takes back.
inline bool OutlineFinite(const COutlinePath& path)
{
    const OutlinePoint* p = path.Points();
    for (int32_t i = 0; p && i < path.Count(); ++i) {
        if (IsGeometry(p[i].flag) && !AllFinite({ p[i].x, p[i].y }))
            return false;
    }
    return true;
}

// The reader's last check: the block's outline lands finitely; the stored box is kept as read.
inline bool OutlinePlacedFinite(CSeg& seg)
{
    const CFloatRect stored = seg.m_box;
    std::unique_ptr<COutlinePath> path = seg.GetOutline(nullptr, nullptr);
    seg.m_box = stored;
    return !path || OutlineFinite(*path);
}

} // namespace shapeseg
