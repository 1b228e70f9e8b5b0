#include <gtest/gtest.h>

#include <QPainterPath>
#include <cmath>
#include <vector>

#include "model/Bezier.h"

namespace {

// Every test leaves the shared table as it found it.
class BezierTest : public ::testing::Test {
protected:
    void SetUp() override { m_saved = g_BezierTable.N; }
    void TearDown() override { g_BezierTable.SetSteps(m_saved); }

private:
    int m_saved = 0;
};

QPainterPath ToQt(const CBezier& b)
{
    QPainterPath p;
    p.moveTo(b.P[0].x, b.P[0].y);
    p.cubicTo(b.P[1].x, b.P[1].y, b.P[2].x, b.P[2].y, b.P[3].x, b.P[3].y);
    return p;
}

const CBezier kCurves[] = {
    { { 0, 0 }, { 10, 0 }, { 20, 10 }, { 30, 10 } }, // gentle S
    { { 0, 0 }, { 0, 50 }, { 50, 50 }, { 50, 0 } }, // arch
    { { 0, 0 }, { 100, 100 }, { -50, 100 }, { 50, 0 } }, // loop-like sweep
    { { 5, 5 }, { 5, 5 }, { 25, 5 }, { 25, 5 } }, // straight with coincident handles
    { { 0, 0 }, { 10, 20 }, { 20, -20 }, { 30, 0 } }, // wiggle
};

// QPainterPath measures by subdividing to an absolute flatness of about 0.01 units, so the
// curves are a few tens of units long and the tolerances relative.
} // namespace

TEST_F(BezierTest, TableSteps)
{
    EXPECT_EQ(g_BezierTable.SetSteps(0), 1);
    EXPECT_FLOAT_EQ(g_BezierTable.weights[0][3], 1); // row 0 at t = 1
    EXPECT_FLOAT_EQ(g_BezierTable.weights[0][0], 0);
    EXPECT_FLOAT_EQ(g_BezierTable.weights[1][3], 8); // row 1 at t = 2
    EXPECT_FLOAT_EQ(g_BezierTable.weights[1][0], -1);
    EXPECT_EQ(g_BezierTable.SetSteps(250), 100);
    EXPECT_EQ(g_BezierTable.SetSteps(-3), 1);

    // The start-up table (built by the compiler) equals one built at run time.
    CBezierTable runtime(1);
    volatile int hundred = 100;
    runtime.SetSteps(hundred);
    g_BezierTable.SetSteps(100);
    for (int k = 0; k <= 100; ++k)
        for (int j = 0; j < 4; ++j)
            ASSERT_EQ(runtime.weights[k][j], g_BezierTable.weights[k][j]) << k << " " << j;
    EXPECT_NEAR(g_BezierTable.weights[99][3], 1, 1e-5); // row N - 1 is t = 1
}

TEST_F(BezierTest, LengthAndPointsAtDistanceAgreeWithQPainterPath)
{
    g_BezierTable.SetSteps(100);
    for (const CBezier& b : kCurves) {
        const QPainterPath qp = ToQt(b);
        const double qlen = qp.length();
        const float len = b.GetLength(100);
        // Chords of 100 steps fall short of the arc by under 0.01 %; QPainterPath's own
        // estimate is off by up to 0.1 % on the wiggle, hence 0.2 %.
        EXPECT_NEAR(len, qlen, qlen * 2e-3) << b.P[1].x;
        // 20 samples: coarser, within 1 %.
        EXPECT_NEAR(b.GetLength(20), qlen, qlen * 1e-2);

        for (double frac : { 0.1, 0.25, 0.5, 0.8, 0.97 }) {
            const float d = static_cast<float>(qlen * frac);
            FloatPoint p {};
            b.PointAtDistance(p, d, len, 100);
            const QPointF q = qp.pointAtPercent(qp.percentAtLength(d));
            // The answer is the first sample reaching the distance: off by at most one step,
            // whose chord here is below 2 % of the length.
            EXPECT_NEAR(p.x, q.x(), qlen * 0.02) << frac;
            EXPECT_NEAR(p.y, q.y(), qlen * 0.02) << frac;
        }
    }
}

