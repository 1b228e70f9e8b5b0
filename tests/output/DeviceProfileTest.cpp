#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include <filesystem>
#include <memory>
#include <string>

#include "model/PolygonBuilders.h"
#include "model/SegArray.h"
#include "output/CarveDevice.h"
#include "output/CarveDlg.h"
#include "output/CutBar.h"
#include "output/CutFrame.h"
#include "output/CutInfo.h"
#include "output/CutView.h"
#include "output/CutterDevice.h"
#include "output/Port.h"
#include "platform/DialogRunner.h"
#include "platform/MessageBox.h"
#include "platform/SettingsFixture.h"

// The cutter and engraver profiles are read by one reader, which refuses a profile holding a
// value the drivers cannot work with and names the key.

namespace {

struct RangeCase {
    const char* keys; // put before the profile's own keys, so they win
    const char* key; // the key the refusal must name; empty: the profile is good
};

// Values at and beyond the edges of what a profile may hold. The refused values broke jobs:
// a step of 0 or below made every coordinate INT_MAX, numbers beyond 16 bits wrapped (70000
// became 4464).
const RangeCase kCutterCases[] = {
    { "RS=0\n", "RS" },
    { "RS=-0.025\n", "RS" },
    { "RS=0.0000001\n", "RS" },
    { "RS=fine\n", "RS" },
    { "RS=\n", "RS" },
    { "RS=0.001\n", "" },
    { "RS=10\n", "" },
    { "DefaultSpeed=70000\n", "DefaultSpeed" },
    { "DefaultSpeed=65535\n", "" },
    { "DefaultForce=-1\n", "DefaultForce" },
    { "SpeedRanger=1,70000\n", "SpeedRanger" },
    { "ForceRanger=1,heavy\n", "ForceRanger" },
    { "ForceRanger=1,65535\n", "" },
    { "Offset=-0.3\n", "Offset" },
    { "Offset=nan\n", "Offset" },
    { "mmPAGEGAP=-5\n", "mmPAGEGAP" },
    { "OutMethod=65536\n", "OutMethod" },
    { "OVERCUT=99999999999\n", "OVERCUT" },
    { "OVERCUT=40\n", "" },
    { "HardOffset=0x10\n", "" },
};

const char* const kCutterProfile = "RS=0.025\nInitCmd=IN;\nPenUp=PU;\nMoveTo=PU%d,%d;\nLineTo=PD%d,%d;\n"
                                   "LineToEx=PD%d,%d;\nSpeedCmd=VS%d;\nSpeedRanger=1,80\n";

} // namespace

TEST(DeviceProfile, CutterValuesOutOfRangeRefuseTheProfileAndNameTheKey)
{
    for (const RangeCase& c : kCutterCases) {
        SCOPED_TRACE(c.keys);
        SettingsFolders folders;
        SettingsFolders::WriteText(folders.Home() + "Cutters.INI",
            std::string("[CutterDevices]\nPlotter=P\n[P]\n") + c.keys + kCutterProfile);
        const std::string out = folders.Home() + "job.plt";
        CCutterDevice driver;
        const bool good = *c.key == '\0';
        EXPECT_EQ(driver.Load("Plotter"), good);
        CCutInfo options;
        options.CurveAccurate = 2;
        driver.Port().SelectPort(out);
        if (good) {
            EXPECT_TRUE(driver.ProfileError().empty()) << driver.ProfileError();
            EXPECT_EQ(driver.Start(nullptr, options), 1);
            driver.End();
            continue;
        }
        const std::string& error = driver.ProfileError();
        EXPECT_NE(error.find(std::string(" ") + c.key + "="), std::string::npos) << error;
        EXPECT_NE(error.find("\"Plotter\""), std::string::npos) << error;
        // The refused value never reaches the driver, and no job goes out with the profile.
        EXPECT_GT(driver.m_RS, 0);
        EXPECT_EQ(driver.Start(nullptr, options), 0);
        EXPECT_EQ(driver.ErrorText(), error);
        EXPECT_FALSE(std::filesystem::exists(out));
        // The profile stays as written, for the user to mend.
        const std::string written = SettingsFolders::ReadText(folders.Home() + "Cutters.INI");
        EXPECT_FALSE(driver.Save());
        EXPECT_EQ(SettingsFolders::ReadText(folders.Home() + "Cutters.INI"), written);
        // A good profile loaded after it is used again.
        SettingsFolders::WriteText(folders.Home() + "Cutters.INI",
            std::string("[CutterDevices]\nPlotter=P\n[P]\n") + kCutterProfile);
        EXPECT_TRUE(driver.Load("Plotter"));
        EXPECT_EQ(driver.Start(nullptr, options), 1);
        driver.End();
    }
}

