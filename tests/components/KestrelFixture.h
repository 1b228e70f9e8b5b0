/*
 * Wraps a round trip through the library for tests to share. Polygons or Circle builds a glyph,
 * RecordRef writes a block's record into the process-wide handle table, and a library entry point
 * answers with another handle from that table. TakeResult turns that handle back into a block, and
 * Contours reduces its glyphs to point lists that can be compared directly or measured through
 * Geos.
 */
#pragma once
// The transform library as the program loads it: through the program's binding, from the path
// the build gives, with blocks travelling as the program's own records. GEOS judges the
// geometry independently of the library's clipper.

#include <gtest/gtest.h>

#include <geos_c.h>

#include <cmath>
#include <memory>
#include <vector>

#include "model/GlyphSeg.h"
#include "model/GroupSeg.h"
#include "model/TransformDll.h"
#include "platform/HandleTable.h"
#include "plugin/KestrelApi.h"

namespace kestreltest {

// The library's chord and curve tolerance, as its README states it (millimetres).
constexpr double kTolerance = 0.005;

struct Library {
    CTransformDll transform;
    KestrelBooleanFn weld = nullptr, weldCut = nullptr, weldAnd = nullptr, weldXor = nullptr;
    KestrelLineCutFn lineCut = nullptr;
    KestrelFigureCutFn figureCut = nullptr;
    KestrelSelfWeldFn selfWeld = nullptr;
    KestrelExpandFn expand = nullptr, expandOutline = nullptr;

    // Fails only when the library itself cannot be loaded. The entry points are stored as looked
    // up, without a check, so the test that compares them with null is what reports a missing
    // name.
    bool Load()
    {
        if (!transform.Load(QVX_KESTREL_LIBRARY))
            return false;
        // The cast's target type comes from the member passed in, so each name must be paired with
        // a member of the matching signature; the compiler cannot catch a mix-up.
        auto get = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(transform.GetProc(name));
        };
        get(weld, "dllWeld");
        get(weldCut, "dllWeldCut");
        get(weldAnd, "dllWeldAnd");
        get(weldXor, "dllWeldXor");
        get(lineCut, "dllLineCut");
        get(figureCut, "dllFigureCut");
        get(selfWeld, "dllSelfWeld");
        get(expand, "dllExpand");
        get(expandOutline, "dllExpandOutLine");
        return true;
    }
};

class KestrelTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so tests can use m_lib without
    // checking it. Each test gets a fixture of its own and therefore loads anew.
    void SetUp() override { ASSERT_TRUE(m_lib.Load()); }
    Library m_lib;
};

// A glyph of closed polygons.
inline std::unique_ptr<CGlyphSeg> Polygons(const std::vector<std::vector<FloatPoint>>& contours)
{
    auto glyph = std::make_unique<CGlyphSeg>();
    for (const auto& contour : contours) {
        for (size_t i = 0; i < contour.size(); ++i)
            glyph->AddPoint(contour[i].x, contour[i].y, i == 0 ? OF_MOVE : OF_ONCURVE);
        // The start is repeated as the closing point, so contours are passed open and must not be
        // empty: a square's four corners become five points.
        glyph->AddPoint(contour[0].x, contour[0].y, OF_CLOSE_POINT);
    }
    glyph->AddEnd();
    return glyph;
}

inline std::vector<FloatPoint> Square(float x, float y, float side)
{
    return { { x, y }, { x + side, y }, { x + side, y + side }, { x, y + side } };
}

// A circle of four cubics.
inline std::unique_ptr<CGlyphSeg> Circle(float cx, float cy, float r)
{
    // The usual control distance for a quarter circle, 4/3 · (√2 − 1) of the radius: about 27.6
    // for a radius of 50.
    const float k = 0.5522847498f * r;
    auto glyph = std::make_unique<CGlyphSeg>();
    glyph->AddPoint(cx + r, cy, OF_MOVE);
    const float pts[4][6] = { { cx + r, cy + k, cx + k, cy + r, cx, cy + r },
        { cx - k, cy + r, cx - r, cy + k, cx - r, cy }, { cx - r, cy - k, cx - k, cy - r, cx, cy - r },
        { cx + k, cy - r, cx + r, cy - k, cx + r, cy } };
    for (int i = 0; i < 4; ++i) {
        glyph->AddPoint(pts[i][0], pts[i][1], OF_CONTROL);
        glyph->AddPoint(pts[i][2], pts[i][3], OF_CONTROL);
        // The fourth cubic ends where the first began, so its end doubles as the closing point: 1
        // + 4 · 3 = 13 points before the end mark.
        glyph->AddPoint(pts[i][4], pts[i][5], i == 3 ? OF_CLOSE_POINT : OF_ONCURVE);
    }
    glyph->AddEnd();
    return glyph;
}

