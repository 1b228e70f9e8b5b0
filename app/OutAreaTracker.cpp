/*
 * Lets the user select, move, resize, fill and delete the areas in the document's list.
 * OnLButtonDown decides between a rubber band and a drag, OnMouseMove draws the preview, and
 * OnLButtonUp applies the result through SelectInRect or ApplyDrag. The areas carry their own
 * selection flags; Recalc derives m_box, m_selectedCount and m_firstSelected from them. Handles,
 * preview and rubber band are drawn with R2_NOTXORPEN, so drawing the same shape a second time
 * erases it; a change of selection or box therefore belongs between the erasing and the new
 * drawing.
 */
#include "app/OutAreaTracker.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "app/SegTracker.h"
#include "app/TrackerBox.h"
#include "model/AuxObjArray.h"
#include "model/AuxObject.h"
#include "platform/Commands.h"
#include "platform/DeviceContext.h"
#include "platform/InputState.h"
#include "platform/SharedPens.h"
#include "resources/CommandIds.h"
#include "resources/Resource.h"

namespace {

constexpr int kArrowCursor = 195;
// The areas fill the page when this flag is set, else they show as frames.
constexpr uint16_t kAreaFilled = 0x100;

// Both boxes need their edges in order, or the minimum and maximum would pick the wrong sides; the
// callers normalize first.
void Union(CFloatRect& box, const CFloatRect& other)
{
    box.left = std::min(box.left, other.left);
    box.top = std::min(box.top, other.top);
    box.right = std::max(box.right, other.right);
    box.bottom = std::max(box.bottom, other.bottom);
}

CFloatRect Normalized(CFloatRect box)
{
    box.Normalize();
    return box;
}

} // namespace

// A result other than null means that m_owner is set and has a document. The methods below rely on
// this when they use m_owner after testing only the list.
CAuxObjArray* COutAreaTracker::Areas() const
{
    return m_owner && m_owner->GetDocument() ? &m_owner->GetDocument()->GetOutAreaList() : nullptr;
}

float COutAreaTracker::Scale() const
{
    return m_owner ? static_cast<float>(m_owner->GetScale()) : 1.0f;
}

const CMatrix* COutAreaTracker::ViewMatrix() const
{
    return m_owner ? m_owner->GetViewMatrix() : nullptr;
}

// True for both area tools, whereas the mouse methods act for ID_TOOL_SELECT_OUTAREA alone.
bool COutAreaTracker::IsOutAreaMode() const
{
    return m_owner
        && (m_owner->m_currentTool == ID_TOOL_SET_OUTAREA
            || m_owner->m_currentTool == ID_TOOL_SELECT_OUTAREA);
}

// ---- Mouse ----

int COutAreaTracker::OnLButtonDown(unsigned flags, float x, float y)
{
    if (!m_owner || m_owner->m_currentTool != ID_TOOL_SELECT_OUTAREA)
        return 0;
    m_press = m_current = { x, y };
    m_state = 0;
    int mode = 0;
    int handle = -1;
    if (HitBoxHandle(x, y, &mode, &handle)) {
        // Stored before the preview is drawn, because DragPreviewBox uses it to choose between
        // moving and resizing. Index 0 is the middle of the box and moves the selection.
        m_handleIndex = handle;
        HideHandles(nullptr);
        DrawDragPreview(nullptr);
        m_dragStarted = false;
        m_state = kTrackHandleDrag;
        return 1;
    }
    if (flags & MK_SHIFT) {
        // With Shift the pick comes before the box test, so an unselected area lying inside the
        // box of the others can still be added. PickAt also returns true for an area that is
        // already selected; the press then drags the whole selection.
        if (PickAt(x, y, true)) {
            StartBoxDrag();
            m_handleMode |= kHandleModePressSelected;
        } else if (IsInBox(x, y)) {
            StartBoxDrag();
        } else {
            m_state = kTrackRubberBand;
        }
    } else if (IsInBox(x, y)) {
        // A press inside the box keeps the selection and drags all of it, even when the point lies
        // between two areas.
        StartBoxDrag();
    } else {
        // The old selection is cleared first, so a picked area becomes the only one and can be
        // dragged in the same press.
        DeselectAll(nullptr, true);
        if (PickAt(x, y, true)) {
            StartBoxDrag();
            // The flag records that this very press made the selection. OnLButtonUp looks at it
            // when no drag followed, and then clears it.
            m_handleMode = kHandleModePressSelected | kHandleModeScale;
        } else {
            m_state = kTrackRubberBand;
        }
    }
    // Both corners are equal here; this first band gives the next mouse move something to erase.
    if (m_state == kTrackRubberBand)
        DrawRubberBand(m_press.x, m_press.y, m_current.x, m_current.y);
    return m_state;
}

