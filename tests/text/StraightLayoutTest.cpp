// The straight layout: small texts laid out in the four writing directions, checked for the
// characters' origins, line ends and the box; carets, boxes, matrices, handles and line strokes.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BoxTestSupport.h"
#include "model/DesignView.h"
#include "model/GlyphSeg.h"
#include "model/OutlinePoint.h"
#include "platform/Bitmap.h"
#include "platform/DeviceContext.h"
#include "text/StraightLayout.h"

namespace {

// Characters of the little texts of the tables: a letter is 10 by 10 with advance factor 0.5
// (advance 5); '#' a double-byte character 10 wide and 12 high; 'W' a letter of advance 16;
// 'T' a letter 20 high; '\r' a line end; '[' and ']' an indent's begin and end.
std::unique_ptr<CBox> MakeItem(char c)
{
    switch (c) {
    case '[': return MakeCtrl(CTRL_INDENT_START);
    case ']': return MakeCtrl(CTRL_INDENT_END);
    case '\r': return MakeChar(0, 13, 10, 10);
    case '#': return MakeChar(BOX_DOUBLE_BYTE, 0xB0A1, 10, 12, 1);
    case 'W': return MakeChar(0, 'W', 10, 10, 1.6f);
    case 'T': return MakeChar(0, 'T', 10, 20, 0.5f);
    default: return MakeChar(0, static_cast<uint16_t>(c), 10, 10, 0.5f);
    }
}

class AutoFillScope {
public:
    explicit AutoFillScope(uint32_t value) { g_AutoFill = value; }
    ~AutoFillScope() { g_AutoFill = m_saved; }
    AutoFillScope(const AutoFillScope&) = delete;
    AutoFillScope& operator=(const AutoFillScope&) = delete;

private:
    uint32_t m_saved = g_AutoFill;
};

// A text of items the fixture owns under a straight layout.
class LaidText {
public:
    LaidText(uint8_t mode, const CFloatRect& box, const std::string& text, uint16_t flags = 0)
        : layout(box.left, box.top, box.right, box.bottom, &matrix, &boxes)
    {
        layout.SetCode(mode);
        layout.SetFlags(flags);
        Insert(0, text);
    }
    ~LaidText() { boxes.DeleteAll(); }
    LaidText(const LaidText&) = delete;
    LaidText& operator=(const LaidText&) = delete;

    void Insert(int index, const std::string& text)
    {
        for (char c : text)
            boxes.InsertAt(index++, MakeItem(c).release());
    }
    CCharBox* Char(int index) const { return dynamic_cast<CCharBox*>(boxes.GetAt(index)); }
    FloatPoint Origin(int index) const { return { Char(index)->m_OriginX, Char(index)->m_OriginY }; }
    // Indices of the characters that carry the line-end mark.
    std::vector<int> LineEnds() const
    {
        std::vector<int> ends;
        for (int i = 0; i < boxes.GetSize(); ++i) {
            if (Char(i) && (Char(i)->m_Attr & CHAR_LINE_END_MARK))
                ends.push_back(i);
        }
        return ends;
    }

