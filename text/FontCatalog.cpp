/*
 * Stores font names and file paths by language slot, group and index, and answers each query by
 * handing it down one level at a time. Each level checks its own number, so a bad address ends as
 * false, -1, 0 or null instead of an access outside the arrays. A separate table at the end maps a
 * font type to a catalogue; it does not own what it points to, so a catalogue must be unregistered
 * before it is destroyed.
 */
#include "text/FontCatalog.h"

#include <algorithm>
#include <cstring>

const CFontEntry* CFontEntryArray::GetAt(int index) const
{
    // The sign is tested before the cast to size_t, which would turn -1 into a huge index. Entries
    // are held by pointer, so the result survives later additions and ends with RemoveAll.
    if (index < 0 || index >= GetSize())
        return nullptr;
    return m_Entries[static_cast<size_t>(index)].get();
}

int CFontEntryArray::FindByName(const std::string& name) const
{
    for (int i = 0; i < GetSize(); ++i) {
        // Entries are dereferenced unchecked; CFontGroupArray::AddFont keeps null ones out. Of two
        // fonts with the same name the first is found, and the second can be reached by index
        // alone.
        if (m_Entries[static_cast<size_t>(i)]->m_FontName == name)
            return i;
    }
    return -1;
}

bool CFontEntryArray::GetFontName(int index, std::string& name) const
{
    name.clear();
    const CFontEntry* entry = GetAt(index);
    if (!entry)
        return false;
    name = entry->m_FontName;
    return true;
}

bool CFontEntryArray::GetFileName(int index, std::string& name) const
{
    name.clear();
    const CFontEntry* entry = GetAt(index);
    if (!entry)
        return false;
    // Success with an empty string is possible, since a Windows font has no file; the return value
    // tells whether the font exists.
    name = entry->m_FileName;
    return true;
}

MemoryHandle CFontEntryArray::MakeTable(int width, bool fileNames) const
{
    if (m_Entries.empty() || width < 1)
        return nullptr;
    const size_t w = static_cast<size_t>(width);
    // The extra record stays zero and closes the table with an empty string. Three names at width
    // 32 take 4 * 32 = 128 bytes, and name 2 starts at byte 64.
    MemoryHandle table = MovableMemory::Allocate((m_Entries.size() + 1) * w, true);
    uint8_t* data = table->Lock();
    for (size_t k = 0; k < m_Entries.size(); ++k) {
        const std::string& text = fileNames ? m_Entries[k]->m_FileName : m_Entries[k]->m_FontName;
        // Long names (file paths, some font families) are cut so that each record keeps its NUL
        // and never runs into the next.
        std::memcpy(data + k * w, text.data(), std::min(text.size(), w - 1));
    }
    table->Unlock();
    return table;
}

MemoryHandle CFontEntryArray::GetNameTable(int width) const
{
    return MakeTable(width, false);
}

MemoryHandle CFontEntryArray::GetFileTable(int width) const
{
    return MakeTable(width, true);
}

const CFontEntryArray* CFontGroupArray::GetGroup(int group) const
{
    if (group < 0 || group >= GetSize())
        return nullptr;
    return m_Groups[static_cast<size_t>(group)].get();
}

bool CFontGroupArray::AddFont(int group, std::unique_ptr<CFontEntry> entry)
{
    // A refused entry is destroyed when the parameter goes out of scope.
    if (group < 0 || !entry)
        return false;
    // Adding to group 2 of an empty slot creates groups 0, 1 and 2, the first two without fonts,
    // so the group number can serve directly as the index.
    while (GetSize() <= group)
        m_Groups.push_back(std::make_unique<CFontEntryArray>());
    m_Groups[static_cast<size_t>(group)]->Add(std::move(entry));
    return true;
}

int CFontGroupArray::FindFont(int group, const std::string& name) const
{
    const CFontEntryArray* fonts = GetGroup(group);
    return fonts ? fonts->FindByName(name) : -1;
}

bool CFontGroupArray::GetFontName(int group, int index, std::string& name) const
{
    name.clear();
    const CFontEntryArray* fonts = GetGroup(group);
    return fonts && fonts->GetFontName(index, name);
}

bool CFontGroupArray::GetFileName(int group, int index, std::string& name) const
{
    name.clear();
    const CFontEntryArray* fonts = GetGroup(group);
    return fonts && fonts->GetFileName(index, name);
}

