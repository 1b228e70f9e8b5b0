#include "platform/DeviceContext.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

struct DeviceContext::State {
    Pen pen;
    Brush brush;
    Font font;
    int rop;
    int fillMode;
    int bkMode;
    ColorValue textColor;
    ColorValue bkColor;
    DevicePoint origin;
    DevicePoint current;
    bool hasClip;
    DeviceRect clip;
};

struct DeviceContext::PathData {
    // Cleared, not replaced, between paths: one path's storage serves every block of a repaint.
    // A cleared path already holds a move to (0, 0), so whether anything was added since
    // BeginPath is kept here.
    QPainterPath path;
    bool empty = true;
    // Whether the figure may have been closed since its move: a line then first repeats the
    // move (set on every CloseFigure, cleared on a move).
    bool mayNeedMove = false;
    // The Qt pen of the last stroke and the pen and raster operation it was made for: blocks
    // stroked in a row with one pen share it instead of making their own.
    QPen strokePen;
    Pen strokePenOf;
    int strokeRopOf = -1;

    // Lines to each point in turn, as QPainterPath::lineTo one at a time would add them.
    void LinesTo(const DevicePoint* points, int count);
    // A move was added: the figure has begun and is open.
    void Moved()
    {
        empty = false;
        mayNeedMove = false;
    }
    // Emptied for the next path.
    void Reset()
    {
        path.clear();
        empty = true;
        mayNeedMove = false;
    }

private:
    // Kept from run to run for their storage.
    QPolygonF m_run;
    QPainterPath m_joined;
};

void DeviceContext::PathData::LinesTo(const DevicePoint* points, int count)
{
    // lineTo checks every point and marks the path changed each time. A run of lines is
    // added as one polygon instead: from the move that starts the figure, or joined on at the
    // figure's last point. Short runs, and a figure that may need its move repeated, go line by
    // line.
    constexpr int kRunLines = 8;
    if (count < kRunLines || mayNeedMove) {
        for (int i = 0; i < count; ++i)
            path.lineTo(points[i].x, points[i].y);
        return;
    }
    // From the last point, each point unlike the one before (lineTo leaves a repeated point
    // out). All but the last go in as a polygon; the last goes by lineTo, which notes what it
    // notes about the path's last line as before.
    m_run.clear();
    m_run.append(path.currentPosition());
    for (int i = 0; i < count; ++i) {
        const QPointF p(points[i].x, points[i].y);
        if (!(p == m_run.constLast()))
            m_run.append(p);
    }
    if (m_run.size() == 1)
        return;
    const QPointF last = m_run.takeLast();
    if (m_run.size() > 1) {
        if (path.elementAt(path.elementCount() - 1).isMoveTo()) {
            // The polygon's own move lands on the figure's move.
            path.addPolygon(m_run);
        } else {
            // Its move becomes a line to the last point, which the join leaves out as a repeat.
            m_joined.clear();
            m_joined.addPolygon(m_run);
            path.connectPath(m_joined);
        }
    }
    path.lineTo(last);
}

