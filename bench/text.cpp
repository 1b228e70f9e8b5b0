// Glyph outlines for text: mixed Latin and CJK characters through the system-font list (face
// look-up, code page, FreeType outline, conversion to the 1024-unit cell), next to FreeType
// alone loading the same glyphs scaled to the same em and decomposing their outlines (the floor
// the list stands on). Both run at 10^4, 10^5 and 10^6 characters, their repetitions in random
// order, and the end of the run prints ours / FreeType per size from the median CPU times.
//
//   build/bench/bench_text                      (5 repetitions of each by default)
//   build/bench/bench_text --benchmark_repetitions=9

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "model/OutlinePath.h"
#include "platform/CodePage.h"
#include "platform/SystemFonts.h"
#include "text/WinFontList.h"

namespace {

constexpr int kLatinCharset = 0;
constexpr int kGbCharset = 134;
// The em both sides load glyphs at: the list's cell at zoom 100.
constexpr int kEm = 1024;
const std::string kLatinFace = "DejaVu Sans";
const std::string kGbFace = "WenQuanYi Micro Hei";
constexpr const char* kOurs = "OutlinesThroughTheFontList";
constexpr const char* kReference = "FreeTypeScaledAndDecomposed";

struct Character {
    int charset;
    uint16_t code;
    char32_t unicode;
};

// Alternating printable ASCII and the GB2312 level-1 hanzi (rows B0 to D6).
std::vector<Character> MixedText(int64_t count)
{
    std::vector<Character> text;
    text.reserve(static_cast<size_t>(count));
    const unsigned gbPage = CodePageFromCharset(kGbCharset);
    int latin = 0, hanzi = 0;
    for (int64_t i = 0; i < count; ++i) {
        if (i % 2 == 0) {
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

void BM_Ours(benchmark::State& state)
{
    const std::vector<Character> text = MixedText(state.range(0));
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
        benchmark::DoNotOptimize(points);
    }
    state.counters["points"] = static_cast<double>(points);
    state.SetItemsProcessed(state.iterations() * state.range(0));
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
    const std::vector<Character> text = MixedText(state.range(0));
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
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The console report, and the median CPU time of each benchmark and size kept for the ratios
// (the single run's when there are no repetitions).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!median && !(run.run_type == Run::RT_Iteration && run.repetitions <= 1))
                continue;
            const std::string& name = run.run_name.function_name;
            const std::string size = run.run_name.args;
            m_times[{ size, name }] = run.GetAdjustedCPUTime();
        }
    }

    void PrintRatios() const
    {
        std::printf("\nours / FreeType (median CPU time):\n");
        for (const auto& [key, ours] : m_times) {
            if (key.second != kOurs)
                continue;
            auto reference = m_times.find({ key.first, kReference });
            if (reference == m_times.end() || reference->second <= 0)
                continue;
            std::printf("  %10s characters: %9.2f ms / %9.2f ms = %.2f\n", key.first.c_str(), ours,
                reference->second, ours / reference->second);
        }
    }

private:
    std::map<std::pair<std::string, std::string>, double> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    // Repetitions in random order unless the command line says otherwise: the machine is shared
    // and noisy, and a burst of load should not land on one side of a ratio only.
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
    // Interleaved by size, so that a change of load hits both sides of a ratio alike.
    for (int64_t size : { 10000, 100000, 1000000 }) {
        benchmark::RegisterBenchmark(kOurs, BM_Ours)->Arg(size)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(kReference, BM_FreeType)->Arg(size)->Unit(benchmark::kMillisecond);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