TEST_F(BezierTest, PointAtDistanceEnds)
{
    const CBezier& b = kCurves[1];
    const float len = b.GetLength(100);
    FloatPoint p { 7, 7 };
    b.PointAtDistance(p, 5, 0, 100); // no length: output untouched
    EXPECT_EQ(p.x, 7);
    EXPECT_EQ(p.y, 7);
    b.PointAtDistance(p, len * 1.5f, len, 100); // beyond the end: the end, not the origin
    EXPECT_EQ(p.x, 50);
    EXPECT_EQ(p.y, 0);
    b.PointAtDistance(p, len, len, 100);
    EXPECT_EQ(p.x, 50);
    b.PointAtDistance(p, -1, len, 100);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
}

TEST_F(BezierTest, SplitAndSubSegment)
{
    const CBezier& b = kCurves[2];
    CBezier first, second;
    b.Split(0.3f, first, second);
    FloatPoint m = b.PointAt(0.3f);
    EXPECT_NEAR(first.P[3].x, m.x, 1e-4);
    EXPECT_EQ(first.P[3].x, second.P[0].x);
    EXPECT_NEAR(first.PointAt(0.5f).x, b.PointAt(0.15f).x, 1e-3);
    FloatPoint piece[4];
    b.SubSegment(0.6f, 0.2f, piece);
    CBezier sub(piece[0], piece[1], piece[2], piece[3]);
    for (float u : { 0.0f, 0.25f, 0.5f, 1.0f }) {
        FloatPoint a = sub.PointAt(u), c = b.PointAt(0.2f + 0.4f * u);
        EXPECT_NEAR(a.x, c.x, 1e-3);
        EXPECT_NEAR(a.y, c.y, 1e-3);
    }
    EXPECT_EQ(b.PointAt(0).x, b.P[0].x);
    EXPECT_EQ(b.PointAt(1).y, b.P[3].y);
}

TEST_F(BezierTest, HitLineSegment)
{
    struct Case {
        float x1, y1, x2, y2, px, py;
        double tol;
        float result, outX, outY;
    } cases[] = {
        { 0, 0, 10, 0, 0, 0, 1, 0, 0, 0 }, // on the first end: a hit at 0
        { 0, 0, 10, 0, 5, 0.5f, 1, 0.5f, 5, 0 }, // horizontal: moved onto the line
        { 0, 0, 0, 10, 0.5f, 2, 1, 0.2f, 0, 2 }, // vertical
        { 0, 0, 10, 10, 5, 5, 1, 0.5f, 5, 5 },
        { 0, 0, 10, 0, 5, 1, 1, -1, 5, 1 }, // distance equal to the tolerance: a miss
        { 0, 0, 10, 0, 12, 0, 1, -1, 12, 0 }, // beyond the end
        { 3, 3, 3, 3, 3.5f, 3, 1, 0, 3, 3 }, // no length: a hit on its point
        { 3, 3, 3, 3, 5, 3, 1, -1, 5, 3 },
    };
    for (const Case& c : cases) {
        FloatPoint p { c.px, c.py };
        EXPECT_NEAR(HitLineSegment(c.x1, c.y1, c.x2, c.y2, p, c.tol), c.result, 1e-6) << c.px << "," << c.py;
        EXPECT_NEAR(p.x, c.outX, 1e-6);
        EXPECT_NEAR(p.y, c.outY, 1e-6);
    }
}

TEST_F(BezierTest, NearestPoint)
{
    g_BezierTable.SetSteps(100);
    CBezier b = kCurves[1];
    FloatPoint on = b.PointAt(0.37f);
    FloatPoint p { on.x + 0.2f, on.y };
    const float t = b.NearestPoint(p, 1);
    EXPECT_NEAR(t, 0.37f, 0.02f);
    EXPECT_NEAR(p.x, on.x, 0.5f);
    FloatPoint far { 100, 100 };
    EXPECT_EQ(b.NearestPoint(far, 1), -1);
    FloatPoint aside { 25, 20 }; // inside the control box, away from the curve
    EXPECT_EQ(b.NearestPoint(aside, 1), -1);

    // A curve well below one unit in size: the search must not tie on whole units and drift.
    CBezier tiny({ 0, 0 }, { 0.1f, 0 }, { 0.2f, 0 }, { 0.3f, 0 });
    FloatPoint q { 0.09f, 0.001f };
    const float tt = tiny.NearestPoint(q, 0.01f);
    EXPECT_NEAR(tt, 0.3f, 0.01f);
    EXPECT_NEAR(q.x, 0.09f, 0.003f);
    EXPECT_NEAR(tiny.RefineNearest(0.27f, 0, 0.8f, 1.0f), 0.9f, 0.01f);
}

