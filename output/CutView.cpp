/*
 * Gathers a design document's blocks as outlines, clips them to the output areas or the page, and
 * keeps the result as the job that the view paints and edits. BuildJob and RebuildFromAreas both
 * convert, clip, take the pieces over and place them; the later operations go through ApplyToJob,
 * which moves the job and m_pageFrame by one matrix so that they stay in step. Paper rectangle,
 * mirror, paper saving and zoom live in the global g_CutInfo and so outlast a single job. Mouse
 * input goes either to a paper-edge drag, marked by m_edgeDrag, or to the tracker that handles the
 * blocks.
 */
#include "output/CutView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "app/RulerManager.h"
#include "model/AuxObject.h"
#include "model/GlyphClip.h"
#include "model/GroupSeg.h"
#include "model/Helpers.h"
#include "model/PolygonBuilders.h"
#include "model/Seg.h"
#include "output/CutFrame.h"
#include "output/CutInfo.h"
#include "output/CutPages.h"
#include "output/CutTabBar.h"
#include "platform/DeviceContext.h"
#include "platform/InputState.h"
#include "platform/SharedPens.h"
#include "resources/Resource.h"
#include "text/TextSeg.h"

namespace {

constexpr Brush kCutBackBrush { BS_SOLID, 0xC0C0C0, HS_HORIZONTAL };
constexpr Brush kPaperBrush { BS_SOLID, 0xFFFFFF, HS_HORIZONTAL };
// The inverted line of a dragged paper edge: a line in the black pen.
constexpr uint16_t kEdgeLineShape = 0x11;

// All four corners are mapped because a mirror or turn changes which of them is leftmost or
// topmost. Under the mirror (-1, 0, 0, 1, 100, 0) a box from x 10 to 30 becomes 70 to 90, with
// left still below right.
CFloatRect MappedBounds(const CMatrix& m, const CFloatRect& r)
{
    const float xs[4] = { m.MapX(r.left, r.top), m.MapX(r.right, r.top), m.MapX(r.left, r.bottom),
        m.MapX(r.right, r.bottom) };
    const float ys[4] = { m.MapY(r.left, r.top), m.MapY(r.right, r.top), m.MapY(r.left, r.bottom),
        m.MapY(r.right, r.bottom) };
    return CFloatRect(*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4),
        *std::max_element(xs, xs + 4), *std::max_element(ys, ys + 4));
}

CMatrix Translation(float dx, float dy)
{
    return CMatrix(1, 0, 0, 1, dx, dy);
}

} // namespace

std::unique_ptr<CSeg> CFigureCutByLibrary::operator()(CGlyphSeg& glyph, const CFloatRect& rect)
{
    // Loading is tried once per object. A failure, or a library without the figure cut entry, is
    // remembered as -1, so later crossing blocks go straight to the model's clipping.
    if (m_state == 0)
        m_state = m_weld.Load(CQUORVINXView::s_weldLibraryFile) && m_weld.dllFigureCut ? 1 : -1;
    if (m_state < 0)
        return ClipGlyphToRect(&glyph, rect.left, rect.top, rect.right, rect.bottom);
    // The rectangle's glyph is kept between calls, since many blocks are cut by the same
    // rectangle. It is made anew when the rectangle changes; the null test covers the first call,
    // where m_rect has not been set from a request yet.
    if (!m_rectGlyph || !(m_rect == rect)) {
        m_rect = rect;
        m_rectGlyph = MakeRectangleGlyph(rect.left, rect.top, rect.right, rect.bottom);
    }
    // Mode 0: the part of the glyph inside the rectangle.
    return m_weld.FigureCut(glyph, *m_rectGlyph, 0);
}

