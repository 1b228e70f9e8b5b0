/*
 * Draws the rulers along the top and left edges of a view and runs the guide lines dragged out of
 * them. The manager holds the scale and the document origin; SetVisibleRect and Scroll change them
 * and pass them to the rulers and, as a matrix, to the view. A ruler marked dirty is painted into
 * its own buffer, on which the cursor mark is then toggled with an inverting pen. Mouse press,
 * move and release form one drag, whose kind m_dragState holds until the release. Snapping works
 * from the same guide list and scale.
 */
#include "app/RulerManager.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/DURVENView.h"
#include "app/QUORVINXDoc.h"
#include "model/AuxObjArray.h"
#include "model/GuideLine.h"
#include "model/Helpers.h"
#include "platform/InputState.h"
#include "platform/MessageBox.h"
#include "platform/SharedPens.h"

namespace {

// The rulers' face, a light grey like the rest of the window's frames.
constexpr ColorValue kRulerFace = 0xC0C0C0;
constexpr ColorValue kWhite = 0xFFFFFF;

// Scales below this are raised to it (50 pixels per millimetre at most).
constexpr float kMinScale = 0.02f;
// Scales above this are shown at 10,000,000 units per pixel.
constexpr float kMaxLadderScale = 1000000.0f;
constexpr int kTopStep = 10000000;

// A pixel coordinate from a double, truncated toward zero and kept inside the int range.
int SaturateToInt(double v)
{
    // Clamping lets NaN through, and converting NaN to int is undefined, so it is caught first.
    if (std::isnan(v))
        return 0;
    constexpr double lo = -2147483648.0;
    constexpr double hi = 2147483647.0;
    // -2.7 gives -2, and 3e9 gives 2147483647 instead of an undefined conversion.
    return static_cast<int>(std::clamp(std::trunc(v), lo, hi));
}

// One provider serves the managers together; while it is null no properties are shown.
CRulerManager::PropertyWindowProvider g_propertyWindowProvider = nullptr;

// The comparison is exact: an angle of 180.001 counts as neither horizontal nor vertical, and
// SnapRect passes such a guide by.
bool IsHorizontalAngle(double a)
{
    return a == 0.0 || a == 180.0 || a == 360.0;
}

bool IsVerticalAngle(double a)
{
    return a == 90.0 || a == 270.0;
}

} // namespace

// ---- CRuler ----

