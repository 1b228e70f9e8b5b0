#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>

#include "output/CutterCommandStream.h"
#include "output/Port.h"
#include "output/PortSetupDlg.h"
#include "platform/IniDocument.h"
#include "platform/PseudoTerminal.h"
#include "platform/SettingsFixture.h"

// Declared by hand because it has no header. It returns 0 when the speed cannot be read, which
// matches no speed tested here.
unsigned ReadKernelOutputSpeed(int fd);

namespace {

// Since 7 is odd, every block of 256 bytes holds each value once, and i / 256 shifts the next
// block by one: byte 0 is 0, byte 1 is 7, byte 256 is 1. Lost or swapped blocks therefore change
// the text. The pattern repeats after 65536 bytes.
std::string EveryByte(size_t size)
{
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return text;
}

// Empty info or map text leaves a section without keys, so the port falls back to its defaults.
void WritePortIni(const SettingsFolders& folders, const std::string& info, const std::string& map)
{
    SettingsFolders::WriteText(
        folders.Home() + "Port.INI", "[PortInfo]\n" + info + "\n[PortMap]\n" + map + "\n");
}

// Cutter commands of some thirteen bytes each, and the offsets where each ends.
std::string Commands(int count, DevicePort::CommandEnds& ends)
{
    // A command such as "PD8000,13000;" is exactly 13 bytes, because the remainders keep both
    // numbers at four and five digits. The offsets point just past each semicolon: 13, 26, 39 and
    // so on. They are appended, so ends should come in empty.
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "PD" + std::to_string(8000 + i % 997) + "," + std::to_string(13000 + i % 991) + ";";
        ends.push_back(static_cast<uint32_t>(text.size()));
    }
    return text;
}

// Whether the line has no room left: a cutter that stopped reading.
bool LineIsFull(int fd)
{
    // A time-out of 0 makes this a look without waiting. A result of 0 means that no room was
    // reported; an error does not count as full.
    pollfd p { fd, POLLOUT, 0 };
    return ::poll(&p, 1, 0) == 0;
}

// Plays a serial device that refuses every line state.
int RefuseSettings(int, const void*)
{
    // The error number itself is the result, and its system text, "Invalid argument", is expected
    // in the port's message.
    return EINVAL;
}

} // namespace

TEST(Port, PortNumbersOfNames)
{
    struct Case {
        const char* name;
        int number;
    };
    // COM names give their own number and LPT names 15 more than theirs, so LPT2 is 17. Three
    // spellings of file are accepted, but com1 in small letters is not. Paths have no number
    // either, though a full path can still be opened.
    const Case cases[] = { { "file", 0 }, { "File", 0 }, { "FILE", 0 }, { "COM1", 1 }, { "COM8", 8 },
        { "LPT2", 17 }, { "LPT8", 23 }, { "COM9", -1 }, { "COM0", -1 }, { "COM10", -1 }, { "PRN", -1 },
        { "com1", -1 }, { "", -1 }, { "/tmp/job.plt", -1 } };
    for (const Case& c : cases)
        EXPECT_EQ(CPort::GetPortNumber(c.name), c.number) << c.name;
}

