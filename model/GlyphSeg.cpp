/*
 * Holds an outline as a flat list of flagged point records in one resizable buffer, together with
 * a pending matrix and a box around the mapped points. Building goes through Append, which keeps
 * buffer, count and end record in step; the end record lies at the last counted place or waits
 * just past the count, so several loops look one record further. Moving and transforming change
 * only the matrix and the box. Drawing, hit testing and GetOutline map points as they read them,
 * while path length, reversal and joining first write the matrix into the points. Saving and
 * loading share one byte layout, which StoreRecord writes and CreateFromRecord checks before it
 * accepts a block.
 */
#include "model/GlyphSeg.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "model/DesignView.h"
#include "model/Bezier.h"
#include "model/GroupSeg.h"
#include "model/Helpers.h"
#include "model/OutlinePlotter.h"
#include "model/OutlineWalk.h"
#include "platform/ByteIO.h"
#include "platform/SharedPens.h"

namespace {

// The size of a point in memory, for buffer copies. A point in a saved record takes
// kOutlinePointRecordSize bytes instead, so the two sizes must not be mixed.
constexpr size_t kPointSize = sizeof(OutlinePoint);
constexpr uint8_t kRecordChar = '#';
// Bytes of the '#' record before its points, and after them the 0xF1 that ends the count.
constexpr size_t kRecordHead = 68;
constexpr int32_t kPathLengthSteps = 20;

// Exact comparison of the coordinates, flags ignored: an end that misses its start by the smallest
// rounding counts as a different point, and CloseSubpath then adds a closing one.
bool SamePoint(const OutlinePoint& a, const OutlinePoint& b)
{
    return a.x == b.x && a.y == b.y;
}

FloatPoint At(const OutlinePoint& r)
{
    return { r.x, r.y };
}

} // namespace

CGlyphSeg::CGlyphSeg()
{
    m_kind = SEG_GLYPH;
}

CGlyphSeg::~CGlyphSeg() = default;

// When the arena hands out nothing, the memory comes from the ordinary heap, so a block created
// this way may lie in either place.
void* CGlyphSeg::operator new(size_t size, BlockArena& arena)
{
    if (void* p = arena.Allocate(size))
        return p;
    return ::operator new(size);
}

const GlyphNodeEdit CGlyphSeg::s_noNodeEdit;

// The node-edit state is created at the first request, so a block that nobody edits need not carry
// it.
GlyphNodeEdit& CGlyphSeg::MutableNodeEdit()
{
    if (!m_nodeEdit)
        m_nodeEdit = std::make_unique<GlyphNodeEdit>();
    return *m_nodeEdit;
}

// What the buffer really holds, as against what m_count claims. Loops take the smaller of the two,
// so a count larger than the buffer cannot lead them past its end.
int32_t CGlyphSeg::RecordsHeld() const
{
    return RecordsIn(m_points.get());
}

const OutlinePoint* CGlyphSeg::Points() const
{
    return m_points ? PointsOf(m_points->Data()) : nullptr;
}

// Fetch the pointer again after anything that can resize the buffer, such as SetCapacity or an
// insertion; one obtained earlier may point into memory that has been given up.
OutlinePoint* CGlyphSeg::MutablePoints()
{
    return m_points ? PointsOf(m_points->MutableData()) : nullptr;
}

void CGlyphSeg::SetCapacity(int32_t capacity)
{
    ResizePointBuffer(m_points, m_capacity, capacity);
}

// Room is reserved before the lock is taken, because reserving may replace the buffer. The count
// grows only once the record is in place.
void CGlyphSeg::StoreAtCount(const OutlinePoint& record)
{
    ReservePointAt(m_points, m_capacity, m_count);
    MemoryLock lock(m_points.get());
    PointsOf(lock.Data())[m_count] = record;
    ++m_count;
}

// Adds a record while keeping an existing end record last. With move, point, end and a count of 3,
// a new point first removes the end (count 2), is stored at index 2, and the end goes back at
// index 3, giving a count of 4. Appending an end to a list that has one therefore does not stack a
// second. The return value is the new count, end record included.
int32_t CGlyphSeg::Append(const OutlinePoint& record, bool widenBox)
{
    // Trailing end records make room: the record takes the place of the first of them.
    bool hadEnds = false;
    if (m_points) {
        MemoryLock lock(m_points.get());
        OutlinePoint* pts = PointsOf(lock.Data());
        while (m_count > 0 && pts[m_count - 1].flag == OF_END) {
            pts[--m_count] = OutlinePoint { 0, 0, 0 };
            hadEnds = true;
        }
    }
    StoreAtCount(record);
    if (widenBox) {
        MemoryLock lock(m_points.get());
        // This must happen before the end record is put back: m_count - 1 is still the index of
        // the new record, and the records before it let a curve's control points be found.
        WidenBoxByRecord(m_box, m_hasBox, PointsOf(lock.Data()), m_count - 1);
    }
    // An end record completes the list, so the capacity is set back to the count, with one place
    // to spare when the box was not to be widened.
    if (record.flag == OF_END)
        SetCapacity(widenBox ? m_count : m_count + 1);
    else if (hadEnds)
        StoreAtCount(OutlinePoint { 0, 0, OF_END });
    return m_count;
}

