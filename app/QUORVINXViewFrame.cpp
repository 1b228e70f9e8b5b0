// The design view's calls into the main window's bars and the page dialogs. The bars and the
// dialogs are built beside the view; until their headers are there the calls do nothing and
// the dialog commands have no handler.
#include <QWidget>

#include "app/MainFrame.h"
#include "app/QUORVINXView.h"
#include "model/Seg.h"
#include "platform/DialogRunner.h"
#include "resources/CommandIds.h"

#if __has_include("app/ToolsBar.h")                                                                          \
    && __has_include("app/PanelToolBar.h") && __has_include("app/PaletteBar.h")
#include "app/PaletteBar.h"
#include "app/PanelToolBar.h"
#include "app/ToolsBar.h"
#define QVX_VIEW_HAS_BARS 1
#endif
#if __has_include("app/PageLayoutDlg.h") && __has_include("app/PathSettingDlg.h")
#include "app/PageLayoutDlg.h"
#include "app/PathSettingDlg.h"
#define QVX_VIEW_HAS_PAGE_DIALOGS 1
#endif

void CQUORVINXView::SyncToolBars(int toolId)
{
#ifdef QVX_VIEW_HAS_BARS
    CMDIMainFrame* frame = GetMainFrame();
    if (!frame)
        return;
    if (toolId == ID_TOOL_SET_OUTAREA || toolId == ID_TOOL_SELECT_OUTAREA)
        frame->ToolsBar().SetMode(ID_TOOL_SELECT_OUTAREA);
    else if (toolId != ID_TOOL_NODE)
        frame->ToolsBar().SetMode(ID_TOOL_SELECT);
    frame->PanelToolBar().SetMode(toolId);
#else
    (void)toolId;
#endif
}

void CQUORVINXView::SyncFrameBars()
{
    CMDIMainFrame* frame = GetMainFrame();
    if (!frame)
        return;
    frame->ShowControlBars(0, 0xFFFF);
    frame->ShowControlBars(frame->BarMask(), 0xFF);
#ifdef QVX_VIEW_HAS_BARS
    if (m_currentTool == ID_TOOL_TEXT || m_currentTool == ID_TOOL_GRAPHLIB)
        frame->PanelToolBar().SetMode(m_currentTool);
    else if (m_currentTool == ID_TOOL_SELECT)
        frame->PanelToolBar().UpdateFromSelection();
    if (m_currentTool == ID_TOOL_NODE && m_editSeg && m_editSeg->m_kind == SEG_GLYPH)
        frame->ToolsBar().SetMode(ID_TOOL_NODE);
#endif
    frame->PostCommand(ID_VIEW_ACTIVE);
    frame->ShowControlBars(frame->BarMask(), 0xFFFF);
}

bool CQUORVINXView::IsPaletteBarVisible() const
{
#ifdef QVX_VIEW_HAS_BARS
    if (CMDIMainFrame* frame = GetMainFrame())
        return frame->PaletteBar().isVisible();
#endif
    return false;
}

void CQUORVINXView::ToggleBar(int id)
{
#ifdef QVX_VIEW_HAS_BARS
    CMDIMainFrame* frame = GetMainFrame();
    if (!frame)
        return;
    QWidget& bar = id == ID_SHOW_PALETTE_BAR ? static_cast<QWidget&>(frame->PaletteBar())
                                             : static_cast<QWidget&>(frame->PanelToolBar());
    bar.setVisible(!bar.isVisible());
#else
    (void)id;
#endif
}

bool CQUORVINXView::HasPageDialogs()
{
#ifdef QVX_VIEW_HAS_PAGE_DIALOGS
    return true;
#else
    return false;
#endif
}

void CQUORVINXView::RunPageDialog(int id)
{
#ifdef QVX_VIEW_HAS_PAGE_DIALOGS
    if (id == ID_PAGE_LAYOUT) {
        CPageLayoutDlg dialog(this);
        RunModalDialog(dialog);
    } else {
        CPathSettingDlg dialog(this);
        RunModalDialog(dialog);
    }
#else
    (void)id;
#endif
}