// Sets up a move. Since m_current still equals m_press, the first outline lies on the box itself,
// and OnMouseMove can erase it by drawing it again.
void COutAreaTracker::StartBoxDrag()
{
    m_state = kTrackBoxDrag;
    m_handleIndex = 0;
    HideHandles(nullptr);
    DrawDragPreview(nullptr);
    m_dragStarted = false;
}

int COutAreaTracker::OnMouseMove(unsigned flags, float x, float y)
{
    if (!m_owner || m_owner->m_currentTool != ID_TOOL_SELECT_OUTAREA)
        return 0;
    if (!(flags & MK_LBUTTON) || m_state == 0) {
        int mode = 0;
        int handle = -1;
        int corner = -1;
        if (m_selectedCount == 1 && m_firstSelected && m_firstSelected->HitCorner(m_owner, x, y, &corner))
            m_owner->SetCursor(kArrowCursor);
        else if (HitBoxHandle(x, y, &mode, &handle)) {
            // Indexed by handle: 1 to 3 along the top, 4 and 5 at the sides, 6 to 8 along the
            // bottom. Opposite corners such as 1 and 8 share a cursor. Slot 0 stands for the
            // middle, which the test below leaves out.
            static constexpr int kCursors[9] = { 0, ID_CURSOR_SYSTEM_SIZENWSE, ID_CURSOR_SYSTEM_SIZENS,
                ID_CURSOR_SYSTEM_SIZENESW, ID_CURSOR_SYSTEM_SIZEWE, ID_CURSOR_SYSTEM_SIZEWE,
                ID_CURSOR_SYSTEM_SIZENESW, ID_CURSOR_SYSTEM_SIZENS, ID_CURSOR_SYSTEM_SIZENWSE };
            if (handle > 0 && handle < 9 && m_owner->GetCursor() != kCursors[handle])
                m_owner->SetCursor(kCursors[handle]);
        }
        return 0;
    }
    const float s = Scale();
    // A drag starts once the pointer is more than three scale units from the press on either axis:
    // at a scale of 0.5, a distance of 1.5 is still a click. The flag stays set even if the
    // pointer comes back.
    if (!m_dragStarted && (std::fabs(x - m_press.x) > 3 * s || std::fabs(y - m_press.y) > 3 * s))
        m_dragStarted = true;
    if (m_state == kTrackBoxDrag || m_state == kTrackHandleDrag) {
        if (m_dragStarted) {
            // The first call erases the outline at the old m_current; the second moves m_current
            // and draws the new one. In the other order the old outline would stay on the screen.
            DrawDragPreview(nullptr);
            const FloatPoint point { x, y };
            DrawDragPreview(&point);
        }
    } else if (m_state == kTrackRubberBand) {
        // The band follows every move, without the threshold used for drags. It has to be erased
        // at the old m_current before that is overwritten.
        DrawRubberBand(m_press.x, m_press.y, m_current.x, m_current.y);
        DrawRubberBand(m_press.x, m_press.y, x, y);
        m_current = { x, y };
    }
    if (m_dragStarted)
        m_current = { x, y };
    return 1;
}