int32_t CGlyphSeg::AddPoint(const OutlinePoint& record)
{
    return Append(record, true);
}

// Leaves the box alone, which suits end records and others that are not geometry.
int32_t CGlyphSeg::AddRawPoint(const OutlinePoint& record)
{
    return Append(record, false);
}

int32_t CGlyphSeg::AddEnd()
{
    return AddRawPoint(OutlinePoint { 0, 0, OF_END });
}

// Five records: the last repeats the first corner and carries the closing flag. No end record is
// added here; unless the list already had one, the caller follows with AddEnd.
void CGlyphSeg::AddRectangle(float x1, float y1, float x2, float y2)
{
    AddPoint(x1, y1, OF_MOVE);
    AddPoint(x2, y1, OF_ONCURVE);
    AddPoint(x2, y2, OF_ONCURVE);
    AddPoint(x1, y2, OF_ONCURVE);
    AddPoint(x1, y1, OF_CLOSE_POINT);
}

void CGlyphSeg::AddLine(float x1, float y1, float x2, float y2)
{
    AddPoint(x1, y1, OF_MOVE);
    AddPoint(x2, y2, OF_OPEN_POINT);
}

// The limit is exclusive. The result is -1 when there is no buffer or no geometry record below the
// limit, and callers must test for it before indexing.
int32_t CGlyphSeg::LastGeometryIndex(int32_t limit) const
{
    const OutlinePoint* pts = Points();
    if (!pts)
        return -1;
    for (int32_t i = std::min(limit, RecordsHeld()) - 1; i >= 0; --i)
        if (IsGeometry(pts[i].flag))
            return i;
    return -1;
}

// Closes the last subpath. If its end already lies on its start, that end only gets the closing
// flag; otherwise a closing point is inserted. For (0,0), (10,0), (10,10) the last index is 2 and
// the start 0, so (0,0) goes in at index 3 and the count becomes 4. Records behind the closing
// point drop out of the count, and an end record among them then waits just past it.
void CGlyphSeg::CloseSubpath()
{
    if (!m_points)
        return;
    const int32_t last = LastGeometryIndex(m_count);
    int32_t geometry = 0;
    int32_t start = -1;
    {
        const OutlinePoint* pts = Points();
        for (int32_t i = 0; i <= last; ++i)
            geometry += IsGeometry(pts[i].flag) ? 1 : 0;
        for (int32_t i = last; i >= 0; --i) {
            if (IsOnCurve(pts[i].flag) && (pts[i].flag & OF_START)) {
                start = i;
                break;
            }
        }
    }
    // A list with fewer than two geometry records has nothing to close: it only loses what trails
    // behind its last geometry record.
    if (geometry < 2) {
        m_count = last + 1;
        return;
    }
    OutlinePoint* pts = MutablePoints();
    if (start < 0 || SamePoint(pts[last], pts[start])) {
        pts[last].flag
            = static_cast<uint8_t>((pts[last].flag & ~(OF_SELECTED | OF_OPEN_END | OF_CLOSE)) | OF_CLOSE);
        m_count = last + 1;
        return;
    }
    // Copied by value, because the insertion can resize the buffer that pts points into.
    const OutlinePoint first = pts[start];
    InsertPointAt(last + 1, first.x, first.y, OF_CLOSE_POINT);
    m_count = last + 2;
}

// Marks the last geometry record as an open end in place of a closed one, and cuts the count right
// behind it. Without geometry nothing changes.
void CGlyphSeg::MarkLastOpenEnd()
{
    const int32_t last = LastGeometryIndex(m_count);
    if (last < 0)
        return;
    OutlinePoint* pts = MutablePoints();
    pts[last].flag = static_cast<uint8_t>((pts[last].flag & ~(OF_OPEN_END | OF_CLOSE)) | OF_OPEN_END);
    m_count = last + 1;
}

// Undoes the ending of the last subpath so that more points can follow, and returns the start,
// open-end and close bits its last point had, letting the caller see how it ended. Move, point,
// closing point, end becomes a list of three with the close bit returned. If only the first record
// is left, the answer is OF_OPEN_END and that record keeps its flag; without a buffer it is 0.
uint8_t CGlyphSeg::ReopenSubpath()
{
    if (!m_points)
        return 0;
    if (m_count <= 0)
        return OF_OPEN_END;
    MemoryLock lock(m_points.get());
    OutlinePoint* pts = PointsOf(lock.Data());
    int32_t i = std::min(m_count, RecordsHeld()) - 1;
    while (i > 0 && !IsGeometry(pts[i].flag))
        pts[i--] = OutlinePoint { 0, 0, 0 };
    if (i <= 0) {
        m_count = 1;
        return OF_OPEN_END;
    }
    const uint8_t bits = static_cast<uint8_t>(pts[i].flag & (OF_START | OF_OPEN_END | OF_CLOSE));
    pts[i].flag = static_cast<uint8_t>(pts[i].flag & ~(OF_OPEN_END | OF_CLOSE));
    m_count = i + 1;
    return bits;
}

