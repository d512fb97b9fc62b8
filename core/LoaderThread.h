#pragma once
#include <functional>
#include <thread>
#include <vector>

#include "core/ApplicationState.h"
#include "core/SettingsGroup.h"
#include "platform/system/Event.h"

namespace vorn::core {

using LoadResourceFunction = std::function<void(const SettingsGroupPtr& group)>;

// One load: "Start load...", state 1 (unless paused: 2 stays), the load
// itself, state 3 unless a shut-down (4) came meanwhile, "... end load". Runs
// on the calling thread.
void LoaderThreadProc(StateWord& state, const std::function<void()>& doLoad);

// The default load: the direct children of the root named "Sounds", then
// those named "Resources", then "Fonts", each walked by LoadResourceGroup.
// Walks the top groups there were when it began (groups added meanwhile are
// for the next load). Ends at once when the state word becomes 4.
void LoadTopResourceGroups(StateWord& state, const CSettingsGroup& root, const LoadResourceFunction& loadResource);

// Hands every group below the given one to loadResource, a group after its
// children; waits while the state word is 2 and stops when it is 4.
void LoadResourceGroup(StateWord& state, const CSettingsGroup& group, const LoadResourceFunction& loadResource);

// The loader thread: started once per load, always joined.
class CLoaderThread {
public:
    CLoaderThread() = default;
    ~CLoaderThread();
    CLoaderThread(const CLoaderThread&) = delete;
    CLoaderThread& operator=(const CLoaderThread&) = delete;

    // Starts LoaderThreadProc on a new thread; false when one is still known.
    // ended, if any, runs on that thread once the load has ended. A thread
    // that cannot be made is a load that failed: logged with the system's
    // reason, the state word loaded (unless shutting down), ended run here,
    // and false.
    bool Start(StateWord& state, std::function<void()> doLoad, std::function<void()> ended = {});
    // True while a thread is known (running, or finished and not yet joined).
    bool IsKnown() const { return m_Thread.joinable(); }
    // Joins the thread when it ends within the time-out; true when joined.
    bool TryJoin(uint32_t timeoutMs);
    void Join();

private:
    std::thread m_Thread;
    platform::Event m_Finished{true, false};
};

}  // namespace vorn::core
