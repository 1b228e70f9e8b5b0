#pragma once
// A window that keeps its picture in a back buffer. Painting blits the buffer; drawing
// outside painting (rubber bands, handles, node marks) goes through GetDC() into the buffer,
// and releasing that context repaints the changed area. Feedback drawn twice with NOTXOR
// therefore restores the window exactly.

#include <QWidget>
#include <memory>

#include "platform/Bitmap.h"
#include "platform/DeviceContext.h"

class BackBufferWidget : public QWidget {
    Q_OBJECT
public:
    explicit BackBufferWidget(QWidget* parent = nullptr);

    Bitmap& BackBuffer() { return m_buffer; }
    // A context on the back buffer; the window repaints what it changed when it is destroyed.
    std::unique_ptr<DeviceContext> GetDC();
    // Redraws the whole buffer through OnDraw, then shows it.
    void Redraw();

protected:
    // Draws the full picture into the back buffer.
    virtual void OnDraw(DeviceContext& dc);
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Bitmap m_buffer;
};
