#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "components/HandoffFixture.h"
#include "platform/ByteIO.h"
#include "platform/Handoff.h"

namespace {

// An information file as the program writes it, built here field by field.
std::string InfoFile(const std::string& title, const std::string& command, const std::string& port,
    uint32_t titleOffset = 65, int commandOffsetShift = 0, const char* name = "ODSINFO")
{
    ByteWriter w;
    w.FixedString(name, 16);
    w.F32(6.0f);
    w.Zeros(5);
    w.U16(1);
    w.FixedString(port, 10);
    w.U32(titleOffset);
    w.Zeros(4);
    w.U32(static_cast<uint32_t>(65 + title.size() + 1 + commandOffsetShift));
    w.Zeros(16);
    w.CString(title);
    w.CString(command);
    return std::string(w.Bytes().begin(), w.Bytes().end());
}

std::string EveryByte(size_t size)
{
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>((i * 13 + i / 251) & 0xFF);
    return text;
}

// One hand-off as the program makes it; true when the manager took the atom.
bool HandOff(const std::string& infoPath)
{
    HandoffWindow manager;
    if (!manager.Find(kManagerTitle))
        return false;
    EXPECT_TRUE(manager.SendMessage(1025, 0, 0));
    EXPECT_TRUE(manager.BringToTop());
    const uint64_t atom = AddHandoffAtom(infoPath);
    EXPECT_TRUE(manager.SendMessage(1027, atom, atom));
    const bool taken = FindHandoffAtom(infoPath) == 0;
    while (DeleteHandoffAtom(atom)) { }
    EXPECT_TRUE(manager.SendMessage(1026, 0, 0));
    return taken;
}

} // namespace

TEST(Plotdesk, SendsHandedOverJobsToTheirPortsAndEndsOnClose)
{
    HandoffWorld world;
    CutterLine cutter;
    ASSERT_TRUE(cutter.Ok());
    HandoffWorld::WriteText(world.Home() + "Port.INI",
        "[PortInfo]\nRTSCTS=0\nWriteTimeout=5000\n[PortMap]\nCOM2=" + cutter.Path() + "\nCOM3=\n");

    std::string error;
    ASSERT_TRUE(StartOutsideProgram(QVX_PLOTDESK, error)) << error;
    ASSERT_TRUE(world.WaitForManager());
    // A second manager finds the title taken and ends at once.
    ASSERT_TRUE(StartOutsideProgram(QVX_PLOTDESK, error)) << error;

    // Two jobs, the second longer than one write: both arrive whole, in order.
    const std::string jobs[] = { "IN;PU0,0;PD100,0;PU;", EveryByte(300000) };
    std::string expected;
    for (int i = 0; i < 2; ++i) {
        const std::string command = world.Temp() + "OSD" + std::to_string(i) + ".tmp";
        const std::string info = world.Temp() + "OSI" + std::to_string(i) + ".tmp";
        HandoffWorld::WriteText(command, jobs[i]);
        HandoffWorld::WriteText(info, InfoFile("sign " + std::to_string(i), command, "COM2"));
        EXPECT_TRUE(HandOff(info)) << i;
        expected += jobs[i];
        EXPECT_TRUE(HandoffWorld::WaitUntil([&] { return !std::filesystem::exists(command); })) << i;
        EXPECT_FALSE(std::filesystem::exists(info)) << i;
    }
    EXPECT_TRUE(cutter.WaitFor(expected.size()) == expected);

    // Information files that are not sound are refused: the atom stays, the files stay.
    const std::string command = world.Temp() + "OSDbad.tmp";
    HandoffWorld::WriteText(command, "IN;");
    const std::string bad[] = {
        InfoFile("t", command, "COM2", 65, 0, "ODSINFX"), // not an information file
        InfoFile("t", command, "COM2", 9000), // title outside the file
        InfoFile("t", command, "COM2", 65, 500), // command path outside the file
        InfoFile("t", command, "COM2").substr(0, 70), // cut short: no NUL after the path
        InfoFile("t", "relative.plt", "COM2"), // no full path
        std::string(40, 'x'), // shorter than a header
    };
    for (size_t i = 0; i < std::size(bad); ++i) {
        const std::string info = world.Temp() + "OSIbad" + std::to_string(i) + ".tmp";
        HandoffWorld::WriteText(info, bad[i]);
        EXPECT_FALSE(HandOff(info)) << i;
        EXPECT_TRUE(std::filesystem::exists(info)) << i;
    }
    EXPECT_TRUE(std::filesystem::exists(command));

    // A port that maps to nothing: nothing is sent, the manager says why and drops the job.
    const std::string lost = world.Temp() + "OSDlost.tmp";
    const std::string lostInfo = world.Temp() + "OSIlost.tmp";
    HandoffWorld::WriteText(lost, "IN;PD;");
    HandoffWorld::WriteText(lostInfo, InfoFile("lost", lost, "COM3"));
    EXPECT_TRUE(HandOff(lostInfo));
    EXPECT_TRUE(HandoffWorld::WaitUntil([&] { return !std::filesystem::exists(lost); }));
    // Jobs go out in order: whatever the lost job sent would come before the next one.
    const std::string next = world.Temp() + "OSDnext.tmp";
    const std::string nextInfo = world.Temp() + "OSInext.tmp";
    HandoffWorld::WriteText(next, "PU;");
    HandoffWorld::WriteText(nextInfo, InfoFile("next", next, "COM2"));
    EXPECT_TRUE(HandOff(nextInfo));
    expected += "PU;";
    EXPECT_TRUE(cutter.WaitFor(expected.size()) == expected);

    const std::string log = world.Log();
    EXPECT_NE(log.find("message 1025\nmessage 1027\nmessage 1026\n"), std::string::npos) << log;
    EXPECT_NE(log.find("job \"sign 1\": 300000 bytes sent to COM2"), std::string::npos) << log;
    EXPECT_NE(log.find("job \"lost\" failed: There is no device for the port COM3"), std::string::npos)
        << log;

    EXPECT_TRUE(world.QuitManager());
    EXPECT_FALSE(world.WaitForManager(0));
}

