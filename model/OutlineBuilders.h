#pragma once
// Outlines built from simple descriptions: the ellipse inscribed in a box, an elliptic arc
// between two angles, and the smooth curve through the points clicked with the Bezier tool.
// A box is x1, y1, x2, y2 with y1 the top edge; angles are radians, counterclockwise with y up.

#include <cstdint>
#include <memory>

#include "model/OutlinePoint.h"

class COutlinePath;

// Handle length of the quarter arcs, as a fraction of the half-axis.
constexpr float kQuarterArcHandle = 0.553f;

// out1 := t*m + (1 - t)*a and out2 := t*m + (1 - t)*b: both handles of a quarter arc at once.
void LerpPair(float a, float m, float b, float& out1, float& out2, float t);

// The closed ellipse inscribed in the box, from the left middle over the top, right and bottom
// back to the left middle. The caller owns the path.
std::unique_ptr<COutlinePath> MakeEllipsePath(float x1, float y1, float x2, float y2);

// The open arc of the ellipse inscribed in the box from the start angle to the end angle
// (counterclockwise; a span of more than one turn is one full turn). Null when the angles are
// equal (after full turns are added to negative ones) or not finite. The caller owns the path.
std::unique_ptr<COutlinePath> MakeArcPath(float x1, float y1, float x2, float y2, float start, float end);

// The smooth curve through clicked points: a list of on-curve points, each subpath a move, the
// clicked points and an end mark (0x20 or 0x40), ended by an end record. Every clicked point
// adds a piece ending half way to the next one (a quadratic B-spline written as cubics); the
// last piece ends at the last point, or at the start when a closed subpath's last point lies
// elsewhere. Always open. The Glyph block's MakeSmoothCurve takes the result's point buffer over.
std::unique_ptr<COutlinePath> MakeSmoothCurvePath(const OutlinePoint* points, int32_t count);
std::unique_ptr<COutlinePath> MakeSmoothCurvePath(const COutlinePath& clicked);

class CGlyphSeg;
// Replaces the points of the Bezier tool's Glyph block by the smooth curve through them; the
// block's old area is repainted on the active design view. Nothing happens to a block without
// points.
void MakeSmoothCurve(CGlyphSeg* glyph);
