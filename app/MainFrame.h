#pragma once
// The main window: a multi-document frame with the standard toolbar, the tools bar, the view
// toolbar, the palette bar, the panel toolbar, the status bar, the text editor pane and the
// floating property window. Its document windows are CQUORVINXFrame children holding a
// design view each. It takes the private status commands (32838..32851) before its command
// map, hides its bars when the last document closes, and gives the command route: active
// view, its document, the child frame, the main frame, the application.

#include <QMainWindow>
#include <cstdint>
#include <string>

#include "platform/CommandRouter.h"

class CQUORVINXDoc;
class CQUORVINXView;
class CQUORVINXFrame;
class CToolsBar;
class CPanelToolBar;
class CPaletteBar;
class CTextEditorDlg;
class QMdiArea;

class CMDIMainFrame : public QMainWindow, public CCmdTarget {
    Q_OBJECT
public:
    explicit CMDIMainFrame(QWidget* parent = nullptr);
    ~CMDIMainFrame() override;

    // Builds the bars; false refuses the window (the program ends).
    bool OnCreate();
    // Status commands with data and the other private commands of the main window; false
    // for commands it leaves to the command map.
    bool OnCommand(int id, const void* param);
    // Bits of `which`: 1 standard toolbar, 4 tools bar, 8 palette bar, 16 view toolbar; each
    // bar shows when its bit is also in `show`, else hides.
    void ShowControlBars(unsigned show, unsigned which);

    CToolsBar& ToolsBar();
    CPanelToolBar& PanelToolBar();
    CPaletteBar& PaletteBar();
    uint16_t BarMask() const { return 63; }

    QMdiArea* MdiArea() const { return m_pMdiArea; }
    // The document window that is active, its view and document; null when none.
    CQUORVINXFrame* GetActiveFrame() const;
    CQUORVINXView* GetActiveView() const;
    // Posts a command to the main window's route (run from the event loop).
    void PostCommand(int id);

protected:
    QMdiArea* m_pMdiArea = nullptr;
};

// The one main window, or null before it is made and after it is gone.
CMDIMainFrame* GetMainFrame();
