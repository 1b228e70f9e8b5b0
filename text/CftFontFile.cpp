/*
 * Converts the fixed-layout header of a font file to and from a CftHeader, and assembles a
 * complete file in memory. A glyph is found by turning its code into an index position and that
 * position into an XOR key, so reader and writer must share IndexPosition and CftIndexKey or the
 * stored offsets decode wrongly. CCftFileWriter fixes its index size when constructed, turns added
 * records into index entries, and finally joins header, index and records in the order those
 * offsets assume.
 */
#include "text/CftFontFile.h"

#include "platform/ByteIO.h"
#include "platform/MovableMemory.h"

namespace {

// The index key is this constant divided, as signed 32-bit integers, by the position plus the
// addend; the third name is lowered by the name shift.
constexpr int32_t kIndexKeyConstant = 0x6B8B4567;
constexpr int32_t kIndexKeyAddend = 3;
constexpr uint8_t kNameShift = 0x1F;

std::string NameField(ByteReader& in)
{
    // A name that fills its field is cut so that it ends within the field.
    std::string name = in.FixedString(kCftNameSize);
    if (name.size() > kCftNameSize - 1)
        name.resize(kCftNameSize - 1);
    return name;
}

} // namespace

uint32_t CftHeader::IndexCount() const
{
    // Both ends are inclusive: rows 0xB0 to 0xF7 and columns 0xA1 to 0xFE give 72 x 94 = 6768
    // entries.
    if (lastRow < firstRow || lastColumn < firstColumn)
        return 0;
    return static_cast<uint32_t>(lastRow - firstRow + 1)
        * static_cast<uint32_t>(lastColumn - firstColumn + 1);
}

int CftHeader::IndexPosition(uint16_t code) const
{
    const int row = code >> 8;
    const int column = code & 0xFF;
    if (row < firstRow || row > lastRow || column < firstColumn || column > lastColumn)
        return -1;
    // Entries run row by row. With those same ranges, code 0xB1A2 is row 1, column 1, so its
    // position is 1 x 94 + 1 = 95.
    return (row - firstRow) * (lastColumn - firstColumn + 1) + (column - firstColumn);
}

bool CftHeader::FitsFile(uint64_t fileLength) const
{
    const uint32_t count = IndexCount();
    // The sum is taken in 64 bits so that a large index offset cannot wrap round and seem to fit.
    return count > 0 && uint64_t { indexOffset } + uint64_t { count } * 4 <= fileLength;
}

bool ParseCftHeader(const uint8_t* bytes, size_t size, CftHeader& header)
{
    // Resetting first means a failed parse leaves no values from an earlier header.
    header = CftHeader();
    ByteReader in(bytes, size);
    if (size >= 2 && bytes[0] == 'Q' && bytes[1] == 'V') {
        if (size < kCftOldHeaderSize)
            return false;
        in.Seek(16);
        header.englishName = NameField(in);
        header.chineseName = header.englishName;
        header.thirdName = header.englishName;
        header.resolution = in.U16();
        header.firstRow = in.U8();
        header.lastRow = in.U8();
        header.firstColumn = in.U8();
        header.lastColumn = in.U8();
        header.xOffset = in.I16();
        header.yOffset = in.I16();
        header.magic = "QCFT";
        header.version = 5.4f;
        header.headerSize = kCftOldHeaderSize;
        header.indexOffset = kCftOldHeaderSize;
        return in.Ok();
    }
    if (size < kCftHeaderSize)
        return false;
    header.magic = in.FixedString(6);
    // Six bytes are read but five kept, so the magic can be written back with its NUL.
    if (header.magic.size() > 5)
        header.magic.resize(5);
    header.langId = in.U16();
    header.version = in.F32();
    header.headerSize = in.U32();
    header.chineseName = NameField(in);
    header.englishName = NameField(in);
    header.thirdName = NameField(in);
    header.indexOffset = in.U32();
    header.resolution = in.U16();
    header.firstRow = in.U8();
    header.lastRow = in.U8();
    header.firstColumn = in.U8();
    header.lastColumn = in.U8();
    header.xOffset = in.I16();
    header.yOffset = in.I16();
    return in.Ok();
}