MemoryHandle CFontGroupArray::GetNameTable(int group, int width) const
{
    const CFontEntryArray* fonts = GetGroup(group);
    return fonts ? fonts->GetNameTable(width) : nullptr;
}

MemoryHandle CFontGroupArray::GetFileTable(int group, int width) const
{
    const CFontEntryArray* fonts = GetGroup(group);
    return fonts ? fonts->GetFileTable(width) : nullptr;
}

const CFontGroupArray* CFontCatalog::Slot(int slot) const
{
    if (slot < 0 || slot >= kLanguageSlots)
        return nullptr;
    // A valid slot gives a non-null result even before its first font, because the slots are array
    // members.
    return &m_Slots[static_cast<size_t>(slot)];
}

bool CFontCatalog::AddFont(int slot, int group, std::unique_ptr<CFontEntry> entry)
{
    if (slot < 0 || slot >= kLanguageSlots)
        return false;
    // Ownership passes down with the entry, so the caller no longer holds it even when the group
    // is refused.
    return m_Slots[static_cast<size_t>(slot)].AddFont(group, std::move(entry));
}

bool CFontCatalog::GetFontName(int slot, int group, int index, std::string& name) const
{
    name.clear();
    const CFontGroupArray* groups = Slot(slot);
    return groups && groups->GetFontName(group, index, name);
}

bool CFontCatalog::GetFileName(int slot, int group, int index, std::string& name) const
{
    name.clear();
    const CFontGroupArray* groups = Slot(slot);
    return groups && groups->GetFileName(group, index, name);
}

int CFontCatalog::FindFont(int slot, int group, const std::string& name) const
{
    const CFontGroupArray* groups = Slot(slot);
    return groups ? groups->FindFont(group, name) : -1;
}

int CFontCatalog::GetGroupCount(int slot) const
{
    const CFontGroupArray* groups = Slot(slot);
    return groups ? groups->GetSize() : 0;
}

int CFontCatalog::GetFontCount(int slot, int group) const
{
    const CFontGroupArray* groups = Slot(slot);
    // A bad slot, a missing group and an empty group all read as 0 fonts.
    const CFontEntryArray* fonts = groups ? groups->GetGroup(group) : nullptr;
    return fonts ? fonts->GetSize() : 0;
}

const CFontEntry* CFontCatalog::GetEntry(int slot, int group, int index) const
{
    const CFontGroupArray* groups = Slot(slot);
    const CFontEntryArray* fonts = groups ? groups->GetGroup(group) : nullptr;
    return fonts ? fonts->GetAt(index) : nullptr;
}

MemoryHandle CFontCatalog::GetNameTable(int slot, int group, int width) const
{
    const CFontGroupArray* groups = Slot(slot);
    return groups ? groups->GetNameTable(group, width) : nullptr;
}

MemoryHandle CFontCatalog::GetFileTable(int slot, int group, int width) const
{
    const CFontGroupArray* groups = Slot(slot);
    return groups ? groups->GetFileTable(group, width) : nullptr;
}

void CFontCatalog::Clear()
{
    // Pointers obtained from GetEntry dangle afterwards, and ids start again at 0, so stored font
    // ids no longer match.
    for (int slot = kLanguageSlots - 1; slot >= 0; --slot)
        m_Slots[static_cast<size_t>(slot)].RemoveAll();
}

namespace {

// Plain pointers, zero before any code runs, so registering from a global's constructor does
// not depend on the order in which globals are made.
constinit const CFontCatalog* g_RegisteredCatalogs[3] = {};

} // namespace

void RegisterFontCatalog(int fontType, const CFontCatalog* catalog)
{
    // The type is an array index, so others are ignored. Registering again replaces the earlier
    // pointer, and null removes it.
    if (fontType >= FONT_TYPE_WIN && fontType <= FONT_TYPE_CFT)
        g_RegisteredCatalogs[fontType] = catalog;
}

const CFontCatalog* GetRegisteredFontCatalog(int fontType)
{
    if (fontType < FONT_TYPE_WIN)
        return nullptr;
    // Types above 2 share the last place: type 5, which is mount 3, gives the catalogue registered
    // for type 2.
    return g_RegisteredCatalogs[std::min(fontType, static_cast<int>(FONT_TYPE_CFT))];
}
