/*
 * Runs whole cutter jobs against small Cutters.INI profiles and compares the bytes that reach the
 * output file with command strings written out in full. Each test first creates a settings folder
 * and writes its profiles there, because a CCutterDevice has its profile values as soon as it is
 * constructed. A job then goes through Start, the drawing calls, EndJob and End, in that order,
 * and its file is read back. Other tests look at the device's fields directly: defaults, range
 * limits, what Save writes, and the state left by a port that fails to open.
 */
#include <gtest/gtest.h>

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
#include "output/CutterDevice.h"
#include "platform/SettingsFixture.h"

namespace {

// A profile whose every command shows where it lands in the stream.
const char* const kTestProfile = "[T]\n"
                                 "RS=0.05\n"
                                 "RSCMD=RS;\n"
                                 "InitCmd=\\x1b.(IN;\n"
                                 "HomeCmd=H;\n"
                                 "AbsCmd=PA;\n"
                                 "PenUp=U%%;\n"
                                 "SubJoin=\\r\\n\n"
                                 "MoveTo=M%d,%d;\n"
                                 "LineTo=L%d,%d;\n"
                                 "LineToEx=X%d,%d;\n"
                                 "SpeedCmd=V%d;\n"
                                 "ForceCmd=F%d;\n"
                                 "SetForce=1\n"
                                 "CutCmd=C;\n"
                                 "FeedCmd=FEED%d;\n"
                                 "NewFrame=NF\\\\;\n"
                                 "mmPAGEGAP=5\n";

// Speed 60 and force 70 differ from the device defaults of 40 and 80, so V60 and F70 in a stream
// can only come from these options.
CCutInfo Options(int autoFeed, float knifeOffset = 0)
{
    CCutInfo options;
    options.AutoFeed = autoFeed;
    options.KnifeOffset = knifeOffset;
    options.CurveAccurate = 2.0f;
    options.PenSpeed = 60;
    options.PenForce = 70;
    return options;
}

// Call this before constructing the device; a device built earlier would not have these values.
void WriteCutters(const SettingsFolders& folders, const std::string& text)
{
    SettingsFolders::WriteText(folders.Home() + "Cutters.INI", text);
}

// One job through the driver's own port into a file; the file's bytes.
std::string RunJob(const char* device, const CCutInfo& options,
    const std::function<void(CCutterDevice&)>& draw, int extent = 1000)
{
    const std::string out = ::testing::TempDir() + "qvx-cutter-job.plt";
    // Every job uses the same path, so a file left by an earlier job must not pass for this one's
    // output.
    std::filesystem::remove(out);
    CCutterDevice driver(device);
    driver.Port().SelectPort(out);
    // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void.
    EXPECT_EQ(driver.Start(nullptr, options), 1) << driver.ErrorText();
    draw(driver);
    EXPECT_EQ(driver.EndJob(options, extent), 1);
    // The driver is still alive when the file is read below, so the bytes have to be in the file
    // once End returns. End leaves m_cancel at 1 after a successful job too.
    driver.End();
    EXPECT_EQ(driver.m_cancel, 1);
    return SettingsFolders::ReadText(out);
}

// Covers truncation and repeats: (10.9, -0.7) becomes M0,10 because truncation goes towards zero,
// the second (20, 30) adds no command, and 40.99 becomes 40. The first cut of a path uses LineTo,
// the following one LineToEx.
void ThreeSegments(CCutterDevice& d)
{
    d.MoveTo(10.9f, -0.7f);
    d.LineTo(20, 30);
    d.LineTo(20, 30);
    d.LineTo(40.99f, 30);
}

} // namespace

