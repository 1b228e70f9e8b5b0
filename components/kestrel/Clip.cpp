// Welds, cuts and offsets of outlines on Clipper. Outlines are flattened to polygons on an
// integer grid; each Glyph block is read even-odd, as the program fills it, and the blocks of
// one operand are welded together before the operation.

#include <algorithm>
#include <cmath>
#include <cstring>

#include <clipper.hpp>

#include "components/HostLink.h"
#include "components/kestrel/Records.h"
#include "plugin/KestrelApi.h"

using namespace kestrel;
namespace cl = ClipperLib;

namespace {

// Grid steps per millimetre, and the chord tolerance of flattened curves (a fifth of the
// cutter's smallest step).
constexpr double kScale = 10000;
constexpr double kChordTolerance = 0.005;
constexpr int kMaxFlattenDepth = 16;
// Polygon points one call may make; more is refused as no result.
constexpr size_t kPointBudget = 20000000;
// Coordinates beyond this (in millimetres) are refused: Clipper's grid would overflow.
constexpr double kMaxCoordinate = 1e9;

struct Budget {
    size_t left = kPointBudget;
    bool Take()
    {
        if (left == 0)
            return false;
        --left;
        return true;
    }
};

bool Grid(double x, double y, cl::IntPoint& p)
{
    if (!(std::fabs(x) < kMaxCoordinate && std::fabs(y) < kMaxCoordinate))
        return false;
    p = { static_cast<cl::cInt>(std::llround(x * kScale)), static_cast<cl::cInt>(std::llround(y * kScale)) };
    return true;
}

bool FlattenCubic(const Pt (&c)[4], int depth, cl::Path& path, Budget& budget)
{
    // The curve lies in the hull of its controls: near enough the chord ends it.
    const double dx = c[3].x - c[0].x, dy = c[3].y - c[0].y;
    const double len2 = dx * dx + dy * dy;
    auto off = [&](const Pt& p) {
        const double len = std::hypot(dx, dy);
        if (len == 0)
            return std::hypot(p.x - c[0].x, p.y - c[0].y);
        return std::fabs((p.x - c[0].x) * dy - (p.y - c[0].y) * dx) / len;
    };
    // Within the tolerance as off() decides it. Squares settle it without a root when they
    // are clear of the boundary by far more than any rounding; near it off() decides.
    auto near = [&](const Pt& p) {
        const double cross = (p.x - c[0].x) * dy - (p.y - c[0].y) * dx;
        const double square = cross * cross, limit = kChordTolerance * kChordTolerance * len2;
        if (std::isfinite(square) && std::isfinite(limit) && limit > 1e-280) {
            if (square < limit * (1 - 1e-9))
                return true;
            if (square > limit * (1 + 1e-9))
                return false;
        }
        return off(p) <= kChordTolerance;
    };
    if (depth >= kMaxFlattenDepth || (near(c[1]) && near(c[2]))) {
        cl::IntPoint p;
        return budget.Take() && Grid(c[3].x, c[3].y, p) && (path.push_back(p), true);
    }
    auto mid = [](const Pt& a, const Pt& b) { return Pt { (a.x + b.x) / 2, (a.y + b.y) / 2 }; };
    const Pt a = mid(c[0], c[1]), b = mid(c[1], c[2]), d = mid(c[2], c[3]);
    const Pt ab = mid(a, b), bd = mid(b, d), m = mid(ab, bd);
    const Pt first[4] = { c[0], a, ab, m }, second[4] = { m, bd, d, c[3] };
    return FlattenCubic(first, depth + 1, path, budget) && FlattenCubic(second, depth + 1, path, budget);
}

// The glyph's subpaths as polygons (open ones closed by their chord), or with open given, the
// subpaths ending open as lines there.
// path is the buffer the subpaths are made in, each copied out at its size.
bool Flatten(const Glyph& glyph, cl::Paths& out, Budget& budget, cl::Path& path, cl::Paths* open = nullptr)
{
    path.clear();
    Pt current;
    bool endsOpen = false;
    auto finish = [&]() {
        if (open && endsOpen) {
            if (path.size() >= 2)
                open->emplace_back(path);
        } else if (path.size() >= 3) {
            out.emplace_back(path);
        }
        path.clear();
        endsOpen = false;
    };
    const std::vector<Node>& n = glyph.nodes;
    for (size_t i = 0; i < n.size(); ++i) {
        if (!IsOnCurve(n[i].flag))
            continue;
        const Pt p { n[i].x, n[i].y };
        const bool start = (n[i].flag & kStart) != 0;
        if (start)
            finish();
        // The subpath's last on-curve point says whether it ends open.
        endsOpen = (n[i].flag & kOpenEnd) != 0;
        if (start) {
            cl::IntPoint q;
            if (!budget.Take() || !Grid(p.x, p.y, q))
                return false;
            path.push_back(q);
        } else if (i >= 2 && IsGeometry(n[i - 1].flag) && !(n[i - 1].flag & kOnCurve)) {
            const Pt c[4] = { current, { n[i - 2].x, n[i - 2].y }, { n[i - 1].x, n[i - 1].y }, p };
            if (!FlattenCubic(c, 0, path, budget))
                return false;
        } else {
            cl::IntPoint q;
            if (!budget.Take() || !Grid(p.x, p.y, q))
                return false;
            path.push_back(q);
        }
        current = p;
    }
    finish();
    return true;
}

bool Flatten(const Glyph& glyph, cl::Paths& out, Budget& budget, cl::Paths* open = nullptr)
{
    cl::Path path;
    return Flatten(glyph, out, budget, path, open);
}

using Wide = __int128;

// Twice the signed area of the triangle a b c: positive when c lies left of a -> b. Exact on the
// whole grid (coordinates below 10^13, products below 10^27); in 64 bits when the points lie
// within 2^31 grid steps (200 m) of each other, as nearly always.
Wide Cross(const cl::IntPoint& a, const cl::IntPoint& b, const cl::IntPoint& c)
{
    const cl::cInt ux = b.X - a.X, uy = b.Y - a.Y, vx = c.X - a.X, vy = c.Y - a.Y;
    constexpr cl::cInt kNear = cl::cInt(1) << 31;
    auto near = [](cl::cInt v) { return v > -kNear && v < kNear; };
    if (near(ux) && near(uy) && near(vx) && near(vy))
        return ux * vy - uy * vx;
    return Wide(ux) * vy - Wide(uy) * vx;
}

int Sign(Wide v)
{
    return (v > 0) - (v < 0);
}

// Whether the closed segments a b and c d share any point.
bool Meet(const cl::IntPoint& a, const cl::IntPoint& b, const cl::IntPoint& c, const cl::IntPoint& d)
{
    const int d1 = Sign(Cross(c, d, a)), d2 = Sign(Cross(c, d, b));
    const int d3 = Sign(Cross(a, b, c)), d4 = Sign(Cross(a, b, d));
    if (d1 * d2 < 0 && d3 * d4 < 0)
        return true;
    // q on the segment p r, given the three are collinear.
    auto within = [](const cl::IntPoint& p, const cl::IntPoint& q, const cl::IntPoint& r) {
        return std::min(p.X, r.X) <= q.X && q.X <= std::max(p.X, r.X) && std::min(p.Y, r.Y) <= q.Y
            && q.Y <= std::max(p.Y, r.Y);
    };
    return (d1 == 0 && within(c, a, d)) || (d2 == 0 && within(c, b, d)) || (d3 == 0 && within(a, c, b))
        || (d4 == 0 && within(a, d, b));
}

// One edge of a glyph's polygons, for the sweep below: its lower and its upper end, where it
// lies (from point index of the path to the next), and the cluster of its path.
struct Edge {
    cl::IntPoint low, high;
    uint32_t path, index, cluster;
};

// Buffers kept from glyph to glyph of one call: most glyphs are small, and a weld reads
// thousands; growing buffers anew for each would leave the heap thousands of pieces to sort.
struct Scratch {
    cl::Path path;
    cl::Paths raw;
    std::vector<Edge> sweep;
    std::vector<uint32_t> active, order, cluster, end;
    std::vector<cl::IntRect> boxes;
    std::vector<bool> hole;
};

// Sorts the glyph's contours into clusters whose boxes overlap, one way or another: only
// contours of one cluster can meet or hold each other. A line of letters made one glyph is a
// cluster a letter, so the sweep below sees one letter's edges at a time. cluster[p] is a
// number the contours of one cluster share.
void Clusters(const cl::Paths& paths, Scratch& scratch)
{
    std::vector<cl::IntRect>& boxes = scratch.boxes;
    std::vector<uint32_t>& cluster = scratch.cluster;
    std::vector<uint32_t>& order = scratch.order;
    std::vector<uint32_t>& active = scratch.active;
    const uint32_t n = static_cast<uint32_t>(paths.size());
    boxes.resize(n);
    cluster.resize(n);
    order.resize(n);
    for (uint32_t p = 0; p < n; ++p) {
        cl::IntRect& b = boxes[p];
        b = { paths[p][0].X, paths[p][0].Y, paths[p][0].X, paths[p][0].Y };
        for (const cl::IntPoint& q : paths[p]) {
            b.left = std::min(b.left, q.X);
            b.right = std::max(b.right, q.X);
            b.top = std::min(b.top, q.Y);
            b.bottom = std::max(b.bottom, q.Y);
        }
        cluster[p] = p;
        order[p] = p;
    }
    if (n == 1)
        return;
    auto root = [&](uint32_t p) {
        while (cluster[p] != p)
            p = cluster[p] = cluster[cluster[p]];
        return p;
    };
    // Boxes taken from the left; those still reaching the current one's left edge are beside it.
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return boxes[a].left < boxes[b].left; });
    active.clear();
    for (const uint32_t p : order) {
        const cl::IntRect& b = boxes[p];
        size_t kept = 0;
        for (const uint32_t other : active) {
            const cl::IntRect& o = boxes[other];
            if (o.right < b.left)
                continue;
            active[kept++] = other;
            if (o.top <= b.bottom && b.top <= o.bottom)
                cluster[root(other)] = root(p);
        }
        active.resize(kept);
        active.push_back(p);
    }
    for (uint32_t p = 0; p < n; ++p)
        cluster[p] = root(p);
}

