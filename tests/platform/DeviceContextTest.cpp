/*
 * Draws into small in-memory bitmaps through DeviceContext and judges the result by single pixels,
 * pixel counts or whole-picture comparison. The comparison tests draw the same steps in two ways,
 * once with shared or batched state and once with fresh contexts or single calls, and demand
 * identical pixels. Many use an inverting raster operation, under which anything drawn twice
 * cancels out and so becomes visible as a difference. Contexts often live in an inner scope so
 * that they are finished before the bitmap is read. One further test covers the lockable memory
 * block.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

#include "platform/DeviceContext.h"
#include "platform/MovableMemory.h"

namespace {

// The background of the bitmaps drawn on, so counting the pixels that differ from it measures what
// was drawn.
constexpr ColorValue kWhite = 0xFFFFFF;
constexpr ColorValue kRed = 0xFF0000;

} // namespace

TEST(DeviceContext, FilledEvenOddPathCoversTheRingOnly)
{
    Bitmap bmp(100, 100, kWhite);
    DeviceContext dc(bmp);
    dc.SelectPen(Pen { PS_NULL, 1, 0 });
    dc.SelectBrush(Brush { BS_SOLID, kRed });
    // A ray from (20, 20) leaves through one edge, odd, so it is filled; from (50, 50) it crosses
    // two, even, so it stays white. Both squares run the same way round, so WINDING would fill the
    // hole.
    dc.SetPolyFillMode(ALTERNATE);
    dc.BeginPath();
    const DevicePoint outer[] = { { 10, 10 }, { 90, 10 }, { 90, 90 }, { 10, 90 }, { 10, 10 } };
    const DevicePoint inner[] = { { 30, 30 }, { 70, 30 }, { 70, 70 }, { 30, 70 }, { 30, 30 } };
    dc.Polyline(outer, 5);
    dc.CloseFigure();
    dc.Polyline(inner, 5);
    dc.CloseFigure();
    dc.EndPath();
    dc.FillPath();
    EXPECT_EQ(bmp.Pixel(20, 20), kRed);
    EXPECT_EQ(bmp.Pixel(50, 50), kWhite); // the hole of the even-odd fill
    EXPECT_EQ(bmp.Pixel(5, 5), kWhite);
    // The ring's area, within a pixel row along each edge.
    long covered = bmp.CountPixelsNot(kWhite);
    // 6400 - 1600 = 4800 pixels are expected. The edges are 320 + 160 = 480 pixels long, so
    // rounding along them can shift the count by a few hundred.
    EXPECT_NEAR(covered, 80 * 80 - 40 * 40, 400);
}

TEST(DeviceContext, StrokedBezierPassesThroughItsEnds)
{
    Bitmap bmp(120, 60, kWhite);
    DeviceContext dc(bmp);
    dc.SelectPen(Pen { PS_SOLID, 1, 0 });
    const DevicePoint pts[] = { { 10, 50 }, { 40, 0 }, { 80, 0 }, { 110, 50 } };
    dc.PolyBezier(pts, 4);
    EXPECT_EQ(bmp.Pixel(10, 50), 0u);
    // At t = 1/2, x = (10 + 3 * 40 + 3 * 80 + 110) / 8 = 60.
    EXPECT_EQ(bmp.Pixel(60, 12), 0u); // the curve's top at t = 1/2 is y = 12.5
    // Lies between the curve and the straight line joining its ends, so it would be coloured if
    // the stroke also filled.
    EXPECT_EQ(bmp.Pixel(60, 40), kWhite);
}

TEST(DeviceContext, NotXorFeedbackDrawnTwiceRestoresThePicture)
{
    Bitmap bmp(200, 150, kWhite);
    {
        DeviceContext dc(bmp);
        dc.SelectBrush(Brush { BS_SOLID, 0x3366CC });
        dc.Ellipse(20, 20, 150, 120);
        dc.TextOut(30, 60, "QUORVINX");
    }
    // Copied once the first context is gone, so the copy holds the finished drawing.
    const Bitmap before = bmp;
    for (int pass = 0; pass < 2; ++pass) {
        // Each pass has a context of its own, so the dots must start at the same place both times
        // or some pixels would be inverted only once.
        DeviceContext dc(bmp);
        // The result is NOT (pen XOR pixel), which undoes itself. A black pen turns white to black
        // and back; the green one turns FFFFFF into 00FF00, and 00FF00 into FFFFFF again.
        dc.SetROP2(R2_NOTXORPEN);
        dc.SelectPen(Pen { PS_DOT, 1, 0 });
        dc.SelectBrush(Brush { BS_NULL });
        dc.Rectangle(10, 10, 180, 130);
        dc.SelectPen(Pen { PS_SOLID, 3, 0x00FF00 });
        dc.MoveTo(0, 0);
        dc.LineTo(199, 149);
        dc.LineTo(0, 149);
        const DevicePoint poly[] = { { 50, 5 }, { 120, 140 }, { 190, 5 } };
        dc.Polygon(poly, 3);
        if (pass == 0) {
            // Without this the test would also pass if nothing were drawn at all.
            EXPECT_FALSE(bmp.SamePixels(before));
        }
    }
    EXPECT_TRUE(bmp.SamePixels(before));
}

TEST(DeviceContext, WindowContextReportsTheChangedArea)
{
    Bitmap bmp(100, 100, kWhite);
    DeviceRect reported;
    bool called = false;
    {
        // The callback writes to locals declared outside the scope, and they are read only after
        // the context has ended.
        DeviceContext dc(bmp, [&](const DeviceRect& r) {
            reported = r;
            called = true;
        });
        // The line from (10, 20) to (30, 40) lands on (20, 20) to (40, 40). The reported area is
        // in bitmap coordinates and may be larger, but must contain that.
        dc.SetViewportOrg(10, 0);
        dc.MoveTo(10, 20);
        dc.LineTo(30, 40);
    }
    ASSERT_TRUE(called);
    EXPECT_LE(reported.left, 20);
    EXPECT_GE(reported.right, 40);
    EXPECT_LE(reported.top, 20);
    EXPECT_GE(reported.bottom, 40);
    EXPECT_EQ(bmp.Pixel(25, 25), 0u); // drawn shifted by the origin
}

TEST(DeviceContext, ClipRectangleLimitsDrawing)
{
    Bitmap bmp(50, 50, kWhite);
    DeviceContext dc(bmp);
    // The fill asks for the full width of 50, so the white pixel at x = 40 is the clip's doing.
    dc.IntersectClipRect(0, 0, 25, 50);
    dc.FillRect(DeviceRect { 0, 0, 50, 50 }, Brush { BS_SOLID, kRed });
    EXPECT_EQ(bmp.Pixel(10, 10), kRed);
    EXPECT_EQ(bmp.Pixel(40, 10), kWhite);
}

TEST(MovableMemory, GrowsKeepingContentsAndCountsLocks)
{
    auto mem = MovableMemory::Allocate(4);
    {
        // The lock is counted for the life of this object and given back at the closing brace.
        MemoryLock lock(mem.get());
        lock.Data()[3] = 7;
        EXPECT_EQ(mem->LockCount(), 1);
    }
    EXPECT_EQ(mem->LockCount(), 0);
    // Done with no lock held. Data() is asked for again afterwards, since growing may move the
    // block.
    ASSERT_TRUE(mem->Reallocate(1000));
    EXPECT_EQ(mem->Size(), 1000u);
    EXPECT_EQ(mem->Data()[3], 7);
    auto copy = mem->Duplicate();
    EXPECT_EQ(copy->Data()[3], 7);
    // Different addresses show that the copy has storage of its own.
    EXPECT_NE(copy->Data(), mem->Data());
}

TEST(DeviceContext, ShapesFarOutsideTheIntegerRangeDrawWithoutOverflow)
{
    // The model hands over coordinates saturated to the int range (1e30 becomes INT_MAX, NaN
    // 0); every call then works out its extents without overflowing (the sanitizer build
    // reports it otherwise).
    const int far[] = { INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1, 0, 25 };
    Bitmap bmp(50, 50, kWhite);
    Bitmap source(4, 4, kRed);
    DeviceRect released;
    {
        DeviceContext dc(bmp, [&](const DeviceRect& r) { released = r; });
        // The shift pushes x = INT_MAX above the range and y = INT_MIN below it, so adding the
        // origin is tested as well.
        dc.SetViewportOrg(10, -10);
        for (int width : { 1, 3 }) {
            dc.SelectPen(Pen { PS_DOT, width, 0 });
            dc.SelectBrush(Brush { BS_HATCHED, kRed, HS_CROSS });
            for (int a : far) {
                for (int b : far) {
                    dc.MoveTo(a, b);
                    dc.LineTo(b, a);
                    dc.LineTo(25, 25);
                    const DevicePoint points[] = { { a, b }, { b, a }, { 25, 25 }, { a, a } };
                    dc.Polyline(points, 4);
                    dc.PolyBezier(points, 4);
                    dc.Polygon(points, 4);
                    dc.Rectangle(a, b, 25, 25);
                    dc.RoundRect(a, b, b, a, a, b);
                    dc.Ellipse(a, b, b, a);
                    dc.Arc(a, b, 25, 25, a, a, b, b);
                    dc.Pie(a, b, b, a, 25, 0, 0, 25);
                    dc.Chord(a, a, b, b, a, b, b, a);
                    dc.FillRect(DeviceRect { a, b, 25, 25 }, Brush { BS_SOLID, kRed });
                    dc.FillRect(DeviceRect { b, a, a, b }, Brush { BS_SOLID, kRed });
                    dc.SetPixel(a, b, kRed);
                    dc.GetPixel(a, b);
                    dc.BitBlt(a, b, 4, 4, source, 0, 0, SRCCOPY);
                    // b and a are the width and height here, so zero and negative sizes occur too.
                    dc.StretchBlt(a, b, b, a, source, 0, 0, 4, 4, SRCINVERT);
                    // The clip only ever shrinks. Unless it is restored each round, the following
                    // rounds would soon draw nothing.
                    const int saved = dc.SaveDC();
                    dc.IntersectClipRect(a, b, b, a);
                    dc.LineTo(a, b);
                    dc.RestoreDC(saved);
                }
            }
        }
        DeviceRect box;
        dc.GetClipBox(box);
    }
    EXPECT_LE(released.left, released.right);
    // A width worked out in overflowing int arithmetic would come out negative.
    EXPECT_GE(released.Width(), 0);
    EXPECT_GE(released.Height(), 0);

    // A line from far left to far right still crosses the picture where it should.
    Bitmap line(50, 50, kWhite);
    DeviceContext dc(line);
    dc.MoveTo(INT_MIN, 20);
    dc.LineTo(INT_MAX, 20);
    EXPECT_EQ(line.Pixel(25, 20), 0u);
    EXPECT_EQ(line.Pixel(25, 30), kWhite);
}

TEST(DeviceContext, ContextsSharingABitmapDrawAsContextsOfTheirOwnDo)
{
    // Strokes and fills keep one painter open on the bitmap: two live contexts with different
    // origins, clips and raster operations, and pixels set in between, must leave the pixels
    // one short-lived context per call leaves.
    const DevicePoint zigzag[] = { { 2, 40 }, { 30, 5 }, { 50, 60 }, { 80, 8 }, { 110, 70 } };
    const DevicePoint curve[] = { { 5, 80 }, { 40, -20 }, { 80, 120 }, { 115, 10 } };
    const DevicePoint triangle[] = { { 20, 20 }, { 100, 30 }, { 60, 85 } };
    // Each step sets the state it depends on and otherwise relies on the defaults, so it can run
    // in a fresh context or in a restored one.
    const std::vector<std::function<void(DeviceContext&)>> steps = {
        [&](DeviceContext& dc) {
            dc.SetViewportOrg(5, 7);
            dc.IntersectClipRect(10, 10, 60, 50);
            dc.SelectPen(Pen { PS_SOLID, 1, kRed });
            dc.Polyline(zigzag, 5);
        },
        [&](DeviceContext& dc) {
            // This and the XOR step combine with the pixels already there, so strokes held back or
            // reordered between the two contexts would change the picture.
            dc.SetROP2(R2_NOTXORPEN);
            dc.SelectPen(Pen { PS_SOLID, 1, 0 });
            dc.PolyBezier(curve, 4);
        },
        [&](DeviceContext& dc) { dc.SetPixel(50, 40, 0x00FF00); },
        [&](DeviceContext& dc) {
            dc.SetROP2(R2_XORPEN);
            // XOR on white gives FFFFFF ^ 123456 = EDCBA9, and other values where earlier strokes
            // lie.
            dc.SelectPen(Pen { PS_SOLID, 3, 0x123456 });
            dc.MoveTo(0, 89);
            dc.LineTo(119, 0);
        },
        [&](DeviceContext& dc) {
            dc.SetViewportOrg(-3, 2);
            dc.SelectPen(Pen { PS_DASH, 1, 0x0000FF });
            dc.SelectBrush(Brush { BS_HATCHED, 0x808000, HS_DIAGCROSS });
            dc.SetPolyFillMode(WINDING);
            dc.Polygon(triangle, 3);
        },
        [&](DeviceContext& dc) {
            dc.SetROP2(R2_NOTXORPEN);
            dc.IntersectClipRect(0, 30, 120, 90);
            dc.SelectPen(Pen { PS_SOLID, 1, 0 });
            dc.Polyline(zigzag, 5);
        },
    };
    Bitmap shared(120, 90, kWhite);
    {
        DeviceContext first(shared);
        DeviceContext second(shared);
        for (size_t i = 0; i < steps.size(); ++i) {
            // Even steps go to first and odd ones to second, so each context finds the other's
            // drawing made in between.
            DeviceContext& dc = (i % 2) ? second : first;
            dc.SaveDC();
            steps[i](dc);
            // Each save is undone before the next, so the level is 1 every time and the context is
            // back at its defaults for its next step.
            dc.RestoreDC(1);
        }
    }
    Bitmap own(120, 90, kWhite);
    for (const auto& step : steps) {
        DeviceContext dc(own);
        step(dc);
    }
    // Two empty bitmaps would also be equal; this rules that out.
    EXPECT_GT(own.CountPixelsNot(kWhite), 300);
    EXPECT_TRUE(shared.SamePixels(own));
}

TEST(DeviceContext, PathsInARowDrawAsPathsOfFreshContextsDo)
{
    // A context keeps one path's storage from path to path: each path must start empty, a
    // figure begun by a line or curve must start at the current position, and nothing of the
    // path before may be drawn again (the inverting pen would take it away).
    const DevicePoint curve[] = { { 40, -20 }, { 80, 120 }, { 115, 10 } };
    const DevicePoint zigzag[] = { { 30, 5 }, { 50, 60 }, { 80, 8 }, { 110, 70 } };
    // Every step moves to a point of its own before its first line, because the shared context
    // carries its position over from the step before.
    const std::vector<std::function<void(DeviceContext&)>> steps = {
        [&](DeviceContext& dc) {
            dc.BeginPath();
            dc.MoveTo(5, 5);
            dc.LineTo(60, 40);
            dc.PolyBezierTo(curve, 3);
            dc.EndPath();
            dc.StrokePath();
        },
        [&](DeviceContext& dc) {
            // Set before the path begins, so the first line has to open a figure at (30, 70) by
            // itself.
            dc.MoveTo(30, 70);
            dc.BeginPath();
            dc.LineTo(100, 20);
            dc.LineTo(110, 80);
            dc.EndPath();
            dc.StrokePath();
        },
        [&](DeviceContext& dc) {
            dc.BeginPath();
            dc.MoveTo(0, 0);
            dc.LineTo(119, 89);
            // Drops the diagonal. The curve further down must start at (10, 80), not at the
            // diagonal's end.
            dc.AbortPath();
            dc.MoveTo(10, 80);
            dc.BeginPath();
            // Closing a figure in a path that is still empty must add nothing and leave the
            // starting point alone.
            dc.CloseFigure();
            dc.PolyBezierTo(curve, 3);
            dc.EndPath();
            dc.StrokePath();
        },
        [&](DeviceContext& dc) {
            dc.MoveTo(2, 40);
            dc.BeginPath();
            dc.PolylineTo(zigzag, 4);
            dc.CloseFigure();
            dc.EndPath();
            dc.StrokeAndFillPath();
        },
        [&](DeviceContext& dc) {
            // Begun again: the line along the bottom row is given up.
            dc.BeginPath();
            dc.MoveTo(0, 89);
            dc.LineTo(119, 89);
            dc.MoveTo(60, 85);
            dc.BeginPath();
            dc.LineTo(60, 2);
            dc.EndPath();
            dc.StrokePath();
        },
    };
    // Runs once for the shared context but again for each fresh one, so no step may change the
    // pen, brush or raster operation.
    const auto prepare = [](DeviceContext& dc) {
        dc.SetROP2(R2_NOTXORPEN);
        dc.SelectPen(Pen { PS_SOLID, 1, 0 });
        dc.SelectBrush(Brush { BS_HATCHED, 0, HS_CROSS });
    };
    Bitmap shared(120, 90, kWhite);
    {
        DeviceContext dc(shared);
        prepare(dc);
        for (const auto& step : steps)
            step(dc);
    }
    Bitmap own(120, 90, kWhite);
    for (const auto& step : steps) {
        DeviceContext dc(own);
        prepare(dc);
        step(dc);
    }
    EXPECT_GT(own.CountPixelsNot(kWhite), 300);
    EXPECT_TRUE(shared.SamePixels(own));
    // Samples x = 0, 7, up to 119. The given-up bottom line would blacken the whole row, and the
    // aborted diagonal its last pixel at (119, 89).
    for (int x = 0; x < 120; x += 7)
        EXPECT_EQ(own.Pixel(x, 89), kWhite) << x;
}

TEST(DeviceContext, LinesGivenTogetherMakeThePathLinesOneByOneMake)
{
    // A path takes long runs of lines at once: after a move, a curve or a line, after a closed
    // figure, at the start of an empty path, with repeated points at either end or throughout,
    // it must be filled and stroked as if each line had been added by itself.
    std::vector<DevicePoint> zigzag;
    // Runs (5, 10), (10, 80), (15, 16), (20, 80) and so on to (100, 80): twenty points, no two
    // neighbours equal.
    for (int k = 0; k < 20; ++k)
        zigzag.push_back({ 5 + 5 * k, (k % 2) ? 80 : 10 + 3 * k });
    const DevicePoint curve[] = { { 40, -20 }, { 80, 120 }, { 115, 10 } };
    // lead builds the start of the path; points is the run that is then added either in one call
    // or line by line.
    struct Case {
        std::function<void(DeviceContext&)> lead;
        std::vector<DevicePoint> points;
    };
    const std::vector<Case> cases = {
        { [](DeviceContext& dc) { dc.MoveTo(60, 45); }, zigzag },
        { [&](DeviceContext& dc) {
             dc.MoveTo(2, 2);
             dc.PolyBezierTo(curve, 3);
         },
            zigzag },
        { [](DeviceContext& dc) {
             dc.MoveTo(2, 88);
             dc.LineTo(30, 30);
         },
            { { 30, 30 }, { 30, 30 }, { 90, 20 }, { 100, 70 }, { 100, 70 }, { 20, 60 }, { 50, 5 },
                { 110, 85 }, { 110, 85 } } },
        { [](DeviceContext& dc) { dc.MoveTo(10, 10); },
            { { 100, 20 }, { 100, 20 }, { 100, 20 }, { 100, 20 }, { 100, 20 }, { 100, 20 }, { 50, 80 },
                { 50, 80 } } },
        { [](DeviceContext& dc) {
             dc.MoveTo(10, 70);
             dc.LineTo(60, 10);
             dc.LineTo(110, 70);
             // The triangle is closed before the run, so the run has to begin a new figure instead
             // of extending it.
             dc.CloseFigure();
         },
            zigzag },
        { [](DeviceContext& dc) { dc.MoveTo(60, 45); }, { { 5, 5 }, { 115, 5 }, { 60, 85 } } },
        { [](DeviceContext&) {}, zigzag },
        { [](DeviceContext& dc) { dc.MoveTo(60, 45); }, std::vector<DevicePoint>(10, { 60, 45 }) },
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        const Case& k = cases[c];
        const auto draw = [&](Bitmap& target, bool together) {
            DeviceContext dc(target);
            // Inverting shows a segment stroked or filled once too often, which plain copying
            // would hide.
            dc.SetROP2(R2_NOTXORPEN);
            dc.SelectPen(Pen { PS_SOLID, 1, 0 });
            dc.SelectBrush(Brush { BS_SOLID, 0x3366CC });
            // The starting point for the case whose lead does nothing: its run begins here.
            dc.MoveTo(7, 40);
            dc.BeginPath();
            k.lead(dc);
            if (together) {
                dc.PolylineTo(k.points.data(), static_cast<int>(k.points.size()));
            } else {
                for (const DevicePoint& p : k.points)
                    dc.LineTo(p.x, p.y);
            }
            // A line from wherever the position was left.
            dc.LineTo(117, 44);
            dc.EndPath();
            dc.StrokeAndFillPath();
            return dc.GetCurrentPosition();
        };
        Bitmap together(120, 90, kWhite);
        Bitmap oneByOne(120, 90, kWhite);
        // Both draws end with the same line to (117, 44). A wrong position after the run itself
        // shows in the pixels, where that last line would start elsewhere.
        EXPECT_EQ(draw(together, true), draw(oneByOne, false));
        EXPECT_GT(oneByOne.CountPixelsNot(kWhite), 50);
        EXPECT_TRUE(together.SamePixels(oneByOne));
    }
}
