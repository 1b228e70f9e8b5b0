#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "model/OutlinePath.h"
#include "platform/Bitmap.h"
#include "platform/ByteIO.h"
#include "platform/DeviceContext.h"

namespace {

std::vector<OutlinePoint> PointsOf(const COutlinePath& p)
{
    const OutlinePoint* pts = p.Points();
    return pts ? std::vector<OutlinePoint>(pts, pts + p.Count()) : std::vector<OutlinePoint> {};
}

std::vector<uint8_t> FlagsOf(const COutlinePath& p)
{
    std::vector<uint8_t> flags;
    for (const OutlinePoint& r : PointsOf(p))
        flags.push_back(r.flag);
    return flags;
}

// A closed square (x, y) .. (x + size, y + size), ended.
std::unique_ptr<COutlinePath> Square(float x, float y, float size, bool end = true)
{
    auto p = std::make_unique<COutlinePath>();
    p->AddPoint(x, y, OF_MOVE);
    p->AddPoint(x + size, y, OF_ONCURVE);
    p->AddPoint(x + size, y + size, OF_ONCURVE);
    p->AddPoint(x, y + size, OF_ONCURVE);
    p->AddPoint(x, y, OF_CLOSE_POINT);
    if (end)
        p->AddEnd();
    return p;
}

// The '#' record of the given records, written from the layout byte by byte.
std::vector<uint8_t> RecordBytes(
    const std::vector<OutlinePoint>& pts, const CFloatRect& box, const CMatrix& m)
{
    std::vector<uint8_t> b;
    auto u32 = [&b](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto f32 = [&u32](float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        u32(u);
    };
    const uint32_t n = static_cast<uint32_t>(pts.size());
    b.push_back('#');
    u32(69 + 9 * n);
    b.push_back(128);
    b.push_back(0);
    b.push_back(0);
    for (float v : { box.left, box.top, box.right, box.bottom })
        f32(v);
    for (float v : { m.m11, m.m12, m.m13, m.m21, m.m22, m.m23, m.m31, m.m32, m.m33 })
        f32(v);
    u32(0);
    u32(n);
    for (const OutlinePoint& r : pts) {
        f32(r.x);
        f32(r.y);
        b.push_back(r.flag);
    }
    b.push_back(0xF1);
    b.push_back(0xFF);
    return b;
}

std::vector<uint8_t> BytesOf(const MemoryHandle& h, size_t n)
{
    return { h->Data(), h->Data() + n };
}

} // namespace

TEST(COutlinePath, BoxKeepsTheOriginAndSampledCurves)
{
    COutlinePath p;
    p.AddPoint(0, 0, OF_MOVE);
    EXPECT_TRUE(p.HasBox());
    p.AddPoint(10, 5, OF_ONCURVE);
    // A first point at the origin is part of the box, not an empty box.
    EXPECT_EQ(p.Box(), CFloatRect(0, 0, 10, 5));

    // Control points inside the box: no widening.
    p.AddPoint(8, 1, OF_CONTROL);
    p.AddPoint(2, 4, OF_CONTROL);
    p.AddPoint(0, 5, OF_ONCURVE);
    EXPECT_EQ(p.Box(), CFloatRect(0, 0, 10, 5));

    // A control point sticking out: widened by curve points only, never up to the control.
    p.AddPoint(0, 20, OF_CONTROL);
    p.AddPoint(10, 20, OF_CONTROL);
    p.AddPoint(10, 5, OF_CLOSE_POINT);
    EXPECT_GT(p.Box().bottom, 15);
    EXPECT_LE(p.Box().bottom, 16.25f); // the curve's top is at 16.25, its controls at 20
    EXPECT_EQ(p.Box().left, 0);
    EXPECT_EQ(p.Box().right, 10);

    // Control points and non-geometry records never start the box.
    COutlinePath q;
    q.AddPoint(MakePenColorPoint(RGBColor(255, 0, 0)));
    q.AddPoint(50, 50, OF_CONTROL);
    EXPECT_FALSE(q.HasBox());
}

TEST(COutlinePath, GrowsByFiftyAndShrinksAtTheEnd)
{
    COutlinePath p;
    EXPECT_EQ(p.Handle(), nullptr);
    p.AddPoint(0, 0, OF_MOVE);
    EXPECT_EQ(p.Capacity(), 100);
    EXPECT_EQ(p.Handle()->Size(), 102 * sizeof(OutlinePoint));
    for (int i = 1; i < 101; ++i)
        p.AddPoint(static_cast<float>(i), 0, OF_ONCURVE);
    EXPECT_EQ(p.Count(), 101);
    EXPECT_EQ(p.Capacity(), 150);
    EXPECT_EQ(p.AddEnd(), 102);
    EXPECT_EQ(p.Capacity(), 102);
    EXPECT_EQ(p.Handle()->Size(), 104 * sizeof(OutlinePoint));
    EXPECT_EQ(p.Handle()->LockCount(), 0);
    EXPECT_EQ(p.Points()[100].x, 100);
}

TEST(COutlinePath, ClosePath)
{
    COutlinePath colours;
    colours.AddPoint(MakePenColorPoint(0x123456));
    EXPECT_EQ(colours.ClosePath(), 1);

    COutlinePath p;
    p.AddPoint(1, 2, OF_MOVE);
    p.AddPoint(5, 2, OF_ONCURVE);
    p.AddPoint(5, 6, OF_ONCURVE);
    EXPECT_EQ(p.ClosePath(), 4);
    EXPECT_EQ(p.Points()[3].x, 1);
    EXPECT_EQ(p.Points()[3].y, 2);
    EXPECT_EQ(p.Points()[3].flag, OF_CLOSE_POINT);
    EXPECT_EQ(PenColorOf(colours.Points()[0]), 0x123456u);
}

TEST(COutlinePath, RecordRoundTripsByteForByte)
{
    auto p = std::make_unique<COutlinePath>();
    p->AddPoint(MakePenColorPoint(RGBColor(1, 2, 3)));
    p->AddPoint(0, 0, OF_MOVE);
    p->AddPoint(10, 0, OF_ONCURVE);
    p->AddPoint(12, 3, OF_CONTROL);
    p->AddPoint(12, 7, OF_CONTROL);
    p->AddPoint(10, 10, OF_ONCURVE | OF_SELECTED);
    p->AddPoint(0, 0, OF_CLOSE_POINT);
    p->AddEnd();
    CMatrix m(2, 0.5f, -0.25f, 3, 7, -8);
    p->Transform(&m);

    MemoryHandle h;
    const uint32_t len = p->WriteRecord(h);
    const std::vector<uint8_t> expected = RecordBytes(PointsOf(*p), p->Box(), p->Matrix());
    ASSERT_EQ(len, 69u + 9 * 8);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->Size(), 73u + 9 * 8);
    EXPECT_EQ(BytesOf(h, len + 1), expected);
    EXPECT_EQ(h->Data()[len + 1], 0);
    EXPECT_EQ(h->Data()[len + 2], 0);

