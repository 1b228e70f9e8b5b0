/*
 * Finds the font files named by the settings, catalogues them, and reads single glyphs from them
 * on request. MountFonts must run before a lookup can find a font, because GetGlyphOutline begins
 * by asking the catalogue for the file name. It then gets the record's offset from the file's
 * index, takes placement and version from the cached header, and passes the record's bytes to the
 * glyph codec. Files are opened for each request and closed again, so between calls only the
 * catalogue and one font's header values are kept.
 */
#include "text/CftFontList.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "model/Geometry.h"
#include "model/OutlinePath.h"
#include "platform/ByteIO.h"
#include "platform/FileStream.h"
#include "platform/IniFile.h"
#include "platform/Profile.h"
#include "text/GlyphCodec.h"
#include "text/Language.h"

// Construction only registers the still empty catalogue; the fonts appear in it once MountFonts
// has run.
CCftFontList g_CftFontList(CCftFontList::Registration::FontList);

namespace {

char LowerAscii(char c)
{
    // Only A to Z change, whatever the locale, so the sort order does not vary with system
    // settings.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool HasCftExtension(const std::string& name)
{
    // Without this check the subtraction below would wrap for a short name and substr would throw.
    if (name.size() < 4)
        return false;
    std::string tail = name.substr(name.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), LowerAscii);
    return tail == ".cft";
}

// Name order without regard to letter case, so that font ids do not depend on how the file
// system lists a folder.
bool NameBefore(const std::string& a, const std::string& b)
{
    const bool less
        = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
              return static_cast<uint8_t>(LowerAscii(x)) < static_cast<uint8_t>(LowerAscii(y));
          });
    const bool greater
        = std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), [](char x, char y) {
              return static_cast<uint8_t>(LowerAscii(x)) < static_cast<uint8_t>(LowerAscii(y));
          });
    // Names differing only in case, such as "A.cft" and "a.cft", are decided by their bytes.
    // std::sort does not keep the order of equal elements, so a tie would leave their ids open.
    return less || (!greater && a < b);
}

std::vector<std::string> ListCftFiles(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    // The error-code forms do not throw here: a missing folder gives an empty list, and a failure
    // while advancing ends it with the names found so far.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (HasCftExtension(name) && it->is_regular_file(ec))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), NameBefore);
    return names;
}

// The header of an open file whose index fits it; false otherwise.
bool ReadUsableHeader(DiskFile& file, CftHeader& header)
{
    return CCftFontList::ReadHeader(file, header) && header.FitsFile(file.Length());
}

} // namespace

CCftFontList::CCftFontList(Registration registration)
{
    if (registration == Registration::FontList) {
        RegisterFontCatalog(FONT_TYPE_CFT, &m_Catalog);
        m_Registered = true;
    }
}

CCftFontList::~CCftFontList()
{
    // The table holds a pointer into this object, so it must be cleared before m_Catalog goes. The
    // comparison leaves alone a catalogue that has been registered in its place since.
    if (m_Registered && GetRegisteredFontCatalog(FONT_TYPE_CFT) == &m_Catalog)
        RegisterFontCatalog(FONT_TYPE_CFT, nullptr);
}

int CCftFontList::MountFonts()
{
    m_Catalog.Clear();
    // After remounting, the same slot, mount and id may mean another file, so the cached header
    // values must go too.
    m_CachedFont = -1;
    for (int slot = 0; slot < kLanguageSlots; ++slot) {
        char section[32];
        std::snprintf(section, sizeof section, "Language%d", slot);
        const int mounts = g_ProgramIni.GetInt(section, "Mounts", 0);
        for (int mount = 0; mount < mounts; ++mount) {
            char key[32];
            std::snprintf(key, sizeof key, "MountPath%d", mount);
            const std::string path = g_ProgramIni.ReadString(section, key, "");
            // With Mounts = 3 and MountPath1 empty, only mount 0 is read, even if MountPath2 is
            // set.
            if (path.empty())
                break;
            const std::string folder = MapSettingsFolder(path);
            for (const std::string& name : ListCftFiles(folder)) {
                DiskFile file;
                CftHeader header;
                // Documents store fonts by their position in the folder, so a file that cannot
                // be used still holds its place, under its file name; it gives no glyphs, as
                // GetGlyphOffset checks the header again.
                std::string fontName = name;
                // Folder and name are joined without a separator, so the folder string must
                // already end with one.
                if (file.Open(folder + name, DiskFile::ReadOnly) && ReadUsableHeader(file, header))
                    fontName = g_SystemLangId == 0x804 ? header.chineseName : header.englishName;
                m_Catalog.AddFont(slot, mount, std::make_unique<CFontEntry>(folder + name, fontName));
            }
        }
    }
    return 1;
}