// Reads a glyph's polygons even-odd without a Clipper pass, when that is safe: when no two edges
// meet except neighbours at their shared point (no contour crosses or touches itself or
// another). Each contour then bounds an outline or a hole by how many of the others surround it;
// wound counter-clockwise for an outline and clockwise for a hole, as Clipper leaves its results,
// the non-zero union fills exactly what the even-odd reading fills. False (the polygons as they
// were, bar repeated points) when some edges meet: the caller lets Clipper read them.
bool WindSimple(cl::Paths& paths, Scratch& scratch)
{
    std::vector<Edge>& sweep = scratch.sweep;
    std::vector<uint32_t>& active = scratch.active;
    std::vector<uint32_t>& order = scratch.order;
    std::vector<bool>& hole = scratch.hole;
    sweep.clear();
    active.clear();
    size_t edges = 0;
    for (cl::Path& path : paths) {
        // Repeated points (a closing point on the start, points closer than the grid) make no edge.
        path.erase(std::unique(path.begin(), path.end()), path.end());
        while (path.size() > 1 && path.back() == path.front())
            path.pop_back();
        if (path.size() < 3)
            return false;
        edges += path.size();
    }
    Clusters(paths, scratch);
    const std::vector<uint32_t>& cluster = scratch.cluster;
    // Cluster by cluster (each cluster's edges counted into a range of their own), upward.
    std::vector<uint32_t>& end = scratch.end;
    end.assign(paths.size(), 0);
    for (uint32_t p = 0; p < paths.size(); ++p)
        end[cluster[p]] += static_cast<uint32_t>(paths[p].size());
    for (size_t c = 1; c < end.size(); ++c)
        end[c] += end[c - 1];
    sweep.resize(edges);
    for (uint32_t p = paths.size(); p-- > 0;) {
        const cl::Path& path = paths[p];
        const uint32_t c = cluster[p];
        uint32_t at = end[c];
        for (uint32_t i = path.size(); i-- > 0;) {
            const cl::IntPoint& a = path[i];
            const cl::IntPoint& b = path[i + 1 == path.size() ? 0 : i + 1];
            Edge& e = sweep[--at];
            const bool up = a.Y <= b.Y;
            e.low = up ? a : b;
            e.high = up ? b : a;
            e.path = p;
            e.index = i;
            e.cluster = c;
        }
        end[c] = at;
    }
    // end[c] is now where cluster c begins.
    for (size_t c = 0; c < end.size(); ++c) {
        const size_t last = c + 1 < end.size() ? end[c + 1] : sweep.size();
        if (last > end[c] + 1)
            std::sort(sweep.begin() + end[c], sweep.begin() + last,
                [](const Edge& a, const Edge& b) { return a.low.Y < b.low.Y; });
    }
    // Edges whose span in y reaches the current edge's; an edge leaves once the sweep is past it.
    active.clear();
    for (uint32_t k = 0; k < sweep.size(); ++k) {
        const Edge& e = sweep[k];
        if (k > 0 && sweep[k - 1].cluster != e.cluster)
            active.clear();
        const cl::cInt left = std::min(e.low.X, e.high.X), right = std::max(e.low.X, e.high.X);
        size_t kept = 0;
        for (const uint32_t other : active) {
            const Edge& o = sweep[other];
            if (o.high.Y < e.low.Y)
                continue;
            active[kept++] = other;
            if (std::max(o.low.X, o.high.X) < left || std::min(o.low.X, o.high.X) > right)
                continue;
            if (o.path == e.path) {
                const cl::Path& path = paths[e.path];
                const size_t n = path.size();
                // Neighbours share one point; they must not run back over each other.
                const bool before = (o.index + 1) % n == e.index, after = (e.index + 1) % n == o.index;
                if (before || after) {
                    const cl::IntPoint& at = path[before ? e.index : o.index];
                    const cl::IntPoint& from = e.low == at ? e.high : e.low;
                    const cl::IntPoint& to = o.low == at ? o.high : o.low;
                    if (Cross(at, from, to) == 0
                        && Wide(from.X - at.X) * (to.X - at.X) + Wide(from.Y - at.Y) * (to.Y - at.Y) > 0)
                        return false;
                    continue;
                }
            }
            if (Meet(e.low, e.high, o.low, o.high))
                return false;
        }
        active.resize(kept);
        active.push_back(k);
    }
    // How many contours surround each one: edges of the others crossed by a ray from its first
    // point to the right (no contour touches another, so the point is never on an edge). The
    // points are taken upward, beside the edges whose span in y holds them.
    order.resize(paths.size());
    for (uint32_t p = 0; p < order.size(); ++p)
        order[p] = p;
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return cluster[a] != cluster[b] ? cluster[a] < cluster[b] : paths[a].front().Y < paths[b].front().Y;
    });
    hole.assign(paths.size(), false);
    active.clear();
    uint32_t next = 0;
    for (uint32_t p : order) {
        const cl::IntPoint& q = paths[p].front();
        if (!active.empty() && sweep[active.front()].cluster != cluster[p])
            active.clear();
        while (next < sweep.size() && sweep[next].cluster < cluster[p])
            ++next;
        while (next < sweep.size() && sweep[next].cluster == cluster[p] && sweep[next].low.Y <= q.Y)
            active.push_back(next++);
        size_t kept = 0;
        for (const uint32_t other : active) {
            const Edge& o = sweep[other];
            if (o.high.Y <= q.Y)
                continue;
            active[kept++] = other;
            // The ray crosses the edge when q lies to the left of it, taken upward.
            if (o.path != p && std::max(o.low.X, o.high.X) >= q.X && Cross(o.low, o.high, q) > 0)
                hole[p] = !hole[p];
        }
        active.resize(kept);
    }
    for (size_t p = 0; p < paths.size(); ++p) {
        const cl::Path& path = paths[p];
        Wide twiceArea = 0;
        for (size_t i = 1; i + 1 < path.size(); ++i)
            twiceArea += Cross(path[0], path[i], path[i + 1]);
        if ((twiceArea > 0) == hole[p])
            std::reverse(paths[p].begin(), paths[p].end());
    }
    return true;
}

