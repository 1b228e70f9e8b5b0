#pragma once
// Graph library files: symbol outlines sorted into kinds, each symbol a packed glyph record.
// The current format (6.0) is read and written, the old one (5.x) only read. Load reads the file
// once and keeps its bytes: symbols and their tables come from them, read again only after this
// program has written that file. The kind record (ReadKindRecord) and every change start from
// the file as it is now; nothing is held open between calls.
// Reads check every offset, size and count against the bytes; a damaged library is refused with
// ErrorText() saying why. Changes are made to a copy of the file that replaces it whole, so a
// failed write leaves the previous library as it was.
//
// 6.0 layout, little-endian:
//   header (218 bytes): "QLIB", f32 version 6.0, u32 header size 218, u32 kind count,
//     u16 resolution, two u16 carried from old files, names of 48 bytes (Chinese, English,
//     other), u32 offset of the first kind record, 48 reserved bytes
//   kind record (100 bytes): u32 size 100, u32 next kind record, u32 symbol table, u16 count,
//     22 reserved bytes, names of 32 bytes (Chinese, English); its table of 256 u32 symbol
//     offsets follows it
//   symbol: a glyph record whose first u32 is its size, that word included
// 5.x layout: "DurvenLib V5.x" in 16 bytes, the name in 48, u16 resolution, two u16, then kind
//   blocks of u16 entry count, u32 entries offset, i32 next block; entries of 32 bytes (a name
//   in 28, u32 symbol table offset); tables of 255 u32 offsets; symbols as above in the older
//   glyph format.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMatrix;
class COutlinePath;

struct GraphLibHeader {
    static constexpr size_t kSize = 218;
    static constexpr size_t kNameSize = 48;

    std::array<char, 4> Magic {};
    float Version = 0;
    uint32_t HeaderSize = 0;
    uint32_t KindCount = 0;
    uint16_t Resolution = 0;
    uint16_t Value1 = 0;
    uint16_t Value2 = 0;
    std::array<char, kNameSize> CName {};
    std::array<char, kNameSize> EName {};
    std::array<char, kNameSize> OName {};
    uint32_t FirstKind = 0;
    std::array<uint8_t, 48> Reserved {};

    // A header of a new, empty 6.0 library with these names.
    static GraphLibHeader MakeNew(const std::string& chineseName, const std::string& englishName);
    std::vector<uint8_t> ToBytes() const;
    // Fills the header from at least kSize bytes.
    void FromBytes(const uint8_t* bytes);
};

struct GraphKindRecord {
    static constexpr size_t kSize = 100;
    static constexpr size_t kNameSize = 32;

    uint32_t Size = 0;
    uint32_t Next = 0;
    uint32_t Table = 0;
    uint16_t Count = 0;
    std::array<uint8_t, 22> Reserved {};
    std::array<char, kNameSize> CName {};
    std::array<char, kNameSize> EName {};

    std::vector<uint8_t> ToBytes() const;
    void FromBytes(const uint8_t* bytes);
};

// One kind of the in-memory index: its English name and the file offset of its kind record
// (6.0) or of its symbol table (5.x).
struct GraphKindEntry {
    static constexpr size_t kSize = 32;
    static constexpr size_t kNameLength = 27;
    std::string Name;
    uint32_t Offset = 0;
};

// Header field bits of WriteHeaderFields.
enum GraphLibField : uint32_t {
    GLF_MAGIC = 0x1,
    GLF_VERSION = 0x2,
    GLF_HEADERSIZE = 0x4,
    GLF_KINDCOUNT = 0x8,
    GLF_RESOLUTION = 0x10,
    GLF_VALUE1 = 0x20,
    GLF_VALUE2 = 0x40,
    GLF_CNAME = 0x80,
    GLF_ENAME = 0x100,
    GLF_ONAME = 0x200,
    GLF_FIRSTKIND = 0x400,
};

class CGraphLib {
public:
    static constexpr float kCurrentVersion = 6.0f;
    static constexpr float kOldVersion = 5.4f;
    // Symbol numbers run from 0 to 254; the table's 256th slot is never used.
    static constexpr int kMaxSymbols = 255;
    static constexpr size_t kTableSlots = 256;
    static constexpr uint16_t kNewResolution = 1024;

    CGraphLib();
    ~CGraphLib();
    CGraphLib(const CGraphLib&) = delete;
    CGraphLib& operator=(const CGraphLib&) = delete;

