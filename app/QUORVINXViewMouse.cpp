// The design view's mouse, double click, right button, characters, input-method text and timer
// ticks: the order in which trackers, the edited block and the rulers are offered input, and
// the press / drag / release of every drawing tool with its exclusive-or feedback.
#include <QString>
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "app/MainFrame.h"
#include "app/PanelToolBar.h"
#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "app/RulerManager.h"
#include "app/ShapeDlgs.h"
#include "app/UndoRecords.h"
#include "model/AuxObject.h"
#include "model/CircleSeg.h"
#include "model/GlyphSeg.h"
#include "model/Helpers.h"
#include "model/LineSeg.h"
#include "model/OutlineBuilders.h"
#include "model/RectangleSeg.h"
#include "model/RegularPolygonSeg.h"
#include "model/SegArray.h"
#include "platform/Commands.h"
#include "platform/InputState.h"
#include "platform/Profile.h"
#include "resources/CommandIds.h"
#include "text/TextAttr.h"
#include "text/TextSegTimer.h"
#include "text/TextToCharItems.h"

namespace {

// Read-outs of the main window's status bar: the mouse position, the drag's size and the
// measured distance.
constexpr int kMousePositionReadout = 32838;
constexpr int kDragSizeReadout = 32839;
constexpr int kMeasureReadout = 32842;

// Feedback kinds of g_DragState: a shape (line, rectangle, ellipse, the pending block) and a
// pen (1 black, 2 red).
constexpr uint16_t kFeedbackLine = 17;
constexpr uint16_t kFeedbackRedLine = 18;
constexpr uint16_t kFeedbackRect = 33;
constexpr uint16_t kFeedbackRedRect = 34;
constexpr uint16_t kFeedbackEllipse = 49;
constexpr uint16_t kFeedbackPending = 177;

// Glyph point flags of a polyline: its start, and an on-curve open end.
constexpr uint8_t kSubpathStart = 17;
constexpr uint8_t kOpenEnd = 33;
constexpr uint8_t kEndRecord = 255;

bool IsNodeSubTool(int tool)
{
    return tool == ID_NODE_INSERT || tool == ID_NODE_DELETE || tool == ID_NODE_TO_CURVE
        || tool == ID_NODE_TO_LINE || (tool >= ID_NODE_APPEND_CONTOUR && tool <= ID_NODE_MOVE_CONTOUR);
}

void SetBandStart(float x, float y)
{
    g_DragState.band = CFloatRect(x, y, x, y);
    g_DragState.anchorX = x;
    g_DragState.anchorY = y;
}

void SetBandEnd(float x, float y)
{
    g_DragState.band.right = x;
    g_DragState.band.bottom = y;
    g_DragState.anchorX = x;
    g_DragState.anchorY = y;
}

} // namespace

// ---- Press ----

void CQUORVINXView::OnLButtonDown(unsigned flags, const DevicePoint& point)
{
    // Qt keeps the mouse with the pressed window until the release: that is the capture.
    setFocus();
    float p[2];
    DeviceToDoc(point.x, point.y, p);
    if (IsKeyDown(StateKey::Alt)) {
        // The pan drag of any tool, completed at the release.
        g_DragState.kind = kFeedbackLine;
        SetBandStart(p[0], p[1]);
        DrawToolFeedback(nullptr);
        return;
    }
    // A polyline keeps its last vertex as the start of the next segment.
    if (g_DragState.multiClick == 0)
        SetBandStart(p[0], p[1]);
    m_undoStack.BeginUndoStep();
    bool taken = m_outAreaTracker.OnLButtonDown(flags, p[0], p[1]) != 0;
    if (!taken)
        taken = m_editSeg && m_editSeg->OnLButtonDown(this, flags, p[0], p[1]);
    if (!taken && m_pRulerManager && (m_currentTool == ID_TOOL_SELECT || m_currentTool == ID_TOOL_NODE))
        taken = m_pRulerManager->OnLButtonDown(flags, point);
    if (!taken)
        taken = m_segTracker.OnLButtonDown(flags, p[0], p[1]) != 0;
    if (!taken && m_currentTool == ID_TOOL_TEXT)
        TextModeLButtonDown(flags, p[0], p[1]);
    else if (!taken)
        BeginToolDrag(p);
    m_undoStack.EndUndoStep();
}

