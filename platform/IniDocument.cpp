#include "platform/IniDocument.h"

#include <sys/stat.h>
#include <time.h>

#include <charconv>
#include <cstdint>
#include <map>
#include <mutex>
#include <system_error>

#include "platform/FileStream.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char FoldCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool HasLineBreakOrNul(std::string_view s)
{
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

} // namespace

bool IniDocument::NamesEqual(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    }
    return true;
}

bool IniDocument::IsValidSectionName(std::string_view name)
{
    name = Trim(name);
    return !name.empty() && !HasLineBreakOrNul(name) && name.find(']') == std::string_view::npos;
}

bool IniDocument::IsValidKeyName(std::string_view name)
{
    std::string_view t = Trim(name);
    return !t.empty() && !HasLineBreakOrNul(name) && name.find('=') == std::string_view::npos
        && t.front() != '[' && t.front() != ';' && t.front() != '#';
}

bool IniDocument::IsValidValue(std::string_view value)
{
    return !HasLineBreakOrNul(value);
}

bool IniDocument::Load(const std::string& path, std::string* error)
{
    m_lines.clear();
    m_crlf = false;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, error))
        return false;
    Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return true;
}

bool IniDocument::Save(const std::string& path, std::string* error) const
{
    std::string text = Text();
    return WriteWholeFileAtomically(path, text.data(), text.size(), error);
}

void IniDocument::Parse(std::string_view text)
{
    m_lines.clear();
    m_crlf = false;
    bool first = true;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        size_t next = (end == std::string_view::npos) ? text.size() : end + 1;
        std::string_view raw = text.substr(pos, (end == std::string_view::npos ? text.size() : end) - pos);
        if (!raw.empty() && raw.back() == '\r') {
            raw.remove_suffix(1);
            if (first)
                m_crlf = true;
        }
        first = false;
        pos = next;

        Line line;
        line.raw = std::string(raw);
        std::string_view t = Trim(raw);
        if (!t.empty() && t.front() == '[') {
            std::string_view inner = t.substr(1);
            size_t close = inner.find(']');
            if (close != std::string_view::npos)
                inner = inner.substr(0, close);
            line.kind = LineKind::Section;
            line.name = std::string(Trim(inner));
        } else if (!t.empty() && t.front() != ';' && t.front() != '#') {
            size_t eq = t.find('=');
            if (eq != std::string_view::npos && !Trim(t.substr(0, eq)).empty()) {
                line.kind = LineKind::Key;
                line.name = std::string(Trim(t.substr(0, eq)));
                line.value = std::string(Trim(t.substr(eq + 1)));
            }
        }
        m_lines.push_back(std::move(line));
    }
}

std::string IniDocument::Text() const
{
    const char* eol = m_crlf ? "\r\n" : "\n";
    std::string text;
    for (const Line& line : m_lines) {
        text += line.raw;
        text += eol;
    }
    return text;
}

size_t IniDocument::SectionEnd(size_t header) const
{
    size_t i = header + 1;
    while (i < m_lines.size() && m_lines[i].kind != LineKind::Section)
        ++i;
    return i;
}

size_t IniDocument::SectionInsertPoint(size_t header) const
{
    size_t point = header + 1;
    for (size_t i = header + 1; i < m_lines.size() && m_lines[i].kind != LineKind::Section; ++i) {
        if (m_lines[i].kind == LineKind::Key)
            point = i + 1;
    }
    return point;
}

const std::string* IniDocument::Find(std::string_view section, std::string_view key) const
{
    section = Trim(section);
    key = Trim(key);
    bool inSection = false;
    for (const Line& line : m_lines) {
        if (line.kind == LineKind::Section)
            inSection = NamesEqual(line.name, section);
        else if (inSection && line.kind == LineKind::Key && NamesEqual(line.name, key))
            return &line.value;
    }
    return nullptr;
}

bool IniDocument::HasSection(std::string_view section) const
{
    section = Trim(section);
    for (const Line& line : m_lines) {
        if (line.kind == LineKind::Section && NamesEqual(line.name, section))
            return true;
    }
    return false;
}

