// Printing a page of 1000 letters (a Text block, 25 lines of 40) to a PDF file through the print
// dialog's job, beside the bare cost of the same output in Qt: a QPdfWriter at the same
// resolution drawing the same letters' paths (made beforehand), each filled and stroked with a
// one-pixel pen as the job does. BM_Print's "ratio" is ours over the reference run in the same
// iterations; "ours_kb" and "reference_kb" are the two files' sizes.
//
//   build/bench/bench_print --benchmark_repetitions=5

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPrinter>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/QUORVINXDoc.h"
#include "model/OutlinePath.h"
#include "output/PrintDlg.h"
#include "text/CharBox.h"
#include "text/Language.h"
#include "text/TextAttr.h"
#include "text/TextLayout.h"
#include "text/TextSeg.h"
#include "text/WinFontList.h"

namespace {

constexpr int kLetters = 1000;
constexpr int kPerLine = 40;
constexpr int kDpi = 1200; // the job's: a printer's high resolution
const std::filesystem::path kFolder = std::filesystem::temp_directory_path() / "qvx-bench-print";

// Fresh program and settings folders with the one language, and the system's fonts listed;
// the attributes name DejaVu Sans. False when the face is missing.
bool PrepareFonts(CTextAttr& attr)
{
    std::filesystem::create_directories(kFolder / "config");
    std::ofstream(kFolder / "QUORVINX.INI") << "[LANGUAGE0]\nID=0\nNAME=English\n";
    setenv("QUORVINX_HOME", kFolder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (kFolder / "config").c_str(), 1);
    g_Language.LoadFromIni();
    g_WinFontList.EnumerateFonts();
    const int face = g_WinFontList.GetCatalog().FindFont(0, 0, "DejaVu Sans");
    if (face < 0)
        return false;
    attr.m_Width = 8;
    attr.m_Height = 8;
    attr.m_FontId[0] = static_cast<uint16_t>(face);
    return true;
}

// A 400 x 600 page holding the Text block of the letters.
std::unique_ptr<CQUORVINXDoc> LetterPage(const CTextAttr& attr)
{
    auto document = std::make_unique<CQUORVINXDoc>();
    document->GetPageInfo().m_width = 400;
    document->GetPageInfo().m_height = 600;
    auto* text = new CTextSeg(0, 10, 20, 390, 20);
    for (int i = 0; i < kLetters; ++i) {
        if (i > 0 && i % kPerLine == 0)
            text->Boxes().Add(new CCharBox(0, 13, attr));
        text->Boxes().Add(new CCharBox(0, static_cast<uint16_t>('A' + i % 26), attr));
    }
    text->Relayout(nullptr, 0);
    document->AddSeg(text);
    return document;
}

struct LetterPath {
    QPainterPath path;
    bool filled;
};

// The letters' paths in the job's printer pixels (truncated as the job's are), made once.
std::vector<LetterPath> ReferencePaths(CQUORVINXDoc& document, const CMatrix& print)
{
    std::vector<LetterPath> paths;
    auto* text = static_cast<CTextSeg*>(document.GetSegArray().GetAt(0));
    for (int i = 0; i < text->Boxes().GetSize(); ++i) {
        auto* item = dynamic_cast<CCharBox*>(text->Boxes().GetAt(i));
        if (!item)
            continue;
        std::unique_ptr<CMatrix> cell = text->GetLayout()->GetBoxMatrix(item);
        CMatrix m = cell ? *cell : CMatrix();
        m *= text->m_matrix;
        m *= print;
        std::unique_ptr<COutlinePath> outline = item->PlaceOutline(&m);
        if (!outline)
            continue;
        outline->ApplyMatrix();
        const OutlinePoint* p = outline->Points();
        QPainterPath path;
        auto pixel
            = [](const OutlinePoint& r) { return QPoint(static_cast<int>(r.x), static_cast<int>(r.y)); };
        for (int32_t k = 0; p && k < outline->Count() && p[k].flag != OF_END; ++k) {
            if (!IsOnCurve(p[k].flag))
                continue;
            if (p[k].flag & OF_START)
                path.moveTo(pixel(p[k]));
            else if (k >= 3 && !IsOnCurve(p[k - 1].flag))
                path.cubicTo(pixel(p[k - 2]), pixel(p[k - 1]), pixel(p[k]));
            else
                path.lineTo(pixel(p[k]));
            if (p[k].flag & OF_CLOSE)
                path.closeSubpath();
        }
        paths.push_back({ path, (item->m_Attr & CHAR_FILLED) != 0 });
    }
    return paths;
}

void ReferencePass(const std::vector<LetterPath>& paths, const QString& file)
{
    QPdfWriter writer(file);
    writer.setResolution(kDpi);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    const QPen pen(Qt::black, 0);
    for (const LetterPath& letter : paths) {
        if (letter.filled) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            painter.drawPath(letter.path);
        }
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(letter.path);
    }
}

// The print dialog's job on a PDF printer.
bool OursPass(CPrintOutDlg& dialog, const QString& file)
{
    dialog.Printer().setOutputFormat(QPrinter::PdfFormat);
    dialog.Printer().setOutputFileName(file);
    return dialog.PrintJob();
}

double SecondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double KilobytesOf(const std::string& file)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    return error ? 0 : static_cast<double>(size) / 1024;
}

// Ours, timed (manual time), with the reference run beside it in every iteration: the ratio
// pairs runs made under the same load.
void BM_Print(benchmark::State& state)
{
    CTextAttr attr;
    if (!PrepareFonts(attr)) {
        state.SkipWithError("fonts-dejavu-core is needed");
        return;
    }
    std::unique_ptr<CQUORVINXDoc> document = LetterPage(attr);
    CPrintOutDlg dialog(document.get(), QStringLiteral("Letters"), nullptr);
    dialog.Printer().setPageSize(QPageSize(QPageSize::A4));
    dialog.Printer().setResolution(kDpi);
    if (!dialog.ReadFields()) {
        state.SkipWithError("the dialog's fields do not read");
        return;
    }
    const std::string ours = (kFolder / "ours.pdf").string();
    const std::string reference = (kFolder / "reference.pdf").string();
    if (!OursPass(dialog, QString::fromStdString(ours))) {
        state.SkipWithError("the job does not print");
        return;
    }
    PrintParams params = dialog.Params();
    params.PixelsPerMmX = params.PixelsPerMmY = kDpi / 25.4f;
    const std::vector<LetterPath> paths
        = ReferencePaths(*document, MakePrintMatrix(CFloatRect(0, 0, 400, 600), params));
    double oursSeconds = 0, referenceSeconds = 0;
    for (auto _ : state) {
        referenceSeconds += SecondsOf([&] { ReferencePass(paths, QString::fromStdString(reference)); });
        bool printed = false;
        const double seconds = SecondsOf([&] { printed = OursPass(dialog, QString::fromStdString(ours)); });
        if (!printed) {
            state.SkipWithError("the job failed");
            return;
        }
        oursSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["reference_ms"] = 1000 * referenceSeconds / n;
    state.counters["ratio"] = oursSeconds / referenceSeconds;
    state.counters["ours_kb"] = KilobytesOf(ours);
    state.counters["reference_kb"] = KilobytesOf(reference);
    state.counters["letters"] = static_cast<double>(paths.size());
}

} // namespace

BENCHMARK(BM_Print)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // No print server: the job's printer is a PDF file, whatever the machine has.
    qputenv("CUPS_SERVER", (kFolder / "no-print-server").c_str());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(kFolder);
    return 0;
}