void CQUORVINXView::BeginToolDrag(const float* p)
{
    switch (m_currentTool) {
    case ID_TOOL_GRAPHLIB:
    case ID_TOOL_RECTANGLE:
    case ID_TOOL_ZOOM_IN:
        g_DragState.kind = kFeedbackRect;
        DrawToolFeedback(nullptr);
        break;
    case ID_TOOL_SET_OUTAREA:
        g_DragState.kind = kFeedbackRedRect;
        DrawToolFeedback(nullptr);
        break;
    case ID_TOOL_LINE:
    // The line-cut tool drags its line as the line tool does.
    case ID_TOOL_LINE_CUT:
        g_DragState.kind = kFeedbackLine;
        DrawToolFeedback(nullptr);
        break;
    case ID_TOOL_CIRCLE:
        g_DragState.kind = kFeedbackEllipse;
        DrawToolFeedback(nullptr);
        break;
    case ID_TOOL_POLYLINE:
    case ID_TOOL_POLYGON:
    case ID_TOOL_BEZIER:
        // The segment before stays on the screen; the first move draws the new one.
        g_DragState.kind = kFeedbackLine;
        break;
    case ID_TOOL_REGULAR_POLYGON:
        StartRegularPolygon(p);
        g_DragState.kind = kFeedbackPending;
        // Drawn now so that the first move's erasing takes it away: even at radius 0 the
        // border's contour shows.
        DrawToolFeedback(nullptr);
        break;
    case ID_TOOL_MEASURE:
        g_DragState.kind = kFeedbackRedLine;
        DrawToolFeedback(nullptr);
        break;
    // Figure cuts: the figure about the pressed point shows until the release cuts with it.
    case ID_TOOL_RADIATION_CUT:
    case ID_TOOL_CIRCLE_CUT:
        delete m_pendingSeg;
        m_pendingSeg = BuildCutPreview(m_currentTool, p[0], p[1], 0);
        g_DragState.kind = kFeedbackPending;
        DrawToolFeedback(nullptr);
        break;
    default:
        // Select, zoom out, the node tools, and the text tool, whose own handling comes with
        // the text block.
        break;
    }
}

void CQUORVINXView::StartRegularPolygon(const float* p)
{
    delete m_pendingSeg;
    auto* polygon = new CRightPolygonSeg;
    polygon->m_centre = { p[0], p[1] };
    polygon->m_borderWidth = g_Profile.GetFloat("SystemParam", "PolygonWidth", 2.0f);
    // Fewer than three sides make no polygon, and none divides the star's offset by zero; the
    // block takes no more than it can draw.
    polygon->m_sides = std::clamp(g_Profile.GetInt("SystemParam", "PolygonAmount", 3), 3, kMaxPolygonSides);
    const CFloatRect& band = g_DragState.band;
    polygon->m_outerRadius = std::min(band.right - band.left, band.bottom - band.top);
    polygon->m_startAngle = std::numbers::pi_v<float> / 2;
    if (g_Profile.GetInt("SystemParam", "SharpPolygon", 0) != 0) {
        polygon->m_innerRadius = polygon->m_outerRadius;
        polygon->m_innerOffset = std::numbers::pi_v<float> / static_cast<float>(polygon->m_sides);
    }
    // The box follows the outline.
    polygon->GetOutline(nullptr, nullptr);
    m_pendingSeg = polygon;
}

// ---- Move ----

void CQUORVINXView::OnMouseMove(unsigned flags, const DevicePoint& point)
{
    CDURVENView::OnMouseMove(flags, point);
    float p[2];
    DeviceToDoc(point.x, point.y, p);
    SendCommandToMainWindow(kMousePositionReadout, p);
    if ((flags & MK_LBUTTON) && IsKeyDown(StateKey::Alt) && g_DragState.kind == kFeedbackLine) {
        DrawToolFeedback(nullptr);
        SetBandEnd(p[0], p[1]);
        DrawToolFeedback(nullptr);
        return;
    }
    if (m_pRulerManager && m_pRulerManager->OnMouseMove(flags, point))
        return;
    if (m_outAreaTracker.OnMouseMove(flags, p[0], p[1]) || m_segTracker.OnMouseMove(flags, p[0], p[1]))
        return;
    m_dropTargetSeg = nullptr;
    if (m_editSeg && m_editSeg->OnMouseMove(this, flags, p[0], p[1]))
        return;
    if (!(flags & MK_LBUTTON))
        return;
    if (m_currentTool == ID_TOOL_TEXT || m_currentTool == ID_TOOL_DRAG_CHARACTERS)
        TextModeMouseMove(flags, p[0], p[1]);
    else
        MoveToolDrag(flags, p);
}

