/*
 * Connects the Export command to the design views and carries it out. RegisterExportCommands
 * installs a hook that adds the command to a view, and the command calls OnFileExport. That asks
 * for a name, through the replaceable asker or else the save dialog, exports the view's document
 * and remembers the folder for next time.
 */
#include "library/ExportCommands.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>

#include <filesystem>

#include "app/DocumentFile.h"
#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "app/TextEditorPaneSlot.h"
#include "library/Export.h"
#include "platform/DialogRunner.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "resources/CommandIds.h"
#include "text/TextEditorDlg.h"

namespace {

// Empty until SetExportFileAsker fills it; an empty one tests false, which selects the save
// dialog.
ExportFileAsker& Asker()
{
    static ExportFileAsker asker;
    return asker;
}

std::string AskWithDialog(const std::string& folder)
{
    QFileDialog dialog(QApplication::activeWindow(), QStringLiteral("File exporting..."),
        QString::fromStdString(folder),
        QStringLiteral("TextFiles(*.TXT *.txt);;PLT File(*.plt *.PLT);;Illustrator 88,3.0(*.EPS *.eps)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("TXT"));
    if (RunModalDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first().toStdString();
}

void AddExportCommands(CQUORVINXView& view)
{
    // The view is captured by reference, so the command must not outlive it.
    view.AddExtensionCommand(ID_EXPORT_FILE, [&view](int) { OnFileExport(view); });
}

} // namespace

ExportFileAsker SetExportFileAsker(ExportFileAsker asker)
{
    // The old asker is moved out before being overwritten, so a caller can hand it back later to
    // restore it.
    ExportFileAsker previous = std::move(Asker());
    Asker() = std::move(asker);
    return previous;
}

int OnFileExport(CQUORVINXView& view)
{
    CQUORVINXDoc* document = view.GetDocument();
    if (!document)
        return -1;
    std::string folder = g_Profile.GetString("SystemParam", "FilePath");
    // The remembered folder may have been removed since, in which case the home folder is offered.
    if (folder.empty() || !std::filesystem::is_directory(folder))
        folder = QDir::homePath().toStdString();
    const std::string path = Asker() ? Asker()(folder) : AskWithDialog(folder);
    if (path.empty())
        return -1;

    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    std::string paneText;
    if (CTextEditorDlg* pane = GetTextEditorPane())
        paneText = pane->GetText();
    const ExportOutcome outcome = ExportDocument(path, document->GetSegArray(), paneText);
    // The folder is remembered whatever the outcome, a failed export included.
    g_Profile.WriteString("SystemParam", "FilePath", std::filesystem::path(path).parent_path().string());
    // Qt stacks override cursors, so this must match the one set above; it comes before the
    // message box so that the box shows a normal cursor.
    QGuiApplication::restoreOverrideCursor();
    // A file that could not be written is said so, not passed over as done.
    if (outcome.result == ExportResult::Failed)
        ShowMessageBox("File exporting...", outcome.error, MB_ICON_STOP);
    return 1;
}

void RegisterExportCommands()
{
    AddViewCommandExtension(&AddExportCommands);
}
