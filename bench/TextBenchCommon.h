#pragma once
// What the two text benchmarks share: the mixed Latin and GB2312 text, FreeType alone loading
// the same glyphs at the program's em and decomposing them (the floor text stands on), and a
// main that runs ours and the reference in random order and prints ours / FreeType per size.

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/CodePage.h"
#include "platform/SystemFonts.h"

namespace textbench {

constexpr int kLatinCharset = 0;
constexpr int kGbCharset = 134;
// The em both sides load glyphs at: the font list's cell at zoom 100.
constexpr int kEm = 1024;
inline const std::string kLatinFace = "DejaVu Sans";
inline const std::string kGbFace = "WenQuanYi Micro Hei";
inline constexpr const char* kMissingFonts = "fonts-dejavu-core and fonts-wqy-microhei are needed";

struct Character {
    int charset;
    uint16_t code;
    char32_t unicode;
};

// Alternating printable ASCII and the GB2312 level-1 hanzi (rows B0 to D6); with lineEvery, a
// line end (code 13) in place of every lineEvery-th character.
inline std::vector<Character> MixedText(int64_t count, int lineEvery = 0)
{
    std::vector<Character> text;
    text.reserve(static_cast<size_t>(count));
    const unsigned gbPage = CodePageFromCharset(kGbCharset);
    int latin = 0, hanzi = 0;
    for (int64_t i = 0; i < count; ++i) {
        if (lineEvery > 0 && i % lineEvery == lineEvery - 1) {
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

// The reference: FreeType loading each glyph unhinted at the em and decomposing its outline
// into callbacks that only count and sum, so that nothing is optimised away.
class FreeTypeReference {
public:
    FreeTypeReference()
    {
        std::string latinFile, gbFile;
        int latinIndex = 0, gbIndex = 0;
        m_ok = FindSystemFontFile(kLatinCharset, kLatinFace, latinFile, latinIndex)
            && FindSystemFontFile(kGbCharset, kGbFace, gbFile, gbIndex) && !FT_Init_FreeType(&m_library)
            && !FT_New_Face(m_library, latinFile.c_str(), latinIndex, &m_latin)
            && !FT_New_Face(m_library, gbFile.c_str(), gbIndex, &m_gb) && !FT_Set_Pixel_Sizes(m_latin, 0, kEm)
            && !FT_Set_Pixel_Sizes(m_gb, 0, kEm);
        m_funcs.move_to = MoveTo;
        m_funcs.line_to = MoveTo;
        m_funcs.conic_to = ConicTo;
        m_funcs.cubic_to = CubicTo;
    }
    ~FreeTypeReference()
    {
        if (m_gb)
            FT_Done_Face(m_gb);
        if (m_latin)
            FT_Done_Face(m_latin);
        if (m_library)
            FT_Done_FreeType(m_library);
    }
    FreeTypeReference(const FreeTypeReference&) = delete;
    FreeTypeReference& operator=(const FreeTypeReference&) = delete;

    bool Ok() const { return m_ok; }

    // Loads and decomposes every character but line ends; returns the outline steps seen.
    int64_t Decompose(const std::vector<Character>& text)
    {
        Sums sums;
        for (const Character& c : text) {
            if (c.code == 13)
                continue;
            FT_Face face = c.charset == kGbCharset ? m_gb : m_latin;
            const FT_UInt glyph = FT_Get_Char_Index(face, c.unicode);
            if (glyph && !FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP))
                FT_Outline_Decompose(&face->glyph->outline, &m_funcs, &sums);
        }
        benchmark::DoNotOptimize(sums.sum);
        return sums.steps;
    }

private:
    struct Sums {
        int64_t steps = 0;
        FT_Pos sum = 0;
    };
    static int MoveTo(const FT_Vector* to, void* user)
    {
        auto* d = static_cast<Sums*>(user);
        ++d->steps;
        d->sum += to->x + to->y;
        return 0;
    }
    static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user)
    {
        auto* d = static_cast<Sums*>(user);
        d->steps += 2;
        d->sum += control->x + to->y;
        return 0;
    }
    static int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
    {
        auto* d = static_cast<Sums*>(user);
        d->steps += 3;
        d->sum += c1->x + c2->y + to->x;
        return 0;
    }

    bool m_ok = false;
    FT_Library m_library = nullptr;
    FT_Face m_latin = nullptr;
    FT_Face m_gb = nullptr;
    FT_Outline_Funcs m_funcs {};
};

// The console report, and the median CPU time of each benchmark and size kept for the ratios
// (the single run's when there are no repetitions).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter(std::string ours, std::string reference)
        : m_ours(std::move(ours))
        , m_reference(std::move(reference))
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && run.repetitions <= 1))
                m_times[{ run.run_name.args, run.run_name.function_name }] = run.GetAdjustedCPUTime();
        }
    }

    // One line per size; sizeLabel names a benchmark without arguments.
    void PrintRatios(const std::string& sizeLabel) const
    {
        std::printf("\nours / FreeType (median CPU time):\n");
        for (const auto& [key, ours] : m_times) {
            if (key.second != m_ours)
                continue;
            auto reference = m_times.find({ key.first, m_reference });
            if (reference == m_times.end() || reference->second <= 0)
                continue;
            std::printf("  %10s characters: %9.2f ms / %9.2f ms = %.2f\n",
                key.first.empty() ? sizeLabel.c_str() : key.first.c_str(), ours, reference->second,
                ours / reference->second);
        }
    }

private:
    std::string m_ours, m_reference;
    std::map<std::pair<std::string, std::string>, double> m_times;
};

// Runs the benchmarks that registerAll registers, their repetitions in random order unless the
// command line says otherwise (the machine is shared and noisy, and a burst of load should not
// land on one side of a ratio only), then prints the ratios.
inline int RunComparison(int argc, char** argv, const char* ours, const char* reference,
    const std::string& sizeLabel, const std::function<void()>& registerAll)
{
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
    registerAll();
    RatioReporter reporter(ours, reference);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios(sizeLabel);
    benchmark::Shutdown();
    return 0;
}

} // namespace textbench
