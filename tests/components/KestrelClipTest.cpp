#include <algorithm>
#include <cmath>
#include <vector>

#include "components/KestrelFixture.h"

using namespace kestreltest;

namespace {

enum class Op { Weld, And, Xor, Cut };

uint32_t RunOp(Library& lib, Op op, const SegRecordRef* a, const SegRecordRef* b)
{
    switch (op) {
    case Op::Weld: return lib.weld(a, b);
    case Op::And: return lib.weldAnd(a, b);
    case Op::Xor: return lib.weldXor(a, b);
    case Op::Cut: return lib.weldCut(a, b);
    }
    return 0;
}

GEOSGeometry* GeosOp(Geos& geos, Op op, const GEOSGeometry* a, const GEOSGeometry* b)
{
    switch (op) {
    case Op::Weld: return geos.Keep(GEOSUnion_r(*geos, a, b));
    case Op::And: return geos.Keep(GEOSIntersection_r(*geos, a, b));
    case Op::Xor: return geos.Keep(GEOSSymDifference_r(*geos, a, b));
    case Op::Cut: return geos.Keep(GEOSDifference_r(*geos, a, b));
    }
    return nullptr;
}

// Is the point inside an odd number of the glyph's contours (filled, as the program fills)?
bool Filled(const CGlyphSeg& glyph, double x, double y)
{
    bool inside = false;
    for (const auto& c : Contours(glyph)) {
        for (size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) {
            if ((c[i].y > y) != (c[j].y > y)
                && x < (c[j].x - c[i].x) * (y - c[i].y) / (c[j].y - c[i].y) + c[i].x)
                inside = !inside;
        }
    }
    return inside;
}

// Block "O" with a square hole, and a bar across its right side.
std::unique_ptr<CGlyphSeg> LetterO()
{
    return Polygons({ Square(0, 0, 10), Square(3, 3, 4) });
}
std::unique_ptr<CGlyphSeg> Bar()
{
    return Polygons({ { { 8, 4 }, { 14, 4 }, { 14, 6 }, { 8, 6 } } });
}

} // namespace

TEST_F(KestrelTest, BooleansOfTwoOverlappingSquaresAgreeWithGeos)
{
    struct Case {
        Op op;
        double area;
    };
    // Two 10 x 10 squares, the second moved by 5 both ways: they share 25.
    for (const Case& c :
        { Case { Op::Weld, 175 }, Case { Op::And, 25 }, Case { Op::Xor, 150 }, Case { Op::Cut, 75 } }) {
        SCOPED_TRACE(static_cast<int>(c.op));
        auto a = Polygons({ Square(0, 0, 10) });
        auto b = Polygons({ Square(5, 5, 10) });
        Geos geos;
        GEOSGeometry* expected = GeosOp(geos, c.op, geos.Of(a.get()), geos.Of(b.get()));
        RecordRef ra(*a), rb(*b);
        std::unique_ptr<CSeg> result = TakeResult(RunOp(m_lib, c.op, &ra, &rb));
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->m_kind, SEG_GLYPH);
        GEOSGeometry* ours = geos.Of(result.get());
        EXPECT_NEAR(geos.Area(expected), c.area, 1e-9);
        EXPECT_NEAR(geos.Area(ours), c.area, 1e-6);
        EXPECT_LT(geos.Mismatch(ours, expected), 1e-6);
    }
}

TEST_F(KestrelTest, ALetterKeepsItsHoleThroughEveryOperation)
{
    for (Op op : { Op::Weld, Op::And, Op::Xor, Op::Cut }) {
        SCOPED_TRACE(static_cast<int>(op));
        auto a = LetterO();
        auto b = Bar();
        Geos geos;
        GEOSGeometry* expected = GeosOp(geos, op, geos.Of(a.get()), geos.Of(b.get()));
        RecordRef ra(*a), rb(*b);
        std::unique_ptr<CSeg> result = TakeResult(RunOp(m_lib, op, &ra, &rb));
        ASSERT_NE(result, nullptr);
        EXPECT_LT(geos.Mismatch(geos.Of(result.get()), expected), 1e-6);
        if (op != Op::And) // the hole's middle stays empty; the ring stays filled
            EXPECT_FALSE(Filled(*GlyphsOf(result.get())[0], 5, 5));
        if (op == Op::Weld || op == Op::Cut)
            EXPECT_TRUE(Filled(*GlyphsOf(result.get())[0], 1, 5));
    }
    // Two glyphs of one operand overlapping: they add up, they do not cancel.
    CGroupSeg word;
    word.AddChild(LetterO());
    word.AddChild(Polygons({ Square(6, 0, 10) }));
    auto far = Polygons({ Square(100, 100, 1) });
    RecordRef rw(word), rf(*far);
    std::unique_ptr<CSeg> welded = TakeResult(m_lib.weld(&rw, &rf));
    ASSERT_NE(welded, nullptr);
    const CGlyphSeg& g = *GlyphsOf(welded.get())[0];
    EXPECT_TRUE(Filled(g, 8, 5)); // where the two letters overlap
    EXPECT_FALSE(Filled(g, 4, 5)); // the hole the second letter does not reach
    EXPECT_TRUE(Filled(g, 6.5, 5)); // the part of the hole the second letter covers
}

