#pragma once
// A drawing surface in integer device pixels with selectable pens and brushes, raster
// operations and paths, in the manner the drawing code of the program expects. It draws on a
// Bitmap; a window's context draws on the window's back buffer and asks for a repaint when
// released; a printer's context draws through the painter of the printer's page. No Qt in this
// header.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Bitmap.h"

class QPainter;

struct DevicePoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const DevicePoint&) const = default;
};

struct DeviceRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const DeviceRect&) const = default;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
};

enum PenStyle { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5 };
enum BrushStyle { BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2 };
enum HatchStyle { HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4, HS_DIAGCROSS = 5 };

// Binary raster operations of pens and brushes against the destination.
enum RasterOp2 {
    R2_BLACK = 1,
    R2_NOT = 6,
    R2_XORPEN = 7,
    R2_NOTXORPEN = 10,
    R2_NOP = 11,
    R2_COPYPEN = 13,
    R2_WHITE = 16,
};

// Raster operations of bitmap blits.
// MERGEPAINT is NOT source OR destination: a white ground leaves the destination as it is.
enum BlitOp { SRCCOPY, SRCAND, SRCPAINT, SRCINVERT, NOTSRCCOPY, DSTINVERT, MERGEPAINT };

enum PolyFillMode { ALTERNATE = 1, WINDING = 2 };
enum BackgroundMode { TRANSPARENT = 1, OPAQUE = 2 };

struct Pen {
    int style = PS_SOLID;
    int width = 1;  // 0 and 1 both draw one pixel wide
    ColorValue color = 0;
    bool operator==(const Pen&) const = default;
};

struct Brush {
    int style = BS_SOLID;
    ColorValue color = 0xFFFFFF;
    int hatch = HS_HORIZONTAL;
    bool operator==(const Brush&) const = default;
};

struct Font {
    std::string face;     // empty: the default sans-serif face
    int height = 0;       // pixels; negative values ask for the character height
    int width = 0;        // 0: natural width
    int escapement = 0;   // tenths of a degree, counterclockwise
    int weight = 400;     // 700 is bold
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool operator==(const Font&) const = default;
};

class DeviceContext {
public:
    // Draws on the bitmap, which must outlive the context.
    explicit DeviceContext(Bitmap& target);
    // Draws on the bitmap and reports the area changed when the context is destroyed (a
    // window's back buffer: the callback asks the window to repaint that area).
    DeviceContext(Bitmap& target, std::function<void(const DeviceRect&)> onRelease);
    // Draws through a painter open on another device (a printer's page) of width x height
    // device pixels, which must outlive the context: lines, curves and fills reach the device
    // as vectors. Paper has no raster operations: pens and brushes draw as with R2_COPYPEN (but
    // R2_BLACK and R2_WHITE keep their colour), blits as SRCCOPY, and pixels read back white.
    // The painter's state is as before when the context ends.
    DeviceContext(QPainter& device, int width, int height);
    ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    // The bitmap drawn on; an empty one for a printer's context.
    Bitmap& Target() { return m_target; }

    // State. Each Select returns the previous object.
    Pen SelectPen(const Pen& pen);
    Brush SelectBrush(const Brush& brush);
    Font SelectFont(const Font& font);
    const Pen& CurrentPen() const { return m_pen; }
    const Brush& CurrentBrush() const { return m_brush; }
    int SetROP2(int rop);
    int GetROP2() const { return m_rop; }
    int SetPolyFillMode(int mode);
    int SetBkMode(int mode);
    ColorValue SetTextColor(ColorValue color);
    ColorValue SetBkColor(ColorValue color);
    // Shifts every later drawing by the offset (scrolled views).
    void SetViewportOrg(int x, int y);
    DevicePoint GetViewportOrg() const { return m_origin; }
    // Drawing is limited to the rectangle (in logical coordinates); none lifts the limit.
    void IntersectClipRect(int left, int top, int right, int bottom);
    void RemoveClip();
    bool GetClipBox(DeviceRect& box) const;
    // Saves and restores all state above.
    int SaveDC();
    void RestoreDC(int saved);

