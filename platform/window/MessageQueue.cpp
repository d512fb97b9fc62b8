/*
 * Keeps one process-wide queue of window messages behind a mutex and serves the Win32-shaped calls
 * over it. PeekMessage first lets the pump sources and SDL's event loop post what they have, then
 * scans the queue front to back for the first entry matching the window and range filter. Input
 * entries carry the key and button state of their moment. Removing one makes its state the
 * retrieved state, which TranslateMessage uses to choose a character and RetrievedInputState hands
 * out. The same lock also guards the registered message names and the cursor point stamped on new
 * entries.
 */
#include "platform/window/MessageQueue.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "platform/system/Clock.h"
#include "platform/system/Text.h"
#include "platform/window/LastError.h"
#include "platform/window/PumpSource.h"
#include "platform/window/Window.h"
#include "platform/window/WindowInternal.h"

namespace platform {
namespace {

struct Entry {
    MSG msg;
    bool input = false;  // carries the key and button state of its moment
    InputState state;
};

struct Queue {
    std::mutex mutex;
    std::deque<Entry> entries;
    // State of the last input entry removed by PeekMessage, so it follows what the caller has
    // taken rather than the newest event.
    InputState retrieved;
    // Stamped into the pt of every entry made after SetMessagePoint sets it.
    POINT point;
    std::vector<PumpSource*> sources;
    // Keys are case-folded names, so names differing only in case share one id.
    std::map<std::wstring, UINT> registered;
    // Next id RegisterWindowMessage hands out; ids stop at 0xFFFF.
    uint32_t nextRegistered = 0xC000;
};

// Never destroyed: an exit() while the close signals are installed restores
// them from a global's destructor, which takes their pump source out of here,
// and a thread may post until the process is gone.
Queue& TheQueue()
{
    static Queue* const queue = new Queue;
    return *queue;
}

// Call with the queue locked.
Entry MakeEntry(const Queue& queue, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Entry entry;
    entry.msg.hwnd = hwnd;
    entry.msg.message = message;
    entry.msg.wParam = wParam;
    entry.msg.lParam = lParam;
    // Time and point are taken when the entry is posted, not when it is retrieved.
    entry.msg.time = TickCount();
    entry.msg.pt = queue.point;
    return entry;
}

bool Matches(const MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (hwnd && msg.hwnd != hwnd) return false;
    // Both filters zero means any message; otherwise the range is inclusive, so min = max =
    // WM_PAINT takes only paint messages. A zero hwnd matches every entry, thread messages
    // included.
    return (filterMin == 0 && filterMax == 0) || (msg.message >= filterMin && msg.message <= filterMax);
}

void PumpSources()
{
    // Sources are copied out and pumped without the lock, because a Pump that posts would take
    // this non-recursive mutex again.
    std::vector<PumpSource*> sources;
    {
        Queue& queue = TheQueue();
        std::lock_guard<std::mutex> lock(queue.mutex);
        sources = queue.sources;
    }
    for (PumpSource* source : sources) source->Pump();
}

void PumpSdlEvents()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Event event;
    bool polled = false;
    while (CallServer([&] { polled = SDL_PollEvent(&event) != 0; }) && polled) TranslateSdlEvent(event);
    // A lost display reaches every top-level window as WM_ENDSESSION with wParam 1.
    if (TakeDisplayLoss()) PostMessage(HWND_BROADCAST, WM_ENDSESSION, 1, 0);
}

wchar_t CharacterOfKey(WPARAM virtualKey, const InputState& state)
{
    switch (virtualKey) {
        case VK_BACK: return 8;
        case VK_TAB: return 9;
        case VK_RETURN: return 13;
        case VK_ESCAPE: return 27;
        default:
            // Ctrl+letter without Alt gives a control code, e.g. Ctrl+C is 'C' - 'A' + 1 = 3;
            // Ctrl+Alt is left alone.
            if (virtualKey >= 'A' && virtualKey <= 'Z' && state.control && !state.alt) {
                return static_cast<wchar_t>(virtualKey - 'A' + 1);
            }
            return 0;
    }
}

}  // namespace

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMessage)
{
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Pumping before taking the lock makes new arrivals visible in this same call.
    PumpSources();
    PumpSdlEvents();
    Queue& queue = TheQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    for (auto it = queue.entries.begin(); it != queue.entries.end(); ++it) {
        if (!Matches(it->msg, hwnd, filterMin, filterMax)) continue;
        *msg = it->msg;
        if (removeMessage & PM_REMOVE) {
            // Only removal updates the retrieved state; a peek without PM_REMOVE leaves it as it
            // was.
            if (it->input) queue.retrieved = it->state;
            queue.entries.erase(it);
        }
        return 1;
    }
    return 0;
}

