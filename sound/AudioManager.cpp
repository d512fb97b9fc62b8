/*
 * Manages sound types and their playing sounds. A type holds a stream or the file's bytes plus
 * default attributes. Each manager Play builds a CSound that takes a channel from its type,
 * overrides some attributes and is kept in m_Sounds under a rising id. Volume, balance and timed
 * stops run as Fade objects stepped by Update, which also erases stopped sounds and replays or
 * stops sounds whose channel has ended. Public calls take the one recursive mutex, and every
 * start, pause, resume and stop must keep the type's running count in step through AddRunning and
 * RemoveRunning.
 */
#include "sound/AudioManager.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/LogClient.h"
#include "core/SubSystemLogClient.h"
#include "core/TimeManager.h"
#include "core/Timer.h"
#include "platform/system/Clock.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Format.h"
#include "platform/system/Path.h"
#include "platform/system/Text.h"

namespace vorn::sound {

using core::CLogClient;
using core::GetCoreLog;
namespace audio = platform::audio;

namespace {

// The value every setter and Play read as "keep the current value". It is also compared with
// floats, where -2.0f keeps too.
constexpr int kKeep = -2;
// Milliseconds between statistics files while the debug level is heavy.
constexpr uint32_t kStatisticsPeriodMs = 5000;

// Standard error takes the width of its first write and drops writes of the
// other width: the text goes out in the width it already has.
void WriteToStandardError(const std::wstring& text)
{
    // fwide with 0 only queries the orientation. Only a positive result means wide; an unset or
    // narrow stream gets the UTF-8 form.
    if (std::fwide(stderr, 0) > 0) std::fwprintf(stderr, L"%ls\n", text.c_str());
    else std::fprintf(stderr, "%s\n", platform::WideToUtf8(text).c_str());
}

float Clamp(float value, float a, float b)
{
    // The bounds may come in either order. std::clamp needs low <= high, so min and max sort them
    // first: Clamp(5, 10, 0) gives 5.
    return std::clamp(value, std::min(a, b), std::max(a, b));
}

// The letter of the next statistics file: A first, one more per file written.
unsigned char g_StatisticsLetter = 'A';

}  // namespace

// Fade

CAudioManager::Fade::Fade(core::CTimer* parent, float delta, float time, float delay) : m_Delta(delta)
{
    // Each fade gets its own child timer, so a fade can be paused alone and also follows its
    // parent.
    m_Timer = parent->GetManager()->AttachTimer(std::wstring(), parent);
    // For example, with the timer at 1000, delay 200 and time 500, the fade starts at 1200 and
    // ends at 1700. m_Last starts at the start time, so the delay is never counted.
    m_Start = m_Last = m_Timer->GetTime() + delay;
    m_End = m_Start + time;
}

CAudioManager::Fade::Fade(const Fade& other)
    : m_Start(other.m_Start), m_End(other.m_End), m_Last(other.m_Last), m_Delta(other.m_Delta), m_Done(other.m_Done)
{
    // A copy clones the timer rather than sharing it, because each Fade destroys its own timer on
    // release. An empty source leaves this copy empty.
    if (other.m_Timer) m_Timer = other.m_Timer->GetManager()->CloneTimer(other.m_Timer, nullptr);
}

CAudioManager::Fade& CAudioManager::Fade::operator=(const Fade& other)
{
    // Without this guard, Release would destroy the very timer about to be cloned.
    if (this == &other) return *this;
    Release();
    if (other.m_Timer) m_Timer = other.m_Timer->GetManager()->CloneTimer(other.m_Timer, nullptr);
    m_Start = other.m_Start;
    m_End = other.m_End;
    m_Last = other.m_Last;
    m_Delta = other.m_Delta;
    m_Done = other.m_Done;
    return *this;
}

CAudioManager::Fade::~Fade()
{
    Release();
}

void CAudioManager::Fade::Release()
{
    if (m_Timer) m_Timer->Destroy();
    m_Timer = nullptr;
}

float CAudioManager::Fade::Step()
{
    // An empty or finished fade contributes nothing.
    if (!m_Timer || m_Done) return 0;
    const float now = m_Timer->GetTime();
    // While the delay runs, only m_Last moves. The max with m_Start below then ignores that
    // earlier time.
    if (now < m_Start) {
        m_Last = now;
        return 0;
    }
    float step = m_Delta;
    // Take delta 30, start 0 and end 1000. A step at 250 after one at 0 gives 30*250/1000 = 7.5. A
    // step at 1200 after one at 900 gives 30*(1000-900)/1000 = 3 and ends the fade. A zero-length
    // fade gives its whole delta at once.
    if (m_End != m_Start) step = m_Delta * (std::min(now, m_End) - std::max(m_Start, m_Last)) / (m_End - m_Start);
    m_Last = now;
    m_Done = m_Last >= m_End;
    return step;
}

void CAudioManager::Fade::Pause(bool pause)
{
    if (m_Timer) m_Timer->Pause(pause);
}

// CBaseSound

CAudioManager::CBaseSound::CBaseSound(core::CTimer* timer) : m_FadeTimer(timer) {}

void CAudioManager::CBaseSound::ChangeVolume(float delta, float time, float delay)
{
    // An immediate change clamps the result to 0..100. A slide is stored unclamped; UpdateFades
    // later applies its steps through this same clamped path.
    if (time == 0 && delay == 0) m_Volume = Clamp(m_Volume + delta, 0, 100);
    else m_VolumeFades.emplace_back(m_FadeTimer, delta, time, delay);
}

void CAudioManager::CBaseSound::SetVolume(float volume, float time, float delay)
{
    // Dropping pending slides first makes the new delta relative to the current volume only. For
    // example, at volume 40, SetVolume(100, 500, 0) queues one slide of +60.
    m_VolumeFades.clear();
    ChangeVolume(Clamp(volume, 0, 100) - m_Volume, time, delay);
}

void CAudioManager::CBaseSound::SetPriority(int priority)
{
    // Any negative value other than -2 becomes 0.
    if (priority != kKeep) m_Priority = std::max(priority, 0);
}

void CAudioManager::CBaseSound::SetRepeatCount(int count)
{
    // Any negative value other than -2 becomes -1, meaning endless; 0 and positive counts are kept
    // as given.
    if (count != kKeep) m_RepeatCount = count < 0 ? -1 : count;
}

void CAudioManager::CBaseSound::SetBalance(float balance, float time, float delay)
{
    if (balance == kKeep) return;
    if (time == 0 && delay == 0) m_Balance = Clamp(balance, -1, 1);
    else m_BalanceFade = Fade(m_FadeTimer, Clamp(balance, -1, 1) - m_Balance, time, delay);
}

void CAudioManager::CBaseSound::SetSpeed(float speed)
{
    if (speed != kKeep) m_Speed = Clamp(speed, 0, 10);
}

// CSoundType

CAudioManager::CSoundType::CSoundType(CAudioManager& manager, core::CTimer* parent)
    : CBaseSound(parent), m_Manager(manager), m_Timer(parent->GetManager()->AttachTimer(std::wstring(), parent))
{
}

CAudioManager::CSoundType::~CSoundType()
{
    Unload();
    // Unload frees the stream through the library before the type's own timer is destroyed.
    if (m_Timer) m_Timer->Destroy();
}

void CAudioManager::CSoundType::Unload()
{
    if (m_Stream) m_Manager.GetLibrary().FreeStream(m_Stream);
    // Resetting the handle to 0 marks the type as not loaded, so LoadFile or CreateStream can load
    // it again.
    m_Stream = 0;
}

bool CAudioManager::CSoundType::CreateOwnStream(bool memory, const void* file, uint64_t length,
                                                const std::wstring& path)
{
    audio::AudioLibrary& library = m_Manager.GetLibrary();
    // memory says whether file points at bytes or at a wide path. Only a path stream gets the
    // wide-path flag.
    m_Stream = library.CreateStream(memory, file, 0, length, memory ? 0 : audio::kWidePathFlag);
    if (!m_Stream) {
        library.LastError();
        // A failure is reported on standard error and in the core log, and the type stays
        // unloaded.
        const std::wstring text = L"Cannot create sound from file \"" + path + L"\"";
        WriteToStandardError(text);
        GetCoreLog().LogString(CLogClient::Error, text);
        return false;
    }
    // Base frequency and length are read each time the type makes its own stream.
    QueryInfo();
    return true;
}

void CAudioManager::CSoundType::QueryInfo()
{
    audio::AudioLibrary& library = m_Manager.GetLibrary();
    audio::ChannelInfo info;
    // If GetInfo fails, the base frequency keeps its previous value. The length is converted from
    // seconds to milliseconds.
    if (library.GetInfo(m_Stream, &info)) m_BaseFrequency = int(info.frequency);
    m_Length = float(library.BytesToSeconds(m_Stream, library.GetLength(m_Stream)) * 1000.0);
}

bool CAudioManager::CSoundType::Load(const std::wstring& file, int maxConcurrent, bool onDemand)
{
    // A type loads only once, and only when the library initialised.
    if (m_Stream || !m_Manager.IsLibraryLoaded()) return false;
    // A type limited to one concurrent sound streams straight from the file path. Every other mode
    // checks first that the file exists.
    if (maxConcurrent == 1) return CreateOwnStream(false, file.c_str(), 0, file);
    if (!platform::PathExists(platform::NativePath(file))) return false;
    // Without on-demand, the bytes are read now. On demand, only the path is kept, and
    // CreateStream reads the file at the first start.
    if (!onDemand) return LoadFile(file);
    m_FilePath = file;
    return true;
}

bool CAudioManager::CSoundType::LoadFile(const std::wstring& path)
{
    if (m_Stream) return false;
    std::vector<char> content;
    if (!platform::ReadWholeFile(platform::NativePath(path), content)) return false;
    // The bytes are shared so that each CSound can hold its own reference while its memory stream
    // plays from them.
    m_Bytes = std::make_shared<const std::vector<uint8_t>>(content.begin(), content.end());
    return CreateOwnStream(true, m_Bytes->data(), m_Bytes->size(), path);
}

audio::Handle CAudioManager::CSoundType::CreateStream(Bytes& bytes)
{
    // bytes is reset first so that any failure leaves it null.
    bytes.reset();
    // An on-demand type that is not loaded reads its file here.
    if (!m_Stream && !m_FilePath.empty()) LoadFile(m_FilePath);
    if (!m_Stream) return 0;
    // A single-concurrency type hands out its own stream with no bytes. CSound::StopChannel then
    // leaves that stream for the type to free.
    if (m_MaxConcurrent == 1) return m_Stream;
    bytes = m_Bytes;
    // Any other type gives each sound a fresh memory stream over the shared bytes, which the
    // caller keeps alive through bytes.
    return m_Manager.GetLibrary().CreateStream(true, bytes->data(), 0, bytes->size(), 0);
}

bool CAudioManager::CSoundType::CanPlay() const
{
    // A negative limit means no limit. For example, with a maximum of 2 and 2 running, a start is
    // refused. With a minimum delay of 300 and the last play at 1000, starts are refused until
    // 1300.
    if (m_MaxConcurrent >= 0 && m_Running >= m_MaxConcurrent) return false;
    if (m_MinPlayDelay >= 0 && m_Timer->GetTime() < m_LastPlayTime + m_MinPlayDelay) return false;
    return true;
}

void CAudioManager::CSoundType::AddRunning()
{
    ++m_Running;
    // The last play time comes from the type's own timer, which is the clock CanPlay compares
    // against.
    m_LastPlayTime = m_Timer->GetTime();
}

void CAudioManager::CSoundType::RemoveRunning()
{
    // The count never goes below zero; an unmatched call is only logged.
    if (m_Running == 0) {
        GetCoreLog().LogString(CLogClient::Error, L"Try stop more sound, than we have");
        return;
    }
    --m_Running;
}

// CSound

CAudioManager::CSound::CSound(CAudioManager& manager, CSoundType& type)
    : CBaseSound(type), m_Manager(manager), m_Type(type)
{
}

CAudioManager::CSound::~CSound()
{
    StopChannel();
}

void CAudioManager::CSound::ChangeVolume(float delta, float time, float delay)
{
    // Each override changes the shared state and then pushes it to the channel at once.
    CBaseSound::ChangeVolume(delta, time, delay);
    ApplyAttributes();
}

void CAudioManager::CSound::SetPriority(int priority)
{
    CBaseSound::SetPriority(priority);
    ApplyAttributes();
}

void CAudioManager::CSound::SetBalance(float balance, float time, float delay)
{
    CBaseSound::SetBalance(balance, time, delay);
    ApplyAttributes();
}

void CAudioManager::CSound::SetSpeed(float speed)
{
    CBaseSound::SetSpeed(speed);
    ApplyAttributes();
}

int CAudioManager::CSound::GetEffectiveVolume() const
{
    const float group = m_Manager.GetGroupVolume(m_Group.GetString());
    // For example, master 80, sound volume 50 and group 50 give 0.8*(0.5*50) = 20. GetGroupVolume
    // takes the mutex again, which works because it is recursive.
    return int(Clamp(m_Manager.GetGlobalVolume() / 100.0f * (m_Volume / 100.0f * group), 0, 100));
}

bool CAudioManager::CSound::IsChannelActive() const
{
    return m_Manager.GetLibrary().IsActive(m_Channel) == audio::kPlaying;
}

void CAudioManager::CSound::ApplyAttributes()
{
    if (!m_Channel || m_Stopped) return;
    // The rate is speed times the stream's base frequency, so speed 1.5 at 44100 gives 66150.
    // Balance -1..1 maps to -100..100.
    m_Manager.GetLibrary().SetAttributes(m_Channel, int(m_Speed * float(m_BaseFrequency)), GetEffectiveVolume(),
                                         int(m_Balance * 0.5f * 200.0f));
    // A running sound whose channel has stopped playing is treated as ended here, which may replay
    // or stop it. Paused sounds are skipped.
    if (m_PauseCount == 0 && !IsChannelActive()) OnEnded();
}

bool CAudioManager::CSound::Play(float balance, float volume, int priority, int repeat, float speed)
{
    audio::AudioLibrary& library = m_Manager.GetLibrary();
    // A replay reuses the channel it already holds.
    if (!m_Channel) m_Channel = m_Type.CreateStream(m_Bytes);
    if (!m_Channel) return false;
    m_PauseCount = 1;
    // The stream's own rate: speed never compounds over repeats or over the
    // sounds sharing one stream.
    audio::ChannelInfo info;
    if (library.GetInfo(m_Channel, &info)) m_BaseFrequency = int(info.frequency);
    // The base versions set the fields without pushing each one; a single SetAttributes call
    // follows.
    CBaseSound::SetBalance(balance, 0, 0);
    // The volume is assigned directly, so queued volume slides stay in place.
    if (volume != kKeep) m_Volume = Clamp(volume, 0, 100);
    CBaseSound::SetPriority(priority);
    CBaseSound::SetRepeatCount(repeat);
    CBaseSound::SetSpeed(speed);
    m_Type.AddRunning();
    library.SetAttributes(m_Channel, int(m_Speed * float(m_BaseFrequency)), GetEffectiveVolume(),
                          int(m_Balance * 0.5f * 200.0f));
    // Endless repeats use the library's loop flag. Finite counts are replayed by OnEnded instead.
    library.SetFlags(m_Channel, m_RepeatCount == -1 ? audio::kLoopFlag : 0);
    library.Play(m_Channel, true);
    m_PauseCount = 0;
    return true;
}

void CAudioManager::CSound::Abandon()
{
    m_Stopped = true;
    // The running count is not touched, because a failed Play never added to it. Update erases the
    // sound at its next pass.
    m_RepeatCount = 0;
}

void CAudioManager::CSound::StopChannel()
{
    if (!m_Channel) return;
    audio::AudioLibrary& library = m_Manager.GetLibrary();
    library.StopChannel(m_Channel);
    // Only a per-sound memory stream is freed. With a single-concurrency type, the channel is the
    // type's own stream and stays loaded.
    if (m_Type.GetMaxConcurrent() != 1) library.FreeStream(m_Channel);
    m_Channel = 0;
    // The bytes reference is dropped only after the stream over it is freed.
    m_Bytes.reset();
}

void CAudioManager::CSound::Stop(float time)
{
    // A timed stop only arms m_StopDelay, and UpdateFades calls Stop(0) when it has run. A later
    // timed stop replaces an earlier one.
    if (time != 0) {
        m_StopDelay = Fade(m_FadeTimer, 0, time, 0);
        return;
    }
    StopChannel();
    // The count drops only on the first stop and not for a paused sound, since Pause already
    // removed it.
    if (!m_Stopped && m_PauseCount == 0) m_Type.RemoveRunning();
    m_Stopped = true;
    CBaseSound::SetRepeatCount(0);
}

void CAudioManager::CSound::Pause()
{
    if (!m_Channel) return;
    // Only the first pause leaves the running count. Nested pauses just deepen m_PauseCount, and
    // each needs its own Resume.
    if (m_PauseCount == 0) m_Type.RemoveRunning();
    for (Fade& fade : m_VolumeFades) fade.Pause(true);
    m_BalanceFade.Pause(true);
    ++m_PauseCount;
    m_Manager.GetLibrary().Pause(m_Channel);
}

void CAudioManager::CSound::Resume()
{
    if (!m_Channel || m_PauseCount == 0) return;
    // Only the last resume re-enters the count. If the type is full or its minimum delay has not
    // passed, the sound stops instead of resuming.
    if (m_PauseCount == 1) {
        if (!m_Type.CanPlay()) {
            Stop(0);
            return;
        }
        m_Type.AddRunning();
    }
    for (Fade& fade : m_VolumeFades) fade.Pause(false);
    m_BalanceFade.Pause(false);
    if (--m_PauseCount == 0) m_Manager.GetLibrary().Play(m_Channel, false);
}

void CAudioManager::CSound::OnEnded()
{
    // A repeat count of n means n plays in all. With 3, the first two ends replay (3 to 2, 2 to 1)
    // and the third end stops. -1 replays forever, and 0 or 1 stops at the first end.
    if (!m_Stopped && (m_RepeatCount == -1 || m_RepeatCount - 1 > 0)) {
        if (m_RepeatCount != -1) --m_RepeatCount;
        // The sound leaves the count before Play adds it again, so it counts once.
        m_Type.RemoveRunning();
        // Passing kKeep everywhere replays with the current attributes. If no channel is had, the
        // sound is abandoned.
        if (!Play(kKeep, kKeep, kKeep, kKeep, kKeep)) Abandon();
    } else {
        Stop(0);
    }
}

void CAudioManager::CSound::UpdateFades()
{
    bool changed = false;
    if (!m_VolumeFades.empty()) {
        float sum = 0;
        // The steps of every slide are summed, and finished slides are erased while iterating;
        // erase returns the next element.
        for (auto fade = m_VolumeFades.begin(); fade != m_VolumeFades.end();) {
            sum += fade->Step();
            fade = fade->IsDone() ? m_VolumeFades.erase(fade) : std::next(fade);
        }
        CBaseSound::ChangeVolume(sum, 0, 0);
        changed = true;
    }
    if (m_BalanceFade.IsActive()) {
        // The balance step is added to the current balance and clamped to -1..1.
        CBaseSound::SetBalance(m_BalanceFade.Step() + m_Balance, 0, 0);
        changed = true;
        // Assigning an empty fade destroys the finished fade's timer and makes it inactive.
        if (m_BalanceFade.IsDone()) m_BalanceFade = Fade();
    }
    if (m_StopDelay.IsActive()) {
        // A stop delay has delta 0; only its elapsed time matters.
        m_StopDelay.Step();
        if (m_StopDelay.IsDone()) {
            Stop(0);
            // The sound is stopped, so nothing is pushed to its channel.
            return;
        }
    }
    if (changed) ApplyAttributes();
}

// CAudioManager

CAudioManager::CAudioManager(core::CTimer* timer, std::unique_ptr<audio::AudioLibrary> library)
    : m_Timer(timer), m_Library(std::move(library))
{
    // Without a library, or if Init fails, Load refuses every type.
    m_LibraryLoaded = m_Library && m_Library->Init(1, 44100, 0);
}

CAudioManager::~CAudioManager()
{
    // Sounds are destroyed, which frees their channels, before the types whose streams they use.
    // The library is stopped and freed next, and the timer is destroyed last.
    StopAll(0);
    m_Sounds.clear();
    m_Types.clear();
    if (m_Library) {
        m_Library->Stop();
        m_Library->Free();
    }
    if (m_Timer) m_Timer->Destroy();
}

bool CAudioManager::AddSound(const std::wstring& name, const std::wstring& group, const std::wstring& file,
                             int maxConcurrent, bool onDemand)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        // This is a quick check of the name under the lock. Loading below runs unlocked.
        if (m_Types.count(name)) return false;
    }
    // The file is read, the stream made and the timers created without the
    // manager's lock: the main thread keeps playing meanwhile.
    auto type = std::make_unique<CSoundType>(*this, m_Timer);
    if (!type->Load(file, maxConcurrent, onDemand)) return false;
    type->m_Group = CStringId(group);
    type->m_MaxConcurrent = maxConcurrent;
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // The name is checked again under the lock, since another thread may have added it meanwhile.
    // In that case the new type is dropped.
    if (!m_Types.emplace(name, std::move(type)).second) return false;
    // A group gets volume 100 only with its first type; emplace keeps any existing value.
    m_GroupVolumes.emplace(group, 100.0f);
    return true;
}

