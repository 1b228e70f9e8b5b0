// Speed of the cut bar's Cut: the cut view's job clipped to the paper, scaled to plotter steps,
// sorted by top edge (rows of letters, so most edges tie) and sent outline by outline through
// the cutter driver into an HP-GL file, next to writing the same bytes to a file, which is what
// the disk alone allows. Three sizes show how the Cut grows with the job.
//
// Each iteration runs the Cut and then the plain write of its bytes, so that both see the same
// load; the counters give the medians of both, on the wall and in the thread's processor time,
// and their ratios. Run with --benchmark_repetitions=5 (or more) on a busy machine and read the
// medians.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CutBenchCommon.h"
#include "model/GlyphSeg.h"
#include "output/CutBar.h"
#include "output/CutFrame.h"
#include "output/CutInfo.h"
#include "output/CutView.h"
#include "output/Port.h"
#include "platform/MessageBox.h"

namespace {

using namespace cutbench;

std::string g_folder;

// A letter-like block at (x, y) millimetres: an outer round contour and two counters, about
// 25 mm wide.
std::unique_ptr<CGlyphSeg> Letter(float x, float y)
{
    auto g = std::make_unique<CGlyphSeg>();
    const double contours[3][3] = { { 12, 12, 12 }, { 8, 8, 3 }, { 16, 16, 3 } };
    for (const auto& c : contours)
        RoundContour(x + c[0], y + c[1], c[2],
            [&](float px, float py, ContourPoint kind) { g->AddPoint(px, py, RecordFlag(kind)); });
    g->AddEnd();
    return g;
}

void BM_CutJob(benchmark::State& state)
{
    const std::string out = g_folder + "job.plt";
    const std::string copy = g_folder + "copy.plt";
    CPort::SaveFileAsker previous = CPort::SetSaveFileAsker([&out](const std::string&, std::string& path) {
        path = out;
        return true;
    });
    g_CutInfo = CCutInfo();
    g_CutInfo.Load();
    g_CutInfo.Port = "File";
    const int letters = static_cast<int>(state.range(0));
    // Letters in rows of 40 on a paper that holds them all.
    const int rows = (letters + 39) / 40;
    g_CutInfo.PaperRect = CFloatRect(0, 0, 40 * 30 + 20, static_cast<float>(rows * 30 + 20));
    auto frame = std::make_unique<CCutFrame>();
    CCUTView* view = frame->CreateClient();
    auto* bar = new CCutBar(frame.get());
    bar->Create();
    for (int i = 0; i < letters; ++i)
        view->m_job.Add(
            Letter(static_cast<float>(10 + (i % 40) * 30), static_cast<float>(10 + (i / 40) * 30)).release());

    MessageBoxCapture boxes;
    bar->OnGoCut();
    const std::string bytes = ReadFile(out);
    if (bytes.empty() || !boxes.Shown().empty()) {
        state.SkipWithError("the cut wrote nothing");
        CPort::SetSaveFileAsker(std::move(previous));
        return;
    }
    Times ours, write;
    std::error_code ec;
    for (auto _ : state) {
        std::filesystem::remove(out, ec);
        std::filesystem::remove(copy, ec);
        const Lap start;
        bar->OnGoCut();
        const Lap cutEnd;
        const bool written = WriteBytes(copy, bytes);
        const Lap writeEnd;
        if (!written) {
            state.SkipWithError("the reference write failed");
            break;
        }
        ours.Add(start, cutEnd);
        write.Add(cutEnd, writeEnd);
        state.SetIterationTime(ours.wall.back());
    }
    state.SetItemsProcessed(state.iterations() * letters);
    state.counters["bytes"] = static_cast<double>(bytes.size());
    ours.Report(state, "ours");
    write.Report(state, "write");
    state.counters["ratio"] = Ratio(ours.WallMedian(), write.WallMedian());
    state.counters["cpu_ratio"] = Ratio(ours.CpuMedian(), write.CpuMedian());
    frame.reset();
    CPort::SetSaveFileAsker(std::move(previous));
}

} // namespace

BENCHMARK(BM_CutJob)->Arg(1000)->Arg(10000)->Arg(30000)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Folders of its own with an HP-GL cutter profile; the windows are offscreen.
    char pattern[] = "/tmp/qvx-bench-cutjob-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    g_folder = std::string(made ? made : "/tmp") + "/";
    setenv("QUORVINX_HOME", g_folder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_folder + "config").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::ofstream(g_folder + "Cutters.INI")
        << "[CutInfo]\nDevice=HP-GL cutter\nAutoFeed=1\nSort=1\n[CutterDevices]\nHP-GL cutter=HPGL\n"
           "[HPGL]\nRS=0.025\nInitCmd=IN;\nHomeCmd=PU0,0;\nAbsCmd=PA;\nPenUp=PU;\nMoveTo=PU%d,%d;\n"
           "LineTo=PD%d,%d;\nLineToEx=PD%d,%d;\nSpeedCmd=VS%d;\nSpeedRanger=1,80\nCutCmd=SP1;\n"
           "NewFrame=SP0;\nHardOffset=1\n";
    std::error_code ec;
    QApplication application(argc, argv);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(g_folder, ec);
    return 0;
}