TEST_F(KestrelTest, LineCutSplitsACircleAsGeosDoes)
{
    struct Case {
        float x1, y1, x2, y2;
    };
    for (const Case& c : { Case { -30, 0, 30, 0 }, Case { -30, -30, 30, 30 }, Case { -30, 4, 30, 4 } }) {
        SCOPED_TRACE(c.y1);
        auto circle = Circle(0, 0, 10);
        Geos geos;
        GEOSGeometry* disc = geos.Of(circle.get());
        // GEOS's pieces: the disc on each side of the line.
        const double dx = c.x2 - c.x1, dy = c.y2 - c.y1, len = std::hypot(dx, dy);
        const double nx = -dy / len * 100, ny = dx / len * 100;
        std::vector<double> expected;
        for (double side : { 1.0, -1.0 }) {
            GEOSGeometry* half = geos.Polygon(
                { { c.x1, c.y1 }, { c.x2, c.y2 }, { float(c.x2 + side * nx), float(c.y2 + side * ny) },
                    { float(c.x1 + side * nx), float(c.y1 + side * ny) } });
            expected.push_back(geos.Area(geos.Keep(GEOSIntersection_r(*geos, disc, half))));
        }
        RecordRef ref(*circle);
        std::unique_ptr<CSeg> result = TakeResult(m_lib.lineCut(&ref, c.x1, c.y1, c.x2, c.y2));
        ASSERT_NE(result, nullptr);
        const auto pieces = GlyphsOf(result.get());
        ASSERT_EQ(pieces.size(), 2u);
        std::vector<double> ours;
        for (const CGlyphSeg* piece : pieces)
            ours.push_back(geos.Area(geos.EvenOdd(Contours(*piece))));
        std::sort(ours.begin(), ours.end());
        std::sort(expected.begin(), expected.end());
        // The library flattens the circle within its tolerance: the area may differ by the
        // perimeter times it.
        const double slack = 2 * M_PI * 10 * kTolerance;
        for (int i = 0; i < 2; ++i)
            EXPECT_NEAR(ours[i], expected[i], slack);
    }
}

TEST_F(KestrelTest, FigureCutKeepsTheInsideOrCutsTheGlyph)
{
    auto a = LetterO();
    auto b = Polygons({ Square(5, -1, 10) });
    RecordRef ra(*a), rb(*b);
    Geos geos;
    GEOSGeometry* ga = geos.Of(a.get());
    GEOSGeometry* gb = geos.Of(b.get());
    // Mode 0: the part of a inside b.
    std::unique_ptr<CSeg> inside = TakeResult(m_lib.figureCut(&ra, &rb, 0));
    ASSERT_NE(inside, nullptr);
    EXPECT_LT(geos.Mismatch(geos.Of(inside.get()), geos.Keep(GEOSIntersection_r(*geos, ga, gb))), 1e-6);
    // Mode 1: a cut along b's outline into pieces: inside and outside, each a block.
    std::unique_ptr<CSeg> cut = TakeResult(m_lib.figureCut(&ra, &rb, 1));
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(GlyphsOf(cut.get()).size(), 2u);
    EXPECT_LT(geos.Mismatch(geos.Of(cut.get()), ga), 1e-6);
    EXPECT_EQ(m_lib.figureCut(&ra, &rb, 7), 0u);
}

// Mode 0 keeps the glyphs of a apart: overlapping letters are not welded, each keeps its own
// part inside b.
TEST_F(KestrelTest, FigureCutInsideKeepsEachGlyphApart)
{
    CGroupSeg group;
    group.AddChild(Polygons({ Square(0, 0, 10) }).release());
    group.AddChild(Polygons({ Square(5, 5, 10) }).release());
    auto b = Polygons({ Square(-1, -1, 13) });
    RecordRef ra(group), rb(*b);
    std::unique_ptr<CSeg> inside = TakeResult(m_lib.figureCut(&ra, &rb, 0));
    const auto pieces = GlyphsOf(inside.get());
    ASSERT_EQ(pieces.size(), 2u);
    Geos geos;
    EXPECT_NEAR(geos.Area(geos.Of(pieces[0])), 100, 1e-6);
    EXPECT_NEAR(geos.Area(geos.Of(pieces[1])), 49, 1e-6);
}

