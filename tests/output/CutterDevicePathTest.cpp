#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/GlyphSeg.h"
#include "output/CutterDevice.h"

namespace {

// The port as the driver sees it: every write is kept.
class RecordingPort : public CutterPortWriter {
public:
    bool Write(std::string_view text) override
    {
        writes.emplace_back(text);
        return true;
    }
    std::string All() const
    {
        std::string s;
        for (const std::string& w : writes)
            s += w;
        return s;
    }
    int Count(char op) const
    {
        int n = 0;
        for (const std::string& w : writes)
            n += !w.empty() && w[0] == op;
        return n;
    }
    std::vector<std::string> writes;
};

class CutterDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        device.SetPortWriter(&port);
        device.m_commands.MoveTo = "M%d,%d;";
        device.m_commands.LineTo = "L%d,%d;";
        device.m_commands.LineToEx = "X%d,%d;";
    }
    // A knife that the driver compensates: offset 0.35 mm at 0.025 mm per step is 14 steps.
    void Compensate()
    {
        device.m_HardOffset = 0;
        device.m_PenMode = 0;
        device.m_Offset = 0.35f;
        device.m_RS = 0.025f;
    }
    RecordingPort port;
    CCutterDevice device;
};

} // namespace

TEST_F(CutterDeviceTest, OffsetVectorInWholeSteps)
{
    Compensate();
    ASSERT_TRUE(device.IsCompensating());
    const FloatPoint east = device.OffsetPoint(0);
    EXPECT_EQ(east.x, 14);
    EXPECT_EQ(east.y, 0);
    const FloatPoint south = device.OffsetPoint(1.5707964f);
    EXPECT_EQ(south.x, 0);
    EXPECT_EQ(south.y, 14);
    device.m_PenMode = 1;
    EXPECT_FALSE(device.IsCompensating());
}

TEST_F(CutterDeviceTest, PlainPathsAndTruncation)
{
    device.m_HardOffset = 1; // the plotter compensates itself
    device.MoveTo(-0.7f, 10.9f);
    device.LineTo(100.5f, -0.2f);
    device.LineTo(100.5f, -0.2f); // a repeated point sends nothing
    device.LineTo(200, 50);
    device.EndPath();
    device.EndPath();
    EXPECT_EQ(port.All(), "M10,0;L0,100;X50,200; ");
}

TEST_F(CutterDeviceTest, SharpCornersSwivelTheBlade)
{
    Compensate();
    device.MoveTo(0, 0);
    device.LineTo(1000, 0);
    // A right angle turns by more than 1.45 radians: one extra LineToEx at the corner.
    device.LineTo(1000, 1000);
    device.EndPath();
    EXPECT_EQ(port.All(), "M0,0;L0,14;L0,1014;X14,1000;X1014,1000; ");

    port.writes.clear();
    device.MoveTo(0, 0);
    device.LineTo(1000, 0);
    // A turn of 1.4 radians gets none.
    device.LineTo(1000 + 1000 * std::cos(1.4f), 1000 * std::sin(1.4f));
    EXPECT_EQ(port.Count('X'), 1);
}

TEST_F(CutterDeviceTest, TurnsAcrossTheBackwardDirection)
{
    // Headings of 3.0 and -3.0 radians differ by 6.0, but the knife turns by 0.28 only.
    Compensate();
    device.MoveTo(0, 0);
    device.LineTo(1000 * std::cos(3.0f), 1000 * std::sin(3.0f));
    const FloatPoint corner = device.m_currentPoint;
    device.LineTo(corner.x + 1000 * std::cos(-3.0f), corner.y + 1000 * std::sin(-3.0f));
    EXPECT_EQ(port.Count('X'), 1);

    // Headings of 0.1 and -3.1 radians: a turn of 3.08, nearly back on itself, needs the swivel.
    port.writes.clear();
    device.EndPath();
    device.MoveTo(0, 0);
    device.LineTo(1000 * std::cos(0.1f), 1000 * std::sin(0.1f));
    const FloatPoint tip = device.m_currentPoint;
    device.LineTo(tip.x + 1000 * std::cos(-3.1f), tip.y + 1000 * std::sin(-3.1f));
    EXPECT_EQ(port.Count('X'), 2);
}

