#include "platform/SystemFonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <tuple>

#include "platform/CodePage.h"

namespace {

constexpr int SYMBOL_CHARSET = 2;

// Which fontconfig languages a font must cover to be reported for a character set; the order is
// the one in which Windows reports a face's sets (by code-page bit).
struct CharsetCoverage {
    int charset;
    std::vector<const char*> langs;
};

const std::vector<CharsetCoverage>& CoverageTable()
{
    static const std::vector<CharsetCoverage> table = {
        { ANSI_CHARSET, { "en", "fr", "de" } },
        { EASTEUROPE_CHARSET, { "pl", "cs", "hu" } },
        { RUSSIAN_CHARSET, { "ru" } },
        { GREEK_CHARSET, { "el" } },
        { TURKISH_CHARSET, { "tr" } },
        { HEBREW_CHARSET, { "he" } },
        { ARABIC_CHARSET, { "ar" } },
        { BALTIC_CHARSET, { "lt", "lv" } },
        { VIETNAMESE_CHARSET, { "vi" } },
        { THAI_CHARSET, { "th" } },
        { SHIFTJIS_CHARSET, { "ja" } },
        { GB2312_CHARSET, { "zh-cn" } },
        { HANGUL_CHARSET, { "ko" } },
        { CHINESEBIG5_CHARSET, { "zh-tw" } },
        { JOHAB_CHARSET, { "ko" } },
    };
    return table;
}

// The language a character set's text is in, for matching a substitute face.
const char* LanguageOfCharset(int charset)
{
    for (const CharsetCoverage& entry : CoverageTable())
        if (entry.charset == charset)
            return entry.langs.front();
    return "en";
}

std::string FoldCase(const std::string& s)
{
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Cuts a UTF-8 name to at most max bytes without splitting a character.
std::string CutName(const std::string& name, size_t max)
{
    if (name.size() <= max)
        return name;
    size_t end = max;
    while (end > 0 && (static_cast<uint8_t>(name[end]) & 0xC0) == 0x80)
        --end;
    return name.substr(0, end);
}

const char* PatternString(FcPattern* pattern, const char* object, int n = 0)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, n, &value) != FcResultMatch)
        return nullptr;
    return reinterpret_cast<const char*>(value);
}

int PatternInt(FcPattern* pattern, const char* object, int fallback)
{
    int value = fallback;
    if (FcPatternGetInteger(pattern, object, 0, &value) != FcResultMatch)
        return fallback;
    return value;
}

bool PatternBool(FcPattern* pattern, const char* object)
{
    FcBool value = FcFalse;
    return FcPatternGetBool(pattern, object, 0, &value) == FcResultMatch && value;
}

// Only TrueType outlines and OpenType's CFF outlines are listed; Type 1 and bitmap faces are not.
bool IsListedFormat(FcPattern* pattern)
{
    const char* format = PatternString(pattern, FC_FONTFORMAT);
    return format && (std::strcmp(format, "TrueType") == 0 || std::strcmp(format, "CFF") == 0);
}

// The family name the face is listed under: the last English family name (the one Windows
// lists; fontconfig puts the typographic family first), else the first.
std::string FamilyName(FcPattern* pattern)
{
    std::string english;
    std::string first;
    for (int i = 0;; ++i) {
        const char* family = PatternString(pattern, FC_FAMILY, i);
        if (!family)
            break;
        if (i == 0)
            first = family;
        const char* lang = PatternString(pattern, FC_FAMILYLANG, i);
        if (lang && std::strcmp(lang, "en") == 0)
            english = family;
    }
    return CutName(english.empty() ? first : english, kMaxFaceNameLength);
}

std::vector<int> CharsetsOfPattern(FcPattern* pattern)
{
    FcLangSet* langSet = nullptr;
    std::vector<std::string> langs;
    if (FcPatternGetLangSet(pattern, FC_LANG, 0, &langSet) == FcResultMatch && langSet) {
        FcStrSet* set = FcLangSetGetLangs(langSet);
        FcStrList* list = FcStrListCreate(set);
        while (FcChar8* lang = FcStrListNext(list))
            langs.emplace_back(reinterpret_cast<const char*>(lang));
        FcStrListDone(list);
        FcStrSetDestroy(set);
    }
    return CharsetsOfLanguages(langs, PatternBool(pattern, FC_SYMBOL));
}

