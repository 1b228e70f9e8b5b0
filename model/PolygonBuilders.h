#pragma once
// Glyph blocks of simple shapes: regular polygons and stars about a centre, a polygon with an
// inner ring fitted into a box, and rectangles. Each contour is a move point, on-curve points
// and a closing point that repeats the first, then the end record; the block matrix stays the
// identity and the box grows with each point.
//
// Angles are radians, counterclockwise with y pointing up: the point at angle a and radius r
// from (cx, cy) is (cx + r cos a, cy - r sin a) on the page.

#include <cstdint>
#include <memory>

class CGlyphSeg;

// The polygon of n corners (n + 1 points, the last on the first) at radius r, the first corner
// at the start angle; with r2 not 0 a star of 2n corners alternating between r (even) and r2
// (odd). None when n < 3.
std::unique_ptr<CGlyphSeg> MakePolygonGlyph(float cx, float cy, float r, float startAngle, int n, float r2);
// The polygon (or star) in the square whose side is the smaller of the box's width and height,
// placed at the box's first corner, its first corner straight up; with a ring width w not 0 a
// second contour of radius r - w (star radius r2 - w) inside it. None when n < 3.
std::unique_ptr<CGlyphSeg> MakeRegularPolygonGlyph(
    float x1, float y1, float x2, float y2, int n, float ringWidth, float starRadius);
// The rectangle, normalised first: (left, top), (right, top), (right, bottom), (left, bottom).
std::unique_ptr<CGlyphSeg> MakeRectangleGlyph(float left, float top, float right, float bottom);
// The same five points from (x1, y1) over (x2, y1), (x2, y2), (x1, y2) as given: the order of
// the corners sets the direction of the contour.
std::unique_ptr<CGlyphSeg> MakeRectangleGlyphFromCorners(float x1, float y1, float x2, float y2);
