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
    const double len = std::hypot(dx, dy);
    auto off = [&](const Pt& p) {
        if (len == 0)
            return std::hypot(p.x - c[0].x, p.y - c[0].y);
        return std::fabs((p.x - c[0].x) * dy - (p.y - c[0].y) * dx) / len;
    };
    if (depth >= kMaxFlattenDepth || (off(c[1]) <= kChordTolerance && off(c[2]) <= kChordTolerance)) {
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
bool Flatten(const Glyph& glyph, cl::Paths& out, Budget& budget, cl::Paths* open = nullptr)
{
    cl::Path path;
    Pt current;
    bool endsOpen = false;
    auto finish = [&]() {
        if (open && endsOpen) {
            if (path.size() >= 2)
                open->push_back(std::move(path));
        } else if (path.size() >= 3) {
            out.push_back(std::move(path));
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

// One operand: each glyph read even-odd, then all of them together (non-zero on the oriented
// results, so overlapping glyphs add up and each glyph's holes stay holes).
bool Operand(const std::vector<Glyph>& glyphs, cl::Paths& out, Budget& budget)
{
    for (const Glyph& g : glyphs) {
        cl::Paths raw;
        if (!Flatten(g, raw, budget))
            return false;
        cl::Paths clean;
        cl::Clipper c;
        c.AddPaths(raw, cl::ptSubject, true);
        c.Execute(cl::ctUnion, clean, cl::pftEvenOdd, cl::pftEvenOdd);
        out.insert(out.end(), clean.begin(), clean.end());
    }
    return true;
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
    for (const cl::Path& path : paths) {
        if (path.size() < 3)
            continue;
        for (size_t i = 0; i < path.size(); ++i)
            g.nodes.push_back({ path[i].X / kScale, path[i].Y / kScale, i == 0 ? uint8_t(0x11) : kOnCurve });
        g.nodes.push_back({ path[0].X / kScale, path[0].Y / kScale, uint8_t(0x41) });
    }
    return g;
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
        cl::Paths pa, pb, result;
        if (!Operand(ga, pa, budget) || !Operand(gb, pb, budget))
            return 0;
        cl::Clipper c;
        c.AddPaths(pa, cl::ptSubject, true);
        c.AddPaths(pb, cl::ptClip, true);
        if (!c.Execute(type, result, cl::pftNonZero, cl::pftNonZero) || result.empty())
            return 0;
        const Glyph* like = !ga.empty() ? &ga.front() : (!gb.empty() ? &gb.front() : nullptr);
        return RecordToHandle(GlyphRecord(ToGlyph(result, like)));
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