    std::unique_ptr<COutlinePath> back = COutlinePath::FromRecord(expected.data(), expected.size());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Count(), 8);
    EXPECT_EQ(back->Capacity(), 8);
    EXPECT_EQ(back->Matrix(), m);
    MemoryHandle h2;
    ASSERT_EQ(back->WriteRecord(h2), len);
    EXPECT_EQ(BytesOf(h2, len + 1), expected);
    EXPECT_EQ(PenColorOf(back->Points()[0]), RGBColor(1, 2, 3));
}

TEST(COutlinePath, WriteRecordNeedsAnEndAfterOneSegment)
{
    COutlinePath line;
    line.AddPoint(0, 0, OF_MOVE);
    line.AddPoint(5, 5, OF_OPEN_POINT);
    MemoryHandle h;
    EXPECT_EQ(line.WriteRecord(h), 0u); // not finished
    EXPECT_EQ(h, nullptr);
    line.AddEnd();
    // Move, line and end: one segment is a whole outline.
    EXPECT_EQ(line.WriteRecord(h), 69u + 27);
    ASSERT_NE(h, nullptr);
    auto back = COutlinePath::FromRecord(h->Data(), h->Size());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Box(), CFloatRect(0, 0, 5, 5));

    COutlinePath none;
    EXPECT_EQ(none.WriteRecord(h), 0u);
    COutlinePath justEnd;
    justEnd.AddPoint(1, 1, OF_MOVE);
    justEnd.AddEnd();
    EXPECT_EQ(justEnd.WriteRecord(h), 0u);
}

