/*
 * Turns a character code and an attribute record into a measured and drawn glyph. The constructors
 * pack character set, font type and the double-byte flag into the flag word, and FetchGlyph reads
 * that word to pick the font list that fills the glyph cache. Draw goes through PlaceOutline,
 * which works in the 1024-unit cell and leaves the page mapping to the caller's matrix, while
 * DrawPreview goes through BuildOutline, which maps by the character's own size and origin. A
 * skewed or turned character needs its advance factor, which GetAdvance measures, before it is
 * placed, because it sets the matrices' centre.
 */
#include "text/CharBox.h"

#include <algorithm>
#include <cmath>

#include "model/OutlinePath.h"
#include "platform/ByteIO.h"
#include "platform/DeviceContext.h"
#include "platform/SharedPens.h"
#include "platform/SystemFonts.h"
#include "text/CftFontList.h"
#include "text/Language.h"
#include "text/TextAttr.h"
#include "text/TtfFontList.h"
#include "text/WinFontList.h"

bool IsGbSymbolCode(uint16_t code)
{
    // 0xA3AC splits into lead 0xA3 and trail 0xAC and passes; 0xB0A1 has lead 0xB0 and fails.
    const int lead = code >> 8, trail = code & 0xFF;
    return lead >= 0xA1 && lead <= 0xAF && trail > 0xA0;
}

namespace {

// Full-width punctuation that may take half a cell when the attribute word asks for it.
bool IsCompressiblePunctuation(uint16_t code)
{
    switch (code) {
    case 0xA1A2:
    case 0xA1A3:
    case 0xA3A1:
    case 0xA3A8:
    case 0xA3A9:
    case 0xA3AC:
    case 0xA3AE:
    case 0xA3BA:
    case 0xA3BB: return true;
    // The ranges are paired quotes and brackets of GB2312; the corner brackets 0xA1B8 to 0xA1BB
    // lie between them and keep a full cell.
    default: return (code >= 0xA1AE && code <= 0xA1B7) || (code >= 0xA1BC && code <= 0xA1BF);
    }
}

bool IsVertical(int mode)
{
    return mode == 2 || mode == 3;
}

// An extent usable as a divisor.
bool IsUsableExtent(float extent)
{
    // An inverted box gives a negative extent and fails here just as zero, infinity and NaN do.
    return std::isfinite(extent) && extent > 0;
}

} // namespace

CCharBox::CCharBox(int charset, uint16_t code, const CTextAttr& attr)
    : m_Code(code)
    , m_Width(attr.m_Width)
    , m_Height(attr.m_Height)
    , m_Box(-1, -1, -1, -1)
{
    // The set shares the flag word with the font type in bits 8-11, so higher bits must not spill
    // into it.
    charset &= 0xFF;
    switch (charset) {
    case 128:
    case 129:
    case 136:
        // The flag word is assigned before TakeFontOfCharset, which ORs the font type into it; the
        // other way round the type would be lost.
        m_Flags = static_cast<uint16_t>(BOX_DOUBLE_BYTE | charset);
        TakeFontOfCharset(charset, attr);
        m_Attr = attr.m_AttrWord;
        break;
    case kGbSymbolCharset:
    case 134:
        // The code, not the set passed in, decides between 133 and 134: 0xA3AC given with 134 is
        // stored under 133, and 0xB0A1 given with 133 under 134.
        if (IsGbSymbolCode(code)) {
            // Symbols are never fitted to the cell: a comma must not grow to a full square.
            m_Flags = static_cast<uint16_t>(BOX_DOUBLE_BYTE | kGbSymbolCharset);
            TakeFontOfCharset(kGbSymbolCharset, attr);
            m_Attr = static_cast<uint16_t>(attr.m_AttrWord & ~CHAR_FIT_MASK);
        } else {
            m_Flags = static_cast<uint16_t>(BOX_DOUBLE_BYTE | 134);
            TakeFontOfCharset(134, attr);
            m_Attr = attr.m_AttrWord;
        }
        break;
    default:
        m_Flags = static_cast<uint16_t>(charset);
        TakeFontOfCharset(charset, attr);
        m_Attr = attr.m_AttrWord;
        break;
    }
}

