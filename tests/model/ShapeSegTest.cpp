#include <gtest/gtest.h>

#include <QPainterPath>
#include <cmath>
#include <functional>
#include <memory>

#include "SegListFixtures.h"
#include "model/CircleSeg.h"
#include "model/DesignView.h"
#include "model/GlyphSeg.h"
#include "model/OutlinePath.h"
#include "model/OutlineWalk.h"
#include "model/RectangleSeg.h"
#include "model/RegularPolygonSeg.h"
#include "model/SegArray.h"
#include "platform/Bitmap.h"
#include "platform/ByteIO.h"
#include "platform/DeviceContext.h"
#include "platform/InputState.h"
#include "resources/Resource.h"

using namespace seglist;

namespace {

constexpr float kPi = 3.14159265f;

std::unique_ptr<CRectangleSeg> MakeRect(float l, float t, float r, float b, float ax = 0, float ay = 0)
{
    auto seg = std::make_unique<CRectangleSeg>();
    seg->m_rect = CFloatRect(l, t, r, b);
    seg->m_ratioX = ax;
    seg->m_ratioY = ay;
    seg->m_box = seg->m_rect;
    return seg;
}

std::unique_ptr<CCircleSeg> MakeCircle(
    float l, float t, float r, float b, float start = 1.5707964f, float end = 1.5707964f, float style = 0)
{
    auto seg = std::make_unique<CCircleSeg>();
    seg->m_rect = CFloatRect(l, t, r, b);
    seg->m_box = seg->m_rect;
    seg->m_start = start;
    seg->m_end = end;
    seg->m_arcStyle = style;
    return seg;
}

std::unique_ptr<CRightPolygonSeg> MakePolygon(float cx, float cy, float radius, int sides)
{
    auto seg = std::make_unique<CRightPolygonSeg>();
    seg->m_centre = { cx, cy };
    seg->m_outerRadius = radius;
    seg->m_sides = sides;
    seg->m_startAngle = kPi / 2;
    return seg;
}

// Points along the outline: every on-curve point, and each cubic sampled.
std::vector<FloatPoint> Samples(const COutlinePath& path, int perCurve = 16)
{
    std::vector<FloatPoint> out;
    const OutlinePoint* p = path.Points();
    FloatPoint last {};
    for (int i = 0; p && i < path.Count() && p[i].flag != OF_END; ++i) {
        if (IsControl(p[i].flag) && i + 2 < path.Count()) {
            const FloatPoint c1 { p[i].x, p[i].y }, c2 { p[i + 1].x, p[i + 1].y },
                e { p[i + 2].x, p[i + 2].y };
            for (int k = 1; k <= perCurve; ++k) {
                const float t = static_cast<float>(k) / perCurve, u = 1 - t;
                out.push_back(
                    { u * u * u * last.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * e.x,
                        u * u * u * last.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * e.y });
            }
            last = e;
            i += 2;
        } else if (IsGeometry(p[i].flag)) {
            last = { p[i].x, p[i].y };
            out.push_back(last);
        }
    }
    return out;
}

int GeometryCount(const COutlinePath& path)
{
    int n = 0;
    for (int i = 0; i < path.Count(); ++i)
        n += IsGeometry(path.Points()[i].flag) ? 1 : 0;
    return n;
}

// A view of one pixel per page unit.
class UnitView : public CDesignViewServices {
public:
    UnitView() { SetViewMatrix(CMatrix(1, 0, 0, 1, 0, 0)); }
};

} // namespace

