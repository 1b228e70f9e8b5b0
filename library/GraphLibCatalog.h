#pragma once
// The catalogue of mounted graph libraries: every file of the MOUNTLIB folder whose extension is
// ".lib" in any case and that reads as a library, with its English name. A library is known
// everywhere by its place in this list (a Graphlib block's source is 2 + that place), and
// documents keep it, so the folder is listed in a fixed order: by file name, case ignored.
// The catalogue also supplies the symbols of Graphlib blocks to the drawing model.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CGraphLib;
class CMatrix;
class COutlinePath;

class CGraphLibCatalog {
public:
    CGraphLibCatalog();
    virtual ~CGraphLibCatalog();
    CGraphLibCatalog(const CGraphLibCatalog&) = delete;
    CGraphLibCatalog& operator=(const CGraphLibCatalog&) = delete;

    // Lists the MOUNTLIB folder anew; returns the number of libraries.
    size_t Mount();
    // Mounts once when no Mount has run yet.
    void EnsureMounted();
    bool IsMounted() const { return m_mounted; }
    size_t Count() const { return m_libraries.size(); }

    bool GetLibName(size_t i, std::string& name) const;
    bool GetLibFileName(size_t i, std::string& name) const;
    // Symbol (kind, index) of library i mapped by the matrix, or null when the library or the
    // symbol is missing.
    std::unique_ptr<COutlinePath> GetGlyph(
        size_t i, uint16_t kind, uint16_t index, const CMatrix* matrix) const;
    // Opens library i in the given object; false for a place out of range or a library that
    // does not open.
    bool OpenMounted(CGraphLib& library, size_t i) const;

private:
    struct Entry {
        std::string name;
        std::string fileName;
    };
    std::vector<Entry> m_libraries;
    std::string m_folder;
    bool m_mounted = false;
};

extern CGraphLibCatalog g_GraphLibCatalog;

// Hands Graphlib blocks their symbols: the two font sources from the installed fonts, the
// libraries from g_GraphLibCatalog. Installed by RegisterGraphLibrary.
void InstallGraphlibSymbolSource();
