// The Transform block against the real transform library (and without it), and the weld and
// expand bindings that each command loads for itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "model/GlyphSeg.h"
#include "model/GroupSeg.h"
#include "model/KestrelDll.h"
#include "model/OutlinePath.h"
#include "model/SegArray.h"
#include "model/TransformDll.h"
#include "model/TransformSeg.h"
#include "platform/Bitmap.h"
#include "platform/ByteIO.h"
#include "platform/DeviceContext.h"
#include "platform/MessageBox.h"

namespace {

// The library's curve tolerance as its README states it (mm).
constexpr double kTolerance = 0.005;
constexpr uint16_t kArchUp = 1;

std::unique_ptr<CGlyphSeg> Square(float x, float y, float side, uint32_t color = 0)
{
    auto glyph = std::make_unique<CGlyphSeg>();
    glyph->AddPoint(x, y, OF_MOVE);
    glyph->AddPoint(x + side, y, OF_ONCURVE);
    glyph->AddPoint(x + side, y + side, OF_ONCURVE);
    glyph->AddPoint(x, y + side, OF_ONCURVE);
    glyph->AddPoint(x, y, OF_CLOSE_POINT);
    glyph->AddEnd();
    glyph->m_color = color;
    return glyph;
}

// The glyphs of a result: itself or a group's children.
std::vector<const CGlyphSeg*> GlyphsOf(const CSeg* seg)
{
    std::vector<const CGlyphSeg*> out;
    if (seg && seg->m_kind == SEG_GLYPH)
        out.push_back(static_cast<const CGlyphSeg*>(seg));
    if (seg && seg->m_kind == SEG_GROUP)
        for (const CSeg* child : static_cast<const CGroupSeg*>(seg)->m_children)
            if (child && child->m_kind == SEG_GLYPH)
                out.push_back(static_cast<const CGlyphSeg*>(child));
    return out;
}

// The contours of a glyph with cubics finely flattened (the glyph's matrix applied).
std::vector<std::vector<FloatPoint>> Contours(const CGlyphSeg& glyph)
{
    std::vector<std::vector<FloatPoint>> out;
    const OutlinePoint* p = glyph.Points();
    const CMatrix& m = glyph.m_matrix;
    auto map = [&](float x, float y) { return FloatPoint { m.MapX(x, y), m.MapY(x, y) }; };
    for (int32_t i = 0; p && i < glyph.Count() && p[i].flag != OF_END; ++i) {
        if (!IsOnCurve(p[i].flag))
            continue;
        if ((p[i].flag & OF_START) || out.empty()) {
            out.emplace_back();
        } else if (i >= 3 && IsControl(p[i - 1].flag)) {
            const FloatPoint a = out.back().back(), b = map(p[i - 2].x, p[i - 2].y),
                             c = map(p[i - 1].x, p[i - 1].y), d = map(p[i].x, p[i].y);
            for (int k = 1; k < 100; ++k) {
                const double t = k / 100.0, s = 1 - t;
                out.back().push_back({ float(s * s * s * a.x + 3 * s * s * t * b.x + 3 * s * t * t * c.x
                                           + t * t * t * d.x),
                    float(s * s * s * a.y + 3 * s * s * t * b.y + 3 * s * t * t * c.y + t * t * t * d.y) });
            }
        }
        out.back().push_back(map(p[i].x, p[i].y));
    }
    return out;
}

// The area the program fills: contours summed with their signs (holes run the other way).
double Area(const CSeg* seg)
{
    double area = 0;
    for (const CGlyphSeg* g : GlyphsOf(seg))
        for (const auto& c : Contours(*g)) {
            double twice = 0;
            for (size_t i = 0; i < c.size(); ++i) {
                const FloatPoint a = c[i], b = c[(i + 1) % c.size()];
                twice += double(a.x) * b.y - double(b.x) * a.y;
            }
            area += twice / 2;
        }
    return std::fabs(area);
}

std::vector<uint8_t> Buffer(const CSegArray& list)
{
    std::vector<uint8_t> bytes;
    list.AppendToBuffer(bytes);
    return bytes;
}

// The program's transform binding for the test: the real library, or a path with nothing
// there (the message box of the failed load is captured).
class TransformLibrary {
public:
    explicit TransformLibrary(bool present)
    {
        CreateTransformDll();
        const MessageBoxCapture capture;
        g_TransformDll->Load(present ? QVX_KESTREL_LIBRARY : "/nonexistent/folder/libkestrel.so");
    }
    ~TransformLibrary() { DestroyTransformDll(); }
    TransformLibrary(const TransformLibrary&) = delete;
    TransformLibrary& operator=(const TransformLibrary&) = delete;
};

// A document buffer holding one Transform block (arch up) over a square, as saved with the
// library.
std::vector<uint8_t> SavedTransformBuffer()
{
    const TransformLibrary library(true);
    CSegArray list;
    auto* seg = new CTransformSeg(kArchUp, Square(10, 20, 30));
    list.Add(seg);
    // Drawn once, as a block on screen is: its box is the result's.
    seg->RebuildResult();
    return Buffer(list);
}

// The block drawn once (its result built), then moved by (dx, dy) and scaled by (sx, sy).
void MoveAndScale(CTransformSeg& seg, float dx, float dy, float sx, float sy)
{
    seg.RebuildResult();
    seg.Offset(dx, dy);
    CMatrix scale;
    scale.m11 = sx;
    scale.m22 = sy;
    seg.ApplyMatrix(scale);
}

} // namespace

