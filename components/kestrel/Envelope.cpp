/*
 * Bends glyph outlines by mapping a source box, taken as the unit square, onto a shape set by an
 * envelope's handles. The handles give four edge curves, and a point goes through a patch blended
 * between those edges or, for the perspective type with suitable corners, through a projective
 * map. MapGlyphs sends each segment through CurveMapper, which fits cubics to the image and halves
 * them until they are close enough, drawing on one node budget for the whole call. The remaining
 * functions supply starting handles, draw a small preview of a type and store an envelope as
 * checksummed bytes. Corners go top left, top right, bottom right, bottom left throughout, with
 * any further handles after them.
 */
#include "components/kestrel/Envelope.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace kestrel {

namespace {

using Cubic = std::array<Pt, 4>;

Pt operator+(Pt a, Pt b)
{
    return { a.x + b.x, a.y + b.y };
}
Pt operator-(Pt a, Pt b)
{
    return { a.x - b.x, a.y - b.y };
}
Pt operator*(double k, Pt a)
{
    return { k * a.x, k * a.y };
}
Pt Mid(Pt a, Pt b)
{
    return { (a.x + b.x) / 2, (a.y + b.y) / 2 };
}
Pt Lerp(Pt a, Pt b, double t)
{
    return a + t * (b - a);
}
// Handles are stored as 32-bit floats, so rounding them up front makes a written and reread
// envelope give the same handles back.
Pt AsFloat(Pt p)
{
    return { static_cast<float>(p.x), static_cast<float>(p.y) };
}

// Controls at the thirds make the cubic run at even speed, so Eval at t equals Lerp(a, b, t). With
// four such edges on a rectangle the patch leaves points where they were.
Cubic Line(Pt a, Pt b)
{
    return { a, Lerp(a, b, 1.0 / 3), Lerp(a, b, 2.0 / 3), b };
}
// The quadratic through a, the point m at its middle, and b, as a cubic.
Cubic Through(Pt a, Pt m, Pt b)
{
    // A quadratic passes (a + 2c + b) / 4 at its middle, and solving that for m gives c. With a
    // and b at height 0 and m at 1, c is 2. The next line raises the degree without changing the
    // curve.
    const Pt c = 2.0 * m - Mid(a, b);
    return { a, a + (2.0 / 3) * (c - a), b + (2.0 / 3) * (c - b), b };
}

// Evaluates by Bernstein weights; d, when given, receives the derivative by t, not a unit vector.
Pt Eval(const Cubic& c, double t, Pt* d = nullptr)
{
    const double s = 1 - t;
    if (d)
        *d = 3 * s * s * (c[1] - c[0]) + 6 * s * t * (c[2] - c[1]) + 3 * t * t * (c[3] - c[2]);
    const double w0 = s * s * s, w1 = 3 * s * s * t, w2 = 3 * s * t * t, w3 = t * t * t;
    return { w0 * c[0].x + w1 * c[1].x + w2 * c[2].x + w3 * c[3].x,
        w0 * c[0].y + w1 * c[1].y + w2 * c[2].y + w3 * c[3].y };
}

// The wave's handle sits on the top edge at a quarter of its length; the bend of both thirds'
// controls moves it by this share of their offset.
constexpr double kWaveShare = 0.28125;

struct Edges {
    Cubic top, right, bottom, left; // top and bottom run left to right, the sides top to bottom
};

// Needs the full handle count for the type, since h[4] to h[7] are read unchecked. Types without a
// case keep four straight edges.
Edges EdgesOf(const Envelope& env)
{
    const std::vector<Pt>& h = env.handles;
    const Pt p00 = h[0], p10 = h[1], p11 = h[2], p01 = h[3];
    Edges e { Line(p00, p10), Line(p10, p11), Line(p01, p11), Line(p00, p01) };
    switch (env.type) {
    case kArchUp:
    case kArchDown:
    case kBulge:
    case kPinch: {
        const Pt d = h[4] - Mid(p00, p10);
        // Arches shift the bottom edge along with the top; the other two mirror it. If the top
        // middle of a bulge rises by 10, the bottom middle drops by 10.
        const double bottomSign = (env.type == kArchUp || env.type == kArchDown) ? 1 : -1;
        e.top = Through(p00, h[4], p10);
        e.bottom = Through(p01, Mid(p01, p11) + bottomSign * d, p11);
        break;
    }
    case kWave: {
        // Dividing by the share turns the handle's distance from the straight edge into the
        // control offset, so the curved edge passes exactly through the handle. The bottom edge
        // takes the same offset and runs parallel in shape.
        const Pt a = (1 / kWaveShare) * (h[4] - Lerp(p00, p10, 0.25));
        e.top = { p00, Lerp(p00, p10, 1.0 / 3) + a, Lerp(p00, p10, 2.0 / 3) - a, p10 };
        e.bottom = { p01, Lerp(p01, p11, 1.0 / 3) + a, Lerp(p01, p11, 2.0 / 3) - a, p11 };
        break;
    }
    case kFree:
        // The middle handles come in the order top, right, bottom, left, which NeutralHandles must
        // match.
        e.top = Through(p00, h[4], p10);
        e.right = Through(p10, h[5], p11);
        e.bottom = Through(p01, h[6], p11);
        e.left = Through(p00, h[7], p01);
        break;
    default: break;
    }
    return e;
}

// The perspective map of the unit square onto the corner quadrilateral; false when the corners
// make no convex quadrilateral (the patch of straight edges stands in then).
struct Projective {
    // Maps (u, v) to ((a u + b v + c) / w, (d u + e v + f) / w) with w = g u + h v + 1.
    double a, b, c, d, e, f, g, h;
};

bool ProjectiveOf(const Envelope& env, Projective& p)
{
    const std::vector<Pt>& q = env.handles;
    const double x0 = q[0].x, y0 = q[0].y, x1 = q[1].x, y1 = q[1].y;
    const double x2 = q[2].x, y2 = q[2].y, x3 = q[3].x, y3 = q[3].y;
    const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
    // Opposite sides are equal here, a parallelogram, so the map is affine and the denominator
    // stays 1.
    if (sx == 0 && sy == 0) {
        p = { x1 - x0, x3 - x0, x0, y1 - y0, y3 - y0, y0, 0, 0 };
        return true;
    }
    const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
    // Zero when the two sides meeting at the bottom right corner are parallel, which would leave g
    // and h without a solution.
    const double den = dx1 * dy2 - dx2 * dy1;
    if (den == 0)
        return false;
    // For corners (0.2, 0), (0.8, 0), (1, 1), (0, 1), den is -1, g is 0 and h is -0.4. The
    // denominator falls from 1 at the top to 0.6 at the bottom, and the square's centre lands at
    // (0.5, 0.375). p is filled in even when the final test fails, so callers must heed the
    // result.
    p.g = (sx * dy2 - dx2 * sy) / den;
    p.h = (dx1 * sy - sx * dy1) / den;
    p.a = x1 - x0 + p.g * x1;
    p.b = x3 - x0 + p.h * x3;
    p.c = x0;
    p.d = y1 - y0 + p.g * y1;
    p.e = y3 - y0 + p.h * y3;
    p.f = y0;
    // The denominator must stay positive over the square: at the corners is enough (it is linear).
    return 1 + p.g > 0 && 1 + p.h > 0 && 1 + p.g + p.h > 0;
}

// Adds the blend of top and bottom to the blend of left and right, then subtracts the bilinear
// blend of the corners, which both contain. At v = 0 the side blend and the bilinear term cancel,
// leaving exactly the top curve, so the patch meets its edges.
Pt MapCoons(const Edges& e, const std::vector<Pt>& h, double u, double v, Pt* du, Pt* dv)
{
    Pt tD, bD, lD, rD;
    const Pt t = Eval(e.top, u, &tD), b = Eval(e.bottom, u, &bD);
    const Pt l = Eval(e.left, v, &lD), r = Eval(e.right, v, &rD);
    const Pt p00 = h[0], p10 = h[1], p11 = h[2], p01 = h[3];
    const Pt bilinear = (1 - u) * (1 - v) * p00 + u * (1 - v) * p10 + (1 - u) * v * p01 + u * v * p11;
    // Partial derivatives of the sum returned below; a change to that formula must be carried into
    // both.
    if (du)
        *du = (1 - v) * tD + v * bD - l + r - ((1 - v) * (p10 - p00) + v * (p11 - p01));
    if (dv)
        *dv = b - t + (1 - u) * lD + u * rD - ((1 - u) * (p01 - p00) + u * (p11 - p10));
    return ((1 - v) * t + v * b) + ((1 - u) * l + u * r) - bilinear;
}

// One piece of the source curve (in the unit square) mapped: a cubic whose ends and end
// tangents are the image's; split in halves until samples of the image lie within the tolerance.
struct CurveMapper {
    const Envelope& env;
    Edges edges;
    bool projective = false;
    Projective proj {};
    size_t budget; // nodes still allowed
    // A reference to the caller's vector, which must outlive the mapper; Emit only appends to it.
    std::vector<Node>& out;

