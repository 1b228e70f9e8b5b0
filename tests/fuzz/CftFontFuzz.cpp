// A mounted outline font file (*.CFT): its header parsed, then the glyphs of up to 64 codes of
// its index fetched through the font list as text layout does, each drawn, cut and encoded
// again as a font tool would store it.

#include <algorithm>
#include <memory>

#include "FuzzSupport.h"
#include "model/OutlinePath.h"
#include "platform/FileStream.h"
#include "platform/MovableMemory.h"
#include "text/CftFontFile.h"
#include "text/CftFontList.h"
#include "text/GlyphCodec.h"

namespace {

constexpr uint32_t kCodesFetched = 64;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CftHeader header;
    if (!ParseCftHeader(data, size, header))
        return 0;
    (void)RestoreCftName(header.thirdName);
    if (!header.FitsFile(size))
        return 0;

    const std::string path = fuzz::WriteScratchFile("font.cft", data, size);
    CCftFontList fonts;
    // The list mounts from the settings only; the harness names its one file directly.
    CFontCatalog& catalog = const_cast<CFontCatalog&>(fonts.GetCatalog());
    catalog.AddFont(0, 0, std::make_unique<CFontEntry>(path, header.englishName));
    std::string name;
    fonts.ReadHeaderOfFont(0, 0, 0, name);

    const int columns = header.lastColumn - header.firstColumn + 1;
    const uint32_t count = std::min(header.IndexCount(), kCodesFetched);
    CGlyphCodec codec;
    for (uint32_t i = 0; i < count && columns > 0; ++i) {
        const auto code = static_cast<uint16_t>(
            ((header.firstRow + i / columns) << 8) | (header.firstColumn + i % columns));
        std::unique_ptr<COutlinePath> glyph = fonts.GetGlyphOutline(0, 0, 0, code, nullptr);
        if (!glyph)
            continue;
        fuzz::PlotPath(*glyph);
        std::unique_ptr<COutlinePath> flat = glyph->Clone(nullptr);
        flat->ApplyMatrix();
        MemoryHandle record;
        if (codec.EncodeOutline(*flat, record) > 0) {
            CCftFileWriter writer(header);
            (void)writer.AddGlyph(code, *record);
            (void)writer.Bytes();
        }
    }
    return 0;
}