TEST_F(CutterDeviceTest, FlatCurveGivesEightLines)
{
    device.MoveTo(0, 0);
    device.CurveTo({ 0, 0 }, { 100, 0 }, { 200, 0 }, { 300, 0 }, 1);
    EXPECT_EQ(port.Count('L') + port.Count('X'), 8);
    EXPECT_EQ(port.writes.back(), "X0,300;");

    // A bent curve is split until each piece lies within the tolerance.
    port.writes.clear();
    device.EndPath();
    device.MoveTo(0, 0);
    device.CurveTo({ 0, 0 }, { 0, 1000 }, { 1000, 1000 }, { 1000, 0 }, 1);
    EXPECT_GT(port.Count('X'), 8);
    EXPECT_EQ(port.writes.back(), "X0,1000;");
}

TEST_F(CutterDeviceTest, DamagedCurvesStayWithinTheirLines)
{
    // A port that gives up far beyond what any curve may send: a runaway flattening fails here
    // instead of running for ever.
    class GivingUpPort : public RecordingPort {
    public:
        bool Write(std::string_view text) override
        {
            if (writes.size() > 100000)
                throw std::length_error("runaway curve");
            return RecordingPort::Write(text);
        }
    } limited;
    device.SetPortWriter(&limited);
    const float nan = std::nanf("");
    const float inf = INFINITY;
    const std::vector<std::vector<FloatPoint>> curves = {
        { { 0, 0 }, { nan, 10 }, { 20, 20 }, { 30, 0 } },
        { { 0, 0 }, { 10, 10 }, { 20, inf }, { 30, 0 } },
        { { 0, 0 }, { 10, 10 }, { 20, 20 }, { nan, nan } },
        { { -1e30f, 0 }, { 0, 1e30f }, { 1e30f, 1e30f }, { 1e30f, -1e30f } },
        { { 0, 0 }, { 0, 3e6f }, { 3e6f, 3e6f }, { 3e6f, 0 } },
    };
    for (const std::vector<FloatPoint>& c : curves) {
        limited.writes.clear();
        device.EndPath();
        device.MoveTo(0, 0);
        device.CurveTo(c[0], c[1], c[2], c[3], 1);
        // Each curve may become 4096 lines, and one more for each split still pending.
        EXPECT_LE(limited.Count('L') + limited.Count('X'), 4096 + 31);
    }

    // A curve is never cut into more lines than it is device steps long (once past the
    // few lines that every curve gets).
    limited.writes.clear();
    device.EndPath();
    device.MoveTo(0, 0);
    device.m_curveTolerance = 0;
    device.CurveTo({ 0, 0 }, { 0, 100 }, { 100, 100 }, { 100, 0 }, 1);
    EXPECT_LE(limited.Count('L') + limited.Count('X'), 200 + 31);
    EXPECT_EQ(limited.writes.back(), "X0,100;");
}

