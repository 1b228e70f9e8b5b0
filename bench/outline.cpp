// Speed of the outline work that scales with the number of points: flattening to HP-GL (the
// PLT export and cutting) and the length of a contour (text on a path, cut lengths).

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "model/Bezier.h"
#include "model/OutlinePath.h"
#include "platform/FileStream.h"

namespace {

// About `points` records of text-like outline: a grid of closed round contours of radius 200
// plotter units (5 mm), each a move and eight cubic arcs of 45 degrees.
std::unique_ptr<COutlinePath> LargeOutline(int points)
{
    constexpr int kArcs = 8;
    constexpr int kRecordsPerContour = 1 + 3 * kArcs;
    const double step = 2 * 3.14159265358979 / kArcs;
    const double handle = 4.0 / 3 * std::tan(step / 4);
    auto p = std::make_unique<COutlinePath>();
    const int contours = points / kRecordsPerContour;
    for (int c = 0; c < contours; ++c) {
        const double cx = (c % 200) * 500.0, cy = (c / 200) * 500.0, r = 200;
        auto at = [&](double a, double radius, double turn) {
            return FloatPoint { static_cast<float>(cx + radius * std::cos(a) - turn * radius * std::sin(a)),
                static_cast<float>(cy + radius * std::sin(a) + turn * radius * std::cos(a)) };
        };
        const FloatPoint start = at(0, r, 0);
        p->AddPoint(start.x, start.y, OF_MOVE);
        for (int i = 0; i < kArcs; ++i) {
            const double a = i * step;
            const FloatPoint c1 = at(a, r, handle);
            const FloatPoint c2 = at(a + step, r, -handle);
            const FloatPoint end = at(a + step, r, 0);
            p->AddPoint(c1.x, c1.y, OF_CONTROL);
            p->AddPoint(c2.x, c2.y, OF_CONTROL);
            p->AddPoint(end.x, end.y, i + 1 == kArcs ? OF_CLOSE_POINT : OF_ONCURVE);
        }
    }
    p->AddEnd();
    return p;
}

void BM_HpglFlatten(benchmark::State& state)
{
    const auto path = LargeOutline(static_cast<int>(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        MemoryFile file;
        path->WriteHpglPath(file);
        bytes = file.Bytes().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * path->Count());
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_HpglFlatten)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The contour length as the Glyph block measures it: lines straight, cubics with 20 samples.
void BM_PathLength(benchmark::State& state)
{
    const auto path = LargeOutline(static_cast<int>(state.range(0)));
    const int saved = g_BezierTable.N;
    g_BezierTable.SetSteps(20);
    const OutlinePoint* pts = path->Points();
    for (auto _ : state) {
        float length = 0;
        FloatPoint last { 0, 0 };
        for (int32_t i = 0; i < path->Count() && pts[i].flag != OF_END; ++i) {
            const OutlinePoint& r = pts[i];
            if (!IsOnCurve(r.flag))
                continue;
            if (r.flag & OF_START) {
                last = { r.x, r.y };
                continue;
            }
            if (i >= 3 && IsControl(pts[i - 1].flag)) {
                const CBezier seg(
                    last, { pts[i - 2].x, pts[i - 2].y }, { pts[i - 1].x, pts[i - 1].y }, { r.x, r.y });
                length += seg.GetLength(20);
            } else {
                length += std::hypot(r.x - last.x, r.y - last.y);
            }
            last = { r.x, r.y };
        }
        benchmark::DoNotOptimize(length);
    }
    g_BezierTable.SetSteps(saved);
    state.SetItemsProcessed(state.iterations() * path->Count());
}
BENCHMARK(BM_PathLength)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_BuildOutline(benchmark::State& state)
{
    for (auto _ : state) {
        auto path = LargeOutline(static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(path->Count());
    }
}
BENCHMARK(BM_BuildOutline)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
