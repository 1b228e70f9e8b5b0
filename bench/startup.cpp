// Start-up as a user waits for it: from starting the program's process to its main window
// mapped on the X server, beside the same for a 13-line program that shows an empty Qt main
// window (bench/reference/empty_window.cpp). Both run as fresh processes, one after the other
// in every iteration, so both see the same load; the ratio pairs their medians.
//
// Needs an X server: run it through bench/startup.sh, or under `xvfb-run` by hand. The
// program's folders are a private temporary folder, seeded by one untimed start beforehand, as
// a user's are after the first start.

#include <benchmark/benchmark.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/BenchStats.h"

namespace {

using Clock = std::chrono::steady_clock;

// Beyond this a start counts as failed (a guard only: no start is expected to come near it).
constexpr auto kGiveUp = std::chrono::seconds(60);

Display*& TheDisplay()
{
    static Display* display = nullptr;
    return display;
}

// The window's title, from _NET_WM_NAME (UTF-8) or else WM_NAME.
std::string TitleOf(Display* display, Window window)
{
    static const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    static const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    for (const auto& [property, type] :
        { std::pair { netName, utf8 }, std::pair { Atom(XA_WM_NAME), Atom(AnyPropertyType) } }) {
        Atom actualType = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(
                display, window, property, 0, 1024, False, type, &actualType, &format, &items, &after, &data)
                == Success
            && data) {
            std::string title
                = format == 8 ? std::string(reinterpret_cast<char*>(data), items) : std::string();
            XFree(data);
            if (!title.empty())
                return title;
        }
    }
    return {};
}

// A window may go before its properties are read: that is no error of the benchmark's.
int IgnoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

struct Start {
    double seconds = 0;
    std::string error;
};

// Starts `program` and waits for a top-level window whose title begins with `title` to be
// mapped (the splash and other windows on the way do not count); the process is then ended.
Start TimeStart(const std::string& program, const std::string& title)
{
    Display* display = TheDisplay();
    XSync(display, True);
    Start result;
    const auto begin = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid < 0) {
        result.error = "cannot start " + program;
        return result;
    }
    bool mapped = false;
    while (!mapped && result.error.empty()) {
        while (!mapped && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify)
                continue;
            if (TitleOf(display, event.xmap.window).rfind(title, 0) == 0) {
                result.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
                mapped = true;
            }
        }
        if (mapped || !result.error.empty())
            break;
        if (Clock::now() - begin > kGiveUp) {
            result.error = program + " showed no main window";
            break;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            result.error = program + " ended before showing its main window";
            return result;
        }
        pollfd fd { ConnectionNumber(display), POLLIN, 0 };
        poll(&fd, 1, 100);
    }
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
    return result;
}

void BM_Startup(benchmark::State& state)
{
    std::vector<double> ours, reference;
    for (auto _ : state) {
        const Start empty = TimeStart(QVX_EMPTY_WINDOW, "Empty main window");
        const Start program = TimeStart(QVX_PROGRAM, "Durven V6.1");
        if (!empty.error.empty() || !program.error.empty()) {
            state.SkipWithError((empty.error.empty() ? program.error : empty.error).c_str());
            break;
        }
        reference.push_back(empty.seconds);
        ours.push_back(program.seconds);
        state.SetIterationTime(program.seconds);
    }
    const double oursMedian = Median(ours), referenceMedian = Median(reference);
    state.counters["ours_ms"] = 1e3 * oursMedian;
    state.counters["empty_window_ms"] = 1e3 * referenceMedian;
    state.counters["ratio"] = referenceMedian > 0 ? oursMedian / referenceMedian : 0;
}

} // namespace

BENCHMARK(BM_Startup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    TheDisplay() = XOpenDisplay(nullptr);
    if (!TheDisplay()) {
        std::fprintf(stderr, "bench_startup needs an X server (run bench/startup.sh, or under xvfb-run)\n");
        return 1;
    }
    XSetErrorHandler(IgnoreXErrors);
    XSelectInput(TheDisplay(), DefaultRootWindow(TheDisplay()), SubstructureNotifyMask);

    // Folders of the run's own, so no user settings play a part; the program is started once
    // untimed to seed them, as a user's are after the first start.
    std::string root = (std::filesystem::temp_directory_path() / "qvx-bench-startup-XXXXXX").string();
    if (!mkdtemp(root.data()))
        return 1;
    setenv("HOME", root.c_str(), 1);
    setenv("QUORVINX_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/share").c_str(), 1);
    const std::string runtime = root + "/run";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    unsetenv("QT_QPA_PLATFORM");
    int result = 0;
    const Start seed = TimeStart(QVX_PROGRAM, "Durven V6.1");
    if (!seed.error.empty()) {
        std::fprintf(stderr, "%s\n", seed.error.c_str());
        result = 1;
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    XCloseDisplay(TheDisplay());
    std::filesystem::remove_all(root);
    return result;
}