namespace {

QColor ToQColor(ColorValue c)
{
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

// Pens and brushes combine with the destination by the raster operation. The inverting
// operations ignore the pen colour's meaning the way the classic XOR feedback does: white
// leaves pixels alone under NOTXOR, black inverts them.
QPainter::CompositionMode RopMode(int rop)
{
    switch (rop) {
    case R2_NOTXORPEN: return QPainter::RasterOp_NotSourceXorDestination;
    case R2_XORPEN: return QPainter::RasterOp_SourceXorDestination;
    case R2_NOT: return QPainter::RasterOp_NotDestination;
    default: return QPainter::CompositionMode_Source;
    }
}

// A device without raster operations (a printer) keeps drawing over what is there, which with
// opaque colours is copying.
void ApplyRop(QPainter& p, int rop, bool device)
{
    if (device)
        return;
    const QPainter::CompositionMode mode = RopMode(rop);
    if (p.compositionMode() != mode)
        p.setCompositionMode(mode);
}

QColor RopColor(int rop, ColorValue c)
{
    if (rop == R2_BLACK)
        return Qt::black;
    if (rop == R2_WHITE)
        return Qt::white;
    return ToQColor(c);
}

QPen ToQPen(const Pen& pen, int rop)
{
    if (pen.style == PS_NULL)
        return QPen(Qt::NoPen);
    QPen q(RopColor(rop, pen.color));
    if (pen.width <= 1) {
        q.setWidth(0);  // cosmetic, one pixel
    } else {
        q.setWidth(pen.width);
        q.setCapStyle(Qt::RoundCap);
        q.setJoinStyle(Qt::RoundJoin);
    }
    switch (pen.style) {
    case PS_DASH: q.setStyle(Qt::DashLine); break;
    case PS_DOT: q.setStyle(Qt::DotLine); break;
    case PS_DASHDOT: q.setStyle(Qt::DashDotLine); break;
    case PS_DASHDOTDOT: q.setStyle(Qt::DashDotDotLine); break;
    default: q.setStyle(Qt::SolidLine); break;
    }
    return q;
}

QBrush ToQBrush(const Brush& brush, int rop)
{
    if (brush.style == BS_NULL)
        return QBrush(Qt::NoBrush);
    QColor c = RopColor(rop, brush.color);
    if (brush.style == BS_HATCHED) {
        static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern, Qt::FDiagPattern,
                                                 Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        int h = std::clamp(brush.hatch, 0, 5);
        return QBrush(c, hatches[h]);
    }
    return QBrush(c);
}

int32_t SaturateToInt(int64_t v)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Truncates toward zero like a cast, but a value beyond the int range (or NaN) never reaches one.
int64_t TruncateToInt64(double v)
{
    if (std::isnan(v))
        return 0;
    return static_cast<int64_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

QRectF ShapeRect(int left, int top, int right, int bottom)
{
    // Shapes cover [left, right) x [top, bottom); a cosmetic pen outlines the pixel centres.
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    return QRectF(left, top, std::max<int64_t>(0, int64_t(right) - left - 1),
        std::max<int64_t>(0, int64_t(bottom) - top - 1));
}

// The part of the rectangle [left, right) x [top, bottom) (logical coordinates) that can reach
// a surface of width x height, as Qt's first and last pixel: nothing beyond the surface
// changes, and a QRect's width must fit an int.
QRect VisibleRect(int64_t left, int64_t top, int64_t right, int64_t bottom, const DevicePoint& origin,
    int width, int height)
{
    const int64_t minX = -int64_t(origin.x) - 1, maxX = int64_t(width) - origin.x + 1;
    const int64_t minY = -int64_t(origin.y) - 1, maxY = int64_t(height) - origin.y + 1;
    left = std::clamp(left, minX, maxX);
    right = std::clamp(right, minX, maxX);
    top = std::clamp(top, minY, maxY);
    bottom = std::clamp(bottom, minY, maxY);
    return QRect(QPoint(int(left), int(top)), QPoint(int(right - 1), int(bottom - 1)));
}

// Angle in Qt's sixteenths of a degree (counterclockwise on screen) of the radial through (x, y).
int RadialAngle16(const QRectF& r, int x, int y)
{
    QPointF c = r.center();
    double a = std::atan2(-(y - c.y()), x - c.x()) * 180.0 / M_PI;
    return static_cast<int>(std::lround(a * 16.0));
}

int SpanAngle16(int start, int end)
{
    int span = end - start;
    while (span <= 0)
        span += 360 * 16;
    return span;
}

QPainter::CompositionMode BlitMode(BlitOp op)
{
    switch (op) {
    case SRCAND: return QPainter::RasterOp_SourceAndDestination;
    case SRCPAINT: return QPainter::RasterOp_SourceOrDestination;
    case SRCINVERT: return QPainter::RasterOp_SourceXorDestination;
    case NOTSRCCOPY: return QPainter::RasterOp_NotSource;
    case DSTINVERT: return QPainter::RasterOp_NotDestination;
    case MERGEPAINT: return QPainter::RasterOp_NotSourceOrDestination;
    default: return QPainter::CompositionMode_Source;
    }
}

// Sets a blit's or a fill's mode where the device has modes (a printer has none).
void SetMode(QPainter& p, QPainter::CompositionMode mode, bool device)
{
    if (!device)
        p.setCompositionMode(mode);
}

// Saves a device painter's state for the length of one drawing call.
class SavedPainterState {
public:
    explicit SavedPainterState(QPainter* painter)
        : m_painter(painter)
    {
        if (m_painter)
            m_painter->save();
    }
    ~SavedPainterState()
    {
        if (m_painter)
            m_painter->restore();
    }
    SavedPainterState(const SavedPainterState&) = delete;
    SavedPainterState& operator=(const SavedPainterState&) = delete;

private:
    QPainter* m_painter;
};

} // namespace

// A painter for one drawing call: with the context's origin, clip and raster operation.
#define DC_PAINTER(p)                                                                                        \
    const SavedPainterState p##Saved(m_device);                                                              \
    std::unique_ptr<QPainter> p##Own;                                                                        \
    QPainter& p = CallPainter(p##Own)

QPainter& DeviceContext::CallPainter(std::unique_ptr<QPainter>& own)
{
    QPainter* p = m_device;
    if (!p) {
        own = std::make_unique<QPainter>(&m_target.Image());
        p = own.get();
    }
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setTransform(QTransform::fromTranslate(m_origin.x, m_origin.y));
    if (m_hasClip)
        p->setClipRect(VisibleRect(
            m_clip.left, m_clip.top, m_clip.right, m_clip.bottom, m_origin, SurfaceWidth(), SurfaceHeight()));
    else if (p->hasClipping())
        p->setClipping(false);
    ApplyRop(*p, m_rop, m_device != nullptr);
    return *p;
}

int DeviceContext::SurfaceWidth() const
{
    return m_device ? m_deviceWidth : m_target.Width();
}

int DeviceContext::SurfaceHeight() const
{
    return m_device ? m_deviceHeight : m_target.Height();
}

QPainter& DeviceContext::SharedPainter()
{
    // The same state a fresh painter of DC_PAINTER gets, set in full: the painter stays open
    // between calls and other contexts on the bitmap use it too.
    // Each setter is skipped when it would change nothing: a changed painter state is worked
    // out again at the next drawing call.
    QPainter& p = m_device ? *m_device : m_target.Painter();
    if (p.testRenderHint(QPainter::Antialiasing))
        p.setRenderHint(QPainter::Antialiasing, false);
    const QTransform shift = QTransform::fromTranslate(m_origin.x, m_origin.y);
    if (p.transform() != shift)
        p.setTransform(shift);
    if (m_device) {
        // A printer writes the clip out again with every drawing after it is set: it is set only
        // when it changes.
        const DeviceRect clip = m_hasClip ? m_clip : DeviceRect {};
        if (!m_deviceClipKnown || m_deviceClipOn != m_hasClip || !(m_deviceClip == clip)
            || !(m_deviceClipOrigin == m_origin)) {
            if (m_hasClip)
                p.setClipRect(VisibleRect(m_clip.left, m_clip.top, m_clip.right, m_clip.bottom, m_origin,
                    SurfaceWidth(), SurfaceHeight()));
            else
                p.setClipping(false);
            m_deviceClipKnown = true;
            m_deviceClipOn = m_hasClip;
            m_deviceClip = clip;
            m_deviceClipOrigin = m_origin;
        }
    } else if (m_hasClip)
        p.setClipRect(VisibleRect(
            m_clip.left, m_clip.top, m_clip.right, m_clip.bottom, m_origin, SurfaceWidth(), SurfaceHeight()));
    else if (p.hasClipping())
        p.setClipping(false);
    ApplyRop(p, m_rop, m_device != nullptr);
    return p;
}

DeviceContext::DeviceContext(Bitmap& target) : m_target(target), m_path(std::make_unique<PathData>()) {}

DeviceContext::DeviceContext(Bitmap& target, std::function<void(const DeviceRect&)> onRelease)
    : m_target(target), m_onRelease(std::move(onRelease)), m_path(std::make_unique<PathData>())
{
}

DeviceContext::DeviceContext(QPainter& device, int width, int height)
    : m_noBitmap(std::make_unique<Bitmap>())
    , m_target(*m_noBitmap)
    , m_device(&device)
    , m_deviceWidth(std::max(0, width))
    , m_deviceHeight(std::max(0, height))
    , m_path(std::make_unique<PathData>())
{
    m_device->save();
}

DeviceContext::~DeviceContext()
{
    if (m_device)
        m_device->restore();
    else
        m_target.EndPainting();
    if (m_onRelease && m_dirty)
        m_onRelease(m_dirtyRect);
}

void DeviceContext::Touch(int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    // Device coordinates, widened by the pen, within the bitmap: nothing beyond it changed.
    const int64_t w = std::max(1, m_pen.width);
    auto within = [](int64_t v, int size) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, size)); };
    const int width = SurfaceWidth(), height = SurfaceHeight();
    DeviceRect r { within(std::min(left, right) + m_origin.x - w, width),
        within(std::min(top, bottom) + m_origin.y - w, height),
        within(std::max(left, right) + m_origin.x + w + 1, width),
        within(std::max(top, bottom) + m_origin.y + w + 1, height) };
    if (!m_dirty) {
        m_dirtyRect = r;
        m_dirty = true;
    } else {
        m_dirtyRect.left = std::min(m_dirtyRect.left, r.left);
        m_dirtyRect.top = std::min(m_dirtyRect.top, r.top);
        m_dirtyRect.right = std::max(m_dirtyRect.right, r.right);
        m_dirtyRect.bottom = std::max(m_dirtyRect.bottom, r.bottom);
    }
}

