/*
 * Runs the timer tree. The constructor starts the shared time source and makes a root with no
 * parent. Update turns the clock's advance into a clamped delta that the root passes down, and
 * Pause changes the root's pause count. Every timer is held in m_Timers, and named ones also in
 * m_TimersById. The recursive lock lets RemoveTimer, IsOwnedWithin and CloneTimer call themselves
 * or AttachTimer while they hold it.
 */
#include "core/TimeManager.h"

#include <algorithm>
#include <vector>

#include "core/SubSystemLogClient.h"
#include "core/TimeSource.h"
#include "core/Timer.h"

namespace vorn::core {

CTimeManager::CTimeManager()
{
    CTimeSource::Instance().Init();
    // m_Root is still null here, so the root gets no parent and joins no child set.
    m_Root = AttachTimer(std::wstring(), nullptr);
}

CTimeManager::~CTimeManager()
{
    for (CTimer* timer : m_Timers) delete timer;
}

double CTimeManager::ElapsedMs() const
{
    return CTimeSource::Instance().Elapsed();
}

float CTimeManager::GetTime() const
{
    return static_cast<float>(ElapsedMs());
}

void CTimeManager::Update()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    const double now = ElapsedMs();
    // A clock stepping back gives no time rather than negative time.
    const double delta = std::clamp(now - m_LastTime, 0.0, kMaxFrameDeltaMs);
    // Example: a last time of 1000 ms and a now of 1250 ms passes 100; a now of 990 passes 0.
    m_LastTime = now;
    m_Root->Update(delta);
}

void CTimeManager::Pause(bool pause)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    const bool wasPaused = m_Root->IsPaused();
    m_Root->Pause(pause);
    // This runs only once the count is back to 0. Without it, the gap since the last update would
    // reach the timers on the next frame.
    if (wasPaused && !m_Root->IsPaused()) m_LastTime = ElapsedMs();
}

CTimer* CTimeManager::AttachTimer(const std::wstring& id, CTimer* parent)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (!id.empty() && m_TimersById.count(id)) {
        GetCoreLog().LogFormat(CLogClient::Warning, L"Timer with id=\"%s\" already exist!", id);
        return nullptr;
    }
    if (!parent) parent = m_Root;
    CTimer* timer = new CTimer(this, CStringId(id), parent);
    m_Timers.insert(timer);
    if (!id.empty()) m_TimersById[id] = timer;
    if (parent) parent->AddChild(timer);
    return timer;
}

CTimer* CTimeManager::GetTimer(const std::wstring& id) const
{
    if (id.empty()) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    const auto found = m_TimersById.find(id);
    return found == m_TimersById.end() ? nullptr : found->second;
}

void CTimeManager::RemoveTimer(const CTimer* timer)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    const auto held = m_Timers.find(const_cast<CTimer*>(timer));
    if (held == m_Timers.end()) return;
    CTimer* removed = *held;
    if (!removed->GetId().empty()) m_TimersById.erase(removed->GetId());
    // While this timer's children are removed below, each one finds this timer still held and
    // leaves its child set here. That is what lets the loop end.
    if (removed->m_Parent && m_Timers.count(removed->m_Parent)) removed->m_Parent->RemoveChild(removed);
    while (!removed->m_Children.empty()) RemoveTimer(*removed->m_Children.begin());
    m_Timers.erase(removed);
    delete removed;
}

bool CTimeManager::IsOwnedWithin(const CTimer* timer) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (!m_Timers.count(const_cast<CTimer*>(timer))) return false;
    if (timer->IsOwned()) return true;
    for (const CTimer* child : timer->m_Children)
        if (IsOwnedWithin(child)) return true;
    return false;
}

CTimer* CTimeManager::CloneTimer(CTimer* source, CTimer* newParent)
{
    if (!source) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (!newParent) newParent = source->m_Parent;
    // Taken first: the clone may be placed under its own source.
    const std::vector<CTimer*> children(source->m_Children.begin(), source->m_Children.end());
    CTimer* clone = AttachTimer(std::wstring(), newParent);
    for (CTimer* child : children) CloneTimer(child, clone);
    // The owner mark is not copied, so the clone stays marked owned like every new timer.
    clone->m_PauseCount.store(source->m_PauseCount.load());
    clone->m_Time.store(source->m_Time.load());
    clone->m_FrameDelta.store(source->m_FrameDelta.load());
    clone->m_K.store(source->m_K.load());
    return clone;
}

}  // namespace vorn::core