// A new curve has its upper levels of splits found side by side; a curve continued from the top
// (no reset) goes through the splits one at a time. Given the lines a new curve gets, both must
// send the same commands: flat curves, curves split deeper, upright and level chords, curves
// that use up their lines, damaged ones.
TEST_F(CutterDeviceTest, NewCurvesSplitAsOneAtATime)
{
    // The lines a new curve gets: one per step of its extent, at least 64, at most 4096.
    const auto newCurveLines = [](const FloatPoint p[4]) {
        const auto [left, right] = std::minmax({ p[0].x, p[1].x, p[2].x, p[3].x });
        const auto [top, bottom] = std::minmax({ p[0].y, p[1].y, p[2].y, p[3].y });
        const float extent = (right - left) + (bottom - top);
        return extent < 4096 ? std::max(64, static_cast<int>(std::ceil(extent))) : 4096;
    };
    struct Curve {
        FloatPoint p[4];
        float tolerance;
    };
    const float nan = std::nanf("");
    std::vector<Curve> curves {
        { { { 0, 0 }, { 100, 0 }, { 200, 0 }, { 300, 0 } }, 2 },
        { { { 0, 0 }, { 0, 1000 }, { 1000, 1000 }, { 1000, 0 } }, 2 },
        { { { 0, 0 }, { 0, 1000 }, { 1000, 1000 }, { 1000, 0 } }, 0.05f },
        { { { 0, 0 }, { 900, 40 }, { -300, 700 }, { 50, 60 } }, 1 },
        { { { 0, 0 }, { 50, 30 }, { -50, 60 }, { 0, 90 } }, 0.5f },
        { { { 0, 7 }, { 30, 50 }, { 60, -50 }, { 90, 7 } }, 0.5f },
        { { { 5, 5 }, { 300, 0 }, { 0, 300 }, { 5, 5 } }, 1 },
        { { { 0, 0 }, { 0, 100 }, { 100, 100 }, { 100, 0 } }, 0 },
        { { { 0, 0 }, { nan, 10 }, { 20, 20 }, { 30, 0 } }, 2 },
        { { { 0, 0 }, { 10, 10 }, { 20, nan }, { 30, 0 } }, 2 },
        { { { 0, 0 }, { 10, 3e9f }, { 20, 20 }, { 30, 0 } }, 2 },
        // A dot: every line goes to the point already reached.
        { { { 5, 5 }, { 5, 5 }, { 5, 5 }, { 5, 5 } }, 2 },
        { { { 5, 5 }, { 5, 5 }, { 5, 5 }, { 5, 5 } }, 2 },
        // Even distances down to the halves, uneven ones in some quarters.
        { { { 0, 0 }, { -136, 23 }, { -177, -48 }, { 73, 124 } }, 2 },
        { { { 0, 0 }, { 126, -24 }, { 109, 86 }, { 32, -196 } }, 2 },
    };
    // Arcs of circles, of every size and sweep.
    for (const float radius : { 3.0f, 40.0f, 200.0f, 5000.0f })
        for (const float sweep : { 0.3f, 0.785398f, 1.5707964f, 2.5f }) {
            const float handle = 4.0f / 3 * std::tan(sweep / 4) * radius;
            curves.push_back({ { { radius, 0 }, { radius, handle },
                                   { radius * std::cos(sweep) + handle * std::sin(sweep),
                                       radius * std::sin(sweep) - handle * std::cos(sweep) },
                                   { radius * std::cos(sweep), radius * std::sin(sweep) } },
                2 });
        }
    // And many of every size and bend.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0, 1);
    for (int i = 0; i < 3000; ++i) {
        Curve c;
        const float scale = std::pow(10.0f, unit(random) * 5 - 1);
        for (FloatPoint& q : c.p)
            q = { unit(random) * scale, unit(random) * scale };
        if (i % 3 == 0) {
            // Made from a quadratic curve: split at 0.5 wherever the distances are even.
            const FloatPoint q = c.p[1];
            c.p[1] = { c.p[0].x + 2.0f / 3 * (q.x - c.p[0].x), c.p[0].y + 2.0f / 3 * (q.y - c.p[0].y) };
            c.p[2] = { c.p[3].x + 2.0f / 3 * (q.x - c.p[3].x), c.p[3].y + 2.0f / 3 * (q.y - c.p[3].y) };
        }
        if (i % 7 == 0)
            c.p[3].x = c.p[0].x;
        if (i % 11 == 0)
            c.p[3].y = c.p[0].y;
        c.tolerance = i % 13 == 0 ? 0 : std::pow(10.0f, unit(random) * 3 - 1.5f);
        curves.push_back(c);
    }
    // Cut as a path's first piece and after a line, with the knife turned by the plotter and by
    // the driver.
    RecordingPort once;
    const auto cut = [&](const Curve& c, bool afterLine, RecordingPort& to) {
        device.SetPortWriter(&to);
        device.m_inPath = 0;
        device.m_heading = 0;
        device.m_offsetVector = { 0, 0 };
        device.MoveTo(0, 0);
        if (afterLine)
            device.LineTo(c.p[0].x, c.p[0].y);
    };
    for (const bool knife : { false, true }) {
        if (knife)
            Compensate();
        for (size_t i = 0; i < curves.size(); ++i) {
            const Curve& c = curves[i];
            const bool afterLine = i % 2 == 1;
            device.m_curveTolerance = c.tolerance;
            port.writes.clear();
            once.writes.clear();
            cut(c, afterLine, port);
            device.CurveTo(c.p[0], c.p[1], c.p[2], c.p[3], 1);
            cut(c, afterLine, once);
            device.m_flattenDepth = -1;
            device.m_flattenBudget = newCurveLines(c.p);
            device.CurveTo(c.p[0], c.p[1], c.p[2], c.p[3], 0);
            ASSERT_EQ(port.All(), once.All())
                << c.p[0].x << ',' << c.p[0].y << ' ' << c.p[1].x << ',' << c.p[1].y << ' ' << c.p[2].x << ','
                << c.p[2].y << ' ' << c.p[3].x << ',' << c.p[3].y << " at " << c.tolerance
                << (knife ? " with the knife" : "");
        }
    }
}

