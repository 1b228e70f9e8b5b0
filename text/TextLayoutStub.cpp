// Throwaway: the least of the layout base and a left-to-right straight layout, so that the Text
// block links and its tests run before the layouts land. Deleted when the real ones come.

#include <memory>

#include "model/GlyphSeg.h"
#include "platform/ByteIO.h"
#include "text/Box.h"
#include "text/BoxArray.h"
#include "text/CharBox.h"
#include "text/TextAttr.h"
#include "text/TextLayout.h"

namespace {

// The 6-byte head and four 4-byte floats for the box: 6 + 16 = 22.
constexpr uint32_t kStraightLength = 22;

// One line from the box's left edge; the baseline one character height below its top.
class StubStraightLayout final : public CTextLayout {
public:
    void PlaceBox(CCharBox* item) override
    {
        // The origin is the left end of the baseline and y grows downward, so the box reaches up
        // from it: origin (10, 20) with width 4 and height 5 gives left 10, top 15, right 14,
        // bottom 20.
        item->m_Box = CFloatRect(item->m_OriginX, item->m_OriginY - item->m_Height,
            item->m_OriginX + item->m_Width, item->m_OriginY);
    }
    uint32_t WriteRecord(MemoryHandle& out) const override
    {
        // The block is larger than the record; the returned length, not the size of the memory,
        // tells how many bytes belong to it.
        out = MovableMemory::Allocate(32, true);
        uint8_t* p = out->MutableData();
        // Modes 0 to 3 become '1' to '4'; CreateLayoutFromRecord subtracts '1' again to get the
        // mode back.
        p[0] = static_cast<uint8_t>('1' + m_Code);
        StoreU32(p + 1, kStraightLength);
        p[5] = m_Code;
        // The box follows the head directly, in the order and at the offsets
        // CreateLayoutFromRecord reads.
        StoreF32(p + 6, m_box.left);
        StoreF32(p + 10, m_box.top);
        StoreF32(p + 14, m_box.right);
        StoreF32(p + 18, m_box.bottom);
        return kStraightLength;
    }
    void Reflow(int) override
    {
        // The start index is ignored: every pass begins at the left edge and places the whole
        // list, so repeating it gives the same origins.
        float x = m_box.left;
        for (int i = 0; i < GetCount(); ++i) {
            CBox* box = GetBoxAt(i);
            // Control items take no room on the line and leave x where it is.
            if (!box || !box->IsCharBox())
                continue;
            auto* item = static_cast<CCharBox*>(box);
            item->m_OriginX = x;
            // Tops line up, not baselines: with the box top at 10, characters 4 and 6 high get
            // baselines at 14 and 16.
            item->m_OriginY = m_box.top + item->m_Height;
            // Or-ing keeps the character's other attribute bits. Only the origin and this bit
            // change here; m_Box is set by PlaceBox.
            item->m_Attr |= CHAR_PENDING_REDRAW;
            // Nothing is compared with the right edge, so a long text runs on past it in the same
            // line.
            x += item->m_Width;
        }
    }
    void SetBox(float left, float top, float right, float bottom) override
    {
        m_box = CFloatRect(left, top, right, bottom);
    }

    CFloatRect m_box;
};

} // namespace

CTextLayout::~CTextLayout() = default;
void CTextLayout::PlaceBox(CCharBox*) { }
uint32_t CTextLayout::WriteRecord(MemoryHandle& out) const
{
    out.reset();
    return 0;
}
std::unique_ptr<CMatrix> CTextLayout::GetBoxMatrix(const CCharBox* item) const
{
    auto m = std::make_unique<CMatrix>();
    // The cell's top is put one height above the baseline, which makes it cover the same area as
    // the box from PlaceBox: baseline 20 and height 5 give y 15 to 20.
    if (item)
        *m = CMatrix(item->m_Width / kGlyphCell, 0, 0, item->m_Height / kGlyphCell, item->m_OriginX,
            item->m_OriginY - item->m_Height);
    return m;
}
std::unique_ptr<CMatrix> CTextLayout::GetBoxMatrixAt(int index) const
{
    CBox* box = GetBoxAt(index);
    return GetBoxMatrix(box && box->IsCharBox() ? static_cast<CCharBox*>(box) : nullptr);
}
void CTextLayout::DrawGuides(DeviceContext&, const CMatrix*) const { }
void CTextLayout::GetCaretLine(int, int, FloatPoint& p1, FloatPoint& p2) const
{
    p1 = p2 = { 0, 0 };
}
int CTextLayout::GetCaretAt(int, float, float, FloatPoint& p1, FloatPoint& p2) const
{
    p1 = p2 = { 0, 0 };
    return 0;
}
void CTextLayout::GetLineStart(FloatPoint& p1, FloatPoint& p2, float, float) const
{
    p1 = p2 = { 0, 0 };
}
int CTextLayout::GetSideAt(int, float, float) const
{
    return 0;
}
bool CTextLayout::HitTestHandle(CViewServices*, float, float, int32_t&) const
{
    return false;
}
void CTextLayout::Reflow(int) { }
bool CTextLayout::DragHandle(uint32_t, int32_t, float, float, float, float)
{
    return false;
}
void CTextLayout::Offset(float, float) { }
void CTextLayout::SetBox(float, float, float, float) { }
std::unique_ptr<CGlyphSeg> CTextLayout::MakeLineStrokes() const
{
    return nullptr;
}
bool CTextLayout::CreatePropertyPage(CPropertyHost*)
{
    return false;
}
void CTextLayout::ShowProperties(CPropertyHost*) { }
bool CTextLayout::ReadProperties(CPropertyHost*)
{
    return false;
}
void CTextLayout::SetPropertyTitle(CPropertyHost*) { }
int CTextLayout::GetPropertyPageId() const
{
    return kNoLayoutPropertiesPageId;
}

std::unique_ptr<CTextLayout> CTextLayout::CreateLayoutFromRecord(const uint8_t* record, size_t size)
{
    // The size test comes first so that the reads after it stay within the bytes at hand. The
    // stored length must be exactly 22, while size may be larger.
    if (!record || size < kStraightLength || record[0] < '1' || record[0] > '4'
        || LoadU32(record + 1) != kStraightLength)
        return nullptr;
    auto layout = std::make_unique<StubStraightLayout>();
    // The mode is taken from the first character, '3' giving 2; the code byte at offset 5 is not
    // consulted. The list and matrix stay null until the owner sets them.
    layout->SetCode(static_cast<uint8_t>(record[0] - '1'));
    layout->SetBox(LoadF32(record + 6), LoadF32(record + 10), LoadF32(record + 14), LoadF32(record + 18));
    return layout;
}

CBox* CTextLayout::GetBoxAt(int index) const
{
    return m_pBoxes ? m_pBoxes->GetAt(index) : nullptr;
}
int CTextLayout::GetCount() const
{
    return m_pBoxes ? m_pBoxes->GetSize() : 0;
}
int CTextLayout::NextCharIndex(int index) const
{
    // The search is left to the list itself; without a list the answer is -1, the same as when no
    // character is found.
    return m_pBoxes ? m_pBoxes->NextCharIndex(index) : -1;
}
int CTextLayout::PrevCharIndex(int index) const
{
    return m_pBoxes ? m_pBoxes->PrevCharIndex(index) : -1;
}
std::unique_ptr<CTextAttr> CTextLayout::GetAttrAt(int, float*, float*) const
{
    return std::make_unique<CTextAttr>();
}
