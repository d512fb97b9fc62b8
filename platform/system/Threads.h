#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// Pins the calling thread to the lowest processor the process may use, as
// the engine asks of its main thread, and remembers the set it had.
void PinToLowestProcessor();
// Gives the calling thread the whole set the process had before pinning
// (threads inherit their creator's set): engine threads call it first.
void UseAllowedProcessors();
// While it lives, the calling thread may run on every processor the process
// may use; then it gets back the set it had. Threads that a library starts
// meanwhile inherit the whole set, and a library that sizes its pool of
// threads by the processors it may use counts them all.
class AllowedProcessorsScope {
public:
    AllowedProcessorsScope();
    ~AllowedProcessorsScope();
    AllowedProcessorsScope(const AllowedProcessorsScope&) = delete;
    AllowedProcessorsScope& operator=(const AllowedProcessorsScope&) = delete;

private:
    std::vector<uint32_t> m_Own;  // the calling thread's set before; empty when unknown
};
// The processor the calling thread runs on just now.
uint32_t CurrentProcessor();
// Keeps the calling thread on this one processor, or gives it the whole set
// the process may use when the processor is not of that set; does nothing
// when the thread is kept there already. False when the set could not be changed.
bool PinToProcessor(uint32_t processor);
// The processors the process may use, in increasing order: the set it had
// before pinning, else the calling thread's.
std::vector<uint32_t> AllowedProcessors();
// How many there are; at least 1.
uint32_t AllowedProcessorCount();
// Moves every thread of the process onto these processors (of the set it
// first had), which then stand for the set it may use: a benchmark measures
// a machine of fewer cores this way. An empty list gives the first set back.
// False when a processor is not of that set or a thread could not be moved.
bool LimitProcessors(const std::vector<uint32_t>& processors);

// Starts a thread that runs the function on the processors the process may
// use (see UseAllowedProcessors). False, with the system's reason, when no
// thread can be made: the thread object is then left as it was.
bool StartThread(std::thread& thread, std::function<void()> run, std::string& reason);
// Starts a thread that nothing joins, detached from its creation on, that
// runs the function on the processors the process may use: a process that
// ends while it runs, or between its start and the caller's next step,
// leaves no thread behind that it should have joined. False, with the
// system's reason, when no thread can be made.
bool StartDetachedThread(std::function<void()> run, std::string& reason);
// Makes every later StartThread fail with this reason, as a system out of
// threads would; an empty reason ends that. For tests.
void FailThreadStarts(const std::string& reason);

}  // namespace platform