void CQUORVINXView::MoveToolDrag(unsigned flags, float* p)
{
    CFloatRect& band = g_DragState.band;
    DrawToolFeedback(nullptr);
    if (flags & MK_SHIFT) {
        switch (m_currentTool) {
        case ID_TOOL_GRAPHLIB:
        case ID_TOOL_RECTANGLE:
        case ID_TOOL_CIRCLE:
            band.right = p[0];
            band.bottom = p[1];
            band.MakeSquare();
            p[0] = band.right;
            p[1] = band.bottom;
            break;
        case ID_TOOL_LINE:
        case ID_TOOL_LINE_CUT:
        case ID_TOOL_POLYLINE:
        case ID_TOOL_POLYGON:
        case ID_TOOL_BEZIER:
            band.right = p[0];
            band.bottom = p[1];
            band.Constrain45();
            p[0] = band.right;
            p[1] = band.bottom;
            break;
        default: break;
        }
    }
    switch (m_currentTool) {
    case ID_TOOL_REGULAR_POLYGON:
        if (auto* polygon = dynamic_cast<CRightPolygonSeg*>(m_pendingSeg)) {
            band.right = p[0];
            band.bottom = p[1];
            // Signed: a drag up or to the left gives a negative radius.
            polygon->m_outerRadius = std::min(band.right - band.left, band.bottom - band.top);
            polygon->m_innerRadius = polygon->m_outerRadius / 2.0f;
            polygon->GetOutline(nullptr, nullptr);
        }
        break;
    case ID_TOOL_MEASURE: {
        const float distance[4] = { band.left, band.top, p[0], p[1] };
        SendCommandToMainWindow(kMeasureReadout, distance);
        break;
    }
    // Figure cuts: the figure follows the mouse.
    case ID_TOOL_RADIATION_CUT:
    case ID_TOOL_CIRCLE_CUT:
        delete m_pendingSeg;
        m_pendingSeg = BuildCutPreview(m_currentTool, p[0], p[1], 0);
        break;
    default: break;
    }
    SetBandEnd(p[0], p[1]);
    const float size[2] = { band.right - band.left, band.bottom - band.top };
    SendCommandToMainWindow(kDragSizeReadout, size);
    DrawToolFeedback(nullptr);
}

// ---- Release ----

void CQUORVINXView::OnLButtonUp(unsigned flags, const DevicePoint& point)
{
    float p[2];
    DeviceToDoc(point.x, point.y, p);
    if (IsKeyDown(StateKey::Alt) && g_DragState.kind == kFeedbackLine && EndPanDrag())
        return;
    m_undoStack.BeginUndoStep();
    bool taken = true;
    if (m_pRulerManager && m_pRulerManager->OnLButtonUp(flags, point))
        setFocus();
    else if (m_outAreaTracker.OnLButtonUp(flags, p[0], p[1]))
        setFocus();
    else if (m_segTracker.OnLButtonUp(flags, p[0], p[1])) {
        if (m_pDocument)
            m_pDocument->SetModifiedFlag();
        setFocus();
    } else if (m_editSeg && m_editSeg->OnLButtonUp(this, flags, p[0], p[1])) {
        g_DragState.kind = 0;
        // Font panel after a text's own release: the caret moved, the panel shows its character.
        if (m_editSeg && m_editSeg->m_kind == SEG_TEXT && GetMainFrame())
            GetMainFrame()->PanelToolBar().UpdateFromSelection();
    } else
        taken = false;
    if (!taken && (m_currentTool == ID_TOOL_TEXT || m_currentTool == ID_TOOL_DRAG_CHARACTERS))
        TextModeLButtonUp(flags, p[0], p[1]);
    else if (!taken)
        EndToolDrag(flags, p);
    m_undoStack.EndUndoStep();
}

bool CQUORVINXView::EndPanDrag()
{
    // Pan: Alt held with the line feedback of an Alt press. The polyline tools use the same
    // kind without Alt, so only the Alt press's band pans.
    DrawToolFeedback(nullptr);
    g_DragState.kind = 0;
    const double s = GetScale();
    const CFloatRect& band = g_DragState.band;
    const int dx = static_cast<int>((band.right - band.left) / s);
    const int dy = static_cast<int>((band.bottom - band.top) / s);
    if ((std::abs(dx) >= 3 || std::abs(dy) >= 3) && m_pRulerManager) {
        m_pRulerManager->Scroll(dx, dy);
        m_pRulerManager->InvalidateRulers(true);
        m_pRulerManager->UpdateRulers();
        Invalidate(true);
    }
    return true;
}

