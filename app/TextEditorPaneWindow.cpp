/*
 * Builds the pane's window and opens it on the pane's current document.
 */
#include "app/MainFrame.h"
#include "text/TextEditorPane.h"

QWidget* CreateTextEditorPaneWindow(CTextEditorDlg* pane, QWidget* parent)
{
    auto* window = new CTextEditorPane(*pane, parent);
    window->SetCurrentDocument(pane->CurrentDocument());
    return window;
}