TEST_F(KestrelTest, SelfWeldGivesOneOutlineRecord)
{
    // Two overlapping strokes of one character, wound the same way.
    auto strokes = Polygons({ Square(0, 0, 10), { { 5, 2 }, { 20, 2 }, { 20, 8 }, { 5, 8 } } });
    RecordRef ref(*strokes);
    MemoryHandle block = GlobalMemoryHandles().Take(m_lib.selfWeld(&ref));
    ASSERT_NE(block, nullptr);
    std::unique_ptr<COutlinePath> path = COutlinePath::FromRecord(block->Data(), block->Size());
    ASSERT_NE(path, nullptr);
    std::unique_ptr<CSeg> glyph = CSeg::CreateFromRecord(block->Data(), block->Size());
    ASSERT_NE(glyph, nullptr);
    Geos geos;
    EXPECT_NEAR(geos.Area(geos.Of(glyph.get())), 100 + 60, 1e-6);
}

TEST_F(KestrelTest, ExpandAgreesWithGeosBufferForEachJoin)
{
    struct Case {
        int mode; // 0 square, 1 mitre, 2 round
        double thickness, threshold;
        int geosJoin;
        double geosMitreLimit;
    };
    // The square join cuts a corner square to the thickness: GEOS's mitre limited at 1.
    const Case cases[] = {
        { 1, 1.0, 120, GEOSBUF_JOIN_MITRE, 5 },
        { 2, 1.0, 120, GEOSBUF_JOIN_ROUND, 5 },
        { 0, 1.0, 120, GEOSBUF_JOIN_MITRE, 1 },
        { 1, -1.0, 120, GEOSBUF_JOIN_MITRE, 5 },
        { 2, 2.5, 120, GEOSBUF_JOIN_ROUND, 5 },
        // Right-angled corners above the threshold count as smooth: joined round.
        { 1, 1.0, 60, GEOSBUF_JOIN_ROUND, 5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode * 1000 + c.thickness * 10 + c.threshold);
        auto square = Polygons({ Square(0, 0, 10) });
        CGroupSeg group;
        group.AddChild(square.release());
        MemoryHandle record;
        ASSERT_GT(group.WriteRecord(record), 0u);
        const uint32_t handle = GlobalMemoryHandles().Add(std::move(record));
        std::unique_ptr<CSeg> result
            = TakeResult(m_lib.expand(handle, c.thickness, c.threshold, 50, 1e-10, c.mode));
        GlobalMemoryHandles().Free(handle);
        ASSERT_NE(result, nullptr);
        Geos geos;
        GEOSGeometry* source = geos.Polygon(Square(0, 0, 10));
        GEOSGeometry* buffer = geos.Keep(GEOSBufferWithStyle_r(
            *geos, source, c.thickness, 256, GEOSBUF_CAP_FLAT, c.geosJoin, c.geosMitreLimit));
        EXPECT_NEAR(geos.Area(geos.Of(result.get())), geos.Area(buffer), 2e-3);
    }
}

TEST_F(KestrelTest, ExpandHonoursTheAngleLimitAndTheAccuracy)
{
    // A wedge with a corner of 30 degrees (and two of 75): its mitre reaches 1 / sin 15 = 3.86
    // thicknesses. An angle limit of 20 degrees (limit 5.8) lets it; one of 50 degrees (limit
    // 2.37) squares that corner off at the thickness, cutting the mitre's tip: a triangle of
    // height h = d (3.86 - 1) and area h^2 tan 15.
    const std::vector<FloatPoint> wedge { { 0, 0 }, { 40, 0 }, { float(40 * std::cos(M_PI / 6)), 20 } };
    auto area = [&](double angleLimit, double accuracy, int mode, bool whole = false) {
        CGroupSeg group;
        group.AddChild(Polygons({ wedge }));
        MemoryHandle record;
        group.WriteRecord(record);
        const uint32_t handle = GlobalMemoryHandles().Add(std::move(record));
        KestrelExpandFn fn = whole ? m_lib.expandOutline : m_lib.expand;
        std::unique_ptr<CSeg> result = TakeResult(fn(handle, 2.0, 179, angleLimit, accuracy, mode));
        GlobalMemoryHandles().Free(handle);
        Geos geos;
        return geos.Area(geos.Of(result.get()));
    };
    Geos geos;
    GEOSGeometry* source = geos.Polygon(wedge);
    auto buffer = [&](int join, double limit) {
        return geos.Area(
            geos.Keep(GEOSBufferWithStyle_r(*geos, source, 2.0, 256, GEOSBUF_CAP_FLAT, join, limit)));
    };
    const double fullMitre = buffer(GEOSBUF_JOIN_MITRE, 10);
    EXPECT_NEAR(area(20, 1e-10, 1), fullMitre, 2e-3);
    const double tip = 2 * (1 / std::sin(M_PI / 12) - 1);
    EXPECT_NEAR(area(50, 1e-10, 1), fullMitre - tip * tip * std::tan(M_PI / 12), 2e-3);
    // A coarse accuracy leaves round joins coarser, never off by more than it allows.
    const double fine = area(50, 1e-10, 2), coarse = area(50, 0.05, 2);
    // The library's grid (0.1 micrometre) along the wedge's 130 of outline allows 0.013.
    EXPECT_NEAR(fine, buffer(GEOSBUF_JOIN_ROUND, 5), 0.013);
    EXPECT_GT(std::fabs(coarse - fine), 1e-3);
    EXPECT_LT(std::fabs(coarse - fine), 0.05 * (2 * M_PI * 2 + 3 * 40));
    EXPECT_NEAR(area(50, 1e-10, 2, true), fine, 1e-6);
}

