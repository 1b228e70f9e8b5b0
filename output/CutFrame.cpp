#include "output/CutFrame.h"

#include <QCloseEvent>

#include "output/CutView.h"

CCutFrame::CCutFrame(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("CutOut"));
}

CCutFrame::~CCutFrame()
{
    // The view, a child, is destroyed after this frame's own part.
    if (m_view)
        m_view->DetachFrame();
    if (m_mainWindow)
        m_mainWindow->show();
}

void CCutFrame::Open(QWidget* mainWindow)
{
    m_mainWindow = mainWindow;
    showMaximized();
    if (m_mainWindow)
        m_mainWindow->hide();
}

void CCutFrame::closeEvent(QCloseEvent* event)
{
    if (m_mainWindow)
        m_mainWindow->show();
    QMainWindow::closeEvent(event);
}

CCUTView* CCutFrame::CreateClient()
{
    // The view finds this frame through its parent when it is made.
    auto* view = new CCUTView(this);
    setCentralWidget(view);
    return view;
}

void CCutFrame::OnZoomAll()
{
    if (m_view)
        m_view->ZoomAll();
}

void CCutFrame::OnGetRedraw()
{
    if (!m_view)
        return;
    m_view->m_tracker.DeselectAll(nullptr, true);
    m_view->RebuildFromAreas();
    m_view->Invalidate(true);
}
