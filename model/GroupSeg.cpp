#include "model/GroupSeg.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "model/GlyphSeg.h"
#include "model/LineSeg.h"
#include "model/OutlinePath.h"
#include "model/OutlineWalk.h"
#include "model/TransformDll.h"
#include "platform/ByteIO.h"
#include "platform/DeviceContext.h"
#include "platform/HandleTable.h"

namespace {

constexpr uint8_t kRecordChar = ')';
constexpr uint8_t kRecordEnd = 0xF1;
// Header, box and matrix before the children's buffer, and the end byte after it.
constexpr size_t kSmallestRecord = kGroupRecordHead + kSegBufferEmptyLength + 1;

// How many group records the reader of this thread is inside.
thread_local int t_groupNesting = 0;
// A chain of groups of one child each hands its matrices up to the group at its top, which
// applies them to the child once: applied level by level, they would walk the child's whole
// tree once per level. The flag tells the group reader that its caller takes the matrix; the
// reader leaves the matrix pending when it gives its only child alone.
thread_local bool t_callerTakesMatrix = false;
thread_local bool t_hasPendingMatrix = false;
thread_local CMatrix t_pendingMatrix;

class GroupNesting {
public:
    GroupNesting() { ++t_groupNesting; }
    ~GroupNesting() { --t_groupNesting; }
    GroupNesting(const GroupNesting&) = delete;
    GroupNesting& operator=(const GroupNesting&) = delete;
};

void StoreMatrix(uint8_t* p, const CMatrix& m)
{
    const float fields[9] = { m.m11, m.m12, m.m13, m.m21, m.m22, m.m23, m.m31, m.m32, m.m33 };
    for (int k = 0; k < 9; ++k)
        StoreF32(p + 4 * k, fields[k]);
}

CMatrix ReadMatrix(ByteReader& r)
{
    CMatrix m;
    float* fields[9] = { &m.m11, &m.m12, &m.m13, &m.m21, &m.m22, &m.m23, &m.m31, &m.m32, &m.m33 };
    for (float* f : fields)
        *f = r.F32();
    return m;
}

// The matrix, times the other when one is given.
CMatrix Combined(const CMatrix& first, const CMatrix* then)
{
    CMatrix m = first;
    if (then)
        m *= *then;
    return m;
}

void Unite(CFloatRect& box, const CFloatRect& other)
{
    box.left = std::min(box.left, other.left);
    box.top = std::min(box.top, other.top);
    box.right = std::max(box.right, other.right);
    box.bottom = std::max(box.bottom, other.bottom);
}

// Appends a block's outline to the single glyph: Glyph blocks directly, groups flattened.
void AppendFlattened(CGlyphSeg& target, CSeg& seg)
{
    if (seg.m_kind == SEG_GLYPH) {
        target.AppendOutline(static_cast<CGlyphSeg&>(seg));
    } else if (seg.m_kind == SEG_GROUP) {
        // Nested groups take every colour: the filter chose among the caller's own children.
        std::unique_ptr<CGlyphSeg> flat = static_cast<CGroupSeg&>(seg).ConvertToSingleGlyph(-1);
        if (flat)
            target.AppendOutline(*flat);
    }
}

} // namespace

CGroupSeg::CGroupSeg()
{
    m_kind = SEG_GROUP;
}

CGroupSeg::~CGroupSeg() = default;

void CGroupSeg::WidenBoxByChild(const CSeg& child, bool first)
{
    CFloatRect box = child.m_box;
    if (!m_matrix.IsIdentity())
        m_matrix.TransformRectBounds(box, nullptr);
    if (first)
        m_box = box;
    else
        Unite(m_box, box);
}

void CGroupSeg::AddChild(CSeg* seg)
{
    if (!seg)
        return;
    const bool first = m_children.IsEmpty();
    m_children.Add(seg);
    WidenBoxByChild(*seg, first);
}

void CGroupSeg::AddChildren(const CSegArray& list)
{
    for (CSeg* seg : list)
        AddChild(seg);
}

CSeg* CGroupSeg::GetChild(int index) const
{
    return m_children.GetAt(index);
}