// Index 0 is kept even when it is an end record, so a list that held records never falls to a
// count of 0 here.
void CGlyphSeg::DropTrailingEnds()
{
    if (!m_points || m_count <= 0)
        return;
    MemoryLock lock(m_points.get());
    OutlinePoint* pts = PointsOf(lock.Data());
    int32_t i = std::min(m_count, RecordsHeld()) - 1;
    while (i > 0 && pts[i].flag == OF_END)
        pts[i--] = OutlinePoint { 0, 0, 0 };
    m_count = i + 1;
}

// Opens a gap of n placeholder points at index; an index equal to the count appends. With a count
// of 4, n = 2 and index 1, records 1 to 4 move to 3 to 6 and the count becomes 6. Arguments out of
// range leave the list unchanged, and so does an empty list. The box is not widened, as the
// placeholders have no real position yet.
void CGlyphSeg::InsertPointsBefore(int32_t index, int32_t n)
{
    if (n < 1 || !m_points || m_count <= 0 || index < 0 || index > m_count)
        return;
    // The test uses >= rather than >, so that a place remains past the new count for a waiting end
    // record. The lock follows the resize, which may move the buffer.
    if (m_count + n >= m_capacity)
        SetCapacity(m_capacity + n);
    MemoryLock lock(m_points.get());
    OutlinePoint* pts = PointsOf(lock.Data());
    // The record just past the count moves too: an end record may wait there.
    const int32_t moved = std::min(m_count + 1, RecordsHeld() - n) - index;
    if (moved > 0)
        std::memmove(pts + index + n, pts + index, static_cast<size_t>(moved) * kPointSize);
    for (int32_t k = 0; k < n; ++k)
        pts[index + k] = OutlinePoint { 0, 0, OF_ONCURVE };
    // The record moved from just past the count is still not counted: the count grows by n alone.
    m_count += n;
}

void CGlyphSeg::InsertPointsAfter(int32_t index, int32_t n)
{
    InsertPointsBefore(index + 1, n);
}

// An unchanged count means that the insertion was refused; writing at index would then overwrite
// an existing record or land outside the buffer.
void CGlyphSeg::InsertPointAt(int32_t index, float x, float y, uint8_t flag)
{
    const int32_t before = m_count;
    InsertPointsBefore(index, 1);
    if (m_count != before)
        MutablePoints()[index] = OutlinePoint { x, y, flag };
}

void CGlyphSeg::TakeOverPoints(COutlinePath& path)
{
    // The points carry the path's pending matrix from here on.
    path.ApplyMatrix();
    // The path gives up its buffer and the block's former points are released. The block's own
    // m_matrix stays as it is and acts on the new points too, so it should be identity unless that
    // is wanted.
    OutlineBuffer buffer = path.TakeBuffer();
    m_points = std::move(buffer.points);
    m_capacity = buffer.capacity;
    m_count = buffer.count;
    m_box = buffer.box;
    m_hasBox = buffer.hasBox;
}

// Writes the pending matrix into the geometry records; others keep their values. The box needs no
// update, since it already describes the mapped points.
void CGlyphSeg::CommitMatrix()
{
    if (!m_points || m_matrix.IsIdentity())
        return;
    MemoryLock lock(m_points.get());
    OutlinePoint* pts = PointsOf(lock.Data());
    const int32_t n = std::min(m_count, RecordsHeld());
    // A copy the points cannot alias, so that it stays in registers.
    const CMatrix m = m_matrix;
    for (int32_t i = 0; i < n; ++i)
        if (IsGeometry(pts[i].flag))
            m.TransformOutlinePoint(pts[i]);
    // Without this reset the next reader would apply the same transform to the points a second
    // time.
    m_matrix.SetIdentity();
}

// Rebuilds the box from the points as the given matrix maps them, without changing the stored
// points. The walk stops at the first end record; a list without geometry before it is left with
// an empty box.
void CGlyphSeg::RecalcBox(const CMatrix& matrix)
{
    const OutlinePoint* pts = Points();
    const int32_t n = std::min(m_count, RecordsHeld());
    const bool identity = matrix.IsIdentity();
    m_box = CFloatRect();
    m_hasBox = false;
    // The last four records mapped, so that a curve's points are at hand at its end.
    OutlinePoint window[4] = {};
    int32_t seen = 0;
    for (int32_t i = 0; i < n && pts[i].flag != OF_END; ++i) {
        OutlinePoint r = pts[i];
        if (!identity && IsGeometry(r.flag))
            matrix.TransformOutlinePoint(r);
        std::memmove(window, window + 1, 3 * sizeof(OutlinePoint));
        window[3] = r;
        seen = std::min(seen + 1, 4);
        // The slice passed on starts at the oldest valid entry and ends with the current record.
        // After two records seen is 2, so it starts at window + 2 and the current index is 1; from
        // the fourth record on, the whole window is passed.
        WidenBoxByRecord(m_box, m_hasBox, window + 4 - seen, seen - 1);
    }
}