void CQUORVINXView::EndToolDrag(unsigned flags, const float* p)
{
    DrawToolFeedback(nullptr);
    const int tool = m_currentTool;
    const double s = GetScale();
    CFloatRect& band = g_DragState.band;
    // Signed on purpose: a band dragged up and to the left counts as a click.
    const bool dragged = band.right - band.left > 3 * s || band.bottom - band.top > 3 * s;
    const uint16_t kind = g_DragState.kind;
    g_DragState.kind = 0;
    g_DragState.multiClick = 0;
    switch (tool) {
    case ID_TOOL_LINE: MakeLineSeg(); break;
    // The line-cut tool's release cuts along its line.
    case ID_TOOL_LINE_CUT: LineCut(); break;
    // Figure cuts: both figures about the released point cut the selection, then Select.
    case ID_TOOL_RADIATION_CUT:
    case ID_TOOL_CIRCLE_CUT: {
        delete m_pendingSeg;
        m_pendingSeg = nullptr;
        const char* section = tool == ID_TOOL_RADIATION_CUT ? "RadiationCut" : "CircleCut";
        CutWithFigures(
            [this, tool, p](int figure) {
                CSeg* built = BuildCutPreview(tool, p[0], p[1], figure);
                return std::unique_ptr<CGlyphSeg>(static_cast<CGlyphSeg*>(built));
            },
            g_Profile.GetInt(section, "NoCut", 1) != 0);
        SetTool(ID_TOOL_SELECT);
        break;
    }
    case ID_TOOL_RECTANGLE:
        if (dragged) {
            MakeRectangleSeg();
        } else {
            auto dialog = std::make_unique<CRectangleDlg>(this);
            dialog->DoModal();
        }
        break;
    case ID_TOOL_CIRCLE:
        if (dragged) {
            MakeCircleSeg();
        } else {
            auto dialog = std::make_unique<CCircleDlg>(this);
            dialog->DoModal();
        }
        break;
    case ID_TOOL_POLYLINE:
    case ID_TOOL_POLYGON:
    case ID_TOOL_BEZIER:
        // A click without a drag ends its segment where it was released.
        g_DragState.kind = kind;
        SetBandEnd(p[0], p[1]);
        // The finished segment stays on the screen as an exclusive-or line.
        DrawToolFeedback(nullptr);
        AddPolylineVertex();
        SetBandStart(p[0], p[1]);
        g_DragState.multiClick = 1;
        break;
    case ID_TOOL_REGULAR_POLYGON:
        if (m_pendingSeg) {
            CSeg* polygon = m_pendingSeg;
            m_pendingSeg = nullptr;
            AddToolSeg(polygon);
        }
        break;
    case ID_TOOL_GRAPHLIB: OpenGraphLibDialog(); break;
    case ID_TOOL_SET_OUTAREA:
        m_outAreaTracker.AddArea(new COutArea(band.left, band.top, band.right, band.bottom));
        break;
    case ID_TOOL_ZOOM_IN: ZoomByTool(!(flags & MK_CONTROL), p); break;
    case ID_TOOL_ZOOM_OUT: ZoomByTool((flags & MK_CONTROL) != 0, p); break;
    case ID_TOOL_NODE:
        if (!m_editSeg) {
            CSeg* seg = HitTestSeg(p[0], p[1], 0, nullptr);
            if (seg && seg->EnterMode(ID_TOOL_NODE, this)) {
                if (IsUndoRecording())
                    m_undoStack.AppendUndoItem(new CUndoBeginEdit(seg));
                m_editSeg = seg;
            }
        }
        break;
    default:
        // Select, measure; the text tool's release comes with the text block.
        break;
    }
}