void CGroupSeg::SortChildrenByEdge(bool top)
{
    const int n = m_children.GetSize();
    if (n < 2)
        return;
    std::vector<float> edges(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const CSeg* seg = m_children.GetAt(i);
        edges[static_cast<size_t>(i)] = top ? seg->m_box.top : seg->m_box.left;
        // An edge that is not a number is never "greater": the selection below is the only
        // rule that says where such a child goes.
        if (std::isnan(edges[static_cast<size_t>(i)])) {
            SelectionSortByEdge(edges);
            return;
        }
    }
    // The same selection of the first greatest edge and the same swaps, with the greatest of
    // the front part kept in a tournament tree: log n per step instead of n, and exactly the
    // order of equal edges the plain selection gives (jobs of letters in rows have thousands).
    size_t leaves = 1;
    while (leaves < static_cast<size_t>(n))
        leaves *= 2;
    // Each node: the position of the first greatest edge below it, -1 for none.
    std::vector<int> winner(2 * leaves, -1);
    auto play = [&](int a, int b) {
        if (a < 0)
            return b;
        if (b < 0)
            return a;
        // The later one wins only with a strictly greater edge.
        return edges[static_cast<size_t>(b)] > edges[static_cast<size_t>(a)] ? b : a;
    };
    for (int i = 0; i < n; ++i)
        winner[leaves + static_cast<size_t>(i)] = i;
    for (size_t node = leaves - 1; node >= 1; --node)
        winner[node] = play(winner[2 * node], winner[2 * node + 1]);
    auto replay = [&](size_t leaf) {
        for (size_t node = (leaves + leaf) / 2; node >= 1; node /= 2)
            winner[node] = play(winner[2 * node], winner[2 * node + 1]);
    };
    for (int last = n - 1; last >= 1; --last) {
        const int best = winner[1];
        if (best != last) {
            CSeg* moved = m_children.GetAt(best);
            m_children.SetAt(best, m_children.GetAt(last));
            m_children.SetAt(last, moved);
            std::swap(edges[static_cast<size_t>(best)], edges[static_cast<size_t>(last)]);
            replay(static_cast<size_t>(best));
        }
        // The greatest is in place; the front part shrinks.
        winner[leaves + static_cast<size_t>(last)] = -1;
        replay(static_cast<size_t>(last));
    }
}

void CGroupSeg::SelectionSortByEdge(std::vector<float>& edges)
{
    for (int last = m_children.GetSize() - 1; last >= 1; --last) {
        int best = 0;
        float bestEdge = edges[0];
        for (int i = 1; i <= last; ++i) {
            if (edges[static_cast<size_t>(i)] > bestEdge) {
                best = i;
                bestEdge = edges[static_cast<size_t>(i)];
            }
        }
        if (best != last) {
            CSeg* moved = m_children.GetAt(best);
            m_children.SetAt(best, m_children.GetAt(last));
            m_children.SetAt(last, moved);
            std::swap(edges[static_cast<size_t>(best)], edges[static_cast<size_t>(last)]);
        }
    }
}

void CGroupSeg::SortChildrenByLeft()
{
    SortChildrenByEdge(false);
}

void CGroupSeg::SortChildrenByTop()
{
    SortChildrenByEdge(true);
}

void CGroupSeg::DissolveSubgroups()
{
    int i = 0;
    while (i < m_children.GetSize()) {
        CSeg* child = m_children.GetAt(i);
        if (!child || child->m_kind != SEG_GROUP) {
            ++i;
            continue;
        }
        auto* inner = static_cast<CGroupSeg*>(child);
        m_children.RemoveAt(i);
        // The inner group's matrix places its children; dropping it would move them.
        const bool moved = !inner->m_matrix.IsIdentity();
        for (CSeg* seg : inner->m_children) {
            if (moved)
                seg->ApplyMatrix(inner->m_matrix);
            m_children.Add(seg);
        }
        inner->m_children.RemoveAll();
        delete inner;
    }
}

