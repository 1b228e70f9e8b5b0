// A Text block of mixed Latin and GB2312 characters (10^4, 10^5 and 10^6 of them) made, laid out
// by the straight layout and turned into one outline path (glyphs fetched through the system-font list, placed in their
// cells), next to FreeType alone loading the same glyphs at the same em and decomposing them
// (the floor the text stands on). The repetitions run in random order, and the end of the run
// prints ours / FreeType per size from the median CPU times.
//
//   build/bench/bench_bench_text                (5 repetitions of each by default)
//   build/bench/bench_bench_text --benchmark_repetitions=9

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/TextBenchCommon.h"
#include "model/OutlinePath.h"
#include "text/CharBox.h"
#include "text/Language.h"
#include "text/TextAttr.h"
#include "text/TextSeg.h"
#include "text/WinFontList.h"

namespace {

using namespace textbench;

constexpr const char* kOurs = "TextLaidOutAndOutlined";
constexpr const char* kReference = "FreeTypeLoadedAndDecomposed";

// A line end after every 60 characters.
std::vector<Character> MixedText(int64_t characters)
{
    return textbench::MixedText(characters, 60);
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
    const std::vector<Character> text = MixedText(state.range(0));
    CTextAttr attr;
    if (!PrepareFonts(attr)) {
        state.SkipWithError(kMissingFonts);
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