Pen DeviceContext::SelectPen(const Pen& pen)
{
    Pen old = m_pen;
    m_pen = pen;
    return old;
}

Brush DeviceContext::SelectBrush(const Brush& brush)
{
    Brush old = m_brush;
    m_brush = brush;
    return old;
}

Font DeviceContext::SelectFont(const Font& font)
{
    Font old = m_font;
    m_font = font;
    return old;
}

int DeviceContext::SetROP2(int rop)
{
    int old = m_rop;
    m_rop = rop;
    return old;
}

int DeviceContext::SetPolyFillMode(int mode)
{
    int old = m_fillMode;
    m_fillMode = mode;
    return old;
}

int DeviceContext::SetBkMode(int mode)
{
    int old = m_bkMode;
    m_bkMode = mode;
    return old;
}

ColorValue DeviceContext::SetTextColor(ColorValue color)
{
    ColorValue old = m_textColor;
    m_textColor = color;
    return old;
}

ColorValue DeviceContext::SetBkColor(ColorValue color)
{
    ColorValue old = m_bkColor;
    m_bkColor = color;
    return old;
}

void DeviceContext::SetViewportOrg(int x, int y)
{
    m_origin = {x, y};
}

void DeviceContext::IntersectClipRect(int left, int top, int right, int bottom)
{
    DeviceRect r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    if (m_hasClip) {
        r.left = std::max(r.left, m_clip.left);
        r.top = std::max(r.top, m_clip.top);
        r.right = std::max(r.left, std::min(r.right, m_clip.right));
        r.bottom = std::max(r.top, std::min(r.bottom, m_clip.bottom));
    }
    m_clip = r;
    m_hasClip = true;
}

