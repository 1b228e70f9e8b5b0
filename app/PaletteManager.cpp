/*
 * Keeps the colours of one palette at a time in m_Colors, read from an INI file that holds all
 * palettes. The section PALETTE lists them as PAL0, PAL1 and so on; a palette's section holds
 * PalName and colours from Color16 up, after the sixteen fixed ones that come from the code. A
 * colour's place in m_Colors is the number in its key, and the loaders stop at the first missing
 * key, so edits must leave no gap. Saving methods change memory only after the file, or put it
 * back on failure. Whatever changes m_Colors must also clear or extend m_colorIndex.
 */
#include "app/PaletteManager.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <unordered_map>

#include "platform/IniDocument.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/SharedPens.h"

CPaletteManager g_PaletteManager;

namespace {

constexpr const char* IndexSection = "PALETTE";
constexpr const char* NameKey = "PalName";
// The loaders read at most this many characters of a section name and of a colour text.
constexpr size_t SectionTextLimit = 39;
constexpr size_t ColorTextLimit = 29;

constexpr uint32_t FixedColors[CPaletteManager::FixedColorCount] = {
    CPaletteManager::MakeColor(0, 0, 0),
    CPaletteManager::MakeColor(0, 0, 128),
    CPaletteManager::MakeColor(0, 128, 128),
    CPaletteManager::MakeColor(0, 128, 0),
    CPaletteManager::MakeColor(128, 0, 0),
    CPaletteManager::MakeColor(128, 0, 128),
    CPaletteManager::MakeColor(128, 128, 0),
    CPaletteManager::MakeColor(192, 192, 192),
    CPaletteManager::MakeColor(128, 128, 128),
    CPaletteManager::MakeColor(0, 0, 255),
    CPaletteManager::MakeColor(0, 255, 255),
    CPaletteManager::MakeColor(0, 255, 0),
    CPaletteManager::MakeColor(255, 0, 0),
    CPaletteManager::MakeColor(255, 0, 255),
    CPaletteManager::MakeColor(255, 255, 0),
    CPaletteManager::MakeColor(255, 255, 255),
};

std::string IndexKey(int k)
{
    return "PAL" + std::to_string(k);
}

std::string ColorKey(int n)
{
    return "Color" + std::to_string(n);
}

std::string Cut(std::string text, size_t limit)
{
    if (text.size() > limit)
        text.resize(limit);
    return text;
}

std::string ValueOf(const IniDocument& doc, std::string_view section, std::string_view key)
{
    const std::string* value = doc.Find(section, key);
    return value ? *value : std::string();
}

// Takes the reference form, red in the low byte: 0x0000FF gives "255,0,0", which ParseColorText
// reads back as stored red.
std::string ColorText(ColorRef color)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d,%d,%d", static_cast<int>(color & 0xFF),
        static_cast<int>((color >> 8) & 0xFF), static_cast<int>((color >> 16) & 0xFF));
    return text;
}

// Keys of a palette file by name: a palette holds tens of thousands of colours, and finding
// each key in the file on its own made reading quadratic. Names are blank-trimmed and compared
// without regard to case, and the first of repeated keys wins, as IniDocument::Find has it.
class KeyTable {
public:
    // try_emplace leaves an existing entry alone, which makes the first of repeated keys win.
    void Add(std::string_view name, std::string_view value) { m_values.try_emplace(Folded(name), value); }
    std::string Value(std::string_view name) const
    {
        auto it = m_values.find(Folded(name));
        return it == m_values.end() ? std::string() : it->second;
    }

private:
    // "  Color16 " becomes "color16". Only the letters A to Z are folded; bytes above ASCII stay
    // as they are, whatever the code page.
    static std::string Folded(std::string_view name)
    {
        auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
        while (!name.empty() && blank(name.front()))
            name.remove_prefix(1);
        while (!name.empty() && blank(name.back()))
            name.remove_suffix(1);
        std::string folded(name);
        for (char& c : folded)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return folded;
    }

    std::unordered_map<std::string, std::string> m_values;
};

// The keys of one section, read in one pass.
KeyTable SectionKeys(const IniDocument& doc, std::string_view section)
{
    KeyTable keys;
    doc.ForEachKey([&](std::string_view name, std::string_view key, std::string_view value) {
        if (IniDocument::NamesEqual(name, section))
            keys.Add(key, value);
    });
    return keys;
}

