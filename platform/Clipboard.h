#pragma once
// The clipboard with the program's private formats beside plain text. Private formats are
// registered by name and travel as MIME types of our own, so two running copies of the
// program exchange blocks, guide lines and characters.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A format identifier: 1 is plain text; registered formats count up from 0xC000.
using ClipboardFormat = unsigned int;
constexpr ClipboardFormat CF_TEXT = 1;

// Registers a private format by name; the same name always gives the same identifier.
ClipboardFormat RegisterClipboardFormat(const std::string& name);
// The registered name of a format, empty for unknown ones.
std::string ClipboardFormatName(ClipboardFormat format);
// The MIME type a format travels under.
std::string ClipboardMimeType(ClipboardFormat format);

// Replaces the clipboard's contents with the given formats at once. Plain text (CF_TEXT) is
// the document's multi-byte text in the given code page (0: ANSI Latin) and is offered as
// UTF-8 text to other programs; when plainText is given, other programs get that instead (text
// whose characters are of several sets, which no one page decodes).
bool SetClipboardData(const std::vector<std::pair<ClipboardFormat, std::vector<uint8_t>>>& items,
    int textCodePage = 0, const std::u32string* plainText = nullptr);
bool IsClipboardFormatAvailable(ClipboardFormat format);
// The data of a format; empty when absent. Plain text comes back in the code page, a character
// the page lacks as '?'.
std::vector<uint8_t> GetClipboardData(ClipboardFormat format, int textCodePage = 0);
// Whether the plain text is one of our own copies, with its multi-byte bytes in the code page.
bool HasClipboardTextBytes(int textCodePage);
// The plain text as Unicode, as other programs offer it; empty when there is none.
std::u32string GetClipboardUnicodeText();

// The program's seven private formats, registered once at start-up.
struct ClipboardFormats {
    ClipboardFormat textBoxes = 0;
    ClipboardFormat textSeg = 0;
    ClipboardFormat graph = 0;
    ClipboardFormat glyph = 0;
    ClipboardFormat group = 0;
    ClipboardFormat segMulti = 0;
    ClipboardFormat objMulti = 0;
};
extern ClipboardFormats g_ClipboardFormats;
void RegisterPrivateClipboardFormats();
