#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "model/GlyphSeg.h"
#include "model/PolygonBuilders.h"
#include "output/CutBar.h"
#include "output/CutterCommandStream.h"
#include "output/CutFrame.h"
#include "output/CutInfo.h"
#include "output/CutView.h"
#include "output/CutterDevice.h"
#include "output/CuttingDlg.h"
#include "output/Port.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/PseudoTerminal.h"
#include "platform/SettingsFixture.h"

namespace {

// A plotter whose every command shows in the stream: M move, L first cut, X further cuts (y
// first), F force, V speed, FEED after the job.
const char* const kCutters = "[CutInfo]\nDevice=Test\nPort=File\nTestWidth=18\nAutoFeed=1\nSort=1\n"
                             "[CutterDevices]\nTest=T\n"
                             "[T]\nRS=0.025\nInitCmd=IN;\nPenUp=U;\nHomeCmd=H;\n"
                             "MoveTo=M%d,%d;\nLineTo=L%d,%d;\nLineToEx=X%d,%d;\n"
                             "SpeedCmd=V%d;\nSpeedRanger=1,80\nDefaultSpeed=40\n"
                             "ForceCmd=F%d;\nForceRanger=1,400\nSetForce=1\nDefaultForce=80\n"
                             "FeedCmd=FEED;\nNewFrame=NF;\nHardOffset=1\n";

int CountOf(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A cut window with its cut bar, the job put straight into the cut view. Output for "File"
// goes to a file of the test; COM1 is mapped to a pseudo-terminal when one is asked for.
class CutBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingsFolders::WriteText(folders.Home() + "Cutters.INI", kCutters);
        out = folders.Home() + "job.plt";
        previousAsker = CPort::SetSaveFileAsker([this](const std::string&, std::string& path) {
            ++asked;
            path = out;
            return true;
        });
        g_CutInfo = CCutInfo();
        g_CutInfo.Load();
        g_CutInfo.PaperRect = CFloatRect(0, 0, 400, 900);
        MakeWindow();
    }
    void TearDown() override
    {
        bar = nullptr;
        frame.reset();
        CPort::SetSaveFileAsker(std::move(previousAsker));
        g_CutInfo = CCutInfo();
        g_CutterDevice.Load("");
    }
    void MakeWindow()
    {
        bar = nullptr;
        frame = std::make_unique<CCutFrame>();
        view = frame->CreateClient();
        bar = new CCutBar(frame.get());
        ASSERT_TRUE(bar->Create());
        // Along the top, as the frame docks it.
        frame->setMenuWidget(bar);
    }
    void MapCom1(const std::string& device)
    {
        SettingsFolders::WriteText(folders.Home() + "Port.INI",
            "[PortInfo]\nRTSCTS=0\nWriteTimeout=60000\n[PortMap]\nCOM1=" + device + "\n");
    }
    void AddJob(std::unique_ptr<CGlyphSeg> glyph) { view->m_job.Add(glyph.release()); }
    std::string Output() const { return SettingsFolders::ReadText(out); }

    SettingsFolders folders;
    std::string out;
    int asked = 0;
    CPort::SaveFileAsker previousAsker;
    std::unique_ptr<CCutFrame> frame;
    CCUTView* view = nullptr;
    CCutBar* bar = nullptr;
};

} // namespace

TEST_F(CutBarTest, BarShowsTheDeviceAndTheOptions)
{
    EXPECT_EQ(bar->objectName(), "189");
    auto* speeds = bar->findChild<QComboBox*>("1062");
    ASSERT_NE(speeds, nullptr);
    // From the maximum down to 0 in tenths, the default selected.
    ASSERT_EQ(speeds->count(), 11);
    EXPECT_EQ(speeds->itemText(0), "80");
    EXPECT_EQ(speeds->itemText(10), "0");
    EXPECT_EQ(speeds->currentText(), "40");
    auto* force = bar->findChild<QSpinBox*>("1063");
    ASSERT_NE(force, nullptr);
    EXPECT_EQ(force->value(), 80);
    EXPECT_EQ(force->maximum(), 400);
    EXPECT_EQ(force->singleStep(), 5);
    EXPECT_EQ(bar->findChild<QLineEdit*>("1065")->text(), "400");
    EXPECT_EQ(bar->findChild<QLineEdit*>("1066")->text(), "900");
    auto* ports = bar->findChild<QComboBox*>("1289");
    ASSERT_GT(ports->count(), 0);
    EXPECT_EQ(ports->itemText(ports->count() - 1), "File");
    EXPECT_EQ(ports->currentText(), "File");
}

