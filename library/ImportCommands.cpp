#include "library/ImportCommands.h"

#include <memory>

#include "app/DocumentFile.h"
#include "app/MainFrame.h"
#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "app/ReadFailureBoxes.h"
#include "app/TextEditorPaneSlot.h"
#include "app/UndoRecords.h"
#include "library/Import.h"
#include "model/SegArray.h"
#include "platform/Commands.h"
#include "platform/MessageBox.h"
#include "resources/CommandIds.h"
#include "resources/Resource.h"
#include "text/TextEditorDlg.h"
#include "text/TextEditorPane.h"

#include <QPlainTextEdit>
#include <QStatusBar>

namespace {

void AddImportCommands(CQUORVINXView& view)
{
    view.AddExtensionCommand(ID_IMPORT_FILE, [&view](int) { OnImportFile(view); });
}

void AddBlocks(CQUORVINXView& view, CQUORVINXDoc& document, const MovableMemory& buffer)
{
    CUndoStack& undo = view.GetUndoStack();
    undo.BeginUndoStep(false);
    // The buffer came from outside: it is read no further than the block the plug-in filled,
    // whatever lengths it states.
    std::unique_ptr<CSegArray> list;
    {
        CReadFailureCollector failures;
        list = CSegArray::ReadFromMemory(buffer.Data(), buffer.Size());
        ShowReadFailures(failures);
    }
    if (list && list->GetSize() > 0) {
        document.AppendSegs(*list);
        if (undo.IsRecording())
            undo.AppendUndoItem(new CUndoAddSegs(list.release()));
        else
            list->RemoveAll();
    }
    undo.EndUndoStep();
}

// Imported text goes to the text editor pane, not onto the page: the pane comes to the front
// (also when the user had hidden it), at the new text's end, and the status bar says where the
// text went.
void ShowImportedText()
{
    CMDIMainFrame* frame = GetMainFrame();
    if (!frame)
        return;
    if (auto* pane = qobject_cast<CTextEditorPane*>(frame->TextEditorWindow())) {
        pane->ShowPane();
        if (QPlainTextEdit* edit = pane->Edit()) {
            edit->moveCursor(QTextCursor::End);
            edit->ensureCursorVisible();
        }
    }
    frame->statusBar()->showMessage(QStringLiteral("The imported text is in the Text Editor pane."));
}

} // namespace

void ApplyImport(CQUORVINXView& view, ImportResult& result)
{
    CQUORVINXDoc* document = view.GetDocument();
    if (!result.error.empty())
        ShowMessageBox("File importing...", result.error, MB_ICON_STOP);
    if (result.blocks && document)
        AddBlocks(view, *document, *result.blocks);
    result.blocks.reset();
    if (result.text) {
        // The pane is made when the first text comes: the main window makes it on this command.
        if (!GetTextEditorPane())
            SendCommandToMainWindow(ID_SHOW_TEXT_EDITOR);
        if (CTextEditorDlg* pane = GetTextEditorPane())
            pane->AppendText(result.text.get());
        result.text.reset();
        ShowImportedText();
    }
}

void OnImportFile(CQUORVINXView& view)
{
    ImportResult result;
    if (RunImportDialog(result) < 0)
        return;
    ApplyImport(view, result);
}

void RegisterImportCommands()
{
    AddViewCommandExtension(&AddImportCommands);
}
