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
#include "platform/PseudoTerminal.h"

constexpr const char* kManagerTitle = "Durven - [Cutting Manager]";

class HandoffWorld {
public:
    HandoffWorld()
    {
        // Socket paths must stay short (108 bytes) wherever the checkout lies: always under /tmp.
        std::string pattern = "/tmp/qvx-handoff-XXXXXX";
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

    // Waits until the manager listens (or the time passes); 0 only looks once.
    bool WaitForManager(int ms = kGuardMs) const
    {
        return WaitUntil(
            [] {
                HandoffWindow window;
                return window.Find(kManagerTitle);
            },
            ms);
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

    // Only a fault makes a wait last this long: each one ends when its condition holds.
    static constexpr int kGuardMs = 60000;

    template <class Condition> static bool WaitUntil(Condition done, int ms = kGuardMs)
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

// The cutter at the far end of a serial line, listening from the start.
class CutterLine : public PseudoTerminal {
public:
    CutterLine() { StartReading(); }
};
