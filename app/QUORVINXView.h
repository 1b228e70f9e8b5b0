#pragma once
// The design view as the drawing model sees it: the services blocks, layouts and text
// commands call (scale and view matrix, device context, repaint, tool, undo stack). The header
// stays free of Qt so that model code pulls in no more than it uses; the window itself lives
// behind it. Tests derive small doubles from it.

#include <cstdint>
#include <memory>

#include "app/UndoStack.h"
#include "model/Geometry.h"

class CSeg;
class DeviceContext;
class Bitmap;

class CDURVENView {
public:
    CDURVENView();
    virtual ~CDURVENView();
    CDURVENView(const CDURVENView&) = delete;
    CDURVENView& operator=(const CDURVENView&) = delete;

    // Page millimetres per screen pixel; 1.0 without a ruler manager.
    virtual double GetScale() const;
    // The page-to-pixel matrix, or null.
    virtual CMatrix* GetViewMatrix();
    // Non-zero while undo records are taken.
    virtual int IsUndoRecording() const { return 0; }

protected:
    CMatrix m_viewMatrix;
    bool m_hasViewMatrix = false;
};

class CQUORVINXView : public CDURVENView {
public:
    CQUORVINXView();
    ~CQUORVINXView() override;

    int IsUndoRecording() const override { return m_undoStack.IsRecording(); }
    CUndoStack& GetUndoStack() { return m_undoStack; }

    // A device context on the view's window (its back buffer); the window repaints what was
    // drawn when the context is released.
    virtual std::unique_ptr<DeviceContext> GetDC();
    // Repaints the whole view, with or without erasing first.
    virtual void Invalidate(bool erase = true);
    // Repaints a pixel rectangle.
    virtual void InvalidateRect(const DeviceRect& rect, bool erase = true);
    // Posts a command (WM_COMMAND) to the view itself.
    virtual void PostCommand(int commandId);

    // Members that blocks read and write directly.
    int m_currentTool = 0;
    CSeg* m_editSeg = nullptr;
    CSeg* m_dropTargetSeg = nullptr;
    uint8_t m_keyboardCharset = 1;

protected:
    CUndoStack m_undoStack;
    std::unique_ptr<Bitmap> m_backBuffer;
};

// The active design view, or null when there is none.
CQUORVINXView* GetActiveDesignView();
// The window code (and tests) make a view active; null when none is.
void SetActiveDesignView(CQUORVINXView* view);
