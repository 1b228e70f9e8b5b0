#pragma once
// The program's own reader of TrueType font files (font type 1): it takes one glyph's outline
// straight out of a .TTF file, or out of one font of a .TTC collection, without the system's
// font machinery. Every field is big-endian and read field by field; every count, offset and
// length from the file is checked against the table and the file it lies in, so a damaged
// font gives no outline rather than a read past its data.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileStream.h"

class COutlinePath;

// Five values of the 'head' table handed back with a glyph.
struct TtfGlyphMetrics {
    int16_t unitsPerEm = 0;
    int16_t xMin = 0;
    int16_t yMin = 0;
    int16_t xMax = 0;
    int16_t yMax = 0;
};

// A name record of the 'name' table.
struct TtfNameRecord {
    uint16_t platformId = 0;
    uint16_t encodingId = 0;
    uint16_t languageId = 0;
    uint16_t length = 0;
};

// Where a table lies in the file.
struct TtfTable {
    uint32_t offset = 0;
    uint32_t length = 0;
};

// What the 'head' table says about the font.
struct TtfHead {
    TtfGlyphMetrics metrics;
    int16_t indexToLocFormat = 0;
};

// A glyph as the 'glyf' table holds it: the last point of each contour and the points in
// font units with their on-curve bits. Composite glyphs come out with their components placed.
struct TtfGlyphPoints {
    std::vector<uint16_t> contourEnds;
    std::vector<int32_t> x;
    std::vector<int32_t> y;
    std::vector<uint8_t> onCurve;
};

// Language ids of the Chinese name records the reader looks for.
constexpr uint16_t kTtfLanguagePrc = 0x804;
constexpr uint16_t kTtfLanguageTaiwan = 0x404;
// The reader looks at no more than this many table records.
constexpr int kTtfMaxTables = 40;
// Contour counts above this are refused.
constexpr int kTtfMaxContours = 999;

// An open font file and its table directory. A collection's font is chosen by index.
class CTtfFile {
public:
    // False when the file cannot be opened, its directory is short or the collection has no
    // such font (or a font offset outside the file).
    bool Open(const std::string& path, int faceIndex = 0);
    uint64_t Size() const { return m_size; }
    // The bytes at offset; false when they do not all lie inside the file.
    bool ReadAt(uint64_t offset, size_t size, std::vector<uint8_t>& out);
    // The table of that tag among the first 40 records; false when it is absent or does not
    // lie inside the file.
    bool FindTable(const char* tag, TtfTable& out) const;

private:
    DiskFile m_file;
    uint64_t m_size = 0;
    struct Record {
        char tag[4];
        TtfTable table;
    };
    std::vector<Record> m_tables;
};

class CTtfReader {
public:
    // The outline of a character in font units (y up), or null. charset is the character set
    // of the code: GB2312 text in a font named in Taiwan's language is turned into BIG5, BIG5
    // text in a font named in the PRC's language into GB2312. The 'head' values go to metrics.
    std::unique_ptr<COutlinePath> GetGlyphOutline(const std::string& fileName, uint16_t code, uint8_t charset,
        TtfGlyphMetrics* metrics, int faceIndex = 0);
    // The last full-name record (name id 4) of platform 3 in language 2052 or 1028: its bytes
    // as stored (at most 78) and the record. False when there is none.
    bool ReadNameTable(
        const std::string& fileName, std::string& name, TtfNameRecord& record, int faceIndex = 0);

    // The steps of GetGlyphOutline.
    bool GetGlyfOffset(const CTtfFile& file, TtfTable& glyf);
    bool ReadNameTable(CTtfFile& file, std::string& name, TtfNameRecord& record);
    // False for a missing or short table, a zero em or an unknown 'loca' format.
    bool ReadHead(CTtfFile& file, TtfHead& head);
    bool ReadMaxp(CTtfFile& file, uint16_t& glyphCount);
    bool ReadLoca(const CTtfFile& file, TtfTable& loca);
    // The glyph index of a code (0 when none): with a Unicode name record the code is turned
    // into Unicode through the code page of the record's language first.
    uint16_t MapChar(CTtfFile& file, uint16_t code, const TtfNameRecord* record);
    // The glyph's points; false for an index past the glyph count, an empty glyph, or any
    // damage. Composite glyphs are assembled from their components.
    bool LoadGlyph(CTtfFile& file, uint16_t index, TtfGlyphPoints& out);
    // A simple glyph's data after its 10-byte header; false when it is damaged.
    bool DecodeSimpleGlyph(const uint8_t* data, size_t size, int contourCount, TtfGlyphPoints& out);
    // The outline of the points: lines for on-curve points, each quadratic as a cubic, every
    // contour closed at its start; null when there is no contour.
    std::unique_ptr<COutlinePath> ToOutline(const TtfGlyphPoints& points);

private:
    // The font's directory values that LoadGlyph works from.
    struct GlyphSource {
        TtfTable glyf;
        TtfTable loca;
        uint16_t glyphCount = 0;
        int16_t indexToLocFormat = 0;
    };
    enum class GlyphResult { Loaded, Empty, Damaged };
    bool PrepareGlyphSource(CTtfFile& file, GlyphSource& source, TtfHead* head);
    // loads counts down the glyphs one request may still read, components included.
    GlyphResult LoadGlyphAt(CTtfFile& file, const GlyphSource& source, uint16_t index, int depth, int& loads,
        TtfGlyphPoints& out);
};

// Font readers sound the default beep for what they cannot give; tests count the beeps.
void FontBeep();
int FontBeepCount();
