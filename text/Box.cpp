/*
 * Copies, stores and restores the items of a text and applies control items to running attributes.
 * CBox::CreateFromRecord picks the reader by the type byte, and that reader checks the record
 * again. For control items, WriteRecord and CreateFromRecord must keep the same field order.
 */
#include "text/Box.h"

#include <algorithm>
#include <bit>

#include "platform/ByteIO.h"
#include "text/CharBox.h"
#include "text/TextAttr.h"

uint32_t CBox::WriteRecord(ByteWriter&) const
{
    return 0;
}

std::unique_ptr<CBox> CBox::CreateFromRecord(const uint8_t* record, size_t available)
{
    if (!record || available == 0)
        return nullptr;
    switch (record[0]) {
    case kCtrlBoxRecordType: return CCtrlBox::CreateFromRecord(record, available);
    case kCharBoxRecordType: return CCharBox::CreateFromRecord(record, available);
    default: return nullptr;
    }
}

// A field added to the class has to be copied here too.
std::unique_ptr<CBox> CCtrlBox::Clone() const
{
    auto copy = std::make_unique<CCtrlBox>();
    copy->m_Flags = m_Flags;
    copy->m_Code = m_Code;
    copy->m_Value = m_Value;
    copy->m_Switch = m_Switch;
    copy->m_Spare = m_Spare;
    return copy;
}

// The fields add up to the returned size: 1 + 4 + 2 + 2 + 4 + 4 + 4 = 21.
uint32_t CCtrlBox::WriteRecord(ByteWriter& out) const
{
    out.U8(kCtrlBoxRecordType);
    out.U32(kCtrlBoxRecordSize);
    out.U16(m_Flags);
    out.U16(m_Code);
    out.U32(m_Value);
    out.U32(m_Switch);
    out.U32(m_Spare);
    return kCtrlBoxRecordSize;
}

std::unique_ptr<CCtrlBox> CCtrlBox::CreateFromRecord(const uint8_t* record, size_t available)
{
    if (!record || available < kBoxRecordHeader || record[0] != kCtrlBoxRecordType)
        return nullptr;
    // The header check above makes the length field readable. A longer record is accepted and its
    // extra bytes are ignored.
    const size_t size = std::min<size_t>(available, LoadU32(record + 1));
    if (size < kCtrlBoxRecordSize)
        return nullptr;
    ByteReader in(record, kCtrlBoxRecordSize);
    in.Skip(kBoxRecordHeader);
    auto box = std::make_unique<CCtrlBox>();
    box->m_Flags = in.U16();
    box->m_Code = in.U16();
    box->m_Value = in.U32();
    box->m_Switch = in.U32();
    box->m_Spare = in.U32();
    // Code everywhere tells the two kinds apart by the flag word; a control item without its
    // mark is damage.
    if (!in.Ok() || !box->IsCtrlBox())
        return nullptr;
    return box;
}

float CCtrlBox::GetGap() const
{
    // Reinterprets the bits without converting: a gap of 1.0 is stored as 0x3F800000.
    return std::bit_cast<float>(m_Value);
}

void CCtrlBox::SetGap(float gap)
{
    m_Value = std::bit_cast<uint32_t>(gap);
}

void CCtrlBox::ApplyTo(CTextAttr* attr) const
{
    if (!attr || m_Flags != BOX_CTRL)
        return;
    switch (m_Code) {
    case CTRL_CHAR_GAP: attr->m_CharGap = GetGap(); break;
    case CTRL_LINE_GAP: attr->m_LineGap = GetGap(); break;
    // Replaces the whole style word, so style bits set earlier are dropped too.
    case CTRL_ALIGN_4:
    case CTRL_ALIGN_8:
    case CTRL_ALIGN_16: attr->m_AlignStyle = m_Code; break;
    case CTRL_INDENT_START: ++attr->m_IndentLevel; break;
    case CTRL_INDENT_END: --attr->m_IndentLevel; break;
    // Touches one bit and keeps the alignment: 4 with 256 set becomes 260, and clearing it gives 4
    // again.
    case CTRL_STYLE_256:
    case CTRL_STYLE_512:
    case CTRL_STYLE_1024:
        if (m_Switch)
            attr->m_AlignStyle = static_cast<uint16_t>(attr->m_AlignStyle | m_Code);
        else
            attr->m_AlignStyle = static_cast<uint16_t>(attr->m_AlignStyle & ~m_Code);
        break;
    default: break;
    }
}
