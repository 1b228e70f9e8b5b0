// Welds of real letters (FreeType's outlines of installed fonts, overlapping in rows) against a
// plain Clipper run that reads every glyph even-odd on its own and then unites them all non-zero:
// the library must give exactly the same contours, whether a glyph's contours are clean (the
// usual font outline) or cross, touch or are wound against each other, and whether its curves
// come as lines or as cubics the library flattens.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <clipper.hpp>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "components/KestrelFixture.h"

using namespace kestreltest;
namespace cl = ClipperLib;

namespace {

using Contour = std::vector<FloatPoint>;
using Letter = std::vector<Contour>;

// A contour with its curves: on-curve points, each cubic's two controls before its end.
struct CurvePoint {
    FloatPoint p;
    bool control;
};
using CurvedContour = std::vector<CurvePoint>;

// The library's grid (steps per millimetre) and how it flattens cubics: halved until both
// controls lie within the chord tolerance (mm) of the chord, at most 16 times.
constexpr double kScale = 10000;
constexpr double kChord = 0.005;

// The outline of a character, an em of 10 mm placed at (x, y): its curves cut into short lines
// (letter), and as cubics (curved; a quadratic raised to the cubic it is).
struct Outliner {
    float x = 0, y = 0, scale = 0;
    Letter letter;
    std::vector<CurvedContour> curved;
    FloatPoint last {};
    FloatPoint At(const FT_Vector* v) const { return { x + float(v->x) * scale, y + float(v->y) * scale }; }
    static int Move(const FT_Vector* to, void* self)
    {
        auto* o = static_cast<Outliner*>(self);
        o->last = o->At(to);
        o->letter.push_back({ o->last });
        o->curved.push_back({ { o->last, false } });
        return 0;
    }
    static int Line(const FT_Vector* to, void* self)
    {
        auto* o = static_cast<Outliner*>(self);
        o->last = o->At(to);
        o->letter.back().push_back(o->last);
        o->curved.back().push_back({ o->last, false });
        return 0;
    }
    static int Conic(const FT_Vector* control, const FT_Vector* to, void* self)
    {
        auto* o = static_cast<Outliner*>(self);
        const FloatPoint a = o->last, b = o->At(control), c = o->At(to);
        for (int k = 1; k <= 6; ++k) {
            const float t = k / 6.0f, s = 1 - t;
            o->letter.back().push_back(
                { s * s * a.x + 2 * s * t * b.x + t * t * c.x, s * s * a.y + 2 * s * t * b.y + t * t * c.y });
        }
        o->curved.back().push_back({ { a.x + 2 * (b.x - a.x) / 3, a.y + 2 * (b.y - a.y) / 3 }, true });
        o->curved.back().push_back({ { c.x + 2 * (b.x - c.x) / 3, c.y + 2 * (b.y - c.y) / 3 }, true });
        o->curved.back().push_back({ c, false });
        o->last = c;
        return 0;
    }
    static int Cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* self)
    {
        auto* o = static_cast<Outliner*>(self);
        const FloatPoint a = o->last, b = o->At(c1), c = o->At(c2), d = o->At(to);
        for (int k = 1; k <= 8; ++k) {
            const float t = k / 8.0f, s = 1 - t;
            o->letter.back().push_back(
                { s * s * s * a.x + 3 * s * s * t * b.x + 3 * s * t * t * c.x + t * t * t * d.x,
                    s * s * s * a.y + 3 * s * s * t * b.y + 3 * s * t * t * c.y + t * t * t * d.y });
        }
        o->curved.back().push_back({ b, true });
        o->curved.back().push_back({ c, true });
        o->curved.back().push_back({ d, false });
        o->last = d;
        return 0;
    }
};

