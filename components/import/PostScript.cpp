// EPS and Illustrator files through pstoedit's library, which runs Ghostscript on them and hands
// every painted path to a back end of ours: its moves, lines, curves and closes become the
// outline, in PostScript points with y upward. Text is drawn as outlines.

#include <pstoedit/drvbase.h>
#include <pstoedit/pstoedit.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <sstream>

#include "components/import/Outline.h"

namespace import {

namespace {

// The outline the running conversion collects into. pstoedit makes the back end itself, so it
// is reached through this pointer, set for the length of one conversion.
thread_local OutlineSink* t_sink = nullptr;

class OutlineBackend : public drvbase {
public:
    derivedConstructor(OutlineBackend);
    ~OutlineBackend() override { options = nullptr; }

    class DriverOptions : public ProgramOptions { public : DriverOptions() : ProgramOptions(false) {} }
                          * options;

private:
    void open_page() override { }
    void close_page() override { }
    void show_path() override
    {
        if (!t_sink)
            return;
        OutlineSink& sink = *t_sink;
        for (unsigned int i = 0; i < numberOfElementsInPath(); ++i) {
            const basedrawingelement& e = pathElement(i);
            switch (e.getType()) {
            case moveto: sink.MoveTo(e.getPoint(0).x(), e.getPoint(0).y()); break;
            case lineto: sink.LineTo(e.getPoint(0).x(), e.getPoint(0).y()); break;
            case curveto:
                sink.CurveTo(e.getPoint(0).x(), e.getPoint(0).y(), e.getPoint(1).x(), e.getPoint(1).y(),
                    e.getPoint(2).x(), e.getPoint(2).y());
                break;
            case closepath: sink.Close(); break;
            }
        }
        sink.EndOpen();
    }
};

OutlineBackend::OutlineBackend(const char* driveroptions_p, ostream& theoutStream, ostream& theerrStream,
    const char* nameOfInputFile_p, const char* nameOfOutputFile_p, PsToEditOptions& globaloptions_p,
    const DriverDescription& descref)
    : constructBase
{
}

const DriverDescriptionT<OutlineBackend>& Description()
{
    static const DriverDescriptionT<OutlineBackend> description("qvxoutline", "outlines for the program", "",
        "qvxo", true, true, false, false, DriverDescription::noimage, DriverDescription::normalopen, false,
        false, true);
    return description;
}

} // namespace

static bool Convert(const std::string& path, OutlineSink& sink, std::string& error)
{
    std::error_code ec;
    // The back end writes nothing; pstoedit still wants a file to open for it.
    const std::filesystem::path scratch = std::filesystem::temp_directory_path(ec)
        / ("qvx-import-" + std::to_string(getpid()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(&sink))
            + ".out");
    const std::string scratchName = scratch.string();

    DescriptionRegister backends;
    backends.registerDriver(const_cast<DriverDescriptionT<OutlineBackend>*>(&Description()));
    const char* argv[] = { "pstoedit", "-q", "-dt", "-f", "qvxoutline", path.c_str(), scratchName.c_str() };
    std::ostringstream messages;
    OutlineSink* previous = t_sink;
    t_sink = &sink;
    int result = -1;
    try {
        // The library refuses to convert until the caller has said which interface it was built for.
        if (pstoedit_checkversion(pstoeditdllversion))
            result = pstoeditwithghostscript(static_cast<int>(std::size(argv)), argv, messages, &backends);
    } catch (...) {
        result = -1;
    }
    t_sink = previous;
    std::filesystem::remove(scratch, ec);
    sink.EndOpen();
    if (result != 0) {
        std::string why = messages.str();
        while (!why.empty() && (why.back() == '\n' || why.back() == '\r'))
            why.pop_back();
        error = "Cannot read " + path + " as PostScript"
            + (why.empty() ? std::string() : ": " + why.substr(0, 400));
        return false;
    }
    if (sink.Empty()) {
        error = path + " holds no paths";
        return false;
    }
    return true;
}

namespace {

bool WriteAll(int fd, const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// What the child hands back: u8 success, u32 length and the error text, u64 count and the
// nodes (f64 x, f64 y, u8 flag each).
constexpr size_t kNodeBytes = 17;

void Report(int fd, bool ok, const std::string& error, const std::vector<kestrel::Node>& nodes)
{
    const uint8_t flag = ok ? 1 : 0;
    const uint32_t length = static_cast<uint32_t>(std::min<size_t>(error.size(), 4096));
    const uint64_t count = nodes.size();
    bool written = WriteAll(fd, &flag, 1) && WriteAll(fd, &length, 4) && WriteAll(fd, error.data(), length)
        && WriteAll(fd, &count, 8);
    std::vector<uint8_t> piece;
    for (size_t i = 0; written && i < nodes.size(); ++i) {
        uint8_t bytes[kNodeBytes];
        std::memcpy(bytes, &nodes[i].x, 8);
        std::memcpy(bytes + 8, &nodes[i].y, 8);
        bytes[16] = nodes[i].flag;
        piece.insert(piece.end(), bytes, bytes + kNodeBytes);
        if (piece.size() >= 65536 || i + 1 == nodes.size()) {
            written = WriteAll(fd, piece.data(), piece.size());
            piece.clear();
        }
    }
}

} // namespace

// Seconds a conversion may take; QVX_IMPORT_SECONDS sets another limit (tests).
static int ConversionSeconds()
{
    const char* text = std::getenv("QVX_IMPORT_SECONDS");
    const int seconds = text ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : 120;
}

// pstoedit keeps state from one conversion to the next (the second one in a process reads a
// stale input name), and a damaged file could bring it down: each conversion runs in a child
// process of its own, which hands the outline back through a pipe.
bool ReadPostScript(const std::string& path, OutlineSink& sink, std::string& error)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "Cannot open " + path;
        return false;
    }
    int fds[2];
    // Close-on-exec: Ghostscript, started by the converter, never holds the pipe open.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = "Cannot read " + path + ": no pipe to the converter";
        return false;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        error = "Cannot read " + path + ": the converter did not start";
        return false;
    }
    if (pid == 0) {
        // A group of its own, so that Ghostscript goes with it when it is stopped.
        setpgid(0, 0);
        close(fds[0]);
        OutlineSink local;
        std::string why;
        const bool ok = Convert(path, local, why);
        Report(fds[1], ok, why, local.Nodes());
        close(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    setpgid(pid, pid);
    // PostScript is a program and may never end: the conversion gets a time limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(ConversionSeconds());
    std::vector<uint8_t> answer;
    uint8_t buffer[65536];
    bool late = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            late = true;
            break;
        }
        pollfd wait { fds[0], POLLIN, 0 };
        const int ready = poll(&wait, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            continue;
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        answer.insert(answer.end(), buffer, buffer + n);
    }
    close(fds[0]);
    if (late)
        kill(-pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    if (late) {
        error = "Cannot read " + path + " as PostScript: it did not finish in "
            + std::to_string(ConversionSeconds()) + " seconds";
        return false;
    }

    // The answer is checked like any outside data.
    size_t pos = 0;
    auto take = [&](void* out, size_t size) {
        if (answer.size() - pos < size)
            return false;
        std::memcpy(out, answer.data() + pos, size);
        pos += size;
        return true;
    };
    uint8_t ok = 0;
    uint32_t length = 0;
    uint64_t count = 0;
    if (!take(&ok, 1) || !take(&length, 4) || answer.size() - pos < length) {
        error = "Cannot read " + path + " as PostScript: the converter stopped";
        return false;
    }
    const std::string why(reinterpret_cast<const char*>(answer.data() + pos), length);
    pos += length;
    if (!ok) {
        error = why;
        return false;
    }
    if (!take(&count, 8) || count > (answer.size() - pos) / kNodeBytes) {
        error = "Cannot read " + path + " as PostScript: the converter stopped";
        return false;
    }
    std::vector<kestrel::Node> nodes(static_cast<size_t>(count));
    for (kestrel::Node& node : nodes) {
        take(&node.x, 8);
        take(&node.y, 8);
        take(&node.flag, 1);
    }
    sink.Adopt(std::move(nodes));
    return true;
}

} // namespace import