// The release position is not used; the last mouse move has left the deciding point in m_current.
int COutAreaTracker::OnLButtonUp(unsigned flags, float, float)
{
    if (!m_owner || m_owner->m_currentTool != ID_TOOL_SELECT_OUTAREA)
        return 0;
    if (m_state == kTrackRubberBand) {
        DrawRubberBand(m_press.x, m_press.y, m_current.x, m_current.y);
        // Handles of a selection kept by Shift are erased while the flags and the box still match
        // the screen, since SelectInRect changes both.
        HideHandles(nullptr);
        SelectInRect(Normalized(CFloatRect(m_press.x, m_press.y, m_current.x, m_current.y)));
    } else if (m_state == kTrackBoxDrag || m_state == kTrackHandleDrag) {
        // Erases the outline before ApplyDrag changes m_box, from which the outline is computed.
        DrawDragPreview(nullptr);
        if (m_dragStarted)
            ApplyDrag(flags);
        else if (!(m_handleMode & kHandleModePressSelected) && m_allRotate)
            m_handleMode = kHandleModeRotate;
        ShowHandles(nullptr);
        m_handleMode &= static_cast<uint16_t>(~kHandleModePressSelected);
    }
    m_dragStarted = false;
    m_state = 0;
    return 1;
}

// ---- Selection ----

void COutAreaTracker::AddArea(CAuxObject* area)
{
    CAuxObjArray* areas = Areas();
    if (!area || !areas)
        return;
    // The list owns the area from here on; the raw pointer is used below only to repaint it.
    areas->Add(std::unique_ptr<CAuxObject>(area));
    if (areas->GetSize() == 1)
        m_owner->Invalidate(true);
    else
        area->Invalidate(m_owner, false);
}

// An area that is already selected is left alone, so it is not counted twice. m_allRotate stays
// true only while each area added this way can rotate.
void COutAreaTracker::SelectArea(CAuxObject* area)
{
    if (!area || area->m_selection)
        return;
    Recalc(nullptr);
    CFloatRect box;
    const bool hasBox = area->GetBounds(&box);
    if (m_selectedCount == 0) {
        m_allRotate = area->CanRotate();
        m_box = hasBox ? Normalized(box) : CFloatRect();
        m_firstSelected = area;
        m_handleMode = kHandleModeScale;
        m_selectedCount = 1;
    } else {
        m_allRotate = m_allRotate && area->CanRotate();
        // With clear set to false this only draws the old handles again, which erases them. It
        // must happen before the box grows and before the new area is flagged, or the erasing
        // would not match what is on the screen.
        DeselectAll(nullptr, false);
        if (hasBox)
            Union(m_box, Normalized(box));
        ++m_selectedCount;
    }
    area->m_selection = 1;
    m_pivot = { (m_box.left + m_box.right) / 2, (m_box.top + m_box.bottom) / 2 };
    DrawHandles(nullptr, nullptr);
}

void COutAreaTracker::DeselectAll(DeviceContext* dc, bool clear)
{
    // The handles are erased while the flags, the count and the box still describe them. The box
    // is not reset below; the methods that hit-test or draw it check the count first.
    DrawHandles(dc, nullptr);
    if (!clear)
        return;
    m_selectedCount = 0;
    m_handleMode = 0;
    m_handleIndex = -1;
    m_firstSelected = nullptr;
    m_allRotate = false;
    if (CAuxObjArray* areas = Areas())
        for (int i = 0; i < areas->GetSize(); ++i)
            if (CAuxObject* area = areas->GetAt(i))
                area->m_selection = 0;
}

void COutAreaTracker::Recalc(CFloatRect* box)
{
    m_selectedCount = 0;
    m_firstSelected = nullptr;
    m_box = CFloatRect();
    if (CAuxObjArray* areas = Areas()) {
        for (int i = 0; i < areas->GetSize(); ++i) {
            CAuxObject* area = areas->GetAt(i);
            if (!area || !area->m_selection)
                continue;
            ++m_selectedCount;
            CFloatRect bounds;
            if (!area->GetBounds(&bounds))
                continue;
            // The first box is taken over as it is, not united with the default one, which could
            // stretch the result. Areas of (10, 10, 20, 20) and (30, 5, 40, 15) give (10, 5, 40,
            // 20). A selected area without bounds is counted but does not widen the box.
            if (!m_firstSelected) {
                m_firstSelected = area;
                m_box = Normalized(bounds);
            } else {
                Union(m_box, Normalized(bounds));
            }
        }
    }
    if (box)
        *box = m_box;
}

