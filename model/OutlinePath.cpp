/*
 * Builds, edits, stores and draws outlines kept as a flat array of point records in a movable
 * memory block. Appended points pass through one routine that grows the block, stores the record
 * and may widen the box. Transforms collect in a pending matrix that leaves the points alone until
 * it is applied, while the drawing methods map points on the fly. Walks over the records take
 * their limit from the count and the block's size, and most stop at the first end record. Resizing
 * can move the block, so locks and record pointers must be let go before anything that may grow
 * it.
 */
#include "model/OutlinePath.h"

#include <algorithm>
#include <cstring>

#include "model/Bezier.h"
#include "model/Helpers.h"
#include "model/OutlineWalk.h"
#include "platform/ByteIO.h"
#include "platform/DeviceContext.h"

namespace {

constexpr int32_t kFirstCapacity = 100;
constexpr int32_t kGrowth = 50;
constexpr size_t kPointSize = sizeof(OutlinePoint);

// The caller asks once whether the matrix is the identity and passes the answer in, so that a long
// outline does not repeat the test for each point.
DevicePoint ToDevice(const OutlinePoint& record, const CMatrix& matrix, bool identity)
{
    if (identity)
        return { TruncateToInt(record.x), TruncateToInt(record.y) };
    OutlinePoint copy = record;
    DevicePoint out;
    matrix.TransformOutlinePointToInt(copy, &out);
    return out;
}

// Stored points to pixels for stroking: mapped by up to two matrices one after the other (null:
// none), each step rounded to float as if the points had been stored mapped, then truncated.
// Records applied to a copy keep the bytes of non-geometry records (onlyGeometry).
struct DeviceMapping {
    const CMatrix* first = nullptr;
    const CMatrix* second = nullptr;
    bool onlyGeometry = false;

    DevicePoint operator()(const OutlinePoint& record) const
    {
        OutlinePoint copy = record;
        if (onlyGeometry && !IsGeometry(record.flag))
            return { TruncateToInt(copy.x), TruncateToInt(copy.y) };
        // What TransformOutlinePoint does, with the inline mapping.
        if (first)
            copy = { first->MapX(copy.x, copy.y), first->MapY(copy.x, copy.y), copy.flag };
        // The second matrix works on the result of the first. With a doubling first and a shift by
        // 10 second, x = 3 becomes 6 and then 16; the other order would give 26. Each step builds
        // a whole new record before assigning it, so MapY still sees the unmapped x.
        if (second)
            copy = { second->MapX(copy.x, copy.y), second->MapY(copy.x, copy.y), copy.flag };
        return { TruncateToInt(copy.x), TruncateToInt(copy.y) };
    }
};

// The two mappings a repaint strokes with, without asking per point which matrices apply: none
// (points already pixels), and one matrix (the view's, a block's own being the identity).
struct NoMapping {
    DevicePoint operator()(const OutlinePoint& record) const
    {
        return { TruncateToInt(record.x), TruncateToInt(record.y) };
    }
};

struct OneMapping {
    CMatrix matrix;
    bool onlyGeometry = false;

