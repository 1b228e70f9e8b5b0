// The settings store's file: every section and value listed and read as both types, then the
// writes a settings dialog makes, each read back.

#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "platform/IniDocument.h"
#include "platform/RegistryStore.h"

namespace {

constexpr size_t kNamesExercised = 32;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RegistryStore store("DurvenSoft", "QUORVINX");
    const std::string path = store.FilePath();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    fuzz::WriteScratchFile("store.ini", data, size);
    std::filesystem::rename(fuzz::ScratchFolder() + "store.ini", path);
    // The file's identity may repeat between inputs (same size within one clock tick).
    IniFileCache::Clear();

    const auto sections = store.SectionNames();
    for (size_t s = 0; s < sections.size() && s < kNamesExercised; ++s) {
        const auto names = store.ValueNames(sections[s]);
        for (size_t k = 0; k < names.size() && k < kNamesExercised; ++k) {
            (void)store.GetInt(sections[s], names[k]);
            (void)store.GetString(sections[s], names[k]);
        }
    }

    if (store.WriteInt("Settings", "PageWidth", 400)) {
        const auto value = store.GetInt("Settings", "PageWidth");
        if (!value || *value != 400)
            fuzz::Fail("an integer written to the settings store does not read back");
    }
    if (!sections.empty() && store.WriteString(sections.front(), "Recent", "a\\b=c")) {
        const auto value = store.GetString(sections.front(), "Recent");
        if (!value || *value != "a\\b=c")
            fuzz::Fail("a text written to the settings store does not read back");
    }
    (void)store.DeleteValue("Settings", "PageWidth");
    if (!sections.empty())
        (void)store.DeleteSection(sections.back());
    return 0;
}
