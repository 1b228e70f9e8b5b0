// Start-up to the shown main window (settings, splash, system loading with every system font
// enumerated, main window with its bars, a new document), beside a reference made under the
// same load in each iteration: `fc-list` listing the fonts plus an empty Qt main window shown.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <utility>

#include "app/MainFrame.h"
#include "app/QUORVINXApp.h"
#include "app/QUORVINXDoc.h"
#include "app/QUORVINXFrame.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "text/WinFontList.h"

namespace {

double SecondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs the event loop until the window is shown on the screen.
void WaitShown(QWidget& window)
{
    while (!window.isVisible() || !window.windowHandle() || !window.windowHandle()->isExposed())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// fc-list's whole listing, read through.
size_t ListFontsWithFcList()
{
    size_t bytes = 0;
    if (FILE* pipe = ::popen("fc-list", "r")) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            bytes += n;
        ::pclose(pipe);
    }
    return bytes;
}

void Reference()
{
    benchmark::DoNotOptimize(ListFontsWithFcList());
    QMainWindow window;
    window.resize(640, 475);
    window.showMaximized();
    WaitShown(window);
}

void StartAndStop(double* seconds)
{
    CreateGlobalObjects();
    *seconds = SecondsOf([] {
        AfxGetApp()->InitInstance({ "quorvinx" });
        WaitShown(*GetMainFrame());
    });
    while (!AfxGetApp()->Documents().empty())
        AfxGetApp()->CloseDocument(AfxGetApp()->Documents().back());
    AfxGetApp()->ExitInstance();
    DestroyGlobalObjects();
}

void BM_StartupReference(benchmark::State& state)
{
    for (auto _ : state)
        Reference();
}

void BM_Startup(benchmark::State& state)
{
    double ours = 0, reference = 0;
    for (auto _ : state) {
        reference += SecondsOf(Reference);
        double seconds = 0;
        StartAndStop(&seconds);
        ours += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["reference_ms"] = 1000 * reference / static_cast<double>(state.iterations());
    state.counters["ratio"] = ours / reference;
    // The fonts listed for the first language slot, as a check that the listing ran.
    state.counters["fonts"] = static_cast<double>(g_WinFontList.GetCatalog().GetFontCount(0, 0));
}

} // namespace

BENCHMARK(BM_StartupReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Startup)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // A folder of its own, seeded with the default files, so no user settings play a part.
    const std::string root = std::filesystem::temp_directory_path().string() + "/qvx-bench-startup";
    std::filesystem::remove_all(root);
    setenv("QUORVINX_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    std::string error;
    SeedProgramFolder(QCoreApplication::applicationDirPath().toStdString() + "/../share/quorvinx/", error);
    // Languages for the fonts to be kept under: Western, the two Chinese sets, Japanese, Korean.
    const std::pair<int, const char*> languages[]
        = { { 0, "English" }, { 134, "GB" }, { 136, "BIG5" }, { 128, "Japanese" }, { 129, "Korean" } };
    for (size_t i = 0; i < std::size(languages); ++i) {
        const std::string section = "LANGUAGE" + std::to_string(i);
        g_ProgramIni.WriteInt(section, "ID", languages[i].first);
        g_ProgramIni.WriteString(section, "NAME", languages[i].second);
    }
    // The transform library's message is answered at once.
    SetMessageBoxPresenter([](const MessageBoxRequest&) { return ID_OK; });

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(root);
    return 0;
}