std::unique_ptr<CGroupSeg> CutFigureByRect(
    CFigureCutByLibrary& cut, CGroupSeg* group, float left, float top, float right, float bottom)
{
    if (!group || group->GetChildCount() == 0)
        return nullptr;
    // std::ref keeps the caller's own functor at work: the loaded library and the cached rectangle
    // stay in it, and LibraryMissing can be asked after the clip.
    std::unique_ptr<CGroupSeg> pieces
        = group->m_children.ClipToRect(CFloatRect(left, top, right, bottom), std::ref(cut));
    // Nothing inside still gives a result: an empty group, as the library's cut would.
    return pieces ? std::move(pieces) : std::make_unique<CGroupSeg>();
}

CCUTView::CCUTView(QWidget* parent)
    : CDURVENView(parent)
{
    m_currentTool = SEG_MODE_SELECT;
    m_tracker.Attach(this, nullptr, false);
    // Only a cut window takes the view as its own; a view placed elsewhere has no frame.
    for (QWidget* w = parent; w; w = w->parentWidget()) {
        // The walk goes upwards from the direct parent and stops at the nearest cut window.
        if (auto* frame = dynamic_cast<CCutFrame*>(w)) {
            m_frame = frame;
            frame->SetCutView(this);
            break;
        }
    }
}

CCUTView::~CCUTView()
{
    // The registration is withdrawn only while it still names this view, so a view registered
    // later is not cleared by mistake. If the frame went first, DetachFrame has already made
    // m_frame null.
    if (m_frame && m_frame->GetCutView() == this)
        m_frame->SetCutView(nullptr);
    // The job array holds plain pointers handed over with release(), so the blocks must be deleted
    // explicitly.
    m_job.DeleteAll();
}

CQUORVINXDoc* CCUTView::SourceDocument() const
{
    if (m_source)
        return m_source;
    // With no document set, the answer follows whichever design view is active at each call and
    // may be null; callers have to test it.
    CQUORVINXView* design = GetActiveDesignView();
    return design ? design->GetDocument() : nullptr;
}

int32_t CCUTView::Filter() const
{
    // -1 stands for no filter, which lets the conversion methods take one argument for both cases.
    return g_CutInfo.ColorFilterOn ? g_CutInfo.FilterColor : -1;
}

void CCUTView::OnInitialUpdate()
{
    CDURVENView::OnInitialUpdate();
    m_currentTool = SEG_MODE_SELECT;
    // The selection goes before the blocks do: a tracker still holding deleted blocks would be
    // left with dangling pointers.
    m_tracker.DeselectAll(nullptr, true);
    m_job.DeleteAll();
    CQUORVINXDoc* document = SourceDocument();
    const float pw = document ? document->GetPageInfo().m_width : 0;
    const float ph = document ? document->GetPageInfo().m_height : 0;
    // BuildJob maps this frame by the placement matrix but does not reset it, so the frame must
    // hold the plain page before each BuildJob call. Otherwise the placement would be applied to
    // it a second time.
    m_pageFrame = CFloatRect(0, 0, pw, ph);
    // The rulers are made once; a repeated initial update keeps them.
    if (!m_pRulerManager) {
        SetRulerManager(new CRulerManager(this, 15));
        ZoomToPageSize(g_CutInfo.PaperRect);
    }
    BuildJob();
    CollectColors();
    // This comes last because it needs the box of the finished job.
    ZoomAll();
}

void CCUTView::OnSize(int cx, int cy)
{
    CDURVENView::OnSize(cx, cy);
    // A resize can arrive before OnInitialUpdate has made the rulers.
    if (m_pRulerManager)
        m_pRulerManager->LayoutRulers();
}

void CCUTView::CollectColors()
{
    m_colors.clear();
    // The colours are read from the job and not from the document, so this has to run after
    // BuildJob.
    m_job.RegisterColors(m_colors);
    // The option page of the cut window lists them for the colour filter.
    if (m_frame && m_frame->GetTabBar())
        m_frame->GetTabBar()->GetOptionPage()->FillColorList(m_colors);
}

