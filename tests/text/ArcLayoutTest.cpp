// The arc layout: characters placed on a circle of known centre, radius and angles, checked
// against positions worked out here; the four positions of a cell against the circle; carets
// and boxes; handles and their drags; the bar's values; the record, alone and inside a Text
// block; and records or drags that would place characters nowhere or never finish.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ArcLayoutTestSupport.h"
#include "platform/Bitmap.h"
#include "platform/DeviceContext.h"
#include "text/ArcLayout.h"
#include "text/TextSeg.h"

using namespace arctest;

namespace {

constexpr float kNear = 2e-3f;

// An angle into [0, 2 pi).
double WrapTo(double a)
{
    return std::fmod(std::fmod(a, 2 * kPi) + 2 * kPi, 2 * kPi);
}

// An arc layout of radius 50 about (100, 100) over the given text.
struct ArcText {
    ArcText(const std::string& text, float start, float end, uint16_t flags)
        : items(text)
    {
        layout.SetBoxArray(&items.boxes);
        layout.SetMatrix(&items.matrix);
        layout.m_Radius = 50;
        layout.m_CenterX = 100;
        layout.m_CenterY = 100;
        layout.m_StartAngle = start;
        layout.m_EndAngle = end;
        layout.SetFlags(flags);
    }
    Items items;
    CArcLayout layout;
};

struct PlacementCase {
    const char* name;
    std::string text;
    double start; // radians
    double end;
    uint16_t flags;
    std::vector<double> angles; // expected angle of each character's origin
};

constexpr double kQuarter = kPi / 4;

const PlacementCase kPlacementCases[] = {
    // AutoFill spreads equal characters evenly from the start angle to the end.
    { "FillForward", "aaaaa", kQuarter, 3 * kQuarter, LAYOUT_FILL,
        { kQuarter, kQuarter + kPi / 8, kPi / 2, kPi / 2 + kPi / 8, 3 * kQuarter } },
    // ThrowBack runs from the end angle down to the start.
    { "FillThrowBack", "aaaaa", kQuarter, 3 * kQuarter, LAYOUT_FILL | LAYOUT_THROW_BACK,
        { 3 * kQuarter, kPi / 2 + kPi / 8, kPi / 2, kQuarter + kPi / 8, kQuarter } },
    // Unequal advances: each step is half of both advances plus the spacing, which fills the
    // sweep: 2 steps of (100 pi / 4 - 21) / 2 plus the half advances.
    { "FillUnequalAdvances", "aWa", 0, kPi / 2, LAYOUT_FILL,
        { 0, (2.5 + 8 + (25 * kPi - 21) / 2) / 50, kPi / 2 } },
    // One character stands at the start angle.
    { "FillOneCharacter", "a", 0.5, 2.0, LAYOUT_FILL, { 0.5 } },
    // Without AutoFill: half advances apart; a box gap from the second pair on.
    { "NoFillForward", "aWa", 0.2, 3.0, 0, { 0.2, 0.2 + 10.5 / 50, 0.2 + 21.0 / 50 } },
    { "NoFillBackward", "aWa", 0.2, 3.0, LAYOUT_THROW_BACK, { 3.0, 3.0 - 10.5 / 50, 3.0 - 21.0 / 50 } },
    { "BoxGapFromTheSecondPair", "+aaa", 0, 3.0, 0, { 0, 5.0 / 50, 13.0 / 50 } },
    // The end below the start is raised by a turn: 350 to 10 degrees runs through 0.
    { "SweepThroughZero", "aaa", 350 * kPi / 180, 10 * kPi / 180, LAYOUT_FILL,
        { 350 * kPi / 180, 2 * kPi, 370 * kPi / 180 } },
};

class ArcPlacementTable : public testing::TestWithParam<PlacementCase> { };

TEST_P(ArcPlacementTable, OriginsOnTheCircleAndTopsAwayFromTheCentre)
{
    const PlacementCase& c = GetParam();
    ArcText t(c.text, static_cast<float>(c.start), static_cast<float>(c.end), c.flags);
    t.layout.Reflow(0);
    const std::vector<CCharBox*> chars = t.items.Chars();
    ASSERT_EQ(chars.size(), c.angles.size());
    for (size_t i = 0; i < chars.size(); ++i) {
        SCOPED_TRACE(i);
        const CCharBox& ch = *chars[i];
        const FloatPoint expected = Polar(100, 100, 50, c.angles[i]);
        EXPECT_NEAR(ch.m_OriginX, expected.x, kNear);
        EXPECT_NEAR(ch.m_OriginY, expected.y, kNear);
        EXPECT_TRUE(ch.m_Attr & CHAR_PENDING_REDRAW);
        // OutSide: the bottom middle of the cell on the origin, its top middle a character
        // height further out along the radius.
        const std::unique_ptr<CMatrix> m = t.layout.GetBoxMatrix(&ch);
        const float mid = ch.m_AdvanceFactor * 512;
        const FloatPoint bottom = Map(*m, mid, 1024);
        const FloatPoint top = Map(*m, mid, 0);
        EXPECT_NEAR(bottom.x, expected.x, kNear);
        EXPECT_NEAR(bottom.y, expected.y, kNear);
        const FloatPoint out = Polar(100, 100, 50 + ch.m_Height, c.angles[i]);
        EXPECT_NEAR(top.x, out.x, kNear);
        EXPECT_NEAR(top.y, out.y, kNear);
    }
    EXPECT_EQ(t.layout.m_LargestHeight, 10.0f);
}

INSTANTIATE_TEST_SUITE_P(Arcs, ArcPlacementTable, testing::ValuesIn(kPlacementCases),
    [](const testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

struct PositionCase {
    const char* name;
    uint16_t flags;
    // Distances from the centre of the glyph's top middle and bottom middle, for a character
    // 10 high beside one 20 high (largest height 20) on a circle of radius 50.
    float top;
    float bottom;
};

const PositionCase kPositionCases[] = {
    { "OutSide", 0, 60, 50 },
    { "CenterLine", 1, 50, 40 },
    { "InSide", 2, 50, 40 },
    { "CenterWord", 3, 55, 45 },
    { "OutSideTurned", LAYOUT_ROTATE_180, 60, 70 },
    { "CenterLineTurned", 1 | LAYOUT_ROTATE_180, 60, 70 },
    { "InSideTurned", 2 | LAYOUT_ROTATE_180, 40, 50 },
    { "CenterWordTurned", 3 | LAYOUT_ROTATE_180, 45, 55 },
    // Positions past the four are placed as OutSide.
    { "PositionSevenAsOutSide", 7, 60, 50 },
};

class ArcPositionTable : public testing::TestWithParam<PositionCase> { };

TEST_P(ArcPositionTable, CellAgainstTheCircle)
{
    const PositionCase& c = GetParam();
    // 60 degrees: neither upright nor on an axis.
    const double angle = kPi / 3;
    ArcText t("aT", static_cast<float>(angle), static_cast<float>(angle + 1), c.flags);
    t.layout.Reflow(0);
    const CCharBox& ch = *t.items.Char(0);
    ASSERT_EQ(t.layout.m_LargestHeight, 20.0f);
    const std::unique_ptr<CMatrix> m = t.layout.GetBoxMatrix(&ch);
    const float mid = ch.m_AdvanceFactor * 512;
    const FloatPoint top = Map(*m, mid, 0);
    const FloatPoint bottom = Map(*m, mid, 1024);
    const FloatPoint expectTop = Polar(100, 100, c.top, angle);
    const FloatPoint expectBottom = Polar(100, 100, c.bottom, angle);
    EXPECT_NEAR(top.x, expectTop.x, kNear);
    EXPECT_NEAR(top.y, expectTop.y, kNear);
    EXPECT_NEAR(bottom.x, expectBottom.x, kNear);
    EXPECT_NEAR(bottom.y, expectBottom.y, kNear);
}

INSTANTIATE_TEST_SUITE_P(Positions, ArcPositionTable, testing::ValuesIn(kPositionCases),
    [](const testing::TestParamInfo<PositionCase>& info) { return std::string(info.param.name); });

// A box dragged downward: the circle through its lower corners and the middle of its top,
// the text from the left end over the top to the right end, upright at the top.
TEST(ArcLayout, MadeFromABoxDraggedDownward)
{
    DefaultSizeScope size(8, 9);
    Items items("aaa");
    CArcLayout layout(0, 0, 100, 50, &items.matrix, &items.boxes);
    EXPECT_EQ(layout.GetCode(), LAYOUT_ARC);
    EXPECT_EQ(layout.GetFlags(), LAYOUT_FILL | LAYOUT_THROW_BACK);
    EXPECT_NEAR(layout.m_Radius, 50, kNear);
    EXPECT_NEAR(layout.m_CenterX, 50, kNear);
    EXPECT_NEAR(layout.m_CenterY, 50, kNear);
    EXPECT_NEAR(layout.m_StartAngle, 0, kNear);
    EXPECT_NEAR(layout.m_EndAngle, kPi, kNear);
    EXPECT_EQ(layout.m_LargestHeight, 9.0f);
    layout.Reflow(0);
    const FloatPoint expected[] = { { 0, 50 }, { 50, 0 }, { 100, 50 } };
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(items.Char(i)->m_OriginX, expected[i].x, kNear) << i;
        EXPECT_NEAR(items.Char(i)->m_OriginY, expected[i].y, kNear) << i;
    }
    const std::unique_ptr<CMatrix> m = layout.GetBoxMatrix(items.Char(1));
    EXPECT_NEAR(m->m12, 0, 1e-6);
    EXPECT_NEAR(m->m21, 0, 1e-6);
    EXPECT_GT(m->m11, 0);
    EXPECT_GT(m->m22, 0);

    // Dragged upward: no ThrowBack, the centre above the box.
    CArcLayout up(0, 50, 100, 0, nullptr, nullptr);
    EXPECT_EQ(up.GetFlags(), LAYOUT_FILL);
    EXPECT_NEAR(up.m_CenterY, 0, kNear);
    EXPECT_NEAR(up.m_StartAngle, 5 * kQuarter, kNear);
    EXPECT_NEAR(up.m_EndAngle, 7 * kQuarter, kNear);
}

TEST(ArcLayout, BoxesCaretsAndSides)
{
    DefaultSizeScope size(8, 12);
    // One character at the top of the circle stands upright: its cell is plain.
    ArcText t("a", static_cast<float>(kPi / 2), static_cast<float>(kPi), 0);
    t.layout.Reflow(0);
    CCharBox& ch = *t.items.Char(0);
    t.layout.PlaceBox(&ch);
    EXPECT_NEAR(ch.m_Box.left, 97.5f, kNear);
    EXPECT_NEAR(ch.m_Box.top, 40, kNear);
    EXPECT_NEAR(ch.m_Box.right, 102.5f, kNear);
    EXPECT_NEAR(ch.m_Box.bottom, 50, kNear);

    FloatPoint p1, p2;
    t.layout.GetCaretLine(0, 1, p1, p2);
    EXPECT_NEAR(p1.x, 97.5f, kNear);
    EXPECT_NEAR(p1.y, 40, kNear);
    EXPECT_NEAR(p2.x, 97.5f, kNear);
    EXPECT_NEAR(p2.y, 50, kNear);
    t.layout.GetCaretLine(0, 0, p1, p2);
    EXPECT_NEAR(p1.x, 102.5f, kNear);
    // Before the first character is its leading edge.
    t.layout.GetCaretLine(-1, 1, p1, p2);
    EXPECT_NEAR(p1.x, 97.5f, kNear);
    EXPECT_NEAR(p2.y, 50, kNear);

    EXPECT_EQ(t.layout.GetSideAt(0, 98, 45), 1);
    EXPECT_EQ(t.layout.GetSideAt(0, 102, 45), 0);
    EXPECT_EQ(t.layout.GetCaretAt(0, 102, 45, p1, p2), 0);
    EXPECT_NEAR(p1.x, 102.5f, kNear);

    // An empty text's caret: a character of the default size standing at the end angle (the
    // left end of the circle, turned a quarter: its cell's left edge runs outward there).
    Items none("");
    t.layout.SetBoxArray(&none.boxes);
    t.layout.GetLineStart(p1, p2, 0, 0);
    EXPECT_NEAR(p1.x, 50 - 12, kNear);
    EXPECT_NEAR(p1.y, 100, kNear);
    EXPECT_NEAR(p2.x, 50, kNear);
    EXPECT_NEAR(p2.y, 100, kNear);
    const std::unique_ptr<CMatrix> m = t.layout.GetBoxMatrixAt(-1);
    EXPECT_NEAR(Map(*m, 0, 1024).x, 50, kNear);
}

TEST(ArcLayout, HandlesAtTheMiddleTheEndsAndOnTheArc)
{
    FakeView view; // tolerance 1.5
    ArcText t("", 0, static_cast<float>(kPi / 2), 0);
    int32_t handle = 0;
    const FloatPoint mid = Polar(100, 100, 50, kQuarter);
    EXPECT_TRUE(t.layout.HitTestHandle(&view, mid.x + 1, mid.y - 1, handle));
    EXPECT_EQ(handle, 1);
    EXPECT_TRUE(t.layout.HitTestHandle(&view, 150, 101, handle));
    EXPECT_EQ(handle, 2);
    EXPECT_TRUE(t.layout.HitTestHandle(&view, 100, 50, handle));
    EXPECT_EQ(handle, 3);
    const FloatPoint onArc = Polar(100, 100, 51, 0.3);
    EXPECT_TRUE(t.layout.HitTestHandle(&view, onArc.x, onArc.y, handle));
    EXPECT_EQ(handle, 4);
    // Off the sweep, off the circle, the centre.
    const FloatPoint below = Polar(100, 100, 50, -0.3);
    EXPECT_FALSE(t.layout.HitTestHandle(&view, below.x, below.y, handle));
    EXPECT_EQ(handle, -1);
    const FloatPoint inside = Polar(100, 100, 45, 0.3);
    EXPECT_FALSE(t.layout.HitTestHandle(&view, inside.x, inside.y, handle));
    EXPECT_FALSE(t.layout.HitTestHandle(&view, 100, 100, handle));
    EXPECT_FALSE(t.layout.HitTestHandle(nullptr, 150, 100, handle));
    // Handles follow the block matrix.
    t.items.matrix = CMatrix(2, 0, 0, 2, 10, 0);
    EXPECT_TRUE(t.layout.HitTestHandle(&view, 310, 200, handle));
    EXPECT_EQ(handle, 2);
    const FloatPoint mapped = Polar(210, 200, 100, 0.3);
    EXPECT_TRUE(t.layout.HitTestHandle(&view, mapped.x, mapped.y, handle));
    EXPECT_EQ(handle, 4);
}

TEST(ArcLayout, DragsTurnAndSetTheEnds)
{
    struct DragCase {
        const char* name;
        int32_t handle;
        FloatPoint to;
        double start, end;
    };
    const float r2 = static_cast<float>(50 / std::sqrt(2.0));
    const DragCase cases[] = {
        // Turning by the middle: both ends follow; the middle comes under the point.
        { "TurnByTheMiddle", 1, { 100, 150 }, 5 * kQuarter, 7 * kQuarter },
        { "MoveTheStart", 2, { 100 - r2, 100 - r2 }, 3 * kQuarter, kPi / 2 },
        { "MoveTheEnd", 3, { 50, 100 }, 0, kPi },
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        ArcText t("", 0, static_cast<float>(kPi / 2), 0);
        ASSERT_TRUE(t.layout.DragHandle(0, c.handle, c.to.x, c.to.y, 0, 0));
        EXPECT_NEAR(WrapTo(t.layout.m_StartAngle), WrapTo(c.start), kNear);
        EXPECT_NEAR(WrapTo(t.layout.m_EndAngle), WrapTo(c.end), kNear);
        EXPECT_EQ(t.layout.m_Radius, 50.0f);
    }
    ArcText t("", 0, 1, 0);
    EXPECT_FALSE(t.layout.DragHandle(0, 5, 0, 0, 0, 0));
    EXPECT_FALSE(t.layout.DragHandle(0, 0, 0, 0, 0, 0));
    t.layout.Offset(3, -4);
    EXPECT_EQ(t.layout.m_CenterX, 103.0f);
    EXPECT_EQ(t.layout.m_CenterY, 96.0f);
}

// Handle 4 bends the arc through the point: the new circle holds both old ends and the point,
// and the arc between the ends is the one that passes through it.
TEST(ArcLayout, BendThroughAPoint)
{
    const FloatPoint a { 150, 100 }, b { 100, 50 };
    struct BendCase {
        const char* name;
        FloatPoint to;
        bool reversed; // the arc now runs from the old end round to the old start
    };
    const BendCase cases[] = {
        { "Flatter", { 130, 70 }, false },
        { "Rounder", { 145, 60 }, false },
        { "OtherSide", { 50, 100 }, true },
        { "BeyondTheChord", { 110, 90 }, true },
    };
    for (const BendCase& c : cases) {
        SCOPED_TRACE(c.name);
        ArcText t("", 0, static_cast<float>(kPi / 2), 0);
        ASSERT_TRUE(t.layout.DragHandle(0, 4, c.to.x, c.to.y, 0, 0));
        const double cx = t.layout.m_CenterX, cy = t.layout.m_CenterY, r = t.layout.m_Radius;
        for (FloatPoint p : { a, b, c.to })
            EXPECT_NEAR(std::hypot(p.x - cx, p.y - cy), r, 1e-2);
        const double angleA = std::atan2(cy - a.y, a.x - cx), angleB = std::atan2(cy - b.y, b.x - cx);
        EXPECT_NEAR(WrapTo(t.layout.m_StartAngle), WrapTo(c.reversed ? angleB : angleA), kNear);
        EXPECT_NEAR(WrapTo(t.layout.m_EndAngle), WrapTo(c.reversed ? angleA : angleB), kNear);
        const double sweep = WrapTo(t.layout.m_EndAngle - t.layout.m_StartAngle);
        const double through = WrapTo(std::atan2(cy - c.to.y, c.to.x - cx) - t.layout.m_StartAngle);
        EXPECT_LT(through, sweep);
    }
}

// A drag of the arc onto the straight line through its ends has no circle: it is refused and
// the arc stays as it was (it used to land on a circle of radius 100000 about (0, 0)).
TEST(ArcLayout, BendOntoTheChordIsRefused)
{
    ArcText t("aa", 0, static_cast<float>(kPi / 2), LAYOUT_FILL);
    const std::vector<uint8_t> before = RecordOf(t.layout);
    // Between the ends (150, 100) and (100, 50), and beyond them.
    for (FloatPoint chord : { FloatPoint { 125, 75 }, FloatPoint { 200, 150 } }) {
        EXPECT_FALSE(t.layout.DragHandle(0, 4, chord.x, chord.y, 0, 0));
        EXPECT_EQ(RecordOf(t.layout), before);
    }
    t.layout.Reflow(0);
    EXPECT_NEAR(t.items.Char(0)->m_OriginX, 150, kNear);
    EXPECT_NEAR(t.items.Char(1)->m_OriginY, 50, kNear);
}

// ---- Records ----

TEST(ArcLayoutRecord, RoundTripsByteForByte)
{
    for (uint16_t flags :
        { uint16_t(0), uint16_t(LAYOUT_FILL | LAYOUT_THROW_BACK | LAYOUT_ROTATE_180 | 3) }) {
        SCOPED_TRACE(flags);
        CArcLayout layout;
        layout.m_Radius = 42.5f;
        layout.m_CenterX = -3.25f;
        layout.m_CenterY = 1e4f;
        layout.m_StartAngle = 0.75f;
        layout.m_EndAngle = 7.5f;
        layout.m_Reserved = 0;
        layout.m_LargestHeight = 12.125f;
        layout.SetFlags(flags);
        const std::vector<uint8_t> record = RecordOf(layout);
        ASSERT_EQ(record.size(), 36u);
        EXPECT_EQ(record[0], '5');
        EXPECT_EQ(LoadU32(&record[1]), 36u);
        EXPECT_EQ(record[5], LAYOUT_ARC);
        EXPECT_EQ(LoadF32(&record[6]), 42.5f);
        EXPECT_EQ(LoadF32(&record[10]), -3.25f);
        EXPECT_EQ(LoadF32(&record[14]), 1e4f);
        EXPECT_EQ(LoadF32(&record[18]), 0.75f);
        EXPECT_EQ(LoadF32(&record[22]), 7.5f);
        EXPECT_EQ(LoadU16(&record[26]), flags);
        EXPECT_EQ(LoadF32(&record[32]), 12.125f);

        std::unique_ptr<CTextLayout> read = ReadLayout(record);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->GetCode(), LAYOUT_ARC);
        EXPECT_EQ(read->GetFlags(), flags);
        EXPECT_EQ(read->GetPropertyPageId(), kArcLayoutPageId);
        EXPECT_EQ(RecordOf(*read), record);
        // The largest height stays as stored until the next placement.
        EXPECT_EQ(static_cast<CArcLayout&>(*read).m_LargestHeight, 12.125f);
    }
}

// A Text block on an arc, saved and read back, writes the same bytes again.
TEST(ArcLayoutRecord, TextBlockOnAnArcRoundTrips)
{
    RegisterTextSegKind();
    auto seg = std::make_unique<CTextSeg>();
    seg->Boxes().Add(MakeChar(0, 'A', 5, 6, 0.5f).release());
    seg->Boxes().Add(MakeItem('+').release());
    seg->Boxes().Add(MakeChar(BOX_DOUBLE_BYTE | 134, 0xD6D0, 7, 7, 1).release());
    seg->m_matrix = CMatrix(0, 1, -1, 0, 12.5f, -3);
    seg->SetLayout(std::make_unique<CArcLayout>(0, 0, 80, 30, nullptr, nullptr));
    seg->GetLayout()->Reflow(0);
    MemoryHandle out;
    const uint32_t length = seg->WriteRecord(out);
    ASSERT_GT(length, 77u + 36u);
    const std::vector<uint8_t> record(out->Data(), out->Data() + length);
    EXPECT_EQ(record[76], '5');
    std::unique_ptr<CSeg> read = CSeg::CreateFromRecord(record.data(), record.size());
    ASSERT_TRUE(read);
    auto* text = dynamic_cast<CTextSeg*>(read.get());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->GetLayoutCode(), LAYOUT_ARC);
    EXPECT_EQ(text->GetLayout()->GetBoxArray(), &text->Boxes());
    MemoryHandle again;
    const uint32_t againLength = text->WriteRecord(again);
    ASSERT_EQ(againLength, length);
    EXPECT_EQ(std::vector<uint8_t>(again->Data(), again->Data() + againLength), record);
}

