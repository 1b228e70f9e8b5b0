// Speed of tracing: a 1-bit picture (rings, bars and dots over the whole sheet) of 1000, 2000
// and 4000 pixels a side traced through the program's path (rows, colour count, mask,
// Vector.dll, the Glyph block) beside libpotrace called in this process on the same bitmap with
// the same parameters (the bitmap made beforehand, only potrace_trace timed). The ratios of each
// pair (real and processor time) are printed at the end.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "components/trace/PotraceParams.h"
#include "library/ImageVectorizer.h"
#include "model/Seg.h"

namespace {

QImage MakePicture(int side)
{
    QImage grey(side, side, QImage::Format_RGB32);
    grey.fill(Qt::white);
    {
        QPainter painter(&grey);
        painter.setPen(Qt::NoPen);
        // Twenty cells a side, drawn at 200 pixels a cell and scaled to the side.
        painter.scale(side / 4000.0, side / 4000.0);
        for (int row = 0; row < 20; ++row)
            for (int column = 0; column < 20; ++column) {
                const int x = column * 200, y = row * 200;
                painter.setBrush(Qt::black);
                switch ((row * 20 + column) % 3) {
                case 0:
                    painter.drawEllipse(x + 20, y + 20, 160, 160);
                    painter.setBrush(Qt::white);
                    painter.drawEllipse(x + 60, y + 60, 80, 80);
                    break;
                case 1:
                    painter.drawRect(x + 30, y + 80, 140, 40);
                    painter.drawPolygon(QPolygon(
                        { QPoint(x + 100, y + 10), QPoint(x + 190, y + 190), QPoint(x + 10, y + 190) }));
                    break;
                default:
                    for (int k = 0; k < 16; ++k)
                        painter.drawEllipse(x + 20 + (k % 4) * 45, y + 20 + (k / 4) * 45, 20 + k, 20 + k);
                    break;
                }
            }
    }
    QImage mono = grey.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly);
    // Index 0 white, index 1 black, as a 1-bit DIB of ink on paper.
    if (mono.color(0) != qRgb(255, 255, 255))
        mono.invertPixels();
    mono.setColorTable({ qRgb(255, 255, 255), qRgb(0, 0, 0) });
    return mono;
}

const QImage& Picture(int side)
{
    static std::map<int, QImage> pictures;
    auto it = pictures.find(side);
    if (it == pictures.end())
        it = pictures.emplace(side, MakePicture(side)).first;
    return it->second;
}

void BM_TraceProgram(benchmark::State& state)
{
    const QImage& picture = Picture(static_cast<int>(state.range(0)));
    CImageVectorizer vectorizer;
    if (!vectorizer.VectorDll().Load(QVX_VECTOR_LIBRARY)) {
        state.SkipWithError("libvector.so did not load");
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<CSeg> seg = vectorizer.Vectorize(picture, true, nullptr);
        if (!seg) {
            state.SkipWithError("nothing traced");
            return;
        }
        benchmark::DoNotOptimize(seg.get());
    }
}
BENCHMARK(BM_TraceProgram)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: potrace alone on the ink of the same picture, rows bottom first as the
// libraries hand them over, with the parameters the program's settings give.
void BM_PotraceLibrary(benchmark::State& state)
{
    const QImage& picture = Picture(static_cast<int>(state.range(0)));
    const int width = picture.width(), height = picture.height();
    constexpr int kBits = 8 * static_cast<int>(sizeof(potrace_word));
    const int dy = (width + kBits - 1) / kBits;
    std::vector<potrace_word> map(static_cast<size_t>(dy) * static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        const uchar* line = picture.constScanLine(height - 1 - y);
        for (int x = 0; x < width; ++x)
            if (line[x / 8] & (0x80 >> (x % 8)))
                map[static_cast<size_t>(y) * dy + static_cast<size_t>(x / kBits)]
                    |= static_cast<potrace_word>(1) << (kBits - 1 - x % kBits);
    }
    const potrace_bitmap_t bitmap { width, height, dy, map.data() };
    ImageVectorParams params {};
    CVectorDll::ReadParams(params);
    potrace_param_t* param = potrace_param_default();
    tracelib::MapParams(params, *param);
    for (auto _ : state) {
        potrace_state_t* traced = potrace_trace(param, &bitmap);
        if (!traced || traced->status != POTRACE_STATUS_OK) {
            state.SkipWithError("potrace failed");
            break;
        }
        benchmark::DoNotOptimize(traced->plist);
        potrace_state_free(traced);
    }
    potrace_param_free(param);
}
BENCHMARK(BM_PotraceLibrary)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                times[{ run.run_name.function_name, run.run_name.args }]
                    = { run.GetAdjustedRealTime(), run.GetAdjustedCPUTime() };
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::pair<std::string, std::string>, std::pair<double, double>> times;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* side : { "1000", "2000", "4000" }) {
        const auto ours = reporter.times.find({ "BM_TraceProgram", side });
        const auto theirs = reporter.times.find({ "BM_PotraceLibrary", side });
        // On a machine shared with other work the processor time of the thread is the steadier.
        if (ours != reporter.times.end() && theirs != reporter.times.end() && theirs->second.first > 0
            && theirs->second.second > 0)
            std::printf("%s: program / libpotrace: %.2f real, %.2f processor time\n", side,
                ours->second.first / theirs->second.first, ours->second.second / theirs->second.second);
    }
    benchmark::Shutdown();
    return 0;
}
