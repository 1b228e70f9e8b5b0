/*
 * Turns Qt events into the view's handlers and keeps the picture of the client area in a back
 * buffer. Areas to be drawn collect in m_invalid; the next paint or UpdateWindow has OnPaint
 * render them into the buffer and then copies it to the window. The ruler manager holds the
 * mapping between pixels and page, so a zoom or scroll changes the manager first and the picture
 * after it; without a manager both do nothing. The drag band is drawn by inverting pixels in the
 * same buffer, so a second drawing at the same place must take it away before the band or the
 * mapping changes.
 */
#include "app/DURVENView.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QStyle>
#include <QTimerEvent>
#include <algorithm>

#include "app/RulerManager.h"
#include "model/Geometry.h"
#include "platform/Bitmap.h"
#include "platform/CommandUi.h"
#include "platform/DeviceContext.h"
#include "platform/InputState.h"
#include "platform/MessageBox.h"
#include "platform/SharedPens.h"
#include "resources/Resource.h"

namespace {

// The scroll throttles are shared by every view and last for the whole run.
struct ScrollThrottle {
    // Keeps the first call from being measured against a lastStep that was never set.
    bool hasStep = false;
    uint32_t lastStep = 0;
    // True when a step may run now; the time of the call becomes the last step's time.
    bool Pass()
    {
        const uint32_t now = GetTickCount();
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x64
        // it gives 116, and the step may run. A refused call leaves lastStep alone, so steady
        // calls still get through about every 100 ms.
        if (hasStep && now - lastStep < 100)
            return false;
        hasStep = true;
        lastStep = now;
        return true;
    }
};
// One throttle for each direction, so a drag into a corner can scroll both ways on the same mouse
// move.
ScrollThrottle g_horzThrottle;
ScrollThrottle g_vertThrottle;

QRect ToQRect(const DeviceRect& r)
{
    // The right and bottom of a DeviceRect lie one past the last pixel, while QRect::right() and
    // bottom() are the last pixel itself. That is why the way back, in ScrollWindow and
    // RenderInvalid, adds 1.
    return QRect(r.left, r.top, r.Width(), r.Height());
}

// Scroll-bar actions as the line and page codes of the scroll handlers; -1 for the rest.
int ScrollCode(int action)
{
    // The codes index the steps tables of OnHScroll and OnVScroll, so their order must match
    // there. Thumb moves and jumps to either end fall to -1.
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return 0;
    case QAbstractSlider::SliderSingleStepAdd: return 1;
    case QAbstractSlider::SliderPageStepSub: return 2;
    case QAbstractSlider::SliderPageStepAdd: return 3;
    default: return -1;
    }
}

} // namespace

CDURVENView::CDURVENView(QWidget* parent)
    : QWidget(parent)
{
    // Qt no longer clears the window before a paint, so paintEvent has to cover each pixel of the
    // event's area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The undo stack only reports a record it had to refuse; the window owning it tells the user.
    m_undoStack.SetFailureHandler([](const std::string& caption, const std::string& text) {
        ShowMessageBox(caption, text, MB_ICON_NONE, MB_BUTTONS_OK);
    });
    // Input-method text reaches the edited block as it reaches any text field.
    setAttribute(Qt::WA_InputMethodEnabled);
    // Moves must arrive with no button held too, because OnMouseMove sets the rulers' cursor marks
    // from them.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    m_pHorzBar = new QScrollBar(Qt::Horizontal, this);
    m_pVertBar = new QScrollBar(Qt::Vertical, this);
    // The bars only ask for steps: their thumbs stay where the last zoom put them, and a thumb
    // drag does nothing.
    for (QScrollBar* bar : { m_pHorzBar, m_pVertBar }) {
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar](int action) {
            // Qt emits actionTriggered after it has moved the slider position but before it takes
            // that over as the value. Putting the position back to the value here cancels the
            // move, so the thumb stays where it was.
            bar->setSliderPosition(bar->value());
            const int code = ScrollCode(action);
            if (code < 0)
                return;
            if (bar == m_pHorzBar)
                OnHScroll(code);
            else
                OnVScroll(code);
        });
    }
    LayoutScrollBars();
    // Grid capture is the ScrollLock toggle; its check mark belongs to every view.
    OnUpdateCommand(32815, [](CCmdUI& ui) { ui.SetCheck(IsScrollLockOn() ? 1 : 0); });
}