// The text's letters in rows of 12, each overlapping its neighbours; with curved, as cubics too.
std::vector<Letter> Letters(
    const char* font, const std::string& text, std::vector<std::vector<CurvedContour>>* curved = nullptr)
{
    std::vector<Letter> out;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return out;
    if (FT_New_Face(library, font, 0, &face) == 0) {
        const float scale = 10.0f / float(face->units_per_EM);
        float x = 0, y = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            if (FT_Load_Char(face, static_cast<unsigned char>(text[i]), FT_LOAD_NO_SCALE) != 0)
                continue;
            Outliner o { x, y, scale, {}, {}, {} };
            const FT_Outline_Funcs funcs { &Outliner::Move, &Outliner::Line, &Outliner::Conic,
                &Outliner::Cubic, 0, 0 };
            FT_Outline_Decompose(&face->glyph->outline, &funcs, &o);
            // A closing point on the start is made again by the glyph.
            for (Contour& c : o.letter)
                if (c.size() > 1 && c.back().x == c.front().x && c.back().y == c.front().y)
                    c.pop_back();
            if (!o.letter.empty()) {
                out.push_back(std::move(o.letter));
                if (curved)
                    curved->push_back(std::move(o.curved));
            }
            x += float(face->glyph->advance.x) * scale * 0.7f;
            if (i % 12 == 11) {
                x = 0;
                y += 9;
            }
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return out;
}

cl::IntPoint Grid(double x, double y)
{
    return { std::llround(x * kScale), std::llround(y * kScale) };
}

// Each letter's polygons on the library's grid.
std::vector<cl::Paths> OnGrid(const std::vector<Letter>& letters)
{
    std::vector<cl::Paths> out;
    for (const Letter& letter : letters) {
        out.emplace_back();
        for (const Contour& c : letter) {
            out.back().emplace_back();
            for (const FloatPoint& p : c)
                out.back().back().push_back(Grid(p.x, p.y));
        }
    }
    return out;
}

void Flatten(const double (&c)[4][2], int depth, cl::Path& out)
{
    const double dx = c[3][0] - c[0][0], dy = c[3][1] - c[0][1], len = std::hypot(dx, dy);
    auto off = [&](const double(&p)[2]) {
        return len == 0 ? std::hypot(p[0] - c[0][0], p[1] - c[0][1])
                        : std::fabs((p[0] - c[0][0]) * dy - (p[1] - c[0][1]) * dx) / len;
    };
    if (depth >= 16 || (off(c[1]) <= kChord && off(c[2]) <= kChord)) {
        out.push_back(Grid(c[3][0], c[3][1]));
        return;
    }
    double h[7][2];
    for (int k = 0; k < 2; ++k) {
        const double a = (c[0][k] + c[1][k]) / 2, b = (c[1][k] + c[2][k]) / 2, d = (c[2][k] + c[3][k]) / 2;
        const double ab = (a + b) / 2, bd = (b + d) / 2;
        const double v[7] = { c[0][k], a, ab, (ab + bd) / 2, bd, d, c[3][k] };
        for (int i = 0; i < 7; ++i)
            h[i][k] = v[i];
    }
    const double first[4][2]
        = { { h[0][0], h[0][1] }, { h[1][0], h[1][1] }, { h[2][0], h[2][1] }, { h[3][0], h[3][1] } };
    const double second[4][2]
        = { { h[3][0], h[3][1] }, { h[4][0], h[4][1] }, { h[5][0], h[5][1] }, { h[6][0], h[6][1] } };
    Flatten(first, depth + 1, out);
    Flatten(second, depth + 1, out);
}

// Each letter's cubics flattened as the library flattens them.
std::vector<cl::Paths> OnGrid(const std::vector<std::vector<CurvedContour>>& letters)
{
    std::vector<cl::Paths> out;
    for (const auto& letter : letters) {
        out.emplace_back();
        for (const CurvedContour& c : letter) {
            cl::Path path { Grid(c[0].p.x, c[0].p.y) };
            for (size_t i = 1; i < c.size(); ++i) {
                if (c[i].control)
                    continue;
                if (c[i - 1].control) {
                    const double cubic[4][2]
                        = { { c[i - 3].p.x, c[i - 3].p.y }, { c[i - 2].p.x, c[i - 2].p.y },
                              { c[i - 1].p.x, c[i - 1].p.y }, { c[i].p.x, c[i].p.y } };
                    Flatten(cubic, 0, path);
                } else {
                    path.push_back(Grid(c[i].p.x, c[i].p.y));
                }
            }
            out.back().push_back(path);
        }
    }
    return out;
}

// The weld as a plain Clipper run: each glyph's polygons read even-odd on their own, then the
// glyphs of a (subject) and b (clip) together, non-zero.
cl::Paths Reference(const std::vector<cl::Paths>& a, const std::vector<cl::Paths>& b, cl::ClipType type)
{
    auto operand = [](const std::vector<cl::Paths>& glyphs) {
        cl::Paths all;
        for (const cl::Paths& own : glyphs) {
            cl::Paths clean;
            cl::Clipper clipper;
            clipper.AddPaths(own, cl::ptSubject, true);
            clipper.Execute(cl::ctUnion, clean, cl::pftEvenOdd, cl::pftEvenOdd);
            all.insert(all.end(), clean.begin(), clean.end());
        }
        return all;
    };
    cl::Clipper clipper;
    clipper.AddPaths(operand(a), cl::ptSubject, true);
    clipper.AddPaths(operand(b), cl::ptClip, true);
    cl::Paths result;
    clipper.Execute(type, result, cl::pftNonZero, cl::pftNonZero);
    return result;
}

// Contours compared whatever point each starts at and in whatever order they come.
using Ring = std::vector<std::pair<float, float>>;
std::vector<Ring> Canonical(std::vector<Ring> rings)
{
    for (Ring& r : rings)
        std::rotate(r.begin(), std::min_element(r.begin(), r.end()), r.end());
    std::sort(rings.begin(), rings.end());
    return rings;
}
std::vector<Ring> RingsOf(const cl::Paths& paths)
{
    std::vector<Ring> rings;
    for (const cl::Path& path : paths) {
        if (path.size() < 3)
            continue;
        rings.emplace_back();
        for (const cl::IntPoint& p : path)
            rings.back().push_back({ static_cast<float>(p.X / kScale), static_cast<float>(p.Y / kScale) });
    }
    return Canonical(rings);
}
std::vector<Ring> RingsOf(const CSeg* seg)
{
    std::vector<Ring> rings;
    for (const CGlyphSeg* glyph : GlyphsOf(seg)) {
        for (Contour c : Contours(*glyph)) {
            if (c.size() > 1 && c.back().x == c.front().x && c.back().y == c.front().y)
                c.pop_back();
            rings.emplace_back();
            for (const FloatPoint& p : c)
                rings.back().push_back({ p.x, p.y });
        }
    }
    return Canonical(rings);
}

std::unique_ptr<CGroupSeg> Group(const std::vector<Letter>& letters)
{
    auto group = std::make_unique<CGroupSeg>();
    for (const Letter& letter : letters)
        group->AddChild(Polygons(letter));
    return group;
}

// Letters with their cubics; a contour's last point (back on its start) closes it.
std::unique_ptr<CGroupSeg> Group(const std::vector<std::vector<CurvedContour>>& letters)
{
    auto group = std::make_unique<CGroupSeg>();
    for (const auto& letter : letters) {
        auto glyph = std::make_unique<CGlyphSeg>();
        for (const CurvedContour& c : letter) {
            const bool closed = c.back().p.x == c.front().p.x && c.back().p.y == c.front().p.y;
            for (size_t i = 0; i < c.size(); ++i)
                glyph->AddPoint(c[i].p.x, c[i].p.y,
                    i == 0                            ? OF_MOVE
                        : c[i].control                ? OF_CONTROL
                        : closed && i + 1 == c.size() ? OF_CLOSE_POINT
                                                      : OF_ONCURVE);
            if (!closed)
                glyph->AddPoint(c[0].p.x, c[0].p.y, OF_CLOSE_POINT);
        }
        glyph->AddEnd();
        group->AddChild(std::move(glyph));
    }
    return group;
}

// a (all letters but the last) and b (the last) through the four entry points, against the plain
// run on the same polygons.
template <typename Letters>
void ExpectAsPlainClipper(Library& lib, const Letters& letters, const std::vector<cl::Paths>& polygons)
{
    const Letters a(letters.begin(), letters.end() - 1), b(letters.end() - 1, letters.end());
    const std::vector<cl::Paths> pa(polygons.begin(), polygons.end() - 1),
        pb(polygons.end() - 1, polygons.end());
    auto ga = Group(a);
    auto gb = Group(b);
    RecordRef ra(*ga), rb(*gb);
    for (cl::ClipType type : { cl::ctUnion, cl::ctDifference, cl::ctIntersection, cl::ctXor }) {
        SCOPED_TRACE(static_cast<int>(type));
        const KestrelBooleanFn fn = type == cl::ctUnion ? lib.weld
            : type == cl::ctDifference                  ? lib.weldCut
            : type == cl::ctIntersection                ? lib.weldAnd
                                                        : lib.weldXor;
        const cl::Paths expected = Reference(pa, pb, type);
        MemoryHandle block = GlobalMemoryHandles().Take(fn(&ra, &rb));
        if (expected.empty()) {
            EXPECT_EQ(block, nullptr);
            continue;
        }
        ASSERT_NE(block, nullptr);
        std::unique_ptr<CSeg> result = CSeg::CreateFromRecord(block->Data(), block->Size());
        ASSERT_NE(result, nullptr);
        const std::vector<Ring> ours = RingsOf(result.get()), theirs = RingsOf(expected);
        EXPECT_EQ(ours.size(), theirs.size());
        EXPECT_TRUE(ours == theirs);
        // The record's box (four f32 after the tag, length, kind and flags) is its points' box.
        ASSERT_GT(block->Size(), 24u);
        float box[4];
        std::memcpy(box, static_cast<const uint8_t*>(block->Data()) + 8, sizeof box);
        std::vector<float> xs, ys;
        for (const Ring& ring : ours)
            for (const auto& [x, y] : ring) {
                xs.push_back(x);
                ys.push_back(y);
            }
        ASSERT_FALSE(xs.empty());
        const auto [left, right] = std::minmax_element(xs.begin(), xs.end());
        const auto [top, bottom] = std::minmax_element(ys.begin(), ys.end());
        EXPECT_EQ(std::vector<float>(box, box + 4), (std::vector<float> { *left, *top, *right, *bottom }));
    }
}

Contour Reversed(Contour c)
{
    std::reverse(c.begin(), c.end());
    return c;
}

} // namespace

