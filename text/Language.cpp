/*
 * Holds the language slots read from the program's ini file and answers questions about their
 * names, character sets, font mounts and fonts. LoadFromIni has to run first, as names are
 * reported missing until then; mount entries are read from the ini on demand. Two private walks
 * supply the rest: ForEachFontTypeRow feeds the lists shown to the user, and ForEachTableGroup
 * feeds the font table that WriteToFile stores. ReadFromFile checks such a table and loads it into
 * one block, in which the name offsets count from the start of the block instead of the file.
 */
#include "text/Language.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "model/Helpers.h"
#include "platform/ByteIO.h"
#include "platform/FileStream.h"
#include "platform/IniFile.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"

CLanguage g_Language;
uint16_t g_SystemLangId = 0;

namespace {

// The format must contain exactly one int conversion. Results longer than 31 characters are cut.
std::string SectionName(const char* format, int slot)
{
    char section[32];
    std::snprintf(section, sizeof section, format, slot);
    return section;
}

std::string MountKey(const char* format, int mount)
{
    char key[32];
    std::snprintf(key, sizeof key, format, mount);
    return key;
}

bool ValidSlot(int slot)
{
    return slot >= 0 && slot < kLanguageSlots;
}

} // namespace

uint16_t GetSystemDefaultLangID()
{
    return KeyboardLanguageId();
}

// Turns a folder setting into a path with forward slashes and a closing slash. Drive paths and
// relative paths are placed under the program folder: "C:\Fonts\A" becomes ProgramFolder() +
// "Fonts/A/". A path that starts with a slash and has no drive keeps its place, and an empty one
// stays empty.
std::string MapSettingsFolder(const std::string& path)
{
    if (path.empty())
        return path;
    std::string mapped = path;
    for (char& c : mapped) {
        if (c == '\\')
            c = '/';
    }
    const bool drive = mapped.size() >= 2 && mapped[1] == ':'
        && ((mapped[0] >= 'A' && mapped[0] <= 'Z') || (mapped[0] >= 'a' && mapped[0] <= 'z'));
    if (drive)
        mapped.erase(0, 2);
    // Drive is tested first because "C:" leaves an empty string once its drive is removed.
    if (drive || mapped[0] != '/') {
        while (!mapped.empty() && mapped[0] == '/')
            mapped.erase(0, 1);
        // Joined without a separator, so ProgramFolder() has to end with a slash.
        mapped = ProgramFolder() + mapped;
    }
    if (mapped.back() != '/')
        mapped += '/';
    return mapped;
}

void CLanguage::LoadFromIni()
{
    m_Names.fill(0);
    m_Loaded = true;
    // Counts the named slots before the first gap. Names in slots 0, 1 and 3 give 2, and
    // ForEachTableGroup then visits slots 0 and 1.
    m_Count = 0;
    bool gap = false;
    for (int slot = 0; slot < kLanguageSlots; ++slot) {
        const std::string section = SectionName("LANGUAGE%d", slot);
        // A missing ID is stored as 255, which is what -1 becomes in a uint8_t.
        m_Charset[static_cast<size_t>(slot)] = static_cast<uint8_t>(g_ProgramIni.GetInt(section, "ID", -1));
        // Names share one flat buffer of fixed-width fields, so slot 2 starts at twice
        // kLanguageNameSize.
        char* name = m_Names.data() + slot * kLanguageNameSize;
        g_ProgramIni.ReadString(section, "NAME", name, kLanguageNameSize, "");
        // Named slots after the first gap are kept but not counted.
        if (name[0] == 0)
            gap = true;
        else if (!gap)
            ++m_Count;
    }
}

int CLanguage::GetLanguageIndex(int charset) const
{
    for (int slot = 0; slot < kLanguageSlots; ++slot) {
        // When slots share a character set, the lowest one wins. The stored byte compares as 0 to
        // 255, so a charset of -1 matches nothing.
        if (m_Charset[static_cast<size_t>(slot)] == charset)
            return slot;
    }
    return -1;
}

