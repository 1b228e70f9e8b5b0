/*
 * Checks what a text block yields once its characters are laid out: outlines, converted glyph
 * blocks, text bytes, hit tests, flags and drawn pixels. The outline tests build a text with
 * MakeText, reduce its points to an ink box and compare that with FreeType's reading of the same
 * font file, or compare GetOutline and ConvertToGlyph with each other. The fixture fills the
 * global font list before each of its tests and empties it afterwards; tests that need the font
 * skip themselves when it is not installed. Characters have to be added and Relayout run before
 * their positions are read.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "BoxTestSupport.h"
#include "model/GlyphSeg.h"
#include "model/GroupSeg.h"
#include "model/OutlinePath.h"
#include "model/OutlineWalk.h"
#include "platform/Bitmap.h"
#include "platform/CodePage.h"
#include "platform/DeviceContext.h"
#include "platform/SystemFonts.h"
#include "text/TextLayout.h"
#include "text/TextSeg.h"
#include "text/WinFontList.h"

namespace {

using Box = std::array<float, 4>; // left, top, right, bottom

// The exact box of the drawn outline: lines by their ends, cubics sampled finely.
Box InkBox(const OutlinePoint* p, int32_t n)
{
    // The box starts inside out, so the first point sets all four sides. An outline that draws
    // nothing leaves it that way and fails any comparison with a real box.
    Box box = { 1e30f, 1e30f, -1e30f, -1e30f };
    auto add = [&box](float x, float y) {
        box[0] = std::min(box[0], x);
        box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x);
        box[3] = std::max(box[3], y);
    };
    for (int32_t i = 0; i < n && p[i].flag != OF_END; ++i) {
        // Control points fall through both branches, as they may lie well outside the ink. A curve
        // is handled at its last record, which needs the three records before it.
        const OutlineStep step = ClassifyRecord(p, i);
        if (step == OutlineStep::Move || step == OutlineStep::Line) {
            add(p[i].x, p[i].y);
        } else if (step == OutlineStep::Curve) {
            // 257 samples include both ends of the curve, so an extreme point is at most 1/512 in
            // t away from a sample.
            for (int k = 0; k <= 256; ++k) {
                const float t = static_cast<float>(k) / 256, u = 1 - t;
                // The weights of a cubic Bezier curve; they add up to 1, for example 1/8, 3/8,
                // 3/8, 1/8 at t = 0.5.
                const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
                add(a * p[i - 3].x + b * p[i - 2].x + c * p[i - 1].x + d * p[i].x,
                    a * p[i - 3].y + b * p[i - 2].y + c * p[i - 1].y + d * p[i].y);
            }
        }
    }
    return box;
}

// FreeType's exact box of the character in the glyph cell: 1024 units to the em, y downward,
// the baseline where the system fonts put it.
Box FreeTypeCellBox(const std::string& file, int faceIndex, char32_t ch, float baseline)
{
    // If the library, the face or the character cannot be loaded the box stays all zero, which
    // shows up as a mismatch in the caller.
    Box box {};
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0)
        return box;
    FT_Face face;
    if (FT_New_Face(library, file.c_str(), faceIndex, &face) == 0) {
        // Without scaling the outline stays in font units and is not hinted, so no pixel size
        // rounds it.
        if (FT_Load_Char(face, ch, FT_LOAD_NO_SCALE) == 0) {
            FT_BBox b;
            // This measures the curves themselves; FreeType's control box would also take in
            // control points outside the ink.
            FT_Outline_Get_BBox(&face->glyph->outline, &b);
            // A font of 2048 units to the em gives 0.5, so a height of 1400 units becomes 700 in
            // the cell.
            const float s = 1024.0f / static_cast<float>(face->units_per_EM);
            // FreeType's y runs upward, so yMax becomes the top and yMin the bottom.
            box = { b.xMin * s, baseline - b.yMax * s, b.xMax * s, baseline - b.yMin * s };
        }
        // The face has to go before the library, which would otherwise free it first.
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return box;
}

// Gives the bounds of the mapped rectangle. They equal the mapped ink's box as long as the matrix
// only scales and moves, as it does here; under a slanting turn they could be larger.
Box Mapped(const CMatrix& m, const Box& b)
{
    CFloatRect r(b[0], b[1], b[2], b[3]);
    m.TransformRectBounds(r, nullptr);
    return { r.left, r.top, r.right, r.bottom };
}

class TextSegOutlineTest : public ::testing::Test {
protected:
    // The fonts have to be enumerated before FindFont can find one.
    void SetUp() override
    {
        g_WinFontList.EnumerateFonts();
        m_dejaVu = g_WinFontList.GetCatalog().FindFont(0, 0, "DejaVu Sans");
        m_attr.m_Width = 10;
        m_attr.m_Height = 12;
        // A missing font gives a negative index, which is no usable id after this cast. Tests that
        // build text from m_attr therefore start with REQUIRE_FONT.
        m_attr.m_FontId[0] = static_cast<uint16_t>(m_dejaVu);
    }
    // The list is global, so it is emptied to keep one test's fonts out of the next.
    void TearDown() override { g_WinFontList.GetCatalog().Clear(); }

    // A laid-out text of the characters on a scaled and moved block matrix.
    std::unique_ptr<CTextSeg> MakeText(const char* text, uint32_t secondColor = 0)
    {
        auto seg = std::make_unique<CTextSeg>(0, 10, 20, 300, 20);
        for (const char* c = text; *c; ++c) {
            auto item = std::make_unique<CCharBox>(0, static_cast<uint16_t>(*c), m_attr);
            // The first character keeps its default colour, so a colour filter can tell it from
            // the others.
            if (c != text)
                item->m_Color = secondColor;
            seg->Boxes().Add(item.release());
        }
        seg->Relayout(nullptr, 0);
        // The two scales differ so that mixed-up axes would show: the point (10, 20) goes to (2 *
        // 10 + 5, 1.5 * 20 + 7) = (25, 37).
        seg->m_matrix = CMatrix(2, 0, 0, 1.5f, 5, 7);
        return seg;
    }

    LanguageScope m_languages;
    int m_dejaVu = -1;
    CTextAttr m_attr;
};

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper function the
// test body would carry on.
#define REQUIRE_FONT()                                                                                       \
    if (m_dejaVu < 0)                                                                                        \
    GTEST_SKIP() << "fonts-dejavu-core is needed"

TEST_F(TextSegOutlineTest, GlyphsStandWhereFreeTypePutsTheCharactersInTheirCells)
{
    REQUIRE_FONT();
    std::string file;
    int faceIndex = 0;
    // Finds the file behind the font, so that FreeType reads the outlines independently of the
    // program's own font code.
    ASSERT_TRUE(FindSystemFontFile(ANSI_CHARSET, "DejaVu Sans", file, faceIndex));
    const float baseline = (1.0f - g_WinFontList.GetBaseLineRatio()) * 1000.0f;
    // 'H' stands on the baseline while 'g' and 'j' reach below it, so a wrong baseline or a
    // flipped y shows.
    const char* text = "Hgj";
    std::unique_ptr<CTextSeg> seg = MakeText(text);

    // A filter of -1 takes characters of every colour. Several glyphs come back as a group, a
    // single one as a bare glyph block.
    std::unique_ptr<CSeg> converted = seg->ConvertToGlyph(-1);
    auto* group = dynamic_cast<CGroupSeg*>(converted.get());
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetChildCount(), 3);
    Box whole = { 1e30f, 1e30f, -1e30f, -1e30f };
    for (int i = 0; i < 3; ++i) {
        auto* item = static_cast<CCharBox*>(seg->Boxes()[i]);
        std::unique_ptr<CMatrix> cell = seg->GetLayout()->GetBoxMatrix(item);
        CMatrix toPage = *cell;
        // The order matters: the cell matrix takes glyph units to the block, then the block matrix
        // takes those to the page.
        toPage *= seg->m_matrix;
        const Box expected
            = Mapped(toPage, FreeTypeCellBox(file, faceIndex, static_cast<char32_t>(text[i]), baseline));
        auto* glyph = dynamic_cast<CGlyphSeg*>(group->GetChild(i));
        ASSERT_NE(glyph, nullptr) << text[i];
        // The converted points are page coordinates already, with the block matrix worked in, so
        // no matrix is applied to them here.
        const Box actual = InkBox(glyph->Points(), glyph->Count());
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(actual[k], expected[k], 0.03) << text[i] << " side " << k;
        // Sides k and k + 2 belong together: 0 and 2 are left and right, 1 and 3 top and bottom.
        for (int k = 0; k < 2; ++k) {
            whole[k] = std::min(whole[k], actual[k]);
            whole[k + 2] = std::max(whole[k + 2], actual[k + 2]);
        }
    }

    // The block's outline is the same glyphs in one path.
    std::unique_ptr<COutlinePath> outline = seg->GetOutline(nullptr, nullptr);
    ASSERT_NE(outline, nullptr);
    // Only the overall box is compared here; the order and number of records are the subject of
    // the next test.
    const Box all = InkBox(outline->Points(), outline->Count());
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(all[k], whole[k], 1e-3) << k;
}

// A long text's outline (room for it is made once a sample of its characters is placed) holds
// every character's glyph in order, record for record.
TEST_F(TextSegOutlineTest, ALongTextsOutlineHoldsEveryGlyphInOrder)
{
    REQUIRE_FONT();
    std::string text;
    // Each round adds 34 characters, so the loop stops at 21 rounds with 714.
    while (text.size() < 700)
        text += "Quorvinx signs & vinyl 0123456789 ";
    std::unique_ptr<CTextSeg> seg = MakeText(text.c_str());
    // Copies the records up to the end mark and leaves the mark out, since one that closes a
    // single glyph has no counterpart between the glyphs of the joined path.
    const auto records = [](const OutlinePoint* points, int32_t count, std::vector<OutlinePoint>& out) {
        for (int32_t k = 0; k < count && points[k].flag != OF_END; ++k)
            out.push_back(points[k]);
    };
    std::vector<OutlinePoint> expected, actual;
    std::unique_ptr<CSeg> converted = seg->ConvertToGlyph(-1);
    auto* group = dynamic_cast<CGroupSeg*>(converted.get());
    ASSERT_NE(group, nullptr);
    for (int i = 0; i < group->GetChildCount(); ++i) {
        auto* glyph = dynamic_cast<CGlyphSeg*>(group->GetChild(i));
        ASSERT_NE(glyph, nullptr);
        records(glyph->Points(), glyph->Count(), expected);
    }
    std::unique_ptr<COutlinePath> outline = seg->GetOutline(nullptr, nullptr);
    ASSERT_NE(outline, nullptr);
    records(outline->Points(), outline->Count(), actual);
    // The sizes have to agree before the loop, which indexes both lists by the length of one.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t k = 0; k < actual.size(); ++k) {
        ASSERT_EQ(actual[k].flag, expected[k].flag) << k;
        // Compared exactly, without a tolerance: both routes must arrive at the same float for
        // each point.
        ASSERT_EQ(actual[k].x, expected[k].x) << k;
        ASSERT_EQ(actual[k].y, expected[k].y) << k;
    }
}

TEST_F(TextSegOutlineTest, ColourFilterPicksTheCharactersToConvert)
{
    REQUIRE_FONT();
    std::unique_ptr<CTextSeg> seg = MakeText("AB", 0x0000FF);
    // Only 'A' is filled, so the flag on the converted block shows that it came from the
    // character.
    static_cast<CCharBox*>(seg->Boxes()[0])->m_Attr |= CHAR_FILLED;
    struct Case {
        int32_t filter;
        int glyphs; // 0 none, 1 a bare Glyph block, 2 a group of two
        uint16_t flags;
    };
    // No character has the first colour, so the result is null. 0 picks 'A', 0x0000FF picks 'B',
    // and -1 takes both and so gives a group.
    for (const Case& c : { Case { 0x123456, 0, 0 }, Case { 0, 1, SEG_FLAG_FILLED }, Case { 0x0000FF, 1, 0 },
             Case { -1, 2, 0 } }) {
        std::unique_ptr<CSeg> converted = seg->ConvertToGlyph(c.filter);
        if (c.glyphs == 0) {
            EXPECT_EQ(converted, nullptr) << c.filter;
        } else if (c.glyphs == 1) {
            auto* glyph = dynamic_cast<CGlyphSeg*>(converted.get());
            ASSERT_NE(glyph, nullptr) << c.filter;
            EXPECT_EQ(glyph->m_color, static_cast<uint32_t>(c.filter));
            EXPECT_EQ(glyph->m_stateFlags, c.flags);
            EXPECT_GT(glyph->Count(), 4);
        } else {
            auto* group = dynamic_cast<CGroupSeg*>(converted.get());
            ASSERT_NE(group, nullptr);
            EXPECT_EQ(group->GetChildCount(), 2);
        }
    }
}

// A layout that says it runs along a path: it turns every cell itself.
class PathLikeLayout : public CTextLayout {
public:
    // Only the code is set. Cells still get the base's matrix, which has no turn, so a turn in an
    // outline could only come from the character's own angle.
    PathLikeLayout() { SetCode(LAYOUT_PATH); }
};

// With the path layout the character's own angle is left out of every outline, as in drawing:
// the layout's cell matrix carries the turn already.
TEST_F(TextSegOutlineTest, PathLayoutTurnsACharacterOnceInEveryOutline)
{
    REQUIRE_FONT();
    std::unique_ptr<CTextSeg> seg = MakeText("L");
    // The text was laid out before this, and the characters keep those positions, as no Relayout
    // follows.
    seg->SetLayout(std::make_unique<PathLikeLayout>());
    std::unique_ptr<COutlinePath> upright = seg->GetOutline(nullptr, nullptr);
    ASSERT_NE(upright, nullptr);
    const Box expected = InkBox(upright->Points(), upright->Count());

    // Set without a new layout, so apart from the angle nothing differs from the upright text and
    // the boxes must match.
    static_cast<CCharBox*>(seg->Boxes()[0])->m_Angle = 40;
    std::unique_ptr<COutlinePath> outline = seg->GetOutline(nullptr, nullptr);
    // One character converts to a bare glyph block, hence the cast to CGlyphSeg below and not to a
    // group.
    std::unique_ptr<CSeg> glyph = seg->ConvertToGlyph(-1);
    ASSERT_TRUE(outline && glyph);
    const Box fromOutline = InkBox(outline->Points(), outline->Count());
    auto* g = dynamic_cast<CGlyphSeg*>(glyph.get());
    ASSERT_NE(g, nullptr);
    const Box fromGlyph = InkBox(g->Points(), g->Count());
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(fromOutline[k], expected[k], 1e-3) << "outline side " << k;
        EXPECT_NEAR(fromGlyph[k], expected[k], 1e-3) << "glyph side " << k;
    }
    // Leaving the angle out must not change the character: code that clears it for the outline has
    // to put it back.
    EXPECT_EQ(static_cast<CCharBox*>(seg->Boxes()[0])->m_Angle, 40) << "the angle is kept";
}

TEST_F(TextSegOutlineTest, TextOfOnlyControlItemsIsEmptyAndHasNoOutline)
{
    CTextSeg seg(0, 0, 0, 100, 0);
    // The list is not empty, yet the block counts as empty because a control item draws nothing.
    seg.Boxes().Add(MakeCtrl(CTRL_LINE_GAP).release());
    EXPECT_TRUE(seg.IsEmpty());
    EXPECT_EQ(seg.GetOutline(nullptr, nullptr), nullptr);
    EXPECT_EQ(seg.ConvertToGlyph(-1), nullptr);
    // Starts with text in it to show that the call adds nothing and does not clear what the caller
    // had.
    std::string text = "x";
    seg.GetTextLines(text);
    EXPECT_EQ(text, "x") << "no line ends without characters";
}

TEST_F(TextSegOutlineTest, TextBytesAndLines)
{
    CTextSeg seg(0, 0, 0, 100, 0);
    seg.Boxes().Add(MakeChar(0, 'S', 1, 1).release());
    // Code 13 is an ordinary character item and comes out as a byte of the text, unlike the
    // control item after it, which adds nothing.
    seg.Boxes().Add(MakeChar(0, 13, 1, 1).release());
    seg.Boxes().Add(MakeCtrl(CTRL_CHAR_GAP).release());
    // A double-byte character gives two bytes, high one first: 0xD6D0 becomes D6 D0.
    seg.Boxes().Add(MakeChar(BOX_DOUBLE_BYTE | 134, 0xD6D0, 1, 1).release());
    std::string text;
    seg.GetText(text);
    EXPECT_EQ(text, "S\r\xD6\xD0");
    std::string lines;
    seg.GetTextLines(lines);
    // GetTextLines gives the same bytes and then two line ends.
    EXPECT_EQ(lines, "S\r\xD6\xD0\r\n\r\n");
}

// Offset moves the characters with an identity matrix, else only the matrix; ScaleToRect with
// flag 0 leaves an identity-matrix block alone.
TEST_F(TextSegOutlineTest, MovingAndScaling)
{
    CTextSeg seg(0, 0, 0, 100, 0);
    seg.Boxes().Add(MakeChar(0, 'S', 4, 4, 1).release());
    seg.Relayout(nullptr, 0);
    auto* item = static_cast<CCharBox*>(seg.Boxes()[0]);
    // A copy, not a reference, since Offset changes the box in place.
    const CFloatRect before = item->m_Box;
    seg.Offset(3, 5);
    EXPECT_EQ(item->m_Box, CFloatRect(before.left + 3, before.top + 5, before.right + 3, before.bottom + 5));
    EXPECT_TRUE(seg.m_matrix.IsIdentity());

    const CFloatRect box = seg.m_box;
    seg.ScaleToRect(0, 0, 50, 50, 0);
    EXPECT_EQ(seg.m_box, box);
    EXPECT_TRUE(seg.m_matrix.IsIdentity());

    // A quarter turn, which takes (1, 0) to (0, 1); the matrix is no longer the identity, so the
    // other branch of Offset runs.
    seg.m_matrix = CMatrix(0, 1, -1, 0, 0, 0);
    const CFloatRect moved = item->m_Box;
    seg.Offset(2, 1);
    EXPECT_EQ(item->m_Box, moved);
    // The offset is added in page directions and is not turned with the block; turned, (2, 1)
    // would have become (-1, 2).
    EXPECT_EQ(seg.m_matrix.m31, 2);
    EXPECT_EQ(seg.m_matrix.m32, 1);
}

} // namespace

namespace {

// The character under a page point, by selection mode, through a turned block matrix.
TEST(TextSegHitTest, CharacterUnderAPointByMode)
{
    // 'A' at 0 is not selected, 'B' at 2 is, and the control item between them keeps item indices
    // and character counts apart.
    CTextSeg seg(0, 0, 0, 100, 0);
    seg.Boxes().Add(MakeChar(0, 'A', 4, 4, 1).release());
    seg.Boxes().Add(MakeCtrl(CTRL_CHAR_GAP).release());
    seg.Boxes().Add(MakeChar(0, 'B', 4, 4, 1).release());
    seg.Relayout(nullptr, 0);
    static_cast<CCharBox*>(seg.Boxes()[2])->m_Attr |= CHAR_SELECTED;
    // A quarter turn and a shift take (x, y) to (50 - y, x), so a search that forgets to undo the
    // matrix misses.
    seg.m_matrix = CMatrix(0, 1, -1, 0, 50, 0);
    // Brings the block's bounds in line with the new matrix before any point is tested against it.
    seg.RecalcBounds();
    auto centre = [&seg](int index) {
        const CFloatRect& b = static_cast<CCharBox*>(seg.Boxes()[index])->m_Box;
        FloatPoint p { (b.left + b.right) / 2, (b.top + b.bottom) / 2 };
        seg.m_matrix.TransformPoint(p);
        return p;
    };
    struct Case {
        FloatPoint at;
        int mode;
        int index;
    };
    const FloatPoint a = centre(0), b = centre(2), outside { -100, -100 };
    // Mode 0 finds only characters that are not selected, mode 1 only selected ones, mode 2 both.
    for (const Case& c : { Case { a, 0, 0 }, Case { a, 1, -1 }, Case { a, 2, 0 }, Case { b, 0, -1 },
             Case { b, 1, 2 }, Case { b, 2, 2 }, Case { outside, 2, -1 } }) {
        // 7 is no valid index here, so a miss has to write -1 itself to pass.
        int index = 7;
        CCharBox* item = seg.CharAtPoint(c.at.x, c.at.y, c.mode, index);
        EXPECT_EQ(index, c.index) << c.at.x << "," << c.at.y << " mode " << c.mode;
        EXPECT_EQ(item, c.index < 0 ? nullptr : seg.Boxes()[c.index]);
    }
    EXPECT_TRUE(seg.HitTest(nullptr, a.x, a.y));
    EXPECT_FALSE(seg.HitTest(nullptr, outside.x, outside.y));
}

} // namespace

namespace {

// The filled flag of the block reaches the characters: the selected ones while the text is
// edited, else all; a change of other flags leaves them alone.
TEST(TextSegFlagsTest, FilledFlagReachesTheCharacters)
{
    struct Case {
        const char* what;
        bool editing;
        uint16_t set;
        uint16_t clear;
        uint16_t before;
        std::array<bool, 3> filled; // characters 0, 2 and 3
    };
    // A bit in both masks ends up set, and one only in the clear mask ends up off. Characters 2
    // and 3 are selected in every case, but that narrows the change only while editing, where
    // character 0 stays unfilled.
    const Case cases[] = {
        { "fill all", false, SEG_FLAG_FILLED, SEG_FLAG_FILLED, 0, { true, true, true } },
        { "unfill all", false, 0, SEG_FLAG_FILLED, CHAR_FILLED, { false, false, false } },
        { "fill the selected range", true, SEG_FLAG_FILLED, SEG_FLAG_FILLED, 0, { false, true, true } },
        { "other flags", false, 0x2, 0x2, 0, { false, false, false } },
    };
    for (const Case& c : cases) {
        CTextSeg seg(0, 0, 0, 100, 0);
        for (const int i : { 0, 1, 2, 3 }) {
            std::unique_ptr<CBox> item;
            if (i == 1) {
                // An item that is no character, which the flag change has to step over.
                item = MakeCtrl(CTRL_CHAR_GAP);
            } else {
                std::unique_ptr<CCharBox> ch = MakeChar(0, 'a', 1, 1);
                // Assigned before the selection bit is added; the other way round the selection
                // would be lost.
                ch->m_Attr = c.before;
                if (i >= 2)
                    ch->m_Attr |= CHAR_SELECTED;
                item = std::move(ch);
            }
            seg.Boxes().Add(item.release());
        }
        // The mode has to be set first, as SetStateFlags uses it to choose between the selected
        // characters and all.
        seg.m_editMode = c.editing ? SEG_MODE_TEXT : 0;
        seg.SetStateFlags(nullptr, c.set, c.clear);
        EXPECT_EQ(seg.m_stateFlags, c.set) << c.what;
        const int indices[3] = { 0, 2, 3 };
        for (int k = 0; k < 3; ++k) {
            const auto* ch = static_cast<CCharBox*>(seg.Boxes()[indices[k]]);
            EXPECT_EQ((ch->m_Attr & CHAR_FILLED) != 0, c.filled[k]) << c.what << " character " << indices[k];
        }
    }
}

} // namespace

namespace {

// Drawing with a clip rectangle skips the characters outside it; a touching edge counts.
TEST_F(TextSegOutlineTest, DrawSkipsCharactersOutsideTheClip)
{
    REQUIRE_FONT();
    std::unique_ptr<CTextSeg> seg = MakeText("HH");
    // With the identity, block units are page units, so the characters' boxes can serve directly
    // as clip coordinates.
    seg->m_matrix = CMatrix();
    const CFloatRect first = static_cast<CCharBox*>(seg->Boxes()[0])->m_Box;
    const CFloatRect second = static_cast<CCharBox*>(seg->Boxes()[1])->m_Box;
    struct Case {
        const char* what;
        bool clipped;
        CFloatRect clip;
        bool left, right; // ink in the first and the second character's half of the picture
    };
    const float below = std::max(first.bottom, second.bottom) + 1;
    // The clip chooses whole characters and does not cut their ink: in the last case it ends
    // exactly at the first one's left edge, and that character is still drawn.
    const Case cases[] = {
        { "no clip", false, {}, true, true },
        { "clip below both", true, { 0, below, 300, below + 5 }, false, false },
        { "clip on the second only", true, { second.right - 1, 0, 300, 100 }, false, true },
        { "clip touching the first's left edge", true, { 0, 0, first.left, 100 }, true, false },
    };
    // The pixel column midway between the two boxes, times 4 because toPixels draws 4 pixels per
    // unit.
    const int split = static_cast<int>((first.right + second.left) / 2 * 4);
    for (const Case& c : cases) {
        // A new bitmap for each case, so ink from the case before is not counted.
        Bitmap bitmap(400, 200);
        DeviceContext dc(bitmap);
        const CMatrix toPixels(4, 0, 0, 4, 0, 0);
        seg->Draw(dc, &toPixels, c.clipped ? &c.clip : nullptr);
        long left = 0, right = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 400; ++x) {
                // A pixel that is not pure white counts as ink, softened edges included.
                if (bitmap.Pixel(x, y) != 0xFFFFFF)
                    ++(x < split ? left : right);
            }
        }
        EXPECT_EQ(left > 0, c.left) << c.what;
        EXPECT_EQ(right > 0, c.right) << c.what;
    }
}

} // namespace