CRuler::CRuler(QWidget* parent, bool horizontal)
    : QWidget(parent)
    , m_horizontal(horizontal)
    , m_buffer(1, 1, kRulerFace)
{
    // Presses over a ruler are the view's: they start guide drags.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt need not clear the background, since paintEvent covers the exposed area from the buffer.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

// Only stores the values. The caller must invalidate the ruler afterwards, or later cursor marks
// would be placed by the new scale on a picture drawn with the old one.
void CRuler::SetScale(int step, float origin, float scale)
{
    m_smallStep = static_cast<float>(step);
    m_middleStep = 10.0f * static_cast<float>(step);
    m_largeStep = 100.0f * static_cast<float>(step);
    m_origin = origin;
    m_scale = scale;
}

// Drawing goes into the buffer, not onto the screen; the callback schedules a repaint of the
// rectangle that was touched.
std::unique_ptr<DeviceContext> CRuler::GetDC()
{
    return std::make_unique<DeviceContext>(
        m_buffer, [this](const DeviceRect& r) { update(QRect(r.left, r.top, r.Width(), r.Height())); });
}

void CRuler::InvalidateRuler(bool)
{
    // The whole ruler is painted each time, so erasing or not comes to the same.
    m_dirty = true;
    update();
}

// Brings the ruler up to date at once instead of waiting for the event loop. The buffer is
// rendered even while the ruler is hidden; only the repaint depends on its being visible.
void CRuler::UpdateRuler()
{
    if (m_dirty)
        Render();
    if (isVisible())
        repaint();
}

void CRuler::Render()
{
    // The buffer follows the window's size even before the window has been shown.
    const int w = std::max(1, width());
    // At least one pixel each way, so the buffer is not empty while the widget has no size.
    const int h = std::max(1, height());
    if (m_buffer.Width() != w || m_buffer.Height() != h)
        m_buffer.Resize(w, h, kRulerFace);
    m_thickness = m_horizontal ? height() : width();
    m_buffer.Fill(kRulerFace);
    DeviceContext dc(m_buffer);
    Paint(dc);
    m_dirty = false;
}

// Draws the edges, then the ticks, then the cursor mark, and returns the number of ticks. The mark
// must come last: it inverts what lies below it, so anything drawn over it later would spoil its
// removal.
int CRuler::Paint(DeviceContext& dc)
{
    const int width = dc.Target().Width();
    const int height = dc.Target().Height();
    const Pen oldPen = dc.SelectPen(Pen { PS_SOLID, 1, kWhite });
    if (m_horizontal) {
        dc.MoveTo(1, 1);
        dc.LineTo(width - 1, 1);
        dc.SelectPen(g_StockBlackPen);
        dc.MoveTo(0, height - 1);
        dc.LineTo(width - 1, height - 1);
    } else {
        dc.MoveTo(1, 0);
        dc.LineTo(1, height);
        dc.SelectPen(g_StockBlackPen);
        dc.MoveTo(width - 1, 0);
        dc.LineTo(width - 1, height);
    }
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const int ticks = PaintTicks(dc);
    dc.SetBkMode(oldMode);
    dc.SelectPen(oldPen);
    DrawCursorMark(&dc, m_cursorMark);
    return ticks;
}

// Draws the ticks that fall in the visible stretch and returns how many. With step 100, scale 4
// and origin 250, the first index is 2: position 200 lands at pixel -12, 300 at pixel 12, and so
// on every 25 pixels. Index 10, position 1000, lands at pixel 187 and is labelled 100.
int CRuler::PaintTicks(DeviceContext& dc)
{
    const double t = m_smallStep;
    const double s = m_scale;
    const double o = m_origin;
    // Nothing to measure before the first scale is set.
    if (!(t > 0) || !(s > 0) || !std::isfinite(t) || !std::isfinite(s) || !std::isfinite(o))
        return 0;
    // Taken from the buffer along the ruler's direction; times the scale it gives the document
    // position where the loop stops.
    const int length = m_horizontal ? dc.Target().Width() : dc.Target().Height();
    const double end = o + length * s;
    // Ticks are counted by their index k (position k * t): adding the step to a running float
    // position stops moving it once the origin is large, and the loop would never end.
    const double first = std::trunc(o / t);
    if (std::fabs(first) > 9.0e15) // beyond the integers a double holds exactly
        return 0;
    const int h = m_thickness;
    Font oldFont;
    if (!m_horizontal)
        oldFont = dc.SelectFont(NewRotatedFont("Arial", 6, 8));
    int ticks = 0;
    // The step is never below the scale, so there is at most one tick per pixel, and one
    // before pixel 0.
    int64_t k = static_cast<int64_t>(first);
    // The count bounds the loop even if the position test were not to end it.
    for (int i = 0; i < length + 2; ++i, ++k) {
        const double p = static_cast<double>(k) * t;
        if (!(p < end))
            break;
        const int at = SaturateToInt((p - o) / s);
        int tip;
        bool label = true;
        // Every hundredth tick is the longest and every tenth is middling; both carry a label. For
        // a thickness of 20 the tips lie at 5, 10 and 15, so the lines are 15, 10 and 5 pixels
        // long. The remainder of a negative multiple is also 0, so this holds left of the
        // document's zero too.
        if (k % 100 == 0) {
            tip = h / 4;
        } else if (k % 10 == 0) {
            tip = h / 2;
        } else {
            tip = 3 * h / 4;
            label = false;
        }
        char text[64] = "";
        if (label)
            std::snprintf(text, sizeof text, "%-6.0f", std::trunc(p / 10));
        if (m_horizontal) {
            dc.MoveTo(at, h);
            dc.LineTo(at, tip);
            if (label)
                dc.TextOut(at + 1, 0, text);
        } else {
            // The same tick with the axes exchanged; the label uses the rotated font selected
            // above.
            dc.MoveTo(h, at);
            dc.LineTo(tip, at);
            if (label)
                dc.TextOut(3 * h / 4, at + 3, text);
        }
        ++ticks;
    }
    if (!m_horizontal)
        dc.SelectFont(oldFont);
    return ticks;
}

// Toggles the mark at a document position. The pen mode inverts, so a second call with the same
// position, origin and scale restores the picture. Without a device context the ruler's own buffer
// is drawn on.
void CRuler::DrawCursorMark(DeviceContext* dc, float position)
{
    // Stored even if nothing can be drawn: a position that is not finite is then skipped by the
    // later erasing call as well, and the two stay paired.
    m_cursorMark = position;
    if (!(m_scale > 0) || !std::isfinite(m_scale) || !std::isfinite(position))
        return;
    std::unique_ptr<DeviceContext> own;
    if (!dc) {
        own = GetDC();
        dc = own.get();
    }
    const int at = SaturateToInt((static_cast<double>(position) - m_origin) / m_scale);
    const int h = m_thickness;
    const Pen oldPen = dc->SelectPen(g_PenRed);
    const int oldRop = dc->SetROP2(R2_NOTXORPEN);
    if (m_horizontal) {
        dc->MoveTo(at, 0);
        dc->LineTo(at, h);
    } else {
        dc->MoveTo(0, at);
        dc->LineTo(h, at);
    }
    dc->SetROP2(oldRop);
    dc->SelectPen(oldPen);
}

// Moves the mark by toggling it off at the stored position and on at the new one. This relies on
// the buffer already showing the mark at the stored position, which Render leaves behind.
void CRuler::MoveCursorMark(DeviceContext* dc, float position)
{
    // A ruler waiting for its paint would draw the marks on an outdated picture.
    if (m_dirty)
        Render();
    std::unique_ptr<DeviceContext> own;
    if (!dc) {
        own = GetDC();
        dc = own.get();
    }
    DrawCursorMark(dc, m_cursorMark);
    DrawCursorMark(dc, position);
}

void CRuler::paintEvent(QPaintEvent* event)
{
    if (m_dirty)
        Render();
    // Buffer and widget share the same coordinates, so the exposed rectangle serves as both source
    // and target.
    QPainter painter(this);
    painter.drawImage(event->rect(), m_buffer.Image(), event->rect());
}

void CRuler::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_thickness = m_horizontal ? height() : width();
    InvalidateRuler(true);
}