// Gives a new block owned by the caller, or null for an empty slot, an image, or a block whose
// conversion yields nothing.
std::unique_ptr<CSeg> CCUTView::ConvertForJob(CSeg* seg, int32_t filter)
{
    if (!seg || seg->m_kind == SEG_IMAGE)
        return nullptr;
    std::unique_ptr<CSeg> item = seg->ConvertToGlyph(filter);
    if (!item)
        return nullptr;
    // The outline and the text line strokes are put into one group so that they travel as a single
    // block. The cast relies on m_kind alone.
    if (g_CutInfo.TextLine && seg->m_kind == SEG_TEXT) {
        if (std::unique_ptr<CSeg> strokes = static_cast<CTextSeg*>(seg)->GetTextLineStrokes()) {
            auto pair = std::make_unique<CGroupSeg>();
            pair->AddChild(std::move(item));
            pair->AddChild(std::move(strokes));
            item = std::move(pair);
        }
    }
    // This follows the pairing on purpose: a text outline that is itself a group now sits inside
    // the pair and is flattened along with it.
    if (item->m_kind == SEG_GROUP)
        static_cast<CGroupSeg*>(item.get())->DissolveSubgroups();
    return item;
}

std::unique_ptr<CGroupSeg> CCUTView::CollectDocument(CQUORVINXDoc& document, int32_t filter)
{
    auto collect = std::make_unique<CGroupSeg>();
    for (CSeg* seg : document.GetSegArray())
        collect->AddChild(ConvertForJob(seg, filter));
    return collect;
}

void CCUTView::TakeMembers(std::unique_ptr<CGroupSeg> group)
{
    if (!group)
        return;
    // The group's own matrix is pushed into its members first, so nothing moves.
    if (!group->m_matrix.IsIdentity())
        group->ApplyMatrix(CMatrix());
    // For a moment both arrays hold the same pointers. RemoveAll then empties the group without
    // deleting, so the blocks survive when the group is destroyed on return and the job is their
    // only owner.
    m_job.Append(group->m_children);
    group->m_children.RemoveAll();
}

void CCUTView::BuildJob()
{
    const int32_t filter = Filter();
    m_tracker.DeselectAll(nullptr, true);
    m_job.DeleteAll();
    m_buildMessage.clear();
    CQUORVINXDoc* document = SourceDocument();
    if (!document)
        return;
    const CPageInfo& page = document->GetPageInfo();
    // The blocks are converted once, and the same collection is cut for each area. What lies in
    // two overlapping areas therefore enters the job once for each.
    std::unique_ptr<CGroupSeg> collect = CollectDocument(*document, filter);
    CFigureCutByLibrary cut;
    if (collect->GetChildCount() > 0) {
        CAuxObjArray& areas = document->GetOutAreaList();
        // The page serves as the cutting rectangle only when the document has no areas at all.
        // Areas that exist but are not filled leave the job empty, with a message.
        if (areas.GetSize() > 0) {
            bool filled = false;
            for (int i = 0; i < areas.GetSize(); ++i) {
                auto* area = dynamic_cast<COutArea*>(areas.GetAt(i));
                if (!area || !(area->m_flags & AUX_FLAG_FILLED))
                    continue;
                CFloatRect r = area->m_rect;
                // An area may be stored with its sides swapped; the clip is given left below right
                // and top below bottom.
                r.Normalize();
                std::unique_ptr<CGroupSeg> pieces
                    = CutFigureByRect(cut, collect.get(), r.left, r.top, r.right, r.bottom);
                // Set even when the area yields no pieces, because the message below is about
                // unfilled areas and not about empty ones.
                filled = true;
                TakeMembers(std::move(pieces));
            }
            if (!filled)
                m_buildMessage = "No output area is filled: the job is empty.";
        } else {
            TakeMembers(CutFigureByRect(cut, collect.get(), 0, 0, page.m_width, page.m_height));
        }
    }
    // Only now is the functor's state meaningful, since it learns that the library is missing at
    // the first crossing block.
    NoteMissingLibrary(cut);
    PlaceJob();
}

