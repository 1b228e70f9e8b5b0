#include "output/CutterDevice.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "model/Bezier.h"
#include "model/Helpers.h"
#include "output/CutInfo.h"
#include "output/DeviceProfile.h"
#include "platform/IniFile.h"

namespace {

constexpr float kPi = 3.1415926f;
constexpr float kTwoPi = 2 * kPi;
// A turn sharper than this swings the blade at the corner before cutting on.
constexpr float kSwivelTurn = 1.45f;
// An overcut piece shorter than this is not worth a command.
constexpr float kShortestOverCut = 0.8f;
// Field widths of a formatted value: a profile cannot ask for huge output.
constexpr int kMaxFieldWidth = 64;
// The lines one curve may become: a line per device step of the curve's extent, never fewer
// than a fine curve of any size needs and never more than a fixed number. A damaged curve (huge
// or not-a-number coordinates) cannot flood the plotter or keep the driver busy for ever.
constexpr int32_t kFewestCurvePieces = 64;
constexpr int32_t kMostCurvePieces = 4096;

int32_t CurvePieceBudget(
    const FloatPoint& p0, const FloatPoint& p1, const FloatPoint& p2, const FloatPoint& p3)
{
#if defined(__SSE2__)
    // Without a coordinate that is not a number the extremes are plain minima and maxima,
    // found without a branch to mispredict (which of two equal zeros is taken cannot change
    // the number of lines).
    // A point at a time: the points were just stored one by one, and a load across two of
    // them would wait for both stores to reach the cache.
    const auto pair = [](const FloatPoint& first, const FloatPoint& second) {
        double low, high;
        std::memcpy(&low, &first, sizeof low);
        std::memcpy(&high, &second, sizeof high);
        return _mm_castpd_ps(_mm_set_pd(high, low));
    };
    const __m128 a = pair(p0, p1);
    const __m128 b = pair(p2, p3);
    if (_mm_movemask_ps(_mm_cmpunord_ps(a, b)) == 0) {
        const __m128 low = _mm_min_ps(a, b);
        const __m128 high = _mm_max_ps(a, b);
        // x in lane 0, y in lane 1.
        const __m128 least = _mm_min_ps(low, _mm_movehl_ps(low, low));
        const __m128 most = _mm_max_ps(high, _mm_movehl_ps(high, high));
        const __m128 span = _mm_sub_ps(most, least);
        const float extent
            = _mm_cvtss_f32(span) + _mm_cvtss_f32(_mm_shuffle_ps(span, span, _MM_SHUFFLE(1, 1, 1, 1)));
        if (!(extent < static_cast<float>(kMostCurvePieces)))
            return kMostCurvePieces;
        return std::max(kFewestCurvePieces, static_cast<int32_t>(std::ceil(extent)));
    }
#endif
    const float xs[4] = { p0.x, p1.x, p2.x, p3.x };
    const float ys[4] = { p0.y, p1.y, p2.y, p3.y };
    const auto [left, right] = std::minmax_element(xs, xs + 4);
    const auto [top, bottom] = std::minmax_element(ys, ys + 4);
    const float extent = (*right - *left) + (*bottom - *top);
    // Not-a-number extents fail the comparison and get the fixed maximum.
    if (!(extent < static_cast<float>(kMostCurvePieces)))
        return kMostCurvePieces;
    return std::max(kFewestCurvePieces, static_cast<int32_t>(std::ceil(extent)));
}

#if defined(__SSE2__)
// Pieces of a curve side by side, one in each of four lanes: x[i] and y[i] hold control point
// i of every lane.
struct CubicLanes {
    __m128 x[4], y[4];
};

// PointLineDistances for the given lanes, one at a time.
[[gnu::noinline]] void LaneDistancesOneByOne(const CubicLanes& c, int lanes, __m128& d1, __m128& d2)
{
    alignas(16) float x[4][4], y[4][4], a[4], b[4];
    for (int i = 0; i < 4; ++i) {
        _mm_store_ps(x[i], c.x[i]);
        _mm_store_ps(y[i], c.y[i]);
    }
    _mm_store_ps(a, d1);
    _mm_store_ps(b, d2);
    for (; lanes != 0; lanes &= lanes - 1) {
        const int i = __builtin_ctz(static_cast<unsigned>(lanes));
        PointLineDistances(
            x[0][i], y[0][i], x[3][i], y[3][i], { x[1][i], y[1][i] }, { x[2][i], y[2][i] }, a[i], b[i]);
    }
    d1 = _mm_load_ps(a);
    d2 = _mm_load_ps(b);
}

// PointLineDistances of each lane's control points from its chord: the same operations in the
// same order, each correctly rounded as the single ones are, so the same bits. The lanes the
// slope form does not serve (an upright or level chord, a distance that is not finite) are
// done again by PointLineDistances itself.
[[gnu::always_inline]] inline void LaneDistances(const CubicLanes& c, __m128& d1, __m128& d2)
{
    const __m128 k = _mm_div_ps(_mm_sub_ps(c.y[0], c.y[3]), _mm_sub_ps(c.x[0], c.x[3]));
    const __m128 offset = _mm_sub_ps(c.y[0], _mm_mul_ps(c.x[0], k));
    const __m128 root = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(k, k), _mm_set1_ps(1.0f)));
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    d1 = _mm_div_ps(
        _mm_and_ps(_mm_add_ps(_mm_sub_ps(_mm_mul_ps(k, c.x[1]), c.y[1]), offset), magnitude), root);
    d2 = _mm_div_ps(
        _mm_and_ps(_mm_add_ps(_mm_sub_ps(_mm_mul_ps(k, c.x[2]), c.y[2]), offset), magnitude), root);
    // Not below infinity: infinite or not a number.
    const __m128 infinity = _mm_set1_ps(INFINITY);
    const __m128 other = _mm_or_ps(_mm_or_ps(_mm_cmpeq_ps(c.x[0], c.x[3]), _mm_cmpeq_ps(c.y[0], c.y[3])),
        _mm_or_ps(_mm_cmpnlt_ps(d1, infinity), _mm_cmpnlt_ps(d2, infinity)));
    const int lanes = _mm_movemask_ps(other);
    if (lanes != 0)
        LaneDistancesOneByOne(c, lanes, d1, d2);
}

