/*
 * Turns a few numbers into finished closed contours. The ringed polygon comes from running the
 * single-polygon builder twice about one centre and appending the second glyph to the first. Both
 * rectangle builders feed one contour routine and differ in whether the corners are sorted first.
 * No state is kept between calls, and the caller owns the new glyph.
 */
#include "model/PolygonBuilders.h"

#include <cmath>

#include "model/GlyphSeg.h"

namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr float kHalfPi = 1.5707964f;

// The five points of a rectangle contour from (x, y) with signed width and height.
std::unique_ptr<CGlyphSeg> RectangleContour(float x, float y, float w, float h)
{
    auto glyph = std::make_unique<CGlyphSeg>();
    glyph->AddPoint(x, y, OF_MOVE);
    glyph->AddPoint(x + w, y, OF_ONCURVE);
    glyph->AddPoint(x + w, y + h, OF_ONCURVE);
    glyph->AddPoint(x, y + h, OF_ONCURVE);
    glyph->AddPoint(x, y, OF_CLOSE_POINT);
    glyph->AddEnd();
    return glyph;
}

} // namespace

std::unique_ptr<CGlyphSeg> MakePolygonGlyph(float cx, float cy, float r, float startAngle, int n, float r2)
{
    if (n < 3)
        return nullptr;
    const bool star = r2 != 0;
    const int m = star ? 2 * n : n;
    const float step = kTwoPi / static_cast<float>(m);
    auto glyph = std::make_unique<CGlyphSeg>();
    // Running to m inclusive adds the closing point. For a five-pointed star m is 10, and since 10
    // is even the contour closes at radius r, where it began.
    for (int i = 0; i <= m; ++i) {
        const float a = startAngle + static_cast<float>(i) * step;
        const float radius = (star && (i % 2) == 1) ? r2 : r;
        const uint8_t flag = i == 0 ? OF_MOVE : (i == m ? OF_CLOSE_POINT : OF_ONCURVE);
        glyph->AddPoint(cx + radius * std::cos(a), cy - radius * std::sin(a), flag);
    }
    glyph->AddEnd();
    return glyph;
}

std::unique_ptr<CGlyphSeg> MakeRegularPolygonGlyph(
    float x1, float y1, float x2, float y2, int n, float ringWidth, float starRadius)
{
    if (n < 3)
        return nullptr;
    const float side = std::fmin(std::fabs(x2 - x1), std::fabs(y2 - y1));
    const float r = side / 2;
    // Corners (0, 0) and (100, 60) give side 60, r = 30 and centre (30, 30).
    const float cx = x1 + r;
    const float cy = y1 + r;
    std::unique_ptr<CGlyphSeg> outer = MakePolygonGlyph(cx, cy, r, kHalfPi, n, starRadius);
    if (ringWidth == 0)
        return outer;
    // The star radius must stay 0 for a plain polygon, because a non-zero r2 would turn its ring
    // into a star.
    std::unique_ptr<CGlyphSeg> inner
        = MakePolygonGlyph(cx, cy, r - ringWidth, kHalfPi, n, starRadius != 0 ? starRadius - ringWidth : 0);
    outer->AppendOutline(*inner);
    return outer;
}

std::unique_ptr<CGlyphSeg> MakeRectangleGlyph(float left, float top, float right, float bottom)
{
    const float l = std::fmin(left, right);
    const float t = std::fmin(top, bottom);
    return RectangleContour(l, t, std::fmax(left, right) - l, std::fmax(top, bottom) - t);
}

std::unique_ptr<CGlyphSeg> MakeRectangleGlyphFromCorners(float x1, float y1, float x2, float y2)
{
    // The differences keep their sign: x1 = 10 and x2 = 4 give width -6, so the contour first runs
    // left.
    return RectangleContour(x1, y1, x2 - x1, y2 - y1);
}