TEST(COutlinePath, DamagedRecordsAreRefused)
{
    const std::vector<OutlinePoint> good
        = { { 0, 0, OF_MOVE }, { 4, 0, OF_ONCURVE }, { 4, 4, OF_CLOSE_POINT }, { 0, 0, OF_END } };
    const std::vector<uint8_t> valid = RecordBytes(good, CFloatRect(0, 0, 4, 4), CMatrix());
    ASSERT_NE(COutlinePath::FromRecord(valid.data(), valid.size()), nullptr);

    // Every cut short: refused, never read past the end (the sanitizer build watches).
    for (size_t n = 0; n < valid.size(); ++n) {
        std::vector<uint8_t> cut(valid.begin(), valid.begin() + static_cast<long>(n));
        EXPECT_EQ(COutlinePath::FromRecord(cut.data(), cut.size()), nullptr) << n;
    }

    auto patched = [&valid](size_t offset, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> b = valid;
        std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<long>(offset));
        return b;
    };
    const std::vector<std::vector<uint8_t>> bad = {
        patched(0, { '!' }), // not an outline record
        patched(64, { 5, 0, 0, 0 }), // count larger than the data
        patched(64, { 0xFF, 0xFF, 0xFF, 0xFF }), // count that overflows 9 * n
        patched(64, { 0, 0, 0, 0 }), // no records at all
        patched(64, { 3, 0, 0, 0 }), // count disagrees with the length
        patched(1, { 0, 1, 0, 0 }), // length disagrees with the count
        patched(68 + 27 + 8, { OF_ONCURVE }), // no end record
        patched(68 + 36, { 0x00 }), // trailer 0xF1 missing
        patched(68 + 37, { 0x00 }), // final 0xFF missing
        patched(68 + 8, { OF_CONTROL }), // a curve ending at index 2: no start point
    };
    for (size_t i = 0; i < bad.size(); ++i)
        EXPECT_EQ(COutlinePath::FromRecord(bad[i].data(), bad[i].size()), nullptr) << i;
    EXPECT_EQ(COutlinePath::FromRecord(nullptr, 0), nullptr);
}

TEST(COutlinePath, CloneTransformAndApplyMatrix)
{
    auto p = Square(0, 0, 10);
    CMatrix shift(1, 0, 0, 1, 5, 7);
    std::unique_ptr<COutlinePath> c = p->Clone(&shift);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->Handle(), p->Handle());
    EXPECT_EQ(c->Matrix(), shift);
    EXPECT_EQ(c->Box(), p->Box()); // the copy keeps the source's box
    c->ApplyMatrix();
    EXPECT_TRUE(c->Matrix().IsIdentity());
    EXPECT_EQ(c->Points()[2].x, 15);
    EXPECT_EQ(c->Box(), CFloatRect(5, 7, 15, 17));

    std::unique_ptr<CMatrix> rot(MakeRotationAboutPoint(0, 0, 90));
    p->Transform(rot.get());
    EXPECT_EQ(p->Box(), CFloatRect(-10, 0, 0, 10));

    COutlinePath empty;
    EXPECT_EQ(empty.Clone(nullptr), nullptr);
    empty.Transform(&shift);
    EXPECT_FALSE(empty.HasBox()); // no points: no box invented by the translation
}

TEST(COutlinePath, TrimAndReopen)
{
    auto p = Square(0, 0, 10);
    p->AddEnd();
    p->AddEnd();
    p->TrimEnds();
    EXPECT_EQ(p->Count(), 5);
    p->AddEnd();
    p->ReopenLast();
    EXPECT_EQ(p->Count(), 5);
    EXPECT_EQ(p->Points()[4].flag, OF_ONCURVE);

    COutlinePath lone;
    lone.AddPoint(1, 1, OF_MOVE);
    lone.AddEnd();
    lone.ReopenLast();
    EXPECT_EQ(lone.Count(), 1);
    EXPECT_EQ(lone.Points()[0].flag, OF_MOVE);
}