// The palette file's name as it stands on disk (names may differ in case from what we ask).
std::string ResolvedPath(const std::string& path)
{
    return CIniFile(path).GetPath();
}

} // namespace

void CPaletteManager::Open(std::string_view fileName)
{
    // Everything is emptied first. If the file lists no palette, LoadPalette(0) returns at once
    // and the manager stays at palette -1 without colours, a state in which AddColor refuses.
    m_Colors.clear();
    ColorsChanged();
    m_Names.clear();
    m_nCurPalette = -1;
    m_strPath = fileName.find('/') == std::string_view::npos ? GetPaletteFolder() + std::string(fileName)
                                                             : std::string(fileName);
    LoadIndex();
    LoadPalette(0);
}

void CPaletteManager::LoadIndex()
{
    m_Names.clear();
    IniFileCache::Read(ResolvedPath(m_strPath), [&](const IniDocument& doc) {
        // The index and every section's name in one pass over the file.
        KeyTable index;
        KeyTable names;
        doc.ForEachKey([&](std::string_view section, std::string_view key, std::string_view value) {
            if (IniDocument::NamesEqual(section, IndexSection))
                index.Add(key, value);
            if (IniDocument::NamesEqual(key, NameKey))
                names.Add(section, value);
        });
        std::string section = Cut(index.Value(IndexKey(0)), SectionTextLimit);
        // Counts PAL0, PAL1 and on until one is missing or empty: with PAL0, PAL1 and PAL3 in the
        // file, two palettes are found. A section without PalName still counts, with an empty
        // name.
        for (int k = 0; !section.empty();) {
            m_Names.push_back(Cut(names.Value(section), NameLimit));
            ++k;
            section = Cut(index.Value(IndexKey(k)), SectionTextLimit);
        }
    });
}

void CPaletteManager::LoadPalette(int i)
{
    // An index out of range keeps the palette loaded before, so callers may pass -1 for no choice.
    if (i < 0 || i >= GetPaletteCount())
        return;
    m_Colors.assign(FixedColors, FixedColors + FixedColorCount);
    ColorsChanged();
    std::string section = SectionOf(i);
    IniFileCache::Read(ResolvedPath(m_strPath), [&](const IniDocument& doc) {
        const KeyTable keys = SectionKeys(doc, section);
        // Stops at the first missing key: Color16, Color17 and Color19 give 18 colours in all, and
        // Color19 stays unread.
        for (int n = FixedColorCount;; ++n) {
            std::string text = Cut(keys.Value(ColorKey(n)), ColorTextLimit);
            if (text.empty())
                break;
            m_Colors.push_back(ParseColorText(text));
        }
    });
    m_nCurPalette = i;
}

bool CPaletteManager::GetPaletteName(int i, std::string& name) const
{
    if (i < 0 || i >= GetPaletteCount())
        return false;
    name = m_Names[static_cast<size_t>(i)];
    return true;
}

uint32_t CPaletteManager::GetColor(int i) const
{
    // The 0 for a bad index is also black, so a caller that must tell them apart checks the range
    // itself.
    if (i < 0 || i >= GetColorCount())
        return 0;
    return m_Colors[static_cast<size_t>(i)];
}

// Takes the reference form and looks up the stored one. The index is built on the first search
// after a change, and for repeated colours holds the lowest place.
int CPaletteManager::FindColor(ColorRef color) const
{
    // Adding colours one by one searches every time: the first index of each colour is kept.
    if (m_colorIndex.empty())
        for (size_t i = 0; i < m_Colors.size(); ++i)
            m_colorIndex.try_emplace(m_Colors[i], static_cast<int>(i));
    auto it = m_colorIndex.find(RGBToColor(color));
    return it == m_colorIndex.end() ? -1 : it->second;
}

// Must follow any replacement or removal in m_Colors; otherwise FindColor returns places from the
// old list. The next search rebuilds the index.
void CPaletteManager::ColorsChanged()
{
    m_colorIndex.clear();
}

// Changes memory only, fixed colours included, so the next LoadPalette brings the old colour back.
bool CPaletteManager::SetColor(int i, ColorRef color)
{
    if (i < 0 || i >= GetColorCount())
        return false;
    m_Colors[static_cast<size_t>(i)] = RGBToColor(color);
    ColorsChanged();
    return true;
}