TEST_F(KestrelTest, WeldsOfRealLettersComeOutAsAPlainClipperRun)
{
    const std::string text = "Quorvinx signs: BOLD 0123456789 & @ % aegg WAVE";
    int fonts = 0;
    for (const char* font : { "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
             "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
             "/usr/share/fonts/opentype/urw-base35/C059-Roman.otf" }) {
        if (!std::filesystem::exists(font))
            continue;
        ++fonts;
        std::vector<std::vector<CurvedContour>> curved;
        const std::vector<Letter> letters = Letters(font, text, &curved);
        ASSERT_GT(letters.size(), 30u) << font;
        // The same letters as a glyph may hold them otherwise: every contour wound the other way;
        // each letter over itself moved a little (its contours cross: the overlaps are holes);
        // a letter's contours beside a square that touches one of them at a corner.
        std::vector<Letter> reversed, doubled, touching;
        for (const Letter& letter : letters) {
            Letter r, d = letter;
            for (const Contour& c : letter) {
                r.push_back(Reversed(c));
                Contour moved = c;
                for (FloatPoint& p : moved)
                    p = { p.x + 0.31f, p.y + 0.17f };
                d.push_back(moved);
            }
            reversed.push_back(r);
            doubled.push_back(d);
            Letter t = letter;
            const FloatPoint corner = letter.front().front();
            t.push_back({ corner, { corner.x + 1, corner.y }, { corner.x + 1, corner.y - 1 },
                { corner.x, corner.y - 1 } });
            touching.push_back(t);
        }
        const std::pair<const char*, const std::vector<Letter>*> sets[] = { { "as drawn", &letters },
            { "wound back", &reversed }, { "over itself", &doubled }, { "touching", &touching } };
        for (const auto& [name, set] : sets) {
            SCOPED_TRACE(std::string(font) + ", " + name);
            ExpectAsPlainClipper(m_lib, *set, OnGrid(*set));
        }
        SCOPED_TRACE(std::string(font) + ", cubics");
        ExpectAsPlainClipper(m_lib, curved, OnGrid(curved));
    }
    ASSERT_GT(fonts, 0) << "fonts-dejavu-core is needed";
}