    CMatrix matrix;
    CBoxArray boxes;
    CStraightLayout layout;
};

constexpr float kNear = 1e-4f;

struct LayoutCase {
    const char* name;
    uint8_t mode;
    CFloatRect box;
    std::string text;
    uint16_t flags;
    uint32_t autoFill;
    std::vector<FloatPoint> origins; // of the characters, control items left out
    std::vector<int> lineEnds;
    CFloatRect boxAfter;
};

// 2/3 of the 2 millimetres left on a 22-wide line of four advances of 5.
constexpr float kStep = 2.0f / 3.0f;

const LayoutCase kLayoutCases[] = {
    { "WrapLeftToRight", 0, { 0, 0, 22, 0 }, "abcdef", 0, 0,
        { { 0, 10 }, { 5, 10 }, { 10, 10 }, { 15, 10 }, { 0, 20 }, { 5, 20 } }, { 3 }, { 0, 0, 22, 20 } },
    { "WrapRightToLeft", 1, { 0, 0, 22, 0 }, "abcdef", 0, 0,
        { { 22, 10 }, { 17, 10 }, { 12, 10 }, { 7, 10 }, { 22, 20 }, { 17, 20 } }, { 3 }, { 0, 0, 22, 20 } },
    { "WrapTopDownColumnsRight", 2, { 0, 0, 0, 22 }, "abcdef", 0, 0,
        { { 0, 0 }, { 0, 5 }, { 0, 10 }, { 0, 15 }, { 10, 0 }, { 10, 5 } }, { 3 }, { 0, 0, 20, 22 } },
    { "WrapTopDownColumnsLeft", 3, { 0, 0, 40, 22 }, "abcdef", 0, 0,
        { { 30, 0 }, { 30, 5 }, { 30, 10 }, { 30, 15 }, { 20, 0 }, { 20, 5 } }, { 3 }, { 20, 0, 40, 22 } },
    // Double-byte characters stand upright in a column: 12 down it, 10 across.
    { "DoubleByteColumn", 2, { 0, 0, 0, 30 }, "###", 0, 0, { { 0, 0 }, { 0, 12 }, { 10, 0 } }, { 1 },
        { 0, 0, 20, 30 } },
    // A CR ends its line; two CRs make an empty line as high as the CR.
    { "CarriageReturns", 0, { 0, 0, 22, 0 }, "a\r\rb", 0, 0, { { 0, 10 }, { 5, 10 }, { 0, 20 }, { 0, 30 } },
        { 1, 2 }, { 0, 0, 22, 30 } },
    // A comma may not begin a line: it stays on the full line beyond the edge.
    { "NoLineStartChar", 0, { 0, 0, 20, 0 }, "abcd,e", 0, 0,
        { { 0, 10 }, { 5, 10 }, { 10, 10 }, { 15, 10 }, { 20, 10 }, { 0, 20 } }, { 4 }, { 0, 0, 20, 20 } },
    // A character wider than the box widens it to its advance plus 1.
    { "WideCharGrowsBox", 0, { 0, 0, 3, 0 }, "ab", 0, 0, { { 0, 10 }, { 0, 20 } }, { 0 }, { 0, 0, 6, 20 } },
    { "WideCharGrowsBoxRightToLeft", 1, { 0, 0, 3, 0 }, "a", 0, 0, { { 3, 10 } }, {}, { -2, 0, 3, 10 } },
    { "WideCharGrowsColumn", 2, { 0, 0, 0, 3 }, "a", 0, 0, { { 0, 0 } }, {}, { 0, 0, 10, 5 } },
    // AutoFill spreads a wrapped line to the far edge; the last line stays as set.
    { "AutoFill", 0, { 0, 0, 22, 0 }, "abcdef", 0, 1,
        { { 0, 10 }, { 5 + kStep, 10 }, { 10 + 2 * kStep, 10 }, { 17, 10 }, { 0, 20 }, { 5, 20 } }, { 3 },
        { 0, 0, 22, 20 } },
    { "AutoFillRightToLeft", 1, { 0, 0, 22, 0 }, "abcdef", 0, 1,
        { { 22, 10 }, { 17 - kStep, 10 }, { 12 - 2 * kStep, 10 }, { 5, 10 }, { 22, 20 }, { 17, 20 } }, { 3 },
        { 0, 0, 22, 20 } },
    { "AutoFillOneCharLine", 0, { 0, 0, 7, 0 }, "ab", 0, 1, { { 0, 10 }, { 0, 20 } }, { 0 },
        { 0, 0, 7, 20 } },
    // Fill line: every line, the last one too, from the start edge to the far edge.
    { "FillLine", 0, { 0, 0, 22, 0 }, "abcdef", LAYOUT_FILL, 0,
        { { 0, 10 }, { 5 + kStep, 10 }, { 10 + 2 * kStep, 10 }, { 17, 10 }, { 0, 20 }, { 17, 20 } }, { 3 },
        { 0, 0, 22, 20 } },
    { "FillLineOneChar", 0, { 0, 0, 22, 0 }, "abcde", LAYOUT_FILL, 0,
        { { 0, 10 }, { 5 + kStep, 10 }, { 10 + 2 * kStep, 10 }, { 17, 10 }, { 0, 20 } }, { 3 },
        { 0, 0, 22, 20 } },
    { "FillColumn", 2, { 0, 0, 0, 22 }, "abcdef", LAYOUT_FILL, 0,
        { { 0, 0 }, { 0, 5 + kStep }, { 0, 10 + 2 * kStep }, { 0, 17 }, { 10, 0 }, { 10, 17 } }, { 3 },
        { 0, 0, 20, 22 } },
    // Lines after the first of an indent begin where its first character stands.
    { "Indent", 0, { 0, 0, 20, 0 }, "a[bcdefgh]", 0, 0,
        { { 0, 10 }, { 5, 10 }, { 10, 10 }, { 15, 10 }, { 5, 20 }, { 10, 20 }, { 15, 20 }, { 5, 30 } },
        { 3, 6 }, { 0, 0, 20, 30 } },
    { "IndentAutoFill", 0, { 0, 0, 20, 0 }, "a[bcdefgh]", 0, 1,
        { { 0, 10 }, { 5, 10 }, { 10, 10 }, { 15, 10 }, { 5, 20 }, { 10, 20 }, { 15, 20 }, { 5, 30 } },
        { 3, 6 }, { 0, 0, 20, 30 } },
    // A character that fits the box but not the rest of the line after the indent gets a line
    // of its own at the indent instead of no line at all.
    { "CharWiderThanIndentedLine", 0, { 0, 0, 20, 0 }, "a[bcdeWf", 0, 0,
        { { 0, 10 }, { 5, 10 }, { 10, 10 }, { 15, 10 }, { 5, 20 }, { 5, 30 }, { 5, 40 } }, { 3, 4, 5 },
        { 0, 0, 20, 40 } },
    { "CharWiderThanIndentedLineAutoFill", 0, { 0, 0, 20, 0 }, "a[bcdeWf", 0, 1,
        { { 0, 10 }, { 5, 10 }, { 10, 10 }, { 15, 10 }, { 5, 20 }, { 5, 30 }, { 5, 40 } }, { 3, 4, 5 },
        { 0, 0, 20, 40 } },
    // A taller character makes its whole line taller.
    { "TallCharLine", 0, { 0, 0, 22, 0 }, "aTb", 0, 0, { { 0, 20 }, { 5, 20 }, { 10, 20 } }, {},
        { 0, 0, 22, 20 } },
};

void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class StraightLayoutTable : public testing::TestWithParam<LayoutCase> { };

TEST_P(StraightLayoutTable, OriginsLineEndsAndBox)
{
    const LayoutCase& c = GetParam();
    AutoFillScope autoFill(c.autoFill);
    LaidText t(c.mode, c.box, c.text, c.flags);
    t.layout.Reflow(0);

    std::vector<int> chars;
    for (int i = 0; i < t.boxes.GetSize(); ++i) {
        if (t.Char(i))
            chars.push_back(i);
    }
    ASSERT_EQ(chars.size(), c.origins.size());
    for (size_t k = 0; k < chars.size(); ++k) {
        SCOPED_TRACE("character " + std::to_string(k));
        EXPECT_NEAR(t.Origin(chars[k]).x, c.origins[k].x, kNear);
        EXPECT_NEAR(t.Origin(chars[k]).y, c.origins[k].y, kNear);
        EXPECT_TRUE(t.Char(chars[k])->m_Attr & CHAR_PENDING_REDRAW);
    }
    std::vector<int> ends;
    for (int index : t.LineEnds())
        ends.push_back(static_cast<int>(std::find(chars.begin(), chars.end(), index) - chars.begin()));
    EXPECT_EQ(ends, c.lineEnds);
    const CFloatRect& box = t.layout.GetBox();
    EXPECT_NEAR(box.left, c.boxAfter.left, kNear);
    EXPECT_NEAR(box.top, c.boxAfter.top, kNear);
    EXPECT_NEAR(box.right, c.boxAfter.right, kNear);
    EXPECT_NEAR(box.bottom, c.boxAfter.bottom, kNear);
}

INSTANTIATE_TEST_SUITE_P(Texts, StraightLayoutTable, testing::ValuesIn(kLayoutCases),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// The empty line between two CRs takes the CR's own height, and the next line restarts taller.
TEST(StraightLayout, EmptyLineKeepsTheHeightOfItsCR)
{
    AutoFillScope autoFill(0);
    LaidText t(0, { 0, 0, 22, 0 }, "a\r\rb");
    t.Char(1)->m_Height = 6;
    t.Char(2)->m_Height = 6;
    t.layout.Reflow(0);
    EXPECT_FLOAT_EQ(t.Origin(2).y, 16);
    EXPECT_FLOAT_EQ(t.Origin(3).y, 26);
}

// A taller character typed at the end of a line moves the characters laid out before it down.
TEST(StraightLayout, TallerCharacterRestartsItsLine)
{
    AutoFillScope autoFill(0);
    LaidText t(0, { 0, 0, 40, 0 }, "ab");
    t.layout.Reflow(0);
    ASSERT_FLOAT_EQ(t.Origin(0).y, 10);
    t.Insert(2, "T");
    t.Char(0)->m_Attr = 0;
    t.layout.Reflow(2);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(t.Origin(i).y, 20) << i;
    EXPECT_TRUE(t.Char(0)->m_Attr & CHAR_PENDING_REDRAW);
    EXPECT_FLOAT_EQ(t.Origin(2).x, 10);
}

// Typing into the middle of a laid-out text lays out only from there and ends the same as a
// layout from the start.
TEST(StraightLayout, ReflowFromAnIndexMatchesAWholeLayout)
{
    for (uint32_t autoFill : { 0u, 1u }) {
        AutoFillScope scope(autoFill);
        LaidText typed(0, { 0, 0, 22, 0 }, "abcdefghij");
        typed.layout.Reflow(0);
        typed.Insert(5, "xy");
        typed.layout.Reflow(5);
        LaidText whole(0, { 0, 0, 22, 0 }, "abcdexyfghij");
        whole.layout.Reflow(0);
        for (int i = 0; i < whole.boxes.GetSize(); ++i) {
            EXPECT_NEAR(typed.Origin(i).x, whole.Origin(i).x, kNear) << autoFill << " " << i;
            EXPECT_NEAR(typed.Origin(i).y, whole.Origin(i).y, kNear) << autoFill << " " << i;
        }
        EXPECT_EQ(typed.LineEnds(), whole.LineEnds());
    }
}

// At the start of a line the filler always takes a character, even one that overruns the line
// from the indent; a filler that took none would be called at the same character for ever.
TEST(StraightLayout, FillerTakesACharacterAtEveryLineStart)
{
    for (uint8_t mode : { 0, 1 }) {
        for (uint32_t autoFill : { 0u, 1u }) {
            AutoFillScope scope(autoFill);
            LaidText t(mode, { 0, 0, 20, 0 }, "a[bcdeWf");
            t.layout.Reflow(0);
            // 'W' (index 6) begins a line after the indent at 5 and overruns it.
            ASSERT_TRUE(t.layout.IsLineStart(6));
            float size = 0, pos = 0;
            std::unique_ptr<CTextAttr> attr = t.layout.GetAttrAt(6, &size, &pos);
            ASSERT_EQ(attr->m_IndentLevel, 1);
            EXPECT_EQ(t.layout.FillLineLeftToRight(6, size, pos, *attr), 7) << int(mode) << " " << autoFill;
        }
    }
}

TEST(StraightLayout, EmptyTextIsLeftAlone)
{
    LaidText t(0, { 1, 2, 30, 2 }, "");
    t.layout.Reflow(0);
    t.layout.Reflow(-5);
    EXPECT_EQ(t.layout.GetBox(), CFloatRect(1, 2, 30, 2));
}

TEST(StraightLayout, ControlItemsOnlyEndTheLayout)
{
    LaidText t(0, { 0, 0, 30, 0 }, "[[]");
    t.layout.Reflow(0);
    EXPECT_EQ(t.layout.GetBox(), CFloatRect(0, 0, 30, 0));
}

struct BoxCase {
    uint8_t mode;
    char c;
    CFloatRect box; // for the origin (100, 50)
};

TEST(StraightLayout, PlaceBoxByMode)
{
    const BoxCase cases[] = {
        { 0, 'a', { 100, 40, 105, 50 } },
        { 1, 'a', { 95, 40, 100, 50 } },
        { 2, 'a', { 100, 50, 110, 55 } },
        { 3, '#', { 100, 50, 110, 62 } },
        { 0, '#', { 100, 38, 110, 50 } },
        { 0, ' ', { 100, 40, 105, 50 } },
        { 0, '\r', { 100, 40, 100, 50 } },
    };
    for (const BoxCase& c : cases) {
        LaidText t(c.mode, { 0, 0, 10, 0 }, std::string(1, c.c));
        t.Char(0)->m_OriginX = 100;
        t.Char(0)->m_OriginY = 50;
        // A space is half its width whatever its advance factor says.
        if (c.c == ' ')
            t.Char(0)->m_AdvanceFactor = 0.2f;
        t.layout.PlaceBox(t.Char(0));
        EXPECT_EQ(t.Char(0)->m_Box, c.box) << int(c.mode) << " " << c.c;
    }
}

TEST(StraightLayout, BoxMatrixTurnsSingleByteCharactersInColumns)
{
    LaidText t(2, { 0, 0, 0, 100 }, "a#");
    for (int i = 0; i < 2; ++i) {
        t.Char(i)->m_OriginX = 100;
        t.Char(i)->m_OriginY = 50;
    }
    // The cell's baseline runs down the column from the origin; its top lies size Y across.
    std::unique_ptr<CMatrix> m = t.layout.GetBoxMatrixAt(0);
    EXPECT_NEAR(m->MapX(0, 1024), 100, kNear);
    EXPECT_NEAR(m->MapY(0, 1024), 50, kNear);
    EXPECT_NEAR(m->MapX(512, 1024), 100, kNear);
    EXPECT_NEAR(m->MapY(512, 1024), 55, kNear);
    EXPECT_NEAR(m->MapX(0, 0), 110, kNear);
    // Double-byte characters stand upright.
    m = t.layout.GetBoxMatrixAt(1);
    EXPECT_EQ(*m, CMatrix(10.0f / 1024, 0, 0, 12.0f / 1024, 100, 50));
    t.layout.SetCode(1);
    m = t.layout.GetBoxMatrix(t.Char(0));
    EXPECT_EQ(*m, CMatrix(10.0f / 1024, 0, 0, 10.0f / 1024, 95, 40));
}

TEST(StraightLayout, CaretLinesAndSides)
{
    AutoFillScope autoFill(0);
    LaidText t(0, { 0, 0, 40, 0 }, "ab\r");
    t.layout.Reflow(0);
    FloatPoint p1, p2;
    t.layout.GetCaretLine(0, 0, p1, p2);
    EXPECT_FLOAT_EQ(p1.x, 5);
    EXPECT_FLOAT_EQ(p1.y, 10);
    EXPECT_FLOAT_EQ(p2.y, 0);
    // After the closing CR the caret stands at the start of the empty line below it.
    t.layout.GetCaretLine(2, 0, p1, p2);
    EXPECT_FLOAT_EQ(p1.x, 0);
    EXPECT_FLOAT_EQ(p1.y, 10);
    EXPECT_FLOAT_EQ(p2.y, 20);
    // A click on the trailing half of 'b' puts the caret after it.
    EXPECT_EQ(t.layout.GetCaretAt(1, 9, 5, p1, p2), 0);
    EXPECT_FLOAT_EQ(p1.x, 10);
    EXPECT_EQ(t.layout.GetSideAt(1, 6, 5), 1);

    // Right to left: the trailing half is on the left.
    t.layout.SetCode(1);
    t.layout.SetBox(0, 0, 40, 0);
    t.layout.Reflow(0);
    EXPECT_EQ(t.layout.GetSideAt(0, 36, 5), 0);
    EXPECT_EQ(t.layout.GetSideAt(0, 39, 5), 1);
    t.layout.GetCaretLine(0, 0, p1, p2);
    EXPECT_FLOAT_EQ(p1.x, 35);
}

TEST(StraightLayout, EmptyTextCaretAtTheStartEdge)
{
    const struct {
        uint8_t mode;
        FloatPoint p1, p2;
    } cases[] = {
        { 0, { 1, 2 }, { 1, 9 } },
        { 1, { 30, 2 }, { 30, 9 } },
        { 2, { 1, 2 }, { 6, 2 } },
        { 3, { 30, 2 }, { 25, 2 } },
    };
    for (const auto& c : cases) {
        LaidText t(c.mode, { 1, 2, 30, 40 }, "");
        FloatPoint p1, p2;
        t.layout.GetLineStart(p1, p2, 5, 7);
        EXPECT_TRUE(p1.x == c.p1.x && p1.y == c.p1.y && p2.x == c.p2.x && p2.y == c.p2.y) << int(c.mode);
    }
}

TEST(StraightLayout, LineHomeOfACaret)
{
    AutoFillScope autoFill(0);
    LaidText t(1, { 0, 0, 22, 0 }, "abcdef\rg");
    t.layout.Reflow(0);
    EXPECT_EQ(t.layout.FindLineHome(2, 1), 0);
    EXPECT_EQ(t.layout.FindLineHome(5, 0), 4);
    EXPECT_EQ(t.layout.FindLineHome(6, 0), 7);
}

class FakeView : public CViewServices {
public:
    double GetScale() const override { return 0.5; }
};

TEST(StraightLayout, HandlesAtTheEndsOfTheWritingLine)
{
    LaidText t(1, { 10, 20, 50, 60 }, "");
    FakeView view;
    int32_t handle = 0;
    EXPECT_TRUE(t.layout.HitTestHandle(&view, 11.5f, 21.5f, handle));
    EXPECT_EQ(handle, 1);
    EXPECT_TRUE(t.layout.HitTestHandle(&view, 48.5f, 20, handle));
    EXPECT_EQ(handle, 2);
    EXPECT_FALSE(t.layout.HitTestHandle(&view, 30, 20, handle));
    // Handles follow the block matrix.
    t.matrix = CMatrix(1, 0, 0, 1, 100, 0);
    EXPECT_FALSE(t.layout.HitTestHandle(&view, 10, 20, handle));
    EXPECT_TRUE(t.layout.HitTestHandle(&view, 110, 20, handle));

    EXPECT_TRUE(t.layout.DragHandle(0, 2, 70, 0, 20, 0));
    EXPECT_FALSE(t.layout.DragHandle(0, 3, 70, 0, 20, 0));
    t.layout.SetCode(2);
    EXPECT_TRUE(t.layout.DragHandle(0, 1, 0, 5, 0, -15));
    EXPECT_EQ(t.layout.GetBox(), CFloatRect(10, 5, 70, 60));
    t.layout.Offset(1, 2);
    EXPECT_EQ(t.layout.GetBox(), CFloatRect(11, 7, 71, 62));
}

// The strokes of a Glyph block: its open subpaths (the rectangle around them is closed).
int Strokes(const CGlyphSeg& glyph)
{
    int strokes = 0;
    for (int i = 0; i < glyph.Count(); ++i) {
        if (glyph.Points()[i].flag == OF_OPEN_POINT)
            ++strokes;
    }
    return strokes;
}

TEST(StraightLayout, LineStrokes)
{
    AutoFillScope autoFill(0);
    {
        // Two lines; the last has no mark and gets no stroke.
        LaidText t(0, { 0, 0, 22, 0 }, "abcdef");
        t.layout.Reflow(0);
        std::unique_ptr<CGlyphSeg> glyph = t.layout.MakeLineStrokes();
        ASSERT_TRUE(glyph);
        EXPECT_EQ(Strokes(*glyph), 1);
        EXPECT_EQ(t.layout.GetTextBounds(), CFloatRect(0, 0, 20, 20));
    }
    {
        LaidText t(0, { 0, 0, 22, 0 }, "abcdef\r");
        t.layout.Reflow(0);
        EXPECT_EQ(Strokes(*t.layout.MakeLineStrokes()), 2);
    }
    {
        // Every column gets one.
        LaidText t(2, { 0, 0, 0, 22 }, "abcdef");
        t.layout.Reflow(0);
        EXPECT_EQ(Strokes(*t.layout.MakeLineStrokes()), 2);
    }
}

} // namespace

namespace {

TEST(StraightLayout, GuideDrawnInvertingAlongTheWritingLine)
{
    Bitmap bitmap(120, 120, 0xFFFFFF);
    DeviceContext dc(bitmap);
    const CMatrix matrix(2, 0, 0, 2, 0, 0);
    LaidText t(3, { 10, 10, 50, 40 }, "");
    const Bitmap before = bitmap;
    t.layout.DrawGuides(dc, &matrix);
    // Mode 3 draws down the right edge: pixels (100, 20) to (100, 80), squares at both ends.
    EXPECT_NE(bitmap.Pixel(100, 50), 0xFFFFFFu);
    EXPECT_NE(bitmap.Pixel(97, 80), 0xFFFFFFu);
    EXPECT_EQ(bitmap.Pixel(20, 50), 0xFFFFFFu);
    EXPECT_EQ(dc.CurrentPen(), Pen {});
    EXPECT_EQ(dc.CurrentBrush(), Brush {});
    EXPECT_EQ(dc.GetROP2(), R2_COPYPEN);
    t.layout.DrawGuides(dc, &matrix);
    EXPECT_TRUE(bitmap.SamePixels(before));
}

} // namespace
