// HP-GL and EPS text of outlines, for the PLT and EPS export files. Numbers are always written
// with a decimal point, whatever the process locale, because the files are read by plotters
// and PostScript interpreters.

#include <charconv>
#include <cmath>
#include <string>

#include "model/Bezier.h"
#include "model/OutlinePath.h"
#include "model/OutlineWalk.h"
#include "platform/FileStream.h"

namespace {

// Both tangents within 5 degrees of the chord: the piece is drawn as a line (pi as 3.14159).
constexpr double kStraightAngle = 0.0872663888888889;
// Tangent deviations this close (1 degree) split in the middle.
constexpr double kEvenAngle = 0.017453277777777776;
// FlattenCubicToHpgl raises depth before comparing it, so the first call runs at 1 and pieces are
// split at depths 1 to 10. A piece at depth 11 becomes a line, which limits one curve to 2^10 =
// 1024 lines.
constexpr int kMaxDepth = 11;

void AppendInt(std::string& out, int32_t v)
{
    // The longest int32_t, -2147483648, takes 11 characters, so the conversion cannot run out of
    // room and its error code can be ignored.
    char buf[16];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    out.append(buf, end);
}

// "%.3f" of the value in the C locale.
void AppendFixed3(std::string& out, float v)
{
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
    if (ec != std::errc()) {
        // Only values beyond 10^56 fail here; the full text of a float is at most 39 digits
        // plus the decimals, so this does not happen with a 64-byte buffer.
        out += "0.000";
        return;
    }
    out.append(buf, end);
}

// Writes one command and its line end, for example "PU120,-45;". Coordinates become integers
// through TruncateToInt first.
void WriteHpglCommand(FileStream& file, const char* command, float x, float y)
{
    std::string text = command;
    AppendInt(text, TruncateToInt(x));
    text += ',';
    AppendInt(text, TruncateToInt(y));
    text += ";\r\n";
    file.Write(text);
}

// Angle in radians within -pi..pi; two coincident points give 0.
double Direction(const FloatPoint& from, const FloatPoint& to)
{
    return std::atan2(static_cast<double>(to.y - from.y), static_cast<double>(to.x - from.x));
}

// Two directions can differ by up to 2 pi, so the shorter way round is taken: 3.1 and -3.1 are
// about 0.083 apart, not 6.2.
double Deviation(double a, double b)
{
    double d = std::fabs(a - b);
    return std::min(d, 6.2831852 - d);
}

} // namespace

void WriteHpglPenUp(FileStream& file, float x, float y)
{
    WriteHpglCommand(file, "PU", x, y);
}

void WriteHpglPenDown(FileStream& file, float x, float y)
{
    WriteHpglCommand(file, "PD", x, y);
}

// Subdivides recursively and handles the first piece before the second, so the lines come out in
// drawing order. The start point is never written: the pen must already be at P[0]. The depth
// counter is shared by the whole recursion; each call raises it on entry and lowers it on exit, so
// a caller gets it back unchanged and must pass 0 for a new curve.
void FlattenCubicToHpgl(FileStream& file, const CBezier& s, int& depth)
{
    ++depth;
    const FloatPoint& p0 = s.P[0];
    const FloatPoint& p1 = s.P[1];
    const FloatPoint& p2 = s.P[2];
    const FloatPoint& p3 = s.P[3];
    auto same = [](const FloatPoint& a, const FloatPoint& b) { return a.x == b.x && a.y == b.y; };
    // A piece whose four points coincide has no length to draw and writes nothing.
    if (!(same(p0, p3) && same(p1, p3) && same(p2, p3))) {
        const double chord = Direction(p0, p3);
        const double ds = Deviation(Direction(p0, p1), chord);
        const double de = Deviation(Direction(p2, p3), chord);
        if (ds < kStraightAngle && de < kStraightAngle) {
            WriteHpglPenDown(file, p3.x, p3.y);
        } else if (depth < kMaxDepth) {
            float t = 0.5f;
            // The split moves toward the end whose tangent strays more from the chord: ds = 0.1
            // and de = 0.5 differ by more than a degree, so t = 0.6666.
            if (!(std::fabs(ds - de) < kEvenAngle))
                t = ds <= de ? 0.6666f : 0.3333f;
            CBezier first, second;
            s.Split(t, first, second);
            FlattenCubicToHpgl(file, first, depth);
            FlattenCubicToHpgl(file, second, depth);
        } else {
            // At the depth limit the piece becomes a line however much it still bends, which ends
            // the recursion.
            WriteHpglPenDown(file, p3.x, p3.y);
        }
    }
    --depth;
}

