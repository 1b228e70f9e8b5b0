#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BoxTestSupport.h"
#include "model/OutlinePath.h"
#include "platform/Bitmap.h"
#include "platform/CodePage.h"
#include "platform/DeviceContext.h"
#include "platform/SystemFonts.h"
#include "text/CftFontList.h"
#include "text/GlyphCodec.h"
#include "text/TtfFontList.h"
#include "text/WinFontList.h"

namespace {

using Points = std::vector<OutlinePoint>;

// The path's points with its pending matrix applied.
Points PlacedPoints(COutlinePath& path)
{
    path.ApplyMatrix();
    Points out;
    for (int32_t i = 0; i < path.Count() && path.Points()[i].flag != OF_END; ++i)
        out.push_back(path.Points()[i]);
    return out;
}

// ---- Glyphs of the system fonts against FreeType's own raster ----

// The system fonts in the global list for the languages of the test.
class CharBoxSystemFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_WinFontList.EnumerateFonts();
        m_dejaVu = g_WinFontList.GetCatalog().FindFont(0, 0, "DejaVu Sans");
        m_wenQuanYi = g_WinFontList.GetCatalog().FindFont(1, 0, "WenQuanYi Micro Hei");
    }
    void TearDown() override { g_WinFontList.GetCatalog().Clear(); }

    bool HaveFonts() const { return m_dejaVu >= 0 && m_wenQuanYi >= 0; }

    LanguageScope m_languages;
    int m_dejaVu = -1;
    int m_wenQuanYi = -1;
};

#define REQUIRE_FONTS()                                                                                      \
    if (!HaveFonts())                                                                                        \
    GTEST_SKIP() << "fonts-dejavu-core and fonts-wqy-microhei are needed"

// Cell units to pixels: 128 pixels per em, a margin of 16.
constexpr float kScale = 0.125f;
constexpr int kMargin = 16;
constexpr int kSize = 168;

// FreeType's own anti-aliased raster of the character at 128 pixels per em, inked where it is at
// least half covered, with the baseline at the given row.
std::vector<bool> FreeTypeInk(const std::string& file, int faceIndex, char32_t ch, int baseline)
{
    std::vector<bool> ink(kSize * kSize, false);
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0)
        return ink;
    FT_Face face;
    if (FT_New_Face(library, file.c_str(), faceIndex, &face) == 0) {
        FT_Set_Pixel_Sizes(face, 0, 128);
        if (FT_Load_Char(face, ch, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) == 0) {
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            for (unsigned row = 0; row < bitmap.rows; ++row) {
                for (unsigned col = 0; col < bitmap.width; ++col) {
                    const int x = kMargin + face->glyph->bitmap_left + static_cast<int>(col);
                    const int y = kMargin + baseline - face->glyph->bitmap_top + static_cast<int>(row);
                    if (x >= 0 && y >= 0 && x < kSize && y < kSize
                        && bitmap.buffer[row * bitmap.pitch + col] >= 128)
                        ink[y * kSize + x] = true;
                }
            }
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return ink;
}

// Intersection over union of our drawing's ink and FreeType's.
double Overlap(const Bitmap& drawn, const std::vector<bool>& reference, long* inkCount)
{
    long both = 0, either = 0, ours = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const bool a = drawn.Pixel(x, y) != 0xFFFFFF, b = reference[y * kSize + x];
            both += a && b;
            either += a || b;
            ours += a;
        }
    }
    *inkCount = ours;
    return either ? static_cast<double>(both) / static_cast<double>(either) : 0.0;
}

struct OverlapCase {
    const char* what;
    int charset;
    uint16_t code;
    char32_t unicode;
    int baseline; // pixels: 800 or 1000 cell units
};

