#include "output/OutputCommands.h"

#include "app/PageInfo.h"
#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "output/CarveDlg.h"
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
    // Carve Out: the page on an engraver; always available.
    view.AddExtensionCommand(ID_CARVE_OUT, [&view](int) {
        CQUORVINXDoc* document = view.GetDocument();
        if (!document)
            return;
        const CPageInfo& page = document->GetPageInfo();
        CCarveDlg dialog(&document->GetSegArray(), page.m_width, page.m_height, &view);
        dialog.DoModal();
    });
}

} // namespace

void RegisterOutputCommands()
{
    AddViewCommandExtension(&AddOutputCommands);
}
