#include "sound/AudioManager.h"

#include "core/Timer.h"

namespace vorn::sound {

CAudioManager::CAudioManager(core::CTimer* timer) : m_Timer(timer) {}

CAudioManager::~CAudioManager()
{
    if (m_Timer) m_Timer->Destroy();
}

void CAudioManager::Update() {}

void CAudioManager::PauseAll(bool pause) { m_AllPaused = pause; }

}  // namespace vorn::sound