std::vector<uint8_t> ArcRecord(float radius, float start, float end, float height = 10)
{
    CArcLayout layout;
    layout.m_Radius = radius;
    layout.m_CenterX = 100;
    layout.m_CenterY = 100;
    layout.m_StartAngle = start;
    layout.m_EndAngle = end;
    layout.m_LargestHeight = height;
    return RecordOf(layout);
}

TEST(ArcLayoutRecord, DamagedRecordsAreRefused)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Damaged {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Damaged> cases = {
        { "radius not a number", ArcRecord(nan, 0, 1) },
        { "infinite start angle", ArcRecord(50, inf, 1) },
        { "infinite end angle", ArcRecord(50, 0, -inf) },
        { "height not a number", ArcRecord(50, 0, 1, nan) },
    };
    std::vector<uint8_t> shortLength = ArcRecord(50, 0, 1);
    StoreU32(&shortLength[1], 35);
    cases.push_back({ "length one short", shortLength });
    std::vector<uint8_t> cut = ArcRecord(50, 0, 1);
    cut.pop_back();
    cases.push_back({ "data cut before the height ends", cut });
    std::vector<uint8_t> centreX = ArcRecord(50, 0, 1);
    StoreF32(&centreX[10], inf);
    cases.push_back({ "infinite centre", centreX });
    for (const Damaged& c : cases)
        EXPECT_FALSE(ReadLayout(c.bytes)) << c.name;
    const std::vector<uint8_t> good = ArcRecord(50, 0, 1);
    EXPECT_TRUE(ReadLayout(good));
    EXPECT_FALSE(CArcLayout::CreateFromRecord(nullptr, 36));
    std::vector<uint8_t> arch = good;
    arch[0] = '6';
    EXPECT_FALSE(CArcLayout::CreateFromRecord(arch.data(), arch.size()));
}