// How far a face is from the regular upright style of its family (lower is better).
int StyleDistance(FcPattern* pattern)
{
    int weight = PatternInt(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    int slant = PatternInt(pattern, FC_SLANT, FC_SLANT_ROMAN);
    int width = PatternInt(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
    return (slant != FC_SLANT_ROMAN ? 100000 : 0) + std::abs(weight - FC_WEIGHT_REGULAR) * 100
        + std::abs(width - FC_WIDTH_NORMAL);
}

struct ListedFace {
    SystemFontFamily family;
    int distance = 0;
};

// The last listing, for finding a face's file by name.
std::vector<SystemFontFamily>& Listing()
{
    static std::vector<SystemFontFamily> listing;
    return listing;
}

bool g_listingDone = false;
uint64_t g_listingGeneration = 0;

std::vector<SystemFontFamily> ListFonts()
{
    std::vector<SystemFontFamily> result;
    if (!FcInit())
        return result;
    FcPattern* pattern = FcPatternBuild(nullptr, FC_SCALABLE, FcTypeBool, FcTrue, FC_OUTLINE, FcTypeBool,
        FcTrue, static_cast<char*>(nullptr));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_FILE, FC_INDEX, FC_FONTFORMAT,
        FC_LANG, FC_SLANT, FC_WEIGHT, FC_WIDTH, FC_SYMBOL, FC_VARIABLE, static_cast<char*>(nullptr));
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    std::map<std::string, ListedFace> byName;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* face = set->fonts[i];
        const char* file = PatternString(face, FC_FILE);
        if (!file || !IsListedFormat(face) || PatternBool(face, FC_VARIABLE))
            continue;
        std::string name = FamilyName(face);
        if (name.empty())
            continue;
        ListedFace candidate;
        candidate.family.faceName = name;
        candidate.family.file = file;
        candidate.family.faceIndex = PatternInt(face, FC_INDEX, 0);
        candidate.family.charsets = CharsetsOfPattern(face);
        candidate.distance = StyleDistance(face);
        auto found = byName.find(name);
        // Equal distances keep the lower file name, so the choice does not follow listing order.
        if (found == byName.end() || candidate.distance < found->second.distance
            || (candidate.distance == found->second.distance
                && std::tie(candidate.family.file, candidate.family.faceIndex)
                    < std::tie(found->second.family.file, found->second.family.faceIndex)))
            byName[name] = candidate;
    }
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    for (auto& [name, face] : byName)
        result.push_back(face.family);
    std::sort(result.begin(), result.end(), [](const SystemFontFamily& a, const SystemFontFamily& b) {
        std::string fa = FoldCase(a.faceName);
        std::string fb = FoldCase(b.faceName);
        return fa != fb ? fa < fb : a.faceName < b.faceName;
    });
    return result;
}

// fontconfig's best TrueType or OpenType face for a name the listing lacks.
bool MatchSubstitute(int charset, const std::string& faceName, std::string& file, int& faceIndex)
{
    if (!FcInit())
        return false;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(faceName.c_str()));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(LanguageOfCharset(charset)));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    bool found = false;
    for (int i = 0; sorted && i < sorted->nfont && !found; ++i) {
        FcPattern* face = sorted->fonts[i];
        const char* path = PatternString(face, FC_FILE);
        if (!path || !IsListedFormat(face) || PatternBool(face, FC_VARIABLE))
            continue;
        file = path;
        faceIndex = PatternInt(face, FC_INDEX, 0);
        found = true;
    }
    if (sorted)
        FcFontSetDestroy(sorted);
    FcPatternDestroy(pattern);
    return found;
}

// FreeType's library and the faces opened lately: a font is made for every request, but
// parsing a face's tables each time would make every glyph cost a file open.
class FaceCache {
public:
    ~FaceCache()
    {
        for (Entry& entry : m_entries)
            FT_Done_Face(entry.face);
        if (m_library)
            FT_Done_FreeType(m_library);
    }

