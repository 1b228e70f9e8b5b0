#pragma once
// The fonts of one font list (Windows fonts, TrueType font files, mounted outline fonts), kept
// per language slot in numbered groups, each an ordered list. A font is addressed by
// (language slot, group, index); the index is the font id that characters and text attribute
// records store, so fonts are only ever appended and ids stay stable for the whole run.

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/MovableMemory.h"

// Language slots of the language table (text/Language.h).
constexpr int kLanguageSlots = 30;

class CFontEntry {
public:
    CFontEntry() = default;
    CFontEntry(std::string fileName, std::string fontName)
        : m_FileName(std::move(fileName))
        , m_FontName(std::move(fontName))
    {
    }

    // Full path of the font file; empty for a Windows font.
    std::string m_FileName;
    // Windows face name, or the display name of a file font.
    std::string m_FontName;
};

// The fonts of one group in the order they were added; the position is the font id.
class CFontEntryArray {
public:
    int GetSize() const { return static_cast<int>(m_Entries.size()); }
    void Add(std::unique_ptr<CFontEntry> entry) { m_Entries.push_back(std::move(entry)); }
    // The entry at index, or null outside the array.
    const CFontEntry* GetAt(int index) const;

    // Index of the first font whose name equals name exactly (case-sensitive), -1 when none.
    int FindByName(const std::string& name) const;
    bool GetFontName(int index, std::string& name) const;
    bool GetFileName(int index, std::string& name) const;
    // (n + 1) zero-filled records of width bytes, record k holding string k cut to width - 1
    // bytes; no block for an empty array or a width below 1.
    MemoryHandle GetNameTable(int width) const;
    MemoryHandle GetFileTable(int width) const;
    void RemoveAll() { m_Entries.clear(); }

private:
    MemoryHandle MakeTable(int width, bool fileNames) const;

    std::vector<std::unique_ptr<CFontEntry>> m_Entries;
};

// The groups of one language slot, indexed by group number.
class CFontGroupArray {
public:
    int GetSize() const { return static_cast<int>(m_Groups.size()); }
    // The group, or null when it does not exist.
    const CFontEntryArray* GetGroup(int group) const;

    // Appends the entry to the group, creating empty groups up to it; a negative group is
    // refused (and the entry dropped).
    bool AddFont(int group, std::unique_ptr<CFontEntry> entry);
    int FindFont(int group, const std::string& name) const;
    bool GetFontName(int group, int index, std::string& name) const;
    bool GetFileName(int group, int index, std::string& name) const;
    MemoryHandle GetNameTable(int group, int width) const;
    MemoryHandle GetFileTable(int group, int width) const;
    void RemoveAll() { m_Groups.clear(); }

private:
    std::vector<std::unique_ptr<CFontEntryArray>> m_Groups;
};

class CFontCatalog {
public:
    // Every operation answers false, -1, 0 or no block for a slot outside 0-29; output strings
    // are emptied first.
    bool AddFont(int slot, int group, std::unique_ptr<CFontEntry> entry);
    bool GetFontName(int slot, int group, int index, std::string& name) const;
    bool GetFileName(int slot, int group, int index, std::string& name) const;
    int FindFont(int slot, int group, const std::string& name) const;
    // Groups of the slot (0 for a slot that never got a font).
    int GetGroupCount(int slot) const;
    // Fonts of the group (0 when the group does not exist).
    int GetFontCount(int slot, int group) const;
    // The entry, or null when it does not exist.
    const CFontEntry* GetEntry(int slot, int group, int index) const;
    MemoryHandle GetNameTable(int slot, int group, int width) const;
    MemoryHandle GetFileTable(int slot, int group, int width) const;
    void Clear();

private:
    const CFontGroupArray* Slot(int slot) const;

    std::array<CFontGroupArray, kLanguageSlots> m_Slots;
};

// Font types, the bits 8-11 of a font code: a Windows font, a TrueType font file, or the
// outline fonts of mount j (type 2 + j).
enum FontType : int {
    FONT_TYPE_WIN = 0,
    FONT_TYPE_TTF = 1,
    FONT_TYPE_CFT = 2,
};

// The language table reaches the three font lists through their catalogues: each global font
// list registers its catalogue here for its font type when it is made (FONT_TYPE_CFT stands for
// every mount) and registers null when it goes. An unregistered list reads as empty.
void RegisterFontCatalog(int fontType, const CFontCatalog* catalog);
const CFontCatalog* GetRegisteredFontCatalog(int fontType);