void DeviceContext::RemoveClip()
{
    m_hasClip = false;
}

bool DeviceContext::GetClipBox(DeviceRect& box) const
{
    if (m_hasClip)
        box = m_clip;
    else
        box = { SaturateToInt(-int64_t(m_origin.x)), SaturateToInt(-int64_t(m_origin.y)),
            SaturateToInt(int64_t(SurfaceWidth()) - m_origin.x),
            SaturateToInt(int64_t(SurfaceHeight()) - m_origin.y) };
    return !box.IsEmpty();
}

int DeviceContext::SaveDC()
{
    m_saved.push_back(State{m_pen, m_brush, m_font, m_rop, m_fillMode, m_bkMode, m_textColor, m_bkColor, m_origin,
                            m_current, m_hasClip, m_clip});
    return static_cast<int>(m_saved.size());
}

void DeviceContext::RestoreDC(int saved)
{
    if (saved <= 0 || saved > static_cast<int>(m_saved.size()))
        return;
    const State& s = m_saved[saved - 1];
    m_pen = s.pen;
    m_brush = s.brush;
    m_font = s.font;
    m_rop = s.rop;
    m_fillMode = s.fillMode;
    m_bkMode = s.bkMode;
    m_textColor = s.textColor;
    m_bkColor = s.bkColor;
    m_origin = s.origin;
    m_current = s.current;
    m_hasClip = s.hasClip;
    m_clip = s.clip;
    m_saved.resize(saved - 1);
}

