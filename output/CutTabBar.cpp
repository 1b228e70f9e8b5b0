#include "output/CutTabBar.h"

#include <QPainter>
#include <QResizeEvent>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

#include "output/CutPages.h"

CCutTabBar::CCutTabBar(CCutFrame* frame)
    : QWidget(nullptr)
    , m_frame(frame)
{
    setObjectName(QString::number(IDD));
}

bool CCutTabBar::Create()
{
    // Made once; the tab control owns the pages.
    if (m_tabs)
        return true;
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QString::number(IDC_TABS));
    tabs->setIconSize(QSize(16, 16));
    m_tabs = tabs;
    m_optionPage = new CCutOptionPage(m_frame, tabs);
    m_plotPage = new CPlotControlPage(m_frame, tabs);
    m_tabs->addTab(m_optionPage, QIcon(TabImage(0)), QString());
    m_tabs->addTab(m_plotPage, QIcon(TabImage(1)), QString());
    // The tab control shows the page of the selected tab and hides the other.
    m_tabs->setCurrentIndex(0);
    // Wide enough for the pages' fields and the colour list beside the Color box.
    setMinimumWidth(std::max(m_optionPage->sizeHint().width(), m_plotPage->sizeHint().width()) + 30);
    setMinimumHeight(m_tabs->sizeHint().height() + 25);
    return true;
}

void CCutTabBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_tabs)
        m_tabs->setGeometry(
            2, 5, std::max(event->size().width() - 3, 0), std::max(event->size().height() - 20, 0));
}

QPixmap CCutTabBar::TabImage(int index)
{
    QPixmap image(16, 16);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (index == 0) {
        // The options: a sheet with two ticked boxes.
        painter.setPen(QColor(0, 0, 0));
        painter.setBrush(QColor(255, 255, 255));
        painter.drawRect(QRectF(1.5, 0.5, 13, 15));
        QPen tick(QColor(0, 128, 0));
        tick.setWidthF(1.5);
        for (qreal y : { 3.0, 9.0 }) {
            painter.setPen(QColor(0, 0, 0));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(3.5, y + 0.5, 4, 4));
            painter.setPen(tick);
            painter.drawPolyline(
                QPolygonF({ QPointF(4, y + 2.5), QPointF(5.5, y + 4), QPointF(8, y + 0.5) }));
            painter.setPen(QColor(0, 0, 128));
            painter.drawLine(QPointF(9.5, y + 2.5), QPointF(12.5, y + 2.5));
        }
    } else {
        // The plot control: a knife blade over a cut line.
        painter.setPen(QPen(QColor(0, 0, 128), 1.5));
        painter.drawLine(QPointF(1, 14), QPointF(15, 14));
        painter.setPen(QColor(0, 0, 0));
        painter.setBrush(QColor(160, 160, 160));
        painter.drawPolygon(
            QPolygonF({ QPointF(9, 1), QPointF(13, 5), QPointF(6, 12), QPointF(4, 12), QPointF(4, 10) }));
        painter.setBrush(QColor(128, 0, 0));
        painter.drawRect(QRectF(10, 0.5, 4, 3));
    }
    return image;
}
