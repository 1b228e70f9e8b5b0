#pragma once
// The main window: a multi-document frame with the standard toolbar, the tools bar, the view
// toolbar, the palette bar, the panel toolbar, the status bar, the text editor pane and the
// floating property window. Its document windows are CQUORVINXFrame children holding a
// design view each. It takes the private status commands (32838..32851) before its command
// map, hides its bars when the last document closes, and gives the command route: active
// view, its document, the child frame, the main frame, the application.

#include <QMainWindow>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/Seg.h"
#include "platform/CommandRouter.h"

class CQUORVINXDoc;
class CQUORVINXView;
class CQUORVINXFrame;
class CToolsBar;
class CPanelToolBar;
class CPaletteBar;
class CTextEditorDlg;
class CPropertyWnd;
class QMdiArea;
class QLabel;
class QMenu;
class QToolBar;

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
    // Whether OnCreate made the bars (a frame that was never created has none).
    bool HasBars() const;

    QMdiArea* MdiArea() const { return m_pMdiArea; }
    // The document window that is active, its view and document; null when none.
    CQUORVINXFrame* GetActiveFrame() const;
    CQUORVINXView* GetActiveView() const;
    // Posts a command to the main window's route (run from the event loop).
    void PostCommand(int id);

    // The bars and panes, for the application and tests.
    QToolBar* StandardToolBar() const { return m_pStandardBar; }
    QToolBar* ViewToolBar() const { return m_pViewBar; }
    // Pane 0 the message pane, 1 mouse, 2 width, 3 height, 4 block type.
    QString PaneText(int pane) const;
    // The text editor pane's window (made by the first 40067) and the property window (made by
    // the first 32807); null before.
    QWidget* TextEditorWindow() const { return m_pTextEditorWnd; }
    CPropertyHost* PropertyWindow() const;
    QWidget* PropertyWidget() const;

    // Message-map handlers.
    void OnShowTextEditor();
    // The text editor pane shows and edits this document's text.
    void SetTextEditorDocument(const void* document);
    void OnPropertyBar();
    void OnViewActive();
    void OnDocumentClosed();
    // Enables the "Reserve" popup in maker mode only.
    void OnInitMenu();
    // Saves the bar layout as "BarStates" (WM_CLOSE does it before the window goes).
    void SaveBarState();
    // Restores the layout saved as "BarStates"; false when none is stored or it does not fit.
    bool LoadBarState();

    // Takes the main window's commands: the sink of SendCommandToMainWindow, the command route
    // and the running of posted commands.
    void InstallRoute();
    int MenuId() const { return m_menuId; }

    // Shows the window where the user left it (the settings store keeps its place); on a first
    // start it takes most of the screen.
    void ShowAtStart();
    // Keeps the window's size and place for the next start.
    void SavePlacement();
    // The Window menu: arranging the document windows and the list of them.
    void OnArrangeIcons();
    void FillWindowList(QMenu* menu);
    // The help commands: the help topics window, or help for the item clicked next.
    void OnHelp(int id);

    // Files dropped on the window open as documents.
    void OnDropFiles(const std::vector<std::string>& paths);

signals:
    // The window closed for good (its close was accepted): the program's end.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    QMdiArea* m_pMdiArea = nullptr;

private:
    void SetPane(int pane, const QString& text);
    // Shows menu 128 (no document) or the document windows' menu 189.
    void SetMenu(int menuId);

    std::unique_ptr<CTextEditorDlg> m_pTextEditor;
    QWidget* m_pTextEditorWnd = nullptr;
    CPaletteBar* m_pPaletteBar = nullptr;
    QLabel* m_panes[5] = {};
    QToolBar* m_pStandardBar = nullptr;
    QToolBar* m_pViewBar = nullptr;
    CToolsBar* m_pToolsBar = nullptr;
    CPanelToolBar* m_pPanelBar = nullptr;
    std::unique_ptr<CPropertyWnd> m_pPropertyWnd;
    int m_menuId = 0;
    // What this window replaced while it lives (a second window in tests).
    CMDIMainFrame* m_pPrevious = nullptr;
};

// The one main window, or null before it is made and after it is gone.
CMDIMainFrame* GetMainFrame();

// The text editor pane's window over the pane's text (the text editor dialog's window).
QWidget* CreateTextEditorPaneWindow(CTextEditorDlg* pane, QWidget* parent);