    FT_Face Get(const std::string& file, int index)
    {
        Entry* entry = Find(file, index);
        return entry ? entry->face : nullptr;
    }

    // The face at the em height in pixels; null when it cannot be opened or sized. A face keeps
    // its size between requests: sizing it again to the same em gives the same scale.
    FT_Face GetSized(const std::string& file, int index, int emHeight)
    {
        Entry* entry = Find(file, index);
        if (!entry)
            return nullptr;
        if (entry->emHeight != emHeight) {
            entry->emHeight = 0;
            if (FT_Set_Pixel_Sizes(entry->face, 0, static_cast<FT_UInt>(emHeight)) != 0)
                return nullptr;
            entry->emHeight = emHeight;
        }
        return entry->face;
    }

private:
    struct Entry {
        std::string file;
        int index;
        FT_Face face;
        int emHeight = 0; // 0: not sized by us yet
    };

    Entry* Find(const std::string& file, int index)
    {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->index == index && it->file == file) {
                if (it != m_entries.begin())
                    m_entries.splice(m_entries.begin(), m_entries, it);
                return &m_entries.front();
            }
        }
        if (!m_library && FT_Init_FreeType(&m_library) != 0) {
            m_library = nullptr;
            return nullptr;
        }
        FT_Face face = nullptr;
        if (FT_New_Face(m_library, file.c_str(), index, &face) != 0)
            return nullptr;
        if (!FT_IS_SCALABLE(face)) {
            FT_Done_Face(face);
            return nullptr;
        }
        m_entries.push_front({ file, index, face });
        if (m_entries.size() > kSize) {
            FT_Done_Face(m_entries.back().face);
            m_entries.pop_back();
        }
        return &m_entries.front();
    }

    static constexpr size_t kSize = 8;
    FT_Library m_library = nullptr;
    std::list<Entry> m_entries;
};

FaceCache& Faces()
{
    static FaceCache cache;
    return cache;
}

FixedPoint ToFixed(const FT_Vector& v)
{
    // 26.6 to 16.16; the coordinates of a glyph at a sane em height stay far inside 32 bits.
    return { static_cast<int32_t>(static_cast<uint32_t>(v.x) << 10),
        static_cast<int32_t>(static_cast<uint32_t>(v.y) << 10) };
}

FixedPoint Midpoint(const FixedPoint& a, const FixedPoint& b)
{
    return { static_cast<int32_t>((static_cast<int64_t>(a.x) + b.x) / 2),
        static_cast<int32_t>((static_cast<int64_t>(a.y) + b.y) / 2) };
}

// Appends a point to the run of its kind, opening a new run when the kind changes.
void AppendToRun(NativePolygon& polygon, uint16_t type, const FixedPoint& point)
{
    if (polygon.curves.empty() || polygon.curves.back().type != type)
        polygon.curves.push_back({ type, {} });
    polygon.curves.back().points.push_back(point);
}

// Builds one contour of the native records.
struct PolygonSink {
    NativePolygon& polygon;
    void Start(const FixedPoint& p) { polygon.start = p; }
    void Line(const FixedPoint& p) { AppendToRun(polygon, TT_PRIM_LINE, p); }
    // Every spline record is a record of its own, even after another one.
    void BeginSpline() { polygon.curves.push_back({ TT_PRIM_QSPLINE, {} }); }
    void SplineControl(const FixedPoint& p) { polygon.curves.back().points.push_back(p); }
    void SplineEnd(const FixedPoint& p) { polygon.curves.back().points.push_back(p); }
    void Cubic(const FixedPoint& p) { AppendToRun(polygon, TT_PRIM_CSPLINE, p); }
};

// Hands the contour to a caller's sink.
struct ForwardingSink {
    NativeOutlineSink& sink;
    void Start(const FixedPoint& p) { sink.Start(p); }
    void Line(const FixedPoint& p) { sink.Line(p); }
    void BeginSpline() { }
    void SplineControl(const FixedPoint& p) { sink.SplineControl(p); }
    void SplineEnd(const FixedPoint& p) { sink.SplineEnd(p); }
    void Cubic(const FixedPoint& p) { sink.Cubic(p); }
};