TEST_F(KestrelTest, DamagedOperandsGiveNoResult)
{
    auto a = Polygons({ Square(0, 0, 10) });
    auto b = Polygons({ Square(5, 5, 10) });
    RecordRef ra(*a), rb(*b);
    SegRecordRef bad = ra.ref;
    for (uint32_t n : { 0u, 5u, 68u, ra.ref.length - 1 }) {
        bad.length = n;
        EXPECT_EQ(m_lib.weld(&bad, &rb), 0u) << n;
    }
    bad.length = ra.ref.length + 1000; // past the block
    EXPECT_EQ(m_lib.weld(&bad, &rb), 0u);
    bad = ra.ref;
    bad.record = 0xFFFFFF; // no such block
    EXPECT_EQ(m_lib.weldAnd(&bad, &rb), 0u);
    EXPECT_EQ(m_lib.lineCut(nullptr, 0, 0, 1, 1), 0u);
    EXPECT_EQ(m_lib.lineCut(&ra, 1, 1, 1, 1), 0u); // no line
    EXPECT_EQ(m_lib.expand(0, 1, 120, 50, 1e-10, 1), 0u);
    EXPECT_EQ(m_lib.expand(ra.ref.record, 1, 120, 50, 1e-10, 3), 0u); // no such corner mode
}

TEST_F(KestrelTest, TheRecordsMatricesPlaceTheOutlines)
{
    // The glyph's own matrix moves it by (5, 5); the group's doubles a 5 x 5 square: the same
    // two squares as above, welded to 175.
    auto moved = Polygons({ Square(0, 0, 10) });
    moved->m_matrix = CMatrix(1, 0, 0, 1, 5, 5);
    CGroupSeg group;
    group.AddChild(Polygons({ Square(0, 0, 5) }));
    group.AddChild(Polygons({ Square(200, 200, 1) }));
    group.m_matrix = CMatrix(2, 0, 0, 2, 0, 0);
    RecordRef ra(*moved), rb(group);
    std::unique_ptr<CSeg> result = TakeResult(m_lib.weld(&ra, &rb));
    ASSERT_NE(result, nullptr);
    Geos geos;
    EXPECT_NEAR(geos.Area(geos.Of(result.get())), 175 + 4, 1e-6);
}

TEST_F(KestrelTest, ExpandingTheWholeOutlineDropsItsHoles)
{
    // The "O" (10 x 10 with a 4 x 4 hole) grown by 0.5 with mitred corners: each glyph keeps its
    // hole, shrunk to 3 x 3; the whole outline is the grown square alone.
    for (bool whole : { false, true }) {
        CGroupSeg group;
        group.AddChild(LetterO());
        MemoryHandle record;
        group.WriteRecord(record);
        const uint32_t handle = GlobalMemoryHandles().Add(std::move(record));
        KestrelExpandFn fn = whole ? m_lib.expandOutline : m_lib.expand;
        std::unique_ptr<CSeg> result = TakeResult(fn(handle, 0.5, 120, 50, 1e-10, 1));
        GlobalMemoryHandles().Free(handle);
        ASSERT_NE(result, nullptr);
        Geos geos;
        EXPECT_NEAR(geos.Area(geos.Of(result.get())), whole ? 121 : 121 - 9, 1e-6) << whole;
    }
}
