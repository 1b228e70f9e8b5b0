#include "app/QUORVINXFrame.h"

#include <QAction>
#include <QMenu>

#include <QCloseEvent>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include "app/MainFrame.h"
#include "app/PaletteBar.h"
#include "app/PaletteSettingDlg.h"
#include "app/QUORVINXApp.h"
#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "platform/CommandUi.h"
#include "platform/DialogRunner.h"
#include "resources/CommandIds.h"
#include "resources/Resource.h"

CDocumentTarget::CDocumentTarget(CQUORVINXFrame* frame)
{
    OnCommand(ID_FILE_SAVE, [frame](int) {
        if (CQUORVINXApp* app = AfxGetApp())
            app->DoSave(frame, false);
    });
    OnCommand(ID_FILE_SAVE_AS, [frame](int) {
        if (CQUORVINXApp* app = AfxGetApp())
            app->DoSave(frame, true);
    });
    OnCommand(ID_FILE_CLOSE, [frame](int) {
        if (CQUORVINXApp* app = AfxGetApp())
            app->CloseDocument(frame);
    });
}

CQUORVINXFrame::CQUORVINXFrame(std::unique_ptr<CQUORVINXDoc> document, QWidget* parent)
    : QMdiSubWindow(parent)
    , m_pDocument(std::move(document))
    , m_docTarget(this)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_pView = new CQUORVINXView(m_pDocument.get(), this);
    setWidget(m_pView);
    // Without an icon of its own the window would show the toolkit's logo. It opens maximised
    // once it is in the document area: a state set before that leaves it at normal size with
    // the maximised window's buttons in the menu bar.
    setWindowIcon(LoadCommandIcon(IDR_MAINFRAME));
    // The window menu's actions carry the toolkit's own keys (Close is Ctrl+W here), which
    // would make the program's accelerators of the same keys ambiguous: every other press
    // would go to the window menu. The accelerator table holds.
    if (QMenu* menu = systemMenu())
        for (QAction* action : menu->actions())
            action->setShortcuts({});
    OnCommand(ID_PALETTE_SETTING, [this](int) { OnPaletteSetting(); });
    m_pView->OnInitialUpdate();
}

CQUORVINXFrame::~CQUORVINXFrame()
{
    // The view may still speak to its document while it goes, so it goes first.
    setWidget(nullptr);
    delete m_pView;
    m_pView = nullptr;
    if (CQUORVINXApp* app = AfxGetApp())
        app->FrameDestroyed(this);
}

std::unique_ptr<CQUORVINXDoc> CQUORVINXFrame::TakeDocument()
{
    setWidget(nullptr);
    delete m_pView;
    m_pView = nullptr;
    return std::move(m_pDocument);
}

void CQUORVINXFrame::SetPathName(const std::string& path)
{
    m_path = path;
    SetTitle(QFileInfo(QString::fromStdString(path)).fileName());
}

void CQUORVINXFrame::SetTitle(const QString& title)
{
    m_title = title;
    setWindowTitle(title);
}

void CQUORVINXFrame::OnPaletteSetting()
{
    CPaletteSettingDlg dialog(this, g_MakerMode != 0);
    if (RunModalDialog(dialog) == QDialog::Accepted) {
        if (CMDIMainFrame* frame = GetMainFrame())
            frame->PaletteBar().FillFromPalette();
    }
}

void CQUORVINXFrame::closeEvent(QCloseEvent* event)
{
    // The window's close box closes the document as File Close does, once this event is over.
    event->ignore();
    QPointer<CQUORVINXFrame> self(this);
    QTimer::singleShot(0, [self] {
        if (self && AfxGetApp())
            AfxGetApp()->CloseDocument(self);
    });
}
