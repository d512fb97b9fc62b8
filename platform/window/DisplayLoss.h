#pragma once
// A window system connection that goes away under the game (the X server
// ends or crashes) as a request to end the session: the X library would end
// the process from its error handler, unsaved. Instead the next message pump
// posts WM_ENDSESSION (wParam 1) to every window once, and the game answers
// it on the main thread. The watch begins with the video's start, before the
// first window, and ends with the video. A loss inside a call that reaches
// the server leaves that call at once (CallServer in NativeWindow.h); from
// then on no call of the window layer reaches the server: each fails at once,
// a new window or a new start of the video included. The loss holds for the
// rest of the process: nothing of SDL or of the X library runs again, so the
// video and its windows are left as they are to the end of the process, and
// no other display is taken up meanwhile.
//
// A window the window system does not show (a window manager that never maps
// it) ends the same way: its show is asked for again every kMapAskAgainMs,
// and after kMapGiveUpMs the connection is given up as lost.
//
// A server that does not answer is given up the same way, where waiting for
// it would keep the game: the first connection (the video's start) that has
// no answer within kFirstAnswerMs, and a call of the main thread that waits
// for the server while a close request goes unanswered (Signals.h). The
// process's connections to that server are then shut down from another
// thread, so that the call waiting in them fails as a loss does.
#include <functional>
#include <string>

namespace platform {

constexpr unsigned kMapAskAgainMs = 2000;
constexpr unsigned kMapGiveUpMs = 15000;
constexpr unsigned kFirstAnswerMs = 5000;

enum class DisplayLossCause {
    NotLost,
    ConnectionLost,     // the server went away
    WindowNeverMapped,  // no window manager showed a window within kMapGiveUpMs
    NeverAnswered,      // the first connection had no answer within kFirstAnswerMs
    StoppedAnswering,   // a call waited for the server while a close request went unanswered
};

// True once the connection of the game's windows was lost.
bool IsDisplayLost();
DisplayLossCause GetDisplayLossCause();
// The name of that display (":1"); empty while it runs.
std::string LostDisplayName();

// Where the errors the X server sends for a request are told, each kind
// once, with the request that failed (the request's call fails and the game
// goes on); standard error without one. The same line tells of a loss met
// outside every guarded call.
using DisplayErrorReport = std::function<void(const std::string& line)>;
void SetDisplayErrorReport(DisplayErrorReport report);

}  // namespace platform
