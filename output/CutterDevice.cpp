#include "output/CutterDevice.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "model/Bezier.h"
#include "model/Helpers.h"

namespace {

constexpr float kPi = 3.1415926f;
constexpr float kTwoPi = 2 * kPi;
// A turn sharper than this swings the blade at the corner before cutting on.
constexpr float kSwivelTurn = 1.45f;
// An overcut piece shorter than this is not worth a command.
constexpr float kShortestOverCut = 0.8f;
// Field widths of a formatted value: a profile cannot ask for huge output.
constexpr int kMaxFieldWidth = 64;

bool IsFlag(char c)
{
    return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0';
}

} // namespace

std::string CCutterDevice::FormatCommand(const std::string& format, const int* values, int count)
{
    std::string out;
    int next = 0;
    size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        // %[flags][width][.precision][length]conversion
        size_t j = i + 1;
        std::string flags;
        while (j < format.size() && IsFlag(format[j]))
            flags += format[j++];
        int width = 0;
        while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])))
            width = std::min(width * 10 + (format[j++] - '0'), 1000);
        int precision = -1;
        if (j < format.size() && format[j] == '.') {
            ++j;
            precision = 0;
            while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])))
                precision = std::min(precision * 10 + (format[j++] - '0'), 1000);
        }
        while (j < format.size() && (format[j] == 'h' || format[j] == 'l'))
            ++j;
        const char conversion = j < format.size() ? format[j] : '\0';
        if (!std::strchr("diouxXc", conversion) || conversion == '\0' || width > kMaxFieldWidth
            || precision > kMaxFieldWidth) {
            // Not a conversion we give a value to: it stays as text.
            out += '%';
            ++i;
            continue;
        }
        // Only the flags each conversion defines reach the formatter.
        const bool character = conversion == 'c';
        const bool alternate = conversion == 'o' || conversion == 'x' || conversion == 'X';
        std::string spec = "%";
        for (char f : flags)
            if ((f != '#' || alternate) && (!character || f == '-'))
                spec += f;
        if (width > 0)
            spec += std::to_string(width);
        if (precision >= 0 && !character)
            spec += "." + std::to_string(precision);
        spec += conversion;
        const int value = next < count && values ? values[next] : 0;
        ++next;
        char buffer[2 * kMaxFieldWidth + 32];
        const bool isUnsigned = alternate || conversion == 'u';
        const int n = isUnsigned
            ? std::snprintf(buffer, sizeof buffer, spec.c_str(), static_cast<unsigned>(value))
            : std::snprintf(buffer, sizeof buffer, spec.c_str(), value);
        if (n > 0)
            out.append(buffer, std::min(static_cast<size_t>(n), sizeof buffer - 1));
        i = j + 1;
    }
    return out;
}

void CCutterDevice::SendCommand(const std::string& format, const int* values, int count)
{
    const std::string text = FormatCommand(format, values, count);
    if (m_writer && !text.empty())
        m_writer->Write(text);
}

void CCutterDevice::SendPoint(const std::string& format, float x, float y)
{
    const int values[2] = { TruncateToInt(y), TruncateToInt(x) };
    SendCommand(format, values, 2);
}

FloatPoint CCutterDevice::OffsetPoint(float heading) const
{
    const float x = std::cos(heading) * m_Offset / m_RS;
    const float y = std::sin(heading) * m_Offset / m_RS;
    return { static_cast<float>(TruncateToInt(x)), static_cast<float>(TruncateToInt(y)) };
}

float CCutterDevice::TurnTo(float heading) const
{
    // Both headings come from atan2 (-pi..pi): a difference above pi is the other way round.
    float d = std::fabs(heading - m_heading);
    if (d > kPi)
        d = kTwoPi - d;
    return d;
}

void CCutterDevice::MoveTo(float x, float y)
{
    if (m_inPath)
        EndPath();
    float tx = x;
    float ty = y;
    if (IsCompensating()) {
        m_currentPoint = { x, y };
        // The knife still trails by the vector of the previous path's last heading.
        tx = x + m_offsetVector.x;
        ty = y + m_offsetVector.y;
    }
    SendPoint(m_commands.MoveTo, tx, ty);
    m_inPath = 0;
}

void CCutterDevice::LineTo(float x, float y)
{
    if (m_inPath)
        OffsetLineTo(x, y);
    else
        FirstLineTo(x, y);
    m_inPath = 1;
}

void CCutterDevice::FirstLineTo(float x, float y)
{
    if (!IsCompensating()) {
        SendPoint(m_commands.LineTo, x, y);
    } else {
        const float a = std::atan2(y - m_currentPoint.y, x - m_currentPoint.x);
        const FloatPoint o = OffsetPoint(a);
        // A short cut at the start point turns the blade to the new heading.
        SendPoint(m_commands.LineTo, m_currentPoint.x + o.x, m_currentPoint.y + o.y);
        m_heading = a;
        m_offsetVector = o;
        SendPoint(m_commands.LineTo, x + o.x, y + o.y);
    }
    m_currentPoint = { x, y };
}

void CCutterDevice::OffsetLineTo(float x, float y)
{
    if (x == m_currentPoint.x && y == m_currentPoint.y)
        return;
    if (!IsCompensating()) {
        SendPoint(m_commands.LineToEx, x, y);
        m_currentPoint = { x, y };
        return;
    }
    const float a = std::atan2(y - m_currentPoint.y, x - m_currentPoint.x);
    const FloatPoint o = OffsetPoint(a);
    if (TurnTo(a) > kSwivelTurn)
        SendPoint(m_commands.LineToEx, m_currentPoint.x + o.x, m_currentPoint.y + o.y);
    m_heading = a;
    m_offsetVector = o;
    SendPoint(m_commands.LineToEx, x + o.x, y + o.y);
    m_currentPoint = { x, y };
}

