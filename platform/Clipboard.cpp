/*
 * Maps clipboard format numbers to MIME types and moves their bytes through the Qt clipboard.
 * Private numbers are indexes into a table of names in this process; what other processes see is
 * the MIME type built from the name, so the numbers need not agree between them. Text is stored
 * twice, as Unicode and as raw code page bytes, and reading prefers the raw bytes when the code
 * page matches.
 */
#include "platform/Clipboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>
#include <QString>
#include <cstdio>
#include <string_view>

#include "platform/CodePage.h"

ClipboardFormats g_ClipboardFormats;

namespace {

// A private number is this base plus the index in Names(): the third name registered gets 0xC002.
// Entries are not removed, so a number stays valid while the program runs.
constexpr ClipboardFormat kFirstPrivate = 0xC000;

std::vector<std::string>& Names()
{
    // Created on first call, so registering works even during static initialisation.
    static std::vector<std::string> names;
    return names;
}

QClipboard* Board()
{
    // Without an application object there is no clipboard; callers then report failure or return
    // empty results.
    return QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr;
}

// Plain text crosses to other programs as Unicode; the program's side is multi-byte text in
// the given code page, up to its first zero byte.
QString DecodeText(const std::vector<uint8_t>& bytes, int codePage)
{
    size_t n = 0;
    while (n < bytes.size() && bytes[n])
        ++n;
    const std::string utf8 = MultiByteToUtf8(
        static_cast<unsigned>(codePage), std::string_view(reinterpret_cast<const char*>(bytes.data()), n));
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::vector<uint8_t> EncodeText(const QString& text, int codePage)
{
    const QByteArray utf8 = text.toUtf8();
    const std::string multiByte = Utf8ToMultiByte(static_cast<unsigned>(codePage),
        std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
    std::vector<uint8_t> bytes(multiByte.begin(), multiByte.end());
    // Empty text still gives one zero byte, which tells it apart from the empty vector
    // GetClipboardData returns when there is no text.
    bytes.push_back(0);
    return bytes;
}

// Our own copy of the multi-byte text: between two copies of the program the bytes travel
// as they are, so a character the code page has but Unicode does not keep survives.
QString RawTextMimeType(int codePage)
{
    // The code page is part of the type, so a reader using another code page does not find these
    // bytes and falls back to the Unicode text.
    return QStringLiteral("application/x-quorvinx-text-cp%1").arg(codePage);
}

std::vector<uint8_t> UpToFirstZero(const uint8_t* bytes, size_t size)
{
    // If there is no zero byte, find returns the end and the whole input is kept; the result is
    // terminated either way.
    const uint8_t* end = std::find(bytes, bytes + size, uint8_t { 0 });
    std::vector<uint8_t> text(bytes, end);
    text.push_back(0);
    return text;
}

} // namespace

ClipboardFormat RegisterClipboardFormat(const std::string& name)
{
    auto& names = Names();
    // Registering a name again returns its existing number, so repeated registration is harmless.
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return kFirstPrivate + static_cast<ClipboardFormat>(i);
    names.push_back(name);
    return kFirstPrivate + static_cast<ClipboardFormat>(names.size() - 1);
}

std::string ClipboardFormatName(ClipboardFormat format)
{
    // The lower bound is tested first, so the subtraction does not go below zero.
    if (format < kFirstPrivate || format - kFirstPrivate >= Names().size())
        return {};
    return Names()[format - kFirstPrivate];
}

std::string ClipboardMimeType(ClipboardFormat format)
{
    if (format == CF_TEXT)
        return "text/plain";
    std::string name = ClipboardFormatName(format);
    std::string mime = "application/x-quorvinx-";
    // Letters are lowered, digits kept, and each run of other characters becomes one dash: "My App
    // - [Text Box]" ends as my-app-text-box. The prefix already ends in a dash, so leading
    // punctuation adds none. Names that differ only in case or punctuation share one type.
    for (char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            mime += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        else if (mime.back() != '-')
            mime += '-';
    }
    while (mime.back() == '-')
        mime.pop_back();
    return mime;
}

bool SetClipboardData(const std::vector<std::pair<ClipboardFormat, std::vector<uint8_t>>>& items,
    int textCodePage, const std::u32string* plainText)
{
    QClipboard* board = Board();
    if (!board)
        return false;
    // All formats go into one object because setMimeData replaces the whole clipboard content;
    // setting them one at a time would leave only the last.
    auto* data = new QMimeData;
    for (const auto& [format, bytes] : items) {
        if (format == CF_TEXT) {
            // plainText, when given, supplies the Unicode form, so it can hold characters the code
            // page lacks. The raw copy below still comes from the item's bytes.
            data->setText(
                plainText ? QString::fromStdU32String(*plainText) : DecodeText(bytes, textCodePage));
            const std::vector<uint8_t> raw = UpToFirstZero(bytes.data(), bytes.size());
            data->setData(RawTextMimeType(textCodePage),
                QByteArray(reinterpret_cast<const char*>(raw.data()), static_cast<qsizetype>(raw.size())));
        } else {
            std::string mime = ClipboardMimeType(format);
            if (mime.empty())
                continue;
            data->setData(QString::fromStdString(mime),
                QByteArray(
                    reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
        }
    }
    // The clipboard takes ownership of data here, so it must not be deleted.
    board->setMimeData(data);
    return true;
}

bool IsClipboardFormatAvailable(ClipboardFormat format)
{
    QClipboard* board = Board();
    const QMimeData* data = board ? board->mimeData() : nullptr;
    if (!data)
        return false;
    // hasText also accepts text from other programs, which carries no raw copy.
    if (format == CF_TEXT)
        return data->hasText();
    return data->hasFormat(QString::fromStdString(ClipboardMimeType(format)));
}

std::vector<uint8_t> GetClipboardData(ClipboardFormat format, int textCodePage)
{
    QClipboard* board = Board();
    const QMimeData* data = board ? board->mimeData() : nullptr;
    if (!data)
        return {};
    if (format == CF_TEXT) {
        if (data->hasFormat(RawTextMimeType(textCodePage))) {
            const QByteArray raw = data->data(RawTextMimeType(textCodePage));
            // Cut and terminated again on reading, since the clipboard content may come from
            // another process.
            return UpToFirstZero(reinterpret_cast<const uint8_t*>(raw.constData()), static_cast<size_t>(raw.size()));
        }
        return data->hasText() ? EncodeText(data->text(), textCodePage) : std::vector<uint8_t> {};
    }
    // A type that is not on the clipboard gives an empty array, and so an empty vector.
    QByteArray b = data->data(QString::fromStdString(ClipboardMimeType(format)));
    return std::vector<uint8_t>(b.begin(), b.end());
}

bool HasClipboardTextBytes(int textCodePage)
{
    QClipboard* board = Board();
    const QMimeData* data = board ? board->mimeData() : nullptr;
    // True when GetClipboardData would return the stored bytes for this code page instead of
    // converting from Unicode.
    return data && data->hasFormat(RawTextMimeType(textCodePage));
}

std::u32string GetClipboardUnicodeText()
{
    QClipboard* board = Board();
    const QMimeData* data = board ? board->mimeData() : nullptr;
    // No code page is involved here, so characters that one could not hold are kept.
    return data && data->hasText() ? data->text().toStdU32String() : std::u32string {};
}

void RegisterPrivateClipboardFormats()
{
    auto reg = [](const char* pattern) {
        char name[96];
        // The pattern takes exactly one string. A name longer than 95 characters would be cut, and
        // two cut names could then become equal and share a number.
        std::snprintf(name, sizeof name, pattern, "Brantwell V60");
        return RegisterClipboardFormat(name);
    };
    // Numbers follow the order of these calls: with an empty table, textBoxes gets 0xC000 and
    // objMulti 0xC006. The fields of g_ClipboardFormats are assigned here, so this has to run
    // before they are used.
    g_ClipboardFormats.textBoxes = reg("%s - [TextBoxes]");
    g_ClipboardFormats.textSeg = reg("%s - [TextSeg]");
    g_ClipboardFormats.graph = reg("%s - [Graph]");
    g_ClipboardFormats.glyph = reg("%s - [Glyph]");
    g_ClipboardFormats.group = reg("%s - [Group]");
    g_ClipboardFormats.segMulti = reg("%s - [SEGMULTI]");
    g_ClipboardFormats.objMulti = reg("%s - [OBJMULTI]");
}