void CQUORVINXView::ZoomByTool(bool zoomIn, const float* p)
{
    if (!m_pRulerManager)
        return;
    CFloatRect& band = g_DragState.band;
    const double s = GetScale();
    CFloatRect target;
    bool showBand = false;
    if (m_currentTool == ID_TOOL_ZOOM_IN) {
        band.Normalize();
        showBand = band.right - band.left > 4 * s || band.bottom - band.top > 4 * s;
    }
    if (showBand) {
        target = band;
    } else {
        const double w = ClientWidth();
        const double h = ClientHeight();
        // A quarter of the client area shown zooms in by 4; three times it zooms out by 3.
        const double hx = zoomIn ? w / 8 * s : 1.5 * w * s;
        const double hy = zoomIn ? h / 8 * s : 1.5 * h * s;
        target = CFloatRect(static_cast<float>(p[0] - hx), static_cast<float>(p[1] - hy),
            static_cast<float>(p[0] + hx), static_cast<float>(p[1] + hy));
    }
    m_pRulerManager->SetVisibleRect(&target);
    m_pRulerManager->InvalidateRulers(true);
    m_pRulerManager->UpdateRulers();
    Invalidate(false);
}

// ---- Blocks made from the band ----

void CQUORVINXView::AddToolSeg(CSeg* seg)
{
    if (!m_pDocument) {
        delete seg;
        return;
    }
    m_undoStack.BeginUndoStep();
    if (IsUndoRecording())
        m_undoStack.AppendUndoItem(new CUndoAddSeg(seg));
    m_pDocument->AddSeg(seg);
    m_undoStack.EndUndoStep();
}

void CQUORVINXView::MakeLineSeg()
{
    const CFloatRect& band = g_DragState.band;
    auto* line = new CLineSeg;
    line->m_start = { band.left, band.top };
    line->m_end = { band.right, band.bottom };
    CFloatRect box = band;
    box.Normalize();
    line->m_box = box;
    AddToolSeg(line);
    g_DragState.multiClick = 0;
}

void CQUORVINXView::MakeRectangleSeg()
{
    g_DragState.band.Normalize();
    auto* rectangle = new CRectangleSeg;
    rectangle->m_rect = g_DragState.band;
    rectangle->m_box = g_DragState.band;
    AddToolSeg(rectangle);
}

void CQUORVINXView::MakeCircleSeg()
{
    auto* circle = new CCircleSeg;
    // The ellipse as dragged; the box is the band as well.
    circle->m_rect = g_DragState.band;
    circle->m_arcStyle = 0;
    circle->m_box = g_DragState.band;
    AddToolSeg(circle);
}

void CQUORVINXView::AddPolylineVertex()
{
    const CFloatRect& band = g_DragState.band;
    auto* glyph
        = m_pendingSeg && m_pendingSeg->m_kind == SEG_GLYPH ? static_cast<CGlyphSeg*>(m_pendingSeg) : nullptr;
    if (!glyph) {
        delete m_pendingSeg;
        glyph = new CGlyphSeg;
        m_pendingSeg = glyph;
        glyph->AddPoint(band.left, band.top, kSubpathStart);
        // A first click without a drag is one vertex, not two at one point.
        if (band.right != band.left || band.bottom != band.top)
            glyph->AddPoint(band.right, band.bottom, kOpenEnd);
        glyph->AddRawPoint(OutlinePoint { 0, 0, kEndRecord });
    } else {
        glyph->DropTrailingEnds();
        glyph->ReopenSubpath();
        glyph->AddPoint(band.right, band.bottom, kOpenEnd);
        glyph->AddEnd();
    }
    g_DragState.band.left = band.right;
    g_DragState.band.top = band.bottom;
}

void CQUORVINXView::FinishPolyline()
{
    CSeg* seg = m_pendingSeg;
    m_pendingSeg = nullptr;
    g_DragState.multiClick = 0;
    if (!seg)
        return;
    if (seg->m_kind != SEG_GLYPH) {
        delete seg;
        return;
    }
    AddToolSeg(seg);
}

void CQUORVINXView::FinishPolygon()
{
    CSeg* seg = m_pendingSeg;
    m_pendingSeg = nullptr;
    g_DragState.multiClick = 0;
    if (!seg)
        return;
    if (seg->m_kind != SEG_GLYPH) {
        delete seg;
        return;
    }
    static_cast<CGlyphSeg*>(seg)->CloseSubpath();
    AddToolSeg(seg);
}

void CQUORVINXView::FinishBezier()
{
    CSeg* seg = m_pendingSeg;
    m_pendingSeg = nullptr;
    if (!seg)
        return;
    if (seg->m_kind != SEG_GLYPH) {
        delete seg;
        return;
    }
    MakeSmoothCurve(static_cast<CGlyphSeg*>(seg));
    seg->InvalidateOnView(this, true);
    AddToolSeg(seg);
}

