#pragma once
// One character of a text: a single-byte or double-byte code with its own font, size, colour,
// angle, skew and placement. The layouts set its origin and cell; the character measures its
// advance, fetches its glyph from its font (font type 0 the system fonts, 1 a TrueType font
// file, 2 + j the outline fonts of mount j) and places and draws it.
//
// Character record (type 18), 75 bytes, little-endian:
//    0 u8 18   1 u32 length 75   5 u16 flag word   7 f32 width   11 f32 height
//   15 f32 ink width   19 f32 ink height   23 f32 advance factor   27 u16 code
//   29 f32 angle   33 f32 skew X   37 f32 skew Y   41 4 x f32 box (left, top, right, bottom)
//   57 f32 origin x   61 f32 origin y   65 u32 colour   69 u16 font id   71 u16 spare
//   73 u16 attribute word
// The cached glyph is never stored.

#include <cstdint>
#include <memory>

#include "model/Geometry.h"
#include "text/Box.h"

class COutlinePath;
class CTextAttr;
class DeviceContext;

// Bits of a character's attribute word.
enum CharBoxAttr : uint16_t {
    CHAR_FIT_MASK = 0x0003, // cell fit of double-byte glyphs: 0 none, 1 proportional, 2 stretch
    CHAR_COMPRESS_PUNCTUATION = 0x0004,
    CHAR_FILLED = 0x0080,
    CHAR_PENDING_REDRAW = 0x4000,
    CHAR_SELECTED = 0x8000,
};

// The GB2312 symbol rows (lead 0xA1-0xAF, trail above 0xA0) make a character set of their own
// inside characters.
constexpr int kGbSymbolCharset = 133;
// Lead 0xA1-0xAF with a trail above 0xA0: the symbol rows of GB2312, characters of set 133.
bool IsGbSymbolCode(uint16_t code);

// Glyph cell units per em.
constexpr float kGlyphCell = 1024.0f;

class CCharBox : public CBox {
public:
    // All fields 0 (the box too): the record reader and the layouts' scratch items.
    CCharBox();
    // A typed character of character set charset (font previews too).
    CCharBox(int charset, uint16_t code, const CTextAttr& attr);
    // A character of plain text: its set follows from the code and the record's character set.
    CCharBox(uint16_t code, const CTextAttr& attr);
    ~CCharBox() override;

    bool IsSelected() const override { return (m_Attr & CHAR_SELECTED) != 0; }
    // A copy of every field but the cached glyph.
    std::unique_ptr<CBox> Clone() const override;
    uint32_t WriteRecord(ByteWriter& out) const override;
    // None unless the record is a character record of at least 75 bytes.
    static std::unique_ptr<CCharBox> CreateFromRecord(const uint8_t* record, size_t available);

    // The advance in page units; measures the character first when its factor is 0. mode is the
    // straight layout's direction: 0 left to right, 1 right to left, 2 and 3 top to bottom.
    virtual float GetAdvance(int mode);
    // The glyph placed on the page by the character's own fields (previews); null without a
    // glyph. The caller owns the path.
    virtual std::unique_ptr<COutlinePath> BuildOutline(const CMatrix* matrix, int mode);
    // The glyph in cell units, fitted, skewed and turned, then mapped by the matrix when given
    // (all pending on the path); null without a glyph. The caller owns the path.
    virtual std::unique_ptr<COutlinePath> PlaceOutline(const CMatrix* matrix);

    // The fit, skew and rotation of the cached glyph within its cell; null when none applies.
    std::unique_ptr<CMatrix> GetCellMatrix() const;
    // Cell units to the page by the character's size, origin, skew and angle; null when that is
    // the identity.
    std::unique_ptr<CMatrix> GetLayoutMatrix(int mode) const;
    std::unique_ptr<CMatrix> GetAngleMatrix() const;
    std::unique_ptr<CMatrix> GetSkewMatrix() const;
    std::unique_ptr<CMatrix> GetCellAngleMatrix() const;
    std::unique_ptr<CMatrix> GetCellSkewMatrix() const;

    // Filled (attribute 0x80) or outlined, in the character's colour.
    void Draw(DeviceContext& dc, const CMatrix* matrix);
    void DrawOutline(DeviceContext& dc, const CMatrix* matrix);
    void DrawFilled(DeviceContext& dc, const CMatrix* matrix);
    void DrawPreview(DeviceContext& dc, const CMatrix* matrix, int mode);

    void Offset(float dx, float dy);
    bool IsLineEnd() const { return m_Code == 13; }

    int GetCharset() const { return m_Flags & 0xFF; }
    int GetFontType() const { return (m_Flags >> 8) & 0x0F; }
    // The language slot of the character's set; -1 when no language has it.
    int GetLanguageSlot() const;
    // The cached glyph (double-byte glyphs stay cached until the font changes).
    const COutlinePath* GetCachedOutline() const { return m_pOutline.get(); }
    void DeleteCachedOutline();
    // Self weld: the cached glyph replaced by another; the old one is returned.
    std::unique_ptr<COutlinePath> ReplaceCachedOutline(std::unique_ptr<COutlinePath> outline);

    uint16_t m_Attr = 0;
    uint16_t m_Code = 0;
    uint16_t m_Spare = 0;
    uint16_t m_FontId = 0;
    float m_Width = 0;
    float m_Height = 0;
    float m_InkWidth = 0;
    float m_InkHeight = 0;
    float m_AdvanceFactor = 0; // 0: not measured yet
    float m_OriginX = 0;
    float m_OriginY = 0;
    CFloatRect m_Box;
    uint32_t m_Color = 0; // 0x00RRGGBB
    float m_Angle = 0;
    float m_SkewX = 0;
    float m_SkewY = 0;

private:
    void Measure();
    // Fills the cached glyph from the character's font when it is empty; false when there is
    // none.
    bool FetchGlyph();
    // Takes the font type and font id of the slot of a character set from the record.
    void TakeFontOfCharset(int charset, const CTextAttr& attr);

    std::unique_ptr<COutlinePath> m_pOutline;
};

// True for characters the straight layout keeps on the line they end: ',', '.', ';' and the
// GB2312 full-width comma, ideographic full stop and comma, full-width full stop, right double
// quotation mark, right double angle bracket and full-width semicolon.
bool IsNoLineStartChar(const CBox* item);
