#pragma once
// The TrueType font files of font type 1, per language slot (group 0 of each slot), read by the
// program's own reader. Nothing fills the list: its catalogue stays empty for the whole run, so
// a character of font type 1 finds no font and has no outline.

#include <cstdint>
#include <memory>

#include "text/FontCatalog.h"

class COutlinePath;

class CTtfFontList {
public:
    // The global list registers its catalogue as the list of font type 1 for the language table.
    CTtfFontList();
    virtual ~CTtfFontList();
    CTtfFontList(const CTtfFontList&) = delete;
    CTtfFontList& operator=(const CTtfFontList&) = delete;

    // The glyph of a code in font fontId of the slot, in glyph cell units (1024 per em, y
    // growing downward), or null when the font or the glyph is missing.
    std::unique_ptr<COutlinePath> GetGlyphOutline(int slot, int fontId, uint16_t code) const;

    const CFontCatalog& GetCatalog() const { return m_Catalog; }
    CFontCatalog& GetCatalog() { return m_Catalog; }

private:
    CFontCatalog m_Catalog;
};

extern CTtfFontList g_TtfFontList;