std::unique_ptr<CGlyphSeg> CGroupSeg::ConvertToSingleGlyph(int32_t colorFilter)
{
    auto glyph = std::make_unique<CGlyphSeg>();
    for (CSeg* child : m_children) {
        if (!child)
            continue;
        if (child->m_kind == SEG_GLYPH || child->m_kind == SEG_GROUP) {
            AppendFlattened(*glyph, *child);
            continue;
        }
        std::unique_ptr<CSeg> converted = child->ConvertToGlyph(colorFilter);
        if (converted)
            AppendFlattened(*glyph, *converted);
    }
    // The children lie in the group's coordinates: the result must stand where the group does.
    if (!m_matrix.IsIdentity()) {
        glyph->ApplyMatrix(m_matrix);
        glyph->CommitMatrix();
    }
    return glyph;
}

void CGroupSeg::ReplaceFont(uint16_t oldCode, uint16_t oldIndex, uint16_t newCode, uint16_t newIndex)
{
    m_children.ReplaceFont(oldCode, oldIndex, newCode, newIndex);
}

void CGroupSeg::CollectFonts(const MovableMemory* fontTable, std::vector<std::string>& missing)
{
    for (CSeg* child : m_children)
        if (child)
            child->CollectFonts(fontTable, missing);
}

void CGroupSeg::GetTextLines(std::string& text)
{
    m_children.GetTextLines(text);
}

void CGroupSeg::GetText(std::string& text)
{
    for (CSeg* child : m_children)
        if (child)
            child->GetText(text);
}

void CGroupSeg::SetColor(CDesignViewServices* view, uint32_t color, bool redraw)
{
    for (CSeg* child : m_children)
        if (child)
            child->SetColor(view, color, redraw);
}

void CGroupSeg::RegisterColor(std::vector<std::string>& colors)
{
    m_children.RegisterColors(colors);
}

void CGroupSeg::SetStateFlags(CDesignViewServices* view, uint16_t set, uint16_t clear)
{
    // Each child records its own undo record and repaints itself.
    for (CSeg* child : m_children)
        if (child)
            child->SetStateFlags(view, set, clear);
    m_stateFlags = static_cast<uint16_t>((m_stateFlags & ~clear) | set);
}

void CGroupSeg::Draw(DeviceContext& dc, const CMatrix* matrix, const CFloatRect* clip)
{
    const CMatrix m = Combined(m_matrix, matrix);
    CFloatRect mappedClip;
    const CFloatRect* childClip = nullptr;
    if (clip && m_matrix.IsInvertible()) {
        mappedClip = *clip;
        if (!m_matrix.IsIdentity()) {
            std::unique_ptr<CMatrix> inverse(m_matrix.Inverse());
            inverse->TransformRectBounds(mappedClip, nullptr);
        }
        childClip = &mappedClip;
    }
    for (int i = m_children.GetSize() - 1; i >= 0; --i)
        if (CSeg* child = m_children.GetAt(i))
            child->Draw(dc, &m, childClip);
}

void CGroupSeg::Print(DeviceContext& dc, const CMatrix* matrix, const SegPrintSettings* settings)
{
    const CMatrix m = Combined(m_matrix, matrix);
    for (int i = m_children.GetSize() - 1; i >= 0; --i)
        if (CSeg* child = m_children.GetAt(i))
            child->Print(dc, &m, settings);
}

bool CGroupSeg::HitTest(CViewServices* view, float x, float y)
{
    if (!CSeg::HitTest(view, x, y))
        return false;
    FloatPoint p { x, y };
    if (!m_matrix.IsIdentity()) {
        if (!m_matrix.IsInvertible())
            return false;
        std::unique_ptr<CMatrix> inverse(m_matrix.Inverse());
        inverse->TransformPoint(p);
    }
    for (CSeg* child : m_children)
        if (child && child->HitTest(view, p.x, p.y))
            return true;
    return false;
}

void CGroupSeg::Offset(float dx, float dy)
{
    CSeg::Offset(dx, dy);
    if (m_matrix.IsIdentity()) {
        for (CSeg* child : m_children)
            if (child)
                child->Offset(dx, dy);
    } else {
        m_matrix.m31 += dx;
        m_matrix.m32 += dy;
    }
}

