// Throwaway definitions so this branch links and its tests run before the view lands.
#include <QPaintEvent>
#include <QPainter>

#include "app/DURVENView.h"
#include "app/RulerManager.h"
#include "platform/DeviceContext.h"

CDURVENView::CDURVENView(QWidget* parent)
    : QWidget(parent)
{
}

CDURVENView::~CDURVENView()
{
    delete m_pRulerManager;
}

double CDURVENView::GetScale() const
{
    // Without a manager one pixel counts as one page unit.
    return m_pRulerManager ? m_pRulerManager->GetScale() : 1.0;
}

CMatrix* CDURVENView::GetViewMatrix()
{
    return m_pRulerManager ? m_pRulerManager->GetViewMatrix() : nullptr;
}

std::unique_ptr<DeviceContext> CDURVENView::GetDC()
{
    return std::make_unique<DeviceContext>(BackBuffer());
}

void CDURVENView::Invalidate(bool)
{
    update();
}
void CDURVENView::InvalidateRect(const DeviceRect&, bool)
{
    update();
}
void CDURVENView::DrawDragFeedback() { }
void CDURVENView::OnRButtonDown(unsigned, const DevicePoint&) { }
void CDURVENView::OnRButtonUp(unsigned, const DevicePoint&) { }
void CDURVENView::OnMouseMove(unsigned, const DevicePoint&) { }
void CDURVENView::OnHScroll(int) { }
void CDURVENView::OnVScroll(int) { }
void CDURVENView::OnInitialUpdate() { }
void CDURVENView::OnPaint(DeviceContext&, const DeviceRect&) { }
void CDURVENView::OnSize(int, int) { }

void CDURVENView::SetRulerManager(CRulerManager* manager)
{
    delete m_pRulerManager;
    m_pRulerManager = manager;
}

void CDURVENView::paintEvent(QPaintEvent*) { }
void CDURVENView::resizeEvent(QResizeEvent*)
{
    ResizeBackBuffer(width(), height());
}
void CDURVENView::mousePressEvent(QMouseEvent*) { }
void CDURVENView::mouseReleaseEvent(QMouseEvent*) { }
void CDURVENView::mouseMoveEvent(QMouseEvent*) { }
void CDURVENView::keyPressEvent(QKeyEvent*) { }
void CDURVENView::keyReleaseEvent(QKeyEvent*) { }