bool CGlyphSeg::IsEditing(int)
{
    return m_editMode == SEG_MODE_NODE && m_selectedNodes > 0;
}

void CGlyphSeg::Print(DeviceContext& dc, const CMatrix* matrix, const SegPrintSettings*)
{
    PrintOutlineInColor(dc, matrix, m_color);
}

void CGlyphSeg::DrawOutline(DeviceContext& dc, const CMatrix* matrix, const CFloatRect*)
{
    // Straight from the block's records: a repaint strokes every block, and copying and mapping
    // each one's points into an outline path first cost as much as the drawing.
    if (!m_points)
        return;
    const Pen oldPen = dc.SelectPen(CreatePenFromColor(m_color, PS_SOLID, 1));
    StrokeOutlineRecords(dc, Points(), WalkLimit(m_count, RecordsHeld()), m_matrix, matrix);
    // The context gets its former pen back, so that whatever the caller draws next does not take
    // this block's colour.
    dc.SelectPen(oldPen);
}

void CGlyphSeg::DrawFilled(DeviceContext& dc, const CMatrix* matrix, const CFloatRect*)
{
    FillOutlineInColor(dc, matrix, m_color);
}

// Tests in the coordinates of the box, that is with the matrix applied. The tolerance is three
// times the view's scale: at 0.1 it is 0.3, so a vertical line at x = 50 from y = 10 to 20 is hit
// at (50.2, 20.25). A box without width or height is decided by that test alone; otherwise the box
// rejects distant points cheaply before the records are walked.
bool CGlyphSeg::HitTest(CViewServices* view, float x, float y)
{
    if (!m_points)
        return false;
    const float pixel = static_cast<float>(view ? view->GetScale() : 1.0);
    const float tol = 3 * pixel;
    // A line's box has no width or no height: the point must lie near it along both axes.
    if (m_box.left == m_box.right)
        return std::abs(x - m_box.left) < tol && y > m_box.top - tol && y < m_box.bottom + tol;
    if (m_box.top == m_box.bottom)
        return std::abs(y - m_box.top) < tol && x > m_box.left - tol && x < m_box.right + tol;
    if (x < m_box.left - pixel || x > m_box.right + pixel || y < m_box.top - pixel
        || y > m_box.bottom + pixel)
        return false;

    const OutlinePoint* pts = Points();
    const int32_t n = std::min(m_count, RecordsHeld());
    const bool identity = m_matrix.IsIdentity();
    auto mapped = [&](int32_t i) {
        FloatPoint p = At(pts[i]);
        if (!identity)
            m_matrix.TransformPoint(p);
        return p;
    };
    FloatPoint current { 0, 0 };
    for (int32_t i = 0; i < n && pts[i].flag != OF_END; ++i) {
        FloatPoint p { x, y };
        float t = -1;
        switch (ClassifyRecord(pts, i)) {
        case OutlineStep::PenColor:
        case OutlineStep::Skip: continue;
        case OutlineStep::Move:
            current = mapped(i);
            // A side effect callers can use: after a hit found in this walk, it is the index of
            // the start record of the subpath that was hit.
            m_pickedSubpath = i;
            continue;
        // A curve without usable control points is not tested, but its end still becomes the start
        // of the next segment.
        case OutlineStep::BrokenCurve: current = mapped(i); continue;
        case OutlineStep::Line: {
            const FloatPoint q = mapped(i);
            t = HitLineSegment(current.x, current.y, q.x, q.y, p, tol);
            current = q;
            break;
        }
        case OutlineStep::Curve: {
            CBezier curve(current, mapped(i - 2), mapped(i - 1), mapped(i));
            t = curve.NearestPoint(p, tol);
            current = curve.P[3];
            break;
        }
        }
        // The hit helpers answer with a parameter along the segment, and a negative value, like
        // the initial -1, means no hit.
        if (t >= 0)
            return true;
    }
    return false;
}

// Adding to the last row equals multiplying by a translation from the right, so the shift applies
// after all earlier transforms. The points themselves do not move until CommitMatrix.
void CGlyphSeg::Offset(float dx, float dy)
{
    CSeg::Offset(dx, dy);
    m_matrix.m31 += dx;
    m_matrix.m32 += dy;
}

void CGlyphSeg::ScaleToRect(float left, float top, float right, float bottom, int flag)
{
    FitMatrixToRect(left, top, right, bottom);
    CSeg::ScaleToRect(left, top, right, bottom, flag);
}

// The new transform goes behind those already pending. RecalcBox needs the whole m_matrix because
// the stored points are unmapped; the fallback uses only the new matrix, because the box already
// includes the earlier ones.
void CGlyphSeg::ApplyMatrix(const CMatrix& matrix)
{
    m_matrix *= matrix;
    // The box comes from the points again: bounding the old box's corners would let it grow
    // with every rotation.
    if (m_points && LastGeometryIndex(m_count) >= 0)
        RecalcBox(m_matrix);
    else
        matrix.TransformRectBounds(m_box, nullptr);
}

