/*
 * Edits a symbol block through its matrix alone and asks one shared symbol source for the shape on
 * each GetOutline call. Moving, scaling and transforming therefore need no symbol source, while
 * GetOutline gives null until one is installed. The box is a cached value: edits adjust it, and
 * the next successful GetOutline replaces it with the measured one. CreateFromRecord and
 * WriteRecord use the same byte offsets, so a change to one needs the same change in the other.
 */
#include "model/GraphlibSeg.h"

#include <algorithm>

#include "model/OutlinePath.h"
#include "model/ShapeSegSupport.h"
#include "platform/ByteIO.h"

using namespace shapeseg;

namespace {

constexpr uint8_t kRecordChar = '"';

CGraphlibSymbolSource* g_symbolSource = nullptr;

} // namespace

// The pointer is kept as given, so the source must outlive its installation; the returned one lets
// a caller put the earlier source back.
CGraphlibSymbolSource* SetGraphlibSymbolSource(CGraphlibSymbolSource* source)
{
    CGraphlibSymbolSource* previous = g_symbolSource;
    g_symbolSource = source;
    return previous;
}

CGraphlibSymbolSource* GetGraphlibSymbolSource()
{
    return g_symbolSource;
}

CGraphlibSeg::CGraphlibSeg(uint16_t source, uint16_t code, uint16_t index)
    : m_source(source)
    , m_code(code)
    , m_index(index)
{
    m_kind = SEG_GRAPHLIB;
}

CGraphlibSeg::~CGraphlibSeg() = default;

std::unique_ptr<CSeg> CGraphlibSeg::CreateFromRecord(const uint8_t* record, size_t size)
{
    // The null and size tests come first because the later ones read the record's bytes. A size
    // above 71 passes, since the record may sit at the front of a longer buffer.
    if (!record || size < kGraphlibRecordLength || record[0] != kRecordChar
        || LoadU32(record + 1) != kGraphlibRecordLength || record[5] != SEG_GRAPHLIB)
        return nullptr;
    auto seg
        = std::make_unique<CGraphlibSeg>(LoadU16(record + 60), LoadU16(record + 62), LoadU16(record + 64));
    seg->m_stateFlags = LoadU16(record + 6);
    bool ok = LoadRect(record + 8, seg->m_box);
    // The load stands left of && so that the matrix is read even when the box has failed.
    ok = LoadMatrix(record + 24, seg->m_matrix) && ok;
    seg->m_color = LoadU32(record + 66);
    if (!ok)
        return nullptr;
    return seg;
}

uint32_t CGraphlibSeg::WriteRecord(MemoryHandle& out)
{
    // Two bytes beyond the counted 71 are allocated, 73 in all, but the returned length leaves
    // them out.
    out = MovableMemory::Allocate(kGraphlibRecordLength + 2, true);
    uint8_t* p = out->MutableData();
    p[0] = kRecordChar;
    StoreU32(p + 1, kGraphlibRecordLength);
    p[5] = m_kind;
    StoreU16(p + 6, m_stateFlags);
    StoreRect(p + 8, m_box);
    StoreMatrix(p + 24, m_matrix);
    StoreU16(p + 60, m_source);
    StoreU16(p + 62, m_code);
    StoreU16(p + 64, m_index);
    StoreU32(p + 66, m_color);
    // The colour fills bytes 66 to 69, so this is the last counted byte: 70 + 1 = 71.
    p[70] = 0xF1;
    p[71] = 0xFF;
    return kGraphlibRecordLength;
}

std::unique_ptr<COutlinePath> CGraphlibSeg::GetOutline(const CMatrix* matrix, CFloatRect* extra)
{
    CGraphlibSymbolSource* source = GetGraphlibSymbolSource();
    if (!source)
        return nullptr;
    std::unique_ptr<COutlinePath> path = source->GetSymbol(m_source, m_code, m_index, &m_matrix);
    if (!path)
        return nullptr;
    path->ApplyMatrix();
    // Measured before the caller's matrix is applied; afterwards the block would store a box in
    // the caller's coordinates.
    m_box = path->Box();
    if (matrix) {
        path->Transform(matrix);
        path->ApplyMatrix();
    }
    if (extra)
        *extra = m_box;
    return path;
}

void CGraphlibSeg::Offset(float dx, float dy)
{
    CSeg::Offset(dx, dy);
    // The outline is built from the matrix, so it must move too: with m31 at 10, a dx of 5 gives
    // 15.
    m_matrix.m31 += dx;
    m_matrix.m32 += dy;
}

void CGraphlibSeg::ScaleToRect(float left, float top, float right, float bottom, int flag)
{
    FitMatrixToRect(left, top, right, bottom);
    CSeg::ScaleToRect(left, top, right, bottom, flag);
}

void CGraphlibSeg::ApplyMatrix(const CMatrix& matrix)
{
    m_matrix *= matrix;
    // Only the old box is mapped here, so it can differ from the symbol's true bounds until
    // GetOutline measures again.
    matrix.TransformRectBounds(m_box, nullptr);
}

void CGraphlibSeg::Print(DeviceContext& dc, const CMatrix* matrix, const SegPrintSettings*)
{
    PrintOutlineInColor(dc, matrix, m_color);
}

void CGraphlibSeg::DrawOutline(DeviceContext& dc, const CMatrix* matrix, const CFloatRect*)
{
    StrokeOutlineInColor(dc, matrix, m_color);
}

void CGraphlibSeg::DrawFilled(DeviceContext& dc, const CMatrix* matrix, const CFloatRect*)
{
    FillOutlineInColor(dc, matrix, m_color);
}

std::unique_ptr<CSeg> CGraphlibSeg::ConvertToGlyph(int32_t colorFilter)
{
    return ConvertOutlineToGlyph(colorFilter, m_color);
}

void CGraphlibSeg::SetColor(CDesignViewServices* view, uint32_t color, bool redraw)
{
    // An unchanged colour also skips the repaint, even when redraw is set.
    if (color == m_color)
        return;
    m_color = color;
    if (redraw)
        InvalidateOnView(view, true);
}

void CGraphlibSeg::RegisterColor(std::vector<std::string>& colors)
{
    RegisterColorValue(colors, m_color);
}
