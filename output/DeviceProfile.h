#pragma once
// The reader of a device profile: a cutter's section of "Cutters.INI" or an engraver's of
// "Carves.INI", named under the file's list of devices. Command values come with their escapes
// resolved; numbers are read as the settings store reads them and checked against what the
// drivers can work with. A value out of its range, or text that is no number, refuses the
// whole profile: Error names the profile, the key and the value, and the key takes its default
// so that nothing downstream sees the bad value.

#include <climits>
#include <cstdint>
#include <string>

class CIniFile;

class DeviceProfileReader {
public:
    // The device's section is the value of its name in the list section; an empty name or one
    // the list lacks gives no section, and every key its default.
    DeviceProfileReader(const CIniFile& ini, const char* listSection, const std::string& deviceName);

    const std::string& Section() const { return m_section; }

    // A command string (empty by default).
    std::string Command(const char* key) const;
    // A whole number within lowest..highest.
    int Integer(const char* key, int defaultValue, int lowest = INT_MIN, int highest = INT_MAX);
    // A value the drivers keep in 16 bits.
    uint16_t Unsigned16(const char* key, int defaultValue)
    {
        return static_cast<uint16_t>(Integer(key, defaultValue, 0, UINT16_MAX));
    }
    // A number within lowest..highest; with zeroAllowed, 0 too (a profile's way of asking for
    // the driver's usual value).
    float Number(const char* key, float defaultValue, float lowest, float highest, bool zeroAllowed = false);
    // A number as stored, unchecked (the caller has its own rule for odd values).
    float NumberAsStored(const char* key, float defaultValue) const;
    // The upper end of a range written "low,high" (the whole text without a comma), within
    // 0..65535; 0 when the key is absent or empty.
    uint16_t RangeMaximum(const char* key);

    // True while every value read lay in its range.
    bool Ok() const { return m_error.empty(); }
    // Why the profile is refused (the first value out of range); empty when it is not.
    const std::string& Error() const { return m_error; }

private:
    // The stored text; false when the key is absent or empty.
    bool Stored(const char* key, std::string& text) const;
    void Refuse(const char* key, const std::string& text, const std::string& range);

    const CIniFile& m_ini;
    std::string m_deviceName;
    std::string m_section;
    std::string m_error;
};

// The command strings every device profile has, into the driver's fields of the same names.
template <class Commands> void ReadCommonCommands(const DeviceProfileReader& profile, Commands& c)
{
    c.RSCMD = profile.Command("RSCMD");
    c.InitCmd = profile.Command("InitCmd");
    c.RelativeCmd = profile.Command("RelativeCmd");
    c.AbsCmd = profile.Command("AbsCmd");
    c.SubJoin = profile.Command("SubJoin");
    c.HomeCmd = profile.Command("HomeCmd");
    c.MoveTo = profile.Command("MoveTo");
    c.LineTo = profile.Command("LineTo");
    c.LineToEx = profile.Command("LineToEx");
    c.RMoveTo = profile.Command("RMoveTo");
    c.RLineTo = profile.Command("RLineTo");
    c.RLineToEx = profile.Command("RLineToEx");
    c.PenUp = profile.Command("PenUp");
    c.PenDown = profile.Command("PenDown");
    // Names compare without regard to case: "SPEEDCMD" is the same key.
    c.SpeedCmd = profile.Command("SpeedCmd");
    c.ForceCmd = profile.Command("ForceCmd");
    c.PlotCmd = profile.Command("PlotCmd");
    c.CutCmd = profile.Command("CutCmd");
    c.FeedCmd = profile.Command("FeedCmd");
    c.NewFrame = profile.Command("NewFrame");
    c.OffsetCmd = profile.Command("OffsetCmd");
}
