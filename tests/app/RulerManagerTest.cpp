#include <gtest/gtest.h>

#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <cmath>
#include <vector>

#include "RulerFixture.h"
#include "platform/DeviceContext.h"

namespace {

QTransform ToQt(const CMatrix& m)
{
    // Both take points as row vectors: x' = m11 x + m21 y + m31.
    return QTransform(m.m11, m.m12, m.m21, m.m22, m.m31, m.m32);
}

bool IsFinite(const CMatrix& m)
{
    for (float v : { m.m11, m.m12, m.m21, m.m22, m.m31, m.m32 })
        if (!std::isfinite(v))
            return false;
    return true;
}

// The ruler's picture as it paints it, and the ticks it drew.
int PaintRuler(CRuler& ruler, Bitmap& out)
{
    out.Resize(std::max(1, ruler.width()), std::max(1, ruler.height()), 0xC0C0C0);
    DeviceContext dc(out);
    return ruler.Paint(dc);
}

} // namespace

TEST(RulerManager, ShowsTheRectangleCentredRightOfAndBelowTheRulers)
{
    struct Case {
        int width, height;
        CFloatRect rect;
        float scale;
        float originX, originY;
        int step;
    };
    const Case cases[] = {
        { 1015, 715, { 0, 0, 1000, 500 }, 1.0f, 0, -100, 10 }, // taller area: centred vertically
        { 415, 315, { -10, -10, 190, 140 }, 0.5f, -10, -10, 10 }, // exact fit; step 1 would be 2 px
        { 415, 315, { 0, 0, 1600, 100 }, 4.0f, 0, -550, 100 }, // step 10 would be 2.5 px
        { 415, 315, { 0, 0, 8, 6 }, 0.02f, 0, 0, 1 }, // 0.02 is the finest scale
        { 415, 315, { 50, 50, 50, 50 }, 0.02f, 46, 47, 1 }, // nothing to show: finest scale, centred
    };
    for (const Case& c : cases) {
        RulerView v(c.width, c.height);
        CRulerManager& m = v.Manager();
        EXPECT_FLOAT_EQ(m.ShowRect(c.rect), c.scale);
        EXPECT_FLOAT_EQ(m.GetScale(), c.scale);
        EXPECT_EQ(*m.ScalePointer(), static_cast<double>(c.scale));
        FloatPoint origin;
        m.GetOrigin(&origin);
        EXPECT_NEAR(origin.x, c.originX, 1e-4);
        EXPECT_NEAR(origin.y, c.originY, 1e-4);
        EXPECT_EQ(m.GetLabelStep(), c.step);

        // Through the matrix the rectangle's centre is the centre of the area beside the
        // rulers, the origin is at pixel (15, 15) and pixels map back through the inverse.
        ASSERT_TRUE(m.GetViewMatrix());
        const QTransform t = ToQt(*m.GetViewMatrix());
        const QPointF centre
            = t.map(QPointF((c.rect.left + c.rect.right) / 2, (c.rect.top + c.rect.bottom) / 2));
        EXPECT_NEAR(centre.x(), (15 + c.width) / 2.0, 1e-2);
        EXPECT_NEAR(centre.y(), (15 + c.height) / 2.0, 1e-2);
        for (const DevicePoint p :
            { DevicePoint { 15, 15 }, DevicePoint { 200, 120 }, DevicePoint { 0, 300 } }) {
            const QPointF expected = t.inverted().map(QPointF(p.x, p.y));
            const FloatPoint doc = m.DeviceToDoc(p);
            EXPECT_NEAR(doc.x, expected.x(), 1e-3);
            EXPECT_NEAR(doc.y, expected.y(), 1e-3);
        }
        // The view serves the same matrix.
        ASSERT_TRUE(v.View().GetViewMatrix());
        EXPECT_EQ(*v.View().GetViewMatrix(), *m.GetViewMatrix());
    }
    // No rectangle: nothing changes.
    RulerView v(415, 315);
    v.Manager().ShowRect({ -10, -10, 190, 140 });
    const CMatrix before = *v.Manager().GetViewMatrix();
    EXPECT_EQ(v.Manager().SetVisibleRect(nullptr), 1.0f);
    EXPECT_EQ(*v.Manager().GetViewMatrix(), before);
    EXPECT_EQ(v.Manager().GetScale(), 0.5f);
}