uint8_t CLanguage::GetCharset(int slot) const
{
    // Callers pass the slot of a character set lookup, which is -1 when no slot has it.
    return ValidSlot(slot) ? m_Charset[static_cast<size_t>(slot)] : kNoCharset;
}

bool CLanguage::GetName(int slot, char* buffer) const
{
    if (!buffer)
        return false;
    // Set before the checks, so that a caller who ignores the result still holds a valid empty
    // string. The string overload and GetMountFontName rely on this.
    buffer[0] = 0;
    if (!m_Loaded || !ValidSlot(slot))
        return false;
    // Copies the full field whatever the length of the name, so the buffer must hold
    // kLanguageNameSize bytes.
    std::memcpy(buffer, m_Names.data() + slot * kLanguageNameSize, kLanguageNameSize);
    buffer[kLanguageNameSize - 1] = 0;
    return buffer[0] != 0;
}

bool CLanguage::GetName(int slot, std::string& name) const
{
    char buffer[kLanguageNameSize];
    const bool named = GetName(slot, buffer);
    name = buffer;
    return named;
}

int CLanguage::GetMountCount(int slot) const
{
    return g_ProgramIni.GetInt(SectionName("Language%d", slot), "Mounts", 0);
}

int CLanguage::GetMountFontName(int slot, int mount, std::string& name) const
{
    // The result is ignored on purpose of the format: an unnamed slot just contributes an empty
    // prefix, and the font code is still returned.
    GetName(slot, name);
    char mountName[40];
    g_ProgramIni.ReadString(
        SectionName("Language%d", slot), MountKey("MountName%d", mount), mountName, sizeof mountName, "");
    name += mountName;
    name += " Fonts";
    // Mount 0 has font type 2, mount 1 type 3 and so on, the same numbering ForEachFontTypeRow
    // passes to its visitor.
    return MakeFontCode(GetCharset(slot), mount + 2);
}

int CLanguage::GetMountFontName(int slot, int mount, char* buffer, int size) const
{
    std::string name;
    const int code = GetMountFontName(slot, mount, name);
    CopyToBuffer(name, buffer, size);
    return code;
}

int CLanguage::GetMountPath(int slot, int mount, std::string& path) const
{
    // A missing entry gives an empty path, yet the font code is returned all the same, so callers
    // have to test the path itself.
    path = g_ProgramIni.ReadString(SectionName("Language%d", slot), MountKey("MountPath%d", mount), "");
    return MakeFontCode(GetCharset(slot), mount + 2);
}

int CLanguage::GetMountPath(int slot, int mount, char* buffer, int size) const
{
    std::string path;
    const int code = GetMountPath(slot, mount, path);
    CopyToBuffer(path, buffer, size);
    return code;
}

int CLanguage::GetTtfMountPath(int slot, std::string& path) const
{
    path = g_ProgramIni.ReadString(SectionName("Language%d", slot), "TTFMountPath", "");
    return MakeFontCode(GetCharset(slot), FONT_TYPE_TTF);
}

int CLanguage::GetTtfMountPath(int slot, char* buffer, int size) const
{
    std::string path;
    const int code = GetTtfMountPath(slot, path);
    CopyToBuffer(path, buffer, size);
    return code;
}

template <typename Visit> void CLanguage::ForEachFontTypeRow(int slot, Visit&& visit) const
{
    std::string name;
    // An unnamed slot yields no rows at all, not even for its mounts.
    if (!GetName(slot, name))
        return;
    const CFontCatalog* win = GetRegisteredFontCatalog(FONT_TYPE_WIN);
    const CFontCatalog* ttf = GetRegisteredFontCatalog(FONT_TYPE_TTF);
    if (win && win->GetFontCount(slot, 0) > 0)
        visit(name + "Win Fonts", FONT_TYPE_WIN);
    if (ttf && ttf->GetFontCount(slot, 0) > 0)
        visit(name + "TTF Fonts", FONT_TYPE_TTF);
    // Mounts are offered whether or not their folders hold fonts.
    const int mounts = GetMountCount(slot);
    for (int mount = 0; mount < mounts; ++mount) {
        std::string text;
        GetMountFontName(slot, mount, text);
        visit(text, mount + 2);
    }
}

