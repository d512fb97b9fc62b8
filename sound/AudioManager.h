#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/StringId.h"
#include "platform/audio/AudioLibrary.h"

namespace vorn::core {
class CTimer;
}

namespace vorn::sound {

// The application's audio manager. Sounds are described once as sound types
// (a file, default attributes, a volume group, limits on how often they play);
// every start of a type makes a playing sound addressed by a numeric id.
// Every fade and delay runs on a child of the timer it is given, so pausing
// or slowing that timer pauses or slows them all.
//
// One recursive mutex covers every public operation (they call each other);
// the loader thread adds types while the main thread plays and updates.
class CAudioManager {
public:
    using Bytes = std::shared_ptr<const std::vector<uint8_t>>;
    class CSoundType;

    // A linear slide of a value on a timer of its own, a child of the manager's.
    class Fade {
    public:
        // The empty fade: inactive, no timer.
        Fade() = default;
        Fade(core::CTimer* parent, float delta, float time, float delay);
        Fade(const Fade& other);
        Fade& operator=(const Fade& other);
        ~Fade();

        bool IsActive() const { return m_Timer != nullptr; }
        // The part of the delta due since the last step; the steps add up to
        // the delta. A slide of time 0 gives its whole delta once its start
        // has passed.
        float Step();
        bool IsDone() const { return m_Done; }
        void Pause(bool pause);

    private:
        void Release();

        core::CTimer* m_Timer = nullptr;
        float m_Start = 0, m_End = 0, m_Last = 0, m_Delta = 0;
        bool m_Done = false;
    };

    // What a sound type (its defaults) and a playing sound share.
    class CBaseSound {
    public:
        explicit CBaseSound(core::CTimer* timer);
        CBaseSound(const CBaseSound&) = default;
        CBaseSound& operator=(const CBaseSound&) = default;
        virtual ~CBaseSound() = default;

        // With time and delay 0 the change is at once, else a slide is added.
        virtual void ChangeVolume(float delta, float time, float delay);
        // Cancels every volume slide, then slides (or jumps) to the volume.
        void SetVolume(float volume, float time, float delay);
        // -2 keeps; another negative value stores 0.
        virtual void SetPriority(int priority);
        // -2 keeps; another negative value means endless (-1).
        void SetRepeatCount(int count);
        // -2 keeps; with time and delay 0 at once, else it replaces the balance slide.
        virtual void SetBalance(float balance, float time, float delay);
        // -2 keeps; clamped to 0..10.
        virtual void SetSpeed(float speed);

        float GetVolume() const { return m_Volume; }
        float GetBalance() const { return m_Balance; }
        float GetSpeed() const { return m_Speed; }
        int GetPriority() const { return m_Priority; }
        int GetRepeatCount() const { return m_RepeatCount; }
        int GetBaseFrequency() const { return m_BaseFrequency; }
        const CStringId& GetGroup() const { return m_Group; }
        bool IsStopped() const { return m_Stopped; }

    protected:
        core::CTimer* m_FadeTimer;  // the parent of every fade's timer
        bool m_Stopped = false;
        int m_Priority = 0;
        int m_RepeatCount = 1;
        float m_Volume = 100;
        float m_Balance = 0;
        float m_Speed = 1;
        int m_BaseFrequency = 44100;
        std::list<Fade> m_VolumeFades;
        Fade m_BalanceFade;
        Fade m_StopDelay;
        CStringId m_Group;

        friend class CAudioManager;
    };

    class CSoundType : public CBaseSound {
    public:
        CSoundType(CAudioManager& manager, core::CTimer* parent);
        ~CSoundType() override;
        CSoundType(const CSoundType&) = delete;
        CSoundType& operator=(const CSoundType&) = delete;

        bool Load(const std::wstring& file, int maxConcurrent, bool onDemand);
        bool LoadFile(const std::wstring& path);
        // A channel for a new sound, and the bytes it plays from (null for
        // the type's own stream); 0 when none.
        platform::audio::Handle CreateStream(Bytes& bytes);
        // The gate of a start.
        bool CanPlay() const;
        void AddRunning();
        void RemoveRunning();
        void Unload();

        float GetLength() const { return m_Length; }
        int GetRunning() const { return m_Running; }
        int GetMaxConcurrent() const { return m_MaxConcurrent; }
        bool IsOnDemand() const { return !m_FilePath.empty(); }
        core::CTimer* GetTimer() const { return m_Timer; }

    private:
        bool CreateOwnStream(bool memory, const void* file, uint64_t length, const std::wstring& path);
        void QueryInfo();

        CAudioManager& m_Manager;
        platform::audio::Handle m_Stream = 0;
        std::wstring m_FilePath;
        float m_Length = -1;
        int m_Running = 0;
        int m_MaxConcurrent = -1;
        float m_LastPlayTime = 0;
        float m_MinPlayDelay = -1;
        Bytes m_Bytes;
        core::CTimer* m_Timer;