// A block's record handed to the library as the program hands it; freed with the object.
class RecordRef {
public:
    explicit RecordRef(CSeg& seg)
    {
        MemoryHandle record;
        ref.length = seg.WriteRecord(record);
        ref.left = ref.left2 = seg.m_box.left;
        ref.top = ref.top2 = seg.m_box.top;
        ref.right = ref.right2 = seg.m_box.right;
        ref.bottom = ref.bottom2 = seg.m_box.bottom;
        // The table owns the record from here on; ref carries just its number, which must stay
        // valid while the library reads it.
        ref.record = GlobalMemoryHandles().Add(std::move(record));
    }
    ~RecordRef() { GlobalMemoryHandles().Free(ref.record); }
    // A copy would free the same handle a second time.
    RecordRef(const RecordRef&) = delete;
    RecordRef& operator=(const RecordRef&) = delete;
    // Lets a test write fn(&ra, &rb) and pass the inner struct. The pointer is good only while
    // this object lives.
    const SegRecordRef* operator&() const { return &ref; }
    SegRecordRef ref {};
};

// The block of a result handle (freed here), read by the program's own reader.
inline std::unique_ptr<CSeg> TakeResult(uint32_t handle)
{
    MemoryHandle block = GlobalMemoryHandles().Take(handle);
    if (!block)
        return nullptr;
    return CSeg::CreateFromRecord(block->Data(), block->Size());
}

// The Glyph blocks of a result: itself, or a group's children.
inline std::vector<const CGlyphSeg*> GlyphsOf(const CSeg* seg)
{
    // The pointers are borrowed from seg, which must outlive the list. Groups inside a group are
    // not entered, and a null seg gives an empty list.
    std::vector<const CGlyphSeg*> out;
    if (seg && seg->m_kind == SEG_GLYPH)
        out.push_back(static_cast<const CGlyphSeg*>(seg));
    if (seg && seg->m_kind == SEG_GROUP)
        for (const CSeg* child : static_cast<const CGroupSeg*>(seg)->m_children)
            if (child && child->m_kind == SEG_GLYPH)
                out.push_back(static_cast<const CGlyphSeg*>(child));
    return out;
}

// The contours of a glyph, cubics flattened finely; matrices applied.
inline std::vector<std::vector<FloatPoint>> Contours(const CGlyphSeg& glyph)
{
    std::vector<std::vector<FloatPoint>> out;
    const OutlinePoint* p = glyph.Points();
    const CMatrix& m = glyph.m_matrix;
    auto map = [&](float x, float y) { return FloatPoint { m.MapX(x, y), m.MapY(x, y) }; };
    for (int32_t i = 0; p && i < glyph.Count() && p[i].flag != OF_END; ++i) {
        if (!IsOnCurve(p[i].flag))
            continue;
        if (p[i].flag & OF_START) {
            out.emplace_back();
        } else if (i >= 3 && IsControl(p[i - 1].flag) && !out.empty() && !out.back().empty()) {
            // The start of the cubic is the last point stored, which is already mapped; only the
            // controls and the end still need the matrix.
            const FloatPoint a = out.back().back(), b = map(p[i - 2].x, p[i - 2].y),
                             c = map(p[i - 1].x, p[i - 1].y);
            const FloatPoint d = map(p[i].x, p[i].y);
            // Stops at 199 because the push after this block adds the exact end point, so a cubic
            // contributes 200 points.
            for (int k = 1; k < 200; ++k) {
                const double t = k / 200.0, s = 1 - t;
                out.back().push_back({ float(s * s * s * a.x + 3 * s * s * t * b.x + 3 * s * t * t * c.x
                                           + t * t * t * d.x),
                    float(s * s * s * a.y + 3 * s * s * t * b.y + 3 * s * t * t * c.y + t * t * t * d.y) });
            }
        }
        if (out.empty())
            out.emplace_back();
        out.back().push_back(map(p[i].x, p[i].y));
    }
    return out;
}