bool COutAreaTracker::PickAt(float x, float y, bool select)
{
    CAuxObjArray* areas = Areas();
    if (!areas)
        return false;
    const float grow = 2 * Scale();
    CAuxObject* fallback = nullptr;
    CAuxObject* found = nullptr;
    // Goes from index 0 upward, the reverse of DrawAreas, so of several overlapping areas the one
    // painted last is found first. An exact hit further on still beats the fallback, which is the
    // first area whose bounds, grown by the margin, contain the point.
    for (int i = 0; i < areas->GetSize() && !found; ++i) {
        CAuxObject* area = areas->GetAt(i);
        if (!area)
            continue;
        if (area->HitTest(x, y, grow)) {
            found = area;
            break;
        }
        CFloatRect b;
        if (!fallback && area->GetBounds(&b)) {
            b = Normalized(b);
            if (x >= b.left - grow && x <= b.right + grow && y >= b.top - grow && y <= b.bottom + grow)
                fallback = area;
        }
    }
    if (!found)
        found = fallback;
    if (found && select)
        SelectArea(found);
    return found != nullptr;
}

// Adds to the selection: areas flagged earlier stay flagged. The flags are set directly and Recalc
// runs once at the end, so the caller must have hidden the handles beforehand.
void COutAreaTracker::SelectInRect(const CFloatRect& rect)
{
    if (CAuxObjArray* areas = Areas()) {
        for (int i = 0; i < areas->GetSize(); ++i) {
            CAuxObject* area = areas->GetAt(i);
            CFloatRect b;
            if (!area || area->m_selection || !area->GetBounds(&b))
                continue;
            b = Normalized(b);
            // An area must lie strictly inside; one that touches the edge of the rectangle is not
            // selected.
            if (b.left > rect.left && b.top > rect.top && b.right < rect.right && b.bottom < rect.bottom)
                area->m_selection = 1;
        }
    }
    Recalc(nullptr);
    m_pivot = { (m_box.left + m_box.right) / 2, (m_box.top + m_box.bottom) / 2 };
    ShowHandles(nullptr);
}

bool COutAreaTracker::HitHandle(float x, float y, int* mode, int* handle)
{
    return HitBoxHandle(x, y, mode, handle);
}

bool COutAreaTracker::HitBoxHandle(float x, float y, int* mode, int* handle)
{
    *handle = -1;
    *mode = m_handleMode & 0x7F;
    if (m_selectedCount == 0 || *mode != kHandleModeScale)
        return false;
    const float s = Scale();
    const float t = 3 * s;
    // The same layout as in DrawBoxHandles, with its 8 and 3 pixels multiplied by the scale. For a
    // box starting at (10, 10) and a scale of 1, handle 1 is centred on (2, 2) and reaches from -1
    // to 5. The centres stay at least 8 apart even for an empty box, so the squares do not
    // overlap.
    const float L = m_box.left - 8 * s;
    const float R = m_box.right + 8 * s;
    const float T = m_box.top - 8 * s;
    const float B = m_box.bottom + 8 * s;
    const float mx = (L + R) / 2;
    const float my = (T + B) / 2;
    const struct {
        int index;
        float x;
        float y;
    } squares[9] = { { 1, L, T }, { 2, mx, T }, { 3, R, T }, { 4, L, my }, { 0, mx, my }, { 5, R, my },
        { 6, L, B }, { 7, mx, B }, { 8, R, B } };
    for (const auto& square : squares) {
        if (x >= square.x - t && x <= square.x + t && y >= square.y - t && y <= square.y + t) {
            *handle = square.index;
            return true;
        }
    }
    return false;
}

bool COutAreaTracker::IsInBox(float x, float y) const
{
    if (m_selectedCount == 0)
        return false;
    // The margin of 5 ends where the handle squares begin, as these are centred 8 outside the box
    // and reach 3 to each side.
    const float g = 5 * Scale();
    return x >= m_box.left - g && x <= m_box.right + g && y >= m_box.top - g && y <= m_box.bottom + g;
}

