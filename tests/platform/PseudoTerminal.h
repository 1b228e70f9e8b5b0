#pragma once
// A pseudo-terminal standing in for a serial cutter in tests: the program's port writes to the
// slave device, a thread here collects what arrives at the master side.

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// A pseudo-terminal: the port writes to the slave device, the test reads the master side.
class PseudoTerminal {
public:
    // Only a fault makes a wait last this long: every wait ends on arriving bytes.
    static constexpr std::chrono::seconds kGuard { 60 };

    PseudoTerminal()
    {
        m_stop = ::eventfd(0, EFD_CLOEXEC);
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
        for (int fd : { m_slave, m_master, m_stop }) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool Ok() const { return m_master >= 0 && m_slave >= 0 && m_stop >= 0; }
    const std::string& Path() const { return m_path; }
    int Slave() const { return m_slave; }

    // Reads in a thread until stopped. Once atCount bytes have arrived, onCount runs on that
    // thread (the cutter's side acting on what it got); reading goes on.
    void StartReading(size_t atCount = 0, std::function<void()> onCount = {})
    {
        m_reader = std::thread([this, atCount, onCount = std::move(onCount)]() mutable {
            char buffer[4096];
            bool masterOpen = true;
            for (;;) {
                pollfd p[2] = { { m_stop, POLLIN, 0 }, { masterOpen ? m_master : -1, POLLIN, 0 } };
                if (::poll(p, 2, -1) < 0 && errno != EINTR)
                    return;
                if (p[0].revents)
                    return;
                if (!p[1].revents)
                    continue;
                ssize_t n = ::read(m_master, buffer, sizeof buffer);
                if (n <= 0) {
                    // No slave left to hear from: wait for the stop alone.
                    masterOpen = n < 0 && (errno == EINTR || errno == EAGAIN);
                    continue;
                }
                size_t count = 0;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_received.append(buffer, static_cast<size_t>(n));
                    count = m_received.size();
                }
                m_arrived.notify_all();
                if (onCount && count >= atCount) {
                    onCount();
                    onCount = nullptr;
                }
            }
        });
    }
    // Waits until at least count bytes arrived; what arrived so far. The reader goes on.
    std::string WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_arrived.wait_for(lock, kGuard, [&] { return m_received.size() >= count; });
        return m_received;
    }
    // Waits until the expected count arrived and stops the reader; what arrived.
    std::string Received(size_t expected = 0)
    {
        WaitFor(expected);
        StopReading();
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
        if (!m_reader.joinable())
            return;
        const uint64_t one = 1;
        if (::write(m_stop, &one, sizeof one) != sizeof one)
            std::abort();
        m_reader.join();
    }

    int m_master = -1;
    int m_slave = -1;
    int m_stop = -1;
    std::string m_path;
    std::thread m_reader;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::string m_received;
};
