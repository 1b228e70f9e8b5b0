#pragma once
// The program's table of up to 30 languages from "QUORVINX.INI": each slot has a character set
// and a display name, and the slot index is what font lists, text attribute records and font
// code look-ups work with. The table also lists the font-type choices of the font panel and
// dialogs, names the outline font mounts, and writes and reads the document's font table
// (section 2 of a document file): for every language and font type the names of the fonts that
// were installed when the document was saved.
//
// Font code: a 16-bit value, the character set in bits 0-7 and the font type in bits 8-11
// (0 Windows font, 1 TrueType font file, 2 + j outline fonts of mount j).

#include <array>
#include <cstdint>
#include <string>

#include "platform/MovableMemory.h"
#include "text/FontCatalog.h"

class FileStream;

// Bytes of a slot name record: at most 19 characters and a NUL.
constexpr int kLanguageNameSize = 20;
// The character set of a slot without an "ID", and of every slot before loading.
constexpr uint8_t kNoCharset = 0xFF;

// Document font table: u32 T (bytes of the entry table), T / 14 entries, the name blocks.
constexpr uint32_t kFontTableEntrySize = 14;
constexpr uint32_t kFontTableNameWidth = 40;

// Where the language table's font-type choices go: the rows of a combo box or list box of the
// panels and dialogs, which adapt their own controls to this.
class CStringListTarget {
public:
    virtual ~CStringListTarget() = default;
    virtual void AddString(const std::string& text) = 0;
};

// Makes a font code of a character set and a font type.
inline int MakeFontCode(int charset, int fontType)
{
    return (charset & 0xFF) | ((fontType & 0x0F) << 8);
}

class CLanguage {
public:
    constexpr CLanguage() { m_Charset.fill(kNoCharset); }

    // Loads the 30 slots from sections "LANGUAGE%d" ("ID", "NAME") of "QUORVINX.INI".
    void LoadFromIni();

    // The number of named languages counted from slot 0 up to the first empty name.
    int GetCount() const { return m_Count; }
    // The first slot with that character set, -1 when none.
    int GetLanguageIndex(int charset) const;
    // The slot's character set; kNoCharset for a slot outside 0-29.
    uint8_t GetCharset(int slot) const;
    // Copies the slot's name into a buffer of at least 20 bytes; true when it is not empty.
    bool GetName(int slot, char* buffer) const;
    bool GetName(int slot, std::string& name) const;

    // "Mounts" of section "Language%d": the number of outline font mounts of the slot.
    int GetMountCount(int slot) const;
    // Slot name, the mount's "MountName%d" and " Fonts" one after another; returns the mount's
    // font code. The buffer form keeps at most size - 1 bytes.
    int GetMountFontName(int slot, int mount, std::string& name) const;
    int GetMountFontName(int slot, int mount, char* buffer, int size) const;
    // The mount's folder as written in "MountPath%d"; returns the mount's font code.
    int GetMountPath(int slot, int mount, std::string& path) const;
    int GetMountPath(int slot, int mount, char* buffer, int size) const;
    // The slot's TrueType font folder ("TTFMountPath"); returns the font code of type 1.
    int GetTtfMountPath(int slot, std::string& path) const;
    int GetTtfMountPath(int slot, char* buffer, int size) const;

    // The font-type choices of all languages: matching rows of display names and of decimal
    // font codes. The font panel and the font creation dialog use combo boxes, the font setting
    // dialog a list box for the names; the rows are the same.
    void FillFontTypeCombos(CStringListTarget& names, CStringListTarget& codes) const;
    void FillFontTypeLists(CStringListTarget& names, CStringListTarget& codes) const;
    // The choices of one language as "%-40s -[%d,%d]" rows (text, character set, font type).
    void FillFontTypeListOfCharset(int charset, CStringListTarget& combo) const;

    // Font id of the named font in the group of (slot, font type), -1 when it is not there.
    int FindFontIndexOfLanguage(int slot, int fontType, const std::string& fontName) const;

    // Writes the font table at the file's current position and leaves the file at its end;
    // 1, or 0 when the file reports a failed write.
    int WriteToFile(FileStream& file) const;
    // Reads a font table written by WriteToFile into one block: u32 T, the entries with their
    // offsets turned into offsets within the block, the name blocks. No block for T = 0 and for
    // a damaged table (sizes or offsets that do not fit the file); every name record is made to
    // end with a NUL.
    static MemoryHandle ReadFromFile(FileStream& file);

private:
    struct FontGroup {
        int slot;
        int fontType;
        int group;
    };
    template <typename Visit> void ForEachFontTypeRow(int slot, Visit&& visit) const;
    template <typename Visit> void ForEachTableGroup(Visit&& visit) const;

    std::array<char, kLanguageSlots * kLanguageNameSize> m_Names {};
    bool m_Loaded = false;
    int m_Count = 0;
    std::array<uint8_t, kLanguageSlots> m_Charset {};
};

extern CLanguage g_Language;

// The system's default language id (a Windows LANGID), from the locale: LC_ALL, LC_CTYPE,
// then LANG (zh_CN 0x804, zh_TW 0x404, ja 0x411, ko 0x412, ...; US English otherwise).
uint16_t GetSystemDefaultLangID();
// The system's default language id recorded at start-up before the fonts are mounted.
extern uint16_t g_SystemLangId;

// A folder as the settings write it (Windows style, "C:\DURVEN\MOUNT\GB") as a folder of this
// system with a trailing '/': backslashes become '/', and a drive path or a relative path is
// taken inside the program's folder. An empty path stays empty.
std::string MapSettingsFolder(const std::string& path);
