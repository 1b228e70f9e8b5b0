#pragma once
// The box a resize handle drags, shared by the block tracker and the output-area tracker.

#include <algorithm>
#include <cmath>

#include "model/Geometry.h"

// The box `start` (w and h its width and height as the tracker measures them) dragged by
// handle 1 to 8 (corners 1, 3, 6, 8 keep the proportions; sides 2, 4, 5, 7 move one edge) by
// (dx, dy). A flat box keeps its flat side. Other handles leave the box as it is.
inline CFloatRect ResizeBoxByHandle(const CFloatRect& start, float w, float h, int handle, float dx, float dy)
{
    CFloatRect box = start;
    switch (handle) {
    case 1:
    case 3:
    case 6:
    case 8: {
        const bool leftSide = handle == 1 || handle == 6;
        const bool topSide = handle == 1 || handle == 3;
        if (w != 0)
            (leftSide ? box.left : box.right) += dx;
        if (h != 0)
            (topSide ? box.top : box.bottom) += dy;
        if (w != 0 && h != 0) {
            const float ratio
                = std::min(std::fabs((box.right - box.left) / w), std::fabs((box.bottom - box.top) / h));
            const float sx = box.left > box.right ? -1.0f : 1.0f;
            const float sy = box.top > box.bottom ? -1.0f : 1.0f;
            // The opposite corner stays; the dragged one lies towards its own side.
            if (leftSide)
                box.left = start.right - w * ratio * sx;
            else
                box.right = start.left + w * ratio * sx;
            if (topSide)
                box.top = start.bottom - h * ratio * sy;
            else
                box.bottom = start.top + h * ratio * sy;
        }
        break;
    }
    case 2:
        if (h != 0)
            box.top += dy;
        break;
    case 7:
        if (h != 0)
            box.bottom += dy;
        break;
    case 4:
        if (w != 0)
            box.left += dx;
        break;
    case 5:
        if (w != 0)
            box.right += dx;
        break;
    default: break;
    }
    return box;
}