// Returns an independent path that the caller owns, mapped first by the block's matrix and then by
// the one given. The block keeps its points and its pending matrix. Without a buffer there is no
// path.
std::unique_ptr<COutlinePath> CGlyphSeg::GetOutline(const CMatrix* matrix, CFloatRect*)
{
    if (!m_points)
        return nullptr;
    const OutlinePoint* pts = Points();
    const int32_t n = std::min(m_count, RecordsHeld());
    int32_t used = 0;
    while (used < n && pts[used].flag != OF_END)
        ++used;
    OutlineBuffer buffer;
    // One more than the records before the end record, because the copy gets its own end record
    // even if the source has none.
    buffer.count = used + 1;
    buffer.capacity = buffer.count;
    buffer.points = MovableMemory::Allocate(PointBufferBytes(buffer.capacity), true);
    OutlinePoint* out = PointsOf(buffer.points->MutableData());
    std::memcpy(out, pts, static_cast<size_t>(used) * kPointSize);
    if (!m_matrix.IsIdentity())
        for (int32_t i = 0; i < used; ++i)
            if (IsGeometry(out[i].flag))
                m_matrix.TransformOutlinePoint(out[i]);
    out[used] = OutlinePoint { 0, 0, OF_END };
    buffer.box = m_box;
    buffer.hasBox = m_hasBox;
    auto path = std::make_unique<COutlinePath>();
    path->AdoptBuffer(std::move(buffer));
    if (matrix) {
        path->Transform(matrix);
        path->ApplyMatrix();
    }
    return path;
}

// The number of records to save, end record included, or 0 when there is nothing worth saving. At
// least two records must precede the end: move, point, end gives e = 2 and a result of 3, while a
// lone point gives 0. A list without an end record also gives 0.
uint32_t CGlyphSeg::RecordPointCount() const
{
    if (!m_points)
        return 0;
    const OutlinePoint* pts = Points();
    // The record just past the count is searched too: an end record may wait there.
    int32_t e = -1;
    for (int32_t i = std::min(m_count, RecordsHeld() - 1); i >= 1; --i) {
        if (pts[i].flag == OF_END) {
            e = i;
            break;
        }
    }
    return e < 2 ? 0 : static_cast<uint32_t>(e) + 1;
}

// The caller provides length bytes at p, computed from the same n. The head is 8 bytes, then 13
// floats (52 bytes) up to offset 60, then colour and count, which makes the 68 of kRecordHead.
// CreateFromRecord reads the fields in this order, so both must change together.
void CGlyphSeg::StoreRecord(uint8_t* p, uint32_t n, size_t length) const
{
    const OutlinePoint* pts = Points();
    p[0] = kRecordChar;
    StoreU32(p + 1, static_cast<uint32_t>(length));
    p[5] = SEG_GLYPH;
    StoreU16(p + 6, m_stateFlags);
    const float fields[13] = { m_box.left, m_box.top, m_box.right, m_box.bottom, m_matrix.m11, m_matrix.m12,
        m_matrix.m13, m_matrix.m21, m_matrix.m22, m_matrix.m23, m_matrix.m31, m_matrix.m32, m_matrix.m33 };
    for (int k = 0; k < 13; ++k)
        StoreF32(p + 8 + 4 * k, fields[k]);
    StoreU32(p + 60, m_color);
    StoreU32(p + 64, n);
    uint8_t* q = p + kRecordHead;
    for (uint32_t i = 0; i < n; ++i, q += kOutlinePointRecordSize) {
        StoreF32(q, pts[i].x);
        StoreF32(q + 4, pts[i].y);
        q[8] = pts[i].flag;
    }
    q[0] = 0xF1;
}

// The caller gets the record in a fresh buffer and its length as the result; 0 comes with an empty
// handle. The 0xFF behind the record is not part of that length, and the size always leaves room
// for it.
uint32_t CGlyphSeg::WriteRecord(MemoryHandle& out)
{
    out.reset();
    const uint32_t n = RecordPointCount();
    if (n == 0)
        return 0;
    const size_t length = kRecordHead + 1 + static_cast<size_t>(kOutlinePointRecordSize) * n;
    const size_t size
        = std::max(length + 1, static_cast<size_t>(m_capacity + 2) * kOutlinePointRecordSize + 70);
    out = MovableMemory::Allocate(size, true);
    uint8_t* p = out->MutableData();
    StoreRecord(p, n, length);
    p[length] = 0xFF;
    return static_cast<uint32_t>(length);
}

bool CGlyphSeg::AppendRecord(std::vector<uint8_t>& buffer)
{
    const uint32_t n = RecordPointCount();
    const size_t length = kRecordHead + 1 + static_cast<size_t>(kOutlinePointRecordSize) * n;
    // The length field is 32 bits: a record it cannot state is left out, as WriteRecord's
    // would be by the check on its stated length.
    if (n == 0 || length > UINT32_MAX)
        return false;
    const size_t at = buffer.size();
    // The address is taken only after the resize, which may move the vector's data. When the
    // function returns false the vector has not been touched.
    buffer.resize(at + length);
    StoreRecord(buffer.data() + at, n, length);
    return true;
}