CDURVENView::~CDURVENView()
{
    // The view owns the manager given to SetRulerManager. The scroll bars are child widgets and go
    // with the QWidget base.
    delete m_pRulerManager;
    m_pRulerManager = nullptr;
}

double CDURVENView::GetScale() const
{
    // The scale is page units per pixel, as DeviceToDoc multiplies pixels by it. With no manager,
    // 1.0 agrees with the pixel-for-pixel mapping used there.
    return m_pRulerManager ? *m_pRulerManager->ScalePointer() : 1.0;
}

CMatrix* CDURVENView::GetViewMatrix()
{
    return m_pRulerManager ? m_pRulerManager->GetViewMatrix() : nullptr;
}

std::unique_ptr<DeviceContext> CDURVENView::GetDC()
{
    // Drawn straight into the picture; what changed is shown when the context goes.
    return std::make_unique<DeviceContext>(BackBuffer(), [this](const DeviceRect& r) { update(ToQRect(r)); });
}

void CDURVENView::Invalidate(bool)
{
    // The whole client area replaces whatever was marked before. Nothing is rendered here; that
    // waits for the next paint or UpdateWindow.
    m_invalid = QRegion(0, 0, ClientWidth(), ClientHeight());
    update();
}

void CDURVENView::InvalidateRect(const DeviceRect& rect, bool)
{
    // Clipped to the client area so that m_invalid does not reach under the scroll bars or past
    // the back buffer.
    const QRect r = ToQRect(rect).intersected(QRect(0, 0, ClientWidth(), ClientHeight()));
    if (r.isEmpty())
        return;
    m_invalid += r;
    update(r);
}

int CDURVENView::ClientWidth() const
{
    // isHidden is asked rather than isVisible, because a bar is not visible before its window is,
    // yet room must be left for it by then. A window 800 wide with a bar of 17 gives 783; one
    // narrower than the bar gives 0.
    return std::max(
        0, width() - (m_pVertBar && !m_pVertBar->isHidden() ? m_pVertBar->sizeHint().width() : 0));
}

int CDURVENView::ClientHeight() const
{
    return std::max(
        0, height() - (m_pHorzBar && !m_pHorzBar->isHidden() ? m_pHorzBar->sizeHint().height() : 0));
}

void CDURVENView::SetCursor(ViewCursor cursor)
{
    CDesignViewServices::SetCursor(cursor);
    // The program's own cursors by resource id, the system's by their standard ids.
    setCursor(LoadProgramCursor(cursor));
}

void CDURVENView::SetRulerManager(CRulerManager* manager)
{
    // Without this test, setting the same manager again would delete it and then keep the dead
    // pointer.
    if (manager == m_pRulerManager)
        return;
    delete m_pRulerManager;
    m_pRulerManager = manager;
}

void CDURVENView::DeviceToDoc(int x, int y, float* out) const
{
    if (!m_pRulerManager) {
        out[0] = static_cast<float>(x);
        out[1] = static_cast<float>(y);
        return;
    }
    const int w = m_pRulerManager->GetRulerWidth();
    const double s = *m_pRulerManager->ScalePointer();
    FloatPoint origin { 0, 0 };
    m_pRulerManager->GetOrigin(&origin);
    // Pixel w, just past the ruler, lies on the origin, and the same ruler width serves both axes.
    // With w = 20, s = 0.5 and origin.x = 10, pixel 120 gives (120 - 20) * 0.5 + 10 = 60.
    out[0] = static_cast<float>((x - w) * s + origin.x);
    out[1] = static_cast<float>((y - w) * s + origin.y);
}

void CDURVENView::DeviceToDocRect(int left, int top, int right, int bottom, CFloatRect* out) const
{
    float a[2];
    float b[2];
    DeviceToDoc(left, top, a);
    DeviceToDoc(right, bottom, b);
    *out = CFloatRect(a[0], a[1], b[0], b[1]);
}

