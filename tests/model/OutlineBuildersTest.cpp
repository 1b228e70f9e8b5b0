#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "model/Bezier.h"
#include "model/GlyphSeg.h"
#include "model/OutlineBuilders.h"
#include "model/OutlinePath.h"
#include "platform/Bitmap.h"
#include "platform/DeviceContext.h"

namespace {

constexpr float kPi = 3.1415926f;

std::vector<OutlinePoint> PointsOf(const COutlinePath& p)
{
    return { p.Points(), p.Points() + p.Count() };
}

// The cubic pieces of a path of one subpath: move, then (control, control, on-curve) triples.
std::vector<CBezier> Pieces(const COutlinePath& p)
{
    std::vector<CBezier> pieces;
    const std::vector<OutlinePoint> pts = PointsOf(p);
    for (size_t i = 3; i < pts.size(); ++i)
        if (IsOnCurve(pts[i].flag) && IsControl(pts[i - 1].flag))
            pieces.emplace_back(FloatPoint { pts[i - 3].x, pts[i - 3].y },
                FloatPoint { pts[i - 2].x, pts[i - 2].y }, FloatPoint { pts[i - 1].x, pts[i - 1].y },
                FloatPoint { pts[i].x, pts[i].y });
    return pieces;
}

// Largest relative departure of the path's curves from the circle of radius r about (cx, cy).
double MaxRadialError(const COutlinePath& p, float cx, float cy, float r)
{
    double worst = 0;
    for (const CBezier& b : Pieces(p))
        for (int i = 0; i <= 50; ++i) {
            const FloatPoint q = b.PointAt(i / 50.0f);
            worst = std::max(worst, std::fabs(std::hypot(double(q.x - cx), double(q.y - cy)) / r - 1));
        }
    return worst;
}

void ExpectPoint(const OutlinePoint& p, float x, float y, uint8_t flag, float tol = 1e-4f)
{
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
    EXPECT_EQ(p.flag, flag);
}

std::vector<OutlinePoint> Clicks(std::initializer_list<OutlinePoint> points)
{
    std::vector<OutlinePoint> v(points);
    v.push_back({ 0, 0, OF_END });
    return v;
}

} // namespace

TEST(OutlineBuilders, LerpPair)
{
    float a = 0, b = 0;
    LerpPair(0, 10, 20, a, b, 0.25f);
    EXPECT_FLOAT_EQ(a, 2.5f);
    EXPECT_FLOAT_EQ(b, 17.5f);
}

TEST(OutlineBuilders, Ellipse)
{
    auto p = MakeEllipsePath(0, 0, 20, 10);
    const std::vector<OutlinePoint> pts = PointsOf(*p);
    ASSERT_EQ(pts.size(), 14u);
    ExpectPoint(pts[0], 0, 5, OF_MOVE);
    ExpectPoint(pts[1], 0, 2.235f, OF_CONTROL);
    ExpectPoint(pts[2], 4.47f, 0, OF_CONTROL);
    ExpectPoint(pts[3], 10, 0, OF_ONCURVE);
    ExpectPoint(pts[6], 20, 5, OF_ONCURVE);
    ExpectPoint(pts[9], 10, 10, OF_ONCURVE);
    ExpectPoint(pts[12], 0, 5, OF_CLOSE_POINT);
    EXPECT_EQ(pts[13].flag, OF_END);
    EXPECT_EQ(p->Box(), CFloatRect(0, 0, 20, 10));

    auto circle = MakeEllipsePath(-100, -100, 100, 100);
    EXPECT_LT(MaxRadialError(*circle, 0, 0, 100), 1e-3);

    // Filled on a bitmap it covers the ellipse's area, pi * a * b, within a pixel's rim.
    auto disc = MakeEllipsePath(10, 20, 90, 70);
    Bitmap bmp(100, 100);
    DeviceContext dc(bmp);
    dc.SelectPen(Pen { PS_SOLID, 1, 0 });
    dc.SelectBrush(Brush { BS_SOLID, 0, HS_HORIZONTAL });
    disc->DrawOnDC(dc);
    const double area = kPi * 40 * 25;
    EXPECT_NEAR(bmp.CountPixelsNot(0xFFFFFF), area, 2 * kPi * 40);
    EXPECT_EQ(bmp.Pixel(50, 45), 0u);
    EXPECT_EQ(bmp.Pixel(12, 22), 0xFFFFFFu); // the box's corner lies outside the ellipse
}

