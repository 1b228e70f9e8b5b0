/*
 * Lays a library-owned envelope over one child block and shows the distorted result. RebuildResult
 * converts the child to a glyph, passes it through the library and stores the outcome in the
 * child's frame; drawing, conversion and outlines then apply m_matrix on top. Mouse and character
 * input goes to the library first, and an accepted change comes back through Changed, which
 * rebuilds the result. The library and the block share m_matrix by address, so a handle is
 * obtained first, the matrix is lent next, and the handle is deleted before the block's memory
 * goes. Records carry the child and the library's data, so a block can be read and written without
 * the library.
 */
#include "model/TransformSeg.h"

#include <cstring>
#include <utility>

#include "model/DesignView.h"
#include "model/GroupSeg.h"
#include "model/OutlinePath.h"
#include "model/ShapeSegSupport.h"
#include "model/TransformDll.h"
#include "platform/ByteIO.h"
#include "platform/DeviceContext.h"
#include "platform/HandleTable.h"

namespace {

constexpr uint8_t kRecordChar = '*';
// Last byte of the record, counted by its length; the reader checks for it at length - 1.
constexpr uint8_t kRecordEnd = 0xF1;
// Written directly after the counted bytes, so it is not part of the record's length.
constexpr uint8_t kBufferEnd = 0xFF;
// Header, matrix and box come before the child's record.
constexpr uint32_t kChildOffset = 60;
// The smallest record: the head, a child of one header, the end byte.
constexpr uint32_t kSmallestRecord = kChildOffset + kSegRecordHeader + 1;

// Mouse messages as the library numbers them.
constexpr uint32_t kMouseMove = 512;
constexpr uint32_t kLButtonDown = 513;
constexpr uint32_t kLButtonUp = 514;
constexpr uint32_t kLButtonDblClk = 515;
constexpr uint32_t kRButtonDown = 516;
constexpr uint32_t kRButtonUp = 517;

// Read afresh at each use, as the binding can be null before CreateTransformDll and after
// DestroyTransformDll; callers test the result and then the entry point they need.
CTransformDll* Library()
{
    return g_TransformDll;
}

} // namespace

CTransformSeg::CTransformSeg()
{
    m_kind = SEG_TRANSFORM;
}

// The envelope is laid over the child's box as it stands now, so m_box has to be copied before the
// library is asked. Without the library m_transform stays 0 and the block still holds its child.
// No result is built here; the first Draw, outline or conversion does that.
CTransformSeg::CTransformSeg(uint16_t type, std::unique_ptr<CSeg> child)
    : m_child(std::move(child))
{
    m_kind = SEG_TRANSFORM;
    m_handleIndex = 0;
    if (m_child)
        m_box = m_child->m_box;
    CTransformDll* lib = Library();
    if (lib && lib->dllInitTransformSeg)
        m_transform = lib->dllInitTransformSeg(type, m_box.left, m_box.top, m_box.right, m_box.bottom);
    LendMatrix();
}

// The body runs before the members are destroyed, so m_matrix is still valid while the library
// lets go of its address.
CTransformSeg::~CTransformSeg()
{
    CTransformDll* lib = Library();
    if (m_transform != 0 && lib && lib->dllDeleteTransform)
        lib->dllDeleteTransform(m_transform);
}

void CTransformSeg::LendMatrix()
{
    CTransformDll* lib = Library();
    if (m_transform != 0 && lib && lib->dllTFTransSegData)
        lib->dllTFTransSegData(m_transform, &m_matrix);
}