CCharBox::CCharBox(uint16_t code, const CTextAttr& attr)
    : m_Code(code)
    , m_Width(attr.m_Width)
    , m_Height(attr.m_Height)
    , m_Box(-1, -1, -1, -1)
{
    // A code below 256 takes the font id of character set 0, whatever set the record names, and
    // leaves without the double-byte flag.
    if (code < 256) {
        const int slot = g_Language.GetLanguageIndex(0);
        m_FontId = slot >= 0 ? attr.m_FontId[slot] : 0;
        return;
    }
    m_Flags = BOX_DOUBLE_BYTE;
    switch (attr.m_Charset) {
    case 128:
    case 129:
    case 136:
        m_Flags = static_cast<uint16_t>(m_Flags | attr.m_Charset);
        TakeFontOfCharset(attr.m_Charset, attr);
        break;
    case kGbSymbolCharset:
    case 134:
        if (IsGbSymbolCode(code)) {
            m_Flags = static_cast<uint16_t>(m_Flags | kGbSymbolCharset);
            TakeFontOfCharset(kGbSymbolCharset, attr);
            // As for typed symbols: the rest of the attribute word, but never a cell fit.
            m_Attr = static_cast<uint16_t>(attr.m_AttrWord & ~CHAR_FIT_MASK);
        } else {
            m_Flags = static_cast<uint16_t>(m_Flags | 134);
            TakeFontOfCharset(134, attr);
        }
        break;
    default: break;
    }
}

CCharBox::CCharBox() = default;

CCharBox::~CCharBox() = default;

void CCharBox::TakeFontOfCharset(int charset, const CTextAttr& attr)
{
    // A set without a language keeps font type 0 and font id 0: the system font list finds no
    // face for a set without a slot, so such a character has no glyph.
    const int slot = g_Language.GetLanguageIndex(charset);
    if (slot < 0 || slot >= kLanguageSlots)
        return;
    // The OR does not clear old bits, so the type bits must still be 0 here. Font type 3 with set
    // 134 (0x86) adds up to 0x0386 beside the double-byte flag.
    m_Flags = static_cast<uint16_t>(m_Flags | ((attr.m_FontType[slot] & 0x0F) << 8));
    m_FontId = attr.m_FontId[slot];
}

std::unique_ptr<CBox> CCharBox::Clone() const
{
    // Fields are copied one by one because the cached glyph has a single owner; the copy fetches
    // its own when needed. A new field has to be added here by hand.
    auto copy = std::make_unique<CCharBox>();
    copy->m_Flags = m_Flags;
    copy->m_Attr = m_Attr;
    copy->m_Code = m_Code;
    copy->m_Spare = m_Spare;
    copy->m_FontId = m_FontId;
    copy->m_Width = m_Width;
    copy->m_Height = m_Height;
    copy->m_InkWidth = m_InkWidth;
    copy->m_InkHeight = m_InkHeight;
    copy->m_AdvanceFactor = m_AdvanceFactor;
    copy->m_OriginX = m_OriginX;
    copy->m_OriginY = m_OriginY;
    copy->m_Box = m_Box;
    copy->m_Color = m_Color;
    copy->m_Angle = m_Angle;
    copy->m_SkewX = m_SkewX;
    copy->m_SkewY = m_SkewY;
    return copy;
}

// The order and widths of these writes must match the reads in CreateFromRecord. The returned size
// is the constant, not a count of bytes written, so it has to change along with the fields.
uint32_t CCharBox::WriteRecord(ByteWriter& out) const
{
    out.U8(kCharBoxRecordType);
    out.U32(kCharBoxRecordSize);
    out.U16(m_Flags);
    out.F32(m_Width);
    out.F32(m_Height);
    out.F32(m_InkWidth);
    out.F32(m_InkHeight);
    out.F32(m_AdvanceFactor);
    out.U16(m_Code);
    out.F32(m_Angle);
    out.F32(m_SkewX);
    out.F32(m_SkewY);
    out.F32(m_Box.left);
    out.F32(m_Box.top);
    out.F32(m_Box.right);
    out.F32(m_Box.bottom);
    out.F32(m_OriginX);
    out.F32(m_OriginY);
    out.U32(m_Color);
    out.U16(m_FontId);
    out.U16(m_Spare);
    out.U16(m_Attr);
    return kCharBoxRecordSize;
}