TEST(Port, SerialLineCarriesEveryByteWithTheSettingsOfPortIni)
{
    struct Case {
        const char* info;
        speed_t speed;
        tcflag_t size;
        tcflag_t parity; // PARENB, PARODD and CMSPAR as they must be
        bool twoStopBits;
        bool rtscts;
        bool xonxoff;
    };
    // Keys left out take their defaults: the last two cases name no RTSCTS and expect it on, and
    // name no StopBits and expect one. Parity 1 to 4 stands for odd, even, mark and space, the
    // last two using CMSPAR. StopBits=1 sets CSTOPB just as 2 does.
    const Case cases[] = {
        { "TranSpeed=19200\nOECheck=2\nDataWidth=7\nStopBits=2\nRTSCTS=1\nXONXOFF=1", B19200, CS7, PARENB,
            true, true, true },
        { "TranSpeed=9600\nOECheck=0\nDataWidth=8\nStopBits=0\nRTSCTS=0\nXONXOFF=0", B9600, CS8, 0, false,
            false, false },
        { "TranSpeed=115200\nOECheck=1\nDataWidth=8\nStopBits=1\nRTSCTS=0", B115200, CS8, PARENB | PARODD,
            true, false, false },
        { "TranSpeed=57600\nOECheck=3\nDataWidth=6", B57600, CS6, PARENB | PARODD | CMSPAR, false, true,
            false },
        { "TranSpeed=4800\nOECheck=4\nDataWidth=5", B4800, CS5, PARENB | CMSPAR, false, true, false },
    };
    // The tail holds bytes a terminal line might treat specially: line ends that output processing
    // could rewrite, and the XON and XOFF characters.
    const std::string job = EveryByte(96 * 1024) + "\r\n\n\x11\x13";
    for (const Case& c : cases) {
        SettingsFolders folders;
        PseudoTerminal pty;
        ASSERT_TRUE(pty.Ok());
        WritePortIni(folders, c.info, "COM1=" + pty.Path());
        // The reader has to run before the writes, because the job is larger than the line can
        // buffer.
        pty.StartReading();

        CPort port;
        port.SelectPort("COM1");
        // Starts at 1 so that the check after Open proves the port cleared it.
        int cancel = 1;
        ASSERT_EQ(port.Open(1, nullptr, &cancel), 1) << port.ErrorText();
        EXPECT_EQ(cancel, 0);

        // A pseudo-terminal forces eight bits without parity; the rest it keeps as set.
        termios tio {};
        // Line settings belong to the device, not to a descriptor, so the test's own slave
        // descriptor shows what the port set.
        ASSERT_EQ(::tcgetattr(pty.Slave(), &tio), 0);
        EXPECT_EQ(cfgetospeed(&tio), c.speed) << c.info;
        // Size and parity are compared with what the port asked for, since the device does not
        // show them as set.
        EXPECT_EQ(port.RequestedControlFlags() & CSIZE, c.size) << c.info;
        EXPECT_EQ(port.RequestedControlFlags() & (PARENB | PARODD | CMSPAR), c.parity) << c.info;
        EXPECT_EQ(tio.c_cflag & (PARODD | CMSPAR), c.parity & (PARODD | CMSPAR)) << c.info;
        EXPECT_EQ((port.RequestedInputFlags() & INPCK) != 0, c.parity != 0) << c.info;
        EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.twoStopBits) << c.info;
        EXPECT_EQ((tio.c_cflag & CRTSCTS) != 0, c.rtscts) << c.info;
        EXPECT_EQ((tio.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF), c.xonxoff) << c.info;
        EXPECT_EQ(tio.c_oflag & OPOST, 0u);
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);

        // Two writes of unequal length show that the pieces join without a gap or a repeat.
        EXPECT_TRUE(port.Write(job.substr(0, 1000)));
        EXPECT_TRUE(port.Write(job.substr(1000)));
        port.Close();
        // Closing raises the flag again, even after a job that went well.
        EXPECT_EQ(cancel, 1);
        std::string received = pty.Received(job.size());
        ASSERT_EQ(received.size(), job.size()) << c.info;
        EXPECT_TRUE(received == job) << c.info;
    }
}