TEST(OutlineBuilders, ArcQuarters)
{
    auto q0 = MakeArcPath(0, 0, 20, 10, 0, kPi / 2);
    ASSERT_NE(q0, nullptr);
    std::vector<OutlinePoint> pts = PointsOf(*q0);
    ASSERT_EQ(pts.size(), 5u);
    ExpectPoint(pts[0], 20, 5, OF_MOVE);
    ExpectPoint(pts[1], 20, 5 - 5 * kQuarterArcHandle, OF_CONTROL);
    ExpectPoint(pts[2], 10 + 10 * kQuarterArcHandle, 0, OF_CONTROL);
    ExpectPoint(pts[3], 10, 0, OF_OPEN_POINT);
    EXPECT_EQ(pts[4].flag, OF_END);

    // -pi/2 .. 0 is the quarter from the bottom middle to the right middle.
    auto q3 = MakeArcPath(0, 0, 20, 10, -kPi / 2, 0);
    ASSERT_NE(q3, nullptr);
    pts = PointsOf(*q3);
    ASSERT_EQ(pts.size(), 5u);
    ExpectPoint(pts[0], 10, 10, OF_MOVE);
    ExpectPoint(pts[3], 20, 5, OF_OPEN_POINT);

    EXPECT_EQ(MakeArcPath(0, 0, 20, 10, 1, 1), nullptr);
    EXPECT_EQ(MakeArcPath(0, 0, 20, 10, -kPi, kPi), nullptr); // the same angle after a turn
}

TEST(OutlineBuilders, EveryQuarterOfAnArcLiesOnTheCircle)
{
    // A true circle: each quarter's handles sit k times the radius from their own on-curve
    // point, so the arc is round all the way, not lopsided in three quarters.
    auto full = MakeArcPath(-100, -100, 100, 100, 0, 2 * kPi);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(Pieces(*full).size(), 4u);
    EXPECT_LT(MaxRadialError(*full, 0, 0, 100), 1e-3);

    for (float a0 : { 0.3f, 1.9f, 3.5f, 5.0f, -2.0f })
        for (float span : { 0.2f, 1.0f, 2.5f, 5.5f }) {
            auto arc = MakeArcPath(-50, -50, 50, 50, a0, a0 + span);
            ASSERT_NE(arc, nullptr);
            const std::vector<OutlinePoint> pts = PointsOf(*arc);
            // Starts and ends at the exact points of the two angles.
            EXPECT_NEAR(pts.front().x, 50 * std::cos(a0), 1e-3);
            EXPECT_NEAR(pts.front().y, -50 * std::sin(a0), 1e-3);
            EXPECT_NEAR(pts[pts.size() - 2].x, 50 * std::cos(a0 + span), 1e-3);
            EXPECT_EQ(pts[pts.size() - 2].flag, OF_OPEN_POINT);
            // The parameter follows the angle only roughly inside a quarter: 1 % of the radius.
            EXPECT_LT(MaxRadialError(*arc, 0, 0, 50), 1e-2) << a0 << " " << span;
        }
}

TEST(OutlineBuilders, ArcStartingAtTheEndOfAQuarter)
{
    // The start lies a hair before the end of the first quarter: the first piece is that hair,
    // not the whole quarter arc run again from its end.
    const float q = 1.5707963f;
    for (float f : { 0.99991f, 0.99995f, 0.999993f, 0.9999995f }) {
        auto arc = MakeArcPath(-100, -100, 100, 100, q * f, q + 1);
        ASSERT_NE(arc, nullptr) << f;
        EXPECT_LT(MaxRadialError(*arc, 0, 0, 100), 1e-2) << f;
        for (const OutlinePoint& p : PointsOf(*arc))
            if (p.flag != OF_END)
                EXPECT_LT(p.y, 5) << f; // nothing swings back below the centre line
    }
}

TEST(OutlineBuilders, ArcWithUnusableAngles)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(MakeArcPath(0, 0, 10, 10, nan, 1), nullptr);
    EXPECT_EQ(MakeArcPath(0, 0, 10, 10, 0, nan), nullptr);
    EXPECT_EQ(MakeArcPath(0, 0, 10, 10, -inf, 1), nullptr);
    EXPECT_EQ(MakeArcPath(0, 0, 10, 10, 0, inf), nullptr);
    // Huge angles end, with at most one turn of pieces.
    for (auto [a0, a1] :
        { std::pair { -1e30f, 1.0f }, { 0.0f, 1e30f }, { 1e9f, -1e9f }, { 3e7f, 3e7f + 1 } }) {
        auto arc = MakeArcPath(0, 0, 10, 10, a0, a1);
        if (arc) {
            EXPECT_LE(Pieces(*arc).size(), 5u);
            EXPECT_EQ(PointsOf(*arc).back().flag, OF_END);
        }
    }
    // More than a turn is one turn.
    auto twice = MakeArcPath(-10, -10, 10, 10, 0, 4 * kPi);
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(Pieces(*twice).size(), 4u);
}