// One contour of FreeType's outline in the native form. The start is the first on-curve point
// (the last point when the first is a control, or the middle of the two when both are).
template <typename Sink> bool ConvertContour(const FT_Outline& outline, int first, int last, Sink& sink)
{
    auto tag = [&](int i) { return FT_CURVE_TAG(outline.tags[i]); };
    FixedPoint start = ToFixed(outline.points[first]);
    int from = first + 1;
    int to = last;
    if (tag(first) == FT_CURVE_TAG_CUBIC)
        return false;
    if (tag(first) == FT_CURVE_TAG_CONIC) {
        if (tag(last) == FT_CURVE_TAG_ON) {
            start = ToFixed(outline.points[last]);
            to = last - 1;
        } else {
            start = Midpoint(ToFixed(outline.points[first]), ToFixed(outline.points[last]));
        }
        from = first;
    }
    sink.Start(start);
    int i = from;
    while (i <= to) {
        FixedPoint point = ToFixed(outline.points[i]);
        switch (tag(i)) {
        case FT_CURVE_TAG_ON:
            sink.Line(point);
            ++i;
            break;
        case FT_CURVE_TAG_CONIC: {
            // One spline record: the controls in a row and the on-curve point that ends them.
            sink.BeginSpline();
            while (i <= to && tag(i) == FT_CURVE_TAG_CONIC)
                sink.SplineControl(ToFixed(outline.points[i++]));
            if (i <= to && tag(i) == FT_CURVE_TAG_CUBIC)
                return false;
            sink.SplineEnd(i <= to ? ToFixed(outline.points[i++]) : start);
            break;
        }
        default: {
            // A cubic piece: two controls, then the on-curve end (the start when the contour ends).
            if (i + 1 > to || tag(i + 1) != FT_CURVE_TAG_CUBIC)
                return false;
            if (i + 2 <= to && tag(i + 2) != FT_CURVE_TAG_ON)
                return false;
            sink.Cubic(point);
            sink.Cubic(ToFixed(outline.points[i + 1]));
            sink.Cubic(i + 2 <= to ? ToFixed(outline.points[i + 2]) : start);
            i += 3;
            break;
        }
        }
    }
    return true;
}

} // namespace

std::vector<int> CharsetsOfLanguages(const std::vector<std::string>& langs, bool symbol)
{
    std::vector<int> charsets;
    auto has = [&](const char* lang) { return std::find(langs.begin(), langs.end(), lang) != langs.end(); };
    for (const CharsetCoverage& entry : CoverageTable()) {
        if (std::all_of(entry.langs.begin(), entry.langs.end(), has))
            charsets.push_back(entry.charset);
    }
    if (symbol)
        charsets.push_back(SYMBOL_CHARSET);
    return charsets;
}

std::vector<SystemFontFamily> EnumerateSystemFonts()
{
    Listing() = ListFonts();
    g_listingDone = true;
    ++g_listingGeneration;
    return Listing();
}

uint64_t SystemFontListGeneration()
{
    return g_listingGeneration;
}

bool FindSystemFontFile(int charset, const std::string& faceName, std::string& file, int& faceIndex)
{
    if (faceName.empty())
        return false;
    if (!g_listingDone)
        EnumerateSystemFonts();
    for (const SystemFontFamily& family : Listing()) {
        if (family.faceName == faceName) {
            file = family.file;
            faceIndex = family.faceIndex;
            return true;
        }
    }
    return MatchSubstitute(charset, faceName, file, faceIndex);
}

std::unique_ptr<CSystemFont> CSystemFont::Create(int charset, const std::string& faceName, int emHeight)
{
    std::string file;
    int faceIndex = 0;
    if (emHeight <= 0 || !FindSystemFontFile(charset, faceName, file, faceIndex))
        return nullptr;
    if (!Faces().Get(file, faceIndex))
        return nullptr;
    std::unique_ptr<CSystemFont> font(new CSystemFont);
    font->m_faceName = faceName;
    font->m_file = file;
    font->m_faceIndex = faceIndex;
    font->m_charset = charset;
    font->m_emHeight = emHeight;
    return font;
}

