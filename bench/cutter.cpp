// Speed of a cut job: a million outline points streamed through the cutter driver (flattening,
// knife compensation, command formatting) into an HP-GL file through the output port.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "model/GlyphSeg.h"
#include "output/CutInfo.h"
#include "output/CutterDevice.h"

namespace {

// A folder of its own for "Cutters.INI" and the job file, removed at the end.
class BenchFolder {
public:
    BenchFolder()
    {
        char pattern[] = "/tmp/qvx-bench-cutter-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        m_path = std::string(made ? made : "/tmp") + "/";
        setenv("QUORVINX_HOME", m_path.c_str(), 1);
        std::ofstream(m_path + "Cutters.INI")
            << "[CutterDevices]\nBench=B\nBench knife=K\n"
               "[B]\nRS=0.025\nInitCmd=IN;\nAbsCmd=PA;\nPenUp=PU;\nHomeCmd=PU0,0;\nMoveTo=PU%d,%d;\n"
               "LineTo=PD%d,%d;\nLineToEx=PD%d,%d;\nCutCmd=SP1;\nSpeedCmd=VS%d;\nNewFrame=SP0;\nHardOffset="
               "1\n"
               "[K]\nRS=0.025\nInitCmd=IN;\nAbsCmd=PA;\nPenUp=PU;\nHomeCmd=PU0,0;\nMoveTo=PU%d,%d;\n"
               "LineTo=PD%d,%d;\nLineToEx=PD%d,%d;\nCutCmd=SP1;\nNewFrame=SP0;\nHardOffset=0\nOverCut=20\n";
    }
    ~BenchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// About `points` records of text-like outline in device steps: closed round contours of
// radius 200 steps (5 mm), each a move and eight cubic arcs of 45 degrees.
void LargeOutline(CGlyphSeg& g, int points)
{
    constexpr int kArcs = 8;
    constexpr int kRecordsPerContour = 1 + 3 * kArcs;
    const double step = 2 * 3.14159265358979 / kArcs;
    const double handle = 4.0 / 3 * std::tan(step / 4);
    for (int c = 0; c < points / kRecordsPerContour; ++c) {
        const double cx = (c % 200) * 500.0 + 300, cy = (c / 200) * 500.0 + 300, r = 200;
        auto at = [&](double a, double turn, uint8_t flag) {
            g.AddPoint(static_cast<float>(cx + r * std::cos(a) - turn * r * std::sin(a)),
                static_cast<float>(cy + r * std::sin(a) + turn * r * std::cos(a)), flag);
        };
        at(0, 0, OF_MOVE);
        for (int i = 0; i < kArcs; ++i) {
            at(i * step, handle, OF_CONTROL);
            at((i + 1) * step, -handle, OF_CONTROL);
            at((i + 1) * step, 0, i + 1 == kArcs ? OF_CLOSE_POINT : OF_ONCURVE);
        }
    }
    g.AddEnd();
}

void RunJob(benchmark::State& state, const char* device, float knifeOffset)
{
    BenchFolder folder;
    CGlyphSeg outline;
    LargeOutline(outline, static_cast<int>(state.range(0)));
    CCutInfo options;
    options.AutoFeed = 1;
    options.CurveAccurate = 2.0f;
    options.PenSpeed = 40;
    options.KnifeOffset = knifeOffset;
    const std::string out = folder.Path() + "job.plt";
    CCutterDevice driver(device);
    for (auto _ : state) {
        driver.Port().SelectPort(out);
        if (!driver.Start(nullptr, options)) {
            state.SkipWithError(driver.ErrorText().c_str());
            break;
        }
        outline.PlotOutline(driver);
        driver.EndJob(options, 100000);
        driver.End();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    std::error_code ec;
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(out, ec));
}

void BM_CutJobToFile(benchmark::State& state)
{
    RunJob(state, "Bench", 0);
}
BENCHMARK(BM_CutJobToFile)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same with the knife turned by the driver and an overcut on every contour.
void BM_CutJobWithKnifeCompensation(benchmark::State& state)
{
    RunJob(state, "Bench knife", 0.3f);
}
BENCHMARK(BM_CutJobWithKnifeCompensation)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