void CCUTView::PlaceJob()
{
    const CMatrix m = MakeJobMatrix();
    // With false, blocks lying off the page are moved too: a new job is placed as a whole.
    ApplyToJob(m, false);
}

void CCUTView::ApplyToJob(const CMatrix& matrix, bool skipOffPage)
{
    m_job.ApplyMatrix(matrix, skipOffPage);
    m_pageFrame = MappedBounds(matrix, m_pageFrame);
}

std::unique_ptr<CGroupSeg> CCUTView::ClipAreaToGroup(
    const CFloatRect& rect, int32_t filter, CFigureCutByLibrary& cut)
{
    CQUORVINXDoc* document = SourceDocument();
    if (!document)
        return nullptr;
    CSegArray collected;
    for (CSeg* seg : document->GetSegArray()) {
        // The stored box is tested before the conversion, so blocks that cannot touch the area
        // cost no outline work.
        if (!seg
            || !IntersectRects(nullptr, seg->m_box.left, seg->m_box.top, seg->m_box.right, seg->m_box.bottom,
                rect.left, rect.top, rect.right, rect.bottom))
            continue;
        if (std::unique_ptr<CSeg> item = ConvertForJob(seg, filter))
            collected.Add(item.release());
    }
    std::unique_ptr<CGroupSeg> clipped = collected.ClipToRect(rect, std::ref(cut));
    // The array does not own what was released into it, and the clipped group stands apart from
    // it, so the converted blocks are deleted here, after the clip has read them.
    collected.DeleteAll();
    return clipped;
}

std::unique_ptr<CGroupSeg> CCUTView::CutJobToRect(const CFloatRect& rect)
{
    // This functor lives for one call, so the library is looked up again for each cut, and a
    // missing one is not recorded in m_buildMessage.
    CFigureCutByLibrary cut;
    return m_job.ClipToRect(rect, std::ref(cut));
}

void CCUTView::NoteMissingLibrary(const CFigureCutByLibrary& cut)
{
    // An earlier message is kept: the first one noted during a build wins.
    if (cut.LibraryMissing() && m_buildMessage.empty())
        m_buildMessage = "Without the transform library, shapes crossing an edge are cut open along it.";
}

void CCUTView::RebuildFromAreas()
{
    const int32_t filter = Filter();
    m_tracker.DeselectAll(nullptr, true);
    m_job.DeleteAll();
    m_buildMessage.clear();
    CQUORVINXDoc* document = SourceDocument();
    const float pw = document ? document->GetPageInfo().m_width : 0;
    const float ph = document ? document->GetPageInfo().m_height : 0;
    // The frame is reset here, before PlaceJob maps it, so this method can be called repeatedly.
    m_pageFrame = CFloatRect(0, 0, pw, ph);
    g_CutInfo.PaperRect.MoveTo(0, 0);
    if (!document)
        return;
    CFigureCutByLibrary cut;
    CAuxObjArray& areas = document->GetOutAreaList();
    if (areas.GetSize() > 0) {
        for (int i = 0; i < areas.GetSize(); ++i) {
            auto* area = dynamic_cast<COutArea*>(areas.GetAt(i));
            if (!area)
                continue;
            CFloatRect r = area->m_rect;
            r.Normalize();
            // Each area stays together as one group in the job, whereas BuildJob adds the pieces
            // as separate blocks.
            if (std::unique_ptr<CGroupSeg> group = ClipAreaToGroup(r, filter, cut))
                m_job.Add(group.release());
        }
        CFloatRect box;
        if (m_job.GetBoundingBox(&box, false)) {
            // A job starting left of 1 is shifted to start at 0.1: a left of -4 gives dx 4.1, and
            // 0.5 gives -0.4. A left of 5 stays where it is. The top is handled alike.
            const float dx = box.left < 1.0f ? 0.1f - box.left : 0;
            const float dy = box.top < 1.0f ? 0.1f - box.top : 0;
            if (dx != 0 || dy != 0)
                m_job.ApplyMatrix(Translation(dx, dy), false);
        }
    } else {
        TakeMembers(ClipAreaToGroup(CFloatRect(0, 0, pw, ph), filter, cut));
    }
    NoteMissingLibrary(cut);
    PlaceJob();
}