// Angles of any finite size from a record are placed in a bounded number of steps, on the
// circle (raising the end a turn at a time never finished for huge angles).
TEST(ArcLayoutRecord, HugeAnglesArePlacedOnTheCircle)
{
    const float kHuge[][2]
        = { { 1e30f, 0 }, { 0, -1e30f }, { -3e38f, 3e38f }, { 1.3e8f, 0 }, { 2.5e7f, -2.5e7f } };
    for (const auto& angles : kHuge) {
        SCOPED_TRACE(std::to_string(angles[0]) + " " + std::to_string(angles[1]));
        std::unique_ptr<CTextLayout> read = ReadLayout(ArcRecord(50, angles[0], angles[1]));
        ASSERT_TRUE(read);
        auto& arc = static_cast<CArcLayout&>(*read);
        Items items("aaaa");
        arc.SetBoxArray(&items.boxes);
        for (uint16_t flags : { uint16_t(LAYOUT_FILL), uint16_t(LAYOUT_THROW_BACK) }) {
            arc.SetFlags(flags);
            arc.Reflow(0);
            EXPECT_LE(std::fabs(arc.m_StartAngle), 7.0f);
            EXPECT_GE(arc.m_EndAngle, arc.m_StartAngle);
            EXPECT_LE(arc.m_EndAngle - arc.m_StartAngle, 6.3f);
            for (CCharBox* ch : items.Chars()) {
                ASSERT_TRUE(std::isfinite(ch->m_OriginX) && std::isfinite(ch->m_OriginY));
                EXPECT_NEAR(std::hypot(ch->m_OriginX - 100, ch->m_OriginY - 100), 50, kNear);
                EXPECT_TRUE(IsFinite(*arc.GetBoxMatrix(ch)));
            }
        }
        // The handles, the guide and the drags of such a layout finish too.
        std::unique_ptr<CTextLayout> fresh = ReadLayout(ArcRecord(50, angles[0], angles[1]));
        FakeView view;
        int32_t handle = 0;
        fresh->HitTestHandle(&view, 120, 80, handle);
        Bitmap bitmap(40, 40, 0xFFFFFF);
        DeviceContext dc(bitmap);
        fresh->DrawGuides(dc, nullptr);
        EXPECT_TRUE(fresh->DragHandle(0, 1, 100, 40, 0, 0));
        EXPECT_TRUE(std::isfinite(static_cast<CArcLayout&>(*fresh).m_StartAngle));
    }
}

