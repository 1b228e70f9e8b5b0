// Throwaway main window so that the views link and their tests have a frame: its active view
// is the widget of the current document window, taken on trust.
#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/MainFrame.h"

namespace {
CMDIMainFrame* g_stubFrame = nullptr;
}

CMDIMainFrame::CMDIMainFrame(QWidget* parent)
    : QMainWindow(parent)
{
    m_pMdiArea = new QMdiArea(this);
    setCentralWidget(m_pMdiArea);
    g_stubFrame = this;
}
CMDIMainFrame::~CMDIMainFrame()
{
    if (g_stubFrame == this)
        g_stubFrame = nullptr;
}
bool CMDIMainFrame::OnCreate()
{
    return true;
}
bool CMDIMainFrame::OnCommand(int, const void*)
{
    return false;
}
void CMDIMainFrame::ShowControlBars(unsigned, unsigned) { }
CQUORVINXFrame* CMDIMainFrame::GetActiveFrame() const
{
    return nullptr;
}
CQUORVINXView* CMDIMainFrame::GetActiveView() const
{
    QMdiSubWindow* sub = m_pMdiArea->currentSubWindow();
    return sub ? reinterpret_cast<CQUORVINXView*>(sub->widget()) : nullptr;
}
void CMDIMainFrame::PostCommand(int) { }
CMDIMainFrame* GetMainFrame()
{
    return g_stubFrame;
}