void CDURVENView::ZoomToPageSize(CFloatRect rect)
{
    // Kept even when there is no manager yet, because OnRButtonUp goes back to this page size.
    // Only right and bottom are stored, so the page is taken to begin at 0, 0.
    m_pageWidth = rect.right;
    m_pageHeight = rect.bottom;
    if (!m_pRulerManager)
        return;
    m_pRulerManager->SetVisibleRect(&rect);
    const int m = TruncateToInt(std::max(rect.right, rect.bottom));
    // Read after SetVisibleRect, so that the bars get the origin of the new zoom.
    FloatPoint origin { 0, 0 };
    m_pRulerManager->GetOrigin(&origin);
    const int positions[2] = { TruncateToInt(origin.x), TruncateToInt(origin.y) };
    QScrollBar* bars[2] = { m_pHorzBar, m_pVertBar };
    for (int i = 0; i < 2; ++i) {
        // Keeps the bars from signalling while range and value are set by the program.
        const QSignalBlocker quiet(bars[i]);
        // For a page of 400 by 900, m is 900 and both bars run from -1800 to 2700. setValue limits
        // an origin outside that range to its nearer end.
        bars[i]->setRange(-2 * m, 3 * m);
        bars[i]->setValue(positions[i]);
    }
    m_pRulerManager->InvalidateRulers(true);
    m_pRulerManager->UpdateRulers();
}

void CDURVENView::ZoomToRect(CFloatRect* rect)
{
    if (!m_pRulerManager || !rect)
        return;
    m_pRulerManager->ShowRect(*rect);
    m_pRulerManager->LayoutRulers();
}

void CDURVENView::DrawDragFeedback()
{
    DrawDragShape(m_dragKind);
}

void CDURVENView::DrawDragShape(uint16_t kind)
{
    // The bits above the lowest four choose the shape, and the full kind chooses the pen. The zoom
    // band's 33 is 0x21 and gives 0x20, a rectangle; a kind of 0 draws nothing, so a call without
    // a drag does no harm.
    const int shape = kind & 0xFFF0;
    if (shape != 0x10 && shape != 0x20 && shape != 0x30)
        return;
    std::unique_ptr<DeviceContext> dc = GetDC();
    // With this mode a second drawing of the same shape restores the pixels. The null brush leaves
    // the inside of the shape untouched.
    dc->SetROP2(R2_NOTXORPEN);
    dc->SelectBrush(g_StockNullBrush);
    SelectRubberBandPen(*dc, kind);
    CFloatRect band = m_dragRect;
    DeviceRect r { TruncateToInt(band.left), TruncateToInt(band.top), TruncateToInt(band.right),
        TruncateToInt(band.bottom) };
    // m_dragRect is in page coordinates, so the band is mapped anew at each drawing. It lands on
    // its old pixels only while the matrix is unchanged.
    if (const CMatrix* matrix = GetViewMatrix())
        matrix->TransformRectCorners(band, &r);
    switch (shape) {
    case 0x10:
        dc->MoveTo(r.left, r.top);
        dc->LineTo(r.right, r.bottom);
        break;
    case 0x20: dc->Rectangle(r.left, r.top, r.right, r.bottom); break;
    default: dc->Ellipse(r.left, r.top, r.right, r.bottom); break;
    }
}

void CDURVENView::OnLButtonDown(unsigned, const DevicePoint&) { }

void CDURVENView::OnLButtonUp(unsigned, const DevicePoint&) { }

void CDURVENView::OnLButtonDblClk(unsigned, const DevicePoint&) { }

void CDURVENView::OnRButtonDown(unsigned flags, const DevicePoint& point)
{
    if (!(flags & MK_SHIFT))
        return;
    float p[2];
    DeviceToDoc(point.x, point.y, p);
    // A band without size is drawn at once, because each mouse move begins by drawing the old band
    // again to erase it. Without this first drawing that erasing would leave a mark.
    m_dragRect = CFloatRect(p[0], p[1], p[0], p[1]);
    m_dragKind = 33;
    DrawDragFeedback();
}

void CDURVENView::OnMouseMove(unsigned flags, const DevicePoint& point)
{
    float p[2];
    DeviceToDoc(point.x, point.y, p);
    if (m_pRulerManager)
        m_pRulerManager->SetCursorMarks(p[0], p[1]);
    if ((flags & MK_LBUTTON) && m_pRulerManager) {
        // Held near the rulers or the far edges, the view scrolls towards that side.
        const int w = m_pRulerManager->GetRulerWidth();
        const int right = ClientWidth();
        const int bottom = ClientHeight();
        // With w = 20 and a client width of 800, x from 21 to 29 scrolls left and x from 786 to
        // 799 scrolls right. Steps come with mouse moves only, so a mouse held still does not go
        // on scrolling.
        if (point.x > w && point.x < w + 10)
            OnHScroll(0);
        else if (point.x > right - 15 && point.x < right)
            OnHScroll(1);
        if (point.y > w && point.y < w + 10)
            OnVScroll(0);
        else if (point.y > bottom - 15 && point.y < bottom)
            OnVScroll(1);
    }
    if (m_dragKind) {
        DrawDragFeedback();
        // Mapped again because a scroll just above may have moved the origin, which puts another
        // page point under the same pixel.
        DeviceToDoc(point.x, point.y, p);
        m_dragRect.right = p[0];
        m_dragRect.bottom = p[1];
        DrawDragFeedback();
    }
}

