// Link-only stand-ins for the arc, arch and path layouts until their own sources land: each
// takes its code and writes a record head of its size, and places nothing.

#include <memory>

#include "model/GlyphSeg.h"
#include "text/ArcLayout.h"
#include "text/PathLayout.h"
#include "text/VaultLayout.h"

namespace {

// CTextSeg reads the length of a layout record as a u32 at byte 1. Only the low byte of it is
// stored here, so a size has to stay under 256 and bytes 2 to 4 must already be zero: size 43 puts
// 43 in byte 1 and nothing above it. The buffer needs at least 6 bytes for the code at byte 5.
uint32_t StubRecord(MemoryHandle& out, char kind, uint32_t size, uint8_t code)
{
    out = MovableMemory::Allocate(size, true);
    uint8_t* p = out->MutableData();
    p[0] = static_cast<uint8_t>(kind);
    p[1] = static_cast<uint8_t>(size);
    p[5] = code;
    return size;
}

} // namespace

// No matrix or box array is set yet; CTextSeg::SetLayout attaches both when it takes the layout
// over.
CArcLayout::CArcLayout()
{
    m_Code = LAYOUT_ARC;
}
// The four floats are unnamed and dropped, so the caller's geometry is not kept. The matrix and
// the boxes are held as pointers and not copied, so both have to outlive the layout.
CArcLayout::CArcLayout(float, float, float, float, CMatrix* matrix, CBoxArray* boxes)
{
    m_Code = LAYOUT_ARC;
    // The fill flag is set by this constructor only; a layout made by the default one keeps the
    // flags its base gave it.
    m_Flags = LAYOUT_FILL;
    m_pMatrix = matrix;
    m_pBoxes = boxes;
}
// Kind '5' leads the record. The returned size is what CTextSeg::WriteRecord checks against the
// memory and then uses to place the box blob behind the layout.
uint32_t CArcLayout::WriteRecord(MemoryHandle& out) const
{
    return StubRecord(out, '5', kArcLayoutRecordSize, m_Code);
}

// Same pattern as the arc layout, with LAYOUT_ARCH as the code that GetLayoutCode reports for the
// block.
CVaultLayout::CVaultLayout()
{
    m_Code = LAYOUT_ARCH;
}
// As with the arc layout, the floats are ignored and the two pointers stay owned by the caller.
CVaultLayout::CVaultLayout(float, float, float, float, CMatrix* matrix, CBoxArray* boxes)
{
    m_Code = LAYOUT_ARCH;
    m_Flags = LAYOUT_FILL;
    m_pMatrix = matrix;
    m_pBoxes = boxes;
}
// Differs from the arc record in the kind byte '6', the size constant and the code.
uint32_t CVaultLayout::WriteRecord(MemoryHandle& out) const
{
    return StubRecord(out, '6', kVaultLayoutRecordSize, m_Code);
}

// Leaves the path null as well as the matrix and boxes, so TakePath on such a layout returns null.
CPathLayout::CPathLayout()
{
    m_Code = LAYOUT_PATH;
}
// Takes ownership of the path, while the matrix and boxes stay with the caller. After the call the
// caller's own path pointer is null.
CPathLayout::CPathLayout(std::unique_ptr<CGlyphSeg> path, CMatrix* matrix, CBoxArray* boxes)
    : m_pPath(std::move(path))
{
    // This code makes CTextSeg::Draw and PlacedOutline set a character's own angle to 0 while it
    // is drawn, because the turn is expected from the cell matrix.
    m_Code = LAYOUT_PATH;
    m_Flags = LAYOUT_FILL | LAYOUT_TURN_ALONG_PATH;
    m_pMatrix = matrix;
    m_pBoxes = boxes;
}
// Defaulted here, where GlyphSeg.h is included, because the unique_ptr needs the complete
// CGlyphSeg type to delete the path.
CPathLayout::~CPathLayout() = default;
// The path itself is not written: the 43 bytes carry the kind, the length and the code only.
uint32_t CPathLayout::WriteRecord(MemoryHandle& out) const
{
    return StubRecord(out, '7', 43, m_Code);
}
// Gives the path away: the layout has none afterwards, and a second call returns null.
std::unique_ptr<CGlyphSeg> CPathLayout::TakePath()
{
    return std::move(m_pPath);
}

