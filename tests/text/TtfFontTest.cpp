#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TtfFontTestSupport.h"
#include "model/OutlinePath.h"
#include "platform/CodePage.h"
#include "text/Big5GbTable.h"
#include "text/Language.h"
#include "text/TextFixtures.h"
#include "text/TtfFont.h"
#include "text/TtfFontList.h"

using namespace ttftest;

namespace {

const char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kDejaVuSerif[] = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
const char kWenQuanYi[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

bool Exists(const char* path)
{
    return std::filesystem::exists(path);
}

// Where a table's record lies in a font's directory.
size_t DirectoryRecord(const std::vector<uint8_t>& font, const char* tag)
{
    size_t count = (font[4] << 8) | font[5];
    for (size_t i = 0; i < count; ++i)
        if (std::equal(tag, tag + 4, font.begin() + 12 + 16 * i))
            return 12 + 16 * i;
    return 0;
}

// One piece of an outline: a move, a line or a cubic, with its points and the flag of its end.
struct Piece {
    char kind;
    std::vector<FloatPoint> points;
    bool operator==(const Piece& o) const
    {
        if (kind != o.kind || points.size() != o.points.size())
            return false;
        for (size_t i = 0; i < points.size(); ++i)
            if (points[i].x != o.points[i].x || points[i].y != o.points[i].y)
                return false;
        return true;
    }
};

void PrintTo(const Piece& piece, std::ostream* os)
{
    *os << piece.kind;
    for (const FloatPoint& p : piece.points)
        *os << " (" << p.x << "," << p.y << ")";
}

// The pieces of our outline; also checks that every subpath ends with a closing point at its
// start.
std::vector<Piece> PiecesOf(const COutlinePath& path, int* badClosings)
{
    std::vector<Piece> pieces;
    const OutlinePoint* p = path.Points();
    FloatPoint start {};
    for (int i = 0; p && i < path.Count() && p[i].flag != OF_END; ++i) {
        FloatPoint point { p[i].x, p[i].y };
        if (p[i].flag == OF_MOVE) {
            pieces.push_back({ 'M', { point } });
            start = point;
        } else if (IsOnCurve(p[i].flag)) {
            if (IsControl(p[i - 1].flag))
                pieces.push_back({ 'C', { { p[i - 2].x, p[i - 2].y }, { p[i - 1].x, p[i - 1].y }, point } });
            else
                pieces.push_back({ 'L', { point } });
            bool last = p[i + 1].flag == OF_END || p[i + 1].flag == OF_MOVE;
            if (last != (p[i].flag == OF_CLOSE_POINT) || (last && (point.x != start.x || point.y != start.y)))
                ++*badClosings;
        }
    }
    return pieces;
}

// FreeType's walk of its unscaled outline; quadratics become cubics with the same arithmetic
// the reader uses. The coordinates come doubled (shift 1) so that implied midpoints are exact.
std::vector<Piece> FreeTypePieces(const FT_Outline& outline, int dx = 0)
{
    struct Walk {
        std::vector<Piece> pieces;
        FloatPoint current {};
        float dx = 0;
        FloatPoint At(const FT_Vector* v) const { return { float(v->x) / 2.0f - dx, float(v->y) / 2.0f }; }
    } walk;
    walk.dx = static_cast<float>(dx);
    FT_Outline_Funcs funcs {};
    funcs.move_to = [](const FT_Vector* to, void* user) {
        Walk* w = static_cast<Walk*>(user);
        w->current = w->At(to);
        w->pieces.push_back({ 'M', { w->current } });
        return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* user) {
        Walk* w = static_cast<Walk*>(user);
        w->current = w->At(to);
        w->pieces.push_back({ 'L', { w->current } });
        return 0;
    };
    funcs.conic_to = [](const FT_Vector* control, const FT_Vector* to, void* user) {
        Walk* w = static_cast<Walk*>(user);
        FloatPoint a = w->current, b = w->At(control), c = w->At(to);
        w->pieces.push_back({ 'C',
            { { (a.x + 2.0f * b.x) / 3.0f, (a.y + 2.0f * b.y) / 3.0f },
                { (2.0f * b.x + c.x) / 3.0f, (2.0f * b.y + c.y) / 3.0f }, c } });
        w->current = c;
        return 0;
    };
    funcs.cubic_to = [](const FT_Vector*, const FT_Vector*, const FT_Vector*, void*) { return 1; };
    funcs.shift = 1;
    FT_Outline_Decompose(const_cast<FT_Outline*>(&outline), &funcs, &walk);
    return walk.pieces;
}

// FreeType moves a glyph so that its origin lies left-side-bearing units left of its box
// ('hmtx' against the box of the glyph's header); the file's coordinates, which the reader
// returns, are that far from FreeType's.
int FreeTypeShift(FT_Face face, FT_UInt index)
{
    auto table = [&](FT_ULong tag) {
        FT_ULong length = 0;
        std::vector<uint8_t> bytes;
        if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) == 0) {
            bytes.resize(length);
            FT_Load_Sfnt_Table(face, tag, 0, bytes.data(), &length);
        }
        return bytes;
    };
    auto u16 = [](const std::vector<uint8_t>& b, size_t at) {
        return at + 2 <= b.size() ? (b[at] << 8) | b[at + 1] : 0;
    };
    auto i16 = [&](const std::vector<uint8_t>& b, size_t at) { return static_cast<int16_t>(u16(b, at)); };
    std::vector<uint8_t> head = table(TTAG_head), loca = table(TTAG_loca), glyf = table(TTAG_glyf),
                         hhea = table(TTAG_hhea), hmtx = table(TTAG_hmtx);
    size_t offset = i16(head, 50) ? (size_t(u16(loca, 4 * index)) << 16 | u16(loca, 4 * index + 2))
                                  : 2 * size_t(u16(loca, 2 * index));
    size_t metrics = u16(hhea, 34);
    int lsb = index < metrics ? i16(hmtx, 4 * index + 2) : i16(hmtx, 4 * metrics + 2 * (index - metrics));
    return lsb - i16(glyf, offset + 2);
}