// Each glyph of an operand read even-odd, its polygons handed to take(paths) one glyph at a time.
template <typename Take> bool EachGlyph(const std::vector<Glyph>& glyphs, Budget& budget, Take take)
{
    Scratch scratch;
    cl::Paths& raw = scratch.raw;
    for (const Glyph& g : glyphs) {
        raw.clear();
        if (!Flatten(g, raw, budget, scratch.path))
            return false;
        if (!WindSimple(raw, scratch)) {
            cl::Clipper c;
            c.AddPaths(raw, cl::ptSubject, true);
            c.Execute(cl::ctUnion, raw, cl::pftEvenOdd, cl::pftEvenOdd);
        }
        take(raw);
    }
    return true;
}

// One operand: each glyph read even-odd, then all of them together (non-zero on the oriented
// results, so overlapping glyphs add up and each glyph's holes stay holes).
bool Operand(const std::vector<Glyph>& glyphs, cl::Paths& out, Budget& budget)
{
    return EachGlyph(glyphs, budget, [&](cl::Paths& paths) {
        out.insert(out.end(), std::make_move_iterator(paths.begin()), std::make_move_iterator(paths.end()));
    });
}

// The same straight into a clipper, in the same order.
bool Operand(const std::vector<Glyph>& glyphs, cl::Clipper& clipper, cl::PolyType type, Budget& budget)
{
    return EachGlyph(glyphs, budget, [&](const cl::Paths& paths) { clipper.AddPaths(paths, type, true); });
}

