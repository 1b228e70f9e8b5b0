// The radiation and circle cuts: pie wedges fanning out from a centre, or rings about it, every
// second one a piece; the dialogs that run them and the figure tools that take the centre from a
// click.
#include <algorithm>
#include <cmath>
#include <memory>

#include "app/CutFigureDlgs.h"
#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "model/CircleSeg.h"
#include "model/GlyphSeg.h"
#include "model/Helpers.h"
#include "platform/CommandRouter.h"
#include "platform/Profile.h"
#include "resources/CommandIds.h"

namespace {

// Builds the outlines for two kinds of cut, pie slices about a centre and concentric rings, each
// returned as one glyph. The builders take the distance to the farthest box corner as their reach,
// walk up to it or round the angle range by equal parts or by a list of sizes, and add every
// second part. CUT_FIGURE_GAPS swaps which parts are added, so a call with it and one without it
// divide the same area between them. The view methods feed the builders from the profile and the
// first selected block.
constexpr double kPi = 3.1415926;

// No point of a box lies farther from a given centre than one of its corners, so a circle of this
// radius covers the box even when the centre is outside it. A 30 by 40 box seen from its own
// corner gives 50.
double FarthestCorner(const CFloatRect& box, float cx, float cy)
{
    double far = 0;
    for (float x : { box.left, box.right })
        for (float y : { box.top, box.bottom })
            far = std::max(far, static_cast<double>(GetDistance(cx, cy, x, y)));
    return far;
}

// An empty figure becomes null, which CutWithFigures skips as a pass with nothing to cut.
std::unique_ptr<CGlyphSeg> Finish(std::unique_ptr<CGlyphSeg> figure)
{
    if (!figure->Points() || figure->Count() == 0)
        return nullptr;
    figure->m_stateFlags = 0x100;
    return figure;
}

// Takes degrees and converts them to the radians MakePieGlyph is given. The square about the
// centre keeps the arc circular, and a slice that comes back null adds nothing.
void AddWedge(CGlyphSeg& figure, float cx, float cy, double radius, double from, double to)
{
    const auto r = static_cast<float>(radius);
    std::unique_ptr<CGlyphSeg> slice = MakePieGlyph(cx - r, cy - r, cx + r, cy + r,
        static_cast<float>(from * kPi / 180), static_cast<float>(to * kPi / 180));
    if (slice)
        figure.AppendOutline(*slice);
}

void AddRing(CGlyphSeg& figure, float cx, float cy, double inner, double outer)
{
    const auto ro = static_cast<float>(outer);
    if (std::unique_ptr<CGlyphSeg> circle = MakeEllipseGlyph(cx - ro, cy - ro, cx + ro, cy + ro))
        figure.AppendOutline(*circle);
    // The innermost ring starts at exactly 0 and is a full disc, so it gets no second circle.
    if (inner != 0) {
        const auto ri = static_cast<float>(inner);
        if (std::unique_ptr<CGlyphSeg> hole = MakeEllipseGlyph(cx - ri, cy - ri, cx + ri, cy + ri))
            figure.AppendOutline(*hole);
    }
}

// Whether a list walk that did not advance should stop: past its last entry a list repeats one
// step, so two entries in a row that do not advance never will.
bool Stalled(bool advanced, int k, int fields, int& stalls)
{
    // A zero entry inside the list is no stall, since a later entry may still advance. With three
    // fields, only steps 4 and 5 both standing still end the walk.
    if (advanced || k <= fields) {
        stalls = 0;
        return false;
    }
    return ++stalls >= 2;
}

} // namespace