// Every plotter of a long list is offered; an unknown "Device" falls back to the first, which
// is written back.
TEST_F(CutBarTest, DeviceListIsWholeAndFallsBackToTheFirst)
{
    std::string cutters = "[CutInfo]\nDevice=Gone\n[CutterDevices]\n";
    for (int i = 0; i < 300; ++i)
        cutters += "Plotter number " + std::to_string(1000 + i) + "=T\n";
    SettingsFolders::WriteText(folders.Home() + "Cutters.INI", cutters + "[T]\nRS=0.025\n");
    MakeWindow();
    auto* devices = bar->findChild<QComboBox*>("1280");
    ASSERT_EQ(devices->count(), 300);
    EXPECT_EQ(devices->itemText(299), "Plotter number 1299");
    EXPECT_EQ(devices->currentIndex(), 0);
    EXPECT_EQ(g_CutterDevice.m_deviceName, "Plotter number 1000");
    CIniFile ini("Cutters.INI");
    EXPECT_EQ(ini.ReadString("CutInfo", "Device"), "Plotter number 1000");
}

// The paper fields take a size above 0 when they lose the focus; other values are ignored.
TEST_F(CutBarTest, PaperFieldsTakePositiveSizes)
{
    struct Case {
        const char* field;
        const char* typed;
        float width, height;
    };
    const Case cases[] = {
        { "1065", "610", 610, 900 },
        { "1066", "1200", 610, 1200 },
        { "1065", "0", 610, 1200 },
        { "1066", "-5", 610, 1200 },
    };
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    for (const Case& c : cases) {
        auto* field = bar->findChild<QLineEdit*>(c.field);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, c.typed);
        bar->findChild<QPushButton*>("1107")->setFocus(); // the field loses the focus
        EXPECT_EQ(g_CutInfo.PaperRect.Width(), c.width) << c.field << " " << c.typed;
        EXPECT_EQ(g_CutInfo.PaperRect.Height(), c.height) << c.field << " " << c.typed;
    }
}

// Exit keeps the bar's choices in "Cutters.INI" and closes the cut window.
TEST_F(CutBarTest, ExitSavesAndCloses)
{
    frame->show();
    auto* speeds = bar->findChild<QComboBox*>("1062");
    speeds->setCurrentIndex(speeds->findText("24"));
    g_CutInfo.PaperRect = CFloatRect(0, 0, 620, 900);
    QTest::mouseClick(bar->findChild<QPushButton*>("1107"), Qt::LeftButton);
    EXPECT_FALSE(frame->isVisible());
    CIniFile ini("Cutters.INI");
    EXPECT_EQ(ini.GetInt("T", "DefaultSpeed", 0), 24);
    EXPECT_EQ(ini.GetInt("CutInfo", "PaperWidth", 0), 620);
}

TEST_F(CutBarTest, PortListOffersMappedDevicesThenFile)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ok());
    SettingsFolders::WriteText(folders.Home() + "Port.INI",
        "[PortMap]\nCOM1=\nCOM2=" + pty.Path()
            + "\nCOM3=\nCOM4=\nLPT1=\nLPT2=/nonexistent/lp1\nLPT3=" + pty.Path() + "\nLPT4=\n");
    CPort port;
    port.SelectPort("COM1");
    const std::vector<std::string> expected { "COM2", "LPT3", "File" };
    EXPECT_EQ(CCutBar::AvailablePorts(port), expected);
}

