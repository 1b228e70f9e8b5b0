/*
 * Builds outlines as cubic pieces, each written as two control points and an end point after an
 * opening move. The ellipse is four fixed quarter arcs; the arc walks the same kind of quarters
 * from angle to angle and cuts the first and last to fit. The smooth curve slides a small window
 * over the clicked points and writes a piece whenever the window is full. MakeSmoothCurve applies
 * that last builder to a Glyph block and swaps its points for the result.
 */
#include "model/OutlineBuilders.h"

#include <cmath>

#include "model/Bezier.h"
#include "model/DesignView.h"
#include "model/GlyphSeg.h"
#include "model/OutlinePath.h"

namespace {

constexpr float kQuarter = 1.5707963f;
constexpr float kTurn = 6.2831852f;
// Angles beyond this many turns are reduced by the remainder: adding single turns to a huge
// float changes nothing, and the loops would not end.
constexpr float kFarAngle = 64 * kTurn;

// Adds full turns while the angle is negative. An angle beyond kFarAngle either way is first
// reduced to its place in the turn.
float RaiseNonNegative(float a)
{
    // An angle of -500 leaves a remainder of about -3.63, and one added turn makes it about 2.65.
    // Positive angles within the limit pass through unchanged, even above one turn.
    if (a < -kFarAngle || a > kFarAngle) {
        double r = std::fmod(static_cast<double>(a), static_cast<double>(kTurn));
        if (r < 0)
            r += kTurn;
        a = static_cast<float>(r);
    }
    while (a < 0)
        a += kTurn;
    return a;
}

} // namespace

void LerpPair(float a, float m, float b, float& out1, float& out2, float t)
{
    out1 = t * m + (1 - t) * a;
    out2 = t * m + (1 - t) * b;
}

std::unique_ptr<COutlinePath> MakeEllipsePath(float x1, float y1, float x2, float y2)
{
    const float k = kQuarterArcHandle;
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    auto p = std::make_unique<COutlinePath>();
    p->AddPoint(x1, cy, OF_MOVE);
    // In the box 0, 0, 200, 100 the first piece leaves (0, 50) with its handles at (0, 22.35) and
    // (44.7, 0), and ends at (100, 0).
    p->AddPoint(x1, cy + k * (y1 - cy), OF_CONTROL);
    p->AddPoint(cx + k * (x1 - cx), y1, OF_CONTROL);
    p->AddPoint(cx, y1, OF_ONCURVE);
    p->AddPoint(cx + k * (x2 - cx), y1, OF_CONTROL);
    p->AddPoint(x2, cy + k * (y1 - cy), OF_CONTROL);
    p->AddPoint(x2, cy, OF_ONCURVE);
    p->AddPoint(x2, cy + k * (y2 - cy), OF_CONTROL);
    p->AddPoint(cx + k * (x2 - cx), y2, OF_CONTROL);
    p->AddPoint(cx, y2, OF_ONCURVE);
    p->AddPoint(cx + k * (x1 - cx), y2, OF_CONTROL);
    p->AddPoint(x1, cy + k * (y2 - cy), OF_CONTROL);
    p->AddPoint(x1, cy, OF_CLOSE_POINT);
    p->AddEnd();
    return p;
}

std::unique_ptr<COutlinePath> MakeArcPath(float x1, float y1, float x2, float y2, float a0, float a1)
{
    // An infinite or NaN angle has no place in a turn, and the loops below could not be relied on
    // to end with one.
    if (!std::isfinite(a0) || !std::isfinite(a1))
        return nullptr;
    const float k = kQuarterArcHandle;
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    const float rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
    // The sine is subtracted because y1 is the top edge, so a growing angle has to move towards
    // smaller y.
    const FloatPoint S { cx + static_cast<float>(std::cos(static_cast<double>(a0))) * rx,
        cy - static_cast<float>(std::sin(static_cast<double>(a0))) * ry };
    const FloatPoint E { cx + static_cast<float>(std::cos(static_cast<double>(a1))) * rx,
        cy - static_cast<float>(std::sin(static_cast<double>(a1))) * ry };

    a0 = RaiseNonNegative(a0);
    a1 = RaiseNonNegative(a1);
    // Puts the end after the start so that the arc runs counterclockwise: from 4.71 to 1.57 the
    // end becomes 7.85, half a turn on.
    while (a1 < a0)
        a1 += kTurn;
    if (a0 == a1)
        return nullptr;
    // More than one turn would only retrace the ellipse.
    if (a1 - a0 > kTurn)
        a1 = a0 + kTurn;

    // The full quarter arcs, each handle k times the half-axis from its on-curve point.
    const CBezier quarters[4] = {
        { { x2, cy }, { x2, cy - (cy - y1) * k }, { cx + (x2 - cx) * k, y1 }, { cx, y1 } },
        { { cx, y1 }, { cx - (cx - x1) * k, y1 }, { x1, cy + (y1 - cy) * k }, { x1, cy } },
        { { x1, cy }, { x1, cy + (y2 - cy) * k }, { cx - (cx - x1) * k, y2 }, { cx, y2 } },
        { { cx, y2 }, { cx + (x2 - cx) * k, y2 }, { x2, cy + (y2 - cy) * k }, { x2, cy } },
    };

    std::unique_ptr<COutlinePath> path;
    bool first = true;
    while (a0 < a1) {
        // The small addition puts an angle that rounding left just short of a quadrant's end into
        // the next one, in step with the test on next below. The remainder is needed because the
        // angle can pass a full turn: 7.0 gives 4, which is quarter 0 again.
        const int q = static_cast<int>((a0 + 0.00001f) / kQuarter) % 4;
        CBezier piece = quarters[q];
        float next = a0 - std::fmod(a0, kQuarter) + kQuarter;
        bool atQuadrantStart = false;
        if (std::fabs(next - a0) < 0.00001f) {
            // a0 lies at the very end of a quadrant: this piece is the whole next one.
            next = a0 + kQuarter;
            atQuadrantStart = true;
        }
        // Just the first piece can start inside a quadrant; later ones begin where the previous
        // quarter ended. A start at 0.785 gives f = 0.5, and the second half of the quarter is
        // kept.
        if (first && !atQuadrantStart) {
            const float f = std::fmod(a0, kQuarter) / kQuarter;
            if (f > 0 && f < 1) {
                CBezier head, tail;
                piece.Split(f, head, tail);
                piece = tail;
            }
        }
        if (next > a1) {
            // The share is measured from a0, not from the quadrant's start, because the front may
            // already be cut off. For an arc from 0.393 to 1.178 the first cut leaves 1.178 of
            // angle, and f2 keeps 0.785 of it, two thirds.
            const float f2 = (a1 - a0) / (next - a0);
            if (f2 != 0) {
                CBezier head, tail;
                piece.Split(f2, head, tail);
                piece = head;
            }
        }
        if (first) {
            path = std::make_unique<COutlinePath>();
            path->AddPoint(S.x, S.y, OF_MOVE);
            first = false;
        }
        path->AddPoint(piece.P[1].x, piece.P[1].y, OF_CONTROL);
        path->AddPoint(piece.P[2].x, piece.P[2].y, OF_CONTROL);
        // The last piece ends on the point computed from the angle rather than on the split's own
        // end, since cutting a cubic by the share of the angle is an approximation.
        if (next >= a1)
            path->AddPoint(E.x, E.y, OF_OPEN_POINT);
        else
            path->AddPoint(piece.P[3].x, piece.P[3].y, OF_ONCURVE);
        a0 = next;
    }
    if (path)
        path->AddEnd();
    return path;
}