// From here down the overrides pass straight to the base class. The qualified CTextLayout:: name
// matters: it turns off virtual dispatch, and without it the call would come back to this override
// and recurse without end.
void CArcLayout::PlaceBox(CCharBox* item)
{
    CTextLayout::PlaceBox(item);
}
// The caller owns the returned matrix. CTextSeg treats a null one as the identity, so the block's
// matrix alone then places the character.
std::unique_ptr<CMatrix> CArcLayout::GetBoxMatrix(const CCharBox* item) const
{
    return CTextLayout::GetBoxMatrix(item);
}
std::unique_ptr<CMatrix> CArcLayout::GetBoxMatrixAt(int index) const
{
    return CTextLayout::GetBoxMatrixAt(index);
}
void CArcLayout::DrawGuides(DeviceContext& dc, const CMatrix* matrix) const
{
    CTextLayout::DrawGuides(dc, matrix);
}
void CArcLayout::GetCaretLine(int index, int side, FloatPoint& p1, FloatPoint& p2) const
{
    CTextLayout::GetCaretLine(index, side, p1, p2);
}
int CArcLayout::GetCaretAt(int index, float x, float y, FloatPoint& p1, FloatPoint& p2) const
{
    return CTextLayout::GetCaretAt(index, x, y, p1, p2);
}
void CArcLayout::GetLineStart(FloatPoint& p1, FloatPoint& p2, float sizeX, float sizeY) const
{
    CTextLayout::GetLineStart(p1, p2, sizeX, sizeY);
}
int CArcLayout::GetSideAt(int index, float x, float y) const
{
    return CTextLayout::GetSideAt(index, x, y);
}
bool CArcLayout::HitTestHandle(CViewServices* view, float x, float y, int32_t& handle) const
{
    return CTextLayout::HitTestHandle(view, x, y, handle);
}
void CArcLayout::Reflow(int from)
{
    CTextLayout::Reflow(from);
}
// CTextSeg::MoveHandle passes the point and the distance in the block's own coordinates, already
// taken back through its matrix.
bool CArcLayout::DragHandle(uint32_t flags, int32_t handle, float x, float y, float dx, float dy)
{
    return CTextLayout::DragHandle(flags, handle, x, y, dx, dy);
}
void CArcLayout::Offset(float dx, float dy)
{
    CTextLayout::Offset(dx, dy);
}
bool CArcLayout::CreatePropertyPage(CPropertyHost* window)
{
    return CTextLayout::CreatePropertyPage(window);
}
void CArcLayout::ShowProperties(CPropertyHost* window)
{
    CTextLayout::ShowProperties(window);
}
bool CArcLayout::ReadProperties(CPropertyHost* page)
{
    return CTextLayout::ReadProperties(page);
}
void CArcLayout::SetPropertyTitle(CPropertyHost* window)
{
    CTextLayout::SetPropertyTitle(window);
}
int CArcLayout::GetPropertyPageId() const
{
    return CTextLayout::GetPropertyPageId();
}