bool ReadRef(const SegRecordRef* ref, std::vector<Glyph>& glyphs)
{
    return ref && ReadGlyphsFromHandle(ref->record, ref->length, glyphs);
}

// A polygon set as one outline of closed subpaths.
Glyph ToGlyph(const cl::Paths& paths, const Glyph* like)
{
    Glyph g;
    if (like) {
        g.color = like->color;
        g.stateFlags = like->stateFlags;
    }
    size_t points = 0;
    for (const cl::Path& path : paths)
        points += path.size() < 3 ? 0 : path.size() + 1;
    g.nodes.reserve(points);
    for (const cl::Path& path : paths) {
        if (path.size() < 3)
            continue;
        for (size_t i = 0; i < path.size(); ++i)
            g.nodes.push_back({ path[i].X / kScale, path[i].Y / kScale, i == 0 ? uint8_t(0x11) : kOnCurve });
        g.nodes.push_back({ path[0].X / kScale, path[0].Y / kScale, uint8_t(0x41) });
    }
    return g;
}

// A polygon set as one Glyph record in a new memory block, as RecordToHandle(GlyphRecord(
// ToGlyph(paths, like))) gives it, without the outline and the record between.
uint32_t GlyphHandle(const cl::Paths& paths, const Glyph* like)
{
    // The box of the points in millimetres: that of the grid points, divided (the division
    // keeps the order, rounding and all).
    size_t points = 0;
    cl::IntPoint low { 0, 0 }, high { 0, 0 };
    for (const cl::Path& path : paths) {
        if (path.size() < 3)
            continue;
        if (points == 0)
            low = high = path[0];
        points += path.size() + 1;
        for (const cl::IntPoint& p : path) {
            low = { std::min(low.X, p.X), std::min(low.Y, p.Y) };
            high = { std::max(high.X, p.X), std::max(high.Y, p.Y) };
        }
    }
    Bounds box;
    box.Add(low.X / kScale, low.Y / kScale);
    box.Add(high.X / kScale, high.Y / kScale);
    GlyphRecordWriter writer;
    if (!writer.Open(points, box, like ? like->color : 0, like ? like->stateFlags : 0))
        return 0;
    for (const cl::Path& path : paths) {
        if (path.size() < 3)
            continue;
        for (size_t i = 0; i < path.size(); ++i)
            writer.Add(path[i].X / kScale, path[i].Y / kScale, i == 0 ? uint8_t(0x11) : kOnCurve);
        writer.Add(path[0].X / kScale, path[0].Y / kScale, uint8_t(0x41));
    }
    return writer.Finish();
}

