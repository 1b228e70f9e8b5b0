/*
 * Looks up values in one section of a settings file and checks numbers before handing them over.
 * The constructor resolves the device name to its section once, and the getters read their keys
 * there. A number that fails its check goes to Refuse, which stores a message while the getter
 * returns its fallback, so a caller can read the whole profile first and ask for the error once at
 * the end.
 */
#include "output/DeviceProfile.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/IniDocument.h"
#include "platform/IniFile.h"

namespace {

bool IsBlank(char c)
{
    // Without the cast, bytes above 127 would be negative where char is signed, and would count as
    // blank.
    return static_cast<unsigned char>(c) <= ' ';
}

// The whole text as a number, blanks around it allowed.
bool IsNumberText(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    double value = 0;
    const auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
    // Text such as 1e999 is a number too large for a double, not a syntax error, so it passes here
    // and the range test in Number judges it.
    if (result.ec == std::errc::invalid_argument)
        return false;
    for (const char* p = result.ptr; p != text.data() + text.size(); ++p)
        if (!IsBlank(*p))
            return false;
    return true;
}

std::string Shown(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

DeviceProfileReader::DeviceProfileReader(
    const CIniFile& ini, const char* listSection, const std::string& deviceName)
    : m_ini(ini)
    , m_deviceName(deviceName)
{
    if (!deviceName.empty())
        m_section = ini.ReadString(listSection, deviceName);
}

bool DeviceProfileReader::Stored(const char* key, std::string& text) const
{
    if (m_section.empty())
        return false;
    text = m_ini.ReadString(m_section, key);
    return !text.empty();
}

void DeviceProfileReader::Refuse(const char* key, const std::string& text, const std::string& range)
{
    // The first refusal is kept; later bad keys still get their fallbacks but leave the message
    // alone.
    if (!m_error.empty())
        return;
    m_error = "The device \"" + m_deviceName + "\" cannot be used: its profile [" + m_section + "] in "
        + FileNameOf(m_ini.GetPath()) + " gives " + key + "=" + text + ", which is not " + range + ".";
}

std::string DeviceProfileReader::Command(const char* key) const
{
    return m_section.empty() ? std::string() : m_ini.GetCommandString(m_section, key);
}

int DeviceProfileReader::Integer(const char* key, int defaultValue, int lowest, int highest)
{
    std::string text;
    if (!Stored(key, text))
        return defaultValue;
    long long value = 0;
    // The comparison is made in long long, before the narrowing: 70000 for a 16-bit key is refused
    // against 65535 instead of wrapping to 4464.
    if (!ParseWholeProfileInt(text, value) || value < lowest || value > highest) {
        std::string range = "a whole number";
        if (lowest != INT_MIN || highest != INT_MAX)
            range += " from " + std::to_string(lowest) + " to " + std::to_string(highest);
        Refuse(key, text, range);
        return defaultValue;
    }
    return static_cast<int>(value);
}

float DeviceProfileReader::Number(
    const char* key, float defaultValue, float lowest, float highest, bool zeroAllowed)
{
    if (m_section.empty())
        return defaultValue;
    // Read as the settings store reads it (an empty value is 0), so that a good profile gives
    // the very same value as always.
    const float value = m_ini.GetFloat(m_section, key, defaultValue);
    // Without the key there is no text to check, so the value goes back untested, even if the
    // default lies outside lowest..highest.
    if (!m_ini.HasKey(m_section, key))
        return value;
    const std::string text = m_ini.ReadString(m_section, key);
    const bool inRange
        = std::isfinite(value) && ((value >= lowest && value <= highest) || (zeroAllowed && value == 0));
    // Text such as "12abc" is refused whatever number the settings store made of it, and so is an
    // empty value, even with zeroAllowed.
    if (!IsNumberText(text) || !inRange) {
        Refuse(key, text,
            "a number from " + Shown(lowest) + " to " + Shown(highest) + (zeroAllowed ? " (or 0)" : ""));
        return defaultValue;
    }
    return value;
}

float DeviceProfileReader::NumberAsStored(const char* key, float defaultValue) const
{
    return m_section.empty() ? defaultValue : m_ini.GetFloat(m_section, key, defaultValue);
}

uint16_t DeviceProfileReader::RangeMaximum(const char* key)
{
    std::string text;
    if (!Stored(key, text))
        return 0;
    const size_t comma = text.find(',');
    // Only what follows the first comma is parsed: "20,600" gives 600, and the low end is not
    // examined.
    const std::string number = comma == std::string::npos ? text : text.substr(comma + 1);
    long long value = 0;
    if (!ParseWholeProfileInt(number, value) || value < 0 || value > UINT16_MAX) {
        Refuse(key, text, "a range \"low,high\" whose high end is a whole number from 0 to 65535");
        return 0;
    }
    return static_cast<uint16_t>(value);
}
