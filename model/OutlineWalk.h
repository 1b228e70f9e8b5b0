#pragma once
// How the readers of an outline (drawing, hit test, writers) see each record: the records up to
// the first end record, control points read with the on-curve point that ends their curve.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "model/OutlinePoint.h"

enum class OutlineStep {
    Skip, // a control point, or a non-geometry record other than a pen colour
    PenColor, // a pen colour entry (0x81)
    Move, // an on-curve point starting a subpath
    Line, // an on-curve point after an on-curve point
    Curve, // an on-curve point ending a cubic: records i - 3 .. i
    BrokenCurve, // an on-curve point after a control point with no room for its curve's start
};

// Number of records a walk may look at: the count, but never past the block.
inline int32_t WalkLimit(int32_t count, int32_t recordsInBlock)
{
    return std::max(0, std::min(count, recordsInBlock));
}

// The step at index i (below the walk limit, not an end record).
inline OutlineStep ClassifyRecord(const OutlinePoint* points, int32_t i)
{
    const uint8_t flag = points[i].flag;
    if (flag == OF_PEN_COLOR)
        return OutlineStep::PenColor;
    if (!IsOnCurve(flag))
        return OutlineStep::Skip;
    if (flag & OF_START)
        return OutlineStep::Move;
    // Like the stored lists' readers, look at bit 0 of the record before: a pen colour entry
    // has it set, so a point after one is a line.
    if (i == 0 || (points[i - 1].flag & OF_ONCURVE))
        return OutlineStep::Line;
    return i >= 3 ? OutlineStep::Curve : OutlineStep::BrokenCurve;
}

// What a record reader asks of a curve: the on-curve point that ends it follows exactly two
// control points, and they follow an on-curve point of the same subpath (not one that ended
// the subpath before). Anything else would make the cutter and the writers start the curve at
// a point of another contour. n bounds the records looked at (the first end record stops).
inline bool CurvesHaveTheirStarts(const OutlinePoint* points, int32_t n)
{
    for (int32_t i = 0; i < n && points[i].flag != OF_END; ++i) {
        const OutlineStep step = ClassifyRecord(points, i);
        if (step == OutlineStep::BrokenCurve)
            return false;
        if (step != OutlineStep::Curve)
            continue;
        const uint8_t start = points[i - 3].flag;
        if (!IsControl(points[i - 1].flag) || !IsControl(points[i - 2].flag) || !IsOnCurve(start)
            || (start & (OF_OPEN_END | OF_CLOSE)))
            return false;
    }
    return true;
}

// Stored boxes, matrices and coordinates must be finite numbers: one NaN or infinity makes
// every later computation on the block meaningless, and the cutter's flattening endless.
inline bool AllFinite(std::initializer_list<float> values)
{
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

// True when every record below n has finite coordinates, whatever its flag: a damaged flag can
// make any record look like a point to a later walk, and the pen-colour entry's bytes (red,
// green, blue, 0) always read as a finite number.
inline bool PointsAreFinite(const OutlinePoint* points, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        if (!AllFinite({ points[i].x, points[i].y }))
            return false;
    return true;
}
