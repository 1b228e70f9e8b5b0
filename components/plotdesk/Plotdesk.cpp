// plotdesk: the cutting manager. It takes cut jobs handed over by the sign-making program and
// sends each job's command file to the port its information file names, one job after the
// other, then deletes both files. It listens under the window title "Durven - [Cutting
// Manager]" and ends by itself after a while without work, or on WM_CLOSE.
//
// Environment: QUORVINX_HOME (the program's folder, with "Port.INI"), PLOTDESK_IDLE_SECONDS
// (how long it waits for work before it ends; 120 by default), PLOTDESK_LOG (a file that gets
// one line per message and per job instead of standard error).

#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ByteIO.h"
#include "platform/DevicePort.h"
#include "platform/Handoff.h"
#include "platform/IniFile.h"
#include "platform/Startup.h"

namespace {

constexpr const char* WindowTitle = "Durven - [Cutting Manager]";
constexpr uint32_t MsgClose = 0x0010; // WM_CLOSE
constexpr uint32_t MsgBegin = 1025; // WM_USER + 1: a hand-off begins
constexpr uint32_t MsgEnd = 1026; // WM_USER + 2: the hand-off is complete
constexpr uint32_t MsgFile = 1027; // WM_USER + 3: the information file's atom
constexpr uint32_t InfoHeaderSize = 65;
// An information file holds a header and two strings; anything this large is not one.
constexpr long long MaxInfoFileSize = 1 << 20;
constexpr size_t SendChunk = 64 * 1024;

std::mutex g_logMutex;

void Log(const std::string& line)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (const char* path = std::getenv("PLOTDESK_LOG"); path && *path) {
        std::ofstream out(path, std::ios::app);
        out << line << '\n';
    } else {
        std::fprintf(stderr, "plotdesk: %s\n", line.c_str());
    }
}

struct Job {
    std::string infoPath;
    std::string title;
    std::string commandFile;
    std::string port;
    uint16_t outMethod = 0;
};

// The information file, every offset and string checked against its size.
std::optional<Job> ReadInfoFile(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
        if (static_cast<long long>(bytes.size()) > MaxInfoFileSize) {
            error = path + " is too large for an information file";
            return std::nullopt;
        }
    }
    ByteReader r(bytes);
    Job job;
    job.infoPath = path;
    const std::string name = r.FixedString(16);
    r.F32(); // Version
    r.Skip(5);
    job.outMethod = r.U16();
    job.port = r.FixedString(10);
    const uint32_t titleOffset = r.U32();
    r.Skip(4);
    const uint32_t commandOffset = r.U32();
    r.Skip(16);
    if (!r.Ok() || name != "ODSINFO") {
        error = path + " is not an information file";
        return std::nullopt;
    }
    if (titleOffset < InfoHeaderSize || commandOffset < InfoHeaderSize || !r.Seek(titleOffset)) {
        error = path + ": the title lies outside the file";
        return std::nullopt;
    }
    job.title = r.CString();
    if (!r.Ok() || !r.Seek(commandOffset)) {
        error = path + ": the title or the command file lies outside the file";
        return std::nullopt;
    }
    job.commandFile = r.CString();
    if (!r.Ok()) {
        error = path + ": the command file's path runs past the end of the file";
        return std::nullopt;
    }
    if (job.commandFile.empty() || job.commandFile.front() != '/') {
        error = path + ": no full path of a command file";
        return std::nullopt;
    }
    return job;
}

