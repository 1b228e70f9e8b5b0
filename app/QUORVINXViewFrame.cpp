// The design view's calls into the main window's bars and the page dialogs.
#include <QWidget>

#include "app/MainFrame.h"
#include "app/QUORVINXView.h"
#include "app/RulerManager.h"
#include "model/Seg.h"
#include "platform/DialogRunner.h"
#include "resources/CommandIds.h"

#include "app/PaletteBar.h"
#include "app/PanelToolBar.h"
#include "app/ToolsBar.h"
#include "app/PageLayoutDlg.h"
#include "app/PathSettingDlg.h"

namespace {

// The main window when it has its bars; none before it is created.
CMDIMainFrame* FrameWithBars()
{
    CMDIMainFrame* frame = GetMainFrame();
    return frame && frame->HasBars() ? frame : nullptr;
}

} // namespace

// The tools bar is given fewer states than there are tools: both out-area tools show as
// ID_TOOL_SELECT_OUTAREA and the others as ID_TOOL_SELECT, while the panel bar gets the exact tool
// id. ID_TOOL_NODE leaves the tools bar as it was; SyncFrameBars sets that mode, and only while a
// glyph block is being edited.
void CQUORVINXView::SyncToolBars(int toolId)
{
    CMDIMainFrame* frame = FrameWithBars();
    if (!frame)
        return;
    if (toolId == ID_TOOL_SET_OUTAREA || toolId == ID_TOOL_SELECT_OUTAREA)
        frame->ToolsBar().SetMode(ID_TOOL_SELECT_OUTAREA);
    else if (toolId != ID_TOOL_NODE)
        frame->ToolsBar().SetMode(ID_TOOL_SELECT);
    frame->PanelToolBar().SetMode(toolId);
}

void CQUORVINXView::SyncFrameBars()
{
    CMDIMainFrame* frame = FrameWithBars();
    if (!frame)
        return;
    frame->ShowControlBars(0, 0xFFFF);
    frame->ShowControlBars(frame->BarMask(), 0xFF);
    if (m_currentTool == ID_TOOL_TEXT || m_currentTool == ID_TOOL_GRAPHLIB)
        frame->PanelToolBar().SetMode(m_currentTool);
    else if (m_currentTool == ID_TOOL_SELECT)
        frame->PanelToolBar().UpdateFromSelection();
    if (m_currentTool == ID_TOOL_NODE && m_editSeg && m_editSeg->m_kind == SEG_GLYPH)
        frame->ToolsBar().SetMode(ID_TOOL_NODE);
    frame->PostCommand(ID_VIEW_ACTIVE);
    frame->ShowControlBars(frame->BarMask(), 0xFFFF);
}

bool CQUORVINXView::IsPaletteBarVisible() const
{
    if (CMDIMainFrame* frame = FrameWithBars())
        return frame->PaletteBar().isVisible();
    return false;
}

void CQUORVINXView::ToggleBar(int id)
{
    CMDIMainFrame* frame = FrameWithBars();
    if (!frame)
        return;
    // The casts give both arms one type, so that the conditional can yield a reference to either
    // bar. Every id but ID_SHOW_PALETTE_BAR means the panel bar.
    QWidget& bar = id == ID_SHOW_PALETTE_BAR ? static_cast<QWidget&>(frame->PaletteBar())
                                             : static_cast<QWidget&>(frame->PanelToolBar());
    // Qt reports a bar as not visible while its parent is hidden, so a toggle at that moment asks
    // for the bar to be shown.
    bar.setVisible(!bar.isVisible());
}

bool CQUORVINXView::HasPageDialogs()
{
    return true;
}

// Any id other than ID_PAGE_LAYOUT opens the path dialog, so a further page dialog needs a branch
// of its own.
void CQUORVINXView::RunPageDialog(int id)
{
    if (id == ID_PAGE_LAYOUT) {
        CPageLayoutDlg dialog(this);
        RunModalDialog(dialog);
    } else {
        CPathSettingDlg dialog(this);
        RunModalDialog(dialog);
    }
}

void CQUORVINXView::OnPropertyRefresh()
{
    CMDIMainFrame* frame = GetMainFrame();
    CPropertyHost* window = frame ? frame->PropertyWindow() : nullptr;
    // The window is non-null only when the frame is, so the frame may be used once the first test
    // has passed; keep that test in front.
    if (!window || !window->HasWindow() || !frame->PropertyWidget()->isVisible() || !m_pRulerManager)
        return;
    // A picked guide first; else the first selected block.
    if (!m_pRulerManager->ShowGuideProperties(window))
        m_segTracker.SendCommandToFirst(window);
}
