#include "output/OutputCommands.h"

#include "app/QUORVINXView.h"
#include "output/PrintDlg.h"
#include "resources/CommandIds.h"

namespace {

void AddOutputCommands(CQUORVINXView& view)
{
    // Print out: the print dialog on this view's document.
    view.AddExtensionCommand(ID_FILE_PRINT, [&view](int) {
        CPrintOutDlg dialog(&view);
        dialog.DoModal();
    });
}

} // namespace

void RegisterOutputCommands()
{
    AddViewCommandExtension(&AddOutputCommands);
}
