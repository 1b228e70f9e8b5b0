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

} // namespace

void DrawHandleSquare(DeviceContext& dc, int32_t x, int32_t y, int32_t h)
{
    dc.Rectangle(SaturatedSum(x, -int64_t { h }), SaturatedSum(y, -int64_t { h }), SaturatedSum(x, h),
        SaturatedSum(y, h));
}

void DrawTransformedRect(DeviceContext& dc, const CFloatRect& rect, const CMatrix* matrix)
{
    // Corners in drawing order: left-top, right-top, right-bottom, left-bottom.
    FloatPoint corners[4] = { { rect.left, rect.top }, { rect.right, rect.top }, { rect.right, rect.bottom },
        { rect.left, rect.bottom } };
    DevicePoint points[4];
    for (int i = 0; i < 4; ++i) {
        if (matrix)
            matrix->TransformToIntPoint(corners[i], &points[i]);
        else
            points[i] = { TruncateToInt(corners[i].x), TruncateToInt(corners[i].y) };
    }
    dc.Polygon(points, 4);
}