// Builds a block from one saved record, or returns null if any check fails; the half-built block
// is then released by its unique_ptr. The cheap checks on count, length and final byte come before
// anything is allocated, so a false count cannot cause a huge allocation. The box is taken from
// the record, not computed.
std::unique_ptr<CSeg> CGlyphSeg::CreateFromRecord(const uint8_t* record, size_t size)
{
    if (!record || size < kRecordHead + 1 || record[0] != kRecordChar)
        return nullptr;
    ByteReader r(record, size);
    r.Skip(1);
    const uint32_t length = r.U32();
    r.Skip(1);
    const uint16_t flags = r.U16();
    float fields[13];
    for (float& v : fields)
        v = r.F32();
    const uint32_t color = r.U32();
    const uint32_t n = r.U32();
    // The count must agree with the length, the length with the data, and the record must end
    // with its 0xF1; nothing past the record is read.
    const uint64_t expected = kRecordHead + 1 + static_cast<uint64_t>(kOutlinePointRecordSize) * n;
    if (!r.Ok() || n == 0 || length != expected || length > size || record[length - 1] != 0xF1)
        return nullptr;
    // Keeps the count, with two records to spare, within what a signed 32-bit byte size can state,
    // so later size arithmetic and the casts to int32_t do not overflow.
    if (n > static_cast<uint32_t>(INT32_MAX / static_cast<int32_t>(kPointSize)) - 2)
        return nullptr;
    if (!std::all_of(std::begin(fields), std::end(fields), [](float v) { return std::isfinite(v); }))
        return nullptr;

    // The blocks of a file being read lie in its arena: fewer, larger pieces of fresh memory.
    BlockArena* arena = BlockArena::Current();
    std::unique_ptr<CGlyphSeg> seg(arena ? new (*arena) CGlyphSeg : new CGlyphSeg);
    seg->m_stateFlags = flags;
    seg->m_box = CFloatRect(fields[0], fields[1], fields[2], fields[3]);
    CMatrix& m = seg->m_matrix;
    float* matrixFields[9] = { &m.m11, &m.m12, &m.m13, &m.m21, &m.m22, &m.m23, &m.m31, &m.m32, &m.m33 };
    for (int k = 0; k < 9; ++k)
        *matrixFields[k] = fields[4 + k];
    seg->m_color = color;
    // Exactly the records read, without the spares: a large document holds many such blocks,
    // and the first append grows the buffer back to the usual policy.
    seg->m_capacity = static_cast<int32_t>(n);
    const size_t bytes = static_cast<size_t>(n) * kPointSize;
    seg->m_points = arena ? MovableMemory::AllocateIn(*arena, bytes) : MovableMemory::Allocate(bytes, true);
    seg->m_count = static_cast<int32_t>(n);
    OutlinePoint* pts = seg->MutablePoints();
    bool geometry = false;
    // The length was checked against the count and the data above, so the points are decoded
    // straight from the bytes: an open makes millions of them.
    const uint8_t* q = record + r.Position();
    for (uint32_t i = 0; i < n; ++i, q += kOutlinePointRecordSize) {
        pts[i].x = LoadF32(q);
        pts[i].y = LoadF32(q + 4);
        pts[i].flag = q[8];
        geometry = geometry || IsOnCurve(pts[i].flag);
    }
    // A list ends with its end record, every curve has its two control points after a point of
    // its own subpath, and every coordinate is a finite number.
    if (pts[n - 1].flag != OF_END || !CurvesHaveTheirStarts(pts, static_cast<int32_t>(n))
        || !PointsAreFinite(pts, static_cast<int32_t>(n)))
        return nullptr;
    // Finite numbers can still overflow once the matrix places them; such a block would draw,
    // cut and save as infinities, and its saved file would not open again.
    if (!seg->m_matrix.IsIdentity()) {
        for (uint32_t i = 0; i < n; ++i) {
            if (!IsGeometry(pts[i].flag))
                continue;
            FloatPoint p { pts[i].x, pts[i].y };
            seg->m_matrix.TransformPoint(p);
            if (!AllFinite({ p.x, p.y }))
                return nullptr;
        }
    }
    // A box of four zeros counts as a real one only if an on-curve point exists; otherwise the
    // first point added later starts a new box instead of stretching one from the origin.
    seg->m_hasBox = geometry || !seg->m_box.IsZero();
    return seg;
}

// Copies points, matrix, box, colour and state flags into separate storage. Node-edit state and
// selection are not carried over.
std::unique_ptr<CGlyphSeg> CGlyphSeg::Duplicate() const
{
    auto copy = std::make_unique<CGlyphSeg>();
    copy->m_box = m_box;
    copy->m_hasBox = m_hasBox;
    copy->m_matrix = m_matrix;
    copy->m_color = m_color;
    // A duplicate keeps the fill flag: a filled block must not come back unfilled.
    copy->m_stateFlags = m_stateFlags;
    if (m_points) {
        copy->m_points = DuplicateGlobal(m_points.get());
        if (!copy->m_points)
            copy->m_points = MovableMemory::Allocate(0, true);
        copy->m_capacity = m_capacity;
        copy->m_count = m_count;
    }
    return copy;
}

