/*
 * Keeps INI text as a list of lines with a name index over it, and shares parsed files across the
 * program through a cache. Parsing splits the text, classifies the lines and indexes them one by
 * one; look-ups go through the index, while edits change list nodes and index together, and the
 * text is put back together from the raw lines. The cache functions work under one mutex: they
 * first bring a path's entry up to date with the file, then run the caller's function on its
 * document and write changes out at once or when the batch ends. Between the two stand
 * locale-independent number conversions.
 */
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

// CR and LF are not blanks here, so trimming does not hide a line break in a name or value from
// the validity checks.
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
    // The length 3 is given because a view built from the plain literal would stop at the NUL and
    // not search for it.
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

// A ']' is refused because Parse ends the name at the first one: "a]b" would be written as "[a]b]"
// and read back as "a".
bool IniDocument::IsValidSectionName(std::string_view name)
{
    name = Trim(name);
    return !name.empty() && !HasLineBreakOrNul(name) && name.find(']') == std::string_view::npos;
}

// A key must read back as the same key. Parse cuts at the first '=', and takes a line whose first
// non-blank character is '[', ';' or '#' for a header or a comment, so such names are refused.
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

// Folds case just as NamesEqual does; names that compare equal must hash equal, or the index would
// miss "WIDTH" when the file spells it "Width".
size_t IniDocument::NameHash::operator()(std::string_view name) const
{
    // FNV-1a over the folded bytes.
    uint64_t hash = 14695981039346656037ull;
    for (char c : name) {
        hash ^= static_cast<unsigned char>(FoldCase(c));
        hash *= 1099511628211ull;
    }
    return static_cast<size_t>(hash);
}

IniDocument::IniDocument(const IniDocument& other)
    : m_lines(other.m_lines)
    , m_byteOrderMark(other.m_byteOrderMark)
    , m_newline(other.m_newline)
{
    // The index refers to lines of its own list.
    Reindex();
}

// The copy builds its own index, and moving it over keeps that index valid, since a moved
// std::list hands over its nodes and iterators to them still hold. A memberwise copy would leave
// the index pointing into the other document's lines.
IniDocument& IniDocument::operator=(const IniDocument& other)
{
    if (this != &other) {
        IniDocument copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void IniDocument::Clear()
{
    m_lines.clear();
    m_sections.clear();
    m_byteOrderMark = false;
    m_newline = "\n";
}

bool IniDocument::Load(const std::string& path, std::string* error)
{
    // Cleared before reading, so a failed load leaves an empty document and not the previous
    // file's content.
    Clear();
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

// Adds one line to the index. The caller passes lines in file order and keeps current and
// currentIsFirst between calls; they say which section the line belongs to and whether this is the
// section's first part. A key before any header has no section and is not indexed. The pointer in
// current stays good while sections are added, because unordered_map does not move its elements
// when it rehashes.
void IniDocument::IndexLine(LineRef line, SectionIndex*& current, bool& currentIsFirst)
{
    if (line->kind == LineKind::Section) {
        auto [it, inserted] = m_sections.try_emplace(line->name);
        it->second.headers.push_back(line);
        if (inserted)
            it->second.insertAfter = line;
        current = &it->second;
        currentIsFirst = inserted;
    } else if (line->kind == LineKind::Key && current) {
        // A repeated key finds its existing entry, so first stays on the earliest line and just
        // the count grows: "a=1" then "A=2" gives one entry with count 2 and value 1.
        auto [it, inserted] = current->keys.try_emplace(line->name, KeyIndex { line, 0 });
        it->second.count++;
        // Keys in later parts of a section do not move the insert point, so new keys join the
        // first part.
        if (currentIsFirst)
            current->insertAfter = line;
    }
}

void IniDocument::Reindex()
{
    m_sections.clear();
    SectionIndex* current = nullptr;
    bool currentIsFirst = false;
    for (LineRef line = m_lines.begin(); line != m_lines.end(); ++line)
        IndexLine(line, current, currentIsFirst);
}

// Replaces the content. Each line keeps its raw text and own ending; a line that is neither a
// header nor a key with a name, such as "=5", stays as Other and is still written back. Text after
// the last '\n' becomes a line with an empty ending.
void IniDocument::Parse(std::string_view text)
{
    Clear();
    constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, ByteOrderMark.size()) == ByteOrderMark) {
        m_byteOrderMark = true;
        text.remove_prefix(ByteOrderMark.size());
    }
    size_t crlfLines = 0;
    size_t lfLines = 0;
    std::string firstEnding;
    SectionIndex* current = nullptr;
    bool currentIsFirst = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        Line line;
        std::string_view raw;
        if (end == std::string_view::npos) {
            raw = text.substr(pos);
            pos = text.size();
        } else {
            raw = text.substr(pos, end - pos);
            pos = end + 1;
            line.eol = "\n";
            if (!raw.empty() && raw.back() == '\r') {
                raw.remove_suffix(1);
                line.eol = "\r\n";
            }
            (line.eol.size() == 2 ? crlfLines : lfLines)++;
            if (crlfLines + lfLines == 1)
                firstEnding = line.eol;
        }

        line.raw = std::string(raw);
        std::string_view t = Trim(raw);
        if (!t.empty() && t.front() == '[') {
            // The name ends at the first ']' and the rest of the line counts only as raw text:
            // "[Main] x" gives "Main". Without a ']' the name runs to the end, so "[Main" gives
            // "Main" too.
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
                // Only the first '=' splits the line: "cmd = a=b" has the name "cmd" and the value
                // "a=b".
                line.name = std::string(Trim(t.substr(0, eq)));
                line.value = std::string(Trim(t.substr(eq + 1)));
            }
        }
        m_lines.push_back(std::move(line));
        IndexLine(std::prev(m_lines.end()), current, currentIsFirst);
    }
    // The ending used by most lines becomes the one for new lines. On a tie the first ending
    // decides: one "\r\n" line followed by one "\n" line gives "\r\n".
    if (crlfLines != lfLines)
        m_newline = crlfLines > lfLines ? "\r\n" : "\n";
    else if (!firstEnding.empty())
        m_newline = firstEnding;
}