// ---- CRulerCorner ----

CRulerCorner::CRulerCorner(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void CRulerCorner::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor(QRgb(kRulerFace)));
}

// ---- CRulerManager ----

CRulerManager::CRulerManager(CDURVENView* owner, int rulerWidth)
    : m_owner(owner)
    , m_horzRuler(new CHorzRuler(owner))
    , m_vertRuler(new CVertRuler(owner))
    , m_corner(new CRulerCorner(owner))
    , m_rulerWidth(rulerWidth)
{
    // Placed once, as its square depends only on the ruler width and not on the window's size.
    m_corner->setGeometry(0, 0, rulerWidth, rulerWidth);
    m_corner->show();
}

CRulerManager::~CRulerManager()
{
    // The document owns the guide list; the rulers are the manager's.
    delete m_horzRuler.data();
    // Deleting null does nothing, and Qt takes a deleted child out of its parent, so the owner
    // will not delete it again.
    delete m_vertRuler.data();
    delete m_corner.data();
}

void CRulerManager::GetOrigin(FloatPoint* out) const
{
    if (out)
        *out = { m_originX, m_originY };
}

// The inverse of the view matrix: the ruler band is taken off before scaling. With ruler width 20,
// scale 4 and origin 250, pixel 120 gives (120 - 20) * 4 + 250 = 650.
FloatPoint CRulerManager::DeviceToDoc(const DevicePoint& point) const
{
    return { static_cast<float>((point.x - m_rulerWidth) * m_scale + m_originX),
        static_cast<float>((point.y - m_rulerWidth) * m_scale + m_originY) };
}

// Starts at the origin, which lies at the inner edge of the rulers, but spans the whole client
// size, so it reaches one ruler width further right and down than the view shows.
CFloatRect CRulerManager::GetVisibleArea() const
{
    const int width = m_owner ? m_owner->ClientWidth() : 0;
    const int height = m_owner ? m_owner->ClientHeight() : 0;
    return CFloatRect(m_originX, m_originY, static_cast<float>(m_originX + width * m_scale),
        static_cast<float>(m_originY + height * m_scale));
}

