#pragma once
// The mounted outline fonts: for each language, "QUORVINX.INI" names mount folders, and every
// *.CFT file in such a folder is one font of that mount (text/CftFontFile.h). The list finds
// them at start-up, keeps them in its catalogue under (language slot, mount, font id), and
// delivers a glyph outline for a double-byte code. Their font code has font type 2 + mount.

#include <cstdint>
#include <memory>
#include <string>

#include "text/CftFontFile.h"
#include "text/FontCatalog.h"

class CMatrix;
class COutlinePath;
class FileStream;

class CCftFontList {
public:
    enum class Registration { None, FontList };
    // The program's list registers its catalogue as the outline fonts of the language table.
    explicit CCftFontList(Registration registration = Registration::None);
    virtual ~CCftFontList();
    CCftFontList(const CCftFontList&) = delete;
    CCftFontList& operator=(const CCftFontList&) = delete;

    // Clears the catalogue and mounts the fonts of every language: for slot i and mount j the
    // folder "MountPath%d" of section "Language%d" (an empty path ends the slot's mounts); its
    // *.CFT files in name order, each under its Chinese name when the system language is 0x804
    // and its English name otherwise. A file whose header or index does not fit keeps its place
    // under its file name and gives no glyphs, so the ids of the files after it stay. Returns 1.
    int MountFonts();

    // Reads the header at the start of the file (see ParseCftHeader); 1, or 0 when the file is
    // too short for one.
    static int ReadHeader(FileStream& file, CftHeader& header);
    // The stored third name of a font of version 6.0 or later; empty otherwise, or when the
    // font or its file is not there.
    void ReadHeaderOfFont(int slot, int mount, int fontId, std::string& name) const;
    void ReadHeaderOfFont(int slot, int mount, int fontId, char* buffer, int size) const;
    // The file offset of the code's glyph record, 0 when the file has none (or cannot be read).
    static uint32_t GetGlyphOffset(const std::string& fileName, uint16_t code);
    // The code's outline in glyph cell units, moved by the font's offsets and then mapped by the
    // matrix when one is given; null when there is none.
    std::unique_ptr<COutlinePath> GetGlyphOutline(
        int slot, int mount, int fontId, uint16_t code, const CMatrix* matrix);

    const CFontCatalog& GetCatalog() const { return m_Catalog; }

private:
    bool CacheHeader(int slot, int mount, int fontId, const std::string& fileName);

    CFontCatalog m_Catalog;
    // The header values of the font asked for last, keyed by (slot, mount, font id).
    int m_CachedFont = -1;
    int m_CachedSlot = -1;
    int m_CachedMount = -1;
    int m_XOffset = 0;
    int m_YOffset = 0;
    float m_Version = 0;
    bool m_Registered = false;
};

extern CCftFontList g_CftFontList;