TEST_F(CutterDeviceTest, OverCutAlongTheFirstSide)
{
    device.m_OVERCUT = 40;
    CGlyphSeg square;
    square.AddRectangle(0, 0, 1000, 1000);
    square.AddEnd();
    square.PlotOutline(device);
    EXPECT_EQ(port.All(), "M0,0;L0,1000;X1000,1000;X1000,0;X0,0;X0,40; ");
}

TEST_F(CutterDeviceTest, OverCutStaysOnItsContour)
{
    // The overcut is longer than the contour: it ends at the contour's end instead of cutting
    // across to the next subpath.
    device.m_OVERCUT = 100;
    CGlyphSeg glyph;
    glyph.AddRectangle(0, 0, 10, 10);
    glyph.AddLine(500, 500, 600, 500);
    glyph.AddEnd();
    glyph.PlotOutline(device);
    EXPECT_EQ(port.All(), "M0,0;L0,10;X10,10;X10,0;X0,0;X0,10;X10,10;X10,0; M500,500;L500,600; ");
}

TEST_F(CutterDeviceTest, OverCutNeverLooksBeforeTheContoursFirstRecord)
{
    // A damaged outline from a file: its first record is a plain point, not a start. The
    // records sit in a block of exactly their size, so a look before them shows under ASan.
    device.m_OVERCUT = 40;
    const std::vector<OutlinePoint> points { { 0, 0, OF_ONCURVE }, { 100, 0, OF_ONCURVE },
        { 0, 0, OF_CLOSE_POINT }, { 0, 0, OF_END } };
    device.OverCut(points.data(), static_cast<int32_t>(points.size()), 0);
    EXPECT_EQ(port.All(), "L0,100;");
}

TEST_F(CutterDeviceTest, OverCutFollowsCurves)
{
    Compensate();
    device.m_OVERCUT = 30;
    CGlyphSeg glyph;
    glyph.AddPoint(0, 0, OF_MOVE);
    glyph.AddPoint(0, 0, OF_CONTROL);
    glyph.AddPoint(1000, 0, OF_CONTROL);
    glyph.AddPoint(1000, 0, OF_ONCURVE);
    glyph.AddPoint(1000, 1000, OF_ONCURVE);
    glyph.AddPoint(0, 0, OF_CLOSE_POINT);
    glyph.AddEnd();
    glyph.PlotOutline(device);
    // The overcut's last cut ends 30 steps along the curve, knife offset included.
    const std::string last = port.writes[port.writes.size() - 2];
    EXPECT_EQ(last, "X0,44;");
    EXPECT_EQ(port.writes.back(), " ");
}

