#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/DevicePort.h"
#include "platform/IniFile.h"
#include "platform/SettingsFixture.h"

namespace {

std::string ReadAvailable(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        pollfd p { fd, POLLIN, 0 };
        if (::poll(&p, 1, 200) <= 0)
            break;
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

} // namespace

// The layer the cutting manager uses without the program's port class: names through Port.INI.
TEST(DevicePort, OpensPortsByNameThroughPortIni)
{
    SettingsFolders folders;
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave = ::ptsname(master);
    const std::string file = folders.Home() + "out.plt";
    SettingsFolders::WriteText(folders.Home() + "Port.INI",
        "[PortInfo]\nTranSpeed=19200\nRTSCTS=0\nWriteTimeout=500\n[PortMap]\nCOM2=" + slave + "\nCOM3=\n");
    CIniFile ini("Port.INI");
    EXPECT_EQ(ReadSerialSettings(ini).speed, 19200u);
    EXPECT_EQ(ReadSerialSettings(ini).writeTimeout, 500);

    {
        DevicePort port;
        std::string error;
        ASSERT_TRUE(port.OpenByName(ini, "COM2", error)) << error;
        EXPECT_TRUE(port.IsTerminal());
        EXPECT_EQ(port.Write("IN;PU0,0;", nullptr, 500, error), DevicePort::WriteResult::Written);
        EXPECT_EQ(ReadAvailable(master), "IN;PU0,0;");
        // A cancel check that answers yes stops before the first byte.
        EXPECT_EQ(port.Write(
                      "PD;", [] { return true; }, 500, error),
            DevicePort::WriteResult::Cancelled);
        EXPECT_EQ(ReadAvailable(master), "");
    }
    {
        DevicePort port;
        std::string error;
        ASSERT_TRUE(port.OpenByName(ini, file, error)) << error;
        EXPECT_EQ(port.Write(std::string(10000, 'x'), nullptr, 500, error), DevicePort::WriteResult::Written);
        port.Close();
        EXPECT_EQ(std::filesystem::file_size(file), 10000u);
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
    ::close(master);
}
