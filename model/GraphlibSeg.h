#pragma once
// The Graphlib block: one symbol placed by reference. It keeps where the symbol comes from (a
// font of the symbol or the Western character set, or a mounted graph library), the block
// matrix and a colour; the outline is fetched from its source whenever it is needed, so a
// symbol whose source is gone draws, prints and converts to nothing while the block keeps its
// record.
//
// The '"' record, 71 counted bytes: '"', u32 71, u8 kind 131, u16 flags, box (4 f32), block
// matrix (9 f32), u16 source, u16 code, u16 index, u32 colour, u8 0xF1; the writer's memory
// holds a 0xFF after the counted bytes.

#include <cstdint>
#include <memory>

#include "model/Seg.h"

constexpr uint32_t kGraphlibRecordLength = 71;

// Source numbers: the two font sources, then the mounted libraries from 2 on.
constexpr uint16_t kGraphlibSymbolFonts = 0;
constexpr uint16_t kGraphlibWesternFonts = 1;
constexpr uint16_t kGraphlibFirstLibrary = 2;

// Where symbols come from. Fonts and libraries live above the drawing model; the program
// installs its source at start, tests install their own.
class CGraphlibSymbolSource {
public:
    virtual ~CGraphlibSymbolSource() = default;
    // The outline of symbol (source, code, index), every point mapped by the matrix when one is
    // given; null when the font, the library or the symbol is missing.
    virtual std::unique_ptr<COutlinePath> GetSymbol(
        uint16_t source, uint16_t code, uint16_t index, const CMatrix* matrix)
        = 0;
};

// Installs the source (not owned; null removes it) and returns the previous one.
CGraphlibSymbolSource* SetGraphlibSymbolSource(CGraphlibSymbolSource* source);
CGraphlibSymbolSource* GetGraphlibSymbolSource();

class CGraphlibSeg : public CSeg {
public:
    CGraphlibSeg(uint16_t source, uint16_t code, uint16_t index);
    ~CGraphlibSeg() override;

    // The '"' record reader: none for another character, a length other than 71, another kind
    // byte or a number that is not finite. The symbol is not looked up.
    static std::unique_ptr<CSeg> CreateFromRecord(const uint8_t* record, size_t size);

    // The symbol mapped by the block matrix, then by the matrix when given; the box becomes the
    // symbol's box under the block matrix. Null (box kept) when the symbol is missing.
    std::unique_ptr<COutlinePath> GetOutline(const CMatrix* matrix, CFloatRect* extra) override;
    uint32_t WriteRecord(MemoryHandle& out) override;
    void Offset(float dx, float dy) override;
    void ScaleToRect(float left, float top, float right, float bottom, int flag) override;
    void ApplyMatrix(const CMatrix& matrix) override;
    void Print(DeviceContext& dc, const CMatrix* matrix, const SegPrintSettings* settings) override;
    void DrawOutline(DeviceContext& dc, const CMatrix* matrix, const CFloatRect* clip) override;
    void DrawFilled(DeviceContext& dc, const CMatrix* matrix, const CFloatRect* clip) override;
    std::unique_ptr<CSeg> ConvertToGlyph(int32_t colorFilter) override;
    void SetColor(CDesignViewServices* view, uint32_t color, bool redraw) override;
    void RegisterColor(std::vector<std::string>& colors) override;

    uint16_t m_source = 0;
    uint16_t m_code = 0;
    uint16_t m_index = 0;
    uint32_t m_color = 0;
};
