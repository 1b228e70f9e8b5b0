// Speed of a cut job: outline points streamed through the cutter driver (flattening, knife
// compensation, command formatting) into an HP-GL file through the output port, next to a
// minimal program written apart that sends the same outline with the same tolerance as the same
// command text (bench/reference/cut_stream.cpp), and next to writing the bytes to a file, which
// is what the disk alone allows.
//
// Each iteration runs our job and the reference, taking turns at going first, and then the plain
// write of the bytes, so that all three see the same load; the counters give their medians and ours /
// reference ("ratio" on the wall clock, "cpu_ratio" in the thread's processor time). The knife variant is
// ours turning the knife against the same reference without a knife. Before timing, the bytes of ours without
// a knife must equal the reference's. Run with --benchmark_repetitions=5 (or more) on a busy machine and read
// the medians.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CutBenchCommon.h"
#include "model/GlyphSeg.h"
#include "output/CutInfo.h"
#include "output/CutterDevice.h"
#include "reference/cut_stream.h"

namespace {

using namespace cutbench;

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

constexpr float kTolerance = 2.0f;
constexpr int kPenSpeed = 40;
constexpr int kFeed = 100000;

// The reference's texts: what the profile "B" sends around the outline for a job of the speed
// and feed above.
cutref::Commands ReferenceCommands()
{
    cutref::Commands c;
    c.begin = "IN;PU0,0;PA;PU;SP1;VS" + std::to_string(kPenSpeed) + ";PU;PU0,0;";
    c.moveTo = "PU";
    c.lineTo = "PD";
    c.pathEnd = " ";
    c.end = "PU" + std::to_string(kFeed) + ",0;SP0;";
    return c;
}

// About `points` records of text-like outline in device steps: closed round contours of
// radius 200 steps (5 mm), for ours and for the reference alike.
void LargeOutline(int points, CGlyphSeg& g, std::vector<cutref::Record>& reference)
{
    using Kind = cutref::Record::Kind;
    for (int c = 0; c < points / kRoundContourPoints; ++c) {
        RoundContour(
            (c % 200) * 500.0 + 300, (c / 200) * 500.0 + 300, 200, [&](float x, float y, ContourPoint kind) {
                g.AddPoint(x, y, RecordFlag(kind));
                reference.push_back({ x, y,
                    kind == ContourPoint::Start         ? Kind::Move
                        : kind == ContourPoint::Control ? Kind::Control
                                                        : Kind::OnCurve,
                    kind == ContourPoint::Close });
            });
    }
    g.AddEnd();
}

// Where two texts first differ, with a few characters of each from there.
std::string FirstDifference(const std::string& ours, const std::string& reference)
{
    size_t i = 0;
    while (i < ours.size() && i < reference.size() && ours[i] == reference[i])
        ++i;
    const size_t from = i >= 20 ? i - 20 : 0;
    return "the texts differ at byte " + std::to_string(i) + " of " + std::to_string(ours.size()) + " / "
        + std::to_string(reference.size()) + ": ours \"" + ours.substr(from, 40) + "\", the reference's \""
        + reference.substr(from, 40) + "\"";
}

void RunJob(benchmark::State& state, const char* device, float knifeOffset)
{
    BenchFolder folder;
    CGlyphSeg outline;
    std::vector<cutref::Record> referenceOutline;
    LargeOutline(static_cast<int>(state.range(0)), outline, referenceOutline);
    const cutref::Commands referenceCommands = ReferenceCommands();
    CCutInfo options;
    options.AutoFeed = 1;
    options.CurveAccurate = kTolerance;
    options.PenSpeed = kPenSpeed;
    options.KnifeOffset = knifeOffset;
    const std::string out = folder.Path() + "job.plt";
    const std::string referenceOut = folder.Path() + "reference.plt";
    const std::string copy = folder.Path() + "copy.plt";
    CCutterDevice driver(device);
    auto job = [&] {
        driver.Port().SelectPort(out);
        if (!driver.Start(nullptr, options))
            return false;
        outline.PlotOutline(driver);
        driver.EndJob(options, kFeed);
        driver.End();
        return true;
    };
    auto reference = [&] {
        return cutref::CutToFile(referenceOutline, kTolerance, referenceCommands, referenceOut.c_str());
    };
    // The job's bytes once, for the plain write; without the knife they must be the reference's.
    if (!job() || !reference()) {
        state.SkipWithError(driver.ErrorText().empty() ? "the reference failed" : driver.ErrorText().c_str());
        return;
    }
    const std::string bytes = ReadFile(out);
    const std::string referenceBytes = ReadFile(referenceOut);
    if (knifeOffset == 0 && bytes != referenceBytes) {
        state.SkipWithError(FirstDifference(bytes, referenceBytes).c_str());
        return;
    }
    Times ours, ref, write;
    std::error_code ec;
    int turn = 0;
    for (auto _ : state) {
        // Fresh files for all: replacing a file's contents makes the file system write the old
        // blocks out first, which would time the disk rather than the work.
        for (const std::string& path : { out, referenceOut, copy })
            std::filesystem::remove(path, ec);
        // Ours and the reference take turns at going first: whichever writes while the system
        // holds much unwritten data from the iteration before is made to wait for the disk.
        const auto timed = [](Times& times, auto&& run) {
            const Lap start;
            const bool done = run();
            times.Add(start, Lap());
            return done;
        };
        bool cut = false, referenceCut = false;
        if (++turn % 2) {
            cut = timed(ours, job);
            referenceCut = timed(ref, reference);
        } else {
            referenceCut = timed(ref, reference);
            cut = timed(ours, job);
        }
        const bool written = timed(write, [&] { return WriteBytes(copy, bytes); });
        if (!cut || !referenceCut || !written) {
            state.SkipWithError(!cut ? driver.ErrorText().c_str()
                    : !written       ? "the plain write failed"
                                     : "the reference failed");
            break;
        }
        state.SetIterationTime(ours.wall.back());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["reference_bytes"] = static_cast<double>(referenceBytes.size());
    ours.Report(state, "ours");
    ref.Report(state, "reference");
    write.Report(state, "write");
    state.counters["ratio"] = Ratio(ours.WallMedian(), ref.WallMedian());
    state.counters["cpu_ratio"] = Ratio(ours.CpuMedian(), ref.CpuMedian());
    state.counters["reference_write_cpu_ratio"] = Ratio(ref.CpuMedian(), write.CpuMedian());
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

// Ours with the knife turned by the driver and an overcut on every contour, against the same
// reference without a knife.
void BM_CutJobWithKnifeCompensation(benchmark::State& state)
{
    RunJob(state, "Bench knife", 0.3f);
}
BENCHMARK(BM_CutJobWithKnifeCompensation)->Apply(Sizes);

} // namespace

BENCHMARK_MAIN();
