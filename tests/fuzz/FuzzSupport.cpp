/*
 * Prepares a process for fuzzing and drives parsed shapes through drawing and cutter output that
 * stays in memory. Init relies on ScratchFolder, which makes the folder on its first call and
 * returns the same string afterwards. PlotPath and ExerciseSeg both lead to PlotGlyph, once they
 * have a glyph to cut. Fail aborts, so the exit handler set by Init does not run and the folder
 * waits for a later process to sweep it up.
 */
#include "FuzzSupport.h"

#include <signal.h>
#include <unistd.h>

#include <QApplication>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "model/GlyphSeg.h"
#include "model/OutlinePath.h"
#include "model/Seg.h"
#include "output/CutterDevice.h"
#include "platform/Bitmap.h"
#include "platform/Commands.h"
#include "platform/DeviceContext.h"
#include "platform/FileStream.h"
#include "platform/MessageBox.h"
#include "platform/Startup.h"

namespace fuzz {

namespace {

// The cutter's commands go nowhere; only the driver's own arithmetic runs.
class NullPort : public CutterPortWriter {
public:
    bool Write(std::string_view text) override
    {
        written += text.size();
        return true;
    }
    size_t written = 0;
};

// Folders of harness processes that crashed or hung (their exit handler never ran) are removed
// by the next process, so long runs do not fill the folder.
void RemoveStaleScratchFolders(const std::string& base)
{
    std::error_code ec;
    // A failed removal does not end the sweep: increment(ec) overwrites the error left by
    // remove_all before the condition tests it.
    for (std::filesystem::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("qvx-fuzz-", 0) != 0)
            continue;
        // The prefix is 9 characters long, so "qvx-fuzz-4711" gives 4711; a name without digits
        // there gives 0 and is skipped.
        const long pid = std::strtol(name.c_str() + 9, nullptr, 10);
        // Signal 0 sends nothing and only asks whether the process exists. ESRCH alone means it is
        // gone; EPERM means it runs under another user, so its folder stays.
        if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            std::filesystem::remove_all(it->path(), ec);
    }
}

std::string MakeScratchFolder()
{
    const std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    RemoveStaleScratchFolders(base);
    const std::string folder = base + "/qvx-fuzz-" + std::to_string(getpid());
    std::error_code ec;
    // The sweep spares a folder bearing this process's own, reused id, because that id is alive.
    // It must go first: create_directories returns false for an existing folder, which would count
    // as a failure.
    std::filesystem::remove_all(folder, ec);
    if (!std::filesystem::create_directories(folder, ec))
        Fail("cannot make a scratch folder");
    return folder + "/";
}

} // namespace

const std::string& ScratchFolder()
{
    static const std::string folder = MakeScratchFolder();
    return folder;
}

void Init()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Finishing the folder's static before std::atexit matters: exit work runs in reverse order,
    // so the string still exists when the handler reads it.
    const std::string& root = ScratchFolder();
    std::filesystem::create_directories(root + "home");
    std::filesystem::create_directories(root + "config");
    setenv("QUORVINX_HOME", (root + "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "home").c_str(), 1);
    // Must precede the QApplication, which picks its platform plugin while being constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "qvx-fuzz";
    static char* argv[] = { name, nullptr };
    static QApplication app(argc, argv);
    FixNumericLocale();
    SetMessageBoxPresenter([](const MessageBoxRequest&) { return static_cast<int>(ID_OK); });
    SetMainWindowCommandSink([](int, const void*) {});
    // The folders go with the process.
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(ScratchFolder(), ec);
    });
}

std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size)
{
    const std::string path = ScratchFolder() + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        Fail("cannot write a scratch file");
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        Fail("short write of a scratch file");
    std::fclose(file);
    return path;
}

bool Drawing()
{
    // Only the variable's presence counts, so even QVX_FUZZ_NO_DRAW=0 turns drawing off; later
    // changes go unnoticed.
    static const bool drawing = std::getenv("QVX_FUZZ_NO_DRAW") == nullptr;
    return drawing;
}

void PlotGlyph(CGlyphSeg& glyph)
{
    glyph.CommitMatrix();
    // Declared before the cutter so that it outlives the cutter, which is given its address.
    NullPort port;
    CCutterDevice cutter;
    cutter.SetPortWriter(&port);
    cutter.m_commands.MoveTo = "PU%d,%d;";
    cutter.m_commands.LineTo = "PD%d,%d;";
    cutter.m_commands.LineToEx = "PD%d,%d;";
    // A drag knife the driver compensates, with an overcut: the most arithmetic per point.
    cutter.m_HardOffset = 0;
    cutter.m_PenMode = 0;
    cutter.m_Offset = 0.35f;
    glyph.PlotOutline(cutter);
    cutter.EndPath();
}

void PlotPath(const COutlinePath& path)
{
    std::unique_ptr<COutlinePath> copy = path.Clone(nullptr);
    if (!copy)
        return;
    copy->ApplyMatrix();
    MemoryFile hpgl;
    copy->WriteHpglPath(hpgl);
    if (Drawing()) {
        Bitmap bitmap(48, 48);
        DeviceContext dc(bitmap);
        // Scale 0.05 plus a margin of 2: the point (400, 300) lands on pixel (22, 17).
        const CMatrix toDevice(0.05f, 0, 0, 0.05f, 2, 2);
        copy->StrokeTransformed(dc, &toDevice);
    }
    CGlyphSeg glyph;
    glyph.TakeOverPoints(*copy);
    PlotGlyph(glyph);
}

void ExerciseSeg(CSeg& seg)
{
    if (Drawing()) {
        Bitmap bitmap(48, 48);
        DeviceContext dc(bitmap);
        const CMatrix toDevice(0.1f, 0, 0, 0.1f, 4, 4);
        // At scale 0.1 with an offset of 4 this page covers pixels 4 to 44 of the 48.
        const CFloatRect page { 0, 0, 400, 400 };
        seg.Draw(dc, &toDevice, &page);
        seg.Draw(dc, &toDevice, nullptr);
        seg.DrawSelectionMarks(dc, &toDevice);
    }
    std::string text;
    seg.GetTextLines(text);
    std::vector<std::string> colors;
    seg.RegisterColor(colors);
    if (std::unique_ptr<COutlinePath> outline = seg.GetOutline(nullptr, nullptr))
        (void)outline->HitTest(10, 10, 1);
    if (std::unique_ptr<CSeg> glyph = seg.ConvertToGlyph(-1)) {
        if (auto* g = dynamic_cast<CGlyphSeg*>(glyph.get()))
            PlotGlyph(*g);
    }
}

void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz property failed: %s\n", what);
    std::abort();
}

} // namespace fuzz
