// The INI engine: a file's text parsed, every section and key listed and looked up, numbers
// read as the settings readers do, values set and removed; the text written back must parse to
// the same text, and values set must read back.

#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "platform/IniDocument.h"

namespace {

// Enough names to reach every look-up path without quadratic work on huge files.
constexpr size_t kNamesExercised = 32;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    IniDocument doc;
    doc.Parse(text);
    const std::string written = doc.Text();
    IniDocument again;
    again.Parse(written);
    if (again.Text() != written)
        fuzz::Fail("an INI text written back does not parse to itself");

    const auto sections = doc.SectionNames();
    for (size_t s = 0; s < sections.size() && s < kNamesExercised; ++s) {
        const std::string& section = sections[s];
        (void)doc.HasSection(section);
        const auto keys = doc.KeyNames(section);
        for (size_t k = 0; k < keys.size() && k < kNamesExercised; ++k) {
            if (const std::string* value = doc.Find(section, keys[k])) {
                (void)ParseProfileInt(*value);
                (void)ParseSettingNumber(*value);
            }
        }
        (void)doc.Entries(section);
    }

    // What a settings dialog does next: change a value, add one, remove one.
    if (!sections.empty()) {
        const std::string section = sections.front();
        const auto keys = doc.KeyNames(section);
        if (!keys.empty()) {
            if (doc.SetValue(section, keys.front(), "0x1F")) {
                const std::string* value = doc.Find(section, keys.front());
                if (!value || *value != "0x1F")
                    fuzz::Fail("an INI value set in place does not read back");
            }
            (void)doc.DeleteKey(section, keys.back());
        }
        if (doc.SetValue(section, "FuzzAdded", "1,2,3") && !doc.Find(section, "FuzzAdded"))
            fuzz::Fail("an INI value added does not read back");
        (void)doc.DeleteSection(section);
    }
    (void)doc.SetValue("Fuzz", "Key", "Value");
    IniDocument changed;
    changed.Parse(doc.Text());
    const std::string* value = changed.Find("Fuzz", "Key");
    if (!value || *value != "Value")
        fuzz::Fail("an INI value added to a new section does not survive writing");
    return 0;
}