bool IniDocument::SetValue(std::string_view section, std::string_view key, std::string_view value)
{
    if (!IsValidSectionName(section) || !IsValidKeyName(key) || !IsValidValue(value))
        return false;
    section = Trim(section);
    key = Trim(key);

    size_t firstHeader = m_lines.size();
    bool inSection = false;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        Line& line = m_lines[i];
        if (line.kind == LineKind::Section) {
            inSection = NamesEqual(line.name, section);
            if (inSection && firstHeader == m_lines.size())
                firstHeader = i;
        } else if (inSection && line.kind == LineKind::Key && NamesEqual(line.name, key)) {
            // The key keeps the spelling it has in the file.
            line.value = std::string(Trim(value));
            line.raw = line.name + "=" + std::string(value);
            return true;
        }
    }

    Line entry;
    entry.kind = LineKind::Key;
    entry.name = std::string(key);
    entry.value = std::string(Trim(value));
    entry.raw = entry.name + "=" + std::string(value);
    if (firstHeader < m_lines.size()) {
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(SectionInsertPoint(firstHeader)), entry);
        return true;
    }
    if (!m_lines.empty() && !Trim(m_lines.back().raw).empty())
        m_lines.push_back(Line {});
    Line header;
    header.kind = LineKind::Section;
    header.name = std::string(section);
    header.raw = "[" + header.name + "]";
    m_lines.push_back(std::move(header));
    m_lines.push_back(std::move(entry));
    return true;
}

bool IniDocument::DeleteKey(std::string_view section, std::string_view key)
{
    section = Trim(section);
    key = Trim(key);
    bool removed = false;
    bool inSection = false;
    for (size_t i = 0; i < m_lines.size();) {
        const Line& line = m_lines[i];
        if (line.kind == LineKind::Section)
            inSection = NamesEqual(line.name, section);
        if (inSection && line.kind == LineKind::Key && NamesEqual(line.name, key)) {
            m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
            continue;
        }
        ++i;
    }
    return removed;
}

bool IniDocument::DeleteSection(std::string_view section)
{
    section = Trim(section);
    bool removed = false;
    for (size_t i = 0; i < m_lines.size();) {
        if (m_lines[i].kind == LineKind::Section && NamesEqual(m_lines[i].name, section)) {
            size_t end = SectionEnd(i);
            m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(i),
                m_lines.begin() + static_cast<std::ptrdiff_t>(end));
            removed = true;
            continue;
        }
        ++i;
    }
    return removed;
}

std::vector<std::string> IniDocument::SectionNames() const
{
    std::vector<std::string> names;
    for (const Line& line : m_lines) {
        if (line.kind != LineKind::Section)
            continue;
        bool seen = false;
        for (const std::string& n : names)
            seen = seen || NamesEqual(n, line.name);
        if (!seen)
            names.push_back(line.name);
    }
    return names;
}

std::vector<std::pair<std::string, std::string>> IniDocument::Entries(std::string_view section) const
{
    section = Trim(section);
    std::vector<std::pair<std::string, std::string>> entries;
    bool inSection = false;
    for (const Line& line : m_lines) {
        if (line.kind == LineKind::Section) {
            inSection = NamesEqual(line.name, section);
            continue;
        }
        if (!inSection || line.kind != LineKind::Key)
            continue;
        bool seen = false;
        for (const auto& e : entries)
            seen = seen || NamesEqual(e.first, line.name);
        if (!seen)
            entries.emplace_back(line.name, line.value);
    }
    return entries;
}

void IniDocument::ForEachKey(
    const std::function<void(std::string_view section, std::string_view key, std::string_view value)>& visit)
    const
{
    const std::string* section = nullptr;
    for (const Line& line : m_lines) {
        if (line.kind == LineKind::Section)
            section = &line.name;
        else if (section && line.kind == LineKind::Key)
            visit(*section, line.name, line.value);
    }
}

std::vector<std::string> IniDocument::KeyNames(std::string_view section) const
{
    std::vector<std::string> names;
    for (auto& entry : Entries(section))
        names.push_back(std::move(entry.first));
    return names;
}

std::string FormatSettingFloat(double value)
{
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
    if (result.ec != std::errc())
        return "0.0000";
    return std::string(buffer, result.ptr);
}