    Pt At(Pt s, Pt* du = nullptr, Pt* dv = nullptr) const
    {
        // The projective branch ignores the edges. Its derivatives follow from the quotient rule
        // on x / w and y / w.
        if (projective) {
            const Projective& p = proj;
            const double w = p.g * s.x + p.h * s.y + 1;
            const double x = p.a * s.x + p.b * s.y + p.c, y = p.d * s.x + p.e * s.y + p.f;
            if (du)
                *du = { (p.a * w - x * p.g) / (w * w), (p.d * w - y * p.g) / (w * w) };
            if (dv)
                *dv = { (p.b * w - x * p.h) / (w * w), (p.e * w - y * p.h) / (w * w) };
            return { x / w, y / w };
        }
        return MapCoons(edges, env.handles, s.x, s.y, du, dv);
    }

    // The image of s and its tangent along d.
    Pt Image(Pt s, Pt d, Pt& tangent) const
    {
        // Chain rule: the source direction d is carried through both partial derivatives, so its
        // length matters as well as its angle.
        Pt du, dv;
        Pt p = At(s, &du, &dv);
        tangent = d.x * du + d.y * dv;
        // The box corners land exactly on the corner handles.
        if ((s.x == 0 || s.x == 1) && (s.y == 0 || s.y == 1))
            p = env.handles[s.y == 0 ? (s.x == 0 ? 0 : 1) : (s.x == 0 ? 3 : 2)];
        return p;
    }

