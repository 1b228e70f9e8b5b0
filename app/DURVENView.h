#pragma once
// The base view of the design view and the cut view: a window whose client area shows the
// document through the ruler manager's mapping (ruler width w, scale s, origin), with the zoom
// and scroll machinery both views share (Shift + right drag zoom rectangle, Alt + right click
// zoom out, scroll bars, automatic scrolling near the rulers) and an exclusive-or drag shape.
//
// The window keeps its picture in the back buffer of CViewServices. Invalidate and
// InvalidateRect mark areas to be drawn again (the next paint renders them into the back buffer
// through OnPaint, then shows them); a device context from GetDC draws into the back buffer at
// once and shows what it changed when it is released, so exclusive-or feedback drawn twice
// restores the picture. Qt event overrides only translate the event and call the handler
// (OnRButtonDown and so on), so tests may call either.

#include <QRegion>
#include <QWidget>
#include <memory>

#include "model/DesignView.h"
#include "platform/CommandRouter.h"

class CRulerManager;
class QScrollBar;
class CSegArray;

class CDURVENView : public QWidget, public CDesignViewServices, public CCmdTarget {
    Q_OBJECT
public:
    explicit CDURVENView(QWidget* parent = nullptr);
    ~CDURVENView() override;

    // Services for blocks, trackers and rulers.
    double GetScale() const override;
    CMatrix* GetViewMatrix() override;
    std::unique_ptr<DeviceContext> GetDC() override;
    void Invalidate(bool erase = true) override;
    void InvalidateRect(const DeviceRect& rect, bool erase = true) override;

    // The view's own operations the trackers and the scroll code call.
    virtual CSegArray* GetSegArray() { return nullptr; }
    virtual void RedrawDragFeedback(unsigned flag) { (void)flag; }
    virtual void DrawDragFeedback();

    // Page point of a client pixel; the pixel itself without a ruler manager.
    void DeviceToDoc(int x, int y, float* out) const;
    void DeviceToDocRect(int left, int top, int right, int bottom, CFloatRect* out) const;

    void ZoomToPageSize(CFloatRect rect);
    void ZoomToPage(CFloatRect rect) { ZoomToPageSize(rect); }
    void ZoomToRect(CFloatRect* rect);
    void DrawDragShape(uint16_t kind);

    // Mouse and scroll handlers (flags: MK_* of platform/InputState.h; points in client pixels).
    // The base leaves the left button to the derived views.
    virtual void OnLButtonDown(unsigned flags, const DevicePoint& point);
    virtual void OnLButtonUp(unsigned flags, const DevicePoint& point);
    virtual void OnLButtonDblClk(unsigned flags, const DevicePoint& point);
    virtual void OnRButtonDown(unsigned flags, const DevicePoint& point);
    virtual void OnRButtonUp(unsigned flags, const DevicePoint& point);
    virtual void OnMouseMove(unsigned flags, const DevicePoint& point);
    // Codes: 0 line left/up, 1 line right/down, 2 page left/up, 3 page right/down; others ignored.
    virtual void OnHScroll(int code);
    virtual void OnVScroll(int code);
    // Text typed on the keyboard or committed by an input method, and timer ticks of the
    // window; the design view hands them to the block it edits.
    virtual void OnTextInput(const QString& text, bool inputMethod);
    virtual void OnTimerTick(int id);
    // Framework virtuals: the initial update takes the manager's scale and matrix.
    virtual void OnInitialUpdate();
    // Paints the area (client pixels) into the back buffer; the design view draws the page,
    // blocks, guides and marks here.
    virtual void OnPaint(DeviceContext& dc, const DeviceRect& area);
    virtual void OnSize(int cx, int cy);

    CRulerManager* GetRulerManager() const { return m_pRulerManager; }
    // Takes ownership (the derived view's initial update makes the manager).
    void SetRulerManager(CRulerManager* manager);
    // The client area: the window less its scroll bars.
    int ClientWidth() const;
    int ClientHeight() const;
    // Shows a tool's cursor on the window: the program's own by resource id, the system's by
    // their standard shapes.
    void SetCursor(ViewCursor cursor) override;
    QScrollBar* HorizontalScrollBar() const { return m_pHorzBar; }
    QScrollBar* VerticalScrollBar() const { return m_pVertBar; }
    // Scrolls the client area's pixels inside the rectangle (the rulers stay).
    void ScrollWindow(int dx, int dy, const DeviceRect& within);
    // Paints what is marked invalid now (UpdateWindow).
    void UpdateWindow();

    CFloatRect m_dragRect;
    uint16_t m_dragKind = 0;
    float m_pageWidth = 400.0f;
    float m_pageHeight = 900.0f;

protected:
    // Draws the areas marked invalid into the back buffer through OnPaint.
    void RenderInvalid();
    // Mouse-key flags of an event's buttons and modifiers; the modifiers also feed the key
    // states that handlers read.
    static unsigned MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    void LayoutScrollBars();

    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

    CRulerManager* m_pRulerManager = nullptr;
    QScrollBar* m_pHorzBar = nullptr;
    QScrollBar* m_pVertBar = nullptr;
    QRegion m_invalid;
};