class FreeTypeFace {
public:
    FreeTypeFace(const char* path, int index)
    {
        if (FT_Init_FreeType(&m_library) == 0 && FT_New_Face(m_library, path, index, &m_face) != 0)
            m_face = nullptr;
    }
    ~FreeTypeFace()
    {
        if (m_face)
            FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }
    FT_Face operator->() const { return m_face; }
    FT_Face Get() const { return m_face; }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

struct FontSample {
    const char* path;
    int faceIndex;
    int step; // every step-th glyph is compared
};

class TtfAgainstFreeType : public ::testing::TestWithParam<FontSample> { };

// The reader's outline of each glyph equals FreeType's unscaled outline: simple glyphs,
// composites and contours that start with a control point alike.
TEST_P(TtfAgainstFreeType, OutlinesEqualUnscaledFreeType)
{
    const FontSample& sample = GetParam();
    if (!Exists(sample.path))
        GTEST_SKIP() << sample.path << " is not installed";
    FreeTypeFace face(sample.path, sample.faceIndex);
    ASSERT_NE(face.Get(), nullptr);
    CTtfReader reader;
    CTtfFile file;
    ASSERT_TRUE(file.Open(sample.path, sample.faceIndex));
    int composites = 0, offCurveStarts = 0, compared = 0;
    for (FT_Long index = 0; index < face->num_glyphs; index += sample.step) {
        if (FT_Load_Glyph(face.Get(), index, FT_LOAD_NO_SCALE | FT_LOAD_NO_RECURSE) == 0
            && face->glyph->format == FT_GLYPH_FORMAT_COMPOSITE)
            ++composites;
        ASSERT_EQ(FT_Load_Glyph(face.Get(), index, FT_LOAD_NO_SCALE), 0);
        const FT_Outline& outline = face->glyph->outline;
        for (int c = 0, first = 0; c < outline.n_contours; first = outline.contours[c++] + 1)
            if (FT_CURVE_TAG(outline.tags[first]) != FT_CURVE_TAG_ON)
                ++offCurveStarts;
        TtfGlyphPoints points;
        bool loaded = reader.LoadGlyph(file, static_cast<uint16_t>(index), points);
        if (outline.n_contours == 0) {
            EXPECT_TRUE(!loaded || !reader.ToOutline(points)) << "glyph " << index;
            continue;
        }
        ASSERT_TRUE(loaded) << "glyph " << index;
        std::unique_ptr<COutlinePath> path = reader.ToOutline(points);
        ASSERT_NE(path, nullptr) << "glyph " << index;
        int badClosings = 0;
        std::vector<Piece> ours = PiecesOf(*path, &badClosings);
        std::vector<Piece> expected
            = FreeTypePieces(outline, FreeTypeShift(face.Get(), static_cast<FT_UInt>(index)));
        ASSERT_EQ(ours.size(), expected.size()) << "glyph " << index;
        for (size_t i = 0; i < ours.size(); ++i)
            ASSERT_EQ(ours[i], expected[i]) << "glyph " << index << " piece " << i;
        EXPECT_EQ(badClosings, 0) << "glyph " << index;
        ++compared;
    }
    EXPECT_GT(compared, face->num_glyphs / sample.step / 2);
    if (sample.step == 1) {
        EXPECT_GT(composites, 0) << "no composite glyph was compared";
        EXPECT_GT(offCurveStarts, 0) << "no contour starting with a control point was compared";
    }
}

INSTANTIATE_TEST_SUITE_P(InstalledFonts, TtfAgainstFreeType,
    ::testing::Values(FontSample { kDejaVuSans, 0, 1 }, FontSample { kDejaVuSerif, 0, 1 },
        FontSample { kWenQuanYi, 0, 97 }, FontSample { kWenQuanYi, 1, 997 }));

struct CodeCase {
    const char* path;
    uint16_t code;
    uint8_t charset;
    char32_t unicode;
};

class TtfCharacters : public ::testing::TestWithParam<CodeCase> { };

// A code reaches the glyph FreeType maps its character to; Chinese codes go through the code
// page of the font's Chinese name record, the other set's codes through the code tables first.
TEST_P(TtfCharacters, CodeFindsTheCharactersGlyph)
{
    const CodeCase& c = GetParam();
    if (!Exists(c.path))
        GTEST_SKIP() << c.path << " is not installed";
    ScopedCodeTables tables;
    FreeTypeFace face(c.path, 0);
    ASSERT_NE(face.Get(), nullptr);
    FT_UInt index = FT_Get_Char_Index(face.Get(), c.unicode);
    ASSERT_NE(index, 0u);

    CTtfReader reader;
    TtfGlyphMetrics metrics;
    std::unique_ptr<COutlinePath> path = reader.GetGlyphOutline(c.path, c.code, c.charset, &metrics);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(metrics.unitsPerEm, face->units_per_EM);
    EXPECT_EQ(metrics.xMin, face->bbox.xMin);
    EXPECT_EQ(metrics.yMax, face->bbox.yMax);

    ASSERT_EQ(FT_Load_Glyph(face.Get(), index, FT_LOAD_NO_SCALE), 0);
    int badClosings = 0;
    std::vector<Piece> expected = FreeTypePieces(face->glyph->outline, FreeTypeShift(face.Get(), index));
    EXPECT_EQ(PiecesOf(*path, &badClosings), expected);
}

INSTANTIATE_TEST_SUITE_P(Codes, TtfCharacters,
    ::testing::Values(CodeCase { kDejaVuSans, 'A', ANSI_CHARSET, U'A' },
        CodeCase { kDejaVuSans, 0xE9, ANSI_CHARSET, U'é' },
        CodeCase { kWenQuanYi, 'g', GB2312_CHARSET, U'g' },
        CodeCase { kWenQuanYi, 0xD6D0, GB2312_CHARSET, U'中' },
        CodeCase { kWenQuanYi, 0xA4A4, CHINESEBIG5_CHARSET, U'中' },
        CodeCase { kWenQuanYi, 0xB0EA, CHINESEBIG5_CHARSET, U'国' }));

TEST(TtfReader, NameRecordOfAChineseFont)
{
    if (!Exists(kWenQuanYi))
        GTEST_SKIP() << "fonts-wqy-microhei is not installed";
    CTtfReader reader;
    std::string name;
    TtfNameRecord record;
    ASSERT_TRUE(reader.ReadNameTable(kWenQuanYi, name, record));
    // The last of the matching records is the PRC one; its name is stored as UTF-16.
    EXPECT_EQ(record.platformId, 3);
    EXPECT_EQ(record.encodingId, 1);
    EXPECT_EQ(record.languageId, kTtfLanguagePrc);
    EXPECT_EQ(name, std::string("\x65\x87\x6c\xc9\x9a\x7f\x5f\xae\x7c\x73\x9e\xd1", 12));
    EXPECT_FALSE(reader.ReadNameTable(kDejaVuSans, name, record));
    EXPECT_TRUE(name.empty());
}

// Synthetic fonts: glyph 0 empty, 1 a square, 2 a composite of the square moved, 3 a glyph
// whose contour starts with a control point.
class TtfDamagedFonts : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = ::testing::TempDir() + "qvx-ttf-"
            + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    static std::vector<std::vector<uint8_t>> Glyphs()
    {
        return { {},
            SimpleGlyph({ 3 }, { { 0, 0, true }, { 0, 100, true }, { 100, 100, true }, { 100, 0, true } }),
            CompositeGlyph({ { 1, 10, 20 } }),
            SimpleGlyph(
                { 3 }, { { 0, 0, false }, { 0, 100, true }, { 100, 100, false }, { 100, 0, true } }) };
    }
    std::string Write(const std::vector<uint8_t>& bytes, const char* name = "font.ttf")
    {
        return WriteFontFile(m_folder + name, bytes);
    }
    std::unique_ptr<COutlinePath> Glyph(const std::string& path, uint16_t index)
    {
        CTtfFile file;
        TtfGlyphPoints points;
        if (!file.Open(path) || !m_reader.LoadGlyph(file, index, points))
            return nullptr;
        return m_reader.ToOutline(points);
    }

