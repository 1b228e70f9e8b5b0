// Throwaway window of the text editor pane until the pane's own window lands.
#include "app/MainFrame.h"

#include <QPlainTextEdit>

QWidget* CreateTextEditorPaneWindow(CTextEditorDlg*, QWidget* parent)
{
    auto* window = new QPlainTextEdit(parent);
    window->setWindowFlags(Qt::Tool);
    window->setObjectName("223");
    return window;
}