void DeviceContext::Stroke(const void* qpath)
{
    const QPainterPath& path = *static_cast<const QPainterPath*>(qpath);
    if (m_pen.style == PS_NULL || path.isEmpty())
        return;
    QPainter& p = SharedPainter();
    // The painter works out a changed pen or brush again at the next drawing: blocks of one
    // colour stroked in a row keep the state they share.
    PathData& d = *m_path;
    if (d.strokeRopOf != m_rop || !(d.strokePenOf == m_pen)) {
        d.strokePen = ToQPen(m_pen, m_rop);
        d.strokePenOf = m_pen;
        d.strokeRopOf = m_rop;
    }
    if (p.pen() != d.strokePen)
        p.setPen(d.strokePen);
    if (p.brush().style() != Qt::NoBrush)
        p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    // The changed area matters only to a window's context; bounding a path with curves costs.
    if (!m_onRelease)
        return;
    QRectF b = path.boundingRect();
    Touch(TruncateToInt64(b.left()), TruncateToInt64(b.top()), TruncateToInt64(b.right()) + 1,
        TruncateToInt64(b.bottom()) + 1);
}

void DeviceContext::Fill(const void* qpath)
{
    QPainterPath path = *static_cast<const QPainterPath*>(qpath);
    if (m_brush.style == BS_NULL || path.isEmpty())
        return;
    path.setFillRule(m_fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    QPainter& p = SharedPainter();
    p.setPen(Qt::NoPen);
    p.setBrush(ToQBrush(m_brush, m_rop));
    p.drawPath(path);
    // The changed area matters only to a window's context; bounding a path with curves costs.
    if (!m_onRelease)
        return;
    QRectF b = path.boundingRect();
    Touch(TruncateToInt64(b.left()), TruncateToInt64(b.top()), TruncateToInt64(b.right()) + 1,
        TruncateToInt64(b.bottom()) + 1);
}

void DeviceContext::MoveTo(int x, int y)
{
    m_current = {x, y};
    if (m_pathOpen) {
        m_path->path.moveTo(x, y);
        m_path->Moved();
    }
}

void DeviceContext::LineTo(int x, int y)
{
    if (m_pathOpen) {
        StartPathAtCurrent();
        m_path->path.lineTo(x, y);
        m_current = {x, y};
        return;
    }
    if (m_pen.style != PS_NULL) {
        QPainter& p = SharedPainter();
        p.setPen(ToQPen(m_pen, m_rop));
        p.drawLine(m_current.x, m_current.y, x, y);
        Touch(m_current.x, m_current.y, x, y);
    }
    m_current = {x, y};
}

void DeviceContext::Polyline(const DevicePoint* points, int count)
{
    if (count < 2 || !points)
        return;
    if (m_pathOpen) {
        m_path->path.moveTo(points[0].x, points[0].y);
        m_path->Moved();
        for (int i = 1; i < count; ++i)
            m_path->path.lineTo(points[i].x, points[i].y);
        return;
    }
    QPainterPath path;
    path.moveTo(points[0].x, points[0].y);
    for (int i = 1; i < count; ++i)
        path.lineTo(points[i].x, points[i].y);
    Stroke(&path);
}

void DeviceContext::PolylineTo(const DevicePoint* points, int count)
{
    if (count < 1 || !points)
        return;
    if (m_pathOpen) {
        StartPathAtCurrent();
        m_path->LinesTo(points, count);
    } else {
        QPainterPath path;
        path.moveTo(m_current.x, m_current.y);
        for (int i = 0; i < count; ++i)
            path.lineTo(points[i].x, points[i].y);
        Stroke(&path);
    }
    m_current = points[count - 1];
}

void DeviceContext::Polygon(const DevicePoint* points, int count)
{
    int counts[1] = {count};
    PolyPolygon(points, counts, 1);
}

void DeviceContext::PolyPolygon(const DevicePoint* points, const int* counts, int polygons)
{
    if (!points || !counts)
        return;
    QPainterPath path;
    int k = 0;
    for (int j = 0; j < polygons; ++j) {
        if (counts[j] < 2) {
            k += std::max(0, counts[j]);
            continue;
        }
        path.moveTo(points[k].x, points[k].y);
        for (int i = 1; i < counts[j]; ++i)
            path.lineTo(points[k + i].x, points[k + i].y);
        path.closeSubpath();
        k += counts[j];
    }
    Fill(&path);
    Stroke(&path);
}

void DeviceContext::PolyBezier(const DevicePoint* points, int count)
{
    if (!points || count < 4)
        return;
    if (m_pathOpen) {
        m_path->path.moveTo(points[0].x, points[0].y);
        m_path->Moved();
        for (int i = 1; i + 2 < count; i += 3)
            m_path->path.cubicTo(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, points[i + 2].x,
                                 points[i + 2].y);
        return;
    }
    QPainterPath path;
    path.moveTo(points[0].x, points[0].y);
    for (int i = 1; i + 2 < count; i += 3)
        path.cubicTo(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, points[i + 2].x, points[i + 2].y);
    Stroke(&path);
}

void DeviceContext::PolyBezierTo(const DevicePoint* points, int count)
{
    if (!points || count < 3)
        return;
    if (m_pathOpen) {
        StartPathAtCurrent();
        for (int i = 0; i + 2 < count; i += 3)
            m_path->path.cubicTo(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, points[i + 2].x,
                                 points[i + 2].y);
    } else {
        QPainterPath path;
        path.moveTo(m_current.x, m_current.y);
        for (int i = 0; i + 2 < count; i += 3)
            path.cubicTo(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, points[i + 2].x,
                         points[i + 2].y);
        Stroke(&path);
    }
    m_current = points[(count / 3) * 3 - 1];
}

void DeviceContext::Rectangle(int left, int top, int right, int bottom)
{
    QPainterPath path;
    path.addRect(ShapeRect(left, top, right, bottom));
    Fill(&path);
    Stroke(&path);
}

void DeviceContext::RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight)
{
    QPainterPath path;
    path.addRoundedRect(ShapeRect(left, top, right, bottom), ellipseWidth / 2.0, ellipseHeight / 2.0);
    Fill(&path);
    Stroke(&path);
}

