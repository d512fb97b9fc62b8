/*
 * Implements one timer node. Update scales time and adds it down the tree, and Pause keeps a
 * nested count. Lookups and removal go through the manager, whose lock guards the child sets.
 */
#include "core/Timer.h"

#include <mutex>
#include <stdexcept>
#include <string>

#include "core/TimeManager.h"

namespace vorn::core {

CTimer::CTimer(CTimeManager* manager, const CStringId& id, CTimer* parent)
    : m_Id(id), m_Parent(parent), m_Manager(manager)
{
}

void CTimer::Pause(bool pause)
{
    if (pause) {
        m_PauseCount.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    int count = m_PauseCount.load(std::memory_order_relaxed);
    // The compare-exchange decrements only while the count is above 0, so concurrent resumes
    // cannot push it below 0. A failed exchange reloads count and tries again.
    while (count > 0 && !m_PauseCount.compare_exchange_weak(count, count - 1, std::memory_order_relaxed)) {}
}

int CTimer::GetTotalPauseCount() const
{
    int total = 0;
    for (const CTimer* timer = this; timer; timer = timer->m_Parent)
        total += timer->m_PauseCount.load(std::memory_order_relaxed);
    return total;
}

CTimer* CTimer::AttachTimer(const std::wstring& id)
{
    return m_Manager->AttachTimer(id, this);
}

CTimer* CTimer::GetChildTimer(const std::wstring& id) const
{
    if (id.empty()) return nullptr;
    // m_ChildrenById is changed under the manager's lock, so reading it needs the same lock.
    std::lock_guard<std::recursive_mutex> lock(m_Manager->m_Mutex);
    const auto found = m_ChildrenById.find(id);
    return found == m_ChildrenById.end() ? nullptr : found->second;
}

void CTimer::Destroy()
{
    // This object is deleted by the call; nothing may touch it afterwards.
    m_Manager->RemoveTimer(this);
}

void RefuseOwnedTimer(const CTimer* timer, const char* operation)
{
    if (timer && timer->GetManager()->IsOwnedWithin(timer))
        throw std::invalid_argument(std::string(operation) + ": the timer, or a timer below it, has an owner.");
}

void CTimer::Update(double delta)
{
    double frameDelta = 0;
    if (m_PauseCount.load(std::memory_order_relaxed) == 0) {
        frameDelta = delta * m_K.load(std::memory_order_relaxed);
        m_Time.store(m_Time.load(std::memory_order_relaxed) + frameDelta, std::memory_order_relaxed);
    }
    m_FrameDelta.store(frameDelta, std::memory_order_relaxed);
    // Example: a K of 0.5 and a delta of 16 add 8 and pass 8 on. A paused timer records and passes
    // 0, so its whole subtree stands still.
    for (CTimer* child : m_Children) child->Update(frameDelta);
}

void CTimer::AddChild(CTimer* child)
{
    m_Children.insert(child);
    if (!child->m_Id.empty()) m_ChildrenById[child->m_Id.GetString()] = child;
}

void CTimer::RemoveChild(CTimer* child)
{
    m_Children.erase(child);
    if (!child->m_Id.empty()) m_ChildrenById.erase(child->m_Id.GetString());
}

}  // namespace vorn::core
