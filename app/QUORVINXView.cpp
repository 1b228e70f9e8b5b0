#include "app/QUORVINXView.h"

#include <QCursor>
#include <algorithm>
#include <set>

#include "app/MainFrame.h"
#include "app/PaletteManager.h"
#include "app/QUORVINXDoc.h"
#include "app/RulerManager.h"
#include "app/UndoRecords.h"
#include "model/Seg.h"
#include "model/SegArray.h"
#include "platform/CommandRouter.h"
#include "platform/DeviceContext.h"
#include "platform/SharedPens.h"
#include "resources/CommandIds.h"

namespace {

// The design views alive: the active view the main window names counts only when it is one
// of them (print preview makes another kind of view active).
std::set<const void*>& LiveDesignViews()
{
    static std::set<const void*> views;
    return views;
}

constexpr Brush kWhiteBrush { BS_SOLID, 0xFFFFFF, HS_HORIZONTAL };
constexpr Brush kLightGreyBrush { BS_SOLID, 0xC0C0C0, HS_HORIZONTAL };
constexpr Brush kGreyBrush { BS_SOLID, 0x808080, HS_HORIZONTAL };

bool IsOutAreaTool(int tool)
{
    return tool == ID_TOOL_SET_OUTAREA || tool == ID_TOOL_SELECT_OUTAREA;
}

bool IsNodeTool(int tool)
{
    return tool == ID_TOOL_NODE || tool == ID_NODE_INSERT || tool == ID_NODE_DELETE
        || tool == ID_NODE_TO_CURVE || tool == ID_NODE_TO_LINE
        || (tool >= ID_NODE_APPEND_CONTOUR && tool <= ID_NODE_MOVE_CONTOUR);
}

} // namespace

CQUORVINXView::CQUORVINXView(CQUORVINXDoc* document, QWidget* parent)
    : CDURVENView(parent)
    , m_pDocument(document)
{
    LiveDesignViews().insert(this);
    m_currentTool = ID_TOOL_SELECT;
    if (m_pDocument)
        m_pDocument->AddView(
            this, [this](CDesignViewServices* sender, const DocUpdate& update) { OnUpdate(sender, update); });
    BuildCommandMap();
    // Once the window runs: the Select tool and the normal zoom.
    CommandRouter::Instance().Post(this, ID_TOOL_SELECT);
    CommandRouter::Instance().Post(this, ID_ZOOM_NORMAL);
}

CQUORVINXView::~CQUORVINXView()
{
    LiveDesignViews().erase(this);
    // The transform library lets go of this view's fields.
    WithdrawTransformLibraryView();
    if (GetActiveDesignViewServices() == this)
        SetActiveDesignViewServices(nullptr);
    if (m_pDocument)
        m_pDocument->RemoveView(this);
    // Records may name blocks of the document; they go while it is still there.
    m_undoStack.RemoveAll();
    // A block a drawing tool was still building belongs to no document and no record.
    delete m_pendingSeg;
    m_pendingSeg = nullptr;
}

CSegArray* CQUORVINXView::GetSegArray()
{
    return m_pDocument ? &m_pDocument->GetSegArray() : nullptr;
}

CSeg* CQUORVINXView::GetSegAt(int index) const
{
    return m_pDocument ? m_pDocument->GetSegAt(index) : nullptr;
}

void CQUORVINXView::RedrawDragFeedback(unsigned)
{
    if (m_pRulerManager)
        m_pRulerManager->DrawGuideDragLine(nullptr);
    DrawToolFeedback(nullptr);
}

void CQUORVINXView::PostCommand(int commandId)
{
    CommandRouter::Instance().Post(this, commandId);
}

// ---- Painting and updates ----

