/*
 * Lists the system's scalable fonts in a catalogue by language slot and turns their glyphs into
 * outline paths in the program's cell. A glyph request resolves a font number to a face name,
 * takes a font from a small cache, walks the native outline into point records and builds the path
 * through a matrix that turns y downward. Metrics take the same route up to the font.
 * EnumerateFonts has to fill the catalogue before font numbers resolve, while requests by face
 * name do without it. The const glyph methods share the mutable cache and record buffer, so one
 * list cannot serve two threads at once.
 */
#include "text/WinFontList.h"

#include "model/OutlinePath.h"
#include "platform/CodePage.h"
#include "text/Language.h"
#include "text/TtfFont.h"

CWinFontList g_WinFontList;

namespace {

// The em of the glyph cell.
constexpr int kCellEm = 1024;

// Fractions are dropped before any curve arithmetic, so later divisions can still give fractions:
// controls at x 10 and 13 imply a point at 11.5.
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
    // Each cubic control lies two thirds of the way from an end point to b. With a (0,0), b
    // (30,60) and c (60,0) they are (20,40) and (40,40). The point a is not added, so it must
    // already be the path's last point.
    path.AddPoint((a.x + 2.0f * b.x) / 3.0f, (a.y + 2.0f * b.y) / 3.0f, OF_CONTROL);
    path.AddPoint((2.0f * b.x + c.x) / 3.0f, (2.0f * b.y + c.y) / 3.0f, OF_CONTROL);
    path.AddPoint(c.x, c.y, OF_ONCURVE);
}

// The same arithmetic for plain records. Keep both overloads in step, or RecordSink and
// ConvertNativeOutline will give different shapes.
void AppendQuadratic(
    std::vector<OutlinePoint>& out, const FloatPoint& a, const FloatPoint& b, const FloatPoint& c)
{
    out.push_back({ (a.x + 2.0f * b.x) / 3.0f, (a.y + 2.0f * b.y) / 3.0f, OF_CONTROL });
    out.push_back({ (2.0f * b.x + c.x) / 3.0f, (2.0f * b.y + c.y) / 3.0f, OF_CONTROL });
    out.push_back({ c.x, c.y, OF_ONCURVE });
}

// Makes the records ConvertNativeOutline makes of the same outline, before its end record.
class RecordSink final : public NativeOutlineSink {
public:
    explicit RecordSink(std::vector<OutlinePoint>& out)
        : m_out(out)
    {
        // Clearing drops the previous glyph's points but keeps the vector's capacity for this one.
        m_out.clear();
    }

    void Start(const FixedPoint& p) override
    {
        // The walk reports no end of a contour, so the start of the next one closes the one
        // before; for the first, m_open is still false and nothing is written.
        CloseContour();
        m_start = IntegerPoint(p);
        m_out.push_back({ m_start.x, m_start.y, OF_MOVE });
        m_current = m_start;
        m_open = true;
        m_cubicPoints = 0;
        m_haveControl = false;
    }
    void Line(const FixedPoint& p) override
    {
        m_current = IntegerPoint(p);
        m_out.push_back({ m_current.x, m_current.y, OF_ONCURVE });
    }
    // Two controls in a row imply the on-curve point midway between them.
    void SplineControl(const FixedPoint& p) override
    {
        const FloatPoint control = IntegerPoint(p);
        if (m_haveControl) {
            const FloatPoint b = m_control;
            const FloatPoint c = { (b.x + control.x) / 2.0f, (b.y + control.y) / 2.0f };
            AppendQuadratic(m_out, m_current, b, c);
            m_current = c;
        }
        // A control is held back because its curve's end is unknown until the next call: another
        // control ends it at the midpoint, SplineEnd at the given point.
        m_control = control;
        m_haveControl = true;
    }
    void SplineEnd(const FixedPoint& p) override
    {
        const FloatPoint c = IntegerPoint(p);
        AppendQuadratic(m_out, m_current, m_control, c);
        m_current = c;
        m_haveControl = false;
    }
    void Cubic(const FixedPoint& p) override
    {
        // Points come one at a time and are written in threes, two controls and an end. Start
        // resets the count, so an incomplete group never runs into the next contour.
        m_cubic[m_cubicPoints++] = IntegerPoint(p);
        if (m_cubicPoints == 3) {
            m_out.push_back({ m_cubic[0].x, m_cubic[0].y, OF_CONTROL });
            m_out.push_back({ m_cubic[1].x, m_cubic[1].y, OF_CONTROL });
            m_current = m_cubic[2];
            m_out.push_back({ m_current.x, m_current.y, OF_ONCURVE });
            m_cubicPoints = 0;
        }
    }

    // Closes the last contour; false when there was none.
    bool Finish()
    {
        // No further Start follows the last contour, so it is closed here. Each Start writes a
        // move record, hence empty records mean no contour.
        CloseContour();
        return !m_out.empty();
    }

private:
    void CloseContour()
    {
        if (m_open)
            m_out.push_back({ m_start.x, m_start.y, OF_CLOSE_POINT });
        m_open = false;
    }

