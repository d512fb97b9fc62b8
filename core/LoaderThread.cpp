#include "core/LoaderThread.h"

#include "core/LogClient.h"
#include "core/SubSystemLogClient.h"
#include "platform/system/Clock.h"
#include "platform/system/ShutdownBound.h"
#include "platform/system/Text.h"
#include "platform/system/Threads.h"

namespace vorn::core {
namespace {

constexpr uint32_t kPausePollMs = 50;

// Waits out a pause; false when the application is shutting down.
bool MayGoOn(StateWord& state)
{
    while (state.load() == AppStateLoadingPaused) platform::SleepMs(kPausePollMs);
    return state.load() != AppStateShuttingDown;
}

// The direct children of the root a default load walks, in its order: those
// named "Sounds", then "Resources", then "Fonts".
std::vector<SettingsGroupPtr> TopResourceGroups(const CSettingsGroup& root)
{
    const std::vector<SettingsGroupPtr> children = root.GetChildrenSnapshot();
    std::vector<SettingsGroupPtr> groups;
    for (const wchar_t* name : {L"Sounds", L"Resources", L"Fonts"})
        for (const SettingsGroupPtr& child : children)
            if (child->GetId() == name) groups.push_back(child);
    return groups;
}

}  // namespace

void LoaderThreadProc(StateWord& state, const std::function<void()>& doLoad)
{
    GetCoreLog().LogString(CLogClient::Trace, L"Start load...");
    // A shut-down that came first stays in place, and so does a pause asked
    // before the load began.
    for (int s = state.load(); s != AppStateShuttingDown && s != AppStateLoadingPaused &&
                               !state.compare_exchange_weak(s, AppStateLoading);) {}
    if (doLoad) doLoad();
    for (int s = state.load(); s != AppStateShuttingDown && !state.compare_exchange_weak(s, AppStateLoaded);) {}
    GetCoreLog().LogString(CLogClient::Trace, L"... end load");
}

void LoadResourceGroup(StateWord& state, const CSettingsGroup& group, const LoadResourceFunction& loadResource)
{
    // The main thread may change the tree meanwhile: the walk keeps to the
    // groups that were there when it reached them.
    for (const SettingsGroupPtr& child : group.GetChildrenSnapshot()) {
        if (!MayGoOn(state)) return;
        LoadResourceGroup(state, *child, loadResource);
        if (!MayGoOn(state)) return;
        loadResource(child);
    }
}

void LoadTopResourceGroups(StateWord& state, const CSettingsGroup& root, const LoadResourceFunction& loadResource)
{
    // Top groups added during the load are left to the next one.
    for (const SettingsGroupPtr& top : TopResourceGroups(root)) {
        LoadResourceGroup(state, *top, loadResource);
        if (state.load() == AppStateShuttingDown) return;
    }
}

CLoaderThread::~CLoaderThread()
{
    Join();
}

bool CLoaderThread::Start(StateWord& state, std::function<void()> doLoad, std::function<void()> ended)
{
    if (m_Thread.joinable()) return false;
    m_Finished.Reset();
    std::string reason;
    if (platform::StartThread(
            m_Thread,
            [this, &state, load = std::move(doLoad), ended] {
                LoaderThreadProc(state, load);
                m_Finished.Set();
                if (ended) ended();
            },
            reason))
        return true;
    // Nothing waits for a load that cannot run: it has ended, having loaded nothing.
    GetCoreLog().LogString(CLogClient::Error,
                           L"Load failed: no thread could be made for it (" + platform::Utf8ToWide(reason) + L")");
    for (int s = state.load(); s != AppStateShuttingDown && !state.compare_exchange_weak(s, AppStateLoaded);) {}
    m_Finished.Set();
    if (ended) ended();
    return false;
}

bool CLoaderThread::TryJoin(uint32_t timeoutMs)
{
    if (!m_Thread.joinable()) return true;
    if (!m_Finished.Wait(timeoutMs)) return false;
    m_Thread.join();
    return true;
}

void CLoaderThread::Join()
{
    if (!m_Thread.joinable()) return;
    platform::ShutdownWait wait("the loader thread");
    m_Thread.join();
}

}  // namespace vorn::core
