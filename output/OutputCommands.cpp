#include "output/OutputCommands.h"

#include <QMenuBar>

#include "app/MainFrame.h"
#include "app/PageInfo.h"
#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "output/CarveDlg.h"
#include "output/CutBar.h"
#include "output/CutFrame.h"
#include "output/CutView.h"
#include "output/PrintDlg.h"
#include "resources/CommandIds.h"

namespace {

void OpenCutWindow(CQUORVINXView& view)
{
    view.m_pTextAttr = nullptr;
    auto* frame = new CCutFrame(&view);
    frame->setWindowFlag(Qt::Window);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    if (!frame->OnCreate()) {
        delete frame;
        return;
    }
    CCUTView* client = frame->CreateClient();
    // The main window is out of sight while the cut window is open, so this view stays the
    // one the job comes from.
    client->SetSourceDocument(view.GetDocument());
    // Its commands are the bars' buttons; the window goes without its menu.
    frame->menuBar()->hide();
    frame->Open(GetMainFrame());
    // Built once the window has its size, so that the first zoom fits the job and the paper.
    client->OnInitialUpdate();
    // Enter cuts, as the bar's default button.
    if (CCutBar* bar = frame->GetCutBar())
        bar->FocusCut();
}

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
    // Cutout: the cut window on this view's document; the main window stays hidden until it
    // closes.
    view.AddExtensionCommand(ID_CUTOUT, [&view](int) { OpenCutWindow(view); });
}

} // namespace

void RegisterOutputCommands()
{
    AddViewCommandExtension(&AddOutputCommands);
}