TEST(Port, SpeedsWithoutAStandardCodeAndUnknownStopBits)
{
    SettingsFolders folders;
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ok());
    termios tio {};
    ASSERT_EQ(::tcgetattr(pty.Slave(), &tio), 0);
    // Two stop bits are set beforehand, so the later check can tell a setting left alone from one
    // reset to a single stop bit.
    tio.c_cflag |= CSTOPB;
    ASSERT_EQ(::tcsetattr(pty.Slave(), TCSANOW, &tio), 0);
    // 14400 has no B constant, 5 is no known stop bit choice and 4 is too few data bits; the job
    // must still open.
    WritePortIni(folders, "TranSpeed=14400\nStopBits=5\nDataWidth=4", "COM2=" + pty.Path());

    CPort port;
    port.SelectPort("COM2");
    int cancel = 0;
    ASSERT_EQ(port.Open(1, nullptr, &cancel), 1) << port.ErrorText();
    // Read through the kernel's own structure, which carries the speed as a plain number.
    EXPECT_EQ(ReadKernelOutputSpeed(pty.Slave()), 14400u);
    ASSERT_EQ(::tcgetattr(pty.Slave(), &tio), 0);
    EXPECT_NE(tio.c_cflag & CSTOPB, 0u); // the device's own stop bits stay
    // Four data bits: the device's own size stays.
    EXPECT_EQ(port.RequestedControlFlags() & CSIZE, tio.c_cflag & CSIZE);
    port.Close();
}

TEST(Port, APeerThatAcceptsNothingEndsTheWriteWithAnError)
{
    SettingsFolders folders;
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ok());
    WritePortIni(folders, "WriteTimeout=300\nRTSCTS=0", "COM1=" + pty.Path());
    CPort port;
    port.SelectPort("COM1");
    EXPECT_EQ(port.WriteTimeout, 300);
    int cancel = 0;
    ASSERT_EQ(port.Open(1, nullptr, &cancel), 1);

    // Nobody reads the other end, so the line's buffer fills long before 8 MiB and the write waits
    // out its 300 ms.
    EXPECT_FALSE(port.Write(std::string(8 * 1024 * 1024, 'A')));
    EXPECT_TRUE(port.Failed());
    EXPECT_NE(port.ErrorText().find("accepted nothing"), std::string::npos) << port.ErrorText();
    EXPECT_NE(port.ErrorText().find("COM1"), std::string::npos);
    EXPECT_EQ(cancel, 1); // the job stops at its next check
    EXPECT_FALSE(port.Write("more"));
    port.Close();
}

TEST(Port, CancelStopsTheJobMidway)
{
    SettingsFolders folders;
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ok());
    // The long time-out keeps a slow reader from ending the write first; the Cancel has to be what
    // stops it.
    WritePortIni(folders, "WriteTimeout=60000\nRTSCTS=0", "COM1=" + pty.Path());
    QWidget progress;
    int cancel = 0;
    // The progress dialog's Cancel, pressed once the cutter has the first part of the job; it
    // reaches the write loop as an event, as a click would.
    const size_t cancelAt = 64 * 1024;
    pty.StartReading(cancelAt, [&progress, &cancel] {
        // The reader's callback only queues the change. It runs in the thread that owns progress,
        // once the write loop processes events, so cancel is not written from two threads.
        QMetaObject::invokeMethod(
            &progress, [&cancel] { cancel = 1; }, Qt::QueuedConnection);
    });

    CPort port;
    port.SelectPort("COM1");
    ASSERT_EQ(port.Open(1, &progress, &cancel), 1);
    const size_t size = 16 * 1024 * 1024;
    EXPECT_FALSE(port.Write(std::string(size, 'B')));
    EXPECT_TRUE(port.WasCancelled());
    // A cancelled job is not an error, so there is no text to show the user.
    EXPECT_FALSE(port.Failed());
    EXPECT_TRUE(port.ErrorText().empty());
    EXPECT_FALSE(port.Write("later")); // dropped
    port.Close();
    std::string received = pty.Received();
    // The cutter had 64 KiB before Cancel was queued, and receiving less than the full 16 MiB
    // shows that the write stopped early.
    EXPECT_GE(received.size(), cancelAt);
    EXPECT_LT(received.size(), size);
    EXPECT_EQ(received.find("later"), std::string::npos);
}