    DevicePoint operator()(const OutlinePoint& record) const
    {
        if (onlyGeometry && !IsGeometry(record.flag))
            return { TruncateToInt(record.x), TruncateToInt(record.y) };
        // Gives the same pixels as DeviceMapping with one matrix set, so choosing this type
        // changes the speed and not the picture.
        return { TruncateToInt(matrix.MapX(record.x, record.y)),
            TruncateToInt(matrix.MapY(record.x, record.y)) };
    }
};

// GDI IntersectRect: true when the overlap is not empty.
bool RectsOverlap(const DeviceRect& a, const DeviceRect& b)
{
    // The comparisons are strict: rectangles that only share an edge do not overlap, and one of
    // zero width or height overlaps nothing.
    return std::max(a.left, b.left) < std::min(a.right, b.right)
        && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// Bounding box of n points, n at least 1, widened on each side by inflate. A vertical line at x =
// 5 has left = right = 5 and would overlap nothing; inflate 1 makes it 4 to 6, so the clip test
// can find it.
DeviceRect SpanOf(const DevicePoint* points, int n, int inflate)
{
    DeviceRect r { points[0].x, points[0].y, points[0].x, points[0].y };
    for (int i = 1; i < n; ++i) {
        r.left = std::min(r.left, points[i].x);
        r.right = std::max(r.right, points[i].x);
        r.top = std::min(r.top, points[i].y);
        r.bottom = std::max(r.bottom, points[i].y);
    }
    r.left -= inflate;
    r.top -= inflate;
    r.right += inflate;
    r.bottom += inflate;
    return r;
}

// Index of the last end record at or below from, or -1.
int32_t LastEndRecord(const OutlinePoint* points, int32_t from, int32_t lowest)
{
    // lowest is the smallest index that still counts: WriteRecord passes 1 and Merge passes 0. A
    // start below lowest, as an empty list gives, skips the loop and returns -1.
    for (int32_t i = from; i >= lowest; --i)
        if (points[i].flag == OF_END)
            return i;
    return -1;
}

// Lines in a row go to the context together, which adds a long run of lines to its path in
// less time than line by line.
class LineRun {
public:
    explicit LineRun(DeviceContext& dc)
        : m_dc(dc)
    {
    }
    void Add(const DevicePoint& p)
    {
        // A full run is sent before the new point is stored, so the 129th point sends the first
        // 128. The next run continues from the position the last one reached, which leaves no gap.
        if (m_count == kSize)
            Flush();
        m_points[m_count++] = p;
    }
    // Must be called before anything else is added to the path or the position is moved, and once
    // more at the end; otherwise the waiting lines would come out after later pieces or not at
    // all.
    void Flush()
    {
        if (m_count > 0)
            m_dc.PolylineTo(m_points, m_count);
        m_count = 0;
    }

private:
    static constexpr int kSize = 128;
    DeviceContext& m_dc;
    DevicePoint m_points[kSize];
    int m_count = 0;
};

// Walks the records once and builds one device path, keeping the last device point itself. Without
// a clip, lines gather in a LineRun; with one, each piece is tested and sent on its own. Being a
// template on the mapping, it settles the choice of matrices outside the loop.
template <class Mapping>
void StrokeOutlineWith(
    DeviceContext& dc, const OutlinePoint* points, int32_t n, const Mapping& toDevice, const DeviceRect* clip)
{
    // The block's records are read one after the other from memory that is seldom cached
    // when a repaint comes to it: ask for the first lines at once.
    const size_t bytes = std::min<size_t>(static_cast<size_t>(std::max(n, 0)) * sizeof(OutlinePoint), 2048);
    // At most 2048 bytes in steps of 64, so 32 requests. A negative n counts as 0 and asks for
    // nothing.
    for (size_t offset = 0; offset < bytes; offset += 64)
        __builtin_prefetch(reinterpret_cast<const char*>(points) + offset);
    dc.BeginPath();
    LineRun run(dc);
    // With a clip, true means that the context's position already stands at last. False means that
    // pieces were skipped, so the next drawn piece must first move to last.
    bool visible = false;
    bool penChanged = false;
    Pen original;
    DevicePoint last;
    for (int32_t i = 0; i < n && points[i].flag != OF_END; ++i) {
        const OutlinePoint& r = points[i];
        switch (ClassifyRecord(points, i)) {
        case OutlineStep::PenColor: {
            const Pen previous = dc.SelectPen(Pen { PS_SOLID, 1, PenColorOf(r) });
            // Only the first change saves the pen. After a second colour record, previous would be
            // the first record's pen and not the one the caller had selected.
            if (!penChanged)
                original = previous;
            penChanged = true;
            break;
        }
        case OutlineStep::Skip: break;
        case OutlineStep::Move: {
            const DevicePoint p = toDevice(r);
            if (clip) {
                visible = p.x >= clip->left && p.x < clip->right && p.y >= clip->top && p.y < clip->bottom;
                if (visible)
                    dc.MoveTo(p.x, p.y);
            } else {
                run.Flush();
                dc.MoveTo(p.x, p.y);
            }
            last = p;
            break;
        }
        case OutlineStep::Line: {
            const DevicePoint p = toDevice(r);
            // Points that truncate to the same pixel add nothing: x = 3.2 and x = 3.9 both give 3.
            // last already equals p, so it needs no update.
            if (p == last)
                break;
            if (clip) {
                const DevicePoint span[2] = { last, p };
                // The test uses the bounding box of the line, so a slanted line may be sent
                // although it misses the clip; it is never dropped while its box meets the clip.
                const bool meets = RectsOverlap(SpanOf(span, 2, 1), *clip);
                if (meets) {
                    if (!visible)
                        dc.MoveTo(last.x, last.y);
                    dc.LineTo(p.x, p.y);
                }
                visible = meets;
            } else {
                run.Add(p);
            }
            last = p;
            break;
        }
        case OutlineStep::Curve: {
            // The control points are the two records before this one, so ClassifyRecord may report
            // a curve only where both exist.
            const DevicePoint q[4] = { last, toDevice(points[i - 2]), toDevice(points[i - 1]), toDevice(r) };
            const DeviceRect box = SpanOf(q, 4, 0);
            // Width plus height of the control box in pixels, computed in 64 bits because the
            // difference of two int32 values can overflow. A 1 by 1 box gives 2 and is drawn as a
            // line, 2 by 1 gives 3 and is drawn as a curve, and 0 draws nothing.
            const int64_t extent = static_cast<int64_t>(box.right) - box.left + box.bottom - box.top;
            // A flat curve has an empty control box; it is tested widened by 1 as lines are.
            const bool meets = !clip || RectsOverlap(SpanOf(q, 4, 1), *clip);
            if (meets) {
                if (clip && !visible)
                    dc.MoveTo(last.x, last.y);
                if (extent >= 3) {
                    // The curve starts at the context's current position, so the waiting lines
                    // must reach the context first.
                    run.Flush();
                    dc.PolyBezierTo(q + 1, 3);
                    visible = true;
                } else if (extent > 0) {
                    if (clip)
                        dc.LineTo(q[3].x, q[3].y);
                    else
                        run.Add(q[3]);
                }
            } else {
                visible = false;
            }
            last = q[3];
            break;
        }
        case OutlineStep::BrokenCurve: last = toDevice(r); break;
        }
    }
    run.Flush();
    dc.EndPath();
    dc.StrokePath();
    // The old pen goes back only after StrokePath, which draws with the pen selected at that
    // moment.
    if (penChanged)
        dc.SelectPen(original);
}

// Picks the cheapest mapping for the matrices that are set. With none, onlyGeometry can be
// dropped, because geometry and other records are then truncated alike. With one, it does not
// matter whether that was first or second.
void StrokeOutline(DeviceContext& dc, const OutlinePoint* points, int32_t n, const DeviceMapping& toDevice,
    const DeviceRect* clip)
{
    if (!toDevice.first && !toDevice.second)
        StrokeOutlineWith(dc, points, n, NoMapping {}, clip);
    else if (!toDevice.first || !toDevice.second)
        StrokeOutlineWith(dc, points, n,
            OneMapping { toDevice.first ? *toDevice.first : *toDevice.second, toDevice.onlyGeometry }, clip);
    else
        StrokeOutlineWith(dc, points, n, toDevice, clip);
}

} // namespace

ColorValue PenColorOf(const OutlinePoint& record)
{
    uint8_t bytes[4];
    // The colour lies in the raw bytes of x, so they are copied and not converted. Read as a
    // float, this x means nothing, which is why colour records must stay out of matrices and
    // boxes.
    std::memcpy(bytes, &record.x, 4);
    return RGBColor(bytes[0], bytes[1], bytes[2]);
}

OutlinePoint MakePenColorPoint(ColorValue color)
{
    OutlinePoint p { 0, 0, OF_PEN_COLOR };
    // The byte order must match PenColorOf. Red 255, green 128, blue 0 is stored as FF 80 00 00,
    // and y stays 0.
    const uint8_t bytes[4] = { RedOf(color), GreenOf(color), BlueOf(color), 0 };
    std::memcpy(&p.x, bytes, 4);
    return p;
}

size_t PointBufferBytes(int32_t capacity)
{
    // The capacity is widened to size_t before 2 is added, so the sum cannot overflow int32. A
    // capacity of 100 gives room for 102 records.
    return (static_cast<size_t>(capacity) + 2) * kPointSize;
}

// Reallocating may move the block: callers must hold no lock and fetch record pointers again
// afterwards.
void ResizePointBuffer(MemoryHandle& points, int32_t& capacity, int32_t newCapacity)
{
    capacity = newCapacity;
    if (!points)
        points = MovableMemory::Allocate(PointBufferBytes(capacity), true);
    else
        points->Reallocate(PointBufferBytes(capacity));
}

void ReservePointAt(MemoryHandle& points, int32_t& capacity, int32_t count)
{
    // The first record gives a capacity of 100; when the count reaches 100 the block grows to 150,
    // then to 200.
    if (!points)
        ResizePointBuffer(points, capacity, kFirstCapacity);
    else if (count >= capacity)
        ResizePointBuffer(points, capacity, capacity + kGrowth);
}

// The box must already hold a real point. Widening an unset zero box by (50, 60) would wrongly
// stretch it from the origin to that point, so callers check their hasBox flag first.
void WidenBox(CFloatRect& box, float x, float y)
{
    box.left = std::min(box.left, x);
    box.right = std::max(box.right, x);
    box.top = std::min(box.top, y);
    box.bottom = std::max(box.bottom, y);
}

void WidenBoxByRecord(CFloatRect& box, bool& hasBox, const OutlinePoint* points, int32_t i)
{
    const OutlinePoint& r = points[i];
    if (!IsOnCurve(r.flag))
        return;
    if (!hasBox) {
        box = CFloatRect(r.x, r.y, r.x, r.y);
        hasBox = true;
        return;
    }
    WidenBox(box, r.x, r.y);
    // A move has no curve before it, and a cubic needs its start and two control points at i - 3
    // to i - 1, so the first possible end is index 3.
    if ((r.flag & OF_START) || i < 3 || !IsControl(points[i - 1].flag))
        return;
    const CBezier curve({ points[i - 3].x, points[i - 3].y }, { points[i - 2].x, points[i - 2].y },
        { points[i - 1].x, points[i - 1].y }, { r.x, r.y });
    // A cubic never leaves the hull of its four points. When all four are inside the box the curve
    // is too, and the sampling can be skipped.
    bool inside = true;
    for (const FloatPoint& p : curve.P)
        inside = inside && PointInFloatRect(p.x, p.y, box.left, box.top, box.right, box.bottom);
    if (inside)
        return;
    // A control point sticks out: the box follows the curve, never the control point.
    for (float t = 0.1f; t < 0.9f; t += 0.01f) {
        const FloatPoint p = curve.PointAt(t);
        WidenBox(box, p.x, p.y);
    }
}

int32_t COutlinePath::Append(const OutlinePoint& r, bool keepBox)
{
    // Growing comes before locking, because it may move the block.
    ReservePointAt(m_points, m_capacity, m_count);
    {
        MemoryLock lock(m_points.get());
        OutlinePoint* pts = PointsOf(lock.Data());
        pts[m_count] = r;
        // The record must already be stored at its index, since the box code reads it and up to
        // three records before it from the array.
        if (keepBox)
            WidenBoxByRecord(m_box, m_hasBox, pts, m_count);
    }
    ++m_count;
    // Runs after the inner scope has released the lock. A finished list of 4 records gets capacity
    // 4; a record added later finds the count at the capacity and grows the block by 50 again.
    if (r.flag == OF_END)
        ResizePointBuffer(m_points, m_capacity, m_count);
    return m_count;
}

int32_t COutlinePath::AddPoint(const OutlinePoint& record)
{
    return Append(record, true);
}

int32_t COutlinePath::AddRawPoint(const OutlinePoint& record)
{
    return Append(record, false);
}

int32_t COutlinePath::AddEnd()
{
    return AddRawPoint(OutlinePoint { 0, 0, OF_END });
}

int32_t COutlinePath::ClosePath()
{
    if (!m_points)
        return m_count;
    OutlinePoint start {};
    bool found = false;
    {
        MemoryLock lock(m_points.get());
        const OutlinePoint* pts = PointsOf(lock.Data());
        // Searches from the end, so the newest subpath's move is found. The record is copied out
        // because AddPoint may move the block once the lock is gone.
        for (int32_t i = WalkLimit(m_count, RecordsIn(m_points.get())) - 1; i >= 0; --i) {
            if (IsGeometry(pts[i].flag) && (pts[i].flag & OF_START)) {
                start = pts[i];
                found = true;
                break;
            }
        }
    }
    if (!found)
        return m_count;
    return AddPoint(start.x, start.y, OF_CLOSE_POINT);
}

uint32_t COutlinePath::WriteRecord(MemoryHandle& out) const
{
    out.reset();
    if (!m_points)
        return 0;
    MemoryLock lock(m_points.get());
    const OutlinePoint* pts = PointsOf(lock.Data());
    const int32_t limit = WalkLimit(m_count, RecordsIn(m_points.get()));
    // Takes the last end record, so end records further forward are written out as ordinary
    // records.
    const int32_t e = LastEndRecord(pts, limit - 1, 1);
    // A single segment (move, point, end) is a complete outline too.
    if (e < 2)
        return 0;
    const uint32_t n = static_cast<uint32_t>(e) + 1;
    // The length counts everything up to and including the 0xF1 byte. Three records of 9 bytes
    // give 68 + 1 + 27 = 96; 97 bytes are written with the final 0xFF, into a block of 100.
    const uint32_t length = static_cast<uint32_t>(kOutlineRecordHeader + 1) + kOutlinePointRecordSize * n;
    ByteWriter w;
    w.U8(kOutlineRecordTag);
    w.U32(length);
    w.U8(kOutlineRecordKind);
    w.U16(0);
    // The box, the matrix and the fields after them must keep this order and width, since
    // FromRecord reads them back by position.
    for (float v : { m_box.left, m_box.top, m_box.right, m_box.bottom })
        w.F32(v);
    for (float v : { m_matrix.m11, m_matrix.m12, m_matrix.m13, m_matrix.m21, m_matrix.m22, m_matrix.m23,
             m_matrix.m31, m_matrix.m32, m_matrix.m33 })
        w.F32(v);
    w.U32(0);
    w.U32(n);
    for (uint32_t i = 0; i < n; ++i) {
        w.F32(pts[i].x);
        w.F32(pts[i].y);
        w.U8(pts[i].flag);
    }
    w.U8(0xF1);
    w.U8(0xFF);
    // The block has room for the record, its final 0xFF and three zero bytes.
    out = MovableMemory::Allocate(static_cast<size_t>(length) + 4, true);
    std::memcpy(out->MutableData(), w.Bytes().data(), w.Size());
    return length;
}

std::unique_ptr<COutlinePath> COutlinePath::FromRecord(const uint8_t* record, size_t size)
{
    if (!record || size < 1 || record[0] != kOutlineRecordTag)
        return nullptr;
    // The reads are not tested one by one; r.Ok() answers for all header reads at once before any
    // of their values is used.
    ByteReader r(record, size);
    r.Skip(1);
    const uint32_t length = r.U32();
    r.Skip(1 + 2); // kind and state flags belong to the block that owns the record
    CFloatRect box;
    box.left = r.F32();
    box.top = r.F32();
    box.right = r.F32();
    box.bottom = r.F32();
    CMatrix m;
    for (float* v : { &m.m11, &m.m12, &m.m13, &m.m21, &m.m22, &m.m23, &m.m31, &m.m32, &m.m33 })
        *v = r.F32();
    r.Skip(4); // colour
    const uint32_t n = r.U32();
    if (!r.Ok() || n == 0)
        return nullptr;
    if (!AllFinite({ box.left, box.top, box.right, box.bottom, m.m11, m.m12, m.m13, m.m21, m.m22, m.m23,
            m.m31, m.m32, m.m33 }))
        return nullptr;
    // The count must agree with the length and with the bytes at hand.
    const uint64_t pointBytes = static_cast<uint64_t>(n) * kOutlinePointRecordSize;
    // Computed in 64 bits, so a huge n cannot wrap round to a small size. For n = 3 the length
    // must be exactly 96 and the data at least 97 bytes.
    if (length != kOutlineRecordHeader + 1 + pointBytes
        || pointBytes + kOutlineRecordHeader + kOutlineRecordTrailer > size)
        return nullptr;
    // The count and the capacity are int32, and the buffer keeps room for two more records than
    // the capacity.
    if (n > static_cast<uint64_t>(INT32_MAX) - 2)
        return nullptr;

    auto path = std::make_unique<COutlinePath>();
    path->m_points = MovableMemory::Allocate(PointBufferBytes(static_cast<int32_t>(n)), true);
    {
        MemoryLock lock(path->m_points.get());
        OutlinePoint* pts = PointsOf(lock.Data());
        bool geometry = false;
        for (uint32_t i = 0; i < n; ++i) {
            pts[i].x = r.F32();
            pts[i].y = r.F32();
            pts[i].flag = r.U8();
            geometry = geometry || IsOnCurve(pts[i].flag);
        }
        const uint8_t close = r.U8();
        const uint8_t last = r.U8();
        if (!r.Ok() || close != 0xF1 || last != 0xFF || pts[n - 1].flag != OF_END)
            return nullptr;
        // Drawing and hit testing look two records back from the end of a curve, so a list with
        // curves lacking their starts must be refused here and not in each walk.
        if (!CurvesHaveTheirStarts(pts, static_cast<int32_t>(n))
            || !PointsAreFinite(pts, static_cast<int32_t>(n)))
            return nullptr;
        // An outline without on-curve points still counts as having a box when the stored one is
        // not all zero. The stored box is taken over as it is and not computed from the points.
        path->m_hasBox = geometry || !box.IsZero();
    }
    path->m_count = path->m_capacity = static_cast<int32_t>(n);
    path->m_box = box;
    path->m_matrix = m;
    return path;
}

std::unique_ptr<COutlinePath> COutlinePath::FromRecords(
    const OutlinePoint* records, int32_t n, const CMatrix& matrix)
{
    auto path = std::make_unique<COutlinePath>();
    // Multiplying onto a fresh matrix repeats what Transform does to a new path, so both ways
    // through this method map with the same numbers.
    CMatrix pending;
    pending *= matrix;
    // Only plain geometry under a matrix that moves it can skip the box kept point by point
    // (applying the matrix makes the box anew); anything else takes the long way. Records are
    // nearly always plain: they are copied at once, and a record that is not sends the copy the
    // long way instead of a look over all of them first.
    if (n > 0 && !pending.IsIdentity() && IsGeometry(records[0].flag)) {
        // The end record leaves the buffer at its count, as AddEnd does.
        ResizePointBuffer(path->m_points, path->m_capacity, n + 1);
        OutlinePoint* pts = PointsOf(path->m_points->MutableData());
        pts[0] = records[0];
        pending.TransformOutlinePoint(pts[0]);
        CFloatRect box(pts[0].x, pts[0].y, pts[0].x, pts[0].y);
        int32_t i = 1;
        for (; i < n && IsGeometry(records[i].flag); ++i) {
            pts[i] = records[i];
            pending.TransformOutlinePoint(pts[i]);
            // Control points widen this box too, as they do in ApplyMatrix, so the short way and
            // the long way agree.
            box.left = std::min(box.left, pts[i].x);
            box.right = std::max(box.right, pts[i].x);
            box.top = std::min(box.top, pts[i].y);
            box.bottom = std::max(box.bottom, pts[i].y);
        }
        if (i == n) {
            pts[n] = OutlinePoint { 0, 0, OF_END };
            path->m_count = n + 1;
            path->m_box = box;
            path->m_hasBox = true;
            return path;
        }
        // A record that is not plain geometry was met. The half-filled path, whose points are
        // already mapped, is thrown away and the work starts again from the caller's records.
        path = std::make_unique<COutlinePath>();
    }
    // Under an identity matrix ApplyMatrix returns at once, so the box kept point by point here
    // stays the final one. With n = 0 the result holds just the end record.
    for (int32_t i = 0; i < n; ++i)
        path->AddPoint(records[i]);
    path->AddEnd();
    path->Transform(&matrix);
    path->ApplyMatrix();
    return path;
}

std::unique_ptr<COutlinePath> COutlinePath::Clone(const CMatrix* matrix) const
{
    if (!m_points)
        return nullptr;
    auto copy = std::make_unique<COutlinePath>();
    copy->m_box = m_box;
    copy->m_hasBox = m_hasBox;
    copy->m_capacity = m_capacity;
    copy->m_count = m_count;
    copy->m_matrix = m_matrix;
    copy->m_points = DuplicateGlobal(m_points.get());
    // When duplicating gives no block, the copy gets an empty one while its count stays that of
    // the source. This is a reason why walks must also consider how many records the block really
    // holds.
    if (!copy->m_points)
        copy->m_points = MovableMemory::Allocate(0, true);
    if (matrix)
        copy->m_matrix *= *matrix;
    return copy;
}

void COutlinePath::Transform(const CMatrix* matrix)
{
    if (!matrix)
        return;
    // The new matrix is multiplied on the right, so it acts after those already pending. The box
    // is mapped by the new matrix alone, because it already follows the earlier ones. Boxes of
    // boxes can grow: a square of side 10 turned twice by 45 degrees gets a box about 14.1 wide
    // and then 20, until ApplyMatrix measures the points.
    m_matrix *= *matrix;
    // No box yet stays no box: mapping the zero box would invent one.
    if (m_hasBox)
        matrix->TransformRectBounds(m_box, nullptr);
}

void COutlinePath::ApplyMatrix()
{
    // With nothing pending the box is kept as it is and not measured anew.
    if (!m_points || m_matrix.IsIdentity())
        return;
    MemoryLock lock(m_points.get());
    OutlinePoint* pts = PointsOf(lock.Data());
    const int32_t limit = WalkLimit(m_count, RecordsIn(m_points.get()));
    bool any = false;
    CFloatRect box;
    // A copy the points cannot alias, so that it stays in registers.
    const CMatrix m = m_matrix;
    for (int32_t i = 0; i < limit && pts[i].flag != OF_END; ++i) {
        // Mapping a colour record would change the bytes that hold its colour.
        if (!IsGeometry(pts[i].flag))
            continue;
        m.TransformOutlinePoint(pts[i]);
        if (!any) {
            box = CFloatRect(pts[i].x, pts[i].y, pts[i].x, pts[i].y);
            any = true;
        } else {
            box.left = std::min(box.left, pts[i].x);
            box.right = std::max(box.right, pts[i].x);
            box.top = std::min(box.top, pts[i].y);
            box.bottom = std::max(box.bottom, pts[i].y);
        }
    }
    // The points now contain the transform, so the matrix must be reset, or the next drawing would
    // apply it twice.
    m_matrix.SetIdentity();
    m_box = box;
    m_hasBox = any;
}

void COutlinePath::TrimEnds()
{
    if (!m_points || m_count <= 0)
        return;
    MemoryLock lock(m_points.get());
    OutlinePoint* pts = PointsOf(lock.Data());
    int32_t i = WalkLimit(m_count, RecordsIn(m_points.get())) - 1;
    // Stops at record 0, which is never dropped. For move, line, end, end, i goes from 3 to 1 and
    // the count becomes 2; the dropped records are zeroed.
    while (i > 0 && pts[i].flag == OF_END) {
        pts[i] = OutlinePoint { 0, 0, 0 };
        --i;
    }
    m_count = i + 1;
}

void COutlinePath::ReopenLast()
{
    if (!m_points || m_count <= 0)
        return;
    MemoryLock lock(m_points.get());
    OutlinePoint* pts = PointsOf(lock.Data());
    int32_t i = WalkLimit(m_count, RecordsIn(m_points.get())) - 1;
    while (i > 0 && !IsGeometry(pts[i].flag)) {
        pts[i] = OutlinePoint { 0, 0, 0 };
        --i;
    }
    if (i <= 0) {
        m_count = 1;
        return;
    }
    m_count = i + 1;
    // Clearing the end marks lets the next point continue the subpath: a closing point 0x41
    // becomes a plain on-curve point 0x01.
    pts[i].flag = static_cast<uint8_t>(pts[i].flag & ~(OF_OPEN_END | OF_CLOSE));
}

bool COutlinePath::Merge(COutlinePath* other)
{
    if (!other || !other->m_points || other->m_count <= 0)
        return false;
    // Merging a path into itself would read and resize the same block at once, so a temporary copy
    // takes the place of other.
    if (other == this) {
        std::unique_ptr<COutlinePath> copy = Clone(nullptr);
        return Merge(copy.get());
    }
    // Both lists must be finished: the merge overwrites this end record with other's records
    // up to its first trailing end record.
    const int32_t otherLimit = WalkLimit(other->m_count, RecordsIn(other->m_points.get()));
    // Both end records are looked for before anything is changed, so each return of false leaves
    // both paths as they were.
    int32_t j = LastEndRecord(PointsOf(other->m_points->Data()), otherLimit - 1, 0);
    if (j < 0)
        return false;
    int32_t i = -1;
    if (m_points) {
        i = LastEndRecord(PointsOf(m_points->Data()), WalkLimit(m_count, RecordsIn(m_points.get())) - 1, 0);
        if (i < 0)
            return false;
    }

    // The joined list has one pending matrix, so both sets of points must first be in the same
    // coordinates. This changes other as well.
    other->ApplyMatrix();
    if (!m_points) {
        m_points = DuplicateGlobal(other->m_points.get());
        m_count = other->m_count;
        m_capacity = other->m_capacity;
        m_box = other->m_box;
        m_hasBox = other->m_hasBox;
        return true;
    }
    ApplyMatrix();
    if (other->m_hasBox) {
        if (m_hasBox) {
            // Two opposite corners are enough to make the box cover the whole of other's box.
            WidenBox(m_box, other->m_box.left, other->m_box.top);
            WidenBox(m_box, other->m_box.right, other->m_box.bottom);
        } else {
            m_box = other->m_box;
            m_hasBox = true;
        }
    }
    // The sum of both block sizes is enough for the joined records, and the resize at the end
    // trims the block to the real count. Both locks are taken only after this call, since it may
    // move the points.
    m_points->Reallocate(m_points->Size() + other->m_points->Size());
    {
        MemoryLock mine(m_points.get());
        MemoryLock theirs(other->m_points.get());
        const OutlinePoint* src = PointsOf(theirs.Data());
        // Steps back over repeated end records, so that just the first one of the trailing run is
        // copied.
        while (j > 0 && src[j - 1].flag == OF_END)
            --j;
        // Copies records 0 to j, the end record included, over this path's own end record at i.
        // With i = 3 and j = 2, three records land at 3 to 5 and the count becomes 3 + 2 + 1 = 6.
        std::memcpy(PointsOf(mine.Data()) + i, src, (static_cast<size_t>(j) + 1) * kPointSize);
    }
    m_count = i + j + 1;
    ResizePointBuffer(m_points, m_capacity, m_count);
    return true;
}

void COutlinePath::ReserveRecords(int32_t records)
{
    // The capacity field is left alone, so the usual growth steps still decide when the buffer is
    // resized.
    if (m_points && records > 0)
        m_points->Reserve(PointBufferBytes(records));
}

std::unique_ptr<COutlinePath> COutlinePath::RebuildSubpaths()
{
    if (!m_points)
        return nullptr;
    // Applied to this path itself, not to a copy; the result therefore starts with an identity
    // matrix and mapped points.
    ApplyMatrix();
    auto result = std::make_unique<COutlinePath>();
    MemoryLock lock(m_points.get());
    const OutlinePoint* pts = PointsOf(lock.Data());
    const int32_t limit = WalkLimit(m_count, RecordsIn(m_points.get()));
    int32_t i = 0;
    while (i < limit) {
        // Colour entries and other records before a subpath are copied in their order and keep
        // their place before it; only the geometry is reversed.
        while (i < limit && !IsGeometry(pts[i].flag) && pts[i].flag != OF_END)
            result->AddRawPoint(pts[i++]);
        if (i >= limit || pts[i].flag == OF_END)
            break;
        // The subpath ends at its end mark, or before the next move or non-geometry record:
        // subpaths that follow each other directly are reversed one by one.
        const int32_t first = i;
        while (i < limit && IsGeometry(pts[i].flag)) {
            const uint8_t flag = pts[i].flag;
            // The test i > first keeps the subpath's own move from ending it, so each pass takes
            // at least one record and the outer loop moves on.
            if (i > first && (flag & OF_START) && IsOnCurve(flag))
                break;
            ++i;
            if (IsOnCurve(flag) && (flag & (OF_OPEN_END | OF_CLOSE)))
                break;
        }
        const int32_t last = i - 1;
        // The end mark belongs to the position, not to the point, so it passes to the old first
        // point; the selection bit is taken off.
        const uint8_t endFlag = static_cast<uint8_t>(pts[last].flag & ~OF_SELECTED);
        // Move A (0x11), line B (0x01), open end C (0x21) become C 0x11, B 0x01, A 0x21. Points in
        // between keep their flags, so the two control points of a curve simply swap places. A
        // subpath of one record takes the first branch and gets endFlag.
        for (int32_t k = last; k >= first; --k) {
            OutlinePoint r = pts[k];
            if (k == first)
                r.flag = endFlag;
            else if (k == last)
                r.flag = OF_MOVE;
            result->AddPoint(r);
        }
    }
    result->AddEnd();
    return result;
}

void COutlinePath::Stroke(DeviceContext& dc, const DeviceRect* clip) const
{
    if (!m_points)
        return;
    MemoryLock lock(m_points.get());
    const DeviceMapping toDevice { m_matrix.IsIdentity() ? nullptr : &m_matrix };
    StrokeOutline(dc, PointsOf(lock.Data()), WalkLimit(m_count, RecordsIn(m_points.get())), toDevice, clip);
}

void COutlinePath::StrokeTransformed(DeviceContext& dc, const CMatrix* matrix) const
{
    if (!m_points)
        return;
    // The mapping keeps a pointer to this local matrix, so it must live until the stroking is
    // done. Here both matrices are multiplied into one, while StrokeOutlineRecords maps in two
    // rounded steps.
    CMatrix combined = m_matrix;
    if (matrix)
        combined *= *matrix;
    MemoryLock lock(m_points.get());
    const DeviceMapping toDevice { combined.IsIdentity() ? nullptr : &combined };
    StrokeOutline(
        dc, PointsOf(lock.Data()), WalkLimit(m_count, RecordsIn(m_points.get())), toDevice, nullptr);
}

void StrokeOutlineRecords(
    DeviceContext& dc, const OutlinePoint* points, int32_t n, const CMatrix& own, const CMatrix* view)
{
    if (!points)
        return;
    // A path gets a view matrix as its pending one, multiplied onto the identity: the same
    // numbers here.
    CMatrix pending;
    if (view)
        pending *= *view;
    // A null view leaves pending as the identity, so it drops out of the mapping just as an
    // identity own matrix does.
    const DeviceMapping toDevice { own.IsIdentity() ? nullptr : &own,
        pending.IsIdentity() ? nullptr : &pending, true };
    StrokeOutline(dc, points, n, toDevice, nullptr);
}

int COutlinePath::DrawFilled(DeviceContext& dc) const
{
    if (!m_points)
        return 0;
    MemoryLock lock(m_points.get());
    const OutlinePoint* pts = PointsOf(lock.Data());
    const int32_t n = WalkLimit(m_count, RecordsIn(m_points.get()));
    const bool identity = m_matrix.IsIdentity();
    bool changed = false;
    Pen originalPen;
    Brush originalBrush;
    dc.BeginPath();
    for (int32_t i = 0; i < n && pts[i].flag != OF_END; ++i) {
        const OutlinePoint& r = pts[i];
        bool drewTo = false;
        switch (ClassifyRecord(pts, i)) {
        case OutlineStep::PenColor: {
            const ColorValue color = PenColorOf(r);
            const Pen pen = dc.SelectPen(Pen { PS_SOLID, 1, color });
            const Brush brush = dc.SelectBrush(Brush { BS_SOLID, color, HS_HORIZONTAL });
            // Pen and brush change together, so one flag covers both, and only the first change
            // holds what the caller had selected.
            if (!changed) {
                originalPen = pen;
                originalBrush = brush;
            }
            changed = true;
            break;
        }
        case OutlineStep::Skip: break;
        case OutlineStep::Move: {
            const DevicePoint p = ToDevice(r, m_matrix, identity);
            dc.MoveTo(p.x, p.y);
            break;
        }
        case OutlineStep::Line: {
            const DevicePoint p = ToDevice(r, m_matrix, identity);
            dc.LineTo(p.x, p.y);
            drewTo = true;
            break;
        }
        case OutlineStep::Curve: {
            const DevicePoint q[3] = { ToDevice(pts[i - 2], m_matrix, identity),
                ToDevice(pts[i - 1], m_matrix, identity), ToDevice(r, m_matrix, identity) };
            dc.PolyBezierTo(q, 3);
            drewTo = true;
            break;
        }
        // Nothing is drawn to this point, but the position moves there, so the next line or curve
        // starts from it.
        case OutlineStep::BrokenCurve: {
            const DevicePoint p = ToDevice(r, m_matrix, identity);
            dc.MoveTo(p.x, p.y);
            break;
        }
        }
        // A figure is closed only after a line or curve was really drawn to the marked point; a
        // close mark on a move or a broken curve has no effect.
        if (drewTo && (r.flag & OF_CLOSE))
            dc.CloseFigure();
    }
    dc.EndPath();
    dc.StrokeAndFillPath();
    if (changed) {
        dc.SelectPen(originalPen);
        dc.SelectBrush(originalBrush);
    }
    // Returns 1 even when the list held nothing to draw; 0 stands only for a missing point block.
    return 1;
}

void COutlinePath::Draw(DeviceContext& dc, int /*flag*/) const
{
    if (!m_points)
        return;
    if (DrawFilled(dc) == 0)
        Stroke(dc, nullptr);
}

int COutlinePath::HitTest(float x, float y, float tolerance) const
{
    if (!m_points)
        return 0;
    MemoryLock lock(m_points.get());
    const OutlinePoint* pts = PointsOf(lock.Data());
    const int32_t n = WalkLimit(m_count, RecordsIn(m_points.get()));
    // Negative means no hit so far. The first line or curve that returns 0 or more ends the walk,
    // so later pieces are not tested.
    float result = -1;
    FloatPoint last { 0, 0 };
    for (int32_t i = 0; i < n && result < 0 && pts[i].flag != OF_END; ++i) {
        const OutlinePoint& r = pts[i];
        FloatPoint p { x, y };
        switch (ClassifyRecord(pts, i)) {
        // These records leave last alone, so the next piece still starts from the last geometry
        // point.
        case OutlineStep::PenColor:
        case OutlineStep::Skip: break;
        case OutlineStep::Move:
        case OutlineStep::BrokenCurve: last = { r.x, r.y }; break;
        case OutlineStep::Line:
            result = HitLineSegment(last.x, last.y, r.x, r.y, p, tolerance);
            last = { r.x, r.y };
            break;
        case OutlineStep::Curve: {
            CBezier seg(last, { pts[i - 2].x, pts[i - 2].y }, { pts[i - 1].x, pts[i - 1].y }, { r.x, r.y });
            result = seg.NearestPoint(p, tolerance);
            last = { r.x, r.y };
            break;
        }
        }
    }
    return result >= 0 ? 1 : 0;
}

OutlineBuffer COutlinePath::TakeBuffer()
{
    OutlineBuffer buffer;
    buffer.points = std::move(m_points);
    buffer.capacity = m_capacity;
    buffer.count = m_count;
    buffer.box = m_box;
    buffer.hasBox = m_hasBox;
    // The counters and the box are cleared together with the block, so the path is again like a
    // new one except for its matrix. The pending matrix is not part of the buffer: a transform not
    // yet applied stays behind with the path.
    m_capacity = m_count = 0;
    m_box = CFloatRect();
    m_hasBox = false;
    return buffer;
}

void COutlinePath::AdoptBuffer(OutlineBuffer buffer)
{
    // The pending matrix of this path is kept and will act on the points taken over.
    m_points = std::move(buffer.points);
    m_capacity = buffer.capacity;
    m_count = buffer.count;
    m_box = buffer.box;
    m_hasBox = buffer.hasBox;
}

void COutlinePath::FreePoints()
{
    // The count must go to 0 with the block, because the next append allocates a new block and
    // stores its record at the index given by the count.
    m_points.reset();
    m_capacity = m_count = 0;
}

int32_t JoinPath(COutlinePath& first, const COutlinePath& second)
{
    if (const OutlinePoint* pts = second.Points()) {
        const int32_t n = WalkLimit(second.Count(), RecordsIn(second.Handle()));
        for (int32_t i = 0; i < n && pts[i].flag != OF_END; ++i) {
            OutlinePoint r = pts[i];
            // The first record is normally a move. As a plain on-curve point it continues first's
            // last subpath with a line to where second began.
            if (i == 0)
                r.flag = OF_ONCURVE;
            // The points are taken as stored, without second's pending matrix, so both paths must
            // already be in the same coordinates.
            first.AddPoint(r);
        }
    }
    return first.AddEnd();
}
