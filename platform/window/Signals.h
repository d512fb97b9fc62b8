#pragma once
// SIGTERM, SIGINT and SIGHUP (the terminal the game runs from is closed) as
// window messages, so that a game asked to stop from outside closes the way its
// close button does: the first signal posts WM_CLOSE to every window, each
// further one WM_ENDSESSION (wParam 1), which also stops a game whose close
// handling said no. A hang-up ignored when installing (a game started to
// outlive its terminal) stays ignored.
//
// The signals are taken by a thread of this module alone, never by a handler
// on whichever thread the kernel picks: installing blocks them in the calling
// thread, every thread made after it inherits that, and the watching thread
// reads them from a signal descriptor and passes each on to the message pump
// through a pipe (the pump also takes those sent to its own thread, as raise
// does). One sent to another thread that blocks them, as raise on a worker
// thread does, stays pending there: the watcher looks for such signals every
// kThreadLookMs and passes each on once, while that thread still runs. A
// handler that only writes to the watcher stays in place for a thread made
// before the installation. Install and restore on the same thread, the main
// thread.
//
// While installed SIGXFSZ and SIGPIPE are ignored: a write past the file-size
// limit or to a pipe whose reader has gone (standard output read by a program
// that ended) fails with its reason (EFBIG, EPIPE) instead of ending the game
// in the middle of a save.
//
// A request the main thread has not taken kCloseCutMs after its arrival, while
// it waits inside a call to the window system's server that has lasted
// kStuckCallMs (a server that stopped answering), gives that display up: the
// watching thread shuts its connections down, so that the call fails as a
// lost display's does and the main thread answers the request and the loss
// (DisplayLoss.h). A main thread parked in a message box is left to wait.
//
// A request the main thread does not take within kCloseAnswerMs of its arrival
// (it pumps no messages: a long start-up, a call that blocks) is honoured all
// the same: the watching thread ends the helper children (see
// ChildrenEndWithProcess), runs the unanswered-close handler, removes the
// checked writers' pending temporary files and ends the process with exit
// code 0. Nothing on that path waits on a lock the main thread may hold. When
// the process's end was decided before (see ShutdownBound), the handler runs
// and the end is left to that bound.
//
// A process forked while the close signals are installed takes these signals
// and the ignored ones as it would without them (so do the programs it runs), and
// leaves the watcher and its pipes alone, however it ends.
#include <functional>

#include "platform/system/TemporaryFiles.h"

namespace platform {

constexpr unsigned kCloseAnswerMs = 1000;
constexpr unsigned kCloseCutMs = 400;
constexpr unsigned kStuckCallMs = 300;
static_assert(kCloseCutMs < kCloseAnswerMs, "a stuck call is given up before the close ends the game");
constexpr unsigned kThreadLookMs = 250;
// How long the unanswered-close handler may run: the process ends less than
// two seconds after the signal.
constexpr unsigned kCloseHandlerMs = 900;
static_assert(kCloseAnswerMs + kCloseHandlerMs + kSweepWaitMs < 2000, "a close by signal ends within two seconds");

// False when the pipes, the thread or the handlers cannot be set up (nothing is
// changed then). Installing twice changes nothing.
bool InstallCloseSignals();
// Puts back the handlers that were there before, stops the watching thread and
// forgets the signal count. A call of exit() while installed (a script's, a
// library's) does this as the process ends, which keeps the exit code asked for.
void RestoreCloseSignals();

// Runs on the watching thread when a close request went unanswered. parked
// tells whether the main thread waits inside a ParkedMainThread scope: it
// then stays there while the handler runs, so the handler may use what the
// main thread owns; otherwise the handler must leave it alone. The process
// ends with exit code 0 when the handler returns, or kCloseHandlerMs after it
// started, whichever comes first. Null: the process just ends.
void SetUnansweredCloseHandler(std::function<void(bool parked)> handler);

// True once the process is being ended that way: nothing may wait for a
// person any more (a message box only writes its text to standard error).
bool IsEndingUnanswered();

// The two waits above, shorter for a test; 0 for either puts its default back.
void SetCloseWaits(unsigned answerMs, unsigned handlerMs);

// Marks the processes the calling thread forks while it lives as helpers that
// end with this process, such as the window system's message box, which is
// shown by a child: an unanswered close ends them (and waits for them) before
// anything else, and they are killed when this process dies in any other way.
// The scope's owner waits for its children before it ends.
class ChildrenEndWithProcess {
public:
    ChildrenEndWithProcess();
    ~ChildrenEndWithProcess();
    ChildrenEndWithProcess(const ChildrenEndWithProcess&) = delete;
    ChildrenEndWithProcess& operator=(const ChildrenEndWithProcess&) = delete;
};

// Marks the main thread as waiting in a call that takes no messages and leaves
// the program's objects alone, such as a modal message box. Leaving the scope
// waits while an unanswered-close handler runs (the process then ends).
class ParkedMainThread {
public:
    ParkedMainThread();
    ~ParkedMainThread();
    ParkedMainThread(const ParkedMainThread&) = delete;
    ParkedMainThread& operator=(const ParkedMainThread&) = delete;
};

}  // namespace platform