void CQUORVINXView::DrawPage(DeviceContext& dc)
{
    CMatrix* matrix = GetViewMatrix();
    if (!matrix || !m_pDocument)
        return;
    const CPageInfo& page = m_pDocument->GetPageInfo();
    const float width = page.m_width;
    const float height = page.m_height;
    DevicePoint p0;
    DevicePoint p1;
    FloatPoint a { 0, 0 };
    FloatPoint b { width, height };
    matrix->TransformToIntPoint(a, &p0);
    matrix->TransformToIntPoint(b, &p1);
    const Brush oldBrush = dc.SelectBrush(CPaletteManager::CreateBrushFromColor(page.m_backColor, BS_SOLID));
    dc.Rectangle(p0.x, p0.y, p1.x, p1.y);
    dc.SelectBrush(kGreyBrush);
    const Pen oldPen = dc.SelectPen(g_StockNullPen);
    dc.Rectangle(p1.x, p0.y + 5, p1.x + 5, p1.y + 5);
    dc.Rectangle(p0.x + 5, p1.y, p1.x + 5, p1.y + 5);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);

    const int grid = page.m_gridSize;
    if (grid < 1)
        return;
    const float s = static_cast<float>(GetScale());
    const int clientRight = ClientWidth();
    const int clientBottom = ClientHeight();
    const Pen previousPen = dc.SelectPen(CPaletteManager::CreatePenFromColor(page.m_gridColor, PS_SOLID, 1));
    const int previousRop = dc.SetROP2(R2_NOTXORPEN);
    // Each line starts one pixel inside the page's edge and stops at the client area; none lies
    // on the page's own edges.
    const int yEnd = std::min(clientBottom, TruncateToInt(matrix->MapY(0, height)));
    for (int x = grid; static_cast<float>(x) < width; x += grid) {
        const float px = matrix->MapX(static_cast<float>(x), s);
        const float py = matrix->MapY(static_cast<float>(x), s);
        dc.MoveTo(TruncateToInt(px), std::max(TruncateToInt(py), 0));
        dc.LineTo(TruncateToInt(px), yEnd);
    }
    const int xEnd = std::min(clientRight, TruncateToInt(matrix->MapX(width, 0)));
    for (int y = grid; static_cast<float>(y) < height; y += grid) {
        const float px = matrix->MapX(s, static_cast<float>(y));
        const float py = matrix->MapY(s, static_cast<float>(y));
        dc.MoveTo(std::max(TruncateToInt(px), 0), TruncateToInt(py));
        dc.LineTo(xEnd, TruncateToInt(py));
    }
    dc.SetROP2(previousRop);
    dc.SelectPen(previousPen);
}

void CQUORVINXView::OnPaint(DeviceContext& dc, const DeviceRect& area)
{
    if (!m_pDocument)
        return;
    const DeviceRect client { 0, 0, ClientWidth(), ClientHeight() };
    CMatrix* matrix = GetViewMatrix();
    CPageInfo& page = m_pDocument->GetPageInfo();
    const uint32_t backColor = page.m_backColor;
    if (IsOutAreaTool(m_currentTool)) {
        dc.FillRect(client, kLightGreyBrush);
        CAuxObjArray& areas = m_pDocument->GetOutAreaList();
        if (areas.GetSize() > 0)
            page.m_backColor = CPaletteManager::MakeColor(240, 240, 240);
        DrawPage(dc);
        m_outAreaTracker.DrawAreas(&dc, matrix);
        m_outAreaTracker.DrawHandles(&dc, matrix);
    } else {
        dc.FillRect(client, kWhiteBrush);
        DrawPage(dc);
    }
    page.m_backColor = backColor;

    CFloatRect visible;
    DeviceToDocRect(area.left, area.top, area.right, area.bottom, &visible);
    dc.SelectPen(g_StockBlackPen);
    // Back to front, so the first block of the list ends on top. Blocks being moved are the
    // selection's to draw; blocks outside the painted area are not asked.
    CSegArray& segs = m_pDocument->GetSegArray();
    for (int i = segs.GetSize() - 1; i >= 0; --i) {
        CSeg* seg = segs.GetAt(i);
        if (!seg || seg->m_selected == 2 || seg->m_kind == 240)
            continue;
        const CFloatRect& box = seg->m_box;
        if (box.left <= visible.right && box.right >= visible.left && box.top <= visible.bottom
            && box.bottom >= visible.top)
            seg->Draw(dc, matrix, &visible);
    }
    if (m_pRulerManager && matrix)
        m_pRulerManager->DrawGuides(dc, *matrix, 0);
    if (m_editSeg)
        m_editSeg->DrawModeFeedback(dc, matrix);
    else
        m_segTracker.DrawHandles(&dc, matrix);
}

void CQUORVINXView::OnUpdate(CDesignViewServices*, const DocUpdate& update)
{
    // Any update but an addition may have taken selected blocks or areas away: the trackers
    // count again so that they point at nothing that went.
    if (update.hint != kHintSegAdded && update.hint != kHintSegsAppended) {
        m_segTracker.Recalc(nullptr);
        m_outAreaTracker.Recalc(nullptr);
    }
    switch (update.hint) {
    case kHintSegAdded:
        // One block drawn at once over the picture; the next full paint puts marks in order.
        if (update.seg) {
            std::unique_ptr<DeviceContext> dc = GetDC();
            update.seg->Draw(*dc, GetViewMatrix(), nullptr);
        }
        break;
    case kHintSegsAppended:
        if (m_pDocument) {
            CSegArray& segs = m_pDocument->GetSegArray();
            for (int i = static_cast<int>(update.value); i >= 0 && i < segs.GetSize(); ++i)
                if (CSeg* seg = segs.GetAt(i))
                    seg->InvalidateOnView(this, false);
        }
        break;
    case kHintNewDocument:
        if (m_pDocument)
            g_PaletteManager.LoadPalette(m_pDocument->GetPageInfo().m_paletteType);
        break;
    default: Invalidate(false); break;
    }
}

