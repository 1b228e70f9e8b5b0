// Speed of a cut job: outline points streamed through the cutter driver (flattening, knife
// compensation, command formatting) into an HP-GL file through the output port, next to
// writing the same bytes to a file, which is what the disk alone allows.
//
// Each iteration runs our job and then the plain write of its bytes, so that both see the same
// load; the counters give the medians of both and their ratio, and walk_cpu_ratio the part of
// our processor time that the walk over the outline takes before any command is written. Run with
// --benchmark_repetitions=5 (or more) on a busy machine and read the medians.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/GlyphSeg.h"
#include "output/CutInfo.h"
#include "output/CutterDevice.h"

namespace {

// A folder of its own for "Cutters.INI", "Port.INI" (as installed, so that selecting the port
// reads it as a user's job does) and the job files, removed at the end.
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
        std::ofstream(m_path + "Port.INI")
            << "[PortInfo]\nFilePath=\nOECheck=0\nTranSpeed=9600\nStopBits=0\n"
               "DataWidth=8\nRTSCTS=1\nDTRDSR=0\nXONXOFF=0\nWriteTimeout=30000\n";
        // Installed files are old: a file changed in the last seconds is compared byte for byte
        // at every look, which no user's job pays.
        std::error_code ec;
        for (const char* name : { "Cutters.INI", "Port.INI" })
            std::filesystem::last_write_time(
                m_path + name, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1), ec);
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

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The reference: the bytes written to a new file, as the port creates it, in one go.
bool WriteBytes(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return ::close(fd) == 0 && done == bytes.size();
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Seconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Processor time of this thread, in the kernel included: on a machine shared with other work
// it shows what the job costs when the clock on the wall also counts the waits for a processor.
double ThreadSeconds()
{
    timespec t {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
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
    const std::string copy = folder.Path() + "copy.plt";
    CCutterDevice driver(device);
    auto job = [&] {
        driver.Port().SelectPort(out);
        if (!driver.Start(nullptr, options))
            return false;
        outline.PlotOutline(driver);
        driver.EndJob(options, 100000);
        driver.End();
        return true;
    };
    // The job's bytes once, for the reference to write.
    if (!job()) {
        state.SkipWithError(driver.ErrorText().c_str());
        return;
    }
    const std::string bytes = ReadFile(out);
    std::vector<double> ours, reference, oursCpu, referenceCpu;
    std::error_code ec;
    for (auto _ : state) {
        // Fresh files for both: replacing a file's contents makes the file system write the
        // old blocks out first, which would time the disk rather than the work.
        std::filesystem::remove(out, ec);
        std::filesystem::remove(copy, ec);
        const double cpuStart = ThreadSeconds();
        const auto start = std::chrono::steady_clock::now();
        const bool cut = job();
        const auto cutEnd = std::chrono::steady_clock::now();
        const double cpuCutEnd = ThreadSeconds();
        const bool written = WriteBytes(copy, bytes);
        const auto writeEnd = std::chrono::steady_clock::now();
        const double cpuWriteEnd = ThreadSeconds();
        if (!cut || !written) {
            state.SkipWithError(cut ? "the reference write failed" : driver.ErrorText().c_str());
            break;
        }
        ours.push_back(Seconds(start, cutEnd));
        reference.push_back(Seconds(cutEnd, writeEnd));
        oursCpu.push_back(cpuCutEnd - cpuStart);
        referenceCpu.push_back(cpuWriteEnd - cpuCutEnd);
        state.SetIterationTime(ours.back());
    }
    // The same walk with nowhere to send its commands: the curves' flattening and the knife's
    // turns alone, which shows how much of the job the command text and the port take.
    std::vector<double> walkCpu;
    if (!state.error_occurred()) {
        driver.SetPortWriter(nullptr);
        for (int i = 0; i < 5; ++i) {
            driver.m_inPath = 0;
            const double walkStart = ThreadSeconds();
            outline.PlotOutline(driver);
            walkCpu.push_back(ThreadSeconds() - walkStart);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["bytes"] = static_cast<double>(bytes.size());
    const double oursMedian = Median(ours), referenceMedian = Median(reference);
    state.counters["ours_ms"] = oursMedian * 1e3;
    state.counters["write_ms"] = referenceMedian * 1e3;
    state.counters["ratio"] = referenceMedian > 0 ? oursMedian / referenceMedian : 0;
    const double oursCpuMedian = Median(oursCpu), referenceCpuMedian = Median(referenceCpu);
    state.counters["ours_cpu_ms"] = oursCpuMedian * 1e3;
    state.counters["write_cpu_ms"] = referenceCpuMedian * 1e3;
    state.counters["cpu_ratio"] = referenceCpuMedian > 0 ? oursCpuMedian / referenceCpuMedian : 0;
    state.counters["walk_cpu_ms"] = Median(walkCpu) * 1e3;
    state.counters["walk_cpu_ratio"] = referenceCpuMedian > 0 ? Median(walkCpu) / referenceCpuMedian : 0;
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
}

void BM_CutJobToFile(benchmark::State& state)
{
    RunJob(state, "Bench", 0);
}
BENCHMARK(BM_CutJobToFile)->Apply(Sizes);

// The same with the knife turned by the driver and an overcut on every contour.
void BM_CutJobWithKnifeCompensation(benchmark::State& state)
{
    RunJob(state, "Bench knife", 0.3f);
}
BENCHMARK(BM_CutJobWithKnifeCompensation)->Apply(Sizes);

} // namespace

BENCHMARK_MAIN();
