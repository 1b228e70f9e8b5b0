#pragma once
// Placeholder for the branch that brings the cut frame's new parts: the frame's header with the
// declared members added. Only this branch's build sees it; it goes when those parts land.
// The cut window: a top-level frame of its own whose client is the cut view showing the job on
// the paper. The view registers itself here when it is created inside the frame.

#include <QMainWindow>
#include <QPointer>

class CCUTView;
class CCutBar;
class CCutTabBar;

class CCutFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CCutFrame(QWidget* parent = nullptr);
    ~CCutFrame() override;

    // Shows the cut window maximised and hides the main window until the cut window closes.
    void Open(QWidget* mainWindow);

    // Creates the cut view as the client; the view builds its job at its initial update.
    CCUTView* CreateClient();
    CCUTView* GetCutView() const { return m_view; }
    void SetCutView(CCUTView* view) { m_view = view; }

    // Shows the job and the paper whole (after a change of the paper's size).
    void OnZoomAll();
    // Builds the job again from the output areas, the selection cleared (after a change of
    // which blocks belong to the job).
    void OnGetRedraw();

    // The cut frame's parts that are still to land (declared interface).
    CCutBar* GetCutBar() const;
    CCutTabBar* GetTabBar() const;
    // The frame and both bars stop taking input.
    void BeginModalState();
    void EndModalState();
    bool IsInModalState() const;

protected:
    // Closing always brings the main window back.
    void closeEvent(QCloseEvent* event) override;

private:
    CCUTView* m_view = nullptr;
    QPointer<QWidget> m_mainWindow;
};
