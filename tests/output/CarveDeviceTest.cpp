#include <gtest/gtest.h>

#include <poll.h>

#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "output/CarveDevice.h"
#include "output/Port.h"
#include "platform/PseudoTerminal.h"
#include "platform/SettingsFixture.h"

namespace {

// A raster of text rows, '#' dark; reading outside it is a fault of the scan.
class TextRaster : public CarveRaster {
public:
    explicit TextRaster(std::vector<std::string> rows)
        : m_rows(std::move(rows))
    {
    }
    int Width() const override { return m_rows.empty() ? 0 : static_cast<int>(m_rows[0].size()); }
    int Height() const override { return static_cast<int>(m_rows.size()); }
    bool IsDark(int x, int y) const override
    {
        if (x < 0 || y < 0 || x >= Width() || y >= Height()) {
            ADD_FAILURE() << "pixel (" << x << ", " << y << ") read outside the raster";
            return false;
        }
        return m_rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#';
    }

private:
    std::vector<std::string> m_rows;
};

// Rows of the given width with the dark spans [from, to) in the given rows.
struct Span {
    int row, from, to;
};
std::vector<std::string> Rows(int width, int height, std::vector<Span> spans)
{
    std::vector<std::string> rows(static_cast<size_t>(height), std::string(static_cast<size_t>(width), '.'));
    for (const Span& s : spans)
        for (int x = s.from; x < s.to; ++x)
            rows[static_cast<size_t>(s.row)][static_cast<size_t>(x)] = '#';
    return rows;
}

// "Carves.INI" with the one engraver "E" of the keys given.
void WriteProfile(const SettingsFolders& folders, const std::string& keys)
{
    SettingsFolders::WriteText(
        folders.Home() + "Carves.INI", "[CarveDevices]\nE=ENGRAVER\n[ENGRAVER]\n" + keys + "\n");
}

const char* const kPointKeys = "MoveTo=M%d,%d;\nLineTo=L%d,%d;\nFinishCmd=F;\n";

// The stream of one job of the raster to a file port; onRow as the scan takes it, with the
// stop flag at hand.
std::string Carve(const CarveRaster& raster, const std::function<bool(int row, int& stop)>& onRow = {})
{
    const std::string path = ::testing::TempDir() + "qvx-carve-job.txt";
    CPort port;
    port.SelectPort(path);
    CCarveDevice device;
    int stop = 1;
    EXPECT_TRUE(device.Open("E", &port, nullptr, &stop));
    EXPECT_EQ(stop, 0);
    std::function<bool(int)> rows;
    if (onRow)
        rows = [&](int row) { return onRow(row, stop); };
    CarveRows(raster, CarveOutputMatrix(device, raster.Width(), raster.Height()), device, rows);
    device.Finish();
    EXPECT_EQ(stop, 1);
    return SettingsFolders::ReadText(path);
}

} // namespace

TEST(CarveDevice, RunsOfKnownRasters)
{
    struct Case {
        const char* name;
        std::string keys;
        std::vector<std::string> rows;
        std::string runs;
    };
    const std::string fine = "MachineRes=0.1\nSoftWareResRes=0.0254\n";
    const std::string unit = "MachineRes=1\nSoftWareResRes=1\nOrigin=1\n";
    const Case cases[] = {
        { "a run from 100 to 199 of row 5", fine + "Origin=1", Rows(300, 7, { { 5, 100, 200 } }),
            "M393,19;L787,19;" },
        // Half of 300 by 7 pixels is 590.55 by 13.78 steps.
        { "the page centre at the origin", fine + "Origin=0", Rows(300, 7, { { 5, 100, 200 } }),
            "M-196,5;L196,5;" },
        { "y first", fine + "Origin=1\nSWAPXY=1", Rows(300, 7, { { 5, 100, 200 } }), "M19,393;L19,787;" },
        { "column 0 and the last row", unit, { "#...", "....", "..##" }, "M0,0;L1,0;M2,2;L4,2;" },
        { "a lone dark pixel in the last column", unit, { "...#" }, "M3,0;L4,0;" },
        { "two runs and a whole row", unit, { "#.##", "####" }, "M0,0;L1,0;M2,0;L4,0;M0,1;L4,1;" },
        { "a white page", unit, { "....", "...." }, "" },
        { "no move or line format", "MachineRes=1\nSoftWareResRes=1\nOrigin=1\nFinishCmd=F;", { "##" }, "" },
        // A pixel of 0.1 and no step size given: 0.0254.
        { "default sizes", "Origin=1", Rows(300, 1, { { 0, 254, 300 } }), "M1000,0;L1181,0;" },
    };
    for (const Case& c : cases) {
        SettingsFolders folders;
        WriteProfile(
            folders, c.keys + "\n" + (c.keys.find("FinishCmd") == std::string::npos ? kPointKeys : ""));
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Carve(TextRaster(c.rows)), c.runs + "F;");
    }
}

TEST(CarveDevice, BeginString)
{
    struct Case {
        const char* keys;
        const char* begin;
    };
    const Case cases[] = {
        { "InitCmd=IN;\nAbsCmd=PA;\nRSCMD=RS;\nPenUp=PU;\nHomeCmd=H;\nSubJoin=SJ;\nSpeedCmd=VS%d;"
          "\nDefaultSpeed=25",
            "IN;PA;RS;PU;H;SJ;VS25;" },
        // Without InitCmd no part of the begin string goes out.
        { "AbsCmd=PA;\nRSCMD=RS;\nPenUp=PU;\nHomeCmd=H;\nSubJoin=SJ;", "" },
        { "SpeedCmd=VS%d;", "VS40;" },
        { "InitCmd=\\x1B.I\\r\n", "\x1B.I\r" },
    };
    for (const Case& c : cases) {
        SettingsFolders folders;
        WriteProfile(
            folders, std::string(c.keys) + "\nMachineRes=1\nSoftWareResRes=1\nOrigin=1\n" + kPointKeys);
        EXPECT_EQ(Carve(TextRaster({ ".#" })), std::string(c.begin) + "M1,0;L2,0;F;") << c.keys;
    }
}