CSystemFont::~CSystemFont() = default;

namespace {

// The glyph index of a code of the character set in the face (0 when the face lacks it).
unsigned GlyphIndexInFace(FT_Face face, int charset, uint16_t code)
{
    // A face already on its Unicode map keeps it: selecting that map again finds the same one.
    const bool unicode = face->charmap && face->charmap->encoding == FT_ENCODING_UNICODE;
    // A symbol face maps its codes in the private area from 0xF000 up.
    if (charset == SYMBOL_CHARSET || (!unicode && FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0)) {
        if (FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) != 0)
            return 0;
        unsigned index = FT_Get_Char_Index(face, 0xF000 | (code & 0xFF));
        return index ? index : FT_Get_Char_Index(face, code);
    }
    char32_t ch = CharCodeToUnicode(CodePageFromCharset(charset), code);
    return ch ? FT_Get_Char_Index(face, ch) : 0;
}

FT_GlyphSlot LoadScaledGlyph(const CSystemFont& font, uint16_t code)
{
    // One look-up of the face for both the glyph's index and its size.
    FT_Face face = Faces().GetSized(font.File(), font.FaceIndex(), font.EmHeight());
    if (!face)
        return nullptr;
    const unsigned index = GlyphIndexInFace(face, font.Charset(), code);
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        return nullptr;
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return nullptr;
    return face->glyph;
}

} // namespace

unsigned CSystemFont::GlyphIndexOfCode(uint16_t code) const
{
    FT_Face face = Faces().Get(m_file, m_faceIndex);
    return face ? GlyphIndexInFace(face, m_charset, code) : 0;
}

bool CSystemFont::GetNativeOutline(uint16_t code, NativeOutline& out) const
{
    out.clear();
    FT_GlyphSlot slot = LoadScaledGlyph(*this, code);
    if (!slot)
        return false;
    const FT_Outline& outline = slot->outline;
    int first = 0;
    for (int c = 0; c < outline.n_contours; ++c) {
        int last = outline.contours[c];
        if (last < first || last >= outline.n_points) {
            out.clear();
            return false;
        }
        NativePolygon polygon;
        PolygonSink sink { polygon };
        if (!ConvertContour(outline, first, last, sink)) {
            out.clear();
            return false;
        }
        out.push_back(std::move(polygon));
        first = last + 1;
    }
    return true;
}

bool CSystemFont::WalkNativeOutline(uint16_t code, NativeOutlineSink& sink) const
{
    FT_GlyphSlot slot = LoadScaledGlyph(*this, code);
    if (!slot)
        return false;
    const FT_Outline& outline = slot->outline;
    ForwardingSink forward { sink };
    int first = 0;
    for (int c = 0; c < outline.n_contours; ++c) {
        int last = outline.contours[c];
        if (last < first || last >= outline.n_points || !ConvertContour(outline, first, last, forward))
            return false;
        first = last + 1;
    }
    return true;
}

bool CSystemFont::GetGlyphMetrics(uint16_t code, GlyphMetrics& out) const
{
    out = GlyphMetrics {};
    FT_GlyphSlot slot = LoadScaledGlyph(*this, code);
    if (!slot)
        return false;
    out.gmCellIncX = static_cast<int16_t>((slot->advance.x + 32) >> 6);
    out.gmCellIncY = 0;
    if (slot->outline.n_points == 0) {
        out.gmBlackBoxX = 1;
        out.gmBlackBoxY = 1;
        return true;
    }
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    FT_Pos left = box.xMin >> 6;
    FT_Pos right = (box.xMax + 63) >> 6;
    FT_Pos bottom = box.yMin >> 6;
    FT_Pos top = (box.yMax + 63) >> 6;
    out.gmBlackBoxX = static_cast<uint32_t>(std::max<FT_Pos>(right - left, 1));
    out.gmBlackBoxY = static_cast<uint32_t>(std::max<FT_Pos>(top - bottom, 1));
    out.gmptGlyphOriginX = static_cast<int32_t>(left);
    out.gmptGlyphOriginY = static_cast<int32_t>(top);
    return true;
}
