/*
 * Drawing lands in m_buffer first; update() then queues a paint event that copies only the exposed
 * rectangle to the screen.
 */
#include "platform/BackBufferWidget.h"

#include <QPaintEvent>
#include <QPainter>

BackBufferWidget::BackBufferWidget(QWidget* parent) : QWidget(parent), m_buffer(1, 1)
{
    // paintEvent covers its whole rectangle, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

std::unique_ptr<DeviceContext> BackBufferWidget::GetDC()
{
    return std::make_unique<DeviceContext>(m_buffer, [this](const DeviceRect& r) {
        update(QRect(r.left, r.top, r.Width(), r.Height()));
    });
}

void BackBufferWidget::Redraw()
{
    m_buffer.Fill(0xFFFFFF);
    DeviceContext dc(m_buffer);
    OnDraw(dc);
    update();
}

void BackBufferWidget::OnDraw(DeviceContext&) {}

void BackBufferWidget::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.drawImage(event->rect(), m_buffer.Image(), event->rect());
}

void BackBufferWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A zero-sized QImage is null and cannot be painted on, hence at least 1x1.
    m_buffer.Resize(std::max(1, width()), std::max(1, height()));
    Redraw();
}
