#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/DevicePort.h"
#include "platform/IniFile.h"
#include "platform/PseudoTerminal.h"
#include "platform/SettingsFixture.h"

// The layer the cutting manager uses without the program's port class: names through Port.INI.
TEST(DevicePort, OpensPortsByNameThroughPortIni)
{
    SettingsFolders folders;
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ok());
    pty.StartReading();
    const std::string file = folders.Home() + "out.plt";
    SettingsFolders::WriteText(folders.Home() + "Port.INI",
        "[PortInfo]\nTranSpeed=19200\nRTSCTS=0\nWriteTimeout=500\n[PortMap]\nCOM2=" + pty.Path()
            + "\nCOM3=\n");
    CIniFile ini("Port.INI");
    EXPECT_EQ(ReadSerialSettings(ini).speed, 19200u);
    EXPECT_EQ(ReadSerialSettings(ini).writeTimeout, 500);

    {
        DevicePort port;
        std::string error;
        ASSERT_TRUE(port.OpenByName(ini, "COM2", error)) << error;
        EXPECT_TRUE(port.IsTerminal());
        EXPECT_EQ(port.Write("IN;PU0,0;", nullptr, 500, error), DevicePort::WriteResult::Written);
        // A cancel check that answers yes stops before the first byte: the next write follows
        // the first at once.
        EXPECT_EQ(port.Write(
                      "PD;", [] { return true; }, 500, error),
            DevicePort::WriteResult::Cancelled);
        EXPECT_EQ(port.Write("PU;", nullptr, 500, error), DevicePort::WriteResult::Written);
        EXPECT_EQ(pty.Received(12), "IN;PU0,0;PU;");
    }
    {
        DevicePort port;
        std::string error;
        ASSERT_TRUE(port.OpenByName(ini, file, error)) << error;
        // A file takes larger pieces than a device: every byte of several of them arrives.
        std::string job(700000, 'x');
        for (size_t i = 0; i < job.size(); i += 7)
            job[i] = static_cast<char>(i / 7);
        EXPECT_EQ(port.Write(job, nullptr, 500, error), DevicePort::WriteResult::Written);
        port.Close();
        EXPECT_TRUE(SettingsFolders::ReadText(file) == job);
    }
    struct Case {
        const char* name;
        const char* message;
    };
    const Case refused[] = { { "COM3", "no device" }, { "COM9", "not known" }, { "File", "not known" },
        { "job.plt", "not known" } };
    for (const Case& c : refused) {
        DevicePort port;
        std::string error;
        EXPECT_FALSE(port.OpenByName(ini, c.name, error)) << c.name;
        EXPECT_FALSE(port.IsOpen()) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(port.Write("IN;", nullptr, 100, error), DevicePort::WriteResult::Failed) << c.name;
    }
}

// A FIFO named as the output file: without a reader it is refused at once (open() never waits
// for one); with a reader the job goes through it.
TEST(DevicePort, AFifoWithoutAReaderIsRefusedAtOnce)
{
    SettingsFolders folders;
    const std::string fifo = folders.Home() + "cutter.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string error;
    {
        DevicePort port;
        EXPECT_FALSE(port.CreateFile(fifo, error));
        EXPECT_FALSE(port.IsOpen());
        EXPECT_NE(error.find("nothing reads"), std::string::npos) << error;
    }
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    DevicePort port;
    ASSERT_TRUE(port.CreateFile(fifo, error)) << error;
    EXPECT_EQ(port.Write("IN;PU0,0;", nullptr, 500, error), DevicePort::WriteResult::Written) << error;
    char received[16] = {};
    EXPECT_EQ(::read(reader, received, sizeof received - 1), 9);
    EXPECT_STREQ(received, "IN;PU0,0;");
    port.Close();
    ::close(reader);
}
