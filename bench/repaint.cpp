// Repainting Glyph blocks of 100 outline points each on a 1600 x 1600 image, beside the bare
// cost of the same work in Qt: one painter building and stroking a path per block from the same
// points mapped to pixels. Sizes are outline points (10^4, 10^5, 10^6); "ratio" is ours over the
// reference of the same size in the same run (the reference runs first at each size).

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "model/GlyphSeg.h"
#include "platform/Bitmap.h"
#include "platform/DeviceContext.h"

namespace {

constexpr int kPointsPerBlock = 100;
constexpr int kSide = 1600;
constexpr float kScale = 5; // pixels per millimetre

// A star of 12 lines and 12 curves and a run of short lines: 100 records with the end record,
// in one of 320 x 320 cells of 1 mm.
void BuildGlyph(CGlyphSeg& glyph, int index)
{
    const float cx = static_cast<float>(index % 320) + 0.5f;
    const float cy = static_cast<float>(index / 320 % 320) + 0.5f;
    constexpr int kCorners = 24;
    glyph.AddPoint(cx + 0.45f, cy, OF_MOVE);
    for (int k = 1; k <= kCorners; ++k) {
        const float a = 6.2831853f * static_cast<float>(k) / kCorners;
        const float r = (k % 2) ? 0.25f : 0.45f;
        const float x = cx + r * std::cos(a);
        const float y = cy + r * std::sin(a);
        if (k % 2) {
            glyph.AddPoint(x, y, OF_ONCURVE);
        } else {
            glyph.AddPoint(cx + 0.3f * std::cos(a - 0.2f), cy + 0.3f * std::sin(a - 0.2f), OF_CONTROL);
            glyph.AddPoint(cx + 0.3f * std::cos(a - 0.1f), cy + 0.3f * std::sin(a - 0.1f), OF_CONTROL);
            glyph.AddPoint(x, y, k == kCorners ? OF_CLOSE_POINT : OF_ONCURVE);
        }
    }
    glyph.ReopenSubpath();
    for (int k = 1; k <= 49; ++k)
        glyph.AddPoint(cx + 0.45f - 0.002f * static_cast<float>(k), cy, OF_ONCURVE);
    glyph.CloseSubpath();
    glyph.AddEnd();
}

const std::vector<std::unique_ptr<CGlyphSeg>>& Blocks(int64_t points)
{
    static std::map<int64_t, std::vector<std::unique_ptr<CGlyphSeg>>> cache;
    auto& blocks = cache[points];
    if (blocks.empty())
        for (int64_t i = 0; i < points / kPointsPerBlock; ++i) {
            blocks.push_back(std::make_unique<CGlyphSeg>());
            BuildGlyph(*blocks.back(), static_cast<int>(i));
        }
    return blocks;
}

std::map<int64_t, double>& ReferenceTimes()
{
    static std::map<int64_t, double> times;
    return times;
}

void Report(benchmark::State& state, double seconds, bool reference)
{
    const double perIteration = seconds / static_cast<double>(state.iterations());
    if (reference) {
        ReferenceTimes()[state.range(0)] = perIteration;
    } else if (ReferenceTimes().count(state.range(0))) {
        state.counters["ratio"] = perIteration / ReferenceTimes()[state.range(0)];
    }
}

// The reference: the block's points as a flat list, mapped and truncated to pixels, built into
// a path of moves, lines and cubics and stroked with a one-pixel pen, each time.
void BM_RepaintReference(benchmark::State& state)
{
    const auto& blocks = Blocks(state.range(0));
    std::vector<std::vector<OutlinePoint>> lists;
    for (const auto& b : blocks)
        lists.emplace_back(b->Points(), b->Points() + b->Count());
    QImage image(kSide, kSide, QImage::Format_RGB32);
    image.fill(Qt::white);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(Qt::black, 0));
        p.setBrush(Qt::NoBrush);
        for (const auto& list : lists) {
            QPainterPath path;
            for (size_t i = 0; i < list.size() && list[i].flag != OF_END; ++i) {
                const OutlinePoint& r = list[i];
                if (!IsOnCurve(r.flag))
                    continue;
                const int x = static_cast<int>(r.x * kScale), y = static_cast<int>(r.y * kScale);
                if (r.flag & OF_START)
                    path.moveTo(x, y);
                else if (i >= 3 && !IsOnCurve(list[i - 1].flag))
                    path.cubicTo(static_cast<int>(list[i - 2].x * kScale),
                        static_cast<int>(list[i - 2].y * kScale), static_cast<int>(list[i - 1].x * kScale),
                        static_cast<int>(list[i - 1].y * kScale), x, y);
                else
                    path.lineTo(x, y);
            }
            p.drawPath(path);
        }
        p.end();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Report(state, seconds, true);
}

void BM_Repaint(benchmark::State& state)
{
    const auto& blocks = Blocks(state.range(0));
    Bitmap target(kSide, kSide);
    const CMatrix view(kScale, 0, 0, kScale, 0, 0);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            DeviceContext dc(target);
            for (const auto& b : blocks)
                b->Draw(dc, &view, nullptr);
        }
        benchmark::DoNotOptimize(target.Pixel(0, 0));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Report(state, seconds, false);
    state.counters["ink"] = static_cast<double>(target.CountPixelsNot(0xFFFFFF));
}

} // namespace

// Interleaved so that each size's reference has run before ours.
BENCHMARK(BM_RepaintReference)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Repaint)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintReference)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Repaint)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintReference)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Repaint)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