TEST(CarveDevice, ProfileKeys)
{
    SettingsFolders folders;
    SettingsFolders::WriteText(folders.Home() + "Carves.INI",
        "[CarveDevices]\nFirst=ONE\nSecond=TWO\n[TWO]\nMachineRes=0.05\nSoftWareResRes=0.01\nSWAPXY=1\n"
        "Origin=1\nSpeedRanger=1,80\nForceRanger=1,400\nDefaultSpeed=12\nFinishCmd=END\\n\n");
    CCarveDevice device("Second");
    EXPECT_EQ(device.GetDeviceNames(), (std::vector<std::string> { "First", "Second" }));
    EXPECT_EQ(device.m_sectionName, "TWO");
    EXPECT_FLOAT_EQ(device.m_MachineRes, 0.05f);
    EXPECT_FLOAT_EQ(device.m_SoftWareResRes, 0.01f);
    EXPECT_EQ(device.m_SWAPXY, 1u);
    EXPECT_EQ(device.m_Origin, 1u);
    EXPECT_EQ(device.m_speedMaximum, 80);
    EXPECT_EQ(device.m_forceMaximum, 400);
    EXPECT_EQ(device.m_DefaultSpeed, 12);
    EXPECT_EQ(device.m_commands.FinishCmd, "END\n");
    // A device that is not listed has every default.
    CCarveDevice missing("Third");
    EXPECT_TRUE(missing.m_sectionName.empty());
    EXPECT_FLOAT_EQ(missing.m_MachineRes, 0.1f);
    EXPECT_FLOAT_EQ(missing.m_SoftWareResRes, 0.0254f);
    EXPECT_EQ(missing.m_Origin, 0u);
    EXPECT_TRUE(missing.m_commands.FinishCmd.empty());
}

TEST(CarveDevice, StopEndsTheScanAndStillSendsTheFinishCommand)
{
    SettingsFolders folders;
    WriteProfile(
        folders, std::string("MachineRes=1\nSoftWareResRes=1\nOrigin=1\nInitCmd=IN;\n") + kPointKeys);
    const TextRaster raster({ "#...", ".#..", "..#.", "...#" });
    std::vector<int> seen;
    const std::string stream = Carve(raster, [&](int row, int& stop) {
        seen.push_back(row);
        if (row == 2)
            stop = 1; // the dialog's stop button
        return true;
    });
    EXPECT_EQ(stream, "IN;M0,0;L1,0;M1,1;L2,1;F;");
    EXPECT_EQ(seen, (std::vector<int> { 0, 1, 2 }));
}

// The engraver takes nothing for a while; Stop, pressed in that time, reaches the port's write
// loop through the owner's events, and the finish command still arrives once the line moves.
TEST(CarveDevice, StopIsHeardInsideAWriteTheDeviceHolds)
{
    SettingsFolders folders;
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ok());
    // The write time-out only bounds a failure: the stop comes long before it.
    SettingsFolders::WriteText(folders.Home() + "Port.INI",
        "[PortInfo]\nRTSCTS=0\nWriteTimeout=20000\n[PortMap]\nCOM1=" + pty.Path() + "\n");
    WriteProfile(
        folders, std::string("MachineRes=1\nSoftWareResRes=1\nOrigin=1\nInitCmd=IN;\n") + kPointKeys);
    // Every other pixel dark: some megabytes of runs, far more than the line holds.
    std::string stripes;
    for (int x = 0; x < 4000; ++x)
        stripes += x % 2 ? '.' : '#';
    const TextRaster raster(std::vector<std::string>(60, stripes));

    QWidget owner;
    int stop = 1;
    bool stopped = false;
    int rowsAfterStop = 0;
    // Looks at the line whenever events are processed: once it takes no more, Stop is pressed
    // and the engraver starts reading again.
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        pollfd p { pty.Slave(), POLLOUT, 0 };
        if (stopped || ::poll(&p, 1, 0) != 0)
            return;
        stop = 1;
        stopped = true;
        pty.StartReading();
    });
    watch.start();

    CPort port;
    port.SelectPort("COM1");
    CCarveDevice device;
    device.Open("E", &port, &owner, &stop);
    const int rows
        = CarveRows(raster, CarveOutputMatrix(device, raster.Width(), raster.Height()), device, [&](int) {
              rowsAfterStop += stopped ? 1 : 0;
              return true;
          });
    device.Finish();
    watch.stop();
    ASSERT_TRUE(stopped);
    EXPECT_FALSE(port.Failed()) << port.ErrorText();
    EXPECT_LT(rows, raster.Height());
    EXPECT_EQ(rowsAfterStop, 0);
    // A mark written after the job tells that everything before it has arrived.
    ASSERT_EQ(::write(pty.Slave(), "#END", 4), 4);
    std::string received;
    for (size_t before = 0;; before = received.size()) {
        received = pty.WaitFor(before + 1);
        if (received.size() == before || received.ends_with("#END"))
            break;
    }
    ASSERT_TRUE(received.ends_with("#END"));
    received.resize(received.size() - 4);
    // What the line still held at the stop may be dropped; the finish command comes last.
    ASSERT_GE(received.size(), 2u);
    EXPECT_EQ(received.substr(received.size() - 2), "F;");
}