void CDURVENView::OnRButtonUp(unsigned flags, const DevicePoint&)
{
    const uint16_t kind = m_dragKind;
    // Erased while m_dragKind and m_dragRect still hold what was drawn last; both change right
    // below.
    if (kind)
        DrawDragFeedback();
    // Any right release ends the zoom drag, with or without Shift: a band left running would
    // follow the mouse until some later release.
    m_dragKind = 0;
    // A band pulled up or to the left has its corners swapped. They are put in order so that the
    // size test below sees positive lengths.
    m_dragRect.Normalize();
    if (!m_pRulerManager)
        return;
    const int cw = ClientWidth();
    const int ch = ClientHeight();
    CFloatRect target;
    bool zoom = false;
    if (IsKeyDown(StateKey::Alt)) {
        // The rectangle is twice the client area about its middle: 800 by 600 pixels give -400,
        // -300 to 1200, 900. Alt is tested first and so wins over a band drawn with Shift.
        DeviceToDocRect(-cw / 2, -ch / 2, cw + cw / 2, ch + ch / 2, &target);
        zoom = true;
    } else if ((flags & MK_SHIFT) && (kind & 32)) {
        // At least 3 pixels each way; the page coordinates carry the rounding of the mapping,
        // so a band of exactly 3 pixels may come out a hair short of 3 scale steps.
        const double s = GetScale();
        const double slack = 1e-3;
        // Dividing by the scale turns page lengths into pixels: at s = 0.5 a band 1.5 units wide
        // is 3 pixels and counts. A smaller band is taken as a click, which zooms out about the
        // middle with the node tool and shows the page from -10, -10 with the others.
        if ((m_dragRect.right - m_dragRect.left) / s + slack >= 3
            && (m_dragRect.bottom - m_dragRect.top) / s + slack >= 3)
            target = m_dragRect;
        else if (m_currentTool == ID_TOOL_NODE)
            DeviceToDocRect(-cw / 2, -ch / 2, cw + cw / 2, ch + ch / 2, &target);
        else
            target = CFloatRect(-10, -10, m_pageWidth, m_pageHeight);
        zoom = true;
    }
    if (!zoom)
        return;
    m_pRulerManager->SetVisibleRect(&target);
    m_pRulerManager->InvalidateRulers(true);
    m_pRulerManager->UpdateRulers();
    Invalidate(true);
}

void CDURVENView::wheelEvent(QWheelEvent* event)
{
    // A turn of the wheel scrolls a line, as the scroll bars' arrows do; with Shift (or a
    // sideways wheel) it scrolls across.
    const QPoint delta = event->angleDelta();
    const bool across = (event->modifiers() & Qt::ShiftModifier) || (delta.y() == 0 && delta.x() != 0);
    const int amount = delta.y() != 0 ? delta.y() : delta.x();
    if (amount == 0) {
        event->ignore();
        return;
    }
    // A positive turn is up or left, which is code 0. One event gives at most one step, whatever
    // its amount, and the throttle may drop it.
    const int code = amount > 0 ? 0 : 1;
    if (across)
        OnHScroll(code);
    else
        OnVScroll(code);
    event->accept();
}

void CDURVENView::OnHScroll(int code)
{
    if (!g_horzThrottle.Pass() || code < 0 || code > 3)
        return;
    const int cw = ClientWidth();
    // Positive steps push the picture right and bring in what lies to the left. A client width of
    // 800 gives 80, -80, 266 and -266 for codes 0 to 3.
    const int steps[4] = { cw / 10, -(cw / 10), cw / 3, -(cw / 3) };
    if (!m_pRulerManager)
        return;
    const int w = m_pRulerManager->GetRulerWidth();
    // The feedback is taken off before the mapping and the pixels move, or its inverted pixels
    // would move along and could no longer be erased. It is put back only after UpdateWindow has
    // filled the bared strip, so that it is drawn over finished pixels.
    RedrawDragFeedback(0);
    m_pRulerManager->Scroll(steps[code], 0);
    ScrollWindow(steps[code], 0, DeviceRect { w, w, cw, ClientHeight() });
    UpdateWindow();
    RedrawDragFeedback(0);
}

