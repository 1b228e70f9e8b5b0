#pragma once
// A private world for hand-off tests: runtime, temporary and program folders of their own, the
// cutting manager stand-in named by QUORVINX_PLOTDESK, a pseudo-terminal as the cutter, and the
// manager told to quit at the end so that no process stays behind.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Handoff.h"

constexpr const char* kManagerTitle = "Durven - [Cutting Manager]";

class HandoffWorld {
public:
    HandoffWorld()
    {
        // Socket paths must stay short (108 bytes): a deep test folder gives way to /tmp.
        std::string base = ::testing::TempDir();
        if (base.size() > 60)
            base = "/tmp/";
        std::string pattern = base + "qvx-handoff-XXXXXX";
        const char* made = ::mkdtemp(pattern.data());
        m_root = std::string(made ? made : "/tmp") + "/";
        for (const char* sub : { "run", "tmp", "home" })
            std::filesystem::create_directories(m_root + sub);
        std::filesystem::permissions(m_root + "run", std::filesystem::perms::owner_all);
        Set("XDG_RUNTIME_DIR", m_root + "run");
        Set("TMPDIR", m_root + "tmp");
        Set("QUORVINX_HOME", m_root + "home");
        Set("PLOTDESK_LOG", m_root + "plotdesk.log");
        Set("PLOTDESK_IDLE_SECONDS", "30");
#ifdef QVX_PLOTDESK
        Set("QUORVINX_PLOTDESK", QVX_PLOTDESK);
#endif
    }
    ~HandoffWorld()
    {
        QuitManager();
        for (auto& [name, saved] : m_saved) {
            if (saved.first)
                setenv(name.c_str(), saved.second.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    HandoffWorld(const HandoffWorld&) = delete;
    HandoffWorld& operator=(const HandoffWorld&) = delete;

    void Set(const std::string& name, const std::string& value)
    {
        if (!m_saved.count(name)) {
            const char* old = std::getenv(name.c_str());
            m_saved[name] = { old != nullptr, old ? old : "" };
        }
        setenv(name.c_str(), value.c_str(), 1);
    }

    std::string Root() const
    {
        return m_root;
    }
    std::string Temp() const
    {
        return m_root + "tmp/";
    }
    std::string Home() const
    {
        return m_root + "home/";
    }
    std::string SocketPath() const
    {
        return m_root + "run/durven-cutting-manager.sock";
    }
    std::string Log() const
    {
        return ReadText(m_root + "plotdesk.log");
    }

    // Waits until the manager listens (or the time passes).
    bool WaitForManager(int ms = 10000) const
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            HandoffWindow window;
            if (window.Find(kManagerTitle))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // WM_CLOSE to a running manager, then waits until its socket is gone.
    bool QuitManager() const
    {
        HandoffWindow window;
        if (!window.Find(kManagerTitle))
            return !std::filesystem::exists(SocketPath());
        window.SendMessage(0x0010, 0, 0, nullptr, 5000);
        window.Close();
        return WaitUntil([&] { return !std::filesystem::exists(SocketPath()); });
    }

    template <class Condition> static bool WaitUntil(Condition done, int ms = 10000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    static std::string ReadText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void WriteText(const std::string& path, const std::string& text)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }

private:
    std::string m_root;
    std::map<std::string, std::pair<bool, std::string>> m_saved;
};

// The cutter at the far end of a serial line: the port writes to the slave side, a thread here
// collects what arrives at the master side.
class CutterLine {
public:
    CutterLine()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        m_path = ::ptsname(m_master);
        // Held open so that the line keeps its settings between openings.
        m_slave = ::open(m_path.c_str(), O_RDWR | O_NOCTTY);
        m_reading = true;
        m_reader = std::thread([this] {
            char buffer[4096];
            while (m_reading) {
                pollfd p { m_master, POLLIN, 0 };
                if (::poll(&p, 1, 10) <= 0)
                    continue;
                ssize_t n = ::read(m_master, buffer, sizeof buffer);
                if (n > 0) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_received.append(buffer, static_cast<size_t>(n));
                }
            }
        });
    }
    ~CutterLine()
    {
        m_reading = false;
        if (m_reader.joinable())
            m_reader.join();
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
    }
    bool Ok() const { return m_master >= 0 && m_slave >= 0; }
    const std::string& Path() const { return m_path; }
    std::string Received()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }
    // Waits until at least count bytes arrived, then a little longer for any stray extra.
    std::string WaitFor(size_t count, int ms = 10000)
    {
        HandoffWorld::WaitUntil([&] { return Received().size() >= count; }, ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return Received();
    }

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
    std::thread m_reader;
    std::atomic<bool> m_reading { false };
    std::mutex m_mutex;
    std::string m_received;
};
