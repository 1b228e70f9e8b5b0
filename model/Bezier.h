#pragma once
// Cubic Bezier segments and the shared table of Bernstein weights that sampling goes through.

#include <cstdint>
#include <vector>

#include "model/Geometry.h"

class DeviceContext;

// Bernstein weights for N steps: row k holds the weights of t = (k + 1) / N, so rows 0 .. N - 1
// are the points after P0 up to P3, and row N lies just beyond the end.
class CBezierTable {
public:
    static constexpr int kMaxSteps = 100;

    constexpr explicit CBezierTable(int n = kMaxSteps) { SetSteps(n); }

    // N := n (0 taken as 1, above 100 as 100); fills rows 0 .. N; returns N.
    constexpr uint16_t SetSteps(int n)
    {
        N = static_cast<uint16_t>(n <= 0 ? 1 : (n > kMaxSteps ? kMaxSteps : n));
        const float step = static_cast<float>(1.0 / N);
        float t = 0;
        for (int k = 0; k <= N; ++k) {
            t = t + step;
            const float u = 1 - t;
            weights[k][0] = u * u * u;
            weights[k][1] = 3 * t * u * u;
            weights[k][2] = 3 * t * t * u;
            weights[k][3] = t * t * t;
        }
        return N;
    }
    uint16_t Steps() const { return N; }

    float weights[kMaxSteps + 1][4] = {};
    uint16_t N = 0;
};

// The one table of the program. Its N is shared state: whoever samples sets or accepts it, and
// whoever needs another N for a moment restores the old one.
extern constinit CBezierTable g_BezierTable;

// The de Casteljau halves of the cubic p at t: (P0, A, B, M) and (M, C, F, P3). Inline, for
// the flattening loops that split millions of curves.
inline void SplitCubic(const FloatPoint p[4], float t, FloatPoint first[4], FloatPoint second[4])
{
    auto lerp = [t](const FloatPoint& a, const FloatPoint& b) {
        return FloatPoint { a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t };
    };
    const FloatPoint a = lerp(p[0], p[1]);
    const FloatPoint e = lerp(p[1], p[2]);
    const FloatPoint f = lerp(p[2], p[3]);
    const FloatPoint b = lerp(a, e);
    const FloatPoint c = lerp(e, f);
    const FloatPoint m = lerp(b, c);
    first[0] = p[0];
    first[1] = a;
    first[2] = b;
    first[3] = m;
    second[0] = m;
    second[1] = c;
    second[2] = f;
    second[3] = p[3];
}

class CBezier {
public:
    FloatPoint P[4]; // P0, P1, P2, P3
    CFloatRect box; // filled by CalcBounds

    CBezier()
        : P {}
    {
    }
    CBezier(FloatPoint p0, FloatPoint p1, FloatPoint p2, FloatPoint p3)
        : P { p0, p1, p2, p3 }
    {
    }

    // box := the bounding box of the four control points (not of the curve).
    void CalcBounds();
    // The point at parameter t, from the weights directly; t outside [0, 1] extrapolates.
    FloatPoint& PointAt(float t, FloatPoint& out) const;
    FloatPoint PointAt(float t) const
    {
        FloatPoint p;
        return PointAt(t, p);
    }
    // The de Casteljau points at t: P0, A, B, M, C, F, P3.
    void DeCasteljau(float t, FloatPoint out[7]) const;
    // The halves (P0, A, B, M) and (M, C, F, P3); their boxes are not touched.
    void Split(float t, CBezier& first, CBezier& second) const;
    // The piece between the two parameters.
    void SubSegment(float t1, float t2, FloatPoint out[4]) const;
    // Approximate arc length from the table's rows; samples must be positive.
    float GetLength(int samples) const;
    // The first sampled point at which the summed chords reach the distance. A distance outside
    // [0, total] gives the nearer end; with a total of 0 the output is left as it was.
    void PointAtDistance(FloatPoint& out, float distance, float total, int samples) const;
    // Strokes the segment (device coordinates, truncated).
    void Draw(DeviceContext& dc) const;
    // The parameter of the curve point nearest to p within the tolerance, p moved onto the curve;
    // -1 for a miss (p may have moved).
    float NearestPoint(FloatPoint& p, float tolerance);
    // Bisection towards the parameter nearest to (x, y) in [lo, hi].
    float RefineNearest(float x, float y, float lo, float hi) const;
    // Appends the pieces of the segment inside the rectangle, four points each, then the
    // terminator (-99999, -99999); returns 1. Returns 0 and appends nothing when the control
    // box misses the rectangle.
    int ClipToRect(float x1, float y1, float x2, float y2, std::vector<FloatPoint>& out);
};

// End marker of ClipToRect's output.
constexpr float kClipTerminator = -99999.0f;
// Crossings FindCurveCrossings can report: a cubic meets a line at most three times.
constexpr int kMaxCurveCrossings = 3;

// Writes the parameters where a*x(t) + b*y(t) = c, ascending, into out (at most three; out must
// hold four, set to 1.0 by the caller, and the first value outside (0, 1) ends the list).
// Returns the number written.
int FindCurveCrossings(float a, float b, float c, const CBezier& segment, float out[4]);
// Inserts value into the ascending array of n floats before the first element not below it;
// the later elements move up by one and the last falls off.
void InsertSortedParameter(float* array, float value, int n);
// Hit test of p against the segment (x1, y1)-(x2, y2): -1 for a miss, else the fraction of the
// way from the first end to p, with p moved onto the line.
float HitLineSegment(float x1, float y1, float x2, float y2, FloatPoint& p, double tolerance);