TEST(RulerManager, ScrollingMovesThePictureByWholePixels)
{
    RulerView v(415, 315);
    CRulerManager& m = v.Manager();
    m.ShowRect({ -10, -10, 190, 140 });
    struct Case {
        int dx, dy;
    };
    const Case cases[] = { { 40, 0 }, { 0, -25 }, { -7, 13 } };
    const QPointF samples[] = { { 0, 0 }, { 82.5, 132.5 }, { -300, 1000 } };
    for (const Case& c : cases) {
        const QTransform before = ToQt(*m.GetViewMatrix());
        FloatPoint o0;
        m.GetOrigin(&o0);
        m.Scroll(c.dx, c.dy);
        const QTransform after = ToQt(*m.GetViewMatrix());
        for (const QPointF& p : samples) {
            EXPECT_NEAR(after.map(p).x(), before.map(p).x() + c.dx, 1e-3);
            EXPECT_NEAR(after.map(p).y(), before.map(p).y() + c.dy, 1e-3);
        }
        FloatPoint o1;
        m.GetOrigin(&o1);
        // An axis not scrolled stays exactly as it was.
        if (c.dx == 0)
            EXPECT_EQ(o1.x, o0.x);
        if (c.dy == 0)
            EXPECT_EQ(o1.y, o0.y);
        EXPECT_FLOAT_EQ(o1.x, o0.x - c.dx * 0.5f);
        EXPECT_FLOAT_EQ(o1.y, o0.y - c.dy * 0.5f);
        EXPECT_EQ(m.HorzRuler()->Origin(), o1.x);
        EXPECT_EQ(m.VertRuler()->Origin(), o1.y);
    }
}