BOOL TranslateMessage(const MSG* msg)
{
    // Only WM_KEYDOWN qualifies; WM_SYSKEYDOWN gives no character here.
    if (!msg || msg->message != WM_KEYDOWN) return 0;
    Queue& queue = TheQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    // Reads the state of the last removed input entry, so this belongs right after PeekMessage
    // removed msg.
    const wchar_t character = CharacterOfKey(msg->wParam, queue.retrieved);
    if (!character) return 0;
    Entry entry;
    entry.msg = *msg;
    entry.msg.message = WM_CHAR;
    entry.msg.wParam = static_cast<WPARAM>(character);
    entry.input = true;
    entry.state = queue.retrieved;
    // push_front makes the character the very next message, ahead of anything queued after the
    // key.
    queue.entries.push_front(entry);
    return 1;
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (!msg || !msg->hwnd) return 0;
    const WNDPROC procedure = WindowProcOf(msg->hwnd);
    return procedure ? procedure(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::vector<HWND> targets;
    if (hwnd == HWND_BROADCAST) {
        // The broadcast expands to one entry per top-level window existing now; with none, nothing
        // is queued and 1 is still returned.
        targets = TopLevelWindows();
    } else if (hwnd && !IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    } else {
        targets.push_back(hwnd);
    }
    Queue& queue = TheQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    for (HWND target : targets) queue.entries.push_back(MakeEntry(queue, target, message, wParam, lParam));
    return 1;
}

LRESULT DefWindowProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

UINT RegisterWindowMessage(const wchar_t* name)
{
    if (!name || !name[0]) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::wstring key(name);
    for (wchar_t& c : key) c = FoldCase(c);
    Queue& queue = TheQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    const auto found = queue.registered.find(key);
    if (found != queue.registered.end()) return found->second;
    // 0xC000..0xFFFF allows 16384 names; once they are used up, new names fail while known ones
    // still resolve.
    if (queue.nextRegistered > 0xFFFF) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    const UINT id = queue.nextRegistered++;
    queue.registered.emplace(key, id);
    return id;
}

void PostInputMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const InputState& state)
{
    Queue& queue = TheQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    Entry entry = MakeEntry(queue, window, message, wParam, lParam);
    entry.input = true;
    entry.state = state;
    queue.entries.push_back(entry);
}

void PostPaintMessage(HWND window)
{
    Queue& queue = TheQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    // At most one WM_PAINT per window waits; further exposes merge into it.
    const bool waiting = std::any_of(queue.entries.begin(), queue.entries.end(), [&](const Entry& entry) {
        return entry.msg.hwnd == window && entry.msg.message == WM_PAINT;
    });
    if (!waiting) queue.entries.push_back(MakeEntry(queue, window, WM_PAINT, 0, 0));
}

void PurgeMessages(HWND window)
{
    Queue& queue = TheQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    // With window 0 this drops the thread messages instead.
    queue.entries.erase(std::remove_if(queue.entries.begin(), queue.entries.end(),
                                       [&](const Entry& entry) { return entry.msg.hwnd == window; }),
                        queue.entries.end());
}

void SetMessagePoint(POINT screen)
{
    Queue& queue = TheQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.point = screen;
}

InputState RetrievedInputState()
{
    Queue& queue = TheQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    return queue.retrieved;
}

void AddPumpSource(PumpSource* source)
{
    Queue& queue = TheQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    // Adding a source twice has no effect, so each source pumps once per PeekMessage.
    if (std::find(queue.sources.begin(), queue.sources.end(), source) == queue.sources.end()) {
        queue.sources.push_back(source);
    }
}

void RemovePumpSource(PumpSource* source)
{
    Queue& queue = TheQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    // Removing a source that is not there does nothing.
    queue.sources.erase(std::remove(queue.sources.begin(), queue.sources.end(), source), queue.sources.end());
}

}  // namespace platform
