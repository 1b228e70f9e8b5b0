/*
 * Reads a TrueType font file straight from disk and turns one character code into an outline path.
 * CTtfFile opens the file, keeps its table directory and checks ranges against the file size.
 * CTtfReader then finds the font's Chinese name record, converts the code if needed, maps it to a
 * glyph index through 'cmap', finds the glyph through 'loca' and decodes it from 'glyf', calling
 * itself for the components of composites. The points gather in one TtfGlyphPoints, in font units,
 * and ToOutline makes cubic curves of them at the end.
 */
#include "text/TtfFont.h"

#include <QApplication>

#include <cmath>
#include <cstring>

#include "model/OutlinePath.h"
#include "platform/ByteIO.h"
#include "platform/CodePage.h"
#include "text/Big5GbTable.h"

namespace {

// Counts every FontBeep call, including those where no sound can be made.
int g_fontBeeps = 0;

// Big-endian fields through the checked reader: a read past the data fails the reader and
// yields zeros, so a record is read whole and tested once.
class BigEndianReader {
public:
    BigEndianReader(const uint8_t* data, size_t size)
        : m_reader(data, size)
    {
    }
    explicit BigEndianReader(const std::vector<uint8_t>& bytes)
        : m_reader(bytes)
    {
    }

    bool Ok() const { return m_reader.Ok(); }
    bool Seek(size_t offset) { return m_reader.Seek(offset); }
    bool Skip(size_t count) { return m_reader.Skip(count); }
    size_t Position() const { return m_reader.Position(); }
    uint8_t U8() { return m_reader.U8(); }
    int8_t I8() { return m_reader.I8(); }
    uint16_t U16()
    {
        // The reader beneath takes the first byte as the low one, so the halves are swapped: bytes
        // 01 02 come in as 0x0201 and leave as 0x0102.
        uint16_t v = m_reader.U16();
        return static_cast<uint16_t>((v >> 8) | (v << 8));
    }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    uint32_t U32()
    {
        // The high half is read in a statement of its own, because C++ does not fix which operand
        // of | is evaluated first.
        uint32_t hi = U16();
        return (hi << 16) | U16();
    }
    bool Bytes(void* out, size_t count) { return m_reader.Bytes(out, count); }

private:
    ByteReader m_reader;
};

constexpr uint32_t kCollectionTag = 0x74746366; // 'ttcf'
constexpr size_t kOffsetTableSize = 12;
constexpr size_t kTableRecordSize = 16;
// The contour count and the four bounds of the glyph, two bytes each. Only the count is used here.
constexpr size_t kGlyphHeaderSize = 10;
// Components nest no deeper than this; a glyph that names itself would otherwise never end.
constexpr int kMaxComponentDepth = 16;
// Contour ends are 16-bit point indices, so a glyph may not grow beyond what they can name.
constexpr size_t kMaxPoints = 0xFFFF;
// Glyphs one request may read, components included: composites that name empty glyphs add no
// points, so without this a few levels of many components would keep the reader busy for ever.
constexpr int kMaxGlyphLoads = 0xFFFF;

// Simple glyph flags.
constexpr uint8_t kOnCurve = 0x01;
constexpr uint8_t kXShort = 0x02;
constexpr uint8_t kYShort = 0x04;
// The byte after such a flag tells how many more points share it.
constexpr uint8_t kRepeat = 0x08;
// This bit has two meanings: with the short bit it makes the delta positive, without it the
// coordinate equals the one before. kYSame works likewise.
constexpr uint8_t kXSame = 0x10;
constexpr uint8_t kYSame = 0x20;

// Composite glyph flags.
constexpr uint16_t kArgsAreWords = 0x0001;
// Set, the two arguments are a signed offset; clear, they are unsigned point numbers to be
// matched.
constexpr uint16_t kArgsAreXYValues = 0x0002;
constexpr uint16_t kHaveScale = 0x0008;
constexpr uint16_t kMoreComponents = 0x0020;
constexpr uint16_t kHaveXYScale = 0x0040;
constexpr uint16_t kHaveTwoByTwo = 0x0080;
constexpr uint16_t kScaledComponentOffset = 0x0800;
constexpr uint16_t kUnscaledComponentOffset = 0x1000;

// 16.16 product rounded half away from zero, as the font's own scaler computes it. The
// factors are a coordinate and a 2.14 value widened to 16.16, so the product fits 64 bits.
int64_t MulFix(int64_t a, int64_t b)
{
    // The shift rounds down, so a negative product gets one less to send its halves away from
    // zero: 3 times 0x8000 (one half) gives 2, and -3 times 0x8000 gives -2.
    int64_t ab = a * b;
    return (ab + 0x8000 - (ab < 0 ? 1 : 0)) >> 16;
}

// Stores a coordinate worked out in 64 bits; false when it does not fit a point's 32 bits, as
// a chain of scaled components can make it grow past any real glyph.
bool StoreCoordinate(int64_t value, int32_t& out)
{
    if (value < INT32_MIN || value > INT32_MAX)
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

FloatPoint Mid(const FloatPoint& a, const FloatPoint& b)
{
    return { (a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f };
}

// Appends the quadratic from a through b to c as a cubic; flag is the end point's.
void AppendQuadratic(
    COutlinePath& path, const FloatPoint& a, const FloatPoint& b, const FloatPoint& c, uint8_t flag)
{
    // Each cubic control point lies two thirds of the way from an end to b. With x values 0, 30
    // and 60 the controls are at 20 and 40 and the curve ends at 60.
    path.AddPoint((a.x + 2.0f * b.x) / 3.0f, (a.y + 2.0f * b.y) / 3.0f, OF_CONTROL);
    path.AddPoint((2.0f * b.x + c.x) / 3.0f, (2.0f * b.y + c.y) / 3.0f, OF_CONTROL);
    path.AddPoint(c.x, c.y, flag);
}

} // namespace

void FontBeep()
{
    ++g_fontBeeps;
    // Beeping needs a QApplication; with a plain QCoreApplication, or none at all, the cast gives
    // null and only the count goes up.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}

int FontBeepCount()
{
    return g_fontBeeps;
}

bool CTtfFile::Open(const std::string& path, int faceIndex)
{
    // Cleared first, so that after a failed open no table of the font opened before can be found.
    m_tables.clear();
    if (!m_file.Open(path, DiskFile::ReadOnly))
        return false;
    m_size = m_file.Length();
    std::vector<uint8_t> bytes;
    if (!ReadAt(0, kOffsetTableSize, bytes))
        return false;
    uint64_t start = 0;
    if (BigEndianReader(bytes).U32() == kCollectionTag) {
        // A collection: a header with the offset of each font's own table directory.
        BigEndianReader header(bytes);
        header.Skip(8);
        uint32_t fontCount = header.U32();
        if (faceIndex < 0 || static_cast<uint32_t>(faceIndex) >= fontCount)
            return false;
        // The offsets follow the 12-byte header, four bytes each, so face 2 has its offset at byte
        // 20.
        if (!ReadAt(kOffsetTableSize + 4 * static_cast<uint64_t>(faceIndex), 4, bytes))
            return false;
        start = BigEndianReader(bytes).U32();
        // This refills bytes with the chosen face's own offset table, so the code below works
        // alike for a single font and a collection. A collection inside a collection is refused.
        if (!ReadAt(start, kOffsetTableSize, bytes) || BigEndianReader(bytes).U32() == kCollectionTag)
            return false;
    } else if (faceIndex != 0) {
        // A file with a single font has face 0 only.
        return false;
    }
    BigEndianReader offsetTable(bytes);
    offsetTable.Skip(4);
    int count = std::min<int>(offsetTable.U16(), kTtfMaxTables);
    if (!ReadAt(start + kOffsetTableSize, count * kTableRecordSize, bytes))
        return false;
    BigEndianReader records(bytes);
    for (int i = 0; i < count; ++i) {
        Record record;
        records.Bytes(record.tag, 4);
        records.Skip(4); // checksum
        // Offsets count from the start of the file, in a collection too, so start is not added.
        record.table.offset = records.U32();
        record.table.length = records.U32();
        m_tables.push_back(record);
    }
    return records.Ok();
}

bool CTtfFile::ReadAt(uint64_t offset, size_t size, std::vector<uint8_t>& out)
{
    out.clear();
    // Comparing size with what remains after offset avoids a sum that could wrap round. A refused
    // range leaves out empty.
    if (!m_file.IsOpen() || offset > m_size || size > m_size - offset)
        return false;
    out.resize(size);
    return m_file.Seek(offset) && m_file.ReadExact(out.data(), size);
}

bool CTtfFile::FindTable(const char* tag, TtfTable& out) const
{
    for (const Record& record : m_tables) {
        if (std::memcmp(record.tag, tag, 4) != 0)
            continue;
        // The first record with the tag decides. If it reaches past the end of the file, the table
        // counts as missing and no later record is tried.
        if (record.table.offset > m_size || record.table.length > m_size - record.table.offset)
            return false;
        out = record.table;
        return true;
    }
    return false;
}

// Returns null when the file, a needed table or the glyph cannot be used, or when the glyph has no
// outline, as for a space. The metrics are filled before the character is looked up, so they may
// be set even when the result is null.
std::unique_ptr<COutlinePath> CTtfReader::GetGlyphOutline(
    const std::string& fileName, uint16_t code, uint8_t charset, TtfGlyphMetrics* metrics, int faceIndex)
{
    CTtfFile file;
    if (!file.Open(fileName, faceIndex))
        return nullptr;
    TtfTable glyf;
    if (!GetGlyfOffset(file, glyf))
        return nullptr;
    std::string name;
    TtfNameRecord record;
    // A font without a Chinese name is not an error: the code is then neither converted nor taken
    // through a code page, but looked up as it stands.
    bool named = ReadNameTable(file, name, record);
    GlyphSource source;
    TtfHead head;
    if (!PrepareGlyphSource(file, source, &head))
        return nullptr;
    if (metrics)
        *metrics = head.metrics;

    // Chinese text of the other set is turned into the set the font is named in.
    if (named && g_Big5GbTable) {
        if (charset == GB2312_CHARSET && record.languageId == kTtfLanguageTaiwan)
            code = g_Big5GbTable->GbToBig5(code);
        else if (charset == CHINESEBIG5_CHARSET && record.languageId == kTtfLanguagePrc)
            code = g_Big5GbTable->Big5ToGb(code);
    }
    // An index of 0 does not stop the work: a character the font lacks gets the outline of glyph
    // 0, the missing-glyph shape.
    uint16_t index = MapChar(file, code, named ? &record : nullptr);
    TtfGlyphPoints points;
    int loads = kMaxGlyphLoads;
    if (LoadGlyphAt(file, source, index, 0, loads, points) != GlyphResult::Loaded)
        return nullptr;
    return ToOutline(points);
}

bool CTtfReader::ReadNameTable(
    const std::string& fileName, std::string& name, TtfNameRecord& record, int faceIndex)
{
    CTtfFile file;
    name.clear();
    return file.Open(fileName, faceIndex) && ReadNameTable(file, name, record);
}

bool CTtfReader::GetGlyfOffset(const CTtfFile& file, TtfTable& glyf)
{
    return file.FindTable("glyf", glyf);
}

// Looks for full names (name 4) of the Windows platform (3) in either of the two Chinese
// languages. When several match, the last one wins, and its language and encoding decide later how
// codes are converted.
bool CTtfReader::ReadNameTable(CTtfFile& file, std::string& name, TtfNameRecord& record)
{
    name.clear();
    TtfTable table;
    std::vector<uint8_t> bytes;
    if (!file.FindTable("name", table) || !file.ReadAt(table.offset, table.length, bytes))
        return false;
    BigEndianReader reader(bytes);
    reader.Skip(2); // format
    uint16_t count = reader.U16();
    uint16_t storage = reader.U16();
    bool found = false;
    for (uint16_t i = 0; i < count && reader.Ok(); ++i) {
        TtfNameRecord candidate;
        candidate.platformId = reader.U16();
        candidate.encodingId = reader.U16();
        candidate.languageId = reader.U16();
        uint16_t nameId = reader.U16();
        candidate.length = reader.U16();
        uint16_t offset = reader.U16();
        if (!reader.Ok())
            break;
        if (candidate.platformId != 3 || nameId != 4
            || (candidate.languageId != kTtfLanguagePrc && candidate.languageId != kTtfLanguageTaiwan))
            continue;
        // Strings are placed from the start of the storage area. One that runs past the table is
        // passed over, and the search goes on.
        size_t at = static_cast<size_t>(storage) + offset;
        if (at > bytes.size() || candidate.length > bytes.size() - at)
            continue;
        record = candidate;
        // The bytes are copied as the font stores them, without conversion, and cut at 78. The
        // record keeps the full length.
        name.assign(reinterpret_cast<const char*>(bytes.data() + at), std::min<size_t>(candidate.length, 78));
        found = true;
    }
    return found;
}

bool CTtfReader::ReadHead(CTtfFile& file, TtfHead& head)
{
    TtfTable table;
    std::vector<uint8_t> bytes;
    if (!file.FindTable("head", table) || table.length < 54 || !file.ReadAt(table.offset, 54, bytes))
        return false;
    BigEndianReader reader(bytes);
    // The em size is at byte 18, the bounds start at 36 and the 'loca' format is at 50; the fields
    // between are not needed. The em is read as signed, so a value above 32767 turns negative and
    // is refused below.
    reader.Seek(18);
    head.metrics.unitsPerEm = reader.I16();
    reader.Seek(36);
    head.metrics.xMin = reader.I16();
    head.metrics.yMin = reader.I16();
    head.metrics.xMax = reader.I16();
    head.metrics.yMax = reader.I16();
    reader.Seek(50);
    head.indexToLocFormat = reader.I16();
    // The em divides every scale made from it.
    return reader.Ok() && head.metrics.unitsPerEm > 0
        && (head.indexToLocFormat == 0 || head.indexToLocFormat == 1);
}

bool CTtfReader::ReadMaxp(CTtfFile& file, uint16_t& glyphCount)
{
    TtfTable table;
    std::vector<uint8_t> bytes;
    if (!file.FindTable("maxp", table) || table.length < 6 || !file.ReadAt(table.offset, 6, bytes))
        return false;
    BigEndianReader reader(bytes);
    // The version comes first; the glyph count follows it in both forms of the table, so six bytes
    // are enough.
    reader.Skip(4);
    glyphCount = reader.U16();
    return reader.Ok();
}

bool CTtfReader::ReadLoca(const CTtfFile& file, TtfTable& loca)
{
    return file.FindTable("loca", loca);
}

// Gives the glyph index, or 0 when the character is not found or the table cannot be read. The
// first subtable of format 4 or 2 settles the answer, whatever its platform; later ones are not
// tried when it lacks the character.
uint16_t CTtfReader::MapChar(CTtfFile& file, uint16_t code, const TtfNameRecord* record)
{
    uint32_t ch = code;
    // Encoding 1 means the font's map is keyed by Unicode, so the double-byte code goes through
    // code page 950 or 936 first. With other encodings the code itself is the key.
    if (record && record->encodingId == 1) {
        unsigned codePage = record->languageId == kTtfLanguageTaiwan ? 950 : 936;
        ch = CharCodeToUnicode(codePage, code);
        // The formats read below have 16-bit keys, so a character beyond 0xFFFF cannot be in them.
        if (ch == 0 || ch > 0xFFFF)
            return 0;
    }
    TtfTable table;
    std::vector<uint8_t> cmap;
    if (!file.FindTable("cmap", table) || !file.ReadAt(table.offset, table.length, cmap))
        return 0;
    BigEndianReader header(cmap);
    header.Skip(2);
    uint16_t count = header.U16();
    for (uint16_t i = 0; i < count && header.Ok(); ++i) {
        header.Skip(4); // platform and encoding
        uint32_t offset = header.U32();
        if (!header.Ok() || offset >= cmap.size())
            break;
        BigEndianReader sub(cmap.data() + offset, cmap.size() - offset);
        uint16_t format = sub.U16();
        if (format == 4) {
            // Segments up to the table's end; the length field of big tables is often wrong.
            sub.Skip(4);
            // The field holds twice the number of segments.
            uint16_t segments = sub.U16() / 2;
            size_t ends = 14;
            // Four parallel arrays of 16-bit values, with two unused bytes after the first: 3
            // segments put the ends at 14, the starts at 22, the deltas at 28 and the range
            // offsets at 34.
            size_t starts = ends + 2 * segments + 2;
            size_t deltas = starts + 2 * segments;
            size_t ranges = deltas + 2 * segments;
            for (uint16_t s = 0; s < segments; ++s) {
                sub.Seek(ends + 2 * s);
                uint16_t end = sub.U16();
                if (!sub.Ok())
                    return 0;
                // Segments are sorted by end, so the first one that does not end before the
                // character is the only one that can hold it.
                if (end < ch) {
                    if (end == 0xFFFF)
                        return 0;
                    continue;
                }
                sub.Seek(starts + 2 * s);
                uint16_t start = sub.U16();
                sub.Seek(deltas + 2 * s);
                uint16_t delta = sub.U16();
                sub.Seek(ranges + 2 * s);
                uint16_t rangeOffset = sub.U16();
                // A start above the character means it falls in the gap between two segments.
                if (!sub.Ok() || start > ch)
                    return 0;
                // The sum is cut to 16 bits, which lets a delta act as a negative number: 0x41
                // with delta 0xFFE4 gives glyph 0x25.
                if (rangeOffset == 0)
                    return static_cast<uint16_t>(ch + delta);
                // The range offset counts from its own field. With that field at 36, an offset of
                // 4 and a character 3 past the start, the glyph is at 36 + 4 + 6 = 46.
                sub.Seek(ranges + 2 * s + rangeOffset + 2 * (ch - start));
                uint16_t glyph = sub.U16();
                // A stored 0 means no glyph and must stay 0, so the delta is added only to other
                // values.
                return sub.Ok() && glyph ? static_cast<uint16_t>(glyph + delta) : 0;
            }
            return 0;
        }
        if (format == 2) {
            // High-byte mapping: a key per first byte names the sub-header of its second byte.
            constexpr size_t keys = 6;
            // The 256 keys of two bytes each take 512 bytes, which puts the first sub-header at
            // 518.
            constexpr size_t subHeaders = keys + 512;
            uint8_t high = static_cast<uint8_t>(ch >> 8);
            uint8_t low = static_cast<uint8_t>(ch);
            size_t subHeader = subHeaders;
            // A single byte uses the first sub-header, and only when its own key is 0.
            if (high == 0) {
                sub.Seek(keys + 2 * low);
                if (sub.U16() != 0)
                    return 0; // a lead byte alone is no character
            } else {
                sub.Seek(keys + 2 * high);
                // A key is the byte distance from the first sub-header, eight bytes each: key 16
                // leads to the one at 534. Key 0 marks a byte that does not start a pair.
                uint16_t key = sub.U16() & ~7u;
                if (key == 0)
                    return 0;
                subHeader += key;
            }
            sub.Seek(subHeader);
            uint16_t first = sub.U16();
            uint16_t entries = sub.U16();
            int16_t delta = sub.I16();
            size_t rangeAt = sub.Position();
            uint16_t rangeOffset = sub.U16();
            if (!sub.Ok() || low < first || low - first >= entries || rangeOffset == 0)
                return 0;
            // As in format 4, the offset counts from its own field. A second byte 0xA5 with first
            // 0xA1 is entry 4, eight bytes further on.
            sub.Seek(rangeAt + rangeOffset + 2 * static_cast<size_t>(low - first));
            uint16_t glyph = sub.U16();
            return sub.Ok() && glyph ? static_cast<uint16_t>(glyph + delta) : 0;
        }
    }
    return 0;
}

bool CTtfReader::PrepareGlyphSource(CTtfFile& file, GlyphSource& source, TtfHead* head)
{
    TtfHead localHead;
    // The caller's head is filled when there is one; otherwise a local one serves just to get the
    // 'loca' format.
    TtfHead& h = head ? *head : localHead;
    if (!GetGlyfOffset(file, source.glyf) || !ReadHead(file, h) || !ReadMaxp(file, source.glyphCount)
        || !ReadLoca(file, source.loca))
        return false;
    source.indexToLocFormat = h.indexToLocFormat;
    return true;
}

bool CTtfReader::LoadGlyph(CTtfFile& file, uint16_t index, TtfGlyphPoints& out)
{
    GlyphSource source;
    int loads = kMaxGlyphLoads;
    return PrepareGlyphSource(file, source, nullptr)
        && LoadGlyphAt(file, source, index, 0, loads, out) == GlyphResult::Loaded;
}

// Appends the glyph's points to out, behind those already there. Empty means there is nothing to
// draw, which a composite accepts. Damaged ends the whole request and may leave out partly filled,
// so its points must not be used then. The loads counter is shared by all levels of the recursion.
CTtfReader::GlyphResult CTtfReader::LoadGlyphAt(
    CTtfFile& file, const GlyphSource& source, uint16_t index, int depth, int& loads, TtfGlyphPoints& out)
{
    // Index n names the entries n and n + 1 of 'loca', so the glyph count itself is past the end.
    if (index >= source.glyphCount || depth > kMaxComponentDepth || --loads < 0)
        return GlyphResult::Damaged;
    size_t entrySize = source.indexToLocFormat == 0 ? 2 : 4;
    // Both entries must lie inside the table: glyph 5 with two-byte entries uses bytes 10 to 13,
    // so 14 bytes are needed.
    if ((static_cast<size_t>(index) + 2) * entrySize > source.loca.length)
        return GlyphResult::Damaged;
    std::vector<uint8_t> bytes;
    if (!file.ReadAt(source.loca.offset + index * entrySize, 2 * entrySize, bytes))
        return GlyphResult::Damaged;
    BigEndianReader loca(bytes);
    // The short format stores half the offset, so 0x0123 stands for 0x0246. The start is read
    // before the end, as both come from the same reader.
    uint64_t start = entrySize == 2 ? 2u * loca.U16() : loca.U32();
    uint64_t end = entrySize == 2 ? 2u * loca.U16() : loca.U32();
    if (end < start || end > source.glyf.length)
        return GlyphResult::Damaged;
    if (end == start)
        return GlyphResult::Empty;
    if (!file.ReadAt(source.glyf.offset + start, end - start, bytes) || bytes.size() < kGlyphHeaderSize)
        return GlyphResult::Damaged;
    int16_t contours = BigEndianReader(bytes).I16();
    if (contours == 0)
        return GlyphResult::Empty;
    if (contours > 0) {
        if (contours > kTtfMaxContours)
            return GlyphResult::Damaged;
        TtfGlyphPoints simple;
        if (!DecodeSimpleGlyph(
                bytes.data() + kGlyphHeaderSize, bytes.size() - kGlyphHeaderSize, contours, simple))
            return GlyphResult::Damaged;
        if (simple.x.size() + out.x.size() > kMaxPoints)
            return GlyphResult::Damaged;
        // Contour ends count from the glyph's own first point and are moved to their place in out:
        // with 12 points already there, end 5 becomes 17.
        uint16_t base = static_cast<uint16_t>(out.x.size());
        for (uint16_t contourEnd : simple.contourEnds)
            out.contourEnds.push_back(static_cast<uint16_t>(base + contourEnd));
        out.x.insert(out.x.end(), simple.x.begin(), simple.x.end());
        out.y.insert(out.y.end(), simple.y.begin(), simple.y.end());
        out.onCurve.insert(out.onCurve.end(), simple.onCurve.begin(), simple.onCurve.end());
        return GlyphResult::Loaded;
    }

    // A composite: each component is another glyph, transformed and moved into place.
    BigEndianReader reader(bytes.data() + kGlyphHeaderSize, bytes.size() - kGlyphHeaderSize);
    // Points before this belong to glyphs outside this composite. Point matching counts from here,
    // and a composite that adds nothing beyond it is empty.
    size_t compositeStart = out.x.size();
    uint16_t flags = 0;
    do {
        flags = reader.U16();
        uint16_t component = reader.U16();
        int32_t arg1, arg2;
        if (flags & kArgsAreWords) {
            arg1 = (flags & kArgsAreXYValues) ? reader.I16() : reader.U16();
            arg2 = (flags & kArgsAreXYValues) ? reader.I16() : reader.U16();
        } else {
            arg1 = (flags & kArgsAreXYValues) ? reader.I8() : reader.U8();
            arg2 = (flags & kArgsAreXYValues) ? reader.I8() : reader.U8();
        }
        // The 2.14 matrix in 16.16: xx and yy scale, yx and xy mix the axes.
        int32_t xx = 0x10000, yx = 0, xy = 0, yy = 0x10000;
        bool scaled = true;
        if (flags & kHaveScale) {
            // Four times a 2.14 value is the same number in 16.16: 0x4000, which is 1, becomes
            // 0x10000.
            xx = yy = reader.I16() * 4;
        } else if (flags & kHaveXYScale) {
            xx = reader.I16() * 4;
            yy = reader.I16() * 4;
        } else if (flags & kHaveTwoByTwo) {
            xx = reader.I16() * 4;
            yx = reader.I16() * 4;
            xy = reader.I16() * 4;
            yy = reader.I16() * 4;
        } else {
            scaled = false;
        }
        // One test covers the whole component record, before its zeros could pass for a glyph
        // index or a transform.
        if (!reader.Ok())
            return GlyphResult::Damaged;
        size_t base = out.x.size();
        GlyphResult result = LoadGlyphAt(file, source, component, depth + 1, loads, out);
        if (result == GlyphResult::Damaged)
            return result;
        // In a do-while loop, continue goes to the condition, so the components after an empty one
        // are still read.
        if (result == GlyphResult::Empty)
            continue;
        if (scaled) {
            for (size_t i = base; i < out.x.size(); ++i) {
                // Both coordinates are copied first, because the new x is stored before the new y
                // is worked out from the old x.
                const int64_t x = out.x[i], y = out.y[i];
                if (!StoreCoordinate(MulFix(x, xx) + MulFix(y, xy), out.x[i])
                    || !StoreCoordinate(MulFix(x, yx) + MulFix(y, yy), out.y[i]))
                    return GlyphResult::Damaged;
            }
        }
        int64_t dx, dy;
        if (flags & kArgsAreXYValues) {
            dx = arg1;
            dy = arg2;
            // The offset is scaled only when the font asks for it and the opposite flag is clear;
            // with neither flag, or both, it is used as it is.
            if (scaled && (flags & kScaledComponentOffset) && !(flags & kUnscaledComponentOffset)) {
                // The length of the matrix pair is the scale of the axis: with xx at 0x8000 and xy
                // at 0, an offset of 100 becomes 50.
                dx = MulFix(dx, std::lround(std::hypot(double(xx), double(xy))));
                dy = MulFix(dy, std::lround(std::hypot(double(yy), double(yx))));
            }
        } else {
            // Point matching: the component's point arg2 goes onto the glyph's point arg1.
            size_t parent = compositeStart + static_cast<size_t>(arg1);
            size_t child = base + static_cast<size_t>(arg2);
            // The parent point must come from components placed earlier and the child point from
            // this one, so a first component cannot be placed by matching.
            if (parent >= base || child >= out.x.size())
                return GlyphResult::Damaged;
            // Taken after scaling, the difference brings the two points together: a parent at 300
            // and a child at 120 give a shift of 180.
            dx = static_cast<int64_t>(out.x[parent]) - out.x[child];
            dy = static_cast<int64_t>(out.y[parent]) - out.y[child];
        }
        for (size_t i = base; i < out.x.size(); ++i) {
            if (!StoreCoordinate(out.x[i] + dx, out.x[i]) || !StoreCoordinate(out.y[i] + dy, out.y[i]))
                return GlyphResult::Damaged;
        }
    } while (flags & kMoreComponents);
    return out.x.size() > compositeStart ? GlyphResult::Loaded : GlyphResult::Empty;
}

// Expects the data after the glyph header: contour ends, instructions, flags, then all x and all y
// values. Whatever out held before is replaced, and on false its content is incomplete.
bool CTtfReader::DecodeSimpleGlyph(const uint8_t* data, size_t size, int contourCount, TtfGlyphPoints& out)
{
    out = TtfGlyphPoints {};
    if (contourCount < 1 || contourCount > kTtfMaxContours)
        return false;
    BigEndianReader reader(data, size);
    for (int i = 0; i < contourCount; ++i) {
        uint16_t contourEnd = reader.U16();
        if (!reader.Ok())
            return false;
        // An end equal to the one before passes; it makes an empty contour, which ToOutline leaves
        // out.
        if (!out.contourEnds.empty() && contourEnd < out.contourEnds.back()) {
            // End points going backwards: the contours before are used, the rest dropped.
            for (int beep = 0; beep < 4; ++beep)
                FontBeep();
            // The remaining ends must be stepped over, or the instruction length would be read
            // from among them: of 5 contours, a bad third one leaves 2 ends, or 4 bytes.
            reader.Skip(2 * static_cast<size_t>(contourCount - i - 1));
            break;
        }
        out.contourEnds.push_back(contourEnd);
    }
    // The ends never go down, so the last one is the highest point index.
    size_t pointCount = static_cast<size_t>(out.contourEnds.back()) + 1;
    uint16_t instructions = reader.U16();
    reader.Skip(instructions);

    std::vector<uint8_t> flags;
    flags.reserve(pointCount);
    while (flags.size() < pointCount && reader.Ok()) {
        uint8_t flag = reader.U8();
        flags.push_back(flag);
        if (flag & kRepeat) {
            // The count is of further copies: a repeat of 3 makes 4 points with this flag.
            size_t repeat = reader.U8();
            // A repeat past the point count would describe points that do not exist.
            if (repeat > pointCount - flags.size())
                return false;
            flags.insert(flags.end(), repeat, flag);
        }
    }
    if (!reader.Ok())
        return false;

    // Turns the stored differences into absolute coordinates. A short difference is an unsigned
    // byte with its sign in sameBit, so byte 20 without that bit moves by -20. Without the short
    // bit, a set sameBit stores nothing and the value stays; otherwise a signed word follows.
    auto readAxis = [&](std::vector<int32_t>& values, uint8_t shortBit, uint8_t sameBit) {
        int32_t value = 0;
        values.reserve(pointCount);
        for (uint8_t flag : flags) {
            if (flag & shortBit) {
                int32_t delta = reader.U8();
                value += (flag & sameBit) ? delta : -delta;
            } else if (!(flag & sameBit)) {
                value += reader.I16();
            }
            values.push_back(value);
        }
    };
    // Both calls advance the same reader, so x must be read in full before y.
    readAxis(out.x, kXShort, kXSame);
    readAxis(out.y, kYShort, kYSame);
    if (!reader.Ok())
        return false;
    out.onCurve.reserve(pointCount);
    for (uint8_t flag : flags)
        out.onCurve.push_back(flag & kOnCurve);
    return true;
}

std::unique_ptr<COutlinePath> CTtfReader::ToOutline(const TtfGlyphPoints& points)
{
    auto path = std::make_unique<COutlinePath>();
    // The shortest array limits the indices, so that no contour end can lead past one of them.
    size_t count = std::min({ points.x.size(), points.y.size(), points.onCurve.size() });
    size_t first = 0;
    bool any = false;
    for (uint16_t contourEnd : points.contourEnds) {
        size_t last = contourEnd;
        // A contour that reaches past the points ends the conversion; those already added are
        // kept.
        if (last >= count)
            break;
        if (last < first) // an empty contour
            continue;
        auto at = [&](size_t i) {
            return FloatPoint { static_cast<float>(points.x[i]), static_cast<float>(points.y[i]) };
        };
        // The subpath starts on the curve: at the first point, or, when that is a control
        // point, at the last point or the middle of the two.
        FloatPoint start = at(first);
        size_t from = first + 1;
        size_t to = last;
        if (!points.onCurve[first]) {
            if (points.onCurve[last]) {
                start = at(last);
                // The last point already serves as the start and must not be drawn again. It
                // differs from the first, so last is at least 1 and the subtraction cannot wrap.
                to = last - 1;
            } else {
                start = Mid(at(first), at(last));
            }
            from = first;
        }
        path->AddPoint(start.x, start.y, OF_MOVE);
        any = true;
        FloatPoint current = start;
        bool closed = false;
        // A contour of a single on-curve point leaves from above to, so it gets only its move and
        // its closing point.
        for (size_t i = from; i <= to && from <= to; ++i) {
            FloatPoint point = at(i);
            if (points.onCurve[i]) {
                path->AddPoint(point.x, point.y, OF_ONCURVE);
                current = point;
                continue;
            }
            FloatPoint end;
            uint8_t flag = OF_ONCURVE;
            // A control point at the end of the contour curves back to the start, and that curve's
            // end point closes the subpath.
            if (i == to) {
                end = start;
                flag = OF_CLOSE_POINT;
                closed = true;
            } else if (points.onCurve[i + 1]) {
                // Stepping i here uses up the on-curve point, which would otherwise be added a
                // second time as a line.
                end = at(++i);
            } else {
                // Between two control points in a row the format implies an on-curve point
                // halfway: (10, 0) and (20, 10) give (15, 5).
                end = Mid(point, at(i + 1));
            }
            AppendQuadratic(*path, current, point, end, flag);
            current = end;
        }
        // When the contour ends on the curve, a straight line back to the start closes it.
        if (!closed)
            path->AddPoint(start.x, start.y, OF_CLOSE_POINT);
        first = last + 1;
    }
    // Null rather than an empty path when no contour could be drawn, so callers have a single case
    // to test.
    if (!any)
        return nullptr;
    path->AddEnd();
    return path;
}