std::string IniDocument::Text() const
{
    size_t size = m_byteOrderMark ? 3 : 0;
    // Two bytes are reserved for each break, the longest form being "\r\n", so the string need not
    // grow while it is put together.
    for (const Line& line : m_lines)
        size += line.raw.size() + 2;
    std::string text;
    text.reserve(size);
    if (m_byteOrderMark)
        text += "\xEF\xBB\xBF";
    for (auto line = m_lines.begin(); line != m_lines.end(); ++line) {
        text += line->raw;
        // Only the last line may go without a break: one added after it needs one.
        if (!line->eol.empty())
            text += line->eol;
        else if (std::next(line) != m_lines.end())
            text += m_newline;
    }
    return text;
}

IniDocument::Line IniDocument::NewLine(
    LineKind kind, std::string name, std::string raw, std::string value) const
{
    Line line;
    line.kind = kind;
    line.raw = std::move(raw);
    line.eol = m_newline;
    line.name = std::move(name);
    line.value = std::move(value);
    return line;
}

// Gives the line after which a new key goes: the last key of the section's first part, or its
// header when that part has no keys. Blank lines and comments that follow the last key therefore
// stay below the new one. The part is walked only after a deletion has marked the stored position
// stale.
IniDocument::LineRef IniDocument::InsertPoint(SectionIndex& index)
{
    if (index.insertAfterStale) {
        LineRef header = index.headers.front();
        index.insertAfter = header;
        for (LineRef line = std::next(header); line != m_lines.end() && line->kind != LineKind::Section;
             ++line) {
            if (line->kind == LineKind::Key)
                index.insertAfter = line;
        }
        index.insertAfterStale = false;
    }
    return index.insertAfter;
}

// The pointer goes to the value inside the line, so it lasts only until that line is changed or
// deleted, or the document is reloaded.
const std::string* IniDocument::Find(std::string_view section, std::string_view key) const
{
    auto s = m_sections.find(Trim(section));
    if (s == m_sections.end())
        return nullptr;
    auto k = s->second.keys.find(Trim(key));
    if (k == s->second.keys.end())
        return nullptr;
    return &k->second.first->value;
}

bool IniDocument::HasSection(std::string_view section) const
{
    return m_sections.find(Trim(section)) != m_sections.end();
}