void CCutterDevice::EndPath()
{
    if (!m_inPath)
        return;
    if (m_writer)
        m_writer->Write(" ");
    m_inPath = 0;
}

void CCutterDevice::CurveTo(FloatPoint p0, FloatPoint p1, FloatPoint p2, FloatPoint p3, int reset)
{
    m_flattenDepth = reset ? 0 : m_flattenDepth + 1;
    const float d1 = PointLineDistance(p0.x, p0.y, p3.x, p3.y, p1.x, p1.y);
    const float d2 = PointLineDistance(p0.x, p0.y, p3.x, p3.y, p2.x, p2.y);
    if (m_flattenDepth > 2 && (d1 < m_curveTolerance || m_flattenDepth > 10)
        && (d2 < m_curveTolerance || m_flattenDepth > 30)) {
        LineTo(p3.x, p3.y);
    } else {
        const float t = std::fabs(d1 - d2) < m_curveTolerance / 2 ? 0.5f : (d1 <= d2 ? 0.6666f : 0.3333f);
        CBezier first, second;
        CBezier(p0, p1, p2, p3).Split(t, first, second);
        CurveTo(first.P[0], first.P[1], first.P[2], first.P[3], 0);
        CurveTo(second.P[0], second.P[1], second.P[2], second.P[3], 0);
    }
    --m_flattenDepth;
}

void CCutterDevice::OverCut(const OutlinePoint* points, int32_t count, int32_t start)
{
    float remaining = static_cast<float>(m_OVERCUT);
    if (remaining <= 0 || !points || start < 0)
        return;
    for (int32_t i = start; i < count && remaining > 0; ++i) {
        const uint8_t flag = points[i].flag;
        if (flag == OF_END)
            break;
        if (!IsOnCurve(flag))
            continue;
        if (flag & OF_START) {
            // The overcut follows the contour just closed, never the next one.
            if (i != start)
                break;
            continue;
        }
        if (flag & (OF_OPEN_END | OF_CLOSE))
            break;
        if (points[i - 1].flag & OF_ONCURVE) {
            OverCutLineTo(points[i].x, points[i].y, remaining);
        } else if (i >= 3) {
            OverCutCurveTo({ points[i - 3].x, points[i - 3].y }, { points[i - 2].x, points[i - 2].y },
                { points[i - 1].x, points[i - 1].y }, { points[i].x, points[i].y }, remaining, 1);
        }
    }
}

void CCutterDevice::OverCutLineTo(float x, float y, float& remaining)
{
    if (m_inPath)
        OverCutOffsetLineTo(x, y, remaining);
    else
        FirstLineTo(x, y);
    m_inPath = 1;
}

void CCutterDevice::OverCutOffsetLineTo(float x, float y, float& remaining)
{
    const float dx = x - m_currentPoint.x;
    const float dy = y - m_currentPoint.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length < kShortestOverCut)
        return;
    float tx = x;
    float ty = y;
    if (remaining / length < 1) {
        tx = m_currentPoint.x + dx * remaining / length;
        ty = m_currentPoint.y + dy * remaining / length;
        remaining = 0;
    } else {
        remaining -= length;
    }
    if (!IsCompensating()) {
        SendPoint(m_commands.LineToEx, tx, ty);
        m_currentPoint = { tx, ty };
        return;
    }
    // The heading is that of the whole segment, the cut ends at the shortened target.
    const float a = std::atan2(dy, dx);
    const FloatPoint o = OffsetPoint(a);
    if (TurnTo(a) > kSwivelTurn)
        SendPoint(m_commands.LineToEx, m_currentPoint.x + o.x, m_currentPoint.y + o.y);
    m_heading = a;
    m_offsetVector = o;
    SendPoint(m_commands.LineToEx, tx + o.x, ty + o.y);
    m_currentPoint = { tx, ty };
}

void CCutterDevice::OverCutCurveTo(
    FloatPoint p0, FloatPoint p1, FloatPoint p2, FloatPoint p3, float& remaining, int reset)
{
    m_flattenDepth = reset ? 0 : m_flattenDepth + 1;
    const float d1 = PointLineDistance(p0.x, p0.y, p3.x, p3.y, p1.x, p1.y);
    const float d2 = PointLineDistance(p0.x, p0.y, p3.x, p3.y, p2.x, p2.y);
    if (m_flattenDepth > 2 && (d1 < m_curveTolerance || m_flattenDepth > 10)
        && (d2 < m_curveTolerance || m_flattenDepth > 30)) {
        OverCutLineTo(p3.x, p3.y, remaining);
    } else {
        const float t = std::fabs(d1 - d2) < m_curveTolerance / 2 ? 0.5f : (d1 <= d2 ? 0.6666f : 0.3333f);
        CBezier first, second;
        CBezier(p0, p1, p2, p3).Split(t, first, second);
        OverCutCurveTo(first.P[0], first.P[1], first.P[2], first.P[3], remaining, 0);
        if (remaining > 0)
            OverCutCurveTo(second.P[0], second.P[1], second.P[2], second.P[3], remaining, 0);
    }
    --m_flattenDepth;
}