// Enter presses Cut, the bar's default button, but only ends the typing in a number field.
TEST_F(CutBarTest, EnterPressesTheDefaultButtonButNotInAField)
{
    frame->show();
    AddJob(MakeRectangleGlyph(10, 10, 20, 20));
    auto* width = bar->findChild<QLineEdit*>("1065");
    width->setFocus();
    QTest::keyClick(width, Qt::Key_Return);
    EXPECT_EQ(asked, 0);
    bar->FocusCut();
    QTest::keyClick(bar->findChild<QPushButton*>("1106"), Qt::Key_Return);
    EXPECT_EQ(asked, 1);
    EXPECT_NE(Output().find("IN;"), std::string::npos);
}

// A device this user may not open (a serial adapter outside the user's groups) stays in the
// list; opening it says why and what to do. The kernel refuses writing to this attribute file
// to every user, so it plays such a device.
TEST_F(CutBarTest, APortTheUserMayNotOpenIsListedAndExplained)
{
    const char* refused = "/sys/kernel/uevent_seqnum";
    const int fd = ::open(refused, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_LT(fd, 0);
    ASSERT_EQ(errno, EACCES);
    SettingsFolders::WriteText(folders.Home() + "Port.INI",
        std::string("[PortMap]\nCOM1=\nCOM2=") + refused + "\nCOM3=\nCOM4=\nLPT1=\nLPT2=\nLPT3=\nLPT4=\n");
    CPort port;
    port.SelectPort("COM2");
    const std::vector<std::string> expected { "COM2", "File" };
    EXPECT_EQ(CCutBar::AvailablePorts(port), expected);
    EXPECT_EQ(port.Open(1, nullptr, nullptr), 0);
    EXPECT_NE(port.ErrorText().find("Permission denied"), std::string::npos) << port.ErrorText();
    EXPECT_NE(port.ErrorText().find("join the group"), std::string::npos) << port.ErrorText();
}

// The paper's corner goes to device step (60, 60): half a millimetre in and one step more.
TEST_F(CutBarTest, JobIsClippedToThePaperAndScaledToSteps)
{
    g_CutInfo.PaperRect = CFloatRect(100, 50, 500, 950);
    g_CutInfo.AutoFeed = 0;
    AddJob(MakeRectangleGlyph(100, 50, 110, 60));
    // Off the paper: left out.
    AddJob(MakeRectangleGlyph(20, 60, 40, 80));
    bar->OnGoCut();
    const std::string stream = Output();
    EXPECT_EQ(asked, 1);
    // Cut sends the bar's speed and force.
    EXPECT_EQ(stream, "IN;H;U;V40;F80;U;H;M60,60;L60,460;X460,460;X460,60;X60,60; M0,0;U;H;NF;");
    EXPECT_EQ(stream.substr(stream.size() - 3), "NF;");
}

TEST_F(CutBarTest, NothingOnThePaperSendsNothing)
{
    AddJob(MakeRectangleGlyph(500, 20, 520, 40));
    MessageBoxCapture boxes;
    bar->OnGoCut();
    EXPECT_EQ(bar->LastStatus(), " Out Data Processed!");
    EXPECT_EQ(asked, 0); // the port was never opened
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_FALSE(frame->IsInModalState());
}

// The frame around the paper, and where the paper is fed to after the job.
TEST_F(CutBarTest, PageFrameAndFeedExtent)
{
    struct Case {
        int pageRect;
        float jobBottom; // page millimetres
        const char* tail;
    };
    const Case cases[] = {
        // 400 by 900 at 0.025: the frame runs over 16000 by 36000 steps (y first) and the paper
        // is fed to its own end.
        { 1, 100, "M0,0;L0,16000;X36000,16000;X36000,0;X0,0;M36000,0;FEED;NF;" },
        // Without the frame the feed stops at the job's own bottom, 200 steps above the paper's.
        { 0, 893.5f, "M35800,0;FEED;NF;" },
        // A job reaching past the paper is fed to the paper's end.
        { 0, 950, "M36000,0;FEED;NF;" },
    };
    for (const Case& c : cases) {
        view->m_job.DeleteAll();
        asked = 0;
        g_CutInfo.PageRect = c.pageRect;
        g_CutInfo.PaperRect = CFloatRect(0, 0, 400, 900);
        AddJob(MakeRectangleGlyph(10, 20, 30, c.jobBottom));
        bar->OnGoCut();
        const std::string stream = Output();
        const std::string tail = c.tail;
        ASSERT_GE(stream.size(), tail.size());
        EXPECT_EQ(stream.substr(stream.size() - tail.size()), tail) << c.pageRect << " " << c.jobBottom;
    }
}

TEST_F(CutBarTest, TestSquareNeedsMoreThanThreeMillimetres)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ok());
    MapCom1(pty.Path());
    g_CutInfo.Port = "COM1";
    g_CutInfo.AutoFeed = 0;
    pty.StartReading();
    struct Case {
        int width;
        const char* stream;
    };
    // The begin string, speed and force as the options stand, pen up and home; the square;
    // the end.
    const Case cases[] = {
        { 3, "IN;H;U;V60;F60;U;H;M0,0;U;H;NF;" },
        { 18, "IN;H;U;V60;F60;U;H;M0,0;L0,720;X720,720;X720,0;X0,0;M0,0;U;H;NF;" },
    };
    std::string expected;
    for (const Case& c : cases) {
        g_CutInfo.TestWidth = c.width;
        bar->OnTest();
        expected += c.stream;
    }
    EXPECT_EQ(pty.Received(expected.size()), expected);
}

