#pragma once
// Small drawing functions of handles and frames, shared by the trackers and the blocks.

#include <cstdint>

class DeviceContext;
class CFloatRect;
class CMatrix;
struct FloatPoint;

// The square (x - h, y - h, x + h, y + h) with the context's pen and brush.
void DrawHandleSquare(DeviceContext& dc, int32_t x, int32_t y, int32_t h);
// The four corners (left-top, right-top, left-bottom, right-bottom) mapped through the matrix
// (none: as they are) and joined around as p1, p2, p4, p3, back to p1.
void DrawTransformedQuad(DeviceContext& dc, const FloatPoint& p1, const FloatPoint& p2, const FloatPoint& p3,
    const FloatPoint& p4, const CMatrix* matrix);
// The rectangle mapped through the matrix (none: as it is), drawn as a closed polygon with the
// context's pen and brush.
void DrawTransformedRect(DeviceContext& dc, const CFloatRect& rect, const CMatrix* matrix);