// Must follow each change of the matrix, so that the view and the rulers agree on the position.
void CRulerManager::SyncViewMatrix()
{
    if (m_owner && m_matrix)
        m_owner->SetViewMatrix(*m_matrix);
}

// Fits the rectangle into the area beside the rulers, centres it, and returns the scale used, in
// document units per pixel. That scale can differ from the exact fit because of the limits below.
// A null rectangle changes nothing and returns 1.
float CRulerManager::SetVisibleRect(const CFloatRect* rect)
{
    if (!rect)
        return 1.0f;
    const CFloatRect r = *rect;
    // The area right of and below the rulers; a window no wider than the rulers still gets a
    // pixel, or the scale would come from a division by zero.
    const int a = std::max(1, (m_owner ? m_owner->ClientWidth() : 0) - m_rulerWidth);
    const int b = std::max(1, (m_owner ? m_owner->ClientHeight() : 0) - m_rulerWidth);
    const float sx = (r.right - r.left) / static_cast<float>(a);
    const float sy = (r.bottom - r.top) / static_cast<float>(b);
    // The larger scale shows the whole rectangle; the other direction gets spare room.
    float s = sx > sy ? sx : sy;
    // Written as a negation so that NaN, too, ends up at the minimum.
    if (!(s >= kMinScale))
        s = kMinScale;

    // The label step: the smallest power of ten above the scale (every scale up to the top of
    // the ladder has one), ten times more when small ticks would come closer than 3 pixels.
    int step;
    if (s > kMaxLadderScale) {
        step = kTopStep;
        s = static_cast<float>(kTopStep);
    } else {
        step = 1;
        // At scale 4 this stops at 10. Ticks would then be 2.5 pixels apart, so the test below
        // raises the step to 100, or 25 pixels. At scale 2 the step remains 10, which gives 5
        // pixels.
        while (static_cast<float>(step) <= s)
            step *= 10;
    }
    if (static_cast<float>(step) / s < 3)
        step *= 10;
    m_labelStep = step;

    m_scale = s;
    // Half the spare room goes before the rectangle: 1000 units across 500 pixels at scale 4 show
    // 2000 units, so the origin lies 500 before the left edge.
    m_originX = r.left - (static_cast<float>(a) * s - (r.right - r.left)) / 2;
    m_originY = r.top - (static_cast<float>(b) * s - (r.bottom - r.top)) / 2;
    if (m_horzRuler)
        m_horzRuler->SetScale(step, m_originX, s);
    if (m_vertRuler)
        m_vertRuler->SetScale(step, m_originY, s);

    if (!m_matrix)
        m_matrix = std::make_unique<CMatrix>();
    m_matrix->SetIdentity();
    m_matrix->m11 = 1 / s;
    m_matrix->m22 = 1 / s;
    // The offset places the document origin at the inner edge of the rulers and not at pixel 0.
    m_matrix->m31 = static_cast<float>(m_rulerWidth) - m_originX / s;
    m_matrix->m32 = static_cast<float>(m_rulerWidth) - m_originY / s;
    SyncViewMatrix();

    // Needed after the SetScale calls above, which do not repaint by themselves.
    InvalidateRulers(true);
    return s;
}

float CRulerManager::ShowRect(CFloatRect rect)
{
    return SetVisibleRect(&rect);
}

// Fits the rulers to the owner's client size. For a width of 800 and a ruler width of 20, the
// horizontal ruler starts at x 20, is 780 wide and 21 high. A window smaller than the rulers gives
// them length 0, not a negative one.
void CRulerManager::LayoutRulers()
{
    if (!m_owner)
        return;
    const int right = m_owner->ClientWidth();
    const int bottom = m_owner->ClientHeight();
    const int w = m_rulerWidth;
    // Each ruler is one pixel thicker than the ruler width, its first row or column just
    // outside the client area.
    if (m_horzRuler) {
        m_horzRuler->setGeometry(w, -1, std::max(0, right - w), w + 1);
        m_horzRuler->show();
        m_horzRuler->raise();
    }
    if (m_vertRuler) {
        m_vertRuler->setGeometry(-1, w, w + 1, std::max(0, bottom - w));
        m_vertRuler->show();
        m_vertRuler->raise();
    }
    if (m_corner)
        m_corner->raise();
    InvalidateRulers(true);
    UpdateRulers();
}

