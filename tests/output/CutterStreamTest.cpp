// Whole cut streams of large outlines, held to the bytes the driver has always given: the
// benchmark's round contours and a spread of random curves (small and huge, vertical and
// horizontal chords, knots), with and without knife compensation and overcut, through the
// driver's own port into a file and through a recording writer.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "model/GlyphSeg.h"
#include "output/CutInfo.h"
#include "output/CutterDevice.h"
#include "platform/SettingsFixture.h"

namespace {

const char* const kProfiles = "[CutterDevices]\nPlain=B\nKnife=K\n"
                              "[B]\nRS=0.025\nInitCmd=IN;\nAbsCmd=PA;\nPenUp=PU;\nHomeCmd=PU0,0;\n"
                              "MoveTo=PU%d,%d;\nLineTo=PD%d,%d;\nLineToEx=PD%d,%d;\nCutCmd=SP1;\n"
                              "SpeedCmd=VS%d;\nNewFrame=SP0;\nHardOffset=1\n"
                              "[K]\nRS=0.025\nInitCmd=IN;\nAbsCmd=PA;\nPenUp=PU;\nHomeCmd=PU0,0;\n"
                              "MoveTo=PU%d,%d;\nLineTo=PD%d,%d;\nLineToEx=PA%d,%d;\nCutCmd=SP1;\n"
                              "NewFrame=SP0;\nHardOffset=0\nOverCut=20\n";

// FNV-1a: a fingerprint of a stream too long to spell out.
uint64_t Fingerprint(std::string_view bytes)
{
    uint64_t h = 14695981039346656037ull;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

// The benchmark's outline: closed round contours of radius 200 steps, each a move and eight
// cubic arcs of 45 degrees.
void RoundContours(CGlyphSeg& g, int contours)
{
    constexpr int kArcs = 8;
    const double step = 2 * 3.14159265358979 / kArcs;
    const double handle = 4.0 / 3 * std::tan(step / 4);
    for (int c = 0; c < contours; ++c) {
        const double cx = (c % 200) * 500.0 + 300, cy = (c / 200) * 500.0 + 300, r = 200;
        auto at = [&](double a, double turn, uint8_t flag) {
            g.AddPoint(static_cast<float>(cx + r * std::cos(a) - turn * r * std::sin(a)),
                static_cast<float>(cy + r * std::sin(a) + turn * r * std::cos(a)), flag);
        };
        at(0, 0, OF_MOVE);
        for (int i = 0; i < kArcs; ++i) {
            at(i * step, handle, OF_CONTROL);
            at((i + 1) * step, -handle, OF_CONTROL);
            at((i + 1) * step, 0, i + 1 == kArcs ? OF_CLOSE_POINT : OF_ONCURVE);
        }
    }
}

// Random contours of lines and curves at scales from a step to far past the lines a curve may
// become, some with vertical or horizontal chords, some open.
void RandomContours(CGlyphSeg& g, int contours)
{
    std::mt19937 random(20261217);
    // The generator's own numbers only: the distributions of the library may change.
    auto unit = [&] { return static_cast<float>(random() % 1000000) / 1000000.0f; };
    const float scales[] = { 1.5f, 12, 200, 3000, 90000 };
    for (int c = 0; c < contours; ++c) {
        const float scale = scales[c % 5];
        const float ox = unit() * 40000, oy = unit() * 40000;
        auto point = [&] { return FloatPoint { ox + unit() * scale, oy + unit() * scale }; };
        FloatPoint last = point();
        g.AddPoint(last.x, last.y, OF_MOVE);
        const int pieces = 2 + static_cast<int>(random() % 6);
        for (int i = 0; i < pieces; ++i) {
            const bool endsContour = i + 1 == pieces;
            const uint8_t flag = !endsContour ? OF_ONCURVE : (c % 3 ? OF_CLOSE_POINT : OF_OPEN_POINT);
            FloatPoint to = point();
            if (random() % 7 == 0)
                to.x = last.x; // a vertical chord
            else if (random() % 7 == 0)
                to.y = last.y; // a horizontal one
            if (random() % 3 == 0) {
                g.AddPoint(to.x, to.y, flag);
            } else {
                const FloatPoint a = point(), b = point();
                g.AddPoint(a.x, a.y, OF_CONTROL);
                g.AddPoint(b.x, b.y, OF_CONTROL);
                g.AddPoint(to.x, to.y, flag);
            }
            last = to;
        }
    }
}

class RecordingPort : public CutterPortWriter {
public:
    bool Write(std::string_view text) override
    {
        bytes += text;
        return true;
    }
    std::string bytes;
};

struct Streams {
    std::string file, recorded;
};

Streams Cut(const SettingsFolders& folders, const char* device, float knifeOffset, const CGlyphSeg& outline)
{
    CCutInfo options;
    options.AutoFeed = 1;
    options.CurveAccurate = 2.0f;
    options.PenSpeed = 40;
    options.KnifeOffset = knifeOffset;
    Streams s;
    const std::string out = folders.Home() + "job.plt";
    {
        CCutterDevice driver(device);
        driver.Port().SelectPort(out);
        EXPECT_EQ(driver.Start(nullptr, options), 1) << driver.ErrorText();
        outline.PlotOutline(driver);
        driver.EndJob(options, 100000);
        driver.End();
    }
    s.file = SettingsFolders::ReadText(out);
    CCutterDevice driver(device);
    RecordingPort port;
    driver.SetPortWriter(&port);
    driver.Port().SelectPort(folders.Home() + "unused.plt");
    EXPECT_EQ(driver.Start(nullptr, options), 1) << driver.ErrorText();
    outline.PlotOutline(driver);
    driver.EndJob(options, 100000);
    driver.End();
    s.recorded = std::move(port.bytes);
    return s;
}

} // namespace

TEST(CutterStream, LargeOutlinesKeepTheirBytes)
{
    CGlyphSeg round, random;
    RoundContours(round, 400);
    round.AddEnd();
    RandomContours(random, 500);
    random.AddEnd();
    struct Case {
        const char* name;
        const CGlyphSeg* outline;
        const char* device;
        float knifeOffset;
        size_t size;
        uint64_t fingerprint;
    };
    const Case cases[] = {
        { "round", &round, "Plain", 0, 309800, 0xf602938159da60f5ull },
        { "round, knife", &round, "Knife", 0.3f, 324081, 0x73ca9c04a4d5cb6dull },
        { "random", &random, "Plain", 0, 807904, 0x8a907c0cb8c2704bull },
        { "random, knife", &random, "Knife", 0.3f, 857234, 0x87ff20dbfe07adddull },
    };
    SettingsFolders folders;
    SettingsFolders::WriteText(folders.Home() + "Cutters.INI", kProfiles);
    for (const Case& c : cases) {
        const Streams s = Cut(folders, c.device, c.knifeOffset, *c.outline);
        EXPECT_TRUE(s.file == s.recorded) << c.name;
        EXPECT_EQ(s.file.size(), c.size) << c.name;
        EXPECT_EQ(Fingerprint(s.file), c.fingerprint) << c.name << std::hex << " 0x" << Fingerprint(s.file);
    }
}

// The point commands' numbers at every length and at the edges of each length, both signs.
TEST(CutterStream, PointNumbersOfEveryLength)
{
    std::vector<int> values { 0, -2147483647 - 1, 2147483647 };
    for (long long power = 1; power <= 1000000000; power *= 10)
        for (const long long v : { power - 1, power, power + 1, 2 * power + 3 })
            for (const long long signedValue : { v, -v })
                if (signedValue >= -2147483648ll && signedValue <= 2147483647ll)
                    values.push_back(static_cast<int>(signedValue));
    CommandTemplate compiled;
    compiled.Use("PD%d,%d;");
    for (const int x : values) {
        const int pair[2] = { x, -x / 3 };
        std::string text;
        compiled.AppendTo(text, pair, 2);
        char expected[64];
        std::snprintf(expected, sizeof expected, "PD%d,%d;", pair[0], pair[1]);
        EXPECT_EQ(text, expected);
    }
}
