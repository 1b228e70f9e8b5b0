/*
 * Gives page blocks their common behaviour: input dispatch by current tool, edit modes, handle
 * drags with undo, the rubber band, the property window, and copying through records. Mouse events
 * enter through OnLButtonDown, OnMouseMove and OnLButtonUp, which pass them to a hook for the
 * select, text or node tool. Many hooks do nothing or report false here, and a kind of block
 * overrides those it supports. A drag needs the order press, move, release: the press arms
 * m_handleIndex and fills g_SegDragState, moves wait for a threshold, and the release disarms the
 * handle. Temporary graphics are drawn in exclusive-or fashion, so each must be drawn again with
 * unchanged state to vanish.
 */
#include "model/Seg.h"

#include <algorithm>
#include <cmath>

#include "model/Bezier.h"
#include "model/DesignView.h"
#include "model/GlyphSeg.h"
#include "model/Helpers.h"
#include "model/OutlinePath.h"
#include "model/SegUndoRecords.h"
#include "platform/ByteIO.h"
#include "platform/Commands.h"
#include "platform/DeviceContext.h"
#include "platform/MessageBox.h"
#include "platform/SharedPens.h"
#include "resources/Resource.h"

// One state shared by all blocks, so only one drag can run at a time. The armed handle is not in
// here but in the block's own m_handleIndex, which keeps other blocks from reacting to the moves.
SegDragState g_SegDragState;

namespace {

struct KindName {
    uint8_t kind;
    int stringId;
    const char* text;
};

// GetKindName searches this by kind, so the order is free; a kind without an entry gets
// kUnknownKindName.
constexpr KindName kKindNames[] = {
    { SEG_LINE, IDS_SEG_LINE, "Line Block" },
    { SEG_RECTANGLE, IDS_SEG_RECTANGLE, "(Round)Rectangle Block" },
    { SEG_CIRCLE, IDS_SEG_CIRCLE, "Cirlce(Arc) Block" },
    { SEG_RIGHTPOLYGON, IDS_SEG_RIGHTPOLYGON, "Rightpolygon Block" },
    { SEG_TRANSFORM, IDS_SEG_TRANSFORM, "Transform Block" },
    { SEG_GLYPH, IDS_SEG_GLYPH, "Glyph Block" },
    { SEG_GROUP, IDS_SEG_GROUP, "Group Block" },
    { SEG_TEXT, IDS_SEG_TEXT, "Text Block" },
    { SEG_GRAPHLIB, IDS_SEG_GRAPHLIB, "Graphlib Block" },
    { SEG_IMAGE, IDS_SEG_IMAGE, "Image Block" },
};
constexpr const char* kUnknownKindName = "unknow Block";

int ToolOf(const CDesignViewServices* view)
{
    return view ? view->m_currentTool : 0;
}

DevicePoint ToPixels(const CMatrix* matrix, FloatPoint p)
{
    // Without a matrix the coordinates themselves serve as pixels, cut to whole numbers: 12.7
    // becomes 12.
    DevicePoint out { TruncateToInt(p.x), TruncateToInt(p.y) };
    if (matrix)
        matrix->TransformToIntPoint(p, &out);
    return out;
}

} // namespace

CSeg::CSeg() = default;
CSeg::~CSeg() = default;

void CSeg::ReplaceFont(uint16_t, uint16_t, uint16_t, uint16_t) { }

void CSeg::CollectFonts(const MovableMemory*, std::vector<std::string>&) { }

bool CSeg::IsEmpty()
{
    return false;
}

// Appends to the block matrix the scaling and shift that carry m_box onto the given rectangle. A
// box from 10 to 30 sent to 50 to 90 gets scale 2 and shift 50 - 2 * 10 = 30, so 10 lands on 50
// and 30 on 90. A side of zero length keeps scale 1 and is only moved, which avoids a division by
// zero.
void CSeg::FitMatrixToRect(float left, float top, float right, float bottom)
{
    const float boxWidth = m_box.right - m_box.left;
    const float boxHeight = m_box.bottom - m_box.top;
    const float sx = boxWidth != 0 ? (right - left) / boxWidth : 1.0f;
    const float sy = boxHeight != 0 ? (bottom - top) / boxHeight : 1.0f;
    const CMatrix m(sx, 0, 0, sy, left - sx * m_box.left, top - sy * m_box.top);
    m_matrix *= m;
    m.TransformRectBounds(m_box, nullptr);
}