void CLanguage::FillFontTypeCombos(CStringListTarget& names, CStringListTarget& codes) const
{
    for (int slot = 0; slot < kLanguageSlots; ++slot) {
        std::string name;
        // Stops at the first unnamed slot, so named slots behind a gap are not offered here,
        // although FillFontTypeListOfCharset can still reach them.
        if (!GetName(slot, name))
            break;
        const int charset = GetCharset(slot);
        ForEachFontTypeRow(slot, [&](const std::string& text, int fontType) {
            // The two lists are filled in step, so a row's code is found at the same position as
            // its text.
            names.AddString(text);
            codes.AddString(std::to_string(MakeFontCode(charset, fontType)));
        });
    }
}

void CLanguage::FillFontTypeLists(CStringListTarget& names, CStringListTarget& codes) const
{
    FillFontTypeCombos(names, codes);
}

void CLanguage::FillFontTypeListOfCharset(int charset, CStringListTarget& combo) const
{
    const int slot = GetLanguageIndex(charset);
    if (slot < 0)
        return;
    ForEachFontTypeRow(slot, [&](const std::string& text, int fontType) {
        char row[128];
        // Pads the text to 40 columns and appends the numbers: character set 0 with font type 2
        // ends in "-[0,2]". Rows are cut at 127 characters.
        std::snprintf(row, sizeof row, "%-40s -[%d,%d]", text.c_str(), charset, fontType);
        combo.AddString(row);
    });
}

int CLanguage::FindFontIndexOfLanguage(int slot, int fontType, const std::string& fontName) const
{
    if (fontType < 0)
        return -1;
    const CFontCatalog* catalog = GetRegisteredFontCatalog(fontType);
    if (!catalog)
        return -1;
    // Mount types share a catalog numbering in which the group is the mount, so FONT_TYPE_CFT + 1
    // searches group 1. Types below FONT_TYPE_CFT have the single group 0.
    const int group = fontType >= FONT_TYPE_CFT ? fontType - FONT_TYPE_CFT : 0;
    return catalog->FindFont(slot, group, fontName);
}

template <typename Visit> void CLanguage::ForEachTableGroup(Visit&& visit) const
{
    const CFontCatalog* win = GetRegisteredFontCatalog(FONT_TYPE_WIN);
    const CFontCatalog* ttf = GetRegisteredFontCatalog(FONT_TYPE_TTF);
    const CFontCatalog* cft = GetRegisteredFontCatalog(FONT_TYPE_CFT);
    // WriteToFile runs this walk twice and needs the same groups in the same order both times, so
    // the catalogs must not change in between. Groups without fonts are skipped.
    for (int slot = 0; slot < m_Count; ++slot) {
        if (win && win->GetFontCount(slot, 0) > 0)
            visit(FontGroup { slot, FONT_TYPE_WIN, 0 }, *win);
        if (ttf && ttf->GetFontCount(slot, 0) > 0)
            visit(FontGroup { slot, FONT_TYPE_TTF, 0 }, *ttf);
        const int mounts = cft ? cft->GetGroupCount(slot) : 0;
        for (int mount = 0; mount < mounts; ++mount) {
            if (cft->GetFontCount(slot, mount) > 0)
                visit(FontGroup { slot, FONT_TYPE_CFT + mount, mount }, *cft);
        }
    }
}