TEST(CutterJob, ExactStreamsOfWholeJobs)
{
    struct Case {
        const char* name;
        std::string profile; // added to the test profile
        int autoFeed;
        std::string expected;
    };
    // The begin string is joined as it stands (a doubled percent sign stays doubled there);
    // PenUp and HomeCmd on their own go through the formatter.
    const std::string begin = "\x1b.(IN;H;RS;PA;U%%;\r\n";
    // The feed case ends at extent 1000 plus 5 mm / 0.05 mm per step = 1100, sent as page y in
    // M1100,0. With autoFeed 0 the job ends at the origin with pen up and home instead.
    const Case cases[] = {
        // Begin string, mode, speed and force; y first, truncated; feed by extent + gap / RS.
        { "feed", "", 1, begin + "C;V60;F70;U%;H;" + "M0,10;L30,20;X30,40; " + "M1100,0;FEED0;NF\\;" },
        { "home", "", 0, begin + "C;V60;F70;U%;H;" + "M0,10;L30,20;X30,40; " + "M0,0;U%;H;NF\\;" },
        // Without InitCmd the whole begin string is left out.
        { "no init", "InitCmd=\n", 0, "C;V60;F70;U%;H;M0,10;L30,20;X30,40; M0,0;U%;H;NF\\;" },
        // A plotter that turns its knife itself and has no pen command is a cutter whatever
        // PenMode says; with a pen command it takes it.
        { "pen ignored", "PenMode=1\nPlotCmd=\nSetSpeed=0\nSetForce=0\n", 0,
            begin + "C;U%;H;M0,10;L30,20;X30,40; M0,0;U%;H;NF\\;" },
        { "pen", "PenMode=1\nPlotCmd=P;\nSetSpeed=0\nSetForce=0\n", 0,
            begin + "P;U%;H;M0,10;L30,20;X30,40; M0,0;U%;H;NF\\;" },
        { "pen, no plot command", "PenMode=1\nHardOffset=0\nSetSpeed=0\nSetForce=0\n", 0,
            begin + "U%;H;M0,10;L30,20;X30,40; M0,0;U%;H;NF\\;" },
        // Commands longer than the old 19-character fields are kept whole.
        { "long",
            "InitCmd=IN;\\x1b.@9000;0:\\x1b.N;19:\\x1b.I81;;17:\\x1b.M;;;13:\\x1b.(;VS10;\nSetForce=0\n", 0,
            std::string("IN;\x1b.@9000;0:\x1b.N;19:\x1b.I81;;17:\x1b.M;;;13:\x1b.(;VS10;")
                + "H;RS;PA;U%%;\r\n" + "C;V60;U%;H;M0,10;L30,20;X30,40; M0,0;U%;H;NF\\;" },
    };
    for (const Case& c : cases) {
        SettingsFolders folders;
        // Later keys of a section do not replace earlier ones: the case's keys come first.
        std::string ini = std::string("[CutterDevices]\nTest=T\n") + kTestProfile;
        // The insertion point is directly below the section header, so RS has to stay in the
        // profile: without it find returns npos and insert throws. An empty value counts as well,
        // which is how "InitCmd=" hides the later InitCmd.
        ini.insert(ini.find("RS=0.05"), c.profile);
        WriteCutters(folders, ini);
        const std::string stream = RunJob("Test", Options(c.autoFeed), ThreeSegments);
        EXPECT_EQ(stream, c.expected) << c.name;
    }
}

// With no section the numeric fields take their defaults and no command has any text. Start and
// EndJob still succeed, and moves, cuts and feed leave just the separating space.
TEST(CutterJob, UnknownDeviceSendsOnlyTheSeparators)
{
    SettingsFolders folders;
    WriteCutters(folders, std::string("[CutterDevices]\nTest=T\n") + kTestProfile);
    CCutterDevice probe("Missing");
    EXPECT_EQ(probe.m_sectionName, "");
    EXPECT_EQ(probe.m_RS, 0.025f);
    EXPECT_EQ(probe.m_SetSpeed, 1);
    EXPECT_EQ(probe.m_DefaultSpeed, 40);
    EXPECT_EQ(probe.m_DefaultForce, 80);
    EXPECT_EQ(probe.m_HardOffset, 1);
    EXPECT_EQ(probe.m_Offset, 0.3f);
    EXPECT_EQ(probe.m_OutMethod, 1);
    EXPECT_EQ(RunJob("Missing", Options(1), ThreeSegments), " ");
}

TEST(CutterJob, CompensatingJobAlignsTheKnifeFirst)
{
    SettingsFolders folders;
    WriteCutters(folders,
        "[CutterDevices]\nKnife=K\n[K]\nRS=0.025\nHardOffset=0\nMoveTo=M%d,%d;\nLineTo=L%d,%d;\n"
        "LineToEx=X%d,%d;\nPenUp=U;\nHomeCmd=H;\nSetSpeed=0\n");
    // 0.35 mm / 0.025 mm per step gives a vector 14 steps long. It is checked inside the callback
    // because it must be in place after Start and before the first move.
    const std::string stream = RunJob("Knife", Options(0, 0.35f), [](CCutterDevice& d) {
        EXPECT_EQ(d.m_offsetVector.x, 0);
        EXPECT_EQ(d.m_offsetVector.y, 14);
        d.MoveTo(100, 100); // the knife still points along +y
        // The heading turns from +y to +x, so the vector becomes (14, 0). The first cut swivels
        // the blade to (114, 100), the second runs to (214, 100); y first, these are L100,114 and
        // L100,214.
        d.LineTo(200, 100);
    });
    // Alignment cut at the origin along +y, pen up and home; the move carries the vector of
    // +y; the end moves are not compensated.
    EXPECT_EQ(stream, "M0,0;L100,0;U;H;M114,100;L100,114;L100,214; M0,0;U;H;");
}