// A radius of 0 from a record: the angle step would divide by it. The characters stay at the
// centre, every matrix finite.
TEST(ArcLayoutRecord, ZeroRadiusPlacesNoCharacterAtNaN)
{
    std::unique_ptr<CTextLayout> read = ReadLayout(ArcRecord(0, 0.5f, 2));
    ASSERT_TRUE(read);
    Items items("aWa");
    read->SetBoxArray(&items.boxes);
    for (uint16_t flags : { uint16_t(0), uint16_t(LAYOUT_FILL), uint16_t(LAYOUT_THROW_BACK) }) {
        SCOPED_TRACE(flags);
        read->SetFlags(flags);
        read->Reflow(0);
        for (CCharBox* ch : items.Chars()) {
            EXPECT_EQ(ch->m_OriginX, 100.0f);
            EXPECT_EQ(ch->m_OriginY, 100.0f);
            EXPECT_TRUE(IsFinite(*read->GetBoxMatrix(ch)));
            read->PlaceBox(ch);
            EXPECT_TRUE(std::isfinite(ch->m_Box.left) && std::isfinite(ch->m_Box.bottom));
        }
    }
    FloatPoint p1, p2;
    read->GetCaretLine(1, 0, p1, p2);
    EXPECT_TRUE(std::isfinite(p1.x) && std::isfinite(p2.y));
}

