/*
 * Checks how a cutting job is handed to a separate manager program: an information file describing
 * the job is written, its name travels to the manager as an atom over a local connection, and the
 * files are kept or deleted according to the outcome. Decode takes an encoded information file
 * apart without using the encoder. FakeManager plays the receiving side on its own thread, and
 * MakeJob prepares a job with its command file on disk. The hand-off tests set up their
 * surroundings first, call Send, then compare the messages, files and message boxes left behind;
 * the manager's records may be read after Join.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "components/HandoffFixture.h"
#include "output/OdsInfo.h"
#include "platform/ByteIO.h"
#include "platform/Handoff.h"
#include "platform/MessageBox.h"

namespace {

// The fixed fields in file order, then the two strings their offsets lead to. The other members
// mean little unless ok is true.
struct DecodedInfo {
    std::string name;
    float version = 0;
    std::vector<uint8_t> reserved1;
    uint16_t outMethod = 0;
    std::vector<uint8_t> port;
    uint32_t titleOffset = 0;
    uint32_t reserved2 = 0;
    uint32_t commandOffset = 0;
    std::vector<uint8_t> reserved3;
    std::string title, command;
    bool ok = false;
};

DecodedInfo Decode(const std::vector<uint8_t>& bytes)
{
    DecodedInfo d;
    ByteReader r(bytes);
    // The explicit length of 16 keeps the NUL padding in the string, so the test can compare the
    // padding too.
    d.name = std::string(reinterpret_cast<const char*>(r.ByteVector(16).data()), 16);
    d.version = r.F32();
    d.reserved1 = r.ByteVector(5);
    d.outMethod = r.U16();
    d.port = r.ByteVector(10);
    d.titleOffset = r.U32();
    d.reserved2 = r.U32();
    d.commandOffset = r.U32();
    d.reserved3 = r.ByteVector(16);
    // The strings are found through the stored offsets, not by reading on, so a wrong offset shows
    // up as a wrong string.
    r.Seek(d.titleOffset);
    d.title = r.CString();
    r.Seek(d.commandOffset);
    d.command = r.CString();
    // AtEnd holds when the command's NUL is the last byte of the file, so trailing bytes make the
    // decoding fail.
    d.ok = r.Ok() && r.AtEnd();
    return d;
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    const std::string text = HandoffWorld::ReadText(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A cutting manager inside the test: records what arrives and takes the atom or not.
class FakeManager {
public:
    explicit FakeManager(bool takeAtom)
    {
        // Listening starts in the constructor, before the thread, so the title is already taken
        // when the test calls Send.
        EXPECT_TRUE(m_listener.Listen(kManagerTitle)) << m_listener.ErrorText();
        m_thread = std::thread([this, takeAtom] {
            // The bounded wait lets the thread end, and Join return, when no job ever connects.
            std::unique_ptr<HandoffConnection> c = m_listener.Accept(10000);
            if (!c)
                return;
            HandoffMessage m;
            while (c->Receive(m, 10000) == HandoffConnection::Result::Message) {
                if (m.kind == HandoffMessage::Kind::BringToTop) {
                    log.push_back("top");
                } else {
                    log.push_back(std::to_string(m.message));
                    if (m.message == 1027) {
                        // The atom has to arrive in both parameters and must not be 0, the value
                        // that stands for no atom in the lookups below.
                        atomsMatch = m.wParam == m.lParam && m.wParam != 0;
                        std::string path;
                        if (c->GetAtomName(m.wParam, path)) {
                            infoPath = path;
                            info = ReadBytes(path);
                            // Deleting the atom is how the manager shows that it took the job;
                            // with takeAtom false the file is still read but the atom stays.
                            if (takeAtom)
                                c->DeleteAtom(m.wParam);
                        }
                    }
                }
                // The reply goes out after the file has been read and the atom dealt with, so a
                // sender waiting for it finds both steps done.
                c->Reply(0);
            }
        });
    }
    ~FakeManager() { Join(); }
    // Makes the thread's records readable without a lock. The joinable check allows the destructor
    // to call it again after a test has done so.
    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    std::vector<std::string> log;
    std::string infoPath;
    std::vector<uint8_t> info;
    bool atomsMatch = false;

private:
    HandoffListener m_listener;
    std::thread m_thread;
};

// Writes the command file at once, so Send has a real file to hand over or delete. COM2 matters to
// the test that maps this port to a cutter line.
COdsInfo* MakeJob(COdsInfo& job, const HandoffWorld& world, const std::string& commands)
{
    job.CommandFile = world.Temp() + "OSD1234.tmp";
    HandoffWorld::WriteText(job.CommandFile, commands);
    job.Title = "Shop sign";
    job.Port = "COM2";
    job.OutMethod = 1;
    return &job;
}

} // namespace

TEST(OdsInfo, InformationFileLayout)
{
    struct Case {
        std::string title, command, port;
        uint16_t outMethod;
        std::string storedPort;
    };
    const Case cases[] = {
        { "Shop sign", "/tmp/OSD1A.tmp", "COM2", 1, "COM2" },
        { "", "/tmp/OSD2.tmp", "File", 0, "File" }, // string 1 is its NUL alone
        // Titles and paths beyond the old 120 and 150 characters are kept whole.
        { std::string(300, 'T'), "/tmp/" + std::string(400, 'p'), "LPT1", 1, "LPT1" },
        { "t", "/x", "ABCDEFGHIJKL", 1, "ABCDEFGHI" }, // the port field keeps 9 and its NUL
    };
    for (const Case& c : cases) {
        COdsInfo info;
        info.Title = c.title;
        info.CommandFile = c.command;
        info.Port = c.port;
        info.OutMethod = c.outMethod;
        const DecodedInfo d = Decode(info.Encode());
        ASSERT_TRUE(d.ok) << c.title.size();
        // Seven letters and nine NULs make 16 bytes; without the length the string would end at
        // the first NUL.
        EXPECT_EQ(d.name, std::string("ODSINFO\0\0\0\0\0\0\0\0\0", 16));
        EXPECT_EQ(d.version, 6.0f);
        EXPECT_EQ(d.reserved1, std::vector<uint8_t>(5, 0));
        EXPECT_EQ(d.outMethod, c.outMethod);
        std::vector<uint8_t> port(c.storedPort.begin(), c.storedPort.end());
        // COM2, for example, becomes four letters and six zero bytes.
        port.resize(10, 0);
        EXPECT_EQ(d.port, port);
        // The fixed part is 16 + 4 + 5 + 2 + 10 + 4 + 4 + 4 + 16 = 65 bytes, and the title follows
        // it directly.
        EXPECT_EQ(d.titleOffset, 65u);
        EXPECT_EQ(d.reserved2, 0u);
        // The title's NUL counts too: "Shop sign" has 9 characters, so the command starts at 65 +
        // 9 + 1 = 75.
        EXPECT_EQ(d.commandOffset, 65u + c.title.size() + 1);
        EXPECT_EQ(d.reserved3, std::vector<uint8_t>(16, 0));
        EXPECT_EQ(d.title, c.title);
        EXPECT_EQ(d.command, c.command);
    }
    COdsInfo empty;
    empty.CommandFile = "/tmp/OSD3.tmp";
    EXPECT_EQ(Decode(empty.Encode()).commandOffset, 66u);
}

TEST(OdsInfo, HandOffToARunningManager)
{
    HandoffWorld world;
    MessageBoxCapture boxes;
    FakeManager manager(true);
    COdsInfo job;
    MakeJob(job, world, "IN;PU0,0;");
    EXPECT_TRUE(job.Send()) << job.ErrorText();
    manager.Join();
    EXPECT_EQ(manager.log, (std::vector<std::string> { "1025", "top", "1027", "1026" }));
    EXPECT_TRUE(manager.atomsMatch);
    EXPECT_EQ(manager.infoPath, job.InfoPath());
    EXPECT_EQ(manager.info, job.Encode());
    EXPECT_EQ(std::filesystem::path(job.InfoPath()).filename().string().substr(0, 3), "OSI");
    EXPECT_EQ(FindHandoffAtom(job.InfoPath()), 0u);
    // The manager owns both files now; exactly one information file was written.
    EXPECT_TRUE(std::filesystem::exists(job.InfoPath()));
    EXPECT_TRUE(std::filesystem::exists(job.CommandFile));
    // Counts names that start with OSI; the command file starts with OSD and is left out.
    int infoFiles = 0;
    for (const auto& e : std::filesystem::directory_iterator(world.Temp()))
        infoFiles += e.path().filename().string().rfind("OSI", 0) == 0;
    EXPECT_EQ(infoFiles, 1);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST(OdsInfo, AManagerThatLeavesTheAtomGetsTheErrorPath)
{
    HandoffWorld world;
    MessageBoxCapture boxes;
    FakeManager manager(false);
    COdsInfo job;
    MakeJob(job, world, "IN;");
    // The manager answered every message, yet the job counts as refused because its atom was still
    // there.
    EXPECT_FALSE(job.Send());
    manager.Join();
    // The end message comes all the same, after both files are gone.
    EXPECT_EQ(manager.log, (std::vector<std::string> { "1025", "top", "1027", "1026" }));
    EXPECT_FALSE(std::filesystem::exists(job.InfoPath()));
    EXPECT_FALSE(std::filesystem::exists(job.CommandFile));
    // This manager did not delete the atom, so its absence shows that a refused job leaves no name
    // behind.
    EXPECT_EQ(FindHandoffAtom(job.InfoPath()), 0u);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].title, "Error!");
    EXPECT_EQ(boxes.Shown()[0].text, " Data Send Error");
}

TEST(OdsInfo, ManagerThatCannotBeStartedOrDoesNotAnswer)
{
    struct Case {
        const char* program;
        const char* message;
    };
    const Case cases[] = {
        { "/nonexistent/plot desk", "Runing /nonexistent/plot desk Error" },
        { "/bin/true", "was started but did not answer" }, // starts, never takes the title
    };
    for (const Case& c : cases) {
        HandoffWorld world;
        world.Set("QUORVINX_PLOTDESK", c.program);
        MessageBoxCapture boxes;
        COdsInfo job;
        // Keeps the test short: /bin/true exits without listening, so the whole wait runs out.
        job.StartWaitMs = 500;
        MakeJob(job, world, "IN;");
        EXPECT_FALSE(job.Send()) << c.program;
        EXPECT_FALSE(std::filesystem::exists(job.InfoPath())) << c.program;
        EXPECT_FALSE(std::filesystem::exists(job.CommandFile)) << c.program;
        ASSERT_EQ(boxes.Shown().size(), 1u) << c.program;
        EXPECT_EQ(boxes.Shown()[0].title, "Error") << c.program;
        EXPECT_NE(boxes.Shown()[0].text.find(c.message), std::string::npos) << boxes.Shown()[0].text;
    }
}

// A runtime folder too deep for a socket address: the user hears why at once, and no manager
// is started to wait for a hand-off that cannot reach it.
TEST(OdsInfo, ASocketPathTooLongForASocketIsReported)
{
    HandoffWorld world;
    // One folder name of 100 characters, together with the root before it and the socket's name
    // after it, exceeds the limit of 107.
    const std::string deep = world.Root() + "run/" + std::string(100, 'd');
    std::filesystem::create_directories(deep);
    world.Set("XDG_RUNTIME_DIR", deep);
    MessageBoxCapture boxes;
    COdsInfo job;
    job.StartWaitMs = HandoffWorld::kGuardMs;
    MakeJob(job, world, "IN;");
    EXPECT_FALSE(job.Send());
    EXPECT_FALSE(std::filesystem::exists(job.CommandFile));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].text.find("a local socket allows at most 107"), std::string::npos)
        << boxes.Shown()[0].text;
    EXPECT_NE(boxes.Shown()[0].text.find("not sent"), std::string::npos);
    // The empty log shows that no manager ran, although the long StartWaitMs would have left it
    // time to.
    EXPECT_EQ(world.Log(), "");
}

TEST(OdsInfo, InformationFileThatCannotBeWrittenKeepsTheCommandFile)
{
    HandoffWorld world;
    MessageBoxCapture boxes;
    COdsInfo job;
    MakeJob(job, world, "IN;");
    // Set after MakeJob, so the command file already exists and only the information file has
    // nowhere to go.
    world.Set("TMPDIR", world.Root() + "missing");
    EXPECT_FALSE(job.Send());
    EXPECT_TRUE(std::filesystem::exists(job.CommandFile));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].text.find("not sent"), std::string::npos);
}

// The program starts the stand-in manager itself; the job reaches the cutter byte for byte.
TEST(OdsInfo, JobReachesTheCutterThroughTheManagerTheProgramStarts)
{
    HandoffWorld world;
    CutterLine cutter;
    ASSERT_TRUE(cutter.Ok());
    HandoffWorld::WriteText(world.Home() + "Port.INI",
        "[PortInfo]\nRTSCTS=0\nWriteTimeout=5000\n[PortMap]\nCOM2=" + cutter.Path() + "\n");
    // Makes sure no manager is running yet; otherwise the test would not show that Send starts
    // one.
    ASSERT_FALSE(world.WaitForManager(0));
    MessageBoxCapture boxes;
    std::string commands;
    for (int i = 0; i < 20000; ++i)
        commands += "PD" + std::to_string(i) + "," + std::to_string(i * 3 % 7001) + ";";
    // Control bytes, a NUL and 0xFF would expose text handling on the way; the length of 7 keeps
    // the NUL from ending the string.
    commands += std::string("\x1b.(\r\n\x00\xff", 7);
    COdsInfo job;
    MakeJob(job, world, commands);
    // However long the machine takes to start the manager: the wait ends when it listens.
    job.StartWaitMs = HandoffWorld::kGuardMs;
    ASSERT_TRUE(job.Send()) << job.ErrorText();
    EXPECT_TRUE(cutter.WaitFor(commands.size()) == commands);
    // The manager deletes the files in its own time after Send has returned, so the test polls for
    // it.
    EXPECT_TRUE(HandoffWorld::WaitUntil([&] { return !std::filesystem::exists(job.CommandFile); }));
    EXPECT_TRUE(HandoffWorld::WaitUntil([&] { return !std::filesystem::exists(job.InfoPath()); }));
    EXPECT_NE(world.Log().find("message 1025\nmessage 1027\nmessage 1026\n"), std::string::npos)
        << world.Log();
    EXPECT_TRUE(boxes.Shown().empty());
    // A second job finds the manager running.
    COdsInfo second;
    // Uses the same command file name as the first job, which is why the first file had to be gone
    // before this point.
    MakeJob(second, world, "IN;PU;");
    ASSERT_TRUE(second.Send());
    // The cutter's record is cumulative: the six bytes of the second job follow the first job's.
    EXPECT_TRUE(cutter.WaitFor(commands.size() + 6) == commands + "IN;PU;");
    EXPECT_TRUE(world.QuitManager());
}
