/*
 * Checks the font listing, the charset coverage and the glyph outlines, with FreeType as the
 * reference. An outline is compared by turning both sides into the same list of Step values:
 * FreeTypeSteps lets FreeType walk its own outline, and NativeSteps expands the native records.
 * The listing is made once per suite and shared through a static member. Tests that depend on a
 * particular font skip when it is not installed.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/CodePage.h"
#include "platform/SystemFonts.h"

namespace {

// Matches the exact case. The result points into the list, so it is valid only while that list is
// unchanged; null means the family is absent.
const SystemFontFamily* FindFamily(const std::vector<SystemFontFamily>& list, const std::string& name)
{
    for (const SystemFontFamily& family : list)
        if (family.faceName == name)
            return &family;
    return nullptr;
}

bool Has(const std::vector<int>& charsets, int charset)
{
    return std::find(charsets.begin(), charsets.end(), charset) != charsets.end();
}

// One step of an outline as FreeType walks it, in 16.16 fixed coordinates.
struct Step {
    char kind; // 'M' move, 'L' line, 'Q' quadratic, 'C' cubic
    // One point for a move or a line, two for a quadratic and three for a cubic, with the end
    // point last in each case.
    std::vector<FixedPoint> points;
    bool operator==(const Step&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Step.
// Values are printed in pixels: 98304 shows as 1.5.
void PrintTo(const Step& step, std::ostream* os)
{
    *os << step.kind;
    for (const FixedPoint& p : step.points)
        *os << " (" << p.x / 65536.0 << "," << p.y / 65536.0 << ")";
}

// Lines that go nowhere (a contour whose last point repeats its start) are dropped on both
// sides: the native form does not tell them apart from a curve ending at the start.
std::vector<Step> WithoutEmptyLines(const std::vector<Step>& steps)
{
    std::vector<Step> out;
    FixedPoint current;
    for (const Step& step : steps) {
        // With a start at (0,0), the steps L(10,0), L(0,0), L(0,0) lose their last one. A move is
        // never dropped, so the first step of a contour sets the current point before any line is
        // tested.
        if (step.kind == 'L' && step.points[0] == current)
            continue;
        out.push_back(step);
        current = step.points.back();
    }
    return out;
}

// FreeType's own walk of the outline, with coordinates doubled so that the implied midpoints
// it computes stay exact; halved again into 16.16.
std::vector<Step> FreeTypeSteps(const FT_Outline& outline)
{
    std::vector<Step> steps;
    FT_Outline_Funcs funcs {};
    funcs.move_to = [](const FT_Vector* to, void* user) {
        // FreeType passes 1/64 pixels, doubled by the shift below to 1/128, and nine more bits
        // make 16.16. One pixel is 64, then 128, then 128 << 9 = 65536.
        static_cast<std::vector<Step>*>(user)->push_back(
            { 'M', { { static_cast<int32_t>(to->x << 9), static_cast<int32_t>(to->y << 9) } } });
        // Zero lets the walk go on; any other value would end it early with a partial list.
        return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* user) {
        static_cast<std::vector<Step>*>(user)->push_back(
            { 'L', { { static_cast<int32_t>(to->x << 9), static_cast<int32_t>(to->y << 9) } } });
        return 0;
    };
    funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* user) {
        static_cast<std::vector<Step>*>(user)->push_back({ 'Q',
            { { static_cast<int32_t>(c->x << 9), static_cast<int32_t>(c->y << 9) },
                { static_cast<int32_t>(to->x << 9), static_cast<int32_t>(to->y << 9) } } });
        return 0;
    };
    funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        static_cast<std::vector<Step>*>(user)->push_back({ 'C',
            { { static_cast<int32_t>(c1->x << 9), static_cast<int32_t>(c1->y << 9) },
                { static_cast<int32_t>(c2->x << 9), static_cast<int32_t>(c2->y << 9) },
                { static_cast<int32_t>(to->x << 9), static_cast<int32_t>(to->y << 9) } } });
        return 0;
    };
    // The midpoint of 1 and 2 would be cut to 1; doubled, they are 2 and 4 and the midpoint is
    // exactly 3.
    funcs.shift = 1;
    // The cast is needed because the C interface takes a non-const pointer; the walk only reads
    // the outline.
    FT_Outline_Decompose(const_cast<FT_Outline*>(&outline), &funcs, &steps);
    return WithoutEmptyLines(steps);
}

// The native records walked the same way: each spline record gives its pieces, each contour
// ends with a line back to its start.
std::vector<Step> NativeSteps(const NativeOutline& outline)
{
    std::vector<Step> steps;
    for (const NativePolygon& polygon : outline) {
        steps.push_back({ 'M', { polygon.start } });
        FixedPoint current = polygon.start;
        for (const NativeCurve& curve : polygon.curves) {
            const std::vector<FixedPoint>& p = curve.points;
            // Each point of a line record ends one segment, so three points give three lines.
            if (curve.type == TT_PRIM_LINE) {
                for (const FixedPoint& point : p)
                    steps.push_back({ 'L', { point } });
                current = p.back();
            } else if (curve.type == TT_PRIM_QSPLINE) {
                for (size_t i = 0; i + 1 < p.size(); ++i) {
                    // All points but the last are control points, and the curve passes midway
                    // between neighbouring ones. Points A, B, C give a quadratic with control A
                    // ending at the midpoint of A and B, then one with control B ending at C.
                    // Whole 1/64 pixels are multiples of 1024 here, so halving a sum loses
                    // nothing.
                    FixedPoint end = i + 2 < p.size()
                        ? FixedPoint { (p[i].x + p[i + 1].x) / 2, (p[i].y + p[i + 1].y) / 2 }
                        : p[i + 1];
                    steps.push_back({ 'Q', { p[i], end } });
                    current = end;
                }
            } else {
                // Cubic points come in threes, two controls and an end, and each piece starts
                // where the one before it ended.
                for (size_t i = 0; i + 2 < p.size(); i += 3)
                    steps.push_back({ 'C', { p[i], p[i + 1], p[i + 2] } });
                current = p.back();
            }
        }
        // The records don't state the closing line. Where the last piece already ends at the
        // start, this line is empty and is dropped below, as on FreeType's side.
        steps.push_back({ 'L', { polygon.start } });
    }
    return WithoutEmptyLines(steps);
}

class SystemFontsTest : public ::testing::Test {
protected:
    // Listing is done once for the suite rather than per test; the parameterized suite derived
    // from this one runs it again for itself.
    static void SetUpTestSuite() { s_fonts = EnumerateSystemFonts(); }
    static std::vector<SystemFontFamily> s_fonts;
};

std::vector<SystemFontFamily> SystemFontsTest::s_fonts;

TEST_F(SystemFontsTest, ListingIsSortedOnePerFamilyWithCoverage)
{
    const SystemFontFamily* dejavu = FindFamily(s_fonts, "DejaVu Sans");
    const SystemFontFamily* wqy = FindFamily(s_fonts, "WenQuanYi Micro Hei");
    if (!dejavu || !wqy)
        GTEST_SKIP() << "fonts-dejavu-core and fonts-wqy-microhei are needed";
    // A family has several faces, and the plain one has to stand for it, not a bold or oblique
    // file.
    EXPECT_EQ(dejavu->file.substr(dejavu->file.rfind('/') + 1), "DejaVuSans.ttf");
    EXPECT_TRUE(Has(dejavu->charsets, ANSI_CHARSET));
    EXPECT_TRUE(Has(dejavu->charsets, RUSSIAN_CHARSET));
    EXPECT_TRUE(Has(dejavu->charsets, GREEK_CHARSET));
    EXPECT_FALSE(Has(dejavu->charsets, GB2312_CHARSET));
    EXPECT_TRUE(Has(wqy->charsets, GB2312_CHARSET));
    EXPECT_TRUE(Has(wqy->charsets, CHINESEBIG5_CHARSET));
    EXPECT_EQ(wqy->faceIndex, 0);
    // The legacy family of a condensed face is its own entry, as the system reports it.
    EXPECT_NE(FindFamily(s_fonts, "DejaVu Sans Condensed"), nullptr);

    // Comparing i + 1 with the size also copes with an empty list, where size() - 1 would wrap
    // round. Strict order of the lowercased names proves both the sorting and that no two names
    // differ by case alone.
    for (size_t i = 0; i + 1 < s_fonts.size(); ++i) {
        std::string a = s_fonts[i].faceName, b = s_fonts[i + 1].faceName;
        // The parameter is unsigned because tolower is undefined for negative values, which bytes
        // of non-ASCII names can be.
        std::transform(a.begin(), a.end(), a.begin(), [](unsigned char c) { return std::tolower(c); });
        std::transform(b.begin(), b.end(), b.begin(), [](unsigned char c) { return std::tolower(c); });
        EXPECT_LT(a, b) << "names repeat or are out of order at " << i;
    }
    for (const SystemFontFamily& family : s_fonts) {
        EXPECT_LE(family.faceName.size(), kMaxFaceNameLength);
        std::string tail = family.file.substr(family.file.size() - 4);
        EXPECT_TRUE(tail == ".ttf" || tail == ".ttc" || tail == ".otf" || tail == ".TTF" || tail == ".OTF")
            << family.file << " is no TrueType or OpenType file";
    }
}

TEST_F(SystemFontsTest, CoverageTable)
{
    // A charset is listed only when enough of its languages are covered: English and French alone
    // don't give ANSI_CHARSET, nor does Lithuanian without Latvian give BALTIC_CHARSET. The result
    // has an order of its own, not that of the input, and Korean yields two charsets. The true
    // flag adds the final 2.
    EXPECT_EQ(CharsetsOfLanguages({ "en", "fr", "de", "ru" }, false),
        (std::vector<int> { ANSI_CHARSET, RUSSIAN_CHARSET }));
    EXPECT_EQ(CharsetsOfLanguages({ "en", "fr" }, false), std::vector<int> {});
    EXPECT_EQ(CharsetsOfLanguages({ "ko", "th" }, true),
        (std::vector<int> { THAI_CHARSET, HANGUL_CHARSET, JOHAB_CHARSET, 2 }));
    EXPECT_EQ(CharsetsOfLanguages({ "lt" }, false), std::vector<int> {});
    EXPECT_EQ(CharsetsOfLanguages({ "lt", "lv", "zh-cn", "zh-tw", "ja" }, false),
        (std::vector<int> { BALTIC_CHARSET, SHIFTJIS_CHARSET, GB2312_CHARSET, CHINESEBIG5_CHARSET }));
}

TEST_F(SystemFontsTest, EmptyOrUnusableNamesGiveNoFont)
{
    // An empty name gives null instead of a substitute face, unlike the unknown name in the last
    // test.
    EXPECT_EQ(CSystemFont::Create(ANSI_CHARSET, "", 1024), nullptr);
    EXPECT_EQ(CSystemFont::Create(ANSI_CHARSET, "DejaVu Sans", 0), nullptr);
}

// The code belongs to the code page of the charset and is not Unicode: 0xC6 under RUSSIAN_CHARSET
// is Ж, and double-byte codes hold both bytes, as in 0xD6D0.
struct NativeCase {
    const char* face;
    int charset;
    uint16_t code;
    int em;
};

class NativeOutlineTest : public SystemFontsTest, public ::testing::WithParamInterface<NativeCase> { };

// The native records carry exactly the contours FreeType gives at that em height, unhinted.
TEST_P(NativeOutlineTest, MatchesFreeTypeAtEmHeight)
{
    const NativeCase& c = GetParam();
    std::unique_ptr<CSystemFont> font = CSystemFont::Create(c.charset, c.face, c.em);
    // An unknown name can be matched to some other installed face, so the listing is asked as well
    // as the created font.
    if (!FindFamily(s_fonts, c.face) || !font)
        GTEST_SKIP() << c.face << " is not installed";
    NativeOutline native;
    ASSERT_TRUE(font->GetNativeOutline(c.code, native));

    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face;
    // Opens the very file and face the font chose, so that glyph indexes and outlines are
    // comparable.
    ASSERT_EQ(FT_New_Face(library, font->File().c_str(), font->FaceIndex(), &face), 0);
    char32_t ch = CharCodeToUnicode(CodePageFromCharset(c.charset), c.code);
    ASSERT_NE(ch, 0u);
    unsigned index = FT_Get_Char_Index(face, ch);
    // Index 0 is the missing glyph; accepting it would let two placeholder boxes pass as a match.
    ASSERT_NE(index, 0u);
    EXPECT_EQ(font->GlyphIndexOfCode(c.code), index);
    // A width of 0 means the same as the height.
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, c.em), 0);
    // Hinting would move the points, and an embedded bitmap would come without an outline to
    // compare.
    ASSERT_EQ(FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
    std::vector<Step> expected = FreeTypeSteps(face->glyph->outline);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(NativeSteps(native), expected);
    EXPECT_EQ(native.size(), static_cast<size_t>(face->glyph->outline.n_contours));

    GlyphMetrics metrics;
    ASSERT_TRUE(font->GetGlyphMetrics(c.code, metrics));
    FT_BBox box;
    // The control box spans the off-curve points too, so it can be larger than the drawn shape.
    FT_Outline_Get_CBox(&face->glyph->outline, &box);
    // The box is widened to whole pixels, down on the left and up on the right. With xMin 70 and
    // xMax 650 in 1/64 pixels, 713 >> 6 = 11 less 70 >> 6 = 1 gives a width of 10.
    EXPECT_EQ(metrics.gmBlackBoxX, static_cast<uint32_t>(((box.xMax + 63) >> 6) - (box.xMin >> 6)));
    EXPECT_EQ(metrics.gmBlackBoxY, static_cast<uint32_t>(((box.yMax + 63) >> 6) - (box.yMin >> 6)));
    EXPECT_EQ(metrics.gmptGlyphOriginY, static_cast<int32_t>((box.yMax + 63) >> 6));
    // The advance is rounded to the nearest pixel instead: 650 gives 10, and 672, exactly 10.5
    // pixels, gives 11.
    EXPECT_EQ(metrics.gmCellIncX, static_cast<int16_t>((face->glyph->advance.x + 32) >> 6));
    // The face goes first, since closing the library also frees the faces it still owns.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

INSTANTIATE_TEST_SUITE_P(Glyphs, NativeOutlineTest,
    ::testing::Values(NativeCase { "DejaVu Sans", ANSI_CHARSET, 'S', 1024 },
        NativeCase { "DejaVu Sans", ANSI_CHARSET, 0xE9, 1024 }, // composite é
        NativeCase { "DejaVu Serif", ANSI_CHARSET, '&', 819 },
        NativeCase { "DejaVu Sans", RUSSIAN_CHARSET, 0xC6, 1024 }, // Ж
        NativeCase { "WenQuanYi Micro Hei", GB2312_CHARSET, 0xD6D0, 1024 }, // 中
        NativeCase { "WenQuanYi Micro Hei", CHINESEBIG5_CHARSET, 0xB0EA, 1024 }, // 國
        NativeCase { "Nimbus Sans", ANSI_CHARSET, 'g', 1024 })); // CFF cubics

TEST_F(SystemFontsTest, BlankGlyphHasNoContoursAndAUnitBox)
{
    std::unique_ptr<CSystemFont> font = CSystemFont::Create(ANSI_CHARSET, "DejaVu Sans", 1024);
    if (!font)
        GTEST_SKIP() << "DejaVu Sans is not installed";
    NativeOutline native;
    EXPECT_TRUE(font->GetNativeOutline(' ', native));
    EXPECT_TRUE(native.empty());
    GlyphMetrics metrics;
    ASSERT_TRUE(font->GetGlyphMetrics(' ', metrics));
    // A glyph without ink reports a box of 1 by 1, not 0 by 0, and still advances the pen.
    EXPECT_EQ(metrics.gmBlackBoxX, 1u);
    EXPECT_EQ(metrics.gmBlackBoxY, 1u);
    EXPECT_GT(metrics.gmCellIncX, 200);
}

TEST_F(SystemFontsTest, CodeOutsideTheFaceGivesTheMissingGlyph)
{
    // A Latin face asked for a Chinese character draws its missing-glyph box.
    std::unique_ptr<CSystemFont> font = CSystemFont::Create(GB2312_CHARSET, "DejaVu Sans", 1024);
    if (!font)
        GTEST_SKIP() << "DejaVu Sans is not installed";
    EXPECT_EQ(font->GlyphIndexOfCode(0xD6D0), 0u);
    NativeOutline native;
    // A code the face lacks is no failure: the call succeeds with contours, whereas a blank
    // succeeds with none.
    EXPECT_TRUE(font->GetNativeOutline(0xD6D0, native));
    EXPECT_FALSE(native.empty());
}

TEST_F(SystemFontsTest, EveryListingCounts)
{
    // Fonts kept by callers are dropped when the count moves.
    const uint64_t before = SystemFontListGeneration();
    // The result is not needed; the listing itself moves the count, even when the installed fonts
    // are the same. Only the difference is checked, because the suite's set-up has already listed
    // once.
    EnumerateSystemFonts();
    EXPECT_EQ(SystemFontListGeneration(), before + 1);
}

TEST_F(SystemFontsTest, UnknownNameIsMatchedToAnInstalledFace)
{
    std::string file;
    // Starts at a value no face can have, so the last check shows that the call filled it in.
    int index = -1;
    if (s_fonts.empty())
        GTEST_SKIP() << "no scalable fonts";
    ASSERT_TRUE(FindSystemFontFile(GB2312_CHARSET, "No Such Face 12345", file, index));
    EXPECT_FALSE(file.empty());
    EXPECT_GE(index, 0);
}

} // namespace