void DeviceContext::Ellipse(int left, int top, int right, int bottom)
{
    QPainterPath path;
    path.addEllipse(ShapeRect(left, top, right, bottom));
    Fill(&path);
    Stroke(&path);
}

void DeviceContext::Arc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye)
{
    QRectF r = ShapeRect(left, top, right, bottom);
    int a0 = RadialAngle16(r, xs, ys);
    int span = SpanAngle16(a0, RadialAngle16(r, xe, ye));
    QPainterPath path;
    path.arcMoveTo(r, a0 / 16.0);
    path.arcTo(r, a0 / 16.0, span / 16.0);
    Stroke(&path);
}

void DeviceContext::Pie(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye)
{
    QRectF r = ShapeRect(left, top, right, bottom);
    int a0 = RadialAngle16(r, xs, ys);
    int span = SpanAngle16(a0, RadialAngle16(r, xe, ye));
    QPainterPath path;
    path.moveTo(r.center());
    path.arcTo(r, a0 / 16.0, span / 16.0);
    path.closeSubpath();
    Fill(&path);
    Stroke(&path);
}

void DeviceContext::Chord(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye)
{
    QRectF r = ShapeRect(left, top, right, bottom);
    int a0 = RadialAngle16(r, xs, ys);
    int span = SpanAngle16(a0, RadialAngle16(r, xe, ye));
    QPainterPath path;
    path.arcMoveTo(r, a0 / 16.0);
    path.arcTo(r, a0 / 16.0, span / 16.0);
    path.closeSubpath();
    Fill(&path);
    Stroke(&path);
}

void DeviceContext::FillRect(const DeviceRect& rect, const Brush& brush)
{
    if (brush.style == BS_NULL || rect.IsEmpty())
        return;
    DC_PAINTER(p);
    SetMode(p, QPainter::CompositionMode_Source, m_device != nullptr);
    p.fillRect(
        VisibleRect(rect.left, rect.top, rect.right, rect.bottom, m_origin, SurfaceWidth(), SurfaceHeight()),
        ToQBrush(brush, R2_COPYPEN));
    Touch(rect.left, rect.top, rect.right, rect.bottom);
}

void DeviceContext::SetPixel(int x, int y, ColorValue color)
{
    const int64_t dx = int64_t(x) + m_origin.x, dy = int64_t(y) + m_origin.y;
    if (m_hasClip && (x < m_clip.left || x >= m_clip.right || y < m_clip.top || y >= m_clip.bottom))
        return;
    if (m_device) {
        DC_PAINTER(p);
        p.fillRect(QRect(x, y, 1, 1), ToQColor(color));
        return;
    }
    m_target.SetPixel(SaturateToInt(dx), SaturateToInt(dy), color);
    Touch(x, y, x, y);
}

