#pragma once
// The bound of a program's way out. Once its end is decided (a close request
// answered, an error that ends its loop), a program that enabled the bound
// ends within kShutdownBoundMs whatever still runs: a worker stuck in a
// system call, a script's finalizers, an exit handler that waits. What has not
// finished kShutdownCutMs after the decision is named in one line handed to
// the program's reporter ("The shutdown did not finish ...", or "The exit did
// not finish ..." once the exit handlers run, after the program's own
// shutdown), and the process ends as EndProcess ends it (the C
// streams flushed, the pending temporary files removed) with the exit code
// the program gave for its end. No step of that end keeps it: the line, the
// flush and each removal run on threads the end waits for no longer than
// kEndStepsMs. In a build with LeakSanitizer, a cut that comes once the exit
// handlers run first runs the leak check they would have run, uncut, and a
// leak ends the process as that check ends it.
//
// The waits of the way out name themselves with a ShutdownWait scope while
// they last, and the main thread names the step it has reached with Step, so
// that the line says what the process did not wait for. In a process that did
// not enable the bound (a test, a tool, a forked child) Begin does nothing.
#include <functional>
#include <string>
#include <vector>

#include "platform/system/Process.h"

namespace platform {

// The promise: the process ends this long after its end was decided.
constexpr unsigned kShutdownBoundMs = 2000;
// How long the way out may take before it is cut short.
constexpr unsigned kShutdownCutMs = 1500;
static_assert(kShutdownCutMs + kEndStepsMs < kShutdownBoundMs, "a cut way out ends within its bound");

class ShutdownBound {
public:
    using Reporter = std::function<void(const std::string& line)>;

    // Bounds this process's way out from the first Begin on. The reporter
    // gets the line of a cut on a thread of its own, while the threads it
    // cut short may hold anything: what it cannot do within kEndStepsMs is
    // left undone. False when the bound's thread cannot be made (the way out
    // then has no bound). Enabling twice changes nothing.
    static bool Enable(Reporter reporter);
    // The end is decided: the bound runs from the first call on, and the
    // process ends with the highest code any call gave. Takes no lock.
    static void Begin(int exitCode);
    static bool HasBegun();
    // The code Begin gave, 0 before: an end of the process decided meanwhile
    // by another path (an unanswered close request) ends with it too.
    static int ExitCode();
    // The step the main thread's way out has reached, for the line ("the
    // application's teardown"): a literal, kept as given.
    static void Step(const char* step);
    // The step "the exit handlers": the main thread returns from main or
    // calls exit, and a cut from now on lets a sanitizer's leak check run.
    static void StepIntoExitHandlers();
    // The waits named now, each once.
    static std::vector<std::string> Waits();
};

// Names a wait of the way out (a join, a close) while it lasts: the line of a
// cut names every wait still running. The name is a literal, kept as given.
class ShutdownWait {
public:
    explicit ShutdownWait(const char* what);
    ~ShutdownWait();
    ShutdownWait(const ShutdownWait&) = delete;
    ShutdownWait& operator=(const ShutdownWait&) = delete;

private:
    int m_Slot = -1;  // none when every slot was taken
};

}  // namespace platform