    // Operations on a path that need no open library.
    // -1 when the file cannot be opened or is no library; 5.4 for an old library.
    static float ReadVersion(const std::string& path);
    static bool ReadHeader(const std::string& path, GraphLibHeader& header);
    static bool ReadHeader60(const std::string& path, GraphLibHeader& header);
    static bool ReadHeader5x(const std::string& path, GraphLibHeader& header);
    static bool ReadLibName(const std::string& path, std::string& name);
    // Makes a new, empty library (an existing file is replaced); only a 6.0 header.
    static bool WriteHeader(const std::string& path, const GraphLibHeader& header);
    // Writes the fields of the mask (GraphLibField bits) into an existing library.
    static bool WriteHeaderFields(const std::string& path, const GraphLibHeader& header, uint32_t mask);
    // Sets the English name of a 6.0 library (first 48 characters).
    static bool SetName(const std::string& path, const std::string& name);

    // The MOUNTLIB folder of the settings, as a folder of this system ending in '/'.
    static std::string GetMountLibPath();

    // A bare name is a library of the MOUNTLIB folder (its base name + ".LIB", the case of the
    // file's name not mattering); a name with a folder is used as it stands.
    bool Open(const std::string& name);
    bool Load(const std::string& path);

    const std::string& Path() const { return m_Path; }
    const GraphLibHeader& Header() const { return m_Header; }
    const std::vector<GraphKindEntry>& Kinds() const { return m_Kinds; }
    uint32_t KindCount() const { return m_Header.KindCount; }
    // Why the last operation failed; empty after a success.
    const std::string& ErrorText() const { return m_Error; }

    uint32_t GetKindOffset(uint16_t kind) const;
    bool ReadKindRecord(uint16_t kind, GraphKindRecord& record);
    bool RenameKind(uint16_t kind, const std::string& name);
    // Appends a kind named by the record's names (its other fields are set here).
    bool AddKind(const GraphKindRecord& record);
    // The 255 symbol offsets of a kind, or empty.
    std::vector<uint32_t> ReadSymbolTable(uint16_t kind);
    uint32_t GetSymbolOffset(uint16_t kind, uint16_t index);
    // The symbol's outline mapped by the matrix (none: as stored), or null.
    std::unique_ptr<COutlinePath> GetGlyph(uint16_t kind, uint16_t index, const CMatrix* matrix);
    int32_t GetFreeSlotOffset(uint16_t kind);
    // Stores the outline (its pending matrix applied) as the kind's next symbol; refused when the
    // kind already holds 255 symbols.
    bool AppendGlyph(uint16_t kind, const COutlinePath& outline);
    bool DeleteGlyph(uint16_t kind, uint16_t index);
    // Library manager: writes the kind's first 255 symbol offsets (missing ones zero) over its
    // table, so its symbols keep their records in a new order; 6.0 only.
    bool WriteSymbolTable(uint16_t kind, const std::vector<uint32_t>& offsets);

private:
    bool Fail(std::string text);
    bool Load60(const std::vector<uint8_t>& bytes);
    bool Load5x(const std::vector<uint8_t>& bytes);
    // The whole file, when it still is a 6.0 library this object can change.
    bool ReadForChange(std::vector<uint8_t>& bytes);
    // The same, and the record of the kind at offset in it.
    bool ReadKindForChange(uint32_t offset, std::vector<uint8_t>& bytes, GraphKindRecord& record);
    // Whether the kind's table lies in the bytes clear of the header and of its own record, so a
    // slot can be written.
    bool CheckTableForChange(
        const std::vector<uint8_t>& bytes, uint32_t offset, const GraphKindRecord& record);
    // Writes the bytes as the library; they become the bytes this object reads from.
    bool Commit(std::vector<uint8_t>&& bytes);
    // The loaded bytes read again when this program has written the file since they were read.
    bool ReadAgainIfWritten();
    // The offset of the kind's table of 255 slots, which lies whole in the loaded bytes.
    bool SymbolTableOf(uint16_t kind, uint32_t& table);
    bool IsCurrent() const { return m_Header.Version == kCurrentVersion; }

    std::string m_Path;
    GraphLibHeader m_Header;
    std::vector<GraphKindEntry> m_Kinds;
    std::string m_Error;
    // The file as Load (or the last read or write) saw it, the program's count of library writes
    // at that moment, and the file's canonical path to look its own writes up by.
    std::vector<uint8_t> m_Bytes;
    uint64_t m_BytesWrites = 0;
    std::string m_CanonicalPath;
};