void CGroupSeg::ScaleToRect(float left, float top, float right, float bottom, int flag)
{
    if (m_matrix.IsIdentity()) {
        // A box without width or height keeps that size rather than dividing by zero.
        const float width = m_box.right - m_box.left;
        const float height = m_box.bottom - m_box.top;
        const float sx = width != 0 ? (right - left) / width : 1.0f;
        const float sy = height != 0 ? (bottom - top) / height : 1.0f;
        const CMatrix m(sx, 0, 0, sy, left - sx * m_box.left, top - sy * m_box.top);
        for (CSeg* child : m_children) {
            if (!child)
                continue;
            CFloatRect box = child->m_box;
            m.TransformRect(box);
            child->ScaleToRect(box.left, box.top, box.right, box.bottom, 1);
        }
    } else {
        FitMatrixToRect(left, top, right, bottom);
    }
    CSeg::ScaleToRect(left, top, right, bottom, flag);
}

void CGroupSeg::ApplyMatrix(const CMatrix& matrix)
{
    m_matrix *= matrix;
    bool first = true;
    for (CSeg* child : m_children) {
        if (!child)
            continue;
        child->ApplyMatrix(m_matrix);
        if (first)
            m_box = child->m_box;
        else
            Unite(m_box, child->m_box);
        first = false;
    }
    m_matrix.SetIdentity();
}

std::unique_ptr<COutlinePath> CGroupSeg::GetOutline(const CMatrix* matrix, CFloatRect* extra)
{
    const CMatrix m = Combined(m_matrix, matrix);
    std::unique_ptr<COutlinePath> result;
    for (CSeg* child : m_children) {
        if (!child)
            continue;
        std::unique_ptr<COutlinePath> path = child->GetOutline(&m, extra);
        if (!path)
            continue;
        if (!result)
            result = std::move(path);
        else
            result->Merge(path.get());
    }
    return result;
}

uint32_t CGroupSeg::WriteRecord(MemoryHandle& out)
{
    out.reset();
    std::vector<uint8_t> record;
    if (!AppendRecord(record))
        return 0;
    const auto length = static_cast<uint32_t>(record.size());
    record.push_back(0xFF);
    record.push_back(0);
    out = MovableMemory::Adopt(std::move(record));
    return length;
}

bool CGroupSeg::AppendRecord(std::vector<uint8_t>& buffer)
{
    // The children's buffer is written in place after the room for the header.
    const size_t at = buffer.size();
    buffer.resize(at + kGroupRecordHead);
    const uint32_t n = m_children.AppendToBuffer(buffer);
    // A buffer without a record would read back as a damaged group and stop the reader of the
    // list around it: such a group is left out like one without children.
    if (n <= kSegBufferEmptyLength) {
        buffer.resize(at);
        return false;
    }
    const uint32_t length = n + static_cast<uint32_t>(kGroupRecordHead) + 1;
    buffer.push_back(kRecordEnd);
    uint8_t* p = buffer.data() + at;
    p[0] = kRecordChar;
    StoreU32(p + 1, length);
    p[5] = SEG_GROUP;
    StoreU16(p + 6, m_stateFlags);
    StoreF32(p + 8, m_box.left);
    StoreF32(p + 12, m_box.top);
    StoreF32(p + 16, m_box.right);
    StoreF32(p + 20, m_box.bottom);
    StoreMatrix(p + 24, m_matrix);
    return true;
}