TEST(TransformSeg, RecordRoundTripsByteForByteWithAndWithoutTheLibrary)
{
    const std::vector<uint8_t> saved = SavedTransformBuffer();
    // Tag and length of the buffer, then the '*' record.
    ASSERT_GT(saved.size(), 5u + 61u);
    const uint8_t* record = saved.data() + 5;
    ASSERT_EQ(record[0], '*');
    const uint32_t length = LoadU32(record + 1);
    const uint32_t childLength = LoadU32(record + 61);
    EXPECT_EQ(record[5], SEG_TRANSFORM);
    EXPECT_EQ(record[60], '#');
    EXPECT_EQ(record[length - 1], 0xF1);
    // The library's data follows the child without a gap and says so itself.
    EXPECT_EQ(std::memcmp(record + 60 + childLength, "KENV", 4), 0);
    EXPECT_EQ(LoadU32(record + 64 + childLength), length - 61 - childLength);

    for (const bool present : { true, false }) {
        SCOPED_TRACE(present ? "with the library" : "without the library");
        const TransformLibrary library(present);
        SegBufferStatus status;
        std::unique_ptr<CSegArray> read
            = CSegArray::ReadFromMemory(saved.data(), saved.size(), &status, true);
        ASSERT_TRUE(read && status.complete);
        ASSERT_EQ(read->GetSize(), 1);
        auto* seg = static_cast<CTransformSeg*>(read->GetAt(0));
        ASSERT_EQ(seg->m_kind, SEG_TRANSFORM);
        EXPECT_EQ(seg->TransformHandle() != 0, present);
        EXPECT_EQ(Buffer(*read), saved);
        // With the library the block is drawn from its result; without it there is none.
        EXPECT_EQ(seg->RebuildResult() != nullptr, present);
        EXPECT_EQ(Buffer(*read), saved);
        read->DeleteAll();
    }
}

TEST(TransformSeg, ArchMapsTheSquareOntoItsEnvelope)
{
    const TransformLibrary library(true);
    CTransformSeg seg(kArchUp, Square(0, 0, 1));
    ASSERT_NE(seg.RebuildResult(), nullptr);
    // One glyph in, one glyph out: the result is read back as that glyph, not as a group.
    const auto glyphs = GlyphsOf(seg.Result());
    ASSERT_EQ(glyphs.size(), 1u);
    const CGlyphSeg& g = *glyphs[0];
    std::vector<FloatPoint> onCurve;
    for (int32_t i = 0; i < g.Count() && g.Points()[i].flag != OF_END; ++i)
        if (IsOnCurve(g.Points()[i].flag))
            onCurve.push_back({ g.Points()[i].x, g.Points()[i].y });
    for (const FloatPoint corner :
        { FloatPoint { 0, 0 }, FloatPoint { 1, 0 }, FloatPoint { 1, 1 }, FloatPoint { 0, 1 } })
        EXPECT_TRUE(std::any_of(
            onCurve.begin(), onCurve.end(), [&](FloatPoint p) { return p.x == corner.x && p.y == corner.y; }))
            << corner.x << "," << corner.y;
    // Both long edges bend up a quarter of the height in the middle: y = -t(1 - t) on top,
    // 1 - t(1 - t) below; the sides stay straight.
    double worst = 0;
    for (const auto& contour : Contours(g))
        for (const FloatPoint p : contour) {
            const double t = p.x, bend = t * (1 - t);
            double d = std::min(std::fabs(p.y + bend), std::fabs(p.y - (1 - bend)));
            if (std::fabs(p.x) < 1e-6 || std::fabs(p.x - 1) < 1e-6)
                d = 0;
            worst = std::max(worst, d);
        }
    EXPECT_LE(worst, kTolerance * 1.01);
    // The block's outline is the result's: present whether the result is a group or a glyph.
    EXPECT_NE(seg.GetResultOutline(nullptr), nullptr);
    EXPECT_NE(seg.ConvertToGlyph(-1), nullptr);
    EXPECT_NEAR(seg.m_box.top, -0.25, 1e-3);
}

