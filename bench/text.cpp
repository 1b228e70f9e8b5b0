// Glyph outlines for text: 10,000 mixed Latin and CJK characters through the system-font list
// (face look-up, FreeType outline, conversion to the 1024-unit cell), next to FreeType loading
// the same glyphs alone (the floor the list stands on).

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <string>
#include <vector>

#include "model/OutlinePath.h"
#include "platform/CodePage.h"
#include "platform/SystemFonts.h"
#include "text/WinFontList.h"

namespace {

constexpr int kCharacters = 10000;
constexpr int kLatinCharset = 0;
constexpr int kGbCharset = 134;
const std::string kLatinFace = "DejaVu Sans";
const std::string kGbFace = "WenQuanYi Micro Hei";

struct Character {
    int charset;
    uint16_t code;
    char32_t unicode;
};

// Alternating printable ASCII and the GB2312 level-1 hanzi (rows B0 to D6).
std::vector<Character> MixedText()
{
    std::vector<Character> text;
    text.reserve(kCharacters);
    const unsigned gbPage = CodePageFromCharset(kGbCharset);
    int latin = 0, hanzi = 0;
    for (int i = 0; i < kCharacters; ++i) {
        if (i % 2 == 0) {
            const uint16_t code = static_cast<uint16_t>(0x21 + latin++ % 94);
            text.push_back({kLatinCharset, code, static_cast<char32_t>(code)});
        } else {
            const int n = hanzi++ % (39 * 94);
            const uint16_t code = static_cast<uint16_t>(((0xB0 + n / 94) << 8) | (0xA1 + n % 94));
            text.push_back({kGbCharset, code, CharCodeToUnicode(gbPage, code)});
        }
    }
    return text;
}

void BM_OutlinesThroughTheFontList(benchmark::State& state)
{
    const std::vector<Character> text = MixedText();
    CWinFontList list;
    int64_t points = 0;
    for (auto _ : state) {
        points = 0;
        for (const Character& c : text) {
            const std::string& face = c.charset == kGbCharset ? kGbFace : kLatinFace;
            std::unique_ptr<COutlinePath> path = list.GetGlyphOutlineOfFace(c.charset, face, c.code, nullptr);
            if (path)
                points += path->Count();
        }
    }
    state.counters["points"] = static_cast<double>(points);
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_OutlinesThroughTheFontList)->Unit(benchmark::kMillisecond);

void BM_FreeTypeAlone(benchmark::State& state)
{
    const std::vector<Character> text = MixedText();
    std::string latinFile, gbFile;
    int latinIndex = 0, gbIndex = 0;
    FT_Library library = nullptr;
    FT_Face latin = nullptr, gb = nullptr;
    if (!FindSystemFontFile(kLatinCharset, kLatinFace, latinFile, latinIndex) ||
        !FindSystemFontFile(kGbCharset, kGbFace, gbFile, gbIndex) || FT_Init_FreeType(&library) ||
        FT_New_Face(library, latinFile.c_str(), latinIndex, &latin) ||
        FT_New_Face(library, gbFile.c_str(), gbIndex, &gb)) {
        state.SkipWithError("fonts-dejavu-core and fonts-wqy-microhei are needed");
        return;
    }
    int64_t points = 0;
    for (auto _ : state) {
        points = 0;
        for (const Character& c : text) {
            FT_Face face = c.charset == kGbCharset ? gb : latin;
            const FT_UInt glyph = FT_Get_Char_Index(face, c.unicode);
            if (glyph && !FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING))
                points += face->glyph->outline.n_points;
        }
    }
    FT_Done_Face(gb);
    FT_Done_Face(latin);
    FT_Done_FreeType(library);
    state.counters["points"] = static_cast<double>(points);
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_FreeTypeAlone)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