// Lines appended to a glyph as open subpaths.
void AppendLines(const cl::Paths& lines, Glyph& g)
{
    for (const cl::Path& line : lines) {
        if (line.size() < 2)
            continue;
        for (size_t i = 0; i < line.size(); ++i)
            g.nodes.push_back({ line[i].X / kScale, line[i].Y / kScale,
                static_cast<uint8_t>(i == 0    ? kStart | kOnCurve
                        : i + 1 == line.size() ? kOpenEnd | kOnCurve
                                               : kOnCurve) });
    }
}

// Each outer contour with its holes: the separate pieces of a result.
void Pieces(const cl::PolyNode& node, std::vector<cl::Paths>& out)
{
    for (const cl::PolyNode* child : node.Childs) {
        if (child->IsHole())
            continue;
        cl::Paths piece { child->Contour };
        for (const cl::PolyNode* hole : child->Childs) {
            piece.push_back(hole->Contour);
            Pieces(*hole, out);
        }
        out.push_back(std::move(piece));
    }
}

uint32_t Boolean(const SegRecordRef* a, const SegRecordRef* b, cl::ClipType type)
{
    try {
        std::vector<Glyph> ga, gb;
        if (!ReadRef(a, ga) || !ReadRef(b, gb))
            return 0;
        Budget budget;
        cl::Clipper c;
        if (!Operand(ga, c, cl::ptSubject, budget) || !Operand(gb, c, cl::ptClip, budget))
            return 0;
        cl::Paths result;
        if (!c.Execute(type, result, cl::pftNonZero, cl::pftNonZero) || result.empty())
            return 0;
        const Glyph* like = !ga.empty() ? &ga.front() : (!gb.empty() ? &gb.front() : nullptr);
        return GlyphHandle(result, like);
    } catch (...) {
        return 0;
    }
}

// A polygon circle, for the neighbourhoods of sharp corners.
cl::Path Disc(const cl::IntPoint& c, double radius)
{
    constexpr int kSides = 24;
    cl::Path disc;
    // Circumscribed, so the circle of the radius lies inside.
    const double r = radius / std::cos(M_PI / kSides);
    for (int k = 0; k < kSides; ++k) {
        const double a = 2 * M_PI * k / kSides;
        disc.push_back({ c.X + static_cast<cl::cInt>(std::llround(r * std::cos(a))),
            c.Y + static_cast<cl::cInt>(std::llround(r * std::sin(a))) });
    }
    return disc;
}