TEST(TransformSeg, LibrarySeesTheBlockMatrixInPlace)
{
    const TransformLibrary library(true);
    CTransformSeg seg(kArchUp, Square(0, 0, 10));
    MoveAndScale(seg, 5, 7, 2, 3);
    // The library reads the matrix through the address it was given when the handle was made.
    CMatrix seen;
    g_TransformDll->dllTFGetTransformMatrix(seg.TransformHandle(), &seen);
    EXPECT_EQ(seen.m11, 2);
    EXPECT_EQ(seen.m22, 3);
    EXPECT_EQ(seen.m31, 10);
    EXPECT_EQ(seen.m32, 21);
    // The box follows the result through the matrix.
    EXPECT_NEAR(seg.m_box.left, 10, 1e-4);
    EXPECT_NEAR(seg.m_box.bottom, 51, 1e-4);
}

// Printed where it is drawn: after being moved and scaled, the block prints at its new place,
// line for line as the screen shows it.
TEST(TransformSeg, PrintsWhereItIsDrawn)
{
    const TransformLibrary library(true);
    CTransformSeg seg(kArchUp, Square(0, 0, 10));
    MoveAndScale(seg, 20, 30, 2, 2);
    const CMatrix page(4, 0, 0, 4, 0, 0); // 4 pixels a millimetre
    Bitmap drawn(400, 400);
    Bitmap printed(400, 400);
    {
        DeviceContext dc(drawn);
        seg.Draw(dc, &page, nullptr);
    }
    {
        DeviceContext dc(printed);
        seg.Print(dc, &page, nullptr);
    }
    EXPECT_GT(printed.CountPixelsNot(0xFFFFFF), 100);
    EXPECT_TRUE(printed.SamePixels(drawn));
    // The moved square's corner (40, 60) mm, and nothing where it stood.
    EXPECT_NE(printed.Pixel(160, 240), 0xFFFFFFu);
    EXPECT_EQ(printed.Pixel(0, 0), 0xFFFFFFu);
}

TEST(TransformSeg, ColorSurvivesRebuildAndSave)
{
    const TransformLibrary library(true);
    constexpr uint32_t kRed = 0x0000FF;
    auto seg = std::make_unique<CTransformSeg>(kArchUp, Square(0, 0, 10, 0x00FF00));
    ASSERT_NE(seg->RebuildResult(), nullptr);
    seg->SetColor(nullptr, kRed, false);
    ASSERT_EQ(GlyphsOf(seg->Result()).at(0)->m_color, kRed);

    ASSERT_NE(seg->RebuildResult(), nullptr);
    EXPECT_EQ(GlyphsOf(seg->Result()).at(0)->m_color, kRed) << "after a rebuild";

    std::unique_ptr<CSeg> copy = seg->Clone();
    ASSERT_TRUE(copy && copy->m_kind == SEG_TRANSFORM);
    auto* read = static_cast<CTransformSeg*>(copy.get());
    ASSERT_NE(read->RebuildResult(), nullptr);
    EXPECT_EQ(GlyphsOf(read->Result()).at(0)->m_color, kRed) << "after a save";
}