CMatrix CCUTView::MakeJobMatrix()
{
    CQUORVINXDoc* document = SourceDocument();
    const float pw = document ? document->GetPageInfo().m_width : m_pageFrame.right;
    const float ph = document ? document->GetPageInfo().m_height : m_pageFrame.bottom;
    CFloatRect s;
    if (!m_job.GetBoundingBox(&s, true))
        s = CFloatRect();
    // The extent is at least the page, and larger when the job reaches past it. With a page 210
    // wide and a job reaching 250, the mirror below maps x to 250 - x, so nothing lands left of 0.
    const CFloatRect r(0, 0, std::max(s.right, pw), std::max(s.bottom, ph));
    s.right = r.right;
    s.bottom = r.bottom;
    CMatrix m;
    if (g_CutInfo.Mirror)
        m = CMatrix(-1, 0, 0, 1, r.right, 0);
    if (g_CutInfo.SavePaper) {
        // The shift is measured after the mirror. Unmirrored, a job starting at (30, 12) is moved
        // by (-29.9, -11.9) and so starts at 0.1 on both axes.
        const CFloatRect mapped = MappedBounds(m, s);
        m *= Translation(0.1f - mapped.left, 0.1f - mapped.top);
    }
    // A stored factor that is not positive would turn or blow up the job; it counts as 1.
    const float zoom = g_CutInfo.ZoomCut > 0 ? g_CutInfo.ZoomCut : 1.0f;
    // Zoom comes last and scales about the origin, so the 0.1 margin grows with it: at factor 2 it
    // is 0.2.
    if (zoom != 1.0f)
        m *= CMatrix(zoom, 0, 0, zoom, 0, 0);
    return m;
}

bool CCUTView::GetJobBox(CFloatRect* box)
{
    return m_job.GetBoundingBox(box, true);
}

CFloatRect CCUTView::Reference(CFloatRect* box)
{
    CFloatRect b;
    // Without a job box the page frame stands in, so the mirror and the turn still have a
    // rectangle to work from.
    if (!GetJobBox(&b))
        b = m_pageFrame;
    b.left = std::max(b.left, 0.0f);
    b.top = std::max(b.top, 0.0f);
    *box = b;
    return g_CutInfo.SavePaper ? b : m_pageFrame;
}

void CCUTView::OnSavePaper(bool savePaper)
{
    g_CutInfo.SavePaper = savePaper ? 1 : 0;
    CFloatRect reference = m_pageFrame;
    if (savePaper && GetJobBox(&reference)) {
        reference.left = std::max(reference.left, 0.0f);
        reference.top = std::max(reference.top, 0.0f);
    }
    // Switching on with a job at (30, 12) moves job and frame by (-30, -12). Switching off then
    // finds the frame's corner at (-30, -12) and moves both back, which restores the old place.
    ApplyToJob(Translation(-reference.left, -reference.top), true);
    Invalidate(true);
}

void CCUTView::OnMirror()
{
    CFloatRect b;
    const CFloatRect reference = Reference(&b);
    std::unique_ptr<CMatrix> m(MakeMirrorMatrix(b.left, b.top, b.right, b.bottom, 1, 0));
    // The mirrored reference is measured first, so that the translation after it can bring its top
    // left corner to the origin.
    const CFloatRect after = MappedBounds(*m, reference);
    *m *= Translation(-after.left, -after.top);
    ApplyToJob(*m, true);
    Invalidate(true);
}

void CCUTView::OnRotate90()
{
    CFloatRect b;
    const CFloatRect reference = Reference(&b);
    // The choice of pivot cancels out, because the translation that follows puts the turned
    // reference at the origin anyway. A 200 by 100 page frame ends as 100 by 200.
    std::unique_ptr<CMatrix> m(MakeRotationAboutPoint(b.left, b.bottom, 90));
    const CFloatRect after = MappedBounds(*m, reference);
    *m *= Translation(-after.left, -after.top);
    ApplyToJob(*m, true);
    Invalidate(true);
}