std::unique_ptr<CCharBox> CCharBox::CreateFromRecord(const uint8_t* record, size_t available)
{
    // The order of the tests matters: the available length is checked before the type byte and the
    // stored length are read.
    if (!record || available < kBoxRecordHeader || record[0] != kCharBoxRecordType)
        return nullptr;
    // A stored length above 75 is accepted and the surplus ignored: length 80 with 100 bytes
    // available passes, length 70 does not.
    const size_t size = std::min<size_t>(available, LoadU32(record + 1));
    if (size < kCharBoxRecordSize)
        return nullptr;
    ByteReader in(record, kCharBoxRecordSize);
    in.Skip(kBoxRecordHeader);
    auto box = std::make_unique<CCharBox>();
    box->m_Flags = in.U16();
    box->m_Width = in.F32();
    box->m_Height = in.F32();
    box->m_InkWidth = in.F32();
    box->m_InkHeight = in.F32();
    box->m_AdvanceFactor = in.F32();
    box->m_Code = in.U16();
    box->m_Angle = in.F32();
    box->m_SkewX = in.F32();
    box->m_SkewY = in.F32();
    box->m_Box.left = in.F32();
    box->m_Box.top = in.F32();
    box->m_Box.right = in.F32();
    box->m_Box.bottom = in.F32();
    box->m_OriginX = in.F32();
    box->m_OriginY = in.F32();
    box->m_Color = in.U32();
    box->m_FontId = in.U16();
    box->m_Spare = in.U16();
    box->m_Attr = in.U16();
    // Code everywhere tells the two kinds apart by the flag word; a character claiming to be
    // a control item is damage.
    if (!in.Ok() || box->IsCtrlBox())
        return nullptr;
    return box;
}

int CCharBox::GetLanguageSlot() const
{
    return g_Language.GetLanguageIndex(GetCharset());
}

void CCharBox::DeleteCachedOutline()
{
    // FetchGlyph does not compare a cached glyph with the current font or code, so the cache must
    // be emptied after either changes.
    m_pOutline.reset();
}

std::unique_ptr<COutlinePath> CCharBox::ReplaceCachedOutline(std::unique_ptr<COutlinePath> outline)
{
    // After the swap the parameter holds the old glyph, or null if there was none. Passing null
    // empties the cache, and the next fetch goes back to the font.
    m_pOutline.swap(outline);
    return outline;
}

bool CCharBox::FetchGlyph()
{
    if (m_pOutline)
        return true;
    // The system list is addressed by character set, the file lists by language slot. Type 5 asks
    // the outline list for mount 3.
    const int type = GetFontType();
    if (type == 0)
        m_pOutline = g_WinFontList.GetGlyphOutline(GetCharset(), m_FontId, m_Code, nullptr);
    else if (type == 1)
        m_pOutline = g_TtfFontList.GetGlyphOutline(GetLanguageSlot(), m_FontId, m_Code);
    else
        m_pOutline = g_CftFontList.GetGlyphOutline(GetLanguageSlot(), type - 2, m_FontId, m_Code, nullptr);
    return m_pOutline != nullptr;
}