TEST(Port, ASerialDeviceThatRefusesItsSettingsFailsTheJobBeforeAnyByte)
{
    SettingsFolders folders;
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ok());
    WritePortIni(folders, "TranSpeed=19200\nOECheck=2\nDataWidth=7\nRTSCTS=0", "COM1=" + pty.Path());
    pty.StartReading();
    // Replaces the function that applies the line settings for the whole process; the previous one
    // is kept so it can be put back.
    const SerialStateSetter previous = SetSerialStateSetter(RefuseSettings);

    CPort port;
    port.SelectPort("COM1");
    int cancel = 0;
    EXPECT_EQ(port.Open(1, nullptr, &cancel), 0);
    // Restored straight after Open, before any check, so later tests get the real function again.
    SetSerialStateSetter(previous);
    EXPECT_TRUE(port.Failed());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(cancel, 1);
    // The message has to name the port, the device, the settings tried, the system's reason and
    // the fact that nothing went out.
    for (const char* part : { "COM1", pty.Path().c_str(), "19200 baud, 7 data bits, even parity",
             "Invalid argument", "Nothing was sent" })
        EXPECT_NE(port.ErrorText().find(part), std::string::npos) << part << ": " << port.ErrorText();
    EXPECT_FALSE(port.Write("IN;PU0,0;"));
    port.Close();
    // A byte sent by the test itself comes first: the job sent nothing before it.
    ASSERT_EQ(::write(pty.Slave(), "#", 1), 1);
    EXPECT_EQ(pty.Received(1), "#");
}

TEST(Port, NamesThatMapToNothingOrCannotOpenFailClearlyAndCreateNothing)
{
    SettingsFolders folders;
    std::string missingDevice = folders.Home() + "no-such-dir/ttyUSB7";
    // The folder exists here, so an open that creates files would leave one behind; the other path
    // lacks even its folder.
    std::string missingFile = folders.Home() + "ttyNothing";
    WritePortIni(folders, "", "COM3=\nCOM1=" + missingDevice + "\nLPT2=" + missingFile);
    struct Case {
        const char* name;
        const char* message;
    };
    // Three kinds of failure: a name the port does not know, a known name mapped to nothing, and a
    // mapped device that does not open. A relative file name belongs to the first kind.
    const Case cases[] = { { "COM9", "not known" }, { "com1", "not known" }, { "PRN", "not known" },
        { "COM3", "no device" }, { "COM1", "cannot be opened" }, { "LPT2", "cannot be opened" },
        { "relative.plt", "not known" } };
    auto cwd = std::filesystem::current_path();
    for (const Case& c : cases) {
        CPort port;
        port.SelectPort(c.name);
        int cancel = 0;
        EXPECT_EQ(port.Open(1, nullptr, &cancel), 0) << c.name;
        EXPECT_TRUE(port.Failed()) << c.name;
        EXPECT_NE(port.ErrorText().find(c.message), std::string::npos) << c.name << ": " << port.ErrorText();
        EXPECT_NE(port.ErrorText().find(c.name), std::string::npos) << c.name << ": " << port.ErrorText();
        EXPECT_EQ(cancel, 1) << c.name;
        EXPECT_FALSE(port.Write("IN;")) << c.name;
        // A name wrongly taken for a file would appear in the current folder.
        EXPECT_FALSE(std::filesystem::exists(cwd / c.name)) << c.name;
    }
    EXPECT_FALSE(std::filesystem::exists(missingFile));
    EXPECT_FALSE(std::filesystem::exists(missingDevice));
}

TEST(Port, ParallelPortIsAWritableDeviceWithoutSerialState)
{
    SettingsFolders folders;
    std::string fifo = folders.Home() + "lp0";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader is opened first and without blocking: opening a FIFO for writing needs a reader,
    // or it waits or fails.
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    WritePortIni(folders, "", "LPT1=" + fifo);

    std::string received;
    std::atomic<bool> done { false };
    std::thread peer([&] {
        char buffer[4096];
        for (;;) {
            pollfd p { reader, POLLIN, 0 };
            // The done flag is looked at when nothing is waiting, so bytes still in the FIFO are
            // collected before the thread ends.
            if (::poll(&p, 1, 50) <= 0) {
                if (done)
                    break;
                continue;
            }
            ssize_t n = ::read(reader, buffer, sizeof buffer);
            if (n > 0)
                received.append(buffer, static_cast<size_t>(n));
            else if (done)
                break;
        }
    });
    CPort port;
    port.SelectPort("LPT1");
    int cancel = 0;
    ASSERT_EQ(port.Open(1, nullptr, &cancel), 1) << port.ErrorText();
    // More than a pipe holds by default, so the port has to cope with a full device. A FIFO has no
    // line settings, so success also shows that none are required.
    const std::string job = EveryByte(200000);
    EXPECT_TRUE(port.Write(job));
    port.Close();
    // Set after Close, when the whole job is in the FIFO; received may be read once the thread has
    // joined.
    done = true;
    peer.join();
    ::close(reader);
    EXPECT_TRUE(received == job);
}

