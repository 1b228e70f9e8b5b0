// The plug-in's entry points: the filters it offers and the reading of one file into a block
// list, by the file's extension.

#include <cstring>
#include <string>

#include "components/HostLink.h"
#include "components/import/Outline.h"
#include "plugin/ImportApi.h"

#define IMPORT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

const char kFilters[] = "HP-GL (*.PLT)|*.PLT|Cutter HP-GL (*.CUT)|*.CUT|"
                        "EPS, Illustrator (*.EPS;*.AI)|*.EPS;*.AI|AutoCAD DXF (*.DXF)|*.DXF|"
                        "Pictures (*.BMP;*.TIF)|*.BMP;*.TIF;*.TIFF|";

// The reason for the last failed read, kept per thread: FilterError must be called on the thread
// that called FilterRead.
thread_local std::string t_error;

// The extension with its dot, only a to z raised, whatever the locale. A dot before the last slash
// belongs to a directory: "/a.b/file" gives an empty string.
std::string UpperExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot);
    for (char& c : ext)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return ext;
}

// Copies the buffer into a block of the program's global memory, unlocked again before it is
// handed on; the caller then owns the handle. 0 means that no block could be had or locked, and
// nothing is left allocated.
uint32_t ToHandle(const std::vector<uint8_t>& buffer)
{
    const uint32_t handle = host::GlobalAlloc(static_cast<uint32_t>(buffer.size()));
    auto* bytes = static_cast<uint8_t*>(host::GlobalLock(handle));
    if (!bytes) {
        if (handle)
            host::GlobalFree(handle);
        return 0;
    }
    std::memcpy(bytes, buffer.data(), buffer.size());
    host::GlobalUnlock(handle);
    return handle;
}

// Picks the reader by extension. The drawing readers fill the sink in the file's own units, and
// scale takes these to millimetres when the buffer is built; pictures bring a finished buffer and
// return early.
uint32_t Read(const std::string& path)
{
    const std::string ext = UpperExtension(path);
    import::OutlineSink sink;
    bool read = false;
    double scale = 1;
    if (ext == ".PLT" || ext == ".CUT") {
        read = import::ReadHpgl(path, sink, t_error);
        scale = import::kHpglMillimetres;
    } else if (ext == ".DXF") {
        read = import::ReadDxf(path, sink, t_error);
        scale = import::kDxfMillimetres;
    } else if (ext == ".EPS" || ext == ".AI") {
        read = import::ReadPostScript(path, sink, t_error);
        scale = import::kPointMillimetres;
    } else if (ext == ".TIF" || ext == ".TIFF" || ext == ".BMP") {
        import::PictureSize size;
        if (!import::ReadPictureSize(path, size, t_error))
            return 0;
        const std::vector<uint8_t> buffer = import::PictureSegBuffer(path, size, t_error);
        if (buffer.empty())
            return 0;
        const uint32_t handle = ToHandle(buffer);
        if (!handle)
            t_error = path + ": not enough memory for the picture";
        return handle;
    } else if (ext == ".QV5") {
        t_error = path + ": documents of version 5 in this form cannot be imported";
    } else {
        t_error = path + ": no import filter reads this kind of file";
    }
    // The reader or the branch above has already set t_error.
    if (!read)
        return 0;
    const std::vector<uint8_t> buffer = sink.ToSegBuffer(scale);
    if (buffer.empty()) {
        t_error = path + ": the drawing is too large or holds coordinates out of range";
        return 0;
    }
    const uint32_t handle = ToHandle(buffer);
    if (!handle)
        t_error = path + ": not enough memory for the drawing";
    return handle;
}

} // namespace

IMPORT_EXPORT uint32_t GetVersion()
{
    return kImportPluginVersion;
}

// Meant to be called twice: a null buffer asks for the length, which leaves out the terminating
// zero, so the second call needs a buffer of that length plus one.
IMPORT_EXPORT int32_t GetFilters(char* buffer)
{
    const int32_t length = static_cast<int32_t>(std::strlen(kFilters));
    if (!buffer)
        return length;
    std::memcpy(buffer, kFilters, static_cast<size_t>(length) + 1);
    return 1;
}

IMPORT_EXPORT uint32_t FilterRead(const char* path, int32_t /*flags*/)
{
    t_error.clear();
    if (!path || !*path) {
        t_error = "No file name";
        return 0;
    }
    // No exception may leave through the C interface; one thrown while reading becomes an error
    // text and 0.
    try {
        return Read(path);
    } catch (...) {
        t_error = std::string(path) + ": the file could not be read";
        return 0;
    }
}

IMPORT_EXPORT int32_t CanUse(float programVersion)
{
    return programVersion >= 6.0f ? 1 : 0;
}

IMPORT_EXPORT uint32_t FilterError(char* buffer, uint32_t size)
{
    // A size of 0 would wrap in size - 1. A longer text is cut: size 10 takes 9 characters and the
    // zero. The full length is returned either way, so the caller can tell.
    if (buffer && size > 0) {
        const size_t n = std::min<size_t>(t_error.size(), size - 1);
        std::memcpy(buffer, t_error.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<uint32_t>(t_error.size());
}