// ---- The bar ----

TEST(ArcLayoutPage, ValuesShownAndRead)
{
    ArcText t("aaa", static_cast<float>(kPi / 6), static_cast<float>(kPi / 2), LAYOUT_FILL | 2);
    FakeBarWindow window;
    ASSERT_TRUE(t.layout.CreatePropertyPage(&window));
    EXPECT_EQ(window.page, kArcLayoutPageId);
    EXPECT_EQ(window.title, "弧形排列");
    t.layout.ShowProperties(&window);
    EXPECT_EQ(window.texts[1278], "30.0");
    EXPECT_EQ(window.texts[1279], "90.0");
    EXPECT_EQ(window.texts[1446], "50.0");
    EXPECT_EQ(window.checked, (std::set<int> { kLayoutInsideButton, kLayoutAutoFillCheck }));

    // Typed back: 350 to 10 degrees, radius 20, CenterWord, ThrowBack and Rotate180.
    window.texts[1278] = "350";
    window.texts[1279] = "10";
    window.texts[1446] = "20";
    window.checked = { kLayoutCenterWordButton, kLayoutThrowBackCheck, kLayoutRotate180Check };
    ASSERT_TRUE(t.layout.ReadProperties(&window));
    EXPECT_EQ(t.layout.GetFlags(), 3 | LAYOUT_THROW_BACK | LAYOUT_ROTATE_180);
    EXPECT_EQ(t.layout.m_Radius, 20.0f);
    t.layout.Reflow(0);
    EXPECT_NEAR(t.layout.m_EndAngle - t.layout.m_StartAngle, 20 * kPi / 180, kNear);
    // Shown again: the flag boxes follow the flags both ways.
    t.layout.ShowProperties(&window);
    EXPECT_EQ(window.checked,
        (std::set<int> { kLayoutCenterWordButton, kLayoutThrowBackCheck, kLayoutRotate180Check }));

    // A radius of 0 or less, or text that is no finite number, is not taken; the angles are.
    window.texts[1446] = "0";
    window.texts[1278] = "1e39";
    window.texts[1279] = "45";
    ASSERT_TRUE(t.layout.ReadProperties(&window));
    EXPECT_EQ(t.layout.m_Radius, 20.0f);
    EXPECT_NEAR(t.layout.m_StartAngle, 350 * kPi / 180, kNear);
    EXPECT_NEAR(t.layout.m_EndAngle, kQuarter, kNear);
    window.texts[1446] = "-5";
    t.layout.ReadProperties(&window);
    EXPECT_EQ(t.layout.m_Radius, 20.0f);
}

