#pragma once
// The main frame's text editor pane, for the commands that add to or read the current
// document's text (import, export) without a frame at hand. The main frame registers the pane
// when it makes it and withdraws it before it goes.

class CTextEditorDlg;

void SetTextEditorPane(CTextEditorDlg* pane);
CTextEditorDlg* GetTextEditorPane();