// Moves the picture by whole pixels. The origin goes the other way: at scale 4, dx = 10 turns
// origin 250 into 210 while the matrix offset grows by 10. The label step is reused because the
// scale stays the same.
void CRulerManager::Scroll(int dx, int dy)
{
    if (dx != 0) {
        m_originX = static_cast<float>(m_originX - dx * m_scale);
        if (m_matrix)
            m_matrix->m31 += static_cast<float>(dx);
        if (m_horzRuler) {
            m_horzRuler->SetScale(m_labelStep, m_originX, static_cast<float>(m_scale));
            m_horzRuler->InvalidateRuler(false);
        }
    }
    if (dy != 0) {
        m_originY = static_cast<float>(m_originY - dy * m_scale);
        if (m_matrix)
            m_matrix->m32 += static_cast<float>(dy);
        if (m_vertRuler) {
            m_vertRuler->SetScale(m_labelStep, m_originY, static_cast<float>(m_scale));
            m_vertRuler->InvalidateRuler(false);
        }
    }
    if (dx != 0 || dy != 0)
        SyncViewMatrix();
}

// The coordinates are document positions; each ruler converts its own to a pixel.
void CRulerManager::SetCursorMarks(float x, float y)
{
    if (m_horzRuler)
        m_horzRuler->MoveCursorMark(nullptr, x);
    if (m_vertRuler)
        m_vertRuler->MoveCursorMark(nullptr, y);
}

void CRulerManager::InvalidateRulers(bool erase)
{
    if (m_horzRuler)
        m_horzRuler->InvalidateRuler(erase);
    if (m_vertRuler)
        m_vertRuler->InvalidateRuler(erase);
}

void CRulerManager::UpdateRulers()
{
    if (m_horzRuler)
        m_horzRuler->UpdateRuler();
    if (m_vertRuler)
        m_vertRuler->UpdateRuler();
}

// ---- Guide lines ----

std::unique_ptr<DeviceContext> CRulerManager::ViewDC() const
{
    return m_owner ? m_owner->GetDC() : nullptr;
}

// Selection 1 gets both the inverted and the plain drawing, 2 the inverted one alone, and other
// values the plain one.
void CRulerManager::DrawGuides(DeviceContext& dc, const CMatrix& matrix, int)
{
    if (!m_guideList)
        return;
    const CFloatRect area = GetVisibleArea();
    for (int i = 0; i < m_guideList->GetSize(); ++i) {
        CAuxObject* object = m_guideList->GetAt(i);
        switch (object->m_selection) {
        case 1:
            object->DrawXor(dc, matrix, &area);
            object->Draw(dc, matrix, &area);
            break;
        case 2: object->DrawXor(dc, matrix, &area); break;
        default: object->Draw(dc, matrix, &area); break;
        }
    }
}

// Toggles the feedback of the current drag, so calls come in pairs: one to show, one to remove at
// the same point. While moving guides it draws the selected ones, otherwise a line across the
// view. The result says whether a drag is running, not whether anything was drawn.
bool CRulerManager::DrawGuideDragLine(DeviceContext* dc)
{
    if (m_dragState == kDragNone)
        return false;
    std::unique_ptr<DeviceContext> own;
    if (!dc) {
        own = ViewDC();
        dc = own.get();
        if (!dc)
            return true;
    }
    if (m_dragState == kDragMove) {
        if (m_guideList && m_matrix) {
            const CFloatRect area = GetVisibleArea();
            m_guideList->DrawSelected(*dc, *m_matrix, &area);
        }
        return true;
    }
    const int width = m_owner ? m_owner->ClientWidth() : 0;
    const int height = m_owner ? m_owner->ClientHeight() : 0;
    const int oldRop = dc->SetROP2(R2_NOTXORPEN);
    const Pen oldPen = dc->SelectPen(Pen { PS_DASHDOT, 1, 0xFF0000 });
    if (m_dragState == kDragHorizontal || m_dragState == kDragBoth) {
        dc->MoveTo(0, m_currentPoint.y);
        dc->LineTo(width, m_currentPoint.y);
    }
    if (m_dragState == kDragVertical || m_dragState == kDragBoth) {
        dc->MoveTo(m_currentPoint.x, 0);
        dc->LineTo(m_currentPoint.x, height);
    }
    dc->SelectPen(oldPen);
    dc->SetROP2(oldRop);
    return true;
}

