// The design view repainting a 320 x 320 mm page of Glyph blocks of 100 outline points each,
// zoomed to fit a 1600 x 1600 client area: the whole view marked invalid and painted into its
// back buffer and onto the window (page, grid, blocks, guides). Beside it, the bare cost of
// the blocks in Qt: one painter building and stroking a path per block from the same points
// mapped through the view's matrix, on an image of the same size. Sizes are outline points
// (10^4, 10^5, 10^6); BM_ViewPaint's "ratio" is ours over the reference run in the same
// iterations.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "model/GlyphSeg.h"
#include "model/SegArray.h"
#include "platform/Bitmap.h"
#include "platform/CommandRouter.h"

namespace {

constexpr int kPointsPerBlock = 100;
constexpr int kSide = 1600;
constexpr float kPage = 320; // millimetres

// A star of 12 lines and 12 curves and a run of short lines: 100 records with the end record,
// in one of 320 x 320 cells of 1 mm.
std::unique_ptr<CGlyphSeg> NewGlyph(int index)
{
    auto glyph = std::make_unique<CGlyphSeg>();
    const float cx = static_cast<float>(index % 320) + 0.5f;
    const float cy = static_cast<float>(index / 320 % 320) + 0.5f;
    constexpr int kCorners = 24;
    glyph->AddPoint(cx + 0.45f, cy, OF_MOVE);
    for (int k = 1; k <= kCorners; ++k) {
        const float a = 6.2831853f * static_cast<float>(k) / kCorners;
        const float r = (k % 2) ? 0.25f : 0.45f;
        const float x = cx + r * std::cos(a);
        const float y = cy + r * std::sin(a);
        if (k % 2) {
            glyph->AddPoint(x, y, OF_ONCURVE);
        } else {
            glyph->AddPoint(cx + 0.3f * std::cos(a - 0.2f), cy + 0.3f * std::sin(a - 0.2f), OF_CONTROL);
            glyph->AddPoint(cx + 0.3f * std::cos(a - 0.1f), cy + 0.3f * std::sin(a - 0.1f), OF_CONTROL);
            glyph->AddPoint(x, y, k == kCorners ? OF_CLOSE_POINT : OF_ONCURVE);
        }
    }
    glyph->ReopenSubpath();
    for (int k = 1; k <= 49; ++k)
        glyph->AddPoint(cx + 0.45f - 0.002f * static_cast<float>(k), cy, OF_ONCURVE);
    glyph->CloseSubpath();
    glyph->AddEnd();
    return glyph;
}

// A document of that many points and a shown design view of it, fitted to the page.
struct PaintedPage {
    explicit PaintedPage(int64_t points)
    {
        document.OnNewDocument();
        CPageInfo& page = document.GetPageInfo();
        page.m_width = kPage;
        page.m_height = kPage;
        for (int64_t i = 0; i < points / kPointsPerBlock; ++i)
            document.GetSegArray().Add(NewGlyph(static_cast<int>(i)).release());
        view = std::make_unique<CQUORVINXView>(&document);
        view->show();
        view->resize(kSide + view->VerticalScrollBar()->sizeHint().width(),
            kSide + view->HorizontalScrollBar()->sizeHint().height());
        view->OnInitialUpdate();
        CommandRouter::Instance().RunPosted();
        view->ZoomToPageSize(CFloatRect(0, 0, kPage, kPage));
    }
    ~PaintedPage() { view.reset(); }

    void Repaint()
    {
        view->Invalidate(false);
        view->UpdateWindow();
    }