TEST_F(CutterDeviceTest, PlotOutlineDrivesThePathOperationsInOrder)
{
    device.m_OVERCUT = 0;
    CGlyphSeg glyph;
    glyph.AddRawPoint(OutlinePoint { 0, 0, OF_PEN_COLOR });
    glyph.AddRectangle(0, 0, 100, 50);
    glyph.AddRawPoint(OutlinePoint { 0, 0, OF_PEN_COLOR });
    glyph.AddLine(200, 0, 300, 0);
    glyph.AddPoint(400, 0, OF_MOVE);
    glyph.AddPoint(480, 0, OF_CONTROL);
    glyph.AddPoint(560, 0, OF_CONTROL);
    glyph.AddPoint(640, 0, OF_OPEN_POINT);
    glyph.AddEnd();
    glyph.PlotOutline(device);
    EXPECT_EQ(port.All(),
        "M0,0;L0,100;X50,100;X50,0;X0,0; "
        "M0,200;L0,300; "
        "M0,400;L0,430;X0,460;X0,490;X0,520;X0,550;X0,580;X0,610;X0,640; ");
}

TEST_F(CutterDeviceTest, FormatsTakeOnlyWhatTheyAreGiven)
{
    const int v[2] = { 7, -3 };
    EXPECT_EQ(CCutterDevice::FormatCommand("PD%d,%d;", v, 2), "PD7,-3;");
    EXPECT_EQ(CCutterDevice::FormatCommand("%05d|%-4i|%x|%%", v, 2), "00007|-3  |0|%");
    // Conversions without a value of ours stay text; missing values are 0.
    EXPECT_EQ(CCutterDevice::FormatCommand("%s%n%f%d%d%d", v, 2), "%s%n%f7-30");
    EXPECT_EQ(CCutterDevice::FormatCommand("!PG;%", nullptr, 0), "!PG;%");
    EXPECT_EQ(CCutterDevice::FormatCommand("%999999d", v, 2), "%999999d");
    EXPECT_EQ(CCutterDevice::FormatCommand("\x1b%c", v, 1), "\x1b\x07");
}

// The point commands are taken apart once: every format of up to four characters made of what
// a conversion can hold (and a NUL) gives the text FormatCommand gives, for any values.
TEST(CommandTemplate, GivesWhatTheFormatterGives)
{
    const std::string alphabet("%dicuoxXsn-+ #09.hl;\0", 21);
    const int values[][2] = { { 7, -3 }, { 0, 2147483647 }, { -2147483647 - 1, 255 } };
    std::vector<std::string> formats { "" };
    for (size_t begin = 0, length = 1; length <= 4; ++length) {
        const size_t end = formats.size();
        for (size_t i = begin; i < end; ++i)
            for (char c : alphabet)
                formats.push_back(formats[i] + c);
        begin = end;
    }
    formats.insert(formats.end(),
        { "PD%d,%d;", "%+08d|%-5i|%x%%%s%", "%5.2d,%lld;%hd", "%#o%#X%.3u%c", "%64d%65d", "%1000.64x",
            "%.64d%.65d", std::string("\0L%d%d", 6),
            // Texts around two plain numbers at the longest the short form takes, and one longer.
            "PDPDPDPDPDPDPDP%d,,,,,,,,,,,,,,,%d;;;;;;;;;;;;;;;", "PDPDPDPDPDPDPDPD%d,%d;", "%d%d",
            "%d,%d,%d" });
    CommandTemplate compiled;
    for (const std::string& format : formats) {
        compiled.Use(format);
        for (const auto& v : values) {
            for (int count = 0; count <= 2; ++count) {
                std::string text;
                compiled.AppendTo(text, v, count);
                ASSERT_EQ(text, CCutterDevice::FormatCommand(format, v, count)) << '"' << format << '"';
            }
        }
    }
}

// The profile's point commands may change between jobs: the next point takes the new one.
TEST_F(CutterDeviceTest, PointCommandsFollowAChangedFormat)
{
    device.MoveTo(1, 2);
    device.LineTo(3, 4);
    device.m_commands.MoveTo = "PU%d %d;";
    device.m_commands.LineTo = "";
    device.MoveTo(5, 6);
    device.LineTo(7, 8);
    device.m_commands.LineTo = "PD%x;";
    device.EndPath();
    device.LineTo(30, 26);
    EXPECT_EQ(port.All(), "M2,1;L4,3; PU6 5; PD1a;");
}