    // Appends the image of s as one or more cubics, two controls and an end node each; the start
    // point must already be in out. Returns false when the budget runs out, leaving the nodes
    // appended so far.
    bool Emit(const Cubic& s, uint8_t endFlag, int depth)
    {
        Pt d0, d3;
        const Pt f0 = Image(s[0], 3.0 * (s[1] - s[0]), d0);
        const Pt f3 = Image(s[3], 3.0 * (s[3] - s[2]), d3);
        // A cubic's end derivative is three times the step to its neighbouring control, hence the
        // thirds. Pieces that meet share position and tangent, so splitting adds no kinks of its
        // own.
        const Cubic fit { f0, f0 + (1.0 / 3) * d0, f3 - (1.0 / 3) * d3, f3 };
        bool close = true;
        // Compares at t = 1/8 to 7/8, at equal parameters; the ends match by construction.
        for (int k = 1; k < 8 && close; ++k) {
            const double t = k / 8.0;
            const Pt want = At(Eval(s, t));
            const Pt got = Eval(fit, t);
            close = std::hypot(want.x - got.x, want.y - got.y) <= kCurveTolerance;
        }
        // Depth 12 caps one segment at 4096 pieces. At that depth the fit is accepted even if it
        // misses the tolerance.
        if (!close && depth < 12) {
            // de Casteljau halves.
            const Pt a = Mid(s[0], s[1]), b = Mid(s[1], s[2]), c = Mid(s[2], s[3]);
            const Pt ab = Mid(a, b), bc = Mid(b, c), m = Mid(ab, bc);
            // The first half goes first to keep node order. Its end is a new plain on-curve point,
            // while endFlag travels with the second half so that its other bits stay on the
            // segment's original end.
            return Emit({ s[0], a, ab, m }, kOnCurve, depth + 1)
                && Emit({ m, bc, c, s[3] }, endFlag, depth + 1);
        }
        if (budget < 3)
            return false;
        budget -= 3;
        out.push_back({ fit[1].x, fit[1].y, 0 });
        out.push_back({ fit[2].x, fit[2].y, 0 });
        out.push_back({ f3.x, f3.y, endFlag });
        return true;
    }
};

// 32-bit FNV-1a: xor before multiply, with the product wrapping modulo 2^32. It detects accidental
// damage and is no protection against deliberate change.
uint32_t Fnv1a(const uint8_t* p, size_t n)
{
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 16777619u;
    }
    return h;
}