// The lanes whose distances are nearly even: FlattenPiece splits those pieces at 0.5.
inline __m128 LaneEven(__m128 d1, __m128 d2, float tolerance)
{
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    return _mm_cmplt_ps(_mm_and_ps(_mm_sub_ps(d1, d2), magnitude), _mm_set1_ps(tolerance / 2));
}

// The split parameter of FlattenPiece for each lane's distances: 0.5 for nearly even ones,
// else nearer the end whose control point lies closer to the chord.
inline __m128 LaneSplitParameters(__m128 d1, __m128 d2, float tolerance)
{
    const __m128 even = LaneEven(d1, d2, tolerance);
    const __m128 early = _mm_cmple_ps(d1, d2);
    const __m128 uneven
        = _mm_or_ps(_mm_and_ps(early, _mm_set1_ps(0.6666f)), _mm_andnot_ps(early, _mm_set1_ps(0.3333f)));
    return _mm_or_ps(_mm_and_ps(even, _mm_set1_ps(0.5f)), _mm_andnot_ps(even, uneven));
}

inline __m128 LaneLerp(__m128 a, __m128 b, __m128 t)
{
    return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), t));
}

// SplitCubic of each lane at its own t, the same operations in the same order.
inline void LaneSplit(const __m128 p[4], __m128 t, __m128 first[4], __m128 second[4])
{
    const __m128 a = LaneLerp(p[0], p[1], t);
    const __m128 e = LaneLerp(p[1], p[2], t);
    const __m128 f = LaneLerp(p[2], p[3], t);
    const __m128 b = LaneLerp(a, e, t);
    const __m128 c = LaneLerp(e, f, t);
    const __m128 m = LaneLerp(b, c, t);
    first[0] = p[0];
    first[1] = a;
    first[2] = b;
    first[3] = m;
    second[0] = m;
    second[1] = c;
    second[2] = f;
    second[3] = p[3];
}

inline void LaneSplit(const CubicLanes& c, __m128 t, CubicLanes& first, CubicLanes& second)
{
    LaneSplit(c.x, t, first.x, second.x);
    LaneSplit(c.y, t, first.y, second.y);
}
// The curve in every lane.
inline CubicLanes CurveInLanes(const FloatPoint p[4])
{
    CubicLanes c;
    for (int i = 0; i < 4; ++i) {
        c.x[i] = _mm_set1_ps(p[i].x);
        c.y[i] = _mm_set1_ps(p[i].y);
    }
    return c;
}

// The eighths of the curve as FlattenPiece splits it over its first three levels, level by
// level: the first halves of A1, B1, A2, B2 (the halves A, B of the curve, their halves A1, A2
// and B1, B2) in first, the second halves in second, with their distances.
void SplitEighths(const FloatPoint p[4], float tolerance, CubicLanes& first, CubicLanes& second, __m128& d1,
    __m128& d2, __m128& e1, __m128& e2)
{
    CubicLanes level = CurveInLanes(p);
    // A and B in every lane.
    LaneDistances(level, d1, d2);
    LaneSplit(level, LaneSplitParameters(d1, d2, tolerance), first, second);
    // A, B, A, B: their halves A1, B1 and A2, B2.
    for (int i = 0; i < 4; ++i) {
        level.x[i] = _mm_unpacklo_ps(first.x[i], second.x[i]);
        level.y[i] = _mm_unpacklo_ps(first.y[i], second.y[i]);
    }
    LaneDistances(level, d1, d2);
    LaneSplit(level, LaneSplitParameters(d1, d2, tolerance), first, second);
    for (int i = 0; i < 4; ++i) {
        level.x[i] = _mm_movelh_ps(first.x[i], second.x[i]);
        level.y[i] = _mm_movelh_ps(first.y[i], second.y[i]);
    }
    LaneDistances(level, d1, d2);
    LaneSplit(level, LaneSplitParameters(d1, d2, tolerance), first, second);
    LaneDistances(first, d1, d2);
    LaneDistances(second, e1, e2);
}

