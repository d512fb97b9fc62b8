#pragma once
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace vorn::core {

class CTimer;

// Owns one tree of timers and drives it from the time source once a frame.
// The loader thread attaches and removes timers while the main thread updates
// the tree, so every change of the tree's shape and every update holds one
// lock; it is recursive because removal recurses.
class CTimeManager {
public:
    // The most time one update passes on, however late it comes.
    static constexpr double kMaxFrameDeltaMs = 100.0;

    // Starts the time source and makes the root timer.
    CTimeManager();
    // Deletes the timers still registered, so every timer's owner (wrapper,
    // sprite, clip) must be gone by then.
    ~CTimeManager();
    CTimeManager(const CTimeManager&) = delete;
    CTimeManager& operator=(const CTimeManager&) = delete;

    // Milliseconds since the time source started.
    float GetTime() const;
    // Passes the time since the last update, at most 100 ms and never less
    // than 0, to the root.
    void Update();
    // Pauses or resumes the root; the time spent paused never reaches the timers.
    void Pause(bool pause);

    // A new timer under parent (the root when null); null when the id is
    // taken. An empty id may repeat.
    CTimer* AttachTimer(const std::wstring& id, CTimer* parent);
    // Null for an empty id or one that no timer has.
    CTimer* GetTimer(const std::wstring& id) const;
    // Removes the timer and its subtree; a timer this manager does not hold
    // is ignored.
    void RemoveTimer(const CTimer* timer);
    // True when the timer or a timer below it is marked owned (the root
    // always is); false for null and for a timer this manager does not hold.
    bool IsOwnedWithin(const CTimer* timer) const;
    // A copy of source and its subtree, without ids, under newParent (the
    // source's parent when null); null when source is null.
    CTimer* CloneTimer(CTimer* source, CTimer* newParent);

private:
    friend class CTimer;

    double ElapsedMs() const;

    mutable std::recursive_mutex m_Mutex;
    std::set<CTimer*> m_Timers;
    std::map<std::wstring, CTimer*> m_TimersById;
    CTimer* m_Root = nullptr;
    double m_LastTime = 0;
};

}  // namespace vorn::core