    std::string m_folder;
    CTtfReader m_reader;
};

TEST_F(TtfDamagedFonts, SoundFontReadsEveryGlyph)
{
    std::string path = Write(BuildFont(Glyphs()).bytes);
    EXPECT_EQ(Glyph(path, 0), nullptr); // empty
    ASSERT_NE(Glyph(path, 1), nullptr);
    std::unique_ptr<COutlinePath> composite = Glyph(path, 2);
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(composite->Points()[0].x, 10.0f);
    EXPECT_EQ(composite->Points()[0].y, 20.0f);
    TtfGlyphMetrics metrics;
    std::unique_ptr<COutlinePath> viaCode = m_reader.GetGlyphOutline(path, 'B', ANSI_CHARSET, &metrics);
    ASSERT_NE(viaCode, nullptr);
    EXPECT_EQ(viaCode->Count(), composite->Count());
    EXPECT_EQ(metrics.unitsPerEm, 1000);
    EXPECT_EQ(metrics.yMin, -200);
    // Short 'loca' entries hold halved offsets.
    FontOptions shortLoca;
    shortLoca.locaFormat = 0;
    EXPECT_NE(Glyph(Write(BuildFont(Glyphs(), shortLoca).bytes, "short.ttf"), 2), nullptr);
}

// Each damage gives no outline, and never a read outside the data (the sanitizer build checks).
TEST_F(TtfDamagedFonts, DamagedFilesGiveNoOutline)
{
    TestFont sound = BuildFont(Glyphs());
    auto table = [&](const char* tag) { return sound.tables.at(tag); };
    uint32_t glyfAt = table("glyf").first;
    uint32_t locaAt = table("loca").first;

    struct Damage {
        const char* what;
        std::vector<uint8_t> bytes;
        uint16_t glyph;
    };
    std::vector<Damage> damages;
    {
        // The square's first flag repeats past its four points.
        std::vector<uint8_t> g
            = SimpleGlyph({ 3 }, { { 0, 0, true }, { 0, 100, true }, { 100, 100, true }, { 100, 0, true } });
        g[14] = 1 | 8;
        g[15] = 200;
        TestFont f = BuildFont({ {}, g });
        damages.push_back({ "repeat count past the points", f.bytes, 1 });
    }
    {
        std::vector<uint8_t> b = sound.bytes;
        PutU32(b, locaAt + 4 * 2, 0x7FFFFFF0); // glyph 1 ends far past 'glyf'
        damages.push_back({ "loca entry past the glyph table", b, 1 });
    }
    {
        std::vector<uint8_t> b = sound.bytes;
        PutU32(b, locaAt + 4 * 2, 4); // glyph 1 ends before it starts
        damages.push_back({ "loca entries going backwards", b, 1 });
    }
    {
        std::vector<uint8_t> b = sound.bytes;
        PutU32(b, DirectoryRecord(b, "loca") + 12, 8); // two entries: glyph 0 only
        damages.push_back({ "loca shorter than the glyph index", b, 2 });
    }
    damages.push_back({ "glyph index equal to the glyph count", sound.bytes, 4 });
    damages.push_back({ "glyph index past the glyph count", sound.bytes, 0xFFFF });
    {
        std::vector<uint8_t> b(sound.bytes.begin(), sound.bytes.begin() + glyfAt + 8);
        damages.push_back({ "file cut inside the glyph table", b, 1 });
    }
    {
        std::vector<uint8_t> b(sound.bytes.begin(), sound.bytes.begin() + 20);
        damages.push_back({ "file cut inside the directory", b, 1 });
    }
    {
        // The square's coordinates are cut off by a short glyph length.
        std::vector<uint8_t> b = sound.bytes;
        PutU32(b, locaAt + 4 * 2, 20);
        damages.push_back({ "glyph data cut short", b, 1 });
    }
    {
        std::vector<uint8_t> b = sound.bytes;
        PutU16(b, glyfAt + 12, 0xFFF0); // instruction length past the glyph
        damages.push_back({ "instructions past the glyph", b, 1 });
    }
    {
        std::vector<uint8_t> b = sound.bytes;
        PutU16(b, table("head").first + 18, 0);
        damages.push_back({ "zero units per em", b, 1 });
    }
    {
        std::vector<uint8_t> b = sound.bytes;
        PutU16(b, table("head").first + 50, 7);
        damages.push_back({ "unknown loca format", b, 1 });
    }
    {
        // A composite that names itself.
        TestFont f = BuildFont({ {}, CompositeGlyph({ { 1, 0, 0 } }) });
        damages.push_back({ "composite naming itself", f.bytes, 1 });
    }
    {
        TestFont f = BuildFont({ {}, CompositeGlyph({ { 9, 0, 0 } }) });
        damages.push_back({ "component past the glyph count", f.bytes, 1 });
    }
    {
        std::vector<uint8_t> g
            = SimpleGlyph({ 3 }, { { 0, 0, true }, { 0, 100, true }, { 100, 100, true }, { 100, 0, true } });
        PutU16(g, 0, 1000);
        TestFont f = BuildFont({ {}, g });
        damages.push_back({ "too many contours", f.bytes, 1 });
    }
    for (const Damage& d : damages) {
        std::string path = Write(d.bytes);
        EXPECT_EQ(Glyph(path, d.glyph), nullptr) << d.what;
        EXPECT_EQ(m_reader.GetGlyphOutline(path, 'A' + d.glyph - 1, ANSI_CHARSET, nullptr), nullptr)
            << d.what;
    }
    EXPECT_EQ(m_reader.GetGlyphOutline(m_folder + "missing.ttf", 'A', ANSI_CHARSET, nullptr), nullptr);
}

