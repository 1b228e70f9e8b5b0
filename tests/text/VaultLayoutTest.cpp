// The arch layout: characters on the circle through two base points and an apex, checked
// against the circle worked out here; a flat arch; handles and their symmetric drags; the
// bar's width and height; the record, alone and inside a Text block.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ArcLayoutTestSupport.h"
#include "platform/Bitmap.h"
#include "platform/DeviceContext.h"
#include "text/TextSeg.h"
#include "text/VaultLayout.h"

using namespace arctest;

namespace {

constexpr float kNear = 2e-3f;

testing::AssertionResult IsAt(const FloatPoint& p, float x, float y)
{
    if (p.x == x && p.y == y)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "at (" << p.x << ", " << p.y << ")";
}

struct ArchText {
    ArchText(const std::string& text, FloatPoint base1, FloatPoint base2, FloatPoint apex, uint16_t flags)
        : items(text)
    {
        layout.SetBoxArray(&items.boxes);
        layout.SetMatrix(&items.matrix);
        layout.m_Base1 = base1;
        layout.m_Base2 = base2;
        layout.m_Apex = apex;
        layout.SetFlags(flags);
    }
    Items items;
    CVaultLayout layout;
};

// The circle through three points, from the perpendicular bisectors.
void Circumcircle(FloatPoint a, FloatPoint b, FloatPoint c, double& cx, double& cy, double& r)
{
    const double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
    cx = (a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d;
    cy = (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d;
    r = std::hypot(a.x - cx, a.y - cy);
}

double AngleOf(double cx, double cy, FloatPoint p)
{
    return std::atan2(cy - p.y, p.x - cx);
}

struct ArchCase {
    const char* name;
    FloatPoint base1, base2, apex;
    uint16_t flags;
    // The characters' origins, given as the base point the text begins at: the rest follow
    // evenly in angle (the text is filled) towards the other base point.
    bool fromFirstBase;
    // Whether the text runs with increasing angle (counterclockwise, y up).
    bool increasing;
};

const ArchCase kArchCases[] = {
    // Apex above: the guide runs from the second base point over the top to the first;
    // ThrowBack lays the text from the first.
    { "OverTheTop", { 0, 50 }, { 100, 50 }, { 50, 0 }, LAYOUT_FILL, false, true },
    { "OverTheTopThrowBack", { 0, 50 }, { 100, 50 }, { 50, 0 }, LAYOUT_FILL | LAYOUT_THROW_BACK, true,
        false },
    { "Shallow", { 0, 40 }, { 80, 40 }, { 40, 20 }, LAYOUT_FILL, false, true },
    { "ShallowThrowBack", { 0, 40 }, { 80, 40 }, { 40, 20 }, LAYOUT_FILL | LAYOUT_THROW_BACK, true, false },
    // Apex below: from the first base point with increasing angle when ThrowBack is clear.
    { "ApexBelow", { 0, 0 }, { 100, 0 }, { 50, 30 }, LAYOUT_FILL, true, true },
    { "ApexBelowThrowBack", { 0, 0 }, { 100, 0 }, { 50, 30 }, LAYOUT_FILL | LAYOUT_THROW_BACK, false, false },
};

class ArchPlacementTable : public testing::TestWithParam<ArchCase> { };

TEST_P(ArchPlacementTable, OriginsOnTheCircleAndTopsAwayFromTheCentre)
{
    const ArchCase& c = GetParam();
    ArchText t("aaaaa", c.base1, c.base2, c.apex, c.flags);
    t.layout.Reflow(0);
    double cx, cy, r;
    Circumcircle(c.base1, c.apex, c.base2, cx, cy, r);
    const double from = AngleOf(cx, cy, c.fromFirstBase ? c.base1 : c.base2);
    double to = AngleOf(cx, cy, c.fromFirstBase ? c.base2 : c.base1);
    // The sweep the text runs through, in its direction.
    double sweep = c.increasing ? to - from : from - to;
    sweep = std::fmod(sweep + 4 * kPi, 2 * kPi);
    const std::vector<CCharBox*> chars = t.items.Chars();
    for (size_t i = 0; i < chars.size(); ++i) {
        SCOPED_TRACE(i);
        const double step = sweep * static_cast<double>(i) / 4;
        const double angle = c.increasing ? from + step : from - step;
        const FloatPoint expected = Polar(cx, cy, r, angle);
        EXPECT_NEAR(chars[i]->m_OriginX, expected.x, kNear);
        EXPECT_NEAR(chars[i]->m_OriginY, expected.y, kNear);
        const std::unique_ptr<CMatrix> m = t.layout.GetBoxMatrix(chars[i]);
        const FloatPoint top = Map(*m, 256, 0);
        const FloatPoint out = Polar(cx, cy, r + 10, angle);
        EXPECT_NEAR(top.x, out.x, kNear);
        EXPECT_NEAR(top.y, out.y, kNear);
    }
    // The middle character stands at the apex.
    EXPECT_NEAR(chars[2]->m_OriginX, c.apex.x, kNear);
    EXPECT_NEAR(chars[2]->m_OriginY, c.apex.y, kNear);
    EXPECT_EQ(t.layout.m_LargestHeight, 10.0f);
}

INSTANTIATE_TEST_SUITE_P(Arches, ArchPlacementTable, testing::ValuesIn(kArchCases),
    [](const testing::TestParamInfo<ArchCase>& info) { return std::string(info.param.name); });

TEST(VaultLayout, MadeFromABox)
{
    DefaultSizeScope size(8, 9);
    CVaultLayout down(0, 0, 100, 50, nullptr, nullptr);
    EXPECT_EQ(down.GetCode(), LAYOUT_ARCH);
    EXPECT_EQ(down.GetFlags(), LAYOUT_FILL | LAYOUT_THROW_BACK);
    EXPECT_TRUE(IsAt(down.m_Base1, 0, 50));
    EXPECT_TRUE(IsAt(down.m_Base2, 100, 50));
    EXPECT_TRUE(IsAt(down.m_Apex, 50, 0));
    EXPECT_EQ(down.m_LargestHeight, 9.0f);
    CVaultLayout up(0, 50, 100, 0, nullptr, nullptr);
    EXPECT_EQ(up.GetFlags(), LAYOUT_FILL);
    EXPECT_TRUE(IsAt(up.m_Base1, 0, 50));
    EXPECT_TRUE(IsAt(up.m_Base2, 100, 50));
    EXPECT_TRUE(IsAt(up.m_Apex, 50, 0));
    EXPECT_EQ(CVaultLayout().GetCode(), LAYOUT_ARCH);
}

// Apex on the base line: there is no circle (it used to be one of radius 100000 about (0, 0),
// the text far off the page). The text runs straight along the base, upright, the way the
// arch would run.
TEST(VaultLayout, FlatArchRunsStraightAlongTheBase)
{
    struct FlatCase {
        const char* name;
        std::string text;
        uint16_t flags;
        std::vector<float> xs;
    };
    const FlatCase cases[] = {
        { "Filled", "aaaaa", LAYOUT_FILL, { 90, 70, 50, 30, 10 } },
        { "FilledThrowBack", "aaaaa", LAYOUT_FILL | LAYOUT_THROW_BACK, { 10, 30, 50, 70, 90 } },
        { "HalfAdvancesApart", "aWa", LAYOUT_THROW_BACK, { 10, 20.5f, 31 } },
        { "BoxGap", "+aaa", 0, { 90, 85, 77 } },
    };
    for (const FlatCase& c : cases) {
        SCOPED_TRACE(c.name);
        ArchText t(c.text, { 10, 30 }, { 90, 30 }, { 50, 30 }, c.flags);
        t.layout.Reflow(0);
        const std::vector<CCharBox*> chars = t.items.Chars();
        ASSERT_EQ(chars.size(), c.xs.size());
        for (size_t i = 0; i < chars.size(); ++i) {
            EXPECT_NEAR(chars[i]->m_OriginX, c.xs[i], kNear) << i;
            EXPECT_NEAR(chars[i]->m_OriginY, 30, kNear) << i;
            const std::unique_ptr<CMatrix> m = t.layout.GetBoxMatrix(chars[i]);
            EXPECT_NEAR(m->m12, 0, 1e-6);
            EXPECT_NEAR(m->m21, 0, 1e-6);
            EXPECT_NEAR(Map(*m, 0, 1024).y, 30, kNear) << "OutSide: the cell's bottom on the base";
        }
    }
}

// Base points on one another (a zero width) or all three points together (a fresh reader's
// layout): every character stands at the base point, nothing is NaN.
TEST(VaultLayout, DegenerateArchesPlaceNoCharacterAtNaN)
{
    const FloatPoint points[][3] = {
        { { 50, 40 }, { 50, 40 }, { 50, 0 } },
        { { 0, 0 }, { 0, 0 }, { 0, 0 } },
        { { 50, 40 }, { 50, 40 }, { 50, 40 } },
    };
    for (const auto& p : points) {
        for (uint16_t flags : { uint16_t(LAYOUT_FILL), uint16_t(LAYOUT_THROW_BACK) }) {
            ArchText t("aWa", p[0], p[1], p[2], flags);
            t.layout.Reflow(0);
            for (CCharBox* ch : t.items.Chars()) {
                EXPECT_EQ(ch->m_OriginX, p[0].x);
                EXPECT_EQ(ch->m_OriginY, p[0].y);
                EXPECT_TRUE(IsFinite(*t.layout.GetBoxMatrix(ch)));
            }
            EXPECT_TRUE(IsFinite(*t.layout.GetBoxMatrixAt(-1)));
        }
    }
}

TEST(VaultLayout, EmptyTextCaretStandsAtTheFirstBasePoint)
{
    DefaultSizeScope size(8, 12);
    // Over the top of the circle about (50, 50): the first base point (0, 50) is on its left.
    ArchText t("", { 0, 50 }, { 100, 50 }, { 50, 0 }, LAYOUT_THROW_BACK);
    FloatPoint p1, p2;
    t.layout.GetLineStart(p1, p2, 0, 0);
    EXPECT_NEAR(p1.x, -12, kNear);
    EXPECT_NEAR(p1.y, 50, kNear);
    EXPECT_NEAR(p2.x, 0, kNear);
    EXPECT_NEAR(p2.y, 50, kNear);
}

TEST(VaultLayout, HandlesAndSymmetricDrags)
{
    FakeView view; // tolerance 1.5
    ArchText t("", { 0, 50 }, { 100, 50 }, { 50, 0 }, 0);
    int32_t handle = 0;
    EXPECT_TRUE(t.layout.HitTestHandle(&view, 1, 49, handle));
    EXPECT_EQ(handle, 1);
    EXPECT_TRUE(t.layout.HitTestHandle(&view, 101.5f, 50, handle));
    EXPECT_EQ(handle, 2);
    EXPECT_TRUE(t.layout.HitTestHandle(&view, 50, 1, handle));
    EXPECT_EQ(handle, 3);
    EXPECT_FALSE(t.layout.HitTestHandle(&view, 50, 50, handle));
    EXPECT_EQ(handle, -1);
    EXPECT_FALSE(t.layout.HitTestHandle(&view, 50, 3, handle));
    t.items.matrix = CMatrix(1, 0, 0, 1, 0, 100);
    EXPECT_TRUE(t.layout.HitTestHandle(&view, 50, 100, handle));
    EXPECT_EQ(handle, 3);

    // Handle 1 to the right narrows the arch: the second base point comes left as far.
    ASSERT_TRUE(t.layout.DragHandle(0, 1, 10, 55, 10, 5));
    EXPECT_TRUE(IsAt(t.layout.m_Base1, 10, 55));
    EXPECT_TRUE(IsAt(t.layout.m_Base2, 90, 55));
    ASSERT_TRUE(t.layout.DragHandle(0, 2, 80, 45, 0, 0));
    EXPECT_TRUE(IsAt(t.layout.m_Base2, 80, 45));
    EXPECT_TRUE(IsAt(t.layout.m_Base1, 20, 45));
    ASSERT_TRUE(t.layout.DragHandle(0, 3, 0, 10, 0, 0));
    EXPECT_TRUE(IsAt(t.layout.m_Apex, 50, 10));
    EXPECT_FALSE(t.layout.DragHandle(0, 4, 0, 0, 0, 0));
    EXPECT_FALSE(t.layout.DragHandle(0, 0, 0, 0, 0, 0));
    t.layout.Offset(1, -2);
    EXPECT_TRUE(IsAt(t.layout.m_Base1, 21, 43));
    EXPECT_TRUE(IsAt(t.layout.m_Base2, 81, 43));
    EXPECT_TRUE(IsAt(t.layout.m_Apex, 51, 8));
}

TEST(VaultLayoutPage, WidthAndHeightShownAndRead)
{
    ArchText t("aaa", { 0, 50 }, { 100, 50 }, { 50, 0 }, LAYOUT_FILL | LAYOUT_THROW_BACK | 1);
    FakeBarWindow window;
    ASSERT_TRUE(t.layout.CreatePropertyPage(&window));
    EXPECT_EQ(window.page, kVaultLayoutPageId);
    EXPECT_EQ(window.title, "拱形排列");
    t.layout.ShowProperties(&window);
    EXPECT_EQ(window.texts[1144], "100.0");
    EXPECT_EQ(window.texts[1145], "50.0");
    EXPECT_EQ(window.checked,
        (std::set<int> { kLayoutCenterLineButton, kLayoutAutoFillCheck, kLayoutThrowBackCheck }));

    // A width changes both base points about the apex; a height of 0 leaves the apex.
    window.texts[1144] = "40";
    window.texts[1145] = "0";
    window.checked = { kLayoutOutsideButton, kLayoutInsideButton };
    ASSERT_TRUE(t.layout.ReadProperties(&window));
    EXPECT_EQ(t.layout.GetFlags(), 2);
    EXPECT_TRUE(IsAt(t.layout.m_Base1, 30, 50));
    EXPECT_TRUE(IsAt(t.layout.m_Base2, 70, 50));
    EXPECT_TRUE(IsAt(t.layout.m_Apex, 50, 0));
    window.texts[1145] = "20";
    ASSERT_TRUE(t.layout.ReadProperties(&window));
    EXPECT_TRUE(IsAt(t.layout.m_Apex, 50, 30));

    // A width of 0 (both base points on the apex line: no arch) or less, or no finite
    // number, is not taken.
    for (const char* width : { "0", "-10", "abc", "1e40" }) {
        SCOPED_TRACE(width);
        window.texts[1144] = width;
        ASSERT_TRUE(t.layout.ReadProperties(&window));
        EXPECT_TRUE(IsAt(t.layout.m_Base1, 30, 50));
        EXPECT_TRUE(IsAt(t.layout.m_Base2, 70, 50));
        t.layout.Reflow(0);
        for (CCharBox* ch : t.items.Chars())
            EXPECT_TRUE(std::isfinite(ch->m_OriginX) && std::isfinite(ch->m_OriginY));
    }

    // Another page is neither filled nor read.
    window.page = kArcLayoutPageId;
    window.texts[1144] = "7";
    EXPECT_FALSE(t.layout.ReadProperties(&window));
    EXPECT_TRUE(IsAt(t.layout.m_Base1, 30, 50));
    t.layout.ShowProperties(&window);
    EXPECT_EQ(window.texts[1144], "7");
}

// ---- Records ----

TEST(VaultLayoutRecord, RoundTripsByteForByte)
{
    CVaultLayout layout;
    layout.m_Base1 = { -1.5f, 20 };
    layout.m_Base2 = { 81.25f, 20 };
    layout.m_Apex = { 40, -7.75f };
    layout.m_LargestHeight = 6.5f;
    layout.SetFlags(LAYOUT_FILL | LAYOUT_ROTATE_180 | 3);
    const std::vector<uint8_t> record = RecordOf(layout);
    ASSERT_EQ(record.size(), 40u);
    EXPECT_EQ(record[0], '6');
    EXPECT_EQ(LoadU32(&record[1]), 40u);
    EXPECT_EQ(record[5], LAYOUT_ARCH);
    EXPECT_EQ(LoadF32(&record[6]), -1.5f);
    EXPECT_EQ(LoadF32(&record[14]), 81.25f);
    EXPECT_EQ(LoadF32(&record[26]), -7.75f);
    EXPECT_EQ(LoadU16(&record[30]), LAYOUT_FILL | LAYOUT_ROTATE_180 | 3);
    EXPECT_EQ(LoadU32(&record[32]), 0u);
    EXPECT_EQ(LoadF32(&record[36]), 6.5f);
    std::unique_ptr<CTextLayout> read = ReadLayout(record);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetCode(), LAYOUT_ARCH);
    EXPECT_EQ(read->GetPropertyPageId(), kVaultLayoutPageId);
    EXPECT_EQ(RecordOf(*read), record);

    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    for (size_t at : { 6u, 10u, 14u, 18u, 22u, 26u, 36u }) {
        std::vector<uint8_t> damaged = record;
        StoreF32(&damaged[at], nan);
        EXPECT_FALSE(ReadLayout(damaged)) << at;
    }
    std::vector<uint8_t> cut = record;
    cut.pop_back();
    EXPECT_FALSE(ReadLayout(cut));
    std::vector<uint8_t> shortLength = record;
    StoreU32(&shortLength[1], 39);
    EXPECT_FALSE(ReadLayout(shortLength));
    std::vector<uint8_t> arc = record;
    arc[0] = '5';
    EXPECT_FALSE(CVaultLayout::CreateFromRecord(arc.data(), arc.size()));
}

TEST(VaultLayoutRecord, TextBlockOnAnArchRoundTrips)
{
    RegisterTextSegKind();
    auto seg = std::make_unique<CTextSeg>();
    seg->Boxes().Add(MakeChar(0, 'A', 5, 6, 0.5f).release());
    seg->Boxes().Add(MakeChar(0, 'B', 5, 6, 0.5f).release());
    seg->SetLayout(std::make_unique<CVaultLayout>(0, 0, 80, 30, nullptr, nullptr));
    seg->GetLayout()->Reflow(0);
    MemoryHandle out;
    const uint32_t length = seg->WriteRecord(out);
    ASSERT_GT(length, 77u + 40u);
    const std::vector<uint8_t> record(out->Data(), out->Data() + length);
    EXPECT_EQ(record[76], '6');
    std::unique_ptr<CSeg> read = CSeg::CreateFromRecord(record.data(), record.size());
    ASSERT_TRUE(read);
    MemoryHandle again;
    const uint32_t againLength = read->WriteRecord(again);
    ASSERT_EQ(againLength, length);
    EXPECT_EQ(std::vector<uint8_t>(again->Data(), again->Data() + againLength), record);
}

// ---- Drawing ----

TEST(VaultLayout, GuideAndHandlesDrawnInverting)
{
    for (FloatPoint apex : { FloatPoint { 50, 10 }, FloatPoint { 50, 60 } }) {
        SCOPED_TRACE(apex.y);
        Bitmap bitmap(120, 120, 0xFFFFFF);
        DeviceContext dc(bitmap);
        ArchText t("", { 10, 60 }, { 90, 60 }, apex, 0);
        const Bitmap before = bitmap;
        t.layout.DrawGuides(dc, nullptr);
        EXPECT_NE(bitmap.Pixel(7, 58), 0xFFFFFFu);
        EXPECT_NE(bitmap.Pixel(static_cast<int>(apex.x), static_cast<int>(apex.y) - 3), 0xFFFFFFu);
        EXPECT_EQ(bitmap.Pixel(5, 100), 0xFFFFFFu);
        EXPECT_EQ(dc.GetROP2(), R2_COPYPEN);
        t.layout.DrawGuides(dc, nullptr);
        EXPECT_TRUE(bitmap.SamePixels(before));
    }
}

} // namespace
