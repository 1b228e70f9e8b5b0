/*
 * Turns typed reads and writes of settings into text lookups and edits on the parsed document that
 * IniFileCache supplies for a path. Single values are read through Find and stored through
 * WriteString, with numbers converted to and from text around those two; deletions and listings go
 * to the cache directly. The path is resolved anew on each call, so a changed SetPath takes effect
 * at the next one. Writes, deletions and EndBatch clear m_error first while reads leave it alone,
 * so it describes the latest of those operations.
 */
#include "platform/IniFile.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/IniDocument.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"

// Construction only stores the name; the folder is looked up in GetPath, so these globals do not
// depend on the order of static initialisation.
CIniFile g_ProgramIni("QUORVINX.INI");
CIniFile g_CuttersIni("Cutters.INI");

namespace {

constexpr size_t StringLimit = 200;
constexpr size_t FloatTextLimit = 19;

bool FileExists(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0;
}

// The settings files came from a system whose file names ignore letter case: when the exact
// name is missing, a file in the same folder that differs only in case is the one meant.
std::string MatchFileName(const std::string& path)
{
    if (FileExists(path))
        return path;
    size_t slash = path.rfind('/');
    // "/opt/q/a.ini" splits into "/opt/q" and "a.ini"; a name without a slash searches the current
    // directory, and "/a.ini" leaves an empty folder, which is opened as "/".
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* dir = ::opendir(folder.empty() ? "/" : folder.c_str());
    if (!dir)
        return path;
    std::string match;
    while (dirent* e = ::readdir(dir)) {
        // Directory order is not sorted, so when two names differ only in case, the first one
        // delivered wins.
        if (IniDocument::NamesEqual(e->d_name, name)) {
            match = e->d_name;
            break;
        }
    }
    ::closedir(dir);
    // Without a slash, npos + 1 wraps to 0 and the prefix is empty. With no match the requested
    // spelling is kept.
    return match.empty() ? path : path.substr(0, slash + 1) + match;
}

} // namespace

std::string CIniFile::GetPath() const
{
    // No separator is inserted, so ProgramFolder() has to end in a slash. A relative path that
    // contains a slash is used as it stands, from the current directory.
    std::string path = m_path.find('/') == std::string::npos ? ProgramFolder() + m_path : m_path;
    return MatchFileName(path);
}

bool CIniFile::Exists() const
{
    return FileExists(GetPath());
}

bool CIniFile::Find(std::string_view section, std::string_view key, std::string& value) const
{
    bool found = false;
    // The value is copied inside the callback because v points into the cache's document. If the
    // key is not found, value keeps what the caller had in it.
    IniFileCache::Read(GetPath(), [&](const IniDocument& doc) {
        if (const std::string* v = doc.Find(section, key)) {
            value = *v;
            found = true;
        }
    });
    return found;
}

int CIniFile::GetInt(std::string_view section, std::string_view key, int defaultValue) const
{
    std::string value;
    // "Key=" with nothing after it yields the default here, whereas ReadString returns the empty
    // text for it.
    if (!Find(section, key, value) || value.empty())
        return defaultValue;
    return ParseProfileInt(value);
}

bool CIniFile::WriteInt(std::string_view section, std::string_view key, int value)
{
    return WriteString(section, key, std::to_string(value));
}

float CIniFile::GetFloat(std::string_view section, std::string_view key, float defaultValue) const
{
    // The default takes the same route as a stored value, so 1.23456 becomes "1.2346" and an
    // absent key reads exactly as if the default had been written. A key that is present but empty
    // does not get the default and reads as 0.
    std::string text = ReadString(section, key, FormatSettingFloat(defaultValue));
    if (text.size() > FloatTextLimit)
        text.resize(FloatTextLimit);
    return static_cast<float>(ParseSettingNumber(text));
}

bool CIniFile::WriteFloat(std::string_view section, std::string_view key, float value)
{
    // Four decimals are kept: 0.00004 is stored as "0.0000" and reads back as 0.
    return WriteString(section, key, FormatSettingFloat(value));
}

void CIniFile::GetString(
    std::string_view section, std::string_view key, std::string& text, std::string_view defaultText) const
{
    text = ReadString(section, key, defaultText);
    if (text.size() > StringLimit)
        text.resize(StringLimit);
}

std::string CIniFile::GetString(
    std::string_view section, std::string_view key, std::string_view defaultText) const
{
    std::string text;
    GetString(section, key, text, defaultText);
    return text;
}

void CIniFile::ReadString(
    std::string_view section, std::string_view key, char* buffer, int size, const char* defaultText) const
{
    // This check has to come before the memset, where a negative size would turn into a huge
    // size_t.
    if (!buffer || size < 1)
        return;
    std::memset(buffer, 0, static_cast<size_t>(size));
    // A string_view must not be built from a null pointer, so a null default becomes an empty
    // view.
    CopyToBuffer(ReadString(section, key, defaultText ? std::string_view(defaultText) : std::string_view()),
        buffer, size);
}

std::string CIniFile::ReadString(
    std::string_view section, std::string_view key, std::string_view defaultText) const
{
    std::string value;
    if (!Find(section, key, value))
        return std::string(defaultText);
    return value;
}