// Composites of many components, each naming the next level and the last naming the empty
// glyph: no point ever comes out, so only a limit on the glyphs read ends the walk.
TEST_F(TtfDamagedFonts, ComponentsNamingEmptyGlyphsEndSoon)
{
    constexpr int kLevels = 15;
    std::vector<std::vector<uint8_t>> glyphs { {} };
    for (int level = 1; level <= kLevels; ++level) {
        const int next = level < kLevels ? level + 1 : 0;
        glyphs.push_back(CompositeGlyph(std::vector<std::array<int, 3>>(40, { next, 0, 0 })));
    }
    std::string path = Write(BuildFont(glyphs).bytes);
    EXPECT_EQ(Glyph(path, 1), nullptr);
    EXPECT_EQ(m_reader.GetGlyphOutline(path, 'A', ANSI_CHARSET, nullptr), nullptr);
}

// Each level of the chain maps (x, y) to about (2x + 2y, 2x + 2y): the corner at (100, 100)
// grows four times a level, past 32 bits after 13 levels, which is refused.
TEST_F(TtfDamagedFonts, ScaledComponentChainBeyondThirtyTwoBitsGivesNoOutline)
{
    constexpr int kNearTwo = 0x7FFF;
    std::vector<std::vector<uint8_t>> glyphs { {},
        SimpleGlyph({ 3 }, { { 0, 0, true }, { 0, 100, true }, { 100, 100, true }, { 100, 0, true } }) };
    for (int level = 1; level <= 14; ++level)
        glyphs.push_back(
            TwoByTwoComposite(level, { kNearTwo, kNearTwo, kNearTwo, kNearTwo }, level == 1 ? 5 : 0));
    std::string path = Write(BuildFont(glyphs).bytes);

    std::unique_ptr<COutlinePath> one = Glyph(path, 2);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->Points()[2].x, 405.0f);
    EXPECT_EQ(one->Points()[2].y, 400.0f);
    std::unique_ptr<COutlinePath> twelve = Glyph(path, 13);
    ASSERT_NE(twelve, nullptr);
    EXPECT_GT(twelve->Points()[2].x, 1.6e9f);
    EXPECT_EQ(Glyph(path, 14), nullptr);
    EXPECT_EQ(Glyph(path, 15), nullptr);
}

