/*
 * Fills, copies, stores and reads back one set of text attributes. LoadDefaults takes sizes,
 * fonts, angles and gaps from the settings and the character sets from the system language.
 * WriteTo and ReadFrom walk the fields in the same order, because the stored form has no tags to
 * tell one field from another. A new field therefore has to be added to both at the same place,
 * and to operator= if assignment is to carry it.
 */
#include "text/TextAttr.h"

#include <cstdio>
#include <cstring>

#include "platform/ByteIO.h"
#include "platform/IniFile.h"
#include "platform/Profile.h"
#include "text/Language.h"

CTextAttr g_DefaultTextAttr;

// The indent level and the spare bytes are left alone on purpose: the indent belongs to the
// record's own walk through control items.
// cppcheck-suppress operatorEqVarError
CTextAttr& CTextAttr::operator=(const CTextAttr& other)
{
    // Self-assignment must stop here, since memcpy is undefined for overlapping memory.
    if (this == &other)
        return *this;
    m_Width = other.m_Width;
    m_Height = other.m_Height;
    // m_Spare is copied; the spare bytes left alone are those of m_Reserved. The copy constructor,
    // unlike this operator, takes every field.
    m_Spare = other.m_Spare;
    m_Charset = other.m_Charset;
    m_Charset2 = other.m_Charset2;
    std::memcpy(m_FontType, other.m_FontType, sizeof m_FontType);
    std::memcpy(m_FontId, other.m_FontId, sizeof m_FontId);
    m_AttrWord = other.m_AttrWord;
    m_AlignStyle = other.m_AlignStyle;
    m_LineGap = other.m_LineGap;
    m_CharGap = other.m_CharGap;
    m_Angle = other.m_Angle;
    m_SkewX = other.m_SkewX;
    m_SkewY = other.m_SkewY;
    m_FontCode = other.m_FontCode;
    return *this;
}

int CTextAttr::SetCharset(int charset)
{
    // The two character sets change independently: 204 followed by 134 leaves m_Charset at 134 and
    // m_Charset2 still at 204, until a byte such as 0 clears the second.
    switch (charset) {
    case 128:
    case 129:
    case 134:
    case 136: m_Charset = static_cast<uint8_t>(charset); break;
    case 133:
        // The GB2312 symbol rows form a set of their own only inside characters.
        m_Charset = 134;
        break;
    case 204:
    case 222: m_Charset2 = static_cast<uint8_t>(charset); break;
    default: m_Charset2 = 0; break;
    }
    return 1;
}

int CTextAttr::SetCharsetFromLangId(uint16_t langId)
{
    // Both sets start from fixed values, so a language not listed, such as 1033, gives 134 and 0,
    // and 1049 gives 134 and 204.
    m_Charset = 134;
    m_Charset2 = 0;
    switch (langId) {
    case 1028:
    case 3076:
    case 4100: m_Charset = 136; break;
    case 1041: m_Charset = 128; break;
    case 1042:
    case 2066: m_Charset = 129; break;
    case 2052: m_Charset = 134; break;
    case 1049: m_Charset2 = 204; break;
    case 1054: m_Charset2 = 222; break;
    default: break;
    }
    return 1;
}

bool CTextAttr::LoadDefaults()
{
    m_Width = g_Profile.GetFloat("SystemParam", "FONTSIZEX", 40.0f);
    m_Height = g_Profile.GetFloat("SystemParam", "FONTSIZEY", 40.0f);
    for (int slot = 0; slot < kLanguageSlots; ++slot) {
        char section[32];
        std::snprintf(section, sizeof section, "Language%d", slot);
        // A slot without its keys keeps what it held; the id is read only with a type.
        const int type = g_ProgramIni.GetInt(section, "DefaultType", -1);
        if (type == -1)
            continue;
        m_FontType[slot] = static_cast<uint8_t>(type);
        const int id = g_ProgramIni.GetInt(section, "DefaultID", -1);
        if (id != -1)
            m_FontId[slot] = static_cast<uint16_t>(id);
    }
    m_Angle = g_Profile.GetFloat("SystemParam", "FONTANGLE", 0.0f);
    m_SkewX = g_Profile.GetFloat("SystemParam", "FONTSKEWX", 0.0f);
    m_SkewY = g_Profile.GetFloat("SystemParam", "FONTSKEWY", 0.0f);
    m_LineGap = g_Profile.GetFloat("SystemParam", "LineGaps", 0.0f);
    m_CharGap = g_Profile.GetFloat("SystemParam", "BoxGaps", 0.0f);
    m_AttrWord = static_cast<uint16_t>(g_Profile.GetInt("SystemParam", "TMState", 0));
    m_AlignStyle = 0;
    // Comes last and overwrites both character sets. The indent level and m_FontCode are not
    // touched by this method.
    SetCharsetFromLangId(GetSystemDefaultLangID());
    return true;
}

void CTextAttr::WriteTo(ByteWriter& out) const
{
    out.F32(m_Width);
    out.F32(m_Height);
    out.U8(m_Spare);
    out.U8(m_Charset);
    out.U8(m_Charset2);
    out.Append(m_FontType, sizeof m_FontType);
    for (uint16_t id : m_FontId)
        out.U16(id);
    out.Append(m_Reserved, sizeof m_Reserved);
    out.U16(m_AttrWord);
    out.U16(m_AlignStyle);
    out.U16(m_IndentLevel);
    out.F32(m_LineGap);
    out.F32(m_CharGap);
    out.F32(m_Angle);
    out.F32(m_SkewX);
    out.F32(m_SkewY);
    out.U16(m_FontCode);
}

bool CTextAttr::ReadFrom(ByteReader& in)
{
    // The size is checked before the first field is assigned, so short input changes nothing. The
    // fields take 43 bytes plus 3 for each language slot, so 133 bytes correspond to 30 slots;
    // another slot count changes the record size.
    if (!in.Need(kTextAttrRecordSize))
        return false;
    m_Width = in.F32();
    m_Height = in.F32();
    m_Spare = in.U8();
    m_Charset = in.U8();
    m_Charset2 = in.U8();
    in.Bytes(m_FontType, sizeof m_FontType);
    for (uint16_t& id : m_FontId)
        id = in.U16();
    in.Bytes(m_Reserved, sizeof m_Reserved);
    m_AttrWord = in.U16();
    m_AlignStyle = in.U16();
    m_IndentLevel = in.U16();
    m_LineGap = in.F32();
    m_CharGap = in.F32();
    m_Angle = in.F32();
    m_SkewX = in.F32();
    m_SkewY = in.F32();
    m_FontCode = in.U16();
    return in.Ok();
}
