#pragma once
// The program's outline records as the library reads and writes them: Glyph records ('#') and
// Group records (')') of them. Every length and count is checked against the bytes at hand;
// anything that does not add up is refused whole.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrel {

struct Pt {
    double x = 0;
    double y = 0;
};

// Row-vector affine map, as the program's matrices: x' = x m11 + y m21 + m31.
struct Affine {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, m31 = 0, m32 = 0;
    Pt Map(double x, double y) const { return { x * m11 + y * m21 + m31, x * m12 + y * m22 + m32 }; }
    bool IsIdentity() const { return m11 == 1 && m12 == 0 && m21 == 0 && m22 == 1 && m31 == 0 && m32 == 0; }
    // This map first, then b.
    Affine Then(const Affine& b) const;
    // The inverse; false for a singular map.
    bool Invert(Affine& out) const;
};

// One point record: on-curve points carry bit 0x01, control points do not; 0x10 starts a
// subpath, 0x20 ends an open one, 0x40 a closed one; 0x81 is a pen colour entry (not geometry).
struct Node {
    double x = 0;
    double y = 0;
    uint8_t flag = 0;
};

constexpr uint8_t kOnCurve = 0x01;
constexpr uint8_t kStart = 0x10;
constexpr uint8_t kOpenEnd = 0x20;
constexpr uint8_t kClose = 0x40;
constexpr uint8_t kPenColor = 0x81;
constexpr uint8_t kEnd = 0xFF;

inline bool IsGeometry(uint8_t flag)
{
    return flag < 0x80;
}
inline bool IsOnCurve(uint8_t flag)
{
    return flag < 0x80 && (flag & kOnCurve);
}

// A Glyph block's outline with its matrices applied, without the end record. The walk is
// checked on reading: every subpath starts with an on-curve point, and every curve's two
// control points follow an on-curve point of their own subpath.
struct Glyph {
    uint16_t stateFlags = 0;
    uint32_t color = 0;
    std::vector<Node> nodes;
};

// Reads a Group record of Glyph records (groups inside it too, to a bounded depth) or a lone
// Glyph record of size bytes. groupFlags gets the outer record's state flags. False when the
// record is damaged or holds a record of another kind.
bool ReadGlyphs(const uint8_t* record, size_t size, std::vector<Glyph>& out, uint16_t* groupFlags = nullptr);
// The same for a memory block of the program: the stated length must fit the block.
bool ReadGlyphsFromHandle(
    uint32_t handle, uint32_t length, std::vector<Glyph>& out, uint16_t* groupFlags = nullptr);

// The Glyph record of the outline (identity matrix, box of the outline's points and curves);
// empty when the outline has fewer than two points or a point single precision cannot hold.
std::vector<uint8_t> GlyphRecord(const Glyph& glyph);
// The Group record of the glyphs that write a record; empty when none does, or when one holds a
// point single precision cannot hold.
std::vector<uint8_t> GroupRecord(const std::vector<Glyph>& glyphs, uint16_t stateFlags);
// A new memory block of the program holding the record followed by 0xFF and a zero byte, as the
// program's own writers leave it; 0 for an empty record or when the block cannot be had.
uint32_t RecordToHandle(const std::vector<uint8_t>& record);

// Bounds of the outline's points and curves.
struct Bounds {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
    void Add(double x, double y);
};
Bounds OutlineBounds(const std::vector<Node>& nodes);

// A Glyph record of points alone (no curves) written straight into a new memory block of the
// program, byte for byte as RecordToHandle(GlyphRecord(glyph)) writes the same outline, without
// the outline and the record between: Open with the count of points and their box, Add each
// point, Finish. A large weld's result is millions of points.
class GlyphRecordWriter {
public:
    GlyphRecordWriter() = default;
    GlyphRecordWriter(const GlyphRecordWriter&) = delete;
    GlyphRecordWriter& operator=(const GlyphRecordWriter&) = delete;
    ~GlyphRecordWriter();
    // False when there is no record to write (fewer than two points, too long) or no memory.
    bool Open(size_t points, const Bounds& box, uint32_t color, uint16_t stateFlags);
    void Add(double x, double y, uint8_t flag);
    // The block; 0 when Open failed, the points fell short of the count or one of them is
    // beyond single precision.
    uint32_t Finish();

private:
    uint32_t m_handle = 0;
    uint8_t* m_at = nullptr;
    size_t m_left = 0;
    bool m_sound = true;
};

} // namespace kestrel