// ---- Drawing ----

void COutAreaTracker::DrawAreas(DeviceContext* dc, const CMatrix* matrix)
{
    CAuxObjArray* areas = Areas();
    if (!areas || areas->GetSize() == 0)
        return;
    std::unique_ptr<DeviceContext> own;
    if (!dc) {
        own = m_owner->GetDC();
        dc = own.get();
    }
    if (!matrix)
        matrix = ViewMatrix();
    if (!dc || !matrix)
        return;
    // Drawn from the last to the first, so index 0 ends up on top.
    for (int i = areas->GetSize() - 1; i >= 0; --i)
        if (CAuxObject* area = areas->GetAt(i))
            area->Draw(*dc, *matrix, nullptr);
}

// Works as a switch: one call shows the marks, and the next with the same selection and box
// removes them. While m_marksHidden is set it does nothing.
void COutAreaTracker::DrawHandles(DeviceContext* dc, const CMatrix* matrix)
{
    CAuxObjArray* areas = Areas();
    if (m_selectedCount == 0 || m_marksHidden || !areas)
        return;
    std::unique_ptr<DeviceContext> own;
    if (!dc) {
        own = m_owner->GetDC();
        dc = own.get();
    }
    if (!matrix)
        matrix = ViewMatrix();
    if (!dc || !matrix)
        return;
    for (int i = areas->GetSize() - 1; i >= 0; --i) {
        CAuxObject* area = areas->GetAt(i);
        if (area && area->m_selection == 1)
            area->DrawXor(*dc, *matrix, nullptr);
    }
    DrawBoxHandles(*dc, *matrix);
    // The size is sent on the erasing call as well as on the drawing one.
    const float size[2] = { m_box.right - m_box.left, m_box.bottom - m_box.top };
    SendCommandToMainWindow(kSizeReadoutCommand, size);
}