// The test is written as a negation so that not-a-number fails it too; infinity is caught by
// isfinite.
bool CCUTView::OnZoomChanged(float zoom)
{
    // A negative factor would mirror and turn the job and be stored for the next job.
    if (!(zoom >= 0) || !std::isfinite(zoom))
        return false;
    if (zoom == 0)
        zoom = 1.0f;
    const float old = g_CutInfo.ZoomCut > 0 ? g_CutInfo.ZoomCut : 1.0f;
    // The job already carries the old factor, so only the ratio is applied: going from 2 to 3
    // scales by 1.5.
    const float k = zoom / old;
    CFloatRect b;
    const CFloatRect reference = Reference(&b);
    CMatrix m(k, 0, 0, k, 0, 0);
    const CFloatRect after = MappedBounds(m, reference);
    // The scaled reference is set down with its top left corner at (1, 1), not at the origin as
    // after a mirror or turn.
    m *= Translation(1.0f - after.left, 1.0f - after.top);
    ApplyToJob(m, false);
    g_CutInfo.ZoomCut = zoom;
    Invalidate(true);
    return true;
}

void CCUTView::ZoomAll()
{
    // Works on a copy, so widening it to take in the job leaves the stored paper alone. Without a
    // job just the paper is shown.
    CFloatRect r = g_CutInfo.PaperRect;
    CFloatRect box;
    if (GetJobBox(&box)) {
        r.left = std::min(r.left, box.left);
        r.top = std::min(r.top, box.top);
        r.right = std::max(r.right, box.right);
        r.bottom = std::max(r.bottom, box.bottom);
    }
    ZoomToRect(&r);
    Invalidate(true);
}

void CCUTView::OnPaint(DeviceContext& dc, const DeviceRect& area)
{
    dc.FillRect(area, kCutBackBrush);
    CMatrix* matrix = GetViewMatrix();
    if (!matrix)
        return;
    const int cw = ClientWidth();
    const int ch = ClientHeight();
    CFloatRect paper = g_CutInfo.PaperRect;
    DeviceRect p;
    matrix->TransformRectCorners(paper, &p);
    // Edges far outside the window are held two pixels beyond it: with a client 800 wide, an edge
    // at 5000 becomes 802. Its border stays out of sight and the device coordinates stay small at
    // high zoom.
    p.left = std::clamp(std::min(p.left, p.right), -2, cw + 2);
    p.right = std::clamp(std::max(p.left, p.right), -2, cw + 2);
    p.top = std::clamp(std::min(p.top, p.bottom), -2, ch + 2);
    p.bottom = std::clamp(std::max(p.top, p.bottom), -2, ch + 2);
    dc.SelectPen(g_StockBlackPen);
    dc.SelectBrush(kPaperBrush);
    dc.Rectangle(p.left, p.top, p.right, p.bottom);

    CFloatRect visible;
    DeviceToDocRect(area.left, area.top, area.right, area.bottom, &visible);
    // Painting runs from the last block to the first, so the first one ends up on top.
    for (int i = m_job.GetSize() - 1; i >= 0; --i) {
        CSeg* seg = m_job.GetAt(i);
        if (!seg || seg->m_selected == 2 || seg->m_kind == 0xF0)
            continue;
        const CFloatRect& box = seg->m_box;
        if (box.left <= visible.right && box.right >= visible.left && box.top <= visible.bottom
            && box.bottom >= visible.top)
            seg->Draw(dc, matrix, &visible);
    }
    m_tracker.DrawHandles(&dc, matrix);
    CFloatRect frame = m_pageFrame;
    DeviceRect f;
    matrix->TransformRectCorners(frame, &f);
    dc.SelectPen(g_PenBlueDot);
    // The empty brush leaves the inside of the frame unpainted; a solid one would cover the blocks
    // and handles drawn before it.
    dc.SelectBrush(g_StockNullBrush);
    dc.Rectangle(f.left, f.top, f.right, f.bottom);
}