// Each kind read from its own record writes back the same bytes, clones equal, and survives a
// block-list buffer (the document's and the clipboard's form) unchanged.
TEST(ShapeSeg, RecordsRoundTripByteForByte)
{
    auto rect = MakeRect(5, 6, 45, 36, 0.25f, 0.75f);
    rect->m_stateFlags = 0x0101;
    rect->m_reserved = 0xA5A5A5A5;
    rect->m_color = 0x00123456;
    rect->m_matrix = CMatrix(0.5f, 0.25f, -0.25f, 0.5f, 7, 9);
    auto circle = MakeCircle(0, 0, 80, 40, 0.5f, 2.5f, 6);
    circle->m_reserved = 77;
    circle->m_color = 0x00FF00FF;
    auto polygon = MakePolygon(50, 60, 30, 7);
    polygon->m_innerRadius = 12;
    polygon->m_innerOffset = kPi / 7;
    polygon->m_borderWidth = 3;
    polygon->m_matrix = CMatrix(2, 0, 0, 2, 1, 1);
    CSeg* segs[] = { rect.get(), circle.get(), polygon.get() };
    const uint32_t lengths[] = { 93, 97, 97 };

    CSegArray list;
    for (int i = 0; i < 3; ++i) {
        segs[i]->GetOutline(nullptr, nullptr); // settles the box
        std::vector<uint8_t> after;
        const std::vector<uint8_t> bytes = Written(*segs[i], &after);
        ASSERT_EQ(bytes.size(), lengths[i]);
        EXPECT_EQ(after, std::vector<uint8_t> { 0xF1 });
        EXPECT_EQ(bytes.back(), 0);
        std::unique_ptr<CSeg> read = Read(bytes);
        ASSERT_NE(read, nullptr) << i;
        EXPECT_EQ(read->m_kind, segs[i]->m_kind);
        EXPECT_EQ(Written(*read), bytes) << i;
        std::unique_ptr<CSeg> clone = segs[i]->Clone();
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(Written(*clone), bytes);
        list.Add(read.release());
    }
    MemoryHandle memory;
    const uint32_t total = list.WriteToMemory(memory);
    ASSERT_GT(total, 0u);
    SegBufferStatus status;
    std::unique_ptr<CSegArray> again = CSegArray::ReadFromMemory(memory->Data(), total, &status, true);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->GetSize(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Written(*again->GetAt(i)), Written(*segs[i])) << i;
    list.DeleteAll();
    again->DeleteAll();
}

TEST(ShapeSeg, HandComputedRecordBytes)
{
    auto rect = MakeRect(1, 2, 3, 4, 0.5f, 0);
    rect->m_color = 0x00FF0000;
    const std::vector<uint8_t> r = Written(*rect);
    ASSERT_EQ(r.size(), 93u);
    EXPECT_EQ(r[0], '%');
    EXPECT_EQ(LoadU32(&r[1]), 93u);
    EXPECT_EQ(r[5], 2);
    EXPECT_EQ(LoadU32(&r[8]), 0x3F800000u); // left 1.0
    EXPECT_EQ(LoadU32(&r[20]), 0x40800000u); // bottom 4.0
    EXPECT_EQ(LoadU32(&r[24]), 0x3F800000u); // m11
    EXPECT_EQ(LoadU32(&r[56]), 0x3F800000u); // m33
    EXPECT_EQ(LoadU32(&r[60]), 0x3F000000u); // ratio x 0.5
    EXPECT_EQ(LoadU32(&r[84]), 0x00FF0000u);

    auto circle = MakeCircle(0, 0, 2, 2);
    const std::vector<uint8_t> c = Written(*circle);
    ASSERT_EQ(c.size(), 97u);
    EXPECT_EQ(c[0], '&');
    EXPECT_EQ(c[5], 3);
    EXPECT_EQ(LoadU32(&c[16]), 0x40000000u); // right 2.0
    EXPECT_EQ(LoadU32(&c[80]), 0x3FC90FDBu); // start pi/2
    EXPECT_EQ(LoadU32(&c[84]), 0x3FC90FDBu);

    CRightPolygonSeg polygon;
    const std::vector<uint8_t> p = Written(polygon);
    ASSERT_EQ(p.size(), 97u);
    EXPECT_EQ(p[0], 0x27);
    EXPECT_EQ(p[5], 8);
    EXPECT_EQ(LoadU32(&p[8]), 0x42C80000u); // R 100.0
    EXPECT_EQ(LoadU32(&p[80]), 5u); // sides
}