    std::vector<OutlinePoint>& m_out;
    FloatPoint m_start {}, m_current {}, m_control {};
    FloatPoint m_cubic[3] {};
    int m_cubicPoints = 0;
    bool m_haveControl = false;
    bool m_open = false;
};

} // namespace

// Only the program's own list stands for its font type; lists made by tools and tests do not.
CWinFontList::CWinFontList()
{
    if (this == &g_WinFontList)
        RegisterFontCatalog(FONT_TYPE_WIN, &m_Catalog);
}

CWinFontList::~CWinFontList()
{
    // The registry is cleared only while it still points at this catalogue, so one registered
    // later by other code stays in place.
    if (this == &g_WinFontList && GetRegisteredFontCatalog(FONT_TYPE_WIN) == &m_Catalog)
        RegisterFontCatalog(FONT_TYPE_WIN, nullptr);
}

void CWinFontList::EnumerateFonts()
{
    // Without this a second listing would add every face again. A family covering several
    // character sets is reported once for each.
    m_Catalog.Clear();
    for (const SystemFontFamily& family : EnumerateSystemFonts())
        for (int charset : family.charsets)
            EnumWinFontProc(family.faceName, charset, true);
}

void CWinFontList::EnumWinFontProc(const std::string& faceName, int charset, bool trueType)
{
    // The cast matters where char is signed: the lead byte of a double-byte name, 0x80 or above,
    // would otherwise be negative and the face skipped.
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
    // The caller owns this font; it neither comes from the cache nor enters it.
    return CSystemFont::Create(charset, faceName, ZoomedEm(emSize));
}

// Multiplying before dividing keeps the precision: 1024 at zoom 90 gives 921, and -1024 gives 921
// too.
int CWinFontList::ZoomedEm(int emSize) const
{
    // The height of the font's em, truncated toward zero.
    int height = emSize * m_Zoom / 100;
    return height < 0 ? -height : height;
}

// The returned font belongs to the cache. It stays valid when m_Fonts grows, since only the owning
// pointers move, but a later call may destroy it by eviction or after a new listing, so don't
// store it.
const CSystemFont* CWinFontList::FontFor(int charset, const std::string& faceName, int emHeight) const
{
    if (faceName.empty())
        return nullptr;
    // A new listing may have moved a name to another file.
    auto forgetOldListing = [this] {
        if (m_FontsGeneration != SystemFontListGeneration()) {
            m_Fonts.clear();
            m_FontsGeneration = SystemFontListGeneration();
        }
    };
    forgetOldListing();
    for (const KeptFont& kept : m_Fonts)
        if (kept.emHeight == emHeight && kept.charset == charset && kept.faceName == faceName)
            return kept.font.get();
    std::unique_ptr<CSystemFont> font = CSystemFont::Create(charset, faceName, emHeight);
    // The first font made lists the system's fonts.
    forgetOldListing();
    // The font made earliest goes first; a hit does not move an entry back. A null result is kept
    // as well, so a face that failed is not tried again until its entry is dropped.
    if (m_Fonts.size() >= kKeptFonts)
        m_Fonts.erase(m_Fonts.begin());
    m_Fonts.push_back({ charset, faceName, emHeight, std::move(font) });
    return m_Fonts.back().font.get();
}

std::string CWinFontList::FaceOf(int charset, int fontId) const
{
    std::string face;
    // When no name is found face stays empty, which FontFor answers with null.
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
    const CSystemFont* font = FontFor(charset, faceName, code > 256 ? kCellEm : ZoomedEm(kCellEm));
    RecordSink records(m_Records);
    // The order counts: the font is checked before it is walked, and Finish closes the last
    // contour before the records are read. A glyph without contours also ends in the beep and
    // null.
    if (!font || !font->WalkNativeOutline(code, records) || !records.Finish()) {
        FontBeep();
        return nullptr;
    }
    CMatrix cell;
    // Flips y and moves the baseline down. At a ratio of 0.2 a single-byte baseline lies at 800,
    // so a point 700 above it lands at y 100.
    cell.m22 = -1.0f;
    cell.m32 = code < 256 ? (1.0f - m_BaseLineRatio) * 1000.0f : 1000.0f;
    if (matrix)
        cell.Multiply(*matrix);
    return COutlinePath::FromRecords(m_Records.data(), static_cast<int32_t>(m_Records.size()), cell);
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
                    // Only the last point of the run lies on the curve. Points p0, p1, p2 give two
                    // quadratics: one around p0 to the midpoint of p0 and p1, then one around p1
                    // to p2.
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
    const CSystemFont* font = FontFor(charset, FaceOf(charset, fontId), ZoomedEm(kCellEm));
    // The metrics are cleared again on failure, so nothing written by a failed call reaches the
    // caller.
    if (!font || !font->GetGlyphMetrics(code, out))
        out = GlyphMetrics {};
}