TEST_F(CutBarTest, TestAndResetDoNothingForAFile)
{
    g_CutInfo.Port = "File";
    MessageBoxCapture boxes;
    bar->OnTest();
    bar->OnReset();
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_TRUE(bar->LastStatus().isEmpty());
    EXPECT_TRUE(boxes.Shown().empty());
}

// Typing a new force and pressing Test sends that force.
TEST_F(CutBarTest, EditedForceGoesOutWithTest)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ok());
    MapCom1(pty.Path());
    g_CutInfo.Port = "COM1";
    g_CutInfo.TestWidth = 3;
    g_CutInfo.AutoFeed = 0;
    frame->show();
    auto* force = bar->findChild<QSpinBox*>("1063");
    force->setFocus();
    force->selectAll();
    QTest::keyClicks(force, "125");
    EXPECT_EQ(g_CutterDevice.m_DefaultForce, 125);
    pty.StartReading();
    QTest::mouseClick(bar->findChild<QPushButton*>("1134"), Qt::LeftButton);
    const std::string expected = "IN;H;U;V60;F125;U;H;M0,0;U;H;NF;";
    EXPECT_EQ(pty.Received(expected.size()), expected);
}

// Cancel pressed while the third of five outlines goes out: the rest of the job is dropped
// and the progress dialog closes. The click comes from inside the port's write loop, where
// the progress dialog's events are let through.
TEST_F(CutBarTest, CancelDuringTheThirdOutlineDropsTheRest)
{
    g_CutInfo.Sort = 0;
    g_CutInfo.PaperRect = CFloatRect(0, 0, 1000, 1000);
    // Outlines large enough to reach the port while they are sent; each at its own x.
    constexpr int kCorners = 20000;
    for (int i = 0; i < 5; ++i)
        AddJob(MakePolygonGlyph(100.0f + 150.0f * static_cast<float>(i), 100, 50, 0, kCorners, 0));

    QPointer<CCuttingDlg> seen;
    int pressed = 0;
    bool modalWhileSending = true;
    QTimer hook;
    hook.setInterval(0);
    QObject::connect(&hook, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<CCuttingDlg*>(w);
            if (!dialog)
                continue;
            seen = dialog;
            modalWhileSending = modalWhileSending && frame->IsInModalState();
            const QProgressBar* progress = dialog->Progress();
            // Two outlines done: the third is on its way.
            if (!pressed && progress->value() >= 2 * (progress->maximum() / 5)) {
                ++pressed;
                QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
            }
        }
    });
    hook.start();
    bar->OnGoCut();
    hook.stop();

    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(modalWhileSending);
    EXPECT_TRUE(seen.isNull()); // the dialog is gone
    EXPECT_EQ(g_CutterDevice.m_cancel, 1);
    const std::string stream = Output();
    // Outline k starts at its first corner, (150 + 150k + 0.5) / 0.025 + 40 steps across and
    // (100 + 0.5) / 0.025 + 40 down. The third may have begun when the click came.
    auto startOf = [](int k) { return "M4060," + std::to_string(6000 * k + 6060) + ";"; };
    EXPECT_EQ(CountOf(stream, startOf(0)), 1);
    EXPECT_EQ(CountOf(stream, startOf(1)), 1);
    EXPECT_EQ(CountOf(stream, startOf(3)), 0);
    EXPECT_EQ(CountOf(stream, startOf(4)), 0);
    // The job stops after a whole command; the path ends, the pen goes up and the end of the
    // job follows (AutoFeed: a move to the feed, the feed command, the new frame).
    EXPECT_TRUE(WholeCommands(stream)) << stream.substr(stream.size() > 200 ? stream.size() - 200 : 0);
    EXPECT_TRUE(std::regex_search(stream.substr(stream.size() > 100 ? stream.size() - 100 : 0),
        std::regex("[0-9]; ?U;M[0-9]+,0;FEED;NF;$")))
        << stream.substr(stream.size() > 200 ? stream.size() - 200 : 0);
    EXPECT_EQ(CountOf(stream, "NF;"), 1);
    EXPECT_LE(CountOf(stream, "M"), 4);
    EXPECT_FALSE(frame->IsInModalState());
}

