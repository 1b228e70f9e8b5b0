// A Text block of 10,000 mixed Latin and GB2312 characters made, laid out by the straight layout
// and turned into one outline path (glyphs fetched through the system-font list, placed in their
// cells), next to FreeType alone loading the same glyphs at the same em and decomposing them
// (the floor the text stands on). The repetitions run in random order, and the end of the run
// prints ours / FreeType from the median CPU times.
//
//   build/bench/bench_bench_text                (5 repetitions of each by default)
//   build/bench/bench_bench_text --benchmark_repetitions=9

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/OutlinePath.h"
#include "platform/CodePage.h"
#include "platform/SystemFonts.h"
#include "text/CharBox.h"
#include "text/Language.h"
#include "text/TextAttr.h"
#include "text/TextSeg.h"
#include "text/WinFontList.h"

namespace {

constexpr int kLatinCharset = 0;
constexpr int kGbCharset = 134;
constexpr int kCharacters = 10000;
// The em FreeType loads at: the font list's cell at zoom 100.
constexpr int kEm = 1024;
const std::string kLatinFace = "DejaVu Sans";
const std::string kGbFace = "WenQuanYi Micro Hei";
constexpr const char* kOurs = "TextLaidOutAndOutlined";
constexpr const char* kReference = "FreeTypeLoadedAndDecomposed";

struct Character {
    int charset;
    uint16_t code;
    char32_t unicode;
};

// Alternating printable ASCII and the GB2312 level-1 hanzi (rows B0 to D6), a line end after
// every 60 characters.
std::vector<Character> MixedText()
{
    std::vector<Character> text;
    const unsigned gbPage = CodePageFromCharset(kGbCharset);
    int latin = 0, hanzi = 0;
    for (int i = 0; i < kCharacters; ++i) {
        if (i % 60 == 59) {
            text.push_back({ kLatinCharset, 13, 0 });
        } else if (i % 2 == 0) {
            const uint16_t code = static_cast<uint16_t>(0x21 + latin++ % 94);
            text.push_back({ kLatinCharset, code, static_cast<char32_t>(code) });
        } else {
            const int n = hanzi++ % (39 * 94);
            const uint16_t code = static_cast<uint16_t>(((0xB0 + n / 94) << 8) | (0xA1 + n % 94));
            text.push_back({ kGbCharset, code, CharCodeToUnicode(gbPage, code) });
        }
    }
    return text;
}

// The program's language table with the two languages, and the system's fonts listed; the
// attributes name the two faces. False when a face is missing.
bool PrepareFonts(CTextAttr& attr)
{
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "qvx-bench-text";
    std::filesystem::create_directories(home);
    std::ofstream(home / "QUORVINX.INI")
        << "[LANGUAGE0]\nID=0\nNAME=English\n[LANGUAGE1]\nID=134\nNAME=Chinese GB\n";
    setenv("QUORVINX_HOME", home.c_str(), 1);
    g_Language.LoadFromIni();
    g_WinFontList.EnumerateFonts();
    const int latin = g_WinFontList.GetCatalog().FindFont(0, 0, kLatinFace);
    const int gb = g_WinFontList.GetCatalog().FindFont(1, 0, kGbFace);
    if (latin < 0 || gb < 0)
        return false;
    attr.m_Width = 10;
    attr.m_Height = 10;
    attr.m_FontId[0] = static_cast<uint16_t>(latin);
    attr.m_FontId[1] = static_cast<uint16_t>(gb);
    return true;
}

void BM_Ours(benchmark::State& state)
{
    const std::vector<Character> text = MixedText();
    CTextAttr attr;
    if (!PrepareFonts(attr)) {
        state.SkipWithError("fonts-dejavu-core and fonts-wqy-microhei are needed");
        return;
    }
    int64_t points = 0;
    for (auto _ : state) {
        // A new text each time: its characters fetch their glyphs afresh.
        CTextSeg seg(0, 0, 0, 1200, 0);
        for (const Character& c : text)
            seg.Boxes().Add(new CCharBox(c.charset, c.code, attr));
        seg.Relayout(nullptr, 0);
        std::unique_ptr<COutlinePath> outline = seg.GetOutline(nullptr, nullptr);
        points = outline ? outline->Count() : 0;
        benchmark::DoNotOptimize(points);
    }
    state.counters["points"] = static_cast<double>(points);
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

struct Decomposed {
    int64_t steps = 0;
    FT_Pos sum = 0;
};

int MoveTo(const FT_Vector* to, void* user)
{
    auto* d = static_cast<Decomposed*>(user);
    ++d->steps;
    d->sum += to->x + to->y;
    return 0;
}

int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* d = static_cast<Decomposed*>(user);
    d->steps += 2;
    d->sum += control->x + to->y;
    return 0;
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    auto* d = static_cast<Decomposed*>(user);
    d->steps += 3;
    d->sum += c1->x + c2->y + to->x;
    return 0;
}

void BM_FreeType(benchmark::State& state)
{
    const std::vector<Character> text = MixedText();
    std::string latinFile, gbFile;
    int latinIndex = 0, gbIndex = 0;
    FT_Library library = nullptr;
    FT_Face latin = nullptr, gb = nullptr;
    if (!FindSystemFontFile(kLatinCharset, kLatinFace, latinFile, latinIndex)
        || !FindSystemFontFile(kGbCharset, kGbFace, gbFile, gbIndex) || FT_Init_FreeType(&library)
        || FT_New_Face(library, latinFile.c_str(), latinIndex, &latin)
        || FT_New_Face(library, gbFile.c_str(), gbIndex, &gb) || FT_Set_Pixel_Sizes(latin, 0, kEm)
        || FT_Set_Pixel_Sizes(gb, 0, kEm)) {
        state.SkipWithError("fonts-dejavu-core and fonts-wqy-microhei are needed");
        return;
    }
    FT_Outline_Funcs funcs {};
    funcs.move_to = MoveTo;
    funcs.line_to = MoveTo;
    funcs.conic_to = ConicTo;
    funcs.cubic_to = CubicTo;
    Decomposed decomposed;
    for (auto _ : state) {
        decomposed = Decomposed {};
        for (const Character& c : text) {
            if (c.code == 13)
                continue;
            FT_Face face = c.charset == kGbCharset ? gb : latin;
            const FT_UInt glyph = FT_Get_Char_Index(face, c.unicode);
            if (glyph && !FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP))
                FT_Outline_Decompose(&face->glyph->outline, &funcs, &decomposed);
        }
        benchmark::DoNotOptimize(decomposed.sum);
    }
    FT_Done_Face(gb);
    FT_Done_Face(latin);
    FT_Done_FreeType(library);
    state.counters["points"] = static_cast<double>(decomposed.steps);
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

// The console report, and the median CPU time of each benchmark kept for the ratio (the single
// run's when there are no repetitions).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && run.repetitions <= 1))
                m_times[run.run_name.function_name] = run.GetAdjustedCPUTime();
        }
    }

    void PrintRatio() const
    {
        const auto ours = m_times.find(kOurs);
        const auto reference = m_times.find(kReference);
        if (ours == m_times.end() || reference == m_times.end() || reference->second <= 0)
            return;
        std::printf("\nours / FreeType (median CPU time, %d characters): %.2f ms / %.2f ms = %.2f\n",
            kCharacters, ours->second, reference->second, ours->second / reference->second);
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    // Repetitions in random order unless the command line says otherwise: the machine is shared
    // and noisy, and a burst of load should not land on one side of the ratio only.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    auto given = [&](const char* flag) {
        for (int i = 1; i < argc; ++i)
            if (std::string(argv[i]).rfind(flag, 0) == 0)
                return true;
        return false;
    };
    if (!given("--benchmark_repetitions"))
        args.insert(args.begin() + 1, repetitions.data());
    if (!given("--benchmark_enable_random_interleaving"))
        args.insert(args.begin() + 1, interleaving.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::RegisterBenchmark(kOurs, BM_Ours)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(kReference, BM_FreeType)->Unit(benchmark::kMillisecond);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio();
    benchmark::Shutdown();
    return 0;
}
