#pragma once
#include <fcntl.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace vorn::test {

// Keeps a test that opens a FIFO from hanging: should a reader still be
// stuck in open() after a generous wait, the watchdog opens the FIFO for
// writing and closes it again, so the reader sees an empty stream, and
// Fired() tells the test that it had to.
class FifoWatchdog {
public:
    explicit FifoWatchdog(std::string path) : m_Path(std::move(path)), m_Thread([this] { Watch(); }) {}
    ~FifoWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Stop = true;
        }
        m_Wake.notify_all();
        m_Thread.join();
    }
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    bool Fired() const { return m_Fired; }

private:
    void Watch()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (m_Wake.wait_for(lock, std::chrono::seconds(10), [this] { return m_Stop; })) return;
        while (!m_Stop) {
            // Succeeds only while a reader has the FIFO open or is waiting to.
            const int fd = open(m_Path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_Fired = true;
                close(fd);
            }
            m_Wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_Stop; });
        }
    }

    std::string m_Path;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    bool m_Stop = false;
    std::atomic<bool> m_Fired{false};
    std::thread m_Thread;
};

}  // namespace vorn::test
