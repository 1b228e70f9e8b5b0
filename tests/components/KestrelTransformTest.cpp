#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "components/KestrelFixture.h"
#include "platform/Bitmap.h"
#include "platform/DeviceContext.h"

using namespace kestreltest;

namespace {

using Curve = std::function<FloatPoint(double)>;

// What each type makes of the unit square: its corners and its four edges.
struct EnvelopeCase {
    uint16_t type;
    FloatPoint corners[4]; // top-left, top-right, bottom-right, bottom-left
    Curve top, bottom; // left to right
};

FloatPoint P(double x, double y)
{
    return { float(x), float(y) };
}

const std::vector<EnvelopeCase>& Cases()
{
    // The arches and the bulges bend both long edges through their middle by a quarter or a
    // fifth of the height; the wave bends them by a cubic of the offset 0.3; the perspective
    // pulls the top corners in by a fifth of the width; the free envelope starts flat.
    static const std::vector<EnvelopeCase> cases {
        { 1, { P(0, 0), P(1, 0), P(1, 1), P(0, 1) }, [](double t) { return P(t, -t * (1 - t)); },
            [](double t) { return P(t, 1 - t * (1 - t)); } },
        { 2, { P(0, 0), P(1, 0), P(1, 1), P(0, 1) }, [](double t) { return P(t, t * (1 - t)); },
            [](double t) { return P(t, 1 + t * (1 - t)); } },
        { 3, { P(0, 0), P(1, 0), P(1, 1), P(0, 1) }, [](double t) { return P(t, -0.8 * t * (1 - t)); },
            [](double t) { return P(t, 1 + 0.8 * t * (1 - t)); } },
        { 4, { P(0, 0), P(1, 0), P(1, 1), P(0, 1) }, [](double t) { return P(t, 0.8 * t * (1 - t)); },
            [](double t) { return P(t, 1 - 0.8 * t * (1 - t)); } },
        { 5, { P(0, 0), P(1, 0), P(1, 1), P(0, 1) },
            [](double t) { return P(t, -0.9 * t * (1 - t) * (1 - 2 * t)); },
            [](double t) { return P(t, 1 - 0.9 * t * (1 - t) * (1 - 2 * t)); } },
        { 6, { P(0.2, 0), P(0.8, 0), P(1, 1), P(0, 1) }, [](double t) { return P(0.2 + 0.6 * t, 0); },
            [](double t) { return P(t, 1); } },
        { 7, { P(0, 0), P(1, 0), P(1, 1), P(0, 1) }, [](double t) { return P(t, 0); },
            [](double t) { return P(t, 1); } },
    };
    return cases;
}

double SegmentDistance(FloatPoint p, FloatPoint a, FloatPoint b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The envelope's outline finely: top, right side, bottom back, left side back.
std::vector<FloatPoint> Boundary(const EnvelopeCase& c)
{
    std::vector<FloatPoint> b;
    constexpr int kSteps = 2000;
    for (int k = 0; k <= kSteps; ++k)
        b.push_back(c.top(double(k) / kSteps));
    for (int k = kSteps; k >= 0; --k)
        b.push_back(c.bottom(double(k) / kSteps));
    b.push_back(b.front());
    return b;
}

double DistanceTo(const std::vector<FloatPoint>& line, FloatPoint p)
{
    double best = INFINITY;
    for (size_t i = 1; i < line.size(); ++i)
        best = std::min(best, SegmentDistance(p, line[i - 1], line[i]));
    return best;
}

// The group of one glyph that the Transform block hands over, transformed.
std::unique_ptr<CSeg> Transform(CTransformDll& dll, uint32_t handle, CGlyphSeg* glyph)
{
    CGroupSeg group;
    group.AddChild(glyph);
    MemoryHandle record;
    TransformRequest request {};
    request.length = group.WriteRecord(record);
    request.sourceLeft = request.targetLeft = group.m_box.left;
    request.sourceTop = request.targetTop = group.m_box.top;
    request.sourceRight = request.targetRight = group.m_box.right;
    request.sourceBottom = request.targetBottom = group.m_box.bottom;
    request.record = GlobalMemoryHandles().Add(std::move(record));
    const uint32_t result = dll.dllDoTransform(handle, &request);
    GlobalMemoryHandles().Free(request.record);
    return TakeResult(result);
}

std::vector<uint8_t> Data(CTransformDll& dll, uint32_t handle)
{
    uint32_t memory = 0;
    const uint32_t length = dll.dllTFCreateData(handle, &memory);
    MemoryHandle block = GlobalMemoryHandles().Take(memory);
    if (!block || length == 0 || length > block->Size())
        return {};
    return std::vector<uint8_t>(block->Data(), block->Data() + length);
}

} // namespace

TEST_F(KestrelTest, EveryEntryPointTheBindingFetchesIsThere)
{
    const CTransformDll& t = m_lib.transform;
    for (const void* entry : { (const void*)t.dllGetTransformInfo, (const void*)t.dllInitTransformSeg,
             (const void*)t.dllDrawTransform, (const void*)t.dllSetGlobalVarPointer,
             (const void*)t.dllDoMouseCmd, (const void*)t.dllMoveSegHandle,
             (const void*)t.dllIsPointInSegHandle, (const void*)t.dllTFTransSegData,
             (const void*)t.dllDoCommand, (const void*)t.dllTFKeyDown, (const void*)t.dllTFOnChar,
             (const void*)t.dllTFGetNewGlyph, (const void*)t.dllDoTransform, (const void*)t.dllTFGetOutRect,
             (const void*)t.dllDeleteTransform, (const void*)t.dllTFCreateData,
             (const void*)t.dllTFCreateTransformFromData, (const void*)t.dllTFMatrixTransformSeg,
             (const void*)t.dllTFGetTransformMatrix, (const void*)m_lib.weld, (const void*)m_lib.weldCut,
             (const void*)m_lib.weldAnd, (const void*)m_lib.weldXor, (const void*)m_lib.lineCut,
             (const void*)m_lib.figureCut, (const void*)m_lib.selfWeld, (const void*)m_lib.expand,
             (const void*)m_lib.expandOutline })
        EXPECT_NE(entry, nullptr);
}

TEST_F(KestrelTest, TypesHaveNamesAndPicturesWithRedTransparent)
{
    CTransformDll& t = m_lib.transform;
    const uint16_t n = t.dllGetTransformInfo(0, nullptr, 0, nullptr);
    ASSERT_GE(n, 7);
    std::vector<std::string> names;
    for (uint16_t i = 1; i <= n; ++i) {
        char name[40];
        uint32_t picture = 0;
        ASSERT_EQ(t.dllGetTransformInfo(i, name, sizeof name, &picture), 1);
        names.emplace_back(name);
        MemoryHandle block = GlobalMemoryHandles().Take(picture);
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(block->Size(), 60u * 60u * 4u);
        std::vector<uint32_t> pixels(3600);
        std::memcpy(pixels.data(), block->Data(), block->Size());
        const auto red = std::count(pixels.begin(), pixels.end(), 0x00FF0000u);
        EXPECT_GT(red, 1800) << name; // mostly transparent
        EXPECT_GT(3600 - red, 100) << name; // with a drawing on it
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
    EXPECT_FALSE(names.front().empty());
    // A short buffer gets as much of the name as fits, ended.
    char small[5];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(t.dllGetTransformInfo(1, small, sizeof small, nullptr), 1);
    EXPECT_EQ(std::strlen(small), 4u);
    EXPECT_EQ(t.dllGetTransformInfo(n + 1, small, sizeof small, nullptr), 0);
}

TEST_F(KestrelTest, EachTypeLaysTheUnitSquareIntoItsEnvelope)
{
    CTransformDll& t = m_lib.transform;
    for (const EnvelopeCase& c : Cases()) {
        SCOPED_TRACE(c.type);
        const uint32_t handle = t.dllInitTransformSeg(c.type, 0, 0, 1, 1);
        ASSERT_NE(handle, 0u);
        auto square = Polygons({ Square(0, 0, 1) });
        std::unique_ptr<CSeg> result = Transform(t, handle, square.release());
        t.dllDeleteTransform(handle);
        const auto glyphs = GlyphsOf(result.get());
        ASSERT_EQ(glyphs.size(), 1u);
        const CGlyphSeg& g = *glyphs[0];
        // The corners land exactly on the envelope's corners.
        std::vector<FloatPoint> onCurve;
        for (int32_t i = 0; i < g.Count() && g.Points()[i].flag != OF_END; ++i)
            if (IsOnCurve(g.Points()[i].flag))
                onCurve.push_back({ g.Points()[i].x, g.Points()[i].y });
        for (const FloatPoint& corner : c.corners) {
            EXPECT_TRUE(std::any_of(onCurve.begin(), onCurve.end(),
                [&](FloatPoint p) { return p.x == corner.x && p.y == corner.y; }))
                << corner.x << "," << corner.y;
        }
        // Every point of the mapped curves lies on the envelope's outline within the tolerance.
        const std::vector<FloatPoint> boundary = Boundary(c);
        double worst = 0;
        for (const auto& contour : Contours(g))
            for (FloatPoint p : contour)
                worst = std::max(worst, DistanceTo(boundary, p));
        EXPECT_LE(worst, kTolerance);
    }
}

TEST_F(KestrelTest, PerspectiveKeepsCurvesWithinTheToleranceOfTheirTrueImage)
{
    // A circle under the perspective map: the image of a cubic is no cubic, so the mapped curves
    // must be split until they keep to the tolerance. The true image is the source curves under
    // the map of the square onto the envelope's corners, solved here on its own.
    CTransformDll& t = m_lib.transform;
    const uint32_t handle = t.dllInitTransformSeg(6, -50, -50, 50, 50);
    auto circle = Circle(0, 0, 50);
    std::unique_ptr<CSeg> result = Transform(t, handle, circle.release());
    t.dllDeleteTransform(handle);
    const auto glyphs = GlyphsOf(result.get());
    ASSERT_EQ(glyphs.size(), 1u);
    // Square (0,0),(1,0),(1,1),(0,1) onto (-30,-50),(30,-50),(50,50),(-50,50).
    const double x0 = -30, y0 = -50, x1 = 30, y1 = -50, x2 = 50, y2 = 50, x3 = -50, y3 = 50;
    const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
    const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2, den = dx1 * dy2 - dx2 * dy1;
    const double g = (sx * dy2 - dx2 * sy) / den, h = (dx1 * sy - sx * dy1) / den;
    const double a = x1 - x0 + g * x1, b = x3 - x0 + h * x3, d = y1 - y0 + g * y1, e = y3 - y0 + h * y3;
    std::vector<FloatPoint> truth;
    auto source = Circle(0, 0, 50);
    for (const auto& contour : Contours(*source)) {
        for (FloatPoint s : contour) {
            const double u = (s.x + 50) / 100, v = (s.y + 50) / 100, w = g * u + h * v + 1;
            truth.push_back(P((a * u + b * v + x0) / w, (d * u + e * v + y0) / w));
        }
    }
    double worst = 0;
    for (const auto& contour : Contours(*glyphs[0]))
        for (FloatPoint p : contour)
            worst = std::max(worst, DistanceTo(truth, p));
    EXPECT_LE(worst, kTolerance);
    EXPECT_GT(glyphs[0]->Count(), 14); // more pieces than the four cubics it came as
}

TEST_F(KestrelTest, DataRoundTripsAndDamagedDataIsRefused)
{
    CTransformDll& t = m_lib.transform;
    CMatrix block(1, 0, 0, 1, 10, 20);
    const uint32_t handle = t.dllInitTransformSeg(7, 0, 0, 1, 1);
    t.dllTFTransSegData(handle, &block);
    // Drag the top-right corner (page 11, 20) to (11.5, 19.5).
    EXPECT_GT(t.dllDoMouseCmd(handle, 513, 1, 11, 20), 0);
    EXPECT_EQ(t.dllDoMouseCmd(handle, 512, 1, 11.5f, 19.5f), 1);
    EXPECT_NE(t.dllDoMouseCmd(handle, 514, 0, 11.5f, 19.5f), 0);
    const std::vector<uint8_t> data = Data(t, handle);
    ASSERT_FALSE(data.empty());

    const uint32_t copy = t.dllTFCreateTransformFromData(data.data(), static_cast<uint32_t>(data.size()));
    ASSERT_NE(copy, 0u);
    EXPECT_EQ(Data(t, copy), data);
    // The copy maps as the dragged original: the corner went where it was dragged.
    std::unique_ptr<CSeg> result = Transform(t, copy, Polygons({ Square(0, 0, 1) }).release());
    const auto glyphs = GlyphsOf(result.get());
    ASSERT_EQ(glyphs.size(), 1u);
    bool moved = false;
    for (int32_t i = 0; i < glyphs[0]->Count(); ++i)
        moved = moved || (glyphs[0]->Points()[i].x == 1.5f && glyphs[0]->Points()[i].y == -0.5f);
    EXPECT_TRUE(moved);
    t.dllDeleteTransform(copy);
    t.dllDeleteTransform(handle);

    // Every shorter length, and every byte changed, is refused; exact-size copies let the
    // sanitizer see any read past the data.
    for (size_t n = 0; n < data.size(); ++n) {
        std::vector<uint8_t> cut(data.begin(), data.begin() + n);
        EXPECT_EQ(t.dllTFCreateTransformFromData(cut.data(), static_cast<uint32_t>(n)), 0u) << n;
    }
    for (size_t i = 0; i < data.size(); ++i) {
        std::vector<uint8_t> bad = data;
        bad[i] ^= 0x5A;
        EXPECT_EQ(t.dllTFCreateTransformFromData(bad.data(), static_cast<uint32_t>(bad.size())), 0u) << i;
    }
    EXPECT_EQ(t.dllTFCreateTransformFromData(nullptr, 100), 0u);
}

TEST_F(KestrelTest, DamagedRecordsGiveNoResult)
{
    CTransformDll& t = m_lib.transform;
    const uint32_t handle = t.dllInitTransformSeg(1, 0, 0, 1, 1);
    CGroupSeg group;
    group.AddChild(Polygons({ Square(0, 0, 1) }));
    MemoryHandle record;
    const uint32_t length = group.WriteRecord(record);
    const std::vector<uint8_t> whole(record->Data(), record->Data() + length);
    auto run = [&](std::vector<uint8_t> bytes, uint32_t stated) {
        TransformRequest request {};
        request.length = stated;
        request.sourceRight = request.sourceBottom = 1;
        request.record = GlobalMemoryHandles().Add(MovableMemory::Adopt(std::move(bytes)));
        const uint32_t result = t.dllDoTransform(handle, &request);
        GlobalMemoryHandles().Free(request.record);
        GlobalMemoryHandles().Free(result);
        return result;
    };
    EXPECT_NE(run(whole, length), 0u);
    for (uint32_t n = 0; n < length; ++n)
        EXPECT_EQ(run(std::vector<uint8_t>(whole.begin(), whole.begin() + n), n), 0u) << n;
    EXPECT_EQ(run(whole, length + 1), 0u); // a length past the block
    // Lengths inside the record that do not add up: the group's, the buffer's, the glyph's,
    // the glyph's point count.
    for (size_t at : { size_t(1), size_t(61), size_t(66), size_t(66 + 64) }) {
        std::vector<uint8_t> bad = whole;
        bad[at] ^= 0x01;
        EXPECT_EQ(run(bad, length), 0u) << at;
    }
    // Bytes changed at random (a fixed sequence): whatever comes back is a readable record or
    // nothing, and the sanitizer sees no read outside the block.
    uint32_t seed = 12345;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bad = whole;
        for (int k = 0; k < 1 + round % 4; ++k) {
            seed = seed * 1664525u + 1013904223u;
            bad[(seed >> 8) % bad.size()] = static_cast<uint8_t>(seed >> 24);
        }
        TransformRequest request {};
        request.length = length;
        request.sourceRight = request.sourceBottom = 1;
        request.record = GlobalMemoryHandles().Add(MovableMemory::Adopt(std::move(bad)));
        const uint32_t result = t.dllDoTransform(handle, &request);
        GlobalMemoryHandles().Free(request.record);
        if (result) {
            MemoryHandle block = GlobalMemoryHandles().Take(result);
            EXPECT_NE(CSeg::CreateFromRecord(block->Data(), block->Size()), nullptr) << round;
        }
    }
    t.dllDeleteTransform(handle);
}

TEST_F(KestrelTest, KeysAndTheRightButtonChangeTheEnvelope)
{
    CTransformDll& t = m_lib.transform;
    CMatrix block;
    const uint32_t handle = t.dllInitTransformSeg(1, 0, 0, 1, 1);
    t.dllTFTransSegData(handle, &block);
    // The active view shows 100 pixels per unit: handles are picked within 5 pixels.
    double scale = 0.01;
    t.dllSetGlobalVarPointer(nullptr, nullptr, &scale, nullptr);
    const std::vector<uint8_t> start = Data(t, handle);
    EXPECT_EQ(t.dllTFOnChar(handle, 'x', 0), 0);
    EXPECT_EQ(Data(t, handle), start);
    EXPECT_EQ(t.dllTFOnChar(handle, '+', 0), 1);
    EXPECT_NE(Data(t, handle), start);
    EXPECT_EQ(t.dllTFOnChar(handle, 'r', 0), 1);
    EXPECT_EQ(Data(t, handle), start);
    EXPECT_EQ(t.dllTFOnChar(handle, 'r', 0), 0); // already there
    // Drag the bend handle (top middle, 0.25 above the box), then put it back with the right button.
    EXPECT_GT(t.dllDoMouseCmd(handle, 513, 1, 0.5f, -0.25f), 0);
    t.dllDoMouseCmd(handle, 512, 1, 0.5f, -0.6f);
    EXPECT_EQ(t.dllDoMouseCmd(handle, 514, 0, 0.5f, -0.6f), 1);
    EXPECT_NE(Data(t, handle), start);
    EXPECT_GT(t.dllDoMouseCmd(handle, 516, 2, 0.5f, -0.6f), 0);
    EXPECT_EQ(t.dllDoMouseCmd(handle, 517, 0, 0.5f, -0.6f), 1);
    EXPECT_EQ(Data(t, handle), start);
    // A press away from every handle takes none, and its release changes nothing.
    EXPECT_EQ(t.dllDoMouseCmd(handle, 513, 1, 0.5f, 0.5f), 0);
    EXPECT_EQ(t.dllDoMouseCmd(handle, 512, 1, 0.7f, 0.5f), 0);
    EXPECT_EQ(t.dllDoMouseCmd(handle, 514, 0, 0.7f, 0.5f), 0);
    // Untransform gets the block's matrix.
    block = CMatrix(2, 0, 0, 2, 5, 6);
    CMatrix filled;
    t.dllTFGetTransformMatrix(handle, &filled);
    EXPECT_EQ(filled, block);
    t.dllDeleteTransform(handle);
}

TEST_F(KestrelTest, HandlesAreDrawnWithNotXorThroughTheLentContext)
{
    CTransformDll& t = m_lib.transform;
    const uint32_t handle = t.dllInitTransformSeg(7, 0, 0, 1, 1);
    Bitmap bitmap(120, 120, 0xFFFFFF);
    const Bitmap blank(bitmap);
    {
        DeviceContext dc(bitmap);
        dc.SetROP2(R2_NOTXORPEN);
        ScopedHandle<DeviceContext> lent(DeviceContextHandles(), &dc);
        const CMatrix view(100, 0, 0, 100, 10, 10);
        t.dllDrawTransform(lent.Value(), handle, &view);
        EXPECT_GT(bitmap.CountPixelsNot(0xFFFFFF), 300);
        // Drawn again, the same pixels come back: the feedback erases itself.
        t.dllDrawTransform(lent.Value(), handle, &view);
    }
    EXPECT_TRUE(bitmap.SamePixels(blank));
    // A context no longer lent draws nothing.
    t.dllDrawTransform(12345, handle, nullptr);
    t.dllDeleteTransform(handle);
}