// The fixed head is 1 byte for the mark, 4 for the length, 1 for the kind and 2 for the flags,
// which puts the matrix at 8; its 36 bytes put the box at 44, and 16 more put the child at 60.
// Each length is checked before anything that depends on it is read, and any failure returns null.
std::unique_ptr<CSeg> CTransformSeg::CreateFromRecord(const uint8_t* record, size_t size)
{
    if (!record || size < kSmallestRecord || record[0] != kRecordChar)
        return nullptr;
    const uint32_t length = LoadU32(record + 1);
    if (length < kSmallestRecord || length > size || record[length - 1] != kRecordEnd)
        return nullptr;
    // The child's own length field tells where the library's data begins. With length 200 the
    // child may take at most 200 - 60 - 1 = 139 bytes; the subtraction cannot wrap, since length
    // has already passed kSmallestRecord.
    const uint32_t childLength = LoadU32(record + kChildOffset + 1);
    if (childLength < kSegRecordHeader || childLength > length - kChildOffset - 1)
        return nullptr;
    CMatrix matrix;
    CFloatRect box;
    if (!shapeseg::LoadMatrix(record + 8, matrix) || !shapeseg::LoadRect(record + 44, box))
        return nullptr;
    // No child, no block: the library is not asked.
    std::unique_ptr<CSeg> child = CSeg::CreateFromRecord(record + kChildOffset, childLength);
    if (!child)
        return nullptr;

    // Made on the heap before the matrix is lent, so the address the library gets stays good when
    // the pointer is returned.
    auto seg = std::make_unique<CTransformSeg>();
    seg->m_stateFlags = LoadU16(record + 6);
    seg->m_box = box;
    seg->m_matrix = matrix;
    seg->m_child = std::move(child);
    const uint8_t* data = record + kChildOffset + childLength;
    // A child of 100 bytes in a record of 200 leaves 200 - 60 - 100 - 1 = 39 bytes of data, from
    // offset 160 to 198. Zero is possible, and then the library is not asked for a transform.
    const uint32_t dataLength = length - kChildOffset - childLength - 1;
    seg->m_storedData.assign(data, data + dataLength);
    CTransformDll* lib = Library();
    if (dataLength > 0 && lib && lib->dllTFCreateTransformFromData)
        seg->m_transform = lib->dllTFCreateTransformFromData(data, dataLength);
    // Comes after m_matrix has its stored value, so the library finds the block's real matrix at
    // the address.
    seg->LendMatrix();
    return seg;
}

CSeg* CTransformSeg::RebuildResult()
{
    if (!m_child)
        return nullptr;
    // A child that is itself a Transform block answers with its distorted result, so envelopes can
    // be nested.
    std::unique_ptr<CSeg> glyph = m_child->ConvertToGlyph(-1);
    if (!glyph)
        return nullptr;
    // From here on the old result is gone: if the library step yields nothing, m_result stays null
    // and m_box keeps its last value.
    m_result.reset();
    std::unique_ptr<CGroupSeg> work;
    if (glyph->m_kind == SEG_GROUP) {
        // The kind test makes the cast valid, and release hands the same object over, so it has
        // one owner throughout.
        work.reset(static_cast<CGroupSeg*>(glyph.release()));
    } else {
        // ApplyOutsideTransform belongs to groups, so a single glyph is wrapped in one first.
        work = std::make_unique<CGroupSeg>();
        work->AddChild(std::move(glyph));
    }
    work->DissolveSubgroups();
    // A result of one glyph reads back as that glyph, not as a group: either is a result.
    m_result = work->ApplyOutsideTransform(m_transform, work->m_box);
    if (m_result)
        BoxFromResult();
    return m_result.get();
}

// Works from the result's box each time instead of transforming m_box, because repeated rotation
// of a bounding box would make it grow. All four corners are needed, as a turn or mirror changes
// which corner is leftmost. For a result box of (0,0)-(10,20), a scale of 2 and m31 = 5, the box
// becomes (5,0)-(25,40).
void CTransformSeg::BoxFromResult()
{
    if (!m_result)
        return;
    FloatPoint quad[4];
    m_matrix.TransformRectToQuad(m_result->m_box, quad);
    CFloatRect box(quad[0].x, quad[0].y, quad[0].x, quad[0].y);
    for (const FloatPoint& p : quad) {
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x);
        box.bottom = std::max(box.bottom, p.y);
    }
    m_box = box;
}