TEST_F(BezierTest, FindCurveCrossings)
{
    // x(t) of this curve goes 0 -> up -> down -> 10: the line x = 4 is met three times.
    CBezier wave({ 0, 0 }, { 30, 1 }, { -20, 2 }, { 10, 3 });
    float t[4] = { 1, 1, 1, 1 };
    EXPECT_EQ(FindCurveCrossings(1, 0, 4, wave, t), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(t[i], 0);
        EXPECT_LT(t[i], 1);
        EXPECT_NEAR(wave.PointAt(t[i]).x, 4, 1e-4) << i;
        if (i > 0)
            EXPECT_GT(t[i], t[i - 1]);
    }
    EXPECT_EQ(t[3], 1);

    // A crossing exactly at a step point (t = 0.0001, where f is exactly 0) is found.
    CBezier line({ 0, 0 }, { 3333.3333f, 0 }, { 6666.6665f, 0 }, { 10000, 0 });
    float s[4] = { 1, 1, 1, 1 };
    EXPECT_EQ(FindCurveCrossings(1, 0, 1, line, s), 1);
    EXPECT_FLOAT_EQ(s[0], 0.0001f);

    // A curve lying on the line reports no more than a cubic can have.
    float z[4] = { 1, 1, 1, 1 };
    CBezier flat({ 0, 5 }, { 1, 5 }, { 2, 5 }, { 3, 5 });
    EXPECT_LE(FindCurveCrossings(0, 1, 5, flat, z), 3);
    EXPECT_EQ(z[3], 1);
}

TEST_F(BezierTest, InsertSortedParameter)
{
    float a[5] = { 0, 0.5f, 1, 10, 10 };
    InsertSortedParameter(a, 0.5f, 5);
    EXPECT_EQ(std::vector<float>(a, a + 5), (std::vector<float> { 0, 0.5f, 0.5f, 1, 10 }));
    InsertSortedParameter(a, 20, 5); // above all: nothing
    EXPECT_EQ(a[4], 10);
    InsertSortedParameter(a, 0.7f, 5); // the last falls off
    EXPECT_EQ(std::vector<float>(a, a + 5), (std::vector<float> { 0, 0.5f, 0.5f, 0.7f, 1 }));
}

TEST_F(BezierTest, ClipToRect)
{
    std::vector<FloatPoint> out;
    CBezier inside({ 1, 1 }, { 2, 5 }, { 5, 5 }, { 8, 1 });
    ASSERT_EQ(inside.ClipToRect(0, 0, 10, 10, out), 1);
    ASSERT_EQ(out.size(), 5u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(out[i].x, inside.P[i].x);
        EXPECT_EQ(out[i].y, inside.P[i].y);
    }
    EXPECT_EQ(out[4].x, kClipTerminator);

    out.clear();
    CBezier beside({ 20, 20 }, { 21, 21 }, { 22, 21 }, { 23, 20 });
    EXPECT_EQ(beside.ClipToRect(0, 0, 10, 10, out), 0);
    EXPECT_TRUE(out.empty());

    // Crossing the right edge once: one piece from the crossing to the inside end.
    out.clear();
    CBezier across({ 15, 5 }, { 12, 5 }, { 8, 5 }, { 5, 5 });
    ASSERT_EQ(across.ClipToRect(0, 0, 10, 10, out), 1);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_NEAR(out[0].x, 10, 1e-3);
    EXPECT_EQ(out[3].x, 5);

    // A curve meeting the edge lines more than eight times: every inside run is kept.
    out.clear();
    CBezier wave({ 0, 0 }, { 30, 25 }, { -20, -15 }, { 10, 10 });
    ASSERT_EQ(wave.ClipToRect(4, 3, 6, 7, out), 1);
    int runs = 0;
    bool was = false;
    for (int i = 0; i <= 100000; ++i) {
        FloatPoint p = wave.PointAt(i / 100000.0f);
        const bool in = p.x >= 4 && p.x <= 6 && p.y >= 3 && p.y <= 7;
        runs += in && !was;
        was = in;
    }
    EXPECT_GE(runs, 3);
    ASSERT_EQ(out.size(), 4u * runs + 1);
    for (size_t i = 0; i + 1 < out.size(); i += 4)
        for (size_t j : { i, i + 3 }) {
            EXPECT_GE(out[j].x, 4 - 1e-3);
            EXPECT_LE(out[j].x, 6 + 1e-3);
            EXPECT_GE(out[j].y, 3 - 1e-3);
            EXPECT_LE(out[j].y, 7 + 1e-3);
        }
}
