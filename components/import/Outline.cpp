/*
 * Gathers pen moves into one flat list of nodes and turns it into a block list for the program. A
 * subpath is a run of nodes from m_start, its first node flagged as start and its last flagged
 * closed or open once it is finished. Drawing without an open subpath starts one at the pen's last
 * place, and arcs are reduced to cubics. ToSegBuffer finishes what is open, then mirrors, scales
 * and wraps a copy, so the nodes stay in file units.
 */
#include "components/import/Outline.h"

#include <cmath>

namespace import {

using kestrel::Node;

void OutlineSink::MoveTo(double x, double y)
{
    EndOpen();
    // Taken after EndOpen, which may have dropped a lone point and shortened the list.
    m_start = m_nodes.size();
    m_nodes.push_back({ x, y, kestrel::kOnCurve | kestrel::kStart });
    m_open = true;
    m_x = x;
    m_y = y;
}

void OutlineSink::LineTo(double x, double y)
{
    if (!m_open) {
        MoveTo(m_x, m_y);
    }
    m_nodes.push_back({ x, y, kestrel::kOnCurve });
    m_x = x;
    m_y = y;
}

void OutlineSink::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3)
{
    if (!m_open)
        MoveTo(m_x, m_y);
    m_nodes.push_back({ x1, y1, 0 });
    m_nodes.push_back({ x2, y2, 0 });
    m_nodes.push_back({ x3, y3, kestrel::kOnCurve });
    m_x = x3;
    m_y = y3;
}

void OutlineSink::FinishSubpath(uint8_t endFlag)
{
    if (!m_open)
        return;
    m_open = false;
    // A lone point draws nothing: it is dropped.
    if (m_nodes.size() - m_start < 2) {
        m_nodes.resize(m_start);
        return;
    }
    Node& last = m_nodes.back();
    const Node& first = m_nodes[m_start];
    // The node before the last must be on the curve too: after a control point the last node ends
    // a cubic and has to stay. A square drawn with 5 nodes keeps 4.
    if (endFlag == kestrel::kClose && m_nodes.size() - m_start > 2 && last.x == first.x && last.y == first.y
        && last.flag == kestrel::kOnCurve && m_nodes[m_nodes.size() - 2].flag == kestrel::kOnCurve) {
        // A closed subpath goes back to its start by itself: a last line onto the start point
        // would be a zero-length piece.
        m_nodes.pop_back();
    }
    m_nodes.back().flag |= endFlag;
}

void OutlineSink::Close()
{
    if (m_open) {
        // A copy, since finishing may shorten the list; the pen then returns to the start, where a
        // following line begins.
        const Node start = m_nodes[m_start];
        FinishSubpath(kestrel::kClose);
        m_x = start.x;
        m_y = start.y;
    }
}

void OutlineSink::EndOpen()
{
    FinishSubpath(kestrel::kOpenEnd);
}

void OutlineSink::ArcTo(double cx, double cy, double r, double a0, double sweep)
{
    const double sx = cx + r * std::cos(a0), sy = cy + r * std::sin(a0);
    if (!m_open)
        MoveTo(sx, sy);
    else if (std::hypot(sx - m_x, sy - m_y) > 1e-9 * (1 + std::fabs(r)))
        LineTo(sx, sy);
    if (r <= 0 || sweep == 0 || !std::isfinite(sweep))
        return;
    // At most a quarter turn each: 270 degrees make 3. The small subtraction keeps rounding from
    // adding a piece to an exact multiple.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (M_PI / 2) - 1e-9)));
    const double step = sweep / pieces;
    // The control points' distance along the tangent that keeps a cubic on the circle.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    double a = a0;
    for (int i = 0; i < pieces; ++i) {
        const double b = a + step;
        const double x0 = cx + r * std::cos(a), y0 = cy + r * std::sin(a);
        const double x3 = cx + r * std::cos(b), y3 = cy + r * std::sin(b);
        CurveTo(x0 - k * r * std::sin(a), y0 + k * r * std::cos(a), x3 + k * r * std::sin(b),
            y3 - k * r * std::cos(b), x3, y3);
        a = b;
    }
}

std::vector<uint8_t> OutlineSink::ToSegBuffer(double millimetresPerUnit)
{
    EndOpen();
    if (m_nodes.empty())
        return {};
    const kestrel::Bounds box = kestrel::OutlineBounds(m_nodes);
    kestrel::Glyph glyph;
    glyph.nodes = m_nodes;
    // Files count y upward, the page downward: mirrored about the middle of the drawing.
    const double flip = box.top + box.bottom;
    for (Node& n : glyph.nodes) {
        n.x *= millimetresPerUnit;
        n.y = (flip - n.y) * millimetresPerUnit;
    }
    const std::vector<uint8_t> record = kestrel::GlyphRecord(glyph);
    if (record.empty() || record.size() > UINT32_MAX - 6)
        return {};
    std::vector<uint8_t> buffer;
    buffer.reserve(record.size() + 6);
    buffer.push_back(0x02);
    // The total counts its own 4 bytes, the leading byte and the closing one: a record of 100
    // bytes gives 106, written lowest byte first.
    const uint32_t total = static_cast<uint32_t>(record.size() + 6);
    for (int i = 0; i < 4; ++i)
        buffer.push_back(static_cast<uint8_t>(total >> (8 * i)));
    buffer.insert(buffer.end(), record.begin(), record.end());
    buffer.push_back(0xFE);
    return buffer;
}

} // namespace import