// Damaged or unusable records are refused, never read into a block that would misbehave.
TEST(ShapeSeg, BadRecordsAreRefused)
{
    CRightPolygonSeg polygon;
    const std::vector<uint8_t> good = Written(polygon);
    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
    };
    const Case cases[] = {
        { "no sides", 80, 0 },
        { "negative sides", 80, 0xFFFFFFFF },
        { "a huge number of sides", 80, 0x7FFFFFFF },
        { "just past the most sides", 80, kMaxPolygonSides + 1 },
        { "radius not a number", 8, 0x7FC00000 },
        { "wrong length", 1, 96 },
        { "a matrix that places the outline past the largest number", 16, 0x7F000000 },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        StoreU32(&bad[c.offset], c.value);
        EXPECT_EQ(Read(bad), nullptr) << c.what;
    }
    std::vector<uint8_t> most = good;
    StoreU32(&most[80], kMaxPolygonSides);
    EXPECT_NE(Read(most), nullptr);

    // A kind byte of another kind is refused for every kind: the program takes it for the type.
    auto rect0 = MakeRect(0, 0, 10, 10);
    auto circle0 = MakeCircle(0, 0, 10, 10);
    for (CSeg* seg : std::initializer_list<CSeg*> { rect0.get(), circle0.get(), &polygon }) {
        std::vector<uint8_t> bytes = Written(*seg);
        bytes[5] = SEG_GLYPH;
        EXPECT_EQ(Read(bytes), nullptr) << int(seg->m_kind);
    }

    // Short data: every prefix of each kind's record is refused.
    auto rect = MakeRect(0, 0, 10, 10);
    auto circle = MakeCircle(0, 0, 10, 10);
    for (CSeg* seg : std::initializer_list<CSeg*> { rect.get(), circle.get(), &polygon }) {
        const std::vector<uint8_t> bytes = Written(*seg);
        for (size_t n = 0; n < bytes.size(); ++n)
            EXPECT_EQ(CSeg::CreateFromRecord(bytes.data(), n), nullptr) << n;
    }
    // A polygon whose sides were set out of range in code draws nothing rather than divide.
    polygon.m_sides = 0;
    EXPECT_EQ(polygon.GetOutline(nullptr, nullptr), nullptr);
}

TEST(ShapeSeg, CircleOutlineLiesOnTheExactCircle)
{
    const float radius = 50;
    auto circle = MakeCircle(100 - radius, 80 - radius, 100 + radius, 80 + radius);
    std::unique_ptr<COutlinePath> path = circle->GetOutline(nullptr, nullptr);
    ASSERT_NE(path, nullptr);
    const std::vector<FloatPoint> pts = Samples(*path);
    ASSERT_GT(pts.size(), 60u);
    for (const FloatPoint& p : pts)
        EXPECT_NEAR(std::hypot(p.x - 100.0, p.y - 80.0), radius, radius * 1e-3);
    EXPECT_NEAR(circle->m_box.left, 50, 1e-3);
    EXPECT_NEAR(circle->m_box.bottom, 130, 1e-3);
}

// Corner ratios 1 and 1 make the ellipse inscribed in the rectangle: the outline stays within a
// hair of Qt's ellipse in the same box.
TEST(ShapeSeg, FullyRoundedRectangleIsQtsEllipse)
{
    auto rect = MakeRect(10, 20, 110, 80, 1, 1);
    std::unique_ptr<COutlinePath> path = rect->GetOutline(nullptr, nullptr);
    ASSERT_NE(path, nullptr);
    const double eps = 0.1;
    QPainterPath outer, inner;
    outer.addEllipse(QRectF(10 - eps, 20 - eps, 100 + 2 * eps, 60 + 2 * eps));
    inner.addEllipse(QRectF(10 + eps, 20 + eps, 100 - 2 * eps, 60 - 2 * eps));
    for (const FloatPoint& p : Samples(*path)) {
        EXPECT_TRUE(outer.contains(QPointF(p.x, p.y))) << p.x << "," << p.y;
        EXPECT_FALSE(inner.contains(QPointF(p.x, p.y))) << p.x << "," << p.y;
    }
    // One rounding ratio of 0 keeps the corners sharp.
    rect->m_ratioX = 0;
    EXPECT_EQ(GeometryCount(*rect->GetOutline(nullptr, nullptr)), 5);
}