// The box is turned into device pixels first and the 8 and 3 are added afterwards, so the handles
// keep their size at every zoom. A left edge at pixel 100 puts its handles at 92, drawn from 89 to
// 95. The middle handle can be hit but is not drawn.
void COutAreaTracker::DrawBoxHandles(DeviceContext& dc, const CMatrix& matrix)
{
    CFloatRect box = m_box;
    DeviceRect r {};
    matrix.TransformRectBounds(box, &r);
    const int L = r.left - 8;
    const int T = r.top - 8;
    const int R = r.right + 8;
    const int B = r.bottom + 8;
    const int mx = (L + R) / 2;
    const int my = (T + B) / 2;
    // Puts the mode to scale, which HitBoxHandle requires, and keeps the press flag so that
    // drawing during a press does not lose it.
    m_handleMode = static_cast<uint16_t>((m_handleMode & kHandleModePressSelected) | kHandleModeScale);
    const Pen oldPen = dc.SelectPen(g_StockBlackPen);
    const Brush oldBrush = dc.SelectBrush(g_StockBlackBrush);
    const int oldRop = dc.SetROP2(R2_NOTXORPEN);
    for (const DevicePoint& h :
        { DevicePoint { L, T }, DevicePoint { mx, T }, DevicePoint { R, T }, DevicePoint { L, my },
            DevicePoint { R, my }, DevicePoint { L, B }, DevicePoint { mx, B }, DevicePoint { R, B } })
        dc.Rectangle(h.x - 3, h.y - 3, h.x + 3, h.y + 3);
    dc.SetROP2(oldRop);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

void COutAreaTracker::HideHandles(DeviceContext* dc)
{
    if (m_marksHidden)
        return;
    // Erasing comes before the flag is set, because DrawHandles does nothing once it is.
    DrawHandles(dc, nullptr);
    m_marksHidden = true;
}

// Does not check whether the handles are already visible, so it must follow HideHandles; otherwise
// the drawing would erase them.
void COutAreaTracker::ShowHandles(DeviceContext* dc)
{
    m_marksHidden = false;
    DrawHandles(dc, nullptr);
}

void COutAreaTracker::DrawRubberBand(float x1, float y1, float x2, float y2)
{
    const CMatrix* matrix = ViewMatrix();
    if (!m_owner || !matrix)
        return;
    std::unique_ptr<DeviceContext> dc = m_owner->GetDC();
    FloatPoint a { x1, y1 };
    FloatPoint b { x2, y2 };
    DevicePoint pa;
    DevicePoint pb;
    matrix->TransformToIntPoint(a, &pa);
    matrix->TransformToIntPoint(b, &pb);
    const Pen oldPen = dc->SelectPen(g_StockBlackPen);
    const Brush oldBrush = dc->SelectBrush(g_StockNullBrush);
    const int oldRop = dc->SetROP2(R2_NOTXORPEN);
    // The corners are put in order because the band can be pulled in any direction. The added 1
    // keeps a band whose corners coincide one pixel wide and high.
    dc->Rectangle(
        std::min(pa.x, pb.x), std::min(pa.y, pb.y), std::max(pa.x, pb.x) + 1, std::max(pa.y, pb.y) + 1);
    dc->SetROP2(oldRop);
    dc->SelectBrush(oldBrush);
    dc->SelectPen(oldPen);
}

// Computed from the untouched m_box and the whole distance since the press, so no rounding builds
// up from one move to the next.
CFloatRect COutAreaTracker::DragPreviewBox() const
{
    CFloatRect box = m_box;
    const float dx = m_current.x - m_press.x;
    const float dy = m_current.y - m_press.y;
    const float w = m_box.right - m_box.left;
    const float h = m_box.bottom - m_box.top;
    if (m_handleIndex != 0)
        return ResizeBoxByHandle(m_box, w, h, m_handleIndex, dx, dy);
    // Areas are not snapped to guides or the page.
    box.left += dx;
    box.right += dx;
    box.top += dy;
    box.bottom += dy;
    return box;
}

// A null point draws at the present m_current, which erases an outline drawn there before.
void COutAreaTracker::DrawDragPreview(const FloatPoint* newPoint)
{
    const CMatrix* view = ViewMatrix();
    if (!m_owner || !view)
        return;
    if (newPoint)
        m_current = *newPoint;
    std::unique_ptr<DeviceContext> dc = m_owner->GetDC();
    const CFloatRect box = DragPreviewBox();
    FloatPoint quad[4] = { { box.left, box.top }, { box.right, box.top }, { box.right, box.bottom },
        { box.left, box.bottom } };
    DevicePoint points[5];
    for (int i = 0; i < 4; ++i)
        view->TransformToIntPoint(quad[i], &points[i]);
    points[4] = points[0];
    const Pen oldPen = dc->SelectPen(g_PenBlueDot);
    const int oldRop = dc->SetROP2(R2_NOTXORPEN);
    dc->Polyline(points, 5);
    dc->SetROP2(oldRop);
    dc->SelectPen(oldPen);
}

void COutAreaTracker::ApplyDrag(unsigned flags)
{
    CAuxObjArray* areas = Areas();
    if (!areas)
        return;
    if (m_handleIndex == 0) {
        const CFloatRect moved = DragPreviewBox();
        const float dx = moved.left - m_box.left;
        const float dy = moved.top - m_box.top;
        // Control counts as it is held at release. The copy is taken before the areas move, so the
        // clipboard receives them at their old place; if copying fails, nothing is pasted.
        const bool copy = (flags & MK_CONTROL) && areas->CopySelectedToClipboard();
        for (int i = 0; i < areas->GetSize(); ++i) {
            CAuxObject* area = areas->GetAt(i);
            if (!area || !area->m_selection)
                continue;
            // Invalidated before and after the offset, so both the old and the new place are
            // repainted.
            area->Invalidate(m_owner, true);
            area->Offset(dx, dy);
            area->Invalidate(m_owner, true);
        }
        Recalc(nullptr);
        m_pivot.x += dx;
        m_pivot.y += dy;
        if (copy)
            areas->PasteFromClipboard();
    } else if (m_handleIndex >= 1 && m_handleIndex <= 8) {
        const CFloatRect oldBox = m_box;
        const CFloatRect newBox = DragPreviewBox();
        InvalidateBox();
        const float ow = oldBox.right - oldBox.left;
        const float oh = oldBox.bottom - oldBox.top;
        const float sx = ow != 0 ? (newBox.right - newBox.left) / ow : 1.0f;
        const float sy = oh != 0 ? (newBox.bottom - newBox.top) / oh : 1.0f;
        // Maps the old box onto the new one. If x from 10 to 30 becomes 10 to 50, sx is 2 and the
        // shift is -10, so an area from 20 to 30 ends at 30 to 50. A box without width or height
        // keeps a factor of 1 on that axis.
        const CMatrix m(sx, 0, 0, sy, newBox.left - sx * oldBox.left, newBox.top - sy * oldBox.top);
        for (int i = 0; i < areas->GetSize(); ++i) {
            CAuxObject* area = areas->GetAt(i);
            CFloatRect b;
            if (!area || !area->m_selection || !area->GetBounds(&b))
                continue;
            CFloatRect target(m.MapX(b.left, b.top), m.MapY(b.left, b.top), m.MapX(b.right, b.bottom),
                m.MapY(b.right, b.bottom));
            // A negative factor would swap the edges; SetRect receives them in order.
            target.Normalize();
            area->SetRect(target.left, target.top, target.right, target.bottom);
        }
        Recalc(nullptr);
        m_pivot = { (m_box.left + m_box.right) / 2, (m_box.top + m_box.bottom) / 2 };
        InvalidateBox();
    }
    if (m_owner->GetDocument())
        m_owner->GetDocument()->SetModifiedFlag();
}

void COutAreaTracker::InvalidateBox()
{
    const CMatrix* matrix = ViewMatrix();
    if (!m_owner || !matrix)
        return;
    CFloatRect box = m_box;
    DeviceRect r {};
    matrix->TransformRectBounds(box, &r);
    // The handles reach 11 pixels beyond the box, 8 to their centre and 3 to their edge, so this
    // margin covers them.
    m_owner->InvalidateRect(DeviceRect { r.left - 12, r.top - 12, r.right + 13, r.bottom + 13 }, true);
}

// Changes only the fill bit of the selected areas. It does nothing while the handles are hidden,
// as they are during a drag.
void COutAreaTracker::SetFillMode(bool fill)
{
    CAuxObjArray* areas = Areas();
    if (!areas || m_selectedCount == 0 || m_marksHidden)
        return;
    for (int i = areas->GetSize() - 1; i >= 0; --i) {
        CAuxObject* area = areas->GetAt(i);
        if (!area || !area->m_selection)
            continue;
        if (fill)
            area->m_flags |= kAreaFilled;
        else
            area->m_flags &= static_cast<uint16_t>(~kAreaFilled);
        area->Invalidate(m_owner, false);
    }
}

int COutAreaTracker::DeleteSelected()
{
    CAuxObjArray* areas = Areas();
    if (!areas || m_selectedCount == 0)
        return 0;
    HideHandles(nullptr);
    bool removed = false;
    // Runs backwards because RemoveAt shifts the later entries down; going forward would skip the
    // one after each removal. The area is invalidated while it still exists.
    for (int i = areas->GetSize() - 1; i >= 0; --i) {
        CAuxObject* area = areas->GetAt(i);
        if (!area || !area->m_selection)
            continue;
        area->Invalidate(m_owner, true);
        areas->RemoveAt(i);
        removed = true;
    }
    // Also drops m_firstSelected, which could still point to a removed area. ShowHandles then
    // finds nothing to draw and merely lifts the hidden flag.
    DeselectAll(nullptr, true);
    ShowHandles(nullptr);
    if (areas->GetSize() == 0)
        m_owner->Invalidate(false);
    return removed ? 1 : 0;
}

void COutAreaTracker::ClearAll()
{
    CAuxObjArray* areas = Areas();
    if (!areas || areas->GetSize() == 0)
        return;
    areas->DeleteAll();
    // Nothing is left to point at or to frame.
    m_selectedCount = 0;
    m_firstSelected = nullptr;
    m_box = CFloatRect();
    m_handleMode = 0;
    m_handleIndex = -1;
    m_owner->Invalidate(false);
}
