#pragma once
// The views as the drawing model sees them: the services blocks, layouts and text commands call
// (scale and view matrix, device context, repaint, tool, cursor, feedback, undo stack). The
// header stays free of Qt so that model code pulls in no more than it uses; the program's views
// (CDURVENView and CQUORVINXView in app/) derive from these classes and put a window behind
// them. Tests derive small doubles from them.

#include <cstdint>
#include <memory>

#include "model/Geometry.h"
#include "model/UndoStack.h"

class CSeg;
class DeviceContext;
class Bitmap;

// A cursor as the window maps it: a system cursor (ID_CURSOR_SYSTEM_*) or the resource id of
// one of the program's cursors.
using ViewCursor = int;

class CViewServices {
public:
    CViewServices();
    virtual ~CViewServices();
    CViewServices(const CViewServices&) = delete;
    CViewServices& operator=(const CViewServices&) = delete;

    // Page millimetres per screen pixel; 1.0 without a ruler manager.
    virtual double GetScale() const;
    // The page-to-pixel matrix, or null.
    virtual CMatrix* GetViewMatrix();
    // The ruler manager sets the page-to-pixel matrix when it scrolls or zooms.
    void SetViewMatrix(const CMatrix& matrix);
    // Non-zero while undo records are taken.
    virtual int IsUndoRecording() const { return 0; }

    // A device context on the view's window (its back buffer); the window repaints what was
    // drawn when the context is released (destroyed).
    virtual std::unique_ptr<DeviceContext> GetDC();
    // Repaints the whole view, with or without erasing first.
    virtual void Invalidate(bool erase = true);
    // Repaints a pixel rectangle.
    virtual void InvalidateRect(const DeviceRect& rect, bool erase = true);
    // The window's size changed: the back buffer follows.
    void ResizeBackBuffer(int width, int height);
    Bitmap& BackBuffer() { return *m_backBuffer; }

protected:
    CMatrix m_viewMatrix;
    bool m_hasViewMatrix = false;
    std::unique_ptr<Bitmap> m_backBuffer;
};

// The global record of a tool drag of the design view: the band the drag outlines and the
// shape of its exclusive-or feedback.
struct DragState {
    uint16_t multiClick = 0;
    float anchorX = 0;
    float anchorY = 0;
    // 0: no drag; bits 0 to 3 the pen (0 dotted blue, 1 black, 2 red, 3 blue), the rest the
    // shape: 0x10 line, 0x20 rectangle, 0x30 ellipse, 0xB0 the pending block.
    uint16_t kind = 0;
    CFloatRect band; // start x, start y, end x, end y
};
extern DragState g_DragState;

class CDesignViewServices : public CViewServices {
public:
    CDesignViewServices();
    ~CDesignViewServices() override;

    int IsUndoRecording() const override { return m_undoStack.IsRecording(); }
    CUndoStack& GetUndoStack() { return m_undoStack; }

    // Posts a command (WM_COMMAND) to the view itself.
    virtual void PostCommand(int commandId);
    // Marks the view's document modified, so that closing it asks to save.
    virtual void SetDocumentModified() { }

    // Makes the tool current: the previous tool is left (LeaveTool may refuse), a change to
    // Select or node editing is recorded for undo, the tool's cursor set and the identifier
    // stored.
    virtual void SetTool(int toolId);
    // Finishes what the current tool left pending; false refuses the change.
    virtual bool LeaveTool(int newToolId);
    // Sets the window-class cursor of a tool; an identifier without a cursor leaves it.
    void SetToolCursor(int toolId);
    // Sets the window-class cursor itself.
    virtual void SetCursor(ViewCursor cursor);
    ViewCursor GetCursor() const { return m_cursor; }
    // Exclusive-or feedback of the current tool drag (g_DragState); drawing it twice removes
    // it. Without a context, one of the window is taken.
    void DrawToolFeedback(DeviceContext* dc);

    // Members that blocks read and write directly.
    int m_currentTool = 0;
    CSeg* m_editSeg = nullptr;
    CSeg* m_dropTargetSeg = nullptr;
    // The block a drawing tool is still building (drawn as the feedback of kinds 0xB0..0xB3).
    CSeg* m_pendingSeg = nullptr;
    uint8_t m_keyboardCharset = 1;

protected:
    CUndoStack m_undoStack;
    ViewCursor m_cursor = 0;
    int m_cursorShows = 0;
};

// Whether making the tool current is recorded for undo: only Select and node editing are (with
// what leaving the old tool finishes); any other tool pick spends no undo step, so that every
// Undo takes back an edit.
bool IsRecordedToolChange(int toolId);

// The active design view, or null when there is none.
CDesignViewServices* GetActiveDesignViewServices();
// The window code (and tests) make a view active; null when none is.
void SetActiveDesignViewServices(CDesignViewServices* view);