// The names and the value are checked before anything is touched, so a refusal leaves the document
// unaltered, as IniFileCache::Update requires of a change made within a batch.
bool IniDocument::SetValue(std::string_view section, std::string_view key, std::string_view value)
{
    if (!IsValidSectionName(section) || !IsValidKeyName(key) || !IsValidValue(value))
        return false;
    section = Trim(section);
    key = Trim(key);

    auto s = m_sections.find(section);
    if (s != m_sections.end()) {
        SectionIndex& index = s->second;
        auto k = index.keys.find(key);
        if (k != index.keys.end()) {
            // The key keeps the spelling it has in the file.
            Line& line = *k->second.first;
            line.value = std::string(Trim(value));
            // The raw line is rebuilt, so blanks around the old '=' are lost: "Width = 5" set to 7
            // becomes "Width=7". Blanks around the new value go into the raw text, while the
            // stored value is trimmed as a fresh parse would do. Later repeats of the key are left
            // alone, since look-ups use the first.
            line.raw = line.name + "=" + std::string(value);
            return true;
        }
        LineRef at = m_lines.insert(std::next(InsertPoint(index)),
            NewLine(LineKind::Key, std::string(key), std::string(key) + "=" + std::string(value),
                std::string(Trim(value))));
        index.keys.try_emplace(at->name, KeyIndex { at, 1 });
        // The new line is now the last key of the first part, so the next append needs no walk and
        // keys added in a row keep their order.
        index.insertAfter = at;
        return true;
    }

    // A blank line sets the new section apart from the text before it, unless the file is empty or
    // already ends in a blank line.
    if (!m_lines.empty() && !Trim(m_lines.back().raw).empty())
        m_lines.push_back(NewLine(LineKind::Other, {}, {}));
    m_lines.push_back(NewLine(LineKind::Section, std::string(section), "[" + std::string(section) + "]"));
    LineRef header = std::prev(m_lines.end());
    m_lines.push_back(NewLine(LineKind::Key, std::string(key), std::string(key) + "=" + std::string(value),
        std::string(Trim(value))));
    SectionIndex* current = nullptr;
    bool currentIsFirst = false;
    // Header first, then key: indexing the header sets current, without which the key would be
    // skipped.
    IndexLine(header, current, currentIsFirst);
    IndexLine(std::next(header), current, currentIsFirst);
    return true;
}

bool IniDocument::DeleteKey(std::string_view section, std::string_view key)
{
    auto s = m_sections.find(Trim(section));
    if (s == m_sections.end())
        return false;
    SectionIndex& index = s->second;
    auto k = index.keys.find(Trim(key));
    if (k == index.keys.end())
        return false;
    // With a single occurrence the index leads straight to the line and no part of the file is
    // walked.
    if (k->second.count == 1) {
        // Marked before the erase, because the stored insert point would otherwise refer to a
        // removed list node. InsertPoint finds a new one when it is next needed.
        if (k->second.first == index.insertAfter)
            index.insertAfterStale = true;
        m_lines.erase(k->second.first);
    } else {
        // Repeated: every occurrence in every part goes.
        for (LineRef header : index.headers) {
            for (LineRef line = std::next(header);
                 line != m_lines.end() && line->kind != LineKind::Section;) {
                // Compares with the index's own copy of the name, which outlives the erased lines;
                // the caller's key may be untrimmed. The index entry is therefore removed only
                // after the loop.
                if (line->kind == LineKind::Key && NamesEqual(line->name, k->first))
                    line = m_lines.erase(line);
                else
                    ++line;
            }
        }
        index.insertAfterStale = true;
    }
    index.keys.erase(k);
    return true;
}

bool IniDocument::DeleteSection(std::string_view section)
{
    auto s = m_sections.find(Trim(section));
    if (s == m_sections.end())
        return false;
    // Each part goes from its header up to the next header of any name, with its comments and
    // blank lines. The parts do not overlap, so erasing one leaves the other stored headers valid.
    for (LineRef header : s->second.headers) {
        LineRef end = std::next(header);
        while (end != m_lines.end() && end->kind != LineKind::Section)
            ++end;
        m_lines.erase(header, end);
    }
    m_sections.erase(s);
    return true;
}

std::vector<std::string> IniDocument::SectionNames() const
{
    std::vector<std::string> names;
    names.reserve(m_sections.size());
    for (auto line = m_lines.begin(); line != m_lines.end(); ++line) {
        if (line->kind != LineKind::Section)
            continue;
        // Each name once, as its first header spells it.
        auto s = m_sections.find(line->name);
        // Compares the addresses of the lines, not their text, so a later header of the same
        // section is skipped even when it is spelled alike.
        if (s != m_sections.end() && &*s->second.headers.front() == &*line)
            names.push_back(line->name);
    }
    return names;
}

std::vector<std::pair<std::string, std::string>> IniDocument::Entries(std::string_view section) const
{
    std::vector<std::pair<std::string, std::string>> entries;
    auto s = m_sections.find(Trim(section));
    if (s == m_sections.end())
        return entries;
    const SectionIndex& index = s->second;
    entries.reserve(index.keys.size());
    for (LineRef header : index.headers) {
        for (auto line = std::next(header); line != m_lines.end() && line->kind != LineKind::Section;
             ++line) {
            if (line->kind != LineKind::Key)
                continue;
            // The first occurrence of a key is the one that counts.
            auto k = index.keys.find(line->name);
            if (k != index.keys.end() && k->second.first == line)
                entries.emplace_back(line->name, line->value);
        }
    }
    return entries;
}