int CCftFontList::ReadHeader(FileStream& file, CftHeader& header)
{
    uint8_t bytes[kCftHeaderSize] = {};
    file.Seek(0);
    // A short read is not yet a failure: a "QV" file of 100 bytes still has its whole 80-byte
    // header, so ParseCftHeader judges by the count.
    const size_t got = file.Read(bytes, sizeof bytes);
    return ParseCftHeader(bytes, got, header) ? 1 : 0;
}

void CCftFontList::ReadHeaderOfFont(int slot, int mount, int fontId, std::string& name) const
{
    // Cleared first, so that every early return leaves the name empty.
    name.clear();
    std::string fileName;
    if (!m_Catalog.GetFileName(slot, mount, fontId, fileName))
        return;
    DiskFile file;
    CftHeader header;
    if (!file.Open(fileName, DiskFile::ReadOnly) || !ReadHeader(file, header))
        return;
    // For a "QV" file ParseCftHeader fills the third name with a plain copy of its only name, not
    // the lowered form, so it is held back here.
    if (header.version >= GlyphRecord::kPackedVersion)
        name = header.thirdName;
}

void CCftFontList::ReadHeaderOfFont(int slot, int mount, int fontId, char* buffer, int size) const
{
    std::string name;
    ReadHeaderOfFont(slot, mount, fontId, name);
    CopyToBuffer(name, buffer, size);
}

// Zero can mean "none" because the header occupies the start of the file. The full header check is
// repeated on each call, which keeps the index read below within the file.
uint32_t CCftFontList::GetGlyphOffset(const std::string& fileName, uint16_t code)
{
    DiskFile file;
    CftHeader header;
    if (!file.Open(fileName, DiskFile::ReadOnly) || !ReadUsableHeader(file, header))
        return 0;
    const int position = header.IndexPosition(code);
    if (position < 0)
        return 0;
    uint8_t word[4];
    if (!file.Seek(header.indexOffset + uint64_t { 4 } * static_cast<uint32_t>(position))
        || !file.ReadExact(word, sizeof word))
        return 0;
    const uint32_t entry = LoadU32(word);
    if (entry == kCftNotWritten || entry == kCftNoGlyph)
        return 0;
    // XOR with the same key undoes the writer's step: at position 0, entry 0x23D97D72 ^ 0x23D91722
    // = 0x6A50, which is offset 27216.
    const uint32_t offset = entry ^ CftIndexKey(static_cast<uint32_t>(position));
    // The record's length word must lie within the file.
    if (uint64_t { offset } + 4 > file.Length())
        return 0;
    return offset;
}

bool CCftFontList::CacheHeader(int slot, int mount, int fontId, const std::string& fileName)
{
    if (m_CachedFont == fontId && m_CachedSlot == slot && m_CachedMount == mount)
        return true;
    // The key is invalidated before reading and set again only after the values, so a failed read
    // cannot leave one font's key on another's offsets.
    m_CachedFont = -1;
    DiskFile file;
    CftHeader header;
    if (!file.Open(fileName, DiskFile::ReadOnly) || !ReadHeader(file, header))
        return false;
    m_XOffset = header.xOffset;
    m_YOffset = header.yOffset;
    m_Version = header.version;
    m_CachedFont = fontId;
    m_CachedSlot = slot;
    m_CachedMount = mount;
    return true;
}

std::unique_ptr<COutlinePath> CCftFontList::GetGlyphOutline(
    int slot, int mount, int fontId, uint16_t code, const CMatrix* matrix)
{
    std::string fileName;
    if (!m_Catalog.GetFileName(slot, mount, fontId, fileName))
        return nullptr;
    const uint32_t offset = GetGlyphOffset(fileName, code);
    if (offset == 0 || !CacheHeader(slot, mount, fontId, fileName))
        return nullptr;
    DiskFile file;
    uint8_t word[4];
    if (!file.Open(fileName, DiskFile::ReadOnly) || !file.Seek(offset) || !file.ReadExact(word, sizeof word))
        return nullptr;
    const uint32_t length = LoadU32(word);
    if (length == 0)
        return nullptr;
    // The stored length counts its own word, so it reaches past the record by four bytes; what
    // lies beyond the end of the file is not read.
    const uint64_t available = file.Length() - offset - 4;
    const size_t size = static_cast<size_t>(std::min<uint64_t>(length, available));
    MemoryHandle block = MovableMemory::Allocate(size, true);
    if (size > 0 && !file.ReadExact(block->MutableData(), size))
        return nullptr;

    // The font's offsets come first, so the caller's matrix scales them too: an x offset of 10
    // under a doubling matrix moves the glyph by 20.
    CMatrix placement(1, 0, 0, 1, static_cast<float>(m_XOffset), static_cast<float>(m_YOffset));
    if (matrix)
        placement *= *matrix;
    // The block holds the record without its length word, and the version tells the codec which
    // record format to expect.
    return g_GlyphCodec.DecodeHandle(block.get(), &placement, m_Version);
}