        friend class CAudioManager;
    };

    class CSound : public CBaseSound {
    public:
        CSound(CAudioManager& manager, CSoundType& type);
        ~CSound() override;
        CSound(const CSound&) = delete;
        CSound& operator=(const CSound&) = delete;

        void ChangeVolume(float delta, float time, float delay) override;
        void SetPriority(int priority) override;
        void SetBalance(float balance, float time, float delay) override;
        void SetSpeed(float speed) override;

        // -2 in an argument keeps the value. False when no channel is had.
        bool Play(float balance, float volume, int priority, int repeat, float speed);
        void Stop(float time);
        void Pause();
        void Resume();
        void OnEnded();
        void UpdateFades();
        void ApplyAttributes();
        void StopChannel();
        // A start that got no channel: gone at the next update.
        void Abandon();
        // The volume the library is given, 0..100.
        int GetEffectiveVolume() const;

        CSoundType& GetType() const { return m_Type; }
        platform::audio::Handle GetChannel() const { return m_Channel; }
        int GetPauseCount() const { return m_PauseCount; }

    private:
        bool IsChannelActive() const;

        CAudioManager& m_Manager;
        CSoundType& m_Type;
        platform::audio::Handle m_Channel = 0;
        int m_PauseCount = 0;
        Bytes m_Bytes;  // what a memory stream plays from, alive while it plays
    };

    CAudioManager(core::CTimer* timer, std::unique_ptr<platform::audio::AudioLibrary> library);
    ~CAudioManager();
    CAudioManager(const CAudioManager&) = delete;
    CAudioManager& operator=(const CAudioManager&) = delete;

    // Adds a type; false for a taken name or when it does not load.
    bool AddSound(const std::wstring& name, const std::wstring& group, const std::wstring& file, int maxConcurrent,
                  bool onDemand);
    // The type's defaults; false when there is no such type.
    bool SetBalance(const std::wstring& name, float balance, float time, float delay);
    bool SetVolume(const std::wstring& name, float volume, float time, float delay);
    bool SetPriority(const std::wstring& name, int priority);
    bool SetRepeatCount(const std::wstring& name, int count);
    bool SetPlayDelay(const std::wstring& name, float ms);
    bool SetSpeed(const std::wstring& name, float speed);

    // A new sound of the type; -2 in an argument keeps the type's default.
    // 0 when refused.
    unsigned Play(const std::wstring& name, float balance, float volume, int priority, int repeat, float speed);
    // Fades the volume to 0 over the time and stops when it has run.
    bool Stop(unsigned id, float time);
    void StopAll(float time);
    // Stops the group's sounds after the time, without fading them.
    void StopGroup(const std::wstring& group, float time);
    bool Pause(unsigned id, bool pause);
    // Pauses or resumes every sound (the application loses or regains activity).
    void PauseAll(bool pause);

    bool SetVolume(unsigned id, float volume, float time, float delay);
    float GetVolume(unsigned id) const;
    float GetBalance(unsigned id) const;
    float GetSpeed(unsigned id) const;
    int GetPriority(unsigned id) const;
    int GetRepeatCount(unsigned id) const;
    float GetTypeVolume(unsigned id) const;
    // A stopped sound counts until the next update.
    bool IsSound(unsigned id) const;
    bool IsSound(const std::wstring& name) const;
    // Milliseconds; 0 for an unknown type, -1 until the type has loaded once.
    float GetLength(const std::wstring& name) const;

    void SetGlobalVolume(float volume);
    float GetGlobalVolume() const;
    void SetGroupVolume(const std::wstring& group, float volume);
    float GetGroupVolume(const std::wstring& group) const;
    void UnloadAllOnDemandSounds();

    // Called once per tick by the application.
    bool Update();

    core::CTimer* GetTimer() const { return m_Timer; }
    platform::audio::AudioLibrary& GetLibrary() const { return *m_Library; }
    bool IsLibraryLoaded() const { return m_LibraryLoaded; }
    // Whether the last PauseAll paused.
    bool IsAllPaused() const { return m_AllPaused; }

private:
    const CSound* FindSound(unsigned id) const;
    CSound* FindSound(unsigned id);
    CSoundType* FindType(const std::wstring& name);
    void ApplyAllAttributes();
    void WriteStatistics();

    float m_MasterVolume = 100;
    core::CTimer* m_Timer;
    std::map<std::wstring, std::unique_ptr<CSoundType>> m_Types;
    std::map<unsigned, std::unique_ptr<CSound>> m_Sounds;
    std::map<std::wstring, float> m_GroupVolumes;
    unsigned m_LastId = 0;
    std::unique_ptr<platform::audio::AudioLibrary> m_Library;
    bool m_LibraryLoaded = false;
    bool m_AllPaused = false;
    mutable std::recursive_mutex m_Mutex;
    // Main thread only.
    bool m_StatisticsStarted = false;
    uint32_t m_StatisticsTick = 0;
};

}  // namespace vorn::sound