TEST(Port, FileOutput)
{
    SettingsFolders folders;
    WritePortIni(folders, "", "");
    std::string chosen = folders.Home() + "jobs/sign.PLT";
    std::filesystem::create_directories(folders.Home() + "jobs");
    // The old text is longer than the job, so a file that was not emptied would show leftovers.
    SettingsFolders::WriteText(chosen, "old content that is longer than the job");
    // Stands in for the save dialog. It applies to every port until it is replaced, hence the
    // restore at the end of the test.
    auto previous = CPort::SetSaveFileAsker([&](const std::string&, std::string& path) {
        path = chosen;
        return true;
    });
    {
        CPort port;
        port.SelectPort("File");
        int cancel = 0;
        ASSERT_EQ(port.Open(1, nullptr, &cancel), 1) << port.ErrorText();
        EXPECT_TRUE(port.Write("IN;PU0,0;"));
        port.Close();
        EXPECT_EQ(SettingsFolders::ReadText(chosen), "IN;PU0,0;");
        // The folder of the chosen file is remembered, with its closing slash and without the file
        // name.
        EXPECT_EQ(port.Settings().ReadString("PortInfo", "FilePath"), folders.Home() + "jobs/");
    }
    {
        // The cut bar hands a temporary job file over by its full path.
        std::string temp = folders.Home() + "JOB12345.tmp";
        CPort port;
        port.SelectPort(temp);
        int cancel = 0;
        ASSERT_EQ(port.Open(1, nullptr, &cancel), 1) << port.ErrorText();
        EXPECT_TRUE(port.Write("PD;"));
        // Opening again without closing starts the file anew and keeps the job's cancel flag.
        ASSERT_EQ(port.Open(1, nullptr, &cancel), 1) << port.ErrorText();
        // The file ends up with "PU;" alone, which shows that the second Open dropped the earlier
        // "PD;".
        EXPECT_TRUE(port.Write("PU;"));
        port.Close();
        EXPECT_EQ(cancel, 1);
        EXPECT_EQ(SettingsFolders::ReadText(temp), "PU;");
    }
    // Returning false plays a user who dismisses the save dialog; the port treats that as a
    // cancel, not a failure.
    CPort::SetSaveFileAsker([](const std::string&, std::string&) { return false; });
    {
        CPort port;
        port.SelectPort("file");
        int cancel = 0;
        EXPECT_EQ(port.Open(1, nullptr, &cancel), 0);
        EXPECT_TRUE(port.WasCancelled());
        EXPECT_FALSE(port.Failed());
        EXPECT_TRUE(port.ErrorText().empty());
        EXPECT_FALSE(port.Write("IN;"));
    }
    CPort::SetSaveFileAsker(previous);
}

TEST(Port, SettingsDefaultsAndOrder)
{
    SettingsFolders folders;
    CPort port;
    port.SelectPort("COM1");
    EXPECT_EQ(port.TranSpeed, 9600u);
    EXPECT_EQ(port.OECheck, 0);
    EXPECT_EQ(port.DataWidth, 8);
    EXPECT_EQ(port.StopBits, 0);
    EXPECT_EQ(port.RTSCTS, 1);
    EXPECT_EQ(port.DTRDSR, 0);
    EXPECT_EQ(port.XONXOFF, 0);
    EXPECT_EQ(port.FilePath, "");
    port.TranSpeed = 256000;
    ASSERT_TRUE(port.WriteSettings());
    // The exact text fixes the order of the keys. 256000 does not fit 16 bits and must come out
    // whole.
    EXPECT_EQ(SettingsFolders::ReadText(folders.Home() + "Port.INI"),
        "[PortInfo]\nFilePath=\nOECheck=0\nTranSpeed=256000\nStopBits=0\nDataWidth=8\nRTSCTS=1\nDTRDSR=0\n"
        "XONXOFF=0\n");
}