namespace {

// Finite stored numbers can still overflow once a group's matrix places its children: such a
// block would draw, cut and save as infinities, and its saved file would not open again.
bool PlacesFinite(const CMatrix& matrix, const CSeg& child, int depth = 0)
{
    // Editing pushes the group's matrix down into the child: the product must hold too.
    CMatrix product = child.m_matrix;
    product *= matrix;
    for (const CMatrix* m : std::initializer_list<const CMatrix*> { &matrix, &child.m_matrix, &product }) {
        if (!AllFinite({ m->m11, m->m12, m->m13, m->m21, m->m22, m->m23, m->m31, m->m32, m->m33 }))
            return false;
    }
    CFloatRect box = child.m_box;
    if (!AllFinite({ box.left, box.top, box.right, box.bottom }))
        return false;
    matrix.TransformRectBounds(box, nullptr);
    if (!AllFinite({ box.left, box.top, box.right, box.bottom }))
        return false;
    // A stored box need not bound the points: the points themselves must land finitely.
    auto lands = [](const CMatrix& m, float x, float y) {
        FloatPoint p { x, y };
        m.TransformPoint(p);
        return AllFinite({ p.x, p.y });
    };
    if (child.m_kind == SEG_GLYPH) {
        const auto& glyph = static_cast<const CGlyphSeg&>(child);
        const OutlinePoint* points = glyph.Points();
        for (int32_t i = 0; points && i < glyph.Count(); ++i) {
            if (IsGeometry(points[i].flag) && !lands(product, points[i].x, points[i].y))
                return false;
        }
    } else if (child.m_kind == SEG_LINE) {
        const auto& line = static_cast<const CLineSeg&>(child);
        if (!lands(matrix, line.m_start.x, line.m_start.y) || !lands(matrix, line.m_end.x, line.m_end.y))
            return false;
    } else if (child.m_kind == SEG_GROUP && depth < kMaxGroupNesting) {
        for (const CSeg* inner : static_cast<const CGroupSeg&>(child).m_children) {
            if (inner && !PlacesFinite(product, *inner, depth + 1))
                return false;
        }
    }
    return true;
}

} // namespace

std::unique_ptr<CSeg> CGroupSeg::FromRecord(const uint8_t* record, size_t size)
{
    const bool handUp = std::exchange(t_callerTakesMatrix, false);
    if (!record || size < kSmallestRecord || record[0] != kRecordChar)
        return nullptr;
    ByteReader r(record, size);
    r.Skip(1);
    const uint32_t length = r.U32();
    r.Skip(1);
    const uint16_t flags = r.U16();
    const float left = r.F32(), top = r.F32(), right = r.F32(), bottom = r.F32();
    const CMatrix matrix = ReadMatrix(r);
    if (!r.Ok() || length < kSmallestRecord || length > size || record[length - 1] != kRecordEnd)
        return nullptr;
    if (!AllFinite({ left, top, right, bottom, matrix.m11, matrix.m12, matrix.m13, matrix.m21, matrix.m22,
            matrix.m23, matrix.m31, matrix.m32, matrix.m33 }))
        return nullptr;
    // The children's buffer fills the record up to its end byte, and says so itself.
    const uint32_t n = length - static_cast<uint32_t>(kGroupRecordHead) - 1;
    const uint8_t* buffer = record + kGroupRecordHead;
    if (LoadU32(buffer + 1) != n)
        return nullptr;
    if (t_groupNesting >= kMaxGroupNesting)
        return nullptr;
    // A buffer of one group record: that group's matrix comes up here when it unwraps.
    const bool oneGroup = n >= kSegBufferEmptyLength + kSegRecordHeader && buffer[5] == kRecordChar
        && LoadU32(buffer + 6) == n - kSegBufferEmptyLength;
    SegBufferStatus status;
    std::unique_ptr<CSegArray> list;
    CMatrix pending;
    {
        const GroupNesting nesting;
        t_callerTakesMatrix = oneGroup;
        t_hasPendingMatrix = false;
        list = CSegArray::ReadFromMemory(buffer, n, &status, true);
        t_callerTakesMatrix = false;
        if (std::exchange(t_hasPendingMatrix, false))
            pending = t_pendingMatrix;
    }
    // A group that lost children is no group to hand on as read.
    if (!list || !status.complete)
        return nullptr;

    auto group = std::make_unique<CGroupSeg>();
    group->m_stateFlags = flags;
    group->m_box = CFloatRect(left, top, right, bottom);
    group->m_matrix = matrix;
    group->AddChildren(*list);
    list->RemoveAll();
    if (group->GetChildCount() == 1) {
        // One child stands for the group, where the group put it.
        std::unique_ptr<CSeg> child(group->m_children.GetAt(0));
        group->m_children.RemoveAll();
        // The matrices of the groups below first, then this one.
        pending *= matrix;
        if (handUp) {
            t_pendingMatrix = pending;
            t_hasPendingMatrix = true;
        } else if (!pending.IsIdentity()) {
            child->ApplyMatrix(pending);
        }
        if (!PlacesFinite(pending, *child))
            return nullptr;
        return child;
    }
    for (CSeg* child : group->m_children) {
        if (child && !PlacesFinite(matrix, *child))
            return nullptr;
    }
    return group;
}

