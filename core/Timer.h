#pragma once
#include <atomic>
#include <map>
#include <set>
#include <string>

#include "core/LifeToken.h"
#include "core/StringId.h"

namespace vorn::core {

class CTimeManager;

// One node of a timer tree. Each update it scales the time its parent passed
// on by its speed factor K and adds it to its own time, unless it is paused;
// what it passes on to its children is what it added. Timers are made and
// deleted only by their manager, which guards the shape of the tree; a timer's
// own values are atomic so a timer may be read or set from any thread.
//
// A timer carries an owner mark: set, some owner (native code, a wrapper, the
// manager for its root) deletes it, so nobody else may remove it. Timers are
// marked from their creation; the script interface clears the mark of the
// timers scripts attach, and a CTimerWrapper marks the timer it takes over.
// Whoever holds a timer it does not own watches its life token.
class CTimer : public misc::CLifeToken {
public:
    CTimer(const CTimer&) = delete;
    CTimer& operator=(const CTimer&) = delete;

    const std::wstring& GetId() const { return m_Id; }
    CTimeManager* GetManager() const { return m_Manager; }

    float GetK() const { return m_K.load(std::memory_order_relaxed); }
    void SetK(float k) { m_K.store(k, std::memory_order_relaxed); }
    float GetTime() const { return static_cast<float>(m_Time.load(std::memory_order_relaxed)); }
    void SetTime(float ms) { m_Time.store(ms, std::memory_order_relaxed); }
    // What the last update added to the time, in milliseconds.
    float GetFrameDelta() const { return static_cast<float>(m_FrameDelta.load(std::memory_order_relaxed)); }

    // Pauses nest: each pause needs its own resume; a resume at 0 does nothing.
    void Pause(bool pause);
    // This timer's own count only; a paused ancestor does not count.
    bool IsPaused() const { return m_PauseCount.load(std::memory_order_relaxed) != 0; }
    // The pause counts summed from this timer up to the root.
    int GetTotalPauseCount() const;

    bool IsOwned() const { return m_Owned.load(std::memory_order_relaxed); }
    void SetOwned(bool owned) { m_Owned.store(owned, std::memory_order_relaxed); }

    // A new child of this timer; null when the id is taken.
    CTimer* AttachTimer(const std::wstring& id);
    // Null for an empty id or when no child has it.
    CTimer* GetChildTimer(const std::wstring& id) const;
    // Removes this timer and its subtree; the object is gone afterwards.
    void Destroy();

private:
    friend class CTimeManager;

    CTimer(CTimeManager* manager, const CStringId& id, CTimer* parent);
    ~CTimer() = default;

    void Update(double delta);
    void AddChild(CTimer* child);
    void RemoveChild(CTimer* child);

    const CStringId m_Id;
    std::map<std::wstring, CTimer*> m_ChildrenById;
    std::set<CTimer*> m_Children;
    std::atomic<int> m_PauseCount{0};
    // Kept in double so long sessions keep millisecond precision; the
    // interface hands out float.
    std::atomic<double> m_Time{0};
    std::atomic<double> m_FrameDelta{0};
    std::atomic<float> m_K{1.0f};
    std::atomic<bool> m_Owned{true};
    CTimer* const m_Parent;
    CTimeManager* const m_Manager;
};

// For the script interface: throws std::invalid_argument "<operation>: the
// timer, or a timer below it, has an owner." when the timer or one of its
// descendants has an owner. Such a timer is for no script to remove or to hand
// to a new owner: its owner would keep a dangling pointer or delete it twice.
void RefuseOwnedTimer(const CTimer* timer, const char* operation);

}  // namespace vorn::core