void CQUORVINXView::OnInitialUpdate()
{
    m_segTracker.Attach(this, this, true);
    m_outAreaTracker.Attach(this);
    OnUpdate(nullptr, DocUpdate {});
    if (!m_pRulerManager && m_pDocument) {
        SetRulerManager(new CRulerManager(this, 15));
        m_pRulerManager->SetGuideList(&m_pDocument->GetGuideList());
        const CPageInfo& page = m_pDocument->GetPageInfo();
        ZoomToPageSize(CFloatRect(0, 0, page.m_width, page.m_height));
    }
    CDURVENView::OnInitialUpdate();
}

void CQUORVINXView::OnSize(int, int)
{
    if (!m_pRulerManager)
        return;
    m_pRulerManager->LayoutRulers();
    // An empty document follows the window's size at the normal zoom.
    if (m_pDocument && m_pDocument->GetSegArray().GetSize() == 0)
        PostCommand(ID_ZOOM_NORMAL);
}

void CQUORVINXView::OnActivateView(bool activate)
{
    if (!activate)
        return;
    SetActiveDesignViewServices(this);
    SyncFrameBars();
    // The transform library works in this view's coordinates.
    LendTransformLibraryView();
}

void CQUORVINXView::SetDocumentModified()
{
    if (m_pDocument)
        m_pDocument->SetModifiedFlag();
}

// ---- Tools ----

void CQUORVINXView::SetTool(int toolId)
{
    CDesignViewServices::SetTool(toolId);
    if (m_currentTool == toolId)
        SyncToolBars(toolId);
}

bool CQUORVINXView::LeaveTool(int newToolId)
{
    switch (m_currentTool) {
    case ID_TOOL_POLYGON:
        if (m_pendingSeg)
            FinishPolygon();
        break;
    case ID_TOOL_POLYLINE:
        if (m_pendingSeg)
            FinishPolyline();
        break;
    case ID_TOOL_BEZIER:
        if (m_pendingSeg)
            FinishBezier();
        break;
    case ID_TOOL_TEXT:
        if (m_editSeg) {
            CSeg* seg = m_editSeg;
            // The editing comes back only with the tool, when the change is an undo step.
            const bool recording = IsUndoRecording() && IsRecordedToolChange(newToolId);
            if (recording)
                m_undoStack.AppendUndoItem(new CUndoEndEdit(seg));
            if (!seg->LeaveEditMode(this))
                return false;
            m_editSeg = nullptr;
            if (seg->IsEmpty() && m_pDocument) {
                if (recording) {
                    const int index = m_pDocument->RemoveSeg(seg);
                    if (index >= 0)
                        m_undoStack.AppendUndoItem(new CUndoDeleteSeg(seg, index));
                } else {
                    // Older records may name the block: it goes to a record, never away.
                    m_pDocument->RemoveEmptySegs(seg);
                }
                Invalidate(false);
            }
        }
        break;
    case ID_TOOL_NODE:
        if (!IsNodeTool(newToolId) && m_editSeg && m_editSeg->LeaveEditMode(this)) {
            m_editSeg = nullptr;
            if (m_pDocument)
                m_pDocument->SetModifiedFlag();
        }
        break;
    case ID_TOOL_SELECT_OUTAREA:
        if (!IsOutAreaTool(newToolId))
            Invalidate(false);
        break;
    default: break;
    }
    return CDesignViewServices::LeaveTool(newToolId);
}

DevicePoint CQUORVINXView::CursorPoint() const
{
    const QPoint p = mapFromGlobal(QCursor::pos());
    return DevicePoint { p.x(), p.y() };
}

// ---- The active design view ----

CQUORVINXView* GetActiveDesignView()
{
    CMDIMainFrame* frame = GetMainFrame();
    if (!frame)
        return nullptr;
    CQUORVINXView* view = frame->GetActiveView();
    // Only a design view that is alive counts; another kind of view (print preview's) is not
    // one, whatever the frame hands out.
    if (!view || !LiveDesignViews().count(static_cast<const void*>(view)))
        return nullptr;
    return view;
}
