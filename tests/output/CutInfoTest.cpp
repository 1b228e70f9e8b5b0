/*
 * Runs the cutting options through a Cutters.INI in the home folder that SettingsFolders gives. A
 * test writes that file or leaves it out, calls Load on a CCutInfo and compares the fields; one
 * also calls Save and compares the whole text. Load and Save take no path, so the SettingsFolders
 * has to exist before either is called.
 */
#include <gtest/gtest.h>

#include "output/CutInfo.h"
#include "platform/IniDocument.h"
#include "platform/SettingsFixture.h"

namespace {

std::string CuttersIni(const SettingsFolders& folders)
{
    return folders.Home() + "Cutters.INI";
}

} // namespace

TEST(CutInfo, MissingFileGivesTheDefaults)
{
    SettingsFolders folders;
    CCutInfo info;
    EXPECT_EQ(info.FilterColor, -1);
    EXPECT_EQ(info.PaperRect, CFloatRect(0, 0, 0, 0));
    // A value set beforehand shows that Load itself puts this field back to -1 and does not just
    // leave what the constructor gave.
    info.FilterColor = 5;
    info.Load();
    EXPECT_EQ(info.Port, "COM2");
    EXPECT_EQ(info.PaperRect, CFloatRect(0, 0, 400, 900));
    EXPECT_EQ(info.TestWidth, 18);
    EXPECT_EQ(info.PageRect, 0);
    EXPECT_EQ(info.AutoFeed, 1);
    EXPECT_EQ(info.TextLine, 1);
    EXPECT_EQ(info.Sort, 1);
    EXPECT_EQ(info.PenSpeed, 60);
    EXPECT_EQ(info.PenForce, 60);
    EXPECT_EQ(info.CurveAccurate, 2.0f);
    EXPECT_EQ(info.RemoteCut, 0);
    EXPECT_EQ(info.PauseCut, 1);
    EXPECT_EQ(info.SavePaper, 1);
    EXPECT_EQ(info.PageGaps, 10);
    EXPECT_EQ(info.ZoomCut, 1.0f);
    EXPECT_EQ(info.Mirror, 0);
    EXPECT_EQ(info.FilterColor, -1);
}

TEST(CutInfo, SaveWritesTheSectionAndLoadReadsItBack)
{
    SettingsFolders folders;
    SettingsFolders::WriteText(
        CuttersIni(folders), "[CutInfo]\nDevice=Plotter A\nPenSpeed=33\nPenForce=44\n");
    CCutInfo info;
    info.Load();
    info.Port = "LPT1";
    // The size here is 400.9 by 1200.5; the file gets whole numbers with the fraction dropped, 400
    // and 1200.
    info.PaperRect = CFloatRect(10, 20, 410.9f, 1220.5f);
    info.TestWidth = 25;
    info.PageRect = 1;
    info.AutoFeed = 0;
    info.CurveAccurate = 0.75f;
    info.ZoomCut = 1.5f;
    info.Mirror = 1;
    info.PenSpeed = 90; // shown by the cut bar, never written
    info.PenForce = 91;
    ASSERT_TRUE(info.Save());
    // The whole text is compared because order counts too: the lines already there, Device among
    // them, keep their place and text, and the new keys follow.
    EXPECT_EQ(SettingsFolders::ReadText(CuttersIni(folders)),
        "[CutInfo]\nDevice=Plotter A\nPenSpeed=33\nPenForce=44\nPort=LPT1\nPaperWidth=400\nPaperHeight=1200\n"
        "TestWidth=25\nPageRect=1\nAutoFeed=0\nTextLine=1\nSort=1\nCurveAccurate=0.7500\nRemoteCut=0\n"
        "PauseCut=1\nSavePaper=1\nPageGaps=10\nZoomCut=1.5000\nMirror=1\n");

    CCutInfo again;
    again.PaperRect = CFloatRect(5, 6, 7, 8);
    again.Load();
    EXPECT_EQ(again.PaperRect, CFloatRect(5, 6, 405, 1206)); // the corner stays, the size is read
    EXPECT_EQ(again.Port, "LPT1");
    EXPECT_EQ(again.CurveAccurate, 0.75f);
    EXPECT_EQ(again.ZoomCut, 1.5f);
    EXPECT_EQ(again.PenSpeed, 33);
    EXPECT_EQ(again.PenForce, 44);
    EXPECT_EQ(again.Mirror, 1);
}

TEST(CutInfo, LoadCorrectsValuesOutOfRange)
{
    struct Case {
        const char* text;
        float curve;
        float zoom;
        const char* port;
    };
    // An accuracy under 0.5 becomes 0.5, and so does text that is no number, which does not fall
    // back to the default 2. A zoom that is zero, negative or nan becomes 1. COM12345 gives COM1,
    // while a missing port gives COM2.
    const Case cases[] = { { "CurveAccurate=0.3\nZoomCut=-2\nPort=COM12345", 0.5f, 1.0f, "COM1" },
        { "CurveAccurate=0.5\nZoomCut=0", 0.5f, 1.0f, "COM2" },
        { "CurveAccurate=nan\nZoomCut=nan", 0.5f, 1.0f, "COM2" },
        { "CurveAccurate=abc\nZoomCut=0.25", 0.5f, 0.25f, "COM2" },
        { "CurveAccurate=3.25\nZoomCut=2\nPort=File", 3.25f, 2.0f, "File" } };
    for (const Case& c : cases) {
        SettingsFolders folders;
        SettingsFolders::WriteText(CuttersIni(folders), std::string("[CutInfo]\n") + c.text + "\n");
        CCutInfo info;
        info.Load();
        EXPECT_EQ(info.CurveAccurate, c.curve) << c.text;
        EXPECT_EQ(info.ZoomCut, c.zoom) << c.text;
        EXPECT_EQ(info.Port, c.port) << c.text;
    }
}