std::unique_ptr<CSeg> CGlyphSeg::Clone()
{
    return Duplicate();
}

// A filter of -1 accepts any colour; any other value must equal the block's colour exactly, or the
// result is null. The matrix is committed in the copy only, so this block keeps its own pending.
std::unique_ptr<CSeg> CGlyphSeg::ConvertToGlyph(int32_t colorFilter)
{
    if (colorFilter != -1 && static_cast<uint32_t>(colorFilter) != m_color)
        return nullptr;
    std::unique_ptr<CGlyphSeg> copy = Duplicate();
    copy->CommitMatrix();
    return copy;
}

void CGlyphSeg::SetColor(CDesignViewServices* view, uint32_t color, bool redraw)
{
    if (color == m_color)
        return;
    m_color = color;
    if (redraw)
        InvalidateOnView(view, true);
}

std::unique_ptr<CSeg> CGlyphSeg::ApplyOutsideTransform(uint32_t, const CFloatRect&)
{
    return nullptr;
}

void CGlyphSeg::RegisterColor(std::vector<std::string>& colors)
{
    RegisterColorValue(colors, m_color);
}

// Sends the stored points as they are, without m_matrix, so a pending matrix has to be committed
// before plotting.
void CGlyphSeg::PlotOutline(OutlinePlotter& plotter) const
{
    const OutlinePoint* pts = Points();
    if (!pts)
        return;
    const int32_t n = std::min(m_count, RecordsHeld());
    int32_t start = 0;
    for (int32_t i = 0; i < n && pts[i].flag != OF_END; ++i) {
        const OutlinePoint& r = pts[i];
        if (!IsGeometry(r.flag))
            continue;
        if ((r.flag & 0x70) == OF_START) {
            plotter.MoveTo(r.x, r.y);
            start = i;
            continue;
        }
        if (!IsOnCurve(r.flag))
            continue;
        // An off-curve record right before this one makes it the end of a curve, whose start and
        // control points are the three preceding records. Below index 3 there is no room for them,
        // and a line is drawn.
        if (i >= 3 && !(pts[i - 1].flag & OF_ONCURVE))
            plotter.CurveTo(At(pts[i - 3]), At(pts[i - 2]), At(pts[i - 1]), At(r), 1);
        else
            plotter.LineTo(r.x, r.y);
        if (r.flag & OF_CLOSE) {
            // The overcut runs on from the contour's start, so it needs the whole list and the
            // start index, and it must come before the path is ended.
            plotter.OverCut(pts, n, start);
            plotter.EndPath();
        } else if (r.flag & OF_OPEN_END) {
            plotter.EndPath();
        }
    }
}

// Measures the first subpath only and sets closed to 1 if it carries a closing flag. A square from
// (0,0) to (10,10) made by AddRectangle adds four lines of 10 and gives 40. The call commits the
// pending matrix, so it changes the block's stored points.
float CGlyphSeg::GetPathLength(int& closed)
{
    closed = 0;
    const uint16_t steps = g_BezierTable.Steps();
    // The table is global, so its step count is put back at the end. The loop leaves with break,
    // not return, so that this always happens.
    if (steps != kPathLengthSteps)
        g_BezierTable.SetSteps(kPathLengthSteps);
    CommitMatrix();
    float total = 0;
    const OutlinePoint* pts = Points();
    const int32_t n = pts ? std::min(m_count, RecordsHeld()) : 0;
    bool started = false;
    FloatPoint current { 0, 0 };
    for (int32_t i = 0; i < n && pts[i].flag != OF_END; ++i) {
        const OutlinePoint& r = pts[i];
        if (!IsGeometry(r.flag))
            continue;
        if (IsOnCurve(r.flag) && (r.flag & OF_START)) {
            if (started)
                break;
            started = true;
            current = At(r);
            continue;
        }
        if (r.flag & OF_CLOSE)
            closed = 1;
        if (!IsOnCurve(r.flag))
            continue;
        if (i >= 3 && IsControl(pts[i - 1].flag))
            total += CBezier(current, At(pts[i - 2]), At(pts[i - 1]), At(r)).GetLength(kPathLengthSteps);
        else
            total += GetDistance(current.x, current.y, r.x, r.y);
        current = At(r);
    }
    if (steps != kPathLengthSteps)
        g_BezierTable.SetSteps(steps);
    return total;
}