std::unique_ptr<COutlinePath> CTransformSeg::GetResultOutline(const CMatrix* extra)
{
    if (!m_result)
        RebuildResult();
    if (!m_result)
        return nullptr;
    // A copy, so that the caller's matrix does not end up in the matrix lent to the library.
    CMatrix m = m_matrix;
    if (extra)
        m *= *extra;
    std::unique_ptr<COutlinePath> merged;
    auto add = [&](CSeg* part) {
        if (!part)
            return;
        std::unique_ptr<COutlinePath> path = part->GetOutline(&m, nullptr);
        if (!path)
            return;
        // The first outline becomes the collector and later ones are merged into it; parts without
        // an outline are skipped, so merged is null if none has one.
        if (!merged)
            merged = std::move(path);
        else
            merged->Merge(path.get());
    };
    if (m_result->m_kind == SEG_GROUP) {
        for (CSeg* part : static_cast<CGroupSeg*>(m_result.get())->m_children)
            add(part);
    } else {
        add(m_result.get());
    }
    return merged;
}

void CTransformSeg::DrawLibraryFeedback(DeviceContext& dc, const CMatrix* matrix)
{
    CTransformDll* lib = Library();
    if (m_transform == 0 || !lib || !lib->dllDrawTransform)
        return;
    CMatrix m = m_matrix;
    if (matrix)
        m *= *matrix;
    // NOT-XOR drawing undoes itself when repeated with the same matrix, so a second call removes
    // the feedback. The old mode is put back for the caller.
    const int old = dc.SetROP2(R2_NOTXORPEN);
    {
        // The inner scope ends the handle as soon as the call returns, since the device context is
        // lent for that call only.
        ScopedHandle<DeviceContext> handle(DeviceContextHandles(), &dc);
        lib->dllDrawTransform(handle.Value(), m_transform, &m);
    }
    dc.SetROP2(old);
}

void CTransformSeg::ReplaceFont(uint16_t oldCode, uint16_t oldIndex, uint16_t newCode, uint16_t newIndex)
{
    if (m_child)
        m_child->ReplaceFont(oldCode, oldIndex, newCode, newIndex);
}

void CTransformSeg::CollectFonts(const MovableMemory* fontTable, std::vector<std::string>& missing)
{
    if (m_child)
        m_child->CollectFonts(fontTable, missing);
}

// Scales about the origin and then shifts the left top corner into place. For a box from x = 10 to
// 30 fitted to 50 to 90, sx is 40 / 20 = 2 and m31 is 50 - 2 * 10 = 30, so 10 goes to 50 and 30 to
// 90. A side of zero length keeps scale 1, which avoids a division by zero, and is only moved.
void CTransformSeg::FitMatrixToRect(float left, float top, float right, float bottom)
{
    const float sx = m_box.left == m_box.right ? 1.0f : (right - left) / (m_box.right - m_box.left);
    const float sy = m_box.top == m_box.bottom ? 1.0f : (bottom - top) / (m_box.bottom - m_box.top);
    CMatrix m;
    m.m11 = sx;
    m.m22 = sy;
    m.m31 = left - sx * m_box.left;
    m.m32 = top - sy * m_box.top;
    ApplyMatrix(m);
}

void CTransformSeg::Draw(DeviceContext& dc, const CMatrix* matrix, const CFloatRect* clip)
{
    // A block fresh from a constructor or a record has no result yet; this builds it on first use,
    // and a successful build also replaces m_box.
    if (!m_result)
        RebuildResult();
    if (!m_result)
        return;
    CMatrix m = m_matrix;
    if (matrix)
        m *= *matrix;
    // The block's filled flag decides how the result draws.
    m_result->m_stateFlags = m_stateFlags;
    m_result->Draw(dc, &m, clip);
}

void CTransformSeg::Print(DeviceContext& dc, const CMatrix* matrix, const SegPrintSettings* settings)
{
    if (!m_result)
        return;
    // The result lies in the block's own frame, as on screen: moved, scaled and turned by the
    // block's matrix before the page's.
    CMatrix m = m_matrix;
    if (matrix)
        m *= *matrix;
    m_result->Print(dc, &m, settings);
}