// The arch layout forwards the same set of calls as the arc layout; a change to one set probably
// belongs in the others too.
void CVaultLayout::PlaceBox(CCharBox* item)
{
    CTextLayout::PlaceBox(item);
}
std::unique_ptr<CMatrix> CVaultLayout::GetBoxMatrix(const CCharBox* item) const
{
    return CTextLayout::GetBoxMatrix(item);
}
std::unique_ptr<CMatrix> CVaultLayout::GetBoxMatrixAt(int index) const
{
    return CTextLayout::GetBoxMatrixAt(index);
}
void CVaultLayout::DrawGuides(DeviceContext& dc, const CMatrix* matrix) const
{
    CTextLayout::DrawGuides(dc, matrix);
}
void CVaultLayout::GetCaretLine(int index, int side, FloatPoint& p1, FloatPoint& p2) const
{
    CTextLayout::GetCaretLine(index, side, p1, p2);
}
int CVaultLayout::GetCaretAt(int index, float x, float y, FloatPoint& p1, FloatPoint& p2) const
{
    return CTextLayout::GetCaretAt(index, x, y, p1, p2);
}
void CVaultLayout::GetLineStart(FloatPoint& p1, FloatPoint& p2, float sizeX, float sizeY) const
{
    CTextLayout::GetLineStart(p1, p2, sizeX, sizeY);
}
int CVaultLayout::GetSideAt(int index, float x, float y) const
{
    return CTextLayout::GetSideAt(index, x, y);
}
bool CVaultLayout::HitTestHandle(CViewServices* view, float x, float y, int32_t& handle) const
{
    return CTextLayout::HitTestHandle(view, x, y, handle);
}
void CVaultLayout::Reflow(int from)
{
    CTextLayout::Reflow(from);
}
bool CVaultLayout::DragHandle(uint32_t flags, int32_t handle, float x, float y, float dx, float dy)
{
    return CTextLayout::DragHandle(flags, handle, x, y, dx, dy);
}
void CVaultLayout::Offset(float dx, float dy)
{
    CTextLayout::Offset(dx, dy);
}
bool CVaultLayout::CreatePropertyPage(CPropertyHost* window)
{
    return CTextLayout::CreatePropertyPage(window);
}
void CVaultLayout::ShowProperties(CPropertyHost* window)
{
    CTextLayout::ShowProperties(window);
}
bool CVaultLayout::ReadProperties(CPropertyHost* page)
{
    return CTextLayout::ReadProperties(page);
}
void CVaultLayout::SetPropertyTitle(CPropertyHost* window)
{
    CTextLayout::SetPropertyTitle(window);
}
int CVaultLayout::GetPropertyPageId() const
{
    return CTextLayout::GetPropertyPageId();
}

// The path layout also forwards to the base, so m_pPath plays no part in placing, drawing or hit
// testing here.
void CPathLayout::PlaceBox(CCharBox* item)
{
    CTextLayout::PlaceBox(item);
}
std::unique_ptr<CMatrix> CPathLayout::GetBoxMatrix(const CCharBox* item) const
{
    return CTextLayout::GetBoxMatrix(item);
}
std::unique_ptr<CMatrix> CPathLayout::GetBoxMatrixAt(int index) const
{
    return CTextLayout::GetBoxMatrixAt(index);
}
void CPathLayout::DrawGuides(DeviceContext& dc, const CMatrix* matrix) const
{
    CTextLayout::DrawGuides(dc, matrix);
}
void CPathLayout::GetCaretLine(int index, int side, FloatPoint& p1, FloatPoint& p2) const
{
    CTextLayout::GetCaretLine(index, side, p1, p2);
}
int CPathLayout::GetCaretAt(int index, float x, float y, FloatPoint& p1, FloatPoint& p2) const
{
    return CTextLayout::GetCaretAt(index, x, y, p1, p2);
}
void CPathLayout::GetLineStart(FloatPoint& p1, FloatPoint& p2, float sizeX, float sizeY) const
{
    CTextLayout::GetLineStart(p1, p2, sizeX, sizeY);
}
int CPathLayout::GetSideAt(int index, float x, float y) const
{
    return CTextLayout::GetSideAt(index, x, y);
}
bool CPathLayout::HitTestHandle(CViewServices* view, float x, float y, int32_t& handle) const
{
    return CTextLayout::HitTestHandle(view, x, y, handle);
}
void CPathLayout::Reflow(int from)
{
    CTextLayout::Reflow(from);
}
bool CPathLayout::DragHandle(uint32_t flags, int32_t handle, float x, float y, float dx, float dy)
{
    return CTextLayout::DragHandle(flags, handle, x, y, dx, dy);
}
void CPathLayout::Offset(float dx, float dy)
{
    CTextLayout::Offset(dx, dy);
}
bool CPathLayout::CreatePropertyPage(CPropertyHost* window)
{
    return CTextLayout::CreatePropertyPage(window);
}
void CPathLayout::ShowProperties(CPropertyHost* window)
{
    CTextLayout::ShowProperties(window);
}
bool CPathLayout::ReadProperties(CPropertyHost* page)
{
    return CTextLayout::ReadProperties(page);
}
void CPathLayout::SetPropertyTitle(CPropertyHost* window)
{
    CTextLayout::SetPropertyTitle(window);
}
int CPathLayout::GetPropertyPageId() const
{
    return CTextLayout::GetPropertyPageId();
}
