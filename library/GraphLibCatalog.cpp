/*
 * Lists the library files of the mount folder in a fixed order and serves their symbols by place
 * in that list. A symbol request from a block reaches CProgramSymbolSource, which sends font
 * sources to the installed fonts and mounts the catalogue before it asks a library. The list holds
 * names only; a library file is opened again for each symbol.
 */
#include "library/GraphLibCatalog.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "library/GraphLib.h"
#include "model/Geometry.h"
#include "model/GraphlibSeg.h"
#include "model/OutlinePath.h"
#include "text/WinFontList.h"

CGraphLibCatalog g_GraphLibCatalog;

namespace {

std::string Folded(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool HasLibExtension(const std::string& fileName)
{
    // The length test refuses a file called just ".lib", which has no base name.
    return fileName.size() > 4 && Folded(fileName.substr(fileName.size() - 4)) == ".lib";
}

// Only this many libraries can be named by a block's 16-bit source number.
constexpr size_t kMaxLibraries = 0xFFFF - 2 + 1;

class CProgramSymbolSource : public CGraphlibSymbolSource {
public:
    std::unique_ptr<COutlinePath> GetSymbol(
        uint16_t source, uint16_t code, uint16_t index, const CMatrix* matrix) override
    {
        if (source == kGraphlibSymbolFonts || source == kGraphlibWesternFonts)
            return g_WinFontList.GetGlyphOutline(source == kGraphlibSymbolFonts ? 2 : 0, code, index, matrix);
        g_GraphLibCatalog.EnsureMounted();
        // Source 2 is the library at place 0, source 5 the one at place 3.
        return g_GraphLibCatalog.GetGlyph(source - kGraphlibFirstLibrary, code, index, matrix);
    }
};

} // namespace

CGraphLibCatalog::CGraphLibCatalog() = default;

CGraphLibCatalog::~CGraphLibCatalog() = default;

size_t CGraphLibCatalog::Mount()
{
    m_libraries.clear();
    // Set before the folder is read, so an empty or missing folder counts as mounted and
    // EnsureMounted does not list it again on every symbol.
    m_mounted = true;
    m_folder = CGraphLib::GetMountLibPath();
    std::vector<std::string> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string fileName = it->path().filename().string();
        if (HasLibExtension(fileName) && it->is_regular_file(ec))
            files.push_back(fileName);
    }
    // Documents name a library by its place: the order must not depend on the file system.
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        const std::string fa = Folded(a), fb = Folded(b);
        // Names that differ only in case, such as "A.lib" and "a.lib", fold to the same text;
        // comparing them as written still gives them a fixed order.
        return fa != fb ? fa < fb : a < b;
    });
    for (const std::string& fileName : files) {
        if (m_libraries.size() == kMaxLibraries)
            break;
        std::string name;
        // A file that does not read as a library takes no place, so the files sorted after it move
        // up.
        if (CGraphLib::ReadLibName(m_folder + fileName, name))
            m_libraries.push_back({ name, fileName });
    }
    return m_libraries.size();
}

void CGraphLibCatalog::EnsureMounted()
{
    if (!m_mounted)
        Mount();
}

bool CGraphLibCatalog::GetLibName(size_t i, std::string& name) const
{
    if (i >= m_libraries.size())
        return false;
    name = m_libraries[i].name;
    return true;
}

bool CGraphLibCatalog::GetLibFileName(size_t i, std::string& name) const
{
    if (i >= m_libraries.size())
        return false;
    name = m_libraries[i].fileName;
    return true;
}

bool CGraphLibCatalog::OpenMounted(CGraphLib& library, size_t i) const
{
    if (i >= m_libraries.size())
        return false;
    // A path with its folder is used as it stands.
    return library.Open(m_folder + m_libraries[i].fileName);
}

std::unique_ptr<COutlinePath> CGraphLibCatalog::GetGlyph(
    size_t i, uint16_t kind, uint16_t index, const CMatrix* matrix) const
{
    CGraphLib library;
    if (!OpenMounted(library, i))
        return nullptr;
    return library.GetGlyph(kind, index, matrix);
}

void InstallGraphlibSymbolSource()
{
    // Static, because the model keeps only the pointer and may ask for symbols until the program
    // ends.
    static CProgramSymbolSource source;
    SetGraphlibSymbolSource(&source);
}