// Small polygons on a coarse grid, where edges of a glyph often run along each other, share
// corners, turn back on themselves or nest: every exact decision of the library's check is put
// to the test against the plain run.
TEST_F(KestrelTest, WeldsOfPolygonsOnACoarseGridComeOutAsAPlainClipperRun)
{
    std::mt19937 random(37);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::vector<Letter> glyphs;
    for (int g = 0; g < 400; ++g) {
        const float x = (g % 20) * 3.0f, y = (g / 20) * 3.0f;
        Letter letter;
        const int contours = 1 + pick(3);
        for (int c = 0; c < contours; ++c) {
            Contour contour;
            if (pick(2) == 0) {
                // A square, nested in the glyph's others or beside them, either way round.
                const float inset = 0.5f * pick(4), side = 4 - 2 * inset;
                contour = { { x + inset, y + inset }, { x + inset + side, y + inset },
                    { x + inset + side, y + inset + side }, { x + inset, y + inset + side } };
                if (side <= 0)
                    continue;
                if (pick(2) == 0)
                    contour = Reversed(contour);
            } else {
                for (int k = 3 + pick(4); k > 0; --k)
                    contour.push_back({ x + 0.5f * pick(9), y + 0.5f * pick(9) });
            }
            letter.push_back(contour);
        }
        if (!letter.empty())
            glyphs.push_back(letter);
    }
    ExpectAsPlainClipper(m_lib, glyphs, OnGrid(glyphs));
    // And each glyph welded alone to a far square: nothing of it may merge with its neighbours.
    for (size_t g = 0; g < glyphs.size(); g += 7) {
        SCOPED_TRACE(g);
        const std::vector<Letter> pair { glyphs[g], { Square(500, 500, 1) } };
        ExpectAsPlainClipper(m_lib, pair, OnGrid(pair));
    }
}
