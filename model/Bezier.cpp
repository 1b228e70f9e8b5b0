/*
 * Evaluates, splits, measures, hit-tests and clips cubic curves. Length, distance and hit searches
 * walk rows of the shared weight table, so their precision follows its current N, while PointAt
 * and the splitting methods compute from t directly. NearestPoint finds a chord close to the point
 * and hands a small parameter window to RefineNearest. ClipToRect gathers edge crossings from
 * FindCurveCrossings in a sorted list and cuts the curve between neighbours with SubSegment. Both
 * refresh the control box first, so callers need not do so after moving points.
 */
#include "model/Bezier.h"

#include <algorithm>
#include <cmath>

#include "model/Helpers.h"
#include "platform/DeviceContext.h"

constinit CBezierTable g_BezierTable(CBezierTable::kMaxSteps);

namespace {

float Distance(const FloatPoint& a, const FloatPoint& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// The point of row k of the shared table.
FloatPoint RowPoint(const CBezier& s, int k)
{
    const float* w = g_BezierTable.weights[k];
    return { w[0] * s.P[0].x + w[1] * s.P[1].x + w[2] * s.P[2].x + w[3] * s.P[3].x,
        w[0] * s.P[0].y + w[1] * s.P[1].y + w[2] * s.P[2].y + w[3] * s.P[3].y };
}

// Turns a wanted sample count into a row step: with N 100, 20 samples give 5 and 30 give 3. Asking
// for more samples than there are rows gives 1, so a loop using it always advances.
int SampleStride(int samples)
{
    const int n = g_BezierTable.N;
    return std::max(n / std::max(samples, 1), 1);
}

} // namespace

void CBezier::CalcBounds()
{
    box = CFloatRect(P[0].x, P[0].y, P[0].x, P[0].y);
    for (int i = 1; i < 4; ++i) {
        box.left = std::min(box.left, P[i].x);
        box.right = std::max(box.right, P[i].x);
        box.top = std::min(box.top, P[i].y);
        box.bottom = std::max(box.bottom, P[i].y);
    }
}

FloatPoint& CBezier::PointAt(float t, FloatPoint& out) const
{
    const float u = 1 - t;
    const float w0 = u * u * u;
    const float w1 = 3 * t * u * u;
    const float w2 = 3 * t * t * u;
    const float w3 = t * t * t;
    out.x = w0 * P[0].x + w1 * P[1].x + w2 * P[2].x + w3 * P[3].x;
    out.y = w0 * P[0].y + w1 * P[1].y + w2 * P[2].y + w3 * P[3].y;
    return out;
}

void CBezier::DeCasteljau(float t, FloatPoint out[7]) const
{
    FloatPoint first[4], second[4];
    SplitCubic(P, t, first, second);
    for (int i = 0; i < 4; ++i)
        out[i] = first[i];
    // second[0] is the same split point as first[3], already stored in out[3], so the copy starts
    // at 1.
    for (int i = 1; i < 4; ++i)
        out[3 + i] = second[i];
}

void CBezier::Split(float t, CBezier& first, CBezier& second) const
{
    SplitCubic(P, t, first.P, second.P);
}

void CBezier::SubSegment(float t1, float t2, FloatPoint out[4]) const
{
    const float a = std::min(t1, t2);
    const float b = std::max(t1, t2);
    CBezier head, tail, piece, rest;
    Split(b, head, tail);
    // head covers 0 to b of the original but has its own parameter from 0 to 1, so a must be
    // rescaled. For 0.25 and 0.5 the head is cut at 0.5. The test on b avoids 0/0 when both
    // parameters are 0.
    head.Split(b != 0 ? a / b : 0, rest, piece);
    for (int i = 0; i < 4; ++i)
        out[i] = piece.P[i];
}

float CBezier::GetLength(int samples) const
{
    const int n = g_BezierTable.N;
    const int s = SampleStride(samples);
    float length = 0;
    FloatPoint prev = P[0];
    // Row 0 is already past P0, so the first chord starts from P0. With N 100 and a step of 5 the
    // rows lie at t 0.01, 0.06 and so on to 0.96, and the last chord to P3 closes the remainder.
    for (int k = 0; k < n; k += s) {
        const FloatPoint q = RowPoint(*this, k);
        length += Distance(q, prev);
        prev = q;
    }
    return length + Distance(P[3], prev);
}

void CBezier::PointAtDistance(FloatPoint& out, float distance, float total, int samples) const
{
    if (total == 0)
        return;
    const float r = distance / total;
    // Beyond either end the nearer end is the answer: a caller placing text or marks along a
    // path must never land on the page origin.
    if (std::isnan(r)) {
        out = { 0, 0 };
        return;
    }
    if (r <= 0) {
        out = P[0];
        return;
    }
    if (r >= 1) {
        out = P[3];
        return;
    }
    const int n = g_BezierTable.N;
    const int s = SampleStride(samples);
    FloatPoint prev = P[0];
    float acc = 0;
    for (int k = s; acc < distance && k < n; k += s) {
        const FloatPoint q = RowPoint(*this, k);
        acc += Distance(q, prev);
        prev = q;
    }
    // The answer is a sampled row without interpolation, so it can lie up to one chord past the
    // distance asked for.
    out = prev;
}

void CBezier::Draw(DeviceContext& dc) const
{
    DevicePoint pts[4];
    for (int i = 0; i < 4; ++i)
        pts[i] = { TruncateToInt(P[i].x), TruncateToInt(P[i].y) };
    dc.PolyBezier(pts, 4);
}

// The search stops at the first chord, in curve order, that passes within the tolerance; a later
// part of the curve that comes closer is not considered.
float CBezier::NearestPoint(FloatPoint& p, float tolerance)
{
    CalcBounds();
    if (!PointInFloatRect(p.x, p.y, box.left - tolerance, box.top - tolerance, box.right + tolerance,
            box.bottom + tolerance))
        return -1;
    const int n = g_BezierTable.N;
    const int s = std::max(n >= 20 ? n / 20 : n, 1);
    const float step = static_cast<float>(s) / n;
    FloatPoint prev = P[0];
    float res = -1;
    int k = s;
    // Row n is included because it lies just past P3. With N 100 the last chord runs from t 0.96
    // to 1.01; stopping earlier would leave the tail of the curve without a hit.
    for (; k <= n; k += s) {
        const FloatPoint q = RowPoint(*this, k);
        if (q.x != prev.x || q.y != prev.y) {
            res = HitLineSegment(prev.x, prev.y, q.x, q.y, p, tolerance);
            if (res >= 0)
                break;
        }
        prev = q;
    }
    if (res < 0)
        return -1;
    // res is the fraction along the chord that was hit. With N 100, a hit at k 10 and res 0.4
    // gives 0.10 - 0.6 * 0.05 = 0.07, and the window searched is 0.02 to 0.12. HitLineSegment has
    // moved p onto the chord by now, so the refinement measures from there.
    const float est = static_cast<float>(k) / n - (1 - res) * step;
    const float t = RefineNearest(p.x, p.y, est - 0.05f, est + 0.05f);
    PointAt(t, p);
    return t;
}

float CBezier::RefineNearest(float x, float y, float lo, float hi) const
{
    auto squared = [&](float t) {
        FloatPoint q;
        PointAt(t, q);
        const float dx = q.x - x, dy = q.y - y;
        return dx * dx + dy * dy;
    };
    // Compared as floats: distances below one unit (millimetres) must not tie.
    while (true) {
        const float m = (lo + hi) / 2;
        // Written as a negation so that a NaN bound also ends the loop. The 0.1 window from
        // NearestPoint is halved four times, to 0.00625, before the middle is returned.
        if (!(hi - lo >= 0.01f))
            return m;
        const float da = squared(lo), dm = squared(m), db = squared(hi);
        if (da < dm)
            hi = m;
        else if (db < dm)
            lo = m;
        else if (da < db)
            hi = m;
        else
            lo = m;
    }
}

int CBezier::ClipToRect(float x1, float y1, float x2, float y2, std::vector<FloatPoint>& out)
{
    CalcBounds();
    if (!IntersectRects(nullptr, box.left, box.top, box.right, box.bottom, x1, y1, x2, y2))
        return 0;
    // 0, 1 and room for every crossing: three per edge line, four lines.
    constexpr int kSlots = 2 + 4 * kMaxCurveCrossings;
    float list[kSlots];
    list[0] = 0;
    list[1] = 1;
    // 10 lies above any usable parameter, so free slots stay behind the 1 while crossings are
    // inserted before it.
    for (int i = 2; i < kSlots; ++i)
        list[i] = 10;
    struct Edge {
        float a, b, c;
        bool inside;
    } edges[4] = {
        { 1, 0, x1, x1 > box.left && x1 < box.right },
        { 1, 0, x2, x2 > box.left && x2 < box.right },
        { 0, 1, y1, y1 > box.top && y1 < box.bottom },
        { 0, 1, y2, y2 > box.top && y2 < box.bottom },
    };
    for (const Edge& e : edges) {
        // The curve stays inside the box of its control points, so an edge line outside that box
        // cannot be crossed and the costly search is skipped.
        if (!e.inside)
            continue;
        float crossings[4] = { 1, 1, 1, 1 };
        FindCurveCrossings(e.a, e.b, e.c, *this, crossings);
        for (float t : crossings) {
            if (!(t > 0 && t < 1))
                break;
            InsertSortedParameter(list, t, kSlots);
        }
    }
    for (int i = 0; i + 1 < kSlots && list[i] >= 0 && list[i] < 1; ++i) {
        // Two edges crossed at one parameter (a corner) leave an empty piece: nothing to write.
        if (!(list[i + 1] > list[i]))
            continue;
        FloatPoint mid;
        PointAt((list[i] + list[i + 1]) / 2, mid);
        // Between neighbouring crossings the curve does not change sides, so one middle point
        // decides for the whole piece. Crossings at 0.3 and 0.6 give pieces tested at 0.15, 0.45
        // and 0.8.
        if (!PointInFloatRect(mid.x, mid.y, x1, y1, x2, y2))
            continue;
        FloatPoint piece[4];
        SubSegment(list[i], list[i + 1], piece);
        out.insert(out.end(), piece, piece + 4);
    }
    // The terminator is written even when no piece was kept, so a return of 1 does not promise any
    // points before it.
    out.push_back({ kClipTerminator, kClipTerminator });
    return 1;
}

// Projecting the control points on (a, b) turns the problem into the roots of one cubic in t. The
// range is walked in steps of 0.0001, and a change of sign within a step is narrowed by bisection.
int FindCurveCrossings(float a, float b, float c, const CBezier& segment, float out[4])
{
    float p[4];
    for (int i = 0; i < 4; ++i)
        p[i] = a * segment.P[i].x + b * segment.P[i].y;
    const float A = 3 * (p[1] - p[2]) + p[3] - p[0];
    const float B = 3 * (p[0] - 2 * p[1] + p[2]);
    const float C = -3 * (p[0] - p[1]);
    const float D = p[0] - c;
    auto f = [&](double t) { return ((A * t + B) * t + C) * t + D; };

    int found = 0;
    auto record = [&](double t) {
        if (found < kMaxCurveCrossings)
            out[found++] = static_cast<float>(t);
    };
    double ta = 0;
    double fa = f(0);
    while (true) {
        const double tb = ta + 0.0001;
        const double fb = f(tb);
        if (fa * fb < 0) {
            double lo = ta, flo = fa, hi = tb;
            while (true) {
                const double tm = (lo + hi) / 2;
                const double fm = f(tm);
                if (std::fabs(fm) < 1e-7 || std::fabs(hi - tm) <= 1e-7) {
                    record(tm);
                    break;
                }
                if (flo * fm >= 0) {
                    lo = tm;
                    flo = fm;
                } else {
                    hi = tm;
                }
            }
        } else if (fb == 0 && fa != 0) {
            // The curve meets the line exactly at a step point: a crossing all the same.
            record(tb);
        }
        if (tb >= 1)
            break;
        ta = tb;
        fa = fb;
    }
    return found;
}

// Inserting 0.5 into 0, 1, 10, 10 gives 0, 0.5, 1, 10. An equal value is stored again beside the
// first, and a value above every element is dropped.
void InsertSortedParameter(float* array, float value, int n)
{
    int i = 0;
    while (i < n && array[i] < value)
        ++i;
    if (i >= n)
        return;
    // Moving from the back keeps each element from being overwritten before it has been copied.
    for (int j = n - 1; j > i; --j)
        array[j] = array[j - 1];
    array[i] = value;
}

float HitLineSegment(float x1, float y1, float x2, float y2, FloatPoint& p, double tolerance)
{
    const double tol = tolerance;
    if (p.x < std::min(x1, x2) - tol || p.x > std::max(x1, x2) + tol || p.y < std::min(y1, y2) - tol
        || p.y > std::max(y1, y2) + tol)
        return -1;
    if (x1 == x2 && y1 == y2) {
        // A segment of no length: a hit on its one point, instead of the 0/0 of the fraction.
        if (!(GetDistance(x1, y1, p.x, p.y) < tol))
            return -1;
        p = { x1, y1 };
        return 0;
    }
    if (!(PointLineDistance(x1, y1, x2, y2, p.x, p.y) < tol))
        return -1;
    if (y1 == y2)
        p.y = y1;
    if (x1 == x2)
        p.x = x1;
    // For a slanted segment this is measured before p is moved onto the line; for a level or
    // upright one p is already there. For (0, 0) to (10, 0), p (4, 0.5) and tolerance 1, p becomes
    // (4, 0) and the result is 0.4. A point just past the second end gives slightly more than 1.
    const float r = GetDistance(x1, y1, p.x, p.y);
    if (x1 != x2 && y1 != y2) {
        const float k = (y2 - y1) / (x2 - x1);
        // A flat line keeps x and derives y, a steep one the reverse, so the correction is never
        // multiplied by a slope above 1.
        if (std::fabs(k) <= 1)
            p.y = (p.x - x1) * k + y1;
        else
            p.x = (p.y - y1) / k + x1;
    }
    const float dx = x1 - x2, dy = y1 - y2;
    return static_cast<float>(r / std::sqrt(dx * dx + dy * dy));
}