TEST(DeviceProfile, EngraverValuesOutOfRangeRefuseTheProfileAndSendNothing)
{
    const RangeCase cases[] = {
        { "SoftWareResRes=0\n", "SoftWareResRes" },
        { "SoftWareResRes=-0.0254\n", "SoftWareResRes" },
        { "MachineRes=-0.1\n", "MachineRes" },
        { "MachineRes=0.000001\n", "MachineRes" },
        // A pixel size of 0 asks for the usual one.
        { "MachineRes=0\n", "" },
        { "DefaultSpeed=70000\n", "DefaultSpeed" },
        { "SpeedRanger=1,-80\n", "SpeedRanger" },
        { "SWAPXY=yes\n", "SWAPXY" },
        { "SWAPXY=0\n", "" },
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.keys);
        SettingsFolders folders;
        SettingsFolders::WriteText(folders.Home() + "Carves.INI",
            std::string("[CarveDevices]\nE=ENGRAVER\n[ENGRAVER]\n") + c.keys
                + "InitCmd=IN;\nMoveTo=PU%d,%d;\nLineTo=PD%d,%d;\nFinishCmd=F;\n");
        const std::string out = folders.Home() + "carve.plt";
        CPort port;
        port.SelectPort(out);
        CCarveDevice device;
        int stop = 1;
        const bool good = *c.key == '\0';
        EXPECT_EQ(device.Open("E", &port, nullptr, &stop), good);
        device.MoveTo(1, 2);
        device.Finish();
        if (good) {
            EXPECT_EQ(SettingsFolders::ReadText(out), "IN;PU1,2;F;");
            continue;
        }
        EXPECT_NE(device.ProfileError().find(std::string(" ") + c.key + "="), std::string::npos)
            << device.ProfileError();
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// The user's road: choosing a plotter whose profile is refused says why at once, and Cut says
// it again and sends nothing.
TEST(DeviceProfile, TheCutBarSaysWhichKeyOfAPlotterIsWrong)
{
    SettingsFolders folders;
    SettingsFolders::WriteText(folders.Home() + "Cutters.INI",
        std::string("[CutInfo]\nDevice=Broken\nPort=File\n[CutterDevices]\nBroken=B\n[B]\nRS=0\n")
            + kCutterProfile);
    const std::string out = folders.Home() + "job.plt";
    CPort::SaveFileAsker previous = CPort::SetSaveFileAsker([&out](const std::string&, std::string& path) {
        path = out;
        return true;
    });
    g_CutInfo = CCutInfo();
    g_CutInfo.Load();
    g_CutInfo.PaperRect = CFloatRect(0, 0, 400, 900);
    {
        MessageBoxCapture boxes;
        CCutFrame frame;
        CCUTView* view = frame.CreateClient();
        auto* bar = new CCutBar(&frame);
        ASSERT_TRUE(bar->Create());
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_NE(boxes.Shown()[0].text.find(" RS=0"), std::string::npos) << boxes.Shown()[0].text;

        view->m_job.Add(MakeRectangleGlyph(10, 10, 50, 50).release());
        bar->OnGoCut();
        ASSERT_EQ(boxes.Shown().size(), 2u);
        EXPECT_NE(boxes.Shown()[1].text.find(" RS=0"), std::string::npos) << boxes.Shown()[1].text;
        EXPECT_FALSE(std::filesystem::exists(out));
        // The plotter's profile is left for the user to mend, whatever the bar shows.
        const std::string cutters = SettingsFolders::ReadText(folders.Home() + "Cutters.INI");
        EXPECT_NE(cutters.find(std::string("[B]\nRS=0\n") + kCutterProfile), std::string::npos) << cutters;
    }
    CPort::SetSaveFileAsker(std::move(previous));
    g_CutInfo = CCutInfo();
    g_CutterDevice.Load("");
}

// The engraver's road: OK with a refused profile says which key and carves nothing; the
// dialog stays open for another choice.
TEST(DeviceProfile, CarveOutSaysWhichKeyOfAnEngraverIsWrong)
{
    SettingsFolders folders;
    SettingsFolders::WriteText(folders.Home() + "Carves.INI",
        "[CarveDevices]\nBad=B\n[B]\nSoftWareResRes=0\nInitCmd=IN;\nMoveTo=PU%d,%d;\nLineTo=PD%d,%d;\n");
    const std::string out = folders.Home() + "carve.plt";
    CPort::SaveFileAsker previous = CPort::SetSaveFileAsker([&out](const std::string&, std::string& path) {
        path = out;
        return true;
    });
    CSegArray segs;
    segs.Add(MakeRectangleGlyph(0, 0, 3, 3).release());
    CCarveDlg dlg(&segs, 10, 10);
    MessageBoxCapture boxes;
    DialogScriptScope scope([](QDialog& shown) {
        auto& carve = static_cast<CCarveDlg&>(shown);
        carve.PortList()->setCurrentIndex(carve.PortList()->findText("File"));
        carve.OkButton()->click();
        return shown.result();
    });
    EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].text.find(" SoftWareResRes=0"), std::string::npos) << boxes.Shown()[0].text;
    EXPECT_FALSE(std::filesystem::exists(out));
    CPort::SetSaveFileAsker(std::move(previous));
    segs.DeleteAll();
}
