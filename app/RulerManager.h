#pragma once
// The rulers and guide lines of a view. The manager holds the mapping between page millimetres
// and the view's client pixels (scale s in millimetres per pixel, origin (ox, oy) shown at the
// inner corner of the rulers, ruler width w):
//   pixel (x, y) -> page ((x - w) * s + ox, (y - w) * s + oy);
//   page -> pixel through the view matrix: m11 = m22 = 1 / s, m31 = w - ox / s, m32 = w - oy / s.
// It shows two rulers along the top and left edges with a corner box where they meet, keeps a
// cursor mark on each, and looks after the document's guide lines: dragging them out of the
// rulers, picking and moving them, deleting them by dropping them on a ruler, drawing them,
// their property page and snapping to them.
//
// The rulers are child windows of the view that let the mouse through, so a press over a ruler
// is the view's press (which starts a guide drag). Each ruler paints into a back buffer of its
// own and shows it; its cursor mark is drawn with exclusive-or, so drawing it twice restores
// the ruler.

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "model/Geometry.h"
#include "platform/Bitmap.h"
#include "platform/DeviceContext.h"

class CDURVENView;
class CAuxObjArray;
class CGuideLine;
class CPropertyHost;
class FileStream;

// One ruler: the horizontal one along the top edge or the vertical one along the left edge.
class CRuler : public QWidget {
    Q_OBJECT
public:
    CRuler(QWidget* parent, bool horizontal);

    bool IsHorizontal() const { return m_horizontal; }
    // Small step := step, middle step := 10 * step, large step := 100 * step (page units);
    // origin: the page coordinate at the ruler's own pixel 0. Does not repaint.
    void SetScale(int step, float origin, float scale);
    float SmallStep() const { return m_smallStep; }
    float Origin() const { return m_origin; }
    float Scale() const { return m_scale; }
    // Pixels across the ruler (its height, or the vertical ruler's width).
    int Thickness() const { return m_thickness; }
    float CursorMark() const { return m_cursorMark; }

    // Moves the mark: the one at the stored position is drawn again (which takes it off), then
    // the one at the new position. Without a context the ruler's own is taken.
    void MoveCursorMark(DeviceContext* dc, float position);
    // Draws the mark at the position with exclusive-or and stores the position.
    void DrawCursorMark(DeviceContext* dc, float position);