TEST_F(TtfDamagedFonts, CollectionsAndTheirBadOffsets)
{
    TestFont font = BuildFont(Glyphs());
    // A collection of two fonts; each font's table offsets count from the file's start.
    auto collection = [&](uint32_t count, std::vector<uint32_t> offsets) {
        BeWriter w;
        w.Tag("ttcf");
        w.U32(0x10000);
        w.U32(count);
        for (uint32_t o : offsets)
            w.U32(o);
        size_t header = w.bytes.size();
        std::vector<uint8_t> body = font.bytes;
        // Move each table offset of the directory by the header's size.
        uint16_t tables = static_cast<uint16_t>((body[4] << 8) | body[5]);
        for (uint16_t i = 0; i < tables; ++i) {
            size_t at = 12 + 16 * i + 8;
            uint32_t v = (uint32_t(body[at]) << 24) | (uint32_t(body[at + 1]) << 16)
                | (uint32_t(body[at + 2]) << 8) | body[at + 3];
            PutU32(body, at, static_cast<uint32_t>(v + header));
        }
        w.Append(body);
        return w.bytes;
    };
    size_t header = 12 + 8;
    std::string good = Write(collection(2, { uint32_t(header), uint32_t(header) }), "good.ttc");
    EXPECT_NE(m_reader.GetGlyphOutline(good, 'B', ANSI_CHARSET, nullptr, 0), nullptr);
    EXPECT_NE(m_reader.GetGlyphOutline(good, 'B', ANSI_CHARSET, nullptr, 1), nullptr);
    EXPECT_EQ(m_reader.GetGlyphOutline(good, 'B', ANSI_CHARSET, nullptr, 2), nullptr) << "no third font";
    EXPECT_EQ(m_reader.GetGlyphOutline(good, 'B', ANSI_CHARSET, nullptr, -1), nullptr);

    std::string pastEnd = Write(collection(2, { uint32_t(header), 0xFFFFFFF0 }), "past.ttc");
    EXPECT_EQ(m_reader.GetGlyphOutline(pastEnd, 'B', ANSI_CHARSET, nullptr, 1), nullptr)
        << "font offset past the end";
    std::string huge = Write(collection(0x7FFFFFFF, { uint32_t(header), uint32_t(header) }), "huge.ttc");
    EXPECT_EQ(m_reader.GetGlyphOutline(huge, 'B', ANSI_CHARSET, nullptr, 5), nullptr)
        << "offset list past the end";
    std::string nested = Write(collection(2, { 0, 0 }), "nested.ttc");
    EXPECT_EQ(m_reader.GetGlyphOutline(nested, 'B', ANSI_CHARSET, nullptr, 0), nullptr)
        << "a collection in itself";
    std::string shortHeader
        = Write(std::vector<uint8_t> { 't', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1 }, "short.ttc");
    EXPECT_EQ(m_reader.GetGlyphOutline(shortHeader, 'B', ANSI_CHARSET, nullptr, 0), nullptr);
    // A plain font has no second face.
    EXPECT_EQ(m_reader.GetGlyphOutline(Write(font.bytes), 'B', ANSI_CHARSET, nullptr, 1), nullptr);
}