// A handle dragged on a rectangle of no width or height keeps its ratios numbers.
TEST(ShapeSeg, RectangleHandlesOnAFlatRectangle)
{
    struct Case {
        float l, t, r, b;
        int handle;
        float x, y;
        float ratioX, ratioY;
    };
    const Case cases[] = {
        { 0, 0, 100, 50, 1, 50, 25, 1, 1 }, // to the centre: fully round
        { 0, 0, 100, 50, 1, 150, -10, 0, 0 }, // outside: sharp
        { 0, 0, 100, 50, 3, 75, 37.5f, 0.5f, 0.5f },
        { 20, 0, 20, 50, 0, 40, 25, 0.3f, 1 }, // no width: ratio x kept
        { 0, 30, 100, 30, 2, 50, 0, 1, 0.3f }, // no height: ratio y kept
        { 5, 5, 5, 5, 1, 0, 0, 0.3f, 0.3f }, // a point: both kept
    };
    for (const Case& c : cases) {
        auto rect = MakeRect(c.l, c.t, c.r, c.b, 0.3f, 0.3f);
        rect->MoveEditHandle(nullptr, MK_LBUTTON_DOWN, c.handle, c.x, c.y);
        EXPECT_FLOAT_EQ(rect->m_ratioX, c.ratioX) << c.handle;
        EXPECT_FLOAT_EQ(rect->m_ratioY, c.ratioY) << c.handle;
    }
}

// A ring made by dragging the middle of the arc inward, or by dragging its outer edge out,
// never gets wider than the smaller half-axis; one read from a record is drawn no wider.
TEST(ShapeSeg, RingNeverWiderThanItsHalfAxis)
{
    // Half-axes 50 and 20; the arc from -pi/4 to pi/4 has its middle on the long axis.
    auto circle = MakeCircle(0, 0, 100, 40, -kPi / 4, kPi / 4, 0);
    int32_t handle = -1;
    ASSERT_TRUE(circle->HitEditHandle(nullptr, 100, 20, handle));
    EXPECT_EQ(handle, 4);
    circle->MoveEditHandle(nullptr, MK_LBUTTON_DOWN, 4, 80, 20); // ring of 30 asked
    EXPECT_FLOAT_EQ(circle->m_arcStyle, 20);
    circle->MoveEditHandle(nullptr, MK_LBUTTON_DOWN, 4, 90, 20); // within reach: 10
    EXPECT_FLOAT_EQ(circle->m_arcStyle, 10);
    circle->MoveEditHandle(nullptr, MK_LBUTTON_DOWN, 4, 120, 20); // outside: chord
    EXPECT_FLOAT_EQ(circle->m_arcStyle, -2);
    circle->MoveEditHandle(nullptr, MK_LBUTTON_DOWN, 4, 51, 20); // at the centre: pie
    EXPECT_FLOAT_EQ(circle->m_arcStyle, -1);

    // The outer edge of a ring of 10 dragged out by 40: the ellipse grows to half-axes 90, 60
    // and the inner edge stays where it was (90 - 50 = 40).
    circle->m_arcStyle = 10;
    circle->MoveEditHandle(nullptr, MK_LBUTTON_DOWN, 3, 140, 20);
    EXPECT_FLOAT_EQ(circle->m_rect.left, -40);
    EXPECT_FLOAT_EQ(circle->m_rect.top, -40);
    EXPECT_FLOAT_EQ(circle->m_arcStyle, 50);

    // A record with a ring wider than the ellipse: read, kept, drawn inside the ellipse.
    auto wide = MakeCircle(0, 0, 100, 40, 0.2f, 2.8f, 500);
    std::unique_ptr<CSeg> read = Read(Written(*wide));
    ASSERT_NE(read, nullptr);
    EXPECT_FLOAT_EQ(static_cast<CCircleSeg*>(read.get())->m_arcStyle, 500);
    std::unique_ptr<COutlinePath> path = read->GetOutline(nullptr, nullptr);
    ASSERT_NE(path, nullptr);
    for (const FloatPoint& p : Samples(*path)) {
        EXPECT_GE(p.x, -1e-3f);
        EXPECT_LE(p.x, 100 + 1e-3f);
        EXPECT_GE(p.y, -1e-3f);
        EXPECT_LE(p.y, 40 + 1e-3f);
    }
}