// Low byte first whatever the host's order: 0x01020304 becomes 04 03 02 01.
void PutU32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b.push_back(static_cast<uint8_t>(v >> (8 * k)));
}
void PutU16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutF32(std::vector<uint8_t>& b, double v)
{
    const float f = static_cast<float>(v);
    uint32_t bits;
    // Copying the bytes reads the bit pattern without breaking the aliasing rules.
    std::memcpy(&bits, &f, 4);
    PutU32(b, bits);
}
uint32_t GetU32(const uint8_t* p)
{
    // Widening before the shift keeps a high top byte from overflowing a signed int. The caller
    // must ensure four readable bytes.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t GetU16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}
float GetF32(const uint8_t* p)
{
    const uint32_t bits = GetU32(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

constexpr char kDataTag[4] = { 'K', 'E', 'N', 'V' };
constexpr uint16_t kDataVersion = 1;
// 4 + 4 for tag and length, four 2-byte fields, and four 4-byte floats for the box make 32.
constexpr size_t kDataHead = 32; // tag, length, version, type, count, spare, box
// Shared by the glyphs of one MapGlyphs call; copied non-geometry nodes are not counted.
constexpr size_t kNodeBudget = 4000000;

} // namespace

// Returns null for an unknown type, so check before using it as a string.
const char* TypeName(uint16_t type)
{
    switch (type) {
    case kArchUp: return "Arch Up";
    case kArchDown: return "Arch Down";
    case kBulge: return "Bulge";
    case kPinch: return "Pinch";
    case kWave: return "Wave";
    case kPerspective: return "Perspective";
    case kFree: return "Free Envelope";
    default: return nullptr;
    }
}

// Zero marks an unknown type, and ReadEnvelopeData relies on that to reject it. Five means the
// corners plus one shaping handle.
size_t HandleCount(uint16_t type)
{
    if (type == kPerspective)
        return 4;
    if (type == kFree)
        return 8;
    return type >= 1 && type <= kTypeCount ? 5 : 0;
}

// Handles that leave the edges straight, so the box maps onto itself up to rounding. The wave's
// handle sits at a quarter of the top edge because that is where EdgesOf measures its offset.
std::vector<Pt> NeutralHandles(uint16_t type, const Box& box)
{
    const Pt p00 { box.left, box.top }, p10 { box.right, box.top };
    const Pt p11 { box.right, box.bottom }, p01 { box.left, box.bottom };
    std::vector<Pt> h { p00, p10, p11, p01 };
    if (type == kWave)
        h.push_back(Lerp(p00, p10, 0.25));
    else if (type == kFree)
        h.insert(h.end(), { Mid(p00, p10), Mid(p10, p11), Mid(p01, p11), Mid(p00, p01) });
    else if (type != kPerspective)
        h.push_back(Mid(p00, p10));
    for (Pt& p : h)
        p = AsFloat(p);
    return h;
}

std::vector<Pt> DefaultHandles(uint16_t type, const Box& box)
{
    std::vector<Pt> h = NeutralHandles(type, box);
    const double w = box.right - box.left, ht = box.bottom - box.top;
    // With top less than bottom, subtracting from y moves up. In a box of height 26 with its top
    // at 18, Arch Up puts its handle at 11.5.
    switch (type) {
    case kArchUp: h[4].y -= 0.25 * ht; break;
    case kArchDown: h[4].y += 0.25 * ht; break;
    case kBulge: h[4].y -= 0.2 * ht; break;
    case kPinch: h[4].y += 0.2 * ht; break;
    // Scaling by the share makes the control offset itself 0.3 of the height once EdgesOf divides
    // it out again.
    case kWave: h[4].y -= kWaveShare * 0.3 * ht; break;
    case kPerspective:
        h[0].x += 0.2 * w;
        h[1].x -= 0.2 * w;
        break;
    default: break;
    }
    // Rounds again, since the offsets were added in double precision.
    for (Pt& p : h)
        p = AsFloat(p);
    return h;
}

// Takes u and v as fractions of the box, and fills du and dv when they are given. The edges are
// rebuilt on each call, so MapGlyphs keeps one mapper instead of calling this per point.
Pt MapPoint(const Envelope& env, double u, double v, Pt* du, Pt* dv)
{
    std::vector<Node> none;
    // At neither appends nodes nor spends budget, so an empty vector and zero suffice. The
    // initialisers follow the field order of CurveMapper.
    CurveMapper m { env, EdgesOf(env), false, {}, 0, none };
    m.projective = env.type == kPerspective && ProjectiveOf(env, m.proj);
    Pt p = m.At({ u, v }, du, dv);
    if ((u == 0 || u == 1) && (v == 0 || v == 1))
        p = env.handles[v == 0 ? (u == 0 ? 0 : 1) : (u == 0 ? 3 : 2)];
    return p;
}

// Appends to out without clearing it. On false the glyphs finished before the failure remain
// there, so the caller must discard them if it wants all or nothing. Straight segments also go
// through Emit, because their image may be curved.
bool MapGlyphs(const Envelope& env, const Box& source, const std::vector<Glyph>& in, std::vector<Glyph>& out)
{
    const double w = source.right - source.left, h = source.bottom - source.top;
    auto unit = [&](const Node& n) {
        // A box without width or height would divide by zero; that coordinate becomes 0 instead.
        return Pt { w != 0 ? (n.x - source.left) / w : 0, h != 0 ? (n.y - source.top) / h : 0 };
    };
    std::vector<Node> nodes;
    CurveMapper m { env, EdgesOf(env), false, {}, kNodeBudget, nodes };
    m.projective = env.type == kPerspective && ProjectiveOf(env, m.proj);
    for (const Glyph& g : in) {
        nodes.clear();
        nodes.reserve(g.nodes.size() * 3);
        Pt current;
        for (size_t i = 0; i < g.nodes.size(); ++i) {
            const Node& n = g.nodes[i];
            // Other records are copied in place, keeping their position among the outline nodes.
            if (!IsGeometry(n.flag)) {
                nodes.push_back(n);
                continue;
            }
            // Controls are not mapped on their own; the on-curve node that ends the segment reads
            // them back.
            if (!(n.flag & kOnCurve))
                continue;
            const Pt s = unit(n);
            if (n.flag & kStart) {
                Pt tangent;
                // Only the position is needed, so the direction is zero. Image rather than At
                // gives the same corner snapping as Emit, so the start joins the first segment
                // exactly.
                const Pt p = m.Image(s, { 0, 0 }, tangent);
                nodes.push_back({ p.x, p.y, n.flag });
                if (m.budget-- == 0)
                    return false;
            } else if (i >= 1 && IsGeometry(g.nodes[i - 1].flag) && !(g.nodes[i - 1].flag & kOnCurve)) {
                if (!m.Emit({ current, unit(g.nodes[i - 2]), unit(g.nodes[i - 1]), s }, n.flag, 0))
                    return false;
            } else if (!m.Emit(Line(current, s), n.flag, 0)) {
                return false;
            }
            // Kept in source space, since Emit maps its start itself.
            current = s;
        }
        Glyph mapped;
        mapped.stateFlags = g.stateFlags;
        mapped.color = g.color;
        // Copied, not moved: the mapper holds a reference to nodes, and the vector is reused for
        // the next glyph.
        mapped.nodes = nodes;
        out.push_back(std::move(mapped));
    }
    return true;
}

std::vector<uint32_t> TypePicture(uint16_t type)
{
    constexpr int kSize = 60;
    constexpr uint32_t kTransparent = 0x00FF0000, kInk = 0x00000000, kHandle = 0x00000080;
    std::vector<uint32_t> pixels(kSize * kSize, kTransparent);
    Envelope env;
    env.type = type;
    env.box = { 12, 18, 48, 44 };
    env.handles = DefaultHandles(type, env.box);
    auto plot = [&](double x, double y, uint32_t color) {
        const int px = static_cast<int>(std::lround(x)), py = static_cast<int>(std::lround(y));
        // Points outside the picture are dropped, as handles and bent edges may leave it.
        if (px >= 0 && px < kSize && py >= 0 && py < kSize)
            pixels[py * kSize + px] = color;
    };
    // The mapped grid: the edges and a few lines across.
    for (double line : { 0.0, 0.25, 0.5, 0.75, 1.0 }) {
        for (int k = 0; k <= 240; ++k) {
            const double t = k / 240.0;
            const Pt a = MapPoint(env, line, t), b = MapPoint(env, t, line);
            plot(a.x, a.y, kInk);
            // Gives five lines across the width but only three down the height.
            if (line == 0.0 || line == 0.5 || line == 1.0)
                plot(b.x, b.y, kInk);
        }
    }
    // Drawn last so that the 3 by 3 handle squares cover the grid.
    for (const Pt& p : env.handles)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                plot(p.x + dx, p.y + dy, kHandle);
    return pixels;
}

std::vector<uint8_t> WriteEnvelopeData(const Envelope& env)
{
    std::vector<uint8_t> b(kDataTag, kDataTag + 4);
    // The length counts the whole record, checksum included: five handles give 32 + 40 + 4 = 76.
    const size_t length = kDataHead + 8 * env.handles.size() + 4;
    PutU32(b, static_cast<uint32_t>(length));
    PutU16(b, kDataVersion);
    PutU16(b, env.type);
    PutU16(b, static_cast<uint16_t>(env.handles.size()));
    PutU16(b, 0);
    for (double v : { env.box.left, env.box.top, env.box.right, env.box.bottom })
        PutF32(b, v);
    for (const Pt& p : env.handles) {
        PutF32(b, p.x);
        PutF32(b, p.y);
    }
    // Must come last, as the hash covers every byte before it. It is computed before PutU32 starts
    // appending.
    PutU32(b, Fnv1a(b.data(), b.size()));
    return b;
}

// Fills env only on success; on any failure it is left as it was.
bool ReadEnvelopeData(const uint8_t* data, size_t size, Envelope& env)
{
    // The size test comes first so that the fixed header can be read within bounds.
    if (!data || size < kDataHead + 4 || std::memcmp(data, kDataTag, 4) != 0)
        return false;
    const uint32_t length = GetU32(data + 4);
    const uint16_t version = GetU16(data + 8), type = GetU16(data + 10), count = GetU16(data + 12);
    // The length must equal the one implied by the type's handle count and fit in size, which
    // bounds the reads below. Bytes after the record are allowed.
    if (version != kDataVersion || HandleCount(type) == 0 || count != HandleCount(type)
        || length != kDataHead + 8u * count + 4 || length > size)
        return false;
    if (GetU32(data + length - 4) != Fnv1a(data, length - 4))
        return false;
    Envelope read;
    read.type = type;
    float box[4];
    for (int k = 0; k < 4; ++k) {
        box[k] = GetF32(data + 16 + 4 * k);
        // A matching checksum does not rule out infinities or NaN, which would spread through the
        // mapping.
        if (!std::isfinite(box[k]))
            return false;
    }
    read.box = { box[0], box[1], box[2], box[3] };
    for (uint16_t i = 0; i < count; ++i) {
        const float x = GetF32(data + kDataHead + 8 * i), y = GetF32(data + kDataHead + 8 * i + 4);
        if (!std::isfinite(x) || !std::isfinite(y))
            return false;
        read.handles.push_back({ x, y });
    }
    env = std::move(read);
    return true;
}

} // namespace kestrel