CAudioManager::CSoundType* CAudioManager::FindType(const std::wstring& name)
{
    const auto found = m_Types.find(name);
    return found == m_Types.end() ? nullptr : found->second.get();
}

const CAudioManager::CSound* CAudioManager::FindSound(unsigned id) const
{
    const auto found = m_Sounds.find(id);
    return found == m_Sounds.end() ? nullptr : found->second.get();
}

CAudioManager::CSound* CAudioManager::FindSound(unsigned id)
{
    const auto found = m_Sounds.find(id);
    return found == m_Sounds.end() ? nullptr : found->second.get();
}

bool CAudioManager::SetBalance(const std::wstring& name, float balance, float time, float delay)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    CSoundType* type = FindType(name);
    if (type) type->SetBalance(balance, time, delay);
    return type != nullptr;
}

bool CAudioManager::SetVolume(const std::wstring& name, float volume, float time, float delay)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    CSoundType* type = FindType(name);
    if (type) type->SetVolume(volume, time, delay);
    return type != nullptr;
}

bool CAudioManager::SetPriority(const std::wstring& name, int priority)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    CSoundType* type = FindType(name);
    if (type) type->SetPriority(priority);
    return type != nullptr;
}

bool CAudioManager::SetRepeatCount(const std::wstring& name, int count)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    CSoundType* type = FindType(name);
    if (type) type->SetRepeatCount(count);
    return type != nullptr;
}

