// The Text block's clipboard, its fonts and colours, and its property page.
//
// Selected characters travel as the private character list (whole item records, sizes on the
// page) beside plain text. The private list can come from any program on the desktop, so a
// paste takes it only when every record in it is whole; a damaged list pastes nothing.

#include "text/TextSeg.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "model/DesignView.h"
#include "model/Helpers.h"
#include "platform/ByteIO.h"
#include "platform/Clipboard.h"
#include "platform/CodePage.h"
#include "platform/CommandRouter.h"
#include "platform/InputState.h"
#include "platform/MovableMemory.h"
#include "resources/Resource.h"
#include "text/Box.h"
#include "text/CharBox.h"
#include "text/Language.h"
#include "text/TextAttr.h"
#include "text/TextEditorPane.h"
#include "text/TextLayout.h"
#include "text/TextSegTimer.h"
#include "text/TextToCharItems.h"
#include "text/TextUndoRecords.h"

namespace {

CCharBox* AsChar(CBox* item)
{
    return item && item->IsCharBox() ? static_cast<CCharBox*>(item) : nullptr;
}

// Plain text of the program is multi-byte text in the code page of the default text
// attributes' character set; the GB2312 symbol rows are GB2312 text.
int PlainTextCodePage()
{
    const int charset = g_DefaultTextAttr.m_Charset;
    return static_cast<int>(
        CodePageFromCharset(charset == kGbSymbolCharset ? int { GB2312_CHARSET } : charset));
}

// The characters as Unicode, each decoded in its own set's page; they end at a zero code as
// the plain bytes do, and a code its page lacks shows as the replacement character.
std::u32string UnicodeText(const CBoxArray& items)
{
    std::u32string text;
    for (int i = 0; i < items.GetSize(); ++i) {
        const CCharBox* item = AsChar(items.GetAt(i));
        if (!item)
            continue;
        if (item->m_Code == 0)
            break;
        const int charset = item->GetCharset();
        const unsigned page
            = CodePageFromCharset(charset == kGbSymbolCharset ? int { GB2312_CHARSET } : charset);
        const char32_t ch
            = item->m_Code < 0x80 ? char32_t { item->m_Code } : CharCodeToUnicode(page, item->m_Code);
        text += ch ? ch : U'\uFFFD';
    }
    return text;
}

// Whether a character list blob is whole: its total length lies within the data and ends with
// the end byte, and records the item reader takes fill the space between header and end byte
// exactly. Every step moves forward by a record's own length, checked against what is left.
bool IsWholeBoxBlob(const std::vector<uint8_t>& blob)
{
    if (blob.size() < kBoxBlobHeader + 1 || blob[0] != kBoxBlobStart)
        return false;
    const uint32_t total = LoadU32(blob.data() + 1);
    if (total <= kBoxBlobHeader + 1 || total > blob.size() || blob[total - 1] != kBoxBlobEnd)
        return false;
    const size_t recordsEnd = total - 1;
    size_t offset = kBoxBlobHeader;
    while (offset < recordsEnd) {
        const size_t left = recordsEnd - offset;
        if (left < kBoxRecordHeader)
            return false;
        const uint32_t length = LoadU32(blob.data() + offset + 1);
        if (length < kBoxRecordHeader || length > left
            || !CBox::CreateFromRecord(blob.data() + offset, length))
            return false;
        offset += length;
    }
    return true;
}

// Puts the characters' page sizes back into block units: the inverse of the block matrix.
void ScaleToBlock(CBoxArray& items, const CMatrix& matrix)
{
    if (matrix.IsIdentity() || !matrix.IsInvertible())
        return;
    const std::unique_ptr<CMatrix> inverse(matrix.Inverse());
    if (inverse)
        ScaleBoxSizes(items, *inverse);
}

} // namespace

void ScaleBoxSizes(CBoxArray& items, const CMatrix& matrix)
{
    if (matrix.IsIdentity())
        return;
    FloatPoint origin { 0, 0 };
    matrix.TransformPoint(origin);
    const auto length = [&](FloatPoint p) {
        matrix.TransformPoint(p);
        return static_cast<float>(std::hypot(p.x - origin.x, p.y - origin.y));
    };
    for (int i = 0; i < items.GetSize(); ++i) {
        CCharBox* item = AsChar(items.GetAt(i));
        if (!item)
            continue;
        const float width = length({ item->m_Width, 0 });
        const float height = length({ 0, item->m_Height });
        item->m_Width = width;
        item->m_Height = height;
    }
}