TEST_F(CharBoxSystemFontTest, FilledGlyphCoversFreeTypesRaster)
{
    REQUIRE_FONTS();
    const OverlapCase cases[] = {
        { "DejaVu Sans A", ANSI_CHARSET, 'A', U'A', 100 },
        { "WenQuanYi GB2312 D6D0", GB2312_CHARSET, 0xD6D0, U'中', 125 },
    };
    for (const OverlapCase& c : cases) {
        const int fontId = c.charset == ANSI_CHARSET ? m_dejaVu : m_wenQuanYi;
        std::string file;
        int faceIndex = 0;
        ASSERT_TRUE(FindSystemFontFile(
            c.charset, c.charset == ANSI_CHARSET ? "DejaVu Sans" : "WenQuanYi Micro Hei", file, faceIndex));

        CCharBox box;
        box.m_Flags = static_cast<uint16_t>(c.charset | (c.code > 255 ? BOX_DOUBLE_BYTE : 0));
        box.m_FontId = static_cast<uint16_t>(fontId);
        box.m_Code = c.code;
        box.m_Attr = CHAR_FILLED | CHAR_PENDING_REDRAW;
        box.m_AdvanceFactor = 1;
        Bitmap bitmap(kSize, kSize);
        DeviceContext dc(bitmap);
        const CMatrix toPixels(kScale, 0, 0, kScale, kMargin, kMargin);
        box.Draw(dc, &toPixels);

        long ink = 0;
        const double overlap = Overlap(bitmap, FreeTypeInk(file, faceIndex, c.unicode, c.baseline), &ink);
        EXPECT_GT(ink, 500) << c.what;
        // A one-pixel pen around the fill and the half-coverage threshold leave a rim of a pixel;
        // the shapes themselves agree.
        EXPECT_GE(overlap, 0.85) << c.what;
        EXPECT_EQ(box.m_Attr & CHAR_PENDING_REDRAW, CHAR_PENDING_REDRAW) << "filled drawing keeps the bit";
        EXPECT_EQ(box.GetCachedOutline() != nullptr, c.code > 255) << "only double-byte glyphs stay";

        // The outline alone runs along the edge of the same shape.
        Bitmap outline(kSize, kSize);
        DeviceContext outlineDc(outline);
        box.DrawOutline(outlineDc, &toPixels);
        EXPECT_EQ(box.m_Attr & CHAR_PENDING_REDRAW, 0) << c.what;
        long edge = 0;
        Overlap(outline, std::vector<bool>(kSize * kSize, false), &edge);
        EXPECT_GT(edge, 100) << c.what;
        EXPECT_LT(edge, ink) << c.what;
    }
}

TEST_F(CharBoxSystemFontTest, SingleByteAdvanceComesFromTheFontsMetrics)
{
    REQUIRE_FONTS();
    std::string file;
    int faceIndex = 0;
    ASSERT_TRUE(FindSystemFontFile(ANSI_CHARSET, "DejaVu Sans", file, faceIndex));
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(library, file.c_str(), faceIndex, &face), 0);
    FT_Set_Pixel_Sizes(face, 0, 1024);
    ASSERT_EQ(FT_Load_Char(face, 'W', FT_LOAD_NO_HINTING), 0);
    const double advance = face->glyph->advance.x / 64.0;
    const double inkWidth = face->glyph->metrics.width / 64.0;
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    CTextAttr attr;
    attr.m_Width = 10;
    attr.m_Height = 20;
    attr.m_FontId[0] = static_cast<uint16_t>(m_dejaVu);
    CCharBox w(0, 'W', attr);
    const float along = w.GetAdvance(0);
    EXPECT_NEAR(w.m_AdvanceFactor * 1024, advance, 1.0);
    EXPECT_NEAR(along, 10 * advance / 1024, 0.01);
    EXPECT_NEAR(w.m_InkWidth, 10 * inkWidth / 1024, 0.02);
    EXPECT_EQ(w.GetAdvance(2), along) << "single-byte characters advance by their width down the page too";
}

// The box of the points, control points included: left, top, right, bottom.
std::array<float, 4> BoxOf(const Points& points)
{
    std::array<float, 4> box = { points.at(0).x, points.at(0).y, points.at(0).x, points.at(0).y };
    for (const OutlinePoint& p : points) {
        box[0] = std::min(box[0], p.x);
        box[1] = std::min(box[1], p.y);
        box[2] = std::max(box[2], p.x);
        box[3] = std::max(box[3], p.y);
    }
    return box;
}

