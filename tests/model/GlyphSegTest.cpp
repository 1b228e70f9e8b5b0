/*
 * Checks a glyph block from its stored bytes to its drawn pixels: reading, refusing, cloning and
 * writing the '#' record, building and changing the point list, and transforming, hitting,
 * measuring and plotting the outline. Records are put together by hand from a layout, so the
 * reader is tested against bytes the writer did not produce. Comparisons go through a few helpers
 * that turn a block into bytes, flag strings or a list of plot calls. Two things run through the
 * tests: a matrix can stay pending while the points keep their stored values, and the end record
 * may lie inside the count or just past it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "model/Bezier.h"
#include "model/DesignView.h"
#include "model/GlyphSeg.h"
#include "model/OutlinePath.h"
#include "model/OutlinePlotter.h"
#include "model/SegUndoRecords.h"
#include "platform/Bitmap.h"
#include "platform/ByteIO.h"
#include "platform/DeviceContext.h"

namespace {

// Fields of one record before they are turned into bytes. Tests change a copy of the sample and
// serialise it again, which keeps length and count consistent; patching bytes is for the cases
// that need them inconsistent.
struct GlyphLayout {
    uint16_t flags = 0;
    CFloatRect box;
    float matrix[9] = { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
    uint32_t color = 0;
    std::vector<OutlinePoint> points;
};

// The '#' record byte by byte: header, box, matrix, colour, count, points, 0xF1, then 0xFF.
std::vector<uint8_t> MakeRecord(const GlyphLayout& layout)
{
    const uint32_t n = static_cast<uint32_t>(layout.points.size());
    ByteWriter w;
    w.U8('#');
    // The length counts everything up to and including the 0xF1: 68 bytes before the points, 9 for
    // each point and 1 after them. Eleven points give 168. The final 0xFF is not counted.
    w.U32(69 + 9 * n);
    w.U8(128);
    w.U16(layout.flags);
    w.F32(layout.box.left);
    w.F32(layout.box.top);
    w.F32(layout.box.right);
    w.F32(layout.box.bottom);
    for (float v : layout.matrix)
        w.F32(v);
    w.U32(layout.color);
    w.U32(n);
    // A stored point takes 9 bytes, two floats and a flag, whatever the size of the structure in
    // memory.
    for (const OutlinePoint& p : layout.points) {
        w.F32(p.x);
        w.F32(p.y);
        w.U8(p.flag);
    }
    w.U8(0xF1);
    w.U8(0xFF);
    return w.Take();
}

// A square of side 20 at (10, 10) whose right side is a cubic bulging out, and a triangle.
GlyphLayout SampleLayout()
{
    GlyphLayout layout;
    layout.flags = 0x0100;
    // The box is stored with the matrix already applied, the points are not: the left edge 10
    // becomes 15 and the top edge 10 becomes 12 through the offset (5, 2).
    layout.box = CFloatRect(15, 12, 42, 32);
    const float m[9] = { 1, 0, 0, 0, 1, 0, 5, 2, 1 };
    std::copy(m, m + 9, layout.matrix);
    layout.color = 0x00C02040;
    // Indices matter to the tests: the closed contour is 0 to 6 with its controls at 2 and 3, the
    // open triangle starts at 7, and the end record is 10.
    layout.points = { { 10, 10, 0x11 }, { 30, 10, 0x01 }, { 36, 15, 0x00 }, { 36, 25, 0x00 },
        { 30, 30, 0x01 }, { 10, 30, 0x01 }, { 10, 10, 0x41 }, { 14, 14, 0x11 }, { 20, 14, 0x01 },
        { 14, 20, 0x21 }, { 0, 0, 0xFF } };
    return layout;
}

// Returns the written record with the bytes that follow its counted length; the default of one
// takes in the closing 0xFF, so the result compares directly with MakeRecord. A block that writes
// nothing gives an empty vector.
std::vector<uint8_t> WrittenRecord(CSeg& seg, size_t extra = 1)
{
    MemoryHandle mem;
    const uint32_t length = seg.WriteRecord(mem);
    if (!mem)
        return {};
    EXPECT_GE(mem->Size(), length + extra);
    return std::vector<uint8_t>(mem->Data(), mem->Data() + length + extra);
}

std::unique_ptr<CGlyphSeg> ReadGlyph(const std::vector<uint8_t>& bytes)
{
    std::unique_ptr<CSeg> seg = CSeg::CreateFromRecord(bytes.data(), bytes.size());
    // The cast is checked while the first pointer still owns the block, so a block of another type
    // is freed on the early return. Ownership passes on only after the cast has succeeded.
    auto* glyph = dynamic_cast<CGlyphSeg*>(seg.get());
    if (!glyph)
        return nullptr;
    seg.release();
    return std::unique_ptr<CGlyphSeg>(glyph);
}

std::vector<OutlinePoint> PointsOf(const CGlyphSeg& glyph)
{
    const OutlinePoint* p = glyph.Points();
    // An empty block has no buffer and Points() may be null, so that case must not reach the
    // pointer arithmetic.
    return p ? std::vector<OutlinePoint>(p, p + glyph.Count()) : std::vector<OutlinePoint> {};
}

// Writes each flag as two hex digits and a space, so the structure of an outline reads as one
// string: a closed triangle with its end record is "11 01 01 41 FF ".
std::string Flags(const CGlyphSeg& glyph)
{
    std::string s;
    for (const OutlinePoint& p : PointsOf(glyph)) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%02X ", p.flag);
        s += buf;
    }
    return s;
}

// Scales without an offset, so that a distance on screen is simply zoom times the distance in the
// outline.
class ZoomView : public CDesignViewServices {
public:
    explicit ZoomView(float zoom) { SetViewMatrix(CMatrix(zoom, 0, 0, zoom, 0, 0)); }
};

struct PlotCall {
    std::string op;
    std::vector<float> values;
};

// Keeps each call as a letter with its numbers. The letters joined together show the order of
// calls, and the numbers are looked up only where a test needs them.
class RecordingPlotter : public OutlinePlotter {
public:
    void MoveTo(float x, float y) override { calls.push_back({ "M", { x, y } }); }
    void LineTo(float x, float y) override { calls.push_back({ "L", { x, y } }); }
    void CurveTo(FloatPoint p0, FloatPoint p1, FloatPoint p2, FloatPoint p3, int reset) override
    {
        // The reset argument goes last, after the eight coordinates, as the ninth value.
        calls.push_back(
            { "C", { p0.x, p0.y, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, static_cast<float>(reset) } });
    }
    void OverCut(const OutlinePoint*, int32_t, int32_t start) override
    {
        // Of the overcut only the start index is kept; the point pointer is not stored, so nothing
        // here depends on how long the buffer lives.
        calls.push_back({ "O", { static_cast<float>(start) } });
    }
    void EndPath() override { calls.push_back({ "E", {} }); }
    std::string Ops() const
    {
        std::string s;
        for (const PlotCall& c : calls)
            s += c.op;
        return s;
    }
    std::vector<PlotCall> calls;
};

} // namespace

TEST(GlyphSeg, HandMadeRecordReadsWritesBackAndClones)
{
    const std::vector<uint8_t> bytes = MakeRecord(SampleLayout());
    // In a record buffer the 0xFF is not there: the reader needs only the counted bytes.
    std::unique_ptr<CGlyphSeg> glyph = ReadGlyph(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1));
    ASSERT_TRUE(glyph);
    EXPECT_EQ(glyph->m_kind, SEG_GLYPH);
    // State flags, colour, box and matrix must survive the round trip bit for bit, since the whole
    // record is compared below.
    EXPECT_EQ(glyph->m_stateFlags, 0x0100);
    EXPECT_EQ(glyph->m_color, 0x00C02040u);
    EXPECT_EQ(glyph->Count(), 11);
    // Capacity equals the count: a block that has been read has no room to spare. The last test of
    // the file builds on this.
    EXPECT_EQ(glyph->Capacity(), 11);
    EXPECT_FLOAT_EQ(glyph->m_matrix.m31, 5);
    // The matrix stays pending: the points are as stored.
    EXPECT_FLOAT_EQ(glyph->Points()[1].x, 30);

    EXPECT_EQ(WrittenRecord(*glyph), bytes);

    std::unique_ptr<CSeg> clone = glyph->Clone();
    ASSERT_TRUE(clone);
    const std::vector<uint8_t> cloned = WrittenRecord(*clone);
    EXPECT_EQ(cloned, bytes);
    // The clone's bytes are read again to show that they are a valid record in their own right and
    // not just equal to the input.
    std::unique_ptr<CGlyphSeg> roundTrip = ReadGlyph(cloned);
    ASSERT_TRUE(roundTrip);
    EXPECT_EQ(WrittenRecord(*roundTrip), WrittenRecord(*clone));
    EXPECT_EQ(roundTrip->m_stateFlags, clone->m_stateFlags);
}

TEST(GlyphSeg, DrawsWhereTheOutlineIs)
{
    std::unique_ptr<CGlyphSeg> glyph = ReadGlyph(MakeRecord(SampleLayout()));
    ASSERT_TRUE(glyph);
    const CMatrix view(4, 0, 0, 4, 0, 0);
    const ColorValue color = 0xC02040;

    // Without the filled flag only the contour is stroked; the stored 0x0100 is cleared so that it
    // plays no part.
    glyph->m_stateFlags = 0;
    Bitmap outline(240, 180);
    {
        DeviceContext dc(outline);
        glyph->Draw(dc, &view, nullptr);
    }
    // The top side runs from (15, 12) to (35, 12) with the block matrix: pixels y = 48.
    EXPECT_EQ(outline.Pixel(100, 48), color);
    EXPECT_EQ(outline.Pixel(60, 48), color);
    // Pixel (100, 80) is (25, 20) with the matrix and (20, 18) in stored points: inside the
    // square, beyond the triangle's slanted side, and on no line.
    EXPECT_EQ(outline.Pixel(100, 80), 0xFFFFFFu); // inside, not filled
    EXPECT_EQ(outline.Pixel(200, 150), 0xFFFFFFu);
    EXPECT_EQ(outline.Pixel(5, 5), 0xFFFFFFu);

    glyph->m_stateFlags = SEG_FLAG_FILLED;
    Bitmap filled(240, 180);
    {
        DeviceContext dc(filled);
        glyph->Draw(dc, &view, nullptr);
    }
    // Stored point (20, 23), which lies in the square but outside the triangle, so the inner
    // contour has no say in its colour.
    EXPECT_EQ(filled.Pixel(100, 100), color);
    // The bulge of the cubic reaches x = 36 + 5 at mid-height (t = 0.5: 34.5 + 5 mm).
    EXPECT_EQ(filled.Pixel(4 * 39, 4 * 22), color);
    EXPECT_EQ(filled.Pixel(4 * 41, 4 * 22), 0xFFFFFFu);
    EXPECT_EQ(filled.Pixel(200, 150), 0xFFFFFFu);
}

TEST(GlyphSeg, DamagedRecordsAreRefused)
{
    const std::vector<uint8_t> good = MakeRecord(SampleLayout());
    // Overwrites four bytes in little-endian order in a fresh copy. Offset 1 is the length and
    // offset 64 the count; the first point begins at 68.
    auto patched = [&](size_t offset, uint32_t value) {
        std::vector<uint8_t> b = good;
        for (size_t k = 0; k < 4; ++k)
            b.at(offset + k) = static_cast<uint8_t>(value >> (8 * k));
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Length and count have to agree: eleven points need 168, while twelve would need 177 and ten
    // 159. The huge count is chosen for its product: 0x1C71C71D * 9 is 2^32 + 5, which wraps to 5
    // in 32 bits and would look like a small size.
    std::vector<Case> cases = {
        { "zero length", patched(1, 0) },
        { "length past the end", patched(1, static_cast<uint32_t>(good.size())) },
        { "huge length", patched(1, 0xFFFFFFF0u) },
        { "count too large", patched(64, 12) },
        { "count too small", patched(64, 10) },
        { "huge count", patched(64, 0x1C71C71Du) },
        { "zero count", patched(64, 0) },
        { "header only", std::vector<uint8_t>(good.begin(), good.begin() + 68) },
        { "cut short", std::vector<uint8_t>(good.begin(), good.end() - 20) },
    };
    std::vector<uint8_t> noF1 = good;
    // The byte before the last is the 0xF1 that ends the counted part.
    noF1[good.size() - 2] = 0x00;
    cases.push_back({ "missing end byte", noF1 });
    std::vector<uint8_t> unknown = good;
    unknown[0] = '+';
    cases.push_back({ "unknown kind", unknown });
    std::vector<uint8_t> noEndRecord = good;
    // Flag byte of the eleventh record: 68 bytes of header, ten records of 9, then the two floats.
    // With 0x01 there the list ends in an ordinary point.
    noEndRecord[68 + 9 * 10 + 8] = 0x01;
    cases.push_back({ "no end record", noEndRecord });
    GlyphLayout broken = SampleLayout();
    // The controls come first, so the cubic has no point to start from although the list has a
    // proper end record.
    broken.points = { { 0, 0, 0x00 }, { 1, 1, 0x00 }, { 2, 2, 0x01 }, { 0, 0, 0xFF } };
    cases.push_back({ "curve without start", MakeRecord(broken) });

    for (const Case& c : cases) {
        // Exactly the bytes at hand, so that a read past them shows under the sanitizers.
        std::vector<uint8_t> exact = c.bytes;
        exact.shrink_to_fit();
        EXPECT_EQ(CSeg::CreateFromRecord(exact.data(), exact.size()), nullptr) << c.name;
        EXPECT_EQ(CGlyphSeg::CreateFromRecord(exact.data(), exact.size()), nullptr) << c.name;
    }
    // The unpatched record is accepted, so each refusal above comes from its own change.
    EXPECT_TRUE(CSeg::CreateFromRecord(good.data(), good.size()));
}

TEST(GlyphSeg, CurvesMustFollowAPointOfTheirOwnContour)
{
    // Both readers of the '#' record (the Glyph block and the outline path) see the same rules.
    struct Case {
        const char* name;
        std::vector<OutlinePoint> points;
        bool accepted;
    };
    const OutlinePoint end { 0, 0, OF_END };
    // A curve is exactly two controls after an on-curve point of the same contour, followed by
    // another on-curve point. A flag of 0x41 or 0x21 ends the contour, so the point carrying it
    // cannot serve as the start of a curve.
    const std::vector<Case> cases = {
        { "curve in the second contour",
            { { 0, 0, 0x11 }, { 10, 0, 0x01 }, { 10, 10, 0x41 }, { 50, 50, 0x11 }, { 60, 50, 0x00 },
                { 60, 60, 0x00 }, { 50, 60, 0x21 }, end },
            true },
        { "move, control, on-curve after another contour",
            { { 0, 0, 0x11 }, { 10, 0, 0x01 }, { 10, 10, 0x41 }, { 50, 50, 0x11 }, { 60, 50, 0x00 },
                { 60, 60, 0x21 }, end },
            false },
        { "two controls straight after a closed contour",
            { { 0, 0, 0x11 }, { 10, 0, 0x01 }, { 10, 10, 0x41 }, { 60, 50, 0x00 }, { 60, 60, 0x00 },
                { 50, 60, 0x21 }, end },
            false },
        { "two controls straight after an open contour",
            { { 0, 0, 0x11 }, { 10, 0, 0x21 }, { 60, 50, 0x00 }, { 60, 60, 0x00 }, { 50, 60, 0x21 }, end },
            false },
        { "three controls",
            { { 0, 0, 0x11 }, { 5, 0, 0x00 }, { 6, 0, 0x00 }, { 7, 0, 0x00 }, { 9, 9, 0x21 }, end }, false },
        { "another record in place of a control",
            { { 0, 0, 0x11 }, { 5, 0, 0x00 }, { 0, 0, 0x80 }, { 9, 9, 0x21 }, end }, false },
    };
    for (const Case& c : cases) {
        GlyphLayout layout = SampleLayout();
        layout.points = c.points;
        const std::vector<uint8_t> bytes = MakeRecord(layout);
        EXPECT_EQ(CGlyphSeg::CreateFromRecord(bytes.data(), bytes.size()) != nullptr, c.accepted) << c.name;
        EXPECT_EQ(COutlinePath::FromRecord(bytes.data(), bytes.size()) != nullptr, c.accepted) << c.name;
    }
}

TEST(GlyphSeg, NumbersThatAreNotFiniteAreRefused)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas below capture nothing and get
        // their value as an argument.
        void (*change)(GlyphLayout&, float);
        float value;
    };
    const std::vector<Case> cases = {
        { "point x", [](GlyphLayout& s, float v) { s.points[1].x = v; }, nan },
        { "point y", [](GlyphLayout& s, float v) { s.points[4].y = v; }, inf },
        { "control point", [](GlyphLayout& s, float v) { s.points[2].x = v; }, nan },
        { "control point", [](GlyphLayout& s, float v) { s.points[3].y = v; }, -inf },
        { "box", [](GlyphLayout& s, float v) { s.box.right = v; }, inf },
        { "matrix", [](GlyphLayout& s, float v) { s.matrix[6] = v; }, nan },
        { "matrix", [](GlyphLayout& s, float v) { s.matrix[0] = v; }, inf },
        // Records that are no points must not carry such numbers either: a damaged flag makes
        // a later walk take them as points, and the cutter ran its knife to the origin.
        { "record that is no point",
            [](GlyphLayout& s, float v) {
                // Index 7 lies between the two contours, so the extra record breaks no curve and
                // the value alone decides.
                s.points.insert(s.points.begin() + 7, OutlinePoint { v, v, 0x90 });
            },
            nan },
        { "pen colour entry",
            [](GlyphLayout& s, float v) {
                s.points.insert(s.points.begin(), { 1, v, 0x81 });
            },
            inf },
        { "end record", [](GlyphLayout& s, float v) { s.points.back().x = v; }, nan },
    };
    for (const Case& c : cases) {
        GlyphLayout layout = SampleLayout();
        c.change(layout, c.value);
        const std::vector<uint8_t> bytes = MakeRecord(layout);
        EXPECT_EQ(CGlyphSeg::CreateFromRecord(bytes.data(), bytes.size()), nullptr) << c.name;
        EXPECT_EQ(COutlinePath::FromRecord(bytes.data(), bytes.size()), nullptr) << c.name;
    }
    // Huge but finite numbers are numbers, in points and in the other records.
    GlyphLayout huge = SampleLayout();
    // Still below the largest float, about 3.4e38. The coordinate is set before the inserts
    // because they shift the indices.
    huge.points[2].x = 3e38f;
    // This insert has to come before the one at the front. The other way round, index 7 would be
    // the closing point and the record would land inside the first contour.
    huge.points.insert(huge.points.begin() + 7, OutlinePoint { 2e38f, -1, 0x90 });
    huge.points.insert(huge.points.begin(), MakePenColorPoint(0xFFFFFF));
    const std::vector<uint8_t> bytes = MakeRecord(huge);
    EXPECT_NE(CGlyphSeg::CreateFromRecord(bytes.data(), bytes.size()), nullptr);
    EXPECT_NE(COutlinePath::FromRecord(bytes.data(), bytes.size()), nullptr);
}

TEST(GlyphSeg, NoRecordWithoutASegment)
{
    CGlyphSeg empty;
    // Starts with a handle that holds memory, to show that a block with nothing to write clears it
    // instead of leaving old bytes behind.
    MemoryHandle mem = MovableMemory::Allocate(8);
    EXPECT_EQ(empty.WriteRecord(mem), 0u);
    EXPECT_EQ(mem, nullptr);
    // Cloning an empty block still gives a block, one that writes nothing either.
    EXPECT_EQ(empty.Clone()->WriteRecord(mem), 0u);

    // A lone move draws nothing, and the end record after it does not turn it into an outline.
    CGlyphSeg single;
    single.AddPoint(1, 1, OF_MOVE);
    single.AddEnd();
    EXPECT_EQ(single.WriteRecord(mem), 0u);

    // A move and one line point are a whole outline.
    CGlyphSeg line;
    line.AddLine(1, 1, 5, 5);
    line.AddEnd();
    // Three records: the move, the line point and the end record.
    EXPECT_EQ(line.WriteRecord(mem), 69u + 27u);
}

// Follows count and capacity as points and end records come in. The order matters, since each
// check builds on the list left by the step before.
TEST(GlyphSeg, BufferPolicyAndEndRecords)
{
    CGlyphSeg glyph;
    glyph.AddPoint(0, 0, OF_MOVE);
    // The first point reserves room for a hundred; finishing the outline trims that again.
    EXPECT_EQ(glyph.Capacity(), 100);
    glyph.AddPoint(10, 10, OF_OPEN_POINT);
    glyph.AddEnd();
    EXPECT_EQ(glyph.Count(), 3);
    EXPECT_EQ(glyph.Capacity(), 4); // a raw end record leaves one spare in the capacity
    // A point after the end record takes its place; one end record follows it.
    glyph.AddPoint(20, 0, OF_MOVE);
    EXPECT_EQ(Flags(glyph), "11 21 11 FF ");
    glyph.AddPoint(20, 5, OF_OPEN_POINT);
    EXPECT_EQ(Flags(glyph), "11 21 11 21 FF ");
    // An end record given to a list that already has one must not add a second.
    glyph.AddPoint(OutlinePoint { 0, 0, OF_END });
    EXPECT_EQ(Flags(glyph), "11 21 11 21 FF ");
    EXPECT_EQ(glyph.Capacity(), glyph.Count());
    // The buffer is larger than the capacity tells: two more records fit behind the count.
    // CloseSubpath and others can leave an end record there.
    ASSERT_GE(glyph.Handle()->Size(), (glyph.Count() + 2) * sizeof(OutlinePoint));

    // An outline from the origin keeps the origin in its box.
    EXPECT_EQ(glyph.m_box, CFloatRect(0, 0, 20, 10));

    // More points than the first reservation holds, so the buffer has to grow while the end record
    // keeps moving to the back.
    for (int i = 0; i < 120; ++i)
        glyph.AddPoint(static_cast<float>(i), 1, OF_ONCURVE);
    EXPECT_LE(glyph.Count(), glyph.Capacity());
    EXPECT_EQ(glyph.Points()[glyph.Count() - 1].flag, OF_END);
}

TEST(GlyphSeg, CurveWidensTheBoxByItsPointsOnly)
{
    CGlyphSeg glyph;
    glyph.AddPoint(0, 0, OF_MOVE);
    glyph.AddPoint(0, 10, OF_CONTROL);
    glyph.AddPoint(10, 10, OF_CONTROL);
    glyph.AddPoint(10, 0, OF_OPEN_POINT);
    // The curve's top reaches 7.5, never the control points' 10.
    EXPECT_FLOAT_EQ(glyph.m_box.left, 0);
    EXPECT_FLOAT_EQ(glyph.m_box.right, 10);
    // The exact top is 0.75 * 10 = 7.5 at t = 0.5. The lower bound leaves a little room for a box
    // taken from points along the curve, which may just miss the top.
    EXPECT_GT(glyph.m_box.bottom, 7.4f);
    EXPECT_LE(glyph.m_box.bottom, 7.5f);
}

TEST(GlyphSeg, CloseSubpath)
{
    CGlyphSeg same;
    same.AddPoint(0, 0, OF_MOVE);
    same.AddPoint(5, 0, OF_ONCURVE);
    // This point already lies on the start, so closing changes its flag to 0x41 and adds no point.
    // The selection bit goes as well.
    same.AddPoint(0, 0, OF_ONCURVE | OF_SELECTED);
    same.CloseSubpath();
    EXPECT_EQ(Flags(same), "11 01 41 ");

    CGlyphSeg open;
    open.AddPoint(0, 0, OF_MOVE);
    open.AddPoint(5, 0, OF_ONCURVE);
    open.AddPoint(5, 5, OF_ONCURVE);
    open.AddEnd();
    // The last point (5, 5) is away from the start, so a new closing point at (0, 0) is added
    // behind it.
    open.CloseSubpath();
    EXPECT_EQ(Flags(open), "11 01 01 41 ");
    EXPECT_FLOAT_EQ(open.Points()[3].x, 0);
    // The end record waits just past the count and the record is still written.
    MemoryHandle mem;
    // Five records although the count is four: the writer takes in the end record behind the
    // count.
    EXPECT_EQ(open.WriteRecord(mem), 69u + 9u * 5u);
}

// Takes one outline through reopening, marking, trimming and inserting. Each string shows the
// whole list, so a step that touches a neighbouring record is seen at once.
TEST(GlyphSeg, ReopenDropAndInsert)
{
    CGlyphSeg glyph;
    glyph.AddRectangle(0, 0, 4, 4);
    glyph.AddEnd();
    // The result is the kind of end that was removed. The end record goes too, and the closing
    // point stays as an ordinary point in its old place.
    EXPECT_EQ(glyph.ReopenSubpath(), OF_CLOSE);
    EXPECT_EQ(Flags(glyph), "11 01 01 01 01 ");
    glyph.MarkLastOpenEnd();
    EXPECT_EQ(Flags(glyph), "11 01 01 01 21 ");
    glyph.AddEnd();
    // The raw call appends without looking at what is there, which makes two end records in a row;
    // dropping must remove both.
    glyph.AddRawPoint(OutlinePoint { 0, 0, OF_END });
    glyph.DropTrailingEnds();
    EXPECT_EQ(Flags(glyph), "11 01 01 01 21 ");
    glyph.InsertPointAt(1, 2, 0, OF_ONCURVE);
    // Point 5 is the last one, so the two new records go to the back, and they come in as on-curve
    // points.
    glyph.InsertPointsAfter(5, 2);
    EXPECT_EQ(Flags(glyph), "11 01 01 01 01 21 01 01 ");
    EXPECT_FLOAT_EQ(glyph.Points()[1].x, 2);
    // An index past the list and a number of zero are both ignored, and the count stays at 8.
    glyph.InsertPointsBefore(99, 1);
    glyph.InsertPointsBefore(0, 0);
    EXPECT_EQ(glyph.Count(), 8);

    CGlyphSeg lone;
    lone.AddPoint(1, 1, OF_MOVE);
    lone.AddEnd();
    // With only a move left, the end record goes and the move keeps its flag, since it is also the
    // start.
    EXPECT_EQ(lone.ReopenSubpath(), 32);
    EXPECT_EQ(Flags(lone), "11 ");
}

// Conversion gives a new block whose points have the matrix worked in. The argument filters by
// colour: -1 takes any block, another value only a block of that colour, and the rest get null.
TEST(GlyphSeg, ConvertCommitsTheMatrixAndFilters)
{
    std::unique_ptr<CGlyphSeg> glyph = ReadGlyph(MakeRecord(SampleLayout()));
    ASSERT_TRUE(glyph);
    EXPECT_EQ(glyph->ConvertToGlyph(0x123456), nullptr);
    std::unique_ptr<CSeg> converted = glyph->ConvertToGlyph(-1);
    ASSERT_TRUE(converted);
    auto* g = dynamic_cast<CGlyphSeg*>(converted.get());
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->m_matrix.IsIdentity());
    // The stored (30, 10) plus the offset (5, 2).
    EXPECT_FLOAT_EQ(g->Points()[1].x, 35);
    EXPECT_FLOAT_EQ(g->Points()[1].y, 12);
    EXPECT_TRUE(glyph->ConvertToGlyph(0x00C02040));
    // The source keeps its pending matrix.
    EXPECT_FLOAT_EQ(glyph->Points()[1].x, 30);
}

TEST(GlyphSeg, CloneOfAFilledBlockIsFilled)
{
    CGlyphSeg glyph;
    glyph.AddRectangle(0, 0, 5, 5);
    glyph.AddEnd();
    glyph.m_stateFlags = SEG_FLAG_FILLED;
    // A node selection belongs to the block being edited, so the clone must start with a count of
    // zero while it keeps the filled flag.
    glyph.m_selectedNodes = 2;
    std::unique_ptr<CSeg> clone = glyph.Clone();
    EXPECT_EQ(clone->m_stateFlags, SEG_FLAG_FILLED);
    EXPECT_EQ(static_cast<CGlyphSeg*>(clone.get())->m_selectedNodes, 0);
}

// Eight turns of 45 degrees make a full circle, so the box must come back to its start. This needs
// a box taken from the outline each time: boxing the old box would make 20 by 10 into 21.2 square
// after one turn and 30 square after two.
TEST(GlyphSeg, RotationsDoNotInflateTheBox)
{
    CGlyphSeg glyph;
    glyph.AddRectangle(-10, -5, 10, 5);
    glyph.AddEnd();
    // The function hands back a matrix that the caller owns.
    std::unique_ptr<CMatrix> turn(MakeRotationAboutPoint(0, 0, 45));
    for (int i = 0; i < 8; ++i)
        glyph.ApplyMatrix(*turn);
    EXPECT_NEAR(glyph.m_box.left, -10, 1e-3);
    EXPECT_NEAR(glyph.m_box.right, 10, 1e-3);
    EXPECT_NEAR(glyph.m_box.top, -5, 1e-3);
    EXPECT_NEAR(glyph.m_box.bottom, 5, 1e-3);
    // Offsets and scaling go through the matrix too, and the points wait for the commit.
    glyph.Offset(3, 4);
    EXPECT_NEAR(glyph.m_box.left, -7, 1e-3);
    // The block is still turned and shifted only through its matrix; after the commit the corner
    // opposite the start has to lie on the far corner of the target rectangle.
    glyph.ScaleToRect(0, 0, 40, 20, 0);
    glyph.CommitMatrix();
    EXPECT_NEAR(glyph.Points()[2].x, 40, 1e-3);
    EXPECT_NEAR(glyph.Points()[2].y, 20, 1e-3);
}

TEST(GlyphSeg, HitTest)
{
    ZoomView view(4); // a pixel is 0.25 mm; the tolerance 0.75 mm
    CGlyphSeg vertical;
    vertical.AddLine(10, 10, 10, 30);
    vertical.AddEnd();
    // Half a unit beside the line is within the tolerance of 0.75, one unit is not.
    EXPECT_TRUE(vertical.HitTest(&view, 10.5f, 20));
    EXPECT_FALSE(vertical.HitTest(&view, 11, 20));
    // Far along the line's own direction is no hit.
    EXPECT_FALSE(vertical.HitTest(&view, 10, 50));

    CGlyphSeg square;
    square.AddRectangle(0, 0, 20, 20);
    square.AddEnd();
    EXPECT_TRUE(square.HitTest(&view, 20.2f, 10));
    // The square is not filled, so its inside is no hit; only the distance to the contour counts.
    EXPECT_FALSE(square.HitTest(&view, 10, 10));
    EXPECT_FALSE(square.HitTest(&view, 21, 10));
    // The offset waits in the matrix, and the hit test has to take it into account: the right side
    // is now at x = 120 and the left one at 100.
    square.Offset(100, 0);
    EXPECT_TRUE(square.HitTest(&view, 100.2f, 10));
    EXPECT_EQ(square.m_pickedSubpath, 0);

    CGlyphSeg empty;
    EXPECT_FALSE(empty.HitTest(&view, 0, 0));
}

TEST(GlyphSeg, RegisterColorMatchesWholeEntries)
{
    CGlyphSeg glyph;
    glyph.m_color = 255;
    // The entry "2550" begins with "255", so a search for part of the text would wrongly find the
    // colour. The second call must then find the entry made by the first.
    std::vector<std::string> colors = { "2550" };
    glyph.RegisterColor(colors);
    glyph.RegisterColor(colors);
    EXPECT_EQ(colors, (std::vector<std::string> { "2550", "255" }));
}

TEST(GlyphSeg, PathLengthOfTheFirstContour)
{
    // The step table is global. Measuring may need another setting, but the caller's 100 steps
    // have to be there again afterwards.
    g_BezierTable.SetSteps(100);
    CGlyphSeg glyph;
    glyph.AddRectangle(0, 0, 10, 10);
    // This contour is 40 long as well, so a sum over both would show up as 80.
    glyph.AddLine(50, 50, 90, 50);
    glyph.AddEnd();
    int closed = 0;
    EXPECT_FLOAT_EQ(glyph.GetPathLength(closed), 40);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(g_BezierTable.Steps(), 100);

    CGlyphSeg curve;
    // The controls lie on the end points, which makes the cubic a straight run of 10 with uneven
    // steps. The length is added up along the curve, hence the tolerance.
    curve.AddPoint(0, 0, OF_MOVE);
    curve.AddPoint(0, 0, OF_CONTROL);
    curve.AddPoint(10, 0, OF_CONTROL);
    curve.AddPoint(10, 0, OF_OPEN_POINT);
    curve.AddEnd();
    EXPECT_NEAR(curve.GetPathLength(closed), 10, 1e-3);
    // Overwrites the 1 left by the closed outline above, so the flag is set on open contours too.
    EXPECT_EQ(closed, 0);
}

TEST(GlyphSeg, ReversedRunsBackwards)
{
    CGlyphSeg glyph;
    glyph.m_color = 7;
    glyph.AddPoint(1, 0, OF_MOVE);
    glyph.AddPoint(2, 0, OF_ONCURVE);
    // The selection bit must not come along: the reversed outline starts with a bare 0x11 and ends
    // in 0x21.
    glyph.AddPoint(3, 0, OF_OPEN_POINT | OF_SELECTED);
    glyph.AddEnd();
    std::unique_ptr<CGlyphSeg> r = glyph.Reversed();
    ASSERT_TRUE(r);
    EXPECT_EQ(Flags(*r), "11 01 21 FF ");
    EXPECT_FLOAT_EQ(r->Points()[0].x, 3);
    EXPECT_FLOAT_EQ(r->Points()[2].x, 1);
    // Only the points are carried over; the colour stays at the default of a new block.
    EXPECT_EQ(r->m_color, 0u);

    // Contours keep their order and turn round one by one, with the pen colour entry still between
    // them. The flags are assigned by position, so each contour again begins with 0x11 and ends in
    // its own kind of end.
    CGlyphSeg two;
    two.AddRectangle(0, 0, 1, 1);
    two.AddRawPoint(OutlinePoint { 0, 0, OF_PEN_COLOR });
    two.AddPoint(5, 5, OF_MOVE);
    two.AddPoint(6, 5, OF_CONTROL);
    two.AddPoint(7, 6, OF_CONTROL);
    two.AddPoint(8, 5, OF_OPEN_POINT);
    two.AddEnd();
    EXPECT_EQ(Flags(*two.Reversed()), "11 01 01 01 41 81 11 00 00 21 FF ");
    // Record 6 is the new start (8, 5), so record 7 is the former second control (7, 6).
    EXPECT_FLOAT_EQ(two.Reversed()->Points()[7].x, 7);
}

TEST(GlyphSeg, AppendOutline)
{
    CGlyphSeg a;
    a.m_color = 1;
    a.AddRectangle(0, 0, 1, 1);
    a.AddEnd();
    CGlyphSeg b;
    b.m_color = 2;
    b.AddLine(5, 5, 6, 6);
    b.AddEnd();
    // The shift stays pending in b, so appending has to work the matrix into the copied points and
    // leave b itself alone.
    b.Offset(10, 0);

    // An empty block takes the colour of what it receives; a block that has an outline keeps its
    // own.
    CGlyphSeg empty;
    empty.AppendOutline(b);
    EXPECT_EQ(empty.m_color, 2u);
    EXPECT_EQ(Flags(empty), "11 21 FF ");

    a.AppendOutline(b);
    EXPECT_EQ(a.m_color, 1u);
    // The first block's end record gives way to the appended points, so one of the nine records
    // goes.
    EXPECT_EQ(a.Count(), 6 + 3 - 1);
    EXPECT_EQ(Flags(a), "11 01 01 01 41 11 21 FF ");
    EXPECT_FLOAT_EQ(a.Points()[5].x, 15);
    EXPECT_EQ(a.m_box, CFloatRect(0, 0, 16, 6));
    EXPECT_EQ(a.Capacity(), a.Count());
    // The other keeps its outline.
    EXPECT_EQ(Flags(b), "11 21 FF ");

    // Source and target are the same buffer here, which must hold even though it grows: 8 + 8 - 1
    // records.
    a.AppendOutline(a);
    EXPECT_EQ(a.Count(), 15);
}

TEST(GlyphSeg, ExtractSubpath)
{
    CGlyphSeg glyph;
    glyph.AddRectangle(0, 0, 1, 1);
    glyph.AddLine(5, 5, 6, 6);
    glyph.AddEnd();
    // The argument is the index of the contour's move, and the copy gets an end record of its own.
    std::unique_ptr<CGlyphSeg> second = glyph.ExtractSubpath(5);
    ASSERT_TRUE(second);
    EXPECT_EQ(Flags(*second), "11 21 FF ");
    // Index 7 is the end record and starts no contour.
    EXPECT_EQ(glyph.ExtractSubpath(7), nullptr);
    EXPECT_EQ(glyph.ExtractSubpath(-1), nullptr);
}

// Entries that are no points produce no calls. A closed contour gets an overcut between its last
// segment and the end of the path, an open one does not.
TEST(GlyphSeg, PlotOutlineOrder)
{
    CGlyphSeg glyph;
    glyph.AddRawPoint(OutlinePoint { 0, 0, OF_PEN_COLOR });
    glyph.AddRectangle(0, 0, 10, 10);
    glyph.AddRawPoint(OutlinePoint { 0, 0, OF_PEN_COLOR });
    glyph.AddLine(20, 20, 30, 20);
    glyph.AddPoint(40, 0, OF_MOVE);
    glyph.AddPoint(45, 5, OF_CONTROL);
    glyph.AddPoint(50, 5, OF_CONTROL);
    glyph.AddPoint(55, 0, OF_OPEN_POINT);
    glyph.AddEnd();
    RecordingPlotter plotter;
    glyph.PlotOutline(plotter);
    EXPECT_EQ(plotter.Ops(),
        "MLLLLOE"
        "MLE"
        "MCE");
    // The start index counts records, not points: the pen colour entry is record 0 and the
    // rectangle's move record 1.
    EXPECT_EQ(plotter.calls[5].values, (std::vector<float> { 1 }));
    // A curve is passed with its starting point (40, 0), so the plotter need not remember where it
    // was.
    EXPECT_EQ(plotter.calls[11].values, (std::vector<float> { 40, 0, 45, 5, 50, 5, 55, 0, 1 }));

    CGlyphSeg empty;
    RecordingPlotter none;
    empty.PlotOutline(none);
    EXPECT_TRUE(none.calls.empty());
}

TEST(GlyphSeg, TakesOverAnOutlinePathsPoints)
{
    COutlinePath path;
    path.AddPoint(0, 0, OF_MOVE);
    path.AddPoint(4, 3, OF_OPEN_POINT);
    path.AddEnd();
    CGlyphSeg glyph;
    glyph.TakeOverPoints(path);
    // The buffer is moved and not copied: the path is left without one, and the block works out
    // the box for its new points.
    EXPECT_EQ(path.Handle(), nullptr);
    EXPECT_EQ(Flags(glyph), "11 21 FF ");
    EXPECT_EQ(glyph.m_box, CFloatRect(0, 0, 4, 3));
    MemoryHandle mem;
    EXPECT_EQ(glyph.WriteRecord(mem), 69u + 27u);

    // The way back gives a path of its own, end record included, while the block keeps its points.
    std::unique_ptr<COutlinePath> back = glyph.GetOutline(nullptr, nullptr);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Count(), 3);
    EXPECT_EQ(back->Box(), glyph.m_box);
}

namespace {

// What can be seen of a block: count, capacity, box, the records up to the count (bit for bit)
// and its written record.
std::string Describe(CGlyphSeg& glyph)
{
    std::string s = std::to_string(glyph.Count()) + "/" + std::to_string(glyph.Capacity()) + " box ";
    char buf[64];
    for (float v : { glyph.m_box.left, glyph.m_box.top, glyph.m_box.right, glyph.m_box.bottom }) {
        // Hexadecimal floats show each bit of the value, so two blocks that differ only by
        // rounding give different strings.
        std::snprintf(buf, sizeof buf, "%a ", v);
        s += buf;
    }
    s += glyph.HasBox() ? "| " : "(none) | ";
    for (const OutlinePoint& p : PointsOf(glyph)) {
        std::snprintf(buf, sizeof buf, "%a,%a:%02X ", p.x, p.y, p.flag);
        s += buf;
    }
    s += "| ";
    // The written bytes also cover an end record behind the count, which the list above leaves
    // out.
    for (uint8_t b : WrittenRecord(glyph)) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        s += buf;
    }
    return s;
}

} // namespace

TEST(GlyphSeg, ABlockReadWithoutSparesWorksLikeOneWithThem)
{
    // A block read from a record holds exactly its records. Whatever is done to it, it must
    // come out as the same block holding the two spare records every other block has (and the
    // sanitizer build sees any read past its records).
    const std::vector<uint8_t> record = MakeRecord(SampleLayout());
    // Puts a pick at the middle of the segment ending at the given node, as a hit test would leave
    // it. The conversions act on this pick.
    auto pickCurve = [](CGlyphSeg& g, int32_t node, uint16_t kind) {
        g.MutableNodeEdit().currentNode = node;
        g.MutableNodeEdit().pickedParameter = 0.5f;
        g.MutableNodeEdit().pickedKind = kind;
    };
    using Change = std::function<std::string(CGlyphSeg&)>;
    // Each change runs on both blocks and returns a description. Where the change builds a new
    // block, that one is described.
    const std::pair<const char*, Change> cases[] = {
        { "as read", [](CGlyphSeg& g) { return Describe(g); } },
        { "points appended",
            [](CGlyphSeg& g) {
                // With no spare room, the very first append has to enlarge the buffer.
                g.AddPoint(50, 50, OF_MOVE);
                g.AddPoint(60, 50, OF_OPEN_POINT);
                return Describe(g);
            } },
        { "point inserted at the count",
            [](CGlyphSeg& g) {
                // An index equal to the count lies just behind the last record, where the tight
                // buffer ends.
                g.InsertPointAt(g.Count(), 1, 2, OF_ONCURVE);
                return Describe(g);
            } },
        { "points inserted",
            [](CGlyphSeg& g) {
                g.InsertPointsBefore(3, 2);
                return Describe(g);
            } },
        { "closed",
            [](CGlyphSeg& g) {
                g.CloseSubpath();
                return Describe(g);
            } },
        { "end marked, end record past the count",
            [](CGlyphSeg& g) {
                g.MarkLastOpenEnd();
                return Describe(g);
            } },
        { "reopened",
            [](CGlyphSeg& g) {
                g.ReopenSubpath();
                return Describe(g);
            } },
        { "ends dropped",
            [](CGlyphSeg& g) {
                g.DropTrailingEnds();
                return Describe(g);
            } },
        { "appended to itself",
            [](CGlyphSeg& g) {
                g.AppendOutline(g);
                return Describe(g);
            } },
        { "appended to an empty block",
            [](CGlyphSeg& g) {
                CGlyphSeg empty;
                empty.AppendOutline(g);
                // Adding a point after the copy shows whether the new block got a buffer it can go
                // on working with.
                empty.AddPoint(1, 1, OF_MOVE);
                return Describe(empty);
            } },
        { "reversed", [](CGlyphSeg& g) { return Describe(*g.Reversed()); } },
        { "subpath", [](CGlyphSeg& g) { return Describe(*g.ExtractSubpath(7)); } },
        { "hit and measured",
            [](CGlyphSeg& g) {
                int closed = 0;
                const float length = g.GetPathLength(closed);
                // With the matrix (35, 12) is the square's corner. (19, 19) is stored point (14,
                // 17), on the side between the triangle's ends that an open contour does not have.
                return std::to_string(g.HitTest(nullptr, 35, 12)) + std::to_string(g.HitTest(nullptr, 19, 19))
                    + std::to_string(closed) + " " + std::to_string(length) + " " + Describe(g);
            } },
        { "curve made a line",
            [&](CGlyphSeg& g) {
                // Node 4 ends the square's bulging side, so its controls 2 and 3 go.
                pickCurve(g, 4, PICKED_CURVE);
                g.ConvertToLine(nullptr);
                return Describe(g);
            } },
        { "line made a curve",
            [&](CGlyphSeg& g) {
                // Node 1 ends the top side; a line that becomes a curve needs two more records.
                pickCurve(g, 1, PICKED_LINE);
                g.ConvertToCurve(nullptr);
                return Describe(g);
            } },
        { "selection undone after the count dropped",
            [](CGlyphSeg& g) {
                // The selection is saved while all eleven records count. Marking the end then
                // moves the end record behind the count, and the undo has to cope with the shorter
                // list.
                CUndoNodeSelection undo(&g);
                g.MarkLastOpenEnd();
                undo.Undo(nullptr);
                return Describe(g);
            } },
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        std::unique_ptr<CGlyphSeg> exact = ReadGlyph(record);
        std::unique_ptr<CGlyphSeg> spared = ReadGlyph(record);
        ASSERT_TRUE(exact && spared);
        // Makes sure the first block really is tight; with hidden room the comparison would prove
        // nothing.
        ASSERT_EQ(exact->Handle()->Size(), static_cast<size_t>(exact->Count()) * sizeof(OutlinePoint));
        // The second block differs only in the size of its buffer. Points, count and capacity stay
        // as they were read.
        spared->m_points->Reallocate(PointBufferBytes(spared->Capacity()));
        EXPECT_EQ(change(*exact), change(*spared));
    }
}