// The angle between the two edges meeting at the corner, in degrees (180: straight on).
double CornerAngle(const cl::IntPoint& prev, const cl::IntPoint& at, const cl::IntPoint& next)
{
    const double ax = double(prev.X - at.X), ay = double(prev.Y - at.Y);
    const double bx = double(next.X - at.X), by = double(next.Y - at.Y);
    const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    if (la == 0 || lb == 0)
        return 180;
    const double cosine = std::clamp((ax * bx + ay * by) / (la * lb), -1.0, 1.0);
    return std::acos(cosine) * 180 / M_PI;
}

// The polygons offset by delta (grid units): corners sharper than the threshold take the join
// asked for, the others (turns of flattened curves, blunt corners) are joined round.
cl::Paths Offset(const cl::Paths& paths, double delta, cl::JoinType join, double threshold, double miterLimit,
    double arcTolerance)
{
    auto run = [&](cl::JoinType type) {
        cl::ClipperOffset offset(miterLimit, arcTolerance);
        offset.AddPaths(paths, type, cl::etClosedPolygon);
        cl::Paths out;
        offset.Execute(out, delta);
        return out;
    };
    const cl::Paths round = run(cl::jtRound);
    if (join == cl::jtRound || delta == 0)
        return round;
    // Only the caps at the corners differ between the two: near each sharp corner the join
    // asked for is taken, elsewhere the round one.
    cl::Paths near;
    const double reach = std::fabs(delta) * std::max(miterLimit, std::sqrt(2.0)) * 1.05 + 2;
    for (const cl::Path& path : paths) {
        const size_t n = path.size();
        for (size_t i = 0; i < n && n >= 3; ++i) {
            if (CornerAngle(path[(i + n - 1) % n], path[i], path[(i + 1) % n]) < threshold)
                near.push_back(Disc(path[i], reach));
        }
    }
    if (near.empty())
        return round;
    const cl::Paths sharp = run(join);
    cl::Clipper zone;
    zone.AddPaths(near, cl::ptSubject, true);
    cl::Paths zoneUnion, outside, inside, result;
    zone.Execute(cl::ctUnion, zoneUnion, cl::pftNonZero, cl::pftNonZero);
    cl::Clipper cut;
    cut.AddPaths(round, cl::ptSubject, true);
    cut.AddPaths(zoneUnion, cl::ptClip, true);
    cut.Execute(cl::ctDifference, outside, cl::pftNonZero, cl::pftNonZero);
    cl::Clipper keep;
    keep.AddPaths(sharp, cl::ptSubject, true);
    keep.AddPaths(zoneUnion, cl::ptClip, true);
    keep.Execute(cl::ctIntersection, inside, cl::pftNonZero, cl::pftNonZero);
    cl::Clipper join2;
    join2.AddPaths(outside, cl::ptSubject, true);
    join2.AddPaths(inside, cl::ptSubject, true);
    join2.Execute(cl::ctUnion, result, cl::pftNonZero, cl::pftNonZero);
    return result;
}