// The same font file read by our own TrueType reader (font type 1) puts its glyphs where the
// system font does (font type 0) along the line. Upright, the two cells differ: the reader puts
// the font's lowest point at the cell's bottom, the system font puts the baseline at a set height.
TEST_F(CharBoxSystemFontTest, TrueTypeFileGlyphSitsWhereTheSystemFontsGlyphSits)
{
    REQUIRE_FONTS();
    std::string file;
    int faceIndex = 0;
    ASSERT_TRUE(FindSystemFontFile(ANSI_CHARSET, "DejaVu Sans", file, faceIndex));
    ASSERT_EQ(faceIndex, 0);
    CFontCatalog& files = g_TtfFontList.GetCatalog();
    files.Clear();
    files.AddFont(0, 0, std::make_unique<CFontEntry>(file, "DejaVu Sans"));

    CTextAttr attr;
    attr.m_Width = 20;
    attr.m_Height = 20;
    attr.m_FontId[0] = static_cast<uint16_t>(m_dejaVu);
    // 'j' reaches left of its origin, 'W' nearly fills its advance.
    for (const uint16_t code : { 'A', 'j', 'W', 'g' }) {
        attr.m_FontType[0] = FONT_TYPE_WIN;
        CCharBox system(0, code, attr);
        attr.m_FontType[0] = FONT_TYPE_TTF;
        attr.m_FontId[0] = 0;
        CCharBox ownReader(0, code, attr);
        attr.m_FontId[0] = static_cast<uint16_t>(m_dejaVu);
        std::unique_ptr<COutlinePath> a = system.BuildOutline(nullptr, 0);
        std::unique_ptr<COutlinePath> b = ownReader.BuildOutline(nullptr, 0);
        ASSERT_TRUE(a && b) << char(code);
        const std::array<float, 4> expected = BoxOf(PlacedPoints(*a));
        const std::array<float, 4> actual = BoxOf(PlacedPoints(*b));
        EXPECT_NEAR(actual[0], expected[0], 0.01f) << char(code) << " left";
        EXPECT_NEAR(actual[2], expected[2], 0.01f) << char(code) << " right";
        EXPECT_NEAR(actual[3] - actual[1], expected[3] - expected[1], 0.01f) << char(code) << " height";
    }
    files.Clear();
}

// ---- Mounted outline fonts and the font types ----

Points Rect(float left, float top, float right, float bottom)
{
    return { { left, top, OF_MOVE }, { right, top, OF_ONCURVE }, { right, bottom, OF_ONCURVE },
        { left, bottom, OF_ONCURVE }, { left, top, OF_CLOSE_POINT } };
}

std::vector<uint8_t> PackedGlyph(const Points& points)
{
    COutlinePath path;
    for (const OutlinePoint& p : points)
        path.AddPoint(p);
    path.AddEnd();
    CGlyphCodec codec;
    MemoryHandle record;
    EXPECT_GT(codec.EncodeOutline(path, record), 0u);
    return record ? std::vector<uint8_t>(record->Data(), record->Data() + record->Size())
                  : std::vector<uint8_t>();
}

