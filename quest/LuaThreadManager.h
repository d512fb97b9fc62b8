#pragma once
#include <string>

#include "core/LifeLink.h"
#include "script/Lua.h"

namespace vorn::core {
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

    vorn::lua::CLua::Borrow m_Lua{nullptr};
    // Null once the timer is destroyed (with its tree, or by a script).
    vorn::misc::CLifeLink<vorn::core::CTimer> m_Timer;
};

}  // namespace hobe