// Owns one GEOS context and the geometries made in it. Returned pointers stay valid until this
// object goes, and callers must not destroy them.
class Geos {
public:
    Geos()
        : m_ctx(GEOS_init_r())
    {
    }
    ~Geos()
    {
        // Geometries go first, since destroying them still needs the context.
        for (GEOSGeometry* g : m_owned)
            GEOSGeom_destroy_r(m_ctx, g);
        GEOS_finish_r(m_ctx);
    }
    Geos(const Geos&) = delete;
    Geos& operator=(const Geos&) = delete;

    GEOSGeometry* Keep(GEOSGeometry* g)
    {
        // Hand over a geometry once only, or the destructor would destroy it twice. Null passes
        // through unstored.
        if (g)
            m_owned.push_back(g);
        return g;
    }
    GEOSGeometry* Polygon(const std::vector<FloatPoint>& ring)
    {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(m_ctx, static_cast<unsigned>(ring.size() + 1), 2);
        // GEOS wants a ring closed, so the index wraps to repeat the first point: four corners
        // give five coordinates. An empty ring would divide by zero; EvenOdd filters those out.
        for (size_t i = 0; i <= ring.size(); ++i) {
            const FloatPoint& p = ring[i % ring.size()];
            GEOSCoordSeq_setXY_r(m_ctx, seq, static_cast<unsigned>(i), p.x, p.y);
        }
        // The ring takes over the sequence and the polygon takes over the ring, which leaves only
        // poly to destroy below.
        GEOSGeometry* shell = GEOSGeom_createLinearRing_r(m_ctx, seq);
        GEOSGeometry* poly = GEOSGeom_createPolygon_r(m_ctx, shell, nullptr, 0);
        // A ring that crosses itself is repaired into what it encloses.
        GEOSGeometry* valid = GEOSMakeValid_r(m_ctx, poly);
        GEOSGeom_destroy_r(m_ctx, poly);
        return Keep(valid);
    }
    // The area inside an odd number of the contours, as the program fills outlines.
    GEOSGeometry* EvenOdd(const std::vector<std::vector<FloatPoint>>& contours)
    {
        GEOSGeometry* acc = nullptr;
        for (const auto& c : contours) {
            if (c.size() < 3)
                continue;
            GEOSGeometry* p = Polygon(c);
            // Symmetric difference drops what two contours share: a square of side 2 inside one of
            // side 4 leaves 16 − 4 = 12.
            acc = acc ? Keep(GEOSSymDifference_r(m_ctx, acc, p)) : p;
        }
        return acc ? acc : Keep(GEOSGeom_createEmptyPolygon_r(m_ctx));
    }
    GEOSGeometry* Of(const CSeg* seg)
    {
        GEOSGeometry* acc = nullptr;
        for (const CGlyphSeg* g : GlyphsOf(seg)) {
            GEOSGeometry* one = EvenOdd(Contours(*g));
            // Glyphs are united, so overlaps between them stay filled. Two unit squares
            // overlapping by half cover 1.5 as separate glyphs, but 1 as contours of one glyph.
            acc = acc ? Keep(GEOSUnion_r(m_ctx, acc, one)) : one;
        }
        return acc ? acc : Keep(GEOSGeom_createEmptyPolygon_r(m_ctx));
    }
    double Area(const GEOSGeometry* g)
    {
        double a = 0;
        GEOSArea_r(m_ctx, g, &a);
        return a;
    }
    // The area where the two differ.
    double Mismatch(const GEOSGeometry* a, const GEOSGeometry* b)
    {
        // Zero means the same area, whatever points describe it. A unit square against itself
        // shifted by 0.1 along one side gives 0.2.
        return Area(Keep(GEOSSymDifference_r(m_ctx, a, b)));
    }
    GEOSContextHandle_t operator*() const { return m_ctx; }

private:
    GEOSContextHandle_t m_ctx;
    std::vector<GEOSGeometry*> m_owned;
};

} // namespace kestreltest
