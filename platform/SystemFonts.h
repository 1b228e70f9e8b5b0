#pragma once
// The system's scalable fonts: TrueType and OpenType faces found through fontconfig, listed by
// family with the character sets their language coverage gives, and their glyphs through
// FreeType. This is what stands in for the installed TrueType fonts of Windows:
// a font is made for one request at an em height in pixels, and a glyph comes back in the
// records of the native outline form (a polygon header per contour, then runs of lines and of
// quadratic or cubic spline points) with 16.16 fixed coordinates, y growing upward.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One family of the listing: its face name, the file of its most regular face and the
// character sets (CharsetNumber values of platform/CodePage.h) its coverage gives, in the order
// the system reports them.
struct SystemFontFamily {
    std::string faceName;
    std::string file;
    int faceIndex = 0;
    std::vector<int> charsets;
};

// Face names are cut to this many bytes (the face-name field holds 32 with its terminator).
constexpr size_t kMaxFaceNameLength = 31;

// Every scalable TrueType or OpenType family of the system, one entry per face name, sorted by
// name (byte order after ASCII case folding); an empty list when fontconfig has none.
std::vector<SystemFontFamily> EnumerateSystemFonts();

// The character sets a fontconfig language coverage stands for, for callers that already hold
// one (the listing uses it): langs are fontconfig language tags.
std::vector<int> CharsetsOfLanguages(const std::vector<std::string>& langs, bool symbol);

// 16.16 fixed-point coordinates: the integer part is value >> 16 (rounded toward minus infinity).
struct FixedPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const FixedPoint&) const = default;
};

inline int32_t FixedIntegerPart(int32_t value)
{
    return value >> 16;
}

// Record kinds of the native outline.
enum NativeOutlineType : uint16_t {
    TT_PRIM_LINE = 1,
    TT_PRIM_QSPLINE = 2,
    TT_PRIM_CSPLINE = 3,
    TT_POLYGON_TYPE = 24,
};

// A run of one kind: lines to each point; quadratic splines whose points are off-curve
// controls but the last (two controls in a row imply the on-curve point between them); or
// cubic pieces of two controls and an end point each.
struct NativeCurve {
    uint16_t type = TT_PRIM_LINE;
    std::vector<FixedPoint> points;
};

// One contour: it starts at start, runs through its curves and closes back to start.
struct NativePolygon {
    uint32_t type = TT_POLYGON_TYPE;
    FixedPoint start;
    std::vector<NativeCurve> curves;
};

using NativeOutline = std::vector<NativePolygon>;

// Receives a native outline step by step, for callers that walk it once: each contour's start,
// then its points in order by the kind of run they belong to. A quadratic spline record gives
// its controls, then the on-curve point that ends it (a record of its own even after another).
// Contours and points are exactly those of the native outline.
class NativeOutlineSink {
public:
    virtual void Start(const FixedPoint& p) = 0;
    virtual void Line(const FixedPoint& p) = 0;
    virtual void SplineControl(const FixedPoint& p) = 0;
    virtual void SplineEnd(const FixedPoint& p) = 0;
    virtual void Cubic(const FixedPoint& p) = 0;

protected:
    ~NativeOutlineSink() = default;
};

// Metrics of one glyph in whole pixels of the font's em, y growing upward: the ink box's
// size and upper-left corner relative to the origin, and the advance to the next origin.
// A glyph without ink (a space) has a 1 by 1 box, as Windows reports it.
struct GlyphMetrics {
    uint32_t gmBlackBoxX = 0;
    uint32_t gmBlackBoxY = 0;
    int32_t gmptGlyphOriginX = 0;
    int32_t gmptGlyphOriginY = 0;
    int16_t gmCellIncX = 0;
    int16_t gmCellIncY = 0;
};

// A font made for requests on one face at one em height, in one character set: codes are
// that set's character codes (a byte, or lead byte x 256 + trail byte) and are turned into
// Unicode through its code page; the symbol set (2) takes the code as it is.
class CSystemFont {
public:
    // None for an empty face name or when no file gives a face. A face name that the listing
    // does not hold is matched by fontconfig against the character set's languages, as the
    // original platform substitutes a font for an unknown name.
    static std::unique_ptr<CSystemFont> Create(int charset, const std::string& faceName, int emHeight);
    ~CSystemFont();
    CSystemFont(const CSystemFont&) = delete;
    CSystemFont& operator=(const CSystemFont&) = delete;

    const std::string& FaceName() const { return m_faceName; }
    const std::string& File() const { return m_file; }
    int FaceIndex() const { return m_faceIndex; }
    int Charset() const { return m_charset; }
    int EmHeight() const { return m_emHeight; }

    // The glyph index of a code (0, the missing-glyph box, when the face lacks it).
    unsigned GlyphIndexOfCode(uint16_t code) const;
    // The contours of the code's glyph at the font's em height, unhinted; false when the glyph
    // cannot be loaded. A glyph without contours gives true and an empty outline.
    bool GetNativeOutline(uint16_t code, NativeOutline& out) const;
    // The same outline walked into the sink; false when the glyph cannot be loaded, and then
    // what the sink was given is to be dropped.
    bool WalkNativeOutline(uint16_t code, NativeOutlineSink& sink) const;
    // The glyph's metrics; false (and all zero) when the glyph cannot be loaded.
    bool GetGlyphMetrics(uint16_t code, GlyphMetrics& out) const;

private:
    CSystemFont() = default;

    std::string m_faceName;
    std::string m_file;
    int m_faceIndex = 0;
    int m_charset = 0;
    int m_emHeight = 0;
};

// Counts the listings made: a font made before the count changed may stand on a face that is no
// longer listed.
uint64_t SystemFontListGeneration();

// The file and face index that Create would use for the name and set; false when none.
bool FindSystemFontFile(int charset, const std::string& faceName, std::string& file, int& faceIndex);