void SendJob(const Job& job)
{
    std::string error;
    CIniFile ini("Port.INI");
    DevicePort port;
    const SerialSettings settings = ReadSerialSettings(ini);
    std::ifstream in(job.commandFile, std::ios::binary);
    long long sent = 0;
    if (!in) {
        error = "the command file " + job.commandFile + " cannot be read";
    } else if (port.OpenByName(ini, job.port, error)) {
        std::vector<char> chunk(SendChunk);
        while (error.empty()
            && (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0)) {
            const size_t n = static_cast<size_t>(in.gcount());
            if (port.Write(std::string_view(chunk.data(), n), nullptr, settings.writeTimeout, error)
                != DevicePort::WriteResult::Written)
                break;
            sent += static_cast<long long>(n);
        }
        if (error.empty())
            port.Drain(nullptr, settings.writeTimeout, error);
        port.Close(!error.empty());
    }
    if (error.empty())
        Log("job \"" + job.title + "\": " + std::to_string(sent) + " bytes sent to " + job.port);
    else
        Log("job \"" + job.title + "\" failed: " + error);
    // The job is done either way: the manager owns both files and keeps no queue on disk.
    ::unlink(job.commandFile.c_str());
    ::unlink(job.infoPath.c_str());
}

// Jobs are sent one after the other while new hand-offs keep being taken.
class JobQueue {
public:
    JobQueue()
        : m_worker([this] { Run(); })
    {
    }
    ~JobQueue()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_worker.join();
    }
    void Add(Job job)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_all();
    }
    bool Busy()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sending || !m_jobs.empty();
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            // Jobs taken before the end are still sent.
            if (m_jobs.empty())
                return;
            Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_sending = true;
            lock.unlock();
            SendJob(job);
            lock.lock();
            m_sending = false;
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_sending = false;
    bool m_stop = false;
    std::thread m_worker;
};

// One sender's messages. Returns false when the manager was asked to close.
bool Serve(HandoffConnection& connection, JobQueue& queue)
{
    std::optional<Job> taken;
    bool keepRunning = true;
    for (;;) {
        HandoffMessage message;
        const HandoffConnection::Result result = connection.Receive(message, kHandoffDefaultTimeout);
        if (result != HandoffConnection::Result::Message)
            break;
        if (message.kind == HandoffMessage::Kind::BringToTop) {
            connection.Reply(0);
            continue;
        }
        Log("message " + std::to_string(message.message));
        int64_t answer = 0;
        switch (message.message) {
        case MsgFile: {
            std::string path, error;
            if (!connection.GetAtomName(message.wParam, path)) {
                Log("the atom names no file");
                break;
            }
            std::optional<Job> job = ReadInfoFile(path, error);
            if (!job) {
                // Not taking the atom tells the sender the job was refused.
                Log(error);
                break;
            }
            if (connection.DeleteAtom(message.wParam)) {
                taken = std::move(job);
                answer = 1;
            }
            break;
        }
        case MsgEnd:
            if (taken)
                queue.Add(std::move(*taken));
            taken.reset();
            break;
        case MsgClose: keepRunning = false; break;
        default: break;
        }
        connection.Reply(answer);
    }
    // A job whose end message never came was taken all the same.
    if (taken)
        queue.Add(std::move(*taken));
    return keepRunning;
}

int IdleSeconds()
{
    if (const char* text = std::getenv("PLOTDESK_IDLE_SECONDS"); text && *text) {
        const int value = std::atoi(text);
        if (value > 0)
            return value;
    }
    return 120;
}

} // namespace

int main()
{
    // A port whose reader went away fails that job (it is logged); the manager serves on.
    IgnoreBrokenPipes();
    IgnoreFileSizeLimitSignal();
    HandoffListener listener;
    if (!listener.Listen(WindowTitle)) {
        Log(listener.ErrorText());
        return 1;
    }
    const long long idleMs = static_cast<long long>(IdleSeconds()) * 1000;
    JobQueue queue;
    auto lastWork = std::chrono::steady_clock::now();
    for (;;) {
        std::unique_ptr<HandoffConnection> connection = listener.Accept(250);
        if (connection) {
            const bool keepRunning = Serve(*connection, queue);
            lastWork = std::chrono::steady_clock::now();
            if (!keepRunning)
                break;
            continue;
        }
        if (queue.Busy()) {
            lastWork = std::chrono::steady_clock::now();
            continue;
        }
        const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - lastWork)
                              .count();
        if (idle >= idleMs)
            break;
    }
    // No new hand-offs from here on; the jobs taken are sent before the end.
    listener.Close();
    return 0;
}