// SplitEighths for the curves every piece of which is split at 0.5 (an arc of a circle, a curve
// made from a quadratic one): all three levels are split at 0.5 first, then the distances of
// all fifteen pieces are found at once. False, and the split is to be done level by level,
// when a piece above the eighths has distances that split it elsewhere.
bool HalvedEighths(const FloatPoint p[4], float tolerance, CubicLanes& first, CubicLanes& second, __m128& d1,
    __m128& d2, __m128& e1, __m128& e2)
{
    const __m128 half = _mm_set1_ps(0.5f);
    const CubicLanes curve = CurveInLanes(p);
    CubicLanes halves, quarters, upper;
    LaneSplit(curve, half, first, second);
    for (int i = 0; i < 4; ++i) {
        halves.x[i] = _mm_unpacklo_ps(first.x[i], second.x[i]);
        halves.y[i] = _mm_unpacklo_ps(first.y[i], second.y[i]);
        // The curve, the curve, A, B.
        upper.x[i] = _mm_shuffle_ps(curve.x[i], halves.x[i], _MM_SHUFFLE(1, 0, 0, 0));
        upper.y[i] = _mm_shuffle_ps(curve.y[i], halves.y[i], _MM_SHUFFLE(1, 0, 0, 0));
    }
    LaneSplit(halves, half, first, second);
    for (int i = 0; i < 4; ++i) {
        quarters.x[i] = _mm_movelh_ps(first.x[i], second.x[i]);
        quarters.y[i] = _mm_movelh_ps(first.y[i], second.y[i]);
    }
    LaneSplit(quarters, half, first, second);
    __m128 u1, u2, q1, q2;
    LaneDistances(upper, u1, u2);
    LaneDistances(quarters, q1, q2);
    LaneDistances(first, d1, d2);
    LaneDistances(second, e1, e2);
    return _mm_movemask_ps(_mm_and_ps(LaneEven(u1, u2, tolerance), LaneEven(q1, q2, tolerance))) == 0xf;
}
#endif

bool IsFlag(char c)
{
    return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0';
}

// Reads one piece of a command format from i: a character of text, "%%" as a percent sign,
// or a conversion (%[flags][width][.precision][length]conversion) that takes a value. A percent
// sign that starts no conversion we give a value to stays text. Returns where the next begins.
size_t ScanPiece(const std::string& format, size_t i, CommandTemplate::Piece& piece)
{
    using Kind = CommandTemplate::Piece::Kind;
    piece.kind = Kind::Text;
    piece.text.clear();
    const char c = format[i];
    if (c != '%') {
        piece.text += c;
        return i + 1;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
        piece.text += '%';
        return i + 2;
    }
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
        piece.text += '%';
        return i + 1;
    }
    if (flags.empty() && width == 0 && precision < 0 && (conversion == 'd' || conversion == 'i')) {
        // The plain "%d" of every coordinate, without the formatter's cost.
        piece.kind = Kind::Decimal;
        return j + 1;
    }
    // Only the flags each conversion defines reach the formatter.
    const bool character = conversion == 'c';
    const bool alternate = conversion == 'o' || conversion == 'x' || conversion == 'X';
    piece.text = "%";
    for (char f : flags)
        if ((f != '#' || alternate) && (!character || f == '-'))
            piece.text += f;
    if (width > 0)
        piece.text += std::to_string(width);
    if (precision >= 0 && !character)
        piece.text += "." + std::to_string(precision);
    piece.text += conversion;
    piece.kind = alternate || conversion == 'u' ? Kind::FormattedUnsigned : Kind::Formatted;
    return j + 1;
}

// Room for a value of a conversion piece: a plain decimal, or the C formatter's text (its fields
// are at most kMaxFieldWidth wide) and its terminating NUL.
constexpr size_t kDecimalRoom = 11;
constexpr size_t kFormattedRoom = 2 * kMaxFieldWidth + 32;

// Writes the value as a conversion piece asks to out (room for the piece's kind); its length.
size_t FormatValue(char* out, const CommandTemplate::Piece& piece, int value)
{
    using Kind = CommandTemplate::Piece::Kind;
    if (piece.kind == Kind::Decimal) {
        const auto [end, error] = std::to_chars(out, out + kDecimalRoom, value);
        (void)error;
        return static_cast<size_t>(end - out);
    }
    const int n = piece.kind == Kind::FormattedUnsigned
        ? std::snprintf(out, kFormattedRoom, piece.text.c_str(), static_cast<unsigned>(value))
        : std::snprintf(out, kFormattedRoom, piece.text.c_str(), value);
    return n > 0 ? std::min(static_cast<size_t>(n), kFormattedRoom - 1) : 0;
}

// Appends the value as a conversion piece asks.
void AppendValue(std::string& out, const CommandTemplate::Piece& piece, int value)
{
    char buffer[kFormattedRoom];
    out.append(buffer, FormatValue(buffer, piece, value));
}

