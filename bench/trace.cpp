// Speed of tracing: a 4000 x 4000 1-bit picture (rings, bars and dots over the whole sheet)
// traced through the program's path (rows, colour count, mask, Vector.dll, the Glyph block)
// beside potrace's own command on the same picture as a PBM file (reading, tracing and writing
// GeoJSON to /dev/null). The ratio of the two is printed at the end.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "library/ImageVectorizer.h"
#include "model/Seg.h"

namespace {

constexpr int kSide = 4000;

QImage MakePicture()
{
    QImage grey(kSide, kSide, QImage::Format_RGB32);
    grey.fill(Qt::white);
    {
        QPainter painter(&grey);
        painter.setPen(Qt::NoPen);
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

const QImage& Picture()
{
    static const QImage picture = MakePicture();
    return picture;
}

std::string PbmPath()
{
    static const std::string path = [] {
        const std::string file = std::filesystem::temp_directory_path().string() + "/qvx-bench-trace.pbm";
        const QImage& mono = Picture();
        std::ofstream out(file, std::ios::binary);
        out << "P4\n" << mono.width() << ' ' << mono.height() << '\n';
        const int rowBytes = (mono.width() + 7) / 8;
        for (int y = 0; y < mono.height(); ++y)
            out.write(reinterpret_cast<const char*>(mono.constScanLine(y)), rowBytes);
        return file;
    }();
    return path;
}

void BM_TraceProgram(benchmark::State& state)
{
    const QImage& picture = Picture();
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
BENCHMARK(BM_TraceProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PotraceCommand(benchmark::State& state)
{
    if (QStandardPaths::findExecutable("potrace").isEmpty()) {
        state.SkipWithError("potrace's command is not installed");
        return;
    }
    const QString pbm = QString::fromStdString(PbmPath());
    for (auto _ : state) {
        QProcess potrace;
        potrace.start("potrace", { "-b", "geojson", "-o", "/dev/null", pbm });
        if (!potrace.waitForFinished(-1) || potrace.exitCode() != 0) {
            state.SkipWithError("potrace failed");
            return;
        }
    }
}
BENCHMARK(BM_PotraceCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each benchmark's time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ours = reporter.times.find("BM_TraceProgram");
    const auto theirs = reporter.times.find("BM_PotraceCommand");
    if (ours != reporter.times.end() && theirs != reporter.times.end() && theirs->second > 0)
        std::printf("Program / potrace command: %.2f\n", ours->second / theirs->second);
    std::filesystem::remove(PbmPath());
    benchmark::Shutdown();
    return 0;
}