void CSeg::SetStateFlags(CDesignViewServices* view, uint16_t set, uint16_t clear)
{
    // Without a view the active one is still asked for undo recording, but nothing is repainted.
    CDesignViewServices* consulted = view ? view : GetActiveDesignViewServices();
    // The undo item is created while the block still has its old flags, so it has to stay ahead of
    // the assignment.
    if (consulted && consulted->IsUndoRecording())
        consulted->GetUndoStack().AppendUndoItem(new CUndoSegFlags(this));
    // Clearing comes first, so a bit in both masks ends up set. Flags 0x05 with clear 0x04 and set
    // 0x02 become 0x03.
    m_stateFlags = static_cast<uint16_t>((m_stateFlags & ~clear) | set);
    if (view)
        InvalidateOnView(view, false);
}

// Both drawing hooks are empty in this class, so a block shows nothing until its kind overrides
// the one its filled flag selects.
void CSeg::Draw(DeviceContext& dc, const CMatrix* matrix, const CFloatRect* clip)
{
    if (m_stateFlags & SEG_FLAG_FILLED)
        DrawFilled(dc, matrix, clip);
    else
        DrawOutline(dc, matrix, clip);
}

void CSeg::Print(DeviceContext&, const CMatrix*, const SegPrintSettings*) { }

bool CSeg::CanNodeEdit()
{
    return false;
}

bool CSeg::CanTextEdit()
{
    return false;
}

bool CSeg::EnterMode(uint32_t mode, CDesignViewServices* view)
{
    if (mode == SEG_MODE_TEXT)
        return EnterTextMode(view);
    if (mode == SEG_MODE_NODE)
        return EnterNodeMode(view);
    return false;
}

void CSeg::OnNodeModeEntered(CDesignViewServices*) { }

bool CSeg::EnterNodeMode(CDesignViewServices* view)
{
    if (!CanNodeEdit())
        return false;
    // The mode is set before the drawing because DrawModeFeedback chooses what to draw by
    // m_editMode.
    m_editMode = SEG_MODE_NODE;
    if (view) {
        std::unique_ptr<DeviceContext> dc = view->GetDC();
        DrawModeFeedback(*dc, view->GetViewMatrix());
    }
    // Called without a view too, so an override must cope with null.
    OnNodeModeEntered(view);
    return true;
}

bool CSeg::EnterTextMode(CDesignViewServices* view)
{
    if (!CanTextEdit())
        return false;
    // As in node mode, the feedback would not be drawn if the mode were set after it.
    m_editMode = SEG_MODE_TEXT;
    if (view) {
        std::unique_ptr<DeviceContext> dc = view->GetDC();
        DrawModeFeedback(*dc, view->GetViewMatrix());
    }
    return true;
}

intptr_t CSeg::DoCommand(int, intptr_t)
{
    return 0;
}

bool CSeg::CanDoCommand(int, intptr_t)
{
    return false;
}

// Returns 1 whenever an edit mode is active, even if the hook deletes nothing, and 0 when the
// block isn't being edited.
int CSeg::OnEditDelete(CDesignViewServices* view)
{
    if (m_editMode == SEG_MODE_TEXT) {
        TextDelete(view);
        return 1;
    }
    if (m_editMode == SEG_MODE_NODE) {
        NodeDelete(view);
        return 1;
    }
    return 0;
}

void CSeg::TextDelete(CDesignViewServices*) { }

void CSeg::NodeDelete(CDesignViewServices*) { }

bool CSeg::IsEditing(int)
{
    return false;
}

bool CSeg::LeaveEditMode(CDesignViewServices* view)
{
    if (m_editMode == SEG_MODE_TEXT)
        return LeaveTextMode(view);
    if (m_editMode == SEG_MODE_NODE)
        return LeaveNodeMode(view);
    // A block in neither mode has nothing to leave, which counts as success.
    return true;
}

bool CSeg::LeaveNodeMode(CDesignViewServices* view)
{
    if (view) {
        // Drawing the exclusive-or feedback once more removes it.
        std::unique_ptr<DeviceContext> dc = view->GetDC();
        dc->SetROP2(R2_NOTXORPEN);
        DrawModeFeedback(*dc, view->GetViewMatrix());
    }
    // Reset only after the feedback is drawn: with mode 0 DrawModeFeedback draws nothing and the
    // handles would stay on the screen.
    m_editMode = 0;
    return true;
}

bool CSeg::LeaveTextMode(CDesignViewServices* view)
{
    if (view) {
        std::unique_ptr<DeviceContext> dc = view->GetDC();
        DrawModeFeedback(*dc, view->GetViewMatrix());
    }
    m_editMode = 0;
    return true;
}

