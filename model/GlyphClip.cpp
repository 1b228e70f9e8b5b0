#include "model/GlyphClip.h"

#include <algorithm>
#include <vector>

#include "model/Bezier.h"
#include "model/GlyphSeg.h"
#include "model/Helpers.h"

namespace {

struct ClipRect {
    float left, top, right, bottom;
    bool Contains(float x, float y) const { return PointInFloatRect(x, y, left, top, right, bottom); }
    bool Contains(const OutlinePoint& p) const { return Contains(p.x, p.y); }
};

// The crossing of the segment a-b with the rectangle's edge that p (an end of it) lies beyond:
// the edges are tried left, right, top, bottom, each only when p lies beyond it.
bool EdgeCrossing(
    const OutlinePoint& p, const OutlinePoint& a, const OutlinePoint& b, const ClipRect& r, OutlinePoint& out)
{
    if (p.x < r.left && a.x != b.x) {
        const float y = (a.y - b.y) * (r.left - b.x) / (a.x - b.x) + b.y;
        if (r.top <= y && y <= r.bottom) {
            out.x = r.left;
            out.y = y;
            return true;
        }
    }
    if (p.x > r.right && a.x != b.x) {
        const float y = (a.y - b.y) * (r.right - b.x) / (a.x - b.x) + b.y;
        if (r.top <= y && y <= r.bottom) {
            out.x = r.right;
            out.y = y;
            return true;
        }
    }
    if (p.y < r.top && a.y != b.y) {
        const float x = (a.x - b.x) * (r.top - b.y) / (a.y - b.y) + b.x;
        if (r.left <= x && x <= r.right) {
            out.x = x;
            out.y = r.top;
            return true;
        }
    }
    if (p.y > r.bottom && a.y != b.y) {
        const float x = (a.x - b.x) * (r.bottom - b.y) / (a.y - b.y) + b.x;
        if (r.left <= x && x <= r.right) {
            out.x = x;
            out.y = r.bottom;
            return true;
        }
    }
    return false;
}

// An end point of an open piece: a closing flag there would make the plotter overcut a
// contour that is no longer closed.
uint8_t OpenEndFlag(uint8_t flag)
{
    return (flag & OF_CLOSE) ? static_cast<uint8_t>((flag & ~OF_CLOSE) | OF_OPEN_END) : flag;
}

} // namespace

bool ClipSegmentToRect(OutlinePoint& a, OutlinePoint& b, float left, float top, float right, float bottom)
{
    const ClipRect r { left, top, right, bottom };
    // Both crossings come from the segment as given, before either end moves.
    OutlinePoint newA = a;
    OutlinePoint newB = b;
    if (!r.Contains(a) && !EdgeCrossing(a, a, b, r, newA))
        return false;
    if (!r.Contains(b) && !EdgeCrossing(b, a, b, r, newB))
        return false;
    a = newA;
    b = newB;
    return true;
}

std::unique_ptr<CGlyphSeg> ClipGlyphToRect(
    const CSeg* block, float left, float top, float right, float bottom)
{
    const auto* source = dynamic_cast<const CGlyphSeg*>(block);
    if (!source || source->m_kind != SEG_GLYPH || !source->Points())
        return nullptr;
    const ClipRect rect { left, top, right, bottom };
    const OutlinePoint* pts = source->Points();
    const int32_t n = std::min(source->Count(), RecordsIn(source->Handle()));

    auto result = std::make_unique<CGlyphSeg>();
    bool prevInside = false;
    // The piece being written is a whole contour (it began at the contour's own start and has
    // not left the rectangle); only such a piece may keep a closing flag.
    bool wholeContour = false;
    OutlinePoint pen { 0, 0, 0 };
    std::vector<FloatPoint> pieces;
    for (int32_t i = 0; i < n && pts[i].flag != OF_END; ++i) {
        const OutlinePoint& r = pts[i];
        if (!IsGeometry(r.flag)) {
            result->AddPoint(r);
            continue;
        }
        if (!IsOnCurve(r.flag))
            continue;
        if (r.flag & OF_START) {
            pen = r;
            prevInside = rect.Contains(r);
            wholeContour = prevInside;
            if (prevInside)
                result->AddPoint(r);
            continue;
        }
        const bool inside = rect.Contains(r);
        if (i == 0 || (pts[i - 1].flag & OF_ONCURVE)) {
            if (prevInside && inside) {
                result->AddPoint(r.x, r.y, wholeContour ? r.flag : OpenEndFlag(r.flag));
            } else if (IntersectRects(nullptr, pen.x, pen.y, r.x, r.y, left, top, right, bottom)) {
                OutlinePoint a = pen;
                OutlinePoint b = r;
                if (ClipSegmentToRect(a, b, left, top, right, bottom)) {
                    if (!prevInside) {
                        a.flag = OF_MOVE;
                        result->AddPoint(a);
                        wholeContour = false;
                    }
                    // An exit on the edge ends the piece.
                    b.flag
                        = inside ? (wholeContour ? r.flag : OpenEndFlag(r.flag)) : uint8_t { OF_OPEN_POINT };
                    if (!inside)
                        wholeContour = false;
                    result->AddPoint(b);
                }
            }
        } else if (i >= 3) {
            const OutlinePoint& c1 = pts[i - 2];
            const OutlinePoint& c2 = pts[i - 1];
            if (prevInside && rect.Contains(c1) && rect.Contains(c2) && inside) {
                result->AddPoint(c1);
                result->AddPoint(c2);
                result->AddPoint(r.x, r.y, wholeContour ? r.flag : OpenEndFlag(r.flag));
            } else {
                CBezier curve({ pen.x, pen.y }, { c1.x, c1.y }, { c2.x, c2.y }, { r.x, r.y });
                pieces.clear();
                if (curve.ClipToRect(left, top, right, bottom, pieces)) {
                    int cycle = 1;
                    size_t k = 0;
                    // A piece that starts at the curve's start continues the current subpath.
                    if (!pieces.empty() && pieces[0].x == pen.x && pieces[0].y == pen.y) {
                        k = 1;
                        cycle = 2;
                    }
                    for (; k < pieces.size(); ++k) {
                        const FloatPoint& q = pieces[k];
                        if (q.x == kClipTerminator && q.y == kClipTerminator)
                            break;
                        uint8_t flag = OF_CONTROL;
                        if (cycle == 1) {
                            flag = OF_MOVE;
                            wholeContour = false;
                        } else if (cycle == 4) {
                            flag = OF_ONCURVE;
                        }
                        result->AddPoint(q.x, q.y, flag);
                        cycle = cycle == 4 ? 1 : cycle + 1;
                    }
                    wholeContour = wholeContour && inside;
                }
            }
        }
        pen = r;
        prevInside = inside;
    }
    result->AddEnd();
    if (result->Count() < 2)
        return nullptr;
    result->m_color = source->m_color;
    return result;
}
