#pragma once
// Plain multi-byte text as character items (pasting plain text, previews).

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