int CLanguage::WriteToFile(FileStream& file) const
{
    // The table may begin anywhere in the file, so its start is remembered for the return to the
    // entries.
    const uint64_t start = file.Position();
    std::vector<FontGroup> groups;
    ForEachTableGroup([&groups](const FontGroup& group, const CFontCatalog&) { groups.push_back(group); });

    const uint32_t tableSize = static_cast<uint32_t>(groups.size()) * kFontTableEntrySize;
    ByteWriter head;
    head.U32(tableSize);
    file.Write(head.Bytes());
    // An empty table is just the zero size word and counts as success; ReadFromFile returns null
    // for it.
    if (tableSize == 0)
        return file.Failed() ? 0 : 1;

    // The entries name the file offsets of their name blocks, known only once those are written.
    std::vector<uint8_t> placeholder(tableSize, 0);
    file.Write(placeholder);
    ByteWriter entries;
    ForEachTableGroup([&](const FontGroup& group, const CFontCatalog& catalog) {
        MemoryHandle names = catalog.GetNameTable(group.slot, group.group, kFontTableNameWidth);
        const uint32_t size = names ? static_cast<uint32_t>(names->Size()) : 0;
        // An entry is 14 bytes: block size at 0, character set at 4, font type at 5, record width
        // at 6, file offset at 10. kFontTableEntrySize must equal this sum, and ReadFromFile uses
        // the same positions.
        entries.U32(size);
        entries.U8(GetCharset(group.slot));
        entries.U8(static_cast<uint8_t>(group.fontType));
        entries.U32(kFontTableNameWidth);
        // Taken before the block is written, so it marks the block's first byte. With the table at
        // file position 0 and two entries, the first block starts at 4 + 28 = 32.
        entries.U32(static_cast<uint32_t>(file.Position()));
        if (names)
            file.Write(names->Data(), names->Size());
    });
    const uint64_t end = file.Position();
    file.Seek(start + 4);
    file.Write(entries.Bytes());
    // Returns behind the last name block, so whatever the caller writes next does not overwrite
    // the names.
    file.Seek(end);
    return file.Failed() ? 0 : 1;
}

MemoryHandle CLanguage::ReadFromFile(FileStream& file)
{
    const uint64_t start = file.Position();
    const uint64_t length = file.Length();
    uint8_t word[4];
    if (!file.ReadExact(word, sizeof word))
        return nullptr;
    // Having read these four bytes shows that start + 4 lies within the file, so the unsigned
    // subtraction in the check below cannot wrap.
    const uint32_t tableSize = LoadU32(word);
    if (tableSize == 0)
        return nullptr;
    // The table must hold whole entries and lie within the file.
    if (tableSize % kFontTableEntrySize != 0 || tableSize > length - start - 4)
        return nullptr;

    std::vector<uint8_t> head(4 + static_cast<size_t>(tableSize));
    // Goes back to read the size word again together with the entries, since the returned block
    // begins with both.
    if (!file.Seek(start) || !file.ReadExact(head.data(), head.size()))
        return nullptr;

    // Check every entry before allocating: each name block lies within the file and holds
    // whole records, at least the closing all-zero one.
    const uint32_t count = tableSize / kFontTableEntrySize;
    // Summed in 64 bits, because several 32-bit block sizes can add up to more than 32 bits hold.
    uint64_t total = 4 + static_cast<uint64_t>(tableSize);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = head.data() + 4 + i * kFontTableEntrySize;
        const uint64_t size = LoadU32(entry);
        const uint64_t width = LoadU32(entry + 6);
        const uint64_t offset = LoadU32(entry + 10);
        if (width == 0 || size < width || size % width != 0 || offset > length || size > length - offset)
            return nullptr;
        total += size;
    }
    // Entries may point at overlapping parts of the file and pass one by one. Limiting their sum
    // keeps the allocation no larger than the file.
    if (total > length)
        return nullptr;

    MemoryHandle block = MovableMemory::Allocate(static_cast<size_t>(total), true);
    uint8_t* data = block->Lock();
    std::memcpy(data, head.data(), head.size());
    size_t place = head.size();
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* entry = data + 4 + i * kFontTableEntrySize;
        const uint32_t size = LoadU32(entry);
        const uint32_t width = LoadU32(entry + 6);
        if (!file.Seek(LoadU32(entry + 10)) || !file.ReadExact(data + place, size)) {
            block->Unlock();
            return nullptr;
        }
        // Ends every record with a zero byte, so a name that fills its record is still terminated.
        // For a width of 64 and a size of 192, bytes 63, 127 and 191 are cleared.
        for (uint32_t end = width - 1; end < size; end += width)
            data[place + end] = 0;
        // Replaces the file offset with one inside the block, after the read above has used it.
        // Two entries and a first block of 64 bytes give the offsets 32 and 96.
        StoreU32(entry + 10, static_cast<uint32_t>(place));
        place += size;
    }
    block->Unlock();
    return block;
}