constexpr const char* DeviceListSection = "CutterDevices";
// Length correction factors outside this range are taken for mistakes.
constexpr float kLowestRatio = 0.9f;
constexpr float kHighestRatio = 1.1f;
// The step sizes, knife offsets and extra feeds (millimetres) a profile may give.
constexpr float kSmallestStep = 0.001f;
constexpr float kLargestStep = 10.0f;
constexpr float kLargestKnifeOffset = 10.0f;
constexpr int kLargestPageGap = 10000;

float CheckedRatio(float ratio)
{
    // Not a number counts as outside too.
    return ratio >= kLowestRatio && ratio <= kHighestRatio ? ratio : 1.0f;
}

} // namespace

CCutterDevice g_CutterDevice;

bool CCutterDevice::PortWriter::Write(std::string_view text)
{
    if (text.empty())
        return true;
    std::memcpy(Room(text.size()), text.data(), text.size());
    return Commit(text.size());
}

char* CCutterDevice::PortWriter::Grow(size_t n)
{
    const size_t capacity = std::max(m_size + n, kPieceSize + kPieceRoom);
    auto grown = std::make_unique<char[]>(capacity);
    if (m_size > 0)
        std::memcpy(grown.get(), m_buffer.get(), m_size);
    m_buffer = std::move(grown);
    m_capacity = capacity;
    return m_buffer.get() + m_size;
}

bool CCutterDevice::PortWriter::Flush()
{
    if (m_size == 0)
        return true;
    const bool written = m_port.Write(std::string_view(m_buffer.get(), m_size), &m_ends);
    Drop();
    return written;
}

CCutterDevice::CCutterDevice(const char* deviceName)
{
    // "Cutters.INI" is always looked up in the program's folder (g_CuttersIni holds the bare
    // name), so the global instance needs no other global at construction.
    if (deviceName)
        Load(deviceName);
}

CCutterDevice::~CCutterDevice()
{
    End();
}

std::vector<std::string> CCutterDevice::GetDeviceNames()
{
    return g_CuttersIni.GetKeyNames(DeviceListSection);
}

bool CCutterDevice::Load(const char* deviceName)
{
    if (deviceName)
        m_deviceName = deviceName;
    DeviceProfileReader profile(g_CuttersIni, DeviceListSection, m_deviceName);
    m_sectionName = profile.Section();

    CutterCommands& c = m_commands;
    ReadCommonCommands(profile, c);
    // Every coordinate is divided by the step: none of 0 or below, and none so small or large
    // that a page's steps leave the plotter's integers.
    m_RS = profile.Number("RS", 0.025f, kSmallestStep, kLargestStep);

    m_SetSpeed = profile.Integer("SetSpeed", 1);
    m_DefaultSpeed = profile.Unsigned16("DefaultSpeed", 40);
    m_speedMaximum = profile.RangeMaximum("SpeedRanger");
    m_SetForce = profile.Integer("SetForce", 0);
    m_DefaultForce = profile.Unsigned16("DefaultForce", 80);
    m_forceMaximum = profile.RangeMaximum("ForceRanger");
    m_HardOffset = profile.Integer("HardOffset", 1);
    // A plotter that turns its knife itself works as a pen only when it has a pen command.
    m_PenMode = m_HardOffset == 0 || !c.PlotCmd.empty() ? profile.Integer("PenMode", 0) : 0;
    m_Offset = profile.Number("Offset", 0.3f, 0, kLargestKnifeOffset);
    m_mmPAGEGAP = profile.Integer("mmPAGEGAP", 0, 0, kLargestPageGap);
    m_OVERCUT = profile.Integer("OVERCUT", 0);
    m_OutMethod = profile.Unsigned16("OutMethod", 1);
    m_RatioX = CheckedRatio(profile.NumberAsStored("RatioX", 1.0f));
    m_RatioY = CheckedRatio(profile.NumberAsStored("RatioY", 1.0f));
    m_profileError = profile.Error();
    return profile.Ok();
}

bool CCutterDevice::Save()
{
    // A refused profile stays as the user wrote it, to be mended there: the defaults standing
    // in for its bad values must not overwrite them.
    if (m_deviceName.empty() || !m_profileError.empty())
        return false;
    CIniFile& ini = g_CuttersIni;
    m_sectionName = ini.ReadString(DeviceListSection, m_deviceName);
    if (m_sectionName.empty())
        return false;
    const std::string& section = m_sectionName;
    ini.BeginBatch();
    ini.WriteFloat(section, "Offset", m_Offset);
    ini.WriteInt(section, "OverCut", m_OVERCUT);
    ini.WriteInt(section, "DefaultSpeed", m_DefaultSpeed);
    ini.WriteInt(section, "DefaultForce", m_DefaultForce);
    ini.WriteInt(section, "SetForce", m_SetForce);
    ini.WriteInt(section, "SetSpeed", m_SetSpeed);
    ini.WriteInt(section, "PenMode", m_PenMode);
    m_RatioX = CheckedRatio(m_RatioX);
    m_RatioY = CheckedRatio(m_RatioY);
    ini.WriteFloat(section, "RatioX", m_RatioX);
    ini.WriteFloat(section, "RatioY", m_RatioY);
    return ini.EndBatch();
}

