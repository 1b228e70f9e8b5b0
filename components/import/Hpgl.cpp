// HP-GL as plotters and cutters take it: pen moves in plotter units (40 to the millimetre), y
// upward. Read: IN, PU, PD, PA, PR, CI; labels are skipped to their terminator; every other
// command is skipped with its parameters. The reader never looks past the bytes it has.

#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "components/import/Outline.h"

namespace import {

namespace {

// Larger files are no drawing a cutter takes: refused instead of read.
constexpr uintmax_t kMaxHpglBytes = 256u << 20;

class Parser {
public:
    Parser(const std::string& text, OutlineSink& sink)
        : m_text(text)
        , m_sink(sink)
    {
    }

    void Run()
    {
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (!std::isalpha(static_cast<unsigned char>(c))) {
                ++m_pos;
                continue;
            }
            if (m_pos + 1 >= m_text.size() || !std::isalpha(static_cast<unsigned char>(m_text[m_pos + 1]))) {
                ++m_pos;
                continue;
            }
            const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            const char b = static_cast<char>(std::toupper(static_cast<unsigned char>(m_text[m_pos + 1])));
            m_pos += 2;
            Command(a, b);
        }
        m_sink.EndOpen();
    }

    bool Drew() const { return m_drew; }

private:
    void Command(char a, char b)
    {
        std::vector<double> p;
        if (a == 'L' && b == 'B') {
            // A label's text runs to ETX and holds no commands.
            const size_t end = m_text.find('\x03', m_pos);
            m_pos = end == std::string::npos ? m_text.size() : end + 1;
            return;
        }
        Numbers(p);
        if (a == 'I' && b == 'N') {
            m_sink.EndOpen();
            m_relative = false;
            m_down = false;
            m_x = m_y = 0;
        } else if (a == 'P' && b == 'A') {
            m_relative = false;
            Moves(p);
        } else if (a == 'P' && b == 'R') {
            m_relative = true;
            Moves(p);
        } else if (a == 'P' && b == 'U') {
            m_down = false;
            m_sink.EndOpen();
            Moves(p);
        } else if (a == 'P' && b == 'D') {
            m_down = true;
            Moves(p);
        } else if (a == 'C' && b == 'I' && !p.empty() && p[0] > 0) {
            // A circle about the pen, which stays where it is.
            const double r = p[0];
            m_sink.EndOpen();
            m_sink.ArcTo(m_x, m_y, r, 0, 2 * M_PI);
            m_sink.Close();
            m_sink.MoveTo(m_x, m_y);
            m_drew = true;
            if (!m_down)
                m_sink.EndOpen();
        }
    }

    void Moves(const std::vector<double>& p)
    {
        for (size_t i = 0; i + 1 < p.size(); i += 2) {
            const double x = m_relative ? m_x + p[i] : p[i];
            const double y = m_relative ? m_y + p[i + 1] : p[i + 1];
            if (m_down) {
                m_sink.LineTo(x, y);
                m_drew = true;
            } else {
                m_sink.MoveTo(x, y);
            }
            m_x = x;
            m_y = y;
        }
        if (!m_down)
            m_sink.EndOpen();
    }

    // The parameters up to the command's end (';', a letter, or the end of the text).
    void Numbers(std::vector<double>& out)
    {
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c == ';') {
                ++m_pos;
                return;
            }
            if (std::isalpha(static_cast<unsigned char>(c)))
                return;
            if (c == '-' || c == '+' || c == '.' || std::isdigit(static_cast<unsigned char>(c))) {
                size_t start = m_pos + (c == '+' ? 1 : 0);
                double v = 0;
                auto [end, ec] = std::from_chars(m_text.data() + start, m_text.data() + m_text.size(), v);
                if (ec == std::errc() && std::isfinite(v)) {
                    out.push_back(v);
                    m_pos = static_cast<size_t>(end - m_text.data());
                    continue;
                }
            }
            ++m_pos;
        }
    }

    const std::string& m_text;
    OutlineSink& m_sink;
    size_t m_pos = 0;
    bool m_relative = false;
    bool m_down = false;
    bool m_drew = false;
    double m_x = 0, m_y = 0;
};

} // namespace

bool ReadHpgl(const std::string& path, OutlineSink& sink, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "Cannot open " + path;
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<uintmax_t>(size) > kMaxHpglBytes) {
        error = path + " is too large for an HP-GL drawing";
        return false;
    }
    in.seekg(0);
    std::string text(static_cast<size_t>(size), '\0');
    if (!in.read(text.data(), size)) {
        error = "Cannot read " + path;
        return false;
    }
    Parser parser(text, sink);
    parser.Run();
    if (!parser.Drew() || sink.Empty()) {
        error = path + " holds no HP-GL drawing (no pen-down moves)";
        return false;
    }
    return true;
}

} // namespace import