TEST(Port, FindsThisMachinesDevicesUsbFirst)
{
    SettingsFolders folders;
    // Ordinary files in made-up dev and sys folders replace the machine's own, so the result does
    // not depend on its hardware.
    std::string dev = folders.Home() + "dev/";
    std::string sys = folders.Home() + "sys/";
    std::filesystem::create_directories(dev);
    for (const char* name :
        { "ttyS0", "ttyS1", "ttyS2", "ttyUSB10", "ttyUSB2", "ttyACM0", "ttyUSBx", "tty0", "lp0" })
        SettingsFolders::WriteText(dev + name, "");
    std::filesystem::create_directories(dev + "usb");
    SettingsFolders::WriteText(dev + "usb/lp1", "");
    SettingsFolders::WriteText(dev + "usb/lp0", "");
    std::filesystem::create_directories(sys + "ttyS0");
    std::filesystem::create_directories(sys + "ttyS1");
    SettingsFolders::WriteText(sys + "ttyS0/type", "4\n");
    SettingsFolders::WriteText(sys + "ttyS1/type", "0\n"); // no UART behind it

    // Numbers sort by value, so ttyUSB2 comes before ttyUSB10. ttyUSBx and tty0 do not qualify,
    // ttyS1 is dropped for its type 0, and ttyS2 stays because no type file speaks against it.
    EXPECT_EQ(CPort::FindSerialDevices(dev, sys),
        (std::vector<std::string> {
            dev + "ttyUSB2", dev + "ttyUSB10", dev + "ttyACM0", dev + "ttyS0", dev + "ttyS2" }));
    // Printers in the usb folder come before lp0 in dev itself.
    EXPECT_EQ(CPort::FindParallelDevices(dev),
        (std::vector<std::string> { dev + "usb/lp0", dev + "usb/lp1", dev + "lp0" }));
}

TEST(Port, TheLineCarriesWhatThePortSetupDialogChose)
{
    SettingsFolders folders;
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ok());
    // The mapping is written before the dialog saves, so the later Open also proves that OK keeps
    // the PortMap section.
    WritePortIni(folders, "", "COM1=" + pty.Path());
    {
        CPortSetupDlg dlg;
        dlg.SpeedList()->setCurrentText("38400");
        dlg.ParityList()->setCurrentIndex(1); // odd
        dlg.DataBitsList()->setCurrentText("7");
        dlg.StopBitsList()->setCurrentIndex(1);
        dlg.RtsCtsBox()->setChecked(false);
        dlg.XonXoffBox()->setChecked(true);
        dlg.OnOK();
        ASSERT_EQ(dlg.result(), QDialog::Accepted);
    }
    pty.StartReading();
    CPort port;
    port.SelectPort("COM1");
    int cancel = 1;
    ASSERT_EQ(port.Open(1, nullptr, &cancel), 1) << port.ErrorText();
    termios tio {};
    ASSERT_EQ(::tcgetattr(pty.Slave(), &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B38400));
    // The requested flags are checked for size, as the pseudo-terminal shows eight bits whatever
    // was set.
    EXPECT_EQ(port.RequestedControlFlags() & CSIZE, static_cast<tcflag_t>(CS7));
    EXPECT_EQ(port.RequestedControlFlags() & (PARENB | PARODD), static_cast<tcflag_t>(PARENB | PARODD));
    EXPECT_NE(tio.c_cflag & PARODD, 0u);
    EXPECT_NE(tio.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
    const std::string job = "IN;PU0,0;PD400,0;\x03";
    EXPECT_TRUE(port.Write(job));
    port.Close();
    EXPECT_EQ(pty.Received(job.size()), job);
}

