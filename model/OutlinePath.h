#pragma once
// An outline: a list of OutlinePoint records describing subpaths of lines and cubic curves,
// held in movable memory, with a pending matrix and a bounding box. A well-formed list:
// every subpath starts with a move (0x11); an on-curve point after an on-curve point is a line,
// after two control points it ends a cubic; a subpath's last point carries 0x20 (open) or 0x40
// (closed); pen colour entries and other records of 0x80 and above stand only before a move;
// one end record (0xFF) ends the list.

#include <cstdint>
#include <memory>

#include "model/Geometry.h"
#include "model/OutlinePoint.h"
#include "platform/MovableMemory.h"

class DeviceContext;
class FileStream;
class CBezier;

// The '#' outline record (also the record of a Glyph block).
constexpr uint8_t kOutlineRecordTag = '#';
constexpr uint8_t kOutlineRecordKind = 128;
// Bytes of the record before the points, and after them (0xF1, then 0xFF outside the length).
constexpr size_t kOutlineRecordHeader = 68;
constexpr size_t kOutlineRecordTrailer = 2;

// The point buffer of an outline: what a Glyph block takes over from a path in one move.
// The block holds room for capacity + 2 records; count records are in use. hasBox tells an
// empty box apart from a real one at the origin.
struct OutlineBuffer {
    MemoryHandle points;
    int32_t capacity = 0;
    int32_t count = 0;
    CFloatRect box;
    bool hasBox = false;
};

// The point buffer both point lists (outline paths and Glyph blocks) keep: room for capacity + 2
// zero-filled records; the first record makes room for 100, a full buffer grows by 50. (A Glyph
// block read from a record holds exactly its records until it is resized.)
size_t PointBufferBytes(int32_t capacity);
// Sets the capacity and allocates the buffer, or resizes it, to match.
void ResizePointBuffer(MemoryHandle& points, int32_t& capacity, int32_t newCapacity);
// Makes room for a record at the count, growing as the policy says.
void ReservePointAt(MemoryHandle& points, int32_t& capacity, int32_t count);
// Widens the box to hold the point.
void WidenBox(CFloatRect& box, float x, float y);
// Widens an outline's box by the record just stored at index i, when it is on the curve: the
// first such point sets the box; a curve whose control points stick out widens it by sampled
// points of the curve, never by the control points.
void WidenBoxByRecord(CFloatRect& box, bool& hasBox, const OutlinePoint* points, int32_t i);

// Records of a locked or read-only point block.
inline OutlinePoint* PointsOf(uint8_t* block)
{
    return reinterpret_cast<OutlinePoint*>(block);
}
inline const OutlinePoint* PointsOf(const uint8_t* block)
{
    return reinterpret_cast<const OutlinePoint*>(block);
}
// Number of whole records a block holds.
inline int32_t RecordsIn(const MovableMemory* block)
{
    return block ? static_cast<int32_t>(block->Size() / sizeof(OutlinePoint)) : 0;
}

// Pen colour entries keep red, green and blue in the first three bytes of the record.
ColorValue PenColorOf(const OutlinePoint& record);
OutlinePoint MakePenColorPoint(ColorValue color);

class COutlinePath {
public:
    COutlinePath() = default;
    ~COutlinePath() = default;
    COutlinePath(const COutlinePath&) = delete;
    COutlinePath& operator=(const COutlinePath&) = delete;

    // Storage.
    // Appends a record and keeps the box; an end record shrinks the block to fit. Returns count.
    int32_t AddPoint(const OutlinePoint& record);
    int32_t AddPoint(float x, float y, uint8_t flag) { return AddPoint(OutlinePoint { x, y, flag }); }
    // Appends a record without touching the box.
    int32_t AddRawPoint(const OutlinePoint& record);
    // Appends the end record {0, 0, 0xFF}.
    int32_t AddEnd();
    // Appends a closing point (0x41) at the last move; nothing when there is none.
    int32_t ClosePath();
    // The '#' record of the outline up to its last end record, in a new block the caller owns;
    // returns its length (0 and no block when there is no end record after at least one
    // segment).
    uint32_t WriteRecord(MemoryHandle& out) const;
    // A new path from a '#' record of size bytes, or null when the record is damaged: wrong
    // tag, short, a count that does not fit its length or the data, no end record, a curve
    // whose two control points do not follow an on-curve point of its own subpath, a number
    // that is not finite, or a missing trailer.
    static std::unique_ptr<COutlinePath> FromRecord(const uint8_t* record, size_t size);
    // A path of the records and an end record, mapped by the matrix: what AddPoint for each,
    // AddEnd, Transform(&matrix) and ApplyMatrix would make, made in one pass.
    static std::unique_ptr<COutlinePath> FromRecords(
        const OutlinePoint* records, int32_t n, const CMatrix& matrix);
    // A copy with the points duplicated; its pending matrix is multiplied by the given one
    // (this first). Null when the path has no points.
    std::unique_ptr<COutlinePath> Clone(const CMatrix* matrix) const;

