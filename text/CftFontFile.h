#pragma once
// The mounted outline font file (*.CFT): a 144-byte header, an index of one u32 entry per
// double-byte code of a rectangle of rows (lead bytes) by columns (trail bytes), and the glyph
// records, each a compact glyph record (text/GlyphCodec.h) starting with its size word. An
// index entry is 0 (not written yet), 0xFFFFFFFF (no glyph at that code) or the record's file
// offset XOR a key of the entry's position. Older files (version 5.4) start with "QV" and have
// an 80-byte header; their glyph records are in the older format.
//
// Header, little-endian:
//    0  6 bytes  magic, at most 5 characters and a NUL ("QCFT")
//    6  u16      language id of the system that built the file
//    8  f32      version: 6.0 for packed glyph records
//   12  u32      header size: 144
//   16  32 bytes Chinese name      48  32 bytes English name
//   80  32 bytes third name, stored lowered (ScrambleCftName)
//  112  u32      index offset: 144
//  116  u16      resolution: 1024 units per em
//  118  u8 x 4   first row, last row, first column, last column
//  122  i16 x 2  x and y offset added to every glyph
//  126  18 zero bytes

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ByteWriter;
class MovableMemory;

constexpr size_t kCftHeaderSize = 144;
constexpr size_t kCftOldHeaderSize = 80;
constexpr size_t kCftNameSize = 32;
constexpr uint32_t kCftNoGlyph = 0xFFFFFFFF;
constexpr uint32_t kCftNotWritten = 0;

struct CftHeader {
    std::string magic = "QCFT";
    uint16_t langId = 0;
    float version = 6.0f;
    uint32_t headerSize = kCftHeaderSize;
    std::string chineseName;
    std::string englishName;
    std::string thirdName; // the stored bytes
    uint32_t indexOffset = kCftHeaderSize;
    uint16_t resolution = 1024;
    uint8_t firstRow = 0;
    uint8_t lastRow = 0;
    uint8_t firstColumn = 0;
    uint8_t lastColumn = 0;
    int16_t xOffset = 0;
    int16_t yOffset = 0;

    // Index entries: rows x columns; 0 when a range runs backwards.
    uint32_t IndexCount() const;
    // The index position of a code (lead byte x 256 + trail byte), -1 outside the ranges.
    int IndexPosition(uint16_t code) const;
    // Whether the ranges run forwards and the index lies within a file of fileLength bytes.
    bool FitsFile(uint64_t fileLength) const;
};

// Parses the start of a file: an older "QV" header from its first 80 bytes, made up as a
// current one (magic "QCFT", version 5.4, its one name as all three names, header size and
// index offset 80), else the 144-byte header as it is. False when the bytes are too few.
bool ParseCftHeader(const uint8_t* bytes, size_t size, CftHeader& header);
// The 144 bytes of a current header; names and magic are cut to fit their fields.
void WriteCftHeader(ByteWriter& out, const CftHeader& header);

// The key an index entry at position i is XOR-ed with; the same for every reader and writer.
uint32_t CftIndexKey(uint32_t position);
// The stored form of the third name: every byte before the NUL lowered by a fixed amount, a
// byte that becomes 0 ending the name; RestoreCftName raises them back.
std::string ScrambleCftName(const std::string& name);
std::string RestoreCftName(const std::string& stored);

// Builds a current CFT file in memory: the header, the index, then the glyph records in the
// order they are added.
class CCftFileWriter {
public:
    // The header's index offset and header size are set to 144.
    explicit CCftFileWriter(const CftHeader& header);

    // Stores a whole glyph record (starting with its size word) for the code; false for a code
    // outside the header's ranges or an empty record.
    bool AddGlyph(uint16_t code, const uint8_t* record, size_t size);
    bool AddGlyph(uint16_t code, const MovableMemory& record);
    // Marks the code as having no glyph.
    bool MarkMissing(uint16_t code);

    const CftHeader& Header() const { return m_Header; }
    // The whole file.
    std::vector<uint8_t> Bytes() const;

private:
    CftHeader m_Header;
    std::vector<uint32_t> m_Index;
    std::vector<uint8_t> m_Records;
};