TEST(COutlinePath, Merge)
{
    auto a = Square(0, 0, 10);
    auto b = Square(20, 20, 5);
    CMatrix shift(1, 0, 0, 1, 100, 0);
    b->Transform(&shift);
    const int32_t expected = a->Count() + b->Count() - 1;
    ASSERT_TRUE(a->Merge(b.get()));
    EXPECT_EQ(a->Count(), expected);
    std::vector<uint8_t> flags = FlagsOf(*a);
    EXPECT_EQ(std::count(flags.begin(), flags.end(), OF_END), 1);
    EXPECT_EQ(flags.back(), OF_END);
    EXPECT_EQ(a->Points()[5].x, 120); // other's matrix was applied
    EXPECT_EQ(a->Box(), CFloatRect(0, 0, 125, 25));
    EXPECT_EQ(a->Capacity(), a->Count());

    // Unfinished lists are refused and left alone.
    auto open = Square(0, 0, 1, false);
    auto c = Square(0, 0, 2);
    EXPECT_FALSE(c->Merge(open.get()));
    EXPECT_FALSE(open->Merge(c.get()));
    EXPECT_EQ(open->Count(), 5);
    EXPECT_EQ(c->Count(), 6);
    EXPECT_FALSE(c->Merge(nullptr));

    // Into an empty path: a copy.
    COutlinePath empty;
    ASSERT_TRUE(empty.Merge(c.get()));
    EXPECT_EQ(empty.Count(), 6);
    EXPECT_NE(empty.Handle(), c->Handle());

    // With itself: the outline twice.
    ASSERT_TRUE(c->Merge(c.get()));
    EXPECT_EQ(c->Count(), 11);
}

TEST(COutlinePath, RebuildSubpathsReversesEach)
{
    COutlinePath p;
    p.AddPoint(MakePenColorPoint(0xFF0000));
    p.AddPoint(0, 0, OF_MOVE);
    p.AddPoint(1, 0, OF_CONTROL);
    p.AddPoint(2, 0, OF_CONTROL);
    p.AddPoint(3, 0, OF_ONCURVE);
    p.AddPoint(3, 3, OF_CLOSE_POINT | OF_SELECTED);
    p.AddPoint(10, 10, OF_MOVE);
    p.AddPoint(11, 10, OF_OPEN_POINT);
    p.AddEnd();
    std::unique_ptr<COutlinePath> r = p.RebuildSubpaths();
    ASSERT_NE(r, nullptr);
    const std::vector<OutlinePoint> pts = PointsOf(*r);
    ASSERT_EQ(pts.size(), 9u);
    EXPECT_EQ(pts[0].flag, OF_PEN_COLOR);
    const float xs[] = { 3, 3, 2, 1, 0, 11, 10 };
    const uint8_t flags[]
        = { OF_MOVE, OF_ONCURVE, OF_CONTROL, OF_CONTROL, OF_CLOSE_POINT, OF_MOVE, OF_OPEN_POINT };
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(pts[i + 1].x, xs[i]) << i;
        EXPECT_EQ(pts[i + 1].flag, flags[i]) << i;
    }
    EXPECT_EQ(pts[8].flag, OF_END);
}

TEST(COutlinePath, JoinPath)
{
    auto first = Square(0, 0, 1, false);
    first->AddPoint(0, 5, OF_MOVE);
    first->AddPoint(5, 5, OF_OPEN_POINT);
    first->AddEnd();
    first->ReopenLast();
    COutlinePath second;
    second.AddPoint(6, 6, OF_MOVE);
    second.AddPoint(9, 9, OF_OPEN_POINT);
    second.AddEnd();
    EXPECT_EQ(JoinPath(*first, second), 10);
    std::vector<uint8_t> flags = FlagsOf(*first);
    EXPECT_EQ(flags,
        (std::vector<uint8_t> { OF_MOVE, 1, 1, 1, OF_CLOSE_POINT, OF_MOVE, 1, 1, OF_OPEN_POINT, OF_END }));
}

TEST(COutlinePath, HitTest)
{
    COutlinePath p;
    p.AddPoint(MakePenColorPoint(0x00FF00));
    p.AddPoint(10, 10, OF_MOVE);
    p.AddPoint(20, 10, OF_ONCURVE);
    p.AddPoint(25, 10, OF_CONTROL);
    p.AddPoint(25, 20, OF_CONTROL);
    p.AddPoint(20, 20, OF_OPEN_POINT);
    p.AddEnd();
    EXPECT_EQ(p.HitTest(10, 10, 0.5f), 1); // the line's start
    EXPECT_EQ(p.HitTest(15, 10.2f, 0.5f), 1);
    EXPECT_EQ(p.HitTest(23.75f, 15, 0.5f), 1); // on the curve (its x at t = 0.5)
    EXPECT_EQ(p.HitTest(22, 15, 0.5f), 0);
    EXPECT_EQ(p.HitTest(0, 0, 0.5f), 0); // the colour entry is no point
    EXPECT_EQ(p.Handle()->LockCount(), 0);

    // A curve end at index 2 has no start record: skipped, never read before the block.
    COutlinePath broken;
    broken.AddPoint(0, 0, OF_CONTROL);
    broken.AddPoint(5, 5, OF_CONTROL);
    broken.AddPoint(9, 9, OF_OPEN_POINT);
    broken.AddPoint(9, 20, OF_OPEN_POINT);
    broken.AddEnd();
    EXPECT_EQ(broken.HitTest(5, 5, 0.5f), 0);
    EXPECT_EQ(broken.HitTest(9, 15, 0.5f), 1); // the line after it still counts
    Bitmap bmp(30, 30);
    DeviceContext dc(bmp);
    broken.Stroke(dc, nullptr);
    broken.DrawFilled(dc);
}

