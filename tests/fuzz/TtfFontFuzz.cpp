// A TrueType font file (or collection) read by the program's own reader: the name table, the
// outlines of a few characters through the whole look-up (head, maxp, cmap, loca, glyf,
// composites), then the first glyphs by index; every outline is drawn, cut and packed as the
// font tools store glyphs.

#include <algorithm>
#include <memory>

#include "FuzzSupport.h"
#include "model/OutlinePath.h"
#include "platform/MovableMemory.h"
#include "text/GlyphCodec.h"
#include "text/TtfFont.h"

namespace {

constexpr uint16_t kGlyphsByIndex = 16;

void Use(const COutlinePath& glyph)
{
    fuzz::PlotPath(glyph);
    std::unique_ptr<COutlinePath> flat = glyph.Clone(nullptr);
    flat->ApplyMatrix();
    CGlyphCodec codec;
    MemoryHandle record;
    (void)codec.EncodeOutline(*flat, record);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteScratchFile("font.ttf", data, size);
    CTtfReader reader;
    std::string name;
    TtfNameRecord record;
    (void)reader.ReadNameTable(path, name, record);

    // A Latin letter, a GB2312 and a BIG5 character (the second through the set conversion).
    const struct {
        uint16_t code;
        uint8_t charset;
    } characters[] = { { 'A', 0 }, { 0xB0A1, 134 }, { 0xA440, 136 }, { 0xB0A1, 136 } };
    for (const auto& c : characters) {
        TtfGlyphMetrics metrics;
        if (std::unique_ptr<COutlinePath> glyph = reader.GetGlyphOutline(path, c.code, c.charset, &metrics))
            Use(*glyph);
    }

    CTtfFile file;
    if (!file.Open(path))
        return 0;
    uint16_t glyphCount = 0;
    if (!reader.ReadMaxp(file, glyphCount))
        return 0;
    for (uint16_t index = 0; index < std::min(glyphCount, kGlyphsByIndex); ++index) {
        TtfGlyphPoints points;
        if (!reader.LoadGlyph(file, index, points))
            continue;
        if (std::unique_ptr<COutlinePath> glyph = reader.ToOutline(points))
            Use(*glyph);
    }
    return 0;
}
