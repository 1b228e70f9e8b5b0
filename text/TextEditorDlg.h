#pragma once
// The text editor pane's text: free notes kept beside the drawing, saved in the document file as
// its text section (text/TextSection.h). Each document owns its text, so opening one document
// never lets its notes leak into another when that one is saved; the pane shows and edits the
// text of the current document. The text
// is kept as bytes and converted only where the pane's window shows it. No Qt here.

#include <functional>
#include <map>
#include <string>
#include <string_view>

class FileStream;
class MovableMemory;

class CTextEditorDlg {
public:
    // The document a text belongs to; null stands for the text typed while no document is open.
    using DocumentKey = const void*;

    CTextEditorDlg() = default;

    // Called by the main frame before it shows the pane.
    void PrepareToShow() { }
    // Whether the pane's window exists; the main frame sets it when it makes the window.
    bool HasWindow() const { return m_bHasWindow; }
    void SetHasWindow(bool hasWindow) { m_bHasWindow = hasWindow; }

    // The document whose text the pane shows and edits.
    void SetCurrentDocument(DocumentKey document) { m_pCurrent = document; }
    DocumentKey CurrentDocument() const { return m_pCurrent; }
    // Drops the text of a closed document.
    void CloseDocument(DocumentKey document);

    const std::string& GetText() const { return GetText(m_pCurrent); }
    const std::string& GetText(DocumentKey document) const;
    // The text as an edit control keeps it: it ends at the first NUL.
    void SetText(std::string_view text) { SetText(m_pCurrent, text); }
    void SetText(DocumentKey document, std::string_view text);

    // Writes the text section of the document at the file's position: 1 when a section was
    // written, 0 when the text is empty (only the u32 0 is written) or the write failed.
    int WriteToFile(FileStream& file) const { return WriteToFile(file, m_pCurrent); }
    int WriteToFile(FileStream& file, DocumentKey document) const;
    // Reads the text section at the file's position and adds its text to the document's text;
    // 1 when a section was read, 0 when it holds no text or is damaged (ErrorText says why,
    // and the text is left as it was).
    int ReadFromFile(FileStream& file) { return ReadFromFile(file, m_pCurrent); }
    int ReadFromFile(FileStream& file, DocumentKey document);
    // Adds the NUL-terminated text of the block (imported text) to the current document's text;
    // the caller keeps the block. 0 for a null block.
    int AppendText(const MovableMemory* block);

    const std::string& ErrorText() const { return m_error; }

    // Told when a document's text changed other than through SetText (a file read, an import,
    // a closed document), so the pane's window shows the new text.
    using ChangeListener = std::function<void(DocumentKey document)>;
    void SetChangeListener(ChangeListener listener) { m_listener = std::move(listener); }

    // Adds a section's text after a text kept outside a pane, as a file read does.
    static void AppendSection(std::string& text, std::string_view section);

    // Where documents keep their own texts: the text a live document owns, or null for a key
    // that is no document. The pane reads and changes such a text in place; it keeps the text
    // of any other key (the text typed while no document is open) itself.
    using DocumentTextLookup = std::string* (*)(DocumentKey document);
    static void SetDocumentTextLookup(DocumentTextLookup lookup);

private:
    static std::string* DocumentText(DocumentKey document);
    // Adds text after the document's text, with the separator between two non-empty texts.
    void Append(DocumentKey document, std::string_view text, std::string_view separator);
    // Asks the main window to make and show the pane when it has no window yet.
    void ShowPane();

    std::map<DocumentKey, std::string> m_Texts;
    DocumentKey m_pCurrent = nullptr;
    bool m_bHasWindow = false;
    std::string m_error;
    ChangeListener m_listener;
};
