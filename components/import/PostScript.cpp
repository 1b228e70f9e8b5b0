// EPS and Illustrator files through pstoedit's library, which runs Ghostscript on them and hands
// every painted path to a back end of ours: its moves, lines, curves and closes become the
// outline, in PostScript points with y upward. Text is drawn as outlines.

#include <pstoedit/drvbase.h>
#include <pstoedit/pstoedit.h>

#include <unistd.h>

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

bool ReadPostScript(const std::string& path, OutlineSink& sink, std::string& error)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "Cannot open " + path;
        return false;
    }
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

} // namespace import
