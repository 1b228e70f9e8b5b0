/*
 * Checks the contours produced by the polygon and rectangle builders, point by point. The helpers
 * copy a glyph's entries, terminator included, into a vector, and the tests compare coordinates,
 * flags and entry counts with values worked out by hand. Refused corner counts must give a null
 * glyph.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/GlyphSeg.h"
#include "model/PolygonBuilders.h"

namespace {

std::vector<OutlinePoint> PointsOf(const CGlyphSeg& glyph)
{
    std::vector<OutlinePoint> out;
    for (int32_t i = 0; i < glyph.Count(); ++i)
        out.push_back(glyph.Points()[i]);
    return out;
}

// The expected list leaves out the terminator, which is checked separately, hence the + 1.
// Coordinates are compared exactly, which suits corners that are passed through without
// trigonometry.
void ExpectContour(const CGlyphSeg& glyph, const std::vector<OutlinePoint>& expected)
{
    const std::vector<OutlinePoint> got = PointsOf(glyph);
    ASSERT_EQ(got.size(), expected.size() + 1);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(got[i].x, expected[i].x) << i;
        EXPECT_EQ(got[i].y, expected[i].y) << i;
        EXPECT_EQ(got[i].flag, expected[i].flag) << i;
    }
    EXPECT_EQ(got.back().flag, OF_END);
}

} // namespace

TEST(PolygonBuilders, PolygonHasItsCornersAndClosesOnTheFirst)
{
    std::unique_ptr<CGlyphSeg> pentagon = MakePolygonGlyph(50, 50, 10, 1.5707964f, 5, 0);
    ASSERT_NE(pentagon, nullptr);
    const std::vector<OutlinePoint> p = PointsOf(*pentagon);
    // Five corners, the repeated first corner that closes the contour, and the end entry make
    // seven.
    ASSERT_EQ(p.size(), 7u);
    const uint8_t flags[6] = { 0x11, 1, 1, 1, 1, 0x41 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(p[i].flag, flags[i]);
    EXPECT_NEAR(p[0].x, 50, 1e-5);
    EXPECT_NEAR(p[0].y, 40, 1e-5); // straight up on the page
    EXPECT_NEAR(p[5].x, p[0].x, 1e-4);
    EXPECT_NEAR(p[5].y, p[0].y, 1e-4);
    EXPECT_EQ(p[6].flag, OF_END);
    EXPECT_TRUE(pentagon->m_matrix.IsIdentity());
    EXPECT_NEAR(pentagon->m_box.top, 40, 1e-5);

    // An inner radius of 4 doubles the corners to ten, alternating between the radii. Index 10
    // repeats the first corner and so lies on the outer radius again.
    std::unique_ptr<CGlyphSeg> star = MakePolygonGlyph(0, 0, 10, 0, 5, 4);
    const std::vector<OutlinePoint> s = PointsOf(*star);
    ASSERT_EQ(s.size(), 12u);
    for (int i = 0; i <= 10; ++i)
        EXPECT_NEAR(std::hypot(s[i].x, s[i].y), i % 2 ? 4 : 10, 1e-4) << i;

    EXPECT_EQ(MakePolygonGlyph(0, 0, 10, 0, 2, 0), nullptr);
}

TEST(PolygonBuilders, RegularPolygonFitsTheSquareAtTheFirstCorner)
{
    EXPECT_EQ(MakeRegularPolygonGlyph(0, 0, 10, 10, 2, 0, 0), nullptr);
    std::unique_ptr<CGlyphSeg> plain = MakeRegularPolygonGlyph(10, 20, 50, 120, 4, 0, 0);
    ASSERT_NE(plain, nullptr);
    // Side 40: centre (30, 40), radius 20, first corner straight up.
    EXPECT_NEAR(plain->Points()[0].x, 30, 1e-4);
    EXPECT_NEAR(plain->Points()[0].y, 20, 1e-4);
    // Four corners, the closing point and the end entry.
    EXPECT_EQ(plain->Count(), 6);

    std::unique_ptr<CGlyphSeg> ring = MakeRegularPolygonGlyph(10, 20, 50, 120, 4, 5, 0);
    ASSERT_NE(ring, nullptr);
    int starts = 0;
    // The end entry is ruled out first, so that bits it may share with OF_START cannot count as
    // another contour.
    for (const OutlinePoint& r : PointsOf(*ring))
        starts += (r.flag != OF_END && (r.flag & OF_START)) ? 1 : 0;
    EXPECT_EQ(starts, 2);
    // The inner contour's first corner: radius 15 straight up.
    EXPECT_NEAR(ring->Points()[5].y, 25, 1e-4);
}

TEST(PolygonBuilders, RectanglesNormalisedOrAsGiven)
{
    std::unique_ptr<CGlyphSeg> normal = MakeRectangleGlyph(10, 20, 0, 0);
    ExpectContour(*normal, { { 0, 0, 0x11 }, { 10, 0, 1 }, { 10, 20, 1 }, { 0, 20, 1 }, { 0, 0, 0x41 } });
    EXPECT_EQ(normal->m_box, CFloatRect(0, 0, 10, 20));
    // Without sorting, the contour starts at the first corner given and moves along x before y, so
    // swapped corners change its starting point.
    std::unique_ptr<CGlyphSeg> given = MakeRectangleGlyphFromCorners(10, 20, 0, 0);
    ExpectContour(*given, { { 10, 20, 0x11 }, { 0, 20, 1 }, { 0, 0, 1 }, { 10, 0, 1 }, { 10, 20, 0x41 } });
}