// Decides what a press begins and returns whether it was taken. A press on a ruler starts a new
// guide, one on an existing guide starts a move, and one elsewhere clears the selection and
// returns false.
bool CRulerManager::OnLButtonDown(unsigned, const DevicePoint& point)
{
    // The cut view keeps no guide lines: its rulers start no drags.
    if (!m_guideList)
        return false;
    m_dragState = kDragNone;
    m_pressPoint = point;
    m_currentPoint = point;
    m_lastDocPoint = DeviceToDoc(point);
    const int w = m_rulerWidth;
    uint16_t state = kDragNone;
    // The left band yields a vertical guide and the top band a horizontal one. With ruler width
    // 20, (8, 300) sets the vertical bit alone, while (8, 8) in the corner sets both.
    if (0 < point.x && point.x < w)
        state |= kDragVertical;
    if (0 < point.y && point.y < w)
        state |= kDragHorizontal;
    if (state != kDragNone) {
        m_dragState = state;
        DrawGuideDragLine(nullptr);
        return true;
    }
    if (!m_matrix)
        return false;
    std::unique_ptr<DeviceContext> dc = ViewDC();
    if (!dc)
        return false;
    const CFloatRect area = GetVisibleArea();
    // The reach is 3 pixels turned into document units, 12 at scale 4, so picking feels the same
    // at any zoom.
    CAuxObject* hit
        = m_guideList->HitTest(m_lastDocPoint.x, m_lastDocPoint.y, static_cast<float>(3 * m_scale));
    if (!hit) {
        m_guideList->DeselectAll(*dc, *m_matrix, &area);
        return false;
    }
    // A guide that is already selected leaves the selection as it is, so several guides can be
    // dragged together.
    if (hit->m_selection == 0) {
        m_guideList->DeselectAll(*dc, *m_matrix, &area);
        m_guideList->Select(*dc, *m_matrix, &area, hit);
    }
    m_guideList->ShowSelected(*dc, *m_matrix, &area);
    m_dragState = kDragMove;
    m_moved = false;
    return true;
}

// Removes the feedback at the old point, updates the state and draws it at the new one. The point
// and the guide offsets may change only between the two drawing calls, or the first would not
// cancel what is on screen.
bool CRulerManager::OnMouseMove(unsigned, const DevicePoint& point)
{
    std::unique_ptr<DeviceContext> dc;
    if (m_dragState != kDragNone)
        dc = ViewDC();
    DrawGuideDragLine(dc.get());
    m_currentPoint = point;
    const FloatPoint doc = DeviceToDoc(point);
    if (m_dragState == kDragMove) {
        // Below 3 pixels from the press the guides stay put, so a pick does not nudge them.
        if (std::abs(point.x - m_pressPoint.x) >= 3 || std::abs(point.y - m_pressPoint.y) >= 3)
            m_moved = true;
        // The offset is the step since the last mouse move, as m_lastDocPoint advances each time.
        if (m_moved && m_guideList)
            m_guideList->OffsetSelected(doc.x - m_lastDocPoint.x, doc.y - m_lastDocPoint.y);
    }
    DrawGuideDragLine(dc.get());
    m_lastDocPoint = doc;
    return m_dragState != kDragNone;
}