void CSeg::DrawModeFeedback(DeviceContext& dc, const CMatrix* matrix)
{
    if (m_editMode == SEG_MODE_TEXT)
        DrawTextFeedback(dc, matrix);
    else if (m_editMode == SEG_MODE_NODE)
        DrawNodeFeedback(dc, matrix);
}

void CSeg::DrawTextFeedback(DeviceContext&, const CMatrix*) { }

void CSeg::DrawNodeFeedback(DeviceContext&, const CMatrix*) { }

bool CSeg::UpdateCursor(CDesignViewServices* view, uint32_t flags, float x, float y)
{
    // Positions rejected by the box test never reach the tool's hook, whatever the tool.
    if (!PointInFloatRect(x, y, m_box.left, m_box.top, m_box.right, m_box.bottom))
        return false;
    switch (ToolOf(view)) {
    case ID_TOOL_SELECT: return UpdateCursorSelect(view, flags, x, y);
    case ID_TOOL_TEXT: return UpdateCursorText(view, flags, x, y);
    case ID_TOOL_NODE: return UpdateCursorNode(view, flags, x, y);
    case ID_TOOL_DRAG_CHARACTERS:
        return (flags & MK_LBUTTON_DOWN) ? UpdateCursorTextDrag(view, flags, x, y) : false;
    default: return false;
    }
}

bool CSeg::UpdateCursorSelect(CDesignViewServices* view, uint32_t flags, float x, float y)
{
    // While the button is down the cursor is left as it is.
    if (flags & MK_LBUTTON_DOWN)
        return false;
    if (!HitTest(view, x, y))
        return false;
    if (view)
        view->SetCursor(ID_CURSOR_DRAG_ITEM);
    // Remembered so that RestoreCursor knows which kind of cursor to undo.
    m_cursorMode = SEG_MODE_SELECT;
    return true;
}

bool CSeg::UpdateCursorText(CDesignViewServices*, uint32_t, float, float)
{
    return false;
}

bool CSeg::UpdateCursorNode(CDesignViewServices* view, uint32_t, float x, float y)
{
    int32_t handle = -1;
    if (HitEditHandle(view, x, y, handle)) {
        m_cursorMode = SEG_MODE_NODE;
        if (view)
            view->SetCursor(ID_CURSOR_SYSTEM_CROSS);
    }
    return false;
}

bool CSeg::UpdateCursorTextDrag(CDesignViewServices*, uint32_t, float, float)
{
    return false;
}

// Undoes the cursor that UpdateCursor set, chosen by m_cursorMode; false means there was none to
// undo. Success also sets m_handleIndex to -1, after which SelectMouseMove and NodeMouseMove
// ignore moves with the button down until a new press arms a handle.
bool CSeg::RestoreCursor(CDesignViewServices* view)
{
    bool restored = false;
    switch (m_cursorMode) {
    case SEG_MODE_SELECT: restored = RestoreCursorSelect(view); break;
    case SEG_MODE_TEXT: restored = RestoreCursorText(view); break;
    case SEG_MODE_NODE: restored = RestoreCursorNode(view); break;
    case SEG_MODE_TEXT_DRAG: restored = RestoreCursorTextDrag(view); break;
    default: return false;
    }
    if (restored) {
        m_cursorMode = 0;
        m_handleIndex = -1;
    }
    return restored;
}

bool CSeg::RestoreCursorSelect(CDesignViewServices* view)
{
    if (view)
        view->SetCursor(ID_CURSOR_SYSTEM_ARROW);
    m_cursorMode = 0;
    m_handleIndex = -1;
    return true;
}

bool CSeg::RestoreCursorText(CDesignViewServices* view)
{
    if (view)
        view->SetCursor(ID_CURSOR_SYSTEM_IBEAM);
    m_cursorMode = 0;
    m_handleIndex = -1;
    return true;
}

bool CSeg::RestoreCursorNode(CDesignViewServices* view)
{
    if (view)
        view->SetCursor(ID_CURSOR_SYSTEM_CROSS);
    m_cursorMode = 0;
    m_handleIndex = -1;
    return true;
}

bool CSeg::RestoreCursorTextDrag(CDesignViewServices* view)
{
    if (view)
        view->SetCursor(ID_CURSOR_SYSTEM_IBEAM);
    // m_cursorMode isn't reset here, unlike in the other three; RestoreCursor does it after the
    // true result.
    m_handleIndex = -1;
    return true;
}

bool CSeg::OnTextChar(CDesignViewServices*, uint32_t, uint32_t)
{
    return false;
}

