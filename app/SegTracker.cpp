/*
 * Runs the Select tool: it picks blocks by click or rubber band, draws the marks around them, and
 * moves, scales, rotates or skews them by dragging. A press chooses a state, the moves redraw a
 * preview for it, and the release applies the result to the blocks, mostly with undo records.
 * Which blocks are selected is stored in the blocks' own flags; the counts, the common box and the
 * first selected block are a summary that Recalc rebuilds from them. Marks, previews and the band
 * are drawn with a reversible raster operation, so a second identical drawing removes the first.
 * Box, mode and selection should therefore change only while the marks are off, between
 * HideHandles and ShowHandles. Coordinates are page units, and pixel tolerances are multiplied by
 * Scale.
 */
#include "app/SegTracker.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <unordered_set>
#include <vector>

#include "app/DURVENView.h"
#include "app/MainFrame.h"
#include "app/PanelToolBar.h"
#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "app/RulerManager.h"
#include "app/TrackerBox.h"
#include "app/UndoRecords.h"
#include "model/Helpers.h"
#include "model/Seg.h"
#include "model/SegArray.h"
#include "platform/Commands.h"
#include "platform/DeviceContext.h"
#include "platform/InputState.h"
#include "platform/SharedPens.h"
#include "resources/CommandIds.h"
#include "resources/Resource.h"

