#pragma once
// Code pages of the double-byte character sets and the Windows single-byte pages. Text stays in
// the document's multi-byte form (a character code is one byte, or lead x 256 + trail); it is
// turned into Unicode only at the Qt boundary and for font look-ups.

#include <cstdint>
#include <string>
#include <string_view>

// Character set numbers of fonts and character items (the low byte of a font code).
enum CharsetNumber : int {
    ANSI_CHARSET = 0,
    DEFAULT_CHARSET = 1,
    SHIFTJIS_CHARSET = 128,
    HANGUL_CHARSET = 129,
    JOHAB_CHARSET = 130,
    GB2312_CHARSET = 134,
    CHINESEBIG5_CHARSET = 136,
    GREEK_CHARSET = 161,
    TURKISH_CHARSET = 162,
    VIETNAMESE_CHARSET = 163,
    HEBREW_CHARSET = 177,
    ARABIC_CHARSET = 178,
    BALTIC_CHARSET = 186,
    RUSSIAN_CHARSET = 204,
    THAI_CHARSET = 222,
    EASTEUROPE_CHARSET = 238,
};

// Code page 0 stands for the program's ANSI page, 1252; so does any page we do not know.
constexpr unsigned CP_ACP = 0;

// The code page of a character set; 0 (the ANSI page) for a set without a page of its own.
unsigned CodePageFromCharset(int charset);

// Whether the page has double-byte characters (932, 936, 949, 950, 1361).
bool IsDoubleByteCodePage(unsigned codePage);
// Whether the byte starts a double-byte character of the page; never in a single-byte page.
bool IsLeadByte(unsigned codePage, uint8_t byte);
inline bool IsCharsetLeadByte(int charset, uint8_t byte)
{
    return IsLeadByte(CodePageFromCharset(charset), byte);
}

// Multi-byte text to UTF-8. Each character of the text that the page does not define (a lone
// lead byte, a bad trail byte, an unassigned code) becomes one U+FFFD; the rest is converted.
std::string MultiByteToUtf8(unsigned codePage, std::string_view text);
// UTF-8 to multi-byte text. A character the page lacks, and each malformed UTF-8 byte, becomes
// '?'; lossy (when given) tells whether that happened.
std::string Utf8ToMultiByte(unsigned codePage, std::string_view utf8, bool* lossy = nullptr);

// One character code (a byte, or lead x 256 + trail) to its Unicode code point; 0 when the code
// is no character of the page.
char32_t CharCodeToUnicode(unsigned codePage, uint16_t code);
// The page's character code of a code point (a byte, or lead x 256 + trail); 0 when the page
// lacks it.
uint16_t UnicodeToCharCode(unsigned codePage, char32_t ch);
