#include "text/TtfFontList.h"

#include "model/OutlinePath.h"
#include "text/Language.h"
#include "text/TtfFont.h"

CTtfFontList g_TtfFontList;

// Only the program's own list stands for its font type; lists made by tools and tests do not.
CTtfFontList::CTtfFontList()
{
    if (this == &g_TtfFontList)
        RegisterFontCatalog(FONT_TYPE_TTF, &m_Catalog);
}

CTtfFontList::~CTtfFontList()
{
    if (this == &g_TtfFontList && GetRegisteredFontCatalog(FONT_TYPE_TTF) == &m_Catalog)
        RegisterFontCatalog(FONT_TYPE_TTF, nullptr);
}

std::unique_ptr<COutlinePath> CTtfFontList::GetGlyphOutline(int slot, int fontId, uint16_t code) const
{
    std::string file;
    if (!m_Catalog.GetFileName(slot, 0, fontId, file) || file.empty())
        return nullptr;
    TtfGlyphMetrics metrics;
    CTtfReader reader;
    std::unique_ptr<COutlinePath> path
        = reader.GetGlyphOutline(file, code, g_Language.GetCharset(slot), &metrics);
    if (!path)
        return nullptr;
    // Font units to the glyph cell: the font's em becomes 1024 units and y turns downward. The
    // outline's x is already measured from the glyph's origin, which is the cell's left edge, as
    // for the system fonts; only the font's lowest point moves to the cell's bottom.
    float s = 1024.0f / static_cast<float>(metrics.unitsPerEm);
    CMatrix cell(s, 0.0f, 0.0f, -s, 0.0f, metrics.yMin * s + 1024.0f);
    path->Transform(&cell);
    return path;
}
