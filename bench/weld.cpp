// Speed of the transform library's weld: 1,000 overlapping letter outlines (an "O" of two round
// contours beside an "I" bar, in rows whose letters overlap their neighbours) welded into one
// outline through dllWeld, beside a bare Clipper union of the same flattened polygons (the
// reference: no records, no reading, no writing, the polygons ready and oriented).

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <clipper.hpp>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "model/GlyphSeg.h"
#include "model/GroupSeg.h"
#include "platform/HandleTable.h"
#include "platform/PluginHost.h"
#include "plugin/KestrelApi.h"

namespace {

namespace cl = ClipperLib;

constexpr int kLetters = 1000;
// The library's grid and chord tolerance (components/kestrel/README.md).
constexpr double kScale = 10000;
constexpr double kChordTolerance = 0.005;

struct Cubic {
    FloatPoint p[4];
};

// One letter's contours as cubics: an "O" (outer circle, inner circle) or an "I" (a bar, its
// sides as straight cubics).
std::vector<std::vector<Cubic>> Letter(int index)
{
    const float x = (index % 50) * 7.0f, y = (index / 50) * 12.0f;
    std::vector<std::vector<Cubic>> contours;
    auto circle = [&](float cx, float cy, float r, bool reverse) {
        const float k = 0.5522847498f * r;
        std::vector<Cubic> c {
            { { { cx + r, cy }, { cx + r, cy + k }, { cx + k, cy + r }, { cx, cy + r } } },
            { { { cx, cy + r }, { cx - k, cy + r }, { cx - r, cy + k }, { cx - r, cy } } },
            { { { cx - r, cy }, { cx - r, cy - k }, { cx - k, cy - r }, { cx, cy - r } } },
            { { { cx, cy - r }, { cx + k, cy - r }, { cx + r, cy - k }, { cx + r, cy } } },
        };
        if (reverse) {
            std::vector<Cubic> r2;
            for (auto it = c.rbegin(); it != c.rend(); ++it)
                r2.push_back({ { it->p[3], it->p[2], it->p[1], it->p[0] } });
            c = r2;
        }
        contours.push_back(c);
    };
    if (index % 2 == 0) {
        circle(x + 5, y + 5, 5, false);
        circle(x + 5, y + 5, 3, true);
    } else {
        const FloatPoint q[4] = { { x + 3, y }, { x + 3, y + 10 }, { x + 6, y + 10 }, { x + 6, y } };
        std::vector<Cubic> bar;
        for (int i = 0; i < 4; ++i) {
            const FloatPoint a = q[i], b = q[(i + 1) % 4];
            bar.push_back({ { a, { a.x + (b.x - a.x) / 3, a.y + (b.y - a.y) / 3 },
                { a.x + 2 * (b.x - a.x) / 3, a.y + 2 * (b.y - a.y) / 3 }, b } });
        }
        contours.push_back(bar);
    }
    return contours;
}

std::unique_ptr<CGlyphSeg> LetterGlyph(int index)
{
    auto glyph = std::make_unique<CGlyphSeg>();
    for (const auto& contour : Letter(index)) {
        glyph->AddPoint(contour[0].p[0].x, contour[0].p[0].y, OF_MOVE);
        for (size_t i = 0; i < contour.size(); ++i) {
            glyph->AddPoint(contour[i].p[1].x, contour[i].p[1].y, OF_CONTROL);
            glyph->AddPoint(contour[i].p[2].x, contour[i].p[2].y, OF_CONTROL);
            glyph->AddPoint(
                contour[i].p[3].x, contour[i].p[3].y, i + 1 == contour.size() ? OF_CLOSE_POINT : OF_ONCURVE);
        }
    }
    glyph->AddEnd();
    return glyph;
}

// The same flattening as the library's: halves until both controls lie within the tolerance of
// the chord.
void Flatten(const FloatPoint (&c)[4], int depth, cl::Path& out)
{
    const double dx = c[3].x - c[0].x, dy = c[3].y - c[0].y, len = std::hypot(dx, dy);
    auto off = [&](const FloatPoint& p) {
        return len == 0 ? std::hypot(p.x - c[0].x, p.y - c[0].y)
                        : std::fabs((p.x - c[0].x) * dy - (p.y - c[0].y) * dx) / len;
    };
    if (depth >= 16 || (off(c[1]) <= kChordTolerance && off(c[2]) <= kChordTolerance)) {
        out.push_back({ std::llround(c[3].x * kScale), std::llround(c[3].y * kScale) });
        return;
    }
    auto mid = [](FloatPoint a, FloatPoint b) { return FloatPoint { (a.x + b.x) / 2, (a.y + b.y) / 2 }; };
    const FloatPoint a = mid(c[0], c[1]), b = mid(c[1], c[2]), d = mid(c[2], c[3]);
    const FloatPoint ab = mid(a, b), bd = mid(b, d), m = mid(ab, bd);
    const FloatPoint first[4] = { c[0], a, ab, m }, second[4] = { m, bd, d, c[3] };
    Flatten(first, depth + 1, out);
    Flatten(second, depth + 1, out);
}

struct Library {
    void* module = nullptr;
    KestrelBooleanFn weld = nullptr;
    Library()
    {
        module = dlopen(QVX_KESTREL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!module)
            std::fprintf(stderr, "bench_weld: %s\n", dlerror());
        else {
            ConnectProgramHost(module);
            weld = reinterpret_cast<KestrelBooleanFn>(dlsym(module, "dllWeld"));
        }
    }
    ~Library()
    {
        if (module)
            dlclose(module);
    }
};

// The letters as the Weld command hands them over: a group record (a) and one more letter (b).
struct Operands {
    SegRecordRef a {}, b {};
    Operands()
    {
        CGroupSeg group;
        for (int i = 0; i < kLetters - 1; ++i)
            group.AddChild(LetterGlyph(i));
        auto last = LetterGlyph(kLetters - 1);
        Fill(a, group);
        Fill(b, *last);
    }
    ~Operands()
    {
        GlobalMemoryHandles().Free(a.record);
        GlobalMemoryHandles().Free(b.record);
    }
    static void Fill(SegRecordRef& ref, CSeg& seg)
    {
        MemoryHandle record;
        ref.length = seg.WriteRecord(record);
        ref.record = GlobalMemoryHandles().Add(std::move(record));
    }
};

void BM_KestrelWeld(benchmark::State& state)
{
    static Library library;
    if (!library.weld) {
        state.SkipWithError("libkestrel.so not loaded");
        return;
    }
    Operands operands;
    for (auto _ : state) {
        const uint32_t result = library.weld(&operands.a, &operands.b);
        benchmark::DoNotOptimize(result);
        if (!result) {
            state.SkipWithError("no weld result");
            break;
        }
        GlobalMemoryHandles().Free(result);
    }
    state.SetItemsProcessed(state.iterations() * kLetters);
}
BENCHMARK(BM_KestrelWeld)->Unit(benchmark::kMillisecond);

// The reference: the letters' flattened polygons, inner contours wound against the outer ones,
// united by Clipper in one pass.
void BM_ClipperUnion(benchmark::State& state)
{
    cl::Paths polygons;
    for (int i = 0; i < kLetters; ++i) {
        for (const auto& contour : Letter(i)) {
            cl::Path path { { std::llround(contour[0].p[0].x * kScale),
                std::llround(contour[0].p[0].y * kScale) } };
            for (const Cubic& c : contour)
                Flatten(c.p, 0, path);
            polygons.push_back(std::move(path));
        }
    }
    size_t points = 0;
    for (auto _ : state) {
        cl::Clipper clipper;
        clipper.AddPaths(polygons, cl::ptSubject, true);
        cl::Paths result;
        clipper.Execute(cl::ctUnion, result, cl::pftNonZero, cl::pftNonZero);
        points = result.size();
        benchmark::DoNotOptimize(points);
    }
    state.SetItemsProcessed(state.iterations() * kLetters);
}
BENCHMARK(BM_ClipperUnion)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
