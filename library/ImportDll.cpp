/*
 * Binds the import plug-in's exported functions to typed pointers and guards the calls through
 * them. Load must come first: until then, and after a release, the pointers are null, and Filters
 * and Read answer with an empty text or an error instead of calling.
 */
#include "library/ImportDll.h"

#include <vector>

#include "platform/HandleTable.h"

namespace {

template <class Fn> void Fetch(const CDllLoader& loader, Fn& entry, const char* name)
{
    entry = reinterpret_cast<Fn>(loader.GetProc(name));
}

// Filter texts are a few hundred bytes; anything claiming more is not a filter text.
constexpr int32_t kMaxFilterText = 64 * 1024;

} // namespace

CImportDll::CImportDll()
    : CDllLoader("Import.dll")
{
}

CImportDll::~CImportDll()
{
    // Done here because a virtual call from the base's destructor would no longer reach this
    // class's OnRelease.
    Release();
}

void CImportDll::OnRelease()
{
    dllGetVersion = nullptr;
    dllGetFilters = nullptr;
    dllFilterRead = nullptr;
    dllCanUse = nullptr;
    dllFilterError = nullptr;
}

void* CImportDll::Load(const char* fileName)
{
    if (!CDllLoader::Load(fileName))
        return nullptr;
    Fetch(*this, dllGetVersion, "GetVersion");
    Fetch(*this, dllGetFilters, "GetFilters");
    Fetch(*this, dllFilterRead, "FilterRead");
    Fetch(*this, dllCanUse, "CanUse");
    Fetch(*this, dllFilterError, "FilterError");
    return Module();
}

std::string CImportDll::Filters()
{
    if (!dllCanUse || !dllGetFilters || dllCanUse(kImportProgramVersion) == 0)
        return {};
    // The first call, without a buffer, asks for the length; the second fills the buffer. A length
    // of 10 gives 12 zeroed bytes, the last one set to NUL again afterwards.
    const int32_t length = dllGetFilters(nullptr);
    if (length <= 0 || length > kMaxFilterText)
        return {};
    std::vector<char> buffer(static_cast<size_t>(length) + 2, '\0');
    if (dllGetFilters(buffer.data()) == 0)
        return {};
    // The text must end within what was announced; the last byte is ours and stays NUL.
    buffer.back() = '\0';
    return std::string(buffer.data());
}

MemoryHandle CImportDll::Read(const std::string& path, std::string& error)
{
    error.clear();
    if (!dllFilterRead) {
        error = "The import plug-in cannot read files";
        return nullptr;
    }
    const uint32_t handle = dllFilterRead(path.c_str(), 0);
    MemoryHandle block = handle ? GlobalMemoryHandles().Take(handle) : nullptr;
    if (block)
        return block;
    // Reached for a zero handle and for one the memory table does not give back; a plug-in without
    // FilterError gets the general text below.
    if (dllFilterError) {
        std::vector<char> text(512, '\0');
        dllFilterError(text.data(), static_cast<uint32_t>(text.size()));
        text.back() = '\0';
        error = text.data();
    }
    if (error.empty())
        error = path + ": the import plug-in could not read the file";
    return nullptr;
}