// An ellipse of no size reads, draws and takes every handle drag without a number going bad.
TEST(ShapeSeg, ZeroSizeEllipseStaysFinite)
{
    for (const CFloatRect& r :
        { CFloatRect(10, 10, 10, 10), CFloatRect(10, 0, 10, 40), CFloatRect(0, 5, 60, 5) }) {
        auto circle = MakeCircle(r.left, r.top, r.right, r.bottom, 0.5f, 2, 0);
        std::unique_ptr<CSeg> read = Read(Written(*circle));
        ASSERT_NE(read, nullptr);
        auto* c = static_cast<CCircleSeg*>(read.get());
        for (int handle = 0; handle < 6; ++handle) {
            c->MoveEditHandle(nullptr, MK_LBUTTON_DOWN, handle, 30, 25);
            EXPECT_TRUE(AllFinite({ c->m_rect.left, c->m_rect.top, c->m_rect.right, c->m_rect.bottom,
                c->m_start, c->m_end, c->m_arcStyle }))
                << handle;
            EXPECT_LE(c->m_arcStyle,
                std::max(
                    std::fabs(c->m_rect.right - c->m_rect.left), std::fabs(c->m_rect.bottom - c->m_rect.top))
                    / 2);
        }
        Bitmap page(80, 60);
        DeviceContext dc(page);
        c->Draw(dc, nullptr, nullptr);
    }
}

TEST(ShapeSeg, CircleArcStylesAndTurning)
{
    struct Case {
        float style;
        int points; // geometry records of the outline
        bool closed;
    };
    // An arc from 0 to 1 within one quadrant: move, two controls, end; a pie adds the centre
    // and the closing point, a chord the closing point, a ring the inner arc and the closing point.
    const Case cases[] = {
        { 0, 4, false },
        { -0.5f, 4, false },
        { -1, 6, true },
        { -1.5f, 6, true },
        { -2, 5, true },
        { -7, 5, true },
        // Far below any int (the sanitizer build stops on a conversion that overflows).
        { -3e9f, 5, true },
        { -3.4e38f, 5, true },
        { 5, 9, true },
    };
    for (const Case& c : cases) {
        auto circle = MakeCircle(0, 0, 100, 100, 0, 1, c.style);
        std::unique_ptr<COutlinePath> path = circle->GetOutline(nullptr, nullptr);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(GeometryCount(*path), c.points) << c.style;
        const OutlinePoint& last = path->Points()[path->Count() - 2];
        EXPECT_EQ((last.flag & OF_CLOSE) != 0, c.closed) << c.style;
    }
    // Equal angles draw the whole ellipse whatever the style.
    auto whole = MakeCircle(0, 0, 100, 100, 1, 1, 8);
    EXPECT_EQ(GeometryCount(*whole->GetOutline(nullptr, nullptr)), 13);

    // Turning keeps 0 <= start <= 2 pi and start <= end, and a whole ellipse whole.
    auto arc = MakeCircle(0, 0, 100, 100, 6, 7, 0);
    arc->MoveEditHandle(nullptr, MK_LBUTTON_DOWN, 5, 50, 100);
    EXPECT_GE(arc->m_start, 0);
    EXPECT_LE(arc->m_start, 6.2831852f);
    EXPECT_LE(arc->m_start, arc->m_end);
    EXPECT_NEAR(arc->m_end - arc->m_start, 1, 1e-4);
    whole->MoveEditHandle(nullptr, MK_LBUTTON_DOWN, 5, 0, 50);
    EXPECT_EQ(whole->m_start, whole->m_end);

    // Dialog builders.
    EXPECT_EQ(MakePieGlyph(0, 0, 10, 10, 1.0f, 1.0005f), nullptr);
    EXPECT_NE(MakePieGlyph(0, 0, 10, 10, 1.0f, 2.0f), nullptr);
    std::unique_ptr<CGlyphSeg> rings = MakeConcentricCircles(0, 0, "10,20", "5");
    ASSERT_NE(rings, nullptr);
    EXPECT_FLOAT_EQ(rings->m_box.left, -20);
    EXPECT_FLOAT_EQ(rings->m_box.top, -20);
    EXPECT_EQ(MakeConcentricCircles(0, 0, "", ""), nullptr);
}

TEST(ShapeSeg, RegularPolygonContours)
{
    struct Case {
        float inner, offset, border;
        int points;
    };
    const Case cases[] = {
        { 0, 0, 0, 6 }, // plain: n + 1
        { 40, kPi / 5, 0, 11 }, // star: 2n + 1
        { 100, kPi / 5, 0, 6 }, // offset but r = R: plain
        { 0, 0, 10, 12 }, // border: a second contour
        { 40, kPi / 5, 10, 22 },
    };
    for (const Case& c : cases) {
        auto polygon = MakePolygon(200, 200, 100, 5);
        polygon->m_innerRadius = c.inner;
        polygon->m_innerOffset = c.offset;
        polygon->m_borderWidth = c.border;
        std::unique_ptr<COutlinePath> path = polygon->GetOutline(nullptr, nullptr);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(GeometryCount(*path), c.points);
        EXPECT_FLOAT_EQ(path->Points()[0].x, 200);
        EXPECT_FLOAT_EQ(path->Points()[0].y, 100);
    }
}