TEST(CutterJob, ProfileValues)
{
    struct Case {
        const char* keys;
        uint16_t speedMaximum, forceMaximum;
        float ratioX, ratioY;
        int penMode;
    };
    // A range supplies its last number as the maximum, whether it has one or two, and 0 stands for
    // no range. Ratios count from 0.9 to 1.1 inclusive; 0.8999 and 1.1001 fall back to 1.
    // PenMode=1 is dropped when HardOffset is 1 and there is no PlotCmd.
    const Case cases[] = {
        { "SpeedRanger=10,120\nForceRanger=5,400\n", 120, 400, 1.0f, 1.0f, 0 },
        { "SpeedRanger=120\nRatioX=0.9\nRatioY=1.1\n", 120, 0, 0.9f, 1.1f, 0 },
        { "RatioX=0.8999\nRatioY=1.1001\n", 0, 0, 1.0f, 1.0f, 0 },
        { "HardOffset=0\nPenMode=1\n", 0, 0, 1.0f, 1.0f, 1 },
        { "HardOffset=1\nPenMode=1\n", 0, 0, 1.0f, 1.0f, 0 },
    };
    for (const Case& c : cases) {
        SettingsFolders folders;
        WriteCutters(folders, std::string("[CutterDevices]\nA=S\n[S]\n") + c.keys);
        CCutterDevice d("A");
        EXPECT_EQ(d.m_speedMaximum, c.speedMaximum) << c.keys;
        EXPECT_EQ(d.m_forceMaximum, c.forceMaximum) << c.keys;
        EXPECT_EQ(d.m_RatioX, c.ratioX) << c.keys;
        EXPECT_EQ(d.m_RatioY, c.ratioY) << c.keys;
        EXPECT_EQ(d.m_PenMode, c.penMode) << c.keys;
    }
}

TEST(CutterJob, SaveWritesWhatTheCutBarChanges)
{
    SettingsFolders folders;
    WriteCutters(folders, "[CutterDevices]\nA=S\nB=S2\n[S]\nOffset=0.3\nOVERCUT=5\n");
    EXPECT_EQ(CCutterDevice::GetDeviceNames(), (std::vector<std::string> { "A", "B" }));
    CCutterDevice d("A");
    EXPECT_EQ(d.m_OVERCUT, 5);
    d.m_Offset = 0.45f;
    d.m_OVERCUT = 12;
    d.m_DefaultSpeed = 33;
    d.m_RatioX = 1.05f;
    // Outside the accepted ratios, so Save resets it to 1 in the object as well as in the file.
    d.m_RatioY = 1.5f;
    ASSERT_TRUE(d.Save());
    EXPECT_EQ(d.m_RatioY, 1.0f);
    // Keys already present are rewritten in place and the others appended to the section. Floats
    // get four decimals, enough for 0.45 to read back as the same float.
    EXPECT_EQ(SettingsFolders::ReadText(folders.Home() + "Cutters.INI"),
        "[CutterDevices]\nA=S\nB=S2\n[S]\nOffset=0.4500\nOVERCUT=12\nDefaultSpeed=33\nDefaultForce=80\n"
        "SetForce=0\nSetSpeed=1\nPenMode=0\nRatioX=1.0500\nRatioY=1.0000\n");
    CCutterDevice again("A");
    EXPECT_EQ(again.m_OVERCUT, 12);
    EXPECT_EQ(again.m_Offset, 0.45f);
    // A device constructed without a name has no section to write to, so Save reports failure.
    CCutterDevice nameless;
    EXPECT_FALSE(nameless.Save());
}

TEST(CutterJob, APortThatCannotBeOpenedEndsTheJobAndSendsNothing)
{
    SettingsFolders folders;
    WriteCutters(folders, std::string("[CutterDevices]\nTest=T\n") + kTestProfile);
    SettingsFolders::WriteText(
        folders.Home() + "Port.INI", "[PortMap]\nCOM3=\nCOM1=" + folders.Home() + "missing/ttyUSB0\n");
    struct Case {
        const char* port;
        const char* message;
    };
    // One port per way to fail: COM9 is absent from the map, COM3 is mapped to nothing, and COM1
    // points into a directory that does not exist.
    const Case cases[] = { { "COM9", "not known" }, { "COM3", "no device" }, { "COM1", "cannot be opened" } };
    for (const Case& c : cases) {
        CCutterDevice d("Test");
        d.Port().SelectPort(c.port);
        EXPECT_EQ(d.Start(nullptr, Options(1)), 0) << c.port;
        EXPECT_NE(d.ErrorText().find(c.port), std::string::npos) << d.ErrorText();
        EXPECT_NE(d.ErrorText().find(c.message), std::string::npos) << d.ErrorText();
        EXPECT_EQ(d.m_cancel, 1) << c.port;
        EXPECT_FALSE(d.Port().IsOpen());
        // Drawing and ending go on after the failed Start, as a caller ignoring its result would
        // do; the checks below the loop cover these calls too.
        ThreeSegments(d);
        d.EndJob(Options(1), 100);
        d.End();
    }
    EXPECT_FALSE(std::filesystem::exists(folders.Home() + "missing"));
    // SelectPort also takes file paths, so an unmapped port name must not end up as a file in the
    // working directory.
    EXPECT_FALSE(std::filesystem::exists("COM9"));
}