TEST(COutlinePath, TakeAndAdoptTheBuffer)
{
    auto p = Square(0, 0, 4);
    const MovableMemory* handle = p->Handle();
    OutlineBuffer b = p->TakeBuffer();
    EXPECT_EQ(p->Handle(), nullptr);
    EXPECT_EQ(p->Count(), 0);
    EXPECT_EQ(b.points.get(), handle);
    EXPECT_EQ(b.count, 6);
    EXPECT_EQ(b.box, CFloatRect(0, 0, 4, 4));
    COutlinePath q;
    q.AdoptBuffer(std::move(b));
    EXPECT_EQ(q.Handle(), handle);
    EXPECT_EQ(q.Count(), 6);
}

TEST(COutlinePath, FillsAndStrokesOnABitmap)
{
    // Two nested squares: the inner one is a hole under the even-odd rule.
    auto p = Square(10, 10, 40);
    p->TrimEnds();
    p->AddPoint(MakePenColorPoint(RGBColor(0, 0, 255)));
    p->AddPoint(20, 20, OF_MOVE);
    p->AddPoint(40, 20, OF_ONCURVE);
    p->AddPoint(40, 40, OF_ONCURVE);
    p->AddPoint(20, 40, OF_ONCURVE);
    p->AddPoint(20, 20, OF_CLOSE_POINT);
    p->AddEnd();

    Bitmap bmp(60, 60);
    DeviceContext dc(bmp);
    dc.SelectPen(Pen { PS_SOLID, 1, 0 });
    dc.SelectBrush(Brush { BS_SOLID, 0, HS_HORIZONTAL });
    EXPECT_EQ(p->DrawFilled(dc), 1);
    const ColorValue blue = RGBColor(0, 0, 255);
    EXPECT_EQ(bmp.Pixel(15, 15), blue); // inside the ring
    EXPECT_EQ(bmp.Pixel(45, 30), blue);
    EXPECT_EQ(bmp.Pixel(30, 30), 0xFFFFFFu); // the hole
    EXPECT_EQ(bmp.Pixel(5, 5), 0xFFFFFFu); // outside
    EXPECT_EQ(bmp.Pixel(55, 55), 0xFFFFFFu);
    EXPECT_EQ(dc.CurrentPen().color, 0u); // the pen is given back
    EXPECT_EQ(dc.CurrentBrush().color, 0u);
    EXPECT_EQ(p->Handle()->LockCount(), 0);

    // Stroked: only the edges.
    Bitmap lines(60, 60);
    DeviceContext ldc(lines);
    ldc.SelectPen(Pen { PS_SOLID, 1, 0 });
    auto sq = Square(10, 10, 40);
    sq->Stroke(ldc, nullptr);
    EXPECT_NE(lines.Pixel(30, 10), 0xFFFFFFu);
    EXPECT_NE(lines.Pixel(10, 30), 0xFFFFFFu);
    EXPECT_EQ(lines.Pixel(30, 30), 0xFFFFFFu);
    // Every stroked pixel lies on the square's edges.
    long onEdges = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            if (lines.Pixel(x, y) != 0xFFFFFFu) {
                const bool edge = (x >= 9 && x <= 51 && (std::abs(y - 10) <= 1 || std::abs(y - 50) <= 1))
                    || (y >= 9 && y <= 51 && (std::abs(x - 10) <= 1 || std::abs(x - 50) <= 1));
                EXPECT_TRUE(edge) << x << "," << y;
                ++onEdges;
            }
    EXPECT_GE(onEdges, 4 * 40);

    // The pending matrix is applied while drawing.
    Bitmap moved(60, 60);
    DeviceContext mdc(moved);
    auto small = Square(0, 0, 10);
    CMatrix shift(1, 0, 0, 1, 30, 30);
    small->Transform(&shift);
    small->Draw(mdc, 0);
    EXPECT_EQ(moved.Pixel(35, 30), 0u); // the top edge, in the default black pen
    EXPECT_EQ(moved.Pixel(5, 5), 0xFFFFFFu);
}