// The section name is passed as the nearest header above the key spells it, so parts headed
// "[Tool]" and "[TOOL]" report different spellings. The views refer to the document's own strings,
// so a visitor that needs them later must copy them.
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
    auto entries = Entries(section);
    names.reserve(entries.size());
    for (auto& entry : entries)
        names.push_back(std::move(entry.first));
    return names;
}

std::string FormatSettingFloat(double value)
{
    // Fixed notation of the largest double takes 309 digits before the point; with a sign, the
    // point and four decimals that is 315 characters, so 400 is enough.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
    if (result.ec != std::errc())
        return "0.0000";
    return std::string(buffer, result.ptr);
}

// Reads as far as the number goes and ignores the rest: "-2.5mm" gives -2.5 and "1,5" gives 1, the
// point being the only decimal sign whatever the locale. A second sign, as in "--5", gives 0.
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

namespace {

// An integer in the private-profile forms from the start of the text: its magnitude modulo
// 2^64 (whose low 32 bits are what the profile reader's 32-bit arithmetic gives), whether it
// went beyond 40 bits, its digits and where they end.
struct ProfileIntScan {
    uint64_t magnitude = 0;
    bool negative = false;
    bool huge = false;
    size_t digits = 0;
    size_t end = 0;
};

// Skips leading characters up to and including the space, then takes a sign, a base prefix and
// digits. Without a prefix the base is 10 even after a leading zero, so "010" is 10, while "0x1F"
// is 31. A bare "0x" leaves digits at 0, which tells it apart from a real zero.
ProfileIntScan ScanProfileInt(std::string_view text)
{
    ProfileIntScan scan;
    size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ')
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        scan.negative = text[i] == '-';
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
    for (; i < text.size(); ++i, ++scan.digits) {
        char c = FoldCase(text[i]);
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else
            break;
        // A digit too large for the base ends the number like any foreign character: "0b102" reads
        // as binary 10, which is 2.
        if (digit >= base)
            break;
        scan.magnitude = scan.magnitude * base + digit;
        // The flag stays set once raised, because the magnitude may later wrap past 2^64 to a
        // small number. The crossing cannot be missed: a magnitude below 2^40 times at most 16,
        // plus a digit, is still far below 2^64.
        scan.huge = scan.huge || scan.magnitude >= (uint64_t { 1 } << 40);
    }
    scan.end = i;
    return scan;
}

} // namespace

int ParseProfileInt(std::string_view text)
{
    const ProfileIntScan scan = ScanProfileInt(text);
    uint32_t value = static_cast<uint32_t>(scan.magnitude);
    // Negating as unsigned gives the two's complement pattern without signed overflow: "-1"
    // becomes 0xFFFFFFFF and so -1, and "4294967295" comes out as -1 as well.
    if (scan.negative)
        value = 0u - value;
    return static_cast<int>(value);
}

bool ParseWholeProfileInt(std::string_view text, long long& value)
{
    const ProfileIntScan scan = ScanProfileInt(text);
    size_t i = scan.end;
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ')
        ++i;
    // Needs at least one digit and nothing but blanks after the number: " 12 " passes, "12mm" and
    // "0x" do not. On failure the caller's value is left as it was.
    if (scan.digits == 0 || i != text.size())
        return false;
    // Beyond 40 bits the value is out of every range a setting has; it stays there.
    const long long magnitude = scan.huge ? (1LL << 40) : static_cast<long long>(scan.magnitude);
    value = scan.negative ? -magnitude : magnitude;
    return true;
}

namespace {

// What tells one state of a file from another without reading it. Replacing a file by renaming
// another over it normally shows as a new inode, even when size and time agree. Two looks at a
// missing file compare equal, so its empty document is not parsed again.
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
    // False before the first read and after a failed write; either way the next access reads and
    // parses the file whatever its identity says.
    bool loaded = false;
    // Open BeginBatch calls on the path. They nest, and the file is written when the count returns
    // to 0.
    int batchDepth = 0;
    // The document holds batch changes that the file does not have yet.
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
    // Two seconds, in nanoseconds. A file changed at 10.0 s and checked at 11.0 s has its bytes
    // compared at the next access; once a check falls at 12.0 s or later, an unchanged identity is
    // enough.
    constexpr long long Window = 2000000000LL;
    long long mtime = entry.identity.mtimeSec * 1000000000LL + entry.identity.mtimeNsec;
    return entry.identity.exists && mtime + Window > entry.checkedAt;
}

