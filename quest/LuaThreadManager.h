#pragma once
#include <string>

#include "script/Lua.h"

namespace vorn::core {
class CTimeManager;
class CTimer;
}  // namespace vorn::core

namespace hobe {

// The engine's share of the scripts' thread scheduler: the Lua state in which
// object scripts are started and whose "ManageThreads" runs once a frame, a
// time base for the scripts, and their error reporter. The scripts set and
// clear the state and the timer; the manager never owns them, and one that is
// deleted, closed or destroyed meanwhile counts as none from then on.
// Main thread only.
class CLuaThreadManager {
public:
    static CLuaThreadManager& Instance();

    void SetLua(vorn::lua::CLua* lua);
    // Forgets the state.
    void Clear();
    // The state held; null when there is none or it is gone.
    vorn::lua::CLua* GetLua();
    // Only a timer of the application's timer tree can be held; null holds none.
    void SetTimer(vorn::core::CTimer* timer);
    // The held timer's time in milliseconds; 0 without one.
    float GetElapsedTime() const;
    // The text and a newline on standard error, then a "Lua Error!" box; the
    // box waits only on a real window system, and a text it showed once it
    // does not show again.
    void Error(const std::string& text);
    // Calls the held state's global "ManageThreads"; nothing without a state.
    // A missing function is reported through the state's error path each frame.
    void ManageThreads();

private:
    CLuaThreadManager() = default;
    ~CLuaThreadManager() = default;

    // Null when no timer is held or it was destroyed with its tree.
    vorn::core::CTimer* HeldTimer() const;
    void ForgetTimer();

    vorn::lua::CLua::Borrow m_Lua{nullptr};
    vorn::core::CTimer* m_Timer = nullptr;
    vorn::core::CTimeManager* m_TimeManager = nullptr;
    // A timer of the manager's own below the held one, found by an id no
    // other timer has: it goes with the held timer's subtree, so its absence
    // tells that the held timer is gone without touching the held timer.
    vorn::core::CTimer* m_Mark = nullptr;
    std::wstring m_MarkId;
};

}  // namespace hobe
