#pragma once
// The path operations a plotter driver offers to the outline walk of a cut job. The cutter
// driver implements them; tests record them.

#include <cstdint>

#include "model/Geometry.h"
#include "model/OutlinePoint.h"

class OutlinePlotter {
public:
    virtual ~OutlinePlotter() = default;
    // Ends an open path and moves with the tool up.
    virtual void MoveTo(float x, float y) = 0;
    // Cuts a line to the point.
    virtual void LineTo(float x, float y) = 0;
    // Cuts the cubic; a non-zero reset starts a new curve.
    virtual void CurveTo(FloatPoint p0, FloatPoint p1, FloatPoint p2, FloatPoint p3, int reset) = 0;
    // After a closed contour: cuts along it again from its start record (the count bounds the
    // records) until the overcut length is used up.
    virtual void OverCut(const OutlinePoint* points, int32_t count, int32_t start) = 0;
    // Ends an open path.
    virtual void EndPath() = 0;
};