int CCutterDevice::Start(QWidget* progressWindow, const CCutInfo& options)
{
    g_BezierTable.SetSteps(100);
    m_Offset = options.KnifeOffset;
    m_inPath = 0;
    m_curveTolerance = options.CurveAccurate;
    m_cancel = 0;
    m_portWriter.Drop();
    // A refused profile sends nothing at all: neither its commands nor its numbers can be
    // trusted. ErrorText says which key.
    if (!m_profileError.empty())
        return 0;
    // A port that cannot be opened ends the job here: nothing is sent and the caller says why.
    if (!m_Port.Open(m_OutMethod, progressWindow, &m_cancel)) {
        m_Port.Close();
        return 0;
    }
    m_portWriter.SetPieceSize(m_Port.PieceSize());
    SendInitCommands(options);
    if (IsCompensating())
        AlignKnife();
    PenUpHome();
    return 1;
}

void CCutterDevice::SendInitCommands(const CCutInfo& options)
{
    const CutterCommands& c = m_commands;
    if (!c.InitCmd.empty() && m_writer)
        m_writer->Write(c.InitCmd + c.HomeCmd + c.RSCMD + c.AbsCmd + c.PenUp + c.SubJoin);
    const std::string& mode
        = m_PenMode ? (m_HardOffset && !c.PlotCmd.empty() ? c.PlotCmd : std::string()) : c.CutCmd;
    if (!mode.empty() && m_writer)
        m_writer->Write(mode);
    if (!c.SpeedCmd.empty() && m_SetSpeed) {
        const int speed = options.PenSpeed;
        SendCommand(c.SpeedCmd, &speed, 1);
    }
    if (!c.ForceCmd.empty() && m_SetForce) {
        const int force = options.PenForce;
        SendCommand(c.ForceCmd, &force, 1);
    }
}

int CCutterDevice::PenUpHome()
{
    SendCommand(m_commands.PenUp);
    SendCommand(m_commands.HomeCmd);
    return 1;
}

void CCutterDevice::AlignKnife()
{
    const float offset = m_Offset;
    m_Offset = 0;
    MoveTo(0, 0);
    FirstLineToEx(0, 100);
    m_Offset = offset;
    m_offsetVector = { 0, static_cast<float>(TruncateToInt(m_Offset / m_RS)) };
}

void CCutterDevice::FirstLineToEx(float x, float y)
{
    if (!IsCompensating()) {
        SendPoint(PointCommand::LineTo, x, y);
    } else {
        const float a = std::atan2(y - m_currentPoint.y, x - m_currentPoint.x);
        const FloatPoint o = OffsetPoint(a);
        SendPoint(PointCommand::LineToEx, m_currentPoint.x + o.x, m_currentPoint.y + o.y);
        m_offsetVector = o;
        SendPoint(PointCommand::LineTo, x + o.x, y + o.y);
    }
    m_currentPoint = { x, y };
}

int CCutterDevice::EndJob(const CCutInfo& options, int extent)
{
    if (m_cancel && m_writer == &m_portWriter) {
        // Stopped by the user: the port ended on a whole command. The pen goes up and the end
        // follows, unless the port takes nothing any more.
        m_portWriter.Drop();
        if (!m_Port.FinishStoppedJob()) {
            m_inPath = 0;
            return 1;
        }
        EndPath();
        SendCommand(m_commands.PenUp);
    }
    const float feed = static_cast<float>(extent) + static_cast<float>(m_mmPAGEGAP) / m_RS;
    const float offset = m_Offset;
    m_Offset = 0;
    if (options.AutoFeed) {
        MoveTo(0, feed);
        if (!m_commands.FeedCmd.empty()) {
            const int zero = 0;
            SendCommand(m_commands.FeedCmd, &zero, 1);
        }
    } else {
        MoveTo(0, 0);
        PenUpHome();
    }
    if (!m_commands.NewFrame.empty())
        SendCommand(m_commands.NewFrame);
    m_Offset = offset;
    m_inPath = 0;
    m_portWriter.Flush();
    return 1;
}

void CCutterDevice::End()
{
    m_portWriter.Flush();
    m_Port.Close();
}

std::string CCutterDevice::FormatCommand(const std::string& format, const int* values, int count)
{
    std::string out;
    int next = 0;
    CommandTemplate::Piece piece;
    for (size_t i = 0; i < format.size();) {
        i = ScanPiece(format, i, piece);
        if (piece.kind == CommandTemplate::Piece::Kind::Text) {
            out += piece.text;
        } else {
            AppendValue(out, piece, next < count && values ? values[next] : 0);
            ++next;
        }
    }
    return out;
}