void CDURVENView::OnVScroll(int code)
{
    if (!g_vertThrottle.Pass() || code < 0 || code > 3)
        return;
    const int ch = ClientHeight();
    const int steps[4] = { ch / 10, -(ch / 10), ch / 3, -(ch / 3) };
    if (!m_pRulerManager)
        return;
    // The ruler width is also the top of the scrolled area, so the upper ruler stays in place. The
    // order of the steps below is that of OnHScroll and is needed for the same reason.
    const int w = m_pRulerManager->GetRulerWidth();
    RedrawDragFeedback(0);
    m_pRulerManager->Scroll(0, steps[code]);
    ScrollWindow(0, steps[code], DeviceRect { w, w, ClientWidth(), ch });
    UpdateWindow();
    RedrawDragFeedback(0);
}

void CDURVENView::OnInitialUpdate() { }

void CDURVENView::OnPaint(DeviceContext&, const DeviceRect&) { }

void CDURVENView::OnSize(int, int) { }

void CDURVENView::ScrollWindow(int dx, int dy, const DeviceRect& within)
{
    const QRect area = ToQRect(within).intersected(QRect(0, 0, ClientWidth(), ClientHeight()));
    if (area.isEmpty())
        return;
    // The pixels move inside the area; the strip they leave is painted anew.
    const Bitmap before = BackBuffer();
    {
        DeviceContext dc(BackBuffer());
        // The clip keeps the shifted pixels inside the area; without it they would run over the
        // rulers.
        dc.IntersectClipRect(area.left(), area.top(), area.right() + 1, area.bottom() + 1);
        dc.BitBlt(area.left() + dx, area.top() + dy, area.width(), area.height(), before, area.left(),
            area.top(), SRCCOPY);
    }
    const QRegion moved = QRegion(area.translated(dx, dy)).intersected(area);
    // Areas still waiting to be drawn move with the pixels, as their stale content has moved too.
    m_invalid = m_invalid.translated(dx, dy).intersected(QRegion(0, 0, ClientWidth(), ClientHeight()));
    // For an area from x = 20 to 799 and dx = 80, the moved pixels cover 100 to 799 and the strip
    // from 20 to 99 is marked. A step larger than the area marks all of it.
    m_invalid += QRegion(area).subtracted(moved);
    update(area);
}

void CDURVENView::RenderInvalid()
{
    if (m_invalid.isEmpty())
        return;
    // The region is taken over and emptied before painting, so that an area OnPaint itself marks
    // is kept for the next round and not wiped at the end.
    const QRegion invalid = m_invalid;
    m_invalid = QRegion();
    for (const QRect& r : invalid) {
        DeviceContext dc(BackBuffer());
        dc.IntersectClipRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
        OnPaint(dc, DeviceRect { r.left(), r.top(), r.right() + 1, r.bottom() + 1 });
    }
}

void CDURVENView::UpdateWindow()
{
    // repaint calls paintEvent at once, which finds nothing left to render and only copies the
    // buffer.
    RenderInvalid();
    repaint();
}

void CDURVENView::paintEvent(QPaintEvent* event)
{
    RenderInvalid();
    QPainter painter(this);
    const QRect client(0, 0, ClientWidth(), ClientHeight());
    const QRect area = event->rect().intersected(client);
    // Source and target are the same rectangle, so buffer and client pixels correspond one to one.
    painter.drawImage(area, BackBuffer().Image(), area);
    // The corner between the two scroll bars.
    const QRegion rest = QRegion(event->rect()).subtracted(client);
    for (const QRect& r : rest)
        painter.fillRect(r, palette().window());
}

void CDURVENView::LayoutScrollBars()
{
    const int bw = m_pVertBar->sizeHint().width();
    const int bh = m_pHorzBar->sizeHint().height();
    // In a window of 800 by 600 with bars 17 thick, the horizontal one lies at 0, 583 and is 783
    // long. The 17 by 17 corner belongs to neither; paintEvent fills it.
    m_pHorzBar->setGeometry(0, height() - bh, std::max(0, width() - bw), bh);
    m_pVertBar->setGeometry(width() - bw, 0, bw, std::max(0, height() - bh));
}

