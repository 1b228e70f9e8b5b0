// Speed of opening and saving a large document (10^4, 10^5 and 10^6 Glyph blocks), next to
// copying the same file in-process with fsync, which is what the disk alone allows. The run
// ends with a table of ours / copy per size (medians when run with repetitions): open, save
// and close is paired with the copy in the same iterations, save and open alone with the copy
// run apart (rougher on a busy machine).
//
// The in-process figures open into a heap already grown by earlier documents. The first open
// after the program starts pays for fresh memory instead: BM_FirstOpen starts a child process
// per iteration that opens the file and closes the document (`--open-close FILE`, timing both
// itself), beside a `dd conv=fsync` process copying the same file.
//
// Memory after opening is measured apart: `bench_document --make-document N FILE` writes the
// document, and /usr/bin/time -v on `bench_document --open-memory FILE` against
// `bench_document --open-memory` (the same process without a document) gives its peak.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/BenchStats.h"
#include "app/QUORVINXDoc.h"
#include "model/GlyphSeg.h"
#include "platform/FileStream.h"

namespace {

std::string& Folder()
{
    static std::string folder;
    return folder;
}

std::string DocumentPath(int64_t blocks)
{
    return Folder() + "large-" + std::to_string(blocks) + ".qvx";
}

// A page of small outlines, as a large traced or typeset sign has: each block a rectangle and
// a curved stroke (159 bytes of file a block).
std::unique_ptr<CQUORVINXDoc> LargeDocument(int64_t blocks)
{
    auto doc = std::make_unique<CQUORVINXDoc>();
    doc->OnNewDocument();
    for (int64_t i = 0; i < blocks; ++i) {
        const float x = static_cast<float>(i % 400), y = static_cast<float>(i / 400);
        auto* glyph = new CGlyphSeg;
        glyph->AddRectangle(x, y, x + 0.8f, y + 0.6f);
        glyph->AddPoint(x, y + 0.7f, OF_MOVE);
        glyph->AddPoint(x + 0.2f, y + 0.9f, OF_CONTROL);
        glyph->AddPoint(x + 0.6f, y + 0.9f, OF_CONTROL);
        glyph->AddPoint(x + 0.8f, y + 0.7f, OF_OPEN_POINT);
        glyph->AddEnd();
        glyph->m_color = static_cast<uint32_t>(i);
        doc->GetSegArray().Add(glyph);
    }
    return doc;
}

bool SameBytes(const std::string& a, const std::string& b)
{
    std::vector<uint8_t> x, y;
    return ReadWholeFile(a, x) && ReadWholeFile(b, y) && x == y;
}

// The document file of the size, written once; false when it cannot be made or does not come
// back byte for byte through an open and a save.
bool PrepareDocument(int64_t blocks)
{
    static std::map<int64_t, bool> made;
    auto it = made.find(blocks);
    if (it != made.end())
        return it->second;
    bool ok = LargeDocument(blocks)->OnSaveDocument(DocumentPath(blocks));
    if (ok) {
        CQUORVINXDoc doc;
        const std::string again = Folder() + "again.qvx";
        ok = doc.OnOpenDocument(DocumentPath(blocks)) && doc.GetSegArray().GetSize() == blocks
            && doc.OnSaveDocument(again) && SameBytes(DocumentPath(blocks), again);
        std::filesystem::remove(again);
    }
    made[blocks] = ok;
    return ok;
}

void SetCounters(benchmark::State& state)
{
    const auto bytes = std::filesystem::file_size(DocumentPath(state.range(0)));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["blocks"] = static_cast<double>(state.range(0));
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

// The reference: the same bytes read whole, written beside, synced and renamed, as a save
// writes them.
bool CopyDocument(int64_t blocks, const std::string& copy)
{
    std::vector<uint8_t> bytes;
    return ReadWholeFile(DocumentPath(blocks), bytes)
        && WriteWholeFileAtomically(copy, bytes.data(), bytes.size());
}

// Ours: the document opened from its file, saved beside it and closed, as a user opening,
// editing, saving and closing waits for. The copy runs in every iteration beside it, so that
// both see the same load and the same state of the disk: the ratio pairs them (medians of the
// iterations).
void BM_OpenSave(benchmark::State& state)
{
    if (!PrepareDocument(state.range(0))) {
        state.SkipWithError("document does not round-trip");
        return;
    }
    const std::string saved = Folder() + "saved.qvx";
    const std::string copy = Folder() + "copy.qvx";
    std::vector<double> ours, reference;
    for (auto _ : state) {
        auto doc = std::make_unique<CQUORVINXDoc>();
        const auto start = std::chrono::steady_clock::now();
        const bool done = doc->OnOpenDocument(DocumentPath(state.range(0))) && doc->OnSaveDocument(saved);
        doc.reset();
        const auto saveEnd = std::chrono::steady_clock::now();
        const auto copyStart = std::chrono::steady_clock::now();
        const bool copied = CopyDocument(state.range(0), copy);
        const auto copyEnd = std::chrono::steady_clock::now();
        if (!done || !copied) {
            state.SkipWithError(done ? "copy failed" : "open or save failed");
            break;
        }
        ours.push_back(std::chrono::duration<double>(saveEnd - start).count());
        reference.push_back(std::chrono::duration<double>(copyEnd - copyStart).count());
        state.SetIterationTime(ours.back());
    }
    SetCounters(state);
    const double oursMedian = Median(ours), referenceMedian = Median(reference);
    state.counters["ours_ms"] = oursMedian * 1e3;
    state.counters["copy_ms"] = referenceMedian * 1e3;
    state.counters["ratio"] = referenceMedian > 0 ? oursMedian / referenceMedian : 0;
}

void BM_Save(benchmark::State& state)
{
    if (!PrepareDocument(state.range(0))) {
        state.SkipWithError("document does not round-trip");
        return;
    }
    CQUORVINXDoc doc;
    doc.OnOpenDocument(DocumentPath(state.range(0)));
    const std::string saved = Folder() + "saved.qvx";
    for (auto _ : state) {
        if (!doc.OnSaveDocument(saved)) {
            state.SkipWithError("save failed");
            break;
        }
    }
    SetCounters(state);
}

void BM_Open(benchmark::State& state)
{
    if (!PrepareDocument(state.range(0))) {
        state.SkipWithError("document does not round-trip");
        return;
    }
    for (auto _ : state) {
        CQUORVINXDoc doc;
        if (!doc.OnOpenDocument(DocumentPath(state.range(0)))
            || doc.GetSegArray().GetSize() != state.range(0)) {
            state.SkipWithError("open failed");
            break;
        }
    }
    SetCounters(state);
}

// The copy alone, for the ratios of save and open alone.
void BM_CopyFile(benchmark::State& state)
{
    if (!PrepareDocument(state.range(0))) {
        state.SkipWithError("document does not round-trip");
        return;
    }
    const std::string copy = Folder() + "copy.qvx";
    for (auto _ : state) {
        if (!CopyDocument(state.range(0), copy)) {
            state.SkipWithError("copy failed");
            break;
        }
    }
    SetCounters(state);
}

extern "C" char** environ;

// Runs the command to its end with its standard output into `output`; the seconds from start
// to end, or a negative number when it cannot be run or fails.
double RunProcess(const std::vector<std::string>& command, std::string* output)
{
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        output->append(buffer, static_cast<size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The first open in a fresh process, as File Open costs right after the program has started,
// and the close of that document: each iteration starts this benchmark's own binary to open
// the file and close the document (both timed inside the child), and beside it `dd` copying
// the file with fsync, timed as a whole process (its start included, so the ratio is kind to
// the copy rather than to us).
void BM_FirstOpen(benchmark::State& state)
{
    if (!PrepareDocument(state.range(0))) {
        state.SkipWithError("document does not round-trip");
        return;
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string path = DocumentPath(state.range(0));
    const std::vector<std::string> dd = { "/usr/bin/dd", "if=" + path, "of=" + Folder() + "copy.qvx", "bs=1M",
        "conv=fsync", "status=none" };
    std::vector<double> open, openClose, process, copy;
    for (auto _ : state) {
        std::string times, ignored;
        const double child = RunProcess({ self, "--open-close", path }, &times);
        const double copied = RunProcess(dd, &ignored);
        double openSeconds = 0, closeSeconds = 0;
        if (child < 0 || copied < 0
            || std::sscanf(times.c_str(), "%lf %lf", &openSeconds, &closeSeconds) != 2) {
            state.SkipWithError(child < 0 || copied < 0 ? "a process failed" : "no times from the child");
            break;
        }
        open.push_back(openSeconds);
        openClose.push_back(openSeconds + closeSeconds);
        process.push_back(child);
        copy.push_back(copied);
        state.SetIterationTime(openSeconds + closeSeconds);
    }
    SetCounters(state);
    const double copyMedian = Median(copy);
    state.counters["open_ms"] = Median(open) * 1e3;
    state.counters["open_close_ms"] = Median(openClose) * 1e3;
    state.counters["process_ms"] = Median(process) * 1e3;
    state.counters["dd_ms"] = copyMedian * 1e3;
    state.counters["open_ratio"] = copyMedian > 0 ? Median(open) / copyMedian : 0;
    state.counters["ratio"] = copyMedian > 0 ? Median(openClose) / copyMedian : 0;
}

#define DOCUMENT_SIZES RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_OpenSave)->DOCUMENT_SIZES->UseManualTime();
BENCHMARK(BM_CopyFile)->DOCUMENT_SIZES;
BENCHMARK(BM_Save)->DOCUMENT_SIZES;
BENCHMARK(BM_Open)->DOCUMENT_SIZES;
BENCHMARK(BM_FirstOpen)->DOCUMENT_SIZES->UseManualTime();

// Keeps each run's time (the median when there are repetitions) and prints ours / copy per
// size at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median)
                continue;
            // "BM_Open/10000" and its aggregate "BM_Open/10000_median" name the same run.
            std::string name = run.run_name.str();
            Entry& entry = m_times[name];
            if (median || !entry.median) {
                const auto ratio = run.counters.find("ratio");
                entry = Entry { run.GetAdjustedRealTime(), median,
                    ratio == run.counters.end() ? 0.0 : ratio->second.value };
            }
        }
    }

    void PrintRatios() const
    {
        PrintPaired("open, save and close / in-process copy with fsync, run side by side (goal: <= 2)",
            "BM_OpenSave");
        PrintPaired(
            "first open and close in a fresh process / dd conv=fsync process, side by side (goal: <= 3)",
            "BM_FirstOpen");
        std::printf("\nsave or open alone / the copy alone, run apart:\n");
        for (const char* ours : { "BM_Save", "BM_Open" }) {
            for (int64_t blocks : { 10000, 100000, 1000000 }) {
                const std::string size = "/" + std::to_string(blocks);
                const auto a = m_times.find(ours + size);
                const auto b = m_times.find("BM_CopyFile" + size);
                if (a == m_times.end() || b == m_times.end() || b->second.ms <= 0)
                    continue;
                std::printf("  %-8s %8lld blocks: %9.2f ms / %9.2f ms = %5.2f\n", ours,
                    static_cast<long long>(blocks), a->second.ms, b->second.ms, a->second.ms / b->second.ms);
            }
        }
    }

private:
    void PrintPaired(const char* title, const std::string& benchmark) const
    {
        std::printf("\n%s:\n", title);
        for (int64_t blocks : { 10000, 100000, 1000000 }) {
            const auto run = m_times.find(benchmark + "/" + std::to_string(blocks) + "/manual_time");
            if (run != m_times.end())
                std::printf(
                    "  %8lld blocks: %5.2f\n", static_cast<long long>(blocks), run->second.pairedRatio);
        }
    }

    struct Entry {
        double ms = 0;
        bool median = false;
        // Ours over the reference run beside it in the same iterations, where the run has one.
        double pairedRatio = 0;
    };
    std::map<std::string, Entry> m_times;
};

// Opens the document file (none without a path) and reports its blocks, for /usr/bin/time -v.
int OpenForMemory(const char* path)
{
    CQUORVINXDoc doc;
    doc.OnNewDocument();
    if (path && !doc.OnOpenDocument(path))
        return 1;
    std::printf("opened %d blocks\n", doc.GetSegArray().GetSize());
    return 0;
}

// Opens the document as File Open does and closes it, printing both times in seconds.
int OpenAndClose(const char* path)
{
    const auto start = std::chrono::steady_clock::now();
    auto doc = std::make_unique<CQUORVINXDoc>();
    if (!doc->OnOpenDocument(path))
        return 1;
    const auto opened = std::chrono::steady_clock::now();
    doc->OnCloseDocument();
    doc.reset();
    const auto closed = std::chrono::steady_clock::now();
    std::printf("%.9f %.9f\n", std::chrono::duration<double>(opened - start).count(),
        std::chrono::duration<double>(closed - opened).count());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Settings and files go to a folder of the run's own.
    std::string pattern = (std::filesystem::temp_directory_path() / "qvx-bench-document-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return 1;
    Folder() = pattern + "/";
    setenv("QUORVINX_HOME", pattern.c_str(), 1);
    setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
    int result = 0;
    if (argc == 4 && std::strcmp(argv[1], "--make-document") == 0) {
        result = LargeDocument(std::atoll(argv[2]))->OnSaveDocument(argv[3]) ? 0 : 1;
    } else if (argc == 3 && std::strcmp(argv[1], "--open-close") == 0) {
        result = OpenAndClose(argv[2]);
    } else if ((argc == 2 || argc == 3) && std::strcmp(argv[1], "--open-memory") == 0) {
        result = OpenForMemory(argc == 3 ? argv[2] : nullptr);
    } else {
        benchmark::Initialize(&argc, argv);
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.PrintRatios();
        benchmark::Shutdown();
    }
    std::filesystem::remove_all(pattern);
    return result;
}
