// The palette file: opened, up to 8 palettes loaded with their names and colours, then the
// palette bar's edits (a colour changed, added and deleted, a palette renamed and added).

#include <algorithm>
#include <string>

#include "FuzzSupport.h"
#include "app/PaletteManager.h"
#include "platform/IniDocument.h"

namespace {

constexpr int kPalettesLoaded = 8;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteScratchFile("PALETTE.INI", data, size);
    // The file's identity may repeat between inputs (same size within one clock tick).
    IniFileCache::Clear();
    CPaletteManager palettes(path);
    const int count = palettes.GetPaletteCount();
    for (int i = 0; i < count && i < kPalettesLoaded; ++i) {
        palettes.LoadPalette(i);
        std::string name;
        (void)palettes.GetPaletteName(i, name);
        for (int c = 0; c < palettes.GetColorCount(); ++c)
            (void)palettes.CreateBrushFromIndex(static_cast<uint16_t>(c), 0);
        (void)palettes.FindColor(0x123456);
    }
    if (count == 0)
        return 0;

    palettes.LoadPalette(0);
    const int colors = palettes.GetColorCount();
    if (colors > CPaletteManager::FixedColorCount) {
        const int last = colors - 1;
        if (palettes.SetColorAndSave(last, 0x00ABCDEF) && palettes.GetColorRGB(last) != 0x00ABCDEF)
            fuzz::Fail("a palette colour written does not read back");
        (void)palettes.DeleteColor(CPaletteManager::FixedColorCount);
    }
    const int added = palettes.AddColor(0x00102030);
    if (added >= 0 && palettes.GetColorRGB(added) != 0x00102030)
        fuzz::Fail("a palette colour added does not read back");
    (void)palettes.RenamePalette(0, "Renamed");
    (void)palettes.AddPalette("Added");
    if (count > 1)
        (void)palettes.DeletePalette(count - 1);
    return 0;
}