// Turns the direction of every subpath by walking each run of geometry records backwards; control
// points thereby swap into the right order on their own. Points A (start), B, C (closing) come out
// as C (start), B, A (closing). Several subpaths in one run also change their order. The pending
// matrix is committed to this block first.
std::unique_ptr<CGlyphSeg> CGlyphSeg::Reversed()
{
    if (!m_points)
        return nullptr;
    CommitMatrix();
    auto result = std::make_unique<CGlyphSeg>();
    const OutlinePoint* pts = Points();
    const int32_t n = std::min(m_count, RecordsHeld());
    int32_t i = 0;
    while (i < n && pts[i].flag != OF_END) {
        if (!IsGeometry(pts[i].flag)) {
            result->AddRawPoint(pts[i++]);
            continue;
        }
        const int32_t first = i;
        while (i < n && IsGeometry(pts[i].flag))
            ++i;
        uint8_t endFlag = OF_OPEN_POINT;
        for (int32_t k = i - 1; k >= first; --k) {
            OutlinePoint r = pts[k];
            if (IsOnCurve(r.flag) && (r.flag & (OF_OPEN_END | OF_CLOSE))) {
                // The ending flag is remembered until the walk reaches the start of the same
                // subpath, which becomes its new end. The selection bit is not carried along with
                // it.
                endFlag = static_cast<uint8_t>(r.flag & ~OF_SELECTED);
                r.flag = OF_MOVE;
            } else if (IsOnCurve(r.flag) && (r.flag & OF_START)) {
                r.flag = endFlag;
            }
            result->AddPoint(r);
        }
    }
    result->AddEnd();
    return result;
}

// Joins the other block's records to this list. Both matrices are committed first, which changes
// the other block too, because one list can have only one matrix. A block without points takes
// over the other's colour as well; otherwise it keeps its own.
void CGlyphSeg::AppendOutline(CGlyphSeg& other)
{
    // Appending a block to itself works from a copy, since resizing the buffer would pull the
    // source away during the copying.
    if (&other == this) {
        std::unique_ptr<CGlyphSeg> copy = Duplicate();
        AppendOutline(*copy);
        return;
    }
    CommitMatrix();
    other.CommitMatrix();
    const OutlinePoint* theirs = other.Points();
    if (!theirs)
        return;
    if (!m_points) {
        m_points = DuplicateGlobal(other.m_points.get());
        if (!m_points)
            return;
        m_capacity = other.m_capacity;
        m_count = other.m_count;
        m_color = other.m_color;
        m_box = other.m_box;
        m_hasBox = other.m_hasBox;
        return;
    }
    if (other.m_hasBox) {
        if (m_hasBox) {
            WidenBox(m_box, other.m_box.left, other.m_box.top);
            WidenBox(m_box, other.m_box.right, other.m_box.bottom);
        } else {
            m_box = other.m_box;
            m_hasBox = true;
        }
    }
    // The other's records up to its end record (which may wait just past its count).
    const int32_t theirHeld = std::min(other.m_count + 1, other.RecordsHeld());
    int32_t copied = other.m_count;
    for (int32_t k = 0; k < theirHeld; ++k) {
        if (theirs[k].flag == OF_END) {
            copied = k + 1;
            break;
        }
    }
    copied = std::min(copied, theirHeld);
    // They go over this list's last end record; a list without one takes them at its count.
    int32_t at = m_count;
    {
        const OutlinePoint* mine = Points();
        for (int32_t k = std::min(m_count, RecordsHeld() - 1); k >= 0; --k) {
            if (mine[k].flag == OF_END) {
                at = k;
                break;
            }
        }
    }
    at = std::min(at, m_count);
    // Move, point, end joined with a list of four gives at = 2 and copied = 4, so the count is 6:
    // the old end record is overwritten and the other's closes the list.
    const int32_t count = at + copied;
    // The buffer first covers both the old and the new length, so that clearing the old records
    // stays inside it; only afterwards is it cut to the final count.
    SetCapacity(std::max(count, m_count));
    OutlinePoint* mine = MutablePoints();
    for (int32_t k = at; k < m_count; ++k)
        mine[k] = OutlinePoint { 0, 0, 0 };
    std::memcpy(mine + at, other.Points(), static_cast<size_t>(copied) * kPointSize);
    m_count = count;
    SetCapacity(count);
}

// Copies from index, which is meant to be a subpath's start record, through the first record that
// ends a subpath, and adds an end record. The stored coordinates are taken without m_matrix, and
// the box of the result is built from them. An index out of range, or one on an end record, gives
// null.
std::unique_ptr<CGlyphSeg> CGlyphSeg::ExtractSubpath(int32_t index)
{
    const OutlinePoint* pts = Points();
    const int32_t n = pts ? std::min(m_count, RecordsHeld()) : 0;
    if (index < 0 || index >= n)
        return nullptr;
    auto result = std::make_unique<CGlyphSeg>();
    for (int32_t i = index; i < n && pts[i].flag != OF_END; ++i) {
        const OutlinePoint r = pts[i];
        if (IsGeometry(r.flag)) {
            result->AddPoint(r);
            if (r.flag & (OF_OPEN_END | OF_CLOSE))
                break;
        } else {
            result->AddRawPoint(r);
        }
    }
    result->AddEnd();
    if (result->m_count < 2)
        return nullptr;
    return result;
}

void CGlyphSeg::BreakApart(CGroupSeg& group)
{
    BreakGlyphApart(*this, group);
}
