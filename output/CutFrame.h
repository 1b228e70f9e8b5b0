#pragma once
// The cut window: a top-level frame of its own whose client is the cut view showing the job on
// the paper, with the cut bar along the top and the tab bar of the two option pages along the
// left. The view registers itself here when it is created inside the frame.

#include <QMainWindow>
#include <QPointer>

#include "platform/CommandRouter.h"

class CCUTView;
class CCutBar;
class CCutTabBar;
class QDockWidget;

class CCutFrame : public QMainWindow, public CCmdTarget {
    Q_OBJECT
public:
    // The commands of the frame's own map.
    static constexpr int kZoomAll = 40031;
    static constexpr int kGetRedraw = 32795;
    static constexpr int kCutterTest = 1134;
    static constexpr int kCutterReset = 1098;
    static constexpr int kGoCut = 1106;
    static constexpr int kExitCut = 1107;
    static constexpr int kExitClose = 32801;
    static constexpr int kMenu = 188;

    explicit CCutFrame(QWidget* parent = nullptr);
    ~CCutFrame() override;

    // Loads the cutting options and the device of the last run, then builds the menu, the cut
    // bar (top) and the tab bar (left); false when a bar could not be made.
    bool OnCreate();

    // Shows the cut window maximised and hides the main window until the cut window closes.
    void Open(QWidget* mainWindow);

    // Creates the cut view as the client; the view builds its job at its initial update.
    CCUTView* CreateClient();
    CCUTView* GetCutView() const { return m_view; }
    void SetCutView(CCUTView* view) { m_view = view; }
    CCutBar* GetCutBar() const { return m_cutBar; }
    CCutTabBar* GetTabBar() const { return m_tabBar; }

    // While a job runs the frame, both bars and the view take no input, and the close box is
    // refused; only the progress window works.
    void BeginModalState();
    void EndModalState();
    bool IsInModalState() const { return m_modal; }

    // Queues one of the frame's commands; it runs from the event loop, after the handler that
    // posted it.
    void PostCommand(int id);

    // Shows the job and the paper whole (after a change of the paper's size).
    void OnZoomAll();
    // Builds the job again from the output areas, the selection cleared (after a change of
    // which blocks belong to the job).
    void OnGetRedraw();

protected:
    // Closing always brings the main window back; nothing is saved here.
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildCommandMap();
    void BuildMenu();
    QDockWidget* Dock(QWidget* bar, Qt::DockWidgetArea area);

    CCutBar* m_cutBar = nullptr;
    CCutTabBar* m_tabBar = nullptr;
    CCUTView* m_view = nullptr;
    QPointer<QWidget> m_mainWindow;
    bool m_modal = false;
};
