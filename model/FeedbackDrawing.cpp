#include "model/FeedbackDrawing.h"

#include "model/Geometry.h"
#include "platform/DeviceContext.h"

void DrawHandleSquare(DeviceContext& dc, int32_t x, int32_t y, int32_t h)
{
    dc.Rectangle(x - h, y - h, x + h, y + h);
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