    // Matrix and box.
    // pending := pending x matrix; the box follows (bounding box of its mapped corners).
    void Transform(const CMatrix* matrix);
    // Maps the points by the pending matrix and resets it; the box becomes that of all
    // geometry records, control points included.
    void ApplyMatrix();

    // Editing the tail.
    // Drops trailing end records.
    void TrimEnds();
    // Drops trailing non-geometry records and reopens the last subpath.
    void ReopenLast();
    // Appends other's subpaths (both must end with an end record; false and nothing changed
    // otherwise). Both paths get their pending matrices applied.
    bool Merge(COutlinePath* other);
    // Room for this many records in all, so that merges up to it do not move the points again
    // (a hint: without the memory nothing changes).
    void ReserveRecords(int32_t records);
    // The outline with every subpath reversed; null when there are no points.
    std::unique_ptr<COutlinePath> RebuildSubpaths();

    // Drawing, in device coordinates: the stored points mapped by the pending matrix, truncated.
    // Strokes through one device path; with a clip rectangle, pieces outside it are skipped.
    void Stroke(DeviceContext& dc, const DeviceRect* clip) const;
    // As Stroke without clip, with pending x matrix for every point.
    void StrokeTransformed(DeviceContext& dc, const CMatrix* matrix) const;
    // Fills (with the device context's fill mode) and strokes; 0 when there are no points.
    int DrawFilled(DeviceContext& dc) const;
    // DrawFilled, else Stroke. The flag is not used.
    void Draw(DeviceContext& dc, int flag) const;
    void DrawOnDC(DeviceContext& dc) const { Draw(dc, 0); }

    // 1 when (x, y) lies within the tolerance of a line or curve, in stored coordinates.
    int HitTest(float x, float y, float tolerance) const;

    // Text writers (stored coordinates; callers apply the matrix and scale first).
    // HP-GL pen-up and pen-down commands, curves flattened.
    void WriteHpglPath(FileStream& file) const;
    // One group of EPS path operators, curves kept.
    void WriteEpsPath(FileStream& file) const;

    // Access.
    const CMatrix& Matrix() const { return m_matrix; }
    const CFloatRect& Box() const { return m_box; }
    bool HasBox() const { return m_hasBox; }
    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return m_capacity; }
    const MovableMemory* Handle() const { return m_points.get(); }
    // The records, or null without a point block (read-only, no lock taken).
    const OutlinePoint* Points() const { return m_points ? PointsOf(m_points->Data()) : nullptr; }
    // Hands the point buffer over (a Glyph block takes it); the path is left without points.
    OutlineBuffer TakeBuffer();
    // Takes a point buffer over, freeing the old one.
    void AdoptBuffer(OutlineBuffer buffer);
    // Frees the point buffer.
    void FreePoints();

private:
    int32_t Append(const OutlinePoint& record, bool keepBox);

    CMatrix m_matrix;
    MemoryHandle m_points;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
    CFloatRect m_box;
    bool m_hasBox = false;
};

// Strokes n records (up to the first end record) as Stroke strokes a copy of them with own applied
// and then view: the same pixels, without the copy. own and view map the points one after the
// other, each step kept in float as stored points would be.
void StrokeOutlineRecords(
    DeviceContext& dc, const OutlinePoint* points, int32_t n, const CMatrix& own, const CMatrix* view);

// Appends second's records up to its end record to first (which must have been reopened), the
// first of them as a line (0x01), then an end record. Returns first's count.
int32_t JoinPath(COutlinePath& first, const COutlinePath& second);

// HP-GL text of the path writers: "PU%d,%d;\r\n" and "PD%d,%d;\r\n", coordinates truncated.
void WriteHpglPenUp(FileStream& file, float x, float y);
void WriteHpglPenDown(FileStream& file, float x, float y);
// Writes one cubic as pen-down points, split until each piece is straight within 5 degrees
// (at most ten splits deep). depth is the caller's counter, 0 before the first call.
void FlattenCubicToHpgl(FileStream& file, const CBezier& segment, int& depth);