// The border of a plain polygon is measured from its outer radius: dragging the border handle
// 10 units inside the vertices' circle gives a border of 10 drawn inside.
TEST(ShapeSeg, PlainPolygonBorderMeasuredFromTheOuterRadius)
{
    auto polygon = MakePolygon(200, 200, 100, 6);
    UnitView view;
    int32_t handle = -1;
    ASSERT_TRUE(polygon->HitEditHandle(&view, 300, 201, handle)); // on the circle at R - 0
    EXPECT_EQ(handle, 3);
    polygon->MoveEditHandle(&view, MK_LBUTTON_DOWN, 3, 290, 200);
    EXPECT_FLOAT_EQ(polygon->m_borderWidth, 10);
    std::unique_ptr<COutlinePath> path = polygon->GetOutline(nullptr, nullptr);
    ASSERT_NE(path, nullptr);
    EXPECT_FLOAT_EQ(path->Points()[7].y, 110); // the second contour's top vertex at R - w
    polygon->MoveEditHandle(&view, MK_LBUTTON_DOWN, 3, 299, 200); // within 2 pixels of R
    EXPECT_FLOAT_EQ(polygon->m_borderWidth, 0);

    // A star's border stays measured from its inner radius.
    polygon->m_innerRadius = 50;
    polygon->m_innerOffset = kPi / 6;
    polygon->MoveEditHandle(&view, MK_LBUTTON_DOWN, 3, 240, 200);
    EXPECT_FLOAT_EQ(polygon->m_borderWidth, 10);

    // Shift on handle 2 puts the inner vertices half way between the outer ones.
    polygon->MoveEditHandle(&view, MK_LBUTTON_DOWN | MK_SHIFT, 2, 200, 140);
    EXPECT_FLOAT_EQ(polygon->m_innerOffset, 3.1415926f / 6);
    EXPECT_FLOAT_EQ(polygon->m_innerRadius, 60);
}

TEST(ShapeSeg, DrawingCoversTheOutline)
{
    const uint32_t kWhite = 0xFFFFFF;
    struct Case {
        const char* what;
        std::function<std::unique_ptr<CSeg>()> make;
        int onX, onY, inX, inY;
    };
    const Case cases[] = {
        { "rectangle",
            [] {
                auto s = MakeRect(10, 10, 70, 50);
                s->m_color = 0xC02040;
                return std::unique_ptr<CSeg>(std::move(s));
            },
            40, 10, 40, 30 },
        { "circle",
            [] {
                auto s = MakeCircle(10, 10, 70, 70);
                s->m_color = 0xC02040;
                return std::unique_ptr<CSeg>(std::move(s));
            },
            40, 10, 40, 40 },
        { "polygon",
            [] {
                auto s = MakePolygon(40, 40, 30, 4);
                s->m_color = 0xC02040;
                return std::unique_ptr<CSeg>(std::move(s));
            },
            40, 10, 40, 40 },
    };
    for (const Case& c : cases) {
        std::unique_ptr<CSeg> seg = c.make();
        Bitmap page(90, 80);
        DeviceContext dc(page);
        seg->Draw(dc, nullptr, nullptr);
        EXPECT_EQ(page.Pixel(c.onX, c.onY), 0xC02040u) << c.what;
        EXPECT_EQ(page.Pixel(c.inX, c.inY), kWhite) << c.what;
        EXPECT_EQ(page.Pixel(85, 75), kWhite) << c.what;

        seg->m_stateFlags |= SEG_FLAG_FILLED;
        Bitmap filled(90, 80);
        DeviceContext fdc(filled);
        seg->Draw(fdc, nullptr, nullptr);
        EXPECT_EQ(filled.Pixel(c.inX, c.inY), 0xC02040u) << c.what;
        EXPECT_EQ(filled.Pixel(85, 75), kWhite) << c.what;
    }
}