ColorValue DeviceContext::GetPixel(int x, int y) const
{
    if (m_device)
        return 0xFFFFFF;
    return m_target.Pixel(SaturateToInt(int64_t(x) + m_origin.x), SaturateToInt(int64_t(y) + m_origin.y));
}

static QFont ToQFont(const Font& font)
{
    QFont f;
    if (!font.face.empty())
        f.setFamily(QString::fromStdString(font.face));
    f.setPixelSize(std::max(1, std::abs(font.height ? font.height : 13)));
    f.setWeight(font.weight >= 600 ? QFont::Bold : QFont::Normal);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStrikeOut(font.strikeOut);
    return f;
}

void DeviceContext::TextOut(int x, int y, const std::string& text)
{
    if (text.empty())
        return;
    DC_PAINTER(p);
    QFont f = ToQFont(m_font);
    p.setFont(f);
    QFontMetrics fm(f);
    QString s = QString::fromUtf8(text);
    p.translate(x, y);
    if (m_font.escapement)
        p.rotate(-m_font.escapement / 10.0);
    QRect box(0, 0, fm.horizontalAdvance(s), fm.height());
    if (m_bkMode == OPAQUE) {
        SetMode(p, QPainter::CompositionMode_Source, m_device != nullptr);
        p.fillRect(box, ToQColor(m_bkColor));
        ApplyRop(p, m_rop, m_device != nullptr);
    }
    p.setPen(ToQColor(m_textColor));
    p.drawText(0, fm.ascent(), s);
    int extent = std::max(box.width(), box.height());
    Touch(int64_t(x) - extent, int64_t(y) - extent, int64_t(x) + extent, int64_t(y) + extent);
}

DevicePoint DeviceContext::GetTextExtent(const std::string& text) const
{
    QFontMetrics fm(ToQFont(m_font));
    return {fm.horizontalAdvance(QString::fromUtf8(text)), fm.height()};
}

void DeviceContext::BitBlt(int x, int y, int width, int height, const Bitmap& source, int sx, int sy, BlitOp op)
{
    StretchBlt(x, y, width, height, source, sx, sy, width, height, op);
}

void DeviceContext::StretchBlt(int x, int y, int width, int height, const Bitmap& source, int sx, int sy, int sw,
                               int sh, BlitOp op)
{
    // Nothing to invert on paper.
    if ((source.IsNull() && op != DSTINVERT) || (op == DSTINVERT && m_device))
        return;
    DC_PAINTER(p);
    SetMode(p, BlitMode(op), m_device != nullptr);
    const int64_t right = int64_t(x) + width, bottom = int64_t(y) + height;
    if (op == DSTINVERT)
        p.fillRect(VisibleRect(x, y, right, bottom, m_origin, SurfaceWidth(), SurfaceHeight()), Qt::white);
    else
        p.drawImage(QRectF(x, y, width, height), source.Image(), QRectF(sx, sy, sw, sh));
    Touch(x, y, right, bottom);
}

void DeviceContext::StartPathAtCurrent()
{
    if (m_path->empty) {
        m_path->path.moveTo(m_current.x, m_current.y);
        m_path->Moved();
    }
}

void DeviceContext::BeginPath()
{
    m_path->Reset();
    m_pathOpen = true;
    m_pathReady = false;
}

void DeviceContext::CloseFigure()
{
    if (m_pathOpen) {
        m_path->path.closeSubpath();
        m_path->mayNeedMove = true;
    }
}

void DeviceContext::EndPath()
{
    if (!m_pathOpen)
        return;
    m_pathOpen = false;
    m_pathReady = true;
}

void DeviceContext::AbortPath()
{
    m_pathOpen = false;
    m_pathReady = false;
    m_path->Reset();
}

void DeviceContext::StrokePath()
{
    if (!m_pathReady)
        return;
    Stroke(&m_path->path);
    AbortPath();
}

void DeviceContext::FillPath()
{
    if (!m_pathReady)
        return;
    Fill(&m_path->path);
    AbortPath();
}

void DeviceContext::StrokeAndFillPath()
{
    if (!m_pathReady)
        return;
    Fill(&m_path->path);
    Stroke(&m_path->path);
    AbortPath();
}