void CIniFile::GetCommandString(
    std::string_view section, std::string_view key, char* buffer, int size, const char* defaultText) const
{
    if (!buffer || size < 1)
        return;
    std::memset(buffer, 0, static_cast<size_t>(size));
    CopyToBuffer(
        GetCommandString(section, key, defaultText ? std::string_view(defaultText) : std::string_view()),
        buffer, size);
}

std::string CIniFile::GetCommandString(
    std::string_view section, std::string_view key, std::string_view defaultText) const
{
    // The 200-byte limit applies before the escapes are resolved, so fifty "\x41" escapes fill it
    // and give 50 bytes. An escape cut by the limit, such as a final "\x4", is dropped.
    return UnescapeCommandString(GetString(section, key, defaultText));
}

bool CIniFile::WriteString(std::string_view section, std::string_view key, std::string_view text)
{
    m_error.clear();
    // Names and value are checked before the cache is asked, so a refused write leaves the
    // document untouched.
    if (!IniDocument::IsValidSectionName(section) || !IniDocument::IsValidKeyName(key)
        || !IniDocument::IsValidValue(text)) {
        m_error = "The setting [" + std::string(section) + "] " + std::string(key)
            + " cannot be stored: names and values must be single lines.";
        return false;
    }
    return IniFileCache::Update(
        GetPath(), [&](IniDocument& doc) { return doc.SetValue(section, key, text); }, &m_error);
}

bool CIniFile::HasKey(std::string_view section, std::string_view key) const
{
    std::string value;
    return Find(section, key, value);
}

bool CIniFile::DeleteKey(std::string_view section, std::string_view key)
{
    m_error.clear();
    // An absent key returns false with an empty ErrorText and without an update, which lets
    // callers tell it from a failed write.
    if (!HasKey(section, key))
        return false;
    return IniFileCache::Update(
        GetPath(), [&](IniDocument& doc) { return doc.DeleteKey(section, key); }, &m_error);
}

bool CIniFile::DeleteSection(std::string_view section)
{
    m_error.clear();
    bool present = false;
    // Resolved once, so that the presence check and the deletion address the same file.
    std::string path = GetPath();
    IniFileCache::Read(path, [&](const IniDocument& doc) { present = doc.HasSection(section); });
    if (!present)
        return false;
    return IniFileCache::Update(
        path, [&](IniDocument& doc) { return doc.DeleteSection(section); }, &m_error);
}

std::vector<std::string> CIniFile::GetSectionNames() const
{
    std::vector<std::string> names;
    IniFileCache::Read(GetPath(), [&](const IniDocument& doc) { names = doc.SectionNames(); });
    return names;
}

std::vector<std::string> CIniFile::GetKeyNames(std::string_view section) const
{
    std::vector<std::string> names;
    IniFileCache::Read(GetPath(), [&](const IniDocument& doc) { names = doc.KeyNames(section); });
    return names;
}

std::vector<std::pair<std::string, std::string>> CIniFile::GetSection(std::string_view section) const
{
    std::vector<std::pair<std::string, std::string>> entries;
    IniFileCache::Read(GetPath(), [&](const IniDocument& doc) { entries = doc.Entries(section); });
    return entries;
}

void CIniFile::BeginBatch() const
{
    // The cache is given only the path, so EndBatch must be reached with the same one; a SetPath
    // in between would name another file.
    IniFileCache::BeginBatch(GetPath());
}

bool CIniFile::EndBatch()
{
    m_error.clear();
    return IniFileCache::EndBatch(GetPath(), &m_error);
}

std::string UnescapeCommandString(std::string_view text)
{
    std::string out;
    // Keeps the low byte and drops zero, so "\x00" cannot end the result early when it is copied
    // out as a C string.
    auto produce = [&out](unsigned value) {
        if ((value & 0xFF) != 0)
            out += static_cast<char>(value & 0xFF);
    };
    auto hexDigit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    // The source ends at its first NUL, as a C string does.
    size_t end = text.find('\0');
    if (end != std::string_view::npos)
        text = text.substr(0, end);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (i + 1 >= text.size())
            break; // a backslash at the very end
        char e = text[++i];
        switch (e) {
        case 'x':
        case 'X': {
            if (text.size() - i - 1 < 2) {
                i = text.size(); // too few characters left: dropped with the escape
                break;
            }
            // The two characters as a hexadecimal number, as far as they are digits.
            unsigned value = 0;
            // "\x1B" gives 1 * 16 + 11 = 27, "\x4G" gives 4, and "\xG1" gives 0 and so adds
            // nothing.
            int d1 = hexDigit(text[i + 1]);
            if (d1 >= 0) {
                value = static_cast<unsigned>(d1);
                int d2 = hexDigit(text[i + 2]);
                if (d2 >= 0)
                    value = value * 16 + static_cast<unsigned>(d2);
            }
            produce(value);
            // Both characters are consumed even when they are not digits.
            i += 2;
            break;
        }
        case '\\': out += '\\'; break;
        case 'n': produce(10); break;
        case 'r': produce(13); break;
        case 'b': produce(7); break;
        // The character after the backslash is already consumed, so "C:\temp" comes out as
        // "C:\emp".
        default: out += '\\'; break;
        }
    }
    return out;
}
