#pragma once
// The running set of text attributes: what a new character is made with, what a text command
// applies to selected characters, and what the straight layout updates as it meets control
// items. g_DefaultTextAttr holds the defaults for new text; every Text block, dialog and
// preview keeps copies of its own.

#include <cstdint>

#include "text/FontCatalog.h"

class ByteReader;
class ByteWriter;

// Bytes of the record in its stored, byte-packed form.
constexpr int kTextAttrRecordSize = 133;

// Bits of the attribute word that a new character takes into its own.
enum TextAttrBits : uint16_t {
    TA_FIT_MASK = 0x03, // cell fit mode: 0 none, 1 proportional, 2 stretch
    TA_COMPRESS_PUNCTUATION = 0x04, // compress full-width punctuation
    TA_FILLED = 0x80, // drawn filled
};

class CTextAttr {
public:
    // Every field starts at 0.
    CTextAttr() = default;
    CTextAttr(const CTextAttr& other) = default;
    // Copies every field except the indent level and the four spare bytes.
    CTextAttr& operator=(const CTextAttr& other);

    // Takes a character set byte: a double-byte set becomes the character set (133, the GB2312
    // symbol rows, stands for 134), Cyrillic and Thai become the second character set, and any
    // other byte clears the second character set. Returns 1.
    int SetCharset(int charset);
    // The character sets of a Windows language id. Returns 1.
    int SetCharsetFromLangId(uint16_t langId);
    // Fills the record from the settings: sizes, angle, skews and gaps from the registry section
    // "SystemParam", each slot's default font from "Language%d" of "QUORVINX.INI", the
    // attribute word from "TMState", the character sets from the system's language.
    bool LoadDefaults();

    // The record in its stored form, field by field.
    void WriteTo(ByteWriter& out) const;
    // False (and the record unchanged) when fewer than kTextAttrRecordSize bytes remain.
    bool ReadFrom(ByteReader& in);

    float m_Width = 0; // character size in x, millimetres
    float m_Height = 0; // character size in y
    uint8_t m_Spare = 0;
    uint8_t m_Charset = 0; // 128, 129, 134 or 136
    uint8_t m_Charset2 = 0; // 204 or 222 while that language is active, else 0
    uint8_t m_FontType[kLanguageSlots] = {};
    uint16_t m_FontId[kLanguageSlots] = {};
    uint8_t m_Reserved[4] = {};
    uint16_t m_AttrWord = 0; // saved as "TMState"
    uint16_t m_AlignStyle = 0; // alignment 0, 4, 8 or 16 and style bits 0x100, 0x200, 0x400
    uint16_t m_IndentLevel = 0; // raised and lowered by the indent control items
    float m_LineGap = 0; // page units
    float m_CharGap = 0; // page units
    float m_Angle = 0; // degrees
    float m_SkewX = 0; // degrees
    float m_SkewY = 0; // degrees
    uint16_t m_FontCode = 0; // character set | font type << 8
};

extern CTextAttr g_DefaultTextAttr;
