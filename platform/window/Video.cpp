#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/system/Process.h"
#include "platform/system/Threads.h"
#include "platform/window/DisplayLoss.h"
#include "platform/window/Window.h"
#include "platform/window/WindowInternal.h"

namespace platform {
namespace {

bool g_Started = false;
std::string g_Failure;

bool IsHeadlessDriver(const char* driver)
{
    return !driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0;
}

// The bound of the video's start: a server that takes the first connection
// and then answers nothing (a stopped one) would keep the start for ever.
// Past kFirstAnswerMs a thread of its own gives the display up, which ends
// the wait as a loss does.
class FirstAnswerBound {
public:
    FirstAnswerBound()
    {
        std::string reason;
        StartThread(m_Thread, [this] { Watch(); }, reason);
    }
    ~FirstAnswerBound()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Answered = true;
        }
        m_Changed.notify_all();
        // The watch only waits, or shuts sockets down: it ends at once.
        if (m_Thread.joinable()) m_Thread.join();
    }
    FirstAnswerBound(const FirstAnswerBound&) = delete;
    FirstAnswerBound& operator=(const FirstAnswerBound&) = delete;

private:
    void Watch()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (m_Changed.wait_for(lock, std::chrono::milliseconds(kFirstAnswerMs), [this] { return m_Answered; }))
            return;
        GiveUpUnansweredStart();
    }

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Answered = false;
    std::thread m_Thread;
};

// Why the X driver could not start: what is missing, in the player's words.
std::string NoDisplayReason()
{
    const std::string display = NamedDisplay();
    if (display.empty())
        return "there is no display: DISPLAY is not set (SDL_VIDEODRIVER=dummy runs the game without a window)";
    return "the display " + display + " cannot be reached: " + SDL_GetError();
}

}  // namespace

bool EnsureVideo()
{
    if (!ServerReachable()) return false;
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    // SDL shows a message box under X from a child process.
    EndForkedChildrenAtOnce();
    // Close signals are ours (Signals.h): SDL must not turn them into SDL_QUIT.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The click that brings a window back to the front is a click too, as on
    // Windows; SDL would drop it on X11.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The game shows on an X server: SDL would fall back to a driver that
    // shows nothing. SDL_VIDEODRIVER in the environment still chooses (the
    // headless runs' "dummy").
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // The first connection to the server is made here: watched from its start.
    StartDisplayWatch();
    int status = -1;
    bool reached = false;
    {
        FirstAnswerBound bound;
        reached = CallServer([&] { status = SDL_InitSubSystem(SDL_INIT_VIDEO); });
    }
    if (!reached || status != 0) {
        NoteWindowSystemFailure();
        return false;
    }
    TakeOverErrorHandler();
    g_Started = true;
    ResetTranslation();
    UseSdlClipboard(!IsHeadlessDriver(SDL_GetCurrentVideoDriver()));
    return true;
}

void NoteWindowSystemFailure()
{
    if (GetDisplayLossCause() == DisplayLossCause::NeverAnswered) {
        g_Failure = "the display " + LostDisplayName() + " does not answer (no answer within " +
                    std::to_string(kFirstAnswerMs) + " ms)";
    } else if (!ServerReachable()) {
        g_Failure = "the display was lost";
    } else if (const char* const driver = SDL_GetHint(SDL_HINT_VIDEODRIVER);
               !SDL_WasInit(SDL_INIT_VIDEO) && driver && std::strcmp(driver, "x11") == 0) {
        g_Failure = NoDisplayReason();
    } else {
        g_Failure = SDL_GetError();
    }
}

std::string WindowSystemFailure()
{
    return g_Failure;
}

bool HasWindowSystem()
{
    return EnsureVideo() && !IsHeadlessDriver(SDL_GetCurrentVideoDriver());
}

void ShutdownVideo()
{
    // The watch ends with the video it watched: its connection goes with it.
    EndDisplayWatch();
    // Closing would wait on the lost connection's server, which never answers.
    if (!g_Started || !ServerReachable()) return;
    UseSdlClipboard(false);
    CloseServerPointer();
    CallServer([] { SDL_QuitSubSystem(SDL_INIT_VIDEO); });
    g_Started = false;
}

}  // namespace platform
