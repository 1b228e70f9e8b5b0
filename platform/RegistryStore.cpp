/*
 * Keeps typed settings in an INI file, with each value's type written as a tag in front of it.
 * Reads copy the stored text out through FindStored and strip the tag; writes add the tag and go
 * through Write, which makes the folder before the file is updated. Writes and deletions clear the
 * error text first, so it belongs to the latest of them.
 */
#include "platform/RegistryStore.h"

#include "platform/IniDocument.h"
#include "platform/ProgramFolder.h"

namespace {

constexpr std::string_view IntTag = "int:";
constexpr std::string_view TextTag = "str:";

bool StartsWith(std::string_view s, std::string_view prefix)
{
    // substr stops at the end of a shorter text, which then simply compares unequal.
    return s.substr(0, prefix.size()) == prefix;
}

// The stored form without its type tag; a value written by hand without a tag is a text.
std::string_view Payload(std::string_view stored, bool& isInt)
{
    // The returned view points into stored, so the caller must keep that string alive while using
    // it.
    isInt = StartsWith(stored, IntTag);
    if (isInt)
        return stored.substr(IntTag.size());
    if (StartsWith(stored, TextTag))
        return stored.substr(TextTag.size());
    return stored;
}

std::optional<std::string> FindStored(const std::string& path, std::string_view section, std::string_view key)
{
    std::optional<std::string> stored;
    IniFileCache::Read(path, [&](const IniDocument& doc) {
        // The text is copied inside the callback, so the result does not point into the document.
        if (const std::string* v = doc.Find(section, key))
            stored = *v;
    });
    return stored;
}

} // namespace

RegistryStore::RegistryStore(std::string company, std::string program)
    : m_company(std::move(company))
    , m_program(std::move(program))
{
}

RegistryStore& RegistryStore::Application()
{
    static RegistryStore store;
    return store;
}

std::string RegistryStore::FilePath() const
{
    // Built from the current names on each call, so SetRegistryKey and SetProfileName redirect
    // later reads and writes to another file.
    return ConfigFolder() + m_company + "/" + m_program + ".ini";
}

std::optional<int> RegistryStore::GetInt(std::string_view section, std::string_view key) const
{
    std::optional<std::string> stored = FindStored(FilePath(), section, key);
    if (!stored)
        return std::nullopt;
    bool isInt = false;
    // The tag's kind does not matter here: "int:400" and "str:400" both hand "400" to the parser.
    return ParseProfileInt(Payload(*stored, isInt));
}

std::optional<std::string> RegistryStore::GetString(std::string_view section, std::string_view key) const
{
    std::optional<std::string> stored = FindStored(FilePath(), section, key);
    if (!stored)
        return std::nullopt;
    bool isInt = false;
    std::string_view payload = Payload(*stored, isInt);
    // Parsing and printing again gives plain decimal text even where the number was edited by
    // hand.
    if (isInt)
        return std::to_string(ParseProfileInt(payload));
    return std::string(payload);
}

bool RegistryStore::Write(std::string_view section, std::string_view key, const std::string& stored)
{
    m_error.clear();
    std::string path = FilePath();
    if (!MakeFolders(ConfigFolder() + m_company)) {
        m_error = "Cannot create the settings folder " + ConfigFolder() + m_company;
        return false;
    }
    return IniFileCache::Update(
        path, [&](IniDocument& doc) { return doc.SetValue(section, key, stored); }, &m_error);
}

bool RegistryStore::WriteInt(std::string_view section, std::string_view key, int value)
{
    return Write(section, key, std::string(IntTag) + std::to_string(value));
}

bool RegistryStore::WriteString(std::string_view section, std::string_view key, std::string_view text)
{
    // The tag is added even when the text looks tagged: "int:5" is stored as "str:int:5" and reads
    // back as the text "int:5".
    return Write(section, key, std::string(TextTag) + std::string(text));
}

bool RegistryStore::DeleteValue(std::string_view section, std::string_view key)
{
    m_error.clear();
    // An absent value returns false with an empty error text, and no update is started for it.
    if (!FindStored(FilePath(), section, key))
        return false;
    bool removed = false;
    bool ok = IniFileCache::Update(
        FilePath(),
        [&](IniDocument& doc) {
            // Whether the key was there travels in removed, apart from the callback's own result;
            // success needs both the removal and a completed update.
            removed = doc.DeleteKey(section, key);
            return true;
        },
        &m_error);
    return ok && removed;
}

bool RegistryStore::DeleteSection(std::string_view section)
{
    m_error.clear();
    // Stays false when the callback does not run, so a file that cannot be read counts as having
    // no such section.
    bool present = false;
    IniFileCache::Read(FilePath(), [&](const IniDocument& doc) { present = doc.HasSection(section); });
    if (!present)
        return false;
    bool removed = false;
    bool ok = IniFileCache::Update(
        FilePath(),
        [&](IniDocument& doc) {
            removed = doc.DeleteSection(section);
            return true;
        },
        &m_error);
    return ok && removed;
}

std::vector<std::string> RegistryStore::SectionNames() const
{
    // The list stays empty when the callback does not run, so an empty result does not prove that
    // the file was read.
    std::vector<std::string> names;
    IniFileCache::Read(FilePath(), [&](const IniDocument& doc) { names = doc.SectionNames(); });
    return names;
}

std::vector<std::string> RegistryStore::ValueNames(std::string_view section) const
{
    std::vector<std::string> names;
    IniFileCache::Read(FilePath(), [&](const IniDocument& doc) { names = doc.KeyNames(section); });
    return names;
}