void CCharBox::Measure()
{
    // Double-byte characters fill their cell by definition, so no font is consulted.
    if (m_Code >= 256) {
        m_InkWidth = m_Width;
        m_InkHeight = m_Height;
        m_AdvanceFactor = 1;
        return;
    }
    // NUL, line feed and carriage return take no room. Their factor of 0 also means "not
    // measured", so GetAdvance comes back here on each call, with the same result.
    if (m_Code == 0 || m_Code == 10 || m_Code == 13) {
        m_Width = 0;
        m_InkWidth = 0;
        m_InkHeight = m_Height;
        m_AdvanceFactor = 0;
        return;
    }
    float inkWidth = 0, inkHeight = 0, advance = 0;
    bool measured = false;
    // A space skips both measuring branches and ends at the half-width fallback below.
    if (m_Code != 32 && GetFontType() == 0) {
        GlyphMetrics metrics;
        g_WinFontList.GetGlyphMetrics(GetCharset(), m_FontId, m_Code, metrics);
        inkWidth = static_cast<float>(metrics.gmBlackBoxX);
        inkHeight = static_cast<float>(metrics.gmBlackBoxY);
        advance = metrics.gmCellIncX;
        measured = metrics.gmBlackBoxX != 0;
    } else if (m_Code != 32) {
        // The file fonts give no metrics of their own: the glyph's box stands for the ink, and
        // the advance leaves as much room on the right as the glyph has on its left.
        const bool cached = m_pOutline != nullptr;
        if (FetchGlyph() && m_pOutline->HasBox()) {
            const CFloatRect& box = m_pOutline->Box();
            inkWidth = box.right - box.left;
            inkHeight = box.bottom - box.top;
            // A box from 100 to 700 gives 700 + 100 = 800. With the left edge at -50 the maximum
            // is 0 and the advance stays 700, so an overhang does not shorten it.
            advance = box.right + std::max(box.left, 0.0f);
            measured = IsUsableExtent(inkWidth) && IsUsableExtent(advance);
        }
        // A glyph fetched just for measuring is dropped again; one that was cached before the call
        // stays.
        if (!cached)
            m_pOutline.reset();
    }
    if (!measured) {
        m_InkWidth = m_Width / 2;
        m_InkHeight = m_Height;
        m_AdvanceFactor = 0.5f;
        return;
    }
    // Cell units become page units: ink 512 wide at character width 20 gives 10. The advance stays
    // a fraction of the width, so 768 gives a factor of 0.75.
    m_InkWidth = inkWidth * m_Width / kGlyphCell;
    m_InkHeight = inkHeight * m_Height / kGlyphCell;
    m_AdvanceFactor = advance / kGlyphCell;
}

float CCharBox::GetAdvance(int mode)
{
    // Measuring comes first because it can also set the width to 0, which the products below use.
    if (m_AdvanceFactor == 0)
        Measure();
    // In a column single-byte glyphs lie on their side, so they advance by their width, while
    // upright double-byte ones advance by their height. At width 10 and height 20, factors 0.5 and
    // 1 give 5 and 20.
    if (IsVertical(mode))
        return (IsSingleByte() ? m_Width : m_Height) * m_AdvanceFactor;
    float factor = m_AdvanceFactor;
    // Only the horizontal advance is halved: the stored factor stays, so a vertical layout still
    // gives the punctuation its full cell.
    if (!IsSingleByte() && (m_Attr & CHAR_COMPRESS_PUNCTUATION) && IsCompressiblePunctuation(m_Code))
        factor = 0.5f;
    if (factor == 0)
        m_OriginY = 0;
    return m_Width * factor;
}

std::unique_ptr<CMatrix> CCharBox::GetAngleMatrix() const
{
    // The centre is half the advance right of the origin and half the height above it, as y grows
    // downwards. Origin (100, 200), width and height 20 and factor 1 give (110, 190).
    const float cx = m_OriginX + m_Width * m_AdvanceFactor / 2;
    const float cy = m_OriginY - m_Height / 2;
    return std::unique_ptr<CMatrix>(MakeRotationAboutPoint(cx, cy, m_Angle));
}

std::unique_ptr<CMatrix> CCharBox::GetSkewMatrix() const
{
    const float cx = m_OriginX + m_Width * m_AdvanceFactor / 2;
    const float cy = m_OriginY - m_Height / 2;
    return std::unique_ptr<CMatrix>(MakeSkewMatrix(cx, cy, cx, cy, m_SkewX, m_SkewY));
}

std::unique_ptr<CMatrix> CCharBox::GetCellAngleMatrix() const
{
    // The same centre in cell units, where 512 is half the cell: a factor of 0.5 gives (256, 512).
    // Size and origin play no part, since the caller's matrix brings them in later.
    return std::unique_ptr<CMatrix>(MakeRotationAboutPoint(512 * m_AdvanceFactor, 512, m_Angle));
}

std::unique_ptr<CMatrix> CCharBox::GetCellSkewMatrix() const
{
    const float cx = 512 * m_AdvanceFactor;
    return std::unique_ptr<CMatrix>(MakeSkewMatrix(cx, 512, cx, 512, m_SkewX, m_SkewY));
}