void CDURVENView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutScrollBars();
    // The bars are placed and the buffer has its new size before OnSize runs, so a derived view
    // may already draw there. The buffer keeps at least one pixel each way when the client area
    // shrinks to nothing.
    ResizeBackBuffer(std::max(1, ClientWidth()), std::max(1, ClientHeight()));
    m_invalid = QRegion(0, 0, ClientWidth(), ClientHeight());
    OnSize(ClientWidth(), ClientHeight());
}

unsigned CDURVENView::MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    // Alt has no bit in the flags, so handlers such as OnRButtonUp read it from these key states.
    // Setting them from each mouse event also corrects a key change that happened while another
    // window had the focus.
    SetKeyDown(StateKey::Shift, modifiers & Qt::ShiftModifier);
    SetKeyDown(StateKey::Control, modifiers & Qt::ControlModifier);
    SetKeyDown(StateKey::Alt, modifiers & Qt::AltModifier);
    unsigned flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

void CDURVENView::mousePressEvent(QMouseEvent* event)
{
    const unsigned flags = MouseFlags(event->buttons(), event->modifiers());
    const DevicePoint point { event->position().toPoint().x(), event->position().toPoint().y() };
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(flags, point);
    else if (event->button() == Qt::RightButton)
        OnRButtonDown(flags, point);
}

void CDURVENView::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt's buttons() no longer holds the button just released, so its MK flag is missing here. The
    // choice of handler therefore rests on button().
    const unsigned flags = MouseFlags(event->buttons(), event->modifiers());
    const DevicePoint point { event->position().toPoint().x(), event->position().toPoint().y() };
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(flags, point);
    else if (event->button() == Qt::RightButton)
        OnRButtonUp(flags, point);
}

void CDURVENView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const unsigned flags = MouseFlags(event->buttons(), event->modifiers());
    const DevicePoint point { event->position().toPoint().x(), event->position().toPoint().y() };
    if (event->button() == Qt::LeftButton)
        OnLButtonDblClk(flags, point);
    else if (event->button() == Qt::RightButton)
        OnRButtonDown(flags, point);
}

void CDURVENView::mouseMoveEvent(QMouseEvent* event)
{
    const unsigned flags = MouseFlags(event->buttons(), event->modifiers());
    OnMouseMove(flags, DevicePoint { event->position().toPoint().x(), event->position().toPoint().y() });
}

namespace {

bool SetStateKey(int key, bool down)
{
    // The result tells keyPressEvent whether the key was one of these, in which case it is not
    // passed on to QWidget.
    switch (key) {
    case Qt::Key_Shift: SetKeyDown(StateKey::Shift, down); return true;
    case Qt::Key_Control: SetKeyDown(StateKey::Control, down); return true;
    case Qt::Key_Alt: SetKeyDown(StateKey::Alt, down); return true;
    case Qt::Key_Z: SetKeyDown(StateKey::Z, down); return true;
    case Qt::Key_X: SetKeyDown(StateKey::X, down); return true;
    default: return false;
    }
}

} // namespace

void CDURVENView::keyPressEvent(QKeyEvent* event)
{
    // Repeats are left out, or holding the key would switch grid capture on and off.
    if (event->key() == Qt::Key_ScrollLock && !event->isAutoRepeat())
        SetScrollLockOn(!IsScrollLockOn());
    const bool stateKey = SetStateKey(event->key(), true);
    // Z and X are snapping keys and letters too: an edited text gets the letter all the same.
    if (!event->text().isEmpty())
        OnTextInput(event->text(), false);
    if (!stateKey)
        QWidget::keyPressEvent(event);
}

void CDURVENView::inputMethodEvent(QInputMethodEvent* event)
{
    // Only committed text is passed on; text still being composed is not.
    if (!event->commitString().isEmpty())
        OnTextInput(event->commitString(), true);
    event->accept();
}

void CDURVENView::timerEvent(QTimerEvent* event)
{
    OnTimerTick(event->timerId());
}

void CDURVENView::OnTextInput(const QString&, bool) { }

void CDURVENView::OnTimerTick(int id)
{
    // The base has no use for ticks, so it stops the timer at its first one. An override that
    // wants further ticks must not call this for its own timer.
    killTimer(id);
}

void CDURVENView::keyReleaseEvent(QKeyEvent* event)
{
    // Some platforms send release and press pairs while a key is held. Ignoring those releases
    // keeps the key's state down until it is really let go.
    if (!event->isAutoRepeat())
        SetStateKey(event->key(), false);
    QWidget::keyReleaseEvent(event);
}