// Choices 0 to 8 run row by row from the top-left corner, each with the angles in degrees that
// face into the box. The left-middle range is 270 to 450 rather than 270 to 90, because the wedge
// builders need start below end. Any other choice leaves cx and cy untouched and sets both angles
// to -1.
bool CutFigureCentre(const CFloatRect& box, int choice, float& cx, float& cy, double& start, double& end)
{
    static const struct {
        float fx, fy; // the centre as fractions of the box from its top-left corner
        double start, end;
    } kChoices[] = {
        { 0, 0, 270, 360 },
        { 0.5f, 0, 180, 360 },
        { 1, 0, 180, 270 },
        { 0, 0.5f, 270, 450 },
        { 0.5f, 0.5f, 0, 360 },
        { 1, 0.5f, 90, 270 },
        { 0, 1, 0, 90 },
        { 0.5f, 1, 0, 180 },
        { 1, 1, 90, 180 },
    };
    if (choice < 0 || choice >= 9) {
        start = end = -1;
        return false;
    }
    const auto& c = kChoices[choice];
    cx = c.fx == 0.5f ? (box.left + box.right) / 2 : c.fx == 0 ? box.left : box.right;
    cy = c.fy == 0.5f ? (box.top + box.bottom) / 2 : c.fy == 0 ? box.top : box.bottom;
    start = c.start;
    end = c.end;
    return true;
}

// With 0 to 360 and n = 8 the step is 45: counted from the start, the pieces begin at 0, 90, 180
// and 270 and the gaps at 45, 135, 225 and 315. Without CUT_FIGURE_FROM_START the count runs down
// from end, so the first piece is 315 to 360. A start above end yields null, as no wedge passes
// the bounds test.
std::unique_ptr<CGlyphSeg> MakeRadiationWedges(
    const CFloatRect& box, float cx, float cy, double start, double end, int n, int flags)
{
    if (n < 1)
        return nullptr;
    // The extra 2 percent carries the arc past the farthest corner.
    const double radius = 1.02 * FarthestCorner(box, cx, cy);
    const double step = std::fabs(end - start) / n;
    const int odd = (flags & CUT_FIGURE_GAPS) ? 0 : 1;
    auto figure = std::make_unique<CGlyphSeg>();
    if (step > 0) {
        for (int i = 1; i <= n; ++i) {
            if (i % 2 != odd)
                continue;
            if (flags & CUT_FIGURE_FROM_START) {
                const double low = start + (i - 1) * step;
                if (low < end)
                    AddWedge(*figure, cx, cy, radius, low, low + step);
            } else {
                const double high = end - (i - 1) * step;
                if (high > start)
                    AddWedge(*figure, cx, cy, radius, high - step, high);
            }
        }
    }
    return Finish(std::move(figure));
}

std::unique_ptr<CGlyphSeg> MakeRadiationWedgesFromList(
    const CFloatRect& box, float cx, float cy, double start, double end, const std::string& angles, int flags)
{
    const double radius = 1.02 * FarthestCorner(box, cx, cy);
    const int odd = (flags & CUT_FIGURE_GAPS) ? 0 : 1;
    const bool up = (flags & CUT_FIGURE_FROM_START) != 0;
    const int fields = CountFields(angles, ',');
    auto figure = std::make_unique<CGlyphSeg>();
    double a = up ? start : end;
    int stalls = 0;
    for (int i = 1; up ? a < end : a > start; ++i) {
        const double w = std::fabs(ParsePositionList(angles, i));
        // A zero entry draws nothing but still uses up its turn, so the pieces and gaps after it
        // keep their places. The last wedge is not clipped: one of 20 degrees starting at 80 in a
        // range ending at 90 runs to 100.
        if (w > 0 && i % 2 == odd)
            AddWedge(*figure, cx, cy, radius, up ? a : a - w, up ? a + w : a);
        const double next = up ? a + w : a - w;
        if (Stalled(next != a, i, fields, stalls))
            break;
        a = next;
    }
    return Finish(std::move(figure));
}

std::unique_ptr<CGlyphSeg> MakeCircleCutRings(const CFloatRect& box, float cx, float cy, int n, int flags)
{
    if (n < 1)
        return nullptr;
    const double most = FarthestCorner(box, cx, cy);
    double step = most / n;
    // A zero reach leaves no ring to lay, and the loop below then ends at once with a null result.
    if (!(step > 0))
        step = 0.05;
    const int odd = (flags & CUT_FIGURE_GAPS) ? 0 : 1;
    auto figure = std::make_unique<CGlyphSeg>();
    // With a reach of 100 and n = 4 the pieces are 0 to 25 and 50 to 75, the gaps 25 to 50 and 75
    // to 100.
    for (int i = 1; (i - 1) * step < most; ++i)
        if (i % 2 == odd)
            AddRing(*figure, cx, cy, (i - 1) * step, i * step);
    return Finish(std::move(figure));
}