void WriteCftHeader(ByteWriter& out, const CftHeader& header)
{
    // Order and widths must mirror ParseCftHeader; the fields take 126 bytes and the zeros bring
    // them to 144, where the index starts.
    out.FixedString(header.magic.substr(0, 5), 6);
    out.U16(header.langId);
    out.F32(header.version);
    out.U32(header.headerSize);
    out.FixedString(header.chineseName, kCftNameSize);
    out.FixedString(header.englishName, kCftNameSize);
    out.FixedString(header.thirdName, kCftNameSize);
    out.U32(header.indexOffset);
    out.U16(header.resolution);
    out.U8(header.firstRow);
    out.U8(header.lastRow);
    out.U8(header.firstColumn);
    out.U8(header.lastColumn);
    out.I16(header.xOffset);
    out.I16(header.yOffset);
    out.Zeros(18);
}

uint32_t CftIndexKey(uint32_t position)
{
    // Positions stay below 65536, so the divisor is never zero and the key is positive. Position 0
    // gives 0x6B8B4567 / 3 = 0x23D91722.
    return static_cast<uint32_t>(kIndexKeyConstant / (static_cast<int32_t>(position) + kIndexKeyAddend));
}

std::string ScrambleCftName(const std::string& name)
{
    std::string stored;
    for (char c : name) {
        if (c == 0)
            break;
        // The arithmetic wraps in eight bits: 'A' (0x41) becomes 0x22, and 0x05 becomes 0xE6,
        // which RestoreCftName wraps back to 0x05.
        const char lowered = static_cast<char>(static_cast<uint8_t>(c) - kNameShift);
        if (lowered == 0)
            break;
        stored += lowered;
    }
    return stored;
}

std::string RestoreCftName(const std::string& stored)
{
    std::string name;
    for (char c : stored) {
        if (c == 0)
            break;
        name += static_cast<char>(static_cast<uint8_t>(c) + kNameShift);
    }
    return name;
}

CCftFileWriter::CCftFileWriter(const CftHeader& header)
    : m_Header(header)
{
    m_Header.headerSize = kCftHeaderSize;
    m_Header.indexOffset = kCftHeaderSize;
    // Codes that are not added later keep this value. Backward ranges leave the index empty, and
    // IndexPosition then refuses every code.
    m_Index.assign(m_Header.IndexCount(), kCftNotWritten);
}

bool CCftFileWriter::AddGlyph(uint16_t code, const uint8_t* record, size_t size)
{
    const int position = m_Header.IndexPosition(code);
    if (position < 0 || !record || size == 0)
        return false;
    // Offsets count from the start of the file: with 6768 entries the first record lies at 144 +
    // 27072 = 27216.
    const uint64_t start = kCftHeaderSize + uint64_t { m_Index.size() } * 4;
    const uint32_t key = CftIndexKey(static_cast<uint32_t>(position));
    // An offset equal to the key (or to its complement) would read back as "not written" (or
    // "no glyph"); one byte of padding moves the record off it.
    uint32_t offset = static_cast<uint32_t>(start + m_Records.size());
    while ((offset ^ key) == kCftNotWritten || (offset ^ key) == kCftNoGlyph) {
        m_Records.push_back(0);
        ++offset;
    }
    m_Records.insert(m_Records.end(), record, record + size);
    // Adding a code again redirects its entry to the new record; the earlier bytes stay in
    // m_Records, since removing them would shift the offsets already stored.
    m_Index[static_cast<size_t>(position)] = offset ^ key;
    return true;
}

bool CCftFileWriter::AddGlyph(uint16_t code, const MovableMemory& record)
{
    return AddGlyph(code, record.Data(), record.Size());
}

bool CCftFileWriter::MarkMissing(uint16_t code)
{
    const int position = m_Header.IndexPosition(code);
    if (position < 0)
        return false;
    m_Index[static_cast<size_t>(position)] = kCftNoGlyph;
    return true;
}

std::vector<uint8_t> CCftFileWriter::Bytes() const
{
    ByteWriter out;
    WriteCftHeader(out, m_Header);
    for (uint32_t entry : m_Index)
        out.U32(entry);
    out.Append(m_Records);
    return out.Take();
}
