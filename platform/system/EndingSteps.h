#pragma once
// Steps of a process's end that may block for good: a flush into a pipe
// nobody reads, a line to a log service that takes none, the removal of a
// file on a hung network mount. Each runs on a thread of its own, which the
// end waits for until a deadline and no longer: the process ends under a
// step still running.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

class EndingSteps {
public:
    // The steps get allowedMs from now, all together.
    explicit EndingSteps(unsigned allowedMs);
    EndingSteps(const EndingSteps&) = delete;
    EndingSteps& operator=(const EndingSteps&) = delete;

    // Runs the step on a thread of its own; false, the step not run, when no
    // thread can be made.
    bool Start(std::function<void()> step);
    // True once the deadline has passed.
    bool Expired() const;
    // Waits until every step started has returned or the deadline has
    // passed; true when all returned.
    bool Wait() const;

private:
    const int64_t m_DeadlineNs;
    // Shared with the steps' threads, which may outlive this object.
    const std::shared_ptr<std::atomic<int>> m_Running = std::make_shared<std::atomic<int>>(0);
};

}  // namespace platform