std::unique_ptr<CMatrix> CCharBox::GetLayoutMatrix(int mode) const
{
    // The bottom of the cell lands on the origin's y. With origin (100, 200), width 20 and height
    // 40, cell point (512, 1024) maps to (110, 200).
    auto m = std::make_unique<CMatrix>(
        m_Width / kGlyphCell, 0, 0, m_Height / kGlyphCell, m_OriginX, m_OriginY - m_Height);
    // An upright glyph in a column hangs below its origin, so the top of the cell lands there
    // instead.
    if (IsVertical(mode) && !IsSingleByte())
        m->m32 = m_OriginY;
    // Skew goes before rotation; matrix products do not commute, so swapping them would change the
    // shape. GetCellMatrix keeps the same order.
    if (m_SkewX != 0 || m_SkewY != 0)
        *m *= *GetSkewMatrix();
    if (m_Angle != 0)
        *m *= *GetAngleMatrix();
    // The turn comes last and leaves the origin fixed: a point 10 to its right ends 10 below it,
    // so the baseline runs down the column.
    if (IsVertical(mode) && IsSingleByte()) {
        // A quarter turn about the origin: x' = ox + oy - y, y' = x + oy - ox.
        *m *= CMatrix(0, 1, -1, 0, m_OriginX + m_OriginY, m_OriginY - m_OriginX);
    }
    if (m->IsIdentity())
        return nullptr;
    return m;
}

std::unique_ptr<CMatrix> CCharBox::GetCellMatrix() const
{
    std::unique_ptr<CMatrix> m;
    const int fit = m_Attr & CHAR_FIT_MASK;
    // The fit is computed from the cached glyph, so FetchGlyph must have run; with an empty cache
    // the fit is skipped without notice.
    if (!IsSingleByte() && (fit == 1 || fit == 2) && m_pOutline) {
        const CFloatRect& box = m_pOutline->Box();
        const float width = box.right - box.left, height = box.bottom - box.top;
        const bool fitX = IsUsableExtent(width), fitY = IsUsableExtent(height);
        // A glyph without extent along an axis is not scaled along it; without any extent it is
        // left as it is.
        if (fitX || fitY) {
            const float sx = fitX ? kGlyphCell / width : 1;
            const float sy = fitY ? kGlyphCell / height : 1;
            if (fit == 1) {
                // The smaller scale keeps both axes inside the cell. A box of 0-512 by 0-256 has
                // scales 2 and 4; 2 is used, and centring puts it at 0-1024 by 256-768.
                const float s = fitX && fitY ? std::min(sx, sy) : (fitX ? sx : sy);
                m = std::make_unique<CMatrix>(
                    s, 0, 0, s, 512 - s * (box.left + box.right) / 2, 512 - s * (box.top + box.bottom) / 2);
            } else {
                // Both axes fill the cell: a box from 100 to 612 gets scale 2 and offset -200,
                // hence 0 to 1024.
                m = std::make_unique<CMatrix>(
                    sx, 0, 0, sy, fitX ? -box.left * sx : 0, fitY ? -box.top * sy : 0);
            }
        }
    }
    // Skew and rotation follow the fit because they work about the cell centre, not the glyph's
    // original place.
    if (m_SkewX != 0 || m_SkewY != 0) {
        std::unique_ptr<CMatrix> skew = GetCellSkewMatrix();
        if (m)
            *m *= *skew;
        else
            m = std::move(skew);
    }
    if (m_Angle != 0) {
        std::unique_ptr<CMatrix> angle = GetCellAngleMatrix();
        if (m)
            *m *= *angle;
        else
            m = std::move(angle);
    }
    return m;
}

std::unique_ptr<COutlinePath> CCharBox::BuildOutline(const CMatrix* matrix, int mode)
{
    if (!FetchGlyph())
        return nullptr;
    const std::unique_ptr<CMatrix> layout = GetLayoutMatrix(mode);
    const CFloatRect& box = m_pOutline->Box();
    // The ink size is refreshed from the real glyph, replacing the full cell that Measure assumes
    // for double-byte codes.
    m_InkWidth = std::fabs(box.right - box.left) * m_Width / kGlyphCell;
    m_InkHeight = std::fabs(box.bottom - box.top) * m_Height / kGlyphCell;
    CMatrix combined;
    const CMatrix* use = matrix;
    if (layout) {
        // Layout first, then the caller's matrix, which therefore works on page coordinates.
        combined = *layout;
        if (matrix)
            combined *= *matrix;
        use = &combined;
    }
    // The matrix goes into a clone, so the cached glyph stays in plain cell units for the next
    // call.
    std::unique_ptr<COutlinePath> path = m_pOutline->Clone(use);
    // Single-byte glyphs are cheap to fetch again; only double-byte ones stay cached.
    if (IsSingleByte())
        m_pOutline.reset();
    return path;
}