TEST(Plotdesk, EndsByItselfWhenIdle)
{
    HandoffWorld world;
    world.Set("PLOTDESK_IDLE_SECONDS", "1");
    std::string error;
    ASSERT_TRUE(StartOutsideProgram(QVX_PLOTDESK, error)) << error;
    ASSERT_TRUE(world.WaitForManager());
    EXPECT_TRUE(HandoffWorld::WaitUntil([&] { return !std::filesystem::exists(world.SocketPath()); }));
}

// A port whose reader goes away mid-job (a FIFO here) fails that job; the manager lives on.
TEST(Plotdesk, APortWhoseReaderGoesAwayFailsTheJobNotTheManager)
{
    HandoffWorld world;
    CutterLine cutter;
    ASSERT_TRUE(cutter.Ok());
    const std::string fifo = world.Root() + "lp0";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Open before the manager opens its end, which it does only while a reader is there.
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    HandoffWorld::WriteText(world.Home() + "Port.INI",
        "[PortInfo]\nRTSCTS=0\nWriteTimeout=60000\n[PortMap]\nLPT1=" + fifo + "\nCOM2=" + cutter.Path()
            + "\n");
    std::string error;
    ASSERT_TRUE(StartOutsideProgram(QVX_PLOTDESK, error)) << error;
    ASSERT_TRUE(world.WaitForManager());

    // Far more than the FIFO holds: the manager is still writing when the reader leaves.
    const std::string command = world.Temp() + "OSDpipe.tmp";
    const std::string info = world.Temp() + "OSIpipe.tmp";
    HandoffWorld::WriteText(command, std::string(4 * 1024 * 1024, 'P'));
    HandoffWorld::WriteText(info, InfoFile("pipe", command, "LPT1"));
    EXPECT_TRUE(HandOff(info));
    pollfd p { reader, POLLIN, 0 };
    ASSERT_EQ(::poll(&p, 1, HandoffWorld::kGuardMs), 1);
    char some[4096];
    EXPECT_GT(::read(reader, some, sizeof some), 0);
    ::close(reader);
    // The job ends one way or the other: its files go, or the manager does.
    ASSERT_TRUE(HandoffWorld::WaitUntil(
        [&] { return !std::filesystem::exists(command) || !world.WaitForManager(0); }));
    ASSERT_TRUE(world.WaitForManager(0)) << "the manager ended";
    EXPECT_FALSE(std::filesystem::exists(command));
    EXPECT_NE(world.Log().find("job \"pipe\" failed: Writing to LPT1 (" + fifo + ") failed: Broken pipe"),
        std::string::npos)
        << world.Log();

    // The next job goes out as usual.
    const std::string next = world.Temp() + "OSDnext.tmp";
    const std::string nextInfo = world.Temp() + "OSInext.tmp";
    HandoffWorld::WriteText(next, "IN;PU;");
    HandoffWorld::WriteText(nextInfo, InfoFile("next", next, "COM2"));
    EXPECT_TRUE(HandOff(nextInfo));
    EXPECT_EQ(cutter.WaitFor(6), "IN;PU;");
    EXPECT_TRUE(world.QuitManager());
}

// A runtime folder so deep that the socket's path does not fit a socket address: the manager
// says so and ends, rather than waiting for hand-offs that can never come.
TEST(Plotdesk, ASocketPathTooLongForASocketIsReported)
{
    HandoffWorld world;
    const std::string deep = world.Root() + "run/" + std::string(100, 'd');
    std::filesystem::create_directories(deep);
    std::filesystem::permissions(deep, std::filesystem::perms::owner_all);
    world.Set("XDG_RUNTIME_DIR", deep);
    const int status = std::system(QVX_PLOTDESK);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(world.Log().find("a local socket allows at most 107"), std::string::npos) << world.Log();
    EXPECT_NE(world.Log().find("XDG_RUNTIME_DIR"), std::string::npos) << world.Log();
}