TEST_F(TtfDamagedFonts, OnlyTheFirstFortyTablesAreSeen)
{
    FontOptions options;
    options.fillerTables = 35; // 40 tables, 'maxp' the last
    EXPECT_NE(m_reader.GetGlyphOutline(Write(BuildFont(Glyphs(), options).bytes), 'B', ANSI_CHARSET, nullptr),
        nullptr);
    options.fillerTables = 40; // 45 tables, 'glyf' the 42nd
    EXPECT_EQ(m_reader.GetGlyphOutline(Write(BuildFont(Glyphs(), options).bytes), 'B', ANSI_CHARSET, nullptr),
        nullptr);
}

TEST_F(TtfDamagedFonts, BackwardContourEndsBeepFourTimesAndKeepTheContoursBefore)
{
    // Two contours whose second end point lies before the first.
    BeWriter w;
    w.I16(2);
    for (int i = 0; i < 4; ++i)
        w.I16(0);
    w.U16(2);
    w.U16(1);
    w.U16(0);
    for (int i = 0; i < 3; ++i)
        w.U8(1);
    for (int v : { 0, 50, 50 })
        w.I16(v);
    for (int v : { 0, 0, 50 })
        w.I16(v);
    std::string path = Write(BuildFont({ {}, w.bytes }).bytes);
    int beeps = FontBeepCount();
    std::unique_ptr<COutlinePath> path1 = Glyph(path, 1);
    EXPECT_EQ(FontBeepCount() - beeps, 4);
    ASSERT_NE(path1, nullptr);
    // The first contour: three points and the closing point.
    EXPECT_EQ(path1->Count(), 5);
}

TEST(TtfOutline, QuadraticsBecomeCubicsAndContoursClose)
{
    CTtfReader reader;
    // on, off, off, on: one implied point between the controls, two cubics, then the close.
    TtfGlyphPoints points;
    points.contourEnds = { 3 };
    points.x = { 0, 30, 90, 120 };
    points.y = { 0, 60, 60, 0 };
    points.onCurve = { 1, 0, 0, 1 };
    std::unique_ptr<COutlinePath> path = reader.ToOutline(points);
    ASSERT_NE(path, nullptr);
    const OutlinePoint* p = path->Points();
    ASSERT_EQ(path->Count(), 9);
    EXPECT_EQ(p[0].flag, OF_MOVE);
    EXPECT_EQ(p[1].x, 20.0f);
    EXPECT_EQ(p[1].y, 40.0f);
    EXPECT_EQ(p[3].x, 60.0f); // the implied point
    EXPECT_EQ(p[3].y, 60.0f);
    EXPECT_EQ(p[3].flag, OF_ONCURVE);
    EXPECT_EQ(p[6].x, 120.0f);
    EXPECT_EQ(p[6].flag, OF_ONCURVE);
    EXPECT_EQ(p[7].x, 0.0f); // closed by a line back to the start
    EXPECT_EQ(p[7].flag, OF_CLOSE_POINT);
    EXPECT_EQ(p[8].flag, OF_END);

    // Ending with a control point: the last curve ends at the start and closes the contour.
    points.onCurve = { 1, 1, 1, 0 };
    path = reader.ToOutline(points);
    ASSERT_NE(path, nullptr);
    p = path->Points();
    ASSERT_EQ(path->Count(), 7);
    EXPECT_EQ(p[5].x, 0.0f);
    EXPECT_EQ(p[5].y, 0.0f);
    EXPECT_EQ(p[5].flag, OF_CLOSE_POINT);
}

TEST(TtfOutline, ContourStartingWithAControlPointStartsOnTheCurve)
{
    CTtfReader reader;
    TtfGlyphPoints points;
    points.contourEnds = { 3 };
    points.x = { 0, 0, 100, 100 };
    points.y = { 0, 100, 100, 0 };
    // The first point is a control point and the last is on the curve: start at the last.
    points.onCurve = { 0, 1, 0, 1 };
    std::unique_ptr<COutlinePath> path = reader.ToOutline(points);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->Points()[0].x, 100.0f);
    EXPECT_EQ(path->Points()[0].y, 0.0f);
    EXPECT_EQ(path->Points()[0].flag, OF_MOVE);
    // Both ends are control points: start at their middle.
    points.onCurve = { 0, 1, 1, 0 };
    path = reader.ToOutline(points);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->Points()[0].x, 50.0f);
    EXPECT_EQ(path->Points()[0].y, 0.0f);
    for (int i = 0; i < path->Count(); ++i)
        EXPECT_FALSE(path->Points()[i].flag == OF_MOVE && i > 0);
}