// The node feedback of every kind, drawn twice, leaves the picture as it was.
TEST(ShapeSeg, NodeFeedbackErasesItself)
{
    auto rect = MakeRect(10, 10, 70, 50, 0.5f, 0.5f);
    auto circle = MakeCircle(10, 10, 70, 50, 0.3f, 2.0f, 5);
    auto polygon = MakePolygon(40, 40, 30, 5);
    polygon->m_innerRadius = 15;
    polygon->m_innerOffset = kPi / 5;
    for (CSeg* seg : std::initializer_list<CSeg*> { rect.get(), circle.get(), polygon.get() }) {
        Bitmap page(90, 80);
        DeviceContext dc(page);
        seg->Draw(dc, nullptr, nullptr);
        const Bitmap before = page;
        seg->DrawNodeFeedback(dc, nullptr);
        EXPECT_FALSE(page.SamePixels(before));
        seg->DrawNodeFeedback(dc, nullptr);
        EXPECT_TRUE(page.SamePixels(before));
    }
}

// Handles follow a rotated block matrix, and a drag is measured in the block's own coordinates.
TEST(ShapeSeg, HandlesFollowTheBlockMatrix)
{
    auto rect = MakeRect(0, 0, 100, 50);
    rect->m_matrix = CMatrix(0, 1, -1, 0, 200, 0); // a quarter turn, then moved right
    const FloatPoint h1 = rect->CornerHandle(1);
    EXPECT_FLOAT_EQ(h1.x, 200);
    EXPECT_FLOAT_EQ(h1.y, 100);
    int32_t handle = -1;
    ASSERT_TRUE(rect->HitEditHandle(nullptr, h1.x, h1.y, handle));
    EXPECT_EQ(handle, 1);
    // The rectangle's centre (50, 25) lies at (175, 50) on the page.
    rect->MoveEditHandle(nullptr, MK_LBUTTON_DOWN, 1, 175, 50);
    EXPECT_FLOAT_EQ(rect->m_ratioX, 1);
    EXPECT_FLOAT_EQ(rect->m_ratioY, 1);
}

// A node-tool drag of an edit handle, as the view hands on press, moves and release, is one
// undo step, and Undo gives the record bytes back.
TEST(ShapeSeg, NodeDragIsOneUndoStep)
{
    struct Case {
        const char* what;
        std::function<std::unique_ptr<CSeg>()> make;
        FloatPoint press, release;
    };
    const Case cases[] = {
        { "rectangle corner", [] { return std::unique_ptr<CSeg>(MakeRect(0, 0, 100, 50)); }, { 100, 0 },
            { 75, 12.5f } },
        { "arc middle to a ring",
            [] { return std::unique_ptr<CSeg>(MakeCircle(0, 0, 100, 40, -kPi / 4, kPi / 4)); }, { 100, 20 },
            { 90, 20 } },
        { "polygon vertex", [] { return std::unique_ptr<CSeg>(MakePolygon(50, 50, 40, 5)); }, { 50, 10 },
            { 60, 20 } },
    };
    for (const Case& c : cases) {
        UnitView view;
        view.ResizeBackBuffer(200, 120);
        view.m_currentTool = ID_TOOL_NODE;
        g_SegDragState = SegDragState {};
        std::unique_ptr<CSeg> seg = c.make();
        seg->GetOutline(nullptr, nullptr);
        const std::vector<uint8_t> before = Written(*seg);
        view.GetUndoStack().BeginUndoStep(false);
        EXPECT_TRUE(seg->OnLButtonDown(&view, MK_LBUTTON_DOWN, c.press.x, c.press.y)) << c.what;
        seg->OnMouseMove(
            &view, MK_LBUTTON_DOWN, (c.press.x + c.release.x) / 2, (c.press.y + c.release.y) / 2);
        seg->OnMouseMove(&view, MK_LBUTTON_DOWN, c.release.x, c.release.y);
        seg->OnLButtonUp(&view, 0, c.release.x, c.release.y);
        view.GetUndoStack().EndUndoStep();
        EXPECT_NE(Written(*seg), before) << c.what;
        ASSERT_EQ(view.GetUndoStack().GetSize(), 1) << c.what;
        ASSERT_TRUE(view.GetUndoStack().UndoLastStep(&view));
        seg->GetOutline(nullptr, nullptr);
        EXPECT_EQ(Written(*seg), before) << c.what;
    }
}
