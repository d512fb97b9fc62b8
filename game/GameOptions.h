#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "game/ProfileOptions.h"
#include "game/ScreenModeInfo.h"

namespace vorn::core {
class CApplication;
class CSettingsGroup;
}  // namespace vorn::core

namespace tesk {

class CSaveFileReader;

// Orders texts by their UTF-16 code units, the order the options file keeps
// its profiles in.
struct Utf16Less {
    bool operator()(const std::wstring& a, const std::wstring& b) const;
};

// The game's options: each profile's volumes, brightness and difficulty, and
// the screen mode all profiles share (full screen or not, and the window's
// size). Kept in "options.xml" in the saves folder; the active options are
// those of the current profile. Setters only store: scripts apply, update
// the profile's entry and save themselves. A value that is no finite number
// (NaN, infinity) is refused with a log line and the option keeps its value,
// so the file never holds what a load refuses.
class CGameOptions {
public:
    enum { DificultyLevelNoirmal = 0, DificultyLevelHard = 1 };
    using OptionsMap = std::map<std::wstring, ProfileOptions, Utf16Less>;

    static CGameOptions& Instance();
    // An object of its own; the game uses Instance().
    CGameOptions();

    void SetSavesFolder(const std::wstring& folder);
    const std::wstring& GetSavesFolder() const { return m_SavesFolder; }
    void Load();
    void Save();
    void SelectProfile(const std::wstring& guid);
    void UpdateLocalSettings();
    // A window size that does not fit the desktop (as the options dialog
    // tells) gives way to the largest that fits, with a log line.
    void ApplyOptionsChanges();
    void ApplyMusicChanges();
    void RestoreResolution();
    void RestoreOptions();

    float GetSoundVolume() const { return m_Active.sound_volume; }
    void SetSoundVolume(float volume);
    float GetMusicVolume() const { return m_Active.music_volume; }
    void SetMusicVolume(float volume);
    float GetVoiceVolume() const { return m_Active.voice_volume; }
    void SetVoiceVolume(float volume);
    float GetBrightness() const { return m_Active.brightness; }
    void SetBrightness(float brightness);
    int32_t GetDificultyLevel() const { return m_Active.dificulty_level; }
    void SetDificultyLevel(int32_t level) { m_Active.dificulty_level = level; }
    ScreenModeInfo GetScreenMode() const { return m_ActiveMode; }
    bool SetScreenMode(const ScreenModeInfo& mode);
    bool GetFullScreenMode() const { return m_ActiveMode.full_screen; }
    void SetFullScreenMode(bool fullScreen) { m_ActiveMode.full_screen = fullScreen; }

    const OptionsMap& GetProfileOptions() const { return m_ProfileOptions; }
    // Forgets a profile's entry (a deleted player's); the next Save leaves it
    // out. The active options stay as they are until a profile is selected.
    void RemoveProfileOptions(const std::wstring& guid) { m_ProfileOptions.erase(guid); }
    const ProfileOptions& GetActiveOptions() const { return m_Active; }

private:
    void ReadWindowSize(CSaveFileReader& reader, const vorn::core::CSettingsGroup& common);
    static bool FitsAsWindow(const vorn::core::CApplication& app, int32_t width, int32_t height);
    bool FallBackToFittingWindow(const vorn::core::CApplication& app);

    OptionsMap m_ProfileOptions;
    ProfileOptions m_Active;
    ScreenModeInfo m_ActiveMode;
    ProfileOptions m_Saved;
    ScreenModeInfo m_SavedMode;
    std::wstring m_SavesFolder;
};

}  // namespace tesk