void CTransformSeg::DrawNodeFeedback(DeviceContext& dc, const CMatrix* matrix)
{
    DrawLibraryFeedback(dc, matrix);
}

int32_t CTransformSeg::Mouse(uint32_t message, uint32_t flags, float x, float y)
{
    CTransformDll* lib = Library();
    if (m_transform == 0 || !lib || !lib->dllDoMouseCmd)
        return 0;
    return lib->dllDoMouseCmd(m_transform, message, flags, x, y);
}

// The rebuild can change m_box, hence one invalidation before it and one after. A null view skips
// the repaint, but the result is still rebuilt.
void CTransformSeg::Changed(CDesignViewServices* view)
{
    if (view)
        InvalidateOnView(view, true);
    RebuildResult();
    if (view)
        InvalidateOnView(view, true);
}

bool CTransformSeg::OnNodeChar(CDesignViewServices* view, uint32_t character, uint32_t keyData)
{
    CTransformDll* lib = Library();
    if (m_transform == 0 || !lib || !lib->dllTFOnChar)
        return false;
    if (lib->dllTFOnChar(m_transform, character, keyData) == 0)
        return false;
    Changed(view);
    return true;
}

bool CTransformSeg::OnRButtonDown(CDesignViewServices*, uint32_t flags, float x, float y)
{
    return Mouse(kRButtonDown, flags, x, y) != 0;
}

bool CTransformSeg::OnRButtonUp(CDesignViewServices* view, uint32_t flags, float x, float y)
{
    // Any nonzero answer counts as a change here, a negative one too, whereas NodeButtonDown
    // accepts only positive ones.
    if (Mouse(kRButtonUp, flags, x, y) == 0)
        return false;
    Changed(view);
    return true;
}

bool CTransformSeg::OnLButtonDblClk(CDesignViewServices*, uint32_t flags, float x, float y)
{
    // Outside node editing the double click is left unhandled and the library does not see it.
    if (m_editMode != SEG_MODE_NODE)
        return false;
    return Mouse(kLButtonDblClk, flags, x, y) != 0;
}

// Claims no point for itself; in node editing the library finds its own handles through
// NodeButtonDown.
bool CTransformSeg::HitHandle(CViewServices*, float, float, int32_t&)
{
    return false;
}

void CTransformSeg::Offset(float dx, float dy)
{
    CSeg::Offset(dx, dy);
    // The result is drawn through the matrix, so the shift has to go in here as well. The result
    // itself lies in the child's frame and needs no rebuild.
    m_matrix.m31 += dx;
    m_matrix.m32 += dy;
}

void CTransformSeg::ApplyMatrix(const CMatrix& matrix)
{
    // In place: the library holds the matrix's address.
    m_matrix *= matrix;
    BoxFromResult();
}

void CTransformSeg::GetText(std::string& text)
{
    if (m_child)
        m_child->GetText(text);
}