// Ends the drag: moved guides are kept, guides dropped on a ruler are deleted, and a new guide is
// added if released inside the page area. Returns false if no drag was running.
bool CRulerManager::OnLButtonUp(unsigned, const DevicePoint& point)
{
    if (m_dragState == kDragNone)
        return false;
    {
        // The inner block releases this device context before the properties are shown.
        std::unique_ptr<DeviceContext> dc = ViewDC();
        // Removes the last feedback; it must run while m_dragState still tells what was drawn.
        DrawGuideDragLine(dc.get());
        const bool inPage = point.x >= m_rulerWidth && point.y >= m_rulerWidth;
        const CFloatRect area = GetVisibleArea();
        if (m_dragState == kDragMove) {
            if (m_guideList && inPage) {
                if (dc && m_matrix) {
                    m_guideList->HideSelected(*dc, *m_matrix, &area);
                    m_guideList->DrawSelected(*dc, *m_matrix, &area);
                }
                if (m_moved)
                    MarkDocumentModified();
            } else if (m_guideList) {
                // Dropped on a ruler: the guides are gone (their drawing went with the drag line).
                MessageBeep(0);
                m_guideList->DeleteSelected(m_owner);
                MarkDocumentModified();
            }
        } else if (inPage && m_guideList) {
            const FloatPoint doc = DeviceToDoc(point);
            const double angles[2] = { 0.0, 90.0 };
            const uint16_t bits[2] = { kDragHorizontal, kDragVertical };
            // A drag from the corner has both bits set and so adds two guides, one of each
            // direction, through the release point.
            for (int i = 0; i < 2; ++i) {
                if (!(m_dragState & bits[i]))
                    continue;
                auto guide = std::make_unique<CGuideLine>(doc.x, doc.y, angles[i]);
                // Kept for drawing, since the list takes over the guide in the next line.
                CGuideLine* added = guide.get();
                m_guideList->Add(std::move(guide));
                if (dc && m_matrix)
                    added->DrawFrame(*dc, *m_matrix, &area);
                MarkDocumentModified();
            }
        }
    }
    m_dragState = kDragNone;
    ShowGuideProperties();
    return true;
}

bool CRulerManager::ShowGuideProperties(CPropertyHost* window)
{
    return m_guideList && m_guideList->ShowSelectedProperties(window);
}

// Returns false when no provider is set or it has no window to offer.
bool CRulerManager::ShowGuideProperties()
{
    CPropertyHost* window = g_propertyWindowProvider ? g_propertyWindowProvider() : nullptr;
    return window && ShowGuideProperties(window);
}

// Applies the page's values to the selected guides, drawing their tracking once with the old
// values and once with the new. If nothing was applied it beeps and leaves the document unmarked.
bool CRulerManager::ApplyGuideProperties(CPropertyHost* page)
{
    bool applied = false;
    if (m_guideList) {
        std::unique_ptr<DeviceContext> dc = ViewDC();
        const CFloatRect area = GetVisibleArea();
        if (dc && m_matrix)
            m_guideList->DrawSelectedTracking(*dc, *m_matrix, &area);
        applied = m_guideList->ApplySelectedProperties(page);
        if (dc && m_matrix)
            m_guideList->DrawSelectedTracking(*dc, *m_matrix, &area);
    }
    if (applied) {
        MarkDocumentModified();
        if (m_owner)
            m_owner->setFocus();
    } else {
        MessageBeep(0);
    }
    return applied;
}

void CRulerManager::MarkDocumentModified()
{
    // Guides are saved with the document: a changed guide must not be lost to a close that
    // does not ask to save.
    if (CQUORVINXDoc* doc = CQUORVINXDoc::FromView(m_owner))
        doc->SetModifiedFlag();
}

bool CRulerManager::HasSelectedGuide() const
{
    return GetSelectedGuide() != nullptr;
}

// Looks only at the first selected object: if that is not a guide line the result is null, even if
// a selected guide follows.
CGuideLine* CRulerManager::GetSelectedGuide() const
{
    if (!m_guideList)
        return nullptr;
    for (int i = 0; i < m_guideList->GetSize(); ++i) {
        CAuxObject* object = m_guideList->GetAt(i);
        if (object->m_selection != 0)
            return dynamic_cast<CGuideLine*>(object);
    }
    return nullptr;
}

