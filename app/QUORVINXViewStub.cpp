// Throwaway definitions so this branch links before the views land; deleted at the merge.
#include "app/QUORVINXView.h"

#include "model/Geometry.h"
#include "platform/DeviceContext.h"

CDURVENView::CDURVENView(QWidget* parent)
    : QWidget(parent)
{
}
CDURVENView::~CDURVENView() = default;
double CDURVENView::GetScale() const
{
    return 1.0;
}
CMatrix* CDURVENView::GetViewMatrix()
{
    return nullptr;
}
std::unique_ptr<DeviceContext> CDURVENView::GetDC()
{
    return nullptr;
}
void CDURVENView::Invalidate(bool) { }
void CDURVENView::InvalidateRect(const DeviceRect&, bool) { }
void CDURVENView::DrawDragFeedback() { }
void CDURVENView::ZoomToRect(CFloatRect*) { }
void CDURVENView::OnRButtonDown(unsigned, const DevicePoint&) { }
void CDURVENView::OnRButtonUp(unsigned, const DevicePoint&) { }
void CDURVENView::OnMouseMove(unsigned, const DevicePoint&) { }
void CDURVENView::OnHScroll(int) { }
void CDURVENView::OnVScroll(int) { }
void CDURVENView::OnInitialUpdate() { }
void CDURVENView::OnPaint(DeviceContext&, const DeviceRect&) { }
void CDURVENView::OnSize(int, int) { }
void CDURVENView::paintEvent(QPaintEvent*) { }
void CDURVENView::resizeEvent(QResizeEvent*) { }
void CDURVENView::mousePressEvent(QMouseEvent*) { }
void CDURVENView::mouseReleaseEvent(QMouseEvent*) { }
void CDURVENView::mouseMoveEvent(QMouseEvent*) { }
void CDURVENView::keyPressEvent(QKeyEvent*) { }
void CDURVENView::keyReleaseEvent(QKeyEvent*) { }

CQUORVINXView::CQUORVINXView(CQUORVINXDoc* document, QWidget* parent)
    : CDURVENView(parent)
    , m_pDocument(document)
{
}
CQUORVINXView::~CQUORVINXView() = default;
void CQUORVINXView::OnInitialUpdate() { }

CQUORVINXView* GetActiveDesignView()
{
    return nullptr;
}