void AddGlyph(CCftFileWriter& writer, uint16_t code, const Points& points)
{
    const std::vector<uint8_t> record = PackedGlyph(points);
    EXPECT_TRUE(writer.AddGlyph(code, record.data(), record.size()));
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

const Points kSquare = Rect(100, 100, 900, 900);
const Points kWide = { { 100, 100, OF_MOVE }, { 924, 500, OF_ONCURVE }, { 100, 900, OF_ONCURVE },
    { 100, 100, OF_CLOSE_POINT } };
// A stroke without height: the cell fit has nothing to scale along y.
const Points kFlat = { { 100, 500, OF_MOVE }, { 900, 500, OF_ONCURVE }, { 100, 500, OF_CLOSE_POINT } };
const Points kLetter = Rect(100, 200, 600, 800);

// One mount of GB2312 glyphs for slot 1 and one of single-byte glyphs for slot 0, mounted in the
// global list; the list is emptied again afterwards.
class CharBoxMountedFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string home = m_languages.Folders().Home();
        CftHeader gb;
        gb.englishName = "Test GB";
        gb.firstRow = 0xB0;
        gb.lastRow = 0xB0;
        gb.firstColumn = 0xA1;
        gb.lastColumn = 0xA4;
        CCftFileWriter gbWriter(gb);
        AddGlyph(gbWriter, 0xB0A1, kSquare);
        AddGlyph(gbWriter, 0xB0A2, kWide);
        AddGlyph(gbWriter, 0xB0A3, kFlat);
        WriteFile(home + "MOUNT/GB/gb.cft", gbWriter.Bytes());
        CftHeader latin;
        latin.englishName = "Test Latin";
        latin.firstColumn = 'A';
        latin.lastColumn = 'B';
        CCftFileWriter latinWriter(latin);
        AddGlyph(latinWriter, 'A', kLetter);
        WriteFile(home + "MOUNT/LATIN/latin.cft", latinWriter.Bytes());
        m_languages.Folders().WriteIni(std::string(kBoxLanguages)
            + "[Language0]\nMounts=1\nMountPath0=MOUNT\\LATIN\n[Language1]\nMounts=1\nMountPath0="
              "MOUNT\\GB\n");
        g_CftFontList.MountFonts();

        m_attr.m_Width = 10;
        m_attr.m_Height = 10;
        m_attr.m_FontType[0] = 2;
        m_attr.m_FontType[1] = 2;
    }
    void TearDown() override
    {
        m_languages.Folders().WriteIni(kBoxLanguages);
        g_CftFontList.MountFonts();
    }

    LanguageScope m_languages;
    CTextAttr m_attr;
};

TEST_F(CharBoxMountedFontTest, DoubleByteGlyphComesFromItsMountAndStaysCached)
{
    CCharBox han(GB2312_CHARSET, 0xB0A1, m_attr);
    ASSERT_EQ(han.m_Flags, 0x4286);
    std::unique_ptr<COutlinePath> placed = han.PlaceOutline(nullptr);
    ASSERT_NE(placed, nullptr);
    const Points points = PlacedPoints(*placed);
    ASSERT_EQ(points.size(), kSquare.size());
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i].x, kSquare[i].x) << i;
        EXPECT_EQ(points[i].y, kSquare[i].y) << i;
    }
    EXPECT_NE(han.GetCachedOutline(), nullptr);

    // The preview places the glyph by the character's own size and origin.
    han.m_OriginY = 10;
    han.m_AdvanceFactor = 1;
    std::unique_ptr<COutlinePath> preview = han.BuildOutline(nullptr, 0);
    ASSERT_NE(preview, nullptr);
    const Points page = PlacedPoints(*preview);
    EXPECT_FLOAT_EQ(page[0].x, 100 * 10 / 1024.0f);
    EXPECT_FLOAT_EQ(page[2].y, 900 * 10 / 1024.0f);
    EXPECT_FLOAT_EQ(han.m_InkWidth, 800 * 10 / 1024.0f);

    // Another font id, a missing code and a font type without fonts give nothing.
    CCharBox other(GB2312_CHARSET, 0xB0A1, m_attr);
    other.m_FontId = 1;
    EXPECT_EQ(other.PlaceOutline(nullptr), nullptr);
    EXPECT_EQ(CCharBox(GB2312_CHARSET, 0xB0A4, m_attr).PlaceOutline(nullptr), nullptr);
    CCharBox file(GB2312_CHARSET, 0xB0A1, m_attr);
    file.m_Flags = 0x4186;
    EXPECT_EQ(file.PlaceOutline(nullptr), nullptr);
    Bitmap bitmap(32, 32);
    DeviceContext dc(bitmap);
    file.Draw(dc, nullptr);
    EXPECT_EQ(bitmap.CountPixelsNot(0xFFFFFF), 0);
}

