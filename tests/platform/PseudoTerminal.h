#pragma once
// A pseudo-terminal standing in for a serial cutter in tests: the program's port writes to the
// slave device, a thread here collects what arrives at the master side.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

// A pseudo-terminal: the port writes to the slave device, the test reads the master side.
class PseudoTerminal {
public:
    PseudoTerminal()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        m_path = ::ptsname(m_master);
        // Held open so that the line keeps its settings while the port opens and closes it.
        m_slave = ::open(m_path.c_str(), O_RDWR | O_NOCTTY);
    }
    ~PseudoTerminal()
    {
        StopReading();
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
    }
    bool Ok() const { return m_master >= 0 && m_slave >= 0; }
    const std::string& Path() const { return m_path; }
    int Slave() const { return m_slave; }

    // Reads in a thread; a pause after each read slows the peer down.
    void StartReading(int pauseMs = 0)
    {
        m_reading = true;
        m_reader = std::thread([this, pauseMs] {
            char buffer[4096];
            while (m_reading) {
                pollfd p { m_master, POLLIN, 0 };
                if (::poll(&p, 1, 10) <= 0)
                    continue;
                ssize_t n = ::read(m_master, buffer, sizeof buffer);
                if (n <= 0)
                    continue;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_received.append(buffer, static_cast<size_t>(n));
                }
                if (pauseMs)
                    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            }
        });
    }
    // Waits until the expected count arrived (or a few seconds passed) and stops the reader.
    std::string Received(size_t expected = 0)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (expected && ReceivedCount() < expected && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        StopReading();
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }
    // What arrived so far; the reader goes on.
    std::string ReceivedSoFar()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }
    size_t ReceivedCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received.size();
    }

private:
    void StopReading()
    {
        m_reading = false;
        if (m_reader.joinable())
            m_reader.join();
    }

    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
    std::thread m_reader;
    std::atomic<bool> m_reading { false };
    std::mutex m_mutex;
    std::string m_received;
};