std::unique_ptr<CGlyphSeg> MakeCircleCutRingsFromList(
    const CFloatRect& box, float cx, float cy, const std::string& widths, int flags)
{
    const double most = FarthestCorner(box, cx, cy);
    const int odd = (flags & CUT_FIGURE_GAPS) ? 0 : 1;
    const int fields = CountFields(widths, ',');
    auto figure = std::make_unique<CGlyphSeg>();
    double p = 0;
    int stalls = 0;
    for (int i = 1; p < most; ++i) {
        double w = std::fabs(ParsePositionList(widths, i));
        // Unlike a zero angle in the wedge list, a zero width still lays a thin ring and moves the
        // walk on.
        if (!(w > 0))
            w = 0.05;
        const double next = p + w;
        if (i % 2 == odd)
            AddRing(*figure, cx, cy, p, next);
        // A width too small to move a large radius on in floats.
        if (Stalled(next != p, i, fields, stalls))
            break;
        p = next;
    }
    return Finish(std::move(figure));
}

void CQUORVINXView::BuildRoundCutCommands()
{
    for (int id : { ID_TOOL_RADIATION_CUT, ID_TOOL_CIRCLE_CUT })
        OnCommand(
            id,
            [this](int command) {
                // Both commands share this handler, so the id that arrives decides which of the
                // two cuts the dialog runs.
                CRoundCutDlg dialog(this, command == ID_TOOL_RADIATION_CUT);
                dialog.DoModal();
            },
            [this](CCmdUI& ui) { OnUpdateCutTool(&ui); });
}

// The clicked point is the centre, and only the first selected block's box is covered, not the
// whole selection. A nonzero figure asks for the gaps. The caller owns the returned glyph, which
// is null when nothing is selected or no wedge was made.
CSeg* CQUORVINXView::RadiationCutFigure(float x, float y, int figure)
{
    m_segTracker.Recalc(nullptr);
    // Without a selected block there is no box to cover.
    const CSeg* first = m_segTracker.m_selectedCount > 0 ? m_segTracker.GetFirstSelected(255) : nullptr;
    if (!first)
        return nullptr;
    const CFloatRect& b = first->m_box;
    int flags = figure ? CUT_FIGURE_GAPS : 0;
    if (g_Profile.GetInt("RadiationCut", "ThrowBack", 1) != 0)
        flags |= CUT_FIGURE_FROM_START;
    float start = 0, end = 0;
    GetRectAngleRange(b.left, b.top, b.right, b.bottom, x, y, start, end);
    if (g_Profile.GetInt("RadiationCut", "BisectrixCut", 1) != 0)
        return MakeRadiationWedges(
            b, x, y, start, end, g_Profile.GetInt("RadiationCut", "CutParts", 8), flags)
            .release();
    return MakeRadiationWedgesFromList(
        b, x, y, start, end, g_Profile.GetString("RadiationCut", "CutAngle", ""), flags)
        .release();
}

// Works like RadiationCutFigure, but rings are counted outwards from the centre, so there is no
// direction flag to read.
CSeg* CQUORVINXView::CircleCutFigure(float x, float y, int figure)
{
    m_segTracker.Recalc(nullptr);
    const CSeg* first = m_segTracker.m_selectedCount > 0 ? m_segTracker.GetFirstSelected(255) : nullptr;
    if (!first)
        return nullptr;
    const CFloatRect& b = first->m_box;
    const int flags = figure ? CUT_FIGURE_GAPS : 0;
    if (g_Profile.GetInt("CircleCut", "BisectrixCut", 1) != 0)
        return MakeCircleCutRings(b, x, y, g_Profile.GetInt("CircleCut", "CutParts", 8), flags).release();
    return MakeCircleCutRingsFromList(b, x, y, g_Profile.GetString("CircleCut", "CutDistance", ""), flags)
        .release();
}

// Null for any other tool; otherwise the caller takes ownership of the figure.
CSeg* CQUORVINXView::BuildCutPreview(int tool, float x, float y, int figure)
{
    switch (tool) {
    case ID_TOOL_RADIATION_CUT: return RadiationCutFigure(x, y, figure);
    case ID_TOOL_CIRCLE_CUT: return CircleCutFigure(x, y, figure);
    default: return nullptr;
    }
}