// ---- Paper edges ----

float CCUTView::EdgeTolerance() const
{
    // The scale turns pixels into page units, so the grip feels the same at any zoom: at 0.25 per
    // pixel it is 0.75.
    return static_cast<float>(3.0 * GetScale());
}

void CCUTView::SetEdgeLine(float x, float y)
{
    const CFloatRect& paper = g_CutInfo.PaperRect;
    // The tool decides whether the line is upright or level, so m_currentTool must be set before
    // this call.
    switch (m_currentTool) {
    case kToolPaperLeft:
    case kToolPaperRight: m_dragRect = CFloatRect(x, paper.top, x, paper.bottom); break;
    default: m_dragRect = CFloatRect(paper.left, y, paper.right, y); break;
    }
}

void CCUTView::PressPaperEdge(unsigned flags, float x, float y)
{
    g_SegDragState.press = FloatPoint { x, y };
    g_SegDragState.last = FloatPoint { x, y };
    g_SegDragState.dragStarted = 0;
    const float t = EdgeTolerance();
    CFloatRect paper = g_CutInfo.PaperRect;
    paper.Normalize();
    int tool = 0;
    if (x >= paper.left - t && x <= paper.right + t && y >= paper.top - t && y <= paper.bottom + t) {
        // The sides are tested before top and bottom, so a press at a corner takes the left or
        // right edge. With a paper starting at (0, 0) and a tolerance of 0.75, a press at (0.5,
        // 0.5) drags the left edge.
        if (std::fabs(x - paper.left) <= t)
            tool = kToolPaperLeft;
        else if (std::fabs(x - paper.right) <= t)
            tool = kToolPaperRight;
        else if (std::fabs(y - paper.top) <= t)
            tool = kToolPaperTop;
        else if (std::fabs(y - paper.bottom) <= t)
            tool = kToolPaperBottom;
    }
    if (!tool) {
        SetCursor(ID_CURSOR_SYSTEM_ARROW);
        // Away from the edges the press belongs to the tracker; m_edgeDrag stays false, and the
        // move and release follow it there.
        m_tracker.OnLButtonDown(flags, x, y);
        return;
    }
    m_currentTool = tool;
    m_edgeDrag = true;
    SetCursor(tool == kToolPaperLeft || tool == kToolPaperRight ? ID_CURSOR_SYSTEM_SIZEWE
                                                                : ID_CURSOR_SYSTEM_SIZENS);
    const float ex = tool == kToolPaperLeft ? paper.left : paper.right;
    const float ey = tool == kToolPaperTop ? paper.top : paper.bottom;
    SetEdgeLine(ex, ey);
    // The line is inverted, so drawing the same shape again removes it. Each draw must be matched
    // by a second one before m_dragRect changes.
    DrawDragShape(kEdgeLineShape);
}

void CCUTView::DragPaperEdge(float x, float y)
{
    const float t = EdgeTolerance();
    if (!g_SegDragState.dragStarted) {
        // Until the pointer leaves this small square the press counts as a click and the paper
        // stays as it is. The return leaves the first line on the screen.
        if (std::fabs(x - g_SegDragState.press.x) <= t && std::fabs(y - g_SegDragState.press.y) <= t)
            return;
        g_SegDragState.dragStarted = 1;
    }
    g_SegDragState.last = FloatPoint { x, y };
    // Erases the line at its old place, which must happen before SetEdgeLine overwrites
    // m_dragRect.
    DrawDragShape(kEdgeLineShape);
    const CFloatRect& paper = g_CutInfo.PaperRect;
    char text[32];
    // Only the right and bottom edges change the paper's size. Dragging the left or top edge moves
    // the whole paper, so no size is reported.
    if (m_currentTool == kToolPaperRight) {
        std::snprintf(text, sizeof text, "%.1f", std::fabs(x - paper.left));
        if (m_showPaperSize)
            m_showPaperSize(true, QString::fromLatin1(text));
    } else if (m_currentTool == kToolPaperBottom) {
        std::snprintf(text, sizeof text, "%.1f", std::fabs(y - paper.top));
        if (m_showPaperSize)
            m_showPaperSize(false, QString::fromLatin1(text));
    }
    SetEdgeLine(x, y);
    DrawDragShape(kEdgeLineShape);
}