namespace {

constexpr int kArrowCursor = 195;
constexpr int kRotateCursor = 1146;
constexpr int kSkewHorzCursor = 1178;
constexpr int kSkewVertCursor = 1179;

constexpr float kDegrees = 180.0f / std::numbers::pi_v<float>;

// Screen bounds of a page rectangle.
DeviceRect ScreenBounds(const CMatrix& matrix, CFloatRect box)
{
    DeviceRect r {};
    // The box is a copy, so putting its edges in order leaves the caller's rectangle alone.
    box.Normalize();
    matrix.TransformRectBounds(box, &r);
    return r;
}

bool InSquare(float x, float y, float x0, float x1, float y0, float y1)
{
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

// Draws a page rectangle's image under a matrix as a closed outline.
void DrawQuad(DeviceContext& dc, const CMatrix& view, const CMatrix* extra, const CFloatRect& box)
{
    // The corners are mapped one by one because a rotated or skewed rectangle no longer has
    // upright sides. The extra matrix works in page units and so comes before the view matrix.
    FloatPoint quad[4] = { { box.left, box.top }, { box.right, box.top }, { box.right, box.bottom },
        { box.left, box.bottom } };
    DevicePoint points[5];
    for (int i = 0; i < 4; ++i) {
        if (extra)
            extra->TransformPoint(quad[i]);
        view.TransformToIntPoint(quad[i], &points[i]);
    }
    // Polyline does not close the figure by itself, so the first corner is repeated.
    points[4] = points[0];
    dc.Polyline(points, 5);
}

// The ring that stands for the pivot, 15 pixels wide, with its top-left corner given.
void DrawPivotMark(DeviceContext& dc, int x, int y)
{
    dc.Ellipse(x, y, x + 15, y + 15);
}

} // namespace

void CSegTracker::Attach(CDURVENView* owner, CQUORVINXView* designView, bool handlesEnabled)
{
    // Without an owner the mouse methods return 0 and there is no block list. The design view may
    // be null too: selecting is then not recorded and Ctrl makes no copy at the end of a drag.
    m_owner = owner;
    m_designView = designView;
    m_handlesEnabled = handlesEnabled;
}

CSegArray* CSegTracker::Segs() const
{
    return m_owner ? m_owner->GetSegArray() : nullptr;
}

bool CSegTracker::Recording() const
{
    return m_owner && m_owner->IsUndoRecording() != 0;
}

float CSegTracker::Scale() const
{
    return m_owner ? static_cast<float>(m_owner->GetScale()) : 1.0f;
}

const CMatrix* CSegTracker::ViewMatrix() const
{
    return m_owner ? m_owner->GetViewMatrix() : nullptr;
}

void CSegTracker::SendSize(float width, float height)
{
    const float size[2] = { width, height };
    SendCommandToMainWindow(kSizeReadoutCommand, size);
}

// ---- Mouse ----

int CSegTracker::OnLButtonDown(unsigned flags, float x, float y)
{
    // 0 tells the caller that the press was not taken; otherwise the result is nonzero, the new
    // tracking state or 1.
    if (!m_owner || m_owner->m_currentTool != ID_TOOL_SELECT || IsKeyDown(StateKey::Alt))
        return 0;
    m_press = m_current = { x, y };
    m_state = kTrackIdle;
    m_bandDeselected.clear();
    // A single selected block is asked before the box handles, so its own handles win where both
    // lie under the pointer. The block then gets the moves and the release as well.
    if (m_handlesEnabled && m_selectedCount == 1 && m_firstSelected
        && m_firstSelected->OnLButtonDown(m_owner, flags, x, y)) {
        // Qt keeps the pointer with the pressed window until the release.
        m_state = kTrackOwnHandling;
        return 1;
    }
    int mode = 0;
    int handle = -1;
    if (m_handlesEnabled && HitBoxHandle(x, y, &mode, &handle)) {
        // Besides the cursor this sets the handle index and the press point, which the preview
        // below needs.
        SetHandleCursor(mode, handle, x, y);
        m_handleIndex = handle;
        HideHandles(nullptr);
        // Draws the first outline at the press point. The first real move begins by drawing it
        // again to remove it, so leaving this out would leave a stray outline behind.
        DrawDragPreview(nullptr, nullptr);
        m_dragStarted = false;
        m_state = kTrackHandleDrag;
        return 1;
    }
    // Shift adds to the selection: a block under the pointer joins it, a press elsewhere in the
    // box drags what is selected, and a press outside starts a band that keeps the present
    // selection.
    if (flags & MK_SHIFT) {
        if (PickAt(x, y, true)) {
            StartBoxDrag();
            // Set only after StartBoxDrag has removed the marks. DrawBoxHandles compares the whole
            // mode with the rotate value, so with this flag already in it, it would draw scale
            // squares instead of removing the rotate marks.
            m_handleMode |= kHandleModePressSelected;
        } else if (IsInBox(x, y)) {
            StartBoxDrag();
        } else {
            m_state = kTrackRubberBand;
        }
    } else if (IsInBox(x, y)) {
        // A plain press inside the common box does not look for a block: it drags the whole
        // selection, or switches the handle mode if the pointer stays put.
        StartBoxDrag();
    } else {
        // What the press deselects is undone with what it selects: by this press, or by the
        // band's release, so that one Undo brings back the selection from before the band.
        std::vector<CSeg*> deselected = SelectedSegs();
        // Clears without records, since the list taken before this call is recorded separately.
        DeselectAll(nullptr, true, false);
        if (CSeg* found = FindAt(x, y)) {
            // Must come before SelectSeg: RecordDeselected passes over blocks that are selected,
            // so a block picked again would lose its record.
            RecordDeselected(deselected);
            SelectSeg(found);
            StartBoxDrag();
            m_handleMode = kHandleModePressSelected | kHandleModeScale;
        } else {
            // Kept for the release, which records these blocks just before it selects what the
            // band encloses.
            m_bandDeselected = std::move(deselected);
            m_state = kTrackRubberBand;
        }
    }
    // The band starts with no extent; the first move draws it again here to remove it.
    if (m_state == kTrackRubberBand)
        DrawRubberBand(m_press.x, m_press.y, m_current.x, m_current.y);
    return m_state;
}

void CSegTracker::StartBoxDrag()
{
    // The index must be 0 before the preview is drawn, as 0 is what makes DrawDragPreview show a
    // shifted box.
    m_state = kTrackBoxDrag;
    m_handleIndex = 0;
    HideHandles(nullptr);
    DrawDragPreview(nullptr, nullptr);
    m_dragStarted = false;
}

int CSegTracker::OnMouseMove(unsigned flags, float x, float y)
{
    if (!m_owner || m_owner->m_currentTool != ID_TOOL_SELECT)
        return 0;
    // No drag is running, so only the cursor follows the handles, and 0 reports the move as not
    // taken.
    if (!(flags & MK_LBUTTON) || m_state == kTrackIdle) {
        int mode = 0;
        int handle = -1;
        if (HitHandle(x, y, &mode, &handle))
            SetHandleCursor(mode, handle, x, y);
        return 0;
    }
    const float s = Scale();
    // A click becomes a drag once the pointer is more than 3 pixels away on either axis: at scale
    // 0.5 that is more than 1.5 units. Once set, it stays set until the release, even if the
    // pointer returns.
    if (!m_dragStarted && (std::fabs(x - m_press.x) > 3 * s || std::fabs(y - m_press.y) > 3 * s))
        m_dragStarted = true;
    switch (m_state) {
    case kTrackBoxDrag:
    case kTrackHandleDrag:
        if (m_dragStarted) {
            // The first call removes the outline at the stored point; the second stores the new
            // point and draws there. Swapping them would leave both outlines on the view.
            DrawDragPreview(nullptr, nullptr);
            const FloatPoint point { x, y };
            DrawDragPreview(nullptr, &point);
        }
        break;
    case kTrackOwnHandling:
        if (m_firstSelected)
            m_firstSelected->OnMouseMove(m_owner, flags, x, y);
        break;
    case kTrackRubberBand:
        // Old band off, new band on, then the new corner is stored, so that the next move or the
        // release can remove exactly what is shown. The band follows at once, without the 3-pixel
        // threshold.
        DrawRubberBand(m_press.x, m_press.y, m_current.x, m_current.y);
        DrawRubberBand(m_press.x, m_press.y, x, y);
        m_current = { x, y };
        // Signed values: a band pulled left or up reports a negative width or height.
        SendSize(m_current.x - m_press.x, m_current.y - m_press.y);
        break;
    default: break;
    }
    // Below the threshold the stored point stays at the press, where the first outline was drawn,
    // so the release can still remove it there.
    if (m_dragStarted)
        m_current = { x, y };
    return 1;
}

int CSegTracker::OnLButtonUp(unsigned flags, float x, float y)
{
    if (!m_owner || m_owner->m_currentTool != ID_TOOL_SELECT)
        return 0;
    switch (m_state) {
    case kTrackRubberBand: {
        // Removes the band at the last stored corner, which is also the corner used for the
        // selection.
        DrawRubberBand(m_press.x, m_press.y, m_current.x, m_current.y);
        CFloatRect band(m_press.x, m_press.y, m_current.x, m_current.y);
        band.Normalize();
        // The marks of a selection kept by Shift must go while m_box still describes them;
        // SelectInRect brings the new marks back.
        HideHandles(nullptr);
        // Before SelectInRect, because a block that the band selects again would otherwise be
        // skipped here.
        RecordDeselected(m_bandDeselected);
        m_bandDeselected.clear();
        SelectInRect(band);
        break;
    }
    case kTrackOwnHandling:
        // The block may change its box in its own release handling, so the marks come off first
        // and go back on after Recalc.
        HideHandles(nullptr);
        if (m_firstSelected)
            m_firstSelected->OnLButtonUp(m_owner, flags, x, y);
        Recalc(nullptr);
        m_pivot = { (m_box.left + m_box.right) / 2, (m_box.top + m_box.bottom) / 2 };
        ShowHandles(nullptr);
        if (m_firstSelected)
            m_firstSelected->InvalidateOnView(m_owner, true);
        break;
    case kTrackBoxDrag:
    case kTrackHandleDrag:
        // The preview is removed with the drag's values still in place; ApplyDrag changes the box
        // it is computed from.
        DrawDragPreview(nullptr, nullptr);
        // A press that did not become a drag switches between scale and rotate marks, unless it
        // was the press that picked the block. One click thus selects with scale marks, the next
        // shows rotate marks, a third goes back. The marks have been off since the press, so the
        // mode can change here.
        if (m_dragStarted)
            ApplyDrag(flags);
        else if (m_handlesEnabled && !(m_handleMode & kHandleModePressSelected))
            m_handleMode = m_handleMode == kHandleModeRotate ? kHandleModeScale : kHandleModeRotate;
        ShowHandles(nullptr);
        // Dropped after ShowHandles, whose drawing turns a rotate mode that carries this flag into
        // scale mode.
        m_handleMode &= static_cast<uint16_t>(~kHandleModePressSelected);
        break;
    default: break;
    }
    m_dragStarted = false;
    m_state = kTrackIdle;
    // Runs after every state, so property window, panel and size readout show the selection as the
    // release left it.
    if (m_firstSelected) {
        if (CMDIMainFrame* frame = GetMainFrame()) {
            if (CPropertyHost* window = frame->PropertyWindow())
                m_firstSelected->ShowProperties(window);
            frame->PanelToolBar().UpdateFromSelection();
        }
        SendSize(std::fabs(m_box.right - m_box.left), std::fabs(m_box.bottom - m_box.top));
    }
    return 1;
}

// ---- Selection ----

void CSegTracker::CountKind(const CSeg* seg)
{
    // Each selected block goes into exactly one of the five counts, so together they add up to
    // m_selectedCount.
    switch (seg->m_kind) {
    case 130: ++m_textCount; break;
    case 128: ++m_glyphCount; break;
    case 131: ++m_graphlibCount; break;
    case 133: ++m_imageCount; break;
    default: ++m_otherCount; break;
    }
}

// Adds one block to the selection and extends the common box around it. The drawing order matters:
// old marks off with the old box, then the box and flag change, then the new marks on.
void CSegTracker::SelectSeg(CSeg* seg)
{
    // A selected block is already counted; selecting it again would count it twice and give an
    // undo record that deselects it.
    if (!seg || seg->m_selected)
        return;
    if (m_designView && Recording())
        m_owner->GetUndoStack().AppendUndoItem(new CUndoSelectSeg(seg));
    // The new block is not flagged yet, so count and box cover only the others.
    Recalc(nullptr);
    if (m_selectedCount == 0) {
        m_box = seg->m_box;
        m_firstSelected = seg;
        m_handleMode = kHandleModeScale;
        m_selectedCount = 1;
    } else {
        // Deselects nothing with clear set to false: it draws the marks once more, which takes
        // them off, and recalculates. It has to run before the box grows, or the old marks would
        // stay on the view.
        DeselectAll(nullptr, false);
        // The union of both boxes: 10 to 40 joined with 30 to 70 becomes 10 to 70.
        m_box.left = std::min(m_box.left, seg->m_box.left);
        m_box.top = std::min(m_box.top, seg->m_box.top);
        m_box.right = std::max(m_box.right, seg->m_box.right);
        m_box.bottom = std::max(m_box.bottom, seg->m_box.bottom);
        ++m_selectedCount;
    }
    // Flagged only now, so that removing the old marks above did not draw marks for this block.
    seg->m_selected = 1;
    CountKind(seg);
    m_pivot = { (m_box.left + m_box.right) / 2, (m_box.top + m_box.bottom) / 2 };
    DrawHandles(nullptr, nullptr);
}

// With clear, empties the selection; without it, only toggles the marks and recalculates. With
// record false the caller has to write the undo records itself.
void CSegTracker::DeselectAll(DeviceContext* dc, bool clear, bool record)
{
    // Comes first because the marks can be taken off only while flags, box and mode still are what
    // they were drawn with.
    DrawHandles(dc, nullptr);
    if (!clear) {
        Recalc(nullptr);
        return;
    }
    m_selectedCount = 0;
    m_textCount = m_glyphCount = m_graphlibCount = m_imageCount = m_otherCount = 0;
    m_handleMode = 0;
    m_handleIndex = -1;
    m_firstSelected = nullptr;
    if (CSegArray* segs = Segs()) {
        const bool recording = record && Recording();
        for (CSeg* seg : *segs) {
            if (!seg)
                continue;
            if (seg->m_selected && recording)
                m_owner->GetUndoStack().AppendUndoItem(new CUndoDeselectSeg(seg));
            seg->m_selected = 0;
        }
    }
}

// Rebuilds counts, box and first block from the flags and returns the first block's kind, 0 when
// nothing is selected. First means first in list order, not first picked. It neither draws nor
// touches the pivot, so callers centre the pivot themselves where they want that.
uint8_t CSegTracker::Recalc(CFloatRect* box)
{
    m_selectedCount = 0;
    m_textCount = m_glyphCount = m_graphlibCount = m_imageCount = m_otherCount = 0;
    m_firstSelected = nullptr;
    // With nothing selected the box stays at its default value.
    m_box = CFloatRect();
    if (CSegArray* segs = Segs()) {
        for (CSeg* seg : *segs) {
            if (!seg || !seg->m_selected)
                continue;
            if (!m_firstSelected) {
                m_firstSelected = seg;
                m_box = seg->m_box;
            } else {
                m_box.left = std::min(m_box.left, seg->m_box.left);
                m_box.top = std::min(m_box.top, seg->m_box.top);
                m_box.right = std::max(m_box.right, seg->m_box.right);
                m_box.bottom = std::max(m_box.bottom, seg->m_box.bottom);
            }
            ++m_selectedCount;
            CountKind(seg);
        }
    }
    if (box)
        *box = m_box;
    return m_firstSelected ? m_firstSelected->m_kind : 0;
}

// The kind 255 accepts a block of whatever kind; null means that nothing suitable is selected.
CSeg* CSegTracker::GetFirstSelected(uint8_t kind)
{
    CSegArray* segs = Segs();
    if (!segs || m_selectedCount == 0)
        return nullptr;
    for (CSeg* seg : *segs)
        if (seg && seg->m_selected && (kind == 255 || seg->m_kind == kind))
            return seg;
    return nullptr;
}

// A snapshot in list order. It does not keep the blocks alive, which is why RecordDeselected looks
// them up again.
std::vector<CSeg*> CSegTracker::SelectedSegs() const
{
    std::vector<CSeg*> selected;
    if (CSegArray* segs = Segs())
        for (CSeg* seg : *segs)
            if (seg && seg->m_selected)
                selected.push_back(seg);
    return selected;
}

void CSegTracker::RecordDeselected(const std::vector<CSeg*>& deselected)
{
    CSegArray* segs = Segs();
    if (!segs || !Recording())
        return;
    // Only blocks still in the document: an Undo pressed during the band may have taken one away.
    const std::unordered_set<const CSeg*> wanted(deselected.begin(), deselected.end());
    // Walks the document's list and only compares the remembered pointers, so one whose block is
    // gone is not followed. Records come in list order, and blocks selected again in the meantime
    // are left out.
    for (CSeg* seg : *segs)
        if (seg && !seg->m_selected && wanted.count(seg))
            m_owner->GetUndoStack().AppendUndoItem(new CUndoDeselectSeg(seg));
}

// With select false this only asks whether a block is there; the result is true for a block that
// was already selected too.
bool CSegTracker::PickAt(float x, float y, bool select)
{
    CSeg* found = FindAt(x, y);
    if (found && select)
        SelectSeg(found);
    return found != nullptr;
}

CSeg* CSegTracker::FindAt(float x, float y) const
{
    CSegArray* segs = Segs();
    if (!segs)
        return nullptr;
    // A near miss counts within 2 pixels of a block's box, which helps with very thin blocks.
    const float grow = 2 * Scale();
    CSeg* fallback = nullptr;
    CSeg* found = nullptr;
    for (CSeg* seg : *segs) {
        if (!seg)
            continue;
        // A true hit ends the search and beats a near miss found earlier: if the point lies in the
        // first block's box without hitting it but hits the third, the third is returned. Among
        // near misses the first in the list wins.
        if (seg->HitTest(m_owner, x, y)) {
            found = seg;
            break;
        }
        if (!fallback && x >= seg->m_box.left - grow && x <= seg->m_box.right + grow
            && y >= seg->m_box.top - grow && y <= seg->m_box.bottom + grow)
            fallback = seg;
    }
    return found ? found : fallback;
}

// Adds the blocks lying wholly inside a normalised rectangle to the selection. The caller must
// have hidden the marks, since ShowHandles at the end draws without asking whether they are
// already there.
void CSegTracker::SelectInRect(const CFloatRect& rect)
{
    if (CSegArray* segs = Segs()) {
        const bool recording = m_designView && Recording();
        for (CSeg* seg : *segs) {
            if (!seg || seg->m_selected)
                continue;
            const CFloatRect& b = seg->m_box;
            // Strict comparison: a block from 10 to 40 is not taken by a band from 10 to 50. A
            // band without extent takes nothing.
            if (b.left > rect.left && b.top > rect.top && b.right < rect.right && b.bottom < rect.bottom) {
                seg->m_selected = 1;
                if (recording)
                    m_owner->GetUndoStack().AppendUndoItem(new CUndoSelectSeg(seg));
            }
        }
    }
    Recalc(nullptr);
    m_pivot = { (m_box.left + m_box.right) / 2, (m_box.top + m_box.bottom) / 2 };
    ShowHandles(nullptr);
}

bool CSegTracker::HitHandle(float x, float y, int* mode, int* handle)
{
    // Same order as in OnLButtonDown, so the cursor announces the handle that a press would take.
    if (m_handlesEnabled && m_selectedCount == 1 && HitOwnHandle(x, y, handle)) {
        *mode = kHandleModeOwn;
        return true;
    }
    return HitBoxHandle(x, y, mode, handle);
}

bool CSegTracker::HitOwnHandle(float x, float y, int* handle)
{
    CSegArray* segs = Segs();
    if (!segs)
        return false;
    for (CSeg* seg : *segs) {
        int32_t found = -1;
        if (seg && seg->m_selected && seg->HitHandle(m_owner, x, y, found)) {
            *handle = found;
            // The block that answered becomes the first selected one, the one a press is passed
            // to.
            m_firstSelected = seg;
            return true;
        }
    }
    return false;
}

bool CSegTracker::HitBoxHandle(float x, float y, int* mode, int* handle)
{
    *handle = -1;
    *mode = m_handleMode & 0x7F;
    // The mask drops the press flag. On this exit and on a miss the handle stays -1 while the mode
    // is still filled in.
    if (m_selectedCount == 0 || (*mode != kHandleModeScale && *mode != kHandleModeRotate))
        return false;
    const float s = Scale();
    const float t = 3 * s;
    // The handle lines run 8 pixels outside the box, with the edges put in order first. For a box
    // from 100 to 200 at scale 0.5, L is 96 and R is 204, and the left squares answer from 94.5 to
    // 97.5.
    const float L = std::min(m_box.left, m_box.right) - 8 * s;
    const float R = std::max(m_box.left, m_box.right) + 8 * s;
    const float T = std::min(m_box.top, m_box.bottom) - 8 * s;
    const float B = std::max(m_box.top, m_box.bottom) + 8 * s;
    const float mx = (L + R) / 2;
    const float my = (T + B) / 2;
    struct Square {
        int index;
        float x0, x1, y0, y1;
    };
    const bool rotate = *mode == kHandleModeRotate;
    if (rotate) {
        // Each handle answers wherever its mark is drawn (DrawBoxHandles), with two pixels to
        // spare for the rounding of the drawn places: the corner arcs and the pivot 15 pixels
        // across, the skew bars 15 by 9.
        const float a = 9 * s;
        // The marks reach from 7 pixels before their centre to 8 after it; two more on each side
        // give 9 and 10.
        const float b = 10 * s;
        // The order decides where marks overlap on a small selection: the pivot wins over the
        // corners, and the corners over the skew bars.
        const Square marks[9] = {
            { 9, m_pivot.x - a, m_pivot.x + b, m_pivot.y - a, m_pivot.y + b },
            { 1, L - a, L + b, T - a, T + b },
            { 3, R - a, R + b, T - a, T + b },
            { 6, L - a, L + b, B - a, B + b },
            { 8, R - a, R + b, B - a, B + b },
            { 2, mx - a, mx + b, T - a, T + 4 * s },
            { 7, mx - a, mx + b, B - 2 * s, B + 11 * s },
            { 4, L - 6 * s, L + 7 * s, my - a, my + b },
            { 5, R - 6 * s, R + 7 * s, my - a, my + b },
        };
        for (const Square& square : marks) {
            if (InSquare(x, y, square.x0, square.x1, square.y0, square.y1)) {
                *handle = square.index;
                return true;
            }
        }
        return false;
    }
    // Index 0 in the middle has no drawn mark and moves the selection. Neighbouring centres are at
    // least 8 pixels apart even for an empty box and each square reaches 3, so these do not
    // overlap.
    const Square squares[9] = {
        { 1, L - t, L + t, T - t, T + t },
        { 2, mx - t, mx + t, T - t, T + t },
        { 3, R - t, R + t, T - t, T + t },
        { 4, L - t, L + t, my - t, my + t },
        { 0, mx - t, mx + t, my - t, my + t },
        { 5, R - t, R + t, my - t, my + t },
        { 6, L - t, L + t, B - t, B + t },
        { 7, mx - t, mx + t, B - t, B + t },
        { 8, R - t, R + t, B - t, B + t },
    };
    for (const Square& square : squares) {
        if (InSquare(x, y, square.x0, square.x1, square.y0, square.y1)) {
            *handle = square.index;
            return true;
        }
    }
    return false;
}

bool CSegTracker::IsInBox(float x, float y) const
{
    // Tests the common box, 5 pixels larger on each side, so a press in the gap between two
    // selected blocks also counts as inside.
    if (m_selectedCount == 0)
        return false;
    const float g = 5 * Scale();
    return x >= m_box.left - g && x <= m_box.right + g && y >= m_box.top - g && y <= m_box.bottom + g;
}

// ---- Drawing ----

void CSegTracker::DrawHandles(DeviceContext* dc, const CMatrix* matrix)
{
    // One call draws the marks and the same call again removes them; there is no record here of
    // which it is. HideHandles and ShowHandles keep that in m_marksHidden, and while it is set
    // nothing is drawn.
    if (m_selectedCount == 0 || m_marksHidden || !m_owner)
        return;
    std::unique_ptr<DeviceContext> own;
    if (!dc) {
        own = m_owner->GetDC();
        dc = own.get();
    }
    // Without a matrix from the caller the view's current one is used, so marks must be off before
    // the view scrolls or zooms.
    if (!matrix)
        matrix = ViewMatrix();
    if (!dc || !matrix)
        return;
    if (CSegArray* segs = Segs())
        for (CSeg* seg : *segs)
            if (seg && seg->m_selected)
                seg->DrawSelectionMarks(*dc, matrix);
    DrawBoxHandles(*dc, *matrix);
    SendSize(m_box.right - m_box.left, m_box.bottom - m_box.top);
}

void CSegTracker::DrawBoxHandles(DeviceContext& dc, const CMatrix& matrix)
{
    DeviceRect r = ScreenBounds(matrix, m_box);
    // Worked out in whole pixels after the transform, so the marks keep their size and distance at
    // every zoom.
    const int L = r.left - 8;
    const int T = r.top - 8;
    const int R = r.right + 8;
    const int B = r.bottom + 8;
    const int mx = (L + R) / 2;
    const int my = (T + B) / 2;
    const Pen oldPen = dc.SelectPen(g_StockBlackPen);
    const Brush oldBrush = dc.SelectBrush(g_StockBlackBrush);
    const int oldRop = dc.SetROP2(R2_NOTXORPEN);
    if (m_handleMode == kHandleModeRotate) {
        // Marks drawn hollow so that each pixel changes once per drawing.
        dc.SelectBrush(g_StockNullBrush);
        // Each arc is part of a circle 15 pixels across, centred on a corner of the handle frame.
        for (const DevicePoint& corner : { DevicePoint { L - 7, T - 7 }, DevicePoint { R - 7, T - 7 },
                 DevicePoint { L - 7, B - 7 }, DevicePoint { R - 7, B - 7 } })
            dc.Arc(corner.x, corner.y, corner.x + 15, corner.y + 15, corner.x + 15, corner.y + 7,
                corner.x + 7, corner.y);
        // Skew arrows: a 15 by 9 bar on the top and bottom, a 9 by 15 bar on the sides.
        dc.Rectangle(mx - 7, T - 7, mx + 8, T + 2);
        dc.Rectangle(mx - 7, B, mx + 8, B + 9);
        dc.Rectangle(L - 4, my - 7, L + 5, my + 8);
        dc.Rectangle(R - 4, my - 7, R + 5, my + 8);
        FloatPoint pivot = m_pivot;
        DevicePoint p;
        matrix.TransformToIntPoint(pivot, &p);
        DrawPivotMark(dc, p.x - 7, p.y - 7);
    } else {
        // Whatever is not exactly the rotate mode becomes scale mode here, including the 0 left by
        // DeselectAll and rotate with the press flag. The flag itself survives for the release to
        // read.
        m_handleMode = static_cast<uint16_t>((m_handleMode & kHandleModePressSelected) | kHandleModeScale);
        for (const DevicePoint& h :
            { DevicePoint { L, T }, DevicePoint { mx, T }, DevicePoint { R, T }, DevicePoint { L, my },
                DevicePoint { R, my }, DevicePoint { L, B }, DevicePoint { mx, B }, DevicePoint { R, B } })
            dc.Rectangle(h.x - 3, h.y - 3, h.x + 3, h.y + 3);
    }
    dc.SetROP2(oldRop);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

void CSegTracker::HideHandles(DeviceContext* dc)
{
    // A second call must not draw, or it would bring the marks back.
    if (m_marksHidden)
        return;
    // Drawn before the flag is set, because DrawHandles does nothing once it is.
    DrawHandles(dc, nullptr);
    m_marksHidden = true;
}

void CSegTracker::ShowHandles(DeviceContext* dc)
{
    // The flag is cleared first so that the drawing takes place. There is no guard against a
    // second call, which would remove the marks, so each call needs a HideHandles before it.
    m_marksHidden = false;
    DrawHandles(dc, nullptr);
}

void CSegTracker::Refresh()
{
    // The marks come off with the old box and return with the recalculated one; the pivot stays
    // where it was.
    HideHandles(nullptr);
    Recalc(nullptr);
    ShowHandles(nullptr);
}

void CSegTracker::DrawRubberBand(float x1, float y1, float x2, float y2)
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
    // The band may be pulled in any direction, so the corners are put in order. Right and bottom
    // edges are exclusive, and the extra 1 takes in the pixel under the pointer.
    dc->Rectangle(
        std::min(pa.x, pb.x), std::min(pa.y, pb.y), std::max(pa.x, pb.x) + 1, std::max(pa.y, pb.y) + 1);
    dc->SetROP2(oldRop);
    dc->SelectBrush(oldBrush);
    dc->SelectPen(oldPen);
}

void CSegTracker::InvalidateBox()
{
    const CMatrix* matrix = ViewMatrix();
    if (!m_owner || !matrix)
        return;
    // Uses the box as it is now, so a change of size needs one call before and one after it to
    // cover both places.
    DeviceRect r = ScreenBounds(*matrix, m_box);
    // The handles lie 8 pixels outside the box and reach 7 further.
    r.left -= 16;
    r.top -= 16;
    r.right += 17;
    r.bottom += 17;
    m_owner->InvalidateRect(r, true);
}

CFloatRect CSegTracker::DragPreviewBox() const
{
    CFloatRect box = m_box;
    const float dx = m_current.x - m_press.x;
    const float dy = m_current.y - m_press.y;
    const float w = std::fabs(m_box.right - m_box.left);
    const float h = std::fabs(m_box.bottom - m_box.top);
    // Only moves snap to guides and page edges; a resize takes the pointer's distance as it is.
    if (m_handleIndex != 0)
        return ResizeBoxByHandle(m_box, w, h, m_handleIndex, dx, dy);
    box.left += dx;
    box.right += dx;
    box.top += dy;
    box.bottom += dy;
    // The snap keys are read at the time of the call and the tolerance is 5 pixels. A snap shifts
    // the box as a whole and keeps its size.
    if (m_owner && m_owner->GetRulerManager())
        m_owner->GetRulerManager()->SnapByKeys(&box, 5 * Scale());
    return box;
}

float CSegTracker::RotationAngle() const
{
    // Only the directions from the pivot to the press and to the pointer count, not the distances;
    // it is 0 while both lie in the same direction.
    return (GetAngle(m_pivot.x, m_pivot.y, m_press.x, m_press.y)
               - GetAngle(m_pivot.x, m_pivot.y, m_current.x, m_current.y))
        * kDegrees;
}

float CSegTracker::SkewAngle(bool horizontal) const
{
    // Skewing is measured about the centre of the box, not the pivot, which the user may have
    // moved.
    const float cx = (m_box.left + m_box.right) / 2;
    const float cy = (m_box.top + m_box.bottom) / 2;
    const float press = GetAngle(cx, cy, m_press.x, m_press.y);
    const float current = GetAngle(cx, cy, m_current.x, m_current.y);
    // The sign depends on the axis: from 30 to 50 degrees gives 20 for a horizontal skew and -20
    // for a vertical one.
    return (horizontal ? current - press : press - current) * kDegrees;
}

void CSegTracker::DrawDragPreview(DeviceContext* dc, const FloatPoint* newPoint)
{
    const CMatrix* view = ViewMatrix();
    if (!m_owner || !view)
        return;
    // Stored before anything is computed, so that a later call without a point repeats exactly
    // this outline and removes it.
    if (newPoint)
        m_current = *newPoint;
    std::unique_ptr<DeviceContext> own;
    if (!dc) {
        own = m_owner->GetDC();
        dc = own.get();
    }
    const Pen oldPen = dc->SelectPen(g_PenBlueDot);
    const Brush oldBrush = dc->SelectBrush(g_StockNullBrush);
    const int oldRop = dc->SetROP2(R2_NOTXORPEN);
    const float dx = m_current.x - m_press.x;
    const float dy = m_current.y - m_press.y;
    const bool rotate = (m_handleMode & 0x7F) == kHandleModeRotate;
    // Handle 0 moves the selection in either mode. The size is reported only outside rotate mode.
    if (!rotate || m_handleIndex == 0) {
        const CFloatRect box = DragPreviewBox();
        DrawQuad(*dc, *view, nullptr, box);
        if (!rotate)
            SendSize(box.right - box.left, box.bottom - box.top);
    } else if (m_handleIndex == 9) {
        // Shows the ring at its new place while m_pivot keeps the old one until ApplyDrag.
        FloatPoint pivot { m_pivot.x + dx, m_pivot.y + dy };
        DevicePoint p;
        view->TransformToIntPoint(pivot, &p);
        DrawPivotMark(*dc, p.x - 7, p.y - 7);
    } else {
        // The helpers return a new matrix that belongs to the caller; the unique_ptr frees it
        // after the drawing.
        std::unique_ptr<CMatrix> m;
        if (m_handleIndex == 2 || m_handleIndex == 7)
            m.reset(MakeSkewMatrix(m_box.left, m_box.top, m_box.right, m_box.bottom, SkewAngle(true), 0));
        else if (m_handleIndex == 4 || m_handleIndex == 5)
            m.reset(MakeSkewMatrix(m_box.left, m_box.top, m_box.right, m_box.bottom, 0, SkewAngle(false)));
        else
            m.reset(MakeRotationAboutPoint(m_pivot.x, m_pivot.y, RotationAngle()));
        // The outline is the box under the matrix, not the blocks themselves, and is drawn plainly
        // if there is no matrix.
        DrawQuad(*dc, *view, m.get(), m_box);
        // A corner drag turns about the pivot, so its ring is shown along with the outline. It
        // belongs to the same pair of drawings and goes away with it.
        if (m_handleIndex == 1 || m_handleIndex == 3 || m_handleIndex == 6 || m_handleIndex == 8) {
            FloatPoint pivot = m_pivot;
            DevicePoint p;
            view->TransformToIntPoint(pivot, &p);
            DrawPivotMark(*dc, p.x - 7, p.y - 7);
        }
    }
    dc->SetROP2(oldRop);
    dc->SelectBrush(oldBrush);
    dc->SelectPen(oldPen);
}

void CSegTracker::ApplyDrag(unsigned flags)
{
    const bool rotate = (m_handleMode & 0x7F) == kHandleModeRotate;
    const float dx = m_current.x - m_press.x;
    const float dy = m_current.y - m_press.y;
    // Ctrl at the release of a move or a corner rotation leaves an unchanged copy behind: the
    // selection goes onto the clipboard first and is pasted back where it was afterwards.
    const bool corner = m_handleIndex == 1 || m_handleIndex == 3 || m_handleIndex == 6 || m_handleIndex == 8;
    // The clipboard call stands last, so the clipboard is touched only when all other conditions
    // hold. It has to run before the blocks change, as the copy is to show the old state.
    const bool copy = (flags & MK_CONTROL) && m_handlesEnabled && m_designView && Segs()
        && (m_handleIndex == 0 || (rotate && corner)) && Segs()->CopySelectedToClipboard();
    if (m_handleIndex == 0) {
        const CFloatRect moved = DragPreviewBox();
        // The distance comes from the preview box, not from dx and dy, so a snap shown during the
        // drag is part of the move.
        MoveSelection(moved.left - m_box.left, moved.top - m_box.top);
    } else if (!rotate && m_handleIndex >= 1 && m_handleIndex <= 8) {
        // Copied because Recalc below replaces m_box.
        const CFloatRect oldBox = m_box;
        InvalidateBox();
        ScaleSelection(oldBox, DragPreviewBox(), false);
        Recalc(nullptr);
        m_pivot = { (m_box.left + m_box.right) / 2, (m_box.top + m_box.bottom) / 2 };
        InvalidateBox();
        if (m_designView && m_designView->GetDocument())
            m_designView->GetDocument()->SetModifiedFlag();
    } else if (rotate && m_handleIndex == 9) {
        // Only the centre of rotation changes here; no block is touched and no undo record
        // written. Later corner drags turn about the new point.
        m_pivot.x += dx;
        m_pivot.y += dy;
    } else if (rotate && m_handleIndex >= 1 && m_handleIndex <= 8) {
        // The same choice of matrix as in DrawDragPreview; the two have to stay alike for the
        // blocks to land where the outline was. Top and bottom bars skew horizontally, side bars
        // vertically.
        std::unique_ptr<CMatrix> m;
        if (m_handleIndex == 2 || m_handleIndex == 7)
            m.reset(MakeSkewMatrix(m_box.left, m_box.top, m_box.right, m_box.bottom, SkewAngle(true), 0));
        else if (m_handleIndex == 4 || m_handleIndex == 5)
            m.reset(MakeSkewMatrix(m_box.left, m_box.top, m_box.right, m_box.bottom, 0, SkewAngle(false)));
        else
            m.reset(MakeRotationAboutPoint(m_pivot.x, m_pivot.y, RotationAngle()));
        if (m)
            TransformSelection(*m);
        m_owner->UpdateWindow();
    }
    Recalc(nullptr);
    // After the edit, so that the pasted copy takes the place the originals have left.
    if (copy)
        m_designView->PasteSegs(nullptr);
}

void CSegTracker::SetHandleCursor(int mode, int handle, float x, float y)
{
    // Indexed by handle number. Opposite handles share a cursor, such as 1 and 8 or 3 and 6; a 0
    // leaves the cursor as it is.
    static constexpr int kScaleCursors[10] = { 0, ID_CURSOR_SYSTEM_SIZENWSE, ID_CURSOR_SYSTEM_SIZENS,
        ID_CURSOR_SYSTEM_SIZENESW, ID_CURSOR_SYSTEM_SIZEWE, ID_CURSOR_SYSTEM_SIZEWE,
        ID_CURSOR_SYSTEM_SIZENESW, ID_CURSOR_SYSTEM_SIZENS, ID_CURSOR_SYSTEM_SIZENWSE, 0 };
    static constexpr int kRotateCursors[10]
        = { 0, kRotateCursor, kSkewHorzCursor, kRotateCursor, kSkewVertCursor, kSkewVertCursor, kRotateCursor,
              kSkewHorzCursor, kRotateCursor, ID_CURSOR_SYSTEM_CROSS };
    // Also stores the handle and the press point. It must not be called during a drag, since that
    // would move the point from which the distance is measured; OnMouseMove calls it only when
    // none is running.
    m_handleIndex = handle;
    m_press = m_current = { x, y };
    int cursor = kArrowCursor;
    // Other modes, such as a block's own handles, keep the arrow.
    if (mode == kHandleModeScale || mode == kHandleModeRotate)
        cursor = (handle >= 0 && handle <= 9)
            ? (mode == kHandleModeScale ? kScaleCursors : kRotateCursors)[handle]
            : 0;
    if (cursor && m_owner && m_owner->GetCursor() != cursor)
        m_owner->SetCursor(cursor);
}

// ---- Edits ----

void CSegTracker::MoveSelection(float dx, float dy)
{
    CSegArray* segs = Segs();
    if (m_selectedCount == 0 || !segs)
        return;
    const bool recording = Recording();
    for (CSeg* seg : *segs) {
        if (!seg || !seg->m_selected)
            continue;
        // Invalidated before and after the shift, so that both the old and the new place are
        // painted again.
        seg->InvalidateOnView(m_owner, true);
        seg->Offset(dx, dy);
        if (recording)
            m_owner->GetUndoStack().AppendUndoItem(new CUndoMoveSeg(seg, dx, dy));
        seg->InvalidateOnView(m_owner, true);
    }
    Recalc(nullptr);
    // The pivot travels with the blocks instead of being centred, which keeps a place chosen by
    // the user.
    m_pivot.x += dx;
    m_pivot.y += dy;
}

void CSegTracker::ScaleSelection(const CFloatRect& oldBox, const CFloatRect& newBox, bool)
{
    CSegArray* segs = Segs();
    if (!segs)
        return;
    const float ow = oldBox.right - oldBox.left;
    const float oh = oldBox.bottom - oldBox.top;
    // A box without width or height, such as that of a straight line, keeps the factor 1 on that
    // axis instead of dividing by zero.
    const float sx = ow != 0 ? (newBox.right - newBox.left) / ow : 1.0f;
    const float sy = oh != 0 ? (newBox.bottom - newBox.top) / oh : 1.0f;
    // Maps the old box onto the new one. From 10 to 30 stretched to 10 to 50, sx is 2 and the
    // offset 10 - 20 = -10, so 10 stays 10 and 30 becomes 50.
    const CMatrix m(sx, 0, 0, sy, newBox.left - sx * oldBox.left, newBox.top - sy * oldBox.top);
    const bool recording = Recording();
    for (CSeg* seg : *segs) {
        if (!seg || !seg->m_selected)
            continue;
        // The caller recalculates the box afterwards; this method changes only the blocks.
        if (recording)
            m_owner->GetUndoStack().AppendUndoItem(new CUndoTransformSeg(seg, m));
        seg->InvalidateOnView(m_owner, true);
        // The block takes the scaling itself: a negative scale reaches it as a mirroring (the
        // one its undo record takes back), and a group hands it on to its children. Fitting
        // the matrix to the normalised box would do neither.
        seg->ApplyMatrix(m);
        seg->InvalidateOnView(m_owner, true);
    }
}

void CSegTracker::TransformSelection(const CMatrix& matrix)
{
    CSegArray* segs = Segs();
    if (!segs)
        return;
    const bool recording = Recording();
    for (CSeg* seg : *segs) {
        if (!seg || !seg->m_selected)
            continue;
        seg->InvalidateOnView(m_owner, true);
        // Recorded before the matrix is applied, while the block still has its old state.
        if (recording)
            m_owner->GetUndoStack().AppendUndoItem(new CUndoTransformSeg(seg, matrix));
        seg->ApplyMatrix(matrix);
        seg->InvalidateOnView(m_owner, true);
    }
    // Box and counts are brought up to date, but the pivot stays, so repeated rotations share one
    // centre.
    Recalc(nullptr);
}

void CSegTracker::UnRotate()
{
    CSegArray* segs = Segs();
    if (!segs)
        return;
    const bool recording = Recording();
    for (CSeg* seg : *segs) {
        if (!seg || !seg->m_selected)
            continue;
        // Two points on the block's own x axis show its direction after the block's matrix; their
        // difference cancels any shift.
        FloatPoint p0 { 0, 0 };
        FloatPoint p1 { 100, 0 };
        seg->m_matrix.TransformPoint(p0);
        seg->m_matrix.TransformPoint(p1);
        // The result is the turn that brings the axis back to level. Unrotated, the difference is
        // (-100, 0), atan2 gives -90 degrees and the sum is 0. With the axis toward (86.6, 50), a
        // direction of 30 degrees, it is -120 + 90 = -30.
        const float a = (std::atan2(p0.x - p1.x, p0.y - p1.y) + std::numbers::pi_v<float> / 2) * kDegrees;
        // Each block gets a matrix made from its own box, so the blocks turn separately and not
        // about a common centre.
        std::unique_ptr<CMatrix> m(
            MakeRotationMatrix(seg->m_box.left, seg->m_box.top, seg->m_box.right, seg->m_box.bottom, a));
        if (!m)
            continue;
        // Recorded first: the record keeps the state the rotation is about to change.
        if (recording)
            m_owner->GetUndoStack().AppendUndoItem(new CUndoTransformSeg(seg, *m));
        seg->ApplyMatrix(*m);
    }
    if (m_owner)
        m_owner->Invalidate(false);
    Refresh();
}

int CSegTracker::DeleteSelection()
{
    CSegArray* segs = Segs();
    if (m_selectedCount < 1 || !segs)
        return 0;
    // The marks must come off while the blocks they are drawn for still exist.
    HideHandles(nullptr);
    const bool recording = Recording();
    bool removed = false;
    // Backwards, because removing an entry shifts those behind it. With 2 and 5 selected, 5 goes
    // first and 2 still has its index.
    for (int i = segs->GetSize() - 1; i >= 0; --i) {
        CSeg* seg = segs->GetAt(i);
        if (!seg || !seg->m_selected)
            continue;
        segs->RemoveAt(i);
        seg->InvalidateOnView(m_owner, true);
        // With recording on, the block lives on for its undo record, together with the index it
        // was taken from. Otherwise nothing refers to it any more and it is deleted here.
        if (recording)
            m_owner->GetUndoStack().AppendUndoItem(new CUndoDeleteSeg(seg, i));
        else
            delete seg;
        removed = true;
    }
    // Resets the counts and m_firstSelected, which may point to a block just deleted. It draws
    // nothing, since the marks are hidden.
    DeselectAll(nullptr, true);
    // Nothing is selected, so no marks appear, but the hidden flag must be cleared for the next
    // selection to show its own.
    ShowHandles(nullptr);
    return removed ? 1 : 0;
}

bool CSegTracker::SendCommandToFirst(CPropertyHost* window)
{
    // Despite the name no command is sent: the first selected block fills the given property
    // window, and its answer is passed on.
    if (m_selectedCount == 0 || !m_firstSelected)
        return false;
    return m_firstSelected->ShowProperties(window);
}
