// Speed of opening a palette file of 60,000 colours (names and the first palette's colours),
// next to parsing the same file's text alone.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/PaletteManager.h"
#include "platform/FileStream.h"
#include "platform/IniDocument.h"

namespace {

constexpr int kColors = 60000;

std::string& PalettePath()
{
    static std::string path;
    return path;
}

std::string PaletteText()
{
    std::string text = "[PALETTE]\nPAL0=PAL0\nPAL1=PAL1\n[PAL0]\nPalName=Large\n";
    for (int n = 0; n < kColors; ++n)
        text += "Color" + std::to_string(16 + n) + "=" + std::to_string(n & 0xFF) + ","
            + std::to_string((n >> 8) & 0xFF) + ",7\n";
    text += "[PAL1]\nPalName=Small\nColor16=1,2,3\n";
    return text;
}

void BM_OpenLargePalette(benchmark::State& state)
{
    for (auto _ : state) {
        // A fresh read each time: the settings cache would otherwise keep the parsed file.
        IniFileCache::Clear();
        CPaletteManager manager(PalettePath());
        benchmark::DoNotOptimize(manager.GetColorCount());
        if (manager.GetColorCount() != CPaletteManager::FixedColorCount + kColors)
            state.SkipWithError("the palette did not read whole");
    }
    state.counters["colours"] = kColors;
}
BENCHMARK(BM_OpenLargePalette)->Unit(benchmark::kMillisecond);

void BM_ParsePaletteText(benchmark::State& state)
{
    const std::string text = PaletteText();
    for (auto _ : state) {
        IniDocument doc;
        doc.Parse(text);
        benchmark::DoNotOptimize(doc.Empty());
    }
}
BENCHMARK(BM_ParsePaletteText)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Settings and files go to a folder of the run's own.
    std::string pattern = (std::filesystem::temp_directory_path() / "qvx-bench-palette-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return 1;
    setenv("QUORVINX_HOME", pattern.c_str(), 1);
    setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
    PalettePath() = pattern + "/PALETTE.INI";
    const std::string text = PaletteText();
    if (!WriteWholeFileAtomically(PalettePath(), text.data(), text.size()))
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(pattern);
    return 0;
}
