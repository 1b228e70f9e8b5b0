/*
 * Checks how outlines are cut to a rectangle. Small fixed contours come first, with the flag bytes
 * of the result compared as text; then random outlines are clipped and their remaining length is
 * compared with the one GEOS finds. For that comparison Flatten turns the source and the clipped
 * outline into polylines, which Length and GEOS can both measure. Clipping builds a new glyph and
 * returns null when nothing is left, so results are tested for null before use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "model/GlyphClip.h"
#include "model/GlyphSeg.h"

#ifdef QVX_HAVE_GEOS
#include <geos_c.h>
#endif

namespace {

// Lists the flags as hex text, end mark included, so a mismatch shows the whole sequence. 11
// starts a contour, 01 is a point on the curve, 00 a control point, 41 closes a contour, 21 ends
// an open one, 81 is a pen colour entry and FF the end.
std::string Flags(const CGlyphSeg& glyph)
{
    std::string s;
    for (int32_t i = 0; i < glyph.Count(); ++i) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%02X ", glyph.Points()[i].flag);
        s += buf;
    }
    return s;
}

struct Pt {
    double x, y;
};

// Evaluates the cubic in double from its Bernstein weights, independently of the model's own curve
// code.
Pt CubicAt(const Pt p[4], double t)
{
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * t * u * u, c = 3 * t * t * u, d = t * t * t;
    return { a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x,
        a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y };
}

constexpr int kCurveSteps = 400;

// The outline as polylines, one per subpath (pieces included), curves sampled finely.
std::vector<std::vector<Pt>> Flatten(const CGlyphSeg& glyph)
{
    std::vector<std::vector<Pt>> lines;
    const OutlinePoint* p = glyph.Points();
    for (int32_t i = 0; i < glyph.Count() && p[i].flag != OF_END; ++i) {
        const uint8_t f = p[i].flag;
        // Pen colour entries carry no geometry. Control points are skipped here and read back when
        // the point that ends their curve is reached.
        if (f >= 0x80 || !(f & 1))
            continue;
        if (f & OF_START) {
            lines.push_back({ { p[i].x, p[i].y } });
            continue;
        }
        if (lines.empty())
            lines.push_back({ { p[i].x, p[i].y } });
        // A control point just before means this point ends a cubic. With flags 11 00 00 01 that
        // happens at i = 3: the start is the last point already in the polyline, and entries 1 and
        // 2 are the controls. They must directly precede the end point.
        if (i >= 3 && !(p[i - 1].flag & 1)) {
            const Pt c[4] = { lines.back().back(), { p[i - 2].x, p[i - 2].y }, { p[i - 1].x, p[i - 1].y },
                { p[i].x, p[i].y } };
            for (int k = 1; k <= kCurveSteps; ++k)
                lines.back().push_back(CubicAt(c, static_cast<double>(k) / kCurveSteps));
        } else {
            lines.back().push_back({ p[i].x, p[i].y });
        }
    }
    return lines;
}

// The gaps between subpaths are not counted.
double Length(const std::vector<std::vector<Pt>>& lines)
{
    double sum = 0;
    for (const auto& line : lines)
        for (size_t k = 1; k < line.size(); ++k)
            sum += std::hypot(line[k].x - line[k - 1].x, line[k].y - line[k - 1].y);
    return sum;
}

} // namespace

TEST(GlyphClip, SegmentClipping)
{
    OutlinePoint a { 5, 5, 0x11 }, b { 15, 5, 0x01 };
    ASSERT_TRUE(ClipSegmentToRect(a, b, 0, 0, 10, 10));
    EXPECT_FLOAT_EQ(a.x, 5);
    EXPECT_FLOAT_EQ(b.x, 10);
    EXPECT_FLOAT_EQ(b.y, 5);
    EXPECT_EQ(b.flag, 0x01);

    // An end exactly on the edge stays.
    OutlinePoint c { 10, 3, 1 }, d { 10, 7, 1 };
    ASSERT_TRUE(ClipSegmentToRect(c, d, 0, 0, 10, 10));
    EXPECT_FLOAT_EQ(c.y, 3);
    EXPECT_FLOAT_EQ(d.y, 7);

    // Both ends outside, through the rectangle: both move, computed from the original segment.
    OutlinePoint e { -5, 5, 1 }, f { 15, 5, 1 };
    ASSERT_TRUE(ClipSegmentToRect(e, f, 0, 0, 10, 10));
    EXPECT_FLOAT_EQ(e.x, 0);
    EXPECT_FLOAT_EQ(f.x, 10);

    // Passing beside the corner: no crossing, nothing changes.
    OutlinePoint g { -5, 4, 1 }, h { 4, -5, 1 };
    // Both ends lie on x + y = -1, which misses the corner (0, 0), although the segment's bounding
    // box overlaps the rectangle.
    EXPECT_FALSE(ClipSegmentToRect(g, h, 0, 0, 10, 10));
    EXPECT_FLOAT_EQ(g.x, -5);
    EXPECT_FLOAT_EQ(h.y, -5);
}

TEST(GlyphClip, HalfOutsideSquareGivesOneOpenPiece)
{
    CGlyphSeg square;
    square.m_color = 0x123456;
    square.AddRectangle(0, 0, 10, 10);
    square.AddEnd();
    // The top side enters at (5, 0), the corners (10, 0) and (10, 10) are inside, and the bottom
    // side leaves at (5, 10).
    std::unique_ptr<CGlyphSeg> clipped = ClipGlyphToRect(&square, 5, -5, 20, 20);
    ASSERT_TRUE(clipped);
    // A move on the edge, the inside corners and the exit on the edge, which ends the piece.
    EXPECT_EQ(Flags(*clipped), "11 01 01 21 FF ");
    EXPECT_FLOAT_EQ(clipped->Points()[0].x, 5);
    EXPECT_FLOAT_EQ(clipped->Points()[0].y, 0);
    EXPECT_FLOAT_EQ(clipped->Points()[3].x, 5);
    EXPECT_FLOAT_EQ(clipped->Points()[3].y, 10);
    EXPECT_EQ(clipped->m_color, 0x123456u);
    // The source is untouched.
    EXPECT_EQ(Flags(square), "11 01 01 01 41 FF ");
}

TEST(GlyphClip, APieceEndingAtAClosingPointIsOpen)
{
    // The contour starts inside, leaves and comes back to close: two open pieces, neither of
    // which may carry the closing flag (the plotter would overcut it).
    CGlyphSeg square;
    square.AddRectangle(2, 2, 20, 8);
    square.AddEnd();
    // The first piece runs from (2, 2) to the exit at (10, 2). The second enters at (10, 8),
    // passes (2, 8) and ends at (2, 2) with 21 in place of the source's 41.
    std::unique_ptr<CGlyphSeg> clipped = ClipGlyphToRect(&square, 0, 0, 10, 10);
    ASSERT_TRUE(clipped);
    EXPECT_EQ(Flags(*clipped), "11 21 11 01 21 FF ");
}

TEST(GlyphClip, WholeContoursKeepTheirFlagsAndOthersGo)
{
    CGlyphSeg glyph;
    glyph.AddRectangle(2, 2, 4, 4);
    glyph.AddRawPoint(OutlinePoint { 0, 0, OF_PEN_COLOR });
    // Outside, though its box overlaps the rectangle at a corner.
    glyph.AddPoint(9, 12, OF_MOVE);
    glyph.AddPoint(12, 9, OF_ONCURVE);
    // The slanted side lies on x + y = 21 and the corner (10, 10) sums to 20, so the triangle just
    // misses the rectangle.
    glyph.AddPoint(12, 12, OF_CLOSE_POINT);
    glyph.AddEnd();
    std::unique_ptr<CGlyphSeg> clipped = ClipGlyphToRect(&glyph, 0, 0, 10, 10);
    ASSERT_TRUE(clipped);
    EXPECT_EQ(Flags(*clipped), "11 01 01 01 41 81 FF ");

    CGlyphSeg outside;
    outside.AddPoint(9, 12, OF_MOVE);
    outside.AddPoint(12, 9, OF_ONCURVE);
    outside.AddPoint(12, 12, OF_CLOSE_POINT);
    outside.AddEnd();
    EXPECT_EQ(ClipGlyphToRect(&outside, 0, 0, 10, 10), nullptr);

    CSeg notAGlyph;
    EXPECT_EQ(ClipGlyphToRect(&notAGlyph, 0, 0, 10, 10), nullptr);
    EXPECT_EQ(ClipGlyphToRect(nullptr, 0, 0, 10, 10), nullptr);
}

TEST(GlyphClip, LeavingThroughTheTopAddsOnlyTheExit)
{
    CGlyphSeg glyph;
    glyph.AddPoint(5, 5, OF_MOVE);
    glyph.AddPoint(5, -5, OF_OPEN_POINT);
    glyph.AddEnd();
    std::unique_ptr<CGlyphSeg> clipped = ClipGlyphToRect(&glyph, 0, 0, 10, 10);
    ASSERT_TRUE(clipped);
    EXPECT_EQ(Flags(*clipped), "11 21 FF ");
    EXPECT_FLOAT_EQ(clipped->Points()[1].y, 0);
}

TEST(GlyphClip, ACurveLeavingContinuesItsSubpath)
{
    CGlyphSeg glyph;
    glyph.AddPoint(5, 5, OF_MOVE);
    glyph.AddPoint(8, 5, OF_CONTROL);
    glyph.AddPoint(14, 5, OF_CONTROL);
    glyph.AddPoint(18, 5, OF_OPEN_POINT);
    glyph.AddEnd();
    std::unique_ptr<CGlyphSeg> clipped = ClipGlyphToRect(&glyph, 0, 0, 10, 10);
    ASSERT_TRUE(clipped);
    // The control points stay with the shortened curve, whose end moves from x = 18 to the edge at
    // 10.
    EXPECT_EQ(Flags(*clipped), "11 00 00 01 FF ");
    EXPECT_NEAR(clipped->Points()[3].x, 10, 1e-3);
}

#ifdef QVX_HAVE_GEOS

namespace {

// Owns one GEOS context for its lifetime. Hand on the handle obtained with *, not a copy of the
// object, which would finish the same context twice.
class Geos {
public:
    Geos()
        : m_handle(GEOS_init_r())
    {
    }
    ~Geos() { GEOS_finish_r(m_handle); }
    GEOSContextHandle_t operator*() const { return m_handle; }

private:
    GEOSContextHandle_t m_handle;
};

GEOSGeometry* MakeLineString(GEOSContextHandle_t h, const std::vector<Pt>& line)
{
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(line.size()), 2);
    for (size_t k = 0; k < line.size(); ++k)
        GEOSCoordSeq_setXY_r(h, seq, static_cast<unsigned>(k), line[k].x, line[k].y);
    // The line string takes over the coordinate sequence, so the caller destroys just the returned
    // geometry.
    return GEOSGeom_createLineString_r(h, seq);
}

// Length of the parts of the polylines inside the rectangle, by GEOS.
double GeosClippedLength(
    GEOSContextHandle_t h, const std::vector<std::vector<Pt>>& lines, float l, float t, float r, float b)
{
    GEOSGeometry* rect = GEOSGeom_createRectangle_r(h, l, t, r, b);
    double total = 0;
    for (const auto& line : lines) {
        if (line.size() < 2)
            continue;
        // Each subpath is intersected on its own, so stretches shared by two subpaths count twice,
        // as they do in Length.
        GEOSGeometry* g = MakeLineString(h, line);
        GEOSGeometry* inside = GEOSIntersection_r(h, g, rect);
        double len = 0;
        if (inside && GEOSLength_r(h, inside, &len))
            total += len;
        if (inside)
            GEOSGeom_destroy_r(h, inside);
        GEOSGeom_destroy_r(h, g);
    }
    GEOSGeom_destroy_r(h, rect);
    return total;
}

} // namespace

TEST(GlyphClip, RandomOutlinesAgreeWithGeos)
{
    Geos geos;
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<float> coord(0, 100);
    std::uniform_int_distribution<int> vertices(3, 9);
    std::uniform_int_distribution<int> contours(1, 3);
    std::bernoulli_distribution curved(0.4);
    int compared = 0;
    for (int trial = 0; trial < 300; ++trial) {
        CGlyphSeg glyph;
        const int nContours = contours(rng);
        for (int c = 0; c < nContours; ++c) {
            const int nv = vertices(rng);
            const float sx = coord(rng), sy = coord(rng);
            glyph.AddPoint(sx, sy, OF_MOVE);
            for (int v = 1; v <= nv; ++v) {
                // The last segment returns to the exact start, so nv = 3 gives two free corners
                // and a closing point.
                const bool last = v == nv;
                const float x = last ? sx : coord(rng);
                const float y = last ? sy : coord(rng);
                if (curved(rng)) {
                    glyph.AddPoint(coord(rng), coord(rng), OF_CONTROL);
                    glyph.AddPoint(coord(rng), coord(rng), OF_CONTROL);
                }
                glyph.AddPoint(x, y, last ? OF_CLOSE_POINT : OF_ONCURVE);
            }
        }
        glyph.AddEnd();

        float l = coord(rng), r = coord(rng), t = coord(rng), b = coord(rng);
        if (l > r)
            std::swap(l, r);
        if (t > b)
            std::swap(t, b);
        if (r - l < 1 || b - t < 1)
            continue;

        const double expected = GeosClippedLength(*geos, Flatten(glyph), l, t, r, b);
        std::unique_ptr<CGlyphSeg> clipped = ClipGlyphToRect(&glyph, l, t, r, b);
        // Null counts as length 0, so GEOS must also find next to nothing inside.
        const double actual = clipped ? Length(Flatten(*clipped)) : 0;
        EXPECT_NEAR(actual, expected, 0.02 + 2e-3 * expected) << "trial " << trial;
        if (clipped) {
            // Every piece lies in the rectangle and starts with a move.
            const OutlinePoint* p = clipped->Points();
            // The mask keeps the start, open-end and closing bits, so a piece beginning with 21 or
            // 41 fails.
            EXPECT_EQ(p[0].flag & 0x70, OF_START) << "trial " << trial;
            for (int32_t i = 0; i < clipped->Count() && p[i].flag != OF_END; ++i)
                if (IsOnCurve(p[i].flag)) {
                    EXPECT_GE(p[i].x, l - 1e-3f);
                    EXPECT_LE(p[i].x, r + 1e-3f);
                    EXPECT_GE(p[i].y, t - 1e-3f);
                    EXPECT_LE(p[i].y, b + 1e-3f);
                }
        }
        ++compared;
    }
    // Thin rectangles are skipped above; this keeps the test from passing with hardly any
    // comparisons made.
    EXPECT_GT(compared, 200);
}

#else

TEST(GlyphClip, RandomOutlinesAgreeWithGeos)
{
    GTEST_SKIP() << "GEOS is not installed";
}

#endif
