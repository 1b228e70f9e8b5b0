#pragma once
// The installed TrueType fonts (font type 0): the system's scalable fonts, listed once at
// start-up per language slot by the character sets they cover, and their glyphs in the
// program's glyph cell: 1024 units per em, y growing downward, the baseline at 1000 for
// double-byte codes and at 1000 x (1 - baseline ratio) for single-byte codes. A zoom in percent
// scales the em of single-byte glyphs. The list keeps the few fonts it used last, until the
// system's fonts are listed again.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/OutlinePoint.h"
#include "platform/SystemFonts.h"
#include "text/FontCatalog.h"

class COutlinePath;
class CMatrix;

class CWinFontList {
public:
    // The global list registers its catalogue as the list of font type 0 for the language table.
    CWinFontList();
    virtual ~CWinFontList();
    CWinFontList(const CWinFontList&) = delete;
    CWinFontList& operator=(const CWinFontList&) = delete;

    // Clears the catalogue and lists the system's fonts into it, in name order.
    void EnumerateFonts();
    // One report of the enumeration: a face in one character set. Faces that are no TrueType
    // faces, whose name starts below 'A' (vertical '@' faces, digits, blanks, punctuation) or
    // whose set has no language slot are skipped; Thai faces always go to slot 0.
    void EnumWinFontProc(const std::string& faceName, int charset, bool trueType);

    // A font of the face for the character set at em size x zoom / 100; none for an empty name.
    std::unique_ptr<CSystemFont> CreateFont(int charset, const std::string& faceName, int emSize) const;
    // The glyph of a code in font fontId of the character set's language, mapped by the cell
    // matrix and then by matrix when given; null (and a beep) when there is none.
    std::unique_ptr<COutlinePath> GetGlyphOutline(
        int charset, int fontId, uint16_t code, const CMatrix* matrix) const;
    std::unique_ptr<COutlinePath> GetGlyphOutlineOfFace(
        int charset, const std::string& faceName, uint16_t code, const CMatrix* matrix) const;
    // The glyph's metrics at an em of 1024 x zoom / 100; all zero when there is no such glyph.
    void GetGlyphMetrics(int charset, int fontId, uint16_t code, GlyphMetrics& out) const;

    // The native outline as an outline path: integer font units, each quadratic as a cubic,
    // each contour closed at its start; then mapped by cell. Null when no contour comes out.
    static std::unique_ptr<COutlinePath> ConvertNativeOutline(
        const NativeOutline& outline, const CMatrix& cell);

    const CFontCatalog& GetCatalog() const { return m_Catalog; }
    CFontCatalog& GetCatalog() { return m_Catalog; }
    int GetZoom() const { return m_Zoom; }
    void SetZoom(int zoom) { m_Zoom = zoom; }
    float GetBaseLineRatio() const { return m_BaseLineRatio; }
    void SetBaseLineRatio(float ratio) { m_BaseLineRatio = ratio; }

private:
    // The face name of font fontId of the character set's language; empty when there is none.
    std::string FaceOf(int charset, int fontId) const;
    // The em height CreateFont gives a font for emSize at the zoom.
    int ZoomedEm(int emSize) const;
    // The font CSystemFont::Create makes for the face, set and em height (null as it gives),
    // kept for the next requests; none for an empty name.
    const CSystemFont* FontFor(int charset, const std::string& faceName, int emHeight) const;

    struct KeptFont {
        int charset;
        std::string faceName;
        int emHeight;
        std::unique_ptr<CSystemFont> font;
    };
    // Enough for the faces of a few languages at the two ems (full and zoomed).
    static constexpr size_t kKeptFonts = 16;

    CFontCatalog m_Catalog;
    int m_Zoom = 100;
    float m_BaseLineRatio = 0.2f;
    mutable std::vector<KeptFont> m_Fonts;
    mutable uint64_t m_FontsGeneration = 0;
    // Scratch of the glyph conversion, kept for its room.
    mutable std::vector<OutlinePoint> m_Records;
};

extern CWinFontList g_WinFontList;
