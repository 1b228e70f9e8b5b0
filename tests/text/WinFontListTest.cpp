/*
 * Tests the list that sorts the system's fonts into one slot per language and turns a character
 * code into an outline in a cell of 1000-odd units, y down. The fixture swaps a table of five
 * languages into the global, enumerates the installed fonts and looks up two known faces, whose
 * ids the glyph tests then use. Expected outlines come from three sources: FreeType called
 * directly, a slower path through native outline records, and a polygon made by hand. Tests that
 * need the two faces skip themselves when either one is missing. Zoom and baseline ratio are state
 * of the list, so a test sets them before it asks for the glyph they should affect.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/OutlinePath.h"
#include "platform/CodePage.h"
#include "text/Language.h"
#include "text/TextFixtures.h"
#include "text/TtfFont.h"
#include "text/WinFontList.h"

namespace {

// A section's position is the slot number that the catalogue lookups below take first: 0 English,
// 1 GB, 2 BIG5, 3 Thai, 4 Russian. The ID is the Windows character set number of that language.
// Moving or removing a section shifts the slots that the tests name by number.
const char* const kLanguages = "[LANGUAGE0]\nID=0\nNAME=English\n"
                               "[LANGUAGE1]\nID=134\nNAME=Chinese GB\n"
                               "[LANGUAGE2]\nID=136\nNAME=Chinese BIG5\n"
                               "[LANGUAGE3]\nID=222\nNAME=Thai\n"
                               "[LANGUAGE4]\nID=204\nNAME=Russian\n";

// The languages above in the global table, a list of the system's fonts, and the global table
// put back afterwards.
class WinFontListTest : public ::testing::Test {
protected:
    // The order matters: the global table is saved before it is overwritten, the ini is written
    // before it is loaded, and the fonts are enumerated only once the five languages are in place.
    void SetUp() override
    {
        m_savedLanguage = g_Language;
        m_folders.WriteIni(kLanguages);
        g_Language.LoadFromIni();
        m_list.EnumerateFonts();
        // A face that is not installed gives -1 here, which HaveFonts turns into a skipped test
        // rather than a failure.
        m_dejaVu = m_list.GetCatalog().FindFont(0, 0, "DejaVu Sans");
        m_wenQuanYi = m_list.GetCatalog().FindFont(1, 0, "WenQuanYi Micro Hei");
    }
    // Without this, later tests in the same process would go on with the five languages loaded
    // here.
    void TearDown() override { g_Language = m_savedLanguage; }

    bool HaveFonts() const { return m_dejaVu >= 0 && m_wenQuanYi >= 0; }

    ProgramIniFolders m_folders;
    CLanguage m_savedLanguage;
    // A list of its own, apart from the global g_WinFontList, so zoom and baseline changes end
    // with the test.
    CWinFontList m_list;
    int m_dejaVu = -1;
    int m_wenQuanYi = -1;
};

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: inside a
// helper it would leave the helper alone and the test would run on. The expansion is a bare if
// that takes its semicolon from the caller.
#define REQUIRE_FONTS()                                                                                      \
    if (!HaveFonts())                                                                                        \
    GTEST_SKIP() << "fonts-dejavu-core and fonts-wqy-microhei are needed"

// The outline's box over its on-curve points.
CFloatRect InkBox(const COutlinePath& path)
{
    // Starts inside out, so the first point sets all four sides. A path without points returns
    // this inverted box.
    CFloatRect box(1e9f, 1e9f, -1e9f, -1e9f);
    // Stops at the end record, so its coordinates never widen the box. Records of curve controls
    // do count, so on a curved glyph the box may reach beyond the ink; on the straight-sided 'H'
    // used below the two agree.
    for (int i = 0; i < path.Count() && path.Points()[i].flag != OF_END; ++i) {
        const OutlinePoint& p = path.Points()[i];
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x);
        box.bottom = std::max(box.bottom, p.y);
    }
    return box;
}

TEST_F(WinFontListTest, FacesLandInTheSlotsOfTheirCharacterSets)
{
    REQUIRE_FONTS();
    const CFontCatalog& catalog = m_list.GetCatalog();
    // DejaVu covers Latin and Cyrillic but no Chinese; WenQuanYi covers both Chinese sets and Latin.
    EXPECT_GE(catalog.FindFont(4, 0, "DejaVu Sans"), 0);
    // The lookup gives -1 for a face that is not in the slot. One face may stand in several slots,
    // but only in those whose characters it covers.
    EXPECT_EQ(catalog.FindFont(1, 0, "DejaVu Sans"), -1);
    EXPECT_EQ(catalog.FindFont(2, 0, "DejaVu Sans"), -1);
    EXPECT_GE(catalog.FindFont(2, 0, "WenQuanYi Micro Hei"), 0);
    EXPECT_GE(catalog.FindFont(0, 0, "WenQuanYi Micro Hei"), 0);
    // Font ids follow the name order of the listing.
    std::string previous;
    for (int id = 0; id < catalog.GetFontCount(0, 0); ++id) {
        std::string name;
        ASSERT_TRUE(catalog.GetFontName(0, 0, id, name));
        EXPECT_FALSE(name.empty());
        // The cast matters where char is signed: the first byte of a Chinese name is above 0x7F
        // and would compare as negative.
        EXPECT_GE(static_cast<uint8_t>(name[0]), 'A');
        // Neighbouring ids must differ in name, so a face entered twice in a row fails here.
        EXPECT_NE(name, previous);
        previous = name;
    }
    // The language table sees the list through its registered catalogue.
    EXPECT_EQ(GetRegisteredFontCatalog(FONT_TYPE_WIN), &g_WinFontList.GetCatalog());
}

TEST_F(WinFontListTest, ReportsAreFilteredAndThaiGoesToTheFirstSlot)
{
    CWinFontList list;
    // On Windows a leading '@' marks the variant of a face for vertical text. The first bytes '@'
    // (0x40), '3' (0x33) and ' ' (0x20) all lie below 'A', the lowest one that the listing test
    // above accepts.
    list.EnumWinFontProc("@SimSun", GB2312_CHARSET, true);
    list.EnumWinFontProc("3 of 9 Barcode", ANSI_CHARSET, true);
    list.EnumWinFontProc(" Blank", ANSI_CHARSET, true);
    // The name and character set would do here; the false in the third argument is what keeps the
    // face out.
    list.EnumWinFontProc("Raster", ANSI_CHARSET, false);
    list.EnumWinFontProc("Korean", HANGUL_CHARSET, true); // no slot for Hangul
    EXPECT_EQ(list.GetCatalog().GetGroupCount(0) + list.GetCatalog().GetGroupCount(1), 0);
    list.EnumWinFontProc("Angsana", THAI_CHARSET, true);
    list.EnumWinFontProc("SimSun", GB2312_CHARSET, true);
    // Id 0 shows that none of the rejected faces took up an id before this one.
    EXPECT_EQ(list.GetCatalog().FindFont(0, 0, "Angsana"), 0);
    EXPECT_EQ(list.GetCatalog().FindFont(3, 0, "Angsana"), -1) << "the Thai slot gets no Thai face";
    EXPECT_EQ(list.GetCatalog().FindFont(1, 0, "SimSun"), 0);
}

// FreeType's unhinted outline at 1024 pixels per em, in the cell: integer pixels, y turned down
// with the baseline at 1000.
struct Piece {
    // 'M' for a move, 'L' for a line, 'C' for a curve of either degree. The points hold just the
    // end point, so controls are not compared.
    char kind;
    std::vector<FloatPoint> points;
};

FloatPoint CellPoint(const FT_Vector* v)
{
    // FreeType gives 26.6 fixed point, 64 units to the pixel. The shift drops the fraction
    // downwards: a y of 100 is pixel 1 and lands at 999, a y of -65 is pixel -2 and lands at 1002,
    // below the baseline.
    return { static_cast<float>(v->x >> 6), 1000.0f - static_cast<float>(v->y >> 6) };
}

std::vector<Piece> FreeTypeCellPieces(const char* file, int faceIndex, char32_t ch)
{
    // Stays empty when the library, the file or the character cannot be loaded, which the caller
    // then sees as a difference in the number of pieces.
    std::vector<Piece> pieces;
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0)
        return pieces;
    if (FT_New_Face(library, file, faceIndex, &face) == 0) {
        // A width of 0 means the same as the height.
        FT_Set_Pixel_Sizes(face, 0, 1024);
        if (FT_Load_Char(face, ch, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
            // The braces zero the shift and delta members too, so FreeType passes the coordinates
            // on unchanged.
            FT_Outline_Funcs funcs {};
            // The callbacks capture nothing, as they must convert to plain function pointers; the
            // vector travels through the user pointer instead. Returning 0 lets the decomposition
            // go on.
            funcs.move_to = [](const FT_Vector* to, void* user) {
                static_cast<std::vector<Piece>*>(user)->push_back({ 'M', { CellPoint(to) } });
                return 0;
            };
            funcs.line_to = [](const FT_Vector* to, void* user) {
                static_cast<std::vector<Piece>*>(user)->push_back({ 'L', { CellPoint(to) } });
                return 0;
            };
            // A quadratic is recorded as 'C' like a cubic, because the conversion under test turns
            // quadratics into cubics and only the kind and the end point can be matched.
            funcs.conic_to = [](const FT_Vector*, const FT_Vector* to, void* user) {
                static_cast<std::vector<Piece>*>(user)->push_back({ 'C', { CellPoint(to) } });
                return 0;
            };
            funcs.cubic_to = [](const FT_Vector*, const FT_Vector*, const FT_Vector* to, void* user) {
                static_cast<std::vector<Piece>*>(user)->push_back({ 'C', { CellPoint(to) } });
                return 0;
            };
            FT_Outline_Decompose(&face->glyph->outline, &funcs, &pieces);
        }
        // The face goes before the library that owns it.
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return pieces;
}

// Our pieces with the end point of each (a closing line to the start included).
std::vector<Piece> CellPieces(const COutlinePath& path)
{
    std::vector<Piece> pieces;
    const OutlinePoint* p = path.Points();
    for (int i = 0; i < path.Count() && p[i].flag != OF_END; ++i) {
        // The first record has to be a move: the other branch looks at the record before the
        // current one, which for index 0 would lie in front of the array. An on-curve point right
        // after a control ends a curve, otherwise a line.
        if (p[i].flag == OF_MOVE)
            pieces.push_back({ 'M', { { p[i].x, p[i].y } } });
        else if (IsOnCurve(p[i].flag))
            pieces.push_back({ IsControl(p[i - 1].flag) ? 'C' : 'L', { { p[i].x, p[i].y } } });
    }
    return pieces;
}

// Lines that go nowhere (a contour that repeats its start at its end) are dropped.
std::vector<Piece> WithoutEmptyLines(const std::vector<Piece>& pieces)
{
    std::vector<Piece> out;
    for (const Piece& piece : pieces) {
        // Compares with the last piece kept, not the last one read, so a run of repeats shrinks to
        // one. After M (10, 20), L (30, 20), L (10, 20), a closing L (10, 20) is dropped. Curves
        // stay even when they return to their start, since they may enclose an area.
        if (piece.kind == 'L' && !out.empty() && piece.points[0].x == out.back().points[0].x
            && piece.points[0].y == out.back().points[0].y)
            continue;
        out.push_back(piece);
    }
    return out;
}

TEST_F(WinFontListTest, ChineseGlyphHasTheContoursFreeTypeGives)
{
    REQUIRE_FONTS();
    // 0xD6D0 is the GB code of the character that FreeType is asked for by its Unicode value
    // below.
    std::unique_ptr<COutlinePath> path = m_list.GetGlyphOutline(GB2312_CHARSET, m_wenQuanYi, 0xD6D0, nullptr);
    ASSERT_NE(path, nullptr);
    std::vector<Piece> ours = WithoutEmptyLines(CellPieces(*path));
    std::vector<Piece> expected
        = WithoutEmptyLines(FreeTypeCellPieces("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0, U'中'));
    // Must stop the test on a difference, as the loop indexes both vectors by the size of one.
    ASSERT_EQ(ours.size(), expected.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(ours[i].kind, expected[i].kind) << "piece " << i;
        // The implied points of quadratics lie between integer controls here, FreeType's
        // between exact ones: within one unit.
        EXPECT_NEAR(ours[i].points[0].x, expected[i].points[0].x, 1.0f) << "piece " << i;
        EXPECT_NEAR(ours[i].points[0].y, expected[i].points[0].y, 1.0f) << "piece " << i;
    }
    // The same character through BIG5 and the traditional face list gives the same glyph.
    int id = m_list.GetCatalog().FindFont(2, 0, "WenQuanYi Micro Hei");
    // 0xA4A4 is the same character in BIG5. Ids count within a slot, so the face is looked up
    // again in slot 2 instead of reusing the id from slot 1.
    std::unique_ptr<COutlinePath> big5 = m_list.GetGlyphOutline(CHINESEBIG5_CHARSET, id, 0xA4A4, nullptr);
    ASSERT_NE(big5, nullptr);
    EXPECT_EQ(big5->Count(), path->Count());
}

TEST_F(WinFontListTest, BaselineRatioMovesSingleByteGlyphsOnly)
{
    REQUIRE_FONTS();
    // 'H' stands on the baseline: its lowest point is the baseline in the cell.
    std::unique_ptr<COutlinePath> h = m_list.GetGlyphOutline(ANSI_CHARSET, m_dejaVu, 'H', nullptr);
    ASSERT_NE(h, nullptr);
    // The baseline stands at (1 - ratio) * 1000, so 800 means a ratio of 0.2 before any call sets
    // one.
    EXPECT_EQ(InkBox(*h).bottom, 800.0f);
    std::unique_ptr<COutlinePath> han = m_list.GetGlyphOutline(GB2312_CHARSET, m_wenQuanYi, 0xD6D0, nullptr);
    ASSERT_NE(han, nullptr);

    m_list.SetBaseLineRatio(0.25f);
    h = m_list.GetGlyphOutline(ANSI_CHARSET, m_dejaVu, 'H', nullptr);
    ASSERT_NE(h, nullptr);
    // (1 - 0.25) * 1000 = 750. The ratio takes effect at the next request, without enumerating the
    // fonts again.
    EXPECT_EQ(InkBox(*h).bottom, 750.0f);
    std::unique_ptr<COutlinePath> han25
        = m_list.GetGlyphOutline(GB2312_CHARSET, m_wenQuanYi, 0xD6D0, nullptr);
    ASSERT_NE(han25, nullptr);
    ASSERT_EQ(han25->Count(), han->Count());
    for (int i = 0; i < han->Count(); ++i) {
        // Exact equality is meant: the baseline of a two-byte code stays at 1000 whatever the
        // ratio.
        EXPECT_EQ(han25->Points()[i].x, han->Points()[i].x);
        EXPECT_EQ(han25->Points()[i].y, han->Points()[i].y);
    }
}

TEST_F(WinFontListTest, ZoomScalesTheEmOfSingleByteGlyphsOnly)
{
    REQUIRE_FONTS();
    m_list.SetZoom(80);
    std::unique_ptr<CSystemFont> font = m_list.CreateFont(ANSI_CHARSET, "DejaVu Sans", 1024);
    ASSERT_NE(font, nullptr);
    // 1024 * 80 / 100 is 819.2, and the fraction is dropped.
    EXPECT_EQ(font->EmHeight(), 819);

    // 'H' at zoom 80 is 'H' of a font of em 819; the Chinese glyph keeps em 1024.
    std::unique_ptr<COutlinePath> h = m_list.GetGlyphOutline(ANSI_CHARSET, m_dejaVu, 'H', nullptr);
    std::unique_ptr<COutlinePath> han = m_list.GetGlyphOutline(GB2312_CHARSET, m_wenQuanYi, 0xD6D0, nullptr);
    m_list.SetZoom(100);
    std::unique_ptr<COutlinePath> h100 = m_list.GetGlyphOutline(ANSI_CHARSET, m_dejaVu, 'H', nullptr);
    std::unique_ptr<COutlinePath> han100
        = m_list.GetGlyphOutline(GB2312_CHARSET, m_wenQuanYi, 0xD6D0, nullptr);
    ASSERT_TRUE(h && han && h100 && han100);
    CFloatRect box = InkBox(*h), box100 = InkBox(*h100);
    // Zoom shrinks the glyph towards the baseline and leaves the baseline where it was.
    EXPECT_EQ(box.bottom, 800.0f);
    // Measured upwards from the baseline at 800. A height of 700 would become 700 * 819 / 1024 =
    // 559.9; coordinates are whole pixels at either size, hence the tolerance of one.
    EXPECT_NEAR(800.0f - box.top, (800.0f - box100.top) * 819.0f / 1024.0f, 1.0f);
    EXPECT_NEAR(box.Width(), box100.Width() * 819.0f / 1024.0f, 1.0f);
    EXPECT_EQ(InkBox(*han), InkBox(*han100));

    GlyphMetrics zoomed, full;
    m_list.SetZoom(80);
    m_list.GetGlyphMetrics(ANSI_CHARSET, m_dejaVu, 'H', zoomed);
    m_list.SetZoom(100);
    m_list.GetGlyphMetrics(ANSI_CHARSET, m_dejaVu, 'H', full);
    // Keeps the comparison below from passing on two zeros.
    EXPECT_GT(full.gmCellIncX, 0);
    EXPECT_NEAR(zoomed.gmCellIncX, full.gmCellIncX * 0.8, 1.0);
    EXPECT_NEAR(zoomed.gmBlackBoxY, full.gmBlackBoxY * 0.8, 2.0);
}

TEST_F(WinFontListTest, CallerMatrixFollowsTheCellMatrix)
{
    REQUIRE_FONTS();
    CMatrix half(0.5f, 0, 0, 0.5f, 10, 20);
    std::unique_ptr<COutlinePath> plain = m_list.GetGlyphOutline(ANSI_CHARSET, m_dejaVu, 'H', nullptr);
    std::unique_ptr<COutlinePath> scaled = m_list.GetGlyphOutline(ANSI_CHARSET, m_dejaVu, 'H', &half);
    ASSERT_TRUE(plain && scaled);
    // The cell matrix comes first: the foot of 'H' goes to 800, then to 800 * 0.5 + 20 = 420. In
    // the other order the offset would be flipped along with the glyph and the foot would land at
    // 780.
    EXPECT_EQ(InkBox(*scaled).bottom, 800.0f * 0.5f + 20.0f);
    // The matrix has already gone into the points. If the path carried it as well, using it would
    // scale the glyph twice.
    EXPECT_TRUE(scaled->Matrix().IsIdentity());
    EXPECT_EQ(InkBox(*scaled).left, InkBox(*plain).left * 0.5f + 10.0f);
}

TEST_F(WinFontListTest, MissingGlyphsAndFontsGiveNothing)
{
    REQUIRE_FONTS();
    // The counter is shared by the whole process, so only its increase says something.
    int beeps = FontBeepCount();
    EXPECT_EQ(m_list.GetGlyphOutline(ANSI_CHARSET, m_dejaVu, ' ', nullptr), nullptr);
    EXPECT_EQ(FontBeepCount(), beeps + 1) << "a space beeps once";
    GlyphMetrics space;
    m_list.GetGlyphMetrics(ANSI_CHARSET, m_dejaVu, ' ', space);
    // A space has no contours and so no outline, but it still needs its advance.
    EXPECT_GT(space.gmCellIncX, 0);

    int past = m_list.GetCatalog().GetFontCount(0, 0);
    // One past the last id, a negative id, and two character sets for which the language table
    // above has no section.
    for (auto [charset, id] : { std::pair { ANSI_CHARSET, past }, std::pair { ANSI_CHARSET, -1 },
             std::pair { HANGUL_CHARSET, 0 }, std::pair { BALTIC_CHARSET, 0 } }) {
        EXPECT_EQ(m_list.GetGlyphOutline(charset, id, 'A', nullptr), nullptr);
        GlyphMetrics metrics;
        // A value that must be gone afterwards: a failed request clears the metrics instead of
        // leaving the caller's old ones.
        metrics.gmBlackBoxX = 7;
        m_list.GetGlyphMetrics(charset, id, 'A', metrics);
        EXPECT_EQ(metrics.gmBlackBoxX, 0u);
        EXPECT_EQ(metrics.gmCellIncX, 0);
    }
    EXPECT_EQ(m_list.CreateFont(ANSI_CHARSET, "", 1024), nullptr);
    EXPECT_EQ(m_list.GetGlyphOutlineOfFace(ANSI_CHARSET, "", 'A', nullptr), nullptr);
}

// The outline as the list made it by way of the nested native records: a font for the request,
// its native outline, the cell matrix, the conversion.
std::unique_ptr<COutlinePath> OutlineByNativeRecords(
    const CWinFontList& list, int charset, const std::string& face, uint16_t code, const CMatrix* matrix)
{
    // Two-byte codes get a font of the full em, the others one that follows the list's zoom. Code
    // 256 itself goes with the zoomed fonts here, yet takes the baseline of 1000 below; the case
    // table includes 0x0100 and 0x0101 to cover both sides of that edge.
    std::unique_ptr<CSystemFont> font
        = code > 256 ? CSystemFont::Create(charset, face, 1024) : list.CreateFont(charset, face, 1024);
    NativeOutline native;
    // A glyph without contours gives null, which has to match a null from the list.
    if (!font || !font->GetNativeOutline(code, native) || native.empty())
        return nullptr;
    CMatrix cell;
    // Together with m32 this maps y to m32 - y: at a ratio of 0.2 a single-byte point at height
    // 100 lands at 700, a two-byte one at 900.
    cell.m22 = -1.0f;
    cell.m32 = code < 256 ? (1.0f - list.GetBaseLineRatio()) * 1000.0f : 1000.0f;
    if (matrix)
        cell.Multiply(*matrix);
    return CWinFontList::ConvertNativeOutline(native, cell);
}

bool SameBits(float a, float b)
{
    // Stricter than ==, which takes 0.0 and -0.0 as equal and never takes a NaN as equal to
    // itself.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every record, the count, the capacity, the box and the matrix alike, bit for bit.
::testing::AssertionResult SamePath(const COutlinePath* ours, const COutlinePath* expected)
{
    // Two missing outlines count as alike; one alone is a difference.
    if (!ours || !expected)
        return ours == expected ? ::testing::AssertionSuccess()
                                : ::testing::AssertionFailure() << "one of the outlines is missing";
    // Checked ahead of the records, because the loop below reads both blocks by the count of one.
    if (ours->Count() != expected->Count() || ours->Capacity() != expected->Capacity()
        || ours->Handle()->Size() != expected->Handle()->Size())
        return ::testing::AssertionFailure() << "count " << ours->Count() << " vs " << expected->Count();
    // Goes two records past the count, so the spare records behind the path are compared as well.
    // Both blocks must have room for them.
    for (int i = 0; i < ours->Count() + 2; ++i) {
        const OutlinePoint& a = ours->Points()[i];
        const OutlinePoint& b = expected->Points()[i];
        if (!SameBits(a.x, b.x) || !SameBits(a.y, b.y) || a.flag != b.flag)
            return ::testing::AssertionFailure()
                << "record " << i << ": " << a.x << "," << a.y << " " << int { a.flag } << " vs " << b.x
                << "," << b.y << " " << int { b.flag };
    }
    const CFloatRect& p = ours->Box();
    const CFloatRect& q = expected->Box();
    if (ours->HasBox() != expected->HasBox() || !SameBits(p.left, q.left) || !SameBits(p.top, q.top)
        || !SameBits(p.right, q.right) || !SameBits(p.bottom, q.bottom))
        return ::testing::AssertionFailure() << "box differs";
    if (!(ours->Matrix() == expected->Matrix()))
        return ::testing::AssertionFailure() << "matrix differs";
    return ::testing::AssertionSuccess();
}

TEST_F(WinFontListTest, OutlinesAreThoseOfTheNativeRecordsBitForBit)
{
    REQUIRE_FONTS();
    struct Case {
        int charset;
        std::string face;
        std::vector<uint16_t> codes;
    };
    std::vector<uint16_t> latin, hanzi, symbols;
    for (uint16_t code = 0; code < 256; ++code)
        latin.push_back(code);
    // Four lead bytes with 94 trail bytes each give 376 codes.
    for (uint16_t lead = 0xB0; lead <= 0xB3; ++lead)
        for (uint16_t trail = 0xA1; trail <= 0xFE; ++trail)
            hanzi.push_back(static_cast<uint16_t>(lead << 8 | trail));
    for (uint16_t trail = 0xA1; trail <= 0xFE; ++trail)
        symbols.push_back(static_cast<uint16_t>(0xA100 | trail));
    const std::vector<Case> cases = {
        { ANSI_CHARSET, "DejaVu Sans", latin }, { RUSSIAN_CHARSET, "DejaVu Serif", latin },
        { ANSI_CHARSET, "Nimbus Sans", latin }, // cubic outlines
        { GB2312_CHARSET, "WenQuanYi Micro Hei", hanzi }, { GB2312_CHARSET, "WenQuanYi Micro Hei", symbols },
        { GB2312_CHARSET, "DejaVu Sans", { 0xD6D0, 0x0100, 0x0101 } }, // the missing-glyph box
        { CHINESEBIG5_CHARSET, "No Such Face 12345", { 0xA4A4, 'A' } }, // a substitute
    };
    // The cell's own flip undone (an identity in the end), a turn with a skew, and none.
    const CMatrix flipBack(1, 0, 0, -1, 0, 1000);
    const CMatrix turned(0.6f, 0.8f, -0.7f, 0.6f, 13.25f, -7.5f);
    // After a two-byte cell, y to 1000 - y, flipBack restores y and leaves an identity. After a
    // single-byte cell at ratio 0.2 it gives y + 200 instead.
    const std::vector<const CMatrix*> matrices = { nullptr, &flipBack, &turned };
    int compared = 0;
    for (int zoom : { 100, 80 }) {
        // Both sides read zoom and ratio from the same list, so they are set once for the pair.
        // The ratio changes with the zoom to cover a second baseline in the same run.
        m_list.SetZoom(zoom);
        m_list.SetBaseLineRatio(zoom == 100 ? 0.2f : 0.25f);
        for (const Case& c : cases) {
            for (uint16_t code : c.codes) {
                for (const CMatrix* matrix : matrices) {
                    std::unique_ptr<COutlinePath> expected
                        = OutlineByNativeRecords(m_list, c.charset, c.face, code, matrix);
                    std::unique_ptr<COutlinePath> ours
                        = m_list.GetGlyphOutlineOfFace(c.charset, c.face, code, matrix);
                    ASSERT_TRUE(SamePath(ours.get(), expected.get()))
                        << c.face << " " << c.charset << " code " << code << " zoom " << zoom;
                    // Counts only the codes that gave an outline, as two nulls also pass as the
                    // same path.
                    compared += expected != nullptr;
                }
            }
        }
    }
    // The table has 1243 codes for each zoom and matrix. Asking for 600 of them leaves room for
    // blanks but fails when fonts give next to nothing.
    EXPECT_GT(compared, 2 * 3 * 600);
}

TEST(WinFontListConvert, QuadraticSplineOfThreeControlsMakesThreeCubics)
{
    // 16.16 fixed point: 65536 is one unit and 0x8000 a half, so x carries a half that the
    // conversion must drop while y is whole.
    auto fixed = [](int x, int y) { return FixedPoint { x * 65536 + 0x8000, y * 65536 }; };
    NativePolygon polygon;
    polygon.start = fixed(0, 0);
    polygon.curves.push_back({ TT_PRIM_LINE, { fixed(0, 100) } });
    // Controls (0, 200), (100, 200), (200, 200), then the end point (200, 100).
    polygon.curves.push_back(
        { TT_PRIM_QSPLINE, { fixed(0, 200), fixed(100, 200), fixed(200, 200), fixed(200, 100) } });
    CMatrix identity;
    std::unique_ptr<COutlinePath> path = CWinFontList::ConvertNativeOutline({ polygon }, identity);
    ASSERT_NE(path, nullptr);
    const OutlinePoint* p = path->Points();
    // Move, line, three cubics of three records each, the closing point, the end record.
    ASSERT_EQ(path->Count(), 1 + 1 + 9 + 1 + 1);
    EXPECT_EQ(p[0].flag, OF_MOVE);
    EXPECT_EQ(p[0].x, 0.0f) << "the fraction of a coordinate is dropped";
    EXPECT_EQ(p[1].flag, OF_ONCURVE);
    // The implied points lie midway between the controls.
    EXPECT_EQ(p[4].x, 50.0f);
    // Midway between the controls (0, 200) and (100, 200); the next one, between (100, 200) and
    // (200, 200), has x 150.
    EXPECT_EQ(p[4].y, 200.0f);
    EXPECT_EQ(p[4].flag, OF_ONCURVE);
    EXPECT_EQ(p[7].x, 150.0f);
    EXPECT_EQ(p[10].x, 200.0f);
    EXPECT_EQ(p[10].y, 100.0f);
    // The first cubic's controls: (A + 2B) / 3 and (2B + C) / 3 of A (0, 100), B (0, 200), C (50, 200).
    EXPECT_FLOAT_EQ(p[2].y, 500.0f / 3.0f);
    EXPECT_FLOAT_EQ(p[3].x, 50.0f / 3.0f);
    EXPECT_EQ(p[2].flag, OF_CONTROL);
    EXPECT_EQ(p[11].flag, OF_CLOSE_POINT);
    // The contour ends at (200, 100), so closing it takes a record that repeats the start.
    EXPECT_EQ(p[11].x, 0.0f);
    EXPECT_EQ(p[12].flag, OF_END);

    EXPECT_EQ(CWinFontList::ConvertNativeOutline({}, identity), nullptr);
}

} // namespace