std::unique_ptr<COutlinePath> CCharBox::PlaceOutline(const CMatrix* matrix)
{
    // A space or control code of a system font has no outline.
    if (GetFontType() == 0 && m_Code <= 32)
        return nullptr;
    if (!FetchGlyph())
        return nullptr;
    // This must precede the next line, which moves a single-byte glyph out of the cache that the
    // fit reads.
    const std::unique_ptr<CMatrix> cell = GetCellMatrix();
    std::unique_ptr<COutlinePath> path = IsSingleByte() ? std::move(m_pOutline) : m_pOutline->Clone(nullptr);
    if (!path)
        return nullptr;
    if (cell)
        path->Transform(cell.get());
    if (matrix)
        path->Transform(matrix);
    return path;
}

void CCharBox::Draw(DeviceContext& dc, const CMatrix* matrix)
{
    if (m_Attr & CHAR_FILLED)
        DrawFilled(dc, matrix);
    else
        DrawOutline(dc, matrix);
}

void CCharBox::DrawOutline(DeviceContext& dc, const CMatrix* matrix)
{
    // The mark is cleared before the glyph is looked up, so a character without an outline loses
    // it too.
    m_Attr = static_cast<uint16_t>(m_Attr & ~CHAR_PENDING_REDRAW);
    std::unique_ptr<COutlinePath> path = PlaceOutline(matrix);
    if (!path)
        return;
    const Pen oldPen = dc.SelectPen(CreatePenFromColor(m_Color, PS_SOLID, 1));
    // The transforms are still pending on the path and have to be worked into its points before
    // stroking.
    path->ApplyMatrix();
    path->Stroke(dc, nullptr);
    dc.SelectPen(oldPen);
}

void CCharBox::DrawFilled(DeviceContext& dc, const CMatrix* matrix)
{
    std::unique_ptr<COutlinePath> path = PlaceOutline(matrix);
    if (!path)
        return;
    const Pen oldPen = dc.SelectPen(CreatePenFromColor(m_Color, PS_SOLID, 1));
    const Brush oldBrush = dc.SelectBrush(CreateBrushFromColor(m_Color, BS_SOLID));
    path->DrawOnDC(dc);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

void CCharBox::DrawPreview(DeviceContext& dc, const CMatrix* matrix, int mode)
{
    m_Attr = static_cast<uint16_t>(m_Attr & ~CHAR_PENDING_REDRAW);
    // The preview strokes the outline even when the filled attribute is set.
    std::unique_ptr<COutlinePath> path = BuildOutline(matrix, mode);
    if (!path)
        return;
    const Pen oldPen = dc.SelectPen(CreatePenFromColor(m_Color, PS_SOLID, 1));
    path->ApplyMatrix();
    path->Stroke(dc, nullptr);
    dc.SelectPen(oldPen);
}

void CCharBox::Offset(float dx, float dy)
{
    // Box and origin must move together, as the layout matrix reads the origin. The cached glyph
    // is in cell units and needs no change.
    m_Box.left += dx;
    m_Box.right += dx;
    m_OriginX += dx;
    m_Box.top += dy;
    m_Box.bottom += dy;
    m_OriginY += dy;
}

bool IsNoLineStartChar(const CBox* item)
{
    if (!item || !item->IsCharBox())
        return false;
    const auto* character = dynamic_cast<const CCharBox*>(item);
    if (!character)
        return false;
    // The test looks at the code alone, whatever the character set.
    switch (character->m_Code) {
    case 44:
    case 46:
    case 59:
    case 0xA3AC:
    case 0xA1A3:
    case 0xA1A2:
    case 0xA3AE:
    case 0xA1B1:
    case 0xA1B7:
    case 0xA3BB: return true;
    default: return false;
    }
}