// A cutter that stops reading in the middle of a job, and the user's Cancel while the port
// waits for it: once it reads again it gets the command under way whole, then the pen up, and
// nothing of the rest.
TEST(Port, CancelOnABlockedLineEndsOnAWholeCommandThenTheEnd)
{
    SettingsFolders folders;
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ok());
    WritePortIni(folders, "WriteTimeout=60000\nRTSCTS=0", "COM1=" + pty.Path());
    QWidget progress;
    int cancel = 0;
    CPort port;
    port.SelectPort("COM1");
    ASSERT_EQ(port.Open(1, &progress, &cancel), 1);
    // A second descriptor on the line, used for nothing but asking whether it is full.
    const int slave = ::open(pty.Path().c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(slave, 0);
    // Looked at whenever the write loop lets the progress window's events through.
    QTimer watch(&progress);
    // Cancel is set before reading starts, within one event, so the write loop cannot send more of
    // the job in between. Testing cancel first makes this happen once.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!cancel && LineIsFull(slave)) {
            cancel = 1;
            pty.StartReading();
        }
    });
    // An interval of 0 fires on each pass through the events.
    watch.start(0);
    DevicePort::CommandEnds ends;
    // 100000 commands of 13 bytes make 1.3 MB, enough to fill the line with most of the job still
    // unsent.
    const std::string job = Commands(100000, ends);
    EXPECT_FALSE(port.Write(job, &ends));
    EXPECT_TRUE(port.WasCancelled());
    EXPECT_FALSE(port.Failed());
    // Has to come before the pen up: it sends the rest of the command under way, without which
    // "PU;" would land inside half a PD command.
    EXPECT_TRUE(port.FinishStoppedJob());
    // A single end offset, 3, the length of "PU;".
    const DevicePort::CommandEnds penUpEnd { 3 };
    EXPECT_TRUE(port.Write("PU;", &penUpEnd));
    port.Close();
    ::close(slave);
    const std::string received = ReceivedBeforeMark(pty);
    EXPECT_TRUE(WholeCommands(received)) << received.substr(received.size() > 80 ? received.size() - 80 : 0);
    // More than three bytes shows that part of the job arrived before the pen up.
    ASSERT_GT(received.size(), 3u);
    EXPECT_EQ(received.substr(received.size() - 3), "PU;");
    EXPECT_LT(received.size(), job.size());
    EXPECT_FALSE(port.MayHoldPartialCommand());
}

// A cutter that accepts nothing for the write time-out: the port says whether the cutter may
// hold half a command, and it does exactly when what it got does not end on a whole one.
TEST(Port, ATimeOutTellsWhetherTheCutterHoldsAPartialCommand)
{
    SettingsFolders folders;
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ok());
    WritePortIni(folders, "WriteTimeout=300\nRTSCTS=0", "COM1=" + pty.Path());
    int cancel = 0;
    CPort port;
    port.SelectPort("COM1");
    ASSERT_EQ(port.Open(1, nullptr, &cancel), 1);
    DevicePort::CommandEnds ends;
    const std::string job = Commands(100000, ends);
    EXPECT_FALSE(port.Write(job, &ends));
    EXPECT_TRUE(port.Failed());
    // Taken while nothing has been read yet, so it is the port's own judgement that is compared
    // with the received bytes below.
    const bool partial = port.MayHoldPartialCommand();
    // Reading starts after the time-out, to collect what the line had buffered.
    pty.StartReading();
    port.Close();
    const std::string received = ReceivedBeforeMark(pty);
    ASSERT_FALSE(received.empty());
    // Either answer can be right, depending on how much the line took. With 4096 bytes the cutter
    // would hold 315 commands and one byte of the next, so partial must be true; with 4095 it must
    // be false.
    EXPECT_EQ(partial, !WholeCommands(received)) << received.substr(received.size() - 20);
}
