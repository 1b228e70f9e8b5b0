/*
 * Turns an outline into plotter commands in one pass over its records. CutToFile feeds a Cutter,
 * which halves curves into lines and drops repeated points, and the Cutter formats its commands
 * through an Output, which gathers the text in a fixed buffer. Write errors are remembered rather
 * than reported at once, so the outcome is known only from Finish, which has to be the last call.
 */
#include "cut_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstring>

namespace cutref {

namespace {

constexpr size_t kWriteSize = 64 * 1024;
// A curve is never cut in fewer pieces than 2^kLeastDepth, nor split deeper than kMostDepth.
constexpr int kLeastDepth = 3;
// This depth ends the recursion when the tolerance can't, as with a tolerance of 0; it allows up
// to 65,536 pieces.
constexpr int kMostDepth = 16;

struct Point {
    float x, y;
};

class Output {
public:
    // The buffer is filled before it is read: no need to clear it first.
    // cppcheck-suppress uninitMemberVar
    explicit Output(const char* path)
        : m_fd(::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666))
        , m_ok(m_fd >= 0)
    {
    }
    // Closes the file only if Finish has not; text still in the buffer is dropped.
    ~Output()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void Text(const std::string& text)
    {
        // Text is split wherever the buffer fills: with 6 bytes free, a text of 10 leaves 6 there
        // and 4 at the start of the emptied buffer.
        for (size_t done = 0; done < text.size();) {
            if (m_used == kWriteSize)
                Flush();
            const size_t n = std::min(text.size() - done, kWriteSize - m_used);
            std::memcpy(m_buffer + m_used, text.data() + done, n);
            m_used += n;
            done += n;
        }
    }
    // The command is formatted in place and never split, so head plus 24 bytes must fit an empty
    // buffer. Head "PD" with x 12.9 and y -3.2 gives "PD-3,12;".
    void Command(const std::string& head, Point p)
    {
        // A command's most: its head, two numbers of eleven characters and two separators.
        if (m_used + head.size() + 24 > kWriteSize)
            Flush();
        char* out = m_buffer + m_used;
        std::memcpy(out, head.data(), head.size());
        out += head.size();
        out = std::to_chars(out, out + 11, static_cast<int>(p.y)).ptr;
        *out++ = ',';
        out = std::to_chars(out, out + 11, static_cast<int>(p.x)).ptr;
        *out++ = ';';
        m_used = static_cast<size_t>(out - m_buffer);
    }
    bool Finish()
    {
        Flush();
        const int fd = m_fd;
        // Keeps the destructor from closing the descriptor a second time.
        m_fd = -1;
        // close comes first in the condition so that it runs even after a failed write.
        return ::close(fd) == 0 && m_ok;
    }

private:
    // Continues after partial writes. Once a write fails nothing more is sent, but the buffer is
    // still emptied so callers can carry on.
    void Flush()
    {
        for (size_t done = 0; m_ok && done < m_used;) {
            const ssize_t n = ::write(m_fd, m_buffer + done, m_used - done);
            if (n <= 0)
                m_ok = false;
            else
                done += static_cast<size_t>(n);
        }
        m_used = 0;
    }

    int m_fd;
    bool m_ok;
    size_t m_used = 0;
    char m_buffer[kWriteSize];
};

class Cutter {
public:
    Cutter(Output& out, const Commands& commands, float tolerance)
        : m_out(out)
        , m_commands(commands)
        , m_tolerance(tolerance)
    {
    }
    void MoveTo(Point p)
    {
        m_out.Command(m_commands.moveTo, p);
        m_at = p;
    }
    void LineTo(Point p)
    {
        // The comparison is on the untruncated coordinates, so distinct points that truncate to
        // the same integers are both sent.
        if (p.x == m_at.x && p.y == m_at.y)
            return;
        m_out.Command(m_commands.lineTo, p);
        m_at = p;
    }
    void CurveTo(Point p0, Point p1, Point p2, Point p3, int depth)
    {
        if (depth >= kMostDepth
            || (depth >= kLeastDepth && Distance(p1, p0, p3) < m_tolerance
                && Distance(p2, p0, p3) < m_tolerance)) {
            LineTo(p3);
            return;
        }
        // Halving by repeated midpoints: (0,0), (0,8), (8,8), (8,0) give a (0,4), e (4,8), f
        // (8,4), then b (2,6), c (6,6) and the curve's middle m (4,6).
        const Point a = Middle(p0, p1), e = Middle(p1, p2), f = Middle(p2, p3);
        const Point b = Middle(a, e), c = Middle(e, f);
        const Point m = Middle(b, c);
        // The first half must go first, since lines are sent in the order they are reached.
        CurveTo(p0, a, b, m, depth + 1);
        CurveTo(m, c, f, p3, depth + 1);
    }

private:
    static Point Middle(Point a, Point b) { return { a.x + (b.x - a.x) * 0.5f, a.y + (b.y - a.y) * 0.5f }; }
    // The distance of p from the line through a and b (from a when they meet).
    static float Distance(Point p, Point a, Point b)
    {
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        // A curve that ends where it starts has no chord to divide by.
        if (length == 0)
            return std::sqrt((p.x - a.x) * (p.x - a.x) + (p.y - a.y) * (p.y - a.y));
        return std::fabs(dx * (p.y - a.y) - dy * (p.x - a.x)) / length;
    }

    Output& m_out;
    const Commands& m_commands;
    float m_tolerance;
    Point m_at { 0, 0 };
};

} // namespace

bool CutToFile(
    const std::vector<Record>& outline, float tolerance, const Commands& commands, const char* path)
{
    Output out(path);
    Cutter cutter(out, commands, tolerance);
    out.Text(commands.begin);
    using Kind = Record::Kind;
    for (size_t i = 0; i < outline.size(); ++i) {
        const Record& r = outline[i];
        const Point p { r.x, r.y };
        if (r.kind == Kind::Move) {
            cutter.MoveTo(p);
            continue;
        }
        if (r.kind == Kind::Control)
            continue;
        // The curve starts at the record before its two controls, hence the need for three earlier
        // records.
        if (i >= 3 && outline[i - 1].kind == Kind::Control && outline[i - 2].kind == Kind::Control)
            cutter.CurveTo({ outline[i - 3].x, outline[i - 3].y }, { outline[i - 2].x, outline[i - 2].y },
                { outline[i - 1].x, outline[i - 1].y }, p, 0);
        else
            cutter.LineTo(p);
        // No line back to the contour's start is added here; only the closing text is sent.
        if (r.closes)
            out.Text(commands.pathEnd);
    }
    out.Text(commands.end);
    return out.Finish();
}

} // namespace cutref