bool CSeg::OnNodeChar(CDesignViewServices*, uint32_t, uint32_t)
{
    return false;
}

bool CSeg::OnTimer(CDesignViewServices*, int)
{
    return false;
}

bool CSeg::OnLButtonDown(CDesignViewServices* view, uint32_t flags, float x, float y)
{
    switch (ToolOf(view)) {
    case ID_TOOL_SELECT: return SelectButtonDown(view, flags, x, y);
    case ID_TOOL_TEXT: return TextButtonDown(view, flags, x, y);
    case ID_TOOL_NODE: return NodeButtonDown(view, flags, x, y);
    default: return false;
    }
}

// Tells a drag from a click: the pointer must be more than three pixels from the press along one
// axis. At scale 2 the limit is 6 units, so from (100, 100) the point (106, 100) is not yet a
// drag, (107, 100) is, and (105, 105) is not, since the axes are tested apart. Without a view the
// scale is 1.
bool CSeg::DragThresholdPassed(CViewServices* view, float x, float y)
{
    const double threshold = 3.0 * (view ? view->GetScale() : 1.0);
    return std::fabs(static_cast<double>(g_SegDragState.press.x) - x) > threshold
        || std::fabs(static_cast<double>(g_SegDragState.press.y) - y) > threshold;
}

bool CSeg::SelectButtonDown(CDesignViewServices* view, uint32_t, float x, float y)
{
    int32_t handle = -1;
    if (!HitHandle(view, x, y, handle))
        return false;
    m_handleIndex = handle;
    // HitHandle can report a hit and still leave the handle at -1. The press is then taken, but
    // SelectMouseMove refuses to drag.
    if (handle < 0)
        MessageBeep(0);
    g_SegDragState.press = { x, y };
    g_SegDragState.last = { x, y };
    // Until the threshold sets this again, neither a move nor the release changes the block, so a
    // plain click leaves it untouched.
    g_SegDragState.dragStarted = 0;
    return true;
}

bool CSeg::TextButtonDown(CDesignViewServices*, uint32_t, float, float)
{
    return false;
}

bool CSeg::OnMouseMove(CDesignViewServices* view, uint32_t flags, float x, float y)
{
    const uint16_t band = g_SegDragState.rubberBand;
    if (band == 0xA0 || band == 0xA1 || band == 0xA2) {
        // The first call removes the band at its old place, the second draws it at the new one.
        // The state may change only between the two, otherwise the first would draw a new shape
        // instead of erasing the old.
        DrawRubberBand(view, nullptr);
        // The mask keeps the index within the four curve points.
        g_SegDragState.bezier[g_SegDragState.bezierHandle & 3] = { x, y };
        DrawRubberBand(view, nullptr);
    } else if (band == 0x220) {
        DrawRubberBand(view, nullptr);
        // DrawRubberBand reads this as the far corner, so it is updated here at once and not only
        // when the tool's hook takes the move.
        g_SegDragState.last = { x, y };
        DrawRubberBand(view, nullptr);
    }
    bool result = false;
    switch (ToolOf(view)) {
    case ID_TOOL_SELECT: result = SelectMouseMove(view, flags, x, y); break;
    case ID_TOOL_NODE: result = NodeMouseMove(view, flags, x, y); break;
    case ID_TOOL_TEXT: result = TextMouseMove(view, flags, x, y); break;
    default: break;
    }
    // A move that the hook declines leaves the last position alone, except for the 0x220 band
    // above.
    if (result)
        g_SegDragState.last = { x, y };
    return result;
}

bool CSeg::SelectMouseMove(CDesignViewServices* view, uint32_t flags, float x, float y)
{
    if (!(flags & MK_LBUTTON_DOWN) || m_handleIndex < 0)
        return false;
    // Once set, the flag stays until the release, so a drag that comes back close to the press
    // goes on.
    if (!g_SegDragState.dragStarted && DragThresholdPassed(view, x, y))
        g_SegDragState.dragStarted = 1;
    if (g_SegDragState.dragStarted) {
        // Drawn before and after the move, so an exclusive-or override erases the old picture
        // while the block still has its old shape, then shows the new one.
        DrawHandleDrag(view, m_handleIndex, x, y);
        MoveHandle(flags, m_handleIndex, x, y);
        DrawHandleDrag(view, m_handleIndex, x, y);
    }
    // True even below the threshold: the block owns the movement as soon as one of its handles is
    // armed.
    return true;
}

bool CSeg::TextMouseMove(CDesignViewServices*, uint32_t flags, float, float)
{
    return (flags & MK_LBUTTON_DOWN) != 0;
}