// Shifts the rectangle, without resizing it, onto guides within the tolerance. Each guide sees the
// rectangle as earlier ones left it, so of two close parallel guides the later one can win.
bool CRulerManager::SnapRect(CFloatRect* rect, float tolerance)
{
    if (!m_guideList || !rect)
        return false;
    // Zero stands for 5 pixels, which is 20 units at scale 4.
    const float e = tolerance == 0 ? static_cast<float>(5 * m_scale) : tolerance;
    bool snapped = false;
    for (int i = 0; i < m_guideList->GetSize(); ++i) {
        const auto* guide = dynamic_cast<const CGuideLine*>(m_guideList->GetAt(i));
        if (!guide)
            continue;
        if (IsHorizontalAngle(guide->m_angle)) {
            float d = 0;
            // The top edge has priority over the bottom. With the top at 105, a guide at 100 and a
            // tolerance of 20, d is -5 and both edges move by it.
            if (std::fabs(rect->top - guide->m_y) <= e)
                d = guide->m_y - rect->top;
            else if (std::fabs(rect->bottom - guide->m_y) <= e)
                d = guide->m_y - rect->bottom;
            else
                continue;
            rect->top += d;
            rect->bottom += d;
            snapped = true;
        } else if (IsVerticalAngle(guide->m_angle)) {
            float d = 0;
            if (std::fabs(rect->left - guide->m_x) <= e)
                d = guide->m_x - rect->left;
            else if (std::fabs(rect->right - guide->m_x) <= e)
                d = guide->m_x - rect->right;
            else
                continue;
            rect->left += d;
            rect->right += d;
            snapped = true;
        }
    }
    return snapped;
}

// Aligns the rectangle with the page edges, each direction by itself. Left and top are tried first
// and include the tolerance itself; right and bottom must lie strictly within it.
bool CRulerManager::SnapToPage(CFloatRect* rect, CFloatRect page, float tolerance)
{
    if (!rect)
        return false;
    const float e = tolerance == 0 ? static_cast<float>(5 * m_scale) : tolerance;
    bool snapped = false;
    float d = 0;
    bool move = true;
    if (std::fabs(rect->left - page.left) <= e)
        d = page.left - rect->left;
    else if (std::fabs(rect->right - page.right) < e)
        d = page.right - rect->right;
    else
        move = false;
    if (move) {
        rect->left += d;
        rect->right += d;
        snapped = true;
    }
    // Reset for the vertical direction; the old d does no harm, as it is used only after being set
    // anew.
    move = true;
    if (std::fabs(rect->top - page.top) <= e)
        d = page.top - rect->top;
    else if (std::fabs(rect->bottom - page.bottom) < e)
        d = page.bottom - rect->bottom;
    else
        move = false;
    if (move) {
        rect->top += d;
        rect->bottom += d;
        snapped = true;
    }
    return snapped;
}

// Snaps only while a key is held: Z for guides, X for the page. With both down the page comes
// second and works on the rectangle the guides have already moved.
bool CRulerManager::SnapByKeys(CFloatRect* rect, float tolerance)
{
    if (!rect)
        return false;
    const float e = tolerance == 0 ? static_cast<float>(5 * m_scale) : tolerance;
    bool snapped = false;
    if (IsKeyDown(StateKey::Z))
        snapped = SnapRect(rect, e) || snapped;
    if (IsKeyDown(StateKey::X)) {
        if (CQUORVINXDoc* doc = CQUORVINXDoc::FromView(m_owner)) {
            const CPageInfo& info = doc->GetPageInfo();
            snapped = SnapToPage(rect, CFloatRect(0, 0, info.m_width, info.m_height), e) || snapped;
        }
    }
    return snapped;
}

bool CRulerManager::SnapToGuide(float* x, float* y)
{
    if (!x || !y)
        return false;
    // A point is handled as a rectangle of no size; shifts move both its edges alike, so left and
    // top hold the result.
    CFloatRect r(*x, *y, *x, *y);
    const bool snapped = SnapByKeys(&r, 0);
    *x = r.left;
    *y = r.top;
    return snapped;
}

bool CRulerManager::WriteGuides(FileStream& file) const
{
    return m_guideList && m_guideList->WriteToFile(file);
}

void CRulerManager::SetPropertyWindowProvider(PropertyWindowProvider provider)
{
    g_propertyWindowProvider = provider;
}