TEST(TtfOutline, HighByteCmapAndChineseNameRecord)
{
    // A format 2 cmap: lead byte 0xB0 maps trail bytes 0xA1.. to glyphs 1..; single bytes
    // use sub-header 0 (here 'A' -> 1).
    BeWriter sub;
    sub.U16(2);
    sub.U16(0);
    sub.U16(0);
    for (int b = 0; b < 256; ++b)
        sub.U16(b == 0xB0 ? 8 : 0);
    // Sub-header 0: codes 0x41.. (3 entries); sub-header 1: 0xA1.. (2 entries).
    sub.U16(0x41);
    sub.U16(3);
    sub.I16(0);
    sub.U16(static_cast<uint16_t>(16 - 6)); // glyph array right after both headers
    sub.U16(0xA1);
    sub.U16(2);
    sub.I16(1);
    sub.U16(8); // its entries follow the first three
    for (int g : { 1, 2, 3, 1, 2 })
        sub.U16(g);
    BeWriter cmap;
    cmap.U16(0);
    cmap.U16(1);
    cmap.U16(3);
    cmap.U16(3);
    cmap.U32(12);
    cmap.Append(sub.bytes);
    FontOptions options;
    options.cmap = cmap.bytes;
    TestFont font = BuildFont({ {}, {}, {}, {} }, options);
    std::string path = ::testing::TempDir() + "qvx-ttf-format2.ttf";
    WriteFontFile(path, font.bytes);
    CTtfReader reader;
    CTtfFile file;
    ASSERT_TRUE(file.Open(path));
    EXPECT_EQ(reader.MapChar(file, 'A', nullptr), 1);
    EXPECT_EQ(reader.MapChar(file, 'C', nullptr), 3);
    EXPECT_EQ(reader.MapChar(file, 'D', nullptr), 0);
    EXPECT_EQ(reader.MapChar(file, 0xB0A1, nullptr), 2); // entry 1, delta 1
    EXPECT_EQ(reader.MapChar(file, 0xB0A2, nullptr), 3);
    EXPECT_EQ(reader.MapChar(file, 0xB0A3, nullptr), 0); // past the entries
    EXPECT_EQ(reader.MapChar(file, 0xB1A1, nullptr), 0); // not a lead byte
    EXPECT_EQ(reader.MapChar(file, 0xB0, nullptr), 0); // a lead byte alone
    std::filesystem::remove(path);
}

TEST_F(TtfDamagedFonts, ChineseNameRecordTurnsCodesIntoCharacters)
{
    ScopedCodeTables tables;
    std::vector<std::vector<uint8_t>> glyphs = Glyphs();
    FontOptions options;
    options.cmap = Format4Cmap({ { 'A', 'A', 3 }, { 0x4E2D, 0x4E2D, 1 } });
    // Named in the PRC's language: GB2312 codes are read through its code page, BIG5 codes
    // are turned into GB2312 first.
    options.name = NameTable(1, kTtfLanguagePrc);
    std::string prc = Write(BuildFont(glyphs, options).bytes, "prc.ttf");
    std::unique_ptr<COutlinePath> square = Glyph(prc, 1);
    ASSERT_NE(square, nullptr);
    for (auto [code, charset] :
        { std::pair { 0xD6D0, GB2312_CHARSET }, std::pair { 0xA4A4, CHINESEBIG5_CHARSET } }) {
        std::unique_ptr<COutlinePath> path = m_reader.GetGlyphOutline(
            prc, static_cast<uint16_t>(code), static_cast<uint8_t>(charset), nullptr);
        ASSERT_NE(path, nullptr) << std::hex << code;
        EXPECT_EQ(path->Count(), square->Count());
    }
    EXPECT_EQ(m_reader.GetGlyphOutline(prc, 'A', ANSI_CHARSET, nullptr)->Count(), Glyph(prc, 3)->Count());
    // Named in Taiwan's language: GB2312 codes become BIG5 and are read through its page.
    options.name = NameTable(1, kTtfLanguageTaiwan);
    std::string taiwan = Write(BuildFont(glyphs, options).bytes, "taiwan.ttf");
    for (auto [code, charset] :
        { std::pair { 0xD6D0, GB2312_CHARSET }, std::pair { 0xA4A4, CHINESEBIG5_CHARSET } }) {
        std::unique_ptr<COutlinePath> path = m_reader.GetGlyphOutline(
            taiwan, static_cast<uint16_t>(code), static_cast<uint8_t>(charset), nullptr);
        ASSERT_NE(path, nullptr) << std::hex << code;
        EXPECT_EQ(path->Count(), square->Count());
    }
    // Without a Unicode record the code is looked up as it is.
    options.name = NameTable(3, kTtfLanguagePrc);
    std::string legacy = Write(BuildFont(glyphs, options).bytes, "legacy.ttf");
    EXPECT_EQ(m_reader.GetGlyphOutline(legacy, 0xD6D0, GB2312_CHARSET, nullptr), nullptr);
    EXPECT_NE(m_reader.GetGlyphOutline(legacy, 0x4E2D, GB2312_CHARSET, nullptr), nullptr);
}

