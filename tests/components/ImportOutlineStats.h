/*
 * Accumulates box, length, subpath count and first point in an OutlineStats that the caller owns.
 * One overload walks a path's points and adds to what the stats already hold, so several outlines
 * can be summed. The other starts fresh from a block and applies the outline's matrix first,
 * because the walk reads the stored coordinates as they are.
 */
#pragma once
// Measures outlines the way a reader of the drawing sees them: the box and length of the curve
// itself (cubics walked in fine steps), the number of subpaths and the first point. Import's
// tests compare what came in against the source with these.

#include <cmath>
#include <memory>

#include "model/OutlinePath.h"
#include "model/OutlinePoint.h"
#include "model/Seg.h"

namespace importtest {

struct OutlineStats {
    // Inverted limits let the first Add set all four sides; with no points, Width() and Height()
    // stay hugely negative.
    double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
    double length = 0;
    int subpaths = 0;
    double firstX = 0, firstY = 0;

    double Width() const { return right - left; }
    double Height() const { return bottom - top; }
    void Add(double x, double y)
    {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
};

inline void Measure(const COutlinePath& path, OutlineStats& stats)
{
    const OutlinePoint* p = path.Points();
    const int n = path.Count();
    double sx = 0, sy = 0, cx = 0, cy = 0;
    for (int i = 0; i < n; ++i) {
        const uint8_t flag = p[i].flag;
        if (!IsGeometry(flag))
            continue;
        if (flag & OF_START) {
            // The count carries over between calls, so only the very first subpath measured sets
            // this point.
            if (stats.subpaths == 0) {
                stats.firstX = p[i].x;
                stats.firstY = p[i].y;
            }
            ++stats.subpaths;
            sx = cx = p[i].x;
            sy = cy = p[i].y;
            stats.Add(cx, cy);
        } else if (IsControl(flag) && i + 2 < n) {
            // Two controls and the end point; the curve starts at the current point, which stays
            // fixed until all steps are done.
            const OutlinePoint &a = p[i], &b = p[i + 1], &e = p[i + 2];
            constexpr int kSteps = 256;
            double px = cx, py = cy;
            for (int k = 1; k <= kSteps; ++k) {
                const double t = double(k) / kSteps, u = 1 - t;
                const double x = u * u * u * cx + 3 * u * u * t * a.x + 3 * u * t * t * b.x + t * t * t * e.x;
                const double y = u * u * u * cy + 3 * u * u * t * a.y + 3 * u * t * t * b.y + t * t * t * e.y;
                stats.length += std::hypot(x - px, y - py);
                stats.Add(x, y);
                px = x;
                py = y;
            }
            cx = e.x;
            cy = e.y;
            // Leaves i on the end point, so the close test below reads that point's flag.
            i += 2;
        } else {
            stats.length += std::hypot(p[i].x - cx, p[i].y - cy);
            cx = p[i].x;
            cy = p[i].y;
            stats.Add(cx, cy);
        }
        if (p[i].flag & OF_CLOSE) {
            // Adds the closing edge: a 10 x 10 square stored as four points has 30 so far and gets
            // its last 10 here.
            stats.length += std::hypot(sx - cx, sy - cy);
            cx = sx;
            cy = sy;
        }
    }
}

inline OutlineStats Measure(CSeg& seg)
{
    OutlineStats stats;
    if (std::unique_ptr<COutlinePath> path = seg.GetOutline(nullptr, nullptr)) {
        path->ApplyMatrix();
        Measure(*path, stats);
    }
    return stats;
}

} // namespace importtest
