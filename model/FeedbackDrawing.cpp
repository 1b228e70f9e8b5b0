#include "model/FeedbackDrawing.h"

#include <algorithm>
#include <cstdint>

#include "model/Geometry.h"
#include "platform/DeviceContext.h"

namespace {

// A handle of a point at the edge of the device range stays at that edge.
int32_t SaturatedSum(int32_t a, int64_t b)
{
    return static_cast<int32_t>(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX));
}

DevicePoint MapTruncated(const FloatPoint& p, const CMatrix* matrix)
{
    DevicePoint out { TruncateToInt(p.x), TruncateToInt(p.y) };
    FloatPoint q = p;
    if (matrix)
        matrix->TransformToIntPoint(q, &out);
    return out;
}

} // namespace

void DrawHandleSquare(DeviceContext& dc, int32_t x, int32_t y, int32_t h)
{
    dc.Rectangle(SaturatedSum(x, -int64_t { h }), SaturatedSum(y, -int64_t { h }), SaturatedSum(x, h),
        SaturatedSum(y, h));
}

void DrawTransformedQuad(DeviceContext& dc, const FloatPoint& p1, const FloatPoint& p2, const FloatPoint& p3,
    const FloatPoint& p4, const CMatrix* matrix)
{
    // Around the quadrilateral: the corners come by rows, so the last two swap.
    const DevicePoint a = MapTruncated(p1, matrix);
    const DevicePoint b = MapTruncated(p2, matrix);
    const DevicePoint c = MapTruncated(p4, matrix);
    const DevicePoint d = MapTruncated(p3, matrix);
    dc.MoveTo(a.x, a.y);
    dc.LineTo(b.x, b.y);
    dc.LineTo(c.x, c.y);
    dc.LineTo(d.x, d.y);
    dc.LineTo(a.x, a.y);
}

void DrawTransformedRect(DeviceContext& dc, const CFloatRect& rect, const CMatrix* matrix)
{
    // Corners in drawing order: left-top, right-top, right-bottom, left-bottom.
    FloatPoint corners[4] = { { rect.left, rect.top }, { rect.right, rect.top }, { rect.right, rect.bottom },
        { rect.left, rect.bottom } };
    DevicePoint points[4];
    for (int i = 0; i < 4; ++i)
        points[i] = MapTruncated(corners[i], matrix);
    dc.Polygon(points, 4);
}