bool CAudioManager::SetPlayDelay(const std::wstring& name, float ms)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    CSoundType* type = FindType(name);
    if (type) type->m_MinPlayDelay = ms;
    return type != nullptr;
}

bool CAudioManager::SetSpeed(const std::wstring& name, float speed)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    CSoundType* type = FindType(name);
    if (type) type->SetSpeed(speed);
    return type != nullptr;
}

unsigned CAudioManager::Play(const std::wstring& name, float balance, float volume, int priority, int repeat,
                             float speed)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    CSoundType* type = FindType(name);
    if (!type || !type->CanPlay()) return 0;
    auto made = std::make_unique<CSound>(*this, *type);
    CSound& sound = *made;
    // Ids start at 1 and only rise, so 0 never names a sound.
    const unsigned id = ++m_LastId;
    m_Sounds[id] = std::move(made);
    // A start that gets no channel still returns its id. Abandon marks it stopped, so Update
    // erases it.
    if (!sound.Play(balance, volume, priority, repeat, speed)) {
        sound.Abandon();
        return id;
    }
    // The new sound is paused once for each pause level of the manager's timer.
    const int pauses = m_Timer ? m_Timer->GetTotalPauseCount() : 0;
    for (int i = 0; i < pauses; ++i) sound.Pause();
    return id;
}

