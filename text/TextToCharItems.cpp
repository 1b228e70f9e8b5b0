#include "text/TextToCharItems.h"

#include "platform/CodePage.h"
#include "text/CharBox.h"
#include "text/TextAttr.h"

OwnedBoxArray TextToCharItems(std::string_view text)
{
    return TextToCharItems(text, g_DefaultTextAttr);
}

OwnedBoxArray TextToCharItems(std::string_view text, const CTextAttr& attr)
{
    // Lead bytes are those of the text's own code page: GBK and the Korean pages lead from 0x81.
    // The GB2312 symbol rows (133) are text of the GB2312 page.
    const unsigned codePage = CodePageFromCharset(
        attr.m_Charset == kGbSymbolCharset ? int { GB2312_CHARSET } : int { attr.m_Charset });
    OwnedBoxArray list(new CBoxArray);
    for (size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
        const auto byte = static_cast<uint8_t>(text[i]);
        uint16_t code = byte;
        if (IsLeadByte(codePage, byte)) {
            // A lead byte without its trail byte ends the text.
            if (i + 1 >= text.size() || text[i + 1] == '\0')
                break;
            code = static_cast<uint16_t>((byte << 8) | static_cast<uint8_t>(text[++i]));
        } else if (byte < 32 && byte != 13) {
            continue;
        }
        list->Add(new CCharBox(code, attr));
    }
    if (list->IsEmpty())
        return nullptr;
    return list;
}