void CommandTemplate::Compile(const std::string& format)
{
    m_format = format;
    m_pieces.clear();
    Piece piece;
    for (size_t i = 0; i < format.size();) {
        i = ScanPiece(format, i, piece);
        // Runs of text become one piece.
        if (piece.kind == Piece::Kind::Text && !m_pieces.empty() && m_pieces.back().kind == Piece::Kind::Text)
            m_pieces.back().text += piece.text;
        else
            m_pieces.push_back(piece);
    }
    m_maxLength = 0;
    for (const Piece& p : m_pieces)
        m_maxLength += p.kind == Piece::Kind::Text ? p.text.size()
            : p.kind == Piece::Kind::Decimal       ? kDecimalRoom
                                                   : kFormattedRoom;
    // The whole array of a short text is copied, past the text's end.
    m_maxLength += sizeof(ShortText::bytes);

    m_twoDecimals = false;
    int decimals = 0;
    size_t slot = 0;
    bool shortTexts = true;
    for (ShortText& t : m_texts)
        t = ShortText();
    for (const Piece& p : m_pieces) {
        if (p.kind == Piece::Kind::Decimal) {
            ++decimals;
            slot = static_cast<size_t>(decimals);
        } else if (p.kind == Piece::Kind::Text && slot < 3 && p.text.size() < sizeof(ShortText::bytes)) {
            std::memcpy(m_texts[slot].bytes, p.text.data(), p.text.size());
            m_texts[slot].size = static_cast<uint8_t>(p.text.size());
        } else {
            shortTexts = false;
        }
    }
    m_twoDecimals = shortTexts && decimals == 2;
    m_ready = true;
}

size_t CommandTemplate::FormatPieces(char* out, const int* values, int count) const
{
    char* const begin = out;
    int next = 0;
    for (const Piece& piece : m_pieces) {
        if (piece.kind == Piece::Kind::Text) {
            std::memcpy(out, piece.text.data(), piece.text.size());
            out += piece.text.size();
        } else {
            out += FormatValue(out, piece, next < count && values ? values[next] : 0);
            ++next;
        }
    }
    return static_cast<size_t>(out - begin);
}

void CommandTemplate::AppendTo(std::string& out, const int* values, int count) const
{
    const size_t start = out.size();
    out.resize(start + m_maxLength);
    out.resize(start + FormatTo(out.data() + start, values, count));
}

void CCutterDevice::SendCommand(const std::string& format, const int* values, int count)
{
    const std::string text = FormatCommand(format, values, count);
    if (m_writer && !text.empty())
        m_writer->Write(text);
}

void CCutterDevice::SendPoint(PointCommand command, float x, float y)
{
    const int values[2] = { TruncateToInt(y), TruncateToInt(x) };
    const std::string& format = command == PointCommand::MoveTo ? m_commands.MoveTo
        : command == PointCommand::LineTo                       ? m_commands.LineTo
                                                                : m_commands.LineToEx;
    CommandTemplate& compiled = m_pointTemplates[static_cast<int>(command)];
    compiled.Use(format);
    if (!m_writer)
        return;
    if (m_writer == &m_portWriter) {
        // Formatted where the port's next piece gathers.
        const size_t length = compiled.FormatTo(m_portWriter.Room(compiled.MaxLength()), values, 2);
        if (length > 0)
            m_portWriter.Commit(length);
        return;
    }
    SendPointText(compiled, values);
}

void CCutterDevice::SendPointText(const CommandTemplate& compiled, const int values[2])
{
    std::string text(compiled.MaxLength(), '\0');
    text.resize(compiled.FormatTo(text.data(), values, 2));
    if (!text.empty())
        m_writer->Write(text);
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
    SendPoint(PointCommand::MoveTo, tx, ty);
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
        SendPoint(PointCommand::LineTo, x, y);
    } else {
        const float a = std::atan2(y - m_currentPoint.y, x - m_currentPoint.x);
        const FloatPoint o = OffsetPoint(a);
        // A short cut at the start point turns the blade to the new heading.
        SendPoint(PointCommand::LineTo, m_currentPoint.x + o.x, m_currentPoint.y + o.y);
        m_heading = a;
        m_offsetVector = o;
        SendPoint(PointCommand::LineTo, x + o.x, y + o.y);
    }
    m_currentPoint = { x, y };
}

void CCutterDevice::OffsetLineTo(float x, float y)
{
    if (x == m_currentPoint.x && y == m_currentPoint.y)
        return;
    if (IsCompensating()) {
        KnifeLineTo(x, y);
        return;
    }
    SendPoint(PointCommand::LineToEx, x, y);
    m_currentPoint = { x, y };
}

void CCutterDevice::KnifeLineTo(float x, float y)
{
    const float a = std::atan2(y - m_currentPoint.y, x - m_currentPoint.x);
    KnifeLineTo(x, y, a, OffsetPoint(a));
}