bool CAudioManager::Stop(unsigned id, float time)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    CSound* sound = FindSound(id);
    if (!sound) return false;
    // The volume slides to 0 over the same time the stop waits. With time 0, both happen at once.
    sound->SetVolume(0, time, 0);
    sound->Stop(time);
    return true;
}

void CAudioManager::StopAll(float time)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // Each Stop takes the recursive mutex again and only marks or arms the sound. The map is not
    // changed while iterating.
    for (auto& [id, sound] : m_Sounds) Stop(id, time);
}

void CAudioManager::StopGroup(const std::wstring& group, float time)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // Sounds are matched by their group string, and the stop does not fade them.
    for (auto& entry : m_Sounds)
        if (entry.second->GetGroup().GetString() == group) entry.second->Stop(time);
}

bool CAudioManager::Pause(unsigned id, bool pause)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    CSound* sound = FindSound(id);
    if (!sound) return false;
    if (pause) sound->Pause();
    else sound->Resume();
    return true;
}

void CAudioManager::PauseAll(bool pause)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_AllPaused = pause;
    // Each Pause or Resume changes one pause level per call.
    for (auto& entry : m_Sounds) Pause(entry.first, pause);
}

bool CAudioManager::SetVolume(unsigned id, float volume, float time, float delay)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    CSound* sound = FindSound(id);
    if (sound) sound->SetVolume(volume, time, delay);
    return sound != nullptr;
}

