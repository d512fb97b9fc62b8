/*
 * Keeps the player profiles in memory, reads them from and writes them to an XML file in the saves
 * folder, and tracks which profile is current. Load reads each profile element through
 * CSaveFileReader, which logs refused values and flags the file. Load also gives every profile a
 * guid not used by an earlier one in the file, then selects the profile named by the root's
 * current_profile_name. Selecting a profile, by name or index, also passes its guid to the game
 * options. Profiles dropped by Load or DeleteProfile move to a second list instead of being
 * destroyed, so pointers handed out earlier stay valid while the manager lives.
 */
#include "game/ProfileManager.h"

#include <algorithm>
#include <unordered_set>

#include "core/SystemServices.h"
#include "core/XmlElement.h"
#include "core/XmlWriter.h"
#include "game/GameOptions.h"
#include "game/GuidString.h"
#include "game/SaveFileReader.h"
#include "platform/system/Folders.h"
#include "platform/system/Path.h"

namespace tesk {

using namespace vorn;

namespace {

const wchar_t kFileName[] = L"saves.xml";

}  // namespace

CProfileManager& CProfileManager::Instance()
{
    // Function-local static, built on the first call and bound to the game's option set.
    static CProfileManager instance(CGameOptions::Instance());
    return instance;
}

CProfileManager::CProfileManager(CGameOptions& options) : m_Options(options) {}

CProfileManager::~CProfileManager() = default;

void CProfileManager::SetSavesFolder(const std::wstring& folder)
{
    m_SavesFolder = folder;
    // The folder is created with owner-only permissions only when a non-empty path does not exist
    // yet; an empty folder is stored too, and then SavesFolderFile gives empty paths, so nothing
    // is read or written.
    if (!folder.empty() && !misc::CheckExistPath(folder)) platform::MakeFolders(platform::NativePath(folder), 0700);
}

void CProfileManager::Load()
{
    // A second load starts over; the profiles it drops stay valid for scripts.
    for (auto& profile : m_Profiles) m_Deleted.push_back(std::move(profile));
    // The moves left null pointers behind; clearing removes them, and m_Current is reset because
    // it may point at a dropped profile.
    m_Profiles.clear();
    m_Current = nullptr;
    CSaveFileReader reader(SavesFolderFile(m_SavesFolder, kFileName), L"Profiles");
    const core::SettingsGroupPtr root = reader.GetRoot();
    // A missing or refused file, or one without a Profiles root, leaves no profiles and no current
    // one.
    if (!root) return;
    // The guids given so far, so that a file of many profiles loads in linear time.
    std::unordered_set<std::wstring> guids;
    for (const core::SettingsGroupPtr& element : root->GetChildren()) {
        if (element->GetId() != L"profile") continue;
        auto profile = std::make_unique<CProfile>();
        if (element->IsValue(L"name")) profile->SetName(element->GetValue(L"name"));
        bool guidGiven = false;
        if (element->IsValue(L"guid")) {
            const std::wstring& guid = element->GetValue(L"guid");
            // Checked against every guid given earlier in this load, fresh ones included.
            const bool taken = guids.count(guid) != 0;
            // Refusing marks the file damaged, so the reader's destructor at the end of Load keeps
            // a copy of the file before any save replaces it.
            if (!CProfile::IsUsableGuid(guid))
                reader.Refuse(*element, L"guid", guid, L"not a usable guid; a fresh one is made");
            else if (taken) reader.Refuse(*element, L"guid", guid, L"taken by an earlier profile; a fresh one is made");
            else {
                profile->SetGUID(guid);
                guidGiven = true;
            }
        }
        // Only a profile without a usable guid of its own draws a fresh one
        // from the system's random numbers, which is the dearest step here.
        if (!guidGiven) profile->SetGUID(CreateGUIDString());
        // An empty step attribute leaves the profile's own step unchanged.
        if (element->IsValue(L"step") && !element->GetValue(L"step").empty())
            profile->SetStep(element->GetValue(L"step"));
        // The integer attributes, each with its setter and getter, so one loop reads all eight the
        // same way.
        struct Counter {
            const wchar_t* attribute;
            void (CProfile::*set)(int32_t);
            int32_t (CProfile::*get)() const;
        };
        static const Counter counters[] = {
            {L"points_count", &CProfile::SetPointsCount, &CProfile::GetPointsCount},
            {L"hints_count", &CProfile::SetHintsCount, &CProfile::GetHintsCount},
            {L"thermometer_points", &CProfile::SetThermometerPoints, &CProfile::GetThermometerPoints},
            {L"alpha_thermometer_points", &CProfile::SetAlphaThermometerPoints, &CProfile::GetAlphaThermometerPoints},
            {L"step_type", &CProfile::SetStepType, &CProfile::GetStepType},
            {L"level_state", &CProfile::SetLevelState, &CProfile::GetLevelState},
            {L"hints_use_count", &CProfile::SetHintsUseCount, &CProfile::GetHintsUseCount},
            {L"hints_use_flag", &CProfile::SetHintsUseFlag, &CProfile::GetHintsUseFlag},
        };
        for (const Counter& counter : counters) {
            // The profile's value goes in first, so an absent or refused attribute writes it back
            // unchanged; an empty value gives 0.
            int32_t value = ((*profile).*counter.get)();
            reader.ReadInt(*element, counter.attribute, value);
            ((*profile).*counter.set)(value);
        }
        if (element->IsValue(L"game_guid")) profile->SetGameGUID(element->GetValue(L"game_guid"));
        // Recorded after any fresh guid is set, so a later profile giving the same guid is refused
        // too.
        guids.insert(profile->GetGUID());
        m_Profiles.push_back(std::move(profile));
    }
    // With no attribute the empty name is looked up, which selects a profile only if one has an
    // empty name; a failed lookup leaves m_Current null.
    SetCurrentProfile(root->IsValue(L"current_profile_name") ? root->GetValue(L"current_profile_name")
                                                             : std::wstring());
}

void CProfileManager::Save() const
{
    misc::CXmlWriter writer;
    {
        // The root element lives only in this block, which ends before the text is written to the
        // file.
        misc::CXmlElement root(writer, "Profiles");
        // Written empty when no profile is current.
        root.AttrText("current_profile_name", m_Current ? m_Current->GetName() : std::wstring());
        for (const auto& profile : m_Profiles) {
            misc::CXmlElement element(root, "profile");
            element.AttrText("name", profile->GetName());
            element.AttrText("guid", profile->GetGUID());
            element.AttrText("game_guid", profile->GetGameGUID());
            element.AttrText("step", profile->GetStep());
            element.Attr("points_count", static_cast<int>(profile->GetPointsCount()));
            element.Attr("hints_count", static_cast<int>(profile->GetHintsCount()));
            element.Attr("thermometer_points", static_cast<int>(profile->GetThermometerPoints()));
            element.Attr("alpha_thermometer_points", static_cast<int>(profile->GetAlphaThermometerPoints()));
            element.Attr("step_type", static_cast<int>(profile->GetStepType()));
            element.Attr("level_state", static_cast<int>(profile->GetLevelState()));
            element.Attr("hints_use_count", static_cast<int>(profile->GetHintsUseCount()));
            element.Attr("hints_use_flag", static_cast<int>(profile->GetHintsUseFlag()));
        }
    }
    // With no saves folder the path is empty and SaveWholeFile only logs a warning.
    SaveWholeFile(SavesFolderFile(m_SavesFolder, kFileName), writer);
}

CProfile* CProfileManager::GetProfile(unsigned index) const
{
    // An index out of range gives null.
    return index < m_Profiles.size() ? m_Profiles[index].get() : nullptr;
}

CProfile* CProfileManager::GetProfile(const std::wstring& name) const
{
    // The first profile of that name wins.
    for (const auto& profile : m_Profiles)
        if (profile->GetName() == name) return profile.get();
    return nullptr;
}

void CProfileManager::Select(CProfile* profile)
{
    // A null profile, such as a failed lookup, keeps the current profile and the options as they
    // were.
    if (!profile) return;
    m_Current = profile;
    m_Options.SelectProfile(profile->GetGUID());
}

void CProfileManager::SetCurrentProfile(const std::wstring& name)
{
    Select(GetProfile(name));
}

void CProfileManager::SetCurrentProfile(unsigned index)
{
    Select(GetProfile(index));
}

CProfile* CProfileManager::CreateProfile(const std::wstring& name, bool makeCurrent)
{
    // The name is not checked against existing profiles; with a duplicate, GetProfile(name) still
    // finds the earlier one.
    m_Profiles.push_back(std::make_unique<CProfile>(name));
    CProfile* profile = m_Profiles.back().get();
    // The new profile is the last one, so its index is size - 1.
    if (makeCurrent) SetCurrentProfile(static_cast<unsigned>(m_Profiles.size() - 1));
    return profile;
}

void CProfileManager::DeleteProfile(const std::wstring& name)
{
    const auto found = std::find_if(m_Profiles.begin(), m_Profiles.end(),
                                    [&](const auto& profile) { return profile->GetName() == name; });
    if (found == m_Profiles.end()) return;
    // Compared by name, so a current profile sharing the name is unselected even when it is not
    // the one removed; the options keep their selection.
    if (m_Current && m_Current->GetName() == name) m_Current = nullptr;
    // Moved to m_Deleted before the erase, so pointers to the profile held elsewhere stay valid.
    m_Deleted.push_back(std::move(*found));
    m_Profiles.erase(found);
}

}  // namespace tesk
