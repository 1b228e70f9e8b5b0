#pragma once
// The text editor pane's window: a tool window with one multi-line edit control showing the
// text of the current document, kept in a CTextEditorDlg. The texts stay in the document's
// multi-byte code page; they are turned into Unicode only here, where the control shows them.
// Every edit goes straight back to the current document's text; a text that changes behind the
// window (a document read, an import) is shown at once.
//
// The main frame owns the texts for the whole run, makes the window the first time it is
// asked for (command 40067) and then only shows and hides it.

#include <QRect>
#include <QWidget>

#include "platform/CodePage.h"
#include "text/TextEditorDlg.h"

class QPlainTextEdit;

class CTextEditorPane : public QWidget {
    Q_OBJECT
public:
    // Height of the band along the bottom of the main window where the pane first stands.
    static constexpr int DefaultHeight = 100;

    // A tool window of the parent, hidden; it shows and edits the texts' current document and
    // tells the texts that their window exists.
    CTextEditorPane(CTextEditorDlg& texts, QWidget* parent);
    ~CTextEditorPane() override;

    CTextEditorDlg& Texts() const { return m_texts; }
    QPlainTextEdit* Edit() const { return m_pEdit; }

    // Shows the text of the document (null: the text typed while no document is open).
    void SetCurrentDocument(CTextEditorDlg::DocumentKey document);
    // The code page of the texts (the program's multi-byte page unless told otherwise).
    void SetCodePage(unsigned codePage);
    unsigned CodePage() const { return m_codePage; }

    // Places the window (global coordinates).
    void Place(const QRect& rect);
    // Where the pane first stands: the bottom band of the main window's client area (global
    // coordinates), DefaultHeight pixels high.
    static QRect DefaultPlace(const QRect& mainClientArea);
    // Shows or hides the window; Toggle does the other of what it does now. Returns whether the
    // window is shown afterwards.
    void ShowPane();
    void HidePane();
    bool Toggle();

    // The control's selection onto the clipboard (a text block pastes it).
    void CopySelection();

    // A double click on the caption: a pane of normal size shrinks to a small box at the same
    // top-left corner; a shrunk one goes back to where it was.
    void OnNcLButtonDblClk();
    bool IsCollapsed() const { return m_bCollapsed; }
    QWidget* Caption() const { return m_pCaption; }

    // The current document's text as the control shows it, and the other way round: CR LF
    // between lines in the texts, line feeds in the control.
    static QString ToControlText(unsigned codePage, const std::string& text);
    static std::string FromControlText(unsigned codePage, const QString& text);

private:
    // Shows the current document's text.
    void Reload();
    // The control's text became the current document's text.
    void OnEditChange();

    CTextEditorDlg& m_texts;
    CTextEditorDlg::DocumentKey m_shown = nullptr;
    unsigned m_codePage = CP_ACP;
    QPlainTextEdit* m_pEdit = nullptr;
    QWidget* m_pCaption = nullptr;
    QWidget* m_pSizeGrip = nullptr;
    // The window's place before it was shrunk.
    QRect m_restoreRect;
    bool m_bCollapsed = false;
    // Set while the control is filled from the texts, so that filling is no edit.
    bool m_bLoading = false;
};
