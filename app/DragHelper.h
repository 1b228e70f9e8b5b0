#pragma once
// Drag and drop between the program's own windows (the symbol picker drags symbols onto the
// design view): the window under the mouse is asked whether it takes a drop, the cursor shows
// the answer, and the drop goes to the window that said yes. Only windows of this program are
// asked: a pointer to the helper means nothing to another program.

#include <QCursor>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <cstdint>

class CDragHelper;

// The command that asks a window whether it takes a drop.
constexpr int kDragQueryCommand = 49005;

// A window that takes part: it answers the query and takes the drop's command.
class CDropTarget {
public:
    virtual ~CDropTarget() = default;
    // The query (kDragQueryCommand): non-zero accepts. Any other id: the drop itself.
    virtual intptr_t OnDragCommand(int id, CDragHelper* helper) = 0;
};

class CDragHelper {
public:
    // Starts a drag with its two cursors; the main window is asked when no window is under
    // the mouse.
    void BeginDrag(const QCursor& dropCursor, const QCursor& noDropCursor);
    // Asks the window under the screen point; true when it takes the drop.
    bool DragOver(const QPoint& screenPoint);
    // Sends the command to the window that took the drop, if any did.
    void Drop(int commandId);
    void EndDrag();
    // The window asked when nothing of ours is under the mouse; BeginDrag sets the main
    // window (tests set their own after it).
    void SetFallbackWindow(QWidget* window) { m_fallback = window; }

    QCursor m_dropCursor;
    QCursor m_noDropCursor;
    uint32_t m_active = 0;
    QPoint m_lastPoint;
    uint32_t m_accepted = 0;
    QPointer<QWidget> m_target;
    QPointer<QWidget> m_fallback;

private:
    void ShowCursor(const QCursor& cursor);
    bool m_cursorShown = false;
};

extern CDragHelper g_DragHelper;
