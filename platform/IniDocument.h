#pragma once
// An INI file held as its lines, so that a change touches only the line it concerns and
// everything else (comments, odd lines, key spellings, each line's own ending, a UTF-8
// byte-order mark) is written back as read; new lines take the ending most lines have.
// Device files hold tens of thousands of keys, so sections and keys are also indexed by name:
// look-ups and appends do not walk the file.
// Section and key names compare without regard to (ASCII) letter case; values are bytes kept
// as written (device command strings hold backslash escapes, names may be GBK), only the blanks
// around them are dropped on reading, as the private-profile functions do.

#include <cstddef>
#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class IniDocument {
public:
    IniDocument() = default;
    IniDocument(const IniDocument& other);
    IniDocument& operator=(const IniDocument& other);
    IniDocument(IniDocument&&) = default;
    IniDocument& operator=(IniDocument&&) = default;

    // Reads the file; false (and an empty document) when it cannot be read. A missing file is
    // not an error to callers that take defaults: check FileExists when it matters.
    bool Load(const std::string& path, std::string* error = nullptr);
    // Writes the document to a temporary file and renames it into place.
    bool Save(const std::string& path, std::string* error = nullptr) const;

    void Parse(std::string_view text);
    std::string Text() const;
    bool Empty() const { return m_lines.empty(); }

    // The value of the first occurrence of the key in a section of that name, or null.
    const std::string* Find(std::string_view section, std::string_view key) const;
    bool HasSection(std::string_view section) const;

    // Sets the value in place where the key is; appends the key to the section (and the
    // section to the file) when absent. False when a name or the value would break the line
    // structure (line breaks, NUL, '=' in a key, ']' in a section name).
    bool SetValue(std::string_view section, std::string_view key, std::string_view value);
    // Removes every occurrence; true when one was there.
    bool DeleteKey(std::string_view section, std::string_view key);
    bool DeleteSection(std::string_view section);

    // Names as first spelled in the file, in file order, each once.
    std::vector<std::string> SectionNames() const;
    std::vector<std::string> KeyNames(std::string_view section) const;
    // Key and value pairs of a section in file order (the first occurrence of a key wins).
    std::vector<std::pair<std::string, std::string>> Entries(std::string_view section) const;
    // Every key line that stands in a section, in file order, repeated ones included: one pass
    // for readers of large files, which index what they need themselves.
    void ForEachKey(
        const std::function<void(std::string_view section, std::string_view key, std::string_view value)>&
            visit) const;

    static bool NamesEqual(std::string_view a, std::string_view b);
    static bool IsValidSectionName(std::string_view name);
    static bool IsValidKeyName(std::string_view name);
    static bool IsValidValue(std::string_view value);

private:
    enum class LineKind { Other, Section, Key };
    struct Line {
        LineKind kind = LineKind::Other;
        std::string raw; // the line as read or written, without its line break
        std::string eol; // its line break as read; empty on a last line that had none
        std::string name; // section or key name, trimmed
        std::string value; // key value, trimmed
    };
    using Lines = std::list<Line>;
    using LineRef = Lines::iterator;

    // Hashing and comparing names without regard to (ASCII) letter case.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const;
    };
    struct NameEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return NamesEqual(a, b); }
    };
    struct KeyIndex {
        LineRef first; // the occurrence that counts
        size_t count = 0; // occurrences in every part of the section
    };
    // A section name may head several parts of the file; its keys are those of all parts.
    struct SectionIndex {
        std::vector<LineRef> headers; // in file order
        std::unordered_map<std::string, KeyIndex, NameHash, NameEqual> keys;
        LineRef insertAfter; // the last key of the first part, or its header
        bool insertAfterStale = false;
    };

    void Clear();
    void Reindex();
    void IndexLine(LineRef line, SectionIndex*& current, bool& currentIsFirst);
    LineRef InsertPoint(SectionIndex& index);
    Line NewLine(LineKind kind, std::string name, std::string raw, std::string value = {}) const;

    Lines m_lines;
    std::unordered_map<std::string, SectionIndex, NameHash, NameEqual> m_sections;
    bool m_byteOrderMark = false;
    std::string m_newline = "\n"; // for new lines
};

// Number formats of settings, independent of the process locale.
// A float as "%.4f" makes it (400 becomes "400.0000").
std::string FormatSettingFloat(double value);
// Reads a number from the start of the text as the C library's text-to-double conversion
// does in the C locale: leading blanks, a sign, digits, a point, an exponent; 0 when there
// is no number.
double ParseSettingNumber(std::string_view text);
// Reads an integer as the private-profile integer reader does: leading blanks, a sign, then
// decimal digits, or "0x" hexadecimal, "0o" octal, "0b" binary; the digits up to the first
// that does not belong; wraps to 32 bits; 0 when there is no digit.
int ParseProfileInt(std::string_view text);
// The whole text, blanks around it allowed, as such an integer; false for text that holds
// anything else. A value beyond 40 bits comes back as +-2^40 (out of every setting's range)
// instead of wrapping.
bool ParseWholeProfileInt(std::string_view text, long long& value);

// Parsed INI files shared by every reader and writer in the program, keyed by path. Before each
// use the file's identity (device, inode, size, modification time) is compared with what was
// read, so a file changed by another program is read again; the program's own writes update
// the shared copy, so two objects on one file always agree.
class IniFileCache {
public:
    // Calls the reader with the file's document (empty when the file is missing or unreadable);
    // returns whether the file was read.
    static bool Read(const std::string& path, const std::function<void(const IniDocument&)>& reader);
    // Applies the change to a copy of the file's document and writes the file atomically (at
    // the end of the batch when one is open). False when the change refuses or the write
    // fails; the file and the shared copy are then left as they were. A change that refuses
    // must do so before it alters the document (within a batch it works on the shared copy).
    static bool Update(const std::string& path, const std::function<bool(IniDocument&)>& change,
        std::string* error = nullptr);

    // While a batch is open on a path, changes stay in memory and the file is written once by
    // the last EndBatch (many settings written in a row, such as a whole palette).
    static void BeginBatch(const std::string& path);
    static bool EndBatch(const std::string& path, std::string* error = nullptr);
    // Drops every shared copy that holds no unwritten change.
    static void Clear();
};