uint32_t Expand(uint32_t record, double thickness, double threshold, double angleLimit, double accuracy,
    int32_t mode, bool wholeOutline)
{
    try {
        if (!std::isfinite(thickness) || !std::isfinite(threshold) || !std::isfinite(angleLimit)
            || !std::isfinite(accuracy) || std::fabs(thickness) > 1e6 || mode < 0 || mode > 2)
            return 0;
        // The record states its own length; it must fit the block.
        uint32_t length = 0;
        if (const auto* bytes = static_cast<const uint8_t*>(host::GlobalLock(record))) {
            if (host::GlobalSize(record) >= 5)
                length = uint32_t(bytes[1]) | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]) << 16
                    | uint32_t(bytes[4]) << 24;
            host::GlobalUnlock(record);
        }
        std::vector<Glyph> glyphs;
        uint16_t flags = 0;
        if (!ReadGlyphsFromHandle(record, length, glyphs, &flags))
            return 0;
        const cl::JoinType join = mode == 0 ? cl::jtSquare : mode == 1 ? cl::jtMiter : cl::jtRound;
        // A mitre may reach out as far as a corner of the angle limit makes it (Clipper keeps
        // at least twice the thickness).
        const double limitAngle = std::clamp(angleLimit, 1.0, 180.0) * M_PI / 180;
        const double miterLimit = 1 / std::sin(limitAngle / 2);
        // Round joins and arcs stay within the accuracy of the true arc, but not finer than
        // the grid allows.
        const double arcTolerance = std::max(std::fabs(accuracy) * kScale, 0.25);
        const double delta = thickness * kScale;
        Budget budget;
        std::vector<Glyph> out;
        if (wholeOutline) {
            cl::Paths all, merged;
            if (!Operand(glyphs, all, budget))
                return 0;
            cl::Clipper c;
            c.AddPaths(all, cl::ptSubject, true);
            c.Execute(cl::ctUnion, merged, cl::pftNonZero, cl::pftNonZero);
            // The outline of the whole: its holes go.
            cl::Paths outer;
            for (cl::Path& p : merged)
                if (cl::Orientation(p))
                    outer.push_back(std::move(p));
            const cl::Paths result = Offset(outer, delta, join, threshold, miterLimit, arcTolerance);
            if (!result.empty())
                out.push_back(ToGlyph(result, glyphs.empty() ? nullptr : &glyphs.front()));
        } else {
            for (const Glyph& g : glyphs) {
                cl::Paths own;
                if (!Operand({ g }, own, budget))
                    return 0;
                const cl::Paths result = Offset(own, delta, join, threshold, miterLimit, arcTolerance);
                if (!result.empty())
                    out.push_back(ToGlyph(result, &g));
            }
        }
        return RecordToHandle(GroupRecord(out, flags));
    } catch (...) {
        return 0;
    }
}

// What of each glyph of a lies inside b, glyph by glyph so that overlapping glyphs stay apart:
// its closed contours as the polygons inside, closed along b's outline where they cross it,
// and its open subpaths (strokes, lines) as the pieces of line inside.
uint32_t Inside(const SegRecordRef* a, const SegRecordRef* b)
{
    try {
        std::vector<Glyph> ga, gb;
        if (!ReadRef(a, ga) || !ReadRef(b, gb))
            return 0;
        Budget budget;
        cl::Paths clip;
        if (!Operand(gb, clip, budget))
            return 0;
        std::vector<Glyph> out;
        for (const Glyph& g : ga) {
            cl::Paths closed, open;
            if (!Flatten(g, closed, budget, &open))
                return 0;
            Glyph piece = ToGlyph({}, &g);
            if (!closed.empty()) {
                // Read even-odd, as the program fills the glyph.
                cl::Paths own, inside;
                cl::Clipper clean;
                clean.AddPaths(closed, cl::ptSubject, true);
                clean.Execute(cl::ctUnion, own, cl::pftEvenOdd, cl::pftEvenOdd);
                cl::Clipper c;
                c.AddPaths(own, cl::ptSubject, true);
                c.AddPaths(clip, cl::ptClip, true);
                c.Execute(cl::ctIntersection, inside, cl::pftNonZero, cl::pftNonZero);
                piece.nodes = ToGlyph(inside, &g).nodes;
            }
            if (!open.empty()) {
                cl::Clipper c;
                c.AddPaths(open, cl::ptSubject, false);
                c.AddPaths(clip, cl::ptClip, true);
                cl::PolyTree tree;
                c.Execute(cl::ctIntersection, tree, cl::pftNonZero, cl::pftNonZero);
                cl::Paths lines;
                cl::OpenPathsFromPolyTree(tree, lines);
                AppendLines(lines, piece);
            }
            if (!piece.nodes.empty())
                out.push_back(std::move(piece));
        }
        return out.empty() ? 0 : RecordToHandle(GroupRecord(out, 0));
    } catch (...) {
        return 0;
    }
}

} // namespace

uint32_t dllWeld(const SegRecordRef* a, const SegRecordRef* b)
{
    return Boolean(a, b, cl::ctUnion);
}
uint32_t dllWeldCut(const SegRecordRef* a, const SegRecordRef* b)
{
    return Boolean(a, b, cl::ctDifference);
}
uint32_t dllWeldAnd(const SegRecordRef* a, const SegRecordRef* b)
{
    return Boolean(a, b, cl::ctIntersection);
}
uint32_t dllWeldXor(const SegRecordRef* a, const SegRecordRef* b)
{
    return Boolean(a, b, cl::ctXor);
}

uint32_t dllSelfWeld(const SegRecordRef* a)
{
    try {
        std::vector<Glyph> glyphs;
        if (!ReadRef(a, glyphs))
            return 0;
        // Overlapping strokes of one character become one outline; contours wound against
        // the others stay holes.
        Budget budget;
        cl::Paths raw, result;
        for (const Glyph& g : glyphs)
            if (!Flatten(g, raw, budget))
                return 0;
        cl::Clipper c;
        c.AddPaths(raw, cl::ptSubject, true);
        if (!c.Execute(cl::ctUnion, result, cl::pftNonZero, cl::pftNonZero) || result.empty())
            return 0;
        return RecordToHandle(GlyphRecord(ToGlyph(result, glyphs.empty() ? nullptr : &glyphs.front())));
    } catch (...) {
        return 0;
    }
}

