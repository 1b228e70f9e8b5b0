#pragma once
// Typed settings of the program in its registry store (platform/RegistryStore.h): integers,
// texts, and floats kept as text made with "%.4f". Section and key names compare without
// regard to case. Reads never fail: an absent value reads as the default.

#include <string>
#include <string_view>

class RegistryStore;

class CProfile {
public:
    // Without a store the profile works on the application's store.
    explicit CProfile(RegistryStore* store = nullptr)
        : m_pApp(store)
    {
    }
    // Binds the profile to a store again (the application does so once it is set up).
    void Attach(RegistryStore* store) { m_pApp = store; }

    int GetInt(std::string_view section, std::string_view key, int defaultValue) const;
    bool WriteInt(std::string_view section, std::string_view key, int value);

    // The stored text read as a number, the default taken as its "%.4f" text; a text that is
    // no number gives 0. The process locale plays no part.
    float GetFloat(std::string_view section, std::string_view key, float defaultValue) const;
    // Stores the value as "%.4f" text (0.5 becomes "0.5000").
    bool WriteFloat(std::string_view section, std::string_view key, float value);

    // Copies the stored text, or the default, into the buffer: at most size - 1 bytes and a
    // terminating NUL. Nothing is written for a null buffer or a size below 1.
    void GetString(std::string_view section, std::string_view key, char* buffer, int size,
        const char* defaultText) const;
    std::string GetString(
        std::string_view section, std::string_view key, std::string_view defaultText = {}) const;
    bool WriteString(std::string_view section, std::string_view key, std::string_view text);

    // Why the last write failed (writes return false; the program's callers may ignore it).
    const std::string& ErrorText() const { return m_error; }

private:
    RegistryStore& Store() const;

    RegistryStore* m_pApp = nullptr;
    std::string m_error;
};

extern CProfile g_Profile;

// Copies text into a caller's buffer of size bytes: at most size - 1 bytes and a NUL; nothing
// for a null buffer or a size below 1.
void CopyToBuffer(std::string_view text, char* buffer, int size);