TEST(COutlinePath, StrokeWithAClipRectangle)
{
    // A curve whose end points lie outside the clip while its control box meets it.
    COutlinePath p;
    p.AddPoint(0, 50, OF_MOVE);
    p.AddPoint(20, 0, OF_CONTROL);
    p.AddPoint(40, 0, OF_CONTROL);
    p.AddPoint(60, 50, OF_OPEN_POINT);
    p.AddPoint(0, 55, OF_MOVE); // a line wholly outside the clip
    p.AddPoint(60, 55, OF_OPEN_POINT);
    p.AddEnd();
    Bitmap bmp(60, 60);
    DeviceContext dc(bmp);
    DeviceRect clip { 20, 10, 40, 30 };
    p.Stroke(dc, &clip);
    EXPECT_NE(bmp.Pixel(30, 12), 0xFFFFFFu); // the curve's top passes at y = 12.5
    EXPECT_EQ(bmp.Pixel(30, 55), 0xFFFFFFu);

    Bitmap all(60, 60);
    DeviceContext adc(all);
    p.Stroke(adc, nullptr);
    EXPECT_NE(all.Pixel(30, 55), 0xFFFFFFu);

    // A transformed stroke: pending times the given matrix.
    Bitmap t(60, 60);
    DeviceContext tdc(t);
    auto sq = Square(0, 0, 10);
    CMatrix shift(1, 0, 0, 1, 40, 40);
    sq->StrokeTransformed(tdc, &shift);
    EXPECT_NE(t.Pixel(45, 40), 0xFFFFFFu);
    EXPECT_EQ(t.Pixel(5, 0), 0xFFFFFFu);
}

// A path made from records under a matrix is the path built point by point and mapped: the
// records copied at once when they are all geometry, the long way when one is not (a pen colour
// anywhere, first or last included) or when the matrix does not move them.
TEST(OutlinePathFromRecords, GivesThePathBuiltPointByPoint)
{
    const std::vector<OutlinePoint> glyph { { 10, 20, OF_MOVE }, { 30, -5, OF_CONTROL }, { 45, 60, OF_CONTROL },
        { 70, 25, OF_ONCURVE }, { -8, 3.5f, OF_ONCURVE }, { 10, 20, OF_CLOSE_POINT } };
    const OutlinePoint pen { 1, 2, OF_PEN_COLOR };
    struct Case {
        std::vector<OutlinePoint> records;
        CMatrix matrix;
    };
    std::vector<Case> cases { { glyph, CMatrix(1, 0, 0, -1, 0, 800) }, { glyph, CMatrix(0.3f, 1.7f, -2, 0.9f, 5, 7) },
        { glyph, CMatrix() }, { { glyph[0] }, CMatrix(2, 0, 0, 2, 1, 1) } };
    for (size_t at : { size_t(0), size_t(3), glyph.size() }) {
        std::vector<OutlinePoint> withPen = glyph;
        withPen.insert(withPen.begin() + static_cast<std::ptrdiff_t>(at), pen);
        cases.push_back({ withPen, CMatrix(1, 0, 0, -1, 0, 800) });
    }
    for (size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        const int32_t n = static_cast<int32_t>(c.records.size());
        COutlinePath expected;
        for (const OutlinePoint& r : c.records)
            expected.AddPoint(r);
        expected.AddEnd();
        expected.Transform(&c.matrix);
        expected.ApplyMatrix();
        const std::unique_ptr<COutlinePath> made = COutlinePath::FromRecords(c.records.data(), n, c.matrix);
        ASSERT_NE(made, nullptr) << k;
        ASSERT_EQ(made->Count(), expected.Count()) << k;
        for (int32_t i = 0; i < made->Count(); ++i) {
            EXPECT_EQ(made->Points()[i].flag, expected.Points()[i].flag) << k << ' ' << i;
            EXPECT_EQ(made->Points()[i].x, expected.Points()[i].x) << k << ' ' << i;
            EXPECT_EQ(made->Points()[i].y, expected.Points()[i].y) << k << ' ' << i;
        }
        EXPECT_EQ(made->HasBox(), expected.HasBox()) << k;
        EXPECT_EQ(std::memcmp(&made->Box(), &expected.Box(), sizeof(CFloatRect)), 0) << k;
    }
}
