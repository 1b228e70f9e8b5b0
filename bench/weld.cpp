// Speed of the transform library's weld: N overlapping letter outlines (an "O" of two round
// contours beside an "I" bar, in rows whose letters overlap their neighbours) welded into one
// outline through dllWeld, beside a bare Clipper union of the same flattened polygons (the
// reference: no records, no reading, no writing, the polygons ready and oriented). Each
// iteration runs the weld and then the union, so that both see the same load; the counters give
// the medians of both (processor time of the thread and time on the wall) and their ratios. Run
// with --benchmark_repetitions=5, pinned to one core. BM_WeldOfOneGlyphBesideUnion welds letters
// apart that lie all in one glyph, as a line of text made one outline hands them over.

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <clipper.hpp>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/BenchStats.h"
#include "model/GlyphSeg.h"
#include "model/GroupSeg.h"
#include "platform/HandleTable.h"
#include "platform/PluginHost.h"
#include "plugin/KestrelApi.h"

namespace {

namespace cl = ClipperLib;

// The library's grid and chord tolerance (components/kestrel/README.md).
constexpr double kScale = 10000;
constexpr double kChordTolerance = 0.005;

struct Cubic {
    FloatPoint p[4];
};

// How the letters lie: in rows of 50 letters of 10 mm, this far apart (7: each overlaps its
// neighbours), in a group of glyphs or all in one glyph (as a line of text made one outline).
struct Layout {
    float pitch = 7;
    bool oneGlyph = false;
};

// One letter's contours as cubics: an "O" (outer circle, inner circle) or an "I" (a bar, its
// sides as straight cubics).
std::vector<std::vector<Cubic>> Letter(int index, const Layout& layout)
{
    const float x = (index % 50) * layout.pitch, y = (index / 50) * 12.0f;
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

void AddLetter(CGlyphSeg& glyph, int index, const Layout& layout)
{
    for (const auto& contour : Letter(index, layout)) {
        glyph.AddPoint(contour[0].p[0].x, contour[0].p[0].y, OF_MOVE);
        for (size_t i = 0; i < contour.size(); ++i) {
            glyph.AddPoint(contour[i].p[1].x, contour[i].p[1].y, OF_CONTROL);
            glyph.AddPoint(contour[i].p[2].x, contour[i].p[2].y, OF_CONTROL);
            glyph.AddPoint(
                contour[i].p[3].x, contour[i].p[3].y, i + 1 == contour.size() ? OF_CLOSE_POINT : OF_ONCURVE);
        }
    }
}

// Letters from first up to end in one glyph.
std::unique_ptr<CGlyphSeg> LetterGlyph(int first, int end, const Layout& layout)
{
    auto glyph = std::make_unique<CGlyphSeg>();
    for (int i = first; i < end; ++i)
        AddLetter(*glyph, i, layout);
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
    Operands(int letters, const Layout& layout)
    {
        CGroupSeg group;
        if (layout.oneGlyph) {
            group.AddChild(LetterGlyph(0, letters - 1, layout));
        } else {
            for (int i = 0; i < letters - 1; ++i)
                group.AddChild(LetterGlyph(i, i + 1, layout));
        }
        auto last = LetterGlyph(letters - 1, letters, layout);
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

// The reference's input: the letters' flattened polygons, inner contours wound against the
// outer ones.
cl::Paths Polygons(int letters, const Layout& layout)
{
    cl::Paths polygons;
    for (int i = 0; i < letters; ++i) {
        for (const auto& contour : Letter(i, layout)) {
            cl::Path path { { std::llround(contour[0].p[0].x * kScale),
                std::llround(contour[0].p[0].y * kScale) } };
            for (const Cubic& c : contour)
                Flatten(c.p, 0, path);
            polygons.push_back(std::move(path));
        }
    }
    return polygons;
}

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Ours (dllWeld of the letters' records) and then the reference (one Clipper union of the same
// polygons, non-zero) in every iteration.
void WeldBesideUnion(benchmark::State& state, const Layout& layout)
{
    static Library library;
    if (!library.weld) {
        state.SkipWithError("libkestrel.so not loaded");
        return;
    }
    const int letters = static_cast<int>(state.range(0));
    Operands operands(letters, layout);
    const cl::Paths polygons = Polygons(letters, layout);
    // One untimed weld first: both sides then work in a heap already grown.
    if (const uint32_t result = library.weld(&operands.a, &operands.b))
        GlobalMemoryHandles().Free(result);
    std::vector<double> ours, reference, oursCpu, referenceCpu;
    for (auto _ : state) {
        const double cpuStart = ThreadSeconds(), start = Now();
        const uint32_t result = library.weld(&operands.a, &operands.b);
        const double cpuWeldEnd = ThreadSeconds(), weldEnd = Now();
        if (!result) {
            state.SkipWithError("no weld result");
            break;
        }
        GlobalMemoryHandles().Free(result);
        const double cpuFreed = ThreadSeconds(), freed = Now();
        {
            // Its clipper and result are let go inside the timing, as ours are.
            cl::Clipper clipper;
            clipper.AddPaths(polygons, cl::ptSubject, true);
            cl::Paths united;
            clipper.Execute(cl::ctUnion, united, cl::pftNonZero, cl::pftNonZero);
            benchmark::DoNotOptimize(united.data());
        }
        const double cpuUnionEnd = ThreadSeconds(), unionEnd = Now();
        ours.push_back(weldEnd - start);
        oursCpu.push_back(cpuWeldEnd - cpuStart);
        reference.push_back(unionEnd - freed);
        referenceCpu.push_back(cpuUnionEnd - cpuFreed);
        state.SetIterationTime(ours.back());
    }
    state.SetItemsProcessed(state.iterations() * letters);
    const double oursMedian = Median(ours), referenceMedian = Median(reference);
    const double oursCpuMedian = Median(oursCpu), referenceCpuMedian = Median(referenceCpu);
    state.counters["ours_cpu_ms"] = oursCpuMedian * 1e3;
    state.counters["union_cpu_ms"] = referenceCpuMedian * 1e3;
    state.counters["cpu_ratio"] = referenceCpuMedian > 0 ? oursCpuMedian / referenceCpuMedian : 0;
    state.counters["ratio"] = referenceMedian > 0 ? oursMedian / referenceMedian : 0;
}
void BM_WeldBesideUnion(benchmark::State& state)
{
    WeldBesideUnion(state, Layout {});
}
BENCHMARK(BM_WeldBesideUnion)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The letters apart, all in one glyph: what a line of text made one outline hands over. Each
// glyph is read even-odd on its own; here that is one reading of every contour at once.
void BM_WeldOfOneGlyphBesideUnion(benchmark::State& state)
{
    WeldBesideUnion(state, Layout { 14, true });
}
BENCHMARK(BM_WeldOfOneGlyphBesideUnion)->Arg(1000)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The heap keeps what it has grown to: tens of megabytes handed back to the system after
    // one side and taken again by the other would time this virtual machine's first touches of
    // fresh memory (some 10 to 30 microseconds a page) instead of the weld and the union.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