// Graph-library picker
namespace {
GraphLibDialogOpener g_graphLibDialogOpener = nullptr;
} // namespace

void SetGraphLibDialogOpener(GraphLibDialogOpener opener)
{
    g_graphLibDialogOpener = opener;
}

void CQUORVINXView::OpenGraphLibDialog()
{
    // The symbol libraries install their picker at start; without it a release places nothing.
    if (g_graphLibDialogOpener)
        g_graphLibDialogOpener(*this);
}

// ---- Hit tests ----

CSeg* CQUORVINXView::HitTestSeg(float x, float y, uint16_t kind, int* index)
{
    if (index)
        *index = -1;
    if (!m_pDocument)
        return nullptr;
    CSegArray& segs = m_pDocument->GetSegArray();
    // The first block of the list is drawn last, so it is the topmost one.
    for (int i = 0; i < segs.GetSize(); ++i) {
        CSeg* seg = segs.GetAt(i);
        if (!seg || (kind != 0 && seg->m_kind != kind))
            continue;
        const CFloatRect& box = seg->m_box;
        if (PointInFloatRect(x, y, box.left, box.top, box.right, box.bottom)) {
            if (index)
                *index = i;
            return seg;
        }
    }
    return nullptr;
}

bool CQUORVINXView::HitTestText(float x, float y, int* charIndex, uint16_t mode)
{
    return HitTestTextSeg(x, y, nullptr, charIndex, mode) != nullptr;
}

// ---- Double click ----

void CQUORVINXView::OnLButtonDblClk(unsigned flags, const DevicePoint& point)
{
    float p[2];
    DeviceToDoc(point.x, point.y, p);
    CDURVENView::OnLButtonDblClk(flags, point);
    if (m_currentTool == ID_TOOL_SELECT) {
        if (IsKeyDown(StateKey::Alt)) {
            if (CMDIMainFrame* frame = GetMainFrame())
                frame->PostCommand(ID_PROPERTY_BAR);
            return;
        }
        if (flags & MK_CONTROL) {
            if (CMDIMainFrame* frame = GetMainFrame())
                frame->PostCommand(ID_PAGE_LAYOUT);
            return;
        }
        CSeg* seg = HitTestSeg(p[0], p[1], 0, nullptr);
        m_undoStack.BeginUndoStep(true);
        if (seg && seg->EnterMode(ID_TOOL_NODE, this)) {
            m_segTracker.DeselectAll(nullptr, true);
            SetTool(ID_TOOL_NODE);
            if (seg->m_kind == SEG_IMAGE && m_pDocument) {
                // Contours are traced over an image in a new empty Glyph block on top; its
                // addition is recorded so that Undo takes it away again.
                auto* glyph = new CGlyphSeg;
                glyph->m_color = 255;
                m_pDocument->InsertSegAt(glyph, 0);
                if (IsUndoRecording())
                    m_undoStack.AppendUndoItem(new CUndoAddSeg(glyph));
                m_editSeg = glyph;
                glyph->EnterMode(ID_TOOL_NODE, this);
            } else {
                m_editSeg = seg;
            }
            if (IsUndoRecording())
                m_undoStack.AppendUndoItem(new CUndoBeginEdit(m_editSeg));
        }
        m_undoStack.EndUndoStep();
    }
    if (m_editSeg)
        m_editSeg->OnLButtonDblClk(this, flags, p[0], p[1]);
}

// ---- Right button ----

void CQUORVINXView::OnRButtonDown(unsigned flags, const DevicePoint& point)
{
    CDURVENView::OnRButtonDown(flags, point);
    float p[2];
    DeviceToDoc(point.x, point.y, p);
    SetBandStart(p[0], p[1]);
    if (m_segTracker.OnRButtonDown(flags, p[0], p[1]))
        return;
    if (m_editSeg && m_editSeg->OnRButtonDown(this, flags, p[0], p[1]))
        return;
    if (flags & MK_SHIFT) {
        g_DragState.multiClick = 0;
        g_DragState.kind = kFeedbackRect;
        DrawToolFeedback(nullptr);
    } else if (m_currentTool == ID_TOOL_NODE && (flags & MK_CONTROL)) {
        g_DragState.kind = kFeedbackRect;
        DrawToolFeedback(nullptr);
    }
}

