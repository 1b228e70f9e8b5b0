/*
 * Runs a drag between the program's own widgets. BeginDrag arms it with two cursors, each DragOver
 * finds the window that accepts and shows the matching cursor, Drop sends the command there, and
 * EndDrag takes the cursor back. The answer is kept in the helper between calls, so Drop acts on
 * the last DragOver and must come before EndDrag, which clears it.
 */
#include "app/DragHelper.h"

#include <QApplication>

#include "app/MainFrame.h"

CDragHelper g_DragHelper;

namespace {

// The window itself or the nearest of its parents that takes part.
CDropTarget* DropTargetOf(QWidget* window)
{
    for (QWidget* w = window; w; w = w->parentWidget())
        if (auto* target = dynamic_cast<CDropTarget*>(w))
            return target;
    return nullptr;
}

intptr_t SendDragCommand(QWidget* window, int id, CDragHelper* helper)
{
    // No participant among the window and its parents gives 0, the same answer as a refusal.
    CDropTarget* target = DropTargetOf(window);
    return target ? target->OnDragCommand(id, helper) : 0;
}

} // namespace

void CDragHelper::BeginDrag(const QCursor& dropCursor, const QCursor& noDropCursor)
{
    m_fallback = GetMainFrame();
    m_active = 1;
    m_accepted = 0;
    m_dropCursor = dropCursor;
    m_noDropCursor = noDropCursor;
}

bool CDragHelper::DragOver(const QPoint& screenPoint)
{
    m_accepted = 0;
    // The widget under the point is one of this program's or none: other programs' windows
    // never get the helper's address.
    QWidget* window = QApplication::widgetAt(screenPoint);
    if (!window)
        window = m_fallback;
    if (window && SendDragCommand(window, kDragQueryCommand, this) != 0) {
        ShowCursor(m_dropCursor);
        m_accepted = 1;
        // The widget itself is kept, not the participant found above it, so Drop walks the parents
        // again. The QPointer turns null if the widget is destroyed meanwhile.
        m_target = window;
    } else {
        m_target = nullptr;
        ShowCursor(m_noDropCursor);
    }
    m_lastPoint = screenPoint;
    return m_accepted != 0;
}

void CDragHelper::Drop(int commandId)
{
    if (m_accepted && m_target)
        SendDragCommand(m_target, commandId, this);
}

void CDragHelper::EndDrag()
{
    m_active = 0;
    m_accepted = 0;
    if (m_cursorShown) {
        QApplication::restoreOverrideCursor();
        m_cursorShown = false;
    }
}

void CDragHelper::ShowCursor(const QCursor& cursor)
{
    // Qt stacks override cursors: only the first is pushed and later ones replace it, so the
    // single restore in EndDrag is enough.
    if (m_cursorShown) {
        QApplication::changeOverrideCursor(cursor);
    } else {
        QApplication::setOverrideCursor(cursor);
        m_cursorShown = true;
    }
}
