// Repainting Glyph blocks of 100 outline points each on a 1600 x 1600 image, beside the bare
// cost of the same work in Qt: one painter building and stroking a path per block from the same
// points mapped to pixels. Sizes are outline points (10^4, 10^5, 10^6); BM_Repaint's "ratio" is
// ours over the reference run in the same iterations.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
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

// The reference: the blocks' points as flat lists, mapped and truncated to pixels, built into
// the paths the program strokes (moves, lines and cubics; a line of no length left out, a cubic
// within less than 3 pixels drawn as a line) and stroked with a one-pixel pen, each time.
using PointLists = std::vector<std::vector<OutlinePoint>>;

PointLists ListsOf(const std::vector<std::unique_ptr<CGlyphSeg>>& blocks)
{
    PointLists lists;
    for (const auto& b : blocks)
        lists.emplace_back(b->Points(), b->Points() + b->Count());
    return lists;
}

void ReferencePass(QImage& image, const PointLists& lists)
{
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::NoBrush);
    auto pixel = [](const OutlinePoint& r) {
        return QPoint(static_cast<int>(r.x * kScale), static_cast<int>(r.y * kScale));
    };
    for (const auto& list : lists) {
        QPainterPath path;
        QPoint last;
        for (size_t i = 0; i < list.size() && list[i].flag != OF_END; ++i) {
            const OutlinePoint& r = list[i];
            if (!IsOnCurve(r.flag))
                continue;
            const QPoint q = pixel(r);
            if (r.flag & OF_START) {
                path.moveTo(q);
            } else if (i >= 3 && !IsOnCurve(list[i - 1].flag)) {
                const QPoint c1 = pixel(list[i - 2]), c2 = pixel(list[i - 1]);
                const int extent = std::max({ last.x(), c1.x(), c2.x(), q.x() })
                    - std::min({ last.x(), c1.x(), c2.x(), q.x() })
                    + std::max({ last.y(), c1.y(), c2.y(), q.y() })
                    - std::min({ last.y(), c1.y(), c2.y(), q.y() });
                if (extent >= 3)
                    path.cubicTo(c1, c2, q);
                else if (extent > 0)
                    path.lineTo(q);
            } else if (q != last) {
                path.lineTo(q);
            }
            last = q;
        }
        p.drawPath(path);
    }
}

double SecondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RepaintReference(benchmark::State& state)
{
    const PointLists lists = ListsOf(Blocks(state.range(0)));
    QImage image(kSide, kSide, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (auto _ : state)
        ReferencePass(image, lists);
}

// Ours, timed (manual time), with the reference run beside it in every iteration: the ratio
// pairs runs made under the same load. same_pixels tells whether both drew the same image.
void BM_Repaint(benchmark::State& state)
{
    const auto& blocks = Blocks(state.range(0));
    const PointLists lists = ListsOf(blocks);
    Bitmap target(kSide, kSide);
    QImage image(kSide, kSide, QImage::Format_RGB32);
    image.fill(Qt::white);
    const CMatrix view(kScale, 0, 0, kScale, 0, 0);
    double ours = 0, reference = 0;
    for (auto _ : state) {
        reference += SecondsOf([&] { ReferencePass(image, lists); });
        const double seconds = SecondsOf([&] {
            DeviceContext dc(target);
            for (const auto& b : blocks)
                b->Draw(dc, &view, nullptr);
        });
        ours += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["reference_ms"] = 1000 * reference / static_cast<double>(state.iterations());
    state.counters["ratio"] = ours / reference;
    state.counters["same_pixels"] = target.Image() == image ? 1 : 0;
}

} // namespace

BENCHMARK(BM_RepaintReference)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Repaint)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