void CCutterDevice::KnifeLineTo(float x, float y, float a, FloatPoint o)
{
    if (TurnTo(a) > kSwivelTurn)
        SendPoint(PointCommand::LineToEx, m_currentPoint.x + o.x, m_currentPoint.y + o.y);
    m_heading = a;
    m_offsetVector = o;
    SendPoint(PointCommand::LineToEx, x + o.x, y + o.y);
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
    const FloatPoint curve[4] = { p0, p1, p2, p3 };
    FlattenCurve(curve, nullptr, reset);
}

void CCutterDevice::FlattenCurve(const FloatPoint p[4], float* remaining, int reset)
{
    int32_t budget = reset ? CurvePieceBudget(p[0], p[1], p[2], p[3]) : m_flattenBudget;
    const int32_t depth = reset ? 0 : m_flattenDepth + 1;
#if defined(__SSE2__)
    // A new curve has lines to spare for its first eight pieces, and without an overcut no
    // piece stops the cut early: the pieces can be found level by level.
    if (reset && !remaining) {
        FlattenNewCurve(p, budget);
        m_flattenBudget = budget;
        m_flattenDepth = depth - 1;
        return;
    }
#endif
    if (remaining)
        FlattenPiece<true>(p, remaining, depth, budget);
    else
        FlattenPiece<false>(p, nullptr, depth, budget);
    m_flattenBudget = budget;
    m_flattenDepth = depth - 1;
}

template <bool kOverCut>
void CCutterDevice::FlattenPiece(const FloatPoint p[4], float* remaining, int32_t depth, int32_t& budget)
{
    float d1 = 0, d2 = 0;
    PointLineDistances(p[0].x, p[0].y, p[3].x, p[3].y, p[1], p[2], d1, d2);
    const float tolerance = m_curveTolerance;
    const bool flat = depth > 2 && (d1 < tolerance || depth > 10) && (d2 < tolerance || depth > 30);
    // Once the curve has used up its lines, the pieces still pending are cut straight.
    if (flat || budget <= 0) {
        --budget;
        if (kOverCut)
            OverCutLineTo(p[3].x, p[3].y, *remaining);
        else
            LineTo(p[3].x, p[3].y);
        return;
    }
    const float t = std::fabs(d1 - d2) < tolerance / 2 ? 0.5f : (d1 <= d2 ? 0.6666f : 0.3333f);
    FloatPoint first[4], second[4];
    SplitCubic(p, t, first, second);
    FlattenPiece<kOverCut>(first, remaining, depth + 1, budget);
    if (!kOverCut || *remaining > 0)
        FlattenPiece<kOverCut>(second, remaining, depth + 1, budget);
}

#if defined(__SSE2__)
void CCutterDevice::FlattenNewCurve(const FloatPoint p[4], int32_t& budget)
{
    // FlattenPiece always splits a piece above the fourth level, and the split of a piece
    // depends on that piece alone. So the three levels of splits and the eight pieces below them
    // are found side by side in the lanes, a few long waits for divisions and roots instead of
    // fifteen in a row (one, when every split is at 0.5); then the eight go out in the order of
    // the recursion, each that is not flat yet through the recursion from its level.
    const float tolerance = m_curveTolerance;
    CubicLanes first, second;
    __m128 d1, d2, e1, e2;
    if (!HalvedEighths(p, tolerance, first, second, d1, d2, e1, e2))
        SplitEighths(p, tolerance, first, second, d1, d2, e1, e2);
    const __m128 limit = _mm_set1_ps(tolerance);
    const int flatFirst = _mm_movemask_ps(_mm_and_ps(_mm_cmplt_ps(d1, limit), _mm_cmplt_ps(d2, limit)));
    const int flatSecond = _mm_movemask_ps(_mm_and_ps(_mm_cmplt_ps(e1, limit), _mm_cmplt_ps(e2, limit)));
    alignas(16) float pieces[2][2][4][4];
    for (int i = 0; i < 4; ++i) {
        _mm_store_ps(pieces[0][0][i], first.x[i]);
        _mm_store_ps(pieces[0][1][i], first.y[i]);
        _mm_store_ps(pieces[1][0][i], second.x[i]);
        _mm_store_ps(pieces[1][1][i], second.y[i]);
    }
    if ((flatFirst & flatSecond) == 0xf) {
        // Eight lines, well within the curve's allowance.
        budget -= 8;
        FloatPoint ends[8];
        for (int i = 0; i < 4; ++i)
            for (int half = 0; half < 2; ++half) {
                const int lane = (i & 1) * 2 + (i >> 1);
                ends[2 * i + half] = { pieces[half][0][3][lane], pieces[half][1][3][lane] };
            }
        if (IsCompensating())
            KnifeLines(ends, 8);
        else
            StraightLines(ends, 8);
        return;
    }
    // In the recursion's order: A (A1 in lane 0, A2 in lane 2), then B (B1 in 1, B2 in 3). A
    // piece reached after the curve has used up its lines is cut straight as a whole: to the end
    // of its last eighth, which is its own end.
    constexpr int kQuarterLanes[2][2] = { { 0, 2 }, { 1, 3 } };
    const auto endOf = [&](int lane) { LineTo(pieces[1][0][3][lane], pieces[1][1][3][lane]); };
    for (const auto& quarters : kQuarterLanes) {
        if (budget <= 0) {
            --budget;
            endOf(quarters[1]);
            continue;
        }
        for (const int lane : quarters) {
            if (budget <= 0) {
                --budget;
                endOf(lane);
                continue;
            }
            for (int half = 0; half < 2; ++half) {
                const float(*x)[4] = pieces[half][0];
                const float(*y)[4] = pieces[half][1];
                const bool flat = ((half == 0 ? flatFirst : flatSecond) >> lane) & 1;
                if (flat || budget <= 0) {
                    --budget;
                    LineTo(x[3][lane], y[3][lane]);
                    continue;
                }
                const FloatPoint q[4] = { { x[0][lane], y[0][lane] }, { x[1][lane], y[1][lane] },
                    { x[2][lane], y[2][lane] }, { x[3][lane], y[3][lane] } };
                FlattenPiece<false>(q, nullptr, 3, budget);
            }
        }
    }
}
#endif

