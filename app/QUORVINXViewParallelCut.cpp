// The parallel line cut: strips at an angle across the selection box, every second one a piece,
// and the run that cuts the selection with the two figures of a cut dialog (the pieces and the
// gaps between them) in one undo step.
#include <algorithm>
#include <cmath>
#include <memory>

#include "app/CutFigureDlgs.h"
#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "app/UndoRecords.h"
#include "app/WeldSupport.h"
#include "model/GlyphSeg.h"
#include "model/Helpers.h"
#include "model/KestrelDll.h"
#include "model/SegArray.h"
#include "platform/CommandRouter.h"
#include "resources/CommandIds.h"

namespace {

constexpr double kPi = 3.1415926;

// The strips' frame: x along the lines from 0 to 2h, y across them from the origin's line; room
// on either side of that line up to the band's edges.
struct Band {
    double dx, dy, nx, ny;
    double h;
    double aPlus, aMinus;
    double xx, xy; // the foot of the box centre on the origin's line
};

Band MakeBand(const CFloatRect& box, double angle, float ox, float oy, double least)
{
    while (angle > 180)
        angle -= 180;
    while (angle < 0)
        angle += 180;
    const double a = angle * kPi / 180;
    Band band {};
    band.dx = std::cos(a);
    band.dy = -std::sin(a);
    band.nx = std::sin(a);
    band.ny = std::cos(a);
    const double left = std::min(box.left, box.right), right = std::max(box.left, box.right);
    const double top = std::min(box.top, box.bottom), bottom = std::max(box.top, box.bottom);
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    double along = 0;
    for (double x : { left, right })
        for (double y : { top, bottom })
            along = std::max(along, std::fabs((x - cx) * band.dx + (y - cy) * band.dy));
    band.h = 1.025 * along;
    const double ky = angle <= 90 ? top : bottom;
    const double width = 2 * std::fabs((left - cx) * band.nx + (ky - cy) * band.ny);
    const double u = (ox - cx) * band.nx + (oy - cy) * band.ny;
    band.aPlus = width / 2 - u;
    band.aMinus = width / 2 + u;
    if (band.aPlus < least)
        band.aPlus = 0;
    if (band.aMinus < least)
        band.aMinus = 0;
    const double t = (cx - ox) * band.dx + (cy - oy) * band.dy;
    band.xx = ox + t * band.dx;
    band.xy = oy + t * band.dy;
    return band;
}

// The strips, laid in the band's frame, are placed on the page by the block's matrix.
std::unique_ptr<CGlyphSeg> PlaceStrips(std::unique_ptr<CGlyphSeg> strips, const Band& band)
{
    if (strips->Count() == 0)
        return nullptr;
    strips->AddEnd();
    strips->m_stateFlags = 0x100;
    const CMatrix place(static_cast<float>(band.dx), static_cast<float>(band.dy), static_cast<float>(band.nx),
        static_cast<float>(band.ny), static_cast<float>(band.xx - band.h * band.dx),
        static_cast<float>(band.xy - band.h * band.dy));
    strips->ApplyMatrix(place);
    return strips;
}

void AddStrip(CGlyphSeg& strips, double length, double y1, double y2)
{
    strips.AddRectangle(0, static_cast<float>(y1), static_cast<float>(length), static_cast<float>(y2));
}

} // namespace

std::unique_ptr<CGlyphSeg> MakeParallelCutLines(
    const CFloatRect& box, double angle, int n, float ox, float oy, int flags)
{
    if (n < 1)
        return nullptr;
    const Band band = MakeBand(box, angle, ox, oy, 0.0001);
    const double width = 2 * band.h;
    const double s = (band.aPlus + band.aMinus + 0.0001) / n;
    const double off = band.aPlus > 0 && band.aMinus > 0 ? -s / 2 : 0;
    const int parity = (flags & CUT_FIGURE_GAPS) ? 1 : 0;
    auto strips = std::make_unique<CGlyphSeg>();
    auto lay = [&](double y1, double y2) {
        if (s > 0)
            strips->AddRectangle(
                0, static_cast<float>(y1), static_cast<float>(width), static_cast<float>(y2));
        else
            strips->AddLine(0, static_cast<float>(y1), static_cast<float>(width), static_cast<float>(y1));
    };
    for (int j = 0; off + j * s < band.aPlus && (s > 0 || j == 0); ++j)
        if (j % 2 == parity)
            lay(off + j * s, off + (j + 1) * s);
    for (int j = off < 0 ? 1 : 0; off + j * s < band.aMinus && (s > 0 || j == 0); ++j)
        if (j % 2 == parity)
            lay(-(off + j * s), -(off + (j + 1) * s));
    return PlaceStrips(std::move(strips), band);
}