double ParseSettingNumber(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (IsBlank(text[i]) || text[i] == '\r' || text[i] == '\n'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // from_chars takes no sign of its own before the digits, so the sign is applied here.
    if (i >= text.size() || text[i] == '+' || text[i] == '-')
        return 0.0;
    double value = 0.0;
    auto result
        = std::from_chars(text.data() + i, text.data() + text.size(), value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument)
        return 0.0;
    // A number out of the range of a double leaves 0: no setting holds one.
    return negative ? -value : value;
}

int ParseProfileInt(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned base = 10;
    if (i + 1 < text.size() && text[i] == '0') {
        char p = FoldCase(text[i + 1]);
        if (p == 'x')
            base = 16;
        else if (p == 'o')
            base = 8;
        else if (p == 'b')
            base = 2;
        if (base != 10)
            i += 2;
    }
    uint32_t value = 0;
    for (; i < text.size(); ++i) {
        char c = FoldCase(text[i]);
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else
            break;
        if (digit >= base)
            break;
        value = value * base + digit;
    }
    if (negative)
        value = 0u - value;
    return static_cast<int>(value);
}

namespace {

struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long mtimeSec = 0;
    long long mtimeNsec = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const std::string& path)
{
    FileIdentity id;
    struct stat st { };
    if (::stat(path.c_str(), &st) == 0) {
        id.exists = true;
        id.device = st.st_dev;
        id.inode = st.st_ino;
        id.size = st.st_size;
        id.mtimeSec = st.st_mtim.tv_sec;
        id.mtimeNsec = st.st_mtim.tv_nsec;
    }
    return id;
}

struct CacheEntry {
    IniDocument document;
    std::string content; // the bytes the document was read from or written as
    FileIdentity identity;
    long long checkedAt = 0; // wall-clock nanoseconds of the last comparison with the file
    bool loaded = false;
    int batchDepth = 0;
    bool dirty = false;
};

long long WallClockNs()
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// A file changed within the file system's timestamp granularity of the last look may have
// changed again without its identity showing it; its bytes are compared then.
bool IsRacy(const CacheEntry& entry)
{
    constexpr long long Window = 2000000000LL;
    long long mtime = entry.identity.mtimeSec * 1000000000LL + entry.identity.mtimeNsec;
    return entry.identity.exists && mtime + Window > entry.checkedAt;
}

std::recursive_mutex& CacheMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

std::map<std::string, CacheEntry>& CacheEntries()
{
    static std::map<std::string, CacheEntry> entries;
    return entries;
}

// The entry with the file's current content; the caller holds the mutex.
CacheEntry& FreshEntry(const std::string& path)
{
    CacheEntry& entry = CacheEntries()[path];
    if (entry.dirty)
        return entry; // unwritten batch changes are newer than the file
    FileIdentity now = IdentityOf(path);
    bool changed = !entry.loaded || !(now == entry.identity);
    if (!changed && !IsRacy(entry))
        return entry;
    long long checkedAt = WallClockNs();
    std::string content;
    std::vector<uint8_t> bytes;
    if (now.exists && ReadWholeFile(path, bytes))
        content.assign(bytes.begin(), bytes.end());
    if (changed || content != entry.content) {
        entry.document.Parse(content);
        entry.content = std::move(content);
    }
    entry.identity = now;
    entry.checkedAt = checkedAt;
    entry.loaded = true;
    return entry;
}

bool WriteEntry(const std::string& path, CacheEntry& entry, std::string* error)
{
    long long writtenAt = WallClockNs();
    std::string content = entry.document.Text();
    if (!WriteWholeFileAtomically(path, content.data(), content.size(), error)) {
        // The shared copy no longer matches the file: read it again next time.
        entry.loaded = false;
        entry.dirty = false;
        return false;
    }
    entry.content = std::move(content);
    entry.identity = IdentityOf(path);
    entry.checkedAt = writtenAt;
    entry.dirty = false;
    return true;
}

} // namespace

bool IniFileCache::Read(const std::string& path, const std::function<void(const IniDocument&)>& reader)
{
    std::lock_guard<std::recursive_mutex> lock(CacheMutex());
    CacheEntry& entry = FreshEntry(path);
    reader(entry.document);
    return entry.identity.exists || entry.dirty;
}

bool IniFileCache::Update(
    const std::string& path, const std::function<bool(IniDocument&)>& change, std::string* error)
{
    std::lock_guard<std::recursive_mutex> lock(CacheMutex());
    CacheEntry& entry = FreshEntry(path);
    IniDocument changed = entry.document;
    if (!change(changed)) {
        if (error)
            *error = "The setting cannot be stored in a line of the file.";
        return false;
    }
    IniDocument previous = std::move(entry.document);
    entry.document = std::move(changed);
    if (entry.batchDepth > 0) {
        entry.dirty = true;
        return true;
    }
    if (!WriteEntry(path, entry, error)) {
        entry.document = std::move(previous);
        return false;
    }
    return true;
}

void IniFileCache::BeginBatch(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(CacheMutex());
    FreshEntry(path).batchDepth++;
}

bool IniFileCache::EndBatch(const std::string& path, std::string* error)
{
    std::lock_guard<std::recursive_mutex> lock(CacheMutex());
    auto it = CacheEntries().find(path);
    if (it == CacheEntries().end() || it->second.batchDepth == 0)
        return true;
    CacheEntry& entry = it->second;
    if (--entry.batchDepth > 0 || !entry.dirty)
        return true;
    return WriteEntry(path, entry, error);
}

void IniFileCache::Clear()
{
    std::lock_guard<std::recursive_mutex> lock(CacheMutex());
    auto& entries = CacheEntries();
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->second.dirty || it->second.batchDepth > 0)
            ++it;
        else
            it = entries.erase(it);
    }
}
