#pragma once
// Plain text as character items (pasting plain text, previews), and the character set and code
// that hold a Unicode character in a text (typing, pasting the text of other programs).

#include <cstdint>
#include <string_view>

#include "text/BoxArray.h"

class CTextAttr;

// One character per code of the text, each made from its code and attr (g_DefaultTextAttr
// unless given). The text ends at its first zero byte or its end. Double-byte codes start with a
// lead byte of the code page of attr's character set and take the byte after it; a lead byte
// with nothing after it ends the text. Codes below 32 other than 13 are skipped. None when no
// character results.
OwnedBoxArray TextToCharItems(std::string_view text);
OwnedBoxArray TextToCharItems(std::string_view text, const CTextAttr& attr);

// A character of a text: its character set and its code (a byte, or lead x 256 + trail).
struct TextCharacter {
    int charset = 0;
    uint16_t code = 0;
};

// The set and code that hold a Unicode character. A set counts only when a language of the
// table has it (else its characters find no font). ASCII goes in the preferred set (the
// keyboard's), or in the Western single-byte set (0) when no language has the preferred one, as
// for every Western keyboard. Any other character goes in the first of these that has it: the
// preferred set (else the Western one), the double-byte set of attr, the Western set, the second
// set of attr; when none of those with a language has it, the first of them that has it. Double-
// byte sets hold only their double-byte codes. False when none holds it.
bool UnicodeToTextCharacter(char32_t ch, int preferredCharset, const CTextAttr& attr, TextCharacter& out);

// Unicode text as character items, each character in the set UnicodeToTextCharacter gives it and
// made as pasted characters are; a character no set holds becomes '?'. A line feed is a line end
// unless it follows one; other codes below 32 are skipped. None when no character results.
OwnedBoxArray UnicodeTextToCharItems(std::u32string_view text, int preferredCharset, const CTextAttr& attr);