TEST(OutlineBuilders, SmoothCurve)
{
    // Start and two clicks, the last open: one piece from the start through the first click.
    std::vector<OutlinePoint> in = Clicks({ { 0, 0, OF_MOVE }, { 30, 30, 1 }, { 60, 0, OF_OPEN_POINT } });
    auto c = MakeSmoothCurvePath(in.data(), static_cast<int32_t>(in.size()));
    std::vector<OutlinePoint> pts = PointsOf(*c);
    ASSERT_EQ(pts.size(), 5u);
    ExpectPoint(pts[0], 0, 0, OF_MOVE);
    ExpectPoint(pts[1], 20, 20, OF_CONTROL);
    ExpectPoint(pts[2], 40, 20, OF_CONTROL);
    ExpectPoint(pts[3], 60, 0, OF_OPEN_POINT);
    EXPECT_EQ(pts[4].flag, OF_END);

    // Three clicks: two pieces, the first ending half way between the first two clicks.
    in = Clicks({ { 0, 0, OF_MOVE }, { 30, 30, 1 }, { 60, 0, 1 }, { 90, 30, OF_OPEN_POINT } });
    c = MakeSmoothCurvePath(in.data(), static_cast<int32_t>(in.size()));
    pts = PointsOf(*c);
    ASSERT_EQ(pts.size(), 8u);
    ExpectPoint(pts[1], 20, 20, OF_CONTROL);
    ExpectPoint(pts[2], 35, 25, OF_CONTROL);
    ExpectPoint(pts[3], 45, 15, OF_ONCURVE);
    ExpectPoint(pts[4], 55, 5, OF_CONTROL);
    ExpectPoint(pts[5], 70, 10, OF_CONTROL);
    ExpectPoint(pts[6], 90, 30, OF_OPEN_POINT);

    // A start and one open end: a straight piece whose second control is the end.
    in = Clicks({ { 0, 0, OF_MOVE }, { 30, 0, OF_OPEN_POINT } });
    c = MakeSmoothCurvePath(in.data(), static_cast<int32_t>(in.size()));
    pts = PointsOf(*c);
    ASSERT_EQ(pts.size(), 5u);
    ExpectPoint(pts[1], 20, 0, OF_CONTROL);
    ExpectPoint(pts[2], 30, 0, OF_CONTROL);
    ExpectPoint(pts[3], 30, 0, OF_OPEN_POINT);

    // A closed subpath ending away from its start returns to the start, still open.
    in = Clicks({ { 0, 0, OF_MOVE }, { 30, 0, 1 }, { 30, 30, OF_CLOSE_POINT } });
    c = MakeSmoothCurvePath(in.data(), static_cast<int32_t>(in.size()));
    pts = PointsOf(*c);
    ExpectPoint(pts[pts.size() - 2], 0, 0, OF_OPEN_POINT);

    // From a path, with a pen colour entry and an end mark without a move (nothing to finish).
    COutlinePath clicked;
    clicked.AddPoint(5, 5, OF_OPEN_POINT);
    clicked.AddPoint(MakePenColorPoint(0xFF));
    clicked.AddPoint(0, 0, OF_MOVE);
    clicked.AddPoint(10, 0, OF_OPEN_POINT);
    clicked.AddEnd();
    c = MakeSmoothCurvePath(clicked);
    pts = PointsOf(*c);
    ASSERT_EQ(pts.size(), 5u);
    ExpectPoint(pts[0], 0, 0, OF_MOVE);
    ExpectPoint(pts[3], 10, 0, OF_OPEN_POINT);
}

TEST(OutlineBuilders, SmoothCurveReplacesTheGlyphBlocksPoints)
{
    CGlyphSeg glyph;
    glyph.AddPoint(0, 0, OF_MOVE);
    glyph.AddPoint(30, 30, OF_ONCURVE);
    glyph.AddPoint(60, 0, OF_OPEN_POINT);
    glyph.AddEnd();
    MakeSmoothCurve(&glyph);
    ASSERT_EQ(glyph.Count(), 5);
    const OutlinePoint* pts = glyph.Points();
    ExpectPoint(pts[1], 20, 20, OF_CONTROL);
    ExpectPoint(pts[3], 60, 0, OF_OPEN_POINT);
    EXPECT_EQ(pts[4].flag, OF_END);

    CGlyphSeg empty;
    MakeSmoothCurve(&empty);  // nothing to smooth
    EXPECT_EQ(empty.Count(), 0);
}