bool CSeg::OnLButtonUp(CDesignViewServices* view, uint32_t flags, float x, float y)
{
    // Set before the dispatch, so that the hook finds the release position in the shared state.
    g_SegDragState.last = { x, y };
    switch (ToolOf(view)) {
    case ID_TOOL_SELECT: return OnSelectButtonUp(view, flags, x, y);
    case ID_TOOL_TEXT: return TextButtonUp(view, flags, x, y);
    case ID_TOOL_NODE: return NodeButtonUp(view, flags, x, y);
    default: return false;
    }
}

void CSeg::RecordHandleDragExtras(CDesignViewServices*) { }

bool CSeg::OnSelectButtonUp(CDesignViewServices* view, uint32_t flags, float x, float y)
{
    if (g_SegDragState.dragStarted) {
        if (view && view->IsUndoRecording()) {
            // The extras go onto the undo stack ahead of the drag's own item, and both go there
            // before the last move is applied.
            RecordHandleDragExtras(view);
            view->GetUndoStack().AppendUndoItem(new CUndoHandleDrag(this, flags));
        }
        // The release may be at a point no move reported, so the handle is placed once more.
        // Without a started drag this is skipped.
        MoveHandle(flags, m_handleIndex, x, y);
        g_SegDragState.dragStarted = 0;
    }
    // No handle stays armed after the release: a later move with the button down (a drag
    // that began elsewhere) must not drag this block's handle.
    m_handleIndex = -1;
    return true;
}

bool CSeg::TextButtonUp(CDesignViewServices*, uint32_t, float, float)
{
    return false;
}

bool CSeg::OnRButtonDown(CDesignViewServices*, uint32_t, float, float)
{
    return false;
}

bool CSeg::OnRButtonUp(CDesignViewServices*, uint32_t, float, float)
{
    return false;
}

bool CSeg::OnLButtonDblClk(CDesignViewServices*, uint32_t, float, float)
{
    return false;
}

