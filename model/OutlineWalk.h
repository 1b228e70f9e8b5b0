#pragma once
// How the readers of an outline (drawing, hit test, writers) see each record: the records up to
// the first end record, control points read with the on-curve point that ends their curve.

#include <algorithm>
#include <cstdint>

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