void CCutterDevice::KnifeLines(const FloatPoint* ends, int count)
{
    int first = 0;
    if (!m_inPath && count > 0) {
        LineTo(ends[0].x, ends[0].y);
        first = 1;
    }
    // As OffsetLineTo goes along them: a line to the point already reached is left out, every
    // other turns the knife. The headings and offsets wait for the maths library and not on each
    // other, so they are all asked for before any line is sent.
    constexpr int kMost = 8;
    float headings[kMost] = {};
    FloatPoint offsets[kMost] = {};
    bool moves[kMost] = {};
    count = std::min(count, kMost);
    FloatPoint at = m_currentPoint;
    for (int i = first; i < count; ++i) {
        moves[i] = !(ends[i].x == at.x && ends[i].y == at.y);
        if (moves[i]) {
            headings[i] = std::atan2(ends[i].y - at.y, ends[i].x - at.x);
            at = ends[i];
        }
    }
    for (int i = first; i < count; ++i)
        if (moves[i])
            offsets[i] = OffsetPoint(headings[i]);
    for (int i = first; i < count; ++i)
        if (moves[i])
            KnifeLineTo(ends[i].x, ends[i].y, headings[i], offsets[i]);
    m_inPath = 1;
}

void CCutterDevice::StraightLines(const FloatPoint* ends, int count)
{
    int first = 0;
    if (!m_inPath && count > 0) {
        LineTo(ends[0].x, ends[0].y);
        first = 1;
    }
    m_inPath = 1;
    CommandTemplate& compiled = m_pointTemplates[static_cast<int>(PointCommand::LineToEx)];
    compiled.Use(m_commands.LineToEx);
    if (m_writer != &m_portWriter || !compiled.IsTwoDecimals()) {
        for (int i = first; i < count; ++i)
            OffsetLineTo(ends[i].x, ends[i].y);
        return;
    }
    // As OffsetLineTo goes along them, each line a LineToEx and one to the point already
    // reached left out; the format is the same for all of them.
    constexpr int kMost = 8;
    count = std::min(count, kMost);
    char* const room = m_portWriter.Room(static_cast<size_t>(count) * compiled.MaxLength());
    char* out = room;
    uint32_t commandEnds[kMost];
    size_t made = 0;
    const CommandTemplate::PointTexts texts = compiled.Texts();
    FloatPoint at = m_currentPoint;
    for (int i = first; i < count; ++i) {
        if (ends[i].x == at.x && ends[i].y == at.y)
            continue;
        at = ends[i];
        out += CommandTemplate::FormatTwoDecimals(texts, out, TruncateToInt(at.y), TruncateToInt(at.x));
        commandEnds[made++] = static_cast<uint32_t>(out - room);
    }
    m_currentPoint = at;
    m_portWriter.MarkEach(commandEnds, made);
    m_portWriter.FlushWhenFull();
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
        // The contour's first record is passed over whatever its flag (a damaged outline may
        // not start with a start point): no record before it is ever looked at.
        if (i == start || !IsOnCurve(flag))
            continue;
        // The overcut follows the contour just closed, never the next one.
        if (flag & OF_START)
            break;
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
        SendPoint(PointCommand::LineToEx, tx, ty);
        m_currentPoint = { tx, ty };
        return;
    }
    // The heading is that of the whole segment, the cut ends at the shortened target.
    const float a = std::atan2(dy, dx);
    const FloatPoint o = OffsetPoint(a);
    if (TurnTo(a) > kSwivelTurn)
        SendPoint(PointCommand::LineToEx, m_currentPoint.x + o.x, m_currentPoint.y + o.y);
    m_heading = a;
    m_offsetVector = o;
    SendPoint(PointCommand::LineToEx, tx + o.x, ty + o.y);
    m_currentPoint = { tx, ty };
}

void CCutterDevice::OverCutCurveTo(
    FloatPoint p0, FloatPoint p1, FloatPoint p2, FloatPoint p3, float& remaining, int reset)
{
    const FloatPoint curve[4] = { p0, p1, p2, p3 };
    FlattenCurve(curve, &remaining, reset);
}
