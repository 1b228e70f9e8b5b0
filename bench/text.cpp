// Glyph outlines for text: mixed Latin and CJK characters through the system-font list (face
// look-up, code page, FreeType outline, conversion to the 1024-unit cell), next to FreeType
// alone loading the same glyphs scaled to the same em and decomposing their outlines (the floor
// the list stands on). Both run at 10^4, 10^5 and 10^6 characters, their repetitions in random
// order, and the end of the run prints ours / FreeType per size from the median CPU times.
//
//   build/bench/bench_text                      (5 repetitions of each by default)
//   build/bench/bench_text --benchmark_repetitions=9

#include <memory>
#include <string>
#include <vector>

#include "bench/TextBenchCommon.h"
#include "model/OutlinePath.h"
#include "text/WinFontList.h"

namespace {

using namespace textbench;

constexpr const char* kOurs = "OutlinesThroughTheFontList";
constexpr const char* kReference = "FreeTypeScaledAndDecomposed";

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

void BM_FreeType(benchmark::State& state)
{
    const std::vector<Character> text = MixedText(state.range(0));
    FreeTypeReference reference;
    if (!reference.Ok()) {
        state.SkipWithError(kMissingFonts);
        return;
    }
    int64_t steps = 0;
    for (auto _ : state)
        steps = reference.Decompose(text);
    state.counters["points"] = static_cast<double>(steps);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

int main(int argc, char** argv)
{
    return RunComparison(argc, argv, kOurs, kReference, "", [] {
        // Interleaved by size, so that a change of load hits both sides of a ratio alike.
        for (int64_t size : { 10000, 100000, 1000000 }) {
            benchmark::RegisterBenchmark(kOurs, BM_Ours)->Arg(size)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(kReference, BM_FreeType)->Arg(size)->Unit(benchmark::kMillisecond);
        }
    });
}