TEST(ArcLayoutPage, AnotherPageIsNeitherFilledNorRead)
{
    ArcText t("a", 0, 1, LAYOUT_FILL);
    FakeBarWindow window;
    window.page = kVaultLayoutPageId;
    window.texts[1446] = "7";
    window.checked = { kLayoutInsideButton };
    const std::vector<uint8_t> before = RecordOf(t.layout);
    EXPECT_FALSE(t.layout.ReadProperties(&window));
    EXPECT_EQ(RecordOf(t.layout), before);
    t.layout.ShowProperties(&window);
    EXPECT_EQ(window.texts[1446], "7");
    EXPECT_FALSE(t.layout.ReadProperties(nullptr));
    t.layout.ShowProperties(nullptr);
}

// The bar reaches the layout through its Text block, which lays the text out again.
TEST(ArcLayoutPage, TextBlockAppliesTheBar)
{
    auto seg = std::make_unique<CTextSeg>();
    for (char c : std::string("aaa"))
        seg->Boxes().Add(MakeItem(c).release());
    auto arc = std::make_unique<CArcLayout>();
    arc->m_Radius = 50;
    arc->m_CenterX = 100;
    arc->m_CenterY = 100;
    arc->m_EndAngle = static_cast<float>(kPi);
    arc->SetFlags(LAYOUT_FILL);
    seg->SetLayout(std::move(arc));
    FakeBarWindow window;
    EXPECT_EQ(seg->GetPropertyPageId(), kArcLayoutPageId);
    ASSERT_TRUE(seg->CreatePropertyPage(&window));
    seg->FillPropertyPage(&window);
    EXPECT_EQ(window.texts[1446], "50.0");
    window.texts[1446] = "20";
    ASSERT_TRUE(seg->ApplyPropertyPage(&window));
    const FloatPoint expected[] = { { 120, 100 }, { 100, 80 }, { 80, 100 } };
    for (int i = 0; i < 3; ++i) {
        const auto* ch = static_cast<const CCharBox*>(seg->Boxes().GetAt(i));
        EXPECT_NEAR(ch->m_OriginX, expected[i].x, kNear) << i;
        EXPECT_NEAR(ch->m_OriginY, expected[i].y, kNear) << i;
        EXPECT_FALSE(ch->m_Attr & CHAR_PENDING_REDRAW);
        EXPECT_GT(ch->m_Box.bottom, ch->m_Box.top) << "placed";
    }
    // The top character's box: 5 wide, 10 high, standing on the circle.
    const auto* top = static_cast<const CCharBox*>(seg->Boxes().GetAt(1));
    EXPECT_NEAR(top->m_Box.left, 97.5f, kNear);
    EXPECT_NEAR(top->m_Box.top, 70, kNear);

    // Another page shown in the window is not the arc's to read.
    window.page = kPathLayoutPageId;
    window.texts[1446] = "5";
    EXPECT_FALSE(seg->ApplyPropertyPage(&window));
    EXPECT_NEAR(static_cast<const CCharBox*>(seg->Boxes().GetAt(0))->m_OriginX, 120, kNear);
}

