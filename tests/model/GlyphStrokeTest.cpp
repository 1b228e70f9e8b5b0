#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "model/GlyphSeg.h"
#include "platform/DeviceContext.h"

namespace {

constexpr ColorValue kGround = 0xF0E0D0;

struct Pixel {
    int x;
    int y;
};

// A scatter of whole-pixel points, every seventh repeating the one before (a line of no length).
std::vector<Pixel> Scatter(int count, uint32_t seed)
{
    std::vector<Pixel> points;
    for (int k = 0; k < count; ++k) {
        if (k % 7 == 6) {
            points.push_back(points.back());
            continue;
        }
        seed = seed * 1103515245u + 12345u;
        const int x = static_cast<int>((seed >> 8) % 190) + 5;
        seed = seed * 1103515245u + 12345u;
        points.push_back({ x, static_cast<int>((seed >> 8) % 150) + 5 });
    }
    return points;
}

} // namespace

// Stroking hands lines in a row (curves too small to be curves among them) to the context in
// runs of a bounded size: runs shorter than, as long as and longer than one batch, before and
// after a curve, must draw what a move and one line at a time draw.
TEST(GlyphStroke, LinesInARowDrawAsLinesOneByOne)
{
    for (const int lines : { 1, 2, 127, 128, 129, 300 }) {
        SCOPED_TRACE(lines);
        const std::vector<Pixel> before = Scatter(lines + 1, 7u * static_cast<uint32_t>(lines));
        const std::vector<Pixel> after = Scatter(lines, 11u * static_cast<uint32_t>(lines));
        const Pixel c1 { 20, 150 }, c2 { 180, 10 }, end { 100, 100 };
        CGlyphSeg glyph;
        glyph.m_color = 0;
        glyph.AddPoint(static_cast<float>(before[0].x), static_cast<float>(before[0].y), OF_MOVE);
        for (size_t i = 1; i < before.size(); ++i)
            glyph.AddPoint(static_cast<float>(before[i].x), static_cast<float>(before[i].y), OF_ONCURVE);
        glyph.AddPoint(static_cast<float>(c1.x), static_cast<float>(c1.y), OF_CONTROL);
        glyph.AddPoint(static_cast<float>(c2.x), static_cast<float>(c2.y), OF_CONTROL);
        glyph.AddPoint(static_cast<float>(end.x), static_cast<float>(end.y), OF_ONCURVE);
        // Every fifth point after the curve ends a curve within less than 3 pixels: a line.
        Pixel previous = end;
        for (size_t i = 0; i < after.size(); ++i) {
            const Pixel& p = after[i];
            if (i % 5 == 4) {
                glyph.AddPoint(static_cast<float>(previous.x), static_cast<float>(previous.y), OF_CONTROL);
                glyph.AddPoint(static_cast<float>(previous.x), static_cast<float>(previous.y), OF_CONTROL);
                glyph.AddPoint(
                    static_cast<float>(previous.x + 1), static_cast<float>(previous.y + 1), OF_ONCURVE);
                previous = { previous.x + 1, previous.y + 1 };
            } else {
                glyph.AddPoint(static_cast<float>(p.x), static_cast<float>(p.y), OF_ONCURVE);
                previous = p;
            }
        }
        glyph.AddPoint(3, 3, OF_OPEN_POINT);
        glyph.AddEnd();

        Bitmap drawn(200, 160, kGround);
        {
            DeviceContext dc(drawn);
            dc.SetROP2(R2_NOTXORPEN);
            glyph.Draw(dc, nullptr, nullptr);
        }
        Bitmap oneByOne(200, 160, kGround);
        {
            DeviceContext dc(oneByOne);
            dc.SetROP2(R2_NOTXORPEN);
            dc.SelectPen(Pen { PS_SOLID, 1, 0 });
            dc.BeginPath();
            dc.MoveTo(before[0].x, before[0].y);
            for (size_t i = 1; i < before.size(); ++i)
                dc.LineTo(before[i].x, before[i].y);
            const DevicePoint curve[] = { { c1.x, c1.y }, { c2.x, c2.y }, { end.x, end.y } };
            dc.PolyBezierTo(curve, 3);
            Pixel at = end;
            for (size_t i = 0; i < after.size(); ++i) {
                at = (i % 5 == 4) ? Pixel { at.x + 1, at.y + 1 } : after[i];
                dc.LineTo(at.x, at.y);
            }
            dc.LineTo(3, 3);
            dc.EndPath();
            dc.StrokePath();
        }
        EXPECT_GT(drawn.CountPixelsNot(kGround), 20);
        EXPECT_TRUE(drawn.SamePixels(oneByOne));
    }
}