std::unique_ptr<COutlinePath> MakeSmoothCurvePath(const OutlinePoint* points, int32_t count)
{
    auto curve = std::make_unique<COutlinePath>();
    OutlinePoint W[4] = {};
    int w = 0;
    FloatPoint start { 0, 0 };
    // Cubic controls of the quadratic piece from a through b towards c.
    auto addPiece
        = [&curve](const OutlinePoint& a, const OutlinePoint& b, const OutlinePoint& c, uint8_t endFlag) {
              // For a = 0, b = 9 and c = 12 the controls are 6 and 10: two thirds of the way to b,
              // then one third of the way from b to c.
              curve->AddPoint(a.x + (2.0f / 3) * (b.x - a.x), a.y + (2.0f / 3) * (b.y - a.y), OF_CONTROL);
              curve->AddPoint(b.x + (c.x - b.x) / 3, b.y + (c.y - b.y) / 3, OF_CONTROL);
              curve->AddPoint(c.x, c.y, endFlag);
          };
    for (int32_t i = 0; points && i < count && points[i].flag != OF_END; ++i) {
        const OutlinePoint& r = points[i];
        if (!IsGeometry(r.flag))
            continue;
        // W holds the points not yet drawn and w counts them, up to 3 here. A move leaves one
        // point and the next click makes two, so the first piece waits for the third.
        W[w] = r;
        if (w < 3)
            ++w;
        if (!(r.flag & (OF_OPEN_END | OF_CLOSE))) {
            if (r.flag & OF_START) {
                curve->AddPoint(r.x, r.y, OF_MOVE);
                start = { r.x, r.y };
                W[1] = W[2] = r;
            } else if (w == 3) {
                // The half-way point becomes the next piece's start and the newest point its
                // middle, which keeps the direction unbroken at the joint. Open clicks at x 0, 10,
                // 20 and 30 give a piece from 0 to 15 and one from 15 to 30.
                const OutlinePoint m { (W[1].x + W[2].x) / 2, (W[1].y + W[2].y) / 2, OF_ONCURVE };
                addPiece(W[0], W[1], m, OF_ONCURVE);
                W[0] = m;
                W[1] = W[2] = r;
                w = 2;
            }
            continue;
        }
        if ((r.flag & OF_CLOSE) && (r.x != start.x || r.y != start.y)) {
            W[w] = OutlinePoint { start.x, start.y, OF_ONCURVE };
            ++w;
        }
        // A subpath of two points has no middle one, so the end is used twice and the piece
        // becomes a straight line.
        if (w == 2) {
            W[2] = W[1];
            w = 3;
        }
        // An end mark with no move before it has no curve to finish.
        if (w >= 3)
            addPiece(W[w - 3], W[w - 2], W[w - 1], OF_OPEN_POINT);
        // Empties the window so that the next subpath does not join up with this one.
        w = 0;
    }
    curve->AddEnd();
    return curve;
}

std::unique_ptr<COutlinePath> MakeSmoothCurvePath(const COutlinePath& clicked)
{
    return MakeSmoothCurvePath(clicked.Points(), clicked.Count());
}

void MakeSmoothCurve(CGlyphSeg* glyph)
{
    if (!glyph || !glyph->Points() || glyph->Count() <= 0)
        return;
    std::unique_ptr<COutlinePath> curve = MakeSmoothCurvePath(glyph->Points(), glyph->Count());
    if (!curve)
        return;
    // The repaint is asked for while the block still has its old points; after the takeover the
    // old area would no longer be known.
    if (CDesignViewServices* view = GetActiveDesignViewServices())
        glyph->InvalidateOnView(view, true);
    glyph->TakeOverPoints(*curve);
}
