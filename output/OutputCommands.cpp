#include "output/OutputCommands.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QMenuBar>
#include <QVBoxLayout>

#include "app/MainFrame.h"
#include "app/PageInfo.h"
#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "output/CarveDlg.h"
#include "output/CutBar.h"
#include "output/CutFrame.h"
#include "output/CutView.h"
#include "output/PrintDlg.h"
#include "platform/DialogRunner.h"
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

// Show whole page: the page as it will be cut, in a cut view of its own over the document;
// the design window is left as it was, and Close ends the preview.
void ShowWholePage(CQUORVINXView& view)
{
    CQUORVINXDoc* document = view.GetDocument();
    if (!document)
        return;
    QDialog window(GetMainFrame());
    window.setObjectName("ShowWholePage");
    window.setWindowTitle("Show whole page");
    auto* layout = new QVBoxLayout(&window);
    auto* page = new CCUTView(&window);
    page->SetSourceDocument(document);
    layout->addWidget(page, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &window);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    layout->addWidget(buttons);
    const QWidget* main = GetMainFrame();
    window.resize(main ? main->size() * 0.8 : QSize(800, 600));
    // The first zoom fits the page into the view's size, so the size is settled first.
    layout->activate();
    page->OnInitialUpdate();
    RunModalDialog(window);
}

void AddOutputCommands(CQUORVINXView& view)
{
    view.AddExtensionCommand(ID_FILE_PRINT_PREVIEW, [&view](int) { ShowWholePage(view); });
    // Quick print goes through the same print dialog: the placement on the paper is chosen
    // there.
    view.AddExtensionCommand(ID_FILE_PRINT_DIRECT, [&view](int) {
        CPrintOutDlg dialog(&view);
        dialog.DoModal();
    });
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
