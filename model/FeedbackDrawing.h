#pragma once
// Small drawing functions of handles and frames, shared by the trackers and the blocks.

#include <cstdint>

class DeviceContext;
class CFloatRect;
class CMatrix;

// The square (x - h, y - h, x + h, y + h) with the context's pen and brush.
void DrawHandleSquare(DeviceContext& dc, int32_t x, int32_t y, int32_t h);
// The rectangle mapped through the matrix (none: as it is), drawn as a closed polygon with the
// context's pen and brush.
void DrawTransformedRect(DeviceContext& dc, const CFloatRect& rect, const CMatrix* matrix);