float CAudioManager::GetVolume(unsigned id) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    const CSound* sound = FindSound(id);
    return sound ? sound->GetVolume() : 0;
}

float CAudioManager::GetBalance(unsigned id) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    const CSound* sound = FindSound(id);
    return sound ? sound->GetBalance() : 0;
}

float CAudioManager::GetSpeed(unsigned id) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    const CSound* sound = FindSound(id);
    return sound ? sound->GetSpeed() : 0;
}

int CAudioManager::GetPriority(unsigned id) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    const CSound* sound = FindSound(id);
    return sound ? sound->GetPriority() : 0;
}

int CAudioManager::GetRepeatCount(unsigned id) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    const CSound* sound = FindSound(id);
    return sound ? sound->GetRepeatCount() : 0;
}

float CAudioManager::GetTypeVolume(unsigned id) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    const CSound* sound = FindSound(id);
    return sound ? sound->GetType().GetVolume() : 0;
}

bool CAudioManager::IsSound(unsigned id) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return FindSound(id) != nullptr;
}

bool CAudioManager::IsSound(const std::wstring& name) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_Types.count(name) != 0;
}

float CAudioManager::GetLength(const std::wstring& name) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    const auto found = m_Types.find(name);
    return found == m_Types.end() ? 0 : found->second->GetLength();
}

