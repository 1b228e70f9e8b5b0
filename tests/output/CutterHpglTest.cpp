#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "model/GlyphSeg.h"
#include "output/CutInfo.h"
#include "output/PlotInk.h"
#include "output/CutterDevice.h"
#include "platform/SettingsFixture.h"

// HP-GL jobs of the default "Cutters.INI" profiles, judged by hp2xx. The driver sends y first:
// the page's downward axis is the plotter's X (the paper feed), the page's x its Y.

namespace {

// Black pixels' extent in plotter units of the window 0..6000 on both axes (100 dpi).
struct Extent {
    double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
    bool Any() const { return right >= left; }
};

constexpr double kUnitsPerPixel = 25.4 / 100 / 0.025;

struct Rendering {
    Extent extent;
    std::string report; // what hp2xx says about the stream
};

Rendering Render(const std::string& stream, const std::string& name)
{
    Rendering r;
    const std::string plt = ::testing::TempDir() + "qvx-cutter-" + name + ".plt";
    const std::string pbm = ::testing::TempDir() + "qvx-cutter-" + name + ".pbm";
    std::ofstream(plt, std::ios::binary) << stream;
    r.report = RunHp2xx("-t -m pbm -d 100 -x 0 -X 6000 -y 0 -Y 6000", plt, pbm);
    std::ifstream in(pbm, std::ios::binary);
    std::string magic;
    int w = 0, h = 0;
    in >> magic >> w >> h;
    in.get();
    if (magic != "P4" || w <= 0 || h <= 0)
        return r;
    const int rowBytes = (w + 7) / 8;
    std::vector<unsigned char> row(static_cast<size_t>(rowBytes));
    for (int y = 0; y < h && in.read(reinterpret_cast<char*>(row.data()), rowBytes); ++y) {
        for (int x = 0; x < w; ++x) {
            if (!(row[static_cast<size_t>(x / 8)] & (0x80 >> (x % 8))))
                continue;
            // hp2xx puts Y up: the last row is Y = 0.
            const double ux = x * kUnitsPerPixel, uy = (h - 1 - y) * kUnitsPerPixel;
            r.extent.left = std::min(r.extent.left, ux);
            r.extent.right = std::max(r.extent.right, ux);
            r.extent.bottom = std::min(r.extent.bottom, uy);
            r.extent.top = std::max(r.extent.top, uy);
        }
    }
    return r;
}

int Count(const std::string& report, const std::string& label)
{
    const size_t at = report.find(label);
    return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + label.size());
}

// hp2xx read every command and met nothing it did not expect.
void ExpectAccepted(const Rendering& r, const std::string& name)
{
    EXPECT_EQ(Count(r.report, "HPGL command(s) ignored:"), 0) << name << "\n" << r.report;
    EXPECT_EQ(Count(r.report, "Unexpected event(s):"), 0) << name << "\n" << r.report;
}

struct PenPoint {
    int x, y; // page axes, in steps
};

// Pen-down targets of the stream, back in page axes ("PDa,b;" is y = a, x = b).
std::vector<PenPoint> PenDownPoints(const std::string& stream)
{
    std::vector<PenPoint> points;
    size_t at = 0;
    while ((at = stream.find("PD", at)) != std::string::npos) {
        int a = 0, b = 0;
        if (std::sscanf(stream.c_str() + at, "PD%d,%d;", &a, &b) == 2)
            points.push_back({ b, a });
        at += 2;
    }
    return points;
}

class CutterHpgl : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveHp2xx())
            GTEST_SKIP() << "hp2xx is not installed";
        std::filesystem::copy_file(QVX_SOURCE_DIR "/resources/Cutters.INI", folders.Home() + "Cutters.INI",
            std::filesystem::copy_options::overwrite_existing);
    }

    std::string Job(const char* device, const CGlyphSeg& outline, float knifeOffset = 0)
    {
        const std::string out = ::testing::TempDir() + "qvx-cutter-hpgl-job.plt";
        CCutInfo options;
        options.AutoFeed = 0;
        options.CurveAccurate = 2.0f;
        options.PenSpeed = 40;
        options.PenForce = 80;
        options.KnifeOffset = knifeOffset;
        CCutterDevice driver(device);
        driver.Port().SelectPort(out);
        EXPECT_EQ(driver.Start(nullptr, options), 1) << driver.ErrorText();
        outline.PlotOutline(driver);
        driver.EndJob(options, 0);
        driver.End();
        return SettingsFolders::ReadText(out);
    }

    SettingsFolders folders;
};

constexpr float kKappa = 0.5522847f;

void Circle(CGlyphSeg& g, float cx, float cy, float r)
{
    const float k = kKappa * r;
    g.AddPoint(cx + r, cy, OF_MOVE);
    const float arcs[4][6] = {
        { cx + r, cy + k, cx + k, cy + r, cx, cy + r },
        { cx - k, cy + r, cx - r, cy + k, cx - r, cy },
        { cx - r, cy - k, cx - k, cy - r, cx, cy - r },
        { cx + k, cy - r, cx + r, cy - k, cx + r, cy },
    };
    for (int i = 0; i < 4; ++i) {
        g.AddPoint(arcs[i][0], arcs[i][1], OF_CONTROL);
        g.AddPoint(arcs[i][2], arcs[i][3], OF_CONTROL);
        g.AddPoint(arcs[i][4], arcs[i][5], i == 3 ? OF_CLOSE_POINT : OF_ONCURVE);
    }
}