std::recursive_mutex& CacheMutex()
{
    // Recursive because callers' functions run while it is held, and one of them may itself read
    // or update another file through the cache.
    static std::recursive_mutex mutex;
    return mutex;
}

std::map<std::string, CacheEntry>& CacheEntries()
{
    // A std::map keeps its elements in place when others are added, so an entry in use stays valid
    // if a nested call brings in another path.
    static std::map<std::string, CacheEntry> entries;
    return entries;
}

// The entry with the file's current content; the caller holds the mutex.
CacheEntry& FreshEntry(const std::string& path)
{
    CacheEntry& entry = CacheEntries()[path];
    if (entry.dirty)
        return entry; // unwritten batch changes are newer than the file
    // Identity and time are both taken before the bytes are read. A write that slips in during the
    // read then shows up next time as a new identity or within the racy window, and is not
    // mistaken for content already seen.
    FileIdentity now = IdentityOf(path);
    bool changed = !entry.loaded || !(now == entry.identity);
    if (!changed && !IsRacy(entry))
        return entry;
    long long checkedAt = WallClockNs();
    std::string content;
    std::vector<uint8_t> bytes;
    if (now.exists && ReadWholeFile(path, bytes))
        content.assign(bytes.begin(), bytes.end());
    // When only the racy check led here and the bytes are the same, the parsed document is kept
    // and just the check time moves on.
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
    // Taken before the write, so the new file falls within the racy window and its bytes are
    // compared at the next access. This catches another program's write made right after this one.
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
    // Changes waiting in a batch count as content, so a file that exists only in memory so far
    // also gives true.
    return entry.identity.exists || entry.dirty;
}

bool IniFileCache::Update(
    const std::string& path, const std::function<bool(IniDocument&)>& change, std::string* error)
{
    std::lock_guard<std::recursive_mutex> lock(CacheMutex());
    CacheEntry& entry = FreshEntry(path);
    if (entry.batchDepth > 0) {
        // Nothing is written until the batch ends, so the shared copy changes in place; a copy
        // for each of many writes in a row would cost as much as the whole file each time.
        if (!change(entry.document)) {
            if (error)
                *error = "The setting cannot be stored in a line of the file.";
            return false;
        }
        entry.dirty = true;
        return true;
    }
    // Outside a batch the change works on a copy, so a refusal, even one after partial edits,
    // costs nothing but the copy.
    IniDocument changed = entry.document;
    if (!change(changed)) {
        if (error)
            *error = "The setting cannot be stored in a line of the file.";
        return false;
    }
    // The new document must be in the entry before WriteEntry, which writes entry.document; the
    // old one is kept aside to be put back if the write fails.
    IniDocument previous = std::move(entry.document);
    entry.document = std::move(changed);
    if (!WriteEntry(path, entry, error)) {
        entry.document = std::move(previous);
        return false;
    }
    return true;
}

void IniFileCache::BeginBatch(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(CacheMutex());
    // Must be paired with EndBatch, since changes stay in memory until the count is back at 0.
    // From the first change on, the file is no longer compared, so the final write replaces what
    // another program wrote meanwhile.
    FreshEntry(path).batchDepth++;
}

bool IniFileCache::EndBatch(const std::string& path, std::string* error)
{
    std::lock_guard<std::recursive_mutex> lock(CacheMutex());
    auto it = CacheEntries().find(path);
    // Ending a batch that is not open does nothing and succeeds, and so does ending an inner batch
    // or one without changes.
    if (it == CacheEntries().end() || it->second.batchDepth == 0)
        return true;
    CacheEntry& entry = it->second;
    if (--entry.batchDepth > 0 || !entry.dirty)
        return true;
    // If this write fails, the entry is no longer dirty or loaded, so the next access reads the
    // file again and the batch's changes are gone.
    return WriteEntry(path, entry, error);
}

void IniFileCache::Clear()
{
    std::lock_guard<std::recursive_mutex> lock(CacheMutex());
    auto& entries = CacheEntries();
    for (auto it = entries.begin(); it != entries.end();) {
        // An entry with an open batch stays even without changes. Dropping it would lose the
        // count, and later updates would each write the file at once.
        if (it->second.dirty || it->second.batchDepth > 0)
            ++it;
        else
            it = entries.erase(it);
    }
}
