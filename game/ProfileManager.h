#pragma once
#include <memory>
#include <string>
#include <vector>

#include "game/Profile.h"

namespace tesk {

class CGameOptions;

// The player profiles, kept in "saves.xml" in the saves folder, and the
// current one, whose options are the active ones. A deleted profile leaves
// the list but lives on until exit, so a script's value of it stays valid.
class CProfileManager {
public:
    static CProfileManager& Instance();
    // A manager of its own selecting into those options; the game uses Instance().
    explicit CProfileManager(CGameOptions& options);
    ~CProfileManager();

    void SetSavesFolder(const std::wstring& folder);
    const std::wstring& GetSavesFolder() const { return m_SavesFolder; }
    void Load();
    void Save() const;

    unsigned EnumProfiles() const { return static_cast<unsigned>(m_Profiles.size()); }
    CProfile* GetProfile(unsigned index) const;
    CProfile* GetProfile(const std::wstring& name) const;
    CProfile* GetCurrentProfile() const { return m_Current; }
    void SetCurrentProfile(const std::wstring& name);
    void SetCurrentProfile(unsigned index);
    CProfile* CreateProfile(const std::wstring& name, bool makeCurrent);
    void DeleteProfile(const std::wstring& name);

private:
    void Select(CProfile* profile);

    CGameOptions& m_Options;
    std::vector<std::unique_ptr<CProfile>> m_Profiles;
    std::vector<std::unique_ptr<CProfile>> m_Deleted;
    CProfile* m_Current = nullptr;
    std::wstring m_SavesFolder;
};

}  // namespace tesk
