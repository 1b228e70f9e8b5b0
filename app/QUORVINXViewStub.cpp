// Throwaway definitions of the design view so the frame links and its tests run before the
// views land. Only what the frame needs: activation shows the bars and tells the main window.
#include "app/DURVENView.h"
#include "app/MainFrame.h"
#include "app/QUORVINXView.h"
#include "resources/CommandIds.h"

#include "platform/DeviceContext.h"

// Gives the frame view classes it can create, activate and destroy, with painting, scrolling and
// input left as empty bodies. The base view passes its scale, matrix, device context and
// invalidation calls to CViewServices. The design view adds the one piece of shared state, the
// active services pointer, which it sets on activation and clears on destruction.
CDURVENView::CDURVENView(QWidget* parent)
    : QWidget(parent)
{
}
CDURVENView::~CDURVENView() = default;
double CDURVENView::GetScale() const
{
    // The qualified name is needed: a plain GetScale() would call this method again without end.
    // The same holds for the four forwards below.
    return CViewServices::GetScale();
}
CMatrix* CDURVENView::GetViewMatrix()
{
    return CViewServices::GetViewMatrix();
}
std::unique_ptr<DeviceContext> CDURVENView::GetDC()
{
    return CViewServices::GetDC();
}
void CDURVENView::Invalidate(bool erase)
{
    CViewServices::Invalidate(erase);
}
void CDURVENView::InvalidateRect(const DeviceRect& rect, bool erase)
{
    CViewServices::InvalidateRect(rect, erase);
}
void CDURVENView::DrawDragFeedback() { }
// Coordinates pass through unscaled; out must have room for two floats.
void CDURVENView::DeviceToDoc(int x, int y, float* out) const
{
    out[0] = static_cast<float>(x);
    out[1] = static_cast<float>(y);
}
// Leaves the caller's rectangle as it was.
void CDURVENView::DeviceToDocRect(int, int, int, int, CFloatRect*) const { }
void CDURVENView::ZoomToPageSize(CFloatRect) { }
void CDURVENView::ZoomToRect(CFloatRect*) { }
void CDURVENView::DrawDragShape(uint16_t) { }
void CDURVENView::OnRButtonDown(unsigned, const DevicePoint&) { }
void CDURVENView::OnRButtonUp(unsigned, const DevicePoint&) { }
void CDURVENView::OnMouseMove(unsigned, const DevicePoint&) { }
void CDURVENView::OnHScroll(int) { }
void CDURVENView::OnVScroll(int) { }
void CDURVENView::OnInitialUpdate() { }
void CDURVENView::OnPaint(DeviceContext&, const DeviceRect&) { }
void CDURVENView::OnSize(int, int) { }
void CDURVENView::SetRulerManager(CRulerManager*) { }
void CDURVENView::ScrollWindow(int, int, const DeviceRect&) { }
void CDURVENView::UpdateWindow() { }
void CDURVENView::paintEvent(QPaintEvent*) { }
void CDURVENView::resizeEvent(QResizeEvent*) { }
// Qt delivers mouse and key events already accepted, so these empty overrides swallow them instead
// of letting them reach the parent widget.
void CDURVENView::mousePressEvent(QMouseEvent*) { }
void CDURVENView::mouseReleaseEvent(QMouseEvent*) { }
void CDURVENView::mouseMoveEvent(QMouseEvent*) { }
void CDURVENView::keyPressEvent(QKeyEvent*) { }
void CDURVENView::keyReleaseEvent(QKeyEvent*) { }

CQUORVINXView::CQUORVINXView(CQUORVINXDoc* document, QWidget* parent)
    : CDURVENView(parent)
    , m_pDocument(document)
{
    m_currentTool = 40070;
}
CQUORVINXView::~CQUORVINXView()
{
    // Clears the pointer only while it still names this view, so closing one view does not
    // unregister another that was activated later.
    if (GetActiveDesignViewServices() == this)
        SetActiveDesignViewServices(nullptr);
}
void CQUORVINXView::OnInitialUpdate() { }
void CQUORVINXView::OnActivateView(bool activate)
{
    // Losing activation changes nothing: this view stays registered until another takes over or it
    // is destroyed.
    if (!activate)
        return;
    // Registered before the frame is told, and even when there is no main frame.
    SetActiveDesignViewServices(this);
    if (CMDIMainFrame* frame = GetMainFrame()) {
        frame->ShowControlBars(frame->BarMask(), frame->BarMask());
        frame->PostCommand(ID_VIEW_ACTIVE);
    }
}

// Asks the frame, not the services pointer, so the two can differ.
CQUORVINXView* GetActiveDesignView()
{
    CMDIMainFrame* frame = GetMainFrame();
    return frame ? frame->GetActiveView() : nullptr;
}
