#pragma once
// The Glyph block: a free outline of lines and cubic curves kept as OutlinePoint records in
// movable memory, with a colour. Every other kind converts itself to one before cutting,
// welding, clipping and node editing.
//
// Buffer policy: the buffer holds room for capacity + 2 records (the two spares are zero when
// added, so the record just past the count can always be read), and the count never exceeds
// the capacity. The first append makes room for 100 records, a full buffer grows by 50, an end
// record trims the capacity to the count. The block matrix is a pending transform of the
// points; the box always includes it.

#include <cstdint>
#include <memory>

#include "model/OutlinePath.h"
#include "model/OutlinePoint.h"
#include "model/Seg.h"

class CGroupSeg;
class OutlinePlotter;

// The kind of segment picked during node editing.
enum PickedSegmentKind : uint16_t {
    PICKED_NONE = 0,
    PICKED_LINE = 0x600,
    PICKED_CURVE = 0x700,
};

class CGlyphSeg : public CSeg {
public:
    CGlyphSeg();
    ~CGlyphSeg() override;

    // The '#' record reader: null for another character or a damaged record (a count that does
    // not agree with the length, a record longer than the data, no 0xF1 at its end, a curve
    // whose two control points do not follow an on-curve point of its own subpath, a box,
    // matrix or coordinate that is not a finite number).
    static std::unique_ptr<CSeg> CreateFromRecord(const uint8_t* record, size_t size);

    // Building the point list.
    // Appends a record; on-curve points widen the box. A record after trailing end records
    // takes the place of the first of them and one end record follows it. Returns the count.
    int32_t AddPoint(const OutlinePoint& record);
    int32_t AddPoint(float x, float y, uint8_t flag) { return AddPoint(OutlinePoint { x, y, flag }); }
    // The same without touching the box.
    int32_t AddRawPoint(const OutlinePoint& record);
    int32_t AddEnd();
    // The closed subpath (x1, y1), (x2, y1), (x2, y2), (x1, y2), back to (x1, y1).
    void AddRectangle(float x1, float y1, float x2, float y2);
    // The open subpath (x1, y1) to (x2, y2).
    void AddLine(float x1, float y1, float x2, float y2);
    // Makes the last subpath closed: its last point becomes the closing point when it repeats
    // the start, else a closing copy of the start follows it. The count ends there.
    void CloseSubpath();
    // The last geometry record becomes an open end; the count ends there.
    void MarkLastOpenEnd();
    // Drops trailing non-geometry records and reopens the last subpath; its former end bits
    // (flag & 0x70), 32 when only the first record remains, 0 without points.
    uint8_t ReopenSubpath();
    // Drops trailing end records.
    void DropTrailingEnds();
    // Open a gap of n records {0, 0, 1} at the index (or after it).
    void InsertPointsBefore(int32_t index, int32_t n);
    void InsertPointsAfter(int32_t index, int32_t n);
    void InsertPointAt(int32_t index, float x, float y, uint8_t flag);

    // Takes over an outline path's point buffer (the path is left without points); the box is
    // the path's.
    void TakeOverPoints(COutlinePath& path);
    // Applies the block matrix to the points for good.
    void CommitMatrix();

    // Whole-outline operations.
    // Sends the points, as they are, to the plotter (the caller has committed the matrix).
    void PlotOutline(OutlinePlotter& plotter) const;
    // Length of the first contour; closed tells whether it ends with a closing point.
    float GetPathLength(int& closed);
    // A new block with the contours in reverse order, each running backwards; null without
    // points.
    std::unique_ptr<CGlyphSeg> Reversed();
    // Appends the other block's outline (both matrices are committed first).
    void AppendOutline(CGlyphSeg& other);
    // A new block of the subpath from the index to its end point; null when it holds fewer
    // than two records.
    std::unique_ptr<CGlyphSeg> ExtractSubpath(int32_t index);
    // Cuts the outline into one Glyph block per subpath, added to the group (the Separate
    // command); see BreakGlyphApart in model/GroupSeg.h.
    void BreakApart(CGroupSeg& group);

    // Access to the point list: null without points; records up to the count (and the spare
    // ones after it).
    const OutlinePoint* Points() const;
    OutlinePoint* MutablePoints();
    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return m_capacity; }
    const MovableMemory* Handle() const { return m_points.get(); }
    bool HasBox() const { return m_hasBox; }

    // Virtual operations of the block.
    void Print(DeviceContext& dc, const CMatrix* matrix, const SegPrintSettings* settings) override;
    bool CanNodeEdit() override { return true; }
    bool IsEditing(int argument) override;
    bool HitTest(CViewServices* view, float x, float y) override;
    void Offset(float dx, float dy) override;
    void ScaleToRect(float left, float top, float right, float bottom, int flag) override;
    void ApplyMatrix(const CMatrix& matrix) override;
    std::unique_ptr<COutlinePath> GetOutline(const CMatrix* matrix, CFloatRect* extra) override;
    uint32_t WriteRecord(MemoryHandle& out) override;
    bool AppendRecord(std::vector<uint8_t>& buffer) override;
    std::unique_ptr<CSeg> ConvertToGlyph(int32_t colorFilter) override;
    void SetColor(CDesignViewServices* view, uint32_t color, bool redraw) override;
    std::unique_ptr<CSeg> Clone() override;
    std::unique_ptr<CSeg> ApplyOutsideTransform(uint32_t transformHandle, const CFloatRect& target) override;
    void RegisterColor(std::vector<std::string>& colors) override;
    void DrawOutline(DeviceContext& dc, const CMatrix* matrix, const CFloatRect* clip) override;
    void DrawFilled(DeviceContext& dc, const CMatrix* matrix, const CFloatRect* clip) override;

    uint32_t m_color = 0;
    MemoryHandle m_points;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
    int32_t m_selectedNodes = 0;
    int32_t m_currentNode = 0;
    FloatPoint m_pickedPoint { 0, 0 };
    float m_pickedParameter = -1.0f;
    uint16_t m_pickedKind = PICKED_NONE;
    int32_t m_pickedSubpath = 0;
    // The box holds a point: a box of four zeros can be real (an outline at the origin).
    bool m_hasBox = false;

private:
    // Records the block can hold: the capacity plus the spares, bounded by the buffer.
    int32_t RecordsHeld() const;
    // Sets the capacity and resizes the buffer to capacity + 2 records.
    void SetCapacity(int32_t capacity);
    // Appends at the count, growing as the policy says; no box, no end-record handling.
    void StoreAtCount(const OutlinePoint& record);
    int32_t Append(const OutlinePoint& record, bool widenBox);
    // Index of the last geometry record below the limit, or -1.
    int32_t LastGeometryIndex(int32_t limit) const;
    // The box of the points under the matrix, grown as AddPoint grows it.
    void RecalcBox(const CMatrix& matrix);
    // The number of point records the record holds (up to the last end record), 0 when the
    // block writes no record.
    uint32_t RecordPointCount() const;
    // Writes the record of n points at p, which has room for its length.
    void StoreRecord(uint8_t* p, uint32_t n, size_t length) const;
    // A copy of the block's fields, points and all, as Clone makes it.
    std::unique_ptr<CGlyphSeg> Duplicate() const;
};