std::unique_ptr<CGlyphSeg> MakeParallelCutLinesFromList(
    const CFloatRect& box, double angle, float ox, float oy, const std::string& widths, int flags)
{
    const Band band = MakeBand(box, angle, ox, oy, 0.001);
    const double length = 2 * band.h;
    const int fields = CountFields(widths, ',');
    const int odd = (flags & CUT_FIGURE_GAPS) ? 0 : 1;
    auto strips = std::make_unique<CGlyphSeg>();
    for (int sign : { 1, -1 }) {
        const double room = sign > 0 ? band.aPlus : band.aMinus;
        double p = 0;
        int stalls = 0;
        for (int k = 1; p < room; ++k) {
            const double next = p + std::fabs(ParsePositionList(widths, k));
            if (k % 2 == odd)
                AddStrip(*strips, length, sign * p, sign * next);
            // Past its last entry a list repeats one step: two strips in a row that do not
            // advance never will, and the band's edge is never reached.
            if (next <= p && k > fields) {
                if (++stalls >= 2)
                    break;
            } else {
                stalls = 0;
            }
            p = next;
        }
    }
    return PlaceStrips(std::move(strips), band);
}

void CQUORVINXView::OnUpdateParallelCut(CCmdUI* ui)
{
    m_segTracker.Recalc(nullptr);
    ui->Enable(m_segTracker.m_selectedCount > 0 && m_segTracker.m_imageCount == 0);
}

void CQUORVINXView::BuildCutFigureCommands()
{
    OnCommand(
        ID_TOOL_PARALLEL_CUT,
        [this](int) {
            CParallelCutDlg dialog(this);
            dialog.DoModal();
        },
        [this](CCmdUI& ui) { OnUpdateParallelCut(&ui); });
    BuildRoundCutCommands();
}

int CQUORVINXView::CutWithFigures(
    const std::function<std::unique_ptr<CGlyphSeg>(int pass)>& build, bool noCut)
{
    if (!m_pDocument)
        return 0;
    if (!noCut) {
        // One load test before anything changes: a missing library shows its message once.
        const WaitCursor wait;
        CWeldDll weld;
        if (!weld.Load(s_weldLibraryFile))
            return 0;
    }
    m_undoStack.BeginUndoStep(false);
    int added = 0;
    for (int pass = 0; pass < 2; ++pass) {
        std::unique_ptr<CGlyphSeg> figure = build(pass);
        if (!figure)
            continue;
        CSeg* result = nullptr;
        if (noCut)
            result = figure.release();
        else
            result = ApplyCutFigure(figure.get());
        if (!result)
            continue;
        result->m_selected = 0;
        if (IsUndoRecording())
            m_undoStack.AppendUndoItem(new CUndoAddSeg(result));
        m_pDocument->AddSeg(result);
        ++added;
    }
    // Only blocks that were cut leave the document: nothing at all when no piece came back, and
    // never an Image block, which the cut passes by.
    if (!noCut && added > 0) {
        m_segTracker.DeselectAll(nullptr, false);
        CSegArray& segs = m_pDocument->GetSegArray();
        for (int i = segs.GetSize() - 1; i >= 0; --i) {
            CSeg* seg = segs.GetAt(i);
            if (!seg || !seg->m_selected || seg->m_kind == SEG_IMAGE)
                continue;
            m_pDocument->RemoveSegAt(i);
            seg->InvalidateOnView(this, true);
            if (IsUndoRecording())
                m_undoStack.AppendUndoItem(new CUndoDeleteSeg(seg, i));
            else
                delete seg;
        }
    }
    m_undoStack.EndUndoStep();
    m_segTracker.Recalc(nullptr);
    Invalidate(false);
    return added;
}