TEST(TransformSeg, DamagedRecordsAreRefused)
{
    std::vector<uint8_t> saved = SavedTransformBuffer();
    const std::vector<uint8_t> record(saved.begin() + 5, saved.end() - 1);
    const uint32_t length = LoadU32(record.data() + 1);
    const TransformLibrary library(true);
    ASSERT_NE(CSeg::CreateFromRecord(record.data(), record.size()), nullptr);
    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
    };
    for (const Case& c :
        { Case { "child longer than the record", 61, length }, Case { "child shorter than a header", 61, 3 },
            Case { "record shorter than its head", 1, 40 } }) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = record;
        StoreU32(bad.data() + c.offset, c.value);
        EXPECT_EQ(CSeg::CreateFromRecord(bad.data(), bad.size()), nullptr);
    }
    // Damaged library data gives a block the library does not know, kept as it came.
    std::vector<uint8_t> bad = record;
    bad[length - 3] ^= 0x55;
    std::unique_ptr<CSeg> seg = CSeg::CreateFromRecord(bad.data(), bad.size());
    ASSERT_NE(seg, nullptr);
    EXPECT_EQ(static_cast<CTransformSeg*>(seg.get())->TransformHandle(), 0u);
    MemoryHandle again;
    ASSERT_EQ(seg->WriteRecord(again), length);
    EXPECT_EQ(std::memcmp(again->Data(), bad.data(), length), 0);
}

TEST(WeldDll, BooleansOfTwoOverlappingSquares)
{
    struct Case {
        const char* what;
        std::unique_ptr<CSeg> (CWeldDll::*op)(CSeg&, CSeg&);
        double area;
    };
    for (const Case& c : { Case { "weld", &CWeldDll::Weld, 175 }, Case { "and", &CWeldDll::WeldAnd, 25 },
             Case { "xor", &CWeldDll::WeldXor, 150 }, Case { "cut", &CWeldDll::WeldCut, 75 } }) {
        SCOPED_TRACE(c.what);
        CWeldDll dll;
        ASSERT_NE(dll.Load(QVX_KESTREL_LIBRARY), nullptr);
        auto a = Square(0, 0, 10), b = Square(5, 5, 10);
        std::unique_ptr<CSeg> result = (dll.*c.op)(*a, *b);
        ASSERT_NE(result, nullptr);
        EXPECT_NEAR(Area(result.get()), c.area, 1e-3);
    }
}

TEST(WeldDll, MissingEntryPointOrLibraryGivesNoResult)
{
    // A library that has some of the transform entry points but none of the welds or offsets.
    auto a = Square(0, 0, 10), b = Square(5, 5, 10);
    for (const bool present : { true, false }) {
        SCOPED_TRACE(present ? "library without the entry points" : "no library");
        MessageBoxCapture capture;
        CWeldDll weld;
        EXPECT_EQ(
            weld.Load(present ? QVX_LOADER_TEST_LIBRARY : "/nonexistent/folder/libkestrel.so") != nullptr,
            present);
        EXPECT_EQ(weld.dllWeld, nullptr);
        EXPECT_EQ(weld.Weld(*a, *b), nullptr);
        EXPECT_EQ(weld.WeldXor(*a, *b), nullptr);
        EXPECT_EQ(weld.LineCut(*a, 0, 0, 10, 10), nullptr);
        EXPECT_EQ(weld.FigureCut(*a, *b, 0), nullptr);
        EXPECT_EQ(weld.SelfWeld(*a), 0u);
        CExpandDll expand;
        expand.Load(present ? QVX_LOADER_TEST_LIBRARY : "/nonexistent/folder/libkestrel.so");
        CGroupSeg group;
        group.AddChild(Square(0, 0, 10));
        EXPECT_EQ(expand.Expand(group, false, 1, 30, 30, 0.01, 2), nullptr);
        EXPECT_EQ(capture.Shown().size(), present ? 0u : 2u);
    }
}

TEST(ExpandDll, OffsetsAGroupThroughTheLibrary)
{
    CExpandDll dll;
    ASSERT_NE(dll.Load(QVX_KESTREL_LIBRARY), nullptr);
    CGroupSeg group;
    group.AddChild(Square(0, 0, 10));
    group.AddChild(Square(20, 0, 10));
    // Square corners (mode 1, mitred) grow each square by 1 all round: 12 x 12 twice.
    std::unique_ptr<CSeg> result = dll.Expand(group, false, 1, 180, 30, 0.01, 1);
    ASSERT_NE(result, nullptr);
    EXPECT_NEAR(Area(result.get()), 288, 1e-2);
}
