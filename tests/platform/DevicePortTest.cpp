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

// The serial settings are read with the section in one go, each value as GetInt reads it: key
// names in any letter case, the first of two equal keys, hex values, an empty value or a
// missing key giving the default, a section in two parts.
TEST(DevicePort, SerialSettingsReadAsEachKeyReadsThem)
{
    SettingsFolders folders;
    SettingsFolders::WriteText(folders.Home() + "Port.INI",
        "[PortInfo]\ntranspeed=0x4B00\nTranSpeed=9600\nOECheck=\nSTOPBITS = 2\nDataWidth=7x\n"
        "[PortMap]\nCOM1=\n[portinfo]\nXONXOFF=1\nWriteTimeout=-5\n");
    CIniFile ini("Port.INI");
    const SerialSettings s = ReadSerialSettings(ini);
    EXPECT_EQ(s.speed, static_cast<uint32_t>(ini.GetInt("PortInfo", "TranSpeed", 9600)));
    EXPECT_EQ(s.speed, 19200u);
    EXPECT_EQ(s.parity, ini.GetInt("PortInfo", "OECheck", 0));
    EXPECT_EQ(s.stopBits, ini.GetInt("PortInfo", "StopBits", 0));
    EXPECT_EQ(s.stopBits, 2);
    EXPECT_EQ(s.dataBits, ini.GetInt("PortInfo", "DataWidth", 8));
    EXPECT_EQ(s.rtscts, ini.GetInt("PortInfo", "RTSCTS", 1));
    EXPECT_EQ(s.dtrdsr, ini.GetInt("PortInfo", "DTRDSR", 0));
    EXPECT_EQ(s.xonxoff, 1);
    // Not above zero: the default time-out.
    EXPECT_EQ(s.writeTimeout, ini.GetInt("PortInfo", "NoSuchKey", kDefaultWriteTimeout));
}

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
