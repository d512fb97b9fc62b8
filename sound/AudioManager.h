#pragma once

namespace vorn::core {
class CTimer;
}

namespace vorn::sound {

// The application's audio manager. Every fade and delay of the audio runs on
// the timer it is given, so pausing that timer pauses them all.
class CAudioManager {
public:
    explicit CAudioManager(core::CTimer* timer);
    ~CAudioManager();
    CAudioManager(const CAudioManager&) = delete;
    CAudioManager& operator=(const CAudioManager&) = delete;

    // Called once per tick by the application.
    void Update();
    // Pauses or resumes every sound (the application loses or regains activity).
    void PauseAll(bool pause);

    core::CTimer* GetTimer() const { return m_Timer; }
    bool IsAllPaused() const { return m_AllPaused; }

private:
    core::CTimer* m_Timer;
    bool m_AllPaused = false;
};

}  // namespace vorn::sound