// The letter D: a stem and a bowl, with its counter; in steps.
void LetterD(CGlyphSeg& g)
{
    g.AddPoint(1000, 1000, OF_MOVE);
    g.AddPoint(1000, 5000, OF_ONCURVE);
    g.AddPoint(2400, 5000, OF_ONCURVE);
    g.AddPoint(4400, 5000, OF_CONTROL);
    g.AddPoint(4400, 1000, OF_CONTROL);
    g.AddPoint(2400, 1000, OF_ONCURVE);
    g.AddPoint(1000, 1000, OF_CLOSE_POINT);
    g.AddPoint(1800, 1800, OF_MOVE);
    g.AddPoint(2400, 1800, OF_ONCURVE);
    g.AddPoint(3400, 1800, OF_CONTROL);
    g.AddPoint(3400, 4200, OF_CONTROL);
    g.AddPoint(2400, 4200, OF_ONCURVE);
    g.AddPoint(1800, 4200, OF_ONCURVE);
    g.AddPoint(1800, 1800, OF_CLOSE_POINT);
}

// Two pixels of hp2xx's raster.
constexpr double kTolerance = 2.5 * kUnitsPerPixel;

} // namespace

TEST_F(CutterHpgl, KnownOutlinesKeepTheirExtentAndShape)
{
    struct Case {
        const char* name;
        std::function<void(CGlyphSeg&)> build;
        double left, right, top, bottom; // page x and y extent in steps
    };
    const Case cases[] = {
        { "square", [](CGlyphSeg& g) { g.AddRectangle(1000, 2000, 5000, 4000); }, 1000, 5000, 2000, 4000 },
        { "circle", [](CGlyphSeg& g) { Circle(g, 3000, 2500, 1500); }, 1500, 4500, 1000, 4000 },
        // The bowl's widest point: the cubic's middle at 2400 + 0.75 * 2000.
        { "letter", LetterD, 1000, 3900, 1000, 5000 },
    };
    for (const Case& c : cases) {
        CGlyphSeg g;
        c.build(g);
        g.AddEnd();
        const std::string stream = Job("HP-GL cutter", g);
        ASSERT_EQ(stream.rfind("IN;PU0,0;PA;PU;SP1;VS40;PU;PU0,0;", 0), 0u) << stream.substr(0, 60);
        const Rendering r = Render(stream, c.name);
        ExpectAccepted(r, c.name);
        ASSERT_TRUE(r.extent.Any()) << c.name;
        // Plotter X is the page's y, plotter Y the page's x; one step is one plotter unit.
        EXPECT_NEAR(r.extent.left, c.top, kTolerance) << c.name;
        EXPECT_NEAR(r.extent.right, c.bottom, kTolerance) << c.name;
        EXPECT_NEAR(r.extent.bottom, c.left, kTolerance) << c.name;
        EXPECT_NEAR(r.extent.top, c.right, kTolerance) << c.name;
    }

    // Shape: the square's cuts are its corners; the circle's lie on it within the tolerance.
    CGlyphSeg square;
    square.AddRectangle(1000, 2000, 5000, 4000);
    square.AddEnd();
    const std::vector<PenPoint> corners = PenDownPoints(Job("HP-GL cutter", square));
    ASSERT_EQ(corners.size(), 4u);
    const PenPoint expected[] = { { 5000, 2000 }, { 5000, 4000 }, { 1000, 4000 }, { 1000, 2000 } };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(corners[i].x, expected[i].x) << i;
        EXPECT_EQ(corners[i].y, expected[i].y) << i;
    }
    CGlyphSeg circle;
    Circle(circle, 3000, 2500, 1500);
    circle.AddEnd();
    const std::vector<PenPoint> round = PenDownPoints(Job("HP-GL cutter", circle));
    EXPECT_GE(round.size(), 32u);
    for (const PenPoint& p : round)
        EXPECT_NEAR(std::hypot(p.x - 3000.0, p.y - 2500.0), 1500.0, 2.0) << p.x << "," << p.y;
}

TEST_F(CutterHpgl, EveryDefaultProfileSpeaksHpgl)
{
    const std::vector<std::string> devices = CCutterDevice::GetDeviceNames();
    ASSERT_GE(devices.size(), 3u);
    for (const std::string& device : devices) {
        CGlyphSeg g;
        LetterD(g);
        Circle(g, 4500, 3000, 500);
        g.AddEnd();
        // The knife profile turns the blade itself: 0.3 mm is 12 steps of offset.
        const std::string stream = Job(device.c_str(), g, 0.3f);
        const Rendering r = Render(stream, "profile");
        ExpectAccepted(r, device);
        ASSERT_TRUE(r.extent.Any()) << device;
        const double slack = kTolerance + 40; // knife offset, overcut and swivel cuts
        CCutterDevice probe(device.c_str());
        probe.m_Offset = 0.3f;
        // A knife the program turns is first aligned by a cut from the origin along page y.
        const double low = probe.IsCompensating() ? 0 : 1000;
        EXPECT_NEAR(r.extent.left, low, slack) << device;
        EXPECT_NEAR(r.extent.right, 5000, slack) << device;
        EXPECT_NEAR(r.extent.bottom, low, slack) << device;
        EXPECT_NEAR(r.extent.top, 5000, slack) << device;
    }
}