TEST_F(CharBoxMountedFontTest, CellFitScalesTheGlyphBox)
{
    struct Case {
        const char* what;
        uint16_t code;
        int fit;
        OutlinePoint from;
        OutlinePoint to;
    };
    const float s = 1024.0f / 824.0f;
    const Case cases[] = {
        { "stretch", 0xB0A1, 2, { 900, 900, 0 }, { 1024, 1024, 0 } },
        { "stretch corner", 0xB0A1, 2, { 100, 100, 0 }, { 0, 0, 0 } },
        { "proportional centre", 0xB0A2, 1, { 512, 500, 0 }, { 512, 512, 0 } },
        { "proportional edge", 0xB0A2, 1, { 924, 500, 0 }, { 512 + s * 412, 512, 0 } },
        { "flat stretch", 0xB0A3, 2, { 900, 500, 0 }, { 1024, 500, 0 } },
        { "flat proportional", 0xB0A3, 1, { 100, 500, 0 }, { 0, 512, 0 } },
        { "no fit", 0xB0A2, 0, { 924, 500, 0 }, { 924, 500, 0 } },
    };
    for (const Case& c : cases) {
        m_attr.m_AttrWord = static_cast<uint16_t>(c.fit);
        CCharBox han(GB2312_CHARSET, c.code, m_attr);
        han.m_AdvanceFactor = 1;
        std::unique_ptr<COutlinePath> placed = han.PlaceOutline(nullptr);
        ASSERT_NE(placed, nullptr) << c.what;
        const CMatrix& m = placed->Matrix();
        const float x = m.MapX(c.from.x, c.from.y), y = m.MapY(c.from.x, c.from.y);
        ASSERT_TRUE(std::isfinite(x) && std::isfinite(y)) << c.what;
        EXPECT_NEAR(x, c.to.x, 0.01) << c.what;
        EXPECT_NEAR(y, c.to.y, 0.01) << c.what;
    }
}

TEST_F(CharBoxMountedFontTest, SingleByteCharacterIsMeasuredInItsOwnFont)
{
    CCharBox a(ANSI_CHARSET, 'A', m_attr);
    ASSERT_EQ(a.m_Flags, 0x0200);
    // The glyph spans 100 to 600 of the cell: as much room is left after it as before it.
    EXPECT_FLOAT_EQ(a.GetAdvance(0), 10 * 700 / 1024.0f);
    EXPECT_FLOAT_EQ(a.m_AdvanceFactor, 700 / 1024.0f);
    EXPECT_FLOAT_EQ(a.m_InkWidth, 10 * 500 / 1024.0f);
    EXPECT_FLOAT_EQ(a.m_InkHeight, 10 * 600 / 1024.0f);
    EXPECT_EQ(a.GetCachedOutline(), nullptr);
    // Single-byte glyphs are handed over, not kept.
    std::unique_ptr<COutlinePath> placed = a.PlaceOutline(nullptr);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(a.GetCachedOutline(), nullptr);
    // A code the font lacks takes half a width.
    CCharBox b(ANSI_CHARSET, 'B', m_attr);
    EXPECT_FLOAT_EQ(b.GetAdvance(0), 5.0f);
    EXPECT_FLOAT_EQ(b.m_InkWidth, 5.0f);
}

TEST_F(CharBoxMountedFontTest, SkewAndAngleAreAppliedInTheCell)
{
    m_attr.m_AttrWord = 0;
    CCharBox han(GB2312_CHARSET, 0xB0A1, m_attr);
    han.m_AdvanceFactor = 1;
    han.m_Angle = 90;
    std::unique_ptr<COutlinePath> placed = han.PlaceOutline(nullptr);
    ASSERT_NE(placed, nullptr);
    // A quarter turn about the cell centre maps the square's corner (100, 100) to (924, 100).
    const Points points = PlacedPoints(*placed);
    EXPECT_FLOAT_EQ(points[0].x, 924);
    EXPECT_FLOAT_EQ(points[0].y, 100);
    // The caller's matrix comes after the cell's.
    const CMatrix shift(1, 0, 0, 1, 5, 7);
    placed = han.PlaceOutline(&shift);
    const Points shifted = PlacedPoints(*placed);
    EXPECT_FLOAT_EQ(shifted[0].x, 929);
    EXPECT_FLOAT_EQ(shifted[0].y, 107);
}

} // namespace
