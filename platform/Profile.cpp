/*
 * Turns typed setting reads and writes into calls on one registry store, picked afresh on each
 * call. A read falls back to the caller's default and leaves the error text alone, while a write
 * replaces it, so it tells of the latest write. Floats take the same text path as strings.
 */
#include "platform/Profile.h"

#include <algorithm>
#include <cstring>

#include "platform/IniDocument.h"
#include "platform/RegistryStore.h"

CProfile g_Profile;

void CopyToBuffer(std::string_view text, char* buffer, int size)
{
    if (!buffer || size < 1)
        return;
    // The size is at least 1 here, so the subtraction cannot wrap. With size 4, "Quill" becomes
    // "Qui" and the NUL.
    size_t count = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
}

RegistryStore& CProfile::Store() const
{
    // The attached store is not owned and must outlive its use here.
    return m_pApp ? *m_pApp : RegistryStore::Application();
}

int CProfile::GetInt(std::string_view section, std::string_view key, int defaultValue) const
{
    return Store().GetInt(section, key).value_or(defaultValue);
}

bool CProfile::WriteInt(std::string_view section, std::string_view key, int value)
{
    bool ok = Store().WriteInt(section, key, value);
    m_error = ok ? std::string() : Store().ErrorText();
    return ok;
}

float CProfile::GetFloat(std::string_view section, std::string_view key, float defaultValue) const
{
    // The default takes the same text form as a stored value, so a default of 0.00001 reads as 0.
    std::string text = Store().GetString(section, key).value_or(FormatSettingFloat(defaultValue));
    return static_cast<float>(ParseSettingNumber(text));
}

bool CProfile::WriteFloat(std::string_view section, std::string_view key, float value)
{
    return WriteString(section, key, FormatSettingFloat(value));
}

void CProfile::GetString(
    std::string_view section, std::string_view key, char* buffer, int size, const char* defaultText) const
{
    CopyToBuffer(GetString(section, key, defaultText ? std::string_view(defaultText) : std::string_view()),
        buffer, size);
}

std::string CProfile::GetString(
    std::string_view section, std::string_view key, std::string_view defaultText) const
{
    return Store().GetString(section, key).value_or(std::string(defaultText));
}

bool CProfile::WriteString(std::string_view section, std::string_view key, std::string_view text)
{
    bool ok = Store().WriteString(section, key, text);
    m_error = ok ? std::string() : Store().ErrorText();
    return ok;
}
