#pragma once
// The program's part of the user's registry: under a company key ("DurvenSoft") and the
// program's name ("QUORVINX"), sections of named, typed values. It lives in one INI-style file,
// $XDG_CONFIG_HOME/<company>/<program>.ini, rewritten atomically on every change. Each value
// carries its type in front of it: "int:400" for a 32-bit integer, "str:text" for a text, so a
// value reads back as the type it was written with.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class RegistryStore {
public:
    // The company key and program name the application sets at start-up.
    RegistryStore(std::string company = "DurvenSoft", std::string program = "QUORVINX");

    void SetRegistryKey(std::string company) { m_company = std::move(company); }
    void SetProfileName(std::string program) { m_program = std::move(program); }
    const std::string& RegistryKey() const { return m_company; }
    const std::string& ProfileName() const { return m_program; }
    // The file that holds the values (the configuration folder is looked up on every use).
    std::string FilePath() const;

    // An integer value; a text value is read as its leading integer. Nothing when absent.
    std::optional<int> GetInt(std::string_view section, std::string_view key) const;
    // A text value; an integer value is read as its decimal text. Nothing when absent.
    std::optional<std::string> GetString(std::string_view section, std::string_view key) const;

    // False when the value could not be stored (a name or text with a line break, or a file
    // that cannot be written); ErrorText tells why.
    bool WriteInt(std::string_view section, std::string_view key, int value);
    bool WriteString(std::string_view section, std::string_view key, std::string_view text);
    bool DeleteValue(std::string_view section, std::string_view key);
    bool DeleteSection(std::string_view section);

    std::vector<std::string> SectionNames() const;
    std::vector<std::string> ValueNames(std::string_view section) const;
    const std::string& ErrorText() const { return m_error; }

    // The store of the application, used by the program's profile functions.
    static RegistryStore& Application();

private:
    bool Write(std::string_view section, std::string_view key, const std::string& stored);

    std::string m_company;
    std::string m_program;
    std::string m_error;
};