    CQUORVINXDoc document;
    std::unique_ptr<CQUORVINXView> view;
};

// The reference: the blocks' points mapped through the view's matrix and truncated to pixels,
// built into the paths the program strokes (moves, lines and cubics; a line of no length left
// out, a cubic within less than 3 pixels drawn as a line) and stroked with a one-pixel pen.
using PixelLists = std::vector<std::vector<std::pair<QPoint, uint8_t>>>;

PixelLists ListsOf(CSegArray& segs, const CMatrix& matrix)
{
    PixelLists lists;
    for (CSeg* seg : segs) {
        const auto* glyph = static_cast<const CGlyphSeg*>(seg);
        auto& list = lists.emplace_back();
        for (int i = 0; i < glyph->Count(); ++i) {
            const OutlinePoint& r = glyph->Points()[i];
            FloatPoint p { r.x, r.y };
            DevicePoint d;
            matrix.TransformToIntPoint(p, &d);
            list.emplace_back(QPoint(d.x, d.y), r.flag);
        }
    }
    return lists;
}

void ReferencePass(QImage& image, const PixelLists& lists)
{
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::NoBrush);
    for (const auto& list : lists) {
        QPainterPath path;
        QPoint last;
        for (size_t i = 0; i < list.size() && list[i].second != OF_END; ++i) {
            const auto& [q, flag] = list[i];
            if (!IsOnCurve(flag))
                continue;
            if (flag & OF_START) {
                path.moveTo(q);
            } else if (i >= 3 && !IsOnCurve(list[i - 1].second)) {
                const QPoint c1 = list[i - 2].first, c2 = list[i - 1].first;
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

// The share of the reference's black pixels that ours drew black too: the view drew the blocks.
double InkDrawn(const QImage& reference, const QImage& ours)
{
    int64_t ink = 0, drawn = 0;
    for (int y = 0; y < reference.height() && y < ours.height(); ++y)
        for (int x = 0; x < reference.width() && x < ours.width(); ++x)
            if ((reference.pixel(x, y) & 0xFFFFFF) == 0) {
                ++ink;
                drawn += (ours.pixel(x, y) & 0xFFFFFF) == 0 ? 1 : 0;
            }
    return ink ? static_cast<double>(drawn) / static_cast<double>(ink) : 0;
}

bool Fits(benchmark::State& state, const PaintedPage& page)
{
    if (page.view->ClientWidth() == kSide && page.view->ClientHeight() == kSide)
        return true;
    state.SkipWithError("the view did not get its client size");
    return false;
}

void BM_ViewPaintReference(benchmark::State& state)
{
    PaintedPage page(state.range(0));
    if (!Fits(state, page))
        return;
    const PixelLists lists = ListsOf(page.document.GetSegArray(), *page.view->GetViewMatrix());
    QImage image(kSide, kSide, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (auto _ : state)
        ReferencePass(image, lists);
}

// Ours, timed (manual time), with the reference run beside it in every iteration: the ratio
// pairs runs made under the same load. ink_drawn is the share of the reference's black pixels
// that ours drew black too.
void BM_ViewPaint(benchmark::State& state)
{
    PaintedPage page(state.range(0));
    if (!Fits(state, page))
        return;
    const PixelLists lists = ListsOf(page.document.GetSegArray(), *page.view->GetViewMatrix());
    QImage image(kSide, kSide, QImage::Format_RGB32);
    image.fill(Qt::white);
    double ours = 0, reference = 0;
    for (auto _ : state) {
        reference += SecondsOf([&] { ReferencePass(image, lists); });
        const double seconds = SecondsOf([&] { page.Repaint(); });
        ours += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["reference_ms"] = 1000 * reference / static_cast<double>(state.iterations());
    state.counters["ratio"] = ours / reference;
    state.counters["ink_drawn"] = InkDrawn(image, page.view->BackBuffer().Image());
}

} // namespace

BENCHMARK(BM_ViewPaintReference)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewPaint)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Folders of its own, so no user settings shape the page; the view paints offscreen.
    const std::string root = std::filesystem::temp_directory_path().string() + "/qvx-bench-viewpaint";
    std::filesystem::remove_all(root);
    setenv("QUORVINX_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(root);
    return 0;
}