uint32_t CTransformSeg::WriteRecord(MemoryHandle& out)
{
    if (!m_child)
        return 0;
    MemoryHandle child;
    // The returned length must agree with the length field inside the child's record, because
    // CreateFromRecord uses that field to find the library's data.
    const uint32_t childLength = m_child->WriteRecord(child);
    if (childLength == 0 || !child || childLength > child->Size())
        return 0;
    // The library's current data while it has the transform, else the data as it was read.
    MemoryHandle libraryData;
    const uint8_t* data = nullptr;
    uint32_t dataLength = 0;
    CTransformDll* lib = Library();
    if (m_transform != 0 && lib && lib->dllTFCreateData) {
        uint32_t handle = 0;
        dataLength = lib->dllTFCreateData(m_transform, &handle);
        // Take makes this function the owner of the block the library allocated. libraryData is
        // declared outside the branch so that the bytes live until they are copied below.
        libraryData = GlobalMemoryHandles().Take(handle);
        if (!libraryData || dataLength > libraryData->Size())
            return 0;
        data = libraryData->Data();
    } else {
        data = m_storedData.data();
        dataLength = static_cast<uint32_t>(m_storedData.size());
    }
    // A transform without data could not be made again on reading, so nothing is written and out
    // is left untouched.
    if (dataLength == 0)
        return 0;

    // A child of 100 bytes and 39 bytes of data give 60 + 100 + 39 + 1 = 200; the end byte goes to
    // 199 and the buffer end to 200, which is why more than length is allocated.
    const uint32_t length = kChildOffset + childLength + dataLength + 1;
    out = MovableMemory::Allocate(length + 2);
    MemoryLock lock(out.get());
    uint8_t* p = lock.Data();
    p[0] = kRecordChar;
    StoreU32(p + 1, length);
    p[5] = SEG_TRANSFORM;
    StoreU16(p + 6, m_stateFlags);
    shapeseg::StoreMatrix(p + 8, m_matrix);
    shapeseg::StoreRect(p + 44, m_box);
    std::memcpy(p + kChildOffset, child->Data(), childLength);
    std::memcpy(p + kChildOffset + childLength, data, dataLength);
    p[length - 1] = kRecordEnd;
    p[length] = kBufferEnd;
    return length;
}

std::unique_ptr<CSeg> CTransformSeg::ConvertToGlyph(int32_t colorFilter)
{
    if (!m_result)
        RebuildResult();
    if (!m_result)
        return nullptr;
    std::unique_ptr<CSeg> glyph = m_result->ConvertToGlyph(colorFilter);
    // The result is in the child's frame, so its glyph needs the block's matrix to land where the
    // block is drawn.
    if (glyph)
        glyph->ApplyMatrix(m_matrix);
    return glyph;
}

void CTransformSeg::SetColor(CDesignViewServices* view, uint32_t color, bool redraw)
{
    // The child carries the colour into every rebuild and into the record; the result shows it
    // now.
    if (m_child)
        m_child->SetColor(view, color, false);
    if (m_result)
        m_result->SetColor(view, color, false);
    if (redraw && view)
        InvalidateOnView(view, true);
}

bool CTransformSeg::NodeButtonDown(CDesignViewServices*, uint32_t flags, float x, float y)
{
    const int32_t answer = Mouse(kLButtonDown, flags, x, y);
    // Stored even when it is zero or negative, so a miss replaces the handle of an earlier press;
    // the drag state is set only for a hit.
    m_handleIndex = answer;
    if (answer <= 0)
        return false;
    g_SegDragState.press = { x, y };
    g_SegDragState.last = { x, y };
    g_SegDragState.dragStarted = 0;
    return true;
}

// Only passes the movement on; the result is rebuilt once, when NodeButtonUp reports the change.
bool CTransformSeg::NodeMouseMove(CDesignViewServices*, uint32_t flags, float x, float y)
{
    return Mouse(kMouseMove, flags, x, y) > 0;
}

bool CTransformSeg::NodeButtonUp(CDesignViewServices* view, uint32_t flags, float x, float y)
{
    if (Mouse(kLButtonUp, flags, x, y) == 0)
        return false;
    Changed(view);
    return true;
}

void CTransformSeg::DrawOutline(DeviceContext& dc, const CMatrix* matrix, const CFloatRect*)
{
    const int old = dc.SetROP2(R2_NOTXORPEN);
    if (std::unique_ptr<COutlinePath> path = GetResultOutline(matrix))
        path->Stroke(dc, nullptr);
    dc.SetROP2(old);
}

void CTransformSeg::DrawFilled(DeviceContext& dc, const CMatrix* matrix, const CFloatRect*)
{
    const int old = dc.SetROP2(R2_NOTXORPEN);
    if (std::unique_ptr<COutlinePath> path = GetResultOutline(matrix))
        path->Draw(dc, 0);
    dc.SetROP2(old);
}