void CAudioManager::ApplyAllAttributes()
{
    // Callers hold the mutex.
    for (auto& entry : m_Sounds) entry.second->ApplyAttributes();
}

void CAudioManager::SetGlobalVolume(float volume)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_MasterVolume = Clamp(volume, 0, 100);
    ApplyAllAttributes();
}

float CAudioManager::GetGlobalVolume() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_MasterVolume;
}

void CAudioManager::SetGroupVolume(const std::wstring& group, float volume)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_GroupVolumes[group] = Clamp(volume, 0, 100);
    ApplyAllAttributes();
}

float CAudioManager::GetGroupVolume(const std::wstring& group) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    const auto found = m_GroupVolumes.find(group);
    // An unknown group counts as volume 100.
    return found == m_GroupVolumes.end() ? 100.0f : found->second;
}

void CAudioManager::UnloadAllOnDemandSounds()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // Only types with a stored path can load again later, so only those are unloaded.
    for (auto& entry : m_Types)
        if (entry.second->IsOnDemand()) entry.second->Unload();
}

bool CAudioManager::Update()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    for (auto entry = m_Sounds.begin(); entry != m_Sounds.end();) {
        CSound& sound = *entry->second;
        if (sound.IsStopped()) {
            // A sound stopped anywhere is erased at the next update; its destructor frees its
            // channel.
            entry = m_Sounds.erase(entry);
            continue;
        }
        // An unpaused sound with no channel, or with a channel that is no longer playing, has
        // ended.
        if (sound.GetPauseCount() == 0 &&
            !(sound.GetChannel() && m_Library->IsActive(sound.GetChannel()) == audio::kPlaying))
            sound.OnEnded();
        // OnEnded may have stopped the sound, in which case its fades are not stepped.
        if (!sound.IsStopped()) sound.UpdateFades();
        ++entry;
    }

    const core::CApplicationBase* application = core::GetApplication();
    if (application && application->GetDebugLevel() >= core::DebugHeavy) {
        const uint32_t now = platform::TickCount();
        // The first heavy-debug update only starts the clock.
        if (!m_StatisticsStarted) {
            m_StatisticsStarted = true;
            m_StatisticsTick = now;
        } else if (now - m_StatisticsTick > kStatisticsPeriodMs) {
            m_StatisticsTick = now;
            WriteStatistics();
        }
    }
    return true;
}

void CAudioManager::WriteStatistics()
{
    std::map<const CSoundType*, int> counts;
    // Counts the live sounds of each type.
    for (const auto& entry : m_Sounds) ++counts[&entry.second->GetType()];
    // Each file is named sound_stat_ plus the current letter, so the files run sound_stat_A,
    // sound_stat_B and so on.
    const std::string name = std::string("sound_stat_") + char(g_StatisticsLetter);
    FILE* file = std::fopen(name.c_str(), "wt");
    if (!file) return;
    // The letter advances only when the file opened.
    ++g_StatisticsLetter;
    for (const auto& [typeName, type] : m_Types) {
        const auto found = counts.find(type.get());
        // Types with no live sound are left out.
        if (found == counts.end()) continue;
        std::fprintf(file, "%s\n",
                     platform::WideToUtf8(platform::FormatWide(L"%20s %i", typeName, found->second)).c_str());
    }
    std::fclose(file);
}

}  // namespace vorn::sound