void CQUORVINXView::OnRButtonUp(unsigned flags, const DevicePoint& point)
{
    CDURVENView::OnRButtonUp(flags, point);
    DrawToolFeedback(nullptr);
    // The band of a right drag ends with it; the feedback must not come back on a repaint.
    if (g_DragState.kind == kFeedbackRect)
        g_DragState.kind = 0;
    float p[2];
    DeviceToDoc(point.x, point.y, p);
    m_undoStack.BeginUndoStep();
    const bool taken = m_segTracker.OnRButtonUp(flags, p[0], p[1])
        || (m_editSeg && m_editSeg->OnRButtonUp(this, flags, p[0], p[1]));
    if (!taken && !(flags & MK_SHIFT) && !IsKeyDown(StateKey::Alt))
        RightClickByTool();
    m_undoStack.EndUndoStep();
}

void CQUORVINXView::RightClickByTool()
{
    const int tool = m_currentTool;
    if (tool == ID_TOOL_SELECT) {
        OnCmdMsg(ID_TOOL_TEXT);
    } else if (tool == ID_TOOL_TEXT || tool == ID_TOOL_DRAG_CHARACTERS) {
        OnCmdMsg(ID_TOOL_SELECT);
    } else if (tool == ID_TOOL_SET_OUTAREA) {
        OnCmdMsg(ID_TOOL_SELECT_OUTAREA);
    } else if (IsNodeSubTool(tool)) {
        m_currentTool = ID_TOOL_NODE;
        SetToolCursor(ID_TOOL_NODE);
    } else if (tool == ID_NODE_CURVE_THROUGH_NODES) {
        if (g_DragState.multiClick == 1) {
            g_DragState.multiClick = 0;
            m_currentTool = ID_TOOL_NODE;
            g_DragState.kind = 0;
        } else {
            DrawToolFeedback(nullptr);
        }
    } else if (tool == ID_TOOL_NODE && m_editSeg) {
        // A block that refuses to leave its editing stays the edited block.
        if (m_editSeg->LeaveEditMode(this))
            m_editSeg = nullptr;
    } else {
        // Also finishes a polyline, polygon or curve.
        OnCmdMsg(ID_TOOL_SELECT);
    }
}

// ---- Characters, input-method text, timer ----

void CQUORVINXView::OnChar(unsigned ch, unsigned, unsigned flags, uint8_t charset)
{
    m_keyboardCharset = charset;
    m_undoStack.BeginUndoStep();
    if (m_editSeg)
        m_editSeg->OnEditChar(this, ch, flags);
    m_undoStack.EndUndoStep();
}

void CQUORVINXView::OnImeChar(unsigned code, uint8_t charset)
{
    if (!m_editSeg)
        return;
    m_undoStack.BeginUndoStep();
    m_keyboardCharset = charset;
    m_editSeg->OnEditChar(this, code, 0);
    m_undoStack.EndUndoStep();
}

void CQUORVINXView::OnInputLanguageChange(uint8_t charset)
{
    m_keyboardCharset = charset;
}

void CQUORVINXView::OnTimer(int id)
{
    if (m_editSeg && m_editSeg->OnTimer(this, id))
        return;
    // A tick nobody takes stops its timer: the view's timers, not a Qt timer of that number.
    GetViewTimers().KillTimer(this, id);
}

void CQUORVINXView::OnTextInput(const QString& text, bool inputMethod)
{
    // Characters reach the block as codes of a character set that holds them: the keyboard's,
    // or the Western set for a keyboard no language of the table has (every Western one), so
    // that typed text finds its font as pasted text does. Typed double-byte characters come a
    // byte at a time, as a keyboard types them; input-method characters come whole. A character
    // no set holds is dropped.
    const int keyboard = GetKeyboardCharset();
    for (const char32_t ch : text.toUcs4()) {
        TextCharacter typed;
        // The Delete key is the delete command's, not a character.
        if (ch == 0x7F || !UnicodeToTextCharacter(ch, keyboard, g_DefaultTextAttr, typed))
            continue;
        const auto charset = static_cast<uint8_t>(typed.charset);
        if (inputMethod) {
            OnImeChar(typed.code, charset);
        } else if (typed.code > 0xFF) {
            OnChar(typed.code >> 8, 1, 0, charset);
            OnChar(typed.code & 0xFF, 1, 0, charset);
        } else {
            OnChar(typed.code, 1, 0, charset);
        }
    }
}