bool CPaletteManager::SetColorAndSave(int i, ColorRef color)
{
    // A fixed colour written to the file would be ignored by the next load: refuse rather than
    // show a change that is silently lost.
    if (i < FixedColorCount || i >= GetColorCount())
        return false;
    uint32_t previous = m_Colors[static_cast<size_t>(i)];
    SetColor(i, color);
    if (WriteColor(i, color))
        return true;
    m_Colors[static_cast<size_t>(i)] = previous;
    ColorsChanged();
    return false;
}

bool CPaletteManager::WriteColor(int i, ColorRef color)
{
    if (i < FixedColorCount || m_nCurPalette < 0)
        return false;
    CIniFile file(m_strPath);
    return file.WriteString(SectionOf(m_nCurPalette), ColorKey(i), ColorText(color));
}

int CPaletteManager::AddColor(ColorRef color)
{
    if (m_nCurPalette < 0 || m_Colors.empty())
        return -1;
    if (int found = FindColor(color); found >= 0)
        return found;
    m_Colors.push_back(RGBToColor(color));
    // With 18 colours before, the new one gets place 18 and is stored as Color18, the next key
    // without a gap.
    int index = GetColorCount() - 1;
    // FindColor above built the index: the new colour joins it.
    m_colorIndex.try_emplace(m_Colors.back(), index);
    if (!WriteColor(index, color)) {
        m_Colors.pop_back();
        // The index already names the dropped place, so it is cleared too.
        ColorsChanged();
        return -1;
    }
    return index;
}

bool CPaletteManager::DeleteColor(int i)
{
    // Moving colours down over a fixed one would write keys the loader never reads and drop the
    // first colour of the file instead.
    if (i < FixedColorCount || i >= GetColorCount())
        return false;
    CIniFile file(m_strPath);
    std::string section = SectionOf(m_nCurPalette);
    // With 20 colours and i = 17, last is 19: Color17 takes the old 18, Color18 the old 19, and
    // Color19 is deleted, so the keys stay without a gap. EndBatch gives one result for all these
    // writes, and on failure the copy is put back.
    int last = GetColorCount() - 1;
    std::vector<uint32_t> previous = m_Colors;
    m_Colors.erase(m_Colors.begin() + i);
    ColorsChanged();
    file.BeginBatch();
    for (int n = i; n < last; ++n)
        file.WriteString(section, ColorKey(n), ColorText(ColorToRGB(m_Colors[static_cast<size_t>(n)])));
    file.DeleteKey(section, ColorKey(last));
    if (file.EndBatch())
        return true;
    m_Colors = std::move(previous);
    ColorsChanged();
    return false;
}

int CPaletteManager::AddPalette(std::string_view name)
{
    // Returns the number of palettes, so a caller sees failure by an unchanged count. With 3
    // palettes it writes PAL3 to the index and a section PAL3 with its PalName, then returns 4;
    // the current palette stays.
    int k = GetPaletteCount();
    if (!IniDocument::IsValidValue(name))
        return k;
    CIniFile file(m_strPath);
    file.BeginBatch();
    file.WriteString(IndexSection, IndexKey(k), IndexKey(k));
    file.WriteString(IndexKey(k), NameKey, name);
    if (!file.EndBatch())
        return k;
    m_Names.push_back(Cut(std::string(name), NameLimit));
    return k + 1;
}

bool CPaletteManager::RenamePalette(int i, std::string_view name)
{
    if (i < 0 || i >= GetPaletteCount())
        return false;
    CIniFile file(m_strPath);
    if (!file.WriteString(SectionOf(i), NameKey, name))
        return false;
    m_Names[static_cast<size_t>(i)] = Cut(std::string(name), NameLimit);
    return true;
}

