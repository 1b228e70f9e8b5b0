#include "text/WinFontList.h"

#include "model/OutlinePath.h"
#include "platform/CodePage.h"
#include "text/Language.h"
#include "text/TtfFont.h"

CWinFontList g_WinFontList;

namespace {

// The em of the glyph cell.
constexpr int kCellEm = 1024;

float IntegerPart(int32_t fixed)
{
    return static_cast<float>(FixedIntegerPart(fixed));
}

FloatPoint IntegerPoint(const FixedPoint& p)
{
    return { IntegerPart(p.x), IntegerPart(p.y) };
}

// The quadratic from a through b to c as a cubic ending on the curve.
void AppendQuadratic(COutlinePath& path, const FloatPoint& a, const FloatPoint& b, const FloatPoint& c)
{
    path.AddPoint((a.x + 2.0f * b.x) / 3.0f, (a.y + 2.0f * b.y) / 3.0f, OF_CONTROL);
    path.AddPoint((2.0f * b.x + c.x) / 3.0f, (2.0f * b.y + c.y) / 3.0f, OF_CONTROL);
    path.AddPoint(c.x, c.y, OF_ONCURVE);
}

} // namespace

// Only the program's own list stands for its font type; lists made by tools and tests do not.
CWinFontList::CWinFontList()
{
    if (this == &g_WinFontList)
        RegisterFontCatalog(FONT_TYPE_WIN, &m_Catalog);
}

CWinFontList::~CWinFontList()
{
    if (this == &g_WinFontList && GetRegisteredFontCatalog(FONT_TYPE_WIN) == &m_Catalog)
        RegisterFontCatalog(FONT_TYPE_WIN, nullptr);
}

void CWinFontList::EnumerateFonts()
{
    m_Catalog.Clear();
    for (const SystemFontFamily& family : EnumerateSystemFonts())
        for (int charset : family.charsets)
            EnumWinFontProc(family.faceName, charset, true);
}

void CWinFontList::EnumWinFontProc(const std::string& faceName, int charset, bool trueType)
{
    if (!trueType || faceName.empty() || static_cast<uint8_t>(faceName[0]) < 'A')
        return;
    int slot = charset == THAI_CHARSET ? 0 : g_Language.GetLanguageIndex(charset);
    if (slot < 0)
        return;
    m_Catalog.AddFont(slot, 0, std::make_unique<CFontEntry>("", faceName));
}

std::unique_ptr<CSystemFont> CWinFontList::CreateFont(
    int charset, const std::string& faceName, int emSize) const
{
    if (faceName.empty())
        return nullptr;
    // The height of the font's em, truncated toward zero.
    int height = emSize * m_Zoom / 100;
    return CSystemFont::Create(charset, faceName, height < 0 ? -height : height);
}

std::string CWinFontList::FaceOf(int charset, int fontId) const
{
    std::string face;
    m_Catalog.GetFontName(g_Language.GetLanguageIndex(charset), 0, fontId, face);
    return face;
}

std::unique_ptr<COutlinePath> CWinFontList::GetGlyphOutline(
    int charset, int fontId, uint16_t code, const CMatrix* matrix) const
{
    return GetGlyphOutlineOfFace(charset, FaceOf(charset, fontId), code, matrix);
}

std::unique_ptr<COutlinePath> CWinFontList::GetGlyphOutlineOfFace(
    int charset, const std::string& faceName, uint16_t code, const CMatrix* matrix) const
{
    // Double-byte glyphs keep the full em whatever the zoom.
    std::unique_ptr<CSystemFont> font;
    if (code > 256 && !faceName.empty())
        font = CSystemFont::Create(charset, faceName, kCellEm);
    else
        font = CreateFont(charset, faceName, kCellEm);
    NativeOutline native;
    if (!font || !font->GetNativeOutline(code, native) || native.empty()) {
        FontBeep();
        return nullptr;
    }
    CMatrix cell;
    cell.m22 = -1.0f;
    cell.m32 = code < 256 ? (1.0f - m_BaseLineRatio) * 1000.0f : 1000.0f;
    if (matrix)
        cell.Multiply(*matrix);
    return ConvertNativeOutline(native, cell);
}

std::unique_ptr<COutlinePath> CWinFontList::ConvertNativeOutline(
    const NativeOutline& outline, const CMatrix& cell)
{
    auto path = std::make_unique<COutlinePath>();
    bool any = false;
    for (const NativePolygon& polygon : outline) {
        if (polygon.type != TT_POLYGON_TYPE)
            continue;
        FloatPoint start = IntegerPoint(polygon.start);
        path->AddPoint(start.x, start.y, OF_MOVE);
        any = true;
        FloatPoint current = start;
        for (const NativeCurve& curve : polygon.curves) {
            const std::vector<FixedPoint>& points = curve.points;
            if (curve.type == TT_PRIM_LINE) {
                for (const FixedPoint& p : points) {
                    current = IntegerPoint(p);
                    path->AddPoint(current.x, current.y, OF_ONCURVE);
                }
            } else if (curve.type == TT_PRIM_QSPLINE) {
                // Two controls in a row imply the on-curve point midway between them.
                for (size_t i = 0; i + 1 < points.size(); ++i) {
                    FloatPoint b = IntegerPoint(points[i]);
                    FloatPoint c = IntegerPoint(points[i + 1]);
                    if (i + 2 < points.size())
                        c = { (b.x + c.x) / 2.0f, (b.y + c.y) / 2.0f };
                    AppendQuadratic(*path, current, b, c);
                    current = c;
                }
            } else if (curve.type == TT_PRIM_CSPLINE) {
                // OpenType outlines come as cubics already.
                for (size_t i = 0; i + 2 < points.size(); i += 3) {
                    FloatPoint c1 = IntegerPoint(points[i]);
                    FloatPoint c2 = IntegerPoint(points[i + 1]);
                    current = IntegerPoint(points[i + 2]);
                    path->AddPoint(c1.x, c1.y, OF_CONTROL);
                    path->AddPoint(c2.x, c2.y, OF_CONTROL);
                    path->AddPoint(current.x, current.y, OF_ONCURVE);
                }
            }
        }
        path->AddPoint(start.x, start.y, OF_CLOSE_POINT);
    }
    if (!any)
        return nullptr;
    path->AddEnd();
    path->Transform(&cell);
    path->ApplyMatrix();
    return path;
}

void CWinFontList::GetGlyphMetrics(int charset, int fontId, uint16_t code, GlyphMetrics& out) const
{
    out = GlyphMetrics {};
    std::unique_ptr<CSystemFont> font = CreateFont(charset, FaceOf(charset, fontId), kCellEm);
    if (!font || !font->GetGlyphMetrics(code, out))
        out = GlyphMetrics {};
}