void CCUTView::ReleasePaperEdge(float x, float y)
{
    // Erases the last line ahead of the early return, so a mere click leaves no line behind.
    DrawDragShape(kEdgeLineShape);
    m_edgeDrag = false;
    // The tool is copied because the member is reset before the switch needs it.
    const int tool = m_currentTool;
    m_currentTool = SEG_MODE_SELECT;
    if (!g_SegDragState.dragStarted)
        return;
    g_SegDragState.dragStarted = 0;
    CFloatRect& paper = g_CutInfo.PaperRect;
    switch (tool) {
    // MoveTo keeps the size: a paper from 10 to 110 whose left edge is dropped at 30 runs from 30
    // to 130.
    case kToolPaperLeft: paper.MoveTo(x, paper.top); break;
    case kToolPaperTop: paper.MoveTo(paper.left, y); break;
    // An edge dragged across the opposite one gives the paper between the two, not a paper of
    // negative size.
    case kToolPaperRight: paper.right = x; break;
    case kToolPaperBottom: paper.bottom = y; break;
    default: break;
    }
    paper.Normalize();
    Invalidate(true);
}

void CCUTView::ShowEdgeCursor(float x, float y)
{
    const float t = EdgeTolerance();
    CFloatRect paper = g_CutInfo.PaperRect;
    paper.Normalize();
    const bool inX = x >= paper.left - t && x <= paper.right + t;
    const bool inY = y >= paper.top - t && y <= paper.bottom + t;
    // The same tolerance and order as in PressPaperEdge, so the cursor shows which kind of edge a
    // press would take. A change to one must be made in the other.
    if (inY && (std::fabs(x - paper.left) <= t || std::fabs(x - paper.right) <= t))
        SetCursor(ID_CURSOR_SYSTEM_SIZEWE);
    else if (inX && (std::fabs(y - paper.top) <= t || std::fabs(y - paper.bottom) <= t))
        SetCursor(ID_CURSOR_SYSTEM_SIZENS);
    else
        SetCursor(ID_CURSOR_SYSTEM_ARROW);
}

void CCUTView::OnLButtonDown(unsigned flags, const DevicePoint& point)
{
    float p[2];
    DeviceToDoc(point.x, point.y, p);
    PressPaperEdge(flags, p[0], p[1]);
}

void CCUTView::OnMouseMove(unsigned flags, const DevicePoint& point)
{
    CDURVENView::OnMouseMove(flags, point);
    float p[2];
    DeviceToDoc(point.x, point.y, p);
    if (m_edgeDrag) {
        // A move without the left button is ignored but does not end the drag; that is left to
        // OnLButtonUp. The return keeps the tracker from seeing moves of a press it never got.
        if (flags & MK_LBUTTON)
            DragPaperEdge(p[0], p[1]);
        return;
    }
    if (!(flags & MK_LBUTTON))
        ShowEdgeCursor(p[0], p[1]);
    m_tracker.OnMouseMove(flags, p[0], p[1]);
}

void CCUTView::OnLButtonUp(unsigned flags, const DevicePoint& point)
{
    float p[2];
    DeviceToDoc(point.x, point.y, p);
    // The flag set at the press decides who gets the release, wherever the pointer is by then, so
    // press and release reach the same handler.
    if (m_edgeDrag) {
        ReleasePaperEdge(p[0], p[1]);
        return;
    }
    m_tracker.OnLButtonUp(flags, p[0], p[1]);
}