// ---- Drawing ----

TEST(ArcLayout, GuideAndHandlesDrawnInverting)
{
    Bitmap bitmap(120, 120, 0xFFFFFF);
    DeviceContext dc(bitmap);
    ArcText t("", 0, static_cast<float>(kPi / 2), 0);
    const CMatrix matrix(0.5f, 0, 0, 0.5f, 0, 0);
    const Bitmap before = bitmap;
    t.layout.DrawGuides(dc, &matrix);
    // The arc from (75, 50) up to (50, 25) in pixels, handles at both ends and the middle.
    const FloatPoint onArc = Polar(50, 50, 25, 0.5);
    bool near = false;
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy)
            near = near
                || bitmap.Pixel(static_cast<int>(onArc.x) + dx, static_cast<int>(onArc.y) + dy) != 0xFFFFFFu;
    }
    EXPECT_TRUE(near);
    EXPECT_NE(bitmap.Pixel(72, 50), 0xFFFFFFu);
    EXPECT_NE(bitmap.Pixel(50, 22), 0xFFFFFFu);
    EXPECT_EQ(bitmap.Pixel(30, 70), 0xFFFFFFu);
    EXPECT_EQ(dc.GetROP2(), R2_COPYPEN);
    t.layout.DrawGuides(dc, &matrix);
    EXPECT_TRUE(bitmap.SamePixels(before));
}

} // namespace
