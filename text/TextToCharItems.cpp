#include "text/TextToCharItems.h"

#include "platform/CodePage.h"
#include "text/CharBox.h"
#include "text/Language.h"
#include "text/TextAttr.h"

namespace {

bool HasLanguage(int charset)
{
    return g_Language.GetLanguageIndex(charset) >= 0;
}

// The code of a character in a set: double-byte sets hold only their double-byte codes (a
// single byte of such a page is no character a font of the set is looked up with).
uint16_t CodeInCharset(int charset, char32_t ch)
{
    const unsigned codePage
        = CodePageFromCharset(charset == kGbSymbolCharset ? int { GB2312_CHARSET } : charset);
    const uint16_t code = UnicodeToCharCode(codePage, ch);
    if (IsDoubleByteCodePage(codePage) && code <= 0xFF)
        return 0;
    return code;
}

} // namespace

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

bool UnicodeToTextCharacter(char32_t ch, int preferredCharset, const CTextAttr& attr, TextCharacter& out)
{
    // A Western keyboard reports the default set (1), which no language has: its text is the
    // Western set's, as pasted single-byte text is.
    const int first = HasLanguage(preferredCharset) ? preferredCharset : int { ANSI_CHARSET };
    if (ch < 0x80) {
        out = { first, static_cast<uint16_t>(ch) };
        return true;
    }
    const int candidates[] = { first, attr.m_Charset, ANSI_CHARSET, attr.m_Charset2 };
    // Without a language for any set that holds it the character is still kept, though it finds
    // no font: nothing typed or pasted is lost.
    for (const bool needLanguage : { true, false }) {
        for (const int charset : candidates) {
            const uint16_t code = CodeInCharset(charset, ch);
            if (code == 0)
                continue;
            // GB2312's symbol rows are characters of a set of their own, with fonts of their own.
            const bool symbol
                = (charset == GB2312_CHARSET || charset == kGbSymbolCharset) && IsGbSymbolCode(code);
            if (needLanguage && !HasLanguage(symbol ? kGbSymbolCharset : charset))
                continue;
            out = { charset, code };
            return true;
        }
    }
    return false;
}

OwnedBoxArray UnicodeTextToCharItems(std::u32string_view text, int preferredCharset, const CTextAttr& attr)
{
    OwnedBoxArray list(new CBoxArray);
    char32_t previous = 0;
    for (char32_t ch : text) {
        const char32_t was = previous;
        previous = ch;
        // Other programs end lines with a line feed alone, or after a carriage return.
        if (ch == U'\n') {
            if (was == U'\r')
                continue;
            ch = U'\r';
        }
        if (ch == 0 || (ch < 32 && ch != 13))
            continue;
        TextCharacter c;
        if (!UnicodeToTextCharacter(ch, preferredCharset, attr, c))
            c = { ANSI_CHARSET, '?' };
        // Single bytes of the Western set and double-byte codes of attr's set are made as the
        // pasted text of Windows programs is; the other sets' characters name their set.
        const bool asPasted
            = c.code < 0x80 || c.charset == ANSI_CHARSET || (c.code > 0xFF && c.charset == attr.m_Charset);
        list->Add(asPasted ? new CCharBox(c.code, attr) : new CCharBox(c.charset, c.code, attr));
    }
    if (list->IsEmpty())
        return nullptr;
    return list;
}
