/*
 * Holds one pointer to the pane, null until one is set.
 */
#include "app/TextEditorPaneSlot.h"

namespace {

CTextEditorDlg* g_textEditorPane = nullptr;

} // namespace

void SetTextEditorPane(CTextEditorDlg* pane)
{
    g_textEditorPane = pane;
}

CTextEditorDlg* GetTextEditorPane()
{
    return g_textEditorPane;
}
