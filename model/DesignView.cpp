/*
 * Gives drawing code its view services: scale, page-to-pixel matrix, a device context over an
 * in-memory bitmap, tool changes and rubber-band feedback. SetTool first runs LeaveTool, which
 * here clears the shared g_DragState, then records the old tool if needed, sets the cursor and
 * stores the new identifier. DrawToolFeedback reads that same g_DragState, so a band has to be
 * erased before its kind or corners change. The repaint and command functions are empty here and
 * act only through overrides.
 */
#include "model/DesignView.h"

#include <cmath>

#include "model/Seg.h"
#include "model/SegUndoRecords.h"
#include "platform/Bitmap.h"
#include "platform/DeviceContext.h"
#include "platform/IniFile.h"
#include "platform/SharedPens.h"
#include "resources/Resource.h"

DragState g_DragState;

namespace {

// Not owned; the destructor of the view it names resets it to null.
CDesignViewServices* g_activeDesignView = nullptr;

struct ToolCursor {
    int tool;
    ViewCursor cursor;
};

// The class cursor of each tool; tools missing here keep the cursor that is set.
constexpr ToolCursor kToolCursors[] = {
    { ID_TOOL_SELECT, ID_CURSOR_SYSTEM_ARROW },
    { ID_TOOL_TEXT, ID_CURSOR_SYSTEM_IBEAM },
    { ID_TOOL_DRAG_CHARACTERS, 149 },
    { 40075, 148 },
    { 40093, 153 },
    { 40096, 154 },
    { 40097, 158 },
    { 40099, 153 },
    { 40095, 156 },
    { 40103, 163 },
    { 40104, 164 },
    { 40112, 188 },
    { 40113, 189 },
    { ID_TOOL_NODE, 195 },
    { 40119, 196 },
    { 40120, 197 },
    { 40141, 198 },
    { 40142, 199 },
    { 32855, 272 },
    { 32792, 202 },
    { 32794, ID_CURSOR_SYSTEM_ARROW },
    { 32834, 263 },
    { 32835, 266 },
    { 32836, 266 },
    { 32837, 266 },
    { 32841, ID_CURSOR_SYSTEM_CROSS },
};

} // namespace

// The 1 by 1 bitmap lets GetDC and BackBuffer dereference the pointer before the first
// ResizeBackBuffer.
CViewServices::CViewServices()
    : m_backBuffer(std::make_unique<Bitmap>(1, 1))
{
}
CViewServices::~CViewServices() = default;

double CViewServices::GetScale() const
{
    if (!m_hasViewMatrix)
        return 1.0;
    // Millimetres per pixel: the inverse of the matrix's scale.
    const double s = std::abs(static_cast<double>(m_viewMatrix.m11));
    // With m11 = 4 pixels per millimetre this gives 0.25; a zero m11 gives 1.0 instead of a
    // division by zero.
    return s > 0 ? 1.0 / s : 1.0;
}

CMatrix* CViewServices::GetViewMatrix()
{
    // Points at the member itself, so a caller's write changes the view's matrix and a later
    // SetViewMatrix shows through the same pointer.
    return m_hasViewMatrix ? &m_viewMatrix : nullptr;
}

void CViewServices::SetViewMatrix(const CMatrix& matrix)
{
    m_viewMatrix = matrix;
    m_hasViewMatrix = true;
}

std::unique_ptr<DeviceContext> CViewServices::GetDC()
{
    return std::make_unique<DeviceContext>(*m_backBuffer);
}

void CViewServices::Invalidate(bool) { }

void CViewServices::InvalidateRect(const DeviceRect&, bool) { }

void CViewServices::ResizeBackBuffer(int width, int height)
{
    m_backBuffer->Resize(width, height);
}

CDesignViewServices::CDesignViewServices()
{
    // Steps kept: "UndoStep" of "QUORVINX.INI", read whenever a view is made.
    m_undoStack.SetStepLimit(g_ProgramIni.GetInt("SystemParam", "UndoStep", CUndoStack::kDefaultStepLimit));
}