uint32_t dllLineCut(const SegRecordRef* a, float x1, float y1, float x2, float y2)
{
    try {
        std::vector<Glyph> glyphs;
        if (!ReadRef(a, glyphs) || !std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2)
            || !std::isfinite(y2))
            return 0;
        const double dx = double(x2) - x1, dy = double(y2) - y1, len = std::hypot(dx, dy);
        if (len == 0)
            return 0;
        Budget budget;
        cl::Paths shape;
        if (!Operand(glyphs, shape, budget) || shape.empty())
            return 0;
        // The line through the two points splits the plane; each side is a rectangle reaching
        // past everything the outline covers.
        cl::Clipper probe;
        probe.AddPaths(shape, cl::ptSubject, true);
        const cl::IntRect bounds = probe.GetBounds();
        const double px = x1 * kScale, py = y1 * kScale;
        const double far = std::hypot(double(bounds.right - bounds.left), double(bounds.bottom - bounds.top))
            + std::hypot(std::max(std::fabs(bounds.left - px), std::fabs(bounds.right - px)),
                std::max(std::fabs(bounds.top - py), std::fabs(bounds.bottom - py)))
            + kScale;
        const double ux = dx / len, uy = dy / len, nx = -uy, ny = ux;
        std::vector<Glyph> out;
        const Glyph* like = glyphs.empty() ? nullptr : &glyphs.front();
        for (double side : { 1.0, -1.0 }) {
            auto at = [&](double along, double across) {
                return cl::IntPoint { static_cast<cl::cInt>(
                                          std::llround(px + ux * along + nx * across * side)),
                    static_cast<cl::cInt>(std::llround(py + uy * along + ny * across * side)) };
            };
            const cl::Path half { at(-far, 0), at(far, 0), at(far, far), at(-far, far) };
            cl::Clipper c;
            c.AddPaths(shape, cl::ptSubject, true);
            c.AddPath(half, cl::ptClip, true);
            cl::PolyTree tree;
            c.Execute(cl::ctIntersection, tree, cl::pftNonZero, cl::pftNonZero);
            std::vector<cl::Paths> pieces;
            Pieces(tree, pieces);
            for (const cl::Paths& piece : pieces)
                out.push_back(ToGlyph(piece, like));
        }
        return RecordToHandle(GroupRecord(out, 0));
    } catch (...) {
        return 0;
    }
}

uint32_t dllFigureCut(const SegRecordRef* a, const SegRecordRef* b, int32_t mode)
{
    if (mode == 0)
        return Inside(a, b);
    if (mode != 1)
        return 0;
    try {
        std::vector<Glyph> ga, gb;
        if (!ReadRef(a, ga) || !ReadRef(b, gb))
            return 0;
        Budget budget;
        cl::Paths cutter;
        if (!Operand(gb, cutter, budget))
            return 0;
        // Each glyph of a is cut on its own, so the pieces of earlier cuts stay apart.
        std::vector<Glyph> out;
        for (const Glyph& g : ga) {
            cl::Paths own;
            if (!Operand({ g }, own, budget))
                return 0;
            for (cl::ClipType type : { cl::ctIntersection, cl::ctDifference }) {
                cl::Clipper c;
                c.AddPaths(own, cl::ptSubject, true);
                c.AddPaths(cutter, cl::ptClip, true);
                cl::PolyTree tree;
                c.Execute(type, tree, cl::pftNonZero, cl::pftNonZero);
                std::vector<cl::Paths> pieces;
                Pieces(tree, pieces);
                for (const cl::Paths& piece : pieces)
                    out.push_back(ToGlyph(piece, &g));
            }
        }
        return RecordToHandle(GroupRecord(out, 0));
    } catch (...) {
        return 0;
    }
}

uint32_t dllExpand(
    uint32_t record, double thickness, double threshold, double angleLimit, double accuracy, int32_t mode)
{
    return Expand(record, thickness, threshold, angleLimit, accuracy, mode, false);
}

uint32_t dllExpandOutLine(
    uint32_t record, double thickness, double threshold, double angleLimit, double accuracy, int32_t mode)
{
    return Expand(record, thickness, threshold, angleLimit, accuracy, mode, true);
}
