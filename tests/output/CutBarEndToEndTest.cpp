#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "components/HandoffFixture.h"
#include "model/GlyphSeg.h"
#include "model/PolygonBuilders.h"
#include "output/CutBar.h"
#include "output/CutFrame.h"
#include "output/CutInfo.h"
#include "output/CutView.h"
#include "output/CutterDevice.h"
#include "output/CuttingDlg.h"
#include "output/PlotInk.h"
#include "output/Port.h"
#include "platform/MessageBox.h"
#include "platform/PseudoTerminal.h"
#include "platform/SettingsFixture.h"

// A job cut with the program's own HP-GL cutter profile, through a file and through a serial
// line (a pseudo-terminal), the file's drawing judged by hp2xx.

namespace {

// hp2xx draws at 100 dpi: a pixel is this many plotter units.
constexpr double kUnitsPerPixel = 25.4 / 100 / 0.025;

class CutBarEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::copy_file(QVX_SOURCE_DIR "/resources/Cutters.INI", folders.Home() + "Cutters.INI",
            std::filesystem::copy_options::overwrite_existing);
        previousAsker = CPort::SetSaveFileAsker([this](const std::string&, std::string& path) {
            path = folders.Home() + "job.plt";
            return true;
        });
        g_CutInfo = CCutInfo();
        g_CutInfo.Load();
        g_CutInfo.PaperRect = CFloatRect(0, 0, 140, 140);
        g_CutInfo.AutoFeed = 0;
        frame = std::make_unique<CCutFrame>();
        view = frame->CreateClient();
        bar = new CCutBar(frame.get());
        ASSERT_TRUE(bar->Create());
        // A rectangle and a polygon near a circle, both on the paper.
        view->m_job.Add(MakeRectangleGlyph(50, 30, 70, 40).release());
        view->m_job.Add(MakePolygonGlyph(100, 50, 10, 0, 64, 0).release());
    }
    void TearDown() override
    {
        frame.reset();
        CPort::SetSaveFileAsker(std::move(previousAsker));
        g_CutInfo = CCutInfo();
        g_CutterDevice.Load("");
    }
    void Cut(const std::string& port)
    {
        g_CutInfo.Port = port;
        MessageBoxCapture boxes;
        bar->OnGoCut();
        EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
    }

    SettingsFolders folders;
    CPort::SaveFileAsker previousAsker;
    std::unique_ptr<CCutFrame> frame;
    CCUTView* view = nullptr;
    CCutBar* bar = nullptr;
};

} // namespace

TEST_F(CutBarEndToEnd, FileAndSerialLineGetTheSameJobWhichHp2xxDrawsWhereTheJobIs)
{
    if (!HaveHp2xx())
        GTEST_SKIP() << "hp2xx is not installed";
    Cut("File");
    const std::string plt = folders.Home() + "job.plt";
    const std::string job = SettingsFolders::ReadText(plt);
    ASSERT_FALSE(job.empty());
    EXPECT_EQ(job.rfind("IN;", 0), 0u) << job;

    // hp2xx keeps its file names in short buffers: a short path of its own.
    const std::string shortPlt = ::testing::TempDir() + "qvx-cutbar.plt";
    std::filesystem::copy_file(plt, shortPlt, std::filesystem::copy_options::overwrite_existing);
    PlotInk ink;
    std::string report;
    ASSERT_TRUE(RenderPlotInk(shortPlt, ::testing::TempDir() + "qvx-cutbar.pbm", 6000, ink, report)) << report;
    // The plotter's X runs down the page, its Y across: page (x, y) in millimetres is at
    // X = (y + 0.5) / 0.025 + 40, Y = (x + 0.5) / 0.025 + 40. The job spans x 50 to 110 and y 30
    // to 60; one pixel is about 10 units.
    const double tolerance = 2 * kUnitsPerPixel;
    EXPECT_NEAR(ink.left, 1260, tolerance) << report;
    EXPECT_NEAR(ink.right, 2460, tolerance);
    EXPECT_NEAR(ink.bottom, 2060, tolerance);
    EXPECT_NEAR(ink.top, 4460, tolerance);

    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ok());
    SettingsFolders::WriteText(folders.Home() + "Port.INI",
        "[PortInfo]\nRTSCTS=0\nTranSpeed=115200\n[PortMap]\nCOM1=" + pty.Path() + "\n");
    pty.StartReading();
    Cut("COM1");
    EXPECT_EQ(pty.Received(job.size()), job);
}

// The same job handed to the cutting manager: it reaches the serial line through the manager,
// and the temporary command file is the manager's to delete.
TEST_F(CutBarEndToEnd, CuttingManagerSendsTheJobToItsPort)
{
    Cut("File");
    const std::string job = SettingsFolders::ReadText(folders.Home() + "job.plt");
    ASSERT_FALSE(job.empty());

    HandoffWorld world;
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ok());
    const std::string portIni
        = "[PortInfo]\nRTSCTS=0\nTranSpeed=115200\n[PortMap]\nCOM1=" + pty.Path() + "\n";
    // The manager reads the ports of the program's folder, which the hand-off world moved.
    SettingsFolders::WriteText(world.Home() + "Port.INI", portIni);
    std::filesystem::copy_file(folders.Home() + "Cutters.INI", world.Home() + "Cutters.INI",
        std::filesystem::copy_options::overwrite_existing);
    g_CutInfo.RemoteCut = 1;
    pty.StartReading();
    Cut("COM1");
    EXPECT_EQ(pty.Received(job.size()), job);
    EXPECT_TRUE(world.QuitManager());
}

// A cancelled job is not handed on: the manager would cut what it got.
TEST_F(CutBarEndToEnd, CancelledRemoteJobStaysHere)
{
    HandoffWorld world;
    std::filesystem::copy_file(folders.Home() + "Cutters.INI", world.Home() + "Cutters.INI",
        std::filesystem::copy_options::overwrite_existing);
    g_CutInfo.RemoteCut = 1;
    g_CutInfo.Port = "COM1";
    // Cancel as soon as the progress dialog's events are let through.
    QTimer hook;
    hook.setInterval(0);
    QObject::connect(&hook, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<CCuttingDlg*>(w))
                dialog->OnCancel();
    });
    for (int i = 0; i < 5; ++i)
        view->m_job.Add(MakePolygonGlyph(20, 100, 10, 0, 20000, 0).release());
    hook.start();
    MessageBoxCapture boxes;
    bar->OnGoCut();
    hook.stop();
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_FALSE(world.WaitForManager(0));
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(world.Temp()))
        files += e.path().filename().string().rfind("OSD", 0) == 0;
    EXPECT_EQ(files, 0);
}