std::unique_ptr<CSeg> CGroupSeg::ConvertToGlyph(int32_t colorFilter)
{
    auto result = std::make_unique<CGroupSeg>();
    const bool moved = !m_matrix.IsIdentity();
    for (CSeg* child : m_children) {
        if (!child)
            continue;
        std::unique_ptr<CSeg> converted = child->ConvertToGlyph(colorFilter);
        if (!converted)
            continue;
        if (moved)
            converted->ApplyMatrix(m_matrix);
        result->AddChild(std::move(converted));
    }
    if (result->GetChildCount() == 0)
        return nullptr;
    if (result->GetChildCount() == 1) {
        std::unique_ptr<CSeg> only(result->m_children.GetAt(0));
        result->m_children.RemoveAll();
        return only;
    }
    return result;
}

std::unique_ptr<CSeg> CGroupSeg::ApplyOutsideTransform(uint32_t transformHandle, const CFloatRect& target)
{
    if (!g_TransformDll || !g_TransformDll->dllDoTransform)
        return nullptr;
    MemoryHandle record;
    const uint32_t length = WriteRecord(record);
    if (length == 0 || !record)
        return nullptr;
    TransformRequest request {};
    request.length = length;
    request.sourceLeft = m_box.left;
    request.sourceTop = m_box.top;
    request.sourceRight = m_box.right;
    request.sourceBottom = m_box.bottom;
    request.targetLeft = target.left;
    request.targetTop = target.top;
    request.targetRight = target.right;
    request.targetBottom = target.bottom;
    MemoryHandleTable& table = GlobalMemoryHandles();
    request.record = table.Add(std::move(record));
    const uint32_t resultHandle = g_TransformDll->dllDoTransform(transformHandle, &request);
    table.Free(request.record);
    if (resultHandle == 0)
        return nullptr;
    MemoryHandle result = table.Take(resultHandle);
    if (!result)
        return nullptr;
    MemoryLock lock(result.get());
    // The library's record is outside input: the factory reads no further than the block holds.
    return CSeg::CreateFromRecord(lock.Data(), result->Size());
}

void BreakGlyphApart(CGlyphSeg& glyph, CGroupSeg& group)
{
    glyph.CommitMatrix();
    const OutlinePoint* points = glyph.Points();
    if (!points)
        return;
    std::vector<OutlinePoint> piece;
    bool open = false;
    auto addPiece = [&]() {
        auto seg = std::make_unique<CGlyphSeg>();
        seg->m_color = glyph.m_color;
        seg->m_stateFlags = glyph.m_stateFlags;
        for (const OutlinePoint& r : piece) {
            if (IsGeometry(r.flag))
                seg->AddPoint(r);
            else
                seg->AddRawPoint(r);
        }
        seg->AddEnd();
        group.AddChild(std::move(seg));
        piece.clear();
        open = false;
    };
    const int32_t n = glyph.Count();
    for (int32_t i = 0; i < n && points[i].flag != OF_END; ++i) {
        const OutlinePoint& r = points[i];
        if (IsOnCurve(r.flag) && (r.flag & OF_START)) {
            if (open)
                addPiece();
            open = true;
        }
        if (!open)
            continue;
        piece.push_back(r);
        if (IsGeometry(r.flag) && (r.flag & (OF_OPEN_END | OF_CLOSE)))
            addPiece();
    }
    // The last subpath may end without an end point (a clipped outline does): it is a piece of
    // the outline all the same.
    if (open && piece.size() >= 2)
        addPiece();
}