bool CPaletteManager::DeletePalette(int i)
{
    int count = GetPaletteCount();
    if (i < 0 || i >= count)
        return false;
    std::string path = ResolvedPath(m_strPath);
    std::string folder = path.substr(0, path.rfind('/') + 1);
    // The working file lies in the palette file's own folder, so the rename stays within one file
    // system.
    std::string working = folder + "PALETTE.___";

    // Only the index, the names and the unbroken run of colours from Color16 are carried over;
    // other keys, sections and comments of the old file are not.
    IniDocument rebuilt;
    for (int k = 0; k + 1 < count; ++k)
        rebuilt.SetValue(IndexSection, IndexKey(k), IndexKey(k));
    IniFileCache::Read(path, [&](const IniDocument& doc) {
        // d is 1 once the deleted palette is passed: with 4 palettes and i = 1, PAL0 stays, PAL2
        // becomes PAL1 and PAL3 becomes PAL2.
        for (int k = 0, d = 0; k < count; ++k) {
            if (k == i) {
                d = 1;
                continue;
            }
            std::string from = SectionOf(k);
            std::string to = IndexKey(k - d);
            rebuilt.SetValue(to, NameKey, ValueOf(doc, from, NameKey));
            for (int n = FixedColorCount;; ++n) {
                std::string text = ValueOf(doc, from, ColorKey(n));
                if (text.empty())
                    break;
                rebuilt.SetValue(to, ColorKey(n), text);
            }
        }
    });

    std::error_code ec;
    std::filesystem::remove(working, ec);
    // The rebuilt file replaces the palette file in one rename, so a failure leaves the old one.
    if (!rebuilt.Save(working))
        return false;
    std::filesystem::rename(working, path, ec);
    if (ec) {
        std::filesystem::remove(working, ec);
        return false;
    }

    m_Names.erase(m_Names.begin() + i);
    // A current palette behind the deleted one keeps its colours and only its number drops.
    if (m_nCurPalette > i) {
        --m_nCurPalette;
    } else if (m_nCurPalette == i) {
        // The current palette is gone: the one now at its place (or the last) takes over.
        m_nCurPalette = -1;
        m_Colors.clear();
        ColorsChanged();
        // Deleting palette 2, the last of three, leaves two, so palette 1 is loaded. When none is
        // left the argument is -1, LoadPalette returns, and the manager stays without palette and
        // colours.
        LoadPalette(i < GetPaletteCount() ? i : GetPaletteCount() - 1);
    }
    return true;
}

Pen CPaletteManager::CreatePenFromColor(uint32_t color, int style, int width)
{
    // The :: picks the global function; without it the method would call itself without end.
    return ::CreatePenFromColor(color, style, width);
}

Brush CPaletteManager::CreateBrushFromColor(uint32_t color, int style)
{
    return ::CreateBrushFromColor(color, style);
}

std::optional<Brush> CPaletteManager::CreateBrushFromIndex(uint16_t index, int style) const
{
    if (index >= GetColorCount())
        return std::nullopt;
    return CreateBrushFromColor(m_Colors[index], style);
}

std::string CPaletteManager::GetPaletteFolder()
{
    std::string folder = g_ProgramIni.ReadString("PATH", "PALETTE");
    if (folder.empty())
        return ProgramParentFolder() + "PALETTE/";
    // Open appends the file name directly, so the folder must end in a slash.
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

uint32_t CPaletteManager::FixedColor(int i)
{
    return (i >= 0 && i < FixedColorCount) ? FixedColors[i] : 0;
}

// Missing fields count as 0, and text after the digits is ignored: " 300,-5,12x" gives 255, 0 and
// 12, and "128" gives 128, 0 and 0.
uint32_t CPaletteManager::ParseColorText(std::string_view text)
{
    int channel[3] = { 0, 0, 0 };
    size_t pos = 0;
    for (int f = 0; f < 3 && pos <= text.size(); ++f) {
        size_t comma = text.find(',', pos);
        std::string_view field = text.substr(pos, comma == std::string_view::npos ? text.npos : comma - pos);
        size_t p = 0;
        while (p < field.size() && (field[p] == ' ' || field[p] == '\t'))
            ++p;
        bool negative = false;
        if (p < field.size() && (field[p] == '+' || field[p] == '-'))
            negative = field[p++] == '-';
        int value = 0;
        for (; p < field.size() && field[p] >= '0' && field[p] <= '9'; ++p) {
            // Past 255 the value no longer matters: it is kept to the channel's range below.
            if (value <= 255)
                value = value * 10 + (field[p] - '0');
        }
        // A value outside 0..255 would spill into the neighbouring channel.
        channel[f] = negative ? 0 : (value > 255 ? 255 : value);
        if (comma == std::string_view::npos)
            break;
        pos = comma + 1;
    }
    return MakeColor(channel[0], channel[1], channel[2]);
}

std::string CPaletteManager::SectionOf(int palette) const
{
    return IndexKey(palette);
}