// Replays the records as pen moves. The start of the current subpath is remembered so that a
// closed one can be brought back to it.
void COutlinePath::WriteHpglPath(FileStream& file) const
{
    const OutlinePoint* pts = Points();
    if (!pts)
        return;
    const int32_t n = WalkLimit(m_count, RecordsIn(m_points.get()));
    FloatPoint start { 0, 0 };
    FloatPoint pen { 0, 0 };
    for (int32_t i = 0; i < n && pts[i].flag != OF_END; ++i) {
        const OutlinePoint& r = pts[i];
        // The continue statements go on to the next record, so only lines and curves reach the
        // closing test below the switch.
        switch (ClassifyRecord(pts, i)) {
        case OutlineStep::PenColor:
        case OutlineStep::Skip: continue;
        case OutlineStep::Move:
            WriteHpglPenUp(file, r.x, r.y);
            start = pen = { r.x, r.y };
            continue;
        case OutlineStep::BrokenCurve: pen = { r.x, r.y }; continue;
        case OutlineStep::Line: WriteHpglPenDown(file, r.x, r.y); break;
        case OutlineStep::Curve: {
            const CBezier seg({ pts[i - 3].x, pts[i - 3].y }, { pts[i - 2].x, pts[i - 2].y },
                { pts[i - 1].x, pts[i - 1].y }, { r.x, r.y });
            int depth = 0;
            FlattenCubicToHpgl(file, seg, depth);
            break;
        }
        }
        pen = { r.x, r.y };
        // An extra line is needed only when the closing point differs from the subpath's start;
        // when it repeats the start, the contour is already shut.
        if ((r.flag & OF_CLOSE) && (pen.x != start.x || pen.y != start.y))
            WriteHpglPenDown(file, start.x, start.y);
    }
}

// Writes the operands before each operator, as PostScript expects. The enclosing u and U are
// written even when there are no points, so they stay paired.
void COutlinePath::WriteEpsPath(FileStream& file) const
{
    file.Write(std::string("u\r\n"));
    if (const OutlinePoint* pts = Points()) {
        const int32_t n = WalkLimit(m_count, RecordsIn(m_points.get()));
        std::string text;
        for (int32_t i = 0; i < n && pts[i].flag != OF_END; ++i) {
            const OutlinePoint& r = pts[i];
            text.clear();
            const OutlineStep step = ClassifyRecord(pts, i);
            switch (step) {
            case OutlineStep::PenColor:
            case OutlineStep::Skip:
            case OutlineStep::BrokenCurve: continue;
            case OutlineStep::Move:
                AppendFixed3(text, r.x);
                text += ' ';
                AppendFixed3(text, r.y);
                text += " m\r\n";
                break;
            case OutlineStep::Line:
                AppendFixed3(text, r.x);
                text += ' ';
                AppendFixed3(text, r.y);
                text += " l\r\n";
                break;
            case OutlineStep::Curve:
                // The start of the curve is not written: c continues from the current point, and
                // takes the two controls and the end.
                for (const OutlinePoint* q : { &pts[i - 2], &pts[i - 1], &r }) {
                    AppendFixed3(text, q->x);
                    text += ' ';
                    AppendFixed3(text, q->y);
                    text += ' ';
                }
                text += "c\r\n";
                break;
            }
            if (step != OutlineStep::Move) {
                // The mask keeps the start, open-end and close bits. Flag 0x21 leaves 0x20 and
                // writes S, an open stroke; 0x41 leaves 0x40 and writes s, which closes the path
                // first. A point with both end bits counts as closed, and a plain 0x01 leaves 0,
                // so the path goes on.
                const int ends = r.flag & 0x70;
                if (ends == OF_OPEN_END)
                    text += "S\r\n";
                else if (ends == OF_CLOSE || ends == (OF_CLOSE | OF_OPEN_END))
                    text += "s\r\n";
            }
            file.Write(text);
        }
    }
    file.Write(std::string("U\r\n"));
}