CDesignViewServices::~CDesignViewServices()
{
    // Records may still name blocks; they go before anything they refer to.
    m_undoStack.RemoveAll();
    // Destroying a view that is not the active one must leave the active one set.
    if (g_activeDesignView == this)
        g_activeDesignView = nullptr;
}

void CDesignViewServices::PostCommand(int) { }

bool IsRecordedToolChange(int toolId)
{
    return toolId == ID_TOOL_SELECT || toolId == ID_TOOL_NODE;
}

bool CDesignViewServices::LeaveTool(int)
{
    g_DragState.kind = 0;
    g_DragState.multiClick = 0;
    return true;
}

void CDesignViewServices::SetTool(int toolId)
{
    if (!LeaveTool(toolId))
        return;
    // Comes before m_currentTool is overwritten, so the record holds the tool being left. Only the
    // new tool is tested: going from Select to the text tool records nothing.
    if (IsUndoRecording() && IsRecordedToolChange(toolId))
        m_undoStack.AppendUndoItem(new CUndoSetTool(m_currentTool));
    SetToolCursor(toolId);
    m_currentTool = toolId;
}

void CDesignViewServices::SetToolCursor(int toolId)
{
    for (const ToolCursor& entry : kToolCursors) {
        if (entry.tool == toolId) {
            SetCursor(entry.cursor);
            break;
        }
    }
    // Counts every call, even when the table has no entry for the tool and the cursor stays.
    ++m_cursorShows;
}

void CDesignViewServices::SetCursor(ViewCursor cursor)
{
    m_cursor = cursor;
}

void CDesignViewServices::DrawToolFeedback(DeviceContext* dc)
{
    if (g_DragState.kind == 0)
        return;
    // Keeps a context taken here alive until the function returns, as dc is only a raw pointer to
    // it.
    std::unique_ptr<DeviceContext> own;
    if (!dc) {
        own = GetDC();
        dc = own.get();
    }
    // Each pixel becomes NOT (pen XOR screen), so the same drawing repeated restores what was
    // there.
    const int oldRop = dc->SetROP2(R2_NOTXORPEN);
    Pen oldPen = dc->CurrentPen();
    SelectRubberBandPen(*dc, g_DragState.kind);
    const Brush oldBrush = dc->SelectBrush(g_StockNullBrush);
    FloatPoint a { g_DragState.band.left, g_DragState.band.top };
    FloatPoint b { g_DragState.band.right, g_DragState.band.bottom };
    // These truncated page coordinates stand only when there is no view matrix; otherwise both
    // points are overwritten below.
    DevicePoint p { TruncateToInt(a.x), TruncateToInt(a.y) };
    DevicePoint q { TruncateToInt(b.x), TruncateToInt(b.y) };
    if (const CMatrix* m = GetViewMatrix()) {
        m->TransformToIntPoint(a, &p);
        m->TransformToIntPoint(b, &q);
    }
    // The mask drops the pen bits: kind 0x22 selects the rectangle here, while its low 2 chose the
    // pen.
    switch (g_DragState.kind & 0xFFF0) {
    case 0x10:
        // A line of no length draws nothing: the polyline tools' first move erases one that
        // their press never drew.
        if (p.x != q.x || p.y != q.y) {
            dc->MoveTo(p.x, p.y);
            dc->LineTo(q.x, q.y);
        }
        break;
    case 0x20: dc->Rectangle(p.x, p.y, q.x, q.y); break;
    case 0x30: dc->Ellipse(p.x, p.y, q.x, q.y); break;
    case 0xB0:
        if (m_pendingSeg)
            m_pendingSeg->Draw(*dc, GetViewMatrix(), nullptr);
        break;
    default: break;
    }
    // Brush, pen and raster mode go back because the context may be the caller's.
    dc->SelectBrush(oldBrush);
    dc->SelectPen(oldPen);
    dc->SetROP2(oldRop);
}

CDesignViewServices* GetActiveDesignViewServices()
{
    return g_activeDesignView;
}

void SetActiveDesignViewServices(CDesignViewServices* view)
{
    g_activeDesignView = view;
}