void CSeg::DrawSelectionMarks(DeviceContext& dc, const CMatrix* matrix)
{
    CFloatRect box = m_box;
    DeviceRect r { TruncateToInt(box.left), TruncateToInt(box.top), TruncateToInt(box.right),
        TruncateToInt(box.bottom) };
    // The matrix turns the box into pixels; without one the truncated page coordinates are used
    // directly.
    if (matrix)
        matrix->TransformRectBounds(box, &r);
    const Pen oldPen = dc.SelectPen(g_PenRed);
    const Brush oldBrush = dc.SelectBrush(g_BrushRed);
    // Makes a second call with the same box and matrix remove the frame.
    const int oldRop = dc.SetROP2(R2_NOTXORPEN);
    dc.MoveTo(r.left, r.top);
    dc.LineTo(r.right, r.top);
    dc.LineTo(r.right, r.bottom);
    dc.LineTo(r.left, r.bottom);
    dc.LineTo(r.left, r.top);
    dc.SetROP2(oldRop);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

void CSeg::DrawHandleDrag(CViewServices*, int32_t, float, float) { }

void CSeg::MoveHandle(uint32_t, int32_t, float, float) { }

bool CSeg::HitTest(CViewServices* view, float x, float y)
{
    const double s = view ? view->GetScale() : 1.0;
    // A degenerate box (a horizontal or vertical line) gets a tolerance of three pixels.
    const double tol = (m_box.right == m_box.left || m_box.bottom == m_box.top) ? 3 * s : s;
    // The tolerance widens both axes and the limits themselves are outside. At scale 2 a
    // horizontal line at y = 50 is hit for y between 44 and 56, while a box with both sides takes
    // only 2 units around it.
    return m_box.left - tol < x && x < m_box.right + tol && m_box.top - tol < y && y < m_box.bottom + tol;
}

bool CSeg::HitHandle(CViewServices*, float, float, int32_t&)
{
    return false;
}

// Moves the box alone. A block that keeps its position in other fields has to extend this, as
// CRightPolygonSeg::Offset does with its centre or matrix.
void CSeg::Offset(float dx, float dy)
{
    m_box.left += dx;
    m_box.right += dx;
    m_box.top += dy;
    m_box.bottom += dy;
}

void CSeg::ScaleToRect(float left, float top, float right, float bottom, int)
{
    m_box = CFloatRect(left, top, right, bottom);
}

void CSeg::ApplyMatrix(const CMatrix&) { }

std::unique_ptr<COutlinePath> CSeg::GetOutline(const CMatrix*, CFloatRect*)
{
    return nullptr;
}

void CSeg::GetTextLines(std::string&) { }

void CSeg::GetText(std::string&) { }

// The result for a block that has no record: with length 0, AppendRecord reports false and Clone
// returns null.
uint32_t CSeg::WriteRecord(MemoryHandle& out)
{
    out.reset();
    return 0;
}

bool CSeg::AppendRecord(std::vector<uint8_t>& buffer)
{
    MemoryHandle record;
    const uint32_t length = WriteRecord(record);
    // The tests run from left to right, so the stored length is read only from memory that exists
    // and holds the bytes claimed. That length must match the returned one, and on any mismatch
    // the buffer stays as it was.
    if (length < kSegRecordHeader || !record || length > record->Size()
        || LoadU32(record->Data() + 1) != length)
        return false;
    // Only the counted bytes are copied; what a writer puts after them, such as the 0xF1 of the
    // polygon's record, stays out.
    buffer.insert(buffer.end(), record->Data(), record->Data() + length);
    return true;
}

std::unique_ptr<CSeg> CSeg::ConvertToGlyph(int32_t)
{
    return nullptr;
}

void CSeg::SetColor(CDesignViewServices*, uint32_t, bool) { }

// Copies by writing the record and reading it back, so the copy has just what the record holds.
// State of an edit under way, such as the polygon's m_editMode or m_handleIndex, isn't carried
// over. The result is null for a block without a record or one the reader refuses.
std::unique_ptr<CSeg> CSeg::Clone()
{
    MemoryHandle record;
    const uint32_t length = WriteRecord(record);
    if (length == 0 || !record)
        return nullptr;
    return CreateFromRecord(record->Data(), record->Size());
}

std::unique_ptr<CSeg> CSeg::ApplyOutsideTransform(uint32_t, const CFloatRect&)
{
    return nullptr;
}

void CSeg::RegisterColor(std::vector<std::string>&) { }

bool CSeg::NodeButtonDown(CDesignViewServices* view, uint32_t, float x, float y)
{
    int32_t handle = -1;
    // On a miss nothing has been changed yet, neither the armed handle nor the shared drag state.
    if (!HitEditHandle(view, x, y, handle))
        return false;
    m_handleIndex = handle;
    g_SegDragState.press = { x, y };
    g_SegDragState.last = { x, y };
    g_SegDragState.dragStarted = 0;
    return true;
}

bool CSeg::NodeMouseMove(CDesignViewServices* view, uint32_t flags, float x, float y)
{
    if (flags & MK_LBUTTON_DOWN) {
        // The button is down but this block has no armed handle, so the drag belongs elsewhere.
        if (m_handleIndex < 0)
            return false;
        if (!g_SegDragState.dragStarted && DragThresholdPassed(view, x, y))
            g_SegDragState.dragStarted = 1;
        if (g_SegDragState.dragStarted) {
            // The same pair as in SelectMouseMove: one drawing for the old shape, one for the new.
            DrawEditHandleDrag(view, m_handleIndex, x, y);
            MoveEditHandle(view, flags, m_handleIndex, x, y);
            DrawEditHandleDrag(view, m_handleIndex, x, y);
        }
        return true;
    }
    // With the button up only the cursor is set; false keeps OnMouseMove from changing the last
    // position.
    int32_t handle = -1;
    if (HitEditHandle(view, x, y, handle) && view)
        view->SetCursor(ID_CURSOR_SYSTEM_CROSS);
    return false;
}

// Makes no further move, unlike OnSelectButtonUp: the block keeps the shape from the last
// NodeMouseMove. The undo item is therefore created after the shape has changed, and only if the
// threshold was passed.
bool CSeg::NodeButtonUp(CDesignViewServices* view, uint32_t flags, float, float)
{
    if (g_SegDragState.dragStarted && view && view->IsUndoRecording())
        view->GetUndoStack().AppendUndoItem(new CUndoShapeHandleDrag(this, flags));
    m_handleIndex = -1;
    g_SegDragState.dragStarted = 0;
    return false;
}

bool CSeg::HitEditHandle(CViewServices*, float, float, int32_t&)
{
    return false;
}

void CSeg::MoveEditHandle(CViewServices*, uint32_t, int32_t, float, float) { }

void CSeg::DrawEditHandleDrag(CViewServices*, int32_t, float, float) { }

int CSeg::GetPropertyPageId()
{
    return IDD_EMPTY_PROPERTY_PAGE;
}

bool CSeg::ShowProperties(CPropertyHost* window)
{
    std::string name;
    GetKindName(m_kind, name);
    // Sent before the window is checked, so the status text names the block's kind even with no
    // property window open.
    SendCommandToMainWindow(ID_STATUS_TEXT, name.c_str());
    if (!window || !window->HasWindow())
        return false;
    const int id = GetPropertyPageId();
    const int current = window->PageId();
    // Page id 0 means that no page is up, so there is nothing to destroy.
    if (current != 0 && current != id)
        window->DestroyPage();
    if (current != id) {
        CreatePropertyPage(window);
        const DeviceRect r = window->WindowRect();
        // The window keeps its bottom-left corner where it was.
        if (id == IDD_EMPTY_PROPERTY_PAGE) {
            window->HidePage();
            window->MoveWindow(r.left, r.bottom - 20, 100, 20);
        } else {
            const DevicePoint c = window->PageClientSize();
            // With the bottom at 500 and a page 150 high, the top goes to 330 and the height is
            // 170, which puts the bottom at 500 again.
            window->MoveWindow(r.left, r.bottom - 20 - c.y, c.x + 10, c.y + 20);
        }
        window->ShowWindow();
        SetPropertyTitle(window);
    }
    // Runs also when the right page was already up, because it may still show the values of
    // another block of the same kind.
    FillPropertyPage(window);
    return true;
}

void CSeg::SetPropertyTitle(CPropertyHost* window)
{
    if (window)
        window->SetTitle("Non Properties");
}

bool CSeg::CreatePropertyPage(CPropertyHost* window)
{
    return window && window->CreatePage(GetPropertyPageId());
}

void CSeg::FillPropertyPage(CPropertyHost*) { }

bool CSeg::ApplyPropertyPage(CPropertyHost*)
{
    return false;
}

void CSeg::DrawOutline(DeviceContext&, const CMatrix*, const CFloatRect*) { }

void CSeg::DrawFilled(DeviceContext&, const CMatrix*, const CFloatRect*) { }

void CSeg::GetKindName(uint8_t kind, std::string& name)
{
    for (const KindName& entry : kKindNames) {
        if (entry.kind == kind) {
            name = entry.text;
            return;
        }
    }
    name = kUnknownKindName;
}

void CSeg::InvalidateOnView(CViewServices* view, bool erase)
{
    if (!view)
        return;
    CFloatRect box = m_box;
    DeviceRect r { TruncateToInt(box.left), TruncateToInt(box.top), TruncateToInt(box.right),
        TruncateToInt(box.bottom) };
    if (const CMatrix* matrix = view->GetViewMatrix())
        matrix->TransformRectCorners(box, &r);
    // A mirroring matrix can exchange the sides. They are put in order before the margin is added,
    // since on reversed sides the margin would shrink the rectangle.
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    // Three pixels on each side take in lines drawn along the edge of the box: 10 to 50 becomes 7
    // to 53.
    r.left -= 3;
    r.top -= 3;
    r.right += 3;
    r.bottom += 3;
    view->InvalidateRect(r, erase);
}

// Draws the current band once; the same call with the same state removes it. Press and last are
// the two ends of the line or opposite corners of the rectangle or ellipse, while the curve uses
// the four bezier points. With neither a device context nor a view it does nothing.
void CSeg::DrawRubberBand(CViewServices* view, DeviceContext* dc)
{
    const uint16_t kind = g_SegDragState.rubberBand;
    if (kind == 0)
        return;
    std::unique_ptr<DeviceContext> own;
    if (!dc) {
        if (!view)
            return;
        // The local pointer owns the context until the function ends; dc only refers to it.
        own = view->GetDC();
        dc = own.get();
    }
    const CMatrix* matrix = view ? view->GetViewMatrix() : nullptr;
    const int oldRop = dc->SetROP2(R2_NOTXORPEN);
    // Read before SelectRubberBandPen replaces the pen, so that it can be put back at the end.
    const Pen oldPen = dc->CurrentPen();
    SelectRubberBandPen(*dc, kind);
    // The null brush keeps rectangle and ellipse hollow.
    const Brush oldBrush = dc->SelectBrush(g_StockNullBrush);
    const DevicePoint p = ToPixels(matrix, g_SegDragState.press);
    const DevicePoint q = ToPixels(matrix, g_SegDragState.last);
    // The low four bits don't affect the shape, so 0xA1 and 0xA2 draw like 0xA0. 0x220 needs its
    // own test because the mask would leave it unchanged and it would match no case.
    const uint16_t shape = kind == 0x220 ? 0x20 : static_cast<uint16_t>(kind & 0xFFF0);
    switch (shape) {
    case 0x10:
        dc->MoveTo(p.x, p.y);
        dc->LineTo(q.x, q.y);
        break;
    case 0x20: dc->Rectangle(p.x, p.y, q.x, q.y); break;
    case 0x30: dc->Ellipse(p.x, p.y, q.x, q.y); break;
    case 0xA0: {
        DevicePoint b[4];
        // The points are mapped to pixels first, so the two control arms and the curve are drawn
        // from the same rounded positions and meet exactly.
        for (int i = 0; i < 4; ++i)
            b[i] = ToPixels(matrix, g_SegDragState.bezier[i]);
        dc->MoveTo(b[0].x, b[0].y);
        dc->LineTo(b[1].x, b[1].y);
        dc->MoveTo(b[2].x, b[2].y);
        dc->LineTo(b[3].x, b[3].y);
        CBezier curve;
        for (int i = 0; i < 4; ++i)
            curve.P[i] = { static_cast<float>(b[i].x), static_cast<float>(b[i].y) };
        curve.Draw(*dc);
        break;
    }
    default: break;
    }
    dc->SelectBrush(oldBrush);
    dc->SelectPen(oldPen);
    dc->SetROP2(oldRop);
}

bool CSeg::OnEditChar(CDesignViewServices* view, uint32_t character, uint32_t keyData)
{
    if (m_editMode == SEG_MODE_TEXT)
        return OnTextChar(view, character, keyData);
    if (m_editMode == SEG_MODE_NODE)
        return OnNodeChar(view, character, keyData);
    return false;
}

void CSeg::StrokeOutlineInColor(DeviceContext& dc, const CMatrix* matrix, uint32_t color)
{
    // The matrix is already applied by GetOutline, so Stroke gets none. A null outline, as for a
    // polygon with an unusable number of sides, draws nothing.
    std::unique_ptr<COutlinePath> path = GetOutline(matrix, nullptr);
    if (!path)
        return;
    const Pen oldPen = dc.SelectPen(CreatePenFromColor(color, PS_SOLID, 1));
    path->Stroke(dc, nullptr);
    dc.SelectPen(oldPen);
}

void CSeg::FillOutlineInColor(DeviceContext& dc, const CMatrix* matrix, uint32_t color)
{
    std::unique_ptr<COutlinePath> path = GetOutline(matrix, nullptr);
    if (!path)
        return;
    // The pen has the fill's colour, so the edge doesn't stand out from the inside.
    const Pen oldPen = dc.SelectPen(CreatePenFromColor(color, PS_SOLID, 1));
    const Brush oldBrush = dc.SelectBrush(CreateBrushFromColor(color, BS_SOLID));
    path->Draw(dc, 0);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

void CSeg::PrintOutlineInColor(DeviceContext& dc, const CMatrix* matrix, uint32_t color)
{
    std::unique_ptr<COutlinePath> path = GetOutline(matrix, nullptr);
    if (!path)
        return;
    const Pen oldPen = dc.SelectPen(CreatePenFromColor(color, PS_SOLID, 1));
    // The filled flag is checked here because printing has this single routine, whereas Draw picks
    // between two hooks.
    if (m_stateFlags & SEG_FLAG_FILLED) {
        const Brush oldBrush = dc.SelectBrush(CreateBrushFromColor(color, BS_SOLID));
        path->DrawOnDC(dc);
        dc.SelectBrush(oldBrush);
    } else {
        path->Stroke(dc, nullptr);
    }
    dc.SelectPen(oldPen);
}

std::unique_ptr<CSeg> CSeg::ConvertOutlineToGlyph(int32_t colorFilter, uint32_t color)
{
    // A filter of -1 accepts every colour; any other value must equal the block's colour, so 255
    // converts only blocks of colour 255.
    if (colorFilter != -1 && static_cast<uint32_t>(colorFilter) != color)
        return nullptr;
    // With no view matrix the points stay in page coordinates, which is what the new glyph block
    // needs.
    std::unique_ptr<COutlinePath> path = GetOutline(nullptr, nullptr);
    if (!path)
        return nullptr;
    auto glyph = std::make_unique<CGlyphSeg>();
    glyph->TakeOverPoints(*path);
    glyph->m_color = color;
    return glyph;
}

void CSeg::RegisterColorValue(std::vector<std::string>& colors, uint32_t color)
{
    // An exact match: a prefix search would take "255" for "2550" and leave "255" out.
    const std::string text = std::to_string(color);
    if (std::find(colors.begin(), colors.end(), text) == colors.end())
        colors.push_back(text);
}