TEST(RulerManager, RulersLieAlongTheEdgesOnePixelThickerThanTheirWidth)
{
    RulerView v(415, 315);
    v.View().show();
    CRulerManager& m = v.Manager();
    EXPECT_EQ(m.HorzRuler()->geometry(), QRect(15, -1, 400, 16));
    EXPECT_EQ(m.VertRuler()->geometry(), QRect(-1, 15, 16, 300));
    EXPECT_EQ(m.Corner()->geometry(), QRect(0, 0, 15, 15));
    EXPECT_TRUE(m.HorzRuler()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(m.VertRuler()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(m.Corner()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Presses over the rulers are the view's.
    for (const QPoint p : { QPoint(100, 5), QPoint(5, 100), QPoint(5, 5) })
        EXPECT_EQ(v.View().childAt(p), nullptr) << p.x() << "," << p.y();
    v.View().resize(615, 415);
    m.LayoutRulers();
    EXPECT_EQ(m.HorzRuler()->geometry(), QRect(15, -1, 600, 16));
    EXPECT_EQ(m.VertRuler()->geometry(), QRect(-1, 15, 16, 400));
}

TEST(RulerManager, AWindowNoWiderThanTheRulersGivesAFiniteMapping)
{
    for (int size : { 0, 10, 15, 16 }) {
        for (const CFloatRect& rect : { CFloatRect(0, 0, 0, 0), CFloatRect(5, 5, 105, 55) }) {
            RulerView v(size, size);
            const float s = v.Manager().ShowRect(rect);
            EXPECT_TRUE(std::isfinite(s) && s >= 0.02f) << size;
            ASSERT_TRUE(v.Manager().GetViewMatrix());
            EXPECT_TRUE(IsFinite(*v.Manager().GetViewMatrix())) << size;
            FloatPoint origin;
            v.Manager().GetOrigin(&origin);
            EXPECT_TRUE(std::isfinite(origin.x) && std::isfinite(origin.y)) << size;
            EXPECT_GT(v.Manager().GetLabelStep(), 0) << size;
        }
    }
}

TEST(RulerManager, EveryScaleHasATickStepAndPaintingEnds)
{
    // Rulers made and never scaled paint their frame and no ticks.
    {
        RulerView v(415, 315);
        Bitmap picture;
        EXPECT_EQ(PaintRuler(*v.Manager().HorzRuler(), picture), 0);
    }
    // Scales from the finest to far beyond the ladder's top, including 100,000 to 1,000,000,
    // each the first a new view shows.
    std::vector<double> widths;
    for (double w = 1; w <= 1e13; w *= 1.7)
        widths.push_back(w);
    for (double w : { 4e7, 1e8, 2e8, 3.99e8, 4e8, 4.0001e8 }) // scales 1e5 .. 1e6 on 400 pixels
        widths.push_back(w);
    for (double w : widths) {
        RulerView v(415, 315);
        CRulerManager& m = v.Manager();
        const float s = m.ShowRect(CFloatRect(0, 0, static_cast<float>(w), 1));
        const int step = m.GetLabelStep();
        // A positive step not below the scale: small ticks at least one pixel apart.
        ASSERT_GT(step, 0) << w;
        ASSERT_GE(static_cast<float>(step), s) << w;
        EXPECT_GE(static_cast<float>(step) / s, 3.0f) << w;
        Bitmap picture;
        const int ticks = PaintRuler(*m.HorzRuler(), picture);
        EXPECT_LE(ticks, 400 / 3 + 2) << w;
        EXPECT_GE(ticks, 1) << w;
    }
}

TEST(RulerManager, TicksStayInStepFarFromTheZeroPoint)
{
    // At 0.5 millimetres per pixel small ticks come every 10 mm, 20 pixels. A running float
    // position would be off by some pixels per tick this far out, or stop moving at all.
    for (float far : { 0.0f, 1.0e8f, -1.0e8f }) {
        RulerView v(415, 315);
        CRulerManager& m = v.Manager();
        m.ShowRect({ far, 0, far + 200, 150 });
        FloatPoint origin;
        m.GetOrigin(&origin);
        ASSERT_EQ(origin.x, far);
        Bitmap picture;
        EXPECT_EQ(PaintRuler(*m.HorzRuler(), picture), 20) << far;
        // Every tick, small or not, reaches row 14.
        for (int j = 0; j < 20; ++j)
            EXPECT_EQ(picture.Pixel(20 * j, 14), 0x000000u) << far << " tick " << j;
    }
}

TEST(RulerManager, CursorMarksDrawnTwiceRestoreTheRuler)
{
    RulerView v(415, 315);
    CRulerManager& m = v.Manager();
    m.ShowRect({ -10, -10, 190, 140 });
    m.UpdateRulers();
    CRuler* rulers[] = { m.HorzRuler(), m.VertRuler() };
    // Before the first mouse move the mark lies far outside: the rulers show no red.
    std::vector<Bitmap> clean;
    for (CRuler* r : rulers) {
        EXPECT_EQ(r->CursorMark(), -99999.0f);
        clean.push_back(r->BackBuffer());
    }
    m.SetCursorMarks(40, 60); // pixels 100 and 140 along the rulers
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(rulers[i]->BackBuffer().SamePixels(clean[i])) << i;
        const int along = i == 0 ? (40 + 10) * 2 : (60 + 10) * 2;
        const auto at = [&](const Bitmap& b) { return i == 0 ? b.Pixel(along, 2) : b.Pixel(2, along); };
        // The red pen drawn with not-exclusive-or over the face.
        EXPECT_EQ(at(rulers[i]->BackBuffer()), ~(0xFF0000u ^ at(clean[i])) & 0xFFFFFFu) << i;
    }
    const Bitmap marked = m.HorzRuler()->BackBuffer();
    // Drawing the mark twice leaves the ruler as it was.
    m.HorzRuler()->DrawCursorMark(nullptr, 40);
    EXPECT_TRUE(m.HorzRuler()->BackBuffer().SamePixels(clean[0]));
    m.HorzRuler()->DrawCursorMark(nullptr, 40);
    EXPECT_TRUE(m.HorzRuler()->BackBuffer().SamePixels(marked));
    // A repaint draws the stored mark once more.
    m.InvalidateRulers(true);
    m.UpdateRulers();
    EXPECT_TRUE(m.HorzRuler()->BackBuffer().SamePixels(marked));
    // Moving the mark away and back restores the marked picture; moving it off restores the
    // clean one.
    m.SetCursorMarks(90, 10);
    m.SetCursorMarks(40, 60);
    EXPECT_TRUE(m.HorzRuler()->BackBuffer().SamePixels(marked));
    m.SetCursorMarks(-99999.0f, -99999.0f);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(rulers[i]->BackBuffer().SamePixels(clean[i])) << i;
}