void AppendBoxText(std::string& text, const CBoxArray& items)
{
    // The text grows as long as the selection is: a fixed buffer would overflow or cut it.
    for (int i = 0; i < items.GetSize(); ++i) {
        const CCharBox* item = AsChar(items.GetAt(i));
        if (!item)
            continue;
        if (item->m_Code >> 8)
            text.push_back(static_cast<char>(item->m_Code >> 8));
        text.push_back(static_cast<char>(item->m_Code & 0xFF));
    }
}

OwnedBoxArray ReadClipboardCharacters()
{
    if (g_ClipboardFormats.textBoxes != 0 && IsClipboardFormatAvailable(g_ClipboardFormats.textBoxes)) {
        const std::vector<uint8_t> blob = GetClipboardData(g_ClipboardFormats.textBoxes);
        if (!IsWholeBoxBlob(blob))
            return nullptr;
        return CBoxArray::ReadFromMemory(blob.data(), blob.size());
    }
    if (!IsClipboardFormatAvailable(CF_TEXT))
        return nullptr;
    // Text of other programs comes as Unicode: each character goes in a set that has it, so a
    // letter the page lacks (a German umlaut beside Chinese) is kept, not turned into '?'.
    if (!HasClipboardTextBytes(PlainTextCodePage()))
        return UnicodeTextToCharItems(GetClipboardUnicodeText(), GetKeyboardCharset(), g_DefaultTextAttr);
    // Our own copy: the page's bytes as they were copied.
    std::vector<uint8_t> text = GetClipboardData(CF_TEXT, PlainTextCodePage());
    // Other programs end lines with a line feed alone, which the conversion would drop as a
    // control code: it becomes our line end. After a carriage return it is dropped as before.
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            text[i] = '\r';
    return TextToCharItems(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

// ---- Clipboard ----

bool CTextSeg::CopyToClipboard()
{
    OwnedBoxArray copy = CopySelection();
    if (!copy)
        return false;
    // The copies are not selected wherever they are pasted.
    for (int i = 0; i < copy->GetSize(); ++i) {
        if (CCharBox* item = AsChar(copy->GetAt(i)))
            item->m_Attr = static_cast<uint16_t>(item->m_Attr & ~(CHAR_SELECTED | CHAR_PENDING_REDRAW));
    }
    std::vector<std::pair<ClipboardFormat, std::vector<uint8_t>>> items;
    std::string text;
    AppendBoxText(text, *copy);
    // A zero code would end the plain text there.
    text.resize(std::min(text.find('\0'), text.size()));
    if (!text.empty()) {
        std::vector<uint8_t> bytes(text.begin(), text.end());
        bytes.push_back(0);
        items.emplace_back(CF_TEXT, std::move(bytes));
    }
    ScaleBoxSizes(*copy, m_matrix);
    copy->AppendClipboardItem(items);
    // Other programs read each character in its own set: a Western letter among Chinese ones
    // would not decode in the page of the bytes.
    const std::u32string plainText = UnicodeText(*copy);
    return SetClipboardData(items, PlainTextCodePage(), &plainText);
}

bool CTextSeg::PasteFromClipboard(CDesignViewServices* view)
{
    if (!QGuiApplication::instance())
        return false;
    if (OwnedBoxArray items = ReadClipboardCharacters())
        PasteItems(view, *items);
    return true;
}

void CTextSeg::PasteItems(CDesignViewServices* view, CBoxArray& items)
{
    if (items.IsEmpty())
        return;
    for (int i = 0; i < items.GetSize(); ++i) {
        if (CCharBox* item = AsChar(items.GetAt(i)))
            item->m_Attr = static_cast<uint16_t>(item->m_Attr & ~(CHAR_SELECTED | CHAR_PENDING_REDRAW));
    }
    ScaleToBlock(items, m_matrix);
    const bool recording = view && view->IsUndoRecording();
    // Undone last: the caret goes back where it stood.
    if (recording)
        view->GetUndoStack().AppendUndoItem(new CUndoTextSelection(this));
    int first = -1;
    for (int i = 0; i < items.GetSize(); ++i) {
        CBox* item = items.GetAt(i);
        const int index = InsertBoxAtCaret(item);
        m_caretSide = 0;
        if (first < 0)
            first = index;
        // An insert record per item: Undo takes each out again, newest first.
        if (recording)
            view->GetUndoStack().AppendUndoItem(new CUndoInsertChar(this, item));
    }
    items.RemoveAll();
    // From the character before the first pasted one, or earlier when typing left an earlier
    // change pending.
    int from = std::max(first - 1, 0);
    if (m_relayoutAnchor >= 0)
        from = std::min(from, m_relayoutAnchor);
    // Placed now: a relayout the typing left pending has nothing left to do.
    GetViewTimers().KillTimer(view, kRelayoutTimerId);
    Relayout(view, from);
    m_relayoutAnchor = -1;
    RecalcBounds();
    InvalidateOnView(view, false);
}

// ---- Fonts ----

void CTextSeg::ReplaceFont(uint16_t oldCode, uint16_t oldIndex, uint16_t newCode, uint16_t newIndex)
{
    CDesignViewServices* view = GetActiveDesignViewServices();
    const bool recording = view && view->IsUndoRecording();
    for (int i = 0; i < m_boxes.GetSize(); ++i) {
        CCharBox* item = AsChar(m_boxes.GetAt(i));
        if (!item || (item->m_Flags & BOX_FONT_CODE_MASK) != oldCode || item->m_FontId != oldIndex)
            continue;
        if (recording)
            view->GetUndoStack().AppendUndoItem(new CUndoCharAttr(this, item, true));
        item->m_Flags
            = static_cast<uint16_t>((item->m_Flags & ~BOX_FONT_CODE_MASK) | (newCode & BOX_FONT_CODE_MASK));
        item->m_FontId = newIndex;
        item->DeleteCachedOutline();
    }
}

void CTextSeg::CollectFonts(const MovableMemory* fontTable, std::vector<std::string>& missing)
{
    if (!fontTable || fontTable->Size() < 4)
        return;
    // The table comes from a document file: every entry and name must lie inside it.
    const uint8_t* table = fontTable->Data();
    const size_t size = fontTable->Size();
    constexpr size_t kEntrySize = 14;
    const size_t entries = std::min<size_t>(LoadU32(table) / kEntrySize, (size - 4) / kEntrySize);
    // The name of font `index` of the entry for (charset, fontType); empty when there is none.
    const auto nameOf = [&](int charset, int fontType, int index, bool& found) {
        found = false;
        for (size_t e = 0; e < entries; ++e) {
            const uint8_t* entry = table + 4 + e * kEntrySize;
            if (entry[4] != charset || entry[5] != fontType)
                continue;
            const uint64_t width = LoadU32(entry + 6);
            const uint64_t at = uint64_t { LoadU32(entry + 10) } + uint64_t(index) * width;
            if (width == 0 || at + width > size)
                return std::string {};
            found = true;
            const char* name = reinterpret_cast<const char*>(table + at);
            return std::string(name, std::find(name, name + width, '\0'));
        }
        return std::string {};
    };

    int lastCharset = -1, lastType = -1, lastIndex = -1, lastResult = -1;
    std::string lastName;
    bool lastFound = false;
    for (int i = 0; i < m_boxes.GetSize(); ++i) {
        CCharBox* item = AsChar(m_boxes.GetAt(i));
        if (!item)
            continue;
        const int charset = item->GetCharset();
        const int fontType = item->GetFontType();
        const int index = item->m_FontId;
        if (charset != lastCharset || fontType != lastType || index != lastIndex) {
            lastCharset = charset;
            lastType = fontType;
            lastIndex = index;
            lastName = nameOf(charset, fontType, index, lastFound);
            const int slot = g_Language.GetLanguageIndex(charset);
            lastResult
                = lastFound && slot >= 0 ? g_Language.FindFontIndexOfLanguage(slot, fontType, lastName) : -1;
        }
        if (lastResult >= 0) {
            item->m_FontId = static_cast<uint16_t>(lastResult);
            continue;
        }
        // A character whose set and type the table does not name has no name to look for.
        if (!lastFound)
            continue;
        char line[128];
        std::snprintf(
            line, sizeof line, "%-40s  -[%d,%d,%d] -{0,0}", lastName.c_str(), charset, fontType, index);
        if (std::find(missing.begin(), missing.end(), line) == missing.end())
            missing.emplace_back(line);
    }
}

// ---- Colours ----

void CTextSeg::SetBoxColor(CDesignViewServices* view, int from, int to, uint32_t color, bool redraw)
{
    CDesignViewServices* recorder = view ? view : GetActiveDesignViewServices();
    const bool recording = recorder && recorder->IsUndoRecording();
    const int last = std::min(to, m_boxes.GetSize() - 1);
    for (int i = std::max(from, 0); i <= last; ++i) {
        CCharBox* item = AsChar(m_boxes.GetAt(i));
        if (!item || item->m_Color == color)
            continue;
        if (recording)
            recorder->GetUndoStack().AppendUndoItem(new CUndoCharColor(this, item));
        item->m_Color = color;
        if (redraw)
            InvalidateBox(view, item);
    }
}

void CTextSeg::SetColor(CDesignViewServices* view, uint32_t color, bool redraw)
{
    SetBoxColor(view, 0, m_boxes.GetSize(), color, redraw);
}

void CTextSeg::RegisterColor(std::vector<std::string>& colors)
{
    for (int i = 0; i < m_boxes.GetSize(); ++i) {
        const CCharBox* item = AsChar(m_boxes.GetAt(i));
        if (item && item->m_Code != 13 && item->m_Code != ' ')
            RegisterColorValue(colors, item->m_Color);
    }
}

// ---- Property page: the layout's ----

int CTextSeg::GetPropertyPageId()
{
    return m_pLayout ? m_pLayout->GetPropertyPageId() : CSeg::GetPropertyPageId();
}

void CTextSeg::SetPropertyTitle(CPropertyHost* window)
{
    if (m_pLayout)
        m_pLayout->SetPropertyTitle(window);
}

bool CTextSeg::CreatePropertyPage(CPropertyHost* window)
{
    return m_pLayout && m_pLayout->CreatePropertyPage(window);
}

void CTextSeg::FillPropertyPage(CPropertyHost* window)
{
    if (m_pLayout)
        m_pLayout->ShowProperties(window);
}

bool CTextSeg::ApplyPropertyPage(CPropertyHost* window)
{
    if (!m_pLayout)
        return false;
    CDesignViewServices* view = GetActiveDesignViewServices();
    // The layout as it was, rebuilt from its record, for Undo to put back.
    std::unique_ptr<CTextLayout> previous;
    if (view && view->IsUndoRecording()) {
        MemoryHandle record;
        const uint32_t length = m_pLayout->WriteRecord(record);
        if (length > 0 && record)
            previous = CTextLayout::CreateLayoutFromRecord(record->Data(), length);
    }
    const bool taken = m_pLayout->ReadProperties(window);
    if (taken && previous)
        view->GetUndoStack().AppendUndoItem(new CUndoTextLayout(this, std::move(previous)));
    Relayout(view, 0);
    return taken;
}

// ---- Double click in text mode ----

bool CTextSeg::OnLButtonDblClk(CDesignViewServices* view, uint32_t flags, float, float)
{
    if (m_editMode != SEG_MODE_TEXT)
        return false;
    if ((flags & MK_CONTROL) && !(flags & MK_SHIFT)) {
        // The text editor pane's selection comes in as pasted text.
        if (QApplication::instance()) {
            for (QWidget* widget : QApplication::allWidgets()) {
                if (auto* pane = qobject_cast<CTextEditorPane*>(widget)) {
                    pane->CopySelection();
                    break;
                }
            }
        }
        return PasteFromClipboard(view);
    }
    // The main window shows or hides the text editor pane.
    CommandRouter::Instance().Post(nullptr, ID_SHOW_TEXT_EDITOR);
    return false;
}