TEST(TtfFontList, TheProgramsListStaysEmpty)
{
    ProgramIniFolders folders;
    CLanguage saved = g_Language;
    folders.WriteIni("[LANGUAGE0]\nID=0\nNAME=English\n[LANGUAGE1]\nID=134\nNAME=Chinese GB\n");
    g_Language.LoadFromIni();
    for (int slot = 0; slot < 3; ++slot)
        for (int id = -1; id < 3; ++id)
            EXPECT_EQ(g_TtfFontList.GetGlyphOutline(slot, id, 'A'), nullptr);
    EXPECT_EQ(g_TtfFontList.GetGlyphOutline(-1, 0, 'A'), nullptr);
    EXPECT_EQ(GetRegisteredFontCatalog(FONT_TYPE_TTF), &g_TtfFontList.GetCatalog());
    StringRows names, codes;
    g_Language.FillFontTypeCombos(names, codes);
    for (const std::string& row : names.rows)
        EXPECT_EQ(row.find("TTF Fonts"), std::string::npos) << row;
    g_Language = saved;
}

TEST_F(TtfDamagedFonts, ListPlacesGlyphsInTheCell)
{
    // A font of 2048 units per em whose box starts at (-100, -200); the glyph has a point at
    // x = 0 and one at the font's yMin.
    FontOptions options;
    options.unitsPerEm = 2048;
    std::string path = Write(BuildFont(
        { {}, SimpleGlyph({ 2 }, { { 0, -200, true }, { 400, 600, true }, { 800, -200, true } }) }, options)
                                 .bytes);
    CTtfFontList list;
    list.GetCatalog().AddFont(0, 0, std::make_unique<CFontEntry>(path, "Test"));
    std::unique_ptr<COutlinePath> glyph = list.GetGlyphOutline(0, 0, 'A');
    ASSERT_NE(glyph, nullptr);
    glyph->ApplyMatrix();
    const OutlinePoint* p = glyph->Points();
    EXPECT_EQ(p[0].x, 0.0f); // x = 0 stays at the cell's left edge
    EXPECT_EQ(p[0].y, 1024.0f); // yMin comes to 1024
    EXPECT_EQ(p[1].x, 200.0f);
    EXPECT_EQ(p[1].y, 1024.0f - 400.0f);
    EXPECT_EQ(p[2].x, 400.0f);
    EXPECT_EQ(list.GetGlyphOutline(0, 1, 'A'), nullptr);
    EXPECT_EQ(list.GetGlyphOutline(1, 0, 'A'), nullptr);
}

// Three points in one flag repeated twice, each a one-byte positive step; then a point whose x
// repeats the last (bit 4 without bit 1) and whose y is a one-byte negative step.
std::vector<uint8_t> CompactGlyph()
{
    BeWriter w;
    w.I16(1);
    for (int i = 0; i < 4; ++i)
        w.I16(0);
    w.U16(3);
    w.U16(0);
    w.U8(0x37 | 0x08);
    w.U8(2);
    w.U8(0x01 | 0x10 | 0x04);
    for (int i = 0; i < 3; ++i)
        w.U8(10);
    for (int i = 0; i < 3; ++i)
        w.U8(10);
    w.U8(30);
    return w.bytes;
}

TEST_F(TtfDamagedFonts, ShortCoordinatesAndRepeatedFlags)
{
    std::string path = Write(BuildFont({ {}, CompactGlyph() }).bytes);
    CTtfFile file;
    ASSERT_TRUE(file.Open(path));
    TtfGlyphPoints points;
    ASSERT_TRUE(m_reader.LoadGlyph(file, 1, points));
    EXPECT_EQ(points.x, (std::vector<int32_t> { 10, 20, 30, 30 }));
    EXPECT_EQ(points.y, (std::vector<int32_t> { 10, 20, 30, 0 }));
    EXPECT_EQ(points.onCurve, (std::vector<uint8_t> { 1, 1, 1, 1 }));
}

// Random damage to every part of a small font: whatever the reader makes of it, it stays inside
// the data (the sanitizer build checks each read).
TEST_F(TtfDamagedFonts, RandomDamageStaysInsideTheData)
{
    std::vector<std::vector<uint8_t>> glyphs = Glyphs();
    glyphs.push_back(CompactGlyph());
    FontOptions options;
    options.cmap = Format4Cmap({ { 'A', 'D', 1 } });
    options.name = NameTable(1, kTtfLanguagePrc);
    const std::vector<uint8_t> sound = BuildFont(glyphs, options).bytes;
    std::mt19937 random(20240611);
    std::string path = m_folder + "damaged.ttf";
    auto exercise = [&](const std::vector<uint8_t>& bytes) {
        WriteFontFile(path, bytes);
        for (uint16_t code : { uint16_t('A'), uint16_t('B'), uint16_t('C'), uint16_t('D'), uint16_t(0xD6D0) })
            m_reader.GetGlyphOutline(path, code, GB2312_CHARSET, nullptr);
        CTtfFile file;
        if (file.Open(path))
            for (uint16_t index = 0; index < 6; ++index) {
                TtfGlyphPoints points;
                if (m_reader.LoadGlyph(file, index, points))
                    m_reader.ToOutline(points);
            }
    };
    for (size_t length = 0; length < sound.size(); length += 3)
        exercise(std::vector<uint8_t>(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(length)));
    for (int round = 0; round < 1500; ++round) {
        std::vector<uint8_t> bytes = sound;
        int changes = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < changes; ++i)
            bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
        exercise(bytes);
    }
    SUCCEED();
}

} // namespace
