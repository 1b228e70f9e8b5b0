/*
 * Moves a document's page settings between the settings store, the members and a binary record
 * without field names, so WriteRecord and ReadRecord must keep to one field order.
 */
#include "app/PageInfo.h"

#include "platform/ByteIO.h"
#include "platform/Profile.h"

namespace {

constexpr const char* kSection = "SystemParam";

} // namespace

CPageInfo::CPageInfo()
    : m_paletteType(g_Profile.GetInt(kSection, "PaletteType", 0))
    , m_backColor(static_cast<uint32_t>(g_Profile.GetInt(kSection, "BackColor", 0xFFFFFF)))
    , m_gridColor(static_cast<uint32_t>(g_Profile.GetInt(kSection, "GridColor", 0x808080)))
    , m_gridSize(g_Profile.GetInt(kSection, "GridSize", 50))
{
}

void CPageInfo::SetNewDocumentDefaults()
{
    m_width = g_Profile.GetFloat(kSection, "PageWidth", 400.0f);
    m_height = g_Profile.GetFloat(kSection, "PageHeight", 900.0f);
    // A new page takes fixed colours and grid, whatever the page-layout dialog stored; only the
    // page size follows the settings.
    m_paletteType = 0;
    m_backColor = 0xFFFFFF;
    m_gridSize = 50;
    m_gridColor = 0xC0C0C0;
}

void CPageInfo::WriteRecord(ByteWriter& out) const
{
    out.U32(kPageInfoRecordSize);
    out.F32(m_width);
    out.F32(m_height);
    out.I32(m_paletteType);
    out.U32(m_backColor);
    out.I32(m_gridSize);
    out.U32(m_gridColor);
    // Four bytes of length, six fields of four and this closing zero make the 32 bytes announced
    // at the start.
    out.U32(0);
}

bool CPageInfo::ReadRecord(ByteReader& in)
{
    // The length counts its own four bytes, already read here, so 28 - 4 = 24 more must be there;
    // a longer record is accepted.
    const uint32_t length = in.U32();
    if (!in.Ok() || length < kPageInfoFieldsSize || !in.Need(kPageInfoFieldsSize - 4)) {
        in.Fail();
        return false;
    }
    m_width = in.F32();
    m_height = in.F32();
    m_paletteType = in.I32();
    m_backColor = in.U32();
    m_gridSize = in.I32();
    m_gridColor = in.U32();
    return true;
}