// A cutter that takes nothing more: the job stops at the write time-out with a message that
// says whether the cutter may hold half a command, as it does exactly when what it got does
// not end on a whole one. The cut window stays, the job group is gone.
TEST_F(CutBarTest, ATimeOutSaysWhetherTheCutterMayHoldAPartialCommand)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ok());
    SettingsFolders::WriteText(folders.Home() + "Port.INI",
        "[PortInfo]\nRTSCTS=0\nWriteTimeout=300\n[PortMap]\nCOM1=" + pty.Path() + "\n");
    g_CutInfo.Port = "COM1";
    g_CutInfo.PaperRect = CFloatRect(0, 0, 1000, 1000);
    AddJob(MakePolygonGlyph(300, 300, 100, 0, 20000, 0));
    MessageBoxCapture boxes;
    bar->OnGoCut();
    pty.StartReading();
    const std::string received = ReceivedBeforeMark(pty);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    const std::string& text = boxes.Shown()[0].text;
    EXPECT_NE(text.find("accepted nothing"), std::string::npos) << text;
    EXPECT_EQ(text.find("partial command") != std::string::npos, !WholeCommands(received))
        << text << "\n" << received.substr(received.size() > 40 ? received.size() - 40 : 0);
    EXPECT_FALSE(frame->IsInModalState());
}

// A port that cannot be opened is reported and nothing is sent.
TEST_F(CutBarTest, PortThatCannotBeOpenedIsReported)
{
    MapCom1(folders.Home() + "no-such-device");
    g_CutInfo.Port = "COM1";
    AddJob(MakeRectangleGlyph(10, 10, 20, 20));
    MessageBoxCapture boxes;
    bar->OnGoCut();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].text.find("COM1"), std::string::npos) << boxes.Shown()[0].text;
    EXPECT_EQ(boxes.Shown()[0].icon, MB_ICON_STOP);
    EXPECT_FALSE(frame->IsInModalState());

    // Test and Reset tell it too.
    bar->OnTest();
    bar->OnReset();
    EXPECT_EQ(boxes.Shown().size(), 3u);
}

TEST_F(CutBarTest, CancelledFileChoiceSendsNothingAndAsksNothingMore)
{
    CPort::SetSaveFileAsker([this](const std::string&, std::string&) {
        ++asked;
        return false;
    });
    AddJob(MakeRectangleGlyph(10, 10, 20, 20));
    MessageBoxCapture boxes;
    bar->OnGoCut();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_FALSE(std::filesystem::exists(out));
}
