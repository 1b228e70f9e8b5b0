/*
 * Builds the information file for one cut job and runs the exchange with the manager program as a
 * fixed sequence: write the file, find or start the manager, then send begin, file and end
 * messages. Whether the path's atom is gone after the file message decides between success and
 * failure. Failed steps leave Send through Fail, which keeps the text, closes the connection and
 * shows the message. The steps share m_infoPath and m_Manager, so WriteFile and a successful
 * FindManager must come before the messages.
 */
#include "output/OdsInfo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "model/Helpers.h"
#include "platform/ByteIO.h"
#include "platform/MessageBox.h"
#include "resources/Resource.h"

namespace {

// Tests and installations point at another manager program with this variable.
constexpr const char* ManagerOverride = "QUORVINX_PLOTDESK";

// A write may take only part of the bytes, so the loop goes on from where it stopped: if 60 of 100
// bytes go out, the next call starts at 60 with 40 left. A result of 0 counts as failure, which
// keeps the loop from spinning.
bool WriteAll(int fd, const std::vector<uint8_t>& bytes)
{
    size_t pos = 0;
    while (pos < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + pos, bytes.size() - pos);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        pos += static_cast<size_t>(n);
    }
    return true;
}

// A string field ends at its first NUL, as the reader sees it.
std::string AsCString(const std::string& text)
{
    return std::string(text.c_str());
}

} // namespace

COdsInfo::COdsInfo() = default;
COdsInfo::~COdsInfo() = default;

std::vector<uint8_t> COdsInfo::Encode() const
{
    // Both strings are cut at their first NUL before their sizes are used; otherwise the offset
    // computed below could point past the place where the command path starts.
    const std::string title = AsCString(Title);
    const std::string command = AsCString(CommandFile);
    ByteWriter w;
    w.FixedString("ODSINFO", 16);
    w.F32(Version);
    w.Zeros(5);
    w.U16(OutMethod);
    w.FixedString(Port, 10);
    w.U32(kHeaderSize);
    w.Zeros(4);
    // The title starts at 65 and takes its length plus one NUL, so a title of 4 characters puts
    // the command path at 65 + 4 + 1 = 70.
    w.U32(static_cast<uint32_t>(kHeaderSize + title.size() + 1));
    w.Zeros(16);
    w.CString(title);
    w.CString(command);
    return w.Take();
}

bool COdsInfo::WriteFile()
{
    if (!MakeTempFileName("OSI", m_infoPath)) {
        m_error = "No temporary file can be made for the cutting manager.";
        return false;
    }
    // There is no O_CREAT, so the open relies on MakeTempFileName having already created the file.
    int fd = ::open(m_infoPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    bool written = fd >= 0 && WriteAll(fd, Encode());
    // errno is saved here because close and unlink may change it before the message is built.
    const int error = errno;
    if (fd >= 0 && ::close(fd) != 0)
        written = false;
    if (!written) {
        m_error = "The job's information file " + m_infoPath + " cannot be written: " + std::strerror(error)
            + ".";
        ::unlink(m_infoPath.c_str());
        m_infoPath.clear();
        return false;
    }
    return true;
}

bool COdsInfo::FindManager()
{
    return m_Manager.Find(CUTTING_MANAGER_TITLE);
}

void COdsInfo::DeleteFiles()
{
    if (!m_infoPath.empty())
        ::unlink(m_infoPath.c_str());
    if (!CommandFile.empty())
        ::unlink(CommandFile.c_str());
}

bool COdsInfo::Fail(const std::string& caption, const std::string& text)
{
    m_error = text;
    m_Manager.Close();
    ShowMessageBox(caption, text, MB_ICON_STOP);
    return false;
}

bool COdsInfo::Send()
{
    m_error.clear();
    if (!WriteFile())
        return Fail("Error", m_error + " The job was not sent.");

    if (!FindManager()) {
        // No manager can listen where the socket would lie: starting one would only time out.
        std::string unreachable;
        if (HandoffSocketPath(CUTTING_MANAGER_TITLE, unreachable).empty()) {
            DeleteFiles();
            return Fail("Error", unreachable + " The job was not sent.");
        }
        const std::string program = OutsideProgramPath(CUTTING_MANAGER_PROGRAM, ManagerOverride);
        std::string why;
        if (!StartOutsideProgram(program, why)) {
            DeleteFiles();
            return Fail("Error", "Runing " + program + " Error");
        }
        // A manager just started needs a moment before it takes its window title.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(StartWaitMs);
        // FindManager runs before the clock is checked, so even a StartWaitMs of 0 gives one try.
        while (!FindManager() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!m_Manager.IsFound()) {
            DeleteFiles();
            return Fail("Error",
                "The cutting manager " + program + " was started but did not answer; the job was not sent.");
        }
    }

    if (!m_Manager.SendMessage(WM_ODS_BEGIN, 0, 0)) {
        DeleteFiles();
        return Fail("Error", "The cutting manager stopped answering; the job was not sent.");
    }
    m_Manager.BringToTop();

    const uint64_t atom = AddHandoffAtom(m_infoPath);
    // The result is not used: a manager may take the atom and still fail to answer, so the lookup
    // that follows decides.
    m_Manager.SendMessage(WM_ODS_FILE, atom, atom);
    if (FindHandoffAtom(m_infoPath) != 0) {
        // The manager did not take the file: the job is ours to drop.
        DeleteFiles();
        // Deletion repeats until the call returns false, since one success need not be the last.
        while (DeleteHandoffAtom(atom)) { }
        if (m_Manager.IsFound())
            m_Manager.SendMessage(WM_ODS_END, 0, 0);
        return Fail("Error!", " Data Send Error");
    }
    // The manager owns both files from here on, whether or not it hears the end.
    m_Manager.SendMessage(WM_ODS_END, 0, 0);
    m_Manager.Close();
    return true;
}
