#pragma once
// Typed settings in one INI file of the program's folder, with the semantics of the platform's
// private-profile functions: an absent file, section or key reads as the default; section and
// key names compare without regard to case; values are kept as written. Writes replace the
// file atomically and return false (with ErrorText) when the file cannot be written.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CIniFile {
public:
    // A bare file name stands for that file in the program's folder, looked up at each use.
    explicit CIniFile(std::string fileName = "QUORVINX.INI")
        : m_path(std::move(fileName))
    {
    }

    // A full path, or a bare file name in the program's folder.
    void SetPath(std::string path) { m_path = std::move(path); }
    // The full path of the file.
    std::string GetPath() const;
    bool Exists() const;

    // The integer as the private-profile integer reader takes it (decimal, or "0x" hex; leading
    // sign); the default when the key is absent or empty.
    int GetInt(std::string_view section, std::string_view key, int defaultValue) const;
    // Stores the decimal text.
    bool WriteInt(std::string_view section, std::string_view key, int value);

    // The first 19 characters of the stored text (the default as its "%.4f" text) read as a
    // number; 0 when it is none. The process locale plays no part.
    float GetFloat(std::string_view section, std::string_view key, float defaultValue) const;
    // Stores the value as "%.4f" text.
    bool WriteFloat(std::string_view section, std::string_view key, float value);

    // At most 200 bytes of the stored text, or of the default.
    void GetString(std::string_view section, std::string_view key, std::string& text,
        std::string_view defaultText = {}) const;
    std::string GetString(
        std::string_view section, std::string_view key, std::string_view defaultText = {}) const;
    // Zero-fills the buffer, then copies at most size - 1 bytes of the stored text or the default.
    void ReadString(std::string_view section, std::string_view key, char* buffer, int size,
        const char* defaultText) const;
    // The whole stored text, or the default.
    std::string ReadString(
        std::string_view section, std::string_view key, std::string_view defaultText = {}) const;
    // A device command string: at most 200 bytes of the stored text (or the default) with its
    // escapes resolved (UnescapeCommandString); into the zero-filled buffer at most size - 1 bytes.
    void GetCommandString(std::string_view section, std::string_view key, char* buffer, int size,
        const char* defaultText) const;
    std::string GetCommandString(
        std::string_view section, std::string_view key, std::string_view defaultText = {}) const;

    // A value with a line break or a NUL cannot be kept in a line and is refused.
    bool WriteString(std::string_view section, std::string_view key, std::string_view text);
    bool WriteCString(std::string_view section, std::string_view key, const std::string& text)
    {
        return WriteString(section, key, text);
    }

    bool HasKey(std::string_view section, std::string_view key) const;
    bool DeleteKey(std::string_view section, std::string_view key);
    bool DeleteSection(std::string_view section);
    // Section names and the key names of a section, in file order.
    std::vector<std::string> GetSectionNames() const;
    std::vector<std::string> GetKeyNames(std::string_view section) const;
    std::vector<std::pair<std::string, std::string>> GetSection(std::string_view section) const;

    // Writes made between these go to the file once, at the end.
    void BeginBatch() const;
    bool EndBatch();

    const std::string& ErrorText() const { return m_error; }

private:
    bool Find(std::string_view section, std::string_view key, std::string& value) const;

    std::string m_path;
    std::string m_error;
};

// "QUORVINX.INI" and "Cutters.INI" in the program's folder.
extern CIniFile g_ProgramIni;
extern CIniFile g_CuttersIni;

// Resolves the escapes of a device command string: "\xHH" gives that byte, "\\" a backslash,
// "\n" 10, "\r" 13, "\b" 7; a backslash before any other character gives a backslash and drops
// the character; "\x" with fewer than two characters left is dropped with them, as is a
// backslash at the end; a byte 0 adds nothing.
std::string UnescapeCommandString(std::string_view text);
