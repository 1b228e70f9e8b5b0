/*
 * Keeps the notes text of each document and joins text from files and imports onto it. Every
 * access first asks the installed lookup for a string the document owns, and falls back to the
 * pane's own map when there is none. ReadFromFile and AppendText cut their input at the first NUL
 * and pass it to Append, which changes the text and tells the listener; then they ask for the pane
 * to be shown.
 */
#include "text/TextEditorDlg.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/ByteIO.h"
#include "platform/Commands.h"
#include "platform/FileStream.h"
#include "platform/MovableMemory.h"
#include "resources/Resource.h"
#include "text/TextSection.h"

namespace {

// What a document file read puts between the text already there and the section's text.
constexpr std::string_view SectionSeparator = "\r\r";
// What an import puts between the text already there and the imported text.
constexpr std::string_view ImportSeparator = "\r\n";

// Returns a view into the caller's bytes, so those must outlive the result.
std::string_view UpToNul(std::string_view text)
{
    size_t nul = text.find('\0');
    return nul == std::string_view::npos ? text : text.substr(0, nul);
}

// GetText returns a reference, so a document without text needs a lasting object to refer to.
const std::string EmptyText;

// Shared by all panes; while null, every text lives in the pane's map.
CTextEditorDlg::DocumentTextLookup g_documentTexts = nullptr;

void AppendAfter(std::string& current, std::string_view text, std::string_view separator)
{
    // Empty text adds no separator either. The text must not be a view into current, because the
    // append may move current's buffer.
    if (text.empty())
        return;
    // A separator before the first text would grow the text by one line at every open and
    // save.
    if (!current.empty())
        current.append(separator);
    current.append(text);
}

} // namespace

void CTextEditorDlg::CloseDocument(DocumentKey document)
{
    // Keys are addresses, so an entry left behind could turn up under a later document at the same
    // address.
    m_Texts.erase(document);
    if (m_pCurrent == document)
        m_pCurrent = nullptr;
    if (m_listener)
        m_listener(document);
}

void CTextEditorDlg::SetDocumentTextLookup(DocumentTextLookup lookup)
{
    g_documentTexts = lookup;
}

std::string* CTextEditorDlg::DocumentText(DocumentKey document)
{
    return document && g_documentTexts ? g_documentTexts(document) : nullptr;
}

const std::string& CTextEditorDlg::GetText(DocumentKey document) const
{
    if (const std::string* owned = DocumentText(document))
        return *owned;
    auto it = m_Texts.find(document);
    return it == m_Texts.end() ? EmptyText : it->second;
}

void CTextEditorDlg::SetText(DocumentKey document, std::string_view text)
{
    text = UpToNul(text);
    if (std::string* owned = DocumentText(document))
        owned->assign(text);
    else if (text.empty())
        m_Texts.erase(document);
    else
        m_Texts[document] = std::string(text);
}

int CTextEditorDlg::WriteToFile(FileStream& file, DocumentKey document) const
{
    return WriteTextSection(file, GetText(document));
}

void CTextEditorDlg::AppendSection(std::string& text, std::string_view section)
{
    AppendAfter(text, UpToNul(section), SectionSeparator);
}

int CTextEditorDlg::ReadFromFile(FileStream& file, DocumentKey document)
{
    m_error.clear();
    // Lengths are checked against the file first, so a refused section leaves the file's own
    // state alone for the caller's further reads.
    auto available = [&file] {
        uint64_t position = file.Position();
        // Yields 0 for a position past the end, where the unsigned subtraction would wrap to a
        // huge number.
        return file.Length() > position ? file.Length() - position : 0;
    };
    uint8_t lengthBytes[4];
    if (available() < sizeof lengthBytes || !file.ReadExact(lengthBytes, sizeof lengthBytes)) {
        m_error = "The text section is cut short before its length.";
        return 0;
    }
    uint32_t n = LoadU32(lengthBytes);
    // A length of 0 is a valid section without text: the result is 0 but the error stays empty,
    // which tells it from damage.
    if (n == 0)
        return 0;
    // Checked before the buffer is made, so a damaged length cannot cause a huge allocation.
    if (n > available()) {
        m_error = "The text section's length runs past the end of the file.";
        return 0;
    }
    std::vector<char> bytes(n);
    if (!file.ReadExact(bytes.data(), n)) {
        m_error = "The text section cannot be read.";
        return 0;
    }
    std::string_view section(bytes.data(), bytes.size());
    // The section's length counts the NUL: length 3 can hold "ab" and its NUL, and "ab" is added.
    if (section.find('\0') == std::string_view::npos) {
        m_error = "The text section's text does not end within the section.";
        return 0;
    }
    Append(document, UpToNul(section), SectionSeparator);
    ShowPane();
    return 1;
}

int CTextEditorDlg::AppendText(const MovableMemory* block)
{
    if (!block)
        return 0;
    // The view is bounded by the block's size, so a block without a NUL is taken up to its end.
    std::string_view text(reinterpret_cast<const char*>(block->Data()), block->Size());
    Append(m_pCurrent, UpToNul(text), ImportSeparator);
    ShowPane();
    return 1;
}

void CTextEditorDlg::Append(DocumentKey document, std::string_view text, std::string_view separator)
{
    // Returns before m_Texts[document] below could create an empty entry, and without calling the
    // listener.
    if (text.empty())
        return;
    std::string* owned = DocumentText(document);
    AppendAfter(owned ? *owned : m_Texts[document], text, separator);
    if (m_listener)
        m_listener(document);
}

void CTextEditorDlg::ShowPane()
{
    // The flag is set by the main frame, so the command is sent again on each call until that
    // happens.
    if (!m_bHasWindow)
        SendCommandToMainWindow(ID_SHOW_TEXT_EDITOR);
}