    // Lines and shapes. Lines exclude their last pixel, shapes their right and bottom edges.
    void MoveTo(int x, int y);
    DevicePoint GetCurrentPosition() const { return m_current; }
    void LineTo(int x, int y);
    void Polyline(const DevicePoint* points, int count);
    void PolylineTo(const DevicePoint* points, int count);
    void Polygon(const DevicePoint* points, int count);
    void PolyPolygon(const DevicePoint* points, const int* counts, int polygons);
    // count = 1 + 3n: a start point and n curves of two controls and an end each.
    void PolyBezier(const DevicePoint* points, int count);
    // count = 3n: curves from the current position.
    void PolyBezierTo(const DevicePoint* points, int count);
    void Rectangle(int left, int top, int right, int bottom);
    void RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
    void Ellipse(int left, int top, int right, int bottom);
    // Counterclockwise from the radial through (xs, ys) to the radial through (xe, ye).
    void Arc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
    void Pie(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
    void Chord(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
    void FillRect(const DeviceRect& rect, const Brush& brush);
    void SetPixel(int x, int y, ColorValue color);
    ColorValue GetPixel(int x, int y) const;

    // Text (UTF-8) with its top-left corner at (x, y).
    void TextOut(int x, int y, const std::string& text);
    // Width and height of the text in the selected font.
    DevicePoint GetTextExtent(const std::string& text) const;

    // Blits of a bitmap's rectangle (sx, sy, width, height) to (x, y).
    void BitBlt(int x, int y, int width, int height, const Bitmap& source, int sx, int sy, BlitOp op);
    void StretchBlt(int x, int y, int width, int height, const Bitmap& source, int sx, int sy, int sw, int sh,
                    BlitOp op);

    // Paths: between BeginPath and EndPath the line and curve calls build the path instead of
    // drawing; StrokePath, FillPath and StrokeAndFillPath then draw it once and discard it.
    void BeginPath();
    void CloseFigure();
    void EndPath();
    void AbortPath();
    void StrokePath();
    void FillPath();
    void StrokeAndFillPath();
    bool InPath() const { return m_pathOpen; }

private:
    struct State;
    struct PathData;
    // The bitmap's painter, kept open between calls, with this context's origin, clip and
    // raster operation (QPainter; no Qt in this header).
    QPainter& SharedPainter();
    // A painter for one drawing call with the context's origin, clip and raster operation: the
    // device's (whose state the caller saves), or a new one on the bitmap kept in own.
    QPainter& CallPainter(std::unique_ptr<QPainter>& own);
    // The size of the surface in device pixels.
    int SurfaceWidth() const;
    int SurfaceHeight() const;
    // Begins the open path's figure at the current position when nothing was added yet.
    void StartPathAtCurrent();
    void Stroke(const void* qpath);
    void Fill(const void* qpath);
    // Coordinates in 64 bits: an extent near the ends of the int range plus the origin and
    // the pen's width does not fit an int.
    void Touch(int64_t left, int64_t top, int64_t right, int64_t bottom);

    // A printer's context refers to this empty bitmap.
    std::unique_ptr<Bitmap> m_noBitmap;
    Bitmap& m_target;
    QPainter* m_device = nullptr;
    int m_deviceWidth = 0;
    int m_deviceHeight = 0;
    // The clip last set on the device's painter outside a single drawing call.
    bool m_deviceClipKnown = false;
    bool m_deviceClipOn = false;
    DeviceRect m_deviceClip;
    DevicePoint m_deviceClipOrigin;
    std::function<void(const DeviceRect&)> m_onRelease;
    Pen m_pen;
    Brush m_brush;
    Font m_font;
    int m_rop = R2_COPYPEN;
    int m_fillMode = ALTERNATE;
    int m_bkMode = OPAQUE;
    ColorValue m_textColor = 0;
    ColorValue m_bkColor = 0xFFFFFF;
    DevicePoint m_origin;
    DevicePoint m_current;
    bool m_hasClip = false;
    DeviceRect m_clip;
    bool m_pathOpen = false;
    bool m_pathReady = false;
    std::unique_ptr<PathData> m_path;
    std::vector<State> m_saved;
    bool m_dirty = false;
    DeviceRect m_dirtyRect;
};