    // Marks the whole ruler to be painted again; UpdateRuler paints it at once.
    void InvalidateRuler(bool erase);
    void UpdateRuler();
    // Paints the ticks, labels and the cursor mark into the context; returns the ticks drawn.
    int Paint(DeviceContext& dc);
    Bitmap& BackBuffer() { return m_buffer; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<DeviceContext> GetDC();
    void Render();
    int PaintTicks(DeviceContext& dc);

    bool m_horizontal;
    Bitmap m_buffer;
    bool m_dirty = true;
    // Far outside any ruler until the first mouse move.
    float m_cursorMark = -99999.0f;
    float m_smallStep = 0;
    float m_middleStep = 0;
    float m_largeStep = 0;
    int m_thickness = 0;
    float m_origin = 0;
    float m_scale = 0;
};

class CHorzRuler : public CRuler {
    Q_OBJECT
public:
    explicit CHorzRuler(QWidget* parent)
        : CRuler(parent, true)
    {
    }
};

class CVertRuler : public CRuler {
    Q_OBJECT
public:
    explicit CVertRuler(QWidget* parent)
        : CRuler(parent, false)
    {
    }
};

// The square where the two rulers meet.
class CRulerCorner : public QWidget {
    Q_OBJECT
public:
    explicit CRulerCorner(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CRulerManager {
public:
    // Guide-drag states.
    static constexpr uint16_t kDragNone = 0;
    static constexpr uint16_t kDragHorizontal = 1; // a new guide out of the top ruler
    static constexpr uint16_t kDragVertical = 2; // out of the left ruler
    static constexpr uint16_t kDragBoth = 3; // out of the corner: one of each
    static constexpr uint16_t kDragMove = 0x100; // the selected guides are moved

    // Makes the rulers and the corner box on the view. Scale, origin and label step come with
    // the first SetVisibleRect, which the view's initial update makes at once.
    CRulerManager(CDURVENView* owner, int rulerWidth);
    ~CRulerManager();
    CRulerManager(const CRulerManager&) = delete;
    CRulerManager& operator=(const CRulerManager&) = delete;

    int GetRulerWidth() const { return m_rulerWidth; }
    float GetScale() const { return static_cast<float>(m_scale); }
    // The base view stores zoomed scales through this.
    double* ScalePointer() { return &m_scale; }
    // The page-to-pixel matrix, null before the first SetVisibleRect; scrolling changes it in
    // place, the manager owns it.
    CMatrix* GetViewMatrix() { return m_matrix.get(); }
    void GetOrigin(FloatPoint* out) const;
    // Page units between two small ticks.
    int GetLabelStep() const { return m_labelStep; }

    // Page point of a client pixel.
    FloatPoint DeviceToDoc(const DevicePoint& point) const;
    // The page area the view's client rectangle shows.
    CFloatRect GetVisibleArea() const;

    // Shows the rectangle (page units) centred right of and below the rulers and returns the
    // new scale; 1.0 and nothing changed for none.
    float SetVisibleRect(const CFloatRect* rect);
    float ShowRect(CFloatRect rect);
    // Places the rulers along the view's edges and shows them.
    void LayoutRulers();
    // Moves the mapping by whole pixels; positive values move the picture right or down.
    void Scroll(int dx, int dy);
    // Moves both cursor marks to a page point.
    void SetCursorMarks(float x, float y);
    void InvalidateRulers(bool erase);
    void UpdateRulers();

    CHorzRuler* HorzRuler() const { return m_horzRuler.data(); }
    CVertRuler* VertRuler() const { return m_vertRuler.data(); }
    CRulerCorner* Corner() const { return m_corner.data(); }

    // Guide lines. The document owns the list; the cut view's manager has none.
    void SetGuideList(CAuxObjArray* list) { m_guideList = list; }
    CAuxObjArray* GetGuideList() const { return m_guideList; }
    // Paints every guide line in its state over the visible area (flags: unused).
    void DrawGuides(DeviceContext& dc, const CMatrix& matrix, int flags = 0);
    // Exclusive-or feedback of the guide drag (drawing it twice takes it off); false when no
    // drag is in progress. Without a context the view's own is taken.
    bool DrawGuideDragLine(DeviceContext* dc);
    uint16_t GetDragState() const { return m_dragState; }

    // Mouse input in client pixels, offered by the design view for the Select and node tools;
    // true when the rulers took it.
    bool OnLButtonDown(unsigned flags, const DevicePoint& point);
    bool OnMouseMove(unsigned flags, const DevicePoint& point);
    bool OnLButtonUp(unsigned flags, const DevicePoint& point);

    // The first selected guide line in the property window; false when none is selected.
    bool ShowGuideProperties(CPropertyHost* window);
    // The same in the floating property window, when there is one.
    bool ShowGuideProperties();
    // Takes the page into the first selected guide line and redraws it; false (with a beep)
    // when none is selected or the page is not the guide line's.
    bool ApplyGuideProperties(CPropertyHost* page);
    bool HasSelectedGuide() const;
    CGuideLine* GetSelectedGuide() const;

    // Snapping of a rectangle in page units (tolerance 0 stands for 5 pixels). SnapRect: to
    // the horizontal and vertical guide lines; SnapToPage: to the page's edges; SnapByKeys:
    // the guides while Z is held, then the document's page edges while X is held. Each moves
    // the rectangle without changing its size and returns whether anything snapped.
    bool SnapRect(CFloatRect* rect, float tolerance);
    bool SnapToPage(CFloatRect* rect, CFloatRect page, float tolerance);
    bool SnapByKeys(CFloatRect* rect, float tolerance);
    // SnapByKeys for a point with the 5-pixel tolerance.
    bool SnapToGuide(float* x, float* y);

    // Writes the guide list as one blob; false when nothing was written.
    bool WriteGuides(FileStream& file) const;

    // The floating property window the release of a guide drag fills (the main frame
    // installs it; none by default).
    using PropertyWindowProvider = CPropertyHost* (*)();
    static void SetPropertyWindowProvider(PropertyWindowProvider provider);

private:
    // A drawing context on the view and the visible area; nothing without a matrix.
    std::unique_ptr<DeviceContext> ViewDC() const;
    void SyncViewMatrix();
    void MarkDocumentModified();

    CDURVENView* m_owner;
    // Child windows of the view: should the view's window go first, they go with it.
    QPointer<CHorzRuler> m_horzRuler;
    QPointer<CVertRuler> m_vertRuler;
    QPointer<CRulerCorner> m_corner;
    int m_rulerWidth;
    double m_scale = 1.0;
    CAuxObjArray* m_guideList = nullptr;
    DevicePoint m_pressPoint;
    DevicePoint m_currentPoint;
    std::unique_ptr<CMatrix> m_matrix;
    float m_originX = 0;
    float m_originY = 0;
    // A step the rulers can paint with before the first SetVisibleRect.
    int m_labelStep = 10;
    uint16_t m_dragState = kDragNone;
    FloatPoint m_lastDocPoint { 0, 0 };
    bool m_moved = false;
};
