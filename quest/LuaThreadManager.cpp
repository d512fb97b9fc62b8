/*
 * Implements the scheduler singleton. It holds a borrow of one Lua state, a life link to one
 * timer, and an error reporter. SetLua swaps the borrow, and GetLua drops a state lazily once it
 * reports itself closed. ManageThreads goes through GetLua each frame, so a closed state stops
 * being called on the next frame.
 */
#include "quest/LuaThreadManager.h"

#include <cstdio>

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/StringConversion.h"
#include "core/SubSystemLogClient.h"
#include "core/Timer.h"
#include "platform/window/MessageBox.h"

namespace hobe {

using vorn::core::CApplicationBase;
using vorn::core::CTimer;
using vorn::core::GetApplication;

CLuaThreadManager& CLuaThreadManager::Instance()
{
    // Never destroyed: states deleted at any time of the exit still reach
    // their borrow here.
    static CLuaThreadManager* const manager = new CLuaThreadManager;
    return *manager;
}

void CLuaThreadManager::SetLua(vorn::lua::CLua* lua)
{
    // Setting the same state again is a no-op, so its borrow is not released and taken again.
    if (lua == m_Lua.state) return;
    // The old borrow is returned before the new one is taken, so the single m_Lua record is never
    // attached to two states.
    if (m_Lua.state) m_Lua.state->ReleaseBorrow(m_Lua);
    if (lua) lua->AddBorrow(m_Lua);
}

void CLuaThreadManager::Clear()
{
    SetLua(nullptr);
}

vorn::lua::CLua* CLuaThreadManager::GetLua()
{
    // A state closed because its script owner let it go runs nothing more;
    // letting go of it here lets it be deleted.
    if (m_Lua.state && m_Lua.state->IsClosed()) m_Lua.state->ReleaseBorrow(m_Lua);
    return m_Lua.state;
}

void CLuaThreadManager::SetTimer(CTimer* timer)
{
    // The timer is cleared first, so a null or refused timer leaves none held rather than the
    // previous one.
    m_Timer = nullptr;
    if (!timer) return;
    CApplicationBase* application = GetApplication();
    // No application counts as a refusal, the same as a timer from another manager.
    if (!application || timer->GetManager() != &application->GetTimeManager()) {
        vorn::core::GetCoreLog().LogFormat(vorn::core::CLogClient::Warning,
                                           L"CLuaThreadManager::SetTimer: the timer \"%s\" is not one of the "
                                           L"application's timers; no time base is held.",
                                           timer->GetId());
        return;
    }
    m_Timer = timer;
}

float CLuaThreadManager::GetElapsedTime() const
{
    const CTimer* timer = m_Timer.Get();
    return timer ? timer->GetTime() : 0.0f;
}

void CLuaThreadManager::Error(const std::string& text)
{
    // fwrite writes the text as raw bytes, with no format interpretation. The flush makes it
    // visible before the box blocks.
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    // The text is treated as UTF-8 and converted to a wide string for the box.
    platform::MessageBox(nullptr, vorn::misc::FromUtf8Replacing(text), L"Lua Error!", platform::MB_OK);
}

void CLuaThreadManager::ManageThreads()
{
    if (vorn::lua::CLua* lua = GetLua()) lua->CallLuaFunction("ManageThreads");
}

}  // namespace hobe
